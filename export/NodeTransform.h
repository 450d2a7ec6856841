// glTF node transforms (translation, rotation, scale) of the affine matrices
// the keyframer places meshes with.
#pragma once
#include <array>
#include <vector>

#include "GltfWriter.h"

namespace gltfnodes {

struct TVector {
  double X = 0, Y = 0, Z = 0;
};

TVector Sub(const TVector& A, const TVector& B);
TVector Cross(const TVector& A, const TVector& B);
double Dot(const TVector& A, const TVector& B);
double Length(const TVector& V);
TVector Scaled(const TVector& V, double S);
TVector VectorOf(const float* V);

// The unit quaternion (x, y, z, w) of a rotation whose columns are X, Y, Z.
std::array<double, 4> QuaternionOf(const TVector& X, const TVector& Y, const TVector& Z);

// A unit quaternion from any: (0, 0, 0, 1) for one without a length.
std::array<double, 4> UnitQuaternion(double X, double Y, double Z, double W);

// T R S of an affine matrix (column major). The mirrored ones (negative
// determinant) take a negative X scale; axes that are not at right angles
// (a sheared matrix, which one node cannot hold) are squared up, Z kept.
TGltfTransform Decompose(const float* M);

// The transforms of a chain of nodes, parent first, whose product is M
// exactly: one node when M's axes are at right angles, else three, from
// M = T·U·Σ·Vᵀ (its singular value decomposition: U and V rotations, Σ a
// scale, negative along one axis when M mirrors). A mesh placed through
// axes that a scaled parent sheared needs the three; one node would square
// them up and draw the mesh bent or beside its place.
std::vector<TGltfTransform> ExactChain(const float* M);

}  // namespace gltfnodes
