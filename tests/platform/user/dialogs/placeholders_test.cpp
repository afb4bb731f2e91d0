// Texts of the resource library's dialogs that name nothing: a caption or
// a control reading "Choice", "First", "Option 1" or "TODO" tells the user
// neither what the control does nor what it sets.  Each text is compared
// without its access-key '&', its trailing colon or "..." and its case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/user/dlgtemplate.h"
#include "tests/platform/user/dialogs/dlgfixture.h"

namespace {

// Whole texts that are a control's kind or a stand-in, never a name.
const char* const kStandIns[] = {
    "choice", "first", "second", "third",         // numbered radio buttons
    "option 1", "option 2", "mode on",  // a check box naming no option
    "item", "button", "static",         // the control's class
    "value 1", "value 2", "view switch",          // the field's internal name
    "sample", "placeholder",
};
// Parts that mark unfinished work wherever they stand.
const char* const kUnfinished[] = {"todo", "xxx", "fixme", "lorem"};

// The templates no user sees, each with why: the suite's test templates
// and the font template the window system measures in.
const std::set<uint16_t> kNeverShown = {
    0x5030,                  // the dialog font's template, never created
    0x5480, 0x5481, 0x5482,  // rollups of the rollup tests
};
std::string Plain(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  for (const char* tail : {"...", ":"})
    if (text.size() >= std::strlen(tail) && text.compare(text.size() - std::strlen(tail), std::string::npos, tail) == 0)
      text.resize(text.size() - std::strlen(tail));
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The text's fault, or empty when it names something.
std::string Fault(const std::string& text) {
  const std::string plain = Plain(text);
  for (const char* s : kStandIns)
    if (plain == s) return "a stand-in";
  for (const char* u : kUnfinished)
    if (plain.find(u) != std::string::npos) return "unfinished";
  return {};
}

TEST(DialogTexts, StandInsAreFoundAndNamesAreNot) {
  struct Case {
    const char* text;
    bool fault;
  } const cases[] = {
      {"Choice", true},        {"Fir&st", true},        {"&Option 1:", true},        {"View switch", true},
      {"Edit TODO later", true}, {"&Button...", true},  {"La&the segments:", false}, {"&Options...", false},
      {"&Text:", false},       {"First &frame", false}, {"Sample text here", false},
  };
  for (const Case& c : cases) EXPECT_EQ(!Fault(c.text).empty(), c.fault) << c.text;
}

// Every caption and control text of a template a user meets names what it
// is for.
TEST(DialogTexts, NoTemplateShowsAStandIn) {
  std::ostringstream found;
  for (const auto& [number, tpl] : LibraryTemplates()) {
    if (kNeverShown.count(number)) continue;
    if (std::string why = Fault(tpl.title); !why.empty())
      found << number << " caption \"" << tpl.title << "\": " << why << "\n";
    for (const DlgTemplateItem& item : tpl.items) {
      const uint16_t id = uint16_t(item.id & 0xFFFF);
      if (item.title.isOrdinal) continue;
      if (std::string why = Fault(item.title.text); !why.empty())
        found << number << " item " << id << " \"" << item.title.text << "\": " << why << "\n";
    }
  }
  EXPECT_EQ(found.str(), "");
}

}  // namespace
