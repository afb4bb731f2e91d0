// Text of the metafile record players: a run of characters measured with
// the font manager, laid out with the character extra and the
// justification of breaks, aligned, and handed to the text callback with
// the text matrix that carries the page mapping.
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "fontman/fmmetrics.h"
#include "players/metaplayint.h"
#include "udxutils/udxrecords.h"

namespace {

constexpr int32_t kMetaMaxFontHeight = 1 << 20;

// The font manager's font for the current font and an escapement; released
// with the holder.
class SelectedFont {
 public:
  SelectedFont(const MetaLogFont& f, int32_t escapement) {
    if (!FmIsRunning()) return;
    LOGFONTA request;
    static_assert(sizeof request == sizeof f, "the player's font is a LOGFONT");
    std::memcpy(&request, &f, sizeof request);
    request.lfFaceName[LF_FACESIZE - 1] = 0;
    request.lfEscapement = escapement;
    // Heights past what any page holds are selected at the largest height
    // the font manager measures safely.
    if (request.lfHeight > kMetaMaxFontHeight) request.lfHeight = kMetaMaxFontHeight;
    if (request.lfHeight < -kMetaMaxFontHeight) request.lfHeight = -kMetaMaxFontHeight;
    if (request.lfWidth > kMetaMaxFontHeight || request.lfWidth < -kMetaMaxFontHeight) request.lfWidth = 0;
    handle_ = FmSelectFont(nullptr, &request, FALSE);
  }
  ~SelectedFont() {
    if (handle_) FmReleaseFont(handle_);
  }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;
  FontHandle Get() const { return handle_; }

 private:
  FontHandle handle_ = 0;
};

void Unite(RECT* a, const RECT& b) {
  if (b.left < a->left) a->left = b.left;
  if (b.right > a->right) a->right = b.right;
  if (b.top > a->top) a->top = b.top;
  if (b.bottom < a->bottom) a->bottom = b.bottom;
}

// A rectangle path of the four logical corners, mapped, no outline.
int32_t DrawBox(MetaPlayerState* s, const RECT& r, uint32_t colour) {
  MetaSetUniformFill(&s->fill, colour);
  OutlineRecordSetNone(&s->outline);
  MetaReserve(s, 5);
  const POINT p[5] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  const BYTE t[5] = {0x0C, 0x44, 0x44, 0x44, 0x4C};
  for (int i = 0; i < 5; ++i) s->points[i] = p[i], s->types[i] = t[i];
  XfTransformPoints(s->points.data(), &s->dc.mapping, 5);
  RECT bounds;
  XfBoundPoints(s->points.data(), 5, &bounds);
  if (!s->callbacks.path) return 0;
  return s->callbacks.path(s->device, 5, s->points.data(), s->types.data(), &s->fill, &s->outline, 0, &bounds);
}

}  // namespace

int32_t MetaDrawText(MetaPlayerState* s, const MetaText& text) {
  MetaDcState& d = s->dc;
  // Tenths of a degree to millionths, within one turn (a turn more or less
  // is the same direction, and the font manager takes a whole turn less it).
  const int32_t esc = static_cast<int32_t>(static_cast<int64_t>(d.font.escapement % 3600) * 100000);
  int32_t size = d.font.height ? MetaClamp32(std::llabs(static_cast<int64_t>(d.font.height))) : 333;
  if (size > kMetaMaxFontHeight) size = kMetaMaxFontHeight;
  int32_t ascent = size;
  if (s->screen) {
    LOGFONTA lf;
    std::memcpy(&lf, &d.font, sizeof lf);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    // The screen font is asked at a height it can hold; the ascent is
    // scaled back to the metafile's height.
    const int64_t wanted = std::llabs(static_cast<int64_t>(lf.lfHeight));
    constexpr int64_t kMetricsHeight = 16384;
    if (wanted > kMetricsHeight) lf.lfHeight = lf.lfHeight < 0 ? -kMetricsHeight : kMetricsHeight;
    lf.lfWidth = 0;  // the ascent does not depend on it
    if (HFONT font = CreateFontIndirectA(&lf)) {
      HGDIOBJ old = SelectObject(s->screen, font);
      TEXTMETRICA tm;
      if (GetTextMetricsA(s->screen, &tm))
        ascent = wanted > kMetricsHeight ? MetaClamp32(static_cast<int64_t>(tm.tmAscent) * wanted / kMetricsHeight)
                                         : tm.tmAscent;
      SelectObject(s->screen, old);
      DeleteObject(font);
    }
  }
  MetaSetUniformFill(&s->fill, d.textColour);
  if (!MetaUpdateMapping(s)) return 0;
  SelectedFont font(d.font, esc);
  POINT ref = (d.textAlign & TA_UPDATECP) ? d.current : text.reference;
  const RECT rect = text.options ? text.rect : RECT{0, 0, 0, 0};
  if (text.options & ETO_OPAQUE) {
    const int32_t r = DrawBox(s, rect, d.bkColour);
    if (r) return r;
  }
  if (text.count <= 0) return 0;
  // Without a font there is nothing to measure the characters with.
  if (!font.Get()) return 0;
  const int32_t n = text.count;
  std::vector<LONG> running(static_cast<size_t>(n));
  std::vector<POINT> positions(static_cast<size_t>(n));
  std::vector<FmCharBox> boxes(static_cast<size_t>(n));
  if (!FmGetTextWidths(font.Get(), text.codes, n, running.data())) return 0;
  if (!FmGetCharBoxes(font.Get(), text.codes, n, boxes.data())) return 0;
  const WORD space = 32, ret = 13;
  LONG spaceAdvance = 0, returnAdvance = 0;
  FmGetTextAdvance(font.Get(), &space, 1, &spaceAdvance);
  auto boxAt = [&](int32_t i, int64_t x) {
    return RECT{MetaClamp32(x + boxes[i].left), boxes[i].ascent, MetaClamp32(x + boxes[i].left + boxes[i].advance),
                -boxes[i].descent};
  };
  positions[0] = POINT{0, 0};
  RECT bounds = boxAt(0, 0);
  int32_t breaks = 0;
  int64_t word = 0;
  for (int32_t i = 1; i < n; ++i) {
    const uint16_t c = text.codes[i - 1];
    int64_t x;
    if (c == 32 || c == 13) {
      ++breaks;
      if (c == 13 && !returnAdvance) FmGetTextAdvance(font.Get(), &ret, 1, &returnAdvance);
      x = static_cast<int64_t>(d.charExtra) + d.justExtra + positions[i - 1].x + (c == 13 ? returnAdvance : 0) +
          spaceAdvance + (breaks < d.justRemainder ? 1 : 0);
      word = x;
    } else {
      x = word + running[i - 1];
    }
    positions[i] = POINT{MetaClamp32(x), 0};
    Unite(&bounds, boxAt(i, x));
  }
  if (text.options & ETO_CLIPPED) {
    // The text rectangle is logical (y down); the bounds are y up.
    Unite(&bounds, RECT{rect.left, MetaClamp32(-static_cast<int64_t>(rect.top)), rect.right,
                        MetaClamp32(-static_cast<int64_t>(rect.bottom))});
  }
  LONG lastAdvance = 0;
  FmGetTextAdvance(font.Get(), &text.codes[n - 1], 1, &lastAdvance);
  const int64_t width = static_cast<int64_t>(positions[n - 1].x) + lastAdvance;
  if (text.opaqueBackground && d.bkMode == OPAQUE) {
    const RECT back{MetaClamp32(ref.x + static_cast<int64_t>(bounds.left)), MetaClamp32(ref.y - static_cast<int64_t>(bounds.top)),
                    MetaClamp32(ref.x + static_cast<int64_t>(bounds.right)),
                    MetaClamp32(ref.y - static_cast<int64_t>(bounds.bottom))};
    const int32_t r = DrawBox(s, back, d.bkColour);
    if (r) return r;
    MetaSetUniformFill(&s->fill, d.textColour);
  }
  if ((d.textAlign & 6) == 6)
    ref.x = MetaClamp32(ref.x - width / 2);
  else if (d.textAlign & 2)
    ref.x = MetaClamp32(ref.x - width);
  if (d.textAlign & TA_UPDATECP) {
    // The current position moves past the string from the aligned start.
    d.current.x = MetaClamp32(ref.x + width);
  }
  MetaSetUniformFill(&s->fill, d.textColour);
  XfMatrix T = d.mapping;
  if (n > 1) XfRotate(&T, -esc);
  T.m[2] = T.m[5] = 0;
  if (d.vpExt.cy * T.m[4] < 0 || d.vpExt.cx * T.m[0] < 0) XfScaleAbout(&T, 1, -1, 0, 0);
  POINT corners[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}};
  XfTransformPoints(corners, &T, 2);
  POINT mappedRef = ref;
  XfTransformPoints(&mappedRef, &d.mapping, 1);
  if (!(d.textAlign & (8 | 16))) mappedRef.y = MetaClamp32(mappedRef.y - static_cast<int64_t>(std::trunc(ascent * T.m[4])));
  RECT out{corners[0].x < corners[1].x ? corners[0].x : corners[1].x, corners[0].y > corners[1].y ? corners[0].y : corners[1].y,
           corners[0].x < corners[1].x ? corners[1].x : corners[0].x, corners[0].y > corners[1].y ? corners[1].y : corners[0].y};
  out.left = MetaClamp32(static_cast<int64_t>(out.left) + mappedRef.x);
  out.right = MetaClamp32(static_cast<int64_t>(out.right) + mappedRef.x);
  out.top = MetaClamp32(static_cast<int64_t>(out.top) + mappedRef.y);
  out.bottom = MetaClamp32(static_cast<int64_t>(out.bottom) + mappedRef.y);
  T.m[2] = mappedRef.x;
  T.m[5] = mappedRef.y;
  OutlineRecordSetNone(&s->outline);
  const int32_t angle = n > 1 ? 0 : MetaClamp32(360000000 - static_cast<int64_t>(esc));
  if (!s->callbacks.text) return 0;
  return s->callbacks.text(s->device, font.Get(), 0, size, &s->fill, &s->outline, &out, &T, n, text.codes,
                           positions.data(), angle);
}
