// The dialog manager: dialog boxes made from templates (modal and
// modeless), the dialog class "#32770" and its default procedure, the
// keyboard interface of dialogs (IsDialogMessageA), dialog units, and the
// "Button" and "Static" controls with the helpers that reach controls by
// id.
#pragma once

#include "platform/user/winuser.h"

typedef INT_PTR (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Dialog styles and the dialog window's extra bytes

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// The extra bytes of a dialog window: the message result at 0, the user's
// value at 8 and the dialog procedure at 16, each pointer-sized.  A class
// registered for dialogs (with DefDlgProcA) asks for DLGWINDOWEXTRA bytes.
#define DWLP_MSGRESULT 0
#define DWLP_USER 8
#define DWLP_DLGPROC 16
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_USER DWLP_USER
#define DLGWINDOWEXTRA 30

// The dialog class, as a class name.
#define WC_DIALOG MAKEINTATOM(0x8002)

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// The message the edit controls take to select (sent to a control with
// DLGC_HASSETSEL when the keyboard moves the focus to it).
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif

// ---------------------------------------------------------------------------
// Dialog boxes

// Runs a modal dialog box of the template `name` (RT_DIALOG) of the module:
// the owner (its top-level window) is disabled, the loop dispatches the
// messages, passes them to CallMsgFilterA (MSGF_DIALOGBOX) and
// IsDialogMessageA, and sends WM_ENTERIDLE to the owner whenever the queue
// runs empty (not with DS_NOIDLEMSG), until EndDialog.  The owner is
// enabled again before the dialog is destroyed.  Returns the EndDialog
// value; -1 when the template is missing or bad or the dialog cannot be
// made.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param);
#define DialogBoxA(i, n, o, p) DialogBoxParamA(i, n, o, p, 0)
#define DialogBoxIndirectA(i, t, o, p) DialogBoxIndirectParamA(i, t, o, p, 0)
// Makes a modeless dialog: the window, its controls in template order (each
// gets the dialog's font by WM_SETFONT), then WM_INITDIALOG; a non-zero
// answer puts the focus on the first WS_TABSTOP control.  Shown when the
// template has WS_VISIBLE.  Null for a missing or bad template, or when a
// control cannot be made (unless DS_NOFAILCREATE).
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParamA(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
#define CreateDialogA(i, n, p, f) CreateDialogParamA(i, n, p, f, 0)
#define CreateDialogIndirectA(i, t, p, f) CreateDialogIndirectParamA(i, t, p, f, 0)
// Ends the modal loop of the dialog with the result (the dialog is hidden
// now and destroyed when its loop ends); a modeless dialog is only hidden.
BOOL EndDialog(HWND dialog, INT_PTR result);
// The default procedure of dialogs: calls the dialog procedure kept at
// DWLP_DLGPROC; when it answers TRUE the result is DWLP_MSGRESULT (or the
// answer itself for WM_INITDIALOG, WM_CTLCOLOR..., WM_COMPAREITEM,
// WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON), else the dialog's
// own handling: the background in the WM_CTLCOLORDLG brush, the focus kept
// across activation, WM_NEXTDLGCTL, DM_GETDEFID / DM_SETDEFID, WM_GETFONT,
// WM_CLOSE as IDCANCEL.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The keyboard interface of the dialog for a message taken from the queue:
// Tab and Shift+Tab, arrows within a group (moving the check along radio
// buttons), Enter (the default button, IDOK without one), Esc (IDCANCEL)
// and mnemonics, unless the control's WM_GETDLGCODE keeps the key.  Other
// messages of the dialog's windows are translated and dispatched.  TRUE when
// the message was for the dialog (and so has been handled).
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
#define IsDialogMessage IsDialogMessageA
// The control that Alt with `ch` (or `ch` typed where the focus takes no
// characters) reaches in IsDialogMessageA: the next visible, enabled
// control after the focus whose text marks `ch` with '&' (any case); null
// when none.
HWND GetDlgMnemonicItem(HWND dialog, int ch);

// Dialog units to pixels for the dialog's font: x * base x / 4, y * base y / 8.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of the system font: width low, height high.
LONG GetDialogBaseUnits();
// The next (or previous) WS_TABSTOP control that is visible and enabled,
// wrapping; controls inside WS_EX_CONTROLPARENT children count as the
// dialog's.  Null `control` starts at the first (last) one; a window inside
// a control (a custom control's own child) starts at that control.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of the control's group
// (from a WS_GROUP control to the one before the next WS_GROUP), wrapping.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Controls by id.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// The control's text as a number (leading blanks and a '-' when signed);
// *ok FALSE (and 0) when it is not one or does not fit.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other radio buttons from first to last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Buttons

#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#endif

// ---------------------------------------------------------------------------
// Statics

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_USERITEM 0x0000000AL
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ENHMETAFILE 0x0000000FL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define SS_ENDELLIPSIS 0x00004000L
#define SS_PATHELLIPSIS 0x00008000L
#define SS_WORDELLIPSIS 0x0000C000L
#define SS_ELLIPSISMASK 0x0000C000L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3
