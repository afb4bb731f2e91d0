// Print-manager settings.
#include "printman/pmini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/profile.h"
#include "raster/rbhooks.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

namespace {

// Reads and writes print-manager settings through the Windows profile functions, with key names
// taken from string resources by number. The named getters and setters work on one fixed section
// of the settings file, whose path is fetched once and kept; the PmIni functions take the file and
// section from the caller, as the custom impositions need. PmConnectRaster lends two of the
// getters to the raster code.
char g_path[260];
bool g_pathKept = false;

constexpr UINT kSection = 12493;
// The text handed to the profile call as its default, so getting it back means the key is absent.
constexpr UINT kMissingMarker = 12689;

std::string Text(UINT id) { return RtLoadString(id); }

}  // namespace

// The pointer refers to the kept buffer and is not the caller's to free. Its contents may change
// on the first call after PmResetIniPath.
LPCSTR PmGetIniPath() {
  if (!g_pathKept) {
    g_path[0] = 0;
    CfgGetPrnIniPath(g_path, sizeof g_path);
    g_pathKept = true;
  }
  return g_path;
}

// Only drops the flag; the next PmGetIniPath fetches the path again.
void PmResetIniPath() { g_pathKept = false; }

int PmGetIniIntDef(UINT keyId, int defaultValue) {
  std::string section = Text(kSection), key = Text(keyId);
  // Without a section or key name there is nothing to look up, so the default stands; PmSetIniInt
  // likewise writes nothing.
  if (section.empty() || key.empty()) return defaultValue;
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, PmGetIniPath()));
}

void PmSetIniInt(UINT keyId, int value) {
  std::string section = Text(kSection), key = Text(keyId);
  if (section.empty() || key.empty()) return;
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  WritePrivateProfileStringA(section.c_str(), key.c_str(), number, PmGetIniPath());
}

// In this and the following getters the second number is the value used when the file lacks the
// key.
int PmGetPreviewImages() { return PmGetIniIntDef(12494, 0); }
int PmGetRegMarkStyle() { return PmGetIniIntDef(12495, 1); }
int PmGetOutput20() { return PmGetIniIntDef(12496, 1); }
int PmGetOutput40() { return PmGetIniIntDef(12498, 1); }
int PmGetDscRewrite() { return PmGetIniIntDef(12499, 0); }
int PmGetLevel2Setting() { return PmGetIniIntDef(12501, 1); }
int PmGetOption8000000() { return PmGetIniIntDef(12502, 1); }
int PmGetOption4000000() { return PmGetIniIntDef(12503, 1); }
int PmGetColourTransforms() { return PmGetIniIntDef(12504, 1); }
int PmGetStyleValue() { return PmGetIniIntDef(12507, 1); }
int PmGetPrintableMargin() { return PmGetIniIntDef(12509, 25400); }
int PmGetCmykMarks() { return PmGetIniIntDef(12510, 1); }
int PmGetType3FontLimit() { return PmGetIniIntDef(12511, 8); }
int PmGetPathPointLimit() { return PmGetIniIntDef(12512, 1500); }
int PmGetType3SizeLimit() { return PmGetIniIntDef(12513, 75); }
int PmGetBlackOverprintLimit() { return PmGetIniIntDef(12514, 95); }
int PmGetIniInt() { return PmGetIniIntDef(12516, 0); }
void PmSetColourTransforms(int value) { PmSetIniInt(12504, value); }
void PmSetStyleValue(int value) { PmSetIniInt(12507, value); }

// Fills the buffer with the value as well as testing for it. The buffer must have room for the
// whole marker, because a shortened marker no longer matches and would count as a value.
int PmIniHasKey(LPCSTR file, LPCSTR section, UINT keyId, LPSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  std::string key = Text(keyId), marker = Text(kMissingMarker);
  DWORD n = GetPrivateProfileStringA(section, key.c_str(), marker.c_str(), buffer, size, file);
  if (static_cast<int>(n) == size - 1 && buffer[0] == 0) return 0;
  return marker != buffer ? 1 : 0;
}

// The largest int stands for a missing key, so a stored 2147483647 also reads as missing. On 0,
// out is left unchanged.
int PmIniGetInt(LPCSTR file, LPCSTR section, UINT keyId, int* out) {
  std::string key = Text(keyId);
  int v = static_cast<int>(GetPrivateProfileIntA(section, key.c_str(), 2147483647, file));
  if (v == 2147483647) return 0;
  if (out) *out = v;
  return 1;
}

// Here -1 stands for a missing key, so a stored -1 cannot be told from none.
int PmIniGetIntNeg(LPCSTR file, LPCSTR section, UINT keyId, int* out) {
  std::string key = Text(keyId);
  int v = static_cast<int>(GetPrivateProfileIntA(section, key.c_str(), -1, file));
  if (v == -1) return 0;
  if (out) *out = v;
  return 1;
}

void PmIniPutString(LPCSTR file, LPCSTR section, UINT keyId, LPCSTR text) {
  // Null becomes an empty value, because the profile function deletes the key when it is given a
  // null text.
  WritePrivateProfileStringA(section, Text(keyId).c_str(), text ? text : "", file);
}

void PmIniPutInt(LPCSTR file, LPCSTR section, UINT keyId, int value) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  PmIniPutString(file, section, keyId, number);
}

void PmIniPutUInt(LPCSTR file, LPCSTR section, UINT keyId, unsigned value) {
  char number[16];
  std::snprintf(number, sizeof number, "%u", value);
  PmIniPutString(file, section, keyId, number);
}

// A null key name makes the profile function remove the whole section with its keys.
void PmIniDeleteSection(LPCSTR file, LPCSTR section) { WritePrivateProfileStringA(section, nullptr, nullptr, file); }

// Calls the function with the rest of each matching name: prefix "Ab" and section "AbCard" give
// "Card". The list is a private copy, so the callback may change the file, but must not keep the
// pointer. Returns 1 even when no name matches.
int PrnIniSectionsWithPrefix(LPCSTR file, LPCSTR prefix, void* context, void (*function)(void*, LPCSTR)) {
  constexpr DWORD kSize = 52932;
  char* list = static_cast<char*>(std::calloc(kSize, 1));
  if (!list) return 0;
  DWORD n = GetPrivateProfileSectionNamesA(list, kSize, file);
  if (n == kSize - 2 && list[0] == 0) {
    std::free(list);
    return 0;
  }
  size_t plen = prefix ? std::strlen(prefix) : 0;
  // Names lie one after another, each ending in a zero, and an empty name ends the list.
  for (const char* s = list; *s; s += std::strlen(s) + 1)
    if (std::strncmp(s, prefix ? prefix : "", plen) == 0 && function) function(context, s + plen);
  std::free(list);
  return 1;
}

// Brackets delimit a section header and a line break would end it, so neither may occur in a name.
bool PmIniSectionNameValid(LPCSTR name) { return name && *name && !std::strpbrk(name, "[]\r\n"); }

int PmGetIniFile(int, LPSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  std::snprintf(buffer, size, "%s", PmGetIniPath());
  // The length of what fitted, which is less than the path's when the buffer was too small.
  return static_cast<int>(std::strlen(buffer));
}

// The second text comes first: a = "x" and b = "y" give "yx".
void PmIniJoin(LPCSTR a, LPCSTR b, LPSTR out, int size) {
  if (!out || size < 1) return;
  std::snprintf(out, size, "%s%s", b ? b : "", a ? a : "");
}

void PmConnectRaster() {
  // Starts from the hooks already set, so replacing these two keeps the others.
  RasterOutputHooks hooks = RasterGetOutputHooks();
  hooks.pmGetIniInt = [](int) { return PmGetIniInt(); };
  hooks.pmGetIniIntDef = [](int key, int def) { return PmGetIniIntDef(UINT(key), def); };
  RasterSetOutputHooks(&hooks);
}
