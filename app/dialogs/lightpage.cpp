// The light page: load, apply, the kind, shadow and colour commands and the
// two sliders.
#include "app/dialogs/lightpage.h"

#include <cmath>
#include <cstdio>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "engine/light.h"
#include "engine/object.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/document.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/ui/tabdlg.h"

// Moves a light's values between its attached block and the controls of a property page.
// LoadObject copies the block into members and notes the rounded number each control starts with;
// the command and scroll handlers then raise the changed flag, which also drives the host dialog's
// apply button. Apply reads the sliders and the numbox, writes the block and hands the old and new
// block on for undo. PageProc binds a window to the page named by SetPending, so that call has to
// come before the window is created.
LightPageHooks gLightPageHooks = {};
CLightPage* CLightPage::sPending = nullptr;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kConeMax = 90, kEdgeMax = 100, kIntensityMax = 1000;
// The intensity numbox: whole percent, no unit conversion.
constexpr DWORD kIntensityStyle = 512;
constexpr int16_t kUndoLightEdit = 10;

// The cosine is limited first because acos gives NaN outside -1 to 1, which a slightly over-long
// float such as 1.0000001 would trigger. 0.5 gives 60; a negative cosine gives more than 90, which
// LoadObject cuts to the slider's range.
int ConeDegrees(float cosine) {
  double c = cosine > 1 ? 1 : cosine < -1 ? -1 : cosine;
  return DlgRoundValue(std::acos(c) * 180.0 / kPi);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int32_t DlgRoundValue(double value) { return (int32_t)std::round(value); }

CLightPage::CLightPage(CWnd* pParentWnd) : CDlgHlp(IDD_PAGE_LIGHT, pParentWnd) {}

CLightPage::~CLightPage() {
  // A page destroyed before its window was made must not stay pending, or the next WM_INITDIALOG
  // would attach a dead object.
  if (sPending == this) sPending = nullptr;
  if (m_hWnd) Detach();
  FreeEdit();
}

// Holds one page at a time, not owned; the next WM_INITDIALOG takes it and clears it.
void CLightPage::SetPending(CLightPage* page) { sPending = page; }

void CLightPage::FreeEdit() {
  if (m_edit) LightDisposeEditRecord(m_edit);
  m_edit = nullptr;
}

// Needs the window still attached, since the hook is given its handle; WM_DESTROY therefore calls
// this before Detach. The flag drops even when no hook is set, so a second call does nothing.
void CLightPage::FreePicker() {
  if (m_picker && m_hWnd && gLightPageHooks.freePicker) gLightPageHooks.freePicker(m_hWnd, IDC_LIGHT_COLOUR);
  m_picker = false;
}

INT_PTR CALLBACK CLightPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CLightPage* page = sPending;
    sPending = nullptr;
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG has attached a page find no object here and get
  // default handling.
  auto* page = dynamic_cast<CLightPage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // OK and Cancel belong to the dialog around the page, so they are passed to it unchanged
        // and the page itself stays open.
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
        return TRUE;
      }
      page->HandleCommand(LOWORD(wParam), HIWORD(wParam), wParam, lParam);
      return TRUE;
    case WM_HSCROLL:
      page->OnHScroll((HWND)lParam, LOWORD(wParam), (short)HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      // The edit record goes with the window; the page object stays for
      // the next window the dialog makes for it; so does the picker.
      page->FreePicker();
      page->FreeEdit();
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

CObjectPropsDlg* CLightPage::Host() const {
  if (!m_hWnd) return nullptr;
  HWND owner = TabDlgGetOwnerDialog(m_hWnd);
  return owner ? dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(owner)) : nullptr;
}

void CLightPage::SetChanged(int32_t flag) {
  // The flag is kept even without a window; only the host's button needs one.
  m_changed = flag;
  if (!m_hWnd) return;
  if (CObjectPropsDlg* host = Host()) host->EnableApply(flag != 0);
}

void CLightPage::HandleCommand(int id, int code, WPARAM wParam, LPARAM lParam) {
  if (id == IDC_LIGHT_SPOT && code == BN_CLICKED) {
    OnSpot();
  } else if (id == IDC_LIGHT_POINT && code == BN_CLICKED) {
    OnPoint();
  } else if (id == IDC_LIGHT_SHADOWS && code == BN_CLICKED) {
    OnShadows();
  } else if (id == IDC_LIGHT_INTENSITY && (code == NBXN_COMMIT || code == NBXN_EDIT)) {
    SetChanged(1);
  } else if (id == IDC_LIGHT_COLOUR) {
    uint8_t rgb[3] = {};
    if (gLightPageHooks.pick && gLightPageHooks.pick(m_hWnd, IDC_LIGHT_COLOUR, wParam, lParam, rgb)) {
      m_red = rgb[0] / 255.0f;
      m_green = rgb[1] / 255.0f;
      m_blue = rgb[2] / 255.0f;
      SetChanged(1);
    }
  }
}

void CLightPage::EnableSpotControls(BOOL on) {
  if (!m_hWnd) return;
  for (int id : {IDC_LIGHT_CONE, IDC_LIGHT_EDGE, IDC_LIGHT_CONE_TEXT, IDC_LIGHT_EDGE_TEXT, IDC_LIGHT_CONE_LABEL})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
  for (int id = IDC_LIGHT_LABEL_FIRST; id <= IDC_LIGHT_LABEL_LAST; ++id) ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
}

void CLightPage::OnSpot() {
  m_kind = kLightSpot;
  EnableSpotControls(TRUE);
  SetChanged(1);
}

void CLightPage::OnPoint() {
  m_kind = kLightPoint;
  EnableSpotControls(FALSE);
  SetChanged(1);
}

void CLightPage::OnShadows() {
  // Flips the member without reading the check box, so the two agree only because LoadObject sets
  // the box from the same member.
  m_shadows = m_shadows ? 0 : 1;
  SetChanged(1);
}

int32_t CLightPage::ShownCone() const { return m_hWnd ? ::GetScrollPos(::GetDlgItem(m_hWnd, IDC_LIGHT_CONE), SB_CTL) : 0; }
int32_t CLightPage::ShownEdge() const { return m_hWnd ? ::GetScrollPos(::GetDlgItem(m_hWnd, IDC_LIGHT_EDGE), SB_CTL) : 0; }
int32_t CLightPage::ShownIntensity() const {
  // Without a window or an attached numbox the answer is 0, the same as for a light of zero
  // intensity.
  return m_hWnd && NbxFromDlgItem(m_hWnd, IDC_LIGHT_INTENSITY)
             ? DlgRoundValue(NbxGetValue(m_hWnd, IDC_LIGHT_INTENSITY, UNIT_NUMBER))
             : 0;
}

void CLightPage::ShowPositions() {
  char text[16];
  std::snprintf(text, sizeof text, "%d", (int)ShownCone());
  ::SetDlgItemTextA(m_hWnd, IDC_LIGHT_CONE_TEXT, text);
  std::snprintf(text, sizeof text, "%d", (int)ShownEdge());
  ::SetDlgItemTextA(m_hWnd, IDC_LIGHT_EDGE_TEXT, text);
}

void CLightPage::OnHScroll(HWND bar, int code, int pos) {
  // The sliders are scroll bars: the page moves them itself.
  int id = ::GetDlgCtrlID(bar);
  if (id == IDC_LIGHT_CONE || id == IDC_LIGHT_EDGE) {
    int max = id == IDC_LIGHT_CONE ? kConeMax : kEdgeMax;
    int now = ::GetScrollPos(bar, SB_CTL);
    switch (code) {
      case SB_LINELEFT: now -= 1; break;
      case SB_LINERIGHT: now += 1; break;
      case SB_PAGELEFT: now -= 10; break;
      case SB_PAGERIGHT: now += 10; break;
      case SB_LEFT: now = 0; break;
      case SB_RIGHT: now = max; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: now = pos; break;
      default: break;
    }
    ::SetScrollPos(bar, SB_CTL, Clamp(now, 0, max), TRUE);
  }
  SetChanged(1);
  ShowPositions();
}

void CLightPage::LoadObject(SceneObject* light) {
  UpdateData(FALSE);
  FreeEdit();
  // The block stays the object's own; the page only points at it. With no light or no light
  // attachment the pointer is null, and Apply then does nothing.
  m_block = light ? (LightBlock*)EngGetAttachment(light, kAttachLight) : nullptr;
  if (!m_block) return;
  m_intensity = m_block->intensity;
  m_kind = m_block->kind == kLightSpot ? kLightSpot : 0;
  m_coneCosine = m_block->coneCosine;
  m_edge = m_block->spotExponent;
  m_red = m_block->colour.red;
  m_green = m_block->colour.green;
  m_blue = m_block->colour.blue;
  m_shadows = m_block->editorSwitch;
  if (!m_hWnd) return;

  ::CheckRadioButton(m_hWnd, IDC_LIGHT_POINT, IDC_LIGHT_SPOT, m_kind == kLightSpot ? IDC_LIGHT_SPOT : IDC_LIGHT_POINT);
  if (m_kind == kLightSpot)
    OnSpot();
  else
    OnPoint();
  ::CheckDlgButton(m_hWnd, IDC_LIGHT_SHADOWS, m_shadows ? BST_CHECKED : BST_UNCHECKED);

  // Fractions are shown as percent: 0.256 shows 26, and 12.0 is cut from 1200 to 1000. Apply
  // compares against this shown number, so neither light changes unless the user moves the value.
  m_loadIntensity = Clamp(DlgRoundValue((double)m_intensity * 100.0), 0, kIntensityMax);
  if (!NbxAttach(m_hWnd, IDC_LIGHT_INTENSITY, kIntensityStyle, IDC_LIGHT_INTENSITY_LABEL, 0, 0, nullptr)) return;
  if (!NbxSetup(m_hWnd, IDC_LIGHT_INTENSITY, 0, kIntensityMax, m_loadIntensity, nullptr, UNIT_NUMBER, 0, 1,
                UNIT_NUMBER))
    return;
  NbxSetDecimals(m_hWnd, IDC_LIGHT_INTENSITY, 0);
  NbxSetValue(m_hWnd, IDC_LIGHT_INTENSITY, m_loadIntensity, UNIT_NUMBER);

  m_loadCone = Clamp(ConeDegrees(m_coneCosine), 0, kConeMax);
  m_loadEdge = Clamp(DlgRoundValue(m_edge), 0, kEdgeMax);
  HWND cone = ::GetDlgItem(m_hWnd, IDC_LIGHT_CONE), edge = ::GetDlgItem(m_hWnd, IDC_LIGHT_EDGE);
  ::SetScrollRange(cone, SB_CTL, 0, kConeMax, FALSE);
  ::SetScrollPos(cone, SB_CTL, m_loadCone, TRUE);
  ::SetScrollRange(edge, SB_CTL, 0, kEdgeMax, FALSE);
  ::SetScrollPos(edge, SB_CTL, m_loadEdge, TRUE);
  ShowPositions();

  m_edit = LightNewEditRecord(light);
  // Another light shown on the same window: the picker made for the one
  // before is given back first.
  FreePicker();
  if (gLightPageHooks.createPicker) {
    // These bytes are for display only: 0.5 is shown as 128, while the member keeps 0.5 until a
    // colour is picked.
    uint8_t rgb[3] = {(uint8_t)DlgRoundValue(m_red * 255.0), (uint8_t)DlgRoundValue(m_green * 255.0),
                      (uint8_t)DlgRoundValue(m_blue * 255.0)};
    gLightPageHooks.createPicker(m_hWnd, IDC_LIGHT_COLOUR, rgb);
    m_picker = true;
  }
  // Has to come last, because OnSpot or OnPoint above marked the page as changed while setting up
  // the controls.
  SetChanged(0);
}

void CLightPage::Apply() {
  if (!m_changed || !m_block) return;
  if (m_hWnd) {
    // A control still showing its load value keeps the block's exact
    // value: the shown number is a rounding of it, not the value itself.
    int intensity = ShownIntensity();
    // Percent back to a fraction: 250 becomes 2.5.
    if (intensity != m_loadIntensity) m_intensity = (float)(intensity * 0.01);
    // The cone and edge sliders are read for a spot only; for another kind the members go back to
    // the block as they are.
    if (m_kind == kLightSpot) {
      int edge = Clamp(ShownEdge(), 0, kEdgeMax);
      if (edge != m_loadEdge) m_edge = (float)edge;
      int cone = ShownCone();
      // The block stores the cone as a cosine, so 60 degrees becomes 0.5.
      if (cone != m_loadCone) m_coneCosine = (float)std::cos(cone * kPi / 180.0);
    }
  }
  // The old state must be copied before the first write below, or undo would restore the new
  // values.
  if (m_edit) m_edit->oldBlock = *m_block;
  m_block->intensity = m_intensity;
  m_block->kind = m_kind;
  m_block->coneCosine = m_coneCosine;
  m_block->spotExponent = m_edge;
  m_block->colour.red = m_red;
  m_block->colour.green = m_green;
  m_block->colour.blue = m_blue;
  m_block->editorSwitch = m_shadows;
  // Runs after the kind is written, since the mesh is chosen from the block.
  EngSetLightMesh(m_block);
  DocMarkModified();
  EngInvalidateAllViews();
  if (m_edit) {
    // Taken after the mesh call, so the undo record holds the block as it finally stands.
    m_edit->newBlock = *m_block;
    LightEditFromObject(m_edit, kUndoLightEdit);
  }
  // The next apply compares with what is shown now.
  m_loadIntensity = ShownIntensity();
  m_loadCone = ShownCone();
  m_loadEdge = ShownEdge();
  SetChanged(0);
}
