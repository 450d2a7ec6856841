// Normals per face corner by smoothing group: the corner of face f at vertex
// index v gets the normalised sum of the (unnormalised, so area-weighted)
// normals of every face that names v and shares a smoothing bit with f. A
// face without bits is flat. Vertices are told apart by index, never by
// position.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Unit3DS.h"

// Made in one pass over the faces, in ascending order, so that the scene can
// write every corner array in that same pass.
//
// Most vertices are named only by faces of one and the same set of bits:
// their corners all share one normal, the vertex's sum over those faces,
// which is the loader's own smooth normal. Only the corners at vertices where
// faces of different sets meet ("mixed" vertices) need the faces around them
// looked at one by one; those faces are only all known at the end of the pass,
// so such corners are written by Finish.
class TCornerNormals {
 public:
  // With Smoothing null the whole object is one group, and every corner gets
  // its vertex's smooth normal as the loader computes it. Source and Smoothing
  // must outlive this.
  TCornerNormals(const T3DObject& Source, const uint32_t* Smoothing);

  // Writes the three corner normals of face F to Out; Corner is where Out[0]
  // stands in the caller's corner arrays. F must name only vertices the object
  // has, and the faces must come in ascending order, each at most once. A
  // corner at a mixed vertex is written as zero here and given its normal by
  // Finish.
  void Face(size_t F, TVec3f* Out, size_t Corner) {
    const TFace3& face = Faces[F];
    const uint32_t mask = Masks != nullptr ? Masks[F] : ~0u;
    if (mask == 0) {
      FlatFace(face, Out);
      return;
    }
    if (AnyMixed && (IsMixed(face.A) || IsMixed(face.B) || IsMixed(face.C))) {
      MixedFace(F, mask, Out, Corner);
      return;
    }
    Out[0] = VertexNormals[face.A];
    Out[1] = VertexNormals[face.B];
    Out[2] = VertexNormals[face.C];
  }

  // Gives every corner left for later its normal, at its place in each of the
  // Arrays (the caller's corner arrays that Face wrote to, by their start).
  void Finish(std::initializer_list<TVec3f*> Arrays);

 private:
  // A corner left for Finish: where it stands, its mixed vertex (numbered
  // among the mixed ones), its face's bits.
  struct TPendingCorner {
    uint32_t Corner;
    uint32_t Mixed;
    uint32_t Mask;
  };
  static constexpr uint32_t kNotMixed = ~0u;

  bool IsMixed(uint32_t V) const { return MixedNumber[V] != kNotMixed; }
  void MakeVertexNormals(const T3DObject& Source);
  void FlatFace(const TFace3& Face, TVec3f* Out) const;
  void MixedFace(size_t F, uint32_t Mask, TVec3f* Out, size_t Corner);
  TVec3f MixedCorner(uint32_t Mixed, uint32_t Mask);

  const TFace3* Faces;
  const TVec3f* Vertices;
  const uint32_t* Masks;  // per face, or null: every face in every group
  // Smooth normal of every vertex that is not mixed: the loader's, or made here
  // (into Sums) when the object has none.
  const TVec3f* VertexNormals = nullptr;
  std::vector<TVec3f> Sums;
  bool AnyMixed = false;
  uint32_t MixedCount = 0;
  std::vector<uint32_t> MixedNumber;  // per vertex: its number among the mixed, or kNotMixed
  // Seen during the pass: (mixed vertex, face) for every face with bits that
  // names it, in ascending face order, and the corners left for Finish.
  std::vector<std::pair<uint32_t, uint32_t>> FacesAround;
  std::vector<TPendingCorner> Pending;
};
