// The clipboard: one process-wide set of formats, each holding a global
// memory block (platform/kernel/globalmem.h) that the clipboard owns once it
// is set.  A display's clipboard (another client's contents, or serving ours
// to them) connects through ClipboardExternal.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/windef.h"

// Standard formats.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_DIBV5 17
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_DSPENHMETAFILE 0x008E
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

#define ERROR_CLIPBOARD_NOT_OPEN 1418L

// Opens the clipboard for the window (null: for the process); FALSE while
// another window holds it open.  A window destroyed while holding it open
// no longer holds it.
BOOL OpenClipboard(HWND hwnd);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN when it was not open.  After a change
// (EmptyClipboard or SetClipboardData) the display's clipboard is told.
BOOL CloseClipboard();
// Frees every format, sends WM_DESTROYCLIPBOARD to the old owner and makes
// the window that opened the clipboard its owner.  Needs the clipboard open.
BOOL EmptyClipboard();
// Puts the block under the format (replacing an older one, which is freed)
// and returns it; the clipboard owns the block from then on.  Null data asks
// for delayed rendering: GetClipboardData then sends WM_RENDERFORMAT to the
// owner, which calls SetClipboardData with the data.  Needs the clipboard
// open (or a WM_RENDERFORMAT in progress).
HANDLE SetClipboardData(UINT format, HANDLE data);
// The format's block (owned by the clipboard: do not free it), rendered
// first when delayed; null for an absent format or a closed clipboard.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The format after `format` (0: the first) in the order they were set; 0 at
// the end (last error 0) or when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// The first of `count` formats, in the caller's order of preference, that
// the clipboard offers; 0 when it offers nothing at all, -1 when none of
// them.  The offered formats are read once (another program's once per
// change of its contents), so one call answers a check of several formats.
int GetPriorityClipboardFormat(const UINT* formats, int count);
// A format number from 0xC000 up, the same for every call with the name
// (compared without regard to case); 0 for no name.
UINT RegisterClipboardFormatA(LPCSTR name);
// The registered format's name copied (truncated to size - 1); its length, 0
// for a standard or unknown format.
int GetClipboardFormatNameA(UINT format, LPSTR name, int size);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// ---------------------------------------------------------------------------
// A display's clipboard

struct ClipboardExternal {
  // This process put new contents on the clipboard (CloseClipboard after a change): take ownership of the display's clipboard selection.
  void (*contentsChanged)();
  // While another client owns the display's clipboard: the formats it offers (CF_TEXT, CF_DIB, registered numbers), false when none or not reachable.
  bool (*foreignFormats)(std::vector<UINT>* formats);
  // Fetches one format's bytes from the other client (already checked: size cap, DIB header against its bytes); false on failure.
  bool (*fetch)(UINT format, std::vector<uint8_t>* bytes);
};
void ClipboardSetExternal(const ClipboardExternal* external);  // null: in-process only
// Another client took the display's clipboard: this process's contents are dropped (WM_DESTROYCLIPBOARD to the owner) and reads go to foreignFormats/fetch.
void ClipboardExternalTookOwnership();
// For a presenter serving another client: this process's bytes of a format (CF_TEXT without its NUL), false when absent.
bool ClipboardGetLocal(UINT format, std::vector<uint8_t>* bytes);
