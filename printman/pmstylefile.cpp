// Print-style files.
#include "printman/pmstylefile.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/winbase.h"
#include "platform/kernel/savefile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

namespace {

// Reads style files whole into byte vectors, picks names and records out by checked offsets, and
// saves by building a complete new image that replaces the user's file. In a dialog, TplListFiles
// fills g.files and sets g.selected, TplSelectFile may move that selection, and TplListStyles
// lists whatever is selected. TplSetCurrentName and the buffer from TplCurrentRecord supply what
// TplSaveStyle writes, while TplFindStyle fills the same buffer from a file. All of this shares g
// without a lock, so calls must not overlap between threads.
constexpr UINT kTxtIdent = 13306;
constexpr UINT kTxtTitle = 13307;
constexpr UINT kTxtCannotSave = 13308;
constexpr UINT kTxtReplace = 13309;
constexpr UINT kTxtUserFile = 13310;
constexpr UINT kTxtReadOnly = 61605;  // the file could not be written: it is read-only
constexpr int kComboFiles = 1016;
constexpr int kComboStyles = 1000;
constexpr int kTitleOffset = 30;
// The count follows the title directly (30 + 15 = 45) and its two bytes end the 47-byte header.
constexpr int kCountOffset = 45;
constexpr int kEntryNameSize = 19;
// The name fills the tail of the record: 32 + 20 = 52, which is kTplRecordSize.
constexpr int kRecordNameOffset = 32;
constexpr int kRecordNameSize = 20;
// A style file of 32,767 styles is about 2.4 MB: larger files are not read.
constexpr long kMaxFileSize = 4L << 20;

struct StyleFile {
  std::string title;
  std::string path;
};

// An empty folder string means the folders have not been read yet; the functions that need one
// then call TplSetupFolders first.
struct State {
  std::string customDir, dataDir;
  std::vector<StyleFile> files;
  std::string selected;
  char name[kTplNameMax + 1] = {};
  uint8_t record[kTplRecordSize] = {};
} g;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t Le32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never shifts
  // into the sign bit of an int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void PutLe16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// The whole file, or false when it cannot be read or is too large.
bool ReadAll(const char* path, std::vector<uint8_t>* out) {
  FILE* f = path && *path ? std::fopen(kernel::HostPath(path).c_str(), "rb") : nullptr;
  if (!f) return false;
  out->clear();
  uint8_t chunk[4096];
  size_t n;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the append, so the vector never grows past the limit. After a false return it
    // may hold part of the file and must not be used.
    if (out->size() + n > static_cast<size_t>(kMaxFileSize)) {
      ok = false;
      break;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

bool FileExists(const std::string& path) {
  FILE* f = std::fopen(kernel::HostPath(path.c_str()).c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// A fixed field's text when it is terminated inside the field.
bool FieldText(const uint8_t* p, size_t size, std::string* out) {
  // The search stops at the field's end, so an unterminated field is never read into its
  // neighbour. Without a terminator the output string keeps its old value.
  const void* end = std::memchr(p, 0, size);
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
  return true;
}

// One directory entry at index i; false when it lies past the end.
struct Entry {
  bool terminated;
  std::string name;
  int32_t offset;
};
bool ReadEntry(const std::vector<uint8_t>& b, int i, Entry* e) {
  // Entry 2 starts at 47 + 2 x 23 = 93, so the file needs at least 116 bytes to hold it.
  size_t at = kTplHeaderSize + static_cast<size_t>(i) * kTplEntrySize;
  if (at + kTplEntrySize > b.size()) return false;
  // An unterminated name still returns true with the name left unset, so callers must test
  // terminated before they use it.
  e->terminated = FieldText(&b[at], kEntryNameSize, &e->name);
  e->offset = Le32(&b[at + kEntryNameSize]);
  return true;
}

int Count(const std::vector<uint8_t>& b) {
  // The count is signed: stored bytes FF FF give -1, the same answer as a file shorter than the
  // header. Loops up to it then do nothing, and WellFormed refuses the file.
  return b.size() >= kTplHeaderSize ? static_cast<int16_t>(Le16(&b[kCountOffset])) : -1;
}

// The comparison is case-sensitive and the first entry of the name decides: if its record lies
// outside the file, the search ends with 0 and later duplicates are not tried. The record buffer
// is written only on success.
int FindIn(const std::vector<uint8_t>& b, const char* name, uint8_t* record) {
  int n = Count(b);
  for (int i = 0; i < n; ++i) {
    Entry e;
    if (!ReadEntry(b, i, &e)) return 0;
    if (!e.terminated || e.name != name) continue;
    // The sign is tested first, because a negative offset cast to size_t would become a huge
    // number.
    if (e.offset < 0 || static_cast<size_t>(e.offset) + kTplRecordSize > b.size()) return 0;
    std::memcpy(record, &b[static_cast<size_t>(e.offset)], kTplRecordSize);
    return 1;
  }
  return 0;
}

// A user's file that a save may rebuild: its directory and every record
// it points at lie inside it, and each name is terminated.
bool WellFormed(const std::vector<uint8_t>& b) {
  int n = Count(b);
  if (n < 0 || b.size() < kTplHeaderSize + static_cast<size_t>(n) * kTplEntrySize) return false;
  size_t recordsAt = kTplHeaderSize + static_cast<size_t>(n) * kTplEntrySize;
  for (int i = 0; i < n; ++i) {
    Entry e;
    if (!ReadEntry(b, i, &e) || !e.terminated) return false;
    // An offset into the header or directory is refused as well, since a save moves all records by
    // one fixed distance and such an offset would no longer fit its bytes.
    if (e.offset < 0 || static_cast<size_t>(e.offset) < recordsAt ||
        static_cast<size_t>(e.offset) + kTplRecordSize > b.size())
      return false;
  }
  // 32767 is the largest count the int16 field holds, so a file that full cannot take another
  // entry. The same test also stops a replacement in it.
  return n < 32767;
}

// Writes the bytes beside the file and renames them over it; the file keeps
// its permissions (kernel::SaveWholeFile).
bool Replace(const std::string& path, const std::vector<uint8_t>& bytes) {
  return kernel::SaveWholeFile(kernel::HostPath(path.c_str()), std::string(bytes.begin(), bytes.end())) ==
         ERROR_SUCCESS;
}

// The bytes must already exist in the vector. Text is cut to size - 1 and the rest zeroed, so the
// field always ends in a NUL and keeps nothing of its former content.
void PutField(std::vector<uint8_t>& b, size_t at, size_t size, const char* text) {
  std::memset(&b[at], 0, size);
  size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(&b[at], text, n);
}

void CannotSave() { MessageBoxA(nullptr, RtLoadString(kTxtCannotSave), nullptr, MB_OK); }

bool HasTplExtension(const char* name) {
  size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".tpl") == 0;
}

std::vector<std::string> DataFiles() {
  std::vector<std::string> paths;
  if (g.dataDir.empty()) TplSetupFolders();
  DIR* d = opendir(kernel::HostPath(g.dataDir.c_str()).c_str());
  if (!d) return paths;
  std::string name;
  while (dirent* e = readdir(d)) {
    if (!kernel::ProgramPath(e->d_name, &name) || !HasTplExtension(name.c_str())) continue;
    std::string p = TplPathJoin(g.dataDir, name.c_str());
    if (!p.empty()) paths.push_back(p);
  }
  closedir(d);
  // readdir promises no order; sorting keeps the list, and which files fall within the limit, the
  // same from run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The title of a style file, when it is terminated within its field.
bool FileTitle(const std::string& path, std::string* title) {
  std::vector<uint8_t> b;
  return ReadAll(path.c_str(), &b) && b.size() >= kTitleOffset + kTplTitleSize &&
         FieldText(&b[kTitleOffset], kTplTitleSize, title);
}

}  // namespace

int TplSetupFolders() {
  char buffer[260];
  buffer[0] = 0;
  CfgGetCustomDir(buffer, sizeof buffer);
  g.customDir = buffer;
  buffer[0] = 0;
  CfgGetDataDir(buffer, sizeof buffer);
  g.dataDir = buffer;
  return 0;
}

std::string TplPathJoin(const std::string& folder, const std::string& name) {
  std::string p = folder;
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p += '/';
  p += name;
  // 259 characters and the NUL just fill a 260-byte buffer such as TplEnumRecord::path.
  return p.size() > 259 ? std::string() : p;
}

std::string TplUserFilePath() {
  if (g.customDir.empty()) TplSetupFolders();
  return TplPathJoin(g.customDir, RtLoadString(kTxtUserFile));
}

void TplListFiles(HWND dialog, int comboId) {
  g.files.clear();
  std::vector<std::string> paths = DataFiles();
  std::string user = TplUserFilePath();
  // The user's file goes last, so it is the one left out when the data folder already supplies 30
  // titled files.
  if (!user.empty() && FileExists(user)) paths.push_back(user);
  SendDlgItemMessageA(dialog, comboId, CB_RESETCONTENT, 0, 0);
  for (const std::string& p : paths) {
    if (g.files.size() >= static_cast<size_t>(kTplMaxFiles)) break;
    std::string title;
    // Files without a readable title are skipped and do not count towards the limit.
    if (!FileTitle(p, &title)) continue;
    g.files.push_back({title, p});
    SendDlgItemMessageA(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
  }
  SendDlgItemMessageA(dialog, comboId, CB_SETCURSEL, 0, 0);
  g.selected = g.files.empty() ? std::string() : g.files.front().path;
}

bool TplSelectFile(const char* title) {
  // With equal titles the first file listed wins; with no match the earlier selection stays.
  for (const StyleFile& f : g.files)
    if (title && f.title == title) {
      g.selected = f.path;
      return true;
    }
  return false;
}

const std::string& TplSelectedFile() { return g.selected; }

void TplListStyles(HWND dialog, int comboId) {
  SendDlgItemMessageA(dialog, comboId, CB_RESETCONTENT, 0, 0);
  // A lambda that captures nothing converts to the plain function pointer TplEnumProc, so the
  // dialog and combo id travel through the user pointer. The pair may live on the stack because
  // the enumeration ends before this function returns.
  std::pair<HWND, int> target(dialog, comboId);
  TplEnumFile(
      g.selected.c_str(),
      [](void* user, const TplEnumRecord* r) {
        auto* t = static_cast<std::pair<HWND, int>*>(user);
        SendDlgItemMessageA(t->first, t->second, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r->name));
      },
      &target);
  SendDlgItemMessageA(dialog, comboId, CB_SETCURSEL, 0, 0);
}

bool TplSetCurrentName(const char* name) {
  // A refused name leaves the current one in place.
  if (!name || std::strlen(name) > static_cast<size_t>(kTplNameMax)) return false;
  std::snprintf(g.name, sizeof g.name, "%s", name);
  return true;
}

const char* TplCurrentName() { return g.name; }
uint8_t* TplCurrentRecord() { return g.record; }

int TplFindStyle(const char* path) { return TplReadStyle(path, g.name, g.record) ? 1 : -1; }

int TplReadStyle(const char* path, const char* name, uint8_t record[kTplRecordSize]) {
  std::vector<uint8_t> b;
  if (!name || !record || !ReadAll(path, &b)) return 0;
  return FindIn(b, name, record);
}

int TplEnumFile(const char* path, TplEnumProc function, void* user) {
  std::vector<uint8_t> b;
  std::string title;
  if (!ReadAll(path, &b) || b.size() < kTplHeaderSize || !FieldText(&b[kTitleOffset], kTplTitleSize, &title))
    return 0;
  // One record is reused for every call, so the function must copy whatever it wants to keep.
  TplEnumRecord r{};
  std::snprintf(r.path, sizeof r.path, "%s", path);
  std::snprintf(r.title, sizeof r.title, "%s", title.c_str());
  int n = Count(b), given = 0;
  for (int i = 0; i < n; ++i) {
    Entry e;
    if (!ReadEntry(b, i, &e) || !e.terminated || e.name.size() >= static_cast<size_t>(kEntryNameSize)) break;
    std::snprintf(r.name, sizeof r.name, "%s", e.name.c_str());
    // Taken from the number handed out so far, so it is 1 for the first call of each file only.
    r.firstOfFile = given == 0 ? 1 : 0;
    if (function) function(user, &r);
    ++given;
  }
  return given;
}

int TplEnumStyles(TplEnumProc function, void* user) {
  for (const std::string& p : DataFiles()) TplEnumFile(p.c_str(), function, user);
  std::string own = TplUserFilePath();
  if (!own.empty() && FileExists(own)) TplEnumFile(own.c_str(), function, user);
  return -1;
}

int TplSaveStyle(HWND dialog) {
  std::string path = TplUserFilePath();
  if (path.empty() || !g.name[0]) {
    CannotSave();
    return 0;
  }
  // A read-only style file is left as it is, before any question.
  if (!CheckReplaceableA(path.c_str()) && GetLastError() == ERROR_WRITE_PROTECT) {
    MessageBoxA(nullptr, RtLoadString(kTxtReadOnly), nullptr, MB_OK);
    return 0;
  }
  std::vector<uint8_t> b;
  bool created = false;
  if (FileExists(path)) {
    if (!ReadAll(path.c_str(), &b) || !WellFormed(b)) {
      CannotSave();
      return 0;
    }
  } else {
    // A new file starts as a bare header with a count of 0 and then takes the same append path as
    // an existing one.
    b.assign(kTplHeaderSize, 0);
    PutField(b, 0, kTitleOffset, RtLoadString(kTxtIdent));
    PutField(b, kTitleOffset, kTplTitleSize, RtLoadString(kTxtTitle));
    created = true;
  }
  // The 20 bytes are cleared first so that a shorter name leaves no tail of a longer one. This
  // changes the current record even when the save is later declined or fails.
  std::memset(g.record + kRecordNameOffset, 0, kRecordNameSize);
  std::memcpy(g.record + kRecordNameOffset, g.name, std::strlen(g.name));

  int n = Count(b);
  for (int i = 0; i < n; ++i) {
    Entry e;
    // The result needs no test: WellFormed has checked every entry, and a new file has none.
    ReadEntry(b, i, &e);
    if (e.name != g.name) continue;
    if (MessageBoxA(dialog, RtLoadString(kTxtReplace), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    // Replacing overwrites 52 bytes in place, so the directory, the count and the other offsets
    // stay valid, and the combo box already has the name.
    std::vector<uint8_t> out = b;
    std::memcpy(&out[static_cast<size_t>(e.offset)], g.record, kTplRecordSize);
    if (!Replace(path, out)) {
      CannotSave();
      return 0;
    }
    return 1;
  }

  // The directory grows by one entry: every record moves on by 23 bytes and
  // the new record goes to the end.
  size_t recordsAt = kTplHeaderSize + static_cast<size_t>(n) * kTplEntrySize;
  // Only the header and directory are copied here; the records follow once the new entry has been
  // added.
  std::vector<uint8_t> out(b.begin(), b.begin() + static_cast<long>(recordsAt));
  for (int i = 0; i < n; ++i) {
    size_t at = kTplHeaderSize + static_cast<size_t>(i) * kTplEntrySize + kEntryNameSize;
    // With two styles in a 197-byte file, records at 93 and 145 move to 116 and 168.
    PutLe32(out, at, Le32(&out[at]) + kTplEntrySize);
  }
  PutLe16(out, kCountOffset, n + 1);
  size_t entryAt = out.size();
  out.resize(entryAt + kTplEntrySize, 0);
  PutField(out, entryAt, kEntryNameSize, g.name);
  // The new record starts where the old file ended plus one entry: 197 + 23 = 220 in the same
  // example, making the new file 272 bytes.
  PutLe32(out, entryAt + kEntryNameSize, static_cast<int32_t>(b.size() + kTplEntrySize));
  out.insert(out.end(), b.begin() + static_cast<long>(recordsAt), b.end());
  out.insert(out.end(), g.record, g.record + kTplRecordSize);
  if (!Replace(path, out)) {
    CannotSave();
    return 0;
  }
  // The combo boxes change only after the file has been replaced, so a failed save adds nothing to
  // them.
  if (created)
    SendDlgItemMessageA(dialog, kComboFiles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RtLoadString(kTxtUserFile)));
  SendDlgItemMessageA(dialog, kComboStyles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g.name));
  return 1;
}

// The folder strings become empty too, so the next use reads the folders again.
void TplResetForTests() { g = State{}; }
