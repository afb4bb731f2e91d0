// The EMF record player (module emfparse): one enhanced metafile record at
// a time onto the emulated device context.  Every count and offset of a
// record is read within the record's own size; a record whose counts or
// offsets reach beyond itself is skipped (result 0).
#include "players/metaplayint.h"

namespace {

// Values of the dword at offset 0 of a record, which EmfPlayRecord switches on. A type with no
// case there falls to its default and is skipped with result 0.
enum : uint32_t {
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_CREATEPALETTE = 49,
  EMR_LINETO = 54,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYPOLYGON16 = 91,
};

RECT RectAt(const MetaReader& r, size_t at) { return RECT{r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12)}; }
POINT PointAt(const MetaReader& r, size_t at) { return POINT{r.I32(at), r.I32(at + 4)}; }

// Reads `count` points of 8 (or 4, 16-bit) bytes from `at`; false when they
// do not fit the record.
bool ReadPoints(const MetaReader& r, size_t at, uint32_t count, bool small, std::vector<POINT>* out) {
  const size_t each = small ? 4 : 8;
  // Dividing first keeps count * each from wrapping where size_t has 32 bits: 0x40000001 points of
  // 4 bytes would come out as 4. As the test precedes the resize, the allocation is bounded by the
  // record's size too.
  if (count > r.size / each || !r.Has(at, count * each)) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = at + i * each;
    (*out)[i] = small ? POINT{r.I16(p), r.I16(p + 2)} : POINT{r.I32(p), r.I32(p + 4)};
  }
  return true;
}

// Polygons and polylines share one layout in both widths: the count at 24 and the points from 28.
// The 16 bytes of bounds at 8 are not used.
int32_t Poly(const MetaReader& r, MetaPlayerState* s, bool polygon, bool small) {
  const uint32_t count = r.U32(24);
  if (count == 0) return 0;
  std::vector<POINT> pts;
  if (!ReadPoints(r, 28, count, small, &pts)) return 0;
  return MetaDrawPoly(s, pts.data(), static_cast<int32_t>(count), polygon);
}

// The layout is the polygon count at 24, the point total at 28, one count per polygon from 32,
// then all points in one run. Two polygons of 3 and 4 points in 16-bit form have total 7, points
// from 32 + 2 * 4 = 40, and need a record of at least 68 bytes.
int32_t PolyPolygon(const MetaReader& r, MetaPlayerState* s, bool small) {
  const uint32_t nPolys = r.U32(24), total = r.U32(28);
  if (total == 0) return 0;
  if (nPolys > r.size / 4 || !r.Has(32, static_cast<size_t>(nPolys) * 4)) return 0;
  std::vector<uint32_t> counts(nPolys);
  // The sum has 64 bits so that wrapped counts cannot match the total: 0xFFFFFFFF and 5 would add
  // up to 4 in 32 bits. With no polygons the sum stays 0 and differs from the total, which is
  // nonzero here.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < nPolys; ++i) sum += counts[i] = r.U32(32 + static_cast<size_t>(i) * 4);
  // The counts must add up to the points the record carries.
  if (sum != total) return 0;
  std::vector<POINT> pts;
  if (!ReadPoints(r, 32 + static_cast<size_t>(nPolys) * 4, total, small, &pts)) return 0;
  return MetaDrawPolyPolygon(s, counts.data(), static_cast<int32_t>(nPolys), pts.data(), static_cast<int32_t>(total));
}

// Both record types are brought to one MetaBlit, destination x, y, width, height and then the same
// for the source, plus the offset and size of the bitmap header and of the rows. The raster
// operation in the record is not read.
int32_t Bitmap(const MetaReader& r, MetaPlayerState* s, bool stretchDib) {
  MetaBlit b;
  uint32_t offBmi, cbBmi, offBits, cbBits;
  if (stretchDib) {
    if (r.size < 80) return 0;
    // Here the destination size comes last in the fixed part, at 72 and 76, after the source
    // rectangle at 32 to 47.
    b = MetaBlit{r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.I32(32), r.I32(36), r.I32(40), r.I32(44)};
    offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
  } else {
    if (r.size < 108) return 0;
    // In this record it is the source size that comes last, at 100 and 104, while the destination
    // rectangle is contiguous from 24.
    b = MetaBlit{r.I32(24), r.I32(28), r.I32(32), r.I32(36), r.I32(44), r.I32(48), r.I32(100), r.I32(104)};
    offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
  }
  // No source bitmap (a blit of the brush or a raster operation alone):
  // skipped.
  if (cbBmi == 0 || !r.Has(offBmi, cbBmi)) return 0;
  const uint8_t* bits = nullptr;
  size_t bitsBytes = 0;
  // Rows are passed separately only when they fit the record and do not directly follow the header
  // block. With offBmi 80, cbBmi 40 and offBits 120 they do follow, so bits stays null and the
  // bitmap is handed over as one piece from 80 to the record's end.
  if (cbBits && r.Has(offBits, cbBits) && offBits != offBmi + cbBmi) {
    bits = r.p + offBits;
    bitsBytes = cbBits;
  }
  // Without rows named elsewhere the rows follow the colour table inside the
  // record.
  const size_t dibBytes = bits ? cbBmi : r.size - offBmi;
  return MetaDrawBitmap(s, b, r.p + offBmi, dibBytes, bits, bitsBytes);
}

// Draws both text records, which differ only in the width of a character. The spacing array, whose
// offset is at 72, is not read.
int32_t Text(const MetaReader& r, MetaPlayerState* s, bool wide) {
  if (r.size < 76) return 0;
  MetaText t;
  t.reference = PointAt(r, 36);
  const uint32_t n = r.U32(44), off = r.U32(48);
  t.options = r.U32(52);
  t.rect = RectAt(r, 56);
  t.opaqueBackground = !wide;
  const size_t each = wide ? 2 : 1;
  // An empty string may carry any offset, since nothing is read from it. The test of n against the
  // size also keeps n * each from wrapping.
  if (n && (n > r.size || !r.Has(off, static_cast<size_t>(n) * each))) return 0;
  // At least one element is allocated, so codes.data() is not null even for an empty string. The
  // vector ends with this function, so t.codes is valid only during the MetaDrawText call.
  std::vector<uint16_t> codes(n ? n : 1);
  // Single-byte characters are widened as they are, without a code page conversion.
  for (uint32_t i = 0; i < n; ++i) codes[i] = wide ? static_cast<uint16_t>(r.U16(off + 2 * i)) : r.p[off + i];
  t.count = static_cast<int32_t>(n);
  t.codes = codes.data();
  return MetaDrawText(s, t);
}

}  // namespace

// Dispatches on the record type. State records write the device context directly, the others
// return the result of their helper. Reads are measured against the size argument, not the size
// field the record holds at offset 4. A second header and EMR_BITBLT give 1.
int32_t EmfPlayRecord(const uint8_t* record, size_t size, MetaPlayerState* s) {
  const MetaReader r{record, size};
  if (size < 8) return 0;
  MetaDcState& d = s->dc;
  switch (r.U32(0)) {
    case EMR_HEADER:
      // Tested before anything is stored, so a repeated header leaves the first one's bounds and
      // handle count in place.
      if (s->hasHeader) return 1;
      s->hasHeader = true;
      s->headerBounds = RectAt(r, 8);
      s->headerHandles = r.U16(56);
      MetaInvalidateMapping(s);
      return 0;
    case EMR_POLYGON: return Poly(r, s, true, false);
    case EMR_POLYGON16: return Poly(r, s, true, true);
    case EMR_POLYLINE: return Poly(r, s, false, false);
    case EMR_POLYLINE16: return Poly(r, s, false, true);
    case EMR_POLYPOLYGON: return PolyPolygon(r, s, false);
    case EMR_POLYPOLYGON16: return PolyPolygon(r, s, true);
    case EMR_LINETO:
      if (size < 16) return 0;
      return MetaDrawLineTo(s, PointAt(r, 8));
    case EMR_RECTANGLE:
      if (size < 24) return 0;
      return MetaDrawRectangle(s, RectAt(r, 8));
    case EMR_ROUNDRECT:
      if (size < 32) return 0;
      return MetaDrawRoundRect(s, RectAt(r, 8), r.I32(24), r.I32(28));
    case EMR_ELLIPSE:
      if (size < 24) return 0;
      return MetaDrawEllipse(s, RectAt(r, 8));
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
      if (size < 40) return 0;
      // The box takes 8 to 23, then come the two points that delimit the arc. The last argument
      // picks the shape: 0 arc, 1 chord, 2 pie.
      return MetaDrawArc(s, RectAt(r, 8), PointAt(r, 24), PointAt(r, 32),
                         r.U32(0) == EMR_ARC ? 0 : r.U32(0) == EMR_CHORD ? 1 : 2);
    case EMR_SETWINDOWEXTEX:
      if (size < 16) return 0;
      d.winExt = SIZE{r.I32(8), r.I32(12)};
      // Each case that writes a window or viewport origin or extent calls this afterwards; a new
      // case that changes one must do the same.
      MetaInvalidateMapping(s);
      return 0;
    case EMR_SETWINDOWORGEX:
      if (size < 16) return 0;
      d.winOrg = PointAt(r, 8);
      MetaInvalidateMapping(s);
      return 0;
    case EMR_SETVIEWPORTEXTEX:
      if (size < 16) return 0;
      d.vpExt = SIZE{r.I32(8), r.I32(12)};
      MetaInvalidateMapping(s);
      return 0;
    case EMR_SETVIEWPORTORGEX:
      if (size < 16) return 0;
      d.vpOrg = PointAt(r, 8);
      MetaInvalidateMapping(s);
      return 0;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
      if (size < 24) return 0;
      MetaScaleExtent(r.U32(0) == EMR_SCALEWINDOWEXTEX ? &d.winExt : &d.vpExt, r.I32(8), r.I32(12), r.I32(16),
                      r.I32(20));
      MetaInvalidateMapping(s);
      return 0;
    case EMR_SETMAPMODE:
      if (size < 12) return 0;
      return MetaSetMapMode(s, r.I32(8));
    case EMR_SETBKMODE:
      // As in the setters below, a record too short for its value leaves the old setting and still
      // gives 0.
      if (size >= 12) d.bkMode = r.I32(8);
      return 0;
    case EMR_SETPOLYFILLMODE:
      if (size >= 12) d.polyFillMode = r.I32(8);
      return 0;
    case EMR_SETROP2:
      if (size >= 12) d.rop2 = r.I32(8);
      return 0;
    case EMR_SETSTRETCHBLTMODE:
      if (size >= 12) d.stretchMode = r.I32(8);
      return 0;
    case EMR_SETTEXTALIGN:
      if (size >= 12) d.textAlign = r.I32(8);
      return 0;
    case EMR_SETTEXTCOLOR:
      if (size >= 12) d.textColour = r.U32(8);
      return 0;
    case EMR_SETBKCOLOR:
      if (size >= 12) d.bkColour = r.U32(8);
      return 0;
    case EMR_MOVETOEX:
      if (size >= 16) d.current = PointAt(r, 8);
      return 0;
    case EMR_SAVEDC: return MetaSaveDc(s);
    case EMR_RESTOREDC:
      if (size < 12) return 0;
      // The value is signed: as with RestoreDC, a negative one counts back from the latest save,
      // -1 being the most recent.
      return MetaRestoreDc(s, r.I32(8));
    case EMR_SELECTOBJECT: {
      if (size < 12) return 0;
      const uint32_t index = r.U32(8);
      // The top bit marks a stock object and the remaining bits are its number: 0x80000007 selects
      // stock object 7.
      if (index & 0x80000000u) return MetaSelectStockObject(s, index - 0x80000000u);
      if (index == 0) return 0;
      // Record handles start at 1 and their slots come after the stock ones. If stockCount were
      // 20, handle 1 would be slot 20 and handle 3 slot 22. EMR_DELETEOBJECT must use the same
      // sum.
      return MetaSelectSlot(s, index + static_cast<uint32_t>(s->stockCount) - 1);
    }
    case EMR_DELETEOBJECT: {
      if (size < 12) return 0;
      const uint32_t index = r.U32(8);
      // Stock objects are never deleted.
      if (index & 0x80000000u || index == 0) return 0;
      return MetaDeleteSlot(s, index + static_cast<uint32_t>(s->stockCount) - 1);
    }
    case EMR_CREATEPEN:
      if (size < 28) return 0;
      // The handle at 8 is passed as read, without the slot shift used for selecting. The pen
      // follows it: style, the two width values, colour.
      return MetaCreatePen(s, MetaPen{r.I32(12), r.I32(16), r.I32(20), r.U32(24)}, r.U32(8));
    case EMR_CREATEBRUSHINDIRECT:
      if (size < 24) return 0;
      return MetaCreateBrush(s, MetaBrush{r.I32(12), r.U32(16), r.I32(20)}, r.U32(8));
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (size < 12 + sizeof(MetaLogFontW)) return 0;
      MetaLogFontW f;
      // The font follows type, size and handle, hence offset 12. It is copied because a byte
      // pointer promises no alignment for the struct; bytes after it are ignored.
      std::memcpy(&f, record + 12, sizeof f);
      return MetaCreateFontW(s, f, r.U32(8));
    }
    // The palette's entries are not read; an object of the placeholder kind is added instead.
    case EMR_CREATEPALETTE: return MetaAddObject(s, META_KIND_PLACEHOLDER, 0);
    case EMR_BITBLT: return 1;
    case EMR_STRETCHBLT: return Bitmap(r, s, false);
    case EMR_STRETCHDIBITS: return Bitmap(r, s, true);
    case EMR_EXTTEXTOUTA: return Text(r, s, false);
    case EMR_EXTTEXTOUTW: return Text(r, s, true);
    default: return 0;
  }
}
