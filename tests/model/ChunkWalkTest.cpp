// The walk over the main and editor chunks, and what damaged files do to it.
#include <gtest/gtest.h>

#include "ChunkWriter.h"
#include "GlRecorder.h"
#include "TestSupport.h"
#include "Unit3DS.h"

namespace {

using namespace chunkwriter;

// Each test loads from an in-memory file set and records every message box, and the GL recorder is
// cleared first so that texture deletions made by a reload can be counted.
class ChunkWalk : public ::testing::Test {
 protected:
  void SetUp() override { glrecord::Reset(); }
  // Every call stores File under one fixed name and loads Model from it, so the loops below reload
  // the same model over and over.
  bool Load(const Bytes& File) {
    Files.Add("model.3ds", File);
    return Model.LoadFromFile("model.3ds");
  }
  // Object names in index order, which the tests compare with file order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < Model.ObjectCount(); ++i) names.push_back(Model.Objects(i)->Name);
    return names;
  }
  TMemoryFiles Files;
  TMessageRecorder Messages;
  T3DModel Model;
};

// An object chunk that carries only its name and has no sub-chunks.
Bytes Object(const std::string& Name) { return NamedObject(Name, {}); }

TEST_F(ChunkWalk, MissingFileIsFalseEmptyAndSilent) {
  // A file that cannot be opened gives false, no objects and no message.
  EXPECT_FALSE(Model.LoadFromFile("missing.3ds"));
  EXPECT_EQ(Model.ObjectCount(), 0);
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(ChunkWalk, FirstChunkMustBeTheMainChunk) {
  // A wrong first id, a three-byte file, a one-byte file and an empty file must all fail.
  // OpenCount of 0 afterwards shows that each failed load closed its file.
  EXPECT_FALSE(Load(Chunk(0x4D4C, {Object("a")})));
  EXPECT_FALSE(Load(Raw("BM6")));
  EXPECT_FALSE(Load(Raw("M")));
  EXPECT_FALSE(Load({}));
  EXPECT_EQ(Model.ObjectCount(), 0);
  EXPECT_EQ(Files.OpenCount(), 0);
  EXPECT_TRUE(Messages.Messages.empty());
  // Its first two bytes decide, even when the rest of the header is missing.
  EXPECT_TRUE(Load(Raw("MM")));
  // An empty main chunk is a successful load with no objects.
  EXPECT_TRUE(Load(Chunk(0x4D4D, Bytes{})));
  EXPECT_EQ(Model.ObjectCount(), 0);
}

TEST_F(ChunkWalk, ObjectsGetIdsInFileOrderAndTheLoadReleasesItsFile) {
  ASSERT_TRUE(Load(Model3ds({Object("one"), Object("two"), Object("three")})));
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two", "three"}));
  // Ids start at 1 and follow file order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Model.Objects(i)->Id, i + 1);
  EXPECT_EQ(Model.MaterialCount(), 0);
  // No chunk reader is left on the model once the load returns.
  EXPECT_EQ(Model.Chunk(), nullptr);
  EXPECT_EQ(Files.OpenCount(), 0);
}

TEST_F(ChunkWalk, VersionAboveThreeWarnsOnceAndLoadingGoesOn) {
  struct Row {
    uint32_t version;
    size_t boxes;
  };
  // Versions 3 and 0 are silent, while 4 and 0xFFFFFFFF warn once. The all-ones row shows the
  // version is compared as unsigned, since -1 would not be above three.
  for (const Row& row : {Row{3, 0}, Row{4, 1}, Row{0xFFFFFFFF, 1}, Row{0, 0}}) {
    SCOPED_TRACE(row.version);
    // Messages accumulate across loads, so each row starts with an empty list.
    Messages.Messages.clear();
    ASSERT_TRUE(Load(Chunk(0x4D4D, {Chunk(0x0002, U32(row.version)), Object("after")})));
    EXPECT_EQ(Messages.Messages.size(), row.boxes);
    if (row.boxes) {
      EXPECT_EQ(Messages.Messages[0], (TMessage{"Unsupported file version.", "Warning"}));
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"after"});
  }
}

TEST_F(ChunkWalk, VersionInsideAnEditorChunkIsTestedToo) {
  // Version 7 inside the editor chunk warns just as it would in the main chunk.
  ASSERT_TRUE(Load(Model3ds({Chunk(0x0002, U32(7))})));
  EXPECT_EQ(Messages.Messages.size(), 1u);
}

TEST_F(ChunkWalk, ShortVersionChunkTakesTheBytesPresent) {
  // The one-byte chunk reads as version 5 and warns, and the empty chunk adds no second message;
  // the object after both is still read.
  ASSERT_TRUE(Load(Chunk(0x4D4D, {Chunk(0x0002, U8(5)), Chunk(0x0002, Bytes{}), Object("x")})));
  EXPECT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Names(), std::vector<std::string>{"x"});
}

TEST_F(ChunkWalk, EditorChunksFirstSubChunkIsConsumedWhateverItIs) {
  // The editor chunk drops its first sub-chunk whatever it is, so "first" is lost. This is why
  // other tests place a throwaway 0x3D3E chunk first inside an editor.
  const Bytes editor = Chunk(0x3D3D, {Object("first"), Object("second"), Object("third")});
  ASSERT_TRUE(Load(Chunk(0x4D4D, {editor})));
  EXPECT_EQ(Names(), (std::vector<std::string>{"second", "third"}));
}

TEST_F(ChunkWalk, ObjectsDirectlyInTheMainChunkAreLoaded) {
  // Objects are found both directly under the main chunk and inside the editor after its throwaway
  // first sub-chunk.
  ASSERT_TRUE(Load(Chunk(0x4D4D, {Object("outside"), Chunk(0x3D3D, {Chunk(0x3D3E, U32(3)), Object("inside")})})));
  EXPECT_EQ(Names(), (std::vector<std::string>{"outside", "inside"}));
}

TEST_F(ChunkWalk, KeyframerAndUnknownChunksAreSkippedByTheirLength) {
  // The keyframer is skipped as a whole, so the object inside it is never read. The unknown 0x1234
  // chunk is passed over by its Length without any message.
  const Bytes keyframer = Chunk(0xB000, {Chunk(0xB002, Raw("lots of track data")), Object("not-an-object")});
  ASSERT_TRUE(Load(Model3ds({Chunk(0x1234, Raw("??????")), Object("a")}, {keyframer, Object("b")})));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(ChunkWalk, NamesKeepAtMost255Bytes) {
  const std::string longName(300, 'n');
  // Names are cut to 255 bytes. The next object is still read, so the rest of the long name must
  // be skipped and the walk must land on the following chunk.
  ASSERT_TRUE(Load(Chunk(0x4D4D, {Object(""), Object(longName), Object("after")})));
  ASSERT_EQ(Model.ObjectCount(), 3);
  EXPECT_EQ(Model.Objects(0)->Name, "");
  EXPECT_EQ(Model.Objects(1)->Name, std::string(255, 'n'));
  EXPECT_EQ(Model.Objects(2)->Name, "after");
}

TEST_F(ChunkWalk, ReloadFreesTheOldObjectsAndNumbersFromOne) {
  ASSERT_TRUE(Load(Model3ds({Object("a"), Object("b")})));
  // Cleared so that only the deletions made by the reload are recorded: one for each of the two
  // old objects.
  glrecord::Reset();
  Files.Add("other.3ds", Model3ds({Object("c")}));
  ASSERT_TRUE(Model.LoadFromFile("other.3ds"));
  EXPECT_EQ(Names(), std::vector<std::string>{"c"});
  EXPECT_EQ(Model.Objects(0)->Id, 1);
  // Each freed object deletes its (here empty) texture name.
  EXPECT_EQ(glrecord::Calls(), (std::vector<std::string>{"glDeleteTextures(1, 0)", "glDeleteTextures(1, 0)"}));
  // A failed load also leaves the model empty instead of keeping the last file's objects.
  EXPECT_FALSE(Model.LoadFromFile("gone.3ds"));
  EXPECT_EQ(Model.ObjectCount(), 0);
}

TEST_F(ChunkWalk, ChunkReaderCountsNamesWithTheirNul) {
  // The chunk reads from a model whose FileHandle is set by hand. Length 100 is larger than the
  // data, so it never cuts a name short.
  T3DModel model;
  Files.Add("n", Cat({Str("abcde"), Str("")}));
  model.FileHandle = TFile::Open("n");
  TChunk chunk(&model);
  chunk.Length = 100;
  std::string name;
  chunk.ReadName(name);
  EXPECT_EQ(name, "abcde");
  // "abcde" plus its NUL is 6 bytes; the empty name then adds only its NUL, giving 7.
  EXPECT_EQ(chunk.BytesRead, 6);
  chunk.ReadName(name);
  EXPECT_EQ(name, "");
  EXPECT_EQ(chunk.BytesRead, 7);
}

// Damaged files: every prefix of a good file, and chunks whose Length lies.
TEST_F(ChunkWalk, EveryTruncationEndsAndKeepsTheObjectsReadInFull) {
  // Three objects with an unknown chunk between two of them and a keyframer before the last, so
  // cuts fall inside every kind of chunk.
  const Bytes file = Model3ds({Object("alpha"), Chunk(0x1234, Raw("xyz")), Object("beta")},
                             {Chunk(0xB000, Raw("kf")), Object("gamma")});
  for (size_t size = 0; size <= file.size(); ++size) {
    SCOPED_TRACE(size);
    // Every prefix from 0 bytes up to the whole file. From two bytes on the first id is complete,
    // and the load is expected to succeed.
    const bool loaded = Load(Bytes(file.begin(), file.begin() + static_cast<long>(size)));
    EXPECT_EQ(loaded, size >= 2);
    // A cut file never gives more objects than the whole file has, and it never leaves its file
    // open.
    EXPECT_LE(Model.ObjectCount(), 3);
    EXPECT_EQ(Files.OpenCount(), 0);
  }
  // The last pass of the loop loaded the whole file, so all three names must be there.
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(ChunkWalk, LengthsBelowSixOrPastTheParentNeverMoveBackwards) {
  struct Row {
    const char* name;
    Bytes file;
    std::vector<std::string> objects;
  };
  // A length under six cannot cover the chunk's own header, and 0xFFFFFFF0 is negative when read
  // as a signed 32-bit value. Each row expects the walk to keep moving forward and reach the
  // chunks after the bad one. A child that claims more than its parent holds must be kept inside
  // the parent.
  const Row rows[] = {
      {"length 0 is a bare header", Chunk(0x4D4D, {ChunkWithLength(0x1234, 0, {}), Object("a")}), {"a"}},
      {"length 5", Chunk(0x4D4D, {ChunkWithLength(0x1234, 5, {}), Object("a")}), {"a"}},
      {"negative length", Chunk(0x4D4D, {ChunkWithLength(0x1234, 0xFFFFFFF0u, {}), Object("a")}), {"a"}},
      {"child past its parent is kept inside it",
       Chunk(0x4D4D, {Chunk(0x3D3D, {Chunk(0x3D3E, U32(3)), ChunkWithLength(0x1234, 1000, Raw("ab"))}),
                      Object("after")}),
       {"after"}},
      {"huge main chunk", ChunkWithLength(0x4D4D, 0x7FFFFFFF, Object("a")), {"a"}},
      {"object whose name runs past it ends the name at its Length",
       Chunk(0x4D4D, {ChunkWithLength(0x4000, 8, Raw("lo")), Object("b")}), {"lo", "b"}},
      {"object of Length 0 keeps the object after it",
       Chunk(0x4D4D, {Object("first"), ChunkWithLength(0x4000, 0, {}), Object("next")}), {"first", "", "next"}},
      {"empty editor keeps its sibling", Chunk(0x4D4D, {Chunk(0x3D3D, Bytes{}), Object("kept")}), {"kept"}},
  };
  // Every damaged file is still a successful load, with exactly the listed objects.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(Load(row.file));
    EXPECT_EQ(Names(), row.objects);
  }
}

// Editor chunks are followed to 32 levels from the main chunk: an object in
// the 31st nested editor is read, one in the 32nd is skipped with its editor;
// the object after the nest is read either way.
TEST_F(ChunkWalk, DeeplyNestedEditorChunksAreBounded) {
  struct Row {
    int levels;
    bool reached;
  };
  // 31 nested editors are read and 32 are not. 5000 levels checks that a very deep nest still ends
  // and the object after it is read.
  for (const Row& row : {Row{10, true}, Row{31, true}, Row{32, false}, Row{5000, false}}) {
    SCOPED_TRACE(row.levels);
    Bytes inner = Object("deep");
    // Each level wraps the previous one in an editor whose throwaway first sub-chunk is consumed
    // in place of the nested chunk.
    for (int level = 0; level < row.levels; ++level) inner = Chunk(0x3D3D, {Chunk(0x3D3E, U32(3)), inner});
    EXPECT_TRUE(Load(Chunk(0x4D4D, {inner, Object("after")})));
    const std::vector<std::string> expected =
        row.reached ? std::vector<std::string>{"deep", "after"} : std::vector<std::string>{"after"};
    EXPECT_EQ(Names(), expected);
  }
}

}  // namespace
