// Start and stop of the path renderer: the order of the services, the
// buffers it allocates, and that a failure anywhere leaves nothing started.
#include "dcfixture.h"

#include "suite/runtime/hmem.h"

using namespace gdutest;

namespace {

std::vector<size_t>& Sizes() {
  static std::vector<size_t> sizes;
  return sizes;
}
int& FailAllocation() {
  static int which = 0;  // 1-based among the recorded requests; 0 none
  return which;
}
bool& Recording() {
  static bool on = false;
  return on;
}
BOOL RecordAlloc(size_t bytes) {
  if (!Recording()) return 1;
  Sizes().push_back(bytes);
  return FailAllocation() != static_cast<int>(Sizes().size());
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
  FailAllocation() = 0;
  HmSetAllocHook(RecordAlloc);
  ASSERT_EQ(1, GduStartup());
  HmSetAllocHook(nullptr);
  EXPECT_EQ(kStarts, Calls());
  // The five buffers, in their order, are the last requests made.
  ASSERT_GE(Sizes().size(), 5u);
  std::vector<size_t> last(Sizes().end() - 5, Sizes().end());
  EXPECT_EQ((std::vector<size_t>{96000, 16004, 64000, 16004, 8000}), last);
  Calls().clear();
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
int& SinceFirstBuffer() {
  static int n = -1;
  return n;
}
BOOL FailBuffer(size_t bytes) {
  if (bytes == 96000) SinceFirstBuffer() = 0;
  else if (SinceFirstBuffer() >= 0) ++SinceFirstBuffer();
  return SinceFirstBuffer() < 0 || SinceFirstBuffer() != BufferToFail();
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
    EXPECT_EQ((std::vector<std::string>{"HmInit", "ClrInkOpen", "BmpOpen", "BmpInitList", "FmStartup", "FmShutdown",
                                        "BmpFreeList", "BmpClose", "ClrInkClose", "HmExit"}),
              Calls());
  }
}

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
