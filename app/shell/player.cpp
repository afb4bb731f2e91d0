// The program's movie player and its registration for ".avi".
#include "app/shell/player.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "app/shell/connect.h"
#include "app/shell/srvritem.h"
#include "app/shell/vexaapp.h"
#include "platform/resource/libloader.h"
#include "platform/registry/registry.h"
#include "platform/registry/sysanswers.h"
#include "platform/user/winuser.h"
#include "platform/vfw/mciwnd.h"
#include "platform/vfw/vfw.h"

extern char** environ;

namespace {

// The default value of a classes-root key, empty when it is missing.
std::string DefaultValue(const std::string& key) {
  char text[1024] = {};
  LONG size = sizeof text;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), text, &size) != ERROR_SUCCESS) return std::string();
  return text;
}

void PumpWaiting() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

std::string AppPlayerTitle(const char* path) {
  std::string name = path ? path : "";
  if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  char product[256] = "";
  LoadStringA(GetModuleHandleA(nullptr), kOwnTxtProductLine, product, sizeof product);
  return product[0] ? name + " - " + product : name;
}

int AppRunPlayer(const char* path, bool keepOpen) {
  VfwMciSetFrameCallback(MCIWndFrameShown);
  HWND movie = MCIWndCreate(nullptr, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, path);
  if (!movie) {
    std::fprintf(stderr, "kinra3d: no window for the movie\n");
    return 1;
  }
  SetWindowTextA(movie, AppPlayerTitle(path).c_str());
  if (SendMessageA(movie, MCIWNDM_GETDEVICEID, 0, 0) == 0) {
    // A movie whose codec this machine lacks says which one.
    char codec[128] = "";
    if (VfwMovieMissingCodec(path, codec, sizeof codec))
      std::fprintf(stderr, "kinra3d: the movie %s cannot be played: its codec, %s, is not installed\n",
                   path ? path : "", codec);
    else
      std::fprintf(stderr, "kinra3d: the movie %s cannot be played\n", path ? path : "");
    DestroyWindow(movie);
    return 1;
  }
  // Shown before the first frame, then played to its end by the window's
  // timer (the user may stop it, or close the window, on the way).
  UpdateWindow(movie);
  PumpWaiting();
  const LONG error = MCIWndPlay(movie);
  MSG msg;
  while (error == 0 && IsWindow(movie) && MCIWndGetMode(movie) == MCI_MODE_PLAY && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // On a screen the window stays on the last frame until the user closes
  // it: a short movie would otherwise be gone before it was seen.
  while (keepOpen && error == 0 && IsWindow(movie) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (IsWindow(movie)) DestroyWindow(movie);
  PumpWaiting();
  return error == 0 ? 0 : 1;
}

int AppStartPlayer(const char* program, const char* movie) {
  if (!program || !*program || !movie) return 0;
  std::string path(program), flag("--play"), name(movie);
  char* argv[] = {path.data(), flag.data(), name.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return 0;
  return (int)pid;
}

std::string AppPlayerCommand(const char* program) {
  return std::string("\"") + (program ? program : "") + "\" --play \"%1\"";
}

int32_t AppRegisterMoviePlayer() {
  // The desktop's default player, which the classes root names where its
  // file holds no ".avi" of its own, takes the place of the program's own
  // player an earlier start registered there.
  if (!reg::DesktopPlayerCommand(".avi", nullptr).empty() && DefaultValue(".avi") == kPlayerFileType) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".avi");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kPlayerFileType) + "\\shell\\open\\command").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kPlayerFileType) + "\\shell\\open").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (std::string(kPlayerFileType) + "\\shell").c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, kPlayerFileType);
  }
  const std::string type = DefaultValue(".avi");
  if (!type.empty() && !DefaultValue(type + "\\shell\\open\\command").empty()) return 0;
  char self[PATH_MAX + 1] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
  if (n <= 0) return 0;
  self[n] = 0;
  const std::string command = AppPlayerCommand(self);
  const std::string key = std::string(kPlayerFileType) + "\\shell\\open\\command";
  if (RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, command.c_str(), 0) != ERROR_SUCCESS) return 0;
  if (RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_SZ, kPlayerFileType, 0) != ERROR_SUCCESS) return 0;
  return 1;
}

void AppConnectOleHooks() {
  // The movie windows show what the player plays.
  VfwMciSetFrameCallback(MCIWndFrameShown);
  static HCURSOR former = nullptr;
  gSrvrItemHooks.beginWaitCursor = [] { former = SetCursor(LoadCursorA(nullptr, IDC_WAIT)); };
  gSrvrItemHooks.endWaitCursor = [] { SetCursor(former); };
  // The item's picture, its render and play verbs and the no-movie alert.
  SrvrItemConnectHooks();
}
