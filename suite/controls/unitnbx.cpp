// Unit numbox: the record, the layout, showing and reading the value, the
// spin steps, the typed-character filter and the window procedures.
#include "suite/controls/unitnbx.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/gdi/rect.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/spin.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

// Holds the state of one numbox, a window with an edit field and a pair of spin arrows, from
// WM_CREATE to WM_DESTROY; the pointer lives in the window's extra bytes. Value and limits are
// stored multiplied by the factor, while the UnitNumBox functions take and return them undivided
// by callers, so Parse results are multiplied again before they are stored. Show writes value and
// text together. Typed text stays only in the edit field until a step, a change of kind or a
// rejected entry on losing focus brings it into the record.
struct Record {
  double value = 0;
  double resolution = 0;
  double minimum = 0;
  double maximum = 100;
  int step = 1;
  UNIT_KIND kind = UNIT_NONE;
  int decimals = 0;
  HWND edit = nullptr;
  // TRUE while the edit field holds typed text that the value does not reflect. Step and SetKind
  // then start from the text instead of the value.
  BOOL textChanged = FALSE;
  DWORD options = 0;
  // FALSE only while Show writes the text, so that EditCommand can tell the program's change from
  // the user's.
  BOOL notUpdating = TRUE;
  // Set by UnitNumBoxSetup. Until then focus changes are not reported to the parent.
  BOOL setUp = FALSE;
  SpinArrowState spin = {};
  double factor = 1.0;
};

// The edit fields' own procedure (every edit field has the same one).
WNDPROC g_editProc = nullptr;

LRESULT CALLBACK NumBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

Record* RecordOf(HWND window) { return window ? reinterpret_cast<Record*>(GetWindowLongPtrA(window, 0)) : nullptr; }

// The record of the dialog's control, null when it is missing or no numbox.
Record* Find(HWND dialog, int id, HWND* control = nullptr) {
  HWND w = GetDlgItem(dialog, id);
  // The window procedure identifies a numbox, so extra bytes of another class are not taken for a
  // record. A numbox whose own procedure has been replaced is no longer found.
  if (!w || GetWindowLongPtrA(w, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(NumBoxProc)) return nullptr;
  if (control) *control = w;
  return RecordOf(w);
}

// The parent sees the numbox as if it were an edit control: the code comes with the numbox's own
// id and handle, not those of the inner field.
void Notify(HWND window, WORD code) {
  HWND parent = GetParent(window);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code), reinterpret_cast<LPARAM>(window));
}

// The edit field takes the client width but the last 2 x cw pixels (cw the
// width of 4 horizontal dialog units), the arrows the rest; with the 3D look
// the arrows reach 1 pixel above and below the client area.
void Layout(HWND window, RECT* edit, RECT* arrows) {
  RECT client;
  GetClientRect(window, &client);
  SIZE unit{0, 0};
  UiGetDialogCharSize(&unit);
  int width = 2 * (int)unit.cx;
  // With a unit width of 8 and a client width of 100, the edit field gets 0 to 84 and the arrows
  // 84 to 100. A client narrower than the arrows leaves the edit field no width instead of a
  // negative one.
  if (width > client.right) width = client.right;
  if (edit) {
    *edit = client;
    edit->right = client.right - width;
  }
  if (arrows) {
    *arrows = client;
    arrows->left = client.right - width;
    if (CfgGet3DLook()) {
      arrows->top -= 1;
      arrows->bottom += 1;
    }
  }
}

// Clamps the value to the range, stores it and writes its text without
// passing the edit field's change on.
void Show(Record* r, double value) {
  if (value < r->minimum) value = r->minimum;
  if (value > r->maximum) value = r->maximum;
  r->value = value;
  char text[64] = "";
  if (r->kind == UNIT_NONE) {
    double whole = std::trunc(value);
    // Only the text is cut to a whole number: 2.7 shows as "2" and stays 2.7 in the record.
    // Assigning 0 also removes the sign of a negative zero, so -0.4 does not show as "-0".
    if (whole == 0 || !std::isfinite(whole)) whole = 0;
    std::snprintf(text, sizeof text, "%.0f", whole);
  } else if (LPCSTR t = UnitFormatValue(value, r->kind, r->resolution, r->decimals)) {
    std::snprintf(text, sizeof text, "%s", t);
  }
  r->textChanged = FALSE;
  if (!r->edit) return;
  // SetWindowTextA sends EN_CHANGE before it returns, so the flag has to be down around this call.
  // Otherwise the new text would count as typed and the parent would be notified.
  r->notUpdating = FALSE;
  SetWindowTextA(r->edit, text);
  r->notUpdating = TRUE;
}

// Reads the edit text; 1 when it was taken as typed.
BOOL Parse(const Record* r, double* result) {
  char text[UNB_TEXT_MAX + 1] = "";
  if (r->edit) GetWindowTextA(r->edit, text, sizeof text);
  // The result is already divided by the factor. Callers that store it in the record multiply it
  // again.
  return UnitNumBoxParseText(text, r->kind, r->resolution, r->minimum, r->maximum, r->factor, result);
}

void SetKind(Record* r, UNIT_KIND kind, double resolution) {
  double value = r->value;
  if (r->textChanged) {
    // The text is still in the old unit, so it must be read before the record takes the new kind.
    double read = 0;
    Parse(r, &read);
    value = read * r->factor;
  } else if (r->kind == UNIT_PIXEL) {
    // A value in pixels keeps its pixel count when the resolution changes, so its internal value
    // is recomputed. For other kinds the internal value stays and is only shown in the new unit.
    double pixels = UnitFromInternal(UNIT_PIXEL, r->resolution, value);
    value = UnitToInternal(UNIT_PIXEL, resolution, pixels);
  }
  r->kind = kind;
  r->resolution = resolution;
  Show(r, value);
}

void Step(HWND window, Record* r, WORD code, int count) {
  BOOL up = code == SB_LINEUP;
  double value = r->value;
  if (r->textChanged) {
    double read = 0;
    Parse(r, &read);
    value = read * r->factor;
    r->textChanged = FALSE;
  }
  // The step is in the caller's scale: step 2, count 3 and factor 10 move the value by 60. Show
  // does the clamping afterwards.
  if (r->kind == UNIT_NONE) value += (up ? 1.0 : -1.0) * r->step * count * r->factor;
  else UnitStepValue(r->kind, &value, r->step, count, up, r->resolution, r->factor);
  Show(r, value);
  if (r->options & UNB_NOTIFY_EACH_STEP) Notify(window, EN_CHANGE);
  // Setting the same timer again restarts its delay, so a run of steps gives one delayed EN_CHANGE
  // after the last of them.
  SetTimer(window, UNB_CHANGE_TIMER, UNB_CHANGE_DELAY, nullptr);
}

// Digits pass; "." for any kind but 0, "," for picas and ciceros, "-" while
// the minimum is below 0.
bool CharAllowed(const Record* r, char c) {
  if (c >= '0' && c <= '9') return true;
  if (!r) return false;
  if (c == '.') return r->kind != UNIT_NONE;
  if (c == ',') return UnitIsTwelfths(r->kind) != FALSE;
  if (c == '-') return r->minimum < 0;
  return false;
}

LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // Backspace and characters typed with Ctrl held pass, which keeps the edit field's shortcuts
  // working. The filter judges single characters only; whether the whole text is a value is
  // decided by Parse.
  if (message == WM_CHAR && wParam != VK_BACK && GetKeyState(VK_CONTROL) >= 0 &&
      !CharAllowed(RecordOf(GetParent(edit)), (char)wParam)) {
    MessageBeep(0);
    return 0;
  }
  return CallWindowProcA(g_editProc, edit, message, wParam, lParam);
}

HWND CreateEdit(HWND window) {
  RECT r;
  Layout(window, &r, nullptr);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(UNB_EDIT_ID)),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
  if (!edit) return nullptr;
  // Comes before WM_CREATE installs EditProc, so EditProc ends up outermost and hands on to
  // whatever procedure it finds here.
  if (CfgGet3DLook()) UiSubclassCtl3d(edit);
  HWND parent = GetParent(window);
  HFONT font = parent ? reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
  if (font) SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  return edit;
}

void EditCommand(HWND window, Record* r, WORD code) {
  switch (code) {
    case EN_SETFOCUS:
      if (r->setUp) Notify(window, EN_SETFOCUS);
      break;
    case EN_KILLFOCUS: {
      double read = 0;
      // Accepted text stays as typed and the record is not updated. Otherwise the replacement from
      // Parse is shown: with limits 0 and 100 and factor 1, a value above the range becomes 100,
      // one below it 0, and text that is no number 100.
      if (!Parse(r, &read)) Show(r, read * r->factor);
      if (r->setUp) Notify(window, EN_KILLFOCUS);
      break;
    }
    case EN_CHANGE:
      // Changes made while an arrow is held are not typed input; Step reports those itself.
      if (!r->spin.tracking && r->notUpdating) {
        r->textChanged = TRUE;
        Notify(window, EN_CHANGE);
      }
      break;
  }
}

// Invalidates the parent over the control grown by 1 pixel, with erasing.
void InvalidateBehind(HWND window) {
  HWND parent = GetParent(window);
  if (!parent) return;
  RECT r;
  GetWindowRect(window, &r);
  // A RECT is passed as two points, from screen to parent coordinates. The extra pixel covers the
  // arrows, which reach outside the client area with the 3D look.
  MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
  InflateRect(&r, 1, 1);
  InvalidateRect(parent, &r, TRUE);
}

LRESULT CALLBACK NumBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Record* r = RecordOf(window);
  if (message == WM_CREATE) {
    Record* made = new (std::nothrow) Record;
    // Returning -1 from WM_CREATE makes the creation of the window fail.
    if (!made) return -1;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(made));
    made->edit = CreateEdit(window);
    if (!made->edit) {
      // The failed window still gets WM_DESTROY, which must not find the deleted record.
      SetWindowLongPtrA(window, 0, 0);
      delete made;
      return -1;
    }
    WNDPROC old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(made->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
    // Storing EditProc as its own predecessor would make it call itself without end.
    if (old != EditProc) g_editProc = old;
    return 0;
  }
  // Reached by messages that come before WM_CREATE or after WM_DESTROY, when there is no record.
  if (!r) return DefWindowProcA(window, message, wParam, lParam);
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_DESTROY:
      if (r->spin.tracking) ReleaseCapture();
      KillTimer(window, UNB_CHANGE_TIMER);
      KillTimer(window, SPIN_TIMER_ID);
      // Cleared before the delete, since the window and its edit field still get messages after
      // this one.
      SetWindowLongPtrA(window, 0, 0);
      delete r;
      return 0;
    case WM_SETFOCUS:
      SetFocus(r->edit);
      SendMessageA(r->edit, EM_SETSEL, 0, -1);
      return 0;
    case WM_ENABLE:
      EnableWindow(r->edit, (BOOL)wParam);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT arrows;
      Layout(window, nullptr, &arrows);
      SpinArrowPaintArea(window, dc, &paint.rcPaint, &arrows);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SHOWWINDOW:
      if (!wParam) InvalidateBehind(window);
      break;
    case WM_WINDOWPOSCHANGING: {
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      // This message comes before the change takes effect, so the rectangle is still that of the
      // visible control.
      if (pos && (pos->flags & SWP_HIDEWINDOW)) InvalidateBehind(window);
      break;
    }
    case WM_SETFONT:
      return SendMessageA(r->edit, WM_SETFONT, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_COMMAND:
      if (LOWORD(wParam) == UNB_EDIT_ID && reinterpret_cast<HWND>(lParam) == r->edit) {
        EditCommand(window, r, HIWORD(wParam));
        return 0;
      }
      break;
    case WM_VSCROLL:
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
        case SB_LINEDOWN:
          // The high word holds the repeats beyond the first, so 0 means one step.
          Step(window, r, LOWORD(wParam), HIWORD(wParam) + 1);
          break;
        case SB_ENDSCROLL:
          // Replaces the pending delayed notice by an immediate one, so the end of a scroll is
          // reported once.
          KillTimer(window, UNB_CHANGE_TIMER);
          Notify(window, EN_CHANGE);
          break;
        default:
          KillTimer(window, UNB_CHANGE_TIMER);
          break;
      }
      return 0;
    case WM_TIMER:
      if (wParam == UNB_CHANGE_TIMER) {
        KillTimer(window, UNB_CHANGE_TIMER);
        // Due with the held arrow's first repeat: that step follows now and
        // sets the timer again, so the sequence has not paused.
        bool stepping = r->spin.tracking && !r->spin.dragging && r->spin.pointerInside;
        // When the arrow is still repeating, the notice is left to the timer that the next step
        // sets.
        if (!stepping) Notify(window, EN_CHANGE);
      } else {
        SpinArrowTimer(&r->spin, window, window);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!r->spin.tracking) {
        // The arrow area is measured at the press and then kept while tracking; WM_MOUSEMOVE
        // refreshes it only when no arrow is held.
        Layout(window, nullptr, &r->spin.area);
        SpinArrowPress(&r->spin, window, window, point);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (!r->spin.tracking) Layout(window, nullptr, &r->spin.area);
      SpinArrowMove(&r->spin, window, window, point, FALSE);
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      SpinArrowRelease(&r->spin, window, window);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

BOOL UnitNumBoxRegister(HINSTANCE) {
  WNDCLASSA wc{};
  // CS_PARENTDC clips drawing to the parent instead of the control, which lets the arrows reach
  // the pixel above and below it.
  wc.style = CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = NumBoxProc;
  wc.cbWndExtra = sizeof(Record*);
  // The class belongs to the resource library's instance whatever the caller passes, and
  // UnitNumBoxUnregister has to name the same one.
  wc.hInstance = RtResourceInstance();
  wc.lpszClassName = UNITNUMBOX_CLASS;
  return RegisterClassA(&wc);
}

void UnitNumBoxUnregister(HINSTANCE) { UnregisterClassA(UNITNUMBOX_CLASS, RtResourceInstance()); }

// Limits come in the record's scale and the result leaves in the caller's. With factor 10 and
// limits 0 and 1000, a typed 500 is divided to 50 before the unit conversion and compared with 0
// and 100. A value equal to a limit is accepted; one beyond it is replaced by the limit and
// reported as not accepted.
BOOL UnitNumBoxParseText(LPCSTR text, UNIT_KIND kind, double resolution, double minimum, double maximum,
                         double factor, double* result) {
  if (factor == 0 || !std::isfinite(factor)) factor = 1.0;
  char copy[UNB_TEXT_MAX + 1] = "";
  if (text) {
    size_t length = strnlen(text, UNB_TEXT_MAX);
    std::memcpy(copy, text, length);
    copy[length] = 0;
  }
  // The maximum is the result for text that does not parse, including null or empty text if
  // UnitParseText refuses it.
  double number = 0, value = maximum / factor;
  BOOL accepted = FALSE;
  if (UnitParseText(copy, kind, &number)) {
    value = UnitToInternal(kind, resolution, number / factor);
    if (value < minimum / factor) value = minimum / factor;
    else if (value > maximum / factor) value = maximum / factor;
    else accepted = TRUE;
  }
  if (result) *result = value;
  return accepted;
}

void UnitNumBoxSetup(HWND dialog, int id, int comboId, double minimum, double maximum, double value,
                     UNIT_KIND first, UNIT_KIND last, UNIT_KIND kind, double resolution, int step, double factor) {
  Record* r = Find(dialog, id);
  if (!r) return;
  if (comboId != -1) {
    // Inches to centimetres is the standard unit combo (kinds 1-6, 12, 13:
    // the kind list of flag 2), which UnitComboGetKind and SetKind index.
    if (first == UNIT_INCH && last == UNIT_CENTIMETRE)
      UnitFillControl(dialog, comboId, UnitGetKindList(2), UNIT_NAME_LIST | UNIT_CTL_COMBO);
    else {
      // Emptied first, so that a second setup does not list the kinds twice.
      SendDlgItemMessageA(dialog, comboId, CB_RESETCONTENT, 0, 0);
      // Pixels are added as an extra choice only when a resolution is given.
      UnitFillComboRange(dialog, comboId, first, last, resolution != 0);
    }
    UnitComboSetKind(dialog, comboId, kind);
  }
  if (factor == 0 || !std::isfinite(factor)) factor = 1.0;
  r->factor = factor;
  r->minimum = minimum * factor;
  r->maximum = maximum * factor;
  r->kind = kind;
  r->resolution = resolution;
  r->setUp = TRUE;
  // Show clamps and formats with the limits, kind and resolution, so these must be in the record
  // first.
  Show(r, value * factor);
  r->step = (kind == UNIT_NONE && step == 0) ? 1 : step;
}

void UnitNumBoxSetValue(HWND dialog, int id, double value) {
  if (Record* r = Find(dialog, id)) Show(r, value * r->factor);
}

void UnitNumBoxSetInt(HWND dialog, int id, int value) { UnitNumBoxSetValue(dialog, id, value); }

// Reads the edit text on each call, not the stored value. The result is therefore limited to the
// range and to the digits shown.
double UnitNumBoxGetValue(HWND dialog, int id) {
  Record* r = Find(dialog, id);
  if (!r) return 0;
  double value = 0;
  Parse(r, &value);
  return value;
}

int UnitNumBoxGetInt(HWND dialog, int id) {
  double v = std::round(UnitNumBoxGetValue(dialog, id));
  // Written as a negated comparison so that a NaN also ends here and never reaches the cast.
  // Halves round away from zero before this: 2.5 gives 3 and -2.5 gives -3.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return (int)v;
}

void UnitNumBoxSetDecimals(HWND dialog, int id, int decimals) {
  if (Record* r = Find(dialog, id)) {
    r->decimals = decimals;
    // Writes the stored value again in the new format, replacing whatever text the field held.
    Show(r, r->value);
  }
}

void UnitNumBoxSetKind(HWND dialog, int id, UNIT_KIND kind, double resolution) {
  if (Record* r = Find(dialog, id)) SetKind(r, kind, resolution);
}

// The combo must have the standard order of kinds, because UnitComboGetKind works from the index
// alone.
void UnitNumBoxSetKindFromCombo(HWND dialog, int id, int comboId, double resolution) {
  if (Find(dialog, id)) UnitNumBoxSetKind(dialog, id, UnitComboGetKind(dialog, comboId), resolution);
}

UNIT_KIND UnitNumBoxGetKind(HWND dialog, int id) {
  Record* r = Find(dialog, id);
  return r ? r->kind : 0;
}

void UnitNumBoxSetNotify(HWND dialog, int id, BOOL flag) {
  if (Record* r = Find(dialog, id)) {
    // Adds an EN_CHANGE at every step; the delayed one after the last step is still sent.
    if (flag) r->options |= UNB_NOTIFY_EACH_STEP;
    else r->options &= ~(DWORD)UNB_NOTIFY_EACH_STEP;
  }
}
