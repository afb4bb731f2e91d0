// The bevel page and the bevel editor state.
#include "app/dialogs/bevelpage.h"

#include <cstring>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "mac/cursors.h"
#include "mac/ports.h"
#include "mac/winlayer.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/objedit.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/ui/tabdlg.h"

// Edits a bevel through a kind list, two number boxes, a check box and a drag in a drawn profile.
// These all work on one file-wide editor record, which Init loads from the object's outline and
// OnPaint draws; another Init or a BevelEditRun replaces it. SetPending must come before the
// window is made, so that PageProc can attach the page on WM_INITDIALOG and route later messages
// to it. The edit handlers redraw the box and mark the page changed, which enables the host's
// Apply; Apply collects the box values and writes the record to the object.
CBevelPage* CBevelPage::sPending = nullptr;

namespace {

// kind and record.kind say the same thing in two numberings and must change together. markerShown
// is 0 for editor kinds 1 and 6, which cannot be dragged.
struct BevelEditor {
  BevelParams record = {};
  int16_t kind = 1;
  int32_t markerShown = 0;
};
BevelEditor gEditor;

constexpr int kInset = 10;
constexpr int kMixedIndex = 4;

void BevelEdLoad(const BevelParams& record) {
  gEditor.record = record;
  gEditor.kind = BevelEditorKind(record.kind);
  gEditor.markerShown = gEditor.kind == 1 || gEditor.kind == 6 ? 0 : 1;
}

// Combo index <-> editor kind <-> record kind.
int IndexOfEditorKind(int16_t kind) { return kind == 6 ? kMixedIndex : kind - 1; }
int16_t EditorKindOfIndex(int index) { return index == kMixedIndex ? 6 : (int16_t)(index + 1); }
int16_t RecordKindOfIndex(int index) { return index == kMixedIndex ? -1 : (int16_t)index; }

RECT Inset(const RECT& box) { return RECT{box.left + kInset, box.top + kInset, box.right - kInset, box.bottom - kInset}; }

}  // namespace

int16_t BevelEditorKind(int16_t recordKind) {
  switch (recordKind) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case -1: return 6;
    default: return 1;
  }
}

const BevelParams& BevelEditorRecord() { return gEditor.record; }
int16_t BevelEditorKindNow() { return gEditor.kind; }

// The reverse of the drag in OnButtonDown. A box from 0 to 120 both ways has its inset from 10 to
// 110: width 0 gives x 109, and width 0.0625 gives 46.5, cut to 46. Depth 0 gives y 9 and depth
// 0.5 gives 34, so a greater depth moves the marker down.
POINT BevelMarkerPosition(const RECT& box, const BevelParams& record) {
  RECT in = Inset(box);
  double w = in.right - in.left, h = in.bottom - in.top;
  POINT p;
  p.x = (LONG)(in.right - 1 - w * record.width * 10);
  p.y = (LONG)(in.bottom - 1 - (2 - record.depth) * h / 2);
  return p;
}

int16_t BevelEditRun(BevelParams* record, int32_t) {
  // A null record leaves the editor alone. A mixed one is still loaded into it, although the
  // result is 0.
  if (!record) return 0;
  TbSetCursorById(1);
  GrafPort* saved = nullptr;
  GetPort(&saved);
  BevelEdLoad(*record);
  int16_t result = gEditor.kind != 6 ? 1 : 0;
  if (result) *record = gEditor.record;
  SetPort(saved);
  return result;
}

CBevelPage::CBevelPage(CWnd* pParentWnd) : CDlgHlp(IDD_PAGE_BEVEL, pParentWnd) {}

CBevelPage::~CBevelPage() {
  // Otherwise a page deleted before its window came would be attached later through a dangling
  // pointer.
  if (sPending == this) sPending = nullptr;
  if (m_port) TbDisposePort(m_port);
  if (m_hWnd) Detach();
}

void CBevelPage::SetPending(CBevelPage* page) { sPending = page; }

INT_PTR CALLBACK CBevelPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pending page is taken once; clearing the pointer keeps a second window from picking up
    // the same object.
    CBevelPage* page = sPending;
    sPending = nullptr;
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CBevelPage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
      } else if (id == IDC_BEVEL_KIND && code == CBN_SELCHANGE) {
        page->OnKindChange();
      } else if (id == IDC_BEVEL_BOTH && code == BN_CLICKED) {
        page->OnBothSides();
      } else if ((id == IDC_BEVEL_DEPTH || id == IDC_BEVEL_HEIGHT) && (code == NBXN_COMMIT || code == NBXN_EDIT)) {
        page->OnNumberChange(id);
      }
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      page->OnButtonDown(POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
      return TRUE;
    case WM_PAINT:
      page->OnPaint();
      return TRUE;
    case WM_DESTROY:
      // The drawing port goes before the window.
      if (page->m_port) {
        TbDisposePort(page->m_port);
        page->m_port = nullptr;
      }
      // Once detached, later messages find no page and return FALSE, and the destructor has no
      // handle or port left to release.
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

CObjectPropsDlg* CBevelPage::Host() const {
  if (!m_hWnd) return nullptr;
  HWND owner = TabDlgGetOwnerDialog(m_hWnd);
  return owner ? dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(owner)) : nullptr;
}

void CBevelPage::SetChanged(int32_t flag) {
  m_changed = flag;
  if (!m_hWnd) return;
  if (CObjectPropsDlg* host = Host()) host->EnableApply(flag != 0);
}

void CBevelPage::InvalidateBox() {
  // No background erase, since OnPaint fills the box itself; erasing would add flicker during a
  // drag.
  if (m_hWnd) ::InvalidateRect(m_hWnd, &m_box, FALSE);
}

void CBevelPage::ShowNumbers(bool enabled) {
  // The boxes run from 0 to 1: a record width of 0.05 appears as 0.5, the depth as it is.
  // Disabled, they show 1 and 0 whatever the record holds.
  double depth = enabled ? gEditor.record.width * 10.0 : 1.0;
  double height = enabled ? gEditor.record.depth : 0.0;
  NbxSetValue(m_hWnd, IDC_BEVEL_DEPTH, depth, UNIT_NUMBER);
  NbxSetValue(m_hWnd, IDC_BEVEL_HEIGHT, height, UNIT_NUMBER);
  for (int id : {IDC_BEVEL_DEPTH, IDC_BEVEL_HEIGHT, IDC_BEVEL_BOTH}) ::EnableWindow(::GetDlgItem(m_hWnd, id), enabled);
}

void CBevelPage::Init(SceneObject* object) {
  Outline outline = object ? (Outline)EngGetAttachment(object, kAttachOutline) : nullptr;
  BevelParams record = {};
  if (outline) record = (*outline)->bevel;
  if (!m_hWnd) {
    BevelEdLoad(record);
    return;
  }
  UpdateData(FALSE);
  RECT r = {};
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_BEVEL_BOX), &r);
  ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&r, 2);
  m_box = r;

  HWND combo = ::GetDlgItem(m_hWnd, IDC_BEVEL_KIND);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  HINSTANCE instance = AfxGetResourceHandle();
  // The order is fixed by RecordKindOfIndex: entry i is record kind i for 0 to 3, and entry 4 is
  // the mixed kind.
  for (int i = 0; i <= 4; ++i) {
    char text[64] = "";
    LoadStringA(instance, i < 4 ? IDS_BEVEL_KIND_FIRST + i : IDS_BEVEL_MIXED, text, sizeof text);
    ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  BevelEdLoad(record);
  if (m_port) TbDisposePort(m_port);
  m_port = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 1, 0, nullptr, 0, 0);
  if (m_port) TbAttachPortWindow(m_port, this, m_hWnd);

  int index = IndexOfEditorKind(gEditor.kind);
  ::SendMessageA(combo, CB_SETCURSEL, index, 0);
  // Lets OnKindChange know whether the page opened on the mixed kind, the one case in which that
  // entry may be chosen again.
  m_initialIndex = index;
  ::CheckDlgButton(m_hWnd, IDC_BEVEL_BOTH, record.bothSides ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {IDC_BEVEL_DEPTH, IDC_BEVEL_HEIGHT}) {
    if (!NbxAttach(m_hWnd, id, 0, id == IDC_BEVEL_DEPTH ? IDC_BEVEL_DEPTH_SPIN : IDC_BEVEL_HEIGHT_SPIN, 0, 0,
                   nullptr))
      return;
    NbxSetup(m_hWnd, id, 0.0, 1.0, 0.0, nullptr, UNIT_NUMBER, 0, 0.01, UNIT_NUMBER);
    NbxSetDecimals(m_hWnd, id, 2);
    NbxLimitText(m_hWnd, id, 4);
  }
  ShowNumbers(index >= 1 && index <= 3);
  UpdateData(FALSE);
  SetChanged(0);
}

void CBevelPage::OnKindChange() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_BEVEL_KIND);
  int index = (int)::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return;
  if (index == kMixedIndex && m_initialIndex != kMixedIndex) {
    // The mixed kind can be kept but not chosen.
    ::SendMessageA(combo, CB_SETCURSEL, IndexOfEditorKind(gEditor.kind), 0);
    return;
  }
  gEditor.kind = EditorKindOfIndex(index);
  gEditor.record.kind = RecordKindOfIndex(index);
  ShowNumbers(index >= 1 && index <= 3);
  gEditor.markerShown = gEditor.kind == 1 || gEditor.kind == 6 ? 0 : 1;
  InvalidateBox();
  SetChanged(1);
}

void CBevelPage::OnBothSides() {
  UpdateData(TRUE);
  gEditor.record.bothSides = ::IsDlgButtonChecked(m_hWnd, IDC_BEVEL_BOTH) == BST_CHECKED ? 1 : 0;
  InvalidateBox();
  SetChanged(1);
}

void CBevelPage::OnNumberChange(int id) {
  double v = NbxGetValue(m_hWnd, id, UNIT_NUMBER);
  // The box named for depth feeds the record's width at a tenth: 0.25 typed gives 0.025.
  if (id == IDC_BEVEL_DEPTH)
    gEditor.record.width = (float)(v * 0.1);
  else
    gEditor.record.depth = (float)v;
  InvalidateBox();
  SetChanged(1);
}

void CBevelPage::OnButtonDown(POINT at) {
  UpdateData(TRUE);
  int index = (int)::SendMessageA(::GetDlgItem(m_hWnd, IDC_BEVEL_KIND), CB_GETCURSEL, 0, 0);
  // Indexes 1 to 3 are the kinds that can be dragged. Leaving here, before the port and the DC are
  // taken, means there is nothing to restore.
  if (!::PtInRect(&m_box, at) || index < 1 || index > 3) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  // GetMouse reports in the coordinates of the current port, so the page's port is set for the
  // drag and the earlier one put back at the end.
  if (m_port) SetPort(m_port);
  // The drag area: the inset box's upper half.
  RECT area = Inset(m_box);
  LONG middle = (area.top + area.bottom) / 2;
  area.bottom = middle;
  POINT p = *TbPinPoint(&area, at.x, at.y);
  HDC dc = ::GetDC(m_hWnd);
  // An XOR pen: the same call at the same point a second time removes the lines, which is how the
  // last crosshair is taken off after the loop.
  auto crosshair = [&](POINT q) {
    int old = ::SetROP2(dc, R2_XORPEN);
    ::MoveToEx(dc, m_box.left, q.y, nullptr);
    ::LineTo(dc, m_box.right, q.y);
    ::MoveToEx(dc, q.x, m_box.top, nullptr);
    ::LineTo(dc, q.x, m_box.bottom);
    ::SetROP2(dc, old);
  };
  RECT in = Inset(m_box);
  // The handle's place as the profile's width and height.
  auto take = [&](POINT q) {
    // With the inset from 10 to 110 and middle at 60, x 60 gives 50 / 100 * 0.1 = 0.05, and y 35
    // gives -25 / -50 = 0.5.
    gEditor.record.width = (float)((double)(in.right - q.x) / (in.right - in.left) * 0.1);
    gEditor.record.depth = (float)((double)(in.top - q.y) / (in.top - middle));
  };
  // The box drawn afresh with the profile of the handle's place, the
  // crosshair over it, and the numbers beside it, while the button is down.
  auto show = [&](POINT q) {
    take(q);
    // UpdateWindow paints at once, as this loop dispatches no messages. The crosshair has to
    // follow it, or the repaint would cover the lines.
    InvalidateBox();
    ::UpdateWindow(m_hWnd);
    crosshair(q);
    ShowNumbers(true);
    ::GdiFlush();
  };
  show(p);
  // The drag stays in this loop until the button is released, polling with a short sleep; only a
  // moved point causes a redraw.
  while (Button()) {
    POINT m = {};
    GetMouse(&m);
    POINT q = *TbPinPoint(&area, m.x, m.y);
    if (q.x != p.x || q.y != p.y) {
      p = q;
      show(p);
    }
    ::Sleep(10);
  }
  crosshair(p);
  ::ReleaseDC(m_hWnd, dc);
  take(p);
  SetPort(saved);
  ShowNumbers(true);
  UpdateData(FALSE);
  InvalidateBox();
  SetChanged(1);
}

void CBevelPage::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT box = m_box;
  ::Rectangle(dc, box.left + 1, box.top + 1, box.right, box.bottom);
  RECT in = Inset(box);
  ::FillRect(dc, &in, (HBRUSH)::GetStockObject(WHITE_BRUSH));
  LONG middle = (box.top + box.bottom) / 2;
  HPEN grey = ::CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  // The original pen is kept for the end. A selected pen must not be deleted, so the stock black
  // pen replaces the grey and the red one before their DeleteObject.
  HGDIOBJ old = ::SelectObject(dc, grey);
  ::MoveToEx(dc, box.left, middle, nullptr);
  ::LineTo(dc, box.right, middle);
  ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
  ::DeleteObject(grey);
  if (gEditor.record.kind != -1) {
    double w = in.right - in.left, h = in.bottom - in.top;
    ::MoveToEx(dc, box.right, in.top, nullptr);
    ::LineTo(dc, in.right, in.top);
    ::MoveToEx(dc, box.right, in.bottom, nullptr);
    ::LineTo(dc, in.right, in.bottom);
    // The contours belong to this method and are disposed after drawing; a null result leaves the
    // box without a profile.
    if (Contour* profile = OlsDefaultProfile(&gEditor.record)) {
      bool first = true;
      LONG lastY = in.bottom;
      for (Contour* c = profile; c; c = c->next) {
        ContourPoint* pt = c->first;
        for (int i = 0; pt && i < c->pointCount; ++i, pt = pt->next) {
          // Profile x from 0 to 0.1 runs leftwards from the inset's right edge, and y from -1 to 1
          // upwards. With the inset from 10 to 110, y -1 gives 110, 0 gives 60 and 1 gives 10; x
          // 0.0625 gives 47.5, cut to 47.
          LONG x = (LONG)(in.right - w * 10 * pt->x), y = (LONG)(in.bottom - h * (pt->y + 1) / 2);
          if (first) ::MoveToEx(dc, x, y, nullptr); else ::LineTo(dc, x, y);
          first = false;
          lastY = y;
        }
      }
      if (!first) ::LineTo(dc, in.right, lastY);
      EngDisposeContours(profile);
    }
  }
  if (gEditor.markerShown) {
    POINT m = BevelMarkerPosition(box, gEditor.record);
    HPEN red = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    ::SelectObject(dc, red);
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    ::Ellipse(dc, m.x - 2, m.y - 2, m.x + 4, m.y + 4);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::DeleteObject(red);
  }
  ::SelectObject(dc, old);
  ::EndPaint(m_hWnd, &ps);
}

const BevelParams& CBevelPage::Collect() {
  SetChanged(0);
  UpdateData(TRUE);
  // Without the number box the editor's record goes out as it stands. Otherwise the boxes win: the
  // height box sets depth, and the depth box sets width, 0.5 giving 0.05.
  if (m_hWnd && NbxFromDlgItem(m_hWnd, IDC_BEVEL_DEPTH)) {
    gEditor.record.depth = (float)NbxGetValue(m_hWnd, IDC_BEVEL_HEIGHT, UNIT_NUMBER);
    gEditor.record.width = (float)(NbxGetValue(m_hWnd, IDC_BEVEL_DEPTH, UNIT_NUMBER) * 0.1);
  }
  m_initialIndex = 0;
  return gEditor.record;
}

EngStatus CBevelPage::Apply(SceneObject* object) {
  if (!m_changed) return 0;
  return ObjApplyBevel(object, &Collect());
}
