// The open dialog's file list and keyword search.  Files are kept in two
// lists of the list manager: the entries (300 bytes each) and the folders
// that whole-drive results live in.  The list view shows the entries by
// index, asking for their texts when it draws.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/savefile.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "suite/runtime/waitcur.h"
#include "suite/ui/opendlgpriv.h"

namespace {

constexpr const char* kSearchProp = "opendlg.search";

bool IsListable(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) != 0;
}

std::string JoinPath(const std::string& folder, const char* name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The folder list index (1-based) of a folder, appended when new; 0 on
// failure.  Results come folder by folder, so the last one is kept at hand.
struct FolderCache {
  std::string folder;
  DWORD index = 0;
};

DWORD FolderIndex(OpenDlgContext* c, const std::string& folder, FolderCache* cache) {
  if (cache && cache->index && cache->folder == folder) return cache->index;
  const LONG size = LONG(folder.size() + 1);
  LONG at = LmFindExact(c->folders, 0, folder.c_str(), size);
  if (at < 0) {
    LONG count = LmAppend(c->folders, folder.c_str(), size);
    if (count < 0) return 0;
    at = count - 1;
  }
  if (cache) {
    cache->folder = folder;
    cache->index = DWORD(at + 1);
  }
  return DWORD(at + 1);
}

// Entries wait here and go into the entry list in batches at least as big
// as the list already is: the list keeps its exact size, so one append per
// entry would move the whole list each time, and growing batches copy each
// entry a bounded number of times.
//
// The first batch holds as many entries as most searches find, so that
// they go into the list in one move: every append moves the list's data to
// make room for the new offsets.  Its room is reserved up front (address
// space only: pages are touched as entries arrive).
class EntryBatch {
 public:
  explicit EntryBatch(OpenDlgContext* c) : c_(c) { pending_.reserve(kBatch); }
  BOOL Add(const OpenDlgFileEntry& e) {
    pending_.push_back(e);
    return Added();
  }
  // A zeroed entry at the end of the batch, to be filled in and then
  // counted by Added.
  OpenDlgFileEntry& Next() { return pending_.emplace_back(); }
  BOOL Added() {
    return pending_.size() < kBatch || pending_.size() < size_t(LmGetCount(c_->entries)) || Flush();
  }
  BOOL Flush() {
    if (pending_.empty()) return TRUE;
    const LONG r = LmAppendMany(c_->entries, pending_.data(), LONG(sizeof(OpenDlgFileEntry)), LONG(pending_.size()));
    pending_.clear();
    return r >= 0;
  }

 private:
  static constexpr size_t kBatch = 65536;
  OpenDlgContext* c_;
  std::vector<OpenDlgFileEntry> pending_;
};

// Splits a found name into its folder and name; a folder part goes into
// the folder list.  FALSE when a list could not take it.
BOOL AddFileEntry(OpenDlgContext* c, const char* found, const WIN32_FIND_DATAA& data, FolderCache* cache,
                  EntryBatch* batch) {
  OpenDlgFileEntry e{};
  const char* slash = std::strrchr(found, '/');
  const char* name = slash ? slash + 1 : found;
  if (std::strlen(name) >= sizeof e.name) return TRUE;  // cannot be named: left out
  std::snprintf(e.name, sizeof e.name, "%s", name);
  if (slash) {
    std::string folder = slash == found ? "/" : std::string(found, size_t(slash - found));
    e.folderIndex = FolderIndex(c, folder, cache);
    if (!e.folderIndex) return FALSE;
  }
  e.attributes = data.dwFileAttributes;
  e.sizeLow = data.nFileSizeLow;
  e.sizeHigh = data.nFileSizeHigh;
  e.created = data.ftCreationTime;
  e.written = data.ftLastWriteTime;
  e.accessed = data.ftLastAccessTime;
  return batch->Add(e);
}

// Folders before files, then names without regard to case.
int CALLBACK CompareEntries(LPARAM a, LPARAM b, LPARAM data) {
  void* locked = reinterpret_cast<void*>(data);
  LONG la = 0, lb = 0;
  auto* ea = static_cast<const OpenDlgFileEntry*>(LmItemAddress(locked, LONG(a), &la));
  auto* eb = static_cast<const OpenDlgFileEntry*>(LmItemAddress(locked, LONG(b), &lb));
  if (!ea || !eb) return 0;
  const bool fa = ea->attributes & FILE_ATTRIBUTE_DIRECTORY, fb = eb->attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (fa != fb) return fa ? -1 : 1;
  return strcasecmp(ea->name, eb->name);
}

// The entry as the list holds it: for its name and folder (its
// description may be unread; OpenDlgGetEntry reads it).
bool GetEntry(OpenDlgContext* c, LONG index, OpenDlgFileEntry* e) {
  return LmGetItem(c->entries, index, e, LONG(sizeof *e)) == LONG(sizeof *e);
}

// The search layout widens the list and the name field over the folder
// controls; the folder layout gives them back.
void SwitchLayout(HWND dialog, OpenDlgContext* c, bool search) {
  HWND list = GetDlgItem(dialog, IDC_OPENDLG_LIST);
  HWND name = GetDlgItem(dialog, edt1);
  HWND folders = GetDlgItem(dialog, lst2);
  auto rectOf = [&](HWND w) {
    RECT r{};
    if (w) {
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
  };
  for (int id : {IDC_OPENDLG_STATIC, stc1, lst2})
    if (HWND w = GetDlgItem(dialog, id)) ShowWindow(w, search ? SW_HIDE : SW_SHOW);
  if (search) {
    c->listRect = rectOf(list);
    c->nameRect = rectOf(name);
    const int right = folders ? rectOf(folders).right : c->listRect.right;
    if (list)
      MoveWindow(list, c->listRect.left, c->listRect.top, right - c->listRect.left,
                 c->listRect.bottom - c->listRect.top, TRUE);
    if (name)
      MoveWindow(name, c->nameRect.left, c->nameRect.top, right - c->nameRect.left,
                 c->nameRect.bottom - c->nameRect.top, TRUE);
  } else {
    if (list)
      MoveWindow(list, c->listRect.left, c->listRect.top, c->listRect.right - c->listRect.left,
                 c->listRect.bottom - c->listRect.top, TRUE);
    if (name)
      MoveWindow(name, c->nameRect.left, c->nameRect.top, c->nameRect.right - c->nameRect.left,
                 c->nameRect.bottom - c->nameRect.top, TRUE);
  }
  if (name) InvalidateRect(name, nullptr, TRUE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

BOOL OpenDlgNewLists(OpenDlgContext* c) {
  OpenDlgFreeLists(c);
  c->entries = LmCreateList();
  c->folders = LmCreateList();
  return c->entries && c->folders;
}

void OpenDlgFreeLists(OpenDlgContext* c) {
  if (c->entries) LmDestroyList(c->entries);
  if (c->folders) LmDestroyList(c->folders);
  c->entries = 0;
  c->folders = 0;
}

BOOL OpenDlgListFolder(OpenDlgContext* c, LPCSTR folder, LPCSTR pattern) {
  std::string search = JoinPath(folder, pattern);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(search.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return TRUE;  // nothing matched
  BOOL ok = TRUE;
  EntryBatch batch(c);
  do {
    if (IsListable(data.dwFileAttributes) && !AddFileEntry(c, data.cFileName, data, nullptr, &batch)) ok = FALSE;
  } while (ok && FindNextFileA(find, &data));
  FindClose(find);
  return batch.Flush() && ok;
}

BOOL OpenDlgEntryPath(OpenDlgContext* c, const OpenDlgFileEntry* e, LPSTR out, int size) {
  std::string folder;
  if (e->folderIndex) {
    char buffer[OPENDLG_PATH * 4];
    if (LmGetItem(c->folders, LONG(e->folderIndex - 1), buffer, sizeof buffer) <= 0) return FALSE;
    buffer[sizeof buffer - 1] = 0;
    folder = buffer;
  } else {
    folder = c->listedFolder;
  }
  std::string path = JoinPath(folder, e->name);
  if (int(path.size()) >= size) return FALSE;
  std::snprintf(out, size_t(size), "%s", path.c_str());
  return TRUE;
}

BOOL OpenDlgRefreshListView(HWND dialog, OpenDlgContext* c, short oldSearchMode) {
  HWND list = GetDlgItem(dialog, IDC_OPENDLG_LIST);
  if (!list) return 1;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  const LONG count = c->entries ? LmGetCount(c->entries) : 0;
  c->lastItem = -1;
  for (LONG i = 0; i < count; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = int(i);
    item.pszText = LPSTR_TEXTCALLBACKA;
    item.cchTextMax = 30;
    item.iImage = I_IMAGECALLBACK;
    item.lParam = i;
    int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
    if (at < 0) break;
    c->lastItem = at;
  }
  SendMessageA(list, LVM_SETITEMCOUNT, WPARAM(count), 0);
  if (count > 1) {
    if (void* locked = HmLock(c->entries, 0)) {
      SendMessageA(list, LVM_SORTITEMS, WPARAM(locked), LPARAM(CompareEntries));
      HmUnlock(c->entries);
    }
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  if (c->searchMode && !oldSearchMode) SwitchLayout(dialog, c, true);
  if (!c->searchMode && oldSearchMode) SwitchLayout(dialog, c, false);
  return 1;
}

void OpenDlgRefreshList(HWND dialog, OpenDlgContext* c) {
  if (!c->listView || c->resultsShown) return;
  char folder[OPENDLG_PATH];
  if (!OpenDlgCurrentFolder(c, folder, sizeof folder)) return;
  RtWaitCursorBegin();
  const short old = c->searchMode;
  c->searchMode = 0;
  std::snprintf(c->listedFolder, sizeof c->listedFolder, "%s", folder);
  BOOL ok = OpenDlgNewLists(c);
  // Every pattern of the pattern list, into one list.
  for (const char* p = c->patterns; ok && *p;) {
    const char* end = std::strchr(p, ';');
    std::string one = end ? std::string(p, size_t(end - p)) : std::string(p);
    if (!one.empty()) ok = OpenDlgListFolder(c, folder, one.c_str());
    if (!end) break;
    p = end + 1;
  }
  OpenDlgRefreshListView(dialog, c, old);
  RtWaitCursorEnd();
  if (!ok) OpenDlgWarn(c, 21812);
}

void OpenDlgRelist(HWND dialog, OpenDlgContext* c) {
  RtWaitCursorBegin();
  BOOL ok = OpenDlgRefreshListView(dialog, c, c->searchMode);
  RtWaitCursorEnd();
  if (!ok) OpenDlgWarn(c, 21812);
}

BOOL OpenDlgCreateListView(HWND dialog, OpenDlgContext* c) {
  HWND placeholder = GetDlgItem(dialog, IDC_OPENDLG_LIST);
  HWND files = GetDlgItem(dialog, lst1);
  if (!placeholder || !files) return FALSE;
  SetWindowLongPtrA(placeholder, GWLP_ID, IDC_OPENDLG_OLDLIST);
  ShowWindow(placeholder, SW_HIDE);
  ShowWindow(files, SW_HIDE);
  RECT r;
  GetWindowRect(files, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_AUTOARRANGE | LVS_LIST, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, dialog,
                              reinterpret_cast<HMENU>(INT_PTR(IDC_OPENDLG_LIST)), RtResourceInstance(), nullptr);
  if (!list) return FALSE;
  SendMessageA(list, WM_SETFONT, WPARAM(SendMessageA(dialog, WM_GETFONT, 0, 0)), FALSE);
  c->listView = TRUE;
  c->listRect = r;
  return TRUE;
}

INT_PTR OpenDlgListNotify(HWND dialog, OpenDlgContext* c, NMHDR* hdr) {
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      auto* info = reinterpret_cast<NMLVDISPINFOA*>(hdr);
      if (info->item.iSubItem != 0 || !(info->item.mask & LVIF_TEXT) || !info->item.pszText) return 1;
      OpenDlgFileEntry e;
      if (info->item.cchTextMax > 0 && GetEntry(c, LONG(info->item.lParam), &e))
        std::snprintf(info->item.pszText, size_t(info->item.cchTextMax), "%s", e.name);
      return 1;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
      const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
      if (nm->iItem < 0 || !(nm->uChanged & LVIF_STATE) || (nm->uNewState & both) != both) return 1;
      OpenDlgFileEntry e;
      if (!GetEntry(c, LONG(nm->lParam), &e)) return 1;
      // A result found in another folder is named with its folder, so that
      // choosing it opens that file.
      char path[OPENDLG_PATH * 4];
      if (e.folderIndex && OpenDlgEntryPath(c, &e, path, sizeof path))
        SetDlgItemTextA(dialog, edt1, path);
      else
        SetDlgItemTextA(dialog, edt1, e.name);
      return 1;
    }
    case NM_DBLCLK:
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
      return 1;
  }
  return 1;
}

void OpenDlgScrollToPrefix(HWND dialog, OpenDlgContext* c, LPCSTR text) {
  const size_t n = std::strlen(text);
  HWND list = GetDlgItem(dialog, IDC_OPENDLG_LIST);
  if (!n || !list) return;
  const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    if (!SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item))) continue;
    OpenDlgFileEntry e;
    if (!GetEntry(c, LONG(item.lParam), &e) || strncasecmp(e.name, text, n) != 0) continue;
    RECT r{};
    r.left = LVIR_BOUNDS;
    if (SendMessageA(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r))) SendMessageA(list, LVM_SCROLL, r.left, r.top);
    return;
  }
}

// ---------------------------------------------------------------------------
// Query

void OpenDlgParseQuery(LPCSTR text, OpenDlgQuery* q) {
  std::memset(q, 0, sizeof *q);
  if (!text) return;
  char work[OPENDLG_MAX_QUERY];
  std::snprintf(work, sizeof work, "%s", text);
  // Trimmed and in upper case.
  char* s = work;
  while (*s == ' ') ++s;
  size_t n = std::strlen(s);
  while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
  if (!n) return;
  size_t used = 0;
  char separator = ',';
  const char* p = s;
  while (q->count < OPENDLG_MAX_QUERY) {
    const char* end = p;
    while (*end && *end != ',' && *end != '+') ++end;
    const char* e = end;
    while (e > p && e[-1] == ' ') --e;
    q->offsets[q->count] = short(used);
    q->separators[q->count] = separator;
    for (const char* r = p; r < e; ++r) q->text[used++] = char(std::toupper((unsigned char)*r));
    q->text[used++] = 0;
    ++q->count;
    if (!*end) break;
    separator = *end;
    p = end + 1;
    while (*p == ' ') ++p;
  }
}

namespace {

// The keywords in upper case with the blanks around each item gone.
std::string TidyKeywords(LPCSTR keywords) {
  std::string out;
  const char* p = keywords;
  while (true) {
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    const char* s = p;
    const char* e = end;
    while (s < e && *s == ' ') ++s;
    while (e > s && e[-1] == ' ') --e;
    for (const char* r = s; r < e; ++r) out += char(std::toupper((unsigned char)*r));
    if (!*end) break;
    out += ',';
    p = end + 1;
  }
  return out;
}

bool HasItem(const std::string& items, const char* term) {
  const size_t n = std::strlen(term);
  if (!n) return false;
  for (size_t at = items.find(term); at != std::string::npos; at = items.find(term, at + 1)) {
    const bool starts = at == 0 || items[at - 1] == ',';
    const bool ends = at + n == items.size() || items[at + n] == ',';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

BOOL OpenDlgMatchKeywords(const OpenDlgQuery* q, LPCSTR keywords) {
  if (!q || !keywords) return FALSE;
  const std::string items = TidyKeywords(keywords);
  bool running = false;
  for (int i = 0; i < q->count; ++i) {
    const bool match = HasItem(items, q->text + q->offsets[i]);
    if (q->separators[i] == ',') {
      if (running) return TRUE;
      running = match;
    } else {
      running = running && match;
    }
  }
  return running;
}

// ---------------------------------------------------------------------------
// Search

namespace {

struct SearchRun {
  OpenDlgContext* c;
  const OpenDlgQuery* query;
  bool whole;
  dev_t device;
  FolderCache cache;
  EntryBatch* batch;
};

// The candidates' pattern: only files of the type's first extension.
std::string SearchPattern(const OpenDlgContext* c) {
  return c->defExt[0] && std::strcmp(c->defExt, "*") != 0 ? "*." + std::string(c->defExt) : "*";
}

// The search of one folder through the file-finding calls: used where the
// folder or the pattern holds characters they treat in their own way.
BOOL SearchFolderByFind(SearchRun* run, const std::string& folder) {
  OpenDlgContext* c = run->c;
  const std::string pattern = SearchPattern(c);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(JoinPath(folder, pattern.c_str()).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return TRUE;
  BOOL ok = TRUE;
  do {
    if (!IsListable(data.dwFileAttributes) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::string path = JoinPath(folder, data.cFileName);
    if (run->query && run->query->count) {
      char keywords[OPENDLG_PATH] = "";
      OpenDlgKeywordsRec rec{path.c_str(), keywords};
      if (!OpenDlgCallHook(c, ODN_GETKEYWORDS, 0, LPARAM(&rec))) continue;
      keywords[OPENDLG_PATH - 1] = 0;
      if (!OpenDlgMatchKeywords(run->query, keywords)) continue;
    }
    // Whole-drive results keep their folder; results of the listed folder
    // are named alone.
    if (!AddFileEntry(c, run->whole ? path.c_str() : data.cFileName, data, &run->cache, run->batch)) ok = FALSE;
    RtWaitCursorStep();
  } while (ok && FindNextFileA(find, &data));
  FindClose(find);
  return ok;
}

char AsciiUpper(char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch; }

// Names in the order the file-finding calls give them: without regard to
// (ASCII) case, then by their bytes.
bool NameBefore(const std::string& a, const std::string& b) {
  for (size_t i = 0;; ++i) {
    const char x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
    if (x != y) return (unsigned char)x < (unsigned char)y;
    if (!x) break;
  }
  return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// Whether a name matches the search pattern: "*" takes every name, "*.ext"
// without wildcards in ext is a test of the name's end; anything else goes
// to the file-finding calls' matcher.
class NameFilter {
 public:
  explicit NameFilter(const std::string& pattern) : pattern_(pattern) {
    all_ = pattern == "*" || pattern == "*.*";
    suffix_ = !all_ && pattern.size() > 1 && pattern[0] == '*' && pattern.find_first_of("*?", 1) == std::string::npos;
    if (suffix_)
      for (size_t i = 1; i < pattern.size(); ++i) tail_ += AsciiUpper(pattern[i]);
  }
  bool Matches(const char* name, size_t length) const {
    if (all_) return true;
    if (!suffix_) return kernel::MatchFilePattern(pattern_.c_str(), name);
    if (length < tail_.size()) return false;
    const char* end = name + length - tail_.size();
    for (size_t i = 0; i < tail_.size(); ++i)
      if (AsciiUpper(end[i]) != tail_[i]) return false;
    return true;
  }

 private:
  std::string pattern_, tail_;
  bool all_ = false, suffix_ = false;
};

void ToFileTime(const struct timespec& ts, FILETIME* ft) {
  const uint64_t t = (uint64_t(ts.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
  ft->dwLowDateTime = DWORD(t);
  ft->dwHighDateTime = DWORD(t >> 32);
}

// What an entry records of its file beside its name.
struct Description {
  DWORD attributes = 0;
  uint64_t size = 0;
  FILETIME created{}, written{}, accessed{};
};

// The attributes the file-finding calls give a file (links followed, a
// dangling link described by itself); `name` is the file's own name.
bool DescribeAt(int dirFd, const char* path, const char* name, Description* out) {
  struct stat st;
  if (::fstatat(dirFd, path, &st, 0) != 0 && ::fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) a |= FILE_ATTRIBUTE_HIDDEN;
  if (a == 0) a = FILE_ATTRIBUTE_ARCHIVE;
  out->attributes = a;
  out->size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  ToFileTime(st.st_ctim, &out->created);
  ToFileTime(st.st_mtim, &out->written);
  ToFileTime(st.st_atim, &out->accessed);
  return true;
}

void Record(const Description& d, OpenDlgFileEntry* e) {
  e->attributes = d.attributes;
  e->sizeLow = DWORD(d.size);
  e->sizeHigh = DWORD(d.size >> 32);
  e->created = d.created;
  e->written = d.written;
  e->accessed = d.accessed;
}

// One file that matched the pattern: its name and, unless left unread,
// its description.
struct Candidate {
  std::string name;
  bool unread = false;
  Description d;
};

// One folder read once: its files of the type, sorted by name, into the
// entry list; its sub-folders (never links, never another file system) in
// the directory's order into subs when given.
BOOL SearchFolderOnce(SearchRun* run, const std::string& folder, const NameFilter& filter,
                      std::vector<std::string>* subs) {
  OpenDlgContext* c = run->c;
  DIR* dir = ::opendir(kernel::HostPath(folder.c_str()).c_str());
  if (!dir) return TRUE;
  const int fd = ::dirfd(dir);
  std::vector<Candidate> files;
  // The sub-folders' names: the host's and the program's.
  std::vector<std::pair<std::string, std::string>> subNames;
  std::string converted;
  while (struct dirent* e = ::readdir(dir)) {
    const char* host = e->d_name;
    if (host[0] == '.' && (!host[1] || (host[1] == '.' && !host[2]))) continue;
    // A name the program cannot hold is left out (kernel::ProgramPath).
    if (!kernel::ProgramPath(host, &converted)) continue;
    const char* name = converted.c_str();
    const size_t length = converted.size();
    if (subs && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)) subNames.emplace_back(host, converted);
    // A folder is never a result, whatever its name; an entry of unknown
    // kind or a link is told by its description.
    if (length >= MAX_PATH || !filter.Matches(name, length)) continue;
    if (e->d_type == DT_DIR) continue;
    Candidate f;
    // A plain file (no link, of a known kind) with a name that does not
    // hide it is always a result: a whole-tree search leaves reading its
    // description to the first reader of its entry, as that costs as much
    // as all the rest of the walk.
    f.unread = run->whole && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN && name[0] != '.';
    if (!f.unread && (!DescribeAt(fd, host, name, &f.d) || !IsListable(f.d.attributes) ||
                      (f.d.attributes & FILE_ATTRIBUTE_DIRECTORY)))
      continue;
    f.name.assign(name, length);
    files.push_back(std::move(f));
  }
  if (subs) {
    for (const auto& [host, name] : subNames) {
      const std::string sub = JoinPath(folder, name.c_str());
      if (sub.size() >= OPENDLG_PATH * 4) continue;
      struct stat info;
      if (::fstatat(fd, host.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
          info.st_dev != run->device)
        continue;
      subs->push_back(sub);
    }
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) { return NameBefore(a.name, b.name); });
  // Whole-drive results keep their folder (found once, for the folder's
  // first result); results of the listed folder are named alone.
  DWORD folderIndex = 0;
  std::string path;
  for (const Candidate& f : files) {
    if (f.name.size() >= sizeof(OpenDlgFileEntry::name)) continue;  // cannot be named: left out
    if (run->query && run->query->count) {
      path = JoinPath(folder, f.name.c_str());
      char keywords[OPENDLG_PATH] = "";
      OpenDlgKeywordsRec rec{path.c_str(), keywords};
      if (!OpenDlgCallHook(c, ODN_GETKEYWORDS, 0, LPARAM(&rec))) continue;
      keywords[OPENDLG_PATH - 1] = 0;
      if (!OpenDlgMatchKeywords(run->query, keywords)) continue;
    }
    if (run->whole && !folderIndex) {
      // The folder as a result's path names it: the joined path up to its
      // last '/', or "/" for the root.
      std::string key = JoinPath(folder, "x");
      key.resize(key.size() - 2);
      if (key.empty()) key = "/";
      folderIndex = FolderIndex(c, key, &run->cache);
      if (!folderIndex) return FALSE;
    }
    OpenDlgFileEntry& entry = run->batch->Next();
    std::memcpy(entry.name, f.name.c_str(), f.name.size() + 1);
    entry.folderIndex = folderIndex;
    entry.unread = f.unread ? 1 : 0;
    Record(f.d, &entry);
    if (!run->batch->Added()) return FALSE;
    RtWaitCursorStep();
  }
  return TRUE;
}

// The file-finding calls turn '\\' into '/' and take the folder "." for an
// empty one; such folders and patterns keep going through them (the walk
// sends a sub-folder whose name holds a '\\' there too).
bool NeedsFindCalls(const std::string& folder, const std::string& pattern) {
  return folder.empty() || folder.find('\\') != std::string::npos || pattern.find_first_of("/\\") != std::string::npos;
}

BOOL SearchFolder(SearchRun* run, const std::string& folder) {
  const std::string pattern = SearchPattern(run->c);
  if (NeedsFindCalls(folder, pattern)) return SearchFolderByFind(run, folder);
  return SearchFolderOnce(run, folder, NameFilter(pattern), nullptr);
}

BOOL SearchTreeByFind(SearchRun* run, const std::string& folder, int depth);

// Depth first.  A symbolic link is never followed (a link to a folder
// above would never end), nor a folder of another file system.  Each
// folder is read once: its entry kinds tell folders and links apart, and
// only the files of the type and the possible sub-folders are looked at.
BOOL SearchTree(SearchRun* run, const std::string& folder, const NameFilter& filter, int depth) {
  std::vector<std::string> subs;
  if (!SearchFolderOnce(run, folder, filter, depth > 256 ? nullptr : &subs)) return FALSE;
  BOOL ok = TRUE;
  for (size_t i = 0; ok && i < subs.size(); ++i)
    ok = subs[i].find('\\') != std::string::npos ? SearchTreeByFind(run, subs[i], depth + 1)
                                                   : SearchTree(run, subs[i], filter, depth + 1);
  return ok;
}

// The same walk through the file-finding calls for the folders and
// patterns they treat in their own way.
BOOL SearchTreeByFind(SearchRun* run, const std::string& folder, int depth) {
  if (!SearchFolderByFind(run, folder)) return FALSE;
  if (depth > 256) return TRUE;
  DIR* dir = ::opendir(kernel::HostPath(folder.c_str()).c_str());
  if (!dir) return TRUE;
  std::vector<std::string> subs;
  std::string name;
  while (struct dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    if (!kernel::ProgramPath(e->d_name, &name)) continue;
    const std::string sub = JoinPath(folder, name.c_str());
    if (sub.size() >= OPENDLG_PATH * 4) continue;
    struct stat info;
    if (::lstat(kernel::HostPath(sub.c_str()).c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != run->device) continue;
    subs.push_back(sub);
  }
  ::closedir(dir);
  BOOL ok = TRUE;
  for (size_t i = 0; ok && i < subs.size(); ++i) ok = SearchTreeByFind(run, subs[i], depth + 1);
  return ok;
}

void Search(HWND fileDialog, OpenDlgContext* c, LPCSTR text, BOOL whole) {
  OpenDlgQuery* query = nullptr;
  HmHandle queryHandle = 0;
  if (text) {
    if (!HmAllocLockChecked(&queryHandle, reinterpret_cast<void**>(&query), sizeof(OpenDlgQuery), "opendlg3",
                            __LINE__))
      return;
    OpenDlgParseQuery(text, query);
  }
  RtWaitCursorBegin();
  const short old = c->searchMode;
  c->searchMode = short(whole ? 1 : 0);
  BOOL ok = OpenDlgNewLists(c);
  if (ok) {
    char start[OPENDLG_PATH] = "";
    if (whole ? OpenDlgCurrentDrive(c, start, sizeof start) : OpenDlgCurrentFolder(c, start, sizeof start)) {
      if (!whole) std::snprintf(c->listedFolder, sizeof c->listedFolder, "%s", start);
      ok = OpenDlgSearchTreeAt(c, start, whole, query);
    }
    ok = OpenDlgRefreshListView(fileDialog, c, old) && ok;
  }
  if (!ok) OpenDlgWarn(c, 21812);
  if (queryHandle) HmUnlockFree(&queryHandle);
  RtWaitCursorEnd();
}

INT_PTR CALLBACK SearchProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  OpenDlgContext* c = static_cast<OpenDlgContext*>(GetPropA(dialog, kSearchProp));
  switch (message) {
    case WM_INITDIALOG:
      c = reinterpret_cast<OpenDlgContext*>(lParam);
      SetPropA(dialog, kSearchProp, c);
      UiSetDialogFont3d(dialog, RtResourceInstance(), c->look3d);
      SendDlgItemMessageA(dialog, IDC_OPENDLG_SEARCHTEXT, EM_LIMITTEXT, 255, 0);
      SetDlgItemTextA(dialog, IDC_OPENDLG_SEARCHTEXT, c->lastSearch);
      RtCenterWindow(dialog);
      return TRUE;
    case WM_NCDESTROY:
      RemovePropA(dialog, kSearchProp);
      return FALSE;
    case WM_COMMAND:
      if (!c) return FALSE;
      if (LOWORD(wParam) == IDOK) {
        char text[256] = "";
        GetDlgItemTextA(dialog, IDC_OPENDLG_SEARCHTEXT, text, sizeof text);
        const BOOL whole = IsDlgButtonChecked(dialog, IDC_OPENDLG_WHOLEDRIVE) == BST_CHECKED;
        if (!text[0]) {
          Search(GetParent(dialog), c, nullptr, whole);
        } else {
          std::snprintf(c->lastSearch, sizeof c->lastSearch, "%s", text);
          Search(GetParent(dialog), c, text, whole);
        }
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return INT_PTR(UiCtlColor3d(message, wParam, lParam, c ? c->look3d : FALSE));
  }
  return FALSE;
}

}  // namespace

BOOL OpenDlgSearchTreeAt(OpenDlgContext* c, LPCSTR start, BOOL whole, const OpenDlgQuery* query) {
  EntryBatch batch(c);
  SearchRun run{c, query, whole != FALSE, 0, {}, &batch};
  if (!whole) return SearchFolder(&run, start) && batch.Flush();
  struct stat info;
  if (::stat(kernel::HostPath(start).c_str(), &info) != 0) return TRUE;
  run.device = info.st_dev;
  const std::string pattern = SearchPattern(c);
  // A folder reached through the walk holds no '\' unless the start does.
  const BOOL ok = NeedsFindCalls(start, pattern) ? SearchTreeByFind(&run, start, 0)
                                                   : SearchTree(&run, start, NameFilter(pattern), 0);
  return batch.Flush() && ok;
}

BOOL OpenDlgGetEntry(OpenDlgContext* c, LONG index, OpenDlgFileEntry* e) {
  if (!GetEntry(c, index, e)) return FALSE;
  if (!e->unread) return TRUE;
  char path[OPENDLG_PATH * 4];
  Description d;
  if (!OpenDlgEntryPath(c, e, path, sizeof path) || !DescribeAt(AT_FDCWD, kernel::HostPath(path).c_str(), e->name, &d)) return FALSE;
  e->unread = 0;
  Record(d, e);
  return LmSetItem(c->entries, index, e, LONG(sizeof *e)) == 0 ? TRUE : FALSE;
}

int OpenDlgRunSearchDialog(HWND dialog, OpenDlgContext* c) {
  INT_PTR r = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(IDD_OPENDLG_SEARCH), dialog, SearchProc,
                              LPARAM(c));
  return r == 1 ? 1 : 0;
}
