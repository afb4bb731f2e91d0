// The paint area's class and the loading of the two paint-area pictures.
#include "color/ui/paintarea.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "color/palctx.h"
#include "color/ui/clrdlg.h"
#include "color/ui/clrui.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbdraw.h"
#include "raster/rbnib.h"
#include "color/ui/winstate.h"
#include "platform/kernel/globalmem.h"
#include "suite/runtime/waitcur.h"

namespace {

// Fills the picture white and scales onto it the part of the image, from
// its top-left corner, that has the picture's proportions.
void ScaleOnto(RasterBitmap* picture, const RasterBitmap* image) {
  std::memset(picture->bits, 255, picture->imageSize);
  int W = picture->width, H = picture->height, w = image->width, h = image->height;
  int srcW, srcH;
  // The quotient is a whole number, so the first branch needs an image at least twice as wide as
  // it is high; 300 by 200 gives 1 and takes the other. For a 100 by 20 picture and a 400 by 100
  // image, srcW is 400 and srcH is 20 * 400 / 100 = 80, so the blit starts at stored row 100 - 80
  // = 20.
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

// The path kept in the context is the starting point. With ask set, the user chooses a file and
// hears of a read error; without it, a failure only returns 0. On failure the picture keeps its
// old contents, because it is touched only after the read succeeds.
int Load(PaletteContext* context, HWND window, RasterBitmap* picture, bool rollup, int ask) {
  if (!context || !picture) return 0;
  char path[MAX_PATH] = "";
  if (rollup)
    PalGetRollupPaintAreaPath(context, path, sizeof path);
  else
    PalGetPaintAreaPath(context, path, sizeof path);
  if (ask && !PalFileChoosePicture(window, path)) return 0;
  RasterBitmap* image = nullptr;
  int code = BmpRead(path, &image);
  if (code != BMP_READ_OK) {
    if (ask) PalFileReportError(window, path, code);
    return 0;
  }
  ScaleOnto(picture, image);
  RasterFreeBitmap(image);
  return 1;
}

}  // namespace

namespace {

// One record per window, held in a global memory block that stays locked from WM_CREATE to
// WM_DESTROY so that the stored pointer remains valid.
struct PaintAreaState {
  HINSTANCE instance;
  HWND window;
  HCURSOR pickCursor, brushCursor, dragCursor;
  RasterDisplay* display;
  RasterContext* raster;
  RasterBitmap* picture;  // the context's
  PaletteContext* context;
  int16_t brushSize, brushLevel, brushMix;
  int setUp, painted;
  int skipFirstMove;
  int tool;
  // Client size plus one each way, used for the bitmap's size and the logical extents of the
  // mapping.
  int width, height;
  ColourRecord current;
  POINT press;
};

// Null before WM_CREATE has stored a record and after WM_DESTROY has cleared it, so callers test
// the result.
PaintAreaState* StateOf(HWND window) { return static_cast<PaintAreaState*>(ClrUiWindowState(window, 4)); }
PaintAreaState* StateOf(HWND dialog, int id) { return StateOf(GetDlgItem(dialog, id)); }

// A nib takes its size, level and mix when created, so a change to one of them means building a
// new nib. Before setup there is no raster context and the values simply wait in the state. If
// creation fails, the old nib stays in use.
void NewNib(PaintAreaState* s) {
  if (!s->raster) return;
  ColourRecord colour = s->current;
  // The replacement keeps the colour of the nib in use, which may differ from the current colour
  // until the next button press; the current colour serves when there is no nib or it reports no
  // colour model.
  if (BrushNib* old = RasterGetContextNib(s->raster)) RasterGetNibColour(&colour, old);
  if (colour.model == CLR_MODEL_NONE) colour = s->current;
  BrushNib* nib = RasterCreateNib(s->brushSize, 0, 100, 0, s->brushLevel, s->brushMix, 3, &colour, nullptr);
  if (!nib) return;
  BrushNib* previous = RasterSetContextNib(s->raster, nib);
  if (previous) RasterFreeNib(previous);
}

void FreeState(PaintAreaState* s) {
  if (s->raster) RasterFreeContext(s->raster);
  for (HCURSOR c : {s->pickCursor, s->brushCursor, s->dragCursor})
    if (c) DestroyCursor(c);
  // The handle is looked up from the record's own address, and nothing in the record may be read
  // once the block is freed. The picture is left alone because the context owns it.
  HGLOBAL block = GlobalHandle(s);
  s->~PaintAreaState();
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

void Stamp(PaintAreaState* s, int x, int y) {
  RasterStampNib(s->raster, s->picture, x, y);
  // No background erase is asked for, since painting redraws the whole picture over the old one.
  InvalidateRect(s->window, nullptr, FALSE);
}

ColourRecord AsRgb(const ColourRecord* colour) {
  // Starting from a copy means that whatever the conversion does not write keeps the source's
  // value.
  ColourRecord out = *colour;
  ClrConvert(&out, CLR_MODEL_RGB, colour);
  return out;
}

void Fill(PaintAreaState* s, const ColourRecord& colour) {
  if (!s->picture || !s->raster) return;
  RasterFillRect(s->raster, s->picture, 0, 0, s->width, s->height, &colour);
}

LRESULT CALLBACK PaintAreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    // If allocation fails the window is still created, but without state: its messages go to the
    // default procedure and the PaintArea functions report 0 or null.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PaintAreaState));
    void* address = block ? GlobalLock(block) : nullptr;
    if (address) {
      PaintAreaState* s = new (address) PaintAreaState{};
      s->window = hwnd;
      s->brushSize = 25;
      s->brushLevel = 100;
      s->brushMix = 50;
      s->tool = kPaintAreaBrush;
      s->current.model = CLR_MODEL_RGB;
      s->current.paletteType = PAL_TYPE_CUSTOM;
      ClrUiStoreWindowState(hwnd, 4, s);
    } else if (block) {
      GlobalFree(block);
    }
    return 0;
  }
  PaintAreaState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
  // The casts keep the sign. While the mouse is captured, a point left of the window arrives as
  // 0xFFFB and must read as -5, not 65531.
  int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY:
      // The parent is told first, while the state can still be queried. The stored pointer is then
      // cleared before the block is freed, so later messages find no state.
      SendMessageA(GetParent(hwnd), PAN_DESTROYED, 0, 0);
      ClrUiStoreWindowState(hwnd, 4, nullptr);
      FreeState(s);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (s->setUp && s->picture && s->display) {
        RECT client;
        GetClientRect(hwnd, &client);
        RECT destination = {0, 0, client.right - 1, client.bottom - 1};
        RasterDrawBitmapToDC(s->display, dc, s->picture, &destination, nullptr);
        s->painted = 1;
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (!s->picture) return 0;
      if (s->tool == kPaintAreaBrush) {
        ColourRecord previous{};
        // The nib gets the current colour only here, at the start of a stroke; the moves that
        // follow stamp with whatever the nib holds.
        RasterSwapNibColour(&previous, RasterGetContextNib(s->raster), &s->current);
        Stamp(s, x, y);
      } else {
        ColourRecord picked{};
        if (RasterGetPixel(&picked, s->raster, s->picture, x, y)) s->current = picked;
        // Posted rather than sent, so the parent handles it after this press has been fully
        // processed. It goes out even when no pixel could be read, in which case the current
        // colour is unchanged.
        PostMessageA(GetParent(hwnd), PAN_PICKED, WPARAM(GetDlgCtrlID(hwnd)), 0);
        s->press = POINT{x, y};
        // Capture brings the button release here even when the pointer has left the window, which
        // is what makes dragging a colour out possible.
        SetCapture(hwnd);
      }
      return 0;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && s->picture) {
        if (s->tool == kPaintAreaBrush) {
          // Setup arms this flag, so the first move with the button down after it leaves no stamp.
          if (s->skipFirstMove)
            s->skipFirstMove = 0;
          else
            Stamp(s, x, y);
          if (s->brushCursor) SetCursor(s->brushCursor);
        } else if (s->dragCursor) {
          SetCursor(s->dragCursor);
        }
      } else {
        HCURSOR c = s->tool == kPaintAreaBrush ? s->brushCursor : s->pickCursor;
        if (c) SetCursor(c);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tool == kPaintAreaPick) {
        if (GetCapture() == hwnd) ReleaseCapture();
        // A release on the very point of the press is a plain click, already reported by
        // PAN_PICKED. A difference of one pixel counts as a drop, reported in screen coordinates.
        if (x != s->press.x || y != s->press.y) {
          POINT screen = {x, y};
          ClientToScreen(hwnd, &screen);
          SendMessageA(GetParent(hwnd), PAN_DROP, WPARAM(screen.x), LPARAM(screen.y));
        }
      }
      return 0;
    case PAM_FILL:
      // A null lParam means fill with the current colour.
      Fill(s, lParam ? AsRgb(reinterpret_cast<const ColourRecord*>(lParam)) : s->current);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case PAM_SCATTERPALETTE: {
      if (!s->picture || !s->context) return 0;
      ColourRecord white{};
      white.model = CLR_MODEL_RGB;
      white.c[0] = white.c[1] = white.c[2] = 255;
      Fill(s, white);
      RtWaitCursorBegin();
      int n = PalGetCount(s->context, PAL_TYPE_CUSTOM);
      for (int i = 0; i < n; ++i) {
        ColourRecord colour{};
        if (!PalGetEntry(s->context, PAL_TYPE_CUSTOM, i, &colour, nullptr, 0)) continue;
        // The mask and shift give 0 to 511, and the remainder brings that onto the picture: 511 on
        // a 200-pixel width lands at 111.
        int rx = (std::rand() & 0x7FFF) >> 6, ry = (std::rand() & 0x7FFF) >> 6;
        ColourRecord previous{};
        RasterSwapNibColour(&previous, RasterGetContextNib(s->raster), &colour);
        RasterStampNib(s->raster, s->picture, rx % s->picture->width, ry % s->picture->height);
        if (i % 20 == 19) RtWaitCursorStep();
      }
      RtWaitCursorEnd();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case PAM_GETCOLOUR:
      if (lParam) *reinterpret_cast<ColourRecord*>(lParam) = s->current;
      return 0;
    case PAM_SETCOLOUR:
      if (lParam) s->current = AsRgb(reinterpret_cast<const ColourRecord*>(lParam));
      return 0;
    case PAM_GETTOOL: return s->tool;
    case PAM_SETTOOL: s->tool = int(wParam); return 0;
    case PAM_SETBRUSHMIX: s->brushMix = int16_t(wParam); NewNib(s); return 0;
    case PAM_GETBRUSHMIX: return s->brushMix;
    case PAM_SETBRUSHSIZE: s->brushSize = int16_t(wParam); NewNib(s); return 0;
    case PAM_GETBRUSHSIZE: return s->brushSize;
    case PAM_SETBRUSHLEVEL: s->brushLevel = int16_t(wParam); NewNib(s); return 0;
    case PAM_GETBRUSHLEVEL: return s->brushLevel;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

BOOL PaintAreaRegister(HINSTANCE instance) {
  return ClrUiRegisterWindowClass(instance, CLRUI_PAINTAREA_CLASS, PaintAreaProc, 8);
}

void PaintAreaUnregister(HINSTANCE instance) { UnregisterClassA(CLRUI_PAINTAREA_CLASS, instance); }

// May be called again for the same window: the picture and raster context are replaced, the
// cursors are kept. The picture must exist before the mapping, which uses its size, and the
// context before the nib.
int PaintAreaSetup(HWND dialog, int id, HINSTANCE instance, PaletteContext* context, BOOL rollup) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s || !context) return 0;
  s->setUp = 1;
  s->skipFirstMove = 1;
  s->instance = instance;
  s->context = context;
  s->display = static_cast<RasterDisplay*>(context->displayRecord);
  RECT client;
  GetClientRect(s->window, &client);
  s->width = client.right + 1;
  s->height = client.bottom + 1;
  // The dialog and the roll-up each have their own picture in the context, and a picture left from
  // an earlier setup is freed first.
  RasterBitmap** slot = rollup ? &context->uiRollupPicture : &context->uiDialogPicture;
  if (*slot) RasterFreeBitmap(*slot);
  *slot = RasterCreateBitmap(RASTER_RGB, s->width, s->height, 0, 0);
  s->picture = *slot;
  if (!s->picture) return 0;
  // The load result below is ignored, so the area stays white when no stored picture can be read.
  std::memset(s->picture->bits, 255, s->picture->imageSize);
  if (rollup)
    PaintAreaLoadRollupPicture(context, nullptr, 0);
  else
    PaintAreaLoadPicture(context, nullptr, 0);
  if (!s->pickCursor) s->pickCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kClrUiPickCursor));
  if (!s->brushCursor) s->brushCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kClrUiBrushCursor));
  if (!s->dragCursor) s->dragCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kClrUiHandleCursor));
  if (s->raster) RasterFreeContext(s->raster);
  s->raster = RasterCreateContext();
  if (s->raster) {
    // Window y grows downwards: logical (0, 0) is the picture's top row.
    RasterSetMapping(s->raster, s->width, s->height, s->picture->width, -s->picture->height);
    // With height 101 the origin is row 100, the last stored and topmost row; as y grows to 100
    // the negative extent leads down to row 0.
    RasterPoint origin = {0, s->height - 1};
    RasterSetBitmapOrigin(nullptr, s->raster, &origin);
    NewNib(s);
  }
  // With a class cursor the system would restore it on mouse moves and fight the SetCursor calls
  // in WM_MOUSEMOVE. This changes the class, so it affects every window of it.
  SetClassLongPtrA(s->window, GCLP_HCURSOR, 0);
  return 1;
}

int PaintAreaSetTool(HWND dialog, int id, int tool) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s) return 0;
  s->tool = tool;
  return 1;
}

int PaintAreaGetTool(HWND dialog, int id) {
  PaintAreaState* s = StateOf(dialog, id);
  return s ? s->tool : 0;
}

namespace {

// The member pointer lets the three setters share one path: store the value, narrowed to 16 bits,
// then rebuild the nib.
int SetBrush(HWND dialog, int id, int16_t PaintAreaState::*field, int value) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s) return 0;
  s->*field = int16_t(value);
  NewNib(s);
  return 1;
}

}  // namespace

int PaintAreaSetBrushSize(HWND dialog, int id, int value) { return SetBrush(dialog, id, &PaintAreaState::brushSize, value); }
int PaintAreaSetBrushLevel(HWND dialog, int id, int value) { return SetBrush(dialog, id, &PaintAreaState::brushLevel, value); }
int PaintAreaSetBrushMix(HWND dialog, int id, int value) { return SetBrush(dialog, id, &PaintAreaState::brushMix, value); }

int PaintAreaInvalidate(HWND dialog, int id) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s) return 0;
  return InvalidateRect(s->window, nullptr, FALSE);
}

// Stretches the whole bitmap over the picture without keeping its proportions, unlike loading from
// a file.
int PaintAreaCopyPicture(HWND dialog, int id, const RasterBitmap* bitmap) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s || !s->picture || !bitmap) return 0;
  RasterBlit(nullptr, s->picture, 0, 0, s->picture->width, s->picture->height, bitmap, 0, 0, bitmap->width,
             bitmap->height, RASTER_OP_COPY);
  InvalidateRect(s->window, nullptr, FALSE);
  return 1;
}

// The context keeps ownership, and the pointer goes stale when setup next replaces the picture.
RasterBitmap* PaintAreaGetPicture(HWND dialog, int id) {
  PaintAreaState* s = StateOf(dialog, id);
  return s ? s->picture : nullptr;
}

void PaintAreaGetColour(HWND dialog, int id, ColourRecord* out) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s) {
    *out = ColourRecord{};
    out->paletteType = PAL_TYPE_CUSTOM;
    return;
  }
  *out = s->current;
}

int PaintAreaSetColour(HWND dialog, int id, const ColourRecord* colour) {
  PaintAreaState* s = StateOf(dialog, id);
  if (!s) return 0;
  // The nib is not touched, so the colour shows from the next button press with the brush.
  s->current = AsRgb(colour);
  return 1;
}

// Setup must have created the picture, otherwise this returns 0. Nothing is repainted here; a
// caller with a visible window follows up with PaintAreaInvalidate.
int PaintAreaLoadPicture(PaletteContext* context, HWND window, int ask) {
  return Load(context, window, context ? context->uiDialogPicture : nullptr, false, ask);
}

int PaintAreaLoadRollupPicture(PaletteContext* context, HWND window, int ask) {
  return Load(context, window, context ? context->uiRollupPicture : nullptr, true, ask);
}
