// Every text number that the program's code asks for must exist: texts of
// the resource library in the compiled K3DIntl.dll, texts of the program's
// own table in the built-in table.  The check reads the sources and finds
//   - literal numbers given to the text calls: TbGetString, TbGetStringRet,
//     TbGetString16, TbLoadPString, TbLoadPStringRet, RtLoadString,
//     OkCancelAlert, TbErrorBox, LoadStringA, and GetIndString with a list
//     whose items are texts;
//   - named constants: `kTxt<Name> = <number>` (resource library) and
//     `kOwnTxt<Name> = <number>` (the program's own table);
//   - marker comments `@text <number>` or `@text <first>-<last>` for
//     numbers the code computes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

struct Use {
  long number;
  bool own;  // the program's own table
  std::string where;
};

// Folders of the tree that hold no program code.
bool Skipped(const std::string& name) {
  static const std::set<std::string> skip = {"tests", "tools", "resources", "docs", "scripts",
                                             "cmake", "fuzz",  "bench",     ".git", ".ci"};
  return skip.count(name) || name.rfind("build", 0) == 0;
}

long Number(const std::string& s) { return std::stol(s, nullptr, 0); }

int LineOf(const std::string& text, size_t pos) {
  return 1 + (int)std::count(text.begin(), text.begin() + (std::ptrdiff_t)pos, '\n');
}

// Runs the pattern only where one of the keywords starts a word (marker
// keywords anywhere), on a short window from there: a whole-file regular
// expression search per file was most of the test's time.  The window is
// long enough for any call the patterns describe.
template <typename Fn>
void MatchAt(const std::string& text, std::initializer_list<const char*> keywords, bool wordStart,
             const std::regex& pattern, Fn&& fn) {
  constexpr size_t kWindow = 512;
  for (const char* keyword : keywords) {
    for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
      if (wordStart && at > 0 && (std::isalnum((unsigned char)text[at - 1]) || text[at - 1] == '_')) continue;
      const std::string window = text.substr(at, kWindow);
      std::smatch m;
      if (std::regex_search(window, m, pattern, std::regex_constants::match_continuous)) fn(m, at);
    }
  }
}

void ScanFile(const fs::path& path, const std::string& rel, std::vector<Use>* uses) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string num = "(0[xX][0-9A-Fa-f]+|[0-9]+)";
  static const std::regex call(
      "(?:TbGetString|TbGetStringRet|TbGetString16|TbLoadPString|TbLoadPStringRet|RtLoadString|"
      "OkCancelAlert|TbErrorBox)\\s*\\(\\s*" + num + "\\s*[,)]");
  static const std::regex indString("GetIndString\\s*\\([^,()]*,\\s*" + num + "\\s*,\\s*" + num + "\\s*\\)");
  static const std::regex loadString("LoadStringA\\s*\\(((?:[^,()]|\\([^()]*\\))*),\\s*" + num + "\\s*,");
  static const std::regex constant("(kTxt|kOwnTxt)\\w*\\s*=\\s*" + num + "\\s*;");
  static const std::regex marker("@text\\s+" + num + "(?:\\s*-\\s*" + num + ")?");
  static const std::regex nullModule("\\s*(nullptr|NULL|0)\\s*");

  auto add = [&](long n, bool own, size_t pos) { uses->push_back({n, own, rel + ":" + std::to_string(LineOf(text, pos))}); };
  MatchAt(text, {"TbGetString", "TbLoadPString", "RtLoadString", "OkCancelAlert", "TbErrorBox"}, true, call,
          [&](const std::smatch& m, size_t at) { add(Number(m[1]), false, at); });
  MatchAt(text, {"GetIndString"}, true, indString, [&](const std::smatch& m, size_t at) {
    int32_t n = TbIndStringTextNumber((int16_t)Number(m[1]), (int16_t)Number(m[2]));
    if (n >= 0) add(n, false, at);
  });
  MatchAt(text, {"LoadStringA"}, true, loadString, [&](const std::smatch& m, size_t at) {
    std::string module = m[1];
    bool own = module.find("GetModuleHandleA") != std::string::npos || std::regex_match(module, nullModule);
    add(Number(m[2]), own, at);
  });
  MatchAt(text, {"kTxt", "kOwnTxt"}, true, constant,
          [&](const std::smatch& m, size_t at) { add(Number(m[2]), m[1] == "kOwnTxt", at); });
  MatchAt(text, {"@text"}, false, marker, [&](const std::smatch& m, size_t at) {
    long first = Number(m[1]);
    long last = m[2].matched ? Number(m[2]) : first;
    for (long n = first; n <= last && n - first < 1000; ++n) add(n, false, at);
  });
}

std::vector<Use> ScanTree() {
  std::vector<Use> uses;
  const fs::path root = KINRA_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    if (it->is_directory()) {
      if (it.depth() == 0 && Skipped(p.filename().string())) it.disable_recursion_pending();
      continue;
    }
    std::string ext = p.extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    ScanFile(p, fs::relative(p, root).string(), &uses);
  }
  return uses;
}

bool HasText(HMODULE module, long number) {
  if (number < 0 || number > 0xFFFF) return false;
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(number), MAKEINTRESOURCEA(6));
  return r != nullptr && SizeofResource(module, r) > 0;
}

TEST(TextNumbers, EveryTextTheCodeAsksForExists) {
  HMODULE library = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(library, nullptr);
  HMODULE own = GetModuleHandleA(nullptr);
  std::vector<Use> uses = ScanTree();

  // The scan must see the calls it is written for.
  auto found = [&](long n, const std::string& file, bool ownTable) {
    for (const Use& u : uses)
      if (u.number == n && u.own == ownTable && u.where.rfind(file + ":", 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(found(288, "mac/resources.cpp", false));
  EXPECT_TRUE(found(5010, "app/shell/vexaapp.h", true));
  EXPECT_TRUE(found(57344, "mac/alerts.h", false));

  for (const Use& u : uses)
    EXPECT_TRUE(HasText(u.own ? own : library, u.number))
        << u.where << ": text " << u.number << " is missing from "
        << (u.own ? "the program's own table (resources/builtin)" : "the resource library (resources/strings)");
  FreeLibrary(library);
}

}  // namespace
