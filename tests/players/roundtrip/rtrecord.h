// The recording back end of the round-trip tests and the comparison of what
// it received.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmfwriter.h"
#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace rt {

// ---------------------------------------------------------------------------
// A recording back end

struct Call {
  // Tells which drawing call was made and so how v is laid out. Paths, groups and group ends leave
  // v empty and keep what they have in the other members.
  std::string kind;
  bool hasFill = false;
  FillRecord fill{};
  bool hasOutline = false;
  OutlineRecord outline{};
  std::vector<POINT> p;
  std::vector<BYTE> t;
  std::vector<int64_t> v;
  // Bits per pixel of the bitmap, not a type code. It stays 0, with no rows, when the image yields
  // no bitmap.
  int32_t imageType = 0;
  std::vector<std::string> rows;  // top row first, hex
  std::vector<uint16_t> codes;     // text: the characters; p their positions under the transform
};

class Recorder : public UdxDriver {
 public:
  // Static because the device layer builds the recorder through a maker, so a test has no recorder
  // object to ask. The pointer is borrowed from the living Target. While it is null, Add drops
  // calls.
  static std::vector<Call>* calls;
  explicit Recorder(UdxDeviceHandle* owner) : UdxDriver(owner) {}
  UdxDevice* CloneOnto(UdxDevice* target) override { return target; }
  // The capabilities the generator device lacks are missing here too, so
  // that the factory puts the same filters in front of both (they turn
  // rectangles and ellipses into paths, and clip).
  int32_t QueryCapability(int32_t capability, const void*) override {
    switch (capability) {
      case UDX_CAP_CLIP_REGIONS:
      case UDX_CAP_TEXT_FILLS:
      case UDX_CAP_MASKED_BITMAPS:
      case UDX_CAP_GLYPH_RUNS: return 0;
      default: return 1;
    }
  }
  int32_t IsValid() override { return 1; }
  int32_t IsVisible(const RECT*) override { return 1; }
  // The player draws only on a device that takes its procedure player.
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* p, UdxProcedurePlayer* old) override {
    // The previous player is handed out before the new one replaces it. A null p leaves the stored
    // one as it is, so the call then serves as a query.
    if (old) *old = player_;
    if (p) player_ = *p;
    return 1;
  }
  UdxProcedurePlayer player_{};

  static Call Styled(const char* kind, const UdxStyle* s) {
    Call c;
    c.kind = kind;
    // A null style, or one without a fill, leaves hasFill false. SameStyle treats that the same as
    // a fill of type FILL_NONE.
    if (s && s->fill) {
      c.hasFill = true;
      FillRecordCopy(&c.fill, s->fill);
    }
    if (s && s->outline) {
      c.hasOutline = true;
      c.outline = *s->outline;
    }
    return c;
  }
  static void Add(Call c) {
    if (calls) calls->push_back(std::move(c));
  }
  int32_t DrawPath(const UdxStyle* s, int32_t n, const POINT* p, const BYTE* t, const RECT*, RECT*) override {
    Call c = Styled("path", s);
    c.p.assign(p, p + n);
    c.t.assign(t, t + n);
    Add(std::move(c));
    return 0;
  }
  int32_t DrawRectangle(const UdxStyle* s, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius,
                        int32_t rotation, const RECT*, RECT*) override {
    Call c = Styled("rect", s);
    c.v = {cx, cy, w, h, radius, rotation};
    Add(std::move(c));
    return 0;
  }
  int32_t DrawEllipse(const UdxStyle* s, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a0, int32_t a1,
                      int32_t pie, int32_t rotation, const RECT*, RECT*) override {
    Call c = Styled("ellipse", s);
    c.v = {cx, cy, w, h, a0, a1, pie, rotation};
    Add(std::move(c));
    return 0;
  }
  int32_t DrawBitmap(const UdxStyle* s, ImageObject* image, int32_t kind, const RECT* r, const XfMatrix* m,
                     const RECT*, int32_t, int32_t) override {
    Call c = Styled("bitmap", s);
    POINT corners[2] = {{r->left, r->top}, {r->right, r->bottom}};
    // Two opposite corners are enough for moves, scales and mirrorings. Under a rotation they are
    // the ends of the turned diagonal, not a bounding box.
    if (m) XfTransformPoints(corners, m, 2);
    c.v = {kind, corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    RasterImage* main = ImgGetImage(image);
    RasterBitmap* b = main ? RasterImageGetBitmap(main) : nullptr;
    if (b) {
      c.imageType = b->bitsPerPixel;
      // Bytes that hold pixels, rounded up: 10 pixels at 1 bit give (10 + 7) / 8 = 2. The padding
      // up to the stride is left out, so its content can't make two equal images differ.
      const int bytes = (b->width * b->bitsPerPixel + 7) / 8;
      // The last row in memory is the top of the picture, so walking backwards stores the top row
      // first.
      for (int y = b->height - 1; y >= 0; --y) {
        std::string row;
        char buf[4];
        for (int i = 0; i < bytes; ++i) {
          snprintf(buf, sizeof buf, "%02x", b->bits[static_cast<size_t>(y) * b->stride + i]);
          row += buf;
        }
        c.rows.push_back(row);
      }
      // The bitmap obtained above is released here, so the hex rows must be complete by now.
      RasterFreeBitmap(b);
    }
    Add(std::move(c));
    return 0;
  }
  int32_t DrawWideText(const UdxStyle* s, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* m, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT*) override {
    Call c = Styled("text", s);
    int32_t n = count;
    // A negative count means the codes end with a zero, which is not recorded. A count of 0
    // records an empty text.
    if (n < 0) {
      n = 0;
      while (codes[n]) ++n;
    }
    c.codes.assign(codes, codes + n);
    c.p.assign(positions, positions + n);
    XfMatrix identity;
    XfSetIdentity(&identity);
    const XfMatrix& xf = m ? *m : identity;
    // Positions are stored after the transform, so it doesn't matter how a move is shared out: a
    // matrix moving by 100 with a position of 0 records the same point as the identity with a
    // position of 100.
    XfTransformPoints(c.p.data(), &xf, n);
    // The style keeps its low 18 bits; higher ones don't take part in a comparison. The matrix's
    // rotation is added to the text's own angle, so either may carry the turn. The sum is not
    // wrapped: 350 and 20 degrees give 370, not 10.
    c.v = {face, static_cast<int64_t>(styleWord & 0x3FFFFu), size, angle + XfGetRotation(&xf)};
    Add(std::move(c));
    return 0;
  }
  int32_t BeginGroup() override {
    Add(Call{"group"});
    return 0;
  }
  int32_t EndGroup() override {
    Add(Call{"endgroup"});
    return 0;
  }
};
inline std::vector<Call>* Recorder::calls = nullptr;

// A device layer with the recorder as type 12 and the generator as type 10.
struct Target {
  static UdxDevice* Make(int32_t, UdxDeviceHandle* owner, void*) { return new Recorder(owner); }
  // The maker that was registered before, put back by the destructor for whatever runs next.
  UdxBackEndMaker old;
  UdxDeviceHandle* h;
  std::vector<Call> calls;
  Target() {
    // Must come before UdxCreateDevice, which reaches the Recorder through this registration.
    old = UdxRegisterBackEnd(UDX_DEVICE_CALLBACK, &Make);
    BmfRegisterDevice();
    UdxStartup();
    h = UdxCreateDevice(UDX_DEVICE_CALLBACK, nullptr);
    // Stores the address of a member, so a Target must not be copied or moved, and two must not be
    // alive at once. Calls made while the device is created go unrecorded.
    Recorder::calls = &calls;
  }
  ~Target() {
    // Cleared first, so that nothing drawn while the device is torn down lands in the list.
    Recorder::calls = nullptr;
    UdxDestroyDevice(h);
    UdxShutdown();
    UdxRegisterBackEnd(UDX_DEVICE_CALLBACK, old);
  }
};

// ---------------------------------------------------------------------------
// Comparison

inline void Near(int64_t a, int64_t b, int64_t tolerance, const std::string& what) {
  EXPECT_LE(std::llabs(a - b), tolerance) << what << ": " << a << " vs " << b;
}

inline ColourRecord Percent(const ColourRecord& c) {
  ColourRecord out = c;
  ClrConvert(&out, CLR_MODEL_CMYK, &c);
  return out;
}

// Colours compare as CMYK percent, the common grey moved to black as the
// writer does.
inline void SameColour(const ColourRecord& a, const ColourRecord& b, const std::string& what) {
  const ColourRecord pa = Percent(a), pb = Percent(b);
  auto norm = [](const ColourRecord& c, int out[4]) {
    int v[4] = {c.c[0], c.c[1], c.c[2], c.c[3]};
    // Example: 30 20 50 10 has a common grey of 20 and becomes 10 0 30 30. Black is capped, so 60
    // 60 60 70 becomes 0 0 0 100.
    const int g = std::min({v[0], v[1], v[2]});
    out[0] = v[0] - g;
    out[1] = v[1] - g;
    out[2] = v[2] - g;
    out[3] = std::min(v[3] + g, 100);
  };
  int x[4], y[4];
  norm(pa, x);
  norm(pb, y);
  for (int i = 0; i < 4; ++i) Near(x[i], y[i], 1, what + " colour");
}

// The order matters: a is the original and b the call after the round trip, since the width limit
// below is applied to a alone. A failed ASSERT leaves this function but not its caller.
inline void SameStyle(const Call& a, const Call& b, const std::string& what) {
  const bool fillA = a.hasFill && FillType(&a.fill) != FILL_NONE;
  const bool fillB = b.hasFill && FillType(&b.fill) != FILL_NONE;
  ASSERT_EQ(fillA, fillB) << what << " fill";
  if (fillA) {
    ASSERT_EQ(FillType(&a.fill), FillType(&b.fill)) << what;
    if (FillType(&a.fill) == FILL_UNIFORM) {
      ColourRecord ca, cb;
      ClrRecordLoad(&ca, a.fill.bytes + 4);
      ClrRecordLoad(&cb, b.fill.bytes + 4);
      SameColour(ca, cb, what + " fill");
    } else if (FillType(&a.fill) == FILL_FOUNTAIN) {
      EXPECT_EQ(FillGetI16(&a.fill, FOUNT_OFF_SUBTYPE), FillGetI16(&b.fill, FOUNT_OFF_SUBTYPE)) << what;
      Near(FillGetI32(&a.fill, FOUNT_OFF_ANGLE), FillGetI32(&b.fill, FOUNT_OFF_ANGLE), 100000, what + " angle");
      EXPECT_EQ(FillGetI32(&a.fill, FOUNT_OFF_CENTREX), FillGetI32(&b.fill, FOUNT_OFF_CENTREX)) << what;
      EXPECT_EQ(FillGetI32(&a.fill, FOUNT_OFF_CENTREY), FillGetI32(&b.fill, FOUNT_OFF_CENTREY)) << what;
      EXPECT_EQ(FillGetI16(&a.fill, FOUNT_OFF_EDGEPAD), FillGetI16(&b.fill, FOUNT_OFF_EDGEPAD)) << what;
      const int n = FountainColourCount(&a.fill);
      // Has to stop here on a mismatch, because the loop reads both records by a's count.
      ASSERT_EQ(n, FountainColourCount(&b.fill)) << what;
      for (int i = 0; i < n; ++i) {
        const uint8_t* ea = a.fill.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
        const uint8_t* eb = b.fill.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
        ColourRecord ca, cb;
        ClrRecordLoad(&ca, ea);
        ClrRecordLoad(&cb, eb);
        SameColour(ca, cb, what + " stop");
        EXPECT_EQ(GduGetU16(ea + 12), GduGetU16(eb + 12)) << what << " stop position";
      }
    } else if (FillType(&a.fill) == FILL_MONOBITMAP1) {
      // Four numbers of the pattern are compared, by byte offset; its bits and colours are not.
      // Fill types without a branch here are compared by type alone.
      for (int at : {8, 12}) EXPECT_EQ(FillGetI32(&a.fill, at), FillGetI32(&b.fill, at)) << what;
      for (int at : {16, 18}) EXPECT_EQ(FillGetI16(&a.fill, at), FillGetI16(&b.fill, at)) << what;
    }
  }
  const bool outA = a.hasOutline && !(a.outline.flags & OUTLINE_NONE);
  const bool outB = b.hasOutline && !(b.outline.flags & OUTLINE_NONE);
  ASSERT_EQ(outA, outB) << what << " outline";
  if (outA) {
    EXPECT_EQ(a.outline.flags & 7, b.outline.flags & 7) << what;
    EXPECT_EQ(a.outline.flags & OUTLINE_BEHIND, b.outline.flags & OUTLINE_BEHIND) << what;
    // Thin outlines come back as 3 units of 254, so a width of 0 is expected as 762 and passes
    // from 508 to 1016.
    Near(std::max(a.outline.width, 762), b.outline.width, 254, what + " width");
    SameColour(a.outline.colour, b.outline.colour, what + " outline");
    EXPECT_EQ(a.outline.joinStyle, b.outline.joinStyle) << what;
    EXPECT_EQ(a.outline.capStyle, b.outline.capStyle) << what;
    if ((a.outline.flags & 7) == OUTLINE_DASHED) {
      ASSERT_EQ(a.outline.dashCount, b.outline.dashCount) << what;
      for (int i = 0; i < a.outline.dashCount; ++i) EXPECT_EQ(a.outline.dashes[i], b.outline.dashes[i]) << what;
    }
  }
}

}  // namespace rt
