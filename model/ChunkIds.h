// Chunk IDs of the 3DS format that the loader reads.
#pragma once

#include <cstdint>

namespace ChunkId {
// The root chunk's ID: LoadFromFile fails unless the file's first header carries it.
constexpr uint16_t Main = 0x4D4D;
constexpr uint16_t Version = 0x0002;
constexpr uint16_t Editor = 0x3D3D;
constexpr uint16_t MeshVersion = 0x3D3E;
constexpr uint16_t NamedObject = 0x4000;
constexpr uint16_t TriangleMesh = 0x4100;
constexpr uint16_t VertexList = 0x4110;
constexpr uint16_t FaceList = 0x4120;
constexpr uint16_t FaceMaterialGroup = 0x4130;
constexpr uint16_t TexCoords = 0x4140;
constexpr uint16_t SmoothingGroups = 0x4150;
constexpr uint16_t LocalAxes = 0x4160;
// A material chunk, read sub-chunk by sub-chunk by TMaterial::ReadChunks.
constexpr uint16_t Material = 0xAFFF;
constexpr uint16_t MaterialName = 0xA000;
constexpr uint16_t Ambient = 0xA010;
constexpr uint16_t Diffuse = 0xA020;
constexpr uint16_t Specular = 0xA030;
constexpr uint16_t Shininess = 0xA040;
constexpr uint16_t Transparency = 0xA050;
// Read by the same ReadChunks recursion as its material, unless already at kMaxChunkDepth, where
// it is skipped.
constexpr uint16_t TextureMap = 0xA200;
// Loading this name loads its texture at once; a texture error shows one message box and the load
// goes on.
constexpr uint16_t MapFileName = 0xA300;
// Nested value types: ColorF holds three floats clamped to 0..1, Color24 three bytes, PercentInt
// two little-endian bytes, PercentFloat one float.
constexpr uint16_t ColorF = 0x0010;
constexpr uint16_t Color24 = 0x0011;
constexpr uint16_t LinColor24 = 0x0012;
constexpr uint16_t PercentInt = 0x0030;
constexpr uint16_t PercentFloat = 0x0031;
// Read only for what the loader records beside its own fields.
constexpr uint16_t LinColorF = 0x0013;
constexpr uint16_t TwoSided = 0xA081;
// Map parameters are recorded only; a float that is not finite or does not fit leaves the recorded
// value unchanged.
constexpr uint16_t MapTiling = 0xA351;
constexpr uint16_t MapUScale = 0xA354;
constexpr uint16_t MapVScale = 0xA356;
constexpr uint16_t MapUOffset = 0xA358;
constexpr uint16_t MapVOffset = 0xA35A;
constexpr uint16_t MapRotation = 0xA35C;
constexpr uint16_t Keyframer = 0xB000;
constexpr uint16_t MasterScale = 0x0100;
constexpr uint16_t AmbientLight = 0x2100;
constexpr uint16_t Background = 0x1200;
constexpr uint16_t UseBackground = 0x1201;
constexpr uint16_t Light = 0x4600;
constexpr uint16_t Camera = 0x4700;
constexpr uint16_t SelfIllumPercent = 0xA084;
constexpr uint16_t Wire = 0xA085;
constexpr uint16_t Shading = 0xA100;
// These map IDs become TExtraMap::Kind.
constexpr uint16_t SpecularMap = 0xA204;
constexpr uint16_t OpacityMap = 0xA210;
constexpr uint16_t ReflectionMap = 0xA220;
constexpr uint16_t BumpMap = 0xA230;
constexpr uint16_t ShininessMap = 0xA33C;
constexpr uint16_t SelfIllumMap = 0xA33D;
}  // namespace ChunkId
