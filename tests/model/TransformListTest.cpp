// Transform lists as recorded OpenGL calls: balanced matrix saves, entries in
// index order, disabled lists and entries.
#include <gtest/gtest.h>

#include "GlRecorder.h"
#include "TransformList.h"

namespace {

using Calls = std::vector<std::string>;

// One row entry: kind and values go to Add, and enabled is then set on the item Add returns.
struct TEntry {
  uint8_t kind;
  bool enabled;
  float x, y, z, angle;
};

// The expected Push calls are one outer save for an enabled non-empty list, then for each enabled
// entry a save followed by its transform. A kind with no transform saves and does nothing else.
// Pop pops once per save.
TEST(TransformList, PushAndPopAreBalancedAndInOrder) {
  struct Row {
    const char* name;
    bool listEnabled;
    std::vector<TEntry> entries;
    Calls push;
    Calls pop;
  };
  const Row rows[] = {
      {"empty list: no call", true, {}, {}, {}},
      {"disabled list: no call", false, {{tkTranslate, true, 1, 2, 3, 0}}, {}, {}},
      {"all entries disabled: one save",
       true,
       {{tkTranslate, false, 1, 2, 3, 0}, {tkScale, false, 2, 2, 2, 0}},
       {"glPushMatrix()"},
       {"glPopMatrix()"}},
      {"kind 3 or more: a save without a transform",
       true,
       {{3, true, 1, 2, 3, 4}, {200, true, 1, 2, 3, 4}},
       {"glPushMatrix()", "glPushMatrix()", "glPushMatrix()"},
       {"glPopMatrix()", "glPopMatrix()", "glPopMatrix()"}},
      {"three enabled entries",
       true,
       {{tkTranslate, true, 1, 0, 0, 0}, {tkRotate, true, 0, 0, 1, 90}, {tkScale, true, 2, 3, 4, 0}},
       {"glPushMatrix()", "glPushMatrix()", "glTranslatef(1, 0, 0)", "glPushMatrix()", "glRotatef(90, 0, 0, 1)",
        "glPushMatrix()", "glScalef(2, 3, 4)"},
       {"glPopMatrix()", "glPopMatrix()", "glPopMatrix()", "glPopMatrix()"}},
      {"a disabled entry between enabled ones",
       true,
       {{tkScale, true, 0.5f, 0.5f, 0.5f, 0}, {tkRotate, false, 1, 0, 0, 45}, {tkTranslate, true, 0, -1, 0, 0}},
       {"glPushMatrix()", "glPushMatrix()", "glScalef(0.5, 0.5, 0.5)", "glPushMatrix()", "glTranslatef(0, -1, 0)"},
       {"glPopMatrix()", "glPopMatrix()", "glPopMatrix()"}},
  };
  // Each row gets a fresh list. The recorder is reset after the Adds so only Push's calls are
  // compared, and a depth of 0 after Pop shows the saves are balanced.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto list = std::make_unique<TTransformList>();
    list->Enabled = row.listEnabled;
    for (const TEntry& e : row.entries) list->Add(e.kind, e.x, e.y, e.z, e.angle)->Enabled = e.enabled;
    glrecord::Reset();
    list->Push();
    EXPECT_EQ(glrecord::Calls(), row.push);
    glrecord::Calls().clear();
    list->Pop();
    EXPECT_EQ(glrecord::Calls(), row.pop);
    EXPECT_EQ(glrecord::MatrixDepth(), 0);
  }
}

// Apply saves and applies the transform, and Undo restores it; once Enabled is false, neither
// records a call.
TEST(TransformList, EntriesApplyAndUndoOnlyWhenEnabled) {
  TTransformItem item;
  item.Kind = tkRotate;
  item.Angle = 30;
  item.X = 0;
  item.Y = 1;
  item.Z = 0;
  glrecord::Reset();
  item.Apply();
  item.Undo();
  item.Enabled = false;
  item.Apply();
  item.Undo();
  EXPECT_EQ(glrecord::Calls(), (Calls{"glPushMatrix()", "glRotatef(30, 0, 1, 0)", "glPopMatrix()"}));
}

TEST(TransformList, ConstructionGivesAnEmptyEnabledList) {
  TTransformList list;
  EXPECT_TRUE(list.Enabled);
  EXPECT_EQ(list.Count(), 0);
}

TEST(TransformList, DestructionFreesEveryEntryOnceInIndexOrder) {
  // Static because a local class cannot capture, and the destructor must reach the log.
  static std::vector<int> freed;
  struct TCounted : TTransformItem {
    explicit TCounted(int AIndex) : Index(AIndex) {}
    ~TCounted() override { freed.push_back(Index); }
    int Index;
  };
  freed.clear();
  {
    TTransformList list;
    // This Add overload takes a unique_ptr, so the list owns each entry and frees it when the list
    // is destroyed.
    for (int i = 0; i < 3; ++i) list.Add(std::make_unique<TCounted>(i));
    EXPECT_EQ(list.Count(), 3);
  }
  EXPECT_EQ(freed, (std::vector<int>{0, 1, 2}));
}

}  // namespace
