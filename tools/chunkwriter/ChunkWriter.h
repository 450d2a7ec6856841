// Writes 3DS chunk trees as bytes. Used by the sample generator, the tests'
// byte fixtures, the fuzz seeds and the benchmark inputs, so that each of them
// reads like the file's own tree:
//   Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, {...})})
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace chunkwriter {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& Out, const Bytes& More) { Out.insert(Out.end(), More.begin(), More.end()); }

inline Bytes U8(uint8_t V) { return {V}; }
inline Bytes U16(uint16_t V) { return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8)}; }
inline Bytes U32(uint32_t V) {
  return {static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8), static_cast<uint8_t>(V >> 16),
          static_cast<uint8_t>(V >> 24)};
}
inline Bytes F32(float V) {
  uint32_t bits;
  std::memcpy(&bits, &V, 4);
  return U32(bits);
}
// The text and its terminating NUL.
inline Bytes Str(const std::string& Text) {
  Bytes out(Text.begin(), Text.end());
  out.push_back(0);
  return out;
}
// The text's bytes only, no NUL.
inline Bytes Raw(const std::string& Text) { return Bytes(Text.begin(), Text.end()); }

inline Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes out;
  for (const Bytes& part : Parts) Append(out, part);
  return out;
}

// A chunk whose Length is computed from its data.
inline Bytes Chunk(uint16_t Id, const Bytes& Data) {
  Bytes out = Cat({U16(Id), U32(static_cast<uint32_t>(Data.size() + 6))});
  Append(out, Data);
  return out;
}
inline Bytes Chunk(uint16_t Id, std::initializer_list<Bytes> Children) { return Chunk(Id, Cat(Children)); }
// A chunk with a Length of the caller's choosing, for damaged files.
inline Bytes ChunkWithLength(uint16_t Id, uint32_t Length, const Bytes& Data) {
  Bytes out = Cat({U16(Id), U32(Length)});
  Append(out, Data);
  return out;
}

// Frequently used pieces.
inline Bytes Color24(uint8_t R, uint8_t G, uint8_t B) { return Chunk(0x0011, Bytes{R, G, B}); }
inline Bytes PercentInt(uint16_t P) { return Chunk(0x0030, U16(P)); }
inline Bytes VertexList(const std::vector<float>& Xyz) {
  Bytes data = U16(static_cast<uint16_t>(Xyz.size() / 3));
  for (float v : Xyz) Append(data, F32(v));
  return Chunk(0x4110, data);
}
inline Bytes TexCoordList(const std::vector<float>& Uv) {
  Bytes data = U16(static_cast<uint16_t>(Uv.size() / 2));
  for (float v : Uv) Append(data, F32(v));
  return Chunk(0x4140, data);
}
// Faces as index triples; each record gets the flag word Flags. Sub-chunks
// (material and smoothing groups) follow the records inside the face list.
inline Bytes FaceList(const std::vector<uint16_t>& Indices, std::initializer_list<Bytes> SubChunks = {},
                      uint16_t Flags = 7) {
  Bytes data = U16(static_cast<uint16_t>(Indices.size() / 3));
  for (size_t i = 0; i + 2 < Indices.size(); i += 3) {
    Append(data, Cat({U16(Indices[i]), U16(Indices[i + 1]), U16(Indices[i + 2]), U16(Flags)}));
  }
  for (const Bytes& sub : SubChunks) Append(data, sub);
  return Chunk(0x4120, data);
}
inline Bytes MaterialGroup(const std::string& Name, const std::vector<uint16_t>& FaceNumbers) {
  Bytes data = Str(Name);
  Append(data, U16(static_cast<uint16_t>(FaceNumbers.size())));
  for (uint16_t f : FaceNumbers) Append(data, U16(f));
  return Chunk(0x4130, data);
}
inline Bytes NamedObject(const std::string& Name, std::initializer_list<Bytes> Children) {
  Bytes data = Str(Name);
  for (const Bytes& child : Children) Append(data, child);
  return Chunk(0x4000, data);
}
// A main chunk holding a version and an editor chunk whose first sub-chunk
// is the mesh version, as 3D Studio writes files.
inline Bytes Model3ds(std::initializer_list<Bytes> EditorChildren, std::initializer_list<Bytes> MainTail = {}) {
  Bytes editor = Chunk(0x3D3E, U32(3));
  for (const Bytes& child : EditorChildren) Append(editor, child);
  Bytes main = Cat({Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor)});
  for (const Bytes& tail : MainTail) Append(main, tail);
  return Chunk(0x4D4D, main);
}

}  // namespace chunkwriter
