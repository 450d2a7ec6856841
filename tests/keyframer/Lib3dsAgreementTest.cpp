// inspect3ds --scene against Debian's lib3ds on real animated files: at the
// first, a middle and the last frame of each file's range, the bounds of every
// mesh node agree within 1e-4 of the model's diagonal. lib3ds is run as a
// peer here: its evaluation (node matrices after lib3ds_file_eval) placed
// through T(-pivot) and the inverse of the mesh's matrix, as its players draw.
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "MiniJson.h"
#include "ToolRun.h"

namespace {

namespace fs = std::filesystem;

struct TBounds {
  std::array<double, 3> Min{}, Max{};
  bool Any = false;
};

// lib3ds's bounds of every object node that names a mesh, by node id.
void Lib3dsBounds(Lib3dsFile* File, Lib3dsNode* First, std::map<int, TBounds>& Out) {
  for (Lib3dsNode* node = First; node != nullptr; node = node->next) {
    Lib3dsMesh* mesh = node->type == LIB3DS_OBJECT_NODE && std::string(node->name) != "$$$DUMMY"
                           ? lib3ds_file_mesh_by_name(File, node->name)
                           : nullptr;
    if (mesh != nullptr) {
      Lib3dsMatrix inverse, m;
      lib3ds_matrix_copy(inverse, mesh->matrix);
      lib3ds_matrix_inv(inverse);
      lib3ds_matrix_copy(m, node->matrix);
      Lib3dsVector pivot = {-node->data.object.pivot[0], -node->data.object.pivot[1],
                                  -node->data.object.pivot[2]};
      lib3ds_matrix_translate(m, pivot);
      lib3ds_matrix_mult(m, inverse);
      TBounds bounds;
      for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
        for (int k = 0; k < 3; ++k) {
          const Lib3dsWord index = mesh->faceL[f].points[k];
          if (index >= mesh->points) continue;
          const float* p = mesh->pointL[index].pos;
          for (int d = 0; d < 3; ++d) {
            const double v = m[0][d] * p[0] + m[1][d] * p[1] + m[2][d] * p[2] + m[3][d];
            bounds.Min[static_cast<size_t>(d)] = bounds.Any ? std::min(bounds.Min[static_cast<size_t>(d)], v) : v;
            bounds.Max[static_cast<size_t>(d)] = bounds.Any ? std::max(bounds.Max[static_cast<size_t>(d)], v) : v;
          }
          bounds.Any = true;
        }
      }
      Out[node->node_id] = bounds;
    }
    Lib3dsBounds(File, node->childs, Out);
  }
}

// The diagonal of every stored vertex.
double Diagonal(Lib3dsFile* File) {
  TBounds all;
  for (Lib3dsMesh* mesh = File->meshes; mesh != nullptr; mesh = mesh->next) {
    for (Lib3dsDword i = 0; i < mesh->points; ++i) {
      for (size_t d = 0; d < 3; ++d) {
        const double v = mesh->pointL[i].pos[d];
        all.Min[d] = all.Any ? std::min(all.Min[d], v) : v;
        all.Max[d] = all.Any ? std::max(all.Max[d], v) : v;
      }
      all.Any = true;
    }
  }
  double sum = 0;
  for (size_t d = 0; d < 3; ++d) sum += (all.Max[d] - all.Min[d]) * (all.Max[d] - all.Min[d]);
  return std::sqrt(sum);
}

std::vector<std::string> AnimatedFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"/usr/share/assimp/models/3DS", "/usr/share/assimp-testmodels", "/usr/share/s3d/objs"}) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".3ds" && entry.is_regular_file()) files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Lib3dsAgreement, MeshNodeBoundsAtFirstMiddleAndLastFrame) {
  int compared = 0, animated = 0;
  for (const std::string& path : AnimatedFiles()) {
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    if (file == nullptr) continue;
    if (file->nodes == nullptr) {
      lib3ds_file_free(file);
      continue;
    }
    ++animated;
    const double diagonal = Diagonal(file);
    const toolrun::TRun probe = toolrun::Run(INSPECT3DS_PATH, "--scene '" + path + "'");
    ASSERT_EQ(probe.Exit, 0) << path << probe.Error;
    const minijson::TValue range = minijson::Parse(probe.Output)["frames"];
    const int first = static_cast<int>(range.Items[0].Num), last = static_cast<int>(range.Items[1].Num);
    for (const int frame : {first, (first + last) / 2, last}) {
      lib3ds_file_eval(file, static_cast<Lib3dsFloat>(frame));
      std::map<int, TBounds> expected;
      Lib3dsBounds(file, file->nodes, expected);
      const toolrun::TRun run =
          toolrun::Run(INSPECT3DS_PATH, "--scene --frame " + std::to_string(frame) + " '" + path + "'");
      ASSERT_EQ(run.Exit, 0) << path << run.Error;
      const minijson::TValue document = minijson::Parse(run.Output);
      for (const minijson::TValue& node : document["nodes"].Items) {
        if (node["type"].Text != "object" || node["mesh"].Kind == minijson::TValue::Null) continue;
        const auto want = expected.find(static_cast<int>(node["id"].Num));
        ASSERT_NE(want, expected.end()) << path << " node " << node["name"].Text;
        if (!want->second.Any) continue;
        for (size_t d = 0; d < 3; ++d) {
          EXPECT_NEAR(node["min"].Items[d].Num, want->second.Min[d], 1e-4 * diagonal)
              << path << " frame " << frame << " node " << node["name"].Text << " axis " << d;
          EXPECT_NEAR(node["max"].Items[d].Num, want->second.Max[d], 1e-4 * diagonal)
              << path << " frame " << frame << " node " << node["name"].Text << " axis " << d;
        }
        ++compared;
      }
    }
    lib3ds_file_free(file);
  }
  // The real files this machine holds; the set may grow, never vanish.
  EXPECT_GT(animated, 0);
  EXPECT_GT(compared, 0);
  std::printf("%d files with keyframers, %d node bounds compared\n", animated, compared);
}

}  // namespace
