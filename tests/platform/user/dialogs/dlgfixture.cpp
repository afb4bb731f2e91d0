/*
 * Supports the dialog tests with a scripted dialog procedure, keyboard input and template
 * building. A test sets its answers in the one shared script, makes a dialog whose procedure
 * records into that script, and then reads the record back. SetUp clears the script before each
 * test, so state does not carry over. Key presses are queued first and reach the dialog when the
 * queue is pumped. The item builders feed the template writer, and a loader parses the library's
 * stored dialogs.
 */
#include "tests/platform/user/dialogs/dlgfixture.h"

#include <gtest/gtest.h>

#include "platform/resource/resformat.h"
#include "tests/support/testsupport.h"

DlgScript& Script() {
  static DlgScript script;
  return script;
}

INT_PTR RecordingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgScript& s = Script();
  s.seen.push_back({message, wParam, lParam});
  switch (message) {
    case WM_INITDIALOG:
      // Moving the focus here only lasts if initAnswer is FALSE; otherwise the dialog manager sets
      // its own choice afterwards.
      if (s.focusOnInit) SetFocus(GetDlgItem(dialog, s.focusOnInit));
      return s.initAnswer;
    case WM_COMMAND:
      s.commands.push_back({LOWORD(wParam), HIWORD(wParam)});
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return INT_PTR(s.staticBrush);
  }
  return FALSE;
}

void DialogTest::SetUp() {
  UserTest::SetUp();
  Script() = DlgScript{};
}

HWND DialogTest::Make(const std::vector<BYTE>& bytes, HWND parent) {
  return CreateDialogIndirectParamA(nullptr, bytes.data(), parent, RecordingDlgProc, 0);
}

void DialogTest::PumpDialog(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message is dropped and the rest of the queue is still handled.
    if (msg.message == WM_QUIT) continue;
    // Messages the dialog takes as navigation are finished here; translating them again would
    // handle the key twice.
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void DialogTest::Keys(HWND dialog, std::initializer_list<UINT> keys, UINT modifier) {
  // The modifier goes down before the first key and up after the last, all before pumping.
  if (modifier) HeadlessKeyDown(modifier);
  for (UINT k : keys) HeadlessKeyPress(k);
  if (modifier) HeadlessKeyUp(modifier);
  PumpDialog(dialog);
}

int DialogTest::FocusId() { return GetFocus() ? GetDlgCtrlID(GetFocus()) : -1; }

POINT DialogTest::Centre(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TplItem Item(const char* cls, const char* title, WORD id, DWORD style, short x, short y, short cx, short cy) {
  TplItem it;
  it.cls = TplName::Text(cls);
  it.title = TplName::Text(title);
  it.id = id;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  return it;
}

TplItem ButtonItem(const char* title, WORD id, DWORD style, short x, short y, short cx, short cy) {
  // The empty class name is only a placeholder, replaced by the ordinal below.
  TplItem it = Item("", title, id, style, x, y, cx, cy);
  it.cls = TplName::Ord(0x80);
  return it;
}

TplItem StaticItem(const char* title, WORD id, DWORD style, short x, short y, short cx, short cy) {
  TplItem it = Item("", title, id, style, x, y, cx, cy);
  it.cls = TplName::Ord(0x82);
  return it;
}

std::map<uint16_t, DlgTemplate> LibraryTemplates() {
  constexpr uint16_t kDialogType = 5;
  const std::string bytes = testsupport::ReadFileBytes(testsupport::ResourceFile());
  std::vector<resfile::Entry> entries;
  std::string why;
  std::map<uint16_t, DlgTemplate> templates;
  if (!resfile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries, &why)) {
    ADD_FAILURE() << why;
    return templates;
  }
  for (const resfile::Entry& e : entries) {
    if (e.type != kDialogType) continue;
    // Indexing the map creates the entry before parsing, so a failed template has to be erased
    // again.
    if (!DlgTemplateParse(bytes.data() + e.offset, e.size, &templates[e.id], &why)) {
      ADD_FAILURE() << e.id << ": " << why;
      templates.erase(e.id);
    }
  }
  return templates;
}
