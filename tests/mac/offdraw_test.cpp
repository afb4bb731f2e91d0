// Offscreen drawing wrappers and the link table.
#include "mac/offdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mac/appstate.h"
#include "mac/linktable.h"
#include "mac/memory.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"

namespace {

// Works for 32-bit ports only. The row length is in 4-byte units, so (1, 2) in a port with 100
// longs per row lies at byte 2 * 400 + 4 = 804. The bytes are stored blue, green, red; the result
// is 0xRRGGBB and the fourth byte is dropped.
uint32_t Pixel(GWorldPtr port, int h, int v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(TbGetPortPixels(port)) + v * TbGetPortRowLongs(port) * 4 + h * 4;
  return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

// Owns the ports the tests create. A port obtained other than through Make has to be added to
// made_, and one that gets replaced has to be taken out, because TearDown disposes of whatever the
// list holds.
class OffDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 32-bit screen is what the tests that ask for depth 0 rely on.
    GdiSetScreenFormat(1024, 768, 32);
    SetPort(nullptr);
  }
  void TearDown() override {
    // No port may be current while the ports are disposed of, or the current port would be a dead
    // one.
    SetPort(nullptr);
    for (GWorldPtr p : made_) TbDisposeOffscreen(p);
  }
  GWorldPtr Make(int w, int h, int16_t depth = 32) {
    GWorldPtr p = nullptr;
    EXPECT_EQ(TbNewOffscreen(0, 0, w, h, depth, 0, &p), noErr);
    if (p) made_.push_back(p);
    return p;
  }
  // Colour channels have 16 bits; a 32-bit pixel keeps the high byte of each, so 0x8000 shows as
  // 0x80.
  void Fill(GWorldPtr p, uint16_t r, uint16_t g, uint16_t b) {
    RGBColor c = {r, g, b};
    EXPECT_EQ(TbFillOffscreen(p, &c), noErr);
  }
  std::vector<GWorldPtr> made_;
};

TEST_F(OffDrawTest, NewOffscreenIsBlackAndKeepsTheCurrentPort) {
  GWorldPtr other = Make(4, 4);
  SetPort(other);
  GWorldPtr p = Make(30, 20);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(TbCurrentPort(), other);
  EXPECT_EQ(TbGetPortDepth(p), 32);
  EXPECT_EQ(Pixel(p, 0, 0), 0u);
  // The last pixel of a 30 by 20 port, since the right and bottom edges are exclusive.
  EXPECT_EQ(Pixel(p, 29, 19), 0u);
  RECT r;
  TbGetPortRect(p, &r);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 20);
}

// The result counts 4-byte units: 100 pixels at 32 bits are 400 bytes, or 100. Keeping only 13
// bits of 12,000 would leave 3,808 bytes and a wrong answer of 952.
TEST_F(OffDrawTest, RowLongsCountEveryBitOfTheRowBytes) {
  EXPECT_EQ(TbGetPortRowLongs(Make(100, 2)), 100);
  // 3,000 pixels at 32 bits need 12,000 row bytes, beyond 13 bits.
  EXPECT_EQ(TbGetPortRowLongs(Make(3000, 2)), 3000);
  EXPECT_EQ(TbGetPortRowLongs(nullptr), 0);
}

TEST_F(OffDrawTest, FillPaintsTheBackgroundColour) {
  GWorldPtr p = Make(8, 6);
  Fill(p, 0xFFFF, 0x8000, 0x1234);
  EXPECT_EQ(Pixel(p, 0, 0), 0xFF8012u);
  EXPECT_EQ(Pixel(p, 7, 5), 0xFF8012u);
  // The port keeps the full 16-bit value although the pixels hold only its high byte.
  EXPECT_EQ(p->backColor.green, 0x8000);
  RGBColor c = {0, 0, 0};
  EXPECT_EQ(TbFillOffscreen(nullptr, &c), kOffNullPort);
}

TEST_F(OffDrawTest, CopiesMoveThePixelsAndRestoreTheCurrentPort) {
  // `keep` takes no part in any copy, so finding it current afterwards proves that each wrapper
  // puts the port back.
  GWorldPtr a = Make(10, 10), b = Make(10, 10), keep = Make(2, 2);
  Fill(a, 0xFF00, 0, 0);
  SetPort(keep);
  RECT part = {2, 2, 6, 6};
  EXPECT_EQ(TbCopyOffscreenToOffscreen(a, &part, b, &part), noErr);
  EXPECT_EQ(TbCurrentPort(), keep);
  EXPECT_EQ(Pixel(b, 2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(b, 5, 5), 0xFF0000u);
  // The part covers columns and rows 2 to 5, so (6, 6) is just outside and still black.
  EXPECT_EQ(Pixel(b, 6, 6), 0u);

  // Offscreen to port (here another offscreen port), then back.
  GWorldPtr c = Make(10, 10);
  RECT whole = {0, 0, 10, 10};
  // The destination comes first in this call, while the offscreen-to-offscreen copy above and the
  // port-to-offscreen copy below take the source first.
  EXPECT_EQ(TbCopyOffscreenToPort(c, &whole, b, &whole), noErr);
  EXPECT_EQ(Pixel(c, 3, 3), 0xFF0000u);
  Fill(a, 0, 0xFF00, 0);
  EXPECT_EQ(TbCopyPortToOffscreen(a, &whole, c, &whole), noErr);
  EXPECT_EQ(Pixel(c, 9, 9), 0x00FF00u);
  EXPECT_EQ(TbCurrentPort(), keep);
}

TEST_F(OffDrawTest, MaskedCopiesStayInsideTheMask) {
  GWorldPtr source = Make(10, 10), target = Make(10, 10);
  Fill(source, 0xFF00, 0xFF00, 0xFF00);
  Region mask = NewRgn();
  // Columns 0 to 4 are inside the mask, so column 4 turns white and column 5 stays black.
  SetRectRgn(mask, 0, 0, 5, 10);
  EXPECT_EQ(TbCopyOffscreenToPortMasked(target, mask, source), noErr);
  EXPECT_EQ(Pixel(target, 4, 4), 0xFFFFFFu);
  EXPECT_EQ(Pixel(target, 5, 4), 0u);
  // The target's own clip comes back after the copy.
  EXPECT_EQ((*target->clipRgn)->bounds.right, 10);

  GWorldPtr third = Make(10, 10);
  RECT whole = {0, 0, 10, 10};
  // The same region is reused with rows 0 to 2 inside, which moves the edge to between rows 2 and
  // 3.
  SetRectRgn(mask, 0, 0, 10, 3);
  EXPECT_EQ(TbCopyOffscreenMasked(source, &whole, third, &whole, mask), noErr);
  EXPECT_EQ(Pixel(third, 9, 2), 0xFFFFFFu);
  EXPECT_EQ(Pixel(third, 9, 3), 0u);
  // The region still belongs to the test after both copies.
  DisposeRgn(mask);
}

TEST_F(OffDrawTest, PortPenModeAppliesToCopiesIntoThePort) {
  GWorldPtr source = Make(4, 4), target = Make(4, 4);
  Fill(source, 0xFF00, 0, 0);
  Fill(target, 0, 0, 0xFF00);
  // The mode is set on the destination, not the source. NOT red is 0x00FFFF, and OR with the blue
  // 0x0000FF gives 0x00FFFF; a plain copy would have left 0xFF0000.
  target->pnMode = kCopyModeMergePaint;  // NOT source OR destination
  RECT whole = {0, 0, 4, 4};
  EXPECT_EQ(TbCopyOffscreenToPortKeepColors(target, &whole, source, &whole), noErr);
  EXPECT_EQ(Pixel(target, 1, 1), 0x00FFFFu);
}

TEST_F(OffDrawTest, NullPortsAreRefused) {
  GWorldPtr p = Make(4, 4);
  RECT r = {0, 0, 4, 4};
  EXPECT_EQ(TbCopyOffscreenToPort(p, &r, nullptr, &r), kOffNullPort);
  EXPECT_EQ(TbCopyOffscreenToPort(nullptr, &r, p, &r), kOffNullPort);
  EXPECT_EQ(TbCopyOffscreenToPortKeepColors(p, &r, nullptr, &r), kOffNullPort);
  EXPECT_EQ(TbCopyPortToOffscreen(nullptr, &r, p, &r), kOffNullPort);
  EXPECT_EQ(TbCopyPortToOffscreen(p, &r, nullptr, &r), kOffNullPort);
  EXPECT_EQ(TbCopyOffscreenToPortMasked(p, nullptr, nullptr), kOffNullPort);
  EXPECT_EQ(TbCopyOffscreenToOffscreen(nullptr, &r, p, &r), kOffNullPort);
  EXPECT_EQ(TbCopyOffscreenMasked(p, &r, nullptr, &r, nullptr), kOffNullPort);
  EXPECT_EQ(TbBeginOffscreenDraw(nullptr), kOffNullPort);
  EXPECT_EQ(TbOffscreenLockable(nullptr), 0);
  EXPECT_EQ(TbOffscreenLockable(p), 1);
  // A non-null start value shows that the failing call clears the result itself.
  GWorldPtr out = reinterpret_cast<GWorldPtr>(1);
  EXPECT_EQ(TbNewOffscreenForPort(nullptr, 32, 0, &out), kOffNullPort);
  EXPECT_EQ(out, nullptr);
}

// Begin makes the port current and raises the 32-bit flag only for a port of that depth. End
// lowers the flag and sets the port's colours back to black on white.
TEST_F(OffDrawTest, BeginNotesOnly32BitPortsAndEndResetsColours) {
  GWorldPtr deep = Make(4, 4, 32), shallow = Make(4, 4, 8);
  EXPECT_EQ(TbBeginOffscreenDraw(shallow), noErr);
  EXPECT_EQ(TbCurrentPort(), shallow);
  EXPECT_EQ(TbDrawingInto32BitOffscreen(), 0);
  TbEndOffscreenDraw(shallow);

  EXPECT_EQ(TbBeginOffscreenDraw(deep), noErr);
  EXPECT_EQ(TbDrawingInto32BitOffscreen(), 1);
  RGBColor red = {0xFFFF, 0, 0};
  // These act on the current port, which is `deep` since the begin call. Red differs from black in
  // its red channel and from white in its green one, the two channels checked after the end.
  RGBForeColor(&red);
  RGBBackColor(&red);
  TbEndOffscreenDraw(deep);
  EXPECT_EQ(TbDrawingInto32BitOffscreen(), 0);
  EXPECT_EQ(deep->foreColor.red, 0);
  EXPECT_EQ(deep->backColor.green, 0xFFFF);
}

TEST_F(OffDrawTest, SaveAndRestoreTheDrawingContext) {
  GWorldPtr a = Make(2, 2), b = Make(2, 2);
  SetPort(a);
  // The saved record must bring back `a` although `b` has become current in between.
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  SetPort(b);
  TbRestoreGWorld(&saved);
  EXPECT_EQ(TbCurrentPort(), a);
  TbClearCurrentPort();
  EXPECT_EQ(TbCurrentPort(), nullptr);
}

TEST_F(OffDrawTest, OffscreenForAPortTakesItsRectangle) {
  GWorldPtr base = Make(24, 16);
  GWorldPtr copy = nullptr;
  EXPECT_EQ(TbNewOffscreenForPort(base, 8, 0, &copy), noErr);
  ASSERT_NE(copy, nullptr);
  // This port was not created by Make, so it is handed to the fixture for disposal.
  made_.push_back(copy);
  EXPECT_EQ(TbGetPortDepth(copy), 8);
  EXPECT_EQ(copy->portRect.right, 24);
  EXPECT_EQ(copy->portRect.bottom, 16);
  EXPECT_EQ(TbCurrentPort(), nullptr);

  // Depth 0 takes the screen's depth (at least 24 bits).
  GWorldPtr deep = nullptr;
  EXPECT_EQ(TbNewOffscreenForPort(base, 0, 0, &deep), noErr);
  ASSERT_NE(deep, nullptr);
  made_.push_back(deep);
  EXPECT_EQ(TbGetPortDepth(deep), 32);
  EXPECT_EQ(deep->portRect.left, 0);

  // Update to the port's rectangle at another depth replaces the port.
  GWorldPtr updated = copy;
  EXPECT_EQ(TbUpdateOffscreenForPort(base, &updated, 32, 0), noErr);
  ASSERT_NE(updated, nullptr);
  // When the port was replaced, the old pointer must leave made_, or TearDown would dispose of a
  // port that is already gone. When the pointer is unchanged the list is already right.
  if (updated != copy) {
    made_.erase(std::find(made_.begin(), made_.end(), copy));
    made_.push_back(updated);
  }
  EXPECT_EQ(TbGetPortDepth(updated), 32);
}

TEST_F(OffDrawTest, WindowPortsCopyBothWays) {
  UserResetState();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "OffDrawTestWindow";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // A popup without a border has a client area as large as the window, which gives the 40 by 30
  // expected of the offscreen port.
  HWND hwnd = CreateWindowExA(0, "OffDrawTestWindow", "w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  GrafPort* window = NewWindow(nullptr, nullptr, nullptr, 1, 0, nullptr, 0, 0);
  ASSERT_NE(window, nullptr);
  TbAttachPortWindow(window, nullptr, hwnd);

  // An offscreen port of the window's client area, at the screen's depth.
  GWorldPtr off = nullptr;
  EXPECT_EQ(TbNewOffscreenForPort(window, 0, 0, &off), noErr);
  ASSERT_NE(off, nullptr);
  made_.push_back(off);
  EXPECT_EQ(off->portRect.right, 40);
  EXPECT_EQ(off->portRect.bottom, 30);
  EXPECT_EQ(TbGetPortDepth(off), 32);
  EXPECT_EQ(TbCurrentPort(), nullptr);

  Fill(off, 0x2000, 0x4000, 0x6000);
  RECT whole = {0, 0, 40, 30};
  EXPECT_EQ(TbCopyOffscreenToPort(window, &whole, off, &whole), noErr);
  GdiSurface surface;
  POINT origin;
  ASSERT_TRUE(UserGetWindowSurface(hwnd, &surface, &origin));
  // The stride is in bytes and the pixels are 32-bit, hence the division by 4. The origin shifts
  // the window's own point (10, 10) to its place in the surface.
  uint32_t shown = surface.pixels[(origin.y + 10) * (surface.stride / 4) + origin.x + 10];
  // The top byte isn't part of the colour and is masked off.
  EXPECT_EQ(shown & 0xFFFFFF, 0x204060u);

  // Back from the window, which is not current, into a fresh port.
  GWorldPtr back = Make(40, 30);
  EXPECT_EQ(TbCopyPortToOffscreen(window, &whole, back, &whole), noErr);
  EXPECT_EQ(Pixel(back, 20, 20), 0x204060u);
  // Neither copy may leave a device context behind in the window's port.
  EXPECT_EQ(window->dc, nullptr);
  DisposeWindow(window);
  UserResetState();
}

TEST_F(OffDrawTest, ComponentCountAndPixelsOfThePixelMap) {
  GWorldPtr p = Make(4, 4);
  TbSetPixMapComponentCount(p, 4);
  EXPECT_EQ((*p->pixMap)->cmpCount, 4);
  EXPECT_EQ(TbGetPortPixels(p), (*p->pixMap)->baseAddr);
  EXPECT_EQ(TbGetPortPixels(nullptr), nullptr);
}

TEST(NotSupported, ShowsTheFixedBoxAndAnswersZero) {
  // Boxes recorded earlier would spoil the count of one below, and the list is emptied again at
  // the end for later tests.
  HeadlessClearMessageBoxes();
  EXPECT_EQ(TbNotSupported(), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "shouldnt use this !");
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "error");
  EXPECT_EQ(HeadlessMessageBoxes()[0].type, (UINT)MB_OK);
  HeadlessClearMessageBoxes();
}

// --- Link table --------------------------------------------------------------

struct Table {
  LinkTable* t = nullptr;
  explicit Table(int32_t count) { EXPECT_EQ(TbNewLinkTable(&t, count), noErr); }
  ~Table() { TbDisposeLinkTable(&t); }
  OSErr Store(int32_t index, uint8_t mark = 0) {
    LinkEntry e;
    std::memset(&e, 0, sizeof e);
    e.data[0] = mark;
    return TbLinkTableStore(t, &e, index);
  }
};

// The first free index of a full table equals its capacity, so storing there is the normal way to
// grow: index 2 in a table of 2 makes it 4.
TEST(LinkTable, NewTableStoresAndGrowsByTwo) {
  Table table(2);
  EXPECT_EQ(table.t->holes, 2);
  EXPECT_EQ(TbLinkTableCapacity(table.t), 2);
  EXPECT_EQ(TbLinkTableFirstFree(table.t), 0);
  EXPECT_EQ(table.Store(0), noErr);
  EXPECT_EQ(table.Store(1), noErr);
  EXPECT_EQ(TbLinkTableFirstFree(table.t), 2);
  EXPECT_EQ(table.Store(2, 7), noErr);
  EXPECT_EQ(TbLinkTableCapacity(table.t), 4);
  EXPECT_EQ(TbLinkTableInUse(table.t, 2), 1);
  EXPECT_EQ(TbLinkTableInUse(table.t, 3), 0);
  EXPECT_EQ(table.t->used, 3);
  EXPECT_EQ(TbLinkTableReady(table.t), 0);
  // Beyond capacity + 1 is refused; capacity + 1 grows.
  EXPECT_EQ(table.Store(6), kLinkBadIndex);
  EXPECT_EQ(table.Store(-1), kLinkBadIndex);
  // Index 5 is the capacity of 4 plus 1, the furthest a store may reach. Growing by two makes the
  // capacity 6, with 5 as its last index.
  EXPECT_EQ(table.Store(5), noErr);
  EXPECT_EQ(TbLinkTableCapacity(table.t), 6);
}

TEST(LinkTable, GetCopiesTheEntryAndSetsTheInUseWord) {
  Table table(2);
  LinkEntry e;
  std::memset(&e, 0, sizeof e);
  e.data[23] = 0x5A;
  EXPECT_EQ(TbLinkTableStore(table.t, &e, 1), noErr);
  EXPECT_EQ(e.inUse, 1);  // set in the caller's record too
  LinkEntry out;
  // The 0xEE fill tells an untouched record from one that was copied with zeros.
  std::memset(&out, 0xEE, sizeof out);
  EXPECT_EQ(TbLinkTableGet(table.t, 1, &out), 1);
  EXPECT_EQ(out.data[23], 0x5A);
  // At the capacity nothing is copied.
  std::memset(&out, 0xEE, sizeof out);
  EXPECT_EQ(TbLinkTableGet(table.t, 2, &out), 0);
  EXPECT_EQ(out.data[0], 0xEE);
  EXPECT_EQ(TbLinkTableGet(table.t, -1, &out), 0);
}

TEST(LinkTable, FreeingCountsHolesAndFirstFreeNeverNamesAnEntryInUse) {
  // Entries 0 to 2 in use in a table of capacity 4, reached by growing a
  // full table (which counts no holes).
  Table table(2);
  ASSERT_EQ(table.Store(0), noErr);
  ASSERT_EQ(table.Store(1), noErr);
  ASSERT_EQ(table.Store(TbLinkTableFirstFree(table.t)), noErr);
  ASSERT_EQ(TbLinkTableCapacity(table.t), 4);
  EXPECT_EQ(table.t->holes, 0);

  // The answer is the number of entries still in use: 3 before, 2 after.
  EXPECT_EQ(TbLinkTableFree(table.t, 0), 2);
  EXPECT_EQ(table.t->holes, 1);
  EXPECT_EQ(TbLinkTableFirstFree(table.t), 0);
  EXPECT_EQ(TbLinkTableFree(table.t, 0), 2);  // already free: nothing changes
  EXPECT_EQ(TbLinkTableFree(table.t, 1), 1);
  ASSERT_EQ(table.Store(TbLinkTableFirstFree(table.t), 1), noErr);  // at 0
  // Entry 2 is still in use, so the next free one is 1.
  int32_t next = TbLinkTableFirstFree(table.t);
  // Entries 0 and 2 are in use here, so the used count is 2. Taking that count as the first free
  // index would name entry 2 and overwrite it.
  EXPECT_EQ(next, 1);
  EXPECT_EQ(TbLinkTableInUse(table.t, next), 0);
  ASSERT_EQ(table.Store(next, 2), noErr);
  LinkEntry out;
  EXPECT_EQ(TbLinkTableGet(table.t, 2, &out), 1);
  // The two refills carried marks 1 and 2, so a 0 here shows that neither landed on this entry.
  EXPECT_EQ(out.data[0], 0);  // entry 2 kept its data
  EXPECT_EQ(table.t->used, 3);
  EXPECT_EQ(TbLinkTableFirstFree(table.t), 3);
  ASSERT_EQ(table.Store(3), noErr);
  EXPECT_EQ(TbLinkTableFirstFree(table.t), 4);  // full: the capacity
}

TEST(LinkTable, FreeingBelowTheUsedCountAddsAHole) {
  Table table(4);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(table.Store(i), noErr);
  // The count is compared with its earlier value because a new table starts with its empty entries
  // counted as holes.
  int32_t holes = table.t->holes;
  EXPECT_EQ(TbLinkTableFree(table.t, 0), 2);
  EXPECT_EQ(table.t->holes, holes + 1);
  EXPECT_EQ(TbLinkTableFirstFree(table.t), 0);
}

TEST(LinkTable, DisposeClearsTheVariableAndFailureLeavesItNull) {
  LinkTable* t = nullptr;
  ASSERT_EQ(TbNewLinkTable(&t, 3), noErr);
  TbDisposeLinkTable(&t);
  EXPECT_EQ(t, nullptr);
  // A non-null start value makes the null below evidence that the failing call wrote it.
  t = reinterpret_cast<LinkTable*>(1);
  EXPECT_NE(TbNewLinkTable(&t, -1), noErr);
  EXPECT_EQ(t, nullptr);
  TbLimitAllocations(1);
  EXPECT_EQ(TbNewLinkTable(&t, 3), memFailErr);
  // The limit is lifted at once so that later tests can allocate.
  TbLimitAllocations(-1);
  EXPECT_EQ(t, nullptr);
}

// The slot is stored plus one, so 0 means no slot and reads back as -1. With an object set, it
// sits in `second`; without one, `second` is a handle and the slot sits in the block it refers to.
TEST(LinkPlace, SlotLivesInTheSecondWordOrInTheHandlesBlock) {
  LinkPlace place;
  std::memset(&place, 0x11, sizeof place);
  TbLinkPlaceInit(&place);
  EXPECT_EQ(place.object, nullptr);
  EXPECT_EQ(place.second, 0);
  EXPECT_EQ(place.registryIndex, 0);

  int document = 0;
  // Only the address matters: any non-null object selects the form that keeps the slot in
  // `second`.
  place.object = &document;
  TbLinkPlaceSetSlot(&place, 4);
  EXPECT_EQ(place.second, 5);
  EXPECT_EQ(TbLinkPlaceSlot(place.object, place.second), 4);

  Handle data = nullptr;
  ASSERT_EQ(NewHandleClear(16, &data), noErr);
  place.object = nullptr;
  place.second = reinterpret_cast<intptr_t>(data);
  TbLinkPlaceSetSlot(&place, 9);
  int32_t word;
  // Reads the raw word in the block to show that slot 9 was written as 10 there, while `second`
  // still holds the handle.
  std::memcpy(&word, *data + kLinkDataSlotOffset, 4);
  EXPECT_EQ(word, 10);
  EXPECT_EQ(TbLinkPlaceSlot(nullptr, place.second), 9);
  EXPECT_EQ(TbLinkPlaceSlot(nullptr, 0), -1);

  int16_t index = 0;
  EXPECT_EQ(TbLinkPlaceSetRegistryIndex(&place, 5), noErr);
  EXPECT_EQ(TbLinkPlaceGetRegistryIndex(&place, &index), noErr);
  EXPECT_EQ(index, 5);
  // Clears the object and second word but leaves the registry index alone. The handle's block
  // isn't released by this, so the test disposes of it through its own copy of the handle.
  TbLinkPairClear(&place);
  EXPECT_EQ(place.second, 0);
  EXPECT_EQ(place.registryIndex, 5);
  DisposeHandle(data);
}

// The hooks below are lambdas without captures, so the tables they return and the document they
// are given pass through these globals.
LinkTable* gShopTable = nullptr;
LinkTable* gDocTable = nullptr;
void* gDocSeen = nullptr;

TEST(LinkPlace, FetchReadsTheShopsOrTheRegisteredDocumentsTable) {
  Table shop(2), doc(2);
  ASSERT_EQ(shop.Store(1, 0x51), noErr);
  // Both tables fill index 1 with different marks, so the byte fetched tells which table was read:
  // 0x51 for the shop, 0xD0 for the document.
  ASSERT_EQ(doc.Store(1, 0xD0), noErr);
  gShopTable = shop.t;
  gDocTable = doc.t;
  TbLinkHooks hooks = {};
  hooks.shopLinkTable = [] { return gShopTable; };
  hooks.documentLinkTable = [](void* d) {
    gDocSeen = d;
    return gDocTable;
  };
  TbSetLinkHooks(&hooks);
  ASSERT_EQ(TbInitObjectRegistry(), noErr);
  int record = 0;
  int16_t index = TbRegisterObject(&record);
  // An index of 3 or more keeps the registered record apart from 1, which selects the shop, and
  // from 0 and 2, which select no table.
  ASSERT_GE(index, 3);

  LinkPlace place;
  TbLinkPlaceInit(&place);
  place.object = &record;
  TbLinkPlaceSetSlot(&place, 1);
  LinkEntry out;
  std::memset(&out, 0, sizeof out);
  EXPECT_EQ(TbLinkFetchEntry(nullptr, &place, 1, &out), 1);
  EXPECT_EQ(out.data[0], 0x51);
  EXPECT_EQ(TbLinkFetchEntry(nullptr, &place, index, &out), 1);
  EXPECT_EQ(out.data[0], 0xD0);
  // The document hook receives the object registered under the index, not the index itself.
  EXPECT_EQ(gDocSeen, &record);
  for (int16_t none : {0, 2}) {
    // Cleared on each pass, since the previous fetch left 0xD0 in the record.
    std::memset(&out, 0, sizeof out);
    EXPECT_EQ(TbLinkFetchEntry(nullptr, &place, none, &out), 0);
    EXPECT_EQ(out.data[0], 0);
  }

  // The hooks come off before `shop` and `doc` are destroyed at the end of the test, so none can
  // return a disposed table. The fetch that worked with index 1 above now answers 0.
  TbSetLinkHooks(nullptr);
  EXPECT_EQ(TbLinkFetchEntry(nullptr, &place, 1, &out), 0);
  // Without the link code nothing is copied.
  LinkPlace copy;
  // The fill shows that the call resets the object and second word and writes the index 7 even
  // though there is no data to copy.
  std::memset(&copy, 0x22, sizeof copy);
  EXPECT_EQ(TbLinkCopyData(nullptr, nullptr, 7, &copy), noErr);
  EXPECT_EQ(copy.registryIndex, 7);
  EXPECT_EQ(copy.object, nullptr);
  EXPECT_EQ(copy.second, 0);
  TbFreeObjectRegistry();
}

}  // namespace
