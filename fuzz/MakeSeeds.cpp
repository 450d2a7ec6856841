// Writes the seed corpus of the model fuzz target: small well-formed models
// made with the chunk writer, some naming texture maps whose bytes follow the
// "#IMAGE#" separator. Arguments: output folder, then image files to pair with
// the models (their extension decides the map name).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ChunkWriter.h"
#include "FuzzSupport.h"

using namespace chunkwriter;

namespace {

// Writes Data whole to Path in binary. The stream is a temporary, so the file closes when the
// statement ends, and a failed open or write goes unreported.
void Write(const std::filesystem::path& Path, const Bytes& Data) {
  std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()),
                                              static_cast<std::streamsize>(Data.size()));
}

// The material's name and colour and percent subchunks. An empty Map leaves out the map subchunk,
// so the untextured seeds name no file.
Bytes MaterialChunk(const std::string& Name, const std::string& Map) {
  Bytes data = Cat({Chunk(0xA000, Str(Name)), Chunk(0xA010, {Color24(40, 40, 40), Chunk(0x0012, Bytes{40, 40, 40})}),
                    Chunk(0xA020, {Color24(200, 120, 60)}), Chunk(0xA030, {Color24(255, 255, 255)}),
                    Chunk(0xA040, {PercentInt(30)}), Chunk(0xA050, {PercentInt(0)})});
  if (!Map.empty()) Append(data, Chunk(0xA200, {PercentInt(100), Chunk(0xA300, Str(Map))}));
  return Chunk(0xAFFF, data);
}

// A 10 x 10 square in the y = 0 plane: four corners, two triangles (0,1,2 and 0,2,3) both given
// Material, and texture coordinates (0,0), (1,0), (1,1), (0,1), one per corner.
Bytes Quad(const std::string& Name, const std::string& Material) {
  return NamedObject(Name, {Chunk(0x4100, {VertexList({0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10}),
                                            FaceList({0, 1, 2, 0, 2, 3}, {MaterialGroup(Material, {0, 1}),
                                                                          Chunk(0x4150, Cat({U32(1), U32(1)}))}),
                                            TexCoordList({0, 0, 1, 0, 1, 1, 0, 1})})});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: makeseeds OUTPUT_FOLDER [IMAGE...]\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  // The fixed seeds need no images. The second also carries a chunk of raw bytes after its
  // objects.
  Write(out / "plain.3ds", Model3ds({MaterialChunk("paint", ""), Quad("quad", "paint")}));
  Write(out / "two-objects.3ds",
        Model3ds({MaterialChunk("a", ""), MaterialChunk("b", ""), Quad("one", "a"), Quad("two", "b")},
                 {Chunk(0xB000, Raw("keyframes"))}));
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path image = argv[i];
    std::ifstream in(image, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The map name keeps the image's extension: photo.png gives "map.png", and that extension
    // picks the reader in the fuzz target.
    Bytes seed = Model3ds({MaterialChunk("tex", "map" + image.extension().string()), Quad("quad", "tex")});
    // Model bytes, then the separator, then the image. Split in the fuzz target cuts them apart at
    // the first separator.
    Append(seed, Raw(fuzzsupport::kImageSeparator));
    Append(seed, bytes);
    // For example, textured-photo.png.3ds.
    Write(out / ("textured-" + image.filename().string() + ".3ds"), seed);
  }
  return 0;
}
