/*
 * Reads a character's outline at device size, from GDI or from the Type 1 reader, and scales it
 * back to the slot's logical units. FmBuildGlyphOutlineFine does that work. FmBuildGlyphOutline
 * calls it with factor 1, FmGetGlyphOutline then applies the slot's own factor, and
 * FmCopyGlyphOutline packs that result into one handle block and keeps a duplicate in the slot.
 */
#include "fontman/fmoutline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontman/fmcodes.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmoutbuf.h"
#include "fontman/fmslot.h"
#include "platform/base/byteorder.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace {

const LONG kMaxRealised = 8000;

// The rasteriser's matrix of a transform: 16.16 linear part, translation
// divided by 254.
FmAtmMatrix AtmMatrix(const XfMatrix& m) {
  return FmAtmMatrix{static_cast<LONG>(m.m[0] * 65536), static_cast<LONG>(m.m[1] * 65536),
                     static_cast<LONG>(m.m[3] * 65536), static_cast<LONG>(m.m[4] * 65536),
                     static_cast<LONG>(m.m[2] / 254), static_cast<LONG>(m.m[5] / 254)};
}

// Reads the TrueType outline of the font selected in the context, scaled
// by a whole factor (1 for the outline as realised).
bool ReadNative(HDC dc, UINT code, FmOutlineBuf* out, int factor) {
  // Each MAT2 entry is a fraction followed by a whole part, so a factor of 16 puts 16.0 on the
  // diagonal.
  const MAT2 identity{{0, SHORT(factor)}, {0, 0}, {0, 0}, {0, SHORT(factor)}};
  GLYPHMETRICS gm;
  // With no buffer the call returns the size needed; 0 means a glyph without contours, which
  // succeeds and leaves the buffer empty.
  DWORD size = GetGlyphOutlineA(dc, code, GGO_NATIVE, &gm, 0, nullptr, &identity);
  if (size == GDI_ERROR) return false;
  if (size == 0) return true;
  HmHandle block = 0;
  void* data = nullptr;
  if (!HmAllocLockChecked(&block, &data, size, FM_TT_MODULE, __LINE__)) return false;
  bool ok = GetGlyphOutlineA(dc, code, GGO_NATIVE, &gm, size, data, &identity) == size &&
            FmConvertNativeOutline(static_cast<const BYTE*>(data), size, out);
  HmUnlockFree(&block);
  return ok;
}

}  // namespace

BOOL FmBuildGlyphOutline(int handle, UINT code, POINT** points, BYTE** flags, int* count) {
  return FmBuildGlyphOutlineFine(handle, code, 1, points, flags, count);
}

BOOL FmBuildGlyphOutlineFine(int handle, UINT code, int factor, POINT** points, BYTE** flags, int* count) {
  FontSlot* main = FmSlotOf(handle);
  if (!main || !points || !flags || !count || factor < 1 || factor > 64) return FALSE;
  *points = nullptr;
  *flags = nullptr;
  *count = 0;
  WORD c = static_cast<WORD>(code);
  FontSlot* s = main;
  // In case 3 a lower-case ASCII letter takes its capital from the linked slot, so 'a' becomes
  // that slot's 'A', while other characters stay with the main slot.
  switch (FM_CASE(main->style)) {
    case 1:
    case 2: c = FmCharUpper(c); break;
    case 3:
      if (FmIsLowerAscii(c)) {
        s = FmSlotOf(main->linked);
        if (!s) return FALSE;
      }
      c = FmCharUpper(c);
      break;
    default: break;
  }
  bool switched = s != main;
  // Each return after the linked font is selected below must call this first, or the surface would
  // keep the wrong font.
  auto restoreMain = [&]() {
    if (switched && main->surface && main->slotFont) SelectObject(main->surface->hdc, main->slotFont);
  };
  if (switched && s->surface && s->slotFont) SelectObject(s->surface->hdc, s->slotFont);

  WORD first = 0, last = 0;
  FmFaceRecord face;
  if (!FmGetCharRange(FmSlotIndex(s) + 1, &first, &last, nullptr) || c < first || c > last ||
      !FmFaceRecordAt(s->faceIndex, &face) || face.kind > FM_KIND_GDI || !s->surface) {
    restoreMain();
    return FALSE;
  }

  // The screen context, mapped so that no glyph is realised much taller
  // than 8000 pixels.
  HDC dc = GetDC(nullptr);
  if (!dc) {
    restoreMain();
    return FALSE;
  }
  int saved = SaveDC(dc);
  LONG h = s->deviceHeight;
  LONG v = 1;
  if (h <= kMaxRealised) {
    SetMapMode(dc, MM_TEXT);
  } else {
    // A height of 20000 gives v = 3, so 300 window units map to 100 pixels and the glyph is
    // realised about 6667 pixels high. The extents only take effect once the mode is anisotropic.
    v = h / kMaxRealised + 1;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, 100 * v, 100 * v, nullptr);
    SetViewportExtEx(dc, 100, 100, nullptr);
  }
  LONG d = std::labs(SurfScaleY(s->surface, s->scaledHeight));
  // Undoes the reduction by v, then goes from device height to scaled logical height. The caller's
  // factor is left out, so it stays in the result. A zero d skips the division here and fails the
  // call below.
  XfMatrix back;
  XfSetIdentity(&back);
  XfScaleAbout(&back, v, v, 0, 0);
  if (d > 0) XfScaleAbout(&back, double(s->scaledHeight) / d, double(s->scaledHeight) / d, 0, 0);

  if (face.kind == FM_KIND_TYPE1) {
    FmAtmForceCreate();
    FmAtmForceExactWidth();
  }
  HGDIOBJ previous = SelectObject(dc, s->outlineFont);
  FmOutlineBuf buf;
  bool ok = d > 0;
  if (ok && face.kind == FM_KIND_GDI) {
    ok = ReadNative(dc, c, &buf, factor);
  } else if (ok) {
    XfMatrix m;
    XfSetIdentity(&m);
    // Gives the Type 1 outline the size that the mapping mode gives a GDI one, so the same back
    // matrix serves both.
    XfScaleAbout(&m, double(h) * factor / v, double(h) * factor / v, 0, 0);
    FmAtmMatrix am = AtmMatrix(m);
    ok = FmReadType1Outline(dc, static_cast<BYTE>(c), &am, &buf);
  }
  if (ok && buf.count > 0) XfTransformPoints(buf.points, &back, buf.count);
  SelectObject(dc, previous);
  RestoreDC(dc, saved);
  ReleaseDC(nullptr, dc);

  if (ok && buf.count > 0) {
    // Only the GDI outline needs turning back; the Type 1 one was read through a pure scale.
    if (face.kind == FM_KIND_GDI && s->escapement != 0) {
      XfMatrix r;
      XfSetIdentity(&r);
      XfRotate(&r, -s->escapement);
      XfTransformPoints(buf.points, &r, buf.count);
    }
    unsigned position = FM_POSITION(s->style);
    if (position == 1 || position == 2) {
      POINT shift{s->shiftX, s->shiftY};
      XfMatrix k;
      XfSetIdentity(&k);
      XfScaleAbout(&k, s->scale, s->scale, 0, 0);
      XfTransformPoints(&shift, &k, 1);
      // The points are already factor times larger, so the shift must grow too: 5 units at factor
      // 16 move them by 80.
      for (int i = 0; i < buf.count; ++i) buf.points[i].y += shift.y * factor;
    }
    buf.flags[0] |= FM_PT_FIRST;
  }
  restoreMain();
  if (!ok) {
    FmOutlineFree(&buf);
    return FALSE;
  }
  *points = buf.points;
  *flags = buf.flags;
  *count = buf.count;
  return TRUE;
}

BOOL FmGetGlyphOutline(int handle, UINT code, POINT** points, BYTE** flags, int* count) {
  if (!FmBuildGlyphOutline(handle, code, points, flags, count)) return FALSE;
  // Needs no null check, since the build above has already resolved the same handle.
  FontSlot* s = FmSlotOf(handle);
  if (s->factor != 1.0 && *count > 0) {
    XfMatrix k;
    XfSetIdentity(&k);
    XfScaleAbout(&k, s->factor, s->factor, 0, 0);
    XfTransformPoints(*points, &k, *count);
  }
  return TRUE;
}

BOOL FmCopyGlyphOutline(int handle, UINT code, HmHandle* block, void** address) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !block || !address) return FALSE;
  *block = 0;
  *address = nullptr;
  UINT c = code & 0xFFFF;
  if (c < 256 && s->glyphCopies[c]) {
    // The caller gets a duplicate because it will free its block, and the slot's copy must outlive
    // that.
    HmHandle copy = HmDuplicate(1, s->glyphCopies[c]);
    void* p = copy ? HmLock(copy, 2) : nullptr;
    if (!p) {
      if (copy) HmFree(copy);
      return FALSE;
    }
    *block = copy;
    *address = p;
    return TRUE;
  }
  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  if (!FmGetGlyphOutline(handle, c, &points, &flags, &count)) return FALSE;
  BOOL ok = FALSE;
  HmHandle h = 0;
  void* p = nullptr;
  // The count is stored in 16 bits.
  if (count <= 0xFFFF && HmAllocLockChecked(&h, &p, static_cast<DWORD>(9 * count + 12), FM_MODULE, __LINE__)) {
    BYTE* b = static_cast<BYTE*>(p);
    // The count goes low byte first: 300 is stored as 0x2C, 0x01.
    b[0] = static_cast<BYTE>(count), b[1] = static_cast<BYTE>(count >> 8);
    for (int i = 0; i < count; ++i) {
      StoreLE32(b + 4 + 8 * i, static_cast<uint32_t>(points[i].x));
      StoreLE32(b + 8 + 8 * i, static_cast<uint32_t>(points[i].y));
    }
    // The flags follow the last point: with 3 points they start at byte 28. An empty outline has
    // no flag array to copy from.
    if (count > 0) std::memcpy(b + 4 + 8 * count, flags, static_cast<size_t>(count));
    *block = h;
    *address = p;
    ok = TRUE;
  }
  std::free(points);
  std::free(flags);
  // If this yields a zero handle, the code just stays uncached and the next call builds the
  // outline again.
  if (ok && c < 256) s->glyphCopies[c] = HmDuplicate(1, h);
  return ok;
}
