// Nodes, pose and placements of the headless library's scenes.
#include "SceneAnimation.h"

#include <algorithm>
#include <cmath>

#include "ModelMeshes.h"
#include "NodeTree.h"
#include "Placement.h"
#include "ScenePose.h"
#include "Unit3DS.h"

namespace v3ds {

// The prepared animation a scene shares through its Animation pointer: FillAnimation builds it
// once, and every pose, placement, camera and light query below reads it without changing it.
struct TAnimation {
  keyframer::TNodeTree Tree;
  TSceneRecord Record;
  std::vector<bool> Holders;  // per object: it only holds a camera or light
};

namespace {

using keyframer::TMatrix4;

// The file's Z-up point (x, y, z) is (x, z, -y) in the scene's Y up.
void YUp(const keyframer::TVector3& From, float (&To)[3]) {
  To[0] = From[0];
  To[1] = From[2];
  To[2] = -From[1];
}

// Maps the keyframer's node kinds onto the public node types; an object node flagged as a dummy is
// reported as Dummy rather than Object.
TNodeType TypeOf(const keyframer::TNode& Node) {
  switch (Node.Kind) {
    case TNodeKind::Object: return Node.Dummy ? TNodeType::Dummy : TNodeType::Object;
    case TNodeKind::Camera: return TNodeType::Camera;
    case TNodeKind::CameraTarget: return TNodeType::CameraTarget;
    case TNodeKind::Light: return TNodeType::Light;
    case TNodeKind::LightTarget: return TNodeType::LightTarget;
    case TNodeKind::Spot: return TNodeType::Spot;
    case TNodeKind::Ambient: return TNodeType::Ambient;
  }
  // Reached only for a Kind value outside the listed cases; such a node is reported as an Object.
  return TNodeType::Object;
}

// Null for a scene FillAnimation never filled; each query below then returns an empty result, or
// for placements the stored objects.
const TAnimation* AnimationOf(const TScene& Scene) { return Scene.Animation.get(); }

// A NaN or infinite frame from the caller is evaluated as frame 0, so the keyframer is only ever
// asked for a finite time.
float SafeFrame(float Frame) { return std::isfinite(Frame) ? Frame : 0.0f; }

}  // namespace

void FillAnimation(const T3DModel& Model, TScene& Scene) {
  keyframer::TModelMeshes meshes = keyframer::MeshesOf(Model);
  // Held by shared pointer so that copies of the scene share one tree; it is moved into Scene only
  // after the tree and records are complete.
  auto animation = std::make_shared<TAnimation>();
  animation->Record = Model.SceneRecords();
  // The tree is built from the records' keyframer nodes, so this must run before those nodes are
  // cleared two lines below.
  animation->Tree = keyframer::TNodeTree(animation->Record.Keyframer, meshes.Meshes);
  animation->Holders = std::move(meshes.Holders);
  animation->Record.Keyframer.Nodes.clear();  // the tree holds what it needs of them
  const keyframer::TNodeTree& tree = animation->Tree;

  const TSceneRecord& record = animation->Record;
  Scene.HasKeyframer = tree.HasKeyframer();
  Scene.FirstFrame = tree.First();
  Scene.LastFrame = tree.Last();
  // Nodes are copied in tree order, so index n in Scene.Nodes is node n of the tree and of every
  // per-node array PoseAt, LocalPoseAt and NodeOffsets return.
  Scene.Nodes.reserve(tree.Nodes().size());
  for (const keyframer::TNode& node : tree.Nodes()) {
    TNode plain;
    plain.Name = node.Name;
    plain.Instance = node.Instance;
    plain.Type = TypeOf(node);
    plain.Id = node.Id;
    plain.Parent = node.Parent;
    plain.Object = node.Mesh;
    std::copy(node.Pivot.begin(), node.Pivot.end(), plain.Pivot);
    Scene.Nodes.push_back(std::move(plain));
  }
  Scene.HasAmbient = record.HasAmbient;
  std::copy(record.Ambient.begin(), record.Ambient.end(), Scene.Ambient);
  Scene.HasBackground = record.HasBackground;
  Scene.UseBackground = record.UseBackground;
  std::copy(record.Background.begin(), record.Background.end(), Scene.Background);
  Scene.MasterScale = record.MasterScale;
  // Must come before CamerasAt and LightsAt, which find the animation through Scene and would
  // return nothing without it.
  Scene.Animation = std::move(animation);
  Scene.Cameras = CamerasAt(Scene, static_cast<float>(Scene.FirstFrame));
  Scene.Lights = LightsAt(Scene, static_cast<float>(Scene.FirstFrame));
}

std::vector<float> PoseAt(const TScene& Scene, float Frame) {
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return {};
  const keyframer::TNodeTree& tree = animation->Tree;
  const keyframer::TPose pose = keyframer::EvaluatePose(tree, SafeFrame(Frame));
  std::vector<float> matrices;
  // 16 floats per node, node n at offset 16 * n; three nodes give 48 floats.
  matrices.reserve(tree.Nodes().size() * 16);
  for (size_t n = 0; n < tree.Nodes().size(); ++n) {
    const TMatrix4 y = keyframer::InYUp(keyframer::NodeMatrix(tree, pose, static_cast<int>(n)));
    matrices.insert(matrices.end(), y.begin(), y.end());
  }
  return matrices;
}

std::vector<float> LocalPoseAt(const TScene& Scene, float Frame) {
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return {};
  const keyframer::TPose pose = keyframer::EvaluatePose(animation->Tree, SafeFrame(Frame));
  std::vector<float> values;
  // 10 floats per node: translation 3, quaternion 4, scale 3.
  values.reserve(pose.Local.size() * 10);
  for (const keyframer::TLocalTransform& local : pose.Local) {
    // Turned to Y up as the points are: (x, y, z) is (x, z, -y); a
    // rotation's axis turns with them, a scale's factors change places.
    const keyframer::TVector3& t = local.Position;
    const keyframer::TQuat& q = local.Rotation;
    const keyframer::TVector3& s = local.Scale;
    // Example: translation (1, 2, 3) becomes (1, 3, -2), quaternion (x, y, z, w) becomes (x, z,
    // -y, w), and scale (2, 3, 4) becomes (2, 4, 3) with no sign change, since scale factors carry
    // no direction.
    values.insert(values.end(), {t[0], t[2], -t[1], q.X, q.Z, -q.Y, q.W, s[0], s[2], s[1]});
  }
  return values;
}

std::vector<float> NodeOffsets(const TScene& Scene) {
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return {};
  std::vector<float> matrices;
  matrices.reserve(animation->Tree.Nodes().size() * 16);
  for (const keyframer::TNode& node : animation->Tree.Nodes()) {
    // The offset is stored on the node and depends on no frame, so no pose is evaluated here.
    const TMatrix4 y = keyframer::InYUp(node.MeshOffset);
    matrices.insert(matrices.end(), y.begin(), y.end());
  }
  return matrices;
}

namespace {

// The placements of a posed scene; without a keyframer, every object as stored.
std::vector<TPlacement> Placed(const TScene& Scene, const TAnimation* Animation, const keyframer::TPose* Pose) {
  std::vector<TPlacement> placements;
  if (Animation == nullptr) {
    // Object o, node -1, and an empty matrix that the next line fills with the identity.
    for (size_t o = 0; o < Scene.Objects.size(); ++o) placements.push_back({static_cast<int32_t>(o), -1, {}});
    for (TPlacement& placement : placements) std::copy(keyframer::kIdentity.begin(), keyframer::kIdentity.end(), placement.Matrix);
    return placements;
  }
  // The objects that hold the cameras and lights are no meshes.
  for (const keyframer::TMeshPlacement& at : keyframer::PlaceMeshes(Animation->Tree, *Pose, Animation->Holders)) {
    // A negative mesh index converts to a huge size_t and is skipped as well, so only indices into
    // Scene.Objects become placements.
    if (static_cast<size_t>(at.Mesh) >= Scene.Objects.size()) continue;
    TPlacement placement;
    placement.Object = at.Mesh;
    placement.Node = at.Node;
    std::copy(at.Matrix.begin(), at.Matrix.end(), placement.Matrix);
    placements.push_back(placement);
  }
  return placements;
}

}  // namespace

std::vector<TPlacement> PlacementsAt(const TScene& Scene, float Frame) {
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return Placed(Scene, nullptr, nullptr);
  // The pose lives on this stack frame; Placed only uses the pointer during the call.
  const keyframer::TPose pose = keyframer::EvaluatePose(animation->Tree, SafeFrame(Frame));
  return Placed(Scene, animation, &pose);
}

std::vector<TPlacement> PlacementsShown(const TScene& Scene) {
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return Placed(Scene, nullptr, nullptr);
  const float first = static_cast<float>(Scene.FirstFrame), last = static_cast<float>(Scene.LastFrame);
  // Positions come from the first frame; only the hidden flags are then recomputed over the whole
  // range.
  keyframer::TPose pose = keyframer::EvaluatePose(animation->Tree, first);
  const std::vector<keyframer::TNode>& nodes = animation->Tree.Nodes();
  for (size_t n = 0; n < nodes.size(); ++n) {
    // A node with no hide keys is always shown; with keys it is left out only when hidden at every
    // frame. std::max guards a reversed range: first 10, last 5 checks just 10 to 10.
    pose.Hidden[n] = !nodes[n].Hide.Keys.empty() && keyframer::HiddenThroughout(nodes[n].Hide, first, std::max(first, last));
  }
  return Placed(Scene, animation, &pose);
}

std::vector<TCamera> CamerasAt(const TScene& Scene, float Frame) {
  std::vector<TCamera> cameras;
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return cameras;
  const float frame = SafeFrame(Frame);
  // The pose is evaluated at the same sanitised frame that is passed to keyframer::CamerasAt, so
  // node positions and the camera tracks agree.
  const keyframer::TPose pose = keyframer::EvaluatePose(animation->Tree, frame);
  for (const keyframer::TCameraAt& at : keyframer::CamerasAt(animation->Record, animation->Tree, pose, frame)) {
    TCamera camera;
    camera.Name = at.Name;
    // Only position and target are turned to Y up; roll, lens, field of view and ranges are copied
    // unchanged.
    YUp(at.Position, camera.Position);
    YUp(at.Target, camera.Target);
    camera.Roll = at.Roll;
    camera.Lens = at.Lens;
    camera.Fov = at.Fov;
    camera.HasRanges = at.HasRanges;
    camera.Near = at.Near;
    camera.Far = at.Far;
    cameras.push_back(std::move(camera));
  }
  return cameras;
}

std::vector<TLight> LightsAt(const TScene& Scene, float Frame) {
  std::vector<TLight> lights;
  const TAnimation* animation = AnimationOf(Scene);
  if (animation == nullptr) return lights;
  const float frame = SafeFrame(Frame);
  const keyframer::TPose pose = keyframer::EvaluatePose(animation->Tree, frame);
  for (const keyframer::TLightAt& at : keyframer::LightsAt(animation->Record, animation->Tree, pose, frame)) {
    TLight light;
    light.Name = at.Name;
    light.Spot = at.Spot;
    YUp(at.Position, light.Position);
    // The colour is copied as stored; like the cameras, only position and target change axes.
    std::copy(at.Color.begin(), at.Color.end(), light.Color);
    light.Off = at.Off;
    light.Multiplier = at.Multiplier;
    light.Attenuation = at.Attenuation;
    light.InnerRange = at.InnerRange;
    light.OuterRange = at.OuterRange;
    YUp(at.Target, light.Target);
    light.Hotspot = at.Hotspot;
    light.Falloff = at.Falloff;
    light.Roll = at.Roll;
    lights.push_back(std::move(light));
  }
  return lights;
}

}  // namespace v3ds
