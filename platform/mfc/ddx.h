// Dialog data exchange: the context UpdateData passes to DoDataExchange,
// and the exchange calls that tie controls to members.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"

class CWnd;

// Thrown to end an operation the user has already been told about (a data
// exchange that failed).  Catchers Delete it as any other exception.
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  explicit CUserException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};
[[noreturn]] void AfxThrowUserException();

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // The control of the id in the dialog, remembered as the one to give the
  // focus to when the exchange fails; null when the dialog has none.
  HWND PrepareCtrl(int nIDC);
  // Gives the focus to the last prepared control and throws a
  // CUserException (UpdateData catches it and answers FALSE).
  [[noreturn]] void Fail();

 private:
  HWND m_hWndLastControl;
};

// Subclasses the dialog's control of the id with the object, the first time
// only (an object that already has a window is left as it is).  A missing
// control fails the exchange.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The control's text and the string.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// The control's text as a decimal integer; on saving, text that is not one
// (blanks around it allowed) fails the exchange.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
