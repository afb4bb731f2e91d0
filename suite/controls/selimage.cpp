// The selection image control: class, picture, painting, mouse and the
// geometry of the crop selection.  The tile mode's parts are in
// selimagetile.cpp.
#include "suite/controls/selimage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/gdi/wingdi.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbrect.h"
#include "suite/controls/selimagepriv.h"
#include "suite/runtime/reslib.h"

namespace selimage {
namespace {

// Module-wide values shared by every control of the class.
struct Module {
  // Only the first registration reaches Windows; later ones just raise this count, and the class
  // goes when it falls back to 0.
  int registrations = 0;
  HINSTANCE instance = nullptr;
  // Set at the press and after each move or side drag, so those drags add up small differences.
  // Corner drags use the absolute pointer position and leave it alone.
  POINT last{0, 0};  // last pointer position
  // Fixed for the whole drag, so the handle stays the same when the pointer runs off it. The
  // button release and the double click read it again to decide which picture values to update.
  int lastHit = 0;   // hit code of the last press
  HCURSOR move = nullptr;
  // Counts live controls: the first one loads the move cursor and the last one destroys it.
  int moveUsers = 0;
  SelImageDrawProc draw = nullptr;
};

Module& M() {
  static Module m;
  return m;
}

// The codes run 1 top left, 2 top, 3 top right, 4 left, 5 bottom left, 6 bottom, 7 bottom right, 8
// right; opposite handles share a cursor.
void SetHitCursor(int code) {
  if (code == kMove) {
    if (M().move) SetCursor(M().move);
    return;
  }
  LPCSTR shape = nullptr;
  switch (code) {
    case 1: case 7: shape = IDC_SIZENWSE; break;
    case 3: case 5: shape = IDC_SIZENESW; break;
    case 2: case 6: shape = IDC_SIZENS; break;
    case 4: case 8: shape = IDC_SIZEWE; break;
    default: return;  // outside: unchanged
  }
  SetCursor(LoadCursorA(nullptr, shape));
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Clearing the pointer makes a second call harmless and tells painting and mouse handling that
// there is no picture.
void FreeDisplay(SelImageState* s) {
  if (s->display) RasterFreeBitmap(s->display);
  s->display = nullptr;
}

// The corner drag keeping the aspect: the pointer's larger distance from
// the corner decides which side follows it; the other follows from the
// aspect.  A following side never passes the opposite one.
void DragCorner(SelImageState* s, POINT p, int code) {
  RECT& r = s->sel;
  const bool leftSide = code == 1 || code == 5, topSide = code == 1 || code == 3;
  const int cornerX = leftSide ? r.left : r.right, cornerY = topSide ? r.top : r.bottom;
  const double a = s->aspect > 0 ? s->aspect : 1.0;
  // When the pointer is farther away in x, the top or bottom edge takes p.y and the width is
  // computed from the new height; otherwise the roles swap. With a selection from 0,0 to 100,50,
  // aspect 2, code 7 and the pointer at 130,60, the distances are 30 and 10, so bottom becomes 60
  // and right becomes 60 * 2 = 120.
  if (std::abs(p.x - cornerX) > std::abs(p.y - cornerY)) {
    if (topSide)
      r.top = p.y >= r.bottom ? r.bottom - 20 : p.y;
    else
      r.bottom = p.y <= r.top ? r.top + 20 : p.y;
    const int w = int(std::abs(r.bottom - r.top) * a);
    if (leftSide)
      r.left = r.right - w;
    else
      r.right = r.left + w;
  } else {
    if (leftSide)
      r.left = p.x >= r.right ? r.right - 20 : p.x;
    else
      r.right = p.x <= r.left ? r.left + 20 : p.x;
    const int h = int(std::abs(r.right - r.left) / a);
    if (topSide)
      r.top = r.bottom - h;
    else
      r.bottom = r.top + h;
  }
}

void DragHandle(SelImageState* s, POINT p, int code) {
  Module& m = M();
  if (code == 1 || code == 3 || code == 5 || code == 7) {
    // Clamping the pointer covers just the edge that follows it. The edge derived from the aspect
    // can still leave the area and is cut in ByteLimit.
    if (p.x < s->area.left) p.x = s->area.left;
    if (p.x > s->area.right) p.x = s->area.right;
    if (p.y < s->area.top) p.y = s->area.top;
    if (p.y > s->area.bottom) p.y = s->area.bottom;
    DragCorner(s, p, code);
    return;
  }
  const int dx = p.x - m.last.x, dy = p.y - m.last.y;
  switch (code) {
    case kMove:
      // In tile mode the move is applied to prev and sel is copied from it; Constrain then passes
      // the result to TileConstrain.
      if (s->tileMode) {
        OffsetRect(&s->prev, dx, dy);
        s->sel = s->prev;
      } else {
        OffsetRect(&s->sel, dx, dy);
      }
      break;
    case 2: s->sel.top += dy; break;
    case 4: s->sel.left += dx; break;
    case 6: s->sel.bottom += dy; break;
    case 8: s->sel.right += dx; break;
    default: return;
  }
  m.last = p;
}

void JumpTo(HWND hwnd, SelImageState* s, POINT p) {
  if (!InArea(s->area, p)) return;
  if (s->tileMode) {
    TileJumpTo(hwnd, s, p);
    return;
  }
  // The old rectangle is kept because MoveFrame has to erase exactly what is on the screen.
  const RECT old = s->sel;
  const int w = Width(s->sel), h = Height(s->sel);
  // Centres the selection on the pointer. Edges are inclusive, hence the - 1: with w 41 and p.x
  // 100, left is 80 and right is 120.
  s->sel.left = p.x - w / 2;
  s->sel.top = p.y - h / 2;
  s->sel.right = s->sel.left + w - 1;
  s->sel.bottom = s->sel.top + h - 1;
  Constrain(s, old, kMove);
  MoveFrame(hwnd, old, s->sel);
}

void Paint(HWND hwnd, SelImageState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  // The overlay is XORed over the whole picture after painting. If just a part were repainted, the
  // frame outside it would still be there and the second drawing would erase it. So the partial
  // paint is ended, the whole client area invalidated, and UpdateWindow brings a new WM_PAINT that
  // covers everything.
  if (!SameRect(ps.rcPaint, client)) {
    // The control always paints completely.
    EndPaint(hwnd, &ps);
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    return;
  }
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &client, face);
  DeleteObject(face);
  // blink is 1 while the overlay stands on the screen as drawn; WM_TIMER flips it with each
  // inversion of the cell.
  s->blink = 0;
  if (M().draw) {
    RasterRect mapped, bounds, part, logical;
    // The client area is mapped into bitmap coordinates, cut to the bitmap, and the remainder
    // mapped back. The hook so receives a logical and a bitmap rectangle that describe the same
    // pixels.
    RasterLogicalRectToBitmap(&mapped, s->context, client.left, client.top, client.right - client.left,
                              client.bottom - client.top);
    RasterBitmapBounds(&bounds, s->display);
    if (RasterIntersectRect(&part, &mapped, &bounds)) {
      RasterBitmapRectToLogical(&logical, s->context, &part);
      M().draw(s->displayRecord, dc, s->display, &logical, &part);
    }
  }
  EndPaint(hwnd, &ps);
  if (s->tileMode)
    DrawTileOverlay(hwnd, s, 1);
  else
    DrawFrame(hwnd, s->sel);
  s->blink = 1;
}

LRESULT Create(HWND hwnd) {
  // A result of -1 makes WM_CREATE fail and with it the window creation. The pointer is stored in
  // the window only once the state is complete, so StateOf gives null until then.
  auto* s = new (std::nothrow) SelImageState{};
  if (!s) return -1;
  GetClientRect(hwnd, &s->client);
  s->context = RasterCreateContext();
  if (!s->context) {
    delete s;
    return -1;
  }
  // Logical y downwards, bitmap y upwards.
  RasterSetMapping(s->context, 1, 1, 1, -1);
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  Module& m = M();
  if (m.moveUsers++ == 0) m.move = LoadCursorA(RtResourceInstance(), MAKEINTRESOURCEA(IDC_SELIMAGE_MOVE));
  return 0;
}

void Destroy(HWND hwnd) {
  SelImageState* s = StateOf(hwnd);
  if (!s) return;
  // Cleared before anything is freed, so that a later message finds no state instead of a dangling
  // pointer.
  SetWindowLongPtrA(hwnd, 0, 0);
  KillTimer(hwnd, SELIMAGE_BLINK_TIMER);
  RasterFreeContext(s->context);
  FreeDisplay(s);
  delete s;
  Module& m = M();
  if (m.moveUsers > 0 && --m.moveUsers == 0) {
    if (m.move) DestroyCursor(m.move);
    m.move = nullptr;
  }
}

void Mouse(HWND hwnd, SelImageState* s, UINT message, POINT p) {
  Module& m = M();
  // In tile mode outside tile editing a press or drag goes to JumpTo, and the handles play no
  // part.
  const bool tileClicks = s->tileMode && !s->tileEdit;
  const bool inClient = p.x >= s->client.left && p.x < s->client.right && p.y >= s->client.top &&
                        p.y < s->client.bottom;
  switch (message) {
    case WM_LBUTTONDOWN:
      m.last = p;
      if (!inClient || !s->display) return;
      // The blinking rests during the drag, so the timer cannot invert the cell between two
      // overlay moves; the button release starts it again.
      if (tileClicks) KillTimer(hwnd, SELIMAGE_BLINK_TIMER);
      m.lastHit = HitTest(p, s->sel);
      // A press outside jumps the selection to the pointer. The drag that follows leaves it there,
      // as DragHandle has no case for that code.
      if (m.lastHit == kOutside || tileClicks)
        JumpTo(hwnd, s, p);
      else
        SetHitCursor(m.lastHit);
      SetCapture(hwnd);
      return;
    case WM_MOUSEMOVE:
      if (!s->display) return;
      // The capture taken at the press serves as the drag flag; without it the pointer just
      // changes the cursor.
      if (GetCapture() == hwnd) {
        if (tileClicks) {
          JumpTo(hwnd, s, p);
          return;
        }
        // Both rectangles are saved before DragHandle changes them, because the overlay is erased
        // by drawing it again at its old place.
        const RECT oldSel = s->sel, oldTile = s->prev;
        DragHandle(s, p, m.lastHit);
        Constrain(s, oldSel, m.lastHit);
        if (s->tileMode)
          MoveTileOverlay(hwnd, s, oldSel, oldTile);
        else
          MoveFrame(hwnd, oldSel, s->sel);
      } else if (!tileClicks) {
        SetHitCursor(HitTest(p, s->sel));
      }
      return;
    case WM_LBUTTONUP:
      if (GetCapture() != hwnd) return;
      ReleaseCapture();
      // The shape reached here is what the next corner drag keeps. Clearing limitOn lets the next
      // drag shrink an oversized selection again.
      s->aspect = double(Width(s->sel)) / Height(s->sel);
      s->limitOn = 0;
      if (!s->tileMode) UpdateImageUnits(s, m.lastHit);
      Notify(hwnd, GetParent(hwnd));
      if (tileClicks) SetTimer(hwnd, SELIMAGE_BLINK_TIMER, SELIMAGE_BLINK_MS, nullptr);
      return;
    case WM_LBUTTONDBLCLK:
      m.last = p;
      if (!inClient) return;
      if (!s->tileMode && s->display) UpdateImageUnits(s, m.lastHit);
      SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(1, LOWORD(reinterpret_cast<uintptr_t>(hwnd))), 0);
      return;
  }
}

}  // namespace

SelImageState* StateOf(HWND control) {
  return control ? reinterpret_cast<SelImageState*>(GetWindowLongPtrA(control, 0)) : nullptr;
}

HWND ControlOf(HWND dialog, int id) {
  HWND control = dialog ? GetDlgItem(dialog, id) : nullptr;
  if (!control) return nullptr;
  // A dialog item of another class may have the same id, and its extra data must not be read as a
  // state pointer. A subclassed control fails this test as well.
  if (GetWindowLongPtrA(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SelImageWndProc)) return nullptr;
  return StateOf(control) ? control : nullptr;
}

void Notify(HWND control, HWND target) {
  if (!target) return;
  const int id = GetDlgCtrlID(control);
  // SendMessageA runs the target's handler before returning, so callers bring the picture units up
  // to date first. The high word of wParam holds the low 16 bits of the control's handle, not a
  // notification code.
  SendMessageA(target, WM_COMMAND, MAKEWPARAM(id, LOWORD(reinterpret_cast<uintptr_t>(control))), 0);
}

int HitTest(POINT p, const RECT& r) {
  const int mx = r.left + (std::abs(r.right - r.left) + 1) / 2;
  const int my = r.top + (std::abs(r.bottom - r.top) + 1) / 2;
  const struct {
    int code, x, y;
  } handles[] = {{1, r.left, r.top},  {3, r.right, r.top}, {7, r.right, r.bottom}, {5, r.left, r.bottom},
                 {2, mx, r.top},      {6, mx, r.bottom},   {4, r.left, my},        {8, r.right, my}};
  // Handles are tested before the interior and corners before sides, so corners win where boxes
  // overlap on a small selection. A handle at x 100 takes 95 to 104.
  for (const auto& h : handles)
    if (p.x >= h.x - 5 && p.x < h.x + 5 && p.y >= h.y - 5 && p.y < h.y + 5) return h.code;
  if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return kMove;
  return kOutside;
}

void MinSize(SelImageState* s, int code) {
  if (code <= 0 || code >= 9) return;
  RECT& r = s->sel;
  int minW = 20, minH = 20;
  if (code == 1 || code == 3 || code == 5 || code == 7) {
    const double a = s->aspect > 0 ? s->aspect : 1.0;
    // A corner drag keeps the aspect, so the minimum must have it too: the shorter side gets 20
    // and the longer one follows. Aspect 2 on a wide selection gives 40 by 20, aspect 0.5 on a
    // tall one 20 by 40.
    if (r.right - r.left > r.bottom - r.top)
      minW = Round(a * 20);
    else
      minH = Round(20 / a);
  }
  // The side being dragged gives way and the opposite one stays. Codes that do not touch an axis
  // leave it below the minimum.
  if (r.right - r.left < minW) {
    if (code == 1 || code == 4 || code == 5) r.left = r.right - minW;
    if (code == 3 || code == 7 || code == 8) r.right = r.left + minW;
  }
  if (r.bottom - r.top < minH) {
    if (code == 1 || code == 2 || code == 3) r.top = r.bottom - minH;
    if (code == 5 || code == 6 || code == 7) r.bottom = r.top + minH;
  }
}

void ByteLimit(SelImageState* s, const RECT& previous, int code) {
  RECT& r = s->sel;
  // A limit below 1 byte holds nothing back.
  if (s->display && s->limit > 0) {
    // Rows are counted in whole bytes: 101 pixels of 1 bit take (101 + 7) >> 3 = 13 bytes. The
    // 64-bit types keep the product from overflowing.
    const int64_t w = Width(r), h = Height(r), bits = s->display->bitsPerPixel;
    const int64_t row = (w * bits + 7) >> 3, size = h * row;
    // The first step over the limit shrinks the selection to fit and sets limitOn. Further steps
    // over it go to the next branch, which holds the old rectangle.
    if (size > s->limit && !s->limitOn && row > 0 && code >= 1 && code <= 8) {
      // Both sides shrink by the square root, so the area shrinks by the full ratio and the aspect
      // survives: limit 10000 and size 40000 give f = 0.5, half of each side.
      const double f = std::sqrt(double(s->limit) / double(size));
      const int nw = Round(double(w) * f), nh = Round(double(h) * f);
      switch (code) {
        case 1: r.left = r.right - nw + 1; r.top = r.bottom - nh + 1; break;
        case 3: r.right = r.left + nw - 1; r.top = r.bottom - nh + 1; break;
        case 5: r.left = r.right - nw + 1; r.bottom = r.top + nh - 1; break;
        case 7: r.right = r.left + nw - 1; r.bottom = r.top + nh - 1; break;
        // With the width fixed, the limit divided by the row size gives the rows allowed: 9000
        // bytes at 300 per row leave 30.
        case 2: r.top = r.bottom - Round(double(s->limit) / double(row)) + 1; break;
        case 6: r.bottom = r.top + Round(double(s->limit) / double(row)) - 1; break;
        case 4:
        case 8: {
          // Solves the row formula for the width, taking off the 7 bits added for rounding up.
          // Limit 9000, height 30 and 24 bits give (300 * 8 - 7) / 24, about 99.7 before rounding.
          const int nwb = Round((double(s->limit) / double(h) * 8 - 7) / double(bits));
          if (code == 4)
            r.left = r.right - nwb + 1;
          else
            r.right = r.left + nwb - 1;
          break;
        }
      }
      s->limitOn = 1;
    } else if (size >= s->limit) {
      // As size is h * row, this asks whether the old rectangle is no taller than the new one. If
      // so it is put back; if the selection got lower, limitOn is cleared and the next step may
      // shrink it again.
      if (int64_t(Height(previous)) * row <= size)
        r = previous;
      else
        s->limitOn = 0;
    } else {
      s->limitOn = 0;
    }
  }
  // Side drags are not clamped earlier, so this cut must come last, after the limit has moved an
  // edge.
  if (r.left < s->area.left) r.left = s->area.left;
  if (r.top < s->area.top) r.top = s->area.top;
  if (r.right > s->area.right) r.right = s->area.right;
  if (r.bottom > s->area.bottom) r.bottom = s->area.bottom;
  // Side drags change the shape, so the aspect follows them; corner drags leave it untouched,
  // which keeps rounding from creeping in step by step.
  if (code == 2 || code == 4 || code == 6 || code == 8) s->aspect = double(Width(r)) / Height(r);
}

void Constrain(SelImageState* s, const RECT& previous, int code) {
  if (code != kMove) {
    // The byte limit comes second and so has the last word: it may take the selection below the 20
    // pixel minimum.
    MinSize(s, code);
    ByteLimit(s, previous, code);
    s->prev = s->sel;
    return;
  }
  if (s->tileMode) {
    TileConstrain(s);
    return;
  }
  RECT& r = s->sel;
  // A move shifts the rectangle back instead of cutting it, so its size survives. One test per
  // side is enough as long as the selection is no larger than the area.
  if (r.top < s->area.top)
    OffsetRect(&r, 0, s->area.top - r.top);
  else if (r.bottom > s->area.bottom)
    OffsetRect(&r, 0, s->area.bottom - r.bottom);
  if (r.left < s->area.left)
    OffsetRect(&r, s->area.left - r.left, 0);
  else if (r.right > s->area.right)
    OffsetRect(&r, s->area.right - r.right, 0);
  s->aspect = double(Width(r)) / Height(r);
}

// Converts the display rectangle to picture pixels but stores just the values the code can have
// changed. With xScale 5 a width of 503 set by the owner survives a drag of the top edge, though
// the display cannot show it exactly.
void UpdateImageUnits(SelImageState* s, int code) {
  const RECT& r = s->sel;
  const int left = Round((r.left - s->ox) * s->xScale), top = Round((r.top - s->oy) * s->yScale);
  const int width = Round(s->xScale * Width(r)), height = Round(s->yScale * Height(r));
  bool l = false, t = false, w = false, h = false;
  switch (code) {
    case 0: case 9: l = t = true; break;
    case 1: l = t = w = h = true; break;
    case 2: t = h = true; break;
    case 3: t = h = w = true; break;
    case 4: l = w = true; break;
    case 5: l = w = h = true; break;
    case 6: h = true; break;
    case 7: w = h = true; break;
    case 8: w = true; break;
    default: return;
  }
  if (l) s->selLeft = left;
  if (t) s->selTop = top;
  if (w) s->selWidth = width;
  if (h) s->selHeight = height;
  // Rounding position and size separately can push their sum past the picture; the position gives
  // way and the size stays.
  if (s->selLeft + s->selWidth > s->pictureWidth) s->selLeft = s->pictureWidth - s->selWidth;
  if (s->selTop + s->selHeight > s->pictureHeight) s->selTop = s->pictureHeight - s->selHeight;
}

// With R2_XORPEN a second drawing at the same place restores the pixels, so the same code draws
// and erases. ShowCursor keeps a counter, so a successful call needs its EndXor; a null result has
// hidden nothing.
HDC BeginXor(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  if (!dc) return nullptr;
  ShowCursor(FALSE);
  SetROP2(dc, R2_XORPEN);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  return dc;
}

void EndXor(HWND hwnd, HDC dc) {
  if (!dc) return;
  ReleaseDC(hwnd, dc);
  ShowCursor(TRUE);
}

void FrameLines(HDC dc, const RECT& r, bool lines) {
  const int mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
  if (lines) {
    // The segments stop at the handle boxes instead of running through them, since pixels drawn
    // twice under XOR would show the picture again. LineTo leaves out its end point.
    const int segments[8][4] = {
        {r.left + 5, r.top, mx - 4, r.top},         {mx + 5, r.top, r.right - 4, r.top},
        {r.left + 5, r.bottom, mx - 4, r.bottom},   {mx + 5, r.bottom, r.right - 4, r.bottom},
        {r.left, r.top + 5, r.left, my - 4},        {r.left, my + 5, r.left, r.bottom - 4},
        {r.right, r.top + 5, r.right, my - 4},      {r.right, my + 5, r.right, r.bottom - 4}};
    for (const auto& g : segments) {
      MoveToEx(dc, g[0], g[1], nullptr);
      LineTo(dc, g[2], g[3]);
    }
  }
  // Under XOR the white brush inverts the whole inside of a box, so the handles show as filled
  // squares on any background.
  HGDIOBJ old = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const POINT centres[8] = {{r.left, r.top},    {mx, r.top},        {r.right, r.top},    {r.left, my},
                            {r.left, r.bottom}, {mx, r.bottom},     {r.right, r.bottom}, {r.right, my}};
  for (const POINT& c : centres) Rectangle(dc, c.x - 5, c.y - 5, c.x + 6, c.y + 6);
  SelectObject(dc, old);
}

void DrawFrame(HWND hwnd, const RECT& r) {
  HDC dc = BeginXor(hwnd);
  if (!dc) return;
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  FrameLines(dc, r, true);
  EndXor(hwnd, dc);
}

// from must be the frame now on the screen, otherwise its remains stay visible. Equal rectangles
// leave the frame as it was.
void MoveFrame(HWND hwnd, const RECT& from, const RECT& to) {
  HDC dc = BeginXor(hwnd);
  if (!dc) return;
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  FrameLines(dc, from, true);
  FrameLines(dc, to, true);
  EndXor(hwnd, dc);
}

}  // namespace selimage

using namespace selimage;

// The hook is shared by all controls of the class. With a null hook Paint still fills the
// background and draws the overlay, but no picture.
SelImageDrawProc SelImageSetDrawHook(SelImageDrawProc proc) {
  SelImageDrawProc old = M().draw;
  M().draw = proc;
  return old;
}

ATOM SelImageRegister(HINSTANCE instance) {
  Module& m = M();
  if (m.registrations > 0) {
    ++m.registrations;
    // Repeated registrations return 1, not the class atom, so the result is good just as a success
    // test.
    return 1;
  }
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &SelImageWndProc;
  // Room for the state pointer that Create stores at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
  wc.lpszClassName = SELIMAGE_CLASS;
  const ATOM atom = RegisterClassA(&wc);
  if (atom) {
    m.registrations = 1;
    m.instance = instance;
  }
  return ATOM(atom & 0xFFFF);
}

BOOL SelImageUnregister(HINSTANCE instance) {
  Module& m = M();
  if (m.registrations <= 0) return FALSE;
  if (--m.registrations > 0) return TRUE;
  (void)instance;
  // Uses the instance saved at registration, because the last caller may pass a different one.
  return UnregisterClassA(SELIMAGE_CLASS, m.instance);
}

LRESULT CALLBACK SelImageWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null during WM_CREATE, as Create runs later, and no longer valid once Destroy has run; neither
  // case uses it.
  SelImageState* s = StateOf(hwnd);
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_CREATE:
      if (Create(hwnd) < 0) return -1;
      break;
    case WM_DESTROY:
      Destroy(hwnd);
      break;
    case WM_PAINT:
      if (s && s->display) {
        Paint(hwnd, s);
        return 0;
      }
      break;
    case WM_TIMER:
      if (s && s->display) {
        InvertCell(hwnd, s->sel);
        s->blink ^= 1;
      }
      break;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (s) Mouse(hwnd, s, message, p);
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Plain functions

BOOL SelImageSetImage(HWND dialog, int id, RasterBitmap* source, int pictureWidth, int pictureHeight,
                      int byteLimit, int tileMode, RasterDisplay* display) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd) return FALSE;
  SelImageState* s = StateOf(hwnd);
  // Whatever happens below, an earlier picture is gone.
  FreeDisplay(s);
  KillTimer(hwnd, SELIMAGE_BLINK_TIMER);
  const int cx = s->client.right, cy = s->client.bottom;
  if (!source || source->width < 1 || source->height < 1 || pictureWidth < 1 || pictureHeight < 1 || cx < 10 ||
      cy < 10) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return FALSE;
  }
  const int w = source->width, h = source->height;
  int dw, dh;
  // The longer side of the source gets the client size less 9 and the other follows in proportion;
  // the rest leaves room for handles that straddle the edge. A 400 by 200 source in a 209 by 209
  // client becomes 200 by 100.
  if (w > h) {
    dw = cx - 9;
    dh = int(double(cx - 9) / w * h + 0.5);
  } else {
    dh = cy - 9;
    dw = int(double(cy - 9) / h * w + 0.5);
  }
  if (dw < 1 || dh < 1) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return FALSE;
  }
  s->display = RasterCreateLikeBitmap(source, dw, dh);
  if (!s->display) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return FALSE;
  }
  s->selWidth = pictureWidth;
  s->selHeight = pictureHeight;
  s->selLeft = s->selTop = 0;
  s->ox = (cx - dw + 1) / 2;
  s->oy = (cy - dh + 1) / 2;
  // Bitmap rows run upwards, so the top left of the shown picture corresponds to the last row, dh
  // - 1. This matches the opposite y signs set in Create.
  const RasterPoint logicalOrigin{s->ox, s->oy}, bitmapOrigin{0, dh - 1};
  RasterSetLogicalOrigin(nullptr, s->context, &logicalOrigin);
  RasterSetBitmapOrigin(nullptr, s->context, &bitmapOrigin);
  s->sel = s->area = RECT{s->ox, s->oy, s->ox + dw - 1, s->oy + dh - 1};
  s->tileMode = tileMode;
  s->tileEdit = 0;
  s->blink = 0;
  s->limitOn = 0;
  RasterBlit(s->context, s->display, 0, 0, dw, dh, source, 0, 0, w, h, RASTER_OP_COPY);
  s->pictureWidth = pictureWidth;
  s->pictureHeight = pictureHeight;
  s->aspect = double(dw) / dh;
  s->xScale = double(pictureWidth) / dw;
  s->yScale = double(pictureHeight) / dh;
  // The limit is given for the picture; in display terms it shrinks by the
  // area ratio (64-bit areas: large pictures overflow 32 bits).
  const double r = double(int64_t(dw) * dh) / double(int64_t(pictureWidth) * pictureHeight);
  // A 200 by 100 display of a 2000 by 1000 picture has r = 0.01, so 300000 bytes become 3000. For
  // an enlarged picture the limit stays as given.
  s->limit = r < 1.0 ? int(std::floor(double(byteLimit) * r + 0.5)) : byteLimit;
  // Just the pointer is kept for the draw hook, and Destroy does not free it, so the record must
  // outlive its use here.
  s->displayRecord = display;
  s->prev = s->sel;
  const RECT before = s->sel;
  // Code 7 fixes the top left corner, so a first selection that breaks the limit shrinks from the
  // bottom right. The owner is then told of the smaller size.
  MinSize(s, 7);
  ByteLimit(s, before, 7);
  if (!SameRect(before, s->sel)) {
    if (s->tileMode) s->prev = s->sel;
    UpdateImageUnits(s, 7);
    Notify(hwnd, dialog);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  return TRUE;
}

namespace {

// The width or height setter; horizontal with codes 4 (moved side) and 8
// (limited side), vertical with 2 and 6.
BOOL SetSelSize(HWND dialog, int id, int value, bool horizontal) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd) return FALSE;
  SelImageState* s = StateOf(hwnd);
  if (horizontal)
    s->selWidth = value;
  else
    s->selHeight = value;
  // Without a picture the value is stored but there is nothing to draw, so the result is FALSE.
  if (!s->display) return FALSE;
  const int n = Round(value / (horizontal ? s->xScale : s->yScale));
  // The minimum counts in display pixels: with xScale 5 a width of 95 gives 19 and is refused, 100
  // gives 20 and passes. The stored picture value has been set by then.
  if (n < 20) return FALSE;
  const RECT old = s->sel, oldTile = s->prev;
  if (horizontal)
    s->sel.right = s->sel.left + n - 1;
  else
    s->sel.bottom = s->sel.top + n - 1;
  s->limitOn = 0;
  const RECT asked = s->sel;
  Constrain(s, old, kMove);
  // A selection that grew past the area was shifted back, so the stored position has to follow.
  if (horizontal ? s->sel.left != asked.left : s->sel.top != asked.top) UpdateImageUnits(s, horizontal ? 4 : 2);
  const RECT beforeLimit = s->sel;
  // Codes 8 and 6 let the limit move the right or bottom edge, so the position just settled stays.
  // The comparison below then finds whether the limit cut anything.
  ByteLimit(s, old, horizontal ? 8 : 6);
  if (s->tileMode)
    MoveTileOverlay(hwnd, s, old, oldTile);
  else
    MoveFrame(hwnd, old, s->sel);
  if (horizontal ? s->sel.right != beforeLimit.right : s->sel.bottom != beforeLimit.bottom) {
    UpdateImageUnits(s, horizontal ? 8 : 6);
    Notify(hwnd, dialog);
  }
  UpdateWindow(hwnd);
  return TRUE;
}

void SetSelPos(HWND dialog, int id, int value, bool horizontal) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd) return;
  SelImageState* s = StateOf(hwnd);
  if (horizontal)
    s->selLeft = value;
  else
    s->selTop = value;
  if (!s->display) return;
  const RECT old = s->sel, oldTile = s->prev;
  if (horizontal) {
    const int w = Width(s->sel);
    // The picture position becomes a client position by scaling and adding the margin: left 50
    // with xScale 5 and ox 5 gives 15.
    s->sel.left = Round(value / s->xScale) + s->ox;
    s->sel.right = s->sel.left + w - 1;
  } else {
    const int h = Height(s->sel);
    s->sel.top = Round(value / s->yScale) + s->oy;
    s->sel.bottom = s->sel.top + h - 1;
  }
  const RECT asked = s->sel;
  Constrain(s, old, kMove);
  if (s->tileMode)
    MoveTileOverlay(hwnd, s, old, oldTile);
  else
    MoveFrame(hwnd, old, s->sel);
  // The owner hears back only when its position could not be kept; an accepted value brings no
  // notification.
  if (!SameRect(asked, s->sel)) {
    UpdateImageUnits(s, horizontal ? 4 : 2);
    Notify(hwnd, dialog);
  }
  UpdateWindow(hwnd);
}

}  // namespace

BOOL SelImageSetSelWidth(HWND dialog, int id, int width) { return SetSelSize(dialog, id, width, true); }
BOOL SelImageSetSelHeight(HWND dialog, int id, int height) { return SetSelSize(dialog, id, height, false); }
void SelImageSetSelLeft(HWND dialog, int id, int left) { SetSelPos(dialog, id, left, true); }
void SelImageSetSelTop(HWND dialog, int id, int top) { SetSelPos(dialog, id, top, false); }

BOOL SelImageGetSelection(HWND dialog, int id, RECT* out) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd || !out) return FALSE;
  const SelImageState* s = StateOf(hwnd);
  RECT r;
  // While tiles are edited the stored units are not kept up to date by the mouse, so the result is
  // computed from prev. Otherwise the stored units are returned, free of display rounding.
  if (s->tileMode && s->tileEdit) {
    r.left = Round((s->prev.left - s->ox) * s->xScale);
    r.top = Round((s->prev.top - s->oy) * s->yScale);
    r.right = r.left + Round(Width(s->prev) * s->xScale) - 1;
    r.bottom = r.top + Round(Height(s->prev) * s->yScale) - 1;
  } else {
    r = {s->selLeft, s->selTop, s->selLeft + s->selWidth - 1, s->selTop + s->selHeight - 1};
  }
  // Never outside the picture, and never inside out.
  const int maxX = s->pictureWidth > 0 ? s->pictureWidth - 1 : 0;
  const int maxY = s->pictureHeight > 0 ? s->pictureHeight - 1 : 0;
  auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  // Left and top are clamped first because they are the lower bounds for right and bottom. In a
  // picture 100 wide, a left of 120 becomes 99 and right also ends at 99, so at least one pixel
  // remains.
  r.left = clamp(r.left, 0, maxX);
  r.top = clamp(r.top, 0, maxY);
  r.right = clamp(r.right, r.left, maxX);
  r.bottom = clamp(r.bottom, r.top, maxY);
  *out = r;
  return TRUE;
}
