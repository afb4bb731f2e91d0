// The numbox: window class, value model, units, range checks, the edit
// fields and the unit combo.  The spin arrows, drag strip, context menu and
// wide edit are in nbxspin.cpp.
#include "suite/controls/numbox.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/settings.h"

IMPLEMENT_DYNAMIC(WNbxBaseEdit, CEdit)
IMPLEMENT_DYNAMIC(WNumboxEdit, WNbxBaseEdit)
IMPLEMENT_DYNAMIC(WFullEdit, WNbxBaseEdit)
IMPLEMENT_DYNAMIC(WNumboxCombo, CComboBox)
IMPLEMENT_DYNAMIC(WNumbox, CWnd)

BEGIN_MESSAGE_MAP(WNumbox, CWnd)
  ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
  ON_MESSAGE(WM_ENABLE, OnEnableMsg)
  ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMsg)
  ON_WM_HELPINFO()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_MESSAGE(WM_KEYUP, OnKeyUpMsg)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_NUMBOX_FULLEDIT, OnFullEdit)
  ON_COMMAND(ID_NUMBOX_HELP, OnNumboxHelp)
  ON_COMMAND(ID_NUMBOX_OPTIONS, OnOptions)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WNbxBaseEdit, CEdit)
  ON_MESSAGE(WM_CHAR, OnChar)
  ON_WM_CREATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WNumboxEdit, WNbxBaseEdit)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
  ON_MESSAGE(WM_KEYUP, OnKeyUp)
  ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WFullEdit, WNbxBaseEdit)
  ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

namespace {

// Users of the window class (NumboxRegister / NumboxUnregister).
int gRegisterCount = 0;

// The text of a window at any length.
std::string WindowText(HWND hwnd) {
  if (!hwnd) return std::string();
  int length = ::GetWindowTextLengthA(hwnd);
  if (length <= 0) return std::string();
  std::string text(size_t(length) + 1, '\0');
  int got = ::GetWindowTextA(hwnd, text.data(), length + 1);
  text.resize(got > 0 ? size_t(got) : 0);
  return text;
}

// A text of the class library's resource handle; "" when it is missing.
std::string ResourceText(UINT id) {
  char text[512];
  int n = ::LoadStringA(WLibGetResourceHandle(), id, text, int(sizeof text));
  return n > 0 ? std::string(text, size_t(n)) : std::string();
}

// A formatted value copied out of the formatter's shared buffer.
std::string FormatText(double value, UNIT_KIND kind, double resolution, int decimals) {
  LPCSTR text = UnitFormatValue(value, kind, resolution, decimals);
  return text ? std::string(text) : std::string();
}

// A double cut to an int, the fraction cut off and kept inside the int range.
int CutToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return int(value);
}

// The selection changes of a unit combo reach the combo itself: the combo
// tells its parent (the dialog) with CBN_SELCHANGE, so the dialog's window
// procedure gets a thin forwarder (one per dialog, whatever number of
// numboxes it holds) that first hands the notification to the combo as its
// own WM_COMMAND and then passes it on unchanged.  The forwarder stays until
// the dialog's window goes; a combo without a numbox object is passed over.
const char kForwardProp[] = "KinraNumboxComboForward";

LRESULT CALLBACK ComboForwardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC next = reinterpret_cast<WNDPROC>(::GetPropA(hwnd, kForwardProp));
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE && lParam) {
    CWnd* control = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    if (control && control->IsKindOf(RUNTIME_CLASS(WNumboxCombo)) &&
        ::GetParent(control->m_hWnd) == hwnd)
      control->SendMessage(WM_COMMAND, wParam, lParam);
  }
  if (message == WM_NCDESTROY) {
    ::RemovePropA(hwnd, kForwardProp);
    if (next && ::GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ComboForwardProc))
      ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
  }
  if (!next) return ::DefWindowProcA(hwnd, message, wParam, lParam);
  return ::CallWindowProcA(next, hwnd, message, wParam, lParam);
}

void ForwardComboCommands(HWND dialog) {
  if (!dialog || ::GetPropA(dialog, kForwardProp)) return;
  LONG_PTR current = ::GetWindowLongPtrA(dialog, GWLP_WNDPROC);
  if (!current || current == reinterpret_cast<LONG_PTR>(&ComboForwardProc)) return;
  if (!::SetPropA(dialog, kForwardProp, reinterpret_cast<HANDLE>(current))) return;
  ::SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboForwardProc));
}

// Lets a wrapper of a dialog control go without destroying the control: the
// wrappers' destructors destroy a control they still hold, and the label and
// combo belong to the dialog, not to the numbox.
template <class T>
void ReleaseWrapper(T*& wrapper) {
  if (!wrapper) return;
  if (wrapper->m_pfnSuper)
    wrapper->UnsubclassWindow();
  else
    wrapper->Detach();
  delete wrapper;
  wrapper = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Window class

int NumboxRegister() {
  ++gRegisterCount;
  HINSTANCE instance = WLibGetResourceHandle();
  WNDCLASSA existing{};
  if (::GetClassInfoA(instance, NUMBOX_CLASS, &existing))
    return existing.lpfnWndProc == &WNumbox::NumboxClassProc ? 1 : 0;
  WNDCLASSA wc{};
  wc.style = CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &WNumbox::NumboxClassProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = NUMBOX_CLASS;
  return ::RegisterClassA(&wc);
}

int NumboxUnregister() {
  // Never below 0: an unbalanced call does not make the next user's
  // unregistering a no-op.
  if (gRegisterCount > 0) {
    if (gRegisterCount == 1) ::UnregisterClassA(NUMBOX_CLASS, WLibGetResourceHandle());
    --gRegisterCount;
  }
  return 1;
}

LRESULT CALLBACK WNumbox::NumboxClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window that already has its object (subclassed by a caller first)
  // is routed as it is.
  if (!CWnd::FromHandlePermanent(hwnd)) {
    WNumbox* box = new (std::nothrow) WNumbox;
    if (!box) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    if (!box->CWnd::Attach(hwnd)) {
      delete box;
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
  }
  ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  return AfxWndProc(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// WNumbox: life

WNumbox::WNumbox()
    : m_pNameLabel(nullptr),
      m_pUnitLabel(nullptr),
      m_pUnitCombo(nullptr),
      m_pFullEdit(nullptr),
      m_bMouseSpin(FALSE),
      m_bKeySpin(FALSE),
      m_bDragging(FALSE),
      m_bOffArrow(FALSE),
      m_bFollowDefault(TRUE),
      m_bBoxShowing(FALSE),
      m_nDirection(0),
      m_nStyle(0),
      m_nTextLimit(0),
      m_bValueShown(TRUE),
      m_bOutOfRange(FALSE),
      m_dValue(0),
      m_dMin(0),
      m_dMax(0),
      m_dResolution(0),
      m_dScale(1.0),
      m_dStep(0),
      m_nUnit(UNIT_INCH),
      m_pUnitList(nullptr),
      m_nDecimals(0),
      m_nDefaultUnit(UNIT_INCH),
      m_ptDrag{0, 0},
      m_nRepeatMs(0),
      m_rcEdit{0, 0, 0, 0},
      m_rcSpin{0, 0, 0, 0},
      m_pfnValidate(nullptr) {
  m_edit.SetOwner(this);
}

WNumbox::~WNumbox() {
  ReleaseWrapper(m_pNameLabel);
  ReleaseWrapper(m_pUnitLabel);
  if (m_pUnitCombo) m_pUnitCombo->m_pOwner = nullptr;
  ReleaseWrapper(m_pUnitCombo);
  delete m_pFullEdit;
  m_pFullEdit = nullptr;
}

void WNumbox::PostNcDestroy() { delete this; }

BOOL WNumbox::Attach(CWnd*, DWORD style, int nameLabelId, int unitLabelId, int unitComboId,
                     NbxValidateProc validate) {
  if (!m_hWnd) return FALSE;
  if (!(style & (NBXS_CLAMPWARN | NBXS_NOCLAMP))) style |= NBXS_CLAMP;
  m_nStyle = style;
  m_pfnValidate = validate;
  Layout();
  if (!m_edit.m_hWnd) {
    if (!CreateEditField()) return FALSE;
    // A numbox that had the focus before it had a field hands it on, as
    // its WM_SETFOCUS does.
    if (::GetFocus() == m_hWnd) ::SetFocus(m_edit.m_hWnd);
  }
  HWND parent = ::GetParent(m_hWnd);
  if (unitComboId > 0 && !m_pUnitCombo) {
    WNumboxCombo* combo = new (std::nothrow) WNumboxCombo;
    if (!combo) return FALSE;
    HWND item = parent ? ::GetDlgItem(parent, unitComboId) : nullptr;
    if (!item || !combo->SubclassWindow(item)) {
      delete combo;
      return FALSE;
    }
    combo->m_pOwner = this;
    m_pUnitCombo = combo;
    ForwardComboCommands(parent);
  }
  if (unitLabelId > 0 && !m_pUnitLabel) {
    CStatic* label = new (std::nothrow) CStatic;
    if (!label) return FALSE;
    HWND item = parent ? ::GetDlgItem(parent, unitLabelId) : nullptr;
    if (!item || !label->CWnd::Attach(item)) {
      delete label;
      return FALSE;
    }
    m_pUnitLabel = label;
  }
  if (nameLabelId > 0 && !m_pNameLabel) {
    CStatic* label = new (std::nothrow) CStatic;
    if (!label) return FALSE;
    HWND item = parent ? ::GetDlgItem(parent, nameLabelId) : nullptr;
    if (!item || !label->CWnd::Attach(item)) {
      delete label;
      return FALSE;
    }
    m_pNameLabel = label;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Value model

BOOL WNumbox::Setup(double minimum, double maximum, double value, const UNIT_KIND* unitList, UNIT_KIND defaultUnit,
                    double scaleOrResolution, double step, UNIT_KIND kind) {
  if ((m_nStyle & NBXS_SCALED) && scaleOrResolution != 0)
    m_dScale = scaleOrResolution;
  else if (m_nStyle & NBXS_RESOLUTION)
    m_dResolution = scaleOrResolution;
  if (kind != -1) {
    minimum = UnitToInternal(kind, m_dResolution, minimum);
    maximum = UnitToInternal(kind, m_dResolution, maximum);
    value = UnitToInternal(kind, m_dResolution, value);
    step = UnitToInternal(kind, m_dResolution, step);
  }
  m_dMin = minimum;
  m_dMax = maximum;
  m_dValue = value;
  SetStep(step, -1);
  if (unitList) {
    m_pUnitList = unitList;
  } else {
    m_pUnitList = UnitGetKindList(4);
    if (defaultUnit != UNIT_WHOLE_NUMBER) defaultUnit = UNIT_NUMBER;
  }
  m_nDefaultUnit = defaultUnit;
  if (m_pUnitCombo && m_pUnitCombo->m_hWnd) {
    HWND parent = ::GetParent(m_pUnitCombo->m_hWnd);
    int id = m_pUnitCombo->GetDlgCtrlID();
    UnitFillControl(parent, id, m_pUnitList, UNIT_CTL_COMBO | UNIT_NAME_LIST);
    UnitSelect(parent, id, UNIT_CTL_COMBO | UNIT_NAME_LIST, defaultUnit);
  }
  if (defaultUnit >= 1 && defaultUnit <= 22) return ApplyUnit(defaultUnit);
  return FALSE;
}

BOOL WNumbox::SetValue(double value, UNIT_KIND kind) {
  if (kind != -1) value = UnitToInternal(kind, m_dResolution, value);
  return SetValueInternal(value);
}

BOOL WNumbox::SetValueInternal(double value) {
  m_dValue = value;
  if (!(m_nStyle & NBXS_NOCLAMP)) Validate(FALSE);
  double shown = m_dValue;
  if ((m_nStyle & NBXS_SCALED) && m_dScale != 1.0) shown *= m_dScale;
  std::string text = FormatText(shown, m_nUnit, m_dResolution, m_nDecimals);
  if (m_edit.m_hWnd) ::SetWindowTextA(m_edit.m_hWnd, text.c_str());
  return TRUE;
}

double WNumbox::ParseText(BOOL toInternal) {
  std::string text = WindowText(m_edit.m_hWnd);
  // The text of a value too long for the formatter stands for the stored
  // value; read as a number it would be 0.
  if (text == UNIT_OVERSIZE_TEXT) {
    return toInternal ? m_dValue : UnitFromInternal(m_nUnit, m_dResolution, m_dValue);
  }
  double number = 0;
  UnitParseText(text.c_str(), m_nUnit, &number);
  if (toInternal) number = UnitToInternal(m_nUnit, m_dResolution, number);
  if ((m_nStyle & NBXS_SCALED) && m_dScale != 1.0 && m_dScale != 0) number /= m_dScale;
  return number;
}

double WNumbox::GetValue(UNIT_KIND kind) {
  // A blank field reads nothing: the stored value stands for it.
  if (m_bValueShown && !(m_nStyle & NBXS_NOCLAMP)) {
    double value = ParseText(TRUE);
    if (value < m_dMin) value = m_dMin;
    if (value > m_dMax) value = m_dMax;
    m_dValue = value;
  }
  return kind == -1 ? m_dValue : UnitFromInternal(kind, m_dResolution, m_dValue);
}

BOOL WNumbox::SetMin(double value, UNIT_KIND kind) {
  m_dMin = kind == -1 ? value : UnitToInternal(kind, m_dResolution, value);
  return SetValueInternal(m_dValue);
}

BOOL WNumbox::SetMax(double value, UNIT_KIND kind) {
  m_dMax = kind == -1 ? value : UnitToInternal(kind, m_dResolution, value);
  return SetValueInternal(m_dValue);
}

double WNumbox::GetMin(UNIT_KIND kind) const {
  return kind == -1 ? m_dMin : UnitFromInternal(kind, m_dResolution, m_dMin);
}

double WNumbox::GetMax(UNIT_KIND kind) const {
  return kind == -1 ? m_dMax : UnitFromInternal(kind, m_dResolution, m_dMax);
}

void WNumbox::SetStep(double value, UNIT_KIND kind) {
  if (kind != -1) value = UnitToInternal(kind, m_dResolution, value);
  // Within 0 and the span of the range: a step is a distance, so a range
  // below 0 spins forwards like any other.  0 stands for the default step.
  double span = m_dMax - m_dMin;
  if (value > span) value = span;
  if (!(value > 0)) value = 0;
  m_dStep = value;
}

double WNumbox::DefaultStep() const {
  int size = (m_nStyle & NBXS_LARGESTEP) ? 2 : (m_nStyle & NBXS_NORMALSTEP) ? 1 : 0;
  return UnitGetStep(m_nUnit, size, TRUE);
}

double WNumbox::GetStep(UNIT_KIND kind) const {
  double step = m_dStep;
  if (step == 0) step = UnitToInternal(m_nUnit, m_dResolution, DefaultStep());
  return kind == -1 ? step : UnitFromInternal(kind, m_dResolution, step);
}

BOOL WNumbox::SetOption(int option, double value) {
  if (option == NBXO_SCALE)
    m_dScale = value == 0 ? 1.0 : value;
  else if (option == NBXO_RESOLUTION)
    m_dResolution = value;
  return SetValueInternal(m_dValue);
}

double WNumbox::GetOption(int option) const {
  if (option == NBXO_SCALE) return m_dScale;
  if (option == NBXO_RESOLUTION) return m_dResolution;
  return -1.0;
}

BOOL WNumbox::SetDecimals(int decimals) {
  m_nDecimals = decimals;
  return SetValueInternal(m_dValue);
}

// ---------------------------------------------------------------------------
// Units

BOOL WNumbox::ApplyUnit(UNIT_KIND kind) {
  m_nUnit = kind;
  SetValueInternal(m_dValue);
  if (m_pUnitLabel && m_pUnitLabel->m_hWnd) {
    char name[UNIT_NAME_SIZE] = "";
    LPCSTR text = UnitGetName(kind, (m_nStyle & NBXS_SHORTUNITLABEL) ? UNIT_NAME_ABBREV : UNIT_NAME_LIST);
    if (text) std::snprintf(name, sizeof name, "%s", text);
    ::SetWindowTextA(m_pUnitLabel->m_hWnd, name);
  }
  if (m_pUnitCombo && m_pUnitCombo->m_hWnd)
    UnitSelect(::GetParent(m_pUnitCombo->m_hWnd), m_pUnitCombo->GetDlgCtrlID(), UNIT_CTL_COMBO | UNIT_NAME_LIST,
               kind);
  return TRUE;
}

BOOL WNumbox::SetUnit(UNIT_KIND kind) {
  if (kind < 1 || kind > 21) return FALSE;
  return ApplyUnit(kind);
}

BOOL WNumbox::SetUnitKind(UNIT_KIND kind) {
  if (kind < 1 || kind > 21) return FALSE;
  // The caller's unit is the default either way, so that following the
  // default again (the unit menu) shows the latest one.
  m_nDefaultUnit = kind;
  if (m_bFollowDefault) return ApplyUnit(kind);
  return TRUE;
}

BOOL WNumbox::SelectUnitInCombo(int comboId) {
  HWND dialog = nullptr;
  int id = comboId;
  if (comboId == 0) {
    if (!m_pUnitCombo || !m_pUnitCombo->m_hWnd) return FALSE;
    dialog = ::GetParent(m_pUnitCombo->m_hWnd);
    id = m_pUnitCombo->GetDlgCtrlID();
  } else {
    dialog = ::GetParent(m_hWnd);
    // No such control: nothing is selected.
    if (!dialog || !::GetDlgItem(dialog, id)) return FALSE;
  }
  if (!dialog) return FALSE;
  UNIT_KIND kind = UnitGetSelection(dialog, id, m_pUnitList, UNIT_CTL_COMBO);
  if (kind < 1 || kind > 21) return FALSE;
  return ApplyUnit(kind);
}

// ---------------------------------------------------------------------------
// Showing

void WNumbox::Enable(BOOL enable) {
  if (!m_hWnd) return;
  ::EnableWindow(m_hWnd, enable);
  if (m_edit.m_hWnd) ::EnableWindow(m_edit.m_hWnd, enable);
  if (m_pNameLabel && m_pNameLabel->m_hWnd) ::EnableWindow(m_pNameLabel->m_hWnd, enable);
  if (m_pUnitLabel && m_pUnitLabel->m_hWnd) ::EnableWindow(m_pUnitLabel->m_hWnd, enable);
  if (m_pUnitCombo && m_pUnitCombo->m_hWnd) ::EnableWindow(m_pUnitCombo->m_hWnd, enable);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void WNumbox::Show(int showCommand) {
  if (!m_hWnd) return;
  ::ShowWindow(m_hWnd, showCommand);
  if (m_edit.m_hWnd) ::ShowWindow(m_edit.m_hWnd, showCommand);
  if (m_pNameLabel && m_pNameLabel->m_hWnd) ::ShowWindow(m_pNameLabel->m_hWnd, showCommand);
  if (m_pUnitLabel && m_pUnitLabel->m_hWnd) ::ShowWindow(m_pUnitLabel->m_hWnd, showCommand);
  if (m_pUnitCombo && m_pUnitCombo->m_hWnd) ::ShowWindow(m_pUnitCombo->m_hWnd, showCommand);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void WNumbox::ShowValue(BOOL show) {
  if (show)
    SetValueInternal(m_dValue);
  else if (m_edit.m_hWnd)
    ::SetWindowTextA(m_edit.m_hWnd, "");
  m_bValueShown = show ? TRUE : FALSE;
}

void WNumbox::LimitText(int chars) {
  m_nTextLimit = chars;
  if (m_edit.m_hWnd) ::SendMessageA(m_edit.m_hWnd, EM_LIMITTEXT, WPARAM(chars), 0);
}

// ---------------------------------------------------------------------------
// Range check

BOOL WNumbox::Validate(BOOL flag) {
  double result = m_dValue;
  if (m_pfnValidate) {
    int factor = 0;
    if (m_nStyle & NBXS_SCALED)
      factor = CutToInt(m_dScale);
    else if (m_nStyle & NBXS_RESOLUTION)
      factor = CutToInt(m_dResolution);
    m_bOutOfRange = m_pfnValidate(&result, m_nUnit, factor) ? FALSE : TRUE;
  } else {
    // A value that is not a number lies in no range: it becomes the bound.
    if (result != result) result = m_dMin;
    if (result < m_dMin) result = m_dMin;
    if (result > m_dMax) result = m_dMax;
    m_bOutOfRange = result != m_dValue ? TRUE : FALSE;
  }
  if (!(m_nStyle & NBXS_NOCLAMP)) m_dValue = result;

  if (m_bOutOfRange && !m_bBoxShowing) {
    bool spinning = m_bMouseSpin || m_bKeySpin;
    bool warnClamped = (m_nStyle & NBXS_CLAMPWARN) && !spinning;
    bool warnRange = !warnClamped && (m_nStyle & NBXS_NOCLAMP) && flag;
    if (warnClamped || warnRange) {
      char label[256] = "";
      GetLabelText(label);
      std::string caption = ResourceText(IDS_NUMBOX_CAPTION) + label;
      std::string lo = FormatText(m_dMin, m_nUnit, m_dResolution, m_nDecimals);
      std::string hi = FormatText(m_dMax, m_nUnit, m_dResolution, m_nDecimals);
      std::string value = FormatText(m_dValue, m_nUnit, m_dResolution, m_nDecimals);
      // The unit's name follows each number after a space; a plain number
      // (a unit without a name) stands alone before the punctuation.
      char name[UNIT_NAME_SIZE + 1] = "";
      if (LPCSTR n = UnitGetName(m_nUnit, UNIT_NAME_LIST); n && *n) std::snprintf(name, sizeof name, " %s", n);
      char text[512];
      if (warnClamped)
        RtFormatChecked(text, int(sizeof text), ResourceText(IDS_NUMBOX_CLAMPED).c_str(),
                        "The value must lie between %s and %s%s; it was set to %s%s.", "sssss", lo.c_str(),
                        hi.c_str(), name, value.c_str(), name);
      else
        RtFormatChecked(text, int(sizeof text), ResourceText(IDS_NUMBOX_RANGE).c_str(),
                        "Please enter a value between %s and %s%s.", "sss", lo.c_str(), hi.c_str(), name);
      HWND self = m_hWnd;
      m_bBoxShowing = TRUE;
      int answer = ::MessageBoxA(self ? ::GetParent(self) : nullptr, text, caption.c_str(), MB_ICONEXCLAMATION | MB_OK);
      // The box's loop may have destroyed the numbox (and deleted it).
      if (self && CWnd::FromHandlePermanent(self) != this) return FALSE;
      m_bBoxShowing = FALSE;
      if (warnRange && answer == IDOK) ::SetFocus(m_hWnd);
    }
  }
  return m_bOutOfRange ? FALSE : TRUE;
}

// ---------------------------------------------------------------------------
// Labels and notifications

BOOL WNumbox::GetLabelText(LPSTR text) {
  if (!text) return FALSE;
  if (!m_pNameLabel || !m_pNameLabel->m_hWnd) {
    text[0] = 0;
    return FALSE;
  }
  ::GetWindowTextA(m_pNameLabel->m_hWnd, text, 256);
  // Each removal moves the rest one place left and ends it with a blank, so
  // the length stays.
  for (char mark : {'&', ':'}) {
    char* at = std::strchr(text, mark);
    if (!at) continue;
    size_t rest = std::strlen(at + 1);
    std::memmove(at, at + 1, rest);
    at[rest] = ' ';
  }
  return TRUE;
}

BOOL WNumbox::SetLabelText(LPCSTR text) {
  if (!text || !m_pNameLabel || !m_pNameLabel->m_hWnd) return FALSE;
  ::SetWindowTextA(m_pNameLabel->m_hWnd, text);
  return TRUE;
}

void WNumbox::Notify(int code) {
  if (!m_hWnd) return;
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return;
  ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(::GetDlgCtrlID(m_hWnd)), WORD(code)),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------------------
// Messages of the numbox window

LRESULT WNumbox::OnSetFocusMsg(WPARAM, LPARAM) {
  LRESULT result = Default();
  if (m_edit.m_hWnd) {
    ::SetFocus(m_edit.m_hWnd);
    ::SendMessageA(m_edit.m_hWnd, EM_SETSEL, 0, -1);
    ::SendMessageA(m_edit.m_hWnd, EM_SCROLLCARET, 0, 0);
  }
  return result;
}

LRESULT WNumbox::OnEnableMsg(WPARAM wParam, LPARAM) {
  LRESULT result = Default();
  if (m_edit.m_hWnd) ::EnableWindow(m_edit.m_hWnd, wParam ? TRUE : FALSE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return result;
}

LRESULT WNumbox::OnShowWindowMsg(WPARAM wParam, LPARAM) {
  if (m_edit.m_hWnd) ::ShowWindow(m_edit.m_hWnd, wParam ? SW_SHOW : SW_HIDE);
  return Default();
}

BOOL WNumbox::OnHelpInfo(HELPINFO* pHelpInfo) {
  if (pHelpInfo) {
    pHelpInfo->iCtrlId = ::GetDlgCtrlID(m_hWnd);
    pHelpInfo->hItemHandle = reinterpret_cast<HANDLE>(m_hWnd);
  }
  HWND parent = ::GetParent(m_hWnd);
  if (parent)
    ::SendMessageA(parent, WM_HELP, GetCurrentMessage()->wParam, reinterpret_cast<LPARAM>(pHelpInfo));
  return FALSE;
}

// ---------------------------------------------------------------------------
// The edit fields

WNbxBaseEdit::WNbxBaseEdit() : m_pOwner(nullptr) {}
WNbxBaseEdit::~WNbxBaseEdit() = default;

double WNbxBaseEdit::GetValue() {
  if (!m_pOwner) return 0;
  std::string text = WindowText(m_hWnd);
  if (text == UNIT_OVERSIZE_TEXT) return m_pOwner->m_dValue;
  double number = 0;
  UnitParseText(text.c_str(), m_pOwner->m_nUnit, &number);
  return UnitToInternal(m_pOwner->m_nUnit, m_pOwner->m_dResolution, number);
}

int WNbxBaseEdit::OnCreate(LPCREATESTRUCTA) {
  LRESULT result = Default();
  if (result != -1) TakeParentFont();
  return int(result);
}

void WNbxBaseEdit::TakeParentFont() {
  if (!m_pOwner || !m_pOwner->m_hWnd) return;
  HWND parent = ::GetParent(m_pOwner->m_hWnd);
  if (!parent) return;
  LRESULT font = ::SendMessageA(parent, WM_GETFONT, 0, 0);
  if (font) ::SendMessageA(m_hWnd, WM_SETFONT, WPARAM(font), 0);
}

namespace {

// A decimal point of the other convention refused where the field had no
// separator of its own yet ("1." in a locale that writes "1,5", or "1," in
// one that writes "1.5"): the digits typed right after it belong to the
// fraction the user meant, so they are refused as well rather than joined
// to the whole number ("1.5" never becomes 15).  Cleared by any other key,
// a move of the caret or a change of the text.
struct RefusedPoint {
  HWND edit = nullptr;
  DWORD caret = 0;
  std::string text;
};
RefusedPoint gRefusedPoint;

bool IsForeignPoint(char c, UNIT_KIND unit, const std::string& before) {
  if (c != '.' && c != ',') return false;
  if (!UnitHasDecimalFormat(unit)) return false;
  char decimal[UNIT_SEPARATOR_SIZE + 1] = "";
  if (UnitGetSeparatorText(unit, decimal) <= 0 || decimal[0] == c) return false;
  return before.find(decimal) == std::string::npos;
}

}  // namespace

LRESULT WNbxBaseEdit::OnChar(WPARAM wParam, LPARAM) {
  if (wParam == VK_TAB) return 0;
  if (wParam == VK_RETURN) return 0;
  HWND self = m_hWnd;
  std::string before = WindowText(self);
  DWORD start = 0, end = 0;
  ::SendMessageA(self, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const char typed = char(wParam);
  if (gRefusedPoint.edit == self) {
    const bool same = start == end && start == gRefusedPoint.caret && before == gRefusedPoint.text;
    if (same && typed >= '0' && typed <= '9') {
      ::MessageBeep(MB_OK);
      return 0;
    }
    gRefusedPoint = RefusedPoint{};
  }
  BOOL modified = BOOL(::SendMessageA(self, EM_GETMODIFY, 0, 0));
  LRESULT result = Default();
  if (CWnd::FromHandlePermanent(self) != this) return result;
  std::string after = WindowText(self);
  UNIT_KIND unit = m_pOwner ? m_pOwner->m_nUnit : UNIT_NUMBER;
  if (!UnitParseText(after.c_str(), unit, nullptr)) {
    if (IsForeignPoint(typed, unit, before)) gRefusedPoint = RefusedPoint{self, start, before};
    // Setting the text clears the field's modified mark; the typing before
    // this character still counts as a change.
    ::SetWindowTextA(self, before.c_str());
    ::SendMessageA(self, EM_SETMODIFY, WPARAM(modified), 0);
    ::SendMessageA(self, EM_SETSEL, WPARAM(start), LPARAM(start));
    ::SendMessageA(self, EM_SCROLLCARET, 0, 0);
    ::MessageBeep(MB_OK);
    return 0;
  }
  if (after != before && m_pOwner && IsKindOf(RUNTIME_CLASS(WNumboxEdit))) m_pOwner->Notify(NBXN_EDIT);
  return result;
}

WNumboxEdit::WNumboxEdit() = default;
WNumboxEdit::~WNumboxEdit() = default;

LRESULT WNumboxEdit::OnGetDlgCode(WPARAM, LPARAM) { return Default() | DLGC_WANTALLKEYS; }

// The dialog above a tabbed dialog's page, when `page` is a child of a tab
// control; null otherwise.
static HWND TabbedPageOwner(HWND page) {
  if (!(::GetWindowLongA(page, GWL_STYLE) & WS_CHILD)) return nullptr;
  HWND tab = ::GetParent(page);
  char cls[32] = "";
  if (!tab || ::GetClassNameA(tab, cls, sizeof cls) <= 0 || strcasecmp(cls, WC_TABCONTROLA) != 0) return nullptr;
  return ::GetParent(tab);
}

// Stores what the user typed: the value read, shown again in the shown
// unit, then NBXN_COMMIT.  A blank field that is still empty stays blank;
// one the user typed a number into shows a value from now on.
static void CommitTyped(WNumbox* owner) {
  if (!owner->m_bValueShown) {
    if (WindowText(owner->m_edit.m_hWnd).empty()) return;
    owner->m_bValueShown = TRUE;
  }
  owner->SetValue(owner->ParseText(TRUE), -1);
  owner->Notify(NBXN_COMMIT);
}

LRESULT WNumboxEdit::OnKeyDown(WPARAM wParam, LPARAM lParam) {
  WNumbox* owner = m_pOwner;
  HWND parent = owner && owner->m_hWnd ? ::GetParent(owner->m_hWnd) : nullptr;
  switch (wParam) {
    case VK_CANCEL:
    case VK_ESCAPE:
      // On a tabbed dialog's page Escape cancels the dialog that shows it.
      if (HWND owner = parent ? TabbedPageOwner(parent) : nullptr) parent = owner;
      if (parent) ::SendMessageA(parent, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case VK_TAB: {
      // The field is the numbox's child, not the dialog's: the dialog's
      // next control is the one after the numbox, so it is named outright.
      if (!parent) return 0;
      HWND next = ::GetNextDlgTabItem(parent, owner->m_hWnd, ::GetKeyState(VK_SHIFT) < 0);
      if (next) ::SendMessageA(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
      return 0;
    }
    case VK_RETURN: {
      if (!owner) return 0;
      HWND box = owner->m_hWnd;
      CommitTyped(owner);
      // The owner of the notification may have closed the dialog.
      if (!::IsWindow(box) || !parent || !::IsWindow(parent)) return 0;
      LRESULT def = ::SendMessageA(parent, DM_GETDEFID, 0, 0);
      if (HIWORD(def) != DC_HASDEFID) {
        // A page of a tabbed dialog (a child of the tab control) has no
        // buttons of its own: Return presses the default button of the
        // dialog that shows the page.
        if (HWND owner = TabbedPageOwner(parent)) {
          parent = owner;
          def = ::SendMessageA(parent, DM_GETDEFID, 0, 0);
        }
      }
      int id = (HIWORD(def) == DC_HASDEFID && LOWORD(def)) ? LOWORD(def) : IDOK;
      ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(parent, id)));
      return 0;
    }
    case VK_DELETE:
    case VK_INSERT: {
      HWND self = m_hWnd;
      LRESULT result = Default();
      if (owner && CWnd::FromHandlePermanent(self) == this) {
        owner->Notify(NBXN_EDIT);
        if (owner->m_hWnd) ::SendMessageA(owner->m_hWnd, WM_KEYDOWN, wParam, lParam);
      }
      return result;
    }
    case VK_UP:
    case VK_DOWN:
      if (owner && owner->m_hWnd) ::SendMessageA(owner->m_hWnd, WM_KEYDOWN, wParam, lParam);
      return 0;
  }
  return Default();
}

LRESULT WNumboxEdit::OnKeyUp(WPARAM wParam, LPARAM lParam) {
  if ((wParam == VK_UP || wParam == VK_DOWN) && m_pOwner && m_pOwner->m_hWnd) {
    ::SendMessageA(m_pOwner->m_hWnd, WM_KEYUP, wParam, lParam);
    return 0;
  }
  return Default();
}

LRESULT WNumboxEdit::OnKillFocus(WPARAM, LPARAM) {
  HWND self = m_hWnd;
  LRESULT result = Default();
  if (CWnd::FromHandlePermanent(self) != this || !m_pOwner) return result;
  if (::SendMessageA(self, EM_GETMODIFY, 0, 0)) {
    ::SendMessageA(self, EM_SETMODIFY, 0, 0);
    CommitTyped(m_pOwner);
  }
  return result;
}

void WNumboxEdit::OnContextMenu(CWnd*, CPoint pos) {
  if (m_pOwner && m_pOwner->m_hWnd)
    ::SendMessageA(m_pOwner->m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_pOwner->m_hWnd),
                   MAKELPARAM(WORD(short(pos.x)), WORD(short(pos.y))));
}

// ---------------------------------------------------------------------------
// The unit combo

WNumboxCombo::WNumboxCombo() : m_pOwner(nullptr) {}
WNumboxCombo::~WNumboxCombo() = default;

BOOL WNumboxCombo::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == CBN_SELCHANGE && m_pOwner) m_pOwner->SelectUnitInCombo(0);
  return CComboBox::OnCommand(wParam, lParam);
}
