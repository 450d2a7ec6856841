// Recording the keyframer, cameras, lights, colours and extra material maps:
// what is recorded, that the model the loader builds and draws is the same
// as without the recording, and that counts in the file allocate nothing the
// bytes do not back.
#include <gtest/gtest.h>

#include <cmath>

#include "KeyframerFixtures.h"
#include "ModelFixtures.h"

namespace {

using namespace kffixtures;
using modelfixtures::ModelTest;

// Wraps three floats in a 0x0010 sub-chunk under the given ID; the scene test reads them back as
// the ambient (0x2100) and background (0x1200) colours.
Bytes Colours(uint16_t Id, float R, float G, float B) { return Chunk(Id, {Chunk(0x0010, Cat({F32(R), F32(G), F32(B)}))}); }

// A camera at 1,2,3 aiming at target 4,5,6, then two more floats, of which the test checks the
// last (50) as the lens; the 0x4720 sub-chunk gives the ranges, 0.5 near and 900 far.
Bytes CameraObject() {
  return NamedObject("CAM", {Chunk(0x4700, Cat({F32(1), F32(2), F32(3), F32(4), F32(5), F32(6), F32(10), F32(50),
                                                 Chunk(0x4720, Cat({F32(0.5f), F32(900)}))}))});
}
// A spotlight at 7,8,9 coloured 1,0.5,0; inside 0x4610 the fifth float (45) is read as falloff and
// 0x4656 as roll 12, the empty 0x4620 marks the light off, and 0x465B gives the multiplier 2.5.
Bytes SpotObject() {
  return NamedObject("SPOT", {Chunk(0x4600, Cat({F32(7), F32(8), F32(9), Chunk(0x0010, Cat({F32(1), F32(0.5f), F32(0)})),
                                                  Chunk(0x4610, Cat({F32(0), F32(0), F32(0), F32(30), F32(45),
                                                                     Chunk(0x4656, F32(12))})),
                                                  Chunk(0x4620, Bytes{}), Chunk(0x465B, F32(2.5f))}))});
}

// Builds one file holding every kind of chunk that gets recorded; the second position key's spline
// values are 0.5 followed by four NaN, and the test expects flags 1 and tension 0.5 from them.
Bytes WholeScene(uint16_t KeyframerId) {
  Bytes kf = Keyframer(0, 40, {ObjectNode(5, "BOX", 0xFFFF, {Pivot(1, 2, 3), Instance("LEFT"),
                                                             Track(0xB020, 0, {{0, {1, 2, 3}}, {40, {4, 5, 6}, {0.5f, NAN, NAN, NAN, NAN}}})})});
  // The keyframer chunk's ID sits little-endian in its first two bytes, so rewriting them retags
  // the whole chunk without touching its contents; 0xB0FF gives the same file with a keyframer the
  // loader does not record.
  kf[0] = static_cast<uint8_t>(KeyframerId);
  kf[1] = static_cast<uint8_t>(KeyframerId >> 8);
  return Model3ds({Chunk(0x0100, F32(2.54f)), Colours(0x2100, 0.1f, 0.2f, 0.3f), Colours(0x1200, 0.4f, 0.5f, 0.6f),
                   Chunk(0x1201, Bytes{}), BoxMesh("BOX", {0, 0, 0}, {1, 2, 3}), CameraObject(), SpotObject()},
                  {kf});
}

TEST_F(ModelTest, KeyframerCamerasLightsAndColoursAreRecorded) {
  ASSERT_TRUE(Load(WholeScene(0xB000)));
  const TSceneRecord& scene = Model.SceneRecords();
  EXPECT_FLOAT_EQ(scene.MasterScale, 2.54f);
  EXPECT_TRUE(scene.HasAmbient);
  EXPECT_FLOAT_EQ(scene.Ambient[2], 0.3f);
  EXPECT_TRUE(scene.HasBackground && scene.UseBackground);
  EXPECT_FLOAT_EQ(scene.Background[0], 0.4f);
  ASSERT_EQ(scene.Cameras.size(), 1u);
  EXPECT_EQ(scene.Cameras[0].Name, "CAM");
  EXPECT_FLOAT_EQ(scene.Cameras[0].Target[2], 6.0f);
  EXPECT_FLOAT_EQ(scene.Cameras[0].Lens, 50.0f);
  EXPECT_TRUE(scene.Cameras[0].HasRanges);
  EXPECT_FLOAT_EQ(scene.Cameras[0].Far, 900.0f);
  ASSERT_EQ(scene.Lights.size(), 1u);
  const TLightRecord& spot = scene.Lights[0];
  EXPECT_TRUE(spot.Spot && spot.Off);
  EXPECT_FLOAT_EQ(spot.Color[1], 0.5f);
  EXPECT_FLOAT_EQ(spot.Falloff, 45.0f);
  EXPECT_FLOAT_EQ(spot.Roll, 12.0f);
  EXPECT_FLOAT_EQ(spot.Multiplier, 2.5f);
  const TKeyframerRecord& kf = scene.Keyframer;
  ASSERT_TRUE(kf.Present && kf.HasRange);
  EXPECT_EQ(kf.Last, 40);
  ASSERT_EQ(kf.Nodes.size(), 1u);
  const TNodeRecord& node = kf.Nodes[0];
  EXPECT_EQ(node.Id, 5);
  EXPECT_EQ(node.Name, "BOX");
  EXPECT_EQ(node.Instance, "LEFT");
  EXPECT_EQ(node.Parent, 0xFFFF);
  EXPECT_FLOAT_EQ(node.Pivot[2], 3.0f);
  ASSERT_EQ(node.Position.Keys.size(), 2u);
  EXPECT_EQ(node.Position.Keys[1].Frame, 40);
  EXPECT_EQ(node.Position.Keys[1].Flags, 1);
  EXPECT_FLOAT_EQ(node.Position.Keys[1].Tension, 0.5f);
  EXPECT_FLOAT_EQ(node.Position.Keys[1].Value[2], 6.0f);
}

// The loader's objects, messages and drawing are those of the same file with
// the keyframer under an ID nobody reads.
TEST_F(ModelTest, RecordingLeavesTheModelAndItsDrawingAsTheyWere) {
  ASSERT_TRUE(Load(WholeScene(0xB000)));
  Model.Draw();
  const auto recorded = glrecord::Calls();
  const int32_t objects = Model.ObjectCount();
  std::vector<TVec3f> vertices = Model.Objects(0)->Vertices;

  T3DModel plain;
  // Clears the first load's calls so that the comparison below sees only the plain model's
  // drawing.
  glrecord::Reset();
  Files.Add("plain.3ds", WholeScene(0xB0FF));
  ASSERT_TRUE(plain.LoadFromFile("plain.3ds"));
  plain.Draw();
  EXPECT_EQ(glrecord::Calls(), recorded);
  ASSERT_EQ(plain.ObjectCount(), objects);
  EXPECT_EQ(plain.Objects(0)->Vertices.size(), vertices.size());
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_FALSE(plain.SceneRecords().Keyframer.Present);
}

TEST_F(ModelTest, ExtraMapsSelfIllumWireAndShadingAreRecorded) {
  // Percent 60, the file name and 0xA354 (read as UScale 2.0) nest inside the 0xA210 map; 0xA084
  // gives self-illumination 40, the empty 0xA085 sets Wire, and 0xA100 gives the shading value 3.
  const Bytes map = Chunk(0xA210, {PercentInt(60), modelfixtures::MapFile("ALPHA.TGA"), Chunk(0xA354, F32(2.0f))});
  ASSERT_TRUE(Load(Model3ds({modelfixtures::MaterialChunk(
      "GLASS", {map, Chunk(0xA230, {modelfixtures::MapFile("BUMP.BMP")}), Chunk(0xA084, {PercentInt(40)}),
                Chunk(0xA085, Bytes{}), Chunk(0xA100, U16(3))})})));
  ASSERT_EQ(Model.MaterialRecords().size(), 1u);
  const TMaterialExtras& extras = Model.MaterialRecords()[0].Extras;
  ASSERT_EQ(extras.Maps.size(), 2u);
  EXPECT_EQ(extras.Maps[0].Kind, 0xA210);
  EXPECT_EQ(extras.Maps[0].File, "ALPHA.TGA");
  EXPECT_FLOAT_EQ(extras.Maps[0].Percent, 60.0f);
  EXPECT_FLOAT_EQ(extras.Maps[0].UScale, 2.0f);
  EXPECT_EQ(extras.Maps[1].Kind, 0xA230);
  EXPECT_FLOAT_EQ(extras.SelfIllum, 40.0f);
  EXPECT_TRUE(extras.Wire);
  EXPECT_EQ(extras.Shading, 3);
  // The extra maps' pictures are not loaded: no box for the missing files.
  EXPECT_TRUE(Messages.Messages.empty());
}

// Counts far past the bytes present: the keys read are those the bytes hold,
// and a key that is not finite is left out.
TEST_F(ModelTest, KeyCountsAreBelievedOnlyAsFarAsTheBytesGo) {
  Bytes track = Track(0xB020, 0, {{0, {1, 2, 3}}, {5, {NAN, 0, 0}}, {10, {4, 5, 6}}});
  // Key count (after flags and eight unused bytes) claims four billion.
  for (size_t i = 0; i < 4; ++i) track[6 + 10 + i] = 0xFF;
  ASSERT_TRUE(Load(Model3ds({BoxMesh("BOX", {0, 0, 0}, {1, 1, 1})},
                            {Keyframer(0, 10, {ObjectNode(0, "BOX", 0xFFFF, {track})})})));
  const TTrack& position = Model.SceneRecords().Keyframer.Nodes.at(0).Position;
  // Two keys: the NaN key at frame 5 is dropped, so the frame-10 key moves up to second place.
  ASSERT_EQ(position.Keys.size(), 2u);
  EXPECT_EQ(position.Keys[1].Frame, 10);
}

TEST_F(ModelTest, ACutKeyframerKeepsWhatCameBeforeTheCut) {
  Bytes file = Model3ds({BoxMesh("BOX", {0, 0, 0}, {1, 1, 1})},
                        {Keyframer(0, 10, {ObjectNode(3, "BOX", 0xFFFF, {Pivot(1, 1, 1), Track(0xB020, 0, {{0, {1, 2, 3}}})})})});
  // Dropping the last ten bytes cuts off the one position key; the node's ID and pivot, read
  // before the cut, stay, and the box mesh still loads.
  file.resize(file.size() - 10);  // into the position track
  ASSERT_TRUE(Load(file));
  const TKeyframerRecord& kf = Model.SceneRecords().Keyframer;
  ASSERT_EQ(kf.Nodes.size(), 1u);
  EXPECT_EQ(kf.Nodes[0].Id, 3);
  EXPECT_FLOAT_EQ(kf.Nodes[0].Pivot[0], 1.0f);
  EXPECT_TRUE(kf.Nodes[0].Position.Keys.empty());
  EXPECT_EQ(Model.ObjectCount(), 1);
}

}  // namespace
