// "msctls_statusbar32": a bar along the parent's bottom edge (top with
// CCS_TOP) divided into parts, each with a text ("\t" centres what follows
// it, a second "\t" right-aligns), or one simple part (SB_SIMPLE).
#include <algorithm>
#include <vector>

#include "platform/comctl/ccpriv.h"

namespace {

// Upper limit on the count that SB_SETPARTS accepts.
constexpr int kMaxParts = 256;
constexpr int kBorderV = 2;
constexpr int kBetween = 2;
// Side in pixels of the corner square that WM_NCHITTEST treats as the size grip.
constexpr int kGrip = 14;

// One pane. The type decides which content counts: data for SBT_OWNERDRAW, text otherwise. The
// right edge is a client x coordinate, and a negative one means the client area's right edge, so
// the initial single part spans the bar.
struct Part {
  std::string text;
  UINT type = 0;  // SBT_ flags
  LPARAM data = 0;  // the owner-draw value
  int right = -1;
};

// Per-window state. The parts vector keeps at least one element, since it starts with one and
// SB_SETPARTS refuses counts below 1; the uses of parts[0] rely on that. The simple part is stored
// apart, so switching modes loses neither set of texts. The font is the caller's and is not
// deleted here.
struct Status {
  std::vector<Part> parts = std::vector<Part>(1);
  Part simple;
  bool isSimple = false;
  int minHeight = 0;
  HFONT font = nullptr;
  COLORREF back = CLR_DEFAULT;
  bool placing = false;
};

// A 13-pixel text line gives 13 + 4 + 2 = 19, unless the minimum height is larger.
int BarHeight(HWND hwnd, Status* s) {
  int h = CcLineHeight(hwnd, s->font) + 2 * kBorderV + 2;
  return h > s->minHeight ? h : s->minHeight;
}

// Places the bar along its parent's client edge with its own height.
void Place(HWND hwnd, Status* s) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  HWND parent = GetParent(hwnd);
  // The placing flag stops recursion: SetWindowPos below sends WM_SIZE to this same window before
  // it returns, and that handler calls Place again.
  if (!parent || s->placing || (style & CCS_NORESIZE)) return;
  RECT pc;
  GetClientRect(parent, &pc);
  int h = BarHeight(hwnd, s);
  // The two low bits are compared as a value because the position styles share bits: CCS_TOP is 1
  // and CCS_BOTTOM is 3, so testing the single bit would mistake bottom for top.
  bool top = (style & 0x3) == CCS_TOP;
  RECT now;
  GetWindowRect(hwnd, &now);
  POINT at{now.left, now.top};
  // A child window is positioned in its parent's client coordinates, while GetWindowRect reports
  // screen coordinates.
  ScreenToClient(parent, &at);
  int x = (style & CCS_NOPARENTALIGN) ? at.x : 0;
  int y = (style & CCS_NOPARENTALIGN) ? at.y : (top ? 0 : pc.bottom - h);
  int w = (style & CCS_NOPARENTALIGN) ? now.right - now.left : pc.right;
  if (style & CCS_NOMOVEY) y = at.y;
  // Skips the call when nothing would change, which spares a needless round of window messages.
  if (x == at.x && y == at.y && w == now.right - now.left && h == now.bottom - now.top) return;
  s->placing = true;
  SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  s->placing = false;
}

// A part starts 2 pixels after the previous part's right edge. With right edges 100, 200 and -1 in
// a client width of 300, the parts cover 0-100, 102-200 and 202-300. In simple mode the index is
// ignored; otherwise it must be a valid one, as it isn't checked here.
RECT PartRect(HWND hwnd, Status* s, int i) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (s->isSimple) return RECT{0, kBorderV, c.right, c.bottom};
  int left = 0;
  for (int k = 0; k < i; ++k) {
    int r = s->parts[k].right < 0 ? c.right : s->parts[k].right;
    left = r + kBetween;
  }
  int right = s->parts[i].right < 0 ? c.right : s->parts[i].right;
  // Right edges that run backwards give an empty part instead of an inverted rectangle.
  if (right < left) right = left;
  return RECT{left, kBorderV, right, c.bottom};
}

void DrawPart(HWND hwnd, Status* s, HDC dc, const Part& p, RECT r, int index) {
  if (!(p.type & SBT_NOBORDERS)) CcEdge(dc, r, (p.type & SBT_POPOUT) != 0);
  // The parent draws the contents during SendMessageA, so the structure can live on the stack. Its
  // rectangle is inset by a pixel to keep the parent off the edge drawn above.
  if (p.type & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    di.itemID = static_cast<UINT>(index);
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    di.itemData = static_cast<ULONG_PTR>(p.data);
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  RECT t{r.left + 3, r.top + 1, r.right - 3, r.bottom - 1};
  // Tabs split the text into left, centred and right-aligned segments.
  std::string segments[3];
  int segment = 0;
  for (char ch : p.text) {
    // "a\tb\tc" puts a left, b centred and c right, while "\tReady" leaves the left segment empty
    // and centres the word. From the third tab on, tabs stay in the right-hand text as ordinary
    // characters.
    if (ch == '\t' && segment < 2) {
      ++segment;
      continue;
    }
    segments[segment] += ch;
  }
  UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  COLORREF colour = GetSysColor(COLOR_BTNTEXT);
  // The three segments share one rectangle, so long ones can overlap. DT_NOPREFIX shows an
  // ampersand as it is instead of underlining the next letter.
  for (int k = 0; k < 3; ++k) CcText(dc, segments[k], t, align[k] | DT_VCENTER | DT_NOPREFIX, colour);
}

void Paint(HWND hwnd, Status* s, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  CcFill(dc, c, s->back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s->back);
  HGDIOBJ oldFont = SelectObject(dc, CcFont(s->font));
  if (s->isSimple) {
    // An owner-drawn simple part reaches the parent with SB_SIMPLEID as its item number, which
    // sets it apart from part 0.
    DrawPart(hwnd, s, dc, s->simple, PartRect(hwnd, s, 0), SB_SIMPLEID);
  } else {
    for (size_t i = 0; i < s->parts.size(); ++i)
      DrawPart(hwnd, s, dc, s->parts[i], PartRect(hwnd, s, static_cast<int>(i)), static_cast<int>(i));
  }
  SelectObject(dc, oldFont);
  if (GetWindowLongA(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) {
    // Three pairs of diagonal lines in the bottom-right corner.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldPen = SelectObject(dc, dark);
    // The offsets are 4, 8 and 12. Each light line runs one pixel up and left of its dark one, so
    // the outermost starts 13 pixels from the corner, inside the 14 of kGrip.
    for (int k = 0; k < 3; ++k) {
      int d = 4 + k * 4;
      SelectObject(dc, dark);
      MoveToEx(dc, c.right - d, c.bottom - 1, nullptr);
      LineTo(dc, c.right, c.bottom - 1 - d);
      SelectObject(dc, light);
      MoveToEx(dc, c.right - d - 1, c.bottom - 1, nullptr);
      LineTo(dc, c.right, c.bottom - 2 - d);
    }
    // The pens must be out of the device context before they are deleted; GDI doesn't delete a
    // selected pen.
    SelectObject(dc, oldPen);
    DeleteObject(light);
    DeleteObject(dark);
  }
}

// Finds the simple part by its special index in either mode, so its text can be set before simple
// mode is switched on. Other indexes outside the vector give null. The pointer is for immediate
// use: SB_SETPARTS may move the parts.
Part* PartOf(Status* s, int index) {
  if (index == SB_SIMPLEID) return &s->simple;
  if (index < 0 || index >= static_cast<int>(s->parts.size())) return nullptr;
  return &s->parts[index];
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Status* s = CcData<Status>(hwnd);
  switch (message) {
    case WM_NCCREATE:
      CcSetData(hwnd, new Status);
      break;
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The window's creation text becomes the first part's text.
      if (cs->lpszName) s->parts[0].text = cs->lpszName;
      Place(hwnd, s);
      return 0;
    }
    case WM_NCDESTROY:
      delete s;
      CcSetData<Status>(hwnd, nullptr);
      break;
    case WM_SIZE:
      // The parent passes its own WM_SIZE on: follow the parent's edge.
      if (s) Place(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (s) Paint(hwnd, s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      if (s) {
        s->font = reinterpret_cast<HFONT>(wParam);
        Place(hwnd, s);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_GETFONT:
      return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    case WM_SETTEXT:
      if (s) {
        // The window text is the first part's text. It is kept here and not handed to
        // DefWindowProcA, so WM_GETTEXT and WM_GETTEXTLENGTH read it from the same place.
        s->parts[0].text = CcString(reinterpret_cast<const char*>(lParam));
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return TRUE;
    case WM_GETTEXT:
      if (!s || wParam == 0) return 0;
      CcCopyOut(s->parts[0].text, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
      // Counts what is now in the caller's buffer, not the length of the stored text.
      return static_cast<LRESULT>(std::string(reinterpret_cast<char*>(lParam)).size());
    case WM_GETTEXTLENGTH:
      return s ? static_cast<LRESULT>(s->parts[0].text.size()) : 0;
    case WM_NCHITTEST: {
      if (GetWindowLongA(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(hwnd, &pt);
        RECT c;
        GetClientRect(hwnd, &c);
        HWND top = GetAncestor(hwnd, GA_ROOT);
        // The grip acts only while the top-level window has a sizing border and isn't maximized;
        // otherwise the corner is ordinary client area. A hit here comes back as WM_NCLBUTTONDOWN
        // with HTBOTTOMRIGHT, handled below.
        bool sizable = top && (GetWindowLongA(top, GWL_STYLE) & WS_THICKFRAME) && !IsZoomed(top);
        if (sizable && pt.x >= c.right - kGrip && pt.y >= c.bottom - kGrip) return HTBOTTOMRIGHT;
      }
      return HTCLIENT;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTBOTTOMRIGHT) {
        // The grip sizes the top-level window from its bottom-right corner.
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_SIZE + 8, lParam);
        return 0;
      }
      break;
    case SB_SETTEXTA: {
      if (!s) return FALSE;
      // The low byte of wParam is the part and the next byte its type: 0x0102 addresses part 2
      // with type 0x0100, SBT_NOBORDERS.
      Part* p = PartOf(s, static_cast<int>(wParam & 0xFF));
      if (!p) return FALSE;
      p->type = static_cast<UINT>(wParam & 0xFF00);
      // With owner-draw, lParam is a value of the application's own and must not be read as a
      // string.
      if (p->type & SBT_OWNERDRAW) {
        p->data = lParam;
        p->text.clear();
      } else {
        p->text = CcString(reinterpret_cast<const char*>(lParam));
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
      if (!s) return 0;
      Part* p = PartOf(s, static_cast<int>(wParam));
      if (!p) return 0;
      if (p->type & SBT_OWNERDRAW) return message == SB_GETTEXTA ? p->data : 0;
      // The message carries no buffer size, so the caller must provide room for the text plus its
      // terminator; SB_GETTEXTLENGTHA gives the length beforehand.
      if (message == SB_GETTEXTA && lParam) {
        char* out = reinterpret_cast<char*>(lParam);
        std::copy(p->text.begin(), p->text.end(), out);
        out[p->text.size()] = 0;
      }
      // Length in the low word, type in the high word: five characters with SBT_POPOUT (0x0200)
      // give 0x02000005.
      return MAKELONG(p->text.size(), p->type);
    }
    case SB_SETPARTS: {
      int count = static_cast<int>(wParam);
      const int* rights = reinterpret_cast<const int*>(lParam);
      // Everything is checked before the first change, so a refused call leaves the parts as they
      // were.
      if (!s || count <= 0 || count > kMaxParts || !rights) return FALSE;
      // Parts that remain keep their text and type, those past the new count are dropped, and
      // added ones start empty.
      s->parts.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) s->parts[static_cast<size_t>(i)].right = rights[i];
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      if (!s) return 0;
      int* out = reinterpret_cast<int*>(lParam);
      int n = static_cast<int>(s->parts.size());
      // Copies no more than the caller asked for, but returns the full count, so a null array
      // simply queries the number of parts.
      for (int i = 0; out && i < n && i < static_cast<int>(wParam); ++i) out[i] = s->parts[static_cast<size_t>(i)].right;
      return n;
    }
    case SB_GETBORDERS: {
      int* out = reinterpret_cast<int*>(lParam);
      if (!out) return FALSE;
      out[0] = 0;
      out[1] = kBorderV;
      out[2] = kBetween;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      if (s) {
        // The requested minimum excludes the borders: asking for 20 makes the bar at least 24
        // high.
        s->minHeight = static_cast<int>(wParam) + 2 * kBorderV;
        Place(hwnd, s);
      }
      return 0;
    case SB_SIMPLE:
      if (s && s->isSimple != (wParam != 0)) {
        s->isSimple = wParam != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case SB_ISSIMPLE:
      return s && s->isSimple;
    case SB_GETRECT: {
      RECT* out = reinterpret_cast<RECT*>(lParam);
      if (!s || !out) return FALSE;
      int i = static_cast<int>(wParam);
      // Simple mode has a single rectangle, reachable as 0 or as SB_SIMPLEID; otherwise the index
      // must name an existing part.
      if (s->isSimple ? i != 0 && i != SB_SIMPLEID : (i < 0 || i >= static_cast<int>(s->parts.size()))) return FALSE;
      *out = PartRect(hwnd, s, s->isSimple ? 0 : i);
      return TRUE;
    }
    case SB_SETBKCOLOR: {
      if (!s) return 0;
      COLORREF old = s->back;
      s->back = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void StatusRegisterClass() { CcRegister(STATUSCLASSNAMEA, StatusProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

HWND CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id) {
  StatusRegisterClass();
  // Created with zero size because WM_CREATE calls Place, which gives the bar its real position
  // and height unless CCS_NORESIZE is set.
  return CreateWindowExA(0, STATUSCLASSNAMEA, text, static_cast<DWORD>(style) | WS_CHILD, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}
