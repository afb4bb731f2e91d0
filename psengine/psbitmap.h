// Bitmap images of the PostScript job: colour and grey images converted
// for the plate being printed, 1-bit images over their background, and the
// row writers (hexadecimal and ASCII85).
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "suite/runtime/xform.h"

struct ImageObject;

// outputOptions: images that carry only a name are written as links.
constexpr uint32_t PJ_OUT_IMAGELINKS = 0x100;

// Output modes of a colour or grey image.
enum {
  PS_IMAGE_GREY = 0,        // 8-bit grey rows as they are
  PS_IMAGE_GREY_FROM = 1,   // grey from colour
  PS_IMAGE_PLATE = 2,       // one process plate: 255 - the plate's channel
  PS_IMAGE_CMYK = 3,
  PS_IMAGE_RGB = 4,
};

// Width and height are the object's size in drawing units (the height
// negative); the bounds are left, top, right, bottom in drawing units; the
// transform maps image space to the page.  1 when the image was written
// completely; 0 when it cannot be read (nothing written), a row failed or
// the job was cancelled (the job's abort flag is then set).  With
// outputOptions 0x100 an image that carries only a name is written as its
// link (PsEmitImageLink).
int PsDrawBitmap(PrintJob* job, ImageObject* image, int32_t width, int32_t height, const PsRect* bounds,
                 const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* outline);
// 1-bit images: the background painted with the fill, the clear bits in the
// foreground's colour (set bits are white and leave the background).  Images of other depths are skipped (1).
int PsDrawMonoBitmap(PrintJob* job, ImageObject* image, int32_t width, int32_t height, const PsRect* bounds,
                     const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* foreground);

// An image whose object carries only a name (outputOptions 0x100): the
// image-link comments (name, size, crop box, corners, samples) instead of
// pixels, or the white box on a plate without it.  0.
int PsEmitImageLink(PrintJob* job, ImageObject* image, int32_t width, int32_t height, const PsRect* bounds,
                    const XfMatrix* transform);

// The mode for a row type on the job's current plate.
int PsImageMode(const PrintJob* job, int rowType);
// Converts one row of w pixels of the row type into the mode's bytes
// (w, w, w, 4 w or 3 w).  work holds 4 w + 16 bytes.  0 when a conversion
// fails.
int PsConvertImageRow(PrintJob* job, int mode, int rowType, const uint8_t* row, int w, uint8_t* work,
                      uint8_t* out);

void PsEmitImageRow(PrintJob* job, const uint8_t* bytes, int count, BOOL ascii85, BOOL firstRow, BOOL lastRow);
void PsEmitHex(PrintJob* job, const uint8_t* bytes, int count);
// One ASCII85 stream over the rows of one image (no "z" abbreviation): the
// bytes left over from a row wait for the next; the last row pads them and
// ends the stream with "~>".
void PsEmitAscii85(PrintJob* job, const uint8_t* bytes, int count, BOOL firstRow, BOOL lastRow);
void PsEmitBBoxMatrix(PrintJob* job, const XfMatrix* matrix);
