// The help viewer: the map from help requests to pages, the browser
// hand-off and the program's own help window.
#include "platform/user/helpview.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/codepage.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/controls.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"

extern char** environ;

namespace {

std::string g_folder;
BOOL g_viewerOn = FALSE;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// `path` is a host name.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `path` is a program name.
bool ReadText(const std::string& path, std::string* out) {
  std::ifstream in(kernel::HostPath(path.c_str()), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool ParseId(const std::string& text, DWORD* id) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || !end || *end || v > 0xFFFFFFFFull) return false;
  *id = DWORD(v);
  return true;
}

// The key a help file is looked up under.
std::string FileKey(const std::vector<HelpMapEntry>& map, const std::string& file) {
  std::string key = Lower(BaseName(file));
  if (key.empty() || !HelpMapKnowsFile(map, key)) return kUserProgramHelpFile;
  return key;
}

// The control id of a window (0 for none).
DWORD ControlIdOf(HWND hwnd) { return hwnd ? DWORD(GetDlgCtrlID(hwnd)) & 0xFFFF : 0; }

// The context id a control list gives a window: the pair of its control,
// else the list's first context.
bool ContextFromList(const DWORD* ids, HWND hwnd, DWORD* id) {
  if (!ids || ids[0] == 0) return false;
  const DWORD control = ControlIdOf(hwnd);
  for (size_t i = 0; i < 2 * 4096 && ids[i] != 0; i += 2) {
    if ((ids[i] & 0xFFFF) == control) {
      *id = ids[i + 1];
      return true;
    }
  }
  *id = ids[1];
  return true;
}

void SplitAnchor(const std::string& page, std::string* file, std::string* anchor) {
  size_t hash = page.find('#');
  *file = page.substr(0, hash);
  anchor->assign(hash == std::string::npos ? std::string() : page.substr(hash + 1));
}

std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::string();
  std::string all(path);
  size_t at = 0;
  while (at <= all.size()) {
    size_t colon = all.find(':', at);
    std::string dir = all.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0 && IsRegularFile(candidate)) return candidate;
    }
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  return std::string();
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The address of a page for a browser: a file URL with the path's
// reserved characters escaped.
std::string FileUrl(const std::string& path, const std::string& anchor) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      url.push_back(char(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  if (!anchor.empty()) url += "#" + anchor;
  return url;
}

// How long a started browser is given to fail before it counts as shown:
// xdg-open ends at once when it handed the page on, and with a failure
// status when no browser took it; a browser that stays in the foreground
// is still running when the time is up, and has shown the page.
constexpr int kBrowserVerdictMs = 1500;

// Starts the program with the address as its one argument and waits a
// moment for its verdict.  False when it cannot be started or ends with a
// failure (no browser, or the browser it picked failed); a child still
// running afterwards is waited for on a thread of its own, so a browser
// that stays in the foreground does not hold the program.
bool SpawnBrowser(const std::string& program, const std::string& url) {
  std::string prog = program;
  if (prog.find('/') == std::string::npos) prog = FindOnPath(prog.c_str());
  if (prog.empty()) return false;
  char* argv[3] = {const_cast<char*>(prog.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  for (int waited = 0; waited < kBrowserVerdictMs; waited += 10) {
    int status = 0;
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return true;  // reaped elsewhere: nothing more is known
    ::usleep(10000);
  }
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// The private folder of the pages that lead a browser to an anchor: in
// $XDG_RUNTIME_DIR (the session's own, emptied at log-out), else in the
// temporary folder; made once, mode 0700, and again when it went (a
// cleaner of the temporary folder, a new session's runtime folder).
std::string RedirectFolder() {
  static std::string folder;
  struct stat st {};
  if (!folder.empty() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
    return folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? runtime : "";
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + "/kinra3d-help-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!::mkdtemp(buffer.data())) return std::string();
  folder = buffer.data();
  return folder;
}

// A small page that goes to `url` (which carries an anchor) as soon as a
// browser loads it: openers such as xdg-open hand a file address on as a
// path and drop the anchor, a page of its own has none to lose.  Its
// address, or empty when it cannot be written.
std::string RedirectPage(const std::string& url) {
  static unsigned serial = 0;
  const std::string folder = RedirectFolder();
  if (folder.empty()) return std::string();
  std::string escaped;
  for (char c : url) {
    if (c == '&') escaped += "&amp;";
    else if (c == '"') escaped += "&quot;";
    else if (c == '<') escaped += "&lt;";
    else escaped.push_back(c);
  }
  // A page a request: one still being read by a browser is not overwritten
  // by the next request.
  const std::string path = folder + "/topic-" + std::to_string(++serial) + ".html";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"refresh\" content=\"0; url=" << escaped << "\">\n"
      << "<title>Help</title></head>\n<body><p><a href=\"" << escaped << "\">Open the help topic</a></p>"
      << "<script>location.replace(\"" << escaped << "\");</script></body></html>\n";
  out.close();
  if (!out) return std::string();
  return FileUrl(path, std::string());
}

}  // namespace

// ---- The map ---------------------------------------------------------------------

std::vector<HelpMapEntry> HelpMapParse(const std::string& text) {
  std::vector<HelpMapEntry> map;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t hash = line.find('#');
    // A "#" inside the page (an anchor) follows a non-blank character.
    while (hash != std::string::npos && hash > 0 && !std::isspace(static_cast<unsigned char>(line[hash - 1])))
      hash = line.find('#', hash + 1);
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string file, ids, page, extra;
    if (!(fields >> file >> ids >> page) || (fields >> extra)) continue;
    HelpMapEntry e;
    e.file = Lower(file);
    e.page = page;
    size_t dash = ids.find('-');
    if (dash == std::string::npos) {
      if (!ParseId(ids, &e.first)) continue;
      e.last = e.first;
    } else if (!ParseId(ids.substr(0, dash), &e.first) || !ParseId(ids.substr(dash + 1), &e.last) ||
               e.last < e.first) {
      continue;
    }
    map.push_back(std::move(e));
  }
  return map;
}

bool HelpMapKnowsFile(const std::vector<HelpMapEntry>& map, const std::string& file) {
  const std::string key = Lower(BaseName(file));
  return std::any_of(map.begin(), map.end(), [&](const HelpMapEntry& e) { return e.file == key; });
}

std::string HelpMapLookup(const std::vector<HelpMapEntry>& map, const std::string& file, DWORD id) {
  const std::string key = FileKey(map, file);
  // A single id wins over a range; of two ranges the narrower one.
  const HelpMapEntry* best = nullptr;
  for (const HelpMapEntry& e : map) {
    if (e.file != key || id < e.first || id > e.last) continue;
    if (!best || e.last - e.first < best->last - best->first) best = &e;
  }
  return best ? best->page : std::string();
}

std::string HelpKeywordAnchor(const std::string& keyword) {
  std::string out;
  bool dash = false;
  for (unsigned char c : keyword) {
    if (std::isalnum(c)) {
      if (dash && !out.empty()) out.push_back('-');
      out.push_back(char(std::tolower(c)));
      dash = false;
    } else {
      dash = true;
    }
  }
  return out;
}

HelpTopic HelpResolve(const std::string& folder, const char* file, UINT command, ULONG_PTR data, HWND hwnd) {
  HelpTopic t;
  std::string mapText;
  ReadText(folder + "/map.txt", &mapText);
  const std::vector<HelpMapEntry> map = HelpMapParse(mapText);
  const std::string helpFile = file ? file : "";
  std::string page;
  switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP: {
      page = HelpMapLookup(map, helpFile, DWORD(data));
      // A dialog's control without a line of its own opens the dialog's
      // page at the control's paragraph.
      if (!page.empty() && page.find('#') == std::string::npos && (data >> 16) != 0 && (data & 0xFFFF) != 0 &&
          (data & 0xFFFF) != 0xFFFF)
        page += "#c" + std::to_string(unsigned(data & 0xFFFF));
      break;
    }
    case HELP_WM_HELP:
    case HELP_CONTEXTMENU: {
      DWORD id = 0;
      if (ContextFromList(reinterpret_cast<const DWORD*>(data), hwnd, &id)) page = HelpMapLookup(map, helpFile, id);
      break;
    }
    case HELP_FINDER:
    case HELP_CONTENTS:
      page = "contents.html";
      break;
    case HELP_HELPONHELP:
      page = "using-help.html";
      break;
    case HELP_KEY:
    case HELP_PARTIALKEY: {
      page = "index.html";
      const char* key = data ? reinterpret_cast<const char*>(data) : "";
      std::string anchor = HelpKeywordAnchor(key);
      if (!anchor.empty()) page += "#" + anchor;
      break;
    }
    case HELP_QUIT:
      t.quit = true;
      return t;
    default:
      t.none = true;
      return t;
  }
  if (page.empty()) page = "contents.html";
  std::string name;
  SplitAnchor(page, &name, &t.anchor);
  t.page = folder + "/" + name;
  if (!IsRegularFile(kernel::HostPath(t.page.c_str()))) {
    t.page = folder + "/contents.html";
    t.anchor.clear();
  }
  return t;
}

// ---- Where the pages are ---------------------------------------------------------

void UserSetHelpFolder(const char* folder) { g_folder = folder ? folder : ""; }

std::string UserHelpFolder() {
  std::vector<std::string> candidates;
  if (!g_folder.empty()) candidates.push_back(g_folder);
  std::string name;
  if (const char* env = std::getenv("KINRA_HELP_DIR"); env && *env && kernel::ProgramPath(env, &name))
    candidates.push_back(name);
  char exe[4096] = "";
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (n > 0 && n < sizeof exe) candidates.push_back(FolderOf(exe) + "/help");
  // The installed layout's data folder (share/kinra3d).
  char shared[4096] = "";
  if (KernelSharedDataFolder(shared, sizeof shared) > 0) candidates.push_back(std::string(shared) + "help");
  if (const char* env = std::getenv("KINRA3D_RESDIR"); env && *env && kernel::ProgramPath(env, &name))
    candidates.push_back(name + "/help");
  for (const std::string& c : candidates)
    if (IsRegularFile(kernel::HostPath((c + "/map.txt").c_str()))) return c;
  return std::string();
}

void HelpWindowReset();

void HelpViewerReset() {
  HelpWindowReset();
  g_viewerOn = FALSE;
  g_folder.clear();
}

void UserEnableHelpViewer(BOOL enable) { g_viewerOn = enable; }
BOOL UserHelpViewerEnabled() { return g_viewerOn; }

std::string HelpBrowserProgram() {
  const char* chosen = std::getenv("KINRA_HELP_BROWSER");
  if (chosen && *chosen) return std::strcmp(chosen, "none") == 0 ? std::string() : std::string(chosen);
  if (!Set("XDG_CURRENT_DESKTOP") && !Set("DBUS_SESSION_BUS_ADDRESS")) return std::string();
  return FindOnPath("xdg-open");
}

std::string HelpShowTopic(const HelpTopic& topic, HWND owner) {
  const std::string browser = HelpBrowserProgram();
  if (!browser.empty()) {
    std::string url = FileUrl(kernel::HostPath(topic.page.c_str()), topic.anchor);
    // xdg-open keeps only the path of a file address: the anchor goes
    // through a page that leads there.
    if (!topic.anchor.empty() && BaseName(browser) == "xdg-open") {
      const std::string page = RedirectPage(url);
      if (!page.empty()) url = page;
    }
    if (SpawnBrowser(browser, url)) return "browser";
  }
  UserHelpWindowOpen(topic.page, topic.anchor, owner);
  return "window";
}

// ---- Reading a page --------------------------------------------------------------

namespace {

// Appends a character of a help page in the program's code page; '?' where
// the page has no place for it.
void PutInCodePage(std::string* out, uint32_t code) {
  uint8_t bytes[2];
  const int n = CodePageWrite(code, bytes);
  if (n == 0) out->push_back('?');
  else out->append(reinterpret_cast<const char*>(bytes), size_t(n));
}


// The entity or character at `at` (after '&'), appended as UTF-8.
size_t DecodeEntity(const std::string& html, size_t at, std::string* out) {
  size_t semi = html.find(';', at);
  if (semi == std::string::npos || semi - at > 10) {
    out->push_back('&');
    return at;
  }
  std::string name = html.substr(at, semi - at);
  unsigned long code = 0;
  if (!name.empty() && name[0] == '#') {
    code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? std::strtoul(name.c_str() + 2, nullptr, 16)
                                                                  : std::strtoul(name.c_str() + 1, nullptr, 10);
  } else {
    static const struct {
      const char* name;
      unsigned long code;
    } kNames[] = {{"amp", '&'},   {"lt", '<'},     {"gt", '>'},     {"quot", '"'},   {"apos", '\''},
                  {"nbsp", 0xA0}, {"copy", 0xA9},  {"hellip", 0x2026}, {"ndash", 0x2013}, {"mdash", 0x2014},
                  {"rarr", 0x2192}, {"times", 0xD7}, {"deg", 0xB0}};
    for (const auto& n : kNames)
      if (name == n.name) code = n.code;
  }
  if (code == 0) {
    out->push_back('&');
    return at;
  }
  // Kept as the code page's character where it has one.
  if (code == 0x2026) {
    *out += "...";
  } else if (code == 0x2013 || code == 0x2014) {
    out->push_back('-');
  } else if (code == 0x2192) {
    *out += "->";
  } else if (code == 0xA0) {
    out->push_back(' ');
  } else {
    PutInCodePage(out, code);
  }
  return semi + 1;
}

// UTF-8 sequences as 8-bit characters of the program's code page; typographic
// quotes and dashes the page may lack as their ASCII forms, others '?'.
std::string FromUtf8(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(char(c));
      continue;
    }
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned long code = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : c & 0x1F;
    int got = 0;
    while (got < more && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      code = (code << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F);
      ++got;
    }
    if (more == 0 || got < more) {
      out.push_back('?');
      continue;
    }
    if (code == 0x2019 || code == 0x2018) out.push_back('\'');
    else if (code == 0x201C || code == 0x201D) out.push_back('"');
    else if (code == 0x2013 || code == 0x2014) out.push_back('-');
    else if (code == 0x2026) out += "...";
    else PutInCodePage(&out, uint32_t(code));
  }
  return out;
}

std::string Attribute(const std::string& tag, const char* name) {
  const std::string lower = Lower(tag);
  const std::string key = std::string(name) + "=";
  size_t at = 0;
  while ((at = lower.find(key, at)) != std::string::npos) {
    if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1]))) {
      at += key.size();
      continue;
    }
    size_t v = at + key.size();
    if (v >= tag.size()) return std::string();
    char quote = tag[v];
    if (quote == '"' || quote == '\'') {
      size_t end = tag.find(quote, v + 1);
      return tag.substr(v + 1, end == std::string::npos ? std::string::npos : end - v - 1);
    }
    size_t end = v;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return tag.substr(v, end - v);
  }
  return std::string();
}

struct PageBuilder {
  HelpPage page;
  HelpBlock block;
  std::string href;
  bool inLink = false;
  bool pendingSpace = false;
  std::string pendingAnchor;

  void Flush() {
    bool empty = std::all_of(block.runs.begin(), block.runs.end(), [](const HelpRun& r) {
      return r.text.find_first_not_of(' ') == std::string::npos;
    });
    if (!empty) {
      while (!block.runs.empty() && block.runs.back().text.empty()) block.runs.pop_back();
      if (!block.runs.empty()) {
        std::string& last = block.runs.back().text;
        while (!last.empty() && last.back() == ' ') last.pop_back();
      }
      page.blocks.push_back(block);
    } else if (!block.anchor.empty()) {
      pendingAnchor = block.anchor;
    }
    block = HelpBlock{};
    pendingSpace = false;
  }
  void Start(int kind) {
    Flush();
    block.kind = kind;
    if (!pendingAnchor.empty()) {
      block.anchor = pendingAnchor;
      pendingAnchor.clear();
    }
  }
  void Anchor(const std::string& name) {
    if (!name.empty() && block.anchor.empty()) block.anchor = name;
  }
  void Text(const std::string& text) {
    for (char c : text) {
      if (std::isspace(static_cast<unsigned char>(c))) {
        pendingSpace = true;
        continue;
      }
      std::string want = inLink ? href : std::string();
      bool atStart = block.runs.empty() || (block.runs.size() == 1 && block.runs[0].text.empty());
      if (block.runs.empty() || block.runs.back().href != want) {
        // The space between a link and the text beside it is plain text:
        // it goes to the side that is no link.
        const bool space = pendingSpace && !atStart && !block.runs.empty();
        if (space && !block.runs.back().href.empty() && want.empty()) {
          block.runs.push_back(HelpRun{" ", want});
        } else {
          if (space) block.runs.back().text.push_back(' ');
          block.runs.push_back(HelpRun{std::string(), want});
        }
      } else if (pendingSpace && !block.runs.back().text.empty()) {
        block.runs.back().text.push_back(' ');
      }
      pendingSpace = false;
      block.runs.back().text.push_back(c);
    }
  }
};

}  // namespace

HelpPage HelpParsePage(const std::string& raw) {
  const std::string html = FromUtf8(raw);
  PageBuilder b;
  size_t i = 0;
  bool inTitle = false;
  int skip = 0;  // inside head (but title), style or script
  std::string text;
  auto emitText = [&] {
    if (text.empty()) return;
    if (inTitle) b.page.title += text;
    else if (!skip) b.Text(text);
    text.clear();
  };
  while (i < html.size()) {
    char c = html[i];
    if (c == '&') {
      i = DecodeEntity(html, i + 1, &text);
      continue;
    }
    if (c != '<') {
      text.push_back(c);
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    size_t end = html.find('>', i);
    if (end == std::string::npos) break;
    emitText();
    std::string tag = html.substr(i + 1, end - i - 1);
    i = end + 1;
    bool closing = !tag.empty() && tag[0] == '/';
    std::string name;
    for (size_t k = closing ? 1 : 0; k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k])); ++k)
      name.push_back(char(std::tolower(static_cast<unsigned char>(tag[k]))));
    if (name == "title") {
      inTitle = !closing;
      continue;
    }
    if (name == "head" || name == "style" || name == "script") {
      skip += closing ? -1 : 1;
      if (skip < 0) skip = 0;
      continue;
    }
    if (skip) continue;
    if (name == "h1" || name == "h2" || name == "h3") {
      if (closing) b.Flush();
      else b.Start(name[1] - '0');
    } else if (name == "p" || name == "div" || name == "dt" || name == "dd" || name == "tr" || name == "table" ||
               name == "ul" || name == "ol" || name == "dl" || name == "section") {
      if (closing) b.Flush();
      else b.Start(0);
    } else if (name == "li") {
      if (closing) b.Flush();
      else b.Start(4);
    } else if (name == "br") {
      b.Flush();
      b.block.kind = 0;
    } else if (name == "td" || name == "th") {
      b.pendingSpace = true;
    } else if (name == "a") {
      if (closing) {
        b.inLink = false;
      } else {
        std::string href = Attribute(tag, "href");
        if (!href.empty()) {
          b.href = href;
          b.inLink = true;
        }
        b.Anchor(Attribute(tag, "name"));
      }
    }
    if (!closing && name != "a") b.Anchor(Attribute(tag, "id"));
    else if (!closing && name == "a") b.Anchor(Attribute(tag, "id"));
  }
  emitText();
  b.Flush();
  // The title: trimmed, spaces run together.
  std::string title;
  bool space = false;
  for (char c : b.page.title) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = !title.empty();
      continue;
    }
    if (space) title.push_back(' ');
    space = false;
    title.push_back(c);
  }
  b.page.title = title;
  return b.page;
}
