// The print preview control in a window of its own (300 x 300 pixels, no
// border) or inside the options sheet, on a job of letter pages whose page
// callback draws each page as one rectangle in a colour of its number.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/palctx.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/ui/pvctrl.h"
#include "raster/rbdisplay.h"
#include "suite/runtime/surface.h"
#include "tests/printman/ui/uifix.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

// The colour page n is drawn in.
inline COLORREF PageColour(int page) { return RGB((page * 50) % 250, 40, 250 - (page * 50) % 250); }

// Each channel is compared on its own and the tolerance is inclusive: at the default 6, a red of
// 40 matches 46 but not 47, however close green and blue are.
inline bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Each test gets its own colour context and display record, while drawn_ is static and shared by
// the tests. The window made by Open belongs to the fixture: TearDown destroys it together with
// its children.
class PreviewTest : public PrnDialogTest {
 protected:
  static constexpr int kSize = 300;

  void SetUp() override {
    PvcConnect();
    PrnDialogTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the failure is tested here
    // before job_ and request_ are used.
    if (HasFatalFailure()) return;
    GduServiceHooks hooks{};
    hooks.hmInit = [] { return BOOL(1); };
    hooks.hmExit = [] { return BOOL(1); };
    hooks.inkOpen = [] { return BOOL(1); };
    hooks.inkClose = [] { return BOOL(1); };
    hooks.bmpOpen = [] { return 1; };
    hooks.bmpClose = [] { return 1; };
    hooks.bmpInitList = [] { return 1; };
    hooks.bmpFreeList = [] { return 1; };
    hooks.fmStartup = [] { return BOOL(1); };
    hooks.fmShutdown = [] { return BOOL(1); };
    GduSetServiceHooks(&hooks);
    ASSERT_EQ(GduStartup(), 1);
    colours_ = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    ASSERT_NE(colours_, nullptr);
    display_ = RasterCreateDisplay();
    colours_->displayRecord = display_;
    PrintJobReadDevice(job_, FALSE, FALSE);
    ASSERT_TRUE(PrintJobCreateEngine(job_));
    job_->colourContext = colours_;
    UdxGdiParamsInit(job_->deviceParameters, nullptr, colours_);
    // At 254000 units to the inch this is 8.5 x 11 inches (2159000 x 2794000) centred on the
    // origin. Here y grows upwards, so top is larger than bottom.
    job_->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
    job_->pageCallback = DrawPage;
    request_->pageCallback = DrawPage;
    Pages(1);
    PvcResetModuleState();
    PvcResetRenderCount();
    // The vector outlives a test, so page numbers recorded earlier are dropped last, after the
    // other setup calls.
    drawn_.clear();
  }
  // The window goes first, since a window class can't be unregistered while a window of it exists.
  // The service hooks stay in place until GduShutdown has run.
  void TearDown() override {
    if (host_) DestroyWindow(host_);
    host_ = nullptr;
    PvcUnregisterClass(library_);
    PmSetPreviewPageHook(nullptr);
    // The context still points at the display record, so the link is cut before the record is
    // freed.
    colours_->displayRecord = nullptr;
    RasterFreeDisplay(display_);
    PalCloseContext(colours_);
    GduShutdown();
    GduSetServiceHooks(nullptr);
    PrnDialogTest::TearDown();
  }

  // n pages, letter paper with a printable area of 8 x 10.5 inches.
  void Pages(int n) {
    SetPages(n);
    MakeEntries(n);
  }

  // Draws the page as one rectangle over its bounds.
  static int DrawPage(void* device, void*, int page, int, PrintRequest* request) {
    drawn_.push_back(page);
    COLORREF c = PageColour(page);
    ColourRecord colour = ClrMakeRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    FillRecord fill;
    FillRecordCopy(&fill, nullptr);
    UdxUniformFill(&fill, &colour);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    // Used when there is no request, job or entry table: 2000000 x 2540000 units, about 7.87 x 10
    // inches.
    PsRect b{-1000000, 1270000, 1000000, -1270000};
    if (PrintJob* job = request ? request->job : nullptr; job && job->pageEntries)
      b = job->pageEntries[PmFindPageEntry(job, page)].bounds;
    POINT pts[5] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
    BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
    RECT bounds{b.left, b.top, b.right, b.bottom};
    return UdxDrawPath(static_cast<UdxDeviceHandle*>(device), &style, 5, pts, types, &bounds, nullptr);
  }

  // The control (and a status line 5058) in a window of its own, sent the job.
  HWND Open(int width = kSize, int height = kSize) {
    host_ = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, width + 20, height + 40);
    status_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, height, width, 20, host_,
                              reinterpret_cast<HMENU>(PVC_STATUS_ID), library_, nullptr);
    HWND preview = CreateWindowExA(0, PVC_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(PVC_ID)), library_, nullptr);
    PmRebuildLayout(job_);
    PrintDlgFields* f = PrnFields(job_);
    f->showContentsWhileDragging = 1;
    // The picture at the page's own bounds (y down from the sheet's corner).
    const PsRect& b = job_->pageEntries[0].bounds;
    int w2 = job_->physicalWidth / 2, h2 = job_->physicalHeight / 2;
    // Moves the origin from the page's centre to the sheet's top left corner and turns y over.
    // With half sizes of 1079500 and 1397000, a left of -1000000 becomes 79500 and a top of
    // 1270000 becomes 127000.
    f->natural = f->picture = PsRect{b.left + w2, h2 - b.top, b.right + w2, h2 - b.bottom};
    SendMessageA(preview, WM_USER, 0, reinterpret_cast<LPARAM>(job_));
    return preview;
  }
  static void Repaint(HWND preview) {
    // Invalidating alone only marks the window; UpdateWindow then paints it before returning, so a
    // test can read the frames straight afterwards.
    InvalidateRect(preview, nullptr, FALSE);
    UpdateWindow(preview);
  }
  static PreviewState* State(PrintJob* job) { return static_cast<PreviewState*>(job->previewState); }

  // The paint mapping of the control on a scratch surface.
  struct Mapping {
    HDC dc;
    DrawSurface* surface;
    explicit Mapping(HWND preview, PrintJob* job) {
      dc = CreateCompatibleDC(nullptr);
      surface = SurfWrapDC(dc);
      RECT client;
      GetClientRect(preview, &client);
      PvcSetMapping(surface, job, client.right, client.bottom, PvcRulerThickness(preview), false);
    }
    ~Mapping() {
      // The surface wraps the DC, so it is released before the DC is deleted.
      SurfUnwrapDC(surface);
      DeleteDC(dc);
    }
    RECT Device(const PsRect& r) const { return PvcToDevice(surface, &r); }
    int UnitsX(int from, int to) const {
      POINT p[2] = {{from, 0}, {to, 0}};
      // Both points are converted in place and subtracted, so the mapping's origin cancels out and
      // only the horizontal scale counts.
      SurfDPtoLP(surface, p, p, 2);
      return p[1].x - p[0].x;
    }
  };

  static void Press(HWND preview, int x, int y, bool shift = false) {
    // SendMessage returns after the control has handled the press, so its effect can be checked on
    // the next line.
    SendMessageA(preview, WM_LBUTTONDOWN, shift ? MK_SHIFT | MK_LBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
  }
  static void Move(HWND preview, int x, int y) { SendMessageA(preview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  static void Release(HWND preview, int x, int y) { SendMessageA(preview, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

  PaletteContext* colours_ = nullptr;
  RasterDisplay* display_ = nullptr;
  HWND host_ = nullptr;
  HWND status_ = nullptr;
  // Static because DrawPage is a static callback without a fixture pointer to reach a member
  // through.
  static inline std::vector<int> drawn_;
};
