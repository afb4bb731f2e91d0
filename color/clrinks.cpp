// The ink catalogue.
#include "color/clrinks.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <strings.h>

#include "color/clrdata.h"
#include "color/clrhooks.h"
#include "color/inkbook.h"
#include "platform/base/byteorder.h"
#include "color/palfile.h"
#include "platform/kernel/savefile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/rtstring.h"

namespace {

// Holds the numbered inks of a text table in one memory block and finds them by number, file
// position, name, swatch-book place or nearest RGB. The block starts with two offset tables, one
// by position and one by number, followed by packed records of varying length. The first open
// parses the file and trims the block, further opens only raise a use count, and the close that
// brings the count to zero frees it. Look-ups go through Lock, which opens the catalogue when it
// is not open yet.
constexpr UINT kTxtNoInkFormat = 14339;
constexpr UINT kTxtInkZeroName = 14341;
constexpr UINT kTxtInkFile = 14343;
constexpr UINT kTxtFallbackInk = 14490;
constexpr char kModule[] = "clrinks";

constexpr DWORD kByPosition = 0;
constexpr DWORD kByNumber = 4 * kClrInkMax;
// Records start after both tables of 4-byte offsets, so no record can have offset 0, which FindInk
// reads as "no ink".
constexpr DWORD kInksStart = 8 * kClrInkMax;
constexpr DWORD kBlockSize = 56000;
constexpr int kLineChars = 127;

// The block, count and generation describe a catalogue only while g_users is above zero.
int g_users = 0;
HmHandle g_block = 0;
DWORD g_generation = 0;
int g_count = 0;
std::string g_fileOverride;
bool g_haveOverride = false;

// A catalogue kept across the last HmExit names a block that is gone.
void ForgetIfStale() {
  if (g_users > 0 && HmGeneration() != g_generation) {
    // The handle is dropped without being freed, because it belongs to an earlier generation; the
    // next open then loads the file afresh.
    g_users = 0;
    g_block = 0;
    g_count = 0;
  }
}

// Number and colour are copies, but form points into the block and must not be used after the
// block goes.
struct Ink {
  int number;
  ColourRecord colour;
  const BYTE* form;
};

Ink InkAt(const BYTE* block, DWORD offset) {
  Ink ink;
  const BYTE* p = block + offset;
  ink.number = (int16_t)(uint16_t)(p[0] | (p[1] << 8));
  ClrRecordLoad(&ink.colour, p + 2);
  ink.form = p + 2 + kColourRecordBytes;
  return ink;
}

// The line's ink appended at `used`; false when it does not fit.
bool AddInk(BYTE* block, DWORD* used, const ClrInkLine& line) {
  BYTE form[kLineChars + 4];
  DWORD formLength;
  int alternate = 0;
  // A name that starts with a digit is kept as a 16-bit number and the rest of it is dropped. 300
  // is stored as 255, 44, 1, 0, since 1 * 256 + 44 = 300. A value of 0 falls through and is kept
  // as text.
  if (line.hasName && std::isdigit((unsigned char)line.name[0])) {
    for (const char* p = line.name; std::isdigit((unsigned char)*p); ++p) alternate = (alternate * 10 + (*p - '0')) & 0xFFFF;
  }
  if (!line.hasName || line.name[0] == 0) {
    form[0] = 0;
    formLength = 1;
  } else if (alternate != 0) {
    form[0] = 255;
    form[1] = (BYTE)alternate;
    form[2] = (BYTE)(alternate >> 8);
    form[3] = 0;
    formLength = 4;
  } else {
    size_t n = std::strlen(line.name);
    std::memcpy(form, line.name, n + 1);
    if (form[0] == 255) form[0] = '?';  // 255 opens an alternate number
    formLength = (DWORD)n + 1;
  }
  DWORD size = 2 + kColourRecordBytes + formLength;
  // Tested before anything is written, so a refused ink leaves the tables and the count as they
  // were.
  if (*used + size > kBlockSize) return false;
  ColourRecord colour;
  if (line.process) {
    int v[4];
    // Parsed values cannot be negative, so only the upper end needs a limit.
    for (int i = 0; i < 4; ++i) v[i] = line.values[i] > 100 ? 100 : line.values[i];
    colour = ClrMakeCmyk(CLR_MODEL_CMYK, v[0], v[1], v[2], v[3]);
  } else {
    int v[3];
    for (int i = 0; i < 3; ++i) v[i] = line.values[i] > 255 ? 255 : line.values[i];
    colour = ClrMakeRgb(v[0], v[1], v[2]);
  }
  BYTE* p = block + *used;
  p[0] = (BYTE)line.number;
  p[1] = (BYTE)(line.number >> 8);
  ClrRecordStore(&colour, p + 2);
  std::memcpy(p + 2 + kColourRecordBytes, form, formLength);
  StoreLE32(block + kByPosition + 4 * g_count, *used);
  // A repeated number overwrites this entry, so look-ups by number find the later line, while both
  // lines keep their own positions.
  StoreLE32(block + kByNumber + 4 * line.number, *used);
  *used += size;
  ++g_count;
  return true;
}

// One line of the file (or the built-in one); false once the block is full.
bool TakeLine(BYTE* block, DWORD* used, LPCSTR text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == 0 || *text == ';') return true;
  ClrInkLine line;
  // Unreadable lines are skipped like blank ones; only a full block ends the load.
  if (!ClrInkParseLine(text, &line)) return true;
  return AddInk(block, used, line);
}

BOOL EnsureOpen() {
  ForgetIfStale();
  // An open made here counts as a use that the look-up does not give back, so the catalogue stays
  // loaded for the next one.
  return g_users > 0 ? TRUE : ClrInkOpen();
}

BYTE* Lock() {
  if (!EnsureOpen()) return nullptr;
  BYTE* block = (BYTE*)HmLock(g_block, 2);
  if (!block) RtErrorBox(RT_ERR_LOCK, kModule, __LINE__, nullptr, FALSE);
  return block;
}

const BYTE* FindInk(const BYTE* block, int number, Ink* ink) {
  if (number < 0 || number >= kClrInkMax) return nullptr;
  DWORD offset = LoadLE32(block + kByNumber + 4 * number);
  if (offset == 0) return nullptr;
  *ink = InkAt(block, offset);
  return ink->form;
}

// The display name of an ink number; `ink` null when it has none.
void FormatName(int number, const Ink* ink, LPSTR buffer, int size) {
  if (size <= 0) return;
  // Number 0 takes its name from the resources even if the table holds an ink 0.
  if (number == 0) {
    RtLoadResourceText(kTxtInkZeroName, buffer, size);
  } else if (!ink) {
    RtFormatChecked(buffer, size, RtLoadString(kTxtNoInkFormat), "%d", "d", number);
  } else if (ink->form[0] == 0) {
    std::snprintf(buffer, size, "INK %d", ink->number);
  } else if (ink->form[0] == 255) {
    std::snprintf(buffer, size, "INK %d", ink->form[1] | (ink->form[2] << 8));
  } else {
    std::snprintf(buffer, size, "INK %s", (const char*)ink->form);
  }
}

void NameOf(const BYTE* block, int number, LPSTR buffer, int size) {
  Ink ink;
  FormatName(number, FindInk(block, number, &ink) ? &ink : nullptr, buffer, size);
}

// The swatch book, made on first use.
const int16_t* Book() {
  static int16_t book[kClrInkBookSize];
  static bool made = false;
  if (!made) inkbook::Fill(book);
  made = true;
  return book;
}

}  // namespace

BOOL ClrInkParseLine(LPCSTR line, ClrInkLine* out) {
  std::memset(out, 0, sizeof *out);
  const char* p = line;
  while (*p && !std::isdigit((unsigned char)*p) && *p != 'P') ++p;
  if (!*p) return FALSE;
  // A P ahead of the first digit marks a process ink, which carries four percent values instead of
  // three RGB ones.
  if (*p == 'P') {
    out->process = TRUE;
    while (*p && !std::isdigit((unsigned char)*p)) ++p;
  }
  // Numbers are 16-bit; digits past that wrap as they would in 16 bits.
  auto number = [&p](int* value) {
    // Anything that is neither digit nor quote is a separator, a minus sign included. 12 255,0,0
    // "Red" reads as number 12, values 255, 0, 0 and the name Red.
    while (*p && !std::isdigit((unsigned char)*p)) {
      if (*p == '"') return false;  // the name starts: no more values
      ++p;
    }
    if (!*p) return false;
    int v = 0;
    while (std::isdigit((unsigned char)*p)) v = (v * 10 + (*p++ - '0')) & 0xFFFF;
    *value = v;
    return true;
  };
  if (!number(&out->number)) return FALSE;
  int values = out->process ? 4 : 3;
  for (int i = 0; i < values; ++i)
    if (!number(&out->values[i])) return FALSE;
  if (const char* q = std::strchr(p, '"')) {
    ++q;
    const char* e = std::strchr(q, '"');
    // Without a closing quote the name runs to the end of the line; either way it is cut to fit
    // the field.
    size_t n = e ? (size_t)(e - q) : std::strlen(q);
    if (n >= sizeof out->name) n = sizeof out->name - 1;
    std::memcpy(out->name, q, n);
    out->name[n] = 0;
    out->hasName = TRUE;
  }
  // AddInk indexes the number table with this value unchecked, so the range has to be enforced
  // here.
  return out->number >= 0 && out->number < kClrInkMax;
}

void ClrInkSetTableFile(LPCSTR path) {
  // Null goes back to the shipped file. A catalogue already open is not reread; the path counts at
  // the next load.
  g_haveOverride = path != nullptr;
  g_fileOverride = path ? path : "";
}

BOOL ClrInkOpen() {
  ForgetIfStale();
  if (g_users > 0) {
    ++g_users;
    return TRUE;
  }
  HmHandle handle = 0;
  void* address = nullptr;
  if (!HmAllocLockChecked(&handle, &address, kBlockSize, kModule, __LINE__)) return FALSE;
  BYTE* block = (BYTE*)address;
  std::string path;
  if (g_haveOverride) {
    path = g_fileOverride;
  } else {
    // The drawing services open the inks at the program's start, before
    // the colour system's first start installed the shipped files: the
    // missing ones are installed here first (present ones stay as they are).
    ClrInstallDataFiles();
    char dir[MAX_PATH];
    char name[MAX_PATH];
    RtLoadResourceText(kTxtInkFile, name, sizeof name);
    if (CfgGetDataDir(dir, sizeof dir) == 0) {
      HmFree(handle);
      ClrFileErrorBox(1, name);
      return FALSE;
    }
    path = std::string(dir) + name;
  }
  // AddInk uses the count as its next position, so it must be zero before the first line is taken.
  g_count = 0;
  DWORD used = kInksStart;
  FILE* file = std::fopen(kernel::HostPath(path.c_str()).c_str(), "r");
  if (file) {
    char line[kLineChars + 1];
    // The count is tested before a line is read, which keeps the position table from running into
    // the number table.
    while (g_count < kClrInkMax && ClrReadWholeLine(line, sizeof line, file) >= 0)
      if (!TakeLine(block, &used, line)) break;
    std::fclose(file);
  } else {
    // A file that cannot be opened is reported, yet the open carries on with the built-in line.
    ClrFileErrorBox(1, path.c_str());
    TakeLine(block, &used, RtLoadString(kTxtFallbackInk));
  }
  // Trims the block to the bytes in use. The local block pointer is not used after this, as the
  // block may move.
  if (!HmReAlloc(handle, used, 0)) {
    HmFree(handle);
    g_count = 0;
    RtErrorBox(RT_ERR_REALLOC, kModule, __LINE__, nullptr, FALSE);
    return FALSE;
  }
  g_block = handle;
  g_generation = HmGeneration();
  g_users = 1;
  return TRUE;
}

BOOL ClrInkClose() {
  ForgetIfStale();
  // A close with no open behind it does nothing, so the count cannot go below zero.
  if (g_users > 0 && --g_users == 0) {
    HmFree(g_block);
    g_block = 0;
    g_count = 0;
  }
  return TRUE;
}

BOOL ClrInkIsOpen() {
  ForgetIfStale();
  return g_users > 0;
}

int ClrInkCount() {
  ForgetIfStale();
  // Unlike the look-ups, this does not open the catalogue; a closed one counts as 0.
  return g_users > 0 ? g_count : 0;
}

BYTE* ClrInkLockTable() { return Lock(); }
void ClrInkUnlockTable() { HmUnlock(g_block); }

BOOL ClrInkIsValid(int number) {
  if (number == 0) return TRUE;
  if (number < 1 || number >= kClrInkMax) return FALSE;
  const BYTE* block = Lock();
  Ink ink;
  return block && FindInk(block, number, &ink) ? TRUE : FALSE;
}

// Black is set first and remains the answer for a number out of range, an unknown ink or a table
// that cannot be locked.
void ClrInkGetColour(int number, ColourRecord* colour) {
  *colour = ClrMakeRgb(0, 0, 0);
  if (number < 0 || number >= kClrInkMax) return;
  const BYTE* block = Lock();
  Ink ink;
  if (block && FindInk(block, number, &ink)) *colour = ink.colour;
}

BOOL ClrInkGetName(int number, LPSTR buffer, int size) {
  if (size <= 0) return TRUE;
  buffer[0] = 0;
  const BYTE* block = Lock();
  if (!block) {
    FormatName(number, nullptr, buffer, size);
    return TRUE;
  }
  NameOf(block, number, buffer, size);
  return TRUE;
}

BOOL ClrInkGetNameAt(int position, LPSTR buffer, int size) {
  const BYTE* block = Lock();
  // Lock has to come before the range test, because it may load the file and so set g_count.
  if (!block || position < 0 || position >= g_count) return FALSE;
  Ink ink = InkAt(block, LoadLE32(block + kByPosition + 4 * position));
  FormatName(ink.number, &ink, buffer, size);
  return TRUE;
}

BOOL ClrInkGetSpotAt(int position, ColourRecord* colour) {
  const BYTE* block = Lock();
  if (!block || position < 0 || position >= g_count) return FALSE;
  Ink ink = InkAt(block, LoadLE32(block + kByPosition + 4 * position));
  *colour = ClrMakeSpot(ink.number, 100);
  return TRUE;
}

int ClrInkFindByName(LPSTR name, BOOL fold) {
  const BYTE* block = Lock();
  if (!block) return -1;
  // Folding also changes the match: the caller's buffer is put in capitals and may match any part
  // of a display name, whereas otherwise the whole name must match, ignoring case. The lowest
  // matching number wins, and numbers without an ink take part through their "no ink" text.
  if (fold)
    for (char* p = name; *p; ++p) *p = (char)std::toupper((unsigned char)*p);
  char display[kClrInkNameMax];
  for (int n = 0; n < kClrInkMax; ++n) {
    NameOf(block, n, display, sizeof display);
    if (fold) {
      for (char* p = display; *p; ++p) *p = (char)std::toupper((unsigned char)*p);
      if (std::strstr(display, name)) return n;
    } else if (strcasecmp(display, name) == 0) {
      return n;
    }
  }
  return -1;
}

BOOL ClrInkNameMatches(LPSTR name, LPCSTR pattern) {
  // A pattern without hyphens makes hyphens in the name irrelevant, so they are squeezed out of
  // the caller's buffer: RED-5 becomes RED5 and matches red5.
  if (!std::strchr(pattern, '-')) {
    char* w = name;
    for (char* r = name; *r; ++r)
      if (*r != '-') *w++ = *r;
    *w = 0;
  }
  std::string a(name), b(pattern);
  for (char& ch : a) ch = (char)std::toupper((unsigned char)ch);
  for (char& ch : b) ch = (char)std::toupper((unsigned char)ch);
  return a.find(b) != std::string::npos;
}

BOOL ClrInkEnumerate(int first, int last, ClrInkEnumProc callback, void* data) {
  const BYTE* block = Lock();
  if (!block) return FALSE;
  if (first < 0 || first > g_count) first = 0;
  // A last of 0 or less means up to the final ink, so first 0 with last 0 walks the whole
  // catalogue.
  if (last <= 0 || last > g_count - 1) last = g_count - 1;
  for (int pos = first; pos <= last; ++pos) {
    Ink ink = InkAt(block, LoadLE32(block + kByPosition + 4 * pos));
    if (ClrInkIsValid(ink.number)) callback(pos, &ink.colour, ink.form, ink.number, data);
  }
  return TRUE;
}

BOOL ClrInkBookToNumber(int position, ClrInkTint* out) {
  out->tint = 100;
  out->ink = 0;
  if (position < 0 || position >= kClrInkBookSize) return FALSE;
  int number = Book()[position];
  if (number == kClrInkBookEmpty) return FALSE;
  out->ink = (int16_t)number;
  // The book may name an ink the catalogue lacks; the result is then FALSE, though out->ink
  // already holds that number.
  return ClrInkIsValid(number);
}

BOOL ClrInkNumberToBook(int number, int* position) {
  const int16_t* book = Book();
  for (int pos = 0; pos < kClrInkBookSize; ++pos)
    if (book[pos] == number && number != kClrInkBookEmpty) {
      *position = pos;
      return TRUE;
    }
  *position = kClrInkBookEmpty;
  return FALSE;
}

void ClrInkNearest(ColourRecord* out, const ColourRecord* rgb) {
  int b = rgb->c[0], g = rgb->c[1], r = rgb->c[2];
  // The largest possible distance is 3 * 255 = 765, so 766 lets the first ink found win. With no
  // ink or no table the answer remains ink 1.
  int best = 1, bestDistance = 766;  // any ink at all beats "no ink"
  const BYTE* block = Lock();
  for (int n = 1; block && n < kClrInkMax; ++n) {
    Ink ink;
    if (!FindInk(block, n, &ink)) continue;
    ColourRecord c = ink.colour;
    // Process inks are stored as CMYK and must become RGB before their components can be compared.
    if (c.model != CLR_MODEL_RGB) ClrConvertForTarget(nullptr, &c, CLR_MODEL_RGB, &c);
    int distance = std::abs(c.c[0] - b) + std::abs(c.c[1] - g) + std::abs(c.c[2] - r);
    // The strict comparison leaves a tie with the lower ink number.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = n;
    }
  }
  *out = ClrMakeSpot(best, 100);
}
