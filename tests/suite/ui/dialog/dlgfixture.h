// A fresh window system with the common controls and an owner window for
// every test, and resource libraries built from chosen templates, texts and
// bitmaps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "tests/platform/user/dialogs/dlgwriter.h"
#include "tests/support/builtlib.h"

// A resource library of raw resources, loaded while the object lives.
class ResLibrary {
 public:
  struct Res {
    uint16_t type;  // 2 bitmap, 5 dialog, 6 text
    uint16_t id;
    std::string bytes;
  };
  static Res Text(uint16_t id, const std::string& text) { return {6, id, text}; }
  static Res Dialog(uint16_t id, const std::vector<BYTE>& tpl) { return {5, id, std::string(tpl.begin(), tpl.end())}; }

  explicit ResLibrary(const std::vector<Res>& items) : lib_(Items(items)) {}
  ~ResLibrary() {
    if (AfxGetResourceHandle() == lib_.module()) AfxSetResourceHandle(nullptr);
  }
  ResLibrary(const ResLibrary&) = delete;
  ResLibrary& operator=(const ResLibrary&) = delete;

  HINSTANCE module() const { return lib_.module(); }
  // Makes the library the current resource handle.
  void MakeCurrent() const { AfxSetResourceHandle(lib_.module()); }

 private:
  static std::vector<resfile::Item> Items(const std::vector<Res>& items) {
    std::vector<resfile::Item> list;
    for (const Res& r : items) list.push_back({r.type, r.id, 0, testsupport::ResBytes(r.bytes)});
    return list;
  }
  testsupport::BuiltLibrary lib_;
};

// An item of a template (dialog units).
inline TplItem TplControl(uint16_t clsOrdinal, const char* title, WORD id, DWORD style, short x, short y,
                          short cx = 40, short cy = 12) {
  TplItem it;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  it.id = id;
  it.cls = TplName::Ord(clsOrdinal);
  it.title = TplName::Text(title);
  return it;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_TRUE(owner.Attach(CreateWindowExA(0, "Owner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                             nullptr, nullptr, nullptr)));
  }
  void TearDown() override {
    owner.DestroyWindow();
    AfxSetResourceHandle(nullptr);
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    UserResetState();
    KernelClockSetManual(false);
  }
  // Runs every waiting message through the loop.
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  CWnd owner;
};
