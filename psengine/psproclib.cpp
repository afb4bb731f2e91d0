// PostScript procedure library.
#include "psengine/psproclib.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "platform/kernel/atom.h"
#include "platform/kernel/savefile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

namespace {

// Answers queries about PostScript procedures from a table built on first use and dropped at the
// last shutdown. EnsureRead parses the text file, gives the entries global atoms made of kind
// letter and name, and sorts them; the lookups then scan the table held in g_lib. Bodies stay in
// the file: PsProcLibLoadBody turns the atom back into its name and searches the file again. The
// table holds its own atoms and its own heap reference, and ReleaseTable gives both back, so the
// two functions must change together.
struct Library {
  int starts = 0;
  int count = 0;
  HmHandle table = 0;
  // Set even when the file could not be opened, so a missing library is an empty table and is not
  // looked for again until ReleaseTable.
  bool read = false;
};

Library g_lib;

std::string LibraryPath() {
  char folder[260] = "";
  CfgGetCustomDir(folder, sizeof folder);
  std::string path = std::string(folder) + RtLoadString(13138);
  if (path.size() > 152) path.resize(152);
  return path;
}

bool Delimiter(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || std::strchr("{[(%<", c); }

// Copies at most 20 characters of [from, to) into a 21-byte slot.
void Slot(char* out, const char* from, const char* to) {
  size_t n = static_cast<size_t>(to - from);
  if (n > kPsProcText - 1) n = kPsProcText - 1;
  std::memcpy(out, from, n);
  out[n] = 0;
}

// For "/Dots{ %Big Dots,2,Size=10,Gap" the token is "/Dots", the title "BigDots" (blanks are
// stripped), the count 2, the names Size and Gap and the defaults 10 and 0. Without a '%' the
// title stays empty; without a comma after it there are no parameters.
void ParseDescriptor(const char* raw, PsProcEntry* e, char* token) {
  // The name token as written.
  size_t t = 0;
  while (raw[t] && !Delimiter(static_cast<unsigned char>(raw[t])) && t < 149) ++t;
  std::memcpy(token, raw, t);
  token[t] = 0;
  std::string line;
  for (const char* p = raw; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') line += *p;
  std::memset(e->title, 0, sizeof e->title);
  std::memset(e->names, 0, sizeof e->names);
  std::memset(e->defaults, 0, sizeof e->defaults);
  e->count = 0;
  const char* s = line.c_str();
  const char* percent = std::strchr(s, '%');
  if (!percent) return;
  const char* comma = std::strchr(percent + 1, ',');
  if (!comma) {
    Slot(e->title, percent + 1, percent + 1 + std::strlen(percent + 1));
    return;
  }
  Slot(e->title, percent + 1, comma);
  long count = std::strtol(comma + 1, nullptr, 10);
  if (count == 65535 || count <= 0) return;
  if (count > kPsProcParams) count = kPsProcParams;
  const char* p = std::strchr(comma + 1, ',');
  int n = 0;
  while (p && n < count) {
    const char* name = p + 1;
    const char* eq = std::strchr(name, '=');
    const char* next = std::strchr(name, ',');
    // The '=' found may belong to a later parameter: in "Gap,Size=3" the comma comes first, so Gap
    // gets the default 0.
    if (!eq || (next && next < eq)) {
      Slot(e->names[n], name, next ? next : name + std::strlen(name));
      e->defaults[n] = 0;
    } else {
      Slot(e->names[n], name, eq);
      e->defaults[n] = static_cast<int16_t>(std::strtol(eq + 1, nullptr, 10));
    }
    ++n;
    p = next;
  }
  e->count = static_cast<uint16_t>(count);
}

// Reads one line of at most 150 characters (a longer line goes on as the
// next one); false at the end of the file.
bool ReadLine(std::FILE* f, char* line) { return std::fgets(line, 151, f) != nullptr; }

PsProcEntry* Lock() { return g_lib.table ? static_cast<PsProcEntry*>(HmLock(g_lib.table, 0)) : nullptr; }

bool EnsureRead() {
  if (g_lib.read) return true;
  // The table holds a reference to the handle heap of its own: a read
  // made outside a start-up (a lookup of a job's fill) must not have its
  // block freed under it when the heap's last other user ends, and its
  // handle taken by another block.
  HmInit();
  HmHandle h = HmAlloc(1, 0, sizeof(PsProcEntry) * kPsProcMax);
  if (!h) {
    HmExit();
    return false;
  }
  PsProcEntry* entries = static_cast<PsProcEntry*>(HmLock(h, 0));
  g_lib.table = h;
  g_lib.count = 0;
  g_lib.read = true;
  std::FILE* f = std::fopen(kernel::HostPath(LibraryPath().c_str()).c_str(), "rb");
  if (!f) return true;
  // Static, because the tokens alone take 100 times 150 bytes, 15000; they are needed just until
  // the atoms are added.
  static char kinds[kPsProcMax];
  static char tokens[kPsProcMax][150];
  int n = PsProcLibParse(f, entries, kinds, tokens);
  std::fclose(f);
  for (int i = 0; i < n; ++i) {
    // Kind and token are matched to the entry by index, so the atoms must be made before the sort
    // moves the entries: 'F' and "/Dots" give "F/Dots".
    std::string name = std::string(1, kinds[i]) + tokens[i];
    entries[i].atom = GlobalAddAtomA(name.c_str());
  }
  // Sorted by title without regard to case; equal titles keep file order.
  auto upper = [](const char* s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
  };
  // The test must stay a strict >: with >= two equal titles would change places for ever.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; ++i)
      if (upper(entries[i].title) > upper(entries[i + 1].title)) {
        std::swap(entries[i], entries[i + 1]);
        swapped = true;
      }
  }
  g_lib.count = n;
  return true;
}

// The atoms go while the block is still there to list them, and the block goes before the heap
// reference EnsureRead took. With no table this just resets the fields.
void ReleaseTable() {
  if (PsProcEntry* e = Lock())
    for (int i = 0; i < g_lib.count; ++i)
      if (e[i].atom) GlobalDeleteAtom(e[i].atom);
  if (g_lib.table) {
    HmFree(g_lib.table);
    HmExit();
  }
  g_lib.table = 0;
  g_lib.count = 0;
  g_lib.read = false;
}

// The entry does not store its kind; the first letter of the atom's name does. An atom without a
// readable name is passed over.
bool Wanted(const PsProcEntry& e, int kinds) {
  char name[150];
  if (!GlobalGetAtomNameA(e.atom, name, sizeof name)) return false;
  bool screen = name[0] == 'S';
  return (screen && (kinds & PSPROC_SCREENS)) || (!screen && (kinds & PSPROC_FILLS));
}

const PsProcEntry* Find(WORD atom) {
  if (!atom || !EnsureRead()) return nullptr;
  PsProcEntry* e = Lock();
  for (int i = 0; e && i < g_lib.count; ++i)
    if (e[i].atom == atom) return &e[i];
  return nullptr;
}

}  // namespace

// An entry is two lines: one starting "%@" with the kind letter third, then the descriptor. Lines
// between entries, such as bodies, are passed over, and a marker with nothing after it makes no
// entry.
int PsProcLibParse(std::FILE* f, PsProcEntry* entries, char kinds[kPsProcMax], char tokens[kPsProcMax][150]) {
  int n = 0;
  char line[152];
  bool pending = false;
  while (n < kPsProcMax && (pending || ReadLine(f, line))) {
    pending = false;
    if (line[0] != '%' || line[1] != '@') continue;
    char kind = (line[2] == 'S' || line[2] == 's') ? 'S' : 'F';
    // The rest of the introducing line is not read.
    size_t len = std::strlen(line);
    while (len && line[len - 1] != '\n' && ReadLine(f, line)) len = std::strlen(line);
    if (!ReadLine(f, line)) break;
    std::memset(&entries[n], 0, sizeof entries[n]);
    kinds[n] = kind;
    ParseDescriptor(line, &entries[n], tokens[n]);
    ++n;
  }
  return n;
}

BOOL PsProcLibStartup() {
  if (g_lib.starts++ == 0) HmInit();
  return TRUE;
}

BOOL PsProcLibShutdown() {
  if (g_lib.starts <= 0) return TRUE;
  if (--g_lib.starts == 0) {
    ReleaseTable();
    HmExit();
  }
  return TRUE;
}

void PsProcLibResetForTests() { ReleaseTable(); }

int PsProcLibEnum(int kinds, PsProcEnumProc callback, uintptr_t value) {
  if (!EnsureRead()) return 0;
  PsProcEntry* e = Lock();
  for (int i = 0; e && i < g_lib.count; ++i)
    if (Wanted(e[i], kinds) && callback && !callback(e[i].atom, e[i].title, value)) break;
  return 1;
}

// n counts from 0 among the wanted kinds, in title order: over F, S, F, S with screens asked for,
// n = 1 gives the fourth entry.
WORD PsProcLibFindByIndex(int kinds, int n) {
  if (!EnsureRead()) return 0;
  PsProcEntry* e = Lock();
  for (int i = 0; e && i < g_lib.count; ++i)
    if (Wanted(e[i], kinds) && n-- == 0) return e[i].atom;
  return 0;
}

// Reads the library first so that its atoms exist, then asks the global atom table, so the name
// needs its kind letter.
WORD PsProcLibFindAtom(const char* name) {
  if (!name || !EnsureRead()) return 0;
  return GlobalFindAtomA(name);
}

int PsProcLibGetName(WORD atom, char* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  if (!atom) return 0;
  return static_cast<int>(GlobalGetAtomNameA(atom, buffer, 150));
}

// Writes at most 20 bytes: the title is cut to 19 characters. An unknown atom leaves the buffer as
// it was.
int PsProcLibGetTitle(WORD atom, char* buffer) {
  if (!buffer) return 0;
  const PsProcEntry* e = Find(atom);
  if (!e) return 0;
  std::snprintf(buffer, 20, "%s", e->title);
  return static_cast<int>(std::strlen(buffer));
}

// Either array may be null. All five places are filled, unused ones with 0 and empty names, but an
// unknown atom fills none and returns 0, as a procedure without parameters does.
int PsProcLibGetParams(WORD atom, int16_t values[kPsProcParams], char names[kPsProcParams][kPsProcText]) {
  const PsProcEntry* e = Find(atom);
  if (!e) return 0;
  for (int i = 0; i < kPsProcParams; ++i) {
    if (values) values[i] = i < e->count ? e->defaults[i] : 0;
    if (names) {
      if (i < e->count)
        std::memcpy(names[i], e->names[i], kPsProcText);
      else
        names[i][0] = 0;
    }
  }
  return e->count;
}

HmHandle PsProcLibLoadBody(WORD atom) {
  char wanted[150];
  if (!PsProcLibGetName(atom, wanted)) return 0;
  std::FILE* f = std::fopen(kernel::HostPath(LibraryPath().c_str()).c_str(), "rb");
  if (!f) return 0;
  std::string text;
  bool found = false;
  char line[152];
  while (!found && ReadLine(f, line)) {
    if (line[0] != '%' || line[1] != '@') continue;
    char kind = line[2];
    if (!std::strchr("SsFf", kind)) continue;
    size_t len = std::strlen(line);
    while (len && line[len - 1] != '\n' && ReadLine(f, line)) len = std::strlen(line);
    std::string token;
    int c;
    while ((c = std::fgetc(f)) != EOF && !Delimiter(c)) token += static_cast<char>(c);
    std::string name = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(kind)))) + token;
    // Atom names ignore case, so the spelling in the file may differ from the one the atom
    // returns.
    if (strcasecmp(name.c_str(), wanted) != 0) {
      if (c != '\n' && c != EOF && !ReadLine(f, line)) break;
      continue;
    }
    found = true;
    text = token;
    while ((c = std::fgetc(f)) != EOF && text.size() < 65535) {
      if (c == '\n') text += '\r';
      text += static_cast<char>(c);
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "%@") == 0) {
        text.resize(text.size() - 2);
        break;
      }
    }
  }
  std::fclose(f);
  if (!found) return 0;
  // A line end adds two characters, so 65534 can become 65536, one more than the 16-bit length
  // holds.
  if (text.size() > 65535) text.resize(65535);
  // 10000-byte steps, as the block grows while the text is read.
  DWORD size = static_cast<DWORD>((text.size() + 2 + 1 + 9999) / 10000 * 10000);
  // Two bytes hold the length and one is spare: 9997 characters fit a block of 10000, 9998 take
  // 20000.
  HmHandle h = HmAlloc(1, 0, size);
  char* block = h ? static_cast<char*>(HmLock(h, 0)) : nullptr;
  if (!block) return 0;
  uint16_t n = static_cast<uint16_t>(text.size());
  std::memcpy(block, &n, 2);
  std::memcpy(block + 2, text.data(), text.size());
  return h;
}

int PsProcTextUsesColour(const char* text) {
  if (!text) return 1;
  return std::strstr(text, "setrgbcolor") || std::strstr(text, "setcmykcolor") || std::strstr(text, "sethsbcolor")
             ? 1
             : 0;
}

int PsProcUsesColour(const void* fill) {
  if (!fill) return 1;
  uint16_t atom;
  std::memcpy(&atom, fill, 2);
  HmHandle h = PsProcLibLoadBody(atom);
  const char* block = h ? static_cast<const char*>(HmLock(h, 0)) : nullptr;
  if (!block) return 1;
  int result = PsProcTextUsesColour(block + 2);
  HmFree(h);
  return result;
}
