// The halftone screen dialog: the angle rounded to millionths of a degree,
// the first type's reset that reaches the caller even after Cancel, a
// procedure that is gone, the procedures of the library and the context
// notices.
#include <gtest/gtest.h>

#include "color/ui/clrdlg.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

class HalftoneTest : public DialogTest {
 protected:
  // Borrows Edit's step runner for another dialog: the last argument replaces the call that opens
  // the dialog, and the colour record just fills its parameter. The caller's spec goes straight to
  // the dialog, so changes can be checked after the return.
  int Run(ScreenSpec* spec, std::vector<std::function<void()>> steps) {
    ColourRecord unused{};
    return Edit(&unused, std::move(steps), nullptr, [&] { return CDGScreenDialog(owner_, spec, FALSE, TRUE); });
  }
  static double Value(int id, UNIT_KIND kind) { return NbxGetValue(Dialog(), id, kind); }
  // LB_GETCURSEL gives -1 when no line is selected, which the test with the missing procedure
  // relies on.
  static int Selected() { return int(SendDlgItemMessageA(Dialog(), 11, LB_GETCURSEL, 0, 0)); }
  static void Select(int line) {
    SendDlgItemMessageA(Dialog(), 11, LB_SETCURSEL, WPARAM(line), 0);
    // LB_SETCURSEL sends no notification of its own, so the dialog would not learn of the new line
    // without this message.
    SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(11, LBN_SELCHANGE), 0);
  }
};

TEST_F(HalftoneTest, TheAngleIsStoredInMillionthsRoundedHalfAwayFromZero) {
  struct Case {
    double degrees;
    int32_t stored;
  } cases[] = {{-12.5, -12500000}, {30, 30000000}, {0.5, 500000}, {-359.9, -359900000}};
  // -359.9 has no exact binary form, so its product with a million can land just beside the whole
  // number; cutting it off could store -359899999.
  for (const Case& k : cases) {
    ScreenSpec spec{1, 0, 0, 45000000, 80, 0};
    Run(&spec, {[&] {
                  NbxSetValue(Dialog(), 16, k.degrees, UNIT_DEGREE);
                  Command(IDOK);
                }});
    EXPECT_EQ(spec.angle, k.stored) << k.degrees;
    EXPECT_EQ(spec.frequency, 80);
    EXPECT_EQ(spec.type, 1);
  }
}

TEST_F(HalftoneTest, TheFirstTypeResetsTheCopyAtOnceAndGreysTheFields) {
  ScreenSpec spec{2, 0, 7, 10000000, 120, 0};
  bool frequencyEnabled = true, titleEnabled = true;
  double angle = 0, frequency = 0;
  HWND screen = nullptr;
  Run(&spec, {[&] {
                // Kept because the notices are compared with this handle after the dialog has
                // closed.
                screen = Dialog();
                EXPECT_EQ(Selected(), 2);
                Select(0);
                frequencyEnabled = IsWindowEnabled(GetDlgItem(Dialog(), 12)) != 0;
                titleEnabled = IsWindowEnabled(GetDlgItem(Dialog(), 13)) != 0;
                angle = Value(16, UNIT_DEGREE);
                frequency = Value(12, UNIT_INTEGER);
                Command(IDCANCEL);
              }});
  EXPECT_FALSE(frequencyEnabled);
  EXPECT_FALSE(titleEnabled);
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(frequency, 60);
  // The record came in with type 2, angle 10000000 and frequency 120; the reset values here show
  // that Cancel does not bring those back.
  EXPECT_EQ(spec.type, 0);
  EXPECT_EQ(spec.frequency, 60);
  EXPECT_EQ(spec.angle, 45000000);
  EXPECT_EQ(spec.word, 0u);
  std::vector<Note> notes = Notes(kClrDlgContextMessage);
  // One notice carries the dialog's handle and the screen context, the second a context of 0. The
  // count is asserted first because both elements are indexed below.
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].wParam, WPARAM(screen));
  EXPECT_EQ(notes[0].lParam, kClrDlgScreenContext);
  EXPECT_EQ(notes[1].lParam, 0);
}

TEST_F(HalftoneTest, ProceduresOfTheLibraryAreListedAndAGoneOneSelectsNothing) {
  ClrUiProcLibHooks hooks{};
  // The lambda captures nothing, so it converts to a plain function pointer; the callback's own
  // data travels through value and must be passed on unchanged.
  hooks.enumerate = [](int kinds, int (*callback)(WORD, const char*, uintptr_t), uintptr_t value) {
    EXPECT_EQ(kinds, 2);
    callback(501, "Lines", value);
    callback(502, "Dots", value);
    return 2;
  };
  // Takes an index among the procedures, not a list line: 0 gives 501 and 1 gives 502.
  hooks.findByIndex = [](int, int n) -> WORD { return WORD(501 + n); };
  ClrUiSetProcLibHooks(&hooks);
  ScreenSpec chosen{3, 0, 0, 0, 60, 502};
  int selected = -1, count = 0;
  Run(&chosen, {[&] {
                  selected = Selected();
                  count = int(SendDlgItemMessageA(Dialog(), 11, LB_GETCOUNT, 0, 0));
                  Select(3);
                  Command(IDOK);
                }});
  EXPECT_EQ(selected, 4);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(chosen.type, 3);
  EXPECT_EQ(chosen.procedure, 501);

  ScreenSpec gone{3, 0, 0, 0, 60, 999};
  Run(&gone, {[&] {
                selected = Selected();
                Command(IDCANCEL);
              }});
  EXPECT_EQ(selected, -1);
  // Unset before the last run, which needs an empty library, and before the local hooks go out of
  // scope.
  ClrUiSetProcLibHooks(nullptr);

  // Unset, the library holds no procedures.
  ScreenSpec plain{3, 0, 0, 0, 60, 502};
  Run(&plain, {[&] {
                 count = int(SendDlgItemMessageA(Dialog(), 11, LB_GETCOUNT, 0, 0));
                 Command(IDCANCEL);
               }});
  EXPECT_EQ(count, 3);
}

TEST_F(HalftoneTest, TheColourDialogOpensItForASpotInkWithAScreen) {
  // The ink palette has to exist before spot entry 0 can be fetched from it.
  ASSERT_TRUE(PalBuildInkPalette(Ui()));
  ColourRecord ink{};
  ASSERT_TRUE(PalGetEntry(Ui(), PAL_TYPE_SPOT, 0, &ink, nullptr, 0));
  ink.paletteType = PAL_TYPE_SPOT;
  ScreenSpec screen{1, 0, 0, 0, 90, 0};
  // The command is posted, not sent: a sent one would keep the first step inside the screen dialog
  // until that closed. The second step then finds the screen dialog as Dialog(), and the third
  // closes the colour dialog.
  ASSERT_EQ(Edit(&ink,
                 {[] { PostMessageA(Dialog(), WM_COMMAND, CDM_SCREEN, 0); },
                  [] {
                    NbxSetValue(Dialog(), 12, 133, UNIT_INTEGER);
                    Command(IDOK);  // the screen dialog
                  },
                  [] { Command(IDOK); }},
                 &screen),
            1);
  // The frequency goes from 90 to 133 once both dialogs are left with OK.
  EXPECT_EQ(screen.frequency, 133);
}

}  // namespace
}  // namespace clruitest
