// The environment dialog: the fog and ambient of the environment page, its
// timer, and the backdrop and sky pages' apply with the remembered paths.
#include "app/dialogs/envdlg.h"

#include "app/dialogs/backdroppage.h"

#include <cstring>
#include <set>

#include "engine/surface.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "platform/kernel/clock.h"
#include "platform/vfw/mciwnd.h"
#include "render/env.h"
#include "scene/document.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "scene/thumbs.h"
#include "tests/support/moviewriter.h"
#include "tests/support/surfacepixel.h"
#include "tests/app/dialogs/libraries/libscene.h"

namespace {

// What the scripted pickers saw and answer.
struct PickerScript {
  // One entry per createPicker call, in call order: the control's id and the red, green and blue
  // it was opened with.
  std::vector<std::pair<int, std::vector<int>>> created;
  uint8_t answer[3] = {0, 0, 0};
  // While false, pickerNotify returns 0 and leaves the page's colour alone; when true it copies
  // answer over the colour and returns 1.
  bool change = false;
};
// The hook lambdas capture nothing, so they share their script with the tests through this global.
// SetUp replaces it whole, so no calls or answers carry over from an earlier test.
PickerScript gPicker;

// The picker hooks, the remembered tab, the preview switches and the two remembered paths are
// globals that outlive a dialog. SetUp puts them in a known state before a test opens one, and
// TearDown drops the hooks and paths again before the base class takes its scene down.
class EnvDialogTest : public LibSceneTest {
 protected:
  void SetUp() override {
    LibSceneTest::SetUp();
    gPicker = PickerScript{};
    gEnvPageHooks = EnvPageHooks{};
    gEnvPageHooks.createPicker = [](HWND, int control, const uint8_t rgb[3]) {
      gPicker.created.push_back({control, {rgb[0], rgb[1], rgb[2]}});
    };
    gEnvPageHooks.pickerNotify = [](HWND, int, WPARAM, uint8_t rgb[3]) -> int32_t {
      if (!gPicker.change) return 0;
      std::memcpy(rgb, gPicker.answer, 3);
      return 1;
    };
    // The timer test reads the environment page's timer as soon as the dialog is up, so the dialog
    // must open on tab 0 and not on the tab an earlier test left.
    CTabHostDlg133::sRememberedTab = 0;
    // TearDown does not clear these; the backdrop apply test, for one, ends with its switch on.
    BackdropPreviewOn = SkyPreviewOn = FALSE;
    ScnSetBackdropPath(nullptr);
    ScnSetEnvironmentPath(nullptr);
  }
  void TearDown() override {
    gEnvPageHooks = EnvPageHooks{};
    ScnSetBackdropPath(nullptr);
    ScnSetEnvironmentPath(nullptr);
    LibSceneTest::TearDown();
  }
  static void Fog(int32_t on, float range) {
    EnvSettings env;
    // Reads the current settings first, so that writing the structure back changes the fog switch
    // and range and nothing else.
    EnvGetSettings(&env);
    env.fogOn = on;
    env.fogRange = range;
    EnvSetSettings(&env, 0);
  }
  static void SelectFog(HWND page, int index) {
    SendDlgItemMessageA(page, IDC_ENV_FOG, CB_SETCURSEL, WPARAM(index), 0);
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice would
    // cause is sent by hand; without it the page would not learn of the new entry.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_ENV_FOG, CBN_SELCHANGE), LPARAM(GetDlgItem(page, IDC_ENV_FOG)));
  }
  static void SelectTab(HWND dialog, int tab) {
    HWND tabs = GetDlgItem(dialog, IDC_ENV_TABS);
    TabCtrl_SetCurSel(tabs, tab);
    // As with the combo box, setting the tab from code sends no TCN_SELCHANGE, and it is this
    // notification that makes the host switch pages.
    NMHDR header{tabs, UINT_PTR(IDC_ENV_TABS), UINT(TCN_SELCHANGE)};
    SendMessageA(dialog, WM_NOTIFY, IDC_ENV_TABS, LPARAM(&header));
  }
  // Runs the dialog with one step inside it, then OK (or Cancel).
  intptr_t Run(CTabHostDlg133& dialog, std::function<void(HWND)> step, UINT end = IDOK) {
    // The closing command is posted, not sent, so it is handled after the step has returned. A
    // failed ASSERT inside the step returns from the step alone: the command is still posted and
    // the modal loop ends.
    Steps({[&, step](HWND d) {
      step(d);
      PostMessageA(d, WM_COMMAND, end, 0);
    }});
    return dialog.DoModal();
  }
};

TEST_F(EnvDialogTest, FogEntriesSetSwitchAndRangeAndOtherRangesOpenOnEntryZero) {
  // 50 is none of the ranges the entries stand for (100, 20 and 10), so the dialog has no entry to
  // show it.
  Fog(1, 50.0f);
  CTabHostDlg133 dialog;
  std::vector<std::pair<int32_t, float>> seen;
  LRESULT opened = -1;
  int32_t changedAgain = 0;
  Run(
      dialog,
      [&](HWND) {
        HWND page = dialog.EnvPage()->m_hWnd;
        opened = SendDlgItemMessageA(page, IDC_ENV_FOG, CB_GETCURSEL, 0, 0);
        // Entry 0 comes last so that it follows entry 3 and shows what switching off does to a
        // range already chosen.
        for (int index : {1, 2, 3, 0}) {
          SelectFog(page, index);
          seen.push_back({dialog.EnvPage()->Settings().fogOn, dialog.EnvPage()->Settings().fogRange});
        }
        // Entry 0 is selected already. Clearing the mark and choosing it again shows that the
        // notification alone marks the page changed, even when the values stay the same.
        dialog.EnvPage()->SetChanged(0);
        SelectFog(page, 0);
        changedAgain = dialog.EnvPage()->Changed();
      },
      IDCANCEL);
  EXPECT_EQ(opened, 0);
  // Entries 1, 2 and 3 switch the fog on with ranges 100, 20 and 10. Entry 0 only switches it off:
  // the range stays at the 10 that entry 3 set.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, float>>{{1, 100.0f}, {1, 20.0f}, {1, 10.0f}, {0, 10.0f}}));
  EXPECT_EQ(changedAgain, 1);
  // Cancel applied nothing.
  EnvSettings env;
  EnvGetSettings(&env);
  EXPECT_EQ(env.fogOn, 1);
  EXPECT_EQ(env.fogRange, 50.0f);
}

TEST_F(EnvDialogTest, AmbientChangeAppliedKeepsTheFogAndMarksTheDocument) {
  Fog(1, 50.0f);
  EnvSettings env;
  EnvGetSettings(&env);
  env.ambient = {1.0f, 0.5f, 0.0f};
  EnvSetSettings(&env, 0);
  // Cleared after the settings are prepared, so a mark found at the end comes from the dialog.
  DocClearModified();
  CTabHostDlg133 dialog;
  Run(dialog, [&](HWND) {
    gPicker.change = true;
    gPicker.answer[0] = 0;
    gPicker.answer[1] = 255;
    gPicker.answer[2] = 0;
    SendMessageA(dialog.EnvPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ENV_AMBIENT, BN_CLICKED), 0);
    // Only red and green are rewritten; blue is still 0 from the first answer, so the second
    // colour is pure red.
    gPicker.answer[0] = 255;
    gPicker.answer[1] = 0;
    SendMessageA(dialog.EnvPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ENV_FOG_COLOUR, BN_CLICKED), 0);
  });
  ASSERT_EQ(gPicker.created.size(), 2u);
  // The ambient picker is second in the list although its button is clicked first, and it holds
  // the colour from before the clicks: the pickers are made when the page opens. The 0.5 of green
  // becomes 127, as 127.5 loses its fraction.
  EXPECT_EQ(gPicker.created[1], (std::pair<int, std::vector<int>>{IDC_ENV_AMBIENT, {255, 127, 0}}));
  EnvGetSettings(&env);
  // The fog list opened on entry 0 because 50 matches no entry, yet applying a colour must not
  // write that entry back and switch the fog off.
  EXPECT_EQ(env.fogOn, 1);
  EXPECT_EQ(env.fogRange, 50.0f);
  EXPECT_EQ(env.ambient.green, 1.0f);
  EXPECT_EQ(env.ambient.red, 0.0f);
  // The colour chosen with the fog colour button is kept as the background.
  EXPECT_EQ(env.background.red, 1.0f);
  EXPECT_EQ(env.background.green, 0.0f);
  EXPECT_EQ(env.background.blue, 0.0f);
  EXPECT_NE(DocIsModified(DocGetCurrent()), 0);
}

TEST_F(EnvDialogTest, NothingChangedAppliesNothing) {
  DocClearModified();
  CTabHostDlg133 dialog;
  int32_t applied = -1;
  // Apply is called once directly and the OK that ends Run follows, so the unmodified document
  // below covers both ways.
  Run(dialog, [&](HWND) { applied = dialog.EnvPage()->Apply(); });
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(DocIsModified(DocGetCurrent()), 0);
}

// The timer runs only while the page is shown; the sample surface never
// joins the scene's list.
TEST_F(EnvDialogTest, PreviewTimerRunsOnlyWhileThePageIsShown) {
  CTabHostDlg133 dialog;
  UINT_PTR shown = 0, hidden = 0, again = 0;
  bool listed = true;
  Run(dialog, [&](HWND d) {
    shown = dialog.EnvPage()->TimerId();
    SelectTab(d, 1);
    hidden = dialog.EnvPage()->TimerId();
    SelectTab(d, 0);
    again = dialog.EnvPage()->TimerId();
    // It starts out true and is cleared only here, so the test also fails if the step never gets
    // this far.
    listed = false;
    for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) listed = listed || s == dialog.EnvPage()->PreviewSurface();
  });
  EXPECT_EQ(shown, UINT_PTR(kEnvPreviewTimer));
  // A timer id of -1 stands for no timer running.
  EXPECT_EQ(hidden, UINT_PTR(-1));
  EXPECT_EQ(again, UINT_PTR(kEnvPreviewTimer));
  EXPECT_FALSE(listed);
}

// The preview: made over the placeholder (its left and top moved in by
// one) and started; each tick of the page's timer renders blocks until a
// message waits; a colour or fog change starts it over from the coarsest
// block with the page's new values.
TEST_F(EnvDialogTest, ThePreviewStepsOnTheTimerAndAColourOrFogChangeStartsItOver) {
  // The preview renderer must be up before the dialog opens, since the step needs the page to have
  // a preview; it is shut down after the dialog has closed.
  ASSERT_EQ(PvwInit(), 1);
  // A message always waits: each tick renders one block's worth.
  const PvwHooks savedHooks = gPvwHooks;
  gPvwHooks.messageWaiting = [] { return int32_t(1); };
  CTabHostDlg133 dialog;
  RECT area{}, placeholder{};
  int32_t started = -1, runningAfterTick = -1, restarted = -1;
  int16_t blockAtStart = 0, blockAfterRestart = 0, cellAfterTick = 0, cellAfterRestart = -1;
  int startsBefore = 0, startsAfterColour = 0, startsAfterFog = 0;
  float ambientRed = -1;
  Run(dialog, [&](HWND) {
    CEnvPage* page = dialog.EnvPage();
    ASSERT_NE(page->Preview(), nullptr);
    ASSERT_NE(page->PreviewPort(), nullptr);
    ProgressivePreview* preview = page->Preview();
    area = page->PreviewRect();
    GetWindowRect(GetDlgItem(page->m_hWnd, IDC_ENV_PREVIEW), &placeholder);
    // The placeholder's rectangle is in screen coordinates and PreviewRect is in the page's own.
    // The RECT is passed as two points, its corners.
    MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&placeholder), 2);
    started = preview->state;
    blockAtStart = preview->block;
    SendMessageA(page->m_hWnd, WM_TIMER, kEnvPreviewTimer, 0);
    SendMessageA(page->m_hWnd, WM_TIMER, kEnvPreviewTimer, 0);
    runningAfterTick = preview->state;
    // The sum is above zero however the preview moved on: across, down, or to a finer block. A
    // pass that went from block 16 to 8 and back to the corner would give 0 + 0 + 8.
    cellAfterTick = int16_t(preview->left + preview->top + (blockAtStart - preview->block));
    startsBefore = page->PreviewStarts();
    gPicker.change = true;
    gPicker.answer[0] = 255;
    gPicker.answer[1] = 0;
    gPicker.answer[2] = 0;
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ENV_AMBIENT, BN_CLICKED), 0);
    startsAfterColour = page->PreviewStarts();
    restarted = preview->state;
    blockAfterRestart = preview->block;
    cellAfterRestart = int16_t(preview->left + preview->top);
    ambientRed = page->Settings().ambient.red;
    SelectFog(page->m_hWnd, 2);
    startsAfterFog = page->PreviewStarts();
  }, IDCANCEL);
  // The fixture's own TearDown resets only the page hooks, so these are put back here; otherwise
  // later previews would still be told that a message waits.
  gPvwHooks = savedHooks;
  PvwShutdown();
  EXPECT_EQ(area.left, placeholder.left + 1);
  EXPECT_EQ(area.top, placeholder.top + 1);
  EXPECT_EQ(area.right, placeholder.right);
  EXPECT_EQ(started, 0);  // running from the start
  EXPECT_EQ(runningAfterTick, 0);
  EXPECT_GT(cellAfterTick, 0);  // the ticks moved it on
  EXPECT_EQ(startsAfterColour, startsBefore + 1);
  EXPECT_EQ(restarted, 0);
  EXPECT_EQ(blockAfterRestart, blockAtStart);  // from the coarsest block again
  EXPECT_EQ(cellAfterRestart, 0);
  EXPECT_EQ(ambientRed, 1.0f);
  EXPECT_EQ(startsAfterFog, startsAfterColour + 1);
}

// Without a main frame apply sets the remembered path and the switch, and
// entry 0 clears the path; a path over 259 characters is not applied.
TEST_F(EnvDialogTest, BackdropApplyRemembersThePathWithoutInsertingWithoutAFrame) {
  const std::string folder = dir_.file("pics");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  testsupport::WriteFileBytes(folder + "/clip.avi", AviBytes());
  // The folder ends in a slash here, while the movie tests give it without one. The path expected
  // below has a single slash before the file name.
  WriteProfileStringA("BackDrop", "DefDir", (folder + "/").c_str());
  CTabHostDlg133 dialog;
  std::string afterPick;
  // Starts as a non-null text, so the null expected at the end can only come from the step.
  const char* afterNone = "x";
  int32_t first = -1, second = -1;
  Run(dialog, [&](HWND) {
    CPicturePage* page = dialog.BackdropPage();
    HWND list = page->List();
    // The no-file entry at 0 and clip.avi at 1.
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    CheckDlgButton(page->m_hWnd, IDC_LIB_PREVIEW, BST_CHECKED);
    page->OnSelectionChanged();
    first = page->Apply();
    // Copied into a string at once, because the second Apply clears the remembered path.
    afterPick = ScnGetBackdropPath() ? ScnGetBackdropPath() : "";
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    page->OnSelectionChanged();
    second = page->Apply();
    afterNone = ScnGetBackdropPath();
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(afterPick, folder + "/clip.avi");
  EXPECT_EQ(second, 1);
  EXPECT_EQ(afterNone, nullptr);
  EXPECT_TRUE(BackdropPreviewOn);
  // Only the path is remembered: no backdrop surface was made.
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
}

// The backdrop page's selection stays what the Backdrop command inserts
// after the dialog closed; the no-file entry selects nothing.
TEST_F(EnvDialogTest, TheSelectedPictureIsKeptForTheBackdropCommand) {
  const std::string folder = dir_.file("kept");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  testsupport::WriteFileBytes(folder + "/clip.avi", AviBytes());
  WriteProfileStringA("BackDrop", "DefDir", (folder + "/").c_str());
  char path[512] = "";
  int32_t none = -1;
  {
    // The inner block destroys the dialog before the selection is asked for again, so the later
    // answers cannot come from a live page.
    CTabHostDlg133 dialog;
    Run(dialog, [&](HWND) {
      HWND list = dialog.BackdropPage()->List();
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      dialog.BackdropPage()->OnSelectionChanged();
      none = LibPageSelectedPicture(kLibInsertBackdrop, path, sizeof path);
      SendMessageA(list, LB_SETCURSEL, 1, 0);
      dialog.BackdropPage()->OnSelectionChanged();
    });
  }
  EXPECT_EQ(none, 0);
  ASSERT_EQ(LibPageSelectedPicture(kLibInsertBackdrop, path, sizeof path), 1);
  EXPECT_EQ(std::string(path), folder + "/clip.avi");
  EXPECT_EQ(LibPageSelectedPicture(kLibInsertBackdrop, path, 8), 0);  // does not fit
  EXPECT_EQ(LibPageSelectedPicture(kLibInsertEnvironment, path, sizeof path), 0);  // the sky page chose nothing
  EXPECT_EQ(LibPageSelectedPicture(kLibInsertProp, path, sizeof path), 0);
}

// A movie chosen on the backdrop or the sky page with the preview on opens
// in the page's movie window on its first frame, with its play bar, and
// plays from the bar's button frame after frame.
TEST_F(EnvDialogTest, ABackdropOrSkyMoviePlaysInThePreview) {
  const std::string folder = dir_.file("movies");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  std::vector<std::vector<uint8_t>> frames;
  // Three grey frames of 8 by 6 pixels, three bytes each, with the levels 40, 120 and 200.
  for (int k = 0; k < 3; ++k) frames.push_back(std::vector<uint8_t>(8 * 6 * 3, uint8_t(40 + 80 * k)));
  testsupport::WriteTestMovie(folder + "/clip.avi", 8, 6, 4, frames);
  WriteProfileStringA("BackDrop", "DefDir", folder.c_str());
  WriteProfileStringA("Sky", "DefDir", folder.c_str());
  for (const bool sky : {false, true}) {
    SCOPED_TRACE(sky ? "sky" : "backdrop");
    std::vector<LONG> positions;
    LONG length = -1;
    bool bar = false;
    CTabHostDlg133 dialog;
    Run(dialog, [&](HWND d) {
      SelectTab(d, sky ? 2 : 1);
      // The cast gives both arms of the conditional the same type, as the two pages are of
      // different classes.
      CPicturePage* page = sky ? static_cast<CPicturePage*>(dialog.SkyPage()) : dialog.BackdropPage();
      CheckDlgButton(page->m_hWnd, IDC_LIB_PREVIEW, BST_CHECKED);
      // CheckDlgButton only sets the mark; the click notification is what tells the page that its
      // preview switch changed.
      SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIB_PREVIEW, BN_CLICKED), 0);
      SendMessageA(page->List(), LB_SETCURSEL, 1, 0);
      SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIB_LIST, LBN_SELCHANGE), LPARAM(page->List()));
      HWND preview = page->PreviewWindow();
      length = MCIWndGetLength(preview);
      RECT button{};
      bar = MCIWndGetPlayBar(preview, &button, nullptr, nullptr) != 0;
      POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
      // The play bar's rectangle is in the preview window's coordinates, while the click is given
      // in screen coordinates.
      ClientToScreen(preview, &at);
      HeadlessClick(at.x, at.y);
      MSG msg;
      for (int guard = 0; guard < 20; ++guard) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        positions.push_back(MCIWndGetPosition(preview));
        // The position is recorded before this check, so the round that finds the movie stopped
        // still adds one. The first round never ends the loop, and the guard bounds it at 20
        // rounds if the movie does not stop.
        if (MCIWndGetMode(preview) != MCI_MODE_PLAY && guard > 0) break;
        // Time moves only by this step, and 250 ms is one frame of this movie: the rounds read 0,
        // 1 and 2, then 2 again once it has stopped.
        KernelClockAdvance(250);
      }
    }, IDCANCEL);
    EXPECT_EQ(length, 3);
    EXPECT_TRUE(bar);
    EXPECT_EQ(positions, (std::vector<LONG>{0, 1, 2, 2}));
  }
}

TEST_F(EnvDialogTest, TooLongPathIsNeitherPreviewedNorApplied) {
  std::string folder = dir_.path() + "/";
  // CreateDirectoryA makes one level at a time, so the folder is deepened step by step. It ends at
  // 240 characters or more including the slash; the 34 of the file name bring the path to at least
  // 274, over the limit of 259.
  while (folder.size() < 240) {
    folder += "deep/";
    ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  }
  const std::string name = std::string(30, 'n') + ".avi";
  testsupport::WriteFileBytes(folder + name, AviBytes());
  folder.pop_back();
  WriteProfileStringA("Sky", "DefDir", folder.c_str());
  // A path set beforehand shows that the refused file neither replaces nor clears it.
  ScnSetEnvironmentPath("/kept/sky.bmp");
  CTabHostDlg133 dialog;
  int32_t applied = -1;
  HWND previewBefore = nullptr, previewAfter = nullptr;
  Run(dialog, [&](HWND) {
    CPicturePage* page = dialog.SkyPage();
    // The file is still listed despite its long path; it is turned down only when previewed or
    // applied.
    ASSERT_EQ(SendMessageA(page->List(), LB_GETCOUNT, 0, 0), 2);
    SendMessageA(page->List(), LB_SETCURSEL, 1, 0);
    CheckDlgButton(page->m_hWnd, IDC_LIB_PREVIEW, BST_CHECKED);
    page->OnSelectionChanged();
    previewBefore = page->PreviewWindow();
    page->OnPreviewSwitch();
    previewAfter = page->PreviewWindow();
    applied = page->Apply();
  });
  // The same window before and after the switch means that no preview was opened for the file.
  EXPECT_EQ(previewBefore, previewAfter);
  EXPECT_EQ(applied, 0);
  EXPECT_STREQ(ScnGetEnvironmentPath(), "/kept/sky.bmp");
}

}  // namespace

namespace {

// Counters at file level, since the host hooks capture nothing; the test clears them before it
// installs the hooks.
int gInvalidated = 0;
int gRefreshes = 0;

// Apply: the views invalidated and redrawn until none is left, the timer
// running again, Apply disabled; the sky already set applies nothing.
TEST_F(EnvDialogTest, HostApplyRedrawsUntilNoneAndDisablesApply) {
  gInvalidated = gRefreshes = 0;
  gEnvHostHooks.invalidateAllViews = [] { ++gInvalidated; };
  // Answers 1 on the first two calls and 0 on the third, so a host that redraws until none is left
  // calls it exactly three times.
  gEnvHostHooks.refreshOneView = []() -> int32_t { return ++gRefreshes < 3 ? 1 : 0; };
  const std::string folder = dir_.file("skies");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  testsupport::WriteFileBytes(folder + "/dawn.avi", AviBytes());
  WriteProfileStringA("Sky", "DefDir", folder.c_str());
  // The sky is set to that file already.
  Surface sky = EngNewSurface();
  ASSERT_NE(sky, nullptr);
  // Both the surface and its path are set, so the page finds a sky in place that came from the
  // file in its list.
  EnvSetReflectionMap(sky);
  ScnSetEnvironmentPath((folder + "/dawn.avi").c_str());
  CTabHostDlg133 dialog;
  BOOL enabledBefore = FALSE, enabledAfter = TRUE;
  UINT_PTR timer = 0;
  int32_t skyApplied = -1;
  LRESULT selected = -1;
  Run(dialog, [&](HWND d) {
    selected = SendMessageA(dialog.SkyPage()->List(), LB_GETCURSEL, 0, 0);
    // A change on the environment page, which enables the Apply button and gives it something to
    // apply.
    SelectFog(dialog.EnvPage()->m_hWnd, 2);
    enabledBefore = IsWindowEnabled(GetDlgItem(d, IDC_ENV_APPLY));
    // Marked by hand, so the 0 from Apply cannot be put down to an unmarked page: the chosen file
    // is the sky already.
    dialog.SkyPage()->SetChanged(1);
    skyApplied = dialog.SkyPage()->Apply();
    SendMessageA(d, WM_COMMAND, IDC_ENV_APPLY, 0);
    enabledAfter = IsWindowEnabled(GetDlgItem(d, IDC_ENV_APPLY));
    timer = dialog.EnvPage()->TimerId();
  });
  gEnvHostHooks = EnvHostHooks{};
  // The environment must let go of the surface before it is disposed of, or it would be left with
  // a dead one.
  EnvSetReflectionMap(nullptr);
  EngDisposeSurface(sky);
  EXPECT_EQ(selected, 1);  // the sky's file
  EXPECT_EQ(skyApplied, 0);
  EXPECT_TRUE(enabledBefore);
  EXPECT_FALSE(enabledAfter);
  // The OK that ends Run comes after Apply and adds no second round, as nothing is left to apply.
  EXPECT_EQ(gInvalidated, 1);
  EXPECT_EQ(gRefreshes, 3);
  EXPECT_EQ(timer, UINT_PTR(kEnvPreviewTimer));
  EnvSettings env;
  EnvGetSettings(&env);
  EXPECT_EQ(env.fogOn, 1);
  // Entry 2 of the fog list is the range of 20.
  EXPECT_EQ(env.fogRange, 20.0f);
}

}  // namespace
