// A text edited through its dialog on the sample scene (camera, lights and
// the bevelled text keyed at 0 s and 1 s): the scene stays evaluable at
// every frame time and the movie holds all its frames, after the edit and
// after its undo and redo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/bevel.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "render/view.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "scene/rendersetup.h"
#include "scene/undo.h"
#include "tests/support/moviereader.h"
#include "tests/support/testsupport.h"
#include "tools/sample/sample.h"

namespace {

using testsupport::ScratchDir;

constexpr int kFrames = 16;  // 0 to 1 s at 15 frames per second

// What the dialog is answered with; empty or negative: as it came.
struct Edit {
  const char* name;
  const char* text;
  const char* face;
  int32_t height;
  int16_t bevelKind;  // -1: unchanged
};

const Edit* gEdit = nullptr;

int32_t AnswerEdit(TextDialogRecord* r) {
  if (!gEdit) return 0;
  if (gEdit->text[0]) std::snprintf(r->text, sizeof r->text, "%s", gEdit->text);
  if (gEdit->face[0]) std::snprintf(r->font->font.lfFaceName, sizeof r->font->font.lfFaceName, "%s", gEdit->face);
  if (gEdit->height) r->font->font.lfHeight = gEdit->height;
  if (gEdit->bevelKind >= 0) r->bevel = {gEdit->bevelKind, 1, 0.08f, 0.1f};
  return 1;
}

// The frame times that EngPrepareScene refused, as "i:status" items.
std::string RefusedFrames() {
  std::string out;
  for (int i = 0; i < kFrames; ++i) {
    EngSetCurrentTime((float)i / 15.0f);
    if (EngStatus s = EngPrepareScene()) out += std::to_string(i) + ":" + std::to_string(s) + " ";
  }
  EngSetCurrentTime(0.0f);
  return out;
}

std::string KeyTextAt0(SceneObject* head) {
  EngSetCurrentTime(0.0f);
  char text[kTextMaxLength + 1];
  TextGetKeyText(head, text, sizeof text);
  return text;
}

// Every object of the text group holds a key at both ends of the range.
std::string UnkeyedCharacters(SceneObject* head) {
  std::string out;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o))
    for (float t : {0.0f, 1.0f})
      if (!EngFindKeyAtTime(o->keys, t)) out += std::string((const char*)o->name + 1, o->name[0]) + "@" + std::to_string(t) + " ";
  return out;
}

class SampleTextEdit : public ::testing::TestWithParam<Edit> {
 protected:
  static void SetUpTestSuite() {
    setenv("KINRA3D_CONFIG", config_->path().c_str(), 1);
    started_ = SampleStart(&scene_);
  }
  static void TearDownTestSuite() {
    SampleStop(&scene_);
    delete config_;
    config_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(started_, 0);
    ASSERT_EQ(SampleBuildScene(&scene_), 0) << SampleStepName(scene_.failedStep);
    // The movie small, so that each render is quick.
    ViewRenderBlock block;
    RsGetCurrentBlock(&block);
    block.rect[2] = 30;
    block.rect[3] = 40;
    RsSetCurrentBlock(&block);
  }
  void TearDown() override {
    gObjEditHooks.textDlgRun = nullptr;
    gEdit = nullptr;
    SampleCloseScene(&scene_);
  }
  // The render command's status and the frames its movie holds.
  std::string Render(const std::string& name) {
    const std::string path = dir_.file(name + ".avi");
    const int32_t status = SampleRenderMovie(&scene_, path);
    return std::to_string(status) + " " + std::to_string(testsupport::ReadMovieFile(path).frames.size());
  }

  static inline ScratchDir* config_ = new ScratchDir;
  static inline SampleScene scene_;
  static inline int32_t started_ = -1;
  ScratchDir dir_;
};

TEST_P(SampleTextEdit, SceneStaysEvaluableThroughEditUndoAndRedo) {
  const Edit& e = GetParam();
  SceneObject* head = scene_.text;
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(RefusedFrames(), "");
  const std::string before = KeyTextAt0(head);
  const std::string after = e.text[0] ? e.text : before;

  // The dialog opened from a character, as a double click on it does.
  gEdit = &e;
  gObjEditHooks.textDlgRun = AnswerEdit;
  // The edit's own step, whatever the sample's making left on the undo
  // list (which keeps only so many steps).
  UndoReset();
  const int undoBefore = UndoCount();
  ASSERT_EQ(EditChangeObjectType(EngNextLinkedObject(head), 0), 0);
  EXPECT_EQ(UndoCount(), undoBefore + 1);
  EXPECT_EQ(KeyTextAt0(head), after);
  EXPECT_EQ(UnkeyedCharacters(head), "");
  EXPECT_EQ(RefusedFrames(), "");
  EXPECT_EQ(Render("edited"), "0 16");

  UndoUndo();
  EXPECT_EQ(KeyTextAt0(head), before);
  EXPECT_EQ(UnkeyedCharacters(head), "");
  EXPECT_EQ(RefusedFrames(), "");
  EXPECT_EQ(Render("undone"), "0 16");

  UndoRedo();
  EXPECT_EQ(KeyTextAt0(head), after);
  EXPECT_EQ(UnkeyedCharacters(head), "");
  EXPECT_EQ(RefusedFrames(), "");
  EXPECT_EQ(Render("redone"), "0 16");
}

const Edit kEdits[] = {
    {"OkUnchanged", "", "", 0, -1},
    {"Longer", "KINRA 3D!", "", 0, -1},
    {"Shorter", "%A%", "DejaVu Sans", 0, -1},
    {"OtherFace", "", "DejaVu Serif", 0, -1},
    {"OtherSize", "", "", -40, -1},
    {"OtherBevel", "", "", 0, kBevelConvexRound},
};

INSTANTIATE_TEST_SUITE_P(Edits, SampleTextEdit, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& i) { return std::string(i.param.name); });

}  // namespace
