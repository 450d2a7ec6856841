// Two threads load at the same time, again and again: each its own files,
// from disk and from memory, one of them large enough for the scene build's
// own helper threads. Every load must give what a load alone gives.
// ThreadSanitizer watches the whole run. Arguments: two .3ds files.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ChunkWriter.h"
#include "viewer3ds/v3ds.h"

namespace {

using namespace chunkwriter;

// Many small objects: past the face count at which the scene is built on
// several threads.
Bytes ManyObjects() {
  Bytes editor = Chunk(0x3D3E, U32(3));
  for (int o = 0; o < 200; ++o) {
    std::vector<float> xyz;
    std::vector<uint16_t> faces;
    for (int v = 0; v < 600; ++v) xyz.insert(xyz.end(), {static_cast<float>(v % 30), static_cast<float>(v / 30), static_cast<float>(o)});
    for (uint16_t f = 0; f + 2 < 600; ++f) faces.insert(faces.end(), {f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2)});
    Append(editor, NamedObject("O" + std::to_string(o), {Chunk(0x4100, {VertexList(xyz), FaceList(faces)})}));
  }
  return Chunk(0x4D4D, Cat({Chunk(0x0002, U32(3)), Chunk(0x3D3D, editor)}));
}

// What a load gave, to compare loads by.
std::string Summary(v3ds_result Result, const v3ds_scene* Scene) {
  std::string text = std::to_string(Result);
  if (Scene == nullptr) return text;
  for (size_t o = 0; o < Scene->object_count; ++o) {
    const v3ds_object& object = Scene->objects[o];
    double sum = 0;
    for (size_t i = 0; i < object.vertex_count * 3; ++i) sum += object.positions[i] + object.normals[i];
    text += " " + std::to_string(object.vertex_count) + "/" + std::to_string(object.index_count) + "/" + std::to_string(sum);
  }
  for (size_t i = 0; i < Scene->image_count; ++i) text += " " + std::to_string(Scene->images[i].width);
  for (size_t i = 0; i < Scene->message_count; ++i) text += std::string(" ") + Scene->messages[i].text;
  return text;
}

std::string LoadFile(const std::string& Path) {
  v3ds_scene* scene = nullptr;
  const v3ds_result result = v3ds_load_file(Path.c_str(), nullptr, &scene);
  std::string summary = Summary(result, scene);
  v3ds_scene_free(scene);
  return summary;
}

std::string LoadMemory(const Bytes& File) {
  v3ds_scene* scene = nullptr;
  const v3ds_result result = v3ds_load_memory(File.data(), File.size(), nullptr, &scene);
  std::string summary = Summary(result, scene);
  v3ds_scene_free(scene);
  return summary;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: v3ds_thread_test FILE FILE\n");
    return 2;
  }
  const std::string first = argv[1], second = argv[2];
  const Bytes many = ManyObjects();
  const std::string alone[3] = {LoadFile(first), LoadFile(second), LoadMemory(many)};
  std::atomic<int> failures{0};
  auto run = [&](int Which) {
    for (int round = 0; round < 4; ++round) {
      const std::string own = Which == 0 ? LoadFile(first) : LoadFile(second);
      const std::string built = LoadMemory(many);
      if (own != alone[Which] || built != alone[2]) ++failures;
    }
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  std::printf("two threads: %s\n", failures == 0 ? "every load as alone" : "loads differ");
  return failures == 0 ? 0 : 1;
}
