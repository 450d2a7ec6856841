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

#include "KeyframerFixtures.h"
#include "MiniJson.h"
#include "NodeTree.h"
#include "ToolRun.h"
#include "Unit3DS.h"

namespace {

namespace fs = std::filesystem;

// Min and Max mean nothing until Any is set by the first point. Each update takes the first point
// as both ends and widens from there.
struct TBounds {
  std::array<double, 3> Min{}, Max{};
  bool Any = false;
};

// lib3ds's bounds of every object node that names a mesh, by node id.
void Lib3dsBounds(Lib3dsFile* File, Lib3dsNode* First, std::map<int, TBounds>& Out) {
  // Walks the siblings through next and recurses into childs at the bottom of the loop. This
  // visits every node at every depth, depth-first.
  for (Lib3dsNode* node = First; node != nullptr; node = node->next) {
    // Only object nodes that are not $$$DUMMY and whose name matches a stored mesh get an entry.
    // Other nodes are still descended into.
    Lib3dsMesh* mesh = node->type == LIB3DS_OBJECT_NODE && std::string(node->name) != "$$$DUMMY"
                           ? lib3ds_file_mesh_by_name(File, node->name)
                           : nullptr;
    if (mesh != nullptr) {
      // Builds m = node matrix · T(-pivot) · inverse(mesh matrix). A stored vertex goes back to
      // the mesh's local frame, is shifted by minus the pivot, and is then placed by the node.
      Lib3dsMatrix inverse, m;
      // The inverse is taken on a copy, so mesh->matrix stays as loaded for the next frame's
      // evaluation.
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
          // Face indices past the point list are skipped rather than read.
          if (index >= mesh->points) continue;
          const float* p = mesh->pointL[index].pos;
          for (int d = 0; d < 3; ++d) {
            // lib3ds matrices are indexed [column][row], with the translation in column 3. For
            // example, a pure move of (5, 0, 0) sends x = 1 to 6.
            const double v = m[0][d] * p[0] + m[1][d] * p[1] + m[2][d] * p[2] + m[3][d];
            bounds.Min[static_cast<size_t>(d)] = bounds.Any ? std::min(bounds.Min[static_cast<size_t>(d)], v) : v;
            bounds.Max[static_cast<size_t>(d)] = bounds.Any ? std::max(bounds.Max[static_cast<size_t>(d)], v) : v;
          }
          bounds.Any = true;
        }
      }
      // Keyed by node id. A mesh with no usable face leaves Any false, and the comparison skips
      // it.
      Out[node->node_id] = bounds;
    }
    Lib3dsBounds(File, node->childs, Out);
  }
}

// The diagonal of every stored vertex.
double Diagonal(Lib3dsFile* File) {
  // Spans the stored, unanimated vertices of every mesh. This length scales the tolerance, so the
  // check does not depend on the model's size.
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
  // For a box from (-1, -2, -3) to (4, 2, 1), the sum is 25 + 16 + 16, giving a diagonal of about
  // 7.55 and a tolerance of about 7.55e-4. With no vertices the diagonal is 0.
  for (size_t d = 0; d < 3; ++d) sum += (all.Max[d] - all.Min[d]) * (all.Max[d] - all.Min[d]);
  return std::sqrt(sum);
}

std::vector<std::string> AnimatedFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"/usr/share/assimp/models/3DS", "/usr/share/assimp-testmodels", "/usr/share/s3d/objs"}) {
    // The error_code overloads report a missing or unreadable folder instead of throwing, so
    // absent folders are simply skipped.
    std::error_code error;
    if (!fs::is_directory(folder, error)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      std::string ext = entry.path().extension().string();
      // The extension is lowercased first, so .3DS and .3ds both match.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".3ds" && entry.is_regular_file()) files.push_back(entry.path().string());
    }
  }
  // Sorting gives the same file order, and the same failure order, on every run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Lib3dsAgreement, MeshNodeBoundsAtFirstMiddleAndLastFrame) {
  int compared = 0, animated = 0;
  for (const std::string& path : AnimatedFiles()) {
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    // Files that lib3ds cannot load, or that have no keyframer nodes, are skipped and not counted
    // as animated.
    if (file == nullptr) continue;
    if (file->nodes == nullptr) {
      lib3ds_file_free(file);
      continue;
    }
    ++animated;
    const double diagonal = Diagonal(file);
    // This first run only reads the file's frame range, taken as the two items of "frames". The
    // path is single-quoted for the command line.
    const toolrun::TRun probe = toolrun::Run(INSPECT3DS_PATH, "--scene '" + path + "'");
    ASSERT_EQ(probe.Exit, 0) << path << probe.Error;
    const minijson::TValue range = minijson::Parse(probe.Output)["frames"];
    const int first = static_cast<int>(range.Items[0].Num), last = static_cast<int>(range.Items[1].Num);
    // The middle frame uses integer division. For example, a range of 0..99 gives frame 49.
    for (const int frame : {first, (first + last) / 2, last}) {
      // Evaluation updates every node's matrix for this frame, and Lib3dsBounds reads those
      // matrices next.
      lib3ds_file_eval(file, static_cast<Lib3dsFloat>(frame));
      std::map<int, TBounds> expected;
      Lib3dsBounds(file, file->nodes, expected);
      const toolrun::TRun run =
          toolrun::Run(INSPECT3DS_PATH, "--scene --frame " + std::to_string(frame) + " '" + path + "'");
      ASSERT_EQ(run.Exit, 0) << path << run.Error;
      const minijson::TValue document = minijson::Parse(run.Output);
      for (const minijson::TValue& node : document["nodes"].Items) {
        // Only object nodes that name a mesh are compared. Each such node must have a lib3ds entry
        // with the same id, or the assertion stops this test.
        if (node["type"].Text != "object" || node["mesh"].Kind == minijson::TValue::Null) continue;
        const auto want = expected.find(static_cast<int>(node["id"].Num));
        ASSERT_NE(want, expected.end()) << path << " node " << node["name"].Text;
        // Nodes whose mesh gave lib3ds no point have no bounds to compare.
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

// Our bounds of every mesh node of a model, by node id, at Frame.
std::map<int, TBounds> OurBounds(const T3DModel& Model, float Frame) {
  std::vector<keyframer::TMeshAxes> meshes;
  // Mesh names and local axes are listed in object order, so a node's Mesh value can index
  // Model.Objects below.
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) meshes.push_back({Model.Objects(i)->Name, Model.Objects(i)->LocalAxes});
  const keyframer::TNodeTree tree(Model.SceneRecords().Keyframer, meshes);
  // The pose is evaluated once per frame, and every node's mesh matrix is taken from it.
  const keyframer::TPose pose = keyframer::EvaluatePose(tree, Frame);
  std::map<int, TBounds> out;
  for (size_t n = 0; n < tree.Nodes().size(); ++n) {
    const keyframer::TNode& node = tree.Nodes()[n];
    // Nodes with no mesh index are skipped, mirroring lib3ds's side, which records only nodes that
    // name a mesh.
    if (node.Mesh < 0) continue;
    const keyframer::TMatrix4 m = keyframer::MeshMatrix(tree, pose, static_cast<int>(n));
    const T3DObject& object = *Model.Objects(node.Mesh);
    TBounds bounds;
    for (const TFace3& face : object.Faces) {
      for (const uint32_t index : {face.A, face.B, face.C}) {
        const TVec3f& v = object.Vertices[index];
        // The vertex enters as (X, -Z, Y), so (1, 2, 3) becomes (1, -3, 2). With this swap, the
        // bounds are compared in the same axes as lib3ds's.
        const keyframer::TVector3 p = keyframer::TransformPoint(m, {v.X, -v.Z, v.Y});
        for (size_t d = 0; d < 3; ++d) {
          bounds.Min[d] = bounds.Any ? std::min<double>(bounds.Min[d], p[d]) : p[d];
          bounds.Max[d] = bounds.Any ? std::max<double>(bounds.Max[d], p[d]) : p[d];
        }
        bounds.Any = true;
      }
    }
    // Keyed by node id, like Lib3dsBounds, so the two maps compare id to id.
    out[node.Id] = bounds;
  }
  return out;
}

using namespace kffixtures;

// Rotated, moved local axes: a quarter turn about Z, origin (5, -3, 2).
constexpr std::array<float, 12> kTurnedAxes = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, -3, 2};
// Mirrored axes (negative determinant): X flipped, origin (1, 2, 3).
constexpr std::array<float, 12> kMirroredAxes = {-1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};

struct TFixture {
  const char* Name;
  Bytes File;
};

std::vector<TFixture> SplineFixtures() {
  // A NaN leaves that parameter out of the key. tcb1 sets only the first three parameters, and
  // ease sets only the last two.
  const std::array<float, 5> tcb1 = {0.5f, -0.3f, 0.2f, NAN, NAN};
  const std::array<float, 5> tcb2 = {-0.2f, 0.4f, -0.6f, 0.7f, 0.5f};
  const std::array<float, 5> ease = {NAN, NAN, NAN, 0.4f, 0.9f};
  std::vector<TFixture> fixtures;
  // A single node with a pivot and three tracks whose keys mix no parameters, tcb1, tcb2 and ease.
  fixtures.push_back(
      {"splines",
       Model3ds({BoxMesh("BOX", {-1, -2, -3}, {4, 2, 1})},
                {Keyframer(0, 60, {ObjectNode(0, "BOX", 0xFFFF,
                                              {Pivot(0.5f, -1, 2),
                                               Track(0xB020, 0,
                                                     {{0, {0, 0, 0}}, {10, {10, 5, -3}, tcb1}, {25, {-4, 8, 6}, tcb2},
                                                      {40, {3, -6, 1}, ease}, {60, {0, 2, 9}}}),
                                               Track(0xB021, 0,
                                                     {{0, {0.3f, 0, 0, 1}}, {15, {1.2f, 1, 0, 0}, tcb1},
                                                      {30, {0.8f, 0, 1, 1}, tcb2}, {45, {2.5f, 1, 1, 0}, ease},
                                                      {60, {0.4f, 0.2f, -1, 0.5f}}}),
                                               Track(0xB022, 0, {{0, {1, 1, 1}}, {20, {2, 0.5f, 1.5f}, tcb2}, {60, {1, 1, 3}}})})})})});
  // Two instances of WHEEL under node 7, with turned and mirrored local axes. The ids 7, 3 and 4
  // are out of order, so the comparison must go by id rather than by position.
  fixtures.push_back(
      {"hierarchy",
       Model3ds({BoxMesh("BODY", {0, 0, 0}, {10, 4, 3}, kTurnedAxes), BoxMesh("WHEEL", {-1, -1.5f, -1}, {5, 1, 2}, kMirroredAxes)},
                {Keyframer(0, 30, {ObjectNode(7, "BODY", 0xFFFF,
                                              {Pivot(2, 1, 0), Track(0xB020, 0, {{0, {0, 0, 0}}, {30, {20, 0, 5}}}),
                                               Track(0xB021, 0, {{0, {0, 0, 0, 1}}, {30, {1.5f, 0, 0, 1}}})}),
                                   ObjectNode(3, "WHEEL", 7,
                                              {Instance("FRONT"), Pivot(0, 0, 1),
                                               Track(0xB020, 0, {{0, {3, 0, 0}}}),
                                               Track(0xB021, 0, {{0, {0, 1, 0, 0}}, {10, {2, 0, 1, 0}}, {30, {3, 0, 1, 0}}})}),
                                   ObjectNode(4, "WHEEL", 7,
                                              {Instance("BACK"), Track(0xB020, 0, {{0, {-3, 0, 0}}}),
                                               Track(0xB022, 0, {{0, {1, 2, 1}}})})})})});
  // Repeating and smooth (looping) tracks, read past their last key.
  fixtures.push_back(
      {"loops",
       Model3ds({BoxMesh("SPIN", {-1, -1, -1}, {2, 1, 1})},
                {Keyframer(0, 90, {ObjectNode(1, "SPIN", 0xFFFF,
                                              {Track(0xB020, 3,
                                                     {{0, {0, 0, 0}}, {10, {5, 0, 0}, tcb1}, {20, {5, 5, 0}}, {30, {0, 0, 0}}}),
                                               Track(0xB021, 1, {{0, {0, 0, 0, 1}}, {15, {1, 0, 0, 1}}, {30, {1, 0, 0, 1}}})})})})});
  return fixtures;
}

TEST(Lib3dsAgreement, SplinesHierarchyPivotsAndLocalAxesOnFixtures) {
  for (const TFixture& fixture : SplineFixtures()) {
    // Each fixture is written to its own temporary file, since both lib3ds and T3DModel load from
    // a path.
    const std::string path = ::testing::TempDir() + "kf-" + fixture.Name + ".3ds";
    {
      std::FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(fixture.File.data(), 1, fixture.File.size(), out);
      std::fclose(out);
    }
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    ASSERT_NE(file, nullptr) << fixture.Name;
    T3DModel model;
    ASSERT_TRUE(model.LoadFromFile(path)) << fixture.Name;
    const double diagonal = Diagonal(file);
    int compared = 0;
    // Frames 0 to 90 in steps of 3, each also at its half frame. This is 62 samples, running past
    // the last key of the 60- and 30-frame fixtures.
    for (int frame = 0; frame <= 90; frame += 3) {
      for (const float t : {static_cast<float>(frame), frame + 0.5f}) {
        lib3ds_file_eval(file, t);
        std::map<int, TBounds> expected;
        Lib3dsBounds(file, file->nodes, expected);
        const std::map<int, TBounds> ours = OurBounds(model, t);
        // Equal sizes together with the at() lookup below mean the two sides hold the same set of
        // node ids.
        ASSERT_EQ(ours.size(), expected.size()) << fixture.Name;
        for (const auto& [id, bounds] : ours) {
          // at() throws if one of our ids is missing from lib3ds's map.
          const TBounds& want = expected.at(id);
          for (size_t d = 0; d < 3; ++d) {
            EXPECT_NEAR(bounds.Min[d], want.Min[d], 1e-4 * diagonal) << fixture.Name << " t " << t << " node " << id << " axis " << d;
            EXPECT_NEAR(bounds.Max[d], want.Max[d], 1e-4 * diagonal) << fixture.Name << " t " << t << " node " << id << " axis " << d;
          }
          ++compared;
        }
      }
    }
    // At least one node bounds pair must have been compared for each fixture.
    EXPECT_GT(compared, 0);
    lib3ds_file_free(file);
  }
}

}  // namespace
