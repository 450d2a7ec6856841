// The authored scene: a second, opt-in way of drawing a loaded model, as the
// file's author made it. Faces take the material of the group that lists
// them, corners take normals by smoothing group, transparent batches blend
// over opaque ones, and texture maps keep their scale, offset, rotation and
// tiling. It is built once from a loaded T3DModel and borrows from it: the
// model must outlive the scene and stay loaded (its texture names are used).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Unit3DS.h"
#include "Vectors.h"

// A material's texture map parameters, as read.
struct TMapTransform {
  uint16_t Tiling = 0;  // the map's tiling flags as stored
  float UScale = 1, VScale = 1, UOffset = 0, VOffset = 0;
  float Rotation = 0;  // degrees, as stored
  bool IsIdentity() const;
};

struct TSceneMaterial {
  std::string Name;  // empty for the default material
  TRGBAColor Ambient, Diffuse, Specular;  // typed colours (float chunks read as floats)
  float Shininess = 0;
  float Transparency = 1;  // 1 = opaque
  bool TwoSided = false;
  std::string TextureFile;
  bool HasTexture = false;  // map loaded
  uint32_t TextureId = 0;   // GL texture name from the loader; not owned
  bool HasMap = false;      // a texture map chunk was present
  TMapTransform Map;
  // Read by the glTF writer only: the texture's alpha is an opacity map,
  // and how much of its colour (percent) the material emits.
  bool OpacityMapped = false;
  float SelfIllum = 0;
  // Read by the glTF writer only: the self-illumination map's picture, the
  // emissive texture (0 = none); in the writer's pictures like TextureId.
  uint32_t SelfIllumTextureId = 0;
};

struct TSceneBatch {
  int32_t Material = -1;     // index into TAuthoredScene::Materials, -1 = DefaultMaterial
  uint32_t FirstCorner = 0;  // range in the object's Indices (3 corners a face)
  uint32_t CornerCount = 0;
};

// An object drawn with indexed vertex arrays. Its drawing vertices are the
// object's own vertices, at their own indices, followed by a vertex of its own
// for each other normal a vertex takes at some corner (where smoothing groups
// meet, and at flat faces). Most objects need none: then the arrays are the
// object's vertices with their smooth normals, and the indices its faces.
struct TSceneObject {
  static constexpr uint32_t kNotDrawn = 0xFFFFFFFFu;

  const T3DObject* Source = nullptr;  // borrowed from the model
  bool HasSmoothing = false;
  std::vector<int32_t> FaceMaterial;  // per face of Source: material index or -1
  std::vector<uint32_t> Smoothing;    // per face, 0 where no smoothing chunk
  // Drawing vertices: position, unit normal, texture coordinates ((0,0) where
  // the object has none for the vertex).
  std::vector<TVec3f> Positions, Normals;
  std::vector<TTexCoord2f> TexCoords;
  // Built with tails only: the normals of the drawing vertices added past the
  // object's own (Normals then holds the own vertices' alone).
  std::vector<TVec3f> AddedNormals;
  std::vector<uint32_t> SplitFrom;  // the object's vertex each added vertex repeats, in order
  // The drawing vertex of every corner of the drawn faces, grouped by batch.
  std::vector<uint32_t> Indices;
  // Per face of Source, its place among the drawn faces (Indices[3 * place]
  // on), or kNotDrawn for a face naming a vertex the object lacks. Empty when
  // every face is drawn in its own order.
  std::vector<uint32_t> FacePlace;
  std::vector<TSceneBatch> Batches;  // opaque batches first, then transparent
  size_t OpaqueBatches = 0;          // how many of Batches are opaque
  // For drawing only, made by TAuthoredScene::DropRepeatedFaces: the opaque
  // batches' corners without the faces a later opaque face of the object
  // repeats corner for corner, and one batch over them for each opaque batch.
  // Empty when the object repeats no face.
  std::vector<uint32_t> DrawnIndices;
  std::vector<TSceneBatch> DrawnBatches;

  // The normal of corner K (0..2) of face F of Source; zero for a face not drawn.
  TVec3f CornerNormal(size_t F, size_t K) const;
  // The object's vertex a drawing vertex was made from.
  uint32_t SourceVertex(uint32_t DrawingVertex) const;
};

class TAuthoredScene {
 public:
  static TAuthoredScene Build(const T3DModel& Model);  // after LoadFromFile; empty model ok
  // Fills object Index's drawing arrays (Positions, Normals, TexCoords,
  // Indices, Batches) from a build of the same file made elsewhere, or
  // returns false to have the object built here. Called once per object,
  // possibly on several threads at once.
  using TMadeObject = std::function<bool(size_t Index, TSceneObject& Object)>;
  // The scene of Model with the drawing arrays Made gives: materials and
  // sources from Model, no corner normals made twice. An object Made fills
  // keeps FaceMaterial, Smoothing, SplitFrom and FacePlace empty, so only
  // drawing reads it (not CornerNormal or SourceVertex).
  static TAuthoredScene Build(const T3DModel& Model, const TMadeObject& Made);
  // As Build, for a caller that copies each object's own vertices and
  // texture coordinates out of Model itself (the headless library, into its
  // own arrays): each object's Positions and TexCoords hold only the drawing
  // vertices added past the object's own, which saves copying the rest twice.
  // The own vertices' normals are taken out of Model's objects rather than
  // copied (Model is about to go): each object's Normals holds them, and
  // AddedNormals the normals of the vertices added. Smoothing is left empty
  // when the model's masks cover every face (they are read in place).
  // Indices and Batches are Build's.
  static TAuthoredScene BuildTails(T3DModel& Model);
  // As Build, on the calling thread alone: the work itself, without the
  // helper threads a large model otherwise gets (each helper's allocations
  // come from an arena of its own, fresh pages that cost CPU time).
  static TAuthoredScene BuildOnOneThread(const T3DModel& Model);
  TSceneMaterial DefaultMaterial;                      // OpenGL's default: ambient .2, diffuse .8, opaque
  std::vector<TSceneMaterial> Materials;               // every material of the file, file order
  std::vector<TSceneObject> Objects;                   // the model's objects, same order
  void Draw() const;                                   // vertex arrays, current GL context
  // Draws the objects Placements name, each through its matrix (column
  // major, multiplied onto the model-view matrix): the pose of a frame.
  struct TPlacement {
    size_t Object = 0;
    std::array<float, 16> Matrix{};
  };
  void Draw(const std::vector<TPlacement>& Placements) const;
  // Leaves out of the drawing every opaque face that a later opaque face of
  // its object repeats with the same drawing vertices in the same order.
  // Depth testing with less-or-equal, depth writes on and no blending, the
  // later face covers every pixel of the earlier one with its own colour, so
  // the picture stays the same; a file that stacks thousands of copies of a
  // face no longer makes the rasteriser fill them all. Only for the programs
  // that draw: the scene's own arrays are not changed.
  void DropRepeatedFaces();

  TAuthoredScene();

 private:
  static TAuthoredScene BuildWith(const T3DModel& Model, const TMadeObject& Made, bool Tails, unsigned MostThreads);

 public:
  // The material a batch or face names: Materials[Index], or DefaultMaterial for -1.
  const TSceneMaterial& MaterialAt(int32_t Index) const;
  // True when that material blends (its Transparency is below 1).
  bool IsTransparent(int32_t Index) const;
};
