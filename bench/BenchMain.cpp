// v3ds_bench: loading, normals, texture readers and drawing of the model
// library, each against a floor in this same binary (and loading against
// lib3ds and Assimp where they were built in), then one summary table of the
// ratios and of the peak memory of a fresh process loading each file. Each
// comparison runs as one benchmark whose operations take turns, so that a
// shared machine's drifting load falls on both sides of a ratio alike.
//
// Options of its own (the rest are Google Benchmark's):
//   --inputs=FOLDER  where the generated input files go (default: inputs/
//                    beside the executable)
//   --prefault_mb=N  heap grown and touched before the first run (default 1024)
//
// Memory: a page touched for the first time costs a fault, and on some
// virtual machines a fault costs tens of microseconds, far more than the work
// around it. To time the work and not the machine's faults, this process
// keeps all freed memory (no trimming, no mmap'd blocks) and touches a large
// heap once before the first run, so every loader in every run reuses pages
// it already has. The cost of a first load with fresh pages is reported
// separately, from a fresh process (bench_loadonce).
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <malloc.h>  // Required for: mallopt()

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "Floors.h"
#include "LoadAverage.h"
#include "MipmapSwitch.h"
#include "Model.h"
#include "OffscreenGl.h"
#include "PeakMemory.h"
#include "Peers.h"
#include "Textures.h"
#include "UglContext.h"
#include "Verify.h"

namespace {

using bench::ImagePath;
using bench::ModelPath;

// The viewer's window size.
constexpr int kViewWidth = 870;
constexpr int kViewHeight = 612;
constexpr int kModelSizes[] = {1, 10, 30};
constexpr int kDrawnModel = 10;
// The authored scene is built and drawn for the largest model.
constexpr int kSceneModel = 30;

std::string InputFolder;

// Every compared operation runs inside one benchmark with what it is compared
// against, in turns (A B C, B C A, C A B, ...), so that the load of a shared
// machine, which drifts, falls on both alike. Each turn's time is kept; the
// summary takes medians and the median of the per-turn ratios.
struct TOperation {
  std::string Name;
  std::function<bool()> Run;  // false: it failed
};

// Each turn's time of each operation, by clock: wall time, and the CPU time of
// the whole process (the rasteriser's threads included), which a machine
// shared with other work disturbs far less.
enum TClock { kWall = 0, kCpu = 1 };
std::map<std::string, std::map<std::string, std::vector<double>>> Samples[2];  // group -> operation -> ms

double Median(std::vector<double> V) {
  if (V.empty()) return 0.0;
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

double SampleMs(const std::string& Group, const std::string& Operation, TClock Clock = kWall) {
  return Median(Samples[Clock][Group][Operation]);
}

// Median over turns of A's time over B's time in the same turn.
double PairedRatio(const std::string& Group, const std::string& A, const std::string& B, TClock Clock) {
  const auto& a = Samples[Clock][Group][A];
  const auto& b = Samples[Clock][Group][B];
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return Median(ratios);
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void RegisterGroup(const std::string& Group, std::vector<TOperation> Operations, int Turns) {
  benchmark::RegisterBenchmark(Group.c_str(), [Group, Operations](benchmark::State& state) {
    auto& wall = Samples[kWall][Group];
    auto& cpu = Samples[kCpu][Group];
    std::vector<double> total(Operations.size(), 0.0);
    size_t turn = 0;
    for (auto _ : state) {
      double all = 0.0;
      for (size_t k = 0; k < Operations.size(); ++k) {
        const size_t i = (turn + k) % Operations.size();
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = Operations[i].Run();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpu[Operations[i].Name].push_back(ProcessCpuMs() - cpuStart);
        if (!ok) state.SkipWithError((Operations[i].Name + " failed").c_str());
        wall[Operations[i].Name].push_back(ms);
        total[i] += ms;
        all += ms;
      }
      state.SetIterationTime(all / 1000.0);
      ++turn;
    }
    for (size_t i = 0; i < Operations.size(); ++i) {
      state.counters[Operations[i].Name] = benchmark::Counter(total[i], benchmark::Counter::kAvgIterations);
    }
  })
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(Turns);
}

void RegisterLoading() {
  for (int n : kModelSizes) {
    const std::string path = ModelPath(InputFolder, n);
    const std::string group = "Load/model" + std::to_string(n);
    const TOperation ours{"LoadFromFile", [path] {
                            T3DModel model;
                            return model.LoadFromFile(path) && model.ObjectCount() > 0;
                          }};
    const TOperation floor{"floor", [path] {
                             auto objects = bench::LoadFloor(path);
                             benchmark::DoNotOptimize(objects.data());
                             return !objects.empty();
                           }};
    RegisterGroup(group, {ours, floor}, n == 1 ? 200 : n == 10 ? 40 : 15);
    std::vector<TOperation> peers = {ours};
    if (bench::HaveLib3ds()) peers.push_back({"lib3ds", [path] { return bench::Lib3dsLoad(path) > 0; }});
    if (bench::HaveAssimp()) peers.push_back({"Assimp", [path] { return bench::AssimpLoad(path) > 0; }});
    if (peers.size() > 1) RegisterGroup("Peers/model" + std::to_string(n), peers, n == 1 ? 12 : 5);
  }
  for (int n : kModelSizes) {
    const std::string path = ModelPath(InputFolder, n);
    auto model = std::make_shared<T3DModel>();
    RegisterGroup("Normals/model" + std::to_string(n),
                  {{"CalculateNormals",
                    [path, model] {
                      // Loaded on first use, not at registration.
                      if (model->ObjectCount() == 0 && !model->LoadFromFile(path)) return false;
                      model->CalculateNormals();
                      benchmark::ClobberMemory();
                      return true;
                    }}},
                  n == 1 ? 200 : n == 10 ? 40 : 15);
  }
}

TOperation UploadAlone(uint16_t Format) {
  const int side = bench::kImageSide;
  const int bytesPerPixel = Format == GL_RGBA ? 4 : 3;
  auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(side) * side * bytesPerPixel, 128);
  return {Format == GL_RGBA ? "UploadTexture-RGBA" : "UploadTexture-RGB", [pixels, side, Format] {
            GLuint id = UploadTexture(static_cast<uint16_t>(side), static_cast<uint16_t>(side), Format, pixels->data());
            glDeleteTextures(1, &id);
            return id != 0;
          }};
}

// A reader with its upload, or with GLU's mipmap building switched off (its
// own work: reading, decoding, turning pixels, and the few cheap texture
// calls around the upload).
TOperation Reader(const char* Name, bool (*Read)(const std::string&, uint32_t&, bool), const std::string& Path,
                  bool Mipmaps = true) {
  return {Name, [Read, Path, Mipmaps] {
            uint32_t id = 0;
            bench::BuildMipmaps = Mipmaps;
            const bool ok = Read(Path, id, false);
            bench::BuildMipmaps = true;
            glDeleteTextures(1, &id);
            return ok;
          }};
}

void RegisterTextures() {
  const int side = bench::kImageSide;
  static const std::vector<uint8_t> decoded = bench::MakePictureBgr();
  constexpr int kTurns = 40;
  const struct {
    const char* Kind;
    const char* File;
    bool (*Read)(const std::string&, uint32_t&, bool);
    const std::vector<uint8_t>* Decoded;
  } images[] = {{"BMP", "picture.bmp", TextureFromBMP, nullptr},
                {"TGA", "picture.tga", TextureFromTGA, nullptr},
                {"TGA-RLE", "picture_rle.tga", TextureFromTGA, &decoded}};
  for (const auto& image : images) {
    const std::string path = ImagePath(InputFolder, image.File);
    const std::vector<uint8_t>* pixels = image.Decoded;
    // The floor: the file in memory, one copy of the pixels, the upload.
    RegisterGroup(std::string("Texture/") + image.Kind,
                  {Reader("reader", image.Read, path),
                   {"floor",
                    [path, pixels, side] { return bench::ImageCopyAndUploadFloor(path, side, side, 3, pixels, GL_RGB); }},
                   UploadAlone(GL_RGB)},
                  kTurns);
    RegisterGroup(std::string("TextureOwn/") + image.Kind,
                  {Reader("reader", image.Read, path, false),
                   {"floor",
                    [path, pixels, side] {
                      return bench::ImageCopyAndUploadFloor(path, side, side, 3, pixels, GL_RGB, false);
                    }}},
                  kTurns);
  }
  const std::string jpeg = ImagePath(InputFolder, "picture.jpg");
  RegisterGroup("Texture/JPEG",
                {Reader("reader", TextureFromJPEG, jpeg),
                 {"libjpeg-decode+upload", [jpeg] { return bench::JpegDecodeAndUploadFloor(jpeg); }},
                 UploadAlone(GL_RGBA)},
                kTurns);
  RegisterGroup("TextureOwn/JPEG",
                {Reader("reader", TextureFromJPEG, jpeg, false),
                 {"libjpeg-decode", [jpeg] { return bench::DecodeJpegFloor(jpeg) > 0; }}},
                kTurns);
}

// One frame: clear, draw, wait for the rasteriser to finish.
template <typename TDraw>
void Frame(TDraw&& DrawIt) {
  ClearView();
  DrawIt();
  glFinish();
}

void RegisterDrawing(T3DModel& Drawn) {
  RegisterGroup("Draw/model" + std::to_string(kDrawnModel),
                {{"T3DModel::Draw",
                  [&Drawn] {
                    Frame([&] { Drawn.Draw(); });
                    return true;
                  }},
                 {"bare-loop",
                  [&Drawn] {
                    Frame([&] { bench::DrawBareLoop(Drawn); });
                    return true;
                  }}},
                24);
}

// The authored scene: building it against the loader's own load with normals,
// and drawing it (vertex arrays, one call per batch) against T3DModel::Draw
// (immediate mode) on the same loaded model.
void RegisterScene(T3DModel& Loaded, const TAuthoredScene& Scene) {
  const std::string path = ModelPath(InputFolder, kSceneModel);
  const std::string suffix = "/model" + std::to_string(kSceneModel);
  RegisterGroup("SceneBuild" + suffix,
                {{"LoadFromFile+normals",
                  [path] {
                    T3DModel model;
                    return model.LoadFromFile(path) && model.ObjectCount() > 0;
                  }},
                 {"Build",
                  [&Loaded] {
                    const TAuthoredScene scene = TAuthoredScene::Build(Loaded);
                    benchmark::DoNotOptimize(scene.Objects.data());
                    return !scene.Objects.empty();
                  }},
                 {"Build-one-thread",
                  [&Loaded] {
                    const TAuthoredScene scene = TAuthoredScene::BuildOnOneThread(Loaded);
                    benchmark::DoNotOptimize(scene.Objects.data());
                    return !scene.Objects.empty();
                  }}},
                15);
  RegisterGroup("SceneDraw" + suffix,
                {{"T3DModel::Draw",
                  [&Loaded] {
                    Frame([&] { Loaded.Draw(); });
                    return true;
                  }},
                 {"TAuthoredScene::Draw",
                  [&Scene] {
                    Frame([&] { Scene.Draw(); });
                    return true;
                  }}},
                8);
}

// The crafted model where 65535 smoothing sets meet at each vertex: its
// scene build against its load, which must stay of one order.
void RegisterSmoothingSets() {
  const std::string path = InputFolder + "/" + bench::kSmoothingSetsName;
  RegisterGroup("SceneBuild/smoothing-sets",
                {{"LoadFromFile+normals",
                  [path] {
                    T3DModel model;
                    return model.LoadFromFile(path) && model.ObjectCount() > 0;
                  }},
                 {"LoadFromFile+Build",
                  [path] {
                    T3DModel model;
                    if (!model.LoadFromFile(path)) return false;
                    const TAuthoredScene scene = TAuthoredScene::Build(model);
                    benchmark::DoNotOptimize(scene.Objects.data());
                    return !scene.Objects.empty();
                  }}},
                5);
}

// Pixels of the frame that are not the clear colour.
long CoveredPixels() {
  std::vector<uint8_t> rgba(static_cast<size_t>(kViewWidth) * kViewHeight * 4);
  glReadPixels(0, 0, kViewWidth, kViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  long covered = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) covered += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
  return covered;
}

void PrintRow(const std::string& What, const std::string& Measured, const std::string& Against,
              const std::string& Wall, const std::string& Cpu, const char* Target) {
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-12s | %-8s |\n", What.c_str(), Measured.c_str(), Against.c_str(),
              Wall.c_str(), Cpu.c_str(), Target);
}

double Ratio(double A, double B) { return B > 0 ? A / B : 0.0; }

std::string Fmt(const char* Format, double Value) {
  char text[64];
  std::snprintf(text, sizeof text, Format, Value);
  return text;
}
std::string Msf(double Ms) { return Fmt(Ms < 10 ? "%.2f ms" : "%.1f ms", Ms); }
std::string Xf(double X) { return Fmt(X < 10 ? "%.2fx" : "%.1fx", X); }

// One comparison of operation A with B of the same group.
void Compare(const std::string& What, const std::string& Group, const std::string& A, const std::string& AgainstText,
             const std::string& B, const char* Target, const std::string& Suffix = "") {
  PrintRow(What, Msf(SampleMs(Group, A)), AgainstText + " " + Msf(SampleMs(Group, B)),
           Xf(PairedRatio(Group, A, B, kWall)) + Suffix, Xf(PairedRatio(Group, A, B, kCpu)) + Suffix, Target);
}

void PrintSummary(long Covered, const std::string& Gl, const std::string& Textures, const std::string& LoadBefore) {
  std::printf("\nSummary. Each comparison runs its sides in turns, at least five; times are medians over turns\n");
  std::printf("(wall clock), and a ratio is the median of the ratios within each turn, by wall clock and by the\n");
  std::printf("process's CPU time.\n");
  std::printf("Before the runs: %s; after them: %s\n", LoadBefore.c_str(), bench::LoadAverageText().c_str());
  std::printf("OpenGL: %s, %dx%d offscreen\n", Gl.c_str(), kViewWidth, kViewHeight);
  std::printf("Textures read back: %s\n\n", Textures.c_str());
  PrintRow("what", "measured", "against", "ratio, wall", "ratio, CPU", "target");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(20, '-').c_str(),
              std::string(36, '-').c_str(), std::string(14, '-').c_str(), std::string(14, '-').c_str(),
              std::string(10, '-').c_str());
  for (int n : kModelSizes) {
    const std::string file = "model" + std::to_string(n) + ".3ds";
    const std::string load = "Load/model" + std::to_string(n), peers = "Peers/model" + std::to_string(n);
    Compare("LoadFromFile+normals, " + file, load, "LoadFromFile", "in-memory floor", "floor", n == 30 ? "<= 1.5x" : "");
    if (bench::HaveLib3ds()) {
      Compare("  lib3ds, " + file, peers, "lib3ds", "LoadFromFile", "LoadFromFile", n == 30 ? ">= 8x" : "", " slower");
    }
    if (bench::HaveAssimp()) {
      Compare("  Assimp, " + file, peers, "Assimp", "LoadFromFile", "LoadFromFile", n == 30 ? ">= 20x" : "", " slower");
    }
    const std::string normals = "Normals/model" + std::to_string(n);
    PrintRow("  CalculateNormals alone, " + file, Msf(SampleMs(normals, "CalculateNormals")),
             "CPU " + Msf(SampleMs(normals, "CalculateNormals", kCpu)), "", "", "");
  }
  const std::string helper = bench::ExecutableFolder() + "/bench_loadonce";
  const bench::TPeakMemory empty = bench::RunLoadOnce(helper, {});
  for (int n : kModelSizes) {
    const bench::TPeakMemory run = bench::RunLoadOnce(helper, {bench::ModelPath(InputFolder, n)});
    const double peak = static_cast<double>(run.PeakBytes), arrays = static_cast<double>(run.ArrayBytes);
    const double base = static_cast<double>(empty.PeakBytes);
    const double mib = 1024.0 * 1024.0;
    PrintRow("peak RSS, fresh process loading model" + std::to_string(n) + ".3ds", Fmt("%.1f MiB", peak / mib),
             Fmt("arrays kept %.1f MiB", arrays / mib), Xf(Ratio(peak, arrays)), "", n == 30 ? "<= 1.5x" : "");
    PrintRow("  less the peak RSS of one loading nothing", Fmt("%.1f MiB", (peak - base) / mib),
             Fmt("(that one: %.1f MiB)", base / mib), Xf(Ratio(peak - base, arrays)), "", "");
    PrintRow("  its one LoadFromFile+normals", Msf(run.LoadMs), "page faults included", "", "", "");
  }
  const std::string draw = "Draw/model" + std::to_string(kDrawnModel);
  Compare("T3DModel::Draw, model10.3ds, one frame", draw, "T3DModel::Draw", "bare glBegin loop", "bare-loop", "<= 1.15x");
  PrintRow("  (pixels the frame covers)", Fmt("%.0f", static_cast<double>(Covered)),
           "of " + std::to_string(kViewWidth * kViewHeight), "", "", "");
  const std::string sceneFile = "model" + std::to_string(kSceneModel) + ".3ds";
  Compare("TAuthoredScene::Build, " + sceneFile, "SceneBuild/model" + std::to_string(kSceneModel), "Build",
          "LoadFromFile+normals", "LoadFromFile+normals", "");
  Compare("  on one thread", "SceneBuild/model" + std::to_string(kSceneModel), "Build-one-thread",
          "LoadFromFile+normals", "LoadFromFile+normals", "<= 1x");
  Compare("  crafted: 65535 smoothing sets at each vertex", "SceneBuild/smoothing-sets", "LoadFromFile+Build",
          "LoadFromFile+normals", "LoadFromFile+normals", "");
  PrintRow("    its load and build", Msf(SampleMs("SceneBuild/smoothing-sets", "LoadFromFile+Build")),
           "CPU " + Msf(SampleMs("SceneBuild/smoothing-sets", "LoadFromFile+Build", kCpu)), "", "", "<= 2 s");
  // How many times faster the scene draws a frame than the loader's own
  // immediate mode: the loader's time over the scene's, per turn.
  const std::string sceneDraw = "SceneDraw/model" + std::to_string(kSceneModel);
  PrintRow("TAuthoredScene::Draw, " + sceneFile + ", one frame", Msf(SampleMs(sceneDraw, "TAuthoredScene::Draw")),
           "T3DModel::Draw " + Msf(SampleMs(sceneDraw, "T3DModel::Draw")),
           Xf(PairedRatio(sceneDraw, "T3DModel::Draw", "TAuthoredScene::Draw", kWall)) + " faster",
           Xf(PairedRatio(sceneDraw, "T3DModel::Draw", "TAuthoredScene::Draw", kCpu)) + " faster", ">= 1.3x");
  const std::string jpeg = "Texture/JPEG";
  Compare("TextureFromJPEG 1024x1024, with upload", jpeg, "reader", "libjpeg decode+upload", "libjpeg-decode+upload", "");
  Compare("  mipmaps not built", "TextureOwn/JPEG", "reader", "libjpeg decode", "libjpeg-decode", "<= 1.5x");
  for (const char* kind : {"BMP", "TGA", "TGA-RLE"}) {
    const std::string reader = std::string(kind) == "BMP" ? "TextureFromBMP" : "TextureFromTGA";
    Compare(reader + " " + kind + " 1024x1024, with upload", std::string("Texture/") + kind, "reader",
            "read+copy+upload", "floor", "~1x");
    Compare("  mipmaps not built", std::string("TextureOwn/") + kind, "reader", "read+copy", "floor", "");
  }
  PrintRow("UploadTexture 1024x1024 alone, RGB / RGBA",
           Msf(SampleMs("Texture/BMP", "UploadTexture-RGB")) + " / " + Msf(SampleMs(jpeg, "UploadTexture-RGBA")), "", "",
           "", "");
}

// Grows the heap by Megabytes, touching every page, and gives it back to
// malloc, which (with the settings of main) keeps it for reuse.
void PrefaultHeap(long Megabytes) {
  if (Megabytes <= 0) return;
  const size_t bytes = static_cast<size_t>(Megabytes) << 20;
  auto* block = static_cast<volatile char*>(std::malloc(bytes));
  if (block == nullptr) return;
  for (size_t i = 0; i < bytes; i += 4096) block[i] = 1;
  std::free(const_cast<char*>(block));
}

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  InputFolder = bench::ExecutableFolder() + "/inputs";
  long prefaultMb = 1024;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--inputs=", 9) == 0) {
      InputFolder = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--prefault_mb=", 14) == 0) {
      prefaultMb = std::atol(argv[i] + 14);
    } else {
      rest.push_back(argv[i]);
    }
  }
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 1;

  std::fprintf(stderr, "Writing inputs to %s\n", InputFolder.c_str());
  if (!bench::MakeInputs(InputFolder)) {
    std::fprintf(stderr, "cannot write the inputs\n");
    return 1;
  }
  PrefaultHeap(prefaultMb);
  TOffscreenGl gl(kViewWidth, kViewHeight);
  if (!gl.Ok()) {
    std::fprintf(stderr, "no offscreen OpenGL context: %s\n", gl.Error().c_str());
    return 1;
  }
  // The viewer's state: its fixed view, light 0 and lighting on.
  InitGL();
  ResizeView(kViewWidth, kViewHeight);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);

  T3DModel drawn;
  if (!drawn.LoadFromFile(ModelPath(InputFolder, kDrawnModel))) {
    std::fprintf(stderr, "cannot load the model to draw\n");
    return 1;
  }
  Frame([&] { drawn.Draw(); });
  const long covered = CoveredPixels();
  const std::string textures = bench::VerifyTextures(InputFolder);

  RegisterLoading();
  RegisterTextures();
  RegisterDrawing(drawn);
  T3DModel sceneModel;
  if (!sceneModel.LoadFromFile(ModelPath(InputFolder, kSceneModel))) {
    std::fprintf(stderr, "cannot load the model of the authored scene\n");
    return 1;
  }
  const TAuthoredScene scene = TAuthoredScene::Build(sceneModel);
  RegisterScene(sceneModel, scene);
  RegisterSmoothingSets();
  const std::string loadBefore = bench::LoadAverageText();
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary(covered, gl.Describe(), textures, loadBefore);
  benchmark::Shutdown();
  return 0;
}
