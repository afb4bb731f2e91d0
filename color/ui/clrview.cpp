// The colour control's model views: the RGB, CMY and CMYK cubes, the HSB
// triangle with its hue ring, the profile-colour and YIQ planes, the HLS
// disc and the bars.  The view is composed into a bitmap of the client
// size (rows bottom-up: bitmap row k is client row H - 1 - k); markers are
// drawn over it with a white XOR pen, so drawing one twice removes it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "color/clrdevice.h"
#include "color/ui/clrctlint.h"
#include "color/ui/clrui.h"
#include "platform/gdi/wingdifont.h"
#include "raster/rbbitmap.h"
#include "raster/rbdisplay.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Yields 0 for a zero divisor, which happens when a tiny window gives a layout with empty spans.
// Like plain integer division it truncates towards zero.
int Div(int a, int b) { return b ? a / b : 0; }

// The record holds blue in c[0], green in c[1] and red in c[2], so code that reads channels back
// must index in that reversed order.
ColourRecord Rgb(int red, int green, int blue) {
  return ClrMakeRgb(Clamp(red, 0, 255), Clamp(green, 0, 255), Clamp(blue, 0, 255));
}

// HSB (hue, saturation, brightness) and HLS (hue, lightness, saturation)
// records: a 16-bit hue and two bytes.
ColourRecord Hued(int model, int hue, int first, int second) {
  // The hue takes bytes 0 and 1 as one short. That leaves saturation and brightness in c[2] and
  // c[3] for HSB, and lightness and saturation in the same places for HLS.
  ColourRecord c = ClrMakeCmyk(model, 0, 0, Clamp(first, 0, 255), Clamp(second, 0, 255));
  ClrSetShort(&c, 0, hue);
  return c;
}
ColourRecord Hsb(int hue, int sat, int bri) { return Hued(CLR_MODEL_HSB, hue, sat, bri); }
ColourRecord Hls(int hue, int light, int sat) { return Hued(CLR_MODEL_HLS, hue, light, sat); }

ColourRecord ToRgb(const ColourRecord& c) {
  ColourRecord out = c;
  ClrConvert(&out, CLR_MODEL_RGB, &c);
  return out;
}

// Writes an RGB colour (or a CMYK one into a CMYK bitmap) at a client point.
void Put(RasterBitmap* b, int x, int y, const ColourRecord& c) {
  // Points outside the bitmap are dropped, so the drawing loops for ring, disc and plane need no
  // clipping of their own.
  if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return;
  int row = b->height - 1 - y;
  uint8_t* p = b->bits + size_t(row) * b->stride;
  if (b->type == RASTER_CMYK) {
    p += size_t(x) * 4;
    // The bytes are copied without conversion, so the caller must pass a record already in the
    // bitmap's colour model.
    for (int i = 0; i < 4; ++i) p[i] = c.c[i];
  } else {
    p += size_t(x) * 3;
    p[0] = c.c[0];
    p[1] = c.c[1];
    p[2] = c.c[2];
  }
}

void FillBitmap(RasterBitmap* b, const ColourRecord& c) {
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) Put(b, x, y, c);
}

int Hue(const ColourRecord& c) { return ClrGetShort(&c, 0); }

// The hue of a direction (dx right, dy up), 0-359, counter-clockwise.
int HueOf(double dx, double dy) {
  // Client y grows downwards, so callers pass the vertical difference negated. Straight down, (0,
  // -1), gives -90 and so 270; the centre itself, (0, 0), gives 0.
  int h = int(std::atan2(dy, dx) * 180.0 / kPi);
  return h < 0 ? h + 360 : h;
}

// ---------------------------------------------------------------------------
// Cubes.

struct Axes {
  int v[3];
};

// The colour's axis values for the cube of the mode.
Axes CubeAxes(const ClrCtlState* s, const ColourRecord& c) {
  // Reverses the stored blue, green, red order so that axis 1 is red, matching the argument order
  // of CubeColour.
  if (s->mode == CLRCTL_RGB_CUBE) return {{c.c[2], c.c[1], c.c[0]}};
  return {{c.c[0], c.c[1], c.c[2]}};
}

// The inverse of CubeAxes. Starting from the current record keeps the black component in c[3] when
// a CMYK colour is changed through the cube.
ColourRecord CubeColour(const ClrCtlState* s, int v1, int v2, int v3, const ColourRecord& current) {
  ColourRecord c = current;
  if (s->mode == CLRCTL_RGB_CUBE) {
    c = Rgb(v1, v2, v3);
  } else {
    c.c[0] = uint8_t(v1);
    c.c[1] = uint8_t(v2);
    c.c[2] = uint8_t(v3);
    c.model = s->mode == CLRCTL_CMYK_CUBE ? CLR_MODEL_CMYK255 : CLR_MODEL_CMY;
  }
  return c;
}

ClrCtlPoint Axis(const ClrCtlLayout& L, int k) { return k == 0 ? L.A1 : (k == 1 ? L.A2 : L.A3); }

// Decomposes P - O into a d_i + b d_j; false for a degenerate pair.
bool Decompose(const ClrCtlLayout& L, int i, int j, double px, double py, double* a, double* b) {
  ClrCtlPoint ai = Axis(L, i), aj = Axis(L, j);
  double ix = ai.x - L.O.x, iy = ai.y - L.O.y, jx = aj.x - L.O.x, jy = aj.y - L.O.y;
  // Solves the two equations by Cramer's rule. With O at (0, 0), d_i = (0, -100) and d_j = (-100,
  // 50), the determinant is -10000 and the point (-50, -25) gives a = 0.5 and b = 0.5.
  double det = ix * jy - iy * jx;
  // A determinant near zero means the axes are parallel or have no length, as in a very small
  // window, and the division would be meaningless.
  if (std::fabs(det) < 1e-9) return false;
  double dx = px - L.O.x, dy = py - L.O.y;
  *a = (dx * jy - dy * jx) / det;
  *b = (ix * dy - iy * dx) / det;
  return true;
}

// The face (0 for 12, 1 for 13, 2 for 23) under a point and its two values,
// or -1.
int FaceAt(const ClrCtlLayout& L, int x, int y, int* va, int* vb) {
  static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  // The first face that contains the point wins, so points on a shared edge belong to the
  // lower-numbered face. The values are written only on a hit; callers must test for -1 before
  // using them.
  for (int f = 0; f < 3; ++f) {
    double a, b;
    if (!Decompose(L, pairs[f][0], pairs[f][1], x, y, &a, &b)) continue;
    if (a >= 0 && a <= 1 && b >= 0 && b <= 1) {
      *va = Clamp(int(a * 255), 0, 255);
      *vb = Clamp(int(b * 255), 0, 255);
      return f;
    }
  }
  return -1;
}

void DrawCube(ClrCtlState* s) {
  static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  const ClrCtlLayout& L = s->layout;
  for (int y = 0; y < L.height; ++y)
    for (int x = 0; x < L.width; ++x) {
      int va, vb;
      int f = FaceAt(L, x, y, &va, &vb);
      if (f < 0) continue;
      // The axis that does not span the face stays 0. The picture thus shows the three faces
      // meeting at O and does not depend on the current colour, which is why ClrCtlPrepareView can
      // keep it between calls.
      int v[3] = {0, 0, 0};
      v[pairs[f][0]] = va;
      v[pairs[f][1]] = vb;
      ColourRecord c;
      if (s->mode == CLRCTL_RGB_CUBE)
        c = Rgb(v[0], v[1], v[2]);
      else if (s->mode == CLRCTL_CMY_CUBE)
        c = Rgb(255 - v[0], 255 - v[1], 255 - v[2]);
      else {
        c = ColourRecord{};
        c.model = CLR_MODEL_CMYK255;
        c.c[0] = uint8_t(v[0]);
        c.c[1] = uint8_t(v[1]);
        c.c[2] = uint8_t(v[2]);
      }
      Put(s->view, x, y, c);
    }
}

// ---------------------------------------------------------------------------
// Markers (XOR white).

struct Xor {
  // Sets the DC up for XOR drawing and restores it when the scope ends. The hollow brush keeps
  // rectangles from inverting their inside, and the stock objects need no deletion. The DC must
  // outlive this object.
  HDC dc;
  int oldRop;
  HGDIOBJ oldPen, oldBrush;
  explicit Xor(HDC d, int rop = R2_XORPEN) : dc(d) {
    oldRop = SetROP2(dc, rop);
    oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  }
  ~Xor() {
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
  }
};

void Square(HDC dc, ClrCtlPoint p, int half = 4) {
  // GDI leaves out the right and bottom edge, hence the added 1: half = 4 covers p - 4 to p + 4,
  // nine pixels with p in the middle.
  Rectangle(dc, p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
}

void Line(HDC dc, ClrCtlPoint a, ClrCtlPoint b) {
  MoveToEx(dc, a.x, a.y, nullptr);
  // LineTo does not draw its end point, so a caller that wants the last pixel must aim one step
  // further, as the hue cross in DrawHsbMarkers does.
  LineTo(dc, b.x, b.y);
}

bool Same(ClrCtlPoint a, ClrCtlPoint b) { return a.x == b.x && a.y == b.y; }

// The fourth corner of the parallelogram spanned by a and b from a common origin.
ClrCtlPoint Add(ClrCtlPoint a, ClrCtlPoint b, ClrCtlPoint minus) { return {a.x + b.x - minus.x, a.y + b.y - minus.y}; }

void DrawCubeMarkers(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  const ClrCtlLayout& L = s->layout;
  Axes a = CubeAxes(s, c);
  ClrCtlPoint P1 = ClrCtlLerpPoint(L.O, L.A1, a.v[0]);
  ClrCtlPoint P2 = ClrCtlLerpPoint(L.O, L.A2, a.v[1]);
  ClrCtlPoint P3 = ClrCtlLerpPoint(L.O, L.A3, a.v[2]);
  Xor x(dc);
  Square(dc, P1);
  // Two squares at the same place would cancel under XOR, so coinciding handles are drawn once.
  // For RGB black all three lie at O and a single square remains.
  if (!Same(P2, P1)) Square(dc, P2);
  if (!Same(P3, P1) && P3.x != P2.x) Square(dc, P3);
  ClrCtlPoint P12 = Add(P1, P2, L.O), P13 = Add(P1, P3, L.O), P23 = Add(P2, P3, L.O);
  ClrCtlPoint P123 = {P1.x + P2.x + P3.x - 2 * L.O.x, P1.y + P2.y + P3.y - 2 * L.O.y};
  // If one extent is zero, the box is flat and the lines below would retrace edges of this
  // outline, wiping them out under XOR. The outline is therefore drawn only when all three extents
  // count.
  if (P1.y != L.O.y && P2.x != L.O.x && P3.x != L.O.x) {
    POINT hex[7] = {{P2.x, P2.y}, {P12.x, P12.y}, {P1.x, P1.y}, {P13.x, P13.y}, {P3.x, P3.y}, {P23.x, P23.y}, {P2.x, P2.y}};
    Polyline(dc, hex, 7);
  }
  // Each inner line is skipped when the two axes that form its start or end corner are both at
  // zero, because it would then just run along the third axis.
  if (!(P1.y == L.O.y && P2.x == L.O.x)) Line(dc, P12, P123);
  if (!(P2.x == L.O.x && P3.x == L.O.x)) Line(dc, P123, P23);
  if (!(P3.x == L.O.x && P1.y == L.O.y)) Line(dc, P123, P13);
}

void DrawAxes(ClrCtlState* s, HDC dc) {
  const ClrCtlLayout& L = s->layout;
  // The corner at O is black in the RGB cube and white or unprinted in the others, so the pen
  // takes the opposite shade to stay visible.
  HPEN pen = CreatePen(PS_SOLID, 1, s->mode == CLRCTL_RGB_CUBE ? RGB(255, 255, 255) : RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Line(dc, L.A1, L.O);
  Line(dc, L.O, L.A2);
  Line(dc, L.O, L.A3);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  ColourRecord colours[3];
  if (s->mode == CLRCTL_RGB_CUBE) {
    colours[0] = Rgb(255, 0, 0);
    colours[1] = Rgb(0, 255, 0);
    colours[2] = Rgb(0, 0, 255);
  } else {
    colours[0] = Rgb(0, 255, 255);
    colours[1] = Rgb(255, 0, 255);
    colours[2] = Rgb(255, 255, 0);
  }
  POINT tips[3][3] = {{{L.A1.x - 5, L.A1.y}, {L.A1.x + 5, L.A1.y}, {L.A1.x, L.A1.y - 7}},
                      {{L.A2.x - 3, L.A2.y - 5}, {L.A2.x - 7, L.A2.y + 4}, {L.A2.x + 1, L.A2.y + 4}},
                      {{L.A3.x + 3, L.A3.y - 5}, {L.A3.x + 7, L.A3.y + 4}, {L.A3.x - 1, L.A3.y + 4}}};
  for (int k = 0; k < 3; ++k) {
    HBRUSH brush = ClrCreateDeviceBrush(s->context, dc, &colours[k], 0);
    // Without a device brush the arrow tip is still outlined, just not filled.
    HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(HOLLOW_BRUSH));
    Polygon(dc, tips[k], 3);
    // A brush or pen must be out of the DC before it is deleted, so the old object goes back first
    // here and below.
    SelectObject(dc, oldBrush);
    if (brush) DeleteObject(brush);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// ---------------------------------------------------------------------------
// Bars.

bool HasValueBar(int mode) { return mode == 1 || mode == 2 || mode == 5 || mode == 7 || mode == 9 || mode == 10; }
// These modes have no cube, plane or disc; the bar is all they show, placed in greyBar instead of
// valueBar.
bool HasGreyBar(int mode) { return mode == 6 || mode == 8 || mode == 15; }
bool HasBar(int mode) { return HasValueBar(mode) || HasGreyBar(mode); }

const RECT& BarOf(const ClrCtlState* s) { return HasGreyBar(s->mode) ? s->layout.greyBar : s->layout.valueBar; }

int BrightnessOfRgb(int red, int green, int blue) { return std::max(red, std::max(green, blue)); }

// Goes by the record's own model, not by the control's mode. A CMY colour of (40, 200, 90) gives
// 200, its largest component, in the same way as brightness is taken for RGB.
int BarValue(const ColourRecord& c) {
  switch (c.model) {
    case CLR_MODEL_CMYK:
    case CLR_MODEL_CMYK255:
      return c.c[3];
    case CLR_MODEL_CMY:
      return BrightnessOfRgb(c.c[0], c.c[1], c.c[2]);
    case CLR_MODEL_RGB: {
      ColourRecord h = c;
      ClrRgbToHsb(&h, &c);
      return h.c[3];
    }
    case CLR_MODEL_HLS:
      return c.c[2];
    case CLR_MODEL_GREY:
    case CLR_MODEL_YIQ:
    case CLR_MODEL_PROFILE:
      return c.c[0];
    default:
      return 0;
  }
}

// The RGB colour with its HSB brightness set to v.
ColourRecord WithBrightness(const ColourRecord& rgb, int v) {
  ColourRecord h = rgb;
  ClrRgbToHsb(&h, &rgb);
  h.c[3] = uint8_t(v);
  return ToRgb(h);
}

// The same on a CMY record read as RGB (red = cyan, green = magenta, blue
// = yellow); the result as RGB in that reading.
ColourRecord CmyWithBrightness(const ColourRecord& cmy, int v) {
  return WithBrightness(Rgb(cmy.c[0], cmy.c[1], cmy.c[2]), v);
}

// The colour of bar row k (of n, counted from the bottom).
ColourRecord BarRow(const ClrCtlState* s, const ColourRecord& c, int k, int n) {
  // Row 0 gives 0, and the top row falls just short of 255: with n = 101, row 50 gives 126 and row
  // 100 gives 252.
  int v = Div(255 * k, n);
  switch (s->mode) {
    case 1:
      return WithBrightness(c, v);
    case 2: {
      ColourRecord back = CmyWithBrightness(c, v);
      // Shown as the CMY colour so obtained.
      return Rgb(255 - back.c[2], 255 - back.c[1], 255 - back.c[0]);
    }
    case 5:
      return Rgb(255 - v, 255 - v, 255 - v);
    case 6:
    case 8: {
      ColourRecord a = ToRgb(s->colourA), b = ToRgb(s->colourB);
      // A straight blend from colourA at the bottom to colourB at the top. For a channel going
      // from 0 to 200, v = 127 gives 99.
      return Rgb(a.c[2] + (b.c[2] - a.c[2]) * v / 255, a.c[1] + (b.c[1] - a.c[1]) * v / 255,
                 a.c[0] + (b.c[0] - a.c[0]) * v / 255);
    }
    case 15:
      // Scales by 256 rather than 255 so that the rows are shared evenly among the 256 table
      // entries.
      return ToRgb(s->table[Clamp(Div(256 * k, n), 0, 255)]);
    case 7: {
      ColourRecord p = c;
      p.c[0] = uint8_t(v);
      ColourRecord out = p;
      ClrProfileColourToRgb(&out, &p);
      return out;
    }
    case 9: {
      ColourRecord p = c;
      p.c[0] = uint8_t(v);
      return ToRgb(p);
    }
    case 10:
      return ToRgb(Hls(Hue(c), v, c.c[3]));
    default:
      return Rgb(0, 0, 0);
  }
}

void DrawBar(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  const RECT& bar = BarOf(s);
  // The bar rectangle counts its right and bottom pixels as inside, unlike a usual Windows RECT,
  // hence the added 1.
  int w = bar.right - bar.left + 1, n = bar.bottom - bar.top + 1;
  if (w < 1 || n < 1 || !s->display) return;
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, n, 0, 0);
  if (!b) return;
  for (int k = 0; k < n; ++k) {
    ColourRecord row = BarRow(s, c, k, n);
    // Row k counts from the bottom while Put takes y from the top, so the row is turned over here.
    for (int x = 0; x < w; ++x) Put(b, x, n - 1 - k, row);
  }
  RECT destination = {bar.left, bar.top, bar.right, bar.bottom};
  RasterDrawBitmapToDC(s->display, dc, b, &destination, nullptr);
  RasterFreeBitmap(b);
}

void DrawBarMarker(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  const RECT& bar = BarOf(s);
  int y = ClrCtlBarMarkerY(&bar, BarValue(c));
  Xor x(dc);
  // Two nested outlines make a frame two pixels thick. It reaches two pixels beyond the bar on
  // both sides, where redrawing the bar does not cover it, so it must be removed by a second XOR.
  Rectangle(dc, bar.left - 2, y - 4, bar.right + 3, y + 4);
  Rectangle(dc, bar.left - 1, y - 3, bar.right + 2, y + 3);
}

bool OnBarMarker(const ClrCtlState* s, const ColourRecord& c, int x, int y) {
  const RECT& bar = BarOf(s);
  int my = ClrCtlBarMarkerY(&bar, BarValue(c));
  return x >= bar.left - 2 && x < bar.right + 2 && y >= my - 4 && y < my + 3;
}

bool InBar(const ClrCtlState* s, int x, int y) {
  const RECT& bar = BarOf(s);
  return x >= bar.left && x <= bar.right && y >= bar.top && y <= bar.bottom;
}

// The colour with the bar's value taken from y.
ColourRecord FromBar(const ClrCtlState* s, int y) {
  const RECT& bar = BarOf(s);
  // Lets a drag run past either end of the bar and stick to the end value.
  y = Clamp(y, bar.top, bar.bottom);
  // Both differences are zero or negative, so the quotient is not negative. With top 6 and bottom
  // 106, y = 56 gives 255 * -50 / -100 = 127.
  int v = Clamp(Div(255 * (y - bar.bottom), bar.top - bar.bottom), 0, 255);
  ColourRecord c = s->current;
  switch (s->mode) {
    case 1:
      return WithBrightness(c, v);
    case 2: {
      ColourRecord back = CmyWithBrightness(c, v);
      // Undoes the reading of CMY as RGB: cyan comes back from the red place c[2] and yellow from
      // the blue place c[0].
      c.c[0] = back.c[2];
      c.c[1] = back.c[1];
      c.c[2] = back.c[0];
      return c;
    }
    case 5: c.c[3] = uint8_t(v); return c;
    case 6: case 8: case 15:
      // The result is a grey record whose c[0] is the position on the bar, not the colour shown
      // there; BarValue reads it back for the marker.
      c = ColourRecord{};
      c.model = CLR_MODEL_GREY;
      c.paletteType = PAL_TYPE_CUSTOM;
      c.c[0] = uint8_t(v);
      return c;
    case 7: case 9: c.c[0] = uint8_t(v); return c;
    case 10: c.c[2] = uint8_t(v); return c;
    default: return c;
  }
}

// ---------------------------------------------------------------------------
// HSB triangle and hue ring.

void DrawHsbView(ClrCtlState* s) {
  const ClrCtlLayout& L = s->layout;
  // The picture is a right-angled triangle with both legs d long. Brightness falls from left to
  // right and saturation from the bottom up to the slanted edge. With d = 100, i = 50 and e = 25
  // both come to 127.
  int d = 2 * L.t;
  int left = L.tx - L.t, bottom = L.ty + L.t;
  int hue = Hue(s->current);
  for (int i = 0; i < d; ++i)
    for (int e = 0; i + e < d; ++e) {
      int bri = int(255.0 * (d - i) / d);
      int sat = int(255.0 * (d - e - i) / (d - i));
      Put(s->view, left + i, bottom - 1 - e, ToRgb(Hsb(hue, sat, bri)));
    }
  int R = L.ringR;
  for (int dy = -R; dy <= R; ++dy)
    for (int dx = -R; dx <= R; ++dx) {
      double f = std::sqrt(double(dx * dx + dy * dy));
      // Keeps a ring four pixels wide just inside radius R.
      if (f > R || f <= R - 4) continue;
      Put(s->view, L.hx + dx, L.hy - dy, ToRgb(Hsb(HueOf(dx, dy), 255, 255)));
    }
}

ClrCtlPoint TrianglePoint(const ClrCtlLayout& L, const ColourRecord& c) {
  // The brightness is turned into a distance from the right-hand tip. With t = 50, brightness and
  // saturation 255 give dd = 100 and the lower left corner; saturation 0 gives the slanted edge.
  int dd = c.c[3] * 2 * L.t / 255;
  return {L.tx + L.t - dd, L.ty + L.t + Div(c.c[2] * dd, 255) - dd};
}

ClrCtlPoint HuePoint(const ClrCtlLayout& L, int hue, int radius) {
  double a = hue * kPi / 180.0;
  return {L.hx + int(std::cos(a) * radius), L.hy - int(std::sin(a) * radius)};
}

void PlaceLabels(ClrCtlState* s) {
  ClrCtlLayout& L = s->layout;
  // ClrCtlComputeLayout sets the flag, so the hexagon and label positions are worked out once per
  // layout, not at each marker drawing.
  if (!L.placeLabels) return;
  L.placeLabels = 0;
  for (int k = 0; k < 6; ++k) L.hexagon[k] = HuePoint(L, k * 60, L.ringR - 6);
  int th = UiGetDialogCharHeight();
  const ClrCtlPoint* P = L.hexagon;
  L.labels[0] = {P[0].x - 14, P[0].y - th / 2};
  L.labels[1] = {P[1].x - 10, P[1].y + 1};
  L.labels[2] = {P[2].x + 1, P[2].y + 1};
  L.labels[3] = {P[3].x + 5, P[3].y - th / 2};
  L.labels[4] = {P[4].x + 1, P[4].y - th};
  L.labels[5] = {P[5].x - 10, P[5].y - th};
}

void DrawHsbMarkers(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  // Must come first, because the hexagon drawn below is filled in here after a new layout.
  PlaceLabels(s);
  const ClrCtlLayout& L = s->layout;
  {
    Xor x(dc);
    Square(dc, TrianglePoint(L, c));
    ClrCtlPoint h = HuePoint(L, Hue(c), L.ringR - 2);
    Line(dc, {h.x - 4, h.y - 4}, {h.x + 5, h.y + 5});
    Line(dc, {h.x + 4, h.y - 4}, {h.x - 5, h.y + 5});
    Square(dc, h, 2);
    POINT hex[7];
    // The seventh point repeats the first to close the figure. The hexagon belongs to each marker
    // drawing, so erasing the old colour and drawing the new one leaves it on screen.
    for (int k = 0; k < 7; ++k) hex[k] = {L.hexagon[k % 6].x, L.hexagon[k % 6].y};
    Polyline(dc, hex, 7);
  }
}

void DrawHueLabels(ClrCtlState* s, HDC dc) {
  const ClrCtlLayout& L = s->layout;
  int th = UiGetDialogCharHeight();
  // Leaves the letters out when the ring is too small for them: with a character height of 16 the
  // ring radius must be above 32.
  if (th * 3 / 2 >= L.ringR - 8) return;
  static const int texts[6] = {14486, 14485, 14487, 14483, 14488, 14484};
  HGDIOBJ oldFont = SelectObject(dc, UiGetDialogFont());
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  for (int k = 0; k < 6; ++k) {
    LPCSTR text = RtLoadString(texts[k]);
    // Just the first character of each string is shown.
    if (text && *text) TextOutA(dc, L.labels[k].x, L.labels[k].y, text, 1);
  }
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// Planes and the disc.

void DrawPlane(ClrCtlState* s) {
  const ClrCtlLayout& L = s->layout;
  int span = L.height - 10;
  for (int j = 0; j < 2 * L.r; ++j)
    for (int i = 5; i <= L.height - 6; ++i) {
      // The first component comes from the current colour and the loops replace the other two, so
      // the whole plane must be drawn again when that component changes.
      ColourRecord c = s->current;
      if (s->mode == CLRCTL_PROFILE_PLANE) {
        // Here the two components are signed and stored as bytes. Subtracting 128 puts -128 at the
        // left edge and about 0 in the middle.
        c.c[1] = uint8_t(int8_t(Div(255 * j, 2 * L.r) - 128));
        c.c[2] = uint8_t(int8_t(Div(255 * (i - 5), span) - 128));
        ColourRecord out = c;
        ClrProfileColourToRgb(&out, &c);
        c = out;
      } else {
        c.c[1] = uint8_t(Div(255 * j, 2 * L.r));
        c.c[2] = uint8_t(Div(255 * (i - 5), span));
        c = ToRgb(c);
      }
      Put(s->view, L.cx - L.r + j, L.height - 1 - i, c);
    }
}

ClrCtlPoint PlanePoint(const ClrCtlLayout& L, int mode, const ColourRecord& c) {
  if (mode == CLRCTL_PROFILE_PLANE) {
    int a = int8_t(c.c[1]), b = int8_t(c.c[2]);
    // Adding 128 turns the signed value into 0 to 255 again: -128 lands on the left edge cx - r
    // and 127 on the right edge cx + r.
    return {L.r * (a + 128) * 2 / 255 + L.cx - L.r, L.height - 5 - (b + 128) * (L.height - 10) / 255};
  }
  return {L.r * c.c[1] * 2 / 255 + L.cx - L.r, L.height - 5 - c.c[2] * (L.height - 10) / 255};
}

ColourRecord FromPlane(const ClrCtlState* s, int x, int y) {
  const ClrCtlLayout& L = s->layout;
  x = Clamp(x, L.cx - L.r, L.cx + L.r);
  y = Clamp(y, 5, L.height - 5);
  int dx = x - L.cx, dy = L.cy - y;
  ColourRecord c = s->current;
  if (s->mode == CLRCTL_PROFILE_PLANE) {
    // Each side of the centre has its own factor, so that the centre is exactly 0 while the left
    // edge reaches -128 and the right edge 127.
    int a = Clamp(Div((dx >= 0 ? 127 : 128) * dx, L.r), -128, 127);
    int b = Clamp(Div((dy >= 0 ? 127 : 128) * dy, (L.height - 10) / 2), -128, 127);
    c.c[1] = uint8_t(int8_t(a));
    c.c[2] = uint8_t(int8_t(b));
  } else {
    c.c[1] = uint8_t(Clamp(Div(255 * (x - (L.cx - L.r)), 2 * L.r), 0, 255));
    c.c[2] = uint8_t(Clamp(Div(255 * (L.cy + (L.height - 10) / 2 - y), L.height - 10), 0, 255));
  }
  return c;
}

void DrawDisc(ClrCtlState* s) {
  const ClrCtlLayout& L = s->layout;
  int light = s->current.c[2];
  // The disc is largest at middle lightness and shrinks to a point towards black and white, so its
  // size must be computed anew for each lightness.
  int rL = ClrCtlDiscRadius(L.r, light);
  ColourRecord centre = ToRgb(Hls(0, light, 0));
  for (int dy = -rL; dy <= rL; ++dy)
    for (int dx = -rL; dx <= rL; ++dx) {
      double f = std::sqrt(double(dx * dx + dy * dy));
      if (f > rL) continue;
      ColourRecord rim = ToRgb(Hls(HueOf(dx, dy), light, 255));
      // Saturation is approximated by a straight RGB blend from the grey centre to the saturated
      // rim. A point halfway out gets half of each channel's difference.
      double w = rL ? f / rL : 0;
      Put(s->view, L.cx + dx, L.cy - dy,
          Rgb(int(centre.c[2] + (rim.c[2] - centre.c[2]) * w), int(centre.c[1] + (rim.c[1] - centre.c[1]) * w),
              int(centre.c[0] + (rim.c[0] - centre.c[0]) * w)));
    }
}

ClrCtlPoint DiscPoint(const ClrCtlLayout& L, const ColourRecord& c) {
  int rL = ClrCtlDiscRadius(L.r, c.c[2]);
  double a = Hue(c) * kPi / 180.0;
  // The hue is the angle and the saturation the distance, full saturation lying on the rim of the
  // disc for this lightness.
  return {L.cx + int(std::cos(a) * c.c[3] * rL / 255.0), L.cy - int(std::sin(a) * c.c[3] * rL / 255.0)};
}

void DrawDiscMarker(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  const ClrCtlLayout& L = s->layout;
  ClrCtlPoint p = DiscPoint(L, c);
  Xor x(dc);
  Line(dc, {L.cx, L.cy}, p);
  Square(dc, p);
}

void DrawRubberBand(ClrCtlState* s, HDC dc, int b) {
  if (b <= 0) return;
  const ClrCtlLayout& L = s->layout;
  // R2_NOT inverts the screen whatever the pen, so the same radius drawn a second time removes the
  // circle. A radius of 0 or less stands for no circle on screen.
  Xor x(dc, R2_NOT);
  Ellipse(dc, L.cx - b + 1, L.cy - b + 1, L.cx + b, L.cy + b);
}

bool Near(ClrCtlPoint p, int x, int y, int half) { return x >= p.x - half && x < p.x + half && y >= p.y - half && y < p.y + half; }

void DrawPlaneMarker(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  {
    Xor x(dc);
    Square(dc, PlanePoint(s->layout, s->mode, c));
  }
  // SendMessage returns after the parent has handled it. It goes out for each drawing, so moving
  // the marker, which erases and redraws, sends it twice.
  if (s->mode == CLRCTL_PROFILE_PLANE) SendMessageA(GetParent(s->window), CCN_PLANEMARKER, 0, 0);
}

// The markers of a colour (without the bar marker).
void DrawMarkers(ClrCtlState* s, HDC dc, const ColourRecord& c) {
  switch (s->mode) {
    case 1: case 2: case 5: DrawCubeMarkers(s, dc, c); break;
    case 3: DrawHsbMarkers(s, dc, c); break;
    case 7: case 9: DrawPlaneMarker(s, dc, c); break;
    case 10: DrawDiscMarker(s, dc, c); break;
    default: break;
  }
}

void SetColour(ClrCtlState* s, const ColourRecord& c) { ClrCtlSetColourRecord(s, &c, TRUE, 0, 1, 0); }

}  // namespace

// ---------------------------------------------------------------------------

void ClrCtlComputeLayout(ClrCtlLayout* L, const RECT* rect) {
  // The rectangle's right and bottom are taken as the last pixels inside, hence the added 1 in
  // both sizes.
  int W = rect->right - rect->left + 1, H = rect->bottom - rect->top + 1;
  *L = ClrCtlLayout{};
  L->width = W;
  L->height = H;
  // Half the side of the plane or disc, limited by the width less 30 and the height less 10. A
  // window of 230 by 170 gives r = 80; one too small gives 0 rather than a negative radius.
  L->r = std::max(0, std::min((W - 30) / 2, (H - 10) / 2));
  int r = L->r;
  L->cx = r + 4;
  L->cy = H / 2;
  L->t = std::max(0, W > H ? H / 2 - 10 : W / 2 - 8);
  L->tx = r + 12;
  L->ty = H / 2;
  L->ringR = L->t / 2;
  L->hx = r + 12 + L->t / 2 + 5;
  L->hy = H / 4 + 5;
  int barLeft = 2 * r + 12;
  L->valueBar.left = barLeft;
  L->valueBar.top = 6;
  // The bar is 2r / 7 wide if that fits, otherwise it stops five pixels from the right edge. For W
  // = 230 and r = 80 it runs from 172 to 194.
  L->valueBar.right = (W - 5 - barLeft > (2 * r) / 7) ? barLeft + (2 * r) / 7 : W - 5;
  L->valueBar.bottom = H - 6;
  int centre = (L->valueBar.right + 5) / 2;
  L->greyBar = RECT{centre - 40, 5, centre + 39, H - 6};
  int half = (H - 24) / 2;
  // O sits in the middle with A1 straight above it and A2 and A3 down to the left and right. With
  // H = 170, half is 73, O.y is 85, q is 36, and A2 and A3 lie at y = 121.
  L->O = {r + 4, half + 12};
  L->q = half / 2;
  L->A1 = {r + 4, 12};
  L->A2 = {9, L->O.y + L->q};
  L->A3 = {2 * r - 1, L->O.y + L->q};
  L->C = {r + 4, L->O.y + 2 * L->q};
  L->UL = {9, L->q + 12};
  L->UR = {2 * r - 1, L->q + 12};
  L->placeLabels = 1;
}

ClrCtlPoint ClrCtlLerpPoint(ClrCtlPoint a, ClrCtlPoint b, int v) {
  // Multiplying before dividing keeps the ends exact: 0 gives a and 255 gives b.
  return {a.x + (b.x - a.x) * v / 255, a.y + (b.y - a.y) * v / 255};
}

// Gives r at lightness 127 and 128 and 1 at 0 and 255. For r = 80, lightness 64 gives 64 * 79 /
// 127 + 1 = 40. The added 1 keeps the radius above zero for any r of at least 1, so it can be
// divided by.
int ClrCtlDiscRadius(int r, int L) { return (L >= 128 ? (r - 1) * (255 - L) : L * (r - 1)) / 127 + 1; }

// The bracket is negative, so higher values move up: 0 lies on the bottom row and 255 one pixel
// above the top.
int ClrCtlBarMarkerY(const RECT* bar, int v) { return bar->bottom + v * (bar->top - bar->bottom - 1) / 255; }

void ClrCtlFreeViewBitmaps(ClrCtlState* s) {
  if (s->view) RasterFreeBitmap(s->view);
  s->view = nullptr;
  // Clearing the mode makes the next ClrCtlPrepareView draw the picture anew.
  s->cachedMode = 0;
}

void ClrCtlPrepareView(ClrCtlState* s) {
  int mode = s->mode;
  if (mode == 4 || (mode >= 11 && mode <= 14)) return;
  const ClrCtlLayout& L = s->layout;
  if (L.width < 1 || L.height < 1) return;
  int type = mode == CLRCTL_CMYK_CUBE ? RASTER_CMYK : RASTER_RGB;
  bool made = false;
  // A bitmap of another size or colour type cannot be reused, so it is dropped and made again
  // below.
  if (s->view && (s->view->width != L.width || s->view->height != L.height || s->view->type != type))
    ClrCtlFreeViewBitmaps(s);
  if (!s->view) {
    s->view = RasterCreateBitmap(type, L.width, L.height, 0, 0);
    if (!s->view) return;
    made = true;
  }
  ColourRecord face{};
  COLORREF f = GetSysColor(COLOR_BTNFACE);
  face = Rgb(GetRValue(f), GetGValue(f), GetBValue(f));
  // The picture includes the button face colour around the figure, so a change of the system
  // colours has to redraw even a kept cube.
  bool backgroundChanged = !ClrEqual(&face, &s->background);
  if (backgroundChanged) s->background = face;
  ColourRecord back = s->background;
  if (type == RASTER_CMYK) ClrConvert(&back, CLR_MODEL_CMYK255, &s->background);
  // Modes 3, 7, 9 and 10 draw from the current colour and are redone on each call. The cubes and
  // the plain background of the bar modes are kept until bitmap, background or mode changes.
  if (mode == 3 || mode == 7 || mode == 9 || mode == 10 || made || backgroundChanged || s->cachedMode != mode) {
    // The figures leave the pixels around them untouched, so the fill must come first to remove
    // the previous picture.
    FillBitmap(s->view, back);
    switch (mode) {
      case 1: case 2: case 5: DrawCube(s); break;
      case 3: DrawHsbView(s); break;
      case 7: case 9: DrawPlane(s); break;
      case 10: DrawDisc(s); break;
      default: break;
    }
    s->cachedMode = mode;
  }
}

void ClrCtlDrawView(ClrCtlState* s, HDC dc) {
  if (!s->view || !s->display) return;
  // The picture goes to a memory bitmap and reaches the screen in one copy, which avoids flicker.
  // The copy covers any markers, so the overlays must be drawn again afterwards.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, s->view->width, s->view->height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT destination = {0, 0, s->view->width - 1, s->view->height - 1};
  RasterDrawBitmapToDC(s->display, memory, s->view, &destination, nullptr);
  BitBlt(dc, 0, 0, s->view->width, s->view->height, memory, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted properly while it is selected into a DC.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

void ClrCtlDrawOverlays(ClrCtlState* s, HDC dc, const ColourRecord* c) {
  int mode = s->mode;
  // Axes and labels are painted opaquely and must come before the XOR markers; otherwise they
  // would damage them and a later erase would leave traces. The bar precedes its marker for the
  // same reason.
  if (mode == 1 || mode == 2 || mode == 5) DrawAxes(s, dc);
  if (mode == 3) DrawHueLabels(s, dc);
  DrawMarkers(s, dc, *c);
  if (HasBar(mode)) {
    DrawBar(s, dc, *c);
    DrawBarMarker(s, dc, *c);
  }
}

// Relies on the markers of s->previous being on screen exactly once: it XORs those away and draws
// those of s->current. Called without that state it would leave stray marks.
void ClrCtlUpdateMarkers(ClrCtlState* s, HDC dc) {
  const ColourRecord& p = s->previous;
  const ColourRecord& c = s->current;
  int mode = s->mode;
  bool three = p.c[0] != c.c[0] || p.c[1] != c.c[1] || p.c[2] != c.c[2];
  switch (mode) {
    case 1: case 2:
      if (!three) return;
      DrawCubeMarkers(s, dc, p);
      DrawCubeMarkers(s, dc, c);
      // The old marker goes before the bar is repainted, since its ends stick out beyond the bar.
      // The bar itself changes because its colours follow the current one.
      DrawBarMarker(s, dc, p);
      DrawBar(s, dc, c);
      DrawBarMarker(s, dc, c);
      return;
    case 5:
      DrawCubeMarkers(s, dc, p);
      DrawCubeMarkers(s, dc, c);
      // The black bar runs from white to black for any colour, so moving its marker is enough.
      if (p.c[3] != c.c[3]) {
        DrawBarMarker(s, dc, p);
        DrawBarMarker(s, dc, c);
      }
      return;
    case 3:
      if (Hue(p) == Hue(c) && p.c[2] == c.c[2] && p.c[3] == c.c[3]) return;
      DrawHsbMarkers(s, dc, p);
      DrawHsbMarkers(s, dc, c);
      // The triangle is filled with the current hue, so a new hue needs the whole view redrawn;
      // other changes just move the marker. FALSE skips the background erase.
      if (Hue(p) != Hue(c)) InvalidateRect(s->window, nullptr, FALSE);
      return;
    case 7: case 9:
      if (!three) return;
      DrawBarMarker(s, dc, p);
      DrawBar(s, dc, c);
      DrawBarMarker(s, dc, c);
      DrawPlaneMarker(s, dc, p);
      DrawPlaneMarker(s, dc, c);
      // A new first component changes the whole plane. In mode 7 that redraw is left to
      // ClrCtlViewRelease.
      if (mode == 9 && p.c[0] != c.c[0]) InvalidateRect(s->window, nullptr, FALSE);
      return;
    case 10:
      if (Hue(p) == Hue(c) && p.c[2] == c.c[2] && p.c[3] == c.c[3]) return;
      // During a lightness drag the bar marker moves ahead of s->previous, and s->disc records the
      // colour it was last drawn for. The disc marker has stayed put, so that one is erased with
      // the previous colour.
      DrawBarMarker(s, dc, s->disc);
      DrawBar(s, dc, c);
      DrawBarMarker(s, dc, c);
      DrawDiscMarker(s, dc, p);
      DrawDiscMarker(s, dc, c);
      DrawRubberBand(s, dc, s->layout.rubberBand);
      s->layout.rubberBand = 0;
      s->disc = c;
      if (p.c[2] != c.c[2]) InvalidateRect(s->window, nullptr, FALSE);
      return;
    case 6: case 8: case 15:
      // The bar shows fixed colours here, so just its marker has to move.
      if (p.c[0] == c.c[0]) return;
      DrawBarMarker(s, dc, p);
      DrawBarMarker(s, dc, c);
      return;
    default:
      return;
  }
}

bool ClrCtlOverHandle(ClrCtlState* s, int x, int y) {
  const ClrCtlLayout& L = s->layout;
  const ColourRecord& c = s->current;
  switch (s->mode) {
    case 1: case 2: case 5: {
      Axes a = CubeAxes(s, c);
      // Tests the same handle positions and tolerances as ClrCtlViewPress, so a point reported
      // here is one where a press starts a drag. Changes to one must be made in both.
      for (int k = 0; k < 3; ++k)
        if (Near(ClrCtlLerpPoint(L.O, Axis(L, k), a.v[k]), x, y, 3)) return true;
      return OnBarMarker(s, c, x, y);
    }
    case 3:
      return Near(TrianglePoint(L, c), x, y, 4) || Near(HuePoint(L, Hue(c), L.ringR - 2), x, y, 4);
    case 7: case 9:
      return Near(PlanePoint(L, s->mode, c), x, y, 4) || OnBarMarker(s, c, x, y);
    case 10:
      return Near(DiscPoint(L, c), x, y, 4) || OnBarMarker(s, c, x, y);
    case 6: case 8: case 15:
      return OnBarMarker(s, c, x, y);
    default:
      return false;
  }
}

namespace {

void HsbPoint(ClrCtlState* s, int x, int y, bool press) {
  const ClrCtlLayout& L = s->layout;
  double f = std::sqrt(double((x - L.hx) * (x - L.hx) + (y - L.hy) * (y - L.hy)));
  ColourRecord c = s->current;
  // Once the ring is caught, the drag follows the pointer's angle at any distance. A new press
  // must fall within the outer eight pixels, a wider band than the four that are drawn.
  if (s->drag == 3 || (press && f > L.ringR - 8 && f <= L.ringR)) {
    ClrSetShort(&c, 0, HueOf(x - L.hx, L.hy - y));
    s->drag = 3;
  } else if (press && f <= L.ringR - 8) {
    return;
  } else {
    // While the triangle is dragged, positions over the ring's area are ignored and the last
    // colour stays.
    if (!press && f < L.ringR) return;
    int d = 2 * L.t;
    if (d <= 0) return;
    int h = Clamp(x - (L.tx - L.t), 0, d), l = Clamp((L.ty + L.t) - y, 0, d);
    // A point beyond the slanted edge is brought straight down onto it, which keeps the brightness
    // and sets the saturation to 0.
    if (h + l > d) l = d - h;
    // The inverse of the fill in DrawHsbView: d = 100, h = 50 and l = 25 give 127 for both. At the
    // right-hand tip d - h is 0, so saturation is set to 0 instead of dividing by zero.
    c.c[2] = uint8_t(d - h ? int(255.0 * (d - h - l) / (d - h)) : 0);
    c.c[3] = uint8_t(int(255.0 * (d - h) / d));
    s->drag = 1;
  }
  SetColour(s, c);
}

void DiscPoint(ClrCtlState* s, int x, int y) {
  const ClrCtlLayout& L = s->layout;
  ColourRecord c = s->current;
  int rL = ClrCtlDiscRadius(L.r, c.c[2]);
  double f = std::sqrt(double((x - L.cx) * (x - L.cx) + (y - L.cy) * (y - L.cy)));
  // Beyond the rim the saturation stays at 255, so a drag may leave the disc. Twenty pixels out on
  // a radius of 40 gives 127.
  c.c[3] = uint8_t(std::min(255, int(f * 255 / rL)));
  ClrSetShort(&c, 0, HueOf(x - L.cx, L.cy - y));
  SetColour(s, c);
}

void CubeDrag(ClrCtlState* s, int x, int y) {
  const ClrCtlLayout& L = s->layout;
  // All three values are read first, so the drag changes one axis and hands the other two back
  // unchanged.
  Axes a = CubeAxes(s, s->current);
  switch (s->drag) {
    case 1: {
      y = Clamp(y, L.A1.y, L.O.y);
      // A1 lies above O, so both differences are negative or zero. With O.y = 85 and A1.y = 12, y
      // = 48 gives 255 * -37 / -73 = 129. The two slanted axes are measured by x alone.
      a.v[0] = Clamp(Div(255 * (y - L.O.y), L.A1.y - L.O.y), 0, 255);
      break;
    }
    case 2:
      x = Clamp(x, L.A2.x, L.O.x);
      a.v[1] = Clamp(Div(255 * (x - L.O.x), L.A2.x - L.O.x), 0, 255);
      break;
    case 3:
      x = Clamp(x, L.O.x, L.A3.x);
      a.v[2] = Clamp(Div(255 * (x - L.O.x), L.A3.x - L.O.x), 0, 255);
      break;
    case 4:
      SetColour(s, FromBar(s, y));
      return;
    default:
      return;
  }
  SetColour(s, CubeColour(s, a.v[0], a.v[1], a.v[2], s->current));
}

}  // namespace

// Returns the number of the part to drag, or 0 for none; ClrCtlViewDrag reads the same number from
// s->drag. Several paths return it untouched, so it must be 0 on entry.
int ClrCtlViewPress(ClrCtlState* s, int x, int y, WPARAM keys) {
  const ClrCtlLayout& L = s->layout;
  const ColourRecord c = s->current;
  switch (s->mode) {
    case 1: case 2: case 5: {
      Axes a = CubeAxes(s, c);
      for (int k = 0; k < 3; ++k)
        if (Near(ClrCtlLerpPoint(L.O, Axis(L, k), a.v[k]), x, y, 3)) {
          s->drag = k + 1;
          return s->drag;
        }
      if (OnBarMarker(s, c, x, y)) {
        s->drag = 4;
      } else {
        static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        int va, vb;
        int f = FaceAt(L, x, y, &va, &vb);
        if (f >= 0) {
          int v[3] = {0, 0, 0};
          v[pairs[f][0]] = va;
          v[pairs[f][1]] = vb;
          // A press on a face sets the colour there, with the third axis at 0, and starts no drag.
          SetColour(s, CubeColour(s, v[0], v[1], v[2], c));
          return 0;
        }
        if (!InBar(s, x, y)) return 0;
        SetColour(s, FromBar(s, y));
        s->drag = 4;
      }
      if (s->handleCursor) SetCursor(s->handleCursor);
      return s->drag;
    }
    case 6: case 8: case 15:
      if (OnBarMarker(s, c, x, y) || InBar(s, x, y)) {
        // The marker reaches slightly outside the bar; a press on that part starts a drag without
        // changing the value.
        if (InBar(s, x, y)) SetColour(s, FromBar(s, y));
        s->drag = 4;
      }
      return s->drag;
    case 3:
      if (Near(TrianglePoint(L, c), x, y, 4)) {
        s->drag = 1;
      } else if (Near(HuePoint(L, Hue(c), L.ringR - 2), x, y, 4)) {
        s->drag = 3;
      } else {
        // A press on neither handle is left to HsbPoint, which sets the drag itself or leaves it
        // alone inside the ring.
        HsbPoint(s, x, y, true);
      }
      if (s->drag && s->handleCursor) SetCursor(s->handleCursor);
      return s->drag;
    case 7: case 9:
      if (Near(PlanePoint(L, s->mode, c), x, y, 4)) {
        s->drag = 1;
      } else if (OnBarMarker(s, c, x, y)) {
        s->drag = 2;
      } else if (InBar(s, x, y)) {
        SetColour(s, FromBar(s, y));
        s->drag = 2;
      } else if (x >= L.cx - L.r && x <= L.cx + L.r && y >= 5 && y <= L.height - 5) {
        SetColour(s, FromPlane(s, x, y));
        s->drag = 1;
      }
      return s->drag;
    case 10: {
      if (Near(DiscPoint(L, c), x, y, 4)) {
        s->drag = 1;
      } else if (OnBarMarker(s, c, x, y)) {
        s->drag = 2;
      } else if (InBar(s, x, y)) {
        SetColour(s, FromBar(s, y));
        s->drag = 2;
      } else {
        int rL = ClrCtlDiscRadius(L.r, c.c[2]);
        double f = std::sqrt(double((x - L.cx) * (x - L.cx) + (y - L.cy) * (y - L.cy)));
        // A press outside the disc of the current lightness is ignored, though a drag begun inside
        // may go there.
        if (f <= rL) {
          DiscPoint(s, x, y);
          s->drag = 1;
        }
      }
      return s->drag;
    }
    default:
      return 0;
  }
}

void ClrCtlViewDrag(ClrCtlState* s, int x, int y) {
  switch (s->mode) {
    case 1: case 2: case 5:
    case 6: case 8: case 15:
      CubeDrag(s, x, y);
      return;
    case 3:
      HsbPoint(s, x, y, false);
      return;
    case 7: case 9:
      if (s->drag == 1)
        SetColour(s, FromPlane(s, x, y));
      else
        SetColour(s, FromBar(s, y));
      return;
    case 10:
      if (s->drag == 1) {
        DiscPoint(s, x, y);
      } else {
        // The lightness is stored without redrawing the disc or notifying;
        // a rubber band shows the disc's new size.
        ColourRecord c = FromBar(s, y);
        s->current = c;
        HDC dc = GetDC(s->window);
        // Erases the circle of the last step before its radius is overwritten; on the first step
        // the radius is 0 and nothing is drawn.
        DrawRubberBand(s, dc, s->layout.rubberBand);
        s->layout.rubberBand = ClrCtlDiscRadius(s->layout.r, c.c[2]) + 1;
        DrawRubberBand(s, dc, s->layout.rubberBand);
        // The bar and its marker are redrawn only when the value differs from the one on screen,
        // and s->disc then records what is now shown.
        if (!ClrEqual(&c, &s->disc)) {
          DrawBarMarker(s, dc, s->disc);
          DrawBar(s, dc, c);
          DrawBarMarker(s, dc, c);
          s->disc = c;
        }
        ReleaseDC(s->window, dc);
      }
      return;
    default:
      return;
  }
}

void ClrCtlViewRelease(ClrCtlState* s, int x, int y) {
  switch (s->mode) {
    case 3:
      HsbPoint(s, x, y, false);
      return;
    case 10:
      if (s->drag == 2) {
        ColourRecord c = s->current;
        // The markers on screen are those of the previous colour.
        ClrCtlSetColourRecord(s, &c, TRUE, 0, 1, 0);
        HDC dc = GetDC(s->window);
        // If setting the colour has already removed the circle through ClrCtlUpdateMarkers, the
        // radius is 0 and this draws nothing; otherwise it erases the circle.
        DrawRubberBand(s, dc, s->layout.rubberBand);
        ReleaseDC(s->window, dc);
        s->layout.rubberBand = 0;
        InvalidateRect(s->window, nullptr, FALSE);
      } else {
        DiscPoint(s, x, y);
      }
      return;
    case 7: case 9:
      // The bar drag changed the first component, on which the whole plane depends, so the view is
      // redrawn once the button is up.
      if (s->drag == 2) InvalidateRect(s->window, nullptr, FALSE);
      return;
    default:
      return;
  }
}
