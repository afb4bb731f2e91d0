// CToolTipCtrl: an object over a tool-tip control of the common controls.
// The control is a pop-up owned by its parent window; the object's
// destructor destroys it.
//
// Tools are named by a window and an id: id 0 is a tool covering that
// window (TTF_IDISHWND, kept under the window's parent; a rectangle is then
// ignored); any other id is the rectangle tool `id` of the window (its whole
// client area when no rectangle is given).  Tools do not
// subclass their windows: the owner relays the mouse messages with
// RelayEvent.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/wnd.h"

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)

 public:
  CToolTipCtrl();
  ~CToolTipCtrl() override;

  // Makes the control (WS_POPUP plus dwStyle, TTS_ styles) owned by the
  // parent's window; FALSE when it cannot be made or the object has a window.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

  // Adds a tool with a text (LPSTR_TEXTCALLBACK: asked for by TTN_NEEDTEXT).
  // FALSE for a null window or when the control refuses the tool.
  BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACKA, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  // Adds a tool whose text is string nIDText of the current resource handle.
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  // Gives the tool a new text (a shown tip shows it at once).
  void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  // Moves a rectangle tool (never a window tool, id 0).
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  // The tool's record (its text pointer is left as the control gives it);
  // FALSE when there is no such tool.
  BOOL GetToolInfo(TOOLINFOA& toolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  // The tool's text as the tip would show it (empty when there is no such tool).
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  int GetToolCount() const;

  // Hands a mouse message of a tool's window to the control, which times
  // the tip from it.
  void RelayEvent(LPMSG lpMsg);
  // Switched off, the control shows no tip.
  void Activate(BOOL bActivate);
  // Sets the initial delay and derives the others from it (TTDT_AUTOMATIC).
  void SetDelayTime(UINT nDelay);
  // Sets one of the delays (TTDT_INITIAL, TTDT_AUTOPOP, TTDT_RESHOW).
  void SetDelayTime(DWORD dwDuration, int iTime);
  int GetDelayTime(DWORD dwDuration) const;
  void Pop();

 private:
  // A control is made by its own Create only.
  using CWnd::Create;
  // The record that names the tool, as described above.
  static void FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool);
};
