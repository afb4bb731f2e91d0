// Recorded pictures: recording on the current port and replaying with an
// offset, including bitmaps.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/ports.h"
#include "mac/shapes.h"
#include "platform/gdi/wingdi.h"
#include "tests/mac/portfixture.h"

namespace {

// The fixture's port starts out all white, so counting white pixels shows whether anything was
// drawn.
constexpr uint32_t kWhite = 0xFFFFFF;

class PictureTest : public OffscreenPortTest {
 protected:
  PictureTest() : OffscreenPortTest(160, 64) {}
  // A top-down 32-bit image of one colour, in blocks of the bridge's
  // allocator, as the import bridge hands them over.
  void MakeImage(int width, int height, uint32_t rgb, BITMAPINFO** header, void** bits) {
    *header = static_cast<BITMAPINFO*>(BrgAllocPictureBlock(sizeof(BITMAPINFO)));
    *bits = BrgAllocPictureBlock(width * height * 4);
    // A fatal assertion may only be used in a function returning void, so both blocks go back
    // through the pointer arguments.
    ASSERT_NE(*header, nullptr);
    ASSERT_NE(*bits, nullptr);
    BITMAPINFOHEADER& h = (*header)->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    // Negative for a top-down image. Rows of 32-bit pixels need no padding, so width * height * 4
    // bytes hold it exactly.
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    uint8_t* p = static_cast<uint8_t*>(*bits);
    for (int i = 0; i < width * height; ++i) {
      p[i * 4] = rgb & 0xFF;
      p[i * 4 + 1] = (rgb >> 8) & 0xFF;
      p[i * 4 + 2] = (rgb >> 16) & 0xFF;
    }
  }
};

// Replay shifts by the destination's corner less the frame's: (110 - 10, 20 - 10) = (100, 10). The
// line from (20, 20) to (40, 20) therefore appears from (120, 30) to (140, 30).
TEST_F(PictureTest, LinesReplayMovedByTheFrameOffset) {
  RECT frame = {10, 10, 50, 50};
  Picture pic = OpenPicture(&frame);
  ASSERT_NE(pic, nullptr);
  // Opening a picture hides the pen and closing shows it again, which keeps the recorded calls off
  // the port.
  EXPECT_EQ(port_->pnVis, 0);
  MoveTo(20, 20);
  LineTo(40, 20);
  LineTo(40, 35);
  ClosePicture();
  EXPECT_EQ(port_->pnVis, 1);
  EXPECT_EQ(port_->picSave, nullptr);
  EXPECT_EQ(Count(kWhite), 160 * 64);  // recording draws nothing
  EXPECT_EQ((*pic)->count, 3);
  EXPECT_EQ((*pic)->size, kPictureEmptySize + 3 * kPictureOpSize);

  RECT dest = {110, 20, 150, 60};
  DrawPicture(pic, &dest);
  for (int x = 120; x < 140; ++x) EXPECT_EQ(Pixel(x, 30), 0u) << x;
  for (int y = 30; y < 45; ++y) EXPECT_EQ(Pixel(140, y), 0u) << y;
  EXPECT_EQ(Pixel(140, 45), kWhite);
  EXPECT_EQ(Pixel(30, 20), kWhite);
  // A line leaves out its end point, so the two cover 20 and 15 pixels and the shared corner is
  // counted once.
  EXPECT_EQ(Count(0), 20 + 15);
  KillPicture(pic);
}

TEST_F(PictureTest, BitmapsAreDrawnRelativeToTheFrame) {
  struct Case {
    RECT frame;
    int left, top;  // where the image's top-left corner lands
  } cases[] = {{{0, 0, 40, 40}, 30, 30}, {{10, 10, 50, 50}, 20, 20}, {{-5, 3, 40, 40}, 35, 27}};
  for (const Case& c : cases) {
    FillRect(&port_->portRect, &qd.white);
    Picture pic = OpenPicture(&c.frame);
    BITMAPINFO* header;
    void* bits;
    MakeImage(4, 3, 0xFF0000, &header, &bits);
    // A result of 1 means the picture has taken over both blocks, so the test must not free them
    // itself.
    EXPECT_EQ(TbRecordDib(header, bits, 0), 1);
    ClosePicture();
    EXPECT_EQ(Count(kWhite), 160 * 64);
    RECT dest = {30, 30, 70, 70};
    DrawPicture(pic, &dest);
    EXPECT_EQ(Count(0xFF0000), 12) << c.left << "," << c.top;
    EXPECT_EQ(Pixel(c.left, c.top), 0xFF0000u);
    EXPECT_EQ(Pixel(c.left + 3, c.top + 2), 0xFF0000u);
    KillPicture(pic);  // frees the image as well
  }
}

TEST_F(PictureTest, BitmapsUseThePenModesRasterOperation) {
  RECT frame = {0, 0, 10, 10}, black = {0, 0, 80, 64};
  FillRect(&black, &qd.black);
  Picture pic = OpenPicture(&frame);
  BITMAPINFO* header;
  void* bits;
  MakeImage(2, 2, 0xFF0000, &header, &bits);
  TbRecordDib(header, bits, 0);
  ClosePicture();
  // Set after the recording is closed: the raster operation comes from the port's pen mode at
  // replay, not from the picture. The same picture is then drawn again in copy mode.
  PenMode(kCopyModeMergePaint);
  RECT dest = {4, 4, 14, 14};
  DrawPicture(pic, &dest);
  EXPECT_EQ(Pixel(4, 4), 0x00FFFFu);  // inverted source over black
  PenMode(kPenModeCopy);
  RECT dest2 = {100, 4, 110, 14};
  DrawPicture(pic, &dest2);
  EXPECT_EQ(Pixel(100, 4), 0xFF0000u);
  KillPicture(pic);
}

// The lines cross both the grey and the white half, and frame and destination coincide, so the
// offset is 0. Colour and mode are set after closing and are not part of the recording.
TEST_F(PictureTest, XorReplayTwiceRestoresThePixels) {
  RECT frame = {0, 0, 160, 64}, left = {0, 0, 80, 64};
  FillRect(&left, &qd.gray);
  Picture pic = OpenPicture(&frame);
  MoveTo(5, 5);
  LineTo(150, 40);
  LineTo(5, 60);
  MoveTo(70, 2);
  LineTo(70, 62);
  ClosePicture();
  ForeColor(redColor);
  PenMode(kPenModeXor);
  DrawPicture(pic, &frame);
  // Guards against a replay that draws nothing, which would pass the restore check below.
  EXPECT_LT(Count(0x808080), 80 * 64);
  DrawPicture(pic, &frame);
  EXPECT_EQ(Count(0x808080), 80 * 64);
  EXPECT_EQ(Count(kWhite), 80 * 64);
  KillPicture(pic);
}

TEST_F(PictureTest, PenSettingsAndColoursAreRecorded) {
  RECT frame = {0, 0, 10, 10};
  Picture pic = OpenPicture(&frame);
  PenNormal();
  RGBColor green = {0, 0x8000, 0};
  RGBForeColor(&green);
  BackColor(blueColor);
  ClosePicture();
  // PenNormal alone records three operations, for size, mode and pattern; the two colour calls add
  // one each.
  ASSERT_EQ(TbPictureOpCount(pic), 5);
  DrawOp** ops = TbPictureOps(pic);
  EXPECT_NE(dynamic_cast<PenSizeOp*>(ops[0]), nullptr);
  EXPECT_NE(dynamic_cast<PenModeOp*>(ops[1]), nullptr);
  EXPECT_NE(dynamic_cast<PenPatOp*>(ops[2]), nullptr);
  EXPECT_NE(dynamic_cast<ForeColorOp*>(ops[3]), nullptr);
  EXPECT_NE(dynamic_cast<BackColorOp*>(ops[4]), nullptr);

  // Each setting is changed to something else first, so the values checked below can only come
  // from the replay. They stay on the port once DrawPicture returns.
  PenSize(4, 4);
  PenMode(kPenModeXor);
  PenPat(&qd.gray);
  ForeColor(redColor);
  BackColor(whiteColor);
  RECT far = {500, 500, 510, 510};  // colours and pen settings ignore the offset
  DrawPicture(pic, &far);
  EXPECT_EQ(port_->pnWidth, 1);
  EXPECT_EQ(port_->pnMode, kPenModeCopy);
  EXPECT_EQ(port_->pnPat, qd.black);
  EXPECT_EQ(port_->foreColor.green, 0x8000);
  EXPECT_EQ(port_->backColor.blue, 65535);
  EXPECT_EQ(port_->backColor.red, 0);
  KillPicture(pic);
}

TEST_F(PictureTest, EmptyAndNullOperationsDrawNothing) {
  RECT frame = {0, 0, 10, 10};
  Picture empty = OpenPicture(&frame);
  ClosePicture();
  EXPECT_EQ((*empty)->size, kPictureEmptySize);
  DrawPicture(empty, &frame);
  KillPicture(empty);

  Picture pic = OpenPicture(&frame);
  // The null still takes a slot and counts as an operation, so replay has to skip null entries.
  EXPECT_EQ(TbPictureAddOp(nullptr), pic);  // an operation that could not be made
  LineTo(9, 9);
  ClosePicture();
  ASSERT_EQ(TbPictureOpCount(pic), 2);
  EXPECT_EQ(TbPictureOps(pic)[0], nullptr);
  DrawPicture(pic, &frame);
  EXPECT_EQ(Pixel(5, 5), 0u);
  KillPicture(pic);
  // The line runs from (0, 0) to (9, 9) without its end point, which makes 9 black pixels.
  EXPECT_EQ(Count(kWhite), 160 * 64 - 9);
}

TEST_F(PictureTest, BitmapWithoutRecordingStaysTheCallers) {
  BITMAPINFO* header;
  void* bits;
  MakeImage(2, 2, 0x00FF00, &header, &bits);
  // With no picture open the call returns 0 and takes nothing, so the caller frees both blocks,
  // bits first and header second. Freeing two null pointers is allowed.
  EXPECT_EQ(TbRecordDib(header, bits, 0), 0);
  BrgFreePicture(bits, header);
  BrgFreePicture(nullptr, nullptr);
}

}  // namespace
