// Start and stop of the path renderer: the order of the services, the
// buffers it allocates, and that a failure anywhere leaves nothing started.
#include "dcfixture.h"

#include "suite/runtime/hmem.h"

using namespace gdutest;

namespace {

// The allocation hook is a plain function without a user argument, so what it shares with the test
// lives in function statics. They outlast a test, which is why the test clears them before
// recording.
std::vector<size_t>& Sizes() {
  static std::vector<size_t> sizes;
  return sizes;
}
bool& Recording() {
  static bool on = false;
  return on;
}
// Handle memory asks the heap for 16 bytes of its own before each block.
bool IsBuffer(size_t bytes) {
  // These are the sizes of the five buffers plus those 16 bytes. The size 16020 stands for two
  // buffers, so it can't tell them apart.
  return bytes == 96016 || bytes == 16020 || bytes == 64016 || bytes == 8016;
}
// A result of 1 lets the request go ahead. The 16 bytes come off again so that the test can
// compare plain buffer sizes.
BOOL RecordAlloc(size_t bytes) {
  if (!Recording() || !IsBuffer(bytes)) return 1;
  Sizes().push_back(bytes - 16);
  return 1;
}

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    FailingService() = 0;
    GduServiceHooks hooks = RecordingServices();
    GduSetServiceHooks(&hooks);
  }
  void TearDown() override {
    // The hook goes first so that it sees nothing of the shutdown. Starts are counted, so shutdown
    // repeats until none is left, and the recording services stay in place until then because they
    // must receive the stop calls too.
    HmSetAllocHook(nullptr);
    Recording() = false;
    while (GduIsStarted()) GduShutdown();
    GduSetServiceHooks(nullptr);
  }
};

const std::vector<std::string> kStarts = {"HmInit", "ClrInkOpen", "BmpOpen", "BmpInitList", "FmStartup"};

TEST_F(StartTest, FirstCallStartsInOrderLaterCallsCount) {
  Sizes().clear();
  Recording() = true;
  HmSetAllocHook(RecordAlloc);
  ASSERT_EQ(1, GduStartup());
  HmSetAllocHook(nullptr);
  EXPECT_EQ(kStarts, Calls());
  // The five buffers, in their order.
  EXPECT_EQ((std::vector<size_t>{96000, 16004, 64000, 16004, 8000}), Sizes());
  Calls().clear();
  // The count is now 2. The first shutdown only lowers it, and the second one stops the services.
  EXPECT_EQ(1, GduStartup());
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(1, GduShutdown());
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(GduIsStarted());
  EXPECT_EQ(1, GduShutdown());
  EXPECT_EQ((std::vector<std::string>{"FmShutdown", "BmpFreeList", "BmpClose", "ClrInkClose", "HmExit"}), Calls());
  EXPECT_FALSE(GduIsStarted());
}

TEST_F(StartTest, ServiceFailureUndoesTheOthersInReverse) {
  const std::vector<std::string> stops = {"HmExit", "ClrInkClose", "BmpClose", "BmpFreeList", "FmShutdown"};
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    Calls().clear();
    FailingService() = failing;
    EXPECT_EQ(0, GduStartup());
    // The failing service's own start call is recorded, but it is not stopped. With failing = 3
    // the list is HmInit, ClrInkOpen, BmpOpen, then ClrInkClose and HmExit.
    std::vector<std::string> expected(kStarts.begin(), kStarts.begin() + failing);
    for (int k = failing - 2; k >= 0; --k) expected.push_back(stops[k]);
    EXPECT_EQ(expected, Calls());
    EXPECT_FALSE(GduIsStarted());
  }
  // And the module starts cleanly afterwards.
  FailingService() = 0;
  EXPECT_EQ(1, GduStartup());
}

int& BufferToFail() {
  static int which = -1;  // 0-4: the buffer whose request fails, counted from point buffer A
  return which;
}
// Holds -1 until buffer A is requested, then the index of the latest buffer.
int& SinceFirstBuffer() {
  static int n = -1;
  return n;
}
// Requests before buffer A pass. With BufferToFail() at 2, A (0) and the next buffer (1) pass, and
// the third is refused because 2 < 2 is false.
BOOL FailBuffer(size_t bytes) {
  if (!IsBuffer(bytes)) return 1;
  if (bytes == 96016) SinceFirstBuffer() = 0;
  else if (SinceFirstBuffer() >= 0) ++SinceFirstBuffer();
  return SinceFirstBuffer() < 0 || SinceFirstBuffer() < BufferToFail();
}

TEST_F(StartTest, BufferFailureStopsEveryService) {
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    Calls().clear();
    BufferToFail() = k;
    SinceFirstBuffer() = -1;
    HmSetAllocHook(FailBuffer);
    EXPECT_EQ(0, GduStartup());
    HmSetAllocHook(nullptr);
    EXPECT_FALSE(GduIsStarted());
    // The list is the same for every k: all five services are running before the first buffer is
    // requested.
    EXPECT_EQ((std::vector<std::string>{"HmInit", "ClrInkOpen", "BmpOpen", "BmpInitList", "FmStartup", "FmShutdown",
                                        "BmpFreeList", "BmpClose", "ClrInkClose", "HmExit"}),
              Calls());
  }
}

// StartTest does not start the module in SetUp, so this draw meets a stopped one. It must return 0
// and leave the pixel white.
TEST_F(StartTest, DrawingNeedsTheStartedModule) {
  MemoryDC m(20, 20);
  UdxGdiParams p;
  UdxGdiParamsInit(&p, m.surface, nullptr);
  Path path;
  path.Rect(2, 2, 10, 10);
  FillRecord f = Uniform(RGB(255, 0, 0));
  EXPECT_EQ(0, GduDrawPath(&p, path.Count(), path.points.data(), path.types.data(), &f, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(RGB(255, 255, 255), m.At(5, 5));
}

}  // namespace
