// The palette context: the colour system's start and stop, editing and
// lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "color/clrdevice.h"
#include "color/palctx.h"
#include "color/palfile.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "tests/color/cms/cmstest.h"

namespace {

// Filled by Owner while messages are dispatched, and cleared before the edit to be observed.
std::vector<std::pair<UINT, WPARAM>> g_messages;

// A window procedure is a plain function without access to the fixture, so it reports through a
// global. Other messages are not counted.
LRESULT CALLBACK Owner(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPalOwnerMessage) g_messages.push_back({message, wParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Closes the context made by Open before the base fixture is taken down, also when an assertion
// ends a test early. A test that opens contexts by itself must close them itself.
class ContextTest : public ColourTest {
 protected:
  void TearDown() override {
    if (context_) PalCloseContext(context_);
    ColourTest::TearDown();
  }
  PaletteContext* Open() {
    context_ = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    return context_;
  }
  // A custom palette of n entries: RGB (i, 0, 0) named "c<i>".
  void Fill(int n) {
    PalClearCustom(context_, nullptr);
    for (int i = 0; i < n; ++i) {
      // Green carries what exceeds one byte, so a full palette has no two equal colours: entry 300
      // is 44, 1, 0.
      ColourRecord c = ClrMakeRgb(i % 256, i / 256, 0);
      std::string name = "c" + std::to_string(i);
      PalAppendEntry(context_, &c, name.c_str());
    }
  }
  const PaletteEntry* Custom() { return (const PaletteEntry*)HmLock(context_->custom.entries, 2); }
  PaletteContext* context_ = nullptr;
};

// The first context creates the two global sets and the last one to close releases them, so the
// count goes 3, 4 and finally 0. Closing the first context must not take the sets from the second.
TEST_F(ContextTest, TwoContextsStartTheColourSystemOnce) {
  PaletteContext* first = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(PalContextCount(), 1);
  EXPECT_EQ(ClrTransformSetCount(), 3);  // two global sets and the context's
  ASSERT_NE(ClrGlobalPrinterSet(), nullptr);
  EXPECT_EQ(ClrGlobalPrinterSet()->mode[22], 1);
  PaletteContext* second = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  EXPECT_EQ(PalContextCount(), 2);
  EXPECT_EQ(ClrTransformSetCount(), 4);
  PalCloseContext(first);
  EXPECT_EQ(PalContextCount(), 1);
  EXPECT_NE(ClrGlobalDefaultSet(), nullptr);
  PalCloseContext(second);
  EXPECT_EQ(PalContextCount(), 0);
  EXPECT_EQ(ClrTransformSetCount(), 0);
  EXPECT_EQ(ClrGlobalDefaultSet(), nullptr);
  // The first start left the kit's folder and the default palette behind,
  // and showed no box.
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  char folder[MAX_PATH];
  ASSERT_TRUE(ClrCmsGetFolder(folder, sizeof folder));
  for (const char* name : {"CMSLibSF", RtLoadString(14858), RtLoadString(14859)})
    EXPECT_NE(GetFileAttributesA((std::string(folder) + name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
  // Starts the colour system again after a full stop, this time with its files already in place.
  PaletteContext* again = Open();
  EXPECT_GT(again->custom.count, 10);  // palmeros.cpl
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(ContextTest, EditsPostTheOwnerMessage) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Owner;
  wc.lpszClassName = "PaletteOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND owner = CreateWindowExA(0, "PaletteOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(Open());
  Fill(3);
  // Set after Fill, so that filling posts nothing to the window.
  context_->owner = owner;
  const ColourRecord blue = ClrMakeRgb(0, 0, 255);
  // The steps build on one another: the fourth stores blue as "other" in entry 0, and the fifth
  // repeats it, which changes nothing and must stay silent.
  struct Step {
    const char* what;
    std::function<void()> edit;
    size_t messages;
  } steps[] = {
      {"append", [&] { PalAppendEntry(context_, &blue, "b"); }, 1},
      {"delete", [&] { PalDeleteEntry(context_, 0); }, 1},
      {"move", [&] { PalMoveEntry(context_, 0, 2); }, 1},
      {"set", [&] { PalSetEntry(context_, 0, &blue, "other"); }, 1},
      {"set without a change", [&] { PalSetEntry(context_, 0, &blue, "other"); }, 0},
  };
  for (const Step& s : steps) {
    g_messages.clear();
    s.edit();
    // The edits post their message, so it reaches Owner only when the queue is emptied here.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ASSERT_EQ(g_messages.size(), s.messages) << s.what;
    if (s.messages) EXPECT_EQ(g_messages[0].second, kPalOwnerNotifyCode) << s.what;
  }
  // Detached before the window goes, since the context stays open until TearDown. The window has
  // to be destroyed before its class can be unregistered.
  context_->owner = nullptr;
  DestroyWindow(owner);
  UnregisterClassA("PaletteOwner", nullptr);
}

// PalDeleteEntry returns the entry to select next: 1 after the last of three goes, and -1 when
// nothing is left.
TEST_F(ContextTest, DeleteAndFullPalettes) {
  ASSERT_TRUE(Open());
  Fill(3);
  EXPECT_EQ(PalDeleteEntry(context_, 5), 1);  // past the end: the last goes
  ASSERT_EQ(context_->custom.count, 2);
  EXPECT_STREQ(Custom()[1].name, "c1");
  EXPECT_EQ(PalDeleteEntry(context_, 0), 0);
  EXPECT_EQ(PalDeleteEntry(context_, 0), -1);  // the last entry goes: no selection is left
  EXPECT_EQ(context_->custom.count, 0);
  EXPECT_EQ(PalDeleteEntry(context_, 0), -1);  // empty: nothing changes
  EXPECT_EQ(context_->custom.count, 0);

  Fill(kPalEditMax);
  ColourRecord red = ClrMakeRgb(255, 0, 0);
  // On a full palette an append takes the place of the last entry, 3005. An insert at 0 keeps the
  // count as well, so the list loses an entry; it returns 1, although the new entry is found at 0.
  EXPECT_EQ(PalAppendEntry(context_, &red, "last"), 3005);
  EXPECT_EQ(context_->custom.count, kPalEditMax);
  EXPECT_STREQ(Custom()[3005].name, "last");
  EXPECT_EQ(PalInsertEntry(context_, &red, "first", 0), 1);
  EXPECT_EQ(context_->custom.count, kPalEditMax);
  EXPECT_STREQ(Custom()[0].name, "first");
  EXPECT_EQ(PalAddColour(context_, PAL_TYPE_CUSTOM, &red, "added"), 3005);
  EXPECT_EQ(context_->custom.count, kPalEditMax);
}

TEST_F(ContextTest, SetEntryRefusesANameThatTheSameColourHasElsewhere) {
  ASSERT_TRUE(Open());
  PalClearCustom(context_, nullptr);
  ColourRecord red = ClrMakeRgb(255, 0, 0), green = ClrMakeRgb(0, 255, 0);
  PalAppendEntry(context_, &red, "one");
  PalAppendEntry(context_, &red, "two");
  PalAppendEntry(context_, &green, "three");
  HeadlessClearMessageBoxes();
  // A clash needs both colour and name to match another entry. The refused call returns 0 just as
  // the accepted one below does, so only the box and the unchanged name tell them apart.
  EXPECT_EQ(PalSetEntry(context_, 0, &red, "two"), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(14489));
  EXPECT_STREQ(Custom()[0].name, "one");
  // A name that a different colour bears is taken, so two entries share it.
  EXPECT_EQ(PalSetEntry(context_, 0, &red, "three"), 0);
  EXPECT_STREQ(Custom()[0].name, "three");
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  // Past the end appends.
  EXPECT_EQ(PalSetEntry(context_, 10, &green, nullptr), 3);
  EXPECT_EQ(PalSetEntry(context_, -1, &green, nullptr), -1);
}

TEST_F(ContextTest, AccessByType) {
  ASSERT_TRUE(Open());
  ASSERT_GT(PalGetCount(context_, 7), 0);
  ColourRecord c;
  char name[64];
  ASSERT_TRUE(PalGetEntry(context_, 7, 0, &c, name, sizeof name));
  EXPECT_EQ(c.paletteType, 7);
  // With position 0, rfind can match only at the start, which makes this a prefix test.
  EXPECT_EQ(std::string(name).rfind(RtLoadString(PalNamePrefixText(7)), 0), 0u);  // the full display name
  EXPECT_FALSE(PalGetEntry(context_, 7, PalGetCount(context_, 7), &c, nullptr, 0));
  EXPECT_EQ(PalGetCount(context_, 12), 0);
  // An empty second list lends the custom block.
  EXPECT_EQ(PalLockEntries(context_, PAL_TYPE_SECOND), HmLock(context_->custom.entries, 2));
  // Names of the numbered types are compared from their first digit on.
  EXPECT_EQ(PalFindByName(context_, 9, "Shade 5%", &c), 1);
  EXPECT_EQ(c.model, CLR_MODEL_GREY);
  EXPECT_EQ(PalFindByName(context_, PAL_TYPE_CUSTOM, "black", nullptr), -1);  // exact, with case
  EXPECT_EQ(PalFindByName(context_, PAL_TYPE_CUSTOM, "Black", nullptr), 0);
  EXPECT_EQ(PalGetTypeName(context_, 6), nullptr);
  EXPECT_STREQ(PalGetTypeName(context_, 3), RtLoadString(14359));
  // A colour that matches no entry gets a placeholder text and not a null pointer.
  ColourRecord none = ClrMakeRgb(1, 2, 250);
  EXPECT_STREQ(PalGetColourName(context_, PAL_TYPE_CUSTOM, &none), RtLoadString(14337));
}

}  // namespace
