// T3DObject: one named mesh of a model, read from an object chunk (0x4000):
// vertices turned from the file's Z-up axes to Y-up, its bounding box, faces,
// texture coordinates and its own copy of the material its group names.
// Destroying an object deletes the texture name its material holds, so the
// OpenGL context must be current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Material.h"
#include "TransformList.h"
#include "Vectors.h"

class TChunk;

struct TTexCoord2f {
  float U = 0.0f;
  float V = 0.0f;
};

struct TFace3 {
  uint32_t A = 0;
  uint32_t B = 0;
  uint32_t C = 0;
};

enum TRenderMode : uint8_t { rmTriangles = 0, rmLines = 1, rmPoints = 2 };

class T3DObject {
 public:
  bool Visible = true;
  std::string Name;
  std::unique_ptr<TMaterial> Material;
  int32_t VertexCount = 0;
  int32_t TexCoordCount = 0;
  int32_t FaceCount = 0;
  int32_t Id = 0;
  TVec3f MaxPoint;
  TVec3f MinPoint;
  TVec3f Size;
  bool ShowBoundingBox = false;
  uint32_t PrimitiveMode = 0x0004;  // GL_TRIANGLES
  uint8_t RenderMode = rmTriangles;
  std::unique_ptr<TTransformList> Transforms;
  std::vector<TVec3f> Vertices;
  std::vector<TVec3f> Normals;
  std::vector<TTexCoord2f> TexCoords;
  std::vector<TFace3> Faces;
  // Recorded beside the fields above; drawing and normals never read them.
  // Every material group of the face list, in file order.
  std::vector<TMaterialGroup> MaterialGroups;
  // Smoothing bits of each face the smoothing chunk reaches; HasSmoothing
  // says the object had one.
  std::vector<uint32_t> SmoothingGroups;
  bool HasSmoothing = false;
  bool HasLocalAxes = false;
  TAxesMatrix LocalAxes = kIdentityAxes;

  T3DObject();
  virtual ~T3DObject();
  T3DObject(const T3DObject&) = delete;
  T3DObject& operator=(const T3DObject&) = delete;

  void SetRenderMode(uint8_t Mode);
  // Reads the rest of the object chunk after its name.
  void ReadChunks(TChunk& Chunk);
  void ReadVertices(TChunk& Chunk);
  void ReadFaces(TChunk& Chunk);
  void ReadMaterialGroup(TChunk& Chunk);
  void ReadTexCoords(TChunk& Chunk);
  void ReadSmoothingGroups(TChunk& Chunk);
  void ReadLocalAxes(TChunk& Chunk);
  // True when all three corners of Face index existing vertices. Faces that
  // name a vertex the object does not have are left out of the normals and of
  // drawing, so no array is ever read outside its bounds.
  bool FaceInRange(const TFace3& Face) const {
    const size_t count = Vertices.size();
    return Face.A < count && Face.B < count && Face.C < count;
  }
  void CalculateNormals();
  void Draw();
  void DrawBoundingBox();
};
