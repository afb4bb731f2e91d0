// The import dialog's pieces shared with its follow-up dialogs and tests.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/fltmanager.h"
#include "platform/base/windef.h"

// A preview: the imported picture scaled into an area keeping its
// proportions, 24-bit rows (blue, green, red, padded to 4 bytes), top row
// first, at (x, y) inside the area.
struct FltPreviewPicture {
  int32_t width = 0, height = 0;
  int32_t x = 0, y = 0;
  std::vector<uint8_t> bgr;
};
// The picture of a finished memory import (the request's bits, a block of
// blockSize bytes, and its palette) scaled into areaWidth x areaHeight;
// empty when the request holds none or the header's rows do not fit the
// block.
FltPreviewPicture FltMakePreview(const FltRequest* request, size_t blockSize, int32_t areaWidth,
                                 int32_t areaHeight);
// The preview's progress callback: 0 (cancel) when Escape or the page's
// Cancel waits in the queue; otherwise the progress bar follows.
int32_t FltImportProgress(int32_t progress, uint32_t user);

// The image-area selection (mode 1, template 24842): 1 for OK with the
// selection in the request's rectangle.
int32_t FltSelectImageDialog(FltRequest* request, HWND owner);
// The bytes of a selection: rows of (width x bits) padded to 4 bytes.
uint64_t FltSelectionBytes(int32_t bitsPerPixel, int64_t width, int64_t height);
// The resample dialog (mode 2, template 24843) on an open source: 1 for OK
// with the new size in the rectangle and the resolutions in the request.
int32_t FltResampleDialog(FltRequest* request, HWND owner);
