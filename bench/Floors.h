// The floors the product is measured against, all in this binary: the least
// work that gets a file's arrays, pixels or corners where they have to go.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class T3DModel;

namespace bench {

// One object's arrays as the floor copies them out of the file: the file's
// own records, faces widened to 32-bit indices.
struct TFloorObject {
  std::unique_ptr<float[]> Vertices;  // x, y, z
  std::unique_ptr<uint32_t[]> Faces;  // a, b, c
  std::unique_ptr<float[]> TexCoords; // u, v
  int VertexCount = 0;
  int FaceCount = 0;
  int TexCoordCount = 0;
};

// Reads the whole file with one system call, then walks its chunks in memory
// and copies every vertex, face and texture-coordinate array. Trusts the
// file (it only ever sees the benchmark's own inputs) beyond staying inside
// the bytes. Returns the objects found; empty when the file can't be read.
std::vector<TFloorObject> LoadFloor(const std::string& Path);

// The whole file in memory with one system call.
std::vector<uint8_t> ReadFileOnce(const std::string& Path);

// Every corner of every face of every object of Model between glBegin and
// glEnd, as glNormal3f, glColor3f (the material's diffuse colour) and
// glVertex3f, and nothing else.
void DrawBareLoop(const T3DModel& Model);

// Every floor below allocates its pixel buffer afresh, as a reader must.

// libjpeg's own decode of the JPEG file at Path, read into memory first:
// full size, its default output (8-bit RGB), top row first. Returns the
// pixel count; 0 on failure.
size_t DecodeJpegFloor(const std::string& Path);
// The same picture decoded straight into the texture buffer's form (RGBA,
// alpha 255, bottom row first) and uploaded: the least a JPEG texture costs.
bool JpegDecodeAndUploadFloor(const std::string& Path);

// The least a BMP or TGA texture costs: the file in memory, one copy of its
// pixels into the pixel buffer (from Decoded when given, for run-length
// encoded files, else from the file's tail), and, when Upload, the upload.
bool ImageCopyAndUploadFloor(const std::string& Path, int Width, int Height, int BytesPerPixel,
                             const std::vector<uint8_t>* Decoded, uint16_t Format, bool Upload = true);

}  // namespace bench
