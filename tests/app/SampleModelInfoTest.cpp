// inspect3ds on the generated sample prints what the generator wrote: the
// eight parts the generator builds, in file order, with their materials,
// vertex and face counts and texture maps, every map loaded, and not one
// message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/MiniJson.h"
#include "Craft.h"
#include "ToolRun.h"

namespace {

TEST(SampleInspect, PrintsThePartsMaterialsAndMapsTheGeneratorWrote) {
  const toolrun::TRun run = toolrun::Run(V3DS_INSPECT3DS, "'" V3DS_SAMPLE_DIR "/corvane.3ds'");
  ASSERT_EQ(run.Exit, 0) << run.Error;
  const minijson::TValue document = minijson::Parse(run.Output);
  EXPECT_TRUE(document["loaded"].Boolean);
  EXPECT_TRUE(document["messages"].Items.empty());
  struct Row {
    const char* name;
    const char* material;
    const char* map;  // as the file names it, Windows-style
  };
  const Row rows[] = {
      {"Hull", "HULL_PANELS", "HULL.BMP"},         {"Cockpit", "CANOPY_GLASS", "CANOPY.JPG"},
      {"WingL", "WING_STRIPES", "MAPS\\STRIPES.TGA"}, {"WingR", "WING_STRIPES", "MAPS\\STRIPES.TGA"},
      {"EngineL", "ENGINE_METAL", ""},             {"EngineR", "ENGINE_METAL", ""},
      {"Fin", "WING_STRIPES", "MAPS\\STRIPES.TGA"},  {"Exhausts", "EXHAUST_GLOW", ""},
  };
  const std::vector<makesample::TPart> parts = makesample::BuildCorvane();
  ASSERT_EQ(parts.size(), std::size(rows));
  const minijson::TValue& objects = document["objects"];
  ASSERT_EQ(objects.Items.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const minijson::TValue& object = objects[i];
    EXPECT_EQ(object["id"].Num, static_cast<double>(i + 1));
    EXPECT_EQ(object["name"].Text, rows[i].name);
    EXPECT_EQ(parts[i].Name, rows[i].name);
    EXPECT_EQ(parts[i].Material, rows[i].material);
    EXPECT_TRUE(object["visible"].Boolean);
    EXPECT_EQ(object["material"]["name"].Text, rows[i].material);
    EXPECT_EQ(object["material"]["texture_file"].Text, rows[i].map);
    EXPECT_EQ(object["material"]["has_texture"].Boolean, *rows[i].map != '\0');
    // Every vertex has its texture coordinate, and the part has a size.
    EXPECT_EQ(object["vertex_count"].Num, static_cast<double>(parts[i].Vertices.size()));
    EXPECT_EQ(object["face_count"].Num, static_cast<double>(parts[i].Faces.size()));
    EXPECT_EQ(object["texcoord_count"].Num, object["vertex_count"].Num);
    EXPECT_GT(object["size"][0].Num + object["size"][1].Num + object["size"][2].Num, 0);
    EXPECT_EQ(object["material"]["diffuse"][3].Num, 1.0);
  }
}

}  // namespace
