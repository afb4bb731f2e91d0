// Small operations the suite libraries share: rectangles in the drawing
// libraries' y-up convention, window helpers, character-set-aware string
// scanning, path splitting and joining, disks, profile values that hold
// paths, number texts, version checks, a colour-cube palette, a global
// allocation that backs off, and the instance data of dialogs.
//
// Paths are POSIX paths: '/' separates and '\' is accepted as a separator on
// input; a path that starts with a separator is what the platform calls a
// path with a drive (there are no drive letters).  Output buffers whose size
// is not passed hold MAX_PATH bytes; results that would not fit are cut or
// refused as each call says, never written past the buffer.
#pragma once

#include <cstddef>

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"

// ---------------------------------------------------------------------------
// Character set and locale

// What the string routines ask of the system: whether a byte leads a
// double-byte character of the system's code page, and the locale's
// separators.  Unset entries answer for the single-byte code page and the
// English locale: no lead bytes, "." for decimals, "," for thousands.
struct SysTextHooks {
  BOOL (*isLeadByte)(BYTE byte);
  // Copies the separator (at most 3 characters) and returns its length.
  int (*decimalSeparator)(LPSTR buffer, int size);
  int (*thousandsSeparator)(LPSTR buffer, int size);
};
void SysSetTextHooks(const SysTextHooks* hooks);  // copied; null clears
const SysTextHooks& SysGetTextHooks();
BOOL SysIsLeadByte(BYTE byte);
// The next character (never past the terminator) and the previous one (never
// before start), stepping over double-byte characters whole.
LPCSTR SysCharNext(LPCSTR text);
LPCSTR SysCharPrev(LPCSTR start, LPCSTR text);

// ---------------------------------------------------------------------------
// Rectangles (left, top, right, bottom; y grows upward, so a non-empty
// rectangle has left < right and bottom < top) and windows

// The union into dest; an empty dest becomes a copy of src, an empty src
// changes nothing.  1 when the result is not empty.
BOOL RectUnion(RECT* dest, const RECT* src);
// The intersection into dest (greater left, smaller right, smaller top,
// greater bottom); 1 when it is not empty.
BOOL RectIntersect(RECT* dest, const RECT* src);
// 1 when left <= x <= right and y lies between top and bottom inclusive.
BOOL RectContainsPoint(const RECT* rect, LONG x, LONG y);
// Exchanges top and bottom (between the y-down and y-up conventions).
RECT* RectSwapTopBottom(RECT* rect);
// The screen position of the last message, each coordinate sign-extended
// from 16 bits.
POINT* MsgPosToPoint(POINT* point);
// Grows or shrinks a visible window to the new height in growing steps, one
// per tick of the clock; an invisible window is sized at once.  It always
// ends at exactly the new height.
void WndAnimateHeight(HWND window, int height);
// The ancestor of window (or window itself) whose parent is `parent`; null
// when window is not below it.
HWND WndGetChildAncestor(HWND parent, HWND window);

// ---------------------------------------------------------------------------
// Strings

// Remove blanks and tabs in place: all of them, the leading ones, the
// trailing ones.  Each returns its argument (null stays null).
LPSTR StrRemoveBlanks(LPSTR text);
LPSTR StrTrimLeft(LPSTR text);
LPSTR StrTrimRight(LPSTR text);
// The number of characters, a double-byte character counting once.
int StrCharCount(LPCSTR text);
// The first / last occurrence of a single-byte character, or null; looking
// for the terminator gives the end of the text.
LPSTR StrFindChar(LPCSTR text, int ch);
LPSTR StrFindLastChar(LPCSTR text, int ch);
// The first character of text that is one of the characters of set, or null.
LPSTR StrFindAnyChar(LPCSTR text, LPCSTR set);
// Splits text at any of the delimiter characters, keeping its place between
// calls (text null: go on from there).  A delimiter at a token's first
// position stays part of the token.  The token is terminated in place; the
// last token leaves no place to go on from, and the call after it gives
// null.
LPSTR StrTokenize(LPSTR text, LPCSTR delimiters);
// The length of a zero-terminated string of 16-bit units; 0 for null.
int WideStrLen(const WORD* text);
// Packs count 16-bit units (0: up to the terminating unit) into bytes: a unit
// of 256 or more whose high byte leads a double-byte character gives its
// high then its low byte, any other unit its low byte.  The output of
// outSize bytes is always terminated and a pair is never split.  Returns
// out, or null for a null input or output.
LPSTR WideToDbcs(const WORD* units, LPSTR out, int count, int outSize);
// Removes trailing zeros after the locale's decimal separator (and the
// separator when nothing is left after it); whatever follows the last digit
// goes with the cut.  Returns text.
LPSTR StrTrimDecimals(LPSTR text);
// Inserts the locale's thousands separator into the integer part when the
// text's buffer (`room` bytes) can hold it; otherwise the text stays.
LPSTR StrInsertThousands(LPSTR text, int room);

// ---------------------------------------------------------------------------
// Paths

// Appends '/' unless the path's last character is a separator (an empty path
// gets one); nothing is appended when the buffer of `size` bytes is full.
LPSTR PathAddBackslash(LPSTR path, size_t size = MAX_PATH);
// The same for a path of known length; the new length.
int PathAddBackslashLen(LPSTR path, int length, size_t size = MAX_PATH);
// Removes a trailing separator from a path that has a folder part; the root
// "/" stays as it is.
LPSTR PathRemoveTrailingBackslash(LPSTR path);
// 1 when the path starts with a separator (its "drive") and has a file name.
BOOL PathHasDriveAndName(LPCSTR path);
// The folder (up to and with the last separator) into dir and the name with
// its extension into name; either may be null.  Each holds MAX_PATH bytes.
void PathSplitDirName(LPCSTR path, LPSTR dir, LPSTR name);
// The folder of dirPath, taken whole as a folder (a separator is added
// first), followed by the name and extension of filePath.  A result that
// does not fit in outSize bytes gives an empty text.  Returns out.
LPSTR PathCombineDirFile(LPSTR out, LPCSTR dirPath, LPCSTR filePath, size_t outSize = MAX_PATH);
// Replaces the path's extension by the extension part of ext (which carries
// its dot), or removes it when ext is null.  A result that does not fit in
// size bytes leaves the path as it was.  Returns path.
LPSTR PathReplaceExt(LPSTR path, LPCSTR ext, size_t size = MAX_PATH);
// Shortens a path longer than maxLength for display: the folder part is
// replaced by the ellipsis (text 0x51EE), then the first characters of the
// name and of the extension go as needed.  1 when it was shortened.
BOOL PathCompactForDisplay(LPSTR path, int maxLength);
// "X:/" for a letter X; an empty text for any other character.  out holds at
// least 4 bytes.  Returns out.
LPSTR PathDriveRoot(int letter, LPSTR out);

// ---------------------------------------------------------------------------
// Disks, profiles, system

// Free bytes of the file system that holds the path (null: the current
// folder), capped at 0xFFFFFFFF; 0 when the query fails.  letter (may be
// null) receives the path's first character, or the current folder's.
DWORD GetDiskFreeBytes(LPCSTR path, LPSTR letter);
// 1 removable, 2 fixed, 3 network, 4 CD-ROM, 6 RAM disk, 0 anything else.
// There are no drive letters here: drive 2 (C) stands for the root file
// system; every other number has no drive behind it.
int GetDriveKind(int drive);
// The key's text (or the default) made absolute against the folder of the
// ini file; its length, or 0 (the output left as it was) when it does not
// fit in outSize bytes.
int CfgGetProfilePath(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int outSize, LPCSTR iniFile);
// Writes the path, made relative ("./...") when it lies inside the ini
// file's folder; the platform's result.
BOOL CfgWriteProfilePath(LPCSTR section, LPCSTR key, LPCSTR path, LPCSTR iniFile);
// 1 on the newer shell (the 95 family, NT after 3.51, or an unreadable
// version); the version is read once.
BOOL SysIsNewShell();
BOOL SysIsWindowsNT();
// The size of a bitmap resource of the module (either output may be null);
// FALSE when there is no such bitmap or its header is short.
BOOL GetBitmapResourceSize(HINSTANCE module, UINT id, LONG* width, LONG* height);
// A palette of a colour cube and a grey ramp for n entries (s the integer
// cube root of n - 20, g = n - 20 - s^3 greys, at most 256), every entry
// marked not to be collapsed.  Null when n leaves s below 2 or g at 1.
HPALETTE CreateColorCubePalette(int entries);
// A global memory block of at most *size bytes (sizes above 0xFF0000 are cut
// to it), taking three quarters of the size after each failure; the size
// obtained is written back.  Null (and 0 written back) when nothing can be
// had or *size is 0.
HGLOBAL GlobalAllocShrinking(UINT flags, SIZE_T* size);
// Test hook: replaces the allocation GlobalAllocShrinking tries (null puts
// GlobalAlloc back).
void SysSetGlobalAllocForTests(HGLOBAL (*alloc)(UINT flags, SIZE_T size));
void MemFillBytes(void* buffer, int byte, size_t count);

// ---------------------------------------------------------------------------
// Dialog instance data: a handle-memory block whose handle is kept in the
// dialog's window long 8, so the dialog's window needs at least 12 extra
// bytes.

// A zero-filled block of size bytes; its address, or null on failure.
void* DlgDataAlloc(HWND dialog, int size);
// The address of the dialog's block, null when it has none.
void* DlgDataGet(HWND dialog);
// Blocks do not move, so there is nothing to do; 0.
int DlgDataRelease(HWND dialog);
// Frees the block and sets window long 8 to 0.
void DlgDataFree(HWND dialog);
// 1 for a combo-box notification that ends a choice: a selection change
// while the list is closed, or the closing of the list.  `command` is the
// wParam of WM_COMMAND (notification code in its high word).
BOOL DlgIsComboSelectionFinal(HWND dialog, WPARAM command, HWND control);
