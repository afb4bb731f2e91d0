// The scene rollup manager, the tool rollup and the nudge buttons.
#include "app/dialogs/scenerollup.h"

#include "app/edit/vwnav.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/app.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"
#include "platform/user/controls.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// The wait of one pass of the press loop.
constexpr DWORD kNudgePassMs = 10;

// One arrow button: its control id, its two bitmaps, the step it sends on each pass, and whether
// it drives the rollup's second callback instead of the first.
struct NudgeRow {
  int id;
  unsigned bitmap, pushed;
  int32_t dx, dy;
  bool second;
};
// A row's index is also the index of its button in m_nudges, so the two arrays must keep the same
// length and order. Steps follow screen axes: up is a negative dy, left a negative dx.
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
// Indexed in step with m_plain, as kNudges is with m_nudges.
constexpr PlainRow kPlain[3] = {
    {IDC_TOOL_PLAIN_A, kBmpToolTop}, {IDC_TOOL_PLAIN_B, kBmpToolFront}, {IDC_TOOL_PLAIN_C, kBmpToolRight}};

bool IsPlain(int id) {
  for (const PlainRow& row : kPlain)
    if (row.id == id) return true;
  return false;
}

// The text after the first line feed of the button's command string.
CString TipOf(int id) {
  CString text;
  // A missing string gives an empty tip. Otherwise "Show the top\nTop" gives "Top", and a string
  // without a line feed gives an empty tip, not its whole prompt.
  if (!text.LoadString(UINT(id))) return text;
  const int lf = text.Find('\n');
  return lf >= 0 ? text.Mid(lf + 1) : CString();
}

// Reads the key's present state from the high bit. The press loop handles no messages, so a state
// that follows the message queue would not change while it runs.
bool Down(int vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; }

// Replaces the magnitude and keeps the sign: Scaled(-2, 3) is -3, and a zero step stays 0, so a
// modifier key cannot add movement along the other axis.
int32_t Scaled(int32_t v, int32_t size) { return v > 0 ? size : v < 0 ? -size : 0; }

}  // namespace

// --- Manager -------------------------------------------------------------------

BOOL CSceneRollupManager::SetMenuIds(int nFirstMenuId, int nMenuValue) {
  WRollupManager::SetMenuIds(nFirstMenuId, nMenuValue);
  return MakeGroups();
}

BOOL CSceneRollupManager::MakeGroups() {
  for (int id : {kSceneRollupGroupFirst, kSceneRollupGroupTools}) {
    // Skipping groups that exist lets SetMenuIds run more than once without doubling them.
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
    // The casts to short keep coordinates signed; without them -1 would arrive as 65535.
    TrackPress((UINT)wParam, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
    return 0;
  }
  return CBitmapButton::WindowProc(message, wParam, lParam);
}

// Does not return until the mouse buttons are up. The loop dispatches no messages itself, so a
// callback that wants its change seen during the hold has to get it painted before it returns.
void CNudgeButton::TrackPress(UINT flags, POINT point) {
  ::SetCapture(m_hWnd);
  if (m_callback) m_callback(0, 0, 0);
  // Goes straight to the base procedure for the pressed look; sending the message to the window
  // would come back into TrackPress.
  CBitmapButton::WindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
  // Both buttons are tested because the key state is that of the physical buttons: with swapped
  // buttons, a normal press is VK_RBUTTON. The handle is tested again on each pass in case a
  // callback destroyed the window.
  while (m_hWnd && (Down(VK_LBUTTON) || Down(VK_RBUTTON))) {
    int32_t dx = m_dx, dy = m_dy;
    // Shift wins when both keys are down. A step of 2 becomes 3 with Shift and 1 with Ctrl, and
    // the keys may change during the hold.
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
  // The release is made up here from the current pointer position, so the button control can tell
  // whether the pointer is still on it. The control normally gives up the capture on this message;
  // the check below covers the case where it has not.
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
      m_second(second),
      m_viewButtons(nRollupId != kShopToolRollupId) {}

// The pointer refers to a member of the rollup and lasts only as long as it; an id that is not an
// arrow gives null.
CNudgeButton* CToolRollup::Nudge(int id) {
  for (int i = 0; i < 6; ++i)
    if (kNudges[i].id == id) return &m_nudges[i];
  return nullptr;
}

BOOL CToolRollup::OnInitDialog() {
  CRollupHlp::OnInitDialog();
  for (int i = 0; i < 6; ++i) {
    HWND control = ::GetDlgItem(m_hWnd, kNudges[i].id);
    // Leaves out controls the template lacks and buttons already attached, since an object can be
    // attached to one window only.
    if (!control || m_nudges[i].m_hWnd) continue;
    m_nudges[i].SubclassWindow(control);
    // Sizing needs a loaded bitmap, so it depends on the load succeeding.
    if (m_nudges[i].LoadBitmaps(kNudges[i].bitmap, kNudges[i].pushed)) m_nudges[i].SizeToContent();
    m_nudges[i].SetNudge(kNudges[i].second ? m_second : m_first, kNudges[i].dx, kNudges[i].dy);
  }
  for (int i = 0; i < 3; ++i) {
    HWND control = ::GetDlgItem(m_hWnd, kPlain[i].id);
    if (!control || m_plain[i].m_hWnd) continue;
    m_plain[i].SubclassWindow(control);
    if (m_plain[i].LoadBitmaps(kPlain[i].bitmap)) m_plain[i].SizeToContent();
    if (!m_viewButtons) {
      m_plain[i].EnableWindow(FALSE);
    } else if (m_pToolTip && m_pToolTip->m_hWnd) {
      // The rollup's group may float in a window of its own that is never
      // the active one: the tips show all the same.
      const HWND tip = m_pToolTip->m_hWnd;
      ::SetWindowLongA(tip, GWL_STYLE, ::GetWindowLongA(tip, GWL_STYLE) | TTS_ALWAYSTIP);
      // The text is kept in a member list because AddTool gets a pointer to its characters, which
      // must outlast this loop.
      m_toolTipTexts.push_back(TipOf(kPlain[i].id));
      m_pToolTip->AddTool(&m_plain[i], static_cast<LPCSTR>(m_toolTipTexts.back()));
      m_pToolTip->Activate(TRUE);
    }
  }
  return TRUE;
}

BOOL CToolRollup::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // A non-zero lParam marks a notification from a control. The frame is then sent the same id with
  // lParam 0, the form of a menu command.
  if (!m_viewButtons || !lParam || HIWORD(wParam) != BN_CLICKED || !IsPlain(id))
    return CRollupHlp::OnCommand(wParam, lParam);
  CRollupHlp::OnCommand(wParam, lParam);
  if (CWnd* frame = AfxGetMainWnd()) frame->SendMessage(WM_COMMAND, WPARAM(id), 0);
  return TRUE;
}

BOOL CToolRollup::PreTranslateMessage(MSG* pMsg) {
  if (m_viewButtons && pMsg && pMsg->message == WM_MOUSEMOVE) {
    // Only direct children of the rollup count; over anything else the id is 0, which stands for
    // the idle prompt.
    const int id = pMsg->hwnd && ::GetParent(pMsg->hwnd) == m_hWnd ? ::GetDlgCtrlID(pMsg->hwnd) : 0;
    const int prompt = IsPlain(id) ? id : 0;
    // Mouse moves arrive in a stream, so the status line is written only when the prompt changes.
    if (prompt != m_promptShown) {
      m_promptShown = prompt;
      if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(prompt ? UINT(prompt) : AFX_IDS_IDLEMESSAGE);
    }
  }
  return CRollupHlp::PreTranslateMessage(pMsg);
}

CToolRollup* SceneMakeToolRollup(WRollupManager* manager) {
  WGroup* group = manager ? manager->FindGroup(kSceneRollupGroupTools) : nullptr;
  // The group is not made here, so the manager's MakeGroups must have run first.
  if (!group) return nullptr;
  auto* rollup = new CToolRollup(VwDragPhase2, VwDragPhase3, group, kSceneToolRollupId, kSceneToolRollupId,
                                 kSceneToolRollupCommand, 0, 0, FALSE, FALSE);
  if (!manager->AttachRollup(rollup, kSceneRollupGroupTools)) {
    // A rollup that could not be attached still belongs to this function.
    delete rollup;
    return nullptr;
  }
  return rollup;
}

CToolRollup* ShopMakeToolRollup(WRollupManager* manager, NudgeCallback first, NudgeCallback second) {
  if (!manager) return nullptr;
  WGroup* group = manager->FindGroup(kShopRollupGroup);
  if (!group) {
    // Unlike the scene's version, this one makes its group on demand. The group stays with the
    // manager even if the attach below fails.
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
