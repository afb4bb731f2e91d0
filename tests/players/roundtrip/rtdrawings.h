// The drawings of the round-trip tests, how they are written, played and
// compared, and the fixture that starts the font manager for the text ones.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bmfrecord.h"
#include "bmfwriter.h"
#include "roundtrip/rtrecord.h"
#include "fontman/fmmetrics.h"
#include "tests/fontman/fmfixture.h"
#include "color/clrmodel.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdupath.h"
#include "players/bmfplay.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "raster/rbpalette.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxentry.h"

namespace rtd {

using rt::Call;
using rt::Near;
using rt::SameStyle;
using rt::Target;

// Compares a played call with the expected one; the kind decides which fields count. Positions may
// differ by 254, one file unit. The ASSERT macros return from this function alone, so a caller's
// loop goes on to its next call and reports that too.
inline void SameCall(const Call& a, const Call& b, const std::string& what) {
  ASSERT_EQ(a.kind, b.kind) << what;
  // Bitmaps are compared without a style; their image type and rows are checked at the end
  // instead.
  if (a.kind != "bitmap") SameStyle(a, b, what + " " + a.kind);
  if (a.kind == "path") {
    ASSERT_EQ(a.p.size(), b.p.size()) << what;
    for (size_t i = 0; i < a.p.size(); ++i) {
      Near(a.p[i].x, b.p[i].x, 254, what + " x" + std::to_string(i));
      Near(a.p[i].y, b.p[i].y, 254, what + " y" + std::to_string(i));
      // The top two bits tell moves, lines and curve points apart, as in HolePath's 0x00, 0x40,
      // 0x80 and 0xC0. The remaining bits may change on the way through the file, except for 0x08,
      // which is compared on nodes that are not moves.
      EXPECT_EQ(a.t[i] & 0xC0, b.t[i] & 0xC0) << what << " node " << i;
      if (!PathIsMove(a.t[i])) EXPECT_EQ(a.t[i] & 0x08, b.t[i] & 0x08) << what << " node " << i;
    }
  } else if (a.kind == "rect" || a.kind == "ellipse") {
    ASSERT_EQ(a.v.size(), b.v.size());
    const bool rect = a.kind == "rect";
    for (size_t i = 0; i < a.v.size(); ++i) {
      // The values stand in the order of the draw call's numbers: for a rectangle value 5 is the
      // angle, for an ellipse 4, 5 and 7 are angles and 6 is the kind, which must match exactly. A
      // full turn is 360000000, so the 100000 allowed for angles is a tenth of a degree.
      const bool angle = rect ? i == 5 : (i == 4 || i == 5 || i == 7);
      const bool kind = !rect && i == 6;
      if (kind) EXPECT_EQ(a.v[i], b.v[i]) << what;
      else Near(a.v[i], b.v[i], angle ? 100000 : 254, what + " value " + std::to_string(i));
    }
  } else if (a.kind == "text") {
    EXPECT_EQ(a.codes, b.codes) << what;
    ASSERT_EQ(a.p.size(), b.p.size()) << what;
    for (size_t i = 0; i < a.p.size(); ++i) {
      Near(a.p[i].x, b.p[i].x, 254, what + " char x" + std::to_string(i));
      Near(a.p[i].y, b.p[i].y, 254, what + " char y" + std::to_string(i));
    }
    EXPECT_EQ(a.v[0], b.v[0]) << what << " face";
    EXPECT_EQ(a.v[1], b.v[1]) << what << " style";
    Near(a.v[2], b.v[2], 254, what + " size");
    // Brings both angles into 0 to 359999999 first, because % keeps the sign: -30000000 becomes
    // 330000000 and so equals the same turn written as a positive angle.
    Near(((a.v[3] % 360000000) + 360000000) % 360000000, ((b.v[3] % 360000000) + 360000000) % 360000000, 100000,
         what + " angle");
  } else if (a.kind == "bitmap") {
    EXPECT_EQ(a.v[0], b.v[0]) << what << " kind";
    for (size_t i = 1; i < a.v.size(); ++i) Near(a.v[i], b.v[i], 254, what + " corner");
    EXPECT_EQ(a.imageType, b.imageType) << what;
    // Pixel rows must come back exactly, whichever way the bitmap was written.
    EXPECT_EQ(a.rows, b.rows) << what;
  }
}

// ---------------------------------------------------------------------------
// The drawings

struct Drawing {
  // More than a label: IsText looks for "text" in it, and the rewrite test picks the keyword it
  // expects by "per-character" and "boxed". Renaming a drawing can change what is checked.
  const char* name;
  // Applied by the tests on top of the defaults, before the drawing is written.
  std::function<void(BmfGenOptions*)> options;
  // Runs more than once per test, on writing and on recording devices, so it has to give the same
  // calls each time and release what it creates.
  std::function<void(UdxDeviceHandle*)> draw;
};

inline FillRecord UniformFill(int c, int m, int y, int k) { return bmfw::Uniform(bmfw::Cmyk(c, m, y, k)); }

// The style just points at the caller's records, which need to live until f returns. A null fill
// or outline means that the drawing has none.
inline void Styled(UdxDeviceHandle* h, FillRecord* fill, OutlineRecord* outline,
            const std::function<void(UdxDeviceHandle*, UdxStyle*)>& f) {
  UdxStyle style{fill, outline, nullptr, 0, 0};
  f(h, &style);
}

// A path with a curve and a square hole.
inline void HolePath(UdxDeviceHandle* h, UdxStyle* s) {
  // Points 0 to 6 are the outer shape, whose right side is one curve from (508000, 0) to (508000,
  // 508000) with points 2 and 3 as its controls. Points 7 to 11 are the hole, running the other
  // way round. Each part ends by repeating its first point, with type 0x48. The two arrays must
  // stay equally long and match the count of 12 passed below.
  const POINT p[] = {{0, 0},           {508000, 0},      {635000, 127000}, {635000, 381000}, {508000, 508000},
                     {0, 508000},      {0, 0},           {127000, 127000}, {127000, 381000}, {381000, 381000},
                     {381000, 127000}, {127000, 127000}};
  const BYTE t[] = {0x08, 0x40, 0xC0, 0xC0, 0x80 | 0x10, 0x40, 0x48, 0x08, 0x40, 0x40, 0x40, 0x48};
  UdxDrawPath(h, s, 12, p, t, nullptr, nullptr);
}

// Depths other than 1 and 24 make a grey image. The caller owns the result and hands it to
// ImgRelease; null means that it could not be created.
inline ImageObject* TestImage(int bits, int width, int height) {
  ImageObject* image = nullptr;
  if (bits == 1) image = ImgCreate(RASTER_MONO, nullptr, width, height, 0, 0);
  else if (bits == 24) image = ImgCreate(RASTER_RGB, nullptr, width, height, 0, 0);
  else image = ImgCreate(RASTER_GREY, nullptr, width, height, 0, 0);
  if (!image) return nullptr;
  RasterImage* ri = ImgGetImage(image);
  // Bytes that hold pixels, then the row length rounded up to 4 bytes. At a width of 37 this gives
  // 5 and 8 for 1 bit, 37 and 40 for 8 bits, 111 and 112 for 24 bits.
  const int rowBytes = (width * bits + 7) / 8;
  const int stride = (rowBytes + 3) / 4 * 4;
  // Starts at zero so that the padding after rowBytes, which the loop leaves alone, has a fixed
  // value. In row 2 at 24 bits, bytes 0 to 54 are 0x22, a run, and from byte 55 on the value moves
  // by 37 per byte, starting with 9.
  std::vector<uint8_t> rows(static_cast<size_t>(stride * height), 0);
  // Not symmetric: every row and column differs, runs and literals mixed.
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < rowBytes; ++i)
      rows[static_cast<size_t>(y * stride + i)] = static_cast<uint8_t>(i < rowBytes / 2 ? 0x11 * y : (i * 37 + y * 11));
  RasterImageWritePixels(ri, bits, stride, 0, 0, width, height, rows.data());
  return image;
}

// A width of 37 is no multiple of 8, so at 1 bit the last byte of a row is used in part. The
// placement gives each pixel 2540 x 2540 units, with the bottom below the top because y grows
// upwards.
inline void DrawImage(UdxDeviceHandle* h, int bits) {
  ImageObject* image = TestImage(bits, 37, 5);
  ASSERT_NE(image, nullptr);
  const RasterRect placement{25400, 127000, 25400 + 254 * 370, 127000 - 254 * 50};
  ImgDrawOnDevice(h, image, &placement);
  ImgRelease(image);
}

// Stays -1 until BmfRoundTrip::SetUp stores the face. DrawText reads it when a drawing runs, not
// when Drawings builds the list.
inline int g_sans = -1;

// A text of the sans face at (x, y) under a turn, the characters laid out
// by the font's kerned advances (as a reader lays out a text line).
inline void DrawText(UdxDeviceHandle* h, const char* text, int32_t size, int32_t x, int32_t y, int32_t turn) {
  // The text needs at least one character, since at[0] is set without a check.
  const int n = static_cast<int>(std::strlen(text));
  std::vector<uint16_t> codes(text, text + n);
  std::vector<POINT> at(static_cast<size_t>(n));
  // Measured with the font turned as the reader selects it.
  FontHandle font = FmSelectFace(nullptr, g_sans, FM_STYLE_REGULAR, size, nullptr, turn, FALSE);
  // A failed ASSERT leaves this function alone: nothing is drawn, and the calling test goes on
  // with the failure recorded.
  ASSERT_NE(font, 0);
  at[0] = {0, 0};
  // Each position adds the advance measured for the pair of the previous and the current
  // character, so the kerning of "AV" in "Halvo AV" ends up in the x of the V. All positions stay
  // at y = 0; the turn and the place come in through the matrix.
  for (int i = 1; i < n; ++i) {
    LONG advance = 0;
    ASSERT_TRUE(FmMeasureRun(font, codes[i - 1], codes[i], &advance));
    at[i] = {at[i - 1].x + advance, 0};
  }
  // The font served for measuring only; the draw call names the face, style and size itself.
  FmReleaseFont(font);
  XfMatrix m;
  XfSetIdentity(&m);
  if (turn) XfRotate(&m, turn);
  XfTranslate(&m, x, y);
  FillRecord f = UniformFill(0, 0, 0, 100);
  UdxStyle style{&f, nullptr, nullptr, 0, 0};
  UdxDrawWideText(h, &style, g_sans, FM_STYLE_REGULAR, size, 0, &m, at.data(), codes.data(), n, nullptr);
}

// Builds a new list on each call. A new entry is picked up by the tests that loop over the list,
// so it has to survive writing, playing and a second writing within SameCall's tolerances.
inline std::vector<Drawing> Drawings() {
  std::vector<Drawing> d;
  auto none = [](BmfGenOptions*) {};
  d.push_back({"hole path", none, [](UdxDeviceHandle* h) {
                 FillRecord f = UniformFill(0, 100, 50, 0);
                 OutlineRecord o = bmfw::Solid(2540, bmfw::Cmyk(0, 0, 0, 100));
                 o.joinStyle = 1;
                 o.capStyle = 2;
                 Styled(h, &f, &o, HolePath);
               }});
  d.push_back({"outline behind, no fill", none, [](UdxDeviceHandle* h) {
                 OutlineRecord o = bmfw::Solid(5080, bmfw::Cmyk(100, 0, 0, 0));
                 // Added to the flags that the solid outline already has, whereas the dashed
                 // outline further down replaces them.
                 o.flags |= OUTLINE_BEHIND;
                 Styled(h, nullptr, &o, HolePath);
               }});
  d.push_back({"rectangles", none, [](UdxDeviceHandle* h) {
                 FillRecord f = UniformFill(20, 40, 60, 10);
                 Styled(h, &f, nullptr, [](UdxDeviceHandle* h, UdxStyle* s) {
                   UdxDrawRectangle(h, s, 254000, 127000, 508000, 254000, 0, 0, nullptr, nullptr);
                   UdxDrawRectangle(h, s, -254000, 127000, 254000, 127000, 25400, 30000000, nullptr, nullptr);
                 });
               }});
  d.push_back({"ellipses, arcs and pies", none, [](UdxDeviceHandle* h) {
                 FillRecord f = UniformFill(0, 0, 100, 0);
                 OutlineRecord o = bmfw::Solid(762, bmfw::Cmyk(0, 0, 0, 100));
                 Styled(h, &f, &o, [](UdxDeviceHandle* h, UdxStyle* s) {
                   UdxDrawEllipse(h, s, 0, 0, 254000, 127000, 0, 0, 0, 0, nullptr, nullptr);
                   // An arc from 10 to 200 degrees of kind 1, turned by 45 degrees. With kinds 0
                   // and 2 around it, the three calls cover the values that SameCall compares
                   // exactly.
                   UdxDrawEllipse(h, s, 0, 0, 254000, 127000, 10000000, 200000000, 1, 45000000, nullptr, nullptr);
                   UdxDrawEllipse(h, s, 0, 0, 254000, 254000, 90000000, 180000000, 2, 0, nullptr, nullptr);
                 });
               }});
  d.push_back({"dashed outline", none, [](UdxDeviceHandle* h) {
                 OutlineRecord o = bmfw::Solid(2540, bmfw::Cmyk(0, 100, 0, 0));
                 o.flags = OUTLINE_DASHED;
                 // The count must match the number of dash entries filled in below.
                 o.dashCount = 4;
                 o.dashes[0] = 4;
                 o.dashes[1] = 2;
                 o.dashes[2] = 1;
                 o.dashes[3] = 2;
                 Styled(h, nullptr, &o, HolePath);
               }});
  d.push_back({"fountain fills", [](BmfGenOptions* o) { o->fountainFills = 1; },
               [](UdxDeviceHandle* h) {
                 // Each subtype fills its own HolePath, so this one drawing yields several calls,
                 // compared one by one. The angle, centre and edge values are set to something
                 // other than zero, so that losing one can show.
                 for (int subtype = 1; subtype <= 4; ++subtype) {
                   FillRecord f = bmfw::Fountain(bmfw::Cmyk(0, 0, 0, 100), bmfw::Cmyk(100, 0, 0, 0), subtype);
                   FillSetI32(&f, FOUNT_OFF_ANGLE, 30000000);
                   FillSetI32(&f, FOUNT_OFF_CENTREX, 10);
                   FillSetI32(&f, FOUNT_OFF_CENTREY, -20);
                   FillSetI16(&f, FOUNT_OFF_EDGEPAD, 5);
                   Styled(h, &f, nullptr, HolePath);
                 }
               }});
  d.push_back({"two-colour pattern fill", [](BmfGenOptions* o) { o->monoBitmapFills = 1; },
               [](UdxDeviceHandle* h) {
                 // A packed 1-bit DIB of 8 x 2 pixels in handle memory.
                 const DWORD size = 40 + 8 + 8;
                 HmHandle dib = HmAlloc(1, 0, size);
                 uint8_t* b = static_cast<uint8_t*>(HmLock(dib, 0));
                 // Clearing the block also settles the fields not set below, such as the
                 // compression, where 0 means uncompressed, and both palette entries.
                 std::memset(b, 0, size);
                 GduPutI32(b, 40);
                 GduPutI32(b + 4, 8);
                 GduPutI32(b + 8, 2);
                 GduPutI16(b + 12, 1);
                 GduPutI16(b + 14, 1);
                 // The pixels start at 40 + 8 = 48 and the second row at 52. With a positive
                 // height the rows are stored bottom first, so 0xF0 is the lower one.
                 b[48] = 0xF0;
                 b[52] = 0x3C;
                 HmUnlock(dib);
                 FillRecord f = bmfw::OfType(FILL_MONOBITMAP1);
                 // The fill holds just the handle, so the memory must stay allocated until Styled
                 // has returned and is freed after it.
                 FillSetI32(&f, 4, static_cast<int32_t>(dib));
                 FillSetI32(&f, 8, 25400);
                 FillSetI32(&f, 12, 12700);
                 FillSetI16(&f, 16, 10);
                 FillSetI16(&f, 18, 20);
                 const ColourRecord fg = bmfw::Cmyk(0, 0, 0, 100), bg = bmfw::Cmyk(0, 100, 100, 0);
                 ClrRecordStore(&fg, f.bytes + 24);
                 ClrRecordStore(&bg, f.bytes + 36);
                 Styled(h, &f, nullptr, HolePath);
                 HmFree(dib);
               }});
  d.push_back({"no fill and no outline", none, [](UdxDeviceHandle* h) {
                 // Passes a fill record of type FILL_NONE, where the drawing with the outline
                 // behind passes no fill at all, and a black outline with it.
                 FillRecord f = bmfw::OfType(FILL_NONE);
                 OutlineRecord o = bmfw::Solid(2540, bmfw::Cmyk(0, 0, 0, 100));
                 Styled(h, &f, &o, [](UdxDeviceHandle* h, UdxStyle* s) {
                   UdxDrawRectangle(h, s, 0, 0, 25400, 25400, 0, 0, nullptr, nullptr);
                 });
               }});
  d.push_back({"groups", none, [](UdxDeviceHandle* h) {
                 FillRecord f = UniformFill(0, 0, 0, 30);
                 UdxBeginGroup(h);
                 Styled(h, &f, nullptr, HolePath);
                 UdxEndGroup(h);
               }});
  d.push_back({"text line", none, [](UdxDeviceHandle* h) { DrawText(h, "Halvo AV", 25400 * 2, 254000, 127000, 0); }});
  d.push_back({"turned text line", none,
               [](UdxDeviceHandle* h) { DrawText(h, "Turn", 25400, 254000, 127000, 30000000); }});
  d.push_back({"per-character text", [](BmfGenOptions* o) { o->exactText = 1; },
               [](UdxDeviceHandle* h) { DrawText(h, "Exact", 25400, 127000, 254000, 0); }});
  d.push_back({"boxed text", [](BmfGenOptions* o) { o->text = 0; },
               [](UdxDeviceHandle* h) { DrawText(h, "Boxed", 25400 * 3, 0, 0, 0); }});
  // The lambdas capture bits by value, because they run long after this loop has moved on.
  for (int bits : {1, 8, 24}) {
    d.push_back({"image rle", none, [bits](UdxDeviceHandle* h) { DrawImage(h, bits); }});
    d.push_back({"image plain", [](BmfGenOptions* o) { o->compressedBitmaps = 0; },
                 [bits](UdxDeviceHandle* h) { DrawImage(h, bits); }});
    d.push_back({"image raw", [](BmfGenOptions* o) { o->binaryBitmaps = 1; },
                 [bits](UdxDeviceHandle* h) { DrawImage(h, bits); }});
  }
  return d;
}

// Writes the drawing through type 10 into a memory file; the text.
inline std::string Write(const Drawing& d, const BmfGenOptions& options) {
  // The options have to be in the writer before Open. An empty text means that the device could
  // not be opened.
  bmfw::Writer w;
  w.options = options;
  UdxDeviceHandle* h = w.Open();
  if (!h) return "";
  d.draw(h);
  return w.Close();
}

// Plays a text into a new writer, so the result is the file as the player's own calls produce it.
// Comparing it with its source shows what a round trip changes.
inline std::string Replay(const std::string& text, const BmfGenOptions& options) {
  bmfw::Writer w;
  w.options = options;
  UdxDeviceHandle* h = w.Open();
  if (!h) return "";
  BmfText file(text);
  BmfPlay(h, file.h);
  return w.Close();
}

// Draws straight onto the recording device, with no file between, which gives the calls that
// playback is measured against.
inline std::vector<Call> Direct(const Drawing& d) {
  Target target;
  d.draw(target.h);
  return target.calls;
}

// The result of the play is stored through the pointer, which must not be null. The calls are
// copied out before the recording device goes away.
inline std::vector<Call> Played(const std::string& text, uint16_t* result) {
  Target target;
  BmfText file(text);
  BmfPlay(target.h, file.h);
  *result = BmfLastPlayResult();
  return target.calls;
}

class BmfRoundTrip : public FontManagerTest {
 protected:
  void SetUp() override {
    // The base class goes first, as sans_ is read from it right after.
    FontManagerTest::SetUp();
    g_sans = sans_;
  }
};

// Goes by the name alone. The rewrite test compares such drawings from the second writing on,
// since playback turns a line of text into positions per character.
inline bool IsText(const Drawing& d) { return std::strstr(d.name, "text") != nullptr; }

}  // namespace rtd
