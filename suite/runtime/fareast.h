// Far-East text support.  At library start the system's language is read
// (Japanese, Traditional Chinese or Korean) and, for those, the installed font
// that serves its double-byte character set is looked up.  The text controls
// then ask for the language, its character set and the font, and place the
// input method's composition window.  On any other system every call answers
// at once and changes nothing.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/wingdifont.h"

// Language kinds.
#define FE_LANG_NONE 9
#define FE_LANG_JAPANESE 17
#define FE_LANG_TCHINESE 4
#define FE_LANG_KOREAN 18

// Where the input method puts its composition window.
struct FeCompositionForm {
  DWORD style;
  POINT position;
  RECT area;
};

// A text control's input-method record: a value, the window that owns the
// input method, a spare word, then the composition-window form.
struct FeImeRecord {
  DWORD value;
  HWND window;
  DWORD reserved;
  FeCompositionForm form;
};

// The window system and font services this module needs, filled at library
// start.  An unset entry does nothing: no fonts, message results 0, FALSE.
struct FeHooks {
  // Calls proc for every font family of the screen.
  int (*enumScreenFontFamilies)(FONTENUMPROCA proc, LPARAM data);
  LRESULT (*sendMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT (*sendDlgItemMessage)(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL (*setCaretPos)(int x, int y);
  BOOL (*getCharWidth)(HDC dc, UINT first, UINT last, INT* widths);
};
void FeSetHooks(const FeHooks* hooks);  // copied; null clears
const FeHooks& FeGetHooks();

// Detects the language and, for a Far-East one, looks up its font.  Every
// call starts afresh; the library start calls it once.  Returns 1.
BOOL FeInit();
// The language kind from [intl] of the system profile: "sLanguage" (any case)
// jpn with "iCountry" 81, cht with 886, kor with 82; FE_LANG_NONE otherwise.
// Without an "sLanguage" the program's code page decides: 932 Japanese, 936
// and 950 Chinese, 949 Korean.
int FeDetectLanguage();
// 128, 136 (134 under the simplified page 936) or 129 for the language found
// by FeInit; 0 for none.
int FeGetCharset();
BOOL FeIsFarEast();
BOOL FeIsJapanese();
BOOL FeIsChinese();
BOOL FeIsKorean();
// 1 for the double-byte character sets 128, 129, 134 and 136 (low byte).
BOOL FeIsDbcsCharset(UINT charset);
BOOL FeIsDbcsCharsetFont(const LOGFONTA* font);
// Without a Far-East language *out is the set's low byte; with one, 0xFCFC
// for a double-byte set and left alone otherwise.  Returns 1.
BOOL FeMapCharset(UINT charset, UINT* out);
// With a Far-East language copies the font found (outSize bytes with the
// terminator, cut when longer).  Returns 1.
BOOL FeGetDbcsFontName(LPSTR out, DWORD outSize);
// With a Far-East language stores the value and returns 0 when the record has
// no window, else 1; without one returns 1.
BOOL FeStoreImeValue(FeImeRecord* record, DWORD value);
// Moves the caret, then FeSetImePos.
LRESULT FeSetCaretPos(FeImeRecord* record, int x, int y);
// On Japanese and Korean systems forces the composition window to (x, y) and
// returns the input method's answer; 1 elsewhere.
LRESULT FeSetImePos(FeImeRecord* record, int x, int y);
// On Japanese and Korean systems hands the font to the input method's
// composition window; 1 elsewhere.
LRESULT FeSetImeFont(FeImeRecord* record, const LOGFONTA* font);
// The same with a font of the given height made here.
LRESULT FeSetImeFontHeight(FeImeRecord* record, LONG height);
// With a Far-East language deletes every entry of the combo box that begins
// with "@" (vertical-writing faces) and selects again the first entry that
// begins with the text of the old selection (none when there is no such
// entry).  Returns 1.
BOOL FeFilterVerticalFonts(HWND dialog, int comboId);
// The platform's character widths.
BOOL FeGetCharWidth(HDC dc, UINT first, UINT last, INT* widths);
