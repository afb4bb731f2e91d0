// A started program with a new scene for every test, the command hooks
// cleared, and the helpers the command tests share: sending a command to
// the frame and reading what an update rule leaves.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/cmdhooks.h"
#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "mac/appstate.h"
#include "platform/mfc/cmdui.h"
#include "platform/user/headless.h"
#include "scene/document.h"
#include "tests/app/shell/app/appfixture.h"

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

  // The application object of the test (a test may record what it is
  // asked).
  virtual CVexaApp* NewApp() { return new CVexaApp; }

  CVexaApp& App() { return *appObject_; }

  std::unique_ptr<CVexaApp> appObject_;
};

}  // namespace cmdtest
