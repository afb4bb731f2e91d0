// The print manager's settings in halvoprn.ini: integer keys of one section
// whose section and key names are texts of the resource library, known by
// their string numbers, and the section routines the print dialogs share.
#pragma once

#include "platform/base/windef.h"

// The file's path, fetched once and kept.
LPCSTR PmGetIniPath();
// Forgets the kept path (tests change the configuration folder).
void PmResetIniPath();

// Any key of the print manager's section by its text number.
int PmGetIniIntDef(UINT keyId, int defaultValue);
// Writes the key as a signed decimal number.
void PmSetIniInt(UINT keyId, int value);

// Gives the raster engine's picture output these settings (its direct
// printing switch and any key it asks for by text number).
void PmConnectRaster();

// The readers of the settings with their defaults.
int PmGetPreviewImages();       // 12494, 0
int PmGetRegMarkStyle();        // 12495, 1
int PmGetOutput20();            // 12496, 1
int PmGetOutput40();            // 12498, 1
int PmGetDscRewrite();          // 12499, 0
int PmGetLevel2Setting();       // 12501, 1
int PmGetOption8000000();       // 12502, 1
int PmGetOption4000000();       // 12503, 1
int PmGetColourTransforms();    // 12504, 1
int PmGetStyleValue();          // 12507, 1
int PmGetPrintableMargin();     // 12509, 25400
int PmGetCmykMarks();           // 12510, 1
int PmGetType3FontLimit();      // 12511, 8
int PmGetPathPointLimit();      // 12512, 1500
int PmGetType3SizeLimit();      // 12513, 75
int PmGetBlackOverprintLimit(); // 12514, 95
int PmGetIniInt();              // 12516, 0
void PmSetColourTransforms(int value);  // writes 12504
void PmSetStyleValue(int value);        // writes 12507

// Section routines; keyId is a text number.
// 0 when the key is missing (its value is the marker text 12689).
int PmIniHasKey(LPCSTR file, LPCSTR section, UINT keyId, LPSTR buffer, int size);
// 0 when the key is missing, else 1 with *out the value.
int PmIniGetInt(LPCSTR file, LPCSTR section, UINT keyId, int* out);
int PmIniGetIntNeg(LPCSTR file, LPCSTR section, UINT keyId, int* out);
void PmIniPutString(LPCSTR file, LPCSTR section, UINT keyId, LPCSTR text);
void PmIniPutInt(LPCSTR file, LPCSTR section, UINT keyId, int value);
void PmIniPutUInt(LPCSTR file, LPCSTR section, UINT keyId, unsigned value);
void PmIniDeleteSection(LPCSTR file, LPCSTR section);
// Calls function(context, rest of the name) for every section whose name
// begins with the prefix; 1, or 0 when the list cannot be had.
int PrnIniSectionsWithPrefix(LPCSTR file, LPCSTR prefix, void* context, void (*function)(void*, LPCSTR));
int PmGetIniFile(int reserved, LPSTR buffer, int size);
// True for a name that can follow a section prefix: not empty and holding
// no "[", "]" or line break (any of which would break the file's sections).
bool PmIniSectionNameValid(LPCSTR name);
void PmIniJoin(LPCSTR a, LPCSTR b, LPSTR out, int size);
