// The render quality and size page.
#include "app/dialogs/renderpage.h"

#include <cmath>
#include <cstdio>

#include "app/dialogs/moviesettings.h"
#include "mac/ports.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "render/view.h"
#include "scene/rendersetup.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/slider.h"

namespace {

constexpr DWORD kNumboxStyle = 160;
constexpr double kSizeMin = 120, kSizeMax = 4096;

bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { ::CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
uint32_t SetBit(uint32_t word, int bit, bool on) { return on ? word | (1u << bit) : word & ~(1u << bit); }

void EnableGroup(HWND page, const int* ids, int count, bool on) {
  for (int i = 0; i < count; ++i) ::EnableWindow(::GetDlgItem(page, ids[i]), on);
}
const int kGroup1035[] = {1174, IDC_RQ_COUNT1, IDC_RQ_COUNT1_TEXT, 1176, 1177};
const int kGroup1036[] = {1175, IDC_RQ_COUNT2, IDC_RQ_COUNT2_TEXT, 1178, 1179};

// The stored size shows as it is at the opening (a width of 1 shows the
// least size, and OK keeps 1 unless the user changes the field); from then
// on a size outside the range is set to its bound with the numbox's box
// that says so.
bool SetUpSizeBox(HWND page, int id, int16_t value) {
  if (!NbxAttach(page, id, kNumboxStyle, 0, 0, 0, nullptr)) return false;
  if (!NbxSetup(page, id, kSizeMin, kSizeMax, 1, nullptr, UNIT_NUMBER, 0, 1, UNIT_NUMBER)) return false;
  NbxSetDecimals(page, id, 0);
  if (!NbxSetValue(page, id, value, UNIT_NUMBER)) return false;
  NbxSetStyle(page, id, NbxGetStyle(page, id) | NBXS_CLAMPWARN);
  return true;
}

// Sets a size field and answers the size it holds, inside its range.  A
// size the page works out while the user is still typing in the other
// field is kept in the range without a word; one the user asked for (a
// value entered, Use view size) says so when it had to be changed.
int16_t SetSize(HWND page, int id, double value, bool tell) {
  const DWORD style = NbxGetStyle(page, id);
  if (!tell) NbxSetStyle(page, id, style & ~DWORD(NBXS_CLAMPWARN));
  NbxSetValue(page, id, value, UNIT_NUMBER);
  if (!tell) NbxSetStyle(page, id, style);
  return (int16_t)NbxGetValue(page, id, UNIT_NUMBER);
}

}  // namespace

CSettingsPage* CRenderQualityPage::sPending = nullptr;

BEGIN_MESSAGE_MAP(CRenderQualityPage, CDlgHlp)
  ON_MESSAGE(WM_HSCROLL, OnHScroll)
  ON_COMMAND(IDC_RQ_FLAG11, OnToggle1035)
  ON_COMMAND(IDC_RQ_FLAG12, OnToggle1036)
  ON_COMMAND(IDC_RQ_KEEP, OnLockAspect)
  ON_COMMAND(IDC_RQ_VIEWSIZE, OnUseViewSize)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CRenderQualityPage::CRenderQualityPage(CWnd* pParentWnd) : CSettingsPage(IDD_RENDER_PAGE, pParentWnd) {
  sPending = this;
}

INT_PTR CALLBACK CRenderQualityPage::PageProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  return Route(sPending, hWnd, message);
}

void CRenderQualityPage::ShowCounts() {
  char text[16];
  std::snprintf(text, sizeof text, "%d", SliderGetValue(m_hWnd, IDC_RQ_COUNT1));
  ::SetDlgItemTextA(m_hWnd, IDC_RQ_COUNT1_TEXT, text);
  std::snprintf(text, sizeof text, "%d", SliderGetValue(m_hWnd, IDC_RQ_COUNT2));
  ::SetDlgItemTextA(m_hWnd, IDC_RQ_COUNT2_TEXT, text);
}

void CRenderQualityPage::InitPage() {
  if (!m_hWnd) return;
  View3D* view = MsMainView();
  if (!view) return;
  HINSTANCE instance = AfxGetResourceHandle();
  HWND quality = ::GetDlgItem(m_hWnd, IDC_RQ_QUALITY);
  ::SendMessageA(quality, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 5; ++i) {
    char text[64] = "";
    LoadStringA(instance, IDS_RQ_QUALITY_FIRST + i, text, sizeof text);
    ::SendMessageA(quality, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ::SendMessageA(quality, CB_SETCURSEL, MsEntryOfQuality((int)(view->flags & 0xF)), 0);

  Check(m_hWnd, IDC_RQ_FLAG10, (view->flags >> 10) & 1);
  Check(m_hWnd, IDC_RQ_FLAG11, (view->flags >> 11) & 1);
  Check(m_hWnd, IDC_RQ_FLAG12, (view->flags >> 12) & 1);
  Check(m_hWnd, IDC_RQ_FLAG16, (view->flags >> 16) & 1);
  OnToggle1035();
  OnToggle1036();
  Check(m_hWnd, IDC_RQ_ANTIALIAS, ((view->flags >> 24) & 0xF) != 0);

  SliderSetRange(m_hWnd, IDC_RQ_COUNT1, 2, 15, 1, view->rayDepth);
  SliderSetRange(m_hWnd, IDC_RQ_COUNT2, 2, 15, 1, view->rayCount2);
  ShowCounts();

  ViewRenderBlock work{};
  RsGetCurrentBlock(&work);
  HWND depth = ::GetDlgItem(m_hWnd, IDC_RQ_DEPTH);
  ::SendMessageA(depth, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 4; ++i) {
    char text[64] = "";
    LoadStringA(instance, IDS_RQ_DEPTH_FIRST + i, text, sizeof text);
    ::SendMessageA(depth, CB_ADDSTRING, 0, (LPARAM)text);
  }
  // A depth the list does not hold (1 bit among them) shows the last entry.
  if (::SendMessageA(depth, CB_SETCURSEL, MsDepthToListIndex(work.depth) - 2, 0) == CB_ERR)
    ::SendMessageA(depth, CB_SETCURSEL, 3, 0);

  m_syncing = true;
  bool boxes = SetUpSizeBox(m_hWnd, IDC_RQ_WIDTH, work.rect[3]) && SetUpSizeBox(m_hWnd, IDC_RQ_HEIGHT, work.rect[2]);
  m_syncing = false;
  if (!boxes) return;

  if (work.rect[2] < 1 || work.rect[3] < 1) {
    if (work.rect[2] < 1) work.rect[2] = 1;
    if (work.rect[3] < 1) work.rect[3] = 1;
    RsSetCurrentBlock(&work);
  }
  MsTakeAspectRatio(work.rect[2], work.rect[3]);
  m_height = work.rect[2];
  m_width = work.rect[3];
  Check(m_hWnd, IDC_RQ_SHOWALL, work.settings.showAll != 0);
  Check(m_hWnd, IDC_RQ_KEEP, MsKeepProportions() != 0);
}

BOOL CRenderQualityPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // The sliders report their moves (keys, drags, clicks) with WM_COMMAND,
  // not WM_HSCROLL: their texts follow them here.
  if (id == IDC_RQ_COUNT1 || id == IDC_RQ_COUNT2) ShowCounts();
  if (!m_syncing && (code == kNbxCommit || code == kNbxEdit) && (id == IDC_RQ_WIDTH || id == IDC_RQ_HEIGHT)) {
    const double aspect = MsAspectRatio();
    const bool keep = Checked(m_hWnd, IDC_RQ_KEEP);
    // The other side is kept what its field holds: a proportion that
    // takes it outside the range stores the bound, not a size the field
    // does not show (nor one cut to 16 bits).  Its bound is told for an
    // entered value the field took as it was (one the field had to set to
    // its own bound has said so already).
    const WNumbox* entered = NbxFromDlgItem(m_hWnd, (int)id);
    const bool tell = code == kNbxCommit && !(entered && entered->m_bOutOfRange);
    m_syncing = true;
    if (id == IDC_RQ_WIDTH) {
      m_width = (int16_t)NbxGetValue(m_hWnd, IDC_RQ_WIDTH, UNIT_NUMBER);
      if (keep) m_height = SetSize(m_hWnd, IDC_RQ_HEIGHT, std::trunc(m_width * aspect), tell);
    } else {
      m_height = (int16_t)NbxGetValue(m_hWnd, IDC_RQ_HEIGHT, UNIT_NUMBER);
      if (keep) m_width = SetSize(m_hWnd, IDC_RQ_WIDTH, std::trunc(m_height / aspect), tell);
    }
    m_syncing = false;
  }
  return CSettingsPage::OnCommand(wParam, lParam);
}

LRESULT CRenderQualityPage::OnHScroll(WPARAM, LPARAM) {
  ShowCounts();
  return Default();
}

void CRenderQualityPage::OnToggle1035() {
  EnableGroup(m_hWnd, kGroup1035, 5, Checked(m_hWnd, IDC_RQ_FLAG11));
}

void CRenderQualityPage::OnToggle1036() {
  EnableGroup(m_hWnd, kGroup1036, 5, Checked(m_hWnd, IDC_RQ_FLAG12));
}

void CRenderQualityPage::OnLockAspect() {
  MsTakeAspectRatio(NbxGetValue(m_hWnd, IDC_RQ_HEIGHT, UNIT_NUMBER), NbxGetValue(m_hWnd, IDC_RQ_WIDTH, UNIT_NUMBER));
}

void CRenderQualityPage::OnUseViewSize() {
  View3D* view = MsMainView();
  if (!view || !view->port) return;
  m_syncing = true;
  m_width = SetSize(m_hWnd, IDC_RQ_WIDTH, view->port->portRect.right, true);
  m_height = SetSize(m_hWnd, IDC_RQ_HEIGHT, view->port->portRect.bottom, true);
  m_syncing = false;
}

void CRenderQualityPage::OnPageOK() {
  if (!m_hWnd) return;
  View3D* view = MsMainView();
  if (!view) return;
  ViewRenderBlock work{};
  RsGetCurrentBlock(&work);

  int entry = (int)::SendDlgItemMessageA(m_hWnd, IDC_RQ_QUALITY, CB_GETCURSEL, 0, 0);
  if (entry >= 0 && entry <= 4) {
    const MsQualityRow& row = MsQualityOfEntry(entry);
    view->flags = (view->flags & ~0xFu) | (uint32_t)row.code;
    work.outputMode = row.code;
    work.settings.mode = row.shading;
    if (row.mode >= 0) work.settings.shading = row.mode;
  }
  view->flags = SetBit(view->flags, 10, Checked(m_hWnd, IDC_RQ_FLAG10));
  view->flags = SetBit(view->flags, 11, Checked(m_hWnd, IDC_RQ_FLAG11));
  view->flags = SetBit(view->flags, 12, Checked(m_hWnd, IDC_RQ_FLAG12));
  view->rayDepth = (int16_t)SliderGetValue(m_hWnd, IDC_RQ_COUNT1);
  view->rayCount2 = (int16_t)SliderGetValue(m_hWnd, IDC_RQ_COUNT2);
  view->flags = SetBit(view->flags, 16, Checked(m_hWnd, IDC_RQ_FLAG16));

  if (Checked(m_hWnd, IDC_RQ_ANTIALIAS)) {
    view->flags = (view->flags & ~(0xFu << 24)) | (1u << 24);
    work.settings.spareFactor = 0.2f;
    work.settings.antialias = 1;
  } else {
    view->flags &= ~(0xFu << 24);
    work.settings.antialias = 0;
  }
  int depthEntry = (int)::SendDlgItemMessageA(m_hWnd, IDC_RQ_DEPTH, CB_GETCURSEL, 0, 0);
  MsListIndexToDepth(depthEntry + 2, &work.depth);

  work.rect[0] = 0;
  work.rect[1] = 0;
  work.rect[2] = m_height;
  work.rect[3] = m_width;

  work.settings.rayDepth = view->rayDepth;
  work.settings.spareCount = view->rayCount2;
  work.settings.reflectionRays = (int16_t)((view->flags >> 11) & 1);
  work.settings.transparencyRays = (int16_t)((view->flags >> 12) & 1);
  // Edges: the render takes its options from this block and writes them
  // back into the view, so the box would be lost unless it is copied here.
  work.settings.brightnessWire = (int16_t)((view->flags >> 16) & 1);
  work.settings.antialias = ((view->flags >> 24) & 0xF) ? 1 : 0;
  work.settings.showAll = Checked(m_hWnd, IDC_RQ_SHOWALL) ? 1 : 0;
  work.antialiasMode = 0;
  RsSetCurrentBlock(&work);
  MsSetKeepProportions(Checked(m_hWnd, IDC_RQ_KEEP) ? 1 : 0);
}
