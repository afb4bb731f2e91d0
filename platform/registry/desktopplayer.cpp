// The classes root's answers for movie files: the desktop's default
// application for the file's type (xdg-mime query default), as the
// registered player of the extension.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/regtree.h"
#include "platform/registry/sysanswers.h"

extern char** environ;

namespace {

using KeyRef = std::shared_ptr<reg::Key>;

// The movie types the program plays, by extension (lower case).
const struct {
  const char* extension;
  const char* type;
} kMovieTypes[] = {{".avi", "video/x-msvideo"}};

std::string Lower(std::string s) {
  for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// The first line xdg-mime writes for the query, within a bounded wait;
// empty when it is not there, fails or names nothing.
std::string QueryDefault(const char* type) {
  std::string program;
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (::access((std::string(dir) + "xdg-mime").c_str(), X_OK) == 0) {
      program = std::string(dir) + "xdg-mime";
      break;
    }
  if (program.empty()) return std::string();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string query = "query", what = "default", mime = type;
  char* argv[] = {program.data(), query.data(), what.data(), mime.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (spawned == 0) {
    // Five seconds at most: a desktop that does not answer names no player.
    for (int waited = 0; waited < 5000;) {
      pollfd p{out[0], POLLIN, 0};
      const int r = ::poll(&p, 1, 100);
      if (r < 0 && errno == EINTR) continue;
      waited += 100;
      if (r <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, size_t(n));
      if (text.size() > 4096) break;
    }
    // The answer is taken once it has ended (its output closes a moment
    // before); one still running a second after is ended.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && (done = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) ::usleep(10000);
    if (done == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      text.clear();
    } else if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      text.clear();
    }
  }
  ::close(out[0]);
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The folders desktop entries are found in, the user's first.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home) {
    folders.push_back(std::string(home) + "/applications/");
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    folders.push_back(std::string(h) + "/.local/share/applications/");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string all = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::istringstream in(all);
  std::string dir;
  while (std::getline(in, dir, ':'))
    if (!dir.empty()) folders.push_back(dir + "/applications/");
  return folders;
}

}  // namespace

namespace reg {

std::string DesktopEntryCommand(const std::string& exec) {
  std::string out;
  bool file = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] != '%' || i + 1 >= exec.size()) {
      out.push_back(exec[i]);
      continue;
    }
    const char code = exec[++i];
    if (code == '%') {
      out.push_back('%');
    } else if (std::strchr("fFuU", code)) {
      // The file, once, as one word.
      if (!file) out += "\"%1\"";
      file = true;
    }
    // Other field codes (%i %c %k and the old ones) give nothing.
  }
  // A command without a place for the file gets it at its end.
  if (!file) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += " \"%1\"";
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string DesktopEntryExec(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool main = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      main = line == "[Desktop Entry]";
      continue;
    }
    if (main && line.compare(0, 5, "Exec=") == 0) return line.substr(5);
  }
  return std::string();
}

std::string DesktopPlayerCommand(const std::string& extension, std::string* entry) {
  const std::string ext = Lower(extension);
  const char* type = nullptr;
  for (const auto& t : kMovieTypes)
    if (ext == t.extension) type = t.type;
  if (!type) return std::string();
  const std::string id = QueryDefault(type);
  if (id.empty() || id.find('/') != std::string::npos || id.size() < 9 ||
      id.compare(id.size() - 8, 8, ".desktop") != 0)
    return std::string();
  for (const std::string& folder : ApplicationFolders()) {
    std::ifstream in(folder + id, std::ios::binary);
    if (!in) continue;
    std::ostringstream s;
    s << in.rdbuf();
    const std::string exec = DesktopEntryExec(s.str());
    if (exec.empty()) return std::string();
    if (entry) *entry = id;
    return DesktopEntryCommand(exec);
  }
  return std::string();
}

// The answered keys of the classes root: ".avi" names the desktop entry of
// the default player as its type, whose "shell\open\command" is the
// entry's command.  Asked again at most every few seconds (the user may
// choose another player while the program runs).
namespace {
KeyRef g_classes;    // the last answers
time_t g_asked = 0;  // when the desktop was asked for them
}  // namespace

void ForgetClassesAnswers() { g_classes.reset(); }

std::shared_ptr<Key> AnsweredClassesKey(const std::vector<std::string>& path) {
  if (path.empty()) return nullptr;
  KeyRef& root = g_classes;
  time_t& made = g_asked;
  // Only a movie extension asks the desktop; an entry's key is answered
  // from the last answer (it is reached through the extension's).
  const std::string first = Lower(path[0]);
  bool movie = false;
  for (const auto& t : kMovieTypes)
    if (first == t.extension) movie = true;
  if (!movie && !root) return nullptr;
  const time_t now = ::time(nullptr);
  if (movie && (!root || now - made > 3 || now < made)) {
    root = std::make_shared<Key>();
    root->answered = true;
    for (const auto& t : kMovieTypes) {
      std::string entry;
      const std::string command = DesktopPlayerCommand(t.extension, &entry);
      if (command.empty()) continue;
      Key* ext = root->AddChild(t.extension);
      ext->answered = true;
      ext->SetValue("", 1, entry + std::string(1, '\0'));
      Key* k = root->Child(entry) ? root->Child(entry) : root->AddChild(entry);
      k->answered = true;
      for (const char* name : {"shell", "open", "command"}) {
        Key* c = k->Child(name) ? k->Child(name) : k->AddChild(name);
        c->answered = true;
        k = c;
      }
      k->SetValue("", 1, command + std::string(1, '\0'));
    }
    made = now;
  }
  return ChildAtPath(root, path);
}

}  // namespace reg
