// Path, disk and profile-path routines of the system utilities.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sysinfo.h"
#include "suite/runtime/pathname.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

// @text 0x51EE
constexpr UINT kTxtEllipsis = 0x51EE;

// Both kinds of slash are accepted on input; the routines below add '/' when they need one.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the name part of a path begins: after its last separator.
size_t NameStart(const std::string& path) {
  // A path that ends in a separator has an empty name: "/a/" gives 3, its full length.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// Where the extension (with its dot) begins within the name part, or the
// path's end when it has none.
size_t ExtStart(const std::string& path) {
  size_t name = NameStart(path);
  size_t dot = path.rfind('.');
  // A dot in a folder name does not count: "/a.b/c" has no extension. In "x.tar.gz" the extension
  // is ".gz", and a name such as ".rc" is all extension.
  return dot == std::string::npos || dot < name ? path.size() : dot;
}

// Copies the whole text or nothing: a text that does not fit with its terminator leaves an empty
// string and gives false.
bool Put(LPSTR out, size_t size, const std::string& text) {
  if (!out || size == 0) return false;
  if (text.size() + 1 > size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

LPSTR PathAddBackslash(LPSTR path, size_t size) {
  if (!path) return path;
  size_t n = std::strlen(path);
  PathAddBackslashLen(path, (int)n, size);
  return path;
}

// The length must be that of the string and size that of its buffer. Returns the new length, or
// the old one when a separator is already there or there is no room. An empty path becomes "/".
int PathAddBackslashLen(LPSTR path, int length, size_t size) {
  if (!path || length < 0) return length;
  if (length > 0 && IsSeparator(path[length - 1])) return length;
  if ((size_t)length + 2 > size) return length;
  path[length] = '/';
  path[length + 1] = '\0';
  return length + 1;
}

LPSTR PathRemoveTrailingBackslash(LPSTR path) {
  if (!path) return path;
  size_t n = std::strlen(path);
  // The root keeps its separator: without it the path would name the
  // current folder instead.
  if (n > 1 && IsSeparator(path[n - 1])) path[n - 1] = '\0';
  return path;
}

// With no drive letters, a leading separator stands for the drive: "/a" gives TRUE, "/a/" and "a"
// give FALSE.
BOOL PathHasDriveAndName(LPCSTR path) {
  if (!path || !IsSeparator(path[0])) return FALSE;
  std::string p = path;
  return NameStart(p) < p.size();
}

// The folder keeps its separator, so the two parts joined give the path again: "/a/b.txt" splits
// into "/a/" and "b.txt". Each buffer given must hold MAX_PATH characters.
void PathSplitDirName(LPCSTR path, LPSTR dir, LPSTR name) {
  std::string p = path ? path : "";
  size_t at = NameStart(p);
  if (dir) Put(dir, MAX_PATH, p.substr(0, at));
  if (name) Put(name, MAX_PATH, p.substr(at));
}

// Any folder in the file path is dropped: "/a/b" and "c/d.txt" give "/a/b/d.txt". An empty folder
// becomes the root. Both inputs are copied before the output is written, so out may be one of
// them.
LPSTR PathCombineDirFile(LPSTR out, LPCSTR dirPath, LPCSTR filePath, size_t outSize) {
  std::string dir = dirPath ? dirPath : "";
  if (dir.empty() || !IsSeparator(dir.back())) dir += '/';
  std::string file = filePath ? filePath : "";
  Put(out, outSize, dir.substr(0, NameStart(dir)) + file.substr(NameStart(file)));
  return out;
}

// The new extension is taken from the last dot of ext, so "x.txt" serves as ".txt". A null ext, or
// one without a dot, just removes the old extension. A result that does not fit leaves the path
// unchanged.
LPSTR PathReplaceExt(LPSTR path, LPCSTR ext, size_t size) {
  if (!path) return path;
  std::string p = path;
  std::string result = p.substr(0, ExtStart(p));
  if (ext) {
    std::string e = ext;
    result += e.substr(ExtStart(e));
  }
  if (result.size() + 1 <= size) std::memcpy(path, result.c_str(), result.size() + 1);
  return path;
}

// Returns TRUE only when the path was changed. The folder goes first and as a whole, then
// characters from the front of the name, then from the front of the extension.
BOOL PathCompactForDisplay(LPSTR path, int maxLength) {
  if (!path || maxLength < 0) return FALSE;
  std::string p = path;
  if ((int)p.size() <= maxLength) return FALSE;
  char ellipsis[10];
  RtLoadResourceText(kTxtEllipsis, ellipsis, sizeof ellipsis);
  // The ellipsis needs room as well. With one of three characters, "/home/report.txt" (16) cut to
  // 12 must drop 7: the folder gives 6 and the name 1, leaving "...eport.txt".
  size_t drop = p.size() - (size_t)maxLength + std::strlen(ellipsis);
  // There are no drive letters: the folder part is everything up to the
  // name, the leading separator included.
  size_t nameAt = NameStart(p), extAt = ExtStart(p);
  std::string name = p.substr(nameAt, extAt - nameAt), ext = p.substr(extAt);
  if (drop > nameAt) {
    drop -= nameAt;
    if (drop <= name.size()) {
      name.erase(0, drop);
    } else {
      drop -= name.size();
      name.clear();
      ext.erase(0, drop < ext.size() ? drop : ext.size());
    }
  }
  std::string result = std::string(ellipsis) + name + ext;
  std::memcpy(path, result.c_str(), result.size() + 1);  // never longer than before
  return TRUE;
}

// The buffer must hold four characters. A value that is no letter gives an empty string.
LPSTR PathDriveRoot(int letter, LPSTR out) {
  if (!out) return out;
  if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) {
    out[0] = (char)letter;
    out[1] = ':';
    out[2] = '/';
    out[3] = '\0';
  } else {
    out[0] = '\0';
  }
  return out;
}

// Returns 0 when the query fails, which a caller cannot tell from a full disk. A null path asks
// about the current folder.
DWORD GetDiskFreeBytes(LPCSTR path, LPSTR letter) {
  std::string folder;
  if (path) {
    if (letter) *letter = path[0];
    // The query runs on the nearest folder of the path that exists.
    folder = path;
    for (char& c : folder)
      if (c == '\\') c = '/';
    // Climbs one folder a turn: if just "/a" exists, "/a/b/c" becomes "/a/b/", then "/a/", which
    // is accepted.
    while (true) {
      if (folder.empty()) {
        folder = ".";
        break;
      }
      DWORD attributes = GetFileAttributesA(folder.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      size_t slash = folder.rfind('/');
      if (slash == std::string::npos) {
        folder = ".";
        break;
      }
      folder.erase(slash + 1);
      // The root cannot be shortened further, so it is taken without a test; otherwise the loop
      // would not end if its query failed.
      if (folder == "/") break;
    }
  } else if (letter) {
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    *letter = current[0];
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(path ? folder.c_str() : nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &totalClusters))
    return 0;
  // The product is formed in 64 bits, as it can pass 4 GB; the result is then held at the largest
  // DWORD.
  unsigned long long bytes = (unsigned long long)freeClusters * sectorsPerCluster * bytesPerSector;
  return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)bytes;
}

// Drive number 2 alone is answered, by the kind of the root file system; other numbers give 0.
int GetDriveKind(int drive) {
  if (drive != 2) return 0;
  switch (GetDriveTypeA("/")) {
    case DRIVE_REMOVABLE: return 1;
    case DRIVE_FIXED: return 2;
    case DRIVE_REMOTE: return 3;
    case DRIVE_CDROM: return 4;
    case DRIVE_RAMDISK: return 6;
    default: return 0;
  }
}

// Reads a path value and resolves it against the ini file's own folder. Without an ini file the
// default serves as the value.
int CfgGetProfilePath(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int outSize, LPCSTR iniFile) {
  if (!out || outSize <= 0) return 0;
  char text[MAX_PATH] = {};
  if (iniFile && iniFile[0])
    GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", text, sizeof text, iniFile);
  else
    std::snprintf(text, sizeof text, "%s", defaultValue ? defaultValue : "");
  std::string ini = iniFile ? iniFile : "";
  std::string base = ini.substr(0, NameStart(ini));
  // Room for the folder and the value joined; a value left as it was is
  // copied whole.
  char absolute[2 * MAX_PATH + 2];
  PathMakeAbsolute(base.c_str(), text, absolute, sizeof absolute);
  int n = (int)std::strlen(absolute);
  // When the path does not fit, out is left untouched, so the caller must check for 0 before
  // reading it.
  if (n + 1 > outSize) return 0;
  std::memcpy(out, absolute, (size_t)n + 1);
  return n;
}

// The counterpart of CfgGetProfilePath: the path is made relative to the ini file's folder before
// it is stored. Without an ini file nothing is written.
BOOL CfgWriteProfilePath(LPCSTR section, LPCSTR key, LPCSTR path, LPCSTR iniFile) {
  if (!iniFile || !iniFile[0]) return FALSE;
  std::string ini = iniFile;
  std::string base = ini.substr(0, NameStart(ini));
  std::string value = path ? path : "";
  std::string relative(value.size() + 3, '\0');
  PathMakeRelative(base.c_str(), value.c_str(), relative.data(), 1, (DWORD)relative.size());
  return WritePrivateProfileStringA(section, key, relative.c_str(), iniFile);
}
