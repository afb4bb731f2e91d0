// Segmented record lists and the substitution file.
#include "fontman/fmmlist.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/byteorder.h"
#include "platform/kernel/savefile.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

constexpr int kListHeader = 92;
constexpr uint16_t kMagic = 0x1204, kVersion = 0x1002;
// Both new lists and FmmRlRead use this capacity, so a changed value would make files written with
// the old one unreadable.
constexpr uint16_t kFileCapacity = 256;
constexpr UINT kSettingsResource = 27904, kSubstResource = 27905, kAliasResource = 27906;
constexpr UINT kTxtDefaultSuffix = 27920;

// An element number packs segment and position: with a capacity of 256, n = 259 is position 3 of
// segment 1 and is valid only when that segment has at least 4 used elements. The capacity test
// comes first because a zeroed list would otherwise divide by zero.
bool Valid(const FmmRecordList* l, int n) {
  if (!l || n < 0 || l->capacity == 0) return false;
  int s = n / l->capacity, pos = n % l->capacity;
  return s < kFmmSegments && pos < l->used[s];
}

// Enlarges segment s to `count` elements, the new room zero-filled.
void Grow(FmmRecordList* l, int s, int count) {
  l->segment[s].resize(size_t(count) * l->elementSize, 0);
  l->allocated[s] = uint16_t(count);
}

}  // namespace

// Resets the list and gives it zero-filled room for `initial` elements, none of them counted as
// used. Returns `initial`, or 0 when no room was made. The old contents of `*l` are discarded.
int FmmRlInit(FmmRecordList* l, uint32_t kind, uint16_t elementSize, int initial, uint16_t capacity) {
  *l = FmmRecordList{};
  l->kind = kind;
  l->elementSize = elementSize;
  l->capacity = capacity;
  if (initial <= 0 || capacity == 0 || elementSize == 0) return 0;
  if (initial > kFmmSegments * capacity) {
    FmmRlFree(l);
    return 0;
  }
  // Segments are filled in order: 300 elements with a capacity of 256 become 256 in segment 0 and
  // 44 in segment 1.
  for (int s = 0, left = initial; left > 0; ++s) {
    int n = left < capacity ? left : capacity;
    Grow(l, s, n);
    left -= n;
  }
  return initial;
}

// Copies elementSize bytes from `element` into the first segment with spare room and returns the
// new element's number, or -1 with the reason in `detail`, which may be null. On success `detail`
// is left untouched.
int FmmRlAppend(FmmRecordList* l, const void* element, uint16_t* detail) {
  auto fail = [&](uint16_t d) {
    if (detail) *detail = d;
    return -1;
  };
  int s = 0;
  while (s < kFmmSegments && l->used[s] >= l->allocated[s]) ++s;
  if (s == kFmmSegments) {
    // Every allocated place is taken here, and room is added two elements at a time, so the limit
    // is tested for both of them and not just for the one being appended.
    if (FmmRlCount(l) + 2 > kFmmListMax) return fail(kFmmDetailFull);
    int want = 2;
    for (int t = 0; t < kFmmSegments && want > 0; ++t) {
      int room = l->capacity - l->allocated[t];
      if (room <= 0) continue;
      // The two new places may be split: a segment with 255 of 256 allocated takes one, and the
      // next segment with room takes the other.
      int take = room < want ? room : want;
      Grow(l, t, l->allocated[t] + take);
      want -= take;
    }
    if (want > 0) return fail(kFmmDetailFull);
    s = 0;
    while (s < kFmmSegments && l->used[s] >= l->allocated[s]) ++s;
    if (s == kFmmSegments) return fail(kFmmDetailFull);
  }
  std::memcpy(l->segment[s].data() + size_t(l->used[s]) * l->elementSize, element, l->elementSize);
  // The number is computed before the count goes up: the first element of segment 1 gets 256 when
  // the capacity is 256.
  int n = s * l->capacity + l->used[s];
  ++l->used[s];
  l->changed = 1;
  return n;
}

// Returns a pointer into the list's own storage, or null for a number without an element. Writing
// through it does not set the changed flag; FmmRlReplace does.
BYTE* FmmRlItem(FmmRecordList* l, int n) {
  if (!Valid(l, n)) return nullptr;
  return l->segment[n / l->capacity].data() + size_t(n % l->capacity) * l->elementSize;
}

// The cast only lets both overloads share one body, which modifies nothing.
const BYTE* FmmRlItem(const FmmRecordList* l, int n) { return FmmRlItem(const_cast<FmmRecordList*>(l), n); }

bool FmmRlReplace(FmmRecordList* l, int n, const void* element) {
  BYTE* p = FmmRlItem(l, n);
  if (!p) return false;
  // memmove allows `element` to point into the list itself, even at the record being replaced.
  std::memmove(p, element, l->elementSize);
  l->changed = 1;
  return true;
}

bool FmmRlCopyOut(const FmmRecordList* l, int n, void* buffer) {
  const BYTE* p = FmmRlItem(l, n);
  if (!p) return false;
  std::memcpy(buffer, p, l->elementSize);
  return true;
}

// Closes the gap inside the element's own segment, so the elements after it there each get a
// number one lower. A caller deleting in a loop has to allow for that shift. An invalid number
// does nothing and leaves the changed flag alone.
void FmmRlDelete(FmmRecordList* l, int n) {
  BYTE* p = FmmRlItem(l, n);
  if (!p) return;
  int s = n / l->capacity, pos = n % l->capacity;
  // Bytes of the used records behind the deleted one: with 5 used and position 1, that is 3
  // records.
  size_t after = size_t(l->used[s] - pos - 1) * l->elementSize;
  std::memmove(p, p + l->elementSize, after);
  std::memset(p + after, 0, l->elementSize);  // the vacated place holds no stale record
  --l->used[s];
  l->changed = 1;
}

int FmmRlCount(const FmmRecordList* l) {
  int n = 0;
  for (int s = 0; s < kFmmSegments; ++s) n += l->used[s];
  return n > kFmmListMax ? kFmmListMax : n;
}

// Releases the elements and the backup but keeps kind, element size and capacity.
void FmmRlFree(FmmRecordList* l) {
  for (int s = 0; s < kFmmSegments; ++s) {
    l->segment[s] = {};
    l->used[s] = l->allocated[s] = 0;
  }
  FmmRlDropBackup(l);
}

// Takes a full copy of the elements and counts, replacing an earlier backup. The changed flag is
// not part of it.
uint16_t FmmRlBackup(FmmRecordList* l) {
  for (int s = 0; s < kFmmSegments; ++s) {
    l->backup[s] = l->segment[s];
    l->backupUsed[s] = l->used[s];
    l->backupAllocated[s] = l->allocated[s];
  }
  l->hasBackup = true;
  return kFmmOk;
}

void FmmRlDropBackup(FmmRecordList* l) {
  for (int s = 0; s < kFmmSegments; ++s) l->backup[s] = {};
  l->hasBackup = false;
}

// Moves the backup into place and thereby uses it up: a second restore without a new FmmRlBackup
// does nothing. Element pointers taken before the call are no longer valid.
void FmmRlRestore(FmmRecordList* l) {
  if (!l->hasBackup) return;
  for (int s = 0; s < kFmmSegments; ++s) {
    l->segment[s] = std::move(l->backup[s]);
    l->used[s] = l->backupUsed[s];
    l->allocated[s] = l->backupAllocated[s];
    l->backup[s] = {};
  }
  l->hasBackup = false;
  l->changed = 0;
}

// Writes the header and then the whole allocated room of each segment, unused places included, at
// the file's current position. Returns the bytes written, or 0 on failure; a success is never 0
// because the header alone counts 92. Two allocated 129-byte elements give 92 + 258 = 350.
long FmmRlWrite(const FmmRecordList* l, FILE* f) {
  BYTE h[kListHeader] = {};
  StoreLE32(h, l->kind);
  StoreLE32(h + 4, l->changed);
  StoreLE16(h + 8, l->elementSize);
  StoreLE16(h + 10, l->capacity);
  for (int s = 0; s < kFmmSegments; ++s) {
    StoreLE16(h + 12 + 2 * s, l->used[s]);
    StoreLE16(h + 20 + 2 * s, l->allocated[s]);
  }
  if (std::fwrite(h, 1, kListHeader, f) != size_t(kListHeader)) return 0;
  long total = kListHeader;
  for (int s = 0; s < kFmmSegments; ++s) {
    size_t bytes = size_t(l->allocated[s]) * l->elementSize;
    if (bytes == 0) continue;
    if (std::fwrite(l->segment[s].data(), 1, bytes, f) != bytes) return 0;
    total += long(bytes);
  }
  return total;
}

// Reads from the file's current position, so the caller seeks first. The list's old contents are
// dropped without regard to the result, and false leaves it without elements.
bool FmmRlRead(FmmRecordList* l, FILE* f, uint32_t kind) {
  *l = FmmRecordList{};
  BYTE h[kListHeader];
  if (std::fread(h, 1, kListHeader, f) != size_t(kListHeader)) return false;
  // Only what this program writes is taken: the list's own kind and element
  // size, segments of 256, counts that fit.  Anything else is unreadable.
  uint16_t size = LoadLE16(h + 8);
  uint16_t capacity = LoadLE16(h + 10);
  if (LoadLE32(h) != kind || capacity != kFileCapacity) return false;
  if (!((kind == kFmmListKindSubst && size == 129) || (kind == kFmmListKindAlias && size == 128))) return false;
  int usedSum = 0, allocSum = 0;
  uint16_t used[kFmmSegments], allocated[kFmmSegments];
  for (int s = 0; s < kFmmSegments; ++s) {
    used[s] = LoadLE16(h + 12 + 2 * s);
    allocated[s] = LoadLE16(h + 20 + 2 * s);
    // These bounds are checked before any storage is sized from the counts, and they also keep
    // each used count inside the room that will be read.
    if (used[s] > allocated[s] || allocated[s] > capacity) return false;
    usedSum += used[s];
    allocSum += allocated[s];
  }
  if (usedSum > kFmmListMax || allocSum > kFmmListMax) return false;
  // Elements are numbered across the segments in order, so only the last
  // segment holding elements may be partly used: a gap before a later
  // segment's elements would leave numbers without an element.
  for (int s = 0; s + 1 < kFmmSegments; ++s)
    if (used[s] < capacity)
      for (int t = s + 1; t < kFmmSegments; ++t)
        if (used[t] != 0) return false;
  l->kind = kind;
  l->changed = LoadLE32(h + 4) ? 1 : 0;
  l->elementSize = size;
  l->capacity = capacity;
  for (int s = 0; s < kFmmSegments; ++s) {
    if (allocated[s] == 0) continue;
    Grow(l, s, allocated[s]);
    l->used[s] = used[s];
    // The stored room is read in full, not just its used part, because FmmRlWrite stores it that
    // way and the next segment follows directly.
    if (std::fread(l->segment[s].data(), 1, l->segment[s].size(), f) != l->segment[s].size()) {
      FmmRlFree(l);
      return false;
    }
    // Every name ends inside its field.
    for (int i = 0; i < allocated[s]; ++i) {
      // Both element kinds start with two 64-byte names, so the same two offsets serve for both;
      // byte 128 of a substitution stays as read. Unused places are terminated too, as the loop
      // runs over the allocated count.
      BYTE* e = l->segment[s].data() + size_t(i) * size;
      e[63] = 0;
      e[127] = 0;
    }
  }
  return true;
}

// ---- The substitution file -------------------------------------------------

namespace {

// Removes blanks at both ends in place; tabs and inner blanks stay. The tail goes first, so a name
// of blanks only is already empty when the leading blanks are counted.
void Trim(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
  size_t lead = 0;
  while (s[lead] == ' ') ++lead;
  // The extra byte moves the terminator along: for " Arial", n is 6 and lead is 1, so 6 bytes
  // move.
  if (lead) std::memmove(s, s + lead, n - lead + 1);
}

// Packs the settings into the file's fixed record: 4 + 4 + 2 + 64 + 96 + 10 = 180 bytes.
// GetSettings reads the same offsets, so the two must change together.
void PutSettings(const FmmSettings& s, BYTE* p) {
  std::memset(p, 0, 180);
  StoreLE32(p, s.enabled);
  StoreLE32(p + 4, s.report);
  StoreLE16(p + 8, s.threshold);
  std::memcpy(p + 10, s.defaultFace, 64);
  std::memcpy(p + 74, s.defaultDisplay, 96);
  std::memcpy(p + 170, s.defaultPanose.digit, 10);
}

void GetSettings(const BYTE* p, FmmSettings* s) {
  s->enabled = LoadLE32(p);
  s->report = LoadLE32(p + 4);
  s->threshold = LoadLE16(p + 8);
  std::memcpy(s->defaultFace, p + 10, 64);
  // The names come from a file and may fill their fields, so a terminator is forced before they
  // are used as strings.
  s->defaultFace[63] = 0;
  std::memcpy(s->defaultDisplay, p + 74, 96);
  s->defaultDisplay[95] = 0;
  std::memcpy(s->defaultPanose.digit, p + 170, 10);
}

bool ReadAt(FILE* f, uint32_t at, void* buf, size_t n) {
  return std::fseek(f, long(at), SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

// Resource `id` of RCDATA from the resource library; null when missing.
const BYTE* RcData(UINT id, DWORD* size) {
  // Each step runs only when the one before it succeeded, so a missing library or resource ends in
  // null with `*size` set to 0.
  HMODULE lib = RtResourceInstance();
  HRSRC r = lib ? FindResourceA(lib, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10)) : nullptr;
  HGLOBAL g = r ? LoadResource(lib, r) : nullptr;
  const BYTE* p = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
  *size = p ? SizeofResource(lib, r) : 0;
  return p;
}

// The pairs of zero-terminated names of a resource, ended by an empty name
// (or the resource's end); each pair is handed to `take` until it refuses.
template <class Take>
void EachPair(const BYTE* p, DWORD size, Take take) {
  size_t at = 0;
  // Reads one name and steps over its terminator. False means an empty name or a name that ran
  // into the resource's end; in the second case `out` still holds the characters read.
  auto next = [&](std::string* out) {
    out->clear();
    while (at < size && p[at]) out->push_back(char(p[at++]));
    if (at >= size) return false;
    ++at;
    return !out->empty();
  };
  std::string a, b;
  while (next(&a)) {
    // A second name cut off by the resource's end is still accepted, while an empty one ends the
    // walk. A first name without a terminator is dropped by the loop condition.
    if (!next(&b) && b.empty()) return;
    if (!take(a, b)) return;
  }
}

// `dst` must have 64 bytes; longer names are cut to 63 characters.
void CopyName(char* dst, const std::string& src) {
  std::strncpy(dst, src.c_str(), 63);
  dst[63] = 0;
}

}  // namespace

// Loads a whole substitution file, or returns null when it cannot be opened or when the header,
// settings or either list is refused. The caller owns the result and releases it with FmmSfFree.
FmmSubstFile* FmmSfRead(const char* path) {
  FILE* f = path ? std::fopen(kernel::HostPath(path).c_str(), "rb") : nullptr;
  if (!f) return nullptr;
  auto* r = new FmmSubstFile;
  bool ok = ReadAt(f, 0, r->header, 20) && LoadLE16(r->header) == kMagic && LoadLE16(r->header + 2) == kVersion;
  BYTE settings[180];
  // The header holds the file offsets of the three parts: settings at byte 8, substitutions at 12
  // and aliases at 16.
  ok = ok && ReadAt(f, LoadLE32(r->header + 8), settings, 180);
  if (ok) GetSettings(settings, &r->settings);
  ok = ok && std::fseek(f, long(LoadLE32(r->header + 12)), SEEK_SET) == 0 &&
       FmmRlRead(&r->substitutions, f, kFmmListKindSubst);
  ok = ok && std::fseek(f, long(LoadLE32(r->header + 16)), SEEK_SET) == 0 &&
       FmmRlRead(&r->aliases, f, kFmmListKindAlias);
  std::fclose(f);
  if (!ok || r->settings.threshold > 60) {
    FmmSfFree(r);
    return nullptr;
  }
  std::strncpy(r->path, path, sizeof r->path - 1);
  // The settings as loaded serve as the first backup, so a restore works before
  // FmmSfBackupSettings was ever called.
  r->backup = r->settings;
  return r;
}

// Builds the default lists from the resources and saves them at once; null when the path cannot be
// used, a needed resource is missing or the save fails. The alias resource is optional, and
// without it the alias list starts empty.
FmmSubstFile* FmmSfCreate(const char* path) {
  // The path must fit with its terminator, since it is copied below without a length limit.
  if (!path || std::strlen(path) >= sizeof FmmSubstFile{}.path) return nullptr;
  const std::string host = kernel::HostPath(path);
  // Only when no file exists yet is one created and removed again, to learn early whether the
  // place can be written. An existing file is not opened here.
  if (access(host.c_str(), F_OK) != 0) {
    FILE* probe = std::fopen(host.c_str(), "wb");
    if (!probe) return nullptr;
    std::fclose(probe);
    std::remove(host.c_str());
  }
  DWORD settingsSize = 0, substSize = 0, aliasSize = 0;
  const BYTE* settings = RcData(kSettingsResource, &settingsSize);
  const BYTE* subst = RcData(kSubstResource, &substSize);
  const BYTE* alias = RcData(kAliasResource, &aliasSize);
  // 36 bytes are the 10 bytes of numbers plus the 26-byte face name that are read below.
  if (!settings || settingsSize < 36 || !subst) return nullptr;
  auto* r = new FmmSubstFile;
  std::strcpy(r->path, path);
  StoreLE16(r->header, kMagic);
  StoreLE16(r->header + 2, kVersion);
  r->settings.enabled = LoadLE32(settings);
  r->settings.report = LoadLE32(settings + 4);
  r->settings.threshold = LoadLE16(settings + 8);
  if (r->settings.threshold > 60) r->settings.threshold = 60;
  std::memcpy(r->settings.defaultFace, settings + 10, 26);
  // The resource holds just the face name; this call derives the display text and the PANOSE
  // number from it.
  FmmSfSetDefaultFace(r, r->settings.defaultFace);
  FmmRlInit(&r->substitutions, kFmmListKindSubst, 129, 1, kFileCapacity);
  // The pairs go in as they stand, in the resource's order, without the trimming and duplicate
  // test of FmmSfAddSubstitution. A full list makes the append return -1, which ends the walk.
  EachPair(subst, substSize, [&](const std::string& a, const std::string& b) {
    FmmSubstitution e{};
    CopyName(e.source, a);
    CopyName(e.target, b);
    e.kind = 2;
    return FmmRlAppend(&r->substitutions, &e, nullptr) >= 0;
  });
  FmmRlInit(&r->aliases, kFmmListKindAlias, 128, 1, kFileCapacity);
  if (alias) {
    EachPair(alias, aliasSize, [&](const std::string& a, const std::string& b) {
      FmmAlias e{};
      CopyName(e.first, a);
      CopyName(e.second, b);
      return FmmRlAppend(&r->aliases, &e, nullptr) >= 0;
    });
  }
  r->backup = r->settings;
  if (FmmSfSave(r) != kFmmOk) {
    FmmSfFree(r);
    return nullptr;
  }
  return r;
}

uint16_t FmmSfSave(FmmSubstFile* r) {
  // The file is written beside the old one and put in its place only when
  // complete, so a failed save keeps the user's lists.
  std::string temp = std::string(r->path) + ".new";
  // Once this has succeeded, a failure while writing must go through AbandonReplaceA, and only a
  // complete file reaches FinishReplaceA.
  if (!BeginReplaceA(r->path, temp.c_str())) return kFmmErrNoTable;
  FILE* f = std::fopen(kernel::HostPath(temp.c_str()).c_str(), "wb");
  if (!f) {
    AbandonReplaceA(temp.c_str());
    return kFmmErrNoTable;
  }
  StoreLE32(r->header + 4, 0);
  // The settings follow the 20-byte header, and the substitutions start at 20 + 180 = 200.
  StoreLE32(r->header + 8, 20);
  StoreLE32(r->header + 12, 200);
  BYTE settings[180];
  PutSettings(r->settings, settings);
  bool ok = std::fwrite(r->header, 1, 20, f) == 20 && std::fwrite(settings, 1, 180, f) == 180;
  long substBytes = ok ? FmmRlWrite(&r->substitutions, f) : 0;
  ok = ok && substBytes > 0;
  // The alias offset is known only after the substitutions are written: a 350-byte list puts the
  // aliases at 550. The header is therefore written twice, first to hold its place and then again
  // with the final offset.
  StoreLE32(r->header + 16, uint32_t(200 + substBytes));
  ok = ok && FmmRlWrite(&r->aliases, f) > 0;
  ok = ok && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(r->header, 1, 20, f) == 20;
  // Closing comes first in the expression so that the file is closed even after an error. Its
  // result counts because buffered data may fail to reach the disk only at this point.
  ok = (std::fclose(f) == 0) && ok;
  // The lists keep the old file's permissions.
  if (!ok) AbandonReplaceA(temp.c_str());
  else ok = FinishReplaceA(temp.c_str(), r->path);
  if (!ok) return kFmmErrNoTable;
  return kFmmOk;
}

void FmmSfFree(FmmSubstFile* r) {
  if (!r) return;
  FmmRlFree(&r->substitutions);
  FmmRlFree(&r->aliases);
  delete r;
}

// Clamps to 0..60, the range FmmSfRead accepts. It does not touch settingsChanged, so FmmSfChanged
// does not notice this call by itself.
void FmmSfSetThreshold(FmmSubstFile* r, int threshold) {
  r->settings.threshold = uint16_t(threshold < 0 ? 0 : threshold > 60 ? 60 : threshold);
}

// Sets the three settings that belong together: the face name cut to 63 characters, its display
// text with the loaded suffix, and its PANOSE number. Like the threshold setter, it leaves
// settingsChanged alone.
void FmmSfSetDefaultFace(FmmSubstFile* r, const char* name) {
  char copy[64];
  // A local copy is needed because FmmSfCreate passes the settings' own defaultFace as `name`.
  // strncpy also zero-fills the rest, so no undefined bytes get into the saved record.
  std::strncpy(copy, name, 63);
  copy[63] = 0;
  std::memcpy(r->settings.defaultFace, copy, 64);
  std::snprintf(r->settings.defaultDisplay, sizeof r->settings.defaultDisplay, "%s%s", copy,
                RtLoadString(kTxtDefaultSuffix));
  // Weight class 0 and italic -1 ask for any weight and slant.
  FmmLookupPanose(copy, 0, -1, &r->settings.defaultPanose);
}

void FmmSfBackupSettings(FmmSubstFile* r) { r->backup = r->settings; }

void FmmSfRestoreSettings(FmmSubstFile* r) {
  r->settings = r->backup;
  r->settingsChanged = 0;
}

bool FmmSfChanged(const FmmSubstFile* r) {
  return r->settingsChanged || r->substitutions.changed || r->aliases.changed;
}

namespace {

// The element number of the substitution with this source name, other than
// `except`; -1 when none.
int FindSource(const FmmSubstFile* r, const char* source, int except) {
  for (int i = 0, n = FmmRlCount(&r->substitutions); i < n; ++i) {
    if (i == except) continue;
    auto* e = reinterpret_cast<const FmmSubstitution*>(FmmRlItem(&r->substitutions, i));
    if (e && std::strcmp(e->source, source) == 0) return i;
  }
  return -1;
}

// Terminates and trims the names in the caller's element, so what is tested is also what gets
// stored. A target is required only for kind 2. `except` is the entry being replaced, which may
// keep its own source name, or -1 for an addition. A refusal writes through `detail`, so here it
// must not be null.
bool CheckSubstitution(const FmmSubstFile* r, FmmSubstitution* e, int except, uint16_t* detail) {
  e->source[63] = e->target[63] = 0;
  Trim(e->source);
  Trim(e->target);
  if (!e->source[0] || (e->kind == 2 && !e->target[0])) {
    *detail = kFmmDetailEmpty;
    return false;
  }
  if (FindSource(r, e->source, except) >= 0) {
    *detail = kFmmDetailSourceTaken;
    return false;
  }
  return true;
}

// Works like CheckSubstitution, but both names are required and each must be unique in its own
// column. The same name may still be the first of one alias and the second of another.
bool CheckAlias(const FmmSubstFile* r, FmmAlias* e, int except, uint16_t* detail) {
  e->first[63] = e->second[63] = 0;
  Trim(e->first);
  Trim(e->second);
  if (!e->first[0] || !e->second[0]) {
    *detail = kFmmDetailEmpty;
    return false;
  }
  for (int i = 0, n = FmmRlCount(&r->aliases); i < n; ++i) {
    if (i == except) continue;
    auto* a = reinterpret_cast<const FmmAlias*>(FmmRlItem(&r->aliases, i));
    if (!a) continue;
    if (std::strcmp(a->first, e->first) == 0) {
      *detail = kFmmDetailFirstTaken;
      return false;
    }
    if (std::strcmp(a->second, e->second) == 0) {
      *detail = kFmmDetailSecondTaken;
      return false;
    }
  }
  return true;
}

}  // namespace

int FmmSfAddSubstitution(FmmSubstFile* r, FmmSubstitution* e, uint16_t* detail) {
  if (!CheckSubstitution(r, e, -1, detail)) return -1;
  return FmmRlAppend(&r->substitutions, e, detail);
}

int FmmSfReplaceSubstitution(FmmSubstFile* r, int n, FmmSubstitution* e, uint16_t* detail) {
  if (!CheckSubstitution(r, e, n, detail)) return -1;
  // A number without an element also gives -1, but then `detail` is not set.
  return FmmRlReplace(&r->substitutions, n, e) ? n : -1;
}

void FmmSfDeleteSubstitution(FmmSubstFile* r, int n) { FmmRlDelete(&r->substitutions, n); }

// A hit puts kFmmDetailSourceTaken into `detail`, and a miss leaves it untouched. The name is not
// trimmed here.
const FmmSubstitution* FmmSfFindSubstitution(const FmmSubstFile* r, const char* source, uint16_t* detail) {
  int n = FindSource(r, source, -1);
  if (n < 0) return nullptr;
  if (detail) *detail = kFmmDetailSourceTaken;
  return FmmSfSubstitution(r, n);
}

int FmmSfSubstitutionCount(const FmmSubstFile* r) { return FmmRlCount(&r->substitutions); }

// Points into the list's storage, so the result must not be kept across an addition, deletion or
// restore.
const FmmSubstitution* FmmSfSubstitution(const FmmSubstFile* r, int n) {
  return reinterpret_cast<const FmmSubstitution*>(FmmRlItem(&r->substitutions, n));
}

int FmmSfAddAlias(FmmSubstFile* r, FmmAlias* e, uint16_t* detail) {
  if (!CheckAlias(r, e, -1, detail)) return -1;
  return FmmRlAppend(&r->aliases, e, detail);
}

// Passing n as the exception lets an alias keep one of its names while the other changes.
int FmmSfReplaceAlias(FmmSubstFile* r, int n, FmmAlias* e, uint16_t* detail) {
  if (!CheckAlias(r, e, n, detail)) return -1;
  return FmmRlReplace(&r->aliases, n, e) ? n : -1;
}

void FmmSfDeleteAlias(FmmSubstFile* r, int n) { FmmRlDelete(&r->aliases, n); }

int FmmSfAliasCount(const FmmSubstFile* r) { return FmmRlCount(&r->aliases); }

const FmmAlias* FmmSfAlias(const FmmSubstFile* r, int n) {
  return reinterpret_cast<const FmmAlias*>(FmmRlItem(&r->aliases, n));
}
