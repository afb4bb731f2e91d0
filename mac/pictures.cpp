/*
 * Drawing calls become heap objects whose pointers are stored in a growing handle, and replay runs
 * them in order through the same pen and colour calls that recorded them. The TbRecord functions
 * build an operation and pass it to TbPictureAddOp, which extends the picture held in the current
 * port's picSave. Because replay uses the recording calls, pen, colour and line operations
 * replayed while another picture is open are recorded into that one as well. The operations live
 * until KillPicture deletes them.
 */
#include "mac/pictures.h"

#include <cstddef>
#include <new>

#include "mac/memory.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "platform/gdi/wingdi.h"

// TbPictureOps and the size sums use these constants instead of the struct, so a changed field or
// pointer width must stop the build.
static_assert(offsetof(PictureRec, ops) == kPictureEmptySize, "operation pointers follow the header");
static_assert(sizeof(DrawOp*) == kPictureOpSize, "one pointer per operation");

void MoveToOp::Draw(int16_t dh, int16_t dv) { MoveTo(h_ + dh, v_ + dv); }
void LineToOp::Draw(int16_t dh, int16_t dv) { LineTo(h_ + dh, v_ + dv); }
void ForeColorOp::Draw(int16_t, int16_t) { RGBForeColor(&color_); }
void BackColorOp::Draw(int16_t, int16_t) { RGBBackColor(&color_); }
void PenModeOp::Draw(int16_t, int16_t) { PenMode((int16_t)mode_); }
void PenSizeOp::Draw(int16_t, int16_t) { PenSize(width_, height_); }

void PenPatOp::Draw(int16_t, int16_t) {
  Pattern p = pattern_;
  PenPat(&p);
}

DibOp::~DibOp() { BrgFreePicture(bits_, header_); }

void DibOp::Draw(int16_t dh, int16_t dv) {
  GrafPort* port = TbCurrentPort();
  if (!port) return;
  if (!header_ || !bits_) {
    TbQDFail();
    return;
  }
  LONG width = header_->bmiHeader.biWidth;
  LONG height = header_->bmiHeader.biHeight;
  // INT32_MIN is refused because its negation below would overflow. Other negative heights mean
  // top-down rows and are valid.
  if (width <= 0 || height == 0 || height == INT32_MIN) {
    TbQDFail();
    return;
  }
  if (height < 0) height = -height;
  int result = StretchDIBits(TbCurrentDC(), dh, dv, width, height, 0, 0, width, height, bits_, header_,
                             DIB_RGB_COLORS, TbCopyModeToRop(port->pnMode));
  if (result == 0 || result == (int)GDI_ERROR) TbQDFail();
}

int32_t TbPictureOpCount(Picture picture) {
  if (!picture || !*picture) return 0;
  int32_t count = (*picture)->count;
  // The block may hold fewer pointers than the count claims: 40 bytes leave room for (40 - 24) / 8
  // = 2, so a count of 5 is cut to 2.
  int32_t room = (TbHandleSize((Handle)picture) - kPictureEmptySize) / kPictureOpSize;
  if (count < 0 || room < 0) return 0;
  return count < room ? count : room;
}

DrawOp** TbPictureOps(Picture picture) {
  if (!picture || !*picture) return nullptr;
  return reinterpret_cast<DrawOp**>(reinterpret_cast<char*>(*picture) + kPictureEmptySize);
}

Picture OpenPicture(const RECT* frame) {
  GrafPort* port = TbCurrentPort();
  Handle h = nullptr;
  if (!port || NewHandleClear(kPictureEmptySize, &h) != noErr || !h) {
    TbQDFail();
    return nullptr;
  }
  Picture picture = (Picture)h;
  (*picture)->size = kPictureEmptySize;
  // A null frame leaves the zeros of the cleared handle, so replay is then offset by the
  // destination's own left and top.
  if (frame) (*picture)->frame = *frame;
  (*picture)->count = 0;
  HidePen();
  port->picSave = picture;
  return picture;
}

void ClosePicture() {
  GrafPort* port = TbCurrentPort();
  // Returning early without a recording keeps ShowPen paired with the HidePen of OpenPicture.
  if (!port || !port->picSave) return;
  port->picSave = nullptr;
  ShowPen();
}

void DrawPicture(Picture picture, const RECT* destination) {
  if (!picture || !*picture || !destination) return;
  // With a frame left of 10 and a destination left of 110, dh is 100 and a point recorded at 15
  // replays at 115.
  int16_t dh = (int16_t)(destination->left - (*picture)->frame.left);
  int16_t dv = (int16_t)(destination->top - (*picture)->frame.top);
  int32_t count = TbPictureOpCount(picture);
  for (int32_t i = 0; i < count; ++i) {
    // Re-read the operations each time: replaying never changes the
    // picture, but the address of its block is only valid between calls.
    DrawOp* op = TbPictureOps(picture)[i];
    if (op) op->Draw(dh, dv);
  }
}

void KillPicture(Picture picture) {
  if (!picture) return;
  GrafPort* port = TbCurrentPort();
  // Closing first keeps the port from holding a disposed picture and brings the pen back.
  if (port && port->picSave == picture) ClosePicture();
  int32_t count = TbPictureOpCount(picture);
  DrawOp** ops = TbPictureOps(picture);
  for (int32_t i = 0; i < count; ++i) delete ops[i];
  DisposeHandle((Handle)picture);
}

Picture TbPictureAddOp(DrawOp* op) {
  GrafPort* port = TbCurrentPort();
  Picture picture = port ? port->picSave : nullptr;
  if (!picture) {
    delete op;
    return nullptr;
  }
  int32_t count = TbPictureOpCount(picture);
  int32_t size = kPictureEmptySize + (count + 1) * kPictureOpSize;
  // The size field has 16 bits, which limits a picture to 4092 operations: 24 + 4092 x 8 = 32760,
  // and one more would pass 32767.
  if (size > 0x7FFF || SetHandleSize((Handle)picture, size) != noErr) {
    delete op;
    return picture;
  }
  (*picture)->size = (int16_t)size;
  // The address is fetched after the resize, since growing the handle may move its block.
  TbPictureOps(picture)[count] = op;
  (*picture)->count = (int16_t)(count + 1);
  return picture;
}

namespace {

bool RecordingPicture() {
  GrafPort* port = TbCurrentPort();
  return port && port->picSave;
}

}  // namespace

void TbRecordMoveTo(int16_t h, int16_t v) {
  if (RecordingPicture()) TbPictureAddOp(new (std::nothrow) MoveToOp(h, v));
}

void TbRecordLineTo(int16_t h, int16_t v) {
  if (RecordingPicture()) TbPictureAddOp(new (std::nothrow) LineToOp(h, v));
}

void TbRecordPenMode(int32_t mode) {
  if (RecordingPicture()) TbPictureAddOp(new (std::nothrow) PenModeOp(mode));
}

void TbRecordPenPat(int32_t pattern) {
  if (RecordingPicture()) TbPictureAddOp(new (std::nothrow) PenPatOp(pattern));
}

void TbRecordPenSize(int32_t width, int32_t height) {
  if (RecordingPicture()) TbPictureAddOp(new (std::nothrow) PenSizeOp(width, height));
}

void TbRecordForeColor(const RGBColor* color) {
  if (RecordingPicture() && color) TbPictureAddOp(new (std::nothrow) ForeColorOp(*color));
}

void TbRecordBackColor(const RGBColor* color) {
  if (RecordingPicture() && color) TbPictureAddOp(new (std::nothrow) BackColorOp(*color));
}

int16_t TbRecordDib(BITMAPINFO* header, void* bits, int32_t spare) {
  if (!RecordingPicture()) return 0;
  DibOp* op = new (std::nothrow) DibOp(header, bits, spare);
  // The picture owns the image from here on: without an operation to hold
  // it, it is freed now rather than lost.
  if (!op) BrgFreePicture(bits, header);
  TbPictureAddOp(op);
  // Also the answer when memory ran short and the image was freed, so the caller must not free it
  // after a 1.
  return 1;
}

void* BrgAllocPictureBlock(int32_t size) {
  Ptr p = nullptr;
  if (size < 0 || NewPtrClear(size, &p) != noErr) return nullptr;
  return p;
}

void BrgFreePicture(void* pixels, void* header) {
  if (pixels) DisposePtr(static_cast<Ptr>(pixels));
  if (header) DisposePtr(static_cast<Ptr>(header));
}
