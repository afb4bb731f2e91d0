// The readings of the window manager's properties: the work area of the
// current desktop from _NET_WORKAREA (a malformed or off-screen one is
// refused, so a maximised window never goes off the screen), and WM_STATE.
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/wmprops.h"

namespace {

// Items come in fours as x, y, width and height, while the expected RECT holds edges: {40, 0, 984,
// 768} gives a right edge of 40 + 984 = 1024. Desktop 1 reads items 4 to 7. In the overflow row, 1
// + 0x7FFFFFFF in 32 bits would wrap negative and slip under a plain right-edge check.
TEST(X11WmProps, TheWorkAreaOfTheCurrentDesktop) {
  struct Case {
    const char* what;
    std::vector<long> items;
    long desktop;
    bool ok;
    RECT area;
  } cases[] = {
      {"a panel along the top", {0, 32, 1024, 736}, 0, true, {0, 32, 1024, 768}},
      {"the second desktop's", {0, 0, 1024, 768, 40, 0, 984, 768}, 1, true, {40, 0, 1024, 768}},
      {"a desktop past the list: the first", {0, 0, 1000, 700, 1, 1, 5, 5}, 7, true, {0, 0, 1000, 700}},
      {"a negative desktop: the first", {10, 20, 100, 100}, -1, true, {10, 20, 110, 120}},
      {"an incomplete entry", {0, 0, 1024}, 0, false, {}},
      {"none", {}, 0, false, {}},
      {"past the right edge", {900, 0, 400, 768}, 0, false, {}},
      {"an empty area", {0, 0, 0, 768}, 0, false, {}},
      {"a negative origin", {-10, 0, 500, 500}, 0, false, {}},
      {"sizes that would overflow", {1, 1, 0x7FFFFFFF, 0x7FFFFFFF}, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No expected edge is -1, so a success that left the rectangle unwritten would show. After a
    // refusal its contents are not checked.
    RECT area{-1, -1, -1, -1};
    EXPECT_EQ(X11WorkAreaFromItems(c.items.data(), c.items.size(), c.desktop, 1024, 768, &area), c.ok);
    if (c.ok) {
      EXPECT_EQ(area.left, c.area.left);
      EXPECT_EQ(area.top, c.area.top);
      EXPECT_EQ(area.right, c.area.right);
      EXPECT_EQ(area.bottom, c.area.bottom);
    }
  }
}

TEST(X11WmProps, TheWindowsState) {
  // The first item is the state: 0 withdrawn, 1 normal, 3 iconic. 2 is none of these and reads as
  // -1, as does an empty property; a single item is enough.
  const long normal[] = {1, 0}, iconic[] = {3, 0}, withdrawn[] = {0}, odd[] = {2, 0};
  EXPECT_EQ(X11WmStateFromItems(normal, 2), 1);
  EXPECT_EQ(X11WmStateFromItems(iconic, 2), 3);
  EXPECT_EQ(X11WmStateFromItems(withdrawn, 1), 0);
  EXPECT_EQ(X11WmStateFromItems(odd, 2), -1);
  EXPECT_EQ(X11WmStateFromItems(nullptr, 0), -1);
}

}  // namespace
