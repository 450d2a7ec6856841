// The benchmark's input files, made on the spot in a folder of the build
// tree: 3DS models of 1, 10 and 30 objects at the format's limit of 65535
// vertices and 65535 faces each (with materials, material groups, smoothing
// groups and texture coordinates), and one 1024 x 1024 picture as BMP, JPEG,
// TGA and run-length encoded TGA. Everything is deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Vertices and faces of every generated object.
constexpr int kObjectVertices = 65535;
constexpr int kObjectFaces = 65535;
// Side of the generated pictures.
constexpr int kImageSide = 1024;

// The bytes of a model of ObjectCount objects.
std::vector<uint8_t> MakeModelFile(int ObjectCount);

// A crafted model: 65535 faces around three vertices, each face with a
// smoothing mask of its own (once minutes of corner normals), written into
// the folder as kSmoothingSetsName.
std::vector<uint8_t> MakeSmoothingSetsFile();
constexpr const char* kSmoothingSetsName = "smoothing-sets.3ds";

// The picture, 3 bytes per pixel blue, green, red, bottom row first: what a
// 24-bit BMP or TGA stores.
std::vector<uint8_t> MakePictureBgr();
std::vector<uint8_t> MakeBmpFile(const std::vector<uint8_t>& Bgr);
std::vector<uint8_t> MakeTgaFile(const std::vector<uint8_t>& Bgr, bool RunLength);
// Quality 90, top row first as JPEG stores it.
std::vector<uint8_t> MakeJpegFile(const std::vector<uint8_t>& Bgr);

// Writes Content to Path unless the file already holds exactly that.
bool WriteIfChanged(const std::string& Path, const std::vector<uint8_t>& Content);
std::vector<uint8_t> ReadWholeFile(const std::string& Path);

// Writes every input into Folder (created if missing). Paths are
// Folder + "/model1.3ds" and so on: see the names below.
bool MakeInputs(const std::string& Folder);
std::string ModelPath(const std::string& Folder, int ObjectCount);
std::string ImagePath(const std::string& Folder, const std::string& Name);  // "picture.bmp", ...

}  // namespace bench
