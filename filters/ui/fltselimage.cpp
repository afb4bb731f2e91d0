// The image-area selection dialog (import mode 1): a reduced picture of the
// source in the selection control, and the part of it to import, dragged or
// typed into the fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltdlgids.h"
#include "filters/ui/fltimport.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/selimage.h"
#include "suite/controls/units.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

enum : int {
  kImage = 108, kWidth = 101, kHeight = 102, kLeft = 107, kTop = 106, kUnit = 110, kWhole = 111, kName = 113,
  kBytes = 114, kHelp = 60049,
};
constexpr UNIT_KIND kNumber[] = {UNIT_NUMBER, -1};

// The state of one dialog run. The selection itself is not kept here but in the selection control,
// which is asked for it whenever it is needed. The picture is released by FltSelectImageDialog
// after the dialog has closed.
struct Select {
  FltRequest* r = nullptr;
  int32_t width = 0, height = 0, bits = 0;
  int32_t xRes = 0, yRes = 0;
  RasterBitmap* picture = nullptr;
  bool quiet = false;
};

// The selection into the fields (all but the one being edited) and its
// size in bytes (rows padded to 4 bytes).
void ShowSelection(HWND d, Select* s, int editing = 0) {
  RECT r = {};
  SelImageGetSelection(d, kImage, &r);
  // Both edges belong to the selection, hence the added one: left 10 and right 19 make 10 pixels.
  // The larger edge may be on either side, so a reversed rectangle measures the same.
  const int32_t w = (r.right > r.left ? r.right - r.left : r.left - r.right) + 1;
  const int32_t h = (r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom) + 1;
  // Keeps SelectProc from treating these writes as typed values and sending them back to the
  // control.
  s->quiet = true;
  if (editing != kWidth) NbxSetValue(d, kWidth, w, UNIT_NUMBER);
  if (editing != kHeight) NbxSetValue(d, kHeight, h, UNIT_NUMBER);
  if (editing != kLeft) NbxSetValue(d, kLeft, r.left, UNIT_NUMBER);
  if (editing != kTop) NbxSetValue(d, kTop, r.top, UNIT_NUMBER);
  s->quiet = false;
  const uint64_t bytes = FltSelectionBytes(s->bits, w, h);
  char number[32], text[96];
  // The formatter takes 32 bits, so larger sizes are shown as the highest 32-bit value.
  FltFormatThousands((uint32_t)(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes), number, sizeof number);
  std::snprintf(text, sizeof text, "%s %s", number, RtLoadString(kTxtBytes));
  SetDlgItemTextA(d, kBytes, text);
}

// The picture of a memory import as a 24-bit raster bitmap.
RasterBitmap* PictureOf(const FltRequest* q) {
  // Width and height are read from byte offsets 8 and 12 of the block. Null comes back when there
  // is no block, a side is not positive, or the preview or bitmap cannot be made; otherwise the
  // caller owns the new bitmap.
  const uint8_t* header = (const uint8_t*)q->bits;
  if (!header) return nullptr;
  int32_t w, h;
  std::memcpy(&w, header + 8, 4);
  std::memcpy(&h, header + 12, 4);
  if (w <= 0 || h <= 0) return nullptr;
  FltPreviewPicture full = FltMakePreview(q, (size_t)FltResultSize(q), w, h);
  if (full.width <= 0) return nullptr;
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, full.width, full.height, 0, 0);
  if (!b) return nullptr;
  // The preview's rows run from the top, the bitmap's from the bottom.
  const uint32_t from = ((uint32_t)full.width * 3 + 3) & ~3u;
  // A preview row takes its three bytes per pixel rounded up to a multiple of four, so 5 pixels
  // take 16 bytes. The bitmap has its own stride, so only the pixel bytes are copied. In a picture
  // 100 rows high, row 0 lands in row 99.
  for (int32_t y = 0; y < full.height; ++y)
    std::memcpy(b->bits + (size_t)(full.height - 1 - y) * b->stride, full.bgr.data() + (size_t)y * from,
                (size_t)full.width * 3);
  return b;
}

// Opens the source and runs an import just to get the picture, then fills the dialog. False means
// that opening, preparing or importing failed. A missing picture does not count as failure: the
// control is then given a null one.
bool Init(HWND d, Select* s) {
  FltRequest* r = s->r;
  r->flags = (r->flags & ~(uint32_t)FLT_REQ_NO_DIALOG) | 0x800000;
  if (!FltOpenSource(r)) return false;
  // Size and depth are copied as soon as the source is open, before the import steps work on the
  // same request. The field limits and the byte count rest on these copies.
  s->width = r->width;
  s->height = r->height;
  s->bits = r->bitsPerPixel;
  s->xRes = r->xResolution < 10 ? 11811024 : r->xResolution;
  s->yRes = r->yResolution < 10 ? 11811024 : r->yResolution;
  if (r->formatId == 0x304) r->page = 1;
  // The flag cleared for opening is set for the import steps, and it remains set in the request
  // afterwards.
  r->flags |= FLT_REQ_NO_DIALOG;
  if (!FltPrepareImport(r) || !FltImport(r)) return false;
  s->picture = PictureOf(r);
  // PictureOf has made its own copy by now, so the imported block can go. Clearing the pointer
  // before FltEndImport keeps the request from carrying a freed address.
  std::free(r->bits);
  r->bits = nullptr;
  FltEndImport(r);
  char name[64];
  FltShortenPath(r->fileName, name, sizeof name, 30);
  SetDlgItemTextA(d, kName, name);
  const struct { int id; double lo, hi; } fields[4] = {
      {kWidth, 20, (double)s->width}, {kHeight, 20, (double)s->height},
      {kLeft, 0, (double)s->width}, {kTop, 0, (double)s->height}};
  for (const auto& f : fields) {
    NbxAttach(d, f.id, 16, 0, 0, 0, nullptr);
    // The fields start at their lower limits, but ShowSelection replaces these with the real
    // selection at the end of Init.
    NbxSetup(d, f.id, f.lo, f.hi, f.lo, kNumber, UNIT_NUMBER, 0.0, 1.0, UNIT_NUMBER);
  }
  if (const UNIT_KIND* units = UnitGetKindList(2)) UnitFillControl(d, kUnit, units, 9);
  SendDlgItemMessageA(d, kUnit, CB_SETCURSEL, 5, 0);
  // The control gets the source's full size along with the reduced picture, so selections count in
  // source pixels. This has to precede ShowSelection, which reads the selection back.
  SelImageSetImage(d, kImage, s->picture, s->width, s->height, 0, 0, (RasterDisplay*)FltStartupDisplay());
  ShowSelection(d, s);
  return true;
}

INT_PTR CALLBACK SelectProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  Select* s = reinterpret_cast<Select*>(GetWindowLongPtrA(d, DWLP_USER));
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<Select*>(lParam);
    SetWindowLongPtrA(d, DWLP_USER, lParam);
    // A source that does not open or import closes the dialog as cancelled.
    if (!Init(d, s)) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  if (!s) return FALSE;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kWidth || id == kHeight || id == kLeft || id == kTop) && code >= 15 && code <= 17) {
      if (s->quiet) return TRUE;
      const int v = (int)NbxGetValue(d, id, UNIT_NUMBER);
      // The typed value goes to the control first, and ShowSelection then reads the outcome back
      // into the other fields. The field being edited is skipped so that the text is not replaced
      // while the user types.
      if (id == kWidth) SelImageSetSelWidth(d, kImage, v);
      if (id == kHeight) SelImageSetSelHeight(d, kImage, v);
      if (id == kLeft) SelImageSetSelLeft(d, kImage, v);
      if (id == kTop) SelImageSetSelTop(d, kImage, v);
      ShowSelection(d, s, id);
      return TRUE;
    }
    switch (id) {
      case kWhole:
        SelImageSetSelLeft(d, kImage, 0);
        SelImageSetSelTop(d, kImage, 0);
        SelImageSetSelWidth(d, kImage, s->width);
        SelImageSetSelHeight(d, kImage, s->height);
        ShowSelection(d, s);
        return TRUE;
      // Every command from the control refreshes the fields, whatever its notification code, so
      // they follow a drag.
      case kImage: ShowSelection(d, s); return TRUE;
      case kHelp: FltHelpTopic(d, 36300); return TRUE;
      case IDOK: {
        RECT r = {};
        SelImageGetSelection(d, kImage, &r);
        // The edges are stored as the control reports them, with right and bottom inside the
        // selection, as ShowSelection counts them.
        s->r->rect[0] = r.left, s->r->rect[1] = r.top, s->r->rect[2] = r.right, s->r->rect[3] = r.bottom;
        EndDialog(d, IDOK);
        return TRUE;
      }
      case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
    }
    return FALSE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) {
    FltDialogHelp(d, message, wParam, lParam, kDlgSelectImage);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Each row is rounded up to whole 32-bit units. At 24 bits, 10 pixels are 240 bits, which take 8
// units or 32 bytes, so 5 rows need 160 bytes. The 64-bit arithmetic keeps large products intact
// for the caller to cap, and a value of zero or less gives 0.
uint64_t FltSelectionBytes(int32_t bits, int64_t width, int64_t height) {
  if (bits <= 0 || width <= 0 || height <= 0) return 0;
  return ((uint64_t)width * (uint64_t)bits + 31) / 32 * 4 * (uint64_t)height;
}

int32_t FltSelectImageDialog(FltRequest* r, HWND owner) {
  if (!r) return 0;
  // The control's class must exist before the dialog template is loaded, and it can be removed
  // only once the dialog is gone.
  SelImageRegister(RtResourceInstance());
  Select s;
  s.r = r;
  INT_PTR answer =
      DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kDlgSelectImage), owner, SelectProc, (LPARAM)&s);
  SelImageUnregister(RtResourceInstance());
  // Freed only after the dialog has closed, since the control was given this bitmap to show.
  RasterFreeBitmap(s.picture);
  return answer == IDOK ? 1 : 0;
}
