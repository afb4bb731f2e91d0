// The palette context: opening and closing (with the colour system's start
// and stop), palette access by type, editing, lookups, and the settings kept
// through the context.
#pragma once

#include "color/palmain.h"

PaletteContext* PalOpenContext(LPCSTR configFile, HWND owner, int currentType);
void PalCloseContext(PaletteContext* context);
// The number of open contexts (the colour system runs while it is above 0).
int PalContextCount();
void PalInitLists(PaletteContext* context);
void PalInitListsEntry(PaletteContext* context);

PaletteEntry* PalLockEntries(PaletteContext* context, int type);
void PalUnlockEntries(PaletteContext* context, int type);
BOOL PalGrowEntries(PaletteContext* context, int type, int n);
int PalGetCount(PaletteContext* context, int type);
BOOL PalGetEntry(PaletteContext* context, int type, int index, ColourRecord* colour, LPSTR name, int nameSize);
// The type's display name (static), or null for type 6 and non-types.
LPCSTR PalGetTypeName(PaletteContext* context, int type);
int PalGetCurrentType(PaletteContext* context);
void PalSelectType(PaletteContext* context, int type);
void PalSetCurrentType(PaletteContext* context, int type);

int PalAddColour(PaletteContext* context, int type, const ColourRecord* colour, LPCSTR name);
int PalInsertEntry(PaletteContext* context, const ColourRecord* colour, LPCSTR name, int index);
int PalSetEntry(PaletteContext* context, int index, const ColourRecord* colour, LPCSTR name);
// The index that now holds the selection; -1 (nothing changed) on an empty
// palette.
int PalDeleteEntry(PaletteContext* context, int index);
BOOL PalMoveEntry(PaletteContext* context, int from, int to);
void PalClearList(PaletteContext* context, int type);
int PalAppendWorkingColours(PaletteContext* context, const ColourRecord* colours, int n);
int PalAppendColours(PaletteContext* context, int type, const ColourRecord* colours, int n);

int PalFindEntryByColour(PaletteContext* context, int type, const ColourRecord* colour, LPSTR name, int nameSize);
int PalFindColourAndName(PaletteContext* context, int type, const ColourRecord* colour, LPCSTR name);
int PalFindByName(PaletteContext* context, int type, LPCSTR name, ColourRecord* colour);
LPCSTR PalGetColourName(PaletteContext* context, int type, const ColourRecord* colour);
BOOL PalIsDefaultPaletteFile(PaletteContext* context);

BOOL PalRecordCustomFile(PaletteContext* context);
int PalGetPaintAreaPath(PaletteContext* context, LPSTR out, int size);
int PalGetRollupPaintAreaPath(PaletteContext* context, LPSTR out, int size);
BOOL PalSetPaintArea(PaletteContext* context, LPCSTR path);
BOOL PalSetRollupPaintArea(PaletteContext* context, LPCSTR path);
