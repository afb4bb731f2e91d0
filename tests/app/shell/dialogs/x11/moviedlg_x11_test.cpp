// The scene save dialog on a virtual X server (KINRA_TEST_DISPLAY; skipped
// without one): the render option box shows in the file dialog's window on
// the server where the hook put it, a key pressed on the display chooses an
// option, Escape on the display cancels, and the choice reaches the main
// view.  A thread timer drives the steps inside the dialog's own loop.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/shell/moviedlg.h"
#include "app/shell/shellprofile.h"
#include "mac/resources.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "render/view.h"
#include "scene/renderhooks.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11fixture.h"

namespace {

View3D* gView = nullptr;

// The profile the dialog reads goes to a configuration folder of the
// binary's own, chosen before the first test.
void UseOwnConfigFolder() {
  static testsupport::ScratchDir* folder = [] {
    auto* d = new testsupport::ScratchDir;
    setenv("KINRA3D_CONFIG", d->path().c_str(), 1);
    return d;
  }();
  (void)folder;
}

class MovieDialogX11 : public X11PresenterTest {
 protected:
  void SetUp() override {
    UseOwnConfigFolder();
    X11PresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    RtSetResourceInstance(library_);
    TbSetResourceModule(library_);
    CommDlgSetTemplateModule(library_);
    view_ = std::make_unique<View3D>();
    view_->outputWord = 2;
    gView = view_.get();
    gRenderHooks.mainView = [] { return gView; };
    AppProfileWrite("SaveAs", "DefDir", dir_.path().c_str());
  }
  void TearDown() override {
    gRenderHooks = RenderHooks{};
    gView = nullptr;
    X11PresenterTest::TearDown();
    CommDlgSetTemplateModule(nullptr);
    TbSetResourceModule(nullptr);
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    if (library_) FreeLibrary(library_);
  }

 public:
  long SurfaceDifferences(HWND hwnd) { return Differences(hwnd); }
  void Press(unsigned long keysym) { Key(keysym); }

 protected:
  HINSTANCE library_ = nullptr;
  testsupport::ScratchDir dir_;
  std::unique_ptr<View3D> view_;
};

// The steps, one per tick of the thread timer.
struct Script {
  MovieDialogX11* test = nullptr;
  int phase = 0;
  int settle = 0;
  HWND dialog = nullptr;
  HWND combo = nullptr;
  RECT comboAt{};
  RECT client{};
  long differences = -1;
  LRESULT shownFirst = -1;
  std::chrono::steady_clock::time_point start;
  bool timedOut = false;
} gScript;

void Sync() {
  XSync(static_cast<Display*>(X11Connection()), False);
  X11ProcessEvents();
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Script& s = gScript;
  if (std::chrono::steady_clock::now() - s.start > std::chrono::seconds(15)) {
    if (!s.timedOut && s.dialog && IsWindow(s.dialog)) PostMessageA(s.dialog, WM_COMMAND, IDCANCEL, 0);
    s.timedOut = true;
    return;
  }
  Sync();
  switch (s.phase) {
    case 0: {
      HWND d = GetActiveWindow();
      if (!d || !X11WindowOf(d)) return;
      for (HWND c = GetWindow(d, GW_CHILD); c && !s.combo; c = GetWindow(c, GW_HWNDNEXT))
        s.combo = GetDlgItem(c, kIdcRenderOption);
      if (!s.combo || !IsWindowVisible(s.combo)) return;
      s.dialog = d;
      s.phase = 1;
      return;
    }
    case 1:
      // A few ticks for the server to show the last drawing.
      if (++s.settle < 4) return;
      s.differences = s.test->SurfaceDifferences(s.dialog);
      GetClientRect(s.dialog, &s.client);
      GetWindowRect(s.combo, &s.comboAt);
      MapWindowPoints(nullptr, s.dialog, reinterpret_cast<POINT*>(&s.comboAt), 2);
      s.shownFirst = SendMessageA(s.combo, CB_GETCURSEL, 0, 0);
      SetFocus(s.combo);
      s.test->Press(XK_Home);
      s.phase = 2;
      return;
    case 2:
      if (SendMessageA(s.combo, CB_GETCURSEL, 0, 0) != 0) return;
      s.test->Press(XK_Escape);
      s.phase = 3;
      return;
  }
}

TEST_F(MovieDialogX11, TheRenderOptionBoxIsShownAndChosenOnTheDisplay) {
  gScript = Script{};
  gScript.test = this;
  gScript.start = std::chrono::steady_clock::now();
  UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
  CMovieFileDialog file(FALSE, kMovieDlgSaveOptions, 0, "k3d", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        "Scenes (*.k3d)|*.k3d||");
  const INT_PTR answer = file.DoModal();
  KillTimer(nullptr, timer);
  ASSERT_FALSE(gScript.timedOut) << "stopped in phase " << gScript.phase;
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(gScript.phase, 3);
  EXPECT_EQ(gScript.differences, 0) << "the dialog on the server equals its surface";
  EXPECT_EQ(gScript.comboAt.left, 90);
  EXPECT_EQ(gScript.comboAt.top, gScript.client.bottom - 30);
  EXPECT_EQ(gScript.shownFirst, 2);
  EXPECT_EQ(file.GetComboChoice(), 0);
  EXPECT_EQ(view_->outputWord, 0);
}

}  // namespace
