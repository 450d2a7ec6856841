// The glTF 2.0 document of an authored scene: one node and one mesh per
// object, one primitive per material batch, materials as metallic-roughness
// materials, and the pictures the model's maps loaded.
#pragma once

#include <cstdint>
#include <map>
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

// Images: the encoded picture of each texture name the scene's materials hold;
// a textured material whose name is missing here is written untextured.
// False, with Error, when the document cannot be made (too large for the
// binary container, or the JSON library refuses it).
bool BuildGltf(const TAuthoredScene& Scene, const std::map<uint32_t, TEncodedImage>& Images, const TGltfTarget& Target,
               std::vector<TGltfFile>& Files, TGltfReport& Report, std::string& Error);

// Roughness from the scene's specular exponent n (clamped to OpenGL's 0..128):
// sqrt(2 / (n + 2)), the usual match of a Blinn-Phong exponent to GGX.
double RoughnessFromShininess(float Shininess);
