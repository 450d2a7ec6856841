// Placements of meshes at a posed frame.
#include "Placement.h"

namespace keyframer {

// (x, y, z) of the file is (x, z, -y) in Y up: the result is C M C^-1 for
// that turn C, made by moving and negating elements (row and column i of it
// are row and column Axis[i] of M, times Sign[i]).
TMatrix4 InYUp(const TMatrix4& M) {
  constexpr size_t kAxis[4] = {0, 2, 1, 3};
  constexpr float kSign[4] = {1.0f, 1.0f, -1.0f, 1.0f};
  TMatrix4 out;
  for (size_t c = 0; c < 4; ++c) {
    for (size_t r = 0; r < 4; ++r) out[c * 4 + r] = kSign[r] * kSign[c] * M[kAxis[c] * 4 + kAxis[r]];
  }
  return out;
}

std::vector<TMeshPlacement> PlaceMeshes(const TNodeTree& Tree, const TPose& Pose, const std::vector<bool>& Skip) {
  std::vector<TMeshPlacement> placements;
  PlaceMeshes(Tree, Pose, Skip, placements);
  return placements;
}

void PlaceMeshes(const TNodeTree& Tree, const TPose& Pose, const std::vector<bool>& Skip,
                 std::vector<TMeshPlacement>& Placements) {
  Placements.clear();
  const size_t meshes = Tree.MeshNamed().size();
  Placements.reserve(Tree.Nodes().size() + meshes);
  for (size_t n = 0; n < Tree.Nodes().size(); ++n) {
    const TNode& node = Tree.Nodes()[n];
    if (node.Mesh < 0 || static_cast<size_t>(node.Mesh) >= meshes || Pose.Hidden[n]) continue;
    Placements.push_back({node.Mesh, static_cast<int>(n), InYUp(MeshMatrix(Tree, Pose, static_cast<int>(n)))});
  }
  for (size_t m = 0; m < meshes; ++m) {
    if (Tree.MeshNamed()[m] || (m < Skip.size() && Skip[m])) continue;
    Placements.push_back({static_cast<int>(m), -1, kIdentity});
  }
}

}  // namespace keyframer
