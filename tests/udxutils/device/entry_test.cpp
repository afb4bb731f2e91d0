// The plain entry points.
#include <gtest/gtest.h>

#include "tests/udxutils/device/recdriver.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfilters.h"

namespace {

// Calls the plain entry points on a handle from the factory and checks what reaches the recording
// back end behind it. The fixture registers that back end, creates the device and keeps a pointer
// to the driver, which belongs to the chain and goes away with the handle. The startup test needs
// no device; it counts starts and stops through global service hooks and expects the count to be 0
// when it begins.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h = UdxCreateDevice(UDX_DEVICE_DC, nullptr);
    ASSERT_NE(nullptr, h);
    back = RecDriver::last;
  }
  void TearDown() override { UdxDestroyDevice(h); }

  // As a member it is built before SetUp and destroyed after TearDown, so it covers the whole life
  // of the device.
  RecBackEnd reg{UDX_DEVICE_DC};
  UdxDeviceHandle* h = nullptr;
  RecDriver* back = nullptr;
};

TEST_F(EntryTest, DrawCharIsOneCharacterRun) {
  POINT pos{300, 400};
  EXPECT_EQ(0, UdxDrawChar(h, 65, &pos));
  EXPECT_EQ((std::vector<std::string>{"DrawChars 1 65", "DrawChar 65 300"}), back->log);
  EXPECT_EQ(1, UdxGetObjectCount(h));
  // Only the low 16 bits of the code word.
  EXPECT_EQ(0, UdxDrawChar(h, 0x12345, &pos));
  // 0x12345 cut to 16 bits is 0x2345, which is 9029. The first call logged two lines, so this run
  // is at index 2.
  EXPECT_EQ("DrawChars 1 9029", back->log[2]);
  EXPECT_EQ(2, UdxGetObjectCount(h));
}

TEST_F(EntryTest, DrawStringStubDrawsNothing) {
  POINT pos[2] = {};
  EXPECT_EQ(0, UdxDrawStringStub(h, nullptr, 0, 0, 100, 0, nullptr, pos, "AB", -1, nullptr));
  EXPECT_TRUE(back->log.empty());
  EXPECT_EQ(0, UdxGetObjectCount(h));
}

TEST_F(EntryTest, ClipRegionAllowsEmulation) {
  EXPECT_EQ(0, UdxAddClipRegion(h, nullptr, 1));
  // The entry point takes no emulation argument; it adds the second 1 itself.
  EXPECT_EQ("AddClipRegion 1 1", back->log.back());
}

TEST_F(EntryTest, ColourEffectListGoesToTintFilterCopy) {
  ColourEffectList* list = ClrFxListNew();
  ClrFxListPush(list, ClrFxCreate(nullptr, 200, CLR_FX_LIMIT));
  ASSERT_EQ(0, UdxPushColourEffect(h, list));
  auto* tint = dynamic_cast<UdxTintFilter*>(h->Next());
  ASSERT_NE(nullptr, tint);
  EXPECT_NE(list, tint->Effects());
  EXPECT_EQ(1, ClrFxListCount(tint->Effects()));
  EXPECT_NE(ClrFxListGet(list, 0), ClrFxListGet(tint->Effects(), 0));
  ClrFxListFree(list);  // the filter keeps its own copy
  // With capability 13 answered as 0, popping the last tint takes the filter out of the chain
  // again.
  back->caps[13] = 0;
  EXPECT_EQ(0, UdxPopTint(h));
  EXPECT_EQ(back, h->Next());
}

TEST_F(EntryTest, DeviceTypeAndPassThrough) {
  EXPECT_EQ(UDX_DEVICE_DC, UdxGetDeviceType(h));
  EXPECT_EQ(1, UdxExpandsProcedures(h));
  UdxAbort(h);
  // After the abort BeginPage answers 50, while BeginLayer still answers 0.
  EXPECT_EQ(50, UdxBeginPage(h));
  EXPECT_EQ(0, UdxBeginLayer(h, nullptr));
  POINT in{5080, 2540}, out{};
  UdxToDevice(h, 1, &in, &out);
  EXPECT_EQ(2, out.x);
  EXPECT_EQ(1, out.y);
}

// Global because the service hooks are plain functions without a context argument.
std::vector<std::string> g_calls;

TEST(UdxStartup, ServicesStartOnceStopOnce) {
  UdxServiceHooks hooks{};
  hooks.gduStartup = [] { g_calls.push_back("GduStartup"); };
  hooks.gduShutdown = [] { g_calls.push_back("GduShutdown"); };
  hooks.bmpOpen = [] { g_calls.push_back("BmpOpen"); };
  hooks.bmpClose = [] { g_calls.push_back("BmpClose"); };
  UdxSetServiceHooks(&hooks);
  g_calls.clear();
  ASSERT_EQ(0, UdxStartupCount());
  EXPECT_EQ(1, UdxStartup());
  EXPECT_EQ(1, UdxStartup());
  EXPECT_EQ((std::vector<std::string>{"GduStartup", "BmpOpen"}), g_calls);
  EXPECT_EQ(1, UdxShutdown());
  EXPECT_EQ(2u, g_calls.size());  // still running
  EXPECT_EQ(1, UdxShutdown());
  EXPECT_EQ((std::vector<std::string>{"GduStartup", "BmpOpen", "GduShutdown", "BmpClose"}), g_calls);
  // The count stays at 0 instead of going negative, so a later start still runs the services.
  EXPECT_EQ(1, UdxShutdown());  // one stop too many changes nothing
  EXPECT_EQ(4u, g_calls.size());
  EXPECT_EQ(0, UdxStartupCount());

  // Unset hooks: starting and stopping still count.
  UdxSetServiceHooks(nullptr);
  EXPECT_EQ(1, UdxStartup());
  EXPECT_EQ(1, UdxStartupCount());
  EXPECT_EQ(1, UdxShutdown());
  EXPECT_EQ(4u, g_calls.size());
}

}  // namespace
