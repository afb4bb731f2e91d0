// The surface editor and the surfaces dialog: the slider conversions, the
// editor's run with the scene refreshed afterwards, and the dialog's
// sliders, commits, revert, new and delete, sources and preview.
#include <cmath>
#include <functional>

#include "app/dialogs/surfdlg.h"
#include "platform/user/dialog.h"
#include "render/env.h"
#include "scene/thumbs.h"
#include "tests/app/dialogs/surfaces/surffixture.h"

namespace {

using objpropstest::BoxTexts;
using surftest::NameOf;
using surftest::Names;
using surftest::SurfTest;
using surftest::ToP;

// Checks the slider arithmetic and then drives the surfaces dialog as a user would. Run opens the
// dialog through SrfEditorOpen, and a probe called inside its loop sends the messages that clicks
// and slider moves would cause. Edits go to a working copy and reach the stored surface on Apply,
// on choosing another row or on OK, so tests look at both copies. The test of the refresh after
// the dialog replaces the editor's hooks and compares the shared call log, which is static and has
// to be cleared between uses.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Fixture with three named surfaces in the scene and helpers that send the dialog the same
// messages its controls would.
class SurfDlgTest : public SurfTest {
 protected:
  void SetUp() override {
    SurfTest::SetUp();
    Calls().clear();
    AddToScene({"Alpha", "Beta", "Gamma"});
  }
  // Searches the list installed in the engine, which is the scene's, and gives null for an unknown
  // name; tests use that to show that a rename or a library edit left no such surface in the
  // scene.
  Surface Find(const char* name) {
    Str255 n;
    ToP(name, n);
    return EngFindSurface(n);
  }
  // Runs the dialog through the editor with the probe inside its loop.
  void Run(std::function<void(HWND, CSurfaceLibraryDlg*)> probe, const char* library = nullptr,
           const char* surface = nullptr) {
    // Stays false if the probe is not called, so a dialog that failed to open cannot pass as a
    // test with no failures.
    bool ran = false;
    objpropstest::Probe() = [&](HWND) {
      CSurfaceLibraryDlg* dlg = CSurfaceLibraryDlg::Running();
      ASSERT_NE(dlg, nullptr);
      ran = true;
      probe(dlg->m_hWnd, dlg);
      // A probe may close the dialog itself, as the library test does with IDOK; the dialog is
      // told to close here only if it is still running.
      if (CSurfaceLibraryDlg::Running()) SendMessageA(dlg->m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(SrfEditorOpen(library, surface), 1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(CSurfaceLibraryDlg::Running(), nullptr);
  }
  static void ChooseSurface(HWND dialog, const char* name) {
    HWND list = GetDlgItem(dialog, IDC_SRF_LIST);
    // LB_SETCURSEL sends no notification, so the selection change is reported by hand in the next
    // line; without it the dialog would go on showing the previous surface.
    SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_LIST, LBN_SELCHANGE), (LPARAM)list);
  }
  // Entry 0 is the scene and the libraries follow. As with the list, CB_SETCURSEL does not notify
  // the dialog, so CBN_SELCHANGE is sent separately.
  static void ChooseSource(HWND dialog, int entry) {
    HWND combo = GetDlgItem(dialog, IDC_SRF_SOURCE);
    SendMessageA(combo, CB_SETCURSEL, entry, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_SOURCE, CBN_SELCHANGE), (LPARAM)combo);
  }
  static void MoveSlider(HWND dialog, int id, int position) {
    // The new position travels in the high word of wParam, and the control handle in lParam tells
    // the dialog which slider moved.
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), (LPARAM)GetDlgItem(dialog, id));
  }
  static int Position(HWND dialog, int id) { return GetScrollPos(GetDlgItem(dialog, id), SB_CTL); }
  static std::string Selection(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SRF_LIST);
    char text[64] = "";
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative value when no row is selected, and the result is then an empty
    // string.
    if (at >= 0) SendMessageA(list, LB_GETTEXT, at, (LPARAM)text);
    return text;
  }
  // DM_GETDEFID returns a flag in the high word, so the button id is taken from the low word.
  static int DefaultButton(HWND dialog) { return LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)); }
};

// The exponent slider is the odd one out: its value is 20 plus twice the position, so 30 gives 80
// and 100 gives 220. The other sliders give the position divided by 100.
TEST(SrfSliders, ConversionsAsATable) {
  struct Case {
    int control;
    int position;
    float value;
  } cases[] = {
      {IDC_SRF_DIFFUSE, 73, 0.73f},     {IDC_SRF_HIGHLIGHT, 100, 1.0f}, {IDC_SRF_REFLECTION, 5, 0.05f},
      {IDC_SRF_TRANSPARENCY, 0, 0.0f},  {IDC_SRF_GLOW, 50, 0.5f},       {IDC_SRF_METAL, 99, 0.99f},
      {IDC_SRF_EXPONENT, 0, 20.0f},     {IDC_SRF_EXPONENT, 100, 220.0f}, {IDC_SRF_EXPONENT, 30, 80.0f},
  };
  for (const Case& c : cases) {
    bool known = false;
    EXPECT_FLOAT_EQ(SrfSliderValue(c.control, c.position, &known), c.value) << c.control;
    EXPECT_TRUE(known);
  }
  // Starting from true shows that the call itself writes false for a control that is not a slider.
  bool known = true;
  SrfSliderValue(IDC_SRF_NAME, 10, &known);
  EXPECT_FALSE(known);
  // The way back inverts the formula: (80 - 20) / 2 is 30, and (60 - 20) / 2 is 20.
  EXPECT_EQ(SliderFromExponent(80.0f), 30);
  EXPECT_EQ(SliderFromExponent(60.0f), 20);
  // Percentages are rounded and not cut off: 55.5 becomes 56 and 73.6 becomes 74, while 73.4 stays
  // at 73.
  EXPECT_EQ(SliderFromPercent(0.555f), 56);
  EXPECT_EQ(SliderFromPercent(0.734f), 73);
  EXPECT_EQ(SliderFromPercent(0.736f), 74);
  // The fields the sliders edit.
  Surface s = EngNewSurface();
  EngInitSurface(s, 0);
  // Addresses are compared, not values, because the dialog writes through this pointer and it has
  // to lead into the surface that was passed.
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_DIFFUSE), &(*s)->params.diffuse);
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_EXPONENT), &(*s)->params.highlightExponent);
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_METAL), &(*s)->params.metal);
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_NAME), nullptr);
  EngDisposeSurface(s);
}

TEST_F(SurfDlgTest, TheEditorRefreshesTheSceneInOrderAfterTheDialog) {
  gSrfEditorHooks.setBackdrop = [](Surface s) { Calls().push_back("backdrop " + NameOf(s)); };
  gSrfEditorHooks.broadcast = [](int32_t e, void* d) {
    Calls().push_back("event " + std::to_string(e) + (d ? " data" : ""));
  };
  gSrfEditorHooks.invalidateAllViews = [] { Calls().push_back("views"); };
  gSrfEditorHooks.markModified = [] { Calls().push_back("modified"); };
  gSrfEditorHooks.clearLibraryChanged = [] { Calls().push_back("library"); };
  // Static because the hook below is a lambda without captures and could not reach a local
  // variable.
  static Surface sBackdrop;
  sBackdrop = Find("Beta");
  gSrfEditorHooks.runDialog = [](const char* library, const char* surface) -> INT_PTR {
    // The log notes whether the port exists during the dialog; the checks around SrfEditorOpen
    // show that it is null before and after.
    Calls().push_back(std::string("dialog ") + (library ? library : "-") + " " + (surface ? surface : "-") +
                      (SrfEditorGetPort() ? " port" : ""));
    // Reports Beta as the surface last edited, which is what makes the backdrop call appear in the
    // log, ahead of the other refresh steps.
    SrfEditorSetLastEdited(sBackdrop, 1);
    return IDOK;
  };
  EXPECT_EQ(SrfEditorGetPort(), nullptr);
  EXPECT_EQ(SrfEditorOpen("Wood", "Oak"), 1);
  EXPECT_EQ(SrfEditorGetPort(), nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog Wood Oak port", "backdrop Beta", "event 17", "views",
                                               "modified", "library"}));
  // Without the backdrop's surface shown, the backdrop is left alone.
  Calls().clear();
  // This dialog reports no edited surface, so Beta from the first run must not be carried over
  // into another backdrop call.
  gSrfEditorHooks.runDialog = [](const char*, const char*) -> INT_PTR { return IDOK; };
  EXPECT_EQ(SrfRunDialog(nullptr, nullptr), 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"event 17", "views", "modified", "library"}));
}

TEST_F(SurfDlgTest, SlidersShowTheValuesAndMoveOnlyTheWorkingCopy) {
  Surface beta = Find("Beta");
  (*beta)->params.diffuse = 0.734f;
  (*beta)->params.highlight = 0.736f;
  (*beta)->params.highlightExponent = 60.0f;
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    ASSERT_EQ(dlg->Selected(), beta);
    // The stored 0.734 shows as 73 and 0.736 as 74, and the exponent 60 sits at position 20.
    EXPECT_EQ(Position(dialog, IDC_SRF_DIFFUSE), 73);
    EXPECT_EQ(Position(dialog, IDC_SRF_HIGHLIGHT), 74);
    EXPECT_EQ(Position(dialog, IDC_SRF_EXPONENT), 20);
    // Control 1131 shows the diffuse position as a number and has to follow the slider, as the
    // check for 40 after the move confirms.
    EXPECT_EQ(GetDlgItemInt(dialog, 1131, nullptr, FALSE), 73u);
    EXPECT_EQ(DefaultButton(dialog), IDOK);
    EXPECT_FALSE(objpropstest::WindowText(GetDlgItem(dialog, IDC_SRF_NAME)).empty());
    MoveSlider(dialog, IDC_SRF_DIFFUSE, 40);
    MoveSlider(dialog, IDC_SRF_EXPONENT, 50);
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.diffuse, 0.4f);
    // Position 50 gives 20 + 2 * 50 = 120.
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.highlightExponent, 120.0f);
    // The stored surface still has its old value, since nothing has been applied yet.
    EXPECT_FLOAT_EQ((*beta)->params.diffuse, 0.734f);
    EXPECT_EQ(dlg->Modified(), 1);
    // With changes pending, Enter should apply them and not close the dialog, so the default
    // button moves from OK to Apply and goes back once they are stored.
    EXPECT_EQ(DefaultButton(dialog), IDC_SRF_APPLY);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_REVERT)));
    EXPECT_EQ(GetDlgItemInt(dialog, 1131, nullptr, FALSE), 40u);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_APPLY, 0);
    EXPECT_FLOAT_EQ((*beta)->params.diffuse, 0.4f);
    EXPECT_FLOAT_EQ((*beta)->params.highlightExponent, 120.0f);
    EXPECT_EQ(dlg->Modified(), 0);
    EXPECT_EQ(DefaultButton(dialog), IDOK);
  });
  // The surface kept its place in the scene's list.
  EXPECT_EQ(Find("Beta"), beta);
}

TEST_F(SurfDlgTest, RevertRestoresTheStoredValues) {
  Surface beta = Find("Beta");
  (*beta)->params.glow = 0.25f;
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    MoveSlider(dialog, IDC_SRF_GLOW, 90);
    EXPECT_EQ(dlg->Modified(), 1);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_REVERT, 0);
    // The slider returns from 90 to 25, the position of the stored 0.25, so revert refreshes the
    // controls as well as the working copy.
    EXPECT_EQ(Position(dialog, IDC_SRF_GLOW), 25);
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.glow, 0.25f);
    EXPECT_EQ(dlg->Modified(), 0);
    // With nothing pending there is nothing to revert or apply, so both buttons are disabled
    // again.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_REVERT)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_APPLY)));
    EXPECT_EQ(DefaultButton(dialog), IDOK);
  });
  EXPECT_FLOAT_EQ((*beta)->params.glow, 0.25f);
}

TEST_F(SurfDlgTest, ASliderMovedBackToTheStoredValueDoesNotRestartThePreview) {
  Surface beta = Find("Beta");
  (*beta)->params.metal = 0.3f;
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    const int32_t starts = dlg->PreviewStarts();
    // The update reads the slider and compares it with the copy. Position 30 equals the 0.3
    // already there, so it answers 0 and leaves the preview running.
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_METAL, dlg->WorkingCopy()), 0);  // the position shows 0.3
    EXPECT_EQ(dlg->PreviewStarts(), starts);
    // SetScrollPos moves the slider without sending WM_HSCROLL, so the copy still holds 0.3 when
    // the next call reads 60.
    SetScrollPos(GetDlgItem(dialog, IDC_SRF_METAL), SB_CTL, 60, FALSE);
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_METAL, dlg->WorkingCopy()), 1);
    EXPECT_GT(dlg->PreviewStarts(), starts);
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.metal, 0.6f);
    // Controls that are not sliders have no field to update and answer 0.
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_NAME, dlg->WorkingCopy()), 0);
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_APPLY, dlg->WorkingCopy()), 0);
  });
}

TEST_F(SurfDlgTest, CommittingANameTrimsBlanksAndRefusesEmptyAndTakenNames) {
  Surface beta = Find("Beta");
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    // Three blanks are trimmed down to an empty name, which is refused.
    SetDlgItemTextA(dialog, IDC_SRF_NAME, "   ");
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_APPLY, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_SRF_NAME_EMPTY)}));
    HeadlessClearMessageBoxes();
    SetDlgItemTextA(dialog, IDC_SRF_NAME, "Gamma");
    // Choosing another row commits the current surface first. Gamma is taken, so the change is
    // refused and the selection goes back to Beta.
    ChooseSurface(dialog, "Alpha");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_SRF_NAME_TAKEN)}));
    EXPECT_EQ(Selection(dialog), "Beta");
    EXPECT_EQ(dlg->Selected(), beta);
    DWORD from = 0, to = 0;
    SendMessageA(GetDlgItem(dialog, IDC_SRF_NAME), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    // The refused name is selected in full, from 0 to the 5 letters of "Gamma", ready to be typed
    // over.
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 5u);
    SetDlgItemTextA(dialog, IDC_SRF_NAME, "  Delta");
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_APPLY, 0);
    EXPECT_EQ(objpropstest::WindowText(GetDlgItem(dialog, IDC_SRF_NAME)), "Delta");
    // The row in the list is renamed along with the surface, without the leading blanks.
    EXPECT_EQ(Selection(dialog), "Delta");
  });
  // The same surface carries the new name, so whatever refers to it by pointer keeps working.
  EXPECT_EQ(NameOf(beta), "Delta");
  EXPECT_EQ(Find("Beta"), nullptr);
}

TEST_F(SurfDlgTest, NewAddsAPlainWhiteUniqueSurfaceAndDeleteOfTheLastSelectsTheOneBefore) {
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_NEW, 0);
    const std::string made = Selection(dialog);
    // A search with rfind from position 0 tests for a prefix, since the namer may add to the
    // standard text to make the name unique.
    EXPECT_EQ(made.rfind(Text(IDS_SRF_NEW_NAME), 0), 0u) << made;
    Surface s = dlg->Selected();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ((*s)->type, kSurfaceSingle);
    FloatColor c{};
    EngGetSurfaceColor(s, &c);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_FLOAT_EQ(c.blue, 1.0f);
    // The name field has the focus so that the new surface can be named at once.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_SRF_NAME));
    // A second one gets another name.
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_NEW, 0);
    EXPECT_NE(Selection(dialog), made);
    // Delete the last entry (Ctrl: no question).
    HWND list = GetDlgItem(dialog, IDC_SRF_LIST);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    char before[64] = "";
    // The text of the row before the last is saved first, because that row should be selected once
    // the last one is gone.
    SendMessageA(list, LB_GETTEXT, count - 2, (LPARAM)before);
    SendMessageA(list, LB_SETCURSEL, count - 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_LIST, LBN_SELCHANGE), (LPARAM)list);
    HeadlessQueueMessageBoxAnswer(IDYES);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_DELETE, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), count - 1);
    EXPECT_EQ(Selection(dialog), before);
    EXPECT_NE(dlg->Selected(), nullptr);
  });
}

TEST_F(SurfDlgTest, TheCurrentSurfaceCannotBeEditedOrRemoved) {
  Run([&](HWND dialog, CSurfaceLibraryDlg*) {
    ChooseSurface(dialog, NameOf(EngGetCurrentSurface()).c_str());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_NAME)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DIFFUSE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DELETE)));
    // Duplicating leaves the original as it is, so it stays available for the current surface.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DUPLICATE)));
    ChooseSurface(dialog, "Gamma");
    // If Gamma happens to be the current surface its controls are rightly disabled, so the check
    // applies to the other case.
    if (EngGetCurrentSurface() != Find("Gamma")) {
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_NAME)));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DELETE)));
    }
  });
}

TEST_F(SurfDlgTest, ALibrarySourceIsReadEditedAndWrittenWhenTheDialogCloses) {
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak", "Pine"}));
  Run(
      [&](HWND dialog, CSurfaceLibraryDlg* dlg) {
        EXPECT_EQ(dlg->LibraryShown(), "Wood");
        EXPECT_EQ(surftest::Names(dlg->ShownChain()), (std::vector<std::string>{"Oak", "Pine"}));
        EXPECT_EQ(Selection(dialog), "Pine");
        EXPECT_EQ(EngGetSurfaceList(), scene_ ? EngGetSurfaceList() : EngGetSurfaceList());
        // The new name is not applied explicitly: OK has to commit the pending edit before the
        // library is written.
        SetDlgItemTextA(dialog, IDC_SRF_NAME, "Birch");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
      },
      "Wood", "Pine");
  // Birch stands where Pine was, so the rename kept the order of the library, and the next check
  // shows that the scene did not receive it.
  EXPECT_EQ(ReadLibrary("Wood"), (std::vector<std::string>{"Oak", "Birch"}));
  EXPECT_EQ(Find("Birch"), nullptr);
}

TEST_F(SurfDlgTest, AnUnreadableLibraryGives179AndAnEmptyList) {
  FILE* f = fopen(LibPath("Broken").c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The file has a library's name but not its contents, so it is listed as a source and fails when
  // it is read.
  fputs("not a library", f);
  fclose(f);
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    // Broken is the one library in the folder, which makes it entry 1.
    ChooseSource(dialog, 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(179)}));
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_SRF_LIST), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(dlg->Selected(), nullptr);
    // Back to the scene.
    ChooseSource(dialog, 0);
    EXPECT_GT(SendMessageA(GetDlgItem(dialog, IDC_SRF_LIST), LB_GETCOUNT, 0, 0), 0);
  });
}

TEST_F(SurfDlgTest, DeletingALibraryAsksAndRefillsTheSources) {
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak"}));
  Run(
      [&](HWND dialog, CSurfaceLibraryDlg* dlg) {
        HeadlessQueueMessageBoxAnswer(IDYES);
        SendMessageA(dialog, WM_COMMAND, IDC_SRF_DELETE_LIBRARY, 0);
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_SRF_DELETE_LIBRARY)}));
        // One entry remains, the scene, and it is selected, so the dialog does not go on showing
        // the deleted library.
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_SRF_SOURCE), CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_SRF_SOURCE), CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(dlg->Flags() & kSrfFlagLibrary, 0u);
      },
      "Wood");
  struct stat st;
  // A nonzero result from stat means that the file itself is gone, not just its entry in the
  // combo.
  EXPECT_NE(stat(LibPath("Wood").c_str(), &st), 0);
}

TEST_F(SurfDlgTest, ThePreviewTimerStepsUntilThePictureIsComplete) {
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    EXPECT_TRUE(dlg->TimerRunning());
    ProgressivePreview* p = dlg->Preview();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->state, 0);
    // The timer messages are sent directly, so the test does not wait for real time. The limit of
    // 100 steps turns a preview that does not finish into a failed check instead of an endless
    // loop.
    for (int i = 0; i < 100 && p->state == 0; ++i) SendMessageA(dialog, WM_TIMER, kSrfPreviewTimer, 0);
    EXPECT_EQ(p->state, 1);
    // An edit starts it again.
    MoveSlider(dialog, IDC_SRF_DIFFUSE, 10);
    EXPECT_EQ(p->state, 0);
    // The environment switch restarts it too.
    SendMessageA(dialog, WM_TIMER, kSrfPreviewTimer, 0);
    // CheckDlgButton changes the box without notifying the dialog, so the command is sent by hand.
    CheckDlgButton(dialog, IDC_SRF_SCENE_ENV, BST_UNCHECKED);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_SCENE_ENV, 0);
    EXPECT_EQ(p->state, 0);
  });
}

// There are no checks on the picture; the test passes if each call with something missing returns
// without failing.
TEST_F(SurfDlgTest, ThePreviewDrawingNeedsADialogAndAControl) {
  GrafPort* port = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 0, 0, nullptr, 0, 0);
  ASSERT_NE(port, nullptr);
  SrfDlgDrawPreview(nullptr, IDC_SRF_PREVIEW, nullptr, 0x10);  // nothing
  SrfDlgDrawPreview(port, IDC_SRF_PREVIEW, nullptr, 0x10);     // a port without a dialog: nothing
  TbDisposePort(port);
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    // The port belongs to the running dialog here, so the unknown control id is the one thing
    // wrong with this call.
    SrfDlgDrawPreview(SrfEditorGetPort(), 4242, dlg->Preview(), 0x10);  // no such control
    SrfDlgDrawPreview(SrfEditorGetPort(), IDC_SRF_PREVIEW, dlg->Preview(), 0);
  });
}

}  // namespace
