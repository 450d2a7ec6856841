// ConvertModel: load with the pictures captured, then the glTF document.
#include "ModelToGltf.h"

#include <filesystem>

#include "AuthoredScene.h"
#include "FileAccess.h"
#include "Framing.h"
#include "ImageCapture.h"
#include "Unit3DS.h"

namespace {

bool EndsWithJpg(const std::string& Name) {
  if (Name.size() < 4) return false;
  std::string extension = Name.substr(Name.size() - 4);
  for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return extension == ".JPG";
}

// The whole file as the texture reader found it; empty when it cannot be read.
std::vector<uint8_t> ReadWhole(const std::string& Name) {
  TFile file = TFile::Open(Name);
  std::vector<uint8_t> bytes;
  const int64_t size = file.IsOpen() ? file.Size() : -1;
  if (size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(size));
  if (file.Read(bytes.data(), size) != size) bytes.clear();
  return bytes;
}

bool SamePixels(const TCapturedImage& A, const TCapturedImage& B) {
  return A.Width == B.Width && A.Height == B.Height && A.Channels == B.Channels && A.Pixels == B.Pixels;
}

// One picture for each texture name a scene material holds: JPEG maps as
// their own file's bytes, all others (and JPEG files a browser may refuse)
// as PNG made from the pixels the reader produced.
std::map<uint32_t, TEncodedImage> EncodePictures(const TAuthoredScene& Scene, const TImageCapture& Capture,
                                                 std::vector<std::string>& Notes) {
  std::map<uint32_t, TEncodedImage> pictures;
  std::vector<const TSceneMaterial*> materials;
  for (const TSceneMaterial& material : Scene.Materials) materials.push_back(&material);
  // Every material that names a map loads a texture of its own: a map named
  // again, with the same pixels, takes the picture already made of it.
  std::map<std::string, uint32_t> madeByName;
  for (const TSceneMaterial* material : materials) {
    if (!material->HasTexture || pictures.count(material->TextureId) != 0) continue;
    const TCapturedImage* image = Capture.Find(material->TextureId);
    if (image == nullptr) continue;
    if (const auto made = madeByName.find(material->TextureFile); made != madeByName.end()) {
      const TCapturedImage* earlier = Capture.Find(made->second);
      if (earlier != nullptr && SamePixels(*earlier, *image)) {
        TEncodedImage copy = pictures.at(made->second);
        pictures.emplace(material->TextureId, std::move(copy));
        continue;
      }
    }
    madeByName.emplace(material->TextureFile, material->TextureId);
    TEncodedImage picture;
    if (EndsWithJpg(material->TextureFile)) {
      picture.Bytes = ReadWhole(material->TextureFile);
      if (IsCompleteJpeg(picture.Bytes)) {
        picture.MimeType = "image/jpeg";
        pictures.emplace(material->TextureId, std::move(picture));
        continue;
      }
    }
    std::string why;
    if (!EncodePng(*image, picture.Bytes, why)) {
      madeByName.erase(material->TextureFile);
      Notes.push_back("map \"" + material->TextureFile + "\" left out: " + why);
      continue;
    }
    picture.MimeType = "image/png";
    pictures.emplace(material->TextureId, std::move(picture));
  }
  return pictures;
}

}  // namespace

bool ConvertModel(const std::string& FileName, const TGltfTarget& Target, TConversion& Result, std::string& Error) {
  Result = TConversion{};
  if (!TFile::Open(FileName).IsOpen()) {
    Error = "cannot open " + FileName;
    return false;
  }
  TImageCapture capture;
  T3DModel model;
  model.AuthoredLoad = true;
  if (!model.LoadFromFile(FileName)) {
    Error = FileName + " is not a 3DS file (it does not start with a main chunk)";
    return false;
  }
  const TAuthoredScene scene = TAuthoredScene::Build(model);
  Result.NothingToDraw = !HasDrawnFace(model);
  const std::map<uint32_t, TEncodedImage> pictures = EncodePictures(scene, capture, Result.Notes);
  return MakeGltf(scene, pictures, Target, Result.Document, Result.Report, Error);
}

bool ConvertModelFile(const std::string& File, TMapSearchOptions Search, const TGltfTarget& Target, TConversion& Result,
                      std::string& Error, TFileSystem* Inner) {
  // The file the user named is opened wherever a link to it leads; its maps
  // are looked for beside the file itself.
  std::error_code noLink;
  const std::filesystem::path real = std::filesystem::canonical(File, noLink);
  const std::filesystem::path path = noLink ? std::filesystem::path(File) : real;
  Search.ModelFolder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  TMapSearchFileSystem search(std::move(Search), Inner);
  TScopedFileSystem installed(search);
  const std::string modelName = path.filename().string();
  if (modelName.empty()) {
    Result = TConversion{};
    Error = "cannot open " + File;
    return false;
  }
  return ConvertModel(modelName, Target, Result, Error);
}
