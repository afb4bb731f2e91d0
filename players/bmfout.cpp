// The output operations of the metafile generator.
#include "players/bmfout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "platform/kernel/globalmem.h"
#include "players/bmfgenint.h"
#include "players/bmftext.h"
#include "raster/rbbitmap.h"
#include "raster/rbfixpal.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "suite/runtime/hmem.h"

namespace {

// Turns the generator's operations (paths, bitmaps, text, shapes, groups) into calls on the
// client's callback table. The path, text and shape operations first write the outline and fill
// through WriteStyle, the text lines, characters and boxes add the font, and then the object's own
// record follows. Coordinates and angles pass through BmfDesignToFile and BmfAngleToFile, and
// colours through BmfColourToRecord. The client table and the last result are shared by the whole
// process, so a table must be in place before the first operation; without one the records are
// skipped and count as written. A nonzero client answer ends an operation with -1.
const BmfCallbackTable* g_table = nullptr;
// Holds only the newest answer: each client call overwrites it, a success with 0. An operation
// stops at its first failure, so the code can be read until the next client call.
uint16_t g_lastResult = 0;

// Calls an entry through the last-result store: 0 goes on; a missing entry
// is skipped.
#define BMF_CALL(entry, ...)                                                  \
  do {                                                                        \
    if (g_table && g_table->entry) {                                          \
      if (BmfSetLastResult(g_table->entry(__VA_ARGS__)) != 0) return -1;      \
    }                                                                         \
  } while (0)

// Fill-record offsets this writer reads besides the shared ones.
enum {
  // Offsets overlap because the fill type decides the layout: 4 is a colour in a uniform fill but
  // a memory handle in a two-colour pattern, and 24 is the foreground colour in one type and the
  // first rectangle word in another. Check FillType before reading through any of them.
  kOffUniformColour = 4,
  kOffPatternContents = 4,
  kOffCellWidth = 8,
  kOffCellHeight = 12,
  kOffTileX = 16,
  kOffTileY = 18,
  kOffTileShift = 20,
  kOffTileFlags = 22,
  kOffMonoForeground = 24,
  kOffMonoBackground = 36,
  kOffVectorRect = 24,
};

// A null generator counts as ordinary output, not wire-frame.
bool WireFrame(const BmfGenerator* g) { return g && g->options.wireFrameOnly; }

void ColourOf(const FillRecord* fill, int at, ColourRecord* colour) { ClrRecordLoad(colour, fill->bytes + at); }

// The answer is returned without being stored, so the caller has to pass it through
// BmfSetLastResult. A colour without an ink name reaches the client as a null name and tint 0,
// while the four CMYK values are sent in both cases.
uint16_t CallColour(BmfColourProc entry, const ColourRecord* colour) {
  int32_t cmyk[4];
  char ink[33];
  int32_t tint = 0;
  BmfColourToRecord(colour, cmyk, ink, &tint);
  return entry(cmyk[0], cmyk[1], cmyk[2], cmyk[3], ink[0] ? ink : nullptr, ink[0] ? tint : 0, nullptr);
}

// ---------------------------------------------------------------------------
// Style records

int WriteOutline(BmfGenerator* g, const OutlineRecord* outline, const FillRecord* fill) {
  // Declared at function level because outline may point to it until the last record is written.
  OutlineRecord hairline;
  // Wire-frame output writes no fills (see WriteFill), so an object with a fill but no outline
  // would leave no mark. It gets a thin solid line instead, in the fill's own colour when that is
  // uniform and in black otherwise.
  if (WireFrame(g) && (!outline || (outline->flags & OUTLINE_NONE)) && fill && FillType(fill) != FILL_NONE) {
    std::memset(&hairline, 0, sizeof(hairline));
    hairline.flags = OUTLINE_SOLID;
    // In design units; BmfDesignToFile converts it below like any other width.
    hairline.width = 5;
    hairline.nibStretch = 100;
    if (FillType(fill) == FILL_UNIFORM) ColourOf(fill, kOffUniformColour, &hairline.colour);
    else ClrInitBlack(&hairline.colour);
    outline = &hairline;
  }
  // A null outline sends noOutline alone, whereas a record flagged OUTLINE_NONE still sends its
  // fillOver setting first.
  if (!outline) {
    BMF_CALL(noOutline, nullptr);
    return 1;
  }
  // The client gets 1 when the fill lies over nothing of the outline's order flag, that is when
  // OUTLINE_BEHIND is clear, and 0 when it is set.
  BMF_CALL(fillOver, (outline->flags & OUTLINE_BEHIND) ? 0 : 1, nullptr);
  if (outline->flags & OUTLINE_NONE) {
    BMF_CALL(noOutline, nullptr);
    return 1;
  }
  if (g_table && g_table->outline && BmfSetLastResult(CallColour(g_table->outline, &outline->colour)) != 0)
    return -1;
  BMF_CALL(join, outline->joinStyle, nullptr);
  BMF_CALL(cap, outline->capStyle, nullptr);
  BMF_CALL(width, BmfDesignToFile(outline->width), nullptr);
  // The low three flag bits hold the line style, so OUTLINE_BEHIND and other flags must be masked
  // off before the comparison. A solid line sends a count of 0, which replaces the dashes of an
  // earlier object.
  if ((outline->flags & 7) == OUTLINE_SOLID) {
    BMF_CALL(dashes, 0, nullptr, nullptr);
  } else {
    int32_t dashes[kBmfMaxDashes];
    // The local array has room for kBmfMaxDashes entries, so a longer pattern is cut to that many.
    const int32_t n = std::min<int32_t>(outline->dashCount, kBmfMaxDashes);
    for (int32_t i = 0; i < n; ++i) dashes[i] = outline->dashes[i];
    BMF_CALL(dashes, n, dashes, nullptr);
  }
  BMF_CALL(pen, outline->nibStretch, BmfAngleToFile(outline->nibAngle), nullptr);
  return 1;
}

// Any subtype not listed gives 0, and 2 is not returned for any subtype.
int FountainKind(int subtype) {
  switch (subtype) {
    case FOUNTAIN_RADIAL: return 1;
    case FOUNTAIN_CONICAL: return 3;
    case FOUNTAIN_SQUARE: return 4;
    default: return 0;
  }
}

// Copies the fountain's colour table into client stops, each entry being a colour record followed
// by a 16-bit position, and sends them with the geometry in one call. The stops live only as long
// as that call.
int WriteFountain(const FillRecord* fill) {
  const int count = FountainColourCount(fill);
  // At least one element, so that stops.data() points to real storage even when the count is 0.
  std::vector<BmfFountainStop> stops(static_cast<size_t>(std::max(count, 1)));
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = fill->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
    ColourRecord colour;
    ClrRecordLoad(&colour, e);
    int32_t cmyk[4];
    char ink[33];
    int32_t tint = 0;
    BmfColourToRecord(&colour, cmyk, ink, &tint);
    BmfFountainStop& s = stops[static_cast<size_t>(i)];
    std::memset(&s, 0, sizeof(s));
    s.c = cmyk[0];
    s.m = cmyk[1];
    s.y = cmyk[2];
    s.k = cmyk[3];
    s.position = GduGetU16(e + kColourRecordBytes);
    // The copy leaves out the terminator and stops one byte short of the field; the memset above
    // supplies the closing zero.
    std::memcpy(s.ink, ink, std::min(sizeof(s.ink) - 1, std::strlen(ink)));
    s.tint = ink[0] ? tint : 0;
  }
  BMF_CALL(fountain, BmfAngleToFile(FillGetI32(fill, FOUNT_OFF_ANGLE)), FillGetI32(fill, FOUNT_OFF_CENTREX),
           FillGetI32(fill, FOUNT_OFF_CENTREY), FillGetI16(fill, FOUNT_OFF_EDGEPAD),
           FountainKind(FillGetI16(fill, FOUNT_OFF_SUBTYPE)), FillGetI16(fill, FOUNT_OFF_STEPS),
           FillGetI16(fill, FOUNT_OFF_BLEND), count, stops.data(), nullptr);
  return 1;
}

// The pattern bits of a two-colour bitmap fill: its packed DIB (handle
// memory) copied row by row into a new zero-filled global block of
// ((width + 31) / 32) x 4 x height bytes.
HGLOBAL PatternBits(const FillRecord* fill, int32_t* width, int32_t* height) {
  *width = *height = 0;
  // The record holds a handle, not a pointer. A block under 40 bytes cannot hold the bitmap header
  // read below and is not locked, so the early return has nothing to unlock.
  const HmHandle dib = static_cast<HmHandle>(FillGetI32(fill, kOffPatternContents));
  const DWORD size = dib ? HmGetSize(dib) : 0;
  const uint8_t* p = size >= 40 ? static_cast<const uint8_t*>(HmLock(dib, 0)) : nullptr;
  if (!p) return nullptr;
  const int64_t headerSize = GduGetI32(p), w = GduGetI32(p + 4), h = GduGetI32(p + 8);
  const int bits = GduGetU16(p + 14);
  int64_t colours = static_cast<uint32_t>(GduGetI32(p + 32));
  // A colour count of 0 in a DIB header means the full table for the depth, which is two entries
  // at one bit per pixel. With a 40-byte header the pixels then start at 40 + 2 * 4 = 48.
  if (colours == 0) colours = 2;
  HGLOBAL block = nullptr;
  // Only one-bit, bottom-up bitmaps pass, since a negative height fails the test. Otherwise the
  // result is null and the width and height stay 0. The size limits keep the 64-bit products below
  // far from overflow.
  if (headerSize >= 40 && bits == 1 && w > 0 && h > 0 && w <= 65536 && h <= 65536 && colours <= 256) {
    // Rows are padded to 32 bits: a width of 33 gives (33 + 31) / 32 * 4 = 8 bytes, so 10 rows
    // take 80.
    const int64_t row = (w + 31) / 32 * 4;
    const int64_t offset = headerSize + colours * 4;
    const int64_t total = row * h;
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total));
    uint8_t* out = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (out) {
      // The handle's real size limits the copy, so a truncated bitmap is not read past its end;
      // the rows that are absent stay zero from GMEM_ZEROINIT.
      const int64_t available = std::max<int64_t>(0, static_cast<int64_t>(size) - offset);
      std::memcpy(out, p + offset, static_cast<size_t>(std::min(total, available)));
      GlobalUnlock(block);
      *width = static_cast<int32_t>(w);
      *height = static_cast<int32_t>(h);
    } else if (block) {
      GlobalFree(block);
      block = nullptr;
    }
  }
  HmUnlock(dib);
  return block;
}

// Packs the sixteen words of the client's record: cell size, tile offsets, flag and shift,
// foreground CMYK in 6 to 9, background CMYK in 10 to 13, then the bitmap's width and height. The
// client is called even when the pattern could not be read, with null bits and a size of 0 by 0.
int WriteMonoFill(const FillRecord* fill) {
  int32_t width = 0, height = 0;
  HGLOBAL bits = PatternBits(fill, &width, &height);
  int32_t v[16];
  v[0] = FillGetI32(fill, kOffCellWidth);
  v[1] = FillGetI32(fill, kOffCellHeight);
  v[2] = FillGetI16(fill, kOffTileX);
  v[3] = FillGetI16(fill, kOffTileY);
  // Words 4 and 5 are the flag, reduced to 0 or 1, and then the shift. OpVectorFillBegin sends the
  // same two fields in the opposite order and the flags unreduced.
  v[4] = FillGetI16(fill, kOffTileFlags) ? 1 : 0;
  v[5] = FillGetI16(fill, kOffTileShift);
  ColourRecord fg, bg;
  ColourOf(fill, kOffMonoForeground, &fg);
  ColourOf(fill, kOffMonoBackground, &bg);
  char ink[33];
  int32_t tint;
  // Ink name and tint are dropped here: this record carries CMYK only, so a spot colour goes out
  // as its CMYK equivalent.
  BmfColourToRecord(&fg, v + 6, ink, &tint);
  BmfColourToRecord(&bg, v + 10, ink, &tint);
  v[14] = width;
  v[15] = height;
  uint16_t result = 0;
  // BMF_CALL would return at once on failure and leak the block, so the call is written out and
  // the bits are freed on both outcomes. The client may use the block only during the call.
  if (g_table && g_table->monoFill) result = BmfSetLastResult(g_table->monoFill(v, bits, nullptr));
  if (bits) GlobalFree(bits);
  return result == 0 ? 1 : -1;
}

int WriteFill(BmfGenerator* g, const FillRecord* fill) {
  // Sending noFill, rather than nothing, keeps the object from taking the fill of the one before
  // it.
  if (WireFrame(g) || !fill || FillType(fill) == FILL_NONE) {
    BMF_CALL(noFill, nullptr);
    return 1;
  }
  switch (FillType(fill)) {
    case FILL_UNIFORM: {
      ColourRecord colour;
      ColourOf(fill, kOffUniformColour, &colour);
      if (g_table && g_table->uniformFill && BmfSetLastResult(CallColour(g_table->uniformFill, &colour)) != 0)
        return -1;
      return 1;
    }
    case FILL_FOUNTAIN: return WriteFountain(fill);
    case FILL_MONOBITMAP1: return WriteMonoFill(fill);
    case FILL_COLORBITMAP:
    case FILL_VECTOR:
    case FILL_TEXTURE:
      // The vector-fill group the device wrote before the object made the
      // pattern the current fill.
      return 1;
    default: {
      // Fills without a record of their own (PostScript, the second
      // two-colour bitmap form, unknown types) take the replacement fill,
      // so that the object does not take whatever fill came before it.
      const FillRecord* grey = BmfReplacementFill();
      ColourRecord colour;
      ColourOf(grey, kOffUniformColour, &colour);
      if (g_table && g_table->uniformFill && BmfSetLastResult(CallColour(g_table->uniformFill, &colour)) != 0)
        return -1;
      return 1;
    }
  }
}

// The outline goes first. If it fails, the fill is not written, and the caller must not write the
// object's record.
int WriteStyle(BmfGenerator* g, const FillRecord* fill, const OutlineRecord* outline) {
  if (WriteOutline(g, outline, fill) != 1) return -1;
  return WriteFill(g, fill);
}

// Font 0 or an unknown face still sends a record, with an empty name, weight 400 and no italic.
int WriteFont(int font) {
  int face = 0;
  FM_STYLE style = 0;
  char name[81] = "";
  if (font && FmGetFontFace(font, &face, &style)) {
    FmFaceDisplayRequest request{};
    request.faceIndex = face;
    request.style = style;
    request.name = name;
    request.nameSize = sizeof(name);
    if (!FmGetFaceDisplayName(&request)) name[0] = 0;
    name[80] = 0;
  }
  // Bit 0x2000 counts for both properties: a style with only that bit gives weight 700 and italic
  // 1, while 0x1000 alone gives 700 upright and 0x80 alone gives 400 italic.
  const int32_t weight = (style & (0x1000 | 0x2000)) ? 700 : 400;
  const int32_t italic = (style & (0x80 | 0x2000)) ? 1 : 0;
  BMF_CALL(font, name, 0, weight, italic, nullptr);
  return 1;
}

// ---------------------------------------------------------------------------
// Operations

int OpBeginDocument(BmfGenerator*, const int32_t* extent, void*) {
  // The header comes before the opening brace, which the closeBrace call in OpEndDocument
  // balances.
  BMF_CALL(header, 0, extent, nullptr);
  BMF_CALL(open, nullptr);
  return 1;
}
int OpEndDocument(BmfGenerator*, void*) {
  BMF_CALL(closeBrace, nullptr);
  return 1;
}
int OpMapping(BmfGenerator*, int32_t v, void*) {
  BMF_CALL(mapping, v, nullptr);
  return 1;
}
int OpOutlineValue(BmfGenerator*, int32_t v, void*) {
  BMF_CALL(miter, v, nullptr);
  return 1;
}
// Begins the group whose contents become the current pattern; WriteFill sends nothing for such a
// fill and relies on this having run before the object. The rectangle's four words are passed on
// as stored, without unit conversion.
int OpVectorFillBegin(BmfGenerator*, const FillRecord* fill, void*) {
  int32_t v[10];
  v[0] = FillGetI32(fill, kOffCellWidth);
  v[1] = FillGetI32(fill, kOffCellHeight);
  v[2] = FillGetI16(fill, kOffTileX);
  v[3] = FillGetI16(fill, kOffTileY);
  v[4] = FillGetI16(fill, kOffTileShift);
  v[5] = FillGetI16(fill, kOffTileFlags);
  for (int i = 0; i < 4; ++i) v[6 + i] = FillGetI32(fill, kOffVectorRect + 4 * i);
  BMF_CALL(vectorFill, v, nullptr);
  return 1;
}
int OpVectorFillEnd(BmfGenerator*, void*) {
  BMF_CALL(vectorFillEnd, nullptr);
  return 1;
}
int OpGroupBegin(BmfGenerator*, void*) {
  BMF_CALL(group, nullptr);
  return 1;
}
int OpGroupEnd(BmfGenerator*, void*) {
  BMF_CALL(groupEnd, nullptr);
  return 1;
}

// Segment records carry the inverse of this: 0 when the end point is smooth, 1 when it is not.
bool Smooth(BYTE type) { return (type & PATH_ATTR) != 0; }

int OpPath(BmfGenerator* g, int32_t count, const POINT* points, const BYTE* types, const FillRecord* fill,
           const OutlineRecord* outline, void*) {
  // Fewer than two points draw nothing and count as success; no style record is written either.
  if (count < 2 || !points || !types) return 1;
  std::vector<POINT> p(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) p[i] = {BmfDesignToFile(points[i].x), BmfDesignToFile(points[i].y)};
  if (WriteStyle(g, fill, outline) != 1) return -1;
  // A client with a path entry takes the whole path in one call, with the type bytes unchanged.
  // The walk below, with its move, line, curve and close records, serves clients without one.
  if (g_table && g_table->path) {
    BMF_CALL(path, p.data(), types, count, nullptr);
    return 1;
  }
  int32_t first = 0;
  // Closes the subpath begun at `first` whose last written point is `last`.
  auto close = [&](POINT last) -> int {
    // The client gets an explicit line back to the start only when the subpath ends elsewhere.
    // Points are compared after conversion to file units, so ends that differ by less than a file
    // unit may count as equal.
    if (last.x != p[first].x || last.y != p[first].y) BMF_CALL(line, p[first].x, p[first].y, Smooth(types[first]) ? 0 : 1, nullptr);
    BMF_CALL(close, nullptr);
    return 1;
  };
  POINT last = p[0];
  // The first point is written as a move whatever its type says. From here on, previous keeps the
  // type of the last point handled, which is how the closed flag is seen once its subpath is over.
  BYTE previous = types[0];
  BMF_CALL(move, p[0].x, p[0].y, nullptr);
  for (int32_t i = 1; i < count; ++i) {
    const BYTE t = types[i];
    if (PathIsMove(t)) {
      // A closed flag is acted on only when the next move arrives, or after the loop for the last
      // subpath. A subpath made of a lone move gets no close record.
      if ((previous & PATH_CLOSED) && !PathIsMove(previous) && close(last) != 1) return -1;
      if (t & PATH_SPAN) BMF_CALL(endOfClip, nullptr);
      BMF_CALL(move, p[i].x, p[i].y, nullptr);
      first = i;
      last = p[i];
    } else if (PathIsLine(t)) {
      // A closing line end back onto the subpath's first point is left to
      // the close record.
      const bool closesOnFirst = (t & PATH_CLOSED) && p[i].x == p[first].x && p[i].y == p[first].y;
      if (!closesOnFirst) BMF_CALL(line, p[i].x, p[i].y, Smooth(t) ? 0 : 1, nullptr);
      last = p[i];
    } else if (PathIsControl(t)) {
      // A curve needs two more points after this one. A path that breaks off earlier ends the
      // walk, and what was written so far is still closed if flagged, and painted.
      if (i + 2 >= count) break;
      const BYTE end = types[i + 2];
      BMF_CALL(curve, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y, Smooth(end) ? 0 : 1, nullptr);
      last = p[i + 2];
      // Skips the second control point and the end point, which the curve record already holds.
      // The end point's type becomes previous, so a closed flag on a curve end is honoured.
      i += 2;
      previous = end;
      continue;
    }
    // A curve end without control points before it is passed over.
    previous = t;
  }
  if ((previous & PATH_CLOSED) && !PathIsMove(previous) && close(last) != 1) return -1;
  // One paint record covers all the subpaths, so it must come after the last close.
  BMF_CALL(paint, nullptr);
  return 1;
}

// ---------------------------------------------------------------------------
// Bitmaps

struct RowSource {
  // Borrowed from the image object; the destructor leaves it alone.
  RasterImage* image = nullptr;
  RasterBitmap* row = nullptr;
  RasterPalette* palette = nullptr;  // owned when made here
  int32_t width = 0, height = 0, bits = 0;
  uint8_t paletteBytes[kBmfPaletteBytes] = {};

  // The row goes before the palette it may have been created with. A palette borrowed from the
  // image is never stored in the palette member, so it is not freed here.
  ~RowSource() {
    if (row) RasterFreeBitmap(row);
    if (palette) RasterFreePalette(palette);
  }

  // A one-row buffer of the written depth; the palette of 8-bit rows: a
  // grey image's grey ramp, a paletted 8-bit image's own palette, else the
  // fixed 236-colour palette.
  bool Open(ImageObject* object, int32_t depth) {
    image = object ? ImgGetImage(object) : nullptr;
    if (!image) return false;
    RasterRect bounds{};
    if (!RasterImageBounds(image, &bounds)) return false;
    // The raster bounds are inclusive and top is the larger value: left 0 and right 9 give a width
    // of 10.
    width = bounds.right - bounds.left + 1;
    height = bounds.top - bounds.bottom + 1;
    if (width <= 0 || height <= 0) return false;
    bits = depth;
    if (depth == 1) {
      row = RasterCreateBitmap(RASTER_MONO, width, 1, 0, 0);
    } else if (depth == 24) {
      row = RasterCreateBitmap(RASTER_RGB, width, 1, 0, 0);
    } else if (depth == 8) {
      const RasterBitmap* h = image->header;
      const RasterPalette* use = nullptr;
      if (h && h->type == RASTER_PALETTED && h->bitsPerPixel == 8 && h->palette) {
        use = h->palette;
      } else if (h && h->type == RASTER_GREY) {
        palette = RasterCreatePalette(RASTER_PAL_GREY_RAMP, 256);
        use = palette;
        // A grey image is read into a grey row, so its pixel bytes serve directly as indices into
        // the 256-step ramp. The row is made here and the paletted creation below is passed over.
        row = RasterCreateBitmap(RASTER_GREY, width, 1, 0, 0);
      } else {
        palette = RasterCreatePalette(RASTER_PAL_FIXED236, 236);
        use = palette;
      }
      if (!use) return false;
      const int n = std::min(RasterGetPaletteCount(use) & 0xFFFF, 256);
      const uint8_t* e = RasterPaletteEntries(use);
      for (int i = 0; i < n; ++i) {
        // The palette stores each entry's bytes in the reverse of the order the client takes, so
        // the first and third are exchanged. Entries beyond the palette's count stay zero.
        paletteBytes[3 * i] = e[3 * i + 2];
        paletteBytes[3 * i + 1] = e[3 * i + 1];
        paletteBytes[3 * i + 2] = e[3 * i];
      }
      if (!row) row = RasterCreatePalettedBitmap(const_cast<RasterPalette*>(use), width, 1, 8, 1, 0, 0);
    }
    if (row) std::memset(row->bits, 0, row->stride);
    return row != nullptr;
  }

  // Row y of the image (0 the bottom row) in the written form: 24-bit
  // pixels red first.
  bool Read(int32_t y) {
    if (!RasterImageReadRect(row, 0, 0, width, 1, image, 0, y)) return false;
    if (bits == 24) {
      uint8_t* q = row->bits;
      // Exchanges the outer bytes of each pixel in place. This is right only because every Read
      // refills the whole row first.
      for (int32_t x = 0; x < width; ++x, q += 3) std::swap(q[0], q[2]);
    }
    return true;
  }
};

// Sends the bitmap record, then the rows one at a time through a single row buffer, so memory use
// does not grow with the image height.
int WriteBitmapRecords(BmfGenerator* g, const RECT* rect, ImageObject* image, int32_t compressed, int32_t binary,
                       int32_t depth) {
  RowSource source;
  if (!source.Open(image, depth)) {
    // No client call has failed at this point, so a result code is stored here for the caller to
    // find. It stands for every reason Open can fail, a missing image included.
    BmfSetLastResult(BMF_E_NO_MEMORY);
    return -1;
  }
  (void)g;
  // Binary wins over compressed: with both set the rows go out raw and the encoding word is 0.
  const int32_t form = binary ? BMF_ROWS_RAW : compressed ? BMF_ROWS_RLE : BMF_ROWS_PLAIN;
  const int32_t encoding = form == BMF_ROWS_RLE ? 1 : 0;
  BMF_CALL(bitmap, depth, BmfDesignToFile(rect->left), BmfDesignToFile(rect->top), BmfDesignToFile(rect->right),
           BmfDesignToFile(rect->bottom), source.width, source.height, encoding,
           depth == 8 ? source.paletteBytes : nullptr, nullptr);
  // A client without a row entry gets the bitmap record alone, and the image is not read.
  if (!g_table || !g_table->row) return 1;
  BMF_CALL(rowsBegin, form, nullptr);
  // Bytes that hold pixels, without the bitmap's row padding: a width of 10 takes 2 bytes at 1
  // bit, 10 at 8 bits and 30 at 24 bits.
  const int32_t unpadded = static_cast<int32_t>((static_cast<int64_t>(source.width) * depth + 7) / 8);
  // Sized once for an encoded row and reused for all of them; it stays empty for the other forms.
  std::vector<uint8_t> coded(form == BMF_ROWS_RLE ? static_cast<size_t>(RleEncodedCapacity(unpadded)) : 0);
  int result = 1;
  // From the image's top row (y = height - 1) down to its bottom row.
  for (int32_t y = source.height - 1; y >= 0 && result == 1; --y) {
    if (!source.Read(y)) {
      BmfSetLastResult(BMF_E_FAILED);
      result = -1;
      break;
    }
    uint16_t r;
    if (form == BMF_ROWS_RLE) {
      const int32_t n = RleEncodeRow(depth, source.row->bits, unpadded, coded.data());
      r = g_table->row(form, coded.data(), n, nullptr);
    } else {
      r = g_table->row(form, source.row->bits, unpadded, nullptr);
    }
    if (BmfSetLastResult(r) != 0) result = -1;
  }
  // The end of the rows is always written, so that the block is closed.
  if (g_table->rowsEnd) {
    const uint16_t r = g_table->rowsEnd(form, nullptr);
    // After an earlier failure the answer of rowsEnd is not stored, so the code of the first
    // failure survives.
    if (result == 1 && BmfSetLastResult(r) != 0) result = -1;
  }
  return result;
}

// Writes no outline or fill: a colour bitmap carries its own colours, and the style set before it
// stays in force.
int OpBitmap(BmfGenerator* g, const RECT* rect, ImageObject* image, int32_t compressed, int32_t binary,
             int32_t depth, void*) {
  return WriteBitmapRecords(g, rect, image, compressed, binary, depth);
}

// The fill gives one colour of the one-bit image and the outline record the other, so only the
// outline's colour is sent, without width, joins or dashes. When there is no outline colour,
// noOutline is sent and no bitmap records follow.
int OpMonoBitmap(BmfGenerator* g, const RECT* rect, ImageObject* image, int32_t compressed, int32_t binary,
                 const FillRecord* fill, const OutlineRecord* outline, void*) {
  if (WriteFill(g, fill) != 1) return -1;
  if (!outline || (outline->flags & OUTLINE_NONE) || outline->colour.model == CLR_MODEL_NONE) {
    BMF_CALL(noOutline, nullptr);
    return 1;
  }
  if (g_table && g_table->outline && BmfSetLastResult(CallColour(g_table->outline, &outline->colour)) != 0)
    return -1;
  return WriteBitmapRecords(g, rect, image, compressed, binary, 1);
}

// ---------------------------------------------------------------------------
// Text and shapes

int OpTextLine(BmfGenerator* g, const BmfTextStyle* s, int32_t x, int32_t y, int32_t size, int32_t angle,
               const int32_t* v, const char* text, void*) {
  if (WriteStyle(g, s->fill, s->outline) != 1 || WriteFont(s->font) != 1) return -1;
  BMF_CALL(text, BmfDesignToFile(x), BmfDesignToFile(y), BmfDesignToFile(size), BmfAngleToFile(angle), v[0], v[1],
           v[2], v[3], text, nullptr);
  return 1;
}

// The angles and positions arrays must hold one entry for each byte of the text. The extra element
// in the copies keeps their pointers usable for empty or null text.
int OpTextChars(BmfGenerator* g, const BmfTextStyle* s, int32_t size, const RECT* b, const char* text,
                const int32_t* angles, const POINT* positions, void*) {
  if (WriteStyle(g, s->fill, s->outline) != 1 || WriteFont(s->font) != 1) return -1;
  const size_t n = text ? std::strlen(text) : 0;
  std::vector<int32_t> a(n + 1);
  std::vector<POINT> p(n + 1);
  for (size_t i = 0; i < n; ++i) {
    a[i] = BmfAngleToFile(angles[i]);
    p[i] = {BmfDesignToFile(positions[i].x), BmfDesignToFile(positions[i].y)};
  }
  BMF_CALL(textChars, size, BmfDesignToFile(b->left), BmfDesignToFile(b->top), BmfDesignToFile(b->right),
           BmfDesignToFile(b->bottom), text, a.data(), p.data(), nullptr);
  return 1;
}

int OpEllipse(BmfGenerator* g, const FillRecord* fill, const OutlineRecord* outline, int32_t cx, int32_t cy,
              int32_t w, int32_t h, int32_t start, int32_t end, int32_t kind, int32_t rotation, void*) {
  if (WriteStyle(g, fill, outline) != 1) return -1;
  BMF_CALL(ellipse, BmfDesignToFile(cx), BmfDesignToFile(cy), BmfDesignToFile(w), BmfDesignToFile(h),
           BmfAngleToFile(start), BmfAngleToFile(end), kind, BmfAngleToFile(rotation), nullptr);
  return 1;
}

int OpRectangle(BmfGenerator* g, const FillRecord* fill, const OutlineRecord* outline, int32_t cx, int32_t cy,
                int32_t w, int32_t h, int32_t radius, int32_t angle, void*) {
  if (WriteStyle(g, fill, outline) != 1) return -1;
  BMF_CALL(rectangle, BmfDesignToFile(cx), BmfDesignToFile(cy), BmfDesignToFile(w), BmfDesignToFile(h),
           BmfDesignToFile(radius), BmfAngleToFile(angle), nullptr);
  return 1;
}

int OpTextBegin(BmfGenerator*, const RECT* b, void*) {
  BMF_CALL(textBegin, BmfDesignToFile(b->left), BmfDesignToFile(b->top), BmfDesignToFile(b->right),
           BmfDesignToFile(b->bottom), nullptr);
  return 1;
}
int OpTextEnd(BmfGenerator*, void*) {
  BMF_CALL(textEnd, nullptr);
  return 1;
}

// Reads four corner points from c, so the caller's array must hold that many.
int OpTextBox(BmfGenerator* g, const BmfTextStyle* s, const POINT* c, const char* text, void*) {
  if (WriteStyle(g, s->fill, s->outline) != 1 || WriteFont(s->font) != 1) return -1;
  BMF_CALL(textBox, BmfDesignToFile(c[0].x), BmfDesignToFile(c[0].y), BmfDesignToFile(c[1].x),
           BmfDesignToFile(c[1].y), BmfDesignToFile(c[2].x), BmfDesignToFile(c[2].y), BmfDesignToFile(c[3].x),
           BmfDesignToFile(c[3].y), text, nullptr);
  return 1;
}

int OpCharacter(BmfGenerator* g, const BmfTextStyle* s, int32_t x, int32_t y, int32_t size, int32_t angle,
                int32_t code, void*) {
  if (WriteStyle(g, s->fill, s->outline) != 1 || WriteFont(s->font) != 1) return -1;
  BMF_CALL(character, BmfDesignToFile(x), BmfDesignToFile(y), BmfDesignToFile(size), BmfAngleToFile(angle), code,
           nullptr);
  return 1;
}

// The entries are matched to BmfOutputOps by position alone. Several share a signature, such as
// the group, vector-fill end and text end operations, so two of them swapped would still compile.
const BmfOutputOps g_ops = {
    OpBeginDocument, OpEndDocument, OpMapping,   OpOutlineValue, OpVectorFillBegin, OpVectorFillEnd, OpGroupBegin,
    OpGroupEnd,      OpPath,        OpBitmap,    OpMonoBitmap,   OpTextLine,        OpTextChars,     OpEllipse,
    OpRectangle,     OpTextBegin,   OpTextEnd,   OpTextBox,      OpCharacter,
};

}  // namespace

uint16_t BmfSetLastResult(uint16_t result) {
  g_lastResult = result;
  return result;
}

uint16_t BmfGetLastResult() { return g_lastResult; }

// Keeps the pointer, not a copy, so the table must stay alive for as long as operations may run.
void BmfSetClientTable(const BmfCallbackTable* table) { g_table = table; }

const BmfCallbackTable* BmfGetClientTable() { return g_table; }

// With a null marker the text client is installed on the stream and replaces any table set
// earlier. With a marker the table from BmfSetClientTable stays, so that call has to come first.
// The operations returned are the same in both cases.
const BmfOutputOps* BmfGetOutputOps(void* context, const void* clientMarker) {
  if (!clientMarker) g_table = BmfInstallTextClient(static_cast<HMMIO>(context));
  return &g_ops;
}

// Gives CMYK on a scale of 0 to 255 and, for a spot colour, also its ink name and tint. An empty
// ink tells the caller that the colour is not a named ink.
void BmfColourToRecord(const ColourRecord* colour, int32_t cmyk[4], char ink[33], int32_t* tint) {
  ink[0] = 0;
  *tint = 0;
  ColourRecord percent;
  std::memset(&percent, 0, sizeof(percent));
  // The record starts as a valid CMYK zero, so a null colour yields 0, 0, 0, 0. A conversion that
  // leaves another model in it gives the same result.
  percent.model = CLR_MODEL_CMYK;
  if (colour) ClrConvertForTarget(nullptr, &percent, CLR_MODEL_CMYK, colour);
  int c = percent.c[0], m = percent.c[1], y = percent.c[2], k = percent.c[3];
  if (percent.model != CLR_MODEL_CMYK) c = m = y = k = 0;
  c = std::clamp(c, 0, 100);
  m = std::clamp(m, 0, 100);
  y = std::clamp(y, 0, 100);
  k = std::clamp(k, 0, 100);
  // The common grey goes to black.
  const int grey = std::min({c, m, y});
  // Percent 30, 50, 40, 10 has a common grey of 30 and becomes 0, 20, 10, 40. Black is capped at
  // 100, so a dark mix can lose some ink here.
  c -= grey;
  m -= grey;
  y -= grey;
  k = std::min(k + grey, 100);
  const int v[4] = {c, m, y, k};
  // Scales percent to 255 with rounding: 20 gives (5100 + 50) / 100 = 51, and 100 gives 255.
  for (int i = 0; i < 4; ++i) cmyk[i] = (v[i] * 255 + 50) / 100;
  if (colour && colour->model == CLR_MODEL_SPOT) {
    char name[64] = "";
    // The first short of a spot colour identifies the ink and the second is the tint. If the name
    // lookup fails, ink and tint keep their empty values and the colour goes out as plain CMYK.
    if (ClrInkGetName(ClrGetShort(colour, 0), name, 33)) {
      std::memcpy(ink, name, 33);
      ink[32] = 0;
      *tint = static_cast<uint16_t>(ClrGetShort(colour, 2));
    }
  }
}
