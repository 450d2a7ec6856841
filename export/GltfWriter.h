// The glTF 2.0 document of an authored scene: one node and one mesh per
// object, one primitive per material batch, materials as metallic-roughness
// materials, and the pictures the model's maps loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "ImageEncode.h"

// One file of the result: the name it takes in the output folder and its bytes.
struct TGltfFile {
  std::string Name;
  std::vector<uint8_t> Bytes;
};

struct TGltfTarget {
  bool Binary = true;  // one self-contained .glb; else .gltf with a .bin and pictures beside it
  std::string Stem;    // file name without extension: "craft" gives craft.glb, or craft.gltf + craft.bin...
};

// What the document leaves out of the scene, for the converter's report.
struct TGltfReport {
  uint64_t FacesLeftOut = 0;   // faces with a corner whose position is not a finite number
  uint64_t NormalsMended = 0;  // vertex normals that were not of unit length
};

// The author's scene graph, when the document carries one (Y up, like the
// scene): nodes with their own transforms, the objects, cameras and lights
// they hold, and an animation sampled into LINEAR keys. Without nodes the
// document has one node per object, as the objects stand.
struct TGltfTransform {
  double Translation[3] = {0, 0, 0};
  double Rotation[4] = {0, 0, 0, 1};  // x, y, z, w; unit
  double Scale[3] = {1, 1, 1};
};

struct TGltfNode {
  std::string Name;
  int Parent = -1;  // an earlier or later node of the graph; -1 at the root
  int Object = -1;  // index into the scene's objects whose mesh it holds
  int Camera = -1, Light = -1;
  TGltfTransform Transform;
};

struct TGltfCamera {
  std::string Name;
  double Yfov = 0.8, AspectRatio = 0, Znear = 0.01, Zfar = 0;  // 0: none given
};

struct TGltfLight {
  std::string Name;
  bool Spot = false;
  double Color[3] = {1, 1, 1};
  double Intensity = 1, Range = 0;  // 0: no range
  double InnerCone = 0, OuterCone = 0.785398;  // spots, radians from the axis
};

// One node's translation (3 floats a key), rotation (4) or scale (3).
struct TGltfChannel {
  enum class TPath { Translation, Rotation, Scale };
  int Node = 0;
  TPath Path = TPath::Translation;
  std::vector<float> Values;
};

struct TGltfSceneGraph {
  std::vector<TGltfNode> Nodes;
  std::vector<TGltfCamera> Cameras;
  std::vector<TGltfLight> Lights;
  std::vector<float> Times;  // seconds, increasing; every channel has a key at each
  std::vector<TGltfChannel> Channels;
};

// The document, made once: its JSON text (written once, never read back),
// the buffer that text describes, and for a .gltf the pictures that go beside
// it. Its files are written from it as they are needed.
// The buffer (a multiple of 4 bytes; the pictures in it for a .glb) is kept
// as the pieces it is written from: the document's own bytes, and, where the
// holder of the objects' arrays keeps them alive with the document, those
// arrays read in place, so that a large model is not copied into one buffer
// before it is written.
struct TGltfPiece {
  const uint8_t* Data = nullptr;  // null: Owned from Offset on
  size_t Offset = 0;
  size_t Size = 0;
};

struct TGltfDocument {
  TGltfTarget Target;
  std::string Json;                  // without the container's padding
  std::vector<uint8_t> Owned;        // the buffer's bytes the document holds itself
  std::vector<TGltfPiece> BinPieces;  // the whole buffer, in order
  size_t BinSize = 0;
  std::shared_ptr<const void> Holds;  // what keeps the arrays read in place alive
  std::vector<TGltfFile> Pictures;    // .gltf only
};

// Takes the bytes of a file in order; false stops the writing.
using TByteSink = std::function<bool(const uint8_t* Data, size_t Size)>;

// One object as the writer reads it: its arrays borrowed, read in place from
// whoever holds them (an authored scene, or the headless library's scene), so
// that a large model is not copied once more before it goes into the buffer.
struct TGltfObject {
  std::string Name;
  bool HasTexCoords = false;  // the file gave texture coordinates
  const TVec3f* Positions = nullptr;
  size_t PositionCount = 0;
  const TVec3f* Normals = nullptr;
  size_t NormalCount = 0;
  const TTexCoord2f* TexCoords = nullptr;
  size_t TexCoordCount = 0;
  const uint32_t* Indices = nullptr;
  size_t IndexCount = 0;
  const TSceneBatch* Batches = nullptr;
  size_t BatchCount = 0;
};

// The objects of an authored scene, read in place (the scene must outlive them).
std::vector<TGltfObject> GltfObjectsOf(const TAuthoredScene& Scene);

// MakeGltf of Objects, with the materials of Scene (its own objects unused).
// With Holds, which keeps the objects' arrays alive (the document keeps it),
// the buffer reads those arrays in place wherever they go in as they stand;
// without it they are copied.
bool MakeGltfOf(const TAuthoredScene& Scene, const std::vector<TGltfObject>& Objects,
                const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target, TGltfDocument& Document,
                TGltfReport& Report, std::string& Error, const TGltfSceneGraph* Graph = nullptr,
                std::shared_ptr<const void> Holds = nullptr);

// Images: the encoded picture of each texture name the scene's materials hold;
// a textured material whose name is missing here is written untextured. A
// picture that several names hold (one map named by several materials) goes
// into the document once. False, with Error, when the document cannot be
// made (too large for the binary container).
// Graph, when given with nodes, replaces the node of each object.
bool MakeGltf(const TAuthoredScene& Scene, const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target,
              TGltfDocument& Document, TGltfReport& Report, std::string& Error, const TGltfSceneGraph* Graph = nullptr);

// The files Document is written as: the .glb; or the .gltf, its .bin when the
// buffer holds anything, and its pictures.
std::vector<std::string> GltfFileNames(const TGltfDocument& Document);
// Streams file Index of GltfFileNames(Document) to Sink; a .glb as its
// header, its JSON chunk and its BIN chunk, without a copy of the whole.
// False when Sink refuses a piece.
bool WriteGltfFile(const TGltfDocument& Document, size_t Index, const TByteSink& Sink);
// Every file of Document in memory, byte for byte what WriteGltfFile streams.
std::vector<TGltfFile> GltfFiles(const TGltfDocument& Document);

// MakeGltf and GltfFiles in one.
bool BuildGltf(const TAuthoredScene& Scene, const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target,
               std::vector<TGltfFile>& Files, TGltfReport& Report, std::string& Error,
               const TGltfSceneGraph* Graph = nullptr);

// Roughness from the scene's specular exponent n (clamped to OpenGL's 0..128):
// sqrt(2 / (n + 2)), the usual match of a Blinn-Phong exponent to GGX.
double RoughnessFromShininess(float Shininess);
