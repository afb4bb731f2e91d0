// The raster engine draws placed pictures on devices through its hook
// table; UdxStartup fills the device entries here.  One-bit pictures get
// the white uniform fill and the black outline their devices expect.
#include <new>

#include "gdiutils/gdufill.h"
#include "raster/rbhooks.h"
#include "raster/rbimgout.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxraster.h"

namespace {

int32_t DrawBitmap(void* device, int mono, ImageObject* object, int32_t kind, const RECT* imageRect,
                   const XfMatrix* matrix) {
  FillRecord* fill = nullptr;
  OutlineRecord* outline = nullptr;
  if (mono) {
    fill = new (std::nothrow) FillRecord{};
    outline = new (std::nothrow) OutlineRecord{};
    if (!fill || !outline) {
      delete fill;
      delete outline;
      return 201;
    }
    FillSetI16(fill, FILL_OFF_TYPE, FILL_UNIFORM);
    ColourRecord white;
    ClrInitRgbWhite(&white);
    ClrRecordStore(&white, fill->bytes + 4);
    outline->flags = 2;
    outline->width = 254;
    outline->nibStretch = 100;
    XfSetIdentity(&outline->penMatrix);
    ClrInitRgbBlack(&outline->colour);
  }
  const UdxStyle style{fill, outline, nullptr, 0, 0};
  const int32_t result = UdxDrawBitmap(static_cast<UdxDeviceHandle*>(device), &style, object, kind,
                                       imageRect, matrix, imageRect, 0, 0);
  delete fill;
  delete outline;
  return result;
}

int32_t InheritState(void* device, void* newDevice) {
  return static_cast<UdxDeviceHandle*>(device)->InheritState(static_cast<UdxDevice*>(newDevice));
}

// The masked-bitmap strips' row counter: the image output layer's.
int32_t CountSetRows(int32_t firstRow, uint32_t stride, const uint8_t* bits, int32_t width, int32_t height,
                     int32_t firstColumn) {
  if (stride > 0x7FFFFFFFu) return 0;
  return ImgCountSetRows(firstRow, (int)stride, bits, width, height, firstColumn);
}

}  // namespace

void UdxConnectRaster() {
  UdxImageHooks image{};
  image.countSetRows = CountSetRows;
  UdxSetImageHooks(&image);
  RasterOutputHooks hooks = RasterGetOutputHooks();
  hooks.drawBitmap = DrawBitmap;
  hooks.inheritState = InheritState;
  RasterSetOutputHooks(&hooks);
}
