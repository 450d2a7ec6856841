// The benchmark's input files. Big lists are written straight into their
// chunk's data, then wrapped by the chunk writer, so making the 67 MB model
// takes a fraction of a second.
#include "BenchInputs.h"

#include <jpeglib.h>  // Required for: the JPEG encoder

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ChunkWriter.h"

namespace bench {

using chunkwriter::Bytes;
using chunkwriter::Chunk;

namespace {

// Grid of every object: 257 x 255 = 65535 vertices.
constexpr int kColumns = 257;
constexpr int kRows = 255;
static_assert(kColumns * kRows == kObjectVertices);

void PutU16(Bytes& Out, uint16_t V) {
  Out.push_back(static_cast<uint8_t>(V));
  Out.push_back(static_cast<uint8_t>(V >> 8));
}
void PutU32(Bytes& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
void PutF32(Bytes& Out, float V) {
  uint32_t bits;
  std::memcpy(&bits, &V, 4);
  PutU32(Out, bits);
}

struct TMaterialSpec {
  const char* Name;
  uint8_t Ambient[3], Diffuse[3], Specular[3];
  uint16_t Shininess, Transparency;
};
constexpr TMaterialSpec kMaterials[] = {
    {"Hull", {40, 40, 48}, {150, 160, 175}, {230, 230, 230}, 60, 0},
    {"Trim", {30, 10, 10}, {180, 40, 30}, {120, 120, 120}, 30, 0},
    {"Glass", {10, 20, 30}, {60, 110, 160}, {255, 255, 255}, 90, 40},
    {"Rubber", {10, 10, 10}, {25, 25, 25}, {40, 40, 40}, 5, 0},
};

Bytes MaterialChunk(const TMaterialSpec& M) {
  using namespace chunkwriter;
  return Chunk(0xAFFF, {Chunk(0xA000, Str(M.Name)),
                        Chunk(0xA010, {Color24(M.Ambient[0], M.Ambient[1], M.Ambient[2])}),
                        Chunk(0xA020, {Color24(M.Diffuse[0], M.Diffuse[1], M.Diffuse[2])}),
                        Chunk(0xA030, {Color24(M.Specular[0], M.Specular[1], M.Specular[2])}),
                        Chunk(0xA040, {PercentInt(M.Shininess)}), Chunk(0xA050, {PercentInt(M.Transparency)})});
}

// A gently waved sheet standing upright, facing the viewer's camera, in cell
// Index of a 6 x 5 arrangement. File axes are Z-up.
Bytes VertexChunk(int Index) {
  const float left = -66.0f + 22.0f * static_cast<float>(Index % 6);
  const float bottom = 1.0f + 12.0f * static_cast<float>((Index / 6) % 5);
  Bytes data;
  data.reserve(2 + 12 * kObjectVertices);
  PutU16(data, kObjectVertices);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const float u = static_cast<float>(c) / (kColumns - 1);
      const float v = static_cast<float>(r) / (kRows - 1);
      PutF32(data, left + 20.0f * u);
      PutF32(data, 1.5f * std::sin(9.0f * u + 3.0f * static_cast<float>(Index)) * std::cos(7.0f * v));
      PutF32(data, bottom + 10.0f * v);
    }
  }
  return Chunk(0x4110, data);
}

Bytes TexCoordChunk() {
  Bytes data;
  data.reserve(2 + 8 * kObjectVertices);
  PutU16(data, kObjectVertices);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      PutF32(data, static_cast<float>(c) / (kColumns - 1));
      PutF32(data, static_cast<float>(r) / (kRows - 1));
    }
  }
  return Chunk(0x4140, data);
}

// 65535 faces naming every vertex: one triangle in each of the grid's 65024
// cells, then the other triangle of 511 cells, counted from the top row of
// cells, which also reaches the one corner the first set misses.
Bytes FaceChunk(const std::string& MaterialName) {
  Bytes data;
  data.reserve(2 + 8 * kObjectFaces + 16 + 2 * kObjectFaces + 6 + 4 * kObjectFaces + 6);
  PutU16(data, kObjectFaces);
  auto at = [](int R, int C) { return static_cast<uint16_t>(R * kColumns + C); };
  int faces = 0;
  for (int r = 0; r + 1 < kRows; ++r) {
    for (int c = 0; c + 1 < kColumns; ++c, ++faces) {
      PutU16(data, at(r, c));
      PutU16(data, at(r, c + 1));
      PutU16(data, at(r + 1, c + 1));
      PutU16(data, 7);
    }
  }
  for (int i = 0; faces < kObjectFaces; ++i, ++faces) {
    const int r = kRows - 2 - i / (kColumns - 1);
    const int c = i % (kColumns - 1);
    PutU16(data, at(r, c));
    PutU16(data, at(r + 1, c + 1));
    PutU16(data, at(r + 1, c));
    PutU16(data, 7);
  }
  // Material group: every face.
  Bytes group = chunkwriter::Str(MaterialName);
  PutU16(group, kObjectFaces);
  for (int f = 0; f < kObjectFaces; ++f) PutU16(group, static_cast<uint16_t>(f));
  chunkwriter::Append(data, Chunk(0x4130, group));
  // Smoothing groups: one 32-bit mask per face.
  Bytes smoothing;
  smoothing.reserve(4 * kObjectFaces);
  for (int f = 0; f < kObjectFaces; ++f) PutU32(smoothing, 1u << (f / 4096 % 32));
  chunkwriter::Append(data, Chunk(0x4150, smoothing));
  return Chunk(0x4120, data);
}

// The local axes of the mesh: identity, no offset.
Bytes LocalAxesChunk() {
  Bytes data;
  const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (float v : m) PutF32(data, v);
  return Chunk(0x4160, data);
}

Bytes ObjectChunk(int Index) {
  char name[16];
  std::snprintf(name, sizeof name, "Part%02d", Index + 1);
  const auto& material = kMaterials[static_cast<size_t>(Index) % std::size(kMaterials)];
  Bytes mesh = VertexChunk(Index);
  chunkwriter::Append(mesh, TexCoordChunk());
  chunkwriter::Append(mesh, LocalAxesChunk());
  chunkwriter::Append(mesh, FaceChunk(material.Name));
  Bytes data = chunkwriter::Str(name);
  chunkwriter::Append(data, Chunk(0x4100, mesh));
  return Chunk(0x4000, data);
}

}  // namespace

std::vector<uint8_t> MakeModelFile(int ObjectCount) {
  Bytes editor = Chunk(0x3D3E, chunkwriter::U32(3));
  for (const auto& m : kMaterials) chunkwriter::Append(editor, MaterialChunk(m));
  for (int i = 0; i < ObjectCount; ++i) chunkwriter::Append(editor, ObjectChunk(i));
  Bytes main = chunkwriter::Cat({Chunk(0x0002, chunkwriter::U32(3)), Chunk(0x3D3D, editor)});
  return Chunk(0x4D4D, main);
}

std::vector<uint8_t> MakeSmoothingSetsFile() {
  // One triangle named 65535 times, each face with a mask of its own: every
  // one of the three vertices is where 65535 smoothing sets meet.
  Bytes vertices;
  PutU16(vertices, 3);
  for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) PutF32(vertices, v);
  Bytes faces;
  PutU16(faces, kObjectFaces);
  for (int f = 0; f < kObjectFaces; ++f) {
    for (uint16_t v : {0, 1, 2, 7}) PutU16(faces, v);
  }
  Bytes smoothing;
  for (uint32_t f = 1; f <= kObjectFaces; ++f) PutU32(smoothing, f * 2654435761u == 0 ? 1u : f * 2654435761u);
  chunkwriter::Append(faces, Chunk(0x4150, smoothing));
  Bytes mesh = chunkwriter::Cat({Chunk(0x4110, vertices), Chunk(0x4120, faces)});
  Bytes object = chunkwriter::Str("sets");
  chunkwriter::Append(object, Chunk(0x4100, mesh));
  Bytes editor = chunkwriter::Cat({Chunk(0x3D3E, chunkwriter::U32(3)), Chunk(0x4000, object)});
  return Chunk(0x4D4D, chunkwriter::Cat({Chunk(0x0002, chunkwriter::U32(3)), Chunk(0x3D3D, editor)}));
}

std::vector<uint8_t> MakePictureBgr() {
  // The lower half in smooth bands (runs of 4 equal pixels for the TGA
  // run-length coder), the upper half in noise (raw packets); a grid of
  // squares over both keeps JPEG honest.
  std::vector<uint8_t> bgr(static_cast<size_t>(kImageSide) * kImageSide * 3);
  uint32_t noise = 12345;
  for (int y = 0; y < kImageSide; ++y) {
    for (int x = 0; x < kImageSide; ++x) {
      uint8_t* p = &bgr[(static_cast<size_t>(y) * kImageSide + static_cast<size_t>(x)) * 3];
      const bool square = ((x / 64) + (y / 64)) % 2 == 0;
      uint8_t r = static_cast<uint8_t>(x >> 2), g = static_cast<uint8_t>(y >> 2), b = square ? 200 : 40;
      if (y >= kImageSide / 2) {
        noise = noise * 1664525u + 1013904223u;
        r = static_cast<uint8_t>(r ^ ((noise >> 24) & 0x1F));
        g = static_cast<uint8_t>(g ^ ((noise >> 16) & 0x1F));
      }
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  return bgr;
}

std::vector<uint8_t> MakeBmpFile(const std::vector<uint8_t>& Bgr) {
  const uint32_t pixelBytes = static_cast<uint32_t>(Bgr.size());
  Bytes out = {'B', 'M'};
  PutU32(out, 54 + pixelBytes);
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, kImageSide);
  PutU32(out, kImageSide);
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);  // no compression
  PutU32(out, pixelBytes);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, 0);
  PutU32(out, 0);
  chunkwriter::Append(out, Bgr);
  return out;
}

std::vector<uint8_t> MakeTgaFile(const std::vector<uint8_t>& Bgr, bool RunLength) {
  Bytes out = {0, 0, static_cast<uint8_t>(RunLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  PutU16(out, kImageSide);
  PutU16(out, kImageSide);
  out.push_back(24);
  out.push_back(0);  // origin at the lower left
  if (!RunLength) {
    chunkwriter::Append(out, Bgr);
    return out;
  }
  // Packets never cross a row: a run packet for 2 or more equal pixels, a raw
  // packet for the rest, at most 128 pixels each.
  const size_t rowPixels = kImageSide;
  auto same = [&](size_t A, size_t B) { return std::memcmp(&Bgr[A * 3], &Bgr[B * 3], 3) == 0; };
  for (size_t row = 0; row < static_cast<size_t>(kImageSide); ++row) {
    size_t i = row * rowPixels;
    const size_t end = i + rowPixels;
    while (i < end) {
      size_t run = 1;
      while (i + run < end && run < 128 && same(i, i + run)) ++run;
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        out.insert(out.end(), &Bgr[i * 3], &Bgr[i * 3] + 3);
        i += run;
        continue;
      }
      size_t raw = 1;
      while (i + raw < end && raw < 128 && !(i + raw + 1 < end && same(i + raw, i + raw + 1))) ++raw;
      out.push_back(static_cast<uint8_t>(raw - 1));
      out.insert(out.end(), &Bgr[i * 3], &Bgr[(i + raw) * 3]);
      i += raw;
    }
  }
  return out;
}

std::vector<uint8_t> MakeJpegFile(const std::vector<uint8_t>& Bgr) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kImageSide;
  cinfo.image_height = kImageSide;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // JPEG stores the top row first; Bgr holds the bottom row first.
    const size_t row = kImageSide - 1 - cinfo.next_scanline;
    JSAMPROW line = const_cast<JSAMPROW>(&Bgr[row * kImageSide * 3]);
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

std::vector<uint8_t> ReadWholeFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!in) return {};
  return bytes;
}

bool WriteIfChanged(const std::string& Path, const std::vector<uint8_t>& Content) {
  if (ReadWholeFile(Path) == Content) return true;  // keeps the page cache warm
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Content.data()), static_cast<std::streamsize>(Content.size()));
  return static_cast<bool>(out);
}

std::string ModelPath(const std::string& Folder, int ObjectCount) {
  return Folder + "/model" + std::to_string(ObjectCount) + ".3ds";
}

std::string ImagePath(const std::string& Folder, const std::string& Name) { return Folder + "/" + Name; }

bool MakeInputs(const std::string& Folder) {
  // A stamp names the generator's version; while it matches, the files are
  // those this generator makes and are left alone (and warm in the cache).
  constexpr const char* kStamp = "bench inputs 2\n";
  const std::string stampPath = Folder + "/inputs.stamp";
  const std::vector<uint8_t> stamp(kStamp, kStamp + std::strlen(kStamp));
  std::error_code error;
  std::filesystem::create_directories(Folder, error);
  if (ReadWholeFile(stampPath) == stamp) return true;
  bool ok = true;
  for (int count : {1, 10, 30}) ok = WriteIfChanged(ModelPath(Folder, count), MakeModelFile(count)) && ok;
  ok = WriteIfChanged(Folder + "/" + kSmoothingSetsName, MakeSmoothingSetsFile()) && ok;
  const std::vector<uint8_t> bgr = MakePictureBgr();
  ok = WriteIfChanged(ImagePath(Folder, "picture.bmp"), MakeBmpFile(bgr)) && ok;
  ok = WriteIfChanged(ImagePath(Folder, "picture.jpg"), MakeJpegFile(bgr)) && ok;
  ok = WriteIfChanged(ImagePath(Folder, "picture.tga"), MakeTgaFile(bgr, false)) && ok;
  ok = WriteIfChanged(ImagePath(Folder, "picture_rle.tga"), MakeTgaFile(bgr, true)) && ok;
  return ok && WriteIfChanged(stampPath, stamp);
}

}  // namespace bench
