// CTimeLineDlg: the class-library dialog that is the time line's window
// (template 103, modeless, owned by the main frame).  It holds the time
// line's real controls (the zoom, snapshot, render, preview and stop
// buttons, three scroll bars, the time-format combo box and the time
// readout), hands their notifications and the window's mouse, key, paint
// and size messages to the time line, and offers a context menu (menu 213).
// Everything else in it is drawn through the time line's port.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/edit/tlkeyfwd.h"
#include "platform/mfc/tooltip.h"

enum : int32_t {
  kTlSnapshotButton = 1107,
  kTlRenderButton = 1013,
  kTlPreviewButton = 1014,
  kTlStopButton = 1015,
  kTlContextMenu = 213,
  kTlCmdCut = 32950,
  kTlCmdCopy = 32951,
  kTlCmdPaste = 32952,
  kTlCmdClear = 32953,
  kTlCmdDuplicateObject = 32954,
  kTlCmdSnapshot = 32957,
  kTlMsgQueryResult = 0x11F0,
  kTxtTlFormatItems = 33610,  // the combo's items, texts 33610..33614
  kTlFormatItemCount = 5,
};

// The time format of a combo item: items 0..3 give formats 1..4, any other
// selection format 0.
int32_t TlFormatOfComboItem(int32_t item);

class CTimeLineDlg : public CDlgHlp {
 public:
  explicit CTimeLineDlg(CWnd* parent);
  ~CTimeLineDlg() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Runs a command of the dialog (the buttons, the context menu and the
  // key handler come here); TRUE when it was one of the dialog's.
  BOOL RunCommand(UINT id);
  // The sub-menu the context menu would show at a client point: 0 key
  // area with keys selected, 1 names column, 2 ruler or time cursor, -1
  // none.
  int32_t ContextSubMenu(int32_t x, int32_t y);

  CKeyUpCombo m_format;
  CFourStateButton m_zoomIn;
  CFourStateButton m_zoomOut;
  CFourStateButton m_snapshot;
  CFourStateButton m_render;
  CFourStateButton m_preview;
  CFourStateButton m_stop;

 protected:
  void OnPaint();
  BOOL OnEraseBkgnd(HDC dc);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnRButtonDown(UINT flags, CPoint point);
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnRButtonUp(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnSize(UINT type, int cx, int cy);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnFormatChange();
  LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
  // The bitmap buttons draw their pictures.
  LRESULT OnDrawItemMsg(WPARAM wParam, LPARAM lParam);
  LRESULT OnQueryResult(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FocusRender();
  // A click gives the keyboard focus to the time line's own window.
  void TakeFocus();
  int32_t m_splitterCursorOn = 0;
  HCURSOR m_splitterCursor = nullptr;
  HCURSOR m_previousCursor = nullptr;
  CToolTipCtrl* m_tips = nullptr;
};

// Makes the dialog and its window for the host; null when either fails.
CDialog* TlMakeTimeLineDialog(CWnd* parent);
