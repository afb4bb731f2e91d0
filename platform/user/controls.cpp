// What the standard controls share: their classes, notifications to the
// parent, colours through WM_CTLCOLOR..., fonts and string comparison.
#include <cctype>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/lstr.h"
#include "platform/user/ctlprivate.h"
#include "platform/user/wndfamily.h"

// Helpers that the control window procedures share. Notifications and colour requests go
// synchronously to the parent through SendMessageA, so the parent's code runs before the helper
// returns. Font helpers take the control's stored font and replace null with the stock one.
// ControlsRegisterClasses feeds each class through ControlRegister, which reserves the window slot
// that ControlData reads.
void ControlNotify(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent || !IsWindow(hwnd)) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), WORD(code)), LPARAM(hwnd));
}

HFONT ControlFont(HFONT set) { return set ? set : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

// With no parent, or a null answer from it, the same message goes through DefWindowProcA.
HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message) {
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, WPARAM(dc), LPARAM(hwnd)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(hwnd, message, WPARAM(dc), LPARAM(hwnd)));
  return brush;
}

void ControlFontMetrics(HFONT font, int* height, int* averageWidth) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(font));
  // Zeroed first, so if the metrics call fails the results are the fallbacks 16 and 7.
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The font must be out of the context before the context is released.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *height = tm.tmHeight > 0 ? int(tm.tmHeight) : 16;
  *averageWidth = tm.tmAveCharWidth > 0 ? int(tm.tmAveCharWidth) : 7;
}

int ControlCompareText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()); }

// An empty prefix matches every text; case is folded byte by byte.
bool ControlHasPrefix(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower((unsigned char)text[i]) != std::tolower((unsigned char)prefix[i])) return false;
  return true;
}

void ControlRegister(const char* name, WNDPROC proc, UINT style, HCURSOR cursor, int background) {
  WNDCLASSA wc{};
  // CS_GLOBALCLASS lets windows created with another module's instance find the class.
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  // Room for one pointer at offset 0, where ControlData looks for the control's record.
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = cursor;
  // A class background may be a system colour index plus one, so index 5 is stored as 6 and index
  // 0 stays distinct from null. Negative means no background brush.
  wc.hbrBackground = background >= 0 ? reinterpret_cast<HBRUSH>(ULONG_PTR(background + 1)) : nullptr;
  wc.lpszClassName = name;
  // Not marked as a system class: those cannot be made into windows.
  RegisterClassA(&wc);
}

void ControlsRegisterClasses() {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ControlRegister("Edit", EditProc, CS_DBLCLKS, LoadCursorA(nullptr, IDC_IBEAM), -1);
  ControlRegister("ListBox", ListBoxProc, CS_DBLCLKS, arrow, -1);
  ControlRegister("ComboBox", ComboBoxProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, arrow, -1);
  ControlRegister("ComboLBox", ComboListProc, CS_DBLCLKS | CS_SAVEBITS, arrow, -1);
  ControlRegister("ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, arrow, -1);
}
