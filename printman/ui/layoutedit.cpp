// The N-up layout editor: rows and columns of the sheet's grid, the four
// sheet margins, the gaps between the cells, automatic margins and gaps,
// label layout and N-up progress, and named layouts kept in halvoprn.ini.
// Its preview window draws the sheet to scale with the printable area, the
// grid of cells and inside each cell the custom imposition's grid, with a
// caption line giving the resulting scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "printman/pmimpose.h"
#include "printman/pmlayout.h"
#include "printman/pmnamed.h"
#include "printman/ui/layoutedit.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnstate.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

constexpr int kTemplate = 12303;
constexpr int kNameTemplate = 12306;
constexpr UINT kHelpItemText = 12671;
constexpr UINT kTxtAskDelete = 12858;
constexpr UINT kTxtLabelScale = 13304, kTxtScale = 13305;
constexpr char kClass[] = "PRN_PREVIEW_CLASS";
// Upper bound for a margin or gap. Even four such values sum to 1828800000, which still fits a
// 32-bit int.
constexpr int kMaxLength = 457200000;
constexpr int kFoldedCorner = 177800;

enum : int {
  ID_HELP = 9,
  ID_MARGIN_UNIT = 1003,
  ID_EQUAL = 1004,
  ID_LEFT = 1005,
  ID_TOP = 1006,
  ID_RIGHT = 1007,
  ID_BOTTOM = 1008,
  ID_AUTO_GAPS = 1010,
  ID_GAP_X = 1011,
  ID_GAP_Y = 1012,
  ID_ROWS = 1013,
  ID_COLUMNS = 1014,
  ID_PREVIEW = 1022,
  ID_AUTO_MARGINS = 1031,
  ID_GAP_UNIT = 1102,
  ID_PROGRESS = 1108,
  ID_LABEL = 1109,
  ID_NAMED = 1111,
  ID_SAVE = 1112,
  ID_DELETE = 1113,
};

// The state of the open editor: the cancel copy (the whole job, byte for
// byte, of which Cancel puts back only the fields the editor edits), the
// margins and gaps remembered by 1004, 1010 and 1031, and the buttons'
// image cache.
alignas(PrintJob) unsigned char gCancelCopy[sizeof(PrintJob)];
// The margins from before automatic margins were ticked; unticking 1031 brings them back. This and
// the two lines below are shared by the whole file, so they serve one open editor at a time.
PsRect gKeptMargins = {0, 0, 0, 0};
// The right and bottom margins from before 1004 tied them to left and top.
int32_t gKeptRight = 0, gKeptBottom = 0;
int32_t gKeptGapX = 0, gKeptGapY = 0;
BtnImageCache gButtons = 0;

const PrintJob& CancelCopy() { return *reinterpret_cast<const PrintJob*>(gCancelCopy); }

// The number box notifications that count as an edit. The handlers drop other codes before they
// read the box.
bool IsNumboxCode(int code) { return code == NBXN_COMMIT || code == NBXN_STEP || code == NBXN_SPINEND; }
PrintJob* JobOf(HWND d) { return reinterpret_cast<PrintJob*>(GetWindowLongPtrA(d, DWLP_USER)); }
void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
// Passing 0 as leave spares no control, since none of the ids here is 0.
void Enable(HWND d, int id, bool on, int leave) {
  if (id != leave) EnableWindow(GetDlgItem(d, id), on ? TRUE : FALSE);
}

// Falls back to inches when the job has no dialog fields or its unit is still 0.
UNIT_KIND DisplayUnit(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  return fields && fields->unitKind ? fields->unitKind : UNIT_INCH;
}

// Values are written with the unit argument -1, the same one Length reads them back with, so a
// length keeps one unit in both directions whatever unit is displayed.
void ShowMargins(HWND d, const PrintJob* job) {
  NbxSetValue(d, ID_LEFT, job->nupMargins.left, -1);
  NbxSetValue(d, ID_TOP, job->nupMargins.top, -1);
  NbxSetValue(d, ID_RIGHT, job->nupMargins.right, -1);
  NbxSetValue(d, ID_BOTTOM, job->nupMargins.bottom, -1);
}

void ShowGaps(HWND d, const PrintJob* job) {
  NbxSetValue(d, ID_GAP_X, job->gapX, -1);
  NbxSetValue(d, ID_GAP_Y, job->gapY, -1);
}

// The clamp on rows and columns affects what is shown; the job keeps its own numbers until the
// user edits a box.
void ShowAll(HWND d, const PrintJob* job) {
  NbxSetValue(d, ID_ROWS, std::clamp(job->rows, 1, kCustomMaxSide), UNIT_INTEGER);
  NbxSetValue(d, ID_COLUMNS, std::clamp(job->columns, 1, kCustomMaxSide), UNIT_INTEGER);
  ShowMargins(d, job);
  ShowGaps(d, job);
  Check(d, ID_AUTO_GAPS, job->layoutValue != 0);
  Check(d, ID_AUTO_MARGINS, job->autoNupMargins != 0);
  Check(d, ID_PROGRESS, job->nupRepeat != 0);
  Check(d, ID_LABEL, job->labelLayout != 0);
}

void Repaint(HWND d) {
  if (HWND preview = GetDlgItem(d, ID_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

// For use after an edit: the grid may no longer match the named layout, so the name's selection is
// dropped. OnNamed calls Repaint instead, because there the selection has to stay.
void Refresh(HWND d) {
  Repaint(d);
  SendDlgItemMessageA(d, ID_NAMED, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

int Length(HWND d, int id) { return std::clamp(static_cast<int>(NbxGetValue(d, id, -1)), 0, kMaxLength); }

// The gaps that spread the grid's cells over the sheet inside the margins.
void ComputeGaps(PrintJob* job) {
  // Taken in 64 bits, because margins larger than the sheet give negative results and int
  // differences could overflow.
  long long availW = static_cast<long long>(job->physicalWidth) - job->nupMargins.left - job->nupMargins.right;
  long long availH = static_cast<long long>(job->physicalHeight) - job->nupMargins.top - job->nupMargins.bottom;
  PmSize size = PmImposedPageSize(job);
  int columns = std::max(job->columns, 1), rows = std::max(job->rows, 1);
  // Without a page size there is nothing to divide by, and the gaps stay as they were.
  if (size.width <= 0 || size.height <= 0) return;
  // The largest scale at which the whole grid fits with no gaps. With 2 columns of width 1250 in
  // 2000 and 1 row of height 1000 in 3000, the ratios are 0.8 and 3, so s is 0.8.
  float s = std::min(static_cast<float>(availW) / (static_cast<float>(columns) * size.width),
                     static_cast<float>(availH) / (static_cast<float>(rows) * size.height));
  int w = size.width, h = size.height;
  // Pages are shrunk to fit but not enlarged, and labels keep their real size. For s = 0.8 a 1250
  // x 1000 page becomes 1000 x 800. Margins that use up the sheet make s negative; it then counts
  // as 0 and the cells have no size.
  if (s < 1.0f && !job->labelLayout) {
    w = static_cast<int>(std::trunc(w * static_cast<double>(std::max(s, 0.0f))));
    h = static_cast<int>(std::trunc(h * static_cast<double>(std::max(s, 0.0f))));
  }
  // PrintLayoutGapSize takes int lengths, so the 64-bit values are brought into range before they
  // are narrowed.
  int lengthW = static_cast<int>(std::clamp<long long>(availW, -2147483647LL, 2147483647LL));
  int lengthH = static_cast<int>(std::clamp<long long>(availH, -2147483647LL, 2147483647LL));
  job->gapY = std::min(PrintLayoutGapSize(job->gapY, rows, h, lengthH), kMaxLength);
  job->gapX = std::min(PrintLayoutGapSize(job->gapX, columns, w, lengthW), kMaxLength);
}

// Runs the check box's own handler as if it had been clicked. SendMessage returns after the
// handler has finished, so the new gaps are in the job when the caller repaints. The gaps handler
// does not recompute margins, nor the margins handler gaps, so the two cannot call each other in a
// loop.
void RecomputeGaps(HWND d, PrintJob* job) {
  if (job->layoutValue) SendMessageA(d, WM_COMMAND, ID_AUTO_GAPS, 0);
}
void RecomputeMargins(HWND d, PrintJob* job) {
  if (job->autoNupMargins) SendMessageA(d, WM_COMMAND, ID_AUTO_MARGINS, 0);
}

// The list is emptied first, or each refill would add the names again. That also drops the
// selection, so callers set it afterwards.
void FillNamed(HWND d, PrintJob* job) {
  HWND list = GetDlgItem(d, ID_NAMED);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  NamedLayoutList(job, d, list);
}

int NamedCount(HWND d) { return static_cast<int>(SendDlgItemMessageA(d, ID_NAMED, CB_GETCOUNT, 0, 0)); }

// A unit combo is given for the first box of each group, the left margin and the horizontal gap;
// the others pass 0. OnMarginUnit and OnGapUnit then switch all boxes of their group together.
void SetupLength(HWND d, int id, int unitCombo, int value, UNIT_KIND unit) {
  NbxAttach(d, id, 0x830, 0, 0, unitCombo, nullptr);
  NbxSetup(d, id, 0, kMaxLength, value, UnitGetKindList(1), unit, 0, 2540, -1);
}

void Init(HWND d, PrintJob* job) {
  // Stored before any control is set up, because JobOf finds the job here and notifications sent
  // during the setup would otherwise meet a null job.
  SetWindowLongPtrA(d, DWLP_USER, reinterpret_cast<LONG_PTR>(job));
  // Must come before anything below changes the job. Automatic margins may be recomputed further
  // down, and Cancel has to return to the values from before that.
  std::memcpy(gCancelCopy, job, sizeof(PrintJob));
  gKeptMargins = job->nupMargins;
  gKeptRight = job->nupMargins.right;
  gKeptBottom = job->nupMargins.bottom;
  gKeptGapX = job->gapX;
  gKeptGapY = job->gapY;
  // With FALSE, GetSystemMenu gives this window its own copy of the menu, so the added item does
  // not show up elsewhere. Its id 2 is what the WM_SYSCOMMAND case compares with.
  if (HMENU menu = GetSystemMenu(d, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    LPCSTR text = RtLoadString(kHelpItemText);
    AppendMenuA(menu, MF_STRING, 2, *text ? text : "&Help");
  }
  // Close releases this cache; until then WM_DRAWITEM uses it for the save and delete buttons.
  gButtons = BtnInit(RtResourceInstance());
  if (gButtons) BtnLoadImage(gButtons, 12294);

  // The starting value 1 is a placeholder within the allowed range; ShowAll puts in the job's
  // numbers further down.
  for (int id : {ID_ROWS, ID_COLUMNS}) {
    NbxAttach(d, id, 0x831, 0, 0, 0, nullptr);
    NbxSetup(d, id, 1, kCustomMaxSide, 1, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
    NbxLimitText(d, id, 2);
  }
  UNIT_KIND unit = DisplayUnit(job);
  SetupLength(d, ID_LEFT, ID_MARGIN_UNIT, job->nupMargins.left, unit);
  SetupLength(d, ID_TOP, 0, job->nupMargins.top, unit);
  SetupLength(d, ID_RIGHT, 0, job->nupMargins.right, unit);
  SetupLength(d, ID_BOTTOM, 0, job->nupMargins.bottom, unit);
  SetupLength(d, ID_GAP_X, ID_GAP_UNIT, job->gapX, unit);
  SetupLength(d, ID_GAP_Y, 0, job->gapY, unit);
  for (int combo : {ID_MARGIN_UNIT, ID_GAP_UNIT}) {
    UnitFillControl(d, combo, UnitGetKindList(1), 9);
    UnitSelect(d, combo, 9, unit);
  }
  // Done before ShowAll, so that the boxes and the preview start from the same margins.
  if (job->autoNupMargins) PmComputeNupMargins(job);
  ShowAll(d, job);
  // Gives the preview the job pointer. Before this message its paint code finds no job and draws
  // just the frame.
  SendDlgItemMessageA(d, ID_PREVIEW, WM_USER, 0, reinterpret_cast<LPARAM>(job));
  FillNamed(d, job);
  PrintDlgFields* fields = PrnFields(job);
  // gridIndex counts from 1 and the combo box from 0: 3 selects entry 2, while 0 gives -1, which
  // selects nothing. Missing fields give -1 as well.
  int index = fields ? fields->gridIndex - 1 : -1;
  SendDlgItemMessageA(d, ID_NAMED, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  EnableWindow(GetDlgItem(d, ID_NAMED), NamedCount(d) > 0);
  UiSetDialogFont(d, RtResourceInstance(), FALSE);
  RtCenterWindow(d);
  LayoutEditEnable(d, job, 0);
}

// Cancel: the edited fields from the cancel copy.  The job's owned blocks
// (layout, page list, preview state and the rest) are left as they are now:
// the sheet's preview and the layout page hold them, and one replaced while
// the editor was open must neither come back nor be freed twice.
void RestoreEdited(PrintJob* job) {
  const PrintJob& saved = CancelCopy();
  job->rows = saved.rows;
  job->columns = saved.columns;
  job->gapX = saved.gapX;
  job->gapY = saved.gapY;
  job->nupMargins = saved.nupMargins;
  job->autoNupMargins = saved.autoNupMargins;
  job->layoutValue = saved.layoutValue;
  job->nupRepeat = saved.nupRepeat;
  job->labelLayout = saved.labelLayout;
  std::memcpy(job->textArea[PJ_TEXT_GRIDNAME], saved.textArea[PJ_TEXT_GRIDNAME], sizeof job->textArea[0]);
}

// EndDialog lets the current message finish before the window goes, so the handle is set to 0 to
// keep a late draw message from using a released cache.
void Close(HWND d, INT_PTR result) {
  if (gButtons) BtnExit(gButtons);
  gButtons = 0;
  EndDialog(d, result);
}

void OnMarginUnit(HWND d, PrintJob* job) {
  int at = static_cast<int>(SendDlgItemMessageA(d, ID_MARGIN_UNIT, CB_GETCURSEL, 0, 0));
  // The combo box was filled from this same list in Init, so the selected index is also the index
  // into kinds. The list ends at -1.
  const UNIT_KIND* kinds = UnitGetKindList(1);
  int count = 0;
  while (kinds[count] != -1) ++count;
  // With no selection the message returns CB_ERR, which is -1, and the unit stays as it is.
  if (at < 0 || at >= count) return;
  for (int id : {ID_LEFT, ID_TOP, ID_RIGHT, ID_BOTTOM}) NbxSetUnitAndResolution(d, id, kinds[at], 0);
  ShowMargins(d, job);
  // The margin unit is also stored in the dialog fields, where DisplayUnit picks it up at the next
  // opening. This takes effect at once, and RestoreEdited does not undo it.
  if (PrintDlgFields* fields = PrnFields(job)) {
    fields->unitKind = kinds[at];
    fields->rulersDirty = 1;
  }
}

// Unlike the margin unit, this choice lasts as long as the dialog: it changes the two gap boxes
// and is not stored in the fields.
void OnGapUnit(HWND d, PrintJob* job) {
  int at = static_cast<int>(SendDlgItemMessageA(d, ID_GAP_UNIT, CB_GETCURSEL, 0, 0));
  const UNIT_KIND* kinds = UnitGetKindList(1);
  int count = 0;
  while (kinds[count] != -1) ++count;
  if (at < 0 || at >= count) return;
  for (int id : {ID_GAP_X, ID_GAP_Y}) NbxSetUnitAndResolution(d, id, kinds[at], 0);
  ShowGaps(d, job);
}

// Runs for each notification of the combo box whatever its code, so the text may be empty or half
// typed. A name that is not saved is ignored and the job stays unchanged. At most 30 characters
// and the terminator are read, as in the OK and delete cases.
void OnNamed(HWND d, PrintJob* job) {
  char name[64] = "";
  GetDlgItemTextA(d, ID_NAMED, name, 31);
  if (!*name || !NamedLayoutExists(name) || !NamedLayoutApply(job, name)) return;
  ShowAll(d, job);
  LayoutEditEnable(d, job, 0);
  Repaint(d);
}

// Edits go straight into the job while the dialog is open, so the preview can draw from it. OK
// therefore has just the chosen name left to store, and Cancel has to put values back. Returns
// false for ids it does not handle.
bool OnCommand(HWND d, PrintJob* job, int id, int code) {
  switch (id) {
    case IDOK:
      GetDlgItemTextA(d, ID_NAMED, job->textArea[PJ_TEXT_GRIDNAME], 31);
      if (PrintDlgFields* fields = PrnFields(job)) fields->layoutPageRefresh = 1;
      Close(d, IDOK);
      return true;
    case IDCANCEL:
      RestoreEdited(job);
      Close(d, IDCANCEL);
      return true;
    case ID_HELP: PrnHelpTopic(d, kTemplate); return true;
    case ID_MARGIN_UNIT:
      if (code == CBN_SELCHANGE) OnMarginUnit(d, job);
      return true;
    case ID_GAP_UNIT:
      if (code == CBN_SELCHANGE) OnGapUnit(d, job);
      return true;
    case ID_EQUAL:
      if (Checked(d, ID_EQUAL)) {
        // Remembered before being overwritten, so that unticking undoes the tie. With left 10 and
        // right 30, ticking makes right 10 and unticking makes it 30 again.
        gKeptRight = job->nupMargins.right;
        gKeptBottom = job->nupMargins.bottom;
        job->nupMargins.right = job->nupMargins.left;
        job->nupMargins.bottom = job->nupMargins.top;
      } else {
        job->nupMargins.right = gKeptRight;
        job->nupMargins.bottom = gKeptBottom;
      }
      NbxSetValue(d, ID_RIGHT, job->nupMargins.right, -1);
      NbxSetValue(d, ID_BOTTOM, job->nupMargins.bottom, -1);
      LayoutEditEnable(d, job, 0);
      Refresh(d);
      return true;
    case ID_LEFT:
    case ID_TOP: {
      if (!IsNumboxCode(code)) return true;
      int value = Length(d, id);
      bool equal = Checked(d, ID_EQUAL);
      if (id == ID_LEFT) {
        job->nupMargins.left = value;
        if (equal) {
          job->nupMargins.right = value;
          NbxSetValue(d, ID_RIGHT, value, -1);
        }
      } else {
        job->nupMargins.top = value;
        if (equal) {
          job->nupMargins.bottom = value;
          NbxSetValue(d, ID_BOTTOM, value, -1);
        }
      }
      // ComputeGaps reads the margins from the job, so the new value must be stored first, and the
      // repaint comes after both.
      RecomputeGaps(d, job);
      Refresh(d);
      return true;
    }
    case ID_RIGHT:
    case ID_BOTTOM:
      if (!IsNumboxCode(code)) return true;
      (id == ID_RIGHT ? job->nupMargins.right : job->nupMargins.bottom) = Length(d, id);
      RecomputeGaps(d, job);
      Refresh(d);
      return true;
    // Reached by a click and also by RecomputeGaps, which sends the same command while the box
    // stays ticked.
    case ID_AUTO_GAPS: {
      bool on = Checked(d, ID_AUTO_GAPS);
      // Read before the flag is overwritten, as it tells a fresh tick from a recompute. Say the
      // gaps are 5, ticking computes 12 and a new column count 20: the remembered value is still
      // 5, and unticking returns to it.
      bool was = job->layoutValue != 0;
      job->layoutValue = on ? 1 : 0;
      LayoutEditEnable(d, job, 0);
      if (on) {
        // A recompute after another edit keeps the gaps remembered when
        // the box was checked.
        if (!was) {
          gKeptGapX = job->gapX;
          gKeptGapY = job->gapY;
        }
        ComputeGaps(job);
      } else {
        job->gapX = gKeptGapX;
        job->gapY = gKeptGapY;
      }
      ShowGaps(d, job);
      Refresh(d);
      return true;
    }
    case ID_GAP_X:
    case ID_GAP_Y:
      if (!IsNumboxCode(code)) return true;
      (id == ID_GAP_X ? job->gapX : job->gapY) = Length(d, id);
      // The gaps take part of the room the grid needs, so automatic margins are worked out again
      // once the new gap is stored.
      RecomputeMargins(d, job);
      Refresh(d);
      return true;
    case ID_ROWS:
    case ID_COLUMNS:
      if (!IsNumboxCode(code)) return true;
      (id == ID_ROWS ? job->rows : job->columns) =
          std::clamp(static_cast<int>(NbxGetValue(d, id, UNIT_INTEGER)), 1, kCustomMaxSide);
      // Going to or from a 1 x 1 grid changes whether the gap controls can be used.
      LayoutEditEnable(d, job, 0);
      // The order matters: ComputeGaps works from the margins in the job, so with the calls
      // swapped it would start from margins that had already been recomputed.
      RecomputeGaps(d, job);
      RecomputeMargins(d, job);
      Refresh(d);
      return true;
    case ID_AUTO_MARGINS: {
      bool on = Checked(d, ID_AUTO_MARGINS);
      bool was = job->autoNupMargins != 0;
      job->autoNupMargins = on ? 1 : 0;
      if (on) {
        // Remembered on a fresh tick and not on a recompute, or unticking would bring back
        // computed margins instead of the user's own.
        if (!was) gKeptMargins = job->nupMargins;
        PmComputeNupMargins(job);
      } else {
        job->nupMargins = gKeptMargins;
      }
      ShowMargins(d, job);
      // Both ways of setting the margins here can leave right and bottom different from left and
      // top, so the tie no longer holds. It is cleared before LayoutEditEnable, which reads this
      // box.
      Check(d, ID_EQUAL, false);
      LayoutEditEnable(d, job, 0);
      Refresh(d);
      return true;
    }
    // The preview's drawing code does not read nupRepeat, so there is no repaint; the named
    // layout's selection is still dropped.
    case ID_PROGRESS:
      job->nupRepeat = Checked(d, ID_PROGRESS) ? 1 : 0;
      SendDlgItemMessageA(d, ID_NAMED, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      return true;
    case ID_LABEL:
      job->labelLayout = Checked(d, ID_LABEL) ? 1 : 0;
      RecomputeMargins(d, job);
      Refresh(d);
      return true;
    case ID_NAMED: OnNamed(d, job); return true;
    case ID_SAVE:
      DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kNameTemplate), d, NamedLayoutSaveDlgProc,
                      reinterpret_cast<LPARAM>(job));
      // The name dialog is modal and has closed by now, so a newly saved name is in the refilled
      // list and can be selected.
      FillNamed(d, job);
      SendDlgItemMessageA(d, ID_NAMED, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(job->textArea[PJ_TEXT_GRIDNAME]));
      EnableWindow(GetDlgItem(d, ID_NAMED), NamedCount(d) > 0);
      return true;
    case ID_DELETE: {
      if (MessageBoxA(d, RtLoadString(kTxtAskDelete), job->title, MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
      char name[64] = "";
      GetDlgItemTextA(d, ID_NAMED, name, 31);
      // Removes the stored layout by its name; the grid, margins and gaps in the job stay as they
      // are.
      NamedLayoutDelete(name);
      FillNamed(d, job);
      SendDlgItemMessageA(d, ID_NAMED, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      EnableWindow(GetDlgItem(d, ID_NAMED), NamedCount(d) > 0);
      return true;
    }
  }
  return false;
}

// ---- The preview ---------------------------------------------------------

// The sheet's mapping: internal units to the window's pixels, the sheet
// centred in the window above the caption's 20 pixels.
struct Mapping {
  double originX, originY;
  double scaleX, scaleY;  // pixels per unit; scaleY counts upwards
  // The origin is the sheet's centre, with y counting upwards while pixels count downwards. For
  // originY 100 and scaleY 0.5, y = 40 lands on pixel 80.
  int X(double x) const { return static_cast<int>(std::lround(originX + x * scaleX)); }
  int Y(double y) const { return static_cast<int>(std::lround(originY - y * scaleY)); }
};

// Returns false when the sheet or the window has no usable size, which would mean a division by
// zero below. Callers then leave out the drawing or the caption.
bool MakeMapping(const PrintJob* job, const RECT& client, Mapping* out) {
  double W = job->physicalWidth, H = job->physicalHeight;
  int usable = client.bottom - 20;
  if (W <= 0 || H <= 0 || usable <= 0 || client.right <= 0) return false;
  double m = std::max(W, H);
  // Lengthens the longer side so that some space stays free around the sheet. For m = 1000 and
  // usable = 200, e is 1000 + 125 = 1125, so that side takes about 178 of the 200 pixels.
  double e = m + std::trunc(m * 25 / usable);
  // Horizontally the smaller of the window's width and the usable height counts, so a narrow
  // window still holds the sheet's width.
  double v = std::min<int>(client.right, usable);
  // A negative horizontal scale mirrors the sheet from left to right. Code that maps x edges has
  // to sort them afterwards, as PrintableArea and DrawSheet do.
  if (job->layoutOptions & 0x400) v = -v;
  *out = Mapping{client.right / 2.0, usable / 2.0, v / e, usable / e};
  return true;
}

// The printable area in pixels (one pixel right and down of its outline).
RECT PrintableArea(const PrintJob* job, const Mapping& map) {
  double W = job->physicalWidth, H = job->physicalHeight;
  // A printable size that is not set counts as the whole sheet.
  double pw = job->printableWidth > 0 ? job->printableWidth : W;
  double ph = job->printableHeight > 0 ? job->printableHeight : H;
  // The printable area is taken as centred on the sheet. For W = 1000 and pw = 900, left is -500 +
  // 50 = -450, which leaves 50 on either side.
  double left = -W / 2 + (W - pw) / 2, top = H / 2 - (H - ph) / 2;
  int x0 = map.X(left), x1 = map.X(left + pw);
  RECT r{std::min(x0, x1), map.Y(top), std::max(x0, x1), map.Y(top - ph)};
  OffsetRect(&r, 1, 1);
  return r;
}

void DrawSheet(HDC dc, const PrintJob* job, const Mapping& map, const RECT& area) {
  double W = job->physicalWidth, H = job->physicalHeight;
  int x0 = map.X(-W / 2), x1 = map.X(W / 2);
  RECT paper{std::min(x0, x1), map.Y(H / 2), std::max(x0, x1), map.Y(-H / 2)};
  // The horizontal scale is negative for a mirrored sheet, hence the absolute value; at least one
  // pixel keeps the fold visible on a small preview.
  int fold = std::max(1, static_cast<int>(std::abs(kFoldedCorner * map.scaleX)));
  // The outline runs clockwise from the top left and cuts off the top right corner; Polygon closes
  // it. The two lines drawn after it are the folded flap.
  POINT shape[5] = {{paper.left, paper.top},
                    {paper.right - fold, paper.top},
                    {paper.right, paper.top + fold},
                    {paper.right, paper.bottom},
                    {paper.left, paper.bottom}};
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Polygon(dc, shape, 5);
  MoveToEx(dc, paper.right - fold, paper.top, nullptr);
  LineTo(dc, paper.right - fold, paper.top + fold);
  LineTo(dc, paper.right, paper.top + fold);
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(128, 128, 128));
  SelectObject(dc, dotted);
  // With a hollow brush the dotted rectangle leaves the white sheet beneath it visible.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // PrintableArea moved the rectangle by one pixel, so subtracting 1 gives the mapped corner
  // again. Rectangle leaves out its right and bottom edges, so those need no correction.
  Rectangle(dc, area.left - 1, area.top - 1, area.right, area.bottom);
  // The old pen goes back first, because a pen must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(dotted);
}

struct CellLayout {
  int left, top, right, bottom;  // margins in pixels
  int gapX, gapY;
  int cellW, cellH;
};

CellLayout LayCells(const PrintJob* job, const RECT& a) {
  CellLayout c{};
  long long aw = a.right - a.left, ah = a.bottom - a.top;
  // At least 1, since both are divisors below.
  long long W = std::max(job->physicalWidth, 1), H = std::max(job->physicalHeight, 1);
  // Lengths are scaled by the area's pixels over the sheet's size: with aw = 180, W = 9000 and a
  // margin of 500 the result is 10. The products are 64-bit, as 180 times the largest margin is
  // far beyond an int.
  c.left = static_cast<int>(aw * job->nupMargins.left / W);
  c.right = static_cast<int>(aw * job->nupMargins.right / W);
  c.top = static_cast<int>(ah * job->nupMargins.top / H);
  c.bottom = static_cast<int>(ah * job->nupMargins.bottom / H);
  c.gapX = static_cast<int>(aw * job->gapX / W);
  c.gapY = static_cast<int>(ah * job->gapY / H);
  int columns = std::clamp(job->columns, 1, kCustomMaxSide), rows = std::clamp(job->rows, 1, kCustomMaxSide);
  PmSize imposed = PmImposedPageSize(job);
  double iw = static_cast<double>(aw) * imposed.width / W, ih = static_cast<double>(ah) * imposed.height / H;
  // Labels keep their real size even if the grid then runs past the area; the caption reports by
  // how much.
  if (job->labelLayout) {
    c.cellW = static_cast<int>(iw);
    c.cellH = static_cast<int>(ih);
    return c;
  }
  // All gaps between cells are taken off the right and bottom beforehand, so what remains can be
  // divided evenly among the cells.
  RECT inner{a.left + c.left, a.top + c.top, a.right - c.right - c.gapX * (columns - 1),
             a.bottom - c.bottom - c.gapY * (rows - 1)};
  PmSize cell = CellGridLayout(columns, rows, &inner);
  // Starting at 1 keeps a page from being enlarged, and one ratio for both directions keeps its
  // shape. A 100 x 150 page in an 80 x 135 cell gives 0.8 and 0.9, so it is drawn 80 x 120.
  double ratio = 1.0;
  if (iw > 0) ratio = std::min(ratio, cell.width / iw);
  if (ih > 0) ratio = std::min(ratio, cell.height / ih);
  // Margins and gaps wider than the area would give a negative ratio; the cells then shrink to
  // nothing.
  ratio = std::max(ratio, 0.0);
  c.cellW = iw > 0 ? static_cast<int>(iw * ratio) : cell.width;
  c.cellH = ih > 0 ? static_cast<int>(ih * ratio) : cell.height;
  return c;
}

void DrawCells(HDC dc, const PrintJob* job, const RECT& a) {
  CellLayout c = LayCells(job, a);
  // The same clamp as in LayCells, so the number of cells drawn matches the number they were sized
  // for.
  int columns = std::clamp(job->columns, 1, kCustomMaxSide), rows = std::clamp(job->rows, 1, kCustomMaxSide);
  // The inner grid applies to layout kind 4096 with a record present; otherwise a cell counts as 1
  // x 1 and stays undivided.
  const CustomLayout* custom = job->layoutKind == 4096 ? job->customLayout : nullptr;
  int innerColumns = custom ? std::clamp(custom->columns, 1, kCustomMaxSide) : 1;
  int innerRows = custom ? std::clamp(custom->rows, 1, kCustomMaxSide) : 1;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      int x = a.left + c.left + column * (c.cellW + c.gapX), y = a.top + c.top + row * (c.cellH + c.gapY);
      Rectangle(dc, x, y, x + c.cellW, y + c.cellH);
      if (innerColumns * innerRows <= 1) continue;
      RECT cell{x, y, x + c.cellW, y + c.cellH};
      PmSize inner = CellGridLayout(innerColumns, innerRows, &cell);
      for (int r = 0; r < innerRows; ++r)
        for (int k = 0; k < innerColumns; ++k)
          Rectangle(dc, x + k * inner.width, y + r * inner.height, x + (k + 1) * inner.width,
                    y + (r + 1) * inner.height);
    }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

}  // namespace

void LayoutEditEnable(HWND d, PrintJob* job, int leave) {
  if (!job) return;
  PrintDlgFields* fields = PrnFields(job);
  // With this flag set, the controls stay in whatever state they are in.
  if (fields && (fields->flags & 0x2)) return;
  bool autoMargins = job->autoNupMargins != 0;
  bool single = job->rows == 1 && job->columns == 1;
  bool autoGaps = job->layoutValue != 0;
  Enable(d, ID_LEFT, !autoMargins, leave);
  Enable(d, ID_TOP, !autoMargins, leave);
  Enable(d, ID_EQUAL, !autoMargins, leave);
  // Right and bottom can be typed in when the margins are neither automatic nor tied to left and
  // top.
  bool ownRightBottom = !autoMargins && !Checked(d, ID_EQUAL);
  Enable(d, ID_RIGHT, ownRightBottom, leave);
  Enable(d, ID_BOTTOM, ownRightBottom, leave);
  // A 1 x 1 grid has no space between cells, so neither the gaps nor their automatic box have a
  // use there.
  Enable(d, ID_GAP_X, !autoGaps && !single, leave);
  Enable(d, ID_GAP_Y, !autoGaps && !single, leave);
  Enable(d, ID_AUTO_GAPS, !single, leave);
}

int NamedLayoutList(PrintJob*, HWND, HWND list) {
  struct Add {
    HWND list;
    int count;
  } add{list, 0};
  // The callback captures nothing, so it can be passed as a plain function; the list and the count
  // travel through the context pointer. A null list still gives the count.
  NamedLayoutForEach(&add, [](void* context, const char* name) {
    auto* a = static_cast<Add*>(context);
    if (!name || !*name) return;
    ++a->count;
    if (a->list) SendMessageA(a->list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  });
  return add.count;
}

void LayoutPreviewCaptionText(const PrintJob* job, const RECT* client, char* text, int size) {
  if (!text || size < 1) return;
  *text = 0;
  Mapping map;
  // The text has been emptied by now, so leaving early gives the caller a valid empty caption.
  if (!job || !client || !MakeMapping(job, *client, &map)) return;
  RECT a = PrintableArea(job, map);
  double aw = a.right - a.left, ah = a.bottom - a.top;
  if (aw <= 0 || ah <= 0) return;
  CellLayout c = LayCells(job, a);
  int columns = std::clamp(job->columns, 1, kCustomMaxSide), rows = std::clamp(job->rows, 1, kCustomMaxSide);
  if (job->labelLayout) {
    // How far the labels run past the area, in percent. Three cells of 60, two gaps of 5 and a
    // left margin of 10 make 200; over an area of 160 that is 125 - 100 = 25. A grid that fits
    // comes out negative and is shown as 0.
    double x = (static_cast<double>(columns) * c.cellW + (columns - 1.0) * c.gapX + c.left) / aw * 100 - 100;
    double y = (static_cast<double>(rows) * c.cellH + (rows - 1.0) * c.gapY + c.top) / ah * 100 - 100;
    std::snprintf(text, static_cast<size_t>(size), "%s %3.1f%c %3.1f%c", RtLoadString(kTxtLabelScale),
                  std::max(x, 0.0), '%', std::max(y, 0.0), '%');
    return;
  }
  RECT inner{a.left + c.left, a.top + c.top, a.right - c.right, a.bottom - c.bottom};
  PmSize cell = CellGridLayout(columns, rows, &inner);
  double W = std::max(job->physicalWidth, 1), H = std::max(job->physicalHeight, 1);
  // The page's size in preview pixels. Its top is the larger y value, hence top minus bottom for
  // the height.
  double pw = aw * (static_cast<double>(job->pageRect.right) - job->pageRect.left) / W;
  double ph = ah * (static_cast<double>(job->pageRect.top) - job->pageRect.bottom) / H;
  double scale = 100;
  // The tighter direction decides, capped at 100. A 180 x 200 page in a 90 x 120 cell gives 0.5
  // and 0.6, so the caption says 50.0%. A page without a size leaves it at 100.
  if (pw > 0 && ph > 0) scale = std::min(100.0, std::min(cell.height / ph, cell.width / pw) * 100);
  std::snprintf(text, static_cast<size_t>(size), "%s %3.1f%c", RtLoadString(kTxtScale), std::max(scale, 0.0), '%');
}

void LayoutPreviewPaintTo(HWND preview, HDC dc) {
  auto* job = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(preview, 0));
  RECT client;
  GetClientRect(preview, &client);
  // Drawn before the job is checked, so a preview with no job still gets its background.
  CustomLayoutDrawFrame(dc, &client);
  if (!job) return;
  char caption[160];
  LayoutPreviewCaptionText(job, &client, caption, sizeof caption);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
  TextOutA(dc, client.right / 2, client.bottom - 25, caption, static_cast<int>(std::strlen(caption)));
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  Mapping map;
  if (!MakeMapping(job, client, &map)) return;
  RECT area = PrintableArea(job, map);
  // The sheet is filled with white, so it must be drawn before the cells or it would cover them.
  DrawSheet(dc, job, map, area);
  DrawCells(dc, job, area);
}

LRESULT CALLBACK LayoutPreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Keeps the pointer and not a copy, so each paint reads the job's current values and an edit
    // needs just an invalidation. The job must outlive this window.
    case WM_USER: SetWindowLongPtrA(window, 0, lParam); return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      HDC memory = CreateCompatibleDC(dc);
      // Made from the window's device context: a new memory context starts with a monochrome
      // bitmap, and one made from it would have no colours.
      HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, client.right + 1, client.bottom + 1) : nullptr;
      if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        LayoutPreviewPaintTo(window, memory);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // The bitmap has to be deselected before it can be deleted.
        SelectObject(memory, old);
      } else {
        // When memory for the off-screen bitmap runs out, the preview is drawn directly, with the
        // same result apart from flicker.
        LayoutPreviewPaintTo(window, dc);
      }
      if (bitmap) DeleteObject(bitmap);
      if (memory) DeleteDC(memory);
      EndPaint(window, &ps);
      return 0;
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

ATOM LayoutPreviewRegister(HINSTANCE module) {
  return PrnRegisterPreviewClass(module, LayoutPreviewWndProc, kClass);
}

INT_PTR CALLBACK LayoutEditDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (lParam) Init(d, reinterpret_cast<PrintJob*>(lParam));
    return TRUE;
  }
  PrintJob* job = JobOf(d);
  switch (message) {
    case WM_COMMAND:
      // Opened without a job, the dialog can still be closed; other commands are swallowed,
      // because their handlers need one.
      if (!job) {
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) Close(d, LOWORD(wParam));
        return TRUE;
      }
      return OnCommand(d, job, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (di && (di->CtlID == ID_SAVE || di->CtlID == ID_DELETE)) {
        LayoutDrawNameButton(gButtons, di, di->CtlID == ID_SAVE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_SYSCOMMAND:
      // The id of the help item that Init added to the system menu. Other system commands return
      // FALSE, so that moving, closing and the like keep working.
      if (wParam == 2) {
        SendMessageA(d, WM_COMMAND, ID_HELP, 0);
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(d, message, wParam, lParam, kTemplate); return TRUE;
    // For these messages the dialog procedure returns the brush handle itself as its result, not
    // TRUE or FALSE.
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: return reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, FALSE));
  }
  return FALSE;
}

INT_PTR LayoutEditRun(HWND owner, PrintJob* job) {
  if (!job) return IDCANCEL;
  // The result is not checked: 0 also means that the class is registered already, and then the
  // dialog can use it.
  LayoutPreviewRegister(RtResourceInstance());
  INT_PTR result = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplate), owner, LayoutEditDlgProc,
                                   reinterpret_cast<LPARAM>(job));
  // The class goes once the dialog and its preview window are gone.
  UnregisterClassA(kClass, RtResourceInstance());
  return result;
}

void LayoutEditorsConnect() {
  gPmPreviewHooks.runCustomImposition = CustomLayoutRun;
  gPmPreviewHooks.runLayoutEditor = LayoutEditRun;
  // The hook takes the sink first and CustomLayoutEnumerate the context first, so the wrapper
  // swaps them.
  gPmPreviewHooks.customLayoutComboFill = [](PmNameSink sink, void* context) {
    return CustomLayoutEnumerate(context, sink);
  };
  gPmPreviewHooks.namedLayoutList = [](PmNameSink sink, void* context) {
    int count = 0;
    // Carries the caller's sink and context through the single context pointer of
    // NamedLayoutForEach. It lives on the stack, so it is valid for the length of this call.
    // Without a sink the names are just counted.
    struct Pass {
      PmNameSink sink;
      void* context;
      int* count;
    } pass{sink, context, &count};
    NamedLayoutForEach(&pass, [](void* c, const char* name) {
      auto* p = static_cast<Pass*>(c);
      if (!name || !*name) return;
      ++*p->count;
      if (p->sink) p->sink(p->context, name);
    });
    return count;
  };
  gPmPreviewHooks.customLayoutLoad = [](PrintJob* job, const char* name) -> BOOL {
    return CustomLayoutLoadJob(job, name) ? TRUE : FALSE;
  };
  gPmPreviewHooks.namedLayoutApply = [](PrintJob* job, const char* name) -> BOOL {
    return NamedLayoutApply(job, name) ? TRUE : FALSE;
  };
}
