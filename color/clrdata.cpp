// Installs the shipped data files into the suite's folders at first start.
#include "color/clrdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "color/palfile.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/sysinfo.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

// Copies missing data files from a shipped folder into the data and custom folders, and works out
// which folder that is. ClrInstallDataFiles asks ClrShippedDataFolder for the source once, then
// runs each file through Install, which takes the file's name from a text resource. A name that
// cannot be loaded counts as a failure. A target that already exists counts as success, so a
// repeated call copies only what is missing.
constexpr UINT kTxtInkFile = 14343;
constexpr UINT kTxtDefaultCustom = 14411;

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Copies the named file from the shipped folder unless the target has it.
bool Install(const std::string& from, const std::string& folder, UINT nameText) {
  const char* name = RtLoadString(nameText);
  if (!name || !*name || folder.empty()) return false;
  std::string target = folder + name;
  if (Exists(target)) return true;
  std::string source = from + name;
  // TRUE makes CopyFileA fail rather than overwrite, so a target that appears after the check
  // above is still kept.
  return !from.empty() && Exists(source) && CopyFileA(source.c_str(), target.c_str(), TRUE);
}

}  // namespace

int ClrShippedDataFolder(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  std::string folder;
  char path[MAX_PATH] = "";
  HINSTANCE module = RtResourceInstance();
  if (module) {
    DWORD n = GetModuleFileNameA(module, path, sizeof path);
    // A return equal to the buffer size means the path was cut off; it is then ignored and the
    // folder stays empty for the fallbacks below.
    if (n > 0 && n < sizeof path) {
      folder = path;
      size_t slash = folder.find_last_of("/\\");
      folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    }
  }
  // The installed layout keeps the files in the data folder
  // (share/kinra3d), apart from the resource library (lib/kinra3d).
  const char* ink = RtLoadString(kTxtInkFile);
  char shared[MAX_PATH] = "";
  if (ink && *ink && !Exists(folder + ink) && KernelSharedDataFolder(shared, sizeof shared) > 0 &&
      Exists(std::string(shared) + ink))
    folder = shared;
  if (folder.empty()) {
    const char* env = std::getenv("KINRA3D_RESDIR");
    if (env && *env) {
      folder = env;
      if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    }
  }
  if ((int)folder.size() > size - 1) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return (int)folder.size();
}

BOOL ClrInstallDataFiles() {
  char from[MAX_PATH], data[MAX_PATH] = "", custom[MAX_PATH] = "";
  ClrShippedDataFolder(from, sizeof from);
  CfgGetDataDir(data, sizeof data);
  CfgGetCustomDir(custom, sizeof custom);
  bool ok = Install(from, data, kTxtInkFile);
  // Install stands left of "&& ok" so that one failure does not keep the later files from being
  // tried.
  for (int type : {1, 2, 7, 8, 9, 10, 11}) ok = Install(from, data, PalFileNameText(type)) && ok;
  ok = Install(from, custom, kTxtDefaultCustom) && ok;
  return ok ? TRUE : FALSE;
}
