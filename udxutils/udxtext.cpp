// Greeked text and text in small or all capitals.
#include "udxutils/udxtext.h"

#include <cctype>
#include <vector>

#include "fontman/fmmetrics.h"
#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxrecords.h"

// Draws text three ways: as bars standing in for runs of glyphs, as characters recased from the
// style word, and as glyph outlines filled through a device. UdxGreekText fetches the advances
// that UdxGreekRuns needs to merge glyphs into bars. In UdxEmulatedText, BeginGroup and
// SetSettings store state, SelectFont turns it into a font and a smallness flag, and Draw uses
// both to choose bars or outlines, so SelectFont must follow any change of settings or transform.
// UdxDrawWideTextAsCalls wraps one string in a complete text object and group.
int32_t UdxIsLowerLetter(uint32_t code) { return code < 128 && std::islower(static_cast<int>(code)) ? 1 : 0; }

namespace {

// Codes from 128 up pass through unchanged, which also keeps the argument inside the range toupper
// accepts.
uint16_t Upper(uint16_t code) {
  return code < 128 ? static_cast<uint16_t>(std::toupper(static_cast<int>(code))) : code;
}

}  // namespace

int32_t UdxGreekRuns(UdxDevice* device, const UdxTextStyle* style, const POINT* positions, const int32_t* advances,
                     int32_t count, const XfMatrix* transform, const UdxStyle* paint) {
  if (!device || !style || !paint || count <= 0) return 1;
  ColourRecord colour{};
  colour.model = CLR_MODEL_RGB;
  bool fill = false;
  if (paint->fill) {
    // A fill takes precedence over an outline. A fill that is not uniform keeps the zeroed RGB
    // colour set above.
    fill = true;
    if (FillType(paint->fill) == FILL_UNIFORM) ClrRecordLoad(&colour, paint->fill->bytes + FILL_OFF_UNIFORM_COLOUR);
  } else if (paint->outline) {
    colour = paint->outline->colour;
  } else {
    return 1;
  }
  const int64_t size = style->size;
  // The bar covers the middle third of the size: with y 1000 and size 300 it runs from 1100 to
  // 1200. Sums are made in 64 bits and clamped, so extreme positions cannot wrap. The fifth point
  // repeats the first to close the stroked form.
  auto draw = [&](int64_t start, int64_t end, int64_t y) {
    auto c = [](int64_t v) { return static_cast<LONG>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); };
    POINT bar[5] = {{c(start), c(y + size / 3)},
                    {c(start), c(y + 2 * size / 3)},
                    {c(end), c(y + 2 * size / 3)},
                    {c(end), c(y + size / 3)},
                    {c(start), c(y + size / 3)}};
    if (transform) XfTransformPoints(bar, transform, 5);
    if (fill)
      device->FillPolygons(bar, 5, &colour);
    else
      device->StrokePolyline(bar, 5, &colour);
  };
  int64_t start = positions[0].x, y = positions[0].y, end = start + advances[0];
  for (int32_t i = 1; i < count; ++i) {
    int64_t x = positions[i].x;
    // A new bar starts on another baseline, left of the current bar's start, or after a gap wider
    // than the size. With size 100 and end 60, x 150 extends the bar (gap 90) and x 170 starts a
    // new one (gap 110).
    if (x < start || positions[i].y != y || x - end > size) {
      draw(start, end, y);
      start = x;
      y = positions[i].y;
    }
    end = x + advances[i];
  }
  draw(start, end, y);
  return 1;
}

int32_t UdxGreekText(UdxDevice* device, int32_t font, const UdxTextStyle* style, const uint16_t* codes,
                     int32_t count, const POINT* positions, const XfMatrix* transform, const UdxStyle* paint) {
  if (count <= 0 || !paint || (!paint->fill && !paint->outline)) return 1;
  std::vector<LONG> advances(static_cast<size_t>(count));
  if (!FmGetTextAdvance(font, codes, count, advances.data())) return 0;
  std::vector<int32_t> a(advances.begin(), advances.end());
  return UdxGreekRuns(device, style, positions, a.data(), count, transform, paint);
}

int32_t UdxDrawCharsCased(UdxDevice* device, const UdxTextStyle* style, const uint16_t* codes, int32_t count,
                          const POINT* positions, int32_t angle, const UdxStyle* paint) {
  if (!device || !style || count <= 0) return 1;
  const int mode = static_cast<int>((style->styleWord >> 29) & 3);
  if (mode == 1) {
    // Other characters go first, at the size already set on the device, so the style changes once
    // for all small letters. For "Ab", A is drawn here and b becomes a smaller B below, at its
    // original position.
    for (int32_t i = 0; i < count; ++i)
      if (!UdxIsLowerLetter(codes[i])) device->DrawChars(1, &codes[i], &positions[i]);
    int small = FmAdjustSizeForStyle(style->styleWord, style->size);
    device->SetCharStyle(paint, style->face, style->styleWord, small, angle);
    for (int32_t i = 0; i < count; ++i)
      if (UdxIsLowerLetter(codes[i])) {
        uint16_t up = Upper(codes[i]);
        device->DrawChars(1, &up, &positions[i]);
      }
    // Puts the full size back, as later calls on the device would otherwise inherit the small one.
    device->SetCharStyle(paint, style->face, style->styleWord, style->size, angle);
  } else if (mode == 2) {
    for (int32_t i = 0; i < count; ++i) {
      uint16_t up = Upper(codes[i]);
      device->DrawChars(1, &up, &positions[i]);
    }
  } else {
    device->DrawChars(count, codes, positions);
  }
  return 1;
}

UdxEmulatedText::UdxEmulatedText() { XfSetIdentity(&transform_); }

void UdxEmulatedText::BeginGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  // Copies the record but not the fill and outline it points to, which must stay valid until Draw.
  style_ = style ? *style : UdxStyle{};
  if (transform)
    transform_ = *transform;
  else
    XfSetIdentity(&transform_);
  bounds_ = bounds ? *bounds : RECT{};
  tiny_ = 0;
}

void UdxEmulatedText::SetSettings(int32_t face, uint32_t styleWord, int32_t size, int32_t angle) {
  settings_.face = face;
  settings_.styleWord = styleWord;
  settings_.size = size;
  settings_.angle = angle;
  tiny_ = 0;
}

void UdxEmulatedText::SelectFont(UdxDevice* measure) {
  tiny_ = UdxIsSmallText(measure, &settings_, &transform_, 10);
  // The old font is released before its handle is overwritten, or it would leak.
  ReleaseFont();
  font_ = FmSelectFace(nullptr, settings_.face, settings_.styleWord, settings_.size, &transform_, settings_.angle,
                       FALSE);
  settings_.font = font_;
}

void UdxEmulatedText::ReleaseFont() {
  if (font_) FmReleaseFont(font_);
  // Zeroing both copies of the handle makes a repeated release do nothing.
  font_ = 0;
  settings_.font = 0;
}

int32_t UdxEmulatedText::Draw(UdxDevice* outlines, UdxDevice* bars, int32_t count, const uint16_t* codes,
                              const POINT* positions) {
  if (!style_.fill && !style_.outline) return 0;
  // Bars report 0 even when the advances cannot be had; the outline route reports 100 on failure.
  if (tiny_) {
    UdxTextStyle ts = CaseStyle();
    UdxGreekText(bars, font_, &ts, codes, count, positions, &transform_, &style_);
    return 0;
  }
  UdxStyle copy = style_;
  return UdxDrawGlyphOutlines(outlines, font_, &settings_, codes, count, positions, &transform_, settings_.angle,
                              &copy, &bounds_, nullptr)
             ? 0
             : 100;
}

int32_t UdxDrawWideTextAsCalls(UdxDevice* device, const UdxStyle* style, int32_t face, uint32_t styleWord,
                               int32_t size, int32_t angle, const XfMatrix* transform, const POINT* positions,
                               const uint16_t* codes, int32_t count, const RECT* bounds) {
  int32_t cell = 0;
  int32_t r = device->BeginTextObject(&cell);
  // Nothing is ended if the object did not begin. Past this point both End calls run whatever
  // fails between, and the first nonzero result is returned.
  if (r != 0) return r;
  // A negative count means zero-terminated codes; null codes then count as 0.
  if (count < 0) {
    count = 0;
    while (codes && codes[count]) ++count;
  }
  r = device->BeginTextGroup(style, transform, bounds);
  if (r == 0) r = device->SetCharStyle(style, face, styleWord, size, angle);
  if (r == 0) r = device->DrawChars(count, codes, positions);
  device->EndTextGroup();
  device->EndTextObject();
  return r;
}
