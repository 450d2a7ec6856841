// The headless load: the model's one chunk walk with this load's seams on its
// thread, the authored scene built from it and copied into plain values, then
// the maps found and decoded once each.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>

#include "AuthoredScene.h"
#include "SceneAnimation.h"
#include "LoadScope.h"
#include "MapDecode.h"
#include "MapSource.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace v3ds {

namespace {

// The main chunk's length is a 32-bit field: what lies past 2 GiB is out of
// reach of a loader that reads it as signed, and a longer file is refused
// rather than read as an empty model.
constexpr uint64_t kLargestModel = (uint64_t{1} << 31) - 1;

// No picture of BudgetLeft bytes of RGBA comes from a file much larger than
// those bytes (16-bit PNG at twice, RLE TGA at 1.25 times, headers aside):
// a larger map is refused before it is read. The decoders take no file of
// 2 GiB or more.
uint64_t MapSizeLimit(uint64_t Budget) {
  const uint64_t cap = (uint64_t{1} << 31) - 1;
  if (Budget >= cap / 2) return cap;
  return std::min(cap, Budget * 2 + (uint64_t{1} << 20));
}

void Say(TScene& Scene, TMessageKind Kind, std::string Caption, std::string Text, std::string Subject) {
  Scene.Messages.push_back({Kind, std::move(Caption), std::move(Text), std::move(Subject)});
}

// The loader's boxes as messages about the model.
TMessageBoxHandler Collector(TScene& Scene, const std::string& Subject) {
  return [&Scene, Subject](const std::string& Text, const std::string& Caption) {
    Say(Scene, Caption == "Warning" ? TMessageKind::Warning : TMessageKind::Error, Caption, Text, Subject);
  };
}

void CopyColor(const TRGBAColor& From, float (&To)[4]) {
  To[0] = From.R;
  To[1] = From.G;
  To[2] = From.B;
  To[3] = From.A;
}

TMaterial PlainMaterial(const TSceneMaterial& From) {
  TMaterial to;
  to.Name = From.Name;
  CopyColor(From.Ambient, to.Ambient);
  CopyColor(From.Diffuse, to.Diffuse);
  CopyColor(From.Specular, to.Specular);
  to.Shininess = From.Shininess;
  to.Transparency = 1.0f - From.Transparency;  // the scene keeps opacity
  to.TwoSided = From.TwoSided;
  to.Texture = From.TextureFile;
  to.HasTexture = !From.TextureFile.empty();
  to.HasMap = From.HasMap;
  to.Map = {From.Map.Tiling, From.Map.UScale, From.Map.VScale, From.Map.UOffset, From.Map.VOffset, From.Map.Rotation};
  return to;
}

// The first opacity and self-illumination maps (the ones 3D Studio uses)
// and the self-illumination.
void AddExtras(const TMaterialExtras& Extras, TMaterial& To) {
  constexpr uint16_t kOpacityMap = 0xA210, kSelfIllumMap = 0xA33D;
  bool opacity = false, selfIllum = false;
  for (const TExtraMap& map : Extras.Maps) {
    const TMapTransform transform{map.Tiling, map.UScale, map.VScale, map.UOffset, map.VOffset, map.Rotation};
    if (map.Kind == kOpacityMap && !opacity) {
      opacity = true;
      To.OpacityTexture = TextBeforeNul(map.File);
      To.OpacityMap = transform;
    } else if (map.Kind == kSelfIllumMap && !selfIllum) {
      selfIllum = true;
      To.SelfIllumTexture = TextBeforeNul(map.File);
      To.SelfIllumMap = transform;
    }
  }
  To.HasSelfIllum = Extras.HasSelfIllum;
  To.SelfIllum = Extras.SelfIllum;
}

// Width floats a vertex: the object's own vertices' values (a list shorter
// than Own ends in zeros), then the added vertices', up to Vertices in all.
// Copied straight into a fresh array: a resize first would zero pages about
// to be overwritten.
template <typename TOwnList, typename TAddedList>
void JoinOwnAndAdded(const TOwnList& OwnValues, size_t Own, const TAddedList& Added, size_t Vertices, size_t Width,
                     std::vector<float>& To) {
  const auto floats = [](const auto& List) { return reinterpret_cast<const float*>(List.data()); };
  To.reserve(Vertices * Width);
  To.assign(floats(OwnValues), floats(OwnValues) + std::min(OwnValues.size(), Own) * Width);
  To.resize(Own * Width);
  To.insert(To.end(), floats(Added), floats(Added) + Added.size() * Width);
  To.resize(Vertices * Width);
}

// The scene was built with tails (TAuthoredScene::BuildTails): each object's
// own vertices and texture coordinates are copied here once, straight from
// the model, and its own normals from where the build took them, then the
// drawing vertices the scene added.
TObject PlainObject(TSceneObject& From) {
  static_assert(sizeof(TVec3f) == 3 * sizeof(float) && sizeof(TTexCoord2f) == 2 * sizeof(float));
  TObject to;
  const T3DObject* source = From.Source;
  const std::vector<TVec3f> noVertices;
  const std::vector<TTexCoord2f> noTexCoords;
  const std::vector<TVec3f>& ownVertices = source != nullptr ? source->Vertices : noVertices;
  to.Name = source != nullptr ? source->Name : std::string();
  const size_t own = ownVertices.size();
  const size_t vertices = own + From.Positions.size();
  JoinOwnAndAdded(ownVertices, own, From.Positions, vertices, 3, to.Positions);
  JoinOwnAndAdded(From.Normals, own, From.AddedNormals, vertices, 3, to.Normals);
  JoinOwnAndAdded(source != nullptr ? source->TexCoords : noTexCoords, own, From.TexCoords, vertices, 2, to.TexCoords);
  to.Indices = std::move(From.Indices);
  to.Batches.reserve(From.Batches.size());
  for (const TSceneBatch& batch : From.Batches) to.Batches.push_back({batch.Material, batch.FirstCorner, batch.CornerCount});
  return to;
}

// Every map the materials name, found and decoded once per name.
void ReadMaps(const TOptions& Options, const std::string* ModelFolder, TScene& Scene) {
  std::unordered_map<std::string, int32_t> byName;
  const auto imageOf = [&](const std::string& Name) {
    const auto [at, added] = byName.try_emplace(WithSlashes(Name), static_cast<int32_t>(Scene.Images.size()));
    if (added) {
      TImage image;
      image.Name = Name;
      Scene.Images.push_back(std::move(image));
    }
    return at->second;
  };
  for (TMaterial& material : Scene.Materials) {
    if (!material.Texture.empty()) material.Image = imageOf(material.Texture);
  }
  // Opacity maps after every texture map: the images of a file without them
  // keep their order.
  for (TMaterial& material : Scene.Materials) {
    if (!material.OpacityTexture.empty()) material.OpacityImage = imageOf(material.OpacityTexture);
  }
  for (TMaterial& material : Scene.Materials) {
    if (!material.SelfIllumTexture.empty()) material.SelfIllumImage = imageOf(material.SelfIllumTexture);
  }
  uint64_t budget = Options.ImageBudget;
  TMapSource source(Options, ModelFolder, MapSizeLimit(Options.ImageBudget));
  for (TImage& image : Scene.Images) {
    TMapBytes bytes;
    const TFound found = source.Find(image.Name, bytes);
    std::string why;
    switch (found) {
      case TFound::No: why = "not found"; break;
      case TFound::TooLarge: why = "the file is larger than any picture the load may take"; break;
      case TFound::Unreadable: why = "the file cannot be read"; break;
      case TFound::Yes: break;
    }
    if (found == TFound::Yes) {
      image.Path = bytes.Path;
      if (DecodeMap(bytes.Data, bytes.Size, Options.DecodeImages, budget, image, why)) continue;
      if (why.empty()) continue;  // not asked to decode
    }
    Say(Scene, TMessageKind::Warning, "Texture Error", "Couldn't load texture \"" + image.Name + "\": " + why, image.Name);
  }
}

// The caller's bytes as the one file "model.3ds", read in place: the load
// runs while the caller holds them, and a copy of a large model would cost
// as much as a good part of its load.
class TBytesView : public TFileSystem {
 public:
  TBytesView(const uint8_t* From, size_t Count) : Data(From), Size(Count) {}
  std::unique_ptr<TFileBackend> Open(const std::string& Name) override {
    return Name == kName ? std::make_unique<TBytesBackend>(Data, Size) : nullptr;
  }
  bool Exists(const std::string& Name) override { return Name == kName; }

  static constexpr const char* kName = "model.3ds";

 private:
  const uint8_t* Data;
  size_t Size;
};

// The walk, the scene and the maps, with the model opened as Name through
// Files. ModelFolder is null for loads from memory.
TResult LoadThrough(TFileSystem& Files, const std::string& Name, const std::string& Subject,
                    const std::string* ModelFolder, const TOptions& Options, TScene& Scene) {
  {
    TLoadScope scope(Files, Collector(Scene, Subject));
    T3DModel model;  // gone before the scope: its objects' texture names go through it
    // Read as the authored scene reads files: the editor's first sub-chunk
    // unless it is the mesh version, names up to their first NUL.
    model.AuthoredLoad = true;
    if (!model.LoadFromFile(Name)) {
      Say(Scene, TMessageKind::Error, "Error", "\"" + Subject + "\" is not a 3DS file (it does not start with a main chunk).",
          Subject);
      return TResult::Not3ds;
    }
    Scene.Version = model.FileVersion();
    TAuthoredScene built = TAuthoredScene::BuildTails(model);
    Scene.Materials.reserve(built.Materials.size());
    // The authored scene has a material for each recorded one, in order.
    const std::vector<TMaterialRecord>& records = model.MaterialRecords();
    for (size_t m = 0; m < built.Materials.size(); ++m) {
      Scene.Materials.push_back(PlainMaterial(built.Materials[m]));
      if (m < records.size()) AddExtras(records[m].Extras, Scene.Materials.back());
    }
    Scene.Objects.reserve(built.Objects.size());
    for (TSceneObject& object : built.Objects) {
      Scene.Objects.push_back(PlainObject(object));
      object = TSceneObject();  // each object's arrays go once copied: a smaller peak
    }
    FillAnimation(model, Scene);
  }
  ReadMaps(Options, ModelFolder, Scene);
  return TResult::Success;
}

// Runs a load, turning whatever escapes it into a result with a message.
template <typename TLoad>
TResult Guarded(TScene& Scene, const std::string& Subject, TLoad&& Load) noexcept {
  TResult result = TResult::OutOfMemory;
  try {
    return Load();
  } catch (const std::bad_alloc&) {
  } catch (...) {
    result = TResult::IoError;
  }
  try {
    Scene.Objects.clear();
    Scene.Objects.shrink_to_fit();
    Say(Scene, TMessageKind::Error, "Error",
        (result == TResult::OutOfMemory ? "Out of memory while loading \"" : "Failed to load \"") + Subject + "\".",
        Subject);
  } catch (...) {
  }
  return result;
}

}  // namespace

TResult LoadFile(const std::string& Path, const TOptions& Options, TScene& Scene) noexcept {
  Scene = {};
  return Guarded(Scene, Path, [&] {
    TDiskFileSystem disk;
    std::unique_ptr<TFileBackend> file = Path.empty() ? nullptr : disk.Open(Path);
    if (!file) {
      Say(Scene, TMessageKind::Error, "Error", "Cannot open \"" + Path + "\".", Path);
      return TResult::FileNotFound;
    }
    const int64_t size = file->Size();
    file.reset();
    if (size < 0) {
      Say(Scene, TMessageKind::Error, "Error", "Cannot read \"" + Path + "\".", Path);
      return TResult::IoError;
    }
    if (static_cast<uint64_t>(size) > kLargestModel) {
      Say(Scene, TMessageKind::Error, "Error", "\"" + Path + "\" is 2 GiB or more, past what a 3DS file can hold.", Path);
      return TResult::TooLarge;
    }
    const std::filesystem::path path(Path);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    return LoadThrough(disk, Path, Path, &folder, Options, Scene);
  });
}

TResult LoadMemory(const void* Data, size_t Size, const TOptions& Options, TScene& Scene) noexcept {
  Scene = {};
  const std::string subject = Options.Name.empty() ? std::string("model.3ds") : Options.Name;
  return Guarded(Scene, subject, [&] {
    if (Data == nullptr && Size > 0) return TResult::InvalidArgument;
    if (Size > kLargestModel) {
      Say(Scene, TMessageKind::Error, "Error", "\"" + subject + "\" is 2 GiB or more, past what a 3DS file can hold.",
          subject);
      return TResult::TooLarge;
    }
    TBytesView memory(static_cast<const uint8_t*>(Data), Size);
    return LoadThrough(memory, TBytesView::kName, subject, nullptr, Options, Scene);
  });
}

const char* ResultText(TResult Result) noexcept {
  switch (Result) {
    case TResult::Success: return "success";
    case TResult::InvalidArgument: return "invalid argument";
    case TResult::FileNotFound: return "the file cannot be opened";
    case TResult::IoError: return "the file could not be read";
    case TResult::Not3ds: return "not a 3DS file";
    case TResult::TooLarge: return "the file is too large (2 GiB or more)";
    case TResult::OutOfMemory: return "out of memory";
  }
  return "unknown result";
}

}  // namespace v3ds
