// Where the program's architecture-independent files are: the installed
// layout's share/kinra3d, or the program's own folder in a build tree.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"

#ifndef KINRA_SHARE_FROM_PROGRAM
#define KINRA_SHARE_FROM_PROGRAM "../../share/kinra3d"
#endif

namespace {

// `path` is a program name.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(kernel::HostPath(path.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "a/b/../c/./" as "a/c/": the folder named plainly, as a user reads it.
std::string Plain(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (path[0] != '/') parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out = path[0] == '/' ? "/" : "";
  for (const std::string& part : parts) out += part + "/";
  return out;
}

}  // namespace

DWORD KernelSharedDataFolder(LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  char self[4096] = "";
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return 0;
  std::string folder(self, n);
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return 0;
  folder.resize(slash + 1);
  // The installed layout: the program under lib/kinra3d, its data under
  // share/kinra3d, the path between them as the build's install folders
  // give it.  Without it (a build tree) the files sit beside the program.
  const std::string shared = folder + KINRA_SHARE_FROM_PROGRAM "/";
  if (IsFolder(shared)) folder = Plain(shared);
  if (folder.size() >= size) return 0;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return DWORD(folder.size());
}
