// The tools against what a stranger's files and a shared machine do to
// them: FIFOs where files should be, files of 2 GiB and more, the file-size
// limit while writing, workers killed while writing, names with control
// characters and backslashes, two runs writing into one folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>  // Required for: mkfifo()
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Batch.h"
#include "ChunkWriter.h"
#include "PngFile.h"
#include "TinyBmp.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;
using namespace chunkwriter;

constexpr const char* kHeadless = "-u DISPLAY -u WAYLAND_DISPLAY LIBGL_ALWAYS_SOFTWARE=1";

// A textured triangle in front of the viewer's camera, its map named Map.
Bytes TexturedTriangle(const std::string& Map) {
  return Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("Tex")), Chunk(0xA010, {Color24(255, 255, 255)}),
                                  Chunk(0xA020, {Color24(255, 255, 255)}),
                                  Chunk(0xA200, {Chunk(0xA300, Str(Map))})}),
                   NamedObject("tri", {Chunk(0x4100, {VertexList({-40, 0, 0, 40, 0, 0, 0, 0, 60}),
                                                      FaceList({0, 1, 2}, {MaterialGroup("Tex", {0})}),
                                                      TexCoordList({0, 0, 1, 0, 0.5f, 1})})})});
}

// Both tools, with what each writes.
struct TTool {
  const char* Name;
  const char* Path;
  const char* Extension;
  const char* Options;
};
const TTool kTools[] = {{"convert3ds", CONVERT3DS_PATH, ".glb", ""},
                        {"render3ds", RENDER3DS_PATH, ".png", " --size 32x24"}};

class HostileTool : public toolrun::TToolTest {
 protected:
  toolrun::TRun RunTool(const TTool& Tool, const std::string& Arguments, const std::string& Prefix = "") {
    return toolrun::Run(Tool.Path, std::string(Arguments) + Tool.Options, std::string(kHeadless) + Prefix);
  }
  // Every file left in the folder, by name.
  std::vector<std::string> Listing(const std::string& Where) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Where)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Opening a FIFO for reading waits for a writer; the tools must not.
TEST_F(HostileTool, AFifoAsModelOrMapIsNoFileAndNothingWaits) {
  ASSERT_EQ(::mkfifo((Folder + "/pipe.3ds").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((Folder + "/pipe.bmp").c_str(), 0600), 0);
  Write("named.3ds", TexturedTriangle("pipe.bmp"));
  for (const TTool& tool : kTools) {
    SCOPED_TRACE(tool.Name);
    const std::string out = Folder + "/out" + tool.Extension;
    const auto start = std::chrono::steady_clock::now();
    const toolrun::TRun model = RunTool(tool, "'" + Folder + "/pipe.3ds' -o '" + out + "'", " timeout 60");
    EXPECT_EQ(model.Exit, 1) << model.Error;
    EXPECT_NE(model.Error.find("cannot open"), std::string::npos) << model.Error;
    const toolrun::TRun map = RunTool(tool, "'" + Folder + "/named.3ds' -o '" + out + "'", " timeout 60");
    EXPECT_EQ(map.Exit, 0) << map.Error;
    EXPECT_NE(map.Error.find("pipe.bmp"), std::string::npos) << map.Error;  // the loader's "not found"
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
  }
}

// The reader the viewer was written for takes the main chunk's length as
// signed and sees such a file as empty: the tools refuse it with a message
// rather than write an empty success.
TEST_F(HostileTool, FilesOfTwoGibibytesAreRefusedWithAMessage) {
  const std::string model = Write("huge.3ds", TexturedTriangle("none.bmp"));
  ASSERT_EQ(::truncate(model.c_str(), 0x80000000LL), 0);  // sparse: no disk is used
  for (const TTool& tool : kTools) {
    SCOPED_TRACE(tool.Name);
    const std::string out = Folder + "/out" + tool.Extension;
    const toolrun::TRun run = RunTool(tool, "'" + model + "' -o '" + out + "'");
    EXPECT_EQ(run.Exit, 1) << run.Error;
    EXPECT_NE(run.Error.find("2 GiB or more"), std::string::npos) << run.Error;
    EXPECT_FALSE(fs::exists(out));
  }
}

// Past the file-size limit a write fails; the tool says so and leaves no
// file, neither the output nor its temporary.
TEST_F(HostileTool, TheFileSizeLimitEndsInAMessageAndNoFile) {
  const std::string model = Write("m.3ds", TexturedTriangle("none.bmp"));
  fs::create_directories(Folder + "/out");
  for (const TTool& tool : kTools) {
    SCOPED_TRACE(tool.Name);
    const std::string out = Folder + "/out/m" + tool.Extension;
    // 512 bytes: enough for the messages, too few for either output.
    const toolrun::TRun run = toolrun::Run(
        "sh", "-c 'ulimit -f 1; exec \"$0\" \"$@\"' '" + std::string(tool.Path) + "' '" + model + "' -o '" + out + "'" +
                  tool.Options + (tool.Extension == std::string(".png") ? " --size 400x300" : ""),
        kHeadless);
    EXPECT_EQ(run.Exit, 1) << run.Error;
    EXPECT_NE(run.Error.find("cannot write " + out + ": File too large"), std::string::npos) << run.Error;
    EXPECT_EQ(Listing(Folder + "/out"), std::vector<std::string>{});
  }
}

// Two runs writing the same outputs at once each write whole files: what
// stays is one run's file, complete.
TEST_F(HostileTool, ConcurrentRunsIntoOneFolderLeaveWholeFiles) {
  for (int i = 0; i < 4; ++i) Write("m" + std::to_string(i) + ".3ds", TexturedTriangle("none.bmp"));
  fs::create_directories(Folder + "/models");
  for (int i = 0; i < 4; ++i) fs::rename(Folder + "/m" + std::to_string(i) + ".3ds", Folder + "/models/m" + std::to_string(i) + ".3ds");
  const TTool& render = kTools[1];
  const std::string arguments = "'" + Folder + "/models' -o '" + Folder + "/out' --jobs 2";
  toolrun::TRun first, second;
  std::thread other([&] { second = RunTool(render, arguments); });
  first = RunTool(render, arguments);
  other.join();
  EXPECT_EQ(first.Exit, 0) << first.Error;
  EXPECT_EQ(second.Exit, 0) << second.Error;
  EXPECT_EQ(Listing(Folder + "/out"), (std::vector<std::string>{"m0.png", "m1.png", "m2.png", "m3.png"}));
  for (int i = 0; i < 4; ++i) {
    TRgbImage image;
    std::string error;
    EXPECT_TRUE(ReadPng(Folder + "/out/m" + std::to_string(i) + ".png", image, error)) << error;
  }
}

// A worker killed while it writes leaves its temporary file; the parent
// removes it.
TEST_F(HostileTool, ADeadWorkersTemporaryFileIsRemoved) {
  const std::string temporary = Folder + "/.half.png.123456";
  const size_t failed = batch::RunBatch(
      2, 1,
      [&](size_t Index) {
        if (Index == 1) {
          std::ofstream(temporary) << "half";
          batch::AnnounceTemporary(temporary);
          ::raise(SIGKILL);
        }
        return batch::TResult{true, ""};
      },
      [](size_t, const batch::TResult&) {});
  EXPECT_EQ(failed, 1u);
  EXPECT_FALSE(fs::exists(temporary));
}

// Control characters in a name are shown escaped, never sent to the
// terminal as they are; a model whose own name holds a backslash is opened.
TEST_F(HostileTool, NamesAreShownEscapedAndABackslashInAModelsOwnNameIsNoFolder) {
  fs::create_directories(Folder + "/in");
  const std::string odd = "ring\x07\x1b[2J.3ds";
  Write("in/" + odd, TexturedTriangle("none.bmp"));
  Write("in/back\\slash.3ds", TexturedTriangle("none.bmp"));
  const toolrun::TRun run = RunTool(kTools[0], "'" + Folder + "/in' -o '" + Folder + "/out' --jobs 1");
  EXPECT_EQ(run.Exit, 0) << run.Error;
  EXPECT_EQ(run.Error.find('\x07'), std::string::npos) << run.Error;
  EXPECT_EQ(run.Error.find('\x1b'), std::string::npos) << run.Error;
  EXPECT_NE(run.Error.find("ring\\x07\\x1b[2J.3ds"), std::string::npos) << run.Error;
  EXPECT_TRUE(fs::exists(Folder + "/out/back\\slash.glb"));
  const toolrun::TRun one = RunTool(kTools[1], "'" + Folder + "/in/back\\slash.3ds' -o '" + Folder + "/one.png'");
  EXPECT_EQ(one.Exit, 0) << one.Error;
  EXPECT_EQ(batch::PrintableName(std::string("a\tb\x7f\n", 5)), "a\\x09b\\x7f\\x0a");
}

// A JPEG map without its end-of-image marker loads (libjpeg fills in the
// end), but its bytes are no whole JPEG a browser takes: the converter
// embeds the decoded pixels as PNG instead of the file as it stands.
TEST_F(HostileTool, AJpegMapWithoutItsEndMarkerIsEmbeddedAsPng) {
  std::string jpeg = toolrun::ReadFile(V3DS_SAMPLE_DIR "/canopy.jpg");
  ASSERT_GT(jpeg.size(), 4u);
  ASSERT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
  jpeg.resize(jpeg.size() - 2);
  Write("cut.jpg", Bytes(jpeg.begin(), jpeg.end()));
  Write("whole.jpg", [] {
    const std::string whole = toolrun::ReadFile(V3DS_SAMPLE_DIR "/canopy.jpg");
    return Bytes(whole.begin(), whole.end());
  }());
  for (const char* map : {"cut.jpg", "whole.jpg"}) {
    SCOPED_TRACE(map);
    const std::string model = Write("m.3ds", TexturedTriangle(map));
    const std::string out = Folder + "/m.glb";
    const toolrun::TRun run = RunTool(kTools[0], "'" + model + "' -o '" + out + "'");
    ASSERT_EQ(run.Exit, 0) << run.Error;
    const std::string glb = toolrun::ReadFile(out);
    const bool cut = std::string(map) == "cut.jpg";
    EXPECT_EQ(glb.find("\"image/png\"") != std::string::npos, cut);
    EXPECT_EQ(glb.find("\"image/jpeg\"") != std::string::npos, !cut);
  }
}

}  // namespace
