// The WMF record player (module wmfparse): one Windows metafile record at a
// time onto the emulated device context shared with the EMF player.  All
// coordinates are signed 16-bit words widened with their sign; parameters
// are stored in the reverse of their call order.  Every count and offset is
// read within the record's own size; a record that would reach beyond
// itself is skipped (result 0).
#include "players/metaplayint.h"

namespace {

// Matched whole against the 16-bit word at record offset 4, so a record whose high byte differs
// from the value here falls to the default case and answers 0.
enum : uint32_t {
  META_SAVEDC = 0x001E,
  META_RESTOREDC = 0x0127,
  META_CREATEPALETTE = 0x00F7,
  META_CREATEREGION = 0x06FF,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETRELABS = 0x0105,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108,
  META_SETTEXTALIGN = 0x012E,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETTEXTJUSTIFICATION = 0x020A,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_ARC = 0x0817,
  META_ELLIPSE = 0x0418,
  META_PIE = 0x081A,
  META_RECTANGLE = 0x041B,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_TEXTOUT = 0x0521,
  META_BITBLT = 0x0922,
  META_STRETCHBLT = 0x0B23,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SELECTOBJECT = 0x012D,
  META_CHORD = 0x0830,
  META_EXTTEXTOUT = 0x0A32,
  META_SETDIBTODEV = 0x0D33,
  META_POLYPOLYGON = 0x0538,
  META_DIBBITBLT = 0x0940,
  META_DIBSTRETCHBLT = 0x0B41,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_STRETCHDIB = 0x0F43,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
};

// Parameter word i (from record offset 6), sign-extended or not.
struct Params {
  MetaReader r;
  // Whole words after the six header bytes; an odd last byte is dropped. A record of 15 bytes has
  // (15 - 6) / 2 = 4.
  size_t count;  // words present
  int32_t S(size_t i) const { return r.I16(6 + 2 * i); }
  uint32_t U(size_t i) const { return r.U16(6 + 2 * i); }
  // Low word first: the words 0x3344, 0x1122 give 0x11223344. It takes two words, so a caller must
  // have checked Has(i + 2).
  uint32_t Dword(size_t i) const { return U(i) | (U(i + 1) << 16); }
  bool Has(size_t n) const { return count >= n; }
};

// Points are stored x before y, unlike the reversed scalar parameters. Three points from word 1
// need 1 + 2 * 3 = 7 words. On failure `out` is left untouched.
bool ReadPoints(const Params& p, size_t firstWord, uint32_t count, std::vector<POINT>* out) {
  // The first test bounds count before it is doubled; without it the doubling could wrap where
  // size_t has 32 bits.
  if (count > p.count || firstWord + 2 * static_cast<size_t>(count) > p.count) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) (*out)[i] = POINT{p.S(firstWord + 2 * i), p.S(firstWord + 2 * i + 1)};
  return true;
}

// The colour of a pattern brush: the average of its first 8 x 8 pixels.
uint32_t PatternColour(const MetaReader& r) {
  // Parameter word 1 sits at offset 8 and the packed bitmap follows at 10. When that word is not
  // zero the answer is white and the bitmap is not looked at.
  if (r.U16(8) != 0) return 0xFFFFFF;
  const uint8_t* dib = r.p + 10;
  const size_t available = r.size > 10 ? r.size - 10 : 0;
  size_t head = 0, rows = 0;
  // Has to stay ahead of the raw reads below, which do no bounds checks of their own: head is used
  // as the distance from the bitmap header to its pixels, rows as the bytes the pixels take.
  if (!MetaDibLayout(dib, available, &head, &rows) || rows > available - head) return 0;
  uint32_t headerSize;
  std::memcpy(&headerSize, dib, 4);
  // The fields are read at BITMAPINFOHEADER offsets (width 4, height 8, bit count 14), which the
  // shorter 12-byte core header does not share. Such a header gives black, as do the depths not
  // handled below.
  if (headerSize < 40) return 0;
  int32_t width, height;
  uint16_t bits;
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return 0;
  const uint8_t* table = dib + headerSize;
  // What lies between header and pixels is taken as four-byte colours, blue first: a head of 48
  // after a 40-byte header leaves 2 entries.
  const size_t entries = (head - headerSize) / 4;
  const uint8_t* pixels = dib + head;
  // DIB rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, so (240 + 31) / 32 = 8
  // double words, or 32 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  uint32_t sum[3] = {0, 0, 0};  // blue, green, red
  for (int y = 0; y < 8 && y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < 8 && x < width; ++x) {
      const uint8_t* bgr = nullptr;
      if (bits == 24) {
        bgr = row + 3 * x;
      } else {
        const int perByte = 8 / bits;
        const uint8_t byte = row[x / perByte];
        // The leftmost pixel is in the highest bits of its byte. With 4 bits per pixel x = 0
        // shifts by 4 and x = 1 by 0; with 1 bit, x = 3 shifts by 4.
        const int shift = 8 - bits * (x % perByte + 1);
        const size_t index = (byte >> shift) & ((1u << bits) - 1);
        // A pixel pointing past the colour table adds nothing to the sums, which keeps the table
        // read within the entries present.
        if (index >= entries) continue;
        bgr = table + 4 * index;
      }
      for (int c = 0; c < 3; ++c) sum[c] += bgr[c];
    }
  }
  // Adding 32 rounds the division by 64 to the nearest. The result has red in the low byte: red
  // 255, green 128, blue 0 gives 0x0080FF.
  const uint32_t blue = (sum[0] + 32) / 64, green = (sum[1] + 32) / 64, red = (sum[2] + 32) / 64;
  return (red > 255 ? 255 : red) | (green > 255 ? 255 : green) << 8 | (blue > 255 ? 255 : blue) << 16;
}

// The bitmap records: destination and source in call order, and the
// record offset of the packed DIB.
int32_t Bitmap(const Params& p, MetaPlayerState* s, uint32_t function) {
  MetaBlit b;
  size_t dibAt;
  switch (function) {
    case META_DIBBITBLT:
      if (!p.Has(8)) return 0;
      // This record has no source size of its own, so words 5 and 4 serve for both rectangles and
      // the picture is not scaled. The raster operation in words 0 and 1 is not used.
      b = MetaBlit{p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), p.S(5), p.S(4)};
      dibAt = 22;
      break;
    case META_DIBSTRETCHBLT:
      if (!p.Has(10)) return 0;
      b = MetaBlit{p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2)};
      dibAt = 26;
      break;
    case META_SETDIBTODEV:
      if (!p.Has(9)) return 0;
      // Again one size for both rectangles, here words 6 and 5; words 0 to 2 are not used.
      b = MetaBlit{p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(6), p.S(5)};
      dibAt = 24;
      break;
    default:  // META_STRETCHDIB
      if (!p.Has(11)) return 0;
      b = MetaBlit{p.S(10), p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3)};
      dibAt = 28;
      break;
  }
  // A record without a bitmap (the blit of a raster operation) is skipped.
  if (p.r.size <= dibAt) return 0;
  return MetaDrawBitmap(s, b, p.r.p + dibAt, p.r.size - dibAt, nullptr, 0);
}

// The two records differ in layout: the extended one has its reference point, count and options
// before the string, the plain one has the count first and the reference point behind the string.
int32_t Text(const Params& p, MetaPlayerState* s, bool extended) {
  MetaText t;
  t.opaqueBackground = !extended;
  t.options = 0;
  t.rect = RECT{0, 0, 0, 0};
  uint32_t n;
  size_t at;
  if (extended) {
    if (!p.Has(4)) return 0;
    t.reference = POINT{p.S(1), p.S(0)};
    n = p.U(2);
    t.options = p.U(3);
    at = 14;
    // The four rectangle words are present only when the options are not zero, which moves the
    // string from offset 14 to 22.
    if (t.options) {
      if (!p.Has(8)) return 0;
      t.rect = RECT{p.S(4), p.S(5), p.S(6), p.S(7)};
      at = 22;
    }
    if (!p.r.Has(at, n)) return 0;
  } else {
    if (!p.Has(1)) return 0;
    n = p.U(0);
    at = 8;
    // The string is padded to a whole word and y, x follow it. With n = 5 it takes 6 bytes, so y
    // is at 14 and x at 16; the + 4 in the check covers both.
    const size_t padded = (static_cast<size_t>(n) + 1) & ~static_cast<size_t>(1);
    if (!p.r.Has(at, padded + 4)) return 0;
    t.reference = POINT{p.r.I16(at + padded + 2), p.r.I16(at + padded)};
  }
  // At least one element, so that data() is not null for an empty text. t.codes points into this
  // vector, which therefore has to live until MetaDrawText returns.
  std::vector<uint16_t> codes(n ? n : 1);
  for (uint32_t i = 0; i < n; ++i) codes[i] = p.r.p[at + i];
  t.count = static_cast<int32_t>(n);
  t.codes = codes.data();
  return MetaDrawText(s, t);
}

}  // namespace

// Dispatches on the function word. Records that only set state answer 0 even when they took
// effect, so 0 does not tell a skipped record from an applied one; most others pass on their
// helper's result.
int32_t WmfPlayRecord(const uint8_t* record, size_t size, MetaPlayerState* s) {
  if (size < 6) return 0;
  const Params p{MetaReader{record, size}, (size - 6) / 2};
  MetaDcState& d = s->dc;
  const uint32_t function = p.r.U16(4);
  switch (function) {
    case META_SAVEDC: return MetaSaveDc(s);
    case META_RESTOREDC:
      if (!p.Has(1)) return 0;
      return MetaRestoreDc(s, p.S(0));
    case META_CREATEPALETTE:
    // Nothing is built from these, but they still take an object slot: later select and delete
    // records name objects by slot number, and the numbers would shift without it.
    case META_CREATEREGION: return MetaAddObject(s, META_KIND_PLACEHOLDER, 0);
    case META_SETBKMODE:
      if (p.Has(1)) d.bkMode = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETROP2:
      if (p.Has(1)) d.rop2 = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETPOLYFILLMODE:
      if (p.Has(1)) d.polyFillMode = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETSTRETCHBLTMODE:
      if (p.Has(1)) d.stretchMode = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETTEXTALIGN:
      if (p.Has(1)) d.textAlign = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETRELABS:
      if (p.Has(1)) d.coordMode = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETMAPMODE:
      if (!p.Has(1)) return 0;
      return MetaSetMapMode(s, p.S(0));
    case META_SETTEXTCHAREXTRA:
      if (p.Has(1)) d.charExtra = static_cast<int32_t>(p.U(0));
      return 0;
    case META_SETTEXTJUSTIFICATION: {
      if (!p.Has(2)) return 0;
      const uint32_t breakCount = p.U(0), breakExtra = p.U(1);
      // Guards the division; the earlier spacing stays in force.
      if (breakCount == 0) return 0;
      // An extra of 10 over 3 breaks gives 3 for each and a remainder of 1.
      d.justExtra = static_cast<int32_t>(breakExtra / breakCount);
      d.justRemainder = static_cast<int32_t>(breakExtra % breakCount);
      return 0;
    }
    case META_SETBKCOLOR:
      if (p.Has(2)) d.bkColour = p.Dword(0);
      return 0;
    case META_SETTEXTCOLOR:
      if (p.Has(2)) d.textColour = p.Dword(0);
      return 0;
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG: {
      if (!p.Has(2)) return 0;
      const int32_t x = p.S(1), y = p.S(0);
      if (function == META_SETWINDOWORG) d.winOrg = POINT{x, y};
      if (function == META_SETWINDOWEXT) d.winExt = SIZE{x, y};
      if (function == META_SETVIEWPORTORG) d.vpOrg = POINT{x, y};
      if (function == META_SETVIEWPORTEXT) d.vpExt = SIZE{x, y};
      // Offsets are added in 64 bits and clamped, so a long run of them cannot overflow the 32-bit
      // origin.
      if (function == META_OFFSETWINDOWORG)
        d.winOrg = POINT{MetaClamp32(static_cast<int64_t>(d.winOrg.x) + x), MetaClamp32(static_cast<int64_t>(d.winOrg.y) + y)};
      if (function == META_OFFSETVIEWPORTORG)
        d.vpOrg = POINT{MetaClamp32(static_cast<int64_t>(d.vpOrg.x) + x), MetaClamp32(static_cast<int64_t>(d.vpOrg.y) + y)};
      MetaInvalidateMapping(s);
      return 0;
    }
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT:
      if (!p.Has(4)) return 0;
      // Word 3 is the x numerator, word 2 the x denominator, then the same pair for y.
      MetaScaleExtent(function == META_SCALEWINDOWEXT ? &d.winExt : &d.vpExt, p.S(3), p.S(2), p.S(1), p.S(0));
      MetaInvalidateMapping(s);
      return 0;
    case META_MOVETO:
      if (p.Has(2)) d.current = POINT{p.S(1), p.S(0)};
      return 0;
    case META_CREATEPENINDIRECT:
      if (!p.Has(5)) return 0;
      // Pen, brush and font records hold a structure, so their words run forward: style, width as
      // a point, then the colour in words 3 and 4.
      return MetaCreatePen(s, MetaPen{static_cast<int32_t>(p.U(0)), p.S(1), p.S(2), p.Dword(3)});
    case META_CREATEBRUSHINDIRECT:
      if (!p.Has(4)) return 0;
      return MetaCreateBrush(s, MetaBrush{static_cast<int32_t>(p.U(0)), p.Dword(1), p.S(3)});
    case META_DIBCREATEPATTERNBRUSH:
    // A pattern brush is played as a solid brush of the pattern's average colour.
    case META_CREATEPATTERNBRUSH: return MetaCreateBrush(s, MetaBrush{BS_SOLID, PatternColour(p.r), 0});
    case META_CREATEFONTINDIRECT: {
      if (!p.Has(5)) return 0;
      MetaLogFont f;
      std::memset(&f, 0, sizeof f);
      f.height = p.S(0);
      f.width = p.S(1);
      f.escapement = p.S(2);
      f.orientation = p.S(3);
      f.weight = p.S(4);
      // Has(5) has ensured at least 16 bytes, so the subtraction cannot wrap. The cap of 40 is the
      // 8 style bytes plus a 32-byte face; a shorter record leaves the zeros set above.
      const size_t rest = size - 16 < 40 ? size - 16 : 40;
      // The eight style bytes and the face follow the five words.
      std::memcpy(reinterpret_cast<uint8_t*>(&f) + 20, record + 16, rest);
      // A face name that fills all 32 bytes arrives without a terminator.
      f.face[31] = 0;
      return MetaCreateFontA(s, f);
    }
    case META_SELECTOBJECT:
      if (!p.Has(1)) return 0;
      return MetaSelectSlot(s, p.U(0));
    case META_DELETEOBJECT:
      if (!p.Has(1)) return 0;
      return MetaDeleteSlot(s, p.U(0));
    case META_LINETO:
      if (!p.Has(2)) return 0;
      return MetaDrawLineTo(s, POINT{p.S(1), p.S(0)});
    case META_POLYGON:
    case META_POLYLINE: {
      if (!p.Has(1)) return 0;
      const uint32_t n = p.U(0);
      std::vector<POINT> pts;
      if (n == 0 || !ReadPoints(p, 1, n, &pts)) return 0;
      return MetaDrawPoly(s, pts.data(), static_cast<int32_t>(n), function == META_POLYGON);
    }
    case META_POLYPOLYGON: {
      if (!p.Has(1)) return 0;
      const uint32_t nPolys = p.U(0);
      if (!p.Has(1 + static_cast<size_t>(nPolys))) return 0;
      std::vector<uint32_t> counts(nPolys);
      uint32_t total = 0;
      // The sum cannot wrap: 65535 polygons of 65535 points are 4294836225, still below 2^32.
      for (uint32_t i = 0; i < nPolys; ++i) total += counts[i] = p.U(1 + i);
      std::vector<POINT> pts;
      // All the counts come before the first point. Polygons of 3 and 4 points have counts in
      // words 1 and 2 and points from word 3, 17 words in all.
      if (total == 0 || !ReadPoints(p, 1 + nPolys, total, &pts)) return 0;
      return MetaDrawPolyPolygon(s, counts.data(), static_cast<int32_t>(nPolys), pts.data(), static_cast<int32_t>(total));
    }
    case META_RECTANGLE:
    case META_ELLIPSE: {
      if (!p.Has(4)) return 0;
      const RECT box{p.S(3), p.S(2), p.S(1), p.S(0)};
      return function == META_RECTANGLE ? MetaDrawRectangle(s, box) : MetaDrawEllipse(s, box);
    }
    case META_ROUNDRECT:
      if (!p.Has(6)) return 0;
      return MetaDrawRoundRect(s, RECT{p.S(5), p.S(4), p.S(3), p.S(2)}, p.S(1), p.S(0));
    case META_ARC:
    case META_CHORD:
    case META_PIE:
      if (!p.Has(8)) return 0;
      // Bounding box, start point and end point; the last argument tells the shapes apart: 0 arc,
      // 1 chord, 2 pie.
      return MetaDrawArc(s, RECT{p.S(7), p.S(6), p.S(5), p.S(4)}, POINT{p.S(3), p.S(2)}, POINT{p.S(1), p.S(0)},
                         function == META_ARC ? 0 : function == META_CHORD ? 1 : 2);
    case META_PATBLT:
      if (!p.Has(6)) return 0;
      return MetaPatBlt(s, p.S(5), p.S(4), p.S(3), p.S(2), p.Dword(0));
    case META_BITBLT:
    // Nothing is drawn for these two, yet they answer 1, unlike an unknown record.
    case META_STRETCHBLT: return 1;
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_SETDIBTODEV:
    case META_STRETCHDIB: return Bitmap(p, s, function);
    case META_TEXTOUT: return Text(p, s, false);
    case META_EXTTEXTOUT: return Text(p, s, true);
    default: return 0;
  }
}
