// The print preview control "SKT60_PreviewCtrl" (control 5055 of the
// options sheet): the sheet of the job as it will print, at reduced scale,
// with the printable area, tile lines, page images (or placeholders), the
// frames of the page cells with their grab handles, and two rulers along its
// top and left edges.  The control reads and writes the job it is sent with
// WM_USER (lParam) and the job's preview state (PreviewState, prnstate.h).
//
// Sheet coordinates: 1/254000 inch, y up, origin at the sheet's centre.
// Picture rectangles of the state: y down from the sheet's top-left corner.
// Frame and handle rectangles: device pixels of the control's client area.
//
// PvcConnect fills the preview's entries of gPmPreviewHooks (register,
// unregister, invalidate, status text, moving selected cells) and the
// page-list hook of pmpages.h.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"
#include "printman/printjob.h"
#include "printman/ui/prnstate.h"

struct DrawSurface;

#define PVC_CLASS "SKT60_PreviewCtrl"

enum : int {
  PVC_ID = 5055,
  PVC_STATUS_ID = 5058,
  PVC_RULER_NOTIFY_ID = 1074,
  PVC_MENU = 12288,
  PVC_CORNER_BITMAP = 12301,
  PVC_CMD_IMAGES = 20480,
  PVC_CMD_COLOUR = 20481,
  PVC_CMD_DRAGCONTENTS = 20482,
  PVC_CMD_PRINT = 20483,
  PVC_CMD_HELP = 20484,
};

// layoutOptions bits the preview reads beyond printjob.h's.
constexpr uint32_t PVC_LAY_IMAGES = 0x800000;
constexpr uint32_t PVC_LAY_SCALETOPRINTABLE = 0x400000;

// Drag codes (edge masks) and the inert corner markers.
enum : int32_t {
  PVC_DRAG_BOTTOM = 1,
  PVC_DRAG_RIGHT = 2,
  PVC_DRAG_TOP = 4,
  PVC_DRAG_LEFT = 8,
  PVC_DRAG_MOVE = 15,
  PVC_DRAG_MARKER = 16,
};

void PvcConnect();

// --- The control (pvctrl.cpp) -------------------------------------------
// Registers the class (counted, with the rulers' class); the atom or 0.
ATOM PvcRegisterClass(HINSTANCE module);
void PvcUnregisterClass(HINSTANCE module);
LRESULT CALLBACK PvcWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The job of a preview window (null before WM_USER).
PrintJob* PvcJob(HWND preview);
// Invalidates control 5055 of the dialog (or the control itself) without erasing.
void PvcInvalidateControl(HWND dialogOrControl);
// Rewrites control 5058 of the parent (or of the control given) when the
// text differs.
void PvcUpdateStatus(HWND window, PrintJob* job);
// The status line's text for the job.
void PvcStatusText(const PrintJob* job, char* out, int size);
// The sheet's width and height (the tiled area of a tiled job).
void PvcSheetSize(const PrintJob* job, int32_t* width, int32_t* height);
// The extent E: the larger side, or in full-screen mode the mean of both
// for a sheet that is not taller than wide.
int32_t PvcSheetExtent(const PrintJob* job, bool fullScreen);
// The ruler thickness R of the control (0 without rulers).
int PvcRulerThickness(HWND preview);
// The paint mapping of a client of that size on the surface.
void PvcSetMapping(DrawSurface* surface, const PrintJob* job, int clientWidth, int clientHeight, int ruler,
                   bool fullScreen);
// Logical rectangle to normalised device rectangle on the surface.
RECT PvcToDevice(DrawSurface* surface, const PsRect* logical);
// Checks and greys the context menu's items for the job's state.
void PvcPrepareMenu(HMENU menu, HWND preview, PrintJob* job);
// Carries out a context-menu command.
void PvcContextCommand(HWND preview, PrintJob* job, int command);
// Prints a copy of the job from the sheet (context command 20483).
void PvcPrintFromPreview(HWND dialog, PrintJob* job);
// The rulers' tab pairs (when dirty) and reading the gaps back.
void PvcUpdateRulerTabs(HWND preview, PrintJob* job);
void PvcReadRulerGaps(HWND preview, PrintJob* job);
POINT PvcRulerOrigin(HWND preview, PrintJob* job);
// The edges of the printable area drawn dotted (1 left, 2 right, 4 top,
// 8 bottom): those that do not lie on the paper's edge.
uint32_t PvcPrintableEdges(const PrintJob* job, int32_t sheetWidth, int32_t sheetHeight);
// The device point of the sheet's top-left corner as of the last paint.
POINT PvcLastSheetCorner();

// --- Sheet drawing and page images (pvctrlsheet.cpp) ---------------------
void PvcDrawSheet(DrawSurface* surface, HWND window, int32_t sheetWidth, int32_t sheetHeight, PrintJob* job);
// The image of the job's current page for the current mode, cached; null
// when it cannot be made.
HANDLE PvcRenderPage(DrawSurface* surface, PrintJob* job, PsRect* imageRect);
HANDLE PvcCacheLookup(PrintJob* job, PsRect* imageRect, bool grey);
void PvcCacheStore(PrintJob* job, HANDLE image, int left, int top, int right, int bottom, bool grey);
// Whether pages are shown grey.
bool PvcGreyPages(const PrintJob* job);
HBITMAP PvcMakeGreyImage(DrawSurface* surface, PrintJob* job, HBITMAP bitmap);
void PvcBlitPageImage(DrawSurface* surface, const PsRect* dest, const PsRect* source, HANDLE image, PrintJob* job);
// Image mode of the last render: true when images are DIBs.
bool PvcDibMode();
// Renders made through the client's page callback since the count was reset.
int PvcRenderCount();
void PvcResetRenderCount();

// --- Frames, handles and mouse editing (pvctrlframes.cpp) ----------------
void PvcAddFrame(PrintJob* job, const PsRect* logical, DrawSurface* surface, int32_t sequence, int32_t pageIndex);
void PvcClearFrames(PreviewState* state);
void PvcResetOutlines(PreviewState* state);
void PvcPlaceHandles(PreviewFrame* frame);
void PvcSetHandleStates(PrintJob* job, PreviewHandle* handles, const PageEntry* entry);
void PvcDrawFrames(DrawSurface* surface, PrintJob* job);
void PvcDrawXorOutline(HDC dc, const RECT* rect);
int32_t PvcHitTestFrames(PrintJob* job, int x, int y);
bool PvcSelectFrameAt(int x, int y, HWND window, PrintJob* job, bool shift);
bool PvcSelectFramesInRect(PrintJob* job, const RECT* band);
void PvcSelectFirstFrame(PreviewState* state);
void PvcNotifyLayoutPage(HWND window, PrintJob* job);
void PvcApplySelectedFrame(PrintJob* job);
void PvcMoveSelectedCells(PrintJob* job);
// The picture a drag to (x, y) gives: left, top, width and height (y down
// from the sheet's corner) and which of them change; false when the drag
// is not applied (a proportional drag that would leave the limits).
struct PvcDragResult {
  int32_t left, top, width, height;
  bool leftChanged, topChanged, widthChanged, heightChanged;
};
bool PvcDragCompute(PrintJob* job, HWND window, int32_t code, int x, int y, PvcDragResult* out);
// Writes the changed values into the layout page's enabled numboxes, each
// followed by EN_CHANGE, and repaints.
void PvcDragUpdate(PrintJob* job, HWND window, int32_t code, int x, int y);
void PvcSetHandleCursor(HWND window, int32_t code);
// The cursor resource (IDC_...) of a drag code.
LPCSTR PvcHandleCursorName(int32_t code);
// The mouse messages of the control.
void PvcMouseDown(HWND window, PrintJob* job, int x, int y, bool shift);
void PvcMouseMove(HWND window, PrintJob* job, int x, int y);
void PvcMouseUp(HWND window, PrintJob* job, int x, int y);
// The module's drag code (0 none) and whether a rubber band runs.
int32_t PvcDragCode();
bool PvcBandActive();
// Resets the module-wide drag, band and cursor state.
void PvcResetModuleState();
