// The metafile plug-in plays through host slots 7 and 9 into the request's
// device.  Windows and enhanced metafiles have no player in this build and
// fail with 24860 (no filter); text metafiles play through the players
// library unless a test hook takes slot 9, and one it cannot play fails
// with 24851 (the file could not be read).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filters/fltmanager.h"
#include "platform/mmio/mmio.h"
#include "players/bmfplay.h"
#include "tests/filters/fltfixture.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxhandle.h"

using namespace flttest;

namespace {

std::string Section(const char* name, int32_t entry, int32_t format, const char* patterns) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "[%s]\nSignature=HALVOFILTER - A\nEntry=%d\nDescription=%s files\nText2=%s\nText3=x\nText4=x\n"
                "Text5=x\nPatterns=%s\nFormatId=0x%x\nFlags=0x9000\nFurther=0\nOptionCount=0\n",
                name, entry, name, name, patterns, (unsigned)format);
  return buffer;
}

struct Played {
  void* device = nullptr;
  std::string file;
  const void* stream = nullptr;
  int calls = 0;
} gPlayed;

int32_t PlayFile(void* device, const char* file, const void*) {
  ++gPlayed.calls;
  gPlayed.device = device;
  gPlayed.file = file ? file : "";
  return 1;
}
int32_t PlayStream(void* device, void* stream, const void*) {
  ++gPlayed.calls;
  gPlayed.device = device;
  gPlayed.stream = stream;
  return 1;
}

// What the callback device was asked to draw: one line per path, its
// points with their node types.
std::vector<std::string> gPaths;
int32_t RecordPath(UdxUserData, const UdxStyle*, int32_t count, const POINT* points, const BYTE* types, const RECT*,
                   RECT*) {
  std::string line;
  for (int32_t i = 0; i < count; ++i) {
    char one[48];
    std::snprintf(one, sizeof one, "%s%d,%d/%02x", i ? " " : "", (int)points[i].x, (int)points[i].y, types[i]);
    line += one;
  }
  gPaths.push_back(line);
  return 0;  // the device layer's success
}

// The device takes the player's procedure block (without it the player's
// table is empty and draws nothing).
int32_t TakePlayer(UdxUserData, const UdxProcedurePlayer*, UdxProcedurePlayer*) { return 1; }

class FltMetaTest : public FltTest {
 protected:
  void SetUp() override {
    FltTest::SetUp();
    WriteList("[Filters]\nFilter1=WMF,meta.flt\nFilter2=EMF,meta.flt\nFilter3=TMF,meta.flt\n" +
              Section("WMF", 0, 0x50E, "*.WMF") + Section("EMF", 1, 0x514, "*.EMF") + Section("TMF", 2, 0x50F, "*.TMF"));
    ASSERT_EQ(Start(0x404), 1);
    table_.drawPath = RecordPath;
    table_.setProcedurePlayer = TakePlayer;
    gPaths.clear();
    device_ = UdxCreateDevice(12, &table_);
    ASSERT_NE(device_, nullptr);
    gPlayed = Played{};
  }
  void TearDown() override {
    gFltServiceHooks = FltServiceHooks{};
    UdxDestroyDevice(device_);
    FltTest::TearDown();
  }
  int32_t ImportFile(const std::string& name, const std::string& bytes, int32_t* error) {
    std::string path = InConfig(name);
    testsupport::WriteFileBytes(path, bytes);
    FltRequest r = NewRequest();
    r.fileName = path.c_str();
    r.flags = 0x4010088;
    r.device = device_;
    int32_t result = FltImport(&r);
    *error = r.error;
    FltEndImport(&r);
    std::free(r.errorText);
    return result;
  }
  UdxCallbackTable table_ = {};
  UdxDeviceHandle* device_ = nullptr;
};

std::string Wmf() { return std::string("\xD7\xCD\xC6\x9A", 4) + std::string(60, '\0'); }
std::string Emf() { return std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF" + std::string(20, '\0'); }
std::string Tmf() { return "@HalvoMF" + std::string(20, '\0'); }

// A closed triangle in a 1000-unit square; the player draws it in
// thousandths of a millimetre (254 per file unit).
const char kTriangle[] = "@HalvoMF 401 0 0 1000 1000\r\n{\r\n@m 0 0 @L 10 0 @l 10 10 @cl @p\r\n}\r\n";
const char kTrianglePath[] = "0,0/08 2540,0/44 2540,2540/54 0,0/4c";

TEST_F(FltMetaTest, WithoutAPlayerWindowsMetafilesFailWithUnavailable) {
  int32_t error = 0;
  for (auto& f : {std::make_pair("a.wmf", Wmf()), std::make_pair("b.emf", Emf())}) {
    EXPECT_EQ(ImportFile(f.first, f.second, &error), 0) << f.first;
    EXPECT_EQ(error, FLT_ERR_UNAVAILABLE) << f.first;
  }
}

TEST_F(FltMetaTest, TextMetafileImportsThroughThePlayer) {
  int32_t error = 0;
  ASSERT_EQ(ImportFile("t.tmf", kTriangle, &error), 1) << error;
  EXPECT_EQ(gPaths, (std::vector<std::string>{kTrianglePath}));
}

TEST_F(FltMetaTest, BrokenTextMetafilesFailCleanly) {
  const std::string whole = kTriangle;
  const std::string cases[] = {
      Tmf(),                                        // the magic and nothing readable
      whole.substr(0, 20),                          // cut inside the header
      whole.substr(0, whole.find("{")),             // header only: nothing drawn
      "@HalvoMF 401 0 0 1000 1000\r\n{\r\n@m 0 0 @l x y\r\n}\r\n",  // garbage operands
      "@HalvoMF" + std::string(4000, '{'),
  };
  for (const std::string& bytes : cases) {
    gPaths.clear();
    int32_t error = 0;
    EXPECT_EQ(ImportFile("bad.tmf", bytes, &error), 0) << bytes.substr(0, 60);
    EXPECT_EQ(error, FLT_ERR_FILE) << bytes.substr(0, 60);
    EXPECT_TRUE(gPaths.empty()) << bytes.substr(0, 60);
  }
}

TEST_F(FltMetaTest, ADeviceRefusingThePlayerFailsTheImport) {
  UdxDestroyDevice(device_);
  table_.setProcedurePlayer = nullptr;
  device_ = UdxCreateDevice(12, &table_);
  ASSERT_NE(device_, nullptr);
  int32_t error = 0;
  EXPECT_EQ(ImportFile("t.tmf", kTriangle, &error), 0);
  // The slot answers only whether the file played: a player there that
  // did not play gives the could-not-read code.
  EXPECT_EQ(error, FLT_ERR_FILE);
  EXPECT_TRUE(gPaths.empty());
}

// Slot 9 as the plug-in calls it: the request's source size bounds the
// read, and a request that does not describe the bytes is refused.
TEST_F(FltMetaTest, SlotNinePlaysTheRequestsSourceBytes) {
  typedef int32_t (*PlayStream)(void*, void*, const void*);
  PlayStream play = (PlayStream)FltGetHostTable()->slot[9];
  std::string bytes = kTriangle;
  FltRequest r = NewRequest();
  r.view = bytes.data();
  r.sourceSize = (uint32_t)bytes.size();
  EXPECT_EQ(play(device_, bytes.data(), &r), 1);
  EXPECT_EQ(gPaths, (std::vector<std::string>{kTrianglePath}));
  gPaths.clear();
  r.sourceSize = 20;  // the rest is not the source: a header cut short
  EXPECT_EQ(play(device_, bytes.data(), &r), 0);
  r.sourceSize = 0;
  EXPECT_EQ(play(device_, bytes.data(), &r), 0);
  r.sourceSize = (uint32_t)bytes.size();
  EXPECT_EQ(play(device_, bytes.data() + 1, &r), 0);  // not the request's bytes
  FltRequest small = r;
  small.size = 8;
  EXPECT_EQ(play(device_, bytes.data(), &small), 0);
  EXPECT_EQ(play(nullptr, bytes.data(), &r), 0);
  EXPECT_TRUE(gPaths.empty());
}

// Slot 9 with an mmio handle the caller holds (no request).
TEST_F(FltMetaTest, SlotNinePlaysACallersMmioHandle) {
  typedef int32_t (*PlayStream)(void*, void*, const void*);
  PlayStream play = (PlayStream)FltGetHostTable()->slot[9];
  std::string bytes = kTriangle;
  MMIOINFO info;
  std::memset(&info, 0, sizeof info);
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = bytes.data();
  info.cchBuffer = (LONG)bytes.size();
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(play(device_, h, nullptr), 1);
  mmioClose(h, 0);
  EXPECT_EQ(gPaths, (std::vector<std::string>{kTrianglePath}));
  EXPECT_EQ(play(device_, nullptr, nullptr), 0);
}

// Slots 122 and 123 open and close the one global player, whose table a
// plug-in calls with null user data.
TEST_F(FltMetaTest, SlotsOpenAndCloseTheGlobalPlayer) {
  typedef BmfPlayerState* (*Open)(UdxDeviceHandle*);
  typedef int32_t (*Close)();
  const FltHostTable* h = FltGetHostTable();
  Open open = (Open)h->slot[122];
  Close close = (Close)h->slot[123];
  EXPECT_EQ(close(), 0);  // none open
  BmfPlayerState* state = open(device_);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(open(device_), nullptr);  // one at a time; the first stays
  const BmfCallbackTable* t = BmfPlayerTable(state);
  ASSERT_NE(t->move, nullptr);
  t->move(0, 0, nullptr);
  t->line(10, 0, 1, nullptr);
  t->line(10, 10, 1, nullptr);
  EXPECT_EQ(t->close(nullptr), 0);
  EXPECT_EQ(t->paint(nullptr), 0);
  EXPECT_EQ(close(), 1);
  EXPECT_EQ(close(), 0);
  ASSERT_EQ(gPaths.size(), 1u);
  EXPECT_EQ(gPaths[0].rfind("0,0/", 0), 0u) << gPaths[0];
  // Open again after closing.
  ASSERT_NE(open(device_), nullptr);
  EXPECT_EQ(close(), 1);
}

TEST_F(FltMetaTest, PlayersReceiveTheRequestsDevice) {
  gFltServiceHooks.metaPlayFile = PlayFile;
  gFltServiceHooks.bmfPlay = PlayStream;
  int32_t error = 0;
  EXPECT_EQ(ImportFile("a.wmf", Wmf(), &error), 1);
  EXPECT_EQ(gPlayed.device, device_);
  EXPECT_EQ(gPlayed.file, InConfig("a.wmf"));
  EXPECT_EQ(ImportFile("b.emf", Emf(), &error), 1);
  EXPECT_EQ(ImportFile("c.tmf", Tmf(), &error), 1);
  EXPECT_NE(gPlayed.stream, nullptr);  // the mapped source
  EXPECT_EQ(gPlayed.calls, 3);
  EXPECT_TRUE(gPaths.empty());  // the hook, not the player, took the text metafile
}

}  // namespace
