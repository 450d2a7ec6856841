// The keyframer's nodes as a tree, ready to be posed at any frame. Parents
// are found by node id; a node whose parent is unknown, would be its own
// ancestor, or lies deeper than kMaxNodeDepth sits at the root. Object nodes
// are tied to the mesh they name (the header's name); "$$$DUMMY" nodes carry
// their children and draw nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Matrix4.h"
#include "SceneRecord.h"
#include "Tracks.h"

namespace keyframer {

inline constexpr int kMaxNodeDepth = 256;
inline constexpr const char* kDummyName = "$$$DUMMY";

// A mesh as the pose needs it: its name and its local axes (file axes, Z up).
struct TMeshAxes {
  std::string Name;
  TMatrix4 Axes = kIdentity;
};

struct TNode {
  TNodeKind Kind = TNodeKind::Object;
  uint16_t Id = 0;
  std::string Name;      // the mesh, camera or light it places
  std::string Instance;  // the instance name, "" when none
  TVector3 Pivot{};
  int Parent = -1;  // index into the tree's nodes
  std::vector<int> Children;
  int Mesh = -1;  // object nodes: index of the mesh they name, -1 for none or a dummy
  bool Dummy = false;
  // T(-pivot) M^-1 (M: its mesh's local axes), fixed for the node: the
  // part of its mesh matrix that no frame changes.
  TMatrix4 MeshOffset = kIdentity;
  TLinearTrack Position, Scale, Fov, Roll, Color, Hotspot, Falloff;
  TRotationTrack Rotation;
  TTrack Hide;
};

class TNodeTree {
 public:
  TNodeTree() = default;
  TNodeTree(const TKeyframerRecord& Keyframer, const std::vector<TMeshAxes>& Meshes);

  const std::vector<TNode>& Nodes() const { return AllNodes; }
  const std::vector<int>& Roots() const { return RootNodes; }
  // Every node, each after its parent.
  const std::vector<int>& Order() const { return ParentsFirst; }
  // Per mesh: W(node) is applied to it through T(-pivot) and the inverse of
  // this (its local axes; one whose determinant is negative mirrored in X).
  const std::vector<TMatrix4>& MeshInverseAxes() const { return InverseAxes; }
  // Per mesh: true when some object node names it (it is then drawn only
  // through its nodes).
  const std::vector<bool>& MeshNamed() const { return Named; }
  bool HasKeyframer() const { return Present; }
  int32_t First() const { return FirstFrame; }
  int32_t Last() const { return LastFrame; }

 private:
  std::vector<TNode> AllNodes;
  std::vector<int> RootNodes;
  std::vector<int> ParentsFirst;
  std::vector<TMatrix4> InverseAxes;
  std::vector<bool> Named;
  bool Present = false;
  int32_t FirstFrame = 0, LastFrame = 0;
};

// The pose of every node at one frame. Every matrix is finite: a node whose
// keys compose past what a float holds stays where its parent puts it (the
// origin at the root), as if it had no keys at that frame.
struct TLocalTransform {
  TVector3 Position{0.0f, 0.0f, 0.0f};
  TQuat Rotation;  // unit
  TVector3 Scale{1.0f, 1.0f, 1.0f};
};

struct TPose {
  std::vector<TMatrix4> World;  // per node: parent's world times T(p) R(q) S(s)
  std::vector<TLocalTransform> Local;  // per node: p, q and s (none where placed as its parent)
  std::vector<bool> Hidden;     // per node: its hide track at the frame
};

// Fills Pose (reusing its storage) for Frame.
void EvaluatePose(const TNodeTree& Tree, float Frame, TPose& Pose);
TPose EvaluatePose(const TNodeTree& Tree, float Frame);

// W(node) T(-pivot) M^-1 (M the identity for nodes without a mesh): where
// the node draws its mesh's stored vertices (file axes). W(node) when the
// product passes what a float holds.
TMatrix4 NodeMatrix(const TNodeTree& Tree, const TPose& Pose, int Node);
// NodeMatrix for nodes with a mesh; the identity for the others.
TMatrix4 MeshMatrix(const TNodeTree& Tree, const TPose& Pose, int Node);

}  // namespace keyframer
