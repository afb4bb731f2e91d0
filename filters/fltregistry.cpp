// The filter registry: the records of the filter list file, the lookups by
// format, pattern, extension and description, the kind switches and the
// file-dialog lists.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/fltinternal.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/profile.h"
#include "platform/resource/codemodule.h"
#include "platform/resource/libloader.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

using namespace flt;

namespace flt {

// Duplicates a text into a malloc block that the caller releases with std::free. Null in gives
// null out, and a failed allocation also gives null, so a caller that needs the text must test the
// result.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* copy = (char*)std::malloc(n + 1);
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// Releases the texts and options and nulls the pointers, so it can be called repeatedly and after
// AddFilter has moved the texts into a record. The numeric fields and the signature keep their old
// values until the next read overwrites them.
void Scratch::Free() {
  for (char*& t : text) {
    std::free(t);
    t = nullptr;
  }
  if (options) {
    // optionCount has to match the entries really filled, which is why both readers raise it one
    // entry at a time rather than setting it up front.
    for (int32_t i = 0; i < optionCount; ++i) std::free(options[i]);
    std::free(options);
  }
  options = nullptr;
  optionCount = 0;
}

}  // namespace flt

namespace {

// The order is the contract: callers index the loaded keys by position. 1 is the signature, 2 the
// entry number, 3 to 8 the six texts, 9 the format, 10 the flags, 11 the further flags, 12 the
// option count, 13 the option key prefix and 14 the prefix of the numbered list keys.
const UINT kListKeyIds[15] = {24876, 24877, 24878, 24879, 24934, 24935, 24936, 24937,
                              24880, 24881, 24882, 24883, 24884, 24885, 24886};
// Positions 0, 2, 3 and 4 to 8 serve the dialog section chosen by a non-zero "which"; positions 9,
// 1, 10 and 11 serve the other one. Reordering the ids would make ReadDialogInfo and
// WriteDialogInfo use the wrong keys.
const UINT kDialogKeyIds[12] = {24887, 24897, 24889, 24890, 24891, 24892,
                                24893, 24894, 24895, 24896, 24898, 24899};
// All 15 characters must match for a record to go to the first list. FltRegisterDescription asks
// for the first 14 only, so a block with another last letter is accepted and ends up in the second
// list.
const char kSignature[] = "HALVOFILTER - A";
// Keeps an option count within the single byte BuildDialogInfo writes in front of a record's
// options.
const int32_t kMaxOptions = 255;

// Stops at the first text that can't be loaded, leaving the later entries of out empty. Callers
// treat false as a reason to give up before they use a key.
bool LoadKeys(const UINT* ids, int count, std::string* out) {
  for (int i = 0; i < count; ++i) {
    char buffer[128];
    if (RtLoadResourceText(ids[i], buffer, sizeof buffer) <= 0) return false;
    out[i] = buffer;
  }
  return true;
}

// The separator is added only when the folder is non-empty and lacks one. With no configuration
// folder the result is the bare file name, not a path at the root.
std::string ListFilePath() {
  char folder[1024];
  int n = CfgGetConfigDir2(folder, sizeof folder);
  std::string path(folder, n > 0 ? (size_t)n : 0);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "HALVOFLT.INI";
}

std::string FiltersFolder() {
  char folder[1024];
  int n = CfgGetFiltersDir(folder, 261);
  std::string path(folder, n > 0 ? (size_t)n : 0);
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The folder of the plug-ins the program ships (empty: none), with a
// trailing separator.
std::string& ShippedFolder() {
  // A function-local static is built on first use, so code running during start-up can call this
  // without depending on initialization order.
  static std::string folder;
  return folder;
}

// A library name from the list file names a file of the filters folder:
// no folder separator and no "..".
bool SafeLibraryName(const char* name) {
  if (!name || !*name) return false;
  if (std::strchr(name, '/') || std::strchr(name, '\\')) return false;
  // The two dots are refused anywhere in the name, so "a..flt" is turned down as well as a step to
  // a parent folder.
  return std::strstr(name, "..") == nullptr;
}

bool IsPlainFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns a single kind bit even when several are set; the table order makes the lowest win. Flags
// 0x18000 hold both 0x8000 and 0x10000 and give 0x8000. Without a kind bit the result is 0.
int32_t KindOf(uint32_t flags) {
  static const uint32_t kKinds[5] = {0x4000, 0x8000, 0x10000, 0x20000, 0x40000};
  for (uint32_t k : kKinds)
    if (flags & k) return (int32_t)k;
  return 0;
}

// An option text: the value byte, then the text.
char* MakeOption(int value, const char* text) {
  // The two extra bytes are the leading value byte and the terminator. The value is cut to eight
  // bits, so 300 would be stored as 44.
  size_t n = std::strlen(text);
  char* o = (char*)std::malloc(n + 2);
  if (!o) return nullptr;
  o[0] = (char)(uint8_t)value;
  std::memcpy(o + 1, text, n + 1);
  return o;
}

// Reads a filter's section into the scratch record; true when complete.
bool ReadFilterSection(const char* section, Scratch* s, const std::string* k, const char* file) {
  // Starts from an empty scratch, since a false return below leaves whatever was read so far in
  // place. The caller frees it after use in either case.
  s->Free();
  char buffer[kTextBlock];
  // The limit of 16 gives at most 15 characters plus the terminator, which is the length of the
  // full signature. Any non-empty signature is accepted here; AddFilter uses it to choose the
  // list.
  GetPrivateProfileStringA(section, k[1].c_str(), "", buffer, 16, file);
  std::snprintf(s->signature, sizeof s->signature, "%s", buffer);
  if (!s->signature[0]) return false;
  s->entry = (int32_t)GetPrivateProfileIntA(section, k[2].c_str(), -1, file);
  for (int i = 0; i < 6; ++i) {
    GetPrivateProfileStringA(section, k[3 + i].c_str(), "", buffer, kTextBlock, file);
    // An empty text means the section is incomplete, so all six texts are mandatory in the list
    // file.
    if (!buffer[0]) return false;
    s->text[i] = CopyText(buffer);
    if (!s->text[i]) return false;
  }
  int32_t format = (int32_t)GetPrivateProfileIntA(section, k[9].c_str(), -1, file);
  int32_t flags = (int32_t)GetPrivateProfileIntA(section, k[10].c_str(), -1, file);
  int32_t further = (int32_t)GetPrivateProfileIntA(section, k[11].c_str(), -1, file);
  int32_t count = (int32_t)GetPrivateProfileIntA(section, k[12].c_str(), -1, file);
  // The default of -1 marks a missing key, so a stored value of -1 is treated as missing too.
  if (s->entry == -1 || format == -1 || flags == -1 || further == -1 || count == -1) return false;
  if (count < 0 || count > kMaxOptions) return false;
  s->formatId = format;
  s->flags = (uint32_t)flags;
  s->further = (uint32_t)further;
  if (count > 0) {
    // calloc leaves the unfilled slots null, and optionCount follows the filled ones, so stopping
    // halfway leaves a scratch that Free can release.
    s->options = (char**)std::calloc((size_t)count, sizeof(char*));
    if (!s->options) return false;
    for (int32_t i = 0; i < count; ++i) {
      std::string key = k[13] + std::to_string(i + 1);
      GetPrivateProfileStringA(section, key.c_str(), "", buffer, kTextBlock, file);
      const char* comma = std::strchr(buffer, ',');
      if (!comma) return false;
      // The value stands before the comma and the text after it: "215,Standard" becomes byte 215
      // followed by "Standard". atoi stops at the comma, and later commas remain part of the text.
      s->options[i] = MakeOption(std::atoi(buffer), comma + 1);
      if (!s->options[i]) return false;
      s->optionCount = i + 1;
    }
  }
  return true;
}

// The record of the same library path and entry number, list 1 first.
FltFilterRecord* FindByLibrary(const char* path, int32_t entry) {
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list)
      if (std::strcmp(r->library, path) == 0 && r->entry == entry) return r;
  return nullptr;
}

// Registers the scratch record for the library; takes over its texts.
int32_t AddFilter(const char* path) {
  Manager& m = M();
  Scratch& s = m.scratch;
  // A repeated registration switches the existing record back on and drops the scratch. The record
  // keeps its earlier texts and flags, and pointers to it stay valid.
  if (FltFilterRecord* same = FindByLibrary(path, s.entry)) {
    same->enabled = 1;
    s.Free();
    return 1;
  }
  int which = std::strncmp(s.signature, kSignature, 15) == 0 ? 0 : 1;
  FltFilterRecord* r = (FltFilterRecord*)std::calloc(1, sizeof(FltFilterRecord));
  char* library = CopyText(path);
  char* folder = CopyText(path);
  // The allocations are finished before anything moves out of the scratch, so running out of
  // memory leaves the lists unchanged and ownership clear.
  if (!r || !library || !folder) {
    std::free(r);
    std::free(library);
    std::free(folder);
    m.lastError = FLT_ERR_MEMORY;
    s.Free();
    return 0;
  }
  // Cuts the copy just behind its last slash: "/opt/f/x.flt" becomes "/opt/f/". A path without a
  // slash gives an empty folder, not a null one, which ListFolders relies on.
  char* slash = std::strrchr(folder, '/');
  if (slash) slash[1] = 0;
  else folder[0] = 0;
  r->folder = folder;
  r->library = library;
  for (int i = 0; i < 6; ++i) {
    r->text[i] = s.text[i];
    // Ownership moves to the record. Without the nulls, the next Scratch::Free would release texts
    // the record still uses.
    s.text[i] = nullptr;
  }
  r->options = s.options;
  r->optionCount = s.optionCount;
  s.options = nullptr;
  s.optionCount = 0;
  r->entry = s.entry;
  r->formatId = s.formatId;
  r->flags = s.flags;
  r->further = s.further;
  r->enabled = 1;
  r->kind = KindOf(s.flags);
  m.lists[which].push_back(r);
  return 1;
}

// Releases the record with everything it owns, so copies of its pointers handed out earlier become
// invalid. The caller must take it out of its list.
void FreeRecord(FltFilterRecord* r) {
  std::free(r->folder);
  std::free(r->library);
  for (char* t : r->text) std::free(t);
  for (int32_t i = 0; i < r->optionCount; ++i) std::free(r->options[i]);
  std::free(r->options);
  std::free(r);
}

// Upper-cases the extension of a name (at most three characters); false
// when the name has none the pattern lookup takes.
bool ExtensionOf(const char* name, char out[4]) {
  if (!name) return false;
  size_t n = std::strlen(name);
  if (n <= 1) return false;
  // The last dot counts: "a.b.jpg" gives "JPG", while "photo.tiff" fails for its four characters.
  // A trailing dot succeeds with an empty extension, which the pattern lookup then rejects.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  size_t k = std::strlen(dot + 1);
  if (k > 3) return false;
  for (size_t i = 0; i < k; ++i) out[i] = (char)std::toupper((unsigned char)dot[1 + i]);
  out[k] = 0;
  return true;
}

// Appends bytes to a growing block.
struct Block {
  std::string bytes;
  // A null text still adds its terminator, so the position of later strings in the block is kept.
  void Text(const char* t) { bytes.append(t ? t : ""), bytes.push_back(0); }
  // The extra zero behind the last string ends the whole list, so a reader can stop at an empty
  // string. An empty block yields a single zero byte rather than null; null means the allocation
  // failed. The caller owns the result.
  char* Release() {
    char* b = (char*)std::malloc(bytes.size() + 1);
    if (b) {
      std::memcpy(b, bytes.data(), bytes.size());
      b[bytes.size()] = 0;
    }
    return b;
  }
};

// Decides whether an enabled record appears in a dialog. An exact request needs all the asked
// bits. Otherwise the second list needs one shared bit, while the first list applies separate
// export and import conditions.
bool Listed(const FltFilterRecord* r, int list, uint32_t f, int32_t exact) {
  if (!r->enabled) return false;
  if (exact) return (r->flags & f) == f;
  if (list == 1) return (r->flags & f) != 0;
  // Sharing the export bit is not enough here: a further common bit outside import and export is
  // needed. A request of export plus 0x4000 therefore passes over an export filter that has only
  // 0x8000.
  if ((f & FLT_EXPORT) && (r->flags & FLT_EXPORT) && (f & r->flags & ~(uint32_t)(FLT_IMPORT | FLT_EXPORT))) return true;
  return (f & FLT_IMPORT) && (f & r->flags);
}

}  // namespace

namespace flt {

// Invalidates each pointer FltRecordAt has given out, as well as the list positions from
// FltFindFormat.
void FreeLists() {
  for (auto& list : M().lists) {
    for (FltFilterRecord* r : list) FreeRecord(r);
    list.clear();
  }
}

// One shared bit with the mask is enough to change a record. The setting reaches just the records
// present now; those added later start enabled.
void SetFilterKinds(uint32_t mask, int32_t value) {
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list)
      if (r->flags & mask) r->enabled = value;
}

// Changes each record of that format in both lists, so the format can't stay reachable through a
// second library.
void SetFormatEnabled(int32_t formatId, int32_t value) {
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list)
      if (r->formatId == formatId) r->enabled = value;
}

// Drops the three built lists but leaves the folder, the index and the remembered values, so
// rebuilding the lists does not lose the dialog settings.
void FreeDialogInfo(FltDialogInfo* info) {
  std::free(info->pairs);
  std::free(info->options);
  std::free(info->ids);
  info->pairs = info->options = nullptr;
  info->ids = nullptr;
  info->pairCount = 0;
}

// Builds parallel lists: pair i consists of two strings in pairs and belongs to ids[i]. Having no
// matching filter is still a success with empty lists; 0 is returned when an allocation fails.
int32_t BuildDialogInfo(FltDialogInfo* info, uint32_t f, int32_t exact) {
  FreeDialogInfo(info);
  Block pairs, options;
  std::vector<int32_t> ids;
  char all[2][kTextBlock];
  // An import dialog starts with a general pair under id 0. It is skipped when either text is
  // unavailable, because one string alone would shift the pairs after it.
  if ((f & FLT_IMPORT) && RtLoadResourceText(24868, all[0], kTextBlock) > 0 &&
      RtLoadResourceText(24869, all[1], kTextBlock) > 0) {
    pairs.Text(all[0]);
    pairs.Text(all[1]);
    ids.push_back(0);
  }
  for (int list = 0; list < 2; ++list) {
    for (FltFilterRecord* r : M().lists[list]) {
      if (!Listed(r, list, f, exact)) continue;
      pairs.Text(r->text[0]);
      pairs.Text(r->text[5]);
      ids.push_back(r->formatId);
      if (f & FLT_EXPORT) {
        if (r->optionCount > 0) {
          // A record's options are written as a count byte followed by that many strings, each
          // starting with its value byte. The count is between 1 and 255.
          options.bytes.push_back((char)(uint8_t)r->optionCount);
          for (int32_t i = 0; i < r->optionCount; ++i) options.Text(r->options[i]);
        } else {
          char none[kTextBlock] = {};
          RtLoadResourceText(24971, none, kTextBlock);
          // A record without options gets one stand-alone choice with value byte 0xD7. That way a
          // count of 0 does not occur between records, and the closing zero from Release marks the
          // end.
          options.bytes.push_back(1);
          options.bytes.push_back((char)0xD7);
          options.Text(none);
        }
      }
    }
  }
  info->pairs = pairs.Release();
  // The extra element keeps the allocation non-empty when nothing matched, so a null result can be
  // read as lack of memory.
  info->ids = (int32_t*)std::calloc(ids.size() + 1, sizeof(int32_t));
  info->options = (f & FLT_EXPORT) ? options.Release() : nullptr;
  if (!info->pairs || !info->ids || ((f & FLT_EXPORT) && !info->options)) {
    FreeDialogInfo(info);
    return 0;
  }
  if (!ids.empty()) std::memcpy(info->ids, ids.data(), ids.size() * sizeof(int32_t));
  info->pairCount = (int32_t)ids.size();
  return 1;
}

// Fills the settings from one of two sections, with a default for each missing key. info->folder
// must be null or a malloc block on entry, since it is freed and replaced.
int32_t ReadDialogInfo(const char* settings, FltDialogInfo* info, int32_t which) {
  std::string d[12];
  if (!LoadKeys(kDialogKeyIds, 12, d)) return 0;
  const char* section = RtLoadString(which ? 24972 : 24973);
  std::string sec = section;
  char folder[kTextBlock];
  char current[kTextBlock] = {};
  GetCurrentDirectoryA(sizeof current, current);
  auto num = [&](const std::string& key, uint32_t def) {
    return (uint32_t)GetPrivateProfileIntA(sec.c_str(), key.c_str(), (INT)def, settings);
  };
  if (which) {
    info->value0 = num(d[0], 0);
    info->index = num(d[2], 0);
    // The current directory is the default, so a settings file without a folder entry opens the
    // dialog where the program is working.
    GetPrivateProfileStringA(sec.c_str(), d[3].c_str(), current, folder, sizeof folder, settings);
    static const uint32_t kDefaults[5] = {0, 0, 6, 1, 1};
    for (int i = 0; i < 5; ++i) info->remembered[i] = num(d[4 + i], kDefaults[i]);
  } else {
    info->value0 = num(d[9], 0);
    info->value12 = num(d[1], 0);
    info->index = num(d[10], 0);
    GetPrivateProfileStringA(sec.c_str(), d[11].c_str(), current, folder, sizeof folder, settings);
  }
  std::free(info->folder);
  info->folder = CopyText(folder);
  return info->folder ? 1 : 0;
}

// Writes under the same key positions ReadDialogInfo uses, so a change to one needs the matching
// change in the other. The first values go out as hexadecimal, the five remembered ones as
// decimal.
int32_t WriteDialogInfo(const char* settings, const FltDialogInfo* info, int32_t which) {
  std::string d[12];
  if (!LoadKeys(kDialogKeyIds, 12, d)) return 0;
  std::string sec = RtLoadString(which ? 24972 : 24973);
  char buffer[64];
  auto hex = [&](const std::string& key, uint32_t v) {
    std::snprintf(buffer, sizeof buffer, "0x%lx", (unsigned long)v);
    WritePrivateProfileStringA(sec.c_str(), key.c_str(), buffer, settings);
  };
  if (which) {
    hex(d[0], info->value0);
    hex(d[2], info->index);
    // A null folder is stored as an empty text.
    WritePrivateProfileStringA(sec.c_str(), d[3].c_str(), info->folder ? info->folder : "", settings);
    for (int i = 0; i < 5; ++i) {
      std::snprintf(buffer, sizeof buffer, "%u", info->remembered[i]);
      WritePrivateProfileStringA(sec.c_str(), d[4 + i].c_str(), buffer, settings);
    }
  } else {
    hex(d[9], info->value0);
    hex(d[1], info->value12);
    hex(d[10], info->index);
    WritePrivateProfileStringA(sec.c_str(), d[11].c_str(), info->folder ? info->folder : "", settings);
  }
  return 1;
}

// Returns the distinct folders in order of first appearance, as a block the caller frees. Disabled
// records contribute their folders too, unlike in ListLibraries.
char* ListFolders() {
  Block b;
  std::vector<std::string> seen;
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list) {
      bool held = false;
      for (const std::string& s : seen) held = held || s == r->folder;
      if (held) continue;
      seen.emplace_back(r->folder);
      b.Text(r->folder);
    }
  return b.Release();
}

// Lists one path per enabled record, so a library with two enabled entries appears twice.
char* ListLibraries() {
  Block b;
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list)
      if (r->enabled) b.Text(r->library);
  return b.Release();
}

}  // namespace flt

// Walks the numbered keys of a section; each value names a filter section and a library file. Each
// filter passes through the scratch record: ReadFilterSection fills it and AddFilter moves it into
// a list. Records already present stay, so a second read adds just the new ones.
int32_t FltReadList(const char* section) {
  Manager& m = M();
  std::string filters = FiltersFolder();
  std::string file = ListFilePath();
  std::string k[15];
  if (!LoadKeys(kListKeyIds, 15, k)) return 0;
  for (int n = 1;; ++n) {
    std::string key = k[14] + std::to_string(n);
    char value[1024];
    GetPrivateProfileStringA(section, key.c_str(), "", value, sizeof value, file.c_str());
    char* comma = std::strchr(value, ',');
    // The first number without a usable value ends the list, so the keys must be consecutive from
    // 1: with 1, 2 and 4 present, the fourth is not reached. A missing file ends the loop at once
    // and still returns 1.
    if (!comma || comma - value > 259) break;
    *comma = 0;
    // The comma was replaced by a terminator, so value now holds the section name alone:
    // "Sec,abc.flt" splits into "Sec" and "abc.flt".
    const char* name = comma + 1;
    if (!SafeLibraryName(name)) {
      m.lastError = FLT_ERR_UNAVAILABLE;
      // A refused name skips its own entry; the numbering goes on.
      continue;
    }
    // A plug-in the program ships is loaded from where it is installed; a
    // file of the same name in the user's folder (a copy an older start
    // made) does not stand in for it.
    std::string path = filters + name;
    if (!ShippedFolder().empty() && IsPlainFile(ShippedFolder() + name)) path = ShippedFolder() + name;
    if (ReadFilterSection(value, &m.scratch, k, file.c_str()) && IsPlainFile(path)) AddFilter(path.c_str());
    // Clears what a failed read or a missing library file left behind. After a successful
    // AddFilter there is nothing left to free.
    m.scratch.Free();
  }
  return 1;
}

// Looks through the first list before the second and skips disabled records. Both out-pointers are
// optional and stay untouched when nothing is found.
int32_t FltFindFormat(int32_t formatId, int32_t* list, int32_t* index) {
  for (int l = 0; l < 2; ++l) {
    auto& records = M().lists[l];
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i]->enabled && records[i]->formatId == formatId) {
        if (list) *list = l;
        if (index) *index = (int32_t)i;
        return 1;
      }
    }
  }
  return 0;
}

// The registry keeps ownership of the record; null answers a position outside the lists.
FltFilterRecord* FltRecordAt(int32_t list, int32_t index) {
  if (list < 0 || list > 1 || index < 0 || index >= (int32_t)M().lists[list].size()) return nullptr;
  return M().lists[list][(size_t)index];
}

int32_t FltRecordCount(int32_t list) { return (list == 0 || list == 1) ? (int32_t)M().lists[list].size() : 0; }

int32_t FltGetFormatInfo(int32_t formatId, FltFilterRecord* out) {
  int32_t list = 0, index = 0;
  if (!FltFindFormat(formatId, &list, &index)) return 0;
  // Copies the structure with its pointers, so the texts still belong to the registry and must not
  // be freed through out.
  if (out) *out = *FltRecordAt(list, index);
  return 1;
}

int32_t FltFindFormatByPattern(const char* fileName) {
  char ext[4];
  if (!ExtensionOf(fileName, ext) || !ext[0]) return 0;
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list) {
      if (!r->enabled || !r->text[5]) continue;
      // The extension is already upper-case, so the record's pattern text has to be upper-case to
      // match. The dot test stops a partial hit: "IF" is found inside "*.TIF" but has a "T" before
      // it.
      const char* at = std::strstr(r->text[5], ext);
      if (at && at > r->text[5] && at[-1] == '.') return r->formatId;
    }
  return 0;
}

// Searches the first text of each enabled record, not the pattern text, and is case-sensitive. The
// loop runs on after a hit, so with several matches the last one decides the format.
int32_t FltFindFormatByExtension(const char* extension, int32_t* formatId) {
  if (!extension) return 0;
  int32_t found = 0;
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list)
      if (r->enabled && r->text[0] && std::strstr(r->text[0], extension)) {
        if (formatId) *formatId = r->formatId;
        found = 1;
      }
  return found;
}

// Needs an exact description and at least one flag in common with the mask, so a mask of 0 finds
// nothing. Disabled records are considered as well. An empty or null pattern leaves out the
// pattern test.
int32_t FltFindFormatByDescription(const char* pattern, const char* description, int32_t* formatId, uint32_t mask) {
  if (!description) return 0;
  for (auto& list : M().lists)
    for (FltFilterRecord* r : list) {
      if (!(r->flags & mask) || std::strcmp(r->text[0], description) != 0) continue;
      if (pattern && *pattern && !std::strstr(r->text[5], pattern)) continue;
      if (formatId) *formatId = r->formatId;
      return 1;
    }
  return 0;
}

int32_t FltGetDialogInfo(FltDialogInfo* importInfo, FltDialogInfo* workInfo, uint32_t dialogFlags, int32_t exact) {
  Manager& m = M();
  // The work lists are rebuilt before anything is handed out; on failure the caller's structures
  // and workFlags remain as they were.
  if (!BuildDialogInfo(&m.workInfo, dialogFlags, exact)) return 0;
  m.workFlags = dialogFlags;
  if (importInfo) *importInfo = m.importInfo;
  // The caller gets the manager's pointers. The next call frees these lists in BuildDialogInfo, so
  // they must not be kept beyond it or freed by the caller.
  if (workInfo) *workInfo = m.workInfo;
  return 1;
}

// --- Descriptions exported by the libraries ----------------------------------------

int32_t FltRegisterDescription(const uint8_t* block, size_t size, const char* libraryPath, char* sectionOut,
                               size_t sectionSize) {
  Manager& m = M();
  Scratch& s = m.scratch;
  // The block holds a zero-terminated section name, a four-byte little-endian length and a record
  // of that length. The record has a 16-byte signature field, the entry number, six texts, four
  // numbers and the options. With empty texts and no options it takes 16 + 4 + 6 + 16 = 42 bytes.
  s.Free();
  // One exit for a malformed block or an allocation that fails during parsing: the partly filled
  // scratch is released and the description error set.
  auto fail = [&]() {
    s.Free();
    m.lastError = FLT_ERR_DESCRIPTION;
    return 0;
  };
  if (!block) return fail();
  const uint8_t* name = block;
  const void* zero = std::memchr(block, 0, size);
  if (!zero) return fail();
  size_t at = (size_t)((const uint8_t*)zero - block) + 1;
  if (size - at < 4) return fail();
  uint32_t length = (uint32_t)block[at] | (uint32_t)block[at + 1] << 8 | (uint32_t)block[at + 2] << 16 |
                    (uint32_t)block[at + 3] << 24;
  at += 4;
  // Comparing with the bytes that remain avoids adding an unchecked length to at, which could
  // wrap. The subtraction can't go below zero, because at has not passed size.
  if (length > size - at) return fail();
  const uint8_t* rec = block + at;
  size_t n = length, pos = 0;
  auto u32 = [&](uint32_t* v) {
    // pos must not exceed n, or the unsigned difference would wrap. The check for 16 bytes before
    // pos is set to 16 establishes this, and both readers preserve it.
    if (n - pos < 4) return false;
    *v = (uint32_t)rec[pos] | (uint32_t)rec[pos + 1] << 8 | (uint32_t)rec[pos + 2] << 16 |
         (uint32_t)rec[pos + 3] << 24;
    pos += 4;
    return true;
  };
  auto text = [&](const char** t) {
    // The search for the terminator ends at the record's end, so an unterminated text fails
    // instead of running into the bytes behind it.
    const void* z = pos < n ? std::memchr(rec + pos, 0, n - pos) : nullptr;
    if (!z) return false;
    *t = (const char*)rec + pos;
    pos = (size_t)((const uint8_t*)z - rec) + 1;
    return true;
  };
  if (n < 16 || std::memcmp(rec, kSignature, 14) != 0) return fail();
  std::memcpy(s.signature, rec, 15);
  s.signature[15] = 0;
  pos = 16;
  uint32_t entry, format, flags, further, count;
  if (!u32(&entry)) return fail();
  for (int i = 0; i < 6; ++i) {
    const char* t;
    if (!text(&t) || !(s.text[i] = CopyText(t))) return fail();
  }
  if (!u32(&format) || !u32(&flags) || !u32(&further) || !u32(&count) || count > (uint32_t)kMaxOptions)
    return fail();
  s.entry = (int32_t)entry;
  s.formatId = (int32_t)format;
  s.flags = flags;
  s.further = further;
  if (count) {
    s.options = (char**)std::calloc(count, sizeof(char*));
    if (!s.options) return fail();
    for (uint32_t i = 0; i < count; ++i) {
      const char* t;
      if (!text(&t) || !(s.options[i] = CopyText(t))) return fail();
      s.optionCount = (int32_t)i + 1;
    }
  }
  // The record must be used up exactly; left-over bytes mean the length and the contents disagree.
  if (pos != n) return fail();
  // The name is cut to fit sectionSize. It is written before AddFilter runs, so it may be filled
  // even when registration then fails.
  if (sectionOut && sectionSize) std::snprintf(sectionOut, sectionSize, "%s", (const char*)name);
  return AddFilter(libraryPath);
}

// Null or an empty text means there is no such folder. The trailing slash lets callers append a
// file name directly, and lets FltRebuildList compare folders as plain strings.
void FltSetShippedFolder(const char* folder) {
  std::string f = folder ? folder : "";
  if (!f.empty() && f.back() != '/') f += '/';
  ShippedFolder() = f;
}

std::string FltShippedFolder() { return ShippedFolder(); }

// Registers the libraries of a folder and writes their sections in the form FltReadList takes.
// number is the first list key to use; the result is how many libraries were written, so a caller
// can continue at number plus that result.
int32_t FltRebuildList(const char* folder, const char* section, int32_t number) {
  std::string k[15];
  if (!folder || !section || !LoadKeys(kListKeyIds, 15, k)) return 0;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string file = ListFilePath();
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((dir + "*.flt").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int32_t registered = 0;
  do {
    // In this loop "continue" goes to the FindNextFileA condition, so skipping a file still moves
    // the search on.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // The user's folder does not list again a plug-in the program ships.
    if (!ShippedFolder().empty() && dir != ShippedFolder() && IsPlainFile(ShippedFolder() + found.cFileName))
      continue;
    std::string path = dir + found.cFileName;
    HMODULE lib = LoadLibraryA(path.c_str());
    if (!lib) continue;
    const uint8_t* block = (const uint8_t*)GetProcAddress(lib, FLT_DESCRIPTION_SYMBOL);
    const uint32_t* blockSize = (const uint32_t*)GetProcAddress(lib, FLT_DESCRIPTION_SYMBOL "Size");
    char name[kTextBlock];
    if (block && blockSize && FltRegisterDescription(block, *blockSize, path.c_str(), name, sizeof name)) {
      // The section as the reader expects it.
      const FltFilterRecord* rec = nullptr;
      // Registering emptied the scratch, so the values to write come from the record in the lists.
      // This also covers a library that was registered before.
      for (auto& list : M().lists)
        for (FltFilterRecord* x : list)
          if (std::strcmp(x->library, path.c_str()) == 0) rec = x;
      if (rec) {
        char v[64];
        WritePrivateProfileStringA(name, k[1].c_str(), kSignature, file.c_str());
        std::snprintf(v, sizeof v, "%u", (unsigned)rec->entry);
        WritePrivateProfileStringA(name, k[2].c_str(), v, file.c_str());
        for (int i = 0; i < 6; ++i) WritePrivateProfileStringA(name, k[3 + i].c_str(), rec->text[i], file.c_str());
        std::snprintf(v, sizeof v, "0x%lx", (unsigned long)(uint32_t)rec->formatId);
        WritePrivateProfileStringA(name, k[9].c_str(), v, file.c_str());
        std::snprintf(v, sizeof v, "0x%lx", (unsigned long)rec->flags);
        WritePrivateProfileStringA(name, k[10].c_str(), v, file.c_str());
        std::snprintf(v, sizeof v, "0x%lx", (unsigned long)rec->further);
        WritePrivateProfileStringA(name, k[11].c_str(), v, file.c_str());
        std::snprintf(v, sizeof v, "%u", (unsigned)rec->optionCount);
        WritePrivateProfileStringA(name, k[12].c_str(), v, file.c_str());
        for (int32_t i = 0; i < rec->optionCount; ++i) {
          // Turns the stored option back into the text form MakeOption was given: byte 215 and
          // "Standard" become "215,Standard". The cast keeps values above 127 from coming out
          // negative.
          std::string opt = std::to_string((uint8_t)rec->options[i][0]) + "," + (rec->options[i] + 1);
          WritePrivateProfileStringA(name, (k[13] + std::to_string(i + 1)).c_str(), opt.c_str(), file.c_str());
        }
        // The file name goes in without its folder, because FltReadList refuses separators and
        // adds the folder itself.
        std::string value = std::string(name) + "," + found.cFileName;
        // The number rises only when an entry is written, so skipped files leave no gap that would
        // end a later read early.
        WritePrivateProfileStringA(section, (k[14] + std::to_string(number++)).c_str(), value.c_str(),
                                   file.c_str());
        ++registered;
      }
    }
    // The library can be unloaded now, because the record holds its own copies of the texts and
    // the path.
    FreeLibrary(lib);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return registered;
}
