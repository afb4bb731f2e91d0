// CCmdUI: the command-update record.  Menus, control bars and dialog
// controls ask the command's handlers whether a command is enabled,
// checked or named differently by routing one CCmdUI through the target's
// message maps (the entries of ON_UPDATE_COMMAND_UI).  The record knows
// what it updates (a control bar's element by index, or a window in
// m_pOther) and does the update in Enable, SetCheck, SetRadio and SetText;
// control bars derive their own records to update their elements.
//
// DoUpdate: the target's update handler runs when there is one; without
// one, and when asked to, the command is enabled exactly when the target
// has a WM_COMMAND handler for it.
#pragma once

#include "platform/mfc/msgmap.h"

class CWnd;
class CMenu;

// The code under which update handlers stand in the maps (pExtra of
// OnCmdMsg is the CCmdUI).
#define CN_UPDATE_COMMAND_UI (UINT(-1))

// Sent to control bars and their windows when the application is idle;
// wParam is the disable-if-no-handler flag.
#define WM_IDLEUPDATECMDUI 0x0363

// When OnCmdMsg is given a handler-info record it only answers whether an
// entry exists (and which object holds it) without calling it.
struct AFX_CMDHANDLERINFO {
  CWnd* pTarget;
};

class CCmdUI {
 public:
  CCmdUI();
  virtual ~CCmdUI() = default;

  UINT m_nID;         // the command id
  UINT m_nIndex;      // the element's index (menus, bars)
  CMenu* m_pMenu;     // unused here: menus are handles (m_hMenu)
  CMenu* m_pSubMenu;
  HMENU m_hMenu;      // the popup whose item m_nIndex is updated, or null
  CWnd* m_pOther;     // the window updated, when it is one
  UINT m_nIndexMax;   // the number of elements
  BOOL m_bEnableChanged;    // Enable was called
  BOOL m_bContinueRouting;  // the handler asked that routing go on

  // Enables or disables the element.  For a window: EnableWindow; a window
  // that loses its enabling while it has the focus hands the focus to the
  // next control of its dialog first.
  virtual void Enable(BOOL bOn = TRUE);
  // 0 unchecked, 1 checked, 2 indeterminate.  For a button window BM_SETCHECK.
  virtual void SetCheck(int nCheck = 1);
  // Radio mark: as SetCheck(bOn ? 1 : 0) here.
  virtual void SetRadio(BOOL bOn = TRUE);
  // For a window: its text, set only when it differs (no flicker).
  virtual void SetText(LPCSTR lpszText);

  // Called from an update handler: the handler did not decide, so routing
  // goes on to the next target as if it had not been found.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Routes the record through the target.  TRUE when an update handler
  // took it; otherwise, with bDisableIfNoHndler, Enable(has a command
  // handler) is called (unless Enable was called meanwhile) and FALSE is
  // answered.
  BOOL DoUpdate(CWnd* pTarget, BOOL bDisableIfNoHndler);
};

// void fn(CCmdUI* pCmdUI): the update handler of the command id.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                   \
  KINRA_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, {                                 \
    CCmdUI* kinraUi = reinterpret_cast<CCmdUI*>(lParam);                                      \
    kinraUi->m_bContinueRouting = FALSE;                                                      \
    self->memberFxn(kinraUi);                                                                 \
    return !kinraUi->m_bContinueRouting;                                                      \
  })
// void fn(CCmdUI* pCmdUI): the update handler of every id from id to idLast.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                     \
  KINRA_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, {                             \
    CCmdUI* kinraUi = reinterpret_cast<CCmdUI*>(lParam);                                      \
    kinraUi->m_bContinueRouting = FALSE;                                                      \
    self->memberFxn(kinraUi);                                                                 \
    return !kinraUi->m_bContinueRouting;                                                      \
  })
