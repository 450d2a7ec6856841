// The viewer where no OpenGL context can be made (SDL's dummy video driver
// has windows but no OpenGL): FormShow reports "Error setting pixel format."
// once and goes on, the frames run without effect, and closing is clean.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Forms.h"
#include "TestSupport.h"
#include "UglContext.h"
#include "Unit1.h"
#include "Unit3DS.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  std::vector<TMessage> Messages;
  int Frames = 0;
  int Objects = -1;
  bool ContextFailedWhileRunning = false;
};

// Runs the viewer in Folder until its third frame, then closes it.
TRun RunWithoutContext(const fs::path& Folder) {
  TRun run;
  const fs::path previous = fs::current_path();
  fs::current_path(Folder);
  {
    TMessageRecorder messages;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    TApplication app;
    EXPECT_TRUE(app.Initialize());
    app.CreateForm(Form1);
    TApplicationEvents inspector;
    inspector.OnIdle = [&](TObject*, bool&) {
      if (++run.Frames < 3) return;
      run.Objects = Form1->Model != nullptr ? Form1->Model->ObjectCount() : -1;
      run.ContextFailedWhileRunning = ContextFailed();
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    };
    app.Run();
    EXPECT_EQ(Form1->Model, nullptr);
    run.Messages = messages.Messages;
  }
  fs::current_path(previous);
  EXPECT_FALSE(HasContext());
  EXPECT_FALSE(ContextFailed());
  return run;
}

const std::vector<TMessage> kPixelFormatError = {{"Error setting pixel format.", "SetPixelFormat"}};

TEST(NoContext, WithoutAModelTheViewerRunsAndClosesAfterOneMessage) {
  const fs::path folder = fs::temp_directory_path() / ("viewer3ds-nocontext-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const TRun run = RunWithoutContext(folder);
  fs::remove_all(folder);
  EXPECT_EQ(run.Messages, kPixelFormatError);
  EXPECT_EQ(run.Frames, 3);
  EXPECT_EQ(run.Objects, 0);
  EXPECT_TRUE(run.ContextFailedWhileRunning);
}

// The sample's texture maps are loaded while no context exists. Plain OpenGL
// calls do nothing then, but gluBuild2DMipmaps crashes (it reads the null
// version string), so UploadTexture must skip it when ContextFailed().
// Enable once the texture library does.
TEST(NoContext, TheSampleLoadsWithoutAPictureAfterOneMessage) {
  const TRun run = RunWithoutContext(V3DS_SAMPLE_DIR);
  EXPECT_EQ(run.Messages, kPixelFormatError);
  EXPECT_EQ(run.Frames, 3);
  EXPECT_EQ(run.Objects, 8);
}

}  // namespace
