// The workshop options page.
#include "app/dialogs/shopoptspage.h"

#include <cstdio>

#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"

// Edits the outline workshop's options through optional hooks, using values kept in this file
// where the settings or sides hook is unset. A page object is constructed first and takes a
// snapshot; PageProc attaches it to the window, Init fills the controls, and Apply or Restore ends
// the edit. The two radio pairs change the live settings record at once, while the other controls
// are read only in Apply.
ShopOptionsHooks gShopOptionsHooks;
CShopOptionsPage* CShopOptionsPage::sLast = nullptr;

namespace {

constexpr DWORD kNumboxStyle = 0xA0;
ShopSettingsRecord gOwnSettings = {0, 10, 0};
int32_t gOwnSides = 6;

// The hook is asked on each use, so one connected later takes over from the local record. It must
// return a valid pointer, because callers dereference it directly.
ShopSettingsRecord* Settings() { return gShopOptionsHooks.settings ? gShopOptionsHooks.settings() : &gOwnSettings; }
int32_t* Sides() { return gShopOptionsHooks.polygonSides ? gShopOptionsHooks.polygonSides() : &gOwnSides; }
int32_t Grid() { return gShopOptionsHooks.gridMode ? gShopOptionsHooks.gridMode() : 0; }
int32_t Snap() { return gShopOptionsHooks.snapMode ? gShopOptionsHooks.snapMode() : 0; }

}  // namespace

ShopSettingsRecord* ShopOptionsOwnSettings() { return &gOwnSettings; }
int32_t* ShopOptionsOwnSides() { return &gOwnSides; }

CShopOptionsPage::CShopOptionsPage(CWnd* pParentWnd) : CDlgHlp(IDD_SHOP_OPTIONS_PAGE, pParentWnd) {
  // The newest page is the one PageProc attaches, so the object must exist before its window gets
  // WM_INITDIALOG.
  sLast = this;
  m_saved = *Settings();
  m_savedGrid = Grid();
  m_savedSnap = Snap();
  // The combo starts on the workshop's own choice, so that OK without a
  // change keeps it.
  const int32_t choice = gShopOptionsHooks.currentChoice ? gShopOptionsHooks.currentChoice() : IDS_SHOP_CHOICE_FIRST;
  // A choice outside the four strings falls back to the first, which keeps the combo index
  // computed in Init within 0..3.
  m_choice = choice >= IDS_SHOP_CHOICE_FIRST && choice < IDS_SHOP_CHOICE_FIRST + 4 ? choice : IDS_SHOP_CHOICE_FIRST;
}

CShopOptionsPage::~CShopOptionsPage() {
  // A newer page may have registered since; its entry must stay.
  if (sLast == this) sLast = nullptr;
  // Lets go of the window without destroying it.
  if (m_hWnd) Detach();
}

INT_PTR CShopOptionsPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // An object that already has a window is not attached to a second one.
    if (sLast && !sLast->m_hWnd) sLast->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CShopOptionsPage*>(CWnd::FromHandlePermanent(hWnd));
  // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no page object and are
  // left to the dialog manager.
  if (!page) return FALSE;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    // Reported as handled with nothing done, so Enter and Esc do not end the page.
    if (id == IDOK || id == IDCANCEL) return TRUE;
    if (id == IDC_SHOP_BIT10_ON || id == IDC_SHOP_BIT10_OFF || id == IDC_SHOP_BIT4_ON || id == IDC_SHOP_BIT4_OFF) {
      page->OnRadio(id);
      return TRUE;
    }
  }
  // After this m_hWnd is null and Apply returns at once, so Apply has to run before the window
  // goes.
  if (message == WM_DESTROY) page->Detach();
  return FALSE;
}

void CShopOptionsPage::OnRadio(int id) {
  ShopSettingsRecord* s = Settings();
  switch (id) {
    // The names give hexadecimal masks, not bit positions: flags of 0x14 become 0x04 after
    // BIT10_OFF.
    case IDC_SHOP_BIT10_ON: s->flags |= 0x10u; break;
    case IDC_SHOP_BIT10_OFF: s->flags &= ~0x10u; break;
    case IDC_SHOP_BIT4_ON: s->flags |= 0x4u; break;
    case IDC_SHOP_BIT4_OFF: s->flags &= ~0x4u; break;
    default: break;
  }
  const bool on = id == IDC_SHOP_BIT10_ON || id == IDC_SHOP_BIT4_ON;
  // The partner in the same pair, which has to be cleared by hand. The last branch takes any
  // remaining id, so callers must pass one of the four.
  const int other = id == IDC_SHOP_BIT10_ON ? IDC_SHOP_BIT10_OFF
                    : id == IDC_SHOP_BIT10_OFF ? IDC_SHOP_BIT10_ON
                    : id == IDC_SHOP_BIT4_ON  ? IDC_SHOP_BIT4_OFF
                                              : IDC_SHOP_BIT4_ON;
  ::CheckDlgButton(m_hWnd, id, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, other, BST_UNCHECKED);
  (void)on;
}

void CShopOptionsPage::Init() {
  if (!m_hWnd) return;
  HWND combo = ::GetDlgItem(m_hWnd, IDC_SHOP_CHOICE);
  for (int i = 0; i < 4; ++i) {
    char text[80] = "";
    LoadStringA(AfxGetResourceHandle(), IDS_SHOP_CHOICE_FIRST + i, text, sizeof text);
    ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ::SendMessageA(combo, CB_SETCURSEL, WPARAM(m_choice - IDS_SHOP_CHOICE_FIRST), 0);
  const ShopSettingsRecord* s = Settings();
  ::CheckDlgButton(m_hWnd, (s->flags & 0x10u) ? IDC_SHOP_BIT10_ON : IDC_SHOP_BIT10_OFF, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, (s->flags & 0x4u) ? IDC_SHOP_BIT4_ON : IDC_SHOP_BIT4_OFF, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_SHOP_SNAP, m_savedSnap ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_SHOP_GRID, m_savedGrid ? BST_CHECKED : BST_UNCHECKED);
  char sides[16];
  std::snprintf(sides, sizeof sides, "%u", unsigned(*Sides()));
  ::SetDlgItemTextA(m_hWnd, IDC_SHOP_SIDES_TEXT, sides);
  int32_t on = 0;
  // A hook that is unset or answers false means there is no switch to show, and the check is
  // greyed.
  if (gShopOptionsHooks.viewSwitch && gShopOptionsHooks.viewSwitch(&on))
    ::CheckDlgButton(m_hWnd, IDC_SHOP_VIEW_SWITCH, on ? BST_CHECKED : BST_UNCHECKED);
  else
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SHOP_VIEW_SWITCH), FALSE);
  // Each numbox is attached before it is set up, and a failure leaves the rest of the page as it
  // is.
  if (!NbxAttach(m_hWnd, IDC_SHOP_SIDES, kNumboxStyle, 1194, 0, 0, nullptr)) return;
  if (!NbxSetup(m_hWnd, IDC_SHOP_SIDES, 3, 99, double(*Sides()), nullptr, UNIT_NUMBER, 0, 1, UNIT_NUMBER)) return;
  NbxSetDecimals(m_hWnd, IDC_SHOP_SIDES, 0);
  if (!NbxAttach(m_hWnd, IDC_SHOP_ZOOM, kNumboxStyle, 1196, 0, 0, nullptr)) return;
  if (!NbxSetup(m_hWnd, IDC_SHOP_ZOOM, 10, 80, double(s->latheSegments), nullptr, UNIT_NUMBER, 0, 1, UNIT_NUMBER)) return;
  NbxSetDecimals(m_hWnd, IDC_SHOP_ZOOM, 0);
  // Remembers the count as displayed, after bounding. A stored 100 shows as 80; if OK then reads
  // 80 again, Apply sees no edit and leaves the 100 alone.
  m_shownZoom = int16_t(NbxGetValue(m_hWnd, IDC_SHOP_ZOOM, UNIT_NUMBER));
}

void CShopOptionsPage::Apply() {
  if (!m_hWnd) return;
  *Sides() = int32_t(NbxGetValue(m_hWnd, IDC_SHOP_SIDES, UNIT_NUMBER));
  const int16_t zoom = int16_t(NbxGetValue(m_hWnd, IDC_SHOP_ZOOM, UNIT_NUMBER));
  ShopSettingsRecord* s = Settings();
  // A stored count outside the numbox's range shows bounded; it is only
  // replaced when the user changed the numbox.
  if (zoom != s->latheSegments && zoom != m_shownZoom) {
    s->latheSegments = zoom;
    if (gShopOptionsHooks.setZoom) gShopOptionsHooks.setZoom(zoom);
  }
  const LRESULT at = ::SendDlgItemMessageA(m_hWnd, IDC_SHOP_CHOICE, CB_GETCURSEL, 0, 0);
  // With no selection the index is CB_ERR (-1), and the earlier choice stands.
  if (at >= 0) m_choice = IDS_SHOP_CHOICE_FIRST + int32_t(at);
  if (gShopOptionsHooks.doTool) {
    // Both calls go out on every Apply, whether or not the choice changed.
    gShopOptionsHooks.doTool(3, 0);
    gShopOptionsHooks.doTool(32815, m_choice);
  }
  const bool snap = ::IsDlgButtonChecked(m_hWnd, IDC_SHOP_SNAP) == BST_CHECKED;
  const bool grid = ::IsDlgButtonChecked(m_hWnd, IDC_SHOP_GRID) == BST_CHECKED;
  // The commands toggle, so they are sent only where the check differs from the state saved by the
  // constructor; sending one for an unchanged check would flip the switch.
  if (gShopOptionsHooks.doCommand) {
    // Each check toggles its own switch: 32839 snapping, 32816 the grid.
    if (snap != (m_savedSnap != 0)) gShopOptionsHooks.doCommand(32839);
    if (grid != (m_savedGrid != 0)) gShopOptionsHooks.doCommand(32816);
  }
  int32_t on = 0;
  // The getter is called here only to learn whether the switch exists; the value it puts in `on`
  // is not used.
  if (gShopOptionsHooks.viewSwitch && gShopOptionsHooks.viewSwitch(&on) && gShopOptionsHooks.setViewSwitch)
    gShopOptionsHooks.setViewSwitch(::IsDlgButtonChecked(m_hWnd, IDC_SHOP_VIEW_SWITCH) == BST_CHECKED);
}

// Writes back the whole record, so any other change made to it since the constructor ran is undone
// too.
void CShopOptionsPage::Restore() { *Settings() = m_saved; }
