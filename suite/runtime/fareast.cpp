/*
 * Finds out which Far-East language the system uses and keeps it, with the name of a font that
 * serves it, in file-level state that the later calls read. FeSetHooks has to come before FeInit,
 * because the font search runs through a hook; FeInit then stores the language kind first and lets
 * CollectFont filter the enumerated families by it. The input-method calls act on a record the
 * caller owns, while the combo-box filter works by dialog-item messages. The state has no lock, so
 * it must not be set up again while another thread uses these calls.
 */
#include "suite/runtime/fareast.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "platform/kernel/lstr.h"
#include "platform/kernel/profile.h"

namespace {

// Character sets of the platform.
constexpr UINT kShiftJis = 128, kHangeul = 129, kGb2312 = 134, kBig5 = 136;

// Messages of the window system used here.
constexpr UINT kImeControl = 0x283;
constexpr WPARAM kImeSetCompositionFont = 0x0A;
constexpr WPARAM kImeSetCompositionWindow = 0x0C;
constexpr DWORD kForcePosition = 0x20, kPoint = 0x02;
constexpr UINT kCbDeleteString = 0x144, kCbGetCount = 0x146, kCbGetCurSel = 0x147, kCbGetLbText = 0x148,
               kCbGetLbTextLen = 0x149, kCbSetCurSel = 0x14E;

// The faces preferred for each language: the Japanese one by its Shift-JIS
// bytes; the other languages name a face no system has, so the last font of
// the character set met wins.
const char kJapaneseFace[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";
const char kNoPreferredFace[] = "!!!!!TEMP LOOK UP";

FeHooks g_hooks = {};
// Calls made before FeInit see this value and act as on a system without a Far-East language.
int g_kind = FE_LANG_NONE;
char g_fontName[LF_FACESIZE] = "";

int CharsetOf(int kind) {
  switch (kind) {
    case FE_LANG_JAPANESE: return kShiftJis;
    // The Chinese of the simplified page reads its GB2312 faces.
    case FE_LANG_TCHINESE: return GetACP() == 936 ? kGb2312 : kBig5;
    case FE_LANG_KOREAN: return kHangeul;
    default: return 0;
  }
}

// Chinese is left out, so the position and font calls below return 1 for it without sending a
// message.
bool ImeServesPosition() { return g_kind == FE_LANG_JAPANESE || g_kind == FE_LANG_KOREAN; }

LRESULT Send(HWND w, UINT m, WPARAM wp, LPARAM lp) { return g_hooks.sendMessage ? g_hooks.sendMessage(w, m, wp, lp) : 0; }

// Without the hook the 0 reads as an empty entry and a count of 0, so the loops in
// FeFilterVerticalFonts do not run.
LRESULT SendItem(HWND d, int id, UINT m, WPARAM wp, LPARAM lp) {
  return g_hooks.sendDlgItemMessage ? g_hooks.sendDlgItemMessage(d, id, m, wp, lp) : 0;
}

// The text of a combo-box entry, or false.
bool EntryText(HWND dialog, int id, LRESULT index, std::string* text) {
  LRESULT len = SendItem(dialog, id, kCbGetLbTextLen, WPARAM(index), 0);
  if (len < 0) return false;
  std::string buf(size_t(len) + 1, '\0');
  LRESULT got = SendItem(dialog, id, kCbGetLbText, WPARAM(index), LPARAM(buf.data()));
  if (got < 0) return false;
  // Drops the extra byte for the terminator, so that size() is the true text length; the prefix
  // comparison in FeFilterVerticalFonts relies on that.
  buf.resize(std::strlen(buf.c_str()));
  *text = buf;
  return true;
}

// Returning 1 goes on with the enumeration and 0 ends it. Each accepted font overwrites the one
// before, so the last stays unless the preferred face is met and stops the search.
int CollectFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM) {
  // Raster fonts and the "@" faces for vertical writing are passed over.
  if (!font || (fontType & RASTER_FONTTYPE) || font->lfFaceName[0] == '@') return 1;
  UINT cs = font->lfCharSet;
  UINT want = UINT(CharsetOf(g_kind));
  // A Chinese system whose code page is not 936 wants set 136 but takes 134 as well; under 936
  // only 134 passes.
  if (cs != want && !(g_kind == FE_LANG_TCHINESE && cs == kGb2312)) return 1;
  std::strncpy(g_fontName, font->lfFaceName, sizeof g_fontName - 1);
  g_fontName[sizeof g_fontName - 1] = '\0';
  const char* preferred = g_kind == FE_LANG_JAPANESE ? kJapaneseFace : kNoPreferredFace;
  return std::strcmp(g_fontName, preferred) != 0;
}

}  // namespace

void FeSetHooks(const FeHooks* hooks) { g_hooks = hooks ? *hooks : FeHooks{}; }
const FeHooks& FeGetHooks() { return g_hooks; }

BOOL FeInit() {
  // The kind must be set before the enumeration, since CollectFont reads it; clearing the name
  // keeps a font of an earlier start from surviving when nothing matches.
  g_kind = FeDetectLanguage();
  g_fontName[0] = '\0';
  if (FeIsFarEast() && g_hooks.enumScreenFontFamilies) g_hooks.enumScreenFontFamilies(CollectFont, 0);
  return 1;
}

int FeDetectLanguage() {
  char lang[30];
  // The default text marks an absent key. Any other answer, an unknown language included, skips
  // the code page test: "enu" gives no Far-East kind even under page 932.
  GetProfileStringA("intl", "sLanguage", "not found", lang, sizeof lang);
  if (std::strcmp(lang, "not found") == 0) {
    // No language set in the profile: the code page of the user's locale
    // tells (both Chinese pages are the Chinese kind).
    switch (GetACP()) {
      case 932: return FE_LANG_JAPANESE;
      case 936:
      case 950: return FE_LANG_TCHINESE;
      case 949: return FE_LANG_KOREAN;
      default: return FE_LANG_NONE;
    }
  }
  // An absent country becomes -1, which matches none of the pairs; language and country must
  // agree.
  INT country = INT(GetProfileIntA("intl", "iCountry", -1));
  if (strcasecmp(lang, "jpn") == 0 && country == 81) return FE_LANG_JAPANESE;
  if (strcasecmp(lang, "cht") == 0 && country == 886) return FE_LANG_TCHINESE;
  if (strcasecmp(lang, "kor") == 0 && country == 82) return FE_LANG_KOREAN;
  return FE_LANG_NONE;
}

int FeGetCharset() { return CharsetOf(g_kind); }

BOOL FeIsFarEast() { return g_kind == FE_LANG_JAPANESE || g_kind == FE_LANG_TCHINESE || g_kind == FE_LANG_KOREAN; }
BOOL FeIsJapanese() { return g_kind == FE_LANG_JAPANESE; }
BOOL FeIsChinese() { return g_kind == FE_LANG_TCHINESE; }
BOOL FeIsKorean() { return g_kind == FE_LANG_KOREAN; }

BOOL FeIsDbcsCharset(UINT charset) {
  // Higher bits are ignored: 0x180 is cut to 0x80, which is 128 and counts as double-byte.
  UINT cs = charset & 0xFF;
  return cs == kShiftJis || cs == kHangeul || cs == kGb2312 || cs == kBig5;
}

BOOL FeIsDbcsCharsetFont(const LOGFONTA* font) { return font && FeIsDbcsCharset(font->lfCharSet); }

// With a Far-East language a single-byte set leaves *out alone, so the caller must give it a value
// beforehand.
BOOL FeMapCharset(UINT charset, UINT* out) {
  if (!out) return 1;
  if (!FeIsFarEast()) *out = charset & 0xFF;
  else if (FeIsDbcsCharset(charset)) *out = 0xFCFC;
  return 1;
}

BOOL FeGetDbcsFontName(LPSTR out, DWORD outSize) {
  if (FeIsFarEast() && out && outSize) {
    std::strncpy(out, g_fontName, outSize - 1);
    out[outSize - 1] = '\0';
  }
  return 1;
}

BOOL FeStoreImeValue(FeImeRecord* record, DWORD value) {
  if (!FeIsFarEast() || !record) return 1;
  record->value = value;
  return record->window != nullptr;
}

// The caret moves on every system that has the hook, even where the input method is not told.
LRESULT FeSetCaretPos(FeImeRecord* record, int x, int y) {
  if (g_hooks.setCaretPos) g_hooks.setCaretPos(x, y);
  return FeSetImePos(record, x, y);
}

LRESULT FeSetImePos(FeImeRecord* record, int x, int y) {
  if (!ImeServesPosition() || !record) return 1;
  // The form is filled inside the caller's record, because the message carries a pointer to it;
  // its area is left as it was.
  record->form.style = kForcePosition | kPoint;
  record->form.position.x = x;
  record->form.position.y = y;
  return Send(record->window, kImeControl, kImeSetCompositionWindow, LPARAM(&record->form));
}

LRESULT FeSetImeFont(FeImeRecord* record, const LOGFONTA* font) {
  if (!ImeServesPosition() || !record) return 1;
  return Send(record->window, kImeControl, kImeSetCompositionFont, LPARAM(font));
}

LRESULT FeSetImeFontHeight(FeImeRecord* record, LONG height) {
  LOGFONTA font = {};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = BYTE(kShiftJis);
  font.lfOutPrecision = 6;
  font.lfQuality = PROOF_QUALITY;
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_MODERN;
  return FeSetImeFont(record, &font);
}

BOOL FeFilterVerticalFonts(HWND dialog, int comboId) {
  if (!FeIsFarEast()) return 1;
  std::string selected;
  LRESULT sel = SendItem(dialog, comboId, kCbGetCurSel, 0, 0);
  bool hadSelection = sel >= 0 && EntryText(dialog, comboId, sel, &selected);
  LRESULT count = SendItem(dialog, comboId, kCbGetCount, 0, 0);
  // Runs from the end, because a deletion shifts the later entries down; going forward would skip
  // the entry after each deleted one.
  for (LRESULT i = count; i-- > 0;) {
    std::string text;
    if (EntryText(dialog, comboId, i, &text) && !text.empty() && text[0] == '@')
      SendItem(dialog, comboId, kCbDeleteString, WPARAM(i), 0);
  }
  if (!hadSelection) return 1;
  LRESULT found = -1;
  // The deletions changed the count and the indexes, so the old selection is looked up by text.
  // The match is by prefix: "Arial" also accepts "Arial Black" if that comes first.
  count = SendItem(dialog, comboId, kCbGetCount, 0, 0);
  for (LRESULT i = 0; i < count && found < 0; ++i) {
    std::string text;
    if (EntryText(dialog, comboId, i, &text) && text.size() >= selected.size() &&
        strncasecmp(text.c_str(), selected.c_str(), selected.size()) == 0)
      found = i;
  }
  // When nothing matched, index -1 clears the selection.
  SendItem(dialog, comboId, kCbSetCurSel, WPARAM(found), 0);
  return 1;
}

BOOL FeGetCharWidth(HDC dc, UINT first, UINT last, INT* widths) {
  return g_hooks.getCharWidth ? g_hooks.getCharWidth(dc, first, last, widths) : FALSE;
}
