// The print preview control: class, messages, the paint with its mapping,
// paper, printable area and tile lines, the status line, the context menu,
// printing from the preview and the rulers' tab pairs.
#include "printman/ui/pvctrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/wincalls.h"
#include "platform/user/menu.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "printman/loop/pmprint.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/pmprintdev.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvctrlpriv.h"
#include "printman/ui/pvhooks.h"
#include "suite/controls/ruler.h"
#include "suite/controls/units.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/surface.h"

// Shows a print job as a scaled sheet in a child window, and lets the user change it by mouse,
// menu and rulers. The window procedure stores the job sent with WM_USER, and nearly everything
// else reads the job and its preview state. A paint sets the mapping, draws sheet and frames, and
// records the sheet's corner here in gPvc; the status line and ruler columns are updated
// afterwards because the ruler origin needs that corner. Ruler drags flow back into the job's
// gaps, then mark the rulers dirty and repaint.
PvcModuleState gPvc;

namespace {

constexpr int kCorner = 177800;  // the folded corner, 0.7 inch
// Tile lines stop this far short of the paper's edges: 25400 units are 0.1 inch at 254000 to the
// inch.
constexpr int kTileInset = 25400;
constexpr int kNameMax = 103;

// Counts successful registrations, so that the class and the rulers' class go away only with the
// last user.
int gClassUsers = 0;
ATOM gAtom = 0;

enum : int { ID_IMAGES_BOX = 5054, ID_PLATE_COMBO = 5059, ID_FULLSCREEN = 5071 };

// The result depends on the mapping in force on the surface at the time of the call, so points
// must be converted again after each mapping change.
POINT Dev(DrawSurface* s, int x, int y) {
  POINT p{x, y};
  SurfLPtoDP(s, &p, &p, 1);
  return p;
}

void Line(HDC dc, POINT a, POINT b) {
  MoveToEx(dc, a.x, a.y, nullptr);
  LineTo(dc, b.x, b.y);
}

// The paper polygon in device points (six, the last closing it).
void PaperPolygon(DrawSurface* s, int left, int top, int width, int height, int corner, int variant, POINT out[6],
                  POINT* inner) {
  // Variant 0 cuts off the top right corner, the other variant the bottom left. Points 0 and 4 are
  // the two ends of the cut, so the closing edge from 4 to 5 is the diagonal, and inner is the tip
  // of the folded flap.
  POINT p[6];
  if (variant == 0) {
    p[0] = {left + width, top - corner};
    p[1] = {left + width, top - height};
    p[2] = {left, top - height};
    p[3] = {left, top};
    p[4] = {left + width - corner, top};
    *inner = {left + width - corner, top - corner};
  } else {
    p[0] = {left, top - height + corner};
    p[1] = {left, top};
    p[2] = {left + width, top};
    p[3] = {left + width, top - height};
    p[4] = {left + corner, top - height};
    *inner = {left + corner, top - height + corner};
  }
  p[5] = p[0];
  SurfLPtoDP(s, p, out, 6);
  SurfLPtoDP(s, inner, inner, 1);
}

// Draws the paper with the current pen and brush, the fold, and makes the
// paper the clip region.
void ClipToPageShape(DrawSurface* s, int left, int top, int width, int height, int corner, int variant) {
  POINT dev[6], inner;
  PaperPolygon(s, left, top, width, height, corner, variant, dev, &inner);
  HDC dc = s->hdc;
  Polygon(dc, dev, 6);
  if (corner > 0) {
    // Line leaves the current position at the inner point, from which LineTo goes on to the other
    // end of the cut; together they draw the two sides of the flap.
    Line(dc, dev[0], inner);
    LineTo(dc, dev[4].x, dev[4].y);
  }
  if (variant == 0) {
    // Device y grows downward, so this lowers the bottom end of the cut by one pixel in the clip
    // only, after the outline is drawn. Points 0 and 5 are the same vertex and must move together
    // to keep the polygon closed.
    dev[0].y += 1;
    dev[5].y += 1;
  }
  HRGN region = CreatePolygonRgn(dev, 6, ALTERNATE);
  // SelectClipRgn works on a copy of the region, so the handle can be deleted at once. It replaces
  // the earlier clip region instead of intersecting with it.
  SelectClipRgn(dc, region);
  DeleteObject(region);
}

void DrawPrintableArea(DrawSurface* s, const PrintJob* job, int sheetW, int sheetH) {
  HDC dc = s->hdc;
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // The right edge is derived from the left plus the full width, not from half the width, so an
  // odd width loses no unit to the division. PvcPrintableEdges computes its edges the same way,
  // which keeps the two in agreement.
  int pl = -job->printableWidth / 2, pr = pl + job->printableWidth;
  int pt = job->printableHeight / 2, pb = pt - job->printableHeight;
  uint32_t edges = PvcPrintableEdges(job, sheetW, sheetH);
  if (edges & 1) Line(dc, Dev(s, pl, pt), Dev(s, pl, pb));
  if (edges & 2) Line(dc, Dev(s, pr, pt), Dev(s, pr, pb));
  if (edges & 4) Line(dc, Dev(s, pl, pt), Dev(s, pr, pt));
  if (edges & 8) Line(dc, Dev(s, pl, pb), Dev(s, pr, pb));
  SelectObject(dc, old);
  DeleteObject(pen);
  POINT a = Dev(s, pl, pt), c = Dev(s, pr, pb);
  // A mirrored job swaps left and right in device space, so the corners are sorted before they are
  // used as a clip rectangle.
  int x0 = std::min(a.x, c.x), x1 = std::max(a.x, c.x), y0 = std::min(a.y, c.y), y1 = std::max(a.y, c.y);
  // Clip rectangles leave out their right and bottom edges. Adding one on the left and top only
  // therefore keeps later drawing off the dotted lines on all four sides.
  IntersectClipRect(dc, x0 + 1, y0 + 1, x1, y1);
}

// Distance from one tile to the next. With an overlap it is the physical size less the overlap: a
// page 2159000 wide with an overlap of 127000 gives steps of 2032000. Without one, the printable
// areas are laid edge to edge.
void TileSteps(const PrintJob* job, int* stepX, int* stepY) {
  *stepX = job->tileOverlap ? job->physicalWidth - job->tileOverlap : job->printableWidth;
  *stepY = job->tileOverlap ? job->physicalHeight - job->tileOverlap : job->printableHeight;
}

// Whole rows only: 6 tiles with 3 across give 2 rows. The test keeps a job with no tiles across
// from dividing by zero.
int TileRows(const PrintJob* job) { return job->tilesAcross > 0 ? job->tileCount / job->tilesAcross : 1; }

void DrawTileLines(DrawSurface* s, const PrintJob* job, int sheetW, int sheetH) {
  HDC dc = s->hdc;
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  int left = -sheetW / 2, top = sheetH / 2;
  int stepX, stepY;
  TileSteps(job, &stepX, &stepY);
  // The first line lies one printable width from the left edge, the later ones a tile step apart.
  // Three tiles across give two lines, a single tile none.
  int x = left + job->printableWidth;
  for (int i = 0; i < job->tilesAcross - 1; ++i, x += stepX)
    Line(dc, Dev(s, x, top - kTileInset), Dev(s, x, top - sheetH + kTileInset));
  int rows = TileRows(job);
  if (rows >= 2) {
    int y = top - job->printableHeight;
    // Sheet coordinates have y pointing up, so going down the sheet means subtracting the step.
    for (int i = 0; i < rows - 1; ++i, y -= stepY)
      Line(dc, Dev(s, left + kTileInset, y), Dev(s, left + sheetW - kTileInset, y));
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Returns a pointer into the path given, valid only as long as that string is. The later of the
// two separators counts, so jobs\a/b.ps gives b.ps.
const char* BaseName(const char* path) {
  if (!path) return "";
  const char* slash = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/'));
  return slash ? slash + 1 : path;
}

// PvcStatusText uses these strings as printf formats, so the placeholders in the resources must
// match the arguments passed there. A string that cannot be loaded becomes an empty format and
// prints nothing.
std::string Text(UINT id) {
  const char* t = RtLoadString(id);
  return t ? t : "";
}

PrintLayout* LayoutOf(const PrintJob* job) { return static_cast<PrintLayout*>(job->layout); }

void CreateRulers(HWND window, PreviewState* state) {
  // A second WM_USER for the same state keeps the existing rulers instead of creating another set.
  if (state->rulerSet) return;
  RulerSet* set = RulerCreate();
  if (!set) return;
  state->rulerSet = set;
  RulerSetOwner(set, window);
  RulerSetNotify(set, window, PVC_RULER_NOTIFY_ID);
  RulerSetView(set, window);
  for (int index : {2, 1, 0}) RulerCreateWindow(set, index);
  RulerSetScale(set, 1.0, 1.0);
  // A unit kind of zero counts as not chosen and gives inches.
  RulerSetUnit(set, static_cast<UNIT_KIND>(state->unitKind ? state->unitKind : UNIT_INCH), 3);
  RulerPlace(set, POINT{0, 0}, 3);
  RulerShowCornerContent(set, TRUE);
  // The corner bitmap is kept in gPvc and loaded only when none is held; DestroyRulers deletes it
  // and clears the handle, so the next call loads it afresh.
  if (!gPvc.corner)
    gPvc.corner = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(PVC_CORNER_BITMAP));
  if (gPvc.corner) RulerSetCornerBitmap(set, gPvc.corner);
  RulerLayout(set, 3);
  RulerShow(set, 3, TRUE);
}

void DestroyRulers(PreviewState* state) {
  if (state && state->rulerSet) {
    // The bitmap is taken out of the set before the set is destroyed, because gPvc holds the
    // handle and it is deleted separately below.
    RulerTakeCornerBitmap(state->rulerSet);
    RulerDestroyWindows(state->rulerSet, 3);
    RulerDestroy(state->rulerSet);
    state->rulerSet = nullptr;
  }
  if (gPvc.corner) {
    DeleteObject(gPvc.corner);
    gPvc.corner = nullptr;
  }
}

void SendHelp(HWND window) {
  HELPINFO info{};
  info.cbSize = 28;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = PVC_ID;
  info.hItemHandle = window;
  info.dwContextId = 0;
  // The message is sent, not posted, so the structure on the stack stays valid until the parent
  // has handled it.
  SendMessageA(GetParent(window), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

void ContextMenu(HWND window, PrintJob* job, LPARAM lParam) {
  SetFocus(window);
  HMENU menu = LoadMenuA(RtResourceInstance(), MAKEINTRESOURCEA(PVC_MENU));
  if (!menu) return;
  HMENU popup = GetSubMenu(menu, 0);
  if (!popup) {
    DestroyMenu(menu);
    return;
  }
  PvcPrepareMenu(popup, window, job);
  // The coordinates are signed 16-bit values; without the casts a negative one would turn into a
  // large positive number.
  POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(window, &at);
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND; zero
  // means that the menu was dismissed.
  int command = static_cast<int>(TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, window, nullptr));
  SetCursor(before);
  // Destroying the loaded menu also destroys its popup, so the popup needs no call of its own.
  DestroyMenu(menu);
  if (command) PvcContextCommand(window, job, command);
}

void Paint(HWND window, PrintJob* job) {
  PAINTSTRUCT ps;
  // The pair only validates the update region. The drawing below uses GetDC, which is not limited
  // to that region, so each paint renews the whole control.
  BeginPaint(window, &ps);
  EndPaint(window, &ps);
  PreviewState* state = PvcState(job);
  if (!state || !job->physicalWidth || !job->physicalHeight) {
    HDC dc = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    ReleaseDC(window, dc);
    return;
  }
  // The outline flag has a meaning only during a drag; without a drag code it is dropped so that
  // the next paint is a full one again.
  if (!gPvc.dragCode) state->outlineDrag = 0;
  bool outline = state->outlineDrag != 0;
  RECT client, frame;
  GetClientRect(window, &client);
  GetWindowRect(window, &frame);
  int w = client.right, h = client.bottom;
  int R = PvcRulerThickness(window);
  int32_t sheetW, sheetH;
  PvcSheetSize(job, &sheetW, &sheetH);
  HDC screen = GetDC(window);
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  int bw = frame.right - frame.left + 1, bh = frame.bottom - frame.top + 1;
  // A full paint is composed in memory and copied in one go to avoid flicker. An outline paint
  // draws straight to the screen and leaves out paper, frames and inversion. If the bitmap cannot
  // be made, memory becomes null and the full paint goes to the screen too.
  if (!outline) {
    memory = CreateCompatibleDC(screen);
    bitmap = memory ? CreateCompatibleBitmap(screen, bw, bh) : nullptr;
    if (bitmap) {
      oldBitmap = SelectObject(memory, bitmap);
      HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(GRAY_BRUSH));
      PatBlt(memory, 0, 0, bw, bh, PATCOPY);
      SelectObject(memory, oldBrush);
    } else if (memory) {
      DeleteDC(memory);
      memory = nullptr;
    }
  }
  HDC target = memory ? memory : screen;
  // Saving the state here lets one RestoreDC undo the clip regions and mapping set below. The
  // bitmap was selected earlier, so it stays in the memory DC after the restore.
  int saved = SaveDC(target);
  DrawSurface* s = SurfWrapDC(target);
  if (!s) {
    RestoreDC(target, saved);
    if (memory) {
      SelectObject(memory, oldBitmap);
      DeleteObject(bitmap);
      DeleteDC(memory);
    }
    ReleaseDC(window, screen);
    return;
  }
  PvcSetMapping(s, job, w, h, R, state->fullScreen != 0);
  POINT corner = Dev(s, -sheetW / 2, sheetH / 2);
  // PvcRulerOrigin and PvcLastSheetCorner read this value, so they are right only after a paint
  // has run with the current size and job.
  gPvc.sheetCorner = corner;
  if (!outline && state->rulerSet) {
    SIZE ext;
    SurfGetWindowExt(s, &ext);
    // Pixels per inch of the reduced sheet: the smaller client side divided by the window extent
    // in inches. With an extent of 2540000, which is 10 inches, and 500 pixels, the rate is 50.
    double dpi = ext.cx ? std::min(w, h) / (static_cast<double>(ext.cx) / 254000.0) : 0;
    double resolution = UnitConvertPerUnit(UNIT_KILOMETRE, UNIT_INCH, dpi);
    RulerSetResolution(state->rulerSet, resolution, resolution);
    RulerSetOrigin(state->rulerSet, corner, 3);
  }
  bool tiledMany = PvcTiled(job) && job->tileCount > 1;
  if (!outline) {
    HGDIOBJ oldBrush = SelectObject(target, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(target, GetStockObject(BLACK_PEN));
    ClipToPageShape(s, -sheetW / 2, sheetH / 2, sheetW, sheetH, kCorner, 0);
    SelectObject(target, oldBrush);
    SelectObject(target, oldPen);
    // This also narrows the clip to the printable area, so page content is cut off where the
    // printer would cut it. A sheet of several tiles keeps the whole paper as its clip and gets
    // tile lines instead.
    if (!tiledMany) DrawPrintableArea(s, job, sheetW, sheetH);
  }
  bool scaled = (job->layoutOptions & PVC_LAY_SCALETOPRINTABLE) != 0;
  if (scaled) {
    if (PrintJobIsPlainLayout(job)) PageLayoutStorePlacement(job);
    if (!outline) PvcSetDragMapping(s, window, job);
  }
  PvcDrawSheet(s, window, sheetW, sheetH, job);
  // The drag mapping may have scaled and shifted the surface for the page content. Tile lines and
  // the paper outline belong to the unscaled sheet, so the plain mapping must be back before they
  // are drawn.
  PvcSetMapping(s, job, w, h, R, state->fullScreen != 0);
  if (tiledMany) DrawTileLines(s, job, sheetW, sheetH);
  PvcApplySelectedFrame(job);
  // A request for one refresh: the flag is cleared even when the layout page has no window.
  if (state->layoutPageRefresh) {
    if (HWND page = PageKindGetWindow(PvcSheetOf(window), PAGE_KIND_LAYOUT)) PageLayoutShowPlacement(page, job, false, false);
    state->layoutPageRefresh = 0;
  }
  if (!outline && !state->firstMovePending) PvcDrawFrames(s, job);
  // Inversion comes after all other drawing so that paper, content and frames are reversed
  // together. The clip is set to the paper again because the printable area may have narrowed it;
  // the grey surround stays as it is.
  if ((job->layoutOptions & PJ_LAY_NEGATIVE) && !outline) {
    POINT dev[6], inner;
    PaperPolygon(s, -sheetW / 2, sheetH / 2, sheetW, sheetH, kCorner, 0, dev, &inner);
    HRGN region = CreatePolygonRgn(dev, 6, ALTERNATE);
    SelectClipRgn(target, region);
    PatBlt(target, 0, 0, bw, bh, DSTINVERT);
    DeleteObject(region);
  }
  SurfUnwrapDC(s);
  RestoreDC(target, saved);
  if (memory) {
    BitBlt(screen, 0, 0, bw, bh, memory, 0, 0, SRCCOPY);
    // The bitmap must be deselected before it can be deleted, and the copy to the screen has to
    // come before both.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
  }
  ReleaseDC(window, screen);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

PreviewState* PvcState(PrintJob* job) { return job ? PrnFields(job) : nullptr; }
// Reads the pointer as it stands, so callers must expect null for a null job and for one that has
// no state yet.
PreviewState* PvcStateIfAny(const PrintJob* job) {
  return job ? static_cast<PreviewState*>(job->previewState) : nullptr;
}
bool PvcTiled(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_TILING) != 0; }
bool PvcMirrored(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_MIRROR) != 0; }
HWND PvcSheetOf(HWND preview) { return preview ? GetParent(preview) : nullptr; }

RECT PvcToDevice(DrawSurface* surface, const PsRect* logical) {
  POINT p[2] = {{logical->left, logical->top}, {logical->right, logical->bottom}};
  SurfLPtoDP(surface, p, p, 2);
  // Logical y points up and device y down, and mirroring also reverses x. Sorting the corners
  // gives left <= right and top <= bottom in each case.
  return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
}

// An untiled job gives the physical page. For tiles, the first page counts in full and each
// further one adds a step: 2159000 wide, 3 across and steps of 2032000 give 6223000.
void PvcSheetSize(const PrintJob* job, int32_t* width, int32_t* height) {
  int32_t w = job->physicalWidth, h = job->physicalHeight;
  if (PvcTiled(job) && job->tilesAcross > 0) {
    int stepX, stepY;
    TileSteps(job, &stepX, &stepY);
    w += (job->tilesAcross - 1) * stepX;
    // Fewer tiles than one full row give 0 rows; the clamp then leaves the height at one page
    // instead of taking a step away.
    h += std::max(TileRows(job) - 1, 0) * stepY;
  }
  *width = w;
  *height = h;
}

int32_t PvcSheetExtent(const PrintJob* job, bool fullScreen) {
  int32_t w, h;
  PvcSheetSize(job, &w, &h);
  // A smaller extent shows the sheet larger. A sheet of 2794000 by 2159000 gives 2476500 in
  // full-screen mode and 2794000 otherwise. The sum is formed in 64 bits so that large tiled
  // sheets cannot overflow it.
  if (fullScreen && h <= w) return static_cast<int32_t>((static_cast<int64_t>(w) + h) / 2);
  return std::max(w, h);
}

// The result is the larger side of ruler window 2. The rectangle starts out zeroed, so a call that
// fills in nothing gives 0.
int PvcRulerThickness(HWND preview) {
  PreviewState* state = PvcStateIfAny(PvcJob(preview));
  if (!state || !state->rulerSet) return 0;
  RECT r{};
  RulerGetWindowRect(state->rulerSet, 2, &r);
  return std::max(r.right - r.left, r.bottom - r.top);
}

void PvcSetMapping(DrawSurface* s, const PrintJob* job, int clientWidth, int clientHeight, int ruler, bool fullScreen) {
  int64_t e = PvcSheetExtent(job, fullScreen);
  // Adds room for the ruler and a margin of 21 pixels, expressed in sheet units. With an extent of
  // 2794000, a ruler of 19 and a client height of 400, 279400 is added, giving 3073400. The lower
  // bound of 1 covers a client with no height.
  int64_t extent = e + e * (ruler + 21) / std::max(clientHeight, 1);
  int m = std::min(clientWidth, clientHeight);
  // A negative horizontal extent reverses x, which mirrors whatever is drawn through this mapping.
  if (PvcMirrored(job)) m = -m;
  // The mode has to be set first, since the extents set below take effect only in a scalable mode.
  // The negative vertical extent makes y point up, and the origin goes to the middle of the area
  // the rulers leave free.
  SurfSetMapMode(s, MM_ANISOTROPIC);
  SurfSetWindowOrg(s, 0, 0, nullptr);
  SurfSetWindowExt(s, static_cast<int>(extent), static_cast<int>(extent), nullptr);
  SurfSetViewportExt(s, m, -clientHeight, nullptr);
  SurfSetViewportOrg(s, (ruler + clientWidth) / 2, (ruler + clientHeight) / 2, nullptr);
}

void PvcSetDragMapping(DrawSurface* s, HWND window, PrintJob* job) {
  RECT client;
  GetClientRect(window, &client);
  PreviewState* state = PvcStateIfAny(job);
  bool full = state && state->fullScreen;
  int R = PvcRulerThickness(window);
  PvcSetMapping(s, job, client.right, client.bottom, R, full);
  // During an outline drag the plain mapping is kept, even for a job that scales to the printable
  // area.
  if ((job->layoutOptions & PVC_LAY_SCALETOPRINTABLE) && !(state && state->outlineDrag)) {
    double scale = 0;
    POINT offset{};
    PmSheetScale(job, &scale, &offset);
    if (scale > 0) {
      SIZE ext;
      SurfGetWindowExt(s, &ext);
      // A larger window extent draws smaller: a scale of 0.5 turns 3073400 into 6146800 and halves
      // the content. A scale of zero or less leaves the plain mapping in place.
      SurfSetWindowExt(s, static_cast<int>(ext.cx / scale), static_cast<int>(ext.cy / scale), nullptr);
      POINT centre{(R + client.right) / 2, (R + client.bottom) / 2};
      // The offset is in sheet units, so the centre is converted to logical units, shifted and
      // converted back. This must follow the change of extent, or the offset would be applied at
      // the unscaled size.
      SurfDPtoLP(s, &centre, &centre, 1);
      centre.x -= offset.x;
      centre.y -= offset.y;
      SurfLPtoDP(s, &centre, &centre, 1);
      SurfSetViewportOrg(s, centre.x, centre.y, nullptr);
    }
  }
}

POINT PvcLastSheetCorner() { return gPvc.sheetCorner; }

uint32_t PvcPrintableEdges(const PrintJob* job, int32_t sheetWidth, int32_t sheetHeight) {
  int pl = -job->printableWidth / 2, pr = pl + job->printableWidth;
  int pt = job->printableHeight / 2, pb = pt - job->printableHeight;
  int l = -sheetWidth / 2, r = l + sheetWidth, t = sheetHeight / 2, b = t - sheetHeight;
  // Each bit is set when the printable edge differs from the sheet's. On a sheet 2159000 wide, a
  // printable width of 2032000 puts the left edges at -1016000 and -1079500, so bit 1 is set.
  return (pl != l ? 1u : 0u) | (pr != r ? 2u : 0u) | (pt != t ? 4u : 0u) | (pb != b ? 8u : 0u);
}

// ---------------------------------------------------------------------------
// The class

ATOM PvcRegisterClass(HINSTANCE module) {
  // Later callers only raise the count and get the same atom; the module they pass is not used.
  if (gClassUsers++ > 0) return gAtom;
  RulerRegister();
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = PvcWndProc;
  // Room for the job pointer, which WM_USER writes at offset 0 and PvcJob reads. Windows zeroes
  // these bytes, so the job is null until then.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = module;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = PVC_CLASS;
  gAtom = RegisterClassA(&wc);
  if (!gAtom) {
    // A failed registration takes back the count and the rulers' class, so that the next call
    // tries again from the start.
    gClassUsers = 0;
    RulerUnregister();
  }
  return gAtom;
}

void PvcUnregisterClass(HINSTANCE module) {
  // A call without a matching registration is ignored, and the count does not go below zero.
  if (gClassUsers <= 0 || --gClassUsers > 0) return;
  UnregisterClassA(PVC_CLASS, module);
  RulerUnregister();
  gAtom = 0;
}

PrintJob* PvcJob(HWND preview) {
  return preview ? reinterpret_cast<PrintJob*>(GetWindowLongPtrA(preview, 0)) : nullptr;
}

void PvcInvalidateControl(HWND window) {
  if (!window) return;
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  // Accepts either the control or the dialog that holds it, told apart by the window class name.
  HWND control = std::strcmp(name, PVC_CLASS) == 0 ? window : GetDlgItem(window, PVC_ID);
  // The background is not erased, because a paint covers the control anyway and erasing would
  // flicker.
  if (control) InvalidateRect(control, nullptr, FALSE);
}

LRESULT CALLBACK PvcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintJob* job = PvcJob(window);
  switch (message) {
    case WM_USER: {
      // Only the pointer is stored. The job must outlive the window or be replaced by another
      // WM_USER, since later messages, WM_DESTROY included, still read it.
      SetWindowLongPtrA(window, 0, lParam);
      job = reinterpret_cast<PrintJob*>(lParam);
      if (PreviewState* state = PvcState(job)) {
        CreateRulers(window, state);
        state->rulersDirty = 1;
        state->firstMovePending = 0;
      }
      return 1;
    }
    case WM_CREATE:
      gPvc.dragCode = 0;
      return 0;
    case WM_DESTROY:
      DestroyRulers(PvcStateIfAny(job));
      return 0;
    case WM_PAINT: {
      if (!IsWindowVisible(window)) {
        // A hidden control is validated without drawing; otherwise Windows would go on generating
        // WM_PAINT.
        ValidateRect(window, nullptr);
        return 0;
      }
      Paint(window, job);
      if (job && job->previewState) {
        // These run after Paint because the ruler columns are placed from the sheet corner it has
        // just stored.
        PvcUpdateStatus(window, job);
        PvcUpdateRulerTabs(window, job);
        if (gPvc.selectionChanged) {
          gPvc.selectionChanged = false;
          PvcSetHandleCursor(window, PvcHitTestFrames(job, gPvc.lastMouse.x, gPvc.lastMouse.y));
        }
      }
      return 0;
    }
    case WM_SETCURSOR:
      // Passing this on to DefWindowProc would put the class cursor back and undo the one
      // PvcSetHandleCursor chose.
      return 0;
    case WM_HELP: {
      HELPINFO* info = reinterpret_cast<HELPINFO*>(lParam);
      if (info) {
        // The structure is rewritten in place, so the parent sees the preview as the source even
        // if the request began in a child window.
        info->iCtrlId = PVC_ID;
        info->hItemHandle = window;
      }
      return SendMessageA(GetParent(window), WM_HELP, wParam, lParam);
    }
    case WM_KEYDOWN: {
      PreviewState* state = PvcStateIfAny(job);
      if (wParam == VK_SPACE && state && state->fullScreen) SendMessageA(GetParent(window), WM_COMMAND, ID_FULLSCREEN, 0);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (job) PvcMouseDown(window, job, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                            (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if (job) PvcMouseMove(window, job, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (job) PvcMouseUp(window, job, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_RBUTTONUP:
      // A captured mouse means that a drag is under way, so no menu is opened in the middle of it.
      if (GetCapture()) return 0;
      if (job) ContextMenu(window, job, lParam);
      return 0;
    case RULER_NOTIFY: {
      int code = HIWORD(wParam), id = LOWORD(wParam);
      PreviewState* state = PvcStateIfAny(job);
      if (!job || !state) return 0;
      if (code == RLN_COLUMNSDONE) {
        // The new gaps go into the job first; the dirty flag then makes the repaint build the
        // ruler columns again from the recalculated layout.
        PvcReadRulerGaps(window, job);
        state->rulersDirty = 1;
        PvcInvalidateControl(window);
      } else if (code == RLN_HELP) {
        SendHelp(window);
      } else if (code == RLN_CLICK && id == PVC_RULER_NOTIFY_ID && state->rulerSet &&
                 RulerGetNotifyValue(state->rulerSet) == 3) {
        SendMessageA(GetParent(window), WM_COMMAND, ID_FULLSCREEN, 0);
      }
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------
// Status line

void PvcStatusText(const PrintJob* job, char* out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (!job) return;
  const PrintRequest* request = job->request;
  uint32_t flags = request ? request->requestFlags : 0;
  const PrintLayout* layout = LayoutOf(job);
  bool plain = PrintJobIsPlainLayout(job);
  int count = 0, page = -1;
  int sheetIndex = job->layoutPass ? job->layoutPass->sheetIndex : 0;
  // Gives -1 for a missing list or an index outside it, so the callers need no bounds check.
  auto listed = [&](int index) { return job->pageList && index >= 0 && index < job->pageListCount ? job->pageList[index] : -1; };
  const PreviewState* state = PvcStateIfAny(job);
  if (plain) {
    count = 1;
    page = listed(sheetIndex);
  } else if (state && state->selectedFrame >= 0 && state->selectedFrame < state->frameCount && state->frames) {
    // Counts the selected frames, while the page comes from the one frame that is current. With no
    // valid current frame, count stays 0 and page stays -1.
    for (int i = 0; i < state->frameCount; ++i)
      if (state->frames[i].selected) ++count;
    page = listed(state->frames[state->selectedFrame].pageIndex);
  }
  char name[kNameMax + 1] = "";
  const char* source = "";
  // Without flag 0x80 one document name serves the whole job. With it, the page number indexes a
  // list of names, and a page outside the list leaves the name empty.
  if (!(flags & 0x80))
    source = BaseName(job->documentName);
  else if (page >= 0 && request && request->documentNames && page < request->documentCount)
    source = BaseName(request->documentNames[page]);
  std::snprintf(name, sizeof name, "%s", source);
  char first[512] = "";
  bool twoSided = layout && layout->twoSided;
  // The line opens with the sheet number when there are several sheets or two sides, and with the
  // document name otherwise. Sheet numbers are shown from 1, hence the added one.
  if ((layout && layout->sheetCount > 1 && !plain) || twoSided) {
    UINT id = twoSided ? (layout->side ? 12481 : 12480) : 12479;
    std::snprintf(first, sizeof first, Text(id).c_str(), sheetIndex + 1, layout ? layout->sheetCount : 1);
  } else {
    std::snprintf(first, sizeof first, Text(12484).c_str(), name);
    // With flag 0x80 the page text is the document name, which the first part already shows; a
    // count of zero leaves the second part out.
    if (flags & 0x80) count = 0;
  }
  char pageText[256] = "";
  if (flags & 0x80) {
    std::snprintf(pageText, sizeof pageText, "%s", name);
  } else if (request && request->nounIndex >= 0 && request->nounIndex <= 4) {
    // The five noun strings are consecutive: index 2 loads 13266.
    std::snprintf(pageText, sizeof pageText, Text(13264 + request->nounIndex).c_str(), page);
  }
  char second[512] = "";
  if (count == 1)
    std::snprintf(second, sizeof second, Text(12483).c_str(), pageText);
  else if (count >= 2)
    std::snprintf(second, sizeof second, Text(12482).c_str(), count);
  std::snprintf(out, static_cast<size_t>(size), "%s%s", first, second);
}

void PvcUpdateStatus(HWND window, PrintJob* job) {
  if (!window || !job) return;
  HWND status = GetDlgItem(window, PVC_STATUS_ID);
  // The window given may be the dialog itself or the preview inside it, so its own children are
  // searched first and then its parent's.
  if (!status) status = GetDlgItem(GetParent(window), PVC_STATUS_ID);
  if (!status) return;
  char text[1024];
  PvcStatusText(job, text, sizeof text);
  char now[1024] = "";
  GetWindowTextA(status, now, sizeof now);
  // This runs after visible paints, so the text is set only when it has changed, which avoids
  // needless redrawing.
  if (std::strcmp(now, text) != 0) SetWindowTextA(status, text);
}

// ---------------------------------------------------------------------------
// Context menu and printing from the preview

void PvcPrepareMenu(HMENU menu, HWND, PrintJob* job) {
  PreviewState* state = PvcState(job);
  bool images = (job->layoutOptions & PVC_LAY_IMAGES) != 0;
  bool colour = (job->layoutOptions & PJ_LAY_COLOURIMAGES) != 0;
  bool full = state && state->fullScreen;
  CheckMenuItem(menu, PVC_CMD_IMAGES, MF_BYCOMMAND | (images ? MF_CHECKED : MF_UNCHECKED));
  EnableMenuItem(menu, PVC_CMD_COLOUR, MF_BYCOMMAND | (images ? MF_ENABLED : MF_GRAYED));
  // The colour item is checked only while images are shown too; the option bit itself is kept
  // while the item is greyed.
  CheckMenuItem(menu, PVC_CMD_COLOUR, MF_BYCOMMAND | (images && colour ? MF_CHECKED : MF_UNCHECKED));
  bool drag = state && state->showContentsWhileDragging && !full;
  CheckMenuItem(menu, PVC_CMD_DRAGCONTENTS, MF_BYCOMMAND | (drag ? MF_CHECKED : MF_UNCHECKED));
  EnableMenuItem(menu, PVC_CMD_DRAGCONTENTS, MF_BYCOMMAND | (full ? MF_GRAYED : MF_ENABLED));
}

void PvcContextCommand(HWND window, PrintJob* job, int command) {
  HWND sheet = PvcSheetOf(window);
  PreviewState* state = PvcState(job);
  switch (command) {
    case PVC_CMD_IMAGES: {
      job->layoutOptions ^= PVC_LAY_IMAGES;
      bool on = (job->layoutOptions & PVC_LAY_IMAGES) != 0;
      PvcInvalidateControl(window);
      // CheckDlgButton sends no click notification, so the bit has to be flipped here and the
      // sheet's box only follows it.
      CheckDlgButton(sheet, ID_IMAGES_BOX, on ? BST_CHECKED : BST_UNCHECKED);
      if (job->request && (job->request->requestFlags & 0x8)) EnableWindow(GetDlgItem(sheet, ID_PLATE_COMBO), on);
      break;
    }
    case PVC_CMD_COLOUR:
      job->layoutOptions ^= PJ_LAY_COLOURIMAGES;
      PvcInvalidateControl(window);
      break;
    case PVC_CMD_DRAGCONTENTS:
      if (state) {
        state->showContentsWhileDragging = !state->showContentsWhileDragging;
        // The marks page's row of the same option keeps it with the style.
        state->markOptions[15] = state->showContentsWhileDragging;
      }
      break;
    case PVC_CMD_PRINT:
      PvcPrintFromPreview(sheet, job);
      break;
    case PVC_CMD_HELP:
      SendHelp(window);
      break;
    default:
      break;
  }
}

void PvcPrintFromPreview(HWND dialog, PrintJob* job) {
  if (!job) return;
  // The open pages write their current entries into the job before it is duplicated, so the copy
  // prints what the user sees in the sheet.
  if (HWND page = PageKindGetWindow(dialog, PAGE_KIND_LAYOUT)) PageLayoutStore(page, job);
  if (job->request && (job->request->requestFlags & 0x8))
    SepApplyPage(PageKindGetWindow(dialog, PAGE_KIND_SEPARATIONS), job);
  if (HWND page = PageKindGetWindow(dialog, PAGE_KIND_MARKS)) MarksPageAccept(page, job);
  PrintJob* copy = PrintJobDuplicate(job);
  if (!copy) return;
  PrintRequest* request = static_cast<PrintRequest*>(std::malloc(sizeof(PrintRequest)));
  if (!request) {
    PrintJobDestroy(copy);
    return;
  }
  if (job->request)
    std::memcpy(request, job->request, sizeof *request);
  else
    PrintRequestInit(request);
  // Request and copy must point at each other before printing, so that neither leads back to the
  // job being previewed.
  request->job = copy;
  request->sheetJob = nullptr;
  request->parent = dialog;
  copy->request = request;
  copy->prepared = 1;
  copy->layoutOptions &= ~PJ_LAY_JOBINFO;
  // Outside preview mode 5 a separated job prints only the plate on view: with plate 2 of 0 to 3
  // showing, plates 0, 1 and 3 lose both flags. The list is unlocked before printing starts.
  if ((copy->jobOptions & PJ_JOB_SEPARATIONS) && copy->previewMode != 5 && copy->engine && copy->engine->plateList) {
    if (auto* plates = static_cast<PlateList*>(HmLock(copy->engine->plateList, 0))) {
      for (int i = 0; i < plates->count; ++i) {
        plates->plates[i].flags &= ~(PLATE_PRINT | PLATE_SELECTED);
        if (i == copy->previewPlate) plates->plates[i].flags |= PLATE_PRINT | PLATE_SELECTED;
      }
      HmUnlock(copy->engine->plateList);
    }
  }
  PmPrint(request);
  if (job->request && job->request->progress) job->request->progress(-1, job->request);
  // The copy still points at the request, so it is destroyed before the request is freed.
  PrintJobDestroy(copy);
  std::free(request);
}

// ---------------------------------------------------------------------------
// Rulers

POINT PvcRulerOrigin(HWND preview, PrintJob* job) {
  RECT client;
  GetClientRect(preview, &client);
  int R = PvcRulerThickness(preview);
  POINT d = gPvc.sheetCorner;
  int64_t across = std::max<int64_t>(job->physicalWidth + job->physicalOffsetX, 1);
  int64_t down = std::max<int64_t>(job->physicalHeight, 1);
  POINT p;
  // The sheet is centred at half of client.right + R, so that sum less twice the corner is its
  // width in pixels. With client.right 419, R 19 and the corner at 119 it is 200; a left margin of
  // a tenth of the page puts the origin at 139.
  p.x = static_cast<LONG>(d.x + (client.right + R - 2 * static_cast<int64_t>(d.x)) * job->nupMargins.left / across);
  p.y = static_cast<LONG>(d.y + (client.bottom + R - 2 * static_cast<int64_t>(d.y)) * job->nupMargins.top / down);
  return p;
}

void PvcUpdateRulerTabs(HWND preview, PrintJob* job) {
  PreviewState* state = PvcStateIfAny(job);
  // Nothing is done unless the rulers are marked dirty, so ordinary repaints leave the columns
  // alone.
  if (!state || !state->rulersDirty || !state->rulerSet) return;
  RulerSet* set = state->rulerSet;
  // A single cell has no gaps to drag, so the columns are emptied; layout kind 9 is treated the
  // same way.
  if ((job->rows <= 1 && job->columns <= 1) || job->layoutKind == 9) {
    RulerSetKind(set, 1);
    RulerSetHorzColumnsPacked(set, 0, 0, nullptr);
    RulerSetVertColumnsPacked(set, 0, 0, nullptr);
  } else {
    RulerSetKind(set, 16);
    RulerSetPageOrigin(set, PvcRulerOrigin(preview, job), 3);
    PmSize cell = PmImposedPageSize(job);
    int cw = cell.width, ch = cell.height;
    // The counts are limited to the size of the two arrays filled below, and to at least 1 because
    // they are used as divisors.
    int columns = std::clamp(job->columns, 1, RULER_MAX_COLUMNS), rows = std::clamp(job->rows, 1, RULER_MAX_COLUMNS);
    if (!job->labelLayout && cw > 0 && ch > 0) {
      // The factor is the space left after margins and gaps divided by the cells' total size. A
      // width of 2159000 with no margins, one gap of 127000 and two cells of 2032000 gives 0.5.
      // The smaller of the two factors is used for both directions, so cells keep their
      // proportions. Label layouts skip this and keep their size.
      float fx = static_cast<float>(job->physicalWidth + job->physicalOffsetX - job->nupMargins.left -
                                    job->nupMargins.right - static_cast<int64_t>(job->gapX) * (columns - 1)) /
                 (static_cast<float>(cw) * columns);
      float fy = static_cast<float>(job->physicalHeight + job->physicalOffsetY - job->nupMargins.top -
                                    job->nupMargins.bottom - static_cast<int64_t>(job->gapY) * (rows - 1)) /
                 (static_cast<float>(ch) * rows);
      float f = std::min(fx, fy);
      cw = static_cast<int>(cw * f);
      ch = static_cast<int>(ch * f);
    }
    RulerColumn across[RULER_MAX_COLUMNS], down[RULER_MAX_COLUMNS];
    for (int i = 0; i < columns; ++i) across[i] = {cw, job->gapX};
    for (int i = 0; i < rows; ++i) down[i] = {ch, job->gapY};
    RulerSetHorzColumnsPacked(set, columns, 0, across);
    RulerSetVertColumnsPacked(set, rows, 0, down);
  }
  RulerInvalidate(set, 3);
  state->rulersDirty = 0;
}

void PvcReadRulerGaps(HWND preview, PrintJob* job) {
  PreviewState* state = PvcStateIfAny(job);
  if (!state || !state->rulerSet) return;
  RulerColumnList across{}, down{};
  RulerGetHorzColumns(state->rulerSet, &across);
  RulerGetVertColumns(state->rulerSet, &down);
  // The job has one gap per direction, so the first column's gap stands for the whole row. An
  // empty list leaves the job's value unchanged.
  if (across.count > 0) job->gapX = across.columns[0].gap;
  if (down.count > 0) job->gapY = down.columns[0].gap;
  // The layout is rebuilt before the layout page is refreshed, so that the page shows the
  // placement that follows from the new gaps.
  PmRebuildLayout(job);
  if (HWND page = PageKindGetWindow(PvcSheetOf(preview), PAGE_KIND_LAYOUT)) PageLayoutShowPlacement(page, job, false, false);
}

// ---------------------------------------------------------------------------
// Hooks

namespace {

BOOL HookRegister(HINSTANCE module) { return PvcRegisterClass(module) != 0; }
void HookUnregister(HINSTANCE module) { PvcUnregisterClass(module); }
void HookInvalidate(HWND preview) { PvcInvalidateControl(preview); }
void HookStatus(HWND sheet, PrintJob* job) {
  // When the sheet has no preview control, the sheet itself is passed on and the status line is
  // looked up from there.
  HWND preview = GetDlgItem(sheet, PVC_ID);
  PvcUpdateStatus(preview ? preview : sheet, job);
}
void HookMoveCells(HWND, PrintJob* job) { PvcMoveSelectedCells(job); }

// Keeps two cases apart: -2 means that there are no frames at all, -1 that frames exist but none
// is validly selected. Other results are the selected frame's page index.
int PreviewPage(const PrintJob* job) {
  const PreviewState* state = PvcStateIfAny(job);
  if (!state || state->frameCount <= 0 || !state->frames) return -2;
  if (state->selectedFrame < 0 || state->selectedFrame >= state->frameCount) return -1;
  return state->frames[state->selectedFrame].pageIndex;
}

}  // namespace

// Must run before the preview is reached through the hooks. It simply overwrites the entries, so
// whichever handler was set last is the one in use.
void PvcConnect() {
  gPmPreviewHooks.previewRegister = HookRegister;
  gPmPreviewHooks.previewUnregister = HookUnregister;
  gPmPreviewHooks.invalidate = HookInvalidate;
  gPmPreviewHooks.updateStatusText = HookStatus;
  gPmPreviewHooks.moveSelectedCells = HookMoveCells;
  PmSetPreviewPageHook(PreviewPage);
  PmRegisterPrintDevices();
}
