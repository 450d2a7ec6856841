// BuildGltfFromScene: the scene's materials laid out as the authored scene's,
// its objects' arrays read by the one glTF writer where the library holds them.
#include "SceneToGltf.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "AuthoredScene.h"
#include "ImageEncode.h"
#include "NodeTransform.h"

namespace {

using namespace gltfnodes;

TRGBAColor Colour(const float (&Rgba)[4]) { return TRGBAColor{Rgba[0], Rgba[1], Rgba[2], Rgba[3]}; }

// Texture names of the document are the scene's image index + 1 (0 is none).
bool Decoded(const v3ds_scene& Scene, int32_t Image) {
  return Image >= 0 && static_cast<size_t>(Image) < Scene.image_count && Scene.images[Image].rgba != nullptr &&
         Scene.images[Image].width > 0 && Scene.images[Image].height > 0;
}

TMapTransform MapFrom(const v3ds_map_transform& Map) {
  return {Map.tiling, Map.u_scale, Map.v_scale, Map.u_offset, Map.v_offset, Map.rotation};
}

TSceneMaterial MaterialFrom(const v3ds_scene& Scene, const v3ds_material& Source, size_t Index) {
  TSceneMaterial material;
  material.Name = Source.name != nullptr ? Source.name : "";
  material.Ambient = Colour(Source.ambient);
  material.Diffuse = Colour(Source.diffuse);
  material.Specular = Colour(Source.specular);
  material.Shininess = Source.shininess;
  material.Transparency = 1.0f - Source.transparency;  // the scene keeps opacity
  material.TwoSided = Source.two_sided != 0;
  material.TextureFile = Source.texture != nullptr ? Source.texture : "";
  const bool decoded = Decoded(Scene, Source.image);
  material.HasTexture = decoded;
  material.TextureId = decoded ? static_cast<uint32_t>(Source.image) + 1 : 0;
  material.HasMap = Source.has_map != 0;
  material.Map = MapFrom(Source.map);
  const v3ds_material_extras& extras = Scene.material_extras[Index];
  material.SelfIllum = extras.has_self_illum ? extras.self_illum : 0.0f;
  if (Scene.self_illum_maps != nullptr && Decoded(Scene, Scene.self_illum_maps[Index].image)) {
    material.SelfIllumTextureId = static_cast<uint32_t>(Scene.self_illum_maps[Index].image) + 1;
  }
  // An opacity map becomes the alpha of the base colour's picture (made by
  // EncodeImages under a name of its own, past the scene's images); alone,
  // it is a white picture placed as the opacity map is.
  if (Decoded(Scene, extras.opacity_image)) {
    material.OpacityMapped = true;
    material.HasTexture = true;
    material.TextureId = static_cast<uint32_t>(Scene.image_count + 1 + Index);
    if (!decoded) {
      material.TextureFile = extras.opacity_texture != nullptr ? extras.opacity_texture : "";
      material.HasMap = true;
      material.Map = MapFrom(extras.opacity_map);
    }
  }
  return material;
}

bool Opaque(const v3ds_image& Image) {
  const size_t pixels = static_cast<size_t>(Image.width) * Image.height;
  for (size_t i = 0; i < pixels; ++i) {
    if (Image.rgba[4 * i + 3] != 255) return false;
  }
  return true;
}

// The picture of a material with an opacity map: its texture map's colours
// (white without one) at that map's size, each pixel's alpha scaled by the
// intensity of the opacity map where it falls (nearest pixel), rows bottom
// first for the encoder.
TCapturedImage WithOpacity(const v3ds_scene& Scene, size_t Index) {
  const v3ds_material& Material = Scene.materials[Index];
  const v3ds_image& opacity = Scene.images[Scene.material_extras[Index].opacity_image];
  const v3ds_image* colour = Decoded(Scene, Material.image) ? &Scene.images[Material.image] : nullptr;
  const uint32_t width = colour != nullptr ? colour->width : opacity.width;
  const uint32_t height = colour != nullptr ? colour->height : opacity.height;
  TCapturedImage captured;
  captured.Width = static_cast<int>(width);
  captured.Height = static_cast<int>(height);
  captured.Channels = 4;
  captured.Pixels.resize(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    const size_t oy = static_cast<size_t>(uint64_t{y} * opacity.height / height);
    uint8_t* to = captured.Pixels.data() + size_t{width} * 4 * (height - 1 - y);
    for (uint32_t x = 0; x < width; ++x, to += 4) {
      const size_t ox = static_cast<size_t>(uint64_t{x} * opacity.width / width);
      const uint8_t* o = opacity.rgba + (oy * opacity.width + ox) * 4;
      const unsigned intensity = (299u * o[0] + 587u * o[1] + 114u * o[2] + 500u) / 1000u;
      unsigned alpha = 255;
      if (colour != nullptr) {
        const uint8_t* c = colour->rgba + (size_t{y} * width + x) * 4;
        std::memcpy(to, c, 3);
        alpha = c[3];
      } else {
        std::memset(to, 255, 3);
      }
      to[3] = static_cast<uint8_t>((alpha * intensity + 127u) / 255u);
    }
  }
  return captured;
}

// One of the scene's pictures: a complete JPEG as its own bytes, any other
// as PNG of its pixels (the encoder takes rows bottom first), without an
// alpha channel where every pixel is opaque: a map without alpha (BMP, 24-bit
// TGA) keeps the size of the file it came from. False, with a note, when it
// cannot be encoded.
bool EncodeSceneImage(const v3ds_image& Image, TEncodedImage& Picture, std::vector<std::string>& Notes) {
  if (Image.encoded != nullptr && std::strcmp(Image.mime_type, "image/jpeg") == 0) {
    Picture.Bytes.assign(Image.encoded, Image.encoded + Image.encoded_size);
    if (IsCompleteJpeg(Picture.Bytes)) {
      Picture.MimeType = "image/jpeg";
      return true;
    }
  }
  std::string why;
  bool encoded = false;
  if (!Opaque(Image)) {
    // Encoded from the scene's own rows, top down: a picture as large as the
    // load's budget allows is not copied once more.
    encoded = EncodePngRows(Image.rgba, static_cast<std::ptrdiff_t>(Image.width) * 4, static_cast<int>(Image.width),
                            static_cast<int>(Image.height), 4, Picture.Bytes, why);
  } else {
    TCapturedImage captured;
    captured.Width = static_cast<int>(Image.width);
    captured.Height = static_cast<int>(Image.height);
    captured.Channels = 3;
    const size_t width = Image.width, row = width * 3;
    captured.Pixels.resize(row * Image.height);
    for (uint32_t y = 0; y < Image.height; ++y) {
      const uint8_t* from = Image.rgba + width * 4 * (Image.height - 1 - y);
      uint8_t* to = captured.Pixels.data() + row * y;
      for (size_t x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
    }
    encoded = EncodePng(captured, Picture.Bytes, why);
  }
  if (!encoded) {
    Notes.push_back("map \"" + std::string(Image.name != nullptr ? Image.name : "") + "\" left out: " + why);
    return false;
  }
  Picture.MimeType = "image/png";
  return true;
}

// The pictures the materials use (see EncodeSceneImage), the opacity-mapped
// ones made by WithOpacity.
std::map<uint32_t, TEncodedImage> EncodeImages(const v3ds_scene& Scene, const TAuthoredScene& Authored,
                                               std::vector<std::string>& Notes) {
  std::map<uint32_t, TEncodedImage> pictures;
  for (const TSceneMaterial& material : Authored.Materials) {
    if (material.SelfIllumTextureId != 0 && pictures.count(material.SelfIllumTextureId) == 0) {
      TEncodedImage picture;
      if (EncodeSceneImage(Scene.images[material.SelfIllumTextureId - 1], picture, Notes)) {
        pictures.emplace(material.SelfIllumTextureId, std::move(picture));
      }
    }
    if (!material.HasTexture || pictures.count(material.TextureId) != 0) continue;
    TEncodedImage picture;
    if (material.OpacityMapped) {
      std::string why;
      if (!EncodePng(WithOpacity(Scene, material.TextureId - 1 - Scene.image_count), picture.Bytes, why)) {
        Notes.push_back("map \"" + material.TextureFile + "\" left out: " + why);
        continue;
      }
      picture.MimeType = "image/png";
      pictures.emplace(material.TextureId, std::move(picture));
      continue;
    }
    if (EncodeSceneImage(Scene.images[material.TextureId - 1], picture, Notes)) {
      pictures.emplace(material.TextureId, std::move(picture));
    }
  }
  return pictures;
}

// The object as the writer reads it, the library's arrays read in place. The
// writer writes texture coordinates where the object has some; the library
// gives (0, 0) where the file has none.
TGltfObject ObjectFrom(const v3ds_object& Object, std::vector<TSceneBatch>& Batches) {
  static_assert(sizeof(TVec3f) == 3 * sizeof(float) && sizeof(TTexCoord2f) == 2 * sizeof(float));
  TGltfObject object;
  object.Name = Object.name != nullptr ? Object.name : "";
  const size_t n = Object.vertex_count;
  for (size_t i = 0; i < 2 * n; ++i) {
    if (Object.texcoords[i] != 0.0f) {
      object.HasTexCoords = true;
      break;
    }
  }
  object.Positions = reinterpret_cast<const TVec3f*>(Object.positions);
  object.Normals = reinterpret_cast<const TVec3f*>(Object.normals);
  object.TexCoords = reinterpret_cast<const TTexCoord2f*>(Object.texcoords);
  object.PositionCount = object.NormalCount = object.TexCoordCount = n;
  object.Indices = Object.indices;
  object.IndexCount = Object.index_count;
  Batches.reserve(Object.batch_count);
  for (size_t b = 0; b < Object.batch_count; ++b) {
    const v3ds_batch& batch = Object.batches[b];
    Batches.push_back(TSceneBatch{batch.material, batch.first_index, batch.index_count});
  }
  object.Batches = Batches.data();
  object.BatchCount = Batches.size();
  return object;
}

constexpr double kPi = 3.14159265358979323846;
// 3D Studio plays its keyframer at 30 frames a second.
constexpr double kFramesPerSecond = 30.0;
// Keys of one channel (nearly three minutes at 30 a second), and keys of all
// nodes together: a longer range, or one a damaged file makes huge, is
// sampled more coarsely, every second frame or fewer.
constexpr size_t kMostKeys = 5000;
constexpr size_t kMostNodeKeys = 2000000;

// The rotation that turns a glTF camera or spot (looking down -Z, +Y up)
// from Position towards Target, rolled by Roll degrees about that line.
std::array<double, 4> LookRotation(const float* Position, const float* Target, float Roll) {
  TVector forward = Sub(VectorOf(Target), VectorOf(Position));
  const double length = Length(forward);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0, 1};
  forward = Scaled(forward, 1 / length);
  const TVector back = Scaled(forward, -1);
  TVector up{0, 1, 0};
  if (std::fabs(forward.Y) > 0.999999) up = {0, 0, forward.Y > 0 ? 1.0 : -1.0};
  TVector right = Cross(up, back);
  right = Scaled(right, 1 / Length(right));
  const TVector trueUp = Cross(back, right);
  const std::array<double, 4> look = QuaternionOf(right, trueUp, back);
  const double half = std::isfinite(Roll) ? 0.5 * Roll * kPi / 180.0 : 0.0;
  // look * (rotation about its own Z by the roll)
  const double rz = std::sin(half), rw = std::cos(half);
  return UnitQuaternion(look[0] * rw + look[1] * rz, look[1] * rw - look[0] * rz, look[2] * rw + look[3] * rz,
                        look[3] * rw - look[2] * rz);
}

double Clamped(double Value, double Low, double High) {
  if (!std::isfinite(Value)) return Low;
  return std::min(std::max(Value, Low), High);
}

TGltfCamera CameraOf(const v3ds_camera& Camera, double Size) {
  TGltfCamera out;
  out.Name = Camera.name != nullptr ? Camera.name : "";
  // 3D Studio's field of view spans the width of its 4:3 picture.
  const double fov = Camera.fov > 0.0f && Camera.fov < 179.0f ? Camera.fov * kPi / 180.0 : kPi / 4;
  out.AspectRatio = 4.0 / 3.0;
  out.Yfov = 2.0 * std::atan(std::tan(0.5 * fov) / out.AspectRatio);
  out.Znear = Size > 0 && std::isfinite(Size) ? Size * 1e-3 : 0.01;
  if (Camera.has_ranges && Camera.near_range > 0 && std::isfinite(Camera.near_range)) {
    out.Znear = Camera.near_range;
    if (Camera.far_range > Camera.near_range && std::isfinite(Camera.far_range)) out.Zfar = Camera.far_range;
  }
  return out;
}

TGltfLight LightOf(const v3ds_light& Light) {
  TGltfLight out;
  out.Name = Light.name != nullptr ? Light.name : "";
  out.Spot = Light.spot != 0;
  for (int c = 0; c < 3; ++c) out.Color[c] = Clamped(Light.color[c], 0, 1);
  out.Intensity = Clamped(Light.multiplier, 0, 1e6);
  if (Light.attenuation && Light.outer_range > 0 && std::isfinite(Light.outer_range)) out.Range = Light.outer_range;
  if (out.Spot) {
    // Hotspot and falloff are whole cone angles in degrees.
    out.OuterCone = Clamped(0.5 * Light.falloff * kPi / 180.0, 1e-4, kPi / 2);
    out.InnerCone = std::min(Clamped(0.5 * Light.hotspot * kPi / 180.0, 0, kPi / 2), 0.99 * out.OuterCone);
  }
  return out;
}

// The size of the scene's objects as stored: the diagonal of their bounds.
double SceneSize(const v3ds_scene& Scene) {
  double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (size_t o = 0; o < Scene.object_count; ++o) {
    const v3ds_object& object = Scene.objects[o];
    for (size_t i = 0; i < 3 * object.vertex_count; ++i) {
      const float v = object.positions[i];
      if (!std::isfinite(v)) continue;
      low[i % 3] = std::min<double>(low[i % 3], v);
      high[i % 3] = std::max<double>(high[i % 3], v);
    }
  }
  if (!(high[0] >= low[0])) return 0;
  return Length({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
}

bool IsIdentity(const float* M) {
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(M[i] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-5f * std::max(1.0f, std::fabs(M[i]))) return false;
  }
  return true;
}

// Keys of one sampled value, and whether they ever change.
struct TSamples {
  std::vector<float> Values;
  bool Moves = false;
  void Add(std::initializer_list<float> Key) {
    const size_t width = Key.size();
    if (Values.size() >= width && !std::equal(Key.begin(), Key.end(), Values.begin())) Moves = true;
    Values.insert(Values.end(), Key);
  }
};

// Every frame of the range as its distance from the first; a huge range
// coarser.
std::vector<uint64_t> FramesOf(const v3ds_scene& Scene, size_t Animated) {
  std::vector<uint64_t> frames;
  const int64_t first = Scene.first_frame, last = Scene.last_frame;
  if (last <= first) return frames;
  const uint64_t span = static_cast<uint64_t>(last - first);
  const uint64_t most = std::max<uint64_t>(1, std::min<uint64_t>(kMostKeys, kMostNodeKeys / std::max<size_t>(Animated, 1)));
  const uint64_t step = std::max<uint64_t>(1, (span + most - 1) / most);
  for (uint64_t f = 0; f < span; f += step) frames.push_back(f);
  frames.push_back(span);
  return frames;
}

// The author's scene graph of a scene with a keyframer, cameras or lights:
// empty (the document of one node per object) when it has none of them, or
// when its first frame places every object once, as stored, and nothing moves.
TGltfSceneGraph GraphOf(const v3ds_scene& Scene) {
  TGltfSceneGraph graph;
  const size_t nodeCount = Scene.has_keyframer ? Scene.node_count : 0;
  if (nodeCount == 0 && Scene.camera_count == 0 && Scene.light_count == 0) return graph;
  const float first = static_cast<float>(Scene.first_frame);
  // Hide tracks cannot be animated here: a mesh is left out only when its
  // node is hidden at every frame.
  std::vector<v3ds_placement> placements(v3ds_scene_placements_shown(&Scene, nullptr, 0));
  placements.resize(v3ds_scene_placements_shown(&Scene, placements.data(), placements.size()));
  std::vector<float> offsets(16 * nodeCount), locals(10 * nodeCount);
  if (nodeCount > 0 && (v3ds_scene_node_offsets(&Scene, offsets.data()) != v3ds_result_success ||
                        v3ds_scene_local_pose(&Scene, first, locals.data()) != v3ds_result_success)) {
    return graph;
  }
  std::vector<v3ds_camera> cameras(Scene.camera_count);
  cameras.resize(v3ds_scene_cameras_at(&Scene, first, cameras.data(), cameras.size()));
  std::vector<v3ds_light> lights(Scene.light_count);
  lights.resize(v3ds_scene_lights_at(&Scene, first, lights.data(), lights.size()));

  // The keyframer's nodes, at the same indices, then a node under each that
  // places an object's mesh through the node's offset.
  for (size_t n = 0; n < nodeCount; ++n) {
    const v3ds_node& from = Scene.nodes[n];
    TGltfNode node;
    node.Name = from.name != nullptr ? from.name : "";
    if (from.instance != nullptr && from.instance[0] != '\0') node.Name += std::string(".") + from.instance;
    node.Parent = from.parent;
    const float* l = &locals[10 * n];
    std::copy(l, l + 3, node.Transform.Translation);
    const std::array<double, 4> q = UnitQuaternion(l[3], l[4], l[5], l[6]);
    std::copy(q.begin(), q.end(), node.Transform.Rotation);
    std::copy(l + 7, l + 10, node.Transform.Scale);
    graph.Nodes.push_back(std::move(node));
  }
  size_t placedAsStored = 0;
  struct TSheared {
    size_t Holder;
    int Object;
    std::vector<TGltfTransform> Chain;
  };
  std::vector<TSheared> sheared;
  std::vector<int> timesPlaced(Scene.object_count, 0);
  for (const v3ds_placement& placement : placements) {
    ++timesPlaced[static_cast<size_t>(placement.object)];
    if (IsIdentity(placement.matrix)) ++placedAsStored;
    TGltfNode holder;
    holder.Object = placement.object;
    holder.Name = Scene.objects[placement.object].name;
    holder.Parent = placement.node;
    if (placement.node >= 0) {
      const std::vector<TGltfTransform> chain = ExactChain(&offsets[16 * static_cast<size_t>(placement.node)]);
      holder.Transform = chain[0];
      // A sheared offset: the holder's scale and turn below it, holding the
      // mesh, after every other node so the indices above stay as they are.
      if (chain.size() > 1) {
        holder.Object = -1;
        sheared.push_back({graph.Nodes.size(), placement.object, chain});
      }
    }
    graph.Nodes.push_back(std::move(holder));
  }
  const double size = SceneSize(Scene);
  for (const v3ds_camera& camera : cameras) {
    TGltfNode node;
    node.Name = graph.Cameras.emplace_back(CameraOf(camera, size)).Name;
    node.Camera = static_cast<int>(graph.Cameras.size() - 1);
    std::copy(camera.position, camera.position + 3, node.Transform.Translation);
    const std::array<double, 4> q = LookRotation(camera.position, camera.target, camera.roll);
    std::copy(q.begin(), q.end(), node.Transform.Rotation);
    graph.Nodes.push_back(std::move(node));
  }
  std::vector<size_t> lightNodes;  // by light, its node; lights that are off are left out
  for (const v3ds_light& light : lights) {
    lightNodes.push_back(graph.Nodes.size());
    if (light.off) continue;
    TGltfNode node;
    node.Name = graph.Lights.emplace_back(LightOf(light)).Name;
    node.Light = static_cast<int>(graph.Lights.size() - 1);
    std::copy(light.position, light.position + 3, node.Transform.Translation);
    if (light.spot) {
      const std::array<double, 4> q = LookRotation(light.position, light.target, light.roll);
      std::copy(q.begin(), q.end(), node.Transform.Rotation);
    }
    graph.Nodes.push_back(std::move(node));
  }

  // The animation: every channel that changes over the range.
  const size_t cameraBase = nodeCount + placements.size();
  const std::vector<uint64_t> frames = FramesOf(Scene, nodeCount + cameras.size() + lights.size());
  std::vector<TSamples> samples(3 * nodeCount + 2 * cameras.size() + 2 * lights.size());
  for (const uint64_t offset : frames) {
    const float frame = static_cast<float>(static_cast<double>(Scene.first_frame) + static_cast<double>(offset));
    if (nodeCount > 0 && v3ds_scene_local_pose(&Scene, frame, locals.data()) != v3ds_result_success) break;
    for (size_t n = 0; n < nodeCount; ++n) {
      const float* l = &locals[10 * n];
      samples[3 * n].Add({l[0], l[1], l[2]});
      const std::array<double, 4> q = UnitQuaternion(l[3], l[4], l[5], l[6]);
      samples[3 * n + 1].Add({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                              static_cast<float>(q[3])});
      samples[3 * n + 2].Add({l[7], l[8], l[9]});
    }
    size_t at = 3 * nodeCount;
    if (!cameras.empty()) v3ds_scene_cameras_at(&Scene, frame, cameras.data(), cameras.size());
    for (const v3ds_camera& camera : cameras) {
      samples[at++].Add({camera.position[0], camera.position[1], camera.position[2]});
      const std::array<double, 4> q = LookRotation(camera.position, camera.target, camera.roll);
      samples[at++].Add({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                         static_cast<float>(q[3])});
    }
    if (!lights.empty()) v3ds_scene_lights_at(&Scene, frame, lights.data(), lights.size());
    for (const v3ds_light& light : lights) {
      samples[at++].Add({light.position[0], light.position[1], light.position[2]});
      const std::array<double, 4> q = light.spot ? LookRotation(light.position, light.target, light.roll)
                                                 : std::array<double, 4>{0, 0, 0, 1};
      samples[at++].Add({static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                         static_cast<float>(q[3])});
    }
  }
  using TPath = TGltfChannel::TPath;
  const auto channel = [&graph](TSamples& From, int Node, TPath Path) {
    if (From.Moves) graph.Channels.push_back({Node, Path, std::move(From.Values)});
  };
  for (size_t n = 0; n < nodeCount; ++n) {
    channel(samples[3 * n], static_cast<int>(n), TPath::Translation);
    channel(samples[3 * n + 1], static_cast<int>(n), TPath::Rotation);
    channel(samples[3 * n + 2], static_cast<int>(n), TPath::Scale);
  }
  size_t at = 3 * nodeCount;
  for (size_t c = 0; c < cameras.size(); ++c, at += 2) {
    channel(samples[at], static_cast<int>(cameraBase + c), TPath::Translation);
    channel(samples[at + 1], static_cast<int>(cameraBase + c), TPath::Rotation);
  }
  for (size_t l = 0; l < lights.size(); ++l, at += 2) {
    if (lights[l].off) continue;
    channel(samples[at], static_cast<int>(lightNodes[l]), TPath::Translation);
    channel(samples[at + 1], static_cast<int>(lightNodes[l]), TPath::Rotation);
  }
  if (!graph.Channels.empty()) {
    for (const uint64_t offset : frames) graph.Times.push_back(static_cast<float>(offset / kFramesPerSecond));
  }

  // As stored and still: the plain document.
  bool once = true;
  for (size_t o = 0; o < timesPlaced.size(); ++o) once = once && timesPlaced[o] <= 1;
  // A node hidden throughout leaves its object out, which the plain document
  // would draw.
  std::vector<bool> nodePlaced(nodeCount, false);
  for (const v3ds_placement& placement : placements) {
    if (placement.node >= 0 && static_cast<size_t>(placement.node) < nodeCount) nodePlaced[static_cast<size_t>(placement.node)] = true;
  }
  for (size_t n = 0; n < nodeCount; ++n) once = once && (Scene.nodes[n].object < 0 || nodePlaced[n]);
  if (graph.Channels.empty() && graph.Cameras.empty() && graph.Lights.empty() && once &&
      placedAsStored == placements.size()) {
    return {};
  }
  for (const TSheared& offset : sheared) {
    int parent = static_cast<int>(offset.Holder);
    for (size_t k = 1; k < offset.Chain.size(); ++k) {
      TGltfNode node;
      node.Name = graph.Nodes[offset.Holder].Name;
      node.Parent = parent;
      node.Transform = offset.Chain[k];
      if (k + 1 == offset.Chain.size()) node.Object = offset.Object;
      parent = static_cast<int>(graph.Nodes.size());
      graph.Nodes.push_back(std::move(node));
    }
  }
  return graph;
}

}  // namespace

bool MakeGltfFromScene(const v3ds_scene& Scene, const TGltfTarget& Target, TGltfDocument& Document, TGltfReport& Report,
                       std::vector<std::string>& Notes, std::string& Error, std::shared_ptr<const void> Holds) {
  TAuthoredScene authored;  // its materials; the objects are read from Scene
  for (size_t m = 0; m < Scene.material_count; ++m) authored.Materials.push_back(MaterialFrom(Scene, Scene.materials[m], m));
  std::vector<std::vector<TSceneBatch>> batches(Scene.object_count);
  std::vector<TGltfObject> objects;
  objects.reserve(Scene.object_count);
  for (size_t o = 0; o < Scene.object_count; ++o) objects.push_back(ObjectFrom(Scene.objects[o], batches[o]));
  const std::map<uint32_t, TEncodedImage> pictures = EncodeImages(Scene, authored, Notes);
  const TGltfSceneGraph graph = GraphOf(Scene);
  return MakeGltfOf(authored, objects, pictures, Target, Document, Report, Error, &graph, std::move(Holds));
}

bool BuildGltfFromScene(const v3ds_scene& Scene, const TGltfTarget& Target, std::vector<TGltfFile>& Files,
                        TGltfReport& Report, std::string& Error) {
  TGltfDocument document;
  std::vector<std::string> notes;
  // The files are made while Scene stands: its arrays are read in place.
  const std::shared_ptr<const void> whileHere(std::shared_ptr<const void>(), &Scene);
  if (!MakeGltfFromScene(Scene, Target, document, Report, notes, Error, whileHere)) return false;
  Files = GltfFiles(document);
  return true;
}
