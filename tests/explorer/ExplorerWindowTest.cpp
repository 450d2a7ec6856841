// The explorer on the X display with Mesa, in this process: a model that is
// a speck in the fixed view fills the framed one, a drag turns it, Home gives
// the fixed viewer's picture (as render3ds draws it), P saves the frame, a
// dropped file is opened, and a file that cannot be opened says so once and
// leaves the window ready for the next.
#include <gtest/gtest.h>
#include <unistd.h>  // Required for: mkdtemp()

#include <cstdlib>
#include <fstream>
#include <memory>

#include "ChunkWriter.h"
#include "KeyframerFixtures.h"
#include "Explorer.h"
#include "PngFile.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace {

using namespace chunkwriter;

// A red triangle of side about 2 Scale around (X, Y, Z) of the file (Z up).
Bytes RedTriangleAt(float X, float Y, float Z, float Scale) {
  return Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("Red")), Chunk(0xA010, {Color24(255, 0, 0)}),
                                  Chunk(0xA020, {Color24(255, 0, 0)})}),
                   NamedObject("tri", {Chunk(0x4100, {VertexList({X - Scale, Y, Z, X + Scale, Y, Z, X, Y, Z + Scale}),
                                                      FaceList({0, 1, 2}, {MaterialGroup("Red", {0})})})})});
}

double Covered(const std::vector<uint8_t>& Pixels) {
  size_t lit = 0;
  for (size_t i = 0; i + 2 < Pixels.size(); i += 3) lit += (Pixels[i] | Pixels[i + 1] | Pixels[i + 2]) != 0 ? 1 : 0;
  return Pixels.empty() ? 0 : static_cast<double>(lit) / static_cast<double>(Pixels.size() / 3);
}

// Rows from the top down, as in a PNG.
std::vector<uint8_t> TopDown(const std::vector<uint8_t>& BottomUp, int Width, int Height) {
  std::vector<uint8_t> rows(BottomUp.size());
  const size_t stride = static_cast<size_t>(Width) * 3;
  for (int y = 0; y < Height; ++y) {
    std::copy_n(BottomUp.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(Height - 1 - y)), stride,
                rows.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(y)));
  }
  return rows;
}

class ExplorerWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = ::testing::TempDir() + "explorer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = new std::string(pattern);
    Write("speck.3ds", RedTriangleAt(30, -5, 25, 0.3f));
    Write("big.3ds", RedTriangleAt(0, 0, 0, 500));
    Write("broken.3ds", Raw("no model"));
    Write("bar.3ds", kffixtures::BarScene());
    // A bar whose node puts it far from where its vertices are stored.
    Write("moved.3ds", Model3ds({kffixtures::OutwardBox("BAR", {-20, -2, 0}, {20, 2, 4})},
                                {kffixtures::Keyframer(0, 10, {kffixtures::ObjectNode(0, "BAR", 0xFFFF,
                                  {kffixtures::Track(0xB020, 0, {{0, {300, 0, 0}}})})})}));
    TExplorerOptions options;
    options.Design = true;  // T3DModel::Draw, as render3ds draws
    Explorer = new TExplorer(options);
    ASSERT_TRUE(Explorer->Start());
  }
  static void TearDownTestSuite() {
    delete Explorer;
    Explorer = nullptr;
    std::system(("rm -rf '" + *Folder + "'").c_str());
    delete Folder;
  }
  static void Write(const std::string& Name, const Bytes& Data) {
    std::ofstream(*Folder + "/" + Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  }
  static std::string Path(const std::string& Name) { return *Folder + "/" + Name; }

  // Handles what waits, then draws without presenting and reads the frame.
  std::vector<uint8_t> Frame() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Explorer->HandleEvent(event);
    Explorer->Render(false);
    return Explorer->ReadFrame();
  }
  void Key(SDL_Keycode Code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = Code;
    Explorer->HandleEvent(event);
  }
  void Drag(uint8_t Button, int Dx, int Dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = Button;
    Explorer->HandleEvent(event);
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = Dx;
    event.motion.yrel = Dy;
    Explorer->HandleEvent(event);
    event = {};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = Button;
    Explorer->HandleEvent(event);
  }

  static std::string* Folder;
  static TExplorer* Explorer;
  TMessageRecorder Messages;
};

std::string* ExplorerWindow::Folder = nullptr;
TExplorer* ExplorerWindow::Explorer = nullptr;

TEST_F(ExplorerWindow, ASpeckIsFramedAndHomeGivesTheFixedViewersPicture) {
  ASSERT_TRUE(Explorer->Open(Path("speck.3ds")));
  EXPECT_EQ(Explorer->Caption(), "3DS Model Class. By Veltrani. - speck.3ds");
  EXPECT_GT(Covered(Frame()), 0.08);

  Key(SDLK_HOME);
  const std::vector<uint8_t> home = Frame();
  EXPECT_LT(Covered(home), 0.002);
  const int w = Explorer->ViewWidth(), h = Explorer->ViewHeight();
  const std::string picture = Path("fixed.png");
  const std::string command = "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 '" RENDER3DS_PATH "' '" + Path("speck.3ds") +
                              "' -o '" + picture + "' --size " + std::to_string(w) + "x" + std::to_string(h);
  ASSERT_EQ(std::system(command.c_str()), 0);
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(picture, image, error)) << error;
  EXPECT_TRUE(image.Pixels == TopDown(home, w, h)) << "Home differs from render3ds at " << w << "x" << h;

  // F frames again.
  Key(SDLK_f);
  EXPECT_GT(Covered(Frame()), 0.08);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(ExplorerWindow, DragsTurnAndPanAndTheWheelZooms) {
  ASSERT_TRUE(Explorer->Open(Path("big.3ds")));
  // The model opens in render3ds --fit's three-quarter view.
  EXPECT_FLOAT_EQ(Explorer->View().Azimuth, kFitAzimuth);
  EXPECT_FLOAT_EQ(Explorer->View().Elevation, kFitElevation);
  const std::vector<uint8_t> framed = Frame();
  Drag(SDL_BUTTON_LEFT, 120, 0);
  const std::vector<uint8_t> turned = Frame();
  EXPECT_NE(turned, framed);
  EXPECT_NEAR(Explorer->View().Azimuth, kFitAzimuth - 48.0, 0.01);
  Drag(SDL_BUTTON_RIGHT, 50, 0);
  EXPECT_NE(Frame(), turned);
  const float distance = Explorer->View().Distance;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 2;
  Explorer->HandleEvent(wheel);
  EXPECT_LT(Explorer->View().Distance, distance);
  // From the fixed camera a drag turns the framed view.
  Key(SDLK_HOME);
  EXPECT_TRUE(Explorer->FixedCamera());
  Drag(SDL_BUTTON_LEFT, 10, 0);
  EXPECT_FALSE(Explorer->FixedCamera());
  // F returns to the view the model opened with.
  Key(SDLK_f);
  EXPECT_FLOAT_EQ(Explorer->View().Azimuth, kFitAzimuth);
  EXPECT_FLOAT_EQ(Explorer->View().Elevation, kFitElevation);
  EXPECT_EQ(Frame(), framed);
}

TEST_F(ExplorerWindow, PSavesTheFrameBesideTheModel) {
  ASSERT_TRUE(Explorer->Open(Path("big.3ds")));
  const std::vector<uint8_t> frame = Frame();
  const std::string first = Explorer->SavePicture();
  EXPECT_EQ(first, Path("big.png"));
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(first, image, error)) << error;
  EXPECT_EQ(image.Width, Explorer->ViewWidth());
  EXPECT_EQ(image.Height, Explorer->ViewHeight());
  EXPECT_TRUE(image.Pixels == TopDown(frame, image.Width, image.Height));
  // Never over an earlier picture.
  EXPECT_EQ(Explorer->SavePicture(), Path("big-2.png"));
}

TEST_F(ExplorerWindow, ADroppedFileIsOpenedAndABrokenOneSaysSoOnce) {
  ASSERT_TRUE(Explorer->Open(Path("speck.3ds")));
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup(Path("broken.3ds").c_str());
  ASSERT_EQ(SDL_PushEvent(&drop), 1);
  const std::vector<uint8_t> broken = Frame();
  EXPECT_EQ(Covered(broken), 0.0);
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_NE(Messages.Messages[0].Text.find("broken.3ds"), std::string::npos);
  EXPECT_EQ(Explorer->Model()->ObjectCount(), 0);

  drop.drop.file = SDL_strdup(Path("big.3ds").c_str());
  ASSERT_EQ(SDL_PushEvent(&drop), 1);
  EXPECT_GT(Covered(Frame()), 0.08);
  EXPECT_EQ(Explorer->Caption(), "3DS Model Class. By Veltrani. - big.3ds");
  EXPECT_EQ(Explorer->Model()->ObjectCount(), 1);

  EXPECT_FALSE(Explorer->Open(Path("missing.3ds")));
  EXPECT_EQ(Messages.Messages.size(), 2u);
}

TEST_F(ExplorerWindow, KeysSwitchBoxesModesTexturesAndDrawing) {
  ASSERT_TRUE(Explorer->Open(Path("big.3ds")));
  const std::vector<uint8_t> plain = Frame();
  Key(SDLK_w);  // lines
  const std::vector<uint8_t> lines = Frame();
  EXPECT_LT(Covered(lines), Covered(plain));
  EXPECT_EQ(Explorer->Model()->Objects(0)->RenderMode, rmLines);
  Key(SDLK_w);
  Key(SDLK_w);
  EXPECT_EQ(Frame(), plain);
  Key(SDLK_b);
  EXPECT_TRUE(Explorer->Model()->Objects(0)->ShowBoundingBox);
  Key(SDLK_b);
  const bool authored = Explorer->Authored();
  Key(SDLK_a);
  EXPECT_NE(Explorer->Authored(), authored);
  Key(SDLK_a);
  Key(SDLK_t);
  EXPECT_TRUE(Explorer->Model()->Objects(0)->Material->DisableTexture);
  Key(SDLK_t);
  SDL_Event escape{};
  escape.type = SDL_KEYDOWN;
  escape.key.keysym.sym = SDLK_ESCAPE;
  EXPECT_FALSE(Explorer->HandleEvent(escape));
}

// The author's scene: frames stepped and played move the bar, C goes
// through the file's cameras and back to the framed view, L switches to the
// file's red light and back.
TEST_F(ExplorerWindow, TheFirstViewOfAPosedFileIsRender3dsFitAtItsFirstFrame) {
  const bool design = !Explorer->Authored();
  if (design) Key(SDLK_a);
  ASSERT_TRUE(Explorer->Open(Path("moved.3ds")));
  const std::vector<uint8_t> first = Frame();
  EXPECT_GT(Covered(first), 0.05);
  const int w = Explorer->ViewWidth(), h = Explorer->ViewHeight();
  const std::string picture = Path("moved.png");
  const std::string command = "env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 '" RENDER3DS_PATH "' '" + Path("moved.3ds") +
                              "' -o '" + picture + "' --authored --fit --frame 0 --size " + std::to_string(w) + "x" +
                              std::to_string(h);
  ASSERT_EQ(std::system(command.c_str()), 0);
  TRgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPng(picture, image, error)) << error;
  EXPECT_TRUE(image.Pixels == TopDown(first, w, h)) << "the first view differs from render3ds --fit --frame 0";
  if (design) Key(SDLK_a);
}

TEST_F(ExplorerWindow, PlaysStepsAndSwitchesTheFilesCamerasAndLights) {
  ASSERT_TRUE(Explorer->Open(Path("bar.3ds")));
  const bool design = !Explorer->Authored();
  if (design) Key(SDLK_a);
  const std::vector<uint8_t> first = Frame();
  EXPECT_EQ(Explorer->CurrentFrame(), 0);
  Key(SDLK_RIGHT);
  const std::vector<uint8_t> stepped = Frame();
  EXPECT_EQ(Explorer->CurrentFrame(), 1);
  EXPECT_NE(stepped, first);
  Key(SDLK_LEFT);
  EXPECT_EQ(Frame(), first);
  Key(SDLK_LEFT);  // before the first frame: the last
  EXPECT_EQ(Explorer->CurrentFrame(), 10);
  Key(SDLK_RIGHT);
  EXPECT_EQ(Explorer->CurrentFrame(), 0);

  // Playing: the caption shows the frame, the clock moves the bar.
  Key(SDLK_SPACE);
  Frame();
  EXPECT_TRUE(Explorer->Playing());
  EXPECT_NE(Explorer->Caption().find(" - frame "), std::string::npos) << Explorer->Caption();
  SDL_Delay(150);
  const std::vector<uint8_t> played = Frame();
  EXPECT_GT(Explorer->CurrentFrame(), 2);
  EXPECT_LT(Explorer->CurrentFrame(), 10);
  EXPECT_NE(played, first);
  Key(SDLK_SPACE);
  EXPECT_FALSE(Explorer->Playing());
  EXPECT_EQ(Explorer->Caption().find(" - frame "), std::string::npos);
  while (Explorer->CurrentFrame() > 0) Key(SDLK_LEFT);
  ASSERT_EQ(Frame(), first);

  // The file's cameras in turn, then the framed view again.
  Key(SDLK_c);
  EXPECT_EQ(Explorer->Camera(), 0);
  const std::vector<uint8_t> endOn = Frame();
  EXPECT_LT(Covered(endOn), Covered(first) / 4);
  Key(SDLK_c);
  EXPECT_EQ(Explorer->Camera(), 1);
  EXPECT_NE(Frame(), endOn);
  Key(SDLK_c);
  EXPECT_EQ(Explorer->Camera(), -1);
  EXPECT_EQ(Frame(), first);

  // The red light, then the headlight again.
  Key(SDLK_l);
  const std::vector<uint8_t> red = Frame();
  EXPECT_NE(red, first);
  size_t green = 0;
  for (size_t i = 0; i + 2 < red.size(); i += 3) green += red[i + 1];
  EXPECT_EQ(green, 0u);  // a red light and a black ambient colour
  Key(SDLK_l);
  EXPECT_EQ(Frame(), first);
  if (design) Key(SDLK_a);
}

}  // namespace
