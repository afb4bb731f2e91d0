// Keys of the resource library's menus, as a keyboard user meets them:
// within each menu bar and each popup every item has an access key and no
// two items share one; a key shown after an item's tab ("Ctrl+N", "Del",
// "Shift+F1") is the one the accelerator table of the same number binds to
// the item's command, and every key that table binds to a command the menu
// holds is shown there, under that name.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resource/resformat.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "tests/support/testsupport.h"

namespace {

constexpr uint16_t kMenuType = 4, kAcceleratorType = 9;
// The place of the recent-file list: the class library puts the numbered
// entries ("&1 name") there and shows this item only while the list is
// empty, greyed.
constexpr UINT kRecentFilePlace = 57616;

// Keys that a window of the program takes itself and its menu shows: the
// time line's context menu (213) names the Delete and Ctrl+D the time line
// window answers, not an accelerator table.
struct OwnKey {
  uint16_t menu;
  const char* shown;
  UINT command;
};
const OwnKey kWindowKeys[] = {{213, "Del", 32944}, {213, "Ctrl+D", 32945}};

// Second keys of a command whose item shows its first one: the scene
// frame's Ctrl+Tab and Ctrl+Shift+Tab go between the views as the F6 and
// Shift+F6 that View > Next View shows.  A key here must still be bound to
// its command, and its command's item must show another key.
using SecondKey = OwnKey;
const SecondKey kSecondKeys[] = {{129, "Ctrl+Tab", 57680}, {129, "Shift+Ctrl+Tab", 57681}};

// Items of one popup that are never shown together: the menu's owner
// takes one of the two out before the menu opens, so they may share a
// letter.
struct Alternatives {
  uint16_t menu;
  UINT first, second;
};
const Alternatives kAlternatives[] = {
    {0x5401, 53261, 53262},  // the rollup group's Show List or Hide List, by the tree's state
};

using testsupport::AccessLetter;

// A key as a menu shows it: "Ctrl+", "Shift+" and "Alt+" before a letter,
// a digit, F1 to F12 or a named key.  Returns false for a text it cannot
// read.
bool ReadShownKey(const std::string& shown, BYTE* mods, WORD* key) {
  *mods = FVIRTKEY;
  std::string rest = shown;
  for (;;) {
    const size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const std::string mod = rest.substr(0, plus);
    if (mod == "Ctrl") *mods |= FCONTROL;
    else if (mod == "Shift") *mods |= FSHIFT;
    else if (mod == "Alt") *mods |= FALT;
    else return false;
    rest = rest.substr(plus + 1);
  }
  const std::map<std::string, WORD> named = {{"Del", VK_DELETE}, {"Ins", VK_INSERT}, {"Esc", VK_ESCAPE},
                                             {"Tab", VK_TAB},    {"Enter", VK_RETURN}, {"Space", VK_SPACE},
                                             {"Home", VK_HOME},  {"End", VK_END},     {"Backspace", VK_BACK}};
  if (rest.size() == 1 && std::isalnum((unsigned char)rest[0])) {
    *key = WORD(std::toupper((unsigned char)rest[0]));
    return true;
  }
  if (rest.size() >= 2 && rest[0] == 'F' && std::isdigit((unsigned char)rest[1])) {
    const int n = std::atoi(rest.c_str() + 1);
    if (n < 1 || n > 12) return false;
    *key = WORD(VK_F1 + n - 1);
    return true;
  }
  const auto it = named.find(rest);
  if (it == named.end()) return false;
  *key = it->second;
  return true;
}

struct Item {
  std::string path;  // "&File > &New\tCtrl+N"
  std::string text;
  UINT id;
};

// The faults of one menu (bar or popup, then its popups): items without
// an access key, letters shared, one line each; the command items go to
// `commands`.
void Walk(uint16_t menuId, HMENU menu, const std::string& where, std::ostringstream* faults,
          std::vector<Item>* commands) {
  std::map<char, std::vector<std::string>> byLetter;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ASSERT_TRUE(GetMenuItemInfoA(menu, UINT(i), TRUE, &info)) << where << " item " << i;
    if (info.fType & MFT_SEPARATOR) continue;
    const std::string s = text;
    const std::string path = where.empty() ? s : where + " > " + s;
    if (info.hSubMenu) Walk(menuId, info.hSubMenu, path, faults, commands);
    else commands->push_back({path, s, info.wID});
    // A placeholder that runs nothing (the owner fills the popup when it
    // opens), and the recent-file list's place.
    if ((!info.hSubMenu && info.wID == 0) || info.wID == kRecentFilePlace) continue;
    bool second = false;
    for (const Alternatives& a : kAlternatives) second |= a.menu == menuId && a.second == info.wID;
    if (second) continue;
    const std::string name = s.substr(0, s.find('\t'));
    if (const char letter = AccessLetter(name)) byLetter[letter].push_back("\"" + name + "\"");
    else *faults << "  no access key: " << path << "\n";
  }
  for (const auto& [letter, names] : byLetter) {
    if (names.size() < 2) continue;
    *faults << "  Alt+" << letter << " in " << (where.empty() ? "the bar" : where) << ":";
    for (const std::string& name : names) *faults << " " << name;
    *faults << "\n";
  }
}

std::string KeyName(const ACCEL& a) {
  std::string out;
  if (a.fVirt & FSHIFT) out += "Shift+";
  if (a.fVirt & FCONTROL) out += "Ctrl+";
  if (a.fVirt & FALT) out += "Alt+";
  if (a.key >= VK_F1 && a.key <= VK_F1 + 11) return out + "F" + std::to_string(a.key - VK_F1 + 1);
  if (a.key == VK_DELETE) return out + "Del";
  if (a.key == VK_TAB) return out + "Tab";
  return out + char(a.key);
}

// The faults of one menu's shown keys against its accelerator table (none
// when the library has no table of that number).
std::string KeyFaults(uint16_t menuId, const std::vector<Item>& commands, const std::vector<ACCEL>& table) {
  std::ostringstream out;
  std::map<UINT, std::vector<std::string>> shownFor;
  for (const Item& item : commands) {
    const size_t tab = item.text.find('\t');
    if (tab == std::string::npos) continue;
    const std::string shown = item.text.substr(tab + 1);
    shownFor[item.id].push_back(shown);
    BYTE mods = 0;
    WORD key = 0;
    if (!ReadShownKey(shown, &mods, &key)) {
      out << "  unreadable key \"" << shown << "\": " << item.path << "\n";
      continue;
    }
    bool own = false;
    for (const OwnKey& k : kWindowKeys) own |= k.menu == menuId && shown == k.shown && k.command == item.id;
    if (own) continue;
    bool bound = false;
    for (const ACCEL& a : table) {
      if ((a.fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT)) != mods || a.key != key) continue;
      bound = true;
      if (a.cmd != item.id) out << "  " << shown << " runs " << a.cmd << ", not " << item.id << ": " << item.path << "\n";
    }
    if (!bound) out << "  " << shown << " is bound to nothing: " << item.path << "\n";
  }
  for (const ACCEL& a : table) {
    const auto shown = shownFor.find(a.cmd);
    bool inMenu = false;
    for (const Item& item : commands) inMenu |= item.id == a.cmd;
    if (!inMenu) continue;
    const std::string name = KeyName(a);
    bool named = false;
    if (shown != shownFor.end())
      for (const std::string& s : shown->second) named |= s == name;
    bool second = false;
    for (const SecondKey& k : kSecondKeys) second |= k.menu == menuId && name == k.shown && k.command == a.cmd;
    if (second && shown == shownFor.end())
      out << "  " << name << " is a second key of " << a.cmd << ", whose item shows no first\n";
    if (!named && !second) out << "  " << name << " runs " << a.cmd << ", whose item does not show it\n";
  }
  return out.str();
}

TEST(MenuKeys, ShownKeysAreReadAsTheTableWritesThem) {
  BYTE mods = 0;
  WORD key = 0;
  ASSERT_TRUE(ReadShownKey("Shift+Ctrl+S", &mods, &key));
  EXPECT_EQ(mods, FVIRTKEY | FSHIFT | FCONTROL);
  EXPECT_EQ(key, 'S');
  ASSERT_TRUE(ReadShownKey("F5", &mods, &key));
  EXPECT_EQ(mods, FVIRTKEY);
  EXPECT_EQ(key, VK_F5);
  ASSERT_TRUE(ReadShownKey("Del", &mods, &key));
  EXPECT_EQ(key, VK_DELETE);
  EXPECT_FALSE(ReadShownKey("Hyper+X", &mods, &key));
  EXPECT_FALSE(ReadShownKey("F13", &mods, &key));
  EXPECT_EQ(KeyName(ACCEL{FVIRTKEY | FSHIFT | FCONTROL, 'S', 1}), "Shift+Ctrl+S");
  EXPECT_EQ(KeyName(ACCEL{FVIRTKEY | FSHIFT, VK_F1, 1}), "Shift+F1");
  EXPECT_EQ(KeyName(ACCEL{FVIRTKEY | FSHIFT | FCONTROL, VK_TAB, 1}), "Shift+Ctrl+Tab");
}

TEST(MenuKeys, EachMenuHasItsAccessKeysAndShowsTheKeysItsTableBinds) {
  const std::string bytes = testsupport::ReadFileBytes(testsupport::ResourceFile());
  std::vector<resfile::Entry> entries;
  std::string why;
  ASSERT_TRUE(resfile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries, &why)) << why;
  std::map<uint16_t, std::vector<ACCEL>> tables;
  for (const resfile::Entry& e : entries) {
    if (e.type != kAcceleratorType) continue;
    HACCEL h = AcceleratorsFromResource(bytes.data() + e.offset, e.size);
    ASSERT_NE(h, nullptr) << e.id;
    std::vector<ACCEL> table(size_t(CopyAcceleratorTableA(h, nullptr, 0)));
    CopyAcceleratorTableA(h, table.data(), int(table.size()));
    DestroyAcceleratorTable(h);
    tables[e.id] = table;
  }
  int menus = 0;
  for (const resfile::Entry& e : entries) {
    if (e.type != kMenuType) continue;
    ++menus;
    HMENU menu = MenuFromTemplate(bytes.data() + e.offset, e.size);
    ASSERT_NE(menu, nullptr) << e.id;
    std::ostringstream faults;
    std::vector<Item> commands;
    // A context menu's template holds its popups under a bar no one sees,
    // whose titles have no access keys; a frame's bar shows its titles,
    // each with one.
    bool bar = false;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char title[64] = "";
      GetMenuStringA(menu, UINT(i), title, sizeof title, MF_BYPOSITION);
      bar |= AccessLetter(title) != 0;
    }
    if (bar) {
      Walk(e.id, menu, "", &faults, &commands);
    } else {
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char title[64] = "";
        GetMenuStringA(menu, UINT(i), title, sizeof title, MF_BYPOSITION);
        if (HMENU popup = GetSubMenu(menu, i)) Walk(e.id, popup, title, &faults, &commands);
      }
    }
    const auto table = tables.find(e.id);
    faults << KeyFaults(e.id, commands, table != tables.end() ? table->second : std::vector<ACCEL>{});
    DestroyMenu(menu);
    EXPECT_EQ(faults.str(), "") << "menu " << e.id << ":\n" << faults.str();
  }
  EXPECT_GT(menus, 10);
}

}  // namespace
