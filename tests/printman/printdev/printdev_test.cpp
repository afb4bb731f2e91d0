// The print job's GDI devices: the preview (type 20) and the print device
// (type 16) draw on 24-bit memory contexts and on the platform's printer
// stand-in; what a plate shows is read back from the pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/clrhooks.h"
#include "color/palctx.h"
#include "fontman/fmfaces.h"
#include "fontman/fmslot.h"
#include "fontman/fontman.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "printman/pmprintdev.h"
#include "printman/reslist.h"
#include "printman/printjob.h"
#include "raster/rbbitmap.h"
#include "raster/rbdisplay.h"
#include "raster/rbdraw.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/surface.h"
#include "tests/gdiutils/dc/dcfixture.h"
#include "tests/printman/pmfix.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

using gdutest::MemoryDC;

namespace {

// Width and height of the memory context in pixels. With kUnit the drawing area is 600 x 600
// logical units.
constexpr int kSize = 60;
constexpr int kUnit = 10;  // logical units a pixel

// Resets the record before the colour is set, so no byte of the local is left undefined in the
// copy that is returned.
FillRecord UniformFill(const ColourRecord& c) {
  FillRecord f;
  FillRecordCopy(&f, nullptr);
  UdxUniformFill(&f, &c);
  return f;
}

// A square of the drawing's centre: logical 100 ... 500 (pixels 10 ... 50).
struct Square {
  // The fifth point repeats the first to close the figure, and types has one byte for each point.
  // In bounds the top (500) is larger than the bottom (100), because y points up in these tests.
  POINT pts[5] = {{100, 100}, {500, 100}, {500, 500}, {100, 500}, {100, 100}};
  BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
  RECT bounds{100, 500, 500, 100};
};

// Compares each channel by itself, so differences do not add up: with a tolerance of 3, 204
// matches 207 but not 208. The slack absorbs rounding in the colour conversions.
bool Near(COLORREF a, COLORREF b, int tolerance = 3) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Adds a palette context, a raster display, a job with an engine and a 60 x 60 memory context to
// the print start. Preview works on the job's own device parameters and Printer on printParams_;
// both begin with the surface of dc_, so the same pixel reads serve either device.
class PlateTest : public PrintTest {
 protected:
  void SetUp() override {
    // The base start comes first, since it starts handle memory and sets the resource library that
    // the services below may draw on.
    PrintTest::SetUp();
    const GduServiceHooks hooks = gdutest::RecordingServices();
    GduSetServiceHooks(&hooks);
    ASSERT_EQ(GduStartup(), 1);
    colours_ = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    ASSERT_NE(colours_, nullptr);
    GdiSetScreenFormat(640, 480, 24);
    display_ = RasterCreateDisplay();
    ASSERT_NE(display_, nullptr);
    colours_->displayRecord = display_;
    job_ = PrintJobCreate();
    ASSERT_NE(job_, nullptr);
    // Printer writes the engine's plate colour and AddSpotPlate extends its plate list, so the
    // engine has to exist before either is called.
    ASSERT_TRUE(PrintJobCreateEngine(job_));
    job_->colourContext = colours_;
    dc_ = new MemoryDC(kSize, kSize);
    dc_->YUp(kUnit);
    UdxGdiParamsInit(job_->deviceParameters, dc_->surface, colours_);
    UdxGdiParamsInit(&printParams_, dc_->surface, colours_);
    // The whole page, 0 to 600 in both directions with the top at 600. The culling and view
    // mapping tests depend on these edges.
    printParams_.bandRect = RECT{0, kSize * kUnit, kSize * kUnit, 0};
    PmRegisterPrintDevices();
  }
  void TearDown() override {
    // Some tests leave their device open and rely on this. It must go first, while the job, the
    // parameters and the surface it draws on still exist.
    if (device_) UdxDestroyDevice(device_);
    UdxRegisterBackEnd(UDX_DEVICE_PREVIEW, nullptr);
    UdxRegisterBackEnd(UDX_DEVICE_PRINT, nullptr);
    delete dc_;
    PrintJobDestroy(job_);
    // The display is taken out of the palette context before it is freed, so the context does not
    // hold a dangling pointer when it is closed.
    colours_->displayRecord = nullptr;
    RasterFreeDisplay(display_);
    PalCloseContext(colours_);
    GduShutdown();
    GduSetServiceHooks(nullptr);
    PrintTest::TearDown();
  }
  // A preview of a plate of the engine's plate list (index 0-3 the process
  // plates, 4 and up spot plates); colour display with colourDisplay.
  UdxDeviceHandle* Preview(int plateIndex, bool colourDisplay) {
    // The plate index is kept as it is, but all spot plates share mode 4: index 2 gives mode 2,
    // while 4 and 5 both give 4. The whole layout word is overwritten, so a test that needs other
    // layout bits has to create its device itself. Call Done before asking for another device, as
    // device_ is simply replaced.
    job_->previewPlate = plateIndex;
    job_->previewMode = plateIndex <= 3 ? plateIndex : 4;
    job_->layoutOptions = colourDisplay ? PJ_LAY_COLOURIMAGES : 0;
    device_ = UdxCreateDevice(UDX_DEVICE_PREVIEW, job_);
    return device_;
  }
  // Without a plate the engine keeps the plate colour of an earlier call. The layout word is not
  // touched, so a test can set it beforehand; after a Preview it still holds the value chosen
  // there.
  UdxDeviceHandle* Printer(bool separations, const ColourRecord* plate = nullptr) {
    job_->jobOptions = separations ? (PJ_JOB_SEPARATIONS | PJ_JOB_SEPCOLOUR) : 0;
    if (plate) job_->engine->plateColour = *plate;
    // Kept in a member because the device is created from its address, and a local would be gone
    // once this function returns.
    record_ = UdxPrintParams{job_, &printParams_};
    device_ = UdxCreateDevice(UDX_DEVICE_PRINT, &record_);
    return device_;
  }
  // Clears the pointer after destroying, so TearDown does not destroy the device again. The tests
  // call it before they read pixels.
  void Done() {
    UdxDestroyDevice(device_);
    device_ = nullptr;
  }
  // A failed ASSERT leaves only this helper, and the calling test carries on. Fill and style are
  // locals, so they need to last only for the one call.
  void Fill(const ColourRecord& colour) {
    FillRecord fill = UniformFill(colour);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    Square sq;
    ASSERT_EQ(UdxDrawPath(device_, &style, 5, sq.pts, sq.types, &sq.bounds, nullptr), 0);
  }
  // Pixel (30, 30) lies in the middle of Square, which covers pixels 10 to 50. GdiFlush completes
  // batched drawing before the pixel is read.
  COLORREF Centre() const {
    GdiFlush();
    return dc_->At(kSize / 2, kSize / 2);
  }
  // Uses the same palette context as the devices, so the tests state plate colours and not fixed
  // RGB values.
  COLORREF Expected(const ColourRecord& c) { return ClrToColorRef(colours_, &c, FALSE); }
  // Returns 4, the first index after the four process plates. That holds for the first spot plate
  // of a job, so call it once per test.
  int AddSpotPlate(int ink) {
    const ColourRecord spot = ClrMakeSpot(ink, 100);
    int all = 0;
    ResListAddColourPlate(job_->engine->plateList, &spot, colours_, &all);
    return 4;
  }

  PaletteContext* colours_ = nullptr;
  RasterDisplay* display_ = nullptr;
  PrintJob* job_ = nullptr;
  MemoryDC* dc_ = nullptr;
  UdxGdiParams printParams_{};
  UdxPrintParams record_{};
  UdxDeviceHandle* device_ = nullptr;
};

// Print and preview chains take their clip and complex-object filters'
// miter limit from the job's own device parameters.
TEST_F(PlateTest, ChainsTakeTheJobsMiterLimit) {
  job_->deviceParameters->miterLimit = 20000000;
  printParams_.miterLimit = 33000000;  // the print record's own: not read
  // The first round checks the preview chain, the second the print chain.
  for (int printer = 0; printer < 2; ++printer) {
    UdxDeviceHandle* h = printer ? Printer(false) : Preview(0, true);
    ASSERT_NE(h, nullptr);
    int found = 0;
    // Starts behind the handle and visits each filter down to the back end, picking out the two
    // that carry a miter limit.
    for (UdxDevice* d = h->Next(); d; d = d->Next()) {
      if (auto* clip = dynamic_cast<UdxClipFilter*>(d)) {
        EXPECT_EQ(clip->MiterLimit(), 20000000);
        ++found;
      }
      if (auto* complex = dynamic_cast<UdxComplexObjectFilter*>(d)) {
        EXPECT_EQ(complex->MiterLimit(), 20000000);
        ++found;
      }
    }
    // Without the count the test would also pass for a chain that has neither filter.
    EXPECT_EQ(found, 2);
    Done();
  }
}

TEST_F(PlateTest, TheCyanPlateShowsTheCyanPartInColourOrAsBlack) {
  struct Case {
    bool colour;
    // The fill has 20 % cyan, so the plate shows Cmyk(20, 0, 0, 0) in colour, or the same 20 as
    // black in grey display. Magenta 40 and yellow 60 must leave no trace.
    ColourRecord shown;
  } cases[] = {{true, Cmyk(20, 0, 0, 0)}, {false, Cmyk(0, 0, 0, 20)}};
  for (const Case& c : cases) {
    // Red is none of the expected results, so a fill that never reached the surface cannot pass.
    dc_->Clear(RGB(255, 0, 0));
    ASSERT_NE(Preview(0, c.colour), nullptr);
    Fill(Cmyk(20, 40, 60, 0));
    Done();
    EXPECT_TRUE(Near(Centre(), Expected(c.shown))) << c.colour << " " << std::hex << Centre();
    // A 20 % tint is light, so it is also checked that the plate was not simply painted white.
    EXPECT_NE(Centre(), RGB(255, 255, 255));
  }
  // The magenta plate of the same fill: 40 % magenta.
  ASSERT_NE(Preview(1, true), nullptr);
  // The surface still shows the grey of the last case, which the magenta has to cover.
  Fill(Cmyk(20, 40, 60, 0));
  Done();
  EXPECT_TRUE(Near(Centre(), Expected(Cmyk(0, 40, 0, 0))));
}

TEST_F(PlateTest, SpotColoursAndEmptyChannelsAreWhite) {
  // A spot colour on a process plate when spots are not converted, and a
  // colour with nothing on the plate.
  const ColourRecord colours[] = {ClrMakeSpot(5, 100), Cmyk(0, 50, 0, 0)};
  for (const ColourRecord& colour : colours) {
    // White has to be painted over this red. An object with nothing on the plate knocks out what
    // lies below it and is not skipped.
    dc_->Clear(RGB(255, 0, 0));
    ASSERT_NE(Preview(0, true), nullptr);
    Fill(colour);
    Done();
    EXPECT_EQ(Centre(), RGB(255, 255, 255));
  }
  // On its own plate the spot colour shows, as black at its tint in grey
  // display.
  const int plate = AddSpotPlate(5);
  dc_->Clear(RGB(255, 0, 0));
  // Plate 4 belongs to ink 5 and grey display is on, so a 30 % tint of that ink is expected as 30
  // % black.
  ASSERT_NE(Preview(plate, false), nullptr);
  Fill(ClrMakeSpot(5, 30));
  Done();
  EXPECT_TRUE(Near(Centre(), Expected(Cmyk(0, 0, 0, 30))));
  // Another ink is white there.
  dc_->Clear(RGB(255, 0, 0));
  ASSERT_NE(Preview(plate, false), nullptr);
  // Full ink 7 on the plate of ink 5 behaves like an empty channel.
  Fill(ClrMakeSpot(7, 100));
  Done();
  EXPECT_EQ(Centre(), RGB(255, 255, 255));
}

// Calls the mapping directly, without a device. In the cases the first number of a choice picks
// the plate, the second the ink of a spot plate, and a third number of 1 gives the result as
// black: plate 1 turns Cmyk(20, 40, 60, 0) into Cmyk(0, 0, 0, 40). Registration colour appears on
// process and spot plates alike, and a first number of 5 passes the colour through unchanged.
TEST_F(PlateTest, MappingTable) {
  UdxPlateChoice cyan{0, 0, 0, 0, 1, nullptr};
  struct Case {
    UdxPlateChoice choice;
    ColourRecord in;
    ColourRecord out;
  } cases[] = {
      {cyan, Cmyk(20, 40, 60, 0), Cmyk(20, 0, 0, 0)},
      {{1, 0, 1, 0, 1, nullptr}, Cmyk(20, 40, 60, 0), Cmyk(0, 0, 0, 40)},
      {cyan, ColourRecord{CLR_MODEL_REGISTRATION, PAL_TYPE_CUSTOM, 0, {100, 100, 100, 100}}, Cmyk(100, 0, 0, 0)},
      {cyan, ClrMakeSpot(5, 100), ClrMakeRgb(255, 255, 255)},
      {{4, 5, 1, 0, 0, nullptr}, ColourRecord{CLR_MODEL_REGISTRATION, PAL_TYPE_CUSTOM, 0, {100, 100, 100, 100}},
       Cmyk(0, 0, 0, 100)},
      {{4, 5, 1, 0, 1, nullptr}, ClrMakeSpot(5, 60), Cmyk(0, 0, 0, 60)},
      {{4, 5, 1, 0, 1, nullptr}, Cmyk(100, 100, 0, 0), ClrMakeRgb(255, 255, 255)},
      {{5, 0, 0, 0, 1, nullptr}, Cmyk(1, 2, 3, 4), Cmyk(1, 2, 3, 4)},
  };
  for (const Case& c : cases) {
    const ColourRecord got = UdxMapColourToPlate(&c.choice, &c.in);
    // Only the model and the four components are compared; other fields of the record may differ.
    EXPECT_EQ(got.model, c.out.model);
    EXPECT_EQ(std::memcmp(got.c, c.out.c, 4), 0) << int(got.c[0]) << "," << int(got.c[1]) << "," << int(got.c[2])
                                                 << "," << int(got.c[3]);
  }
  // Converted spots go through the process conversion first.
  UdxPlateChoice converting = cyan;
  converting.convertSpots = 1;
  const ColourRecord spot = ClrMakeSpot(5, 100);
  ColourRecord process{};
  // Does the same conversion by hand to learn how much cyan ink 5 gives, so the test does not
  // depend on the palette's values.
  ClrConvertForTarget(nullptr, &process, 1007, &spot);
  const ColourRecord got = UdxMapColourToPlate(&converting, &spot);
  // When the conversion yields no cyan there is no amount to compare, so the check is left out.
  if (process.c[0]) EXPECT_EQ(got.c[0], process.c[0]);
}

// Every mapped call works on copies: the caller's records are as they were.
TEST_F(PlateTest, TheCallersRecordsAreUnchanged) {
  ASSERT_NE(Preview(0, true), nullptr);
  FillRecord fill = UniformFill(Cmyk(20, 40, 60, 0));
  OutlineRecord outline{};
  OutlineRecordSetNone(&outline);
  // OUTLINE_BEHIND makes the device draw the stroke before the fill, a separate path through the
  // drawing code that must also work on copies.
  outline.flags = OUTLINE_SOLID | OUTLINE_BEHIND;
  outline.width = 30;
  outline.colour = Cmyk(0, 100, 0, 0);
  ColourRecord colour = Cmyk(50, 50, 0, 0);
  FillRecord fountain;
  FillRecordCopy(&fountain, nullptr);
  FillSetI16(&fountain, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&fountain, FOUNT_OFF_SUBTYPE, FOUNTAIN_LINEAR);
  // Two colour entries follow, FOUNT_COLOUR_ENTRY bytes apart, each beginning with its colour
  // record. Both differ from what the cyan plate would show, so a mapping done in place would
  // change the bytes.
  FillSetI16(&fountain, FOUNT_OFF_COLOURCOUNT, 2);
  const ColourRecord a = Cmyk(100, 0, 0, 0), b = Cmyk(0, 0, 100, 0);
  ClrRecordStore(&a, fountain.bytes + FOUNT_OFF_COLOURS);
  ClrRecordStore(&b, fountain.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  FillSetI16(&fountain, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + 12, 100);
  // The copies are taken after the last edit and before the first drawing call, so any later
  // difference comes from the device.
  const FillRecord fillBefore = fill, fountainBefore = fountain;
  const OutlineRecord outlineBefore = outline;
  const ColourRecord colourBefore = colour;
  Square sq;
  UdxStyle style{&fill, &outline, nullptr, 0, 0};
  UdxStyle fstyle{&fountain, &outline, nullptr, 0, 0};
  // Goes straight to the back end. Through the handle, a filter could pass on a copy of its own
  // and hide a change made by the device.
  UdxDevice* d = device_->FindLast();
  EXPECT_EQ(d->DrawPath(&style, 5, sq.pts, sq.types, &sq.bounds, nullptr), 0);
  EXPECT_EQ(d->DrawPath(&fstyle, 5, sq.pts, sq.types, &sq.bounds, nullptr), 0);
  EXPECT_EQ(d->FillPolygons(sq.pts, 5, &colour), 0);
  EXPECT_EQ(d->StrokePolyline(sq.pts, 5, &colour), 0);
  EXPECT_EQ(d->FillPathColour(sq.pts, sq.types, 5, &colour), 0);
  EXPECT_EQ(d->StrokePathColour(sq.pts, sq.types, 5, &colour), 0);
  XfMatrix identity;
  XfSetIdentity(&identity);
  EXPECT_EQ(d->BeginTextGroup(&style, &identity, &sq.bounds), 0);
  EXPECT_EQ(d->EndTextGroup(), 0);
  // Compared byte by byte, so a change in any field is caught and not only one in the colours.
  EXPECT_EQ(std::memcmp(&fill, &fillBefore, sizeof fill), 0);
  EXPECT_EQ(std::memcmp(&fountain, &fountainBefore, sizeof fill), 0);
  EXPECT_EQ(std::memcmp(&outline, &outlineBefore, sizeof outline), 0);
  EXPECT_EQ(std::memcmp(&colour, &colourBefore, sizeof colour), 0);
  // The stroke drawn behind and the fill both show on the cyan plate.
  Done();
  EXPECT_NE(Centre(), RGB(255, 255, 255));
}

// Without colour images the plates are grey. Bit 0x40 makes them grey even when colour images are
// on, but index 100 with that bit gives 0. The fields are set by hand because Preview would
// overwrite the layout word.
TEST_F(PlateTest, GreyPlatesFlagFollowsTheSecondOptionWord) {
  struct Case {
    uint32_t layout;
    int index;
    int grey;
  } cases[] = {{0, 0, 1},    {PJ_LAY_COLOURIMAGES, 0, 0}, {PJ_LAY_COLOURIMAGES | 0x40, 0, 1},
               {0x40, 100, 0}, {0x40, 2, 1}};
  for (const Case& c : cases) {
    job_->layoutOptions = c.layout;
    job_->previewPlate = c.index;
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_PREVIEW, job_);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(dynamic_cast<UdxPreviewDevice*>(h->FindLast())->GreyPlates(), c.grey) << std::hex << c.layout;
    // The handle is a local and not device_, so each round has to destroy its own.
    UdxDestroyDevice(h);
  }
}

// A colour picture of 20 x 20 pixels: red on the left half, blue right.
ImageObject* Picture() {
  // The bitmap is freed once the image object has been made from it, so the object does not depend
  // on it. The caller owns the object and gives it back with ImgRelease.
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 20, 20, 0, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = RasterPixelAddress(b, x, y);
      // The bytes of a pixel are blue, green, red: for x below 10 they are 0, 0, 255, which is
      // red.
      p[0] = x < 10 ? 0 : 255;
      p[1] = 0;
      p[2] = x < 10 ? 255 : 0;
    }
  ImageObject* o = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  return o;
}

TEST_F(PlateTest, PrintDeviceImagesWithAndWithoutSeparations) {
  ImageObject* image = Picture();
  ASSERT_NE(image, nullptr);
  // The rectangle covers pixels 10 to 50, so the 20-pixel picture is doubled. Pixel 15 falls on
  // source column 2 in the red half, and pixel 45 on column 17 in the blue half.
  const RECT rect{100, 500, 500, 100};
  // Without separations the picture is drawn as it is.
  ASSERT_NE(Printer(false), nullptr);
  EXPECT_EQ(UdxDrawBitmap(device_, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
  Done();
  EXPECT_TRUE(Near(dc_->At(15, 30), RGB(255, 0, 0), 8)) << std::hex << dc_->At(15, 30);
  EXPECT_TRUE(Near(dc_->At(45, 30), RGB(0, 0, 255), 8)) << std::hex << dc_->At(45, 30);
  // On a spot plate nothing at all.
  dc_->Clear(RGB(0, 255, 0));
  const ColourRecord spot = ClrMakeSpot(5, 100);
  ASSERT_NE(Printer(true, &spot), nullptr);
  EXPECT_EQ(UdxDrawBitmap(device_, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
  Done();
  // The green background stays on both halves: a picture on a spot plate is left out, not painted
  // white.
  EXPECT_EQ(dc_->At(15, 30), RGB(0, 255, 0));
  EXPECT_EQ(dc_->At(45, 30), RGB(0, 255, 0));
  // On the cyan plate in colour the blue half carries cyan, the red half
  // nothing.
  dc_->Clear(RGB(0, 255, 0));
  const ColourRecord cyanPlate = Cmyk(100, 0, 0, 0);
  ASSERT_NE(Printer(true, &cyanPlate), nullptr);
  EXPECT_EQ(UdxDrawBitmap(device_, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
  Done();
  // White and not the green background, so the part without cyan is painted too.
  EXPECT_TRUE(Near(dc_->At(15, 30), RGB(255, 255, 255), 8)) << std::hex << dc_->At(15, 30);
  const COLORREF right = dc_->At(45, 30);
  // Cyan ink takes away red and leaves blue. The bounds are wide because the exact amount depends
  // on the colour conversion.
  EXPECT_LT(GetRValue(right), 60) << std::hex << right;
  EXPECT_GT(GetBValue(right), 200) << std::hex << right;
  ImgRelease(image);
}

// The page ends at x = 600. A rectangle that starts at 610 is culled, while one that starts
// exactly at 600 still counts as visible.
TEST_F(PlateTest, PrintDeviceCullsAgainstThePageUnlessNestedOrUnculled) {
  ASSERT_NE(Printer(false), nullptr);
  UdxPrintDevice* d = dynamic_cast<UdxPrintDevice*>(device_->FindLast());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->NoCulling(), 0);
  const RECT outside{kSize * kUnit + 10, 100, kSize * kUnit + 50, 50};
  const RECT touching{kSize * kUnit, 100, kSize * kUnit + 50, 50};
  EXPECT_EQ(d->IsVisible(&outside), 0);
  EXPECT_EQ(d->IsVisible(&touching), 1);
  // Changed on the live device, which reads the word through its pointer to printParams_ at each
  // call. It is set back before the next device is made.
  printParams_.nested = 1;
  EXPECT_EQ(d->IsVisible(&outside), 1);
  printParams_.nested = 0;
  Done();
  // Set before the device is created; Printer leaves the layout word alone. With culling off, the
  // rectangle that was rejected above is now accepted.
  job_->layoutOptions = 0x2;
  ASSERT_NE(Printer(false), nullptr);
  d = dynamic_cast<UdxPrintDevice*>(device_->FindLast());
  EXPECT_EQ(d->NoCulling(), 1);
  EXPECT_EQ(d->IsVisible(&outside), 1);
}

// The preview refuses rainbow fountains, while the print device accepts them in a plain job. With
// separations on and 0x400000 in the output options it refuses them, and reports that it can fill
// text.
TEST_F(PlateTest, CapabilitiesOfRainbowFountainsAndTextFills) {
  FillRecord rainbow;
  FillRecordCopy(&rainbow, nullptr);
  FillSetI16(&rainbow, FILL_OFF_TYPE, FILL_FOUNTAIN);
  // A blend value of 1 is what makes this fountain a rainbow.
  FillSetI16(&rainbow, FOUNT_OFF_BLEND, 1);
  ASSERT_NE(Preview(0, true), nullptr);
  EXPECT_EQ(device_->FindLast()->QueryCapability(UDX_CAP_FILL, &rainbow), 0);
  Done();
  ASSERT_NE(Printer(false), nullptr);
  EXPECT_EQ(device_->FindLast()->QueryCapability(UDX_CAP_FILL, &rainbow), 1);
  EXPECT_EQ(device_->FindLast()->QueryCapability(UDX_CAP_TEXT_FILLS, nullptr), 0);
  Done();
  job_->outputOptions = 0x400000;
  const ColourRecord cyanPlate = Cmyk(100, 0, 0, 0);
  ASSERT_NE(Printer(true, &cyanPlate), nullptr);
  EXPECT_EQ(device_->FindLast()->QueryCapability(UDX_CAP_FILL, &rainbow), 0);
  EXPECT_EQ(device_->FindLast()->QueryCapability(UDX_CAP_TEXT_FILLS, nullptr), 1);
}

// RenderNested makes a device of the same type on copies with the nesting
// word set, and hands it to the client's callback.
struct NestedSeen {
  // The starting values are ones the callback would not leave in a good run, so a callback that
  // was never called shows up. A nested value of -1 also means that the back end was not a GDI
  // device.
  int type = 0;
  int nested = -1;
  DrawSurface* surface = nullptr;
  uintptr_t argument = 0;
};
// Global because the callback is a plain function and cannot reach the fixture.
NestedSeen g_seen;
// Runs while the nested device exists and notes what it sees for the test to check afterwards. It
// returns 7 so that the test can tell its result apart from a plain success or failure code.
int32_t SeeNested(void* handle, uintptr_t argument, void*) {
  UdxDeviceHandle* h = static_cast<UdxDeviceHandle*>(handle);
  g_seen.type = h->GetDeviceType();
  UdxGdiDevice* d = dynamic_cast<UdxGdiDevice*>(h->FindLast());
  g_seen.nested = d ? d->Params()->nested : -1;
  g_seen.surface = d ? d->Params()->surface : nullptr;
  g_seen.argument = argument;
  return 7;
}

TEST_F(PlateTest, RenderNestedMakesTheSameTypeOnCopies) {
  MemoryDC other(10, 10);
  for (int type : {UDX_DEVICE_PREVIEW, UDX_DEVICE_PRINT}) {
    // Cleared each round, so the print device cannot pass on what the preview left behind.
    g_seen = NestedSeen{};
    // Picks the record the device under test works on, as the player has to be set there.
    UdxGdiParams* params = type == UDX_DEVICE_PREVIEW ? job_->deviceParameters : &printParams_;
    params->player = UdxProcedurePlayer{SeeNested, nullptr, nullptr, nullptr, nullptr};
    ASSERT_NE(type == UDX_DEVICE_PREVIEW ? Preview(0, true) : Printer(false), nullptr);
    // The argument 42 must reach the callback unchanged, and the callback's 7 must come back as
    // the result.
    EXPECT_EQ(device_->FindLast()->RenderNested(other.surface, 42), 7);
    EXPECT_EQ(g_seen.type, type);
    EXPECT_EQ(g_seen.nested, 1);
    EXPECT_EQ(g_seen.surface, other.surface);
    EXPECT_EQ(g_seen.argument, 42u);
    // The job's own records are not touched.
    EXPECT_EQ(params->nested, 0);
    EXPECT_EQ(params->surface, dc_->surface);
    Done();
    // Removes the callback again, so the record holds no player once this round is over.
    params->player = UdxProcedurePlayer{};
  }
}

// Two-colour bitmap fills are tiled by the device and masked by the path.
HmHandle Checker8() {
  // An 8 x 8 one-bit DIB: header, two colours, rows of 4 bytes.
  const DWORD size = 40 + 8 + 8 * 4;
  // 80 bytes: 40 for the header, 8 for two colours and 8 rows of 4 bytes, since DIB rows are
  // padded to 32 bits. The caller owns the handle and frees it.
  HmHandle h = HmAlloc(1, 0, size);
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
  // Zeroing gives the header fields that are not set below their value of 0, and makes the first
  // colour black.
  std::memset(p, 0, size);
  // Writes the low byte first, as the DIB format needs, whatever the byte order of the machine.
  auto put32 = [](uint8_t* q, uint32_t v) {
    for (int i = 0; i < 4; ++i) q[i] = uint8_t(v >> (8 * i));
  };
  put32(p, 40);
  put32(p + 4, 8);
  put32(p + 8, 8);
  p[12] = 1;
  p[14] = 1;
  // The second colour, at 40 + 4, becomes white.
  put32(p + 44, 0xFFFFFF);
  // The bits start at 40 + 8 = 48. The first four rows set the left half and the other four the
  // right half, which gives a checkerboard of 4 x 4 pixel squares.
  for (int y = 0; y < 8; ++y) p[48 + 4 * y] = y < 4 ? 0xF0 : 0x0F;
  HmUnlock(h);
  return h;
}

TEST_F(PlateTest, BitmapFillsAreTiledAndMaskedByThePath) {
  HmHandle dib = Checker8();
  FillRecord fill;
  FillRecordCopy(&fill, nullptr);
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_MONOBITMAP1);
  FillSetI32(&fill, FILL_OFF_CONTENTS, static_cast<int32_t>(dib));
  // 80 logical units are 8 pixels, so each bit of the DIB covers one pixel.
  FillSetI32(&fill, FILL_OFF_CELL_WIDTH, 80);
  FillSetI32(&fill, FILL_OFF_CELL_HEIGHT, 80);
  // Neither black nor blue equals the green background, so any pixel that the fill touched can be
  // recognised.
  const ColourRecord fg = ClrMakeRgb(0, 0, 0), bg = ClrMakeRgb(0, 0, 255);
  ClrRecordStore(&fg, fill.bytes + FILL_OFF_MONO_FOREGROUND);
  ClrRecordStore(&bg, fill.bytes + FILL_OFF_MONO_BACKGROUND);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  // A triangle: the fill shows inside it only.
  const POINT tri[4] = {{100, 100}, {500, 100}, {100, 500}, {100, 100}};
  const BYTE types[4] = {0x0A, 0x40, 0x40, 0x48};
  const RECT bounds{100, 500, 500, 100};
  dc_->Clear(RGB(0, 255, 0));
  ASSERT_NE(Printer(false), nullptr);
  EXPECT_EQ(UdxDrawPath(device_, &style, 4, tri, types, &bounds, nullptr), 0);
  Done();
  int inside = 0, outsideTouched = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const COLORREF c = dc_->At(x, y);
      // Logical position of the pixel centre (y up).
      const int lx = x * kUnit + 5, ly = (kSize - 1 - y) * kUnit + 5;
      // The long side runs along lx + ly = 600. The gaps between the two tests, such as 590 to
      // 620, leave out edge pixels whose coverage depends on rounding. Pixel (20, 40) has its
      // centre at (205, 195), sums to 400 and counts as inside.
      const bool in = lx > 110 && ly > 110 && lx + ly < 590;
      const bool out = lx < 90 || ly < 90 || lx > 510 || ly > 510 || lx + ly > 620;
      if (in && c != RGB(0, 255, 0)) ++inside;
      if (out && c != RGB(0, 255, 0)) ++outsideTouched;
    }
  // The inner test admits 666 pixels, so most of them must be painted, while not a single one
  // outside may be.
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outsideTouched, 0);
  HmFree(dib);
}

// The print device's masked bitmaps report 201 when the mask cannot be
// made, as the preview's do (the mask of a path needs the raster device).
TEST_F(PlateTest, MaskedBitmapsReport201WithoutTheirMask) {
  ImageObject* image = Picture();
  const RECT rect{100, 500, 500, 100};
  Square sq;
  const ColourRecord black = ClrMakeRgb(0, 0, 0);
  // Replaces the raster back end with one that makes no device, which forces the mask to fail. The
  // previous maker is returned and kept, so that it can be put back at the end.
  UdxBackEndMaker raster = UdxRegisterBackEnd(UDX_DEVICE_RASTER, [](int32_t, UdxDeviceHandle*, void*) -> UdxDevice* {
    return nullptr;
  });
  for (int type : {UDX_DEVICE_PREVIEW, UDX_DEVICE_PRINT}) {
    ASSERT_NE(type == UDX_DEVICE_PREVIEW ? Preview(0, true) : Printer(false), nullptr);
    UdxPlateDevice* d = dynamic_cast<UdxPlateDevice*>(device_->FindLast());
    // Five points ask for a mask, so the failure must come back as 201 and the picture must not be
    // reported as drawn.
    EXPECT_EQ(d->DrawBitmapRect(image, 5, sq.pts, sq.types, &black, nullptr, &rect), 201) << type;
    EXPECT_EQ(d->DrawBitmapRectEx(image, 5, sq.pts, sq.types, &black, nullptr, &rect), 201) << type;
    // Without a path there is no mask to make.
    EXPECT_EQ(d->DrawBitmapRect(image, 0, nullptr, nullptr, nullptr, nullptr, &rect), 0) << type;
    Done();
  }
  // The table is shared by the whole program, so later tests need the real raster device back.
  UdxRegisterBackEnd(UDX_DEVICE_RASTER, raster);
  ImgRelease(image);
}

TEST(PatternForm, BandedAboveTheWholeLimit) {
  // 240 x 455 at 24 bits: 720-byte rows, 327,600 bytes.
  EXPECT_EQ(UdxPatternIsBanded(240, 455), 0);
  // One row more makes 328,320 bytes. The limit therefore lies between this and 327,600, which is
  // still rendered whole.
  EXPECT_EQ(UdxPatternIsBanded(240, 456), 1);
  EXPECT_EQ(UdxPatternIsBanded(1, 1), 0);
}

// Pattern contents: a client that paints the cell red; the cell of 240 x
// 455 pixels is rendered whole, one row more in bands.
int32_t PaintCell(void* handle, uintptr_t, void*) {
  // The handle belongs to the nested device of the cell. Clearing it paints the entire cell, or
  // the band being rendered, so the bands need no offsets here.
  UdxDeviceHandle* h = static_cast<UdxDeviceHandle*>(handle);
  const ColourRecord red = ClrMakeRgb(255, 0, 0);
  h->Clear(0, &red);
  return 1;
}

TEST_F(PlateTest, PatternContentsAreRenderedWholeOrInBands) {
  struct Case {
    int heightPixels;
    bool banded;
  } cases[] = {{455, false}, {456, true}};
  for (const Case& c : cases) {
    // One logical unit a pixel for the cell's size.
    dc_->YUp(1);
    // With one unit a pixel the page is only 60 units wide, so the page rectangle has to shrink
    // from 600 to match.
    printParams_.bandRect = RECT{0, kSize, kSize, 0};
    printParams_.player = UdxProcedurePlayer{PaintCell, nullptr, nullptr, nullptr, nullptr};
    FillRecord fill;
    FillRecordCopy(&fill, nullptr);
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_COLORBITMAP);
    FillSetI32(&fill, FILL_OFF_CONTENTS, 9);
    FillSetI32(&fill, FILL_OFF_CELL_WIDTH, 240);
    FillSetI32(&fill, FILL_OFF_CELL_HEIGHT, c.heightPixels);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    const POINT pts[5] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}};
    const BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
    const RECT bounds{10, 50, 50, 10};
    dc_->Clear(RGB(0, 255, 0));
    ASSERT_NE(Printer(false), nullptr);
    // Fetched while the device is open, since the counters are lost once Done destroys it.
    UdxPlateDevice* d = dynamic_cast<UdxPlateDevice*>(device_->FindLast());
    EXPECT_EQ(UdxDrawPath(device_, &style, 5, pts, types, &bounds, nullptr), 0);
    // Exactly one of the two ways may be used: one whole rendering and no bands, or no whole
    // rendering and at least two bands.
    EXPECT_EQ(d->wholePatterns, c.banded ? 0 : 1);
    if (c.banded)
      EXPECT_GE(d->patternBands, 2);
    else
      EXPECT_EQ(d->patternBands, 0);
    Done();
    EXPECT_TRUE(Near(dc_->At(30, 30), RGB(255, 0, 0), 8)) << c.heightPixels << " " << std::hex << dc_->At(30, 30);
    // Pixel (5, 5) lies outside the square, so the pattern must be clipped to the path.
    EXPECT_EQ(dc_->At(5, 5), RGB(0, 255, 0));
    // The next case and TearDown should not find the callback still set.
    printParams_.player = UdxProcedurePlayer{};
  }
}

// The printer stand-in: a path on the cyan plate of a separated job.
TEST_F(PlateTest, PrintDeviceOnThePrinterStandIn) {
  HDC printer = CreateDCA("TESTPRN", "Test printer", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  DrawSurface* surface = SurfWrapDC(printer);
  SurfSetMapMode(surface, MM_ANISOTROPIC);
  SurfSetWindowExt(surface, 1000, 1000, nullptr);
  // 1000 units fall on 100 pixels. The negative height and the origin at 100 turn y upwards:
  // logical y = 300 lands on 100 - 30 = 70.
  SurfSetViewportExt(surface, 100, -100, nullptr);
  SurfSetViewportOrg(surface, 0, 100, nullptr);
  // Printer passes the address of printParams_, so the surface and page must be replaced before it
  // is called.
  printParams_.surface = surface;
  printParams_.bandRect = RECT{0, 1000, 1000, 0};
  const ColourRecord cyanPlate = Cmyk(100, 0, 0, 0);
  ASSERT_NE(Printer(true, &cyanPlate), nullptr);
  FillRecord fill = UniformFill(Cmyk(20, 40, 60, 0));
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  Square sq;
  EXPECT_EQ(UdxDrawPath(device_, &style, 5, sq.pts, sq.types, &sq.bounds, nullptr), 0);
  Done();
  // Logical (300, 300) is device (30, 70): 20 % cyan in colour separations.
  EXPECT_TRUE(Near(GetPixel(printer, 30, 70), Expected(Cmyk(20, 0, 0, 0)))) << std::hex << GetPixel(printer, 30, 70);
  // Device (80, 20) is logical (800, 800), outside the square, so the paper stays white.
  EXPECT_EQ(GetPixel(printer, 80, 20), RGB(255, 255, 255));
  // The wrapper goes before the context it wraps, and both go after the device that drew on them.
  SurfUnwrapDC(surface);
  DeleteDC(printer);
}

// A new view mapping keeps the page rectangle where it was on the page.
TEST_F(PlateTest, PrintDeviceViewMappingKeepsThePageInPlace) {
  ASSERT_NE(Printer(false), nullptr);
  UdxPrintDevice* d = dynamic_cast<UdxPrintDevice*>(device_->FindLast());
  // A copy, because SetViewMapping rewrites printParams_.bandRect.
  const RECT page = printParams_.bandRect;
  POINT before[2] = {{page.left, page.top}, {page.right, page.bottom}};
  // Converts in place, with the same array as source and target.
  d->ToDevice(2, before, before);
  // Half as many units over the same 60 pixels, so 5 units a pixel and not 10. The page then has
  // to end at 300 instead of 600 to keep its corners on the same pixels.
  const UdxViewMapping doubled{0, 0, kSize * kUnit / 2, kSize * kUnit / 2, 0, kSize, kSize, -kSize};
  EXPECT_NE(d->SetViewMapping(&doubled), 0);
  const RECT now = printParams_.bandRect;
  EXPECT_EQ(now.right, page.right / 2);
  POINT after[2] = {{now.left, now.top}, {now.right, now.bottom}};
  d->ToDevice(2, after, after);
  EXPECT_EQ(after[0].x, before[0].x);
  EXPECT_EQ(after[0].y, before[0].y);
  EXPECT_EQ(after[1].x, before[1].x);
  EXPECT_EQ(after[1].y, before[1].y);
}

// Grey pictures have one ink, the black plate's: shown there as they are,
// not at all on the other plates.
TEST_F(PlateTest, GreyPicturesShowOnlyOnTheBlackPlate) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_GREY, 20, 20, 0, 0);
  // Zero is black in a grey bitmap, so the picture is solid black.
  RasterFillBits(b, 0);
  ImageObject* image = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  const RECT rect{100, 500, 500, 100};
  // Plate 3 is black and plate 0 cyan. On cyan the green background must remain, unlike a colour
  // picture, whose parts without ink are painted white.
  for (int plate : {3, 0}) {
    dc_->Clear(RGB(0, 255, 0));
    ASSERT_NE(Preview(plate, true), nullptr);
    EXPECT_EQ(UdxDrawBitmap(device_, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
    Done();
    GdiFlush();
    if (plate == 3)
      EXPECT_TRUE(Near(dc_->At(30, 30), RGB(0, 0, 0), 8)) << std::hex << dc_->At(30, 30);
    else
      EXPECT_EQ(dc_->At(30, 30), RGB(0, 255, 0));
  }
  ImgRelease(image);
}

// The preview of a spot plate leaves pattern contents out entirely.
int g_patternCalls = 0;
// Draws nothing and only counts, returning 1 as PaintCell does.
int32_t CountPattern(void*, uintptr_t, void*) {
  ++g_patternCalls;
  return 1;
}

TEST_F(PlateTest, ThePreviewOfASpotPlateSkipsPatternContents) {
  const int plate = AddSpotPlate(5);
  // Set on the job's own parameters, since those are what the preview works on.
  job_->deviceParameters->player = UdxProcedurePlayer{CountPattern, nullptr, nullptr, nullptr, nullptr};
  FillRecord fill;
  FillRecordCopy(&fill, nullptr);
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_VECTOR);
  FillSetI32(&fill, FILL_OFF_CONTENTS, 3);
  FillSetI32(&fill, FILL_OFF_CELL_WIDTH, 100);
  FillSetI32(&fill, FILL_OFF_CELL_HEIGHT, 100);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  Square sq;
  for (int index : {plate, 0}) {
    g_patternCalls = 0;
    ASSERT_NE(Preview(index, true), nullptr);
    EXPECT_EQ(UdxDrawPath(device_, &style, 5, sq.pts, sq.types, &sq.bounds, nullptr), 0);
    Done();
    // The process plate asks for the contents once although a cell of 100 units has to repeat
    // across a square of 400, so one rendering serves all the tiles. The spot plate never asks,
    // yet its path still returns 0.
    EXPECT_EQ(g_patternCalls, index == plate ? 0 : 1) << index;
  }
  job_->deviceParameters->player = UdxProcedurePlayer{};
}

// Text goes into outlines when the printer cannot render it: a skewed
// group, a turned character or an unculled job.
TEST_F(PlateTest, PrintDeviceForcesOutlinesForSkewedOrTurnedText) {
  ASSERT_NE(Printer(false), nullptr);
  UdxDevice* d = device_->FindLast();
  FillRecord black = UniformFill(ClrMakeRgb(0, 0, 0));
  UdxStyle style{&black, nullptr, nullptr, 0, 0};
  XfMatrix plain, skewed;
  XfSetIdentity(&plain);
  XfSetIdentity(&skewed);
  // An entry off the diagonal shears the text, which is no longer a plain scaling or turn.
  skewed.m[1] = 0.5;
  struct Case {
    const XfMatrix* transform;
    int angle;
    int outlined;
  } cases[] = {{&plain, 0, 0}, {&plain, 30000000, 1}, {&skewed, 0, 1}};
  for (const Case& c : cases) {
    // The device reports its choice by writing this word, so it is cleared to keep one case from
    // deciding the next.
    printParams_.outlineText = 0;
    d->BeginTextGroup(&style, c.transform, nullptr);
    // The skew is known from the group, but a turn only arrives here as the last argument, so the
    // word is checked after this call.
    d->SetCharStyle(&style, 0, 0, 1000, c.angle);
    EXPECT_EQ(printParams_.outlineText, c.outlined) << c.angle;
    d->EndTextGroup();
  }
}

// The printer may draw a similar-transformed run whole only while the text
// takes its own plain colour: a job that prints text fills (third option
// word 0x800000) or a group whose fill is drawn later through the text's
// clip makes SetCharStyle clear the font's similarity flag.
TEST_F(PlateTest, PrintDeviceClearsTheFontFlagForTextFillsAndPendingFills) {
  ASSERT_TRUE(FmStartup());
  // The slot checks need a real face, so the test stops here if this font is not installed.
  const int face = FmFindFaceExact("DejaVu Sans");
  ASSERT_GE(face, 0);
  // One device serves all the cases, so the output options changed in the loop must be read while
  // text is drawn and not only at creation.
  ASSERT_NE(Printer(false), nullptr);
  UdxDevice* d = device_->FindLast();
  FillRecord black = UniformFill(ClrMakeRgb(0, 0, 0));
  FillRecord fountain;
  FillRecordCopy(&fountain, nullptr);
  FillSetI16(&fountain, FILL_OFF_TYPE, FILL_FOUNTAIN);
  XfMatrix plain;
  XfSetIdentity(&plain);
  const RECT bounds{100, 500, 500, 100};
  // The slots of the face in use: the one the device selected.
  auto selected = [&]() -> FontSlot* {
    FontSlot* found = nullptr;
    for (int i = 0; i < 20; ++i) {
      FontSlot* s = FmSlotAt(i);
      // A slot counts only while it has a user. A font that was released but is still cached is
      // passed over, which is why nothing is found after EndTextGroup.
      if (s && (s->flags & FM_SF_INUSE) && s->useCount > 0 && s->faceIndex == face) {
        EXPECT_EQ(found, nullptr) << "two slots of the face";
        found = s;
      }
    }
    return found;
  };
  struct Case {
    uint32_t outputOptions;
    FillRecord* fill;
    // The flag survives only for a uniform fill in a job without 0x800000; either condition alone
    // is enough to clear it.
    bool kept;
  } cases[] = {{0, &black, true}, {0x800000, &black, false}, {0, &fountain, false}, {0x800000, &fountain, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.outputOptions << (c.fill == &fountain ? " fountain" : " uniform"));
    job_->outputOptions = c.outputOptions;
    UdxStyle style{c.fill, nullptr, nullptr, 0, 0};
    printParams_.outlineText = 0;
    EXPECT_EQ(d->BeginTextGroup(&style, &plain, &bounds), 0);
    EXPECT_EQ(d->SetCharStyle(&style, face, 0, 1000, 0), 0);
    // If the text had been sent to outlines, the flag would say nothing about the printer's own
    // text.
    EXPECT_EQ(printParams_.outlineText, 0);
    FontSlot* slot = selected();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ((slot->flags & FM_SF_SIMILARITY) != 0, c.kept);
    EXPECT_EQ(d->EndTextGroup(), 0);
    // The group's end gives the font back.
    EXPECT_EQ(selected(), nullptr);
  }
  job_->outputOptions = 0;
  // The device goes before the font manager is shut down, so it can still give back any font it
  // holds.
  Done();
  while (FmIsRunning()) FmShutdown();
}

}  // namespace
