// The common dialogs: the open-file and save-file dialogs (the classic
// style with list boxes and the style with a list view and a caller's page),
// the colour, font and print dialogs, and the error code of the last one that failed.  The
// dialogs' templates are resources of the resource library (dialogs 1536,
// 1547 and 1560 of resources/dialogs/comdlg.txt).
#pragma once

#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"

// ---------------------------------------------------------------------------
// Control ids of the dialogs' templates (a caller's template reuses them)

#define chx1 0x0410
#define psh15 0x040e
#define pshHelp psh15
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc32 0x045f
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480
#define ctl1 0x04A0

// The templates of the dialogs, by number.
#define FILEOPENORD 1536
#define NEWFILEOPENORD 1547
#define CHOOSECOLORORD 1560

// The user's documents folder, where a file dialog that names no folder
// starts its first time in a run: XDG_DOCUMENTS_DIR from the environment or
// the user-dirs file, else the home folder.
std::string CommDlgDocumentsFolder();

// ---------------------------------------------------------------------------
// Errors

// The code of the last common dialog call that returned FALSE (0 after a
// Cancel or a success).
DWORD CommDlgExtendedError();

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_LOADSTRFAILURE 0x0005
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_LOCKRESFAILURE 0x0008
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_MEMLOCKFAILURE 0x000A
#define CDERR_NOHOOK 0x000B
#define CDERR_REGISTERMSGFAIL 0x000C
#define FNERR_FILENAMECODES 0x3000
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003
#define CCERR_CHOOSECOLORCODES 0x5000

// Registered messages of the dialogs (RegisterWindowMessageA names).
#define FILEOKSTRINGA "commdlg_FileNameOK"
#define LBSELCHSTRINGA "commdlg_LBSelChangedNotify"
#define HELPMSGSTRINGA "commdlg_help"
#define SETRGBSTRINGA "commdlg_SetRGBColor"
#define COLOROKSTRINGA "commdlg_ColorOK"
#define FILEOKSTRING FILEOKSTRINGA
#define LBSELCHSTRING LBSELCHSTRINGA
#define HELPMSGSTRING HELPMSGSTRINGA
#define SETRGBSTRING SETRGBSTRINGA
#define COLOROKSTRING COLOROKSTRINGA

// ---------------------------------------------------------------------------
// File dialogs

typedef UINT_PTR (*LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;  // the template's module, or the template itself
  LPCSTR lpstrFilter;   // "text\0pattern;pattern\0...\0\0"
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based; 0 takes the custom filter
  LPSTR lpstrFile;     // in: the initial name; out: the chosen path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the name without its folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // out: offset of the name in lpstrFile
  WORD nFileExtension;  // out: offset of the extension (after the dot)
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEA* LPOPENFILENAMEA;
typedef OPENFILENAMEA OPENFILENAME;
typedef LPOPENFILENAMEA LPOPENFILENAME;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_ENABLETEMPLATEHANDLE 0x00000080
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_SHAREAWARE 0x00004000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_NOLONGNAMES 0x00040000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLEINCLUDENOTIFY 0x00400000
#define OFN_ENABLESIZING 0x00800000
#define OFN_DONTADDTORECENT 0x02000000
#define OFN_FORCESHOWHIDDEN 0x10000000

// The record of the WM_NOTIFY messages sent to the hook of a page.
struct OFNOTIFYA {
  NMHDR hdr;
  LPOPENFILENAMEA lpOFN;
  LPSTR pszFile;
};
typedef OFNOTIFYA* LPOFNOTIFYA;
typedef OFNOTIFYA OFNOTIFY;
typedef LPOFNOTIFYA LPOFNOTIFY;

#define CDN_FIRST (0U - 601U)
#define CDN_LAST (0U - 699U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_SHAREVIOLATION (CDN_FIRST - 0x0003)
#define CDN_HELP (CDN_FIRST - 0x0004)
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)
#define CDN_INCLUDEITEM (CDN_FIRST - 0x0007)

// Sent by a page's hook to its parent (the dialog).  The answers of the
// GET messages are the length the text needs with its terminator (the text
// copied when it fits), or a negative number on failure.
#define CDM_FIRST (WM_USER + 100)
#define CDM_LAST (WM_USER + 200)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_GETFOLDERIDLIST (CDM_FIRST + 0x0003)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004)
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005)
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)

// Runs the open-file dialog; TRUE with the chosen path in lpstrFile, FALSE
// on Cancel (CommDlgExtendedError 0) or failure (its code).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
// The same for the save-file dialog.
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA

// The number of characters of the file name from offset nFileOffset: the
// name part of a path (0 when the path ends in a separator), -1 for null.
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size);

// Extras of this system for the file dialogs' hooks.
// A file dialog hook's answer to CDN_TYPECHANGE (`dialog` the file dialog,
// the hook page's parent): the name in the name field takes `extension`
// (with or without its point) in place of its own, an empty field staying
// empty (an extension alone names no file), and a name typed without one
// gets it.  An empty extension takes the name's away.
void CommDlgTakeTypeExtension(HWND dialog, const char* extension);
// The extension the chosen type of the dialog's record names: the first
// pattern of its nFilterIndex entry when that is one plain extension
// ("*.PNG" → "png", in lower case as file names are here); empty otherwise.
std::string CommDlgTypeExtension(const OPENFILENAMEA* ofn);

// ---------------------------------------------------------------------------
// Colour dialog

typedef UINT_PTR (*LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;  // the template's module, or the template itself
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours, read and written back on OK
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef CHOOSECOLORA* LPCHOOSECOLORA;
typedef CHOOSECOLORA CHOOSECOLOR;
typedef LPCHOOSECOLORA LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ENABLETEMPLATE 0x00000020
#define CC_ENABLETEMPLATEHANDLE 0x00000040
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// Control ids of the colour dialog.
#define COLOR_HUE 703
#define COLOR_SAT 704
#define COLOR_LUM 705
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_RAINBOW 710
#define COLOR_SAVE 711
#define COLOR_ADD 712
#define COLOR_SOLID 713
#define COLOR_TUNE 714
#define COLOR_SCHEMES 715
#define COLOR_ELEMENT 716
#define COLOR_SAMPLES 717
#define COLOR_PALETTE 718
#define COLOR_MIX 719
#define COLOR_BOX1 720
#define COLOR_CUSTOM1 721

// Runs the colour dialog: 48 basic colours, 16 custom ones and, opened in
// full, hue / saturation / luminance (0-240) and red / green / blue fields.
// TRUE with rgbResult (and lpCustColors) on OK.
BOOL ChooseColorA(LPCHOOSECOLORA cc);
#define ChooseColor ChooseColorA

// ---------------------------------------------------------------------------
// Font dialog: the families and styles of the window system's outline
// faces (the font configuration, as the GDI enumerates them), a size list,
// a sample line drawn in the chosen face and, with CF_EFFECTS, strike-out,
// underline and a colour.

typedef UINT_PTR (*LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;                // a printer's context for CF_PRINTERFONTS (the faces are the same)
  LPLOGFONTA lpLogFont;   // in with CF_INITTOLOGFONTSTRUCT; filled on OK
  INT iPointSize;         // out: the chosen size in tenths of a point
  DWORD Flags;
  COLORREF rgbColors;     // with CF_EFFECTS: the text colour, in and out
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;    // the template's module, or the template itself
  LPSTR lpszStyle;        // with CF_USESTYLE: the style name (LF_FACESIZE), in and out
  WORD nFontType;         // out: the *_FONTTYPE bits of the choice
  WORD wReserved;
  INT nSizeMin;           // with CF_LIMITSIZE: the sizes offered and accepted, in points
  INT nSizeMax;
};
typedef CHOOSEFONTA* LPCHOOSEFONTA;
typedef CHOOSEFONTA CHOOSEFONT;
typedef LPCHOOSEFONTA LPCHOOSEFONT;

#define CF_SCREENFONTS 0x00000001L
#define CF_PRINTERFONTS 0x00000002L
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004L
#define CF_ENABLEHOOK 0x00000008L
#define CF_ENABLETEMPLATE 0x00000010L
#define CF_ENABLETEMPLATEHANDLE 0x00000020L
#define CF_INITTOLOGFONTSTRUCT 0x00000040L
#define CF_USESTYLE 0x00000080L
#define CF_EFFECTS 0x00000100L
#define CF_APPLY 0x00000200L
#define CF_ANSIONLY 0x00000400L
#define CF_SCRIPTSONLY CF_ANSIONLY
#define CF_NOVECTORFONTS 0x00000800L
#define CF_NOOEMFONTS CF_NOVECTORFONTS
#define CF_NOSIMULATIONS 0x00001000L
#define CF_LIMITSIZE 0x00002000L
#define CF_FIXEDPITCHONLY 0x00004000L
#define CF_WYSIWYG 0x00008000L
#define CF_FORCEFONTEXIST 0x00010000L
#define CF_SCALABLEONLY 0x00020000L
#define CF_TTONLY 0x00040000L
#define CF_NOFACESEL 0x00080000L
#define CF_NOSTYLESEL 0x00100000L
#define CF_NOSIZESEL 0x00200000L
#define CF_SELECTSCRIPT 0x00400000L
#define CF_NOSCRIPTSEL 0x00800000L
#define CF_NOVERTFONTS 0x01000000L

// nFontType.
#define SIMULATED_FONTTYPE 0x8000
#define PRINTER_FONTTYPE 0x4000
#define SCREEN_FONTTYPE 0x2000
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400

#define CFERR_CHOOSEFONTCODES 0x2000
#define CFERR_NOFONTS 0x2001
#define CFERR_MAXLESSTHANMIN 0x2002

// Sent to the running dialog (by its hook): copies the font as it stands
// into the LOGFONTA that lParam points to.
#define WM_CHOOSEFONT_GETLOGFONT (WM_USER + 1)

// Controls of the font dialog: the family (cmb1), style (cmb2) and size
// (cmb3) fields, each a name field over its always shown list; the sample
// (stc5, drawn by the dialog in the chosen face) in its frame (grp2); the
// effects (grp1: chx1 strike-out, chx2 underline, cmb4 colour); OK, Cancel,
// Help (pshHelp) and Apply (psh3).
#define psh3 0x0402
#define grp1 0x0430
#define grp2 0x0431
#define stc5 0x0444
#define stc6 0x0445
#define cmb3 0x0472
#define FORMATDLGORD31 1543

// Runs the font dialog.  TRUE on OK with *lpLogFont (face, height for the
// screen's resolution, weight, italic; underline and strike-out with
// CF_EFFECTS), iPointSize, nFontType and, as asked, rgbColors and
// lpszStyle; FALSE on Cancel (CommDlgExtendedError 0) or failure (its
// code: CFERR_NOFONTS, CFERR_MAXLESSTHANMIN, CDERR_NOHOOK ...).
BOOL ChooseFontA(LPCHOOSEFONTA cf);
#define ChooseFont ChooseFontA

// Extra of this system: the name the font dialog lists the font's style by
// ("Bold", "Oblique", the face's own names), its style nearest to the
// font's weight and slant; `flags` as the dialog's (CF_NOSIMULATIONS drops
// the styles the GDI makes up).  A face that is not installed: "Regular",
// "Bold", "Italic" or "Bold Italic" by the weight and slant.
std::string ChooseFontStyleName(const LOGFONTA* font, DWORD flags);

// ---------------------------------------------------------------------------
// Extras of this system (not in the platform's interface)

// The module whose templates the dialogs use (the resource library; set by
// start-up).  Unset (null), the program's own module is searched.
void CommDlgSetTemplateModule(HMODULE module);
HMODULE CommDlgTemplateModule();


// ---------------------------------------------------------------------------
// Print dialog: the printer of the system's printer list (winspool.h), the
// copies, the page range and printing to a file.  hDevMode and hDevNames
// are movable global memory blocks (GlobalAlloc); blocks passed in name the
// printer shown first and are replaced (freed) on OK.

typedef UINT_PTR (*LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR (*LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;   // DEVMODEA
  HGLOBAL hDevNames;  // DEVNAMES
  HDC hDC;            // out with PD_RETURNDC / PD_RETURNIC
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
typedef PRINTDLGA* LPPRINTDLGA;
typedef PRINTDLGA PRINTDLG;
typedef LPPRINTDLGA LPPRINTDLG;

// The block hDevNames names: offsets (in characters from the block's start)
// of the driver, device and output (port) texts, and whether the printer
// is the default one.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
typedef DEVNAMES* LPDEVNAMES;
#define DN_DEFAULTPRN 0x0001

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLESETUPHOOK 0x00002000
#define PD_ENABLEPRINTTEMPLATE 0x00004000
#define PD_ENABLESETUPTEMPLATE 0x00008000
#define PD_ENABLEPRINTTEMPLATEHANDLE 0x00010000
#define PD_ENABLESETUPTEMPLATEHANDLE 0x00020000
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000

#define PDERR_PRINTERCODES 0x1000
#define PDERR_SETUPFAILURE 0x1001
#define PDERR_PARSEFAILURE 0x1002
#define PDERR_RETDEFFAILURE 0x1003
#define PDERR_LOADDRVFAILURE 0x1004
#define PDERR_GETDEVMODEFAIL 0x1005
#define PDERR_INITFAILURE 0x1006
#define PDERR_NODEVICES 0x1007
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_DNDMMISMATCH 0x1009
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_PRINTERNOTFOUND 0x100B
#define PDERR_DEFAULTDIFFERENT 0x100C

// Controls of the print dialog's template (1538).
#define chx2 0x0411
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define edt2 0x0481
#define edt3 0x0482
#define cmb4 0x0473
#define PRINTDLGORD 1538
// The setup dialog's template (1539): the printer (cmb4, its port in
// stc1), its paper (stc2), the orientation (rad1 portrait, rad2
// landscape) and the printer's settings dialog (psh2, "Properties...").
#define PRNSETUPDLGORD 1539
#ifndef psh2
#define psh2 0x0401
#endif

// Runs the print dialog, or with PD_PRINTSETUP the setup dialog (template
// 1539, its hook and templates the setup ones): printer, paper and
// orientation, the printer's settings dialog behind Properties, OK giving
// back the blocks of the printer and mode chosen;
// PD_RETURNDEFAULT answers the default printer without one (hDevMode and
// hDevNames must then be null).  TRUE on OK with the blocks, the flags
// (PD_PRINTTOFILE, PD_COLLATE, the range), the pages, nCopies and, when
// asked, the context; FALSE on Cancel (CommDlgExtendedError 0) or failure
// (its code: PDERR_NODEVICES without printers, PDERR_CREATEICFAILURE when
// the context cannot be made).
BOOL PrintDlgA(LPPRINTDLGA pd);
#define PrintDlg PrintDlgA
