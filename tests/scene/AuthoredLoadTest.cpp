// An authored load (T3DModel::AuthoredLoad), the one the layers above the
// viewer make: the editor chunk's first sub-chunk is read like any other
// unless it is the mesh version, and names end at their first NUL. Without
// the switch the load is the fixed viewer's, which consumes that sub-chunk
// unread and keeps the bytes after a name's NUL.
#include "GlRecorder.h"
#include "SceneFixtures.h"
#include "TinyBmp.h"

namespace {

using namespace scenefixtures;

class AuthoredLoad : public SceneTest {
 protected:
  void SetUp() override { glrecord::Reset(); }
  bool Load(const Bytes& File, bool Authored) {
    Model.AuthoredLoad = Authored;
    return SceneTest::Load(File);
  }
};

// A main chunk whose editor chunk holds Children and nothing else: no mesh
// version in front of them.
Bytes EditorOf(std::initializer_list<Bytes> Children) {
  return Chunk(0x4D4D, {Chunk(0x0002, U32(3)), Chunk(0x3D3D, Cat(Children))});
}

const Bytes kTriangle = MeshObject("tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {MaterialGroup("RED", {0})});

TEST_F(AuthoredLoad, TheEditorsFirstSubChunkIsReadUnlessItIsTheMeshVersion) {
  struct Row {
    const char* Case;
    Bytes File;
    size_t Authored[2];  // materials, objects in an authored load
    size_t Fixed[2];     // the same in the fixed viewer's load
  };
  const Row rows[] = {
      {"a material first", EditorOf({Material("RED", {Diffuse24(255, 0, 0)}), kTriangle}), {1, 1}, {0, 1}},
      {"the only object first", EditorOf({kTriangle}), {0, 1}, {0, 0}},
      {"the mesh version first", EditorOf({Chunk(0x3D3E, U32(3)), Material("RED", {}), kTriangle}), {1, 1}, {1, 1}},
      {"an unknown chunk first", EditorOf({Chunk(0x0100, F32(1)), kTriangle}), {0, 1}, {0, 1}},
      {"an empty editor", EditorOf({}), {0, 0}, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    for (const bool authored : {true, false}) {
      SCOPED_TRACE(authored ? "authored" : "fixed");
      ASSERT_TRUE(Load(row.File, authored));
      const size_t* wanted = authored ? row.Authored : row.Fixed;
      EXPECT_EQ(Model.MaterialRecords().size(), wanted[0]);
      EXPECT_EQ(static_cast<size_t>(Model.ObjectCount()), wanted[1]);
      EXPECT_TRUE(Messages.Messages.empty());
    }
  }
}

TEST_F(AuthoredLoad, AMaterialStandingFirstColoursTheFacesThatNameIt) {
  ASSERT_TRUE(Load(EditorOf({Material("RED", {Diffuse24(255, 0, 0)}), kTriangle}), true));
  const TAuthoredScene scene = TAuthoredScene::Build(Model);
  ASSERT_EQ(scene.Objects.size(), 1u);
  ASSERT_EQ(scene.Objects[0].FaceMaterial.size(), 1u);
  EXPECT_EQ(scene.Objects[0].FaceMaterial[0], 0);
  EXPECT_FLOAT_EQ(scene.MaterialAt(0).Diffuse.R, 1);
  // The viewer's own field finds it too: it was read before the object.
  EXPECT_FLOAT_EQ(Model.Objects(0)->Material->Diffuse->Color.R, 1);
}

TEST_F(AuthoredLoad, AVersionChunkStandingFirstIsTestedAsElsewhere) {
  ASSERT_TRUE(Load(EditorOf({Chunk(0x0002, U32(4)), kTriangle}), true));
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Text, "Unsupported file version.");
  EXPECT_EQ(Model.ObjectCount(), 1);
}

// A fixed-size name field: the name, its NUL, then filler bytes.
Bytes Padded(const std::string& Name, size_t Field) {
  Bytes bytes = Str(Name);
  while (bytes.size() < Field) bytes.push_back(0xCD);
  return bytes;
}

TEST_F(AuthoredLoad, NamesEndAtTheirFirstNul) {
  Files.Add("hull.bmp", TinyBmp());
  const Bytes file = Model3ds({Chunk(0xAFFF, {Chunk(0xA000, Padded("HULL", 17)), Diffuse24(0, 255, 0),
                                              TextureMap({Chunk(0xA300, Padded("hull.bmp", 13))})}),
                               MeshObject("ship", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}, {MaterialGroup("HULL", {0})})});
  for (const bool authored : {true, false}) {
    SCOPED_TRACE(authored ? "authored" : "fixed");
    ASSERT_TRUE(Load(file, authored));
    ASSERT_EQ(Model.MaterialRecords().size(), 1u);
    const TMaterialRecord& record = Model.MaterialRecords()[0];
    // The records end every name at its NUL, whichever load made them.
    EXPECT_EQ(record.Name, "HULL");
    EXPECT_EQ(record.TextureFile, "hull.bmp");
    const TAuthoredScene scene = TAuthoredScene::Build(Model);
    ASSERT_EQ(scene.Objects.size(), 1u);
    EXPECT_EQ(scene.Objects[0].FaceMaterial.at(0), 0);
    const T3DObject& object = *Model.Objects(0);
    if (authored) {
      // The map is loaded by its name, and the viewer's own field matches.
      EXPECT_TRUE(record.HasTexture);
      EXPECT_TRUE(Messages.Messages.empty());
      EXPECT_EQ(object.Material->Name, "HULL");
      EXPECT_FLOAT_EQ(object.Material->Diffuse->Color.G, 1);
    } else {
      // The fixed viewer keeps the filler: no known extension ends the map's
      // name, and the group's name is not the material's.
      EXPECT_FALSE(record.HasTexture);
      EXPECT_FLOAT_EQ(object.Material->Diffuse->Color.G, 0);
    }
    Messages.Messages.clear();
  }
}

}  // namespace
