// The table of chunk names, sorted by ID for a binary search.
#include "ChunkNames.h"

#include <algorithm>
#include <iterator>

namespace {

// One table row pairing a chunk ID with its printable name; the name points to a string literal,
// so the pointer ChunkName returns stays valid for the whole program.
struct TNamedId {
  uint16_t ID;
  const char* Name;
};

// Rows must stay in strictly increasing ID order with no repeated ID, because ChunkName finds a
// row by binary search; the static_assert below stops the build otherwise.
constexpr TNamedId kNames[] = {
    {0x0002, "VERSION"},
    {0x0010, "COLOR_F"},
    {0x0011, "COLOR_24"},
    {0x0012, "LIN_COLOR_24"},
    {0x0013, "LIN_COLOR_F"},
    {0x0030, "INT_PERCENTAGE"},
    {0x0031, "FLOAT_PERCENTAGE"},
    {0x0100, "MASTER_SCALE"},
    {0x1100, "BIT_MAP"},
    {0x1200, "SOLID_BACKGROUND"},
    {0x1300, "V_GRADIENT"},
    {0x2100, "AMBIENT_LIGHT"},
    {0x2200, "FOG"},
    {0x2300, "DISTANCE_CUE"},
    {0x3D3D, "EDITOR"},
    {0x3D3E, "MESH_VERSION"},
    {0x4000, "NAMED_OBJECT"},
    {0x4010, "OBJECT_HIDDEN"},
    {0x4100, "TRIANGLE_MESH"},
    {0x4110, "VERTEX_LIST"},
    {0x4111, "VERTEX_FLAGS"},
    {0x4120, "FACE_LIST"},
    {0x4130, "FACE_MATERIAL_GROUP"},
    {0x4140, "TEXTURE_COORDS"},
    {0x4150, "SMOOTHING_GROUPS"},
    {0x4160, "LOCAL_AXES"},
    {0x4165, "MESH_COLOR"},
    {0x4170, "MESH_TEXTURE_INFO"},
    {0x4600, "LIGHT"},
    {0x4610, "SPOTLIGHT"},
    {0x4700, "CAMERA"},
    {0x4D4D, "MAIN"},
    {0xA000, "MATERIAL_NAME"},
    {0xA010, "AMBIENT"},
    {0xA020, "DIFFUSE"},
    {0xA030, "SPECULAR"},
    {0xA040, "SHININESS"},
    {0xA041, "SHININESS_STRENGTH"},
    {0xA050, "TRANSPARENCY"},
    {0xA052, "TRANSPARENCY_FALLOFF"},
    {0xA053, "REFLECTION_BLUR"},
    {0xA081, "TWO_SIDED"},
    {0xA084, "SELF_ILLUMINATION"},
    {0xA087, "WIRE_SIZE"},
    {0xA100, "SHADING"},
    {0xA200, "TEXTURE_MAP"},
    {0xA204, "SPECULAR_MAP"},
    {0xA210, "OPACITY_MAP"},
    {0xA220, "REFLECTION_MAP"},
    {0xA230, "BUMP_MAP"},
    {0xA300, "MAP_FILE_NAME"},
    {0xA33A, "TEXTURE_MAP_2"},
    {0xA33C, "SHININESS_MAP"},
    {0xA33D, "SELF_ILLUMINATION_MAP"},
    {0xA351, "MAP_TILING"},
    {0xA353, "MAP_BLUR"},
    {0xA354, "MAP_U_SCALE"},
    {0xA356, "MAP_V_SCALE"},
    {0xA358, "MAP_U_OFFSET"},
    {0xA35A, "MAP_V_OFFSET"},
    {0xA35C, "MAP_ROTATION"},
    {0xAFFF, "MATERIAL"},
    {0xB000, "KEYFRAMER"},
    {0xB002, "OBJECT_NODE"},
    {0xB008, "FRAMES"},
    {0xB00A, "KEYFRAMER_HEADER"},
};

// Compares each neighbouring pair at compile time; ">=" rejects a descending pair and also a
// repeated ID, so two rows for 0xA200 would fail the build.
constexpr bool SortedById() {
  for (size_t i = 1; i < std::size(kNames); ++i) {
    if (kNames[i - 1].ID >= kNames[i].ID) return false;
  }
  return true;
}
static_assert(SortedById(), "the name table must stay sorted by ID");

}  // namespace

const char* ChunkName(uint16_t ID) {
  // lower_bound gives the first row whose ID is not below the one asked for, in logarithmic time.
  const auto found =
      std::lower_bound(std::begin(kNames), std::end(kNames), ID, [](const TNamedId& E, uint16_t V) { return E.ID < V; });
  // A row is returned only on an exact ID match: 0x4001 lands on the 0x4010 row, which differs, so
  // the result is nullptr, and any ID above 0xB00A gives end.
  return found != std::end(kNames) && found->ID == ID ? found->Name : nullptr;
}

// These cases are written out by hand rather than taken from the table, so a map row added to
// kNames is not reported here unless a case is added too.
bool IsOtherMapKind(uint16_t ID) {
  switch (ID) {
    case 0xA204:
    case 0xA210:
    case 0xA220:
    case 0xA230:
    case 0xA33A:
    case 0xA33C:
    case 0xA33D:
      return true;
    default:
      return false;
  }
}
