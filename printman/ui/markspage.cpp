// The marks page of the options sheet: which drawing calls print, colour,
// grey or black output, fountain steps, screen frequency, the
// job-information report and seventeen print options kept as settings;
// the registration-mark flyout; the sheet's page-kind table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/pmini.h"
#include "printman/pmnumbers.h"
#include "printman/reslist.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/pspref.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "printman/ui/styleseam.h"
#include "suite/controls/nbxapi.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"
#include "suite/ui/tabdlg.h"

namespace {

// ShowOutputChecks hands CheckRadioButton the range from ID_BLACK to ID_COLOUR, 7016 to 7019, so
// black, grey and colour must stay inside those two bounds and no unrelated button may take a
// number between them.
enum : int {
  ID_STEPS = 7002,
  ID_JOBINFO = 7003,
  ID_FREQUENCY = 7007,
  ID_PSPREFS = 7008,
  ID_OPTION = 7009,
  ID_LIST_VALUE = 7010,
  ID_CHECK_VALUE = 7011,
  ID_NUMBER_VALUE = 7012,
  ID_BITMAPS = 7013,
  ID_VECTORS = 7014,
  ID_TEXT = 7015,
  ID_BLACK = 7016,
  ID_GREY = 7017,
  ID_COLOUR = 7019,
  ID_BANDS = 7024,
  ID_JOBINFO_DIALOG = 7038,
  ID_TEXT_BLACK = 7039,
};

// The bitmap, vector and text bits are negative: a set bit keeps that kind of drawing from
// printing, so their check boxes show the inverse. kOutTextBlack is positive, and its box shows
// the bit as it is.
constexpr uint32_t kOutBitmaps = 0x80000, kOutVectors = 0x200000, kOutText = 0x40000, kOutTextBlack = 0x20000;
// Grey and black exclude each other, and colour has no bit of its own: it is the state with both
// clear.
constexpr uint32_t kOutGrey = 0x8000, kOutBlack = 0x10000;
// Entry 0 of the frequency list is a text, so list entry n stands for kFrequencies[n - 1]; entry 3
// is 90. The handler in OnCommand tests for entries up to 8, so a longer array needs that bound
// raised too.
constexpr int kFrequencies[] = {60, 75, 90, 100, 120, 133, 150, 200};
// Positions in kRows that get special treatment. Inserting or moving a row in the table means
// changing these as well, since nothing ties them to the row's string id.
constexpr int kRegMarkRow = 8, kImagesRow = 14, kDragRow = 15;

// The rows take their defaults from the settings' own (a missing
// setting reads the same whether the page or the engine reads it).
const MarkOptionRow kRows[kMarkRows] = {
    {12630, 2, {}, 0, 8, 0, 100, 12511},
    {12631, 2, {}, 0, 75, 0, 1000, 12513},
    {12657, 1, {12658, 12659}, 2, 1, 0, 1, 12510},
    {12663, 1, {12664, 12665}, 2, 0, 0, 1, 12499},
    {12636, 1, {12637, 12638}, 2, 1, 0, 1, 12496},
    {12632, 2, {}, 0, 95, 0, 100, 12514},
    {12639, 1, {12640, 12641}, 2, 1, 0, 1, 12501},
    {12666, 1, {12667, 12668}, 2, 1, 0, 1, 12566},
    {12642, 1, {12643, 12644, 12645, 12646, 12650}, 5, 1, 0, 5, 12495},
    {12669, 2, {}, 0, 32, 0, 48, 12567},
    {12624, 1, {12626, 12625}, 2, 0, 0, 1, 12516},
    {12647, 1, {12648, 12649}, 2, 0, 0, 1, 12519},
    {12633, 1, {12634, 12635}, 2, 1, 0, 1, 0},
    {12654, 1, {12655, 12656}, 2, 1, 0, 1, 12515},
    {12627, 1, {12628, 12629}, 2, 0, 0, 1, 12494},
    {12651, 1, {12652, 12653}, 2, 1, 0, 1, 12497},
    {12660, 1, {12662, 12661}, 2, 1, 0, 1, 12500},
};

bool IsPostScript(const PrintJob* job) { return (job->deviceFlags & PJ_DEV_POSTSCRIPT) != 0; }
bool Separations(const PrintJob* job) { return job->request && (job->request->requestFlags & 0x08); }
HWND SheetOf(HWND page) { return TabDlgGetOwnerDialog(page); }
void RepaintPreview(HWND page) { PvcInvalidate(GetDlgItem(SheetOf(page), 5055)); }

// The first IDOK / IDCANCEL that reaches the page goes on to the sheet.
int gMarksFirstCommand = 0;

// Sets the range of the steps box, 2 to 2000 on PostScript and 2 to 250 elsewhere. A job with no
// count yet gets one written into it here, 128 or 64, so merely showing the page can change the
// job.
void SetupSteps(HWND page, PrintJob* job) {
  int limit = IsPostScript(job) ? 2000 : 250;
  if (job->fountainSteps == 0) job->fountainSteps = IsPostScript(job) ? 128 : 64;
  NbxSetup(page, ID_STEPS, 2, limit, job->fountainSteps, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
}

// The reverse of StoreOutputChecks; a bit added to one needs its counterpart in the other.
void ShowOutputChecks(HWND page, PrintJob* job) {
  PrnCheck(page, ID_BANDS, (job->layoutOptions & 0x400000) != 0);
  PrnCheck(page, ID_BITMAPS, !(job->outputOptions & kOutBitmaps));
  PrnCheck(page, ID_VECTORS, !(job->outputOptions & kOutVectors));
  PrnCheck(page, ID_TEXT, !(job->outputOptions & kOutText));
  PrnCheck(page, ID_TEXT_BLACK, (job->outputOptions & kOutTextBlack) != 0);
  PrnEnable(page, ID_TEXT_BLACK, !(job->outputOptions & kOutText));
  int radio = ID_COLOUR;
  // With separations the black and grey buttons are disabled and colour is shown whatever the
  // job's bits say. The next StoreOutputChecks then reads colour from the page and clears both
  // bits.
  if (Separations(job)) {
    PrnEnable(page, ID_BLACK, false);
    PrnEnable(page, ID_GREY, false);
  } else if (job->outputOptions & kOutGrey) {
    radio = ID_GREY;
  } else if (job->outputOptions & kOutBlack) {
    radio = ID_BLACK;
  }
  CheckRadioButton(page, ID_BLACK, ID_COLOUR, radio);
}

// Reads the whole group of boxes back, not just the one clicked, so the controls must already show
// the job before this runs; otherwise stale boxes would overwrite its bits.
void StoreOutputChecks(HWND page, PrintJob* job) {
  auto put = [](uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
  put(job->layoutOptions, 0x400000, PrnChecked(page, ID_BANDS));
  put(job->outputOptions, kOutBitmaps, !PrnChecked(page, ID_BITMAPS));
  put(job->outputOptions, kOutVectors, !PrnChecked(page, ID_VECTORS));
  put(job->outputOptions, kOutText, !PrnChecked(page, ID_TEXT));
  put(job->outputOptions, kOutTextBlack, PrnChecked(page, ID_TEXT_BLACK));
  // Each branch clears the bits it does not set, which keeps grey and black from ever being stored
  // together.
  if (PrnChecked(page, ID_GREY)) {
    job->outputOptions = (job->outputOptions | kOutGrey) & ~kOutBlack;
  } else if (PrnChecked(page, ID_BLACK)) {
    job->outputOptions = (job->outputOptions | kOutBlack) & ~kOutGrey;
  } else {
    job->outputOptions &= ~(kOutGrey | kOutBlack);
  }
}

// Finds the table row by comparing the selected text with each row's name, so the list's order
// need not match the table's. The result is -1 with no selection, with a text that would not fit
// the buffer, or with a name no row has.
int ShownRow(HWND page) {
  char name[128] = "";
  HWND list = GetDlgItem(page, ID_OPTION);
  int at = static_cast<int>(SendMessageA(list, CB_GETCURSEL, 0, 0));
  if (at < 0 || SendMessageA(list, CB_GETLBTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof name)) return -1;
  SendMessageA(list, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(name));
  for (int r = 0; r < kMarkRows; ++r)
    if (PrnText(kRows[r].name) == name) return r;
  return -1;
}

// Shows the selected option in the one control that suits its kind: 0 is a check box, 1 a list of
// choices, and other kinds a number box with the row's range. The other two controls are hidden
// and disabled.
void ShowOptionValue(HWND page, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  int r = ShownRow(page);
  if (!fields || r < 0) return;
  const MarkOptionRow& row = kRows[r];
  int value = fields->markOptions[r];
  int control = ID_CHECK_VALUE;
  if (row.kind == 0) {
    SetDlgItemTextA(page, ID_CHECK_VALUE, PrnText(row.choices[0]).c_str());
    PrnCheck(page, ID_CHECK_VALUE, value != 0);
  } else if (row.kind == 1) {
    control = ID_LIST_VALUE;
    HWND list = GetDlgItem(page, ID_LIST_VALUE);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < row.choiceCount; ++i)
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrnText(row.choices[i]).c_str()));
    // A value outside the choices selects the first one, so the list is not left without a
    // selection.
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(value >= 0 && value < row.choiceCount ? value : 0), 0);
  } else {
    control = ID_NUMBER_VALUE;
    NbxSetup(page, ID_NUMBER_VALUE, row.minimum, row.maximum, value, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  }
  // Remembers whose value the control now holds. StoreOptionValue writes to this row and not to
  // the one selected in the option list, which may already have moved on.
  fields->markRow = r;
  for (int id : {ID_LIST_VALUE, ID_CHECK_VALUE, ID_NUMBER_VALUE}) {
    PrnShow(page, id, id == control);
    PrnEnable(page, id, id == control);
  }
}

// Takes the value from the control of the row last shown and keeps it in the dialog fields; the
// settings themselves are written later by MarksSaveOptions.
void StoreOptionValue(HWND page, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  int r = fields->markRow;
  if (r < 0 || r >= kMarkRows) return;
  const MarkOptionRow& row = kRows[r];
  int value = fields->markOptions[r];
  if (row.kind == 0) {
    value = PrnChecked(page, ID_CHECK_VALUE) ? 1 : 0;
  } else if (row.kind == 1) {
    int at = static_cast<int>(SendDlgItemMessageA(page, ID_LIST_VALUE, CB_GETCURSEL, 0, 0));
    // With nothing selected in the list, the value held so far stays.
    if (at >= 0 && at < row.choiceCount) value = at;
  } else {
    value = static_cast<int>(NbxGetValue(page, ID_NUMBER_VALUE, UNIT_INTEGER));
  }
  fields->markOptions[r] = value;
  // This row is also a state of the job and of the sheet: it sets or clears 0x800000, ticks the
  // sheet's box 5054 to match and repaints the preview. For separations control 5059 follows it
  // too.
  if (r == kImagesRow) {
    job->layoutOptions = value ? (job->layoutOptions | 0x800000) : (job->layoutOptions & ~0x800000u);
    HWND sheet = SheetOf(page);
    PrnCheck(sheet, 5054, value != 0);
    RepaintPreview(page);
    if (Separations(job)) PrnEnable(sheet, 5059, value != 0);
  }
  if (r == kDragRow) fields->showContentsWhileDragging = value;
}

// Replaces entry 0 with the text that fits the job, the default or the advanced screens. Deleting
// and inserting at the same place keeps the numbers behind it at their positions, on which the
// lookup in OnCommand relies.
void ShowFrequency(HWND page, PrintJob* job) {
  HWND combo = GetDlgItem(page, ID_FREQUENCY);
  UINT first = (job->jobOptions & PJ_JOB_CUSTOMSCREENS) ? IDS_PRN_ADVANCED_SCREENS : IDS_PRN_DEFAULT;
  SendMessageA(combo, CB_DELETESTRING, 0, 0);
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(PrnText(first).c_str()));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  // An override is put in as text after the selection, because selecting entry 0 writes that
  // entry's text into the edit field. Custom screens take precedence, so no number is shown for
  // them.
  if (!(job->jobOptions & PJ_JOB_CUSTOMSCREENS) && job->screenFrequencyOverride) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", job->screenFrequencyOverride);
    SetWindowTextA(combo, text);
  }
}

// The typed or chosen frequency: 0 for the default texts, -1 for text that
// is no number.
int ReadFrequency(HWND page) {
  // "133" and "133 " both give 133, while "133x" and "70000" give -1. A minus sign is accepted by
  // strtoul, but -5 wraps to a huge value and fails the upper bound.
  char text[64] = "";
  GetDlgItemTextA(page, ID_FREQUENCY, text, sizeof text);
  if (PrnText(IDS_PRN_DEFAULT) == text || PrnText(IDS_PRN_ADVANCED_SCREENS) == text || !text[0]) return 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  while (end && *end == ' ') ++end;
  if (!end || *end || value > 65535) return -1;
  return static_cast<int>(value);
}

// The preview is repainted only while 0x800000 is set, the bit that the images row controls.
void OutputChanged(HWND page, PrintJob* job) {
  StoreOutputChecks(page, job);
  if (job->layoutOptions & 0x800000) RepaintPreview(page);
}


// --- The registration-mark flyout ------------------------------------------

const char kFlyoutClass[] = "SKT60_RegMarkFlyout";
// Outer size of the square window in pixels. It leaves room for the 64 pixel image, the border and
// a small margin.
constexpr int kFlyoutSize = 74;

// The flyout's record: its job and the image list of the five styles
// (bitmap 12298, 64 pixels square each, white the mask colour).
struct FlyoutRecord {
  // Borrowed from the page, while the image list below belongs to the record and is destroyed with
  // it.
  PrintJob* job;
  HIMAGELIST images;
};
constexpr UINT kRegMarkBitmap = 12298;
constexpr int kRegMarkImage = 64;

// The chosen style's image centred on the tooltip colour, composed off the
// window and copied in whole.
void PaintFlyout(HWND window, HDC dc, const FlyoutRecord* record) {
  // The record is null until WM_CREATE has stored it, and the job may have no fields; in both
  // cases nothing is drawn.
  PrintDlgFields* fields = record && record->job ? static_cast<PrintDlgFields*>(record->job->previewState) : nullptr;
  if (!fields) return;
  RECT r;
  GetClientRect(window, &r);
  HDC mem = CreateCompatibleDC(dc);
  // Made from the window's DC and not from mem: a new memory DC holds a monochrome bitmap, and one
  // made to match it would lose the colours.
  HBITMAP picture = CreateCompatibleBitmap(dc, r.right, r.bottom);
  HGDIOBJ old = SelectObject(mem, picture);
  FillRect(mem, &r, GetSysColorBrush(COLOR_INFOBK));
  int style = fields->markOptions[kRegMarkRow];
  // A missing image list or a style without an image leaves the plain background. With a client
  // area 72 pixels wide the image starts at (72 - 64) / 2 = 4.
  if (record->images && style >= 0 && style < ImageList_GetImageCount(record->images))
    ImageList_Draw(record->images, style, mem, (r.right - kRegMarkImage) / 2, (r.bottom - kRegMarkImage) / 2,
                   ILD_TRANSPARENT);
  BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
  // The bitmap has to be out of the DC before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(picture);
  DeleteDC(mem);
}

// The window owns its record: WM_CREATE allocates it and WM_NCDESTROY, the last message, frees it.
// Messages that arrive before WM_CREATE find a null record.
LRESULT CALLBACK RegFlyoutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* record = reinterpret_cast<FlyoutRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      auto* made = new FlyoutRecord{static_cast<PrintJob*>(create->lpCreateParams), nullptr};
      made->images = ImageList_LoadBitmap(RtResourceInstance(), MAKEINTRESOURCEA(kRegMarkBitmap), kRegMarkImage, 5,
                                          RGB(255, 255, 255));
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // BeginPaint and EndPaint run even for a hidden window, because they validate the update
      // region; without them WM_PAINT would keep coming.
      if (IsWindowVisible(window)) PaintFlyout(window, dc, record);
      EndPaint(window, &ps);
      return 0;
    }
    // Here the caller supplies the DC in wParam, so there is no BeginPaint and no test for
    // visibility.
    case WM_PRINTCLIENT:
      PaintFlyout(window, reinterpret_cast<HDC>(wParam), record);
      return 0;
    case WM_NCDESTROY:
      if (record) {
        if (record->images) ImageList_Destroy(record->images);
        delete record;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      }
      return DefWindowProcA(window, message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Registers the class on each call without checking the result; if it is registered already,
// CreateWindowExA finds the existing one. The window is created hidden and its handle is kept in
// the fields for reuse.
HWND RegFlyoutCreate(HWND page, PrintJob* job) {
  WNDCLASSA wc = {};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = RegFlyoutWndProc;
  wc.hInstance = RtResourceInstance();
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_INFOBK + 1));
  wc.lpszClassName = kFlyoutClass;
  RegisterClassA(&wc);
  HWND flyout = CreateWindowExA(WS_EX_CONTEXTHELP | WS_EX_TOPMOST, kFlyoutClass, "", WS_POPUP | WS_BORDER, 0, 0,
                                kFlyoutSize, kFlyoutSize, page, nullptr, RtResourceInstance(), job);
  if (PrintDlgFields* fields = PrnFields(job)) fields->flyout = flyout;
  SetFocus(GetDlgItem(page, ID_LIST_VALUE));
  return flyout;
}

// Creates the window on first use and afterwards just moves and repaints it. Neither call may
// activate it: the value list is dropped down at that moment and would close on losing the focus.
void RegFlyoutShow(PrintJob* job, HWND page, int x, int y) {
  PrintDlgFields* fields = PrnFields(job);
  HWND flyout = fields ? fields->flyout : nullptr;
  if (!flyout) flyout = RegFlyoutCreate(page, job);
  if (!flyout) return;
  SetWindowPos(flyout, HWND_TOPMOST, x, y, kFlyoutSize, kFlyoutSize, SWP_NOACTIVATE);
  ShowWindow(flyout, SW_SHOWNOACTIVATE);
  InvalidateRect(flyout, nullptr, TRUE);
}

void RegFlyoutHide(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (fields && fields->flyout) ShowWindow(fields->flyout, SW_HIDE);
}

void RegFlyoutInvalidate(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (fields && fields->flyout) InvalidateRect(fields->flyout, nullptr, TRUE);
}

// The window goes first, since a class cannot be unregistered while a window of it exists.
// Clearing the handle lets a later RegFlyoutShow create a new one.
void RegFlyoutDestroy(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (fields && fields->flyout) {
    DestroyWindow(fields->flyout);
    fields->flyout = nullptr;
  }
  UnregisterClassA(kFlyoutClass, RtResourceInstance());
}

// Beside the list of row 8's choices, inside the screen.
void PlaceFlyout(HWND page, PrintJob* job) {
  RECT r;
  GetWindowRect(GetDlgItem(page, ID_LIST_VALUE), &r);
  // 37 is half the flyout's size, so it straddles the list's right edge: a list ending at 500, 300
  // puts the corner at 463, 337 before clamping.
  POINT at = {r.right - 37, r.bottom + 37};
  RegFlyoutClampToScreen(&at, kFlyoutSize, kFlyoutSize);
  RegFlyoutShow(job, page, at.x, at.y);
}

// The order matters: the options are loaded before ShowOptionValue reads them, the option list has
// its selection before ShownRow asks for it, and the bands box is ticked before MarksCheckTiling
// may untick it.
void OnInit(HWND page, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  gMarksFirstCommand = 1;
  if (fields) fields->flyout = nullptr;
  NbxAttach(page, ID_NUMBER_VALUE, 0x811, 0, 0, 0, nullptr);
  NbxAttach(page, ID_STEPS, 0x811, 0, 0, 0, nullptr);
  SetupSteps(page, job);
  HWND frequency = GetDlgItem(page, ID_FREQUENCY);
  // Holds place 0 for ShowFrequency, which deletes entry 0 and inserts the right text in its
  // stead.
  SendMessageA(frequency, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrnText(IDS_PRN_DEFAULT).c_str()));
  for (int f : kFrequencies) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", f);
    SendMessageA(frequency, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  MarksLoadOptions(job);
  HWND list = GetDlgItem(page, ID_OPTION);
  for (const MarkOptionRow& row : kRows)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrnText(row.name).c_str()));
  SendMessageA(list, CB_SETCURSEL, 0, 0);
  ShowOptionValue(page, job);
  if (!IsPostScript(job)) {
    PrnEnable(page, ID_FREQUENCY, false);
    PrnEnable(page, ID_PSPREFS, false);
  }
  ShowOutputChecks(page, job);
  PrnCheck(page, ID_JOBINFO, (job->layoutOptions & PJ_LAY_JOBINFO) != 0);
  ShowFrequency(page, job);
  MarksCheckTiling(page, job);
}

void OnCommand(HWND page, PrintJob* job, int id, int code) {
  HWND sheet = SheetOf(page);
  switch (id) {
    case IDOK:
    case IDCANCEL:
      // OnCommand has no case for the number box, so a number typed last is still only in the
      // control. It has to be fetched before the options are saved.
      if (id == IDOK) {
        StoreOptionValue(page, job);
        MarksSaveOptions(job);
      }
      // Cleared before the command is sent, so if the sheet passes it back to the page it ends
      // here and does not go round again.
      if (gMarksFirstCommand) {
        gMarksFirstCommand = 0;
        if (sheet) SendMessageA(sheet, WM_COMMAND, id, 0);
      }
      return;
    case ID_STEPS: {
      int steps = static_cast<int>(NbxGetValue(page, ID_STEPS, UNIT_INTEGER));
      // Values below 2 are passed over, as they occur while a number is being typed. The upper
      // limit is checked in MarksPageAccept.
      if (steps != job->fountainSteps && steps >= 2) {
        job->fountainSteps = steps;
        PrnStyleNoteChange(sheet, job, 31);
      }
      return;
    }
    case ID_JOBINFO:
      // The tick is taken back when neither of the 0xC0 bits is set in the job-information output.
      // The job's PJ_LAY_JOBINFO flag is not touched here; MarksPageAccept sets it from the box.
      if (PrnChecked(page, ID_JOBINFO) && !(JobInfoOutputBits(job) & 0xC0)) {
        PrnBoxId(page, job, IDS_PRN_JOBINFO_OFF, MB_ICONEXCLAMATION | MB_TASKMODAL);
        PrnCheck(page, ID_JOBINFO, false);
        return;
      }
      PrnStyleNoteChange(sheet, job, 0);
      return;
    case ID_FREQUENCY:
      if (code == CBN_SELCHANGE) {
        int at = static_cast<int>(SendDlgItemMessageA(page, ID_FREQUENCY, CB_GETCURSEL, 0, 0));
        if (at == 0) {
          job->screenFrequencyOverride = 0;
          ResListResetScreens(job);
        } else if (at > 0 && at <= 8) {
          job->screenFrequencyOverride = kFrequencies[at - 1];
          ResListSetFrequency(job, kFrequencies[at - 1]);
        }
      } else if (code == CBN_EDITCHANGE) {
        // Typing updates the screens at once for a positive number, while 0 and -1 are ignored.
        // The override itself is stored by MarksPageAccept.
        int value = ReadFrequency(page);
        if (value > 0) ResListSetFrequency(job, value);
      }
      return;
    case ID_OPTION:
      if (code == CBN_SELCHANGE) {
        // Store must come first: ShowOptionValue refills the controls and moves markRow to the new
        // row, after which the old value would be gone.
        StoreOptionValue(page, job);
        ShowOptionValue(page, job);
      }
      return;
    case ID_LIST_VALUE:
    case ID_CHECK_VALUE: {
      PrintDlgFields* fields = PrnFields(job);
      bool regMarks = id == ID_LIST_VALUE && fields && fields->markRow == kRegMarkRow;
      if (id == ID_CHECK_VALUE || code == CBN_SELCHANGE) {
        StoreOptionValue(page, job);
        if (regMarks) RegFlyoutInvalidate(job);
      }
      // The flyout lives as long as the list of registration marks is dropped down. Each change of
      // selection in between stores the style and repaints it.
      if (regMarks && code == CBN_DROPDOWN) PlaceFlyout(page, job);
      if (regMarks && code == CBN_CLOSEUP) RegFlyoutHide(job);
      return;
    }
    case ID_BITMAPS:
    case ID_VECTORS:
    case ID_TEXT:
      OutputChanged(page, job);
      if (id == ID_TEXT) PrnEnable(page, ID_TEXT_BLACK, PrnChecked(page, ID_TEXT));
      PrnStyleNoteChange(sheet, job, id == ID_BITMAPS ? 33 : id == ID_VECTORS ? 32 : 34);
      return;
    case ID_BLACK:
      OutputChanged(page, job);
      // Black output leaves no separate choice of black text; the grey and colour buttons enable
      // the box again if text prints.
      PrnEnable(page, ID_TEXT_BLACK, false);
      PrnStyleNoteChange(sheet, job, 36);
      return;
    case ID_GREY:
    case ID_COLOUR:
      OutputChanged(page, job);
      PrnEnable(page, ID_TEXT_BLACK, PrnChecked(page, ID_TEXT));
      PrnStyleNoteChange(sheet, job, 36);
      return;
    case ID_TEXT_BLACK:
      OutputChanged(page, job);
      PrnStyleNoteChange(sheet, job, 35);
      return;
    case ID_BANDS:
      StoreOutputChecks(page, job);
      // Unlike OutputChanged, this repaints whether or not 0x800000 is set.
      RepaintPreview(page);
      PrnStyleNoteChange(sheet, job, 37);
      return;
    case ID_PSPREFS:
      PsPrefRun(sheet, job);
      return;
    case ID_JOBINFO_DIALOG:
      if (JobInfoDialogRun(sheet, job) == IDOK) {
        PrnCheck(page, ID_JOBINFO, (JobInfoOutputBits(job) & 0xC0) != 0);
        for (int item : {0, 1, 2}) PrnStyleNoteChange(sheet, job, item);
      }
      return;
    default:
      return;
  }
}

}  // namespace

const MarkOptionRow* MarkOptionRows() { return kRows; }

// Fills the fields from the settings and forces each value into its row's range, so the page can
// use it unchecked. For example, 60 in the row with range 0 to 48 becomes 48.
void MarksLoadOptions(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  for (int r = 0; r < kMarkRows; ++r) {
    const MarkOptionRow& row = kRows[r];
    int value;
    // A row without a setting number is kept in bit 0x2 of the clipping-for-fills setting,
    // inverted: bit set reads as 0, bit clear as 1.
    if (row.setting == 0) {
      value = (CfgGetUseClippingForFills() & 0x2) ? 0 : 1;
    } else {
      value = PmGetIniIntDef(row.setting, row.defaultValue);
    }
    if (row.kind == 0) {
      value = value ? 1 : 0;
    } else {
      if (value < row.minimum) value = row.minimum;
      if (value > row.maximum) value = row.maximum;
    }
    // A registration-mark style beyond the five choices prints as the
    // standard one.
    if (r == kRegMarkRow && value > 4) value = 0;
    fields->markOptions[r] = value;
  }
}

void MarksSaveOptions(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  for (int r = 0; r < kMarkRows; ++r) {
    if (kRows[r].setting) {
      PmSetIniInt(kRows[r].setting, fields->markOptions[r]);
    } else {
      int clip = CfgGetUseClippingForFills();
      // The reverse of the reading in MarksLoadOptions. The word is read afresh so that its other
      // bits survive.
      CfgSetUseClippingForFills(fields->markOptions[r] == 0 ? (clip | 0x2) : (clip & ~0x2));
    }
  }
}

// Steps and frequency are stored together, and only if both are acceptable; the check boxes are
// stored in either case. 300 steps on a device that is not PostScript bring the message, put 250
// in the box and return FALSE with the job's count unchanged.
BOOL MarksPageAccept(HWND page, PrintJob* job) {
  bool ok = true;
  int limit = IsPostScript(job) ? 2000 : 250;
  int steps = static_cast<int>(NbxGetValue(page, ID_STEPS, UNIT_INTEGER));
  if (steps > limit) {
    char text[256];
    // The resource text is the format string and gets a single int, so a translation may contain
    // no other conversion.
    std::snprintf(text, sizeof text, PrnText(IDS_PRN_STEPS_LIMIT).c_str(), limit);
    PrnBox(page, job, text, MB_ICONEXCLAMATION | MB_TASKMODAL);
    NbxSetValue(page, ID_STEPS, limit, UNIT_INTEGER);
    ok = false;
  }
  int frequency = ReadFrequency(page);
  if (frequency < 0) ok = false;
  if (ok) {
    job->fountainSteps = steps;
    job->screenFrequencyOverride = frequency;
  }
  if (PrnChecked(page, ID_JOBINFO))
    job->layoutOptions |= PJ_LAY_JOBINFO;
  else
    job->layoutOptions &= ~PJ_LAY_JOBINFO;
  StoreOutputChecks(page, job);
  return ok ? TRUE : FALSE;
}

void MarksRefreshFrequencyText(HWND page, PrintJob* job) { ShowFrequency(page, job); }

// Shows the job again after it changed elsewhere. The option values come from the fields and not
// anew from the settings, and the frequency list is left to MarksRefreshFrequencyText.
void MarksPageShowJob(HWND page, PrintJob* job) {
  if (!page || !job) return;
  PrnCheck(page, ID_JOBINFO, (job->layoutOptions & PJ_LAY_JOBINFO) != 0);
  SetupSteps(page, job);
  ShowOutputChecks(page, job);
  ShowOptionValue(page, job);
}

// Tiling and 0x400000 cannot go together, and tiling wins: the bit is cleared, not just hidden.
// Ending the tiling enables the box but does not bring the tick back.
void MarksCheckTiling(HWND page, PrintJob* job) {
  bool tiling = (job->layoutOptions & PJ_LAY_TILING) != 0;
  if (tiling && (job->layoutOptions & 0x400000)) {
    job->layoutOptions &= ~0x400000u;
    PrnCheck(page, ID_BANDS, false);
    RepaintPreview(page);
  }
  PrnEnable(page, ID_BANDS, !tiling);
}

// Note the order of the parameters, height before width. On a screen 1024 wide, x = 1000 with
// width 74 becomes 950. The left edge is tested last, so it stays visible even if the window is
// wider than the screen.
void RegFlyoutClampToScreen(POINT* point, int height, int width) {
  int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
  if (point->x + width > right) point->x = right - width;
  if (point->y + height > bottom) point->y = bottom - height;
  if (point->x < 0) point->x = 0;
}

INT_PTR CALLBACK MarksPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintJob* job = PrnPageJob(page);
  if (!job) return FALSE;
  INT_PTR result = 0;
  // WM_INITDIALOG bypasses the common handler so that OnInit gets to run; other messages it
  // handles end here with its result.
  if (message != WM_INITDIALOG && PrnCommonMessage(page, message, wParam, lParam, IDD_PRN_MARKS, &result))
    return result;
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page, job);
      return TRUE;
    case WM_COMMAND:
      OnCommand(page, job, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      RegFlyoutDestroy(job);
      return FALSE;
    default:
      return FALSE;
  }
}

// Accepts a null job, and gives null as long as no flyout has been created.
HWND RegFlyoutWindow(PrintJob* job) {
  PrintDlgFields* fields = job ? static_cast<PrintDlgFields*>(job->previewState) : nullptr;
  return fields ? fields->flyout : nullptr;
}

// --- The page-kind table -------------------------------------------------

BOOL PageKindTableCreate(HWND sheet) {
  // Four slots, zeroed, so an unset slot reads as kind 0. The new table is allocated before the
  // old one is freed, so a failure leaves the sheet with the table it had.
  auto* table = static_cast<int32_t*>(std::calloc(4, sizeof(int32_t)));
  if (!table) return FALSE;
  PageKindTableFree(sheet);
  SetPropA(sheet, "PTA", table);
  return TRUE;
}

void PageKindTableFree(HWND sheet) {
  // Removing the property yields the pointer, or null if there was none, which free accepts.
  // Windows does not free the memory behind a property, so this has to run before the sheet is
  // gone.
  std::free(RemovePropA(sheet, "PTA"));
}

BOOL PageKindTableSet(HWND sheet, int kind, int index) {
  auto* table = static_cast<int32_t*>(GetPropA(sheet, "PTA"));
  if (!table || index < 0 || index > 3) return FALSE;
  table[index] = kind;
  return TRUE;
}

int PageKindTableGet(HWND sheet, int index) {
  auto* table = static_cast<int32_t*>(GetPropA(sheet, "PTA"));
  return table && index >= 0 && index <= 3 ? table[index] : 0;
}

// Searches from the last slot down, so of two slots with the same kind the higher one is found:
// {1, 2, 2, 0} gives 2 for kind 2.
int PageKindTableFind(HWND sheet, int kind) {
  auto* table = static_cast<int32_t*>(GetPropA(sheet, "PTA"));
  if (!table) return -1;
  for (int i = 3; i >= 0; --i)
    if (table[i] == kind) return i;
  return -1;
}

HWND TabDlgGetPageWindow(HWND sheet, int index) {
  auto* data = static_cast<TabDlgData*>(DlgDataGet(sheet));
  if (!data || index < 0 || index >= data->pageCount || !data->pages) return nullptr;
  return data->pages[index];
}

// A kind that is not in the table gives index -1, which TabDlgGetPageWindow turns into null.
HWND PageKindGetWindow(HWND sheet, int kind) { return TabDlgGetPageWindow(sheet, PageKindTableFind(sheet, kind)); }
