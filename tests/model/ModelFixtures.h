// Shared pieces of the model reader tests: chunk fixtures for materials and
// meshes, a loader over in-memory files, and a reader for one chunk read by
// hand so tests can check byte counts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "ChunkWriter.h"
#include "GlRecorder.h"
#include "TestSupport.h"
#include "TinyBmp.h"
#include "Unit3DS.h"

namespace modelfixtures {

using namespace chunkwriter;

inline Bytes MaterialChunk(const std::string& Name, std::initializer_list<Bytes> Children) {
  Bytes data = Chunk(0xA000, Str(Name));
  for (const Bytes& child : Children) Append(data, child);
  return Chunk(0xAFFF, data);
}
// A colour chunk (0xA010 ambient, 0xA020 diffuse, 0xA030 specular) with one
// 24-bit colour inside.
inline Bytes Colour(uint16_t Id, uint8_t R, uint8_t G, uint8_t B) { return Chunk(Id, {Color24(R, G, B)}); }
// A percentage chunk (0xA040 shininess, 0xA050 transparency) with one
// 16-bit percentage inside.
inline Bytes Percent(uint16_t Id, uint16_t P) { return Chunk(Id, {PercentInt(P)}); }
inline Bytes MapFile(const std::string& FileName) { return Chunk(0xA300, Str(FileName)); }
inline Bytes TextureMap(std::initializer_list<Bytes> Children) { return Chunk(0xA200, Children); }
inline Bytes Mesh(std::initializer_list<Bytes> Children) { return Chunk(0x4100, Children); }
// Data nested Depth times in chunks of Id.
inline Bytes Nested(uint16_t Id, int Depth, Bytes Inner) {
  for (int level = 0; level < Depth; ++level) Inner = Chunk(Id, Inner);
  return Inner;
}

// Loads models from in-memory files, collecting message boxes and GL calls.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { glrecord::Reset(); }
  bool Load(const Bytes& File) {
    Files.Add("model.3ds", File);
    return Model.LoadFromFile("model.3ds");
  }
  // The model's only object; the test fails (by exception) without one.
  T3DObject& Only() {
    EXPECT_EQ(Model.ObjectCount(), 1);
    if (Model.ObjectCount() < 1) throw std::runtime_error("the model has no object");
    return *Model.Objects(0);
  }
  TMemoryFiles Files;
  TMessageRecorder Messages;
  T3DModel Model;
};

// One chunk of a file read by hand: the header is read, and the test hands
// the reader to one handler and checks what it consumed.
class THandRead {
 public:
  THandRead(TMemoryFiles& Files, const Bytes& File) {
    Files.Add("hand.bin", File);
    Model.FileHandle = TFile::Open("hand.bin");
    Reader = std::make_unique<TChunk>(&Model);
    Reader->ReadHeader();
  }
  TChunk& Chunk() { return *Reader; }
  int64_t Position() const { return Model.FileHandle.Position(); }
  T3DModel Model;

 private:
  std::unique_ptr<TChunk> Reader;
};

}  // namespace modelfixtures
