// The font manager's side of font matching: the connection to the matching
// library, the list of available faces (every style of every confirmed text
// face) handed to it, and the wanted and result lists of a resolution.
#pragma once

#include "fontman/fmmlib.h"
#include "fontman/fontman.h"
#include "platform/base/windef.h"

// 1 while the matching database is open.
BOOL FmMatchIsOpen();
// Opens the library on first use (the substitution file of the custom
// folder) and announces the default face; 1 when it is open.
BOOL FmMatchOpen();
// The library's enabled setting; 0 when it cannot be opened.
BOOL FmIsMatchingEnabled();
// Announces the default face (in its default style) to an open database.
void FmMatchSetDefault();
// 1 when the list of available faces exists (built on demand).
BOOL FmMatchBuildAvailable();
// Calls proc(full name, user value, data) for every style bit 0x1 to 0x10000
// of every confirmed text face until it returns 0; 1 when every face record
// could be read.
typedef BOOL (*FmFaceStyleProc)(LPCSTR fullName, DWORD* userValue, void* data);
BOOL FmEnumFaceStyles(FmFaceStyleProc proc, void* data);
// The full name of a face in a style: its name and the style's text.
void FmFaceStyleName(const char* face, FM_STYLE style, char* out, int size);
// Weight class and slant of a style bit, and back (the other bits kept).
int FmStyleCodeOfBit(FM_STYLE style);
FM_STYLE FmStyleBitOfCode(int code);
// Adds a wanted face; 1 when the library took it.
BOOL FmMatchAddWanted(LPCSTR name, const PanoseNumber* panose, int entryIndex);
// 0 with a result list, -2 when the user cancelled, -1 otherwise.
int FmMatchRun(HWND parent, BOOL quiet);
// The next result: 1 while results remain; kind 1 matched, 2 default face,
// 3 the library fell back to a default.
BOOL FmMatchNextResult(int* position, int* entryIndex, int* faceIndex, FM_STYLE* style, int* kind);
void FmMatchFreeLists();
// Frees the list of available faces and records that it was dropped, so
// that a matching that is running drops it again when it ends.
void FmMatchDropAvailable();
// Drops the available faces and closes the database (saving a changed
// substitution file).
void FmMatchClose();
// The preferences dialog; 1 unless the library fails.
BOOL FmShowMatchingPrefs(HWND parent);
// The classification of a face in a style, or of a full name; every digit 1
// and 0 on any failure.
BOOL FmMatchFace(int faceIndex, FM_STYLE style, PanoseNumber* panose);
BOOL FmMatchName(LPCSTR fullName, PanoseNumber* panose);
// The open library context (null while closed), for the dialogs and tests.
FmmContext* FmMatchContext();
// 1 when FmMatchDropAvailable ran since the flag was last cleared.
BOOL FmMatchWasDropped();
void FmMatchClearDropped();
