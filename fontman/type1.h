// Client of the external Type 1 rasteriser.  Its client library "ATM32T"
// is never linked: it is loaded at run time, and every entry point is
// resolved by name and reached through a guarded wrapper that gives a fixed
// "missing" answer when the library or the entry is absent.  Without the
// rasteriser (the normal case here) Type 1 faces are simply not offered.
//
// Missing answers: FM_ATM_NOT_LOADED (-6) before a successful load or while
// the rasteriser is not running, FM_ATM_NO_ENTRY (-5) when the loaded
// library lacks the entry; the entries noted "0" give 0 in both cases.
#pragma once

#include "platform/gdi/gdidef.h"

#define FM_ATM_NO_ENTRY (-5)
#define FM_ATM_NOT_LOADED (-6)
#define FM_ATM_UNKNOWN_FACE (-223)

// How the client finds the library: load it by name and resolve an entry
// by name.  The system loader knows no code libraries, so it finds none;
// tests install a fake through FmAtmSetLoader.
struct FmAtmLoader {
  void* (*loadLibrary)(LPCSTR name);
  void* (*getProc)(void* module, LPCSTR name);
};
// Copied; null restores the system loader.  Also forgets every resolved
// entry and the loaded flag, as before the first load.
void FmAtmSetLoader(const FmAtmLoader* loader);

// 16.16 fixed-point values.
struct FmAtmFixedPoint {
  LONG x, y;
};
// The rasteriser's matrix: linear part a b / c d in 16.16, translation in
// 16.16 of its own units.
struct FmAtmMatrix {
  LONG a, b, c, d, tx, ty;
};
// A box in 16-bit device coordinates.
struct FmAtmBox {
  SHORT left, top, right, bottom;
};
// Outline callbacks: move-to and line-to get one point, curve-to three
// (two control points and the end), close-path none (null).  0 goes on.
typedef int (*FmAtmPathProc)(const FmAtmFixedPoint* points, void* user);
typedef int (*FmAtmEnumProc)(LPCSTR name, DWORD style, void* user);

// Loads the library and refills the entry table: 1 when the rasteriser is
// available (loaded, and "ATMIsUp16" absent or answering non-zero).
BOOL FmAtmLoad();
// The loaded flag of the last load.
BOOL FmAtmIsLoaded();
// "ATMClient16"; resolved on first use and kept once found.
int FmAtmClient(int value);

// Wrappers, one per entry.
int FmAtmAddFont(LPCSTR menuName, WORD style, LPCSTR metricsPath, LPCSTR outlinePath);      // extra 0
int FmAtmAddFontTemp(LPCSTR menuName, WORD style, LPCSTR metricsPath, LPCSTR outlinePath);  // extra 1
int FmAtmBaseFillEnd();
// "0": no box when missing.
int FmAtmBBoxBaseXYShowText(HDC dc, int x, int y, int option, const RECT* rect, LPCSTR chars, int count,
                            const FmAtmMatrix* matrix, int mode, FmAtmBox* box);
int FmAtmBeginFontChange();
int FmAtmClearAllForce();  // "0"
int FmAtmForceFontChange();
int FmAtmEndFontChange();
int FmAtmEnumDBFonts(FmAtmEnumProc proc, void* user, DWORD flags, DWORD reserved);
int FmAtmEnumFonts(FmAtmEnumProc proc, void* user, DWORD flags);
int FmAtmEnumMMFonts(FmAtmEnumProc proc, void* user, DWORD flags, DWORD reserved);
int FmAtmFillClosePath();
int FmAtmFillCurveTo(const FmAtmFixedPoint* c1, const FmAtmFixedPoint* c2, const FmAtmFixedPoint* end);
int FmAtmFillEnd();
int FmAtmFillGetCharBBox(HDC dc, int code, FmAtmBox* box);  // extra 0
int FmAtmFillLineTo(const FmAtmFixedPoint* point);
int FmAtmFillMoveTo(const FmAtmFixedPoint* point);
int FmAtmFillStart(HDC dc);
// "0".  Non-zero when the rasteriser can render the face; *type1 non-zero
// for a Type 1 face.
int FmAtmFontAvailable(LPCSTR face, int weight, BYTE italic, BYTE underline, BYTE strikeOut, BOOL* type1);
int FmAtmFontSelected(HDC dc);  // "0"
int FmAtmForceCreate();         // "0"
int FmAtmForceDefer();          // "0"
int FmAtmForceExactWidth();     // "0"
// Empty text when missing; returns the buffer.
LPSTR FmAtmGetBuildStr(LPSTR buffer, int size);
int FmAtmGetDBFontInfo(LPCSTR face, void* info, int size);
int FmAtmGetFontBBox(HDC dc, FmAtmBox* box);
int FmAtmGetFontInfo(HDC dc, void* info, int size);
int FmAtmGetFontPaths(const void* font, int option, const void* font2, LPSTR paths);
int FmAtmGetFontType(LPCSTR face);
int FmAtmGetGlyphList(HDC dc, void* list, int size);
int FmAtmGetMenuName(LPCSTR face, LPSTR buffer, int size);
int FmAtmGetOutline(HDC dc, BYTE code, const FmAtmMatrix* matrix, FmAtmPathProc moveTo, FmAtmPathProc lineTo,
                    FmAtmPathProc curveTo, FmAtmPathProc closePath, void* user);
int FmAtmGetPostScriptName(const void* font, int option, const void* font2, LPSTR name);
int FmAtmGetVersion();  // "0"
int FmAtmInstallSubstFont(LPCSTR face, LPCSTR substitute);
int FmAtmMakePFM(LPCSTR source, LPCSTR target);
int FmAtmMakePSS(LPCSTR source, LPCSTR target);
int FmAtmMarkDC(HDC dc);
int FmAtmRemoveFont(LPCSTR menuName, WORD style);
int FmAtmRemoveSubstFont(LPCSTR face);
int FmAtmSelectEncoding(HDC dc, int encoding);
int FmAtmSelectObject(HDC dc, HFONT font, int option, HFONT* previous);
int FmAtmSetDeferState(int state);  // "0"
int FmAtmSetFlags(DWORD mask, DWORD flags);  // "0"
int FmAtmSetSubstState(int state);  // "0"
int FmAtmXYShowText(HDC dc, int x, int y, LPCSTR chars, int count);  // "0"
