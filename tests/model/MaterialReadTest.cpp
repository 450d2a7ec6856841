// Reading material chunks: the text, colour and percentage rules, texture maps
// at any depth, texture readers that fail, and what short chunks give.
#include <cstring>
#include <limits>

#include "ModelFixtures.h"

namespace {

using namespace modelfixtures;

class MaterialRead : public ModelTest {
 protected:
  // Reads one material chunk by hand; a well-formed chunk must be consumed
  // exactly, and every chunk must leave the reader with nothing more to read.
  std::unique_ptr<TMaterial> Read(const Bytes& MaterialBytes, bool WellFormed = true) {
    THandRead hand(Files, MaterialBytes);
    auto material = std::make_unique<TMaterial>();
    material->ReadChunks(hand.Chunk());
    EXPECT_FALSE(hand.Chunk().HasMore());
    if (WellFormed) {
      EXPECT_EQ(hand.Chunk().BytesRead, hand.Chunk().Length);
      EXPECT_EQ(hand.Position(), static_cast<int64_t>(MaterialBytes.size()));
    }
    return material;
  }
};

void ExpectColor(const TRGBAColor& C, float R, float G, float B, float A) {
  EXPECT_EQ(C.R, R);
  EXPECT_EQ(C.G, G);
  EXPECT_EQ(C.B, B);
  EXPECT_EQ(C.A, A);
}

constexpr float k = 0.003921569f;  // the float nearest 1/255

TEST_F(MaterialRead, ColourRule) {
  struct Row {
    const char* name;
    Bytes colourData;  // the data of a diffuse colour chunk
    TRGBAColor expected;
  };
  const Row rows[] = {
      {"red", Color24(255, 0, 0), {1, 0, 0, 1}},
      {"blue", Color24(0, 0, 255), {0, 0, 1, 1}},
      {"bytes are multiplied by k", Color24(3, 254, 1), {0.011764707f, 0.996078491f, k, 1}},
      {"first of two nested colours", Cat({Color24(10, 20, 30), Chunk(0x0012, Bytes{40, 50, 60})}),
       {10 * k, 20 * k, 30 * k, 1}},
      // 1.0f is 00 00 80 3F: its first three bytes are taken as red, green, blue.
      {"three floats: their first three bytes", Chunk(0x0010, Cat({F32(1.0f), F32(0.5f), F32(0.25f)})),
       {0, 0, 128 * k, 1}},
      {"nested colour of two bytes: blue reads as 0", Chunk(0x0011, Bytes{10, 20}), {10 * k, 20 * k, 0, 1}},
      {"nested colour without data", Chunk(0x0011, Bytes{}), {0, 0, 0, 1}},
      {"colour chunk without a nested one", Bytes{}, {0, 0, 0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The chunks around it must still be read: the name before, the
    // specular colour after.
    auto material = Read(Chunk(0xAFFF, {Chunk(0xA000, Str("m")), Chunk(0xA020, row.colourData),
                                        Colour(0xA030, 0, 255, 0)}));
    ExpectColor(material->Diffuse->Color, row.expected.R, row.expected.G, row.expected.B, row.expected.A);
    ExpectColor(material->Specular->Color, 0, 1, 0, 1);
    EXPECT_EQ(material->Name, "m");
  }
}

TEST_F(MaterialRead, EachColourChunkFillsItsOwnColourAndEmissionStaysBlack) {
  auto material = Read(MaterialChunk("m", {Colour(0xA010, 255, 0, 0), Colour(0xA020, 0, 255, 0),
                                           Colour(0xA030, 0, 0, 255)}));
  ExpectColor(material->Ambient->Color, 1, 0, 0, 1);
  ExpectColor(material->Diffuse->Color, 0, 1, 0, 1);
  ExpectColor(material->Specular->Color, 0, 0, 1, 1);
  ExpectColor(material->Emission->Color, 0, 0, 0, 0);
  EXPECT_FALSE(material->DisableTexture || material->SphereMapS || material->SphereMapT);
}

TEST_F(MaterialRead, PercentageRule) {
  uint32_t floatBits;
  const float smallFloat = 1.0e-3f;
  std::memcpy(&floatBits, &smallFloat, 4);
  struct Row {
    const char* name;
    Bytes percentData;  // the data of both percentage chunks
    float shininess;
    float transparency;
  };
  const Row rows[] = {
      {"0", PercentInt(0), 128.0f, 1.0f},
      {"50", PercentInt(50), 64.0f, 0.5f},
      {"100", PercentInt(100), 0.0f, 0.0f},
      {"101 is not clamped", PercentInt(101), -1.28f, -0.01f},
      {"65535", PercentInt(65535), static_cast<float>(128 - 65535 * 1.28), static_cast<float>(1 - 65535 / 100.0)},
      {"a float: its first two bytes", Chunk(0x0031, F32(smallFloat)),
       static_cast<float>(128 - (floatBits & 0xFFFF) * 1.28), static_cast<float>(1 - (floatBits & 0xFFFF) / 100.0)},
      {"one byte: the high byte reads as 0", Chunk(0x0030, U8(50)), 64.0f, 0.5f},
      {"percentage chunk without a nested one", Bytes{}, 128.0f, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto material = Read(MaterialChunk("m", {Chunk(0xA040, row.percentData), Chunk(0xA050, row.percentData),
                                             Colour(0xA010, 255, 255, 255)}));
    EXPECT_EQ(material->Shininess, row.shininess);
    EXPECT_EQ(material->Transparency, row.transparency);
    ExpectColor(material->Ambient->Color, 1, 1, 1, 1);
  }
}

TEST_F(MaterialRead, WithoutShininessOrTransparencyBothStayZero) {
  auto material = Read(MaterialChunk("plain", {Colour(0xA020, 1, 2, 3)}));
  EXPECT_EQ(material->Shininess, 0.0f);
  EXPECT_EQ(material->Transparency, 0.0f);
}

TEST_F(MaterialRead, TextRule) {
  struct Row {
    const char* name;
    Bytes data;
    std::string expected;
  };
  const Row rows[] = {
      {"letters and NUL", Str("abc"), "abc"},
      {"letters without NUL lose the last", Raw("abc"), "ab"},
      {"no data", Bytes{}, ""},
      {"only the NUL", Str(""), ""},
      {"bytes after the NUL are kept", Cat({Str("abc"), Raw("xy")}), std::string("abc\0x", 5)},
      {"no length limit", Str(std::string(1000, 'q')), std::string(1000, 'q')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto material = Read(Chunk(0xAFFF, {Chunk(0xA000, row.data), Colour(0xA010, 0, 0, 255)}));
    EXPECT_EQ(material->Name, row.expected);
    ExpectColor(material->Ambient->Color, 0, 0, 1, 1);
  }
}

TEST_F(MaterialRead, UnknownSubChunksAreSkipped) {
  auto material = Read(MaterialChunk("m", {Chunk(0xA100, Raw("??????")), Chunk(0xA081, Bytes{}),
                                           Chunk(0xA220, {MapFile("bump.bmp")}), Colour(0xA020, 0, 255, 0)}));
  ExpectColor(material->Diffuse->Color, 0, 1, 0, 1);
  // Maps of other kinds are skipped with their file names.
  EXPECT_EQ(material->TextureFile, "");
}

TEST_F(MaterialRead, MapFileNameIsReadInAMapAndDirectlyInTheMaterial) {
  struct Row {
    const char* name;
    Bytes material;
    std::string textureFile;
  };
  const Row rows[] = {
      {"inside a texture map", MaterialChunk("m", {TextureMap({Percent(0xA040, 100), MapFile("a.bmp")})}), "a.bmp"},
      {"directly in the material", MaterialChunk("m", {MapFile("b.bmp")}), "b.bmp"},
      {"the last of several", MaterialChunk("m", {MapFile("c.bmp"), TextureMap({MapFile("d.bmp")})}), "d.bmp"},
      {"four maps deep", MaterialChunk("m", {Nested(0xA200, 4, MapFile("e.bmp"))}), "e.bmp"},
      // 32 levels in all, counted from the material read here on its own.
      {"31 maps deep", MaterialChunk("m", {Nested(0xA200, 31, MapFile("f.bmp"))}), "f.bmp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto material = Read(row.material);
    EXPECT_EQ(material->TextureFile, row.textureFile);
  }
}

TEST_F(MaterialRead, MapsNestedBeyondTheBoundAreSkippedWhole) {
  for (const int levels : {32, 5000}) {
    SCOPED_TRACE(levels);
    auto material = Read(MaterialChunk("m", {Nested(0xA200, levels, MapFile("deep.bmp")), Colour(0xA020, 0, 0, 255)}));
    EXPECT_EQ(material->TextureFile, "");
    EXPECT_EQ(material->Name, "m");
    ExpectColor(material->Diffuse->Color, 0, 0, 1, 1);
    EXPECT_TRUE(Messages.Messages.empty());
  }
}

TEST_F(MaterialRead, MapFileNameLoadsTheTextureAtOnce) {
  Files.Add("tex.bmp", TinyBmp());
  auto material = Read(MaterialChunk("m", {TextureMap({MapFile("tex.bmp")})}));
  EXPECT_EQ(material->TextureFile, "tex.bmp");
  EXPECT_TRUE(material->HasTexture);
  EXPECT_EQ(material->TextureId, 1u);  // the recorder's first texture name
  EXPECT_TRUE(Messages.Messages.empty());
}

TEST_F(MaterialRead, TextureThatCannotBeLoadedLeavesTheNameAndNoTexture) {
  Files.Add("good.bmp", TinyBmp());
  struct Row {
    const char* name;
    std::string file;
  };
  // A map file name with bytes after its NUL ends in no known extension.
  for (const Row& row : {Row{"missing file", "missing.bmp"}, Row{"unknown extension", "picture.png"}}) {
    SCOPED_TRACE(row.name);
    glrecord::Reset();
    auto material = Read(MaterialChunk("m", {MapFile("good.bmp"), MapFile(row.file)}));
    EXPECT_EQ(material->TextureFile, row.file);
    EXPECT_FALSE(material->HasTexture);
    EXPECT_EQ(material->TextureId, 1u);  // the name the good map made stays
  }
  auto trailing = Read(MaterialChunk("m", {Chunk(0xA300, Cat({Str("good.bmp"), Raw("junk")}))}));
  EXPECT_EQ(trailing->TextureFile, std::string("good.bmp\0jun", 12));
  EXPECT_FALSE(trailing->HasTexture);
}

// A texture reader that raises (a TGA file shorter than its header) costs the
// texture only: one box naming the file and the reason, and the load goes on
// to the end, normals included.
TEST_F(MaterialRead, RaisedTextureErrorIsReportedOnceAndTheLoadGoesOn) {
  Files.Add("good.bmp", TinyBmp());
  Files.Add("broken.tga", Raw("TGA"));
  const Bytes file = Model3ds({MaterialChunk("paint", {Colour(0xA020, 255, 0, 0), MapFile("good.bmp"),
                                                       TextureMap({MapFile("broken.tga")}), Percent(0xA040, 50)}),
                               NamedObject("box", {Mesh({VertexList({0, 0, 0, 1, 0, 0, 0, 1, 0}),
                                                         FaceList({0, 1, 2}, {MaterialGroup("paint", {0})})})})});
  ASSERT_TRUE(Load(file));
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Texture Error");
  EXPECT_EQ(Messages.Messages[0].Text.rfind("Couldn't load texture \"broken.tga\": ", 0), 0u)
      << Messages.Messages[0].Text;
  EXPECT_GT(Messages.Messages[0].Text.size(), std::string("Couldn't load texture \"broken.tga\": ").size());

  const T3DObject& box = Only();
  EXPECT_EQ(box.Material->TextureFile, "broken.tga");
  EXPECT_FALSE(box.Material->HasTexture);
  EXPECT_EQ(box.Material->TextureId, 1u);  // the good texture's name is kept
  EXPECT_EQ(box.Material->Shininess, 64.0f);  // read after the broken map
  ExpectColor(box.Material->Diffuse->Color, 1, 0, 0, 1);
  ASSERT_EQ(box.Normals.size(), 3u);
  EXPECT_EQ(box.Normals[0].Y, 1.0f);
  EXPECT_EQ(Model.MaterialCount(), 0);
  EXPECT_EQ(Files.OpenCount(), 0);
}

// Byte accounting: nested colour sub-chunks after the first are met by the
// material's own loop, and the material still comes out consumed exactly.
TEST_F(MaterialRead, ExtraNestedSubChunksAreCountedByTheMaterialLoop) {
  const Bytes diffuse = Chunk(0xA020, {Color24(1, 2, 3), Chunk(0x0012, Bytes{4, 5, 6})});
  const Bytes material = MaterialChunk("m", {diffuse, Chunk(0xA040, {PercentInt(10), PercentInt(20)})});
  THandRead hand(Files, material);
  TMaterial read;
  read.ReadChunks(hand.Chunk());
  EXPECT_EQ(hand.Chunk().BytesRead, hand.Chunk().Length);
  EXPECT_EQ(hand.Position(), static_cast<int64_t>(material.size()));
  EXPECT_EQ(read.Shininess, static_cast<float>(128 - 10 * 1.28));
}

TEST_F(MaterialRead, ReadSubChunkDataStoresAtMostCapacityAndConsumesTheNestedChunk) {
  struct Row {
    const char* name;
    Bytes nested;
    int32_t capacity;
    Bytes expected;  // the destination afterwards, which starts as 0xEE bytes
  };
  const Row rows[] = {
      {"longer than the destination", Chunk(0x0011, Bytes{1, 2, 3, 4, 5}), 3, Bytes{1, 2, 3, 0xEE}},
      {"shorter than the destination", Chunk(0x0011, Bytes{1}), 3, Bytes{1, 0xEE, 0xEE, 0xEE}},
      {"no nested chunk", Bytes{}, 3, Bytes{0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes colour = Chunk(0xA010, row.nested);
    THandRead hand(Files, Cat({colour, Raw("sibling")}));
    TMaterial material;
    Bytes destination(4, 0xEE);
    material.ReadSubChunkData(hand.Chunk(), destination.data(), row.capacity);
    EXPECT_EQ(destination, row.expected);
    EXPECT_EQ(hand.Chunk().BytesRead, static_cast<int32_t>(colour.size()));
    EXPECT_EQ(hand.Position(), static_cast<int64_t>(colour.size()));
  }
}

TEST_F(MaterialRead, CopyFromCopiesTheListedMembersAndSharesTheTexture) {
  TMaterial source;
  source.Name = "src";
  source.TextureFile = "t.bmp";
  source.HasTexture = true;
  source.TextureId = 42;
  source.Ambient->Color = {0.1f, 0.2f, 0.3f, 1};
  source.Diffuse->Color = {0.4f, 0.5f, 0.6f, 1};
  source.Specular->Color = {0.7f, 0.8f, 0.9f, 1};
  source.Emission->Color = {1, 1, 1, 1};
  source.Shininess = 12;
  source.Transparency = 0.25f;
  source.DisableTexture = source.SphereMapS = source.SphereMapT = true;
  glrecord::Reset();
  TMaterial copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.Name, "src");
  EXPECT_EQ(copy.TextureFile, "t.bmp");
  EXPECT_TRUE(copy.HasTexture);
  EXPECT_EQ(copy.TextureId, 42u);
  ExpectColor(copy.Ambient->Color, 0.1f, 0.2f, 0.3f, 1);
  ExpectColor(copy.Diffuse->Color, 0.4f, 0.5f, 0.6f, 1);
  ExpectColor(copy.Specular->Color, 0.7f, 0.8f, 0.9f, 1);
  EXPECT_EQ(copy.Shininess, 12.0f);
  // Not copied: emission, transparency and the three flags.
  ExpectColor(copy.Emission->Color, 0, 0, 0, 0);
  EXPECT_EQ(copy.Transparency, 0.0f);
  EXPECT_FALSE(copy.DisableTexture || copy.SphereMapS || copy.SphereMapT);
  EXPECT_TRUE(glrecord::Calls().empty());
}

// Every prefix of a material chunk ends the reader without reading out of
// bounds, and what a cut leaves is the value of the bytes present: the name
// is the bytes of it present less the last (the NUL of a whole name), and a
// colour whose chunk header is present takes the colour bytes present, the
// missing ones as 0.
TEST_F(MaterialRead, EveryTruncationEnds) {
  Files.Add("t.bmp", TinyBmp());
  const Bytes material =
      MaterialChunk("material", {Colour(0xA010, 10, 20, 30), Chunk(0xA020, {Color24(1, 2, 3), Color24(4, 5, 6)}),
                                 Percent(0xA040, 40), Percent(0xA050, 50), TextureMap({MapFile("t.bmp")})});
  const std::string name = "material";
  const size_t nameData = 6 + 6;                   // after the material's and the name chunk's headers
  const size_t ambient = nameData + name.size() + 1;  // the ambient chunk's header
  const size_t colour = ambient + 6 + 6;           // its nested colour's three bytes
  const uint8_t rgb[3] = {10, 20, 30};
  const TRGBAColor fresh = TMaterial().Ambient->Color;
  for (size_t size = 0; size <= material.size(); ++size) {
    SCOPED_TRACE(size);
    auto read = Read(Bytes(material.begin(), material.begin() + static_cast<long>(size)), size == material.size());
    const size_t namePresent = size > nameData ? std::min(size - nameData, name.size() + 1) : 0;
    EXPECT_EQ(read->Name, name.substr(0, namePresent == 0 ? 0 : namePresent - 1));
    if (size < ambient + 6) {
      ExpectColor(read->Ambient->Color, fresh.R, fresh.G, fresh.B, fresh.A);
      continue;
    }
    float present[3];
    for (size_t i = 0; i < 3; ++i) present[i] = size > colour + i ? rgb[i] * k : 0.0f;
    ExpectColor(read->Ambient->Color, present[0], present[1], present[2], 1);
  }
}

}  // namespace
