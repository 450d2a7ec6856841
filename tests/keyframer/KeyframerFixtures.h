// Byte fixtures for keyframer tests: tracks with their keys and spline
// parameters, nodes, and whole files with meshes and a keyframer.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "ChunkWriter.h"

namespace kffixtures {

using namespace chunkwriter;

// A key: frame, the spline parameters it sets (tension, continuity, bias,
// ease to, ease from; NaN leaves one out) and its values.
struct TKeySpec {
  int32_t Frame;
  std::vector<float> Values;
  std::array<float, 5> Tcb{NAN, NAN, NAN, NAN, NAN};
};

inline Bytes Track(uint16_t Id, uint16_t Flags, const std::vector<TKeySpec>& Keys) {
  Bytes data = Cat({U16(Flags), U32(0), U32(0), U32(static_cast<uint32_t>(Keys.size()))});
  for (const TKeySpec& key : Keys) {
    uint16_t bits = 0;
    for (int i = 0; i < 5; ++i) {
      if (!std::isnan(key.Tcb[static_cast<size_t>(i)])) bits = static_cast<uint16_t>(bits | 1u << i);
    }
    Append(data, U32(static_cast<uint32_t>(key.Frame)));
    Append(data, U16(bits));
    for (float p : key.Tcb) {
      if (!std::isnan(p)) Append(data, F32(p));
    }
    for (float v : key.Values) Append(data, F32(v));
  }
  return Chunk(Id, data);
}

inline Bytes NodeHeader(const std::string& Name, uint16_t Parent) {
  return Chunk(0xB010, Cat({Str(Name), U16(0), U16(0), U16(Parent)}));
}
inline Bytes NodeId(uint16_t Id) { return Chunk(0xB030, U16(Id)); }
inline Bytes Pivot(float X, float Y, float Z) { return Chunk(0xB013, Cat({F32(X), F32(Y), F32(Z)})); }
inline Bytes Instance(const std::string& Name) { return Chunk(0xB011, Str(Name)); }

// An object node with an id, a header and more (pivot, tracks).
inline Bytes ObjectNode(uint16_t Id, const std::string& Name, uint16_t Parent, std::initializer_list<Bytes> More) {
  Bytes data = Cat({NodeId(Id), NodeHeader(Name, Parent)});
  for (const Bytes& more : More) Append(data, more);
  return Chunk(0xB002, data);
}

inline Bytes Keyframer(int32_t First, int32_t Last, std::initializer_list<Bytes> Nodes) {
  Bytes data = Cat({Chunk(0xB00A, Cat({U16(5), Str("MAXSCENE"), U32(static_cast<uint32_t>(Last))})),
                    Chunk(0xB008, Cat({U32(static_cast<uint32_t>(First)), U32(static_cast<uint32_t>(Last))})),
                    Chunk(0xB009, U32(0))});
  for (const Bytes& node : Nodes) Append(data, node);
  return Chunk(0xB000, data);
}

// The local axes chunk: X, Y, Z axes and origin.
inline Bytes Axes(const std::array<float, 12>& M) {
  Bytes data;
  for (float v : M) Append(data, F32(v));
  return Chunk(0x4160, data);
}
inline constexpr std::array<float, 12> kIdentityAxes = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The eight corners of a box, corner i at High where bit 0, 1, 2 of i is set
// (X, Y, Z), else at Low.
inline std::vector<float> BoxCorners(std::array<float, 3> Low, std::array<float, 3> High) {
  std::vector<float> xyz;
  for (int i = 0; i < 8; ++i) {
    xyz.push_back((i & 1) ? High[0] : Low[0]);
    xyz.push_back((i & 2) ? High[1] : Low[1]);
    xyz.push_back((i & 4) ? High[2] : Low[2]);
  }
  return xyz;
}

// A box mesh from (X0, Y0, Z0) to (X1, Y1, Z1), with its local axes.
inline Bytes BoxMesh(const std::string& Name, std::array<float, 3> Low, std::array<float, 3> High,
                     const std::array<float, 12>& LocalAxes = kIdentityAxes) {
  const std::vector<float> xyz = BoxCorners(Low, High);
  const std::vector<uint16_t> faces = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                       2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
  return NamedObject(Name, {Chunk(0x4100, {VertexList(xyz), FaceList(faces), Axes(LocalAxes)})});
}

// --- a scene with cameras and a light, for the programs that draw it ---

inline Bytes ColourChunk(uint16_t Id, float R, float G, float B) { return Chunk(Id, {Chunk(0x0010, Cat({F32(R), F32(G), F32(B)}))}); }

inline Bytes NamedCamera(const std::string& Name, std::array<float, 3> From, std::array<float, 3> To) {
  return NamedObject(Name, {Chunk(0x4700, Cat({F32(From[0]), F32(From[1]), F32(From[2]), F32(To[0]), F32(To[1]),
                                               F32(To[2]), F32(0), F32(50)}))});
}

// A box from Low to High whose faces wind outwards, each side flat (a
// smoothing group of its own), so that a light in front of a side lights it.
inline Bytes OutwardBox(const std::string& Name, std::array<float, 3> Low, std::array<float, 3> High) {
  const std::vector<float> xyz = BoxCorners(Low, High);
  const std::vector<uint16_t> faces = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                       2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  Bytes groups;
  for (uint32_t side = 0; side < 6; ++side) Append(groups, Cat({U32(1u << side), U32(1u << side)}));
  return NamedObject(Name, {Chunk(0x4100, {VertexList(xyz), FaceList(faces, {Chunk(0x4150, groups)})})});
}

// A bar 40 long along X and 4 across, seen end-on by camera "END" (index 0)
// and from straight above by "TOP"; a red light stands beside END, the
// ambient colour is black. Its node moves it to x = 500 at frame 10.
inline Bytes BarScene() {
  return Model3ds({ColourChunk(0x2100, 0, 0, 0), OutwardBox("BAR", {-20, -2, 0}, {20, 2, 4}),
                   NamedCamera("END", {100, 0, 2}, {0, 0, 2}), NamedCamera("TOP", {0, 0, 100}, {0, 0, 0}),
                   NamedObject("RED", {Chunk(0x4600, Cat({F32(100), F32(0), F32(2), Chunk(0x0010, Cat({F32(1), F32(0), F32(0)}))}))})},
                  {Keyframer(0, 10, {ObjectNode(0, "BAR", 0xFFFF, {Track(0xB020, 0, {{0, {0, 0, 0}}, {10, {500, 0, 0}}})})})});
}

}  // namespace kffixtures
