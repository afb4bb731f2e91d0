// The custom imposition dialog: columns and rows of a grid of cells, on the
// front and when two-sided on the back, each cell with a page position and
// an upright or upside-down rotation; the gaps between the cells; saving,
// loading and deleting impositions by name.  The preview window draws the
// grid of the side shown and picks a cell by mouse.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/winuser.h"
#include "printman/pmgrid.h"
#include "printman/pmimpose.h"
#include "printman/pmini.h"
#include "printman/pmnamed.h"
#include "printman/ui/layoutedit.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnstate.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

// The numbers here are resource identifiers: dialog templates, strings and bitmaps that are loaded
// through RtResourceInstance or RtLoadString, so they have to agree with the resources.
constexpr int kTemplate = 12307;
constexpr int kNameTemplate = 12306;
constexpr UINT kSectionPrefix = 12848;
constexpr UINT kHelpItemText = 12671;
constexpr UINT kTxtAskDelete = 12858;
constexpr UINT kTxtEmptyName = 13008;
constexpr UINT kTxtUpright = 13009, kTxtTurned = 13010;
constexpr UINT kTxtFront = 13011, kTxtBack = 13012;
constexpr UINT kTxtAskReplace = 13015;
constexpr UINT kTxtBadName = 12679;
constexpr UINT kBmpButtons = 12294, kBmpUpright = 12304, kBmpTurned = 12305;
constexpr char kClass[] = "CUSTIMPO_CLASS";

enum : int {
  ID_HELP = 9,
  ID_NAME_EDIT = 1048,
  ID_PREVIEW = 1051,
  ID_GAP_X = 1062,
  ID_GAP_Y = 1063,
  ID_COLUMNS = 1065,
  ID_ROWS = 1067,
  ID_GAP_UNIT = 1068,
  ID_SIDE = 1069,
  ID_TWOSIDED = 1071,
  ID_SAVED = 1080,
  ID_SAVE = 1081,
  ID_DELETE = 1082,
  ID_POSITION = 1084,
  ID_ROTATION = 1087,
};

constexpr int kNameChars = 18;
// Space in pixels between the preview window's edge and the grid. Layout sets the drawing area
// from these, and the mouse handler subtracts the left and top ones again, so both must go on
// using the same values.
constexpr int kMarginLeft = 40, kMarginTop = 20, kMarginRight = 40, kMarginBottom = 40;

// Program-wide state of the dialog.  The selection lives on from one
// opening to the next; the commands that use it check it against the grid.
int gSelColumn = -1, gSelRow = -1;
// True while the preview shows the back. It counts only together with the record's twoSided, which
// ShownCells tests as well, so a stale true cannot lead to a missing back array.
bool gShowBack = false;
// The layout of the last paint, in pixels.
int gCellW = 0, gCellH = 0, gGapW = 0, gGapH = 0;
// Layout writes this rectangle and the four sizes above; CustomLayoutCellRect and the mouse
// handler read them. They are valid only after a paint, and a changed grid keeps its old measures
// until the next one.
RECT gArea = {0, 0, 0, 0};
BtnImageCache gButtons = 0;

// What Cancel puts back: the record's fields and cell arrays (copies of
// their own, since the dialog replaces the arrays while it is open), the
// layout kind and the layout name.  The record itself stays where it is,
// so anything holding it keeps a valid pointer.
struct Saved {
  CustomLayout* copy = nullptr;  // null when the job had no record
  // Tells Restore that the record was made by this dialog, so Cancel frees it and leaves the job
  // without one instead of copying old fields back.
  bool createdRecord = false;
  int32_t layoutKind = 0;
  char layoutName[64] = "";
};
// Filled by Init and emptied by Close. There is one for the whole program, so two of these dialogs
// cannot be open at the same time.
Saved gSaved;

// The numeric boxes send other notifications too; these three are the ones after which the value
// is read back into the record.
bool IsNumboxCode(int code) { return code == NBXN_COMMIT || code == NBXN_STEP || code == NBXN_SPINEND; }
// Null until Init has stored the job in the dialog's user data, so messages that arrive before
// WM_INITDIALOG find no job.
PrintJob* JobOf(HWND d) { return reinterpret_cast<PrintJob*>(GetWindowLongPtrA(d, DWLP_USER)); }
void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void Enable(HWND d, int id, bool on) { EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE); }
// Negative counts are taken as zero, so that two negative sides cannot multiply into a positive
// cell count.
int Cells(const CustomLayout* c) { return c ? std::max(c->columns, 0) * std::max(c->rows, 0) : 0; }
// The highest page position a cell may hold: one per cell and side. A grid of 4 by 2 gives 8, and
// 16 when two-sided.
int PositionMax(const CustomLayout* c) { return c ? Cells(c) * (c->twoSided ? 2 : 1) : 0; }

// At least one element is allocated even for a count of zero, so a null result always means that
// memory ran out. The caller owns the array and releases it with std::free.
PlCustomCell* EmptyCells(int count) {
  auto* cells = static_cast<PlCustomCell*>(std::malloc(static_cast<size_t>(std::max(count, 1)) * sizeof(PlCustomCell)));
  if (cells)
    for (int i = 0; i < count; ++i) cells[i] = PlCustomCell{PL_EMPTY, 0};
  return cells;
}

bool SelectionInGrid(const CustomLayout* c) {
  // The selection outlives the grid it was made in, so it is tested against the present counts
  // before it indexes a cell array. Column 3 chosen in a grid of 4 columns fails here once the
  // grid has 3.
  return c && gSelColumn >= 0 && gSelRow >= 0 && gSelColumn < c->columns && gSelRow < c->rows;
}

// The array of the side on view, or null when there is no record or the array was not allocated;
// callers test for null before indexing.
PlCustomCell* ShownCells(const CustomLayout* c) { return c ? (gShowBack && c->twoSided ? c->back : c->front) : nullptr; }

UNIT_KIND DisplayUnit(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  return fields && fields->unitKind ? fields->unitKind : UNIT_INCH;
}

void Repaint(HWND d) {
  if (HWND preview = GetDlgItem(d, ID_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

// After an edit the grid no longer matches a saved imposition.
void EditedRefresh(HWND d) {
  Repaint(d);
  // Index -1 clears the selection and the combo's text. OK takes the layout name from that text,
  // so an edited grid that was not saved again is stored with an empty name.
  SendDlgItemMessageA(d, ID_SAVED, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Fills the position and rotation fields from the selected cell, stored row by row: column 1 of
// row 2 in a grid of 4 columns is element 9. With no valid selection the first cell is shown, and
// an empty cell appears as position 0.
void ShowCellOf(HWND d, const CustomLayout* c) {
  const PlCustomCell* cells = ShownCells(c);
  int position = 0, rotation = 0;
  if (cells && SelectionInGrid(c)) {
    const PlCustomCell& cell = cells[gSelRow * c->columns + gSelColumn];
    position = cell.position < 0 ? 0 : cell.position;
    rotation = cell.rotation;
  } else if (cells && !SelectionInGrid(c) && Cells(c) > 0) {
    position = cells[0].position < 0 ? 0 : cells[0].position;
    rotation = cells[0].rotation;
  }
  NbxSetValue(d, ID_POSITION, position, UNIT_INTEGER);
  SendDlgItemMessageA(d, ID_ROTATION, CB_SETCURSEL, rotation == 180 ? 1 : 0, 0);
}

void SetPositionMax(HWND d, const CustomLayout* c) { NbxSetMax(d, ID_POSITION, PositionMax(c), UNIT_INTEGER); }

// Writes the record into the controls and dereferences it without a test, so callers make sure
// that the job has one.
void ShowRecord(HWND d, PrintJob* job) {
  const CustomLayout* c = job->customLayout;
  NbxSetValue(d, ID_GAP_X, c->gapX, -1);
  NbxSetValue(d, ID_GAP_Y, c->gapY, -1);
  NbxSetValue(d, ID_COLUMNS, c->columns, UNIT_INTEGER);
  NbxSetValue(d, ID_ROWS, c->rows, UNIT_INTEGER);
  Check(d, ID_TWOSIDED, c->twoSided != 0);
  Enable(d, ID_SIDE, c->twoSided != 0);
  SetPositionMax(d, c);
}

void FillSaved(HWND d, bool enableByCount) {
  HWND combo = GetDlgItem(d, ID_SAVED);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // The list was emptied just before, because filling appends and would otherwise double the
  // names. Init passes false for enableByCount and sets the control's state itself after the first
  // load.
  int count = CustomLayoutComboFill(combo);
  if (enableByCount) Enable(d, ID_SAVED, count > 0);
}

// The combo's text names a saved imposition: load it and show it.
void LoadChosen(HWND d, PrintJob* job) {
  char name[64] = "";
  GetDlgItemTextA(d, ID_SAVED, name, 31);
  // Text that names no saved imposition leaves the record as it is. This matters at the opening,
  // where Init sends the combo's command even if nothing is selected: the job's own unsaved grid
  // then survives.
  if (!*name || !CustomLayoutExists(name) || !CustomLayoutLoadJob(job, name)) return;
  gShowBack = false;
  Repaint(d);
  ShowRecord(d, job);
}

// Replaces the front and, when two-sided, the back cells by empty arrays of
// the grid's size.  False (nothing changed) when memory is short.
bool EmptyGrid(CustomLayout* c) {
  // Both arrays are allocated before either old one is freed, so a failure can still back out with
  // the record whole. The size comes from the record's counts, which the caller must set first.
  PlCustomCell* front = EmptyCells(Cells(c));
  PlCustomCell* back = c->twoSided ? EmptyCells(Cells(c)) : nullptr;
  if (!front || (c->twoSided && !back)) {
    std::free(front);
    std::free(back);
    return false;
  }
  std::free(c->front);
  std::free(c->back);
  c->front = front;
  c->back = back;
  return true;
}

void Init(HWND d, PrintJob* job) {
  // The job is stored first because the WM_COMMAND that Init sends further down reaches
  // CustomLayoutDlgProc, which looks the job up here.
  SetWindowLongPtrA(d, DWLP_USER, reinterpret_cast<LONG_PTR>(job));
  gSaved = Saved{};
  gSaved.layoutKind = job->layoutKind;
  std::snprintf(gSaved.layoutName, sizeof gSaved.layoutName, "%s", job->textArea[PJ_TEXT_LAYOUTNAME]);
  if (!job->customLayout) {
    job->customLayout = CustomLayoutCreate();
    gSaved.createdRecord = true;
  } else {
    // The copy is taken before anything below touches the record. The saved imposition may be
    // loaded into the record while the dialog opens, and Cancel must undo that as well.
    gSaved.copy = CustomLayoutDuplicate(job->customLayout);
  }
  CustomLayout* c = job->customLayout;
  // A record without front cells gets an empty grid. The counts are brought into range first,
  // since EmptyGrid takes the array size from them.
  if (c && !c->front) {
    c->columns = std::clamp(c->columns, 1, kCustomMaxSide);
    c->rows = std::clamp(c->rows, 1, kCustomMaxSide);
    EmptyGrid(c);
  }
  gShowBack = false;
  gButtons = BtnInit(RtResourceInstance());
  if (gButtons) BtnLoadImage(gButtons, kBmpButtons);

  UNIT_KIND unit = DisplayUnit(job);
  NbxAttach(d, ID_GAP_X, 0x830, 0, 0, ID_GAP_UNIT, nullptr);
  NbxSetup(d, ID_GAP_X, 0, kCustomMaxGap, c ? c->gapX : 0, UnitGetKindList(1), unit, 0, 2540, -1);
  NbxAttach(d, ID_GAP_Y, 0x830, 0, 0, 0, nullptr);
  NbxSetup(d, ID_GAP_Y, 0, kCustomMaxGap, c ? c->gapY : 0, UnitGetKindList(1), unit, 0, 2540, -1);
  UnitFillControl(d, ID_GAP_UNIT, UnitGetKindList(1), 9);
  UnitSelect(d, ID_GAP_UNIT, 9, unit);
  for (int id : {ID_COLUMNS, ID_ROWS}) {
    NbxAttach(d, id, 0x811, 0, 0, 0, nullptr);
    NbxSetup(d, id, 1, kCustomMaxSide, 1, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
    NbxLimitText(d, id, 2);
  }
  NbxAttach(d, ID_POSITION, 0x811, 0, 0, 0, nullptr);
  // The upper limit is at least 1 even if no record could be created, which keeps the range from
  // collapsing to 0 to 0.
  NbxSetup(d, ID_POSITION, 0, std::max(PositionMax(c), 1), 0, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  FillSaved(d, false);
  // 4096 is the layout kind that OK stores, so only then does the job's layout name refer to an
  // imposition in this list.
  if (job->layoutKind == 4096)
    SendDlgItemMessageA(d, ID_SAVED, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(job->textArea[PJ_TEXT_LAYOUTNAME]));
  for (UINT text : {kTxtUpright, kTxtTurned}) {
    std::string t = RtLoadString(text);
    SendDlgItemMessageA(d, ID_ROTATION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  if (c) {
    ShowRecord(d, job);
    ShowCellOf(d, c);
  }
  // Hands the job to the preview window, which keeps the pointer in its own window data; until
  // then it paints a single blank cell.
  SendDlgItemMessageA(d, ID_PREVIEW, WM_USER, 0, reinterpret_cast<LPARAM>(job));
  // Runs the same path as a choice by the user, so a name selected above is loaded and shown. The
  // handler of this control does not look at the notification code, which is 0 here.
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(ID_SAVED, 0), reinterpret_cast<LPARAM>(GetDlgItem(d, ID_SAVED)));
  Enable(d, ID_SAVED, SendDlgItemMessageA(d, ID_SAVED, CB_GETCOUNT, 0, 0) > 0);
  RtCenterWindow(d);
  // GetSystemMenu with FALSE returns the window's own copy of the menu, which may be changed. The
  // added item has the identifier 2, which WM_SYSCOMMAND compares with.
  if (HMENU menu = GetSystemMenu(d, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    LPCSTR text = RtLoadString(kHelpItemText);
    AppendMenuA(menu, MF_STRING, 2, *text ? text : "&Help");
  }
}

// Common end of OK and Cancel: releases the button images and the saved copy and resets the shared
// state for the next opening. Cancel must call Restore before this, since the copy is gone
// afterwards.
void Close(HWND d, INT_PTR result) {
  if (gButtons) BtnExit(gButtons);
  gButtons = 0;
  CustomLayoutFree(gSaved.copy);
  gSaved = Saved{};
  gShowBack = false;
  EndDialog(d, result);
}

// Cancel: the record's fields and arrays as they were at the opening.
void Restore(PrintJob* job) {
  job->layoutKind = gSaved.layoutKind;
  std::snprintf(job->textArea[PJ_TEXT_LAYOUTNAME], 31, "%s", gSaved.layoutName);
  if (gSaved.createdRecord) {
    CustomLayoutFree(job->customLayout);
    job->customLayout = nullptr;
    return;
  }
  CustomLayout* c = job->customLayout;
  if (!c || !gSaved.copy) return;
  // The present arrays go first, because the assignment below overwrites the only pointers to
  // them.
  std::free(c->front);
  std::free(c->back);
  *c = *gSaved.copy;
  // The record now owns the copied arrays. Without clearing these pointers, Close would free the
  // copy together with arrays the job still uses.
  gSaved.copy->front = gSaved.copy->back = nullptr;
}

// A new column or row count replaces the cells by empty ones: going from 3 by 2 to 4 by 2 gives 8
// empty cells and drops the positions entered so far.
void OnCount(HWND d, PrintJob* job, int id) {
  CustomLayout* c = job->customLayout;
  int value = static_cast<int>(NbxGetValue(d, id, UNIT_INTEGER));
  value = std::clamp(value, 1, kCustomMaxSide);
  int old = id == ID_COLUMNS ? c->columns : c->rows;
  (id == ID_COLUMNS ? c->columns : c->rows) = value;
  // The new count had to be in the record for EmptyGrid to size the arrays. If that fails the old
  // count returns, so counts and arrays still match and indexing stays within bounds.
  if (!EmptyGrid(c)) (id == ID_COLUMNS ? c->columns : c->rows) = old;
  SetPositionMax(d, c);
}

// Switching the back on starts it with empty cells; switching it off discards them. If the array
// cannot be allocated, the record stays one-sided and the check box is cleared to match. The view
// returns to the front in each case.
void OnTwoSided(HWND d, PrintJob* job) {
  CustomLayout* c = job->customLayout;
  bool on = Checked(d, ID_TWOSIDED);
  std::free(c->back);
  c->back = nullptr;
  if (on) {
    c->back = EmptyCells(Cells(c));
    if (!c->back) on = false;
  }
  c->twoSided = on ? 1 : 0;
  Check(d, ID_TWOSIDED, on);
  SetPositionMax(d, c);
  gShowBack = false;
  Enable(d, ID_SIDE, on);
}

void OnCellEdit(HWND d, PrintJob* job, int id) {
  CustomLayout* c = job->customLayout;
  PlCustomCell* cells = ShownCells(c);
  if (!cells || !SelectionInGrid(c)) return;
  PlCustomCell& cell = cells[gSelRow * c->columns + gSelColumn];
  if (id == ID_POSITION) {
    int value = static_cast<int>(NbxGetValue(d, ID_POSITION, UNIT_INTEGER));
    // Zero, negative numbers and numbers above the limit empty the cell. In a one-sided grid of 3
    // by 2, position 6 is kept and 7 becomes PL_EMPTY.
    cell.position = value <= 0 || value > PositionMax(c) ? PL_EMPTY : value;
  } else {
    cell.rotation = SendDlgItemMessageA(d, ID_ROTATION, CB_GETCURSEL, 0, 0) == 1 ? 180 : 0;
  }
}

void OnDelete(HWND d, PrintJob* job) {
  if (MessageBoxA(d, RtLoadString(kTxtAskDelete), job->title, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  char name[64] = "";
  GetDlgItemTextA(d, ID_SAVED, name, 31);
  CustomLayoutRemove(name);
  // Rebuilds the list from the ini file and disables it when nothing is left. The grid on screen
  // stays in the job's record, now without a name selected.
  FillSaved(d, true);
  SendDlgItemMessageA(d, ID_SAVED, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// ---- The name dialog, shared with the N-up layout editor ------------------

struct NameDialogKind {
  int maxChars;
  UINT askReplace;
  int sourceList;  // the owner's list whose text the edit starts with
  bool (*exists)(const char* name);
  bool (*save)(PrintJob* job, const char* name);
  char* (*jobName)(PrintJob* job);
};

INT_PTR NameDialog(const NameDialogKind& kind, HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(d, DWLP_USER, lParam);
      char text[64] = "";
      // The proposed name is read from the owner's control, so this works only if the parent is
      // the dialog that holds sourceList.
      GetDlgItemTextA(GetParent(d), kind.sourceList, text, 31);
      SetDlgItemTextA(d, ID_NAME_EDIT, text);
      SendDlgItemMessageA(d, ID_NAME_EDIT, EM_LIMITTEXT, static_cast<WPARAM>(kind.maxChars), 0);
      RtCenterWindow(d);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          PrintJob* job = JobOf(d);
          char name[64] = "";
          // The count includes the terminator, so maxChars characters fit. Both kinds stay well
          // below the 64-byte buffer and the 31 bytes written to the job's name slot.
          GetDlgItemTextA(d, ID_NAME_EDIT, name, kind.maxChars + 1);
          // A refused name has already been reported to the user; returning without EndDialog
          // keeps the dialog open for another try.
          if (!job || !LayoutNameAccepted(job, d, name)) return TRUE;
          bool save = true;
          // The question is asked only for a name already in use. A new name is saved straight
          // away.
          if (kind.exists(name)) {
            char question[256];
            RtFormatChecked(question, sizeof question, RtLoadString(kind.askReplace), "%s", "s", name);
            save = MessageBoxA(d, question, job->title, MB_YESNO | MB_ICONQUESTION) == IDYES;
          }
          if (save) kind.save(job, name);
          std::snprintf(kind.jobName(job), 31, "%s", name);
          EndDialog(d, IDOK);
          return TRUE;
        }
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case ID_HELP: PrnHelpTopic(d, kNameTemplate); return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(d, message, wParam, lParam, kNameTemplate); return TRUE;
  }
  return FALSE;
}

char* LayoutNameOf(PrintJob* job) { return job->textArea[PJ_TEXT_LAYOUTNAME]; }
char* GridNameOf(PrintJob* job) { return job->textArea[PJ_TEXT_GRIDNAME]; }

const NameDialogKind kCustomName = {
    kNameChars,         kTxtAskReplace, ID_SAVED, CustomLayoutExists,
    [](PrintJob* job, const char* name) { return CustomLayoutSaveJob(job, name); }, LayoutNameOf};
const NameDialogKind kGridName = {
    19, 13014, 1111, NamedLayoutExists,
    [](PrintJob* job, const char* name) { return NamedLayoutSave(job, name) != 0; }, GridNameOf};

// ---- The preview ---------------------------------------------------------

void FillWith(HDC dc, const RECT& r, int stock) { FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(stock))); }

// The given x is the right edge of the bitmap: with x = 144 and a width of 10 it covers pixels 134
// to 143. The old bitmap is selected back before the deletions, because GDI does not delete a
// bitmap that is still selected into a DC.
void DrawMarker(HDC dc, int x, int y, UINT id) {
  HBITMAP bitmap = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(id));
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x - info.bmWidth, y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
}

SIZE MarkerSize() {
  // Measured once and kept while the program runs. If the bitmap cannot be loaded the size stays 0
  // by 0, and the paint code then draws no markers.
  static SIZE size = {-1, -1};
  if (size.cx < 0) {
    size = SIZE{0, 0};
    if (HBITMAP b = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(kBmpUpright))) {
      BITMAP info{};
      GetObjectA(b, sizeof info, &info);
      size = SIZE{info.bmWidth, info.bmHeight};
      DeleteObject(b);
    }
  }
  return size;
}

// Computes the shared pixel layout for a client rectangle. It has to run before cells are drawn,
// located or picked by mouse, since those steps read its results from the globals.
void Layout(const PrintJob* job, const CustomLayout* c, const RECT& client) {
  gArea = RECT{client.left + kMarginLeft, client.top + kMarginTop, client.right - kMarginRight,
               client.bottom - kMarginBottom};
  int areaW = std::max<int>(gArea.right - gArea.left, 0);
  gGapW = gGapH = 0;
  if (job && job->physicalWidth > 0 && job->physicalHeight > 0) {
    // Scales the gap from page units to pixels: a gap of 500 on a page 10000 wide, in an area of
    // 320 pixels, becomes 16. The product is formed in 64 bits to avoid overflow. Without a known
    // page size the gaps remain 0.
    gGapW = static_cast<int>(static_cast<long long>(c->gapX) * areaW / job->physicalWidth);
    gGapH = static_cast<int>(static_cast<long long>(c->gapY) * areaW / job->physicalHeight);
  }
  int columns = std::clamp(c->columns, 1, kCustomMaxSide), rows = std::clamp(c->rows, 1, kCustomMaxSide);
  // The grid with its gaps fills the area: the gaps come out of the cells.
  RECT inner = gArea;
  // With 3 columns and gaps of 10 in an area 320 wide, 300 pixels remain for the cells. Cells 100
  // wide then start at 0, 110 and 220, and the last one ends at 320.
  inner.right -= gGapW * (columns - 1);
  inner.bottom -= gGapH * (rows - 1);
  PmSize cell = CellGridLayout(columns, rows, &inner);
  // At least one pixel, so that a window too small for the grid still gives usable cells and a
  // positive step for the mouse division.
  gCellW = std::max(cell.width, 1);
  gCellH = std::max(cell.height, 1);
}

}  // namespace

// Tells the user why a name is refused, either because it is empty or because it cannot be part of
// an ini section name. A null job is allowed and only leaves the message title empty.
bool LayoutNameAccepted(PrintJob* job, HWND owner, const char* name) {
  if (!name || !*name) {
    MessageBoxA(owner, RtLoadString(kTxtEmptyName), nullptr, MB_OK | MB_ICONERROR);
    return false;
  }
  if (!PmIniSectionNameValid(name)) {
    MessageBoxA(owner, RtLoadString(kTxtBadName), job ? job->title : "", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Returns the size of one cell and passes no output array to CellGridRects. Without an area the
// size is 0 by 0.
PmSize CellGridLayout(int columns, int rows, const RECT* area) {
  if (!area) return PmSize{0, 0};
  // The grid arithmetic is y-up: the area's pixel rows are turned over.
  PsRect up{area->left, area->bottom, area->right, area->top};
  return CellGridRects(nullptr, columns, rows, &up, nullptr, nullptr, false);
}

// Builds a two-pixel sunken edge by filling ever smaller rectangles, each leaving one line of the
// previous colour visible: white outside and light gray inside at the right and bottom, gray
// outside and black inside at the left and top. The order of the fills and shrinks makes the
// pattern.
void CustomLayoutDrawFrame(HDC dc, const RECT* rect) {
  RECT r = *rect;
  FillWith(dc, r, WHITE_BRUSH);
  r.right -= 1;
  r.bottom -= 1;
  FillWith(dc, r, GRAY_BRUSH);
  r.left += 1;
  r.top += 1;
  FillWith(dc, r, LTGRAY_BRUSH);
  r.right -= 1;
  r.bottom -= 1;
  FillWith(dc, r, BLACK_BRUSH);
  r.left += 1;
  r.top += 1;
  FillWith(dc, r, GRAY_BRUSH);
}

// The interior is filled with the brush selected in the DC, which the caller provides. The outline
// includes the corner points, so it covers width + 1 by height + 1 pixels.
void CustomLayoutDrawCell(HDC dc, int x, int y, int width, int height) {
  POINT corners[4] = {{x, y + height}, {x, y}, {x + width, y}, {x + width, y + height}};
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Polygon(dc, corners, 4);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void CustomLayoutDrawSelection(HDC dc, int left, int top, int right, int bottom) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // With a black pen this mode inverts the pixels under the line, so the frame shows on light and
  // dark ground alike. The null brush leaves the cell's number and marker untouched.
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  Rectangle(dc, left + 2, top + 2, right - 1, bottom - 1);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void CustomLayoutPaintTo(HWND preview, HDC dc) {
  auto* job = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(preview, 0));
  RECT client;
  GetClientRect(preview, &client);
  CustomLayoutDrawFrame(dc, &client);
  // Stands in when the job or its record is absent: one cell without an array, so the loop draws
  // its outline and skips number and marker.
  CustomLayout fallback{1, 1, nullptr, nullptr, 0, 0, 0};
  const CustomLayout* c = job && job->customLayout ? job->customLayout : &fallback;
  Layout(job, c, client);
  // Inverts the ground of the grid area, so the gaps between cells contrast with the gray frame
  // around it.
  PatBlt(dc, gArea.left, gArea.top, gArea.right - gArea.left, gArea.bottom - gArea.top, DSTINVERT);
  bool back = gShowBack && c->twoSided;
  std::string caption = RtLoadString(back ? kTxtBack : kTxtFront);
  caption = caption.substr(0, back ? 10 : 11);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
  TextOutA(dc, (client.right - client.left) / 2, gArea.bottom + 15 - 6, caption.c_str(),
           static_cast<int>(caption.size()));
  // The clip keeps cells and markers inside the grid area. The caption lies below that area and is
  // therefore drawn before the clip is set.
  HRGN clip = CreateRectRgn(gArea.left, gArea.top, gArea.right, gArea.bottom);
  SelectClipRgn(dc, clip);
  const PlCustomCell* cells = ShownCells(c);
  SIZE marker = MarkerSize();
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  int columns = std::clamp(c->columns, 1, kCustomMaxSide), rows = std::clamp(c->rows, 1, kCustomMaxSide);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      int x = gArea.left + column * (gCellW + gGapW), y = gArea.top + row * (gCellH + gGapH);
      CustomLayoutDrawCell(dc, x, y, gCellW, gCellH);
      if (!cells) continue;
      const PlCustomCell& cell = cells[row * c->columns + column];
      if (cell.position != PL_EMPTY && cell.position > 0) {
        RECT r{x, y, x + gCellW, y + gCellH};
        char number[16];
        std::snprintf(number, sizeof number, "%d", cell.position);
        // DrawTextA expects left and top alignment in the DC; the centred alignment set for the
        // caption would shift the number.
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        DrawTextA(dc, number, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      // The marker needs 7 pixels to spare in both directions: one 10 pixels wide appears only in
      // cells at least 17 wide. Empty cells get it too, as their rotation can also be set.
      if (marker.cx > 0 && gCellW >= marker.cx + 7 && gCellH >= marker.cy + 7)
        DrawMarker(dc, x + gCellW - 6, y + 6, cell.rotation == 180 ? kBmpTurned : kBmpUpright);
    }
  SelectObject(dc, oldBrush);
  // Drawn after all the cells, because it inverts what is already there and a later cell would
  // paint over it.
  if (SelectionInGrid(c)) {
    RECT s = CustomLayoutCellRect(gSelColumn, gSelRow);
    CustomLayoutDrawSelection(dc, s.left, s.top, s.right, s.bottom);
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
}

POINT CustomLayoutSelectedCell() { return POINT{gSelColumn, gSelRow}; }

RECT CustomLayoutCellRect(int column, int row) {
  int x = gArea.left + column * (gCellW + gGapW), y = gArea.top + row * (gCellH + gGapH);
  return RECT{x, y, x + gCellW, y + gCellH};
}

LRESULT CALLBACK CustomLayoutPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // The job pointer is kept in the window's extra bytes, so the window class has to reserve room
    // for a pointer at offset 0.
    case WM_USER: SetWindowLongPtrA(window, 0, lParam); return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      HDC memory = CreateCompatibleDC(dc);
      // Made from the window's DC, since a new memory DC holds a monochrome bitmap and would give
      // one without colours. If DC or bitmap cannot be had, the drawing goes straight to the
      // window.
      HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, client.right, client.bottom) : nullptr;
      if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        CustomLayoutPaintTo(window, memory);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
      } else {
        CustomLayoutPaintTo(window, dc);
      }
      if (bitmap) DeleteObject(bitmap);
      if (memory) DeleteDC(memory);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      auto* job = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(window, 0));
      const CustomLayout* c = job ? job->customLayout : nullptr;
      int x = static_cast<short>(LOWORD(lParam)) - kMarginLeft, y = static_cast<short>(HIWORD(lParam)) - kMarginTop;
      int stepX = gCellW + gGapW, stepY = gCellH + gGapH;
      // Offset of the click within its cell-and-gap step. With cells of 50 and gaps of 10 the step
      // is 60: x = 130 lies 10 into column 2, while x = 115 is 55 into column 1 and so falls in
      // the gap.
      int inX = x > 0 && stepX > 0 ? x % stepX : 0, inY = y > 0 && stepY > 0 ? y % stepY : 0;
      // Cleared first, so a click on a gap, on the margin or beyond the last cell removes the
      // selection.
      gSelColumn = gSelRow = -1;
      if (c && inX > 0 && inY > 0 && inX <= gCellW && inY <= gCellH) {
        int column = x / stepX, row = y / stepY;
        if (column < c->columns && row < c->rows) {
          gSelColumn = column;
          gSelRow = row;
        }
      }
      HWND d = GetParent(window);
      // After a hit the cell's values appear in the fields and the focus moves to the position
      // box, so a number can be typed at once.
      if (c && SelectionInGrid(c)) {
        ShowCellOf(d, c);
        if (WNumbox* nb = NbxFromDlgItem(d, ID_POSITION))
          SetFocus(nb->m_edit.m_hWnd ? nb->m_edit.m_hWnd : GetDlgItem(d, ID_POSITION));
      }
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

ATOM CustomLayoutRegisterClass(HINSTANCE module) {
  return PrnRegisterPreviewClass(module, CustomLayoutPreviewProc, kClass);
}

INT_PTR CALLBACK CustomLayoutDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled apart from the other messages because the job arrives in lParam here and is not yet in
  // the window's user data.
  if (message == WM_INITDIALOG) {
    if (lParam) Init(d, reinterpret_cast<PrintJob*>(lParam));
    return TRUE;
  }
  PrintJob* job = JobOf(d);
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (!job) {
        if (id == IDOK || id == IDCANCEL) EndDialog(d, id);
        return TRUE;
      }
      CustomLayout* c = job->customLayout;
      // Without a record only Cancel and Help go on, so the cases below may use c without testing
      // it.
      if (!c && id != IDCANCEL && id != ID_HELP) return TRUE;
      switch (id) {
        case IDOK:
          // The combo's text becomes the job's layout name, at most 30 characters. The grid needs
          // no copying, since edits went directly into the job's record.
          GetDlgItemTextA(d, ID_SAVED, job->textArea[PJ_TEXT_LAYOUTNAME], 31);
          job->layoutKind = 4096;
          Close(d, IDOK);
          return TRUE;
        case IDCANCEL:
          Restore(job);
          Close(d, IDCANCEL);
          return TRUE;
        case ID_HELP: PrnHelpTopic(d, kTemplate); return TRUE;
        case ID_GAP_X:
        case ID_GAP_Y:
          if (code == 18) {
            UNIT_KIND unit = NbxGetUnit(d, id);
            // Gives both gap boxes the unit chosen in one of them, so the two gaps are never read
            // in different units.
            for (int other : {ID_GAP_X, ID_GAP_Y}) NbxSetUnitAndResolution(d, other, unit, 0);
            return TRUE;
          }
          if (!IsNumboxCode(code)) return TRUE;
          (id == ID_GAP_X ? c->gapX : c->gapY) =
              std::clamp(static_cast<int>(NbxGetValue(d, id, -1)), 0, kCustomMaxGap);
          EditedRefresh(d);
          return TRUE;
        case ID_GAP_UNIT:
          if (code == CBN_SELCHANGE)
            for (int other : {ID_GAP_X, ID_GAP_Y}) NbxSetUnitResolution(d, other, ID_GAP_UNIT, 0);
          return TRUE;
        case ID_COLUMNS:
        case ID_ROWS:
          if (!IsNumboxCode(code)) return TRUE;
          OnCount(d, job, id);
          EditedRefresh(d);
          return TRUE;
        case ID_SIDE:
          // Turns back to the front from either state, but to the back only when the record is
          // two-sided. The imposition itself does not change, so the saved name stays selected.
          gShowBack = !gShowBack && c->twoSided;
          Repaint(d);
          if (SelectionInGrid(c)) ShowCellOf(d, c);
          return TRUE;
        case ID_TWOSIDED:
          OnTwoSided(d, job);
          EditedRefresh(d);
          return TRUE;
        case ID_SAVED: LoadChosen(d, job); return TRUE;
        case ID_SAVE: {
          DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kNameTemplate), d, CustomLayoutNameDlgProc,
                          reinterpret_cast<LPARAM>(job));
          FillSaved(d, true);
          // Selects the name that the name dialog put into the job. CB_SELECTSTRING sends no
          // selection notification, so the saved imposition is not loaded again.
          SendDlgItemMessageA(d, ID_SAVED, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(job->textArea[PJ_TEXT_LAYOUTNAME]));
          return TRUE;
        }
        case ID_DELETE: OnDelete(d, job); return TRUE;
        case ID_POSITION:
          if (!IsNumboxCode(code)) return TRUE;
          OnCellEdit(d, job, id);
          EditedRefresh(d);
          return TRUE;
        case ID_ROTATION:
          if (code != CBN_SELCHANGE) return TRUE;
          OnCellEdit(d, job, id);
          EditedRefresh(d);
          return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (di && (di->CtlID == ID_SAVE || di->CtlID == ID_DELETE)) {
        LayoutDrawNameButton(gButtons, di, di->CtlID == ID_SAVE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
      if (wParam == 2) {
        SendMessageA(d, WM_COMMAND, ID_HELP, 0);
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(d, message, wParam, lParam, kTemplate); return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK CustomLayoutNameDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  return NameDialog(kCustomName, d, message, wParam, lParam);
}

INT_PTR CALLBACK NamedLayoutSaveDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  return NameDialog(kGridName, d, message, wParam, lParam);
}

INT_PTR CustomLayoutRun(HWND owner, PrintJob* job) {
  if (!job) return IDCANCEL;
  // The preview's window class must exist before the dialog template creates its controls.
  CustomLayoutRegisterClass(RtResourceInstance());
  return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplate), owner, CustomLayoutDlgProc,
                         reinterpret_cast<LPARAM>(job));
}

bool CustomLayoutLoadJob(PrintJob* job, const char* name) {
  if (!job || !CustomLayoutExists(name)) return false;
  bool created = false;
  if (!job->customLayout) {
    job->customLayout = CustomLayoutCreate();
    created = true;
  }
  if (job->customLayout && CustomLayoutLoad(job->customLayout, name)) return true;
  // Only a record created in this call is removed after a failed load; one the job already had
  // stays attached.
  if (created) {
    CustomLayoutFree(job->customLayout);
    job->customLayout = nullptr;
  }
  return false;
}

bool CustomLayoutSaveJob(const PrintJob* job, const char* name) {
  return job && job->customLayout && CustomLayoutSave(job->customLayout, name);
}

bool CustomLayoutRemove(const char* name) {
  // Also guarantees a match in the search below. Otherwise the section name would stay empty and
  // the bare prefix would be passed for deletion.
  if (!CustomLayoutExists(name)) return false;
  std::string section;
  struct Find {
    const char* name;
    std::string* section;
  } find{name, &section};
  CustomLayoutEnumerate(&find, [](void* context, const char* saved) {
    auto* f = static_cast<Find*>(context);
    // Takes the spelling found in the file: asked to remove "booklet" where "Booklet" is stored,
    // it deletes the section of "Booklet". The first match wins.
    if (f->section->empty() && strcasecmp(saved, f->name) == 0) *f->section = saved;
  });
  PmIniDeleteSection(PmGetIniPath(), (std::string(RtLoadString(kSectionPrefix)) + section).c_str());
  return true;
}

// Compares without regard to case, so "Flyer" counts as taken when "flyer" is saved. A null or
// empty name never exists.
bool CustomLayoutExists(const char* name) {
  if (!name || !*name) return false;
  struct Find {
    const char* name;
    bool found;
  } find{name, false};
  CustomLayoutEnumerate(&find, [](void* context, const char* saved) {
    auto* f = static_cast<Find*>(context);
    f->found = f->found || strcasecmp(saved, f->name) == 0;
  });
  return find.found;
}

// Passes each saved name to the sink and returns how many there were; with a null sink it just
// counts. Sections whose name is nothing but the prefix are skipped.
int CustomLayoutEnumerate(void* context, PmNameSink sink) {
  struct Count {
    void* context;
    PmNameSink sink;
    int count;
  } count{context, sink, 0};
  PrnIniSectionsWithPrefix(PmGetIniPath(), RtLoadString(kSectionPrefix), &count, [](void* c, LPCSTR name) {
    auto* n = static_cast<Count*>(c);
    if (!name || !*name) return;
    ++n->count;
    if (n->sink) n->sink(n->context, name);
  });
  return count.count;
}

// Appends the names without clearing the combo first and returns their number, which FillSaved
// uses to enable the list.
int CustomLayoutComboFill(HWND combo) {
  return CustomLayoutEnumerate(combo, [](void* context, const char* name) {
    SendMessageA(static_cast<HWND>(context), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  });
}

// Draws either name button from one shared bitmap, at offset 0 for saving and 16 for deleting. The
// focus rectangle comes last and two pixels inside, so the button image does not cover it.
void LayoutDrawNameButton(BtnImageCache cache, const DRAWITEMSTRUCT* di, bool save) {
  RECT r = di->rcItem;
  DWORD flags = 0x30;
  if (di->itemState & ODS_DISABLED) flags |= 0x4;
  if (di->itemState & ODS_SELECTED) flags |= 0x2;
  BtnDrawBitmapButton(cache, di->hDC, &r, kBmpButtons, save ? 0 : 16, 0, 16, 16, flags);
  if (di->itemState & ODS_FOCUS) {
    InflateRect(&r, -2, -2);
    DrawFocusRect(di->hDC, &r);
  }
}
