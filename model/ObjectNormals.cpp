// Smooth per-vertex normals of a mesh object: the area-weighted average of the
// normals of the faces that name a vertex, scaled to unit length.
#include "Object3D.h"

void T3DObject::CalculateNormals() {
  // One pass over the faces, adding each face's normal into the sums of the
  // distinct vertices it names. Every vertex receives the same additions in
  // the same (ascending face) order as a scan of all faces per vertex would
  // make, so the sums are bit for bit the same at a fraction of the cost.
  // Faces that name a vertex the object does not have are left out.
  const size_t vertexCount = Vertices.size();
  std::vector<TVec3f> sums(vertexCount);
  std::vector<int32_t> counts(vertexCount, 0);
  for (const TFace3& face : Faces) {
    if (!FaceInRange(face)) continue;
    const TVec3f& p0 = Vertices[face.A];
    const TVec3f& p1 = Vertices[face.B];
    const TVec3f& p2 = Vertices[face.C];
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
  Normals.resize(vertexCount);
  for (size_t v = 0; v < vertexCount; ++v) {
    VecDivide(sums[v], Normals[v], static_cast<float>(-counts[v]));
    VecNormalize(Normals[v]);
  }
}
