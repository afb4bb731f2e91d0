// The PostScript preferences dialog.
#include "printman/ui/pspref.h"

#include <cmath>
#include <cstdint>

#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "printman/pmstyle.h"
#include "printman/ui/prncommon.h"
#include "printman/reslist.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

// Edits a job's PostScript settings in a modal dialog: two number boxes and a set of check boxes.
// Init loads the controls from the job, and nothing is written back until OK. OK first runs
// PsPrefNoteChanges, which compares the controls with the job and reports each differing style
// item to the owner sheet, then PsPrefStore, which writes the controls into the job. The table
// kSwitches drives loading, comparing and storing, so one row ties a check box to its bit and
// style item.
constexpr int kTemplate = 12302;
constexpr UINT kHelpItemText = 12671;  // shared with the print dialog, which authors it
constexpr int kHelp = 9;
enum : int {
  kPointLimit = 1000,
  kLevel2 = 1001,
  kFontDownload = 1002,
  kFontHandling = 1003,
  kFlatness = 1004,
  kAutoFlat = 1005,
  kOut200 = 1007,
  kOut400 = 1008,
  kImageLinks = 1009,
  kNoCms = 1010,
  kAutoSteps1 = 1011,
  kAutoSteps2 = 1012,
};

constexpr UNIT_KIND kNumber[] = {UNIT_NUMBER, -1};
constexpr UNIT_KIND kInteger[] = {UNIT_INTEGER, -1};

// A check box and the bit of the job it shows, with its style item.
struct Switch {
  int id;
  bool layout;  // layoutOptions, else outputOptions
  uint32_t bit;
  // Passed to PrintStyleNoteSetting when the box differs from the job.
  int item;
};
// The items 40 to 49 each occur once; 38 and 39 belong to the number boxes and are reported
// separately.
constexpr Switch kSwitches[] = {
    {kAutoFlat, true, 0x100, 40},        {kFontDownload, true, 0x8000000, 42}, {kFontHandling, true, 0x4000000, 43},
    {kLevel2, false, 0x800, 44},         {kOut200, false, 0x200, 41},          {kOut400, false, 0x400, 47},
    {kImageLinks, false, 0x100, 49},     {kNoCms, false, 0x80, 48},            {kAutoSteps1, false, 0x1000, 45},
    {kAutoSteps2, false, 0x2000, 46},
};

bool Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }
void Check(HWND d, int id, bool on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool JobBit(const PrintJob* job, const Switch& s) {
  return ((s.layout ? job->layoutOptions : job->outputOptions) & s.bit) != 0;
}

// The job keeps flatness in hundredths. The small addition guards the truncation against binary
// rounding: 0.29 * 100.0 comes out just below 29 and would otherwise become 28.
int FlatnessWord(HWND d) { return static_cast<int>(std::trunc(NbxGetValue(d, kFlatness, UNIT_NUMBER) * 100.0 + 1e-6)); }
int PointLimit(HWND d) { return static_cast<int>(std::trunc(NbxGetValue(d, kPointLimit, UNIT_INTEGER))); }

bool Look3d(const PrintJob* job) { return job && job->engine && (job->engine->engineFlags & 0x1); }

void Init(HWND d, PrintJob* job) {
  SetWindowLongPtrA(d, DWLP_USER, reinterpret_cast<LONG_PTR>(job));
  NbxAttach(d, kFlatness, 0x850, 0, 0, 0, nullptr);
  // The value is turned from hundredths into the displayed number, so a stored 20 appears as 0.2,
  // the lower limit.
  NbxSetup(d, kFlatness, 0.2, 100.0, job->flatness * 0.01, kNumber, UNIT_NUMBER, 1.0, 1.0, UNIT_NUMBER);
  NbxSetDecimals(d, kFlatness, 2);
  NbxAttach(d, kPointLimit, 0x811, 0, 0, 0, nullptr);
  NbxSetup(d, kPointLimit, 20.0, 20000.0, job->pathPointLimit, kInteger, UNIT_INTEGER, 1.0, 100.0, UNIT_INTEGER);
  // Font handling depends on font download. When download is off, its box stays unchecked and
  // disabled even if the job's bit is set, and OK then clears that bit.
  bool download = (job->layoutOptions & 0x8000000) != 0;
  Check(d, kFontDownload, download);
  if (download)
    Check(d, kFontHandling, (job->layoutOptions & 0x4000000) != 0);
  else
    EnableWindow(GetDlgItem(d, kFontHandling), FALSE);
  // The image links box follows the engine's name list, not its bit in the job: it is checked and
  // enabled when the list has entries. The list may be read only between the lock and the unlock.
  HmHandle names = job->engine ? job->engine->nameList : HmHandle{0};
  if (names) {
    auto* list = static_cast<NameList*>(HmLock(names, 0));
    if (list) {
      bool any = list->count > 0;
      Check(d, kImageLinks, any);
      EnableWindow(GetDlgItem(d, kImageLinks), any);
      HmUnlock(names);
    } else {
      RtErrorBox(1001, "printman\\ui\\pspref", 182, "Halvo PostScript Engine", TRUE);
    }
  } else {
    Check(d, kImageLinks, false);
    EnableWindow(GetDlgItem(d, kImageLinks), FALSE);
  }
  // The three boxes left out were set above by rules of their own, which a plain copy of the job's
  // bits would undo.
  for (const Switch& s : kSwitches)
    if (s.id != kFontDownload && s.id != kFontHandling && s.id != kImageLinks) Check(d, s.id, JobBit(job, s));
  UiSetDialogFont(d, RtResourceInstance(), Look3d(job));
  RtCenterWindow(d);
  if (HMENU menu = GetSystemMenu(d, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    LPCSTR text = RtLoadString(kHelpItemText);
    // The menu id 2 is what WM_SYSCOMMAND tests for. An empty resource string falls back to the
    // fixed text.
    AppendMenuA(menu, MF_STRING, 2, *text ? text : "&Help");
  }
}

}  // namespace

// Must run before PsPrefStore, as afterwards the job equals the controls and no difference would
// be found. It reads the controls through the same helpers as the store, so both see the same
// rounded values.
void PsPrefNoteChanges(HWND d, PrintJob* job) {
  HWND sheet = GetParent(d);
  if (PointLimit(d) != job->pathPointLimit) PrintStyleNoteSetting(job, sheet, 38);
  if (FlatnessWord(d) != job->flatness) PrintStyleNoteSetting(job, sheet, 39);
  for (const Switch& s : kSwitches)
    if (Checked(d, s.id) != JobBit(job, s)) PrintStyleNoteSetting(job, sheet, s.item);
}

void PsPrefStore(HWND d, PrintJob* job) {
  job->flatness = FlatnessWord(d);
  job->pathPointLimit = PointLimit(d);
  for (const Switch& s : kSwitches) {
    // The reference picks the option word that holds the bit; the other bits of that word are
    // preserved.
    uint32_t& word = s.layout ? job->layoutOptions : job->outputOptions;
    word = Checked(d, s.id) ? word | s.bit : word & ~s.bit;
  }
}

INT_PTR CALLBACK PsPrefDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* job = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(d, DWLP_USER));
  if (message == WM_INITDIALOG) {
    // Without a job the controls are not set up and the stored pointer stays null, so OK closes
    // the dialog without storing.
    if (!lParam) return TRUE;
    Init(d, reinterpret_cast<PrintJob*>(lParam));
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (job) {
            PsPrefNoteChanges(d, job);
            PsPrefStore(d, job);
          }
          EndDialog(d, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case kHelp: PrnHelpTopic(d, kTemplate); return TRUE;
        case kFontDownload:
          // Only the enabled state follows the download box; the check mark of font handling is
          // kept, and the store reads it either way.
          EnableWindow(GetDlgItem(d, kFontHandling), Checked(d, kFontDownload));
          return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if (wParam == 2) {
        // Sent on as the help button's command, so menu and button share one path.
        SendMessageA(d, WM_COMMAND, kHelp, 0);
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(d, message, wParam, lParam, kTemplate); return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // For the colour messages Windows takes the brush directly as the dialog procedure's return
      // value.
      return reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, Look3d(job)));
  }
  return FALSE;
}

INT_PTR PsPrefRun(HWND sheet, PrintJob* job) {
  return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplate), sheet, PsPrefDlgProc,
                         reinterpret_cast<LPARAM>(job));
}
