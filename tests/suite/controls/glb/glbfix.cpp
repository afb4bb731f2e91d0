/*
 * Builds a live dialog with two list controls for a test and records what the controls tell their
 * parent. SetUp resets the shared GlbHost, loads the resource module, registers the control and
 * then creates the dialog; TearDown takes these down again, windows first and module last.
 * HostProc has no pointer to the fixture, so it writes to the same GlbHost singleton that tests
 * read and preload with answers. The mouse helpers convert client to screen coordinates and pump
 * messages, so the records can be checked straight after a call.
 */
#include "tests/suite/controls/glb/glbfix.h"

#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

constexpr WORD kHostTemplate = 0x5638;

INT_PTR HostProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  GlbHost& h = GlbHost::Get();
  if (message == WM_NOTIFY) {
    auto* n = reinterpret_cast<GlbNotify*>(lParam);
    if (n->code == GLBN_GETBITMAP) {
      // Bitmap requests are kept apart from the notes and so do not appear in Codes().
      h.bitmapAsks.push_back({n->item, n->key});
      n->bitmap = h.ownerBitmap;
      return TRUE;
    }
    // A null text becomes an empty string, since a std::string cannot be built from a null
    // pointer.
    h.notes.push_back({n->code, n->item, n->key, n->value, n->target, n->text ? n->text : ""});
    auto a = h.allow.find(n->code);
    if (a != h.allow.end()) n->allow = a->second;
    return TRUE;
  }
  if (message == WM_COMMAND) h.commands.push_back({wParam, lParam});
  if (message == WM_CONTEXTMENU) h.contextMenus.push_back({wParam, lParam});
  // Commands and context menus are recorded but reported as unhandled, so default processing goes
  // on.
  return message == WM_INITDIALOG;
}

}  // namespace

GlbHost& GlbHost::Get() {
  static GlbHost host;
  return host;
}

void GlbTest::SetUp() {
  UserTest::SetUp();
  GlbHost::Get() = GlbHost{};
  library = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(library, nullptr);
  RtSetResourceInstance(reinterpret_cast<HINSTANCE>(library));
  AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(library));
  ASSERT_NE(GlbRegister(), 0);
  dialog = CreateDialogParamA(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEA(kHostTemplate), nullptr,
                              HostProc, 0);
  ASSERT_NE(dialog, nullptr);
  single = GetDlgItem(dialog, 100);
  multi = GetDlgItem(dialog, 101);
  ASSERT_NE(single, nullptr);
  ASSERT_NE(multi, nullptr);
  SetClient(single, 200, 140);
  SetClient(multi, 200, 140);
  Pump();
}

void GlbTest::TearDown() {
  // A test that destroys the dialog itself must null this handle first. The windows go before
  // GlbUnregister because a window class in use cannot be unregistered.
  if (dialog) DestroyWindow(dialog);
  GlbUnregister();
  if (GlbHost::Get().ownerBitmap) DeleteObject(GlbHost::Get().ownerBitmap);
  GlbHost::Get() = GlbHost{};
  AfxSetResourceHandle(nullptr);
  RtSetResourceInstance(nullptr);
  if (library) FreeLibrary(library);
  UserTest::TearDown();
}

void GlbTest::SetClient(HWND list, int width, int height) {
  RECT w{}, c{};
  GetWindowRect(list, &w);
  GetClientRect(list, &c);
  // SetWindowPos takes the outer size, so the frame is added: an outer width of 204 around a
  // client width of 200 gives dx = 4.
  const int dx = (w.right - w.left) - c.right;
  const int dy = (w.bottom - w.top) - c.bottom;
  SetWindowPos(list, nullptr, 0, 0, width + dx, height + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(list, &c);
  // Scroll bars that came or went change the frame once more.
  if (c.right != width || c.bottom != height) {
    GetWindowRect(list, &w);
    SetWindowPos(list, nullptr, 0, 0, (w.right - w.left) + width - c.right, (w.bottom - w.top) + height - c.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

POINT GlbTest::Screen(HWND list, int x, int y) {
  POINT p{x, y};
  ClientToScreen(list, &p);
  return p;
}

void GlbTest::Click(HWND list, int x, int y) {
  POINT p = Screen(list, x, y);
  HeadlessClick(p.x, p.y);
  Pump();
}

void GlbTest::Press(HWND list, int x, int y) {
  POINT p = Screen(list, x, y);
  HeadlessMouseDown(p.x, p.y);
  Pump();
}

void GlbTest::Release(HWND list, int x, int y) {
  POINT p = Screen(list, x, y);
  HeadlessMouseUp(p.x, p.y);
  Pump();
}

void GlbTest::MoveTo(HWND list, int x, int y) {
  POINT p = Screen(list, x, y);
  HeadlessMouseMove(p.x, p.y);
  Pump();
}

HBITMAP GlbTest::TwoPictures() {
  HDC screen = GetDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(screen, 15, 20);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, b);
  RECT top{0, 0, 15, 10}, bottom{0, 10, 15, 20};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(mem, &top, red);
  FillRect(mem, &bottom, blue);
  DeleteObject(red);
  DeleteObject(blue);
  // A bitmap can be selected into one memory DC at a time, so it is released here before the
  // caller, who owns it, uses it.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return b;
}

std::vector<UINT> GlbTest::Codes() const {
  std::vector<UINT> out;
  for (const GlbSeen& s : GlbHost::Get().notes) out.push_back(s.code);
  return out;
}

std::string GlbTest::Label(HWND list, int index) {
  char buf[64] = {};
  // The marker tells a failed query from a label that is really empty.
  if (SendMessageA(list, GLBM_GETLABEL, WPARAM(index), LPARAM(buf)) < 0) return "<bad>";
  return buf;
}
