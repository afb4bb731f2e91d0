// Recorded pictures: display lists of drawing calls made on the current port
// between OpenPicture and ClosePicture, replayed later with an offset.
//
// Only pen settings, colours, lines and device-independent bitmaps are
// recorded.  While a picture is recorded the pen is hidden, so the recorded
// calls draw nothing at recording time.
#pragma once

#include <cstdint>

#include "mac/ports.h"

struct BITMAPINFO;

// One recorded operation.
class DrawOp {
 public:
  virtual ~DrawOp() = default;
  // Replays the operation on the current port, moved by (dh, dv).
  virtual void Draw(int16_t dh, int16_t dv) = 0;
};

class MoveToOp : public DrawOp {
 public:
  MoveToOp(int16_t h, int16_t v) : h_(h), v_(v) {}
  void Draw(int16_t dh, int16_t dv) override;
  int16_t h_, v_;
};

class LineToOp : public DrawOp {
 public:
  LineToOp(int16_t h, int16_t v) : h_(h), v_(v) {}
  void Draw(int16_t dh, int16_t dv) override;
  int16_t h_, v_;
};

// Colour, mode, size and pattern operations ignore the offset.
class ForeColorOp : public DrawOp {
 public:
  explicit ForeColorOp(const RGBColor& c) : color_(c) {}
  void Draw(int16_t dh, int16_t dv) override;
  RGBColor color_;
};

class BackColorOp : public DrawOp {
 public:
  explicit BackColorOp(const RGBColor& c) : color_(c) {}
  void Draw(int16_t dh, int16_t dv) override;
  RGBColor color_;
};

class PenModeOp : public DrawOp {
 public:
  explicit PenModeOp(int32_t mode) : mode_(mode) {}
  void Draw(int16_t dh, int16_t dv) override;
  int32_t mode_;
};

class PenSizeOp : public DrawOp {
 public:
  PenSizeOp(int32_t w, int32_t h) : width_(w), height_(h) {}
  void Draw(int16_t dh, int16_t dv) override;
  int32_t width_, height_;
};

class PenPatOp : public DrawOp {
 public:
  explicit PenPatOp(int32_t pattern) : pattern_(pattern) {}
  void Draw(int16_t dh, int16_t dv) override;
  int32_t pattern_;
};

// A bitmap: drawn whole and unscaled with its top-left at (dh, dv), in the
// raster operation of the current pen mode.  It owns the image header and
// the pixels and frees them with BrgFreePicture.
class DibOp : public DrawOp {
 public:
  DibOp(BITMAPINFO* header, void* bits, int32_t spare) : header_(header), bits_(bits), spare_(spare) {}
  ~DibOp() override;
  DibOp(const DibOp&) = delete;
  DibOp& operator=(const DibOp&) = delete;
  void Draw(int16_t dh, int16_t dv) override;
  BITMAPINFO* header_;
  void* bits_;
  int32_t spare_;
};

// A picture: size (the empty size plus 8 per operation pointer), the frame
// given to OpenPicture, the operation count and the operations in recording
// order (a null entry stands for an operation that could not be made).
struct PictureRec {
  int16_t size;
  RECT frame;
  int16_t count;
  DrawOp* ops[1];
};
enum : int16_t {
  kPictureEmptySize = 24,  // the bytes before the first operation pointer
  kPictureOpSize = 8,
};

// Starts recording on the current port and hides the pen; null (one more
// failure) without a current port or memory.
Picture OpenPicture(const RECT* frame);
// Ends the recording and shows the pen again.
void ClosePicture();
// Replays every operation with the offset (destination left - frame left,
// destination top - frame top); no scaling.
void DrawPicture(Picture picture, const RECT* destination);
// Deletes the operations and disposes the handle.
void KillPicture(Picture picture);
// The operations of a picture (its count of them, checked against the
// handle's size); null for none.
DrawOp** TbPictureOps(Picture picture);
int32_t TbPictureOpCount(Picture picture);

// Appends an operation to the recording picture, which then owns it, and
// returns the picture.  When the picture cannot grow it is left as it was
// and the operation is deleted.
Picture TbPictureAddOp(DrawOp* op);
// The recording calls of MoveTo, LineTo, PenMode, PenPat, PenSize,
// RGBForeColor and RGBBackColor; each does nothing unless the current port
// records a picture.
void TbRecordMoveTo(int16_t h, int16_t v);
void TbRecordLineTo(int16_t h, int16_t v);
void TbRecordPenMode(int32_t mode);
void TbRecordPenPat(int32_t pattern);
void TbRecordPenSize(int32_t width, int32_t height);
void TbRecordForeColor(const RGBColor* color);
void TbRecordBackColor(const RGBColor* color);
// Records a bitmap (made with BrgAllocPictureBlock) into the recording
// picture, which then owns it; 1 when the picture took it, 0 when no
// picture is recorded (the image stays the caller's).
int16_t TbRecordDib(BITMAPINFO* header, void* bits, int32_t spare);

// The blocks of an imported picture: its image header with the colour table,
// and its pixel rows.  Zero-filled; null when memory is short or the size is
// negative.
void* BrgAllocPictureBlock(int32_t size);
// Frees both blocks; either may be null.
void BrgFreePicture(void* pixels, void* header);
