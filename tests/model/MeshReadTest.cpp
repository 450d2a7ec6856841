// Reading mesh objects: Y-up vertices and their bounding box, faces and the
// sub-chunks inside a face list, material groups, texture coordinates, short
// and damaged chunks.
#include <array>

#include "ModelFixtures.h"

namespace {

using namespace modelfixtures;

// Fixture whose LoadMesh wraps the given children in one mesh chunk inside a named object "obj",
// puts any Materials before that object in the editor chunk and loads the whole main chunk.
// Because the materials come first, material groups in the mesh can find them. The returned object
// comes from Only(), so each call expects the load to yield a single object.
class MeshRead : public ModelTest {
 protected:
  // Loads one object whose mesh holds MeshChildren, after Materials.
  T3DObject& LoadMesh(std::initializer_list<Bytes> MeshChildren, std::initializer_list<Bytes> Materials = {}) {
    Bytes editor = Chunk(0x3D3E, U32(3));
    for (const Bytes& material : Materials) Append(editor, material);
    Append(editor, NamedObject("obj", {Chunk(0x4100, Cat(MeshChildren))}));
    EXPECT_TRUE(Load(Chunk(0x4D4D, {Chunk(0x3D3D, editor)})));
    return Only();
  }
};

// Expected coordinates as a plain aggregate, so table rows can write them as {1, 3, -2}.
struct TV {
  float X, Y, Z;
};

// Compares with exact float equality, which holds here because every expected value is a small
// integer or a sum of them with no rounding.
void ExpectVec(const TVec3f& V, const TV& E) {
  EXPECT_EQ(V.X, E.X);
  EXPECT_EQ(V.Y, E.Y);
  EXPECT_EQ(V.Z, E.Z);
}

// Checks the count field and the array against the same expected size. The ASSERT leaves only this
// helper, but it stops the loop before it indexes past a short array.
void ExpectVertices(const T3DObject& Object, const std::vector<TV>& Expected) {
  EXPECT_EQ(Object.VertexCount, static_cast<int32_t>(Expected.size()));
  ASSERT_EQ(Object.Vertices.size(), Expected.size());
  for (size_t i = 0; i < Expected.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectVec(Object.Vertices[i], Expected[i]);
  }
}

// Each file vertex (x, y, z) is stored as (x, z, -y), so (1, 2, 3) becomes (1, 3, -2). For two
// vertices (0,0,0) and (1,3,-2), the box is max (1,3,0), min (0,0,-2) and size max − min =
// (1,3,2). A single vertex or an empty list gives size 0.
TEST_F(MeshRead, VerticesTurnYUpWithTheirBoundingBox) {
  struct Row {
    const char* name;
    Bytes lists;  // one or more vertex lists
    std::vector<TV> vertices;
    TV max, min, size;
  };
  const Row rows[] = {
      {"one vertex", VertexList({1, 2, 3}), {{1, 3, -2}}, {1, 3, -2}, {1, 3, -2}, {0, 0, 0}},
      {"two vertices", VertexList({0, 0, 0, 1, 2, 3}), {{0, 0, 0}, {1, 3, -2}}, {1, 3, 0}, {0, 0, -2}, {1, 3, 2}},
      {"count 0", VertexList({}), {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"a second list replaces the first", Cat({VertexList({5, 5, 5, -9, -9, -9}), VertexList({1, 2, 3})}),
       {{1, 3, -2}}, {1, 3, -2}, {1, 3, -2}, {0, 0, 0}},
      {"data beyond the count is read past", Chunk(0x4110, Cat({U16(1), F32(1), F32(2), F32(3), F32(7), F32(8)})),
       {{1, 3, -2}}, {1, 3, -2}, {1, 3, -2}, {0, 0, 0}},
      // A count is believed only as far as the data behind it goes.
      {"a count beyond the data keeps the records present", Chunk(0x4110, Cat({U16(3), F32(1), F32(2), F32(3)})),
       {{1, 3, -2}}, {1, 3, -2}, {1, 3, -2}, {0, 0, 0}},
      {"a record the data reaches in part is kept, the rest zero", Chunk(0x4110, Cat({U16(3), F32(1), F32(2)})),
       {{1, 0, -2}}, {1, 0, -2}, {1, 0, -2}, {0, 0, 0}},
      {"no data: count 0", Chunk(0x4110, Bytes{}), {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"a count with no data behind it", Chunk(0x4110, U8(2)), {}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
  // In "a record the data reaches in part", only the floats 1 and 2 are present, so the record
  // reads (1, 2, 0) and turns into (1, 0, -2). In "a count with no data behind it", the one byte
  // present is not enough to give any vertex.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The texture coordinates after the vertices are read all the same.
    T3DObject& object = LoadMesh({row.lists, TexCoordList({0.5f, 0.25f})});
    ExpectVertices(object, row.vertices);
    ExpectVec(object.MaxPoint, row.max);
    ExpectVec(object.MinPoint, row.min);
    ExpectVec(object.Size, row.size);
    EXPECT_EQ(object.TexCoordCount, 1);
  }
}

// Each face record is four 16-bit words, A, B, C and a flag, and only the first three are kept.
// With count 3 but one record present, only that face is kept.
TEST_F(MeshRead, Faces) {
  struct Row {
    const char* name;
    Bytes faceList;
    std::vector<std::array<uint32_t, 3>> faces;
  };
  // In "a record cut short", the data is count 1, then the word 0x0201 and then one byte 3. A
  // takes the whole word, B takes the lone byte as its low byte, and C stays 0.
  const Row rows[] = {
      {"the flag word is dropped", FaceList({0, 1, 2}), {{0, 1, 2}}},
      {"indices are unsigned", FaceList({65535, 32768, 1}), {{65535, 32768, 1}}},
      {"two faces", FaceList({0, 1, 2, 2, 1, 3}, {}, 0), {{0, 1, 2}, {2, 1, 3}}},
      {"count 0", FaceList({}), {}},
      {"a count beyond the face list keeps the faces it holds",
       Chunk(0x4120, Cat({U16(3), U16(4), U16(5), U16(6), U16(0)})), {{4, 5, 6}}},
      {"a record cut short: whole fields, then the byte present", Chunk(0x4120, Cat({U16(1), U16(0x0201), U8(3)})),
       {{0x0201, 3, 0}}},
      {"no data: count 0", Chunk(0x4120, Bytes{}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // What follows the face list in the mesh is read all the same.
    T3DObject& object = LoadMesh({row.faceList, TexCoordList({0.5f, 0.25f})});
    EXPECT_EQ(object.FaceCount, static_cast<int32_t>(row.faces.size()));
    ASSERT_EQ(object.Faces.size(), row.faces.size());
    for (size_t i = 0; i < row.faces.size(); ++i) {
      EXPECT_EQ(object.Faces[i].A, row.faces[i][0]);
      EXPECT_EQ(object.Faces[i].B, row.faces[i][1]);
      EXPECT_EQ(object.Faces[i].C, row.faces[i][2]);
    }
    EXPECT_EQ(object.TexCoordCount, 1);
  }
}

// Face lists longer than the reader's block of records, with the file ending
// at a block boundary, inside a record of a later block, and not at all.
TEST_F(MeshRead, LongFaceListsEndingAnywhere) {
  // 5000 faces span more than one 4096-record block of the reader, so the rows below can end the
  // file before, at and after a block edge.
  constexpr uint32_t kFaces = 5000;
  std::vector<uint16_t> indices;
  for (uint32_t f = 0; f < kFaces; ++f) {
    // Gives each face and corner a varying value, so a corner read in the wrong place or only in
    // part shows up as a mismatch. The cast keeps the low 16 bits of the sum.
    for (uint32_t k = 0; k < 3; ++k) indices.push_back(static_cast<uint16_t>(0x0101 * (f % 200) + 7 * k + 0x4000));
  }
  const Bytes whole = Chunk(0x4D4D, {Chunk(0x3D3D, {Chunk(0x3D3E, U32(3)),
                                                    NamedObject("obj", {Chunk(0x4100, {FaceList(indices)})})})});
  // The offset where the face records begin; because the face records end the file, it is the
  // whole size less 8 bytes for each of the 5000 faces.
  const size_t records = whole.size() - kFaces * 8;  // the face records end the file
  struct Row {
    const char* name;
    size_t bytes;  // of face records in the file
  };
  const Row rows[] = {
      {"all records", kFaces * 8},
      {"ends where a block of 4096 records ends", 4096 * 8},
      {"ends one record into the next block", 4097 * 8},
      {"ends inside a corner of a later record", 4500 * 8 + 3},
      {"ends after two corners of the last record", (kFaces - 1) * 8 + 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Empties the model between rows, so Only() sees just the object from this row's load.
    Model.Clear();
    EXPECT_TRUE(Load(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(records + row.bytes))));
    const T3DObject& object = Only();
    // Only the faces the file reaches, in whole or in part, are kept.
    const uint32_t present = static_cast<uint32_t>((row.bytes + 7) / 8);
    ASSERT_EQ(object.Faces.size(), present);
    for (uint32_t f = 0; f < present; ++f) {
      const uint32_t got[3] = {object.Faces[f].A, object.Faces[f].B, object.Faces[f].C};
      for (uint32_t k = 0; k < 3; ++k) {
        // Whole corners read, a corner cut in half its low byte, the rest 0.
        const size_t at = f * 8 + 2 * k;
        const uint32_t value = indices[3 * f + k];
        // Traced for 36003 bytes and face 4500: corner 0 starts at 36000 and is whole; corner 1
        // starts at 36002, so only its low byte is present (36002 + 1 = 36003); corner 2 reads 0.
        const uint32_t expected = at + 2 <= row.bytes ? value : at + 1 == row.bytes ? (value & 0xFF) : 0;
        // FAIL ends the test at the first mismatch instead of logging up to 15000 separate
        // failures.
        if (got[k] != expected) FAIL() << "face " << f << " corner " << k << ": " << got[k] << " != " << expected;
      }
    }
  }
}

// U and V are kept exactly as the file gives them, with V not flipped. Extra floats past the count
// are skipped, and a count larger than the data keeps only the whole pairs present.
TEST_F(MeshRead, TextureCoordinatesAreStoredAsGiven) {
  struct Row {
    const char* name;
    Bytes list;
    std::vector<std::pair<float, float>> coords;
  };
  const Row rows[] = {
      {"as the file gives them, V not flipped", TexCoordList({0.25f, 0.75f, -1, 2}), {{0.25f, 0.75f}, {-1, 2}}},
      {"data beyond the count", Chunk(0x4140, Cat({U16(1), F32(1), F32(2), F32(3)})), {{1, 2}}},
      {"a count beyond the data keeps the entries present", Chunk(0x4140, Cat({U16(2), F32(1), F32(2)})), {{1, 2}}},
      {"no data", Chunk(0x4140, Bytes{}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The vertex list after the texture list checks that the reader stays aligned whatever the
    // texture list held.
    T3DObject& object = LoadMesh({row.list, VertexList({1, 2, 3})});
    EXPECT_EQ(object.TexCoordCount, static_cast<int32_t>(row.coords.size()));
    ASSERT_EQ(object.TexCoords.size(), row.coords.size());
    for (size_t i = 0; i < row.coords.size(); ++i) {
      EXPECT_EQ(object.TexCoords[i].U, row.coords[i].first);
      EXPECT_EQ(object.TexCoords[i].V, row.coords[i].second);
    }
    EXPECT_EQ(object.VertexCount, 1);
  }
}

// A face list's own sub-chunks are met by the mesh's loop: the material group
// is read from there, the smoothing group is skipped, and the texture
// coordinates after the face list are still found.
TEST_F(MeshRead, FaceListSubChunksAreReadByTheMeshLoop) {
  // A smoothing chunk with one 32-bit word, reused below as the only sub-chunk of a face list.
  const Bytes smoothing = Chunk(0x4150, U32(1));
  T3DObject& object =
      LoadMesh({VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}), FaceList({0, 1, 2}, {MaterialGroup("red", {0}), smoothing}),
                TexCoordList({0, 0, 1, 0, 0, 1})},
               {MaterialChunk("red", {Colour(0xA020, 255, 0, 0), Percent(0xA040, 50)})});
  EXPECT_EQ(object.FaceCount, 1);
  EXPECT_EQ(object.TexCoordCount, 3);
  EXPECT_EQ(object.Material->Name, "red");
  EXPECT_EQ(object.Material->Diffuse->Color.R, 1.0f);
  // 50 percent gives shininess 128 − 50 × 1.28 = 64. This confirms that the whole material was
  // copied, not just its name.
  EXPECT_EQ(object.Material->Shininess, 64.0f);

  // The same mesh read by hand is consumed exactly.
  const Bytes objectChunk = NamedObject("o", {Mesh({VertexList({1, 2, 3}), FaceList({0, 0, 0}, {smoothing}),
                                                     TexCoordList({1, 1})})});
  THandRead hand(Files, objectChunk);
  T3DObject read;
  // Reads the object name by hand before the chunk loop, as an object chunk holds the name first.
  // The checks that follow show the chunk and stream are used up exactly.
  hand.Chunk().ReadName(read.Name);
  read.ReadChunks(hand.Chunk());
  EXPECT_EQ(hand.Chunk().BytesRead, hand.Chunk().Length);
  EXPECT_EQ(hand.Position(), static_cast<int64_t>(objectChunk.size()));
  EXPECT_EQ(read.TexCoordCount, 1);
}

// A group looks for the first loaded material whose name matches byte for byte, case included. If
// none matches, the object keeps only the name, and the colour stays all zero, alpha included.
TEST_F(MeshRead, MaterialGroupFindsTheFirstMaterialOfExactlyItsName) {
  const Bytes red = MaterialChunk("Red", {Colour(0xA020, 255, 0, 0)});
  const Bytes green = MaterialChunk("Red", {Colour(0xA020, 0, 255, 0)});
  const Bytes blue = MaterialChunk("Blue", {Colour(0xA020, 0, 0, 255)});
  struct Row {
    const char* name;
    std::vector<Bytes> groups;
    std::string materialName;
    float r, g, b, a;
  };
  // In the last row, the Gold group sets the name but has nothing to copy, so the diffuse colour
  // copied for the earlier Blue group remains.
  const Row rows[] = {
      {"exact name", {MaterialGroup("Blue", {})}, "Blue", 0, 0, 1, 1},
      {"two materials of one name: the first", {MaterialGroup("Red", {})}, "Red", 1, 0, 0, 1},
      {"letter case counts", {MaterialGroup("blue", {})}, "blue", 0, 0, 0, 0},
      {"no such material: only the name", {MaterialGroup("Gold", {})}, "Gold", 0, 0, 0, 0},
      {"last group names, last match copies", {MaterialGroup("Blue", {}), MaterialGroup("Gold", {})}, "Gold", 0, 0, 1,
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes groups;
    for (const Bytes& group : row.groups) Append(groups, group);
    // The face list has count 0 and then its group chunks, so the groups are the only thing the
    // face list holds.
    T3DObject& object = LoadMesh({VertexList({1, 2, 3}), Chunk(0x4120, Cat({U16(0), groups}))}, {red, green, blue});
    EXPECT_EQ(object.Material->Name, row.materialName);
    const TRGBAColor& c = object.Material->Diffuse->Color;
    EXPECT_EQ(c.R, row.r);
    EXPECT_EQ(c.G, row.g);
    EXPECT_EQ(c.B, row.b);
    EXPECT_EQ(c.A, row.a);
  }
}

// The material is defined after the object, so the group finds nothing. It sets the name only, and
// red stays 0.
TEST_F(MeshRead, OnlyMaterialsReadBeforeTheObjectAreFound) {
  const Bytes object = NamedObject("o", {Mesh({FaceList({}, {MaterialGroup("late", {})})})});
  ASSERT_TRUE(Load(Model3ds({object, MaterialChunk("late", {Colour(0xA020, 255, 0, 0)})})));
  EXPECT_EQ(Only().Material->Name, "late");
  EXPECT_EQ(Only().Material->Diffuse->Color.R, 0.0f);
}

// Both objects copy the same texture name from the material. Clear then issues one delete per
// object, so the same name is deleted twice in a row.
TEST_F(MeshRead, ObjectsShareATextureNameAndEachDeletesIt) {
  Files.Add("wood.bmp", TinyBmp());
  const Bytes mesh = Mesh({FaceList({}, {MaterialGroup("wood", {})})});
  ASSERT_TRUE(Load(Model3ds({MaterialChunk("wood", {TextureMap({MapFile("wood.bmp")})}),
                             NamedObject("a", {mesh}), NamedObject("b", {mesh})})));
  ASSERT_EQ(Model.ObjectCount(), 2);
  EXPECT_TRUE(Model.Objects(0)->Material->HasTexture);
  EXPECT_EQ(Model.Objects(1)->Material->TextureId, Model.Objects(0)->Material->TextureId);
  const std::string deleted = "glDeleteTextures(1, " + std::to_string(Model.Objects(0)->Material->TextureId) + ")";
  glrecord::Reset();
  Model.Clear();
  EXPECT_EQ(glrecord::Calls(), (std::vector<std::string>{deleted, deleted}));
}

TEST_F(MeshRead, ObjectWithoutMeshDataIsStillAnObject) {
  // The object's only sub-chunk holds three floats and is not a mesh. The object is still kept,
  // with empty arrays and no normals.
  ASSERT_TRUE(Load(Model3ds({NamedObject("light", {Chunk(0x4600, Cat({F32(1), F32(2), F32(3)}))})})));
  const T3DObject& object = Only();
  EXPECT_EQ(object.Name, "light");
  EXPECT_EQ(object.VertexCount, 0);
  EXPECT_EQ(object.FaceCount, 0);
  EXPECT_TRUE(object.Normals.empty());
}

TEST_F(MeshRead, UnknownSubChunksAreSkippedInTheObjectAndTheMesh) {
  // Unknown chunks before and after the vertex list in the mesh, and one before the mesh in the
  // object, are skipped by length without losing the vertex.
  T3DObject& object = LoadMesh({Chunk(0x4160, Bytes(48, 0x7F)), VertexList({1, 2, 3}), Chunk(0x4165, U8(1))});
  EXPECT_EQ(object.VertexCount, 1);
  ASSERT_TRUE(Load(Model3ds({NamedObject("o", {Chunk(0x4010, Bytes{}), Mesh({VertexList({1, 2, 3})})})})));
  EXPECT_EQ(Only().VertexCount, 1);
}

// Mesh chunks are followed to 32 levels from the main chunk (main, editor,
// object, then 29 meshes); a nest deeper than that is skipped whole and the
// list after it is read.
TEST_F(MeshRead, NestedMeshesAreReadUpToTheBound) {
  struct Row {
    int levels;
    bool reached;
  };
  // Counting main, editor and object, 29 meshes make 32 levels and are read. At 30 the nest is
  // skipped whole, while the texture list after it is still read.
  for (const Row& row : {Row{6, true}, Row{29, true}, Row{30, false}, Row{5000, false}}) {
    SCOPED_TRACE(row.levels);
    const Bytes nest = NamedObject("nest", {Nested(0x4100, row.levels, VertexList({1, 2, 3})), TexCoordList({5, 6})});
    ASSERT_TRUE(Load(Model3ds({nest})));
    T3DObject& object = Only();
    ASSERT_EQ(object.VertexCount, row.reached ? 1 : 0);
    if (row.reached) {
      EXPECT_EQ(object.Vertices[0].X, 1.0f);
    }
    ASSERT_EQ(object.TexCoordCount, 1);
    EXPECT_EQ(object.TexCoords[0].U, 5.0f);
  }
}

TEST_F(MeshRead, SetRenderModeFollowsTheMode) {
  struct Row {
    uint8_t mode;
    uint32_t primitive;
  };
  T3DObject object;
  // A mode with no case of its own, such as 7, gets the same primitive as rmTriangles, and
  // RenderMode stores the raw value either way.
  for (const Row& row : {Row{rmPoints, 0x0000}, Row{rmLines, 0x0001}, Row{rmTriangles, 0x0004}, Row{7, 0x0004}}) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    object.SetRenderMode(row.mode);
    EXPECT_EQ(object.RenderMode, row.mode);
    EXPECT_EQ(object.PrimitiveMode, row.primitive);
  }
}

// Every prefix of a file with materials and a mesh ends; the counts always
// match the arrays, and the normals cover the vertices.
TEST_F(MeshRead, EveryTruncationEndsWithConsistentArrays) {
  Files.Add("t.bmp", TinyBmp());
  const Bytes file = Model3ds(
      {MaterialChunk("m", {Colour(0xA010, 10, 20, 30), Colour(0xA020, 40, 50, 60), Percent(0xA040, 30),
                           TextureMap({Percent(0xA040, 100), MapFile("t.bmp")})}),
       NamedObject("quad", {Mesh({VertexList({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}),
                                  FaceList({0, 1, 2, 0, 2, 3}, {MaterialGroup("m", {0, 1}), Chunk(0x4150, U32(1))}),
                                  TexCoordList({0, 0, 1, 0, 1, 1, 0, 1})})})},
      {Chunk(0xB000, Raw("kf"))});
  // Each prefix of the file is loaded. Load succeeds from 2 bytes on, and the arrays must always
  // agree with their counts. Every texture file opened must also be closed again, even when the
  // cut falls inside a map.
  for (size_t size = 0; size <= file.size(); ++size) {
    SCOPED_TRACE(size);
    Messages.Messages.clear();
    EXPECT_EQ(Load(Bytes(file.begin(), file.begin() + static_cast<long>(size))), size >= 2);
    ASSERT_LE(Model.ObjectCount(), 1);
    if (Model.ObjectCount() == 1) {
      const T3DObject& object = *Model.Objects(0);
      EXPECT_EQ(static_cast<size_t>(object.VertexCount), object.Vertices.size());
      EXPECT_EQ(static_cast<size_t>(object.FaceCount), object.Faces.size());
      EXPECT_EQ(static_cast<size_t>(object.TexCoordCount), object.TexCoords.size());
      EXPECT_EQ(object.Normals.size(), object.Vertices.size());
      EXPECT_LE(object.Vertices.size(), 4u);
    }
    EXPECT_EQ(Files.OpenCount(), 0);
  }
  // The whole file: everything in place.
  const T3DObject& quad = Only();
  EXPECT_EQ(quad.VertexCount, 4);
  EXPECT_EQ(quad.FaceCount, 2);
  EXPECT_EQ(quad.TexCoordCount, 4);
  EXPECT_EQ(quad.Material->Name, "m");
  EXPECT_EQ(quad.Material->TextureFile, "t.bmp");
  // The percentage 30 would give 89.6, but the 100 inside the texture map is read later and gives
  // 128 − 100 × 1.28 = 0.
  EXPECT_EQ(quad.Material->Shininess, 0.0f);
}

}  // namespace

namespace {

using namespace modelfixtures;

// Fixture for files whose counts or lengths claim more data than the file holds.
class CountsFromDamagedFiles : public ModelTest {};

// A few bytes per object must not buy megabytes of arrays: counts of 65535
// with nothing behind them allocate nothing, however many objects claim them.
TEST_F(CountsFromDamagedFiles, CountsWithoutDataAllocateNothing) {
  Bytes editor = Chunk(0x3D3E, U32(3));
  const Bytes claims = Chunk(0x4100, {Chunk(0x4110, U16(65535)), Chunk(0x4120, U16(65535)), Chunk(0x4140, U16(65535))});
  // 500 objects each claim 65535 vertices, faces and texture coordinates in a few bytes. Sizing
  // arrays from these counts would reach millions of entries, yet the sum checked below must stay
  // 0.
  for (int i = 0; i < 500; ++i) Append(editor, NamedObject("o", {claims}));
  ASSERT_TRUE(Load(Chunk(0x4D4D, {Chunk(0x3D3D, editor)})));
  ASSERT_EQ(Model.ObjectCount(), 500);
  size_t entries = 0;
  for (int i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject& object = *Model.Objects(i);
    entries += object.Vertices.size() + object.Faces.size() + object.TexCoords.size() + object.Normals.size();
  }
  EXPECT_EQ(entries, 0u);
}

// Lengths that claim more than the file holds do not make a count believable.
TEST_F(CountsFromDamagedFiles, CountsAreBoundedByTheFileEvenWhenLengthsLie) {
  // Every length here claims almost 2 GB and the count claims 65535, but only three floats follow.
  // The vertex count must come out as 1, bounded by the bytes the file really holds.
  const Bytes vertices = ChunkWithLength(0x4110, 0x7FFF0000, Cat({U16(65535), F32(1), F32(2), F32(3)}));
  const Bytes mesh = ChunkWithLength(0x4100, 0x7FFF1000, vertices);
  const Bytes object = ChunkWithLength(0x4000, 0x7FFF2000, Cat({Str("o"), mesh}));
  ASSERT_TRUE(Load(ChunkWithLength(0x4D4D, 0x7FFF3000, object)));
  ASSERT_EQ(Model.ObjectCount(), 1);
  EXPECT_EQ(Model.Objects(0)->VertexCount, 1);
  EXPECT_EQ(Model.Objects(0)->Vertices.size(), 1u);
}

}  // namespace
