// The callback device: a caller's function table behind a device handle.
#include <gtest/gtest.h>

#include <vector>

#include "udxutils/udxcallback.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxhandle.h"

namespace {

// Drives the callback device with a table of plain functions and checks which entries are reached,
// in what order and with what arguments. Each entry finds the test's Log through the user data
// value and appends a fixed number of its own, so a whole drawing sequence can be compared as one
// vector of integers. The device is made either through the factory, which puts a handle in front
// of it, or directly on the stack. The Log must outlive the device, because the destruct entry
// still writes to it while the device is being destroyed.
struct Log {
  std::vector<int> entries;
  int failAt = -1;  // the DrawChar call (from 0) that fails
  int chars = 0;
  int clipMode = -1;
  const UdxClipRegion* clipRegion = nullptr;
};
Log* L(UdxUserData u) { return reinterpret_cast<Log*>(u); }

int32_t E0(UdxUserData u) { return L(u)->entries.push_back(0), 0; }
int32_t E1(UdxUserData u) { return L(u)->entries.push_back(1), 0; }
int32_t E2(UdxUserData u, const UdxClipRegion* r, int32_t mode) {
  L(u)->entries.push_back(2);
  L(u)->clipRegion = r;
  L(u)->clipMode = mode;
  return 0;
}
int32_t E6(UdxUserData u, const UdxStyle*, const XfMatrix*, const RECT*) { return L(u)->entries.push_back(6), 0; }
int32_t E7(UdxUserData u, int32_t*) { return L(u)->entries.push_back(7), 0; }
// The counter advances on the failing call too: with failAt = 1, call 0 gives 0 and call 1 gives
// 100. The default of -1 matches no count, so then no call fails.
int32_t E11(UdxUserData u, uint32_t, const POINT*) {
  L(u)->entries.push_back(11);
  return L(u)->chars++ == L(u)->failAt ? 100 : 0;
}
int32_t E12(UdxUserData u) { return L(u)->entries.push_back(12), 0; }
int32_t E18(UdxUserData u) { return L(u)->entries.push_back(18), 0; }
int32_t E19(UdxUserData u) { return L(u)->entries.push_back(19), 0; }
int32_t E24(UdxUserData u, const UdxStyle*, int32_t, uint32_t, int32_t, int32_t) {
  return L(u)->entries.push_back(24), 0;
}

// Value initialisation leaves the entries not set here null, so a test that uses this table sees
// text entries only.
UdxCallbackTable TextTable(Log* log) {
  UdxCallbackTable t{};
  t.beginTextGroup = E6;
  t.beginTextObject = E7;
  t.drawChar = E11;
  // If the device did call it, the 12 it logs would break the exact comparison of entries.
  t.unused12 = reinterpret_cast<void*>(&E12);  // never called
  t.endTextGroup = E18;
  t.endTextObject = E19;
  t.setCharStyle = E24;
  t.userData = reinterpret_cast<UdxUserData>(log);
  return t;
}

TEST(CallbackDevice, StringDecomposesIntoTheTablesTextEntries) {
  Log log;
  UdxCallbackTable table = TextTable(&log);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetDeviceType(), 12);
  POINT pos[2] = {{0, 0}, {100, 0}};
  UdxStyle style{};
  // A length of -1 means zero-terminated text, so AB gives two 11 entries, nested inside the group
  // (6 and 18) and the text object (7 and 19).
  EXPECT_EQ(h->DrawString(&style, 1, 0, 1000, 0, nullptr, pos, "AB", -1, nullptr), 0);
  EXPECT_EQ(log.entries, (std::vector<int>{7, 6, 24, 11, 11, 18, 19}));
  UdxDestroyDevice(h);
}

TEST(CallbackDevice, ConstructionAndDestructionEntries) {
  Log log;
  UdxCallbackTable table{};
  table.construct = E0;
  table.destruct = E1;
  table.userData = reinterpret_cast<UdxUserData>(&log);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(log.entries, (std::vector<int>{0}));
  UdxDestroyDevice(h);
  EXPECT_EQ(log.entries, (std::vector<int>{0, 1}));
}

TEST(CallbackDevice, AddClipRegionPassesRegionAndModeOnly) {
  Log log;
  UdxCallbackTable table{};
  table.addClipRegion = E2;
  table.userData = reinterpret_cast<UdxUserData>(&log);
  UdxCallbackDevice device(nullptr, &table);
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_XRANGE;
  r.high = 5;
  // The entry has no parameter for the third argument, and the region arrives as the caller's own
  // pointer, not as a copy.
  EXPECT_EQ(device.AddClipRegion(&r, 1, 1), 0);
  EXPECT_EQ(log.entries, (std::vector<int>{2}));
  EXPECT_EQ(log.clipRegion, &r);
  EXPECT_EQ(log.clipMode, 1);
}

TEST(CallbackDevice, DrawCharsStopsAtTheFirstFailure) {
  Log log;
  log.failAt = 1;
  UdxCallbackTable table = TextTable(&log);
  UdxCallbackDevice device(nullptr, &table);
  uint16_t codes[3] = {65, 66, 67};
  POINT pos[3] = {};
  EXPECT_EQ(device.DrawChars(3, codes, pos), 100);
  EXPECT_EQ(log.entries, (std::vector<int>{11, 11}));
}

TEST(CallbackDevice, NullTableAnswersAsTheDriverBase) {
  UdxCallbackTable empty{};
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_CALLBACK, &empty);
  ASSERT_NE(h, nullptr);
  for (int cap = 0; cap <= 30; ++cap) EXPECT_EQ(h->QueryCapability(cap, nullptr), 1) << cap;
  // Every capability answered: the factory put no filter in front.
  EXPECT_EQ(h->Next()->GetDeviceType(), 12);
  EXPECT_EQ(h->Next()->Next(), nullptr);
  UdxDestroyDevice(h);

  UdxCallbackDevice device(nullptr, nullptr);
  UdxDriver driver(nullptr);
  POINT p[2] = {{0, 0}, {10, 10}};
  BYTE t[2] = {0x00, 0x40};
  UdxStyle style{};
  // Compared with a plain driver instead of fixed numbers, so the expectation follows the base
  // class if its answers change.
  EXPECT_EQ(device.DrawPath(&style, 2, p, t, nullptr, nullptr), driver.DrawPath(&style, 2, p, t, nullptr, nullptr));
  EXPECT_EQ(device.BeginPage(), driver.BeginPage());
  EXPECT_EQ(device.IsVisible(nullptr), driver.IsVisible(nullptr));
  // Cloning makes no copy of the device: the target itself comes back.
  EXPECT_EQ(device.CloneOnto(&driver), &driver);
}

}  // namespace
