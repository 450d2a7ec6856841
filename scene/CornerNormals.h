// Normals per face corner by smoothing group: the corner of face f at vertex
// index v gets the normalised sum of the (unnormalised, so area-weighted)
// normals of every face that names v and shares a smoothing bit with f. A
// face without bits is flat. Vertices are told apart by index, never by
// position.
#pragma once

#include <cstdint>
#include <vector>

#include "Unit3DS.h"

// Fills Normals with three entries per face of Source, in face order. With
// Smoothing null the whole object is one group, and every corner gets its
// vertex's smooth normal as the loader computes it. A face naming a vertex
// the object does not have gets zero normals and adds to no other.
void ComputeCornerNormals(const T3DObject& Source, const uint32_t* Smoothing, std::vector<TVec3f>& Normals);
