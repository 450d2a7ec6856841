// Normals per face corner by smoothing group: the corner of face f at vertex
// index v gets the normalised sum of the (unnormalised, so area-weighted)
// normals of every face that names v and shares a smoothing bit with f. A
// face without bits is flat. Vertices are told apart by index, never by
// position.
//
// The scene draws with indexed arrays, so each corner is given a drawing
// vertex rather than a normal of its own. Most vertices are named only by
// faces of one and the same set of bits: all their corners share one normal,
// the vertex's sum over those faces, which is the loader's own smooth normal,
// and they are drawn as the vertex itself. Only at vertices where faces of
// different sets meet ("mixed" vertices) and at flat faces does a corner need
// a normal of its own; corners there with equal normals share a vertex.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "AuthoredScene.h"

class TCornerVertices {
 public:
  // Fills the object's drawing arrays with its own vertices and their smooth
  // normals. With Smoothing null the whole object is one group, and every
  // corner is its own vertex with the loader's normal. Source and Smoothing
  // must outlive this; Out's drawing arrays grow as corners need vertices.
  // With Tails, Out's Positions and TexCoords hold only the vertices added
  // past the object's own (for a caller that copies the own ones from Source),
  // Normals the own vertices' normals and AddedNormals the added ones'.
  // TakeNormals, when given, is Source's Normals, moved into Out rather than
  // copied (Tails only).
  TCornerVertices(const T3DObject& Source, const uint32_t* Smoothing, TSceneObject& Out, bool Tails = false,
                  std::vector<TVec3f>* TakeNormals = nullptr);

  // The faces, ascending, with a corner not drawn as its own vertex: flat
  // faces, and faces with bits at a mixed vertex. Every other corner is.
  const std::vector<uint32_t>& SplitFaces() const { return FacesToSplit; }

  // Writes the drawing vertices of the three corners of F, one of SplitFaces.
  void SplitFace(size_t F, uint32_t* Out);

 private:
  static constexpr uint32_t kNotMixed = ~0u;
  static constexpr uint32_t kEnd = ~0u;
  static constexpr uint32_t kUnclaimed = ~0u - 1;
  // Lists longer than this (sets around a mixed vertex, drawing vertices
  // made from one vertex) are also found through an index.
  static constexpr uint32_t kShortList = 16;
  // Around a mixed vertex with at most this many sets, each set's normal is
  // summed set by set in list order; beyond it, by bit sets (see PlaceManySets).
  static constexpr uint32_t kFewSets = 512;

  // The faces with one set of bits around a mixed vertex: their normals'
  // sum and count, and the drawing vertex of corners of such faces there.
  struct TBitsAround {
    uint32_t Mask;
    int32_t Count;
    TVec3f Sum;
    uint32_t Next;  // the next set around the same mixed vertex, or kEnd
    uint32_t Vertex;
  };

  bool IsMixed(uint32_t V) const { return MixedNumber[V] != kNotMixed; }
  void FindMixed(const T3DObject& Source);
  void SumBitsAround(const T3DObject& Source);
  void PlaceBitsAround();
  void PlaceManySets(uint32_t M);
  uint32_t FindSet(uint32_t M, uint32_t Mask) const;
  void MakeVertexNormals(const T3DObject& Source, std::vector<TVec3f>& Sums) const;
  uint32_t MixedCorner(uint32_t V, uint32_t Mask) const;
  uint32_t Place(uint32_t V, const TVec3f& Normal);
  // The normal of drawing vertex At, own or added.
  const TVec3f& NormalOf(uint32_t At) const {
    return Tails && At >= OwnCount ? Object.AddedNormals[At - OwnCount] : Object.Normals[At];
  }

  const TFace3* Faces;
  const TVec3f* Vertices;
  const TTexCoord2f* SourceTexCoords;
  size_t SourceTexCoordCount;
  bool Tails;
  size_t OwnCount;  // the object's own vertices
  const uint32_t* Masks;  // per face, or null: every face in every group
  TSceneObject& Object;
  bool IsPlain = true;  // every corner drawn as its own vertex
  size_t FlatFaces = 0;  // drawn faces without bits
  uint32_t MixedCount = 0;
  std::vector<uint32_t> MixedNumber;  // per vertex: its number among the mixed, or kNotMixed
  std::vector<uint32_t> MixedVertex;  // per mixed vertex: the vertex
  // Per mixed vertex, its first set of bits in BitsAround (kEnd for none).
  std::vector<uint32_t> FirstBits;
  std::vector<TBitsAround> BitsAround;
  std::vector<uint32_t> SetCount;  // per mixed vertex, its sets in BitsAround
  // (mixed number << 32 | mask) -> its set, for mixed vertices with long lists.
  std::unordered_map<uint64_t, uint32_t> SetIndex;
  std::vector<uint32_t> FacesToSplit;
  // Per drawing vertex, the next one made from the same vertex of the object
  // (kEnd for the last); kUnclaimed for a vertex whose own slot no corner has
  // taken yet.
  std::vector<uint32_t> Next;
  // Drawing vertices of chains longer than kShortList, by (vertex of the
  // object, normal bits).
  struct TPlacedKey {
    uint32_t V, X, Y, Z;
    bool operator==(const TPlacedKey&) const = default;
  };
  struct TPlacedHash {
    size_t operator()(const TPlacedKey& K) const;
  };
  std::unordered_map<TPlacedKey, uint32_t, TPlacedHash> PlacedIndex;
};
