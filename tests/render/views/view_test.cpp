/*
 * Exercises the view functions on single records, the slot table, the display settings and the
 * linked list of views. The record tests work on views they hold themselves, while the list tests
 * build theirs through Add, which links them into a shared list that TearDown empties. The
 * preference hook and the current display settings are shared state as well, so tests that change
 * them set a starting state or put one back. The stored form is checked at fixed byte offsets.
 */
#include "render/view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mac/regions.h"
#include "platform/base/byteorder.h"
#include "render/camera.h"

namespace {

const unsigned char kSpace[] = {1, ' '};

struct PrefsCase {
  uint32_t prefs;
  uint32_t expected;  // the preference-driven view bits
};

uint32_t gPrefs = 0;
uint32_t Prefs() { return gPrefs; }

TEST(ViewRecord, NewViewTakesItsStartValues) {
  View3D* v = EngAllocView();
  ASSERT_NE(v, nullptr);
  EngInitView(v, 3);
  EXPECT_EQ(v->kind, 3);
  EXPECT_EQ(std::memcmp(v->bookmarkName, kSpace, 2), 0);
  EXPECT_TRUE(v->flags & kViewStartBit);
  EXPECT_EQ((v->flags >> kViewAntialias2Shift) & 0xF, 1u);
  EXPECT_EQ((v->flags >> kViewAntialiasShift) & 0xF, 0u);
  EXPECT_EQ(v->flags & kViewDrawModeMask, 0u);
  EXPECT_EQ(v->rayDepth, 3);
  EXPECT_EQ(v->outputMode, 2);
  EXPECT_EQ(v->controlToggle, 1);
  EXPECT_EQ(v->word216, 64);
  EXPECT_FLOAT_EQ(v->turnStep, 0.05235988f);
  EXPECT_EQ(v->slot, -1);
  EXPECT_EQ(v->port, nullptr);
  EngDisposeView(&v);
  EXPECT_EQ(v, nullptr);
}

TEST(ViewRecord, PreferenceBitsChooseTheViewSwitches) {
  const uint32_t mask = kViewSwitchB | kViewReflectionRays | kViewTransparencyRays |
                        kViewDisplaySwitch | kViewSwitchA;
  const PrefsCase cases[] = {
      {0, 0},
      {0x0800, kViewReflectionRays},
      {0x1000, kViewTransparencyRays},
      {0x2000, kViewSwitchB},
      {0x4000, kViewDisplaySwitch},
      {0x8000, kViewSwitchA},
      {kViewDefaultPreferenceBits, mask},
  };
  gRndViewHooks.preferenceBits = Prefs;
  View3D v;
  for (const PrefsCase& c : cases) {
    gPrefs = c.prefs;
    // The same view is set up again for each row, so EngInitView has to drop the switches of the
    // row before: a reflection bit left from 0x0800 would fail the 0x1000 row.
    EngInitView(&v, 1);
    EXPECT_EQ(v.flags & mask, c.expected) << std::hex << c.prefs;
    EXPECT_EQ(v.flags & (kViewBrightnessWire | kViewShowAll), 0u);
  }
  // Without a hook the result must equal the default row above; clearing it also keeps Prefs out
  // of later tests.
  gRndViewHooks.preferenceBits = nullptr;
  EngInitView(&v, 1);
  EXPECT_EQ(v.flags & mask, mask);  // the preferences' defaults
}

TEST(ViewRecord, StoredFormRoundTripsFieldByField) {
  View3D a;
  EngInitView(&a, kViewKindCamera);
  a.name[0] = 4;
  std::memcpy(a.name + 1, "Cam1", 4);
  a.flags = 0x12345678;
  a.display.projection = 1;
  a.display.origin = {1, 2, 3};
  a.display.windowSize = 42;
  a.display.reserved40[15] = 0xEE;
  a.rect = {10, 20, 110, 220};
  a.windowState = -1;
  a.next = &a;
  uint8_t bytes[kViewStoredSize];
  EngWriteViewRecord(&a, bytes);
  EXPECT_EQ(LoadLE32(bytes), 1u);  // a link is stored as a mark
  EXPECT_EQ(bytes[6], 4);
  EXPECT_EQ(LoadLE32(bytes + 40), 0x12345678u);
  EXPECT_EQ((int16_t)LoadLE16(bytes + 92), kViewKindCamera);
  EXPECT_EQ(LoadLE16(bytes + 160), 1);
  EXPECT_FLOAT_EQ(LoadLEFloat(bytes + 160 + 36), 42);
  // reserved40 begins 40 bytes into the display block at 160, so its last byte, index 15, lies at
  // 160 + 55.
  EXPECT_EQ(bytes[160 + 55], 0xEE);
  // Read as one little-endian word: length 1 in the low byte, the space 0x20 in the high byte.
  EXPECT_EQ(LoadLE16(bytes + 126), 0x2001);  // " "
  EXPECT_EQ((int16_t)LoadLE16(bytes + 218), 10);   // top
  EXPECT_EQ((int16_t)LoadLE16(bytes + 224), 220);  // right

  View3D b;
  EngInitView(&b, -1);
  EXPECT_EQ(EngReadViewRecord(&b, bytes, sizeof bytes), 0);
  EXPECT_EQ(b.next, nullptr);
  uint8_t again[kViewStoredSize];
  EngWriteViewRecord(&b, again);
  // Reading turned the mark into a null link, so the second write stores 0 there; clearing the
  // first mark lets the two forms be compared byte for byte.
  bytes[0] = 0;
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
  EXPECT_EQ(EngReadViewRecord(&b, bytes, kViewStoredSize - 1), 0x10000);
}

TEST(ViewRecord, StoredNameLongerThanItsFieldIsCut) {
  View3D v;
  EngInitView(&v, 1);
  uint8_t bytes[kViewStoredSize];
  EngWriteViewRecord(&v, bytes);
  // These are the length bytes of the two names; the stored 200 and 255 must both come back as 31.
  bytes[6] = 200;
  bytes[126] = 255;
  ASSERT_EQ(EngReadViewRecord(&v, bytes, sizeof bytes), 0);
  EXPECT_EQ(v.name[0], 31);
  EXPECT_EQ(v.bookmarkName[0], 31);
}

TEST(ViewSlots, TwentySlotsThenNone) {
  int16_t slots[kViewSlotCount];
  EngClearViewSlots(slots);
  for (int16_t i = 0; i < kViewSlotCount; ++i) EXPECT_EQ(EngAllocViewSlot(slots), i);
  EXPECT_EQ(EngAllocViewSlot(slots), -1);
  // The lowest free slot is handed out, so freeing 3 in a full table makes 3 the next answer, and
  // the call with 25 must not disturb that.
  EngFreeViewSlot(slots, 3);
  EngFreeViewSlot(slots, 25);  // outside the table: ignored
  EXPECT_EQ(EngAllocViewSlot(slots), 3);
}

TEST(DisplaySettings, ResetSettingsInPerspectiveDollyTheOrigin) {
  EngResetDisplaySettings();
  EngApplyDisplaySettings();
  Vec3 o;
  EngGetViewOrigin(&o);
  EXPECT_FLOAT_EQ(o.x, 0);
  EXPECT_FLOAT_EQ(o.z, 2);
  CameraWindow w;
  EngGetViewWindow(&w);
  EXPECT_FLOAT_EQ(w.right, 0.5f);
  EXPECT_FLOAT_EQ(w.top, 0.5f);
}

TEST(DisplaySettings, ParallelSettingsGiveASquareWindow) {
  DisplaySettings d;
  EngInitDisplaySettings(&d);
  d.projection = 1;
  d.windowSize = 8;
  EngSetDisplaySettings(&d);
  EXPECT_EQ(EngProjectionKind(), kProjectionParallel);
  CameraWindow w;
  EngGetViewWindow(&w);
  EXPECT_FLOAT_EQ(w.left, -4);
  EXPECT_FLOAT_EQ(w.bottom, -4);
  Vec3 o;
  EngGetViewOrigin(&o);
  EXPECT_FLOAT_EQ(o.z, 3);  // no dolly
  // Restoring copies without applying.
  DisplaySettings r;
  EngInitDisplaySettings(&r);
  EngRestoreDisplaySettings(&r);
  // The projection in force stays parallel although the stored settings now have projection 0, so
  // the two are separate states.
  EXPECT_EQ(EngProjectionKind(), kProjectionParallel);
  DisplaySettings got;
  EngGetDisplaySettings(&got);
  EXPECT_EQ(got.projection, 0);
  EngResetDisplaySettings();
}

class ViewList : public ::testing::Test {
 protected:
  // Disposing a view also unlinks it, so each pass finds a new head and the loop ends with an
  // empty list.
  void TearDown() override {
    while (View3D* v = EngGetViewList()) EngDisposeView(&v);
  }
  View3D* Add(const char* name, int32_t mode) {
    View3D* v = EngNewView(1, nullptr, nullptr);
    EXPECT_NE(v, nullptr);
    v->name[0] = (unsigned char)std::strlen(name);
    std::memcpy(v->name + 1, name, v->name[0]);
    v->rect = {0, 0, 100, 200};
    v->shown = 1;
    EngSetViewDrawMode(v, mode);
    // EngAppendView works on the caller's head pointer, which changes when the list was empty; the
    // head is therefore stored back.
    View3D* head = EngGetViewList();
    EngAppendView(&head, v);
    EngSetViewList(head);
    return v;
  }
};

TEST_F(ViewList, FindByNameIsCaseSensitive) {
  View3D* a = Add("Top", 0);
  View3D* b = Add("top", 0);
  const unsigned char top[] = {3, 'T', 'o', 'p'}, lower[] = {3, 't', 'o', 'p'},
                      none[] = {3, 'T', 'O', 'P'};
  EXPECT_EQ(EngFindViewByName(top), a);
  EXPECT_EQ(EngFindViewByName(lower), b);
  EXPECT_EQ(EngFindViewByName(none), nullptr);
}

TEST_F(ViewList, ShadedInvalidationLeavesWireViewsValid) {
  View3D* views[5];
  const int32_t modes[5] = {0, 1, 2, 3, 6};
  for (int i = 0; i < 5; ++i) views[i] = Add("v", modes[i]);
  EngInvalidateShadedViews();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(EmptyRgn(views[i]->invalid) != 0, modes[i] <= 2) << modes[i];
}

TEST_F(ViewList, DuplicateHasItsOwnPortAndNoSlot) {
  View3D* a = Add("Front", 0);
  // Slot and lens are moved off their start values to tell what is copied: the lens is, the slot
  // goes back to -1.
  a->slot = 4;
  a->display.lens = 35;
  View3D* copy = EngDuplicateView(a);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->port, nullptr);
  EXPECT_NE(copy->port, a->port);
  EXPECT_NE(copy->invalid, a->invalid);
  EXPECT_NE(copy->offscreen[0], a->offscreen[0]);
  EXPECT_EQ(copy->slot, -1);
  EXPECT_EQ(copy->next, nullptr);
  EXPECT_FLOAT_EQ(copy->display.lens, 35);
  EXPECT_EQ(std::memcmp(copy->name, a->name, 6), 0);
  EngDisposeView(&copy);
}

TEST_F(ViewList, DisposedViewLeavesTheList) {
  View3D* a = Add("a", 0);
  View3D* b = Add("b", 0);
  // The disposed view is the head, and the test does not store a new one, so EngDisposeView must
  // move the head itself.
  EngDisposeView(&a);
  EXPECT_EQ(EngGetViewList(), b);
  EXPECT_EQ(b->next, nullptr);
}

TEST_F(ViewList, BringToFrontReordersTheList) {
  View3D* a = Add("a", 0);
  View3D* b = Add("b", 0);
  View3D* head = EngGetViewList();
  EngBringViewToFront(&head, b);
  EngSetViewList(head);
  EXPECT_EQ(EngGetViewList(), b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, nullptr);
}

}  // namespace
