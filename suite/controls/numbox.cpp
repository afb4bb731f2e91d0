// The numbox: window class, value model, units, range checks, the edit
// fields and the unit combo.  The spin arrows, drag strip, context menu and
// wide edit are in nbxspin.cpp.
#include "suite/controls/numbox.h"

IMPLEMENT_DYNAMIC(WNbxBaseEdit, CEdit)
IMPLEMENT_DYNAMIC(WNumboxEdit, WNbxBaseEdit)
IMPLEMENT_DYNAMIC(WFullEdit, WNbxBaseEdit)
IMPLEMENT_DYNAMIC(WNumboxCombo, CComboBox)
IMPLEMENT_DYNAMIC(WNumbox, CWnd)

BEGIN_MESSAGE_MAP(WNumbox, CWnd)
  ON_MESSAGE(WM_SETFOCUS, OnSetFocusMsg)
  ON_MESSAGE(WM_ENABLE, OnEnableMsg)
  ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMsg)
  ON_WM_HELPINFO()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_MESSAGE(WM_KEYUP, OnKeyUpMsg)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(ID_NUMBOX_FULLEDIT, OnFullEdit)
  ON_COMMAND(ID_NUMBOX_HELP, OnNumboxHelp)
  ON_COMMAND(ID_NUMBOX_OPTIONS, OnOptions)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WNbxBaseEdit, CEdit)
  ON_MESSAGE(WM_CHAR, OnChar)
  ON_WM_CREATE()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WNumboxEdit, WNbxBaseEdit)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
  ON_MESSAGE(WM_KEYUP, OnKeyUp)
  ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WFullEdit, WNbxBaseEdit)
  ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
  ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
  ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(WNumboxCombo, CComboBox)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// To be written: everything of numbox.cpp's half of numbox.h.
