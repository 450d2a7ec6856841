// What the loader records beside its own fields: colours and percentages by
// their nested chunk's type, two-sided materials, texture map parameters,
// material groups with their faces, smoothing groups and local axes. The
// loader's own fields must read exactly as before.
#include <cmath>
#include <limits>

#include "GlRecorder.h"
#include "SceneFixtures.h"

namespace {

using namespace scenefixtures;

class RecordRead : public SceneTest {
 protected:
  void SetUp() override { glrecord::Reset(); }
  // Uses EXPECT so a wrong record count is reported and the caller's checks still run, while at(0)
  // throws rather than reading from an empty list.
  const TMaterialRecord& OnlyMaterial() {
    EXPECT_EQ(Model.MaterialRecords().size(), 1u);
    return Model.MaterialRecords().at(0);
  }
};

// Each channel is compared with its own EXPECT, so every mismatched channel is reported, not just
// the first.
void ExpectColor(const TRGBAColor& Seen, float R, float G, float B, float A) {
  EXPECT_FLOAT_EQ(Seen.R, R);
  EXPECT_FLOAT_EQ(Seen.G, G);
  EXPECT_FLOAT_EQ(Seen.B, B);
  EXPECT_FLOAT_EQ(Seen.A, A);
}

// Each row is one diffuse case. Own and Typed hold red, green and blue only, since both colours
// are expected with alpha 1.
struct TColorRow {
  const char* Case;
  Bytes Nested;            // the diffuse chunk's nested sub-chunks
  float Own[3];            // the loader's own diffuse colour
  float Typed[3];          // the recorded one
};

TEST_F(RecordRead, ColoursAreReadByTheirNestedChunksType) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The loader's own colour takes the first three data bytes of the first nested chunk, whatever
  // its type, so the unknown chunk's 255s give white. The record picks the first chunk of a known
  // colour type, clamps floats to 0..1 and reads a NaN as 0, so 2, -1, NaN becomes 1, 0, 0.
  const TColorRow rows[] = {
      {"24-bit", Color24(255, 0, 51), {1, 0, 0.2f}, {1, 0, 0.2f}},
      {"linear 24-bit", Chunk(0x0012, Bytes{0, 255, 0}), {0, 1, 0}, {0, 1, 0}},
      // 1.0f is 00 00 80 3F: the loader's own colour takes 00 00 80 as bytes.
      {"float white", FloatColor(0x0010, 1, 1, 1), {0, 0, 128 / 255.0f}, {1, 1, 1}},
      {"linear float", FloatColor(0x0013, 0.5f, 0.25f, 0), {0, 0, 0}, {0.5f, 0.25f, 0}},
      {"float clamped, not a number as 0", FloatColor(0x0010, 2, -1, nan), {0, 0, 0}, {1, 0, 0}},
      {"float then 24-bit: the first", Cat({FloatColor(0x0010, 0, 0, 1), Color24(255, 255, 255)}),
       {0, 0, 0}, {0, 0, 1}},
      {"unknown then float: the first known", Cat({Chunk(0x0099, Bytes{255, 255, 255}), FloatColor(0x0010, 0, 1, 0)}),
       {1, 1, 1}, {0, 1, 0}},
      // A float colour cut to two floats is no typed colour.
      {"short float", Chunk(0x0010, Cat({F32(1), F32(1)})), {0, 0, 128 / 255.0f}, {0, 0, 128 / 255.0f}},
  };
  for (const TColorRow& row : rows) {
    SCOPED_TRACE(row.Case);
    // The rows share one fixture, so the recorder is reset before each load.
    glrecord::Reset();
    // A specular chunk after the diffuse one is still read in its place.
    ASSERT_TRUE(Load(Model3ds({Material("M", {Chunk(0xA020, row.Nested), Chunk(0xA030, {Color24(0, 0, 255)})}),
                               MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {MaterialGroup("M", {0})})})));
    // The object's own material is the one its group names, M.
    const TMaterial& own = *Model.Objects(0)->Material;
    ExpectColor(own.Diffuse->Color, row.Own[0], row.Own[1], row.Own[2], 1);
    ExpectColor(own.Specular->Color, 0, 0, 1, 1);
    const TMaterialRecord& record = OnlyMaterial();
    // Where no nested chunk yields a typed colour, as in the short float row, the record keeps the
    // loader's own colour.
    ExpectColor(record.Diffuse, row.Typed[0], row.Typed[1], row.Typed[2], 1);
    ExpectColor(record.Specular, 0, 0, 1, 1);
  }
}

struct TPercentRow {
  const char* Case;
  Bytes Nested;
  float OwnShininess, TypedShininess;
};

TEST_F(RecordRead, PercentagesAreReadByTheirNestedChunksType) {
  // Own shininess is 128 - 1.28 p, with p read from the first nested chunk's first two bytes. So
  // 50 gives 64, and the unknown chunk's 100 gives 0. The record takes p from the first known
  // type, so float 25 gives 128 - 32 = 96, and an infinite float reads as p = 0, giving 128.
  const TPercentRow rows[] = {
      {"16-bit", PercentInt(50), 64, 64},
      // 50.0f is 00 00 48 42: the loader's own p is its first two bytes, 0.
      {"float", Chunk(0x0031, F32(50)), 128, 64},
      {"float not a number reads 0", Chunk(0x0031, F32(std::numeric_limits<float>::infinity())), 128, 128},
      {"unknown then float", Cat({Chunk(0x0099, U16(100)), Chunk(0x0031, F32(25))}), 0, 96},
  };
  for (const TPercentRow& row : rows) {
    SCOPED_TRACE(row.Case);
    // The same nested bytes go into both percentage chunks, so shininess and transparency derive
    // from one p.
    ASSERT_TRUE(Load(Model3ds({Material("M", {Chunk(0xA040, row.Nested), Chunk(0xA050, row.Nested)}),
                               MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {MaterialGroup("M", {0})})})));
    EXPECT_FLOAT_EQ(Model.Objects(0)->Material->Shininess, row.OwnShininess);
    const TMaterialRecord& record = OnlyMaterial();
    // For the last row, 96 gives p = (128 - 96) / 1.28 = 25, so transparency is 0.75; for 64, p =
    // 50 and transparency is 0.5.
    EXPECT_FLOAT_EQ(record.Shininess, row.TypedShininess);
    EXPECT_TRUE(record.HasShininess);
    EXPECT_TRUE(record.HasTransparency);
    // Shininess 128 - 1.28 p and transparency 1 - p / 100 share p.
    EXPECT_FLOAT_EQ(record.Transparency, static_cast<float>(1 - (128 - row.TypedShininess) / 1.28 / 100));
  }
}

// A material with only a diffuse colour leaves every flag checked below false.
TEST_F(RecordRead, AMaterialWithoutPercentagesSaysSo) {
  ASSERT_TRUE(Load(Model3ds({Material("M", {Diffuse24(1, 2, 3)})})));
  EXPECT_FALSE(OnlyMaterial().HasShininess);
  EXPECT_FALSE(OnlyMaterial().HasTransparency);
  EXPECT_FALSE(OnlyMaterial().TwoSided);
  EXPECT_FALSE(OnlyMaterial().HasMap);
}

TEST_F(RecordRead, TwoSidedAndTheTextureMapsParameters) {
  // After the empty two-sided chunk, the map's sub-chunks set its name, tiling, U and V scale, U
  // and V offset and rotation, in the order the checks below read them.
  ASSERT_TRUE(Load(Model3ds({Material(
      "M", {Chunk(0xA081, Bytes{}),
            TextureMap({Chunk(0xA300, Str("none.bmp")), Chunk(0xA351, U16(0x0010)), Chunk(0xA354, F32(2)),
                        Chunk(0xA356, F32(3)), Chunk(0xA358, F32(0.25f)), Chunk(0xA35A, F32(-0.5f)),
                        Chunk(0xA35C, F32(45))}),
            // A map of another kind keeps its parameters to itself.
            Chunk(0xA210, {Chunk(0xA354, F32(9))})})})));
  const TMaterialRecord& record = OnlyMaterial();
  EXPECT_EQ(record.Name, "M");
  EXPECT_EQ(record.TextureFile, "none.bmp");
  EXPECT_TRUE(record.TwoSided);
  EXPECT_TRUE(record.HasMap);
  EXPECT_EQ(record.Tiling, 0x0010);
  EXPECT_FLOAT_EQ(record.UScale, 2);
  EXPECT_FLOAT_EQ(record.VScale, 3);
  EXPECT_FLOAT_EQ(record.UOffset, 0.25f);
  EXPECT_FLOAT_EQ(record.VOffset, -0.5f);
  EXPECT_FLOAT_EQ(record.Rotation, 45);
  EXPECT_EQ(Model.MaterialCount(), 0) << "the load-time materials are still freed";
}

TEST_F(RecordRead, MaterialRecordsKeepFileOrderUntilClear) {
  // Two materials share the name B and both are kept. Records are neither merged nor sorted, so
  // the third one, the red one, sits at index 2.
  ASSERT_TRUE(Load(Model3ds({Material("B", {}), Material("A", {}), Material("B", {Diffuse24(255, 0, 0)})})));
  ASSERT_EQ(Model.MaterialRecords().size(), 3u);
  EXPECT_EQ(Model.MaterialRecords()[0].Name, "B");
  EXPECT_EQ(Model.MaterialRecords()[1].Name, "A");
  EXPECT_FLOAT_EQ(Model.MaterialRecords()[2].Diffuse.R, 1);
  // Clear empties the material records along with the rest of the model.
  Model.Clear();
  EXPECT_TRUE(Model.MaterialRecords().empty());
}

TEST_F(RecordRead, MaterialGroupsSmoothingAndLocalAxes) {
  std::vector<float> axes;
  // The twelve floats 1..12 form four rows of three; the record places them in a 4x4 matrix whose
  // last column is 0, 0, 0, 1.
  for (int i = 0; i < 12; ++i) axes.push_back(static_cast<float>(i + 1));
  Bytes axesData;
  for (float a : axes) Append(axesData, F32(a));
  // Face 1 is in both groups, and group A lists its faces as 1, 0; the record keeps the duplicate
  // and the order as read.
  ASSERT_TRUE(Load(Model3ds({MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 1, 3, 2},
                                        {MaterialGroup("A", {1, 0}), MaterialGroup("B", {1}), Smoothing({1, 6})},
                                        {Chunk(0x4160, axesData), TexCoordList({0, 0, 1, 0, 0, 1, 1, 1})})})));
  const T3DObject& object = *Model.Objects(0);
  ASSERT_EQ(object.MaterialGroups.size(), 2u);
  EXPECT_EQ(object.MaterialGroups[0].Name, "A");
  EXPECT_EQ(object.MaterialGroups[0].Faces, (std::vector<uint16_t>{1, 0}));
  EXPECT_EQ(object.MaterialGroups[1].Name, "B");
  EXPECT_EQ(object.MaterialGroups[1].Faces, (std::vector<uint16_t>{1}));
  EXPECT_EQ(object.Material->Name, "B") << "the loader's own material is the last group's";
  EXPECT_TRUE(object.HasSmoothing);
  EXPECT_EQ(object.SmoothingGroups, (std::vector<uint32_t>{1, 6}));
  EXPECT_TRUE(object.HasLocalAxes);
  EXPECT_EQ(object.LocalAxes, (TAxesMatrix{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}));
  EXPECT_EQ(object.TexCoordCount, 4) << "what follows the records is read in its place";
}

TEST_F(RecordRead, RecordsBelieveNoCountPastTheirBytes) {
  // A group that claims 1000 faces and holds two, a smoothing chunk cut
  // inside its second word, local axes of 8 bytes: then the texture
  // coordinates, which must still be read.
  const Bytes group = Chunk(0x4130, Cat({Str("A"), U16(1000), U16(0), U16(1)}));
  // After the first word only two bytes remain, too few for a second 32-bit word, so one set of
  // bits is kept.
  const Bytes smoothing = Chunk(0x4150, Cat({U32(3), U16(1)}));
  // Eight bytes hold two floats where the axes need twelve, so the axes stay the identity and
  // HasLocalAxes stays false.
  const Bytes axes = Chunk(0x4160, Cat({F32(1), F32(2)}));
  ASSERT_TRUE(Load(Model3ds({MeshObject("o", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {group, smoothing},
                                        {axes, TexCoordList({0, 0, 1, 0, 0, 1})})})));
  const T3DObject& object = *Model.Objects(0);
  ASSERT_EQ(object.MaterialGroups.size(), 1u);
  EXPECT_EQ(object.MaterialGroups[0].Faces, (std::vector<uint16_t>{0, 1}));
  EXPECT_EQ(object.SmoothingGroups, (std::vector<uint32_t>{3}));
  EXPECT_FALSE(object.HasLocalAxes);
  EXPECT_EQ(object.LocalAxes, kIdentityAxes);
  EXPECT_EQ(object.TexCoordCount, 3);
}

TEST_F(RecordRead, ASecondFaceListStartsItsRecordsAfresh) {
  const Bytes first = FaceList({0, 1, 2}, {MaterialGroup("A", {0}), Smoothing({1})});
  const Bytes second = FaceList({0, 2, 1});
  // Both face lists sit in one mesh chunk. The second list, with no groups or smoothing, discards
  // what the first one recorded.
  ASSERT_TRUE(Load(Model3ds({NamedObject("o", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), first, second})})})));
  const T3DObject& object = *Model.Objects(0);
  EXPECT_TRUE(object.MaterialGroups.empty());
  EXPECT_FALSE(object.HasSmoothing);
  EXPECT_TRUE(object.SmoothingGroups.empty());
}

}  // namespace
