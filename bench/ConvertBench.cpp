// bench_convert: the glTF converter on the 30-object file, against the
// viewer's own LoadFromFile with normals on the same file (in turns, in this
// process), and convert3ds against Assimp's converter (`assimp export FILE
// out.glb`, Debian's assimp-utils), each as a process of its own writing its
// .glb to the same folder.
//
// Every figure is the median of TURNS turns (default 9), the sides of a
// comparison alternating, with the ratio the median of the turns' ratios, by
// wall clock and by CPU time (the process's, helper threads included; the
// children's for the programs).
//
// Usage: bench_convert INPUTS CONVERT3DS [TURNS [in-memory]]; INPUTS is
// v3ds_bench's input folder (written when missing); with "in-memory" the
// processes are not run (Assimp takes minutes on the 30-object file).
#include <benchmark/benchmark.h>
#include <malloc.h>    // Required for: mallopt()
#include <sys/resource.h>  // Required for: getrusage()
#include <sys/wait.h>  // Required for: WEXITSTATUS()
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "AuthoredScene.h"
#include "BenchInputs.h"
#include "LoadAverage.h"
#include "ImageCapture.h"
#include "ModelToGltf.h"
#include "SceneToGltf.h"
#include "Unit3DS.h"
#include "viewer3ds/v3ds.h"

namespace {

constexpr int kObjects = 30;

double Median(std::vector<double> V) {
  if (V.empty()) return 0.0;
  std::sort(V.begin(), V.end());
  const size_t n = V.size();
  return n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& T) { return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct TTime {
  double Wall = 0, Cpu = 0;
};

template <typename TWork>
TTime TimeMs(TWork&& Work) {
  const double cpu = ProcessCpuMs();
  const auto start = std::chrono::steady_clock::now();
  Work();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          ProcessCpuMs() - cpu};
}

// Wall time and the child's CPU time of a shell command; negative when it failed.
TTime RunMs(const std::string& Command) {
  int status = 0;
  const double cpu = ChildrenCpuMs();
  TTime time = TimeMs([&] { status = std::system(Command.c_str()); });
  time.Cpu = ChildrenCpuMs() - cpu;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? time : TTime{-1.0, -1.0};
}

std::string Ratio(const std::vector<double>& Wall, const std::vector<double>& Cpu, const char* Suffix = "") {
  char text[64];
  std::snprintf(text, sizeof text, "%.2fx%s | %.2fx%s", Median(Wall), Suffix, Median(Cpu), Suffix);
  return text;
}

size_t FileSize(const std::string& Path) { return bench::ReadWholeFile(Path).size(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_convert INPUTS CONVERT3DS [TURNS [in-memory]]\n");
    return 2;
  }
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  const std::string inputs = argv[1], convert3ds = argv[2];
  const int turns = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  const bool processes = !(argc > 4 && std::string(argv[4]) == "in-memory");
  if (!bench::MakeInputs(inputs)) {
    std::fprintf(stderr, "cannot write the inputs to %s\n", inputs.c_str());
    return 1;
  }
  const std::string model = bench::ModelPath(inputs, kObjects);
  const std::string loadBefore = bench::LoadAverageText();

  // In this process, in turns: the conversion to .glb bytes (load, authored
  // scene, document) and the viewer's own load with normals.
  std::vector<double> convert, load, ratios, cpuRatios, sceneMs, documentMs, sceneRatios, sceneCpuRatios;
  std::vector<double> fromFile, fileRatios, fileCpuRatios;
  // The in-memory conversion's steps on their own, by CPU time against the
  // load: the library's load of the bytes, the document, the .glb's bytes.
  std::vector<double> libraryCpuRatios, documentCpuRatios, bytesCpuRatios;
  const std::vector<uint8_t> modelBytes = bench::ReadWholeFile(model);
  size_t glbBytes = 0;
  for (int turn = 0; turn < turns + 1; ++turn) {
    TTime c, l, f;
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
    // The same from the file, as convert3ds loads it (the library reading the
    // disk itself rather than bytes handed to it).
    const auto convertingFile = [&] {
      f = TimeMs([&] {
        TConversion conversion;
        std::string error;
        if (!ConvertModelFile(model, {}, {true, "model30"}, conversion, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
        }
        const std::vector<TGltfFile> files = GltfFiles(conversion.Document);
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
      convertingFile();
      loading();
    } else {
      loading();
      convertingFile();
      converting();
    }
    // The conversion's steps on their own: the authored scene, the document.
    TTime sc, doc;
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
    TTime library, document, bytes;
    {
      v3ds_scene* loaded = nullptr;
      v3ds_options options;
      v3ds_options_init(&options);
      library = TimeMs([&] { v3ds_load_memory(modelBytes.data(), modelBytes.size(), &options, &loaded); });
      const std::shared_ptr<const void> holds(loaded, [](const void* Scene) {
        v3ds_scene_free(static_cast<v3ds_scene*>(const_cast<void*>(Scene)));
      });
      TGltfDocument made;
      TGltfReport report;
      std::vector<std::string> notes;
      std::string error;
      document = TimeMs([&] { MakeGltfFromScene(*loaded, {true, "model30"}, made, report, notes, error, holds); });
      bytes = TimeMs([&] {
        const std::vector<TGltfFile> files = GltfFiles(made);
        benchmark::DoNotOptimize(files.data());
      });
    }
    if (turn == 0) continue;  // the first turn grows the heap
    libraryCpuRatios.push_back(library.Cpu / l.Cpu);
    documentCpuRatios.push_back(document.Cpu / l.Cpu);
    bytesCpuRatios.push_back(bytes.Cpu / l.Cpu);
    sceneMs.push_back(sc.Wall);
    documentMs.push_back(doc.Wall);
    convert.push_back(c.Wall);
    load.push_back(l.Wall);
    ratios.push_back(c.Wall / l.Wall);
    fromFile.push_back(f.Wall);
    fileRatios.push_back(f.Wall / l.Wall);
    fileCpuRatios.push_back(f.Cpu / l.Cpu);
    cpuRatios.push_back(c.Cpu / l.Cpu);
    sceneRatios.push_back(sc.Wall / l.Wall);
    sceneCpuRatios.push_back(sc.Cpu / l.Cpu);
  }

  // As processes writing files: convert3ds and Assimp's exporter.
  const std::string ours = inputs + "/model30-convert3ds.glb", theirs = inputs + "/model30-assimp.glb";
  std::vector<double> oursMs, theirsMs, oursCpu, theirsCpu, processRatios, processCpuRatios;
  for (int turn = 0; processes && turn < 5; ++turn) {
    const TTime a = RunMs("'" + convert3ds + "' '" + model + "' -o '" + ours + "' 2>/dev/null");
    const TTime b = RunMs("assimp export '" + model + "' '" + theirs + "' >/dev/null 2>&1");
    oursMs.push_back(a.Wall);
    theirsMs.push_back(b.Wall);
    processRatios.push_back(b.Wall / a.Wall);
    processCpuRatios.push_back(b.Cpu / a.Cpu);
  }
  const bool haveAssimp = processes && *std::min_element(theirsMs.begin(), theirsMs.end()) >= 0;

  std::printf("%d turns in memory%s, sides alternating; medians, and the median of the turns' ratios.\n", turns,
              processes ? ", 5 as processes" : "");
  std::printf("Before: %s; after: %s\n\n", loadBefore.c_str(), bench::LoadAverageText().c_str());
  std::printf("| %-46s | %-18s | %-34s | %-12s | %-12s | %-8s |\n", "what", "measured", "against", "ratio, wall",
              "ratio, CPU", "target");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(20, '-').c_str(),
              std::string(36, '-').c_str(), std::string(14, '-').c_str(), std::string(14, '-').c_str(),
              std::string(10, '-').c_str());
  char measured[64], against[64];
  const auto row = [](const char* What, const char* Measured, const char* Against, const std::string& Ratios,
                      const char* Target) {
    const size_t bar = Ratios.find(" | ");
    const std::string wall = bar == std::string::npos ? Ratios : Ratios.substr(0, bar);
    const std::string cpu = bar == std::string::npos ? "" : Ratios.substr(bar + 3);
    std::printf("| %-46s | %-18s | %-34s | %-12s | %-12s | %-8s |\n", What, Measured, Against, wall.c_str(), cpu.c_str(),
                Target);
  };
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(convert));
  std::snprintf(against, sizeof against, "LoadFromFile+normals %.1f ms", Median(load));
  row("glTF conversion in memory, model30.3ds", measured, against, Ratio(ratios, cpuRatios), "<= 1.5x");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(fromFile));
  row("  the same from the file (convert3ds's load)", measured, "LoadFromFile+normals", Ratio(fileRatios, fileCpuRatios),
      "<= 1.5x");
  const auto cpuShare = [](const std::vector<double>& Ratios) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", Median(Ratios));
    return std::string(text);
  };
  row("  its steps, by CPU time: the library's load", "", "LoadFromFile+normals", " | " + cpuShare(libraryCpuRatios), "");
  row("    the document (MakeGltfFromScene)", "", "LoadFromFile+normals", " | " + cpuShare(documentCpuRatios), "");
  row("    the .glb's bytes (GltfFiles)", "", "LoadFromFile+normals", " | " + cpuShare(bytesCpuRatios), "");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(sceneMs));
  row("  of which TAuthoredScene::Build", measured, "LoadFromFile+normals", Ratio(sceneRatios, sceneCpuRatios),
      "<= 1x");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(documentMs));
  row("  of which the glTF document (BuildGltf)", measured, "", "", "");
  std::snprintf(measured, sizeof measured, "%.1f MiB", static_cast<double>(glbBytes) / 1048576.0);
  row("  its .glb", measured, "", "", "");
  std::snprintf(measured, sizeof measured, "%.1f ms", Median(oursMs));
  if (!processes) {
    row("convert3ds process to .glb, model30.3ds", "not run", "", "", "");
  } else if (haveAssimp) {
    std::snprintf(against, sizeof against, "assimp export %.1f ms", Median(theirsMs));
    row("convert3ds process to .glb, model30.3ds", measured, against, Ratio(processRatios, processCpuRatios, " faster"),
        "");
    std::snprintf(measured, sizeof measured, "%.1f MiB", static_cast<double>(FileSize(theirs)) / 1048576.0);
    row("  Assimp's .glb", measured, "", "", "");
  } else {
    row("convert3ds process to .glb, model30.3ds", measured, "assimp export: not installed", "", "");
  }
  return 0;
}
