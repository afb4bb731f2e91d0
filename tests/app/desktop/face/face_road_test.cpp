// The program's face on the desktop: kinra3d started on the virtual X
// server (KINRA_TEST_DISPLAY; skipped without one) with an empty
// configuration, File > New, then File > Exit.  Then:
//   - the frame's X window carries the application icon for the window
//     manager (_NET_WM_ICON) at 16, 32, 48 and 256 pixels, each drawn;
//   - three of the new scene's four views (the top, front and right views)
//     show their kind icon in the bottom-left corner, each its own, and the
//     camera view shows none;
//   - a screenshot of the frame is kept in face-screens/frame.bmp beside the
//     test, for a look (not compared).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::Rect;
using xdrive::Image;

// One image of a _NET_WM_ICON property.
struct IconImage {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

// The images of the property: width, height, then the pixels, in turn; an
// image that runs past the end ends the list.
std::vector<IconImage> Split(const std::vector<uint32_t>& items) {
  std::vector<IconImage> out;
  size_t at = 0;
  while (at + 2 <= items.size()) {
    IconImage image;
    image.width = int(items[at]);
    image.height = int(items[at + 1]);
    const size_t n = size_t(image.width) * size_t(image.height);
    if (image.width <= 0 || image.height <= 0 || at + 2 + n > items.size()) break;
    image.argb.assign(items.begin() + long(at + 2), items.begin() + long(at + 2 + n));
    out.push_back(std::move(image));
    at += 2 + n;
  }
  return out;
}

constexpr uint32_t kCyan = 0x00FFFF, kBlack = 0x000000;

struct FaceRun : desktop::Road {
  std::vector<IconImage> icons;
  std::map<int, Image> kindSquares;  // by view position
  std::string screenshot;

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    icons = Split(x.Cardinals(frame.id, "_NET_WM_ICON"));
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;

    // The square the views keep for the kind icon: 15 pixels, 2 right of
    // and 2 above the client area's bottom-left corner.
    for (const auto& [position, r] : views) {
      const Rect square{r.left + 2, r.bottom - 17, r.left + 17, r.bottom - 2};
      Image picture;
      if (!desktop::Settled([&](Image* out) { return desktop::GrabOf(x, frame, square, out); }, &picture))
        return (void)Fail("a settled grab of view " + std::to_string(position) + "'s corner");
      kindSquares[position] = picture;
    }

    // The frame as a user sees it, kept beside the test.
    int screenWidth = 0, screenHeight = 0;
    x.ScreenSize(&screenWidth, &screenHeight);
    const int x0 = frame.x < 0 ? -frame.x : 0, y0 = frame.y < 0 ? -frame.y : 0;
    const int x1 = std::min(frame.width, screenWidth - frame.x), y1 = std::min(frame.height, screenHeight - frame.y);
    Image shot;
    const std::filesystem::path folder = std::filesystem::current_path() / "face-screens";
    std::filesystem::create_directories(folder);
    if (x.Grab(frame.id, x0, y0, x1 - x0, y1 - y0, &shot) && xdrive::WriteBmp(shot, (folder / "frame.bmp").string()))
      screenshot = (folder / "frame.bmp").string();

    Exit(x, program, bar, frame.id);
  }
};

#define FACE_RUN(run) DESKTOP_ROAD(FaceRun, run)

TEST(DesktopFace, FrameGivesTheWindowManagerTheIconAtEachSize) {
  FACE_RUN(run);
  std::set<int> sizes;
  for (const IconImage& image : run->icons) {
    SCOPED_TRACE(image.width);
    EXPECT_EQ(image.width, image.height);
    sizes.insert(image.width);
    // Drawn: most of it opaque, in several colours, with clear corners
    // (the rounded tile).
    size_t opaque = 0;
    std::set<uint32_t> colours;
    for (uint32_t p : image.argb) {
      if ((p >> 24) == 0xFF) {
        ++opaque;
        colours.insert(p & 0xFFFFFF);
      } else {
        EXPECT_EQ(p >> 24, 0u);
      }
    }
    EXPECT_GT(opaque * 4, image.argb.size() * 3);
    EXPECT_GE(colours.size(), 4u);
    if (image.width >= 32) EXPECT_EQ(image.argb[0] >> 24, 0u) << "the top-left corner";
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
}

TEST(DesktopFace, TheThreeAxisViewsShowTheirOwnKindIcon) {
  FACE_RUN(run);
  ASSERT_EQ(run->kindSquares.size(), 4u);
  std::vector<const Image*> withIcon;
  for (const auto& [position, square] : run->kindSquares) {
    bool cyan = false, black = false;
    for (uint32_t p : square.pixels) {
      cyan |= (p & 0xFFFFFF) == kCyan;
      black |= (p & 0xFFFFFF) == kBlack;
    }
    if (cyan && black) withIcon.push_back(&square);
  }
  ASSERT_EQ(withIcon.size(), 3u) << "views whose corner shows a kind icon";
  EXPECT_NE(*withIcon[0], *withIcon[1]);
  EXPECT_NE(*withIcon[0], *withIcon[2]);
  EXPECT_NE(*withIcon[1], *withIcon[2]);
}

TEST(DesktopFace, AScreenshotOfTheFrameIsKept) {
  FACE_RUN(run);
  ASSERT_FALSE(run->screenshot.empty());
  EXPECT_GT(std::filesystem::file_size(run->screenshot), 1000u);
}

}  // namespace
