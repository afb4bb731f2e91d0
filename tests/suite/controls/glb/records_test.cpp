// The graphic list box's class, records and private messages: registration
// counts, new items' cells and radio holders, disabled cells, labels and
// text cells, style bits, bad indexes and keys, and cells an item lacks.
#include <cstring>
#include <string>

#include "platform/mfc/wnd.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "suite/controls/glbctl.h"
#include "suite/ui/settings.h"
#include "tests/suite/controls/glb/glbfix.h"

namespace {

// A bitmap strip of the resource library: 60 x 15.
constexpr UINT kStrip = 21548;

using GlbRecords = GlbTest;

// Items get cells only for the columns that exist when they are added, so a test that reads cell
// values calls this before its first GLBM_ADDITEM. A failed ASSERT here leaves only this helper,
// and the calling test goes on without the columns.
void ThreeColumns(HWND list, int radioKey = 2) {
  const int keys[] = {1, 2, 3};
  ASSERT_TRUE(GlbSetLeftColumns(list, keys, 3, kStrip));
  // A radioKey of 0 leaves all three as plain columns; otherwise the message answers 1 once the
  // key's column is a radio column.
  if (radioKey) ASSERT_EQ(SendMessageA(list, GLBM_SETCOLUMNRADIO, WPARAM(radioKey), 0), 1);
}

// Answers -1 when the item, the key or the item's cell for that key does not exist, so -1 can be
// told apart from an empty cell, which is 0.
LRESULT Value(HWND list, int key, int index) { return SendMessageA(list, GLBM_GETCELLVALUE, WPARAM(key), index); }

// The fixture already holds one registration. The extra GlbRegister therefore answers 1 instead of
// a new atom, and the matching GlbUnregister succeeds while the class stays registered for the
// fixture's windows.
TEST_F(GlbRecords, TheClassCountsItsUsers) {
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(WLibGetResourceHandle(), GLB_CLASS, &wc));
  // A second user: the class is there and ours.
  EXPECT_EQ(GlbRegister(), 1);
  EXPECT_TRUE(GlbUnregister());
  EXPECT_TRUE(GetClassInfoA(WLibGetResourceHandle(), GLB_CLASS, &wc));
  // The template's windows became graphic list boxes with their style bits.
  ASSERT_NE(WGraphicListBox::FromWindow(single), nullptr);
  // GLBM_GETSTYLE answers the list's own GLBS bits, not the window style, which is read further
  // down with GetWindowLongA.
  EXPECT_EQ(SendMessageA(single, GLBM_GETSTYLE, 0, 0), GLBS_EDITLABELS | GLBS_GRIDLINES | GLBS_DRAGREORDER);
  EXPECT_EQ(SendMessageA(single, GLBM_GETITEMHEIGHT, 0, 0), 14);
  RECT r{};
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("a"));
  SendMessageA(single, LB_GETITEMRECT, 0, LPARAM(&r));
  // The reported item height must also be the height the list box lays its rows out with, since
  // hit tests and clicks in these tests count in rows of 14 pixels.
  EXPECT_EQ(r.bottom - r.top, 14);
  const DWORD style = DWORD(GetWindowLongA(single, GWL_STYLE));
  EXPECT_TRUE(style & LBS_OWNERDRAWFIXED);
  EXPECT_TRUE(style & LBS_NOTIFY);
  // Without GLBS_MULTIPLESEL among the template's bits the underlying list box must stay a single
  // selection one.
  EXPECT_FALSE(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  EXPECT_TRUE(GetWindowLongA(single, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The dialog is a valid window but no graphic list box, so the lookup gives null and the
  // functions built on a window handle refuse it instead of treating it as a list.
  EXPECT_EQ(WGraphicListBox::FromWindow(dialog), nullptr);
  EXPECT_FALSE(GlbSetLeftColumns(dialog, nullptr, 0, kStrip));
}

// Counts from the fixture's one registration: 1, then 2 after GlbRegister, 1 after the first
// GlbUnregister with the class still there, and 0 after the second, when the class goes.
TEST_F(GlbRecords, UnregisteringTakesAsManyCallsAsRegistering) {
  // Windows does not unregister a class that still has windows, so the lists must be gone before
  // the count reaches zero. The handle is cleared because it no longer names a window.
  DestroyWindow(dialog);
  dialog = nullptr;
  EXPECT_EQ(GlbRegister(), 1);  // two users now
  GlbUnregister();
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(WLibGetResourceHandle(), GLB_CLASS, &wc));
  GlbUnregister();
  EXPECT_FALSE(GetClassInfoA(WLibGetResourceHandle(), GLB_CLASS, &wc));
  // A class of that name that is not ours answers 0.
  WNDCLASSA foreign{};
  // Same name and same module as the real class, but with another window procedure, which is what
  // tells a foreign class from ours.
  foreign.lpfnWndProc = DefWindowProcA;
  foreign.hInstance = WLibGetResourceHandle();
  foreign.lpszClassName = GLB_CLASS;
  ASSERT_NE(RegisterClassA(&foreign), 0);
  EXPECT_EQ(GlbRegister(), 0);
  // The name must be free again after this, or the registration below could not create the class
  // anew.
  GlbUnregister();
  EXPECT_FALSE(GetClassInfoA(WLibGetResourceHandle(), GLB_CLASS, &wc));
  // Atoms of registered window classes are far above 1, so an answer above 1 means that the class
  // was created here, while 1 would mean it was already present and ours.
  ASSERT_GT(GlbRegister(), 1);  // a real atom, for the fixture's own last call
}

// A plain dialog handle is not enough as a parent: the first call fails, and the same dialog is
// accepted once a CWnd is attached to it.
TEST_F(GlbRecords, GlbCreateNeedsAParentWithAWindowObject) {
  EXPECT_EQ(GlbCreate(dialog, 0, 0, 100, 80, 200, 0), nullptr);
  CWnd host;
  ASSERT_TRUE(host.SubclassWindow(dialog));
  HWND list = GlbCreate(dialog, 0, 0, 100, 80, 200, GLBS_MULTIPLESEL | GLBS_SWATCH);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetDlgCtrlID(list), 200);
  EXPECT_EQ(SendMessageA(list, GLBM_GETSTYLE, 0, 0), GLBS_MULTIPLESEL | GLBS_SWATCH);
  // The selection mode has to be given to the list box when it is created, so GLBS_MULTIPLESEL
  // must arrive there as LBS_MULTIPLESEL.
  EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LBS_MULTIPLESEL);
  HWND tall = GlbCreateSized(dialog, 0, 0, 100, 80, 201, 0, 20);
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(SendMessageA(tall, GLBM_GETITEMHEIGHT, 0, 0), 20);
  // The swatch height may be as large as the item height but no larger: with rows of 20 it starts
  // at 12, 21 is refused with 0, and 20 is taken with 1.
  EXPECT_EQ(SendMessageA(tall, GLBM_GETSWATCHHEIGHT, 0, 0), 12);
  EXPECT_EQ(SendMessageA(tall, GLBM_SETSWATCHHEIGHT, 21, 0), 0);
  EXPECT_EQ(SendMessageA(tall, GLBM_SETSWATCHHEIGHT, 20, 0), 1);
  DestroyWindow(list);
  DestroyWindow(tall);
  // The host must let go of the dialog before it leaves scope, so that the dialog gets its former
  // window procedure back and outlives the object.
  host.UnsubclassWindow();
}

// Plain columns start at 1 in each new item. The radio column allows one holder at most, so with
// three items it reads 1, 0, 0.
TEST_F(GlbRecords, NewItemsAreEnabledAndSetExceptInRadioColumns) {
  ThreeColumns(single);
  for (const char* label : {"first", "second", "third"}) SendMessageA(single, GLBM_ADDITEM, 0, LPARAM(label));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Value(single, 1, i), 1) << i;
    EXPECT_EQ(Value(single, 3, i), 1) << i;
    EXPECT_EQ(Value(single, 2, i), i == 0 ? 1 : 0) << "only the first item of an empty list holds the radio column";
    for (int key : {1, 2, 3}) EXPECT_EQ(SendMessageA(single, GLBM_GETCELLENABLED, WPARAM(key), i), 1);
  }
  // Holder changes: by value, then by toggling; 0 leaves no holder.
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLVALUE, Cell(2, 2), 1), 1);
  // The holder moves from item 0 to item 2 by the value 1, then to item 1 by the toggle. Setting
  // the new holder clears the old one, so no message has to be sent for the item that loses it.
  EXPECT_EQ(Value(single, 2, 0), 0);
  EXPECT_EQ(Value(single, 2, 2), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_TOGGLECELL, Cell(2, 1), 0), 1);
  EXPECT_EQ(Value(single, 2, 1), 1);
  EXPECT_EQ(Value(single, 2, 2), 0);
  // Clearing the holder hands the column to no other item, so a radio column may stand without any
  // holder.
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLVALUE, Cell(2, 1), 0), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Value(single, 2, i), 0) << i;
  // After emptying the list the next item holds it again.
  SendMessageA(single, GLBM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOUNT, 0, 0), 0);
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("again"));
  EXPECT_EQ(Value(single, 2, 0), 1);
}

// The enabled flag does not bar messages: a program can still change a disabled cell by toggling
// it or by setting its value, and both answer 1.
TEST_F(GlbRecords, MessagesChangeDisabledCells) {
  ThreeColumns(single);
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("a"));
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("b"));
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLENABLED, Cell(1, 0), 0), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLENABLED, Cell(2, 1), 0), 1);
  // The getters take the key in wParam and the index in lParam. The setters need lParam for the
  // new value, so Cell packs key and index together into wParam.
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLENABLED, 1, 0), 0);
  EXPECT_EQ(SendMessageA(single, GLBM_TOGGLECELL, Cell(1, 0), 0), 1);
  EXPECT_EQ(Value(single, 1, 0), 0);
  // A cell keeps the number it is given; 7 is not cut down to 1.
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLVALUE, Cell(1, 0), 7), 1);
  EXPECT_EQ(Value(single, 1, 0), 7);
  // The radio rule holds for a disabled cell too: item 1 takes the column although its cell is
  // disabled, and item 0 loses it.
  EXPECT_EQ(SendMessageA(single, GLBM_TOGGLECELL, Cell(2, 1), 0), 1);
  EXPECT_EQ(Value(single, 2, 1), 1);
  EXPECT_EQ(Value(single, 2, 0), 0);
}

// One message with arguments that the list must refuse, and the answer it must give.
struct BadCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  // The value 1234 is replaced by the address of the test's buffer, which is not yet known when
  // the table is built.
  LPARAM lParam;
  // The failure answer depends on the message: here it is -1 or 0, but a refused GLBM_DELETEITEM
  // answers the number of items left, which is 1 with the single item of this test.
  LRESULT result;
};

class GlbBadArguments : public GlbTest, public ::testing::WithParamInterface<BadCase> {};

// A refused message must leave no trace, so label, cells and item count are read again after each
// case.
TEST_P(GlbBadArguments, AnswerTheirFailureAndChangeNothing) {
  ThreeColumns(single);
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("only"));
  char buf[64] = {};
  const BadCase& c = GetParam();
  LPARAM lParam = c.lParam == 1234 ? LPARAM(buf) : c.lParam;
  EXPECT_EQ(SendMessageA(single, c.message, c.wParam, lParam), c.result) << c.name;
  EXPECT_EQ(Label(single, 0), "only");
  // The only item is also the first of an empty list, so it holds radio column 2 and reads 1 there
  // as in the plain columns.
  for (int key : {1, 2, 3}) EXPECT_EQ(Value(single, key, 0), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOUNT, 0, 0), 1);
}

// 1234 stands for a buffer of the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlbBadArguments,
    ::testing::Values(BadCase{"ToggleBadIndex", GLBM_TOGGLECELL, MAKEWPARAM(1, 1), 0, -1},
                      BadCase{"ToggleNoKey", GLBM_TOGGLECELL, MAKEWPARAM(9, 0), 0, -1},
                      BadCase{"SetValueBadIndex", GLBM_SETCELLVALUE, MAKEWPARAM(1, 5), 0, -1},
                      BadCase{"SetValueNoKey", GLBM_SETCELLVALUE, MAKEWPARAM(0, 0), 0, -1},
                      BadCase{"SetEnabledNoKey", GLBM_SETCELLENABLED, MAKEWPARAM(4, 0), 0, -1},
                      BadCase{"GetValueBadIndex", GLBM_GETCELLVALUE, 1, -1, -1},
                      BadCase{"GetEnabledNoKey", GLBM_GETCELLENABLED, 8, 0, -1},
                      BadCase{"RadioNoKey", GLBM_SETCOLUMNRADIO, 8, 0, 0},
                      BadCase{"WidthNoKey", GLBM_GETCOLUMNWIDTH, 8, 0, -1},
                      BadCase{"SeparatorNoKey", GLBM_SETCOLUMNSEPARATOR, 8, 1, 0},
                      BadCase{"GetLabelBad", GLBM_GETLABEL, 1, 1234, -1},
                      BadCase{"LabelLengthBad", GLBM_GETLABELLENGTH, 3, 0, -1},
                      BadCase{"SetLabelBad", GLBM_SETLABEL, 1, LPARAM("x"), 0},
                      BadCase{"SwatchDataBad", GLBM_SETSWATCHDATA, MAKEWPARAM(1, 2), LPARAM("xy"), 0},
                      BadCase{"GetSwatchBad", GLBM_GETSWATCHDATA, 2, 1234, -1},
                      BadCase{"SwatchLengthBad", GLBM_GETSWATCHDATALENGTH, 2, 0, -1},
                      BadCase{"ItemValueBad", GLBM_SETITEMVALUE, 2, 5, -1},
                      BadCase{"GetItemValueBad", GLBM_GETITEMVALUE, 2, 0, -1},
                      BadCase{"TextCellNoColumns", GLBM_SETTEXTCELL, MAKEWPARAM(0, 0), LPARAM("t"), 0},
                      BadCase{"GetTextCellNoColumns", GLBM_GETTEXTCELL, MAKEWPARAM(0, 3), 1234, -1},
                      BadCase{"TextLengthBadIndex", GLBM_GETTEXTCELLLENGTH, 4, 0, -1},
                      BadCase{"EditBad", GLBM_EDITLABEL, 3, 0, 0},
                      BadCase{"DeleteBad", GLBM_DELETEITEM, 3, 0, 1},
                      BadCase{"Reserved", 0x411, 0, 0, 0}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A label is cut to 32 characters both when the item is added and when the label is set. A text
// cell is not cut: its buffer grows in steps of 33 characters, the closing null included.
TEST_F(GlbRecords, LabelsKeep32CharactersAndTextCellsGrowBy33) {
  const int widths[] = {30, 40};
  ASSERT_TRUE(GlbSetTextColumns(single, 2, widths, nullptr));
  const std::string forty(40, 'L');
  ASSERT_EQ(SendMessageA(single, GLBM_ADDITEM, 0, LPARAM(forty.c_str())), 0);
  EXPECT_EQ(Label(single, 0), forty.substr(0, 32));
  EXPECT_EQ(SendMessageA(single, GLBM_GETLABELLENGTH, 0, 0), 32);
  EXPECT_EQ(SendMessageA(single, GLBM_SETLABEL, 0, LPARAM(forty.c_str())), 1);
  EXPECT_EQ(Label(single, 0), forty.substr(0, 32));

  WGraphicListBox* glb = WGraphicListBox::FromWindow(single);
  ASSERT_NE(glb, nullptr);
  // With no default texts given, a new item's text cell has no buffer at all, and its length is -1
  // rather than the 0 of an empty text.
  EXPECT_EQ(glb->TextCellCapacity(0, 1), 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETTEXTCELLLENGTH, 0, 1), -1);  // never had a text
  struct {
    size_t length;
    int capacity;
  } steps[] = {{32, 33}, {33, 66}, {5, 66}, {66, 99}};
  for (const auto& s : steps) {
    const std::string text(s.length, 'T');
    ASSERT_EQ(SendMessageA(single, GLBM_SETTEXTCELL, MAKEWPARAM(0, 1), LPARAM(text.c_str())), 1);
    EXPECT_EQ(glb->TextCellCapacity(0, 1), s.capacity) << s.length;
    char buf[128] = {};
    // The item and the text column share wParam because lParam carries the buffer. The length
    // message has no buffer and takes the column in lParam.
    EXPECT_EQ(SendMessageA(single, GLBM_GETTEXTCELL, MAKEWPARAM(0, 1), LPARAM(buf)), LRESULT(s.length));
    EXPECT_EQ(std::string(buf), text);
    EXPECT_EQ(SendMessageA(single, GLBM_GETTEXTCELLLENGTH, 0, 1), LRESULT(s.length));
  }
  // A text column outside the defined ones touches nothing.
  EXPECT_EQ(SendMessageA(single, GLBM_SETTEXTCELL, MAKEWPARAM(0, 2), LPARAM("x")), 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETTEXTCELLLENGTH, 0, 2), -1);
}

// Defaults go through the same buffer sizes as texts set later: "mm" needs 2 + 1 and gets 33,
// while 34 characters need 35 and get 66.
TEST_F(GlbRecords, TextColumnDefaultsAreCopiedIntoNewItems) {
  const int widths[] = {30, 40};
  const std::string long34(34, 'd');
  const char* defaults[] = {"mm", long34.c_str()};
  ASSERT_TRUE(GlbSetTextColumns(single, 2, widths, defaults));
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("row"));
  WGraphicListBox* glb = WGraphicListBox::FromWindow(single);
  CString text;
  EXPECT_EQ(glb->GetTextCell(0, 0, text), 2);
  EXPECT_STREQ(static_cast<LPCSTR>(text), "mm");
  EXPECT_EQ(glb->TextCellCapacity(0, 0), 33);
  EXPECT_EQ(glb->TextCellCapacity(0, 1), 66);
  EXPECT_EQ(SendMessageA(single, GLBM_GETTEXTCELLLENGTH, 0, 1), 34);
}

TEST_F(GlbRecords, SelectionStyleBitsCannotBeRemoved) {
  EXPECT_EQ(SendMessageA(multi, GLBM_GETSTYLE, 0, 0), GLBS_MULTIPLESEL | GLBS_GRIDLINES);
  // A style of 0 asks for all bits to go, but only GLBS_GRIDLINES does. The list box cannot leave
  // its selection mode after creation, so the reported bit stays true to it.
  EXPECT_EQ(SendMessageA(multi, GLBM_SETSTYLE, 0, 0), 0);
  EXPECT_EQ(SendMessageA(multi, GLBM_GETSTYLE, 0, 0), GLBS_MULTIPLESEL);
  EXPECT_TRUE(GetWindowLongA(multi, GWL_STYLE) & LBS_MULTIPLESEL);
  // Added afterwards, the bits are only reported: the list box keeps its
  // single selection.
  SendMessageA(single, GLBM_SETSTYLE, GLBS_MULTIPLESEL | GLBS_SWATCH, 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETSTYLE, 0, 0), GLBS_MULTIPLESEL | GLBS_SWATCH);
  EXPECT_FALSE(GetWindowLongA(single, GWL_STYLE) & LBS_MULTIPLESEL);
}

TEST_F(GlbRecords, SelectionMessagesOfAMultipleSelectionList) {
  const char* labels[] = {"a", "b", "c", "d", "e"};
  // The array of labels goes in wParam and the number of labels in lParam.
  ASSERT_EQ(SendMessageA(multi, GLBM_ADDITEMS, WPARAM(labels), 5), 1);
  EXPECT_EQ(SendMessageA(multi, GLBM_GETSELCOUNT, 0, 0), 1);  // item 0, as a click would
  EXPECT_EQ(SendMessageA(multi, GLBM_GETCARETINDEX, 0, 0), 0);
  // Both ends of the range count. The selection goes from {0} to {0, 1, 2, 3}, which is 4 items,
  // and taking 2 and 3 away leaves {0, 1}.
  SendMessageA(multi, GLBM_SELITEMRANGE, TRUE, MAKELPARAM(1, 3));
  EXPECT_EQ(SendMessageA(multi, GLBM_GETSELCOUNT, 0, 0), 4);
  SendMessageA(multi, GLBM_SELITEMRANGE, FALSE, MAKELPARAM(2, 3));
  int items[8] = {};
  // wParam is the room in the array, and the answer is how many indexes were written.
  ASSERT_EQ(SendMessageA(multi, GLBM_GETSELITEMS, 8, LPARAM(items)), 2);
  EXPECT_EQ(items[0], 0);
  EXPECT_EQ(items[1], 1);
  SendMessageA(multi, GLBM_SETSEL, 4, TRUE);
  EXPECT_GT(SendMessageA(multi, GLBM_GETSEL, 4, 0), 0);
  SendMessageA(multi, GLBM_SETANCHORINDEX, 3, 0);
  EXPECT_EQ(SendMessageA(multi, GLBM_GETANCHORINDEX, 0, 0), 3);
  SendMessageA(multi, GLBM_SETCARETINDEX, 2, 0);
  EXPECT_EQ(SendMessageA(multi, GLBM_GETCARETINDEX, 0, 0), 2);
  // The hit test: rows of 14 pixels from the top item.
  EXPECT_EQ(SendMessageA(multi, GLBM_HITTEST, MAKEWPARAM(50, 14 * 3 + 2), 0), 3);
  // Five rows fill the pixels 0 to 69, so 70 is the first one below the last item and hits
  // nothing; 44 above lies in row 3, which starts at 42.
  EXPECT_EQ(SendMessageA(multi, GLBM_HITTEST, MAKEWPARAM(50, 14 * 5), 0), -1);
}

TEST_F(GlbRecords, ItemsAndSwatchDataRoundTrip) {
  const char* labels[] = {"one", "two", "three"};
  EXPECT_EQ(SendMessageA(single, GLBM_ADDITEMS, WPARAM(labels), 3), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCURSEL, 0, 0), 0);
  // WM_COMMAND (id, LBN_SELCHANGE) for the selection of item 0.
  ASSERT_FALSE(GlbHost::Get().commands.empty());
  EXPECT_EQ(GlbHost::Get().commands.back().first, MAKEWPARAM(100, LBN_SELCHANGE));
  EXPECT_EQ(SendMessageA(single, GLBM_INSERTITEM, 1, LPARAM("between")), 1);
  EXPECT_EQ(Label(single, 1), "between");
  // Deleting answers the number of items left: one, between, two and three become between, two and
  // three.
  EXPECT_EQ(SendMessageA(single, GLBM_DELETEITEM, 0, 0), 3);
  EXPECT_EQ(Label(single, 0), "between");
  const unsigned char rgb[3] = {10, 20, 30};
  // The low word is the item and the high word the number of bytes. Reading back passes no size,
  // so the receiving buffer must have room for what GLBM_GETSWATCHDATALENGTH answers.
  EXPECT_EQ(SendMessageA(single, GLBM_SETSWATCHDATA, MAKEWPARAM(2, 3), LPARAM(rgb)), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETSWATCHDATALENGTH, 2, 0), 3);
  unsigned char back[3] = {};
  EXPECT_EQ(SendMessageA(single, GLBM_GETSWATCHDATA, 2, LPARAM(back)), 1);
  EXPECT_EQ(std::memcmp(back, rgb, 3), 0);
  EXPECT_EQ(SendMessageA(single, GLBM_SETITEMVALUE, 1, 77), 1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETITEMVALUE, 1, 0), 77);
  // New items can be edited until the flag is taken away.
  EXPECT_EQ(SendMessageA(single, GLBM_GETEDITABLE, 1, 0), 1);
  SendMessageA(single, GLBM_SETEDITABLE, 1, 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETEDITABLE, 1, 0), 0);
  // Everything goes, columns included.
  ThreeColumns(single);
  EXPECT_EQ(SendMessageA(single, GLBM_RESETALL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOUNT, 0, 0), 0);
  // A width of -1 means that the key is unknown, so the columns went with the items.
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 1, 0), -1);
}

// Columns defined after items exist: the older items have no cell there.
TEST_F(GlbRecords, ACellAnItemLacksAnswersMinusOne) {
  const int keys[] = {1};
  ASSERT_TRUE(GlbSetLeftColumns(single, keys, 1, kStrip));
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("old"));
  // With 0 for the bitmap the list asks its owner for the pictures, which the painting check below
  // relies on.
  ASSERT_TRUE(GlbAddRightColumn(single, 9, 0, 15));
  SendMessageA(single, GLBM_ADDITEM, 0, LPARAM("new"));
  // Item 0 exists and key 9 exists, yet the pair has no cell. Reading, setting, toggling and
  // enabling all answer -1, the same as for a bad index.
  EXPECT_EQ(Value(single, 9, 0), -1);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCELLENABLED, 9, 0), -1);
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLVALUE, Cell(9, 0), 1), -1);
  EXPECT_EQ(SendMessageA(single, GLBM_TOGGLECELL, Cell(9, 0), 0), -1);
  EXPECT_EQ(SendMessageA(single, GLBM_SETCELLENABLED, Cell(9, 0), 0), -1);
  EXPECT_EQ(Value(single, 9, 1), 1);
  EXPECT_EQ(Value(single, 1, 0), 1);
  // Painting asks the owner for the new column's bitmap of the new item only.
  GlbHost::Get().ownerBitmap = TwoPictures();
  RedrawWindow(single, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // Without this the loop below would pass on an empty list of requests.
  ASSERT_FALSE(GlbHost::Get().bitmapAsks.empty());
  for (const auto& ask : GlbHost::Get().bitmapAsks) {
    EXPECT_EQ(ask.first, 1);
    EXPECT_EQ(ask.second, 9);
  }
  // A click on the missing cell changes and tells nothing.
  RECT c{};
  GetClientRect(single, &c);
  // The right column ends at the client edge, so 5 pixels inside it is within its 15. Row 0 covers
  // y 0 to 13, and 14 + 5 falls in row 1.
  Click(single, c.right - 5, 5);
  EXPECT_TRUE(Codes().empty());
  Click(single, c.right - 5, 14 + 5);
  // The second click does toggle the cell from 1 to 0, which proves that the first one was aimed
  // at the column and not beside it.
  EXPECT_EQ(Value(single, 9, 1), 0);
}

TEST_F(GlbRecords, ColumnWidthsAndSourcePositions) {
  const int keys[] = {4, 5};
  const int widths[] = {15, 16};
  ASSERT_TRUE(GlbSetLeftColumnsSized(single, keys, 2, kStrip, widths));
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 4, 0), 15);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 5, 0), 16);
  // A bitmap the library lacks refuses the definition and keeps the old one.
  const int other[] = {6};
  EXPECT_FALSE(GlbSetLeftColumns(single, other, 1, 0x7FFE));
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 4, 0), 15);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 6, 0), -1);
  const UINT bitmaps[] = {0, 0x7FFE};
  // This form takes one bitmap per column. The missing bitmap is refused, while 0 is accepted
  // because it names none in the library.
  EXPECT_FALSE(GlbSetLeftColumnsEach(single, other, 1, &bitmaps[1], widths));
  EXPECT_TRUE(GlbSetLeftColumnsEach(single, other, 1, &bitmaps[0], widths));
  // A definition that succeeds replaces the whole set of left columns: key 6 has the first width,
  // 15, and key 4 is gone.
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 6, 0), 15);
  EXPECT_EQ(SendMessageA(single, GLBM_GETCOLUMNWIDTH, 4, 0), -1);
}

}  // namespace
