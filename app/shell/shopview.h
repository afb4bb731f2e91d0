// The workshop's two panes: CShopView (left), in which the editor's 2D
// editing windows draw and take the mouse and the keyboard, with the
// workshop's Edit commands; and CShop3DView (right), which hosts the 3D
// preview window and passes presses to the preview drag.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/macview.h"
#include "mac/offscreen.h"
#include "platform/mfc/oledata.h"
#include "platform/mfc/oledoc.h"

class CCmdUI;
class CShopCntrItem;
class CShopDoc;

// The view window class of the workshop's panes (black background, double
// clicks, no class cursor).
extern const char kShopViewClassName[];

// 1 after a right press in a workshop view, 0 after a left one (the
// editor's tools read it).
extern int16_t ShopRightButtonState;

// The Undo or Redo entry of the workshop's Edit menu for the document's
// undo stack: its text and whether it is enabled.
std::string ShopUndoMenuText(const CShopDoc* doc, bool undo, bool* enabled);

class CShopView : public CMacView, public COleDropSink, public COleSelectionOwner {
  DECLARE_DYNCREATE(CShopView)

 public:
  CShopView();
  ~CShopView() override;

  // The view window; then the three 2D editing windows are attached to it
  // and it accepts dropped files.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;
  void OnInitialUpdate() override;
  void OnDraw(HDC hDC) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  CShopDoc* ShopDocument() const;
  BOOL RulersShown() const { return m_bRulers; }
  void SetRulersShown(BOOL shown) { m_bRulers = shown; }
  GWorldPtr Offscreen() const { return m_pOffscreen; }
  // The offscreen the editing window draws through (the trace picture under
  // the grid and the shapes, then copied to the window), made or brought to
  // the current port's rectangle; null when it cannot be made.
  GWorldPtr DrawingOffscreen();

  // Busy feedback: the cursor (and a status text when textId is not 0);
  // BeginBusy answers the cursor it replaced.
  int32_t BeginBusy(int32_t cursorId, int32_t textId);
  void EndBusy(int32_t cursorId, int32_t textId);

  // A dropped file's path (at most 260 characters; a longer one is refused
  // and nothing is imported); 0 when the artwork import took it.
  int32_t ImportDroppedFile(const char* path);

  // The cursor the mouse move at (h, v) would show (the view's cursor kind
  // is left alone for tools that choose none: 0 then).
  int32_t CursorAt(int32_t h, int32_t v) const;

  // --- The selected item ---
  CShopCntrItem* Selection() const { return m_pSelection; }
  // Whether the selection shows its object instead of the shapes.
  bool SelectionLive() const;
  BOOL IsSelected(const CObject* pDocItem) const override;
  // The item becomes the selection (the views are told).
  void Select(CShopCntrItem* item);
  // The selection is closed (CShopDoc::CloseItem) and dropped.
  void ClearSelection();
  // The selection is dropped without touching the item (the document took
  // care of it).
  void ForgetSelection() { m_pSelection = nullptr; }
  // Keeps one item while the current shape has nodes; with none the
  // selection is closed, unless it holds a loaded object and not force.
  void UpdateShapeState(bool force);

  // --- Paste, insert and drops ---
  // The data (the clipboard when null) pasted as a new item: the native
  // block, else the artwork block (format 0: the first the data offers).
  // The item, or null when nothing was pasted (the item deleted).
  CShopCntrItem* DoPaste(bool link, COleDataObject* data, const POINT* point, UINT format);
  // Reads the native block into the item (its shapes appended) or imports
  // the artwork block; one undo step 10099.  Throws on failure.
  void PasteNative(COleDataObject* data, CShopCntrItem* item, UINT format);
  // Makes an object of the data in the item; when that fails (always here)
  // the data goes through PasteNative.  Throws on failure.
  void PasteObject(bool link, COleDataObject* data, CShopCntrItem* item, UINT format);
  void OnEditPasteSpecial();
  void OnInsertObject();

  DWORD OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DWORD OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnDragLeave() override;
  BOOL OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTA lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnEraseBkgndMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
  afx_msg LRESULT OnDropFilesMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL RunCommand(UINT nID);
  BOOL UpdateCommand(UINT nID, CCmdUI* ui);
  void AttachPorts(HWND window);

  CShopCntrItem* m_pSelection = nullptr;
  BOOL m_bEmpty = TRUE;
  BOOL m_bInitialised = FALSE;
  BOOL m_bDragAccepted = FALSE;
  COleDropTarget m_dropTarget;
  BOOL m_bRulers = TRUE;
  GWorldPtr m_pOffscreen = nullptr;
  RECT m_client{};
  int32_t m_nBusyCursor = 0;
};

class CShop3DView : public CMacView {
  DECLARE_DYNCREATE(CShop3DView)

 public:
  CShop3DView();
  ~CShop3DView() override;

  // The view window; the preview window's port is attached to it and
  // becomes the view's port.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;
  void OnDraw(HDC hDC) override;

  CShopDoc* ShopDocument() const;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnEraseBkgndMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  // The document saves the preview's place and clears its switch.
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// The workshop's views while they exist (null otherwise).
CShopView* ShopCurrentView();
CShop3DView* ShopCurrent3DView();
