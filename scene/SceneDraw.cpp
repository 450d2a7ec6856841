// Drawing the authored scene with OpenGL 1.1 indexed vertex arrays: one draw
// call per material batch, every object's opaque batches first, then the
// transparent ones blended over them with depth writes off.
#include <GL/gl.h>

#include <algorithm>

#include "AuthoredScene.h"

namespace {

// Map tiling flags: a decal or a map that does not tile is clamped at its
// edges; any other map repeats.
constexpr uint16_t kTilingDecal = 0x0001;
constexpr uint16_t kTilingNoTile = 0x0010;

void ApplyTextureMap(const TSceneMaterial& Material) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, Material.TextureId);
  const GLint wrap = (Material.Map.Tiling & (kTilingDecal | kTilingNoTile)) != 0 ? GL_CLAMP : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Scale and rotation about the map's centre, then the offset.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  if (!Material.Map.IsIdentity()) {
    glTranslatef(0.5f + Material.Map.UOffset, 0.5f + Material.Map.VOffset, 0.0f);
    glRotatef(Material.Map.Rotation, 0.0f, 0.0f, 1.0f);
    glScalef(Material.Map.UScale, Material.Map.VScale, 1.0f);
    glTranslatef(-0.5f, -0.5f, 0.0f);
  }
  glMatrixMode(GL_MODELVIEW);
}

void ApplyMaterial(const TSceneMaterial& Material) {
  // Alpha comes from the diffuse colour in lighting; OpenGL takes shininess
  // only within 0..128.
  const float alpha = std::clamp(Material.Transparency, 0.0f, 1.0f);
  TRGBAColor ambient = Material.Ambient, diffuse = Material.Diffuse, specular = Material.Specular;
  ambient.A = diffuse.A = specular.A = alpha;
  const TRGBAColor emission{0.0f, 0.0f, 0.0f, alpha};
  const GLenum face = Material.TwoSided ? GL_FRONT_AND_BACK : GL_FRONT;
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, Material.TwoSided ? GL_TRUE : GL_FALSE);
  glMaterialfv(face, GL_AMBIENT, &ambient.R);
  glMaterialfv(face, GL_DIFFUSE, &diffuse.R);
  glMaterialfv(face, GL_SPECULAR, &specular.R);
  glMaterialfv(face, GL_EMISSION, &emission.R);
  glMaterialf(face, GL_SHININESS, std::clamp(Material.Shininess, 0.0f, 128.0f));
  // The colour shows where lighting is off.
  glColor4f(diffuse.R, diffuse.G, diffuse.B, alpha);
  // Texture coordinates are fetched only for a batch that shows a map.
  if (Material.HasTexture) {
    ApplyTextureMap(Material);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
}

// Batches [From, To) of one object, inside its transforms and selection name.
// Blended batches of one-sided materials show their front faces only: with
// depth writes off, the far side of a closed glass object would otherwise
// blend over its near side wherever it comes later in the file.
void DrawBatches(const TAuthoredScene& Scene, const TSceneObject& Object, size_t From, size_t To, bool Blended) {
  if (From >= To || Object.Source == nullptr || !Object.Source->Visible) return;
  Object.Source->Transforms->Push();
  glPushName(static_cast<GLuint>(Object.Source->Id));
  glVertexPointer(3, GL_FLOAT, 0, Object.Positions.data());
  glNormalPointer(GL_FLOAT, 0, Object.Normals.data());
  glTexCoordPointer(2, GL_FLOAT, 0, Object.TexCoords.data());
  // The opaque batches without the faces repeated later, where there are any.
  const bool dropped = !Blended && Object.DrawnBatches.size() == Object.OpaqueBatches && Object.OpaqueBatches > 0;
  const std::vector<TSceneBatch>& batches = dropped ? Object.DrawnBatches : Object.Batches;
  const uint32_t* indices = dropped ? Object.DrawnIndices.data() : Object.Indices.data();
  for (size_t b = From; b < To; ++b) {
    const TSceneBatch& batch = batches[b];
    const TSceneMaterial& material = Scene.MaterialAt(batch.Material);
    ApplyMaterial(material);
    if (Blended) {
      if (material.TwoSided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
      }
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.CornerCount), GL_UNSIGNED_INT,
                   indices + batch.FirstCorner);
  }
  glPopName();
  Object.Source->Transforms->Pop();
}

// True when the column-major Matrix mirrors space (its upper 3x3 part has a
// negative determinant).
bool Mirrors(const float* Matrix) {
  const auto at = [Matrix](int Row, int Column) { return static_cast<double>(Matrix[Column * 4 + Row]); };
  const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                     at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                     at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
  return det < 0;
}

// Runs DrawIt inside Matrix, or as it is without one. A mirroring placement
// turns the triangles' corners from counter-clockwise to clockwise on the
// screen; the front faces are then the clockwise ones, or the mirrored part
// is lit and culled from behind.
template <typename TDraw>
void Placed(const float* Matrix, TDraw&& DrawIt) {
  if (Matrix == nullptr) {
    DrawIt();
    return;
  }
  const bool mirrors = Mirrors(Matrix);
  glPushMatrix();
  glMultMatrixf(Matrix);
  if (mirrors) glFrontFace(GL_CW);
  DrawIt();
  if (mirrors) glFrontFace(GL_CCW);
  glPopMatrix();
}

// Opaque batches of every object, then the blended ones; ObjectAt(i) and
// MatrixAt(i) (null: none) give the i-th object drawn.
template <typename TObjectAt, typename TMatrixAt>
void DrawEach(const TAuthoredScene& Scene, size_t Count, TObjectAt&& ObjectAt, TMatrixAt&& MatrixAt) {
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  bool anyTransparent = false;
  for (size_t i = 0; i < Count; ++i) {
    const TSceneObject& object = ObjectAt(i);
    Placed(MatrixAt(i), [&] { DrawBatches(Scene, object, 0, object.OpaqueBatches, false); });
    anyTransparent = anyTransparent || object.OpaqueBatches < object.Batches.size();
  }
  if (anyTransparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glCullFace(GL_BACK);
    for (size_t i = 0; i < Count; ++i) {
      const TSceneObject& object = ObjectAt(i);
      Placed(MatrixAt(i), [&] { DrawBatches(Scene, object, object.OpaqueBatches, object.Batches.size(), true); });
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // What the batches changed that others may not expect.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void TAuthoredScene::Draw() const {
  DrawEach(*this, Objects.size(), [this](size_t I) -> const TSceneObject& { return Objects[I]; },
           [](size_t) -> const float* { return nullptr; });
}

void TAuthoredScene::Draw(const std::vector<TPlacement>& Placements) const {
  std::vector<TPlacement> placed;
  placed.reserve(Placements.size());
  for (const TPlacement& placement : Placements) {
    if (placement.Object < Objects.size()) placed.push_back(placement);
  }
  DrawEach(*this, placed.size(), [this, &placed](size_t I) -> const TSceneObject& { return Objects[placed[I].Object]; },
           [&placed](size_t I) -> const float* { return placed[I].Matrix.data(); });
}
