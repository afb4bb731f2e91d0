// The custom imposition dialog and the N-up layout editor: what each edit
// does to the job, the preview's pixels, the saved impositions and named
// layouts in halvoprn.ini, names refused, and Cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "printman/pmimpose.h"
#include "printman/pmini.h"
#include "printman/pmnamed.h"
#include "printman/ui/layoutedit.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/pvhooks.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/rtstring.h"
#include "tests/printman/ui/pmuifix.h"

// Cells compare by page position and rotation.
bool operator==(const PlCustomCell& a, const PlCustomCell& b) {
  // The vector comparisons below rest on this operator. It stands outside the unnamed namespace so
  // that the standard library's comparison finds it through the argument's own namespace.
  return a.position == b.position && a.rotation == b.rotation;
}

namespace {

// Lengths in the job are counted in 254000 units to the inch: 2159000 is 8.5 in and 2540 is a
// hundredth of an inch.
constexpr int kInch = 254000;

// Paints a window's content through a paint function into a 32-bit bitmap
// of the window's size and keeps the pixels.
class Pixels {
 public:
  // The picture is a snapshot taken once, here. A test that wants to see the effect of an edit has
  // to make a new object after the edit.
  Pixels(HWND window, void (*paint)(HWND, HDC)) {
    RECT r;
    GetClientRect(window, &r);
    // A client rectangle starts at 0, 0, so right and bottom are the width and the height.
    width_ = r.right;
    height_ = r.bottom;
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width_;
    // A negative height makes the bitmap top-down, with its first row at the top.
    bi.bmiHeader.biHeight = -height_;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    paint(window, dc_);
  }
  ~Pixels() {
    // The bitmap must be out of the DC before it can be deleted, so the object selected at first
    // goes back in.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // Pixels of the colour inside the rectangle.
  int Count(const RECT& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == colour;
    return n;
  }
  // GetPixel gives CLR_INVALID outside the bitmap, which would count here as another colour, so
  // the rectangle has to lie within the picture.
  int CountOther(const RECT& r, COLORREF colour) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) != colour;
    return n;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_ = 0, height_ = 0;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string IniValue(const char* section, const char* key) {
  // Large enough for the longest list the tests save: 1024 back cells with positions 1025 to 2048
  // take five characters each with their commas, 5120 in all. A missing key reads as an empty
  // string.
  std::vector<char> buffer(64 * 1024);
  GetPrivateProfileStringA(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), PmGetIniPath());
  return buffer.data();
}

// Runs both editors through gPmPreviewHooks on a job with a known paper and page size, from which
// the expected gaps, margins and scales below are worked out. The helpers change a control and
// then send the notification, since the Win32 calls that set a state or a selection do not notify
// the dialog themselves.
class LayoutsTest : public PrintUiTest {
 protected:
  void SetUp() override {
    PrintUiTest::SetUp();
    // Kept before LayoutEditorsConnect changes the global hooks; TearDown puts them back so that
    // later tests do not inherit them.
    saved_ = gPmPreviewHooks;
    LayoutEditorsConnect();
    // Physical and printable sizes are equal, so no unprintable border enters the expected
    // numbers.
    job_->physicalWidth = job_->printableWidth = 2159000;    // 8.5 in
    job_->physicalHeight = job_->printableHeight = 2794000;  // 11 in
    job_->pageRect = PsRect{-381000, 508000, 381000, -508000};  // 3 x 4 in
    job_->layoutKind = 1;
    job_->rows = job_->columns = 1;
    ASSERT_NE(PrnFields(job_), nullptr);
  }
  void TearDown() override {
    gPmPreviewHooks = saved_;
    PrintUiTest::TearDown();
  }

  // A custom imposition record of the job with positions 1, 2, ... and
  // every other cell turned.
  void GiveCustom(int columns, int rows, bool twoSided) {
    // The job owns its record, so the old one is freed before the pointer is replaced.
    CustomLayoutFree(job_->customLayout);
    CustomLayout* c = CustomLayoutCreate();
    c->columns = columns;
    c->rows = rows;
    c->twoSided = twoSided ? 1 : 0;
    // The two gaps differ, so a mix-up of the horizontal and the vertical one would show.
    c->gapX = 2540;
    c->gapY = 5080;
    int cells = columns * rows;
    c->front = static_cast<PlCustomCell*>(std::calloc(cells, sizeof(PlCustomCell)));
    // A 2 by 2 grid gets positions 1, 2, 3, 4 with rotations 0, 180, 0, 180.
    for (int i = 0; i < cells; ++i) c->front[i] = PlCustomCell{i + 1, i % 2 ? 180 : 0};
    if (twoSided) {
      c->back = static_cast<PlCustomCell*>(std::calloc(cells, sizeof(PlCustomCell)));
      // Back positions go on after the front ones, and every third cell is turned instead of every
      // second, so the sides cannot be confused. In a 3 by 2 grid the back holds 7 to 12, with 7
      // and 10 turned.
      for (int i = 0; i < cells; ++i) c->back[i] = PlCustomCell{cells + i + 1, i % 3 ? 0 : 180};
    }
    job_->customLayout = c;
  }
  static std::vector<PlCustomCell> CellsOf(const PlCustomCell* cells, int count) {
    // A side without cells becomes an empty vector, so a missing back equals only another missing
    // back, never a back of empty cells.
    return cells ? std::vector<PlCustomCell>(cells, cells + count) : std::vector<PlCustomCell>{};
  }
  // Lengths are passed with kind -1, which keeps them in the job's own units: 635000 in the job
  // reads back as 635000. Counts and positions use UNIT_INTEGER.
  static void Commit(HWND d, int id, double value, UNIT_KIND kind) {
    NbxSetValue(d, id, value, kind);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, NBXN_COMMIT), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  static void Toggle(HWND d, int id) {
    // CheckDlgButton changes the box without telling the dialog; the click that follows makes the
    // dialog act on the new state.
    CheckDlgButton(d, id, IsDlgButtonChecked(d, id) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    Click(d, id);
  }
  static void Choose(HWND d, int id, int index) {
    // CB_SETCURSEL does not send CBN_SELCHANGE, so the next line sends it as a user's choice
    // would.
    SendDlgItemMessageA(d, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  // Clicks the centre of a cell of the custom imposition preview.
  static void ClickCell(HWND d, int column, int row) {
    HWND preview = GetDlgItem(d, 1051);
    Pixels layout(preview, CustomLayoutPaintTo);  // lays the grid out
    // The rectangle comes from the latest painting. Painting again for each click keeps it right
    // after an edit has changed the grid.
    RECT r = CustomLayoutCellRect(column, row);
    SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // The name dialog's steps: the name typed, then OK.
  static DialogScript::Step Name(const char* name) {
    // Only the pointer is captured, so the text has to stay alive until the dialogs have run.
    return [name](HWND n) {
      SetDlgItemTextA(n, 1048, name);
      Click(n, IDOK);
    };
  }
  INT_PTR RunCustom() { return gPmPreviewHooks.runCustomImposition(nullptr, job_); }
  INT_PTR RunEditor() { return gPmPreviewHooks.runLayoutEditor(nullptr, job_); }

  PmPreviewHooks saved_{};
};

// ---- Custom imposition ----------------------------------------------------

TEST_F(LayoutsTest, ChangingColumnsOrRowsEmptiesEveryCellOnBothSides) {
  // Every case starts from a full 2 by 2 grid on two sides; 1065 sets the columns and 1067 the
  // rows. The last case commits the column count the grid already has, and the cells are emptied
  // all the same.
  struct Case {
    int id;
    int value;
    int columns, rows;
  } cases[] = {{1065, 3, 3, 2}, {1067, 4, 2, 4}, {1065, 2, 2, 2}};
  for (const Case& c : cases) {
    GiveCustom(2, 2, true);
    Steps({[&](HWND d) {
      Commit(d, c.id, c.value, UNIT_INTEGER);
      // The highest position is the number of cells on both sides: 3 columns by 2 rows allow 12.
      EXPECT_EQ(NbxGetMax(d, 1084, UNIT_INTEGER), 2.0 * c.columns * c.rows) << c.id;
      Click(d, IDOK);
    }});
    ASSERT_EQ(RunCustom(), IDOK);
    const CustomLayout* l = job_->customLayout;
    ASSERT_EQ(l->columns, c.columns);
    ASSERT_EQ(l->rows, c.rows);
    std::vector<PlCustomCell> empty(c.columns * c.rows, PlCustomCell{PL_EMPTY, 0});
    EXPECT_EQ(CellsOf(l->front, c.columns * c.rows), empty) << c.id << " " << c.value;
    EXPECT_EQ(CellsOf(l->back, c.columns * c.rows), empty) << c.id << " " << c.value;
  }
}

TEST_F(LayoutsTest, PagePositionZeroEmptiesTheCellAndThePreviewShowsNoNumber) {
  GiveCustom(2, 2, false);
  // Cells are stored row by row: column 1, row 1 of a grid two columns wide is 1 * 2 + 1 = 3.
  job_->customLayout->front[3] = PlCustomCell{PL_EMPTY, 0};
  Steps({[&](HWND d) {
    HWND preview = GetDlgItem(d, 1051);
    // The position and rotation boxes act on the selected cell, so it has to be selected before
    // the edits below.
    ClickCell(d, 1, 1);
    EXPECT_EQ(CustomLayoutSelectedCell().x, 1);
    EXPECT_EQ(CustomLayoutSelectedCell().y, 1);
    // The number sits in the middle of the cell; the marker at its corner.
    auto middle = [] {
      RECT r = CustomLayoutCellRect(1, 1);
      int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
      return RECT{cx - 12, cy - 10, cx + 12, cy + 10};
    };
    {
      // Each block paints afresh, because an earlier picture would not show the edit made since.
      Pixels empty(preview, CustomLayoutPaintTo);
      EXPECT_EQ(empty.CountOther(middle(), RGB(255, 255, 255)), 0);
    }
    Commit(d, 1084, 3, UNIT_INTEGER);
    EXPECT_EQ(job_->customLayout->front[3].position, 3);
    {
      Pixels numbered(preview, CustomLayoutPaintTo);
      // The pixels that are not white are the digit's.
      EXPECT_GT(numbered.CountOther(middle(), RGB(255, 255, 255)), 5);
    }
    // The box uses 0 for an empty cell while the record stores PL_EMPTY; the next two checks cover
    // both directions of that translation.
    Commit(d, 1084, 0, UNIT_INTEGER);
    EXPECT_EQ(job_->customLayout->front[3].position, PL_EMPTY);
    EXPECT_EQ(NbxGetValue(d, 1084, UNIT_INTEGER), 0.0);
    {
      Pixels cleared(preview, CustomLayoutPaintTo);
      EXPECT_EQ(cleared.CountOther(middle(), RGB(255, 255, 255)), 0);
    }
    // A rotation goes to the selected cell only.
    Choose(d, 1087, 1);
    // The rotation is stored although the cell is empty. Its left neighbour in the same row keeps
    // the 0 it started with.
    EXPECT_EQ(job_->customLayout->front[3].rotation, 180);
    EXPECT_EQ(job_->customLayout->front[2].rotation, 0);
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunCustom(), IDOK);
  EXPECT_EQ(job_->customLayout->front[0].position, 1);
}

TEST_F(LayoutsTest, TheCornerMarkerShowsEachCellsRotation) {
  GiveCustom(2, 1, false);  // cell 0 upright, cell 1 turned
  Steps({[&](HWND d) {
    // Painted before the rectangles are asked for, since the painting lays out the cells.
    Pixels px(GetDlgItem(d, 1051), CustomLayoutPaintTo);
    for (int column = 0; column < 2; ++column) {
      RECT cell = CustomLayoutCellRect(column, 0);
      // The 9 x 9 marker sits 6 pixels inside the top-right corner; its
      // arrow head is at the top when upright, at the bottom when turned.
      int right = cell.right - 6, top = cell.top + 6;
      // Only the amount of black is compared, not the arrow's shape. The marker's rows 0 to 3 are
      // set against rows 5 to 8; the middle row is left out so that both halves are equally high.
      int upper = px.Count(RECT{right - 9, top, right, top + 4}, RGB(0, 0, 0));
      int lower = px.Count(RECT{right - 9, top + 5, right, top + 9}, RGB(0, 0, 0));
      if (column == 0)
        EXPECT_GT(upper, lower);
      else
        EXPECT_LT(upper, lower);
    }
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunCustom(), IDOK);
}

TEST_F(LayoutsTest, AClickBetweenCellsOrOutsideTheGridSelectsNothing) {
  GiveCustom(2, 2, false);
  // A gap of a full inch is wide enough in the reduced preview for the point one pixel right of
  // the cell's edge to fall into it.
  job_->customLayout->gapX = kInch;
  Steps({[&](HWND d) {
    HWND preview = GetDlgItem(d, 1051);
    ClickCell(d, 0, 0);
    ASSERT_EQ(CustomLayoutSelectedCell().x, 0);
    RECT r = CustomLayoutCellRect(0, 0);
    SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));  // in the frame
    EXPECT_EQ(CustomLayoutSelectedCell().x, -1);
    // The cell is selected again; otherwise the selection would still be -1 from the first miss
    // and the click in the gap would prove nothing.
    ClickCell(d, 0, 0);
    SendMessageA(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right + 1, (r.top + r.bottom) / 2));  // the gap
    EXPECT_EQ(CustomLayoutSelectedCell().x, -1);
    // Without a selection the position box changes no cell.
    Commit(d, 1084, 2, UNIT_INTEGER);
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunCustom(), IDOK);
  // These are the cells GiveCustom made; had the commit reached a cell, its position would now be
  // 2.
  EXPECT_EQ(CellsOf(job_->customLayout->front, 4),
            (std::vector<PlCustomCell>{{1, 0}, {2, 180}, {3, 0}, {4, 180}}));
}

TEST_F(LayoutsTest, TwoSidedOffAndOnGivesEmptyBackCells) {
  GiveCustom(3, 2, true);
  Steps({[&](HWND d) {
    EXPECT_TRUE(Checked(d, 1071));
    EXPECT_TRUE(Enabled(d, 1069));
    Toggle(d, 1071);
    EXPECT_EQ(job_->customLayout->twoSided, 0);
    // Switching to one side drops the back cells at once, so switching on again cannot bring 7 to
    // 12 back and starts with empty cells.
    EXPECT_EQ(job_->customLayout->back, nullptr);
    EXPECT_FALSE(Enabled(d, 1069));
    // Six cells on one side allow positions up to 6; the second side doubles that to 12.
    EXPECT_EQ(NbxGetMax(d, 1084, UNIT_INTEGER), 6.0);
    Toggle(d, 1071);
    EXPECT_TRUE(Enabled(d, 1069));
    EXPECT_EQ(NbxGetMax(d, 1084, UNIT_INTEGER), 12.0);
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunCustom(), IDOK);
  EXPECT_EQ(job_->customLayout->twoSided, 1);
  EXPECT_EQ(CellsOf(job_->customLayout->back, 6), std::vector<PlCustomCell>(6, PlCustomCell{PL_EMPTY, 0}));
  EXPECT_EQ(CellsOf(job_->customLayout->front, 6)[5], (PlCustomCell{6, 180}));
}

TEST_F(LayoutsTest, ASavedImpositionsListsEndWithACommaAndLoadBackToTheSameCells) {
  struct Case {
    int columns, rows;
    bool twoSided;
  } cases[] = {{2, 3, false}, {3, 2, true}, {32, 32, true}};
  // The grids of unequal sides would show rows and columns read in the wrong order; the 32 by 32
  // one makes lists of 1024 values on each side.
  for (const Case& c : cases) {
    GiveCustom(c.columns, c.rows, c.twoSided);
    job_->layoutKind = 1;  // no saved imposition is loaded at the opening
    std::string name = "Grid " + std::to_string(c.columns) + "x" + std::to_string(c.rows);
    // Copies, because the save replaces what the job's record holds with what it reads back.
    std::vector<PlCustomCell> front = CellsOf(job_->customLayout->front, c.columns * c.rows);
    std::vector<PlCustomCell> back = CellsOf(job_->customLayout->back, c.columns * c.rows);
    Steps({[&](HWND d) { Click(d, 1081); }, Name(name.c_str()),
           [&](HWND d) {
             EXPECT_EQ(Text(d, 1080), name);
             Click(d, IDOK);
           }});
    ASSERT_EQ(RunCustom(), IDOK);
    EXPECT_EQ(job_->layoutKind, 4096);
    EXPECT_EQ(std::string(job_->textArea[0]), name);
    std::string section = "CustomImposition " + name;
    for (const char* key : {"FrontPages", "FrontRotations", "BackPages", "BackRotations"}) {
      std::string list = IniValue(section.c_str(), key);
      // Both back keys start with B, and for a one-sided imposition they read as empty.
      bool back = key[0] == 'B';
      if (back && !c.twoSided) {
        EXPECT_EQ(list, "") << key;
        continue;
      }
      // Stops here on an empty list, as back() on an empty string is undefined.
      ASSERT_FALSE(list.empty()) << key;
      EXPECT_EQ(list.back(), ',') << key;
    }
    // The job's own record is the one shown after the save, read back.
    EXPECT_EQ(CellsOf(job_->customLayout->front, c.columns * c.rows), front) << name;
    EXPECT_EQ(CellsOf(job_->customLayout->back, c.columns * c.rows), back) << name;

    // A fresh job has no cells of its own, so whatever it holds after the load came from the ini
    // file.
    PrintJob* other = PrintJobCreate();
    ASSERT_TRUE(gPmPreviewHooks.customLayoutLoad(other, name.c_str()));
    ASSERT_NE(other->customLayout, nullptr);
    EXPECT_EQ(other->customLayout->columns, c.columns);
    EXPECT_EQ(other->customLayout->rows, c.rows);
    EXPECT_EQ(other->customLayout->gapX, 2540);
    EXPECT_EQ(other->customLayout->gapY, 5080);
    EXPECT_EQ(CellsOf(other->customLayout->front, c.columns * c.rows), front) << name;
    EXPECT_EQ(CellsOf(other->customLayout->back, c.columns * c.rows), back) << name;
    PrintJobDestroy(other);
  }
  std::vector<std::string> names;
  gPmPreviewHooks.customLayoutComboFill(
      [](void* context, const char* n) { static_cast<std::vector<std::string>*>(context)->push_back(n); }, &names);
  // The names come in the order of saving. Sorted by characters, Grid 32x32 would stand before
  // Grid 3x2.
  EXPECT_EQ(names, (std::vector<std::string>{"Grid 2x3", "Grid 3x2", "Grid 32x32"}));
}

TEST_F(LayoutsTest, ValuesPastTheGridInASavedListAreIgnored) {
  const char* file = PmGetIniPath();
  // Written by hand, as the lists here are longer than the grid. Two columns and one row make two
  // cells, so only 2,1 and 180,0 are used and the cells become position 2 turned by 180 and
  // position 1 upright.
  WritePrivateProfileStringA("CustomImposition Long", "Columns", "2", file);
  WritePrivateProfileStringA("CustomImposition Long", "Rows", "1", file);
  WritePrivateProfileStringA("CustomImposition Long", "FrontPages", "2,1,7,8,9,", file);
  WritePrivateProfileStringA("CustomImposition Long", "FrontRotations", "180,0,180,", file);
  // The section was written as Long: names are found whatever their case.
  ASSERT_TRUE(gPmPreviewHooks.customLayoutLoad(job_, "long"));
  EXPECT_EQ(CellsOf(job_->customLayout->front, 2), (std::vector<PlCustomCell>{{2, 180}, {1, 0}}));
  EXPECT_FALSE(gPmPreviewHooks.customLayoutLoad(job_, "Missing"));
}

TEST_F(LayoutsTest, NamesThatAreEmptyOrHoldBracketsAreRefused) {
  // An empty name and a name with a bracket have different messages. The name becomes part of an
  // ini section header, which brackets delimit.
  struct Case {
    const char* name;
    UINT message;
  } cases[] = {{"", 13008}, {"Two [up]", 12679}, {"]", 12679}, {"a[", 12679}};
  for (const Case& c : cases) {
    GiveCustom(2, 1, false);
    // Cleared for each case, so that the last message box found below belongs to this name.
    HeadlessClearMessageBoxes();
    bool stayed = false;
    Steps({[&](HWND d) { Click(d, 1081); }, Name(c.name),
           [&](HWND n) {
             // The name dialog is still open after the message.
             stayed = GetDlgItem(n, 1048) != nullptr;
             Click(n, IDCANCEL);
           },
           [&](HWND d) { Click(d, IDCANCEL); }});
    RunCustom();
    EXPECT_TRUE(stayed) << c.name;
    ASSERT_FALSE(HeadlessMessageBoxes().empty()) << c.name;
    EXPECT_EQ(HeadlessMessageBoxes().back().text, RtLoadString(c.message)) << c.name;
    // A refused name does not reach the job either.
    EXPECT_EQ(job_->textArea[0][0], 0) << c.name;
  }
  std::string ini = FileText(PmGetIniPath());
  EXPECT_EQ(ini.find("CustomImposition"), std::string::npos);
  // The stores refuse such names too, writing nothing.
  EXPECT_FALSE(CustomLayoutSaveJob(job_, "x]y"));
  // NamedLayoutSave answers 0 for a refusal and 1 for a save. The comparison of the whole file
  // after it would show any write by either store.
  EXPECT_EQ(NamedLayoutSave(job_, "[x"), 0);
  EXPECT_EQ(FileText(PmGetIniPath()), ini);
}

TEST_F(LayoutsTest, ASavedNameIsReplacedOnlyAfterYes) {
  GiveCustom(2, 1, false);
  ASSERT_TRUE(CustomLayoutSaveJob(job_, "Pair"));
  GiveCustom(3, 1, false);
  // The answer is queued beforehand, because the question comes up while the dialogs are running.
  HeadlessQueueMessageBoxAnswer(IDNO);
  // PAIR differs from the saved Pair only in case and still counts as the same name. After No the
  // next step is back in the imposition dialog, and the stored entry keeps its two columns.
  Steps({[&](HWND d) { Click(d, 1081); }, Name("PAIR"), [&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(RunCustom(), IDOK);
  EXPECT_EQ(IniValue("CustomImposition Pair", "Columns"), "2");
  EXPECT_EQ(job_->layoutKind, 4096);
  EXPECT_STREQ(job_->textArea[0], "Pair");
  GiveCustom(3, 1, false);
  // Without this the opening would load the saved two-column Pair over the new three-column
  // record, and the save would have nothing different to write.
  job_->layoutKind = 1;
  HeadlessQueueMessageBoxAnswer(IDYES);
  Steps({[&](HWND d) { Click(d, 1081); }, Name("Pair"), [&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(RunCustom(), IDOK);
  EXPECT_EQ(IniValue("CustomImposition Pair", "Columns"), "3");
}

TEST_F(LayoutsTest, CancelPutsTheRecordTheCellsAndTheNameBack) {
  GiveCustom(2, 2, true);
  job_->layoutKind = 4096;
  std::snprintf(job_->textArea[0], 31, "Before");
  // The block's address is kept as well as copies of its cells: Cancel has to leave the job with
  // this very record, filled as before.
  CustomLayout* record = job_->customLayout;
  std::vector<PlCustomCell> front = CellsOf(record->front, 4), back = CellsOf(record->back, 4);
  Steps({[&](HWND d) {
    Commit(d, 1065, 5, UNIT_INTEGER);
    Commit(d, 1062, 2 * kInch, -1);
    Toggle(d, 1071);
    // The grid has five columns by now; ClickCell paints it first and so hits the cell where it
    // currently lies.
    ClickCell(d, 0, 0);
    Commit(d, 1084, 2, UNIT_INTEGER);
    Click(d, 1081);
  },
         Name("During"), [&](HWND d) {
           // Saving has already renamed the job's imposition, so Cancel has a name to put back
           // too.
           EXPECT_STREQ(job_->textArea[0], "During");
           Click(d, IDCANCEL);
         }});
  ASSERT_EQ(RunCustom(), IDCANCEL);
  // Asserted first, since the checks below read through the old pointer.
  ASSERT_EQ(job_->customLayout, record);
  EXPECT_EQ(record->columns, 2);
  EXPECT_EQ(record->rows, 2);
  EXPECT_EQ(record->twoSided, 1);
  EXPECT_EQ(record->gapX, 2540);
  EXPECT_EQ(CellsOf(record->front, 4), front);
  EXPECT_EQ(CellsOf(record->back, 4), back);
  EXPECT_STREQ(job_->textArea[0], "Before");
  EXPECT_EQ(job_->layoutKind, 4096);
}

TEST_F(LayoutsTest, AJobWithoutARecordGetsOneOnOkAndNoneAfterCancel) {
  ASSERT_EQ(job_->customLayout, nullptr);
  // Opening and cancelling must not leave behind a record made only for the dialog.
  Steps({[&](HWND d) { Click(d, IDCANCEL); }});
  ASSERT_EQ(RunCustom(), IDCANCEL);
  EXPECT_EQ(job_->customLayout, nullptr);
  Steps({[&](HWND d) {
    Commit(d, 1067, 2, UNIT_INTEGER);
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunCustom(), IDOK);
  ASSERT_NE(job_->customLayout, nullptr);
  EXPECT_EQ(job_->customLayout->rows, 2);
  // The fixture starts with kind 1; OK turns it into 4096, the kind of a custom imposition.
  EXPECT_EQ(job_->layoutKind, 4096);
}

// ---- N-up layout editor ---------------------------------------------------

TEST_F(LayoutsTest, AOneByOneGridDisablesTheGapControls) {
  // The cases run one after another on the same job, so the second also shows the controls coming
  // back after being disabled. A single row or column is enough to enable all three.
  struct Case {
    int rows, columns;
    bool enabled;
  } cases[] = {{1, 1, false}, {1, 2, true}, {3, 1, true}};
  for (const Case& c : cases) {
    Steps({[&](HWND d) {
      Commit(d, 1013, c.rows, UNIT_INTEGER);
      Commit(d, 1014, c.columns, UNIT_INTEGER);
      for (int id : {1010, 1011, 1012}) EXPECT_EQ(Enabled(d, id), c.enabled) << id << " " << c.rows << c.columns;
      Click(d, IDOK);
    }});
    ASSERT_EQ(RunEditor(), IDOK);
    EXPECT_EQ(job_->rows, c.rows);
    EXPECT_EQ(job_->columns, c.columns);
  }
}

TEST_F(LayoutsTest, AutomaticGapsSpreadTheCellsOverThePaper) {
  job_->rows = job_->columns = 2;
  job_->nupMargins = PsRect{0, 0, 0, 0};
  // An odd value of the user's own, easy to recognise when automatic gaps are switched off again.
  job_->gapX = job_->gapY = 12345;
  Steps({[&](HWND d) {
    EXPECT_TRUE(Enabled(d, 1011));
    Toggle(d, 1010);
    // Two pages of 3 in on 8.5 in of paper leave 2.5 in for the single gap across; two of 4 in on
    // 11 in leave 3 in down.
    EXPECT_EQ(job_->gapX, 635000);  // 2.5 in
    EXPECT_EQ(job_->gapY, 762000);  // 3 in
    EXPECT_EQ(NbxGetValue(d, 1011, -1), 635000.0);
    EXPECT_FALSE(Enabled(d, 1011));
    EXPECT_FALSE(Enabled(d, 1012));
    // A margin edit recomputes them.
    Commit(d, 1005, kInch / 2, -1);
    // The half inch of left margin comes out of the only gap across: 635000 - 127000 = 508000.
    EXPECT_EQ(job_->gapX, 635000 - kInch / 2);
    Toggle(d, 1010);
    // Switching off restores the gaps from before, not the last computed ones.
    EXPECT_EQ(job_->gapX, 12345);
    EXPECT_EQ(job_->gapY, 12345);
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunEditor(), IDOK);
  EXPECT_EQ(job_->layoutValue, 0);
}

TEST_F(LayoutsTest, EqualMarginsFollowLeftAndTopAndGiveTheOwnOnesBack) {
  Steps({[&](HWND d) {
    // Four different margins, so that each copied or restored value can be told apart: left 1 in,
    // right 2 in, top a quarter and bottom half an inch.
    Commit(d, 1005, kInch, -1);
    Commit(d, 1007, 2 * kInch, -1);
    Commit(d, 1006, kInch / 4, -1);
    Commit(d, 1008, kInch / 2, -1);
    Toggle(d, 1004);
    EXPECT_EQ(job_->nupMargins.right, kInch);
    EXPECT_EQ(job_->nupMargins.bottom, kInch / 4);
    EXPECT_EQ(NbxGetValue(d, 1007, -1), double(kInch));
    EXPECT_FALSE(Enabled(d, 1007));
    EXPECT_FALSE(Enabled(d, 1008));
    Commit(d, 1005, 3 * kInch, -1);
    // While the margins are equal, an edit on the left moves the right one as well.
    EXPECT_EQ(job_->nupMargins.right, 3 * kInch);
    Toggle(d, 1004);
    // Right and bottom return to the values they had before the box was checked, while left keeps
    // its later edit of 3 in.
    EXPECT_EQ(job_->nupMargins.right, 2 * kInch);
    EXPECT_EQ(job_->nupMargins.bottom, kInch / 2);
    EXPECT_TRUE(Enabled(d, 1007));
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunEditor(), IDOK);
  EXPECT_EQ(job_->nupMargins.left, 3 * kInch);
  EXPECT_EQ(job_->nupMargins.right, 2 * kInch);
}

TEST_F(LayoutsTest, AutomaticMarginsCentreTheGridAndGiveTheOwnOnesBack) {
  job_->rows = job_->columns = 2;
  job_->gapX = job_->gapY = 0;
  job_->nupMargins = PsRect{1000, 2000, 3000, 4000};
  Steps({[&](HWND d) {
    // Equal margins come first and turn right into 1000 and bottom into 2000. Automatic margins
    // then uncheck that box, which is why these values and not 3000 and 4000 come back at the end.
    Toggle(d, 1004);
    Toggle(d, 1031);
    EXPECT_FALSE(Checked(d, 1004));
    for (int id : {1004, 1005, 1006, 1007, 1008}) EXPECT_FALSE(Enabled(d, id)) << id;
    // 8.5 x 11 in paper, 2 x 2 pages of 3 x 4 in: 1.25 in and 1.5 in each side.
    EXPECT_EQ(job_->nupMargins.left, 317500);
    EXPECT_EQ(job_->nupMargins.right, 317500);
    EXPECT_EQ(job_->nupMargins.top, 381000);
    EXPECT_EQ(job_->nupMargins.bottom, 381000);
    // A gap edit centres again.
    Commit(d, 1011, kInch / 2, -1);
    // Half an inch more between the columns takes a quarter inch from each side: 317500 - 63500 =
    // 254000.
    EXPECT_EQ(job_->nupMargins.left, 317500 - kInch / 4);
    Toggle(d, 1031);
    EXPECT_EQ(job_->nupMargins.left, 1000);
    EXPECT_EQ(job_->nupMargins.right, 1000);  // as 1004 left them
    EXPECT_EQ(job_->nupMargins.bottom, 2000);
    // The right margin can be edited again because 1004 stays unchecked after the automatic
    // margins go off.
    EXPECT_TRUE(Enabled(d, 1007));
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunEditor(), IDOK);
  EXPECT_EQ(job_->autoNupMargins, 0);
}

// The fields a named layout stores, gathered so that one comparison covers them all. The defaulted
// operator compares member by member.
struct TenFields {
  int32_t rows, columns, gapX, gapY, left, right, top, bottom, repeat, label;
  bool operator==(const TenFields&) const = default;
};
TenFields FieldsOf(const PrintJob* j) {
  // The order has to follow the declaration: all ten have the same type, so the compiler would not
  // notice two of them swapped.
  return {j->rows, j->columns, j->gapX, j->gapY, j->nupMargins.left, j->nupMargins.right, j->nupMargins.top,
          j->nupMargins.bottom, j->nupRepeat, j->labelLayout};
}

TEST_F(LayoutsTest, ANamedLayoutSavedAndAppliedRestoresAllTenFields) {
  job_->rows = 3;
  job_->columns = 4;
  // Gaps and margins all differ, so a field saved under the wrong key would show up.
  job_->gapX = 11111;
  job_->gapY = 22222;
  job_->nupMargins = PsRect{30000, 40000, 50000, 60000};
  job_->nupRepeat = 1;
  job_->labelLayout = 1;
  TenFields saved = FieldsOf(job_);
  Steps({[&](HWND d) { Click(d, 1112); }, Name("Labels"),
         [&](HWND d) {
           EXPECT_EQ(Text(d, 1111), "Labels");
           EXPECT_TRUE(Enabled(d, 1111));
           Click(d, IDOK);
         }});
  ASSERT_EQ(RunEditor(), IDOK);
  // The layout's name goes to textArea[1]; textArea[0] holds the name of the custom imposition.
  EXPECT_STREQ(job_->textArea[1], "Labels");

  // Every field is changed from its saved value, so that a field the layout failed to restore
  // would be seen.
  job_->rows = job_->columns = 1;
  job_->gapX = job_->gapY = 0;
  job_->nupMargins = PsRect{1, 2, 3, 4};
  job_->nupRepeat = job_->labelLayout = 0;
  Steps({[&](HWND d) {
    Choose(d, 1111, 0);
    EXPECT_EQ(FieldsOf(job_), saved);
    EXPECT_EQ(NbxGetValue(d, 1013, UNIT_INTEGER), 3.0);
    // One unit of tolerance allows for rounding in the box; the job's own field was compared
    // exactly above.
    EXPECT_NEAR(NbxGetValue(d, 1008, -1), 60000.0, 1.0);
    EXPECT_TRUE(Checked(d, 1108));
    EXPECT_TRUE(Checked(d, 1109));
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunEditor(), IDOK);
  EXPECT_EQ(FieldsOf(job_), saved);

  PrintJob* other = PrintJobCreate();
  // Applied to a job that never had these values, and by a name in other letters' case.
  ASSERT_TRUE(gPmPreviewHooks.namedLayoutApply(other, "LABELS"));
  EXPECT_EQ(FieldsOf(other), saved);
  PrintJobDestroy(other);
  std::vector<std::string> names;
  EXPECT_EQ(gPmPreviewHooks.namedLayoutList(
                [](void* c, const char* n) { static_cast<std::vector<std::string>*>(c)->push_back(n); }, &names),
            1);
  EXPECT_EQ(names, std::vector<std::string>{"Labels"});
}

TEST_F(LayoutsTest, DeletingANamedLayoutAsksFirst) {
  ASSERT_EQ(NamedLayoutSave(job_, "Four"), 1);
  // The page's list starts with the default entry, so 1 stands for the first saved layout, which
  // the editor's own list has at index 0.
  PrnFields(job_)->gridIndex = 1;
  // The answers are used in the order queued: the first click on 1113 gets No and keeps the
  // layout, the second gets Yes.
  HeadlessQueueMessageBoxAnswer(IDNO);
  HeadlessQueueMessageBoxAnswer(IDYES);
  Steps({[&](HWND d) {
    EXPECT_EQ(Text(d, 1111), "Four");
    Click(d, 1113);
    EXPECT_TRUE(NamedLayoutExists("Four"));
    Click(d, 1113);
    EXPECT_FALSE(NamedLayoutExists("Four"));
    // Four was the only layout, so the list is now empty and disabled.
    EXPECT_FALSE(Enabled(d, 1111));
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunEditor(), IDOK);
  EXPECT_STREQ(job_->textArea[1], "");
}

TEST_F(LayoutsTest, CancelAfterManyEditsRestoresTheJobExactly) {
  ASSERT_EQ(NamedLayoutSave(job_, "One"), 1);
  job_->rows = 2;
  job_->columns = 3;
  job_->gapX = 1000;
  job_->gapY = 2000;
  job_->nupMargins = PsRect{100, 200, 300, 400};
  std::snprintf(job_->textArea[1], 31, "Grid");
  GiveCustom(2, 1, false);
  std::vector<unsigned char> before(sizeof(PrintJob));
  // A byte copy of the whole job, pointers included: Cancel has to leave the same blocks in place,
  // not equal copies of them.
  std::memcpy(before.data(), job_, sizeof(PrintJob));
  CustomLayout* replacement = nullptr;
  Steps({[&](HWND d) {
    // The edits are mixed on purpose: automatic gaps and margins each keep earlier values to give
    // back, and choosing a named layout in between overwrites the fields they work on.
    Commit(d, 1013, 5, UNIT_INTEGER);
    Commit(d, 1014, 1, UNIT_INTEGER);
    Commit(d, 1005, kInch, -1);
    Toggle(d, 1004);
    Toggle(d, 1010);
    Commit(d, 1006, kInch / 3, -1);
    Toggle(d, 1031);
    Toggle(d, 1108);
    Toggle(d, 1109);
    Choose(d, 1111, 0);
    Toggle(d, 1031);
    Commit(d, 1012, 7777, -1);
    // Shows that the edits really changed the job; without it the comparison after Cancel could
    // pass on a job nothing had touched.
    EXPECT_NE(std::memcmp(before.data(), job_, sizeof(PrintJob)), 0);
    Click(d, IDCANCEL);
  }});
  ASSERT_EQ(RunEditor(), IDCANCEL);
  EXPECT_EQ(std::memcmp(before.data(), job_, sizeof(PrintJob)), 0);

  // A block the job owns, replaced while the editor is open, stays the new
  // one: Cancel puts back only the edited fields.
  Steps({[&](HWND d) {
    Commit(d, 1013, 4, UNIT_INTEGER);
    // Were Cancel to copy the whole job back, it would bring back a pointer to the record freed
    // here.
    CustomLayoutFree(job_->customLayout);
    replacement = CustomLayoutCreate();
    job_->customLayout = replacement;
    Click(d, IDCANCEL);
  }});
  ASSERT_EQ(RunEditor(), IDCANCEL);
  EXPECT_EQ(job_->customLayout, replacement);
  EXPECT_EQ(job_->rows, 2);
}

TEST_F(LayoutsTest, OkKeepsTheListsNameAndMarksTheLayoutEdited) {
  ASSERT_EQ(NamedLayoutSave(job_, "Two"), 1);
  Steps({[&](HWND d) {
    Choose(d, 1111, 0);
    Click(d, IDOK);
  }});
  ASSERT_EQ(RunEditor(), IDOK);
  EXPECT_STREQ(job_->textArea[1], "Two");
  EXPECT_EQ(PrnFields(job_)->layoutPageRefresh, 1);
  // The preview class lives only while the editor is open.
  WNDCLASSA wc;
  // GetClassInfoA fails for a class that is not registered, so FALSE means closing the editor has
  // removed it.
  EXPECT_FALSE(GetClassInfoA(RtResourceInstance(), "PRN_PREVIEW_CLASS", &wc));
}

TEST_F(LayoutsTest, TheNupPreviewDrawsEveryCellAndTheScale) {
  // Two by two pages of 3 by 4 in need 6 by 8 in and fit at 100 percent. Four by four need 12 by
  // 16 in: the width would allow 70.8 percent, the height only 11 / 16 = 68.75, and the smaller
  // one counts.
  struct Case {
    int rows, columns;
    double scale;
  } cases[] = {{2, 2, 100.0}, {4, 4, 68.75}};
  for (const Case& c : cases) {
    job_->rows = c.rows;
    job_->columns = c.columns;
    Steps({[&](HWND d) {
      HWND preview = GetDlgItem(d, 1022);
      RECT client;
      GetClientRect(preview, &client);
      char caption[160];
      LayoutPreviewCaptionText(job_, &client, caption, sizeof caption);
      double shown = 0;
      ASSERT_EQ(std::sscanf(caption, "Scale: %lf", &shown), 1) << caption;
      // The tolerance of 4 points still keeps the two cases well apart.
      EXPECT_NEAR(shown, c.scale, 4.0) << caption;
      Pixels px(preview, LayoutPreviewPaintTo);
      // Every quarter of the sheet holds light-grey cell pixels.
      int w = px.width(), h = px.height() - 20;
      for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx) {
          // Each quarter is tested by itself, so cells drawn on top of each other in one corner
          // would leave the others without grey and fail.
          RECT q{qx * w / 2, qy * h / 2, (qx + 1) * w / 2, (qy + 1) * h / 2};
          EXPECT_GT(px.Count(q, RGB(192, 192, 192)), 20) << c.rows << " " << qx << qy;
        }
      Click(d, IDOK);
    }});
    ASSERT_EQ(RunEditor(), IDOK);
  }
}

}  // namespace
