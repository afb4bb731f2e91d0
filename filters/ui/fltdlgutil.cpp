// The helpers of the filter dialogs: paths, numbers, the bounded search,
// the grey test, the file types' lists and the settings file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/ui/fltdlg.h"
#include "platform/kernel/profile.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Copies text into out, cut at outSize and terminated.
void Put(const std::string& text, char* out, size_t outSize) {
  if (!out || !outSize) return;
  size_t n = text.size() < outSize - 1 ? text.size() : outSize - 1;
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

// The position of the n-th separator (from 1) at or after `from`; npos when
// there are fewer.
size_t NthSeparator(const std::string& s, int n, size_t from = 0) {
  // The short circuit leaves n alone for ordinary characters, so it counts separators; in "C:\a\b"
  // the second one is at 4.
  for (size_t i = from; i < s.size(); ++i)
    if (IsSeparator(s[i]) && --n == 0) return i;
  return std::string::npos;
}

// The names of sections and keys in the settings file are themselves resource texts, looked up by
// number on each access.
std::string Key(int id) {
  char text[260] = "";
  RtLoadResourceText((UINT)id, text, sizeof text);
  return text;
}

// The result can still be null when there is no settings path, so callers test it again before
// use.
const char* FileOr(const char* file) { return file ? file : FltSettingsPath(); }

}  // namespace

// Drops folders from the left. With width 20, "C:\one\two\three\file.txt" (25 characters) first
// becomes "C:\one\...\three\file.txt", still 25, then "C:\one\...\file.txt" with 19. Width 15 goes
// on to "C:\...\file.txt". The file name is not shortened for width, so the result can stay wider;
// outSize alone cuts it.
void FltShortenPath(const char* path, char* out, size_t outSize, size_t width) {
  std::string p = path ? path : "";
  size_t second = NthSeparator(p, 2);
  // With fewer than two separators there is no folder to drop, so such a path is returned whole
  // even when it is too wide.
  if (second == std::string::npos || p.size() <= width) return Put(p, out, outSize);
  // The root: the drive's two characters, or nothing for a path that
  // starts at a separator.
  const std::string root = IsSeparator(p[0]) ? std::string() : p.substr(0, 2);
  const char sep = p[second];
  const std::string dots = std::string(1, sep) + "..." + std::string(1, sep);
  std::string rest = p.substr(second + 1);
  size_t next = NthSeparator(rest, 1);
  if (next == std::string::npos) return Put(root + dots + rest, out, outSize);
  std::string r = p.substr(0, second + 1) + "..." + rest.substr(next);
  // Each pass removes the folder right after the dots; once the file name alone follows them, the
  // first folder goes as well and the loop ends.
  while (r.size() > width) {
    size_t third = NthSeparator(r, 3);
    if (third == std::string::npos) break;
    std::string after = r.substr(third + 1);
    size_t more = NthSeparator(after, 1);
    if (more != std::string::npos) {
      r = r.substr(0, third + 1) + after.substr(more + 1);
    } else {
      r = root + dots + after;
      break;
    }
  }
  Put(r, out, outSize);
}

void FltFormatThousands(uint32_t n, char* out, size_t outSize) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", n);
  std::string s = digits;
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // For 1234567 the commas fall where six and three digits remain, giving 1,234,567; testing i
    // keeps 123456 from starting with a comma.
    if (i && (s.size() - i) % 3 == 0) r += ',';
    r += s[i];
  }
  Put(r, out, outSize);
}

// Compares by length, so the bytes may contain zeros and need no terminator. An empty text matches
// at the start.
const uint8_t* FltFindInBuffer(const uint8_t* bytes, const char* text, size_t length) {
  if (!bytes || !text) return nullptr;
  size_t n = std::strlen(text);
  if (n > length) return nullptr;
  for (size_t i = 0; i + n <= length; ++i)
    if (std::memcmp(bytes + i, text, n) == 0) return bytes + i;
  return nullptr;
}

// Grey means exactly 256 entries of three equal bytes, entry i holding i; a reversed or shorter
// ramp gives 0.
int32_t FltIsGreyRamp(const FltRequest* r) {
  if (!r || r->paletteCount != 256 || !r->palette) return 0;
  for (int i = 0; i < 256; ++i)
    if (r->palette[3 * i] != i || r->palette[3 * i + 1] != i || r->palette[3 * i + 2] != i) return 0;
  return 1;
}

// Returns a malloc block that the caller frees, with the last separator kept: "C:\a\b.txt" gives
// "C:\a\". A path without a separator gives null.
char* FltPathFolder(const char* path) {
  if (!path) return nullptr;
  const char* last = nullptr;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p)) last = p;
  if (!last) return nullptr;
  size_t n = (size_t)(last - path) + 1;
  char* block = (char*)std::malloc(n + 1);
  if (!block) return nullptr;
  std::memcpy(block, path, n);
  block[n] = 0;
  return block;
}

void FltPathFileName(const char* path, char* out, size_t outSize) {
  const char* name = path ? path : "";
  for (const char* p = name; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  Put(name, out, outSize);
}

// Each type is a count byte followed by that many zero-terminated strings, and the result points
// at the count byte of the wanted type. The walk has no end mark, so type must be one the block
// holds.
const uint8_t* FltOptionText(const char* options, int32_t type) {
  if (!options) return nullptr;
  const uint8_t* p = (const uint8_t*)options;
  for (int32_t t = 0; t < type; ++t) {
    int count = *p++;
    for (int i = 0; i < count; ++i) p += std::strlen((const char*)p) + 1;
  }
  return p;
}

// The block alternates description and pattern and ends with an empty string; reaching that end
// gives null. Types count from 0 here, while the dialogs' filter index counts from 1.
const char* FltTypeDescription(const char* pairs, int32_t type) {
  if (!pairs || type < 0) return nullptr;
  const char* p = pairs;
  for (int32_t t = 0; t < type; ++t) {
    if (!*p) return nullptr;
    p += std::strlen(p) + 1;
    p += std::strlen(p) + 1;
  }
  return *p ? p : nullptr;
}

// Skips the two characters "*." and returns a pointer into pairs, so there is nothing to free;
// further patterns after a semicolon are still attached.
const char* FltDefaultExtension(const char* pairs, int32_t type) {
  const char* d = FltTypeDescription(pairs, type);
  if (!d) return nullptr;
  const char* pattern = d + std::strlen(d) + 1;
  return std::strlen(pattern) >= 2 ? pattern + 2 : pattern + std::strlen(pattern);
}

// Takes the first pattern and at most three letters after the dot: "*.JPEG;*.JPG" gives ".jpe".
// Without a usable extension, as for "*.*", the block holds an empty string; null means the
// allocation failed. The caller frees it.
char* FltTypeExtension(const char* pairs, int32_t type) {
  const char* d = FltTypeDescription(pairs, type);
  std::string ext;
  if (d) {
    const char* pattern = d + std::strlen(d) + 1;
    if (pattern[0] == '*' && pattern[1] == '.') {
      ext = ".";
      // The patterns are written in capitals, matched without regard to
      // case; the extension a name is given is lower case, as file names
      // on this system are.
      for (const char* c = pattern + 2; *c && *c != ';' && ext.size() < 4; ++c)
        ext += (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
      if (ext == ".*") ext.clear();
    }
  }
  char* block = (char*)std::malloc(ext.size() + 1);
  if (block) std::memcpy(block, ext.c_str(), ext.size() + 1);
  return block;
}

// Cuts at the first dot, so name must be a bare file name: a dot in a folder would cut the path
// there.
void FltReplaceExtension(char* name, size_t outSize, const char* extension) {
  if (!name || !outSize) return;
  name[outSize - 1] = 0;
  std::string s = name;
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  s += extension ? extension : "";
  Put(s, name, outSize);
}

int32_t FltFormatOfDescription(const char* description) {
  int32_t id = 0;
  if (!description || !FltFindFormatByDescription("", description, &id, FLT_IMPORT | FLT_EXPORT)) return 0;
  return id;
}

// filterIndex counts from 1. The pages bit is cleared first so that a set bit can come from this
// query alone; formatId in the request is overwritten too.
int32_t FltQueryPagesForDescription(const char* pairs, int32_t filterIndex, FltRequest* r) {
  if (!r) return 0;
  r->formatId = FltFormatOfDescription(FltTypeDescription(pairs, filterIndex - 1));
  r->status &= ~(uint32_t)FLT_STATUS_PAGES;
  if (!r->formatId || !FltQueryPages(r)) return 0;
  return (r->status & FLT_STATUS_PAGES) ? 1 : 0;
}

// Rows are rounded up to whole bytes, not to 4: at 1 bit, width 10 takes (10 + 7) / 8 = 2 bytes,
// so 5 rows take 10. Unknown depths and negative sizes give 0.
uint64_t FltPictureBytes(int32_t bits, int64_t w, int64_t h) {
  if (w < 0 || h < 0) return 0;
  uint64_t row = 0;
  switch (bits) {
    case 1: row = (uint64_t)(w + 7) / 8; break;
    case 4: row = (uint64_t)(w + 1) / 2; break;
    case 8: row = (uint64_t)w; break;
    case 16: row = 2 * (uint64_t)w; break;
    case 24: row = 3 * (uint64_t)w; break;
    case 32: row = 4 * (uint64_t)w; break;
    default: return 0;
  }
  return row * (uint64_t)h;
}

int32_t FltReadSettingInt(int section, int key, int32_t fallback, const char* file) {
  file = FileOr(file);
  if (!file) return fallback;
  return (int32_t)GetPrivateProfileIntA(Key(section).c_str(), Key(key).c_str(), fallback, file);
}

void FltWriteSettingInt(int section, int key, int32_t value, const char* file) {
  file = FileOr(file);
  if (!file) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  WritePrivateProfileStringA(Key(section).c_str(), Key(key).c_str(), text, file);
}

void FltReadSettingText(int section, int key, const char* fallback, char* out, size_t outSize, const char* file) {
  if (!out || !outSize) return;
  file = FileOr(file);
  if (!file) return Put(fallback ? fallback : "", out, outSize);
  // Read through a buffer of our own: a stored value longer than the
  // caller's block is cut, never overruns it.
  char value[1024] = "";
  GetPrivateProfileStringA(Key(section).c_str(), Key(key).c_str(), fallback ? fallback : "", value, sizeof value,
                           file);
  Put(value, out, outSize);
}

void FltWriteSettingText(int section, int key, const char* value, const char* file) {
  file = FileOr(file);
  if (!file) return;
  // A null value is written as an empty text, because passing null to this call would delete the
  // key.
  WritePrivateProfileStringA(Key(section).c_str(), Key(key).c_str(), value ? value : "", file);
}

// Meant for WM_HELP and WM_CONTEXTMENU alone: lParam is a HELPINFO pointer for the first and the
// mouse position for the second, where wParam is the window clicked.
BOOL FltDialogHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int table) {
  char file[MAX_PATH] = "";
  RtGetHelpFilePath(file, sizeof file);
  if (message == WM_HELP)
    return RtHelpOnWmHelp(RtResourceInstance(), file, window, reinterpret_cast<const HELPINFO*>(lParam), table);
  return RtHelpOnContextMenu(RtResourceInstance(), file, reinterpret_cast<HWND>(wParam), lParam, table);
}

void FltHelpTopic(HWND window, DWORD topic) {
  char file[MAX_PATH] = "";
  RtGetHelpFilePath(file, sizeof file);
  RtHelpContext(window, file, topic);
}
