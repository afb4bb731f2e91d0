/*
 * Builds a tree of answered keys once, on first use, and looks paths up in it. AnsweredKey passes
 * root 0 on to AnsweredClassesKey and serves root 2 by walking that tree with ChildAtPath, while
 * SetDisplayAnswers rewrites two values in the same tree. The tree is shared by these calls and
 * nothing here locks it, so they depend on the registry's lock being held.
 */
#include "platform/registry/sysanswers.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/registry/regtree.h"

namespace {

using KeyRef = std::shared_ptr<reg::Key>;

// Finds or adds the child and marks it answered. Key::Child gives a raw pointer, so the children
// are searched for the shared_ptr that owns it; a second owner made from the raw pointer would
// free the key twice.
KeyRef Child(const KeyRef& parent, const char* name) {
  reg::Key* c = parent->Child(name);
  if (!c) c = parent->AddChild(name);
  c->answered = true;
  for (const KeyRef& k : parent->children)
    if (k.get() == c) return k;
  return nullptr;
}

KeyRef Path(const KeyRef& root, std::initializer_list<const char*> names) {
  KeyRef k = root;
  for (const char* n : names) k = Child(k, n);
  return k;
}

// The terminating zero is part of the stored data: "headless" takes 9 bytes.
std::string String(const std::string& text) { return text + std::string(1, '\0'); }

struct Answers {
  KeyRef machine;  // HKEY_LOCAL_MACHINE's answered keys; lives for the process
  KeyRef display;  // ...\Display\0000
  KeyRef driver;   // its DEFAULT
};

Answers& Build() {
  static Answers* answers = [] {
    auto* a = new Answers;
    a->machine = std::make_shared<reg::Key>();
    a->machine->answered = true;
    KeyRef fpu = Path(a->machine, {"HARDWARE", "DESCRIPTION", "System", "FloatingPointProcessor"});
    std::ifstream in("/proc/cpuinfo");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Without a unit FloatingPointProcessor is still answered, only with no subkey.
    if (reg::CpuInfoShowsFpu(text)) Child(fpu, "0");
    a->display = Path(a->machine, {"SYSTEM", "CurrentControlSet", "Services", "Class", "Display", "0000"});
    a->driver = Child(a->display, "DEFAULT");
    a->display->SetValue("DriverDesc", 1, String(REG_HEADLESS_DISPLAY_NAME));
    a->driver->SetValue("drv", 1, String(REG_HEADLESS_DISPLAY_DRIVER));
    return a;
  }();
  return *answers;
}

}  // namespace

namespace reg {

void SetDisplayAnswers(LPCSTR adapterName, LPCSTR driverName) {
  Answers& a = Build();
  a.display->SetValue("DriverDesc", 1, String(adapterName ? adapterName : REG_HEADLESS_DISPLAY_NAME));
  a.driver->SetValue("drv", 1, String(driverName ? driverName : REG_HEADLESS_DISPLAY_DRIVER));
}

bool CpuInfoShowsFpu(const std::string& cpuinfo) {
  std::istringstream lines(cpuinfo);
  std::string line;
  while (std::getline(lines, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    const char* want = key == "flags" ? "fpu" : key == "Features" ? "fp" : nullptr;
    if (!want) continue;
    std::istringstream words(line.substr(colon + 1));
    std::string word;
    // Whole words are compared, so "fphp" does not pass for "fp".
    while (words >> word)
      if (word == want) return true;
  }
  return false;
}

std::shared_ptr<Key> AnsweredKey(int root, const std::vector<std::string>& path) {
  if (root == 0) return AnsweredClassesKey(path);  // the desktop's players
  // An empty path would mean the root itself, which gets no answer.
  if (root != 2 || path.empty()) return nullptr;
  return ChildAtPath(Build().machine, path);
}

std::shared_ptr<Key> ChildAtPath(std::shared_ptr<Key> k, const std::vector<std::string>& path) {
  for (const std::string& name : path) {
    Key* c = k->Child(name);
    if (!c) return nullptr;
    std::shared_ptr<Key> next;
    for (const std::shared_ptr<Key>& ref : k->children)
      if (ref.get() == c) next = ref;
    k = next;
  }
  return k;
}

}  // namespace reg
