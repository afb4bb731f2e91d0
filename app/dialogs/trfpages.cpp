// The pages of the numeric transform dialog and the pick dialog.
#include "app/dialogs/trfpages.h"

#include <cmath>
#include <cstring>

#include "app/dialogs/trfdlg.h"
#include "app/edit/vwtransform.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"

namespace {

// Turns the object's stored radians into the degrees that the rotation page shows and takes.
constexpr double kRadiansToDegrees = 57.29577951;
// The numbox style of every field: the unit label companion and a spin.
constexpr DWORD kFieldStyle = 0x220;
// Rotation: whole degrees; scale: whole percent; position and centre:
// three decimals in ten characters.
constexpr double kAngleMin = -360, kAngleMax = 360;
constexpr double kPercentMin = 1, kPercentMax = 32000;
// The step equals one unit of the last decimal shown, so it belongs together with kPlaceDecimals
// below.
constexpr double kPlaceMin = -32000, kPlaceMax = 32000, kPlaceStep = 0.001;
// The character limits are sized to the longest text in each range: "-360" takes 4, "32000" takes
// 5 and "-32000.000" takes 10. Widening a range or adding decimals needs more characters here too.
constexpr int kAngleChars = 4, kPercentChars = 5, kPlaceChars = 10, kPlaceDecimals = 3;
// The controls of the editor that switch a limit bit.
constexpr int32_t kEditorMode = 3;

// The index into these three tables is the axis, 0 for X, 1 for Y and 2 for Z, the same index
// gTrfPages and m_toggle use. The ids are not consecutive, so an axis has to be looked up and
// cannot be computed from an id.
constexpr int kAxisFields[3] = {IDC_TRF_FIELD_X, IDC_TRF_FIELD_Y, IDC_TRF_FIELD_Z};
constexpr int kPlaceFields[3] = {IDC_TRF_POS_X, IDC_TRF_POS_Y, IDC_TRF_POS_Z};
constexpr int kSpins[3] = {IDC_TRF_SPIN_X, IDC_TRF_SPIN_Y, IDC_TRF_SPIN_Z};

// Relies on x, y and z lying one after another as floats in Vec3. The index is not checked, so it
// must be 0 to 2.
float Axis(const Vec3& v, int i) { return (&v.x)[i]; }

// The angle rounded to 0.001 degree.
double ThousandthDegrees(float radians) { return std::floor(radians * kRadiansToDegrees * 1000 + 0.5) * 0.001; }

bool IsValueNote(int code) { return code == NBXN_COMMIT || code == NBXN_EDIT; }

// The -1 result lets the command handlers ignore value notes from controls that are not axis
// fields.
int AxisOf(const int (&fields)[3], int id) {
  for (int i = 0; i < 3; ++i)
    if (fields[i] == id) return i;
  return -1;
}

}  // namespace

// Rounding first keeps float noise from costing a whole degree: 89.99999 becomes 90.0 and shows
// 90, where plain truncation would give 89. A real fraction is still dropped: 0.785 radians is
// 44.977 degrees and shows 44, and -0.785 shows -44.
int32_t TrfShownDegrees(float radians) { return (int32_t)std::trunc(ThousandthDegrees(radians)); }

double TrfShownPercent(float factor) { return std::round((double)factor * 100); }

// --- Shared --------------------------------------------------------------------

void CTrfPage::SetChanged(int32_t flag) {
  // The flag is stored before the window test, so IsChanged is right even while the page has no
  // window. Only the two buttons depend on the window, and Apply is left alone when the holder is
  // not a CSettingsTabDlg.
  m_changed = flag;
  if (!m_hWnd) return;
  if (auto* host = dynamic_cast<CSettingsTabDlg*>(HostDialog())) host->EnableApply(flag != 0);
  if (HWND reset = ::GetDlgItem(m_hWnd, IDC_TRF_RESET)) ::EnableWindow(reset, flag != 0);
}

// The numbox must be attached before any other call can address it. Negative decimals leave the
// numbox's own setting in place, which the whole-number pages use by passing -1. On false, the
// Init methods stop at once and leave the remaining fields unprepared.
bool CTrfPage::SetupField(int id, int spin, double minimum, double maximum, double value, double step,
                          int decimals, int chars) {
  if (!NbxAttach(m_hWnd, id, kFieldStyle, spin, 0, 0, nullptr)) return false;
  if (!NbxSetup(m_hWnd, id, minimum, maximum, value, nullptr, UNIT_NUMBER, 0, step, UNIT_NUMBER)) return false;
  if (decimals >= 0) NbxSetDecimals(m_hWnd, id, decimals);
  NbxSetValue(m_hWnd, id, value, UNIT_NUMBER);
  NbxLimitText(m_hWnd, id, chars);
  return true;
}

void CTrfPage::ShowField(int id, double value) {
  if (m_hWnd) NbxSetValue(m_hWnd, id, value, UNIT_NUMBER);
}

// Without a window the result is 0, which cannot be told from a typed 0.
double CTrfPage::FieldValue(int id) { return m_hWnd ? NbxGetValue(m_hWnd, id, UNIT_NUMBER) : 0; }

void CTrfPage::SetChecks(int32_t bits) {
  if (!m_hWnd) return;
  const int boxes[3] = {IDC_TRF_CHECK_X, IDC_TRF_CHECK_Y, IDC_TRF_CHECK_Z};
  // Bit 0 is X, bit 1 is Y and bit 2 is Z. A value of 5, binary 101, checks X and Z and clears Y.
  for (int i = 0; i < 3; ++i) ::CheckDlgButton(m_hWnd, boxes[i], (bits >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

int CTrfPage::AxisOfCheck(int id) {
  switch (id) {
    case IDC_TRF_CHECK_X: return 0;
    case IDC_TRF_CHECK_Y: return 1;
    case IDC_TRF_CHECK_Z: return 2;
    default: return -1;
  }
}

void CTrfPage::ApplyToggles(int32_t firstControl) {
  // Adding the axis to firstControl requires the editor's three limit controls to be numbered
  // consecutively in X, Y, Z order. With toggles {1, 0, 1} the editor gets firstControl and
  // firstControl + 2. Clearing the toggles afterwards keeps a later Apply from switching the same
  // bits back.
  for (int i = 0; i < 3; ++i)
    if (m_toggle[i]) TrfOnControl(firstControl + i, kEditorMode, 0, 0);
  std::memset(m_toggle, 0, sizeof m_toggle);
}

// --- Scale ---------------------------------------------------------------------

void CScalePage::Load() {
  // Without an object the shared members keep whatever they held before. The axis percentages come
  // from transform.size, while the overall one is taken from the x component of transform.scale
  // alone.
  if (!m_object) return;
  const ObjectTransform& t = m_object->transform;
  for (int i = 0; i < 3; ++i) gTrfPages.size[i] = TrfShownPercent(Axis(t.size, i));
  gTrfPages.overall = TrfShownPercent(t.scale.x);
}

void CScalePage::Init() {
  // Load has to run first, because both the field setup and the commit below take their values
  // from gTrfPages.
  Load();
  for (int i = 0; i < 3; ++i)
    if (!SetupField(kAxisFields[i], kSpins[i], kPercentMin, kPercentMax, gTrfPages.size[i], 1, -1, kPercentChars))
      return;
  if (!SetupField(IDC_TRF_OVERALL, IDC_TRF_OVERALL_SPIN, kPercentMin, kPercentMax, gTrfPages.overall, 1, -1,
                  kPercentChars))
    return;
  if (m_object) SetChecks(m_object->scaleLimits.on);
  TrfCommitValues(0);
  SetChanged(0);
}

void CScalePage::ShowValues() {
  for (int i = 0; i < 3; ++i) ShowField(kAxisFields[i], gTrfPages.size[i]);
  ShowField(IDC_TRF_OVERALL, gTrfPages.overall);
}

// Goes back to the object's present state: typed values are overwritten by Load and the boxes are
// redrawn from the limit bits. The toggles must be cleared as well, or limit clicks the user has
// just taken back would still be applied later.
void CScalePage::Reset() {
  Load();
  if (m_object) SetChecks(m_object->scaleLimits.on);
  ShowValues();
  TrfCommitValues(0);
  SetChanged(0);
  std::memset(m_toggle, 0, sizeof m_toggle);
}

// Only the limit switches are handled here; the typed percentages already sit in gTrfPages for the
// editor to commit. Lowering the flag makes a second call return at once.
void CScalePage::Apply() {
  if (!m_changed) return;
  SetChanged(0);
  ApplyToggles(kTrfControlScaleLimitX);
}

void CScalePage::OnPageCommand(int id, int code) {
  if (const int axis = AxisOfCheck(id); axis >= 0) {
    // The click is recorded as a pending switch and the object's limit bits stay untouched until
    // Apply.
    m_toggle[axis] = 1;
    SetChanged(1);
  } else if (id == IDC_TRF_RESET) {
    Reset();
  } else if (IsValueNote(code)) {
    if (const int axis = AxisOf(kAxisFields, id); axis >= 0) {
      gTrfPages.size[axis] = FieldValue(id);
      SetChanged(1);
    } else if (id == IDC_TRF_OVERALL) {
      const double v = FieldValue(id);
      // An overall value replaces all three axes: typing 150 makes each size 150 and shows it in
      // each axis field. The link runs one way, as editing a single axis leaves the overall value
      // as it was.
      gTrfPages.overall = v;
      for (int i = 0; i < 3; ++i) {
        gTrfPages.size[i] = v;
        ShowField(kAxisFields[i], v);
      }
      SetChanged(1);
    }
  }
}

// --- Rotation ------------------------------------------------------------------

void CRotationPage::Load() {
  if (!m_object) return;
  for (int i = 0; i < 3; ++i) gTrfPages.rotation[i] = TrfShownDegrees(Axis(m_object->transform.rotation, i));
}

bool CRotationPage::IsAbsolute() const {
  return m_hWnd && ::IsDlgButtonChecked(m_hWnd, IDC_TRF_ABSOLUTE) == BST_CHECKED;
}

void CRotationPage::Init() {
  Load();
  for (int i = 0; i < 3; ++i)
    if (!SetupField(kAxisFields[i], kSpins[i], kAngleMin, kAngleMax, gTrfPages.rotation[i], 1, -1, kAngleChars))
      return;
  if (m_object) SetChecks(m_object->rotationLimits.on);
  ::CheckDlgButton(m_hWnd, IDC_TRF_ABSOLUTE, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_TRF_RELATIVE, BST_UNCHECKED);
  TrfCommitValues(0);
  SetChanged(0);
  HINSTANCE instance = AfxGetResourceHandle();
  // Both texts must be loaded before AbsoluteMode runs, because it writes m_absoluteText into the
  // mode label.
  LoadStringA(instance, IDS_TRF_RELATIVE, m_relativeText, sizeof m_relativeText);
  LoadStringA(instance, IDS_TRF_ABSOLUTE, m_absoluteText, sizeof m_absoluteText);
  AbsoluteMode();
}

// Load runs again on each switch of mode, so angles typed but not yet applied are replaced by the
// object's own.
void CRotationPage::AbsoluteMode() {
  Load();
  ShowValues();
  if (m_hWnd) {
    ::CheckDlgButton(m_hWnd, IDC_TRF_ABSOLUTE, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_TRF_RELATIVE, BST_UNCHECKED);
    ::SetDlgItemTextA(m_hWnd, IDC_TRF_MODE_LABEL, m_absoluteText);
  }
}

// The zeros shown here are offsets. OnPageCommand checks IsAbsolute when a value arrives and adds
// the object's angle, so gTrfPages holds absolute angles in both modes.
void CRotationPage::RelativeMode() {
  // The members keep the object's angles; the fields show the offsets.
  Load();
  for (int id : kAxisFields) ShowField(id, 0);
  if (m_hWnd) {
    ::CheckDlgButton(m_hWnd, IDC_TRF_RELATIVE, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_TRF_ABSOLUTE, BST_UNCHECKED);
    ::SetDlgItemTextA(m_hWnd, IDC_TRF_MODE_LABEL, m_relativeText);
  }
}

void CRotationPage::ShowValues() {
  for (int i = 0; i < 3; ++i) ShowField(kAxisFields[i], gTrfPages.rotation[i]);
}

void CRotationPage::Reset() {
  Load();
  if (m_object) SetChecks(m_object->rotationLimits.on);
  // Reset also returns to absolute mode, since ShowValues puts absolute angles in the fields and
  // OnPageCommand would otherwise take them for offsets.
  if (m_hWnd) {
    ::CheckDlgButton(m_hWnd, IDC_TRF_ABSOLUTE, BST_CHECKED);
    ::CheckDlgButton(m_hWnd, IDC_TRF_RELATIVE, BST_UNCHECKED);
    ::SetDlgItemTextA(m_hWnd, IDC_TRF_MODE_LABEL, m_absoluteText);
  }
  ShowValues();
  TrfCommitValues(0);
  SetChanged(0);
  std::memset(m_toggle, 0, sizeof m_toggle);
}

void CRotationPage::Apply() {
  if (!m_changed) return;
  SetChanged(0);
  ApplyToggles(kTrfControlRotationLimitX);
}

void CRotationPage::OnPageCommand(int id, int code) {
  if (const int axis = AxisOfCheck(id); axis >= 0) {
    m_toggle[axis] = 1;
    SetChanged(1);
  } else if (id == IDC_TRF_RELATIVE) {
    RelativeMode();
  } else if (id == IDC_TRF_ABSOLUTE) {
    AbsoluteMode();
  } else if (id == IDC_TRF_RESET) {
    Reset();
  } else if (IsValueNote(code)) {
    const int axis = AxisOf(kAxisFields, id);
    if (axis < 0) return;
    double typed = FieldValue(id);
    // The offset is added to the object's own angle and not to the last typed result, so repeated
    // notes from one field do not add up. With the object at 30.5 degrees, an offset of 15 gives
    // 45.5, which is stored as 45.
    if (!IsAbsolute() && m_object) typed += ThousandthDegrees(Axis(m_object->transform.rotation, axis));
    gTrfPages.rotation[axis] = (int32_t)std::trunc(typed);
    SetChanged(1);
  }
}

// --- Position ------------------------------------------------------------------

void CTrfPositionPage::Load() {
  if (!m_object) return;
  // The coordinates are copied without rounding, so an axis the user does not edit is not cut to
  // the three decimals its field shows.
  for (int i = 0; i < 3; ++i) gTrfPages.position[i] = Axis(m_object->transform.position, i);
}

void CTrfPositionPage::Init() {
  Load();
  if (m_object) SetChecks(m_object->positionLimits.on);
  // The commit can come before the fields are set up because it works from gTrfPages, which Load
  // has just filled.
  TrfCommitValues(0);
  for (int i = 0; i < 3; ++i)
    if (!SetupField(kPlaceFields[i], kSpins[i], kPlaceMin, kPlaceMax, gTrfPages.position[i], kPlaceStep,
                    kPlaceDecimals, kPlaceChars))
      return;
  SetChanged(0);
}

void CTrfPositionPage::ShowValues() {
  for (int i = 0; i < 3; ++i) ShowField(kPlaceFields[i], gTrfPages.position[i]);
}

void CTrfPositionPage::Reset() {
  Load();
  if (m_object) SetChecks(m_object->positionLimits.on);
  ShowValues();
  TrfCommitValues(0);
  SetChanged(0);
  std::memset(m_toggle, 0, sizeof m_toggle);
}

void CTrfPositionPage::Apply() {
  if (m_changed) {
    SetChanged(0);
    ApplyToggles(kTrfControlPositionLimitX);
  }
  // ApplyToggles has already cleared the toggles when the page was changed, so this matters only
  // on the unchanged path.
  std::memset(m_toggle, 0, sizeof m_toggle);
}

void CTrfPositionPage::OnPageCommand(int id, int code) {
  if (const int axis = AxisOfCheck(id); axis >= 0) {
    m_toggle[axis] = 1;
    SetChanged(1);
  } else if (id == IDC_TRF_RESET) {
    Reset();
  } else if (IsValueNote(code)) {
    if (const int axis = AxisOf(kPlaceFields, id); axis >= 0) {
      gTrfPages.position[axis] = (float)FieldValue(id);
      SetChanged(1);
    }
  }
}

// --- Centre --------------------------------------------------------------------

void CTrfCentrePage::Load() {
  if (!m_object) return;
  for (int i = 0; i < 3; ++i) gTrfPages.centre[i] = Axis(m_object->transform.centreOffset, i);
}

void CTrfCentrePage::Init() {
  Load();
  for (int i = 0; i < 3; ++i)
    if (!SetupField(kPlaceFields[i], kSpins[i], kPlaceMin, kPlaceMax, gTrfPages.centre[i], kPlaceStep,
                    kPlaceDecimals, kPlaceChars))
      return;
  SetChanged(0);
}

void CTrfCentrePage::ShowValues() {
  for (int i = 0; i < 3; ++i) ShowField(kPlaceFields[i], gTrfPages.centre[i]);
}

void CTrfCentrePage::Reset() {
  Load();
  ShowValues();
  SetChanged(0);
}

void CTrfCentrePage::Apply() {
  // This page has no limit boxes, so there are no toggles to send; the typed offsets wait in
  // gTrfPages for the editor. Without an object the flag stays as it is.
  if (m_changed && m_object) SetChanged(0);
}

void CTrfCentrePage::Pick() {
  if (!m_object) return;
  // The dialog writes its outcome through this pointer, so the variable has to outlive DoModal. A
  // nonzero value means the choice stands, while m_picked separately tells whether there is an
  // object to take the centre from.
  int32_t picked = 0;
  CTrfPickObjectDlg dialog(m_object, &picked, this);
  dialog.DoModal();
  // Without another object in the scene nothing was picked: the fields
  // keep their values.
  if (picked && dialog.m_picked) {
    for (int i = 0; i < 3; ++i) {
      gTrfPages.centre[i] = (float)dialog.m_centre[i];
      ShowField(kPlaceFields[i], gTrfPages.centre[i]);
    }
  }
  SetChanged(1);
}

void CTrfCentrePage::OnPageCommand(int id, int code) {
  if (id == IDC_TRF_RESET) {
    Reset();
  } else if (id == IDC_TRF_PICK && code == BN_CLICKED) {
    Pick();
  } else if (IsValueNote(code)) {
    if (const int axis = AxisOf(kPlaceFields, id); axis >= 0) {
      gTrfPages.centre[axis] = (float)FieldValue(id);
      SetChanged(1);
    }
  }
}

// --- Pick dialog ----------------------------------------------------------------

CTrfPickObjectDlg::CTrfPickObjectDlg(SceneObject* object, int32_t* result, CWnd* pParentWnd)
    : CDlgHlp(IDD_TRF_PICK, pParentWnd), m_object(object), m_result(result) {}

namespace {

// Fractions are dropped toward zero: 12.75 becomes 12 and -12.75 becomes -12.
void CentreOf(const SceneObject* o, int32_t out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = (int32_t)std::trunc(Axis(o->transform.centreOffset, i));
}

// Names carry their length in the first byte. Lengths are compared first, so memcmp never runs
// past the shorter name, and a null object matches nothing.
bool SameName(const SceneObject* a, const SceneObject* b) {
  return a && b && a->name[0] == b->name[0] && std::memcmp(a->name + 1, b->name + 1, a->name[0]) == 0;
}

}  // namespace

BOOL CTrfPickObjectDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  if (m_result) *m_result = 0;
  HWND list = ::GetDlgItem(m_hWnd, IDC_PICK_LIST);
  SceneObject** objects = nullptr;
  int32_t count = 0;
  SceneObject* last = nullptr;
  if (EngGetSceneRoot() && EngObjectArray(EngGetSceneRoot(), &objects, &count, 1, 1) == 0 && objects) {
    for (int32_t i = 0; i < count; ++i) {
      SceneObject* o = objects[i];
      if (!o || SameName(o, m_object)) continue;
      char name[33];
      // At most 31 characters are copied, which leaves room in the 33-byte buffer for the
      // terminator added below.
      const int n = o->name[0] > 31 ? 31 : o->name[0];
      std::memcpy(name, o->name + 1, (size_t)n);
      name[n] = 0;
      if (list) ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
      // The last object added is remembered while the last row is selected below. The two stand
      // for the same object only as long as the list keeps the order of insertion.
      last = o;
    }
    // The remembered object is still read after this call, so the call may release only the array
    // and not the objects in it.
    EngFreeObjectArray(objects);
  }
  if (list) {
    const LRESULT n = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (n > 0) ::SendMessageA(list, LB_SETCURSEL, (WPARAM)(n - 1), 0);
  }
  ::CheckDlgButton(m_hWnd, IDC_PICK_CENTRE, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_PICK_ORIGIN, BST_UNCHECKED);
  // Taking the centre now lets OK work without a click in the list. With no other object, m_picked
  // stays null and Pick leaves the fields alone.
  if (last) {
    m_picked = last;
    CentreOf(last, m_centre);
  }
  return TRUE;
}

void CTrfPickObjectDlg::TakeSelected() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_PICK_ORIGIN) != BST_CHECKED) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PICK_LIST);
    const LRESULT sel = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    const LRESULT len = sel >= 0 ? ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)sel, 0) : -1;
    // LB_ERR is negative, so a missing list, no selection and a failed length query all fail this
    // test. The upper bound of 255 fits the text buffer with its terminator and also the length
    // byte of the name built below.
    if (len >= 0 && len <= 255) {
      char text[256] = "";
      ::SendMessageA(list, LB_GETTEXT, (WPARAM)sel, (LPARAM)text);
      Str255 name;
      name[0] = (unsigned char)std::strlen(text);
      std::memcpy(name + 1, text, name[0]);
      SceneObject* found = nullptr;
      // When the lookup fails, the earlier m_picked and its centre remain in place.
      if (EngFindObjectByName(name, &found) == 0 && found) {
        m_picked = found;
        CentreOf(found, m_centre);
      }
    }
  }
  if (m_result) *m_result = 1;
}

BOOL CTrfPickObjectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // The list's choice: notification 9 of 1046, or a new selection in the
  // list itself.
  if ((id == IDC_PICK_NOTIFY && code == 9) || (id == IDC_PICK_LIST && code == LBN_SELCHANGE)) {
    TakeSelected();
    return TRUE;
  }
  if ((id == IDC_PICK_CENTRE || id == IDC_PICK_ORIGIN) && code == BN_CLICKED) {
    if (m_result) *m_result = 1;
    return TRUE;
  }
  return CDlgHlp::OnCommand(wParam, lParam);
}

void CTrfPickObjectDlg::OnOK() {
  if (m_result) *m_result = 1;
  UpdateData(TRUE);
  EndDialog(IDOK);
}

void CTrfPickObjectDlg::OnCancel() {
  // A list click may already have set the result to 1, so Cancel has to put it back to 0 before
  // Pick reads it.
  if (m_result) *m_result = 0;
  EndDialog(IDCANCEL);
}
