// The bounds pass: the box of a document's drawing records, outlines,
// shapes, bitmaps, text estimates and the mapping factor.
#include <gtest/gtest.h>

#include "bmfrecord.h"
#include "players/bmfbounds.h"

namespace {

RECT Bounds(const std::string& body, uint16_t* result = nullptr) {
  BmfText file(body);
  RECT box{-1, -1, -1, -1};
  const uint16_t r = BmfBoundsPass(file.h, &box);
  if (result) *result = r;
  EXPECT_EQ(mmioSeek(file.h, 0, SEEK_CUR), 0);  // put back
  return box;
}

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(BmfBounds, Cases) {
  const struct {
    const char* body;
    const char* box;
  } cases[] = {
      {"@m 10 20 @l 30 -5 @L 0 7 @p", "0,20,30,-5"},
      {"", "0,0,0,0"},
      {"@dt 2 1 1 @xF", "0,0,0,0"},
      // A single point with an outline of width 10.
      {"@uO 0 0 0 255 @wd 10 @m 100 100 @p", "95,105,105,95"},
      {"@dt 2 4 4 @wd 10 @m 100 100 @p", "95,105,105,95"},
      {"@uO 0 0 0 255 @wd 10 @xO @m 100 100 @p", "100,100,100,100"},
      // A single point and a segment still extend the box.
      {"@m 100 100 @p @m 0 50 @l 0 60 @p", "0,100,100,50"},
      // Rectangles: the four corners, rounded or not, rotated about the centre.
      {"@r 50 50 20 10 5 0", "40,55,60,45"},
      {"@r 50 50 20 10 0 900", "45,60,55,40"},
      {"@e 0 0 100 50 0 900 2 0", "-50,25,50,-25"},
      // Curves: every point.
      {"@m 0 0 @c 10 40 20 -30 30 0 @p", "0,40,30,-30"},
      // Text: four characters of size 10 at the origin, left aligned.
      {"@t 0 0 10 0 0 0 100 100 \"abcd\"", "0,10,35,0"},
      {"@t 0 0 10 0 3 0 100 100 \"abcd\"", "-35,10,0,0"},
      {"@t 100 0 10 0 2 0 100 100 \"abcd\"", "83,10,118,0"},
      // Two lines: the longer counts, each line break adds a line.
      {"@t 0 0 10 0 0 0 100 100 \"ab\\ncdef\"", "0,30,35,0"},
      {"@t 0 0 10 0 0 0 100 100 \"\"", "0,0,0,0"},
      // Boxed text: the first and the fourth corner.
      {"@tb 0 0 100 0 0 20 100 20 \"x\"", "0,20,100,0"},
      // Bitmaps: their rectangle, without the outline.
      {"@uO 0 0 0 255 @wd 10 @b1 10 20 30 0 8 1 0 <00>", "10,20,30,0"},
      // The mapping factor applies to every record, path points included.
      {"@mp 2000 @m 100 100 @l 200 300 @p @r 0 0 20 20 0 0", "-5,150,100,-5"},
      {"@mp 0 @mp -5 @m 100 100 @p", "100,100,100,100"},
      // Characters, reserved clips and per-character text add nothing.
      {"@ch 5 5 10 0 65 @clpr 0 @tx 2540 \"a\" 0 50 50 @clp 1 2 3 4", "0,0,0,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(Bounds(c.body)), c.box) << c.body;
}

TEST(BmfBounds, ReadsTheWholeDocumentAfterTheHeader) {
  // The pass reads from the stream's position to the outermost "}".
  uint16_t result = 99;
  EXPECT_EQ(Str(Bounds("@m 1 1 @p } @m 100 100 @p", &result)), "1,1,1,1");
  EXPECT_EQ(result, 0);
}

}  // namespace
