// Registration of the control classes and the helpers every control uses.
#include <cstring>

#include "platform/comctl/ccpriv.h"

// A name that GetClassInfoA already finds is left as it is, so the first registration's procedure,
// style and brush stay in force.
void CcRegister(const char* name, WNDPROC proc, UINT style, HBRUSH background) {
  WNDCLASSA existing;
  if (GetClassInfoA(nullptr, name, &existing)) return;
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = CC_EXTRA;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

void InitCommonControls() {
  TabRegisterClass();
  TreeRegisterClass();
  ListViewRegisterClass();
  ToolTipRegisterClass();
  StatusRegisterClass();
  ProgressRegisterClass();
  ToolbarRegisterClass();
  HeaderRegisterClass();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // The size must match exactly, and no other field is read: a valid request registers the full
  // set of classes.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  InitCommonControls();
  return TRUE;
}

// Fills the three header fields itself, so callers set only what follows the NMHDR in a larger
// struct. SendMessageA returns after the parent has handled the message, which is why a header on
// the caller's stack is enough. The result is the parent's answer, or 0 without a parent.
LRESULT CcNotify(HWND ctl, UINT code, NMHDR* header) {
  header->hwndFrom = ctl;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(ctl));
  header->code = code;
  HWND parent = GetParent(ctl);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT CcNotifyCode(HWND ctl, UINT code) {
  NMHDR h{};
  return CcNotify(ctl, code, &h);
}

void CcCommand(HWND ctl, int code) {
  HWND parent = GetParent(ctl);
  if (!parent) return;
  int id = GetDlgCtrlID(ctl);
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(ctl));
}

HFONT CcFont(HFONT set) { return set ? set : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int CcLineHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, CcFont(font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // If the metrics call fails, the zeroed tm leaves a height of 0, and 13 keeps callers from
  // getting an empty line.
  return tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 13;
}

int CcTextWidth(HWND hwnd, HFONT font, const std::string& text) {
  if (text.empty()) return 0;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, CcFont(font));
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

void CcFill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// The system owns this brush, so unlike the one in CcFill it must not be deleted.
void CcFillSys(HDC dc, const RECT& r, int sysColour) { FillRect(dc, &r, GetSysColorBrush(sysColour)); }

// The bottom and right strips own the shared corners. For a 10 by 10 rectangle at 0,0 the top
// strip covers x 0 to 8, and the right strip takes all of column 9.
void CcEdge(HDC dc, const RECT& r, bool raised) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
  COLORREF tl = raised ? light : dark;
  COLORREF br = raised ? dark : light;
  CcFill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
  CcFill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  CcFill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  CcFill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

// The caller's text colour and background mode are put back after drawing.
void CcText(HDC dc, const std::string& text, RECT r, UINT format, COLORREF colour) {
  if (text.empty()) return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColour = SetTextColor(dc, colour);
  GdiDrawText(dc, text.data(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void CcCopyOut(const std::string& s, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // Keeps one byte for the terminator: ten characters into a size of 8 copy 7 and put the zero at
  // index 7.
  size_t n = s.size() < static_cast<size_t>(size - 1) ? s.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
}
