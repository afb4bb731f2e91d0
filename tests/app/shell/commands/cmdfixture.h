// A started program with a new scene for every test, the command hooks
// cleared, and the helpers the command tests share: sending a command to
// the frame, reading what an update rule leaves and a view's pixels once it
// is drawn whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/edit/vwmarks.h"
#include "app/edit/vwredraw.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "platform/mfc/cmdui.h"
#include "platform/user/headless.h"
#include "render/view.h"
#include "scene/document.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/support/surfacepixel.h"

namespace cmdtest {

// What an update rule left: -1 where it did not touch the state.
class StateUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    enabled = on ? 1 : 0;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override { checked = check; }
  void SetText(LPCSTR text) override { this->text = text ? text : ""; }
  int enabled = -1;
  int checked = -1;
  std::string text;
};

class CommandTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    gShellCmdHooks = ShellCmdHooks{};
    appObject_.reset(NewApp());
    ASSERT_TRUE(Start(App()));
    App().OnFileNew();
    Pump();
    ASSERT_NE(AppMainFrame, nullptr);
    ASSERT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
    HeadlessClearMessageBoxes();
    HeadlessClearBeeps();
  }
  void TearDown() override {
    HeadlessClearMessageBoxes();
    // A test's changes are not saved: the close asks nothing.
    DocClearModified();
    if (appObject_) Stop(App());
    appObject_.reset();
    gShellCmdHooks = ShellCmdHooks{};
    AppTest::TearDown();
  }

  HWND FrameWindow() const { return AppMainFrame ? AppMainFrame->GetSafeHwnd() : nullptr; }
  void Command(UINT id) {
    ::SendMessageA(FrameWindow(), WM_COMMAND, id, 0);
    Pump();
  }
  StateUI Update(UINT id) {
    StateUI ui;
    ui.m_nID = id;
    ui.DoUpdate(AppMainFrame, TRUE);
    return ui;
  }
  // The texts of the message boxes shown since the last clear.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const HeadlessMessageBox& b : HeadlessMessageBoxes()) texts.push_back(b.text);
    return texts;
  }
  // The resource library's text of a number.
  static std::string Text(UINT id) {
    CString text;
    if (!text.LoadString(id)) return "";
    return (LPCSTR)text;
  }

  // The view's window, row by row, once the view is drawn again whole,
  // without the selection marks: the idle tasks draw the out-of-date views,
  // one a call, until none is left (a drawing stopped by new input is drawn
  // again later).
  std::vector<uint32_t> DrawnWhole(View3D* view) {
    EngInvalidateView(view);
    for (int round = 0; round < 100; ++round) {
      Pump();
      for (LONG i = 0; i < 4; ++i) App().OnIdle(i);
      int32_t redrawn = 0;
      VwRefreshDirtyView(&redrawn);
      if (!redrawn) break;
    }
    VwHideSelectionMarks();
    Pump();
    const RECT& port = view->port->portRect;
    return testsupport::ClientPixels(view->port->window, port.right - port.left, port.bottom - port.top);
  }

  // The application object of the test (a test may record what it is
  // asked).
  virtual CVexaApp* NewApp() { return new CVexaApp; }

  CVexaApp& App() { return *appObject_; }

  std::unique_ptr<CVexaApp> appObject_;
};

}  // namespace cmdtest
