// Smooth per-vertex normals of a mesh object: the area-weighted average of the
// normals of the faces that name a vertex, scaled to unit length.
#include "Object3D.h"

void T3DObject::CalculateNormals() {
  // One pass over the faces, adding each face's normal into the sums of the
  // distinct vertices it names. Every vertex receives the same additions in
  // the same (ascending face) order as a scan of all faces per vertex would
  // make, so the sums are bit for bit the same at a fraction of the cost.
  // Faces that name a vertex the object does not have are left out.
  // The sums are kept in Normals itself, which the last pass turns into the
  // normals in place: no second array of vertex size.
  const size_t vertexCount = Vertices.size();
  Normals.assign(vertexCount, TVec3f{});
  std::vector<int32_t> counts(vertexCount, 0);
  TVec3f* sums = Normals.data();
  const TVec3f* vertices = Vertices.data();
  for (const TFace3& face : Faces) {
    if (!FaceInRange(face)) continue;
    const TVec3f& p0 = vertices[face.A];
    const TVec3f& p1 = vertices[face.B];
    const TVec3f& p2 = vertices[face.C];
    TVec3f e1, e2, faceNormal;
    VecSub(p0, p2, e1);
    VecSub(p2, p1, e2);
    VecCross(e1, e2, faceNormal);
    // A face naming one vertex twice adds its normal to it once.
    uint32_t named[3] = {face.A, 0, 0};
    int namedCount = 1;
    if (face.B != face.A) named[namedCount++] = face.B;
    if (face.C != face.A && face.C != face.B) named[namedCount++] = face.C;
    for (int i = 0; i < namedCount; ++i) {
      const uint32_t v = named[i];
      TVec3f sum;
      VecAdd(sums[v], faceNormal, sum);
      sums[v] = sum;
      ++counts[v];
    }
  }
  // Sum / -Count, then unit length. A vertex no face names divides 0 by +0.0
  // and keeps the resulting not-a-number components.
  for (size_t v = 0; v < vertexCount; ++v) {
    TVec3f& normal = sums[v];
    VecDivide(normal, normal, static_cast<float>(-counts[v]));
    VecNormalize(normal);
  }
}
