/*
 * Turns calls to the Type 1 rasteriser into calls through a table of pointers looked up by name at
 * run time. One State object, reached through S(), holds the loader, the loaded flag and the
 * resolved pointers. FmAtmSetLoader resets it, FmAtmLoad fills the table, and the wrappers then
 * fetch their pointer with Fn and either call it or return their fixed answer. FmAtmClient stands
 * apart: it finds its own entry on demand and needs no earlier FmAtmLoad.
 */
#include "fontman/type1.h"

#include <cstring>

namespace {

// The entries, by the names the library exports.
enum Entry {
  // Each value indexes both kNames and State::entries, so a new entry must go at the same position
  // here and in kNames. E_Count stays last because it sizes both arrays.
  E_AddFont, E_BaseFillEnd, E_BBoxBaseXYShowText, E_BeginFontChange, E_ClearAllForce, E_ForceFontChange,
  E_EndFontChange, E_EnumDBFonts, E_EnumFonts, E_EnumMMFonts, E_FillClosePath, E_FillCurveTo, E_FillEnd,
  E_FillGetCharBBox, E_FillLineTo, E_FillMoveTo, E_FillStart, E_FontAvailable, E_FontSelected, E_ForceCreate,
  E_ForceDefer, E_ForceExactWidth, E_GetBuildStr, E_GetDBFontInfo, E_GetFontBBox, E_GetFontInfo,
  E_GetFontPaths, E_GetFontType, E_GetGlyphList, E_GetMenuName, E_GetOutline, E_GetPostScriptName,
  E_GetVersion, E_InstallSubstFont, E_MakePFM, E_MakePSS, E_MarkDC, E_RemoveFont, E_RemoveSubstFont,
  E_SelectEncoding, E_SelectObject, E_SetDeferState, E_SetFlags, E_SetSubstState, E_XYShowText, E_Count
};

// Must run in the order of Entry: E_EnumDBFonts is 7, and kNames[7] is "_ATMEnumDBFonts32@16". The
// strings are matched as exported, so the decoration belongs to the name; the number after @ is
// the stdcall argument size in bytes, as in 4 arguments of 4 bytes giving 16.
const char* const kNames[E_Count] = {
    "ATMAddFont16", "ATMBaseFillEnd16", "ATMBBoxBaseXYShowText16", "ATMBeginFontChange16",
    "ATMClearAllForce16", "ATMForceFontChange16", "ATMEndFontChange16", "_ATMEnumDBFonts32@16",
    "_ATMEnumFonts32@12", "_ATMEnumMMFonts32@16", "ATMFillClosePath16", "ATMFillCurveTo16", "ATMFillEnd16",
    "ATMFillGetCharBBox16", "ATMFillLineTo16", "ATMFillMoveTo16", "ATMFillStart16", "ATMFontAvailable16",
    "ATMFontSelected16", "ATMForceCreate16", "ATMForceDefer16", "ATMForceExactWidth16", "ATMGetBuildStr16",
    "ATMGetDBFontInfo16", "ATMGetFontBBox16", "ATMGetFontInfo16", "ATMGetFontPaths16", "ATMGetFontType16",
    "ATMGetGlyphList16", "ATMGetMenuName16", "_ATMGetOutline32@32", "ATMGetPostScriptName16",
    "ATMGetVersion16", "ATMInstallSubstFont16", "ATMMakePFM16", "ATMMakePSS16", "ATMMarkDC16",
    "ATMRemoveFont16", "ATMRemoveSubstFont16", "ATMSelectEncoding16", "ATMSelectObject16",
    "ATMSetDeferState16", "ATMSetFlags16", "ATMSetSubstState16", "ATMXYShowText16"};

const char kLibrary[] = "ATM32T";

// The system has no loader of code libraries: nothing is ever found.
void* NoLibrary(LPCSTR) { return nullptr; }
// Not reached while NoLibrary is in place, since a null module ends the lookup first; it keeps
// getProc from being null.
void* NoEntry(void*, LPCSTR) { return nullptr; }

// The default initialisers make State{} the complete "nothing loaded" state, which FmAtmSetLoader
// relies on.
struct State {
  FmAtmLoader loader{NoLibrary, NoEntry};
  bool loaded = false;
  void* entries[E_Count] = {};
  // Kept outside the table because FmAtmClient resolves it separately; FmAtmLoad neither fills nor
  // clears it.
  void* client = nullptr;
};

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds a constructed State.
State& S() {
  static State s;
  return s;
}

// The missing answer of an entry that gives -5 / -6.
int Missing() { return S().loaded ? FM_ATM_NO_ENTRY : FM_ATM_NOT_LOADED; }

// The cast checks nothing: F must match the exported function's real signature. An unresolved
// entry comes back as a null function pointer, which the wrappers test before calling.
template <typename F>
F Fn(Entry e) {
  return reinterpret_cast<F>(S().entries[e]);
}

}  // namespace

void FmAtmSetLoader(const FmAtmLoader* loader) {
  State& s = S();
  // Drops all pointers from the previous loader before the new one is installed, so none can
  // outlive the library it came from.
  s = State{};
  // A loader with either function null is ignored as a whole, leaving the system pair that State{}
  // has just set.
  if (loader && loader->loadLibrary && loader->getProc) s.loader = *loader;
}

BOOL FmAtmLoad() {
  State& s = S();
  void* module = s.loader.loadLibrary(kLibrary);
  if (!module) return FALSE;
  typedef int (*IsUp)();
  // Asked before anything is recorded, so a rasteriser that answers 0 fills no entries. A library
  // without this entry passes the test.
  if (IsUp up = reinterpret_cast<IsUp>(s.loader.getProc(module, "ATMIsUp16")); up && up() == 0) return FALSE;
  s.loaded = true;
  // Names not found are stored as null and do not fail the load; only the wrapper concerned then
  // answers -5.
  for (int i = 0; i < E_Count; ++i) s.entries[i] = s.loader.getProc(module, kNames[i]);
  return TRUE;
}

BOOL FmAtmIsLoaded() { return S().loaded ? TRUE : FALSE; }

// Returns -6 when the library is not found and -5 when it lacks the entry. Failures are not
// remembered, so the next call tries again; a found pointer is reused until FmAtmSetLoader.
int FmAtmClient(int value) {
  State& s = S();
  if (!s.client) {
    void* module = s.loader.loadLibrary(kLibrary);
    if (!module) return FM_ATM_NOT_LOADED;
    s.client = s.loader.getProc(module, "ATMClient16");
    if (!s.client) return FM_ATM_NO_ENTRY;
  }
  return reinterpret_cast<int (*)(int)>(s.client)(value);
}

// Wrappers of entries without arguments.
#define FM_ATM_VOID(name, entry, missing)              \
  int name() {                                         \
    if (auto f = Fn<int (*)()>(entry)) return f();     \
    return missing;                                    \
  }

// The macro pastes Missing() in as text, so it is evaluated at each failing call and reflects the
// loaded flag at that moment.
FM_ATM_VOID(FmAtmBaseFillEnd, E_BaseFillEnd, Missing())
FM_ATM_VOID(FmAtmBeginFontChange, E_BeginFontChange, Missing())
FM_ATM_VOID(FmAtmClearAllForce, E_ClearAllForce, 0)
FM_ATM_VOID(FmAtmForceFontChange, E_ForceFontChange, Missing())
FM_ATM_VOID(FmAtmEndFontChange, E_EndFontChange, Missing())
FM_ATM_VOID(FmAtmFillClosePath, E_FillClosePath, Missing())
FM_ATM_VOID(FmAtmFillEnd, E_FillEnd, Missing())
FM_ATM_VOID(FmAtmForceCreate, E_ForceCreate, 0)
FM_ATM_VOID(FmAtmForceDefer, E_ForceDefer, 0)
FM_ATM_VOID(FmAtmForceExactWidth, E_ForceExactWidth, 0)
FM_ATM_VOID(FmAtmGetVersion, E_GetVersion, 0)
#undef FM_ATM_VOID

// Wrappers that pass their arguments on unchanged.
#define FM_ATM_CALL(entry, missing, type, ...)       \
  if (auto f = Fn<type>(entry)) return f(__VA_ARGS__); \
  return missing;

int FmAtmAddFont(LPCSTR menuName, WORD style, LPCSTR metricsPath, LPCSTR outlinePath) {
  // The commas of the function type lie inside parentheses, so the preprocessor takes it as one
  // argument; what follows it becomes the call's arguments.
  FM_ATM_CALL(E_AddFont, Missing(), int (*)(LPCSTR, WORD, LPCSTR, LPCSTR, int), menuName, style, metricsPath,
              outlinePath, 0)
}
int FmAtmAddFontTemp(LPCSTR menuName, WORD style, LPCSTR metricsPath, LPCSTR outlinePath) {
  // Same entry as FmAtmAddFont; only the last argument differs.
  FM_ATM_CALL(E_AddFont, Missing(), int (*)(LPCSTR, WORD, LPCSTR, LPCSTR, int), menuName, style, metricsPath,
              outlinePath, 1)
}
int FmAtmBBoxBaseXYShowText(HDC dc, int x, int y, int option, const RECT* rect, LPCSTR chars, int count,
                            const FmAtmMatrix* matrix, int mode, FmAtmBox* box) {
  // The entry takes twelve arguments to the wrapper's ten: a 0 goes in after count and another at
  // the end. When the entry is missing, *box is not written.
  FM_ATM_CALL(E_BBoxBaseXYShowText, 0,
              int (*)(HDC, int, int, int, const RECT*, LPCSTR, int, int, const FmAtmMatrix*, int, FmAtmBox*, int),
              dc, x, y, option, rect, chars, count, 0, matrix, mode, box, 0)
}
int FmAtmEnumDBFonts(FmAtmEnumProc proc, void* user, DWORD flags, DWORD reserved) {
  FM_ATM_CALL(E_EnumDBFonts, Missing(), int (*)(FmAtmEnumProc, void*, DWORD, DWORD), proc, user, flags, reserved)
}
int FmAtmEnumFonts(FmAtmEnumProc proc, void* user, DWORD flags) {
  FM_ATM_CALL(E_EnumFonts, Missing(), int (*)(FmAtmEnumProc, void*, DWORD), proc, user, flags)
}
int FmAtmEnumMMFonts(FmAtmEnumProc proc, void* user, DWORD flags, DWORD reserved) {
  FM_ATM_CALL(E_EnumMMFonts, Missing(), int (*)(FmAtmEnumProc, void*, DWORD, DWORD), proc, user, flags, reserved)
}
int FmAtmFillCurveTo(const FmAtmFixedPoint* c1, const FmAtmFixedPoint* c2, const FmAtmFixedPoint* end) {
  FM_ATM_CALL(E_FillCurveTo, Missing(),
              int (*)(const FmAtmFixedPoint*, const FmAtmFixedPoint*, const FmAtmFixedPoint*), c1, c2, end)
}
int FmAtmFillGetCharBBox(HDC dc, int code, FmAtmBox* box) {
  FM_ATM_CALL(E_FillGetCharBBox, Missing(), int (*)(HDC, int, FmAtmBox*, int), dc, code, box, 0)
}
int FmAtmFillLineTo(const FmAtmFixedPoint* point) {
  FM_ATM_CALL(E_FillLineTo, Missing(), int (*)(const FmAtmFixedPoint*), point)
}
int FmAtmFillMoveTo(const FmAtmFixedPoint* point) {
  FM_ATM_CALL(E_FillMoveTo, Missing(), int (*)(const FmAtmFixedPoint*), point)
}
int FmAtmFillStart(HDC dc) { FM_ATM_CALL(E_FillStart, Missing(), int (*)(HDC), dc) }
int FmAtmFontAvailable(LPCSTR face, int weight, BYTE italic, BYTE underline, BYTE strikeOut, BOOL* type1) {
  // A missing entry leaves *type1 unwritten, so check the result before reading it.
  FM_ATM_CALL(E_FontAvailable, 0, int (*)(LPCSTR, int, BYTE, BYTE, BYTE, BOOL*), face, weight, italic, underline,
              strikeOut, type1)
}
int FmAtmFontSelected(HDC dc) { FM_ATM_CALL(E_FontSelected, 0, int (*)(HDC), dc) }
LPSTR FmAtmGetBuildStr(LPSTR buffer, int size) {
  if (auto f = Fn<LPSTR (*)(LPSTR, int)>(E_GetBuildStr)) {
    // The entry's own return value is dropped; callers get their buffer back either way.
    f(buffer, size);
  } else if (buffer && size > 0) {
    // Needs room for the terminator, hence the test for a null buffer or a size of zero or less.
    buffer[0] = 0;
  }
  return buffer;
}
int FmAtmGetDBFontInfo(LPCSTR face, void* info, int size) {
  FM_ATM_CALL(E_GetDBFontInfo, Missing(), int (*)(LPCSTR, void*, int), face, info, size)
}
int FmAtmGetFontBBox(HDC dc, FmAtmBox* box) { FM_ATM_CALL(E_GetFontBBox, Missing(), int (*)(HDC, FmAtmBox*), dc, box) }
int FmAtmGetFontInfo(HDC dc, void* info, int size) {
  FM_ATM_CALL(E_GetFontInfo, Missing(), int (*)(HDC, void*, int), dc, info, size)
}
int FmAtmGetFontPaths(const void* font, int option, const void* font2, LPSTR paths) {
  FM_ATM_CALL(E_GetFontPaths, Missing(), int (*)(const void*, int, const void*, LPSTR), font, option, font2, paths)
}
int FmAtmGetFontType(LPCSTR face) { FM_ATM_CALL(E_GetFontType, Missing(), int (*)(LPCSTR), face) }
int FmAtmGetGlyphList(HDC dc, void* list, int size) {
  FM_ATM_CALL(E_GetGlyphList, Missing(), int (*)(HDC, void*, int), dc, list, size)
}
int FmAtmGetMenuName(LPCSTR face, LPSTR buffer, int size) {
  FM_ATM_CALL(E_GetMenuName, Missing(), int (*)(LPCSTR, LPSTR, int), face, buffer, size)
}
int FmAtmGetOutline(HDC dc, BYTE code, const FmAtmMatrix* matrix, FmAtmPathProc moveTo, FmAtmPathProc lineTo,
                    FmAtmPathProc curveTo, FmAtmPathProc closePath, void* user) {
  // With the entry missing, none of the callbacks runs.
  FM_ATM_CALL(E_GetOutline, Missing(),
              int (*)(HDC, BYTE, const FmAtmMatrix*, FmAtmPathProc, FmAtmPathProc, FmAtmPathProc, FmAtmPathProc,
                      void*),
              dc, code, matrix, moveTo, lineTo, curveTo, closePath, user)
}
int FmAtmGetPostScriptName(const void* font, int option, const void* font2, LPSTR name) {
  FM_ATM_CALL(E_GetPostScriptName, Missing(), int (*)(const void*, int, const void*, LPSTR), font, option, font2,
              name)
}
int FmAtmInstallSubstFont(LPCSTR face, LPCSTR substitute) {
  FM_ATM_CALL(E_InstallSubstFont, Missing(), int (*)(LPCSTR, LPCSTR), face, substitute)
}
int FmAtmMakePFM(LPCSTR source, LPCSTR target) { FM_ATM_CALL(E_MakePFM, Missing(), int (*)(LPCSTR, LPCSTR), source, target) }
int FmAtmMakePSS(LPCSTR source, LPCSTR target) { FM_ATM_CALL(E_MakePSS, Missing(), int (*)(LPCSTR, LPCSTR), source, target) }
int FmAtmMarkDC(HDC dc) { FM_ATM_CALL(E_MarkDC, Missing(), int (*)(HDC), dc) }
int FmAtmRemoveFont(LPCSTR menuName, WORD style) {
  FM_ATM_CALL(E_RemoveFont, Missing(), int (*)(LPCSTR, WORD), menuName, style)
}
int FmAtmRemoveSubstFont(LPCSTR face) { FM_ATM_CALL(E_RemoveSubstFont, Missing(), int (*)(LPCSTR), face) }
int FmAtmSelectEncoding(HDC dc, int encoding) {
  FM_ATM_CALL(E_SelectEncoding, Missing(), int (*)(HDC, int), dc, encoding)
}
int FmAtmSelectObject(HDC dc, HFONT font, int option, HFONT* previous) {
  // *previous is left as it was when the entry is missing.
  FM_ATM_CALL(E_SelectObject, Missing(), int (*)(HDC, HFONT, int, HFONT*), dc, font, option, previous)
}
// Here 0 may be the entry's own answer or mean it is missing; the caller can't tell which from the
// result alone.
int FmAtmSetDeferState(int state) { FM_ATM_CALL(E_SetDeferState, 0, int (*)(int), state) }
int FmAtmSetFlags(DWORD mask, DWORD flags) { FM_ATM_CALL(E_SetFlags, 0, int (*)(DWORD, DWORD), mask, flags) }
int FmAtmSetSubstState(int state) { FM_ATM_CALL(E_SetSubstState, 0, int (*)(int), state) }
int FmAtmXYShowText(HDC dc, int x, int y, LPCSTR chars, int count) {
  FM_ATM_CALL(E_XYShowText, 0, int (*)(HDC, int, int, LPCSTR, int), dc, x, y, chars, count)
}
