// makesample: writes the viewer's sample model, the spacecraft "Corvane", as
// 3D Studio writes its files, together with its three texture maps.
//
//   makesample OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/corvane.3ds, hull.bmp, canopy.jpg and maps/stripes.tga.
// The model names its maps "HULL.BMP", "CANOPY.JPG" and "MAPS\STRIPES.TGA",
// the way a Windows tool would, so that the viewer's name resolution (a
// backslash separates folders, letter case does not matter where the name is
// unique) is what finds them.
//
// The file: a main chunk holding the version (3), the editor chunk (mesh
// version first, master scale, five materials, eight named objects) and the
// keyframer chunk. Each material has ambient, diffuse and specular colours
// (a 24-bit colour chunk followed by its linear twin), shininess and
// transparency percentages and further chunks that the viewer skips; three
// of them have a texture map. Each object is a triangle mesh: vertices,
// texture coordinates, local axes and a face list whose material group and
// smoothing groups follow the face records. The geometry and its checks are
// in Craft.cpp, the maps in Images.cpp.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ChunkWriter.h"
#include "Craft.h"
#include "Images.h"

using namespace chunkwriter;
using namespace makesample;

namespace {

struct TRgb {
  uint8_t R, G, B;
};

struct TMaterialSpec {
  std::string Name;
  TRgb Ambient, Diffuse, Specular;
  uint16_t ShininessPercent;     // the viewer's exponent is 128 - 1.28 * this
  uint16_t TransparencyPercent;
  uint16_t SelfIllumPercent;
  std::string Map;               // texture map file name, or empty
};

// The linear-light twin (0x0012) of a 24-bit gamma colour (0x0011).
Bytes LinearColor24(const TRgb& C) {
  const auto linear = [](uint8_t V) {
    return static_cast<uint8_t>(std::lround(255.0 * std::pow(V / 255.0, 2.2)));
  };
  return Chunk(0x0012, Bytes{linear(C.R), linear(C.G), linear(C.B)});
}

Bytes ColorChunk(uint16_t Id, const TRgb& C) { return Chunk(Id, {Color24(C.R, C.G, C.B), LinearColor24(C)}); }

Bytes MaterialChunk(const TMaterialSpec& M) {
  Bytes data = Cat({Chunk(0xA000, Str(M.Name)),
                    ColorChunk(0xA010, M.Ambient),
                    ColorChunk(0xA020, M.Diffuse),
                    ColorChunk(0xA030, M.Specular),
                    Chunk(0xA040, {PercentInt(M.ShininessPercent)}),
                    Chunk(0xA041, {PercentInt(40)}),                    // shininess strength
                    Chunk(0xA050, {PercentInt(M.TransparencyPercent)}),
                    Chunk(0xA052, {PercentInt(0)}),                     // transparency falloff
                    Chunk(0xA053, {PercentInt(0)}),                     // reflection blur
                    Chunk(0xA084, {PercentInt(M.SelfIllumPercent)}),    // self-illumination
                    Chunk(0xA100, U16(3))});                            // Phong shading
  if (!M.Map.empty()) {
    Append(data, Chunk(0xA200, {PercentInt(100),
                                Chunk(0xA300, Str(M.Map)),
                                Chunk(0xA351, U16(0)),       // tiling flags
                                Chunk(0xA353, F32(0.07f))}));  // blur
  }
  return Chunk(0xAFFF, data);
}

// File coordinates are Z-up: the viewer turns (x, y, z) into (x, z, -y), so
// a world point (X, Y, Z) is written as (X, -Z, Y).
std::vector<float> FileXyz(const TVec& P) {
  return {static_cast<float>(P.X), static_cast<float>(-P.Z), static_cast<float>(P.Y)};
}

Bytes ObjectChunk(const TPart& Part) {
  std::vector<float> xyz;
  for (const TVec& v : Part.Vertices) {
    const std::vector<float> f = FileXyz(v);
    xyz.insert(xyz.end(), f.begin(), f.end());
  }
  std::vector<float> uv;
  for (const TUv& t : Part.TexCoords) {
    uv.push_back(static_cast<float>(t.U));
    uv.push_back(static_cast<float>(t.V));
  }
  std::vector<uint16_t> indices, faceNumbers;
  Bytes smoothing;
  for (size_t f = 0; f < Part.Faces.size(); ++f) {
    indices.insert(indices.end(), Part.Faces[f].begin(), Part.Faces[f].end());
    faceNumbers.push_back(static_cast<uint16_t>(f));
    Append(smoothing, U32(Part.SmoothingGroup));
  }
  // Local axes: identity axes (in file coordinates), origin at the part's centre.
  Bytes axes;
  for (float v : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}) Append(axes, F32(v));
  for (float v : FileXyz(Part.Centre)) Append(axes, F32(v));

  const Bytes faces = FaceList(indices, {MaterialGroup(Part.Material, faceNumbers), Chunk(0x4150, smoothing)});
  Bytes mesh = VertexList(xyz);
  if (Part.TexCoordsAfterFaceList) {
    Append(mesh, Chunk(0x4160, axes));
    Append(mesh, faces);
    Append(mesh, TexCoordList(uv));
  } else {
    Append(mesh, TexCoordList(uv));
    Append(mesh, Chunk(0x4160, axes));
    Append(mesh, faces);
  }
  Bytes data = Str(Part.Name);
  Append(data, Chunk(0x4100, mesh));
  return Chunk(0x4000, data);
}

// The keyframer: header, active segment, current frame and one node per
// object, which holds it still where its vertices are stored (its position
// key at its local axes' origin, as exporters write it); the viewer skips
// it whole.
Bytes KeyframerChunk(const std::vector<TPart>& Parts) {
  Bytes data = Cat({Chunk(0xB00A, Cat({U16(5), Str("CORVANE"), U32(100)})),
                    Chunk(0xB008, Cat({U32(0), U32(100)})),
                    Chunk(0xB009, U32(0))});
  for (size_t i = 0; i < Parts.size(); ++i) {
    Bytes position = Cat({U16(0), U32(0), U32(0), U32(1), U32(0), U16(0)});  // one key at frame 0, no spline parameters
    for (float v : FileXyz(Parts[i].Centre)) Append(position, F32(v));
    Append(data, Chunk(0xB002, {Chunk(0xB030, U16(static_cast<uint16_t>(i))),
                                Chunk(0xB010, Cat({Str(Parts[i].Name), U16(0x4000), U16(0), U16(0xFFFF)})),
                                Chunk(0xB013, Cat({F32(0), F32(0), F32(0)})), Chunk(0xB020, position)}));
  }
  return Chunk(0xB000, data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makesample OUTPUT_FOLDER\n");
    return 2;
  }
  try {
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out / "maps");

    const std::vector<TPart> parts = BuildCorvane();
    CheckWinding(parts);
    const TViewFit fit = FitInView(parts);
    if (fit.MaxNdc > 0.8 || fit.NearestDepth < 20 || fit.FarthestDepth > 250) {
      std::fprintf(stderr, "makesample: the craft does not sit well inside the view (ndc %.3f, depth %.1f to %.1f)\n",
                   fit.MaxNdc, fit.NearestDepth, fit.FarthestDepth);
      return 1;
    }

    const std::vector<TMaterialSpec> materials = {
        {"HULL_PANELS", {58, 58, 62}, {235, 235, 240}, {110, 110, 115}, 70, 0, 0, "HULL.BMP"},
        {"CANOPY_GLASS", {20, 30, 60}, {190, 215, 255}, {255, 255, 255}, 15, 35, 0, "CANOPY.JPG"},
        {"WING_STRIPES", {60, 60, 60}, {230, 230, 230}, {90, 90, 90}, 75, 0, 0, "MAPS\\STRIPES.TGA"},
        {"ENGINE_METAL", {40, 40, 46}, {96, 100, 112}, {200, 200, 210}, 40, 0, 0, ""},
        {"EXHAUST_GLOW", {255, 140, 40}, {255, 170, 60}, {60, 40, 20}, 50, 0, 80, ""},
    };

    Bytes editor = Cat({Chunk(0x3D3E, U32(3)), Chunk(0x0100, F32(1.0f))});
    for (const TMaterialSpec& m : materials) Append(editor, MaterialChunk(m));
    for (const TPart& p : parts) Append(editor, ObjectChunk(p));
    const Bytes file = Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor), KeyframerChunk(parts)});

    WriteFile((out / "corvane.3ds").string(), file);
    WriteFile((out / "hull.bmp").string(), EncodeBmp24(DrawHullPanels()));
    WriteFile((out / "canopy.jpg").string(), EncodeJpeg(DrawCanopy(), 90));
    WriteFile((out / "maps" / "stripes.tga").string(), EncodeTgaRle24(DrawStripes()));

    size_t faces = 0;
    for (const TPart& p : parts) faces += p.Faces.size();
    std::printf("makesample: %s/corvane.3ds: %zu objects, %zu materials, %zu faces; view fit %.2f\n",
                out.string().c_str(), parts.size(), materials.size(), faces, fit.MaxNdc);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "makesample: %s\n", error.what());
    return 1;
  }
  return 0;
}
