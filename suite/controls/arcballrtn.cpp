// The trackball every "SKT60_Arcball" window gets: the current rotation and
// the ring that shows it, the reset and toggle buttons, the numeric fields
// and the Tab handling that makes the control and its children one group.
#include <cmath>

#include "platform/gdi/wingdi.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/arcball.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

constexpr double kRingSize = 0.375;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;  // 0x5001000B
// The title comes first, so the label of field i is entry i + 1, as in m_labels.
constexpr UINT kLabelTexts[4] = {IDS_ARCBALL_TITLE, IDS_ARCBALL_LABEL_X, IDS_ARCBALL_LABEL_Y, IDS_ARCBALL_LABEL_Z};
constexpr int kFieldIds[3] = {ARC_ID_FIELD_X, ARC_ID_FIELD_Y, ARC_ID_FIELD_Z};

// Rounds half away from zero, as the fields show whole numbers.
double RoundHalfAway(double v) { return std::trunc(v > 0 ? v + 0.5 : v - 0.5); }

// The Tab key of a child asks its parent to move the focus.
LRESULT TabKey(CWnd* self, UINT message, WPARAM wParam) {
  if (message == WM_KEYDOWN && wParam == VK_TAB) {
    // The high bit of GetKeyState tells that the key is down, while the low bit only toggles.
    const BOOL back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND parent = ::GetParent(self->m_hWnd);
    if (parent) SendMessageA(parent, WM_NEXTDLGCTL, back ? 1 : 0, 0);
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tab handling classes

LRESULT WTabButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without DLGC_WANTTAB the dialog manager would take the Tab key itself and TabKey would never
  // see it.
  if (message == WM_GETDLGCODE) return CButton::WindowProc(message, wParam, lParam) | DLGC_WANTTAB;
  if (message == WM_KEYDOWN) TabKey(this, message, wParam);
  // The focus sits on a button of the trackball (the trackball hands it on
  // at once), so Ctrl pressed or released during a drag reaches the
  // trackball from here.
  if ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_CONTROL) {
    // The cast gives null when the parent is no trackball. Otherwise the key message is forwarded
    // unchanged, so the trackball can still tell auto-repeat from a first press by lParam.
    auto* ball = dynamic_cast<CArcball*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
    if (ball && ball->m_bDragging) ball->SendMessage(message, wParam, lParam);
  }
  return CButton::WindowProc(message, wParam, lParam);
}

LRESULT WTabEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return CEdit::WindowProc(message, wParam, lParam) | DLGC_WANTTAB;
  if (message == WM_KEYDOWN) TabKey(this, message, wParam);
  return CEdit::WindowProc(message, wParam, lParam);
}

BOOL WTabUnitNumBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  HWND hwnd = CreateWindowExA(0, "SKT60_UnitNumBox", "", style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), RtResourceInstance(), nullptr);
  if (!hwnd) return FALSE;
  // The unit numbox may already have an object of its own; then only the
  // edit field takes part.
  if (!CWnd::FromHandlePermanent(hwnd) && !SubclassWindow(hwnd)) return FALSE;
  HWND edit = ::GetDlgItem(hwnd, 1);
  // An edit field that already has an object keeps it, since a window can be attached to one CWnd
  // only.
  if (edit && !CWnd::FromHandlePermanent(edit)) m_edit.SubclassWindow(edit);
  return TRUE;
}

LRESULT WTabUnitNumBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NEXTDLGCTL) {
    // The edit field sends this to the unit numbox as its parent, but the neighbouring controls
    // are known only one level further up.
    HWND parent = ::GetParent(m_hWnd);
    return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The object

CArcballRTN::CArcballRTN()
    : m_bNumericView(FALSE),
      m_bNumericFields(FALSE),
      m_dragStartRotation(kArcIdentity),
      m_rotation(kArcIdentity),
      m_fields{nullptr, nullptr, nullptr},
      m_values{0, 0, 0},
      m_bRewriting(FALSE) {
  m_lighting.ambient.SetColour(RGB(0x60, 0x60, 0x60));
  m_lighting.light.SetColour(RGB(0xA0, 0xA0, 0xA0));
  // A unit vector pointing left, up and towards the viewer.
  m_lighting.light.SetDirection({-0.57735, 0.57735, 0.57735});
  // Comes after the lighting is set, because it shades the ring with it. It sends no notification,
  // so it can run before the object has a window.
  ResetRotation();
}

CArcballRTN::~CArcballRTN() = default;

void CArcballRTN::OnBeginDrag(const ArcVector*) {
  // The state at the press, from which OnDrag and OnEndDrag both start again.
  m_dragStartRotation = m_rotation;
  m_snapshot = m_ring;
}

void CArcballRTN::OnDrag(const ArcQuat* rotation) {
  // The rotation received is the whole one since the press, not the step since the last call.
  // Without going back to the snapshot, steps of 10 and then 20 degrees would add up to 30.
  // m_rotation is left alone, so ARCR_GET answers with the rotation before the drag until the
  // button is released.
  m_ring = m_snapshot;
  m_ring.Rotate(rotation);
  m_ring.Update(m_lighting);
}

void CArcballRTN::OnEndDrag(const ArcVector*, const ArcQuat* rotation) {
  m_rotation = m_dragStartRotation;
  m_ring = m_snapshot;
  // Sends ARCN_CHANGED, so the parent gets it before the ARCN_ENDDRAG that DragEnd sends. The
  // fields are updated only after that.
  ApplyRotation(rotation ? *rotation : kArcIdentity);
  ShowValues();
}

void CArcballRTN::DrawBallContents(ArcballDrawContext* dc, const ArcballViewport* viewport) {
  if (dc) m_ring.Draw(dc->GetSafeHdc(), viewport);
}

void CArcballRTN::ResetRotation() {
  m_rotation = kArcIdentity;
  // The ring is built anew rather than turned back, so rounding errors from earlier rotations
  // disappear. Callers see to notification and repainting.
  m_ring.Build(kRingSize);
  m_ring.Update(m_lighting);
}

void CArcballRTN::ApplyRotation(const ArcQuat& q) {
  // q goes on the left, so it acts after the current rotation and about the fixed axes of the
  // ball. The ring takes the same q, and the two must change together or the picture no longer
  // matches the rotation.
  m_rotation = ArcQuatMultiply(q, m_rotation);
  m_ring.Rotate(&q);
  m_ring.Update(m_lighting);
  Notify(ARCN_CHANGED);
}

void CArcballRTN::ShowValues() {
  if (!m_bNumericFields) return;
  // A quaternion and its negative are the same rotation. The one with w >= 0 is shown, because
  // OnValueChanged takes the positive root for w. (0.5, 0, 0, -0.866) therefore shows -50, 0, 0.
  const double sign = m_rotation.w < 0 ? -1.0 : 1.0;
  const double v[3] = {m_rotation.x, m_rotation.y, m_rotation.z};
  for (int i = 0; i < 3; ++i) {
    m_values[i] = RoundHalfAway(sign * v[i] * 100);
    if (m_fields[i]) m_fields[i]->SetValue(m_values[i], -1);
  }
}

void CArcballRTN::ShowNumericFields(BOOL show) {
  if (!m_bNumericFields) return;
  const int command = show ? SW_SHOW : SW_HIDE;
  for (CStatic& label : m_labels)
    if (label.m_hWnd) label.ShowWindow(command);
  for (WNumbox* field : m_fields)
    if (field && field->m_hWnd) ::ShowWindow(field->m_hWnd, command);
}

BOOL CArcballRTN::CreateNumericFields() {
  if (m_bNumericFields) return m_bNumericFields;
  const LONG base = GetDialogBaseUnits();
  const int bx = short(LOWORD(base)), by = short(HIWORD(base));
  const RECT tiny{0, 0, 1, 1};
  // Labels and fields are made without WS_VISIBLE, since the control starts with the ball showing,
  // and ShowNumericFields reveals them.
  for (int i = 0; i < 4; ++i) m_labels[i].Create(RtLoadString(kLabelTexts[i]), WS_CHILD, tiny, this, 0xFFFF);
  // Dialog units are a quarter of the base width and an eighth of the base height. Multiplying
  // first keeps the precision: a base of 8 x 16 gives 8 * 25 / 4 = 50 by 16 * 11 / 8 = 22 pixels.
  const int width = bx * 25 / 4, height = by * 11 / 8;
  for (int i = 0; i < 3; ++i) {
    HWND hwnd = CreateWindowExA(0, NUMBOX_CLASS, "", WS_CHILD | WS_TABSTOP, 0, 0, width, height, m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldIds[i])), RtResourceInstance(),
                                nullptr);
    // A numbox that cannot be made leaves its field out; the others work.
    m_fields[i] = hwnd ? dynamic_cast<WNumbox*>(CWnd::FromHandlePermanent(hwnd)) : nullptr;
    if (!m_fields[i]) continue;
    m_fields[i]->Attach(this, NBXS_LARGESTEP, -1, -1, -1, nullptr);
    m_fields[i]->Setup(-100, 100, 0, nullptr, 0, 0, 1, UNIT_WHOLE_NUMBER);
  }
  UiSetDialogFont(m_hWnd, RtResourceInstance(), TRUE);
  // Must be set before ShowValues, which does nothing while it is FALSE.
  m_bNumericFields = TRUE;
  ShowValues();
  return m_bNumericFields;
}

void CArcballRTN::LayoutNumericFields() {
  if (!m_bNumericFields) return;
  const LONG base = GetDialogBaseUnits();
  const int bx = short(LOWORD(base)), by = short(HIWORD(base));
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const int x = bx * 6 / 4;
  if (m_labels[0].m_hWnd) m_labels[0].MoveWindow(x, 0, window.right - window.left, by * 9 / 8, FALSE);
  // Each label sits two dialog units below the top of its field, to line up with the text inside.
  // With a base height of 16 the labels are at 26, 68 and 110 and the fields at 22, 64 and 106.
  const int labelY[3] = {by * 13 / 8, by * 34 / 8, by * 55 / 8};
  const int fieldY[3] = {by * 11 / 8, by * 32 / 8, by * 53 / 8};
  RECT size{};
  if (m_fields[0] && m_fields[0]->m_hWnd) ::GetWindowRect(m_fields[0]->m_hWnd, &size);
  for (int i = 0; i < 3; ++i) {
    if (m_labels[i + 1].m_hWnd) m_labels[i + 1].MoveWindow(x, labelY[i], bx * 17 / 4, by * 9 / 8, FALSE);
    if (m_fields[i] && m_fields[i]->m_hWnd)
      ::MoveWindow(m_fields[i]->m_hWnd, bx * 18 / 4, fieldY[i], size.right - size.left, size.bottom - size.top,
                   FALSE);
  }
}

void CArcballRTN::Layout(int cx, int cy) {
  SIZE units{};
  if (!UiGetDialogCharSize(&units)) {
    // Without the library's dialog font the system's dialog units serve.
    const LONG base = GetDialogBaseUnits();
    units = {short(LOWORD(base)), short(HIWORD(base))};
  }
  const int w4 = units.cx, h8 = units.cy;
  // With units of 8 x 16 the buttons are 24 x 22, inset by 4 pixels from the side and the bottom.
  // In a client of 100 x 80 the reset button is at (4, 54) and the toggle at (72, 54).
  const int h = h8 * 11 / 8, dx = w4 * 2 / 4, dy = -(h8 * 2 / 8);
  if (m_reset.m_hWnd) m_reset.MoveWindow(dx, cy - h + dy, 3 * w4, h, TRUE);
  if (m_bNumericFields) {
    if (m_toggle.m_hWnd) m_toggle.MoveWindow(cx - 3 * w4 - dx, cy - h + dy, 3 * w4, h, TRUE);
    LayoutNumericFields();
  }
}

void CArcballRTN::OnEnable(BOOL enable) {
  if (enable)
    m_ring.SetColours(RGB(255, 0, 0), RGB(0, 0, 255));
  else
    m_ring.SetColours(HighlightColour(), ShadowColour());
  // The ring must have its new colours before the next call, which repaints at once.
  m_ring.Update(m_lighting);
  // Also stores m_bEnabled, which WM_DRAWITEM reads, so it precedes the EnableWindow calls that
  // make the buttons redraw. The base class is named so that the call does not come back to this
  // handler.
  CArcball::WindowProc(WM_ENABLE, WPARAM(enable), 0);
  if (m_reset.m_hWnd) m_reset.EnableWindow(enable);
  if (!m_bNumericFields) return;
  if (m_toggle.m_hWnd) m_toggle.EnableWindow(enable);
  for (CStatic& label : m_labels)
    if (label.m_hWnd) label.EnableWindow(enable);
  for (WNumbox* field : m_fields)
    if (field && field->m_hWnd) ::EnableWindow(field->m_hWnd, enable);
}

void CArcballRTN::OnValueChanged() {
  if (m_bRewriting) return;
  double v[3];
  // A field that could not be made contributes its last accepted value.
  for (int i = 0; i < 3; ++i) v[i] = m_fields[i] ? m_fields[i]->GetValue(-1) : m_values[i];
  const double x = v[0] * 0.01, y = v[1] * 0.01, z = v[2] * 0.01;
  // The fields hold the vector part of a unit quaternion times 100, so its squared length cannot
  // exceed 1. 80, 80, 0 gives 1.28 and is refused, while 60, 0, 0 gives 0.36 and w = 0.8, a turn
  // of about 74 degrees.
  const double s = x * x + y * y + z * z;
  if (s > 1.0) {
    // Longer than 100: the fields go back to what they showed.
    m_bRewriting = TRUE;
    for (int i = 0; i < 3; ++i)
      if (m_fields[i]) m_fields[i]->SetValue(m_values[i], -1);
    m_bRewriting = FALSE;
    return;
  }
  // Stored only after the check, so a refused entry always goes back to the last accepted values.
  for (int i = 0; i < 3; ++i) m_values[i] = v[i];
  // The fields state the whole rotation and not a change to it, so it is applied to the identity.
  ResetRotation();
  ApplyRotation({x, y, z, std::sqrt(1.0 - s)});
}

LRESULT CArcballRTN::NextDlgCtl(WPARAM wParam, LPARAM lParam) {
  // With lParam set, wParam is the window to focus. Otherwise wParam only gives the direction,
  // non-zero meaning backwards.
  if (lParam) {
    ::SetFocus(reinterpret_cast<HWND>(wParam));
    return 0;
  }
  HWND focus = ::GetFocus();
  if (focus && ::IsChild(m_hWnd, focus)) {
    // The focus may be on an edit field inside a numbox, so the loop climbs to the direct child of
    // the trackball that contains it.
    HWND c = focus;
    while (c && ::GetParent(c) != m_hWnd) c = ::GetParent(c);
    HWND first = ::GetWindow(m_hWnd, GW_CHILD);
    // Stepping back from the first child wraps round to the last tab stop.
    HWND last = GetNextDlgTabItem(m_hWnd, first, TRUE);
    HWND next = GetNextDlgTabItem(m_hWnd, c, wParam != 0);
    // GetNextDlgTabItem goes round for ever, so the end of the group has to be recognised here.
    // Forwards, that is when the last item has the focus; backwards, when the step lands on the
    // last item. The parent then moves the focus out of the trackball.
    const bool wraps = wParam ? next == last : c == last;
    if (!wraps && next) {
      ::SetFocus(next);
      return 0;
    }
  }
  HWND parent = ::GetParent(m_hWnd);
  return parent ? SendMessageA(parent, WM_NEXTDLGCTL, wParam, lParam) : 0;
}

LRESULT CArcballRTN::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      if (Default() == -1) return -1;
      const RECT tiny{0, 0, 1, 1};
      // Creation order is tab order: reset, the three fields, then the toggle. The children start
      // at 1 x 1 and get their places from Layout with the first WM_SIZE.
      m_reset.Create("", kButtonStyle, tiny, this, ARC_ID_RESET);
      if (GetStyle() & ARCS_NUMERIC) {
        CreateNumericFields();
        m_toggle.Create("", kButtonStyle, tiny, this, ARC_ID_TOGGLE);
      }
      return 0;
    }
    case WM_SIZE: {
      // The base class sets the viewport for the new size first, then the children are placed.
      const LRESULT r = CArcball::WindowProc(message, wParam, lParam);
      Layout(LOWORD(lParam), HIWORD(lParam));
      return r;
    }
    case WM_PAINT:
      if (m_bNumericView) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RefreshShared();
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        if (dc) ::FillRect(dc, &client, FaceBrush());
        EndPaint(m_hWnd, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
    case WM_LBUTTONDOWN:
    case WM_SETCURSOR:
      // While the fields are showing, these bypass the ball, so a press starts no drag and the
      // ball's cursor is not set.
      if (m_bNumericView) return Default();
      break;
    case WM_ENABLE:
      OnEnable(BOOL(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      ::SetBkColor(reinterpret_cast<HDC>(wParam), FaceColour());
      // The brush still belongs to the shared record, because the system does not delete the one
      // returned here.
      return reinterpret_cast<LRESULT>(FaceBrush());
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || (wParam != ARC_ID_TOGGLE && wParam != ARC_ID_RESET)) break;
      // A disabled control adds 4 and a pressed button 2, so an enabled button held down is drawn
      // with 18.
      DWORD flags = m_bEnabled ? 16 : 20;
      if (item->itemState & ODS_SELECTED) flags |= 2;
      BtnDrawBitmapButton(ImageCache(), item->hDC, &item->rcItem, IDB_ARCBALL_BUTTONS,
                          wParam == ARC_ID_TOGGLE ? 12 : 0, 0, 12, 12, flags);
      return TRUE;
    }
    case WM_SETFOCUS: {
      Default();
      HWND first = ::GetWindow(m_hWnd, GW_CHILD);
      // Finds the last tab stop, and one step forward from there is the first. With Shift held the
      // last one is kept, so Shift+Tab enters the group from its end.
      HWND target = GetNextDlgTabItem(m_hWnd, first, TRUE);
      if (!(GetKeyState(VK_SHIFT) & 0x8000)) target = GetNextDlgTabItem(m_hWnd, target, FALSE);
      if (target) ::SetFocus(target);
      return 0;
    }
    case WM_NEXTDLGCTL:
      return NextDlgCtl(wParam, lParam);
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == ARC_ID_RESET) {
        ResetRotation();
        ShowValues();
        // Sent after the rotation and the fields are reset, so a parent that asks for the rotation
        // in its handler gets the identity.
        Notify(ARCN_CHANGED);
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return 0;
      }
      if (id == ARC_ID_TOGGLE) {
        if (!m_bNumericView) {
          m_reset.ShowWindow(SW_HIDE);
          // Set before the redraw below, because WM_PAINT chooses between the ball and the plain
          // background by it.
          m_bNumericView = TRUE;
          ShowNumericFields(TRUE);
        } else {
          ShowNumericFields(FALSE);
          m_bNumericView = FALSE;
          m_reset.ShowWindow(SW_SHOW);
        }
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return 0;
      }
      if ((id == ARC_ID_FIELD_X || id == ARC_ID_FIELD_Y || id == ARC_ID_FIELD_Z) &&
          (code == NBXN_COMMIT || code == NBXN_STEP || code == NBXN_EDIT)) {
        OnValueChanged();
        return 0;
      }
      break;
    }
    case ARCM_ROTATION:
      switch (wParam) {
        case ARCR_RESET:
          ResetRotation();
          ShowValues();
          return 1;
        case ARCR_SET: {
          auto* q = reinterpret_cast<const double*>(lParam);
          if (!q) return 0;
          // Starting from the identity makes the given quaternion the whole rotation.
          // ApplyRotation alone would add it to the current one.
          ResetRotation();
          ApplyRotation({q[0], q[1], q[2], q[3]});
          ShowValues();
          return 1;
        }
        case ARCR_GET: {
          auto* q = reinterpret_cast<double*>(lParam);
          if (!q) return 0;
          q[0] = m_rotation.x;
          q[1] = m_rotation.y;
          q[2] = m_rotation.z;
          q[3] = m_rotation.w;
          return 1;
        }
        default:
          return 0;
      }
    default:
      break;
  }
  // Also reached by the cases above that break, such as a paint or a press while the ball is
  // showing.
  return CArcball::WindowProc(message, wParam, lParam);
}
