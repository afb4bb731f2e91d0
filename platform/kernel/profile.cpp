/*
 * Reads and edits ini files with no copy kept between calls: a call that needs the file resolves
 * its name to a path, loads it into a kernel::IniText and works on that text. Getters go through
 * ReadProfile and then copy the result out or parse it. Setters check their arguments first and
 * then pass a change to EditProfile, which saves the text only when that change reports that
 * something was altered. One process-wide lock covers each load, and for a write it is held until
 * the save is over.
 */
#include "platform/kernel/profile.h"

#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/kernel/config.h"
#include "platform/kernel/inifile.h"
#include "platform/kernel/savefile.h"

#ifndef ERROR_BAD_LENGTH
#define ERROR_BAD_LENGTH 24L
#endif
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif

namespace {

// Profile files larger than this are not read (and never rewritten).
constexpr size_t kProfileLimit = 32u << 20;

// Read-change-write of one process never interleaves with another's.
std::mutex& ProfileLock() {
  // Built at the first call, so the lock is ready even for a profile call made while other static
  // objects are still being built.
  static std::mutex lock;
  return lock;
}

// A symbolic link counts as existing even when its target is missing; the name is then kept as
// given and not searched for by case.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The file a profile name stands for: no folder means the configuration
// folder; a missing file falls back to one whose name differs only in case.
bool ResolveProfile(LPCSTR fileName, std::string* path) {
  // A null name means win.ini, while an empty one is refused.
  std::string name = fileName ? fileName : "win.ini";
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Converted before the test for a folder, so that a '\' in the program's name counts as a
  // separator too.
  name = kernel::HostPath(name.c_str());
  if (name.find('/') == std::string::npos) {
    std::string folder = KernelConfigFolder();
    if (folder.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    name = folder + "/" + name;
  }
  *path = name;
  // An exact match wins over a name that differs in case.
  if (Exists(name)) return true;
  size_t slash = name.find_last_of('/');
  // For a file in the root, such as "/a.ini", the slash is at 0: the folder to list is "/", but
  // the joined path below starts from an empty string, or it would become "//a.ini".
  std::string folder = slash == 0 ? "/" : name.substr(0, slash);
  std::string base = name.substr(slash + 1);
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (struct dirent* e = ::readdir(dir)) {
      // The first match in the folder's own order is taken when several names differ only in case.
      if (kernel::SameNameNoCase(e->d_name, base)) {
        *path = (slash == 0 ? std::string() : folder) + "/" + e->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  // Without a match the path stays as asked for, so a write creates the file under that name.
  return true;
}

// Reads the profile; a missing file reads as empty with ERROR_FILE_NOT_FOUND.
// False when the file exists but cannot be used.
bool LoadProfile(const std::string& path, kernel::IniText* text, DWORD* error) {
  std::string bytes;
  DWORD e = kernel::ReadWholeFile(path, kProfileLimit, &bytes);
  *error = e;
  if (e == ERROR_SUCCESS) {
    *text = kernel::IniText(bytes);
    return true;
  }
  *text = kernel::IniText();
  // A missing file is a valid empty start for a write. Other errors, such as a file over the
  // limit, give false, so that EditProfile stops before replacing content it never read.
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

std::string TrimTrailingBlanks(const char* s) {
  std::string out = s ? s : "";
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

// Takes off one pair only, and both ends must be the same mark. The size test keeps a lone quote
// from serving as both its opening and its closing mark.
std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

DWORD CopyString(const std::string& s, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  // The zero needs room as well: "abc" fits in size 4 and returns 3, while size 3 leaves "ab" and
  // returns 2.
  if (s.size() < size) {
    memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = 0;
    return (DWORD)s.size();
  }
  memcpy(buffer, s.data(), size - 1);
  buffer[size - 1] = 0;
  return size - 1;
}

// Zero-separated strings with a second zero at the end.  The count excludes
// the final zero; a list cut short ends in two zeros and counts size - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string all;
  for (const std::string& item : items) {
    all += item;
    all += '\0';
  }
  // The items "ab" and "c" make 5 bytes with their zeros. Size 6 takes them whole and returns 5;
  // size 5 keeps "ab" and its zero, adds two zeros and returns 3.
  if (all.size() < size) {
    memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = 0;
    // An empty list has no item whose zero could be the first of the pair, so the second one is
    // written here.
    if (all.empty() && size > 1) buffer[1] = 0;
    return (DWORD)all.size();
  }
  // Handled apart because size - 2 is unsigned and would wrap round to a huge count.
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

bool HasLineBreak(const char* s) { return s && (strchr(s, '\n') || strchr(s, '\r')); }

// Loads, changes and saves a profile under the process's profile lock.
template <typename Change>
BOOL EditProfile(LPCSTR fileName, Change change) {
  std::string path;
  if (!ResolveProfile(fileName, &path)) return FALSE;
  // Held from the load to the save; otherwise two threads could load the same text and the later
  // save would drop the earlier one's change.
  std::lock_guard<std::mutex> guard(ProfileLock());
  kernel::IniText text;
  DWORD error;
  if (!LoadProfile(path, &text, &error)) {
    SetLastError(error);
    return FALSE;
  }
  if (!change(text)) {
    // Nothing to delete: the file stays as it is (or missing, when it was).
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  DWORD e = kernel::SaveWholeFile(path, text.Serialise());
  SetLastError(e);
  return e == ERROR_SUCCESS ? TRUE : FALSE;
}

// False only when the name cannot be resolved. A file that is missing or cannot be read still
// gives true, with an empty text and the reason in the last error, so getters fall back to their
// defaults.
bool ReadProfile(LPCSTR fileName, kernel::IniText* text) {
  std::string path;
  if (!ResolveProfile(fileName, &path)) return false;
  DWORD error;
  std::lock_guard<std::mutex> guard(ProfileLock());
  LoadProfile(path, text, &error);
  SetLastError(error);
  return true;
}

// A character that is no hexadecimal digit leaves *v alone and gives false; the ending zero is
// such a character, so a loop over a string stops there.
bool ParseHex(char c, int* v) {
  if (c >= '0' && c <= '9') *v = c - '0';
  else if (c >= 'a' && c <= 'f') *v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') *v = c - 'A' + 10;
  else return false;
  return true;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  kernel::IniText text;
  bool read = ReadProfile(fileName, &text);
  // Kept aside and set again at the end, so that the caller sees how the file access went whatever
  // the copying does to the last error.
  DWORD error = GetLastError();
  DWORD n;
  if (section == nullptr) {
    n = CopyList(text.SectionNames(), buffer, size);
  } else if (key == nullptr) {
    n = CopyList(text.KeyNames(section), buffer, size);
  } else {
    std::string value;
    if (read && text.Find(section, key, &value)) {
      n = CopyString(Unquote(value), buffer, size);
    } else {
      // The default loses its trailing blanks but keeps its quotes, unlike a stored value.
      n = CopyString(TrimTrailingBlanks(defaultValue), buffer, size);
    }
  }
  SetLastError(error);
  return n;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (section == nullptr || key == nullptr) return (UINT)defaultValue;
  kernel::IniText text;
  std::string value;
  if (!ReadProfile(fileName, &text) || !text.Find(section, key, &value)) return (UINT)defaultValue;
  // Quotes go first, so "12" in quotes reads as 12 and a bare pair of quotes counts as empty and
  // gives the default.
  value = Unquote(value);
  if (value.empty()) return (UINT)defaultValue;
  const char* p = value.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Unsigned, so digits beyond 32 bits wrap modulo 2^32 without undefined behaviour, and "-1"
  // comes out as 0xFFFFFFFF.
  uint32_t result = 0;
  int digit;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // "0x1F" gives 1, then 1 * 16 + 15 = 31; the first character that is no digit ends the number.
    for (p += 2; ParseHex(*p, &digit); ++p) result = result * 16u + (uint32_t)digit;
  } else {
    for (; *p >= '0' && *p <= '9'; ++p) result = result * 10u + (uint32_t)(*p - '0');
  }
  return negative ? (UINT)(0u - result) : (UINT)result;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (section == nullptr) {
    if (key == nullptr && value == nullptr) return TRUE;  // nothing is cached, so nothing to flush
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (strchr(section, ']') || HasLineBreak(section) || (key && (strchr(key, '=') || HasLineBreak(key))) ||
      HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EditProfile(fileName, [&](kernel::IniText& text) {
    // The key is tested first, so a null key deletes the section even when a value is given.
    if (key == nullptr) return text.DeleteSection(section);
    if (value == nullptr) return text.DeleteKey(section, key);
    text.Set(section, key, value);
    return true;
  });
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  kernel::IniText text;
  ReadProfile(fileName, &text);
  DWORD error = GetLastError();
  // A null section gives an empty list, not a failure.
  DWORD n = CopyList(section ? text.SectionLines(section) : std::vector<std::string>(), buffer, size);
  SetLastError(error);
  return n;
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR list, LPCSTR fileName) {
  if (section == nullptr || strchr(section, ']') || HasLineBreak(section)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> lines;
  // An empty string ends the list. Every line is checked before the file is touched, so a refused
  // list changes nothing.
  for (const char* p = list; p && *p; p += strlen(p) + 1) {
    if (HasLineBreak(p)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    lines.emplace_back(p);
  }
  return EditProfile(fileName, [&](kernel::IniText& text) {
    // Only a null list deletes; an empty one goes on to ReplaceSection with no lines.
    if (list == nullptr) return text.DeleteSection(section);
    text.ReplaceSection(section, lines);
    return true;
  });
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL GetPrivateProfileStructA(LPCSTR section, LPCSTR key, LPVOID record, UINT size, LPCSTR fileName) {
  kernel::IniText text;
  std::string value;
  if (section == nullptr || key == nullptr || record == nullptr || !ReadProfile(fileName, &text) ||
      !text.Find(section, key, &value)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Two digits a byte plus two for the checksum: a record of 2 bytes needs 6. The widening to
  // size_t comes before the addition, so a 64-bit size_t cannot wrap here.
  if (value.size() != 2 * ((size_t)size + 1)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  std::vector<BYTE> bytes(size + 1);
  for (size_t i = 0; i <= size; ++i) {
    int hi, lo;
    if (!ParseHex(value[2 * i], &hi) || !ParseHex(value[2 * i + 1], &lo)) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = (BYTE)(hi * 16 + lo);
  }
  BYTE sum = 0;
  for (size_t i = 0; i < size; ++i) sum = (BYTE)(sum + bytes[i]);
  if (sum != bytes[size]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // Reached only after the length, the digits and the sum agree, so a failed read leaves the
  // caller's record as it was.
  memcpy(record, bytes.data(), size);
  return TRUE;
}

BOOL WritePrivateProfileStructA(LPCSTR section, LPCSTR key, LPCVOID record, UINT size, LPCSTR fileName) {
  if (record == nullptr) return WritePrivateProfileStringA(section, key, nullptr, fileName);
  static const char kHex[] = "0123456789ABCDEF";
  std::string value;
  value.reserve(2 * ((size_t)size + 1));
  BYTE sum = 0;
  const BYTE* p = static_cast<const BYTE*>(record);
  for (UINT i = 0; i < size; ++i) {
    value += kHex[p[i] >> 4];
    value += kHex[p[i] & 15];
    // The cast keeps the sum modulo 256: the bytes 01 FF add up to 0x100, so the sum is 00 and the
    // stored value is "01FF00".
    sum = (BYTE)(sum + p[i]);
  }
  value += kHex[sum >> 4];
  value += kHex[sum & 15];
  return WritePrivateProfileStringA(section, key, value.c_str(), fileName);
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, "win.ini");
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  return GetPrivateProfileIntA(section, key, defaultValue, "win.ini");
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  return WritePrivateProfileStringA(section, key, value, "win.ini");
}
