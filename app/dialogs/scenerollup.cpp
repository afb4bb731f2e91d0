// The scene rollup manager, the tool rollup and the nudge buttons.
#include "app/dialogs/scenerollup.h"

#include "app/edit/vwnav.h"
#include "platform/kernel/thread.h"
#include "platform/user/controls.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// The wait of one pass of the press loop.
constexpr DWORD kNudgePassMs = 10;

struct NudgeRow {
  int id;
  unsigned bitmap, pushed;
  int32_t dx, dy;
  bool second;
};
constexpr NudgeRow kNudges[6] = {
    {IDC_NUDGE_UP, kBmpNudgeTurnUp, kBmpNudgeTurnUpPushed, 0, -2, false},
    {IDC_NUDGE_RIGHT_B, kBmpNudgeRollRight, kBmpNudgeRollRightPushed, 2, 0, true},
    {IDC_NUDGE_RIGHT, kBmpNudgeTurnRight, kBmpNudgeTurnRightPushed, 2, 0, false},
    {IDC_NUDGE_LEFT_B, kBmpNudgeRollLeft, kBmpNudgeRollLeftPushed, -2, 0, true},
    {IDC_NUDGE_DOWN, kBmpNudgeTurnDown, kBmpNudgeTurnDownPushed, 0, 2, false},
    {IDC_NUDGE_LEFT, kBmpNudgeTurnLeft, kBmpNudgeTurnLeftPushed, -2, 0, false}};
struct PlainRow {
  int id;
  unsigned bitmap;
};
constexpr PlainRow kPlain[3] = {
    {IDC_TOOL_PLAIN_A, kBmpToolTop}, {IDC_TOOL_PLAIN_B, kBmpToolFront}, {IDC_TOOL_PLAIN_C, kBmpToolRight}};

bool Down(int vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; }

int32_t Scaled(int32_t v, int32_t size) { return v > 0 ? size : v < 0 ? -size : 0; }

}  // namespace

// --- Manager -------------------------------------------------------------------

BOOL CSceneRollupManager::SetMenuIds(int nFirstMenuId, int nMenuValue) {
  WRollupManager::SetMenuIds(nFirstMenuId, nMenuValue);
  return MakeGroups();
}

BOOL CSceneRollupManager::MakeGroups() {
  for (int id : {kSceneRollupGroupFirst, kSceneRollupGroupTools}) {
    if (FindGroup(id)) continue;
    AddGroup(new WGroup(this, GetFrame(), id, 0, TRUE, TRUE, 0, 1, 2), -1);
  }
  return TRUE;
}

// --- Nudge button ----------------------------------------------------------------

void CNudgeButton::SetNudge(NudgeCallback callback, int32_t dx, int32_t dy) {
  m_callback = callback;
  m_dx = dx;
  m_dy = dy;
}

LRESULT CNudgeButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A quick second press arrives as a double click: it nudges the same.
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    TrackPress((UINT)wParam, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
    return 0;
  }
  return CBitmapButton::WindowProc(message, wParam, lParam);
}

void CNudgeButton::TrackPress(UINT flags, POINT point) {
  ::SetCapture(m_hWnd);
  if (m_callback) m_callback(0, 0, 0);
  CBitmapButton::WindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
  while (m_hWnd && (Down(VK_LBUTTON) || Down(VK_RBUTTON))) {
    int32_t dx = m_dx, dy = m_dy;
    if (Down(VK_SHIFT)) {
      dx = Scaled(dx, 3);
      dy = Scaled(dy, 3);
    } else if (Down(VK_CONTROL)) {
      dx = Scaled(dx, 1);
      dy = Scaled(dy, 1);
    }
    if (m_callback) m_callback(dx, dy, 2);
    ::Sleep(kNudgePassMs);
  }
  if (!m_hWnd) return;
  POINT at{0, 0};
  ::GetCursorPos(&at);
  ::ScreenToClient(m_hWnd, &at);
  CBitmapButton::WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  if (m_callback) m_callback(0, 0, 1);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// --- Tool rollup -----------------------------------------------------------------

CToolRollup::CToolRollup(NudgeCallback first, NudgeCallback second, WGroup* pGroup, int nRollupId, int /*unused*/,
                         int nCommandId, int nHelpId, int nUserWord, BOOL bSizable, BOOL bKeepFocus)
    : CRollupHlp(pGroup, nRollupId, IDD_TOOL_ROLLUP, nCommandId, nHelpId ? nHelpId : IDD_TOOL_ROLLUP, nUserWord,
              bSizable, bKeepFocus),
      m_first(first),
      m_second(second) {}

CNudgeButton* CToolRollup::Nudge(int id) {
  for (int i = 0; i < 6; ++i)
    if (kNudges[i].id == id) return &m_nudges[i];
  return nullptr;
}

BOOL CToolRollup::OnInitDialog() {
  CRollupHlp::OnInitDialog();
  for (int i = 0; i < 6; ++i) {
    HWND control = ::GetDlgItem(m_hWnd, kNudges[i].id);
    if (!control || m_nudges[i].m_hWnd) continue;
    m_nudges[i].SubclassWindow(control);
    if (m_nudges[i].LoadBitmaps(kNudges[i].bitmap, kNudges[i].pushed)) m_nudges[i].SizeToContent();
    m_nudges[i].SetNudge(kNudges[i].second ? m_second : m_first, kNudges[i].dx, kNudges[i].dy);
  }
  for (int i = 0; i < 3; ++i) {
    HWND control = ::GetDlgItem(m_hWnd, kPlain[i].id);
    if (!control || m_plain[i].m_hWnd) continue;
    m_plain[i].SubclassWindow(control);
    if (m_plain[i].LoadBitmaps(kPlain[i].bitmap)) m_plain[i].SizeToContent();
  }
  return TRUE;
}

CToolRollup* SceneMakeToolRollup(WRollupManager* manager) {
  WGroup* group = manager ? manager->FindGroup(kSceneRollupGroupTools) : nullptr;
  if (!group) return nullptr;
  auto* rollup = new CToolRollup(VwDragPhase2, VwDragPhase3, group, kSceneToolRollupId, kSceneToolRollupId,
                                 kSceneToolRollupCommand, 0, 0, FALSE, FALSE);
  if (!manager->AttachRollup(rollup, kSceneRollupGroupTools)) {
    delete rollup;
    return nullptr;
  }
  return rollup;
}

CToolRollup* ShopMakeToolRollup(WRollupManager* manager, NudgeCallback first, NudgeCallback second) {
  if (!manager) return nullptr;
  WGroup* group = manager->FindGroup(kShopRollupGroup);
  if (!group) {
    group = new WGroup(manager, manager->GetFrame(), kShopRollupGroup, 0, TRUE, TRUE, 0, 1, 1);
    manager->AddGroup(group, -1);
  }
  auto* rollup = new CToolRollup(first, second, group, kShopToolRollupId, kShopToolRollupId, kShopToolRollupCommand, 0,
                                 0, FALSE, FALSE);
  if (!manager->AttachRollup(rollup, kShopRollupGroup)) {
    delete rollup;
    return nullptr;
  }
  return rollup;
}
