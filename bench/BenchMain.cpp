// v3ds_bench: loading, normals, texture readers and drawing of the model
// library, each against a floor in this same binary (and loading against
// lib3ds and Assimp where they were built in), then one summary table of the
// ratios and of the peak memory of a fresh process loading each file.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "Floors.h"
#include "Model.h"
#include "OffscreenGl.h"
#include "PeakMemory.h"
#include "Peers.h"
#include "Textures.h"
#include "UglContext.h"

namespace {

using bench::ImagePath;
using bench::ModelPath;

// The viewer's window size.
constexpr int kViewWidth = 870;
constexpr int kViewHeight = 612;
constexpr int kModelSizes[] = {1, 10, 30};
constexpr int kDrawnModel = 10;

std::string InputFolder;

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* B) {
  return B->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Keeps the real time of every run by name, so the summary can take ratios.
// With repetitions it takes their median (Google Benchmark's own when only
// aggregates are reported).
class TCollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Reports) override {
    ConsoleReporter::ReportRuns(Reports);
    for (const Run& run : Reports) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) {
        Times[name].push_back(run.GetAdjustedRealTime());
      } else if (run.aggregate_name == "median") {
        Medians[name] = run.GetAdjustedRealTime();
      }
    }
  }
  // In milliseconds; 0 when the benchmark did not run.
  double Ms(const std::string& Name) const {
    if (auto median = Medians.find(Name); median != Medians.end()) return median->second;
    auto found = Times.find(Name);
    if (found == Times.end() || found->second.empty()) return 0.0;
    std::vector<double> t = found->second;
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> Times;
  std::map<std::string, double> Medians;
};

std::string Name(const char* Kind, int Objects) { return std::string(Kind) + "/" + std::to_string(Objects); }

void RegisterLoading() {
  for (int n : kModelSizes) {
    const std::string path = ModelPath(InputFolder, n);
    Timed(benchmark::RegisterBenchmark(Name("Load/floor", n).c_str(), [path](benchmark::State& state) {
      for (auto _ : state) {
        auto objects = bench::LoadFloor(path);
        benchmark::DoNotOptimize(objects.data());
        if (objects.empty()) state.SkipWithError("floor read nothing");
      }
    }));
    Timed(benchmark::RegisterBenchmark(Name("Load/LoadFromFile", n).c_str(), [path](benchmark::State& state) {
      for (auto _ : state) {
        T3DModel model;
        if (!model.LoadFromFile(path)) state.SkipWithError("LoadFromFile failed");
        benchmark::DoNotOptimize(model.ObjectCount());
      }
    }));
    if (bench::HaveLib3ds()) {
      Timed(benchmark::RegisterBenchmark(Name("Load/lib3ds", n).c_str(), [path](benchmark::State& state) {
        for (auto _ : state) {
          if (bench::Lib3dsLoad(path) == 0) state.SkipWithError("lib3ds failed");
        }
      }));
    }
    if (bench::HaveAssimp()) {
      Timed(benchmark::RegisterBenchmark(Name("Load/Assimp", n).c_str(), [path](benchmark::State& state) {
        for (auto _ : state) {
          if (bench::AssimpLoad(path) == 0) state.SkipWithError("Assimp failed");
        }
      }));
    }
    Timed(benchmark::RegisterBenchmark(Name("Normals/CalculateNormals", n).c_str(), [path](benchmark::State& state) {
      T3DModel model;
      if (!model.LoadFromFile(path)) state.SkipWithError("LoadFromFile failed");
      for (auto _ : state) {
        model.CalculateNormals();
        benchmark::ClobberMemory();
      }
    }));
  }
}

struct TImage {
  const char* Kind;
  const char* File;
  bool (*Reader)(const std::string&, uint32_t&, bool);
};

void RegisterTextures() {
  const TImage images[] = {{"BMP", "picture.bmp", TextureFromBMP},
                           {"JPEG", "picture.jpg", TextureFromJPEG},
                           {"TGA", "picture.tga", TextureFromTGA},
                           {"TGA-RLE", "picture_rle.tga", TextureFromTGA}};
  for (const TImage& image : images) {
    const std::string path = ImagePath(InputFolder, image.File);
    auto reader = image.Reader;
    Timed(benchmark::RegisterBenchmark((std::string("Texture/") + image.Kind).c_str(),
                                       [path, reader](benchmark::State& state) {
                                         for (auto _ : state) {
                                           uint32_t id = 0;
                                           if (!reader(path, id, false)) state.SkipWithError("reader failed");
                                           glDeleteTextures(1, &id);
                                         }
                                       }));
  }
  // Floors of the BMP and TGA readers: the file in memory, one copy of the
  // pixels, the upload.
  const int side = bench::kImageSide;
  static const std::vector<uint8_t> decoded = bench::MakePictureBgr();
  const struct {
    const char* Kind;
    const char* File;
    const std::vector<uint8_t>* Decoded;
  } copies[] = {{"BMP", "picture.bmp", nullptr}, {"TGA", "picture.tga", nullptr}, {"TGA-RLE", "picture_rle.tga", &decoded}};
  for (const auto& copy : copies) {
    const std::string path = ImagePath(InputFolder, copy.File);
    const std::vector<uint8_t>* pixels = copy.Decoded;
    Timed(benchmark::RegisterBenchmark((std::string("Texture/floor/") + copy.Kind).c_str(),
                                       [path, pixels, side](benchmark::State& state) {
                                         for (auto _ : state) {
                                           if (!bench::ImageCopyAndUploadFloor(path, side, side, 3, pixels, GL_RGB))
                                             state.SkipWithError("floor failed");
                                         }
                                       }));
  }
  const std::string jpeg = ImagePath(InputFolder, "picture.jpg");
  Timed(benchmark::RegisterBenchmark("Texture/floor/libjpeg-decode", [jpeg](benchmark::State& state) {
    for (auto _ : state) {
      if (bench::DecodeJpegFloor(jpeg) == 0) state.SkipWithError("libjpeg failed");
    }
  }));
  Timed(benchmark::RegisterBenchmark("Texture/floor/libjpeg-decode+upload", [jpeg](benchmark::State& state) {
    for (auto _ : state) {
      if (!bench::JpegDecodeAndUploadFloor(jpeg)) state.SkipWithError("libjpeg failed");
    }
  }));
  // The upload alone, from a buffer made once.
  for (const uint16_t format : {uint16_t{GL_RGB}, uint16_t{GL_RGBA}}) {
    const int bytesPerPixel = format == GL_RGBA ? 4 : 3;
    Timed(benchmark::RegisterBenchmark(format == GL_RGBA ? "Texture/UploadTexture-RGBA" : "Texture/UploadTexture-RGB",
                                       [format, bytesPerPixel, side](benchmark::State& state) {
                                         std::vector<uint8_t> pixels(static_cast<size_t>(side) * side * bytesPerPixel,
                                                                     128);
                                         for (auto _ : state) {
                                           GLuint id = UploadTexture(static_cast<uint16_t>(side),
                                                                     static_cast<uint16_t>(side), format, pixels.data());
                                           glDeleteTextures(1, &id);
                                         }
                                       }));
  }
}

// One frame: clear, draw, wait for the rasteriser to finish.
template <typename TDraw>
void Frame(TDraw&& DrawIt) {
  ClearView();
  DrawIt();
  glFinish();
}

void RegisterDrawing(T3DModel& Drawn) {
  Timed(benchmark::RegisterBenchmark(Name("Draw/T3DModel::Draw", kDrawnModel).c_str(), [&Drawn](benchmark::State& state) {
    for (auto _ : state) Frame([&] { Drawn.Draw(); });
  }));
  Timed(benchmark::RegisterBenchmark(Name("Draw/bare-loop", kDrawnModel).c_str(), [&Drawn](benchmark::State& state) {
    for (auto _ : state) Frame([&] { bench::DrawBareLoop(Drawn); });
  }));
}

// Pixels of the frame that are not the clear colour.
long CoveredPixels() {
  std::vector<uint8_t> rgba(static_cast<size_t>(kViewWidth) * kViewHeight * 4);
  glReadPixels(0, 0, kViewWidth, kViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  long covered = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) covered += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
  return covered;
}

double Ratio(double A, double B) { return B > 0 ? A / B : 0.0; }

void PrintRow(const char* What, const std::string& Measured, const std::string& Against, const std::string& Ratio,
              const char* Target) {
  std::printf("| %-44s | %-22s | %-30s | %-10s | %-12s |\n", What, Measured.c_str(), Against.c_str(), Ratio.c_str(),
              Target);
}

std::string Fmt(const char* Format, double Value) {
  char text[64];
  std::snprintf(text, sizeof text, Format, Value);
  return text;
}
std::string Msf(double Ms) { return Fmt(Ms < 10 ? "%.2f ms" : "%.1f ms", Ms); }
std::string Xf(double X) { return Fmt(X < 10 ? "%.2fx" : "%.1fx", X); }

void PrintSummary(const TCollectingReporter& R, long Covered, const std::string& Gl) {
  std::printf("\nSummary (median real time per operation; ratios from this run)\n");
  std::printf("OpenGL: %s, %dx%d offscreen\n\n", Gl.c_str(), kViewWidth, kViewHeight);
  PrintRow("what", "measured", "against", "ratio", "target");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(24, '-').c_str(),
              std::string(32, '-').c_str(), std::string(12, '-').c_str(), std::string(14, '-').c_str());
  for (int n : kModelSizes) {
    const double ours = R.Ms(Name("Load/LoadFromFile", n));
    const double floor = R.Ms(Name("Load/floor", n));
    const std::string file = "model" + std::to_string(n) + ".3ds";
    PrintRow(("LoadFromFile+normals " + file).c_str(), Msf(ours), "in-memory floor " + Msf(floor),
             Xf(Ratio(ours, floor)), n == 30 ? "<= 3x" : "");
    if (bench::HaveLib3ds()) {
      const double peer = R.Ms(Name("Load/lib3ds", n));
      PrintRow(("  lib3ds " + file).c_str(), Msf(peer), "LoadFromFile+normals", Xf(Ratio(peer, ours)) + " slower",
               n == 30 ? ">= 8x" : "");
    }
    if (bench::HaveAssimp()) {
      const double peer = R.Ms(Name("Load/Assimp", n));
      PrintRow(("  Assimp " + file).c_str(), Msf(peer), "LoadFromFile+normals", Xf(Ratio(peer, ours)) + " slower",
               n == 30 ? ">= 20x" : "");
    }
    PrintRow(("  CalculateNormals " + file).c_str(), Msf(R.Ms(Name("Normals/CalculateNormals", n))), "", "", "");
  }
  const std::string helper = bench::ExecutableFolder() + "/bench_loadonce";
  const bench::TPeakMemory empty = bench::RunLoadOnce(helper, {});
  for (int n : kModelSizes) {
    const bench::TPeakMemory run = bench::RunLoadOnce(helper, {bench::ModelPath(InputFolder, n)});
    const double peak = static_cast<double>(run.PeakBytes), arrays = static_cast<double>(run.ArrayBytes);
    const double base = static_cast<double>(empty.PeakBytes);
    const double mib = 1024.0 * 1024.0;
    PrintRow(("peak RSS of a process loading model" + std::to_string(n) + ".3ds").c_str(), Fmt("%.1f MiB", peak / mib),
             Fmt("arrays kept %.1f MiB", arrays / mib), Xf(Ratio(peak, arrays)), n == 30 ? "<= 1.5x" : "");
    PrintRow("  less the peak RSS of one loading nothing", Fmt("%.1f MiB", (peak - base) / mib),
             Fmt("(that one: %.1f MiB)", base / mib), Xf(Ratio(peak - base, arrays)), "");
    PrintRow("  its LoadFromFile+normals, first and only", Msf(run.LoadMs), "page faults included", "", "");
  }
  const double draw = R.Ms(Name("Draw/T3DModel::Draw", kDrawnModel));
  const double bare = R.Ms(Name("Draw/bare-loop", kDrawnModel));
  PrintRow("T3DModel::Draw model10.3ds, one frame", Msf(draw), "bare glBegin loop " + Msf(bare), Xf(Ratio(draw, bare)),
           "<= 1.15x");
  std::printf("| %-44s | %-22s | %-30s | %-10s | %-12s |\n", "  (frame covers)", Fmt("%.0f pixels", static_cast<double>(Covered)).c_str(),
              ("of " + std::to_string(kViewWidth * kViewHeight)).c_str(), "", "");
  const double uploadRgb = R.Ms("Texture/UploadTexture-RGB");
  const double uploadRgba = R.Ms("Texture/UploadTexture-RGBA");
  const double jpeg = R.Ms("Texture/JPEG");
  const double decode = R.Ms("Texture/floor/libjpeg-decode");
  const double decodeUpload = R.Ms("Texture/floor/libjpeg-decode+upload");
  PrintRow("TextureFromJPEG 1024x1024 (with upload)", Msf(jpeg), "libjpeg decode+upload " + Msf(decodeUpload),
           Xf(Ratio(jpeg, decodeUpload)), "");
  PrintRow("  less the RGBA upload alone", Msf(jpeg - uploadRgba), "libjpeg decode " + Msf(decode),
           Xf(Ratio(jpeg - uploadRgba, decode)), "<= 1.5x");
  for (const char* kind : {"BMP", "TGA", "TGA-RLE"}) {
    const double reader = R.Ms(std::string("Texture/") + kind);
    const double floor = R.Ms(std::string("Texture/floor/") + kind);
    const std::string readerName = std::string(kind) == "BMP" ? "TextureFromBMP" : "TextureFromTGA";
    PrintRow((readerName + " " + kind + " 1024x1024 (with upload)").c_str(),
             Msf(reader), "read+copy+upload " + Msf(floor), Xf(Ratio(reader, floor)), "~1x");
    PrintRow("  less the RGB upload alone", Msf(reader - uploadRgb), "read+copy " + Msf(floor - uploadRgb),
             Xf(Ratio(reader - uploadRgb, floor - uploadRgb)), "");
  }
  PrintRow("UploadTexture 1024x1024 RGB / RGBA", Msf(uploadRgb) + " / " + Msf(uploadRgba), "", "", "");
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

  RegisterLoading();
  RegisterTextures();
  RegisterDrawing(drawn);
  TCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter, covered, gl.Describe());
  benchmark::Shutdown();
  return 0;
}
