// The README's C++ example: the same counts through the C++ face.
#include <cstdio>
#include <viewer3ds/v3ds.hpp>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    v3ds::TScene scene;
    // A failed load sets the exit status to 1 but does not skip the file: its counts and messages
    // are still printed, and the next file is tried.
    if (v3ds::LoadFile(argv[i], {}, scene) != v3ds::TResult::Success) status = 1;
    size_t triangles = 0;
    // Three indices per triangle, by integer division: 7 indices count as 2.
    for (const v3ds::TObject& object : scene.Objects) triangles += object.Indices.size() / 3;
    std::printf("objects %zu materials %zu images %zu triangles %zu\n", scene.Objects.size(), scene.Materials.size(),
                scene.Images.size(), triangles);
    for (const v3ds::TMessage& message : scene.Messages)
      std::fprintf(stderr, "%s: %s\n", message.Caption.c_str(), message.Text.c_str());
  }
  return status;
}
