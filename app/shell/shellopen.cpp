#include "app/shell/shellopen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "platform/kernel/config.h"
#include "platform/user/winuser.h"

namespace {

constexpr size_t kMostRequest = 4096 + 16;
constexpr UINT kPollMs = 200;

struct Listener {
  int fd = -1;
  std::string path;
  ino_t inode = 0;  // the socket's file, so that only ours is removed
  UINT_PTR timer = 0;
  std::function<void(const std::string&)> open;
  std::deque<std::string> waiting;  // files taken, not opened yet
};

Listener& L() {
  static auto* l = new Listener;
  return *l;
}

// FNV-1a, 64 bits: a short stable name for a long path.
uint64_t Hash(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool Address(const std::string& path, sockaddr_un* out) {
  *out = {};
  out->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof out->sun_path) return false;
  std::memcpy(out->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Reads until a whole request or answer (`lines` lines) came, the peer
// closed, or `waitMs` passed.
bool ReadLines(int fd, int lines, int waitMs, std::string* out) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (out->size() < kMostRequest) {
    int seen = 0;
    for (char c : *out) seen += c == '\n';
    if (seen >= lines) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) return false;
    char buffer[1024];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    out->append(buffer, size_t(n));
  }
  return false;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// Whether the program that made the socket at `path` still listens there.
bool SomeoneListens(const std::string& path) {
  sockaddr_un address;
  if (!Address(path, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool yes = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return yes;
}

// One connection: a request of our own user, its file queued, "ok" back.
void TakeRequest(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) return;
  std::string request, file;
  if (!ReadLines(client, 2, 1000, &request) || !AppParseShellOpenRequest(request, &file)) return;
  L().waiting.push_back(file);
  WriteAll(client, "ok\n");
}

// Whether a modal dialog (or a message box) holds the program: the frame
// does not take input then.
bool Held() {
  HWND frame = AppMainFrame ? AppMainFrame->GetSafeHwnd() : nullptr;
  return !frame || !IsWindowEnabled(frame);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Listener& l = L();
  for (int n = 0; n < 8 && l.fd >= 0; ++n) {
    const int client = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) break;
    TakeRequest(client);
    close(client);
  }
  while (!l.waiting.empty() && !Held() && l.open) {
    const std::string file = l.waiting.front();
    l.waiting.pop_front();
    l.open(file);
  }
}

}  // namespace

std::string AppShellOpenSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::string();
  const std::string folder = KernelConfigFolder();
  if (folder.empty()) return std::string();
  char real[PATH_MAX];
  const std::string key = realpath(folder.c_str(), real) ? std::string(real) : folder;
  char name[64];
  std::snprintf(name, sizeof name, "/kinra3d-%016llx.sock", static_cast<unsigned long long>(Hash(key)));
  std::string path = std::string(runtime) + name;
  sockaddr_un address;
  return Address(path, &address) ? path : std::string();
}

bool AppHandToRunningProgram(const char* file, int waitMs) {
  if (!file || !*file) return false;
  const std::string path = AppShellOpenSocketPath();
  sockaddr_un address;
  if (!Address(path, &address)) return false;
  std::string absolute = file;
  if (absolute[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    absolute = std::string(cwd) + "/" + absolute;
  }
  if (absolute.size() > 4096 || absolute.find('\n') != std::string::npos) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool taken = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      WriteAll(fd, "open\n" + absolute + "\n")) {
    std::string answer;
    taken = ReadLines(fd, 1, waitMs, &answer) && answer == "ok\n";
  }
  close(fd);
  return taken;
}

bool AppListenForShellOpen(std::function<void(const std::string& file)> open) {
  Listener& l = L();
  if (l.fd >= 0) return true;
  const std::string path = AppShellOpenSocketPath();
  sockaddr_un address;
  if (!Address(path, &address)) return false;
  // Another program of this configuration answers there: it stays the one
  // the desktop's opens reach.  A socket nobody answers on is left from a
  // program that ended without removing it.
  if (SomeoneListens(path)) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const mode_t before = umask(0177);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(before);
  if (!bound || listen(fd, 8) != 0) {
    close(fd);
    return false;
  }
  l.fd = fd;
  l.path = path;
  l.inode = lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  l.open = std::move(open);
  l.timer = SetTimer(nullptr, 0, kPollMs, Tick);
  return true;
}

void AppStopShellOpen() {
  Listener& l = L();
  if (l.timer) KillTimer(nullptr, l.timer);
  l.timer = 0;
  if (l.fd >= 0) {
    close(l.fd);
    // Only our own socket: another program may have taken the name since.
    struct stat st;
    if (lstat(l.path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == l.inode) unlink(l.path.c_str());
  }
  l.fd = -1;
  l.path.clear();
  l.open = nullptr;
  l.waiting.clear();
}
