// bars.cfg: the toolbar layout of a frame between runs.  A header (the two
// identity texts of the library settings, "Toolbar Configuration File", the
// magic 0x1CC95556 and the format version 5), then the bar count and one
// record per bar in the order of the frame's bar list: visible, id, wrap
// width, button size class, title, previous side, side, docked rectangle,
// floating point, the four flags, five spare DWORDs, the item count and
// the items (each its horizontal command id and its own data).  Written
// and read with the class library's archive (little-endian; strings as the
// archive writes them).
//
// Writing never touches the old file until the new one is whole: the bytes
// go to a temporary file in the same folder that is renamed over it.
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/frame.h"

// Error box codes.
enum : int {
  BARSCFG_CANNOT_OPEN = 1,  // cannot be opened or created
  BARSCFG_FOREIGN = 2,      // header texts or magic differ, or the header cannot be read
  BARSCFG_READONLY = 3,     // the file is read-only
  BARSCFG_VERSION = 4       // the version is not 5
};

constexpr DWORD BARSCFG_MAGIC = 0x1CC95556u;
constexpr WORD BARSCFG_VERSION_NUMBER = 5;
constexpr const char* BARSCFG_TITLE = "Toolbar Configuration File";
// The fewest bytes a bar record takes (an empty title, no items).
constexpr DWORD BARSCFG_MIN_BAR_BYTES = 89;

// Texts of the error box.
constexpr UINT IDS_BARSCFG_TEXT = 21662;
constexpr UINT IDS_BARSCFG_CAPTION_LOAD = 21669;
constexpr UINT IDS_BARSCFG_CAPTION_SAVE = 21670;

// The file's name: the settings' application folder, the bars.cfg
// sub-path (a separator added when it has none at its end) and "bars.cfg".
// Empty while the library settings are not set.
CString BarsCfgPath();

// Loading: an archive over the file positioned at the bar count, or null
// (missing file silently; unreadable, foreign or old files after the error
// box; a read-only file is reported with code 3 and still read).  Storing:
// a read-only file gives code 3 and null; otherwise an archive positioned
// after the header whose bytes BarsCfgClose puts in place.  Null at once,
// without a box, while the library settings are not set.
CArchive* BarsCfgOpen(BOOL loading);
// Closes and deletes the archive and its file.  A storing archive with
// commit set replaces the file with what was written (temporary file in the
// folder renamed over); 0 when that fails, after error box code 1 (saving).
BOOL BarsCfgClose(CArchive* ar, BOOL commit);

// Writes every bar of the frame's list (null: the main frame).  0 when the
// file cannot be opened or written (the old file is then kept).
BOOL BarsCfgWrite(CFrameWnd* frame);
// As BarsCfgWrite, with the visible value forced to 1 for the ids of the
// zero-ended list showIds and 0 for those of hideIds (the second list wins).
BOOL BarsCfgWriteWithVisibility(const UINT* showIds, const UINT* hideIds, CFrameWnd* frame);
// Makes the frame's bar list (commands to commandWindow, else the frame)
// and its bars from the file, else from the definitions, then lets the dock
// layout place them.  A read that stops early (the file ends, or a count or
// a length that the rest of the file cannot hold) keeps the bars made
// before the stop.  1, or 0 when a bar's window cannot be made.
BOOL BarsCfgRead(CFrameWnd* frame, CWnd* commandWindow);
// Shows the problem: text 21662, the path and the code's two texts joined;
// caption 21669 loading, 21670 saving; OK box without owner.
void BarsCfgErrorBox(LPCSTR path, BOOL loading, int code);
