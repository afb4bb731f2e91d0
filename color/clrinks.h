// The ink catalogue: the spot inks of the suite's ink table file (a text
// file in the data folder named by resource text 14343), kept in one block
// of handle memory while the catalogue has users.  Every lookup opens it
// when it is not open.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "platform/base/windef.h"

constexpr int kClrInkMax = 1000;          // inks and ink numbers 0-999
constexpr int kClrInkNameMax = 160;        // room for any display name
constexpr int kClrInkBookSize = 800;       // swatch-book positions
constexpr int kClrInkBookEmpty = 1001;     // an empty swatch-book position

// Reads the catalogue on the first call, counts a user on later ones; 1 when
// it is loaded.  A failed first open leaves it closed.
BOOL ClrInkOpen();
// Drops a user; the last one frees the block.  1.
BOOL ClrInkClose();
// 1 while the catalogue is loaded.
BOOL ClrInkIsOpen();
// The number of inks read (catalogue positions).
int ClrInkCount();
// The locked block (opening the catalogue when needed), or null.  The layout:
// 1000 32-bit offsets by position, 1000 by ink number (0: no ink), then the
// inks, each a 16-bit number, a 12-byte stored colour and its name form.
BYTE* ClrInkLockTable();
void ClrInkUnlockTable();

// 1 for 0, and for 1-999 when the number has an ink.
BOOL ClrInkIsValid(int number);
// The ink's colour (RGB or CMYK percent); RGB black for a number without an
// ink.
void ClrInkGetColour(int number, ColourRecord* colour);
// The display name, cut to size - 1 characters; 1.
BOOL ClrInkGetName(int number, LPSTR buffer, int size);
// By catalogue position 0..count - 1; 0 for a position outside.
BOOL ClrInkGetNameAt(int position, LPSTR buffer, int size);
BOOL ClrInkGetSpotAt(int position, ColourRecord* colour);
// The first ink number whose display name matches, or -1.  Without fold the
// whole names compare without regard to case; with fold the name is
// upper-cased in place and an ink matches when its upper-cased display name
// contains it.
int ClrInkFindByName(LPSTR name, BOOL fold);
// 1 when the name contains the pattern, both upper-cased.  A pattern without
// a dash first has every dash removed from the name, in place.
BOOL ClrInkNameMatches(LPSTR name, LPCSTR pattern);

// Calls the callback for the catalogue positions first..last whose ink
// number is valid.  nameForm points at the ink's stored name form: 0 for a
// numeric name, 255 + 16-bit number + 0 for an alternate number, else the
// zero-terminated text.  0 when the table cannot be locked.
typedef void (*ClrInkEnumProc)(int position, const ColourRecord* colour, const BYTE* nameForm, int number,
                               void* data);
BOOL ClrInkEnumerate(int first, int last, ClrInkEnumProc callback, void* data);

// An ink and its tint, as a spot colour carries them.
struct ClrInkTint {
  int16_t ink;
  uint16_t tint;
};
// The swatch book.  1 when the position holds ink 0 or an ink the catalogue
// has; out always holds the position's number (0 when empty or outside)
// and tint 100.
BOOL ClrInkBookToNumber(int position, ClrInkTint* out);
// 1 and the first position holding the number, or 0 and 1001.
BOOL ClrInkNumberToBook(int number, int* position);
// The spot ink nearest to an RGB colour: {1, 3, 0, ink, 100}.
void ClrInkNearest(ColourRecord* out, const ColourRecord* rgb);

// Parses one line of the ink table.  1 when it gives an ink.
struct ClrInkLine {
  int number;
  BOOL process;       // CMYK percent instead of RGB
  int values[4];
  BOOL hasName;
  char name[128];
};
BOOL ClrInkParseLine(LPCSTR line, ClrInkLine* out);

// Reads the catalogue from this file instead of the data folder's (null:
// the data folder again).  Closes nothing; takes effect at the next first
// open.
void ClrInkSetTableFile(LPCSTR path);
