// Paths and in-memory enhanced metafiles.
#include <gtest/gtest.h>

#include "canvas.h"
#include "platform/base/winbase.h"

using gditest::Canvas;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

TEST(Path, RecordsFiguresWithoutDrawing) {
  Canvas cv(50, 50);
  HDC dc = cv.dc();
  // With no path in the context GetPath answers -1, which sets it apart from a path of zero
  // points.
  EXPECT_EQ(-1, GetPath(dc, nullptr, nullptr, 0));
  BeginPath(dc);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 40, 10);
  LineTo(dc, 25, 40);
  // CloseFigure adds no point of its own. It sets PT_CLOSEFIGURE on the last line's type, so the
  // triangle stays at three points.
  CloseFigure(dc);
  Rectangle(dc, 0, 0, 5, 5);
  EndPath(dc);
  EXPECT_EQ(50 * 50, cv.Count(kWhite));
  // A size of 0 asks for the point count without storing anything. Three points of the triangle
  // and four of the rectangle make 7.
  int n = GetPath(dc, nullptr, nullptr, 0);
  ASSERT_EQ(7, n);
  POINT pts[7];
  BYTE types[7];
  ASSERT_EQ(7, GetPath(dc, pts, types, 7));
  EXPECT_EQ(PT_MOVETO, types[0]);
  EXPECT_EQ(PT_LINETO, types[1]);
  EXPECT_EQ(PT_LINETO | PT_CLOSEFIGURE, types[2]);
  EXPECT_EQ(25, pts[2].x);
  EXPECT_EQ(PT_MOVETO, types[3]);
  EXPECT_EQ(PT_LINETO | PT_CLOSEFIGURE, types[6]);
  // AbortPath discards the finished path, so the FillPath after it has nothing to work on and
  // fails.
  EXPECT_TRUE(AbortPath(dc));
  EXPECT_FALSE(FillPath(dc));
}

TEST(Path, FillStrokeAndRegionMatchTheDirectCalls) {
  POINT tri[3] = {{5, 5}, {45, 12}, {20, 44}};
  Canvas direct(50, 50), path(50, 50);
  // FillPath paints the interior without an outline, while Polygon also strokes with the selected
  // pen. The null pen leaves both canvases with the fill alone.
  SelectObject(direct.dc(), GetStockObject(NULL_PEN));
  SelectObject(direct.dc(), GetStockObject(BLACK_BRUSH));
  Polygon(direct.dc(), tri, 3);
  SelectObject(path.dc(), GetStockObject(BLACK_BRUSH));
  BeginPath(path.dc());
  Polygon(path.dc(), tri, 3);
  EndPath(path.dc());
  // Filling uses up the path, so each later step on this context records a new one.
  EXPECT_TRUE(FillPath(path.dc()));
  EXPECT_EQ(direct.Picture(kWhite), path.Picture(kWhite));
  // Stroking an open figure draws as Polyline does.
  direct.Clear(kWhite);
  path.Clear(kWhite);
  // The null pen from the fill comparison is still selected here and would make Polyline
  // invisible. The path canvas never left its default black pen.
  SelectObject(direct.dc(), GetStockObject(BLACK_PEN));
  Polyline(direct.dc(), tri, 3);
  BeginPath(path.dc());
  Polyline(path.dc(), tri, 3);
  EndPath(path.dc());
  StrokePath(path.dc());
  EXPECT_EQ(direct.Picture(kWhite), path.Picture(kWhite));
  // The region of a path is the polygon's region.
  BeginPath(path.dc());
  Polygon(path.dc(), tri, 3);
  EndPath(path.dc());
  // PathToRegion consumes the path and hands over a new region that the caller has to delete.
  HRGN fromPath = PathToRegion(path.dc());
  HRGN polygon = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_TRUE(EqualRgn(fromPath, polygon));
  DeleteObject(fromPath);
  DeleteObject(polygon);
}

TEST(Path, BeziersPassThroughTheirEnds) {
  Canvas cv(60, 60);
  POINT bez[4] = {{5, 50}, {5, 5}, {55, 5}, {55, 50}};
  // A Bezier run needs one start point plus three points for each curve, so 3 points are refused
  // and 4 make one curve.
  EXPECT_FALSE(PolyBezier(cv.dc(), bez, 3));
  EXPECT_TRUE(PolyBezier(cv.dc(), bez, 4));
  EXPECT_EQ(kBlack, cv.At(5, 50));
  RECT ink = cv.InkBox(kWhite);
  EXPECT_EQ(5, ink.left);
  // Halfway along the curve y is (50 + 3*5 + 3*5 + 50) / 8 = 16.25, the highest point it reaches,
  // although the control points lie at 5.
  EXPECT_GE(ink.top, 15);  // the curve stays inside the control hull, well below it
  EXPECT_LE(ink.top, 20);
  // Flattening a path with a Bezier leaves only lines.
  BeginPath(cv.dc());
  MoveToEx(cv.dc(), 5, 50, nullptr);
  // The curve starts at the current position, so bez[0] is left out and just the two control
  // points and the end are passed.
  PolyBezierTo(cv.dc(), bez + 1, 3);
  EndPath(cv.dc());
  ASSERT_TRUE(FlattenPath(cv.dc()));
  int n = GetPath(cv.dc(), nullptr, nullptr, 0);
  std::vector<POINT> pts(n);
  std::vector<BYTE> types(n);
  GetPath(cv.dc(), pts.data(), types.data(), n);
  // The curve was recorded as four points: the move and three Bezier points. Flattening must
  // replace them with more, shorter steps.
  EXPECT_GT(n, 4);
  // The loop starts at 1 because point 0 is the PT_MOVETO. The close flag is masked off since it
  // may be combined with a line type.
  for (int i = 1; i < n; ++i) EXPECT_EQ(PT_LINETO, types[i] & ~PT_CLOSEFIGURE);
  EXPECT_EQ(55, pts[n - 1].x);
}

TEST(Path, ClipPathClips) {
  Canvas cv(40, 40);
  BeginPath(cv.dc());
  Ellipse(cv.dc(), 0, 0, 20, 20);
  EndPath(cv.dc());
  // The path becomes the clip region and is used up. RGN_COPY replaces the earlier clip instead of
  // combining with it.
  SelectClipPath(cv.dc(), RGN_COPY);
  PatBlt(cv.dc(), 0, 0, 40, 40, BLACKNESS);
  EXPECT_EQ(kBlack, cv.At(10, 10));
  EXPECT_EQ(kWhite, cv.At(25, 25));
  // This pixel is inside the ellipse's box but outside its curve: its centre is 8.5 away from (10,
  // 10) on both axes, about 12 in all against a radius of 10. Clipping to the box alone would fail
  // here.
  EXPECT_EQ(kWhite, cv.At(1, 1));
}

// Metafile frames are given in hundredths of a millimetre, 2540 to the inch, and the pixels are
// taken at 96 to the inch. Frame(100) is 254000 / 96, rounded to 2646.
int Frame(int pixels) { return MulDiv(pixels, 2540, 96); }

TEST(Metafile, RecordsAndPlaysBackFittedIntoTheBounds) {
  RECT frame{0, 0, Frame(100), Frame(100)};
  // Without a file name the recording stays in memory. The description holds two strings, each
  // ended by a null, and the literal's own terminator supplies the closing second null.
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, "test\0picture\0");
  ASSERT_NE(nullptr, meta);
  EXPECT_EQ(static_cast<DWORD>(OBJ_ENHMETADC), GetObjectType(meta));
  EXPECT_EQ(DT_METAFILE, GetDeviceCaps(meta, TECHNOLOGY));
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(meta, brush);
  Rectangle(meta, 10, 10, 50, 50);
  // The brush must leave the context before it is deleted.
  SelectObject(meta, old);
  EXPECT_TRUE(DeleteObject(brush));  // the recording keeps its own copy
  MoveToEx(meta, 0, 99, nullptr);
  LineTo(meta, 99, 99);
  POINT pos;
  GetCurrentPositionEx(meta, &pos);
  EXPECT_EQ(99, pos.x);
  HENHMETAFILE mf = CloseEnhMetaFile(meta);
  ASSERT_NE(nullptr, mf);
  // Closing the recording ends the context's life and yields the metafile handle in its place.
  EXPECT_EQ(0u, GetObjectType(meta));
  EXPECT_GE(GdiEnhMetaFileRecordCount(mf), 5u);

  Canvas same(100, 100), direct(100, 100);
  RECT bounds{0, 0, 100, 100};
  EXPECT_TRUE(PlayEnhMetaFile(same.dc(), mf, &bounds));
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(direct.dc(), red);
  Rectangle(direct.dc(), 10, 10, 50, 50);
  MoveToEx(direct.dc(), 0, 99, nullptr);
  LineTo(direct.dc(), 99, 99);
  SelectObject(direct.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  EXPECT_EQ(direct.Picture(kWhite), same.Picture(kWhite));
  // Playback leaves the context's own state alone.
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(same.dc(), OBJ_BRUSH));

  // Twice the size.
  Canvas big(200, 200);
  // The rectangle 10..50 lands on 20..100, so its left border starts at x = 20, x = 98 still
  // belongs to it and x = 102 is past its right edge.
  RECT twice{0, 0, 200, 200};
  PlayEnhMetaFile(big.dc(), mf, &twice);
  EXPECT_EQ(kRed, big.At(60, 60));
  EXPECT_EQ(kBlack, big.At(20, 50));
  EXPECT_EQ(kWhite, big.At(18, 50));
  EXPECT_NE(kWhite, big.At(98, 60));
  EXPECT_EQ(kWhite, big.At(102, 60));

  // The destination's clipping holds during playback.
  Canvas clipped(100, 100);
  // The recorded rectangle reaches x = 50, so the pixel at (40, 20) would turn red if playback
  // replaced this clip.
  IntersectClipRect(clipped.dc(), 0, 0, 30, 100);
  PlayEnhMetaFile(clipped.dc(), mf, &bounds);
  EXPECT_EQ(kRed, clipped.At(20, 20));
  EXPECT_EQ(kWhite, clipped.At(40, 20));

  // The copy must own its records: it is played after the original has been deleted.
  HENHMETAFILE copy = CopyEnhMetaFileA(mf, nullptr);
  EXPECT_TRUE(DeleteEnhMetaFile(mf));
  EXPECT_FALSE(DeleteEnhMetaFile(mf));
  Canvas again(100, 100);
  EXPECT_TRUE(PlayEnhMetaFile(again.dc(), copy, &bounds));
  EXPECT_EQ(direct.Picture(kWhite), again.Picture(kWhite));
  DeleteEnhMetaFile(copy);
}

TEST(Metafile, KeepsTheSourcePixelsOfBlocksAndTheirOwnClipInsideTheDestinations) {
  RECT frame{0, 0, Frame(20), Frame(20)};
  HDC meta = CreateEnhMetaFileA(nullptr, nullptr, &frame, nullptr);
  Canvas src(10, 10, kRed);
  BitBlt(meta, 0, 0, 10, 10, src.dc(), 0, 0, SRCCOPY);
  src.Clear(kBlack);  // later changes do not reach the recording
  // The picture widens its own clip; it stays inside the destination's.
  SelectClipRgn(meta, nullptr);
  HRGN inside = CreateRectRgn(0, 0, 20, 15);
  SelectClipRgn(meta, inside);
  // SelectClipRgn works from a copy of the region, so the handle can go at once.
  DeleteObject(inside);
  PatBlt(meta, 0, 10, 20, 10, BLACKNESS);
  HENHMETAFILE mf = CloseEnhMetaFile(meta);
  Canvas dst(40, 40);
  // The two clips overlap in x below 15 and y below 15. The last two pixels checked each lie
  // outside exactly one of them.
  IntersectClipRect(dst.dc(), 0, 0, 15, 40);
  RECT bounds{0, 0, 20, 20};
  PlayEnhMetaFile(dst.dc(), mf, &bounds);
  EXPECT_EQ(kRed, dst.At(5, 5));
  EXPECT_EQ(kBlack, dst.At(5, 12));
  EXPECT_EQ(kWhite, dst.At(5, 16));   // outside the picture's clip
  EXPECT_EQ(kWhite, dst.At(17, 12));  // outside the destination's clip
  DeleteEnhMetaFile(mf);
}

}  // namespace
