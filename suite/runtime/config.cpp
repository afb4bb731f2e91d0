/*
 * Finds the suite's configuration folder through a registry value and reads and writes the
 * settings kept in ini files there. CfgInit looks up the folder and fills the shared state with
 * the paths; most accessors start it through EnsureInit, then read or write a file, and some keep
 * the first answer in that state. While no configuration is found, readers fall back to defaults
 * and writers return FALSE. The suite name and version form the registry key, so they have to be
 * set before the first lookup. CfgEnsureDefaults creates the registry value, folder and files
 * without touching the state, so it belongs before CfgInit.
 */
#include "suite/runtime/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/config.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/registry/registry.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

constexpr UINT kTxtWarnCaption = 0x50A8;
constexpr UINT kTxtWarnNoIniFile = 0x5127;
constexpr UINT kTxtWarnNoKey = 0x5128;
// Used when the loaded formats would ask for other arguments than they get.
constexpr char kFallbackNoKey[] = "The registry value %s\\%s was not found.";
// The three texts are the ini path, the registry key and the value name, in the order CfgInit
// passes them.
constexpr char kFallbackNoIniFile[] = "The settings file %s named by %s\\%s was not found.";

constexpr char kValueName[] = "ConfigDir";
constexpr char kAppIniName[] = "ridozira.ini";
constexpr char kPrnIniName[] = "halvoprn.ini";
constexpr char kFntIniName[] = "duvarozi.ini";
constexpr char kMediaBrowserName[] = "halvomedia";
constexpr char kMediaBrowserSwitch[] = " -nowelcome";
constexpr char kTourSection[] = "Halvo Tour";
constexpr char kTourKey[] = "Program";

// The flag is separate from the value because 0 is a valid setting and could not mark "not read
// yet".
struct CachedInt {
  bool read = false;
  int value = 0;
};

struct CachedReal {
  bool read = false;
  double value = 0;
};

// A kept folder value; the room holds the separator added after reading.
struct CachedFolder {
  char value[MAX_PATH + 2] = {};
  // -1 means not read yet; 0 means read, with no folder found.
  int length = -1;
};

// The order must match kFolderKeys, which is indexed by these values. kFirstSibling is both the
// number of named folders and the index of "Sibling1Dir", here 7. The key list holds nine sibling
// names; a larger CFG_SIBLING_COUNT would leave null keys at its end.
enum FolderIndex { kCustom, kData, kPrograms, kFonts, kFilters, kTexture, kVexa, kFirstSibling };
constexpr int kFolderCount = kFirstSibling + CFG_SIBLING_COUNT;
const char* const kFolderKeys[kFolderCount] = {
    "CustomDir",   "DataDir",     "ProgramsDir", "FontsDir",    "FiltersDir",  "TextureDir",
    "VexaDir",     "Sibling1Dir", "Sibling2Dir", "Sibling3Dir", "Sibling4Dir", "Sibling5Dir",
    "Sibling6Dir", "Sibling7Dir", "Sibling8Dir", "Sibling9Dir"};

// Everything looked up or kept lives in this one object, so assigning a fresh one forgets it all.
// An empty path means the file is not known.
struct State {
  char suiteName[81] = "Sketra";
  char suiteVersion[11] = "6.0";
  bool initialised = false;
  char folder[MAX_PATH] = {};
  char appIni[MAX_PATH] = {};
  char prnIni[MAX_PATH] = {};
  char fntIni[MAX_PATH] = {};
  CachedInt useClipping, clippedWithMask, bigPalette, fontRasterizer, ttfOptimization, textureMaxSize,
      look3d, assert_;
  CachedReal scaleX, scaleY;
  CachedFolder folders[kFolderCount];
};

State g;
CfgProgramStarter g_starter = nullptr;

// With the initial name and version this gives SOFTWARE\Halvo\Sketra\6.0.
std::string KeyPath() { return std::string("SOFTWARE\\Halvo\\") + g.suiteName + "\\" + g.suiteVersion; }

// Copies a text cut to size - 1 characters; the number copied.
int CopyCut(LPSTR buffer, int size, const char* text) {
  // The result counts what was stored, not what was wanted: "fonts" into a buffer of 4 leaves
  // "fon" and returns 3. A buffer that is null or has no room is left alone and gives 0.
  if (!buffer || size <= 0) return 0;
  int n = (int)std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, (size_t)n);
  buffer[n] = '\0';
  return n;
}

void Slashes(char* text) {
  for (char* p = text; *p; ++p)
    if (*p == '\\') *p = '/';
}

bool EndsInSeparator(const char* text) {
  size_t n = std::strlen(text);
  return n > 0 && (text[n - 1] == '/' || text[n - 1] == '\\');
}

// folder + name into a MAX_PATH buffer; false (and empty) when it does not fit.
bool BuildPath(char* out, const char* folder, const char* name) {
  // The extra 1 is the terminator. With MAX_PATH at 260, a folder of 247 characters and a name of
  // 12 just fit; a folder of 248 does not.
  if (std::strlen(folder) + std::strlen(name) + 1 > MAX_PATH) {
    out[0] = '\0';
    return false;
  }
  std::snprintf(out, MAX_PATH, "%s%s", folder, name);
  return true;
}

// A failed query counts as absent, and so does a directory that carries the file's name.
bool FileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// `kinds` has one letter for each text argument in use: "ss" leaves `c` null, "sss" uses all
// three. The box has no owner window and holds the caller until it is answered.
void Warn(UINT formatId, const char* fallback, const char* kinds, const char* a, const char* b, const char* c) {
  char caption[31], format[256], text[512];
  RtLoadResourceText(kTxtWarnCaption, caption, sizeof caption);
  RtLoadResourceText(formatId, format, sizeof format);
  RtFormatChecked(text, sizeof text, format, fallback, kinds, a, b, c);
  MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

// A failure is not remembered: while the configuration is missing, each call looks again and warns
// again. No result is returned, so callers rely on g.initialised or on the empty-path checks of
// the readers.
void EnsureInit() {
  if (!g.initialised) CfgInit(TRUE);
}

// The ini readers answer the default while the file's path is not known, so
// an empty name never reaches the profile calls (which would take it in the
// kernel's configuration folder).
int ReadInt(const char* file, const char* section, const char* key, int defaultValue) {
  if (!file || !file[0]) return defaultValue;
  return (int)GetPrivateProfileIntA(section, key, defaultValue, file);
}

int ReadText(const char* file, const char* section, const char* key, const char* defaultValue, LPSTR buffer,
             int size) {
  if (!buffer || size <= 0) return 0;
  if (!file || !file[0]) return CopyCut(buffer, size, defaultValue);
  return (int)GetPrivateProfileStringA(section, key, defaultValue, buffer, (DWORD)size, file);
}

BOOL WriteText(const char* file, const char* section, const char* key, const char* value) {
  // A path alone is not enough to write: after a failed CfgInit, g.appIni can still name a file
  // that does not exist, and writing to it would create a settings file holding only this one key.
  if (!g.initialised || !file || !file[0]) return FALSE;
  return WritePrivateProfileStringA(section, key, value, file);
}

BOOL WriteInt(const char* section, const char* key, int value) {
  EnsureInit();
  char text[16];
  // Sixteen bytes hold any 32-bit int: -2147483648 takes 11 characters and the terminator.
  std::snprintf(text, sizeof text, "%d", value);
  return WriteText(g.appIni, section, key, text);
}

// Reads the setting at the first call and answers from memory afterwards, a default included.
// Later writes to the ini file do not change the kept value; only CfgResetForTests clears it. With
// asFlag a stored 5 is kept as 1.
int Kept(CachedInt& cache, const char* section, const char* key, int defaultValue, bool asFlag) {
  EnsureInit();
  if (!cache.read) {
    int v = ReadInt(g.appIni, section, key, defaultValue);
    cache.value = asFlag ? (v != 0) : v;
    cache.read = true;
  }
  return cache.value;
}

// Unlike Kept, this goes to the file at each call, so a changed setting shows at once.
BOOL Flag(const char* section, const char* key, int defaultValue) {
  EnsureInit();
  return ReadInt(g.appIni, section, key, defaultValue) != 0;
}

double KeptReal(CachedReal& cache, const char* key, double defaultValue) {
  EnsureInit();
  if (!cache.read) {
    char def[64], text[MAX_PATH];
    // The profile call takes its default as text, so the default makes a round trip through "%f"
    // and keeps six decimals: 1.23456789 comes back as 1.234568. The default of the first call is
    // the one that can be kept; later callers' defaults have no effect.
    std::snprintf(def, sizeof def, "%f", defaultValue);
    ReadText(g.appIni, "DisplayInfo", key, def, text, sizeof text);
    cache.value = std::strtod(text, nullptr);
    cache.read = true;
  }
  return cache.value;
}

BOOL WriteReal(const char* key, double value) {
  EnsureInit();
  char text[64];
  // Six decimals are stored, so 0.0000004 is written as 0.000000.
  std::snprintf(text, sizeof text, "%f", value);
  return WriteText(g.appIni, "DisplayInfo", key, text);
}

// Reads a folder value once: absolute against the configuration folder
// (which is also its default), with a trailing separator.
int KeptFolder(int index, LPSTR buffer, int size) {
  EnsureInit();
  CachedFolder& c = g.folders[index];
  if (c.length == -1) {
    int n = 0;
    // The folder key is read only with a known configuration, since both the base folder and the
    // ini path come from it. MAX_PATH is passed rather than the larger array size, which leaves
    // the spare room for the separator.
    if (g.initialised) n = CfgGetProfilePath("Config", kFolderKeys[index], g.folder, c.value, MAX_PATH, g.appIni);
    if (n <= 0) {
      c.value[0] = '\0';
      n = 0;
    } else {
      // The value "/cfg\fonts" becomes "/cfg/fonts/" and its length goes from 10 to 11. The
      // callers join names directly to the result and depend on that last separator.
      Slashes(c.value);
      if (!EndsInSeparator(c.value)) {
        c.value[n++] = '/';
        c.value[n] = '\0';
      }
    }
    // The 0 of a failed read is kept as well, so the key is not read again.
    c.length = n;
  }
  return CopyCut(buffer, size, c.value);
}

// The result can itself be empty while no configuration is known, so it still has to pass an
// empty-path check before a profile call.
const char* IniOrApp(LPCSTR iniFile) { return iniFile && iniFile[0] ? iniFile : g.appIni; }

// The folder of the running program, with its trailing separator.
std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result as large as the buffer means the path was cut; its folder part could be wrong, so it
  // counts as a failure.
  if (n == 0 || n >= sizeof path) return std::string();
  std::string s(path, n);
  size_t slash = s.rfind('/');
  // The separator stays: "/opt/app/run" gives "/opt/app/". A path without one gives an empty text.
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// The list alternates keys and values and ends with a null in a key's place, so an unpaired entry
// would carry the loop past the end. It stops at the first failure and leaves what was already
// written; the caller removes it.
bool WriteDefaults(const std::string& file, const char* section, const char* const* pairs) {
  for (const char* const* p = pairs; *p; p += 2)
    if (!WritePrivateProfileStringA(section, p[0], p[1], file.c_str())) return false;
  return true;
}

bool MakeEmptyFile(const std::string& path) {
  if (FileExists(path.c_str())) return true;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_NEW also fails when another process made the file after the check above. The file then
  // exists, which is all that is asked for, so existence is tested once more.
  if (file == INVALID_HANDLE_VALUE) return FileExists(path.c_str());
  CloseHandle(file);
  return true;
}

}  // namespace

// Can be repeated: settings files already present are left as they are. It returns FALSE at the
// first required step that fails, and what was done before that step stays for the next call to
// build on.
BOOL CfgEnsureDefaults() {
  std::string kernelFolder = KernelConfigFolder();
  if (kernelFolder.empty()) return FALSE;

  // The registry value names the folder; a value already there is kept
  // while the folder it names holds the settings file.  One that names a
  // folder without it is left from a configuration that was moved or
  // copied (the registry file lives in the kernel's folder, the value names
  // where that folder was): it would warn at every start and keep every
  // setting at its default, so it names the kernel's folder again.
  std::string key = KeyPath();
  HKEY handle = nullptr;
  // An existing key is simply opened, so its values survive.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return FALSE;
  char value[MAX_PATH] = {};
  // One byte is held back from the query and the array is zeroed, so a text stored without its
  // terminator still ends inside the array.
  DWORD type = 0, size = sizeof value - 1;
  LSTATUS status = RegQueryValueExA(handle, kValueName, nullptr, &type, (LPBYTE)value, &size);
  // The last test refuses an empty text, which also keeps the back() calls below from running on
  // an empty string.
  bool usable = status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && value[0];
  if (usable) {
    std::string named = value;
    for (char& c : named)
      if (c == '\\') c = '/';
    if (named.back() != '/') named += '/';
    // The kernel's own folder is accepted even before it holds the settings file, because the
    // steps below create that file. The comparison works only after the slashes and the trailing
    // separator have been made uniform.
    usable = FileExists((named + kAppIniName).c_str()) || named == kernelFolder + "/";
  }
  if (!usable) {
    std::snprintf(value, sizeof value, "%s", kernelFolder.c_str());
    // The size of a REG_SZ value includes the terminator, hence the added 1.
    status = RegSetValueExA(handle, kValueName, 0, REG_SZ, (const BYTE*)value, (DWORD)std::strlen(value) + 1);
  }
  RegCloseKey(handle);
  // The status is that of the write if the value was replaced, otherwise that of the successful
  // query.
  if (status != ERROR_SUCCESS) return FALSE;

  std::string folder = value;
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (folder.back() != '/') folder += '/';
  // CreateDirectoryA makes one level only, so the parent folder must already exist.
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryA(folder.c_str(), nullptr))
    return FALSE;

  std::string appIni = folder + kAppIniName;
  if (!FileExists(appIni.c_str())) {
    std::string programs = ProgramFolder();
    // The "./" entries are relative to the configuration folder, which KeptFolder passes as the
    // base; ProgramsDir gets the running program's own folder. The array holds a pointer into
    // `programs`, so that string must outlive it.
    const char* const config[] = {"CustomDir",   "./custom",    "DataDir",   "./data",     "ProgramsDir",
                                  programs.c_str(), "FontsDir",  "./fonts",   "FiltersDir", "./filters",
                                  "TextureDir",  "./textures",  "VexaDir",   "./kinra3d",  "KINRA3DDir",
                                  "./kinra3d",   "Language",    "English",   nullptr};
    const char* const debug[] = {"3DLook", "1", "Assert", "1", nullptr};
    const char* const temp[] = {"Cleanup", "0", nullptr};
    const char* const scanner[] = {"ScanTransferMode", "0", nullptr};
    // The sections go into a temporary name and the file is moved into
    // place at the end, so a start that fails half-way leaves no partial
    // file that would count as a configuration.
    std::string partial = appIni + ".new";
    // Profile writes add to a file that exists, so remains of an earlier failed start would
    // otherwise mix with the new sections.
    DeleteFileA(partial.c_str());
    // The && chain runs in order, so the move happens only after all four sections were written.
    bool ok = WriteDefaults(partial, "Config", config) && WriteDefaults(partial, "Debug", debug) &&
              WriteDefaults(partial, "TempPaths", temp) && WriteDefaults(partial, "Scanner", scanner) &&
              MoveFileExA(partial.c_str(), appIni.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
      DeleteFileA(partial.c_str());
      return FALSE;
    }
    // These names match the "./" entries above. They are made only along with a new settings file,
    // and a folder that cannot be made does not fail the call.
    for (const char* sub : {"custom", "data", "fonts", "filters", "textures", "kinra3d"}) {
      std::string path = folder + sub;
      if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryA(path.c_str(), nullptr);
    }
  }
  std::string fntIni = folder + kFntIniName;
  if (!FileExists(fntIni.c_str())) {
    // The literal "\0" plus its own terminator gives the two zeros that end a section's key list,
    // so each section is written with no keys.
    if (!WritePrivateProfileSectionA("FontMapV20", "\0", fntIni.c_str()) ||
        !WritePrivateProfileSectionA("PSResidentFonts", "\0", fntIni.c_str()))
      return FALSE;
  }
  return MakeEmptyFile(folder + kPrnIniName) ? TRUE : FALSE;
}

// The suite name and version go back to their initial texts too and must be set again if others
// are wanted. The program starter is kept outside the state and survives.
void CfgResetForTests() { g = State(); }

// Returns at once after a success; after a failure it can be called again. `warn` decides only
// whether a message box appears, not the result.
BOOL CfgInit(BOOL warn) {
  if (g.initialised) return TRUE;
  std::string key = KeyPath();
  HKEY handle = nullptr;
  bool found = false;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS) {
    char value[MAX_PATH] = {};
    DWORD type = 0, size = sizeof value - 1;
    LSTATUS status = RegQueryValueExA(handle, kValueName, nullptr, &type, (LPBYTE)value, &size);
    RegCloseKey(handle);
    // An empty text read with its terminator counts as found.
    found = status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && (size > 0 || value[0]);
    // Copies the whole array at once, which requires `value` and g.folder to have the same size.
    if (found) std::memcpy(g.folder, value, sizeof g.folder);
  }
  if (!found) {
    g.folder[0] = '\0';
    if (warn) Warn(kTxtWarnNoKey, kFallbackNoKey, "ss", key.c_str(), kValueName, nullptr);
    return FALSE;
  }
  Slashes(g.folder);
  size_t n = std::strlen(g.folder);
  // Room is needed for the separator and the terminator. At 259 characters the folder stays as it
  // is, and BuildPath then refuses it because no file name fits behind it.
  if (!EndsInSeparator(g.folder) && n + 1 < sizeof g.folder) {
    g.folder[n] = '/';
    g.folder[n + 1] = '\0';
  }
  bool built = BuildPath(g.appIni, g.folder, kAppIniName);
  if (!built || !FileExists(g.appIni)) {
    if (warn) Warn(kTxtWarnNoIniFile, kFallbackNoIniFile, "sss", g.appIni, key.c_str(), kValueName);
    // Clearing the folder makes CfgGetConfigDir answer an empty text. g.appIni may keep the path
    // of the missing file, from which the readers get their defaults.
    g.folder[0] = '\0';
    return FALSE;
  }
  g.initialised = true;
  // These results can go unchecked because the three file names are equally long, 12 characters:
  // once the first path fits, these do too. A longer name would need a check. Neither file has to
  // exist for the initialisation to succeed.
  BuildPath(g.prnIni, g.folder, kPrnIniName);
  BuildPath(g.fntIni, g.folder, kFntIniName);
  return TRUE;
}

BOOL CfgInitWithWarnings() { return CfgInit(TRUE); }

// The name is cut to 80 characters and null becomes an empty text. After a successful CfgInit a
// new name does not reload anything, because that call then returns early.
BOOL CfgSetSuiteName(LPCSTR name) {
  std::snprintf(g.suiteName, sizeof g.suiteName, "%s", name ? name : "");
  return TRUE;
}

BOOL CfgSetSuiteVersion(LPCSTR version) {
  std::snprintf(g.suiteVersion, sizeof g.suiteVersion, "%s", version ? version : "");
  return TRUE;
}

int CfgGetConfigDir(LPSTR buffer, int size) {
  EnsureInit();
  return CopyCut(buffer, size, g.folder);
}

int CfgGetConfigDir2(LPSTR buffer, int size) { return CfgGetConfigDir(buffer, size); }

int CfgGetAppIniPath(LPSTR buffer, int size) {
  EnsureInit();
  return CopyCut(buffer, size, g.appIni);
}

int CfgGetPrnIniPath(LPSTR buffer, int size) {
  EnsureInit();
  return CopyCut(buffer, size, g.prnIni);
}

int CfgGetFntIniPath(LPSTR buffer, int size) {
  EnsureInit();
  return CopyCut(buffer, size, g.fntIni);
}

int CfgGetUseClippingForFills(int) { return Kept(g.useClipping, "Config", "UseClippingForFills", 3, false); }
BOOL CfgSetUseClippingForFills(int value) { return WriteInt("Config", "UseClippingForFills", value); }
BOOL CfgGetDisplayClippedBitmapsWithMask() {
  return Kept(g.clippedWithMask, "Config", "DisplayClippedBitmapsWithMask", 0, true);
}
BOOL CfgGetBigPalette() { return Kept(g.bigPalette, "Config", "BigPalette", 0, true); }
BOOL CfgGetBigToolbox() { return Flag("Config", "BigToolbox", 0); }
BOOL CfgGetFontRasterizer(int) { return Kept(g.fontRasterizer, "Config", "FontRasterizer", 1, true); }
BOOL CfgGetTTFOptimization(int) { return Kept(g.ttfOptimization, "Config", "TTFOptimization", 1, true); }
int CfgGetTextureMaxSize() { return Kept(g.textureMaxSize, "Config", "TextureMaxSize", 257, false); }
BOOL CfgGetCPUForBitmapDisplayStretch() { return Flag("Config", "CPUForBitmapDisplayStretch", 1); }
BOOL CfgGetCPUForBitmapDisplayShrink() { return Flag("Config", "CPUForBitmapDisplayShrink", 1); }

int CfgGetLanguage(LPSTR buffer, int size) {
  EnsureInit();
  return ReadText(g.appIni, "Config", "Language", "English", buffer, size);
}

BOOL CfgGet3DLook(int) {
  if (!g.look3d.read) {
    // Looks for the configuration without message boxes, unlike EnsureInit. When none is found the
    // setting counts as 1, and that answer is kept.
    bool found = g.initialised || CfgInit(FALSE);
    int v = found ? ReadInt(g.appIni, "Debug", "3DLook", 1) != 0 : 1;
    // Fewer than 16 colours turn the look off whatever the ini file says. This covers a screen
    // that cannot be queried, since the colour count is then 0.
    if (RtGetScreenColorCount() < 16) v = 0;
    g.look3d.value = v;
    g.look3d.read = true;
  }
  return g.look3d.value;
}

BOOL CfgGetAssert() {
  if (!g.assert_.read) {
    // This lookup is silent too, and a missing configuration gives 1.
    bool found = g.initialised || CfgInit(FALSE);
    g.assert_.value = found ? ReadInt(g.appIni, "Debug", "Assert", 1) != 0 : 1;
    g.assert_.read = true;
  }
  return g.assert_.value;
}

double CfgGetScreenScaleFactorX(double defaultValue) { return KeptReal(g.scaleX, "ScreenScaleFactorX", defaultValue); }
double CfgGetScreenScaleFactorY(double defaultValue) { return KeptReal(g.scaleY, "ScreenScaleFactorY", defaultValue); }
BOOL CfgSetScreenScaleFactorX(double value) { return WriteReal("ScreenScaleFactorX", value); }
BOOL CfgSetScreenScaleFactorY(double value) { return WriteReal("ScreenScaleFactorY", value); }

int CfgGetTempCleanup() {
  EnsureInit();
  return ReadInt(g.appIni, "TempPaths", "Cleanup", 0);
}

BOOL CfgSetTempCleanup(int value) { return WriteInt("TempPaths", "Cleanup", value); }

int CfgGetTempPath(int index, LPSTR buffer, int size) {
  EnsureInit();
  char key[16];
  // The key is the plain decimal index, so index 2 uses the key "2" beside "Cleanup" in the same
  // section.
  std::snprintf(key, sizeof key, "%i", index);
  return ReadText(g.appIni, "TempPaths", key, "", buffer, size);
}

BOOL CfgSetTempPath(int index, LPCSTR path) {
  EnsureInit();
  char key[16];
  std::snprintf(key, sizeof key, "%i", index);
  return WriteText(g.appIni, "TempPaths", key, path);
}

int CfgGetScanTransferMode() {
  EnsureInit();
  int v = ReadInt(g.appIni, "Scanner", "ScanTransferMode", 0);
  // The setter stores any number, so the range is enforced here: a stored 7 is answered as 0.
  return v >= 0 && v <= 2 ? v : 0;
}

BOOL CfgSetScanTransferMode(int value) { return WriteInt("Scanner", "ScanTransferMode", value); }

void CfgReadClipboardMetafileOptions(ClipboardMetafileOptions* o) {
  if (!o) return;
  *o = ClipboardMetafileOptions{};
  // Each row ties an ini key to its field through a pointer to member, so one loop fills them all
  // and a new option needs just one more row.
  struct Key {
    const char* name;
    LONG ClipboardMetafileOptions::*field;
    int defaultValue;
  };
  // The order of reading: FountainSteps after FountainFills, CurveFlatness
  // before MiterLimit.
  static const Key keys[] = {
      {"CalligraphicPen", &ClipboardMetafileOptions::calligraphicPen, 0},
      {"1BitBitmaps", &ClipboardMetafileOptions::bitmaps1Bit, 1},
      {"8BitBitmaps", &ClipboardMetafileOptions::bitmaps8Bit, 1},
      {"24BitBitmaps", &ClipboardMetafileOptions::bitmaps24Bit, 1},
      {"CompressedBitmaps", &ClipboardMetafileOptions::compressedBitmaps, 1},
      {"MonoBitmapFills", &ClipboardMetafileOptions::monoBitmapFills, 0},
      {"FountainFills", &ClipboardMetafileOptions::fountainFills, 0},
      {"FountainSteps", &ClipboardMetafileOptions::fountainSteps, 20},
      {"VectorFills", &ClipboardMetafileOptions::vectorFills, 0},
      {"BezierCurves", &ClipboardMetafileOptions::bezierCurves, 1},
      {"HoleSubpaths", &ClipboardMetafileOptions::holeSubpaths, 1},
      {"RectsAndEllipses", &ClipboardMetafileOptions::rectsAndEllipses, 1},
      {"RotatedRectangles", &ClipboardMetafileOptions::rotatedRectangles, 1},
      {"RoundedRectangles", &ClipboardMetafileOptions::roundedRectangles, 1},
      {"RotatedEllipses", &ClipboardMetafileOptions::rotatedEllipses, 1},
      {"EllipticalArcs", &ClipboardMetafileOptions::ellipticalArcs, 1},
      {"PenStyle", &ClipboardMetafileOptions::penStyle, 1},
      {"TextCharacter", &ClipboardMetafileOptions::textCharacter, 1},
      {"Text", &ClipboardMetafileOptions::text, 1},
      {"RotatedText", &ClipboardMetafileOptions::rotatedText, 1},
      {"TextInRectangle", &ClipboardMetafileOptions::textInRectangle, 1},
      {"TextInParallelogram", &ClipboardMetafileOptions::textInParallelogram, 1},
      {"TextInPerspective", &ClipboardMetafileOptions::textInPerspective, 1},
      {"ExactText", &ClipboardMetafileOptions::exactText, 0},
      {"OutlineSeperate", &ClipboardMetafileOptions::outlineSeparate, 0},
      {"BinaryBitmaps", &ClipboardMetafileOptions::binaryBitmaps, 0},
      {"WireFrameOnly", &ClipboardMetafileOptions::wireFrameOnly, 0},
      {"VectorMaxPolygonSize", &ClipboardMetafileOptions::vectorMaxPolygonSize, 4096},
      {"CurveFlatness", &ClipboardMetafileOptions::curveFlatness, 0},
      {"MiterLimit", &ClipboardMetafileOptions::miterLimit, 0},
  };
  // No initialisation is started here: with an empty path ReadInt answers each row's default.
  // Nothing is kept, so each call reads the file again.
  for (const Key& k : keys) o->*k.field = ReadInt(g.appIni, "ClipboardHalvoMetafile", k.name, k.defaultValue);
}

int CfgGetCustomDir(LPSTR buffer, int size) { return KeptFolder(kCustom, buffer, size); }
int CfgGetDataDir(LPSTR buffer, int size) { return KeptFolder(kData, buffer, size); }
int CfgGetProgramsDir(LPSTR buffer, int size) { return KeptFolder(kPrograms, buffer, size); }
int CfgGetFontsDir(LPSTR buffer, int size) { return KeptFolder(kFonts, buffer, size); }
int CfgGetFiltersDir(LPSTR buffer, int size) { return KeptFolder(kFilters, buffer, size); }
int CfgGetTextureDir(LPSTR buffer, int size) { return KeptFolder(kTexture, buffer, size); }
int CfgGetVexaDir(LPSTR buffer, int size) { return KeptFolder(kVexa, buffer, size); }

int CfgGetSiblingDir(int which, LPSTR buffer, int size) {
  // `which` counts from 1, so 1 maps to index 7 and 3 to index 9. Numbers outside the range give
  // an empty text.
  if (which < 1 || which > CFG_SIBLING_COUNT) return CopyCut(buffer, size, "");
  return KeptFolder(kFirstSibling + which - 1, buffer, size);
}

int CfgGetDir(LPSTR buffer, int size, LPCSTR name) {
  EnsureInit();
  if (!buffer || size <= 0 || !g.initialised) return 0;
  // The name "Fonts" asks for the key "FontsDir". Any name can be given, so the result is read
  // anew each time instead of being kept by index.
  std::string key = std::string(name ? name : "") + "Dir";
  char value[MAX_PATH + 2];
  int n = CfgGetProfilePath("Config", key.c_str(), g.folder, value, MAX_PATH, g.appIni);
  if (n <= 0) return 0;
  Slashes(value);
  if (!EndsInSeparator(value)) {
    value[n++] = '/';
    value[n] = '\0';
  }
  // The folder is given whole or not at all, unlike the cut copies of KeptFolder: 11 characters
  // need a buffer of 12, and with less the buffer is left untouched and 0 returned.
  if (n > size - 1) return 0;
  std::memcpy(buffer, value, (size_t)n + 1);
  return n;
}

int CfgGetUserPalette(LPSTR buffer, int size, LPCSTR iniFile) {
  EnsureInit();
  char custom[MAX_PATH + 2];
  CfgGetCustomDir(custom, sizeof custom);
  // The custom folder already ends in a separator, so the file name can follow directly; with no
  // custom folder the default is the bare file name.
  std::string def = std::string(custom) + "palmeros.cpl";
  return CfgGetProfilePath("Config", "UserPalette", def.c_str(), buffer, size, IniOrApp(iniFile));
}

BOOL CfgSetUserPalette(LPCSTR path, LPCSTR iniFile) {
  EnsureInit();
  // The suite's configuration is required even when the caller names another ini file.
  if (!g.initialised) return FALSE;
  return CfgWriteProfilePath("Config", "UserPalette", path, IniOrApp(iniFile));
}

int CfgGetPaintArea(LPSTR buffer, int size, LPCSTR iniFile) {
  EnsureInit();
  return ReadText(IniOrApp(iniFile), "Config", "PaintArea", "pntarea.bmp", buffer, size);
}

BOOL CfgSetPaintArea(LPCSTR value, LPCSTR iniFile) {
  EnsureInit();
  return WriteText(IniOrApp(iniFile), "Config", "PaintArea", value);
}

int CfgGetRollupPaintArea(LPSTR buffer, int size, LPCSTR iniFile) {
  EnsureInit();
  return ReadText(IniOrApp(iniFile), "Config", "RollupPaintArea", "pnt_roll.bmp", buffer, size);
}

BOOL CfgSetRollupPaintArea(LPCSTR value, LPCSTR iniFile) {
  EnsureInit();
  return WriteText(IniOrApp(iniFile), "Config", "RollupPaintArea", value);
}

int CfgGetTextureLib(LPSTR buffer, int size, LPCSTR iniFile) {
  EnsureInit();
  const char* file = IniOrApp(iniFile);
  // This read does not pass through ReadText and its check for an empty path, so the check is made
  // here.
  if (!file[0]) return CopyCut(buffer, size, "");
  return CfgGetProfilePath("Texture", "TextureLib", "", buffer, size, file);
}

BOOL CfgSetTextureLib(LPCSTR path, LPCSTR iniFile) {
  EnsureInit();
  return WriteText(IniOrApp(iniFile), "Texture", "TextureLib", path);
}

int CfgGetFontMap(LPCSTR key, LPSTR buffer, int size) {
  EnsureInit();
  return ReadText(g.fntIni, "FontMapV20", key, "", buffer, size);
}

int CfgGetPSResidentFont(LPCSTR key, LPSTR buffer, int size) {
  EnsureInit();
  return ReadText(g.fntIni, "PSResidentFonts", key, "", buffer, size);
}

LPCSTR CfgGetRollupSettingsSection() { return "RollupSettings"; }

int CfgGetMediaBrowserPath(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  char programs[MAX_PATH + 2];
  CfgGetProgramsDir(programs, sizeof programs);
  std::string path = std::string(programs) + kMediaBrowserName;
  // A cut path would name a different program, so a buffer that is too small gets an empty text
  // and 0.
  if ((int)path.size() > size - 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return (int)path.size();
}

BOOL CfgStartMediaBrowser() {
  char path[MAX_PATH];
  if (!CfgGetMediaBrowserPath(path, sizeof path)) return FALSE;
  // A path with blanks is quoted, so that the starter takes it as one word.
  std::string program = path;
  // The switch is added after the quoting and stays outside it: "/my apps/halvomedia" in quotes,
  // then -nowelcome.
  if (program.find_first_of(" \t") != std::string::npos) program = "\"" + program + "\"";
  std::string command = program + kMediaBrowserSwitch;
  UINT result = g_starter ? g_starter(command.c_str(), SW_SHOW) : 0;
  // Results from 32 up mean success, the convention of WinExec. Without a starter the result is 0,
  // so the call returns FALSE.
  return result >= 32;
}

void CfgSetProgramStarter(CfgProgramStarter starter) { g_starter = starter; }

// Reads the system-wide profile rather than the suite's ini files, so no initialisation is needed.
int CfgGetTourProgramPath(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  return (int)GetProfileStringA(kTourSection, kTourKey, "", buffer, (DWORD)size);
}

LONG RtGetScreenColorCount() {
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  // Depth may be spread over planes: 1 bit in each of 4 planes makes 4 bits, thus 16 colours.
  int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  LONG count;
  // A palette device below 15 bits reports its palette size. From 15 to 24 bits the count is a
  // power of two, 32768 at 15. Deeper modes are held at 16777216, the 24-bit count, because
  // shifting a 32-bit LONG by 32 is not defined.
  if (bits < 15)
    count = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) ? GetDeviceCaps(dc, SIZEPALETTE) : (1L << bits);
  else if (bits <= 24)
    count = 1L << bits;
  else
    count = 16777216;
  ReleaseDC(nullptr, dc);
  return count;
}
