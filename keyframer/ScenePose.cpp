// Cameras and lights moved by their nodes.
#include "ScenePose.h"

#include <cmath>
#include <unordered_map>

namespace keyframer {

namespace {

// The first node of each kind and name, looked up in constant time: a file
// may hold many cameras and many nodes.
class TNodesByName {
 public:
  // emplace keeps an existing entry, so when several nodes share a kind and name, the one with the
  // lowest index wins.
  explicit TNodesByName(const TNodeTree& Tree) {
    const std::vector<TNode>& nodes = Tree.Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
      Index.emplace(Key(nodes[i].Kind, nodes[i].Name), static_cast<int>(i));
    }
  }
  int Find(TNodeKind Kind, const std::string& Name) const {
    const auto found = Index.find(Key(Kind, Name));
    return found == Index.end() ? -1 : found->second;
  }

 private:
  // The kind is written as digits and the first ":" ends it, so no two kind and name pairs share a
  // key, even when names hold colons.
  static std::string Key(TNodeKind Kind, const std::string& Name) {
    return std::to_string(static_cast<unsigned>(Kind)) + ":" + Name;
  }
  std::unordered_map<std::string, int> Index;
};

// World holds the node's position in elements 12 to 14, so this is its world position with every
// parent applied; Pose must come from the same Tree, or the index may not match.
TVector3 Origin(const TPose& Pose, int Node) {
  const TMatrix4& m = Pose.World[static_cast<size_t>(Node)];
  return {m[12], m[13], m[14]};
}

}  // namespace

// A lens of 48 gives 2400 / 48 = 50 degrees; a zero, negative or NaN lens fails the test and gives
// 0, and a tiny positive lens whose quotient overflows to infinity also gives 0.
float FovOfLens(float Lens) {
  const float fov = Lens > 0.0f ? 2400.0f / Lens : 0.0f;
  return std::isfinite(fov) ? fov : 0.0f;  // a lens too short for a float: none
}

// Each camera starts from its record, and a node overrides a field only where that track has keys.
// Position comes from the posed world matrix, not straight from the track, so parents move it too.
std::vector<TCameraAt> CamerasAt(const TSceneRecord& Scene, const TNodeTree& Tree, const TPose& Pose, float Frame) {
  std::vector<TCameraAt> cameras;
  // The index is rebuilt on every call, at a cost that grows with the node count.
  const TNodesByName byName(Tree);
  for (const TCameraRecord& record : Scene.Cameras) {
    TCameraAt camera;
    camera.Name = record.Name;
    camera.Position = record.Position;
    camera.Target = record.Target;
    camera.Roll = record.Roll;
    camera.Lens = record.Lens;
    camera.Fov = FovOfLens(record.Lens);
    camera.HasRanges = record.HasRanges;
    camera.Near = record.Near;
    camera.Far = record.Far;
    const int node = byName.Find(TNodeKind::Camera, record.Name);
    if (node >= 0) {
      const TNode& n = Tree.Nodes()[static_cast<size_t>(node)];
      if (!n.Position.Empty()) camera.Position = Origin(Pose, node);
      if (!n.Roll.Empty()) camera.Roll = n.Roll.At(Frame, {camera.Roll, 0, 0})[0];
      if (!n.Fov.Empty()) camera.Fov = n.Fov.At(Frame, {camera.Fov, 0, 0})[0];
    }
    const int target = byName.Find(TNodeKind::CameraTarget, record.Name);
    if (target >= 0 && !Tree.Nodes()[static_cast<size_t>(target)].Position.Empty()) {
      camera.Target = Origin(Pose, target);
    }
    cameras.push_back(std::move(camera));
  }
  return cameras;
}

std::vector<TLightAt> LightsAt(const TSceneRecord& Scene, const TNodeTree& Tree, const TPose& Pose, float Frame) {
  std::vector<TLightAt> lights;
  const TNodesByName byName(Tree);
  for (const TLightRecord& record : Scene.Lights) {
    TLightAt light;
    light.Name = record.Name;
    light.Position = record.Position;
    light.Color = record.Color;
    light.Off = record.Off;
    light.Multiplier = record.Multiplier;
    light.Attenuation = record.Attenuation;
    light.InnerRange = record.InnerRange;
    light.OuterRange = record.OuterRange;
    light.Spot = record.Spot;
    light.Target = record.Target;
    light.Hotspot = record.Hotspot;
    light.Falloff = record.Falloff;
    light.Roll = record.Roll;
    // The matching kind is tried first, then the other, so a spot record with only a plain light
    // node still follows that node.
    int node = byName.Find(record.Spot ? TNodeKind::Spot : TNodeKind::Light, record.Name);
    if (node < 0) node = byName.Find(record.Spot ? TNodeKind::Light : TNodeKind::Spot, record.Name);
    if (node >= 0) {
      const TNode& n = Tree.Nodes()[static_cast<size_t>(node)];
      if (!n.Position.Empty()) light.Position = Origin(Pose, node);
      // Without a check for empty: with no keys, At returns the record's colour unchanged.
      light.Color = n.Color.At(Frame, light.Color);
      if (!n.Hotspot.Empty()) light.Hotspot = n.Hotspot.At(Frame, {light.Hotspot, 0, 0})[0];
      if (!n.Falloff.Empty()) light.Falloff = n.Falloff.At(Frame, {light.Falloff, 0, 0})[0];
      if (!n.Roll.Empty()) light.Roll = n.Roll.At(Frame, {light.Roll, 0, 0})[0];
    }
    const int target = byName.Find(TNodeKind::LightTarget, record.Name);
    // Only spots take a target node; other lights keep the record's target.
    if (light.Spot && target >= 0 && !Tree.Nodes()[static_cast<size_t>(target)].Position.Empty()) {
      light.Target = Origin(Pose, target);
    }
    lights.push_back(std::move(light));
  }
  return lights;
}

}  // namespace keyframer
