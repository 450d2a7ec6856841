// Drawing mesh objects as recorded OpenGL calls: the per-corner stream, the
// bounding box, the brackets of transforms and selection names, and objects
// whose indices run past their arrays.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "GlRecorder.h"
#include "Unit3DS.h"

namespace {

using TCalls = std::vector<std::string>;

// Vertex k of the triangle below is sent as kNormal[k], kTexCoord[k] or
// kColour, then kVertex[k].
const std::string kNormal[] = {"glNormal3f(0, 0, 1)", "glNormal3f(0, 1, 0)", "glNormal3f(1, 0, 0)"};
const std::string kTexCoord[] = {"glTexCoord2f(0.25, 0.5)", "glTexCoord2f(0.75, 0)", "glTexCoord2f(1, 1)"};
const std::string kVertex[] = {"glVertex3f(1, 2, 3)", "glVertex3f(4, 5, 6)", "glVertex3f(7, 8, 9)"};
// glColor3f carries only the diffuse RGB; the 0.125 alpha set by FillTriangle is never sent.
const std::string kColour = "glColor3f(0.25, 0.5, 0.75)";
// Sent in place of a normal, or of a texture coordinate, that is missing for a vertex.
const std::string kZeroNormal = "glNormal3f(0, 0, 0)";
const std::string kZeroTexCoord = "glTexCoord2f(0, 0)";

// Three vertices, each with its own normal and texture coordinate, and the
// face (2, 0, 1); filled by hand as code using the model classes would.
void FillTriangle(T3DObject& Object) {
  // Id 5 becomes the selection name in glPushName(5).
  Object.Id = 5;
  Object.Vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  Object.Normals = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  Object.TexCoords = {{0.25f, 0.5f}, {0.75f, 0.0f}, {1.0f, 1.0f}};
  // One face whose corners are vertices 2, 0 and 1, in that order, so the expected stream starts
  // with vertex 2.
  Object.Faces = {{2, 0, 1}};
  Object.VertexCount = 3;
  Object.TexCoordCount = 3;
  Object.FaceCount = 1;
  Object.Material->Diffuse->Color = {0.25f, 0.5f, 0.75f, 0.125f};
}

// Exact capacities, so that AddressSanitizer sees any read past an array.
void Shrink(T3DObject& Object) {
  // Without shrinking, a vector's spare capacity would let a read past its size go unnoticed by
  // AddressSanitizer.
  Object.Vertices.shrink_to_fit();
  Object.Normals.shrink_to_fit();
  Object.TexCoords.shrink_to_fit();
  Object.Faces.shrink_to_fit();
}

// The expected calls for an untextured material: normal, diffuse colour, then vertex, for each
// corner.
TCalls Untextured(std::initializer_list<int> Corners) {
  TCalls calls;
  for (int k : Corners) calls.insert(calls.end(), {kNormal[k], kColour, kVertex[k]});
  return calls;
}

// The expected calls for a textured material: the texture coordinate takes the colour's place.
TCalls Textured(std::initializer_list<int> Corners) {
  TCalls calls;
  for (int k : Corners) calls.insert(calls.end(), {kNormal[k], kTexCoord[k], kVertex[k]});
  return calls;
}

TCalls Join(TCalls Head, const TCalls& Tail) {
  Head.insert(Head.end(), Tail.begin(), Tail.end());
  return Head;
}

// The calls strictly between the first glBegin of the object's own primitive
// and the glEnd that follows it.
TCalls Corners(const TCalls& Calls, const std::string& Begin = "glBegin(GL_TRIANGLES)") {
  const auto begin = std::find(Calls.begin(), Calls.end(), Begin);
  // A missing primitive returns a marker instead of an empty list, so it cannot falsely match rows
  // that expect no corners.
  if (begin == Calls.end()) return {"<no " + Begin + ">"};
  // Without a glEnd the slice runs to the end of the calls.
  const auto end = std::find(begin, Calls.end(), "glEnd()");
  return TCalls(begin + 1, end);
}

// The calls from the first occurrence of First to the end.
TCalls From(const TCalls& Calls, const std::string& First) {
  // If First never occurs, the result is empty.
  return TCalls(std::find(Calls.begin(), Calls.end(), First), Calls.end());
}

class ObjectDraw : public ::testing::Test {
 protected:
  void SetUp() override { glrecord::Reset(); }
  const TCalls& DrawOnce(T3DObject& Object) {
    // Capacities are trimmed before drawing, and the recorder is cleared so that only this draw's
    // calls are returned.
    Shrink(Object);
    glrecord::Reset();
    Object.Draw();
    return glrecord::Calls();
  }
};

TEST_F(ObjectDraw, EachCornerSendsNormalThenTexCoordOrColourThenVertex) {
  struct TCase {
    const char* Name;
    bool HasTexture;
    bool DisableTexture;
    TCalls Expected;
  };
  // The stream follows HasTexture alone: a texture switched off still sends
  // texture coordinates and no colour.
  const TCase cases[] = {
      {"untextured: diffuse RGB without alpha", false, false, Untextured({2, 0, 1})},
      {"textured", true, false, Textured({2, 0, 1})},
      {"textured but disabled", true, true, Textured({2, 0, 1})},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    T3DObject object;
    FillTriangle(object);
    object.Material->HasTexture = row.HasTexture;
    object.Material->DisableTexture = row.DisableTexture;
    // A texture name is set in every row, but From starts at glPushName, so the material's bind
    // call is outside the compared part.
    object.Material->TextureId = 2;
    const TCalls& calls = DrawOnce(object);
    // From skips the material calls that come before the selection name.
    EXPECT_EQ(From(calls, "glPushName(5)"),
              Join(Join({"glPushName(5)", "glBegin(GL_TRIANGLES)"}, row.Expected), {"glEnd()", "glPopName()"}));
    // Each glPushName is matched by a glPopName.
    EXPECT_EQ(glrecord::NameDepth(), 0);
  }
}

TEST_F(ObjectDraw, FacesAndCornersGoInIndexOrderAndSharedVerticesRepeat) {
  T3DObject object;
  FillTriangle(object);
  // The third face names vertex 1 twice; each corner is still sent in full, with no sharing.
  object.Faces = {{2, 0, 1}, {0, 1, 2}, {1, 1, 0}};
  object.FaceCount = 3;
  EXPECT_EQ(Corners(DrawOnce(object)), Untextured({2, 0, 1, 0, 1, 2, 1, 1, 0}));
}

TEST_F(ObjectDraw, PrimitiveFollowsRenderModeWithTheSameCornerStream) {
  const struct {
    uint8_t Mode;
    const char* Begin;
  } cases[] = {{rmTriangles, "glBegin(GL_TRIANGLES)"}, {rmLines, "glBegin(GL_LINES)"}, {rmPoints, "glBegin(GL_POINTS)"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.Begin);
    T3DObject object;
    FillTriangle(object);
    // Only the glBegin primitive changes; the corner stream is the same for all three modes.
    object.SetRenderMode(row.Mode);
    EXPECT_EQ(Corners(DrawOnce(object), row.Begin), Untextured({2, 0, 1}));
  }
}

TEST_F(ObjectDraw, FreshMaterialAndNoFacesGiveMaterialNameAndAnEmptyPrimitive) {
  T3DObject object;
  object.Id = 1;
  // A fresh object with no box and no transforms: the material calls, then an empty primitive
  // under its name.
  EXPECT_EQ(DrawOnce(object), (TCalls{
                                  "glMaterialfv(GL_FRONT, GL_AMBIENT, [0, 0, 0, 0])",
                                  "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0, 0, 0, 0])",
                                  "glMaterialfv(GL_FRONT, GL_SPECULAR, [0, 0, 0, 0])",
                                  "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 0, 0, 0])",
                                  "glMaterialfv(GL_FRONT, GL_SHININESS, [0])",
                                  "glDisable(GL_TEXTURE_GEN_T)",
                                  "glDisable(GL_TEXTURE_GEN_S)",
                                  "glDisable(GL_TEXTURE_2D)",
                                  "glPushName(1)",
                                  "glBegin(GL_TRIANGLES)",
                                  "glEnd()",
                                  "glPopName()",
                              }));
}

TEST_F(ObjectDraw, BoundingBoxIsFourClosedGreenLoopsUnlitBeforeTheMaterial) {
  T3DObject object;
  object.Id = 2;
  object.ShowBoundingBox = true;
  object.Material->HasTexture = true;
  object.Material->TextureId = 9;
  // Set by hand and not consistent with each other, so the expected corners
  // show which corner comes from MaxPoint - Size and which from MinPoint.
  object.MaxPoint = {4, 5, 6};
  object.MinPoint = {-1, -2, -3};
  // x0 = 4 - 1 = 3, y0 = 5 - 2 = 3 and z0 = 6 - 4 = 2. MinPoint gives only ym, which only the
  // bottom loop uses.
  object.Size = {1, 2, 4};
  // x1 = 4, x0 = 3, y1 = 5, y0 = 3, ym = -2, z1 = 6, z0 = 2.
  const TCalls expected = {
      "glDisable(GL_TEXTURE_2D)",
      "glDisable(GL_LIGHTING)",
      "glColor3ub(0, 255, 0)",
      "glBegin(GL_LINE_STRIP)",  // top
      "glVertex3f(4, 5, 6)",
      "glVertex3f(3, 5, 6)",
      "glVertex3f(3, 5, 2)",
      "glVertex3f(4, 5, 2)",
      "glVertex3f(4, 5, 6)",
      "glEnd()",
      "glBegin(GL_LINE_STRIP)",  // side at x1
      "glVertex3f(4, 5, 6)",
      "glVertex3f(4, 3, 6)",
      "glVertex3f(4, 3, 2)",
      "glVertex3f(4, 5, 2)",
      "glVertex3f(4, 5, 6)",
      "glEnd()",
      "glBegin(GL_LINE_STRIP)",  // bottom, at MinPoint.Y
      "glVertex3f(4, -2, 6)",
      "glVertex3f(3, -2, 6)",
      "glVertex3f(3, -2, 2)",
      "glVertex3f(4, -2, 2)",
      "glVertex3f(4, -2, 6)",
      "glEnd()",
      "glBegin(GL_LINE_STRIP)",  // side at x0
      "glVertex3f(3, 5, 6)",
      "glVertex3f(3, 3, 6)",
      "glVertex3f(3, 3, 2)",
      "glVertex3f(3, 5, 2)",
      "glVertex3f(3, 5, 6)",
      "glEnd()",
      "glEnable(GL_LIGHTING)",
      "glMaterialfv(GL_FRONT, GL_AMBIENT, [0, 0, 0, 0])",
      "glMaterialfv(GL_FRONT, GL_DIFFUSE, [0, 0, 0, 0])",
      "glMaterialfv(GL_FRONT, GL_SPECULAR, [0, 0, 0, 0])",
      "glMaterialfv(GL_FRONT, GL_EMISSION, [0, 0, 0, 0])",
      "glMaterialfv(GL_FRONT, GL_SHININESS, [0])",
      "glDisable(GL_TEXTURE_GEN_T)",
      "glDisable(GL_TEXTURE_GEN_S)",
      "glEnable(GL_TEXTURE_2D)",  // the material, not the box, decides texturing
      "glBindTexture(GL_TEXTURE_2D, 9)",
      "glPushName(2)",
      "glBegin(GL_TRIANGLES)",
      "glEnd()",
      "glPopName()",
  };
  // Lighting is turned off for the green box and back on before the material, and texturing is off
  // during the box even though the material is textured.
  EXPECT_EQ(DrawOnce(object), expected);
}

TEST_F(ObjectDraw, BoundingBoxOfAZeroExtentCollapsesToAPoint) {
  T3DObject object;
  object.ShowBoundingBox = true;
  const TCalls& calls = DrawOnce(object);
  // Four loops of five points make 20 vertices, all at the origin. With no faces, every glVertex3f
  // comes from the box.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glBegin(GL_LINE_STRIP)"), 4);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "glVertex3f(0, 0, 0)"), 20);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glVertex3f", 0) == 0; }),
            20);
}

TEST_F(ObjectDraw, TransformsBracketEverythingElseAndBalanceTheStack) {
  T3DObject object;
  FillTriangle(object);
  object.ShowBoundingBox = true;
  // The rotation is disabled, so it must add neither a push nor a rotate call.
  object.Transforms->Add(tkTranslate, 1, 2, 3);
  object.Transforms->Add(tkRotate, 0, 0, 1, 90)->Enabled = false;
  object.Transforms->Add(tkScale, 2, 2, 2);
  const TCalls& calls = DrawOnce(object);
  // Everything of the object, the box included, lies between the list's
  // saves and restores.
  const auto box = std::find(calls.begin(), calls.end(), "glDisable(GL_TEXTURE_2D)");
  // One push for the list itself, then a push before each enabled transform. The disabled rotate
  // adds nothing, which makes three pushes in all.
  EXPECT_EQ(TCalls(calls.begin(), box), (TCalls{"glPushMatrix()", "glPushMatrix()", "glTranslatef(1, 2, 3)",
                                                "glPushMatrix()", "glScalef(2, 2, 2)"}));
  const auto popName = std::find(calls.begin(), calls.end(), "glPopName()");
  ASSERT_NE(popName, calls.end());
  // The three pops come after everything else, one for each push, so the matrix stack ends where
  // it began.
  EXPECT_EQ(TCalls(popName + 1, calls.end()), (TCalls{"glPopMatrix()", "glPopMatrix()", "glPopMatrix()"}));
  EXPECT_EQ(glrecord::MatrixDepth(), 0);
  EXPECT_EQ(Corners(calls), Untextured({2, 0, 1}));
}

TEST_F(ObjectDraw, DisabledTransformListIssuesNoMatrixCalls) {
  T3DObject object;
  FillTriangle(object);
  object.Transforms->Add(tkTranslate, 1, 2, 3);
  object.Transforms->Enabled = false;
  const TCalls& calls = DrawOnce(object);
  // With the whole list disabled, the first call is the material's, with no push or translate
  // before it.
  EXPECT_EQ(calls.front(), "glMaterialfv(GL_FRONT, GL_AMBIENT, [0, 0, 0, 0])");
  EXPECT_EQ(calls.back(), "glPopName()");
}

// Objects whose arrays do not fit together: faces naming missing vertices are
// left out whole; a corner without a normal sends a zero normal and, with a
// textured material, one without a texture coordinate sends (0, 0).
TEST_F(ObjectDraw, IndicesPastTheArraysAreNeverRead) {
  struct TCase {
    const char* Name;
    std::function<void(T3DObject&)> Setup;
    TCalls Expected;
  };
  const TCase cases[] = {
      {"face naming a missing vertex is left out whole",
       [](T3DObject& O) {
         // The middle face names vertex 3, which does not exist, so all three of its corners are
         // dropped and the faces on each side are kept.
         O.Faces = {{2, 0, 1}, {0, 3, 1}, {1, 2, 0}};
         O.FaceCount = 3;
       },
       Untextured({2, 0, 1, 1, 2, 0})},
      {"index 65535",
       [](T3DObject& O) {
         // Both faces name the missing vertex 65535, so the primitive is empty.
         O.Faces = {{65535, 0, 1}, {0, 1, 65535}};
         O.FaceCount = 2;
       },
       {}},
      {"no vertices at all",
       [](T3DObject& O) {
         // With no vertices, every face index is out of range.
         O.Vertices.clear();
         O.Normals.clear();
         O.TexCoords.clear();
         O.VertexCount = 0;
       },
       {}},
      {"normals not computed",
       [](T3DObject& O) { O.Normals.clear(); },
       {kZeroNormal, kColour, kVertex[2], kZeroNormal, kColour, kVertex[0], kZeroNormal, kColour, kVertex[1]}},
      {"normals for the first two vertices only",
       [](T3DObject& O) { O.Normals.resize(2); },
       {kZeroNormal, kColour, kVertex[2], kNormal[0], kColour, kVertex[0], kNormal[1], kColour, kVertex[1]}},
      {"textured material, no texture coordinates",
       [](T3DObject& O) {
         O.Material->HasTexture = true;
         // A textured material with no texture coordinates sends (0, 0) at every corner.
         O.TexCoords.clear();
         O.TexCoordCount = 0;
       },
       {kNormal[2], kZeroTexCoord, kVertex[2], kNormal[0], kZeroTexCoord, kVertex[0], kNormal[1], kZeroTexCoord,
        kVertex[1]}},
      {"textured material, one texture coordinate",
       [](T3DObject& O) {
         O.Material->HasTexture = true;
         // Only vertex 0 keeps its coordinate; corners for vertices 2 and 1 get (0, 0).
         O.TexCoords.resize(1);
         O.TexCoordCount = 1;
       },
       {kNormal[2], kZeroTexCoord, kVertex[2], kNormal[0], kTexCoord[0], kVertex[0], kNormal[1], kZeroTexCoord,
        kVertex[1]}},
      {"untextured material, no texture coordinates",
       [](T3DObject& O) {
         // An untextured material does not use texture coordinates, so having none changes
         // nothing.
         O.TexCoords.clear();
         O.TexCoordCount = 0;
       },
       Untextured({2, 0, 1})},
      {"FaceCount beyond the face array",
       [](T3DObject& O) { O.FaceCount = 4; },
       Untextured({2, 0, 1})},
      {"FaceCount below the face array",
       [](T3DObject& O) {
         // A FaceCount below the face array stops at FaceCount, so the second face is not drawn.
         O.Faces = {{2, 0, 1}, {0, 1, 2}};
         O.FaceCount = 1;
       },
       Untextured({2, 0, 1})},
      {"negative FaceCount",
       [](T3DObject& O) { O.FaceCount = -1; },
       {}},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    T3DObject object;
    FillTriangle(object);
    row.Setup(object);
    const TCalls& calls = DrawOnce(object);
    EXPECT_EQ(Corners(calls), row.Expected);
    // Every case, damaged or not, still runs to the closing glPopName.
    EXPECT_EQ(calls.back(), "glPopName()");
  }
}

class ModelDraw : public ObjectDraw {
 protected:
  T3DModel Model;
};

TEST_F(ModelDraw, InvisibleObjectIssuesNothing) {
  // The object is created through the model, which draws it in Model.Draw.
  T3DObject* object = Model.AddObject();
  FillTriangle(*object);
  object->ShowBoundingBox = true;
  object->Transforms->Add(tkTranslate, 1, 2, 3);
  // An invisible object issues no calls at all, not even its box or transforms.
  object->Visible = false;
  glrecord::Reset();
  Model.Draw();
  EXPECT_TRUE(glrecord::Calls().empty());
}

TEST_F(ModelDraw, VisibleObjectsDrawInIndexOrderUnderTheirOwnNames) {
  for (int i = 0; i < 3; ++i) FillTriangle(*Model.AddObject());
  // Ids are set after FillTriangle, which would otherwise give every object 5.
  for (int i = 0; i < 3; ++i) Model.Objects(i)->Id = i + 1;
  Model.Objects(1)->Visible = false;
  glrecord::Reset();
  Model.Draw();
  TCalls names;
  for (const std::string& call : glrecord::Calls()) {
    // Keeps only the selection-name calls, to check order and pairing across objects.
    if (call.rfind("glPushName", 0) == 0 || call == "glPopName()") names.push_back(call);
  }
  EXPECT_EQ(names, (TCalls{"glPushName(1)", "glPopName()", "glPushName(3)", "glPopName()"}));
  EXPECT_EQ(glrecord::NameDepth(), 0);
}

TEST_F(ModelDraw, EmptyModelIssuesNothing) {
  // A model with no objects issues no GL calls.
  Model.Draw();
  EXPECT_TRUE(glrecord::Calls().empty());
}

}  // namespace
