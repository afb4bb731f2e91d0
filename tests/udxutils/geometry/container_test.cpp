// The container filter: outline, fill and the client's contents span by span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdiutils/gdufill.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxcontain.h"

namespace {

// A back end that writes down what reaches it.
class Recorder : public UdxDevice {
 public:
  std::vector<std::string> calls;
  // The two answers steer the filter from below: a contents answer of 0 asks it to stop, and a
  // clip answer other than 0 is an error code it must hand back.
  int32_t contentsAnswer = 1;
  int32_t clipAnswer = 0;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT*, const BYTE*, const RECT*, RECT*) override {
    // Parts are logged in a fixed order, fill before outline before contents, whatever the drawing
    // order. Only their presence is noted, so separate entries show that the filter split a style.
    std::string s = "path";
    if (style->fill) s += "+fill";
    if (style->outline) s += "+outline";
    if (style->contents) s += "+contents";
    calls.push_back(s + ":" + std::to_string(count));
    return 0;
  }
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allow) override {
    calls.push_back("clip:" + std::to_string(region->kind) + ":" + std::to_string(region->count) + ":" +
                    std::to_string(mode));
    return clipAnswer;
  }
  int32_t RemoveLastClipRegion() override {
    calls.push_back("unclip");
    return 0;
  }
  int32_t DrawContents(uintptr_t id) override {
    calls.push_back("contents:" + std::to_string(id));
    return contentsAnswer;
  }
};

struct Fixture {
  Recorder* back = new Recorder;
  UdxContainerFilter filter{nullptr, back};
  FillRecord fill{};
  OutlineRecord outline{};
  UdxContentsRecord record{7, 0, 99};
  UdxStyle style{};
  // The style points into this same object, and carries the contents record as an integer address.
  // A copied Fixture would still refer to the members of the first one.
  Fixture() {
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    outline.flags = OUTLINE_SOLID;
    style.fill = &fill;
    style.outline = &outline;
    style.contents = reinterpret_cast<uintptr_t>(&record);
  }
};

// Two closed spans: the second starts at a node carrying 0x02.
POINT kPoints[10] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}};
// Bit 0x08 on the last node of each span, as in 0x48 at nodes 4 and 9, marks it as closed.
BYTE kTypes[10] = {0x08, 0x40, 0x40, 0x40, 0x48, 0x0A, 0x40, 0x40, 0x40, 0x48};

TEST(ContainerFilter, OutlineFillThenContentsPerSpan) {
  Fixture f;
  RECT bounds = {0, 10, 30, 0};
  EXPECT_EQ(f.filter.DrawPath(&f.style, 10, kPoints, kTypes, &bounds, nullptr), 0);
  // Each clip entry reads kind 4, 5 points, mode 1: the region holds one span, not all ten nodes.
  // Every clip is removed before the next is added, so regions never nest.
  EXPECT_EQ(f.back->calls, (std::vector<std::string>{"path+fill:10", "clip:4:5:1", "contents:7", "unclip",
                                                     "clip:4:5:1", "contents:7", "unclip", "path+outline:10"}));
  EXPECT_EQ(f.record.span, 0u);
}

TEST(ContainerFilter, OutlineBehindComesFirst) {
  Fixture f;
  f.outline.flags = OUTLINE_SOLID | OUTLINE_BEHIND;
  f.filter.DrawPath(&f.style, 10, kPoints, kTypes, nullptr, nullptr);
  ASSERT_FALSE(f.back->calls.empty());
  EXPECT_EQ(f.back->calls.front(), "path+outline:10");
  EXPECT_EQ(f.back->calls[1], "path+fill:10");
}

TEST(ContainerFilter, OpenPathGetsNoContents) {
  Fixture f;
  // No node has 0x08. The fifth point still equals the first, so matching coordinates alone do not
  // make a span closed; the flag decides.
  BYTE open[5] = {0x00, 0x40, 0x40, 0x40, 0x40};
  EXPECT_EQ(f.filter.DrawPath(&f.style, 5, kPoints, open, nullptr, nullptr), 0);
  EXPECT_EQ(f.back->calls, (std::vector<std::string>{"path+fill:5", "path+outline:5"}));
}

TEST(ContainerFilter, ClientStopAndClipFailure) {
  Fixture f;
  f.back->contentsAnswer = 0;
  EXPECT_EQ(f.filter.DrawPath(&f.style, 10, kPoints, kTypes, nullptr, nullptr), UDX_E_ABORTED);
  // The walk stopped after the first span, and the clip was removed.
  int contents = 0;
  // rfind with position 0 matches only at the start of the string, so this counts contents calls
  // and not paths logged with "+contents".
  for (auto& c : f.back->calls) contents += c.rfind("contents", 0) == 0;
  EXPECT_EQ(contents, 1);
  Fixture g;
  // 600 is an arbitrary error code; it must come back unchanged, not turned into UDX_E_ABORTED.
  g.back->clipAnswer = 600;
  EXPECT_EQ(g.filter.DrawPath(&g.style, 10, kPoints, kTypes, nullptr, nullptr), 600);
}

TEST(ContainerFilter, StyleWithoutContentsPassesThrough) {
  Fixture f;
  // With no contents there is nothing to put between fill and outline, so the style goes down
  // whole, in one call instead of two.
  f.style.contents = 0;
  f.filter.DrawPath(&f.style, 10, kPoints, kTypes, nullptr, nullptr);
  EXPECT_EQ(f.back->calls, (std::vector<std::string>{"path+fill+outline:10"}));
}

}  // namespace
