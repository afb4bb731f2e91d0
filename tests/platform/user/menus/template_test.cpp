// Menus from the standard template: the items and their nesting, ids,
// texts and states, and bytes that are not a whole template.
#include "platform/base/winbase.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "tests/platform/user/menus/menufixture.h"
#include "tests/support/testsupport.h"

namespace {

using MenuTemplates = MenuTest;

// Builds template bytes.
struct Bytes {
  std::vector<BYTE> b;
  Bytes& Word(WORD w) {
    b.push_back(BYTE(w));
    b.push_back(BYTE(w >> 8));
    return *this;
  }
  Bytes& Text(const char* s) {
    for (; *s; ++s) Word(BYTE(*s));
    return Word(0);
  }
  Bytes& Item(WORD flags, WORD id, const char* text) { return Word(flags).Word(id).Text(text); }
  Bytes& Popup(WORD flags, const char* text) { return Word(flags | MF_POPUP).Text(text); }
};

// MENU: "&File" { "&Open" 101, "&Save" 102 greyed, separator, "Recent" {
// "One" 111 checked }, "E&xit" 103 }, "&Help" { "&About" 901 } with the
// help title right-justified.
std::vector<BYTE> Standard() {
  Bytes t;
  t.Word(0).Word(0);
  t.Popup(0, "&File");
  t.Item(0, 101, "&Open\tCtrl+O");
  t.Item(MF_GRAYED, 102, "&Save");
  t.Item(0, 0, "");
  t.Popup(0, "Recent");
  t.Item(MF_CHECKED | MF_END, 111, "One");
  t.Item(MF_END, 103, "E&xit");
  t.Popup(MF_END | MF_HELP, "&Help");
  t.Item(MF_END, 901, "&About");
  return t.b;
}

std::string Text(HMENU m, UINT pos) {
  char buf[64];
  GetMenuStringA(m, pos, buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

TEST_F(MenuTemplates, TheStandardTemplateGivesTheMenu) {
  std::vector<BYTE> t = Standard();
  HMENU m = MenuFromTemplate(t.data(), t.size());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(GetMenuItemCount(m), 2);
  EXPECT_EQ(Text(m, 0), "&File");
  EXPECT_EQ(Text(m, 1), "&Help");
  EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION) & MF_HELP, 0u);  // above the low byte of a popup's state
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(m, 1, TRUE, &info);
  EXPECT_EQ(info.fType & MFT_RIGHTJUSTIFY, UINT(MFT_RIGHTJUSTIFY));
  HMENU file = GetSubMenu(m, 0);
  ASSERT_EQ(GetMenuItemCount(file), 5);
  const UINT ids[] = {101, 102, 0, UINT(-1), 103};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetMenuItemID(file, i), ids[i]) << i;
  EXPECT_EQ(Text(file, 0), "&Open\tCtrl+O");
  EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND), UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
  HMENU recent = GetSubMenu(file, 3);
  ASSERT_EQ(GetMenuItemCount(recent), 1);
  EXPECT_EQ(GetMenuState(m, 111, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 1), 0), 901u);
  // The same through LoadMenuIndirectA.
  HMENU again = LoadMenuIndirectA(t.data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(again, 0)), 5);
  // A header that skips bytes before the items.
  std::vector<BYTE> skipped{0, 0, 4, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  skipped.insert(skipped.end(), t.begin() + 4, t.end());
  HMENU s = MenuFromTemplate(skipped.data(), skipped.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetMenuItemCount(s), 2);
}

TEST_F(MenuTemplates, EveryCutOfTheBytesIsRefused) {
  std::vector<BYTE> t = Standard();
  for (size_t n = 0; n < t.size(); ++n) {
    // Copied to a buffer of exactly n bytes, so that a read past the end
    // is caught by the address sanitizer.
    std::vector<BYTE> cut(t.begin(), t.begin() + long(n));
    HMENU m = MenuFromTemplate(cut.empty() ? nullptr : cut.data(), n);
    if (n == 4) {
      // The header alone is an empty menu.
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(GetMenuItemCount(m), 0);
      DestroyMenu(m);
    } else {
      EXPECT_EQ(m, nullptr) << n;
    }
  }
}

TEST_F(MenuTemplates, OtherBadTemplates) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> extended{1, 0, 4, 0, 0, 0, 0, 0};
  std::vector<BYTE> headerPastTheEnd{0, 0, 40, 0, 0x80, 0, 1, 0, 0, 0};
  // A text without its terminating zero.
  std::vector<BYTE> openText = Bytes().Word(0).Word(0).Word(MF_END).Word(5).Word('a').Word('b').b;
  // Popups nested deeper than any template needs.
  Bytes deep;
  deep.Word(0).Word(0);
  for (int i = 0; i < 40; ++i) deep.Popup(MF_END, "p");
  deep.Item(MF_END, 1, "x");
  for (const Case& c : {Case{"extended", extended}, Case{"headerPastTheEnd", headerPastTheEnd},
                        Case{"openText", openText}, Case{"deep", deep.b}}) {
    SetLastError(0);
    EXPECT_EQ(MenuFromTemplate(c.bytes.data(), c.bytes.size()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.name;
  }
  EXPECT_EQ(MenuFromTemplate(nullptr, 10), nullptr);
}

TEST_F(MenuTemplates, LoadMenuAndLoadAcceleratorsReadAModule) {
  testsupport::ScratchDir dir;
  std::vector<BYTE> t = Standard();
  std::vector<uint8_t> accel{FVIRTKEY | FCONTROL | 0x80, 0, 'O', 0, 101, 0, 0, 0};
  std::vector<uint8_t> image;
  ASSERT_TRUE(resfile::Build({{4, 200, 0, std::vector<uint8_t>(t.begin(), t.end())}, {9, 201, 0, accel}}, &image, nullptr));
  std::string path = dir.file("menus.dll");
  testsupport::WriteFileBytes(path, std::string(image.begin(), image.end()));
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(module);
  HMENU m = LoadMenuA(instance, MAKEINTRESOURCEA(200));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 0), 4), 103u);
  EXPECT_EQ(LoadMenuA(instance, MAKEINTRESOURCEA(999)), nullptr);
  HACCEL h = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(201));
  ASSERT_NE(h, nullptr);
  ACCEL a{};
  EXPECT_EQ(CopyAcceleratorTableA(h, &a, 1), 1);
  EXPECT_EQ(a.fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(a.cmd, 101);
  EXPECT_EQ(LoadAcceleratorsA(instance, MAKEINTRESOURCEA(200)), nullptr);  // a menu, not a table
  FreeLibrary(module);
}

}  // namespace
