// Mesh object construction, destruction and the readers of its chunks.
#include "Object3D.h"

#include <GL/gl.h>

#include "Chunk.h"

T3DObject::T3DObject() {
  SetRenderMode(rmTriangles);
  Material = std::make_unique<TMaterial>();
  Transforms = std::make_unique<TTransformList>();
  Visible = true;
}

T3DObject::~T3DObject() {
  Vertices = {};
  Normals = {};
  TexCoords = {};
  Faces = {};
  const GLuint texture = Material->TextureId;
  glDeleteTextures(1, &texture);
  Material.reset();
  Transforms.reset();
}

void T3DObject::SetRenderMode(uint8_t Mode) {
  RenderMode = Mode;
  switch (Mode) {
    case rmTriangles: PrimitiveMode = GL_TRIANGLES; break;
    case rmLines: PrimitiveMode = GL_LINES; break;
    case rmPoints: PrimitiveMode = GL_POINTS; break;
    default: break;
  }
}

// Placeholder until the mesh readers land: consumes the chunk.
void T3DObject::ReadChunks(TChunk& Chunk) { Chunk.Skip(); }
void T3DObject::ReadVertices(TChunk& Chunk) { Chunk.Skip(); }
void T3DObject::ReadFaces(TChunk& Chunk) { Chunk.Skip(); }
void T3DObject::ReadMaterialGroup(TChunk& Chunk) { Chunk.Skip(); }
void T3DObject::ReadTexCoords(TChunk& Chunk) { Chunk.Skip(); }
