// The floors: an in-memory chunk walk that copies the arrays, a bare
// immediate-mode loop, and the least work behind each kind of texture.
#include "Floors.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>  // Required for: DoNotOptimize()
#include <fcntl.h>     // Required for: open()
#include <jpeglib.h>   // Required for: the JPEG decoder
#include <sys/stat.h>  // Required for: fstat()
#include <unistd.h>    // Required for: read(), close()

#include <cstring>
#include <memory>

#include "Model.h"
#include "Object3D.h"
#include "Textures.h"

namespace bench {

namespace {

// Both readers take little-endian values: bytes 0x34, 0x12 give 0x1234 here, and Get32 adds two
// more bytes at shifts 16 and 24.
uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }
uint32_t Get32(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
         static_cast<uint32_t>(P[3]) << 24;
}

// Walks the chunks in [Begin, End): containers are entered, arrays copied.
void WalkFloor(const uint8_t* Begin, const uint8_t* End, std::vector<TFloorObject>& Objects) {
  // Each chunk is a 6-byte header, a 16-bit id then a 32-bit length that counts the header too, so
  // a chunk's data starts 6 bytes in and the next chunk starts length bytes in.
  const uint8_t* at = Begin;
  while (End - at >= 6) {
    const uint16_t id = Get16(at);
    const uint32_t length = Get32(at + 2);
    // A length under 6 would never advance, and one past End would leave the bytes; either case
    // ends this level only, and the caller goes on with its own next chunk.
    if (length < 6 || length > static_cast<size_t>(End - at)) return;
    const uint8_t* data = at + 6;
    const uint8_t* next = at + length;
    switch (id) {
      case 0x4D4D:
      case 0x3D3D:
      case 0x4100:
        WalkFloor(data, next, Objects);
        break;
      // The data starts with a zero-terminated name; the object is pushed even without a
      // terminator, but then its children are not walked.
      case 0x4000: {
        const uint8_t* name = data;
        while (name < next && *name != 0) ++name;
        Objects.emplace_back();
        if (name < next) WalkFloor(name + 1, next, Objects);
        break;
      }
      case 0x4110:
      case 0x4140: {
        // Arrays go to the last object pushed, so any array before the first object is dropped, as
        // is a chunk too short to hold its 16-bit count.
        if (Objects.empty() || next - data < 2) break;
        const int count = Get16(data);
        // Three floats per record for 0x4110 and two for 0x4140: a count of 100 under 0x4110 needs
        // 300 floats, 1200 bytes after the count.
        const size_t floats = static_cast<size_t>(count) * (id == 0x4110 ? 3 : 2);
        if (static_cast<size_t>(next - data - 2) < floats * 4) break;
        auto copy = std::make_unique_for_overwrite<float[]>(floats);
        std::memcpy(copy.get(), data + 2, floats * 4);
        TFloorObject& object = Objects.back();
        // A second array chunk of the same kind replaces the object's earlier array.
        if (id == 0x4110) {
          object.Vertices = std::move(copy);
          object.VertexCount = count;
        } else {
          object.TexCoords = std::move(copy);
          object.TexCoordCount = count;
        }
        break;
      }
      case 0x4120: {
        if (Objects.empty() || next - data < 2) break;
        const int count = Get16(data);
        // Face records are 8 bytes, of which only the first three 16-bit indices are read; a count
        // of 10 needs 80 bytes after the count.
        if (static_cast<size_t>(next - data - 2) < static_cast<size_t>(count) * 8) break;
        auto faces = std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(count) * 3);
        const uint8_t* record = data + 2;
        for (int f = 0; f < count; ++f, record += 8) {
          faces[3 * f] = Get16(record);
          faces[3 * f + 1] = Get16(record + 2);
          faces[3 * f + 2] = Get16(record + 4);
        }
        Objects.back().Faces = std::move(faces);
        Objects.back().FaceCount = count;
        break;
      }
      default:
        break;
    }
    at = next;
  }
}

// jpeg_mem_src keeps a pointer into Bytes, so the vector must outlive this object; the error
// manager is set before the decompressor is created, as libjpeg requires.
struct TJpegSource {
  jpeg_decompress_struct Info{};
  jpeg_error_mgr Errors{};
  explicit TJpegSource(const std::vector<uint8_t>& Bytes) {
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, Bytes.data(), static_cast<unsigned long>(Bytes.size()));
  }
  ~TJpegSource() { jpeg_destroy_decompress(&Info); }
};

}  // namespace

// An unreadable file, an empty file and a short read all give an empty vector.
std::vector<uint8_t> ReadFileOnce(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  std::vector<uint8_t> bytes;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    bytes.resize(static_cast<size_t>(info.st_size));
    // A read returning fewer bytes than fstat reported, or -1, clears the vector so the caller
    // sees a failure rather than partial bytes.
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) bytes.clear();
  }
  ::close(fd);
  return bytes;
}

std::vector<TFloorObject> LoadFloor(const std::string& Path) {
  const std::vector<uint8_t> bytes = ReadFileOnce(Path);
  std::vector<TFloorObject> objects;
  WalkFloor(bytes.data(), bytes.data() + bytes.size(), objects);
  return objects;
}

// The colour is sent with every corner, not once per object, so each corner does the same three
// calls.
void DrawBareLoop(const T3DModel& Model) {
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& object = *Model.Objects(i);
    const TRGBAColor colour = object.Material->Diffuse->Color;
    const TVec3f* vertices = object.Vertices.data();
    const TVec3f* normals = object.Normals.data();
    glBegin(GL_TRIANGLES);
    for (const TFace3& face : object.Faces) {
      // Face indices go straight into both arrays, so every index must lie within both the vertex
      // and the normal arrays.
      for (const uint32_t k : {face.A, face.B, face.C}) {
        glNormal3f(normals[k].X, normals[k].Y, normals[k].Z);
        glColor3f(colour.R, colour.G, colour.B);
        glVertex3f(vertices[k].X, vertices[k].Y, vertices[k].Z);
      }
    }
    glEnd();
  }
}

size_t DecodeJpegFloor(const std::string& Path) {
  const std::vector<uint8_t> bytes = ReadFileOnce(Path);
  if (bytes.empty()) return 0;
  TJpegSource jpeg(bytes);
  jpeg_read_header(&jpeg.Info, TRUE);
  jpeg_start_decompress(&jpeg.Info);
  // A stride is one output row: 640 pixels wide with 3 components gives 1920 bytes.
  const size_t stride = static_cast<size_t>(jpeg.Info.output_width) * jpeg.Info.output_components;
  auto rgb = std::make_unique_for_overwrite<uint8_t[]>(stride * jpeg.Info.output_height);
  while (jpeg.Info.output_scanline < jpeg.Info.output_height) {
    JSAMPROW row = &rgb[stride * jpeg.Info.output_scanline];
    // Each call reads one row and advances output_scanline, which both ends the loop and picks the
    // row the next call writes.
    jpeg_read_scanlines(&jpeg.Info, &row, 1);
  }
  jpeg_finish_decompress(&jpeg.Info);
  return static_cast<size_t>(jpeg.Info.output_width) * jpeg.Info.output_height;
}

bool JpegDecodeAndUploadFloor(const std::string& Path) {
  const std::vector<uint8_t> bytes = ReadFileOnce(Path);
  if (bytes.empty()) return false;
  TJpegSource jpeg(bytes);
  jpeg_read_header(&jpeg.Info, TRUE);
  // JCS_EXT_RGBA is libjpeg-turbo's output with a fourth byte of 255 per pixel, matching the
  // GL_RGBA upload.
  jpeg.Info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&jpeg.Info);
  const uint32_t width = jpeg.Info.output_width, height = jpeg.Info.output_height;
  auto rgba = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(width) * height * 4);
  while (jpeg.Info.output_scanline < height) {
    // Rows are written bottom up: with height 480, scanline 0 lands at row 479, at byte 479 ×
    // width × 4.
    JSAMPROW row = &rgba[static_cast<size_t>(height - 1 - jpeg.Info.output_scanline) * width * 4];
    jpeg_read_scanlines(&jpeg.Info, &row, 1);
  }
  jpeg_finish_decompress(&jpeg.Info);
  GLuint texture = UploadTexture(static_cast<uint16_t>(width), static_cast<uint16_t>(height), GL_RGBA, rgba.get());
  // The texture is freed at once, so repeated runs do not pile up textures.
  glDeleteTextures(1, &texture);
  return true;
}

bool ImageCopyAndUploadFloor(const std::string& Path, int Width, int Height, int BytesPerPixel,
                             const std::vector<uint8_t>* Decoded, uint16_t Format, bool Upload) {
  const size_t pixelBytes = static_cast<size_t>(Width) * static_cast<size_t>(Height) * static_cast<size_t>(BytesPerPixel);
  const std::vector<uint8_t> bytes = ReadFileOnce(Path);
  const uint8_t* source = nullptr;
  // Decoded wins when it holds enough bytes; otherwise the pixels are taken as the file's last
  // pixelBytes: 256 × 256 × 3 is 196608, so a 196626-byte file is read from offset 18.
  if (Decoded != nullptr && Decoded->size() >= pixelBytes) {
    source = Decoded->data();
  } else if (bytes.size() >= pixelBytes) {
    source = bytes.data() + (bytes.size() - pixelBytes);
  } else {
    return false;
  }
  auto pixels = std::make_unique_for_overwrite<uint8_t[]>(pixelBytes);
  std::memcpy(pixels.get(), source, pixelBytes);
  // DoNotOptimize keeps the copy from being dropped when Upload is false and nothing else reads
  // the buffer.
  benchmark::DoNotOptimize(pixels.get());
  if (!Upload) return true;
  GLuint texture = UploadTexture(static_cast<uint16_t>(Width), static_cast<uint16_t>(Height), Format, pixels.get());
  glDeleteTextures(1, &texture);
  return true;
}

}  // namespace bench
