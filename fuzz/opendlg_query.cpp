// The open dialog's texts typed by the user: the input is a search text, a
// line feed, then a keyword list (as a caller's hook would give it).  The
// query is parsed and matched, and the answer checked against a plain model
// (the "," alternatives, each the "+" of its terms, every term a whole
// keyword item, blanks around items and terms ignored, case ignored).  The
// search text is also tidied as a pattern list (twice gives the same) and
// the keyword text taken as a typed file name under a filter made of it.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "suite/ui/opendlg.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

bool Model(const std::string& text, const std::string& keywords) {
  std::string query = Trim(text.substr(0, std::min<size_t>(text.size(), 255)));
  if (query.empty()) return false;
  std::set<std::string> items;
  size_t i = 0;
  while (true) {
    size_t j = keywords.find(',', i);
    items.insert(Upper(Trim(keywords.substr(i, j == std::string::npos ? std::string::npos : j - i))));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  // Groups of "+" terms, split at ",".
  std::vector<std::vector<std::string>> groups(1);
  std::string term;
  for (size_t k = 0; k <= query.size(); ++k) {
    const char c = k < query.size() ? query[k] : ',';
    if (c == ',' || c == '+') {
      groups.back().push_back(Upper(Trim(term)));
      term.clear();
      if (c == ',' && k < query.size()) groups.emplace_back();
    } else {
      term += c;
    }
  }
  for (const auto& g : groups) {
    bool all = true;
    for (const std::string& t : g) all = all && !t.empty() && items.count(t);
    if (all) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Zeros end C texts: the model sees what the parser sees.
  input = input.substr(0, input.find('\0'));
  const size_t cut = input.find('\n');
  const std::string text = input.substr(0, cut);
  const std::string keywords = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  OpenDlgQuery q;
  OpenDlgParseQuery(text.c_str(), &q);
  if (q.count < 0 || q.count > OPENDLG_MAX_QUERY) std::abort();
  for (int i = 0; i < q.count; ++i) {
    if (q.offsets[i] < 0 || q.offsets[i] >= OPENDLG_MAX_QUERY) std::abort();
    if (q.separators[i] != ',' && q.separators[i] != '+') std::abort();
    if (std::memchr(q.text + q.offsets[i], 0, size_t(OPENDLG_MAX_QUERY - q.offsets[i])) == nullptr) std::abort();
  }
  if (bool(OpenDlgMatchKeywords(&q, keywords.c_str())) != Model(text, keywords)) std::abort();

  char patterns[128];
  std::snprintf(patterns, sizeof patterns, "%s", text.c_str());
  OpenDlgTidyPatterns(patterns);
  std::string once = patterns;
  OpenDlgTidyPatterns(patterns);
  if (once != patterns) std::abort();

  char ext[257];
  OpenDlgDefaultExtension(once.c_str(), ext, sizeof ext);
  std::string filter = "Type";
  filter += '\0';
  filter += once;
  filter += '\0';
  filter += '\0';
  char out[64];
  OpenDlgApplyDefaultExtension(keywords.c_str(), filter.c_str(), ext, out, sizeof out);
  if (std::strlen(out) >= sizeof out) std::abort();
  return 0;
}
