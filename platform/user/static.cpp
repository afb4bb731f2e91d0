// The "Static" control: text (left, centred, right, simple, without word
// wrap; "&" underlines the mnemonic unless SS_NOPREFIX), icons, bitmaps,
// owner-drawn statics, filled and framed rectangles and etched lines.
// Without SS_NOTIFY a static is transparent to the mouse; with it a click
// sends STN_CLICKED (a double click STN_DBLCLK).
#include <map>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/dialogpriv.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/wndobj.h"

namespace {

// Implements the "Static" window class: StaticRegisterClass installs StaticProc, which keeps a
// font, an icon and a bitmap handle for each window in a map keyed by HWND. WM_NCCREATE makes the
// entry, WM_CREATE may load an image into it, and the set messages replace a handle and ask for a
// redraw. WM_PAINT passes the window to Paint, which draws according to the type bits of the
// style. WM_NCDESTROY erases the entry. The handles are only stored: nothing here deletes them,
// and an image that is replaced by a message goes back to the sender.
struct StaticState {
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

// The map is built on the first call, so its use does not depend on the order in which globals of
// different source files are constructed.
std::map<HWND, StaticState>& Statics() {
  static std::map<HWND, StaticState> statics;
  return statics;
}

// A window without an entry gets an empty one here, so the lookup cannot fail, but a call after
// WM_NCDESTROY would put an entry back. References stay valid while entries of other windows come
// and go, as std::map does not move its elements.
StaticState& State(HWND hwnd) { return Statics()[hwnd]; }
DWORD Style(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)); }
// The type is one number in the masked bits, not a set of flags, so it has to be compared with ==
// and not tested bit by bit.
DWORD Type(HWND hwnd) { return Style(hwnd) & SS_TYPEMASK; }

void Redraw(HWND hwnd) { DlgRedrawControl(hwnd); }

// The parent handles the message before this returns and may destroy the control while doing so.
// Code that touches the window afterwards has to check that it still exists, as WM_ENABLE does.
void Notify(HWND hwnd, UINT code) {
  if (!(Style(hwnd) & SS_NOTIFY)) return;
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), LPARAM(hwnd));
}

// An image static takes the image's size unless it centres the image.
void FitToImage(HWND hwnd, int width, int height) {
  if (Style(hwnd) & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) return;
  // A size of zero, which BitmapSize gives for a null or unreadable bitmap, leaves the window as
  // it is.
  if (width > 0 && height > 0)
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Both results are cleared first, so a null bitmap or a failed query reads as 0 by 0, which the
// callers take as "no image".
void BitmapSize(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm{};
  *width = *height = 0;
  if (bitmap && GetObjectA(bitmap, sizeof bm, &bm)) {
    *width = bm.bmWidth;
    *height = bm.bmHeight;
  }
}

void FillColor(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

// Draws the whole client area by type. Owner-drawn statics leave early; the other types go on to
// the sunken edge at the end.
void Paint(HWND hwnd, HDC dc) {
  StaticState& s = State(hwnd);
  DWORD style = Style(hwnd);
  DWORD type = style & SS_TYPEMASK;
  RECT rc;
  GetClientRect(hwnd, &rc);
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = UINT(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = rc;
    // The structure lives on this stack frame, so the parent can use the pointer only while it
    // handles the message.
    if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
    return;
  }
  switch (type) {
    // The colours of rectangles and frames are system colours, so "black", "gray" and "white"
    // follow whatever SetSysColors has set.
    case SS_BLACKRECT: FillColor(dc, rc, COLOR_WINDOWFRAME); break;
    case SS_GRAYRECT: FillColor(dc, rc, COLOR_BACKGROUND); break;
    case SS_WHITERECT: FillColor(dc, rc, COLOR_WINDOW); break;
    case SS_BLACKFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME)); break;
    case SS_GRAYFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_BACKGROUND)); break;
    case SS_WHITEFRAME: FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW)); break;
    case SS_ETCHEDHORZ: {
      RECT r = rc;
      // With the top side alone, the etched edge becomes two lines: one in the shadow colour and,
      // just below it, one in the highlight colour.
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      break;
    }
    case SS_ETCHEDVERT: {
      RECT r = rc;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      break;
    }
    case SS_ETCHEDFRAME: {
      RECT r = rc;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      break;
    }
    case SS_ICON: {
      HBRUSH brush = DlgControlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &rc, brush);
      if (s.icon) {
        int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
        // In a client area 100 wide, a 32-pixel icon starts at 34. When the area is smaller than
        // the icon the offset is negative and both sides are cut.
        int x = (style & SS_CENTERIMAGE) ? (rc.right - w) / 2 : 0;
        int y = (style & SS_CENTERIMAGE) ? (rc.bottom - h) / 2 : 0;
        DrawIconEx(dc, x, y, s.icon, 0, 0, 0, nullptr, DI_NORMAL);
      }
      break;
    }
    case SS_BITMAP: {
      HBRUSH brush = DlgControlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &rc, brush);
      int w, h;
      BitmapSize(s.bitmap, &w, &h);
      if (w > 0 && h > 0) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.bitmap);
        int x = (style & SS_CENTERIMAGE) ? (rc.right - w) / 2 : 0;
        int y = (style & SS_CENTERIMAGE) ? (rc.bottom - h) / 2 : 0;
        BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory context before that is deleted: it belongs to the
        // window's state and is selected again at the next paint.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      break;
    }
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: {
      HBRUSH brush = DlgControlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
      FillRect(dc, &rc, brush);
      int n = GetWindowTextLengthA(hwnd);
      // One character more than the length leaves room for the terminating null. The resize below
      // drops it again and turns a failed read into an empty text.
      std::string text(size_t(n) + 1, '\0');
      n = GetWindowTextA(hwnd, text.data(), n + 1);
      text.resize(size_t(n > 0 ? n : 0));
      UINT format = DT_EXPANDTABS;
      if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
      if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
      if (type == SS_LEFT) format |= DT_WORDBREAK;
      if (type == SS_SIMPLE) format |= DT_SINGLELINE;
      if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
      // DT_VCENTER works only on a single line, so word wrap gives way to it. SS_SIMPLE is left
      // out and keeps its text at the top.
      if ((style & SS_CENTERIMAGE) && type != SS_SIMPLE) format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
      switch (style & SS_ELLIPSISMASK) {
        case SS_ENDELLIPSIS: format |= DT_END_ELLIPSIS; break;
        case SS_PATHELLIPSIS: format |= DT_PATH_ELLIPSIS; break;
        case SS_WORDELLIPSIS: format |= DT_WORD_ELLIPSIS; break;
      }
      // DrawTextExA works out ellipses only for text on one line, so these styles turn word wrap
      // off.
      if (style & SS_ELLIPSISMASK) format = (format & ~UINT(DT_WORDBREAK)) | DT_SINGLELINE;
      HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
      SetBkMode(dc, TRANSPARENT);
      // This comes after the WM_CTLCOLORSTATIC step above, so the gray of a disabled control wins
      // over a text colour set on the context there.
      if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextA(dc, text.c_str(), int(text.size()), &rc, format);
      SelectObject(dc, oldFont);
      break;
    }
  }
  // Drawn last, so that the edge lies over the content and is not filled over.
  if (style & SS_SUNKEN) {
    RECT r = rc;
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  }
}

void LoadImageOf(HWND hwnd, const CREATESTRUCTA* cs) {
  if (!cs || !cs->lpszName) return;
  // The order of the tests matters: a resource number is not an address, so the first character
  // may be read only once the name is known to be a string.
  if (!IS_INTRESOURCE(cs->lpszName) && !*cs->lpszName) return;
  DWORD type = DWORD(cs->style) & SS_TYPEMASK;
  if (type == SS_ICON) {
    HICON icon = LoadIconA(cs->hInstance, cs->lpszName);
    // A null instance names the system's predefined icons, so the second try is of use only when
    // the first one asked a module.
    if (!icon && cs->hInstance) icon = LoadIconA(nullptr, cs->lpszName);
    if (icon) {
      State(hwnd).icon = icon;
      FitToImage(hwnd, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    }
  } else if (type == SS_BITMAP) {
    HBITMAP bitmap = LoadBitmapA(cs->hInstance, cs->lpszName);
    if (bitmap) {
      State(hwnd).bitmap = bitmap;
      int w, h;
      BitmapSize(bitmap, &w, &h);
      FitToImage(hwnd, w, h);
    }
  }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      // Called only to create the entry.
      State(hwnd);
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      DWORD type = cs ? DWORD(cs->style) & SS_TYPEMASK : 0;
      // The name of an image static names its image, not a text.
      if (type == SS_ICON || type == SS_BITMAP) return TRUE;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_CREATE:
      LoadImageOf(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
      return 0;
    case WM_NCDESTROY:
      // Without this the entry would outlive the window, and a later window given the same handle
      // value would start with the old font and images.
      Statics().erase(hwnd);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
      // HTTRANSPARENT sends the mouse on to the window beneath, so clicks normally reach the
      // button cases below only with SS_NOTIFY.
      if (!(Style(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_ERASEBKGND:
      // Reports the background as erased. The text, image and rectangle types fill their own area
      // in Paint; the framed and etched ones fill nothing, so what is under them stays.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc);
      // Ends what BeginPaint began. The pair marks the area as valid; without it WM_PAINT would
      // keep coming.
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      if (IsWindow(hwnd)) Redraw(hwnd);
      return 0;
    case WM_SETTEXT: {
      DWORD type = Type(hwnd);
      // Reports success but stores nothing, as an image static keeps no text.
      if (type == SS_ICON || type == SS_BITMAP) return TRUE;
      LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_SETFONT:
      State(hwnd).font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return LRESULT(State(hwnd).font);
    // The icon is stored whatever the type is, but only an SS_ICON static takes its size. The
    // previous handle is returned, so the sender can free it.
    case STM_SETICON: {
      StaticState& s = State(hwnd);
      HICON old = s.icon;
      s.icon = reinterpret_cast<HICON>(wParam);
      if (Type(hwnd) == SS_ICON && s.icon) FitToImage(hwnd, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
      Redraw(hwnd);
      return LRESULT(old);
    }
    case STM_GETICON:
      return LRESULT(State(hwnd).icon);
    // wParam tells the kind of image. Cursors share the icon's slot, and an unknown kind returns 0
    // without a change or a redraw.
    case STM_SETIMAGE: {
      StaticState& s = State(hwnd);
      LRESULT old = 0;
      if (wParam == IMAGE_BITMAP) {
        old = LRESULT(s.bitmap);
        s.bitmap = reinterpret_cast<HBITMAP>(lParam);
        int w, h;
        BitmapSize(s.bitmap, &w, &h);
        if (Type(hwnd) == SS_BITMAP) FitToImage(hwnd, w, h);
      } else if (wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) {
        old = LRESULT(s.icon);
        s.icon = reinterpret_cast<HICON>(lParam);
        if (Type(hwnd) == SS_ICON && s.icon) FitToImage(hwnd, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
      } else {
        return 0;
      }
      Redraw(hwnd);
      return old;
    }
    case STM_GETIMAGE: {
      StaticState& s = State(hwnd);
      if (wParam == IMAGE_BITMAP) return LRESULT(s.bitmap);
      if (wParam == IMAGE_ICON || wParam == IMAGE_CURSOR) return LRESULT(s.icon);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void StaticRegisterClass() {
  // Makes a second call harmless.
  if (ClassFind("Static")) return;
  WNDCLASSA wc{};
  // Without CS_DBLCLKS no WM_LBUTTONDBLCLK would arrive. The redraw styles repaint everything on a
  // change of size, which centred content needs.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = StaticProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "Static";
  RegisterClassA(&wc);
}
