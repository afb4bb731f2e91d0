// The scene view: its window class and creation, painting its engine view
// from the offscreen picture (and when it must not), activation of its
// engine view, the initial update's pending document record, and the
// engine view following its size (deferred while a drawing runs).
#include "app/shell/sceneview.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/edit/viewhooks.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "mac/appstate.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "mac/shapes.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/mfc/document.h"
#include "platform/mfc/print.h"
#include "platform/mfc/frame.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/fakespool.h"
#include "tests/support/testsupport.h"

namespace {

int16_t gSlots[kViewSlotCount];
int gMarksHidden = 0;
int32_t gShopOpen = 0;

// A document with a pending record that the first view completes.
class PendingDoc : public CDocument, public SceneViewDocument {
 public:
  int completed = 0;
  void CompletePendingRecord() override { ++completed; }
};

class SceneViewTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    TbInitModeFlags();
    RndInstallViewHooks();
    EditInstallViewHooks();
    EngClearViewSlots(gSlots);
    gVwHooks = VwHooks{};
    gVwHooks.viewSlots = [] { return gSlots; };
    gRndViewHooks.preferenceBits = [] { return 0u; };  // no title strips or icons
    gSceneViewHooks = SceneViewHooks{};
    gSceneViewHooks.hideSelectionMarks = [] { ++gMarksHidden; };
    gSceneViewHooks.shopActive = [] { return gShopOpen; };
    gMarksHidden = 0;
    gShopOpen = 0;
    EngSetViewList(nullptr);
    ASSERT_TRUE(SceneViewRegisterClass());
    RECT r{0, 0, 400, 300};
    ASSERT_TRUE(frame.Create(nullptr, "Scene", WS_POPUP | WS_VISIBLE, r));
  }
  void TearDown() override {
    EngSetViewList(nullptr);
    for (View3D* v : engineViews_) VwDisposeView(&v);
    VwForgetAllViews();
    VwResetPanes();
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    gVwHooks = VwHooks{};
    gSceneViewHooks = SceneViewHooks{};
    gRndViewHooks.preferenceBits = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    TbInitModeFlags();
    SetPort(nullptr);
    UserTest::TearDown();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  CSceneView* MakeSceneView(int x, int width, int height, UINT id, CCreateContext* context = nullptr) {
    auto* view = new CSceneView;
    RECT r{x, 0, x + width, height};
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, &frame, id, context)) {
      delete view;
      return nullptr;
    }
    return view;
  }
  // An open engine view on the scene view's window, its port bound to the
  // scene view, its offscreen picture filled with one colour, appended to
  // the view list.
  View3D* Bind(CSceneView* view, RGBColor fill) {
    View3D* v = EngNewView(1, view, view->m_hWnd);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    engineViews_.push_back(v);
    VwSyncViewRect(v, nullptr);
    View3D* head = EngGetViewList();
    EngAppendView(&head, v);
    EngSetViewList(head);
    EXPECT_EQ(VwSetViewOpen(v, 1), 1);
    view->SetMacPort(v->port);
    GWorldPtr off = VwGetOffscreenPort(v);
    EXPECT_NE(off, nullptr);
    if (off) {
      SetPort(off);
      RGBForeColor(&fill);
      PaintRect(&off->portRect);
      SetPort(nullptr);
    }
    // Drawn: nothing of the picture is out of date (a repaint would lay the
    // backdrop over what is invalid first).
    if (v->invalid) SetEmptyRgn(v->invalid);
    return v;
  }
  void Repaint(CWnd* w) {
    InvalidateRect(w->m_hWnd, nullptr, TRUE);
    Pump();
  }

  CFrameWnd frame;
  std::vector<View3D*> engineViews_;
  HMODULE module_ = nullptr;
};

const RGBColor kOrange{0xC000, 0x4000, 0x2000};
const COLORREF kOrangePixel = RGB(0xC0, 0x40, 0x20);

TEST_F(SceneViewTest, CreationSetsTheClassTheCursorAndTheModeBit) {
  TbSetModeFlags(MODE_NO_SCENE_VIEW, 1);
  CSceneView* view = MakeSceneView(0, 100, 80, 1);
  ASSERT_NE(view, nullptr);
  char name[64] = {};
  GetClassNameA(view->m_hWnd, name, sizeof name);
  EXPECT_STREQ(name, kSceneViewClassName);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrA(view->m_hWnd, GCLP_HBRBACKGROUND)),
            static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetClassLongPtrA(view->m_hWnd, GCLP_HCURSOR), 0u);
  EXPECT_EQ(view->GetCursorKind(), 1);
  EXPECT_EQ(view->GetViewCursor(), LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(TbTestModeFlags(MODE_NO_SCENE_VIEW), 0);
  EXPECT_TRUE(GetWindowLongA(view->m_hWnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Unbound: no port, and painting shows the black background.
  EXPECT_EQ(view->GetMacPort(), nullptr);
  Repaint(view);
  EXPECT_EQ(PixelAt(view->m_hWnd, 50, 40), RGB(0, 0, 0));
  view->DestroyWindow();
  EXPECT_EQ(TbTestModeFlags(MODE_NO_SCENE_VIEW), 1);
}

TEST_F(SceneViewTest, SetMacPortAnswersTheFormerPort) {
  CSceneView* view = MakeSceneView(0, 100, 80, 1);
  ASSERT_NE(view, nullptr);
  GrafPort a{}, b{};
  EXPECT_EQ(view->SetMacPort(&a), nullptr);
  EXPECT_EQ(view->SetMacPort(&b), &a);
  EXPECT_EQ(view->SetMacPort(nullptr), &b);
}

TEST_F(SceneViewTest, CursorKindsLoadOrLeaveTheCursorAlone) {
  CSceneView* view = MakeSceneView(0, 100, 80, 1);
  ASSERT_NE(view, nullptr);
  struct Case {
    int32_t kind;
    LPCSTR system;
  } cases[] = {{2, IDC_WAIT}, {3, IDC_SIZEALL}, {4, IDC_CROSS}, {5, IDC_SIZENWSE}, {9, IDC_SIZENWSE},
               {6, IDC_SIZENS}, {11, IDC_SIZENESW}, {12, IDC_SIZEWE}, {1, IDC_ARROW}};
  for (const Case& c : cases) {
    view->SetCursorKind(c.kind);
    EXPECT_EQ(view->GetCursorKind(), c.kind);
    EXPECT_EQ(view->GetViewCursor(), LoadCursorA(nullptr, c.system)) << c.kind;
  }
  // A number the resource library has no cursor for changes nothing.
  view->SetCursorKind(4);
  view->SetCursorKind(0x7F31);
  view->SetCursorKind(0);
  EXPECT_EQ(view->GetCursorKind(), 4);
  EXPECT_EQ(view->GetViewCursor(), LoadCursorA(nullptr, IDC_CROSS));
}

TEST_F(SceneViewTest, PaintingShowsTheEngineViewAsTheViewCodeDrawsIt) {
  CSceneView* view = MakeSceneView(0, 120, 90, 1);
  ASSERT_NE(view, nullptr);
  View3D* v = Bind(view, kOrange);
  ASSERT_NE(v, nullptr);
  Repaint(view);
  EXPECT_EQ(PixelAt(view->m_hWnd, 60, 45), kOrangePixel);
  EXPECT_EQ(PixelAt(view->m_hWnd, 2, 2), kOrangePixel);
  EXPECT_EQ(gMarksHidden, 1);  // application active and marks blinking
  // Pixel for pixel what the view code's own repaint gives.
  std::vector<COLORREF> painted;
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 120; x += 7) painted.push_back(PixelAt(view->m_hWnd, x, y));
  HDC dc = GetDC(view->m_hWnd);
  RECT all{0, 0, 120, 90};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(view->m_hWnd, dc);
  VwRedrawWindowView(v);
  SetPort(nullptr);
  size_t i = 0;
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 120; x += 7) EXPECT_EQ(PixelAt(view->m_hWnd, x, y), painted[i++]) << x << "," << y;
  // The current port is the one from before the paint.
  GrafPort* current = nullptr;
  Repaint(view);
  GetPort(&current);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(view->GetMacPort()->dcLent, 0);
}

TEST_F(SceneViewTest, NothingIsPaintedWhileReadingWithoutADocumentOrInTheShop) {
  CSceneView* view = MakeSceneView(0, 120, 90, 1);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Bind(view, kOrange), nullptr);
  struct Case {
    uint32_t mode;
    int32_t shop;
    const char* what;
  } cases[] = {{MODE_LOADING, 0, "reading"}, {MODE_NO_DOCUMENT, 0, "no document"}, {0, 1, "shop open"}};
  for (const Case& c : cases) {
    TbSetModeFlags(c.mode, 1);
    gShopOpen = c.shop;
    gMarksHidden = 0;
    Repaint(view);
    EXPECT_EQ(PixelAt(view->m_hWnd, 60, 45), RGB(0, 0, 0)) << c.what;
    EXPECT_EQ(gMarksHidden, 0) << c.what;
    TbSetModeFlags(c.mode, 0);
    gShopOpen = 0;
  }
  Repaint(view);
  EXPECT_EQ(PixelAt(view->m_hWnd, 60, 45), kOrangePixel);
}

TEST_F(SceneViewTest, AWindowOfTwoByAHundredIsNeverDrawn) {
  CSceneView* thin = MakeSceneView(0, 2, 100, 1);
  CSceneView* low = MakeSceneView(10, 100, 2, 2);
  ASSERT_NE(thin, nullptr);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(Bind(thin, kOrange), nullptr);
  ASSERT_NE(Bind(low, kOrange), nullptr);
  Repaint(thin);
  Repaint(low);
  EXPECT_EQ(PixelAt(thin->m_hWnd, 1, 50), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(low->m_hWnd, 50, 1), RGB(0, 0, 0));
  EXPECT_EQ(gMarksHidden, 0);
}

TEST_F(SceneViewTest, ActivationActivatesTheEngineViewUnlessBusy) {
  CSceneView* a = MakeSceneView(0, 100, 80, 1);
  CSceneView* b = MakeSceneView(120, 100, 80, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  View3D* va = Bind(a, kOrange);
  View3D* vb = Bind(b, kOrange);
  ASSERT_EQ(EngGetViewList(), va);
  const uint32_t busy[] = {MODE_NO_DOCUMENT, MODE_LOADING, MODE_VIEW_DRAWING, MODE_RENDERING, MODE_RENDER_JOB};
  for (uint32_t bit : busy) {
    TbSetModeFlags(bit, 1);
    b->OnActivateView(TRUE, b, a);
    EXPECT_EQ(EngGetViewList(), va) << std::hex << bit;
    EXPECT_NE(GetFocus(), b->m_hWnd) << std::hex << bit;
    TbSetModeFlags(bit, 0);
  }
  b->OnActivateView(TRUE, b, a);
  EXPECT_EQ(EngGetViewList(), vb);  // brought to the front: the current view
  EXPECT_EQ(GetFocus(), b->m_hWnd);
  // A view without an engine view is only focused.
  CSceneView* c = MakeSceneView(240, 100, 80, 3);
  ASSERT_NE(c, nullptr);
  c->OnActivateView(TRUE, c, b);
  EXPECT_EQ(EngGetViewList(), vb);
  EXPECT_EQ(GetFocus(), c->m_hWnd);
}

TEST_F(SceneViewTest, TheFirstViewCompletesThePendingRecord) {
  PendingDoc doc;
  CCreateContext context;
  context.m_pCurrentDoc = &doc;
  CSceneView* first = MakeSceneView(0, 100, 80, 1, &context);
  CSceneView* other = MakeSceneView(120, 100, 80, 2, &context);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(other, nullptr);
  other->SetViewIndex(3);
  CDocument item;  // any object stands for the selected item
  other->SetSelection(&item);
  EXPECT_TRUE(other->IsSelected(&item));
  other->OnInitialUpdate();
  EXPECT_EQ(doc.completed, 0);
  EXPECT_EQ(other->GetSelection(), nullptr);
  first->OnInitialUpdate();
  EXPECT_EQ(doc.completed, 1);
  // A plain document has nothing pending.
  CDocument plain;
  CCreateContext plainContext;
  plainContext.m_pCurrentDoc = &plain;
  CSceneView* third = MakeSceneView(240, 100, 80, 3, &plainContext);
  ASSERT_NE(third, nullptr);
  third->OnInitialUpdate();
  EXPECT_EQ(doc.completed, 1);
}

TEST_F(SceneViewTest, TheEngineViewFollowsTheSizeUnlessADrawingRuns) {
  CSceneView* view = MakeSceneView(0, 120, 90, 1);
  ASSERT_NE(view, nullptr);
  View3D* v = Bind(view, kOrange);
  ASSERT_NE(v, nullptr);
  auto offWidth = [&] {
    GWorldPtr off = VwGetOffscreenPort(v);
    return off ? int(off->portRect.right - off->portRect.left) : -1;
  };
  ASSERT_EQ(offWidth(), 120);
  struct Case {
    uint32_t mode;
    uint32_t deferredBit;
  } cases[] = {{MODE_VIEW_DRAWING, MODE_STOP_REQUEST}, {MODE_RENDERING, MODE_CANCELLED}};
  int width = 120;
  for (const Case& c : cases) {
    TbSetModeFlags(c.mode, 1);
    width += 10;
    view->SetWindowPos(nullptr, 0, 0, width, 90, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(offWidth(), 120) << std::hex << c.mode;
    EXPECT_EQ(TbTestModeFlags(c.deferredBit), 1) << std::hex << c.mode;
    TbSetModeFlags(c.mode | c.deferredBit, 0);
  }
  view->SetWindowPos(nullptr, 0, 0, 150, 70, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(offWidth(), 150);
  EXPECT_EQ(v->port->portRect.bottom - v->port->portRect.top, 70);
  EXPECT_EQ(TbTestModeFlags(MODE_STOP_REQUEST), 0);
}

// Printing from a scene view through the print dialog to a colour printer
// of the list whose pages reach the fake server.
class SceneViewPrintTest : public SceneViewTest {
 protected:
  void SetUp() override {
    SceneViewTest::SetUp();
    CommDlgSetTemplateModule(module_);
    GdiSetPrinters({testsupport::SpooledColourPrinter("Colour")});
    GdiSetSpoolHooks(testsupport::FakeSpool::Hooks());
    testsupport::FakeSpool::Reset();
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    GdiSetSpoolHooks(nullptr);
    GdiSetPrinters({});
    CommDlgSetTemplateModule(nullptr);
    SceneViewTest::TearDown();
  }
  static int ScreenPixelsPerInch(int which) {
    HDC screen = GetDC(nullptr);
    const int n = GetDeviceCaps(screen, which);
    ReleaseDC(nullptr, screen);
    return n;
  }
  static const std::vector<GdiPageImage>& Pages() { return testsupport::FakeSpool::Current().pages; }
  DialogScript script_;
};

// The page holds the current view's picture at its top-left corner, as
// large as the printer's resolution makes the screen's pixels; the dialog
// offers no page range (one page) and the printing flag holds only while
// the command runs.
TEST_F(SceneViewPrintTest, PrintPutsThePictureOnThePageAtThePrintersScale) {
  CSceneView* view = MakeSceneView(0, 120, 90, 1);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(Bind(view, kOrange), nullptr);
  bool rangeOffered = true, flagInside = false;
  script_.Start({[&](HWND d) {
    rangeOffered = IsWindowEnabled(GetDlgItem(d, rad3)) != FALSE;
    flagInside = SceneViewPrinting();
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  SendMessageA(view->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
  EXPECT_FALSE(rangeOffered);
  EXPECT_TRUE(flagInside);
  EXPECT_FALSE(SceneViewPrinting());
  ASSERT_EQ(Pages().size(), 1u);
  const GdiPageImage& page = Pages()[0];
  const int w = 120 * 300 / ScreenPixelsPerInch(LOGPIXELSX), h = 90 * 300 / ScreenPixelsPerInch(LOGPIXELSY);
  ASSERT_GT(w, 120);
  auto at = [&](int x, int y) { return testsupport::PrintablePixel(page, x, y); };
  const COLORREF white = RGB(255, 255, 255);
  EXPECT_EQ(at(0, 0), kOrangePixel);
  EXPECT_EQ(at(w - 2, h - 2), kOrangePixel);
  EXPECT_EQ(at(w + 2, h / 2), white);
  EXPECT_EQ(at(w / 2, h + 2), white);

  // While a scene is read the view draws nothing, on paper too.
  TbSetModeFlags(MODE_LOADING, 1);
  script_.Start({[](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); }});
  SendMessageA(view->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
  TbSetModeFlags(MODE_LOADING, 0);
  ASSERT_EQ(Pages().size(), 2u);
  EXPECT_EQ(testsupport::PrintablePixel(Pages()[1], 0, 0), white);
  EXPECT_EQ(testsupport::PrintablePixel(Pages()[1], w / 2, h / 2), white);
}

// The preview shows the same page and prints nothing when closed; the
// view's size changes are left alone while it runs.
TEST_F(SceneViewPrintTest, PreviewPrintsNothingAndTheViewKeepsItsSize) {
  CSceneView* view = MakeSceneView(0, 120, 90, 1);
  ASSERT_NE(view, nullptr);
  View3D* v = Bind(view, kOrange);
  ASSERT_NE(v, nullptr);
  bool flagInside = false;
  int widthInside = 0;
  script_.Start({[&](HWND d) {
    flagInside = SceneViewPrinting();
    view->SetWindowPos(nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
    GWorldPtr off = VwGetOffscreenPort(v);
    widthInside = off ? int(off->portRect.right - off->portRect.left) : -1;
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  SendMessageA(view->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT_PREVIEW, 0), 0);
  EXPECT_TRUE(flagInside);
  EXPECT_EQ(widthInside, 120);
  EXPECT_FALSE(SceneViewPrinting());
  EXPECT_TRUE(Pages().empty());
}

}  // namespace
