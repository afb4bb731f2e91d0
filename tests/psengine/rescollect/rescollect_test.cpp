// The resource collector: what a page played onto it leaves in the job's
// plate, font and name lists and in the job record, and the colour
// comments of linked EPS files.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "platform/mmio/mmio.h"
#include "printman/reslist.h"
#include "psengine/pmrescollect.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/tmpfile.h"
#include "tests/printman/pmfix.h"
#include "udxutils/udxextent.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"

// The devices are made with the non-throwing new: this binary's own form of
// it counts the blocks of one size asked for and can refuse the next one,
// as a machine out of memory would.
namespace {
std::size_t g_watchedSize = 0;
int g_watchedCount = 0;
bool g_refuseNext = false;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_watchedSize != 0 && size == g_watchedSize) {
    ++g_watchedCount;
    if (g_refuseNext) {
      g_refuseNext = false;
      return nullptr;
    }
  }
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

FillRecord Uniform(const ColourRecord& c) {
  FillRecord f;
  FillRecordCopy(&f, nullptr);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ClrRecordStore(&c, f.bytes + 4);
  return f;
}

class ResourceTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_TRUE(TmpInit());
    inks_ = ConfigFile("inks.txt");
    testsupport::WriteFileBytes(inks_, "1 0 0 0 \"Black\"\n5 255 0 0 \"Warm Red\"\n7 1 2 3 \"185\"\n");
    ClrInkSetTableFile(inks_.c_str());
    job_ = PrintJobCreate();
    ASSERT_NE(job_, nullptr);
    ASSERT_TRUE(PrintJobCreateEngine(job_));
    PsRegisterResourceDevices();
  }
  void TearDown() override {
    if (device_) UdxDestroyDevice(device_);
    for (ImageObject* o : images_) ImgRelease(o);
    for (TmpId id : files_) TmpFree(id);
    PrintJobDestroy(job_);
    while (ClrInkIsOpen()) ClrInkClose();
    ClrInkSetTableFile(nullptr);
    UdxRegisterBackEnd(UDX_DEVICE_RESOURCE, nullptr);
    UdxRegisterBackEnd(UDX_DEVICE_RESOURCE2, nullptr);
    TmpExit();
    PrintTest::TearDown();
  }
  UdxDeviceHandle* Device(int type = UDX_DEVICE_RESOURCE) {
    device_ = UdxCreateDevice(type, job_);
    return device_;
  }
  void Finish() {
    UdxDestroyDevice(device_);
    device_ = nullptr;
  }
  // The process plates in use ("CMYK" letters) and the spot inks.
  std::string Plates() {
    PlateList* list = static_cast<PlateList*>(HmLock(job_->engine->plateList, 0));
    std::string out;
    for (int i = 0; i < 4; ++i)
      if (list->plates[i].flags & PLATE_PRINT) out += "CMYK"[i];
    for (int i = 4; i < list->count; ++i) out += " ink" + std::to_string(ClrGetShort(&list->plates[i].colour, 0));
    HmUnlock(job_->engine->plateList);
    return out;
  }
  int FontCount() {
    FontList* list = static_cast<FontList*>(HmLock(job_->engine->fontList, 0));
    int n = list->count;
    HmUnlock(job_->engine->fontList);
    return n;
  }
  // An image linked to a temporary file holding the text.
  ImageObject* Linked(const std::string& text) {
    RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 4, 4, 72, 72);
    ImageObject* o = ImgCreateFromBitmap(b);
    RasterFreeBitmap(b);
    // No text: an entry that does not exist (the file cannot be opened).
    TmpId id = text.empty() ? 0x7FFFFF : TmpCreateFromBuffer(text.data(), static_cast<LONG>(text.size()));
    if (!text.empty()) files_.push_back(id);
    ImgSetLink(o, reinterpret_cast<void*>(static_cast<uintptr_t>(id)), "linked.eps", 10);
    images_.push_back(o);
    return o;
  }
  void DrawLinked(const std::string& text) {
    const RECT r{0, 100, 100, 0};
    EXPECT_EQ(device_->DrawBitmap(nullptr, Linked(text), 1, &r, nullptr, &r, 0, 0), 0);
  }

  std::string inks_;
  PrintJob* job_ = nullptr;
  UdxDeviceHandle* device_ = nullptr;
  std::vector<ImageObject*> images_;
  std::vector<TmpId> files_;
};

TEST_F(ResourceTest, BothTypesMakeTheDeviceAndNoJobMakesNone) {
  EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_RESOURCE, nullptr), nullptr);
  ASSERT_NE(Device(UDX_DEVICE_RESOURCE2), nullptr);
  EXPECT_EQ(device_->GetDeviceType(), UDX_DEVICE_RESOURCE2);
  Finish();
  ASSERT_NE(Device(UDX_DEVICE_RESOURCE), nullptr);
  EXPECT_EQ(device_->GetDeviceType(), UDX_DEVICE_RESOURCE);
  // Without clip regions and glyph runs of its own, both filters stand in
  // front of it.
  UdxDevice* last = device_->FindLast();
  EXPECT_NE(dynamic_cast<UdxResourceDevice*>(last), nullptr);
  EXPECT_NE(device_->Next(), last);
  EXPECT_EQ(last->QueryCapability(6, nullptr), 0);
  EXPECT_EQ(last->QueryCapability(21, nullptr), 0);
  EXPECT_EQ(last->QueryCapability(20, nullptr), 1);
}

// A job whose engine state is gone cannot have the device.
TEST_F(ResourceTest, AJobWithoutEngineStateIsRefused) {
  PsEngineState* engine = job_->engine;
  job_->engine = nullptr;
  EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_RESOURCE, job_), nullptr);
  job_->engine = engine;
}

// The collector measures outlines through an extent device of its own: when
// that cannot be made, the device is invalid and the factory refuses it.
TEST_F(ResourceTest, ADeviceWithoutItsExtentDeviceIsRefused) {
  g_watchedSize = sizeof(UdxExtentDevice);
  g_watchedCount = 0;
  ASSERT_NE(Device(), nullptr);
  Finish();
  // One block of that size is asked for while the device is made: the
  // extent device's.
  ASSERT_EQ(g_watchedCount, 1);
  g_refuseNext = true;
  EXPECT_EQ(Device(), nullptr);
  EXPECT_FALSE(g_refuseNext);
  // The collector itself, made by hand, says why.
  g_refuseNext = true;
  {
    UdxResourceDevice bare(nullptr, job_);
    EXPECT_FALSE(g_refuseNext);
    EXPECT_EQ(bare.IsValid(), 0);
  }
  {
    UdxResourceDevice bare(nullptr, job_);
    EXPECT_EQ(bare.IsValid(), 1);
  }
  g_watchedSize = 0;
  // With memory again the device is made.
  EXPECT_NE(Device(), nullptr);
}

TEST_F(ResourceTest, APageDrawingNothingLeavesTheStartBox) {
  job_->pageBounds = PsRect{1, 2, 3, 4};
  job_->resourceCount = 5;
  ASSERT_NE(Device(), nullptr);
  Finish();
  EXPECT_EQ(job_->pageBounds.left, INT_MAX);
  EXPECT_EQ(job_->pageBounds.top, INT_MIN);
  EXPECT_EQ(job_->pageBounds.right, INT_MIN);
  EXPECT_EQ(job_->pageBounds.bottom, INT_MAX);
  EXPECT_EQ(job_->resourceCount, 5);
  EXPECT_EQ(Plates(), "");
}

TEST_F(ResourceTest, PathsAddBoundsAndColoursAndTheBoxReachesTheJobAtTheEnd) {
  ASSERT_NE(Device(), nullptr);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  FillRecord cyan = Uniform(Cmyk(100, 0, 0, 0));
  UdxStyle style{&cyan, nullptr, nullptr, 0, 0};
  const POINT pts[3] = {{0, 0}, {1000, 0}, {0, 500}};
  const BYTE types[3] = {0x00, 0x40, 0x48};
  const RECT b{0, 500, 1000, 0};
  EXPECT_EQ(d->DrawPath(&style, 3, pts, types, &b, nullptr), 0);
  // An outline is measured through the extent device: wider than the path.
  OutlineRecord outline{};
  OutlineRecordSetNone(&outline);
  outline.flags = OUTLINE_SOLID;
  outline.width = 200;
  outline.colour = Cmyk(0, 0, 0, 100);
  UdxStyle stroked{nullptr, &outline, nullptr, 0, 0};
  const POINT line[2] = {{2000, 2000}, {3000, 2000}};
  const BYTE lt[2] = {0x00, 0x40};
  const RECT lb{2000, 2000, 3000, 2000};
  EXPECT_EQ(d->DrawPath(&stroked, 2, line, lt, &lb, nullptr), 0);
  EXPECT_EQ(job_->pageBounds.left, 0) << "not written before the end";
  Finish();
  EXPECT_EQ(job_->pageBounds.left, 0);
  EXPECT_EQ(job_->pageBounds.bottom, 0);
  EXPECT_GE(job_->pageBounds.top, 2100 - 2);
  EXPECT_GE(job_->pageBounds.right, 3000);
  EXPECT_EQ(Plates(), "CK");
}

TEST_F(ResourceTest, AClipOfFourZerosAddsNoBoundsButFreezesThem) {
  ASSERT_NE(Device(), nullptr);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  UdxClipRegion zero{};
  zero.kind = UDX_CLIP_RECT;
  EXPECT_EQ(d->SetClipPath(&zero), 0);
  EXPECT_EQ(d->BoundsFrozen(), 1);
  FillRecord black = Uniform(Cmyk(0, 0, 0, 100));
  UdxStyle style{&black, nullptr, nullptr, 0, 0};
  const POINT pts[2] = {{0, 0}, {10, 10}};
  const BYTE types[2] = {0x00, 0x40};
  const RECT b{0, 10, 10, 0};
  d->DrawPath(&style, 2, pts, types, &b, nullptr);
  EXPECT_EQ(d->Bounds().left, INT_MAX);
  EXPECT_EQ(Plates(), "K") << "colours are still recorded";
  EXPECT_EQ(d->ClearClipping(), 0);
  EXPECT_EQ(d->BoundsFrozen(), 0);
  UdxClipRegion rect{};
  rect.kind = UDX_CLIP_RECT;
  rect.left = -5, rect.top = 50, rect.right = 40, rect.bottom = -7;
  EXPECT_EQ(d->SetClipPath(&rect), 0);
  EXPECT_EQ(d->Bounds().left, -5);
  EXPECT_EQ(d->Bounds().bottom, -7);
  UdxClipRegion range{};
  range.kind = UDX_CLIP_XRANGE;
  EXPECT_EQ(d->SetClipPath(&range), 600);
}

TEST_F(ResourceTest, TextWithoutFillRecordsNoFontsOrCharacters) {
  ASSERT_NE(Device(), nullptr);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  OutlineRecord outline{};
  OutlineRecordSetNone(&outline);
  outline.flags = OUTLINE_SOLID;
  outline.colour = Cmyk(0, 100, 0, 0);
  UdxStyle outlined{nullptr, &outline, nullptr, 0, 0};
  const RECT b{0, 100, 100, 0};
  d->BeginTextGroup(&outlined, nullptr, &b);
  d->SetCharStyle(&outlined, 0, 0, 1000, 0);
  EXPECT_EQ(d->DrawChar('A', nullptr), 0);
  d->EndTextGroup();
  EXPECT_EQ(FontCount(), 0);
  EXPECT_EQ(Plates(), "");
  // With a fill the character is recorded with its font, and the group's
  // bounds count.
  FillRecord yellow = Uniform(Cmyk(0, 0, 100, 0));
  UdxStyle filled{&yellow, nullptr, nullptr, 0, 0};
  d->BeginTextGroup(&filled, nullptr, &b);
  d->SetCharStyle(&filled, 0, 0, 1000, 0);
  EXPECT_EQ(d->DrawChar('A', nullptr), 0);
  EXPECT_EQ(d->DrawChar('B', nullptr), 0);
  d->EndTextGroup();
  EXPECT_EQ(FontCount(), 1);
  EXPECT_EQ(Plates(), "Y");
  EXPECT_EQ(d->Bounds().top, 100);
}

TEST_F(ResourceTest, ImagesAreCountedAndNamedOnlyImagesListed) {
  ASSERT_NE(Device(), nullptr);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  RasterBitmap* grey = RasterCreateBitmap(RASTER_GREY, 4, 4, 72, 72);
  ImageObject* g = ImgCreateFromBitmap(grey);
  RasterFreeBitmap(grey);
  images_.push_back(g);
  const RECT r{0, 100, 200, 0};
  EXPECT_EQ(d->DrawBitmap(nullptr, g, 3, &r, nullptr, &r, 0, 0), 0);
  EXPECT_EQ(Plates(), "K");
  ImgSetName(g, "picture.tif", 11);
  EXPECT_EQ(d->DrawBitmap(nullptr, g, 2, &r, nullptr, &r, 0, 0), 0);
  NameList* names = static_cast<NameList*>(HmLock(job_->engine->nameList, 0));
  EXPECT_TRUE(ResListContainsString(names, "picture.tif"));
  HmUnlock(job_->engine->nameList);
  EXPECT_EQ(d->ImageCount(), 2);
  job_->resourceCount = 3;
  Finish();
  EXPECT_EQ(job_->resourceCount, 5);
  EXPECT_EQ(job_->pageBounds.right, 200);
}

// The outline of a character style widens the group's bounds by half its
// width (rounded up to even) through the extent device.
TEST_F(ResourceTest, OutlinedTextIsMeasuredWithItsOutline) {
  ASSERT_NE(Device(), nullptr);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  FillRecord black = Uniform(Cmyk(0, 0, 0, 100));
  OutlineRecord outline{};
  OutlineRecordSetNone(&outline);
  outline.flags = OUTLINE_SOLID;
  outline.width = 199;
  outline.colour = Cmyk(100, 0, 0, 0);
  UdxStyle group{&black, nullptr, nullptr, 0, 0};
  UdxStyle chars{&black, &outline, nullptr, 0, 0};
  const RECT b{0, 1000, 1000, 0};
  d->BeginTextGroup(&group, nullptr, &b);
  d->SetCharStyle(&chars, 0, 0, 1000, 0);
  EXPECT_EQ(d->Bounds().top, 1100);
  EXPECT_EQ(d->Bounds().left, -100);
  EXPECT_EQ(Plates(), "CK");
}

// A pattern's contents are played through the job's procedure player onto
// the same chain: their colours count, their bounds do not.
int32_t PlayPattern(void* handle, uintptr_t id, void*) {
  if (id != 77) return 0;
  FillRecord magenta = Uniform(Cmyk(0, 100, 0, 0));
  UdxStyle style{&magenta, nullptr, nullptr, 0, 0};
  const POINT pts[2] = {{-5000, -5000}, {90000, 90000}};
  const BYTE types[2] = {0x0A, 0x40};
  const RECT b{-5000, 90000, 90000, -5000};
  static_cast<UdxDeviceHandle*>(handle)->DrawPath(&style, 2, pts, types, &b, nullptr);
  return 1;
}

TEST_F(ResourceTest, PatternContentsRecordTheirColoursButNoBounds) {
  job_->deviceParameters->player = UdxProcedurePlayer{PlayPattern, nullptr, nullptr, nullptr, nullptr};
  ASSERT_NE(Device(), nullptr);
  // The job's block points at the device while it lives.
  EXPECT_NE(job_->deviceParameters->player.renderNested, &PlayPattern);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  FillRecord pattern;
  FillRecordCopy(&pattern, nullptr);
  FillSetI16(&pattern, FILL_OFF_TYPE, FILL_VECTOR);
  FillSetI32(&pattern, FILL_OFF_CONTENTS, 77);
  UdxStyle style{&pattern, nullptr, nullptr, 0, 0};
  const POINT pts[2] = {{0, 0}, {10, 10}};
  const BYTE types[2] = {0x0A, 0x40};
  const RECT b{0, 10, 10, 0};
  EXPECT_EQ(d->DrawPath(&style, 2, pts, types, &b, nullptr), 0);
  EXPECT_EQ(Plates(), "M");
  EXPECT_EQ(d->Bounds().right, 10);
  EXPECT_EQ(d->BoundsFrozen(), 0);
  Finish();
  EXPECT_EQ(job_->deviceParameters->player.renderNested, &PlayPattern);
  job_->deviceParameters->player = UdxProcedurePlayer{};
}

// A fountain with a process stop converts its spot stops to process; one
// of two stops of the same ink keeps the ink's plate.
TEST_F(ResourceTest, FountainStopsRecordPlatesOrConvertedSpots) {
  auto fountain = [](const ColourRecord& a, const ColourRecord& b) {
    FillRecord f;
    FillRecordCopy(&f, nullptr);
    FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
    FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
    ClrRecordStore(&a, f.bytes + FOUNT_OFF_COLOURS);
    ClrRecordStore(&b, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
    return f;
  };
  const POINT pts[2] = {{0, 0}, {10, 10}};
  const BYTE types[2] = {0x0A, 0x40};
  {
    ASSERT_NE(Device(), nullptr);
    FillRecord f = fountain(ClrMakeSpot(5, 100), ClrMakeSpot(5, 40));
    UdxStyle style{&f, nullptr, nullptr, 0, 0};
    device_->FindLast()->DrawPath(&style, 2, pts, types, nullptr, nullptr);
    Finish();
    EXPECT_EQ(Plates(), " ink5");
  }
  PrintJobCreateEngine(job_);
  {
    ASSERT_NE(Device(), nullptr);
    FillRecord f = fountain(ClrMakeSpot(5, 100), Cmyk(0, 0, 100, 0));
    UdxStyle style{&f, nullptr, nullptr, 0, 0};
    device_->FindLast()->DrawPath(&style, 2, pts, types, nullptr, nullptr);
    Finish();
    const std::string plates = Plates();
    EXPECT_EQ(plates.find("ink"), std::string::npos) << plates;
    EXPECT_NE(plates.find('Y'), std::string::npos) << plates;
  }
}

struct EpsCase {
  const char* name;
  std::string text;
  const char* plates;
};

TEST_F(ResourceTest, LinkedEpsFilesRecordTheirPlates) {
  const std::string pad(9000, ' ');
  const EpsCase cases[] = {
      {"black only", "%!PS-Adobe-3.0 EPSF-3.0\n%%DocumentProcessColors: Black\n%%EndComments\n", "K"},
      {"cyan and yellow", "%%DocumentProcessColors: Cyan Yellow\n", "CY"},
      {"neither comment", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n", "CMYK"},
      {"continued custom names",
       "%%DocumentCustomColors: (INK Warm Red)\n%%+ (INK 185)\n%%DocumentProcessColors: Black\n", "K ink5 ink7"},
      {"two names on one line", "%%DocumentCustomColors: (INK Warm Red) (INK 185)\n", " ink5"},
      {"process atend with trailer",
       "%%DocumentProcessColors: (atend)\n" + pad + "\n%%Trailer\n%%DocumentProcessColors: Magenta\n", "M"},
      {"custom atend with trailer",
       "%%DocumentCustomColors: (atend)\n" + pad + "\n%%DocumentCustomColors: (INK 185)\n", " ink7"},
      {"process atend in a short file", "%%DocumentProcessColors: (atend)\n%%EOF\n", "CMYK"},
      {"no file", "", "CMYK"},
  };
  for (const EpsCase& c : cases) {
    PrintJobCreateEngine(job_);
    ASSERT_NE(Device(), nullptr);
    DrawLinked(c.text);
    Finish();
    EXPECT_EQ(Plates(), c.plates) << c.name;
  }
}

// Once all four process plates are in use only spot colours are recorded.
TEST_F(ResourceTest, AfterTheProcessPlatesAreCompleteOnlySpotsAreRecorded) {
  ASSERT_NE(Device(), nullptr);
  UdxResourceDevice* d = dynamic_cast<UdxResourceDevice*>(device_->FindLast());
  DrawLinked("%%DocumentProcessColors: Cyan Magenta Yellow Black\n");
  EXPECT_EQ(d->ProcessComplete(), 1);
  FillRecord spot = Uniform(ClrMakeSpot(5, 100));
  UdxStyle style{&spot, nullptr, nullptr, 0, 0};
  const POINT pts[2] = {{0, 0}, {10, 10}};
  const BYTE types[2] = {0x00, 0x40};
  d->DrawPath(&style, 2, pts, types, nullptr, nullptr);
  EXPECT_EQ(Plates(), "CMYK ink5");
}

// The searches over texts: names cut to their buffers, unterminated and
// missing parentheses, the gap between names.
std::vector<std::string> Names(const std::string& text, int fromEnd = 0, int* atend = nullptr) {
  std::vector<std::string> out;
  int dummy = 0;
  PsResScanCustomColours(
      text.c_str(), fromEnd,
      [](const char* name, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); }, &out,
      atend ? atend : &dummy);
  return out;
}

TEST(EpsComments, CustomColourNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Names("%%DocumentCustomColors: (A)\n%%+ (B)\n%%+ (C)\n"), (V{"A", "B", "C"}));
  EXPECT_EQ(Names("%%DocumentCustomColors: (A) (B)\n"), (V{"A"}));
  EXPECT_EQ(Names("%%DocumentCustomColors: A B\n"), V{});
  EXPECT_EQ(Names("%%DocumentCustomColors: (unterminated"), (V{"unterminated"}));
  EXPECT_EQ(Names("%%DocumentCustomColors: (A)\n%%+ (B"), (V{"A", "B"}));
  const std::string longName(5000, 'n');
  V cut = Names("%%DocumentCustomColors: (" + longName + ")\n%%+ (" + longName + ")\n");
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(kPsResNameBytes - 1, 'n'));
  // A continuation mark beyond the examined gap is not seen.
  EXPECT_EQ(Names("%%DocumentCustomColors: (A)" + std::string(kPsResGapBytes, ' ') + "%%+ (B)"), (V{"A"}));
  int atend = 0;
  EXPECT_EQ(Names("%%DocumentCustomColors: (atend)\n", 0, &atend), V{});
  EXPECT_EQ(atend, 1);
  EXPECT_EQ(Names("%%DocumentCustomColors: (A)\n%%DocumentCustomColors: (Z)\n", 1), (V{"Z"}));
}

TEST(EpsComments, ProcessColours) {
  int cmyk[4];
  int atend = 0;
  EXPECT_EQ(PsResScanProcessColours("%%DocumentProcessColors: Cyan Black\n%%EndComments", 0, cmyk, &atend), 1);
  EXPECT_EQ(cmyk[0] + cmyk[1] * 2 + cmyk[2] * 4 + cmyk[3] * 8, 900);
  EXPECT_EQ(PsResScanProcessColours("nothing here", 0, cmyk, &atend), 0);
  EXPECT_EQ(PsResScanProcessColours("%%DocumentProcessColors: (atend)", 0, cmyk, &atend), 1);
  EXPECT_EQ(atend, 1);
  // The value ends at the next percent sign.
  EXPECT_EQ(PsResScanProcessColours("%%DocumentProcessColors: Cyan %%+ Black", 0, cmyk, &atend), 1);
  EXPECT_EQ(cmyk[3], 0);
  EXPECT_EQ(cmyk[0], 100);
}

}  // namespace
