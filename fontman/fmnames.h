// Font-name resolution lists: the faces a document names (perhaps with a
// style word and a classification), resolved in one go against the
// installed faces, the unmatched ones through the font-matching library.
// Filter plug-ins reach these through the host-services table: create at
// index 107, add 108, resolve 109, get 110, free 111 and FmResolveFaceName
// at 99.
#pragma once

#include "fontman/fmmlib.h"
#include "fontman/fontman.h"

struct FmNameList;

// Flags of an entry: a style word was requested, a classification given;
// bits 2-3 the result kind (0 exact, 1 matched, 2 default face, 3 the
// library fell back to a default).
#define FM_NL_STYLE 0x1u
#define FM_NL_PANOSE 0x2u
#define FM_NL_KIND_SHIFT 2

FmNameList* FmNameListCreate();
// The index of the entry for the name (an entry of the same name and the
// same requested style, or without one, is reused).
int FmNameListAdd(FmNameList* list, LPCSTR face, const FM_STYLE* style, const PanoseNumber* panose);
// 0, or -2 when the user cancelled the matching dialog; quiet shows none.
int FmNameListResolve(FmNameList* list, BOOL quiet, HWND parent);
// Face and style of an entry; 1 when it resolved exactly or by matching, 0
// when it received a default.
BOOL FmNameListGet(FmNameList* list, int index, int* faceIndex, FM_STYLE* style);
// The result kind of an entry (bits 2-3 of its flags); -1 for a bad index.
int FmNameListKind(FmNameList* list, int index);
void FmNameListFree(FmNameList* list);
// One name resolved quietly: 1, or 0 when the resolution was cancelled;
// *notResolved is 1 when the face is a default.
BOOL FmResolveFaceName(LPCSTR face, const FM_STYLE* style, const PanoseNumber* panose, int* faceIndex,
                       FM_STYLE* styleOut, DWORD ignored, BOOL* notResolved);
BOOL FmResolveFaceNameFwd(LPCSTR face, const FM_STYLE* style, const PanoseNumber* panose, int* faceIndex,
                          FM_STYLE* styleOut, DWORD ignored);
