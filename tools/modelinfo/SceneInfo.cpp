// The --scene document of inspect3ds.
#include "SceneInfo.h"

#include <algorithm>
#include <unordered_set>

#include "ModelMeshes.h"
#include "NodeTree.h"
#include "ScenePose.h"
#include "Unit3DS.h"

namespace {

using keyframer::TMatrix4;
using keyframer::TVector3;

// Writes each component of V in iteration order as one JSON array of numbers; it serves positions,
// targets, colours and bounds alike.
void WriteVector(TJsonWriter& Json, const TVector3& V) {
  Json.BeginArray();
  for (float value : V) Json.Number(value);
  Json.EndArray();
}

// All of M's elements go into one flat array in the order M's iteration yields them, not as nested
// rows.
void WriteMatrix(TJsonWriter& Json, const TMatrix4& M) {
  Json.BeginArray();
  for (float value : M) Json.Number(value);
  Json.EndArray();
}

// Object nodes are split by their Dummy flag, and the final return covers a Kind value outside the
// listed cases.
const char* TypeName(const keyframer::TNode& Node) {
  switch (Node.Kind) {
    case TNodeKind::Ambient: return "ambient";
    case TNodeKind::Object: return Node.Dummy ? "dummy" : "object";
    case TNodeKind::Camera: return "camera";
    case TNodeKind::CameraTarget: return "camera_target";
    case TNodeKind::Light: return "light";
    case TNodeKind::LightTarget: return "light_target";
    case TNodeKind::Spot: return "spot";
  }
  return "object";
}

// The stored vertex in the file's axes (the loader turned it to Y up).
TVector3 FileVertex(const TVec3f& V) { return {V.X, -V.Z, V.Y}; }

// The bounds of the vertices Object's faces use, through M.
void WriteBounds(TJsonWriter& Json, const T3DObject& Object, const TMatrix4& M) {
  // low and high start zeroed, but they are read only after the first point has set them, because
  // any stays false until then.
  TVector3 low{}, high{};
  bool any = false;
  for (const TFace3& face : Object.Faces) {
    // Faces that fail FaceInRange are skipped, so Vertices is only indexed by faces that pass it.
    if (!Object.FaceInRange(face)) continue;
    for (const uint32_t index : {face.A, face.B, face.C}) {
      // Each corner is first turned back to the file's Z-up axes and then taken through M. For
      // example, a stored (1, 2, 3) becomes (1, -3, 2) before M applies. A vertex shared by
      // several faces is transformed once per use, which leaves the bounds unchanged.
      const TVector3 p = keyframer::TransformPoint(M, FileVertex(Object.Vertices[index]));
      for (size_t d = 0; d < 3; ++d) {
        // The first point seeds both corners; after it, each axis keeps the running minimum and
        // maximum.
        low[d] = any ? std::min(low[d], p[d]) : p[d];
        high[d] = any ? std::max(high[d], p[d]) : p[d];
      }
      any = true;
    }
  }
  Json.Key("min");
  // An object with no usable face writes null for both min and max, not a zero-sized box.
  if (any) WriteVector(Json, low); else Json.Null();
  Json.Key("max");
  if (any) WriteVector(Json, high); else Json.Null();
}

// Has false writes null, so a colour that is absent can be told apart from black.
void WriteColorOrNull(TJsonWriter& Json, bool Has, const std::array<float, 3>& Color) {
  if (Has) WriteVector(Json, Color); else Json.Null();
}

}  // namespace

// The tree is built from the keyframer records and the model's meshes and posed once at Frame.
// Every node's hidden flag and matrix below come from that single pose, whose arrays are indexed
// like tree.Nodes().
void WriteSceneDocument(TJsonWriter& Json, const T3DModel& Model, float Frame) {
  const TSceneRecord& scene = Model.SceneRecords();
  const std::vector<keyframer::TMeshAxes> meshes = keyframer::MeshesOf(Model).Meshes;
  const keyframer::TNodeTree tree(scene.Keyframer, meshes);
  const keyframer::TPose pose = keyframer::EvaluatePose(tree, Frame);

  Json.BeginObject();
  Json.Key("frames");
  Json.BeginArray();
  // frames holds the tree's first and last frame as integers; the requested Frame is written next
  // as given.
  Json.Integer(tree.First());
  Json.Integer(tree.Last());
  Json.EndArray();
  Json.Key("frame");
  Json.Number(Frame);
  Json.Key("nodes");
  Json.BeginArray();
  const std::vector<keyframer::TNode>& nodes = tree.Nodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const keyframer::TNode& node = nodes[i];
    Json.BeginObject();
    Json.Key("name");
    Json.String(node.Name);
    Json.Key("type");
    Json.String(TypeName(node));
    Json.Key("id");
    Json.Integer(node.Id);
    Json.Key("instance");
    // An empty instance name is written as null.
    if (node.Instance.empty()) Json.Null(); else Json.String(node.Instance);
    Json.Key("parent");
    // A negative Parent marks a root; otherwise it indexes nodes, and the parent is written by its
    // name, not its index.
    if (node.Parent < 0) Json.Null(); else Json.String(nodes[static_cast<size_t>(node.Parent)].Name);
    Json.Key("mesh");
    // Mesh indexes meshes; the same index is passed to Model.Objects for the bounds, so the two
    // lists must share their order.
    if (node.Mesh < 0) Json.Null(); else Json.String(meshes[static_cast<size_t>(node.Mesh)].Name);
    Json.Key("hidden");
    Json.Bool(pose.Hidden[i]);
    TMatrix4 matrix = keyframer::MeshMatrix(tree, pose, static_cast<int>(i));
    // A node that places no mesh gets its world matrix with the pivot moved to the origin instead
    // of MeshMatrix's result. For example, a pivot of (1, 2, 3) multiplies World by a translation
    // of (-1, -2, -3).
    if (node.Mesh < 0) {
      matrix = keyframer::Multiply(pose.World[i],
                                   keyframer::Translation({-node.Pivot[0], -node.Pivot[1], -node.Pivot[2]}));
    }
    Json.Key("matrix");
    WriteMatrix(Json, matrix);
    // Only nodes with a mesh get min and max; the others write just the matrix.
    if (node.Mesh >= 0) WriteBounds(Json, *Model.Objects(node.Mesh), matrix);
    Json.EndObject();
  }
  // Meshes no node places are drawn as stored; the objects that hold the
  // cameras and lights are no meshes.
  std::unordered_set<std::string> notMeshes;
  for (const TCameraRecord& camera : scene.Cameras) notMeshes.insert(camera.Name);
  for (const TLightRecord& light : scene.Lights) notMeshes.insert(light.Name);
  for (size_t m = 0; m < meshes.size(); ++m) {
    // MeshNamed is indexed by mesh; meshes it flags were already written as nodes above.
    if (tree.MeshNamed()[m]) continue;
    // A mesh is skipped only when it has no vertices and also shares a camera's or light's name; a
    // camera-named object that has vertices is still listed.
    if (Model.Objects(static_cast<int32_t>(m))->VertexCount == 0 && notMeshes.count(meshes[m].Name) != 0) continue;
    // These entries carry no id and no hidden key. Because the matrix is the identity, their
    // bounds are the stored vertices in the file's axes.
    Json.BeginObject();
    Json.Key("name");
    Json.String(meshes[m].Name);
    Json.Key("type");
    Json.String("mesh");
    Json.Key("instance");
    Json.Null();
    Json.Key("parent");
    Json.Null();
    Json.Key("mesh");
    Json.String(meshes[m].Name);
    Json.Key("matrix");
    WriteMatrix(Json, keyframer::kIdentity);
    WriteBounds(Json, *Model.Objects(static_cast<int32_t>(m)), keyframer::kIdentity);
    Json.EndObject();
  }
  Json.EndArray();

  Json.Key("cameras");
  Json.BeginArray();
  // The cameras are evaluated against the same tree and pose as the nodes, at the same Frame.
  for (const keyframer::TCameraAt& camera : keyframer::CamerasAt(scene, tree, pose, Frame)) {
    Json.BeginObject();
    Json.Key("name");
    Json.String(camera.Name);
    Json.Key("position");
    WriteVector(Json, camera.Position);
    Json.Key("target");
    WriteVector(Json, camera.Target);
    Json.Key("roll");
    Json.Number(camera.Roll);
    Json.Key("lens");
    Json.Number(camera.Lens);
    Json.Key("fov");
    Json.Number(camera.Fov);
    Json.Key("near");
    // near and far are both null unless the camera has ranges.
    if (camera.HasRanges) Json.Number(camera.Near); else Json.Null();
    Json.Key("far");
    if (camera.HasRanges) Json.Number(camera.Far); else Json.Null();
    Json.EndObject();
  }
  Json.EndArray();
  Json.Key("lights");
  Json.BeginArray();
  for (const keyframer::TLightAt& light : keyframer::LightsAt(scene, tree, pose, Frame)) {
    Json.BeginObject();
    Json.Key("name");
    Json.String(light.Name);
    Json.Key("type");
    Json.String(light.Spot ? "spot" : "point");
    Json.Key("position");
    WriteVector(Json, light.Position);
    Json.Key("color");
    WriteVector(Json, light.Color);
    Json.Key("off");
    Json.Bool(light.Off);
    Json.Key("multiplier");
    Json.Number(light.Multiplier);
    Json.Key("attenuation");
    Json.Bool(light.Attenuation);
    Json.Key("inner_range");
    Json.Number(light.InnerRange);
    Json.Key("outer_range");
    Json.Number(light.OuterRange);
    // Only spots write target, hotspot, falloff and roll; point lights leave these keys out rather
    // than writing null.
    if (light.Spot) {
      Json.Key("target");
      WriteVector(Json, light.Target);
      Json.Key("hotspot");
      Json.Number(light.Hotspot);
      Json.Key("falloff");
      Json.Number(light.Falloff);
      Json.Key("roll");
      Json.Number(light.Roll);
    }
    Json.EndObject();
  }
  Json.EndArray();
  Json.Key("ambient");
  WriteColorOrNull(Json, scene.HasAmbient, scene.Ambient);
  Json.Key("background");
  // background is null only when there is neither a colour nor the use flag; a background that is
  // used but has no colour gets color null.
  if (scene.HasBackground || scene.UseBackground) {
    Json.BeginObject();
    Json.Key("color");
    WriteColorOrNull(Json, scene.HasBackground, scene.Background);
    Json.Key("used");
    Json.Bool(scene.UseBackground);
    Json.EndObject();
  } else {
    Json.Null();
  }
  Json.Key("master_scale");
  Json.Number(scene.MasterScale);
  Json.EndObject();
  Json.Finish();
}
