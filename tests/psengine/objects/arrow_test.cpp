// Arrowheads: open subpaths only, the ends pulled back under the heads, the
// head's width from the pen, the start head mirrored.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "psengine/psarrow.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// A shape block: length, the nodes and points given (head units).
HmHandle Shape(int32_t length, const std::vector<std::pair<BYTE, POINT>>& nodes) {
  uint16_t count = static_cast<uint16_t>(nodes.size());
  uint16_t offset = static_cast<uint16_t>(6 + count);  // from byte 4: the nodes end at 10 + count
  DWORD size = 4 + offset + 8 * count;
  HmHandle h = HmAlloc(0x42, 0, size);
  auto* b = static_cast<uint8_t*>(HmLock(h, 0));
  std::memcpy(b, &length, 4);
  std::memcpy(b + 4, &count, 2);
  std::memcpy(b + 6, &offset, 2);
  for (int i = 0; i < count; ++i) {
    b[kPsArrowNodes + i] = nodes[i].first;
    int32_t xy[2] = {nodes[i].second.x, nodes[i].second.y};
    std::memcpy(b + 4 + offset + 8 * i, xy, 8);
  }
  HmUnlock(h);
  return h;
}

// A closed triangle with its tip at the origin, lopsided (its base runs
// from y = 0 to y = 40000) so that a mirror image shows.
HmHandle Lopsided(int32_t length) {
  return Shape(length, {{PATH_MOVE, {0, 0}},
                        {PATH_LINE, {-length, 40000}},
                        {PATH_LINE, {-length, 0}},
                        {PATH_LINE | PATH_CLOSED, {0, 0}}});
}

class ArrowTest : public ObjectTest {
 protected:
  void TearDown() override {
    for (HmHandle h : shapes_) HmFree(h);
    ObjectTest::TearDown();
  }
  HmHandle Keep(HmHandle h) {
    shapes_.push_back(h);
    return h;
  }
  OutlineRecord Pen(int width, bool start, bool end, int32_t length = 50000) {
    OutlineRecord o = SolidOutline(width, Cmyk(0, 0, 0, 100));
    if (start) o.startArrow = Keep(Lopsided(length));
    if (end) o.endArrow = Keep(Lopsided(length));
    return o;
  }
  std::vector<HmHandle> shapes_;
};

TEST_F(ArrowTest, ClosedSubpathsGetNoHeadsOpenOnesGetBothEnds) {
  PrintJob* job = FileJob();
  OutlineRecord pen = Pen(127000, true, true);
  TestPath closed = Rectangle(0, 0, 254000, 254000);
  PsPathRecord r{closed.count(), closed.points.data(), closed.types.data(), nullptr, &pen};
  PsDrawArrowheads(job, &r, TRUE);
  TestPath open;
  open.Move(0, 0).Line(254000, 0).Move(0, 254000).Line(254000, 254000).Line(254000, 508000);
  PsPathRecord r2{open.count(), open.points.data(), open.types.data(), nullptr, &pen};
  PsDrawArrowheads(job, &r2, TRUE);
  std::string out = Output();
  EXPECT_EQ(Count(out, "@j\r\n"), 4);
  EXPECT_EQ(Count(out, "@J\r\n"), 4);
  EXPECT_EQ(Count(out, "f\r\n"), 4);
}

TEST_F(ArrowTest, EndsArePulledBackUnlessTheSegmentIsShorterThanTheHead) {
  PrintJob* job = FileJob();
  // A pen 127000 wide draws the head at its stored size: 50000 back.
  OutlineRecord pen = Pen(127000, true, true, 50000);
  TestPath p;
  p.Move(0, 0).Line(254000, 0).Line(254000, 1000);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), nullptr, &pen};
  PsDrawArrowheads(job, &r, FALSE);
  EXPECT_EQ(p.points[0].x, 50000);
  EXPECT_EQ(p.points[0].y, 0);
  // The end segment is 1000 long: the end stays.
  EXPECT_EQ(p.points[2].x, 254000);
  EXPECT_EQ(p.points[2].y, 1000);
  EXPECT_EQ(Output(), "");
}

TEST_F(ArrowTest, HeadWidthIsHeldBetweenTheLimits) {
  struct Case {
    int width;
    const char* pen;
  } cases[] = {
      {0, "0 1.00800 1.00800 0 @w"},          // hairline: 3556
      {127000, "0 36.00000 36.00000 0 @w"},
      {254000, "0 36.00000 36.00000 0 @w"},   // held at 127000
      {63500, "0 18.00000 18.00000 0 @w"},
  };
  for (const auto& c : cases) {
    PrintJob* job = FileJob();
    OutlineRecord pen = Pen(c.width, false, true);
    TestPath p;
    p.Move(0, 0).Line(2540000, 0);
    PsPathRecord r{p.count(), p.points.data(), p.types.data(), nullptr, &pen};
    PsDrawArrowheads(job, &r, TRUE);
    EXPECT_NE(Output().find(c.pen), std::string::npos) << c.width;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

// The points of the head drawings in order (page points).
std::vector<std::pair<double, double>> HeadPoints(const std::string& out) {
  std::vector<std::pair<double, double>> pts;
  for (const auto& line : Lines(out)) {
    if (line.size() < 3 || (line.back() != 'L' && line.back() != 'm')) continue;
    std::istringstream in(line);
    double x, y;
    in >> x >> y;
    pts.push_back({x, y});
  }
  return pts;
}

TEST_F(ArrowTest, StartHeadIsTheEndShapeMirrored) {
  PrintJob* job = FileJob();
  OutlineRecord pen = Pen(127000, true, true, 254000);
  TestPath p;
  p.Move(0, 0).Line(2540000, 0);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), nullptr, &pen};
  PsDrawArrowheads(job, &r, TRUE);
  auto pts = HeadPoints(Output());
  ASSERT_EQ(pts.size(), 8u);
  // Tips at the path's ends (page origin at 306, 396 points).
  EXPECT_NEAR(pts[0].first, 306.0, 1e-3);
  EXPECT_NEAR(pts[4].first, 306.0 + 720.0, 1e-3);
  // The lopsided corner lies on the same side of the path at both ends:
  // the start head is turned half a circle and mirrored.
  double side = 40000 * 72.0 / 254000;
  EXPECT_NEAR(pts[1].second, 396.0 + side, 1e-3);
  EXPECT_NEAR(pts[5].second, 396.0 + side, 1e-3);
  EXPECT_NEAR(pts[1].first, 306.0 + 72.0, 1e-3);
  EXPECT_NEAR(pts[5].first, 306.0 + 720.0 - 72.0, 1e-3);
}

TEST_F(ArrowTest, PathWithArrowsDrawsPulledBackLineAndHeadsOnTop) {
  PrintJob* job = FileJob();
  OutlineRecord pen = Pen(127000, false, true, 254000);
  TestPath p;
  p.Move(0, 0).Line(2540000, 0);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), nullptr, &pen};
  PsEmitPathWithArrows(job, &r);
  // The caller's points are kept.
  EXPECT_EQ(p.points[1].x, 2540000);
  std::string out = Output();
  size_t line = out.find("954.00000 396.00000 L\r\nS\r\n");
  size_t head = out.find("@j\r\n");
  EXPECT_NE(line, std::string::npos) << out;
  EXPECT_LT(line, head);
}

TEST_F(ArrowTest, DamagedShapeDrawsNothing) {
  PrintJob* job = FileJob();
  OutlineRecord pen = Pen(127000, false, false);
  HmHandle bad = Keep(HmAlloc(0x42, 0, 12));
  auto* b = static_cast<uint8_t*>(HmLock(bad, 0));
  std::memset(b, 0, 12);
  b[4] = 200;  // 200 points in a 12-byte block
  HmUnlock(bad);
  pen.endArrow = bad;
  TestPath p;
  p.Move(0, 0).Line(254000, 0);
  PsPathRecord r{p.count(), p.points.data(), p.types.data(), nullptr, &pen};
  PsDrawArrowheads(job, &r, TRUE);
  EXPECT_EQ(p.points[1].x, 254000);
  EXPECT_EQ(Count(Output(), " L\r\n"), 0);
}

}  // namespace
