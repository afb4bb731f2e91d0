// The global atom table.
#include "platform/kernel/atom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// A slot with references 0 is free. It stays in the vector for reuse, because erasing it would
// renumber the atoms behind it.
struct Entry {
  std::string text;
  int references = 0;
};

struct Table {
  std::mutex lock;
  std::vector<Entry> entries;  // index i is atom 0xC000 + i
};

Table& T() {
  // Allocated once and never deleted, so the table still works for calls made while static objects
  // are being destroyed.
  static auto* t = new Table;
  return *t;
}

constexpr ATOM kFirst = 0xC000;

// 1 with *value for "#n" (n in 1..0xBFFF).
bool IntegerAtom(LPCSTR text, ATOM* value) {
  if (!text || text[0] != '#') return false;
  char* end = nullptr;
  long n = std::strtol(text + 1, &end, 10);
  // A lone "#", trailing characters and numbers out of range fail here, and the callers then treat
  // the text as an ordinary one: "#12" is atom 12, but "#49152" (0xC000) is looked up in the
  // table.
  if (end == text + 1 || *end || n < 1 || n >= kFirst) return false;
  *value = static_cast<ATOM>(n);
  return true;
}

// The caller holds t.lock and keeps it for as long as it uses the index.
int Find(Table& t, LPCSTR text) {
  for (size_t i = 0; i < t.entries.size(); ++i)
    if (t.entries[i].references > 0 && strcasecmp(t.entries[i].text.c_str(), text) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

ATOM GlobalAddAtomA(LPCSTR text) {
  ATOM integer;
  if (IntegerAtom(text, &integer)) return integer;
  if (!text || !*text || std::strlen(text) > 255) return 0;
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  int at = Find(t, text);
  if (at >= 0) {
    t.entries[at].references++;
    return static_cast<ATOM>(kFirst + at);
  }
  // Free slots are used before the vector grows, so the number of a deleted atom can later name
  // another text.
  for (size_t i = 0; i < t.entries.size(); ++i)
    if (t.entries[i].references == 0) {
      t.entries[i] = Entry{text, 1};
      return static_cast<ATOM>(kFirst + i);
    }
  // 0x4000 slots reach from 0xC000 to 0xFFFF, the last number a 16-bit atom can hold.
  if (t.entries.size() >= 0x4000) return 0;
  t.entries.push_back(Entry{text, 1});
  return static_cast<ATOM>(kFirst + t.entries.size() - 1);
}

ATOM GlobalFindAtomA(LPCSTR text) {
  ATOM integer;
  if (IntegerAtom(text, &integer)) return integer;
  if (!text || !*text) return 0;
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  int at = Find(t, text);
  return at >= 0 ? static_cast<ATOM>(kFirst + at) : 0;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  if (atom == 0) return 0;
  std::string text;
  if (atom < kFirst) {
    text = "#" + std::to_string(atom);
  } else {
    Table& t = T();
    std::lock_guard<std::mutex> guard(t.lock);
    size_t i = atom - kFirst;
    if (i >= t.entries.size() || t.entries[i].references == 0) return 0;
    text = t.entries[i].text;
  }
  std::snprintf(buffer, size, "%s", text.c_str());
  // Measured after the cut: "hello" into a buffer of 4 gives "hel" and 3.
  return static_cast<UINT>(std::strlen(buffer));
}

ATOM GlobalDeleteAtom(ATOM atom) {
  // Integer atoms hold no slot and no count, so deleting one succeeds at once.
  if (atom < kFirst) return 0;
  Table& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  size_t i = atom - kFirst;
  if (i >= t.entries.size() || t.entries[i].references == 0) return atom;
  if (--t.entries[i].references == 0) t.entries[i].text.clear();
  return 0;
}
