// Face classification: PANOSE numbers of face names from an optional
// database file, the built-in table resource and the installed fonts.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmmlib.h"
#include "platform/base/byteorder.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/savefile.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

constexpr UINT kTableResource = 27916;
constexpr UINT kTableType = 27917;
constexpr UINT kTxtDatabaseName = 27926;
constexpr UINT kTxtStyleFirst = 27928;

// State shared by the lookups below. The table and the database have separate lives: FmmClassClose
// drops the database but leaves the table, which FmmClassForgetTable drops.
struct ClassState {
  // The built-in table, copied out of the resource library at the first
  // open and kept: the library may be unloaded while the table is in use.
  std::vector<BYTE> tableCopy;
  // Points into tableCopy, so it must be set again whenever that vector is refilled and nulled
  // when it is cleared.
  const BYTE* table = nullptr;
  DWORD tableSize = 0;
  FILE* db = nullptr;
  std::vector<uint32_t> index;
  // Scratch space for one bucket, overwritten by each FmmLookupDatabase call that reads one;
  // nothing may keep a pointer into it.
  std::vector<BYTE> bucket;
  uint16_t bucketSize = 0;
};

ClassState& S() {
  static ClassState s;
  return s;
}

// Weight class and slant of style text 27928 + n.
struct StyleText {
  int16_t weight;
  int16_t italic;
};
// The position is the link to the text: entry n belongs to text 27928 + n, upright at even n and
// italic at odd n. FmmGetStyleName maps the other way, so class 8 is text 27930 there and entry 2
// here; change both together.
constexpr StyleText kStyles[18] = {{5, 0}, {5, 1}, {8, 0}, {8, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0},
                                   {4, 1}, {6, 0}, {6, 1}, {7, 0}, {7, 1}, {9, 0}, {9, 1}, {10, 0}, {10, 1}};

std::string Normalized(const char* name) {
  char key[256];
  FmmNormalizeName(name, key, sizeof key);
  return key;
}

// The normalised key of a name that may run to `end` without a terminator.
std::string NormalizedBounded(const BYTE* name, const BYTE* end) {
  std::string raw;
  for (const BYTE* p = name; p < end && *p; ++p) raw += char(*p);
  return Normalized(raw.c_str());
}

// Copies the ten digits as bytes; the source needs no alignment, which matters because entries
// keep them at offset 6.
void CopyPanose(const BYTE* p, PanoseNumber* out) { std::memcpy(out->digit, p, 10); }

}  // namespace

PanoseNumber FmmNoFitPanose() {
  PanoseNumber p;
  std::memset(p.digit, 1, sizeof p.digit);
  return p;
}

// Builds the key that names are compared by: spaces and hyphens go and ASCII letters become
// capitals, so "Arial Narrow-Bold" gives "ARIALNARROWBOLD". Returns the key's length; a longer key
// is cut to size - 1 characters, and with a size of 0 or less nothing is written.
int FmmNormalizeName(const char* name, char* out, int size) {
  int n = 0;
  if (size <= 0) return 0;
  for (const char* p = name ? name : ""; *p && n < size - 1; ++p) {
    if (*p == ' ' || *p == '-') continue;
    char c = *p;
    // Done by hand rather than by toupper so that the locale has no say; bytes above 127 pass
    // unchanged.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}

// Hash of a normalised key, kept to 16 bits at every step. For "AB" the first step gives 65 and
// the second 8 + 2080 + 66 = 2154. The database's buckets are laid out by this value, so any
// change to it makes stored names unfindable.
uint16_t FmmHashName(const char* key) {
  uint16_t h = 0;
  for (const char* p = key; *p; ++p) {
    // Characters are sign-extended: byte 0xE9 adds 0xFFE9, not 0x00E9.
    uint16_t c = uint16_t(int16_t(static_cast<signed char>(*p)));
    h = uint16_t((h >> 3) + (h << 5) + c);
  }
  return h;
}

// Takes over the file: it is closed here when refused and otherwise kept until FmmClassClose. A
// database that was open is closed first, even if the new file then turns out unusable.
bool FmmClassOpenDatabaseFile(FILE* f) {
  ClassState& s = S();
  if (!f) return false;
  if (s.db) FmmClassClose();
  BYTE head[20];
  bool ok = std::fread(head, 1, 20, f) == 20;
  uint16_t bucketSize = ok ? LoadLE16(head + 8) : 0;
  uint16_t indexSize = ok ? LoadLE16(head + 16) : 0;
  uint16_t buckets = ok ? LoadLE16(head + 18) : 0;
  uint32_t indexAt = ok ? LoadLE32(head + 12) : 0;
  // The index must hold exactly four bytes per bucket, so 100 buckets need an index size of 400. A
  // zero bucket count is refused because lookups take the hash modulo that count.
  ok = ok && LoadLE16(head) == 0x6512 && LoadLE16(head + 2) == 4 && LoadLE16(head + 6) != 0 && bucketSize != 0 &&
       uint32_t(indexSize) == 4u * buckets && indexAt != 0 && buckets != 0;
  std::vector<BYTE> raw(ok ? indexSize : 0);
  ok = ok && std::fseek(f, long(indexAt), SEEK_SET) == 0 && std::fread(raw.data(), 1, raw.size(), f) == raw.size();
  if (!ok) {
    std::fclose(f);
    return false;
  }
  // The shared state is filled only after the whole index was read, so a refused file leaves no
  // half-open database.
  s.index.resize(buckets);
  for (uint16_t i = 0; i < buckets; ++i) s.index[i] = LoadLE32(raw.data() + 4 * i);
  s.bucket.assign(bucketSize, 0);
  s.bucketSize = bucketSize;
  s.db = f;
  return true;
}

// The built-in table is required and the database optional: kFmmErrNoTable means the table
// resource could not be had, while a missing or refused database file still gives kFmmOk.
uint16_t FmmClassOpen(const char* databasePath) {
  ClassState& s = S();
  if (!s.table) {
    HMODULE lib = RtResourceInstance();
    HRSRC r = lib ? FindResourceA(lib, MAKEINTRESOURCEA(kTableResource), MAKEINTRESOURCEA(kTableType)) : nullptr;
    HGLOBAL g = r ? LoadResource(lib, r) : nullptr;
    const BYTE* p = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
    if (!p) return kFmmErrNoTable;
    s.tableCopy.assign(p, p + SizeofResource(lib, r));
    s.table = s.tableCopy.data();
    s.tableSize = DWORD(s.tableCopy.size());
  }
  // A database that is already open stays in use, even when another path is given.
  if (s.db) return kFmmOk;
  std::string path;
  if (databasePath) {
    path = databasePath;
  } else {
    // Without a configuration or a data folder there is no database (none
    // is looked for in the working folder); the configuration is looked for
    // quietly, as the matching does.
    char dir[MAX_PATH];
    if (!CfgInit(FALSE)) return kFmmOk;
    if (CfgGetDataDir(dir, sizeof dir) <= 0) return kFmmOk;
    path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += RtLoadString(kTxtDatabaseName);
  }
  if (FILE* f = std::fopen(kernel::HostPath(path.c_str()).c_str(), "rb")) FmmClassOpenDatabaseFile(f);
  return kFmmOk;
}

void FmmClassClose() {
  ClassState& s = S();
  if (s.db) std::fclose(s.db);
  s.db = nullptr;
  s.index.clear();
  s.bucket.clear();
  s.bucketSize = 0;
}

bool FmmClassDatabaseOpen() { return S().db != nullptr; }

void FmmClassForgetTable() {
  ClassState& s = S();
  s.tableCopy.clear();
  s.table = nullptr;
  s.tableSize = 0;
}

// Hashes the normalised name to one bucket, reads that bucket from the file and scans it. A weight
// class of 0 and a slant of -1 accept any value, and the first entry that fits wins. The output is
// left alone when nothing is found.
bool FmmLookupDatabase(const char* name, int16_t weightClass, int16_t italic, PanoseNumber* out) {
  ClassState& s = S();
  if (!s.db || s.index.empty()) return false;
  std::string key = Normalized(name);
  uint32_t v = s.index[FmmHashName(key.c_str()) % s.index.size()];
  // Index values count in units of four bytes, so 0x100 means file offset 0x400. Zero stands for
  // no bucket, and the upper limit keeps 4 * v within 32 bits.
  if (v == 0 || v > 0x3FFFFFFFu) return false;
  if (std::fseek(s.db, long(4u * v), SEEK_SET) != 0) return false;
  if (std::fread(s.bucket.data(), 1, s.bucketSize, s.db) != s.bucketSize) return false;
  const BYTE* b = s.bucket.data();
  const BYTE* end = b + s.bucketSize;
  if (s.bucketSize < 2) return false;
  // Entries past the bucket's end and names outside it are passed over; a
  // name without a terminator ends at the bucket's end.
  uint32_t n = LoadLE16(b);
  for (uint32_t i = 0; i < n; ++i) {
    // After the two-byte count come 16-byte entries: name offset at 0, slant at 2, weight class at
    // 4 and the ten digits at 6. Entry 2 thus starts at 34.
    uint32_t at = 2 + 16 * i;
    if (at + 16 > s.bucketSize) break;
    const BYTE* e = b + at;
    uint16_t nameAt = LoadLE16(e);
    if (weightClass != 0 && int16_t(LoadLE16(e + 4)) != weightClass) continue;
    if (italic != -1 && int16_t(LoadLE16(e + 2)) != italic) continue;
    if (nameAt == 0 || nameAt >= s.bucketSize) continue;
    if (NormalizedBounded(b + nameAt, end) == key) {
      CopyPanose(e + 6, out);
      return true;
    }
  }
  return false;
}

// Binary search in the built-in table: a 24-byte header, 16-byte entries and a pool of names. The
// entries must be sorted by normalised name in byte order, or names are missed.
bool FmmLookupTable(const char* name, PanoseNumber* out) {
  ClassState& s = S();
  if (!s.table || s.tableSize < 24) return false;
  const BYTE* t = s.table;
  int count = LoadLE16(t + 6);
  uint16_t maxName = LoadLE16(t + 20);
  uint16_t pool = LoadLE16(t + 22);
  // Cuts the count to what the resource really holds: 100 bytes have room for (100 - 24) / 16 = 4
  // entries.
  if (24u + 16u * uint32_t(count) > s.tableSize) count = int((s.tableSize - 24) / 16);
  std::string key = Normalized(name);
  int low = 0, high = count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    const BYTE* e = t + 24 + 16 * mid;
    uint16_t nameAt = LoadLE16(e);
    // Without a readable name the search cannot tell which half to go on with, so it gives up.
    if (nameAt > maxName || uint32_t(pool) + nameAt >= s.tableSize) return false;
    std::string k = NormalizedBounded(t + pool + nameAt, t + s.tableSize);
    // The extra byte takes in the shorter key's terminator, so "ARIAL" sorts before "ARIALBLACK"
    // instead of equalling it.
    int c = std::memcmp(key.c_str(), k.c_str(), std::min(key.size(), k.size()) + 1);
    if (c == 0) {
      CopyPanose(e + 6, out);
      return true;
    }
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return false;
}

// Creates the font and reads the digits from its OS/2 table. It works on a copy of the name cut to
// 31 characters, so splitting off a style suffix does not touch the caller's string.
bool FmmProbeFontPanose(const char* name, int16_t weightClass, int16_t italic, PanoseNumber* out) {
  char face[32];
  std::strncpy(face, name ? name : "", 31);
  face[31] = 0;
  if (weightClass == 0 && italic == -1) FmmParseStyleSuffix(face, &weightClass, &italic);
  HDC dc = GetDC(nullptr);
  if (!dc) return false;
  LOGFONTA lf{};
  // 18 points in pixels, rounded to nearest: at 96 dpi (1728 + 36) / 72 gives 24. The minus sign
  // asks GDI for character height rather than cell height.
  lf.lfHeight = -((18 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72);
  // Class 5 becomes weight 400 and class 8 becomes 700; 0 leaves the weight to GDI.
  lf.lfWeight = weightClass >= 2 && weightClass <= 9 ? (weightClass - 1) * 100
                : (weightClass == 10 || weightClass == 11) ? 900
                                                           : 0;
  lf.lfItalic = BYTE(italic != -1 && (italic & 1));
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  bool ok = false;
  if (font) {
    TEXTMETRICA tm{};
    char got[LF_FACESIZE] = {};
    // GDI answers an unknown name with a substitute font, so the face it selected must carry the
    // very name asked for, or another font's digits would be returned.
    if (GetTextMetricsA(dc, &tm) && (tm.tmPitchAndFamily & TMPF_TRUETYPE) && GetTextFaceA(dc, sizeof got, got) > 0 &&
        std::strcmp(got, face) == 0) {
      const DWORD os2 = DWORD('O') | DWORD('S') << 8 | DWORD('/') << 16 | DWORD('2') << 24;
      BYTE version[2];
      BYTE digits[10];
      // Font tables are big-endian, hence the high byte first.
      if (GetFontData(dc, os2, 0, version, 2) == 2 && (version[0] << 8 | version[1]) <= 1 &&
          GetFontData(dc, os2, 32, digits, 10) == 10) {
        CopyPanose(digits, out);
        ok = true;
      }
    }
    // The old font goes back first, because a font must not be deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
  return ok;
}

// Asks the database, then the table, then the installed font. The output is filled in every case;
// false tells that it holds the all-ones value.
bool FmmLookupPanose(const char* name, int16_t weightClass, int16_t italic, PanoseNumber* out) {
  if (FmmLookupDatabase(name, weightClass, italic, out)) return true;
  // Table lookups take no weight or slant, so the table is asked only when no weight and no italic
  // is wanted.
  if (weightClass == 0 && (italic == 0 || italic == -1) && FmmLookupTable(name, out)) return true;
  if (FmmProbeFontPanose(name, weightClass, italic, out)) return true;
  *out = FmmNoFitPanose();
  return false;
}

int FmmGetStyleName(int weightClass, int italic, char* buffer, int size) {
  UINT id;
  switch (weightClass) {
    case 2: id = 27932; break;
    case 3: id = 27934; break;
    case 4: id = 27936; break;
    case 6: id = 27938; break;
    case 7: id = 27940; break;
    case 8: id = 27930; break;
    case 9: id = 27942; break;
    case 10:
    case 11: id = 27944; break;
    default: id = 27928; break;
  }
  if (italic & 1) ++id;
  return RtLoadResourceText(id, buffer, size);
}

// Cuts the style text off the name in place and reports its class and slant. Without a match the
// name and both outputs stay as they were, so callers must preset them.
bool FmmParseStyleSuffix(char* name, int16_t* weightClass, int16_t* italic) {
  for (int n = 0; n < 18; ++n) {
    char text[32];
    if (RtLoadResourceText(kTxtStyleFirst + n, text, sizeof text) <= 0) continue;
    char* at = std::strstr(name, text);
    if (at && at[std::strlen(text)] == 0) {
      *at = 0;
      *weightClass = kStyles[n].weight;
      *italic = kStyles[n].italic;
      return true;
    }
  }
  return false;
}
