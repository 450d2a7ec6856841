// The node tree: parents by id (unknown ones, cycles and depth end at the
// root), meshes named by nodes, instances and dummies, and world matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "NodeTree.h"

namespace {

using keyframer::TNodeTree;

TNodeRecord Node(uint16_t Id, const std::string& Name, uint16_t Parent, std::array<float, 3> Position = {}) {
  TNodeRecord node;
  node.Id = Id;
  node.HasId = true;
  node.Name = Name;
  node.Parent = Parent;
  TTrackKey key;
  key.Value = {Position[0], Position[1], Position[2], 0};
  node.Position.Keys.push_back(key);
  return node;
}

TKeyframerRecord Keyframer(std::vector<TNodeRecord> Nodes) {
  TKeyframerRecord kf;
  kf.Present = true;
  kf.Nodes = std::move(Nodes);
  return kf;
}

TEST(NodeTree, ParentsAreFoundByIdInAnyOrderAndWorldIsParentTimesLocal) {
  // The child comes first; its parent's id is 9.
  const TNodeTree tree(Keyframer({Node(4, "WHEEL", 9, {1, 0, 0}), Node(9, "CAR", 0xFFFF, {10, 20, 30})}),
                       {{"CAR", keyframer::kIdentity}, {"WHEEL", keyframer::kIdentity}});
  ASSERT_EQ(tree.Nodes()[0].Parent, 1);
  EXPECT_EQ(tree.Roots(), std::vector<int>{1});
  EXPECT_EQ(tree.Order(), (std::vector<int>{1, 0}));
  const keyframer::TPose pose = keyframer::EvaluatePose(tree, 0);
  EXPECT_FLOAT_EQ(pose.World[0][12], 11.0f);
  EXPECT_FLOAT_EQ(pose.World[0][13], 20.0f);
}

TEST(NodeTree, UnknownParentsSelfParentsAndCyclesEndAtTheRoot) {
  const TNodeTree tree(Keyframer({Node(1, "A", 2), Node(2, "B", 3), Node(3, "C", 1), Node(4, "D", 4), Node(5, "E", 77)}),
                       {});
  int roots = 0;
  for (const keyframer::TNode& node : tree.Nodes()) roots += node.Parent < 0 ? 1 : 0;
  EXPECT_EQ(roots, 3);  // one of the cycle, the self-parent, the unknown parent
  EXPECT_EQ(tree.Order().size(), 5u);  // every node is reached once
}

TEST(NodeTree, DepthIsBounded) {
  std::vector<TNodeRecord> chain;
  for (uint16_t i = 0; i < 1000; ++i) chain.push_back(Node(i, "N", i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1), {1, 0, 0}));
  const TNodeTree tree(Keyframer(chain), {});
  int depth = 0;
  for (int at = 999; tree.Nodes()[static_cast<size_t>(at)].Parent >= 0; at = tree.Nodes()[static_cast<size_t>(at)].Parent) ++depth;
  EXPECT_LT(depth, keyframer::kMaxNodeDepth);
  EXPECT_EQ(tree.Order().size(), 1000u);
}

TEST(NodeTree, InstancesDummiesAndMissingMeshes) {
  TNodeRecord dummy = Node(3, "$$$DUMMY", 0xFFFF);
  dummy.Instance = "GROUP";
  const TNodeTree tree(Keyframer({Node(1, "WHEEL", 3), Node(2, "WHEEL", 3), dummy, Node(4, "GONE", 0xFFFF)}),
                       {{"WHEEL", keyframer::kIdentity}, {"BODY", keyframer::kIdentity}});
  EXPECT_EQ(tree.Nodes()[0].Mesh, 0);
  EXPECT_EQ(tree.Nodes()[1].Mesh, 0);  // drawn twice
  EXPECT_TRUE(tree.Nodes()[2].Dummy);
  EXPECT_EQ(tree.Nodes()[2].Mesh, -1);
  EXPECT_EQ(tree.Nodes()[3].Mesh, -1);  // names a mesh the file lacks: draws nothing
  EXPECT_EQ(tree.MeshNamed(), (std::vector<bool>{true, false}));  // BODY: drawn as stored
}

TEST(NodeTree, MeshMatrixTakesThePivotAndTheInverseLocalAxes) {
  TNodeRecord node = Node(0, "BOX", 0xFFFF, {5, 0, 0});
  node.Pivot = {1, 2, 3};
  keyframer::TMatrix4 axes = keyframer::Translation({0, 10, 0});
  const TNodeTree tree(Keyframer({node}), {{"BOX", axes}});
  const keyframer::TPose pose = keyframer::EvaluatePose(tree, 0);
  // A vertex stored at the axes' origin lands at the node's place less the pivot.
  const keyframer::TVector3 p = keyframer::TransformPoint(keyframer::MeshMatrix(tree, pose, 0), {0, 10, 0});
  EXPECT_FLOAT_EQ(p[0], 4.0f);
  EXPECT_FLOAT_EQ(p[1], -2.0f);
  EXPECT_FLOAT_EQ(p[2], -3.0f);
}

TEST(NodeTree, MatricesStayFiniteWhateverTheKeys) {
  TNodeRecord node = Node(0, "BOX", 0xFFFF, {1e30f, -1e30f, 0});
  TTrackKey scale;
  scale.Value = {0, 0, 0, 0};  // a flat scale
  node.Scale.Keys.push_back(scale);
  TTrackKey turn;
  turn.Value = {3.0f, 0, 0, 0};  // about no axis
  node.Rotation.Keys.push_back(turn);
  const TNodeTree tree(Keyframer({node}), {{"BOX", keyframer::Scaling({0, 0, 0})}});
  for (const float frame : {-5.0f, 0.0f, 1e9f, NAN}) {
    const keyframer::TPose pose = keyframer::EvaluatePose(tree, frame);
    for (const float v : keyframer::MeshMatrix(tree, pose, 0)) EXPECT_TRUE(std::isfinite(v));
  }
}

}  // namespace
