// The suite's open and save dialog: the platform's common file dialog run
// with a hook of our own.  It appends the default extension of the chosen
// file type, answers a full path, and talks to the caller's hook through the
// private messages ODN_... below.  A caller's template may add a file list
// in a list view, a preview box drawn by the caller, two file-information
// fields, an options part that folds away, a keyword search and a button
// that hands over to the media browser (control ids 100 to 112).
//
// With the new shell (SysIsNewShell) the dialog runs in the list-view
// style, the caller's template becoming a page inside the platform's
// dialog; otherwise in the classic style, the caller's template replacing
// the platform's.  Tests reach the classic style through
// OpenDlgSetClassicForTests.
//
// Paths are the system's own: '/' separates, the case of folders and names
// is kept; extensions compare and entries sort without regard to case.  The
// "drive" of a folder is the mount point that holds it (the item the
// platform's drive box shows), and a whole-drive search stays on that file
// system.
#pragma once

#include "platform/comdlg/commdlg.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/listman.h"

// ---------------------------------------------------------------------------
// Messages sent to the caller's hook: (dialog, message, 0, pointer).

#define ODN_FILEOK 0x5100           // LPCSTR* the chosen path; non-zero keeps the dialog open
#define ODN_CANCEL 0x5101           // no pointer; the answer is the hook's result for Cancel
#define ODN_GETPREVIEWSTATE 0x5102  // the initial state of check box 103
#define ODN_PREVIEWSTATE 0x5103     // the state of check box 103 as the pointer
#define ODN_DRAWPREVIEW 0x5104      // OpenDlgPreviewRec*
#define ODN_SELCHANGE 0x5105        // LPCSTR* the current path
#define ODN_SAVEINFO 0x5106         // OpenDlgSaveInfoRec*; 0 means the save failed
#define ODN_GETKEYWORDS 0x5107      // OpenDlgKeywordsRec*; non-zero when filled
#define ODN_GETTYPEFOLDER 0x5108    // OpenDlgTypeFolderRec*; a non-empty folder is entered

struct OpenDlgPreviewRec {
  LPCSTR path;  // empty when the preview is off
  DWORD reserved;
  HWND preview;  // control 102
  int typeIndex;  // the selected entry of cmb1
};

struct OpenDlgSaveInfoRec {
  LPCSTR path;
};

struct OpenDlgKeywordsRec {
  LPCSTR path;
  LPSTR keywords;  // 260 characters, empty; items separated by ","
};

struct OpenDlgTypeFolderRec {
  LPSTR folder;     // 260 characters, empty
  LPCSTR typeText;  // the file type's text in cmb1
};

// Optional controls of a caller's template.
#define IDC_OPENDLG_STATIC 100   // hidden with the folder controls during a whole-drive search
#define IDC_OPENDLG_LIST 101     // placeholder, replaced by the list view (which takes id 101)
#define IDC_OPENDLG_PREVIEW 102  // preview box, drawn by the caller
#define IDC_OPENDLG_PREVCHK 103  // preview on or off
#define IDC_OPENDLG_INFO1 105
#define IDC_OPENDLG_INFO2 107
#define IDC_OPENDLG_VIEW 109     // view choice (texts 21815, 21816)
#define IDC_OPENDLG_OPTIONS 110  // options shown or folded (texts 21810, 21811)
#define IDC_OPENDLG_SEARCH 111   // the search dialog
#define IDC_OPENDLG_BROWSER 112  // hands over to the media browser
#define IDC_OPENDLG_OLDLIST 113  // the placeholder's id once replaced
#define IDC_OPENDLG_WIDTHREF 120

// The search dialog (template 3400): the text and the whole-drive switch.
#define IDD_OPENDLG_SEARCH 3400
#define IDC_OPENDLG_SEARCHTEXT 3401
#define IDC_OPENDLG_WHOLEDRIVE 3402

// Runs the open form.  2 for OK, 1 for Cancel (also when no context could
// be had), 0 when the media-browser button ended the dialog (the media
// browser is then started, CfgStartMediaBrowser).  On OK the
// caller's lpstrFile holds the chosen full path when it is shorter than
// nMaxFile (else the platform's answer stays).
int OpenDlgRunOpen(OPENFILENAME* ofn, BOOL look3d);
// Runs the save form; the common dialog's result (0 without a context).  On
// OK the dialog's last file name goes into lpstrFile only when it is
// shorter than nMaxFile; a longer one gives 0 with lpstrFile empty.
int OpenDlgRun(OPENFILENAME* ofn, BOOL look3d);

// The style switch for tests: while set, both calls run the classic style
// with its own hook even though the shell is new.  Off at start.
void OpenDlgSetClassicForTests(BOOL classic);
BOOL OpenDlgClassicForTests();
// Forgets the list-view style's details-view memory (tests).
void OpenDlgResetViewMemoryForTests();

// ---------------------------------------------------------------------------
// Pieces of the dialog that stand alone (used by the dialog, the tests and
// the fuzz target).

// Trims the blanks around each ";"-separated pattern, drops empty ones and
// repeats (compared without regard to case) and joins them with ";", in
// place.  " *.a ; *.b;*.a" becomes "*.a;*.b".
void OpenDlgTidyPatterns(LPSTR patterns);
// The text after the first "." of the pattern list up to the next ";" (at
// most size - 1 characters): "*.k3d;*.x" gives "k3d".
void OpenDlgDefaultExtension(LPCSTR patterns, LPSTR out, int size);
// The name as the dialog answers it: an extension that the filter list's
// patterns name (or any, under a ".*" pattern) stays; otherwise the default
// extension is appended (a lone final "." goes first).  Empty for an empty
// name or one holding "*" or "?".  Cut to size - 1 characters.
void OpenDlgApplyDefaultExtension(LPCSTR name, LPCSTR filter, LPCSTR defExt, LPSTR out, int size);

// A keyword query: terms joined by "+" (and) and "," (or), upper case.
#define OPENDLG_MAX_QUERY 256
struct OpenDlgQuery {
  char text[OPENDLG_MAX_QUERY];          // the terms, each ended by a zero
  short offsets[OPENDLG_MAX_QUERY];      // where each term starts in text
  char separators[OPENDLG_MAX_QUERY];    // ',' or '+' in front of each term
  int count;                             // 0 for an empty query
};
// Parses a search text (at most 255 characters are read).  An empty or
// blank text gives no terms (search without keywords).
void OpenDlgParseQuery(LPCSTR text, OpenDlgQuery* query);
// Whether the keywords (items separated by ",") satisfy the query: the
// "," alternatives are tried in turn, each the "+" of its terms, every term
// matching a whole item without regard to case.
BOOL OpenDlgMatchKeywords(const OpenDlgQuery* query, LPCSTR keywords);
