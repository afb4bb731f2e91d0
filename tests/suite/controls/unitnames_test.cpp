// Unit names from the resource library, the unit named after a number, the
// combo boxes, list boxes and statics filled with names, and the name tables
// filled at the UI library's start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/controls/ctlhooks.h"
#include "suite/controls/units.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/wlib.h"
#include "tests/suite/controls/unitfix.h"

namespace {

// The form is a bit set and the kind a number. A pair with no name answers an empty string and not
// null, because the string comparisons with "" below would fail on a null pointer.
TEST_F(UnitsTest, NameFormsAndTheirPriority) {
  EXPECT_STREQ(UnitGetName(UNIT_INCH, UNIT_NAME_LIST), "inches");
  EXPECT_STREQ(UnitGetName(UNIT_INCH, UNIT_NAME_SECOND), "inch");
  EXPECT_STREQ(UnitGetName(UNIT_INCH, UNIT_NAME_ABBREV), "in");
  // 1 wins over 4, and 4 over 2; control-type bits do not matter.
  EXPECT_STREQ(UnitGetName(UNIT_MILLIMETRE, 7), "millimetres");
  // 6 is 2 | 4 without the 1, so the abbreviation answers; 7 above holds all three bits and gives
  // the list name.
  EXPECT_STREQ(UnitGetName(UNIT_MILLIMETRE, 6 | UNIT_CTL_COMBO), "mm");
  EXPECT_STREQ(UnitGetName(UNIT_MILLIMETRE, 0), "");
  EXPECT_STREQ(UnitGetAbbrev(UNIT_POINT), "pt");
  // Kind 21 has no list name although it stands in the kind list for 4, checked in the next test.
  for (UNIT_KIND kind : {16, 21, 22, -1, 99}) EXPECT_STREQ(UnitGetName(kind, UNIT_NAME_LIST), "") << kind;
  // Every kind 1 to 15 has three names that fit 15 characters, and no two
  // abbreviations are alike (they are recognised as whole words).
  for (UNIT_KIND a = 1; a <= 15; ++a) {
    for (UINT form : {1u, 2u, 4u}) {
      std::string name = UnitGetName(a, form);
      EXPECT_FALSE(name.empty()) << a << " form " << form;
      EXPECT_LE(name.size(), 15u);
    }
    // Copied into a string, so the comparison does not rest on the returned pointer keeping its
    // text through the calls of the inner loop.
    std::string abbrev = UnitGetAbbrev(a);
    // Starting at a + 1 compares each pair once and never a kind with itself.
    for (UNIT_KIND b = a + 1; b <= 15; ++b) EXPECT_NE(abbrev, UnitGetAbbrev(b)) << a << " " << b;
  }
  char buffer[UNIT_NAME_SIZE];
  // The result counts the terminating null: "picas" has 5 characters and the call answers 6.
  EXPECT_EQ(UnitCopyName(UNIT_PICA, buffer), 6);
  EXPECT_STREQ(buffer, "picas");
}

TEST_F(UnitsTest, KindLists) {
  // Walks a list up to its closing -1. It dereferences the pointer at once, so the null answers
  // below are compared directly instead.
  auto text = [](const UNIT_KIND* list) {
    std::string s;
    for (; *list != -1; ++list) s += std::to_string(*list) + " ";
    return s;
  };
  EXPECT_EQ(text(UnitGetKindList(1)), "1 2 3 4 12 13 ");
  EXPECT_EQ(text(UnitGetKindList(2)), "1 2 3 4 5 6 12 13 ");
  EXPECT_EQ(text(UnitGetKindList(4)), "21 ");
  // The order matters as much as the members, since a control's entry index is the index into this
  // list: index 4 is kind 12, index 9 is kind 9.
  EXPECT_EQ(text(UnitGetKindList(8)), "1 2 3 4 12 13 7 8 5 9 10 ");
  // The argument is no bit set: 3 does not join the lists of 1 and 2.
  EXPECT_EQ(UnitGetKindList(3), nullptr);
  EXPECT_EQ(UnitGetKindList(0), nullptr);
}

TEST_F(UnitsTest, SuffixAfterTheNumber) {
  struct Case {
    const char* text;
    UNIT_KIND kind;
  } cases[] = {
      {"12 mm", UNIT_MILLIMETRE},    {"12mm", UNIT_MILLIMETRE},  {"3 millimetres", UNIT_MILLIMETRE},
      {"3 MM", UNIT_MILLIMETRE},     {"2 m", UNIT_METRE},        {"2 metres", UNIT_METRE},
      {"2 mi", UNIT_MILE},           {"2 miles", UNIT_MILE},     {"1 km", UNIT_KILOMETRE},
      {"1 cm", UNIT_CENTIMETRE},     {"5 in", UNIT_INCH},        {"5 inch", UNIT_INCH},
      {"5\"", UNIT_INCH},            {"5'", UNIT_FOOT},          {"6 feet", UNIT_FOOT},
      {"1,6 pi", UNIT_PICA},         {"10 pt", UNIT_POINT},      {"10 points", UNIT_POINT},
      {"12", 0},                     {"12 ", 0},                 {"", 0},
      {"12 px", 0},  // pixels are not in the default list
      {"12 xyz", 0},                 {"12 #", 0},                {"mm", UNIT_MILLIMETRE},
  };
  // A null list means the default kinds. The cases cover an optional space, either letter case,
  // both long forms and a text without a number; an unknown or absent unit gives 0.
  for (const Case& c : cases) EXPECT_EQ(UnitFindSuffix(c.text, nullptr), c.kind) << '"' << c.text << '"';
  EXPECT_EQ(UnitFindSuffix("12 px", UnitGetKindList(2)), UNIT_PIXEL);
  EXPECT_EQ(UnitFindSuffix(nullptr, nullptr), 0);
}

// A dialog-like window with a combo box (10), a list box (11) and a static (12).
class UnitControls : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "UnitHost";
    ASSERT_NE(RegisterClassA(&wc), 0);
    dialog_ = CreateWindowExA(0, "UnitHost", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog_, nullptr);
    // Neither box gets a sort style, so entries stay in the order they were added and their
    // indexes match the kind list.
    Make("ComboBox", 10, CBS_DROPDOWNLIST);
    Make("ListBox", 11, 0);
    Make("Static", 12, 0);
  }
  // The window goes first, while the user state and the base fixture's resource library still
  // exist.
  void TearDown() override {
    DestroyWindow(dialog_);
    UserResetState();
    UnitsTest::TearDown();
  }
  // For a child window the menu argument carries the control id. A failed assertion here leaves
  // only this helper, but the test body is then skipped.
  void Make(const char* cls, int id, DWORD style) {
    HWND w = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, dialog_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    ASSERT_NE(w, nullptr) << cls;
  }
  // The zeroed buffer makes a failed read come back as an empty string. The messages take no
  // buffer size, so an entry must fit 64 bytes with its null.
  std::string Entry(int id, int index, bool combo = true) {
    char text[64] = {};
    SendDlgItemMessageA(dialog_, id, combo ? CB_GETLBTEXT : LB_GETTEXT, (WPARAM)index, (LPARAM)text);
    return text;
  }
  LRESULT Count(int id, bool combo = true) {
    return SendDlgItemMessageA(dialog_, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  }
  HWND dialog_ = nullptr;
};

TEST_F(UnitControls, FillSelectAndReadBack) {
  const UNIT_KIND* list = UnitGetKindList(8);
  SendDlgItemMessageA(dialog_, 10, CB_ADDSTRING, 0, (LPARAM) "old entry");
  UnitFillControl(dialog_, 10, list, UNIT_CTL_COMBO | UNIT_NAME_LIST);
  // List 8 has 11 kinds; a count of 12 would mean the old entry was still there.
  ASSERT_EQ(Count(10), 11);  // emptied first
  EXPECT_EQ(Entry(10, 0), "inches");
  EXPECT_EQ(Entry(10, 4), "ciceros");
  EXPECT_EQ(Entry(10, 10), "kilometres");
  EXPECT_EQ(UnitGetSelection(dialog_, 10, list, UNIT_CTL_COMBO), 0);  // nothing selected
  UnitSelect(dialog_, 10, UNIT_CTL_COMBO | UNIT_NAME_LIST, UNIT_METRE);
  EXPECT_EQ(SendDlgItemMessageA(dialog_, 10, CB_GETCURSEL, 0, 0), 9);
  EXPECT_EQ(UnitGetSelection(dialog_, 10, list, UNIT_CTL_COMBO), UNIT_METRE);
  // The search starts after the first entry and wraps round to it.
  UnitSelect(dialog_, 10, UNIT_CTL_COMBO | UNIT_NAME_LIST, UNIT_INCH);
  EXPECT_EQ(UnitGetSelection(dialog_, 10, list, UNIT_CTL_COMBO), UNIT_INCH);
  EXPECT_EQ(UnitGetSelection(dialog_, 10, nullptr, UNIT_CTL_COMBO), 0);
  // An index past a shorter list names no kind.
  SendDlgItemMessageA(dialog_, 10, CB_SETCURSEL, 9, 0);
  // Index 9 is still selected, but list 1 has only indexes 0 to 5 before its -1.
  EXPECT_EQ(UnitGetSelection(dialog_, 10, UnitGetKindList(1), UNIT_CTL_COMBO), 0);

  UnitFillControl(dialog_, 11, UnitGetKindList(1), UNIT_CTL_LIST | UNIT_NAME_ABBREV);
  ASSERT_EQ(Count(11, false), 6);
  EXPECT_EQ(Entry(11, 5, false), "dd");
  // No kind list is passed here, so the name form must be the one the box was filled with for the
  // entry to be found.
  UnitSelect(dialog_, 11, UNIT_CTL_LIST | UNIT_NAME_ABBREV, UNIT_PICA);
  EXPECT_EQ(UnitGetSelection(dialog_, 11, UnitGetKindList(1), UNIT_CTL_LIST), UNIT_PICA);

  // The offset of 2 makes kind 3 the head of the list; a static shows just that first name.
  // Reading back needs the same shifted pointer.
  UnitFillControl(dialog_, 12, UnitGetKindList(1) + 2, UNIT_CTL_STATIC | UNIT_NAME_SECOND);
  char text[32];
  GetDlgItemTextA(dialog_, 12, text, sizeof text);
  EXPECT_STREQ(text, "pica");
  EXPECT_EQ(UnitGetSelection(dialog_, 12, UnitGetKindList(1) + 2, UNIT_CTL_STATIC), UNIT_PICA);
}

TEST_F(UnitControls, StandardComboAndRanges) {
  UnitFillControl(dialog_, 10, UnitGetKindList(2), UNIT_CTL_COMBO | UNIT_NAME_LIST);
  struct Case {
    UNIT_KIND kind;
    int entry;
  } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {12, 6}, {13, 7}};
  // Kinds 1 to 6 sit at kind - 1, but 12 and 13 follow at 6 and 7, so the entry cannot be computed
  // from the kind alone.
  for (const Case& c : cases) {
    UnitComboSetKind(dialog_, 10, c.kind);
    EXPECT_EQ(SendDlgItemMessageA(dialog_, 10, CB_GETCURSEL, 0, 0), c.entry) << c.kind;
    EXPECT_EQ(UnitComboGetKind(dialog_, 10), c.kind);
    EXPECT_EQ(UnitGetSelection(dialog_, 10, UnitGetKindList(2), UNIT_CTL_COMBO), c.kind);
  }
  SendDlgItemMessageA(dialog_, 10, CB_SETCURSEL, (WPARAM)-1, 0);
  EXPECT_EQ(UnitComboGetKind(dialog_, 10), 0);

  SendDlgItemMessageA(dialog_, 10, CB_RESETCONTENT, 0, 0);
  // The answer is the index of the last entry, not a count: four kinds plus the pixels make five
  // entries, the last at 4.
  EXPECT_EQ(UnitFillComboRange(dialog_, 10, UNIT_INCH, UNIT_POINT, TRUE), 4);
  EXPECT_EQ(Entry(10, 4), "pixels");
  SendDlgItemMessageA(dialog_, 10, CB_RESETCONTENT, 0, 0);
  // The pixel kind is not added twice.
  EXPECT_EQ(UnitFillComboRange(dialog_, 10, UNIT_INCH, UNIT_PIXEL, TRUE), 5);
  EXPECT_EQ(Count(10), 6);
  SendDlgItemMessageA(dialog_, 10, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(UnitFillComboRange(dialog_, 10, UNIT_POINT, UNIT_INCH, FALSE), -1);
}

// The UI library's start fills the name tables through the table this
// library connects, and the string routines get the locale's separators.
TEST_F(UnitsTest, LibraryStartLoadsNameTablesAndConnectsTheSeparators) {
  UserResetState();
  // The reverse of the fixture's separators, so the results below cannot come from its defaults.
  SetLocale(",", ".", false);
  CtlConnectLibraryHooks();
  ASSERT_TRUE(WLibInit());
  char name[UNIT_NAME_SIZE] = "x";
  // Unlike UnitCopyName, the length leaves out the null: "millimetres" is 11 characters.
  EXPECT_EQ(WalGetListName(name, UNIT_MILLIMETRE), 11);
  EXPECT_STREQ(name, "millimetres");
  WalGetSecondName(name, UNIT_CICERO);
  EXPECT_STREQ(name, "cicero");
  WalGetAbbrev(name, 40);  // clamped to 13
  EXPECT_STREQ(name, "dd");
  EXPECT_EQ(WalGetAbbrev(name, 0), 0);  // slot 0 stays empty
  EXPECT_EQ(WalGetListName(name, -3), 0);

  char number[32] = "1234567,25";
  // Groups are counted leftwards from the decimal comma and the decimals stay whole. The text
  // grows in place from 10 to 12 characters, so the buffer needs spare room.
  EXPECT_STREQ(StrInsertThousands(number, sizeof number), "1.234.567,25");
  char trimmed[32] = "2,500";
  EXPECT_STREQ(StrTrimDecimals(trimmed), "2,5");

  while (WLibIsInitialised()) WLibExit();
  WLibSetClassHooks(nullptr);
  // These hooks outlive the test and the base fixture does not clear them, so they are taken out
  // here.
  SysSetTextHooks(nullptr);
  UserResetState();
}

}  // namespace
