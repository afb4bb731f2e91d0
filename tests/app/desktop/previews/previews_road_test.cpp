// A library item's movie played in the running program on the desktop, as
// a user does it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one) with its camera library's
// folder set in its profile to a scratch folder holding one item, a movie
// of six frames of one colour each at four frames a second.  File > New;
// the library dialog opened by its tool bar button (it opens on the
// cameras); Tab into the page and Alt+P turns the preview on, which shows
// the item's first frame; a click on the play button of the movie
// window's play bar plays it.  The movie's area is watched while it
// plays: the frames' colours come one after another, in order, and the
// last one stays once the play has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/vfw/mciwnd.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;

constexpr UINT kTxtProfileName = 291;
constexpr UINT kCmdObjectLibrary = 32801;
constexpr char kLibraryCaption[] = "Object Libraries";
constexpr unsigned long kF4 = 0xFFC1;
constexpr int kFrames = 6;

// Frame k's colour, as the screen shows it (0xRRGGBB).
uint32_t FrameColour(int k) {
  const int r = 40 + 40 * k, g = 230 - 35 * k, b = 60 + 25 * k;
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}
void PutLe32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The item: the colour movie with a "CAMR" chunk at the end of its form
// (the page lists any file of its extension that holds its chunk).
bool WriteItem(const std::string& path) {
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < kFrames; ++k) {
    std::vector<uint8_t> rows(32 * 24 * 3);
    const uint32_t c = FrameColour(k);
    for (size_t i = 0; i < rows.size(); i += 3) {
      rows[i] = uint8_t(c & 0xFF);
      rows[i + 1] = uint8_t(c >> 8 & 0xFF);
      rows[i + 2] = uint8_t(c >> 16 & 0xFF);
    }
    frames.push_back(rows);
  }
  testsupport::WriteTestMovie(path, 32, 24, 4, frames);
  std::string file = testsupport::ReadFileBytes(path);
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0) return false;
  file.resize(8 + Le32(file, 4));
  std::string chunk = std::string("CAMR") + std::string(4, '\0') + "item";
  PutLe32(&chunk, 4, 4);
  file += chunk;
  PutLe32(&file, 4, uint32_t(file.size() - 8));
  testsupport::WriteFileBytes(path, file);
  return true;
}

// The box of the picture's pixels of one colour; empty when none.
desktop::Box BoxOf(const xdrive::Image& image, uint32_t colour) {
  desktop::Box box{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFF) == colour) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

struct PreviewRun : desktop::Road {
  std::string folder, profile;
  desktop::Box movie;              // the movie's area in the dialog
  std::vector<int> framesSeen;     // the frames seen while playing, in order
  uint32_t afterPlay = 0;          // the movie's middle once it stopped
  std::string shownAtFailure;

  PreviewRun() { resourcesMissing = "the menu bar, the title or the profile's name in the resource library"; }
  std::string FailureDetail() const override { return " (windows:" + shownAtFailure + ")"; }

  bool Load() override {
    profile = Text(kTxtProfileName);
    return !profile.empty();
  }

  bool Configure(std::map<std::string, std::string>* env) override {
    const std::string config = (*env)["KINRA3D_CONFIG"];
    folder = dir.file("cameras");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::create_directories(config, error);
    if (!WriteItem(folder + "/Colours.CAM")) return Fail("the item file");
    std::ofstream ini(config + "/" + profile);
    ini << "[Cameras]\nDefDir=" << folder << "\n";
    return true;
  }

  unsigned long WindowNamed(xdrive::Driver& x, desktop::Program& program, const std::string& caption) {
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.name == caption) return w.id;
    return 0;
  }

  bool OpenLibrary(xdrive::Driver& x, desktop::Program& program, const Rect& button, xdrive::TopWindow* library) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x.MovePointer(button.centreX(), button.centreY());
      Pause(100);
      x.PointerButton(desktop::kLeftButton, true);
      Pause(50);
      x.PointerButton(desktop::kLeftButton, false);
      if (xdrive::Driver::WaitFor([&] { return WindowNamed(x, program, kLibraryCaption) != 0; }, 3000)) break;
    }
    const bool focused = xdrive::Driver::WaitFor(
        [&] {
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.name == kLibraryCaption && x.Focus() == w.id) {
              *library = w;
              return true;
            }
          return false;
        },
        kStepWait);
    if (!focused) {
      shownAtFailure = desktop::ProgramWindows(x, program);
      return Fail("the library dialog after its button");
    }
    desktop::PointerToCorner(x);
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdObjectLibrary}, &buttons)) return;
    xdrive::TopWindow library;
    if (!OpenLibrary(x, program, buttons[kCmdObjectLibrary], &library)) return;
    auto grab = [&](xdrive::Image* out) { return x.Grab(library.id, 0, 0, library.width, library.height, out); };

    // Tab leaves the tab control for the page; Alt+P is the page's Preview
    // switch, which opens the selected item in the movie window.
    x.Key(desktop::keys::kTab);
    Pause(200);
    x.KeyWith(desktop::keys::kAlt, 'p');
    xdrive::Image shown;
    const bool first = xdrive::Driver::WaitFor(
        [&] {
          if (!grab(&shown)) return false;
          movie = BoxOf(shown, FrameColour(0));
          return movie.area() > 100;
        },
        kStepWait);
    if (!first) {
      xdrive::WriteBmp(shown, dir.file("preview-off.bmp"));
      return (void)Fail("the item's first frame in the preview after Alt+P");
    }
    // The play bar lies under the movie; its button at the bar's left.
    const int buttonX = library.x + movie.left + kMCIWndBarHeight / 2;
    const int buttonY = library.y + movie.bottom + kMCIWndBarHeight / 2;
    x.MovePointer(buttonX, buttonY);
    Pause(100);
    desktop::Click(x);
    desktop::PointerToCorner(x);

    // The movie's middle, watched until the last frame has stayed a while.
    const int midX = (movie.left + movie.right) / 2, midY = (movie.top + movie.bottom) / 2;
    framesSeen.push_back(0);
    auto ended = [&] {
      xdrive::Image dot;
      if (!x.Grab(library.id, midX, midY, 1, 1, &dot) || dot.pixels.empty()) return false;
      const uint32_t p = dot.pixels[0] & 0xFFFFFF;
      for (int k = 0; k < kFrames; ++k)
        if (p == FrameColour(k) && k != framesSeen.back()) framesSeen.push_back(k);
      return framesSeen.back() == kFrames - 1;
    };
    if (!xdrive::Driver::WaitFor(ended, kStepWait)) {
      if (grab(&shown)) xdrive::WriteBmp(shown, dir.file("playing.bmp"));
      return (void)Fail("the movie's last frame after the play button");
    }
    Pause(600);  // longer than a frame's time: the play is over
    xdrive::Image still;
    if (grab(&still)) {
      afterPlay = still.pixels[size_t(midY) * size_t(still.width) + size_t(midX)] & 0xFFFFFF;
    }
    x.KeyWith(desktop::keys::kAlt, kF4);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id && !WindowNamed(x, program, kLibraryCaption); },
                                 kStepWait))
      return (void)Fail("the frame after closing the library");
  }
};

#define PREVIEW_RUN(run) DESKTOP_ROAD(PreviewRun, run)

TEST(DesktopPreviews, ThePlayButtonPlaysTheItemsMovieFrameAfterFrame) {
  PREVIEW_RUN(run);
  ASSERT_GT(run->movie.area(), 100);
  // Seen in order (a busy machine may skip a frame, never go back), and
  // more than the first and last.
  ASSERT_GE(run->framesSeen.size(), 3u);
  for (size_t i = 1; i < run->framesSeen.size(); ++i) EXPECT_GT(run->framesSeen[i], run->framesSeen[i - 1]);
  EXPECT_EQ(run->framesSeen.back(), kFrames - 1);
  EXPECT_EQ(run->afterPlay, FrameColour(kFrames - 1));
}

}  // namespace
