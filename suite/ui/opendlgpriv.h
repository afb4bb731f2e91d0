// What the open dialog's three files share: the context of a running dialog
// and the steps both styles use.
#pragma once

#include "platform/kernel/fileapi.h"
#include "suite/ui/opendlg.h"

#define OPENDLG_PATH 260

// One element of the entry list, 300 bytes, appended and read whole.  The
// name and folder are always there; the attributes, size and times of a
// whole-tree search's plain files are read from the file only when first
// asked for (OpenDlgGetEntry): until then `unread` is nonzero and those
// fields are zero (such an entry is never a folder).
struct OpenDlgFileEntry {
  DWORD unread;
  char name[256];     // name and extension, case kept
  DWORD folderIndex;  // 1 + the index of its folder in the folder list, or 0 (the listed folder)
  DWORD attributes;
  DWORD sizeLow, sizeHigh;
  FILETIME created, written, accessed;
};
static_assert(sizeof(OpenDlgFileEntry) == 300, "entries are 300 bytes");

// One per running dialog, in handle memory for the dialog's life.
struct OpenDlgContext {
  HmHandle self;
  LmList entries, folders;
  LONG lastItem;
  short searchMode;
  RECT listRect, nameRect;  // kept while the search layout is shown
  char patterns[128];
  char defExt[257];
  char lastSearch[256];
  HmHandle resultHandle;
  LPSTR result;  // nMaxFile + 260 characters: the last file name seen
  BOOL resultsShown;
  short viewChoice;
  short sortSwitch;
  BOOL open;
  BOOL infoChanged;
  BOOL look3d;
  LPOFNHOOKPROC hook;
  LPCSTR title;
  short browserChosen;
  LPCSTR filter;
  LPARAM custData;
  DWORD maxFile;
  BOOL multiSelect;
  int typeIndex;
  BOOL optionsShown;
  int fullWidth, fullHeight;
  // Our own additions.
  BOOL explorer;          // running as the list-view style's page
  HWND dialog;            // the classic dialog, or the page
  OPENFILENAMEA* ofn;     // the record the platform runs
  char listedFolder[OPENDLG_PATH];  // the folder of the current listing
  BOOL listView;          // the list view replaced placeholder 101
  BOOL passOk;            // an IDOK of our own goes to the platform untouched
};

// The context of a dialog (classic dialog or page); null before WM_INITDIALOG.
OpenDlgContext* OpenDlgGetContext(HWND dialog);
void OpenDlgSetContext(HWND dialog, OpenDlgContext* context);

// The caller's hook, or 0 without one.
UINT_PTR OpenDlgCallHook(OpenDlgContext* c, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog whose controls are the platform's (the page's parent in the
// list-view style).
HWND OpenDlgCommonDialog(OpenDlgContext* c);
// The folder the platform shows now, without a final '/' (except "/").
BOOL OpenDlgCurrentFolder(OpenDlgContext* c, LPSTR out, int size);
// The drive of the folder: the mount point holding it.
BOOL OpenDlgCurrentDrive(OpenDlgContext* c, LPSTR out, int size);
// Makes the platform show a folder (both styles).
BOOL OpenDlgEnterFolder(OpenDlgContext* c, LPCSTR folder);

void OpenDlgApplyFilter(OpenDlgContext* c, BOOL askFolder);
// The chosen file name as a full path, or "" (then FALSE).
BOOL OpenDlgGetFileName(OpenDlgContext* c, LPSTR out, int size);
void OpenDlgNameChanged(OpenDlgContext* c);
void OpenDlgDrawPreview(OpenDlgContext* c, BOOL fromNameChange);
void OpenDlgSaveInfo(OpenDlgContext* c, BOOL flag);
void OpenDlgWarn(OpenDlgContext* c, UINT textId);
BOOL OpenDlgBrowserInstalled();

// Lists and search.
BOOL OpenDlgNewLists(OpenDlgContext* c);
void OpenDlgFreeLists(OpenDlgContext* c);
void OpenDlgRefreshList(HWND dialog, OpenDlgContext* c);
void OpenDlgRelist(HWND dialog, OpenDlgContext* c);
BOOL OpenDlgRefreshListView(HWND dialog, OpenDlgContext* c, short oldSearchMode);
int OpenDlgRunSearchDialog(HWND dialog, OpenDlgContext* c);
BOOL OpenDlgCreateListView(HWND dialog, OpenDlgContext* c);
// The list view's notifications (classic style); the hook's result.
INT_PTR OpenDlgListNotify(HWND dialog, OpenDlgContext* c, NMHDR* hdr);
// The entry's full path (its folder, or the listed folder, and its name).
BOOL OpenDlgEntryPath(OpenDlgContext* c, const OpenDlgFileEntry* e, LPSTR out, int size);
// Entry `index` of the entry list whole: attributes, size and times left
// unread by the search are read from the file now and kept in the list,
// so that every later reading shows the same.  FALSE when there is no such
// entry, or its file can no longer be described (then `unread` stays set).
BOOL OpenDlgGetEntry(OpenDlgContext* c, LONG index, OpenDlgFileEntry* e);
// Scrolls the list view so that the first item whose name begins with the
// text is at the top.
void OpenDlgScrollToPrefix(HWND dialog, OpenDlgContext* c, LPCSTR text);

// The search itself, without the dialog: lists into the context's lists.
// whole: the tree under the start, staying on its file system, never
// through a symbolic link.  FALSE when an entry could not be added.
BOOL OpenDlgSearchTreeAt(OpenDlgContext* c, LPCSTR start, BOOL whole, const OpenDlgQuery* query);
BOOL OpenDlgListFolder(OpenDlgContext* c, LPCSTR folder, LPCSTR pattern);

// The list-view style's hook (the page).
UINT_PTR CALLBACK OpenDlgExplorerHook(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
