// Building the node tree and posing it.
#include "NodeTree.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace keyframer {

namespace {

// A mirrored mesh (negative determinant of its axes) is stored mirrored: its
// vertices are taken through X mirrored as well, as 3D Studio draws them.
TMatrix4 InverseAxesOf(const TMatrix4& Axes) {
  // Axes with X scaled by -1 have determinant -1, so their inverse is also mirrored in X. A
  // determinant of exactly 0 counts as not mirrored, and AffineInverse gives the identity then.
  const TMatrix4 inverse = AffineInverse(Axes);
  if (Determinant(Axes) >= 0.0f) return inverse;
  return Multiply(Scaling({-1.0f, 1.0f, 1.0f}), inverse);
}

}  // namespace

TNodeTree::TNodeTree(const TKeyframerRecord& Keyframer, const std::vector<TMeshAxes>& Meshes) {
  Present = Keyframer.Present;
  // Without a stored range, frames run from 0 to Length. Length is capped at INT32_MAX so the
  // unsigned value cannot turn negative as an int32_t.
  if (Keyframer.HasRange) {
    FirstFrame = Keyframer.First;
    LastFrame = Keyframer.Last;
  } else {
    FirstFrame = 0;
    LastFrame = static_cast<int32_t>(std::min<uint32_t>(Keyframer.Length, INT32_MAX));
  }
  InverseAxes.reserve(Meshes.size());
  std::unordered_map<std::string, int> meshByName;
  for (size_t i = 0; i < Meshes.size(); ++i) {
    InverseAxes.push_back(InverseAxesOf(Meshes[i].Axes));
    meshByName.emplace(Meshes[i].Name, static_cast<int>(i));  // the first of a name
  }
  // Named marks each mesh that some object node binds by name; every entry starts false.
  Named.assign(Meshes.size(), false);

  const size_t count = Keyframer.Nodes.size();
  AllNodes.resize(count);
  std::unordered_map<uint16_t, int> byId;
  for (size_t i = 0; i < count; ++i) {
    const TNodeRecord& record = Keyframer.Nodes[i];
    TNode& node = AllNodes[i];
    node.Kind = record.Kind;
    node.Id = record.Id;
    node.Name = record.Name;
    node.Instance = record.Instance;
    node.Pivot = record.Pivot;
    node.Position = TLinearTrack(record.Position);
    node.Rotation = TRotationTrack(record.Rotation);
    node.Scale = TLinearTrack(record.Scale);
    node.Fov = TLinearTrack(record.Fov);
    node.Roll = TLinearTrack(record.Roll);
    node.Color = TLinearTrack(record.Color);
    node.Hotspot = TLinearTrack(record.Hotspot);
    node.Falloff = TLinearTrack(record.Falloff);
    node.Hide = record.Hide;
    if (record.Kind == TNodeKind::Object) {
      node.Dummy = record.Name == kDummyName;
      const auto mesh = meshByName.find(record.Name);
      // A node with the dummy name is never bound to a mesh here, even when a mesh has that name.
      if (!node.Dummy && mesh != meshByName.end()) {
        node.Mesh = mesh->second;
        Named[static_cast<size_t>(mesh->second)] = true;
      }
    }
    // A mesh-space vertex first goes through the inverse of its mesh's axes, then through the
    // pivot shift: offset = T(-pivot) * InverseAxes.
    node.MeshOffset = Translation({-node.Pivot[0], -node.Pivot[1], -node.Pivot[2]});
    if (node.Mesh >= 0) {
      const TMatrix4 offset = MultiplyAffine(node.MeshOffset, InverseAxes[static_cast<size_t>(node.Mesh)]);
      // A pivot and axes that add past a float: the pivot alone.
      if (IsFinite(offset)) node.MeshOffset = offset;
    }
    byId.emplace(record.Id, static_cast<int>(i));  // the first of an id
  }
  for (size_t i = 0; i < count; ++i) {
    const uint16_t parentId = Keyframer.Nodes[i].Parent;
    if (parentId == 0xFFFF) continue;
    const auto parent = byId.find(parentId);
    // An unknown parent id, or a node naming itself, leaves the link unset here; the id 0xFFFF
    // means no parent.
    if (parent != byId.end() && parent->second != static_cast<int>(i)) AllNodes[i].Parent = parent->second;
  }

  // Cut every link that closes a cycle or passes the depth bound, in one
  // pass: each node's chain is followed up to a node already settled.
  std::vector<int> depth(count, -1);  // -1 unsettled, -2 on the current chain
  std::vector<int> chain;
  for (size_t start = 0; start < count; ++start) {
    chain.clear();
    int at = static_cast<int>(start);
    // The walk climbs from start, marking nodes -2. It stops at a root's -1 link, at a node
    // already settled (depth 0 or more), or at a node already on this chain.
    while (at >= 0 && depth[static_cast<size_t>(at)] == -1) {
      depth[static_cast<size_t>(at)] = -2;
      chain.push_back(at);
      at = AllNodes[static_cast<size_t>(at)].Parent;
    }
    // Example: node 0's parent is 1 and node 1's parent is 0. Starting at 0 the chain is [0,1] and
    // the walk returns to 0, which is marked -2. Node 1's link is cut, and node 1 becomes a root.
    if (at >= 0 && depth[static_cast<size_t>(at)] == -2) {
      // The chain came back to itself: its last node's link closes the cycle.
      AllNodes[static_cast<size_t>(chain.back())].Parent = -1;
      at = -1;
    }
    // Depths are given from the top of the chain down. base is the settled depth above the chain,
    // or -1 when the chain starts at a root.
    int base = at < 0 ? -1 : depth[static_cast<size_t>(at)];
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      TNode& node = AllNodes[static_cast<size_t>(*it)];
      // A node that would reach depth kMaxNodeDepth is cut loose and restarts at depth 0, so every
      // settled depth stays below the bound.
      if (node.Parent >= 0 && base + 1 >= kMaxNodeDepth) {
        node.Parent = -1;
        base = -1;
      }
      depth[static_cast<size_t>(*it)] = ++base;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const int parent = AllNodes[i].Parent;
    if (parent < 0) {
      RootNodes.push_back(static_cast<int>(i));
    } else {
      AllNodes[static_cast<size_t>(parent)].Children.push_back(static_cast<int>(i));
    }
  }
  // Parents first: breadth-first from the roots.
  ParentsFirst = RootNodes;
  // ParentsFirst grows while it is read. Indexing instead of iterators survives push_back, and
  // each child is appended only after its parent is.
  for (size_t i = 0; i < ParentsFirst.size(); ++i) {
    for (int child : AllNodes[static_cast<size_t>(ParentsFirst[i])].Children) ParentsFirst.push_back(child);
  }
}

void EvaluatePose(const TNodeTree& Tree, float Frame, TPose& Pose) {
  const std::vector<TNode>& nodes = Tree.Nodes();
  // Hidden is reset on every call, so a node without hide keys is always shown.
  Pose.World.resize(nodes.size());
  Pose.Local.resize(nodes.size());
  Pose.Hidden.assign(nodes.size(), false);
  // A child reads its parent's World from this same frame. That works only if Order lists parents
  // before children, as ParentsFirst is built.
  for (int index : Tree.Order()) {
    const TNode& node = nodes[static_cast<size_t>(index)];
    TLocalTransform& own = Pose.Local[static_cast<size_t>(index)];
    own.Position = node.Position.At(Frame, {0.0f, 0.0f, 0.0f});
    own.Rotation = node.Rotation.At(Frame);
    own.Scale = node.Scale.At(Frame, {1.0f, 1.0f, 1.0f});
    const TMatrix4 local = TranslateRotateScale(own.Position, own.Rotation, own.Scale);
    const TMatrix4& parent = node.Parent < 0 ? kIdentity : Pose.World[static_cast<size_t>(node.Parent)];
    TMatrix4 world = node.Parent < 0 ? local : MultiplyAffine(parent, local);
    // An overflowing or NaN result falls back to the parent's world (identity for a root) and
    // resets the local transform to its defaults. By induction, every stored World matrix is
    // finite.
    if (!IsFinite(world)) {
      world = parent;
      own = TLocalTransform{};
    }
    Pose.World[static_cast<size_t>(index)] = world;
    if (!node.Hide.Keys.empty()) Pose.Hidden[static_cast<size_t>(index)] = HiddenAt(node.Hide, Frame);
  }
}

TPose EvaluatePose(const TNodeTree& Tree, float Frame) {
  TPose pose;
  EvaluatePose(Tree, Frame, pose);
  return pose;
}

TMatrix4 NodeMatrix(const TNodeTree& Tree, const TPose& Pose, int Node) {
  const TMatrix4& world = Pose.World[static_cast<size_t>(Node)];
  // World times MeshOffset places the mesh's own vertices. A non-finite product falls back to the
  // world matrix alone.
  const TMatrix4 m = MultiplyAffine(world, Tree.Nodes()[static_cast<size_t>(Node)].MeshOffset);
  return IsFinite(m) ? m : world;
}

TMatrix4 MeshMatrix(const TNodeTree& Tree, const TPose& Pose, int Node) {
  // A node without a mesh gets the identity, not its world matrix.
  if (Tree.Nodes()[static_cast<size_t>(Node)].Mesh < 0) return kIdentity;
  return NodeMatrix(Tree, Pose, Node);
}

}  // namespace keyframer
