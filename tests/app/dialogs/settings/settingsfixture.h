// The fixture of the render settings dialog tests: a started program with
// a new scene, the settings hooks connected, and a script step that the
// idle hook runs once a modal loop waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "app/dialogs/moviesettings.h"
#include "app/shell/connect.h"
#include "platform/user/headless.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "scene/rendersetup.h"
#include "suite/controls/nbxapi.h"
#include "app/dialogs/settingspage.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace settingstest {

// The idle hook runs a script step once a modal loop waits.
inline std::function<void()> gIdleStep;
inline BOOL RunIdleStep(void*) {
  if (!gIdleStep) return FALSE;
  auto step = std::move(gIdleStep);
  gIdleStep = nullptr;
  step();
  return TRUE;
}

class SettingsTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    AppConnectRenderSettingsHooks();
    UserClearHelpRequests();
    HeadlessSetIdleHook(RunIdleStep, nullptr);
    view_ = MsMainView();
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    gIdleStep = nullptr;
    CommandTest::TearDown();
  }

  ViewRenderBlock Work() {
    ViewRenderBlock b{};
    RsGetCurrentBlock(&b);
    return b;
  }
  void SetWork(const std::function<void(ViewRenderBlock&)>& edit) {
    ViewRenderBlock b = Work();
    edit(b);
    RsSetCurrentBlock(&b);
  }
  // The settings dialog, modeless, on its remembered tab.
  CMovieSettingsDlg* Open(int startTab = -1) {
    auto* d = new CMovieSettingsDlg(startTab, nullptr);
    EXPECT_TRUE(d->Create(IDD_MOVIE_SETTINGS, nullptr));
    return d;
  }
  void Close(CMovieSettingsDlg* d) {
    if (d->m_hWnd) d->DestroyWindow();
    delete d;
  }
  static void Notify(CWnd* page, int id, UINT code) {
    ::SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)::GetDlgItem(page->m_hWnd, id));
  }
  static void Type(CWnd* page, int id, double value) {
    NbxSetValue(page->m_hWnd, id, value, UNIT_NUMBER);
    Notify(page, id, kNbxCommit);
  }
  static double Box(CWnd* page, int id) { return NbxGetValue(page->m_hWnd, id, UNIT_NUMBER); }

  View3D* view_ = nullptr;
};

}  // namespace settingstest
