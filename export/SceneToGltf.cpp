// BuildGltfFromScene: the scene's plain arrays copied into the authored
// scene's layout, so that the one glTF writer makes the document.
#include "SceneToGltf.h"

#include <cstring>
#include <map>
#include <memory>

#include "AuthoredScene.h"
#include "ImageEncode.h"
#include "Object3D.h"

namespace {

TRGBAColor Colour(const float (&Rgba)[4]) { return TRGBAColor{Rgba[0], Rgba[1], Rgba[2], Rgba[3]}; }

// Texture names of the document are the scene's image index + 1 (0 is none).
TSceneMaterial MaterialFrom(const v3ds_scene& Scene, const v3ds_material& Source) {
  TSceneMaterial material;
  material.Name = Source.name != nullptr ? Source.name : "";
  material.Ambient = Colour(Source.ambient);
  material.Diffuse = Colour(Source.diffuse);
  material.Specular = Colour(Source.specular);
  material.Shininess = Source.shininess;
  material.Transparency = 1.0f - Source.transparency;  // the scene keeps opacity
  material.TwoSided = Source.two_sided != 0;
  material.TextureFile = Source.texture != nullptr ? Source.texture : "";
  const bool decoded = Source.image >= 0 && static_cast<size_t>(Source.image) < Scene.image_count &&
                       Scene.images[Source.image].rgba != nullptr;
  material.HasTexture = decoded;
  material.TextureId = decoded ? static_cast<uint32_t>(Source.image) + 1 : 0;
  material.HasMap = Source.has_map != 0;
  material.Map.Tiling = Source.map.tiling;
  material.Map.UScale = Source.map.u_scale;
  material.Map.VScale = Source.map.v_scale;
  material.Map.UOffset = Source.map.u_offset;
  material.Map.VOffset = Source.map.v_offset;
  material.Map.Rotation = Source.map.rotation;
  return material;
}

bool Opaque(const v3ds_image& Image) {
  const size_t pixels = static_cast<size_t>(Image.width) * Image.height;
  for (size_t i = 0; i < pixels; ++i) {
    if (Image.rgba[4 * i + 3] != 255) return false;
  }
  return true;
}

// The pictures the materials use: a complete JPEG as its own bytes, any other
// as PNG of its pixels (the encoder takes rows bottom first), without an
// alpha channel where every pixel is opaque: a map without alpha (BMP, 24-bit
// TGA) keeps the size of the file it came from.
std::map<uint32_t, TEncodedImage> EncodeImages(const v3ds_scene& Scene, const TAuthoredScene& Authored,
                                               std::vector<std::string>& Notes) {
  std::map<uint32_t, TEncodedImage> pictures;
  for (const TSceneMaterial& material : Authored.Materials) {
    if (!material.HasTexture || pictures.count(material.TextureId) != 0) continue;
    const v3ds_image& image = Scene.images[material.TextureId - 1];
    TEncodedImage picture;
    if (image.encoded != nullptr && std::strcmp(image.mime_type, "image/jpeg") == 0) {
      picture.Bytes.assign(image.encoded, image.encoded + image.encoded_size);
      if (IsCompleteJpeg(picture.Bytes)) {
        picture.MimeType = "image/jpeg";
        pictures.emplace(material.TextureId, std::move(picture));
        continue;
      }
    }
    TCapturedImage captured;
    captured.Width = static_cast<int>(image.width);
    captured.Height = static_cast<int>(image.height);
    captured.Channels = Opaque(image) ? 3 : 4;
    const size_t width = image.width, row = width * static_cast<size_t>(captured.Channels);
    captured.Pixels.resize(row * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
      const uint8_t* from = image.rgba + width * 4 * (image.height - 1 - y);
      uint8_t* to = captured.Pixels.data() + row * y;
      if (captured.Channels == 4) {
        std::memcpy(to, from, row);
        continue;
      }
      for (size_t x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
    }
    std::string why;
    if (!EncodePng(captured, picture.Bytes, why)) {
      Notes.push_back("map \"" + material.TextureFile + "\" left out: " + why);
      continue;
    }
    picture.MimeType = "image/png";
    pictures.emplace(material.TextureId, std::move(picture));
  }
  return pictures;
}

// The writer names a node after its object and writes texture coordinates
// where the object has some; the library gives (0, 0) where the file has none.
std::unique_ptr<T3DObject> NamedSource(const v3ds_object& Object) {
  auto source = std::make_unique<T3DObject>();
  source->Name = Object.name != nullptr ? Object.name : "";
  for (size_t i = 0; i < 2 * Object.vertex_count; ++i) {
    if (Object.texcoords[i] != 0.0f) {
      source->TexCoords.resize(1);
      break;
    }
  }
  return source;
}

TSceneObject ObjectFrom(const v3ds_object& Object, const T3DObject& Source, const TAuthoredScene& Authored) {
  TSceneObject object;
  object.Source = &Source;
  const size_t n = Object.vertex_count;
  object.Positions.resize(n);
  object.Normals.resize(n);
  object.TexCoords.resize(n);
  for (size_t i = 0; i < n; ++i) {
    object.Positions[i] = TVec3f{Object.positions[3 * i], Object.positions[3 * i + 1], Object.positions[3 * i + 2]};
    object.Normals[i] = TVec3f{Object.normals[3 * i], Object.normals[3 * i + 1], Object.normals[3 * i + 2]};
    object.TexCoords[i] = TTexCoord2f{Object.texcoords[2 * i], Object.texcoords[2 * i + 1]};
  }
  object.Indices.assign(Object.indices, Object.indices + Object.index_count);
  bool opaque = true;
  for (size_t b = 0; b < Object.batch_count; ++b) {
    const v3ds_batch& batch = Object.batches[b];
    object.Batches.push_back(TSceneBatch{batch.material, batch.first_index, batch.index_count});
    opaque = opaque && !Authored.IsTransparent(batch.material);
    if (opaque) object.OpaqueBatches = b + 1;
  }
  return object;
}

}  // namespace

bool MakeGltfFromScene(const v3ds_scene& Scene, const TGltfTarget& Target, TGltfDocument& Document, TGltfReport& Report,
                       std::vector<std::string>& Notes, std::string& Error) {
  TAuthoredScene authored;
  for (size_t m = 0; m < Scene.material_count; ++m) authored.Materials.push_back(MaterialFrom(Scene, Scene.materials[m]));
  std::vector<std::unique_ptr<T3DObject>> sources;
  for (size_t o = 0; o < Scene.object_count; ++o) {
    sources.push_back(NamedSource(Scene.objects[o]));
    authored.Objects.push_back(ObjectFrom(Scene.objects[o], *sources.back(), authored));
  }
  const std::map<uint32_t, TEncodedImage> pictures = EncodeImages(Scene, authored, Notes);
  return MakeGltf(authored, pictures, Target, Document, Report, Error);
}

bool BuildGltfFromScene(const v3ds_scene& Scene, const TGltfTarget& Target, std::vector<TGltfFile>& Files,
                        TGltfReport& Report, std::string& Error) {
  TGltfDocument document;
  std::vector<std::string> notes;
  if (!MakeGltfFromScene(Scene, Target, document, Report, notes, Error)) return false;
  Files = GltfFiles(document);
  return true;
}
