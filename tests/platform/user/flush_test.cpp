// GdiFlush and the contexts a window holds: what a held GetDC context drew
// reaches the presenter at the flush, before the context is released.
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/presenter.h"
#include "tests/platform/user/fixture.h"

namespace {

// A presenter without input that records the surface changes it is told.
class ChangeRecorder : public UserPresenter {
 public:
  bool NextInput(UserInputEvent*) override { return false; }
  size_t PendingInput() override { return 0; }
  void Wait(DWORD) override {}
  void SurfaceChanged(HWND hwnd, const RECT& rect) override { changes.push_back({hwnd, rect}); }
  struct Change {
    HWND hwnd;
    RECT rect;
  };
  std::vector<Change> changes;
};

class FlushTest : public UserTest {};

TEST_F(FlushTest, AFlushReportsHeldWindowContextsOnly) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 10, 10, 120, 80);
  HWND child = Child(top, 5, 20, 10, 40, 30);
  Pump();
  ChangeRecorder recorder;
  UserSetPresenter(&recorder);
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_TRUE(recorder.changes.empty()) << "nothing reported while the context is held";
  EXPECT_TRUE(GdiFlush());
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(recorder.changes[0].hwnd, top);
  // The child's area in its top-level window's surface.
  EXPECT_EQ(recorder.changes[0].rect.left, 20);
  EXPECT_EQ(recorder.changes[0].rect.top, 10);
  EXPECT_EQ(recorder.changes[0].rect.right, 60);
  EXPECT_EQ(recorder.changes[0].rect.bottom, 40);
  ReleaseDC(child, dc);
  recorder.changes.clear();
  // No context held: a flush reports nothing.
  GdiFlush();
  EXPECT_TRUE(recorder.changes.empty());
  UserSetPresenter(nullptr);
}

}  // namespace
