// The OpenGL state a material sets before an object's faces: its order and
// the texture and sphere-map switches.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "GlRecorder.h"
#include "Material.h"

namespace {

using TCalls = std::vector<std::string>;

// A fresh material sends zero for all four colours and zero shininess, in this order.
const TCalls kFreshColours = {
    "glMaterialfv(GL_FRONT, GL_AMBIENT, [0, 0, 0, 0])",
    "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0, 0, 0, 0])",
    "glMaterialfv(GL_FRONT, GL_SPECULAR, [0, 0, 0, 0])",
    "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 0, 0, 0])",
    "glMaterialfv(GL_FRONT, GL_SHININESS, [0])",
};

TCalls Join(TCalls Head, const TCalls& Tail) {
  Head.insert(Head.end(), Tail.begin(), Tail.end());
  return Head;
}

// Each case applies Setup to a fresh material and lists every GL call that Apply must make.
struct TApplyCase {
  const char* Name;
  std::function<void(TMaterial&)> Setup;
  TCalls Expected;
};

TEST(MaterialApply, IssuesColoursShininessGenerationThenTexturing) {
  // The order is fixed: ambient, diffuse, specular, emission, shininess, then the T generation,
  // the S generation and 2D texturing. Every switch is set either on or off each time.
  const TApplyCase cases[] = {
      {"fresh material: zero colours, everything off", [](TMaterial&) {},
       Join(kFreshColours,
            {"glDisable(GL_TEXTURE_GEN_T)", "glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_2D)"})},
      {"colours and an out-of-range shininess are passed as stored",
       [](TMaterial& M) {
         M.Ambient->Color = {0.125f, 0.25f, 0.375f, 1.0f};
         M.Diffuse->Color = {1.0f, 0.5f, 0.0f, 0.75f};
         M.Specular->Color = {0.0625f, 0.0f, 1.0f, 0.5f};
         M.Emission->Color = {0.0f, 2.0f, -1.0f, 0.25f};
         // OpenGL accepts shininess only from 0 to 128; 200.5 must still be passed unchanged.
         M.Shininess = 200.5f;
       },
       {"glMaterialfv(GL_FRONT, GL_AMBIENT, [0.125, 0.25, 0.375, 1])",
        "glMaterialfv(GL_FRONT, GL_DIFFUSE, [1, 0.5, 0, 0.75])",
        "glMaterialfv(GL_FRONT, GL_SPECULAR, [0.0625, 0, 1, 0.5])",
        "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 2, -1, 0.25])",
        "glMaterialfv(GL_FRONT, GL_SHININESS, [200.5])", "glDisable(GL_TEXTURE_GEN_T)",
        "glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_2D)"}},
      {"each colour goes to its own face and parameter",
       [](TMaterial& M) {
         // Each colour carries its own face and parameter, and changing one of them moves only
         // that colour's call.
         M.Specular->Face = GL_FRONT_AND_BACK;
         M.Emission->Param = GL_AMBIENT_AND_DIFFUSE;
       },
       {"glMaterialfv(GL_FRONT, GL_AMBIENT, [0, 0, 0, 0])", "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0, 0, 0, 0])",
        "glMaterialfv(" + glrecord::EnumName(GL_FRONT_AND_BACK) + ", GL_SPECULAR, [0, 0, 0, 0])",
        "glMaterialfv(GL_FRONT, " + glrecord::EnumName(GL_AMBIENT_AND_DIFFUSE) + ", [0, 0, 0, 0])",
        "glMaterialfv(GL_FRONT, GL_SHININESS, [0])", "glDisable(GL_TEXTURE_GEN_T)", "glDisable(GL_TEXTURE_GEN_S)",
        "glDisable(GL_TEXTURE_2D)"}},
      {"texture: enabled and bound",
       [](TMaterial& M) {
         M.HasTexture = true;
         M.TextureId = 7;
       },
       Join(kFreshColours, {"glDisable(GL_TEXTURE_GEN_T)", "glDisable(GL_TEXTURE_GEN_S)", "glEnable(GL_TEXTURE_2D)",
                            "glBindTexture(GL_TEXTURE_2D, 7)"})},
      {"texture disabled: texturing off, nothing bound",
       [](TMaterial& M) {
         M.HasTexture = true;
         // DisableTexture wins over HasTexture: texturing is turned off and nothing is bound.
         M.DisableTexture = true;
         M.TextureId = 7;
       },
       Join(kFreshColours,
            {"glDisable(GL_TEXTURE_GEN_T)", "glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_2D)"})},
      {"a texture name without HasTexture is not bound", [](TMaterial& M) { M.TextureId = 7; },
       Join(kFreshColours,
            {"glDisable(GL_TEXTURE_GEN_T)", "glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_2D)"})},
      {"sphere map on T only", [](TMaterial& M) { M.SphereMapT = true; },
       Join(kFreshColours, {"glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)", "glEnable(GL_TEXTURE_GEN_T)",
                            "glDisable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_2D)"})},
      {"sphere map on S only", [](TMaterial& M) { M.SphereMapS = true; },
       Join(kFreshColours, {"glDisable(GL_TEXTURE_GEN_T)", "glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)",
                            "glEnable(GL_TEXTURE_GEN_S)", "glDisable(GL_TEXTURE_2D)"})},
      {"both sphere maps and a texture: T, then S, then texturing",
       [](TMaterial& M) {
         M.SphereMapT = true;
         M.SphereMapS = true;
         M.HasTexture = true;
         M.TextureId = 3;
       },
       Join(kFreshColours,
            {"glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)", "glEnable(GL_TEXTURE_GEN_T)",
             "glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP)", "glEnable(GL_TEXTURE_GEN_S)",
             "glEnable(GL_TEXTURE_2D)", "glBindTexture(GL_TEXTURE_2D, 3)"})},
  };
  for (const TApplyCase& row : cases) {
    SCOPED_TRACE(row.Name);
    TMaterial material;
    row.Setup(material);
    glrecord::Reset();
    material.Apply();
    EXPECT_EQ(glrecord::Calls(), row.Expected);
  }
}

TEST(MaterialApply, EveryCallSetsTheWholeStateAgain) {
  // A textured material followed by an untextured one: nothing carries over,
  // and applying the first again binds its own texture anew.
  TMaterial textured;
  textured.HasTexture = true;
  textured.TextureId = 4;
  textured.SphereMapT = true;
  TMaterial plain;
  glrecord::Reset();
  textured.Apply();
  plain.Apply();
  textured.Apply();
  const TCalls& calls = glrecord::Calls();
  // Textured with T: 5 colour calls + 2 for T + 1 S disable + enable + bind = 10. Plain: 5 + 3
  // disables = 8.
  ASSERT_EQ(calls.size(), 10u + 8u + 10u);
  // The middle slice is the plain material's 8 calls, which must match a fresh material exactly.
  const TCalls plainPart(calls.begin() + 10, calls.begin() + 18);
  EXPECT_EQ(plainPart, Join(kFreshColours, {"glDisable(GL_TEXTURE_GEN_T)", "glDisable(GL_TEXTURE_GEN_S)",
                                            "glDisable(GL_TEXTURE_2D)"}));
  // Applying the textured material again binds its texture again, with nothing skipped as
  // unchanged.
  EXPECT_EQ(calls.back(), "glBindTexture(GL_TEXTURE_2D, 4)");
}

}  // namespace
