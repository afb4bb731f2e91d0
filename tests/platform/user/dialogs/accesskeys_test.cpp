// Access keys of the resource library's dialogs: within one template no two
// controls answer the same Alt+letter.  A control's letter is the one after
// a single '&' of its text ("&&" is a literal ampersand), compared without
// case.  A label (a static text or a group box) hands its letter to the next
// control of the template that is a tab stop, as the dialog manager moves
// the focus there; a label with none after it keeps its own letter.
// A tab page is checked together with the dialog that shows it (the
// dialog's own buttons answer Alt+letter while the page has the focus);
// the other templates, the file and print dialogs' pages among them, are
// checked alone.  Every button has a letter, and so has every label that
// names a field; and Tab goes through the controls as they are laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource/resformat.h"
#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/winuser.h"
#include "tests/platform/user/dialogs/dlgfixture.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::AccessLetter;

bool IsLabel(const DlgTemplateItem& item) {
  const std::string cls = item.className();
  if (cls == "Static") return true;
  return cls == "Button" && (item.style & 0xF) == BS_GROUPBOX;
}

// The pages the program shows inside another dialog, with the dialog that
// shows them and the controls of that dialog it hides: the tab pages of
// the tabbed dialogs (as their page tables name them), and the pages below
// the list-view file dialog 1547 (the picture filters hide its OK, Cancel,
// Help 0x40E and read-only check box 0x410; the movie pages' callers leave
// out the help and the check box).  A save dialog names three of the file
// dialog's controls as it shows them.
struct PageHost {
  uint16_t page, host;
  std::vector<DWORD> hidden;
  bool save = false;
};
const PageHost kPageHosts[] = {
    {151, 134, {}}, {105, 134, {}}, {107, 134, {}},                  // object libraries
    {110, 186, {}},                                                  // views
    {217, 262, {}}, {239, 262, {}}, {264, 262, {}},                  // movie settings
    {158, 220, {}}, {177, 220, {}}, {168, 220, {}}, {223, 220, {}},  // object settings
    {235, 220, {}},
    {149, 215, {}}, {101, 215, {}},                                  // preferences, workshop options
    {147, 135, {}}, {144, 135, {}}, {148, 135, {}}, {188, 135, {}},  // transform
    {152, 133, {}}, {154, 133, {}}, {155, 133, {}},                  // environment
    {102, 263, {}},                                                  // key properties
    {12291, 12290, {}}, {12292, 12290, {}}, {12293, 12290, {}},      // print options
    {0x6100, 1547, {IDOK, IDCANCEL, 0x40E, 0x410}, true},            // Export Picture
    {0x610C, 1547, {IDOK, IDCANCEL, 0x40E, 0x410}},                  // picture import
    {233, 1547, {0x40E, 0x410}, true},                               // save with the render option
    {234, 1547, {0x40E, 0x410}, true},                               // movie output
};

// The clashes of one template, with the items of the dialog showing it
// when it is a tab page: "Alt+letter: texts; texts;" lines, one per letter,
// the texts of each control reached; empty when none.
std::string Clashes(const DlgTemplate& tpl, const DlgTemplate* host = nullptr) {
  // letter -> the controls it reaches (part, item index) with the texts that give it.
  std::map<char, std::map<std::pair<int, size_t>, std::vector<std::string>>> owners;
  const DlgTemplate* parts[2] = {&tpl, host};
  for (int part = 0; part < 2 && parts[part]; ++part) {
    const std::vector<DlgTemplateItem>& items = parts[part]->items;
    for (size_t i = 0; i < items.size(); ++i) {
      const DlgTemplateItem& item = items[i];
      if (item.title.isOrdinal) continue;
      char letter = AccessLetter(item.title.text);
      if (!letter) continue;
      size_t owner = i;
      if (IsLabel(item)) {
        for (size_t j = i + 1; j < items.size(); ++j) {
          if (!IsLabel(items[j]) && (items[j].style & WS_TABSTOP)) {
            owner = j;
            break;
          }
        }
      }
      owners[letter][{part, owner}].push_back("\"" + item.title.text + "\"");
    }
  }
  std::ostringstream out;
  for (const auto& [letter, controls] : owners) {
    if (controls.size() < 2) continue;
    out << "  Alt+" << letter << ":";
    for (const auto& [index, texts] : controls) {
      for (const std::string& t : texts) out << " " << t;
      out << ";";
    }
    out << "\n";
  }
  return out.str();
}

TEST(DialogAccessKeys, LetterIsTheOneAfterASingleAmpersand) {
  EXPECT_EQ(AccessLetter("&Options:"), 'o');
  EXPECT_EQ(AccessLetter("Do not show the &options"), 'o');
  EXPECT_EQ(AccessLetter("Black && &white"), 'w');
  EXPECT_EQ(AccessLetter("Save && close"), 0);
  EXPECT_EQ(AccessLetter("End&"), 0);
  EXPECT_EQ(AccessLetter(""), 0);
}

TEST(DialogAccessKeys, ALabelsLetterBelongsToTheNextTabStop) {
  DlgTemplate tpl;
  auto add = [&](WORD cls, const char* text, DWORD style) {
    DlgTemplateItem item;
    item.cls.isOrdinal = true;
    item.cls.ordinal = cls;
    item.title.text = text;
    item.style = style;
    tpl.items.push_back(item);
  };
  // A label and its field, a check box with another letter: no clash.
  add(0x82, "&Name:", 0);
  add(0x81, "", WS_TABSTOP);
  add(0x80, "&Two-sided", WS_TABSTOP | BS_AUTOCHECKBOX);
  EXPECT_EQ(Clashes(tpl), "");
  // A group box whose letter reaches the check box that already has it is
  // one control; a button after it with the same letter is a clash.
  add(0x80, "&Options", BS_GROUPBOX);
  add(0x80, "Sh&ow", WS_TABSTOP | BS_AUTOCHECKBOX);
  EXPECT_EQ(Clashes(tpl), "");
  add(0x80, "&OK", WS_TABSTOP);
  EXPECT_EQ(Clashes(tpl), "  Alt+o: \"&Options\" \"Sh&ow\"; \"&OK\";\n");
  // A label with no tab stop after it keeps its own letter.
  add(0x82, "&Notes", 0);
  EXPECT_EQ(Clashes(tpl), "  Alt+n: \"&Name:\"; \"&Notes\";\n  Alt+o: \"&Options\" \"Sh&ow\"; \"&OK\";\n");
}

TEST(DialogAccessKeys, APagesLettersClashWithItsHostsButtons) {
  DlgTemplate page, host;
  auto add = [](DlgTemplate* tpl, WORD cls, const char* text, DWORD style) {
    DlgTemplateItem item;
    item.cls.isOrdinal = true;
    item.cls.ordinal = cls;
    item.title.text = text;
    item.style = style;
    tpl->items.push_back(item);
  };
  add(&page, 0x80, "&Apply", WS_TABSTOP);
  add(&page, 0x82, "&Folder:", 0);  // the page's last label reaches nothing of the host
  add(&host, 0x80, "&Add to Library...", WS_TABSTOP);
  add(&host, 0x80, "&Folders", WS_TABSTOP);
  EXPECT_EQ(Clashes(page), "");
  EXPECT_EQ(Clashes(page, &host),
            "  Alt+a: \"&Apply\"; \"&Add to Library...\";\n  Alt+f: \"&Folder:\"; \"&Folders\";\n");
}

// The fields of one template that a label names without an access key:
// a field (any tab stop or suite control that is not a button or a label)
// whose label comes just before it, on its line to the left or just above
// it, with text but no letter, is out of reach of Alt+letter while its
// name is on the screen.  One line each; empty when none.
std::string FieldsWithoutAccessKeys(const DlgTemplate& tpl) {
  std::ostringstream out;
  const std::vector<DlgTemplateItem>& items = tpl.items;
  for (size_t i = 1; i < items.size(); ++i) {
    const DlgTemplateItem& field = items[i];
    const DlgTemplateItem& label = items[i - 1];
    const std::string cls = field.className();
    if (cls == "Button" || cls == "Static" || field.title.isOrdinal || label.title.isOrdinal) continue;
    if (!(field.style & WS_TABSTOP) && cls.rfind("SKT60_", 0) != 0) continue;
    if (label.className() != "Static" || label.title.text.empty() || AccessLetter(label.title.text)) continue;
    // A drop-down combo box's height holds its list; its field is one line.
    const int fieldCy = cls == "ComboBox" ? std::min<int>(field.cy, 14) : field.cy;
    const int labelMiddle = label.y + label.cy / 2;
    const bool onItsLine = label.x + label.cx <= field.x + 2 && labelMiddle >= field.y &&
                           labelMiddle <= field.y + fieldCy && fieldCy <= 3 * label.cy;
    const bool above = label.y + label.cy <= field.y + 2 && field.y - (label.y + label.cy) <= 4 &&
                       label.x < field.x + field.cx && label.x + label.cx > field.x;
    if (onItsLine || above)
      out << "  " << cls << " " << field.id << " after \"" << label.title.text << "\"\n";
  }
  return out.str();
}

TEST(DialogAccessKeys, AFieldNamedByALabelWithoutALetterIsFound) {
  DlgTemplate tpl;
  auto add = [&](WORD cls, const char* text, DWORD style, short x, short y, short cx, short cy) {
    DlgTemplateItem item;
    item.cls.isOrdinal = true;
    item.cls.ordinal = cls;
    item.title.text = text;
    item.style = style;
    item.x = x, item.y = y, item.cx = cx, item.cy = cy;
    item.id = DWORD(tpl.items.size() + 1);
    tpl.items.push_back(item);
  };
  add(0x82, "&Name:", 0, 4, 6, 30, 9);               // a letter: fine
  add(0x81, "", WS_TABSTOP, 36, 4, 60, 12);
  add(0x82, "Size:", 0, 4, 22, 30, 9);               // on the line, no letter
  add(0x84, "", WS_TABSTOP, 36, 22, 60, 9);
  add(0x82, "Colour:", 0, 4, 40, 40, 9);             // above, no letter
  add(0x85, "", WS_TABSTOP, 4, 50, 60, 60);
  add(0x82, "degrees", 0, 100, 70, 30, 9);           // a unit after a field, far from the next one
  add(0x81, "", WS_TABSTOP, 4, 120, 60, 12);
  EXPECT_EQ(FieldsWithoutAccessKeys(tpl), "  ScrollBar 4 after \"Size:\"\n  ComboBox 6 after \"Colour:\"\n");
}

TEST(DialogAccessKeys, EveryFieldALabelNamesHasTheLabelsLetter) {
  const std::map<uint16_t, DlgTemplate> templates = LibraryTemplates();
  EXPECT_GT(templates.size(), 50u);
  for (const auto& [id, tpl] : templates) {
    const std::string faults = FieldsWithoutAccessKeys(tpl);
    EXPECT_EQ(faults, "") << "dialog " << id << " \"" << tpl.title << "\":\n" << faults;
  }
}

// Templates left out of a check, each with the reason.
struct LeftOut {
  uint16_t id;
  const char* reason;
};
bool IsIn(const LeftOut* first, const LeftOut* last, uint16_t id) {
  return std::any_of(first, last, [&](const LeftOut& t) { return t.id == id; });
}
// The samples the tests of the suite's controls build; the program never
// shows them.
const LeftOut kSamples[] = {
    {0x5480, "a sample rollup of the rollup tests"},
    {0x5481, "a sample rollup of the rollup tests"},
    {0x5482, "a sample rollup of the rollup tests"},
    {0x5490, "a sample page of the property sheet tests"},
    {0x5491, "a sample page of the property sheet tests"},
    {0x5492, "a sample page of the property sheet tests"},
    {0x5493, "a sample page of the property sheet tests"},
    {0x5494, "a sample page of the property sheet tests"},
    {0x5500, "the tab control tests' host: two ranges of controls in one place, one shown at a time"},
    {0x5540, "the value-field tests' dialog"},
    {0x5630, "the drop-down grid tests' page"},
};
// Templates whose buttons go without letters.
const LeftOut kButtonsWithoutLetters[] = {
    {103, "the time line: a tool window, whose letters would take Alt+letter from the frame's menus"},
    {142, "the workshop's point toolbox: a tool window, as the time line"},
    {20480, "the colour grid's popup: its More button answers the grid's own keys"},
};

// The shown buttons of a template (push buttons, check boxes, radio
// buttons) whose text has no access key, one line each.  OK, Cancel and
// Close (and the file dialog pages' own Open, Save and Cancel, 60045 and
// 60046) answer Return and Escape instead; a text without a letter or
// digit ("+", "...") has none to give.
std::string ButtonsWithoutAccessKeys(const DlgTemplate& tpl) {
  std::ostringstream out;
  for (const DlgTemplateItem& item : tpl.items) {
    if (item.className() != "Button" || item.title.isOrdinal || !(item.style & WS_VISIBLE)) continue;
    const DWORD kind = item.style & 0xF;
    if (kind == BS_GROUPBOX || kind == BS_OWNERDRAW) continue;
    const std::string& text = item.title.text;
    if (item.id == IDOK || item.id == IDCANCEL || item.id == 60045 || item.id == 60046) continue;
    if (text == "OK" || text == "Cancel" || text == "Close") continue;
    if (std::none_of(text.begin(), text.end(), [](char c) { return std::isalnum((unsigned char)c); })) continue;
    if (!AccessLetter(text)) out << "  " << item.id << " \"" << text << "\"\n";
  }
  return out.str();
}

TEST(DialogAccessKeys, EveryButtonOfADialogHasALetter) {
  for (const auto& [id, tpl] : LibraryTemplates()) {
    if (IsIn(std::begin(kSamples), std::end(kSamples), id) ||
        IsIn(std::begin(kButtonsWithoutLetters), std::end(kButtonsWithoutLetters), id))
      continue;
    const std::string faults = ButtonsWithoutAccessKeys(tpl);
    EXPECT_EQ(faults, "") << "dialog " << id << " \"" << tpl.title << "\":\n" << faults;
  }
}

// The tab stops of a template that Tab reaches after one they stand
// above: in the same column (their spans across overlap) and wholly above
// it, a jump back up against the layout.  A push button reached so is left
// out: a column of buttons at the side (OK, Cancel and the like) comes
// after the fields it stands beside.  One line each; empty when none.
std::string TabOrderFaults(const DlgTemplate& tpl) {
  std::vector<const DlgTemplateItem*> stops;
  for (const DlgTemplateItem& item : tpl.items)
    if ((item.style & WS_TABSTOP) && (item.style & WS_VISIBLE)) stops.push_back(&item);
  std::ostringstream out;
  for (size_t i = 1; i < stops.size(); ++i) {
    const DlgTemplateItem& a = *stops[i - 1];
    const DlgTemplateItem& b = *stops[i];
    const DWORD kind = b.style & 0xF;
    if (b.className() == "Button" && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON)) continue;
    const bool sameColumn = b.x < a.x + a.cx && a.x < b.x + b.cx;
    if (sameColumn && b.y + b.cy <= a.y)
      out << "  " << a.id << " \"" << a.title.text << "\" then " << b.id << " \"" << b.title.text << "\" above it\n";
  }
  return out.str();
}

TEST(DialogAccessKeys, TabGoesDownAColumnNotBackUp) {
  DlgTemplate tpl;
  auto add = [&](WORD cls, DWORD style, short x, short y) {
    DlgTemplateItem item;
    item.cls.isOrdinal = true;
    item.cls.ordinal = cls;
    item.style = style | WS_VISIBLE | WS_TABSTOP;
    item.x = x, item.y = y, item.cx = 60, item.cy = 12;
    item.id = DWORD(tpl.items.size() + 1);
    tpl.items.push_back(item);
  };
  add(0x81, 0, 4, 4);                 // a column of two fields
  add(0x81, 0, 4, 20);
  add(0x81, 0, 80, 4);                // the next column, from its top
  add(0x80, BS_PUSHBUTTON, 150, 4);   // OK at the top right, reached last
  EXPECT_EQ(TabOrderFaults(tpl), "");
  add(0x80, BS_AUTOCHECKBOX, 80, 40);
  add(0x81, 0, 80, 20);               // back up the second column
  EXPECT_EQ(TabOrderFaults(tpl), "  5 \"\" then 6 \"\" above it\n");
}

TEST(DialogAccessKeys, TabFollowsTheLayoutOfEveryDialog) {
  for (const auto& [id, tpl] : LibraryTemplates()) {
    if (IsIn(std::begin(kSamples), std::end(kSamples), id)) continue;
    const std::string faults = TabOrderFaults(tpl);
    EXPECT_EQ(faults, "") << "dialog " << id << " \"" << tpl.title << "\":\n" << faults;
  }
}

TEST(DialogAccessKeys, NoTwoControlsOfADialogShareALetter) {
  std::map<uint16_t, DlgTemplate> templates = LibraryTemplates();
  ASSERT_FALSE(templates.empty());
  // page -> its host as shown, the hidden controls taken out.
  std::map<uint16_t, std::pair<uint16_t, DlgTemplate>> hostOf;
  for (const PageHost& ph : kPageHosts) {
    ASSERT_TRUE(templates.count(ph.page) && templates.count(ph.host)) << "page " << ph.page << " of dialog " << ph.host;
    DlgTemplate shown = templates[ph.host];
    std::erase_if(shown.items, [&](const DlgTemplateItem& item) {
      return std::find(ph.hidden.begin(), ph.hidden.end(), item.id) != ph.hidden.end();
    });
    const std::pair<DWORD, const char*> saveTexts[] = {{IDOK, "&Save"}, {0x443, "Save &in:"}, {0x441, "Save as &type:"}};
    for (DlgTemplateItem& item : shown.items)
      for (const auto& [id, text] : saveTexts)
        if (ph.save && item.id == id) item.title.text = text;
    hostOf[ph.page] = {ph.host, shown};
  }
  for (const auto& [id, tpl] : templates) {
    const auto host = hostOf.find(id);
    const std::string clashes = Clashes(tpl, host != hostOf.end() ? &host->second.second : nullptr);
    EXPECT_EQ(clashes, "") << "dialog " << id << " \"" << tpl.title << "\""
                           << (host != hostOf.end() ? " in dialog " + std::to_string(host->second.first) : std::string())
                           << ":\n"
                           << clashes;
  }
}

}  // namespace
