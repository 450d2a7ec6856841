// inspect3ds --chunks run as a program: the tree on standard output, a
// mis-sized chunk marked with the rest of the tree after it, and the exit
// status with the reason on standard error when there is no tree to show.
#include <gtest/gtest.h>

#include <string>

#include "ChunkWriter.h"
#include "ToolRun.h"

namespace {

using namespace chunkwriter;

class ChunksTool : public toolrun::TToolTest {};

TEST_F(ChunksTool, MisSizedChunkIsMarkedAndTheRestIsPrinted) {
  // The first object's mesh claims 394 bytes more than the object holds.
  const Bytes file = Model3ds({NamedObject("first", {ChunkWithLength(0x4100, 420, VertexList({1, 2, 3}))}),
                               NamedObject("second", {Chunk(0x4100, {VertexList({4, 5, 6})})})});
  const std::string path = Write("damaged.3ds", file);
  const toolrun::TRun run = toolrun::Run(INSPECT3DS_PATH, "--chunks '" + path + "'");
  ASSERT_EQ(run.Exit, 0) << run.Error;
  EXPECT_EQ(run.Error, "");
  const std::string expected =
      "00000000  4D4D MAIN  length 109\n"
      "00000006    0002 VERSION  length 10  version 3\n"
      "00000010    3D3D EDITOR  length 93\n"
      "00000016      3D3E MESH_VERSION  length 10  [consumed unread: the editor's first sub-chunk]\n"
      "00000020      4000 NAMED_OBJECT  length 38  \"first\"\n"
      "0000002C        4100 TRIANGLE_MESH  length 420  [runs 394 bytes past its parent's end]  [runs 355 bytes past "
      "the file's end]  [read as length 26]\n"
      "00000032          4110 VERTEX_LIST  length 20  1 vertices\n"
      "00000046      4000 NAMED_OBJECT  length 39  \"second\"\n"
      "00000053        4100 TRIANGLE_MESH  length 26\n"
      "00000059          4110 VERTEX_LIST  length 20  1 vertices\n"
      "10 chunks, 1 marked, 1 skipped by the loader\n";
  EXPECT_EQ(run.Output, expected);
}

TEST_F(ChunksTool, ExitStatusAndReasons) {
  const std::string good = Write("good.3ds", Model3ds({}));
  const std::string notModel = Write("picture.bmp", Raw("BM this is no model"));
  struct Row {
    const char* name;
    std::string arguments;
    int status;
    const char* error;  // start of standard error
    bool output;        // anything on standard output
  };
  const Row rows[] = {
      {"a model", "--chunks '" + good + "'", 0, "", true},
      {"option after the file", "'" + good + "' --chunks", 0, "", true},
      {"missing file", "--chunks '" + Folder + "/missing.3ds'", 1, "inspect3ds: cannot open ", false},
      {"not a model", "--chunks '" + notModel + "'", 1, "inspect3ds: ", true},
      {"with --full", "--chunks --full '" + good + "'", 2, "usage: inspect3ds", false},
      {"no file", "--chunks", 2, "usage: inspect3ds", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const toolrun::TRun run = toolrun::Run(INSPECT3DS_PATH, row.arguments);
    EXPECT_EQ(run.Exit, row.status);
    EXPECT_EQ(run.Error.rfind(row.error, 0), 0u) << run.Error;
    EXPECT_EQ(!run.Output.empty(), row.output) << run.Output;
  }
}

}  // namespace
