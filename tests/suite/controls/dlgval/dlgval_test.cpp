// Table-driven dialog value fields: the table layout, the text conversions
// of the stored 16-bit values, and a real dialog from the resource library
// driven through its notifications.
#include "suite/controls/dlgval.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/uires.h"
#include "suite/runtime/waltable.h"
#include "tests/suite/controls/unitfix.h"

namespace {

// A table for the ids first..last, all records zero.
struct Table {
  // The vector zero-fills its bytes, so a test sets just the record members it cares about. The
  // size must come from WalTableSize, and the first and last ids must be in the header before a
  // record is looked up by id.
  Table(int first, int last) : bytes(WalTableSize(first, last)) {
    WAL_HEADER* h = header();
    h->first = (int16_t)first;
    h->last = (int16_t)last;
  }
  WAL_HEADER* header() { return reinterpret_cast<WAL_HEADER*>(bytes.data()); }
  // The result is null for an id outside first..last, so the tests that write through it stay
  // within the ids the table was made for.
  WAL_RECORD* operator[](int id) { return WalGetRecord(bytes.data(), id); }
  void* get() { return bytes.data(); }
  std::vector<BYTE> bytes;
};

// The table is an 18-byte header followed by one 18-byte record per id, both ends included. For
// 100..115 that is 18 + 16 * 18 = 306 bytes, the same as 15 * 18 + 36. A single id needs 36.
TEST(WalTable, RecordsFollowTheHeaderInIdOrder) {
  EXPECT_EQ(WalTableSize(100, 115), 15u * 18 + 36);
  EXPECT_EQ(WalTableSize(7, 7), 36u);
  Table t(100, 115);
  ASSERT_EQ(t.bytes.size(), 306u);
  t[100]->type = WAL_CHECK;
  t[115]->e = 0x1234;
  // Record 100 begins right after the header at byte 18, and its type is the first member. Record
  // 115 begins at 18 + 15 * 18 = 288 and ends at 306, so its last word lies at 304 with the low
  // byte first.
  EXPECT_EQ(t.bytes[18], WAL_CHECK);
  // The last word of the last record is the last two bytes of the table.
  EXPECT_EQ(t.bytes[304], 0x34);
  EXPECT_EQ(t.bytes[305], 0x12);
  EXPECT_EQ(t[99], nullptr);
  EXPECT_EQ(t[116], nullptr);
}

using WalConversion = UnitsTest;

// Lengths are stored as thousandths of an inch in 16 bits, so 25.40 mm and 72 points both give
// 1000. Degrees are stored in tenths, and pixels need a resolution to become a length: 300 pixels
// at 300 per inch are 1000.
TEST_F(WalConversion, TextToStoredValue) {
  struct Case {
    const char* text;
    UNIT_KIND kind;
    int resolution;
    bool ok;
    int value;
  } cases[] = {
      {"1,6", UNIT_PICA, 0, true, 250},  // 1.5 picas in thousandths of an inch
      {"-1,6", UNIT_PICA, 0, true, -250},
      {" 1,6 ", UNIT_PICA, 0, true, 250},
      {"1.5", UNIT_INCH, 0, true, 1500},
      {" 25.40", UNIT_MILLIMETRE, 0, true, 1000},
      {"2", UNIT_FOOT, 0, true, 2000},  // feet are typed as inches here
      {"72", UNIT_POINT, 0, true, 1000},
      {"2.5", UNIT_DEGREE, 0, true, 25},
      {"1.25", UNIT_HUNDREDTH_INCH_WHOLE, 0, true, 125},
      {"300", UNIT_PIXEL, 300, true, 1000},
      {"12", UNIT_PIXEL, 0, true, 12},
      {"32.767", UNIT_INCH, 0, true, 32767},
      {"-32.768", UNIT_INCH, 0, true, -32768},
      // The stored form is 16 bits: wider values are refused, never wrapped
      // (70 inches would otherwise come back as 4464).
      {"70", UNIT_INCH, 0, false, 0},
      {"32.768", UNIT_INCH, 0, false, 0},
      {"-32.769", UNIT_INCH, 0, false, 0},
      {"40000", UNIT_NONE, 0, false, 0},
      {"", UNIT_INCH, 0, false, 0},
      {"-", UNIT_INCH, 0, false, 0},
      {"abc", UNIT_INCH, 0, false, 0},
      {"1.5", UNIT_PICA, 0, false, 0},
      {"1e5", UNIT_MILLIMETRE, 0, false, 0},
  };
  for (const Case& c : cases) {
    int16_t v = 0;
    // The value is compared for accepted texts alone; for a refused text the return value is all
    // that counts.
    EXPECT_EQ(WalParseValue(c.text, c.kind, c.resolution, &v), c.ok ? TRUE : FALSE) << c.text << " kind " << c.kind;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text << " kind " << c.kind;
    }
  }
  // Text that can't be read, or that doesn't fit, is an ordinary user mistake and leaves no
  // report. A kind the parser doesn't support is a caller's mistake and leaves one.
  EXPECT_TRUE(Reports().empty());
  int16_t v;
  EXPECT_FALSE(WalParseValue("1", UNIT_FOURTEENTH_INCH, 0, &v));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].error, 5002);
  EXPECT_EQ(Reports()[0].module, "walctl");
}

// The inch, millimetre and point texts keep a blank where a minus sign would stand, while picas
// and plain integers have none. The value -4 is -0.004 inch, which rounds to zero and must show no
// minus.
TEST_F(WalConversion, StoredValueToText) {
  struct Case {
    int value;
    UNIT_KIND kind;
    int resolution;
    const char* text;
  } cases[] = {
      {1000, UNIT_INCH, 0, " 1.00"},         {1000, UNIT_MILLIMETRE, 0, " 25.40"},
      {-1500, UNIT_INCH, 0, "-1.50"},        {-4, UNIT_INCH, 0, " 0.00"},
      {250, UNIT_PICA, 0, "1,6"},            {-250, UNIT_PICA, 0, "-1,6"},
      {1000, UNIT_POINT, 0, " 72.0"},        {25, UNIT_DEGREE, 0, " 2.5"},
      {42, UNIT_INTEGER, 0, "42"},           {1234, UNIT_THOUSANDTH_INCH_WHOLE, 0, " 1.234"},
      {1000, UNIT_PIXEL, 300, " 300.0"},
      {12, UNIT_PIXEL, 0, " 12.0"},  // no resolution: pixels are kept as typed     {1000, UNIT_METRE, 0, " 25.40"},
  };
  for (const Case& c : cases) EXPECT_STREQ(WalFormatValue(c.value, c.kind, c.resolution), c.text) << c.value;
  // The number of decimals is a setting outside any table, so it has to be switched back here or
  // later conversions would also show three.
  WalSetThreeDecimals(TRUE);
  EXPECT_STREQ(WalFormatValue(1000, UNIT_INCH, 0), " 1.000");
  WalSetThreeDecimals(FALSE);
  EXPECT_TRUE(Reports().empty());
  // An unsupported kind gives an empty string rather than null, together with one report.
  EXPECT_STREQ(WalFormatValue(1, UNIT_TENTH_INCH, 0), "");
  EXPECT_EQ(Reports().size(), 1u);
  // Pixel conversions at a resolution.
  EXPECT_EQ(WalValueToPixels(1000, 300), 300);
  EXPECT_EQ(WalPixelsToValue(300, 300), 1000);
  // Both failures give -1: without a resolution there is no length to compute, and 30000 pixels at
  // 1 per inch would be 30,000,000 thousandths, far beyond 16 bits.
  EXPECT_EQ(WalPixelsToValue(300, 0), -1);
  EXPECT_EQ(WalPixelsToValue(30000, 1), -1);
}

// The dialog 0x5540 of the resource library with its table.
Table* g_table = nullptr;

// Passes the dialog's notifications to the table code. A command goes to both handlers because it
// may be an edit or button event as well as a new choice in a unit combo. Without a table the
// messages are left to the default handling.
INT_PTR CALLBACK ValuesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_table) return FALSE;
  if (message == WM_COMMAND) {
    WalOnCommand(dialog, wParam, g_table->get(), 0);
    WalOnUnitComboChange(dialog, wParam, g_table->get());
    return TRUE;
  }
  if (message == WM_VSCROLL) {
    WalOnSpin(dialog, wParam, g_table->get(), reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  return FALSE;
}

// Builds the table for ids 100..115 and the dialog it drives. 100 is a check box that switches the
// tri-state box 101, 102 and 103 form a radio group, and three fields of four ids each start at
// 104 (inches, unit combo), 108 (picas, unit text) and 112 (second unit names).
class WalDialog : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    // Several tests count the recorded boxes or look at the first one, so none may be left from an
    // earlier test.
    HeadlessClearMessageBoxes();
    ASSERT_TRUE(UiInitResources());
    UnitLoadNameTables();
    Table& t = table_;
    t[100]->type = WAL_CHECK;
    t[101]->type = WAL_CHECK;
    t[101]->value = 1;  // tri-state
    // Box 101 is enabled while box 100 is checked.
    t[101]->enableKey = 100;
    for (int id : {102, 103}) {
      t[id]->type = WAL_RADIO;
      // Both radios carry the first and last id of the group, so the group can be found from
      // either of them.
      t[id]->a = 102;
      t[id]->b = 103;
    }
    // These are the numbers that stand for the radios when the group is read or set by value.
    t[102]->value = 10;
    t[103]->value = 20;
    // The limits are in stored units: 0 to 5000 thousandths is 0 to 5 inches.
    MakeField(104, WAL_UNIT_COMBO, UNIT_INCH, 0, 5000);
    // The first and last kinds offered are kept in the edit's own record, not in the combo's.
    // Kinds 1 to 5 give the five entries the combo is expected to hold.
    t[104]->d = 1;  // inches to centimetres offered
    t[104]->e = 5;
    // The full 16-bit range, so the limits themselves never refuse a value that can be stored.
    MakeField(108, WAL_UNIT_TEXT, UNIT_PICA, -32768, 32767);
    MakeField(112, WAL_UNIT_SECOND, UNIT_INCH, -32768, 32767);
    // Set before the dialog is created, so that notifications sent during creation and
    // initialisation already find the table.
    g_table = &table_;
    dialog_ = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(0x5540), nullptr, ValuesProc, 0);
    ASSERT_NE(dialog_, nullptr);
    ASSERT_TRUE(WalInitControls(dialog_, table_.get(), FALSE));
    ShowWindow(dialog_, SW_SHOW);
  }
  void TearDown() override {
    // The window goes first, while its procedure still has a table to work with; the pointer is
    // cleared afterwards because the table ends with the fixture.
    if (dialog_) DestroyWindow(dialog_);
    g_table = nullptr;
    UnitsTest::TearDown();
  }
  // A field takes four ids in a row: edit, spin, unit control, label. Its state is spread over
  // their records. The edit's a and b are the limits, the spin's a is the modified mark and its b
  // the stored value, the unit's value is the kind, and the label's c is the scale. A spin value
  // of 1 selects the normal step, 0 the small one.
  void MakeField(int id, int unitType, UNIT_KIND kind, int minimum, int maximum) {
    table_[id]->type = WAL_FIELD;
    table_[id]->a = (int16_t)minimum;
    table_[id]->b = (int16_t)maximum;
    table_[id + 1]->type = WAL_SPIN;
    table_[id + 1]->value = 1;
    table_[id + 2]->type = (int16_t)unitType;
    table_[id + 2]->value = (int16_t)kind;
    table_[id + 3]->type = WAL_LABEL;
  }
  std::string Text(int id) {
    char b[128] = {};
    GetDlgItemTextA(dialog_, id, b, sizeof b);
    return b;
  }
  // Types the text into the field as the user would.
  void Type(int id, const char* text) {
    HWND edit = GetDlgItem(dialog_, id);
    SetFocus(edit);
    // Selects the whole old text so that typing replaces it instead of adding to it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    HeadlessTypeText(text);
    MSG msg;
    // The keys take effect when the queue is emptied; TranslateMessage is needed to turn key
    // messages into characters.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_EQ(Text(id), text);
  }
  void ChooseInCombo(int id, const char* name) {
    LRESULT index = SendDlgItemMessageA(dialog_, id, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    ASSERT_NE(index, CB_ERR) << name;
    SendDlgItemMessageA(dialog_, id, CB_SETCURSEL, (WPARAM)index, 0);
    // CB_SETCURSEL doesn't notify the parent, so the change a user's choice would cause is sent by
    // hand.
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)GetDlgItem(dialog_, id));
  }

  Table table_{100, 115};
  HWND dialog_ = nullptr;
};

TEST_F(WalDialog, InitialisingFillsTheUnitControls) {
  EXPECT_EQ(WalGetResolution(table_.get()), 0);
  EXPECT_EQ(Text(110), "picas");
  // Inches to centimetres, the cicero and Didot kinds only with exactly 1-4.
  HWND combo = GetDlgItem(dialog_, 106);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(Text(106), "inches");
  // Second names, 1-4 by default, then 12 and 13.
  EXPECT_EQ(SendDlgItemMessageA(dialog_, 114, CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(Text(114), "inch");
  // Adding the pixel kind brings its resolution along, which is then kept for the whole table.
  // Removing the kind again must not disturb the selected unit.
  WalAddUnit(dialog_, table_.get(), 96, UNIT_PIXEL);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(WalGetResolution(table_.get()), 96);
  WalRemoveUnit(dialog_, table_.get(), UNIT_PIXEL);
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(Text(106), "inches");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WalDialog, PicasTypedAsTwelfthsStoreThousandthsAndShowAgain) {
  ASSERT_TRUE(WalSetValue(dialog_, 108, table_.get(), 0));
  Type(108, "1,6");
  EXPECT_EQ(table_[109]->a, 1) << "typing marks the field modified";
  // One pica and six points are 18 points, a quarter of an inch, hence 250.
  EXPECT_EQ(WalGetValue(dialog_, 108, table_.get()), 250);
  ASSERT_TRUE(WalSetValue(dialog_, 108, table_.get(), 250));
  EXPECT_EQ(Text(108), "1,6");
  // Setting a value stores it in the spin's record and clears the modified mark, although the
  // edit's text changes too.
  EXPECT_EQ(table_[109]->a, 0);
  EXPECT_EQ(table_[109]->b, 250);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(WalDialog, AValueOutsideTheRangeIsRefusedWithTheBox) {
  ASSERT_TRUE(WalSetValue(dialog_, 104, table_.get(), 1000));
  // Six inches are 6000, above the maximum of 5000.
  Type(104, "6");
  int v = -1;
  EXPECT_FALSE(WalGetValueEx(dialog_, 104, table_.get(), &v)) << "no box without the warning";
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // Moves the focus away first, so that finding it on the edit below shows that the refusal put it
  // there.
  SetFocus(GetDlgItem(dialog_, 100));
  EXPECT_EQ(WalGetValue(dialog_, 104, table_.get()), 1000) << "the stored value stays";
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
  EXPECT_EQ(box.caption, "Margin");
  EXPECT_EQ(box.text, "Please enter a value between 0.00 and 5.00 inches.");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.type & (MB_ICONWARNING | MB_TASKMODAL), UINT(MB_ICONWARNING | MB_TASKMODAL));
  HWND edit = GetDlgItem(dialog_, 104);
  EXPECT_EQ(GetFocus(), edit);
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  // The selection covers the whole one-character text, ready to be typed over.
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 1u);
  EXPECT_FALSE(WalValidateAll(dialog_, table_.get()));
  Type(104, "4.5");
  EXPECT_TRUE(WalValidateAll(dialog_, table_.get()));
  EXPECT_EQ(WalGetValue(dialog_, 104, table_.get()), 4500);
}

TEST_F(WalDialog, SeventyInchesIsRefusedRatherThanWrapped) {
  // With the limits opened to all 16 bits, 70 inches (70000) can fail solely because it doesn't
  // fit.
  WalSetMin(dialog_, 104, table_.get(), -32768);
  WalSetMax(dialog_, 104, table_.get(), 32767);
  ASSERT_TRUE(WalSetValue(dialog_, 104, table_.get(), 0));
  Type(104, "70");
  int v = -1;
  EXPECT_FALSE(WalGetValueEx(dialog_, 104, table_.get(), &v));
  // A refused read leaves the caller's variable as it was.
  EXPECT_EQ(v, -1);
  Type(104, "32.767");
  EXPECT_TRUE(WalGetValueEx(dialog_, 104, table_.get(), &v));
  EXPECT_EQ(v, 32767);
}

TEST_F(WalDialog, ChoosingMillimetresShowsTheValueAgainInThem) {
  ASSERT_TRUE(WalSetValue(dialog_, 104, table_.get(), 1000));
  EXPECT_EQ(Text(104), " 1.00");
  ChooseInCombo(106, "millimetres");
  EXPECT_EQ(Text(104), " 25.40");
  EXPECT_EQ(table_[106]->value, UNIT_MILLIMETRE);
  EXPECT_EQ(WalGetUnitKind(104, table_.get()), UNIT_MILLIMETRE);
  EXPECT_EQ(WalGetValue(dialog_, 104, table_.get()), 1000);
  // A typed value is read in the old unit and shown in the new one.
  Type(104, "2");
  ChooseInCombo(106, "inches");
  EXPECT_EQ(Text(104), " 0.08");
  // Two millimetres are 2 / 25.4 = 0.0787 inch, stored as 79 and shown with two decimals as 0.08.
  EXPECT_EQ(table_[105]->b, 79);
  // A refused text is left as typed.
  Type(104, "9");
  ChooseInCombo(106, "millimetres");
  // Nine inches exceed the maximum of 5, so there is no valid value to convert. A change of unit
  // stays silent about this and shows no box.
  EXPECT_EQ(Text(104), "9");
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(WalDialog, ATriStateBoxShowsIndeterminateWhileItsSwitchIsOff) {
  // The switch goes on first, so that box 101 is enabled when it gets its own value.
  ASSERT_TRUE(WalSetValue(dialog_, 100, table_.get(), 1));
  ASSERT_TRUE(WalSetValue(dialog_, 101, table_.get(), 1));
  EXPECT_EQ(WalGetValue(dialog_, 101, table_.get()), 1);
  HWND mirror = GetDlgItem(dialog_, 101);
  // The switch is clicked off: its own click toggles it through the table.
  RECT r;
  GetWindowRect(GetDlgItem(dialog_, 100), &r);
  // The point lies just inside the left edge, halfway down, in screen coordinates.
  HeadlessClick(r.left + 3, (r.top + r.bottom) / 2);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 100), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(mirror));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 101), BST_INDETERMINATE);
  EXPECT_EQ(WalGetValue(dialog_, 101, table_.get()), 0) << "only a full check reads 1";
  WalSetValue(dialog_, 100, table_.get(), 0);  // off again: the saved state stays
  // The check comes back although the box showed the indeterminate state and the switch was set to
  // off twice. The second time must not save the indeterminate state over the real one.
  WalSetValue(dialog_, 100, table_.get(), 1);
  EXPECT_TRUE(IsWindowEnabled(mirror));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 101), BST_CHECKED);
}

TEST_F(WalDialog, RadiosByValue) {
  // With no radio checked the result is 0 and a report is made, so 0 is a poor choice for a
  // radio's own number.
  EXPECT_EQ(WalGetRadioValue(dialog_, 102, table_.get()), 0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].error, 5001);
  EXPECT_EQ(Reports()[0].line, 1072);
  ASSERT_TRUE(WalSelectRadioByValue(dialog_, 102, table_.get(), 20));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 103), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 102), BST_UNCHECKED);
  EXPECT_EQ(WalGetRadioValue(dialog_, 103, table_.get()), 20);
  // The message goes straight to the dialog without touching the button, so the table code itself
  // has to check radio 102 and clear 103.
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), (LPARAM)GetDlgItem(dialog_, 102));
  EXPECT_EQ(WalGetRadioValue(dialog_, 102, table_.get()), 10);
}

// The high word of wParam holds extra steps, so the move is extra + 1 steps of 50: an extra of 2
// takes 1050 to 1200. An extra of 200 would add 10050 and is held at 5000.
TEST_F(WalDialog, SpinStepsByTheKindAndStopsAtTheRange) {
  ASSERT_TRUE(WalSetValue(dialog_, 104, table_.get(), 1000));
  HWND spin = GetDlgItem(dialog_, 105);
  struct Case {
    WORD code, extra;
    int value;
  } cases[] = {
      {SB_LINEUP, 0, 1050},    // normal inch step 0.05
      {SB_LINEUP, 2, 1200},    // three steps
      {SB_LINEDOWN, 0, 1150},
      {SB_ENDSCROLL, 0, 1150},
      {SB_LINEUP, 200, 5000},  // stops at the maximum
  };
  for (const Case& c : cases) {
    SendMessageA(dialog_, WM_VSCROLL, MAKEWPARAM(c.code, c.extra), (LPARAM)spin);
    EXPECT_EQ(table_[105]->b, c.value) << c.code << " " << c.extra;
  }
  EXPECT_EQ(Text(104), " 5.00");
  table_[109]->value = 0;  // small steps of the pica field: 0.08333 pica
  WalSetValue(dialog_, 108, table_.get(), 250);
  // One small step is a twelfth of a pica, one point, which takes 1,6 to 1,7.
  SendMessageA(dialog_, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), (LPARAM)GetDlgItem(dialog_, 109));
  EXPECT_EQ(Text(108), "1,7");
}

// This kind of field stores hundredths of whatever unit is chosen, so 250 is 2.50 in inches and in
// millimetres alike. Choosing a unit converts nothing but replaces the field's limits with those
// of the new unit.
TEST_F(WalDialog, SecondNamesGiveHundredthsAndTheirRange) {
  table_[113]->c = 1;    // a three-decimals flag and an override kind do
  table_[114]->d = UNIT_PICA;  // not apply to plain hundredths
  ASSERT_TRUE(WalSetValue(dialog_, 112, table_.get(), 250));
  EXPECT_EQ(Text(112), " 2.50");
  ChooseInCombo(114, "millimetre");
  EXPECT_EQ(table_[114]->value, UNIT_MILLIMETRE);
  EXPECT_EQ(Text(112), " 2.50") << "only the kind changes";
  // UnitGetRange: 0.01 inch (0.254 mm) to 200 millimetres, in hundredths.
  EXPECT_EQ(table_[112]->a, 25);
  EXPECT_EQ(table_[112]->b, 20000);
}

TEST_F(WalDialog, EnableShowAndMoveTakeTheCompanionsAlong) {
  table_[107]->e = 1;  // the label stays out
  // The last argument is reversed from what the names suggest: TRUE disables here and hides in
  // WalShowField, FALSE enables and shows.
  WalEnableField(dialog_, 104, table_.get(), TRUE);
  for (int id : {104, 105, 106}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, 107)));
  WalEnableField(dialog_, 104, table_.get(), FALSE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, 105)));
  WalShowField(dialog_, 104, table_.get(), TRUE);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog_, 106)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_, 107)));
  WalShowField(dialog_, 104, table_.get(), FALSE);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_, 106)));

  RECT before;
  ASSERT_TRUE(WalGetFieldRect(dialog_, 104, table_.get(), &before));
  auto at = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT edit = at(104), combo = at(106), label = at(107);
  // The position is meant for the edit, in the dialog's client coordinates. The companions move by
  // the same distance, here 10 across and 20 down, and so keep their places beside it.
  WalMoveField(dialog_, 104, table_.get(), edit.left + 10, edit.top + 20);
  EXPECT_EQ(at(104).left, edit.left + 10);
  EXPECT_EQ(at(106).left, combo.left + 10);
  EXPECT_EQ(at(106).top, combo.top + 20);
  EXPECT_EQ(at(107).left, label.left) << "kept out";
  EXPECT_TRUE(Reports().empty());
}

// Ids 98, 99 and 116 lie outside the table, 100 and 105 are not edit records and so have no limits
// to set, and 104 has an inch kind where a double needs UNIT_NO_CONVERSION. The reported line
// tells which check refused the call.
TEST_F(WalDialog, BadIdsAndTypesAreReported) {
  struct Case {
    int line;
    bool (*call)(HWND, void*);
  } cases[] = {
      {569, [](HWND d, void* t) { return WalSetValue(d, 99, t, 1) != 0; }},
      {841, [](HWND d, void* t) { return WalGetValue(d, 116, t) != 0; }},
      {503, [](HWND d, void* t) { return WalSetMin(d, 100, t, 1) != 0; }},
      {533, [](HWND d, void* t) { return WalSetMax(d, 105, t, 1) != 0; }},
      {1060, [](HWND d, void* t) { return WalGetRadioValue(d, 98, t) != 0; }},
      {743, [](HWND d, void* t) { return WalSetDouble(d, 104, t, 1.5) != 0; }},
  };
  for (const Case& c : cases) {
    Reports().clear();
    EXPECT_FALSE(c.call(dialog_, table_.get())) << c.line;
    ASSERT_EQ(Reports().size(), 1u) << c.line;
    EXPECT_EQ(Reports()[0].error, 5002);
    EXPECT_EQ(Reports()[0].module, "walctl");
    EXPECT_EQ(Reports()[0].line, c.line);
  }
  Reports().clear();
  // One table has its last id below its first, the other starts at id 0; both are refused with a
  // single report.
  Table backwards(5, 4), zero(0, 4);
  for (Table* t : {&backwards, &zero}) {
    Reports().clear();
    EXPECT_FALSE(WalInitControls(dialog_, t->get(), FALSE));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].line, 229);
  }
  // A combo offering kinds past the name tables gets the names up to there.
  Reports().clear();
  table_[104]->e = 15;
  EXPECT_TRUE(WalInitControls(dialog_, table_.get(), FALSE));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].line, 257);
  // Kinds 1 to 13 have names. The combo was already filled in SetUp, so a count of exactly 13 also
  // shows that it is emptied before it is filled again.
  EXPECT_EQ(SendDlgItemMessageA(dialog_, 106, CB_GETCOUNT, 0, 0), 13);
}

TEST_F(WalDialog, ADoubleFieldShowsAndReadsItsDouble) {
  table_[110]->value = UNIT_NO_CONVERSION;
  table_[108]->a = -10;
  table_[108]->b = 10;
  ASSERT_TRUE(WalSetDouble(dialog_, 108, table_.get(), 2.0));
  EXPECT_EQ(Text(108), "2.0");
  double d = 0;
  EXPECT_TRUE(WalGetDouble(dialog_, 108, table_.get(), &d));
  EXPECT_EQ(d, 2.0);
  // Setting doesn't check the limits of -10 and 10; the value is refused when it is read, and
  // unlike WalGetValueEx this read shows the box.
  WalSetDouble(dialog_, 108, table_.get(), 12.25);
  EXPECT_FALSE(WalGetDouble(dialog_, 108, table_.get(), &d));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(WalDialog, APressOnTheInstalledArrowsStepsTheField) {
  ASSERT_TRUE(WalSetValue(dialog_, 104, table_.get(), 1000));
  RECT r;
  GetWindowRect(GetDlgItem(dialog_, 105), &r);
  HeadlessMouseDown((r.left + r.right) / 2, r.top + 1);
  // The release is queued before any message is handled, so the press gives a single step of 0.05
  // inch. The upper part of the control steps up, the lower part down.
  HeadlessMouseUp((r.left + r.right) / 2, r.top + 1);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(Text(104), " 1.05");
  HeadlessMouseDown((r.left + r.right) / 2, r.bottom - 2);
  HeadlessMouseUp((r.left + r.right) / 2, r.bottom - 2);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(Text(104), " 1.00");
}

TEST_F(WalDialog, ScaleAndOverrideKindOfLengthFields) {
  // A scale of 2 with kind 0 sets the scale and no override. Stored values stay unscaled: a typed
  // 1 inch is 1000 / 2 = 500, and 500 is shown as 1.00.
  WalSetScaleAll(table_.get(), 2.0, 0);
  // The inch and pica fields take the scale; the hundredths field does not.
  EXPECT_EQ(table_[107]->c, 2);
  EXPECT_EQ(table_[111]->c, 2);
  EXPECT_EQ(table_[115]->c, 0);
  Type(104, "1");
  EXPECT_EQ(WalGetValue(dialog_, 104, table_.get()), 500) << "typed values are divided";
  WalSetValue(dialog_, 104, table_.get(), 500);
  EXPECT_EQ(Text(104), " 1.00") << "shown values multiplied";
  WalSetScaleAll(table_.get(), 0, UNIT_MILLIMETRE);  // the scale stays, the kind is overridden
  WalSetValue(dialog_, 104, table_.get(), 500);
  // The scale of 2 still applies: 500 becomes 1000, one inch, shown as 25.40 mm. The override
  // affects the display, while the field's own kind remains inches.
  EXPECT_EQ(Text(104), " 25.40");
  EXPECT_EQ(WalGetUnitKind(104, table_.get()), UNIT_INCH);
  EXPECT_STREQ(WalFormatValue(1000, UNIT_INCH, 0), " 1.00") << "the settings end with the field";
}

TEST_F(WalDialog, FieldOrderPutsTheCompanionsAfterTheField) {
  HWND first = GetDlgItem(dialog_, 100);
  WalSetFieldOrder(dialog_, 108, table_.get(), first);
  // The order among sibling windows is also the Tab order, so the four controls must follow the
  // given window directly and in id order.
  HWND w = GetWindow(first, GW_HWNDNEXT);
  for (int id : {108, 109, 110, 111}) {
    EXPECT_EQ(GetDlgCtrlID(w), id);
    w = GetWindow(w, GW_HWNDNEXT);
  }
}

// A table kept as a resource drives the dialog of the same number.
TEST_F(WalDialog, ATableFromTheResourceLibrary) {
  HGLOBAL handle = nullptr;
  void* table = nullptr;
  ASSERT_TRUE(WalLoadTableResource(RtResourceInstance(), 0x5541, &handle, &table));
  HWND dialog = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(0x5541), nullptr, ValuesProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WalInitControls(dialog, table, TRUE));
  char text[32];
  GetDlgItemTextA(dialog, 202, text, sizeof text);
  EXPECT_STREQ(text, "millimetres");
  SetDlgItemTextA(dialog, 200, "12.5");
  // ValuesProc works on the fixture's table, which has no id 200, so the change is passed to the
  // loaded table here. Without it the field would not count as modified.
  WalOnCommand(dialog, MAKEWPARAM(200, EN_CHANGE), table, 0);
  int v = 0;
  EXPECT_TRUE(WalGetValueEx(dialog, 200, table, &v));
  EXPECT_EQ(v, 492);  // 12.5 mm in thousandths of an inch
  SetDlgItemTextA(dialog, 200, "26");  // 1023 is above the maximum
  WalOnCommand(dialog, MAKEWPARAM(200, EN_CHANGE), table, 0);
  // This read is silent, so the one box counted below comes from WalValidateAll.
  EXPECT_FALSE(WalGetValueEx(dialog, 200, table, &v));
  EXPECT_FALSE(WalValidateAll(dialog, table));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Width");
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Please enter a value between 0.00 and 25.40 millimetres.");
  DestroyWindow(dialog);
  // The table is used until the dialog is gone, so it is released last.
  WalFreeTable(handle);
}

TEST_F(WalDialog, UnitControlsTakeAKind) {
  WalSetValue(dialog_, 106, table_.get(), 30);  // outside 0-22: inches
  EXPECT_EQ(WalGetValue(dialog_, 106, table_.get()), UNIT_INCH);
  EXPECT_EQ(Text(106), "inches");
  WalSetValue(dialog_, 110, table_.get(), UNIT_POINT);
  EXPECT_EQ(Text(110), "points");
  // An abbreviation text changes its unit when its owner says so.
  table_[110]->type = WAL_UNIT_ABBREV;
  WalSetValue(dialog_, 110, table_.get(), UNIT_INCH);
  EXPECT_EQ(Text(110), "in");
  WalSetValue(dialog_, 108, table_.get(), 2000);
  EXPECT_EQ(Text(108), " 2.00");
  // ValuesProc passes 0 as the new kind, so the call is made directly. The field is shown again
  // from its stored value: 2000 is 2 inches, or 50.80 mm.
  WalOnCommand(dialog_, MAKEWPARAM(110, 0), table_.get(), UNIT_MILLIMETRE);
  EXPECT_EQ(Text(110), "mm");
  EXPECT_EQ(Text(108), " 50.80");
  EXPECT_EQ(WalGetValue(dialog_, 107, table_.get()), 0) << "a label has no value";
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
