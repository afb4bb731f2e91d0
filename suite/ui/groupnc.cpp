// The group's own caption: its frame and strip sizes, the hit test of the
// caption buttons, painting and activation.
#include <algorithm>

#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"
#include "suite/ui/group.h"
#include "suite/ui/grouppriv.h"
#include "suite/ui/rollup.h"

namespace {

// Lays out, hit-tests and paints the group's non-client area in place of the system's caption. The
// size handlers reserve a frame and a caption strip, the hit test turns screen points into button
// codes, and the paint handler draws the edges, strip, text and buttons. Button positions are
// counted from the right edge separately in the hit test, the painting and the pushed rectangle,
// so a change to one must be carried to the others. Button sizes, bitmaps, font and the caption
// rectangle are shared by the groups.
bool HasCaptionStyle(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

}  // namespace

// A sizing frame loses 2 pixels but never goes below 2: a metric of 8 gives 6, and 3 or 4 gives 2.
// Other windows get two border widths, the room the two painted edges need.
int GroupPaintedFrame(DWORD style, bool vertical) {
  if (style & WS_THICKFRAME) {
    int frame = GetSystemMetrics(vertical ? SM_CYFRAME : SM_CXFRAME);
    return frame <= 4 ? 2 : frame - 2;
  }
  return 2 * GetSystemMetrics(vertical ? SM_CYBORDER : SM_CXBORDER);
}

// For a sizing frame this equals GroupPaintedFrame. Without one it is border + 1, which matches
// the painted frame only while the border is 1 pixel.
int GroupNcFrame(DWORD style, bool vertical) {
  if (style & WS_THICKFRAME) return std::max(GetSystemMetrics(vertical ? SM_CYFRAME : SM_CXFRAME) - 2, 2);
  return GetSystemMetrics(vertical ? SM_CYBORDER : SM_CXBORDER) + 1;
}

RECT GroupCaptionStrip(DWORD style, int width) {
  int fx = GroupPaintedFrame(style, false), fy = GroupPaintedFrame(style, true);
  return RECT{fx, fy, width - fx, fy + kGroupCaptionHeight};
}

// Once the shared rectangle is set, it is returned whatever the width of this window, so callers
// should rely on its height rather than its right edge.
RECT GroupCaptionRectFor(HWND hwnd) {
  const RECT& shared = GroupSharedData().captionRect;
  if (!IsRectEmpty(&shared)) return shared;
  // Nothing painted yet: the rectangle this window's first paint will give.
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  RECT r = GroupCaptionStrip(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), wr.right - wr.left);
  // Grown exactly as OnNcPaintMsg grows it. With 1-pixel borders and a 200-pixel window without a
  // sizing frame, the strip 2,2,198,22 becomes 0,0,200,24.
  InflateRect(&r, GetSystemMetrics(SM_CXBORDER) + 1, GetSystemMetrics(SM_CYBORDER) + 1);
  return r;
}

// The tests run from the outside in: window, client area, sizing frame, then caption. Each relies
// on the earlier ones having returned.
LRESULT GroupHitTest(HWND hwnd, POINT pt, BOOL collapsed) {
  RECT wr;
  if (!GetWindowRect(hwnd, &wr) || !PtInRect(&wr, pt)) return HTNOWHERE;
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // GetClientRect starts at 0,0, so the rectangle is moved to screen coordinates to compare with
  // the point.
  OffsetRect(&client, origin.x, origin.y);
  if (PtInRect(&client, pt)) return HTCLIENT;

  DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
  int bw = GetSystemMetrics(SM_CXBORDER), bh = GetSystemMetrics(SM_CYBORDER);
  RECT r = wr;
  int x = pt.x, y = pt.y;
  if (style & WS_THICKFRAME) {
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    // Lengths of the corner zones along the edges. With a frame of 4 and borders of 1, e is 20 + 4
    // - 3 = 21 and f is 20 + 4 - 2 = 22.
    int e = kGroupCornerSize + fx - 3 * bw, f = kGroupCornerSize + fy - 2 * bh;
    LRESULT code = HTNOWHERE;
    if (y < r.top + fy)
      code = x <= r.left + e ? HTTOPLEFT : x < r.right - e ? HTTOP : HTTOPRIGHT;
    else if (y < r.bottom - fy && x < r.left + fx)
      code = y <= r.top + f ? HTTOPLEFT : y < r.bottom - f ? HTLEFT : HTBOTTOMLEFT;
    else if (y < r.bottom - fy && x >= r.right - fx)
      code = y <= r.top + f ? HTTOPRIGHT : y < r.bottom - f ? HTRIGHT : HTBOTTOMRIGHT;
    else if (y >= r.bottom - fy)
      code = x <= r.left + e ? HTBOTTOMLEFT : x < r.right - e ? HTBOTTOM : HTBOTTOMRIGHT;
    if (code != HTNOWHERE) return (style & kGroupStyleCaptionHit) ? HTCAPTION : code;
    // With the frame taken off, r.top is where the caption begins.
    InflateRect(&r, -fx, -fy);
  }
  if (y < r.top || y >= r.top + kGroupCaptionHeight + bh) return HTERROR;
  int w = GroupSharedData().buttonWidth;
  int right = (style & WS_THICKFRAME) ? wr.right - GetSystemMetrics(SM_CXFRAME) : wr.right;
  // The bounds are exclusive. With right at 200 and w at 16, this button takes x 144 to 158, the
  // next 161 to 175 and the close button 181 to 195; the gaps fall through to HTCAPTION. A width
  // of 0 leaves no button to hit.
  if (x > right - 3 * w - 9 && x < right - 2 * w - 9) return kHitStayOpen;
  if (x > right - 2 * w - 8 && x < right - w - 8) return collapsed ? HTMAXBUTTON : HTMINBUTTON;
  if (x > right - w - 4 && x < right - 4) return HTSYSMENU;
  return HTCAPTION;
}

int GroupButtonOfHit(LRESULT hit) {
  switch (hit) {
    case kHitStayOpen:
      return kBtnStayOpen;
    case HTMINBUTTON:
      return kBtnRollUp;
    case HTMAXBUTTON:
      return kBtnRollDown;
    case HTSYSMENU:
      return kBtnClose;
    default:
      return kBtnNone;
  }
}

// Each rectangle is w - 2 wide. For a 200-pixel window, w of 16 and a painted frame of 2, the
// close button is drawn from 178 to 194 and inverted from 179 to 193, one pixel inside on either
// side.
RECT GroupPushedRect(int button, int windowWidth, int captionBottom) {
  int w = GroupSharedData().buttonWidth, W = windowWidth;
  RECT r{0, GetSystemMetrics(SM_CYBORDER) + 6, 0, captionBottom - 7};
  switch (button) {
    case kBtnStayOpen:
      r.left = W - 3 * w - 10, r.right = W - 2 * w - 12;
      break;
    case kBtnRollUp:
    case kBtnRollDown:
      r.left = W - 2 * w - 9, r.right = W - w - 11;
      break;
    case kBtnClose:
      r.left = W - w - 5, r.right = W - 7;
      break;
    default:
      r = RECT{};
  }
  return r;
}

// ---------------------------------------------------------------------------

void WGroup::CalcWindowRect(LPRECT lpClientRect, UINT) {
  if (!lpClientRect) return;
  // Before the window exists the style counts as 0, which gives the thin frame and no caption.
  DWORD style = m_hWnd ? GetStyle() : 0;
  int fx = GroupNcFrame(style, false), fy = GroupNcFrame(style, true);
  lpClientRect->left -= fx;
  lpClientRect->right += fx;
  lpClientRect->top -= fy;
  lpClientRect->bottom += fy;
  if (HasCaptionStyle(style)) lpClientRect->top -= kGroupCaptionHeight;
}

LRESULT WGroup::OnNcCalcSizeMsg(WPARAM, LPARAM lParam) {
  RECT* r = reinterpret_cast<RECT*>(lParam);  // rgrc[0] leads NCCALCSIZE_PARAMS
  if (!r) return 0;
  DWORD style = GetStyle();
  int fx = GroupNcFrame(style, false), fy = GroupNcFrame(style, true);
  r->left += fx;
  r->right -= fx;
  r->top += fy;
  r->bottom -= fy;
  if (HasCaptionStyle(style)) r->top += kGroupCaptionHeight;
  // A window smaller than its frame gets an empty client area, not an inverted one: a width of 3
  // with frames of 2 gives left 2 and right 1, raised to 2.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
  return 0;
}

LRESULT WGroup::OnNcHitTestMsg(WPARAM, LPARAM lParam) {
  // The casts to short keep the sign, since points left of or above the primary monitor are
  // negative: 0xFFF6 is -10.
  POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
  return GroupHitTest(m_hWnd, pt, m_bCollapsed);
}

LRESULT WGroup::OnNcActivateMsg(WPARAM wParam, LPARAM) {
  // TRUE lets the activation change go on. DefWindowProc is not called, as it would draw the
  // system's caption over this one.
  if (GetStyle() & kGroupStyleNoActivate) return TRUE;
  BOOL active = wParam != 0;
  if (active != m_bActive) {
    m_bActive = active;
    RepaintCaption();
  }
  return TRUE;
}

CString WGroup::GetCaptionText() const {
  WRollup* current = m_pCurrent;
  if (!current) return m_strCaption;
  // The group's name is joined to the current title only when there are several rollups and no
  // open tree to show them.
  if (m_rollups.GetSize() >= 2 && (!m_bShowTree || m_bCollapsed)) {
    CString text = m_strCaption;
    text += RtLoadString(kTxtGroupJoin);
    text += current->m_strTitle;
    return text;
  }
  return current->m_strTitle;
}

LRESULT WGroup::OnNcPaintMsg(WPARAM, LPARAM) {
  HDC dc = ::GetWindowDC(m_hWnd);
  if (!dc) return 0;
  GroupShared& s = GroupSharedData();
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  int W = wr.right - wr.left, H = wr.bottom - wr.top;
  DWORD style = GetStyle();
  int bw = ::GetSystemMetrics(SM_CXBORDER), bh = ::GetSystemMetrics(SM_CYBORDER);

  COLORREF light, highlight, darkShadow, shadow;
  if (SysIsNewShell()) {
    light = ::GetSysColor(COLOR_3DLIGHT);
    highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    darkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
    shadow = ::GetSysColor(COLOR_BTNSHADOW);
  } else {
    light = RGB(0xC0, 0xC0, 0xC0);
    highlight = RGB(0xFF, 0xFF, 0xFF);
    darkShadow = RGB(0, 0, 0);
    shadow = RGB(0x80, 0x80, 0x80);
  }
  HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
  auto fill = [&](RECT r, COLORREF c) {
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &r, b);
    ::DeleteObject(b);
  };
  // Two edges: light / dark shadow outside, highlight / shadow inside; the
  // bottom and right sides drawn over the corners.
  auto edge = [&](int inset, COLORREF topLeft, COLORREF bottomRight) {
    fill(RECT{inset, inset, W - inset, inset + bh}, topLeft);
    fill(RECT{inset, inset, inset + bw, H - inset}, topLeft);
    fill(RECT{inset, H - inset - bh, W - inset, H - inset}, bottomRight);
    fill(RECT{W - inset - bw, inset, W - inset, H - inset}, bottomRight);
  };
  edge(0, light, darkShadow);
  edge(bw, highlight, shadow);
  int pfx = GroupPaintedFrame(style, false), pfy = GroupPaintedFrame(style, true);
  if (style & WS_THICKFRAME) {
    int in = 2 * bw;
    // Fills what the two edges leave of a thicker frame. A painted frame of 2 with 1-pixel borders
    // leaves nothing to fill.
    if (pfx > in || pfy > in) {
      fill(RECT{in, in, W - in, pfy}, ::GetSysColor(COLOR_BTNFACE));
      fill(RECT{in, H - pfy, W - in, H - in}, ::GetSysColor(COLOR_BTNFACE));
      fill(RECT{in, in, pfx, H - in}, ::GetSysColor(COLOR_BTNFACE));
      fill(RECT{W - pfx, in, W - in, H - in}, ::GetSysColor(COLOR_BTNFACE));
    }
  }
  if (!HasCaptionStyle(style)) {
    fill(RECT{pfx, pfy, W - pfx, pfy + bh}, shadow);
    ::ReleaseDC(m_hWnd, dc);
    return 0;
  }

  RECT strip = GroupCaptionStrip(style, W);
  ::FillRect(dc, &strip, face);
  RECT area = strip;
  ::InflateRect(&area, -(bw + 1), -(bh + 1));
  fill(area, ::GetSysColor(m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  // The first caption painted fixes the rectangle for the groups that follow.
  if (!s.captionPainted) {
    s.captionPainted = true;
    s.captionRect = strip;
    ::InflateRect(&s.captionRect, bw + 1, bh + 1);
  }

  int w = s.buttonWidth, h = s.buttonHeight;
  if (s.font) {
    CString text = GetCaptionText();
    HGDIOBJ oldFont = ::SelectObject(dc, s.font);
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    int T = tm.tmAscent + tm.tmInternalLeading + tm.tmDescent;
    int areaHeight = area.bottom - area.top;
    // With the area from 4 to 20 and T of 16, y is 4 - 1 + (20 - 16) / 2 = 5.
    int y = area.top - 1 + (areaHeight + 4 - T) / 2;
    // The right end stops short of the three buttons; in a very narrow window nothing remains and
    // the text is skipped.
    RECT clip{area.left, area.top - 1, area.right - (3 * w + 8), area.bottom + 2};
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    if (clip.right > clip.left)
      ::ExtTextOutA(dc, area.left + 2, y, ETO_CLIPPED, &clip, text, UINT(text.GetLength()), nullptr);
    ::SelectObject(dc, oldFont);
  }

  int right = W - pfx, top = strip.top + 4;
  HDC mem = ::CreateCompatibleDC(dc);
  auto blit = [&](HBITMAP bitmap, int x, int sourceX) {
    // A missing bitmap leaves out just its own button.
    if (!bitmap || !mem) return;
    HGDIOBJ old = ::SelectObject(mem, bitmap);
    ::BitBlt(dc, x, top, w, h, mem, sourceX, 0, SRCCOPY);
    ::SelectObject(mem, old);
  };
  // The bitmap holds two images side by side; the second, at offset w, is the on state.
  blit(s.stayOpen, right - 3 * w - 9, m_bStayOpen ? w : 0);
  blit(m_bCollapsed ? s.rollDown : s.rollUp, right - 2 * w - 8, 0);
  blit(s.close, right - w - 4, 0);
  if (mem) ::DeleteDC(mem);
  RECT caption = GroupCaptionRectFor(m_hWnd);
  // The inversion comes after the buttons are drawn afresh, so it starts from the normal image; a
  // second inversion would undo the first.
  for (int b : {kBtnStayOpen, kBtnRollUp, kBtnRollDown, kBtnClose}) {
    if (!m_pressed[b] || !m_shown[b]) continue;
    RECT pushed = GroupPushedRect(b, W, caption.bottom);
    ::InvertRect(dc, &pushed);
  }
  ::ReleaseDC(m_hWnd, dc);
  return 0;
}
