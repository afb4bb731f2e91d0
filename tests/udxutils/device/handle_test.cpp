// The factory's chain building and the device handle's own operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gdiutils/gdufill.h"
#include "gdiutils/gduparams.h"
#include "tests/udxutils/device/recdriver.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfilters.h"

namespace {

// Builds device chains through the factory over a recording back end, then checks the chain's
// shape, the capability questions asked, and what the handle operations answer, count and forward.
// A RecBackEnd must be alive before UdxCreateDevice is called, because it supplies the maker for
// the device type. The static presets on RecDriver must also be set by then, since the maker
// copies them into the new driver, which the tests reach through RecDriver::last. After creation a
// test changes the answers on that driver itself. An answer of 0 is success, 50 is refusal after
// an abort, and 200 means nothing suitable was there.
constexpr int32_t kType = UDX_DEVICE_DC;

// Follows Next from the handle and names each device by the first cast that succeeds, so a class
// derived from another one listed here has to be tested before its base. A null handle gives an
// empty string.
std::string Shape(UdxDeviceHandle* h) {
  std::string s;
  for (UdxDevice* d = h; d; d = d->Next()) {
    if (!s.empty()) s += ">";
    if (dynamic_cast<UdxDeviceHandle*>(d)) s += "handle";
    else if (dynamic_cast<UdxComplexObjectFilter*>(d)) s += "complex";
    else if (dynamic_cast<UdxClipFilter*>(d)) s += "clip";
    else if (dynamic_cast<UdxTintFilter*>(d)) s += "tint";
    else if (dynamic_cast<UdxTransformFilter*>(d)) s += "transform";
    else if (dynamic_cast<UdxPathRecorder*>(d)) s += "recorder";
    else if (dynamic_cast<UdxPathListFilter*>(d)) s += "pathlist";
    else if (dynamic_cast<UdxContainerFilter*>(d)) s += "container";
    else if (dynamic_cast<RecDriver*>(d)) s += "back";
    else s += "?";
  }
  return s;
}

// One row of the factory table. Numbers not in caps are answered with 1, so an empty map is a back
// end that can do everything and needs no filter.
struct FactoryCase {
  std::map<int32_t, int32_t> caps;
  std::string shape;
  std::vector<int32_t> asked;  // in order
};

TEST(UdxFactory, ChainFromCapabilities) {
  // A 0 for capability 6 only notes the clip filter and the questions go on, while a 0 for 7, 12,
  // 19 or 21 settles on the complex filter and ends them. With 6, 19 and 21 all 0, the factory
  // stops at 19, never asks 21, and puts the complex filter in front of the clip filter.
  const FactoryCase cases[] = {
      {{}, "handle>back", {6, 7, 8, 9, 12, 19, 20, 5, 21}},
      {{{6, 0}}, "handle>clip>back", {6, 7, 8, 9, 12, 19, 20, 5, 21}},
      {{{7, 0}}, "handle>complex>back", {6, 7}},
      {{{12, 0}}, "handle>complex>back", {6, 7, 8, 9, 12}},
      {{{21, 0}}, "handle>complex>back", {6, 7, 8, 9, 12, 19, 20, 5, 21}},
      {{{6, 0}, {19, 0}, {21, 0}}, "handle>complex>clip>back", {6, 7, 8, 9, 12, 19}},
      // Numbers outside the list do not matter.
      {{{1, 0}, {4, 0}, {13, 0}, {22, 0}}, "handle>back", {6, 7, 8, 9, 12, 19, 20, 5, 21}},
  };
  for (const FactoryCase& c : cases) {
    // Made anew for each row: its destructor clears nextCaps and last, so no row sees the presets
    // of the one before.
    RecBackEnd reg(kType);
    RecDriver::nextCaps = c.caps;
    UdxDeviceHandle* h = UdxCreateDevice(kType, nullptr);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(c.shape, Shape(h));
    RecDriver* back = RecDriver::last;
    // The asked numbers up to the IsValid check, all with a null argument.
    std::vector<int32_t> asked(back->asked.begin(), back->asked.begin() + c.asked.size());
    EXPECT_EQ(c.asked, asked) << c.shape;
    for (size_t i = 0; i < c.asked.size(); ++i) EXPECT_EQ(nullptr, back->askedArgs[i]);
    // The comparison above looks only at a prefix of the questions, so the total is checked as
    // well to catch extra ones at the end.
    EXPECT_EQ(c.asked.size(), back->asked.size()) << "asked more than the factory's questions";
    UdxDestroyDevice(h);
  }
}

TEST(UdxFactory, MiterLimitFromGdiRecord) {
  RecBackEnd reg(UDX_DEVICE_GDI);
  // Both filters are wanted here because each keeps its own copy of the miter limit: a 0 for 6
  // brings in the clip filter and a 0 for 7 the complex one.
  RecDriver::nextCaps = {{6, 0}, {7, 0}};
  UdxGdiParams params;
  ASSERT_EQ(1, UdxGdiParamsInit(&params, nullptr, nullptr));
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ("handle>complex>clip>back", Shape(h));
  auto* complex = dynamic_cast<UdxComplexObjectFilter*>(h->Next());
  auto* clip = dynamic_cast<UdxClipFilter*>(complex->Next());
  // The value UdxGdiParamsInit puts into miterLimit, as the InitDefaults test also checks.
  EXPECT_EQ(45000000, complex->MiterLimit());
  EXPECT_EQ(45000000, clip->MiterLimit());
  EXPECT_EQ(1, clip->Quality());
  UdxDestroyDevice(h);

  // The limit is taken from the record when the chain is built, so a new device is created to see
  // the change.
  params.miterLimit = 30000000;
  h = UdxCreateDevice(UDX_DEVICE_GDI, &params);
  // Both pointers are fetched again, since the filters they named went away with the first handle.
  complex = dynamic_cast<UdxComplexObjectFilter*>(h->Next());
  clip = dynamic_cast<UdxClipFilter*>(complex->Next());
  EXPECT_EQ(30000000, complex->MiterLimit());
  EXPECT_EQ(30000000, clip->MiterLimit());
  EXPECT_EQ(UDX_DEVICE_GDI, h->GetDeviceType());  // the chain answers 0: the handle's type
  UdxDestroyDevice(h);
}

// The raster record's fourteenth word is the chain's limit (the mask
// routine asks for 100); the types whose limit lives in a print job ask
// the reader their library registered, and without one take the default.
TEST(UdxFactory, MiterLimitFromEveryRecord) {
  RecBackEnd reg(UDX_DEVICE_RASTER);
  RecDriver::nextCaps = {{6, 0}, {7, 0}};
  UdxRasterParams raster{};
  raster.limitWord = 100;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &raster);
  ASSERT_NE(nullptr, h);
  ASSERT_EQ("handle>complex>clip>back", Shape(h));
  auto* complex = dynamic_cast<UdxComplexObjectFilter*>(h->Next());
  auto* clip = dynamic_cast<UdxClipFilter*>(complex->Next());
  EXPECT_EQ(100, complex->MiterLimit());
  EXPECT_EQ(100, clip->MiterLimit());
  UdxDestroyDevice(h);

  // Stands in for a print job's record. The reader below adds 1, so 12346 can only have come
  // through the reader, not from the word itself or the default.
  int32_t word = 12345;
  for (int32_t type : {UDX_DEVICE_POSTSCRIPT, UDX_DEVICE_PRINT, UDX_DEVICE_PREVIEW}) {
    EXPECT_EQ(kUdxDefaultMiterLimit, UdxFactoryMiterLimit(type, &word)) << type;
    // Registering answers the reader that was there before; null shows that the type had none.
    ASSERT_EQ(nullptr, UdxRegisterMiterLimitReader(
                           type, [](int32_t, void* params) { return *static_cast<int32_t*>(params) + 1; }));
    EXPECT_EQ(12346, UdxFactoryMiterLimit(type, &word)) << type;
    // The reader would dereference null, so this also shows that it isn't called without a record.
    EXPECT_EQ(kUdxDefaultMiterLimit, UdxFactoryMiterLimit(type, nullptr)) << type;
    // Takes the reader out again, and the non-null answer is the one just removed. Without this
    // step the reader would stay registered for later tests.
    EXPECT_NE(nullptr, UdxRegisterMiterLimitReader(type, nullptr));
  }
  // Types whose record holds no limit keep the default; only the print
  // job's types take a reader.
  for (int32_t type : {UDX_DEVICE_BMX, UDX_DEVICE_BMF, UDX_DEVICE_CALLBACK, UDX_DEVICE_DC, UDX_DEVICE_RESOURCE}) {
    EXPECT_EQ(kUdxDefaultMiterLimit, UdxFactoryMiterLimit(type, &word)) << type;
    // A null answer alone could also mean that no reader was there before. The limit asked for
    // again on the next line settles it: had the reader been accepted, it would be 1.
    EXPECT_EQ(nullptr, UdxRegisterMiterLimitReader(type, [](int32_t, void*) { return 1; })) << type;
    EXPECT_EQ(kUdxDefaultMiterLimit, UdxFactoryMiterLimit(type, &word)) << type;
  }
}

// Destroying answers the heap compaction's result (0) even when the back
// end's own finishing fails; closing answers the finishing's result.
TEST(UdxFactory, DestroyAnswersTheCompactionCloseTheFinisher) {
  RecBackEnd reg(kType);
  UdxRegisterBackEndFinisher(kType, [](UdxDevice*) { return 301; });
  RecDriver::nextCaps = {};
  // The count is static and RecBackEnd does not reset it, so it starts from 0 here and reaches 1
  // and then 2 as the two devices go.
  RecDriver::destroyed = 0;
  UdxDeviceHandle* h = UdxCreateDevice(kType, nullptr);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0, UdxDestroyDevice(h));
  EXPECT_EQ(1, RecDriver::destroyed);
  h = UdxCreateDevice(kType, nullptr);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(301, UdxCloseDevice(h));
  EXPECT_EQ(2, RecDriver::destroyed);
  // RecBackEnd restores only the maker, so the finisher has to be removed by hand.
  UdxRegisterBackEndFinisher(kType, nullptr);
  EXPECT_EQ(0, UdxCloseDevice(nullptr));
}

TEST(UdxFactory, TypesWithoutBackEnd) {
  for (int32_t type : {3, 4, 5, 6, 7, 8, 17}) {
    // Null may mean a refusal or just no earlier maker. The create call that follows tells them
    // apart, because an accepted maker would have produced a device.
    EXPECT_EQ(nullptr, UdxRegisterBackEnd(type, &RecBackEnd::Make)) << type;
    EXPECT_EQ(nullptr, UdxCreateDevice(type, nullptr)) << type;
  }
  for (int32_t type : {-1, 0, 99, 1000}) EXPECT_EQ(nullptr, UdxCreateDevice(type, nullptr)) << type;
  // A type whose back end is registered by its library elsewhere: none here.
  EXPECT_EQ(nullptr, UdxCreateDevice(UDX_DEVICE_GDI, nullptr));
}

TEST(UdxFactory, InvalidBackEndDestroysEverything) {
  RecBackEnd reg(kType);
  RecDriver::nextValid = 0;
  // A 0 for 6 and 5 makes the factory want filters too, so the failure is met with more to clean
  // up than the back end alone.
  RecDriver::nextCaps = {{6, 0}, {5, 0}};
  RecDriver::destroyed = 0;
  EXPECT_EQ(nullptr, UdxCreateDevice(kType, nullptr));
  // Exactly one: the rejected driver is deleted once, although the caller got no handle to
  // destroy.
  EXPECT_EQ(1, RecDriver::destroyed);
}

// Gives each test a fresh chain of just handle and back end. The member reg is built before SetUp
// and destroyed after TearDown, so the maker is registered for the whole life of the handle.
class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map is still empty at this point, so all the factory's questions are answered with 1 and
    // no filter is inserted. Tests set back->caps later to steer single calls.
    RecDriver::nextCaps = caps;
    h = UdxCreateDevice(kType, nullptr);
    ASSERT_NE(nullptr, h);
    back = RecDriver::last;
  }
  // Also runs when SetUp has failed; a null handle is accepted and answered with 0.
  void TearDown() override { UdxDestroyDevice(h); }

  RecBackEnd reg{kType};
  std::map<int32_t, int32_t> caps;
  UdxDeviceHandle* h = nullptr;
  RecDriver* back = nullptr;
  POINT pts[3] = {{0, 0}, {100, 0}, {100, 100}};
  BYTE types[3] = {0x00, 0x40, 0x48};
};

TEST_F(HandleTest, AbortRefusesDrawingButStructuralClosingsPass) {
  EXPECT_EQ(0, h->DrawPath(nullptr, 3, pts, types, nullptr, nullptr));
  EXPECT_EQ(1, h->GetObjectCount());
  h->Abort();
  // Drops the line of the first path, so the empty log below proves that nothing drawn after the
  // abort reached the driver.
  back->log.clear();
  EXPECT_EQ(50, h->DrawPath(nullptr, 3, pts, types, nullptr, nullptr));
  EXPECT_EQ(50, UdxDrawChar(h, 65, pts));
  EXPECT_EQ(50, h->BeginPage());
  EXPECT_EQ(50, h->PushTint(nullptr));
  EXPECT_EQ(50, UdxAddClipRegion(h, nullptr, 0));
  // Refused calls do not raise the count; it still holds the one path drawn before the abort.
  EXPECT_EQ(1, h->GetObjectCount());
  EXPECT_TRUE(back->log.empty());
  EXPECT_EQ(0, h->BeginLayer(nullptr));
  EXPECT_EQ(0, h->EndTextObject());
  EXPECT_EQ(0, h->CharInfo(nullptr));
  RECT window{0, 100, 100, 0};
  POINT corners[2] = {{0, 100}, {100, 0}};
  // Together with a driver that is not clipped, these two settings let the mapping go to the back
  // end instead of into a transform filter.
  back->caps[16] = 1;
  back->viewMappingOk = 1;
  EXPECT_EQ(0, h->PushMappingMode(&window, corners));
  // SetViewMapping comes last because the driver logs PushMappingMode first and then calls its
  // base class, which sets the mapping.
  EXPECT_EQ((std::vector<std::string>{"BeginLayer", "EndTextObject", "CharInfo", "PushMappingMode",
                                      "SetViewMapping"}),
            back->log);
}

TEST_F(HandleTest, CountsRealCharacters) {
  POINT pos[3] = {};
  const uint16_t wide[] = {1, 2, 3, 4, 0};
  // Starts from 10 so that each check shows an addition: 10 + 3 = 13, then 3 for "ABC" gives 16, 4
  // wide characters before the zero give 20, and 2 give 22.
  h->SetObjectCount(10);
  h->DrawChars(3, wide, pos);
  EXPECT_EQ(13, h->GetObjectCount());
  // Zero-terminated counts add the real length (they never lower it).
  h->DrawString(nullptr, 0, 0, 100, 0, nullptr, pos, "ABC", -1, nullptr);
  EXPECT_EQ(16, h->GetObjectCount());
  h->DrawWideText(nullptr, 0, 0, 100, 0, nullptr, pos, wide, -1, nullptr);
  EXPECT_EQ(20, h->GetObjectCount());
  // An explicit count wins over the text's length: 2 of the six characters are counted.
  h->DrawString(nullptr, 0, 0, 100, 0, nullptr, pos, "ABCDEF", 2, nullptr);
  EXPECT_EQ(22, h->GetObjectCount());
  // The string went down the chain and the driver decomposed it.
  EXPECT_NE(back->log.end(), std::find(back->log.begin(), back->log.end(), "DrawChars 3 65 66 67"));
}

TEST_F(HandleTest, TintsInsertedOrForwarded) {
  // With a 0 for 13 the handle keeps tints itself, each in a filter of its own, even when the same
  // effect is pushed twice.
  back->caps[13] = 0;
  EXPECT_EQ(200, h->PopTint());
  ColourEffect* tint = ClrFxCreate(nullptr, 500, CLR_FX_MIX);
  EXPECT_EQ(0, h->PushTint(tint));
  EXPECT_EQ(0, h->PushTint(tint));
  EXPECT_EQ("handle>tint>tint>back", Shape(h));
  EXPECT_EQ(0, h->PopTint());
  EXPECT_EQ(0, h->PopTint());
  EXPECT_EQ("handle>back", Shape(h));
  EXPECT_EQ(200, h->PopTint());
  // Neither the pushes nor the pops were passed to the back end.
  EXPECT_TRUE(back->log.empty());
  ClrFxFree(tint);
}

TEST_F(HandleTest, TintPopFindsFilterBehindOthers) {
  ColourEffect* tint = ClrFxCreate(nullptr, 500, CLR_FX_MIX);
  back->caps[13] = 0;
  back->caps[14] = 0;
  ASSERT_EQ(0, h->PushTint(tint));
  XfMatrix m;
  XfSetIdentity(&m);
  // The new filter goes in directly behind the handle, which leaves the tint filter second in the
  // chain.
  ASSERT_EQ(0, h->AddGlobalTransform(&m));
  EXPECT_EQ("handle>transform>tint>back", Shape(h));
  // The pop searches past the transform filter and unlinks the tint from the middle, keeping the
  // rest linked.
  EXPECT_EQ(0, h->PopTint());
  EXPECT_EQ("handle>transform>back", Shape(h));
  EXPECT_EQ(0, h->RestoreLastGlobalTransform());
  EXPECT_EQ(200, h->RestoreLastGlobalTransform());
  EXPECT_EQ("handle>back", Shape(h));
  ClrFxFree(tint);
}

TEST_F(HandleTest, NativeTintsAndTransformsForwarded) {
  back->caps[13] = 1;
  back->caps[14] = 1;
  // A native back end keeps its own stack, so the handle does not check for a missing push; with
  // filters the same call answers 200.
  EXPECT_EQ(0, h->PopTint());  // forwarded though nothing was pushed
  EXPECT_EQ(0, h->PushTint(nullptr));
  XfMatrix m;
  XfSetIdentity(&m);
  EXPECT_EQ(0, h->AddGlobalTransform(&m));
  EXPECT_EQ(0, h->RestoreLastGlobalTransform());
  EXPECT_EQ("handle>back", Shape(h));
  EXPECT_EQ((std::vector<std::string>{"PopTint", "PushTint", "AddGlobalTransform", "RestoreLastGlobalTransform"}),
            back->log);
}

TEST_F(HandleTest, MappingModesFollowTheThreeQuestions) {
  RECT window{0, 100, 100, 0};
  POINT corners[2] = {{0, 254000}, {254000, 0}};
  back->viewMappingOk = 1;
  struct Case {
    int32_t clipped, level, cap16;
    // True only in the first row: not clipped, clip level 0 and a nonzero answer for 16. Each
    // other row breaks just one of these.
    bool forwarded;
  } cases[] = {{0, 0, 1, true}, {1, 0, 1, false}, {0, 1, 1, false}, {0, 0, 0, false}};
  for (const Case& c : cases) {
    back->clipped = c.clipped;
    back->clipLevel = c.level;
    back->caps[16] = c.cap16;
    back->log.clear();
    ASSERT_EQ(0, h->PushMappingMode(&window, corners));
    EXPECT_EQ(c.forwarded ? "handle>back" : "handle>transform>back", Shape(h));
    ASSERT_EQ(0, h->PopMappingMode());
    EXPECT_EQ("handle>back", Shape(h));
    // Forwarding leaves two lines for the push and two for the pop; the transform filter does the
    // work without the driver seeing either call.
    EXPECT_EQ(c.forwarded ? 4u : 0u, back->log.size());
  }
  back->caps[16] = 0;
  EXPECT_EQ(200, h->PopMappingMode());
}

TEST_F(HandleTest, ClipRecordingOrder) {
  EXPECT_EQ(200, h->EndClipRecording());
  ASSERT_EQ(0, h->BeginClipRecording(nullptr));
  // Recordings do not nest. The refused call must not add a second recorder, which the shape below
  // confirms.
  EXPECT_EQ(200, h->BeginClipRecording(nullptr));
  EXPECT_EQ("handle>recorder>back", Shape(h));
  // A tint filter inserted in front of the recorder blocks the end.
  back->caps[13] = 0;
  ColourEffect* tint = ClrFxCreate(nullptr, 500, CLR_FX_MIX);
  ASSERT_EQ(0, h->PushTint(tint));
  EXPECT_EQ(200, h->EndClipRecording());
  EXPECT_EQ("handle>tint>recorder>back", Shape(h));
  // The refused end changes nothing, so recording goes on and can be ended once the tint is gone.
  EXPECT_EQ(1, h->IsRecording());
  ASSERT_EQ(0, h->PopTint());

  // A lens path is recorded, not drawn; the end puts a path-list filter in.
  UdxLens lens{};
  lens.kind = UDX_LENS_MAGNIFY;
  lens.identifier = 9;
  lens.factor = 20;
  UdxStyle lensStyle{};
  lensStyle.lens = &lens;
  back->log.clear();
  EXPECT_EQ(0, h->DrawPath(&lensStyle, 3, pts, types, nullptr, nullptr));
  EXPECT_TRUE(back->log.empty());
  EXPECT_EQ(0, h->EndClipRecording());
  EXPECT_EQ(0, h->IsRecording());
  ASSERT_EQ("handle>pathlist>back", Shape(h));
  auto* filter = dynamic_cast<UdxPathListFilter*>(h->Next());
  ASSERT_EQ(1, filter->List()->Count());
  // No bounds were passed with the path, so they were worked out from its points, whose largest x
  // is 100.
  EXPECT_EQ(100, filter->List()->At(0)->bounds.right);
  ClrFxFree(tint);
}

TEST_F(HandleTest, ClipRecordingOfNothingInsertsNothing) {
  UdxPathList mine;
  ASSERT_EQ(0, h->BeginClipRecording(&mine));
  // This path has no lens style, so the recorder keeps nothing and the end removes it without
  // putting in a list filter.
  EXPECT_EQ(0, h->DrawPath(nullptr, 3, pts, types, nullptr, nullptr));
  EXPECT_EQ(0, h->EndClipRecording());
  EXPECT_EQ("handle>back", Shape(h));
}

TEST_F(HandleTest, PushClipList) {
  UdxPathList empty;
  EXPECT_EQ(0, h->PushClipList(&empty));
  EXPECT_EQ(0, h->PushClipList(nullptr));
  EXPECT_EQ("handle>back", Shape(h));
  UdxPathList one;
  auto* item = new UdxPathItem();
  item->key = item->sourceKey = 7;
  item->bounds = {0, 10, 10, 0};
  one.Add(item);
  back->caps[1] = 1;
  EXPECT_EQ(0, h->PushClipList(&one));  // the back end takes lists itself
  EXPECT_EQ("handle>back", Shape(h));
  back->caps[1] = 0;
  EXPECT_EQ(0, h->PushClipList(&one));
  ASSERT_EQ("handle>pathlist>back", Shape(h));
  const UdxPathList* copy = dynamic_cast<UdxPathListFilter*>(h->Next())->List();
  // The filter holds a deep copy: both the list and its item have other addresses than the
  // caller's, while the key 7 is carried over.
  EXPECT_NE(&one, copy);
  EXPECT_NE(one.At(0), copy->At(0));
  EXPECT_EQ(7, copy->At(0)->key);
}

TEST_F(HandleTest, ContainerFilterForOneDrawPath) {
  // A uniform fill reaches the back end through the container filter; the
  // contents record is a real one, as the filter reads it.
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxContentsRecord contents{99, 0, 0};
  UdxStyle style{};
  style.fill = &fill;
  // The style carries the record's address as an integer, so the record must outlive the draw
  // calls.
  style.contents = reinterpret_cast<uintptr_t>(&contents);
  // An open path: no contents walk (the chain end answers DrawContents 0,
  // which would stop it with 50).
  BYTE open[3] = {0x00, 0x40, 0x40};
  std::vector<UdxDevice*> before = ChainOf(h);
  back->caps[4] = 0;
  EXPECT_EQ(0, h->DrawPath(&style, 3, pts, open, nullptr, nullptr));
  // Handle, container filter and back end, as seen from inside the driver's DrawPath. The filter
  // exists only during the call, so it can't be observed afterwards.
  ASSERT_EQ(3u, back->chainAtDraw.size());
  EXPECT_EQ(1, back->containersAtDraw);
  // The same devices in the same order as before: the temporary filter has been unlinked.
  EXPECT_EQ(before, ChainOf(h));
  // With containers, or without a contents reference, no filter.
  back->caps[4] = 1;
  EXPECT_EQ(0, h->DrawPath(&style, 3, pts, open, nullptr, nullptr));
  EXPECT_EQ(2u, back->chainAtDraw.size());
  back->caps[4] = 0;
  style.contents = 0;
  EXPECT_EQ(0, h->DrawPath(&style, 3, pts, open, nullptr, nullptr));
  EXPECT_EQ(2u, back->chainAtDraw.size());
  EXPECT_EQ(3, h->GetObjectCount());
}

TEST_F(HandleTest, RectangleHelpers) {
  EXPECT_EQ(0, UdxDrawRectangleAt(h, nullptr, 100, 200, -51, 31, nullptr, nullptr));
  // Missing bounds come from the centre and the halved, truncated sizes without their sign: 51 / 2
  // = 25 gives 75 to 125, and 31 / 2 = 15 gives 215 to 185. The width itself is passed on as -51.
  EXPECT_EQ("DrawRectangle 100 200 -51 31 0 0 bounds 75 215 125 185", back->log.back());
  RECT given{1, 2, 3, 4};
  EXPECT_EQ(0, UdxDrawRectangleAt(h, nullptr, 100, 200, 50, 30, &given, nullptr));
  EXPECT_EQ("DrawRectangle 100 200 50 30 0 0 bounds 1 2 3 4", back->log.back());
  RECT rect{10, 50, 30, 20};
  EXPECT_EQ(0, UdxDrawRectPath(h, nullptr, &rect, nullptr, nullptr));
  EXPECT_EQ("DrawPath 5", back->log.back());
  // From the left top corner through right top, right bottom and left bottom, with the first
  // corner repeated to close the outline; hence five points.
  const POINT corners[5] = {{10, 50}, {30, 50}, {30, 20}, {10, 20}, {10, 50}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(corners[i].x, back->lastPoints[i].x) << i;
    EXPECT_EQ(corners[i].y, back->lastPoints[i].y) << i;
  }
  EXPECT_EQ((std::vector<BYTE>{0x0C, 0x44, 0x44, 0x44, 0x48}), back->lastTypes);
  EXPECT_EQ(50, back->lastBounds.top);  // the rectangle stands in for missing bounds
  EXPECT_EQ(0, UdxDrawRectPath(h, nullptr, &rect, &given, nullptr));
  EXPECT_EQ(3, back->lastBounds.right);
  EXPECT_EQ(4, h->GetObjectCount());
}

TEST_F(HandleTest, CloneKeepsTarget) {
  RecDriver target;
  UdxDevice* clone = h->CloneOnto(&target);
  ASSERT_NE(nullptr, clone);
  EXPECT_EQ(&target, clone->Next());
  EXPECT_EQ(0, clone->GetObjectCount());
  // The target lives on the stack, so it is detached before the clone is deleted.
  clone->SetNext(nullptr);
  delete clone;
}

TEST(UdxHandle, EmptyChain) {
  UdxDeviceHandle empty;
  EXPECT_EQ(0, empty.GetDeviceType());
  EXPECT_EQ(0, UdxDestroyDevice(nullptr));
}

TEST(UdxGdiParams, InitDefaults) {
  EXPECT_EQ(0, UdxGdiParamsInit(nullptr, nullptr, nullptr));
  UdxGdiParams p;
  // Fills the record with a nonzero pattern, so a field the init leaves out shows up instead of
  // passing as 0.
  std::memset(&p, 0x5A, sizeof p);
  // Any distinct addresses will do, as these pointers are only stored and compared, never
  // followed.
  auto* surface = reinterpret_cast<DrawSurface*>(&p);
  auto* context = reinterpret_cast<PaletteContext*>(&surface);
  ASSERT_EQ(1, UdxGdiParamsInit(&p, surface, context));
  EXPECT_EQ(surface, p.surface);
  EXPECT_EQ(context, p.colourContext);
  const int32_t words[] = {p.outlineDetail, p.flattenLevel, p.miterLimit, p.fillClipping, p.fountainSteps,
                           p.polyFillMode};
  const int32_t want[] = {1, 1, 45000000, 3, 50, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(want[i], words[i]) << i;
  const int32_t zeros[] = {p.postScriptFill, p.word3, p.word4, p.word5, p.bandActive, p.bandRect.left,
                           p.bandRect.top, p.bandRect.right, p.bandRect.bottom, p.word16, p.smallTextLimit,
                           p.colourMode, p.word20, p.word21, p.word22, p.outlineText, p.nested, p.word25};
  for (int32_t z : zeros) EXPECT_EQ(0, z);
  EXPECT_EQ(nullptr, p.player.renderNested);
  EXPECT_EQ(nullptr, p.player.context);
  EXPECT_EQ(nullptr, p.clipDevice);
}

}  // namespace
