// The authored scene as a glTF 2.0 document: the geometry copied once into
// the buffer, the JSON written once by the streaming JSON writer, and the
// binary container streamed from the two.
#include "GltfWriter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "JsonWriter.h"

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kTriangles = 4;
constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;
constexpr int kRepeat = 10497;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The binary container counts its length in 32 bits.
constexpr uint64_t kMaxGlbBytes = 0xFFFFFFF0u;
// Scenes with this many corners in objects that may go in whole have them
// checked by helper threads (at most this many) ahead of the copying.
constexpr size_t kCornersForHelpers = 300000;
constexpr unsigned kMostHelpers = 2;

// Names in 3DS files are bytes of a Windows code page, JSON text is UTF-8:
// bytes are read as Latin-1, and NUL bytes (kept from damaged names) dropped.
std::string Utf8(const std::string& Bytes) {
  std::string text;
  text.reserve(Bytes.size());
  for (const char c : Bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) continue;
    if (byte < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

double Clamp01(float Value) {
  if (!(Value > 0.0f)) return 0.0;  // NaN too
  return Value >= 1.0f ? 1.0 : static_cast<double>(Value);
}

bool Finite(const TVec3f& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// Lowest and Highest grown to take in P, coordinate by coordinate.
void Widen(TVec3f& Lowest, TVec3f& Highest, const TVec3f& P) {
  Lowest = {std::min(Lowest.X, P.X), std::min(Lowest.Y, P.Y), std::min(Lowest.Z, P.Z)};
  Highest = {std::max(Highest.X, P.X), std::max(Highest.Y, P.Y), std::max(Highest.Z, P.Z)};
}

// A normal the document takes as it stands (false for NaN too).
bool IsUnit(const TVec3f& Normal) {
  const double x = Normal.X, y = Normal.Y, z = Normal.Z;
  const double squared = x * x + y * y + z * z;
  return squared >= 1.0 - 2e-5 && squared <= 1.0 + 2e-5;
}

// A unit vector for a normal that is not one: that normal scaled to unit
// length, else the normal of the face A B C that uses it first, else +Y.
TVec3f MendedNormal(const TVec3f& Normal, const TVec3f& A, const TVec3f& B, const TVec3f& C) {
  double x = Normal.X, y = Normal.Y, z = Normal.Z;
  double length = std::sqrt(x * x + y * y + z * z);
  if (!(std::isfinite(length) && length > 0.0)) {
    const double ux = double(B.X) - A.X, uy = double(B.Y) - A.Y, uz = double(B.Z) - A.Z;
    const double vx = double(C.X) - A.X, vy = double(C.Y) - A.Y, vz = double(C.Z) - A.Z;
    x = uy * vz - uz * vy;
    y = uz * vx - ux * vz;
    z = ux * vy - uy * vx;
    length = std::sqrt(x * x + y * y + z * z);
    if (!(std::isfinite(length) && length > 0.0)) return TVec3f{0.0f, 1.0f, 0.0f};
  }
  return TVec3f{static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// A vertex's texture coordinates in glTF's convention (V flipped), zero
// where they are not finite numbers.
TTexCoord2f GltfTexCoord(const TTexCoord2f& UV) {
  TTexCoord2f flipped;
  flipped.U = std::isfinite(UV.U) ? UV.U : 0.0f;
  flipped.V = std::isfinite(UV.V) ? 1.0f - UV.V : 1.0f;
  if (!std::isfinite(flipped.V)) flipped.V = 0.0f;
  return flipped;
}

// The vertices of one primitive, an array for each attribute as they go into
// the buffer, and the indices of its corners. The arrays only grow, to the
// most a primitive can need, and are written through their data: Count and
// IndexCount say how much of them holds this primitive.
struct TPrimitiveArrays {
  std::vector<TVec3f> Positions, Normals;
  std::vector<TTexCoord2f> TexCoords;  // only for a textured primitive
  std::vector<uint32_t> Indices;
  uint32_t Count = 0, IndexCount = 0;
  TVec3f Lowest{}, Highest{};  // of Positions

  void Start(size_t Vertices, size_t Corners, bool Textured) {
    if (Positions.size() < Vertices) {
      Positions.resize(Vertices);
      Normals.resize(Vertices);
    }
    if (Indices.size() < Corners) Indices.resize(Corners);
    if (Textured && TexCoords.size() < Vertices) TexCoords.resize(Vertices);
    Count = IndexCount = 0;
  }
};

// An object that goes into the document as it stands: drawn as one batch
// whose faces use every drawing vertex, each at a finite point with a unit
// normal. Its positions' bounds come with the answer.
struct TWholeCheck {
  bool Whole = false;
  TVec3f Lowest{}, Highest{};
};

bool IsOneWholeBatch(const TGltfObject& Object) {
  return Object.BatchCount == 1 && Object.Batches[0].FirstCorner == 0 &&
         Object.Batches[0].CornerCount == Object.IndexCount;
}

// Used is scratch: a flag per drawing vertex.
TWholeCheck CheckWhole(const TGltfObject& Object, std::vector<uint8_t>& Used) {
  const size_t count = Object.PositionCount;
  if (!IsOneWholeBatch(Object) || count == 0 || count > 0xFFFFFFFEu || Object.NormalCount != count ||
      Object.TexCoordCount != count || Object.IndexCount > 0xFFFFFFFFu) {
    return {};
  }
  Used.assign(count, 0);
  uint8_t* used = Used.data();
  for (size_t i = 0; i < Object.IndexCount; ++i) {
    const uint32_t v = Object.Indices[i];
    if (v >= count) return {};
    used[v] = 1;
  }
  if (std::find(Used.begin(), Used.end(), uint8_t{0}) != Used.end()) return {};
  const TVec3f* positions = Object.Positions;
  const TVec3f* normals = Object.Normals;
  TWholeCheck check{true, positions[0], positions[0]};
  for (size_t v = 0; v < count; ++v) {
    const TVec3f& p = positions[v];
    if (!Finite(p) || !IsUnit(normals[v])) return {};
    Widen(check.Lowest, check.Highest, p);
  }
  return check;
}

// The parts of the document, as they are written: indices refer to the
// arrays of TDocument. Values a glTF reader takes as the default (a base
// colour of white, a roughness of 1) are left out.
struct TViewPart {
  size_t Offset = 0, Length = 0;
  int Target = 0;  // 0: none (a picture's view)
};

struct TAccessorPart {
  int View = -1;
  int ComponentType = kFloat;
  const char* Type = "SCALAR";
  size_t Count = 0;
  bool HasBounds = false;
  TVec3f Lowest{}, Highest{};
  bool HasScalarBounds = false;  // animation times
  double ScalarLowest = 0, ScalarHighest = 0;
};

struct TPrimitivePart {
  int Position = -1, Normal = -1, TexCoord = -1, Indices = -1, Material = -1;
};

struct TMeshPart {
  std::string Name;
  std::vector<TPrimitivePart> Primitives;
};

struct TNodePart {
  std::string Name;
  int Mesh = -1;
  int Camera = -1, Light = -1;
  std::vector<int> Children;
  TGltfTransform Transform;
};

struct TSamplerPart {
  int Input = -1, Output = -1;
};

struct TChannelPart {
  int Sampler = -1, Node = -1;
  const char* Path = "translation";
};

struct TMaterialPart {
  std::string Name;
  double BaseColor[4] = {1, 1, 1, 1};
  double Roughness = 1.0;
  bool DoubleSided = false;
  bool Blend = false;
  double Emissive[3] = {0, 0, 0};
  int Texture = -1;
  bool EmissiveTexture = false;  // Texture, also as the emissive colour's
  int EmissiveMap = -1;          // else a texture of its own (a self-illumination map)
  bool HasTransform = false;
  double Offset[2] = {0, 0}, Scale[2] = {1, 1}, Rotation = 0;
};

struct TImagePart {
  int View = -1;  // in the buffer, or else
  std::string MimeType, Uri;
};

struct TTexturePart {
  int Source = -1, Sampler = -1;
};

// The test readers of glTF use for a factor at its default.
bool IsDefault(double Value, double Default) { return std::fabs(Value - Default) < 1e-12; }

// A primitive's buffer views, once written, and what its accessors say.
struct TPrimitiveViews {
  int Position = -1, Normal = -1, TexCoord = -1, Index = -1;
  bool ShortIndices = false;
  uint32_t Count = 0, IndexCount = 0;
  TVec3f Lowest{}, Highest{};
};

class TDocument {
 public:
  TDocument(const TAuthoredScene& AScene, const std::vector<TGltfObject>& AObjects, const std::map<uint32_t, TEncodedImage>& AImages, bool ABinary,
            const std::string& AStem, TGltfReport& AReport, const TGltfSceneGraph* AGraph, bool AInPlace)
      : Scene(AScene), Objects(AObjects), Images(AImages), Binary(ABinary), InPlace(AInPlace), Stem(AStem),
        Report(AReport), Graph(AGraph != nullptr && !AGraph->Nodes.empty() ? AGraph : nullptr) {}

  void Build();
  // The document's JSON, the buffer described as it is stored: inside the
  // binary container, or in the .bin file named BinUri.
  void WriteJson(TJsonWriter& Json, const std::string& BinUri) const;

  // The buffer: the bytes held here, and the pieces it is written from.
  std::vector<uint8_t> Owned;
  std::vector<TGltfPiece> Pieces;
  size_t BinSize = 0;
  std::vector<TGltfFile> PictureFiles;
  // Zeros up to the next multiple of 4 bytes of the buffer.
  void Pad();

 private:
  void Own(const void* Data, size_t Size);
  int AddView(const void* Data, size_t Size, int Target);
  // A view of an object's array, read in place when the document may.
  int AddObjectView(const void* Data, size_t Size, int Target);
  int AddAccessor(int View, int ComponentType, const char* Type, size_t Count);
  bool AddPrimitive(const TGltfObject& Object, const TSceneBatch& Batch, const TWholeCheck& Check, TMeshPart& Mesh);
  int MaterialFor(int32_t SceneMaterial, bool WithTexCoords);
  int TextureFor(uint32_t TextureId);
  void AddMapTransform(const TMapTransform& Map, TMaterialPart& Material);
  void AddGraph(const std::vector<int>& ObjectMeshes);
  void WriteGraphParts(TJsonWriter& Json) const;

  const TAuthoredScene& Scene;  // its materials
  const std::vector<TGltfObject>& Objects;
  const std::map<uint32_t, TEncodedImage>& Images;
  bool Binary;
  bool InPlace;  // the objects' arrays outlive the document
  std::string Stem;
  TGltfReport& Report;
  const TGltfSceneGraph* Graph;  // null: a node per object
  std::vector<TSamplerPart> Samplers;
  std::vector<TChannelPart> Channels;

  std::vector<TViewPart> ViewParts;
  std::vector<TAccessorPart> Accessors;
  std::vector<TMeshPart> Meshes;
  std::vector<TNodePart> Nodes;
  std::vector<int> SceneNodes;
  std::vector<TMaterialPart> MaterialParts;
  std::vector<TImagePart> ImageParts;
  std::vector<TTexturePart> TextureParts;
  bool HasSampler = false;
  bool UsesTextureTransform = false;

  std::map<std::pair<int32_t, bool>, int> Materials;
  std::map<uint32_t, int> Textures;
  // Each picture goes in once, however many maps load it: the texture made
  // of the first, by the hash of its bytes.
  std::unordered_multimap<size_t, int> TexturesByPicture;
  std::vector<const TEncodedImage*> TexturePictures;  // by texture

  // The primitive's own number for each drawing vertex of the object,
  // valid where its Stamp is the primitive's stamp.
  struct TSlot {
    uint32_t Stamp = 0;
    uint32_t Local = kNone;
  };
  void GatherVertices(const TGltfObject& Object, size_t First, size_t End, bool Textured);
  void WholeObject(const TGltfObject& Object, const TWholeCheck& Check, int Material, bool Textured,
                   TMeshPart& Mesh);
  void AddIndices(const uint32_t* Indices, TPrimitiveViews& Views, bool ObjectArray);
  void AddPrimitiveOf(const TPrimitiveViews& Views, int Material, TMeshPart& Mesh);
  void WriteArrays(int Material, bool Textured, TMeshPart& Mesh);
  std::vector<TSlot> Slots;
  uint32_t CurrentStamp = 0;
  TPrimitiveArrays Arrays;
  std::vector<uint16_t> ShortIndices;
  std::vector<uint8_t> Used;
};

// Appended, not resized and then filled: the bytes are never zeroed first.
void TDocument::Own(const void* Data, size_t Size) {
  const size_t at = Owned.size();
  const auto* bytes = static_cast<const uint8_t*>(Data);
  Owned.insert(Owned.end(), bytes, bytes + Size);
  if (!Pieces.empty() && Pieces.back().Data == nullptr && Pieces.back().Offset + Pieces.back().Size == at) {
    Pieces.back().Size += Size;
  } else {
    Pieces.push_back({nullptr, at, Size});
  }
  BinSize += Size;
}

void TDocument::Pad() {
  static constexpr uint8_t kZeros[4] = {0, 0, 0, 0};
  if (BinSize % 4 != 0) Own(kZeros, 4 - BinSize % 4);
}

int TDocument::AddView(const void* Data, size_t Size, int Target) {
  Pad();
  ViewParts.push_back({BinSize, Size, Target});
  Own(Data, Size);
  return static_cast<int>(ViewParts.size() - 1);
}

int TDocument::AddObjectView(const void* Data, size_t Size, int Target) {
  if (!InPlace || Size == 0) return AddView(Data, Size, Target);
  Pad();
  ViewParts.push_back({BinSize, Size, Target});
  Pieces.push_back({static_cast<const uint8_t*>(Data), 0, Size});
  BinSize += Size;
  return static_cast<int>(ViewParts.size() - 1);
}

int TDocument::AddAccessor(int View, int ComponentType, const char* Type, size_t Count) {
  TAccessorPart accessor;
  accessor.View = View;
  accessor.ComponentType = ComponentType;
  accessor.Type = Type;
  accessor.Count = Count;
  Accessors.push_back(accessor);
  return static_cast<int>(Accessors.size() - 1);
}

void TDocument::Build() {
  // At most every drawing vertex in each primitive (32 bytes) and an index
  // a corner, and every picture: one allocation, no copies while the buffer
  // grows.
  size_t most = 64;
  for (const TGltfObject& object : Objects) {
    for (size_t b = 0; b < object.BatchCount; ++b) {
      const TSceneBatch& batch = object.Batches[b];
      most += std::min<size_t>(batch.CornerCount, object.PositionCount) * 32 + size_t{batch.CornerCount} * 4 + 16;
    }
  }
  if (Binary) {
    for (const auto& [name, picture] : Images) most += picture.Bytes.size() + 4;
  }
  Owned.reserve(most);
  // Which objects go in whole is found ahead of the copying: for a large
  // scene by helper threads, object by object in order, while this thread
  // copies the objects already checked.
  const size_t objectCount = Objects.size();
  std::vector<TWholeCheck> checks(objectCount);
  std::vector<std::atomic<bool>> checked(objectCount);
  std::atomic<size_t> next{0};
  const auto checkAhead = [&] {
    std::vector<uint8_t> used;
    for (size_t i = next++; i < objectCount; i = next++) {
      try {
        checks[i] = CheckWhole(Objects[i], used);
      } catch (const std::bad_alloc&) {
        checks[i] = {};  // copied vertex by vertex instead
      }
      checked[i].store(true, std::memory_order_release);
      checked[i].notify_all();
    }
  };
  size_t wholeCorners = 0;
  for (const TGltfObject& object : Objects) {
    if (IsOneWholeBatch(object)) wholeCorners += object.IndexCount;
  }
  const unsigned helpers =
      wholeCorners >= kCornersForHelpers ? std::clamp(std::thread::hardware_concurrency(), 2u, kMostHelpers + 1) - 1 : 0;
  std::vector<std::jthread> pool;  // joined on leaving, also by an exception
  for (unsigned h = 0; h < helpers; ++h) pool.emplace_back(checkAhead);
  std::vector<int> objectMeshes(objectCount, -1);
  for (size_t i = 0; i < objectCount; ++i) {
    const TGltfObject& object = Objects[i];
    if (helpers > 0) {
      checked[i].wait(false, std::memory_order_acquire);
    } else {
      checks[i] = CheckWhole(object, Used);
    }
    TNodePart node;
    node.Name = Utf8(object.Name);
    TMeshPart mesh;
    mesh.Name = node.Name;
    for (size_t b = 0; b < object.BatchCount; ++b) AddPrimitive(object, object.Batches[b], checks[i], mesh);
    if (!mesh.Primitives.empty()) {
      Meshes.push_back(std::move(mesh));
      node.Mesh = static_cast<int>(Meshes.size() - 1);
    }
    objectMeshes[i] = node.Mesh;
    if (Graph != nullptr) continue;  // placed by the graph's nodes
    Nodes.push_back(std::move(node));
    SceneNodes.push_back(static_cast<int>(Nodes.size() - 1));
  }
  if (Graph != nullptr) AddGraph(objectMeshes);
}

// The graph's nodes (each object's one mesh held by every node that places
// it), and its animation: one time accessor, a sampler a channel.
void TDocument::AddGraph(const std::vector<int>& ObjectMeshes) {
  const std::vector<TGltfNode>& nodes = Graph->Nodes;
  Nodes.resize(nodes.size());
  for (size_t n = 0; n < nodes.size(); ++n) {
    const TGltfNode& from = nodes[n];
    TNodePart& node = Nodes[n];
    node.Name = Utf8(from.Name);
    node.Transform = from.Transform;
    for (double& v : node.Transform.Translation) v += 0.0;  // -0 written as 0
    for (double& v : node.Transform.Scale) v += 0.0;
    if (from.Object >= 0 && static_cast<size_t>(from.Object) < ObjectMeshes.size()) {
      node.Mesh = ObjectMeshes[static_cast<size_t>(from.Object)];
    }
    if (from.Camera >= 0 && static_cast<size_t>(from.Camera) < Graph->Cameras.size()) node.Camera = from.Camera;
    if (from.Light >= 0 && static_cast<size_t>(from.Light) < Graph->Lights.size()) node.Light = from.Light;
    if (from.Parent >= 0 && static_cast<size_t>(from.Parent) < nodes.size() && from.Parent != static_cast<int>(n)) {
      Nodes[static_cast<size_t>(from.Parent)].Children.push_back(static_cast<int>(n));
    } else {
      SceneNodes.push_back(static_cast<int>(n));
    }
  }
  const std::vector<float>& times = Graph->Times;
  const size_t keys = times.size();
  if (keys < 2) return;
  int input = -1;
  for (const TGltfChannel& channel : Graph->Channels) {
    const size_t width = channel.Path == TGltfChannel::TPath::Rotation ? 4 : 3;
    if (channel.Values.size() != keys * width || channel.Node < 0 || static_cast<size_t>(channel.Node) >= nodes.size()) {
      continue;
    }
    if (input < 0) {
      input = AddAccessor(AddView(times.data(), keys * 4, 0), kFloat, "SCALAR", keys);
      TAccessorPart& accessor = Accessors[static_cast<size_t>(input)];
      accessor.HasScalarBounds = true;
      accessor.ScalarLowest = times.front();
      accessor.ScalarHighest = times.back();
    }
    const int output = AddAccessor(AddView(channel.Values.data(), channel.Values.size() * 4, 0), kFloat,
                                   width == 4 ? "VEC4" : "VEC3", keys);
    Samplers.push_back({input, output});
    const char* path = channel.Path == TGltfChannel::TPath::Rotation ? "rotation"
                       : channel.Path == TGltfChannel::TPath::Scale  ? "scale"
                                                                      : "translation";
    Channels.push_back({static_cast<int>(Samplers.size() - 1), channel.Node, path});
  }
}

bool TDocument::AddPrimitive(const TGltfObject& Object, const TSceneBatch& Batch, const TWholeCheck& Check,
                             TMeshPart& Mesh) {
  const size_t cornerTotal = Object.IndexCount;
  const size_t first = std::min<size_t>(Batch.FirstCorner, cornerTotal);
  const size_t end = first + std::min<size_t>(Batch.CornerCount / 3 * 3, (cornerTotal - first) / 3 * 3);
  const bool hasTexCoords = Object.HasTexCoords;
  const int material = MaterialFor(Batch.Material, hasTexCoords);
  const bool textured = MaterialParts[static_cast<size_t>(material)].Texture >= 0;
  if (Check.Whole) {
    WholeObject(Object, Check, material, textured, Mesh);
    return true;
  }
  GatherVertices(Object, first, end, textured);
  if (Arrays.IndexCount == 0) return false;
  WriteArrays(material, textured, Mesh);
  return true;
}

// An object found whole (CheckWhole): its arrays and indices go into the
// buffer as they stand, texture coordinates flipped there.
void TDocument::WholeObject(const TGltfObject& Object, const TWholeCheck& Check, int Material, bool Textured,
                            TMeshPart& Mesh) {
  const size_t count = Object.PositionCount;
  TPrimitiveViews views;
  views.Count = static_cast<uint32_t>(count);
  views.IndexCount = static_cast<uint32_t>(Object.IndexCount);
  views.Lowest = Check.Lowest;
  views.Highest = Check.Highest;
  views.Position = AddObjectView(Object.Positions, count * 12, kArrayBuffer);
  views.Normal = AddObjectView(Object.Normals, count * 12, kArrayBuffer);
  if (Textured) {
    views.TexCoord = AddView(Object.TexCoords, count * 8, kArrayBuffer);
    uint8_t* uvs = Owned.data() + Owned.size() - count * 8;
    for (size_t v = 0; v < count; ++v) {
      TTexCoord2f uv;
      std::memcpy(&uv, uvs + v * 8, 8);
      uv = GltfTexCoord(uv);
      std::memcpy(uvs + v * 8, &uv, 8);
    }
  }
  AddIndices(Object.Indices, views, true);
  AddPrimitiveOf(views, Material, Mesh);
}

// The faces of corners First..End of the object's indices into Arrays:
// faces with a corner that is not a finite point left out, each drawing
// vertex they use written once, its normal made unit length.
void TDocument::GatherVertices(const TGltfObject& Object, size_t First, size_t End, bool Textured) {
  const size_t vertexCount = std::min({Object.PositionCount, Object.NormalCount, Object.TexCoordCount});
  Arrays.Start(std::min(End - First, vertexCount), End - First, Textured);
  if (Slots.size() < vertexCount) Slots.resize(vertexCount);
  if (++CurrentStamp == 0) {  // wrapped: every stamp is stale again
    for (TSlot& slot : Slots) slot.Stamp = 0;
    CurrentStamp = 1;
  }
  const uint32_t stamp = CurrentStamp;
  // Counters and pointers in locals: kept in members, they would be read
  // back from memory after every store through a uint32_t pointer (an
  // index), which the compiler must assume may change them.
  const uint32_t* corners = Object.Indices;
  const TVec3f* inPositions = Object.Positions;
  const TVec3f* inNormals = Object.Normals;
  const TTexCoord2f* inTexCoords = Object.TexCoords;
  TSlot* slots = Slots.data();
  TVec3f* positions = Arrays.Positions.data();
  TVec3f* normals = Arrays.Normals.data();
  TTexCoord2f* uvs = Arrays.TexCoords.data();
  uint32_t* indices = Arrays.Indices.data();
  uint32_t count = 0, indexCount = 0;
  uint64_t leftOut = 0, mendedCount = 0;
  TVec3f lowest{}, highest{};
  for (size_t face = First; face < End; face += 3) {
    const uint32_t v[3] = {corners[face], corners[face + 1], corners[face + 2]};
    if (v[0] >= vertexCount || v[1] >= vertexCount || v[2] >= vertexCount) {
      ++leftOut;
      continue;
    }
    const TVec3f p[3] = {inPositions[v[0]], inPositions[v[1]], inPositions[v[2]]};
    if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2])) {
      ++leftOut;
      continue;
    }
    for (size_t k = 0; k < 3; ++k) {
      TSlot& slot = slots[v[k]];
      if (slot.Stamp != stamp) {  // first use in this primitive
        const uint32_t index = count++;
        positions[index] = p[k];
        const TVec3f& normal = inNormals[v[k]];
        if (IsUnit(normal)) {
          normals[index] = normal;
        } else {
          normals[index] = MendedNormal(normal, p[0], p[1], p[2]);
          ++mendedCount;
        }
        if (Textured) uvs[index] = GltfTexCoord(inTexCoords[v[k]]);
        if (index == 0) lowest = highest = p[k];
        Widen(lowest, highest, p[k]);
        slot = {stamp, index};
      }
      indices[indexCount++] = slot.Local;
    }
  }
  Arrays.Count = count;
  Arrays.IndexCount = indexCount;
  Arrays.Lowest = lowest;
  Arrays.Highest = highest;
  Report.FacesLeftOut += leftOut;
  Report.NormalsMended += mendedCount;
}

// Arrays as a primitive of Mesh: each attribute in a view of its own,
// tightly packed.
void TDocument::WriteArrays(int Material, bool Textured, TMeshPart& Mesh) {
  const size_t count = Arrays.Count;
  TPrimitiveViews views;
  views.Count = Arrays.Count;
  views.IndexCount = Arrays.IndexCount;
  views.Lowest = Arrays.Lowest;
  views.Highest = Arrays.Highest;
  views.Position = AddView(Arrays.Positions.data(), count * 12, kArrayBuffer);
  views.Normal = AddView(Arrays.Normals.data(), count * 12, kArrayBuffer);
  if (Textured) views.TexCoord = AddView(Arrays.TexCoords.data(), count * 8, kArrayBuffer);
  AddIndices(Arrays.Indices.data(), views, false);
  AddPrimitiveOf(views, Material, Mesh);
}

// The indices in 16 bits while every index stays below 65535, the value that
// stands for a primitive restart; else in 32.
void TDocument::AddIndices(const uint32_t* Indices, TPrimitiveViews& Views, bool ObjectArray) {
  if (Views.Count < 65535) {
    ShortIndices.assign(Indices, Indices + Views.IndexCount);
    Views.Index = AddView(ShortIndices.data(), size_t{Views.IndexCount} * 2, kElementArrayBuffer);
    Views.ShortIndices = true;
  } else {
    const size_t size = size_t{Views.IndexCount} * 4;
    Views.Index = ObjectArray ? AddObjectView(Indices, size, kElementArrayBuffer) : AddView(Indices, size, kElementArrayBuffer);
  }
}

void TDocument::AddPrimitiveOf(const TPrimitiveViews& Views, int Material, TMeshPart& Mesh) {
  TPrimitivePart primitive;
  primitive.Material = Material;
  primitive.Position = AddAccessor(Views.Position, kFloat, "VEC3", Views.Count);
  TAccessorPart& position = Accessors[static_cast<size_t>(primitive.Position)];
  position.HasBounds = true;
  position.Lowest = Views.Lowest;
  position.Highest = Views.Highest;
  primitive.Normal = AddAccessor(Views.Normal, kFloat, "VEC3", Views.Count);
  if (Views.TexCoord >= 0) primitive.TexCoord = AddAccessor(Views.TexCoord, kFloat, "VEC2", Views.Count);
  primitive.Indices =
      AddAccessor(Views.Index, Views.ShortIndices ? kUnsignedShort : kUnsignedInt, "SCALAR", Views.IndexCount);
  Mesh.Primitives.push_back(primitive);
}

int TDocument::MaterialFor(int32_t SceneMaterial, bool WithTexCoords) {
  const bool known = SceneMaterial >= 0 && static_cast<size_t>(SceneMaterial) < Scene.Materials.size();
  const TSceneMaterial& source = known ? Scene.Materials[static_cast<size_t>(SceneMaterial)] : Scene.DefaultMaterial;
  const bool textured = WithTexCoords && source.HasTexture && Images.count(source.TextureId) != 0;
  const bool glowMapped =
      WithTexCoords && source.SelfIllumTextureId != 0 && Images.count(source.SelfIllumTextureId) != 0;
  const auto key = std::make_pair(known ? SceneMaterial : -1, textured || glowMapped);
  if (const auto found = Materials.find(key); found != Materials.end()) return found->second;

  TMaterialPart material;
  material.Name = known ? Utf8(source.Name) : std::string("default");
  const double alpha = Clamp01(source.Transparency);
  material.BaseColor[0] = Clamp01(source.Diffuse.R);
  material.BaseColor[1] = Clamp01(source.Diffuse.G);
  material.BaseColor[2] = Clamp01(source.Diffuse.B);
  material.BaseColor[3] = alpha;
  material.Roughness = RoughnessFromShininess(source.Shininess);
  material.DoubleSided = source.TwoSided;
  material.Blend = alpha < 1.0 || (textured && source.OpacityMapped);
  // A self-illuminated material glows with its own colour, its texture
  // map's where it has one; a self-illumination map is the light it gives
  // off, whatever its percentage says.
  const double glow = std::isfinite(source.SelfIllum) ? Clamp01(source.SelfIllum / 100.0) : 0.0;
  if (glowMapped) {
    for (double& emissive : material.Emissive) emissive = 1.0;
  } else if (glow > 0) {
    for (int c = 0; c < 3; ++c) material.Emissive[c] = textured ? glow : material.BaseColor[c] * glow;
  }
  if (textured) {
    material.Texture = TextureFor(source.TextureId);
    material.EmissiveTexture = glow > 0 && !glowMapped;
    if (source.HasMap && !source.Map.IsIdentity()) AddMapTransform(source.Map, material);
  }
  if (glowMapped) material.EmissiveMap = TextureFor(source.SelfIllumTextureId);
  MaterialParts.push_back(std::move(material));
  const int index = static_cast<int>(MaterialParts.size() - 1);
  Materials.emplace(key, index);
  return index;
}

// The map's scale and offset as 3D Studio applies them to texture
// coordinates (s = u * UScale + UOffset, t = v * VScale + VOffset), carried
// through the flip of V: t' = 1 - t = v' * VScale + (1 - VScale - VOffset).
// The rotation turns about the coordinates' origin.
void TDocument::AddMapTransform(const TMapTransform& Map, TMaterialPart& Material) {
  const double uScale = Map.UScale, vScale = Map.VScale, uOffset = Map.UOffset, vOffset = Map.VOffset;
  const double rotation = static_cast<double>(Map.Rotation) * 3.14159265358979323846 / 180.0;
  const double values[] = {uScale, vScale, uOffset, vOffset, rotation};
  for (const double value : values) {
    if (!std::isfinite(value)) return;
  }
  Material.HasTransform = true;
  Material.Offset[0] = uOffset;
  Material.Offset[1] = 1.0 - vScale - vOffset;
  Material.Scale[0] = uScale;
  Material.Scale[1] = vScale;
  Material.Rotation = rotation;
  UsesTextureTransform = true;
}

int TDocument::TextureFor(uint32_t TextureId) {
  if (const auto found = Textures.find(TextureId); found != Textures.end()) return found->second;
  const TEncodedImage& picture = Images.at(TextureId);
  const size_t hash =
      std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(picture.Bytes.data()), picture.Bytes.size()));
  const auto [first, last] = TexturesByPicture.equal_range(hash);
  for (auto same = first; same != last; ++same) {
    const TEncodedImage& earlier = *TexturePictures[static_cast<size_t>(same->second)];
    if (earlier.MimeType == picture.MimeType && earlier.Bytes == picture.Bytes) {
      Textures.emplace(TextureId, same->second);
      return same->second;
    }
  }
  const bool jpeg = picture.MimeType == "image/jpeg";
  TImagePart image;
  const size_t number = ImageParts.size();
  if (Binary) {
    image.View = AddView(picture.Bytes.data(), picture.Bytes.size(), 0);
    image.MimeType = picture.MimeType;
  } else {
    image.Uri = Stem + "_" + std::to_string(number) + (jpeg ? ".jpg" : ".png");
    PictureFiles.push_back({image.Uri, picture.Bytes});
  }
  ImageParts.push_back(std::move(image));
  HasSampler = true;
  TextureParts.push_back({static_cast<int>(number), 0});
  const int index = static_cast<int>(TextureParts.size() - 1);
  TexturePictures.push_back(&picture);
  Textures.emplace(TextureId, index);
  TexturesByPicture.emplace(hash, index);
  return index;
}

// Keys in the order of their bytes in every object, as JSON libraries that
// keep objects sorted write them.
void TDocument::WriteJson(TJsonWriter& Json, const std::string& BinUri) const {
  const auto integer = [&Json](const char* Key, int64_t Value) {
    Json.Key(Key);
    Json.Integer(Value);
  };
  const auto numbers = [&Json](const char* Key, std::initializer_list<double> Values) {
    Json.Key(Key);
    Json.BeginArray();
    for (const double value : Values) Json.Number(value);
    Json.EndArray();
  };
  Json.BeginObject();
  if (!Accessors.empty()) {
    Json.Key("accessors");
    Json.BeginArray();
    for (const TAccessorPart& accessor : Accessors) {
      Json.BeginObject();
      integer("bufferView", accessor.View);
      integer("componentType", accessor.ComponentType);
      integer("count", static_cast<int64_t>(accessor.Count));
      if (accessor.HasBounds) {
        const TVec3f& high = accessor.Highest;
        const TVec3f& low = accessor.Lowest;
        numbers("max", {double{high.X}, double{high.Y}, double{high.Z}});
        numbers("min", {double{low.X}, double{low.Y}, double{low.Z}});
      }
      if (accessor.HasScalarBounds) {
        numbers("max", {accessor.ScalarHighest});
        numbers("min", {accessor.ScalarLowest});
      }
      Json.Key("type");
      Json.String(accessor.Type);
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (!Channels.empty()) {
    Json.Key("animations");
    Json.BeginArray();
    Json.BeginObject();
    Json.Key("channels");
    Json.BeginArray();
    for (const TChannelPart& channel : Channels) {
      Json.BeginObject();
      integer("sampler", channel.Sampler);
      Json.Key("target");
      Json.BeginObject();
      integer("node", channel.Node);
      Json.Key("path");
      Json.String(channel.Path);
      Json.EndObject();
      Json.EndObject();
    }
    Json.EndArray();
    Json.Key("name");
    Json.String("keyframer");
    Json.Key("samplers");
    Json.BeginArray();
    for (const TSamplerPart& sampler : Samplers) {
      Json.BeginObject();
      integer("input", sampler.Input);
      Json.Key("interpolation");
      Json.String("LINEAR");
      integer("output", sampler.Output);
      Json.EndObject();
    }
    Json.EndArray();
    Json.EndObject();
    Json.EndArray();
  }
  Json.Key("asset");
  Json.BeginObject();
  Json.Key("generator");
  Json.String("convert3ds");
  Json.Key("version");
  Json.String("2.0");
  Json.EndObject();
  if (!ViewParts.empty()) {
    Json.Key("bufferViews");
    Json.BeginArray();
    for (const TViewPart& view : ViewParts) {
      Json.BeginObject();
      integer("buffer", 0);
      integer("byteLength", static_cast<int64_t>(view.Length));
      if (view.Offset > 0) integer("byteOffset", static_cast<int64_t>(view.Offset));
      if (view.Target != 0) integer("target", view.Target);
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (BinSize != 0) {
    Json.Key("buffers");
    Json.BeginArray();
    Json.BeginObject();
    integer("byteLength", static_cast<int64_t>(BinSize));
    if (!BinUri.empty()) {
      Json.Key("uri");
      Json.String(BinUri);
    }
    Json.EndObject();
    Json.EndArray();
  }
  const bool lights = Graph != nullptr && !Graph->Lights.empty();
  if (Graph != nullptr) WriteGraphParts(Json);
  if (UsesTextureTransform || lights) {
    Json.Key("extensionsUsed");
    Json.BeginArray();
    if (lights) Json.String("KHR_lights_punctual");
    if (UsesTextureTransform) Json.String("KHR_texture_transform");
    Json.EndArray();
  }
  if (!ImageParts.empty()) {
    Json.Key("images");
    Json.BeginArray();
    for (const TImagePart& image : ImageParts) {
      Json.BeginObject();
      if (image.View >= 0) {
        integer("bufferView", image.View);
        Json.Key("mimeType");
        Json.String(image.MimeType);
      } else {
        Json.Key("uri");
        Json.String(image.Uri);
      }
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (!MaterialParts.empty()) {
    Json.Key("materials");
    Json.BeginArray();
    for (const TMaterialPart& material : MaterialParts) {
      Json.BeginObject();
      if (material.Blend) {
        Json.Key("alphaMode");
        Json.String("BLEND");
      }
      if (material.DoubleSided) {
        Json.Key("doubleSided");
        Json.Bool(true);
      }
      // A texture info under Key: the material's texture (with its map's
      // transform) unless Texture names another.
      const auto textureInfo = [&](const char* Key, int Texture = -1) {
        Json.Key(Key);
        Json.BeginObject();
        if (material.HasTransform && Texture < 0) {
          Json.Key("extensions");
          Json.BeginObject();
          Json.Key("KHR_texture_transform");
          Json.BeginObject();
          numbers("offset", {material.Offset[0], material.Offset[1]});
          if (material.Rotation != 0.0) {
            Json.Key("rotation");
            Json.Number(material.Rotation);
          }
          numbers("scale", {material.Scale[0], material.Scale[1]});
          Json.EndObject();
          Json.EndObject();
        }
        integer("index", Texture < 0 ? material.Texture : Texture);
        Json.EndObject();
      };
      const double* emissive = material.Emissive;
      if (emissive[0] > 0 || emissive[1] > 0 || emissive[2] > 0) {
        numbers("emissiveFactor", {emissive[0], emissive[1], emissive[2]});
      }
      if (material.EmissiveMap >= 0) {
        textureInfo("emissiveTexture", material.EmissiveMap);
      } else if (material.EmissiveTexture && material.Texture >= 0) {
        textureInfo("emissiveTexture");
      }
      if (!material.Name.empty()) {
        Json.Key("name");
        Json.String(material.Name);
      }
      Json.Key("pbrMetallicRoughness");
      Json.BeginObject();
      const double* color = material.BaseColor;
      if (!(IsDefault(color[0], 1) && IsDefault(color[1], 1) && IsDefault(color[2], 1) && IsDefault(color[3], 1))) {
        numbers("baseColorFactor", {color[0], color[1], color[2], color[3]});
      }
      if (material.Texture >= 0) textureInfo("baseColorTexture");
      Json.Key("metallicFactor");
      Json.Number(0.0);
      if (!IsDefault(material.Roughness, 1)) {
        Json.Key("roughnessFactor");
        Json.Number(material.Roughness);
      }
      Json.EndObject();
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (!Meshes.empty()) {
    Json.Key("meshes");
    Json.BeginArray();
    for (const TMeshPart& mesh : Meshes) {
      Json.BeginObject();
      if (!mesh.Name.empty()) {
        Json.Key("name");
        Json.String(mesh.Name);
      }
      Json.Key("primitives");
      Json.BeginArray();
      for (const TPrimitivePart& primitive : mesh.Primitives) {
        Json.BeginObject();
        Json.Key("attributes");
        Json.BeginObject();
        integer("NORMAL", primitive.Normal);
        integer("POSITION", primitive.Position);
        if (primitive.TexCoord >= 0) integer("TEXCOORD_0", primitive.TexCoord);
        Json.EndObject();
        integer("indices", primitive.Indices);
        integer("material", primitive.Material);
        integer("mode", kTriangles);
        Json.EndObject();
      }
      Json.EndArray();
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (!Nodes.empty()) {
    Json.Key("nodes");
    Json.BeginArray();
    for (const TNodePart& node : Nodes) {
      Json.BeginObject();
      if (node.Camera >= 0) integer("camera", node.Camera);
      if (!node.Children.empty()) {
        Json.Key("children");
        Json.BeginArray();
        for (const int child : node.Children) Json.Integer(child);
        Json.EndArray();
      }
      if (node.Light >= 0) {
        Json.Key("extensions");
        Json.BeginObject();
        Json.Key("KHR_lights_punctual");
        Json.BeginObject();
        integer("light", node.Light);
        Json.EndObject();
        Json.EndObject();
      }
      if (node.Mesh >= 0) integer("mesh", node.Mesh);
      if (!node.Name.empty()) {
        Json.Key("name");
        Json.String(node.Name);
      }
      const TGltfTransform& t = node.Transform;
      if (!(t.Rotation[0] == 0 && t.Rotation[1] == 0 && t.Rotation[2] == 0 && t.Rotation[3] == 1)) {
        numbers("rotation", {t.Rotation[0], t.Rotation[1], t.Rotation[2], t.Rotation[3]});
      }
      if (!(t.Scale[0] == 1 && t.Scale[1] == 1 && t.Scale[2] == 1)) numbers("scale", {t.Scale[0], t.Scale[1], t.Scale[2]});
      if (!(t.Translation[0] == 0 && t.Translation[1] == 0 && t.Translation[2] == 0)) {
        numbers("translation", {t.Translation[0], t.Translation[1], t.Translation[2]});
      }
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (HasSampler) {
    Json.Key("samplers");
    Json.BeginArray();
    Json.BeginObject();
    integer("magFilter", kLinear);
    integer("minFilter", kLinearMipmapLinear);
    integer("wrapS", kRepeat);
    integer("wrapT", kRepeat);
    Json.EndObject();
    Json.EndArray();
  }
  // A file without objects gives a document without a scene: readers refuse
  // a scene without nodes.
  if (!SceneNodes.empty()) {
    integer("scene", 0);
    Json.Key("scenes");
    Json.BeginArray();
    Json.BeginObject();
    Json.Key("nodes");
    Json.BeginArray();
    for (const int node : SceneNodes) Json.Integer(node);
    Json.EndArray();
    Json.EndObject();
    Json.EndArray();
  }
  if (!TextureParts.empty()) {
    Json.Key("textures");
    Json.BeginArray();
    for (const TTexturePart& texture : TextureParts) {
      Json.BeginObject();
      integer("sampler", texture.Sampler);
      integer("source", texture.Source);
      Json.EndObject();
    }
    Json.EndArray();
  }
  Json.EndObject();
}

// The cameras, then the lights (the document's extensions), in their key order.
void TDocument::WriteGraphParts(TJsonWriter& Json) const {
  const auto number = [&Json](const char* Key, double Value) {
    Json.Key(Key);
    Json.Number(Value);
  };
  if (!Graph->Cameras.empty()) {
    Json.Key("cameras");
    Json.BeginArray();
    for (const TGltfCamera& camera : Graph->Cameras) {
      Json.BeginObject();
      if (!camera.Name.empty()) {
        Json.Key("name");
        Json.String(Utf8(camera.Name));
      }
      Json.Key("perspective");
      Json.BeginObject();
      if (camera.AspectRatio > 0) number("aspectRatio", camera.AspectRatio);
      number("yfov", camera.Yfov);
      if (camera.Zfar > camera.Znear) number("zfar", camera.Zfar);
      number("znear", camera.Znear);
      Json.EndObject();
      Json.Key("type");
      Json.String("perspective");
      Json.EndObject();
    }
    Json.EndArray();
  }
  if (!Graph->Lights.empty()) {
    Json.Key("extensions");
    Json.BeginObject();
    Json.Key("KHR_lights_punctual");
    Json.BeginObject();
    Json.Key("lights");
    Json.BeginArray();
    for (const TGltfLight& light : Graph->Lights) {
      Json.BeginObject();
      Json.Key("color");
      Json.BeginArray();
      for (const double c : light.Color) Json.Number(c);
      Json.EndArray();
      number("intensity", light.Intensity);
      if (!light.Name.empty()) {
        Json.Key("name");
        Json.String(Utf8(light.Name));
      }
      if (light.Range > 0) number("range", light.Range);
      if (light.Spot) {
        Json.Key("spot");
        Json.BeginObject();
        number("innerConeAngle", light.InnerCone);
        number("outerConeAngle", light.OuterCone);
        Json.EndObject();
      }
      Json.Key("type");
      Json.String(light.Spot ? "spot" : "point");
      Json.EndObject();
    }
    Json.EndArray();
    Json.EndObject();
    Json.EndObject();
  }
}

void PutU32(std::vector<uint8_t>& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// Bytes of the binary container of a JSON text and a buffer of these sizes.
uint64_t GlbSize(size_t JsonSize, size_t BinSize) {
  return 12 + 8 + (uint64_t{JsonSize} + 3) / 4 * 4 + (BinSize == 0 ? 0 : 8 + uint64_t{BinSize});
}

}  // namespace

double RoughnessFromShininess(float Shininess) {
  double exponent = Shininess;
  if (!(exponent > 0.0)) exponent = 0.0;
  if (exponent > 128.0) exponent = 128.0;
  return std::sqrt(2.0 / (exponent + 2.0));
}

std::vector<TGltfObject> GltfObjectsOf(const TAuthoredScene& Scene) {
  std::vector<TGltfObject> objects;
  objects.reserve(Scene.Objects.size());
  for (const TSceneObject& from : Scene.Objects) {
    TGltfObject& object = objects.emplace_back();
    if (from.Source != nullptr) {
      object.Name = from.Source->Name;
      object.HasTexCoords = !from.Source->TexCoords.empty();
    }
    object.Positions = from.Positions.data();
    object.PositionCount = from.Positions.size();
    object.Normals = from.Normals.data();
    object.NormalCount = from.Normals.size();
    object.TexCoords = from.TexCoords.data();
    object.TexCoordCount = from.TexCoords.size();
    object.Indices = from.Indices.data();
    object.IndexCount = from.Indices.size();
    object.Batches = from.Batches.data();
    object.BatchCount = from.Batches.size();
  }
  return objects;
}

bool MakeGltf(const TAuthoredScene& Scene, const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target,
              TGltfDocument& Document, TGltfReport& Report, std::string& Error, const TGltfSceneGraph* Graph) {
  return MakeGltfOf(Scene, GltfObjectsOf(Scene), Images, Target, Document, Report, Error, Graph);
}

bool MakeGltfOf(const TAuthoredScene& Scene, const std::vector<TGltfObject>& Objects,
                const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target, TGltfDocument& Document,
                TGltfReport& Report, std::string& Error, const TGltfSceneGraph* Graph,
                std::shared_ptr<const void> Holds) {
  Document = TGltfDocument{};
  Document.Target = Target;
  TDocument document(Scene, Objects, Images, Target.Binary, Target.Stem, Report, Graph, Holds != nullptr);
  document.Build();
  document.Pad();
  std::string& json = Document.Json;
  TJsonWriter writer([&json](std::string_view Text) { json.append(Text); });
  document.WriteJson(writer, Target.Binary ? std::string() : Target.Stem + ".bin");
  writer.Finish();
  json.pop_back();  // the newline that ends the writer's documents
  if (Target.Binary) {
    const uint64_t total = GlbSize(Document.Json.size(), document.BinSize);
    if (total > kMaxGlbBytes) {
      Error = "the model is too large for a .glb file (" + std::to_string(total) + " bytes)";
      return false;
    }
  }
  Document.Owned = std::move(document.Owned);
  Document.BinPieces = std::move(document.Pieces);
  Document.BinSize = document.BinSize;
  if (std::any_of(Document.BinPieces.begin(), Document.BinPieces.end(), [](const TGltfPiece& P) { return P.Data != nullptr; })) {
    Document.Holds = std::move(Holds);
  }
  Document.Pictures = std::move(document.PictureFiles);
  return true;
}

std::vector<std::string> GltfFileNames(const TGltfDocument& Document) {
  const std::string& stem = Document.Target.Stem;
  if (Document.Target.Binary) return {stem + ".glb"};
  std::vector<std::string> names{stem + ".gltf"};
  if (Document.BinSize != 0) names.push_back(stem + ".bin");
  for (const TGltfFile& picture : Document.Pictures) names.push_back(picture.Name);
  return names;
}

bool WriteGltfFile(const TGltfDocument& Document, size_t Index, const TByteSink& Sink) {
  const std::string& json = Document.Json;
  const auto text = [&Sink](const std::string& Text) {
    return Sink(reinterpret_cast<const uint8_t*>(Text.data()), Text.size());
  };
  const auto bytes = [&Sink](const std::vector<uint8_t>& Bytes) { return Sink(Bytes.data(), Bytes.size()); };
  const auto buffer = [&Sink, &Document] {
    for (const TGltfPiece& piece : Document.BinPieces) {
      const uint8_t* data = piece.Data != nullptr ? piece.Data : Document.Owned.data() + piece.Offset;
      if (!Sink(data, piece.Size)) return false;
    }
    return true;
  };
  if (!Document.Target.Binary) {
    if (Index == 0) return text(json);
    const size_t bin = Document.BinSize == 0 ? 0 : 1;
    if (bin == 1 && Index == 1) return buffer();
    return bytes(Document.Pictures.at(Index - 1 - bin).Bytes);
  }
  if (Index != 0) return false;
  // The JSON chunk padded with spaces to a multiple of 4 bytes.
  const size_t padded = (json.size() + 3) / 4 * 4;
  const size_t binSize = Document.BinSize;
  std::vector<uint8_t> head;
  head.reserve(20);
  PutU32(head, 0x46546C67u);  // "glTF"
  PutU32(head, 2);
  PutU32(head, static_cast<uint32_t>(GlbSize(json.size(), binSize)));
  PutU32(head, static_cast<uint32_t>(padded));
  PutU32(head, 0x4E4F534Au);  // "JSON"
  if (!bytes(head) || !text(json) || !text(std::string(padded - json.size(), ' '))) return false;
  if (binSize == 0) return true;
  std::vector<uint8_t> binHead;
  PutU32(binHead, static_cast<uint32_t>(binSize));
  PutU32(binHead, 0x004E4942u);  // "BIN"
  return bytes(binHead) && buffer();
}

std::vector<TGltfFile> GltfFiles(const TGltfDocument& Document) {
  std::vector<TGltfFile> files;
  const std::vector<std::string> names = GltfFileNames(Document);
  for (size_t i = 0; i < names.size(); ++i) {
    TGltfFile& file = files.emplace_back();
    file.Name = names[i];
    if (Document.Target.Binary) {
      file.Bytes.reserve(GlbSize(Document.Json.size(), Document.BinSize));
    } else if (i == 1 && Document.BinSize != 0) {
      file.Bytes.reserve(Document.BinSize);
    }
    WriteGltfFile(Document, i, [&file](const uint8_t* Data, size_t Size) {
      file.Bytes.insert(file.Bytes.end(), Data, Data + Size);
      return true;
    });
  }
  return files;
}

bool BuildGltf(const TAuthoredScene& Scene, const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target,
               std::vector<TGltfFile>& Files, TGltfReport& Report, std::string& Error,
               const TGltfSceneGraph* Graph) {
  Files.clear();
  TGltfDocument document;
  // The files are made while Scene stands: its arrays are read in place.
  const std::shared_ptr<const void> whileHere(std::shared_ptr<const void>(), &Scene);
  if (!MakeGltfOf(Scene, GltfObjectsOf(Scene), Images, Target, document, Report, Error, Graph, whileHere)) return false;
  Files = GltfFiles(document);
  return true;
}
