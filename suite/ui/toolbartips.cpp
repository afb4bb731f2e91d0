// Tool tips and status prompts of the toolbars.  The tip state is shared by
// every control bar of the process and guarded by the control bars' tip
// lock, which every function here holds for its whole body (the lock is
// re-entrant, so they call each other freely).
//
// Timing (timer 0xE000 of the bar): resting on a tool shows its tip after
// 600 ms; once a tip was shown (the fast mode), the next tool's tip comes
// after 50 ms and the tip is renewed every 200 ms while the cursor rests; a
// button press or a key ends the tip, and the next one comes after 200 ms.
#include <cstring>

#include "platform/mfc/ctlbar.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/ui/settings.h"
#include "suite/ui/toolbar.h"

namespace {

constexpr UINT kFirstDelay = 600;
constexpr UINT kNextDelay = 50;
constexpr UINT kRenewDelay = 200;

HWND TopLevelOf(HWND hwnd) { return hwnd ? ::GetAncestor(hwnd, GA_ROOTOWNER) : nullptr; }

BOOL InBar(WHalvoToolBar* bar, HWND hwnd) { return hwnd && (hwnd == bar->m_hWnd || ::IsChild(bar->m_hWnd, hwnd)); }

// Another flyout than this bar is open.
BOOL OtherFlyoutOpen(WHalvoToolBar* bar) {
  WHalvoToolBar* open = ToolbarOpenFlyout();
  return open && open != bar;
}

// The bar's command hit at a screen point (-1 for none).
INT_PTR CommandHit(WHalvoToolBar* bar, POINT screen, RECT* itemRect) {
  POINT client = screen;
  ::ScreenToClient(bar->m_hWnd, &client);
  TOOLINFOA ti{};
  INT_PTR hit = bar->OnToolHitTest(CPoint(client.x, client.y), &ti);
  if (itemRect) *itemRect = ti.rect;
  return hit;
}

void StartTimer(WHalvoToolBar* bar, UINT delay) { ::SetTimer(bar->m_hWnd, TB_TIP_TIMER, delay, nullptr); }

WBareToolItem* ItemAtScreen(WHalvoToolBar* bar, POINT screen) {
  POINT client = screen;
  ::ScreenToClient(bar->m_hWnd, &client);
  return bar->ItemAt(client.x, client.y);
}

}  // namespace

int ToolbarTipHitTest(WHalvoToolBar* bar, POINT screen, INT_PTR* hit) {
  CControlBarTipLock lock;
  if (hit) *hit = -1;
  if (!bar || !bar->m_hWnd) return -2;
  HWND top = TopLevelOf(bar->m_hWnd);
  if (top != TopLevelOf(::GetActiveWindow())) return -4;
  if (!::IsWindowEnabled(top)) return -5;
  HWND capture = ::GetCapture();
  if (capture && TopLevelOf(capture) == top) return -3;
  if (InBar(bar, ::GetFocus())) return -6;
  // The tip window stands over the tool it names; it never counts as what
  // lies under the point.
  HWND under = ::WindowFromPoint(screen);
  AFX_CTLBAR_TIPSTATE* state = AfxGetControlBarTipState();
  if (state->pTipWnd && under == state->pTipWnd->m_hWnd) {
    RECT w;
    ::GetWindowRect(bar->m_hWnd, &w);
    if (screen.x >= w.left && screen.x < w.right && screen.y >= w.top && screen.y < w.bottom) under = bar->m_hWnd;
  }
  if (!InBar(bar, under)) return -2;
  INT_PTR h = CommandHit(bar, screen, nullptr);
  if (hit) *hit = h;
  return h == -1 ? -1 : 0;
}

void ToolbarRemoveTip(WHalvoToolBar* bar, BOOL restore, BOOL stopTimer) {
  CControlBarTipLock lock;
  AFX_CTLBAR_TIPSTATE* state = AfxGetControlBarTipState();
  if (restore && state->bPromptShown) {
    if (HWND frame = bar ? bar->CommandTarget() : nullptr)
      ::SendMessageA(frame, WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    state->bPromptShown = FALSE;
  }
  if (stopTimer) {
    if (bar && bar->m_hWnd) ::KillTimer(bar->m_hWnd, TB_TIP_TIMER);
    state->bTipsShowing = FALSE;
  }
  if (state->pTipWnd) {
    CWnd* tip = state->pTipWnd;
    state->pTipWnd = nullptr;
    CControlBarTip::DestroyTip(tip);
  }
}

void ToolbarShowTip(WHalvoToolBar* bar, POINT screen, INT_PTR hit) {
  CControlBarTipLock lock;
  AFX_CTLBAR_TIPSTATE* state = AfxGetControlBarTipState();
  if (hit == state->nLastHit && state->pLastBar == bar) return;
  ToolbarRemoveTip(bar, FALSE, FALSE);
  CControlBarTip* tip = nullptr;
  if (WLibGetToolbarSwitch() && !OtherFlyoutOpen(bar)) tip = CControlBarTip::CreateTip(bar);
  state->pTipWnd = tip;
  state->nLastHit = hit;
  state->pLastBar = bar;
  if (tip) {
    TOOLTIPTEXTA ttt{};
    ttt.hdr.hwndFrom = bar->m_hWnd;
    ttt.hdr.idFrom = UINT_PTR(hit);
    ttt.hdr.code = TTN_NEEDTEXTA;
    ttt.lpszText = ttt.szText;
    if (HWND owner = bar->CommandTarget()) ::SendMessageA(owner, WM_NOTIFY, WPARAM(hit), LPARAM(&ttt));
    // An owner that reflects nothing back: the bar answers itself.
    if (ttt.lpszText == ttt.szText && ttt.szText[0] == 0 && !ttt.hinst) {
      LRESULT result = 0;
      bar->OnChildNotify(WM_NOTIFY, WPARAM(hit), LPARAM(&ttt), &result);
    }
    char text[80] = "";
    if (ttt.hinst) {
      ::LoadStringA(ttt.hinst, UINT(LOWORD(reinterpret_cast<UINT_PTR>(ttt.lpszText))), text, int(sizeof text));
    } else if (ttt.lpszText) {
      // At most 79 characters, whatever the owner filled in.
      size_t n = strnlen(ttt.lpszText, sizeof text - 1);
      std::memcpy(text, ttt.lpszText, n);
      text[n] = 0;
    }
    if (text[0]) {
      tip->SetTipText(text);
      RECT itemRect{};
      CommandHit(bar, screen, &itemRect);
      RECT tr;
      ::GetWindowRect(tip->m_hWnd, &tr);
      int w = tr.right - tr.left, h = tr.bottom - tr.top;
      int menu = ::GetSystemMetrics(SM_CYMENU);
      int x, y;
      if (!::IsRectEmpty(&itemRect)) {
        POINT c{(itemRect.left + itemRect.right) / 2, (itemRect.top + itemRect.bottom) / 2};
        ::ClientToScreen(bar->m_hWnd, &c);
        x = c.x - w / 2;
        y = c.y - h / 2;
      } else {
        x = screen.x - w / 2;
        y = screen.y + 5 * menu / 4;
      }
      int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
      if (x + w > cx) x = cx - w;
      if (y + h > cy) y -= h + 5 * menu / 8 + 5 * menu / 4;
      // A tip of a button at the screen's left or top edge stays whole on
      // the screen.
      if (x < 0) x = 0;
      if (y < 0) y = 0;
      ::SetWindowPos(tip->m_hWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      ::UpdateWindow(tip->m_hWnd);
    }
  }
  if (!OtherFlyoutOpen(bar)) {
    if (WBareToolItem* item = ItemAtScreen(bar, screen)) {
      CString prompt = item->GetPrompt();
      HWND frame = bar->CommandTarget();
      if (!prompt.IsEmpty() && frame) {
        ::SendMessageA(frame, WM_SETMESSAGESTRING, 0, LPARAM((LPCSTR)prompt));
        state->bPromptShown = TRUE;
      }
    }
  }
}

void FilterTipMessage(WHalvoToolBar* bar, UINT message, POINT screen) {
  if (!bar || !bar->m_hWnd) return;
  CControlBarTipLock lock;
  AFX_CTLBAR_TIPSTATE* state = AfxGetControlBarTipState();
  INT_PTR hit = -1;
  int result = ToolbarTipHitTest(bar, screen, &hit);
  BOOL samePoint = screen.x == state->ptLast.x && screen.y == state->ptLast.y;
  if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE || message == WM_TIMER) {
    switch (result) {
      case -5:
      case -3:
        ToolbarRemoveTip(bar, FALSE, FALSE);
        state->nLastHit = CommandHit(bar, screen, nullptr);
        if (state->nLastHit == -1) state->pLastBar = nullptr;
        break;
      case -1:
        ToolbarRemoveTip(bar, TRUE, !state->bTipsShowing);
        state->nLastHit = -1;
        state->pLastBar = nullptr;
        break;
      case 0:
        if (state->bTipsShowing) {
          if (message == WM_TIMER && samePoint) {
            StartTimer(bar, kRenewDelay);
            ToolbarShowTip(bar, screen, hit);
          } else if (hit != state->nLastHit || state->pLastBar != bar) {
            ToolbarRemoveTip(bar, FALSE, TRUE);
            state->bTipsShowing = TRUE;
            StartTimer(bar, kNextDelay);
          }
        } else if (!samePoint) {
          ToolbarRemoveTip(bar, FALSE, TRUE);
          StartTimer(bar, kFirstDelay);
        }
        break;
      default:  // -2, -4, -6
        ToolbarRemoveTip(bar, TRUE, TRUE);
        state->nLastHit = -1;
        state->pLastBar = nullptr;
        break;
    }
  } else if (message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONUP || (message >= 0x100 && message <= 0x108) ||
             message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
    ToolbarRemoveTip(bar, TRUE, TRUE);
    state->nLastHit = CommandHit(bar, screen, nullptr);
    state->pLastBar = state->nLastHit == -1 ? nullptr : bar;
    if (result == 0 || result == -1 || result == -3 || result == -5) {
      StartTimer(bar, kRenewDelay);
      state->bTipsShowing = TRUE;
    }
  }
  state->ptLast = screen;
}

BOOL WHalvoToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (message == WM_NOTIFY && hdr && hdr->code == TTN_NEEDTEXTA && hdr->hwndFrom == m_hWnd) {
    auto* ttt = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
    POINT cursor;
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_hWnd, &cursor);
    if (WBareToolItem* item = ItemAt(cursor.x, cursor.y)) {
      CString tip = item->GetTipText();
      // At most 79 characters and the terminator.
      size_t n = strnlen(tip, sizeof ttt->szText - 1);
      std::memcpy(ttt->szText, (LPCSTR)tip, n);
      ttt->szText[n] = 0;
      ttt->lpszText = ttt->szText;
    }
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CControlBar::OnChildNotify(message, wParam, lParam, pResult);
}
