// inspect3ds --authored [--full] run as a program: the default document
// unchanged, plus the file's materials as recorded and each object's batches,
// face materials, smoothing bits and corner normals.
#include "MiniJson.h"
#include "SceneFixtures.h"
#include "ToolRun.h"

namespace {

using namespace scenefixtures;
using minijson::TValue;

// Runs the built inspect3ds program with all its arguments in one string and returns the result;
// the tests below wrap each file path in single quotes inside that string.
toolrun::TRun RunInspect(const std::string& Arguments) { return toolrun::Run(INSPECT3DS_PATH, Arguments); }

class AuthoredTool : public toolrun::TToolTest {
 protected:
  void SetUp() override {
    toolrun::TToolTest::SetUp();
    // The map names gone.bmp, which no test writes, so the tool reports that name with has_texture
    // false; its tiling 0x0011, U scale 2 and rotation 30 come back as tiling, u_scale and
    // rotation.
    const Bytes map = TextureMap({Chunk(0xA300, Str("gone.bmp")), Chunk(0xA351, U16(0x0011)), Chunk(0xA354, F32(2)),
                                  Chunk(0xA35C, F32(30))});
    // Glass has a float diffuse, transparency 30 and an empty two-sided chunk. The box's three
    // faces fall in Glass, Paint and no group, with smoothing bits 1, 1, 0. The light is a named
    // object with no mesh.
    Path = Write("model.3ds",
                 Model3ds({Material("Paint", {Diffuse24(200, 100, 0), map}),
                           Material("Glass", {Chunk(0xA020, {FloatColor(0x0010, 0.25f, 0.5f, 1)}), Transparency(30),
                                              Chunk(0xA081, Bytes{})}),
                           MeshObject("box", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 2, 0, 2, 3, 0, 3, 1},
                                      {MaterialGroup("Glass", {0}), MaterialGroup("Paint", {1}), Smoothing({1, 1, 0})}),
                           NamedObject("light", {})}));
  }
  std::string Path;
};

// Sizes are checked first, and the ASSERT returns only from this helper. The message names the
// element as i - 1 because i was already advanced by the index expression.
void ExpectFloats(const TValue& Array, std::initializer_list<float> Expected) {
  ASSERT_EQ(Array.Items.size(), Expected.size());
  size_t i = 0;
  for (const float e : Expected) EXPECT_FLOAT_EQ(Array[i++].AsFloat(), e) << "element " << i - 1;
}

TEST_F(AuthoredTool, AddsMaterialsAndBatchesToTheDefaultDocument) {
  const toolrun::TRun plain = RunInspect("'" + Path + "'");
  const toolrun::TRun authored = RunInspect("--authored '" + Path + "'");
  ASSERT_EQ(authored.Exit, 0);
  const TValue a = minijson::Parse(authored.Output);
  const TValue p = minijson::Parse(plain.Output);
  // The default document comes first, unchanged, key by key.
  for (const char* key : {"file", "loaded", "messages"}) EXPECT_TRUE(a.Has(key)) << key;
  // Authored objects may carry extra keys, but each plain key must stand at the same position;
  // at() turns a shorter authored key list into a test failure instead of a read past the end.
  ASSERT_EQ(a["objects"].Items.size(), p["objects"].Items.size());
  for (size_t o = 0; o < p["objects"].Items.size(); ++o) {
    const TValue& plainObject = p["objects"][o];
    const TValue& authoredObject = a["objects"][o];
    for (size_t k = 0; k < plainObject.Keys.size(); ++k) EXPECT_EQ(authoredObject.Keys.at(k), plainObject.Keys[k]);
    EXPECT_FALSE(authoredObject.Has("face_material")) << "per-face data only with --full";
  }
  // Only --authored adds a materials list.
  EXPECT_FALSE(p.Has("materials"));

  const TValue& materials = a["materials"];
  // Materials come in file order, so Paint is 0 and Glass is 1, the indices that face_material
  // uses in the next test.
  ASSERT_EQ(materials.Items.size(), 2u);
  EXPECT_EQ(materials[0]["name"].Text, "Paint");
  EXPECT_EQ(materials[0]["map"]["tiling"].Num, 0x11);
  EXPECT_FLOAT_EQ(materials[0]["map"]["u_scale"].AsFloat(), 2);
  EXPECT_FLOAT_EQ(materials[0]["map"]["rotation"].AsFloat(), 30);
  EXPECT_EQ(materials[0]["texture_file"].Text, "gone.bmp");
  EXPECT_FALSE(materials[0]["has_texture"].Boolean);
  EXPECT_EQ(materials[1]["map"].Kind, TValue::Null);
  ExpectFloats(materials[1]["diffuse"], {0.25f, 0.5f, 1, 1});
  // Transparency(30) is recorded as 1 - 30 / 100 = 0.7, and Paint, which has no transparency
  // chunk, reads 1.
  EXPECT_FLOAT_EQ(materials[1]["transparency"].AsFloat(), 0.7f);
  EXPECT_TRUE(materials[1]["two_sided"].Boolean);
  EXPECT_FLOAT_EQ(materials[0]["transparency"].AsFloat(), 1);

  const TValue& box = a["objects"][0];
  EXPECT_TRUE(box["has_smoothing"].Boolean);
  const TValue& batches = box["batches"];
  // The box gives three batches of one face each: Paint, then the face in no group with a null
  // material, then the transparent Glass.
  ASSERT_EQ(batches.Items.size(), 3u);
  EXPECT_EQ(batches[0]["material"].Text, "Paint");
  EXPECT_EQ(batches[1]["material"].Kind, TValue::Null);
  EXPECT_EQ(batches[2]["material"].Text, "Glass") << "the transparent batch last";
  for (size_t b = 0; b < 3; ++b) EXPECT_EQ(batches[b]["faces"].Num, 1);
  // The light has no faces, so it has no smoothing and an empty batch list.
  EXPECT_FALSE(a["objects"][1]["has_smoothing"].Boolean);
  EXPECT_TRUE(a["objects"][1]["batches"].Items.empty());
}

TEST_F(AuthoredTool, FullAddsFaceMaterialsSmoothingAndCornerNormals) {
  const toolrun::TRun run = RunInspect("--authored --full '" + Path + "'");
  ASSERT_EQ(run.Exit, 0);
  const TValue box = minijson::Parse(run.Output)["objects"][0];
  EXPECT_TRUE(box.Has("vertices")) << "the default --full keys stay";
  ASSERT_EQ(box["face_material"].Items.size(), 3u);
  // Face 0 is in Glass (material 1), face 1 is in Paint (0), and face 2, which no group names,
  // reads -1.
  EXPECT_EQ(box["face_material"][0].Num, 1);
  EXPECT_EQ(box["face_material"][1].Num, 0);
  EXPECT_EQ(box["face_material"][2].Num, -1);
  ASSERT_EQ(box["smoothing"].Items.size(), 3u);
  EXPECT_EQ(box["smoothing"][0].Num, 1);
  EXPECT_EQ(box["smoothing"][2].Num, 0);
  const TValue& normals = box["corner_normals"];
  // There is one entry per face, and each holds three corner normals.
  ASSERT_EQ(normals.Items.size(), 3u);
  ASSERT_EQ(normals[2].Items.size(), 3u);
  // Face 2 (0, 3, 1) is flat, in the plane y = 0 of the view, facing +Y.
  for (size_t k = 0; k < 3; ++k) ExpectFloats(normals[2][k], {0, 1, 0});
}

// --authored reads the file as the authored scene does: the material that
// stands first in the editor chunk, its name up to the NUL. Without it the
// document is the fixed viewer's load. A file with nothing to draw still gets
// its document: inspect3ds reports, it does not judge.
TEST_F(AuthoredTool, AuthoredReadsTheFirstMaterialAndNamesToTheirNul) {
  Bytes padded = Str("Hull");
  // The name field holds Hull, its NUL, then three filler bytes and an x. Only a load that ends
  // names at the first NUL drops that tail.
  padded.insert(padded.end(), {0xCD, 0xCD, 0xCD, 'x'});
  // The editor chunk starts with the material and has no mesh version in front of it, which is the
  // case where the fixed load consumes its first sub-chunk unread.
  const std::string file = Write(
      "first.3ds", Chunk(0x4D4D, {Chunk(0x3D3D, {Chunk(0xAFFF, {Chunk(0xA000, padded), Diffuse24(0, 0, 255)}),
                                                MeshObject("tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2},
                                                           {MaterialGroup("Hull", {0})})})}));
  const toolrun::TRun authored = RunInspect("--authored '" + file + "'");
  ASSERT_EQ(authored.Exit, 0);
  const TValue a = minijson::Parse(authored.Output);
  ASSERT_EQ(a["materials"].Items.size(), 1u);
  EXPECT_EQ(a["materials"][0]["name"].Text, "Hull");
  EXPECT_EQ(a["objects"][0]["batches"][0]["material"].Text, "Hull");
  EXPECT_EQ(a["objects"][0]["material"]["name"].Text, "Hull");

  const toolrun::TRun plain = RunInspect("'" + file + "'");
  ASSERT_EQ(plain.Exit, 0);
  const TValue p = minijson::Parse(plain.Output);
  ASSERT_EQ(p["objects"].Items.size(), 1u);
  // Under the fixed load the blue diffuse of 255 never reaches the object, so its third component
  // reads 0.
  EXPECT_FLOAT_EQ(p["objects"][0]["material"]["diffuse"][2].AsFloat(), 0) << "the fixed load never read it";

  // A main chunk with no data still gives exit 0 and loaded true, with an empty object list.
  const std::string empty = Write("empty.3ds", Chunk(0x4D4D, Bytes{}));
  const toolrun::TRun nothing = RunInspect("--authored '" + empty + "'");
  EXPECT_EQ(nothing.Exit, 0);
  const TValue n = minijson::Parse(nothing.Output);
  EXPECT_TRUE(n["loaded"].Boolean);
  EXPECT_TRUE(n["objects"].Items.empty());
}

TEST_F(AuthoredTool, AuthoredDoesNotGoWithChunks) {
  // Exit code 2 marks this refused combination of flags.
  EXPECT_EQ(RunInspect("--authored --chunks '" + Path + "'").Exit, 2);
}

}  // namespace
