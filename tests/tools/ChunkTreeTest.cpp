// The chunk tree of inspect3ds --chunks, walked over in-memory files: what
// each chunk's line says, how damaged chunks are marked, and that the walk
// meets objects exactly where the loader does, whatever the damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ChunkTree.h"
#include "ChunkWriter.h"
#include "GlRecorder.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace {

using namespace chunkwriter;

struct TWalk {
  TChunkTreeSummary Summary;
  std::vector<TChunkLine> Lines;
};

TWalk Walk(const Bytes& File) {
  TMemoryFiles files;
  files.Add("model.3ds", File);
  TWalk walk;
  walk.Summary = WalkChunkTree("model.3ds", [&walk](const TChunkLine& Line) { walk.Lines.push_back(Line); });
  return walk;
}

// The names of the objects the loader makes of File, quoted as lines show them.
std::vector<std::string> LoadedObjects(const Bytes& File) {
  glrecord::Reset();
  TMemoryFiles files;
  TMessageRecorder messages;
  files.Add("model.3ds", File);
  std::vector<std::string> names;
  T3DModel model;
  model.LoadFromFile("model.3ds");
  for (int32_t i = 0; i < model.ObjectCount(); ++i) names.push_back(QuotedName(model.Objects(i)->Name));
  return names;
}

// The objects the walk shows being made: named objects it did not skip.
std::vector<std::string> WalkedObjects(const TWalk& Walk) {
  std::vector<std::string> names;
  for (const TChunkLine& line : Walk.Lines) {
    if (line.ID == 0x4000 && line.HeaderBytes == 6 && line.Skip == TChunkSkip::None) names.push_back(line.Detail);
  }
  return names;
}

// Every line lies after the one before it: the walk only moves forward.
void ExpectForward(const TWalk& Walk) {
  for (size_t i = 1; i < Walk.Lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(Walk.Lines[i].Offset, Walk.Lines[i - 1].Offset);
  }
}

const TChunkLine* Find(const TWalk& Walk, uint16_t ID, const std::string& Detail = "") {
  for (const TChunkLine& line : Walk.Lines) {
    if (line.ID == ID && (Detail.empty() || line.Detail == Detail)) return &line;
  }
  return nullptr;
}

Bytes Material() {
  return Chunk(0xAFFF, {Chunk(0xA000, Str("Paint")), Chunk(0xA010, {Color24(255, 0, 0), Chunk(0x0012, Bytes{1, 2, 3})}),
                        Chunk(0xA040, {PercentInt(50)}), Chunk(0xA200, {Chunk(0xA300, Str("wood.bmp"))}),
                        Chunk(0xA210, {Chunk(0xA300, Str("mask.bmp"))})});
}

Bytes Box(const std::string& Name) {
  return NamedObject(Name, {Chunk(0x4100, {VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                           FaceList({0, 1, 2}, {MaterialGroup("Paint", {0}), Chunk(0x4150, U32(1))}),
                                           TexCoordList({0, 0, 1, 0, 0, 1})})});
}

Bytes Sample() { return Model3ds({Material(), Box("Box")}, {Chunk(0xB000, {Chunk(0xB00A, U16(5))})}); }

TEST(ChunkTree, WellFormedFileShowsEveryChunkTheWalkMeets) {
  struct Row {
    uint16_t ID;
    int Depth;
    TChunkSkip Skip;
    const char* Detail;
  };
  const Row expected[] = {
      {0x4D4D, 0, TChunkSkip::None, ""},
      {0x0002, 1, TChunkSkip::None, "version 3"},
      {0x3D3D, 1, TChunkSkip::None, ""},
      {0x3D3E, 2, TChunkSkip::EditorFirst, ""},
      {0xAFFF, 2, TChunkSkip::None, ""},
      {0xA000, 3, TChunkSkip::None, "\"Paint\""},
      {0xA010, 3, TChunkSkip::None, ""},
      {0x0011, 4, TChunkSkip::None, "colour 255 0 0"},
      // The colour's second nested chunk is met by the material's loop.
      {0x0012, 4, TChunkSkip::NotRead, ""},
      {0xA040, 3, TChunkSkip::None, ""},
      {0x0030, 4, TChunkSkip::None, "percentage 50"},
      {0xA200, 3, TChunkSkip::None, ""},
      {0xA300, 4, TChunkSkip::None, "\"wood.bmp\""},
      // Other maps are skipped with their file names.
      {0xA210, 3, TChunkSkip::OtherMap, ""},
      {0x4000, 2, TChunkSkip::None, "\"Box\""},
      {0x4100, 3, TChunkSkip::None, ""},
      {0x4110, 4, TChunkSkip::None, "3 vertices"},
      {0x4120, 4, TChunkSkip::None, "1 faces"},
      // The face list's own sub-chunks, met by the mesh's loop after the
      // face records, and shown inside the face list that holds them.
      {0x4130, 5, TChunkSkip::None, "material \"Paint\""},
      {0x4150, 5, TChunkSkip::NotRead, ""},
      {0x4140, 4, TChunkSkip::None, "3 coordinates"},
      {0xB000, 1, TChunkSkip::Keyframer, ""},
  };
  const Bytes file = Sample();
  const TWalk walk = Walk(file);
  EXPECT_EQ(walk.Summary.Result, TChunkTreeResult::Loaded);
  ASSERT_EQ(walk.Lines.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const TChunkLine& line = walk.Lines[i];
    EXPECT_EQ(line.ID, expected[i].ID);
    EXPECT_EQ(line.Depth, expected[i].Depth);
    EXPECT_EQ(line.Skip, expected[i].Skip);
    EXPECT_EQ(line.Detail, expected[i].Detail);
    EXPECT_EQ(line.Marks, cmNone);
    EXPECT_EQ(line.ReadAs, -1);
  }
  ExpectForward(walk);
  EXPECT_EQ(walk.Lines[0].Length, file.size());
  EXPECT_EQ(walk.Lines[1].Offset, 6);
  EXPECT_EQ(walk.Lines[2].Offset, 16);
  EXPECT_EQ(walk.Summary.Chunks, static_cast<int64_t>(std::size(expected)));
  EXPECT_EQ(walk.Summary.Marked, 0);
  EXPECT_EQ(walk.Summary.Skipped, 5);
  EXPECT_EQ(walk.Summary.BytesAfterMain, 0);
}

// Whole trees as text, as inspect3ds --chunks printed them when it walked
// the file on its own: the loader's walk tells the same.
std::vector<std::pair<std::string, Bytes>> TextFixtures() {
  Bytes cut = Sample();
  cut.resize(100);
  // A colour whose nested chunk holds one byte, a percentage without its
  // nested chunk, and a texture map nested in a texture map.
  const Bytes odd = Model3ds({Chunk(0xAFFF, {Chunk(0xA010, {Chunk(0x0011, Bytes{7})}), Chunk(0xA040, Bytes{}),
                                             Chunk(0xA200, {Chunk(0xA200, {Chunk(0xA300, Str("in.bmp"))})}),
                                             Chunk(0xA081, Bytes{}), Chunk(0xA354, F32(2))}),
                              Box("after")});
  return {{"sample", Sample()}, {"cut", cut}, {"odd", odd}};
}

std::string TreeText(const Bytes& File) {
  std::string text;
  const TWalk walk = Walk(File);
  for (const TChunkLine& line : walk.Lines) text += FormatChunkLine(line) + "\n";
  return text + FormatSummary(walk.Summary) + "\n";
}

TEST(ChunkTree, WholeTreesReadAsBefore) {
  const std::map<std::string, std::string> expected = {
      {"sample",
       "00000000  4D4D MAIN  length 278\n"
       "00000006    0002 VERSION  length 10  version 3\n"
       "00000010    3D3D EDITOR  length 248\n"
       "00000016      3D3E MESH_VERSION  length 10  [consumed unread: the editor's first sub-chunk]\n"
       "00000020      AFFF MATERIAL  length 98\n"
       "00000026        A000 MATERIAL_NAME  length 12  \"Paint\"\n"
       "00000032        A010 AMBIENT  length 24\n"
       "00000038          0011 COLOR_24  length 9  colour 255 0 0\n"
       "00000041          0012 LIN_COLOR_24  length 9  [skipped: not read here]\n"
       "0000004A        A040 SHININESS  length 14\n"
       "00000050          0030 INT_PERCENTAGE  length 8  percentage 50\n"
       "00000058        A200 TEXTURE_MAP  length 21\n"
       "0000005E          A300 MAP_FILE_NAME  length 15  \"wood.bmp\"\n"
       "0000006D        A210 OPACITY_MAP  length 21  [skipped: map other than 0xA200]\n"
       "00000082      4000 NAMED_OBJECT  length 134  \"Box\"\n"
       "0000008C        4100 TRIANGLE_MESH  length 124\n"
       "00000092          4110 VERTEX_LIST  length 44  3 vertices\n"
       "000000BE          4120 FACE_LIST  length 42  1 faces\n"
       "000000CE            4130 FACE_MATERIAL_GROUP  length 16  material \"Paint\"\n"
       "000000DE            4150 SMOOTHING_GROUPS  length 10  [skipped: not read here]\n"
       "000000E8          4140 TEXTURE_COORDS  length 32  3 coordinates\n"
       "00000108    B000 KEYFRAMER  length 14  [skipped: keyframer]\n"
       "22 chunks, 0 marked, 5 skipped by the loader\n"},
      {"cut",
       "00000000  4D4D MAIN  length 278  [runs 178 bytes past the file's end]\n"
       "00000006    0002 VERSION  length 10  version 3\n"
       "00000010    3D3D EDITOR  length 248  [runs 164 bytes past the file's end]\n"
       "00000016      3D3E MESH_VERSION  length 10  [consumed unread: the editor's first sub-chunk]\n"
       "00000020      AFFF MATERIAL  length 98  [runs 30 bytes past the file's end]\n"
       "00000026        A000 MATERIAL_NAME  length 12  \"Paint\"\n"
       "00000032        A010 AMBIENT  length 24\n"
       "00000038          0011 COLOR_24  length 9  colour 255 0 0\n"
       "00000041          0012 LIN_COLOR_24  length 9  [skipped: not read here]\n"
       "0000004A        A040 SHININESS  length 14\n"
       "00000050          0030 INT_PERCENTAGE  length 8  percentage 50\n"
       "00000058        A200 TEXTURE_MAP  length 21  [runs 9 bytes past the file's end]\n"
       "0000005E          A300 MAP_FILE_NAME  length 15  \"\"  [runs 9 bytes past the file's end]\n"
       "13 chunks, 5 marked, 2 skipped by the loader\n"},
      {"odd",
       "00000000  4D4D MAIN  length 234\n"
       "00000006    0002 VERSION  length 10  version 3\n"
       "00000010    3D3D EDITOR  length 218\n"
       "00000016      3D3E MESH_VERSION  length 10  [consumed unread: the editor's first sub-chunk]\n"
       "00000020      AFFF MATERIAL  length 66\n"
       "00000026        A010 AMBIENT  length 13\n"
       "0000002C          0011 COLOR_24  length 7  colour 7 0 0 (1 of 3 bytes)\n"
       "00000033        A040 SHININESS  length 6\n"
       "00000039        A200 TEXTURE_MAP  length 25\n"
       "0000003F          A200 TEXTURE_MAP  length 19\n"
       "00000045            A300 MAP_FILE_NAME  length 13  \"in.bmp\"\n"
       "00000052        A081 TWO_SIDED  length 6  [skipped: not read here]\n"
       "00000058        A354 MAP_U_SCALE  length 10  [skipped: not read here]\n"
       "00000062      4000 NAMED_OBJECT  length 136  \"after\"\n"
       "0000006E        4100 TRIANGLE_MESH  length 124\n"
       "00000074          4110 VERTEX_LIST  length 44  3 vertices\n"
       "000000A0          4120 FACE_LIST  length 42  1 faces\n"
       "000000B0            4130 FACE_MATERIAL_GROUP  length 16  material \"Paint\"\n"
       "000000C0            4150 SMOOTHING_GROUPS  length 10  [skipped: not read here]\n"
       "000000CA          4140 TEXTURE_COORDS  length 32  3 coordinates\n"
       "20 chunks, 0 marked, 4 skipped by the loader\n"},
  };
  for (const auto& [name, file] : TextFixtures()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TreeText(file), expected.at(name));
  }
}

TEST(ChunkTree, LinesReadAsText) {
  const TWalk walk = Walk(Sample());
  EXPECT_EQ(FormatChunkLine(walk.Lines[0]), "00000000  4D4D MAIN  length " + std::to_string(walk.Lines[0].Length));
  EXPECT_EQ(FormatChunkLine(walk.Lines[1]), "00000006    0002 VERSION  length 10  version 3");
  EXPECT_EQ(FormatChunkLine(walk.Lines[3]),
            "00000016      3D3E MESH_VERSION  length 10  [consumed unread: the editor's first sub-chunk]");
  EXPECT_EQ(FormatSummary(walk.Summary), "22 chunks, 0 marked, 5 skipped by the loader");

  TChunkLine damaged;
  damaged.Offset = 0x1F;
  damaged.ID = 0xBEEF;
  damaged.Length = 2;
  damaged.ReadAs = 6;
  damaged.Depth = 1;
  damaged.Marks = cmLengthBelow6 | cmPastParent | cmPastFile;
  damaged.PastParentBy = 3;
  damaged.PastFileBy = 4;
  damaged.Skip = TChunkSkip::UnknownId;
  EXPECT_EQ(FormatChunkLine(damaged),
            "0000001F    BEEF ?  length 2  [length below 6]  [runs 3 bytes past its parent's end]  [runs 4 bytes past "
            "the file's end]  [read as length 6]  [skipped: unknown ID]");
  TChunkLine cut;
  cut.Offset = 0x40;
  cut.Depth = 2;
  cut.HeaderBytes = 3;
  cut.Marks = cmHeaderCut;
  EXPECT_EQ(FormatChunkLine(cut), "00000040      [file ends inside a chunk header: 3 of 6 bytes]");
}

// Damaged files: the damaged chunk is marked, and the rest of the tree is
// shown as the loader goes on reading it.
TEST(ChunkTree, DamagedChunksAreMarkedAndTheRestIsShown) {
  // The main chunk's Length 100 bytes more than the file holds.
  Bytes pastFile = Model3ds({Box("first"), Box("next")});
  const Bytes longer = U32(static_cast<uint32_t>(pastFile.size() + 100));
  std::copy(longer.begin(), longer.end(), pastFile.begin() + 2);
  // A vertex list 4 bytes shorter than its data: the walk meets a chunk
  // made of the last vertex bytes and the next header, and cuts it at the
  // mesh's end.
  Bytes shortVertices = VertexList({1, 2, 3});
  shortVertices[2] = static_cast<uint8_t>(shortVertices[2] - 4);
  const Bytes shortList = NamedObject("bad", {Chunk(0x4100, {shortVertices, FaceList({0, 0, 0})})});
  struct Row {
    const char* name;
    Bytes file;
    uint16_t damagedId;
    unsigned marks;  // the damaged line has at least these
    int32_t readAs;
  };
  const Row rows[] = {
      {"length below 6", Model3ds({Box("first"), ChunkWithLength(0x1234, 2, {}), Box("next")}), 0x1234,
       cmLengthBelow6, 6},
      {"length zero", Model3ds({Box("first"), ChunkWithLength(0x7777, 0, {}), Box("next")}), 0x7777, cmLengthBelow6,
       6},
      {"past the parent's end",
       Model3ds({NamedObject("first", {ChunkWithLength(0x4100, 500, VertexList({1, 2, 3}))}), Box("next")}), 0x4100,
       cmPastParent, 6 + 20},
      {"past the file's end", pastFile, 0x4D4D, cmPastFile, -1},
      {"mis-sized vertex list", Model3ds({Box("first"), shortList, Box("next")}), 0x0000, cmPastParent, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TWalk walk = Walk(row.file);
    EXPECT_EQ(walk.Summary.Result, TChunkTreeResult::Loaded);
    const TChunkLine* damaged = Find(walk, row.damagedId);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->Marks & row.marks, row.marks) << FormatChunkLine(*damaged);
    if (row.readAs != -2) {
      EXPECT_EQ(damaged->ReadAs, row.readAs) << FormatChunkLine(*damaged);
    }
    EXPECT_GE(walk.Summary.Marked, 1);
    // The object after the damage is shown where it stands in the file.
    const TChunkLine* next = Find(walk, 0x4000, "\"next\"");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Depth, 2);
    EXPECT_EQ(next->Marks, cmNone);
    EXPECT_NE(Find(walk, 0x4140), nullptr);
    ExpectForward(walk);
    EXPECT_EQ(WalkedObjects(walk), LoadedObjects(row.file));
  }
}

TEST(ChunkTree, ChunkPastTheParentIsCutWhereTheLoaderCutsIt) {
  const Bytes file = Model3ds({NamedObject("first", {ChunkWithLength(0x4100, 500, VertexList({1, 2, 3}))})});
  const TWalk walk = Walk(file);
  const TChunkLine* mesh = Find(walk, 0x4100);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Length, 500u);
  // The object holds its name (6 bytes) and 26 bytes of mesh.
  EXPECT_EQ(mesh->PastParentBy, 500 - 26);
  EXPECT_EQ(mesh->ReadAs, 26);
  // The object is the file's last chunk: the mesh overruns both by as much.
  EXPECT_EQ(FormatChunkLine(*mesh),
            "0000002C        4100 TRIANGLE_MESH  length 500  [runs 474 bytes past its parent's end]  [runs 474 bytes "
            "past the file's end]  [read as length 26]");
  // Its vertex list is read inside the cut length.
  const TChunkLine* vertices = Find(walk, 0x4110);
  ASSERT_NE(vertices, nullptr);
  EXPECT_EQ(vertices->Detail, "1 vertices");
  EXPECT_EQ(vertices->Depth, 4);
}

TEST(ChunkTree, SkippedChunksSayWhy) {
  // A mesh nested deeper than the loader follows.
  Bytes deep = VertexList({1, 2, 3});
  for (int level = 0; level < 40; ++level) deep = Chunk(0x4100, deep);
  const TWalk deepWalk = Walk(Model3ds({NamedObject("deep", {deep})}));
  int tooDeep = 0;
  for (const TChunkLine& line : deepWalk.Lines) {
    if (line.Skip == TChunkSkip::TooDeep) {
      ++tooDeep;
      EXPECT_EQ(line.ID, 0x4100);
      EXPECT_EQ(line.Depth, kMaxChunkDepth);
    }
    EXPECT_LE(line.Depth, kMaxChunkDepth);
  }
  EXPECT_EQ(tooDeep, 1);
  EXPECT_EQ(Find(deepWalk, 0x4110), nullptr);

  struct Row {
    const char* name;
    Bytes file;
    uint16_t ID;
    TChunkSkip skip;
  };
  const Row rows[] = {
      {"keyframer", Model3ds({}, {Chunk(0xB000, Bytes{})}), 0xB000, TChunkSkip::Keyframer},
      {"unknown ID", Model3ds({Chunk(0x7777, U32(1))}), 0x7777, TChunkSkip::UnknownId},
      {"known, not read at this level", Model3ds({Chunk(0x0100, F32(1))}), 0x0100, TChunkSkip::NotRead},
      {"object inside a mesh", Model3ds({NamedObject("o", {Chunk(0x4100, {NamedObject("inner", {})})})}), 0x4000,
       TChunkSkip::NotRead},
      {"bump map", Model3ds({Chunk(0xAFFF, {Chunk(0xA230, {Chunk(0xA300, Str("b.bmp"))})})}), 0xA230,
       TChunkSkip::OtherMap},
      {"editor's first sub-chunk, whatever it is", Chunk(0x4D4D, {Chunk(0x3D3D, {NamedObject("first", {})})}), 0x4000,
       TChunkSkip::EditorFirst},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TWalk walk = Walk(row.file);
    bool found = false;
    for (const TChunkLine& line : walk.Lines) {
      if (line.ID == row.ID && line.Skip == row.skip) found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(WalkedObjects(walk), LoadedObjects(row.file));
  }
}

TEST(ChunkTree, EmptyEditorHasNoFirstSubChunkAndKeepsItsSiblings) {
  // An editor without data has no first sub-chunk to consume: the objects
  // after it are read, by the loader and by the walk alike.
  const Bytes file = Chunk(0x4D4D, {Chunk(0x3D3D, Bytes{}), Box("kept"), Box("after")});
  const TWalk walk = Walk(file);
  const TChunkLine* object = Find(walk, 0x4000);
  ASSERT_NE(object, nullptr);
  EXPECT_NE(object->Skip, TChunkSkip::EditorFirst);
  EXPECT_EQ(object->Marks, 0u);
  EXPECT_EQ(WalkedObjects(walk), LoadedObjects(file));
  EXPECT_EQ(LoadedObjects(file).size(), 2u);
  ExpectForward(walk);
}

TEST(ChunkTree, FilesThatAreNotModels) {
  struct Row {
    const char* name;
    Bytes file;
    TChunkTreeResult result;
    size_t lines;
    unsigned marks;
  };
  const Row rows[] = {
      {"a picture", Bytes{'B', 'M', 0x36, 0, 0, 0, 0, 0}, TChunkTreeResult::NotMain, 1, cmNotMain},
      {"empty", {}, TChunkTreeResult::NotMain, 1, cmNotMain | cmHeaderCut},
      {"one byte", Raw("M"), TChunkTreeResult::NotMain, 1, cmNotMain | cmHeaderCut},
      // The loader takes two bytes of 0x4D as a model, however short.
      {"main ID only", Raw("MM"), TChunkTreeResult::Loaded, 1, cmHeaderCut},
      {"main chunk without data", Chunk(0x4D4D, Bytes{}), TChunkTreeResult::Loaded, 1, cmNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TWalk walk = Walk(row.file);
    EXPECT_EQ(walk.Summary.Result, row.result);
    ASSERT_EQ(walk.Lines.size(), row.lines);
    EXPECT_EQ(walk.Lines[0].Marks & row.marks, row.marks);
    EXPECT_EQ((walk.Lines[0].Marks & cmNotMain) != 0, row.result == TChunkTreeResult::NotMain);
  }
  TMemoryFiles files;
  int lines = 0;
  EXPECT_EQ(WalkChunkTree("missing.3ds", [&lines](const TChunkLine&) { ++lines; }).Result,
            TChunkTreeResult::NotOpened);
  EXPECT_EQ(lines, 0);
}

TEST(ChunkTree, TrailingBytesAreCounted) {
  Bytes file = Sample();
  Append(file, Raw("junk"));
  const TWalk walk = Walk(file);
  EXPECT_EQ(walk.Summary.BytesAfterMain, 4);
  EXPECT_EQ(FormatSummary(walk.Summary), "22 chunks, 0 marked, 5 skipped by the loader, 4 bytes after the main chunk");
}

TEST(ChunkTree, ShortCountsShowWhatTheFileHolds) {
  // 100 faces claimed, one record present.
  const Bytes faces = Chunk(0x4120, Cat({U16(100), U16(0), U16(1), U16(2), U16(7)}));
  const TWalk walk = Walk(Model3ds({NamedObject("o", {Chunk(0x4100, {faces})})}));
  const TChunkLine* line = Find(walk, 0x4120);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Detail, "100 faces (1 in the file)");
}

// Every prefix of a file ends cleanly, moves only forward, is marked where it
// is cut, and meets the objects the loader makes of it.
TEST(ChunkTree, EveryTruncationEndsCleanlyAndAgreesWithTheLoader) {
  const Bytes file = Model3ds({Material(), Box("one"), Box("two")}, {Chunk(0xB000, U32(0))});
  for (size_t size = 0; size <= file.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    const TWalk walk = Walk(prefix);
    ASSERT_FALSE(walk.Lines.empty());
    ExpectForward(walk);
    EXPECT_EQ(walk.Summary.Result, size >= 2 ? TChunkTreeResult::Loaded : TChunkTreeResult::NotMain);
    if (size < file.size()) {
      EXPECT_GE(walk.Summary.Marked, 1);
      EXPECT_NE(walk.Lines[0].Marks & (cmPastFile | cmHeaderCut), 0u);
    }
    EXPECT_EQ(WalkedObjects(walk), LoadedObjects(prefix));
  }
}

// Any one byte of a file damaged: the walk still meets the objects the
// loader makes, in the same order.
TEST(ChunkTree, EveryDamagedByteAgreesWithTheLoader) {
  const Bytes file = Model3ds({Material(), Box("one"), Box("two")}, {Chunk(0xB000, U32(0))});
  for (size_t at = 0; at < file.size(); ++at) {
    for (const uint8_t value : {uint8_t{0x00}, uint8_t{0x05}, uint8_t{0xFF}}) {
      Bytes damaged = file;
      if (damaged[at] == value) continue;
      damaged[at] = value;
      SCOPED_TRACE(testing::Message() << "byte " << at << " := " << int{value});
      const TWalk walk = Walk(damaged);
      ExpectForward(walk);
      EXPECT_EQ(WalkedObjects(walk), LoadedObjects(damaged));
    }
  }
}

}  // namespace
