// Pixel rules of lines and filled shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "canvas.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/scan.h"

using gditest::Canvas;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

TEST(Lines, LineToLeavesOutItsLastPixel) {
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{2, 5, 12, 5}, {12, 5, 2, 5}, {4, 1, 4, 15}, {1, 1, 11, 11}, {11, 1, 1, 11}, {0, 0, 15, 4}};
  for (const Case& c : cases) {
    Canvas cv(20, 20);
    MoveToEx(cv.dc(), c.x0, c.y0, nullptr);
    ASSERT_TRUE(LineTo(cv.dc(), c.x1, c.y1));
    EXPECT_EQ(kBlack, cv.At(c.x0, c.y0));
    EXPECT_EQ(kWhite, cv.At(c.x1, c.y1)) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    EXPECT_EQ(steps, cv.Count(kBlack));
    POINT p;
    GetCurrentPositionEx(cv.dc(), &p);
    EXPECT_EQ(c.x1, p.x);
    EXPECT_EQ(c.y1, p.y);
  }
}

TEST(Lines, ReversedSegmentsCoverTheSamePixelsButTheirEnds) {
  Canvas a(40, 40), b(40, 40);
  MoveToEx(a.dc(), 3, 7, nullptr);
  LineTo(a.dc(), 31, 18);
  SetPixel(a.dc(), 31, 18, kBlack);
  MoveToEx(b.dc(), 31, 18, nullptr);
  LineTo(b.dc(), 3, 7);
  SetPixel(b.dc(), 3, 7, kBlack);
  EXPECT_EQ(a.Picture(kWhite), b.Picture(kWhite));
}

TEST(Lines, ClosedPolylineWithXorTouchesEveryPixelOnce) {
  Canvas cv(20, 20);
  SetROP2(cv.dc(), R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  SelectObject(cv.dc(), pen);
  POINT pts[5] = {{2, 2}, {15, 2}, {15, 12}, {2, 12}, {2, 2}};
  Polyline(cv.dc(), pts, 5);
  // White XOR white is black: every outline pixel flipped exactly once.
  EXPECT_EQ(2 * 13 + 2 * 10, cv.Count(kBlack));
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Lines, DashedCosmeticPenAlternatesRuns) {
  Canvas cv(60, 3);
  HPEN pen = CreatePen(PS_DOT, 1, kBlack);
  SelectObject(cv.dc(), pen);
  SetBkMode(cv.dc(), TRANSPARENT);
  MoveToEx(cv.dc(), 0, 1, nullptr);
  LineTo(cv.dc(), 60, 1);
  for (int x = 0; x < 60; ++x) EXPECT_EQ((x / 3) % 2 == 0 ? kBlack : kWhite, cv.At(x, 1)) << x;
  // Opaque gaps take the background colour.
  SetBkMode(cv.dc(), OPAQUE);
  SetBkColor(cv.dc(), kRed);
  MoveToEx(cv.dc(), 0, 2, nullptr);
  LineTo(cv.dc(), 12, 2);
  EXPECT_EQ(kRed, cv.At(4, 2));
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Lines, WidePenCoversItsWidthAcrossTheLine) {
  Canvas cv(40, 40);
  HPEN pen = CreatePen(PS_SOLID, 5, kBlack);
  SelectObject(cv.dc(), pen);
  MoveToEx(cv.dc(), 10, 20, nullptr);
  LineTo(cv.dc(), 30, 20);
  for (int y = 18; y <= 22; ++y) EXPECT_EQ(kBlack, cv.At(20, y)) << y;
  EXPECT_EQ(kWhite, cv.At(20, 17));
  EXPECT_EQ(kWhite, cv.At(20, 23));
  // Round ends reach past both end points.
  EXPECT_EQ(kBlack, cv.At(9, 20));
  EXPECT_EQ(kBlack, cv.At(31, 20));
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Shapes, RectangleExcludesRightAndBottomEdges) {
  Canvas cv(20, 20);
  HBRUSH brush = CreateSolidBrush(kRed);
  SelectObject(cv.dc(), brush);
  Rectangle(cv.dc(), 2, 3, 12, 10);
  EXPECT_EQ((RECT{2, 3, 12, 10}).right, cv.InkBox(kWhite).right);
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(2, ink.left);
  EXPECT_EQ(3, ink.top);
  EXPECT_EQ(12, ink.right);
  EXPECT_EQ(10, ink.bottom);
  EXPECT_EQ(kBlack, cv.At(11, 5));  // the outline's right column
  EXPECT_EQ(kRed, cv.At(10, 5));
  EXPECT_EQ(2 * 10 + 2 * 5, cv.Count(kBlack));
  // With the null pen the fill alone is one pixel narrower and lower.
  cv.Clear(kWhite);
  SelectObject(cv.dc(), GetStockObject(NULL_PEN));
  Rectangle(cv.dc(), 2, 3, 12, 10);
  ink = cv.InkBox(kWhite);
  EXPECT_EQ(11, ink.right);
  EXPECT_EQ(9, ink.bottom);
  EXPECT_EQ(9 * 6, cv.Count(kRed));
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(Shapes, InsideFramePenStaysInsideTheBox) {
  for (int style : {PS_INSIDEFRAME, PS_SOLID}) {
    Canvas cv(40, 40);
    HPEN pen = CreatePen(style, 4, kBlue);
    SelectObject(cv.dc(), pen);
    SelectObject(cv.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(cv.dc(), 10, 10, 30, 30);
    Ellipse(cv.dc(), 12, 12, 28, 28);
    RECT ink = cv.InkBox(kWhite);
    if (style == PS_INSIDEFRAME) {
      EXPECT_EQ(10, ink.left);
      EXPECT_EQ(10, ink.top);
      EXPECT_EQ(30, ink.right);
      EXPECT_EQ(30, ink.bottom);
      EXPECT_EQ(kBlue, cv.At(13, 20));  // 4 pixels inside the left edge
      EXPECT_EQ(kWhite, cv.At(16, 20));  // past both pens, inside the hollow ellipse
      EXPECT_EQ(kBlue, cv.At(29, 11));
    } else {
      EXPECT_LT(ink.left, 10);  // a centred wide pen spills outside
      EXPECT_GT(ink.right, 30);
    }
    SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
}

TEST(Shapes, EllipseIsSymmetricAndTouchesItsBox) {
  Canvas cv(40, 30);
  HBRUSH brush = CreateSolidBrush(kRed);
  SelectObject(cv.dc(), brush);
  Ellipse(cv.dc(), 5, 4, 32, 25);
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(5, ink.left);
  EXPECT_EQ(4, ink.top);
  EXPECT_EQ(32, ink.right);
  EXPECT_EQ(25, ink.bottom);
  for (int y = 4; y < 25; ++y)
    for (int x = 5; x < 32; ++x) EXPECT_EQ(cv.At(x, y), cv.At(31 - (x - 5), y)) << x << "," << y;
  EXPECT_EQ(kRed, cv.At(18, 14));
  // The outline is closed: no fill pixel touches the outside through a side.
  for (int y = 4; y < 25; ++y)
    for (int x = 5; x < 32; ++x)
      if (cv.At(x, y) == kRed) {
        EXPECT_NE(kWhite, cv.At(x - 1, y));
        EXPECT_NE(kWhite, cv.At(x + 1, y));
        EXPECT_NE(kWhite, cv.At(x, y - 1));
        EXPECT_NE(kWhite, cv.At(x, y + 1));
      }
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(Shapes, PolygonFillModesAndEdges) {
  Canvas cv(100, 100);
  SelectObject(cv.dc(), GetStockObject(NULL_PEN));
  SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
  POINT star[5] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  Polygon(cv.dc(), star, 5);
  EXPECT_EQ(kWhite, cv.At(50, 50));
  SetPolyFillMode(cv.dc(), WINDING);
  Polygon(cv.dc(), star, 5);
  EXPECT_EQ(kBlack, cv.At(50, 50));
  cv.Clear(kWhite);
  POINT square[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  Polygon(cv.dc(), square, 4);
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(10, ink.left);
  EXPECT_EQ(20, ink.right);
  EXPECT_EQ(20, ink.bottom);
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
}

// Polygon spans against a pixel-by-pixel reference: a pixel is filled when
// the crossings of its row at or left of its centre leave the row inside by
// the fill rule.  Self-intersecting contours, spikes, fractional corners,
// horizontal edges, repeated points and a row limit.
TEST(Shapes, PolygonSpansFillThePixelCentresInsideByEitherRule) {
  using gdi::Contour;
  using gdi::PointF;
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> at(-3.0, 83.0);
  std::vector<std::vector<Contour>> shapes;
  for (int k = 0; k < 6; ++k) {  // random tangles of one to three contours
    std::vector<Contour> shape(size_t(1 + k % 3));
    for (Contour& c : shape) {
      const int n = 3 + int(rng() % 40);
      for (int i = 0; i < n; ++i) {
        PointF p{at(rng), at(rng)};
        if (i % 5 == 2) p = PointF{std::round(p.x), std::round(p.y) + 0.5};  // on a row centre
        if (i % 7 == 3 && !c.empty()) p.y = c.back().y;                        // a horizontal edge
        if (i % 11 == 4 && !c.empty()) p = c.back();                           // a repeated point
        c.push_back(p);
      }
    }
    shapes.push_back(shape);
  }
  Contour star;  // 600 thin spikes about one centre
  for (int i = 0; i < 600; ++i) {
    const double a = i * 2 * M_PI / 600, r = (i % 2) ? 10 : 40;
    star.push_back(PointF{40 + r * std::cos(a), 40 + r * std::sin(a)});
  }
  shapes.push_back({star});
  shapes.push_back({star, std::vector<PointF>(star.rbegin(), star.rend())});  // the same star twice, reversed
  struct Rows {
    gdi::RowLimit limit;
    int top, bottom;
  } rowCases[] = {{gdi::RowLimit(), -10, 95}, {gdi::RowLimit{20, 50}, 20, 50}};
  for (size_t k = 0; k < shapes.size(); ++k)
    for (int rule : {ALTERNATE, WINDING})
      for (const Rows& rows : rowCases) {
        std::set<std::pair<int, int>> filled;
        for (const gdi::Span& sp : gdi::PolygonSpans(shapes[k], rule, rows.limit))
          for (int x = sp.x0; x < sp.x1; ++x) {
            ASSERT_TRUE(sp.y >= rows.top && sp.y < rows.bottom && x >= -10 && x < 95) << sp.y << "," << x;
            ASSERT_TRUE(filled.insert({sp.y, x}).second) << "overlap at " << x << "," << sp.y;
          }
        for (int y = rows.top; y < rows.bottom; ++y) {
          const double yc = y + 0.5;
          std::vector<std::pair<double, int>> xs;
          for (const Contour& c : shapes[k])
            for (size_t i = 0; i < c.size(); ++i) {
              PointF a = c[i], b = c[(i + 1) % c.size()];
              if (a.y == b.y) continue;
              int dir = 1;
              if (a.y > b.y) std::swap(a, b), dir = -1;
              if (a.y <= yc && yc < b.y) xs.push_back({a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y), dir});
            }
          for (int x = -10; x < 95; ++x) {
            int winding = 0, count = 0;
            for (const auto& [cx, dir] : xs)
              if (cx <= x + 0.5) winding += dir, ++count;
            const bool in = rule == WINDING ? winding != 0 : (count & 1) != 0;
            ASSERT_EQ(in, filled.count({y, x}) == 1)
                << "shape " << k << " rule " << rule << " pixel " << x << "," << y;
          }
        }
      }
}

// The integer stepping of an edge gives, on every row it crosses, the pixel
// the division in doubles gives: every edge of x0 in [-3, 3], dx in
// [-48, 48] and dy in [1, 48] over all its rows, then long random edges out
// to the limit of the stepping's range, started on a row partway down.
TEST(Shapes, EdgeSteppingMatchesTheDivisionOnEveryRow) {
  auto divided = [](int x0, int y0, int x1, int y1, long y) {
    const double yc = y + 0.5;
    return int(std::ceil(double(x0) + (yc - y0) * double(x1 - x0) / double(y1 - y0) - 0.5));
  };
  auto check = [&](int x0, int y0, int x1, int y1, long from) {
    gdi::EdgeStep s = gdi::EdgeStep::At(x0, y0, x1, y1, from);
    for (long y = from; y < y1; ++y, s.Next()) {
      const int want = divided(x0, y0, x1, y1, y);
      if (s.key != want) return ::testing::AssertionFailure() << x0 << "," << y0 << " -> " << x1 << "," << y1
                                                                << " row " << y << ": " << s.key << " not " << want;
    }
    return ::testing::AssertionSuccess();
  };
  for (int x0 = -3; x0 <= 3; ++x0)
    for (int dx = -48; dx <= 48; ++dx)
      for (int dy = 1; dy <= 48; ++dy) ASSERT_TRUE(check(x0, -7, x0 + dx, -7 + dy, -7));
  const int lim = int(gdi::EdgeStep::kExactStepLimit);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> at(-lim, lim);
  for (int k = 0; k < 400; ++k) {
    int x0 = at(rng), x1 = at(rng), y0 = at(rng), y1 = at(rng);
    if (k % 4 == 0) x0 = -lim, x1 = lim;  // the widest slopes
    if (y0 == y1) continue;
    if (y0 > y1) std::swap(y0, y1);
    const long from = std::max<long>(y0, long(y1) - 3000);  // the rows near the far end
    ASSERT_TRUE(check(x0, y0, x1, y1, from));
    ASSERT_TRUE(check(x0, y0, x1, std::min(y1, y0 + 3000), y0));
  }
}

// Polygons of integer corners, scan converted by stepping and by dividing,
// fill the same pixels by either rule: random tangles, a star of spikes
// thinner than a pixel, and a tangle out near the limit of the stepping's
// range (and one past it, which divides either way).
TEST(Shapes, SteppedPolygonsFillThePixelsOfTheDividedOnes) {
  using gdi::Contour;
  using gdi::PointF;
  std::mt19937 rng(41);
  std::vector<std::vector<Contour>> shapes;
  const double lim = gdi::EdgeStep::kExactStepLimit;
  for (double reach : {90.0, 3000.0, lim, 2 * lim}) {
    std::uniform_int_distribution<int> at(-int(std::min(reach, 1e9)), int(std::min(reach, 1e9)));
    for (int k = 0; k < 4; ++k) {
      std::vector<Contour> shape(size_t(1 + k % 3));
      for (Contour& c : shape)
        for (int i = 0, n = 3 + int(rng() % 30); i < n; ++i) c.push_back(PointF{double(at(rng)), double(at(rng))});
      shapes.push_back(shape);
    }
  }
  Contour star;
  for (int i = 0; i < 900; ++i) {
    const double a = i * 2 * M_PI / 900, r = (i % 2) ? 20 : 60;
    star.push_back(PointF{std::round(60 + r * std::cos(a)), std::round(60 + r * std::sin(a))});
  }
  shapes.push_back({star});
  auto pixels = [](const std::vector<Contour>& shape, int rule, gdi::RowLimit rows) {
    return gdi::Region::FromSpans(gdi::PolygonSpans(shape, rule, rows));
  };
  int filled = 0, cases = 0;
  for (size_t k = 0; k < shapes.size(); ++k)
    for (int rule : {ALTERNATE, WINDING}) {
      // Far shapes: a band of rows through the middle, and one at the bottom.
      const bool far = k >= 8;
      std::vector<gdi::RowLimit> limits{far ? gdi::RowLimit{-200, 200} : gdi::RowLimit()};
      if (far) limits.push_back(gdi::RowLimit{int(lim) - 300, int(lim) + 300});
      for (const gdi::RowLimit& rows : limits) {
        const gdi::Region stepped = pixels(shapes[k], rule, rows);
        gdi::SetExactStepping(false);
        const gdi::Region divided = pixels(shapes[k], rule, rows);
        gdi::SetExactStepping(true);
        filled += !divided.Empty();
        ++cases;
        EXPECT_TRUE(stepped == divided) << "shape " << k << " rule " << rule << " rows " << rows.top;
      }
    }
  EXPECT_GT(filled, cases * 3 / 4);  // the cases do fill pixels
}

// Single y-monotone contours of integer corners are scanned from their two
// sides: the runs, row by row, are those of the edge list by either rule.
// Rounded circles and stroke pieces, convex and self-crossing monotone
// shapes (the two sides crossing), plateaus at top and bottom, repeated and
// collinear corners, flat and two-corner contours, shapes near and past the
// stepping's range, cut by row limits; shapes that are not monotone (a
// star, a zigzag) take the edge list either way.
TEST(Shapes, MonotoneContoursFillTheRunsOfTheEdgeList) {
  using gdi::Contour;
  using gdi::PointF;
  std::mt19937 rng(7);
  std::vector<Contour> shapes;
  auto disc = [](double cx, double cy, double r, int n) {
    Contour c;
    for (int i = 0; i <= n; ++i)
      c.push_back(PointF{std::round(cx + r * std::cos(i * 2 * M_PI / n)), std::round(cy + r * std::sin(i * 2 * M_PI / n))});
    return c;
  };
  for (double r : {0.4, 1.0, 1.5, 3.0, 10.0, 37.5}) shapes.push_back(disc(5.5, -3.0, r, 32));
  shapes.push_back({{10, 0}, {14, 3}, {12, 9}, {3, 12}, {-1, 8}, {2, 1}});  // a stroke piece
  shapes.push_back({{0, 0}, {8, 0}, {8, 5}, {0, 5}});                     // plateaus
  shapes.push_back({{0, 0}, {4, 0}, {4, 0}, {6, 3}, {8, 6}, {8, 6}, {2, 6}, {0, 3}});  // repeats, collinear
  shapes.push_back({{0, 0}, {9, 0}, {3, 0}});                                         // flat
  shapes.push_back({{0, 0}, {5, 7}});                                                  // two corners
  shapes.push_back({{0, 0}, {5, 7}, {0, 0}});
  shapes.push_back({{0, 0}, {9, 4}, {0, 4}, {9, 8}, {0, 8}, {9, 12}, {0, 12}});        // a zigzag: not monotone
  Contour star;
  for (int i = 0; i < 40; ++i) {
    const double a = i * 2 * M_PI / 40, r = (i % 2) ? 8 : 30;
    star.push_back(PointF{std::round(r * std::cos(a)), std::round(r * std::sin(a))});
  }
  shapes.push_back(star);
  const double lim = gdi::EdgeStep::kExactStepLimit;
  for (double reach : {6.0, 60.0, lim, lim + 2})
    for (int k = 0; k < 12; ++k) {
      // Two sides of random x over rising y: monotone, the sides free to cross.
      std::uniform_real_distribution<double> x(-reach, reach);
      const int rises = 1 + int(rng() % 6), falls = 1 + int(rng() % 6);
      const double bottom = std::round(x(rng) / 2), height = 1 + double(rng() % 40);
      Contour c;
      for (int i = 0; i <= rises; ++i) c.push_back(PointF{std::round(x(rng)), bottom + std::round(height * i / rises)});
      for (int i = falls - 1; i > 0; --i) c.push_back(PointF{std::round(x(rng)), bottom + std::round(height * i / falls)});
      std::rotate(c.begin(), c.begin() + long(rng() % c.size()), c.end());
      shapes.push_back(c);
    }
  auto runs = [](const Contour& shape, int rule, gdi::RowLimit rows) {
    return gdi::PolygonSpans({shape}, rule, rows);
  };
  int filled = 0, cases = 0;
  for (size_t k = 0; k < shapes.size(); ++k)
    for (int rule : {ALTERNATE, WINDING})
      for (gdi::RowLimit rows : {gdi::RowLimit(), gdi::RowLimit{-1, 4}, gdi::RowLimit{int(lim) - 20, int(lim) + 2}}) {
        const std::vector<gdi::Span> sides = runs(shapes[k], rule, rows);
        gdi::SetMonotoneScan(false);
        const std::vector<gdi::Span> edges = runs(shapes[k], rule, rows);
        gdi::SetMonotoneScan(true);
        filled += !edges.empty();
        ++cases;
        ASSERT_EQ(edges.size(), sides.size()) << "shape " << k << " rule " << rule << " rows " << rows.top;
        for (size_t i = 0; i < edges.size(); ++i)
          ASSERT_TRUE(edges[i].y == sides[i].y && edges[i].x0 == sides[i].x0 && edges[i].x1 == sides[i].x1)
              << "shape " << k << " rule " << rule << " rows " << rows.top << " span " << i;
      }
  EXPECT_GT(filled, cases / 3);  // the cases do fill pixels
}

// Solid fills on 8- and 24-bit pictures write the brush's pixel value into
// exactly the shape's pixels, the picture's edge cutting the shape: a
// rectangle partly off the picture and an ellipse, in colours of equal and
// of differing bytes.
// A solid grey polygon row on a 24-bit picture, of every length from one
// pixel to past the short-run stores: exactly its bytes written, those
// either side kept.
TEST(Shapes, SolidRunsOfEveryLengthWriteExactlyTheirBytes) {
  const int w = 72, h = 3;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC dc = CreateCompatibleDC(nullptr);
  void* raw = nullptr;
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_TRUE(picture && raw);
  HGDIOBJ oldPicture = SelectObject(dc, picture);
  HBRUSH brush = CreateSolidBrush(RGB(0x44, 0x44, 0x44));
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const size_t stride = (w * 3 + 3) & ~3;
  auto* px = static_cast<uint8_t*>(raw);
  for (int length = 1; length <= 66; ++length)
    for (int x0 : {0, 1, 5}) {
      std::memset(px, 0xA5, stride * h);
      const POINT run[] = {{x0, 1}, {x0 + length, 1}, {x0 + length, 2}, {x0, 2}};
      ASSERT_TRUE(Polygon(dc, run, 4));
      GdiFlush();
      for (size_t i = 0; i < stride * h; ++i) {
        const bool inside = i >= stride + size_t(x0) * 3 && i < stride + size_t(x0 + length) * 3;
        ASSERT_EQ(inside ? 0x44 : 0xA5, px[i]) << "length " << length << " from " << x0 << ", byte " << i;
      }
    }
  SelectObject(dc, oldPen);
  DeleteObject(SelectObject(dc, oldBrush));
  SelectObject(dc, oldPicture);
  DeleteObject(picture);
  DeleteDC(dc);
}

TEST(Shapes, SolidFillsOnEightAndTwentyFourBitPicturesWriteTheBrushValue) {
  const int w = 23, h = 9;
  struct Case {
    int depth;
    COLORREF colour;
    uint32_t value;  // the pixel value the colour gives
  } cases[] = {{24, RGB(0x11, 0x22, 0x33), 0x112233}, {24, RGB(0x44, 0x44, 0x44), 0x444444}, {8, RGB(77, 77, 77), 77}};
  for (const Case& c : cases) {
    std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = w;
    info->bmiHeader.biHeight = -h;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = WORD(c.depth);
    if (c.depth == 8) {
      info->bmiHeader.biClrUsed = 256;
      for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }
    HDC dc = CreateCompatibleDC(nullptr);
    void* raw = nullptr;
    HBITMAP picture = CreateDIBSection(dc, info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_TRUE(picture && raw);
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    const int bytes = c.depth / 8, stride = (w * bytes + 3) & ~3;
    auto* px = static_cast<uint8_t*>(raw);
    auto value = [&](int x, int y) {
      const uint8_t* p = px + size_t(y) * stride + size_t(x) * bytes;
      return bytes == 3 ? uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) : uint32_t(p[0]);
    };
    HBRUSH brush = CreateSolidBrush(c.colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int shape = 0; shape < 2; ++shape) {
      std::memset(px, 0xA5, size_t(stride) * h);
      if (shape == 0)
        Rectangle(dc, 15, 2, 40, 7);  // a null pen leaves out the right and bottom edges: x 15..22, y 2..5
      else
        Ellipse(dc, 2, 1, 12, 9);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t v = value(x, y), was = bytes == 3 ? 0xA5A5A5u : 0xA5u;
          ASSERT_TRUE(v == c.value || v == was) << c.depth << " bits, shape " << shape << " at " << x << "," << y;
          if (shape == 0)
            ASSERT_EQ(x >= 15 && y >= 2 && y < 6, v == c.value) << c.depth << " bits at " << x << "," << y;
        }
      if (shape == 1) {
        EXPECT_EQ(c.value, value(6, 4));   // the centre
        EXPECT_EQ(bytes == 3 ? 0xA5A5A5u : 0xA5u, value(2, 1));  // a corner of its box
      }
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
  }
}

// Filling a polygon row by row as it is scan converted paints what the
// region of its spans paints: 8-, 24- and 32-bit pictures over noise, by
// copy and by XOR, a grey (equal bytes) and a colour, unclipped and through
// a clip of several bands with holes, shapes partly off the picture.
TEST(Shapes, RowByRowPolygonFillsPaintTheRegionOfTheirSpans) {
  using gdi::Contour;
  using gdi::PointF;
  const int w = 61, h = 47;
  Contour star;
  for (int i = 0; i < 300; ++i) {
    const double a = i * 2 * M_PI / 300, r = (i % 2) ? 8 : 34;
    star.push_back(PointF{std::round(30 + r * std::cos(a)), std::round(22 + r * std::sin(a))});
  }
  const std::vector<Contour> shapes[] = {
      {star},
      {{{-5.25, 3.5}, {70.5, 10.75}, {12.0, 52.25}, {40.5, -4.0}}, {{20, 20}, {44, 20}, {44, 30}, {20, 30}}},
  };
  std::mt19937 rng(17);
  std::vector<uint8_t> header(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  for (int depth : {8, 24, 32})
    for (int rop : {R2_COPYPEN, R2_XORPEN})
      for (COLORREF colour : {RGB(0x44, 0x44, 0x44), RGB(0x11, 0x82, 0xE3)})
        for (bool clipped : {false, true})
          for (size_t k = 0; k < std::size(shapes); ++k)
            for (int rule : {ALTERNATE, WINDING}) {
              auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
              std::memset(header.data(), 0, header.size());
              info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
              info->bmiHeader.biWidth = w;
              info->bmiHeader.biHeight = -h;
              info->bmiHeader.biPlanes = 1;
              info->bmiHeader.biBitCount = WORD(depth);
              if (depth == 8) {
                info->bmiHeader.biClrUsed = 256;
                for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
              }
              const size_t size = size_t((w * depth / 8 + 3) & ~3) * h;
              std::vector<uint8_t> noise(size);
              for (uint8_t& b : noise) b = uint8_t(rng());
              std::vector<uint8_t> painted[2];
              for (int way = 0; way < 2; ++way) {
                HDC dc = CreateCompatibleDC(nullptr);
                void* raw = nullptr;
                HBITMAP picture = CreateDIBSection(dc, info, DIB_RGB_COLORS, &raw, nullptr, 0);
                ASSERT_TRUE(picture && raw);
                HGDIOBJ old = SelectObject(dc, picture);
                std::memcpy(raw, noise.data(), size);
                if (clipped) {
                  HRGN clip = CreateRectRgn(3, 2, 50, 40), hole = CreateRectRgn(10, 8, 25, 30),
                       other = CreateRectRgn(30, 15, 58, 44);
                  CombineRgn(clip, clip, hole, RGN_DIFF);
                  CombineRgn(clip, clip, other, RGN_XOR);
                  SelectClipRgn(dc, clip);
                  DeleteObject(clip);
                  DeleteObject(hole);
                  DeleteObject(other);
                }
                gdi::DC* d = gdi::DCOf(dc);
                const gdi::Paint paint = gdi::SolidPaint(d, colour, rop);
                if (way == 0)
                  gdi::FillPolygon(d, shapes[k], rule, gdi::RowsFor(d, 2), paint);
                else
                  gdi::FillRegion(d, gdi::Region::FromSpans(gdi::PolygonSpans(shapes[k], rule)), paint);
                painted[way].assign(static_cast<uint8_t*>(raw), static_cast<uint8_t*>(raw) + size);
                SelectObject(dc, old);
                DeleteObject(picture);
                DeleteDC(dc);
              }
              ASSERT_NE(noise, painted[1]);
              ASSERT_TRUE(painted[0] == painted[1]) << depth << " bits, rop " << rop << ", colour " << colour
                                                    << (clipped ? ", clipped" : "") << ", shape " << k << ", rule "
                                                    << rule;
            }
}

// A mapping that only moves the picture takes polygon corners to the same
// pixels whether its extents are small (the corners are moved in integers)
// or above 2^20 (they go through the general mapping): origins either way,
// extents 1 and -3 (a ratio of 1 either way), corners far off the picture.
TEST(Shapes, PolygonsUnderAMappingThatOnlyMovesLandWhereTheGeneralMappingPutsThem) {
  const POINT corners[] = {{-40, 3}, {30, -9}, {75, 44}, {12, 20}, {5, 70}, {2000000000, 10}, {-1900000000, 25}};
  struct Case {
    int ext, winX, winY, vpX, vpY;
  } cases[] = {{1, 0, 0, 0, 0}, {1, 3, -2, -7, 5}, {-3, -11, 4, 2, 9}};
  for (const Case& c : cases) {
    std::string pictures[2];
    for (int way = 0; way < 2; ++way) {
      Canvas cv(64, 48);
      HDC dc = cv.dc();
      SetMapMode(dc, MM_ANISOTROPIC);
      const int ext = way == 0 ? c.ext : c.ext * ((1 << 20) + 1);
      SetWindowExtEx(dc, ext, ext, nullptr);
      SetViewportExtEx(dc, ext, ext, nullptr);
      SetWindowOrgEx(dc, c.winX, c.winY, nullptr);
      SetViewportOrgEx(dc, c.vpX, c.vpY, nullptr);
      SelectObject(dc, GetStockObject(NULL_PEN));
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      SetPolyFillMode(dc, WINDING);
      ASSERT_TRUE(Polygon(dc, corners, int(std::size(corners))));
      pictures[way] = cv.Picture(kWhite);
      EXPECT_GT(cv.Count(kBlack), 300);
    }
    EXPECT_EQ(pictures[1], pictures[0]) << "extent " << c.ext << ", origins " << c.winX << "," << c.winY << " / "
                                        << c.vpX << "," << c.vpY;
  }
}

TEST(Shapes, RoundRectPieAndChordStayInTheirBox) {
  Canvas cv(50, 50);
  SelectObject(cv.dc(), GetStockObject(GRAY_BRUSH));
  RoundRect(cv.dc(), 5, 5, 45, 40, 12, 12);
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(5, ink.left);
  EXPECT_EQ(45, ink.right);
  EXPECT_EQ(40, ink.bottom);
  EXPECT_EQ(kWhite, cv.At(5, 5));  // rounded corner
  cv.Clear(kWhite);
  // A quarter pie: from the right going anticlockwise to the top.
  Pie(cv.dc(), 10, 10, 41, 41, 40, 25, 25, 0);
  ink = cv.InkBox(kWhite);
  EXPECT_GE(ink.left, 24);
  EXPECT_LE(ink.bottom, 27);
  EXPECT_EQ(RGB(128, 128, 128), cv.At(31, 19));
  cv.Clear(kWhite);
  Chord(cv.dc(), 10, 10, 41, 41, 40, 25, 10, 25);  // the upper half
  EXPECT_EQ(RGB(128, 128, 128), cv.At(25, 15));
  EXPECT_EQ(kWhite, cv.At(25, 35));
  cv.Clear(kWhite);
  // The arc direction decides which half an arc takes.
  Arc(cv.dc(), 10, 10, 41, 41, 40, 25, 10, 25);
  EXPECT_EQ(10, cv.InkBox(kWhite).top);
  EXPECT_LE(cv.InkBox(kWhite).bottom, 27);
  cv.Clear(kWhite);
  SetArcDirection(cv.dc(), AD_CLOCKWISE);
  Arc(cv.dc(), 10, 10, 41, 41, 40, 25, 10, 25);
  EXPECT_GE(cv.InkBox(kWhite).top, 24);
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
}

TEST(Shapes, Rop2ModesOnPixelValues) {
  // Destination 0x0F0F0F (in each channel 0x0F), pen 0x3C3C3C.
  const uint32_t d = 0x0F, p = 0x3C;
  struct Case {
    int mode;
    uint32_t want;
  } cases[] = {
      {R2_BLACK, 0x00},           {R2_NOTMERGEPEN, ~(p | d)}, {R2_MASKNOTPEN, ~p & d}, {R2_NOTCOPYPEN, ~p},
      {R2_MASKPENNOT, p & ~d},    {R2_NOT, ~d},               {R2_XORPEN, p ^ d},      {R2_NOTMASKPEN, ~(p & d)},
      {R2_MASKPEN, p & d},        {R2_NOTXORPEN, ~(p ^ d)},   {R2_NOP, d},             {R2_MERGENOTPEN, ~p | d},
      {R2_COPYPEN, p},            {R2_MERGEPENNOT, p | ~d},   {R2_MERGEPEN, p | d},    {R2_WHITE, 0xFF},
  };
  for (const Case& c : cases) {
    Canvas cv(8, 8, RGB(d, d, d));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(p, p, p));
    HBRUSH brush = CreateSolidBrush(RGB(p, p, p));
    SelectObject(cv.dc(), pen);
    SelectObject(cv.dc(), brush);
    EXPECT_EQ(R2_COPYPEN, SetROP2(cv.dc(), c.mode));
    MoveToEx(cv.dc(), 0, 0, nullptr);
    LineTo(cv.dc(), 8, 0);
    Rectangle(cv.dc(), 0, 2, 8, 8);
    uint32_t w = c.want & 0xFF;
    EXPECT_EQ(RGB(w, w, w), cv.At(3, 0)) << "line, mode " << c.mode;
    EXPECT_EQ(RGB(w, w, w), cv.At(3, 5)) << "fill, mode " << c.mode;
    SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
    SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
  }
}

TEST(Shapes, HatchBrushGapsFollowTheBackgroundMode) {
  Canvas cv(16, 16, kRed);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlack);
  RECT r{0, 0, 16, 16};
  SetBkColor(cv.dc(), kBlue);
  FillRect(cv.dc(), &r, hatch);  // FillRect paints the gaps in the background colour
  EXPECT_EQ(0, cv.Count(kRed));
  EXPECT_GT(cv.Count(kBlack), 0);
  cv.Clear(kRed);
  SetBkMode(cv.dc(), TRANSPARENT);
  SelectObject(cv.dc(), hatch);
  SelectObject(cv.dc(), GetStockObject(NULL_PEN));
  Rectangle(cv.dc(), 0, 0, 17, 17);
  EXPECT_EQ(0, cv.Count(kBlue));
  EXPECT_GT(cv.Count(kRed), 0);
  EXPECT_GT(cv.Count(kBlack), 0);
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(cv.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(hatch);
}

TEST(Shapes, HugeShapesAreCutToWhatCanBeSeen) {
  Canvas cv(20, 20);
  SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
  Ellipse(cv.dc(), -100000000, -100000000, 100000000, 100000000);
  EXPECT_EQ(400, cv.Count(kBlack));
  cv.Clear(kWhite);
  POINT tri[3] = {{-2000000000, -2000000000}, {2000000000, 10}, {-2000000000, 2000000000}};
  Polygon(cv.dc(), tri, 3);
  EXPECT_GT(cv.Count(kBlack), 0);
  HRGN r = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_TRUE(PtInRegion(r, 0, 0));
  DeleteObject(r);
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
}

TEST(Shapes, PixelsAndFrames) {
  Canvas cv(10, 10);
  EXPECT_EQ(kRed, SetPixel(cv.dc(), 3, 4, kRed));
  EXPECT_EQ(kRed, GetPixel(cv.dc(), 3, 4));
  EXPECT_EQ(CLR_INVALID, GetPixel(cv.dc(), 10, 4));
  EXPECT_EQ(CLR_INVALID, SetPixel(cv.dc(), -1, 4, kRed));
  RECT r{1, 1, 9, 9};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRect(cv.dc(), &r, black);
  EXPECT_EQ(4 * 7, cv.Count(kBlack));
  InvertRect(cv.dc(), &r);
  EXPECT_EQ(RGB(0, 255, 255), cv.At(3, 4));
  EXPECT_EQ(kWhite, cv.At(1, 1));
}

}  // namespace
