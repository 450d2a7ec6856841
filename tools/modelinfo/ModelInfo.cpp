// inspect3ds [--full] FILE: loads a .3ds file the way the viewer does and
// prints what the model holds as one JSON document, without a display. The
// model's fields come from the loader's walk in the folder that holds FILE,
// which opens no map; a file that names maps has them found and decoded by
// the headless library, as the other tools do (only in the model's folder and
// the --maps folders; --allow-any-path lifts that), and is walked again with
// a material's texture loaded where the library decoded the picture; the
// messages are then the library's.
// inspect3ds --authored [--full] FILE: the same document with the file's
// materials as recorded and each object's batches in drawing order; --full
// adds each face's material and smoothing bits and its corners' normals.
// inspect3ds --chunks FILE: prints the file's chunk tree as the loader's walk
// meets it, one chunk a line, with damaged and skipped chunks marked.
// inspect3ds --scene [--frame F] FILE: the keyframer's node tree posed at frame
// F (default: the first of the file's range), cameras, lights and colours.
// Exit status: 0 loaded, 1 not loaded (not a 3DS file), 2 usage error, 3 the
// file cannot be opened (missing, unreadable, not a regular file).
#include <fcntl.h>     // Required for: open()
#include <sys/stat.h>  // Required for: fstat()
#include <unistd.h>    // Required for: chdir()

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "ChunkTree.h"
#include "FloatControl.h"
#include "JsonWriter.h"
#include "MessageBox.h"
#include "SceneInfo.h"
#include "TextureHost.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.hpp"

namespace {

struct TMessage {
  std::string Caption;
  std::string Text;
};

struct TOptions {
  bool Full = false;
  bool Chunks = false;
  bool Authored = false;
  bool Scene = false;
  bool HasFrame = false;
  float Frame = 0.0f;
  bool AllowAnyPath = false;
  std::vector<std::string> Maps;
  std::string File;
};

void Usage(std::FILE* Out) {
  std::fprintf(Out,
               "usage: inspect3ds [--authored] [--full] [--maps DIR]... [--allow-any-path] FILE | "
               "inspect3ds --chunks FILE | inspect3ds --scene [--frame F] FILE\n");
}

// A frame number: finite, and no more than any file's frames.
bool ParseFrame(const std::string& Text, float& Frame) {
  char* end = nullptr;
  const double value = std::strtod(Text.c_str(), &end);
  if (Text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 4.0e9) {
    return false;
  }
  Frame = static_cast<float>(value);
  return true;
}

// False on a usage error.
bool ParseArguments(int Argc, char** Argv, TOptions& Options) {
  bool haveFile = false;
  bool optionsEnded = false;
  for (int i = 1; i < Argc; ++i) {
    const std::string argument = Argv[i];
    if (!optionsEnded && argument == "--full") {
      Options.Full = true;
    } else if (!optionsEnded && argument == "--authored") {
      Options.Authored = true;
    } else if (!optionsEnded && argument == "--chunks") {
      Options.Chunks = true;
    } else if (!optionsEnded && argument == "--scene") {
      Options.Scene = true;
    } else if (!optionsEnded && argument == "--frame") {
      if (i + 1 >= Argc || !ParseFrame(Argv[++i], Options.Frame)) return false;
      Options.HasFrame = true;
    } else if (!optionsEnded && argument == "--allow-any-path") {
      Options.AllowAnyPath = true;
    } else if (!optionsEnded && argument == "--maps") {
      if (++i >= Argc) return false;
      // Made absolute now: the load runs in the model's folder.
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::absolute(Argv[i], error);
      Options.Maps.push_back(error ? std::string(Argv[i]) : folder.string());
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return false;
    } else if (haveFile) {
      return false;
    } else {
      Options.File = argument;
      haveFile = true;
    }
  }
  if (Options.HasFrame && !Options.Scene) return false;
  if (Options.Scene && (Options.Chunks || Options.Full || Options.Authored)) return false;
  return haveFile &&
         !(Options.Chunks && (Options.Full || Options.Authored || Options.AllowAnyPath || !Options.Maps.empty()));
}

void WriteVec(TJsonWriter& Json, const TVec3f& V) {
  Json.BeginArray();
  Json.Number(V.X);
  Json.Number(V.Y);
  Json.Number(V.Z);
  Json.EndArray();
}

void WriteColor(TJsonWriter& Json, const TRGBAColor& C) {
  Json.BeginArray();
  Json.Number(C.R);
  Json.Number(C.G);
  Json.Number(C.B);
  Json.Number(C.A);
  Json.EndArray();
}

void WriteVecArray(TJsonWriter& Json, const char* Key, const std::vector<TVec3f>& Vectors) {
  Json.Key(Key);
  Json.BeginArray();
  for (const TVec3f& v : Vectors) WriteVec(Json, v);
  Json.EndArray();
}

void WriteMaterial(TJsonWriter& Json, const TMaterial& Material) {
  Json.BeginObject();
  Json.Key("name");
  Json.String(Material.Name);
  Json.Key("texture_file");
  Json.String(Material.TextureFile);
  Json.Key("has_texture");
  Json.Bool(Material.HasTexture);
  Json.Key("ambient");
  WriteColor(Json, Material.Ambient->Color);
  Json.Key("diffuse");
  WriteColor(Json, Material.Diffuse->Color);
  Json.Key("specular");
  WriteColor(Json, Material.Specular->Color);
  Json.Key("emission");
  WriteColor(Json, Material.Emission->Color);
  Json.Key("shininess");
  Json.Number(Material.Shininess);
  Json.Key("transparency");
  Json.Number(Material.Transparency);
  Json.EndObject();
}

void WriteSceneMaterial(TJsonWriter& Json, const TSceneMaterial& Material) {
  Json.BeginObject();
  Json.Key("name");
  Json.String(Material.Name);
  Json.Key("ambient");
  WriteColor(Json, Material.Ambient);
  Json.Key("diffuse");
  WriteColor(Json, Material.Diffuse);
  Json.Key("specular");
  WriteColor(Json, Material.Specular);
  Json.Key("shininess");
  Json.Number(Material.Shininess);
  Json.Key("transparency");
  Json.Number(Material.Transparency);
  Json.Key("two_sided");
  Json.Bool(Material.TwoSided);
  Json.Key("texture_file");
  Json.String(Material.TextureFile);
  Json.Key("has_texture");
  Json.Bool(Material.HasTexture);
  Json.Key("map");
  if (Material.HasMap) {
    Json.BeginObject();
    Json.Key("tiling");
    Json.Integer(Material.Map.Tiling);
    Json.Key("u_scale");
    Json.Number(Material.Map.UScale);
    Json.Key("v_scale");
    Json.Number(Material.Map.VScale);
    Json.Key("u_offset");
    Json.Number(Material.Map.UOffset);
    Json.Key("v_offset");
    Json.Number(Material.Map.VOffset);
    Json.Key("rotation");
    Json.Number(Material.Map.Rotation);
    Json.EndObject();
  } else {
    Json.Null();
  }
  Json.EndObject();
}

// The authored scene's view of one object, after the object's own keys.
void WriteSceneObject(TJsonWriter& Json, const TAuthoredScene& Scene, const TSceneObject& Object, bool Full) {
  Json.Key("has_smoothing");
  Json.Bool(Object.HasSmoothing);
  Json.Key("batches");
  Json.BeginArray();
  for (const TSceneBatch& batch : Object.Batches) {
    Json.BeginObject();
    Json.Key("material");
    if (batch.Material < 0) {
      Json.Null();
    } else {
      Json.String(Scene.MaterialAt(batch.Material).Name);
    }
    Json.Key("faces");
    Json.Integer(batch.CornerCount / 3);
    Json.EndObject();
  }
  Json.EndArray();
  if (!Full) return;
  Json.Key("face_material");
  Json.BeginArray();
  for (const int32_t material : Object.FaceMaterial) Json.Integer(material);
  Json.EndArray();
  Json.Key("smoothing");
  Json.BeginArray();
  for (const uint32_t bits : Object.Smoothing) Json.Integer(bits);
  Json.EndArray();
  Json.Key("corner_normals");
  Json.BeginArray();
  for (size_t face = 0; face < Object.FaceMaterial.size(); ++face) {
    Json.BeginArray();
    for (size_t k = 0; k < 3; ++k) WriteVec(Json, Object.CornerNormal(face, k));
    Json.EndArray();
  }
  Json.EndArray();
}

void WriteObject(TJsonWriter& Json, const T3DObject& Object, bool Full, const TAuthoredScene* Scene,
                 const TSceneObject* SceneObject) {
  Json.BeginObject();
  Json.Key("id");
  Json.Integer(Object.Id);
  Json.Key("name");
  Json.String(Object.Name);
  Json.Key("visible");
  Json.Bool(Object.Visible);
  Json.Key("vertex_count");
  Json.Integer(Object.VertexCount);
  Json.Key("face_count");
  Json.Integer(Object.FaceCount);
  Json.Key("texcoord_count");
  Json.Integer(Object.TexCoordCount);
  Json.Key("min");
  WriteVec(Json, Object.MinPoint);
  Json.Key("max");
  WriteVec(Json, Object.MaxPoint);
  Json.Key("size");
  WriteVec(Json, Object.Size);
  Json.Key("material");
  WriteMaterial(Json, *Object.Material);
  if (Full) {
    WriteVecArray(Json, "vertices", Object.Vertices);
    Json.Key("faces");
    Json.BeginArray();
    for (const TFace3& face : Object.Faces) {
      Json.BeginArray();
      Json.Integer(face.A);
      Json.Integer(face.B);
      Json.Integer(face.C);
      Json.EndArray();
    }
    Json.EndArray();
    Json.Key("texcoords");
    Json.BeginArray();
    for (const TTexCoord2f& coord : Object.TexCoords) {
      Json.BeginArray();
      Json.Number(coord.U);
      Json.Number(coord.V);
      Json.EndArray();
    }
    Json.EndArray();
    WriteVecArray(Json, "normals", Object.Normals);
  }
  if (Scene != nullptr && SceneObject != nullptr) WriteSceneObject(Json, *Scene, *SceneObject, Full);
  Json.EndObject();
}

void WriteModel(TJsonWriter& Json, const TOptions& Options, bool Loaded, const std::vector<TMessage>& Messages,
                const T3DModel& Model, const TAuthoredScene* Scene) {
  Json.BeginObject();
  Json.Key("file");
  Json.String(Options.File);
  Json.Key("loaded");
  Json.Bool(Loaded);
  Json.Key("messages");
  Json.BeginArray();
  for (const TMessage& message : Messages) {
    Json.BeginObject();
    Json.Key("caption");
    Json.String(message.Caption);
    Json.Key("text");
    Json.String(message.Text);
    Json.EndObject();
  }
  Json.EndArray();
  Json.Key("objects");
  Json.BeginArray();
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const TSceneObject* sceneObject =
        Scene != nullptr && static_cast<size_t>(i) < Scene->Objects.size() ? &Scene->Objects[static_cast<size_t>(i)] : nullptr;
    WriteObject(Json, *Model.Objects(i), Options.Full, Scene, sceneObject);
  }
  Json.EndArray();
  if (Scene != nullptr) {
    Json.Key("materials");
    Json.BeginArray();
    for (const TSceneMaterial& material : Scene->Materials) WriteSceneMaterial(Json, material);
    Json.EndArray();
  }
  Json.EndObject();
  Json.Finish();
}

std::string WithSlashes(std::string Name) {
  std::replace(Name.begin(), Name.end(), '\\', '/');
  return Name;
}

// The walk's texture host: a map "loads" when the library decoded it. It
// opens nothing and tells nothing (the library's load told it already).
class TLibraryPictures : public TTextureHost {
 public:
  explicit TLibraryPictures(const v3ds::TScene& Scene) {
    for (const v3ds::TImage& image : Scene.Images) {
      if (image.Width > 0) Decoded.push_back(WithSlashes(image.Name));
    }
  }
  bool Load(const std::string& FileName, uint32_t& TextureId) override {
    if (std::find(Decoded.begin(), Decoded.end(), WithSlashes(FileName)) == Decoded.end()) return false;
    TextureId = ++Made;
    return true;
  }
  void Delete(uint32_t) override {}

 private:
  std::vector<std::string> Decoded;
  uint32_t Made = 0;
};

// The walk's texture host before any map is wanted: it notes that the file
// names one, and loads nothing.
class TNamesAsked : public TTextureHost {
 public:
  bool Load(const std::string&, uint32_t&) override {
    Any = true;
    return false;
  }
  void Delete(uint32_t) override {}
  bool Any = false;
};

// The library's load of the file (Path absolute: the walk changes folder), as
// the other tools load it: its messages, and which of its maps were found and
// decoded.
v3ds::TResult LoadThroughTheLibrary(const std::string& Path, const TOptions& Options, v3ds::TScene& Scene) {
  v3ds::TOptions load;
  load.MapFolders = Options.Maps;
  load.Confine = !Options.AllowAnyPath;
  return v3ds::LoadFile(Path, load, Scene);
}

// Enters the folder that holds the file; the file's name there.
bool EnterModelFolder(const std::string& File, std::string& Name) {
  const size_t slash = File.rfind('/');
  Name = slash == std::string::npos ? File : File.substr(slash + 1);
  if (slash == std::string::npos) return true;
  const std::string folder = slash == 0 ? "/" : File.substr(0, slash);
  return ::chdir(folder.c_str()) == 0;
}

// The loader's walk of Name with Host for its maps; its boxes go to Boxes
// (dropped when null).
bool Walk(T3DModel& Model, const std::string& Name, TTextureHost& Host, std::vector<TMessage>* Boxes) {
  const TScopedTextureHost host(Host);
  const TMessageBoxHandler collect = [Boxes](const std::string& Text, const std::string& Caption) {
    if (Boxes != nullptr) Boxes->push_back({Caption, Text});
  };
  const TMessageBoxHandler* previous = SetThreadMessageBoxHandler(&collect);
  const bool loaded = Model.LoadFromFile(Name);
  SetThreadMessageBoxHandler(previous);
  return loaded;
}

// --chunks: the tree on standard output, why nothing could be shown on
// standard error.
int PrintChunkTree(const std::string& FileName) {
  const TChunkTreeSummary summary = WalkChunkTree(FileName, [](const TChunkLine& Line) {
    const std::string text = FormatChunkLine(Line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
  });
  switch (summary.Result) {
    case TChunkTreeResult::NotOpened:
      std::fprintf(stderr, "inspect3ds: cannot open %s\n", FileName.c_str());
      return 1;
    case TChunkTreeResult::NotMain:
      std::fprintf(stderr, "inspect3ds: %s does not start with a main chunk (4D4D); the viewer loads nothing\n",
                   FileName.c_str());
      return 1;
    case TChunkTreeResult::Loaded:
      break;
  }
  std::printf("%s\n", FormatSummary(summary).c_str());
  std::fflush(stdout);
  return 0;
}

// Why File cannot be read as a model, or empty when it can be opened: a
// missing or unreadable file is told from one that is no 3DS file.
std::string WhyNotOpened(const std::string& File) {
  const int fd = ::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular ? std::string() : "not a regular file";
}

constexpr int kNotOpened = 3;

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout);
    return 0;
  }
  if (!ParseArguments(argc, argv, options)) {
    Usage(stderr);
    return 2;
  }
  if (options.Chunks) return PrintChunkTree(options.File);
  SetFloatingPointEnvironment();

  const std::string notOpened = WhyNotOpened(options.File);
  std::error_code noPath;
  const std::filesystem::path absolute = std::filesystem::absolute(options.File, noPath);
  const std::string path = noPath ? options.File : absolute.string();
  // --authored shows the file as the authored scene reads it, first editor
  // sub-chunk and names up to their NUL included.
  const bool authoredLoad = options.Authored || options.Scene;
  auto model = std::make_unique<T3DModel>();
  model->AuthoredLoad = authoredLoad;
  std::vector<TMessage> messages;
  std::string name;
  TNamesAsked asked;
  bool loaded = notOpened.empty() && EnterModelFolder(options.File, name) && Walk(*model, name, asked, &messages);
  // A file that names maps has them found and decoded by the library, as the
  // other tools do, and is walked again with its pictures; the document's
  // messages are then the library's (the walk's boxes among them).
  v3ds::TScene library;
  std::optional<TLibraryPictures> pictures;
  if (loaded && asked.Any) {
    const v3ds::TResult result = LoadThroughTheLibrary(path, options, library);
    messages.clear();
    for (const v3ds::TMessage& message : library.Messages) messages.push_back({message.Caption, message.Text});
    // A refused load ends with the library's word on why; the document says
    // loaded: false instead.
    if (result != v3ds::TResult::Success && !messages.empty()) messages.pop_back();
    pictures.emplace(library);
    model = std::make_unique<T3DModel>();
    model->AuthoredLoad = authoredLoad;
    loaded = result == v3ds::TResult::Success && Walk(*model, name, *pictures, nullptr);
  }
  TJsonWriter json([](std::string_view Text) { std::fwrite(Text.data(), 1, Text.size(), stdout); });
  if (options.Scene) {
    if (!loaded) {
      std::fprintf(stderr, "inspect3ds: %s could not be loaded\n", options.File.c_str());
      return 1;
    }
    const TSceneRecord& kf = model->SceneRecords();
    const float frame = options.HasFrame ? options.Frame : static_cast<float>(kf.Keyframer.HasRange ? kf.Keyframer.First : 0);
    WriteSceneDocument(json, *model, frame);
    std::fflush(stdout);
    return 0;
  }
  TAuthoredScene scene;
  if (options.Authored) scene = TAuthoredScene::Build(*model);
  WriteModel(json, options, loaded, messages, *model, options.Authored ? &scene : nullptr);
  std::fflush(stdout);
  if (!notOpened.empty()) {
    std::fprintf(stderr, "inspect3ds: cannot open %s: %s\n", options.File.c_str(), notOpened.c_str());
    return kNotOpened;
  }
  return loaded ? 0 : 1;
}
