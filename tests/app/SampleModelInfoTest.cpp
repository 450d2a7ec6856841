// inspect3ds on the generated sample prints what the generator wrote: the
// eight parts in file order with their materials and texture maps, every map
// loaded, and not one message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../model/MiniJson.h"

namespace {

std::string RunInspect(const std::string& File) {
  const std::string command = std::string("'") + V3DS_INSPECT3DS + "' '" + File + "'";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0);
  }
  return out;
}

TEST(SampleInspect, PrintsThePartsMaterialsAndMapsTheGeneratorWrote) {
  const minijson::TValue document = minijson::Parse(RunInspect(std::string(V3DS_SAMPLE_DIR) + "/corvane.3ds"));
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
  const minijson::TValue& objects = document["objects"];
  ASSERT_EQ(objects.Items.size(), std::size(rows));
  double faces = 0;
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    const minijson::TValue& object = objects[i];
    EXPECT_EQ(object["id"].Num, static_cast<double>(i + 1));
    EXPECT_EQ(object["name"].Text, rows[i].name);
    EXPECT_TRUE(object["visible"].Boolean);
    EXPECT_EQ(object["material"]["name"].Text, rows[i].material);
    EXPECT_EQ(object["material"]["texture_file"].Text, rows[i].map);
    EXPECT_EQ(object["material"]["has_texture"].Boolean, *rows[i].map != '\0');
    // Every vertex has its texture coordinate, and the part has a size.
    EXPECT_GT(object["vertex_count"].Num, 0);
    EXPECT_EQ(object["texcoord_count"].Num, object["vertex_count"].Num);
    EXPECT_GT(object["size"][0].Num + object["size"][1].Num + object["size"][2].Num, 0);
    EXPECT_EQ(object["material"]["diffuse"][3].Num, 1.0);
    faces += object["face_count"].Num;
  }
  EXPECT_EQ(faces, 656);  // as the generator reports when it writes the file
}

}  // namespace
