// What a file holds beyond its meshes and materials, as the loader records it
// beside the fields it draws with: the keyframer's nodes and tracks, cameras,
// lights, the ambient and background colours and the master scale. Nothing in
// this library reads them; the scene layers above do (the node tree and its
// pose, the tools, the headless library). Every value is as the file stores
// it (Z up, angles in degrees, frames as integers); every record holds only
// what the bytes behind it supplied.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One key of a track: its frame, its spline parameters (those whose bit is
// not set in Flags are 0) and its value. Position, scale and colour keys use
// three values; rotation keys an angle (radians, as stored) then an axis;
// field of view, roll, hotspot and falloff keys one value (degrees); hide keys
// none.
struct TTrackKey {
  int32_t Frame = 0;
  uint16_t Flags = 0;
  float Tension = 0.0f, Continuity = 0.0f, Bias = 0.0f, EaseTo = 0.0f, EaseFrom = 0.0f;
  std::array<float, 4> Value{};
};

struct TTrack {
  uint16_t Flags = 0;  // 1: repeat, 2: smooth (loop), lock and unlink bits
  std::vector<TTrackKey> Keys;
};

// Track flag bits.
inline constexpr uint16_t kTrackRepeat = 0x0001;
inline constexpr uint16_t kTrackSmooth = 0x0002;

// A node of the keyframer. Kind is the node chunk's ID.
enum class TNodeKind : uint16_t {
  Ambient = 0xB001,
  Object = 0xB002,
  Camera = 0xB003,
  CameraTarget = 0xB004,
  Light = 0xB005,
  LightTarget = 0xB006,
  Spot = 0xB007,
};

struct TNodeRecord {
  TNodeKind Kind = TNodeKind::Object;
  uint16_t Id = 0;  // 0xB030, else the node's place in the keyframer
  bool HasId = false;
  std::string Name;      // the header's name: the mesh, camera or light it places
  uint16_t Flags1 = 0, Flags2 = 0;
  uint16_t Parent = 0xFFFF;  // 0xFFFF: the root
  std::string Instance;      // 0xB011
  std::array<float, 3> Pivot{};
  bool HasBox = false;
  std::array<float, 3> BoxMin{}, BoxMax{};
  TTrack Position, Rotation, Scale, Fov, Roll, Color, Hotspot, Falloff, Hide;
};

struct TKeyframerRecord {
  bool Present = false;
  std::string Name;         // of the keyframer header (0xB00A)
  uint32_t Length = 0;      // animation length in that header
  bool HasRange = false;    // 0xB008
  int32_t First = 0, Last = 0;
  bool HasCurrent = false;  // 0xB009
  int32_t Current = 0;
  std::vector<TNodeRecord> Nodes;
};

struct TCameraRecord {
  std::string Name;
  std::array<float, 3> Position{}, Target{};
  float Roll = 0.0f;   // degrees
  float Lens = 0.0f;   // focal length in millimetres (35 mm film)
  bool HasRanges = false;
  float Near = 0.0f, Far = 0.0f;
};

struct TLightRecord {
  std::string Name;
  std::array<float, 3> Position{};
  std::array<float, 3> Color{1.0f, 1.0f, 1.0f};
  bool Off = false;
  float Multiplier = 1.0f;
  bool Attenuation = false;
  float InnerRange = 0.0f, OuterRange = 0.0f;
  bool Spot = false;
  std::array<float, 3> Target{};
  float Hotspot = 0.0f, Falloff = 0.0f;  // cone angles, degrees
  float Roll = 0.0f;
};

struct TSceneRecord {
  bool HasMasterScale = false;
  float MasterScale = 1.0f;
  bool HasAmbient = false;
  std::array<float, 3> Ambient{};
  bool HasBackground = false;
  std::array<float, 3> Background{};
  bool UseBackground = false;  // 0x1201
  std::vector<TCameraRecord> Cameras;
  std::vector<TLightRecord> Lights;
  TKeyframerRecord Keyframer;
};
