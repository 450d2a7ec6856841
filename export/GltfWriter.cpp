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

// A unit vector for a corner normal: the scene's own where it is one, else
// that one scaled to unit length, else the face's normal, else +Y.
TVec3f UnitNormal(const TVec3f& Normal, const TVec3f& A, const TVec3f& B, const TVec3f& C, bool& Mended) {
  Mended = false;
  double x = Normal.X, y = Normal.Y, z = Normal.Z;
  const double squared = x * x + y * y + z * z;
  if (squared >= 1.0 - 2e-5 && squared <= 1.0 + 2e-5) return Normal;  // false for NaN too
  Mended = true;
  double length = std::sqrt(squared);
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

// Corners merge into one vertex only where every attribute is equal bit for
// bit. Compared float by float: the corner being merged was just computed,
// and wider loads of a value that narrow stores just wrote stall the CPU.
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
// the buffer, and the indices of its corners.
struct TPrimitiveArrays {
  std::vector<TVec3f> Positions, Normals;
  std::vector<TTexCoord2f> TexCoords;  // only for a textured primitive
  std::vector<uint32_t> Indices;
  TVec3f Lowest{}, Highest{};  // of Positions

  void Clear() {
    Positions.clear();
    Normals.clear();
    TexCoords.clear();
    Indices.clear();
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
  // A view of Size bytes for the caller to fill through ViewData.
  int AddView(size_t Size, int Target);
  uint8_t* ViewData(int View);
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
  // of the primitive made from it (valid where Stamp holds the primitive's
  // stamp), then a chain through Next of the others made from it.
  void MergeCorners(const TSceneObject& Object, size_t First, size_t End, bool Textured);
  uint32_t FindVertex(uint32_t Source, const TVec3f& Position, const TVec3f& Normal, const TTexCoord2f* UV) const;
  uint32_t AddVertex(uint32_t Source, const TVec3f& Position, const TVec3f& Normal, const TTexCoord2f* UV);
  void WriteArrays(int Material, bool Textured, tinygltf::Mesh& Mesh);
  std::vector<uint32_t> Head, Stamp, Next;
  uint32_t CurrentStamp = 0;
  TPrimitiveArrays Arrays;
};

int TDocument::AddView(const void* Data, size_t Size, int Target) {
  const int view = AddView(Size, Target);
  std::memcpy(Bin.data() + Model.bufferViews.back().byteOffset, Data, Size);
  return view;
}

int TDocument::AddView(size_t Size, int Target) {
  while (Bin.size() % 4 != 0) Bin.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = Bin.size();
  view.byteLength = Size;
  view.target = Target;
  Bin.resize(Bin.size() + Size);
  Model.bufferViews.push_back(std::move(view));
  return static_cast<int>(Model.bufferViews.size() - 1);
}

uint8_t* TDocument::ViewData(int View) {
  return Bin.data() + Model.bufferViews[static_cast<size_t>(View)].byteOffset;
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
  if (Arrays.Indices.empty()) return false;
  WriteArrays(material, textured, Mesh);
  return true;
}

// The corners First..End of the object into Arrays: faces with a corner
// that is not a finite point left out, normals made unit length, and corners
// from one source vertex with equal attributes made one vertex.
void TDocument::MergeCorners(const TSceneObject& Object, size_t First, size_t End, bool Textured) {
  Arrays.Clear();
  if (++CurrentStamp == 0) {  // wrapped: every stamp is stale again
    std::fill(Stamp.begin(), Stamp.end(), 0u);
    CurrentStamp = 1;
  }
  Next.clear();
  for (size_t face = First; face < End; face += 3) {
    const TVec3f* p = &Object.Positions[face];
    if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2])) {
      ++Report.FacesLeftOut;
      continue;
    }
    for (size_t k = 0; k < 3; ++k) {
      const size_t corner = face + k;
      bool mended = false;
      const TVec3f normal = UnitNormal(corner < Object.Normals.size() ? Object.Normals[corner] : TVec3f{}, p[0], p[1],
                                       p[2], mended);
      if (mended) ++Report.NormalsMended;
      TTexCoord2f uv;
      if (Textured && corner < Object.TexCoords.size()) uv = GltfTexCoord(Object.TexCoords[corner]);
      const uint32_t source = corner < Object.CornerVertex.size() ? Object.CornerVertex[corner] : kNone;
      uint32_t index = FindVertex(source, p[k], normal, Textured ? &uv : nullptr);
      if (index == kNone) index = AddVertex(source, p[k], normal, Textured ? &uv : nullptr);
      Arrays.Indices.push_back(index);
    }
  }
}

// The vertex of this primitive made from Source with these attributes, or
// kNone. UV is null for a primitive without texture coordinates.
uint32_t TDocument::FindVertex(uint32_t Source, const TVec3f& Position, const TVec3f& Normal,
                               const TTexCoord2f* UV) const {
  if (Source == kNone || Source >= Stamp.size() || Stamp[Source] != CurrentStamp) return kNone;
  for (uint32_t at = Head[Source]; at != kNone; at = Next[at]) {
    if (SameBits(Arrays.Positions[at], Position) && SameBits(Arrays.Normals[at], Normal) &&
        (UV == nullptr || SameBits(Arrays.TexCoords[at], *UV))) {
      return at;
    }
  }
  return kNone;
}

uint32_t TDocument::AddVertex(uint32_t Source, const TVec3f& Position, const TVec3f& Normal, const TTexCoord2f* UV) {
  const auto index = static_cast<uint32_t>(Arrays.Positions.size());
  if (index == 0) Arrays.Lowest = Arrays.Highest = Position;
  Arrays.Lowest = {std::min(Arrays.Lowest.X, Position.X), std::min(Arrays.Lowest.Y, Position.Y),
                   std::min(Arrays.Lowest.Z, Position.Z)};
  Arrays.Highest = {std::max(Arrays.Highest.X, Position.X), std::max(Arrays.Highest.Y, Position.Y),
                    std::max(Arrays.Highest.Z, Position.Z)};
  Arrays.Positions.push_back(Position);
  Arrays.Normals.push_back(Normal);
  if (UV != nullptr) Arrays.TexCoords.push_back(*UV);
  Next.push_back(kNone);
  if (Source != kNone) {
    if (Source >= Head.size()) {
      Head.resize(static_cast<size_t>(Source) + 1, kNone);
      Stamp.resize(static_cast<size_t>(Source) + 1, 0u);
    }
    if (Stamp[Source] == CurrentStamp) Next.back() = Head[Source];
    Head[Source] = index;
    Stamp[Source] = CurrentStamp;
  }
  return index;
}

// Arrays as a primitive of Mesh: each attribute in a view of its own, tightly
// packed, and the indices in 16 bits while every index stays below 65535,
// the value that stands for a primitive restart.
void TDocument::WriteArrays(int Material, bool Textured, tinygltf::Mesh& Mesh) {
  const size_t count = Arrays.Positions.size();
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
  const std::vector<uint32_t>& indices = Arrays.Indices;
  if (count < 65535) {
    const int view = AddView(indices.size() * 2, kElementArrayBuffer);
    uint8_t* out = ViewData(view);
    for (size_t i = 0; i < indices.size(); ++i) {
      const auto index = static_cast<uint16_t>(indices[i]);
      std::memcpy(out + i * 2, &index, 2);
    }
    primitive.indices = AddAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, indices.size());
  } else {
    primitive.indices = AddAccessor(AddView(indices.data(), indices.size() * 4, kElementArrayBuffer),
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());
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
