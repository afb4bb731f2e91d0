// File search: find-first / find-next over one folder.
#pragma once

#include "platform/base/windef.h"

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;

// Starts a search.  The pattern is a folder (used as given; '\' or '/'
// separates) followed by a name in which '*' stands for any run of characters
// and '?' for one; names compare without regard to case, "*.*" matches every
// name and "." and ".." are listed when the name matches them.  The entries
// come in name order ("." and ".." first).  Gives the first entry, or
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (nothing matched) or
// ERROR_PATH_NOT_FOUND (no such folder).
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
// Ends a search.
BOOL FindClose(HANDLE search);

#include <string>
#include <vector>

namespace kernel {
// True when a name matches a search pattern as FindFirstFileA matches it.
bool MatchFilePattern(const char* pattern, const char* name);
// The host's names (UTF-8, or the bytes as they are) of the entries of a
// folder (a program path) that FindFirstFileA leaves out because the code
// page cannot hold them, in byte order; empty when the folder cannot be
// read.
std::vector<std::string> NamesNotHeld(LPCSTR folder);
}  // namespace kernel
