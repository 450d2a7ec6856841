// BuildGltf: the authored scene as a glTF 2.0 document. tinygltf holds the
// document and writes its JSON; the binary container is put together here,
// so the geometry is copied once, straight into the output.
#include "GltfWriter.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The binary container counts its length in 32 bits.
constexpr uint64_t kMaxGlbBytes = 0xFFFFFFF0u;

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

// A corner normal the document takes as it stands (false for NaN too).
bool IsUnit(const TVec3f& Normal) {
  const double x = Normal.X, y = Normal.Y, z = Normal.Z;
  const double squared = x * x + y * y + z * z;
  return squared >= 1.0 - 2e-5 && squared <= 1.0 + 2e-5;
}

// A unit vector for a corner normal that is not one: that normal scaled to
// unit length, else the normal of its face A B C, else +Y.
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

// An object's corner arrays as the merge reads them, corner by corner: their
// lengths are taken once, as any of them may be shorter than the positions.
struct TCornerArrays {
  explicit TCornerArrays(const TSceneObject& Object)
      : Positions(Object.Positions.data()),
        Normals(Object.Normals.data()),
        TexCoords(Object.TexCoords.data()),
        CornerVertex(Object.CornerVertex.data()),
        NormalCount(Object.Normals.size()),
        TexCoordCount(Object.TexCoords.size()),
        CornerVertexCount(Object.CornerVertex.size()) {}
  const TVec3f* Positions;
  const TVec3f* Normals;
  const TTexCoord2f* TexCoords;
  const uint32_t* CornerVertex;
  size_t NormalCount, TexCoordCount, CornerVertexCount;
};

// Corners merge into one vertex only where every attribute is equal bit for
// bit. Compared float by float: a corner's mended normal and texture
// coordinates were just computed, and wider loads of a value that narrow
// stores just wrote stall the CPU.
uint32_t Bits(float Value) { return std::bit_cast<uint32_t>(Value); }
bool SameBits(const TVec3f& A, const TVec3f& B) {
  return Bits(A.X) == Bits(B.X) && Bits(A.Y) == Bits(B.Y) && Bits(A.Z) == Bits(B.Z);
}
bool SameBits(const TTexCoord2f& A, const TTexCoord2f& B) { return Bits(A.U) == Bits(B.U) && Bits(A.V) == Bits(B.V); }

// A corner's texture coordinates in glTF's convention (V flipped), zero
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

  void Start(size_t Corners, bool Textured) {
    if (Positions.size() < Corners) {
      Positions.resize(Corners);
      Normals.resize(Corners);
      Indices.resize(Corners);
    }
    if (Textured && TexCoords.size() < Corners) TexCoords.resize(Corners);
    Count = IndexCount = 0;
  }
};

class TDocument {
 public:
  TDocument(const TAuthoredScene& AScene, const std::map<uint32_t, TEncodedImage>& AImages, bool ABinary,
            const std::string& AStem, TGltfReport& AReport)
      : Scene(AScene), Images(AImages), Binary(ABinary), Stem(AStem), Report(AReport) {}

  void Build();

  tinygltf::Model Model;
  std::vector<uint8_t> Bin;
  std::vector<TGltfFile> PictureFiles;

 private:
  int AddView(const void* Data, size_t Size, int Target);
  int AddAccessor(int View, int ComponentType, int Type, size_t Count);
  bool AddPrimitive(const TSceneObject& Object, const TSceneBatch& Batch, tinygltf::Mesh& Mesh);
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

  // Merging corners into vertices: for each source vertex the first vertex
  // of the primitive made from it (valid where its Stamp is the primitive's
  // stamp), then a chain through Next of the others made from it.
  struct TSlot {
    uint32_t Stamp = 0;
    uint32_t Head = kNone;
  };
  void MergeCorners(const TSceneObject& Object, size_t First, size_t End, bool Textured);
  void WriteArrays(int Material, bool Textured, tinygltf::Mesh& Mesh);
  std::vector<TSlot> Slots;
  std::vector<uint32_t> Next;
  uint32_t CurrentStamp = 0;
  TPrimitiveArrays Arrays;
  std::vector<uint16_t> ShortIndices;
};

// Appended, not resized and then filled: the buffer is never zeroed first.
int TDocument::AddView(const void* Data, size_t Size, int Target) {
  while (Bin.size() % 4 != 0) Bin.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = Bin.size();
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
  // At most every corner a vertex of its own (32 bytes) and an index, and
  // every picture: one allocation, no copies while the buffer grows.
  size_t most = 64;
  for (const TSceneObject& object : Scene.Objects) most += object.Positions.size() * 36 + object.Batches.size() * 16;
  for (const auto& [name, picture] : Images) most += picture.Bytes.size() + 4;
  // Room in front for the binary container's header and JSON (see BuildGltf).
  most += 65536 + Scene.Objects.size() * 2048;
  Bin.reserve(most);
  Model.asset.version = "2.0";
  Model.asset.generator = "convert3ds";
  tinygltf::Scene scene;
  for (const TSceneObject& object : Scene.Objects) {
    tinygltf::Node node;
    node.name = object.Source != nullptr ? Utf8(object.Source->Name) : std::string();
    tinygltf::Mesh mesh;
    mesh.name = node.name;
    for (const TSceneBatch& batch : object.Batches) AddPrimitive(object, batch, mesh);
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

bool TDocument::AddPrimitive(const TSceneObject& Object, const TSceneBatch& Batch, tinygltf::Mesh& Mesh) {
  const size_t cornerTotal = Object.Positions.size();
  const size_t first = std::min<size_t>(Batch.FirstCorner, cornerTotal);
  const size_t end = first + std::min<size_t>(Batch.CornerCount / 3 * 3, (cornerTotal - first) / 3 * 3);
  const bool hasTexCoords = Object.Source != nullptr && !Object.Source->TexCoords.empty();
  const int material = MaterialFor(Batch.Material, hasTexCoords);
  const bool textured = Model.materials[static_cast<size_t>(material)].pbrMetallicRoughness.baseColorTexture.index >= 0;
  MergeCorners(Object, first, end, textured);
  if (Arrays.IndexCount == 0) return false;
  WriteArrays(material, textured, Mesh);
  return true;
}

// The corners First..End of the object into Arrays: faces with a corner
// that is not a finite point left out, normals made unit length, and corners
// from one source vertex with equal attributes made one vertex.
void TDocument::MergeCorners(const TSceneObject& Object, size_t First, size_t End, bool Textured) {
  Arrays.Start(End - First, Textured);
  if (Next.size() < End - First) Next.resize(End - First);
  if (++CurrentStamp == 0) {  // wrapped: every stamp is stale again
    for (TSlot& slot : Slots) slot.Stamp = 0;
    CurrentStamp = 1;
  }
  const uint32_t stamp = CurrentStamp;
  const TCornerArrays in(Object);
  const TVec3f none{};
  // Counters and pointers in locals: kept in members, they would be read
  // back from memory after every store through a uint32_t pointer (an index,
  // a chain link), which the compiler must assume may change them.
  TVec3f* positions = Arrays.Positions.data();
  TVec3f* normals = Arrays.Normals.data();
  TTexCoord2f* uvs = Arrays.TexCoords.data();
  uint32_t* indices = Arrays.Indices.data();
  uint32_t* next = Next.data();
  uint32_t count = 0, indexCount = 0;
  uint64_t leftOut = 0, mendedCount = 0;
  TVec3f lowest{}, highest{};
  for (size_t face = First; face < End; face += 3) {
    const TVec3f* p = in.Positions + face;
    if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2])) {
      ++leftOut;
      continue;
    }
    for (size_t k = 0; k < 3; ++k) {
      const size_t corner = face + k;
      // The scene's normal is compared where it lies; only a mended one is
      // made here.
      const TVec3f* normal = corner < in.NormalCount ? &in.Normals[corner] : &none;
      TVec3f mended;
      if (!IsUnit(*normal)) {
        mended = MendedNormal(*normal, p[0], p[1], p[2]);
        normal = &mended;
        ++mendedCount;
      }
      TTexCoord2f uv;
      if (Textured && corner < in.TexCoordCount) uv = GltfTexCoord(in.TexCoords[corner]);
      const uint32_t source = corner < in.CornerVertexCount ? in.CornerVertex[corner] : kNone;
      TSlot* slot = nullptr;
      if (source != kNone) {
        if (source >= Slots.size()) Slots.resize(static_cast<size_t>(source) + 1);
        slot = &Slots[source];
      }
      // The vertices made from the same source vertex, for one equal in every attribute.
      const bool seen = slot != nullptr && slot->Stamp == stamp;
      uint32_t index = kNone;
      for (uint32_t at = seen ? slot->Head : kNone; at != kNone; at = next[at]) {
        if (SameBits(positions[at], p[k]) && SameBits(normals[at], *normal) && (!Textured || SameBits(uvs[at], uv))) {
          index = at;
          break;
        }
      }
      if (index == kNone) {  // a new vertex, first in its source vertex's chain
        index = count++;
        positions[index] = p[k];
        normals[index] = *normal;
        if (Textured) uvs[index] = uv;
        if (index == 0) lowest = highest = p[k];
        lowest = {std::min(lowest.X, p[k].X), std::min(lowest.Y, p[k].Y), std::min(lowest.Z, p[k].Z)};
        highest = {std::max(highest.X, p[k].X), std::max(highest.Y, p[k].Y), std::max(highest.Z, p[k].Z)};
        next[index] = seen ? slot->Head : kNone;
        if (slot != nullptr) *slot = {stamp, index};
      }
      indices[indexCount++] = index;
    }
  }
  Arrays.Count = count;
  Arrays.IndexCount = indexCount;
  Arrays.Lowest = lowest;
  Arrays.Highest = highest;
  Report.FacesLeftOut += leftOut;
  Report.NormalsMended += mendedCount;
}

// Arrays as a primitive of Mesh: each attribute in a view of its own, tightly
// packed, and the indices in 16 bits while every index stays below 65535,
// the value that stands for a primitive restart.
void TDocument::WriteArrays(int Material, bool Textured, tinygltf::Mesh& Mesh) {
  const size_t count = Arrays.Count;
  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.material = Material;
  const int position = AddAccessor(AddView(Arrays.Positions.data(), count * 12, kArrayBuffer),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
  Model.accessors[static_cast<size_t>(position)].minValues = {Arrays.Lowest.X, Arrays.Lowest.Y, Arrays.Lowest.Z};
  Model.accessors[static_cast<size_t>(position)].maxValues = {Arrays.Highest.X, Arrays.Highest.Y, Arrays.Highest.Z};
  primitive.attributes["POSITION"] = position;
  primitive.attributes["NORMAL"] = AddAccessor(AddView(Arrays.Normals.data(), count * 12, kArrayBuffer),
                                               TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
  if (Textured) {
    primitive.attributes["TEXCOORD_0"] = AddAccessor(AddView(Arrays.TexCoords.data(), count * 8, kArrayBuffer),
                                                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, count);
  }
  const uint32_t* indices = Arrays.Indices.data();
  const size_t indexCount = Arrays.IndexCount;
  if (count < 65535) {
    ShortIndices.assign(indices, indices + indexCount);
    primitive.indices = AddAccessor(AddView(ShortIndices.data(), indexCount * 2, kElementArrayBuffer),
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indexCount);
  } else {
    primitive.indices = AddAccessor(AddView(indices, indexCount * 4, kElementArrayBuffer),
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indexCount);
  }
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
  if (!DocumentJson(document.Model, document.Bin.size(), Target.Binary ? std::string() : binName, json, Error)) {
    return false;
  }
  if (!Target.Binary) {
    Files.push_back({Target.Stem + ".gltf", std::vector<uint8_t>(json.begin(), json.end())});
    if (!document.Bin.empty()) Files.push_back({binName, std::move(document.Bin)});
    for (TGltfFile& picture : document.PictureFiles) Files.push_back(std::move(picture));
    return true;
  }
  while (json.size() % 4 != 0) json += ' ';
  const uint64_t total = 12 + 8 + json.size() + (document.Bin.empty() ? 0 : 8 + document.Bin.size());
  if (total > kMaxGlbBytes) {
    Error = "the model is too large for a .glb file (" + std::to_string(total) + " bytes)";
    return false;
  }
  // Header, JSON chunk and the binary chunk's header go in front of the
  // buffer, which is moved within the room reserved for them.
  std::vector<uint8_t> front;
  front.reserve(28 + json.size());
  PutU32(front, 0x46546C67u);  // "glTF"
  PutU32(front, 2);
  PutU32(front, static_cast<uint32_t>(total));
  PutU32(front, static_cast<uint32_t>(json.size()));
  PutU32(front, 0x4E4F534Au);  // "JSON"
  front.insert(front.end(), json.begin(), json.end());
  if (!document.Bin.empty()) {
    PutU32(front, static_cast<uint32_t>(document.Bin.size()));
    PutU32(front, 0x004E4942u);  // "BIN"
  }
  TGltfFile glb{Target.Stem + ".glb", std::move(document.Bin)};
  glb.Bytes.insert(glb.Bytes.begin(), front.begin(), front.end());
  Files.push_back(std::move(glb));
  return true;
}
