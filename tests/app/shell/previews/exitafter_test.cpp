// The program's exit after each dialog that previews a surface, an object
// or a picture of the document: the started program with a text of its
// own, the dialog opened from its command and left to render its preview,
// closed as a user closes it, then File > Exit's path (the frame closed,
// the application's exit).  The preview's sphere wore the last previewed
// surface to the end of the program, and the exit freed it after the
// document had freed that surface (a use after free the sanitizers report,
// a crash of the optimised program).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/envpage.h"
#include "app/dialogs/libdlg.h"
#include "app/dialogs/objprops.h"
#include "app/dialogs/surfpage.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/wnd.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "scene/document.h"
#include "scene/thumbs.h"
#include "tests/app/shell/app/appfixture.h"

namespace apptest {
namespace {

constexpr UINT kCmdSurfacesEditor = 32872;
constexpr UINT kCmdSurfacesPalette = 32887;
constexpr UINT kCmdObjectInfo = 32771;
constexpr UINT kCmdEnvironment = 32800;
constexpr UINT kCmdBackdrop = 32886;
constexpr UINT kCmdReflection = 32909;
constexpr UINT kCmdObjectLibrary = 32801;

// Idle turns a dialog stays up: its preview timer runs at each (the
// loop's clock moves to the next timer meanwhile), enough for the
// coarse passes of every preview.
constexpr int kPreviewTurns = 120;

struct DialogCase {
  const char* name;
  UINT command;
  bool modal;             // a modal dialog, closed from its loop
  UINT close;             // the command that closes it
  bool surfacePage;       // the object properties dialog, turned to its surface page
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// Runs at each idle turn of a modal loop: after `turns`, the surface page
// chosen (for the properties dialog), then more turns, then the close.
class Closer {
 public:
  Closer(const DialogCase& c) : case_(c) { HeadlessSetIdleHook(&Run, this); }
  ~Closer() { HeadlessSetIdleHook(nullptr, nullptr); }
  bool closed = false;
  bool pageShown = false;
  int turns = 0;

 private:
  static BOOL Run(void* context) {
    auto* self = static_cast<Closer*>(context);
    if (self->closed) return FALSE;
    HWND active = GetActiveWindow();
    if (!active || active == AppMainFrame->GetSafeHwnd()) return FALSE;
    if (self->case_.surfacePage && !self->pageShown) {
      self->pageShown = ShowSurfacePage(active);
      if (!self->pageShown && ++self->turns > 50) self->Close(active);
      return TRUE;
    }
    if (++self->turns < kPreviewTurns) return FALSE;
    self->Close(active);
    return TRUE;
  }
  void Close(HWND dialog) {
    closed = true;
    ::PostMessageA(dialog, WM_COMMAND, case_.close, 0);
  }
  // The properties dialog's tabs tried in turn until its surface page shows.
  static bool ShowSurfacePage(HWND dialog) {
    auto* props = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
    if (!props) return false;
    HWND tabs = ::GetDlgItem(dialog, IDC_PROPS_TABS);
    for (int i = 0; tabs && i < TabCtrl_GetItemCount(tabs); ++i) {
      TabCtrl_SetCurSel(tabs, i);
      NMHDR header{tabs, UINT_PTR(IDC_PROPS_TABS), UINT(TCN_SELCHANGE)};
      ::SendMessageA(dialog, WM_NOTIFY, IDC_PROPS_TABS, LPARAM(&header));
      CSurfacePage* page = props->SurfacePage();
      if (page && page->m_hWnd && ::IsWindowVisible(page->m_hWnd)) return true;
    }
    return false;
  }
  DialogCase case_;
};

class ExitAfterPreviewTest : public AppTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ExitAfterPreviewTest, TheProgramExitsCleanly) {
  const DialogCase& c = GetParam();
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  ASSERT_NE(AppMainFrame, nullptr);
  // A text of the user's, selected: what the properties dialog shows.
  NewTextByDialog("Ab");
  ASSERT_NE(EngGetSceneRoot(), nullptr);
  HeadlessClearMessageBoxes();
  ASSERT_NE(PvwDefaultObject(), nullptr);
  const Surface worn = PvwDefaultObject()->surface;
  if (c.modal) {
    Closer closer(c);
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, c.command, 0);
    Pump();
    EXPECT_TRUE(closer.closed) << c.name << ": the dialog was not seen";
    if (c.surfacePage) EXPECT_TRUE(closer.pageShown) << c.name;
  } else {
    // A palette: shown, its previews drawn over some timer turns, hidden.
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, c.command, 0);
    for (int i = 0; i < kPreviewTurns; ++i) {
      KernelClockAdvance(20);
      Pump();
    }
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, c.command, 0);
    Pump();
  }
  // The preview keeps none of the surfaces it showed once the dialog is
  // gone (the document's, the dialog's working copies): their owners free
  // them before the preview goes at the exit.
  EXPECT_EQ(PvwDefaultObject()->surface, worn) << c.name;
  // File > Exit's path: the frame closes its document, then the exit.
  DocClearModified();
  Stop(app);
  EXPECT_EQ(AppMainFrame, nullptr) << c.name;
}

// A close of the frame while a modal dialog runs over it (File > Exit
// reached by a tool window's keys, which the dialog does not disable): the
// frame stays, the dialog ends as the user ends it, and the exit after is
// clean.  The frame closed and freed the Object Libraries dialog under its
// own run (found by the random-input road).
class CloseUnderDialogTest : public AppTest {};

BOOL CloseThenLeave(void* context) {
  int* turn = static_cast<int*>(context);
  HWND active = GetActiveWindow();
  if (!active || active == AppMainFrame->GetSafeHwnd()) return FALSE;
  ++*turn;
  if (*turn == 3) ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  if (*turn == 6) ::PostMessageA(active, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
  return *turn <= 6;
}

TEST_F(CloseUnderDialogTest, TheFrameDoesNotCloseWhileAModalDialogRuns) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  ASSERT_NE(AppMainFrame, nullptr);
  int turn = 0;
  HeadlessSetIdleHook(&CloseThenLeave, &turn);
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, kCmdObjectLibrary, 0);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_GE(turn, 6);
  ASSERT_NE(AppMainFrame, nullptr);
  EXPECT_TRUE(::IsWindow(AppMainFrame->GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowEnabled(AppMainFrame->GetSafeHwnd()));
  DocClearModified();
  Stop(app);
  EXPECT_EQ(AppMainFrame, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ExitAfterPreviewTest,
    ::testing::Values(DialogCase{"SurfacesEditor", kCmdSurfacesEditor, true, IDCANCEL, false},
                      DialogCase{"SurfacesPalette", kCmdSurfacesPalette, false, 0, false},
                      DialogCase{"ObjectSurfacePage", kCmdObjectInfo, true, IDCANCEL, true},
                      DialogCase{"Environment", kCmdEnvironment, true, IDCANCEL, false},
                      DialogCase{"Backdrop", kCmdBackdrop, true, IDCANCEL, false},
                      DialogCase{"Reflection", kCmdReflection, true, IDCANCEL, false},
                      DialogCase{"Libraries", kCmdObjectLibrary, true, IDC_LIB_HOST_CLOSE, false}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace apptest
