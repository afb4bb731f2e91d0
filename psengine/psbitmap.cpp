// Bitmap images of the PostScript job.
#include "psengine/psbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/clrcms.h"
#include "color/clrdevice.h"
#include "color/clrhooks.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/pspage.h"
#include "psengine/pspaint.h"
#include "psengine/pspath.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/rtstring.h"

namespace {

// Very nearly 72 / 254000, the ratio PsDrawBitmap writes out the other way round when it is
// playing: a length of 254000 units comes to just under 72 points.
constexpr double kImageToPoints = 0.0002834645565599203;

// The ASCII85 stream of the image being written.
struct Ascii85State {
  // Only the first "carried" bytes count. Between rows there are 0 to 3 of them, because a full
  // group of four is encoded at once.
  uint8_t carry[4];
  int carried = 0;
};
// One stream shared by RowText and PsEmitAscii85, so the rows of two images must not be
// interleaved. A row sent with firstRow set drops whatever an earlier image left in the carry.
Ascii85State g_a85;

// Text on its way to the job: image rows are encoded straight into it and
// go out in large raw writes instead of one formatted write per line (the
// bytes are the same; a write that fails aborts the job as PsEmit does).
class TextBuffer {
 public:
  TextBuffer(PrintJob* job, char* storage, size_t capacity) : job_(job), text_(storage), capacity_(capacity) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  // The row writers used on their own depend on this to send their text, so the storage must
  // outlive the buffer.
  ~TextBuffer() { Flush(); }
  // Room for n more bytes (n no more than the capacity): what waits is
  // written first when they would not fit.
  char* Room(size_t n) {
    // With 4090 of 4096 bytes used, a request for 7 writes the 4090 out and returns the start of
    // the storage. The pointer holds only until the next Room, Put or Flush.
    if (used_ + n > capacity_) Flush();
    return text_ + used_;
  }
  // May be less than Room was asked for, since callers reserve for the longest case, but never
  // more.
  void Commit(size_t n) { used_ += n; }
  void Put(const char* s, size_t n) {
    std::memcpy(Room(n), s, n);
    used_ += n;
  }
  void Flush() {
    // Nothing is reported back from here: the row loops learn of a failed write from the job's
    // abortFlag.
    if (used_) PsEmitRaw(job_, text_, static_cast<int>(used_));
    used_ = 0;
  }

 private:
  PrintJob* job_;
  char* text_;
  size_t capacity_;
  size_t used_ = 0;
};

// The text an image's rows gather before it is written.
constexpr size_t kImageText = 64 * 1024;
// Enough for the short writes of the row writers used on their own.
constexpr size_t kRowText = 4096;

// Two lower-case hexadecimal digits for every byte value.
struct HexPairs {
  char d[512];
  // Byte b has its digits at 2 * b: 0xA7 is 167, so d[334] is 'a' and d[335] is '7'. There is no
  // terminating zero, so the pairs are copied by length.
  constexpr HexPairs() : d() {
    const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
      d[2 * i] = digits[i >> 4];
      d[2 * i + 1] = digits[i & 15];
    }
  }
};
constexpr HexPairs kHexPairs{};

// Hexadecimal: a line end after every 120 digits (60 bytes), the rest of
// the row without one.
void HexText(TextBuffer& out, const uint8_t* bytes, int count) {
  // A row of 130 bytes becomes two full lines of 120 digits and then 20 digits without a line end;
  // a row of exactly 60 bytes does get one. A count of 0 writes nothing.
  for (int i = 0; i < count;) {
    const int n = std::min(60, count - i);
    // Room for the longest piece, 120 digits and the two line end characters.
    char* p = out.Room(122);
    for (int k = 0; k < n; ++k) std::memcpy(p + 2 * k, kHexPairs.d + 2 * bytes[i + k], 2);
    size_t length = 2 * static_cast<size_t>(n);
    if (n == 60) {
      p[length++] = '\r';
      p[length++] = '\n';
    }
    out.Commit(length);
    i += n;
  }
}

// One row of the image's ASCII85 stream: the carry from the row before
// comes first, each 4 bytes become 5 characters, and a line end follows
// once more than 119 characters of this row's line are written.  The last
// row pads what is left over and ends the stream with "~>".
void Ascii85Text(TextBuffer& out, Ascii85State& state, const uint8_t* bytes, int count, bool firstRow,
                 bool lastRow) {
  if (firstRow) state = Ascii85State{};
  // Counted anew for each row, as RowEnd ends the line after every row of an image. Full groups
  // add 5, so the break falls at 120 characters, which is 24 groups or 96 bytes.
  int waiting = 0;
  auto group = [&](const uint8_t* b, int chars) {
    // The first byte is the most significant, and the base 85 digits are taken from the last to
    // the first. Bytes 0 0 0 1 give four '!' and one '"'; four zero bytes are written in full as
    // "!!!!!".
    uint32_t v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    char d[5];
    for (int k = 4; k >= 0; --k) {
      d[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    // Five characters and a possible line end.
    char* p = out.Room(7);
    std::memcpy(p, d, static_cast<size_t>(chars));
    size_t length = static_cast<size_t>(chars);
    waiting += chars;
    if (waiting > 119) {
      p[length++] = '\r';
      p[length++] = '\n';
      waiting = 0;
    }
    out.Commit(length);
  };
  int i = 0;
  // With rows of 6 bytes, the first row writes one group and keeps 2 bytes; the second completes
  // that group with 2 of its own, writes its other 4 directly and keeps none. A row too short to
  // fill the carry writes nothing yet.
  if (state.carried) {
    while (state.carried < 4 && i < count) state.carry[state.carried++] = bytes[i++];
    if (state.carried == 4) {
      group(state.carry, 5);
      state.carried = 0;
    }
  }
  for (; i + 4 <= count; i += 4) group(bytes + i, 5);
  // At most three bytes are left, and the carry is empty whenever any are: a carry still in use
  // means the row was used up above. So it cannot overflow.
  for (; i < count; ++i) state.carry[state.carried++] = bytes[i];
  if (lastRow) {
    // n left over bytes are padded with zeros but written as only n + 1 characters, which tells
    // the reader how many bytes are real: 2 bytes give 3 characters. With an empty carry only the
    // end mark follows.
    if (state.carried) {
      const int n = state.carried;
      for (int k = n; k < 4; ++k) state.carry[k] = 0;
      group(state.carry, n + 1);
      state.carried = 0;
    }
    out.Put("~>", 2);
  }
}

// firstRow and lastRow matter only to ASCII85, which runs on across rows; each hexadecimal row
// stands by itself.
void RowText(TextBuffer& out, const uint8_t* bytes, int count, bool ascii85, bool firstRow, bool lastRow) {
  if (ascii85)
    Ascii85Text(out, g_a85, bytes, count, firstRow, lastRow);
  else
    HexText(out, bytes, count);
}

bool Separations(const PrintJob* job) { return (job->jobOptions & PJ_JOB_SEPARATIONS) != 0; }
// The route is a value within a mask and not a single bit, so it is compared as a whole.
bool ToFile(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSFILE; }
bool ToPrinter(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER; }
// In this state PsDrawBitmap leaves out the header and attributes and writes the size and position
// in terms of the Bbllx, Bblly, Bburx and Bbury names instead of numbers.
bool Playing(const PrintJob* job) { return job->engine && (job->engine->textFlags & 0x4); }

// Must agree with the bytes PsConvertImageRow writes per pixel, because PsDrawBitmap sends comps *
// w bytes of each row. The grey and plate modes have one.
int Components(int mode) { return mode == PS_IMAGE_CMYK ? 4 : mode == PS_IMAGE_RGB ? 3 : 1; }

// The image's preparation: the bounds' rectangle through the transform,
// and the transform from image space to page points.
struct Placement {
  // Kept in drawing units, without the page offset or the scaling that go into toPage. PsDrawPath
  // takes all five points, EmitLink writes the first four as the corners.
  POINT rect[5];
  BYTE nodes[5];
  PsRect box;  // the transformed rectangle's bounds
  XfMatrix toPage;
};

// No transform means the identity. The bounds are copied first because PsSetRectCorners takes them
// through a pointer that is not const.
Placement Place(const PrintJob* job, const PsRect* b, const XfMatrix* transform) {
  Placement p;
  PsRect r = *b;
  PsSetRectCorners(p.rect, p.nodes, &r);
  XfMatrix m;
  if (transform)
    m = *transform;
  else
    XfSetIdentity(&m);
  XfTransformPoints(p.rect, &m, 5);
  RECT bound;
  XfBoundPoints(p.rect, 5, &bound);
  p.box = PsRect{bound.left, bound.top, bound.right, bound.bottom};
  p.toPage = m;
  // The page offset is in drawing units, so it has to be added before the scaling below: a
  // translation of 100000 with an offset of 154000 makes 254000, about 72 points. Adding it
  // afterwards would mix units.
  p.toPage.m[2] += job->pageRect.right;
  p.toPage.m[5] += job->pageRect.top;
  for (double& v : p.toPage.m) v *= kImageToPoints;
  return p;
}

// A white box in place of an image that does not print on this plate.
void WhiteBox(PrintJob* job, const Placement& p) {
  // The colour is CMYK with no component set, that is, no ink. No outline is passed, so just the
  // transformed rectangle is painted.
  FillRecord white{};
  FillSetI16(&white, 0, FILL_UNIFORM);
  ColourRecord c{};
  c.model = CLR_MODEL_CMYK;
  c.paletteType = PAL_TYPE_CUSTOM;
  ClrRecordStore(&c, white.bytes + PS_FILL_COLOUR);
  PsDrawPath(job, 5, p.rect, p.nodes, &white, nullptr, &p.box);
}

// In a pattern this opens an array that PatternTail ends with "@eax", so the row loops go on to
// PatternTail even after a row has failed.
void Header(PrintJob* job, const PsRect* b) {
  PsEmit(job, "@rax ");
  if (PsInPattern(job)) PsEmit(job, "@sax [{");
  POINT lt{b->left, b->top}, rb{b->right, b->bottom};
  PsEmitPoint(job, &lt, 1.0);
  PsEmitPoint(job, &rb, 1.0);
  PsEmit(job, "@E\r\n");
  PsCloseGroup(job);
}

// The operands stand in the order @BMP is given them everywhere here, so the branches that write
// them by hand must keep to it. The bounds go out as left, bottom, right, top, which is not the
// order of PsRect; a and b are the fill and outline flags.
void Operands(PrintJob* job, int w, int h, int bits, int comps, int32_t width, int32_t height, int a, int b,
              const PsRect* r, const XfMatrix* m, const char* proc) {
  PsEmit(job, "%d %d ", w, h);
  PsEmit(job, "%d %d ", bits, comps);
  PsEmit(job, "0 0 %d %d ", width, height);
  PsEmit(job, "%d %d ", a, b);
  PsEmit(job, "%d %d %d %d ", r->left, r->bottom, r->right, r->top);
  PsEmitMatrix(job, m, FALSE);
  PsEmit(job, "/%s load @BMP\r\n", proc);
}

// Row i of the image, counted from its top row.
bool ReadRow(RasterBitmap* row, RasterImage* image, const RasterRect& r, int w, int h, int i) {
  // Raster rows are numbered from the bottom. With bottom 0 and h 100, row 0 of the output reads
  // raster row 99 and row 99 reads raster row 0.
  return RasterImageReadRect(row, 0, 0, w, 1, image, r.left, r.bottom + (h - 1 - i)) != 0;
}

// Holds a single row that is reused for the whole image; the caller frees it with
// RasterFreeBitmap. Its type, not the image's, is what the mode is chosen from.
RasterBitmap* RowBuffer(RasterImage* image, int w) {
  // Paletted rows come as RGB: the writers take no palette indices.
  if (image->header && image->header->type == RASTER_PALETTED) return RasterImageCreateMonoOrRgbBuffer(image, w, 1);
  return RasterImageCreateRowBuffer(image, w, 1);
}

// Inside a pattern each row is a string of the array, and every 30 rows
// start a new array.
void RowEnd(TextBuffer& out, bool pattern, int i, int h) {
  // Row 0 also meets the test, so the first array holds one row and the next ones rows 1 to 30, 31
  // to 60 and so on. The last row opens no new array because PatternTail writes the closing
  // bracket.
  out.Put("\r\n", 2);
  if (pattern) {
    out.Put(">", 1);
    if (i % 30 == 0 && i != h - 1) out.Put("]\r\n[", 4);
  }
}

// After a pattern's rows: the image operands and the end of the group.
void PatternTail(PrintJob* job, int w, int h, int bits, int comps, int32_t width, int32_t height, int a, int b,
                 const PsRect* r, const XfMatrix* m) {
  // In a pattern the rows come before their operands, the reverse of the plain case. The height is
  // passed in positive and negated here.
  PsEmit(job, "]\r\n");
  PsEmit(job, "{");
  Operands(job, w, -h, bits, comps, width, height, a, b, r, m, "@daq");
  PsEmit(job, " @rs\r\n");
  PsEmit(job, "} ] @eax\r\n");
}

// The progress step: each time the row passes another fiftieth.
struct Progress {
  // With 200 rows a step is due at rows 0, 4, 8 and so on. One call takes at most one step, so an
  // image of 10 rows gives 10 steps and not 50.
  int h, next = 0;
  explicit Progress(int rows) : h(rows) {}
  bool Due(int i) {
    if (i * 50 < next * h) return false;
    ++next;
    return true;
  }
};

// Without colour transforms (no colour system set up for the job) the
// rows are converted plainly rather than dropped.
void PlainCmyk(const uint8_t* bgr, int w, uint8_t* cmyk) {
  // Pixels come blue first. The ink common to all three is moved to black: blue 50, green 100, red
  // 200 gives 55, 155, 205, and with black 55 the result is 0, 100, 150, 55.
  for (int x = 0; x < w; ++x) {
    int c = 255 - bgr[3 * x + 2], m = 255 - bgr[3 * x + 1], y = 255 - bgr[3 * x];
    int k = std::min(c, std::min(m, y));
    cmyk[4 * x] = uint8_t(c - k);
    cmyk[4 * x + 1] = uint8_t(m - k);
    cmyk[4 * x + 2] = uint8_t(y - k);
    cmyk[4 * x + 3] = uint8_t(k);
  }
}

void PlainRgb(const uint8_t* cmyk, int w, uint8_t* bgr) {
  for (int x = 0; x < w; ++x) {
    // The reverse of PlainCmyk, again blue first: 0, 100, 150, 55 gives back red 200, green 100,
    // blue 50. Ink sums over 255 are held at 0, as cyan 200 with black 100 would give -45.
    int k = cmyk[4 * x + 3];
    for (int i = 0; i < 3; ++i) bgr[3 * x + 2 - i] = uint8_t(std::max(0, 255 - cmyk[4 * x + i] - k));
  }
}

// An image kept outside the document written as its link comments.
int EmitLink(PrintJob* job, ImageObject* object, int32_t width, int32_t height, const PsRect* bounds,
             const Placement& place) {
  // Starts empty so that there is a valid string whatever ImgGetName does with it.
  char name[260] = "";
  ImgGetName(object, name, sizeof name);
  RasterImage* image = ImgGetImage(object);
  RasterRect r{};
  if (!image || !RasterImageBounds(image, &r)) return 0;
  const int w = r.right - r.left + 1, h = r.top - r.bottom + 1;
  if (w <= 0 || h <= 0) return 0;
  const int bits = RasterImageBitsPerPixel(image);
  // These stand for depths not listed below, such as 24 bits. An 8-bit image counts as colour
  // unless its type is grey; 1 and 4 bits count as not colour.
  int samples = 3, perSample = 8;
  bool colour = true;
  switch (bits) {
    case 1: samples = 1; perSample = 1; colour = false; break;
    case 4: samples = 1; perSample = 4; colour = false; break;
    case 8: samples = 1; perSample = 8; colour = RasterImageType(image) != RASTER_GREY; break;
    case 32: samples = 4; perSample = 8; break;
    default: break;
  }
  // Plates 0 to 3 are the CMYK channels in PsConvertImageRow, so 3 is black. Images without colour
  // go on plates 3 and 5 only, colour images on every plate but 4; otherwise the area is covered
  // in white.
  const int plate = PsGetCurrentPlate(job, job->engine);
  if ((colour && plate == 4) || (!colour && plate != 5 && plate != 3)) {
    WhiteBox(job, place);
    return 0;
  }
  const double sx = std::fabs(static_cast<double>(width)) / w, sy = std::fabs(static_cast<double>(height)) / h;
  // The bounds in image pixels, without sign: for a width of 254000 units over 300 pixels, a bound
  // of 127000 becomes 150. A width or height of 0 makes the division infinite or not a number, and
  // both forms written below replace that with 0.
  const double v[4] = {std::fabs(static_cast<double>(bounds->left)) / sx, std::fabs(static_cast<double>(bounds->top)) / sy,
                       std::fabs(static_cast<double>(bounds->right)) / sx,
                       std::fabs(static_cast<double>(bounds->bottom)) / sy};
  char clean[1100];
  PsCleanDscValue(name, clean, sizeof clean);
  PsEmit(job, "@sv\r\n");
  PsEmit(job, "%s %s\r\n", RtLoadString(13104), clean);
  PsEmit(job, "%s %d %d\r\n", RtLoadString(13105), w, h);
  // Converting a double outside the range of int is undefined, so such values become 0. Others
  // lose their fraction.
  auto whole = [](double d) { return std::isfinite(d) && std::fabs(d) < 2e9 ? static_cast<int>(d) : 0; };
  PsEmit(job, "%s %d %d %d %d\r\n", RtLoadString(13106), whole(v[0]), whole(v[1]), whole(v[2]), whole(v[3]));
  PsEmit(job, "%s %.2f %.2f %.2f %.2f\r\n", RtLoadString(13107), std::isfinite(v[0]) ? v[0] : 0.0,
         std::isfinite(v[1]) ? v[1] : 0.0, std::isfinite(v[2]) ? v[2] : 0.0, std::isfinite(v[3]) ? v[3] : 0.0);
  PsEmit(job, "%s ", RtLoadString(13108));
  for (int i = 0; i < 4; ++i) PsEmitPoint(job, &place.rect[i], 1.0);
  PsEmit(job, "\r\n");
  PsEmit(job, "%s %d %d\r\n", RtLoadString(13113), samples, perSample);
  PsEmit(job, "%s %s\r\n", RtLoadString(13081), RtLoadString(13090));
  PsEmit(job, "%s\r\n", RtLoadString(13082));
  PsEmit(job, "@rs\r\n");
  return 0;
}

}  // namespace

int PsImageMode(const PrintJob* job, int rowType) {
  // The row type gives the first choice: RGB is kept only with PJ_OUT_NOCMS and no separations,
  // otherwise colour goes to CMYK. A CMYK row never gets PS_IMAGE_RGB, which PsConvertImageRow
  // relies on, as that mode reads 3 bytes per pixel.
  int mode;
  if (rowType == RASTER_CMYK)
    mode = PS_IMAGE_CMYK;
  else if (rowType == RASTER_GREY)
    mode = PS_IMAGE_GREY;
  else
    mode = (job->outputOptions & PJ_OUT_NOCMS) && !Separations(job) ? PS_IMAGE_RGB : PS_IMAGE_CMYK;
  // Grey rows keep their mode on every route. For the others grey output is tested first and wins
  // over a plate. Separations with PJ_JOB_SEPCOLOUR stay CMYK, and PsConvertImageRow then clears
  // the other channels.
  if (rowType != RASTER_GREY) {
    int plate = PsGetCurrentPlate(job, job->engine);
    if ((ToFile(job) && (job->layoutOptions & PJ_LAY_BITMAPMODE)) ||
        (!ToFile(job) && plate == 5 && !(job->deviceFlags & PJ_DEV_COLOUR) && (job->outputOptions & 0x20)))
      mode = PS_IMAGE_GREY_FROM;
    else if (Separations(job) && !(job->jobOptions & PJ_JOB_SEPCOLOUR))
      mode = PS_IMAGE_PLATE;
  }
  return mode;
}

int PsConvertImageRow(PrintJob* job, int mode, int rowType, const uint8_t* row, int w, uint8_t* work, uint8_t* out) {
  // Each conversion goes from row to work and from there to out. When ClrConvertRows returns 0 a
  // plain conversion takes its place, so this function returns 0 only for a mode it does not know.
  PaletteContext* ctx = job->colourContext;
  int plate = PsGetCurrentPlate(job, job->engine);
  switch (mode) {
    case PS_IMAGE_GREY:
      std::memcpy(out, row, w);
      return 1;
    case PS_IMAGE_GREY_FROM: {
      const uint8_t* bgr = row;
      if (rowType == RASTER_CMYK) {
        if (!ClrConvertRows(ctx, row, CLR_MODEL_CMYK255, work, CLR_MODEL_RGB, w, 1)) PlainRgb(row, w, work);
        bgr = work;
      }
      // The weights add up to 100, so the result stays within a byte; the fraction is dropped. Red
      // 200, green 100, blue 50 gives 12450 / 100 = 124.
      for (int x = 0; x < w; ++x)
        out[x] = static_cast<uint8_t>((bgr[3 * x + 2] * 30 + bgr[3 * x + 1] * 59 + bgr[3 * x] * 11) / 100);
      return 1;
    }
    case PS_IMAGE_PLATE:
    case PS_IMAGE_CMYK: {
      const uint8_t* cmyk = row;
      if (rowType != RASTER_CMYK) {
        if (!ClrConvertRows(ctx, row, CLR_MODEL_RGB, work, CLR_TARGET_CMYK, w, 1)) PlainCmyk(row, w, work);
        cmyk = work;
      }
      if (mode == PS_IMAGE_PLATE) {
        // A plate outside 0 to 3 takes the black channel. The values are inverted below, so full
        // ink (255) is written as 0.
        int channel = plate >= 0 && plate <= 3 ? plate : 3;
        for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(255 - cmyk[4 * x + channel]);
      } else {
        std::memmove(out, cmyk, 4 * static_cast<size_t>(w));
        // The row stays 4 bytes per pixel with just the plate's own ink in it: on plate 1, 10 20
        // 30 40 becomes 0 20 0 0.
        if ((job->jobOptions & PJ_JOB_SEPCOLOUR) && plate >= 0 && plate <= 3)
          for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
              if (c != plate) out[4 * x + c] = 0;
      }
      return 1;
    }
    case PS_IMAGE_RGB:
      if (!ClrConvertRows(ctx, row, CLR_MODEL_RGB, work, CLR_TARGET_PRINTER, w, 1))
        std::memcpy(work, row, 3 * static_cast<size_t>(w));  // no printer transform: the rows as they are
      // Rows are held blue first, while the output wants red first.
      for (int x = 0; x < w; ++x) {
        out[3 * x] = work[3 * x + 2];
        out[3 * x + 1] = work[3 * x + 1];
        out[3 * x + 2] = work[3 * x];
      }
      return 1;
    default:
      return 0;
  }
}

void PsEmitHex(PrintJob* job, const uint8_t* bytes, int count) {
  char storage[kRowText];
  TextBuffer out(job, storage, sizeof storage);
  HexText(out, bytes, count);
}

void PsEmitAscii85(PrintJob* job, const uint8_t* bytes, int count, BOOL firstRow, BOOL lastRow) {
  char storage[kRowText];
  // Goes out when it leaves scope; bytes that do not fill a group stay in g_a85 for the next call,
  // so rows must be sent in order.
  TextBuffer out(job, storage, sizeof storage);
  Ascii85Text(out, g_a85, bytes, count, firstRow, lastRow);
}

void PsEmitImageRow(PrintJob* job, const uint8_t* bytes, int count, BOOL ascii85, BOOL firstRow, BOOL lastRow) {
  char storage[kRowText];
  TextBuffer out(job, storage, sizeof storage);
  RowText(out, bytes, count, ascii85, firstRow, lastRow);
}

void PsEmitBBoxMatrix(PrintJob* job, const XfMatrix* matrix) {
  // Only the linear part is written as numbers. The translation is left as the names Bbllx and
  // Bblly, so the position is settled when the PostScript runs.
  double m0, m3, m1, m4;
  XfGetLinear(matrix, &m0, &m3, &m1, &m4);
  char a[48], d[48];
  PsFormatMatrixScale(m0, a, sizeof a);
  PsFormatMatrixScale(m4, d, sizeof d);
  PsEmit(job, "[%s %.8f %.8f %s Bbllx Bblly] ", a, m3, m1, d);
}

int PsEmitImageLink(PrintJob* job, ImageObject* object, int32_t width, int32_t height, const PsRect* bounds,
                     const XfMatrix* transform) {
  if (!job || !object || !bounds) return 0;
  PsEmitBatch batch(job);
  return EmitLink(job, object, width, height, bounds, Place(job, bounds, transform));
}

int PsDrawBitmap(PrintJob* job, ImageObject* object, int32_t width, int32_t height, const PsRect* bounds,
                 const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* outline) {
  if (!job || !object || !bounds) return 0;
  PsEmitBatch batch(job);
  Placement place = Place(job, bounds, transform);
  if ((job->outputOptions & PJ_OUT_IMAGELINKS) && ImgIsNamedOnly(object))
    return EmitLink(job, object, width, height, bounds, place);
  RasterImage* image = ImgGetImage(object);
  RasterRect r{};
  if (!image || !RasterImageBounds(image, &r)) return 0;
  int w = r.right - r.left + 1, h = r.top - r.bottom + 1;
  if (w <= 0 || h <= 0) return 0;
  // From here on every way out has to free the row and, if there is a colour context, set its
  // transform variant back to 0.
  RasterBitmap* row = RowBuffer(image, w);
  if (!row) return 0;
  if (job->colourContext) ClrSetTransformVariant(job->colourContext, 1);
  // Taken from the buffer because paletted images are read as converted rows.
  int rowType = row->type;
  int mode = PsImageMode(job, rowType);
  int plate = PsGetCurrentPlate(job, job->engine);
  int result = 1;
  bool colour = rowType != RASTER_GREY;
  // The same plate rule as in EmitLink, with colour judged by the row buffer's type instead of the
  // depth.
  if ((colour && plate == 4) || (!colour && plate != 5 && plate != 3)) {
    WhiteBox(job, place);
    result = 0;
  } else {
    std::vector<uint8_t> work, out;
    std::vector<char> text;
    bool pattern = PsInPattern(job), playing = Playing(job);
    int comps = Components(mode);
    try {
      // Four bytes per pixel cover the widest mode, and work needs that much for a CMYK row in
      // between.
      work.resize(4 * static_cast<size_t>(w) + 16);
      out.resize(4 * static_cast<size_t>(w) + 16);
      text.resize(kImageText);
    } catch (...) {
      // An unreadable image also returns 0; the abort flag tells the two apart and stops the job.
      job->abortFlag = 1;
      RasterFreeBitmap(row);
      if (job->colourContext) ClrSetTransformVariant(job->colourContext, 0);
      return 0;
    }
    if (!playing) {
      Header(job, bounds);
      PsEmitFillAttributes(job, fill);
      PsEmitOutlineAttributes(job, outline);
    }
    if (pattern) {
      PsEmit(job, "{@sv\r\n}[");
    } else if (playing) {
      // The same operands as in Operands, with the size worked out from the box names: a box 144
      // points wide gives 144 * 254000 / 72 = 508000 units. "1 0" are the fill and outline flags,
      // and "0 0" the left and bottom.
      PsEmit(job, "%d %d ", w, -h);
      PsEmit(job, "%d %d ", 8, comps);
      PsEmit(job, "0 0 Bburx Bbllx sub %d mul %d div ", 254000, 72);
      PsEmit(job, "Bbury Bblly sub %d mul %d div\r\n", 254000, 72);
      PsEmit(job, "1 0 0 0 Bburx Bbllx sub %d mul %d div ", 254000, 72);
      PsEmit(job, "Bbury Bblly sub %d mul %d div\r\n", 254000, 72);
      PsEmitBBoxMatrix(job, &place.toPage);
      PsEmit(job, "/@cc load @BMP\r\n");
    } else {
      Operands(job, w, h, 8, comps, width, height, fill ? 1 : 0, outline ? 1 : 0, bounds, &place.toPage, "@cc");
    }
    const bool ascii85 = (job->outputOptions & PJ_OUT_LEVEL2) != 0;
    int bytes = comps * w;
    Progress progress(h);
    // Declared after text, so it is destroyed first and its last flush still has its storage.
    TextBuffer rows(job, text.data(), text.size());
    for (int i = 0; i < h; ++i) {
      if (!ReadRow(row, image, r, w, h, i) ||
          !PsConvertImageRow(job, mode, rowType, row->bits, w, work.data(), out.data())) {
        result = 0;
        break;
      }
      if (pattern) rows.Put("<", 1);
      RowText(rows, out.data(), bytes, ascii85, i == 0, i == h - 1);
      RowEnd(rows, pattern, i, h);
      // Writes happen only when the buffer fills, so a failed one may be noticed several rows
      // after the row it belonged to.
      if (job->abortFlag) {
        result = 0;
        break;
      }
      if (ToPrinter(job) && !playing && progress.Due(i)) {
        // Written out first, so that the rows counted as progress have left the buffer.
        rows.Flush();
        if (PmProgressObjectDone(job)) {
          result = 0;
          break;
        }
      }
    }
    // PatternTail writes through PsEmit and not through this buffer, so the waiting rows must go
    // first or they would land after their own tail. The abort flag is read again because this
    // write can fail too.
    rows.Flush();
    if (job->abortFlag) result = 0;
    if (pattern) PatternTail(job, w, h, 8, comps, width, height, fill ? 1 : 0, outline ? 1 : 0, bounds, &place.toPage);
  }
  RasterFreeBitmap(row);
  if (job->colourContext) ClrSetTransformVariant(job->colourContext, 0);
  return result;
}

int PsDrawMonoBitmap(PrintJob* job, ImageObject* object, int32_t width, int32_t height, const PsRect* bounds,
                     const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* foreground) {
  if (!job || !object || !bounds) return 0;
  PsEmitBatch batch(job);
  Placement place = Place(job, bounds, transform);
  if ((job->outputOptions & PJ_OUT_IMAGELINKS) && ImgIsNamedOnly(object))
    return EmitLink(job, object, width, height, bounds, place);
  RasterImage* image = ImgGetImage(object);
  RasterRect r{};
  if (!image || !RasterImageBounds(image, &r)) return 0;
  // Tested before anything is written, so an image of another depth leaves no trace in the output.
  if (RasterImageBitsPerPixel(image) != 1) return 1;
  int w = r.right - r.left + 1, h = r.top - r.bottom + 1;
  if (w <= 0 || h <= 0) return 0;
  RasterBitmap* row = RasterImageCreateRowBuffer(image, w, 1);
  if (!row) return 0;
  bool fg = foreground && (foreground->flags & 0x7) != OUTLINE_NONE;
  bool pattern = PsInPattern(job);
  // The background has to be painted before the image, which covers it only where bits are clear.
  PsDrawPath(job, 5, place.rect, place.nodes, fill, nullptr, &place.box);
  Header(job, bounds);
  // Without a visible foreground no colour is set, and the flag passed to @BMP is 0.
  if (fg) {
    PsOpenGroup(job);
    PsEmit(job, " 0 J 0 j [] 0 d ");
    PsEmit(job, "%d R ", PsOutlineOverprint(foreground));
    PsEmitScreenRecord(job, PsOutlineScreen(foreground), 'G');
    PsEmitColour(job, &foreground->colour, FALSE, 0);
    PsEmit(job, "sf \r\n");
    PsCloseGroup(job);
  }
  if (pattern) {
    PsEmit(job, "{@sv\r\n}[");
  } else {
    PsEmit(job, "%d %d ", w, h);
    PsEmit(job, "%d %d ", 1, 1);
    PsEmit(job, "0 0 %d %d ", width, height);
    PsEmit(job, "0 %d ", fg ? 1 : 0);
    PsEmit(job, "%d %d %d %d ", bounds->left, bounds->bottom, bounds->right, bounds->top);
    PsEmitMatrix(job, &place.toPage, FALSE);
    PsEmit(job, "/@cc load @BMP\r\n");
  }
  // Rounded up to whole bytes: 10 pixels take 2. The loop then keeps only the used bits of the
  // last byte: 10 % 8 is 2, and the low byte of 0xFF00 >> 2 is 0xC0, its two highest bits.
  int bytes = (w + 7) / 8;
  int result = 1;
  Progress progress(h);
  std::vector<char> text;
  try {
    text.resize(kImageText);
  } catch (...) {
    job->abortFlag = 1;
    RasterFreeBitmap(row);
    return 0;
  }
  TextBuffer rows(job, text.data(), text.size());
  for (int i = 0; i < h; ++i) {
    if (!ReadRow(row, image, r, w, h, i)) {
      result = 0;
      break;
    }
    // The bits past the width are left as they are in the buffer: cleared,
    // so that a file is the same every time it is written.
    if (w % 8) row->bits[bytes - 1] = static_cast<uint8_t>(row->bits[bytes - 1] & (0xFF00 >> (w % 8)));
    if (pattern) rows.Put("<", 1);
    // 1-bit rows are written in hexadecimal whatever PJ_OUT_LEVEL2 says, and go out as read, with
    // no colour conversion.
    HexText(rows, row->bits, bytes);
    RowEnd(rows, pattern, i, h);
    if (job->abortFlag) {
      result = 0;
      break;
    }
    if (ToPrinter(job) && progress.Due(i)) {
      rows.Flush();
      PmProgressObjectDone(job);
    }
  }
  // As in PsDrawBitmap, the rows must be out before PatternTail writes past the buffer.
  rows.Flush();
  if (job->abortFlag) result = 0;
  if (pattern) PatternTail(job, w, h, 1, 1, width, height, fill ? 1 : 0, fg ? 1 : 0, bounds, &place.toPage);
  RasterFreeBitmap(row);
  return result;
}
