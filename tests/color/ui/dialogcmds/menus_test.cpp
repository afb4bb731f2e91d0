// The colour dialog's menus and commands: the options menu by mode with its
// check marks, greyed items, the blend grid's palette limit, adding and
// swapping colours, the ink search, deleting and saving palette entries,
// drops on the corner pickers and the grid's corners.
#include <gtest/gtest.h>

#include <string>

#include "color/palfile.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/menu.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

// The menu as lines: "id text" for items (with " [x]" when checked and
// " [g]" when greyed), "-" for separators, "> title" for submenus followed
// by their items indented.
void Describe(HMENU menu, std::vector<std::string>* out, const std::string& indent = "") {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[80] = "";
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    // Submenus are taken before the flags are looked at: for them GetMenuState puts the item count
    // in the high byte, so the grid's eleven sizes give 0x0B00, which contains MF_SEPARATOR,
    // 0x0800.
    if (HMENU sub = GetSubMenu(menu, i)) {
      out->push_back(indent + "> " + text);
      Describe(sub, out, indent + "  ");
      continue;
    }
    if (state & MF_SEPARATOR) {
      out->push_back(indent + "-");
      continue;
    }
    std::string line = indent + std::to_string(GetMenuItemID(menu, i)) + " " + text;
    if (state & MF_CHECKED) line += " [x]";
    if (state & MF_GRAYED) line += " [g]";
    out->push_back(line);
  }
}

std::string T(int id) { return RtLoadString(UINT(id)); }

class MenuTest : public DialogTest {
 protected:
  // Selects one of the modes 53 to 55. CheckRadioButton sends no notification, so the click is
  // sent by hand; the dialog acts on that message.
  static void Group(int radio) {
    CheckRadioButton(Dialog(), 53, 55, radio);
    SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED), 0);
  }
  // Hides DialogTest::Combo, which reads an item's text; this one selects an item. CB_SETCURSEL
  // sends no CBN_SELCHANGE, so the notification follows by hand.
  static void Combo(int index) {
    SendDlgItemMessageA(Dialog(), CDG_COMBO, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(CDG_COMBO, CBN_SELCHANGE), 0);
  }
  static std::vector<std::string> Options(BOOL help = FALSE) {
    CDGBuildOptionsMenu(State(), help);
    std::vector<std::string> lines;
    Describe(State()->optionsMenu, &lines);
    return lines;
  }
};

TEST_F(MenuTest, TheOptionsMenuFollowsTheMode) {
  ColourRecord colour = RgbRec(1, 2, 3);
  std::vector<std::string> grid, paint, strip, cube;
  Edit(&colour, {[&] {
                   // The cube is what the dialog opens on here. Combo(1) picks the second mixer of
                   // group 55, so it has to follow Group(55).
                   cube = Options();
                   Group(55);  // the blend grid
                   grid = Options();
                   Combo(1);  // the paint mixer
                   paint = Options();
                   Group(54);
                   strip = Options(TRUE);
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(cube, (std::vector<std::string>{"132 " + T(14632), "111 " + T(14633), "112 " + T(14609)}));
  std::vector<std::string> expectedGrid = {"132 " + T(14632), "131 " + T(14653), "111 " + T(14633), "112 " + T(14609), "-",
                                           "> " + T(14647)};
  // A grid of n by n has the command id 132 + n: 3x3 is 135 and 12x12 is 144, while 25x25 breaks
  // the pattern by taking the next id, 145. The checked 9x9 is 141.
  for (int n = 3; n <= 12; ++n)
    expectedGrid.push_back("  " + std::to_string(132 + n) + " " + std::to_string(n) + "x" + std::to_string(n) +
                           (n == 9 ? " [x]" : ""));
  expectedGrid.push_back("  145 25x25");
  expectedGrid.push_back("> " + T(14638));
  expectedGrid.push_back("  123 " + T(14639));
  expectedGrid.push_back("  124 " + T(14640) + " [x]");
  expectedGrid.push_back("  125 " + T(14641));
  EXPECT_EQ(grid, expectedGrid);
  std::vector<std::string> expectedPaint = {"132 " + T(14632), "111 " + T(14633), "112 " + T(14609), "-",
                                            "> " + T(14634), "  128 " + T(14635), "  129 " + T(14636) + " [x]",
                                            "  130 " + T(14637), "> " + T(14397), "  153 " + T(14398) + " [x]",
                                            "  154 " + T(14399), "  155 " + T(14400), "> " + T(14638),
                                            "  123 " + T(14639), "  124 " + T(14640) + " [x]", "  125 " + T(14641),
                                            "-", "120 " + T(14642), "121 " + T(14643), "122 " + T(14644)};
  EXPECT_EQ(paint, expectedPaint);
  EXPECT_EQ(strip, (std::vector<std::string>{"132 " + T(14632), "111 " + T(14633), "112 " + T(14609), "-",
                                             "127 " + T(14645), "126 " + T(14646), "-", "113 " + T(14655)}));
}

// Greying follows the name in the dialog's state: a stored name cannot be added again, and a name
// that is not in the palette cannot be deleted. The colour stays the same throughout.
TEST_F(MenuTest, StoredColoursAndTheScreenItemAreGreyedAsTheyShouldBe) {
  FillCustom(0);
  ColourRecord colour = RgbRec(40, 50, 60);
  ASSERT_GE(PalAppendEntry(Ui(), &colour, "Mine"), 0);
  UINT addStored = 0, addFree = 0, screenHere = 0, deleteStored = 0, deleteFree = 0;
  Edit(&colour, {[&] {
                   ColourDialogState* s = State();
                   SetDlgItemTextA(Dialog(), CDG_NAME, "Mine");
                   lstrcpynA(s->name, "Mine", sizeof s->name);
                   CDGBuildOptionsMenu(s, FALSE);
                   CDGEnableMenu(s, s->optionsMenu, TRUE);
                   addStored = GetMenuState(s->optionsMenu, CDM_ADDCOLOUR, MF_BYCOMMAND);
                   HMENU palette = GetSubMenu(s->paletteMenu, 0);
                   CDGEnableMenu(s, palette, FALSE);
                   deleteStored = GetMenuState(palette, CDM_DELETE, MF_BYCOMMAND);
                   // Only the state's copy of the name changes, not the field's text. The same
                   // menus go through CDGEnableMenu again, so it has to clear the greying of an
                   // item as well as set it.
                   lstrcpynA(s->name, "Other", sizeof s->name);
                   CDGEnableMenu(s, s->optionsMenu, TRUE);
                   addFree = GetMenuState(s->optionsMenu, CDM_ADDCOLOUR, MF_BYCOMMAND);
                   CDGEnableMenu(s, palette, FALSE);
                   deleteFree = GetMenuState(palette, CDM_DELETE, MF_BYCOMMAND);
                   Group(54);
                   // The menu has to be rebuilt after the change of mode, since its items differ
                   // from mode to mode.
                   CDGBuildOptionsMenu(s, FALSE);
                   CDGEnableMenu(s, s->optionsMenu, TRUE);
                   screenHere = GetMenuState(s->optionsMenu, CDM_SCREEN, MF_BYCOMMAND);
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_TRUE(addStored & MF_GRAYED);
  // GetMenuState returns -1, with every bit set, for an item that is not in the menu, so an
  // expected clear bit also proves that the item is there.
  EXPECT_FALSE(addFree & MF_GRAYED);
  EXPECT_FALSE(deleteStored & MF_GRAYED);
  EXPECT_TRUE(deleteFree & MF_GRAYED);
  EXPECT_TRUE(screenHere & MF_GRAYED);  // the RGB palette, no screen record

  // The spot inks with a screen record enable it.
  ASSERT_TRUE(PalBuildInkPalette(Ui()));
  ColourRecord ink{};
  ASSERT_TRUE(PalGetEntry(Ui(), PAL_TYPE_SPOT, 0, &ink, nullptr, 0));
  ink.paletteType = PAL_TYPE_SPOT;
  // A zeroed record is enough: what counts is that Edit passes a screen pointer rather than null.
  ScreenSpec screen{};
  UINT screenInk = 0;
  Edit(&ink, {[&] {
                CDGBuildOptionsMenu(State(), FALSE);
                CDGEnableMenu(State(), State()->optionsMenu, TRUE);
                screenInk = GetMenuState(State()->optionsMenu, CDM_SCREEN, MF_BYCOMMAND);
              },
              [] { Command(IDCANCEL); }},
       &screen);
  EXPECT_FALSE(screenInk & MF_GRAYED);
}

TEST_F(MenuTest, AFullPaletteRefusesTheGridAndAsksBeforeAddingAColour) {
  FillCustom(3000);
  ColourRecord colour = RgbRec(1, 2, 250);
  std::string refused;
  std::string asked;
  int countAfterNo = -1;
  Edit(&colour, {[&] {
                   Group(55);
                   SendMessageA(Dialog(), WM_COMMAND, CDM_GRIDFIRST, 0);  // 3 x 3
                   HeadlessClearMessageBoxes();
                   SendMessageA(Dialog(), WM_COMMAND, CDM_ADDGRID, 0);
                   if (!HeadlessMessageBoxes().empty()) refused = HeadlessMessageBoxes()[0].text;
                   // These go straight into the palette, past the dialog's own commands, and bring
                   // the count to 3006. At that count adding one more colour asks first.
                   for (int i = 0; i < 6; ++i) {
                     ColourRecord c = RgbRec(i, 99, 99);
                     PalAppendEntry(Ui(), &c, "");
                   }
                   HeadlessClearMessageBoxes();
                   HeadlessQueueMessageBoxAnswer(IDNO);
                   SendMessageA(Dialog(), WM_COMMAND, CDM_ADDCOLOUR, 0);
                   if (!HeadlessMessageBoxes().empty()) asked = HeadlessMessageBoxes()[0].text;
                   countAfterNo = Ui()->custom.count;
                 },
                 [] { Command(IDCANCEL); }});
  char expected[300];
  RtFormatChecked(expected, sizeof expected, RtLoadString(14492), "%d", "d", 3);
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(asked, T(14491));
  EXPECT_EQ(countAfterNo, 3006);
}

TEST_F(MenuTest, AddingAndSwappingColours) {
  FillCustom(1);
  ColourRecord colour = RgbRec(30, 60, 90);
  int added = -1;
  ColourRecord working{}, reference{};
  Edit(&colour, {[&] {
                   SetDlgItemTextA(Dialog(), CDG_NAME, "Teal");
                   SendMessageA(Dialog(), WM_COMMAND, CDM_ADDCOLOUR, 0);
                   added = Ui()->custom.count;
                   // Field 20 is red, which is stored in c[2]. Before the swap the working colour
                   // has red 200 and the reference 30; afterwards the two have changed places.
                   Type(20, 200);
                   SendMessageA(Dialog(), WM_COMMAND, CDM_SWAP, 0);
                 },
                 [&] {
                   // The colour area reports the new colour with a posted notice.
                   working = *State()->working;
                   reference = State()->reference;
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(added, 2);
  EXPECT_EQ(working.c[2], 30);
  EXPECT_EQ(reference.c[2], 200);
}

// Calls CDGFindInkByText without opening a dialog: owner_ serves as the dialog window, and the
// state has only the members set in Search, the rest being zero. Search returns the index of the
// entry found, or -5, the value handed in for no match.
class InkSearchTest : public DialogTest {
 protected:
  // The shared palette (an RGB palette, type 7) holds the names.
  int Search(const std::vector<const char*>& names, const char* text) {
    PaletteContext* c = Ui();
    EXPECT_TRUE(PalNewBlock(&c->shared, 16));
    c->shared.type = 7;
    PaletteEntry* e = PalLockEntries(c, 7);
    for (size_t i = 0; i < names.size(); ++i) {
      e[i].colour = RgbRec(int(i), 0, 0);
      lstrcpynA(e[i].name, names[i], kPalNameBytes);
    }
    c->shared.count = int(names.size());
    // The search text is read from a child control with the id CDG_FIND, so an edit control with
    // that id is placed in the owner window.
    HWND edit = CreateWindowExA(0, "EDIT", text, WS_CHILD, 0, 0, 50, 12, owner_, HMENU(INT_PTR(CDG_FIND)), nullptr,
                                nullptr);
    ColourRecord working = RgbRec(0, 0, 0);
    working.paletteType = 7;
    ColourDialogState s{};
    s.dialog = owner_;
    s.working = &working;
    s.context = c;
    int found = CDGFindInkByText(&s, CDG_FIND, -5);
    // The owner window lasts through all the cases; a control left behind would share its id with
    // the next case's control.
    DestroyWindow(edit);
    return found;
  }
};

// "12" passes over "112 CV" for the whole number in "12 CV", but takes "112 CV" when nothing
// better is there. A dash in a name is ignored only while the typed text has none: "warmred" finds
// "Warm-Red", yet "warm-red" does not find "WarmRed". Empty text finds nothing.
TEST_F(InkSearchTest, DigitsPreferAWholeNumberAndLettersIgnoreCaseAndDashes) {
  struct Case {
    std::vector<const char*> names;
    const char* text;
    int found;
  } cases[] = {
      {{"112 CV", "12 CV"}, "12", 1},
      {{"112 CV"}, "12", 0},
      {{"Cool Grey", "Warm-Red"}, "warmred", 1},
      {{"WarmRed", "Warm-Red"}, "warm-red", 1},
      {{"WarmRed"}, "warm-red", -5},
      {{"Blue"}, "", -5},
  };
  for (const Case& k : cases) EXPECT_EQ(Search(k.names, k.text), k.found) << k.text << " " << k.names.size();
}

TEST_F(MenuTest, DeletingAColourAsksAndAnEmptiedPaletteTellsTheOwner) {
  FillCustom(0);
  ColourRecord colour = RgbRec(10, 10, 10);
  ASSERT_GE(PalAppendEntry(Ui(), &colour, "Only"), 0);
  std::string asked;
  UINT type = 0;
  int kept = -1;
  Edit(&colour, {[&] {
                   HeadlessClearMessageBoxes();
                   SendMessageA(Dialog(), WM_COMMAND, CDM_DELETE, 0);  // No is the default
                   asked = HeadlessMessageBoxes().empty() ? "" : HeadlessMessageBoxes()[0].text;
                   type = HeadlessMessageBoxes().empty() ? 0 : HeadlessMessageBoxes()[0].type;
                   kept = Ui()->custom.count;
                   // The second request is answered Yes. The notes are cleared before it, so no
                   // earlier message can satisfy the check at the end.
                   HeadlessQueueMessageBoxAnswer(IDYES);
                   DialogNotes().clear();
                   SendMessageA(Dialog(), WM_COMMAND, CDM_DELETE, 0);
                 },
                 [] { Command(IDCANCEL); }});
  char expected[300];
  RtFormatChecked(expected, sizeof expected, RtLoadString(14429), "%s", "s", "Only");
  EXPECT_EQ(asked, expected);
  // The default is the second button, No in a yes/no box, so pressing Enter alone deletes nothing.
  EXPECT_EQ(type & MB_DEFMASK, UINT(MB_DEFBUTTON2));
  EXPECT_EQ(kept, 1);
  EXPECT_FALSE(Notes(kClrDlgPaletteEmptied).empty());
}

TEST_F(MenuTest, SavingUnderTheDefaultNameAsksForANameInAnyCase) {
  struct Case {
    const char* name;
    bool written;
  } cases[] = {{"PALMEROS.CPL", false}, {"Palmeros.cpl", false}, {"mine.cpl", true}};
  for (const Case& k : cases) {
    std::string path = dir().file(k.name);
    // A file left by an earlier case would look like a successful save: the first two names differ
    // only in case.
    DeleteFileA(path.c_str());
    ColourRecord colour = RgbRec(1, 1, 1);
    HWND colourDialog = nullptr;
    bool asked = false;
    Edit(&colour, {[&] {
                     colourDialog = Dialog();
                     lstrcpynA(Ui()->custom.fileName, path.c_str(), kPalFileNameBytes);
                     SendMessageA(Dialog(), WM_COMMAND, CDM_SAVE, 0);
                   },
                   [&] {
                     // Runs inside the save dialog's loop when it came.
                     if (GetActiveWindow() != colourDialog) {
                       asked = true;
                       // Cancelling writes no file and lets the CDM_SAVE call in the step before
                       // return.
                       SendMessageA(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
                     }
                   },
                   [] { Command(IDCANCEL); }});
    EXPECT_EQ(asked, !k.written) << k.name;
    EXPECT_EQ(GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, k.written) << k.name;
  }
}

TEST_F(MenuTest, TheCornerPickersSitAtTheGridCornersAndTakeDrops) {
  ColourRecord colour = RgbRec(250, 10, 10);
  RECT grid{}, corners[4]{};
  ColourRecord corner2{}, picker2{}, dropped{};
  Edit(&colour, {[&] {
                   Group(55);
                   HWND d = Dialog();
                   GetWindowRect(GetDlgItem(d, CDG_AREA), &grid);
                   // The pickers come in the order top left, top right, bottom left, bottom right.
                   for (int i = 0; i < 4; ++i) GetWindowRect(GetDlgItem(d, CDG_CORNER1 + i), &corners[i]);
                   RECT r = corners[1];
                   // The dialog's working colour is what the drop is expected to deliver, so it is
                   // copied before the message is sent.
                   dropped = *State()->working;
                   // The point is in screen coordinates, two pixels inside the top right picker;
                   // the message itself carries no colour.
                   SendMessageA(d, CCM_DROPCOLOUR, WPARAM(r.left + 2), LPARAM(r.top + 2));
                   // The area counts its corners from 1 and the control ids count from offset 0,
                   // so corner 2 is the picker at CDG_CORNER1 + 1.
                   SendDlgItemMessageA(d, CDG_AREA, CCM_GETCORNER, 2, reinterpret_cast<LPARAM>(&corner2));
                   ClrUiGetPickerColour(d, CDG_CORNER1 + 1, &picker2);
                 },
                 [] { Command(IDCANCEL); }});
  // The pickers touch the grid square's corners from outside.
  EXPECT_EQ(corners[0].right, grid.left);
  EXPECT_EQ(corners[2].right, grid.left);
  EXPECT_EQ(corners[0].bottom, grid.top);
  EXPECT_EQ(corners[1].bottom, grid.top);
  EXPECT_EQ(corners[1].left, corners[3].left);
  EXPECT_EQ(corners[2].top, corners[3].top);
  // The gap between the pickers is as wide as it is high, so the grid is square; the check after
  // it rules out a collapsed grid, where both would be zero.
  EXPECT_EQ(corners[1].left - corners[0].right, corners[2].top - corners[0].bottom);
  EXPECT_GT(corners[1].left - corners[0].right, 50);
  ColourRecord red{};
  // The grid may hold the corner in its mixing model, so the dropped colour is converted to that
  // model first; the picker keeps it unchanged.
  ClrConvert(&red, corner2.model, &dropped);
  EXPECT_TRUE(ClrEqual(&corner2, &red));
  EXPECT_TRUE(ClrEqual(&picker2, &dropped));
}

}  // namespace
}  // namespace clruitest

namespace clruitest {
namespace {

// The edited colour is RGB, so finding CMYK after a visit to group 53 shows that the choice was
// remembered and not taken from the colour again.
TEST_F(MenuTest, TheMixersKeepTheMixingModelLastChosen) {
  ColourRecord colour = RgbRec(10, 200, 30);
  int before = -1, after = -1;
  std::string label;
  Edit(&colour, {[&] {
                   Group(55);
                   SendMessageA(Dialog(), WM_COMMAND, CDM_MIXCMYK, 0);
                   before = int(SendDlgItemMessageA(Dialog(), CDG_AREA, CCM_GETMIXMODEL, 0, 0));
                   Group(53);
                   Group(55);
                   after = int(SendDlgItemMessageA(Dialog(), CDG_AREA, CCM_GETMIXMODEL, 0, 0));
                   char text[80] = "";
                   GetDlgItemTextA(Dialog(), 27, text, sizeof text);
                   label = text;
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(before, CLR_MODEL_CMYK);
  EXPECT_EQ(after, CLR_MODEL_CMYK);
  EXPECT_EQ(label, T(14380));
}

}  // namespace
}  // namespace clruitest
