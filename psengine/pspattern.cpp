// Pattern and procedure fills.
#include "psengine/pspattern.h"

#include <cstring>
#include <string>

#include "printman/psemit.h"
#include "psengine/psbitmap.h"
#include "psengine/pspage.h"
#include "psengine/pspaint.h"
#include "psengine/psproclib.h"
#include "suite/runtime/hmem.h"

namespace {

// Pattern fills are written as an array whose first procedure sets up the tile and whose varr
// array holds what is drawn in it. A vector pattern is bracketed: PsBeginVectorPattern opens varr,
// the caller writes the drawing, and PsEndPattern closes both arrays. PsWriteBitmapPattern writes
// its whole array in one call from a locked bitmap. PsWritePostScriptFill instead copies a
// procedure from the library and calls it with the fill's values. Lengths count 254000 to the
// inch, and k turns them into points, so 254000 gives 72.
constexpr double k = 72.0 / 254000.0;

ColourRecord ColourAt(const FillRecord* f, int offset) {
  ColourRecord c;
  ClrRecordLoad(&c, f->bytes + offset);
  return c;
}

// The offset is a percentage along one axis, chosen by bit 0 of the flags: down when set, across
// when clear. An offset of 50 with 254000 across gives 127000, later written as 36 points.
void Offsets(uint16_t flags, int offset, double across, double down, int32_t* ox, int32_t* oy) {
  if (flags & 0x1) {
    *ox = 0;
    *oy = static_cast<int32_t>(offset * down * 0.01);
  } else {
    *ox = static_cast<int32_t>(offset * across * 0.01);
    *oy = 0;
  }
}

}  // namespace

PsVectorPattern PsReadVectorPattern(const FillRecord* f) {
  PsVectorPattern p{};
  p.width = FillGetI32(f, PS_FILL_PATTERN);
  p.height = FillGetI32(f, PS_FILL_PATTERN + 4);
  p.tileWidth = static_cast<int16_t>(FillGetI16(f, PS_FILL_PATTERN + 8));
  p.tileHeight = static_cast<int16_t>(FillGetI16(f, PS_FILL_PATTERN + 10));
  p.offset = static_cast<int16_t>(FillGetI16(f, PS_FILL_PATTERN + 12));
  p.flags = GduGetU16(f->bytes + PS_FILL_PATTERN + 14);
  return p;
}

// The block starts with a 16-bit byte count, which is cut to what the block holds: a count of 20
// in a block of 10 bytes writes 8. Blocks under 2 bytes write nothing, which also keeps the
// unsigned subtraction from wrapping.
void PsEmitRawBlock(PrintJob* job, const void* block, uint32_t size) {
  if (!block || size < 2) return;
  uint16_t n;
  std::memcpy(&n, block, 2);
  if (n > size - 2) n = static_cast<uint16_t>(size - 2);
  PsEmitRaw(job, static_cast<const char*>(block) + 2, n);
}

void PsWriteVectorPatternInfo(PrintJob* job, const PsVectorPattern* p, const PsRect* b) {
  double W = static_cast<double>(b->right) - b->left, H = static_cast<double>(b->top) - b->bottom;
  // Tile sizes are percentages of the bounds: 25 of a width of 254000 is 63500, or 18 points.
  int32_t tw = static_cast<int32_t>(p->tileWidth * W * 0.01), th = static_cast<int32_t>(p->tileHeight * H * 0.01);
  int32_t ox, oy;
  Offsets(p->flags, p->offset, W, H, &ox, &oy);
  PsEmit(job, "/pinfo { (VectPat) %.5lf %.5lf %.5lf %.5lf ", tw * k, th * k, ox * k, oy * k);
  // The scale is the pattern's own size over the bounds; empty bounds give 0 instead of a division
  // by zero.
  float sx = static_cast<float>(W != 0 ? p->width / W : 0), sy = static_cast<float>(H != 0 ? p->height / H : 0);
  PsEmit(job, "[%.5f 0 0 %.5f 0 0] 1 } bd\r\n", sx, sy);
}

int PsBeginVectorPattern(PrintJob* job, const PsVectorPattern* p, const PsRect* b) {
  if (!job || !job->engine || !p || !b) return 1;
  // From here PsInPattern holds, so the groups the caller writes next become procedures of varr.
  // Each call needs a matching PsEndPattern, or later output stays wrapped in braces.
  job->engine->patternDepth++;
  PsEmit(job, "@sax[{(VectPat) ");
  POINT ll{b->left, b->bottom}, ur{b->right, b->top};
  PsEmitPoint(job, &ll, 1.0);
  PsEmitPoint(job, &ur, 1.0);
  PsEmit(job, "[(no description)] _E\r\n");
  PsWriteVectorPatternInfo(job, p, b);
  // The closing brace ends the setup procedure begun with "[{"; the varr array opened next stays
  // open for the drawing.
  PsEmit(job, "/@ep {pop varr @eax} bd}\r\n");
  PsEmit(job, "/varr [\r\n");
  return 1;
}

int PsEndPattern(PrintJob* job) {
  if (!job || !job->engine) return 1;
  // The check keeps the depth from dropping below 0 on an unmatched call.
  if (job->engine->patternDepth > 0) job->engine->patternDepth--;
  // The first bracket closes varr, the second the array begun with @sax.
  PsEmit(job, "] {def}\r\n] @eax\r\n");
  return 1;
}

void PsWriteBitmapPatternInfo(PrintJob* job, const FillRecord* f) {
  // Bitmap tiles are percentages of an inch, not of the bounds: 100 gives 254000, or 72 points.
  int32_t tw = static_cast<int32_t>(FillGetI16(f, PS_BMP_TILEW) * 254000 * 0.01);
  int32_t th = static_cast<int32_t>(FillGetI16(f, PS_BMP_TILEH) * 254000 * 0.01);
  int32_t ox, oy;
  Offsets(GduGetU16(f->bytes + PS_BMP_FLAGS), FillGetI16(f, PS_BMP_OFFSET), 254000, 254000, &ox, &oy);
  HalftoneScreen hs;
  PsReadScreen(f->bytes + PS_BMP_SCREEN, &hs);
  PsEmit(job, " %d O ", hs.overprint ? 1 : 0);
  PsEmitScreenRecord(job, f->bytes + PS_BMP_SCREEN, 'g');
  PsEmit(job, "/pinfo { (BmpPat) %.5lf %.5lf %.5lf %.5lf ", tw * k, th * k, ox * k, oy * k);
  // The factor is 1/254000, so the bitmap's size is written in inches: 254000 becomes 1.0.
  float w = static_cast<float>(FillGetI32(f, PS_BMP_WIDTH) * 3.937007874015748e-6);
  float h = static_cast<float>(FillGetI32(f, PS_BMP_HEIGHT) * 3.937007874015748e-6);
  PsEmit(job, "[%.5f 0 0 %.5f 0 0] 0 } bd\r\n", w, h);
  ColourRecord fore = ColourAt(f, PS_BMP_FORE), back = ColourAt(f, PS_BMP_BACK);
  // The colours are written without their operator, because "sf" and "k" follow by hand to tell
  // the foreground from the background.
  PsEmitColour(job, &fore, FALSE, 0);
  PsEmit(job, "sf\r\n");
  PsEmitColour(job, &back, FALSE, 0);
  PsEmit(job, "k\r\n");
  PsEmit(job, "/$fil 1 def\r\n");
}

int PsWritePatternBits(PrintJob* job, const uint8_t* dib, uint32_t size) {
  if (!dib || size < 40) return 0;
  uint32_t header;
  int32_t width, height;
  std::memcpy(&header, dib, 4);
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  // A negative height only marks the row order; the rows are written as they are stored.
  if (height < 0) height = -height;
  if (header < 40 || header > size || width <= 0 || width > 65535 || height > 65535) return 0;
  uint32_t rowBytes = (static_cast<uint32_t>(width) + 7) / 8;
  // Rows are padded to an even number of bytes: a width of 17 takes 3 bytes and a stride of 4.
  uint32_t stride = (rowBytes + 1) & ~1u;
  // The 8 bytes after the header are the two palette entries. The sum is made in 64 bits so a
  // large bitmap cannot wrap past the size check: a 40-byte header with 8 by 8 pixels needs 40 + 8
  // + 16 = 64.
  uint64_t need = static_cast<uint64_t>(header) + 8 + static_cast<uint64_t>(stride) * height;
  if (need > size) return 0;
  const uint8_t* rows = dib + header + 8;
  PsEmit(job, "[");
  for (int32_t r = 0; r < height; ++r) {
    PsEmit(job, "<");
    // Only the bytes that hold pixels go out; the padding is skipped.
    PsEmitHex(job, rows + static_cast<size_t>(stride) * r, static_cast<int>(rowBytes));
    PsEmit(job, ">\r\n");
    // A new array starts after every 30 rows, but not after the last, so 60 rows make two arrays
    // and no empty third.
    if ((r + 1) % 30 == 0 && r + 1 < height) PsEmit(job, "]\r\n[");
  }
  PsEmit(job, "]\r\n");
  return 1;
}

int PsWriteBitmapPattern(PrintJob* job, const FillRecord* f) {
  if (!job || !f) return 0;
  HmHandle handle = static_cast<HmHandle>(FillGetI32(f, PS_BMP_HANDLE));
  const uint8_t* dib = handle ? static_cast<const uint8_t*>(HmLock(handle, 0)) : nullptr;
  if (!dib) return 0;
  uint32_t size = HmGetSize(handle);
  int32_t width = 0, height = 0;
  // The sizes are read only when the block reaches that far; otherwise they stay 0.
  if (size >= 12) {
    std::memcpy(&width, dib + 4, 4);
    std::memcpy(&height, dib + 8, 4);
  }
  HalftoneScreen hs;
  PsReadScreen(f->bytes + PS_BMP_SCREEN, &hs);
  // Same frame as a vector pattern, but with its braces written out and the pattern depth left
  // alone, so it is closed below without PsEndPattern.
  PsEmit(job, "@sax[{(BmpPat) ");
  PsEmit(job, "0 0 %d %d ", 72, 72);
  PsEmit(job, "[(no description)] _E\r\n");
  PsEmit(job, "%d R\r\n", hs.overprint ? 1 : 0);
  PsEmitScreenRecord(job, f->bytes + PS_BMP_SCREEN, 'G');
  ColourRecord fore = ColourAt(f, PS_BMP_FORE);
  PsEmitColour(job, &fore, TRUE, 0);
  PsWriteBitmapPatternInfo(job, f);
  PsEmit(job, "/@ep {pop varr @eax} bd}\r\n");
  PsEmit(job, "/varr [\r\n");
  PsWritePatternBits(job, dib, size);
  // The height is always written negative, whatever its stored sign: 8 by 8 gives "8 -8".
  PsEmit(job, "{%ld %ld 1 1 ", static_cast<long>(width), -static_cast<long>(height < 0 ? -height : height));
  PsEmit(job, "0 0 %d %d ", 72, 72);
  PsEmit(job, "0 1 0 0 %d %d ", 72, 72);
  XfMatrix identity;
  XfSetIdentity(&identity);
  PsEmitMatrix(job, &identity, FALSE);
  PsEmit(job, "/@daq load @BMP}\r\n");
  PsEmit(job, "] {def}\r\n] @eax\r\n");
  HmUnlock(handle);
  return 0;
}

int PsWritePostScriptFill(PrintJob* job, const FillRecord* f) {
  if (!job || !f) return 0;
  WORD atom = GduGetU16(f->bytes + PS_PSFILL_ATOM);
  // The body belongs to this function, and is freed only after its text has been written.
  HmHandle body = PsProcLibLoadBody(atom);
  const char* text = body ? static_cast<const char*>(HmLock(body, 0)) : nullptr;
  if (!text) {
    if (body) HmFree(body);
    return 0;
  }
  uint32_t size = HmGetSize(body);
  std::string copy;
  uint16_t n;
  std::memcpy(&n, text, 2);
  // The text is copied to give the colour scan a terminated string; a count larger than the block
  // leaves the copy empty.
  if (n <= size - 2) copy.assign(text + 2, n);
  int colour = PsProcTextUsesColour(copy.c_str());
  bool pattern = PsInPattern(job);
  if (pattern) PsEmit(job, "{");
  PsEmitRawBlock(job, text, size);
  HmFree(body);
  PsEmit(job, " 0 O 0 @g ");
  ColourRecord black{};
  black.model = CLR_MODEL_CMYK;
  black.paletteType = PAL_TYPE_CUSTOM;
  black.c[3] = 100;
  PsEmitColour(job, &black, TRUE, 1);
  int count = GduGetU16(f->bytes + PS_PSFILL_COUNT);
  // At most five values are written, and the count passed to @P is cut with them.
  if (count > 5) count = 5;
  for (int i = 0; i < count; ++i) PsEmit(job, "%d ", FillGetI16(f, PS_PSFILL_VALUES + 2 * i));
  char name[150] = "";
  PsProcLibGetName(atom, name);
  const char* bare = name;
  // The slash is written by the format below, so one at the start, or after a single leading
  // character, is dropped: "/Abc" and "x/Abc" both give "Abc".
  if (bare[0] && bare[1] == '/') bare += 2;
  else if (bare[0] == '/') bare += 1;
  // The operands run values, count, colour flag, name: "10 20 2 0 /Abc @P" for two values.
  PsEmit(job, "%d %d /%s @P\r\n", count, colour ? 1 : 0, bare);
  if (pattern) PsEmit(job, "}\r\n");
  return 1;
}
