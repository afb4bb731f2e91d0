/*
 * Keeps the list of installed font faces and answers lookups by index, name, style and configured
 * mapping. The records lie in one growing handle-memory block reached through Records(), which
 * treats a block from an earlier memory generation as an empty list. A refresh marks the records
 * pending, feeds the enumerated TrueType and Type 1 fonts to FmFaceAdd, which merges or appends
 * and confirms, and then tests what is still pending with GDI. Records aren't removed singly, so
 * an index stays good until the list is cleared. Printer faces are a separate pass that needs a
 * list already there.
 */
#include "fontman/fmfaces.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmmatch.h"
#include "fontman/fmintern.h"
#include "fontman/type1.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/profile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/rtstring.h"

int g_fmDefaultFace = -1;
// 0x40 is the bit FmStyleBitOfWeight gives for weight 400 upright. The default face of -1 above
// means none and makes FmFaceRecordAt fail.
DWORD g_fmDefaultStyle = 0x40;

namespace {

const UINT kListedFirst = 25248, kListedLast = 25324;
// Style texts are numbered by bit: bit 6, which is 0x40, is 25098 + 6 = 25104, the same text as
// the one for no single style.
const UINT kStyleTextFirst = 25098, kStyleTextNone = 25104;
const DWORD kStyleBits = 0x3FFFF;

// A record that is both text and symbol is counted in textCount and in symbolCount, so the two can
// add up to more than count.
struct FaceList {
  HmHandle block = 0;
  int count = 0;
  int textCount = 0;
  int symbolCount = 0;
  char fontsDir[128] = {};
  BOOL ttfOptimization = TRUE;
  DWORD generation = 0;  // the handle memory generation the block belongs to
};

FaceList& L() {
  static FaceList list;
  return list;
}

// The pointer is good only until FmFaceAdd enlarges the block, so it is fetched anew and not kept.
// A stale block is forgotten without being freed, because its handle belongs to an earlier
// generation.
FmFaceRecord* Records() {
  FaceList& l = L();
  if (!l.block || l.generation != HmGeneration()) {
    l.block = 0;
    l.count = l.textCount = l.symbolCount = 0;
    return nullptr;
  }
  return static_cast<FmFaceRecord*>(HmLock(l.block, 0));
}

void CopyName(char* dest, size_t size, LPCSTR src) {
  std::strncpy(dest, src ? src : "", size - 1);
  dest[size - 1] = 0;
}

// Whether the name begins with one of the names of the resource list.
bool IsListedName(LPCSTR name) {
  for (UINT id = kListedFirst; id <= kListedLast; ++id) {
    LPCSTR listed = RtLoadString(id);
    size_t n = listed ? std::strlen(listed) : 0;
    if (n > 0 && strncasecmp(name, listed, n) == 0) return true;
  }
  return false;
}

DWORD LowestBit(DWORD mask) { return mask & (~mask + 1); }

void FillInfo(const FmFaceRecord& r, int index, FaceInfo* info) {
  std::memset(info, 0, sizeof *info);
  CopyName(info->faceName, sizeof info->faceName, r.name);
  info->faceIndex = index;
  info->styleMask = r.styleMask;
  info->kind = r.kind;
  if (r.flags & FM_FR_SYMBOL) info->flags |= FM_FI_SYMBOL;
  if (r.flags & FM_FR_TEXT) info->flags |= FM_FI_TEXT;
  if (r.flags & FM_FR_PRINTER) info->flags |= FM_FI_PRINTER;
  if (r.flags & FM_FR_LISTED) info->flags |= FM_FI_LISTED;
  if (r.state == FM_STATE_CONFIRMED) info->flags |= FM_FI_CONFIRMED;
}

// Collecting the styles of one face.
struct StyleScan {
  DWORD mask = 0;
  BYTE charSet = ANSI_CHARSET;
  bool trueType = false;
};

// Styles add up in the mask over the calls, while the character set is that of the style seen
// last. Returning 1 goes on with the enumeration.
int CALLBACK_CollectStyle(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
  auto* scan = reinterpret_cast<StyleScan*>(data);
  scan->mask |= FmStyleBitOfWeight(lf->lfWeight, lf->lfItalic != 0);
  scan->charSet = lf->lfCharSet;
  return 1;
}

struct FamilyScan {
  std::vector<LOGFONTA> fonts;
  std::vector<DWORD> types;
};

int CALLBACK_CollectFamily(const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
  auto* scan = reinterpret_cast<FamilyScan*>(data);
  scan->fonts.push_back(*lf);
  scan->types.push_back(type);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The list

DWORD FmStyleBitOfWeight(int weight, BOOL italic) {
  // Weight 700 italic is bit 2 * 6 + 1 = 13, or 0x2000. Weights of 900 and above share bits 16 and
  // 17, and a weight below 100 gives 0x1 whether italic or not.
  if (weight < 100) return 0x1;
  int k = weight / 100;
  if (k > 9) k = 9;
  return 1u << (2 * (k - 1) + (italic ? 1 : 0));
}

bool FmFaceRecordAt(int index, FmFaceRecord* out) {
  FmFaceRecord* r = Records();
  if (!r || index < 0 || index >= L().count) return false;
  *out = r[index];
  return true;
}

void FmFacesClear(LPCSTR fontsDir) {
  FmFacesFree();
  CopyName(L().fontsDir, sizeof L().fontsDir, fontsDir);
}

bool FmFacesFree() {
  FaceList& l = L();
  bool ok = true;
  if (l.block && l.generation == HmGeneration()) ok = HmFree(l.block) != 0;
  l.block = 0;
  l.count = l.textCount = l.symbolCount = 0;
  return ok;
}

void FmFacesReadOptimization() { L().ttfOptimization = CfgGetTTFOptimization(); }

// Merges the face into the record of the same name, or appends one. Either way the record takes
// the given state, which is how a refresh turns pending faces into confirmed ones.
bool FmFaceAdd(LPCSTR name, LPCSTR alias, DWORD styleMask, bool symbol, bool farEast, bool printer, DWORD kind,
               DWORD state) {
  FaceList& l = L();
  FmFaceRecord rec{};
  CopyName(rec.name, sizeof rec.name, name);
  CopyName(rec.alias, sizeof rec.alias, alias);
  rec.styleMask = styleMask & kStyleBits;
  rec.kind = kind;
  rec.state = state;
  rec.flags = (symbol ? FM_FR_SYMBOL : FM_FR_TEXT) | (farEast ? FM_FR_FAREAST : 0) | (printer ? FM_FR_PRINTER : 0);
  if (IsListedName(rec.name)) rec.flags |= FM_FR_LISTED;

  FmFaceRecord* r = Records();
  for (int i = 0; r && i < l.count; ++i) {
    // The exclusive or is non-zero when just one of the two is a printer face, so a printer and a
    // display face of one name stay separate records.
    if (strcasecmp(r[i].name, rec.name) != 0 || ((r[i].flags ^ rec.flags) & FM_FR_PRINTER)) continue;
    // The counters move only when a flag is new, which keeps repeated refreshes from counting a
    // face twice.
    if ((rec.flags & FM_FR_TEXT) && !(r[i].flags & FM_FR_TEXT)) {
      r[i].flags |= FM_FR_TEXT;
      ++l.textCount;
    }
    if ((rec.flags & FM_FR_SYMBOL) && !(r[i].flags & FM_FR_SYMBOL)) {
      r[i].flags |= FM_FR_SYMBOL;
      ++l.symbolCount;
    }
    r[i].flags |= rec.flags & FM_FR_FAREAST;
    // Type 1 wins over GDI in whichever order they come: it takes the record over and adds its
    // styles, while a later GDI add changes neither its kind nor its style mask.
    if (kind == FM_KIND_TYPE1) {
      r[i].kind = FM_KIND_TYPE1;
      r[i].styleMask |= rec.styleMask;
    } else if (kind == FM_KIND_GDI && r[i].kind != FM_KIND_TYPE1 && r[i].kind != FM_KIND_GDI) {
      r[i].kind = FM_KIND_GDI;
    }
    r[i].state = state;
    return true;
  }

  DWORD bytes = static_cast<DWORD>(sizeof(FmFaceRecord) * (l.count + 1));
  // The list grows by one record at a time, and the old handle is kept until the new one is known
  // to be good. Records() has already dropped a stale handle, so a fresh block is allocated in
  // that case.
  HmHandle grown = l.block ? HmReAlloc(l.block, bytes, 0) : HmAlloc(1, 0, bytes);
  if (!grown) return false;
  l.block = grown;
  // Without this stamp Records() would throw the new block away. The pointer is then fetched again
  // because the block may have moved.
  l.generation = HmGeneration();
  r = static_cast<FmFaceRecord*>(HmLock(l.block, 0));
  r[l.count++] = rec;
  if (rec.flags & FM_FR_TEXT) ++l.textCount;
  else ++l.symbolCount;
  return true;
}

// Option 0 takes TrueType fonts as display faces, another value takes device fonts that aren't
// TrueType as printer faces. A failed add is remembered, but the remaining families are still
// tried.
bool FmFacesEnumerate(HDC dc, int option) {
  FamilyScan families;
  EnumFontsA(dc, nullptr, CALLBACK_CollectFamily, reinterpret_cast<LPARAM>(&families));
  bool ok = true;
  for (size_t i = 0; i < families.fonts.size(); ++i) {
    const LOGFONTA& lf = families.fonts[i];
    DWORD type = families.types[i];
    bool trueType = (type & TRUETYPE_FONTTYPE) && !(type & RASTER_FONTTYPE);
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    if (option == 0) {
      if (!trueType) continue;
    } else {
      if (trueType || !(type & DEVICE_FONTTYPE)) continue;
    }
    StyleScan scan;
    EnumFontsA(dc, name, CALLBACK_CollectStyle, reinterpret_cast<LPARAM>(&scan));
    if (!scan.mask) continue;
    bool symbol = scan.charSet == SYMBOL_CHARSET;
    bool farEast = scan.charSet == 128;
    bool printer = option != 0;
    if (!FmFaceAdd(name, "", scan.mask, symbol, farEast, printer, FM_KIND_GDI, FM_STATE_CONFIRMED)) ok = false;
    // The second add finds the record just made and sets its text flag, so a symbol face can be
    // listed both ways.
    if (symbol && !FmFaceAdd(name, "", scan.mask, false, farEast, printer, FM_KIND_GDI, FM_STATE_CONFIRMED)) ok = false;
  }
  return ok;
}

bool FmFacesAddType1(HDC dc) {
  if (!FmAtmLoad()) return true;
  FamilyScan families;
  EnumFontFamiliesA(dc, nullptr, CALLBACK_CollectFamily, reinterpret_cast<LPARAM>(&families));
  bool ok = true;
  for (size_t i = 0; i < families.fonts.size(); ++i) {
    if (families.types[i] & RASTER_FONTTYPE) continue;
    const LOGFONTA& family = families.fonts[i];
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, family.lfFaceName, LF_FACESIZE);
    bool symbol = family.lfCharSet == SYMBOL_CHARSET || (family.lfPitchAndFamily & 0xF0) == FF_DECORATIVE;
    FamilyScan styles;
    EnumFontFamiliesA(dc, name, CALLBACK_CollectFamily, reinterpret_cast<LPARAM>(&styles));
    DWORD mask = 0;
    for (size_t s = 0; s < styles.fonts.size(); ++s) {
      const LOGFONTA& lf = styles.fonts[s];
      if (!(styles.types[s] & DEVICE_FONTTYPE)) continue;
      if (lf.lfWeight < 100 || lf.lfWeight > 900 || lf.lfWeight % 100) continue;
      BOOL type1 = FALSE;
      if (FmAtmFontAvailable(name, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, &type1) && type1)
        mask |= FmStyleBitOfWeight(lf.lfWeight, lf.lfItalic != 0);
    }
    if (!mask) continue;
    if (!FmFaceAdd(name, "", mask, symbol, false, false, FM_KIND_TYPE1, FM_STATE_CONFIRMED)) ok = false;
    if (symbol && !FmFaceAdd(name, "", mask, false, false, false, FM_KIND_TYPE1, FM_STATE_CONFIRMED)) ok = false;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Queries

int FmGetFaceCount() { return Records() ? L().count : 0; }
int FmGetTextFaceCount() { return Records() ? L().textCount : 0; }
int FmGetSymbolFaceCount() { return Records() ? L().symbolCount : 0; }

BOOL FmGetFaceAlias(int index, LPSTR buffer, int size) {
  FmFaceRecord r;
  if (!buffer || size <= 0 || !FmFaceRecordAt(index, &r)) return FALSE;
  CopyName(buffer, static_cast<size_t>(size < 16 ? size : 16), r.alias);
  return TRUE;
}

BOOL FmForEachFace(FmFaceProc proc, void* user, BOOL symbol) {
  if (!proc) return FALSE;
  int n = FmGetFaceCount();
  // Each record is fetched afresh by index, so the callback may let the block move; if the list
  // shrinks meanwhile the answer is FALSE. A callback returning 0 ends the walk with TRUE.
  for (int i = 0; i < n; ++i) {
    FmFaceRecord r;
    if (!FmFaceRecordAt(i, &r)) return FALSE;
    if (!(r.flags & (symbol ? FM_FR_SYMBOL : FM_FR_TEXT))) continue;
    FaceInfo info;
    FillInfo(r, i, &info);
    if (!proc(&info, user)) break;
  }
  return TRUE;
}

// Installed faces; slot faces are answered by the slot table.
BOOL FmGetInstalledFaceInfo(int index, FaceInfo* info) {
  FmFaceRecord r;
  if (!info || !FmFaceRecordAt(index, &r)) return FALSE;
  FillInfo(r, index, info);
  return TRUE;
}

int FmFindFaceExact(LPCSTR name) {
  if (!name) return -1;
  FmFaceRecord* r = Records();
  for (int i = 0; r && i < L().count; ++i)
    if (std::strncmp(r[i].name, name, sizeof r[i].name) == 0) return i;
  return -1;
}

int FmFindFaceStyle(LPCSTR name, DWORD style) {
  if (!name) return -1;
  DWORD bit = style & kStyleBits;
  // `bit & (bit - 1)` is zero only for a single bit or none, so 0x40 passes and 0xC0 is refused,
  // as are an empty style and the bits above 0x8000.
  if (bit == 0 || bit > 0x8000 || (bit & (bit - 1))) return -1;
  FmFaceRecord* r = Records();
  for (int i = 0; r && i < L().count; ++i)
    if (strcasecmp(r[i].name, name) == 0) return (r[i].styleMask & bit) ? i : -1;
  return -1;
}

BOOL FmIsFarEastFace(int index) {
  FmFaceRecord r;
  return FmFaceRecordAt(index, &r) && (r.flags & FM_FR_FAREAST) ? TRUE : FALSE;
}

// Toggles the leading '@': "Abc" looks for "@Abc" and the other way round, and the given index
// comes back when there is no such partner.
int FmVerticalFace(int index) {
  FmFaceRecord r;
  if (!FmFaceRecordAt(index, &r)) return index;
  char other[40];
  if (r.name[0] == '@') CopyName(other, sizeof other, r.name + 1);
  else {
    other[0] = '@';
    CopyName(other + 1, sizeof other - 1, r.name);
  }
  int found = FmFindFaceExact(other);
  return found >= 0 ? found : index;
}

DWORD FmAdjustStyleToFace(int faceIndex, DWORD style) {
  // Bits outside the style field pass through untouched. A requested 0x2000 on a face with mask
  // 0x1040 becomes 0x40; with mask 0x3000 a requested 0x40 becomes 0x1000, the lowest style there
  // is.
  DWORD bits = style & kStyleBits;
  DWORD rest = style & ~kStyleBits;
  if (bits & (bits - 1)) bits = LowestBit(bits);
  FmFaceRecord r;
  if (!FmFaceRecordAt(faceIndex, &r)) return rest | bits;
  if (bits && (r.styleMask & bits)) return rest | bits;
  if (r.styleMask & 0x40) return rest | 0x40;
  DWORD lowest = LowestBit(r.styleMask & 0xFFFF);
  return rest | (lowest ? lowest : bits);
}

BOOL FmParseFaceSpec(LPCSTR name, FaceInfo* info, BOOL* notFound) {
  if (!info) return FALSE;
  int index = FmFindFaceExact(name);
  if (notFound) *notFound = index < 0;
  if (index < 0) index = g_fmDefaultFace;
  return FmGetInstalledFaceInfo(index, info);
}

namespace {

// The style text of a style word: the text of its single style bit; 0x40
// and anything else give the regular text.
LPCSTR StyleText(DWORD style) {
  DWORD bits = style & kStyleBits;
  if (bits && !(bits & (bits - 1)) && bits != 0x40) {
    int n = 0;
    while (!(bits & (1u << n))) ++n;
    return RtLoadString(kStyleTextFirst + n);
  }
  return RtLoadString(kStyleTextNone);
}

// Splits at tab, comma or blank; leading separators are skipped.
std::vector<std::string> Fields(LPCSTR value) {
  std::vector<std::string> out;
  std::string cur;
  bool in = false;
  for (LPCSTR p = value;; ++p) {
    char c = *p;
    // The final zero counts as a separator, so the last field is stored too. A row of separators
    // makes no empty field: "a, b" gives two.
    bool sep = c == 0 || c == '\t' || c == ',' || c == ' ';
    if (!sep) {
      cur += c;
      in = true;
    } else if (in) {
      out.push_back(cur);
      cur.clear();
      in = false;
    }
    if (!c) break;
  }
  return out;
}

}  // namespace

BOOL FmGetFaceDisplayName(FmFaceDisplayRequest* q) {
  FmFaceRecord r;
  if (!q || !FmFaceRecordAt(q->faceIndex, &r)) return FALSE;
  if (q->name && q->nameSize > 0) CopyName(q->name, static_cast<size_t>(q->nameSize), r.name);
  if ((q->residentName && q->residentSize > 0) || q->resident) {
    std::string key = std::string(r.name) + StyleText(q->style);
    char value[256] = {};
    int n = CfgGetPSResidentFont(key.c_str(), value, sizeof value);
    std::vector<std::string> f = n > 0 ? Fields(value) : std::vector<std::string>{};
    if (q->residentName && q->residentSize > 0)
      CopyName(q->residentName, static_cast<size_t>(q->residentSize), f.empty() ? "" : f[0].c_str());
    // A single field means resident; a second field decides by its number, so "abc" and "abc 1"
    // are resident and "abc 0" isn't.
    if (q->resident) *q->resident = !f.empty() && (f.size() < 2 || std::atoi(f[1].c_str()) != 0);
  }
  return TRUE;
}

BOOL FmGetFontMap(LPCSTR face, DWORD styleMask, int* faceIndex, DWORD* style, int* number, BOOL* defaulted) {
  if (!face) return FALSE;
  char value[256] = {};
  std::vector<std::string> f = CfgGetFontMap(face, value, sizeof value) > 0 ? Fields(value) : std::vector<std::string>{};
  int index = -1;
  if (!f.empty()) {
    // The mapping counts only if its target is a confirmed face; a pending one falls back to the
    // default face as if no mapping existed.
    FmFaceRecord* r = Records();
    for (int i = 0; r && i < L().count && index < 0; ++i)
      if (strcasecmp(r[i].name, f[0].c_str()) == 0 && r[i].state == FM_STATE_CONFIRMED) index = i;
  }
  if (index >= 0) {
    if (faceIndex) *faceIndex = index;
    if (style) *style = styleMask;
    // Fields 1 to 4 belong to weights 400 and 700, upright then italic. For "abc 900 950" a style
    // of 0x80 takes field 2, or 950. *number stays as it was for another style or a missing field.
    int which = -1;
    switch (styleMask & kStyleBits) {
      case 0x40: which = 1; break;
      case 0x80: which = 2; break;
      case 0x1000: which = 3; break;
      case 0x2000: which = 4; break;
      default: break;
    }
    if (number && which > 0 && static_cast<size_t>(which) < f.size()) *number = std::atoi(f[which].c_str());
    if (defaulted) *defaulted = FALSE;
  } else {
    if (faceIndex) *faceIndex = g_fmDefaultFace;
    if (style) *style = g_fmDefaultStyle;
    if (number) *number = 1000;
    if (defaulted) *defaulted = TRUE;
  }
  return TRUE;
}

BOOL FmGetMappedFaceName(LPCSTR face, LPSTR buffer, int size) {
  if (!face || !buffer || size <= 0) return FALSE;
  char value[256] = {};
  if (CfgGetFontMap(face, value, sizeof value) <= 0) return FALSE;
  LPCSTR p = value;
  while (*p == ' ' || *p == '\t') ++p;
  int n = 0;
  while (p[n] && p[n] != '\t' && p[n] != ' ' && p[n] != ',' && n < size - 1) {
    buffer[n] = p[n];
    ++n;
  }
  buffer[n] = 0;
  return n > 0;
}

namespace {
int CALLBACK_FirstFace(const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) {
  *reinterpret_cast<LOGFONTA*>(data) = *lf;
  return 0;
}
}  // namespace

BOOL FmFindEnumeratedFace(LPCSTR face, LPSTR buffer, int size, DWORD* styleMask) {
  if (!face || !*face) return FALSE;
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return FALSE;
  // Starts zeroed so that an empty name afterwards shows that nothing was enumerated.
  LOGFONTA found{};
  EnumFontFamiliesA(dc, face, CALLBACK_FirstFace, reinterpret_cast<LPARAM>(&found));
  DeleteDC(dc);
  if (!found.lfFaceName[0]) return FALSE;
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, found.lfFaceName, LF_FACESIZE);
  if (buffer && size > 0) CopyName(buffer, static_cast<size_t>(size), name);
  if (styleMask) *styleMask = (*styleMask & ~kStyleBits) | FmStyleBitOfWeight(found.lfWeight, found.lfItalic != 0);
  return TRUE;
}

BOOL FmIsType1Available(const LOGFONTA* font) {
  if (!font || !FmAtmLoad()) return FALSE;
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, font->lfFaceName, LF_FACESIZE);
  BOOL type1 = FALSE;
  return FmAtmFontAvailable(name, font->lfWeight, font->lfItalic, font->lfUnderline, font->lfStrikeOut, &type1) != 0
             ? TRUE
             : FALSE;
}

// ---------------------------------------------------------------------------
// Refresh and printer faces

namespace {

// Confirms every pending face whose test font GDI realises under its name.
void ConfirmFaces() {
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (!dc) return;
  int n = FmGetFaceCount();
  for (int i = 0; i < n; ++i) {
    FmFaceRecord r;
    if (!FmFaceRecordAt(i, &r) || r.state != FM_STATE_PENDING || r.kind > FM_KIND_GDI) continue;
    DWORD style = FmAdjustStyleToFace(i, 0x40);
    LOGFONTA lf{};
    lf.lfHeight = -1000;
    int k = 0;
    // Undoes FmStyleBitOfWeight: the mask picks the italic bits, which are moved down to their
    // upright bit. 0x2000 becomes 0x1000, six shifts by two bring it to 1, and the weight is 100 *
    // 7 = 700.
    DWORD bit = style & kStyleBits & 0x2AAAA ? (style & kStyleBits) >> 1 : style & kStyleBits;
    while (bit > 1) {
      bit >>= 2;
      ++k;
    }
    lf.lfWeight = 100 * (k + 1);
    lf.lfItalic = (style & 0x2AAAA) ? 1 : 0;
    CopyName(lf.lfFaceName, sizeof lf.lfFaceName, r.name);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) continue;
    HGDIOBJ old = SelectObject(dc, font);
    char got[34] = {};
    GetTextFaceA(dc, 33, got);
    SelectObject(dc, old);
    DeleteObject(font);
    // GDI puts another font in place of one it lacks, and the name it reports then differs; such a
    // face stays pending.
    if (std::strcmp(got, r.name) == 0) {
      if (FmFaceRecord* recs = Records()) recs[i].state = FM_STATE_CONFIRMED;
    }
  }
  DeleteDC(dc);
}

void SetState(DWORD flagMask, DWORD state) {
  FmFaceRecord* r = Records();
  for (int i = 0; r && i < L().count; ++i)
    if (!flagMask || (r[i].flags & flagMask)) r[i].state = state;
}

}  // namespace

BOOL FmRefreshFaces() {
  FmMatchDropAvailable();
  // Done before the enumeration, so a face that has gone stays pending instead of being removed,
  // and the other indexes don't shift.
  SetState(0, FM_STATE_PENDING);
  HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  bool ok = dc != nullptr;
  if (dc) {
    ok = FmFacesEnumerate(dc, 0) && ok;
    FmFacesReadOptimization();
    ok = FmFacesAddType1(dc) && ok;
    DeleteDC(dc);
  }
  ConfirmFaces();
  // Asked before FmSlotsZeroUnused runs; if the answer is no, the refresh reports FALSE even
  // though the list has been brought up to date.
  bool allFree = FmSlotsAllFree();
  FmSlotsZeroUnused();
  return ok && allFree;
}

BOOL FmAddPrinterFaces(HDC* dc) {
  // Needs the list of an earlier refresh; printer faces aren't put into an empty one.
  if (!dc || !*dc || !Records()) return FALSE;
  FmMatchDropAvailable();
  SetState(FM_FR_PRINTER, FM_STATE_PENDING);
  // The rasteriser's own list of fonts, so that its fonts are not taken for
  // printer fonts.
  std::vector<std::string> atmFonts;
  char setting[256] = {};
  GetPrivateProfileStringA("Settings", "ATM", "", setting, sizeof setting, "atm.ini");
  if (setting[0]) {
    // With a null key name the call gives the section's keys one after another, each ended by a
    // zero, hence the step of length plus one.
    std::vector<char> keys(32700);
    DWORD n = GetPrivateProfileStringA("Fonts", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), "atm.ini");
    for (DWORD p = 0; p < n && keys[p] && atmFonts.size() < 1000; p += static_cast<DWORD>(std::strlen(&keys[p])) + 1)
      atmFonts.emplace_back(&keys[p]);
  }
  FamilyScan families;
  EnumFontsA(*dc, nullptr, CALLBACK_CollectFamily, reinterpret_cast<LPARAM>(&families));
  bool ok = true;
  for (size_t i = 0; i < families.fonts.size(); ++i) {
    DWORD type = families.types[i];
    if ((type & TRUETYPE_FONTTYPE) || !(type & DEVICE_FONTTYPE)) continue;
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, families.fonts[i].lfFaceName, LF_FACESIZE);
    // A family is passed over when an atm.ini key begins with its name, so the key "Abc Bold"
    // hides the family "Abc".
    bool listed = false;
    for (const std::string& k : atmFonts)
      if (std::strncmp(k.c_str(), name, std::strlen(name)) == 0) listed = true;
    if (listed) continue;
    StyleScan scan;
    EnumFontsA(*dc, name, CALLBACK_CollectStyle, reinterpret_cast<LPARAM>(&scan));
    if (!FmFaceAdd(name, "", scan.mask, scan.charSet == SYMBOL_CHARSET, false, true, FM_KIND_GDI, FM_STATE_CONFIRMED))
      ok = false;
  }
  bool allFree = FmSlotsAllFree();
  FmSlotsZeroUnused();
  return ok && allFree;
}
