// Drawing helpers: edges, frame controls, formatted text, state images,
// grayed strings and icons, all in the system colours.
#include "platform/user/uidraw.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace {

// Draws the system look with plain GDI calls. DrawEdge and DrawFrameControl build on small helpers
// for lines, frames and glyphs; the text functions shorten a string where asked and pass it to
// GdiDrawText. DrawStateA and GrayStringA render into a white Canvas, take a Mask of its dark
// pixels and paint that with a brush. DrawIconEx gets its bitmaps from g_iconReader, the only
// state kept between calls, and draws nothing until UiSetIconReader has supplied a reader.
UiIconReader g_iconReader = nullptr;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void Fill(HDC dc, int left, int top, int right, int bottom, int color) {
  RECT r{left, top, right, bottom};
  // Empty or inverted rectangles are skipped, so callers may work out coordinates for very small
  // areas without checking them.
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, GetSysColorBrush(color));
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  // A brush created here has to be deleted here, while those from GetSysColorBrush belong to the
  // system and must not be.
  DeleteObject(b);
}

// ---------------------------------------------------------------------------
// Edges

struct EdgeColors {
  // Both fields are system colour indexes, not COLORREF values.
  int topLeft;
  int bottomRight;
};

// One line of the edge around `r` on the sides of `flags`: the top and left
// sides first, the bottom and right sides over their corners.
void EdgeLine(HDC dc, const RECT& r, UINT flags, EdgeColors c) {
  if (flags & BF_LEFT) Fill(dc, r.left, r.top, r.left + 1, r.bottom, c.topLeft);
  if (flags & BF_TOP) Fill(dc, r.left, r.top, r.right, r.top + 1, c.topLeft);
  // As this comes after the top side, the corner pixel they share goes to the bottom-right colour:
  // in a box from 0 to 10 that is (9, 0).
  if (flags & BF_RIGHT) Fill(dc, r.right - 1, r.top, r.right, r.bottom, c.bottomRight);
  if (flags & BF_BOTTOM) Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, c.bottomRight);
}

// Moves in only the sides that have just been drawn, so the next ring lies directly inside them.
// With BF_TOP alone, {0, 0, 10, 10} becomes {0, 1, 10, 10}.
void Shrink(RECT* r, UINT flags) {
  if (flags & BF_LEFT) ++r->left;
  if (flags & BF_TOP) ++r->top;
  if (flags & BF_RIGHT) --r->right;
  if (flags & BF_BOTTOM) --r->bottom;
}

// Returns false and leaves *c untouched if the edge has no outer line. BF_MONO wins over BF_FLAT
// here, and raised wins over sunken if both bits are set.
bool OuterColors(UINT edge, UINT flags, EdgeColors* c) {
  if (!(edge & BDR_OUTER)) return false;
  if (flags & BF_MONO) {
    *c = {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
  } else if (flags & BF_FLAT) {
    *c = {COLOR_BTNSHADOW, COLOR_BTNSHADOW};
  } else if (edge & BDR_RAISEDOUTER) {
    *c = {(flags & BF_SOFT) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
  } else {
    *c = {(flags & BF_SOFT) ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
  }
  return true;
}

// Works like OuterColors, but BF_FLAT is tested before BF_MONO. With both flags set, the outer
// line is in the window frame colour and the inner one in the button face colour.
bool InnerColors(UINT edge, UINT flags, EdgeColors* c) {
  if (!(edge & BDR_INNER)) return false;
  if (flags & BF_FLAT) {
    *c = {COLOR_BTNFACE, COLOR_BTNFACE};
  } else if (flags & BF_MONO) {
    *c = {COLOR_WINDOW, COLOR_WINDOW};
  } else if (edge & BDR_RAISEDINNER) {
    *c = {(flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
  } else {
    *c = {(flags & BF_SOFT) ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  }
  return true;
}

// A diagonal edge: the line from the start corner to the end corner the
// flags name, in the outer line's colours (the shadow side for lines
// ending at the bottom or right, the light side otherwise), the inner line
// one pixel inside.
void DiagonalEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  RECT r = *rect;
  // The line runs at 45 degrees, so its length is the shorter side. It starts at the left edge: in
  // a box 10 wide and 6 high it covers the first six columns.
  int n = std::min(Width(r), Height(r));
  if (n <= 0) return;
  bool endTop = flags & BF_TOP, endRight = flags & BF_RIGHT;
  bool down = (flags & BF_BOTTOM) && !endTop;
  // Lines from bottom-left to top-right ('/') or top-left to bottom-right.
  bool slash = (endTop && endRight) || ((flags & BF_BOTTOM) && (flags & BF_LEFT));
  EdgeColors outer{}, inner{};
  bool hasOuter = OuterColors(edge, flags, &outer), hasInner = InnerColors(edge, flags, &inner);
  int shadowSide = (down || endRight) ? 1 : 0;
  auto line = [&](int inset, int color) {
    HBRUSH b = GetSysColorBrush(color);
    for (int i = inset; i < n - inset; ++i) {
      RECT p;
      if (slash)
        p = {r.left + i, r.bottom - 1 - i, r.left + i + 1, r.bottom - i};
      else
        p = {r.left + i, r.top + i, r.left + i + 1, r.top + i + 1};
      FillRect(dc, &p, b);
    }
  };
  if (hasOuter) line(0, shadowSide ? outer.bottomRight : outer.topLeft);
  if (hasInner) line(1, shadowSide ? inner.bottomRight : inner.topLeft);
  if (flags & BF_ADJUST) {
    // Every side moves in by the number of lines the edge has, two for a raised or sunken edge
    // with both lines, whichever sides the flags name.
    int d = (hasOuter ? 1 : 0) + (hasInner ? 1 : 0);
    InflateRect(rect, -d, -d);
  }
}

// ---------------------------------------------------------------------------
// Small glyphs

// The check mark: seven columns of three pixels, the classic tick, drawn
// at (x, y) (its top-left) in the colour.
void Tick(HDC dc, int x, int y, COLORREF color) {
  // The top row of the three pixels in each column. The largest offset is 4, so the tick is 7 high
  // as well as 7 wide, which is why callers centre it with (size - 7) / 2.
  static const int kRow[7] = {2, 3, 4, 3, 2, 1, 0};
  HBRUSH b = CreateSolidBrush(color);
  for (int c = 0; c < 7; ++c) {
    RECT p{x + c, y + kRow[c], x + c + 1, y + kRow[c] + 3};
    FillRect(dc, &p, b);
  }
  DeleteObject(b);
}

// A filled triangle pointing up, down, left or right, centred in `r`, of
// `size` rows along its axis.
enum class Dir { Up, Down, Left, Right };
// Draws one row of pixels at a time from the tip to the base. A size of zero or less lets the
// function choose one from the rectangle.
void Arrow(HDC dc, const RECT& r, Dir dir, COLORREF color, int size = 0) {
  int w = Width(r), h = Height(r);
  if (w <= 0 || h <= 0) return;
  bool vertical = dir == Dir::Up || dir == Dir::Down;
  int extent = vertical ? w : h;
  // The default is about a third of the shorter side: 16 gives (16 + 1) / 3 = 5 rows.
  if (size <= 0) size = std::max(1, (std::min(w, h) + 1) / 3);
  // The base is 2 * size - 1 pixels long and must fit across the rectangle: an extent of 5 allows
  // 3 rows, whose base is 5.
  size = std::min(size, (extent + 1) / 2);
  int cx = r.left + w / 2, cy = r.top + h / 2;
  HBRUSH b = CreateSolidBrush(color);
  for (int i = 0; i < size; ++i) {
    // Row i counts from the tip; it is 2 * i + 1 pixels long.
    RECT p;
    switch (dir) {
      case Dir::Up: {
        // The tip lies half the size before the centre and the rows move towards the base. Down
        // and Right start on the other side and count back.
        int y = cy - size / 2 + i;
        p = {cx - i, y, cx + i + 1, y + 1};
        break;
      }
      case Dir::Down: {
        int y = cy + size / 2 - i;
        p = {cx - i, y, cx + i + 1, y + 1};
        break;
      }
      case Dir::Left: {
        int x = cx - size / 2 + i;
        p = {x, cy - i, x + 1, cy + i + 1};
        break;
      }
      case Dir::Right: {
        int x = cx + size / 2 - i;
        p = {x, cy - i, x + 1, cy + i + 1};
        break;
      }
    }
    FillRect(dc, &p, b);
  }
  DeleteObject(b);
}

// LineTo leaves out the end point, so a caller that wants the last pixel drawn has to aim one step
// past it, as SizeGrip does.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color, int width = 1) {
  HPEN pen = CreatePen(PS_SOLID, width, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The pen has to be out of the context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// An odd remainder goes to the right and bottom: a side of 7 in a width of 16 leaves 4 pixels on
// the left and 5 on the right.
RECT CentredSquare(const RECT& r, int side) {
  RECT s;
  s.left = r.left + (Width(r) - side) / 2;
  s.top = r.top + (Height(r) - side) / 2;
  s.right = s.left + side;
  s.bottom = s.top + side;
  return s;
}

// ---------------------------------------------------------------------------
// Buttons

void PushFrame(HDC dc, RECT* r, UINT state) {
  // BF_SOFT swaps the two light shades, and in the sunken form the two dark ones, between the
  // outer and the inner line. BF_MIDDLE fills the face, so the caller need not clear it.
  UINT flags = BF_RECT | BF_MIDDLE | BF_SOFT | ((state & DFCS_ADJUSTRECT) ? BF_ADJUST : 0);
  if (state & DFCS_MONO) flags |= BF_MONO;
  if (state & DFCS_FLAT) flags |= BF_FLAT;
  RECT copy = *r;
  // A checked push button looks the same as one held down.
  DrawEdge(dc, &copy, (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED, flags);
  if (state & DFCS_ADJUSTRECT) *r = copy;
}

void CheckBox(HDC dc, const RECT& rect, UINT state) {
  int side = std::min(Width(rect), Height(rect));
  if (side <= 0) return;
  RECT box = CentredSquare(rect, side);
  bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  // The third state needs both bits: a gray box with a gray tick. DFCS_BUTTON3STATE without
  // DFCS_CHECKED gives an ordinary empty box.
  bool third = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
  RECT inside = box;
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    FrameRect(dc, &inside, GetSysColorBrush((state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    // A flat or mono border is one pixel thick, while the sunken edge below takes two, so the
    // inside differs in size.
    InflateRect(&inside, -1, -1);
  } else {
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  // A transparent box keeps what is under it, unless its state has to be shown by the gray face.
  if (!(state & DFCS_TRANSPARENT) || grey || third)
    FillRect(dc, &inside, GetSysColorBrush(grey || third ? COLOR_BTNFACE : COLOR_WINDOW));
  if (state & DFCS_CHECKED) {
    COLORREF ink = GetSysColor((state & DFCS_INACTIVE) || third ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    // A box with a side of 13 has a sunken edge of two pixels, so the inside is 9 and the tick
    // starts one pixel in.
    Tick(dc, inside.left + (Width(inside) - 7) / 2, inside.top + (Height(inside) - 7) / 2, ink);
  }
}

void RadioButton(HDC dc, const RECT& rect, UINT state) {
  int side = std::min(Width(rect), Height(rect));
  if (side <= 0) return;
  RECT box = CentredSquare(rect, side);
  bool grey = state & (DFCS_PUSHED | DFCS_INACTIVE);
  // Draws one filled disc with a one-pixel outline. The old pen and brush go back before the new
  // ones are deleted, since an object still selected must not be deleted.
  auto ellipse = [&](const RECT& r, COLORREF pen, COLORREF fill) {
    HPEN p = CreatePen(PS_SOLID, 1, pen);
    HBRUSH b = CreateSolidBrush(fill);
    HGDIOBJ op = SelectObject(dc, p), ob = SelectObject(dc, b);
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(p);
    DeleteObject(b);
  };
  // Only the silhouette is drawn; the state and the system colours play no part in it.
  if (state & DFCS_BUTTONRADIOMASK) {
    // The mask: black where the button is, for the caller to combine.
    ellipse(box, RGB(0, 0, 0), RGB(0, 0, 0));
    return;
  }
  COLORREF face = GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW);
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    ellipse(box, GetSysColor((state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW), face);
  } else {
    // A ring in the sunken colours: shadow above, highlight below.
    ellipse(box, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT));
    // This disc is one pixel smaller at the right and bottom and covers the highlight disc except
    // for a rim on that side, which makes the button look sunken.
    RECT upper = box;
    OffsetRect(&upper, 0, 0);
    upper.right -= 1;
    upper.bottom -= 1;
    ellipse(upper, GetSysColor(COLOR_BTNSHADOW), face);
  }
  if (state & DFCS_CHECKED) {
    // The dot is a third of the button: 4 pixels for a side of 13, and never less than 2.
    int dot = std::max(2, side / 3);
    RECT d = CentredSquare(box, dot);
    COLORREF ink = GetSysColor((state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    ellipse(d, ink, ink);
  }
}

// ---------------------------------------------------------------------------
// Caption buttons and scroll arrows

void CaptionGlyph(HDC dc, const RECT& r, UINT kind, COLORREF ink) {
  int w = Width(r), h = Height(r);
  // The box is 9/16 of the shorter side: 14 gives 126 / 16 = 7.
  int s = std::max(3, std::min(w, h) * 9 / 16);  // the glyph's box
  RECT g = CentredSquare(r, s);
  // An even box loses a pixel each way, as only an odd one has a middle column and row for a
  // symmetric glyph.
  if (s % 2 == 0) g.right -= 1, g.bottom -= 1;
  switch (kind & 0xFF) {
    case DFCS_CAPTIONCLOSE:
      // An X of two-pixel strokes.
      for (int i = 0; i < Height(g); ++i) {
        // The first stroke moves right and the second left by one pixel a row. In a box of 7, row
        // 3 has the pixels 3 and 4 from one and 2 and 3 from the other, so they cross in the
        // middle.
        RECT a{g.left + i, g.top + i, g.left + i + 2, g.top + i + 1};
        RECT b{g.right - 2 - i, g.top + i, g.right - i, g.top + i + 1};
        FillColor(dc, a, ink);
        FillColor(dc, b, ink);
      }
      break;
    case DFCS_CAPTIONMIN:
      FillColor(dc, RECT{g.left, g.bottom - 2, g.right - 2, g.bottom}, ink);
      break;
    case DFCS_CAPTIONMAX:
      // The top line is twice as thick as the others and stands for the title bar of the little
      // window.
      FillColor(dc, RECT{g.left, g.top, g.right, g.top + 2}, ink);
      FillColor(dc, RECT{g.left, g.top, g.left + 1, g.bottom}, ink);
      FillColor(dc, RECT{g.right - 1, g.top, g.right, g.bottom}, ink);
      FillColor(dc, RECT{g.left, g.bottom - 1, g.right, g.bottom}, ink);
      break;
    case DFCS_CAPTIONRESTORE: {
      // The two windows are shifted against each other by a third of the box. With a width of 9
      // that is 3, so each is 6 by 6, the back one at the top right and the front one at the
      // bottom left.
      int d = std::max(2, Width(g) / 3);
      RECT back{g.left + d, g.top, g.right, g.bottom - d};
      RECT front{g.left, g.top + d, g.right - d, g.bottom};
      // Both are drawn as outlines without a filling, so the lines of the back window show inside
      // the front one.
      for (const RECT& b : {back, front}) {
        FillColor(dc, RECT{b.left, b.top, b.right, b.top + 2}, ink);
        FillColor(dc, RECT{b.left, b.top, b.left + 1, b.bottom}, ink);
        FillColor(dc, RECT{b.right - 1, b.top, b.right, b.bottom}, ink);
        FillColor(dc, RECT{b.left, b.bottom - 1, b.right, b.bottom}, ink);
      }
      break;
    }
    case DFCS_CAPTIONHELP: {
      // A question mark: the hook, the stem and the dot.
      int cx = g.left + Width(g) / 2;
      // The mark is laid out on seven rows of this unit: the hook in rows 0 to 3, the stem in row
      // 4, a gap in row 5 and the dot in row 6. A box 14 high has a unit of 2.
      int unit = std::max(1, Height(g) / 7);
      FillColor(dc, RECT{cx - 2 * unit, g.top, cx + 2 * unit, g.top + unit}, ink);
      FillColor(dc, RECT{cx - 3 * unit, g.top + unit, cx - 2 * unit, g.top + 2 * unit}, ink);
      FillColor(dc, RECT{cx + 2 * unit, g.top + unit, cx + 3 * unit, g.top + 3 * unit}, ink);
      FillColor(dc, RECT{cx, g.top + 3 * unit, cx + 2 * unit, g.top + 4 * unit}, ink);
      FillColor(dc, RECT{cx, g.top + 4 * unit, cx + unit, g.top + 5 * unit}, ink);
      FillColor(dc, RECT{cx, g.top + 6 * unit, cx + unit, g.top + 7 * unit}, ink);
      break;
    }
  }
}

// A disabled glyph is drawn twice: in the highlight colour one pixel down
// and right, then in the shadow colour.
template <typename F>
void Glyph(HDC dc, const RECT& r, UINT state, F draw) {
  RECT g = r;
  // A pushed control moves its glyph down and right by one pixel, so that it seems to go in with
  // the face.
  if (state & DFCS_PUSHED) OffsetRect(&g, 1, 1);
  if (state & DFCS_INACTIVE) {
    RECT lit = g;
    OffsetRect(&lit, 1, 1);
    draw(lit, GetSysColor(COLOR_BTNHIGHLIGHT));
    // The shadow copy has to come second, or the highlight copy would cover part of it.
    draw(g, GetSysColor(COLOR_BTNSHADOW));
  } else {
    draw(g, GetSysColor(COLOR_BTNTEXT));
  }
}

void SizeGrip(HDC dc, const RECT& r, UINT state) {
  if (!(state & DFCS_TRANSPARENT)) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  int n = std::min(Width(r), Height(r));
  // Diagonal lines from the bottom right corner: highlight, two shadow.
  for (int d = 3; d < n; d += 4) {
    // Each group has three lines and is followed by a gap of one, since the outer loop steps by
    // four: offsets 3, 4, 5, then 7, 8, 9. The highlight is the line nearest the corner.
    for (int k = 0; k < 3; ++k) {
      int off = d + k;
      if (off >= n) break;
      COLORREF c = GetSysColor(k == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
      // The grip on the right-hand button kind is the mirror image, with its lines running out
      // from the bottom left corner.
      if (state & DFCS_SCROLLSIZEGRIPRIGHT)
        Line(dc, r.left + off, r.bottom, r.left - 1, r.bottom - off - 1, c);
      else
        Line(dc, r.right - off - 1, r.bottom, r.right, r.bottom - off - 1, c);
    }
  }
}

// Menu marks are black on white, so that callers can use them as masks.
void MenuMark(HDC dc, const RECT& r, UINT state) {
  // The whole rectangle is made white first, because a mask needs a defined value in the pixels
  // outside the mark as well.
  FillColor(dc, r, RGB(255, 255, 255));
  int side = std::min(Width(r), Height(r));
  switch (state & 0xFF) {
    case DFCS_MENUCHECK:
      Tick(dc, r.left + (Width(r) - 7) / 2, r.top + (Height(r) - 7) / 2, RGB(0, 0, 0));
      break;
    case DFCS_MENUBULLET: {
      int dot = std::max(2, side / 3);
      RECT d = CentredSquare(r, dot);
      HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
      HPEN p = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
      HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
      Ellipse(dc, d.left, d.top, d.right, d.bottom);
      SelectObject(dc, ob);
      SelectObject(dc, op);
      DeleteObject(b);
      DeleteObject(p);
      break;
    }
    case DFCS_MENUARROW:
    case DFCS_MENUARROWRIGHT:
      // The size is passed in, so the menu arrow does not use Arrow's own default.
      Arrow(dc, r, Dir::Right, RGB(0, 0, 0), std::max(2, side / 3));
      break;
  }
}

// ---------------------------------------------------------------------------
// Text

// Shortens a path ("a/b/c/file") by dropping characters before the last
// part until it fits: "a/b...\file" style, "..." and the last part kept.
std::string PathEllipsis(HDC dc, const std::string& s, int width) {
  auto fits = [&](const std::string& t) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, t.data(), int(t.size()), &size);
    return size.cx <= width;
  };
  if (fits(s)) return s;
  size_t sep = s.find_last_of("/\\");
  // The separator stays with the tail. A text without one has no head, so the loop below is
  // skipped.
  std::string head = sep == std::string::npos ? std::string() : s.substr(0, sep);
  std::string tail = sep == std::string::npos ? s : s.substr(sep);
  // One character goes before the first test, as the full text is known not to fit. "a/b/c/file"
  // is tried as "a/b/.../file", then with ever less in front of the dots.
  while (!head.empty()) {
    head.pop_back();
    if (fits(head + "..." + tail)) return head + "..." + tail;
  }
  // If even the last part is too wide, it is cut from its end; the three dots stay whatever the
  // width.
  std::string t = "..." + tail;
  while (t.size() > 3 && !fits(t)) t.pop_back();
  return t;
}

// The end or word ellipsis of one line: characters (or whole words) dropped
// from the end until the rest and "..." fit.
std::string EndEllipsis(HDC dc, const std::string& s, int width, bool words) {
  auto fits = [&](const std::string& t) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, t.data(), int(t.size()), &size);
    return size.cx <= width;
  };
  if (fits(s)) return s;
  std::string t = s;
  while (!t.empty()) {
    if (words) {
      // Cutting at the last space takes away a whole word: "open the file" becomes "open the",
      // then "open". A text without a space becomes empty.
      size_t space = t.find_last_of(' ');
      t = space == std::string::npos ? std::string() : t.substr(0, space);
    } else {
      t.pop_back();
    }
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (fits(t + "...")) break;
  }
  // No whole word fitted, so the text is cut by characters instead. That call has words set to
  // false and cannot get here again.
  if (t.empty() && words) return EndEllipsis(dc, s, width, false);
  // In the character form, t may be empty by now; the result is then the dots alone, even if they
  // are wider than the space.
  return t + "...";
}

// ---------------------------------------------------------------------------
// State images: an image drawn black on white in a memory context becomes a
// mask of its ink pixels, which is then painted in a brush.

struct Mask {
  // One entry for each pixel, row after row from the top; true means the pixel is to be painted.
  int width = 0, height = 0;
  std::vector<bool> ink;
  // The coordinates are not checked, so callers must stay within width and height.
  bool At(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
};

// A 32-bit memory context of the size, white, with the target's font.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the new context came with; it has to be selected again before ours can be deleted.
  HGDIOBJ old = nullptr;
  // The pixels belong to the bitmap and live as long as it does. The pointer stays null if the
  // section could not be made, and TakeMask then returns a mask without ink.
  uint32_t* bits = nullptr;
  int width = 0, height = 0;
  Canvas(HDC target, int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first in memory, so pixel (x, y) is at y * width + x.
    // With 32 bits a pixel the rows need no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    dc = CreateCompatibleDC(target);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    old = SelectObject(dc, bitmap);
    // Text drawn here then has the same shape and size as it would have on the target.
    if (target) SelectObject(dc, GetCurrentObject(target, OBJ_FONT));
    RECT all{0, 0, w, h};
    FillColor(dc, all, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
  }
  ~Canvas() {
    // Releases the target's font before the context goes, as the canvas only borrowed it.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // Ink: pixels darker than mid grey (text and dark image parts).
  Mask TakeMask() const {
    Mask m;
    m.width = width;
    m.height = height;
    m.ink.assign(size_t(width) * size_t(height), false);
    if (!bits) return m;
    // GDI may hold drawing calls back in a batch; the bits are complete only after the flush.
    GdiFlush();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t p = bits[size_t(y) * size_t(width) + size_t(x)];
        // The weights for red, green and blue add up to 100, hence the limit of 128 * 100. A gray
        // of 127 gives 12700 and is ink, one of 128 gives 12800 and is not.
        int lum = int((p >> 16) & 0xFF) * 30 + int((p >> 8) & 0xFF) * 59 + int(p & 0xFF) * 11;
        m.ink[size_t(y) * size_t(width) + size_t(x)] = lum < 128 * 100;
      }
    return m;
  }
};

// Paints the mask's ink at (x, y) with the brush, row runs at a time; with
// `dither` only every other pixel.
void PaintMask(HDC dc, const Mask& m, int x, int y, HBRUSH brush, bool dither) {
  // PatBlt takes its colour or pattern from the brush selected in the context.
  HGDIOBJ old = SelectObject(dc, brush);
  for (int row = 0; row < m.height; ++row) {
    int col = 0;
    while (col < m.width) {
      // The sum of column and row is even on alternate pixels, which gives a checkerboard. It is
      // counted from the mask's own corner, so the pattern moves with the image.
      if (!m.At(col, row) || (dither && ((col + row) & 1))) {
        ++col;
        continue;
      }
      int start = col;
      // In a dithered row the neighbour is always skipped, so a run is a single pixel there.
      if (dither) {
        ++col;
      } else {
        while (col < m.width && m.At(col, row)) ++col;
      }
      PatBlt(dc, x + start, y + row, col - start, 1, PATCOPY);
    }
  }
  SelectObject(dc, old);
}

void PaintMaskColor(HDC dc, const Mask& m, int x, int y, COLORREF color, bool dither) {
  HBRUSH b = CreateSolidBrush(color);
  PaintMask(dc, m, x, y, b, dither);
  DeleteObject(b);
}

// On failure the outputs are left as they were, so a caller has to test the result or give them
// values beforehand.
bool BitmapSize(HBITMAP bitmap, int* w, int* h) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return false;
  *w = bm.bmWidth;
  *h = bm.bmHeight;
  return true;
}

bool IconSize(HICON icon, int* w, int* h) {
  HBITMAP color = nullptr, mask = nullptr;
  if (g_iconReader && g_iconReader(icon, &color, &mask)) {
    if (color) return BitmapSize(color, w, h);
    // An icon without a colour bitmap keeps two images of equal height in its mask, one above the
    // other: a mask of 32 by 64 means an icon of 32 by 32.
    if (BitmapSize(mask, w, h)) {
      *h /= 2;
      return true;
    }
  }
  *w = GetSystemMetrics(SM_CXICON);
  *h = GetSystemMetrics(SM_CYICON);
  return true;
}

// Copies pixel for pixel from the bitmap's top left corner; w and h limit the copy and do not
// scale it.
void DrawBitmapAt(HDC dc, HBITMAP bitmap, int x, int y, int w, int h) {
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags) {
  if (!dc || !rect) return FALSE;
  if (flags & BF_DIAGONAL) {
    DiagonalEdge(dc, rect, edge, flags);
    return TRUE;
  }
  RECT r = *rect;
  EdgeColors c{};
  if (OuterColors(edge, flags, &c)) {
    EdgeLine(dc, r, flags, c);
    // The inner line is drawn in what is left. With both lines on all sides, {0, 0, 20, 20} ends
    // as {2, 2, 18, 18}, and that is also what BF_MIDDLE fills and BF_ADJUST returns.
    Shrink(&r, flags);
  }
  if (InnerColors(edge, flags, &c)) {
    EdgeLine(dc, r, flags, c);
    Shrink(&r, flags);
  }
  if (flags & BF_MIDDLE) FillRect(dc, &r, GetSysColorBrush((flags & BF_MONO) && !(flags & BF_FLAT) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// Picks the drawing helper by type and returns FALSE for a kind it does not know. The caller's
// rectangle is changed only for a push button with DFCS_ADJUSTRECT.
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  switch (type) {
    case DFC_BUTTON:
      // The order of the tests decides: push button first, then radio button. The check box has no
      // bit of its own to test and takes all that remains.
      if (state & DFCS_BUTTONPUSH) {
        PushFrame(dc, rect, state);
        return TRUE;
      }
      if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        RadioButton(dc, r, state);
        return TRUE;
      }
      CheckBox(dc, r, state);
      return TRUE;
    case DFC_CAPTION: {
      if ((state & 0xFF) > DFCS_CAPTIONHELP) return FALSE;
      RECT face = r;
      // Both flags are taken out because PushFrame would answer them: DFCS_CHECKED would sink the
      // frame and DFCS_ADJUSTRECT would shrink the face rectangle.
      PushFrame(dc, &face, state & ~UINT(DFCS_ADJUSTRECT | DFCS_CHECKED));
      Glyph(dc, r, state, [&](const RECT& g, COLORREF ink) { CaptionGlyph(dc, g, state, ink); });
      return TRUE;
    }
    case DFC_SCROLL: {
      UINT kind = state & 0xFF;
      if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        SizeGrip(dc, r, state);
        return TRUE;
      }
      Dir dir;
      switch (kind) {
        case DFCS_SCROLLUP: dir = Dir::Up; break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX: dir = Dir::Down; break;
        case DFCS_SCROLLLEFT: dir = Dir::Left; break;
        case DFCS_SCROLLRIGHT: dir = Dir::Right; break;
        // Returns before anything is drawn, so an unknown kind leaves the target as it was.
        default: return FALSE;
      }
      RECT face = r;
      // A pushed scroll arrow is flat in the shadow colour.
      if ((state & DFCS_PUSHED) && !(state & DFCS_FLAT)) {
        FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &face, GetSysColorBrush(COLOR_BTNSHADOW));
      } else {
        PushFrame(dc, &face, state & ~UINT(DFCS_ADJUSTRECT | DFCS_CHECKED));
      }
      Glyph(dc, r, state, [&](const RECT& g, COLORREF ink) { Arrow(dc, g, dir, ink); });
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU:
      MenuMark(dc, r, state);
      return TRUE;
  }
  return FALSE;
}

int DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params) {
  if (!dc || !rect || !text) return 0;
  // A negative count means the text ends at its null; otherwise exactly count characters are read.
  std::string s = count < 0 ? std::string(text) : std::string(text, size_t(count));
  RECT r = *rect;
  if (params) {
    r.left += params->iLeftMargin;
    r.right -= params->iRightMargin;
  }
  UINT ellipsis = format & (DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_END_ELLIPSIS);
  // Text without DT_SINGLELINE also counts as one line if it may not wrap and has no line break in
  // it.
  bool oneLine = (format & DT_SINGLELINE) || (!(format & DT_WORDBREAK) && s.find('\n') == std::string::npos);
  std::string shown = s;
  // Leaves out the flags dealt with here or not passed on to GdiDrawText.
  UINT core = format & ~UINT(DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_TABSTOP | DT_INTERNAL |
                             DT_EDITCONTROL | DT_RTLREADING | DT_NOFULLWIDTHCHARBREAK);
  if (ellipsis && oneLine) {
    // Ellipses are worked out here on the text as shown (prefix marks
    // stripped for measuring only when there are none to strip).
    int width = Width(r);
    // A prefix mark takes no room of its own on the screen, but measuring the raw string would
    // count it. Such text is left to GdiDrawText, with an end ellipsis whichever form was asked
    // for.
    bool hasPrefix = !(format & DT_NOPREFIX) && s.find('&') != std::string::npos;
    if (!hasPrefix) {
      if (format & DT_PATH_ELLIPSIS)
        shown = PathEllipsis(dc, s, width);
      else
        shown = EndEllipsis(dc, s, width, (format & DT_WORD_ELLIPSIS) && !(format & DT_END_ELLIPSIS));
      // The string has its dots by now and must not be shortened a second time.
      core &= ~UINT(DT_END_ELLIPSIS);
    } else {
      core |= DT_END_ELLIPSIS;
    }
  }
  if ((format & DT_MODIFYSTRING) && count != 0 && shown != s && !(format & DT_CALCRECT)) {
    // The caller's buffer must have room for the result, which can be longer than the text: "ab"
    // may become "a...", two characters more, plus the null.
    std::memcpy(text, shown.c_str(), shown.size() + 1);
  }
  int height = GdiDrawText(dc, shown.c_str(), int(shown.size()), &r, core);
  if (format & DT_CALCRECT) {
    if (params) {
      // The margins taken off above are added again, so the measured size includes them.
      r.left -= params->iLeftMargin;
      r.right += params->iRightMargin;
    }
    // Measuring keeps the rectangle's position; only the size changes.
    rect->right = rect->left + Width(r);
    rect->bottom = rect->top + Height(r);
  }
  if (params) params->uiLengthDrawn = UINT(s.size());
  return height;
}

// Works on a copy because DrawTextExA takes a writable pointer, so the caller's text stays as it
// is. The rectangle is still updated when DT_CALCRECT is set.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  // DT_MODIFYSTRING needs the caller's writable buffer: DrawTextExA.
  std::string copy = count < 0 ? std::string(text) : std::string(text, size_t(std::max(count, 0)));
  copy.reserve(copy.size() + 4);
  return DrawTextExA(dc, copy.data(), int(copy.size()), rect, format & ~UINT(DT_MODIFYSTRING), nullptr);
}

// Finds the size of the image if none is given, then draws it straight to the target, or through a
// Canvas and its Mask if a special look is asked for.
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lData, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags) {
  if (!dc) return FALSE;
  // The low four bits say what lData is; the DSS_ bits choose the look.
  UINT kind = flags & 0xF;
  UINT look = flags & (DSS_UNION | DSS_DISABLED | DSS_MONO);
  std::string text;
  if (kind == DST_TEXT || kind == DST_PREFIXTEXT) {
    if (!lData) return FALSE;
    const char* p = reinterpret_cast<const char*>(lData);
    // A length of zero in wData means that the text ends at its null.
    text = wData ? std::string(p, size_t(wData)) : std::string(p);
  }
  UINT textFormat = DT_SINGLELINE | DT_LEFT | DT_TOP | (kind == DST_TEXT ? DT_NOPREFIX : 0) |
                    ((flags & DSS_HIDEPREFIX) ? DT_HIDEPREFIX : 0) | ((flags & DSS_PREFIXONLY) ? DT_PREFIXONLY : 0);
  // Only a missing dimension is replaced below; one that was given stays.
  if (cx <= 0 || cy <= 0) {
    int w = 0, h = 0;
    switch (kind) {
      case DST_TEXT:
      case DST_PREFIXTEXT: {
        RECT m{0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), int(text.size()), &m, textFormat | DT_CALCRECT);
        w = Width(m);
        h = Height(m);
        break;
      }
      case DST_ICON:
        IconSize(reinterpret_cast<HICON>(lData), &w, &h);
        break;
      case DST_BITMAP:
        if (!BitmapSize(reinterpret_cast<HBITMAP>(lData), &w, &h)) return FALSE;
        break;
      default:
        // A complex image without a size gives its data as the size.
        w = LOWORD(wData);
        h = HIWORD(wData);
        break;
    }
    if (cx <= 0) cx = w;
    if (cy <= 0) cy = h;
  }
  if (cx <= 0 || cy <= 0) return TRUE;
  // Draws the image into a context whose (0, 0) is the image's corner.
  auto render = [&](HDC target, bool canvas) -> BOOL {
    // The same image is drawn either at (0, 0) of a canvas or at (x, y) of the target, as the
    // canvas flag says.
    switch (kind) {
      case DST_TEXT:
      case DST_PREFIXTEXT: {
        RECT t{0, 0, cx, cy};
        if (!canvas) OffsetRect(&t, x, y);
        int mode = SetBkMode(target, TRANSPARENT);
        DrawTextA(target, text.c_str(), int(text.size()), &t, textFormat);
        SetBkMode(target, mode);
        return TRUE;
      }
      case DST_ICON:
        return DrawIconEx(target, canvas ? 0 : x, canvas ? 0 : y, reinterpret_cast<HICON>(lData), cx, cy, 0,
                          nullptr, DI_NORMAL);
      case DST_BITMAP:
        DrawBitmapAt(target, reinterpret_cast<HBITMAP>(lData), canvas ? 0 : x, canvas ? 0 : y, cx, cy);
        return TRUE;
      default: {
        if (!proc) return FALSE;
        POINT old;
        // The callback draws from (0, 0), so the origin is moved for the call and put back
        // afterwards.
        if (!canvas) OffsetViewportOrgEx(target, x, y, &old);
        BOOL ok = proc(target, lData, wData, cx, cy);
        if (!canvas) SetViewportOrgEx(target, old.x, old.y, nullptr);
        return ok;
      }
    }
  };
  if (!look) return render(dc, false);
  Canvas canvas(dc, cx, cy);
  BOOL ok = render(canvas.dc, true);
  Mask mask = canvas.TakeMask();
  // If several looks are set, disabled comes before mono, and mono before union.
  if (look & DSS_DISABLED) {
    // The highlight copy lies one pixel down and right and the shadow copy is painted over it,
    // which makes the image look engraved.
    PaintMaskColor(dc, mask, x + 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT), false);
    PaintMaskColor(dc, mask, x, y, GetSysColor(COLOR_BTNSHADOW), false);
  } else if (look & DSS_MONO) {
    // Without a brush, the mono look uses the target's current text colour.
    if (brush)
      PaintMask(dc, mask, x, y, brush, false);
    else
      PaintMaskColor(dc, mask, x, y, GetTextColor(dc), false);
  } else {
    // DSS_UNION: the image as it is, then every other pixel in the brush.
    render(dc, false);
    if (brush)
      PaintMask(dc, mask, x, y, brush, true);
    else
      PaintMaskColor(dc, mask, x, y, GetSysColor(COLOR_HIGHLIGHT), true);
  }
  return ok;
}

BOOL GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int width,
                 int height) {
  if (!dc) return FALSE;
  // Without a callback the data must be a string. With one it is handed over as it is, and read as
  // text only if a dimension is missing.
  const char* text = reinterpret_cast<const char*>(data);
  if (!proc && !text) return FALSE;
  if (!proc && count <= 0) count = int(std::strlen(text));
  if (width <= 0 || height <= 0) {
    // A callback with null data gives nothing to measure, so both dimensions have to come from the
    // caller.
    if (proc && (width <= 0 || height <= 0) && !text) return FALSE;
    SIZE size{0, 0};
    if (!GetTextExtentPoint32A(dc, text, count > 0 ? count : int(std::strlen(text)), &size)) return FALSE;
    if (width <= 0) width = size.cx;
    if (height <= 0) height = size.cy;
  }
  if (width <= 0 || height <= 0) return TRUE;
  Canvas canvas(dc, width, height);
  BOOL ok = TRUE;
  if (proc)
    ok = proc(canvas.dc, data, count);
  else
    TextOutA(canvas.dc, 0, 0, text, count);
  // If the callback fails, nothing reaches the target.
  if (!ok) return FALSE;
  // Only dark pixels survive: whatever a callback draws at mid grey or lighter is lost.
  Mask mask = canvas.TakeMask();
  if (brush)
    PaintMask(dc, mask, x, y, brush, true);
  else
    PaintMaskColor(dc, mask, x, y, GetTextColor(dc), true);
  return TRUE;
}

void UiSetIconReader(UiIconReader reader) { g_iconReader = reader; }

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags) {
  if (!dc || !icon) return FALSE;
  // Flags that name neither the mask nor the image mean both.
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  HBITMAP color = nullptr, mask = nullptr;
  if (!g_iconReader || !g_iconReader(icon, &color, &mask) || !mask) {
    // An icon without pixels (a stock shape before the resources give
    // them) draws nothing.
    return TRUE;
  }
  int w = 0, h = 0;
  BitmapSize(mask, &w, &h);
  bool mono = !color;
  // The mask of an icon without colours holds the AND part above the XOR part, so the icon is half
  // as high as the bitmap.
  if (mono) h /= 2;
  // A width of zero means the system's icon size with DI_DEFAULTSIZE, and the icon's own size
  // without it.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : w;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : h;
  if (cx <= 0 || cy <= 0 || w <= 0 || h <= 0) return TRUE;
  HDC target = dc;
  int tx = x, ty = y;
  HDC buffer = nullptr;
  HBITMAP bufferBits = nullptr;
  HGDIOBJ bufferOld = nullptr;
  // With a background brush the icon is put together off screen at (0, 0) and copied in one step,
  // so the half-drawn state is not seen.
  if (flickerFree) {
    buffer = CreateCompatibleDC(dc);
    bufferBits = CreateCompatibleBitmap(dc, cx, cy);
    bufferOld = SelectObject(buffer, bufferBits);
    RECT all{0, 0, cx, cy};
    FillRect(buffer, &all, flickerFree);
    target = buffer;
    tx = ty = 0;
  }
  HDC mem = CreateCompatibleDC(dc);
  // A monochrome bitmap copied to a colour context takes its 0 bits in the text colour and its 1
  // bits in the background colour. Only black and white make the mask work with SRCAND and
  // SRCINVERT.
  COLORREF text = SetTextColor(target, RGB(0, 0, 0));
  COLORREF back = SetBkColor(target, RGB(255, 255, 255));
  // COLORONCOLOR drops surplus pixels when shrinking instead of combining them, which keeps the
  // colours of the image and the mask unmixed.
  int stretch = SetStretchBltMode(target, COLORONCOLOR);
  HGDIOBJ old = SelectObject(mem, mask);
  // The AND clears the target where the mask is black and keeps it where it is white. The XOR
  // below then sets the cleared pixels to the image, since 0 ^ c is c, and leaves the others alone
  // where the image is black.
  if (flags & DI_MASK) StretchBlt(target, tx, ty, cx, cy, mem, 0, 0, w, h, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
  if (flags & DI_IMAGE) {
    DWORD rop = (flags & DI_MASK) ? SRCINVERT : SRCCOPY;
    if (mono) {
      // Reads the lower half of the bitmap, which starts at row h.
      StretchBlt(target, tx, ty, cx, cy, mem, 0, h, w, h, rop);
    } else {
      SelectObject(mem, color);
      StretchBlt(target, tx, ty, cx, cy, mem, 0, 0, w, h, rop);
    }
  }
  // Takes the mask or the colour bitmap out of the context before it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  SetStretchBltMode(target, stretch);
  SetTextColor(target, text);
  SetBkColor(target, back);
  if (buffer) {
    BitBlt(dc, x, y, cx, cy, buffer, 0, 0, SRCCOPY);
    // The buffer's bitmap can be deleted only after the original one is selected again.
    SelectObject(buffer, bufferOld);
    DeleteObject(bufferBits);
    DeleteDC(buffer);
  }
  return TRUE;
}

// DI_DEFAULTSIZE turns the two zeros into the system's icon size, so an icon of another size is
// stretched to it.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }
