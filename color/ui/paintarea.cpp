// The paint area's class and the loading of the two paint-area pictures.
#include "color/ui/paintarea.h"

#include <algorithm>
#include <cstring>

#include "color/palctx.h"
#include "color/ui/clrui.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"

namespace {

// Fills the picture white and scales onto it the part of the image, from
// its top-left corner, that has the picture's proportions.
void ScaleOnto(RasterBitmap* picture, const RasterBitmap* image) {
  std::memset(picture->bits, 255, picture->imageSize);
  int W = picture->width, H = picture->height, w = image->width, h = image->height;
  int srcW, srcH;
  if (h > 0 && w / h > 1) {
    srcW = w;
    srcH = W ? int(int64_t(H) * w / W) : h;
  } else {
    srcW = H ? int(int64_t(W) * h / H) : w;
    srcH = h;
  }
  // Only the part inside the image is taken.
  srcW = std::max(1, std::min(srcW, w));
  srcH = std::max(1, std::min(srcH, h));
  // Rows are stored bottom-up: the image's top rows are its last ones.
  RasterBlit(nullptr, picture, 0, 0, W, H, image, 0, h - srcH, srcW, srcH, RASTER_OP_COPY);
}

int Load(PaletteContext* context, RasterBitmap* picture, bool rollup, int ask) {
  if (!context || !picture || ask) return 0;
  char path[MAX_PATH] = "";
  if (rollup)
    PalGetRollupPaintAreaPath(context, path, sizeof path);
  else
    PalGetPaintAreaPath(context, path, sizeof path);
  RasterBitmap* image = nullptr;
  if (BmpRead(path, &image) != BMP_READ_OK) return 0;
  ScaleOnto(picture, image);
  RasterFreeBitmap(image);
  return 1;
}

}  // namespace

BOOL PaintAreaRegister(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcA;
  wc.cbWndExtra = 8;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = CLRUI_PAINTAREA_CLASS;
  return RegisterClassA(&wc) != 0;
}

void PaintAreaUnregister(HINSTANCE instance) { UnregisterClassA(CLRUI_PAINTAREA_CLASS, instance); }

int PaintAreaLoadPicture(PaletteContext* context, HWND window, int ask) {
  return Load(context, context ? context->uiDialogPicture : nullptr, false, ask);
}

int PaintAreaLoadRollupPicture(PaletteContext* context, HWND window, int ask) {
  return Load(context, context ? context->uiRollupPicture : nullptr, true, ask);
}
