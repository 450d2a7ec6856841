// Placements of meshes at a posed frame.
#include "Placement.h"

namespace keyframer {

namespace {
// (x, y, z) of the file is (x, z, -y) in Y up, and back.
constexpr TMatrix4 kToYUp = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
constexpr TMatrix4 kFromYUp = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
}  // namespace

TMatrix4 InYUp(const TMatrix4& M) { return Multiply(Multiply(kToYUp, M), kFromYUp); }

std::vector<TMeshPlacement> PlaceMeshes(const TNodeTree& Tree, const TPose& Pose, const std::vector<bool>& Skip) {
  std::vector<TMeshPlacement> placements;
  const size_t meshes = Tree.MeshNamed().size();
  for (size_t n = 0; n < Tree.Nodes().size(); ++n) {
    const TNode& node = Tree.Nodes()[n];
    if (node.Mesh < 0 || static_cast<size_t>(node.Mesh) >= meshes || Pose.Hidden[n]) continue;
    placements.push_back({node.Mesh, static_cast<int>(n), InYUp(MeshMatrix(Tree, Pose, static_cast<int>(n)))});
  }
  for (size_t m = 0; m < meshes; ++m) {
    if (Tree.MeshNamed()[m] || (m < Skip.size() && Skip[m])) continue;
    placements.push_back({static_cast<int>(m), -1, kIdentity});
  }
  return placements;
}

}  // namespace keyframer
