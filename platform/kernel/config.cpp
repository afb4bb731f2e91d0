#include "platform/kernel/config.h"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/kernel/tempfile.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  // Without HOME the user database gives the folder; an entry that is missing or does not fit buf
  // leaves the result empty.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return std::string();
}

// mkdir -p with mode 0700 for every folder it makes.
bool MakeFolders(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  // Parents come first, since mkdir makes one level. The recursion ends at a path that exists, at
  // a name without a slash or just below the root.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  // Another process may have made the folder since the stat above, which counts as success if it
  // is a folder.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder the variables name (empty without a home folder), without
// making it.
std::string WantedFolder() {
  std::string folder = Env("KINRA3D_CONFIG");
  if (folder.empty()) {
    std::string xdg = Env("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') {
      folder = xdg + "/kinra3d";
    } else {
      std::string home = HomeFolder();
      if (home.empty()) return std::string();
      folder = home + "/.config/kinra3d";
    }
  }
  for (char& c : folder)
    if (c == '\\') c = '/';
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// The stand-in in the private temporary folder; empty when it cannot be had.
std::string StandInFolder() {
  char temp[4096];
  DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) return std::string();
  std::string folder = std::string(temp, n) + "config";
  return MakeFolders(folder) ? folder : std::string();
}

}  // namespace

std::string KernelConfigFolder() {
  const std::string folder = WantedFolder();
  if (!folder.empty() && MakeFolders(folder)) return folder;
  return StandInFolder();
}

bool KernelConfigFolderIsStandIn(std::string* wanted, std::string* why) {
  const std::string folder = WantedFolder();
  errno = 0;
  if (!folder.empty() && MakeFolders(folder)) return false;
  // Kept before StandInFolder runs, which may change errno. It is still 0 when a plain file has
  // the folder's name, as stat then succeeds; that case is reported as ENOTDIR.
  const int error = errno;
  if (StandInFolder().empty()) return false;
  *wanted = folder.empty() ? std::string("~/.config/kinra3d") : folder;
  *why = folder.empty() ? std::string("there is no home folder") : std::string(std::strerror(error ? error : ENOTDIR));
  return true;
}

int KernelChooseCodePage() {
  // The profile is read as plain lines here: the page decides how every
  // other profile text is read, so it cannot wait for the profile calls.
  std::string setting;
  const std::string folder = WantedFolder();
  // A KINRA3D_CODEPAGE that is set, even to nothing, keeps the profile from being read.
  if (!folder.empty() && !std::getenv("KINRA3D_CODEPAGE")) {
    std::ifstream in(folder + "/kinra3d.ini");
    std::string line;
    bool inText = false;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      size_t lead = line.find_first_not_of(" \t");
      if (lead == std::string::npos) continue;
      line.erase(0, lead);
      if (line[0] == '[') {
        inText = strcasecmp(line.c_str(), "[Text]") == 0;
        continue;
      }
      const size_t eq = line.find('=');
      if (!inText || eq == std::string::npos) continue;
      std::string key = line.substr(0, eq);
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
      // The last matching line wins, and blanks after the '=' stay in the value.
      if (strcasecmp(key.c_str(), "CodePage") == 0) setting = line.substr(eq + 1);
    }
  }
  return CodePageChoose(setting.empty() ? nullptr : setting.c_str());
}
