// viewer3ds: read a 3D Studio mesh file (.3ds) into plain C++ values, with no
// window, no OpenGL context and no process-wide state.
//
//   v3ds::TScene scene;
//   if (v3ds::LoadFile("ship.3ds", {}, scene) == v3ds::TResult::Success)
//     for (const v3ds::TObject& object : scene.Objects) Draw(object);
//
// The same load as the C interface (viewer3ds/v3ds.h), which is built on
// this one: input is untrusted, nothing is printed, no exception leaves a
// load, and loads on different threads share nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace v3ds {

// The values of v3ds_result.
enum class TResult : int {
  Success = 0,
  InvalidArgument = 1,
  FileNotFound = 2,
  IoError = 3,
  Not3ds = 4,
  TooLarge = 5,
  OutOfMemory = 6,
};

enum class TMessageKind : int { Error = 0, Warning = 1, Info = 2 };

struct TMessage {
  TMessageKind Kind = TMessageKind::Error;
  std::string Caption;  // the box caption the viewer would show
  std::string Text;
  std::string Subject;  // the file or map it concerns; empty when none
};

// A texture map as the file names it and as it was decoded.
struct TImage {
  std::string Name;  // the name inside the file
  std::string Path;  // where it was found (a path, or a supplied map's key); empty when not found
  uint32_t Width = 0, Height = 0;  // 0 when not decoded
  std::vector<uint8_t> Rgba;       // Width * Height * 4 bytes, rows from the top down
  std::vector<uint8_t> Encoded;    // the map's own bytes when it is a JPEG
  std::string MimeType;            // of the map's own bytes; empty when unknown
};

struct TMapTransform {
  uint16_t Tiling = 0;
  float UScale = 1, VScale = 1, UOffset = 0, VOffset = 0;
  float Rotation = 0;  // degrees
};

struct TMaterial {
  std::string Name;
  float Ambient[4] = {0, 0, 0, 0};  // RGBA, 0..1
  float Diffuse[4] = {0, 0, 0, 0};
  float Specular[4] = {0, 0, 0, 0};
  float Shininess = 0;     // OpenGL specular exponent, 0..128
  float Transparency = 0;  // 0 opaque .. 1 fully transparent
  bool TwoSided = false;
  std::string Texture;  // the texture map's name inside the file; empty without one
  bool HasTexture = false;  // a map name was given
  int32_t Image = -1;       // index into TScene::Images, -1 when none
  bool HasMap = false;      // a texture map chunk was present: Map holds its parameters
  TMapTransform Map;
  // The opacity map (white opaque, black clear) and the self-illumination.
  std::string OpacityTexture;  // the opacity map's name inside the file; empty without one
  int32_t OpacityImage = -1;   // index into TScene::Images, -1 when none
  TMapTransform OpacityMap;    // its parameters as stored
  bool HasSelfIllum = false;
  float SelfIllum = 0;  // percent, 0..100: how much of its diffuse colour the material emits
  // The self-illumination map: the picture of the light it gives off itself.
  std::string SelfIllumTexture;  // its name inside the file; empty without one
  int32_t SelfIllumImage = -1;   // index into TScene::Images, -1 when none
  TMapTransform SelfIllumMap;    // its parameters as stored
};

struct TBatch {
  int32_t Material = -1;  // index into TScene::Materials, -1 for the default material
  uint32_t FirstIndex = 0;
  uint32_t IndexCount = 0;
};

struct TObject {
  std::string Name;
  std::vector<float> Positions;  // 3 a vertex, Y up
  std::vector<float> Normals;    // 3 a vertex, unit length
  std::vector<float> TexCoords;  // 2 a vertex, (0, 0) where the file has none
  std::vector<uint32_t> Indices;  // three per triangle, grouped by batch
  std::vector<TBatch> Batches;    // opaque batches first, then transparent ones
  size_t VertexCount() const { return Positions.size() / 3; }
};

// A node of the file's keyframer, which places the objects, cameras and
// lights and animates them.
enum class TNodeType : int {
  Object = 0,        // places the object it names (Object), or nothing when the file lacks it
  Dummy = 1,         // "$$$DUMMY": carries its children, draws nothing
  Camera = 2,
  CameraTarget = 3,
  Light = 4,
  LightTarget = 5,
  Spot = 6,
  Ambient = 7
};

struct TNode {
  std::string Name;      // the object, camera or light it places
  std::string Instance;  // the instance name; empty without one
  TNodeType Type = TNodeType::Object;
  uint16_t Id = 0;
  int32_t Parent = -1;  // index into TScene::Nodes, -1 at the root
  int32_t Object = -1;  // index into TScene::Objects it draws, -1 for none
  float Pivot[3] = {0, 0, 0};  // file axes (Z up)
};

struct TCamera {
  std::string Name;
  float Position[3] = {0, 0, 0}, Target[3] = {0, 0, 0};  // Y up, like the positions
  float Roll = 0;  // degrees
  float Lens = 0;  // millimetres
  float Fov = 0;   // degrees, as 3D Studio gives it
  bool HasRanges = false;
  float Near = 0, Far = 0;
};

struct TLight {
  std::string Name;
  bool Spot = false;
  float Position[3] = {0, 0, 0};  // Y up
  float Color[3] = {1, 1, 1};
  bool Off = false;
  float Multiplier = 1;
  bool Attenuation = false;
  float InnerRange = 0, OuterRange = 0;
  float Target[3] = {0, 0, 0};  // spots: Y up
  float Hotspot = 0, Falloff = 0, Roll = 0;  // degrees
};

// Where an object is drawn at a frame: its positions through Matrix (column
// major, Y up in and out).
struct TPlacement {
  int32_t Object = -1;
  int32_t Node = -1;  // the node that places it; -1 for an object no node names (drawn as stored)
  float Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct TAnimation;  // the prepared node tree and tracks

struct TScene {
  uint32_t Version = 0;  // the file's version chunk; 0 without one
  std::vector<TObject> Objects;
  std::vector<TMaterial> Materials;
  std::vector<TImage> Images;
  std::vector<TMessage> Messages;  // in the order they arose
  // The author's scene: nodes in file order, the frame range, cameras and
  // lights at the first frame, colours and the master scale.
  bool HasKeyframer = false;
  std::vector<TNode> Nodes;
  int32_t FirstFrame = 0, LastFrame = 0;
  std::vector<TCamera> Cameras;
  std::vector<TLight> Lights;
  bool HasAmbient = false;
  float Ambient[3] = {0, 0, 0};
  bool HasBackground = false, UseBackground = false;
  float Background[3] = {0, 0, 0};
  float MasterScale = 1;
  std::shared_ptr<const TAnimation> Animation;
};

// The pose at Frame: 16 floats a node (column major, Y up), each where the
// node draws its object's positions (W * T(-pivot) * inverse local axes).
std::vector<float> PoseAt(const TScene& Scene, float Frame);
// Each node's own transform at Frame, relative to its parent: 10 floats a
// node (Y up): translation (3), rotation quaternion x, y, z, w (4), scale
// (3). A node's pose is its parent's world matrix times T R S of these,
// times its offset (NodeOffsets).
std::vector<float> LocalPoseAt(const TScene& Scene, float Frame);
// What no frame changes of each node's pose: T(-pivot) times the inverse of
// its object's local axes (T(-pivot) alone without an object); 16 floats a
// node, column major, Y up.
std::vector<float> NodeOffsets(const TScene& Scene);
// What to draw at Frame: every object node whose object exists and that is
// not hidden (instances once each), then the objects no node names, as
// stored (but for those that only hold a camera or light). Without a
// keyframer: every such object, as stored.
std::vector<TPlacement> PlacementsAt(const TScene& Scene, float Frame);
// What some frame of the range draws, placed at the first frame: as
// PlacementsAt, but an object node is left out only when its hide track
// hides it at every frame. For writers of a whole animation.
std::vector<TPlacement> PlacementsShown(const TScene& Scene);
// Cameras and lights moved by their nodes at Frame.
std::vector<TCamera> CamerasAt(const TScene& Scene, float Frame);
std::vector<TLight> LightsAt(const TScene& Scene, float Frame);

// A map's bytes supplied by the caller; Data must stay valid during the load.
struct TMapEntry {
  std::string Name;  // matched as the tools match files: backslashes as slashes, then any letter case when unique
  const void* Data = nullptr;
  size_t Size = 0;
};

// Asked for a map that Maps does not hold: set Data and Size (valid until the
// load returns) and return true, or return false for "not found".
using TReadMap = std::function<bool(const std::string& Name, const void*& Data, size_t& Size)>;

struct TOptions {
  std::vector<std::string> MapFolders;  // searched after the model's folder (file loads)
  bool Confine = true;                  // names inside the file open nothing outside those folders
  uint64_t ImageBudget = uint64_t{1} << 30;  // bytes all decoded pictures of one load may take
  bool DecodeImages = true;
  std::vector<TMapEntry> Maps;  // looked up before the disk and ReadMap
  TReadMap ReadMap;
  std::string Name = "model.3ds";  // what messages call a model loaded from memory
};

// Loads a file into Scene (cleared first). Never throws.
TResult LoadFile(const std::string& Path, const TOptions& Options, TScene& Scene) noexcept;
// Loads from bytes in memory; maps come from Options.Maps and Options.ReadMap
// only, the disk is not touched. Never throws.
TResult LoadMemory(const void* Data, size_t Size, const TOptions& Options, TScene& Scene) noexcept;
// A short English text for a result; never null.
const char* ResultText(TResult Result) noexcept;

}  // namespace v3ds
