/*
 * Runs a folder search over a snapshot: FindFirstFileA splits the pattern at its last separator,
 * reads the whole folder, keeps and sorts the matching entries and registers the list behind a
 * handle. FindNextFileA only moves an index through that list, so files made or deleted later do
 * not disturb a running search, and FindClose frees it. An entry has two names here: the host's,
 * used to stat it, and the program's, used to match, sort and report it.
 */
#include "platform/kernel/findfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/kobject.h"
#include "platform/kernel/savefile.h"

namespace kernel {

namespace {

struct FindObject : KernelObject {
  FindObject() : KernelObject(ObjectKind::Find) {}
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the entry the next FindNextFileA call gives.
  size_t next = 0;
};

// Folds ASCII letters only; other bytes compare as they are, whatever the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

bool Match(const char* p, const char* n) {
  // Iterative '*' matching with one backtrack point: linear in practice and
  // never recursive, whatever the pattern.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && Upper(*p) == Upper(*n))) {
      ++p;
      ++n;
    } else if (star) {
      // Lets the last '*' swallow one more character and retries. For "a*bc" on "abbc" the first
      // try fails at the second 'b'; the retry starts there and matches "bc". Earlier stars need
      // no retry, since the last one can absorb whatever they could.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

void ToFileTime(const struct timespec& ts, FILETIME* ft) {
  // FILETIME counts 100 ns steps from 1601 and timespec counts from 1970; 11644473600 is the
  // seconds between. Half a second, 500000000 ns, adds 5000000 steps.
  uint64_t t = ((uint64_t)ts.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)ts.tv_nsec / 100;
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
}

// The record of one entry, with the attributes GetFileAttributesA gives.
// folder and hostName are the host's; name is the entry's program name.
bool Describe(const std::string& folder, const char* hostName, const char* name, WIN32_FIND_DATAA* d) {
  size_t len = strlen(name);
  if (len >= MAX_PATH) return false;
  std::string path = folder + "/" + hostName;
  struct stat st;
  // stat follows links, so a link to a folder is listed as a folder. lstat is the fallback that
  // keeps a dangling link in the list.
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
  memset(d, 0, sizeof *d);
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) a |= FILE_ATTRIBUTE_HIDDEN;
  // The archive bit stands in only when no other attribute applies, so the word is never 0.
  if (a == 0) a = FILE_ATTRIBUTE_ARCHIVE;
  d->dwFileAttributes = a;
  ToFileTime(st.st_ctim, &d->ftCreationTime);
  ToFileTime(st.st_atim, &d->ftLastAccessTime);
  ToFileTime(st.st_mtim, &d->ftLastWriteTime);
  if (!S_ISDIR(st.st_mode)) {
    d->nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
    d->nFileSizeLow = (DWORD)st.st_size;
  }
  memcpy(d->cFileName, name, len + 1);
  return true;
}

int CompareNames(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = Upper(*a), y = Upper(*b);
    if (x != y || x == 0) return (unsigned char)x - (unsigned char)y;
  }
}

}  // namespace

bool MatchFilePattern(const char* pattern, const char* name) {
  if (pattern == nullptr || name == nullptr) return false;
  // Match would demand a real dot, and a name such as "README" would be missed.
  if (strcmp(pattern, "*.*") == 0) return true;
  return Match(pattern, name);
}

}  // namespace kernel

// Uses the same ProgramPath test as FindFirstFileA, so a name dropped there for its characters
// turns up here.
std::vector<std::string> kernel::NamesNotHeld(LPCSTR folder) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(kernel::HostPath(folder && *folder ? folder : ".").c_str());
  if (!dir) return out;
  std::string entry;
  while (struct dirent* e = ::readdir(dir))
    if (!kernel::ProgramPath(e->d_name, &entry)) out.push_back(e->d_name);
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

HANDLE FindFirstFileA(LPCSTR patternGiven, WIN32_FIND_DATAA* data) {
  if (patternGiven == nullptr || data == nullptr || *patternGiven == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string pattern = patternGiven;
  for (char& c : pattern)
    if (c == '\\') c = '/';
  size_t slash = pattern.find_last_of('/');
  // "*.txt" searches ".", "/x*" searches "/" and "a\b\*.c" searches "a/b". Wildcards are not
  // expanded in the folder part.
  std::string folder = kernel::HostPath(slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash).c_str());
  std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : kernel::ErrnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto* search = new kernel::FindObject();
  std::string entry;
  while (struct dirent* e = ::readdir(dir)) {
    // An entry whose name the program cannot hold is left out (ProgramPath).
    if (!kernel::ProgramPath(e->d_name, &entry)) continue;
    if (!kernel::MatchFilePattern(name.c_str(), entry.c_str())) continue;
    WIN32_FIND_DATAA d;
    if (kernel::Describe(folder, e->d_name, entry.c_str(), &d)) search->entries.push_back(d);
  }
  ::closedir(dir);
  if (search->entries.empty()) {
    delete search;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // readdir gives no useful order, so the list is sorted by rank, then by name without case. The
  // final strcmp settles names differing only in case: "README" comes before "readme".
  auto rank = [](const char* n) { return strcmp(n, ".") == 0 ? 0 : strcmp(n, "..") == 0 ? 1 : 2; };
  std::sort(search->entries.begin(), search->entries.end(), [&](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
    int ra = rank(a.cFileName), rb = rank(b.cFileName);
    if (ra != rb) return ra < rb;
    int c = kernel::CompareNames(a.cFileName, b.cFileName);
    return c != 0 ? c < 0 : strcmp(a.cFileName, b.cFileName) < 0;
  });
  *data = search->entries[0];
  search->next = 1;
  SetLastError(ERROR_SUCCESS);
  return kernel::RegisterObject(search);
}

BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data) {
  auto* search = static_cast<kernel::FindObject*>(kernel::LookupObject(h, kernel::ObjectKind::Find));
  if (!search || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The index stays at the end, so further calls fail the same way and the handle remains valid
  // until FindClose.
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE h) {
  // The kind is checked first so that a handle of another kind is refused without being
  // unregistered.
  if (!kernel::LookupObject(h, kernel::ObjectKind::Find) || !kernel::UnregisterObject(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<kernel::KernelObject*>(h);
  return TRUE;
}
