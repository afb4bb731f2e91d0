// Tabbed dialogs: plain entry points that turn an ordinary dialog into one
// with a tab control and a page (a child dialog of its own template and
// procedure) per tab.  They make the pages, show the page of the selected
// tab, pass messages to every page and keep the keyboard moving between the
// owner dialog, the tab control and the current page.
//
// The keyboard part is a message-filter hook (WH_MSGFILTER) shared by every
// tabbed dialog of the process: the window system calls it from the modal
// loops of dialog boxes (MSGF_DIALOGBOX), so Tab and Shift+Tab cross between
// the owner and the current page there.  The hook is installed with the
// first tabbed dialog and removed with the last one.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/user/dialog.h"
#include "suite/runtime/hmem.h"

// The per-dialog data, kept as the dialog's instance data (DlgDataAlloc):
// the dialog's window needs the dialog extra bytes.  Windows are native
// handles; the page block is a handle-memory block kept locked.
struct TabDlgData {
  HWND tabControl;
  HWND currentPage;   // null before the first show
  HWND* pages;        // one window per page, in tab order
  HmHandle pagesHandle;
  int pageCount;
};

// The caller's description of a page: 44 bytes with 32-bit pointers, larger
// with wider ones.
struct TabDlgPage {
  UINT templateId;  // the dialog template number (its low 16 bits)
  DLGPROC proc;     // the page's dialog procedure
  int image;        // the tab's image index
  char text[32];    // the tab's text, zero-terminated
};

// A tab control child of the dialog, with the style plus WS_CHILD,
// WS_VISIBLE, WS_CLIPSIBLINGS, WS_TABSTOP and TCS_TOOLTIPS.  A position of
// (0, 0) puts it at (client left + 2·bx, client top + 2·by) and a size of
// (0, 0) makes it client right − 4·bx wide and client bottom − 18·by high,
// bx and by being the dialog base units divided by 4 and 8.  Null when it
// cannot be made.
HWND TabDlgCreateTabControl(HWND dialog, DWORD style, int id, HINSTANCE instance, int x, int y, int width,
                            int height);

// Makes the instance data, takes the tab control of the id and adds the
// pages (TabDlgAddPages).  When the data cannot be had the box "Error
// Allocating Memory" is shown; on that failure and when there is no such
// control the dialog is sent WM_DESTROY and the result is 0.
BOOL TabDlgInit(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance, int tabId);

// Adds a tab and a page per description, the pages children of the tab
// control (TabDlgAddPages) or of the dialog (TabDlgAddSiblingPages).  With a
// bitmap id the tabs show images 23 pixels square cut from that bitmap of
// the instance; a bitmap with fewer images than pages fails the call before
// any page is made.  Pages lie at (2·bx, 6·by + the height of tab 0) of the
// tab control; sibling pages at (tab left + 2·bx, tab top + 6·by) of the
// dialog.  Tab 0 is selected and its page shown, and the dialog joins the
// keyboard hook.  1 on success, 0 on failure (nothing left made).
BOOL TabDlgAddPages(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance);
BOOL TabDlgAddSiblingPages(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance);
BOOL TabDlgAddPagesEx(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance,
                      BOOL sibling);

// Hides the current page and shows the page of the selected tab on top,
// when the selection names a page.
void TabDlgShowSelectedPage(HWND dialog);

// WM_NOTIFY of the dialog: TCN_SELCHANGE from its tab control shows the
// selected page.  1 when it did.
BOOL TabDlgOnNotify(HWND dialog, UINT message, WPARAM wParam, const NMHDR* header);

// Inserts a tab and its page at index (0 to the page count), the page a
// child of the tab control at (2·bx, 6·by + the height of tab 0), hidden;
// the tab shows the page's image when withImage is set.  0 when the dialog
// has no data, the index is beyond the pages, or the block or the page
// cannot be had (nothing changes then).
BOOL TabDlgInsertPage(HWND dialog, int index, const TabDlgPage* page, HINSTANCE instance, BOOL withImage);

// Removes the tab and the page window at index; the other pages keep their
// order.  0 when the dialog has no data, the index names no page or the
// smaller block cannot be had (nothing changes then).
BOOL TabDlgRemovePage(HWND dialog, int index);

// Sends the message to every page.  For WM_DESTROY, WM_MOVE, WM_SIZE,
// WM_CLOSE, WM_COMMAND and the messages 0x5000-0x5FFF the result is 1 ANDed
// with every page's answer; for any other message it is 0.
LRESULT TabDlgBroadcast(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Whether a broadcast of the message answers the AND of the pages' answers
// (the messages named above); other broadcasts answer 0.
BOOL TabDlgBroadcastAnds(UINT message);

// For a page whose parent is a tab control, the dialog holding the tab
// control; null otherwise.
HWND TabDlgGetOwnerDialog(HWND window);

// Destroys the pages, frees the page block, takes the image list off the
// tab control and destroys it, leaves the keyboard hook (removed with the
// last dialog) and frees the instance data.  Nothing without instance data.
void TabDlgDestroy(HWND dialog);

// The same for a dialog about to end: destroys the pages and the image
// list, frees the block and the instance data and leaves the keyboard hook.
// Returns the selected tab index, or -1 without instance data.
int TabDlgEnd(HWND dialog);

// The number of dialogs using the keyboard hook, and whether it is
// installed (for checks).
int TabDlgHookedDialogCount();
BOOL TabDlgHookInstalled();
