// The DXF import options dialog.
#include "app/dialogs/dxfopts.h"

#include <cmath>

#include "platform/mfc/app.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"

namespace {

// The angle field: -360 to 360 in whole steps, four characters, the number
// as typed.
constexpr DWORD kAngleStyle = 0x200;
constexpr double kAngleMin = -360, kAngleMax = 360, kAngleStep = 1;
// Room for the longest value in the range, -360.
constexpr int kAngleChars = 4;

// Byte 18 of the record: later objects of a layer go under its first one
// only when everything goes under one parent and the layers are not split.
uint8_t GroupByLayer(const DxfOptions& o) { return o.oneParent && !o.onePerLayer ? 1 : 0; }

}  // namespace

// Rounding, not truncation, keeps a product that lands just under a whole number from losing a
// degree. An angle that is not whole does not survive the way there and back: 0.5 radians gives
// 28.64, shown as 29, which is stored as about 0.5063.
int32_t DxfOptionsShownDegrees(double radians) {
  // Evaluated left to right, as the store below is undone.
  return (int32_t)std::round(radians * 180 * 7 / 22);
}

// 45 degrees gives 45 * 22 / 7 / 180, about 0.785714, which DxfOptionsShownDegrees turns back into
// 45.
double DxfOptionsStoredRadians(double degrees) { return degrees * 22 / 7 / 180; }

BEGIN_MESSAGE_MAP(CDlg174, CDlgHlp)
  ON_BN_CLICKED(IDC_DXF_SMOOTH_SHARED, OnRadioShared)
  ON_BN_CLICKED(IDC_DXF_SMOOTH_NONE, OnRadioNone)
  ON_BN_CLICKED(IDC_DXF_SMOOTH_ALL, OnRadioAll)
  ON_BN_CLICKED(IDC_DXF_SMOOTH_ANGLE, OnRadioAngle)
END_MESSAGE_MAP()

CDlg174::CDlg174(CWnd* pParentWnd) : CDlgHlp(IDD_DXF_OPTIONS, pParentWnd) {}

// Writes all four radios each time, because buttons in separate groups do not clear one another. A
// radio member is on at 0, the reverse of the check box members.
void CDlg174::ToControls() {
  if (!m_hWnd) return;
  ::CheckDlgButton(m_hWnd, IDC_DXF_PER_LAYER, m_perLayer ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DXF_ONE_PARENT, m_oneParent ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DXF_FIT, m_fit ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DXF_SMOOTH_SHARED, m_radioShared == 0 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DXF_SMOOTH_ALL, m_radioAll == 0 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DXF_SMOOTH_NONE, m_radioNone == 0 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_DXF_SMOOTH_ANGLE, m_radioAngle == 0 ? BST_CHECKED : BST_UNCHECKED);
}

void CDlg174::FromControls() {
  if (!m_hWnd) return;
  auto on = [&](int id) { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; };
  m_perLayer = on(IDC_DXF_PER_LAYER);
  m_oneParent = on(IDC_DXF_ONE_PARENT);
  m_fit = on(IDC_DXF_FIT);
  m_radioShared = on(IDC_DXF_SMOOTH_SHARED) ? 0 : 1;
  m_radioAll = on(IDC_DXF_SMOOTH_ALL) ? 0 : 1;
  m_radioNone = on(IDC_DXF_SMOOTH_NONE) ? 0 : 1;
  m_radioAngle = on(IDC_DXF_SMOOTH_ANGLE) ? 0 : 1;
}

void CDlg174::EnableAngle(BOOL on) {
  NbxEnable(m_hWnd, IDC_DXF_ANGLE, on);
  if (HWND unit = ::GetDlgItem(m_hWnd, IDC_DXF_ANGLE_UNIT)) ::EnableWindow(unit, on);
}

// The number field is attached before its range, value and text limit are set. The radio members
// get their values only after that, and ToControls then shows them together with the check boxes.
BOOL CDlg174::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  m_perLayer = m_options.onePerLayer;
  m_oneParent = m_options.oneParent;
  m_fit = m_options.fitSwitch;
  m_options.groupByLayer = GroupByLayer(m_options);

  if (!NbxAttach(m_hWnd, IDC_DXF_ANGLE, kAngleStyle, IDC_DXF_ANGLE_LABEL, 0, 0, nullptr)) return FALSE;
  if (!NbxSetup(m_hWnd, IDC_DXF_ANGLE, kAngleMin, kAngleMax, DxfOptionsShownDegrees(m_options.angleLimit), nullptr,
                UNIT_NUMBER, 0, kAngleStep, UNIT_NUMBER))
    return FALSE;
  NbxSetValue(m_hWnd, IDC_DXF_ANGLE, DxfOptionsShownDegrees(m_options.angleLimit), UNIT_NUMBER);
  NbxLimitText(m_hWnd, IDC_DXF_ANGLE, kAngleChars);

  m_radioShared = m_radioAll = m_radioNone = m_radioAngle = 1;
  // Mode 2 stands for both the "all" and the angle choice, and the mode alone does not tell them
  // apart. It opens as "all", so the angle field starts disabled though it shows the stored angle.
  switch (m_options.smoothingMode) {
    case 0: m_radioShared = 0; break;
    case 1: m_radioNone = 0; break;
    default: m_radioAll = 0; break;
  }
  ToControls();
  EnableAngle(FALSE);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CDlg174::Choose(int id) {
  // Takes in the check boxes as the user left them; without this the ToControls below would put
  // back their old state. The radio values read here are replaced at once.
  FromControls();
  EnableAngle(id == IDC_DXF_SMOOTH_ANGLE);
  m_radioShared = id == IDC_DXF_SMOOTH_SHARED ? 0 : 1;
  m_radioNone = id == IDC_DXF_SMOOTH_NONE ? 0 : 1;
  m_radioAll = id == IDC_DXF_SMOOTH_ALL ? 0 : 1;
  m_radioAngle = id == IDC_DXF_SMOOTH_ANGLE ? 0 : 1;
  ToControls();
}

void CDlg174::OnRadioShared() { Choose(IDC_DXF_SMOOTH_SHARED); }
void CDlg174::OnRadioNone() { Choose(IDC_DXF_SMOOTH_NONE); }
void CDlg174::OnRadioAll() { Choose(IDC_DXF_SMOOTH_ALL); }
void CDlg174::OnRadioAngle() { Choose(IDC_DXF_SMOOTH_ANGLE); }

void CDlg174::OnOK() {
  FromControls();
  m_options.fitSwitch = m_fit ? 1 : 0;
  m_options.onePerLayer = m_perLayer ? 1 : 0;
  m_options.oneParent = m_oneParent ? 1 : 0;
  // Derived from the two switches just stored, so it has to come after them: one parent without a
  // split by layer gives 1, any other pair 0.
  m_options.groupByLayer = GroupByLayer(m_options);
  // The angle is stored whichever radio is on. Without the field the record keeps the angle it
  // came with.
  if (NbxFromDlgItem(m_hWnd, IDC_DXF_ANGLE))
    m_options.angleLimit = DxfOptionsStoredRadians(NbxGetValue(m_hWnd, IDC_DXF_ANGLE, UNIT_NUMBER));
  // "All" and angle both fall through to 2.
  m_options.smoothingMode = m_radioNone == 0 ? 1 : m_radioShared == 0 ? 0 : 2;
  EndDialog(IDOK);
}

int32_t DxfOptionsDialogRun(DxfOptions* options) {
  if (!options) return 1;
  CWinApp* app = AfxGetApp();
  CWnd* frame = app ? app->m_pMainWnd : nullptr;
  CDlg174 dialog(frame && frame->m_hWnd ? frame : nullptr);
  dialog.m_options = *options;
  // The caller's record is written only after OK, so a cancel also drops the groupByLayer that
  // OnInitDialog worked out anew in the copy.
  if (dialog.DoModal() != IDOK) return 1;
  *options = dialog.m_options;
  return 0;
}
