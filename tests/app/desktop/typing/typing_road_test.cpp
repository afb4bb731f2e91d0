// Accented letters in the running program, typed as on a keyboard with dead
// keys: the program started on the virtual X server (KINRA_TEST_DISPLAY;
// skipped without one) with a dead acute, a dead diaeresis and a Compose
// key on spare keys of the display's layout; File > New, Object > New Text,
// then "Z", dead acute and "e", dead diaeresis and "u", Compose "s" "s",
// and OK.  The saved scene's text object holds "Zéüß" in the program's
// code page.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/shell/sceneframe.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

constexpr unsigned long kDeadAcute = 0xFE51, kDeadDiaeresis = 0xFE57, kMultiKey = 0xFF20;
// "Zéüß" in the program's code page.
const std::string kTyped = "Z\xE9\xFC\xDF";

struct TypingRun : desktop::Road {
  bool keysAdded = false;
  bool savedRead = false;
  std::string savedError;
  std::string text;  // the saved text object's text
  int letters = 0;   // its letter objects

  bool Prepare(xdrive::Driver& x) override {
    keysAdded = x.AddKey(kDeadAcute) && x.AddKey(kDeadDiaeresis) && x.AddKey(kMultiKey);
    return keysAdded || Fail("spare keys for the dead keys");
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    // Only keys drive this road: the pointer rests away from the bars,
    // where no tool tip comes up.
    desktop::PointerToCorner(x);
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdObjectNewText, frame.id, true, &why)) return (void)Fail(why);
    x.Type("Z");
    x.Key(kDeadAcute);
    x.Key('e');
    x.Key(kDeadDiaeresis);
    x.Key('u');
    x.Key(kMultiKey);
    x.Key('s');
    x.Key('s');
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the text dialog's closing");

    std::string path;
    if (!SaveAs(x, bar, frame.id, "typed.k3d", &path)) return;
    savedRead = desktop::LookAtSavedScene(path, &savedError, [&](SceneDoc doc) {
      for (SceneObject* o = (*doc)->sceneRoot; o; o = o->next) {
        if (o->type != kObjText || !text.empty()) continue;
        if (o->keys && (*o->keys)->typeData.text) text = (*o->keys)->typeData.text;
        for (SceneObject* c = o->firstChild; c; c = c->next) ++letters;
      }
    });
    // The program goes with the road (its end is the other roads' to check).
  }
};

#define TYPING_RUN(run) DESKTOP_ROAD(TypingRun, run)

TEST(DesktopTyping, DeadKeysAndComposeTypeAccentedLettersIntoTheText) {
  TYPING_RUN(run);
  ASSERT_TRUE(run->savedRead) << run->savedError;
  EXPECT_EQ(run->text, kTyped);
  EXPECT_GT(run->letters, 0) << "the text's letters";
}

}  // namespace
