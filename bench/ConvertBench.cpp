// bench_convert: the glTF converter on the 30-object file, against the
// viewer's own LoadFromFile with normals on the same file (in turns, in this
// process), and convert3ds against Assimp's converter (`assimp export FILE
// out.glb`, Debian's assimp-utils), each as a process of its own writing its
// .glb to the same folder.
//
// Usage: bench_convert INPUTS CONVERT3DS [TURNS]; INPUTS is v3ds_bench's
// input folder (written when missing).
#include <benchmark/benchmark.h>
#include <malloc.h>    // Required for: mallopt()
#include <sys/wait.h>  // Required for: WEXITSTATUS()

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "ImageCapture.h"
#include "ModelToGltf.h"
#include "Unit3DS.h"

namespace {

constexpr int kObjects = 30;

double Median(std::vector<double> V) {
  if (V.empty()) return 0.0;
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

template <typename TWork>
double TimeMs(TWork&& Work) {
  const auto start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Wall time of a shell command; negative when it failed.
double RunMs(const std::string& Command) {
  int status = 0;
  const double ms = TimeMs([&] { status = std::system(Command.c_str()); });
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1.0;
}

size_t FileSize(const std::string& Path) { return bench::ReadWholeFile(Path).size(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_convert INPUTS CONVERT3DS [TURNS]\n");
    return 2;
  }
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const std::string inputs = argv[1], convert3ds = argv[2];
  const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  if (!bench::MakeInputs(inputs)) {
    std::fprintf(stderr, "cannot write the inputs to %s\n", inputs.c_str());
    return 1;
  }
  const std::string model = bench::ModelPath(inputs, kObjects);

  // In this process, in turns: the conversion to .glb bytes (load, authored
  // scene, document) and the viewer's own load with normals.
  std::vector<double> convert, load, ratios, sceneMs, documentMs;
  size_t glbBytes = 0;
  for (int turn = 0; turn < turns + 1; ++turn) {
    double c = 0, l = 0;
    const auto converting = [&] {
      c = TimeMs([&] {
        TConversion conversion;
        std::string error;
        if (!ConvertModel(model, {true, "model30"}, conversion, error)) std::fprintf(stderr, "%s\n", error.c_str());
        const std::vector<TGltfFile> files = GltfFiles(conversion.Document);
        glbBytes = files.empty() ? 0 : files[0].Bytes.size();
        benchmark::DoNotOptimize(files.data());
      });
    };
    const auto loading = [&] {
      l = TimeMs([&] {
        T3DModel loaded;
        loaded.LoadFromFile(model);
        benchmark::DoNotOptimize(loaded.ObjectCount());
      });
    };
    if (turn % 2 == 0) {
      converting();
      loading();
    } else {
      loading();
      converting();
    }
    // The conversion's steps on their own: the authored scene, the document.
    double sc = 0, doc = 0;
    {
      TImageCapture capture;
      T3DModel loaded;
      loaded.LoadFromFile(model);
      std::unique_ptr<TAuthoredScene> scene;
      sc = TimeMs([&] { scene = std::make_unique<TAuthoredScene>(TAuthoredScene::Build(loaded)); });
      doc = TimeMs([&] {
        std::vector<TGltfFile> files;
        TGltfReport report;
        std::string error;
        BuildGltf(*scene, {}, {true, "model30"}, files, report, error);
        benchmark::DoNotOptimize(files.data());
      });
    }
    if (turn == 0) continue;  // the first turn grows the heap
    sceneMs.push_back(sc);
    documentMs.push_back(doc);
    convert.push_back(c);
    load.push_back(l);
    ratios.push_back(c / l);
  }

  // As processes writing files: convert3ds and Assimp's exporter.
  const std::string ours = inputs + "/model30-convert3ds.glb", theirs = inputs + "/model30-assimp.glb";
  std::vector<double> oursMs, theirsMs;
  for (int turn = 0; turn < 3; ++turn) {
    oursMs.push_back(RunMs("'" + convert3ds + "' '" + model + "' -o '" + ours + "' 2>/dev/null"));
    theirsMs.push_back(RunMs("assimp export '" + model + "' '" + theirs + "' >/dev/null 2>&1"));
  }
  const bool haveAssimp = *std::min_element(theirsMs.begin(), theirsMs.end()) >= 0;

  std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "what", "measured", "against", "ratio, wall", "target");
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(20, '-').c_str(),
              std::string(36, '-').c_str(), std::string(14, '-').c_str(), std::string(10, '-').c_str());
  char measured[64], against[64], ratio[64];
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(convert));
  std::snprintf(against, sizeof against, "LoadFromFile+normals %.1f ms", Median(load));
  std::snprintf(ratio, sizeof ratio, "%.2fx", Median(ratios));
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "glTF conversion in memory, model30.3ds", measured,
              against, ratio, "<= 2x");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(sceneMs));
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "  of which TAuthoredScene::Build", measured, "", "", "");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(documentMs));
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "  of which the glTF document (BuildGltf)", measured, "", "",
              "");
  std::snprintf(measured, sizeof measured, "%.1f MiB", static_cast<double>(glbBytes) / 1048576.0);
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "  its .glb", measured, "", "", "");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(oursMs));
  if (haveAssimp) {
    std::snprintf(against, sizeof against, "assimp export %.1f ms", Median(theirsMs));
    std::snprintf(ratio, sizeof ratio, "%.1fx slower", Median(theirsMs) / Median(oursMs));
  } else {
    std::snprintf(against, sizeof against, "assimp export: not installed");
    ratio[0] = 0;
  }
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "convert3ds process to .glb, model30.3ds", measured, against,
              ratio, "");
  if (haveAssimp) {
    std::snprintf(measured, sizeof measured, "%.1f MiB", static_cast<double>(FileSize(theirs)) / 1048576.0);
    std::printf("| %-46s | %-18s | %-34s | %-12s | %-8s |\n", "  Assimp's .glb", measured, "", "", "");
  }
  return 0;
}
