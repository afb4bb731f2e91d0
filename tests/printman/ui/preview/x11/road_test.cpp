// The options sheet on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one) with the preview of a plain one-page job: the picture's
// right handle is dragged 20 pixels through XTest as a user would, the
// server's pixels show the frame's handle at its new place, and the job
// printed from the preview gives a PostScript file whose Ghostscript render
// has the picture at its new size.
#include "tests/printman/ui/preview/pvprint.h"

// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>

#include <unistd.h>

#include "platform/gdi/surface.h"
#include "platform/x11/x11presenter.h"
#include "tests/support/x11peer.h"

namespace {

class PreviewRoadTest : public PrintFromPreviewTest {
 protected:
  void SetUp() override {
    display_ = x11test::TestDisplay();
    if (!display_) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
    ASSERT_TRUE(lock_.Take(display_));
    PrintFromPreviewTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(X11PresenterOpen(display_), nullptr);
    peer_ = XOpenDisplay(display_);
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    if (sheet_) DestroyWindow(sheet_);
    sheet_ = nullptr;
    if (peer_) {
      Pump(nullptr, 50);
      EXPECT_EQ(X11ErrorsNoted(), 0u);
      X11PresenterClose();
      XCloseDisplay(peer_);
      peer_ = nullptr;
    }
    if (display_) PrintFromPreviewTest::TearDown();
    lock_.Release();
  }
  // Runs the display's events and the messages until `done` holds or `ms`
  // pass; whether it held.
  bool Pump(const std::function<bool()>& done, int ms = x11test::kWait) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      XSync(peer_, False);
      X11ProcessEvents();
      XSync(static_cast<Display*>(X11Connection()), False);
      X11ProcessEvents();
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!sheet_ || !IsDialogMessageA(sheet_, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      if (done && done()) return true;
      if (x11test::Since(start) > ms) return false;
      usleep(2000);
    }
  }
  // The server's pixel of the preview at a client point (0x00RRGGBB).
  uint32_t Shown(HWND preview, int x, int y) {
    POINT at{x, y};
    ClientToScreen(preview, &at);
    RECT frame;
    GetWindowRect(sheet_, &frame);
    std::vector<uint32_t> pixel;
    if (!x11test::Grab(peer_, X11WindowOf(sheet_), at.x - frame.left, at.y - frame.top, 1, 1, &pixel)) return 0xFFFFFFFF;
    return pixel[0];
  }
  void Pointer(HWND preview, int x, int y) {
    POINT at{x, y};
    ClientToScreen(preview, &at);
    XTestFakeMotionEvent(peer_, DefaultScreen(peer_), at.x, at.y, CurrentTime);
    XFlush(peer_);
    Pump(nullptr, 30);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(peer_, 1, down ? True : False, CurrentTime);
    XFlush(peer_);
    Pump(nullptr, 30);
  }

  const char* display_ = nullptr;
  Display* peer_ = nullptr;
  x11test::DisplayLock lock_;
  HWND sheet_ = nullptr;
};

TEST_F(PreviewRoadTest, DraggedRightHandleShowsOnTheServerAndPrintsAtTheNewSize) {
  job_->layoutOptions &= ~PVC_LAY_IMAGES;  // placeholders: plain grey under the handles
  sheet_ = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                              reinterpret_cast<LPARAM>(job_));
  ASSERT_NE(sheet_, nullptr);
  ShowWindow(sheet_, SW_SHOW);
  HWND preview = GetDlgItem(sheet_, PVC_ID);
  ASSERT_NE(preview, nullptr);
  PreviewState* s = State(job_);
  ASSERT_TRUE(Pump([&] { return X11WindowOf(sheet_) != 0 && s->frameCount == 1; }));
  Pump(nullptr, 100);
  const RECT f = s->frames[0].device;
  const int y = (f.top + f.bottom - 7) / 2 + 3, x = f.right + 2;
  // The right handle as the server shows it: a black box.
  EXPECT_EQ(Shown(preview, f.right, y), 0x000000u);
  const int before = s->picture.right - s->picture.left;
  Pointer(preview, x, y);
  Button(true);
  EXPECT_EQ(PvcDragCode(), 2);
  Pointer(preview, x + 10, y);
  Pointer(preview, x + 20, y);
  Button(false);
  ASSERT_TRUE(Pump([&] { return PvcDragCode() == 0; }));
  EXPECT_GT(s->picture.right - s->picture.left, before);
  // Let the last repaint reach the server.
  Pump([&] { return s->frames[0].device.right >= f.right + 19; });
  Pump(nullptr, 100);
  const RECT g = s->frames[0].device;
  EXPECT_NEAR(g.right, f.right + 20, 1);
  EXPECT_EQ(g.left, f.left);
  EXPECT_EQ(Shown(preview, g.right, y), 0x000000u);    // the handle at its new place
  EXPECT_EQ(Shown(preview, f.right, y), 0xC0C0C0u);    // the placeholder where it was
  EXPECT_EQ(Shown(preview, f.right, f.top + 20), 0xC0C0C0u);
  // Printed from the preview: the picture at the new size.
  const PsRect picture = s->picture;
  PvcContextCommand(preview, job_, PVC_CMD_PRINT);
  ExpectPrintedPicture(picture);
}

}  // namespace
