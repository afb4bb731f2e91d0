// Glyph bitmaps for downloading a font to a printer: one character of a
// selected font under a transform, rendered as a monochrome bitmap with ink
// as 1 bits, rows padded to 16 bits, and its box relative to the glyph
// origin.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontman/fmglyphs.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmslot.h"
#include "fontman/type1.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"

namespace {

constexpr DWORD kMaxType1Bytes = 0x8000;
constexpr int kMaxType1Size = 500;

FIXED ToFixed(double value) {
  const LONG v = LONG(value * 65536);  // truncated
  return FIXED{WORD(v & 0xFFFF), SHORT(v >> 16)};
}

LONG Stride16(LONG width) { return ((width + 15) / 16) * 2; }

// What the call hands out, kept until it succeeds.
struct Result {
  RECT box{0, 0, 0, 0};
  HmHandle block = 0;
  void* bits = nullptr;
  DWORD bytes = 0;
  ~Result() {
    if (block) HmUnlockFree(&block);
  }
};

// A monochrome bitmap selected in `memory` turned into ink-as-1 rows in a
// new block.
bool ReadInverted(HDC memory, HBITMAP bitmap, LONG width, LONG height, Result* out) {
  const DWORD bytes = DWORD(Stride16(width) * height);
  if (!HmAllocLock(&out->block, &out->bits, bytes ? bytes : 2)) return false;
  out->bytes = bytes;
  if (!PatBlt(memory, 0, 0, int(width), int(height), DSTINVERT)) return false;
  return GetBitmapBits(bitmap, LONG(bytes), out->bits) == LONG(bytes);
}

// The character written with the platform's text output into a bitmap of
// the font's widest character: the box is the font's cell.
bool TextFallback(HDC memory, char ch, Result* out) {
  TEXTMETRICA tm;
  if (!GetTextMetricsA(memory, &tm) || tm.tmMaxCharWidth <= 0 || tm.tmHeight <= 0) return false;
  out->box = RECT{0, tm.tmAscent, tm.tmMaxCharWidth, -tm.tmDescent};
  HBITMAP bitmap = CreateBitmap(tm.tmMaxCharWidth, tm.tmHeight, 1, 1, nullptr);
  if (!bitmap) return false;
  HGDIOBJ previous = SelectObject(memory, bitmap);
  bool ok = PatBlt(memory, 0, 0, tm.tmMaxCharWidth, tm.tmHeight, WHITENESS) != 0;
  SetTextColor(memory, RGB(0, 0, 0));
  SetBkMode(memory, TRANSPARENT);
  ok = ok && TextOutA(memory, 0, 0, &ch, 1) != 0;
  ok = ok && ReadInverted(memory, bitmap, tm.tmMaxCharWidth, tm.tmHeight, out);
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  return ok;
}

// The GDI glyph bitmap, its rows taken from 32-bit to 16-bit padding in
// place; false (nothing handed out) when its size is not the one its black
// box needs, so that the text fallback takes over.
bool TrueTypeBitmap(HDC memory, char ch, const XfMatrix& xf, Result* out, bool* useFallback) {
  const MAT2 mat{ToFixed(xf.m[0]), ToFixed(xf.m[3]), ToFixed(xf.m[1]), ToFixed(xf.m[4])};
  GLYPHMETRICS gm{};
  const UINT code = UINT(BYTE(ch));
  const DWORD size = GetGlyphOutlineA(memory, code, GGO_BITMAP, &gm, 0, nullptr, &mat);
  const DWORD stride32 = (gm.gmBlackBoxX + 31) / 32 * 4;
  if (size == GDI_ERROR || size == 0 || size != stride32 * gm.gmBlackBoxY) {
    *useFallback = true;
    return false;
  }
  SetROP2(memory, R2_NOTCOPYPEN);
  if (!HmAllocLock(&out->block, &out->bits, size)) return false;
  if (GetGlyphOutlineA(memory, code, GGO_BITMAP, &gm, size, out->bits, &mat) != size) return false;
  const LONG width = LONG(gm.gmBlackBoxX), height = LONG(gm.gmBlackBoxY);
  const DWORD stride16 = DWORD(Stride16(width));
  auto* bytes = static_cast<BYTE*>(out->bits);
  for (LONG row = 0; row < height; ++row) std::memmove(bytes + row * stride16, bytes + row * stride32, stride16);
  out->bytes = stride16 * DWORD(height);
  out->box = RECT{gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y, gm.gmptGlyphOrigin.x + width,
                  gm.gmptGlyphOrigin.y - height};
  return true;
}

// The Type 1 rasteriser's rendering of the glyph; *useFallback when the
// glyph is too big for it.
bool Type1GlyphBitmap(FontSlot* s, HDC memory, char ch, const XfMatrix& xf, int size, Result* out,
                      bool* useFallback) {
  XfMatrix m = xf;
  XfScaleAbout(&m, size, -double(size), 0, 0);
  const FmAtmMatrix matrix{LONG(m.m[0] * 65536), LONG(m.m[1] * 65536), LONG(m.m[3] * 65536), LONG(m.m[4] * 65536),
                           0, 0};
  FmAtmForceCreate();
  FmAtmForceExactWidth();
  HGDIOBJ previous = SelectObject(memory, s->outlineFont);
  FmAtmBox box{};
  if (FmAtmBBoxBaseXYShowText(memory, 0, 0, 0, nullptr, &ch, 1, &matrix, 0, &box) <= 0) {
    SelectObject(memory, previous);
    return false;
  }
  const LONG width = std::abs(box.right - box.left), height = std::abs(box.bottom - box.top);
  if (DWORD((width + 7) / 8 * height) > kMaxType1Bytes || size > kMaxType1Size) {
    SelectObject(memory, previous);
    FmAtmForceCreate();
    FmAtmForceExactWidth();
    *useFallback = true;
    return false;
  }
  out->box = RECT{box.left, box.top, box.right, box.bottom};
  bool ok = width > 0 && height > 0;
  HBITMAP bitmap = ok ? CreateBitmap(int(width), int(height), 1, 1, nullptr) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = PatBlt(memory, 0, 0, int(width), int(height), WHITENESS) != 0;
    FmAtmBox drawn{};
    ok = ok && FmAtmBBoxBaseXYShowText(memory, -box.left, -box.top, 0, nullptr, &ch, 1, &matrix, 1, &drawn) > 0;
    ok = ok && ReadInverted(memory, bitmap, width, height, out);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  } else {
    ok = false;
  }
  SelectObject(memory, previous);
  return ok;
}

}  // namespace

BOOL FmGetGlyphBitmap(FontHandle handle, UINT code, RECT* box, HmHandle* block, void** bits, DWORD* byteCount,
                      const XfMatrix* transform) {
  if (!box || !block || !bits || !byteCount) return FALSE;
  int size = 0;
  if (!FmGetEffectiveSize(handle, &size, TRUE)) return FALSE;
  FontSlot* s = FmSlotOf(handle);
  FmFaceRecord face;
  if (!s || !FmFaceRecordAt(s->faceIndex, &face)) return FALSE;
  const XfMatrix& xf = transform ? *transform : g_fmIdentity;

  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return FALSE;
  SetMapMode(memory, MM_TEXT);
  Result result;
  bool ok = true;
  const bool symbolOnly = (face.flags & FM_FR_SYMBOL) && !(face.flags & FM_FR_TEXT);
  if (!symbolOnly && (code & 0xFF) <= 32) {
    DeleteDC(memory);
    *box = RECT{0, 0, 0, 0};
    *block = 0;
    *bits = nullptr;
    *byteCount = 0;
    return TRUE;
  }
  WORD defaultChar = 0, first = 0, last = 0;
  FmGetCharRange(handle, &first, &last, &defaultChar);
  const char ch = char(FmIsCharInFont(handle, code) ? (code & 0xFF) : (defaultChar & 0xFF));

  HGDIOBJ previous = SelectObject(memory, s->outlineFont);
  bool fallback = false;
  if (face.kind == FM_KIND_TYPE1) {
    ok = Type1GlyphBitmap(s, memory, ch, xf, size, &result, &fallback);
  } else {
    ok = TrueTypeBitmap(memory, ch, xf, &result, &fallback);
  }
  if (!ok && fallback) {
    if (result.block) HmUnlockFree(&result.block);
    result = Result{};
    ok = TextFallback(memory, ch, &result);
  }
  SelectObject(memory, previous);
  DeleteDC(memory);
  if (!ok) return FALSE;
  *box = result.box;
  *block = result.block;
  *bits = result.bits;
  *byteCount = result.bytes;
  result.block = 0;  // the caller's now
  return TRUE;
}
