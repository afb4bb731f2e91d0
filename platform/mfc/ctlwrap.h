// CEdit, CComboBox, CStatic and CButton: objects over the window system's
// own controls.  Each call is the control's message on m_hWnd; the object's
// destructor destroys the control when it still has one.  An object may
// also take over a dialog's control (SubclassDlgItem, DDX_Control).
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/wnd.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  CEdit();
  ~CEdit() override;

  // Makes an "Edit" control (WS_ and ES_ styles) as child nID of the parent;
  // FALSE when it cannot be made or the object already has a window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The selection: start in the low word, end in the high word.
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  // Start -1 removes the selection; end -1 runs to the end of the text.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  void Clear();

  // The most characters the user may type (0: the control's own limit).
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax);
  UINT GetLimitText() const;

  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  BOOL CanUndo() const;
  BOOL Undo();

 private:
  // A control is made by its own Create only.
  using CWnd::Create;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  CComboBox();
  ~CComboBox() override;

  // Makes a "ComboBox" control (WS_ and CBS_ styles) as child nID.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Items.  Indexes and counts as the control answers them: CB_ERR (-1) for
  // an unknown item, CB_ERRSPACE when the list cannot grow.
  int GetCount() const;
  int AddString(LPCSTR lpszString);
  int InsertString(int nIndex, LPCSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  // The item's text; CB_ERR (and an empty string) for an unknown item.
  int GetLBText(int nIndex, LPSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  // Searches after nStartAfter (-1: from the top), by prefix or whole text,
  // without regard to case.
  int FindString(int nStartAfter, LPCSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;

  // The selected item, CB_ERR when none; SetCurSel(-1) clears it.
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int SelectString(int nStartAfter, LPCSTR lpszString);

  // The edit field of a drop-down combo box.
  BOOL LimitText(int nMaxChars);
  DWORD GetEditSel() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);

  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;

 private:
  using CWnd::Create;
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)

 public:
  CStatic();
  ~CStatic() override;

  // Makes a "Static" control (WS_ and SS_ styles) with the text.
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);

  // The icon of an SS_ICON control; the previous one.
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;

 private:
  using CWnd::Create;
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  CButton();
  ~CButton() override;

  // Makes a "Button" control (WS_ and BS_ styles) with the caption.
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (check boxes and radio
  // buttons; push buttons answer 0).
  int GetCheck() const;
  void SetCheck(int nCheck);
  // The check state with BST_PUSHED and BST_FOCUS.
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  // The BS_ type and alignment bits of the window style (the low 16 bits);
  // SetButtonStyle replaces them.
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);

 private:
  using CWnd::Create;
};
