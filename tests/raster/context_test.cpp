// Drawing contexts: defaults, accessors, colours for bitmaps and progress.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbhooks.h"
#include "raster/rbmask.h"
#include "raster/rbnib.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"

namespace {

// Channels are stored blue first, so c[0] is blue and c[2] is red. Whatever is not set here stays
// zero; the conversion tests rely on c[3] being 0 to recognise a plain copy.
ColourRecord Rgb(int r, int g, int b) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = uint8_t(b);
  c.c[1] = uint8_t(g);
  c.c[2] = uint8_t(r);
  return c;
}

TEST(ContextTest, NewContextHasTheDefaults) {
  RasterContext* ctx = RasterCreateContext();
  ASSERT_NE(ctx, nullptr);
  // A new context maps points to themselves. Negative and zero coordinates are sampled too, and
  // the same point serves as input and output, so the call must work in place.
  for (int x : {-7, 0, 13})
    for (int y : {-2, 0, 9}) {
      RasterPoint p{x, y};
      RasterLogicalToBitmap(&p, ctx, &p);
      EXPECT_EQ(p.x, x);
      EXPECT_EQ(p.y, y);
    }
  EXPECT_EQ(RasterGetOpacity(ctx), 255);
  EXPECT_EQ(RasterGetMergeMode(ctx), 0);
  EXPECT_EQ(RasterGetDisplayRop(ctx), 1);
  EXPECT_EQ(ctx->ditherMode, 3);
  EXPECT_EQ(RasterGetQuality(ctx), 1);
  EXPECT_EQ(ctx->antialias, 0);
  EXPECT_EQ(ctx->position.x, 0);
  EXPECT_EQ(ctx->position.y, 0);
  ColourRecord draw, second;
  RasterGetDrawColour(&draw, ctx);
  RasterGetSecondColour(&second, ctx);
  ColourRecord blue = Rgb(0, 0, 200), yellow = Rgb(255, 255, 0);
  // The comparison covers the whole record, so the model and palette type must match as well as
  // the channels.
  EXPECT_EQ(std::memcmp(&draw, &blue, sizeof draw), 0);
  EXPECT_EQ(std::memcmp(&second, &yellow, sizeof second), 0);
  FillStyle* fill = RasterGetFillStyle(ctx);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->type, FILL_OUTLINE);
  EXPECT_EQ(fill->stepCount, 1);
  EXPECT_EQ(fill->stopCount, 1u);
  EXPECT_EQ(fill->stops[0].c[1], 255);  // green
  EXPECT_EQ(fill->centreX, 0u);         // an outline style keeps no centre
  EXPECT_EQ(fill->midPoint, 50);
  EXPECT_EQ(ctx->progress, nullptr);
  RasterFreeContext(ctx);
}

TEST(ContextTest, SettersReturnThePreviousValue) {
  RasterContext* ctx = RasterCreateContext();
  // Transparency is the complement of opacity: setting 55 stores an opacity of 255 - 55 = 200. The
  // value returned is the old transparency, 0, because opacity started at 255.
  EXPECT_EQ(RasterSetTransparency(ctx, 55), 0);
  EXPECT_EQ(RasterGetOpacity(ctx), 200);
  EXPECT_EQ(RasterGetTransparency(ctx), 55);
  EXPECT_EQ(RasterSetOpacity(ctx, 0x1FF), 200);
  EXPECT_EQ(RasterGetOpacity(ctx), 255);  // low byte
  EXPECT_EQ(RasterSetDitherMode(ctx, 2), 3);
  EXPECT_EQ(RasterSetQuality(ctx, 2), 1);
  EXPECT_EQ(RasterSetMergeMode(ctx, 18), 0);
  EXPECT_EQ(RasterSetDisplayRop(ctx, 7), 1);
  ColourRecord red = Rgb(255, 0, 0), previous;
  // The old colour goes to the first argument, here the default blue with 200 in c[0]. Reading the
  // colour again into the same variable then shows that red was stored.
  RasterSwapDrawColour(&previous, ctx, &red);
  EXPECT_EQ(previous.c[0], 200);
  RasterGetDrawColour(&previous, ctx);
  EXPECT_EQ(previous.c[2], 255);
  FillStyle* mine = RasterCreateFill(FILL_UNIFORM, 0, 1, &red, nullptr, nullptr, nullptr, 0, 0, 0,
                                     0, nullptr, nullptr, 0);
  // The context takes over the new style, so the test frees the original one itself and leaves
  // mine to RasterFreeContext. Freeing mine here as well would release it twice.
  FillStyle* original = RasterSetFillStyle(ctx, mine);
  EXPECT_EQ(RasterGetFillStyle(ctx), mine);
  RasterFreeFill(original);  // the caller owns what comes back
  RasterFreeContext(ctx);
}

TEST(ContextTest, AccessorsWithoutAContext) {
  // Without a context the getters answer with the values a new context would have, while the
  // setters return a fixed value per function. That value differs: the dither setter gives -1, the
  // quality setter 0.
  EXPECT_EQ(RasterGetOpacity(nullptr), 255);
  EXPECT_EQ(RasterSetOpacity(nullptr, 3), 255);
  EXPECT_EQ(RasterSetTransparency(nullptr, 3), 0);
  EXPECT_EQ(RasterGetTransparency(nullptr), 0);
  EXPECT_EQ(RasterSetDitherMode(nullptr, 2), -1);
  EXPECT_EQ(RasterSetQuality(nullptr, 2), 0);
  EXPECT_EQ(RasterSetMergeMode(nullptr, 2), 0);
  EXPECT_EQ(RasterSetDisplayRop(nullptr, 2), 0);
  EXPECT_EQ(RasterSetMapping(nullptr, 1, 1, 1, 1), 0);
  EXPECT_EQ(RasterCopyMapping(nullptr, nullptr), 0);
  EXPECT_EQ(RasterSetFillStyle(nullptr, nullptr), nullptr);
  EXPECT_EQ(RasterGetContextNib(nullptr), nullptr);
  ColourRecord in = Rgb(1, 2, 3), out{};
  RasterSwapDrawColour(&out, nullptr, &in);  // the colour comes straight back
  EXPECT_EQ(out.c[2], 1);
  EXPECT_EQ(RasterFreeContext(nullptr), 1);
}

// A zero extent makes RasterSetMapping return 0, yet the four numbers are kept and the axes are
// classified separately: x gets scale case 0 while y, with 3 to 5, still gets its normal case. A
// later valid mapping succeeds on the same context.
TEST(ContextTest, ZeroExtentIsStoredButReported) {
  RasterContext* ctx = RasterCreateContext();
  EXPECT_EQ(RasterSetMapping(ctx, 0, 3, 4, 5), 0);
  int lx, ly, bx, by;
  RasterGetMapping(ctx, &lx, &ly, &bx, &by);
  EXPECT_EQ(lx, 0);
  EXPECT_EQ(ly, 3);
  EXPECT_EQ(bx, 4);
  EXPECT_EQ(by, 5);
  EXPECT_EQ(ctx->x.scaleCase, 0);
  EXPECT_EQ(ctx->y.scaleCase, 3);
  EXPECT_EQ(RasterSetMapping(ctx, 2, 3, 4, 5), 1);
  RasterFreeContext(ctx);
}

TEST(ContextTest, MappingCopiesAndPositionRoundTrips) {
  RasterContext* a = RasterCreateContext();
  RasterContext* b = RasterCreateContext();
  RasterSetMapping(a, 4, -4, 1, 1);
  RasterPoint origin{8, 12};
  // The origin has to be set before the mapping is copied, because the check on b below expects to
  // find it there along with the scale.
  RasterSetLogicalOrigin(nullptr, a, &origin);
  EXPECT_EQ(RasterCopyMapping(b, a), 1);
  EXPECT_EQ(b->y.scaleCase, 5);
  // Four logical units cover one bitmap unit, so the factor is 1 / 4.
  EXPECT_DOUBLE_EQ(b->x.bitmapPerLogical, 0.25);
  RasterPoint o;
  RasterGetLogicalOrigin(&o, b);
  EXPECT_EQ(o.x, 8);
  RasterPoint logical{17, 3};
  RasterSetPosition(b, &logical);
  EXPECT_EQ(b->position.x, 2);  // floor((17 - 8 + 0.5) / 4)
  RasterPoint back;
  RasterGetPosition(&back, b);
  // The position is held in bitmap units, and one of them spans four logical units here, so the
  // logical point read back need not be the (17, 3) that was set. What must hold is that it maps
  // to the same bitmap position again.
  RasterPoint again;
  RasterLogicalToBitmap(&again, b, &back);
  EXPECT_EQ(again.x, b->position.x);
  EXPECT_EQ(again.y, b->position.y);
  RasterFreeContext(a);
  RasterFreeContext(b);
}

// Records the conversions the engine asks the colour library for.
std::vector<int> g_converted;
void RecordingConvert(ColourRecord* out, int model, const ColourRecord* in) {
  g_converted.push_back(model);
  *out = *in;
  out->model = int16_t(model);
  // The marker value shows in the result whether a colour went through this hook or was merely
  // copied.
  out->c[3] = 77;
}

TEST(ContextTest, ColourForBitmapConvertsToTheTypesModel) {
  RasterHooks hooks{};
  hooks.convert = RecordingConvert;
  // The hooks apply to the whole engine rather than to one context, so the test clears them at its
  // end; otherwise later tests would still call this recorder.
  RasterSetHooks(&hooks);
  g_converted.clear();
  const ColourRecord rgb = Rgb(10, 20, 30);
  struct Case {
    int type, model;
  } cases[] = {{RASTER_RGB, CLR_MODEL_RGB},     {RASTER_PALETTED, CLR_MODEL_RGB},
               {RASTER_CMYK, CLR_MODEL_CMYK255}, {RASTER_HSB, CLR_MODEL_HSB},
               {RASTER_GREY, CLR_MODEL_GREY},    {RASTER_MONO, CLR_MODEL_BW}};
  for (const Case& c : cases) {
    RasterBitmap b{};
    b.type = c.type;
    ColourRecord out{};
    RasterColourForBitmap(&out, &b, &rgb);
    EXPECT_EQ(out.model, c.model) << c.type;
    // RGB needs no conversion and is copied as it is.
    EXPECT_EQ(out.c[3], c.model == CLR_MODEL_RGB ? 0 : 77) << c.type;
  }
  // The RGB and paletted cases must not show up here, which leaves four conversions in the order
  // of the table.
  EXPECT_EQ(g_converted, (std::vector<int>{CLR_MODEL_CMYK255, CLR_MODEL_HSB, CLR_MODEL_GREY,
                                           CLR_MODEL_BW}));
  RasterBitmap odd{};
  // Type 2 matches none of the cases above. The output record is then left as it was, so a caller
  // has to fill it beforehand if it may meet such a type.
  odd.type = 2;
  ColourRecord untouched = Rgb(1, 1, 1);
  RasterColourForBitmap(&untouched, &odd, &rgb);
  EXPECT_EQ(untouched.c[0], 1);
  RasterSetHooks(nullptr);
}

#ifdef RASTER_HAVE_COLOR_LIBRARY
TEST(ContextTest, ColourForBitmapReachesTheColourLibrary) {
  // With no hooks set, the conversion goes to the real colour library.
  RasterSetHooks(nullptr);
  const ColourRecord rgb = Rgb(200, 100, 50);
  RasterBitmap grey{};
  grey.type = RASTER_GREY;
  ColourRecord out{};
  RasterColourForBitmap(&out, &grey, &rgb);
  EXPECT_EQ(out.model, CLR_MODEL_GREY);
  // This is (59800 + 58700 + 5700) / 1000 = 124, with integer division.
  EXPECT_EQ(out.c[0], (299 * 200 + 587 * 100 + 114 * 50) / 1000);
  RasterBitmap cmyk{};
  cmyk.type = RASTER_CMYK;
  ColourRecord expect{};
  ClrConvert(&expect, CLR_MODEL_CMYK255, &rgb);
  RasterColourForBitmap(&out, &cmyk, &rgb);
  EXPECT_EQ(out.model, CLR_MODEL_CMYK255);
  // Four bytes are compared because a CMYK colour uses four channels.
  EXPECT_EQ(std::memcmp(out.c, expect.c, 4), 0);
}
#endif

// The data pointer given to the progress callback. stopAt is the number of the call that asks the
// job to stop, counted from 1; a negative value lets the job run to its end.
struct Calls {
  std::vector<uint32_t> done, total;
  int stopAt = -1;
};
int Record(uint32_t done, uint32_t total, void* data) {
  auto* calls = static_cast<Calls*>(data);
  calls->done.push_back(done);
  calls->total.push_back(total);
  // With stopAt = 3 the first two calls return 1 and the third returns 0, which tells the engine
  // to stop.
  return calls->stopAt < 0 || int(calls->done.size()) < calls->stopAt;
}

// Runs a job of n rows as an operation does; the rows processed.
int RunRows(RasterContext* ctx, uint32_t n) {
  // The tracker must be started with the row count before the first tick, since the reporting
  // interval depends on it. When a tick returns 0, the index of that row is returned.
  ProgressTracker t;
  RasterProgressBegin(&t, ctx, n);
  for (uint32_t row = 0; row < n; ++row)
    if (!RasterProgressTick(&t)) return int(row);
  return int(n);
}

TEST(ContextTest, ProgressReportsEveryTwentiethOfTheRows) {
  RasterContext* ctx = RasterCreateContext();
  Calls calls;
  ctx->progress = Record;
  ctx->progressData = &calls;
  RunRows(ctx, 10);
  // With fewer than twenty rows the interval cannot drop below one, so each row is reported.
  EXPECT_EQ(calls.done, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  calls = Calls{};
  RunRows(ctx, 45);
  // 45 / 20 gives an interval of 2 with 5 rows left over. Those 5 come before the first report,
  // and twenty steps of 2 then end exactly at 45.
  std::vector<uint32_t> expect = {5};
  for (uint32_t d = 7; d <= 45; d += 2) expect.push_back(d);
  EXPECT_EQ(calls.done, expect);
  EXPECT_EQ(calls.total.back(), 45u);
  calls = Calls{};
  calls.stopAt = 3;
  // The third tick belongs to row index 2, so 2 comes back.
  EXPECT_EQ(RunRows(ctx, 10), 2);  // the third report stops before row 3
  ctx->progress = nullptr;
  // stopAt is still 3, but with no callback the ticks have nobody to ask and the job completes.
  EXPECT_EQ(RunRows(ctx, 10), 10);
  RasterFreeContext(ctx);
}

TEST(ContextTest, ScopesDivideTheEnclosingRange) {
  RasterContext* ctx = RasterCreateContext();
  Calls calls;
  ctx->progress = Record;
  ctx->progressData = &calls;
  ProgressScope scope;
  // The scope replaces the context's callback and gives the next job the first of two halves. On a
  // scale of 256, a job of 100 rows therefore runs from 0 to 128.
  RasterProgressPushScope(&scope, ctx, 1, 2);
  RunRows(ctx, 100);
  ASSERT_EQ(calls.done.size(), 20u);
  // The first report comes after 5 of 100 rows: 128 * 5 / 100 = 6.4, cut to 6. The second, after
  // 10 rows, is 12.8, cut to 12.
  EXPECT_EQ(calls.done.front(), 6u);
  EXPECT_EQ(calls.done[1], 12u);
  EXPECT_EQ(calls.done.back(), 128u);
  EXPECT_EQ(calls.total.front(), 256u);
  // The next job gets the rest of the range, so its first report is 128 + 6 = 134 and its last
  // reaches the full 256.
  RasterProgressLastPart(&scope);
  calls = Calls{};
  RunRows(ctx, 100);
  EXPECT_EQ(calls.done.front(), 134u);
  EXPECT_EQ(calls.done.back(), 256u);
  // Popping puts back the callback and data that the push replaced. It comes before the context is
  // freed because it writes to the context.
  RasterProgressPopScope(&scope, ctx);
  EXPECT_EQ(ctx->progress, &Record);
  EXPECT_EQ(ctx->progressData, &calls);
  RasterFreeContext(ctx);
}

TEST(ContextTest, FreeingReleasesNibScratchAndFill) {
  RasterContext* ctx = RasterCreateContext();
  auto* nib = static_cast<BrushNib*>(RasterAlloc(sizeof(BrushNib)));
  // RasterAlloc memory is cleared by hand so that pointers not set below are null when the nib is
  // freed.
  std::memset(nib, 0, sizeof *nib);
  nib->plane = RasterCreatePlane(9, 9);
  EXPECT_EQ(RasterSetContextNib(ctx, nib), nullptr);
  auto* scratch = static_cast<RasterScratchShape*>(RasterAlloc(sizeof(RasterScratchShape)));
  std::memset(scratch, 0, sizeof *scratch);
  scratch->holder = RasterCreateBitmap(RASTER_CMYK, 4, 4, 0, 0);
  // This builds a chain of ownership: the context owns the scratch shape, the shape its holder
  // bitmap, and the bitmap its clip mask. Freeing the context must follow it to the end.
  RasterSetClipMask(scratch->holder, RasterCreateRunMask(4, 4));
  ctx->scratch = scratch;
  EXPECT_EQ(RasterFreeContext(ctx), 1);  // the leak checker sees the rest
}

TEST(ContextTest, FreeingNibAndScratchReportTheirFrees) {
  EXPECT_EQ(RasterFreeNib(nullptr), 0);
  EXPECT_EQ(RasterFreeScratch(nullptr), 0);
  auto* scratch = static_cast<RasterScratchShape*>(RasterAlloc(sizeof(RasterScratchShape)));
  std::memset(scratch, 0, sizeof *scratch);
  EXPECT_EQ(RasterFreeScratch(scratch), 0);  // no holder to free
}

}  // namespace
