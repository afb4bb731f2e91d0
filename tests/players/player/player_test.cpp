// The text-metafile player: style records, units, shapes, paths and clips,
// bitmaps, fills, vector fills, layers, the global player, the extents and
// the device-result translation.
#include <gtest/gtest.h>

#include <cstring>

#include "bmfdevice.h"
#include "bmfrecord.h"
#include "bmx/bmxdevice.h"
#include "platform/kernel/globalmem.h"
#include "players/bmfplay.h"
#include "players/bmfplayint.h"
#include "players/bmftoken.h"
#include "udxutils/udxrecords.h"

namespace {

using Lines = std::vector<std::string>;
// Header with the extent 0 0 1000 1000 and the opening brace. Play() adds the closing brace; tests
// that build their own BmfText must write it themselves.
const char kHead[] = "@HalvoMF 401 0 0 1000 1000\r\n{\r\n";

// Plays the body on a recording device: the device's lines.
Lines Play(const std::string& body, uint16_t* result = nullptr, int32_t* played = nullptr) {
  // The result is read straight after the play, since BmfLastPlayResult reports on the latest one.
  // The returned lines are a copy and outlive the target.
  BmfRecTarget target;
  BmfText file(kHead + body + "\r\n}\r\n");
  const int32_t ok = BmfPlay(target.h, file.h);
  if (played) *played = ok;
  if (result) *result = BmfLastPlayResult();
  return target.lines;
}

TEST(BmfPlayer, WidthsAreAtLeastThreeFileUnits) {
  // One file unit is 254 device units, so width 3 becomes 762 and a 10 x 10 rectangle 2540 x 2540.
  // Ink 255 is printed as 100 percent.
  EXPECT_EQ(Play("@uO 0 0 0 255 @wd 3 @r 0 0 10 10 0 0"), (Lines{"rect fill0 outline2 w762 m2:0,0,0,100 0,0 2540x2540 r0 a0 (-1270,1270,1270,-1270)"}));
  EXPECT_NE(Play("@uO 0 0 0 255 @wd 10 @r 0 0 10 10 0 0")[0].find(" w2540 "), std::string::npos);
  // Through the table, bypassing the reader's lower bound.
  BmfRecTarget target;
  // Calling the table directly skips the text reader, so this shows that the player enforces the
  // minimum too: 2 would be 508 but is stored as 762.
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  const BmfCallbackTable* t = BmfPlayerTable(s);
  EXPECT_EQ(t->width(2, s), 0);
  EXPECT_EQ(s->outline.width, 762);
  BmfPlayerFree(s);
}

TEST(BmfPlayer, MappingScalesAndSwitchesOff) {
  // The mapping divides: under 2000, 1000 units become 1000 * 254 * 1000 / 2000 = 127000; under
  // 1000 they are 254000, as without a mapping.
  const Lines lines = Play("@mp 2000 @r 0 0 1000 1000 0 0 @mp 1000 @r 0 0 1000 1000 0 0 @mp 0 @mp -5 @r 0 0 1 1 0 0");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" 127000x127000 "), std::string::npos) << lines[0];  // 500 x 254
  EXPECT_NE(lines[1].find(" 254000x254000 "), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" 254x254 "), std::string::npos) << lines[2];  // 0 and below are ignored
}

TEST(BmfPlayer, ShapesConvertUnitsAndAngles) {
  // Angles are tenths of a degree in the file and millionths at the device: 900 becomes 90000000,
  // 450 becomes 45000000. Lengths, the corner radius included, scale by 254, so radius 5 is 1270.
  const Lines lines = Play("@xO @uF 255 0 0 0 @e 10 20 100 50 0 900 2 450 @r 0 0 100 100 5 900");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("ellipse fill1(m2:100,0,0,0) outline1 w1 2540,5080 25400x12700 0..90000000 k2 a45000000 ", 0), 0u)
      << lines[0];
  // A quarter turn swaps the bounds' width and height.
  EXPECT_EQ(lines[1], "rect fill1(m2:100,0,0,0) outline1 w1 0,0 25400x25400 r1270 a90000000 (-12700,12700,12700,-12700)");
}

TEST(BmfPlayer, ColoursAndEmptyInkNames) {
  const Lines a = Play("@uF 0 0 0 255 \"\" 50 @r 0 0 1 1 0 0");
  const Lines b = Play("@uF 0 0 0 255 @r 0 0 1 1 0 0");
  // An empty ink name followed by a tint must give the same colour as no name at all.
  EXPECT_EQ(a, b);
  EXPECT_NE(a[0].find("m2:0,0,0,100"), std::string::npos);
  // Components go from 0..255 to percent: 128 gives 50, 64 gives 25, 1 gives 0, and 300 is held at
  // 100.
  EXPECT_NE(Play("@uF 128 64 1 300 @r 0 0 1 1 0 0")[0].find("m2:50,25,0,100"), std::string::npos);
}

TEST(BmfPlayer, OutlineRecords) {
  // Styles stay in force until replaced, so each rectangle shows the sum of the records before it.
  // A dash list makes type 4 and an empty one returns to 2. @FO 0 adds 16 to the type (2 becomes
  // 18, 1 becomes 17) until @FO 1 takes it away.
  const Lines lines = Play(
      "@uO 0 0 0 255 @dt 2 4 2 @r 0 0 1 1 0 0 @dt 0 @r 0 0 1 1 0 0 @FO 0 @r 0 0 1 1 0 0 @xO @r 0 0 1 1 0 0 @FO 1 "
      "@uO 0 0 0 0 @r 0 0 1 1 0 0");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find("outline4 w1 m2:0,0,0,100 d4,2"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("outline2 w1 m2:0,0,0,100 0"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("outline18 "), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("outline17 "), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("outline2 "), std::string::npos) << lines[4];
}

TEST(BmfPlayer, PathsFromText) {
  // Three points give four nodes: @cl adds a line back to the start and sets 0x08 on both ends. @L
  // yields 44 and @l yields 54, so the two differ in bit 0x10.
  EXPECT_EQ(Play("@m 0 0 @L 10 0 @l 10 10 @cl @p"),
            (Lines{"path fill0 outline1 w1 (0,2540,2540,0) 0,0/08 2540,0/44 2540,2540/54 0,0/4c"}));
}

TEST(BmfPlayer, PathStartingWithALineGetsAMoveTo) {
  BmfRecTarget target;
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  // The first node, type 54, is a line with nothing before it. The player puts a move-to at the
  // same point by dropping 0x40, which gives 14, and keeps the line, so two nodes become three.
  const POINT p[2] = {{1, 2}, {3, 4}};
  const uint8_t t[2] = {0x54, 0x44};
  EXPECT_EQ(BmfPlayerTable(s)->path(p, t, 2, s), 0);
  BmfPlayerFree(s);
  EXPECT_EQ(target.lines, (Lines{"path fill0 outline1 w1 (254,1016,762,508) 254,508/14 254,508/54 762,1016/44"}));
}

TEST(BmfPlayer, ClipRectangleClipsPathsThroughTheDevice) {
  // Inside the rectangle: no clip needed.
  EXPECT_EQ(Play("@clp 1 100 100 1 @m 10 10 @L 20 20 @p").size(), 1u);
  // Only the first path leaves the rectangle (x 200 against 100), so it alone is wrapped in clip
  // and unclip; the second adds a single line. The path keeps its full bounds, 200 * 254 = 50800,
  // and the cutting is left to the device.
  const Lines lines = Play("@clp 1 100 100 1 @m 10 10 @L 200 20 @p @m 10 10 @L 20 20 @p");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "clip k3 l254 t25400 r25400 b254 mode1");
  EXPECT_EQ(lines[1], "path fill0 outline1 w1 (2540,5080,50800,2540) 2540,2540/04 50800,5080/44");  // not clamped
  EXPECT_EQ(lines[2], "unclip");
  // A rectangle with one side 0 does not clip.
  EXPECT_EQ(Play("@clp 0 100 100 1 @m 10 10 @L 200 20 @p").size(), 1u);
}

TEST(BmfPlayer, SegmentEntriesBuildThePath) {
  BmfRecTarget target;
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  const BmfCallbackTable* t = BmfPlayerTable(s);
  // The same code answers an empty path and, below, a path of a lone move-to; it does not only
  // mean that memory ran out.
  EXPECT_EQ(t->close(s), BMF_E_NO_MEMORY);  // nothing to close
  t->move(9, 9, s);
  t->move(0, 0, s);  // replaces the first
  EXPECT_EQ(t->close(s), BMF_E_NO_MEMORY);
  t->line(10, 0, 1, s);
  t->curve(10, 5, 5, 10, 0, 10, 0, s);
  EXPECT_EQ(t->close(s), 0);
  EXPECT_EQ(t->paint(s), 0);
  // Painting empties the path, so a second paint succeeds without reaching the device.
  EXPECT_EQ(t->paint(s), 0);  // empty: nothing drawn
  // Growth stops at 8,191 nodes.
  uint16_t last = 0;
  // Stops at the first refusal. At 8 bytes a point, 8191 nodes take 65528 bytes, while 8192 would
  // take 65536 and pass the 65535 limit checked below.
  for (int i = 0; i < 9000 && last == 0; ++i) last = t->line(i, i, 1, s);
  EXPECT_EQ(last, BMF_E_NO_MEMORY);
  EXPECT_EQ(s->count, 8191);
  EXPECT_LT(static_cast<int64_t>(s->capacity) * 8, 65535);
  // The 8191 nodes are still unpainted here; freeing the player drops them, so the target has just
  // the one path.
  BmfPlayerFree(s);
  ASSERT_EQ(target.lines.size(), 1u);
  // The top two bits tell the node kind: 0x40 a line, 0xc0 a control point, 0x80 the end of a
  // curve. The last node is the line that the close added.
  EXPECT_EQ(target.lines[0],
            "path fill0 outline1 w1 (0,2540,2540,0) 0,0/0c 2540,0/44 2540,1270/c4 1270,2540/c4 0,2540/94 0,0/48");
}

TEST(BmfPlayer, MonoPatternFill) {
  BmfRecTarget target;
  // The pattern is 8 x 2 pixels with each row padded to four bytes, so only 81 and 42 carry
  // pixels.
  BmfText file(std::string(kHead) + "@mbF 800 900 10 20 1 30 0 0 0 255 0 0 0 0 8 2 <81ff0000 42000000> @r 0 0 1 1 0 0 }");
  EXPECT_EQ(BmfPlay(target.h, file.h), 1);
  ASSERT_EQ(BmfRecDevice::fills.size(), 1u);
  const FillRecord& f = BmfRecDevice::fills[0];
  EXPECT_EQ(FillType(&f), FILL_MONOBITMAP1);
  // Sizes and offsets go into the record unscaled, not times 254. The pair "1 30" changes places:
  // 30 is stored at offset 20 and 1 at offset 22.
  EXPECT_EQ(FillGetI32(&f, 8), 800);
  EXPECT_EQ(FillGetI32(&f, 12), 900);
  EXPECT_EQ(FillGetI16(&f, 16), 10);
  EXPECT_EQ(FillGetI16(&f, 18), 20);
  EXPECT_EQ(FillGetI16(&f, 20), 30);
  EXPECT_EQ(FillGetI16(&f, 22), 1);
  ColourRecord fg;
  ClrRecordLoad(&fg, f.bytes + 24);
  EXPECT_EQ(BmfRecDevice::Colour(fg), "m2:0,0,0,100");
}

TEST(BmfPlayer, FountainFill) {
  BmfRecTarget target;
  // After the count of 2, each colour has four components and a position: 0 0 0 0 at 0, then 255 0
  // 0 0 at 100.
  BmfText file(std::string(kHead) + "@fF 450 10 -20 5 1 30 2 2 0 0 0 0 0 255 0 0 0 100 @r 0 0 1 1 0 0 }");
  EXPECT_EQ(BmfPlay(target.h, file.h), 1);
  ASSERT_EQ(BmfRecDevice::fills.size(), 1u);
  const FillRecord& f = BmfRecDevice::fills[0];
  EXPECT_EQ(FillType(&f), FILL_FOUNTAIN);
  EXPECT_EQ(FillGetI16(&f, FOUNT_OFF_SUBTYPE), FOUNTAIN_RADIAL);
  // The angle is converted (450 to 45000000), but the centre, edge pad and steps are stored as
  // written. The midpoint of 50 is not in the file; the player supplies it.
  EXPECT_EQ(FillGetI32(&f, FOUNT_OFF_ANGLE), 45000000);
  EXPECT_EQ(FillGetI32(&f, FOUNT_OFF_CENTREX), 10);
  EXPECT_EQ(FillGetI32(&f, FOUNT_OFF_CENTREY), -20);
  EXPECT_EQ(FillGetI16(&f, FOUNT_OFF_EDGEPAD), 5);
  EXPECT_EQ(FillGetI16(&f, FOUNT_OFF_STEPS), 30);
  EXPECT_EQ(FillGetI16(&f, FOUNT_OFF_BLEND), 2);
  EXPECT_EQ(FillGetI16(&f, FOUNT_OFF_MIDPOINT), 50);
  EXPECT_EQ(FountainColourCount(&f), 2);
  ColourRecord c;
  // Entries have a fixed size, so the second colour lies one entry past the first.
  ClrRecordLoad(&c, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  EXPECT_EQ(BmfRecDevice::Colour(c), "m2:100,0,0,0");
  EXPECT_EQ(FillGetI16(&f, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + FOUNT_OFF_STOP_POSITION), 100);
}

TEST(BmfPlayer, BitmapRowsStayUpright) {
  // Two 8-bit rows: the first in the file is the picture's top row.
  std::string palette(1536, '0');
  palette.replace(0, 12, "112233445566");
  // The box is left, top, right, bottom: 30 and 20 units become 7620 and 5080. Rows of three
  // pixels are padded to four bytes in the file, and the padding byte does not reach the printed
  // rows.
  const Lines lines = Play("@b8 0 20 30 0 3 2 0 <" + palette + "> <00010200 01010100>");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "bitmap k5 (0,0,7620,-5080) at 0,5080 t10 3x2: 000102 010101 pal0 112233") << lines[0];
  // 24 bits: red, green, blue in the file; run-length rows.
  const Lines rgb = Play("@b24 0 10 20 0 2 2 1 <01 112233 445566 00 000000 00 aabbcc 80 000000>");
  ASSERT_EQ(rgb.size(), 1u);
  EXPECT_NE(rgb[0].find("t1 2x2: 332211665544 ccbbaa000000"), std::string::npos) << rgb[0];
  // 1 bit, raw rows.
  std::string raw = "@b1 0 10 10 0 10 2 0 [0 8 ";
  // The length is passed because the data contains zero bytes, at which a plain literal would end.
  // Ten pixels need two bytes, padded to four, and two such rows make the 8 announced in the
  // bracket.
  raw += std::string("\xC0\x40\x00\x00\x80\x00\x00\x00", 8);
  raw += "]";
  const Lines mono = Play(raw);
  ASSERT_EQ(mono.size(), 1u);
  EXPECT_NE(mono[0].find("k2 "), std::string::npos) << mono[0];
  EXPECT_NE(mono[0].find("t6 10x2: c040 8000"), std::string::npos) << mono[0];
}

TEST(BmfPlayer, BitmapRowsThroughTheTable) {
  BmfRecTarget target;
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  const BmfCallbackTable* t = BmfPlayerTable(s);
  uint8_t palette[768] = {};
  // A refused depth leaves no bitmap open, which is why the row after it fails.
  EXPECT_EQ(t->bitmap(16, 0, 1, 1, 0, 1, 1, 0, palette, s), BMF_E_BITMAP_DEPTH);
  EXPECT_EQ(t->row(BMF_ROWS_PLAIN, palette, 4, s), BMF_E_FAILED);  // no open bitmap
  ASSERT_EQ(t->bitmap(8, 0, 1, 1, 0, 4, 2, 1, palette, s), 0);
  EXPECT_EQ(t->rowsBegin(BMF_ROWS_RLE, s), 0);
  // The run 0x81 covers the whole row of four with 07. In the other row 0x01 copies two bytes, 01
  // and 02, and 0xFF repeats 03 up to the row's end.
  const uint8_t top[] = {0x81, 0x07};
  const uint8_t bottom[] = {0x01, 0x01, 0x02, 0xFF, 0x03};
  EXPECT_EQ(t->row(BMF_ROWS_RLE, top, 2, s), 0);
  EXPECT_EQ(t->row(BMF_ROWS_RLE, bottom, 5, s), 0);
  EXPECT_EQ(t->row(BMF_ROWS_RLE, top, 2, s), 0);  // past the height: ignored
  // Ending the rows hands the bitmap to the device and closes it, so a second end has nothing to
  // work on.
  EXPECT_EQ(t->rowsEnd(BMF_ROWS_RLE, s), 0);
  EXPECT_EQ(t->rowsEnd(BMF_ROWS_RLE, s), BMF_E_FAILED);  // nothing open any more
  BmfPlayerFree(s);
  ASSERT_EQ(target.lines.size(), 1u);
  EXPECT_NE(target.lines[0].find("4x2: 07070707 01020303"), std::string::npos) << target.lines[0];
}

TEST(BmfPlayer, GroupsLayersAndTextObjects) {
  const Lines lines = Play("@lyr \"One\" @u @r 0 0 1 1 0 0 @U @lyr \"Two\" @Ts 1 2 3 4 @Te");
  // A new layer ends the one before it, and the end of the play closes the last. The rectangle is
  // compared with itself because only the order matters here.
  EXPECT_EQ(lines, (Lines{"layer One", "group", lines[2], "endgroup", "endlayer", "layer Two", "textobj", "endtextobj",
                          "endlayer"}));
}

TEST(BmfPlayer, DeviceFailuresStopTheRead) {
  BmfRecTarget target;
  // Makes the device calls answer 303. The first rectangle is still recorded, as the device sees
  // it before failing, but the second is not reached.
  BmfRecDevice::failWith = 303;
  BmfText file(std::string(kHead) + "@r 0 0 1 1 0 0 @r 0 0 1 1 0 0 }");
  EXPECT_EQ(BmfPlay(target.h, file.h), 0);
  EXPECT_EQ(BmfLastPlayResult(), BMF_E_DEVICE);
  EXPECT_EQ(target.lines.size(), 1u);
}

TEST(BmfPlayer, ResultsAndNothingDrawn) {
  uint16_t result = 0;
  int32_t played = -1;
  Play("@uO 0 0 0 255 @dt 2 1 1", &result, &played);
  // A return of 0 does not by itself mean an error: a file with styles only also gives it, and
  // BmfLastPlayResult tells the two apart.
  EXPECT_EQ(result, BMF_NOTHING_DRAWN);
  EXPECT_EQ(played, 0);
  Play("@r 0 0 1 1 0 0", &result, &played);
  EXPECT_EQ(played, 1);
}

TEST(BmfPlayer, DeviceWithoutProcedurePlayerDrawsNothing) {
  BmfRecTarget target;
  // The device now turns down the procedure player, and the play ends before any shape reaches it,
  // with the same result as an empty drawing.
  BmfRecDevice::takesPlayer = 0;
  BmfText file(std::string(kHead) + "@r 0 0 1 1 0 0 }");
  EXPECT_EQ(BmfPlay(target.h, file.h), 0);
  EXPECT_EQ(BmfLastPlayResult(), BMF_NOTHING_DRAWN);
  EXPECT_TRUE(target.lines.empty());
}

TEST(BmfPlayer, VectorFillIsRecordedAndPlayedBack) {
  BmfRecTarget target;
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  BmfText file(std::string(kHead) + "@vF 100 200 1 2 3 0 7 8 9 10 { @uF 0 0 0 255 @r 5 5 10 10 0 0 } @r 0 0 50 50 0 0 }");
  // Reads with a player of its own instead of BmfPlay, since the recorded contents must still
  // exist when the device asks for them below.
  EXPECT_EQ(BmfReadFile(file.h, BmfPlayerTable(s), nullptr, s), BMF_OK);
  // Only the outer rectangle reached the target, with the vector fill.
  ASSERT_EQ(target.lines.size(), 1u);
  ASSERT_EQ(BmfRecDevice::fills.size(), 1u);
  // Copied, not referenced: playing the contents back draws another filled shape, which can add to
  // the list of fills.
  const FillRecord f = BmfRecDevice::fills[0];
  EXPECT_EQ(FillType(&f), FILL_VECTOR);
  EXPECT_EQ(FillGetI32(&f, 8), 100);
  EXPECT_EQ(FillGetI32(&f, 36), 10);
  // The device asks for the contents: they come back from the recording.
  ASSERT_NE(BmfRecDevice::player.renderNested, nullptr);
  target.lines.clear();
  // Offset 4 of the fill holds the number under which the contents were recorded. An unknown
  // number, such as 12345 below, answers 0 and draws nothing.
  EXPECT_EQ(BmfRecDevice::player.renderNested(target.h, static_cast<uint32_t>(FillGetI32(&f, 4)),
                                              BmfRecDevice::player.context),
            1);
  bool sawRect = false;
  // The inner rectangle must show its own black fill and its scaled size, 10 * 254 = 2540. Lines
  // around it are allowed.
  for (const auto& l : target.lines) sawRect |= l.rfind("rect fill1(m2:0,0,0,100)", 0) == 0 && l.find(" 2540x2540 ") != std::string::npos;
  EXPECT_TRUE(sawRect) << ::testing::PrintToString(target.lines);
  EXPECT_EQ(BmfRecDevice::player.renderNested(target.h, 12345, BmfRecDevice::player.context), 0);
  BmfPlayerFree(s);
  // The device got its previous procedure player back.
  EXPECT_EQ(BmfRecDevice::player.renderNested, nullptr);
}

TEST(BmfPlayer, OpenVectorGroupIsClosedWhenThePlayerGoes) {
  BmfRecTarget target;
  BmfPlayerState* s = BmfPlayerCreate(target.h, FALSE);
  const int32_t values[10] = {};
  ASSERT_EQ(BmfPlayerTable(s)->vectorFill(values, s), 0);
  // Opens a second group inside the first. While one is open the player draws to another device,
  // so s->device is not the target.
  ASSERT_EQ(BmfPlayerTable(s)->vectorFill(values, s), 0);
  EXPECT_NE(s->device, target.h);
  BmfPlayerFree(s);
  BmfPlayerState* again = BmfPlayerCreate(target.h, FALSE);
  // A new player must not inherit the groups left open by the freed one, so ending a group is an
  // error of order.
  EXPECT_EQ(BmfPlayerTable(again)->vectorFillEnd(again), BMF_E_STATE);
  BmfPlayerFree(again);
}

TEST(BmfPlayer, GlobalPlayer) {
  BmfRecTarget target;
  EXPECT_EQ(BmfClosePlayer(), 0);
  BmfPlayerState* g = BmfOpenPlayer(target.h);
  ASSERT_NE(g, nullptr);
  // There is one global player at a time: a second open is refused until the first is closed.
  // Closing answers 1 if there was one and 0 if not.
  EXPECT_EQ(BmfOpenPlayer(target.h), nullptr);
  // Null user data works on the global player.
  const BmfCallbackTable table = *BmfPlayerTable(g);
  const BmfCallbackTable* t = &table;
  EXPECT_EQ(t->uniformFill(0, 0, 0, 255, nullptr, 0, nullptr), 0);
  EXPECT_EQ(t->rectangle(0, 0, 1, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(target.lines.size(), 1u);
  EXPECT_EQ(BmfClosePlayer(), 1);
  EXPECT_EQ(BmfClosePlayer(), 0);
  // Without a global player the entries refuse.
  EXPECT_EQ(t->rectangle(0, 0, 1, 1, 0, 0, nullptr), BMF_E_STOPPED);
}

TEST(BmfPlayer, ExtentsStopAfterTheMapping) {
  RECT box{};
  {
    // The read stops at the mapping: the broken layer record after it is
    // never reached.
    BmfText file("@HalvoMF 401 0 0 2000 1000 { @mp 2000 @lyr 5 @r 0 0 99999 99999 0 0 }");
    // The extent comes back in mapped file units, without the factor 254: 2000 * 1000 / 2000 =
    // 1000 and 1000 * 1000 / 2000 = 500.
    EXPECT_EQ(BmfGetExtents(file.h, &box), 1);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 500);
    EXPECT_EQ(box.right, 1000);
    EXPECT_EQ(box.bottom, 0);
  }
  {
    BmfText file("@HalvoMF 401 -10 -20 30 40 { @r 0 0 1 1 0 0 }");
    // The header lists left, bottom, right, top, while the result has the larger y as top: -20
    // becomes the bottom and 40 the top.
    EXPECT_EQ(BmfGetExtents(file.h, &box), 1);
    EXPECT_EQ(box.left, -10);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, -20);
  }
  {
    BmfText file("@r 0 0 1 1 0 0");
    EXPECT_EQ(BmfGetExtents(file.h, &box), 0);
  }
  {
    // Without a mapping the whole file is read: a broken record fails it.
    BmfText file("@HalvoMF 401 0 0 10 10 { @r 0 0 1 1 0 0 @lyr 5 }");
    EXPECT_EQ(BmfGetExtents(file.h, &box), 0);
  }
  {
    // No extent in the header: the bounds pass.
    BmfText file("@HalvoMF 401 0 0 0 0 { @m 1 2 @l 5 9 @p }");
    // With an all-zero extent the box is taken from the path's points, (1, 2) and (5, 9).
    EXPECT_EQ(BmfGetExtents(file.h, &box), 1);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 9);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 2);
  }
}

TEST(BmfPlayer, DeviceResultTranslation) {
  // Several device codes share one result, so the translation cannot be reversed. The last four
  // rows, 100, 700, -1 and 1, all fall to 24864, and only 0 stays 0.
  const struct {
    int32_t udx;
    uint16_t bmf;
  } table[] = {{0, 0},         {50, 24862},  {202, 24862}, {353, 24862}, {200, 24859}, {300, 24859},
               {502, 24859},   {201, 24849}, {302, 24849}, {257, 24853}, {259, 24853}, {351, 24853},
               {352, 24853},   {301, 24852}, {303, 24848}, {350, 24851}, {100, 24864}, {700, 24864},
               {-1, 24864},    {1, 24864}};
  for (const auto& row : table) EXPECT_EQ(BmfResultFromDevice(row.udx), row.bmf) << row.udx;
}

}  // namespace
