// The manual's page of a dialog against the dialog on the screen: every
// control the page lists is shown (but those in `sometimes`, which the
// dialog shows in some states only), every shown control but the labels
// is listed, and a control with a text of its own is listed by that text.
// The pages are read from KINRA_HELP_DIR, which the test target defines.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "platform/user/winuser.h"
#include "tests/support/testsupport.h"

namespace testsupport {

inline std::string WindowText(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

inline void ExpectHelpPageMatches(HWND page, int dialogId, const std::set<int>& sometimes = {}) {
  const std::string file = std::string(KINRA_HELP_DIR) + "/dialog-" + std::to_string(dialogId) + ".html";
  const std::string html = testsupport::ReadFileBytes(file);
  ASSERT_FALSE(html.empty()) << file;
  // "<li id="c60045"><b>Export</b>..." -> 60045: "Export".
  std::map<int, std::string> listed;
  const std::regex item("<li id=\"c([0-9]+)\"><b>([^<]*)</b>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator(); ++it)
  {
    std::string label = (*it)[2];
    for (const auto& [entity, ch] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
      for (size_t at; (at = label.find(entity)) != std::string::npos;) label.replace(at, entity.size(), ch);
    listed[std::stoi((*it)[1])] = label;
  }
  ASSERT_FALSE(listed.empty()) << file;
  std::map<int, std::string> shown;  // id -> own text without its access-key mark
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[64] = "";
    GetClassNameA(c, cls, sizeof cls);
    if (strcasecmp(cls, "Static") == 0 || !(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)) continue;
    std::string text;
    if (strcasecmp(cls, "Button") == 0)
      for (char ch : WindowText(c))
        if (ch != '&') text += ch;
    shown[GetDlgCtrlID(c) & 0xFFFF] = text;
  }
  for (const auto& [id, label] : listed)
    if (!sometimes.count(id)) EXPECT_TRUE(shown.count(id)) << file << " lists \"" << label << "\" (" << id << "), not shown";
  for (const auto& [id, text] : shown) {
    auto at = listed.find(id);
    if (at == listed.end()) {
      ADD_FAILURE() << file << " does not list the shown control " << id << " \"" << text << "\"";
      continue;
    }
    if (!text.empty()) EXPECT_EQ(at->second, text) << file << " control " << id;
  }
}

}  // namespace testsupport
