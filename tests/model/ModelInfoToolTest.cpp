// inspect3ds run as a program on model files written into a fresh folder:
// the JSON it prints, texture names resolved beside the model, and its exit
// status.
#include <gtest/gtest.h>

#include <string>

#include "ChunkWriter.h"
#include "MiniJson.h"
#include "TinyBmp.h"
#include "ToolRun.h"

namespace {

using namespace chunkwriter;
using minijson::TValue;

// Runs inspect3ds with Arguments (already quoted for the shell).
toolrun::TRun RunInspect(const std::string& Arguments) { return toolrun::Run(INSPECT3DS_PATH, Arguments); }

// The Write helper and the Folder used in these tests come from toolrun::TToolTest.
class InspectTool : public toolrun::TToolTest {};

// One material with every colour, both percentages and a texture map; a mesh object whose quoted
// name exercises string escaping; an object with no mesh; and a top-level 0x0002 chunk holding 4,
// which the first test expects to draw the one warning.
Bytes SampleModel() {
  const Bytes material =
      Chunk(0xAFFF, {Chunk(0xA000, Str("Paint")), Chunk(0xA010, {Color24(255, 0, 0)}),
                     Chunk(0xA020, {Color24(0, 255, 0)}), Chunk(0xA030, {Color24(3, 3, 3)}),
                     Chunk(0xA040, {PercentInt(50)}), Chunk(0xA050, {PercentInt(25)}),
                     Chunk(0xA200, {Chunk(0xA300, Str("wood.bmp"))})});
  // The fourth vertex, (9, 9, 9), is not named by the face. It sets the far corner of the bounds
  // and is given a NaN normal.
  const Bytes box = NamedObject(
      "Box \"one\"", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9}),
                                     FaceList({0, 1, 2}, {MaterialGroup("Paint", {0})}),
                                     TexCoordList({0, 0, 1, 0, 0, 1, 0.1f, 0.2f})})});
  return Model3ds({material, box, NamedObject("light", {})}, {Chunk(0x0002, U32(4))});
}

// Compares each element's text rounded to float, exactly. The ASSERTs stop at a wrong kind or
// length before indexing, and the trace names the failing element.
void ExpectVec(const TValue& V, std::initializer_list<float> Expected) {
  ASSERT_EQ(V.Kind, TValue::Array);
  ASSERT_EQ(V.Items.size(), Expected.size());
  size_t i = 0;
  for (float e : Expected) {
    SCOPED_TRACE(i);
    EXPECT_EQ(V[i++].AsFloat(), e);
  }
}

TEST_F(InspectTool, PrintsTheModelAsJson) {
  Write("wood.bmp", TinyBmp());
  const std::string file = Write("sample.3ds", SampleModel());
  const toolrun::TRun run = RunInspect("'" + file + "'");
  ASSERT_EQ(run.Exit, 0) << run.Output;
  const TValue doc = minijson::Parse(run.Output);
  // The order is checked too, which works because MiniJson keeps object members in order.
  EXPECT_EQ(doc.Keys, (std::vector<std::string>{"file", "loaded", "messages", "objects"}));
  EXPECT_EQ(doc["file"].Text, file);
  EXPECT_TRUE(doc["loaded"].Boolean);
  ASSERT_EQ(doc["messages"].Items.size(), 1u);
  EXPECT_EQ(doc["messages"][0]["caption"].Text, "Warning");
  EXPECT_EQ(doc["messages"][0]["text"].Text, "Unsupported file version.");

  const TValue& objects = doc["objects"];
  // The material chunk yields no object, so only the two named objects appear.
  ASSERT_EQ(objects.Items.size(), 2u);
  const TValue& box = objects[0];
  EXPECT_EQ(box.Keys, (std::vector<std::string>{"id", "name", "visible", "vertex_count", "face_count",
                                                "texcoord_count", "min", "max", "size", "material"}));
  EXPECT_EQ(box["id"].Num, 1);
  EXPECT_EQ(box["name"].Text, "Box \"one\"");
  EXPECT_TRUE(box["visible"].Boolean);
  EXPECT_EQ(box["vertex_count"].Num, 4);
  EXPECT_EQ(box["face_count"].Num, 1);
  EXPECT_EQ(box["texcoord_count"].Num, 4);
  // The file's vertices span 0..9 on every axis. The output's Y is the file's Z, and its Z is
  // minus the file's Y, so z runs from -9 to 0.
  ExpectVec(box["min"], {0, 0, -9});
  ExpectVec(box["max"], {9, 9, 0});
  ExpectVec(box["size"], {9, 9, 9});

  const TValue& material = box["material"];
  EXPECT_EQ(material.Keys, (std::vector<std::string>{"name", "texture_file", "has_texture", "ambient", "diffuse",
                                                     "specular", "emission", "shininess", "transparency"}));
  EXPECT_EQ(material["name"].Text, "Paint");
  EXPECT_EQ(material["texture_file"].Text, "wood.bmp");
  // Found only because the tool runs in the model's folder.
  EXPECT_TRUE(material["has_texture"].Boolean);
  ExpectVec(material["ambient"], {1, 0, 0, 1});
  ExpectVec(material["diffuse"], {0, 1, 0, 1});
  // 3/255 rounded to float: each colour byte is divided by 255, and the alpha is 1.
  ExpectVec(material["specular"], {0.011764707f, 0.011764707f, 0.011764707f, 1});
  // No emission chunk was written, so all four components, alpha included, stay 0.
  ExpectVec(material["emission"], {0, 0, 0, 0});
  // The 50 percent shininess chunk comes out as 64.
  EXPECT_EQ(material["shininess"].AsFloat(), 64.0f);
  // Objects' copies of a material do not take its transparency.
  EXPECT_EQ(material["transparency"].AsFloat(), 0.0f);

  EXPECT_EQ(objects[1]["id"].Num, 2);
  EXPECT_EQ(objects[1]["name"].Text, "light");
  EXPECT_EQ(objects[1]["vertex_count"].Num, 0);
  // Without --full the per-vertex arrays are left out of the output entirely, not printed empty.
  EXPECT_FALSE(objects[1].Has("vertices"));
}

TEST_F(InspectTool, FullAddsTheArrays) {
  const std::string file = Write("sample.3ds", SampleModel());
  const toolrun::TRun run = RunInspect("--full '" + file + "'");
  ASSERT_EQ(run.Exit, 0) << run.Output;
  const TValue doc = minijson::Parse(run.Output);
  const TValue& box = doc["objects"][0];
  // Without the picture beside it the texture is not loaded; that is no error.
  EXPECT_FALSE(box["material"]["has_texture"].Boolean);
  ASSERT_EQ(box["vertices"].Items.size(), 4u);
  // File vertex (9, 9, 9) after the same axis change: its Z becomes -9.
  ExpectVec(box["vertices"][3], {9, 9, -9});
  ASSERT_EQ(box["faces"].Items.size(), 1u);
  ExpectVec(box["faces"][0], {0, 1, 2});
  ASSERT_EQ(box["texcoords"].Items.size(), 4u);
  ExpectVec(box["texcoords"][3], {0.1f, 0.2f});
  // Printed as 0.1, not as the float's longer decimal expansion.
  EXPECT_EQ(box["texcoords"][3][0].Text, "0.1");
  ASSERT_EQ(box["normals"].Items.size(), 4u);
  // The face lies in the file's z = 0 plane, so its normal comes out along +Y.
  ExpectVec(box["normals"][0], {0, 1, 0});
  // No face names vertex 3: its normal is not a number.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(box["normals"][3][static_cast<size_t>(i)].Text, "NaN");
  const TValue& light = doc["objects"][1];
  EXPECT_TRUE(light["vertices"].Items.empty());
  EXPECT_TRUE(light["normals"].Items.empty());
}

TEST_F(InspectTool, BrokenTextureIsReportedAndTheModelStillLoads) {
  // A three-byte file that cannot be a valid TGA picture.
  Write("broken.tga", Raw("TGA"));
  const Bytes material = Chunk(0xAFFF, {Chunk(0xA000, Str("m")), Chunk(0xA300, Str("broken.tga"))});
  const std::string file =
      Write("broken.3ds", Model3ds({material, NamedObject("o", {Chunk(0x4100, {VertexList({1, 2, 3})})})}));
  const toolrun::TRun run = RunInspect("'" + file + "'");
  ASSERT_EQ(run.Exit, 0) << run.Output;
  const TValue doc = minijson::Parse(run.Output);
  ASSERT_EQ(doc["messages"].Items.size(), 1u);
  EXPECT_EQ(doc["messages"][0]["caption"].Text, "Texture Error");
  // rfind from position 0 tests for a prefix, since the loader's reason follows the colon.
  EXPECT_EQ(doc["messages"][0]["text"].Text.rfind("Couldn't load texture \"broken.tga\": ", 0), 0u);
  EXPECT_EQ(doc["objects"].Items.size(), 1u);
}

// Maps are opened as the other tools open them: in the model's folder and
// the --maps folders, nothing outside unless --allow-any-path.
TEST_F(InspectTool, MapsOnlyInsideTheModelsAndTheMapFolders) {
  // Builds a one-object model whose material names Map as its texture file.
  const auto modelNaming = [](const std::string& Map) {
    return Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Str("Paint")), Chunk(0xA200, {Chunk(0xA300, Str(Map))})}),
                     NamedObject("Box", {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                                        FaceList({0, 1, 2}, {MaterialGroup("Paint", {0})})})})});
  };
  // The models and textures subfolders; outside.bmp goes in Folder itself, one level above the
  // models.
  ASSERT_EQ(std::system(("mkdir -p '" + Folder + "/models' '" + Folder + "/textures'").c_str()), 0);
  Write("outside.bmp", TinyBmp());
  Write("textures/extra.bmp", TinyBmp());
  // The name uses a backslash and "..", and it resolves to outside.bmp in the folder above the
  // model's.
  const std::string outside = Write("models/outside.3ds", modelNaming("..\\outside.bmp"));
  const std::string extra = Write("models/extra.3ds", modelNaming("extra.bmp"));
  const auto hasTexture = [](const toolrun::TRun& Run) {
    return minijson::Parse(Run.Output)["objects"][0]["material"]["has_texture"].Boolean;
  };
  EXPECT_FALSE(hasTexture(RunInspect("'" + outside + "'")));
  EXPECT_TRUE(hasTexture(RunInspect("--allow-any-path '" + outside + "'")));
  EXPECT_FALSE(hasTexture(RunInspect("'" + extra + "'")));
  EXPECT_TRUE(hasTexture(RunInspect("--maps '" + Folder + "/textures' '" + extra + "'")));
  // --maps together with --chunks is a usage error, status 2.
  EXPECT_EQ(RunInspect("--chunks --maps x '" + extra + "'").Exit, 2);
}

TEST_F(InspectTool, ExitStatus) {
  const std::string good = Write("good.3ds", Model3ds({}));
  const std::string notModel = Write("picture.bmp", TinyBmp());
  struct Row {
    const char* name;
    std::string arguments;
    int status;
    bool json;  // a JSON document on standard output
  };
  // Status 1 still prints a JSON document with loaded false and no objects, while status 2 usage
  // errors print nothing to standard output.
  const Row rows[] = {
      {"loaded", "'" + good + "'", 0, true},
      {"options after the file", "'" + good + "' --full", 0, true},
      {"missing file", "'" + Folder + "/missing.3ds'", 1, true},
      {"missing folder", "'" + Folder + "/none/missing.3ds'", 1, true},
      {"not a model", "'" + notModel + "'", 1, true},
      {"no file", "", 2, false},
      {"only --full", "--full", 2, false},
      {"two files", "'" + good + "' '" + good + "'", 2, false},
      {"unknown option", "--fast '" + good + "'", 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const toolrun::TRun run = RunInspect(row.arguments);
    EXPECT_EQ(run.Exit, row.status);
    if (row.json) {
      const TValue doc = minijson::Parse(run.Output);
      // loaded is true exactly when the exit status is 0.
      EXPECT_EQ(doc["loaded"].Boolean, row.status == 0);
      if (row.status != 0) {
        EXPECT_TRUE(doc["objects"].Items.empty());
      }
    } else {
      EXPECT_TRUE(run.Output.empty());
    }
  }
}

}  // namespace
