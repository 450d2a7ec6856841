// BuildGltf: the authored scene as a glTF 2.0 document. tinygltf holds the
// document and writes its JSON; the binary container is put together here,
// so the geometry is copied once, straight into the output.
#include "GltfWriter.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The binary container counts its length in 32 bits.
constexpr uint64_t kMaxGlbBytes = 0xFFFFFFF0u;
// A buffer of at least 4 MiB and this many times the room its container's
// front may need gets that room kept in front of it: the JSON is then padded
// with spaces to fill it (at most 1/32 of the file), rather than the whole
// buffer moved behind it. Smaller buffers move in no time.
constexpr size_t kFrontRoomShare = 32;
constexpr size_t kFrontRoomBuffer = size_t{4} << 20;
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

bool IsOneWholeBatch(const TSceneObject& Object) {
  return Object.Batches.size() == 1 && Object.Batches[0].FirstCorner == 0 &&
         Object.Batches[0].CornerCount == Object.Indices.size();
}

// Used is scratch: a flag per drawing vertex.
TWholeCheck CheckWhole(const TSceneObject& Object, std::vector<uint8_t>& Used) {
  const size_t count = Object.Positions.size();
  if (!IsOneWholeBatch(Object) || count == 0 || count > 0xFFFFFFFEu || Object.Normals.size() != count ||
      Object.TexCoords.size() != count || Object.Indices.size() > 0xFFFFFFFFu) {
    return {};
  }
  Used.assign(count, 0);
  uint8_t* used = Used.data();
  for (const uint32_t v : Object.Indices) {
    if (v >= count) return {};
    used[v] = 1;
  }
  if (std::find(Used.begin(), Used.end(), uint8_t{0}) != Used.end()) return {};
  const TVec3f* positions = Object.Positions.data();
  const TVec3f* normals = Object.Normals.data();
  TWholeCheck check{true, positions[0], positions[0]};
  for (size_t v = 0; v < count; ++v) {
    const TVec3f& p = positions[v];
    if (!Finite(p) || !IsUnit(normals[v])) return {};
    Widen(check.Lowest, check.Highest, p);
  }
  return check;
}

// A primitive's buffer views, once written, and what its accessors say.
struct TPrimitiveViews {
  int Position = -1, Normal = -1, TexCoord = -1, Index = -1;
  bool ShortIndices = false;
  uint32_t Count = 0, IndexCount = 0;
  TVec3f Lowest{}, Highest{};
};

class TDocument {
 public:
  TDocument(const TAuthoredScene& AScene, const std::map<uint32_t, TEncodedImage>& AImages, bool ABinary,
            const std::string& AStem, TGltfReport& AReport)
      : Scene(AScene), Images(AImages), Binary(ABinary), Stem(AStem), Report(AReport) {}

  void Build();

  tinygltf::Model Model;
  // The buffer, behind FrontRoom bytes kept for the binary container's
  // header and JSON where the buffer is large (see BuildGltf).
  std::vector<uint8_t> Bin;
  size_t FrontRoom = 0;
  std::vector<TGltfFile> PictureFiles;
  size_t BinSize() const { return Bin.size() - FrontRoom; }

 private:
  int AddView(const void* Data, size_t Size, int Target);
  int AddAccessor(int View, int ComponentType, int Type, size_t Count);
  bool AddPrimitive(const TSceneObject& Object, const TSceneBatch& Batch, const TWholeCheck& Check,
                    tinygltf::Mesh& Mesh);
  int MaterialFor(int32_t SceneMaterial, bool WithTexCoords);
  int TextureFor(uint32_t TextureId);
  void AddMapTransform(const TMapTransform& Map, tinygltf::TextureInfo& Info);

  const TAuthoredScene& Scene;
  const std::map<uint32_t, TEncodedImage>& Images;
  bool Binary;
  std::string Stem;
  TGltfReport& Report;

  std::map<std::pair<int32_t, bool>, int> Materials;
  std::map<uint32_t, int> Textures;
  int Sampler = -1;

  // The primitive's own number for each drawing vertex of the object,
  // valid where its Stamp is the primitive's stamp.
  struct TSlot {
    uint32_t Stamp = 0;
    uint32_t Local = kNone;
  };
  void GatherVertices(const TSceneObject& Object, size_t First, size_t End, bool Textured);
  void WholeObject(const TSceneObject& Object, const TWholeCheck& Check, int Material, bool Textured,
                   tinygltf::Mesh& Mesh);
  void AddIndices(const uint32_t* Indices, TPrimitiveViews& Views);
  void AddPrimitiveOf(const TPrimitiveViews& Views, int Material, tinygltf::Mesh& Mesh);
  void WriteArrays(int Material, bool Textured, tinygltf::Mesh& Mesh);
  std::vector<TSlot> Slots;
  uint32_t CurrentStamp = 0;
  TPrimitiveArrays Arrays;
  std::vector<uint16_t> ShortIndices;
  std::vector<uint8_t> Used;
};

// Appended, not resized and then filled: the buffer is never zeroed first.
int TDocument::AddView(const void* Data, size_t Size, int Target) {
  while (Bin.size() % 4 != 0) Bin.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = BinSize();
  view.byteLength = Size;
  view.target = Target;
  const auto* bytes = static_cast<const uint8_t*>(Data);
  Bin.insert(Bin.end(), bytes, bytes + Size);
  Model.bufferViews.push_back(std::move(view));
  return static_cast<int>(Model.bufferViews.size() - 1);
}

int TDocument::AddAccessor(int View, int ComponentType, int Type, size_t Count) {
  tinygltf::Accessor accessor;
  accessor.bufferView = View;
  accessor.componentType = ComponentType;
  accessor.type = Type;
  accessor.count = Count;
  Model.accessors.push_back(std::move(accessor));
  return static_cast<int>(Model.accessors.size() - 1);
}

void TDocument::Build() {
  // At most every drawing vertex in each primitive (32 bytes) and an index
  // a corner, and every picture: one allocation, no copies while the buffer
  // grows.
  size_t most = 64;
  for (const TSceneObject& object : Scene.Objects) {
    for (const TSceneBatch& batch : object.Batches) {
      most += std::min<size_t>(batch.CornerCount, object.Positions.size()) * 32 + size_t{batch.CornerCount} * 4 + 16;
    }
  }
  for (const auto& [name, picture] : Images) most += picture.Bytes.size() + 4;
  // Room in front for the binary container's header and JSON: more than the
  // JSON of any scene with this many objects and batches needs. Kept empty in
  // front of a large buffer, so that the container is put together where the
  // buffer lies; for a small one it is only spare capacity.
  size_t batches = 0;
  for (const TSceneObject& object : Scene.Objects) batches += object.Batches.size();
  const size_t room = 16384 + Scene.Objects.size() * 1024 + batches * 512 + Scene.Materials.size() * 512;
  if (Binary && most >= kFrontRoomBuffer && most >= kFrontRoomShare * room) FrontRoom = room;
  Bin.reserve(most + room);
  Bin.resize(FrontRoom);
  Model.asset.version = "2.0";
  Model.asset.generator = "convert3ds";
  // Which objects go in whole is found ahead of the copying: for a large
  // scene by helper threads, object by object in order, while this thread
  // copies the objects already checked.
  const size_t objectCount = Scene.Objects.size();
  std::vector<TWholeCheck> checks(objectCount);
  std::vector<std::atomic<bool>> checked(objectCount);
  std::atomic<size_t> next{0};
  const auto checkAhead = [&] {
    std::vector<uint8_t> used;
    for (size_t i = next++; i < objectCount; i = next++) {
      try {
        checks[i] = CheckWhole(Scene.Objects[i], used);
      } catch (const std::bad_alloc&) {
        checks[i] = {};  // copied vertex by vertex instead
      }
      checked[i].store(true, std::memory_order_release);
      checked[i].notify_all();
    }
  };
  size_t wholeCorners = 0;
  for (const TSceneObject& object : Scene.Objects) {
    if (IsOneWholeBatch(object)) wholeCorners += object.Indices.size();
  }
  const unsigned helpers =
      wholeCorners >= kCornersForHelpers ? std::clamp(std::thread::hardware_concurrency(), 2u, kMostHelpers + 1) - 1 : 0;
  std::vector<std::jthread> pool;  // joined on leaving, also by an exception
  for (unsigned h = 0; h < helpers; ++h) pool.emplace_back(checkAhead);
  tinygltf::Scene scene;
  for (size_t i = 0; i < objectCount; ++i) {
    const TSceneObject& object = Scene.Objects[i];
    if (helpers > 0) {
      checked[i].wait(false, std::memory_order_acquire);
    } else {
      checks[i] = CheckWhole(object, Used);
    }
    tinygltf::Node node;
    node.name = object.Source != nullptr ? Utf8(object.Source->Name) : std::string();
    tinygltf::Mesh mesh;
    mesh.name = node.name;
    for (const TSceneBatch& batch : object.Batches) AddPrimitive(object, batch, checks[i], mesh);
    if (!mesh.primitives.empty()) {
      Model.meshes.push_back(std::move(mesh));
      node.mesh = static_cast<int>(Model.meshes.size() - 1);
    }
    Model.nodes.push_back(std::move(node));
    scene.nodes.push_back(static_cast<int>(Model.nodes.size() - 1));
  }
  // A file without objects gives a document without a scene: an empty scene
  // would be written as null, which readers refuse.
  if (!scene.nodes.empty()) {
    Model.scenes.push_back(std::move(scene));
    Model.defaultScene = 0;
  }
}

bool TDocument::AddPrimitive(const TSceneObject& Object, const TSceneBatch& Batch, const TWholeCheck& Check,
                             tinygltf::Mesh& Mesh) {
  const size_t cornerTotal = Object.Indices.size();
  const size_t first = std::min<size_t>(Batch.FirstCorner, cornerTotal);
  const size_t end = first + std::min<size_t>(Batch.CornerCount / 3 * 3, (cornerTotal - first) / 3 * 3);
  const bool hasTexCoords = Object.Source != nullptr && !Object.Source->TexCoords.empty();
  const int material = MaterialFor(Batch.Material, hasTexCoords);
  const bool textured = Model.materials[static_cast<size_t>(material)].pbrMetallicRoughness.baseColorTexture.index >= 0;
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
void TDocument::WholeObject(const TSceneObject& Object, const TWholeCheck& Check, int Material, bool Textured,
                            tinygltf::Mesh& Mesh) {
  const size_t count = Object.Positions.size();
  TPrimitiveViews views;
  views.Count = static_cast<uint32_t>(count);
  views.IndexCount = static_cast<uint32_t>(Object.Indices.size());
  views.Lowest = Check.Lowest;
  views.Highest = Check.Highest;
  views.Position = AddView(Object.Positions.data(), count * 12, kArrayBuffer);
  views.Normal = AddView(Object.Normals.data(), count * 12, kArrayBuffer);
  if (Textured) {
    views.TexCoord = AddView(Object.TexCoords.data(), count * 8, kArrayBuffer);
    uint8_t* uvs = Bin.data() + FrontRoom + Model.bufferViews.back().byteOffset;
    for (size_t v = 0; v < count; ++v) {
      TTexCoord2f uv;
      std::memcpy(&uv, uvs + v * 8, 8);
      uv = GltfTexCoord(uv);
      std::memcpy(uvs + v * 8, &uv, 8);
    }
  }
  AddIndices(Object.Indices.data(), views);
  AddPrimitiveOf(views, Material, Mesh);
}

// The faces of corners First..End of the object's indices into Arrays:
// faces with a corner that is not a finite point left out, each drawing
// vertex they use written once, its normal made unit length.
void TDocument::GatherVertices(const TSceneObject& Object, size_t First, size_t End, bool Textured) {
  const size_t vertexCount = std::min({Object.Positions.size(), Object.Normals.size(), Object.TexCoords.size()});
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
  const uint32_t* corners = Object.Indices.data();
  const TVec3f* inPositions = Object.Positions.data();
  const TVec3f* inNormals = Object.Normals.data();
  const TTexCoord2f* inTexCoords = Object.TexCoords.data();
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
void TDocument::WriteArrays(int Material, bool Textured, tinygltf::Mesh& Mesh) {
  const size_t count = Arrays.Count;
  TPrimitiveViews views;
  views.Count = Arrays.Count;
  views.IndexCount = Arrays.IndexCount;
  views.Lowest = Arrays.Lowest;
  views.Highest = Arrays.Highest;
  views.Position = AddView(Arrays.Positions.data(), count * 12, kArrayBuffer);
  views.Normal = AddView(Arrays.Normals.data(), count * 12, kArrayBuffer);
  if (Textured) views.TexCoord = AddView(Arrays.TexCoords.data(), count * 8, kArrayBuffer);
  AddIndices(Arrays.Indices.data(), views);
  AddPrimitiveOf(views, Material, Mesh);
}

// The indices in 16 bits while every index stays below 65535, the value that
// stands for a primitive restart; else in 32.
void TDocument::AddIndices(const uint32_t* Indices, TPrimitiveViews& Views) {
  if (Views.Count < 65535) {
    ShortIndices.assign(Indices, Indices + Views.IndexCount);
    Views.Index = AddView(ShortIndices.data(), size_t{Views.IndexCount} * 2, kElementArrayBuffer);
    Views.ShortIndices = true;
  } else {
    Views.Index = AddView(Indices, size_t{Views.IndexCount} * 4, kElementArrayBuffer);
  }
}

void TDocument::AddPrimitiveOf(const TPrimitiveViews& Views, int Material, tinygltf::Mesh& Mesh) {
  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.material = Material;
  const int position = AddAccessor(Views.Position, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, Views.Count);
  Model.accessors[static_cast<size_t>(position)].minValues = {Views.Lowest.X, Views.Lowest.Y, Views.Lowest.Z};
  Model.accessors[static_cast<size_t>(position)].maxValues = {Views.Highest.X, Views.Highest.Y, Views.Highest.Z};
  primitive.attributes["POSITION"] = position;
  primitive.attributes["NORMAL"] = AddAccessor(Views.Normal, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, Views.Count);
  if (Views.TexCoord >= 0) {
    primitive.attributes["TEXCOORD_0"] =
        AddAccessor(Views.TexCoord, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, Views.Count);
  }
  primitive.indices = AddAccessor(Views.Index,
                                  Views.ShortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                                     : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                  TINYGLTF_TYPE_SCALAR, Views.IndexCount);
  Mesh.primitives.push_back(std::move(primitive));
}

int TDocument::MaterialFor(int32_t SceneMaterial, bool WithTexCoords) {
  const bool known = SceneMaterial >= 0 && static_cast<size_t>(SceneMaterial) < Scene.Materials.size();
  const TSceneMaterial& source = known ? Scene.Materials[static_cast<size_t>(SceneMaterial)] : Scene.DefaultMaterial;
  const bool textured = WithTexCoords && source.HasTexture && Images.count(source.TextureId) != 0;
  const auto key = std::make_pair(known ? SceneMaterial : -1, textured);
  if (const auto found = Materials.find(key); found != Materials.end()) return found->second;

  tinygltf::Material material;
  material.name = known ? Utf8(source.Name) : std::string("default");
  const double alpha = Clamp01(source.Transparency);
  material.pbrMetallicRoughness.baseColorFactor = {Clamp01(source.Diffuse.R), Clamp01(source.Diffuse.G),
                                                   Clamp01(source.Diffuse.B), alpha};
  material.pbrMetallicRoughness.metallicFactor = 0.0;
  material.pbrMetallicRoughness.roughnessFactor = RoughnessFromShininess(source.Shininess);
  material.doubleSided = source.TwoSided;
  if (alpha < 1.0) material.alphaMode = "BLEND";
  if (textured) {
    material.pbrMetallicRoughness.baseColorTexture.index = TextureFor(source.TextureId);
    if (source.HasMap && !source.Map.IsIdentity()) AddMapTransform(source.Map, material.pbrMetallicRoughness.baseColorTexture);
  }
  Model.materials.push_back(std::move(material));
  const int index = static_cast<int>(Model.materials.size() - 1);
  Materials.emplace(key, index);
  return index;
}

// The map's scale and offset as 3D Studio applies them to texture
// coordinates (s = u * UScale + UOffset, t = v * VScale + VOffset), carried
// through the flip of V: t' = 1 - t = v' * VScale + (1 - VScale - VOffset).
// The rotation turns about the coordinates' origin.
void TDocument::AddMapTransform(const TMapTransform& Map, tinygltf::TextureInfo& Info) {
  const double uScale = Map.UScale, vScale = Map.VScale, uOffset = Map.UOffset, vOffset = Map.VOffset;
  const double rotation = static_cast<double>(Map.Rotation) * 3.14159265358979323846 / 180.0;
  const double values[] = {uScale, vScale, uOffset, vOffset, rotation};
  for (const double value : values) {
    if (!std::isfinite(value)) return;
  }
  tinygltf::Value::Object transform;
  transform["offset"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(uOffset),
                                                               tinygltf::Value(1.0 - vScale - vOffset)});
  transform["scale"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(uScale), tinygltf::Value(vScale)});
  if (rotation != 0.0) transform["rotation"] = tinygltf::Value(rotation);
  Info.extensions["KHR_texture_transform"] = tinygltf::Value(std::move(transform));
  const std::string name = "KHR_texture_transform";
  if (std::find(Model.extensionsUsed.begin(), Model.extensionsUsed.end(), name) == Model.extensionsUsed.end()) {
    Model.extensionsUsed.push_back(name);
  }
}

int TDocument::TextureFor(uint32_t TextureId) {
  if (const auto found = Textures.find(TextureId); found != Textures.end()) return found->second;
  const TEncodedImage& picture = Images.at(TextureId);
  const bool jpeg = picture.MimeType == "image/jpeg";
  tinygltf::Image image;
  const size_t number = Model.images.size();
  if (Binary) {
    image.bufferView = AddView(picture.Bytes.data(), picture.Bytes.size(), 0);
    image.mimeType = picture.MimeType;
  } else {
    image.uri = Stem + "_" + std::to_string(number) + (jpeg ? ".jpg" : ".png");
    PictureFiles.push_back({image.uri, picture.Bytes});
  }
  Model.images.push_back(std::move(image));
  if (Sampler < 0) {
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    Model.samplers.push_back(std::move(sampler));
    Sampler = static_cast<int>(Model.samplers.size() - 1);
  }
  tinygltf::Texture texture;
  texture.source = static_cast<int>(number);
  texture.sampler = Sampler;
  Model.textures.push_back(std::move(texture));
  const int index = static_cast<int>(Model.textures.size() - 1);
  Textures.emplace(TextureId, index);
  return index;
}

// The document's JSON with the buffer described as it is stored: inside the
// binary container, or in the .bin file named BinUri.
bool DocumentJson(tinygltf::Model& Model, size_t BinSize, const std::string& BinUri, std::string& Json,
                  std::string& Error) {
  tinygltf::TinyGLTF writer;
  writer.SetImageWriter(nullptr, nullptr);
  std::ostringstream stream;
  if (!writer.WriteGltfSceneToStream(&Model, stream, false, false)) {
    Error = "the glTF document could not be written";
    return false;
  }
  nlohmann::json document = nlohmann::json::parse(stream.str(), nullptr, false);
  if (document.is_discarded()) {
    Error = "the glTF document's JSON could not be read back";
    return false;
  }
  // tinygltf writes an object with nothing to say (a node without name or
  // mesh) as null, which readers refuse: such objects are written empty.
  for (auto& [key, value] : document.items()) {
    if (!value.is_array()) continue;
    for (nlohmann::json& item : value) {
      if (item.is_null()) item = nlohmann::json::object();
    }
  }
  if (BinSize > 0) {
    nlohmann::json buffer = {{"byteLength", BinSize}};
    if (!BinUri.empty()) buffer["uri"] = BinUri;
    document["buffers"] = nlohmann::json::array({buffer});
  } else {
    document.erase("buffers");
  }
  try {
    Json = document.dump();
  } catch (const nlohmann::json::exception& error) {
    Error = std::string("the glTF document's JSON could not be written: ") + error.what();
    return false;
  }
  return true;
}

void PutU32(std::vector<uint8_t>& Out, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

}  // namespace

double RoughnessFromShininess(float Shininess) {
  double exponent = Shininess;
  if (!(exponent > 0.0)) exponent = 0.0;
  if (exponent > 128.0) exponent = 128.0;
  return std::sqrt(2.0 / (exponent + 2.0));
}

bool BuildGltf(const TAuthoredScene& Scene, const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target,
               std::vector<TGltfFile>& Files, TGltfReport& Report, std::string& Error) {
  Files.clear();
  TDocument document(Scene, Images, Target.Binary, Target.Stem, Report);
  document.Build();
  while (document.Bin.size() % 4 != 0) document.Bin.push_back(0);
  // The buffer itself is described after serialisation (DocumentJson), so
  // tinygltf never copies the geometry.
  document.Model.buffers.emplace_back();
  std::string json;
  const std::string binName = Target.Stem + ".bin";
  const size_t binSize = document.BinSize();
  if (!DocumentJson(document.Model, binSize, Target.Binary ? std::string() : binName, json, Error)) {
    return false;
  }
  if (!Target.Binary) {
    Files.push_back({Target.Stem + ".gltf", std::vector<uint8_t>(json.begin(), json.end())});
    if (!document.Bin.empty()) Files.push_back({binName, std::move(document.Bin)});
    for (TGltfFile& picture : document.PictureFiles) Files.push_back(std::move(picture));
    return true;
  }
  while (json.size() % 4 != 0) json += ' ';
  const size_t room = document.FrontRoom;
  // The room kept in front holds the header, the JSON chunk and the binary
  // chunk's header exactly, the JSON padded with spaces; a JSON too long for
  // it (or no room kept) moves the buffer behind them.
  const bool inRoom = room > 0 && binSize > 0 && 28 + json.size() <= room;
  if (inRoom) json.append(room - 28 - json.size(), ' ');
  const uint64_t total = 12 + 8 + json.size() + (binSize == 0 ? 0 : 8 + binSize);
  if (total > kMaxGlbBytes) {
    Error = "the model is too large for a .glb file (" + std::to_string(total) + " bytes)";
    return false;
  }
  std::vector<uint8_t> front;
  front.reserve(28 + json.size());
  PutU32(front, 0x46546C67u);  // "glTF"
  PutU32(front, 2);
  PutU32(front, static_cast<uint32_t>(total));
  PutU32(front, static_cast<uint32_t>(json.size()));
  PutU32(front, 0x4E4F534Au);  // "JSON"
  front.insert(front.end(), json.begin(), json.end());
  if (binSize > 0) {
    PutU32(front, static_cast<uint32_t>(binSize));
    PutU32(front, 0x004E4942u);  // "BIN"
  }
  TGltfFile glb{Target.Stem + ".glb", std::move(document.Bin)};
  if (inRoom) {
    std::memcpy(glb.Bytes.data(), front.data(), front.size());
  } else {
    glb.Bytes.erase(glb.Bytes.begin(), glb.Bytes.begin() + static_cast<std::ptrdiff_t>(room));
    glb.Bytes.insert(glb.Bytes.begin(), front.begin(), front.end());
  }
  Files.push_back(std::move(glb));
  return true;
}
