// Colour-management services for filters: one kit slot (25) apart from the
// library's own, reached through the host-services table.
#include <cstring>
#include <vector>

#include "color/clrcms.h"
#include "platform/cmskit/cmskit.h"

// Lets filters load a colour profile, correct rows of pixels with it and release it, all in one
// kit slot. Each kit operation first selects that slot, as the kit works on the selected one. A
// profile is loaded before rows are corrected and released afterwards. This function folds kit
// results into the codes 0 to 4, with 4 for whatever has no code of its own.
int ClrCmsMapKitError(int kitResult) {
  switch (kitResult) {
    case 0: return 0;
    case CMSKIT_NO_MEMORY: return 1;
    case CMSKIT_NO_PROFILE: return 2;
    case CMSKIT_BAD_PROFILE: return 3;
    default: return 4;
  }
}

int ClrCmsLoadProfile(LPCSTR fileName) {
  int result = CmsKitSelectSlot(kClrFilterSlot);
  return result != 0 ? result : CmsKitLoadSlotProfile(fileName);
}

int ClrCmsReleaseProfile() {
  int result = CmsKitSelectSlot(kClrFilterSlot);
  if (result != 0) return result;
  // The transform is freed while its slot is still held.
  CmsKitFreeSlotTransform();
  CmsKitReleaseSlot();
  return 0;
}

int ClrCmsCorrectRows(BYTE* destination, const BYTE* source, int width, int rows, int stride) {
  // The filter's numbers are not trusted: a row must hold its pixels.
  if (width < 1 || rows < 1 || !destination || !source) return -1;
  // Computed in 64 bits, since three times a large width would overflow an int.
  const int64_t need = (int64_t)width * 3;
  if (stride == 0) stride = ClrRgbStride(width);
  // Also turns away negative strides.
  if (stride < need) return -1;
  std::vector<BYTE> buffer;
  try {
    buffer.resize((size_t)stride);
  } catch (const std::bad_alloc&) {
    return -3;
  }
  int result = CmsKitSelectSlot(kClrFilterSlot);
  if (result != 0) return result;
  BYTE* b = buffer.data();
  // Input and output share one buffer, with the channel order reversed: the first output channel
  // lands in the pixel's third byte.
  BYTE* in[3] = {b, b + 1, b + 2};
  BYTE* out[3] = {b + 2, b + 1, b};
  for (int y = 0; y < rows; ++y) {
    // Working on a copy leaves the source untouched and lets destination and source be the same
    // rows. Padding bytes travel along with the pixels.
    std::memcpy(b, source + (size_t)y * stride, (size_t)stride);
    result = CmsKitTransformRows(width, in, 3, out, 3);
    // Rows already finished stay in the destination; this one is not written.
    if (result != 0) return result;
    std::memcpy(destination + (size_t)y * stride, b, (size_t)stride);
  }
  return 0;
}

int ClrCmsCalibrateTarget(const BITMAPINFOHEADER* header, const BYTE* pixels, BOOL, BOOL, int, BOOL, int,
                          const ClrCalibrationRect* image, const ClrCalibrationRect*, const ClrCalibrationPoint*,
                          int, LPCSTR profileFileName) {
  if (!profileFileName || !*profileFileName || !header || !pixels || !image) return -1;
  if (image->x1 == image->x0 || image->y1 == image->y0) return -1;
  // A negative height is accepted, as it marks a top-down bitmap.
  if (header->biWidth <= 0 || header->biHeight == 0) return -1;
  // The kit has no builder of profiles from scanned targets.
  return CMSKIT_NOT_AVAILABLE;
}
