/*
 * Setters for pen size, mode, pattern and colours store into the current port, raise dirty flags
 * and append to a picture open on it. Drawing code then calls TbRealizePen or TbRealizeBrush,
 * which build a new GDI object when the matching flag is up. Both objects take their colour from
 * the foreground and background mixed by the pen pattern. Failed GDI calls are counted through
 * TbQDFail and not reported to the caller.
 */
#include "mac/pens.h"

#include "mac/pictures.h"
#include "mac/shapes.h"
#include "platform/gdi/wingdi.h"

namespace {

COLORREF EffectiveColor() {
  uint8_t rgb[3];
  TbPatternColor(rgb);
  return RGB(rgb[0], rgb[1], rgb[2]);
}

// Pen and brush colours depend on both foreground and background, so a change of either makes both
// objects stale.
void MarkColorsDirty(GrafPort* port) {
  port->penDirty = 1;
  port->fontDirty = 1;
  port->brushDirty = 1;
}

}  // namespace

// Visibility is a counter that TbInitPort starts at 1, and LineTo draws while it is above 0. Two
// HidePen calls take it to -1, so two ShowPen calls are needed before lines show again.
void HidePen() {
  if (GrafPort* p = TbCurrentPort()) p->pnVis = (int16_t)(p->pnVis - 1);
}

void ShowPen() {
  if (GrafPort* p = TbCurrentPort()) p->pnVis = (int16_t)(p->pnVis + 1);
}

void GetPen(POINT* out) {
  GrafPort* p = TbCurrentPort();
  if (!p) return;
  HDC dc = TbCurrentDC();
  // Without a context, or when the read fails, the caller gets the last stored location.
  if (dc && !GetCurrentPositionEx(dc, &p->pnLoc)) TbQDFail();
  if (out) *out = p->pnLoc;
}

void GetPenState(PenState* out) {
  GrafPort* p = TbCurrentPort();
  if (!p || !out) return;
  out->pnLoc = p->pnLoc;
  out->pnWidth = p->pnWidth;
  out->pnHeight = p->pnHeight;
  out->pnMode = p->pnMode;
  out->pnPat = p->pnPat;
}

void SetPenState(const PenState* state) {
  if (!state) return;
  // Going through the setters keeps the dirty flags right and records three operations in an open
  // picture.
  PenSize(state->pnWidth, state->pnHeight);
  PenMode(state->pnMode);
  PenPat(&state->pnPat);
}

void PenSize(int32_t width, int32_t height) {
  GrafPort* p = TbCurrentPort();
  if (!p) return;
  p->pnWidth = (int16_t)width;
  p->pnHeight = (int16_t)height;
  p->penDirty = 1;
  if (p->picSave) TbRecordPenSize(p->pnWidth, p->pnHeight);
}

void PenMode(int16_t mode) {
  GrafPort* p = TbCurrentPort();
  if (!p) return;
  p->pnMode = mode;
  p->penDirty = 1;
  // TbRealizeBrush also sets the raster operation, so the brush has to be realized again for the
  // new mode.
  p->brushDirty = 1;
  if (p->picSave) TbRecordPenMode(mode);
}

void PenPat(const Pattern* pattern) {
  GrafPort* p = TbCurrentPort();
  if (!p || !pattern) return;
  p->pnPat = *pattern;
  p->penDirty = 1;
  // The brush colour is mixed from the pen pattern too, not from fillPat.
  p->brushDirty = 1;
  if (p->picSave) TbRecordPenPat(*pattern);
}

void PenNormal() {
  PenSize(1, 1);
  PenMode(kPenModeCopy);
  PenPat(&qd.black);
}

void MoveTo(int32_t h, int32_t v) {
  GrafPort* p = TbCurrentPort();
  if (!p) return;
  int16_t h16 = (int16_t)h, v16 = (int16_t)v;
  // The stored location, the polygon and the picture take the point even when MoveToEx fails.
  p->pnLoc = POINT{h16, v16};
  HDC dc = TbCurrentDC();
  if (!MoveToEx(dc, h16, v16, nullptr)) TbQDFail();
  if (p->polySave) TbPolySetFirstPoint(p->polySave, h16, v16);
  if (p->picSave) TbRecordMoveTo(h16, v16);
}

void TbMovePenBy(int32_t dh, int32_t dv) {
  GrafPort* p = TbCurrentPort();
  if (p) MoveTo(p->pnLoc.x + dh, p->pnLoc.y + dv);
}

void LineTo(int32_t h, int32_t v) {
  GrafPort* p = TbCurrentPort();
  if (!p) return;
  int16_t h16 = (int16_t)h, v16 = (int16_t)v;
  // A hidden pen skips only the drawing; the point still reaches the polygon and the picture
  // below, which lets OpenPicture record with the pen hidden.
  if (p->pnVis > 0) {
    TbRealizePen();
    HDC dc = TbCurrentDC();
    if (!::LineTo(dc, h16, v16)) TbQDFail();
    // GDI moves its position to the end of the line, and the stored copy must follow or the next
    // Line would start from an old point.
    if (dc) GetCurrentPositionEx(dc, &p->pnLoc);
  }
  if (p->polySave) TbPolyAddPoint(p->polySave, h16, v16);
  if (p->picSave) TbRecordLineTo(h16, v16);
}

void Line(int32_t dh, int32_t dv) {
  GrafPort* p = TbCurrentPort();
  if (p) LineTo(p->pnLoc.x + dh, p->pnLoc.y + dv);
}

void RGBForeColor(const RGBColor* color) {
  GrafPort* p = TbCurrentPort();
  if (!p || !color) return;
  p->foreColor = *color;
  MarkColorsDirty(p);
  if (p->picSave) TbRecordForeColor(color);
}

void RGBBackColor(const RGBColor* color) {
  GrafPort* p = TbCurrentPort();
  if (!p || !color) return;
  p->backColor = *color;
  MarkColorsDirty(p);
  p->backDirty = 1;
  if (p->picSave) TbRecordBackColor(color);
}

void GetForeColor(RGBColor* out) {
  GrafPort* p = TbCurrentPort();
  if (p && out) *out = p->foreColor;
}

void GetBackColor(RGBColor* out) {
  GrafPort* p = TbCurrentPort();
  if (p && out) *out = p->backColor;
}

void TbColorConstToRGB(int32_t constant, RGBColor* out) {
  if (!out) return;
  // Yellow sets red and green and becomes (65535, 65535, 0).
  bool r = false, g = false, b = false;
  switch (constant) {
    case whiteColor: r = g = b = true; break;
    case yellowColor: r = g = true; break;
    case magentaColor: r = b = true; break;
    case redColor: r = true; break;
    case cyanColor: g = b = true; break;
    case greenColor: g = true; break;
    case blueColor: b = true; break;
    default: break;  // black, and any unknown constant
  }
  *out = RGBColor{(uint16_t)(r ? 65535 : 0), (uint16_t)(g ? 65535 : 0), (uint16_t)(b ? 65535 : 0)};
}

void ForeColor(int32_t constant) {
  RGBColor c;
  TbColorConstToRGB(constant, &c);
  RGBForeColor(&c);
}

void BackColor(int32_t constant) {
  RGBColor c;
  TbColorConstToRGB(constant, &c);
  RGBBackColor(&c);
}

void BackPat(const Pattern* pattern) {
  GrafPort* p = TbCurrentPort();
  if (!p || !pattern) return;
  p->bkPat = *pattern;
  p->backDirty = 1;
}

void SetCPixel(int32_t h, int32_t v, const RGBColor* color) {
  if (!TbCurrentPort() || !color) return;
  COLORREF c = RGB(color->red >> 8, color->green >> 8, color->blue >> 8);
  if (SetPixel(TbCurrentDC(), h, v, c) == CLR_INVALID) TbQDFail();
}

void GetCPixel(int32_t h, int32_t v, RGBColor* out) {
  if (!out) return;
  *out = RGBColor{0, 0, 0};
  if (!TbCurrentPort()) return;
  // A byte of 255 comes back as 65280, not 65535, yet SetCPixel shifts it down to 255 again.
  COLORREF c = GetPixel(TbCurrentDC(), h, v);
  if (c == CLR_INVALID) {
    TbQDFail();
    return;
  }
  *out = RGBColor{(uint16_t)(GetRValue(c) * 256), (uint16_t)(GetGValue(c) * 256), (uint16_t)(GetBValue(c) * 256)};
}

int16_t TbPatternPercent(Pattern pattern) {
  if (pattern == qd.black) return 100;
  if (pattern == qd.dkGray) return 25;
  if (pattern == qd.gray) return 50;
  if (pattern == qd.ltGray) return 75;
  // TbPatternColor reads 0 as plain background, so white and unknown patterns give the same
  // colour.
  return 0;
}

void TbScaleChannel(uint16_t* channel, int32_t a, int32_t b) {
  if (!channel || b == 0) return;
  *channel = (uint16_t)((int32_t)*channel * a / b);
}

void TbPatternColor(uint8_t rgb[3]) {
  GrafPort* p = TbCurrentPort();
  if (!p) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  int16_t percent = TbPatternPercent(p->pnPat);
  RGBColor c;
  if (percent == 0) {
    c = p->backColor;
  } else if (percent == 100) {
    c = p->foreColor;
  } else {
    uint16_t fore[3] = {p->foreColor.red, p->foreColor.green, p->foreColor.blue};
    uint16_t back[3] = {p->backColor.red, p->backColor.green, p->backColor.blue};
    uint16_t mixed[3];
    // The two shares add up to 100 and both products are truncated, so the sum cannot pass 65535.
    // Black on white with dark grey gives 0 + 16383, whose high byte is 63.
    for (int i = 0; i < 3; ++i) {
      TbScaleChannel(&fore[i], 100 - percent, 100);
      TbScaleChannel(&back[i], percent, 100);
      mixed[i] = (uint16_t)(fore[i] + back[i]);
    }
    c = RGBColor{mixed[0], mixed[1], mixed[2]};
  }
  rgb[0] = (uint8_t)(c.red >> 8);
  rgb[1] = (uint8_t)(c.green >> 8);
  rgb[2] = (uint8_t)(c.blue >> 8);
}

void TbRealizePen() {
  GrafPort* p = TbCurrentPort();
  if (!p || !p->penDirty) return;
  HDC dc = TbCurrentDC();
  // If the new pen cannot be made, the old one stays selected and the flag stays set, so the next
  // drawing call tries again.
  HPEN pen = CreatePen(PS_INSIDEFRAME, p->pnWidth, EffectiveColor());
  if (!pen) {
    TbQDFail();
    return;
  }
  if (!SelectObject(dc, pen)) TbQDFail();
  // The previous pen is no longer selected anywhere: SetPort puts the stock
  // pen back into a context before it lets the port go.
  if (p->ownPen) DeleteObject(p->ownPen);
  if (!SetROP2(dc, p->pnMode)) TbQDFail();
  p->ownPen = pen;
  p->penStock = 0;
  p->penDirty = 0;
}

void TbRealizeBrush() {
  GrafPort* p = TbCurrentPort();
  if (!p || !p->brushDirty) return;
  HDC dc = TbCurrentDC();
  HBRUSH brush = CreateSolidBrush(EffectiveColor());
  if (!brush) {
    TbQDFail();
    return;
  }
  // The new brush goes into the context first, because a GDI object must not be deleted while it
  // is selected.
  if (!SelectObject(dc, brush)) TbQDFail();
  if (p->ownBrush) DeleteObject(p->ownBrush);
  if (!SetROP2(dc, p->pnMode)) TbQDFail();
  p->ownBrush = brush;
  p->brushStock = 0;
  p->brushDirty = 0;
}

// Realize a dirty brush before this call, not between it and TbRestoreBrush: TbRealizeBrush
// deletes the port's previous brush, which may be the one saved here.
void TbSelectHollowBrush(HBRUSH* saved) {
  HGDIOBJ old = SelectObject(TbCurrentDC(), GetStockObject(NULL_BRUSH));
  if (!old) TbQDFail();
  if (saved) *saved = old ? (HBRUSH)old : (HBRUSH)GetStockObject(BLACK_BRUSH);
}

void TbRestoreBrush(HBRUSH saved) {
  if (saved && !SelectObject(TbCurrentDC(), saved)) TbQDFail();
}

// The same order holds for pens, and LineTo realizes a dirty pen while the pen is visible.
void TbSelectNullPen(HPEN* saved) {
  HGDIOBJ old = SelectObject(TbCurrentDC(), GetStockObject(NULL_PEN));
  if (!old) TbQDFail();
  if (saved) *saved = old ? (HPEN)old : (HPEN)GetStockObject(BLACK_PEN);
}

void TbRestorePen(HPEN saved) {
  if (saved && !SelectObject(TbCurrentDC(), saved)) TbQDFail();
}

int16_t TbTestBits16(int16_t value, int16_t bits) { return (value & bits) ? 1 : 0; }
int16_t TbTestBits32(int32_t value, int32_t bits) { return (value & bits) ? 1 : 0; }

// The flag must be exactly 1 to set: word 7 with bits 2 stays 7 for flag 1 but becomes 5 for flag
// 2.
void TbSetBits16(int16_t* word, int16_t bits, int16_t flag) {
  if (!word) return;
  *word = (int16_t)(flag == 1 ? (*word | bits) : (*word & ~bits));
}

void TbSetBits32(int32_t* word, int32_t bits, int16_t flag) {
  if (!word) return;
  *word = flag == 1 ? (*word | bits) : (*word & ~bits);
}

void TbOrBits16(int16_t* word, int16_t bits) {
  if (word) *word = (int16_t)(*word | bits);
}

void TbOrBits32(int32_t* word, int32_t bits) {
  if (word) *word |= bits;
}

void TbClearBits16(int16_t* word, int16_t bits) {
  if (word) *word = (int16_t)(*word & ~bits);
}

void TbClearBits32(int32_t* word, int32_t bits) {
  if (word) *word &= ~bits;
}

// Returns the masked value itself, unlike TbTestBits16: 6 and 3 give 2.
int16_t TbAndBits16(int16_t a, int16_t b) { return (int16_t)(a & b); }
