// The time line's dialog: its controls, messages, commands and context
// menu.
#include "app/shell/tldlg.h"

#include <cstring>
#include <initializer_list>

#include "app/edit/tlkeyarea.h"
#include "app/edit/tlkeys.h"
#include "app/edit/tlnames.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/framecmd.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/winlayer.h"
#include "platform/mfc/module.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "scene/clipboard.h"
#include "scene/editcmd.h"
#include "scene/objmenu.h"
#include "scene/playback.h"
#include "scene/rendercmd.h"

namespace {

// Two of the values are both 4 but belong to different calls: the play commands go to
// PlayDoCommand, the render menu items to MovRenderMenu.
enum : int32_t {
  kPlayPreview = 3,
  kPlayStopCommand = 4,
  kRenderMenuSnapshot = 4,
  kRenderMenuRender = 11,
  kEditDuplicateItem = 12,
  kStatusUserStop = 0x60000,
};

// True while a view is being drawn. RunCommand tests it so that a button pressed in the middle of
// a drawing does not start a playback, a render or a zoom.
bool ViewDrawing() { return TbTestModeFlags(MODE_VIEW_DRAWING) != 0; }

// A stop by the user comes back as a nonzero status too, but it is not an error and shows no
// message.
void Report(int32_t slot, int32_t status) {
  if (status != 0 && status != kStatusUserStop) MovReportError(slot, status);
}

// The button texts stand in for bitmaps the resource library does not
// carry.
void Label(CFourStateButton& button, UINT id, CWnd* parent) { button.SubclassDlgItem(id, parent); }

}  // namespace

// The combo has five items, so its last one (4) gives format 0, as does the -1 that stands for no
// selection.
int32_t TlFormatOfComboItem(int32_t item) { return (item >= 0 && item <= 3) ? item + 1 : 0; }

CTimeLineDlg::CTimeLineDlg(CWnd* parent) : CDlgHlp((UINT)kTlDialogTemplate, parent) {
  // Comes from the current resource handle, so the resource library must be set before the dialog
  // is constructed. It may be null; OnMouseMove and the destructor test for that.
  m_splitterCursor = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kTlCursorSplitter));
}

CTimeLineDlg::~CTimeLineDlg() {
  if (m_splitterCursor) DestroyCursor(m_splitterCursor);
  m_splitterCursor = nullptr;
  delete m_tips;
  m_tips = nullptr;
}

void CTimeLineDlg::DoDataExchange(CDataExchange* pDX) { CDlgHlp::DoDataExchange(pDX); }

// The tool tips see each message first, whatever becomes of it. A key is swallowed only when the
// dialog's own window has it, neither tested modifier is down and TlTimeKey accepts it; keys meant
// for the combo box or a button go on to the base class.
BOOL CTimeLineDlg::PreTranslateMessage(MSG* pMsg) {
  // (Alt with a letter opens the frame's menu: the scene frame does that
  // for all its tool windows, CSceneFrame::ToolWindowMenuKey.)
  if (m_tips && m_tips->GetSafeHwnd()) m_tips->RelayEvent(pMsg);
  // With the focus on the time line itself (a click gives it), the arrow
  // keys, Home and End move the current time before the dialog manager
  // would take them for moving between the controls.
  if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd && !TbTestModifier(8) && !TbTestModifier(4) &&
      TlTimeKey(int32_t(pMsg->wParam)))
    return TRUE;
  return CDlgHlp::PreTranslateMessage(pMsg);
}

void CTimeLineDlg::TakeFocus() {
  if (m_hWnd && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
}

void CTimeLineDlg::FocusRender() {
  if (HWND b = ::GetDlgItem(m_hWnd, kTlRenderButton)) ::SetFocus(b);
}

// Strips the visible style and hides the window, so the dialog stays unseen until something shows
// it. The controls are then attached, the combo filled, the port bound to the window and the tool
// tips made.
BOOL CTimeLineDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) & ~WS_VISIBLE);
  ::ShowWindow(m_hWnd, SW_HIDE);
  // Attaching gives each button object its control's window handle, by which OnDrawItemMsg later
  // finds the button to draw.
  Label(m_zoomIn, kTlZoomInButton, this);
  Label(m_zoomOut, kTlZoomOutButton, this);
  Label(m_preview, kTlPreviewButton, this);
  Label(m_stop, kTlStopButton, this);
  Label(m_render, kTlRenderButton, this);
  Label(m_snapshot, kTlSnapshotButton, this);
  // The buttons' pictures by name (up, down, disabled): a button whose
  // pictures are missing keeps its caption.
  m_zoomIn.LoadNamedBitmaps(kTlDialogTemplate, "ZOOMIN");
  m_zoomOut.LoadNamedBitmaps(kTlDialogTemplate, "ZOOMOUT");
  m_preview.LoadNamedBitmaps(kTlDialogTemplate, "PREVIEW");
  m_stop.LoadNamedBitmaps(kTlDialogTemplate, "STOP");
  m_render.LoadNamedBitmaps(kTlDialogTemplate, "SPOOL");
  m_snapshot.LoadNamedBitmaps(kTlDialogTemplate, "SNAPSHOT");
  m_format.SubclassDlgItem(kTlFormatCombo, this);
  // Filled only when empty, so items already in the control are not doubled.
  if (m_format.GetCount() == 0) {
    for (int32_t i = 0; i < kTlFormatItemCount; ++i) {
      Str255 text;
      TbGetString(kTxtTlFormatItems + i, text);
      char c[256];
      // The text is a Pascal string: its first byte is the length. For a length of 6, six bytes
      // are copied and the zero goes to c[6]; the longest, 255, still fits the 256 bytes with its
      // zero.
      std::memcpy(c, text + 1, text[0]);
      c[text[0]] = 0;
      m_format.AddString(c);
    }
  }
  m_format.SetCurSel(0);
  FocusRender();
  if (GrafPort* port = TlGetMacWindow()) {
    TbAttachPortWindow(port, this, m_hWnd);
    // The colours are worked out with the time line's port current; the caller's port is put back
    // afterwards.
    GrafPort* saved = TbCurrentPort();
    SetPort(port);
    TlUpdateColours();
    SetPort(saved);
  }
  m_tips = new CToolTipCtrl();
  // When the creation fails the object stays without a window, which is why PreTranslateMessage
  // tests the handle as well as the pointer.
  if (m_tips->Create(this)) {
    m_tips->Activate(TRUE);
    const struct {
      int32_t control;
      UINT text;
    } tools[] = {{kTlRenderButton, 220}, {kTlPreviewButton, 219}, {kTlStopButton, 221},
                 {kTlZoomInButton, 223}, {kTlZoomOutButton, 224}, {kTlFormatCombo, 225},
                 {kTlSnapshotButton, 222}, {kTlReadout, 226}};
    for (const auto& t : tools)
      if (CWnd* w = GetDlgItem(t.control)) m_tips->AddTool(w, t.text);
  }
  // The selection the dialog opens with, format 2 by TlFormatOfComboItem. Setting it from code
  // sends no CBN_SELCHANGE, so OnFormatChange does not run for it.
  m_format.SetCurSel(1);
  // FALSE tells the dialog manager to leave the focus where FocusRender put it.
  return FALSE;
}

// TRUE means the command belongs to the dialog, even when a running drawing kept it from doing
// anything; OnCommand then does not pass it to the base class.
BOOL CTimeLineDlg::RunCommand(UINT id) {
  switch (id) {
    case kTlPreviewButton:
      if (!ViewDrawing()) Report(1, PlayDoCommand(kPlayPreview, 0));
      return TRUE;
    case kTlRenderButton:
      // The frame's Render Movie: it asks to render the main view when
      // another view is current (the frames are drawn in the current view,
      // at that view's own size and drawing mode) and reports the movie
      // writer's failure.
      if (ViewDrawing()) return TRUE;
      // The command goes through the frame when there is one; the direct call serves a time line
      // without a frame.
      if (HWND frame = TbSceneFrameWindow())
        ::SendMessageA(frame, WM_COMMAND, kCmdRenderMovie, 0);
      else
        MovRenderMenu(kRenderMenuRender);
      return TRUE;
    case kTlStopButton:
      if (!ViewDrawing()) Report(3, PlayDoCommand(kPlayStopCommand, 0));
      return TRUE;
    case kTlZoomInButton:
    case kTlCmdZoomIn:
      if (!ViewDrawing()) TlZoomIn();
      return TRUE;
    case kTlZoomOutButton:
    case kTlCmdZoomOut:
      if (!ViewDrawing()) TlZoomOut();
      return TRUE;
    case kTlSnapshotButton:
      if (!ViewDrawing()) MovRenderMenu(kRenderMenuSnapshot);
      return TRUE;
    case kTlCmdSnapshot:
      MovRenderMenu(kRenderMenuSnapshot);
      return TRUE;
    case kTlCmdDeleteKeys:
      TlDeleteSelectedKeys();
      return TRUE;
    case kTlCmdDuplicateKeys:
      TlDuplicateSelectedKeys();
      return TRUE;
    case kTlCmdKeyProperties:
      TlOpenKeyProperties(TlGetSelection());
      return TRUE;
    case kTlCmdCut: EditCommand(kCmdEditCut, 0); return TRUE;
    case kTlCmdCopy: EditCommand(kCmdEditCopy, 0); return TRUE;
    case kTlCmdPaste: EditCommand(kCmdEditPaste, 0); return TRUE;
    case kTlCmdClear: EditCommand(kCmdEditClear, 0); return TRUE;
    case kTlCmdDuplicateObject:
      EditDoCommand(0, kEditDuplicateItem);
      return TRUE;
    case kTlCmdLightDialog: {
      SceneObject* o = EngGetSelected(1);
      // Needs both a selected object and an installed hook; without either the command is taken
      // and does nothing.
      if (o && gShellCmdHooks.lightDialogRun) gShellCmdHooks.lightDialogRun(o, 0, nullptr);
      return TRUE;
    }
    case kTlCmdSelectObjectKeys: {
      GrafPort* saved = TbCurrentPort();
      // A status other than 0 means there is no port to draw in, so the selection is left alone
      // too.
      if (TlSetPort() == 0) {
        RECT keys{};
        Region clip = NewRgn();
        // The old clip is kept because drawing is narrowed to the key area next; without that the
        // redrawn rows could paint over their surroundings.
        if (clip) GetClip(clip);
        if (TlKeyAreaRect(&keys) == 0) ClipRect(&keys);
        TlSelectObjectKeys(TlGetCurrentRow(), TlGetCurrentObject());
        TlRedrawSelectionRows(TlGetSelection());
        TlRefresh();
        if (clip) {
          SetClip(clip);
          DisposeRgn(clip);
        }
      }
      SetPort(saved);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL CTimeLineDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Each notification of the combo ends here, but only a changed selection has an effect.
  if (id == (UINT)kTlFormatCombo) {
    if (code == CBN_SELCHANGE) OnFormatChange();
    return TRUE;
  }
  // Button clicks and menu commands (code 0) and accelerators (1).
  if ((code == BN_CLICKED || code == 1) && RunCommand(id)) return TRUE;
  return CDlgHlp::OnCommand(wParam, lParam);
}

void CTimeLineDlg::OnFormatChange() {
  TlSetTimeFormat(TlFormatOfComboItem(m_format.GetCurSel()));
}

void CTimeLineDlg::OnPaint() {
  PAINTSTRUCT ps;
  // BeginPaint runs even without a port: it validates the window, and Windows would otherwise send
  // WM_PAINT again and again.
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  GrafPort* port = TlGetMacWindow();
  if (port && dc) {
    GrafPort* saved = TbCurrentPort();
    // The port borrows the paint DC for this drawing only. It must be released before EndPaint,
    // after which the DC is no longer valid.
    TbSetPortDC(port, dc);
    SetPort(port);
    TlDrawAll(port);
    SetPort(saved);
    TbClearPortDC(port);
  }
  ::EndPaint(m_hWnd, &ps);
}

// Erases just the header strip and the bottom right corner, and answers TRUE so that the rest is
// not erased before OnPaint draws it, which would flicker.
BOOL CTimeLineDlg::OnEraseBkgnd(HDC dc) {
  HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  if (!brush) return FALSE;
  RECT c{};
  ::GetClientRect(m_hWnd, &c);
  RECT header{0, 0, c.right, kTlHeaderHeight};
  // The corner is 17 wide and 19 high: in a client area of 400 by 300 it runs from (383, 281) to
  // (400, 300).
  RECT corner{c.right - 17, c.bottom - 19, c.right, c.bottom};
  ::FillRect(dc, &header, brush);
  ::FillRect(dc, &corner, brush);
  ::DeleteObject(brush);
  return TRUE;
}

void CTimeLineDlg::OnLButtonDown(UINT flags, CPoint point) {
  TakeFocus();
  // Set before TlMouseDown, so that a flag left by an earlier double click is not taken for this
  // click.
  TbSetDoubleClick(0);
  TlMouseDown(point.x, point.y, 0);
}

// Handled as a left press, so the click has already acted on the time line when the button's
// release opens the context menu for it.
void CTimeLineDlg::OnRButtonDown(UINT flags, CPoint point) {
  TakeFocus();
  TbSetDoubleClick(0);
  TlMouseDown(point.x, point.y, 0);
}

void CTimeLineDlg::OnLButtonDblClk(UINT flags, CPoint point) {
  TakeFocus();
  TbSetDoubleClick(1);
  TlMouseDown(point.x, point.y, 1);
}

// The default handling of the release is what sends WM_CONTEXTMENU; without this call a right
// click would open no menu.
void CTimeLineDlg::OnRButtonUp(UINT flags, CPoint point) { Default(); }

void CTimeLineDlg::OnMouseMove(UINT flags, CPoint point) {
  if (TlOverSplitter(point.x, point.y)) {
    if (m_splitterCursor) {
      HCURSOR before = ::SetCursor(m_splitterCursor);
      // Kept only on the way in. On a second move over the splitter, SetCursor returns the
      // splitter cursor itself, and storing that would lose the one to restore.
      if (!m_splitterCursorOn) m_previousCursor = before;
    }
    m_splitterCursorOn = 1;
  } else if (m_splitterCursorOn) {
    if (m_previousCursor) ::SetCursor(m_previousCursor);
    m_splitterCursorOn = 0;
  }
}

void CTimeLineDlg::OnSize(UINT type, int cx, int cy) {
  Default();
  // Follows the default handling, with the new client size.
  TlResize(cx, cy);
}

// The focus stays on the time line's own window (no control takes it); the
// ruler shows it while it is there.
void CTimeLineDlg::OnSetFocus(CWnd* pOldWnd) { TlSetFocusMark(1); }

void CTimeLineDlg::OnKillFocus(CWnd* pNewWnd) { TlSetFocusMark(0); }

LRESULT CTimeLineDlg::OnHScroll(WPARAM wParam, LPARAM lParam) {
  HWND bar = (HWND)lParam;
  const int code = LOWORD(wParam);
  const int pos = (int)(short)HIWORD(wParam);
  // A null handle means the window's own scroll bar; id 0 matches neither bar below.
  const int id = bar ? ::GetDlgCtrlID(bar) : 0;
  // 0 stands for a code that is not a step. The vertical names serve here because SB_LINEUP and
  // SB_LINELEFT, and the other pairs, share their values.
  const int mapped = code == SB_LINEUP     ? kTlLineUp
                     : code == SB_LINEDOWN ? kTlLineDown
                     : code == SB_PAGEUP   ? kTlPageUp
                     : code == SB_PAGEDOWN ? kTlPageDown
                                           : 0;
  if (id == kTlTimeBar) {
    // The thumb is followed while it is dragged; the final SB_THUMBPOSITION is not handled.
    if (mapped) TlTimeBarScroll(mapped);
    else if (code == SB_THUMBTRACK) TlTimeBarThumb(pos);
  } else if (id == kTlNamesBar) {
    if (mapped) TlNamesScroll(mapped);
    else if (code == SB_THUMBTRACK) TlNamesThumb(pos);
  }
  return Default();
}

LRESULT CTimeLineDlg::OnVScroll(WPARAM wParam, LPARAM lParam) {
  HWND bar = (HWND)lParam;
  const int code = LOWORD(wParam);
  // The position travels in 16 bits and is read as signed: 0xFFFF becomes -1, and 32767 is the
  // largest that can arrive.
  const int pos = (int)(short)HIWORD(wParam);
  if (bar && ::GetDlgCtrlID(bar) == kTlRowBar) {
    const int mapped = code == SB_LINEUP     ? kTlLineUp
                       : code == SB_LINEDOWN ? kTlLineDown
                       : code == SB_PAGEUP   ? kTlPageUp
                       : code == SB_PAGEDOWN ? kTlPageDown
                                             : 0;
    if (mapped) TlRowBarScroll(mapped);
    else if (code == SB_THUMBTRACK) TlRowBarThumb(pos);
  }
  return Default();
}

// Acts on the release of a key. Delete and D end here, D even without Ctrl; other keys go to the
// scene frame, so its shortcuts work while the time line has the focus.
LRESULT CTimeLineDlg::OnKeyUp(WPARAM wParam, LPARAM lParam) {
  if (wParam == VK_DELETE) {
    RunCommand(kTlCmdDeleteKeys);
  } else if (wParam == 'D') {
    // Ctrl+D duplicates; D alone does nothing.
    if (TbTestModifier(8)) RunCommand(kTlCmdDuplicateKeys);
  } else if (HWND frame = TbSceneFrameWindow()) {
    ::SendMessageA(frame, WM_KEYUP, wParam, lParam);
  }
  return 0;
}

LRESULT CTimeLineDlg::OnShowWindow(WPARAM wParam, LPARAM lParam) {
  const LRESULT r = Default();
  // After the default handling, and for hiding as well as showing, since wParam is not looked at.
  FocusRender();
  return r;
}

LRESULT CTimeLineDlg::OnSysColorChange(WPARAM wParam, LPARAM lParam) {
  GrafPort* port = TlGetMacWindow();
  if (!port) return 0;
  GrafPort* saved = TbCurrentPort();
  SetPort(port);
  TlUpdateColours();
  SetPort(saved);
  return 0;
}

// The sender passes the address of an int32_t in lParam and gets 0 in it; a null address is
// accepted.
LRESULT CTimeLineDlg::OnQueryResult(WPARAM wParam, LPARAM lParam) {
  if (int32_t* result = (int32_t*)lParam) *result = 0;
  return 0;
}

int32_t CTimeLineDlg::ContextSubMenu(int32_t x, int32_t y) {
  // The key area decides at once: with no key selected the answer is -1, and the names and ruler
  // tests are not reached.
  if (TlInKeyArea(x, y)) return TlGetSelection() ? 0 : -1;
  if (TlInNames(x, y)) return 1;
  if (TlOnCursorMarker(x, y) || TlInRuler(x, y)) return 2;
  return -1;
}

void CTimeLineDlg::OnContextMenu(CWnd* pWnd, CPoint point) {
  // Loaded anew for each click, so items greyed for the last one are back in their resource state.
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kTlContextMenu));
  if (!menu) return;
  // The hit tests need client coordinates, while TrackPopupMenu below takes the original screen
  // point.
  POINT client{point.x, point.y};
  ::ScreenToClient(m_hWnd, &client);
  GrafPort* saved = TbCurrentPort();
  TlSetPort();
  const int32_t which = ContextSubMenu(client.x, client.y);
  HMENU sub = which >= 0 ? ::GetSubMenu(menu, which) : nullptr;
  if (sub) {
    auto grey = [sub](UINT id, bool off) {
      if (off) ::EnableMenuItem(sub, id, MF_BYCOMMAND | MF_GRAYED);
    };
    if (which == 2) {
      // The zoom items follow their buttons: a missing or disabled button greys its item.
      grey(kTlCmdZoomIn, !m_zoomIn.GetSafeHwnd() || !::IsWindowEnabled(m_zoomIn.GetSafeHwnd()));
      grey(kTlCmdZoomOut, !m_zoomOut.GetSafeHwnd() || !::IsWindowEnabled(m_zoomOut.GetSafeHwnd()));
    } else if (which == 1) {
      grey(kTlCmdCut, !EditCanCut());
      grey(kTlCmdCopy, !EditCanCopy());
      grey(kTlCmdDuplicateObject, !EditCanCopy());
      grey(kTlCmdClear, !EditCanClear());
      grey(kTlCmdPaste, !EditCanPaste());
      // Without a current row there is no object to act on, so its commands are greed whatever the
      // edit tests said; Paste keeps its own state.
      if (TlGetCurrentRow() < 0) {
        for (UINT id : {(UINT)kTlCmdCut, (UINT)kTlCmdCopy, (UINT)kTlCmdClear, (UINT)kTlCmdDuplicateObject,
                        (UINT)kTlCmdSelectObjectKeys, (UINT)kTlCmdLightDialog})
          grey(id, true);
      }
    }
  }
  // Put back before the menu opens, because TrackPopupMenu runs its own message loop and other
  // windows may paint during it. The chosen item arrives as WM_COMMAND and reaches RunCommand
  // through OnCommand.
  SetPort(saved);
  if (sub) ::TrackPopupMenu(sub, TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

// The ON_MESSAGE entries hand over the raw wParam and lParam, so those handlers unpack them
// themselves and choose whether to call Default.
BEGIN_MESSAGE_MAP(CTimeLineDlg, CDlgHlp)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_HSCROLL, OnHScroll)
  ON_MESSAGE(WM_VSCROLL, OnVScroll)
  ON_MESSAGE(WM_KEYUP, OnKeyUp)
  ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
  ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
  ON_MESSAGE(kTlMsgQueryResult, OnQueryResult)
  ON_MESSAGE(WM_DRAWITEM, OnDrawItemMsg)
END_MESSAGE_MAP()

LRESULT CTimeLineDlg::OnDrawItemMsg(WPARAM wParam, LPARAM lParam) {
  const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // The button is found by its window handle; an item that is none of the six goes to the default
  // handling.
  for (CFourStateButton* b : {&m_zoomIn, &m_zoomOut, &m_preview, &m_stop, &m_render, &m_snapshot})
    if (dis && b->m_hWnd && b->m_hWnd == dis->hwndItem) return b->DrawBitmap(dis) ? TRUE : FALSE;
  return Default();
}

CDialog* TlMakeTimeLineDialog(CWnd* parent) {
  CTimeLineDlg* d = new CTimeLineDlg(parent);
  // On failure the object is deleted here, so the caller has nothing to free.
  if (!d->Create((UINT)kTlDialogTemplate, parent)) {
    delete d;
    return nullptr;
  }
  return d;
}
