// The text entries of the text-metafile player: the font record, text
// lines, text fitted to a box, single characters and text with a position
// and an angle for every character.  Text is laid out with the font
// manager and drawn with UdxDrawWideText under the player's current style,
// mapping and transform; the transform is put back and every working block
// freed whatever happens.
#include <climits>
#include <cmath>
#include <cstring>

#include "fontman/fmcodes.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmnames.h"
#include "fontman/fontman.h"
#include "players/bmfplay.h"
#include "players/bmfplayint.h"
#include "udxutils/udxentry.h"

namespace {

int32_t Clamp32(double v) {
  if (!(v == v)) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Working memory of one record: the codes (2 x length + 2 bytes), one
// position and one angle per character.
class TextWork {
 public:
  ~TextWork() {
    if (block_) HmFree(block_);
  }
  bool Make(const char* text, int32_t length) {
    const DWORD codeBytes = static_cast<DWORD>(2 * length + 2);
    const DWORD size = codeBytes + static_cast<DWORD>(length + 1) * (sizeof(POINT) + sizeof(int32_t)) + 8;
    void* p = nullptr;
    if (!HmAllocLock(&block_, &p, size)) return false;
    auto* bytes = static_cast<uint8_t*>(p);
    codes = reinterpret_cast<WORD*>(bytes);
    positions = reinterpret_cast<POINT*>(bytes + ((codeBytes + 7) & ~7u));
    angles = reinterpret_cast<int32_t*>(positions + length + 1);
    FmStringToCodes(text, codes);
    count = 0;
    while (count < length && codes[count]) ++count;
    return true;
  }
  WORD* codes = nullptr;
  POINT* positions = nullptr;
  int32_t* angles = nullptr;
  int32_t count = 0;

 private:
  HmHandle block_ = 0;
};

// A selected font, released with the record.
class Font {
 public:
  Font(BmfPlayerState* s, int32_t size, int32_t angle)
      : handle_(FmIsRunning() ? FmSelectFace(nullptr, s->face, s->styleWord, size, nullptr, angle, FALSE) : 0) {}
  ~Font() {
    if (handle_) FmReleaseFont(handle_);
  }
  FontHandle Get() const { return handle_; }

 private:
  FontHandle handle_;
};

// Puts the record's transform in place and the player's back.
class TransformScope {
 public:
  TransformScope(BmfPlayerState* s, const XfMatrix& text) : s_(s), saved_(s->transform) { s->transform = text; }
  ~TransformScope() { s_->transform = saved_; }

 private:
  BmfPlayerState* s_;
  XfMatrix saved_;
};

// rotation by angle, translation to (x, y), then the player's transform.
XfMatrix PlaceTransform(const BmfPlayerState* s, int32_t angle, int32_t x, int32_t y) {
  XfMatrix m;
  XfSetIdentity(&m);
  if (angle) XfRotate(&m, angle);
  XfTranslate(&m, x, y);
  XfConcat(&m, &s->transform);
  return m;
}

// The bounding box of a rectangle (left, top, right, bottom) through the
// matrix.
RECT TransformedBounds(const XfMatrix& m, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  XfTransformPointsClamped(corners, &m, 4);
  RECT r;
  XfBoundPoints(corners, 4, &r);
  return r;
}

// Positions: the first character at (0, 0), each next one at the previous
// plus the kerned advance of the pair.
bool Layout(FontHandle font, TextWork* w) {
  w->positions[0] = POINT{0, 0};
  for (int32_t i = 1; i < w->count; ++i) {
    LONG advance = 0;
    if (!FmMeasureRun(font, w->codes[i - 1], w->codes[i], &advance)) return false;
    w->positions[i] = POINT{Clamp32(static_cast<double>(w->positions[i - 1].x) + advance), 0};
  }
  return true;
}

// The union of the character boxes, each moved by its position: left,
// top (ascent), right, bottom (minus the descent).
bool CharBoxes(FontHandle font, const TextWork* w, RECT* out) {
  FmCharBox box[1];
  bool first = true;
  for (int32_t i = 0; i < w->count; ++i) {
    if (!FmGetCharBoxes(font, &w->codes[i], 1, box)) return false;
    const RECT r{Clamp32(static_cast<double>(w->positions[i].x) + box[0].left), box[0].ascent,
                 Clamp32(static_cast<double>(w->positions[i].x) + box[0].left + box[0].advance), -box[0].descent};
    if (first) {
      *out = r;
      first = false;
      continue;
    }
    if (r.left < out->left) out->left = r.left;
    if (r.right > out->right) out->right = r.right;
    if (r.top > out->top) out->top = r.top;
    if (r.bottom < out->bottom) out->bottom = r.bottom;
  }
  if (first) *out = RECT{0, 0, 0, 0};
  return true;
}

// The text-run step: one device call when all characters share an angle,
// else one per character.
uint16_t DrawRun(BmfPlayerState* s, int32_t size, const RECT* bounds, const WORD* codes, const int32_t* angles,
                 const POINT* positions, int32_t count) {
  const UdxStyle style = BmfStyleOf(s);
  bool same = true;
  for (int32_t i = 1; i < count && same; ++i) same = angles[i] == angles[0];
  if (same) {
    return BmfResultFromDevice(UdxDrawWideText(s->device, &style, s->face, s->styleWord, size, angles[0],
                                               &s->transform, positions, codes, count, bounds));
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = UdxDrawWideText(s->device, &style, s->face, s->styleWord, size, angles[i], &s->transform,
                                      &positions[i], &codes[i], 1, bounds);
    if (r) return BmfResultFromDevice(r);
  }
  return 0;
}

double Normalise180(double degrees) {
  while (degrees > 180.0) degrees -= 360.0;
  while (degrees <= -180.0) degrees += 360.0;
  return degrees;
}

}  // namespace

uint16_t BmfPlayFont(const char* face, int32_t, int32_t weight, int32_t italic, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  uint32_t style = s->styleWord & 0xE0000000u;
  if (weight == 700) style |= italic ? 0x2000u : 0x1000u;
  else style |= italic ? 0x80u : 0x40u;
  s->styleWord = style;
  if (!FmIsRunning()) return BMF_E_FAILED;
  char name[32];
  strncpy(name, face ? face : "", sizeof name - 1);
  name[sizeof name - 1] = 0;
  int faceIndex = 0;
  FM_STYLE resolved = style;
  const FM_STYLE wanted = style;
  if (!FmResolveFaceNameFwd(name, &wanted, nullptr, &faceIndex, &resolved, 0)) return BMF_E_FAILED;
  s->face = faceIndex;
  return 0;
}

uint16_t BmfPlayText(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t, int32_t,
                     int32_t, const char* text, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  const int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
  if (length == 0) return 0;  // an empty text draws nothing and the read goes on
  x = BmfToDrawing(s, x);
  y = BmfToDrawing(s, y);
  size = BmfToDrawing(s, size);
  const int32_t turn = BmfAngle(angle);
  TextWork w;
  if (!w.Make(text, length)) return BMF_E_NO_MEMORY;
  if (w.count == 0) return 0;
  Font font(s, size, turn);
  if (!font.Get()) return BMF_E_FAILED;
  double sum = 0;
  for (int32_t i = 0; i < w.count; ++i) {
    LONG advance = 0;
    if (!FmGetTextAdvance(font.Get(), &w.codes[i], 1, &advance)) return BMF_E_FAILED;
    sum += advance;
  }
  const int32_t total = Clamp32(sum);
  if (alignment == 2) x = Clamp32(static_cast<double>(x) - total / 2);
  else if (alignment == 3) x = Clamp32(static_cast<double>(x) - total);
  const XfMatrix m = PlaceTransform(s, turn, x, y);
  if (!Layout(font.Get(), &w)) return BMF_E_FAILED;
  RECT boxes;
  if (!CharBoxes(font.Get(), &w, &boxes)) return BMF_E_FAILED;
  const RECT bounds = TransformedBounds(m, boxes.left, boxes.top, boxes.right, boxes.bottom);
  for (int32_t i = 0; i < w.count; ++i) w.angles[i] = 0;
  TransformScope scope(s, m);
  return DrawRun(s, size, &bounds, w.codes, w.angles, w.positions, w.count);
}

uint16_t BmfPlayTextBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t, int32_t,
                        const char* text, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  const int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
  if (length == 0) return 0;
  const double p1x = BmfToDrawing(s, x1), p1y = BmfToDrawing(s, y1);
  const double p2x = BmfToDrawing(s, x2), p2y = BmfToDrawing(s, y2);
  const double p3x = BmfToDrawing(s, x3), p3y = BmfToDrawing(s, y3);
  // The baseline's direction, the text always running from P1 rightwards.
  double baseline;
  if (p1x == p2x) baseline = p1y < p2y ? 90.0 : -90.0;
  else baseline = std::atan2(p2y - p1y, p2x - p1x) * 180.0 / M_PI;
  baseline = Normalise180(baseline);
  if (p2x < p1x) baseline = Normalise180(baseline + 180.0);
  // The side P1 to P3 against the baseline: 90 degrees is upright.
  double side = std::atan2(p3y - p1y, p3x - p1x) * 180.0 / M_PI - baseline;
  while (side < 0) side += 360.0;
  while (side >= 360.0) side -= 360.0;
  const double lean = 90.0 - side;  // forward lean is positive
  const double b = baseline * M_PI / 180.0;
  const double height = std::fabs(-(p3x - p1x) * std::sin(b) + (p3y - p1y) * std::cos(b));
  const int32_t size = Clamp32(std::round(height));
  if (size <= 0) return 0;
  TextWork w;
  if (!w.Make(text, length)) return BMF_E_NO_MEMORY;
  if (w.count == 0) return 0;
  Font font(s, size, 0);
  if (!font.Get()) return BMF_E_FAILED;
  if (!Layout(font.Get(), &w)) return BMF_E_FAILED;
  LONG lastAdvance = 0;
  if (!FmGetTextAdvance(font.Get(), &w.codes[w.count - 1], 1, &lastAdvance)) return BMF_E_FAILED;
  const int32_t width = Clamp32(static_cast<double>(lastAdvance) + w.positions[w.count - 1].x - w.positions[0].x);
  // Skew, rotation by the baseline, translation to P1, the player's
  // transform.
  XfMatrix m;
  XfSetIdentity(&m);
  m.m[1] = std::tan(lean * M_PI / 180.0);
  XfRotate(&m, Clamp32(baseline * 1e6));
  XfTranslateD(&m, p1x, p1y);
  XfConcat(&m, &s->transform);
  RECT boxes;
  if (!CharBoxes(font.Get(), &w, &boxes)) return BMF_E_FAILED;
  const RECT bounds = TransformedBounds(m, w.positions[0].x, boxes.top, Clamp32(static_cast<double>(w.positions[0].x) + width),
                                        boxes.bottom);
  for (int32_t i = 0; i < w.count; ++i) w.angles[i] = 0;
  TransformScope scope(s, m);
  return DrawRun(s, size, &bounds, w.codes, w.angles, w.positions, w.count);
}

uint16_t BmfPlayChar(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t code, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  x = BmfToDrawing(s, x);
  y = BmfToDrawing(s, y);
  size = BmfToDrawing(s, size);
  const int32_t turn = BmfAngle(angle);
  const char text[2] = {static_cast<char>(code & 0xFF), 0};
  if (text[0] == 0) return 0;
  TextWork w;
  if (!w.Make(text, 1)) return BMF_E_NO_MEMORY;
  if (w.count == 0) return 0;
  Font font(s, size, 0);
  if (!font.Get()) return BMF_E_FAILED;
  const XfMatrix m = PlaceTransform(s, turn, x, y);
  w.positions[0] = POINT{0, 0};
  w.angles[0] = 0;
  RECT box;
  if (!CharBoxes(font.Get(), &w, &box)) return BMF_E_FAILED;
  const RECT bounds = TransformedBounds(m, box.left, box.top, box.right, box.bottom);
  TransformScope scope(s, m);
  return DrawRun(s, size, &bounds, w.codes, w.angles, w.positions, 1);
}

uint16_t BmfPlayTextChars(int32_t size, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                          const int32_t* angles, const POINT* positions, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  const int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
  if (length == 0 || !angles || !positions) return 0;
  size = BmfScaled(s, size);  // drawing units already
  const RECT bounds{BmfToDrawing(s, left), BmfToDrawing(s, top), BmfToDrawing(s, right), BmfToDrawing(s, bottom)};
  TextWork w;
  if (!w.Make(text, length)) return BMF_E_NO_MEMORY;
  if (w.count == 0) return 0;
  // Absolute positions in drawing units, then relative to the first.
  const POINT first{BmfToDrawing(s, positions[0].x), BmfToDrawing(s, positions[0].y)};
  bool oneLine = true;
  for (int32_t i = 0; i < w.count; ++i) {
    const POINT p{BmfToDrawing(s, positions[i].x), BmfToDrawing(s, positions[i].y)};
    w.positions[i] = POINT{Clamp32(static_cast<double>(p.x) - first.x), Clamp32(static_cast<double>(p.y) - first.y)};
    w.angles[i] = BmfAngle(angles[i]);
    if (p.y != first.y) oneLine = false;
  }
  const XfMatrix saved = s->transform;
  if (oneLine) {
    const XfMatrix m = PlaceTransform(s, 0, first.x, first.y);
    TransformScope scope(s, m);
    return DrawRun(s, size, &bounds, w.codes, w.angles, w.positions, w.count);
  }
  for (int32_t i = 0; i < w.count; ++i) {
    const POINT at{Clamp32(static_cast<double>(first.x) + w.positions[i].x),
                   Clamp32(static_cast<double>(first.y) + w.positions[i].y)};
    XfMatrix m;
    XfSetIdentity(&m);
    if (w.angles[i]) XfRotate(&m, w.angles[i]);
    XfTranslate(&m, at.x, at.y);
    XfConcat(&m, &saved);
    const POINT origin{0, 0};
    const int32_t zero = 0;
    TransformScope scope(s, m);
    const uint16_t r = DrawRun(s, size, &bounds, &w.codes[i], &zero, &origin, 1);
    if (r) return r;
  }
  return 0;
}
