// The bounds pass: a table whose entries grow a box by every drawing
// record's points, scaled by the mapping factor.
#include "players/bmfbounds.h"

#include <cmath>
#include <cstring>
#include <climits>

#include "players/bmfformat.h"
#include "players/bmftoken.h"
#include "suite/runtime/xform.h"

namespace {

// Running state of one bounds pass. The callbacks share it at file scope and ignore their BmfUser
// argument, so only one pass can run at a time. Records act in document order: mapping, outline
// and width records change how later points are added and leave the box gathered so far as it is.
struct BoundsState {
  RECT box;
  // False until the first points arrive. The zeroed box must not be merged before then, or the
  // origin would be drawn into the extent.
  bool hasBox;
  double factor;
  bool outline;
  // Kept already scaled, with the factor in force when the width record came; a later mapping
  // record does not change it.
  int32_t width;
  RECT clip;
  bool clipSeen;
};

BoundsState g_state;

// Saturates a 64-bit sum at the 32-bit limits, where a plain cast would wrap a far right edge
// round to the left.
LONG Clamp(int64_t v) { return static_cast<LONG>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); }

// Rounds halves upwards: at factor 0.5, 5 becomes 3 and -5 becomes -2. The limits are tested while
// the value is still a double, because converting one out of range to an integer is undefined.
int32_t Scale(int32_t value) {
  const double scaled = std::floor(static_cast<double>(value) * g_state.factor + 0.5);
  if (scaled > INT32_MAX) return INT32_MAX;
  if (scaled < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

POINT ScalePoint(int32_t x, int32_t y) { return POINT{Scale(x), Scale(y)}; }

// Grows the box by the bounds of the given points, which are already scaled. y runs up, so top is
// the larger value and the outline moves it upwards. Half the width is an integer division: a
// width of 7 moves each edge out by 3.
void AddPoints(const POINT* points, int count) {
  RECT r;
  XfBoundPoints(points, count, &r);
  if (g_state.outline) {
    const int64_t half = g_state.width / 2;
    r.left = Clamp(r.left - half);
    r.right = Clamp(r.right + half);
    r.top = Clamp(r.top + half);
    r.bottom = Clamp(r.bottom - half);
  }
  // The first bounds become the box as they are; later ones only push its edges outwards.
  if (!g_state.hasBox) {
    g_state.box = r;
    g_state.hasBox = true;
    return;
  }
  if (r.left < g_state.box.left) g_state.box.left = r.left;
  if (r.right > g_state.box.right) g_state.box.right = r.right;
  if (r.top > g_state.box.top) g_state.box.top = r.top;
  if (r.bottom < g_state.box.bottom) g_state.box.bottom = r.bottom;
}

// Turns p about centre by an angle in millionths of a degree, counterclockwise as y runs up:
// 90000000 takes (10, 0) about the origin to (0, 10). A zero angle returns the point untouched by
// floating-point arithmetic.
POINT Rotate(POINT p, POINT centre, int32_t angle) {
  if (angle == 0) return p;
  const double radians = static_cast<double>(angle) / 1e6 * M_PI / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double dx = p.x - centre.x, dy = p.y - centre.y;
  const double x = std::round(centre.x + dx * c - dy * s), y = std::round(centre.y + dx * s + dy * c);
  auto fit = [](double v) { return static_cast<LONG>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
  return POINT{fit(x), fit(y)};
}

// Bounds a rectangle given by its centre. It is scaled first and turned afterwards, and its halves
// are truncated, so a scaled width of 5 reaches 2 to each side. The file's angle times
// kBmfAngleFactor gives the millionths of a degree Rotate expects.
void AddBox(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t angle) {
  const POINT centre = ScalePoint(cx, cy);
  const int64_t hw = Scale(width) / 2;
  const int64_t hh = Scale(height) / 2;
  const int32_t rotation = Clamp(static_cast<int64_t>(angle) * kBmfAngleFactor);
  POINT corners[4] = {{Clamp(centre.x - hw), Clamp(centre.y + hh)},
                      {Clamp(centre.x + hw), Clamp(centre.y + hh)},
                      {Clamp(centre.x + hw), Clamp(centre.y - hh)},
                      {Clamp(centre.x - hw), Clamp(centre.y - hh)}};
  for (POINT& p : corners) p = Rotate(p, centre, rotation);
  AddPoints(corners, 4);
}

uint16_t OnMapping(int32_t n, BmfUser) {
  // 1000 gives a factor of 1.0 and 2000 gives 0.5, for the records that follow.
  if (n > 0) g_state.factor = 1000.0 / n;  // 0 or below is ignored
  return 0;
}
uint16_t OnNoOutline(BmfUser) {
  g_state.outline = false;
  return 0;
}
uint16_t OnOutline(int32_t, int32_t, int32_t, int32_t, const char*, int32_t, BmfUser) {
  g_state.outline = true;
  return 0;
}
uint16_t OnDashes(int32_t, const int32_t*, BmfUser) {
  g_state.outline = true;
  return 0;
}
uint16_t OnWidth(int32_t width, BmfUser) {
  g_state.width = Scale(width);
  return 0;
}
uint16_t OnClip(int32_t left, int32_t top, int32_t right, int32_t bottom, BmfUser) {
  g_state.clip = RECT{left, top, right, bottom};
  g_state.clipSeen = true;
  return 0;
}
uint16_t OnRect(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t, int32_t angle, BmfUser) {
  AddBox(cx, cy, width, height, angle);
  return 0;
}
// The unnamed arguments are not looked at: the whole turned rectangle counts, which can be larger
// than the shape drawn.
uint16_t OnEllipse(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t, int32_t, int32_t,
                   int32_t rotation, BmfUser) {
  AddBox(cx, cy, width, height, rotation);
  return 0;
}
// All three points count, control points too, so the box can be wider than the curve itself.
uint16_t OnCurve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t, BmfUser) {
  const POINT points[3] = {ScalePoint(x1, y1), ScalePoint(x2, y2), ScalePoint(x3, y3)};
  AddPoints(points, 3);
  return 0;
}
uint16_t OnLine(int32_t x, int32_t y, int32_t, BmfUser) {
  const POINT p = ScalePoint(x, y);
  AddPoints(&p, 1);
  return 0;
}
// A move grows the box even when no line or curve follows it.
uint16_t OnMove(int32_t x, int32_t y, BmfUser) {
  const POINT p = ScalePoint(x, y);
  AddPoints(&p, 1);
  return 0;
}
// A bitmap adds its own rectangle, without the outline.
uint16_t OnBitmap(int32_t, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t, int32_t, int32_t,
                  const uint8_t*, BmfUser) {
  // Put back below, since the outline still applies to the records after the bitmap.
  const bool outline = g_state.outline;
  g_state.outline = false;
  const POINT corners[2] = {ScalePoint(left, top), ScalePoint(right, bottom)};
  AddPoints(corners, 2);
  g_state.outline = outline;
  return 0;
}
// Estimates the text's box from its size and characters. "AB\nCDE" at scaled size 100 has 2 lines
// and a longest line of 3, so the box is 100 * 5 / 2 = 250 wide and 100 * 3 = 300 high, rising
// from the origin.
uint16_t OnText(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t, int32_t, int32_t,
                const char* text, BmfUser) {
  // Lines and the longest line, walking from the last character.
  int32_t lines = 0, length = 0, longest = 0, breaks = 0;
  // Set at the first printable character met, which is the last in the text. Breaks counted before
  // it are dropped, so trailing newlines add no lines, and leading ones are never added either.
  // Blank lines in between do count: "A\n\nB" gives 3.
  bool seen = false;
  for (const char* p = text + strlen(text); p-- > text;) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c <= 127) {
      ++length;
      if (!seen) {
        lines = 1;
        seen = true;
        breaks = 0;
      } else if (breaks > 0) {
        lines += breaks;
        breaks = 0;
      }
    } else if (c == '\n') {
      if (length > longest) longest = length;
      length = 0;
      ++breaks;
    }
  }
  // The text's first line has no newline before it to close it, so it is compared here.
  if (length > longest) longest = length;
  if (longest == 0) return 0;  // nothing printable: no box
  const POINT origin = ScalePoint(x, y);
  const int64_t s = Scale(size);
  const int64_t w = s * (2 * longest - 1) / 2;
  const int64_t h = s * (2 * lines - 1);
  int64_t x0 = origin.x, x1 = origin.x + w;
  // 2 centres the text on x and 3 ends it there; any other value starts it at x. A width of 250
  // centred runs from x - 125 to x + 125.
  if (alignment == 2) {
    x0 -= w / 2;
    x1 -= w / 2;
  } else if (alignment == 3) {
    x0 -= w;
    x1 -= w;
  }
  auto clamp = [](int64_t v) {
    return static_cast<LONG>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  };
  const int32_t rotation = Clamp(static_cast<int64_t>(angle) * kBmfAngleFactor);
  POINT corners[2] = {{clamp(x0), origin.y}, {clamp(x1), clamp(origin.y + h)}};
  for (POINT& p : corners) p = Rotate(p, origin, rotation);
  AddPoints(corners, 2);
  return 0;
}
// Takes the first and the last corner as opposite ones; the two between them are not looked at.
uint16_t OnTextBox(int32_t x1, int32_t y1, int32_t, int32_t, int32_t, int32_t, int32_t x4, int32_t y4,
                   const char*, BmfUser) {
  const POINT corners[2] = {ScalePoint(x1, y1), ScalePoint(x4, y4)};
  AddPoints(corners, 2);
  return 0;
}
uint16_t OnChar(int32_t, int32_t, int32_t, int32_t, int32_t, BmfUser) { return 0; }
uint16_t OnClipReserved(int32_t, BmfUser) { return 0; }
uint16_t OnTextChars(int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const int32_t*, const POINT*,
                     BmfUser) {
  return 0;
}

// The table starts zeroed, so an entry not assigned here stays null.
BmfCallbackTable MakeTable() {
  BmfCallbackTable t{};
  t.count = 39;
  t.mapping = OnMapping;
  t.noOutline = OnNoOutline;
  t.outline = OnOutline;
  t.dashes = OnDashes;
  t.width = OnWidth;
  t.clip = OnClip;
  t.rectangle = OnRect;
  t.ellipse = OnEllipse;
  t.curve = OnCurve;
  t.line = OnLine;
  t.move = OnMove;
  t.bitmap = OnBitmap;
  t.text = OnText;
  t.textBox = OnTextBox;
  t.character = OnChar;
  t.clipReserved = OnClipReserved;
  t.textChars = OnTextChars;
  return t;
}

}  // namespace

uint16_t BmfBoundsPass(HMMIO stream, RECT* box) {
  *box = RECT{0, 0, 0, 0};
  if (!stream || mmioFlush(stream, 0) != 0) return 0;
  const LONG start = mmioSeek(stream, 0, SEEK_CUR);
  if (start < 0) return 0;
  // Clears what an earlier pass left. The factor must then be set to 1.0, as the zero from this
  // reset would scale every point to the origin.
  g_state = BoundsState{};
  g_state.factor = 1.0;
  // Built on the first call and shared by later ones; it holds only function pointers, while all
  // that changes during a pass is in g_state.
  static const BmfCallbackTable table = MakeTable();
  const uint16_t result = BmfParse(stream, &table, nullptr, 0, nullptr);
  if (g_state.hasBox) *box = g_state.box;
  if (mmioSeek(stream, start, SEEK_SET) != start) return 0;
  return result;
}
