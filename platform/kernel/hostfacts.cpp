// The machine's facts from the files and calls Linux gives them by.

#include "platform/kernel/hostfacts.h"

#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/base/codepage.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace {

// Reads to the end of the stream instead of asking for a size first, since files under /proc
// report size 0. A file that cannot be opened gives the same empty text as an empty one, which the
// parsers turn into an empty result.
std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A shell-style value of os-release: quoted with " or ', backslash escapes
// inside double quotes.
std::string Unquote(const std::string& raw) {
  std::string v = Trim(raw);
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    const char q = v.front();
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
      // A backslash just before the closing quote has nothing to escape and is kept: the four
      // characters "a\" give a\.
      if (q == '"' && v[i] == '\\' && i + 2 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return v;
}

// Octal escapes of the mounts table (\040 for a space and so on).
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // In "/mnt/my\040disk" the digits 0, 4, 0 give 4 * 8 = 32, a space. A backslash without three
    // octal digits after it is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() &&
        std::all_of(s.begin() + i + 1, s.begin() + i + 4, [](char c) { return c >= '0' && c <= '7'; })) {
      out += char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool KeptType(const std::string& type, const std::string& point) {
  static const std::set<std::string> kPseudo = {
      "proc",     "sysfs",     "devtmpfs", "devpts",     "cgroup",  "cgroup2",    "pstore",  "bpf",
      "securityfs", "debugfs", "tracefs",  "configfs",   "fusectl", "mqueue",     "hugetlbfs", "autofs",
      "binfmt_misc", "rpc_pipefs", "nsfs", "efivarfs",   "selinuxfs", "ramfs",    "squashfs", "overlay_meta"};
  // The type is judged first, then the place. A tmpfs is settled by its mount point alone, so one
  // on /tmp is kept and one on /run is not.
  if (kPseudo.count(type)) return false;
  if (type == "tmpfs" || type == "devtmpfs") {
    // Memory file systems are shown only where a user keeps files.
    return point == "/tmp" || point == "/dev/shm";
  }
  // rfind with position 0 is a prefix test, so mounts below these folders are dropped along with
  // the folders themselves.
  if (point.rfind("/proc", 0) == 0 || point.rfind("/sys", 0) == 0 || point.rfind("/run", 0) == 0 ||
      (point.rfind("/dev", 0) == 0 && point != "/dev/shm"))
    return false;
  return true;
}

}  // namespace

std::string PlatParseOsRelease(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Split at the first '=', so a value may contain more of them. A repeated key keeps its last
    // value, as it would in a shell.
    values[Trim(line.substr(0, eq))] = Unquote(line.substr(eq + 1));
  }
  // operator[] yields an empty string for an absent key, so absent and empty are treated alike.
  // Without PRETTY_NAME, NAME=Linux and VERSION=1.2 give "Linux 1.2".
  if (!values["PRETTY_NAME"].empty()) return values["PRETTY_NAME"];
  std::string name = values["NAME"], version = values["VERSION"];
  if (name.empty()) return {};
  return version.empty() ? name : name + " " + version;
}

std::string PlatParseCpuModel(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trim(line.substr(0, colon));
    // The key differs between processor architectures. cpuinfo repeats its block for each
    // processor, so the first value that is not empty is enough.
    if (key == "model name" || key == "Processor" || key == "cpu model") {
      std::string v = Trim(line.substr(colon + 1));
      if (!v.empty()) return v;
    }
  }
  return {};
}

uint64_t PlatParseMemAvailable(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    // 13 is the length of "MemAvailable:". The kernel counts in units of 1024 bytes, so "2048 kB"
    // gives 2097152. A result of 0 tells the caller there was no usable line.
    std::istringstream fields(line.substr(13));
    unsigned long long kb = 0;
    if (fields >> kb) return uint64_t(kb) * 1024u;
  }
  return 0;
}

std::vector<HostMount> PlatParseMounts(const std::string& text) {
  std::vector<HostMount> found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    // Decoded only after the line is split: a space decoded earlier would break a mount point into
    // two fields.
    point = Unescape(point);
    device = Unescape(device);
    if (point.empty() || point[0] != '/' || !KeptType(type, point)) continue;
    // A later mount on the same point hides the earlier one, so the last line wins and each point
    // is listed once.
    auto same = std::find_if(found.begin(), found.end(), [&](const HostMount& m) { return m.point == point; });
    if (same != found.end()) found.erase(same);
    HostMount m;
    m.point = point;
    m.type = type;
    m.device = device;
    found.push_back(m);
  }
  std::stable_sort(found.begin(), found.end(), [](const HostMount& a, const HostMount& b) {
    if ((a.point == "/") != (b.point == "/")) return a.point == "/";
    return a.point < b.point;
  });
  return found;
}

// Gathers the raw texts and numbers and leaves the reading of texts to the parsers above. A source
// that fails does not stop the rest; its fields just keep their starting values.
HostFacts PlatReadHostFacts() {
  HostFacts f;
  std::string release = ReadText("/etc/os-release");
  if (release.empty()) release = ReadText("/usr/lib/os-release");
  f.distribution = PlatParseOsRelease(release);
  utsname u{};
  if (uname(&u) == 0) {
    f.kernel = std::string(u.sysname) + " " + u.release;
    f.machine = u.machine;
  }
  f.processor = PlatParseCpuModel(ReadText("/proc/cpuinfo"));
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it cannot tell, and the count is then taken as 1.
  f.processors = online > 0 ? uint32_t(online) : 1u;
  struct sysinfo si{};
  if (sysinfo(&si) == 0) {
    // sysinfo counts memory in units of mem_unit bytes; a unit of 0 is taken as plain bytes.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    f.totalMemory = uint64_t(si.totalram) * unit;
    // A first figure that leaves out the page cache. It stands only when /proc/meminfo has no
    // MemAvailable value to replace it.
    f.availableMemory = uint64_t(si.freeram + si.bufferram) * unit;
    f.totalSwap = uint64_t(si.totalswap) * unit;
    f.freeSwap = uint64_t(si.freeswap) * unit;
  }
  // The kernel's own estimate of what can be had without swapping.
  if (uint64_t available = PlatParseMemAvailable(ReadText("/proc/meminfo"))) f.availableMemory = available;
  for (HostMount& m : PlatParseMounts(ReadText("/proc/self/mounts"))) {
    struct statvfs st{};
    // Needs the mount point in the host's own bytes, which is why the conversion to the code page
    // waits until the end. A mount that cannot be queried is left out.
    if (statvfs(m.point.c_str(), &st) != 0) continue;
    m.totalBytes = uint64_t(st.f_blocks) * st.f_frsize;
    // f_bavail leaves out blocks reserved for the superuser, so used and free space need not add
    // up to the total. Both counts are in f_frsize units: 1000 blocks of 4096 are 4096000 bytes.
    m.freeBytes = uint64_t(st.f_bavail) * st.f_frsize;
    // File systems without storage of their own report no blocks and are not listed.
    if (m.totalBytes == 0) continue;
    f.mounts.push_back(m);
  }
  // The host's texts are UTF-8; the report shows them in the program's code
  // page, a character it lacks spelt out ("<U+0416>") rather than changed.
  auto program = [](std::string* s) { *s = CodePageShowable(s->data(), s->size()); };
  for (std::string* s : {&f.distribution, &f.kernel, &f.machine, &f.processor}) program(s);
  for (HostMount& m : f.mounts)
    for (std::string* s : {&m.point, &m.type, &m.device}) program(s);
  return f;
}
