// The scene view: creation, initial update, activation, painting and size.
#include "app/shell/sceneview.h"

#include "app/edit/vwframe.h"
#include "app/edit/vwwindows.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/document.h"
#include "platform/mfc/module.h"
#include "platform/mfc/print.h"
#include "platform/user/dropfiles.h"
#include "platform/user/winuser.h"
#include "render/view.h"

// Connects the window messages of a scene view to the engine view bound to its port. The state
// shared across the methods is the engine's mode word, read before activation, painting and
// resizing so that these wait or do nothing while the engine is busy, and a file-wide printing
// flag. The print commands hold that flag while the class library runs; OnDraw then takes its
// printing path and OnSize leaves the engine view alone. The window class must be registered
// before a view is created, because Create names it.
SceneViewHooks gSceneViewHooks;

namespace {

// Set while the class library's print or print preview runs from a scene
// view.
bool gPrinting = false;

// Sets the printing flag for one command's run.
class PrintingScope {
 public:
  // Bound to a scope, so the flag drops on every way out of the command. The destructor clears it
  // rather than restoring an earlier value, so scopes must not nest.
  PrintingScope() { gPrinting = true; }
  ~PrintingScope() { gPrinting = false; }
  PrintingScope(const PrintingScope&) = delete;
  PrintingScope& operator=(const PrintingScope&) = delete;
};

// The application mode word as it stands (OR-ing no bits changes nothing).
uint32_t ModeWord() { return TbSetModeFlags(0, 1); }

}  // namespace

IMPLEMENT_DYNCREATE(CSceneView, CMacView)

BEGIN_MESSAGE_MAP(CSceneView, CMacView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONUP()
  ON_WM_CONTEXTMENU()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_DROPFILES, OnDropFilesMsg)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_MESSAGE(WM_SYSKEYDOWN, OnSysKeyDownMsg)
  ON_COMMAND(ID_FILE_PRINT, OnPrintCommand)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnPrintPreviewCommand)
END_MESSAGE_MAP()

bool SceneViewPrinting() { return gPrinting; }

BOOL SceneViewRegisterClass() {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  // A class already registered counts as success, so calling this again is harmless.
  if (::GetClassInfoA(instance, kSceneViewClassName, &wc)) return TRUE;
  wc = WNDCLASSA{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kSceneViewClassName;
  return ::RegisterClassA(&wc) != 0;
}

CSceneView::CSceneView() = default;

CSceneView::~CSceneView() = default;

BOOL CSceneView::Create(LPCSTR, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        LPVOID lpParam) {
  const BOOL made = CMacView::Create(kSceneViewClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam);
  if (made) {
    ::SetClassLongPtrA(m_hWnd, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(::GetStockObject(BLACK_BRUSH)));
    ::SetClassLongPtrA(m_hWnd, GCLP_HCURSOR, 0);
  }
  SetCursorKind(1);
  TbSetModeFlags(MODE_NO_SCENE_VIEW, 0);
  if (m_hWnd) ::DragAcceptFiles(m_hWnd, TRUE);
  return made;
}

void CSceneView::OnInitialUpdate() {
  CMacView::OnInitialUpdate();
  m_pSelection = nullptr;
  if (m_nViewIndex != 0) return;
  // A document of another kind, or none, makes the cast null and the step is skipped.
  if (auto* doc = dynamic_cast<SceneViewDocument*>(GetDocument())) doc->CompletePendingRecord();
}

void CSceneView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
  const uint32_t busy = MODE_NO_DOCUMENT | MODE_LOADING | MODE_VIEW_DRAWING | MODE_RENDERING | MODE_RENDER_JOB;
  // Returns before the base call too, so neither the class library's activation nor the engine's
  // runs while one of these bits is set.
  if (ModeWord() & busy) return;
  CMacView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  if (m_pPort && VwFromWindow(m_pPort)) VwActivateWindow(m_pPort, bActivate ? 1 : 0);
}

void CSceneView::OnDraw(HDC hDC) {
  const uint32_t mode = ModeWord();
  if (mode & (MODE_LOADING | MODE_NO_DOCUMENT)) return;
  if (gSceneViewHooks.shopActive && gSceneViewHooks.shopActive()) return;
  if (!m_pPort || !hDC) return;
  // A window port takes its rectangle from the window's client area when
  // it becomes current: measure that.
  RECT r = m_pPort->portRect;
  // Without a window the port's own rectangle stands. A 2 by 100 area is skipped below, a 3 by 3
  // one is drawn.
  if (m_pPort->window) ::GetClientRect(m_pPort->window, &r);
  if (r.right - r.left < 3 || r.bottom - r.top < 3) return;
  if ((mode & MODE_APP_ACTIVE) && (mode & MODE_MARK_BLINK) && gSceneViewHooks.hideSelectionMarks)
    gSceneViewHooks.hideSelectionMarks();
  CDC* printing = GetPrintingDC();
  // Both tests are needed: the flag alone does not show that the context at hand is a printing
  // one.
  if (gPrinting && printing && printing->IsPrinting()) {
    // In a preview the output context is not the printer's, so the resolution is taken from the
    // attribute context when there is one.
    PrintPicture(hDC, printing->m_hAttribDC ? printing->m_hAttribDC : hDC);
    return;
  }
  View3D* view = VwFromWindow(m_pPort);
  // The context is lent before the port becomes current, and taken back only after the former port
  // is restored, since hDC belongs to this paint alone.
  TbSetPortDC(m_pPort, hDC);
  GrafPort* former = nullptr;
  GetPort(&former);
  SetPort(m_pPort);
  if (view) VwRedrawWindowView(view);
  SetPort(former);
  TbClearPortDC(m_pPort);
}

void CSceneView::PrintPicture(HDC hDC, HDC printer) {
  // The picture comes from the head of the view list, which need not be the view bound to this
  // port. Without a picture the page stays blank.
  View3D* current = EngGetViewList();
  GWorldPtr picture = current ? VwGetOffscreenPort(current) : nullptr;
  if (!picture || !picture->dc) return;
  const RECT& r = picture->portRect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  HDC screen = ::GetDC(nullptr);
  const int screenX = ::GetDeviceCaps(screen, LOGPIXELSX), screenY = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const int printerX = ::GetDeviceCaps(printer, LOGPIXELSX), printerY = ::GetDeviceCaps(printer, LOGPIXELSY);
  if (screenX <= 0 || screenY <= 0 || printerX <= 0 || printerY <= 0) return;
  // For example, 640 pixels at 96 per inch become 640 * 600 / 96 = 4000 on a 600 per inch printer.
  // The product is formed in 64 bits so that it cannot overflow before the division.
  const int pageW = int(int64_t(w) * printerX / screenX), pageH = int(int64_t(h) * printerY / screenY);
  ::StretchBlt(hDC, 0, 0, pageW, pageH, picture->dc, r.left, r.top, w, h, SRCCOPY);
}

BOOL CSceneView::OnPreparePrinting(CPrintInfo* pInfo) {
  pInfo->SetMaxPage(1);
  return DoPreparePrinting(pInfo);
}

void CSceneView::OnPrintCommand() {
  PrintingScope printing;
  OnFilePrint();
}

void CSceneView::OnPrintPreviewCommand() {
  PrintingScope printing;
  OnFilePrintPreview();
}

void CSceneView::OnSize(UINT nType, int cx, int cy) {
  Default();
  if (!m_pPort || gPrinting) return;
  const uint32_t mode = ModeWord();
  if (!(mode & (MODE_VIEW_DRAWING | MODE_RENDERING))) {
    VwResize(m_pPort, cx, cy);
    return;
  }
  // Deferred: the drawing stops at its next yield, a render notes it.
  if (mode & MODE_VIEW_DRAWING) TbSetModeFlags(MODE_STOP_REQUEST, 1);
  // Tested separately from the drawing bit, so when both are set both requests are made.
  if (mode & MODE_RENDERING) TbSetModeFlags(MODE_CANCELLED, 1);
}

void CSceneView::OnDestroy() {
  TbSetModeFlags(MODE_NO_SCENE_VIEW, 1);
  ::DragAcceptFiles(m_hWnd, FALSE);
  CMacView::OnDestroy();
}
