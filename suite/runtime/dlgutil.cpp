// Window placement, control rectangles, plain menu texts, simple list items
// and the context-help calls of the suite's dialogs.  The hand-tracked
// sizing frame is in sizetrack.cpp.
#include "suite/runtime/dlgutil.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/app.h"
#include "platform/mfc/wnd.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "platform/user/uidraw.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"

namespace {

// The resource type of the control-to-topic tables.
constexpr WORD kHelpTableType = 0x1000;
// The text whose ending is cut off menu texts (an ellipsis).
constexpr UINT kEllipsisText = 0x51EE;
// The help file of the suite's technical support, looked up by the help
// engine along its usual path.
constexpr const char kSupportHelpFile[] = "K3DSupp.hlp";

// The screen's size and the border a window may stick out by.
struct ScreenBounds {
  int width, height, borderX, borderY;
};

ScreenBounds Screen() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXBORDER),
          GetSystemMetrics(SM_CYBORDER)};
}

// Moves a window's top-left corner to a screen position without changing
// its size, Z order or activation.  A child window is placed in its
// parent's client coordinates, which is what SetWindowPos takes for it.
BOOL MoveToScreenPoint(HWND window, int x, int y) {
  POINT p{x, y};
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
    if (HWND parent = GetParent(window)) ScreenToClient(parent, &p);
  }
  return SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

// One dimension of the clamp: an end beyond limit + border moves the span
// back to end there, then a start below -border becomes -border.
bool ClampSpan(LONG* start, LONG* end, int limit, int border) {
  const LONG size = *end - *start;
  bool changed = false;
  if (*end > limit + border) {
    *start = limit + border - size;
    changed = true;
  }
  if (*start < -border) {
    *start = -border;
    changed = true;
  }
  *end = *start + size;
  return changed;
}

}  // namespace

// ---------------------------------------------------------------------------
// Window placement

BOOL RtCenterWindow(HWND window) { return RtCenterWindowOn(window, GetParent(window)); }

BOOL RtCenterWindowOn(HWND window, HWND other) {
  if (!other || IsIconic(other)) return RtCenterWindowOnScreen(window);
  RECT own, on;
  if (!GetWindowRect(window, &own) || !GetWindowRect(other, &on)) return FALSE;
  const LONG width = own.right - own.left;
  const LONG height = own.bottom - own.top;
  RECT placed;
  placed.left = (on.left + on.right - width) / 2;
  placed.top = (on.top + on.bottom - height) / 2;
  placed.right = placed.left + width;
  placed.bottom = placed.top + height;
  RtClampRectToScreen(&placed);
  return MoveToScreenPoint(window, placed.left, placed.top);
}

BOOL RtCenterWindowOnScreen(HWND window) {
  RECT own;
  if (!GetWindowRect(window, &own)) return FALSE;
  const ScreenBounds s = Screen();
  int left = (s.width - (own.right - own.left)) / 2;
  int top = (s.height - (own.bottom - own.top)) / 2;
  if (left < -s.borderX) left = -s.borderX;
  if (top < -s.borderY) top = -s.borderY;
  return MoveToScreenPoint(window, left, top);
}

BOOL RtKeepWindowOnScreen(HWND window) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return FALSE;
  if (!RtClampRectToScreen(&rect)) return FALSE;
  return MoveToScreenPoint(window, rect.left, rect.top) ? TRUE : FALSE;
}

BOOL RtClampRectToScreen(RECT* rect) {
  if (!rect) return FALSE;
  const ScreenBounds s = Screen();
  const bool h = ClampSpan(&rect->left, &rect->right, s.width, s.borderX);
  const bool v = ClampSpan(&rect->top, &rect->bottom, s.height, s.borderY);
  return (h || v) ? TRUE : FALSE;
}

BOOL RtIsWindowOffScreen(HWND window) {
  RECT rect, out;
  if (!GetWindowRect(window, &rect)) return FALSE;
  const ScreenBounds s = Screen();
  const RECT screen{0, 0, s.width, s.height};
  return IntersectRect(&out, &rect, &screen) ? FALSE : TRUE;
}

BOOL RtIsMdiChildMaximized(HWND mdiClient) {
  HWND active = reinterpret_cast<HWND>(SendMessageA(mdiClient, WM_MDIGETACTIVE, 0, 0));
  if (!active || !IsWindow(active)) return FALSE;
  return (GetWindowLongA(active, GWL_STYLE) & WS_MAXIMIZE) ? TRUE : FALSE;
}

CWnd* RtFindChildAtPoint(CWnd* parent, POINT screenPoint) {
  if (!parent || !parent->m_hWnd) return nullptr;
  CWnd* best = nullptr;
  LONG bestLeft = 0;
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    RECT rect;
    child->GetWindowRect(&rect);
    if (!PtInRect(&rect, screenPoint)) continue;
    // The later of equals wins, so a tie replaces the one found before.
    if (!best || rect.left >= bestLeft) {
      best = child;
      bestLeft = rect.left;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Geometry and menus

void RtGetDlgItemRect(HWND dialog, int id, RECT* rect) {
  HWND control = GetDlgItem(dialog, id);
  if (!control || !rect) return;
  RECT r;
  if (!GetWindowRect(control, &r)) return;
  MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  *rect = r;
}

void RtSquareRect(RECT* rect) {
  if (!rect) return;
  const LONG dx = std::labs(rect->right - rect->left);
  const LONG dy = std::labs(rect->bottom - rect->top);
  const LONG m = dx < dy ? dx : dy;
  InflateRect(rect, (m - dx) / 2, (m - dy) / 2);
}

BOOL RtTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
  return TrackPopupMenu(menu, flags, x, y, reserved, owner, rect);
}

int RtCutTextAtTab(LPSTR text, int bufferSize, BOOL keepAccelerator) {
  if (!text || bufferSize < 1 || !*text) return 0;

  // The text as characters: the byte offset where each one starts, so that
  // the cuts below never split a double-byte character.
  std::string work(text);
  size_t lastMark = std::string::npos;
  for (LPCSTR p = work.c_str(); *p; p = SysCharNext(p)) {
    if (*p == '\t' || *p == '\a') lastMark = size_t(p - work.c_str());
  }
  std::string accelerator;
  if (lastMark != std::string::npos) {
    accelerator = work.substr(lastMark + 1);
    work.resize(lastMark);
  }
  if (work.empty()) {
    *text = 0;
    return 0;
  }

  char ellipsis[30];
  const int ellipsisLength = RtLoadResourceText(kEllipsisText, ellipsis, sizeof ellipsis);
  if (ellipsisLength == 0) {
    // Without the text there is no telling what to cut: the text ends at
    // its accelerator mark and the answer is 0.
    if (lastMark != std::string::npos) text[lastMark] = 0;
    return 0;
  }
  if (work.size() >= size_t(ellipsisLength)) {
    const size_t tail = work.size() - size_t(ellipsisLength);
    // Only at a character boundary: the ending must be whole characters.
    bool boundary = false;
    for (LPCSTR p = work.c_str();; p = SysCharNext(p)) {
      const size_t at = size_t(p - work.c_str());
      if (at >= tail) {
        boundary = at == tail;
        break;
      }
      if (!*p) break;
    }
    if (boundary && strncasecmp(work.c_str() + tail, ellipsis, size_t(ellipsisLength)) == 0) work.resize(tail);
  }

  // Mnemonic ampersands: a single one goes, of two in a row one stays.
  std::string plain;
  for (LPCSTR p = work.c_str(); *p;) {
    LPCSTR next = SysCharNext(p);
    if (*p == '&') {
      if (p[1] == '&') {
        plain += '&';
        p += 2;
      } else {
        ++p;
      }
      continue;
    }
    plain.append(p, size_t(next - p));
    p = next;
  }

  if (keepAccelerator && lastMark != std::string::npos) {
    plain += "  ";
    // At most 27 bytes of the accelerator, in whole characters.
    size_t keep = 0;
    for (LPCSTR p = accelerator.c_str(); *p;) {
      LPCSTR next = SysCharNext(p);
      const size_t end = size_t(next - accelerator.c_str());
      if (end > 27) break;
      keep = end;
      p = next;
    }
    plain.append(accelerator, 0, keep);
  }

  // Cut to fit the caller's buffer with its terminator, in whole characters.
  size_t length = 0;
  for (LPCSTR p = plain.c_str(); *p;) {
    LPCSTR next = SysCharNext(p);
    const size_t end = size_t(next - plain.c_str());
    if (end > size_t(bufferSize) - 1) break;
    length = end;
    p = next;
  }
  memcpy(text, plain.c_str(), length);
  text[length] = 0;
  return int(length);
}

// ---------------------------------------------------------------------------
// Item painting

void RtFillItemBackground(HDC dc, const RECT* rect, BOOL selected) {
  if (!dc || !rect) return;
  HBRUSH brush = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  FillRect(dc, rect, brush);
  DeleteObject(brush);
}

void RtDrawItemText(HDC dc, const RECT* rect, LPCSTR text, BOOL selected, BOOL disabled, const COLORREF* colour) {
  if (!dc || !rect || !text) return;
  const int saved = SaveDC(dc);
  COLORREF textColour;
  if (selected)
    textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  else if (disabled)
    textColour = GetSysColor(COLOR_GRAYTEXT);
  else if (colour)
    textColour = *colour;
  else
    textColour = GetSysColor(COLOR_WINDOWTEXT);
  SetTextColor(dc, textColour);
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  const int length = int(strlen(text));
  if (selected && disabled) {
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHTTEXT));
    GrayStringA(dc, brush, nullptr, reinterpret_cast<LPARAM>(text), length, rect->left, rect->top, 0, 0);
    DeleteObject(brush);
  } else {
    TextOutA(dc, rect->left, rect->top, text, length);
  }
  RestoreDC(dc, saved);
}

void RtDrawTextItemColored(HDC dc, const RECT* rect, LPCSTR text, BOOL selected, BOOL disabled,
                           const COLORREF* colour) {
  RtFillItemBackground(dc, rect, selected);
  RtDrawItemText(dc, rect, text, selected, disabled, colour);
}

void RtDrawTextItem(HDC dc, const RECT* rect, LPCSTR text, BOOL selected, BOOL disabled) {
  RtDrawTextItemColored(dc, rect, text, selected, disabled, nullptr);
}

void RtDrawColumnsItem(HDC dc, BtnImageCache cache, const RECT* rect, LPCSTR text, int columns, const BOOL* show,
                       int bitmapId, int sourceX, int sourceY, const int* widths, int sourceHeight, BOOL selected,
                       BOOL disabled) {
  if (!dc || !rect) return;
  RtFillItemBackground(dc, rect, selected);
  LONG x = rect->left;
  for (int i = 0; widths && i < columns; ++i) {
    const RECT cell{x, rect->top, x + widths[i], rect->bottom};
    // The selected flag picks the row of a two-row strip (the first row
    // for a selected item).
    if (bitmapId != 0 && (!show || show[i]))
      BtnDrawCachedBitmap(cache, dc, &cell, UINT(bitmapId), sourceX, sourceY, widths[i], sourceHeight, selected);
    sourceX += widths[i];
    x += widths[i];
  }
  const RECT textRect{x + 1, rect->top, rect->right, rect->bottom};
  if (text) RtDrawItemText(dc, &textRect, text, selected, disabled);
}

BOOL RtDrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y) {
  if (!dc || !bitmap) return FALSE;
  HDC memory = ::CreateCompatibleDC(dc);
  if (!memory) return FALSE;
  BITMAP info{};
  ::GetObjectA(bitmap, sizeof info, &info);
  HGDIOBJ former = ::SelectObject(memory, bitmap);
  ::BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, former);
  ::DeleteDC(memory);
  return TRUE;
}

void RtDrawGripBar(HDC dc, const RECT* rect, BOOL pressed) {
  if (!dc || !rect) return;
  const int m = (rect->top + rect->bottom) / 2;
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, pressed ? UiGetShadowBrush() : UiGetFaceBrush());
  // The outline, one pixel out to the left, top and bottom.
  Rectangle(dc, rect->left - 1, rect->top - 1, rect->right, rect->bottom + 1);
  // The groove along the middle, without a pen.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, UiGetShadowBrush());
  Rectangle(dc, rect->left + 2, m - 1, rect->right - 1, m + 3);
  // The ridge over it: lit when up, shadowed with a white edge when pressed.
  SelectObject(dc, GetStockObject(pressed ? WHITE_PEN : BLACK_PEN));
  SelectObject(dc, pressed ? UiGetShadowBrush() : UiGetHighlightBrush());
  Rectangle(dc, rect->left + 1, m - 2, rect->right - 3, m + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// ---------------------------------------------------------------------------
// Context help

const DWORD* RtLoadHelpIdTable(HINSTANCE module, int tableId, HGLOBAL* resource) {
  if (resource) *resource = nullptr;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(WORD(tableId)), MAKEINTRESOURCEA(kHelpTableType));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return nullptr;
  const void* data = LockResource(loaded);
  if (!data) return nullptr;
  // The help engine reads pairs up to the ending one (control id 0): a
  // table that does not hold one inside the resource would be read past
  // its end.
  if (RtHelpIdTableLength(data, SizeofResource(module, found)) < 0) return nullptr;
  if (resource) *resource = loaded;
  return static_cast<const DWORD*>(data);
}

int RtHelpIdTableLength(const void* data, DWORD size) {
  if (!data) return -1;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  for (DWORD at = 0; size >= 8 && at <= size - 8; at += 8) {
    DWORD pair[2];
    memcpy(pair, bytes + at, sizeof pair);
    if (pair[0] == 0) return int(at / 8);
  }
  return -1;
}

BOOL RtHelpOnWmHelp(HINSTANCE module, LPCSTR helpFile, HWND, const HELPINFO* info, int tableId) {
  if (!info) return TRUE;
  HGLOBAL resource = nullptr;
  if (const DWORD* table = RtLoadHelpIdTable(module, tableId, &resource)) {
    WinHelpA(static_cast<HWND>(info->hItemHandle), helpFile, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(table));
    FreeResource(resource);
  }
  return TRUE;
}

BOOL RtHelpOnContextMenu(HINSTANCE module, LPCSTR helpFile, HWND window, LPARAM mousePosition, int tableId) {
  POINT p{GET_X_LPARAM(mousePosition), GET_Y_LPARAM(mousePosition)};
  RECT client;
  if (!ScreenToClient(window, &p) || !GetClientRect(window, &client) || !PtInRect(&client, p)) return FALSE;
  HGLOBAL resource = nullptr;
  if (const DWORD* table = RtLoadHelpIdTable(module, tableId, &resource)) {
    WinHelpA(window, helpFile, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(table));
    FreeResource(resource);
  }
  return TRUE;
}

BOOL RtHelpContext(HWND window, LPCSTR helpFile, DWORD contextId) {
  return WinHelpA(window, helpFile, HELP_CONTEXT, contextId);
}

int RtGetHelpFilePath(LPSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  const CWinApp* app = AfxGetApp();
  const char* path = app && app->m_pszHelpFilePath ? app->m_pszHelpFilePath : "";
  size_t length = strlen(path);
  if (length > size_t(size) - 1) length = size_t(size) - 1;
  memcpy(buffer, path, length);
  buffer[length] = 0;
  return int(length);
}

BOOL RtShowSupportHelp(HWND window) { return WinHelpA(window, kSupportHelpFile, HELP_CONTENTS, 0); }

LPCSTR RtSupportHelpFileName() { return kSupportHelpFile; }
