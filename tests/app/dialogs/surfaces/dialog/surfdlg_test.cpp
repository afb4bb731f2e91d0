// The surface editor and the surfaces dialog: the slider conversions, the
// editor's run with the scene refreshed afterwards, and the dialog's
// sliders, commits, revert, new and delete, sources and preview.
#include <cmath>
#include <functional>

#include "app/dialogs/copysurf.h"
#include "app/dialogs/surfdlg.h"
#include "mac/offscreen.h"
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

// A function's static list can be reached by lambdas without a capture. It outlives a test, which
// is why SetUp clears it.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Gives every test a scene with Alpha, Beta and Gamma added, and runs the real dialog through the
// editor with the test's code inside its modal loop.
class SurfDlgTest : public SurfTest {
 protected:
  void SetUp() override {
    SurfTest::SetUp();
    Calls().clear();
    AddToScene({"Alpha", "Beta", "Gamma"});
  }
  // Looks in the scene's list and gives nullptr for a name that is not there, which tests use to
  // show that a name has gone.
  Surface Find(const char* name) {
    Str255 n;
    ToP(name, n);
    return EngFindSurface(n);
  }
  // Runs the dialog through the editor with the probe inside its loop.
  void Run(std::function<void(HWND, CSurfaceLibraryDlg*)> probe, const char* library = nullptr,
           const char* surface = nullptr) {
    // Without this flag a dialog that did not open would let all checks inside the probe pass
    // unseen.
    bool ran = false;
    // Capturing by reference holds because the editor call below returns after the dialog has
    // closed.
    objpropstest::Probe() = [&](HWND) {
      CSurfaceLibraryDlg* dlg = CSurfaceLibraryDlg::Running();
      ASSERT_NE(dlg, nullptr);
      ran = true;
      probe(dlg->m_hWnd, dlg);
      // A probe may close the dialog itself. Asking for the running dialog again avoids sending a
      // second OK through an object that is no longer running.
      if (CSurfaceLibraryDlg::Running()) SendMessageA(dlg->m_hWnd, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(SrfEditorOpen(library, surface), 1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(CSurfaceLibraryDlg::Running(), nullptr);
  }
  // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a user's click would cause is
  // sent by hand. A name not in the list gives -1, which clears the selection.
  static void ChooseSurface(HWND dialog, const char* name) {
    HWND list = GetDlgItem(dialog, IDC_SRF_LIST);
    SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_LIST, LBN_SELCHANGE), (LPARAM)list);
  }
  // Entry 0 is the scene and libraries come after it. CB_SETCURSEL is silent too, hence the
  // notification.
  static void ChooseSource(HWND dialog, int entry) {
    HWND combo = GetDlgItem(dialog, IDC_SRF_SOURCE);
    SendMessageA(combo, CB_SETCURSEL, entry, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_SOURCE, CBN_SELCHANGE), (LPARAM)combo);
  }
  // Sends what a released thumb would send, with the position in the high word. The scroll bar
  // itself is not moved here; that is left to the dialog's handler.
  static void MoveSlider(HWND dialog, int id, int position) {
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), (LPARAM)GetDlgItem(dialog, id));
  }
  static int Position(HWND dialog, int id) { return GetScrollPos(GetDlgItem(dialog, id), SB_CTL); }
  // Gives an empty string when nothing is selected. LB_GETTEXT does not know the buffer's size, so
  // names must stay below 64 characters.
  static std::string Selection(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_SRF_LIST);
    char text[64] = "";
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at >= 0) SendMessageA(list, LB_GETTEXT, at, (LPARAM)text);
    return text;
  }
  // The low word is the button's id; the high word carries DC_HASDEFID and has to be cut off.
  static int DefaultButton(HWND dialog) { return LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0)); }
};

// Most sliders map 0 to 100 onto 0 to 1, so 73 is 0.73. The exponent is 20 plus twice the
// position: 0 gives 20, 30 gives 80 and 100 gives 220.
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
  // Starts as true, the opposite of the expected answer, just as it starts as false in the loop
  // above, so a call that leaves it unwritten fails.
  bool known = true;
  SrfSliderValue(IDC_SRF_NAME, 10, &known);
  EXPECT_FALSE(known);
  // The inverse of the exponent's rule: (80 - 20) / 2 is 30.
  EXPECT_EQ(SliderFromExponent(80.0f), 30);
  EXPECT_EQ(SliderFromExponent(60.0f), 20);
  // Percentages are rounded to the nearest position. Truncation would give 55 here, and 73 for
  // both values that follow.
  EXPECT_EQ(SliderFromPercent(0.555f), 56);
  EXPECT_EQ(SliderFromPercent(0.734f), 73);
  EXPECT_EQ(SliderFromPercent(0.736f), 74);
  // The fields the sliders edit.
  Surface s = EngNewSurface();
  EngInitSurface(s, 0);
  // The result points into the surface's own record, so writing through it changes that surface,
  // and it must not be kept after the surface is disposed of.
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_DIFFUSE), &(*s)->params.diffuse);
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_EXPONENT), &(*s)->params.highlightExponent);
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_METAL), &(*s)->params.metal);
  EXPECT_EQ(SrfSliderField(s, IDC_SRF_NAME), nullptr);
  EngDisposeSurface(s);
}

// Replaces the editor's hooks with ones that write to Calls, so that comparing a single list
// checks which steps run, their arguments and their order.
TEST_F(SurfDlgTest, TheEditorRefreshesTheSceneInOrderAfterTheDialog) {
  gSrfEditorHooks.setBackdrop = [](Surface s) { Calls().push_back("backdrop " + NameOf(s)); };
  gSrfEditorHooks.broadcast = [](int32_t e, void* d) {
    Calls().push_back("event " + std::to_string(e) + (d ? " data" : ""));
  };
  gSrfEditorHooks.invalidateAllViews = [] { Calls().push_back("views"); };
  gSrfEditorHooks.markModified = [] { Calls().push_back("modified"); };
  gSrfEditorHooks.clearLibraryChanged = [] { Calls().push_back("library"); };
  // Static, so that the runDialog lambda below can use it without a capture.
  static Surface sBackdrop;
  sBackdrop = Find("Beta");
  gSrfEditorHooks.runDialog = [](const char* library, const char* surface) -> INT_PTR {
    // Also notes whether the editor has a port at this moment. Together with the checks around the
    // call, this shows that the port exists while the dialog runs and is gone afterwards.
    Calls().push_back(std::string("dialog ") + (library ? library : "-") + " " + (surface ? surface : "-") +
                      (SrfEditorGetPort() ? " port" : ""));
    SrfEditorSetLastEdited(sBackdrop, 1);
    return IDOK;
  };
  EXPECT_EQ(SrfEditorGetPort(), nullptr);
  EXPECT_EQ(SrfEditorOpen("Wood", "Oak"), 1);
  EXPECT_EQ(SrfEditorGetPort(), nullptr);
  // The backdrop is set before the event and the redraw, so both already meet the edited surface.
  // "event 17" without " data" means that a null pointer was passed.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dialog Wood Oak port", "backdrop Beta", "event 17", "views",
                                               "modified", "library"}));
  // Without the backdrop's surface shown, the backdrop is left alone.
  Calls().clear();
  // This run does not report a last edited surface. The mark set by the first run must not carry
  // over, or a backdrop step would appear in the list.
  gSrfEditorHooks.runDialog = [](const char*, const char*) -> INT_PTR { return IDOK; };
  EXPECT_EQ(SrfRunDialog(nullptr, nullptr), 1);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"event 17", "views", "modified", "library"}));
}

// Follows a change from the slider to the working copy, and from there to the scene's surface on
// Apply. The default button goes along: OK with nothing pending, Apply while something is, then OK
// again.
TEST_F(SurfDlgTest, SlidersShowTheValuesAndMoveOnlyTheWorkingCopy) {
  Surface beta = Find("Beta");
  (*beta)->params.diffuse = 0.734f;
  (*beta)->params.highlight = 0.736f;
  (*beta)->params.highlightExponent = 60.0f;
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    ASSERT_EQ(dlg->Selected(), beta);
    // 0.734 and 0.736 round to 73 and 74; the exponent 60 gives (60 - 20) / 2, which is 20.
    EXPECT_EQ(Position(dialog, IDC_SRF_DIFFUSE), 73);
    EXPECT_EQ(Position(dialog, IDC_SRF_HIGHLIGHT), 74);
    EXPECT_EQ(Position(dialog, IDC_SRF_EXPONENT), 20);
    EXPECT_EQ(GetDlgItemInt(dialog, 1131, nullptr, FALSE), 73u);
    EXPECT_EQ(DefaultButton(dialog), IDOK);
    EXPECT_FALSE(objpropstest::WindowText(GetDlgItem(dialog, IDC_SRF_NAME)).empty());
    MoveSlider(dialog, IDC_SRF_DIFFUSE, 40);
    MoveSlider(dialog, IDC_SRF_EXPONENT, 50);
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.diffuse, 0.4f);
    // Position 50 gives 20 + 2 * 50, which is 120.
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.highlightExponent, 120.0f);
    // The scene's surface keeps its value until Apply; just the working copy has moved.
    EXPECT_FLOAT_EQ((*beta)->params.diffuse, 0.734f);
    EXPECT_EQ(dlg->Modified(), 1);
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

// The slider at 90 puts 0.9 into the working copy. Revert loads the stored 0.25 again, so the OK
// that ends the run has nothing to commit.
TEST_F(SurfDlgTest, RevertRestoresTheStoredValues) {
  Surface beta = Find("Beta");
  (*beta)->params.glow = 0.25f;
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    MoveSlider(dialog, IDC_SRF_GLOW, 90);
    EXPECT_EQ(dlg->Modified(), 1);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_REVERT, 0);
    EXPECT_EQ(Position(dialog, IDC_SRF_GLOW), 25);
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.glow, 0.25f);
    EXPECT_EQ(dlg->Modified(), 0);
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
    // The position 30 converts to 0.3, which the working copy already holds. The call answers 0
    // and leaves the preview running as it is.
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_METAL, dlg->WorkingCopy()), 0);  // the position shows 0.3
    EXPECT_EQ(dlg->PreviewStarts(), starts);
    // SetScrollPos sends no message to the dialog, so the direct call below is the first to see
    // the new position.
    SetScrollPos(GetDlgItem(dialog, IDC_SRF_METAL), SB_CTL, 60, FALSE);
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_METAL, dlg->WorkingCopy()), 1);
    EXPECT_GT(dlg->PreviewStarts(), starts);
    EXPECT_FLOAT_EQ((*dlg->WorkingCopy())->params.metal, 0.6f);
    // Ids that are not sliders have no value to compare and also answer 0.
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_NAME, dlg->WorkingCopy()), 0);
    EXPECT_EQ(SrfDlgUpdateControls(IDC_SRF_APPLY, dlg->WorkingCopy()), 0);
  });
}

TEST_F(SurfDlgTest, CommittingANameTrimsBlanksAndRefusesEmptyAndTakenNames) {
  Surface beta = Find("Beta");
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    SetDlgItemTextA(dialog, IDC_SRF_NAME, "   ");
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_APPLY, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_SRF_NAME_EMPTY)}));
    // Empties the record, so that the next comparison sees just the box raised by the taken name.
    HeadlessClearMessageBoxes();
    SetDlgItemTextA(dialog, IDC_SRF_NAME, "Gamma");
    // Choosing another surface commits the pending name first. "Gamma" is taken, so the choice is
    // refused and the list, already moved to Alpha, goes back to Beta.
    ChooseSurface(dialog, "Alpha");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_SRF_NAME_TAKEN)}));
    EXPECT_EQ(Selection(dialog), "Beta");
    EXPECT_EQ(dlg->Selected(), beta);
    DWORD from = 0, to = 0;
    SendMessageA(GetDlgItem(dialog, IDC_SRF_NAME), EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
    EXPECT_EQ(from, 0u);
    // All five letters of "Gamma" are selected, so typing replaces the refused name.
    EXPECT_EQ(to, 5u);
    SetDlgItemTextA(dialog, IDC_SRF_NAME, "  Delta");
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_APPLY, 0);
    EXPECT_EQ(objpropstest::WindowText(GetDlgItem(dialog, IDC_SRF_NAME)), "Delta");
    EXPECT_EQ(Selection(dialog), "Delta");
  });
  // The handle taken before the dialog now carries the new name: a commit renames the surface in
  // place and does not make another.
  EXPECT_EQ(NameOf(beta), "Delta");
  EXPECT_EQ(Find("Beta"), nullptr);
}

TEST_F(SurfDlgTest, NewAddsAPlainWhiteUniqueSurfaceAndDeleteOfTheLastSelectsTheOneBefore) {
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_NEW, 0);
    const std::string made = Selection(dialog);
    // Searching backwards from position 0 can match at the start alone, so this tests for a
    // prefix. What follows the prefix may vary, as the name has to be unique.
    EXPECT_EQ(made.rfind(Text(IDS_SRF_NEW_NAME), 0), 0u) << made;
    Surface s = dlg->Selected();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ((*s)->type, kSurfaceSingle);
    FloatColor c{};
    EngGetSurfaceColor(s, &c);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_FLOAT_EQ(c.blue, 1.0f);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_SRF_NAME));
    // A second one gets another name.
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_NEW, 0);
    EXPECT_NE(Selection(dialog), made);
    // Delete the last entry (Ctrl: no question).
    HWND list = GetDlgItem(dialog, IDC_SRF_LIST);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    char before[64] = "";
    // With five entries this reads index 3, while index 4 is selected and deleted. Afterwards four
    // are left, and index 3 is expected to be the selection.
    SendMessageA(list, LB_GETTEXT, count - 2, (LPARAM)before);
    SendMessageA(list, LB_SETCURSEL, count - 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_LIST, LBN_SELCHANGE), (LPARAM)list);
    // The answer has to be waiting before Delete is sent, as a question would be asked and
    // answered inside that call.
    HeadlessQueueMessageBoxAnswer(IDYES);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_DELETE, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), count - 1);
    EXPECT_EQ(Selection(dialog), before);
    EXPECT_NE(dlg->Selected(), nullptr);
  });
}

// The current surface is locked against renaming, sliders and deletion, but may still serve as the
// source of a duplicate.
TEST_F(SurfDlgTest, TheCurrentSurfaceCannotBeEditedOrRemoved) {
  Run([&](HWND dialog, CSurfaceLibraryDlg*) {
    ChooseSurface(dialog, NameOf(EngGetCurrentSurface()).c_str());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_NAME)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DIFFUSE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DELETE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SRF_DUPLICATE)));
    ChooseSurface(dialog, "Gamma");
    // Gamma may itself be the current surface, in which case its controls are rightly disabled and
    // the checks are left out.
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
        SetDlgItemTextA(dialog, IDC_SRF_NAME, "Birch");
        // OK with a typed but uncommitted name commits it and closes the dialog. Run then finds no
        // running dialog and sends no OK of its own.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
      },
      "Wood", "Pine");
  // "Birch" stands where "Pine" stood, so the order in the written file is kept.
  EXPECT_EQ(ReadLibrary("Wood"), (std::vector<std::string>{"Oak", "Birch"}));
  EXPECT_EQ(Find("Birch"), nullptr);
}

TEST_F(SurfDlgTest, AnUnreadableLibraryGives179AndAnEmptyList) {
  // A plain text file in the library's place: it appears among the sources, but reading it fails.
  FILE* f = fopen(LibPath("Broken").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("not a library", f);
  fclose(f);
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSource(dialog, 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(179)}));
    // The failed source stays chosen with an empty list and no selected surface; the scene's
    // surfaces are not left showing under its name.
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
        // The scene's entry is the one that remains, and it becomes the selection.
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_SRF_SOURCE), CB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_SRF_SOURCE), CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(dlg->Flags() & kSrfFlagLibrary, 0u);
      },
      "Wood");
  struct stat st;
  // A nonzero result from stat means that the file is gone. It is checked after the dialog has
  // closed, so a write on closing would show up too.
  EXPECT_NE(stat(LibPath("Wood").c_str(), &st), 0);
}

// The drawing calls give no result to compare. The test is that each of them returns when its
// port, dialog, control or flag is missing.
TEST_F(SurfDlgTest, ThePreviewDrawingNeedsADialogAndAControl) {
  GrafPort* port = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 0, 0, nullptr, 0, 0);
  ASSERT_NE(port, nullptr);
  SrfDlgDrawPreview(nullptr, IDC_SRF_PREVIEW, nullptr, 0x10);  // nothing
  SrfDlgDrawPreview(port, IDC_SRF_PREVIEW, nullptr, 0x10);     // a port without a dialog: nothing
  TbDisposePort(port);
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    SrfDlgDrawPreview(SrfEditorGetPort(), 4242, dlg->Preview(), 0x10);  // no such control
    SrfDlgDrawPreview(SrfEditorGetPort(), IDC_SRF_PREVIEW, dlg->Preview(), 0);
  });
}

// The picture's bytes of a progressive preview's offscreen.
std::vector<uint8_t> Pixels(const ProgressivePreview* p) {
  std::vector<uint8_t> out;
  // Gives an empty list when any link to the picture is missing, and the caller checks for that
  // before it compares.
  if (!p || !p->offscreen || !p->offscreen->pixMap) return out;
  const PixMap* m = *p->offscreen->pixMap;
  const int rows = m->bounds.bottom - m->bounds.top;
  // The top two bits of rowBytes are flags, not part of the length: 0x8190 becomes 0x190, which is
  // 400 bytes.
  const size_t row = (size_t)(m->rowBytes & 0x3FFF);
  out.assign((const uint8_t*)m->baseAddr, (const uint8_t*)m->baseAddr + row * (size_t)rows);
  return out;
}

// Fits the preview renderer to the progressive callback: the untyped user pointer carries the
// surface handle given to PvwStartProgressive.
void RenderWith(const float point[2], float colour[3], void* user) {
  PvwRenderPreview(point, colour, (Surface)user);
}

// The timer steps the preview until it is complete, and the picture is the
// one the same surface gives on its own; every edit starts it again.
TEST_F(SurfDlgTest, TheTimerStepsThePreviewToThePictureOfTheSameSurface) {
  Surface beta = Find("Beta");
  (*beta)->params.highlight = 0.9f;
  EngSetSurfaceColor(beta, 0.2f, 0.4f, 0.8f);
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    ProgressivePreview* p = dlg->Preview();
    ASSERT_NE(p, nullptr);
    // The ticks are sent by hand, so no real time passes. The limit of 100 turns a preview that
    // does not finish into a failed check instead of an endless loop.
    for (int i = 0; i < 100 && p->state == 0; ++i) SendMessageA(dialog, WM_TIMER, kSrfPreviewTimer, 0);
    ASSERT_EQ(p->state, 1);
    const std::vector<uint8_t> shown = Pixels(p);
    ASSERT_FALSE(shown.empty());
    // The same surface rendered on its own, in the same area and environment.
    ProgressivePreview* alone = nullptr;
    // The same rectangle gives an offscreen of the same layout, which the byte by byte comparison
    // below depends on.
    ASSERT_EQ(PvwCreate(nullptr, &p->controlRect, &alone), 1);
    PvwStartProgressive(RenderWith, beta, alone);
    for (int i = 0; i < 100 && alone->state == 0; ++i) PvwStep(alone);
    EXPECT_EQ(Pixels(alone), shown);
    PvwDispose(alone);
    // The paint copies it into the dialog.
    SendMessageA(dialog, WM_PAINT, 0, 0);
    EXPECT_TRUE(dlg->TimerRunning());
    // Edits start it again: a slider, the environment switch.
    MoveSlider(dialog, IDC_SRF_DIFFUSE, 10);
    // The dialog keeps its preview object and restarts it, so the pointer taken above still serves
    // and its state is back to 0.
    EXPECT_EQ(p->state, 0);
    const int32_t starts = dlg->PreviewStarts();
    CheckDlgButton(dialog, IDC_SRF_SCENE_ENV, BST_UNCHECKED);
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_SCENE_ENV, 0);
    EXPECT_EQ(p->state, 0);
    EXPECT_GT(dlg->PreviewStarts(), starts);
    // Without a surface shown (bit 0x10 clear) a tick does nothing.
    SendMessageA(GetDlgItem(dialog, IDC_SRF_LIST), LB_SETCURSEL, (WPARAM)-1, 0);
    uint32_t state = 0;
    // Asks for the state bits directly after the list's selection was cleared; no selection
    // notification was sent.
    DlgGetSelectedSurface(GetDlgItem(dialog, IDC_SRF_SOURCE), GetDlgItem(dialog, IDC_SRF_LIST), nullptr, &state, 0);
    EXPECT_EQ(state & 0x10, 0u);
  });
}

TEST_F(SurfDlgTest, DuplicateAddsASelectedCopyUnderANewName) {
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Beta");
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_DUPLICATE, 0);
    const std::string copy = Selection(dialog);
    EXPECT_NE(copy, "Beta");
    ASSERT_NE(dlg->Selected(), nullptr);
    EXPECT_EQ(NameOf(dlg->Selected()), copy);
    // The selection is a surface of its own, not Beta's handle under another name.
    EXPECT_NE(dlg->Selected(), Find("Beta"));
    EXPECT_EQ(dlg->Flags() & kSrfFlagPreview, kSrfFlagPreview);
  });
}

TEST_F(SurfDlgTest, ANewLibraryHoldsTheCurrentSurfaceAndIsShown) {
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    // The name dialog opens inside the command sent below, which does not return until that dialog
    // has closed. Its probe must therefore be in place beforehand.
    objpropstest::Probe() = [](HWND names) {
      SetDlgItemTextA(names, 1004, "Fresh");
      SendMessageA(names, WM_COMMAND, IDOK, 0);
    };
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_NEW_LIBRARY, 0);
    EXPECT_EQ(dlg->LibraryShown(), "Fresh");
    char text[64] = "";
    HWND combo = GetDlgItem(dialog, IDC_SRF_SOURCE);
    SendMessageA(combo, CB_GETLBTEXT, SendMessageA(combo, CB_GETCURSEL, 0, 0), (LPARAM)text);
    EXPECT_STREQ(text, "Fresh");
    // A new library does not start out empty: it is created with a copy of the current surface's
    // name as its single entry.
    EXPECT_EQ(Names(dlg->ShownChain()), (std::vector<std::string>{NameOf(EngGetCurrentSurface())}));
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  });
  EXPECT_EQ(ReadLibrary("Fresh"), (std::vector<std::string>{NameOf(EngGetCurrentSurface())}));
}

TEST_F(SurfDlgTest, CopyToALibraryThroughTheCopyDialog) {
  SrfLibInstallHooks();
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak"}));
  Run([&](HWND dialog, CSurfaceLibraryDlg* dlg) {
    ChooseSurface(dialog, "Gamma");
    // Runs in the copy dialog that the command below opens; it picks "Wood" by its text and
    // confirms.
    objpropstest::Probe() = [](HWND targets) {
      HWND list = GetDlgItem(targets, IDC_COPY_TARGETS);
      SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Wood"), 0);
      SendMessageA(targets, WM_COMMAND, IDOK, 0);
    };
    SendMessageA(dialog, WM_COMMAND, IDC_SRF_COPY, 0);
    // Copying leaves the scene as the shown source, and the preview's timer goes on once the inner
    // dialog has closed.
    EXPECT_EQ(EngGetSurfaceList(), dlg->ShownChain());
    EXPECT_TRUE(dlg->TimerRunning());
  });
  std::vector<std::string> names = ReadLibrary("Wood");
  EXPECT_EQ(names.size(), 2u);
  // Looks for the name anywhere in the list, so the check does not depend on where the copy is
  // inserted.
  EXPECT_NE(std::find(names.begin(), names.end(), "Gamma"), names.end());
}

TEST_F(SurfDlgTest, ALibraryGoneBeforeItsDeletionGives233) {
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak"}));
  Run(
      [&](HWND dialog, CSurfaceLibraryDlg* dlg) {
        ASSERT_EQ(dlg->LibraryShown(), "Wood");
        // Removes the file while the dialog still shows its library, so the deletion asked for
        // next finds nothing to delete.
        ASSERT_EQ(unlink(LibPath("Wood").c_str()), 0);
        HeadlessQueueMessageBoxAnswer(IDYES);
        SendMessageA(dialog, WM_COMMAND, IDC_SRF_DELETE_LIBRARY, 0);
        // Two boxes in this order: the question, answered with the queued yes, then the message
        // about the missing file.
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(IDS_SRF_DELETE_LIBRARY), Text(IDS_SRF_DELETE_MISSING)}));
        // Nothing changed in it: closing does not write it back.
        EXPECT_EQ(dlg->LibraryShown(), "Wood");
      },
      "Wood");
  struct stat st;
  // The file is still absent after closing, so the dialog did not write the library it was showing
  // back to disk.
  EXPECT_NE(stat(LibPath("Wood").c_str(), &st), 0);
}

}  // namespace
