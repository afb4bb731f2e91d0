// The preview's sheet: every item of the current sheet placed in its cell,
// each page rendered once through the client's page callback into a bitmap
// kept in the job's page entry (per mode and plate), and stretched into
// place; placeholders with diagonals while page images are off.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/profile.h"
#include "platform/user/winuser.h"
#include "printman/loop/pmprint.h"
#include "printman/loop/pmroute.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/ui/pvctrl.h"
#include "printman/ui/pvctrlpriv.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dib.h"
#include "suite/runtime/surface.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

// Paints the sheet item by item and keeps the rendered page images for later paints. PvcDrawSheet
// walks the layout, makes each page current, gets its image from PvcRenderPage, places it, records
// a frame and stretches the image into position. PvcRenderPage answers from the page entry's cache
// when it can and otherwise draws through the page callback into a memory bitmap. The cache finds
// its entry through the engine's current page, so that must be set first. Job fields borrowed for
// drawing are put back afterwards.
constexpr uint32_t kFit = 0x2, kCentre = 0x1, kKeep = 0x4;
constexpr int kAllPlates = 5, kNoPlate = 100;

int W(const PsRect& r) { return r.right - r.left; }
// Positive for the sheet's rectangles. Image rectangles count down instead, so their height is
// taken as bottom minus top.
int H(const PsRect& r) { return r.top - r.bottom; }  // y up
bool Empty(const PsRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The product is formed in 64 bits so that large sheet values do not overflow. The result is
// truncated, and a zero divisor gives 0.
int MulDivInt(int a, int b, int c) { return c ? static_cast<int>(static_cast<int64_t>(a) * b / c) : 0; }

// The cache slot of a request: image, rectangle and owner marker (null when
// the slot has none).
struct Slot {
  // These point into the page entry, so writing through a Slot changes the cache itself.
  HANDLE* image;
  PsRect* rect;
  int32_t* marker;
};

// Grey is tested first and so wins over the preview mode. The composite slot has no marker because
// its image does not belong to a single plate; the index keeps images apart by the callback
// option.
Slot SlotOf(PrintJob* job, PageEntry& e, bool grey) {
  int flag = (job->jobOptions & PJ_JOB_CALLBACK) ? 1 : 0;
  if (grey) return {&e.greyImages[flag], &e.greyRects[flag], &e.greyMarkers[flag]};
  if (job->previewMode == kAllPlates) return {&e.compositeImages[flag], &e.compositeRects[flag], nullptr};
  return {&e.plateImages[flag], &e.plateRects[flag], &e.plateMarkers[flag]};
}

// Null unless there are page entries, a non-empty page list and an engine to name the current
// page.
PageEntry* CurrentEntry(PrintJob* job) {
  if (!job->pageEntries || job->pageListCount < 1 || !job->engine) return nullptr;
  return &job->pageEntries[PmFindPageEntry(job, job->engine->currentPage)];
}

bool BadPreview() {
  char path[260] = "";
  // Without an ini path the setting counts as off.
  if (!CfgGetPrnIniPath(path, sizeof path)) return false;
  return GetPrivateProfileIntA("Config", "BadPreview", 0, path) != 0;
}

// A cached image is either a GDI bitmap or a global memory block holding a DIB. GetObjectType
// reports OBJ_BITMAP just for the first, so anything else is treated as a DIB.
bool IsDib(HANDLE image) { return GetObjectType(static_cast<HGDIOBJ>(image)) != OBJ_BITMAP; }

// Expects edges in order, since the one-pixel corrections assume that right and bottom are the
// larger values.
void Placeholder(DrawSurface* s, const PsRect& r) {
  RECT d = PvcToDevice(s, &r);
  HDC dc = s->hdc;
  HGDIOBJ brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, d.left, d.top, d.right, d.bottom);
  MoveToEx(dc, d.left, d.top, nullptr);
  // Rectangle leaves out its right and bottom edge, so the diagonals aim one pixel short to meet
  // the border.
  LineTo(dc, d.right - 1, d.bottom - 1);
  MoveToEx(dc, d.left, d.bottom - 1, nullptr);
  LineTo(dc, d.right - 1, d.top);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
}

void ClipTo(DrawSurface* s, const PsRect& r, int widen) {
  // Top grows and bottom shrinks because y runs up. The clip can just get smaller, so the caller
  // must save the context before and restore it after each page.
  PsRect wide{r.left - widen, r.top + widen, r.right + widen, r.bottom - widen};
  RECT d = PvcToDevice(s, &wide);
  IntersectClipRect(s->hdc, d.left, d.top, d.right, d.bottom);
}

// The drawn rectangle of a page in a cell of a layout that is not plain.
PsRect PlaceInCell(PrintJob* job, PageEntry& e, const PsRect& cell, const PsRect& image) {
  PsRect drawn = cell;
  const PsRect& pr = job->pageRect;
  if (!(e.placementFlags & kFit)) {
    // A cell half as wide as the page rectangle gives 0.5. A page rectangle of no size leaves the
    // scale at 1.
    double sx = W(pr) ? static_cast<double>(W(cell)) / W(pr) : 1.0;
    double sy = H(pr) ? static_cast<double>(H(cell)) / H(pr) : 1.0;
    int w2 = job->physicalWidth / 2, h2 = job->physicalHeight / 2;
    // An all-zero placement means not yet set. It is computed once and stored in the entry, so
    // later paints reuse it.
    if (Empty(e.placement)) {
      const PsRect& b = e.bounds;
      PsRect p{b.left + w2, h2 - b.top, b.right + w2, h2 - b.bottom};
      // The scales are percentages: a width of 1000 at 50 becomes 500, which on paper 2000 wide is
      // centred with left at 750.
      int pw = MulDivInt(p.right - p.left, job->scaleX, 100), ph = MulDivInt(p.bottom - p.top, job->scaleY, 100);
      if (e.placementFlags & kCentre) {
        p.left = (job->physicalWidth - pw) / 2;
        p.top = (job->physicalHeight - ph) / 2;
      }
      p.right = p.left + pw;
      p.bottom = p.top + ph;
      e.placement = p;
    }
    int dw = static_cast<int>((e.placement.right - e.placement.left) * sx);
    int dh = static_cast<int>((e.placement.bottom - e.placement.top) * sy);
    if (e.placementFlags & kCentre) {
      int cx = cell.left + W(cell) / 2, cy = cell.bottom + H(cell) / 2;
      drawn = {cx - dw / 2, cy + dh / 2, cx - dw / 2 + dw, cy + dh / 2 - dh};
    } else {
      // The page's offset from the page rectangle shrinks or grows with the cell, so margins keep
      // their share.
      int left = cell.left + static_cast<int>((e.bounds.left - pr.left) * sx);
      int top = cell.top + static_cast<int>((e.bounds.top - pr.top) * sy);
      drawn = {left, top, left + dw, top - dh};
    }
  } else if (e.placementFlags & kKeep) {
    double iw = W(image), ih = image.bottom - image.top;
    double cw = W(cell), ch = H(cell);
    // An image or cell without extent would cause a division by zero; the page then fills the
    // cell.
    if (iw != 0 && ih != 0 && cw != 0) {
      double own = std::fabs(ch / cw), want = std::fabs(ih / iw);
      // The cell is wider in proportion than the image, so the sides are cut. A cell of 400 by 200
      // with a square image gives width 200 and takes 100 off each side.
      if (own < want) {
        int nw = static_cast<int>(ch / want * (cw < 0 ? -1 : 1));
        int cut = (W(cell) - nw) / 2;
        drawn.left += cut;
        drawn.right -= cut;
      } else {
        // The opposite case cuts top and bottom: a cell of 200 by 400 with a square image loses
        // 100 at each.
        int nh = static_cast<int>(cw * want * (ch < 0 ? -1 : 1));
        int cut = (H(cell) - nh) / 2;
        drawn.top -= cut;
        drawn.bottom += cut;
      }
    }
  }
  return drawn;
}

}  // namespace

// Without negative the colour option decides. With negative that option is ignored, and pages are
// in colour just when no single plate is chosen.
bool PvcGreyPages(const PrintJob* job) {
  bool colourOn = (job->layoutOptions & PJ_LAY_COLOURIMAGES) != 0;
  bool negative = (job->layoutOptions & PJ_LAY_NEGATIVE) != 0;
  bool noSingle = job->previewPlate == kNoPlate;
  bool colour = (colourOn && !negative) || (negative && noSingle);
  return !colour;
}

bool PvcDibMode() { return gPvc.dibMode; }
// Counts calls of the page callback; pages served from the cache do not add to it.
int PvcRenderCount() { return gPvc.renders; }
void PvcResetRenderCount() { gPvc.renders = 0; }

HANDLE PvcCacheLookup(PrintJob* job, PsRect* imageRect, bool grey) {
  PageEntry* e = CurrentEntry(job);
  if (!e) return nullptr;
  Slot slot = SlotOf(job, *e, grey);
  if (!*slot.image) return nullptr;
  // The slot holds one plate at a time. An image of another plate counts as a miss and is replaced
  // by the next store.
  if (slot.marker && *slot.marker != job->previewPlate) return nullptr;
  if (imageRect) *imageRect = *slot.rect;
  return *slot.image;
}

// The cache takes over the image, so the caller must not delete it afterwards. Without a current
// entry nothing is stored.
void PvcCacheStore(PrintJob* job, HANDLE image, int left, int top, int right, int bottom, bool grey) {
  PageEntry* e = CurrentEntry(job);
  if (!e) return;
  Slot slot = SlotOf(job, *e, grey);
  // A slot holding another plate's image gives it up.
  if (*slot.image && *slot.image != image) PmFreePreviewImage(slot.image);
  *slot.image = image;
  *slot.rect = PsRect{left, top, right, bottom};
  // Records the plate that PvcCacheLookup will compare with.
  if (slot.marker) *slot.marker = job->previewPlate;
}

// Returns a new bitmap, or null when a conversion fails. The source bitmap stays with the caller.
HBITMAP PvcMakeGreyImage(DrawSurface* surface, PrintJob*, HBITMAP bitmap) {
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  HBITMAP result = nullptr;
  DibHandle dib = DibFromBitmap(bitmap, FALSE, 24, nullptr);
  if (dib) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (header && header->biBitCount == 24) {
      // A 24-bit DIB of this kind has no colour table, so the pixels follow the header directly.
      BYTE* bits = reinterpret_cast<BYTE*>(header) + header->biSize;
      // Rows are padded to four bytes: five pixels take 15 bytes and occupy 16.
      int stride = ((header->biWidth * 3 + 3) / 4) * 4;
      // The height is negative for a top-down DIB; the row order does not matter here.
      int rows = std::abs(header->biHeight);
      for (int y = 0; y < rows; ++y) {
        BYTE* p = bits + static_cast<size_t>(y) * stride;
        for (int x = 0; x < header->biWidth; ++x, p += 3) {
          // The ink a pixel would need on a black plate, shown as grey.
          BYTE g = static_cast<BYTE>((p[2] * 30 + p[1] * 59 + p[0] * 11 + 50) / 100);
          p[0] = p[1] = p[2] = g;
        }
      }
    }
    if (header) GlobalUnlock(dib);
    if (header && header->biBitCount == 24) result = DibToBitmap(surface->hdc, dib);
    GlobalFree(dib);
  }
  SetCursor(before);
  return result;
}

// Returns an image that the cache owns, or null. On a miss it draws the page white-backed into a
// memory bitmap, makes it grey if wanted, converts it if the surface needs that, and stores it.
HANDLE PvcRenderPage(DrawSurface* surface, PrintJob* job, PsRect* imageRect) {
  bool grey = PvcGreyPages(job);
  if (HANDLE cached = PvcCacheLookup(job, imageRect, grey)) return cached;
  PageEntry* e = CurrentEntry(job);
  if (!e || !job->deviceParameters) return nullptr;
  // The parameters are initialised afresh for the memory surface below, so the job's own set is
  // saved whole and copied back before leaving.
  UdxGdiParams savedParams = *job->deviceParameters;
  HDC memory = CreateCompatibleDC(surface->hdc);
  if (!memory) return nullptr;
  PsRect b = e->bounds;
  PsRect sized = b;
  if (job->clientKind == 5 && W(b) != 0 && H(b) != 0) {
    // Client kind 5 renders small pages larger so that they stay sharp when stretched. A 1000 by
    // 1000 page on paper 2000 by 3000 gets factor 2, the smaller of the two ratios.
    double f = std::min(static_cast<double>(job->physicalHeight) / H(b), static_cast<double>(job->physicalWidth) / W(b));
    if (f > 1) {
      sized.right = sized.left + static_cast<int>(W(b) * f);
      sized.bottom = sized.top - static_cast<int>(H(b) * f);
    }
  }
  RECT d = PvcToDevice(surface, &sized);
  int w = d.right - d.left, h = d.bottom - d.top;
  HBITMAP bitmap = CreateCompatibleBitmap(surface->hdc, w + 1, h + 1);
  if (!bitmap) {
    DeleteDC(memory);
    return nullptr;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  // A new bitmap has undefined contents; this gives the page its white paper, also where the
  // callback draws nothing.
  PatBlt(memory, 0, 0, w + 1, h + 1, WHITENESS);
  DrawSurface* ms = SurfWrapDC(memory);
  HANDLE image = nullptr;
  if (ms) {
    SurfSetMapMode(ms, MM_ANISOTROPIC);
    SurfSetViewportOrg(ms, 0, 0, nullptr);
    SurfSetViewportExt(ms, w, h, nullptr);
    // The window uses the page's own bounds, not the enlarged ones, so enlarging adds pixels
    // without changing what is shown.
    SurfSetWindowOrg(ms, b.left, b.top, nullptr);
    // Bottom minus top is negative with y up. Against the positive viewport height this puts the
    // page's top in the first bitmap row.
    SurfSetWindowExt(ms, W(b) + 1, (b.bottom - b.top) + 1, nullptr);
    UdxStartup();
    UdxGdiParams* p = job->deviceParameters;
    UdxGdiParamsInit(p, ms, job->colourContext);
    p->outlineDetail = 1;
    p->flattenLevel = 1;
    p->miterLimit = job->miterAngle;
    p->fountainSteps = job->fountainSteps;
    p->bandRect = RECT{b.left, b.top, b.right, b.bottom};
    p->colourMode = 0;
    // All plates together are drawn by the GDI device on the prepared parameters; a single plate
    // uses the preview device, made from the job.
    UdxDeviceHandle* device = job->previewMode == kAllPlates ? UdxCreateDevice(UDX_DEVICE_GDI, p)
                                                             : UdxCreateDevice(UDX_DEVICE_PREVIEW, job);
    if (device) {
      void* keptDevice = job->device;
      const int32_t keptType = job->deviceType;
      // The job points at this device while the callback runs and gets its previous device and
      // type back below.
      job->device = device;
      job->deviceType = job->previewMode == kAllPlates ? UDX_DEVICE_GDI : UDX_DEVICE_PREVIEW;
      // The output options as the print takes them; the grey of a page of
      // all plates comes from the colour effect too.
      const bool allPlates = job->previewMode == kAllPlates;
      PmPushColourEffect(job, device, allPlates && grey ? 1 : 0);
      HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
      // The job's own callback comes before the request's. With neither, the image stays white and
      // is cached like that.
      PmPageCallback callback = job->pageCallback ? job->pageCallback
                                                  : (job->request ? job->request->pageCallback : nullptr);
      if (callback) {
        ++gPvc.renders;
        callback(device, device, job->engine->currentPage, (job->jobOptions & PJ_JOB_CALLBACK) ? 1 : 0, job->request);
      }
      // GDI may still hold batched drawing calls; they must reach the bitmap before its pixels are
      // read.
      GdiFlush();
      gPvc.dibMode = !(GetDeviceCaps(surface->hdc, RASTERCAPS) & RC_STRETCHBLT) || BadPreview();
      // A bitmap must not be selected in a context while its bits are fetched. Clearing oldBitmap
      // keeps the cleanup at the end from selecting it again.
      SelectObject(memory, oldBitmap);
      oldBitmap = nullptr;
      HBITMAP made = bitmap;
      // A single plate's grey page is made from its rendered image.
      if (grey && !allPlates) {
        made = PvcMakeGreyImage(surface, job, bitmap);
        DeleteObject(bitmap);
      }
      // From here made owns the result, so the cleanup must not delete the bitmap as well.
      bitmap = nullptr;
      if (made && gPvc.dibMode) {
        DibHandle dib = DibFromBitmap(made, FALSE, 24, nullptr);
        if (dib) {
          DeleteObject(made);
          image = dib;
        } else {
          // If the conversion fails the plain bitmap is kept; PvcBlitPageImage checks the kind of
          // each image and not dibMode.
          image = made;
        }
      } else {
        image = made;
      }
      if (image) {
        PvcCacheStore(job, image, 0, 0, w + 1, h + 1, grey);
        if (imageRect) *imageRect = PsRect{0, 0, w + 1, h + 1};
      }
      // Undone while the device still exists, since the call takes it as an argument.
      PmPopColourEffect(job, device);
      UdxDestroyDevice(device);
      job->device = keptDevice;
      job->deviceType = keptType;
      SetCursor(before);
    }
    UdxShutdown();
    SurfUnwrapDC(ms);
  }
  *job->deviceParameters = savedParams;
  // Reached with a value when no device could be made: the bitmap is deselected first, because one
  // still selected cannot be deleted.
  if (oldBitmap) SelectObject(memory, oldBitmap);
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  return image;
}

// Stretches the image into the destination. A null source means the entire image, whose size is
// read from the bitmap or the DIB header.
void PvcBlitPageImage(DrawSurface* s, const PsRect* dest, const PsRect* source, HANDLE image, PrintJob*) {
  if (!image) return;
  RECT d = PvcToDevice(s, dest);
  HDC dc = s->hdc;
  SetStretchBltMode(dc, COLORONCOLOR);
  if (!IsDib(image)) {
    BITMAP info{};
    GetObjectA(image, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return;
    HGDIOBJ old = SelectObject(memory, image);
    int sx = 0, sy = 0, sw = info.bmWidth, sh = info.bmHeight;
    if (source) {
      sx = source->left;
      sy = source->top;
      sw = source->right - source->left;
      sh = source->bottom - source->top;
    }
    // Extents are passed with their sign, so a destination whose edges are swapped gives a
    // mirrored picture.
    StretchBlt(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, memory, sx, sy, sw, sh, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
    int iw = header ? header->biWidth : 0, ih = header ? std::abs(header->biHeight) : 0;
    // Unlocked before drawing, as the next call is given the handle and not the pointer.
    if (header) GlobalUnlock(image);
    int sx = 0, sy = 0, sw = iw, sh = ih;
    if (source) {
      sx = source->left;
      sy = source->top;
      sw = source->right - source->left;
      sh = source->bottom - source->top;
    }
    DibStretchToDevice(dc, d.left, d.top, d.right - d.left, d.bottom - d.top, sx, sy, sw, sh, image, SRCCOPY);
  }
}

void PvcDrawSheet(DrawSurface* s, HWND window, int32_t sheetWidth, int32_t sheetHeight, PrintJob* job) {
  PreviewState* state = PvcState(job);
  auto* layout = static_cast<PrintLayout*>(job->layout);
  if (!state || !layout) return;
  (void)window;
  // A job shown before it was prepared gets the records a pass needs.
  if (!job->layoutItem) job->layoutItem = static_cast<LayoutItem*>(std::calloc(1, sizeof(LayoutItem)));
  if (!job->engine) PrintJobCreateEngine(job);
  if (!job->layoutItem || !job->engine) return;
  // The job measures itself on the screen while it is drawn there.
  POINT m[2] = {{0, 0}, {254000, 254000}};
  // Converts a span of 254000 units to pixels and uses it as the job's resolution: if its ends
  // land 96 pixels apart, the resolution is 96. The absolute value covers the downward y axis.
  SurfLPtoDP(s, m, m, 2);
  int32_t keptResX = job->resolutionX, keptResY = job->resolutionY;
  job->resolutionX = std::abs(m[1].x - m[0].x);
  job->resolutionY = std::abs(m[1].y - m[0].y);
  job->abortFlag = 0;
  uint32_t keptRoute = job->jobOptions & PJ_ROUTE_MASK;
  // The route bits are taken out while the sheet is drawn and added again at the end.
  job->jobOptions &= ~PJ_ROUTE_MASK;
  job->engine->engineFlags |= 0x2;
  void* keptOutput = job->output;
  job->output = s->hdc;
  // Done after the early returns, so a sheet that cannot be drawn keeps its former frames.
  PvcClearFrames(state);
  bool plain = PrintJobIsPlainLayout(job);
  bool images = (job->layoutOptions & PVC_LAY_IMAGES) != 0;
  bool outline = state->outlineDrag != 0;
  LayoutItem& item = *job->layoutItem;
  // The printer's marks draw on the device parameters' surface.
  DrawSurface* keptSurface = job->deviceParameters ? job->deviceParameters->surface : nullptr;
  if (job->deviceParameters) job->deviceParameters->surface = s;
  while (PrintLayoutNextItem(layout, &item)) {
    if (item.pageIndex == PL_SHEETMARKS || item.pageIndex == PL_CELLMARKS) {
      // Marks are left out of outline drags, where just the moving rectangles are drawn.
      if (outline || !job->deviceParameters) continue;
      // On a plain sheet the marks follow the picture: the full paper when the page is fitted, the
      // picture rectangle in the second case, else the cell as the layout gave it.
      if (plain) {
        PageEntry* e = PmCurrentPageEntry(job);
        if (e && (e->placementFlags & kFit)) {
          item.cell = PsRect{-job->physicalWidth / 2, job->physicalHeight / 2, job->physicalWidth / 2,
                             -job->physicalHeight / 2};
        } else if (job->clientKind == 5 || PmGetIniIntDef(12508, 0)) {
          const PsRect& p = state->picture;
          item.cell = PsRect{p.left - sheetWidth / 2, sheetHeight / 2 - p.top, p.right - sheetWidth / 2,
                             sheetHeight / 2 - p.bottom};
        }
      }
      int level = SurfSaveDC(s);
      if (item.pageIndex == PL_SHEETMARKS) {
        PmRouteSheetMarks(job, 0, job->previewMode);
      } else {
        PmRouteCropMarks(job);
        PmRoutePageNumbers(job);
      }
      if (level) SurfRestoreDC(s, level);
      continue;
    }
    if (item.pageIndex < 0) continue;  // empty cells
    if (!job->pageList || item.pageIndex >= job->pageListCount) continue;
    int page = job->pageList[item.pageIndex];
    // Must precede PvcRenderPage, which finds the cache entry and the page to draw through this
    // field.
    job->engine->currentPage = page;
    // A cell less than two units wide or high is skipped and gets no frame.
    if (std::abs(W(item.cell)) < 2 || std::abs(H(item.cell)) < 2) continue;
    PageEntry& e = job->pageEntries[PmFindPageEntry(job, page)];
    // Holds the clip set for this page; the restore at the end of the pass frees the next page
    // from it.
    int saved = SaveDC(s->hdc);
    PsRect imageRect{};
    HANDLE image = nullptr;
    if (images && !outline) {
      image = PvcRenderPage(s, job, &imageRect);
    } else {
      // No image is rendered in this case, but PlaceInCell still needs proportions, so the page's
      // bounds stand in for it.
      RECT d = PvcToDevice(s, &e.bounds);
      imageRect = {0, 0, d.right - d.left, d.bottom - d.top};
    }
    PsRect drawn;
    if (plain) {
      const PsRect& p = state->picture;
      // From the picture's top-left origin with y down to the centre origin with y up, the
      // opposite of PvcApplySelectedFrame.
      drawn = {p.left - sheetWidth / 2, sheetHeight / 2 - p.top, p.right - sheetWidth / 2, sheetHeight / 2 - p.bottom};
      if (job->bleedClipping) {
        PsRect page = job->pageRect;
        if (PvcMirrored(job)) std::swap(page.left, page.right);
        ClipTo(s, page, job->bleedWidth);
      }
    } else {
      // These layouts clip exactly at the cell; the others clip just when bleed clipping is on,
      // and then leave room for the bleed.
      bool cellClip = job->layoutKind == 3 || job->layoutKind == 5 ||
                      (job->layoutKind == 4096 && job->request && (job->request->requestFlags & 0x200));
      if (cellClip)
        ClipTo(s, item.cell, 0);
      else if (job->bleedClipping)
        ClipTo(s, item.cell, job->bleedWidth);
      drawn = PlaceInCell(job, e, item.cell, imageRect);
    }
    // The sequence number lets PvcMoveSelectedCells find the layout rectangle behind this frame
    // later.
    PvcAddFrame(job, &drawn, s, item.sequence, item.pageIndex);
    if (outline) {
      PreviewFrame* f = state->frameCount > 0 && state->frames ? &state->frames[state->frameCount - 1] : nullptr;
      if (f && f->selected) {
        const PsRect& o = f->outline;
        bool none = o.left == kPvcNoOutline.left && o.top == kPvcNoOutline.top && o.right == kPvcNoOutline.right &&
                    o.bottom == kPvcNoOutline.bottom;
        if (!none) {
          // The outline of the previous pass is still on screen, so inverting it again removes it
          // before the new one is drawn.
          RECT old = PvcToDevice(s, &o);
          PvcDrawXorOutline(s->hdc, &old);
        }
        PsRect now = plain ? drawn : item.cell;
        // Stored in order with top as the larger value, so a real outline can never equal the
        // inside-out empty value.
        f->outline = {std::min(now.left, now.right), std::max(now.top, now.bottom), std::max(now.left, now.right),
                      std::min(now.top, now.bottom)};
        RECT dev = PvcToDevice(s, &f->outline);
        PvcDrawXorOutline(s->hdc, &dev);
      }
    } else if (!images) {
      // A flipped picture has its edges swapped; Placeholder needs them in order.
      PsRect n{std::min(drawn.left, drawn.right), std::max(drawn.top, drawn.bottom), std::max(drawn.left, drawn.right),
               std::min(drawn.top, drawn.bottom)};
      Placeholder(s, n);
    } else if (image) {
      PvcBlitPageImage(s, &drawn, nullptr, image, job);
    }
    RestoreDC(s->hdc, saved);
  }
  // Puts back what the job lent for this pass, so a later print does not use the screen's surface,
  // resolution or context.
  if (job->deviceParameters) job->deviceParameters->surface = keptSurface;
  job->resolutionX = keptResX;
  job->resolutionY = keptResY;
  job->jobOptions |= keptRoute;
  job->output = keptOutput;
  job->engine->engineFlags &= ~0x2u;
}
