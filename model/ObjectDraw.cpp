// Drawing a mesh object and its bounding box in immediate mode: every corner
// of every face as normal, texture coordinate or colour, and vertex.
#include <GL/gl.h>

#include <algorithm>

#include "Model.h"
#include "Object3D.h"

namespace {

// Sent for a corner whose vertex has no normal (normals not computed, or an
// object filled by hand) and, with a textured material, no texture
// coordinate. The face is still drawn.
constexpr TVec3f kNoNormal{};
constexpr TTexCoord2f kNoTexCoord{};

// The arrays a face's corners are read from, fetched once per object.
struct TCornerSource {
  const TVec3f* Vertices;
  const TVec3f* Normals;
  const TTexCoord2f* TexCoords;
  size_t NormalCount;
  size_t TexCoordCount;
  TRGBAColor Colour;
};

// One corner. Textured picks what follows the normal; Guarded is set when
// Normals or the texture coordinates in use are shorter than Vertices, so the
// corner must check its index against them.
template <bool Textured, bool Guarded>
inline void SendCorner(const TCornerSource& Source, uint32_t K) {
  const TVec3f& normal = (!Guarded || K < Source.NormalCount) ? Source.Normals[K] : kNoNormal;
  glNormal3f(normal.X, normal.Y, normal.Z);
  if constexpr (Textured) {
    const TTexCoord2f& uv = (!Guarded || K < Source.TexCoordCount) ? Source.TexCoords[K] : kNoTexCoord;
    glTexCoord2f(uv.U, uv.V);
  } else {
    glColor3f(Source.Colour.R, Source.Colour.G, Source.Colour.B);
  }
  const TVec3f& vertex = Source.Vertices[K];
  glVertex3f(vertex.X, vertex.Y, vertex.Z);
}

// Every face whose three corners name existing vertices, in index order.
template <bool Textured, bool Guarded>
void SendFaces(const T3DObject& Object, const TCornerSource& Source, size_t FaceCount) {
  const TFace3* faces = Object.Faces.data();
  for (size_t f = 0; f < FaceCount; ++f) {
    const TFace3& face = faces[f];
    if (!Object.FaceInRange(face)) continue;
    SendCorner<Textured, Guarded>(Source, face.A);
    SendCorner<Textured, Guarded>(Source, face.B);
    SendCorner<Textured, Guarded>(Source, face.C);
  }
}

}  // namespace

void T3DObject::Draw() {
  Transforms->Push();
  if (ShowBoundingBox) DrawBoundingBox();
  Material->Apply();
  glPushName(static_cast<GLuint>(Id));
  glBegin(PrimitiveMode);
  {
    // HasTexture, not TextureEnabled: a textured material whose texturing is
    // switched off still sends texture coordinates and no colour.
    const bool textured = Material->HasTexture;
    const size_t vertexCount = Vertices.size();
    const TCornerSource source{Vertices.data(), Normals.data(), TexCoords.data(),
                               Normals.size(),  TexCoords.size(), Material->Diffuse->Color};
    const bool guarded = source.NormalCount < vertexCount || (textured && source.TexCoordCount < vertexCount);
    const size_t faceCount = std::min(static_cast<size_t>(std::max(FaceCount, 0)), Faces.size());
    if (textured) {
      if (guarded) SendFaces<true, true>(*this, source, faceCount);
      else SendFaces<true, false>(*this, source, faceCount);
    } else {
      if (guarded) SendFaces<false, true>(*this, source, faceCount);
      else SendFaces<false, false>(*this, source, faceCount);
    }
  }
  glEnd();
  glPopName();
  Transforms->Pop();
}

void T3DObject::DrawBoundingBox() {
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glColor3ub(0, 255, 0);

  const float x1 = MaxPoint.X;
  const float y1 = MaxPoint.Y;
  const float z1 = MaxPoint.Z;
  const float x0 = MaxPoint.X - Size.X;
  const float y0 = MaxPoint.Y - Size.Y;
  const float z0 = MaxPoint.Z - Size.Z;
  // The bottom takes its height from MinPoint itself, the sides from
  // MaxPoint - Size; the two agree up to rounding.
  const float ym = MinPoint.Y;

  // Top, side at x1, bottom, side at x0: each a closed loop of five vertices.
  glBegin(GL_LINE_STRIP);
    glVertex3f(x1, y1, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y1, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y1, z1);
  glEnd();
  glBegin(GL_LINE_STRIP);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y1, z1);
  glEnd();
  glBegin(GL_LINE_STRIP);
    glVertex3f(x1, ym, z1);
    glVertex3f(x0, ym, z1);
    glVertex3f(x0, ym, z0);
    glVertex3f(x1, ym, z0);
    glVertex3f(x1, ym, z1);
  glEnd();
  glBegin(GL_LINE_STRIP);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y1, z1);
  glEnd();

  // Texturing stays off; the material applied next decides it.
  glEnable(GL_LIGHTING);
}

void T3DModel::Draw() {
  for (auto& object : ObjectList) {
    if (object->Visible) object->Draw();
  }
}
