// The separations page of the options sheet: separations on or off, which
// plates print, each plate's screen, the separation options the PostScript
// engine writes, and the advanced settings with their snapshot so that
// switching them off and on again brings them back.
#include "printman/ui/seppage.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "color/clrdevice.h"
#include "color/clrhooks.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/uidraw.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/colsep.h"
#include "printman/pmstyle.h"
#include "printman/reslist.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "printman/ui/styleseam.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/config.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "suite/ui/tabdlg.h"

namespace {

// The numbers matter as well as the names: SepPageEnableControls disables everything from
// ID_IN_COLOUR up to 6022 by counting, so a control given a number in that range is switched off
// with the rest.
enum : int {
  ID_SEPARATIONS = 6010,
  ID_IN_COLOUR = 6011,
  ID_SPOT_TO_PROCESS = 6012,
  ID_ADVANCED_ON = 6013,
  ID_ADVANCED = 6014,
  ID_OVERPRINT_BLACK = 6015,
  ID_SPREAD = 6016,
  ID_SPREAD_A = 6017,
  ID_SPREAD_B = 6020,
  ID_EMPTY_PLATES = 6024,
  ID_WARN_NONE = 12455,
};

const char kModule[] = "printman\\ui\\sepdlg";
const char kComponent[] = "Halvo Print Engine";
// Names of the two window properties that carry the page's own data, the snapshot pointer and the
// button image cache. OnDestroy takes both off the window and releases them.
const char kSnapshotProp[] = "ADVANCE_SET";
const char kImagesProp[] = "SEPIMAGES";

// Set while the page lives: the first IDOK / IDCANCEL reaching it goes on to
// the sheet.
int gSepPageLive = 0;

// What the advanced dialog sets, kept when the page opens and at the
// dialog's IDOK.
struct SepAdvancedSnapshot {
  // The snapshot's own list, made by SepCopyJobPlates and freed in FreeSnapshot. It is 0 when the
  // copy could not be made, and PlateListCopySettings then does nothing.
  HmHandle plates;
  int32_t screenSet, screenResolution, screenChoice;
  int32_t screenType;
  uint16_t procedure;
};

void Put(uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }
HWND SheetOf(HWND page) { return TabDlgGetOwnerDialog(page); }
void RepaintPreview(HWND sheet) { PvcInvalidate(GetDlgItem(sheet, 5055)); }
void Note(HWND page, PrintJob* job, int item) { PrnStyleNoteChange(SheetOf(page), job, item); }

// Gives 0 for a missing job or engine as well as for a missing list, so callers need only one
// test.
HmHandle PlatesOf(const PrintJob* job) { return job && job->engine ? job->engine->plateList : 0; }

// The job's plate list locked, or null after the error box.
PlateList* LockJobPlates(const PrintJob* job, int missingLine, int lockLine) {
  // The two line numbers tell the error boxes apart: no list at all, or a list that would not
  // lock. Call UnlockJobPlates only after a non-null result.
  HmHandle h = PlatesOf(job);
  if (!h) {
    RtErrorBox(1000, kModule, missingLine, kComponent, 1);
    return nullptr;
  }
  auto* plates = static_cast<PlateList*>(HmLock(h, 0));
  if (!plates) RtErrorBox(1001, kModule, lockLine, kComponent, 1);
  return plates;
}
// Looks the handle up again from the job, so the job must keep the same plate list between lock
// and unlock.
void UnlockJobPlates(const PrintJob* job) { HmUnlock(PlatesOf(job)); }

SepAdvancedSnapshot* Snapshot(HWND page) { return static_cast<SepAdvancedSnapshot*>(GetPropA(page, kSnapshotProp)); }

// Runs when the page opens and after the advanced dialog's IDOK, which makes the stored state the
// one OnAdvancedOn brings back. Without dialog fields the three screen choices keep what the
// snapshot held before.
void StoreSnapshot(SepAdvancedSnapshot* s, PrintJob* job) {
  if (!s) return;
  PrintDlgFields* fields = PrnFields(job);
  if (fields) {
    s->screenSet = fields->screenSet;
    s->screenResolution = fields->screenResolution;
    s->screenChoice = fields->screenChoice;
  }
  s->screenType = job->screen.kind;
  s->procedure = job->screen.procedure;
  // Takes over the low four flag bits, the angles and the frequencies only, and only for plates
  // that both lists hold.
  PlateListCopySettings(PlatesOf(job), s->plates);
}

void FreeSnapshot(HWND page) {
  // Taking the property off first means Snapshot gives null from here on, and a second call finds
  // nothing to free.
  auto* s = static_cast<SepAdvancedSnapshot*>(RemovePropA(page, kSnapshotProp));
  if (!s) return;
  if (s->plates) HmFree(s->plates);
  delete s;
}

void RefillList(HWND page, PrintJob* job) {
  // The rows depend on the job's options as well as on the plates, so this has to run after the
  // option bits are changed.
  if (PlateList* plates = LockJobPlates(job, __LINE__, __LINE__)) {
    SepFillPlateList(page, SEP_LIST_PAGE, plates, job);
    UnlockJobPlates(job);
  }
}

void EnableNumboxes(HWND page, bool on) {
  NbxEnable(page, ID_SPREAD_A, on);
  NbxEnable(page, ID_SPREAD_B, on);
}

// The limit and the step are given in points and converted here. The value goes in as it is, so it
// must already be in internal units, as the job's fields are.
void SetupNumbox(HWND page, int id, double maxPoints, double stepPoints, int32_t value) {
  NbxAttach(page, id, 0x850, 0, 0, 0, nullptr);
  NbxSetup(page, id, 0, UnitToInternal(UNIT_POINT, 0, maxPoints), value, UnitGetKindList(1), UNIT_POINT, 0,
           UnitToInternal(UNIT_POINT, 0, stepPoints), -1);
}

// Attaches the number boxes before SepPageEnableControls enables or disables them. The in-colour
// box is not set here, because that call ticks it when separations are on.
void OnInit(HWND page, PrintJob* job) {
  gSepPageLive = 1;
  SetupNumbox(page, ID_SPREAD_A, 10, 0.1, job->maxSpreadWidth);
  SetupNumbox(page, ID_SPREAD_B, 200, 1, job->spreadTextLimit);
  UiSetDialogFont(page, RtResourceInstance(), job->engine && (job->engine->engineFlags & 0x1));
  PrnCheck(page, ID_SEPARATIONS, job->jobOptions & PJ_JOB_SEPARATIONS);
  PrnCheck(page, ID_ADVANCED_ON, job->jobOptions & PJ_JOB_CUSTOMSCREENS);
  PrnCheck(page, ID_OVERPRINT_BLACK, job->layoutOptions & PJ_LAY_OVERPRINTBLACK);
  PrnCheck(page, ID_SPREAD, job->layoutOptions & PJ_LAY_AUTOSPREAD);
  PrnCheck(page, ID_SPOT_TO_PROCESS, job->layoutOptions & PJ_LAY_SPOTTOPROCESS);
  PrnCheck(page, ID_EMPTY_PLATES, job->jobOptions & PJ_JOB_ALLPLATES);
  SepPageEnableControls(page, job);
  BtnImageCache cache = BtnInit(RtResourceInstance());
  if (cache) {
    // The cache travels as a window property, where SepDrawPlateItem finds it for the overprint
    // marks. Without it the marks are simply not drawn.
    SetPropA(page, kImagesProp, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(cache)));
    BtnGetImage(cache, IDB_PRN_SEPMARKS, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
  }
  SepInitPlateHeader(page, SEP_HEADER_PAGE);
  PlateList* plates = LockJobPlates(job, __LINE__, __LINE__);
  if (!plates) return;
  SepFillPlateList(page, SEP_LIST_PAGE, plates, job);
  auto* s = new (std::nothrow) SepAdvancedSnapshot{};
  // The page still works without a snapshot: Snapshot then gives null, and both StoreSnapshot and
  // OnAdvancedOn test for that.
  if (!s) {
    RtErrorBox(1000, kModule, __LINE__, kComponent, 1);
  } else {
    // The job's list is still locked here while SepCopyJobPlates and StoreSnapshot lock it again.
    // Each of them pairs its own lock and unlock, and the outer one is released below.
    s->plates = SepCopyJobPlates(job);
    StoreSnapshot(s, job);
    SetPropA(page, kSnapshotProp, s);
  }
  UnlockJobPlates(job);
}

}  // namespace

// Brings an open page into line with a job whose settings changed elsewhere. It changes controls
// only, and leaves the job's options and the snapshot as they are.
void SepPageShowJob(HWND page, PrintJob* job) {
  if (!page || !job) return;
  PrnCheck(page, ID_SEPARATIONS, job->jobOptions & PJ_JOB_SEPARATIONS);
  // With separations on, SepPageEnableControls below sets this box once more and unticks it for a
  // device without colour.
  if (job->deviceFlags & PJ_DEV_COLOUR) PrnCheck(page, ID_IN_COLOUR, job->jobOptions & PJ_JOB_SEPCOLOUR);
  PrnCheck(page, ID_EMPTY_PLATES, job->jobOptions & PJ_JOB_ALLPLATES);
  PrnCheck(page, ID_SPOT_TO_PROCESS, job->layoutOptions & PJ_LAY_SPOTTOPROCESS);
  PrnCheck(page, ID_OVERPRINT_BLACK, job->layoutOptions & PJ_LAY_OVERPRINTBLACK);
  PrnCheck(page, ID_SPREAD, job->layoutOptions & PJ_LAY_AUTOSPREAD);
  NbxSetValue(page, ID_SPREAD_A, job->maxSpreadWidth, -1);
  NbxSetValue(page, ID_SPREAD_B, job->spreadTextLimit, -1);
  SepPageEnableControls(page, job);
  if (PlateList* plates = LockJobPlates(job, __LINE__, __LINE__)) {
    SepFillPlateList(page, SEP_LIST_PAGE, plates, job);
    UnlockJobPlates(job);
  }
}

namespace {

// Carries the switch through the job, this page, the sheet's mark boxes and the marks page. The
// job's bits come first, since the controls below are set from them and the preview is repainted
// last.
void OnSeparations(HWND page, PrintJob* job) {
  HWND sheet = SheetOf(page);
  bool on = PrnChecked(page, ID_SEPARATIONS);
  Put(job->jobOptions, PJ_JOB_SEPARATIONS, on);
  SepPageEnableControls(page, job);
  PrintDlgFields* fields = PrnFields(job);
  if (fields) {
    // The sheet's toggles 4-7 hold the marks' separations defaults.
    for (int n = 4; n < 8; ++n) Put(job->layoutOptions, PrintOptionsToggleBit(n), fields->toggles[n] != 0);
    // The second toggle follows the switch only while its box on the sheet is enabled; otherwise
    // both the toggle and its job bit stay as they were.
    if (sheet && IsWindowEnabled(GetDlgItem(sheet, 5061))) {
      Put(job->layoutOptions, 0x20000, on);
      fields->toggles[1] = on;
    }
    // These three always follow the switch, and the three Put calls below carry them into the
    // job's layout bits.
    fields->toggles[0] = fields->toggles[2] = fields->toggles[3] = on;
    Put(job->layoutOptions, 0x10000, on);
    Put(job->layoutOptions, 0x8000, fields->toggles[2] != 0);
    Put(job->layoutOptions, 0x80000, fields->toggles[3] != 0);
    if (sheet)
      for (int n = 0; n < 4; ++n) {
        // Toggle n belongs to sheet control 5060 + n, so toggle 2 is shown by 5062.
        PrnCheck(sheet, 5060 + n, fields->toggles[n] != 0);
        InvalidateRect(GetDlgItem(sheet, 5060 + n), nullptr, TRUE);
      }
  }
  if (sheet) {
    // Box 5068 depends on bit 0x10000. It is unticked while disabled, but bit 0x40000 stays in the
    // job, so the tick returns when the box is enabled again.
    bool info = (job->layoutOptions & 0x10000) != 0;
    PrnEnable(sheet, 5068, info);
    PrnCheck(sheet, 5068, info && (job->layoutOptions & 0x40000));
    // Box 5070 needs bit 0x8000 and a layout kind other than 9. Its setting, outerEdgeMarks, is
    // only read here.
    bool crop = (job->layoutOptions & 0x8000) && job->layoutKind != 9;
    PrnEnable(sheet, 5070, crop);
    PrnCheck(sheet, 5070, crop && job->outerEdgeMarks);
    // The marks page may have no window yet, and its controls are then left alone. SepPageApply
    // clears the same two output bits in any case.
    if (HWND marks = PageKindGetWindow(sheet, PAGE_KIND_MARKS)) {
      if (on) {
        // Both branches end with 7019 chosen. With separations on, 7016 and 7017 are disabled too,
        // so they cannot be picked.
        CheckRadioButton(marks, 7016, 7019, 7019);
        PrnEnable(marks, 7016, false);
        PrnEnable(marks, 7017, false);
        if (!(job->outputOptions & 0x40000)) PrnEnable(marks, 7039, true);
        // The page previews are dropped only when one of the two bits was really set, since only
        // then does this step change the output options.
        if (job->outputOptions & (0x8000 | 0x10000)) {
          job->outputOptions &= ~(0x8000u | 0x10000u);
          SepDropPagePreviews(job);
        }
      } else {
        PrnEnable(marks, 7016, true);
        PrnEnable(marks, 7017, true);
        CheckRadioButton(marks, 7016, 7019, 7019);
      }
    }
    PlateComboFill(sheet, job);
    RepaintPreview(sheet);
  }
  Note(page, job, 21);
}

// The option bit is written first because SepUpdatePrintFlags reads it to tell which way to go.
// The list is refilled after that, as both its range and its selection depend on the result.
void OnSpotToProcess(HWND page, PrintJob* job) {
  HWND sheet = SheetOf(page);
  Put(job->layoutOptions, PJ_LAY_SPOTTOPROCESS, PrnChecked(page, ID_SPOT_TO_PROCESS));
  SepUpdatePrintFlags(job);
  RefillList(page, job);
  if (sheet) {
    PlateComboFill(sheet, job);
    RepaintPreview(sheet);
  }
  SepDropPagePreviews(job);
  Note(page, job, 23);
}

// Switching on copies the snapshot back into the job; switching off clears the job but leaves the
// snapshot alone. That is why off and on again returns to the same screens.
void OnAdvancedOn(HWND page, PrintJob* job) {
  bool on = PrnChecked(page, ID_ADVANCED_ON);
  Put(job->jobOptions, PJ_JOB_CUSTOMSCREENS, on);
  PrintDlgFields* fields = PrnFields(job);
  SepAdvancedSnapshot* s = Snapshot(page);
  if (on) {
    if (s) {
      if (fields) {
        fields->screenSet = s->screenSet;
        fields->screenResolution = s->screenResolution;
        fields->screenChoice = s->screenChoice;
      }
      job->screen.kind = static_cast<int16_t>(s->screenType);
      job->screen.procedure = s->procedure;
      PlateListCopySettings(s->plates, PlatesOf(job));
    }
  } else {
    if (fields) fields->screenSet = fields->screenResolution = fields->screenChoice = 0;
    job->screen.kind = 0;
    ResListResetScreens(job);
    if (PlateList* plates = LockJobPlates(job, __LINE__, __LINE__)) {
      // The overprint bits count as an advanced setting in OnAdvanced, so they go with the rest.
      // The snapshot holds its own copy.
      for (int i = 0; i < plates->count; ++i) plates->plates[i].flags &= ~(PLATE_OVERTEXT | PLATE_OVERGRAPHICS);
      UnlockJobPlates(job);
    }
  }
  InvalidateRect(GetDlgItem(page, SEP_LIST_PAGE), nullptr, TRUE);
}

void OnAdvanced(HWND page, PrintJob* job) {
  HWND sheet = SheetOf(page);
  INT_PTR answer = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(IDD_PRN_SEPADVANCED), page,
                                   SepAdvancedDlgProc, reinterpret_cast<LPARAM>(job));
  if (answer == IDOK) {
    PrintDlgFields* fields = PrnFields(job);
    // The tick is worked out from what the dialog left: a chosen screen set, a screen kind, or an
    // overprint bit on some plate. With set 0 and kind 0, one plate with PLATE_OVERTEXT is enough.
    // The plates are searched only when the first two give no answer.
    bool custom = (fields && fields->screenSet != 0) || job->screen.kind != 0;
    if (!custom) {
      if (PlateList* plates = LockJobPlates(job, __LINE__, __LINE__)) {
        for (int i = 0; i < plates->count && !custom; ++i)
          custom = (plates->plates[i].flags & (PLATE_OVERTEXT | PLATE_OVERGRAPHICS)) != 0;
        UnlockJobPlates(job);
      }
    }
    Put(job->jobOptions, PJ_JOB_CUSTOMSCREENS, custom);
    PrnCheck(page, ID_ADVANCED_ON, custom);
    // Runs after the job is final, so the next off and on restores this result and not the one
    // from page opening.
    StoreSnapshot(Snapshot(page), job);
  }
  InvalidateRect(GetDlgItem(page, SEP_LIST_PAGE), nullptr, TRUE);
  // Sent after a cancel as well as after IDOK.
  if (sheet) SendMessageA(sheet, PRN_MSG_DIALOG, reinterpret_cast<WPARAM>(page), 8511);
}

void OnCommand(HWND page, PrintJob* job, int id, int code) {
  switch (id) {
    case IDOK:
    case IDCANCEL:
      if (gSepPageLive) {
        // Cleared before the send, so an IDOK or IDCANCEL that reaches the page while the sheet is
        // still handling this one is not passed on again.
        gSepPageLive = 0;
        if (HWND sheet = SheetOf(page)) SendMessageA(sheet, WM_COMMAND, static_cast<WPARAM>(id), 0);
      }
      return;
    case ID_SEPARATIONS:
      OnSeparations(page, job);
      return;
    case ID_SPOT_TO_PROCESS:
      OnSpotToProcess(page, job);
      return;
    case ID_ADVANCED_ON:
      OnAdvancedOn(page, job);
      return;
    case ID_ADVANCED:
      OnAdvanced(page, job);
      return;
    case ID_SPREAD:
      Put(job->layoutOptions, PJ_LAY_AUTOSPREAD, PrnChecked(page, ID_SPREAD));
      // The spread boxes are usable only with the option on, so they follow the tick at once. The
      // numbers themselves are read in SepPageApply.
      EnableNumboxes(page, PrnChecked(page, ID_SPREAD));
      Note(page, job, 26);
      return;
    case ID_IN_COLOUR:
      Note(page, job, 22);
      return;
    case ID_EMPTY_PLATES:
      Note(page, job, 24);
      return;
    case ID_OVERPRINT_BLACK:
      Note(page, job, 25);
      return;
    case ID_SPREAD_A:
    case ID_SPREAD_B:
      // Only codes from NBXN_COMMIT to NBXN_SPINEND count as a change; the box's other
      // notifications are ignored.
      if (code >= NBXN_COMMIT && code <= NBXN_SPINEND) Note(page, job, id == ID_SPREAD_A ? 27 : 28);
      return;
    case SEP_LIST_PAGE:
      // The notification code is not looked at, so any command from the list reads the selection
      // again. The handle is tested here because SepReadPlateSelection returns 0 without a message
      // when there is none.
      if (PlatesOf(job)) {
        SepReadPlateSelection(page, SEP_LIST_PAGE, job);
      } else {
        RtErrorBox(1000, kModule, __LINE__, kComponent, 1);
      }
      return;
    default:
      return;
  }
}

void OnDestroy(HWND page) {
  FreeSnapshot(page);
  if (auto cache = static_cast<BtnImageCache>(reinterpret_cast<uintptr_t>(RemovePropA(page, kImagesProp)))) BtnExit(cache);
}

}  // namespace

// --- The plate list shared with the advanced dialog ----------------------

void SepListedPlates(const PrintJob* job, const PlateList* plates, int* first, int* end) {
  // Gives the half-open range first to end of the plates on show. With six plates, spot-to-process
  // shows 0-3, output bit 0x1000000 shows 4 and 5, and neither shows all six. Spot-to-process wins
  // when both are set. A short list is clamped: three plates with the output bit give 3 to 3,
  // which is empty.
  int count = plates ? plates->count : 0;
  *first = 0;
  *end = count;
  if (job->layoutOptions & PJ_LAY_SPOTTOPROCESS) {
    *end = count < 4 ? count : 4;
  } else if (job->outputOptions & 0x1000000) {
    *first = count < 4 ? count : 4;
  }
}

int SepFillPlateList(HWND window, int listId, const PlateList* plates, const PrintJob* job) {
  HWND list = GetDlgItem(window, listId);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int first = 0, end = 0;
  SepListedPlates(job, plates, &first, &end);
  for (int i = first; i < end; ++i) {
    // The row carries the plate's index in place of a string, and SepDrawPlateItem gets it back as
    // itemData.
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, static_cast<LPARAM>(i));
    if (at < 0) continue;
    if (listId == SEP_LIST_ADVANCED) {
      // The advanced list has one current row, which starts at the first plate. The page's list
      // takes a selection per row and shows PLATE_PRINT.
      if (i == first) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    } else if (plates->plates[i].flags & PLATE_PRINT) {
      SendMessageA(list, LB_SETSEL, TRUE, at);
    }
  }
  return 1;
}

// The reverse of SepFillPlateList for the page's list: copies each row's selection into
// PLATE_PRINT and returns the number selected. Plates outside the listed range keep their bit.
int SepReadPlateSelection(HWND window, int listId, PrintJob* job) {
  HmHandle h = PlatesOf(job);
  auto* plates = h ? static_cast<PlateList*>(HmLock(h, 0)) : nullptr;
  if (!plates) {
    if (h) RtErrorBox(1001, kModule, __LINE__, kComponent, 1);
    return 0;
  }
  HWND list = GetDlgItem(window, listId);
  int first = 0, end = 0, selected = 0;
  SepListedPlates(job, plates, &first, &end);
  for (int i = first; i < end; ++i) {
    // Rows count from 0 while plates count from first: with first at 4, plate 5 is row 1. The list
    // must therefore have been filled under the same options. An error answer is negative and
    // reads as not selected.
    bool on = SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i - first), 0) > 0;
    Put(plates->plates[i].flags, PLATE_PRINT, on);
    selected += on;
  }
  HmUnlock(h);
  return selected;
}

int SepInitPlateHeader(HWND window, int headerId) {
  static const int kPageWidths[5] = {20, 90, 65, 42, 55};
  static const int kAdvancedWidths[5] = {20, 205, 75, 55, 65};
  if (headerId != SEP_HEADER_PAGE && headerId != SEP_HEADER_ADVANCED) return 0;
  const int* widths = headerId == SEP_HEADER_PAGE ? kPageWidths : kAdvancedWidths;
  HWND header = GetDlgItem(window, headerId);
  for (int i = 0; i < 5; ++i) {
    // Column 0 is the colour swatch and has a blank title. The other four take texts 12444 to
    // 12447.
    std::string text = i == 0 ? std::string(" ") : PrnText(static_cast<UINT>(12443 + i));
    HDITEMA item{};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.cxy = widths[i];
    item.pszText = text.data();
    item.fmt = HDF_STRING | HDF_LEFT;
    Header_InsertItem(header, i, &item);
  }
  return 1;
}

// Draws one plate row, on the page or in the advanced dialog: background, name, frequency, angle,
// overprint marks, swatch and focus frame. The list id picks the header and the number format.
void SepDrawPlateItem(HWND window, const DRAWITEMSTRUCT* item, PrintJob* job, int listId) {
  if (!item || !item->hDC) return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  bool enabled = IsWindowEnabled(item->hwndItem) != FALSE;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  COLORREF text = !enabled ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  // Column edges from the header's item widths.
  HWND header = GetDlgItem(window, listId == SEP_LIST_PAGE ? SEP_HEADER_PAGE : SEP_HEADER_ADVANCED);
  int edges[6] = {r.left, r.left, r.left, r.left, r.left, r.left};
  // Each edge adds a header width to the one before, so the cells follow a column the user has
  // dragged. The page's starting widths with left at 0 give 0, 20, 110, 175, 217 and 272. A
  // missing header gives zero widths and empty cells.
  for (int i = 0; i < 5; ++i) {
    HDITEMA hi{};
    hi.mask = HDI_WIDTH;
    int width = header && Header_GetItem(header, i, &hi) ? hi.cxy : 0;
    edges[i + 1] = edges[i] + width;
  }
  int index = static_cast<int>(item->itemData);
  HmHandle h = PlatesOf(job);
  // An item id of -1 means the list has no rows and is asked only for its focus frame, so no plate
  // is looked up.
  auto* plates = h && item->itemID != static_cast<UINT>(-1) ? static_cast<PlateList*>(HmLock(h, 0)) : nullptr;
  // The row's index is checked against the present count, as the plate list can change after the
  // rows were added.
  if (plates && index >= 0 && index < plates->count) {
    const PlateEntry& plate = plates->plates[index];
    int old = SetBkMode(dc, TRANSPARENT);
    COLORREF oldText = SetTextColor(dc, text);
    auto cell = [&](int column, const char* s) {
      RECT c{edges[column] + 2, r.top, edges[column + 1] - 5, r.bottom};
      // With 2 pixels off the left and 5 off the right, a column of 7 pixels or less has no room
      // for text and is skipped.
      if (c.right > c.left) DrawTextA(dc, s, -1, &c, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    char buffer[64] = "";
    if (ColSepPlateDisplayName(&plate.colour, buffer, sizeof buffer)) cell(1, buffer);
    const char* format = listId == SEP_LIST_PAGE ? "%.2f" : "%.4f";
    char number[40];
    std::snprintf(number, sizeof number, format, plate.frequency);
    cell(2, number);
    std::snprintf(number, sizeof number, format, plate.angle);
    cell(3, number);
    SetTextColor(dc, oldText);
    SetBkMode(dc, old);
    // The overprint marks: 20 x 12 cells of bitmap 12297, the second row of
    // cells (y 24) while the list is disabled.
    auto cache = static_cast<BtnImageCache>(reinterpret_cast<uintptr_t>(GetPropA(window, kImagesProp)));
    HBITMAP marks = cache ? BtnGetImage(cache, IDB_PRN_SEPMARKS, BtnButtonMap, BTN_BUTTON_MAP_SIZE) : nullptr;
    if (marks && (plate.flags & (PLATE_OVERTEXT | PLATE_OVERGRAPHICS))) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ oldBitmap = SelectObject(memory, marks);
      // Each mark is centred in its own half of the last column, so a lone mark keeps its side. At
      // width 55 the half is 27, which puts the text mark 3 pixels in and the graphics mark 30.
      int half = (edges[5] - edges[4]) / 2;
      int y = r.top + ((r.bottom - r.top) - 12) / 2;
      int cellY = enabled ? 0 : 24;
      if (plate.flags & PLATE_OVERTEXT) BitBlt(dc, edges[4] + (half - 20) / 2, y, 20, 12, memory, 0, cellY, SRCCOPY);
      if (plate.flags & PLATE_OVERGRAPHICS)
        BitBlt(dc, edges[4] + half + (half - 20) / 2, y, 20, 12, memory, 20, cellY, SRCCOPY);
      SelectObject(memory, oldBitmap);
      DeleteDC(memory);
    }
    // The swatch: the plate's colour, a spot ink at full tint.
    ColourRecord colour = plate.colour;
    // Changes the local copy only; the plate keeps its own tint.
    if (colour.model == CLR_MODEL_SPOT) ClrSetShort(&colour, 2, 100);
    // The palette goes into the device context before the brush is made and used, and the old one
    // is put back after the swatch is filled.
    HPALETTE oldPalette = PalSelect(job->colourContext, dc);
    if (HBRUSH brush = ClrCreateDeviceBrush(job->colourContext, dc, &colour, 0)) {
      RECT swatch{edges[0] + 2, r.top + 2, edges[1] - 2, r.bottom - 2};
      if (swatch.right > swatch.left && swatch.bottom > swatch.top) FillRect(dc, &swatch, brush);
      DeleteObject(brush);
    }
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  }
  // Stands outside the index test, so the list is also unlocked when the row's index was out of
  // range.
  if (plates) HmUnlock(h);
  if (item->itemState & ODS_FOCUS) {
    RECT f{r.left, r.top + 2, r.right, r.bottom - 2};
    DrawFocusRect(dc, &f);
  }
}

// Turns the print bits over when spot-to-process changes. Going on, it saves them in
// PLATE_SELECTED and adds the process plates the spots need; going off, it restores them. Call it
// once per change: a second run with the option on would save the widened bits over the saved
// ones.
void SepUpdatePrintFlags(PrintJob* job) {
  HmHandle h = PlatesOf(job);
  if (!h) return;
  auto* plates = static_cast<PlateList*>(HmLock(h, 0));
  if (!plates) {
    RtErrorBox(1001, kModule, __LINE__, kComponent, 1);
    return;
  }
  if (job->layoutOptions & PJ_LAY_SPOTTOPROCESS) {
    // The saving has to come before the loop below, which adds PLATE_PRINT to process plates.
    for (int i = 0; i < plates->count; ++i) Put(plates->plates[i].flags, PLATE_SELECTED, plates->plates[i].flags & PLATE_PRINT);
    for (int i = 4; i < plates->count; ++i) {
      ColourRecord cmyk{};
      cmyk.model = CLR_MODEL_CMYK;
      // A spot colour that cannot be converted adds no process plate.
      if (!ClrConvertForTarget(job->colourContext, &cmyk, 1007, &plates->plates[i].colour)) continue;
      // Components 0-3 stand for plates 0-3. A spot with only its first and last component above
      // zero switches on plates 0 and 3. Bits are only added, so a plate already printing stays
      // on.
      for (int k = 0; k < 4 && k < plates->count; ++k)
        if (cmyk.c[k]) plates->plates[k].flags |= PLATE_PRINT;
    }
  } else {
    for (int i = 0; i < plates->count; ++i) Put(plates->plates[i].flags, PLATE_PRINT, plates->plates[i].flags & PLATE_SELECTED);
  }
  HmUnlock(h);
}

// Releases the page images drawn with the old plate settings, in every page entry. The lambda
// takes each handle by reference and nulls it, so a later call does not release it twice.
void SepDropPagePreviews(PrintJob* job) {
  if (!job || !job->pageEntries) return;
  // A page image is a bitmap, or a DIB block while the preview draws with
  // StretchDIBits: the handle's kind says which release it takes.
  auto release = [](HANDLE& image) {
    if (!image) return;
    if (GetObjectType(static_cast<HGDIOBJ>(image)) == OBJ_BITMAP)
      DeleteObject(static_cast<HGDIOBJ>(image));
    else
      GlobalFree(static_cast<HGLOBAL>(image));
    image = nullptr;
  };
  for (int i = 0; i < job->pageListCount; ++i) {
    PageEntry& e = job->pageEntries[i];
    for (HANDLE& image : e.compositeImages) release(image);
    // Images drawn for all plates (owner 100) stay.
    for (int k = 0; k < 2; ++k) {
      if (e.plateMarkers[k] != 100) release(e.plateImages[k]);
      if (e.greyMarkers[k] != 100) release(e.greyImages[k]);
    }
  }
}

// --- Plate-list copies -------------------------------------------------------

void PlateListCopySettings(HmHandle source, HmHandle destination) {
  // With one handle on both sides there is nothing to copy, and returning here avoids locking one
  // block twice.
  if (!source || !destination || source == destination) return;
  auto* from = static_cast<PlateList*>(HmLock(source, 0));
  auto* to = static_cast<PlateList*>(HmLock(destination, 0));
  if (from && to) {
    // Only plates both lists hold: a count taken over from a longer list
    // would claim plates the shorter block has no room for.
    int n = from->count < to->count ? from->count : to->count;
    for (int i = 0; i < n; ++i) {
      PlateEntry& d = to->plates[i];
      const PlateEntry& s = from->plates[i];
      // Only the low four bits come from the source and the higher ones stay with the destination:
      // 0x35 with source 0x1A gives 0x3A.
      d.flags = (d.flags & ~0xFu) | (s.flags & 0xFu);
      d.angle = s.angle;
      d.frequency = s.frequency;
    }
  }
  // One lock may have failed while the other held, so each side is unlocked on its own.
  if (from) HmUnlock(source);
  if (to) HmUnlock(destination);
}

// Makes a separate list with the job's plates and settings, or 0 when there is no source or no new
// list. The caller owns the result and must free it with HmFree.
HmHandle SepCopyJobPlates(PrintJob* job) {
  HmHandle source = PlatesOf(job);
  if (!source) return 0;
  HmHandle copy = ResListCreatePlates();
  if (!copy) return 0;
  auto* plates = static_cast<PlateList*>(HmLock(source, 0));
  if (plates) {
    // The spot plates in the job's order (the list may move while it grows,
    // so each colour is copied out first).
    for (int i = 4; i < plates->count; ++i) {
      ColourRecord colour = plates->plates[i].colour;
      ResListAddColourPlate(copy, &colour, job->colourContext, nullptr);
    }
    HmUnlock(source);
  }
  // Copies by position, so it must come after the spots have been added in the job's order; before
  // that only the first plates would get their settings.
  PlateListCopySettings(source, copy);
  return copy;
}

// --- The page ------------------------------------------------------------------

BOOL SepPageApply(HWND page, PrintJob* job) {
  // Nothing to read means nothing to refuse, so the answer is TRUE. FALSE is returned only when
  // separations are on and no plate is selected.
  if (!page || !job) return TRUE;
  Put(job->jobOptions, PJ_JOB_SEPARATIONS, PrnChecked(page, ID_SEPARATIONS));
  Put(job->jobOptions, PJ_JOB_SEPCOLOUR, PrnChecked(page, ID_IN_COLOUR));
  Put(job->jobOptions, PJ_JOB_ALLPLATES, PrnChecked(page, ID_EMPTY_PLATES));
  Put(job->jobOptions, PJ_JOB_CUSTOMSCREENS, PrnChecked(page, ID_ADVANCED_ON));
  Put(job->layoutOptions, PJ_LAY_SPOTTOPROCESS, PrnChecked(page, ID_SPOT_TO_PROCESS));
  job->platesToPrint = static_cast<int32_t>(SendDlgItemMessageA(page, SEP_LIST_PAGE, LB_GETSELCOUNT, 0, 0));
  // The list answers an error with a negative number, which is treated as no plates.
  if (job->platesToPrint < 0) job->platesToPrint = 0;
  // The options read above are already in the job when this refuses; the ones below, spread and
  // overprint, are not yet written.
  if ((job->jobOptions & PJ_JOB_SEPARATIONS) && job->platesToPrint == 0) {
    PrnBoxId(page, job, ID_WARN_NONE, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
    return FALSE;
  }
  Put(job->layoutOptions, PJ_LAY_OVERPRINTBLACK, PrnChecked(page, ID_OVERPRINT_BLACK));
  Put(job->layoutOptions, PJ_LAY_AUTOSPREAD, PrnChecked(page, ID_SPREAD));
  // With automatic spread off, the job keeps its last two values, so they are there when the
  // option is switched on again.
  if (PrnChecked(page, ID_SPREAD)) {
    job->maxSpreadWidth = static_cast<int32_t>(NbxGetValue(page, ID_SPREAD_A, -1));
    job->spreadTextLimit = static_cast<int32_t>(NbxGetValue(page, ID_SPREAD_B, -1));
  }
  // Separations exclude these two output bits. OnSeparations clears them only when the marks page
  // has a window, so they are cleared here for every job that prints separations.
  if (job->jobOptions & PJ_JOB_SEPARATIONS) job->outputOptions &= ~(0x8000u | 0x10000u);
  return TRUE;
}

// Disables the whole range first and then enables what the job and device allow, so no control
// keeps a state from earlier settings.
void SepPageEnableControls(HWND page, PrintJob* job) {
  if (!page || !job) return;
  for (int id = ID_IN_COLOUR; id <= 6022; ++id) PrnEnable(page, id, false);
  EnableNumboxes(page, false);
  bool on = (job->jobOptions & PJ_JOB_SEPARATIONS) != 0;
  if (!on) {
    PrnEnable(page, SEP_LIST_PAGE, false);
    // ID_EMPTY_PLATES is 6024, outside the range of the loop above, and has to be disabled by
    // itself.
    PrnEnable(page, ID_EMPTY_PLATES, false);
    return;
  }
  PrnEnable(page, SEP_LIST_PAGE, true);
  PrnEnable(page, SEP_HEADER_PAGE, true);
  PrnEnable(page, ID_EMPTY_PLATES, true);
  bool colour = (job->deviceFlags & PJ_DEV_COLOUR) != 0;
  PrnEnable(page, ID_IN_COLOUR, colour);
  PrnCheck(page, ID_IN_COLOUR, colour && (job->jobOptions & PJ_JOB_SEPCOLOUR));
  HmHandle h = PlatesOf(job);
  if (!h) {
    RtErrorBox(1000, kModule, __LINE__, kComponent, 1);
  } else if (auto* plates = static_cast<PlateList*>(HmLock(h, 0))) {
    // Plates from index 4 on are spots, so converting them makes sense only when there are more
    // than four plates.
    PrnEnable(page, ID_SPOT_TO_PROCESS, plates->count > 4);
    HmUnlock(h);
  } else {
    RtErrorBox(1001, kModule, __LINE__, kComponent, 1);
  }
  // The advanced settings, overprint and spread are offered only on a PostScript device; elsewhere
  // they stay disabled from the loop at the top.
  if (job->deviceFlags & PJ_DEV_POSTSCRIPT) {
    for (int id : {ID_ADVANCED_ON, ID_ADVANCED, ID_OVERPRINT_BLACK, ID_SPREAD}) PrnEnable(page, id, true);
    EnableNumboxes(page, (job->layoutOptions & PJ_LAY_AUTOSPREAD) != 0);
  }
}

BOOL SepPageInsert(HWND sheet, int index, HINSTANCE module) {
  TabDlgPage entry{IDD_PRN_SEPARATIONS, SepPageProc, 0, {}};
  // The entry starts zeroed and the copy stops one short of the field, so a long title is cut but
  // still ends with a NUL.
  std::strncpy(entry.text, PrnText(IDS_PRN_TAB_SEPARATIONS).c_str(), sizeof entry.text - 1);
  return TabDlgInsertPage(sheet, index, &entry, module, FALSE);
}

INT_PTR CALLBACK SepPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintJob* job = PrnPageJob(page);
  if (!job) return FALSE;
  if (message == PRN_MSG_DIALOG) {
    // Passes the message on to the sheet unchanged and ends it here, before the common handler can
    // see it.
    if (HWND sheet = SheetOf(page)) SendMessageA(sheet, message, wParam, lParam);
    return TRUE;
  }
  INT_PTR result = 0;
  // WM_INITDIALOG skips the common handler, so OnInit always gets it. Any other message the common
  // handler takes goes no further.
  if (message != WM_INITDIALOG && PrnCommonMessage(page, message, wParam, lParam, IDD_PRN_SEPARATIONS, &result))
    return result;
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page, job);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (m) m->itemHeight = static_cast<UINT>(UiGetDialogCharHeight() + 2);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (d && d->CtlID == SEP_LIST_PAGE && d->CtlType == ODT_LISTBOX) SepDrawPlateItem(page, d, job, SEP_LIST_PAGE);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<const NMHDR*>(lParam);
      // The drawn columns take their widths from the header, so the list is repainted when a drag
      // ends.
      if (h && h->code == HDN_ENDTRACK) InvalidateRect(GetDlgItem(page, SEP_LIST_PAGE), nullptr, TRUE);
      return FALSE;
    }
    case WM_COMMAND:
      OnCommand(page, job, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      OnDestroy(page);
      return FALSE;
    default:
      return FALSE;
  }
}

void SepConnect() {
  // After this the rest of the print dialog reaches the page through these hooks: one to insert
  // it, one to read it into the job and one to refresh its controls.
  gPmPreviewHooks.insertSeparationsPage = SepPageInsert;
  gPmPreviewHooks.separationsApply = SepPageApply;
  gPmPreviewHooks.separationsRefresh = SepPageEnableControls;
  // A style whose spot-to-process setting changes adjusts the plates' print
  // bits once the resource pass has run.
  PrintStyleHooks styles = PrintStyleGetHooks();
  // Only this member is changed in a copy of the present hooks, so those set by others stay in
  // place when the copy is stored.
  styles.sepUpdatePrintFlags = SepUpdatePrintFlags;
  PrintStyleSetHooks(&styles);
}
