// The progress dialog and the progress display of a running job.  While a
// job runs only the dialog's own messages and paint and timer messages are
// dispatched, so the owner can neither close nor start anything; every other
// message stays queued until the job ends.
#include "printman/pmprintdlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/colsep.h"
#include "printman/pmduplex.h"
#include "printman/pmprogress.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

// Keeps the user informed of a running job from inside the printing loop. PmOpenProgress prepares
// the job's ProgressTexts record and, unless the request has its own callback, creates the dialog;
// engine->progressWindow holds its handle for as long as it is open. PmShowProgress, called again
// and again while printing, pumps a few messages and rewrites only what has changed since its last
// call. The dialog procedure finds the job in DWLP_USER and keeps the last drawn percent in a
// window property. Cancelling sets abortFlag, which makes PmShowProgress return 0, and
// PmCloseProgress clears the handle and destroys the window.
const char kPercentDone[] = "PercentDone";
constexpr int kHelpTable = 12294;  // the progress dialog's help-id table
// Same order as the enum below, whose values index both this array and ProgressTexts::texts.
const UINT kTextIds[6] = {12296, 12289, 12297, 12288, 12298, 12299};
enum { kPercentText, kPageText, kCompositeText, kPlateText, kTileText, kBandText };

// Gives an empty string for an absent text, so the result can go straight to snprintf. Callers use
// most of these texts as formats, so a changed resource string must keep matching its arguments:
// an int for the percent, page and band, a string for the plate, two ints for the tiles.
const char* Text(PrintJob* job, int which) {
  if (!job->progress || !job->progress->texts[which]) return "";
  return job->progress->texts[which];
}

// The property holds the number itself, cast to a handle; a missing property reads as 0.
int PercentDone(HWND dialog) { return static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(dialog, kPercentDone))); }

// Draws straight onto the bar control and only fills from the left edge, so it can lengthen the
// bar but not shorten it. PmShowProgress fits this by sending rising percents only.
void ShowPercent(HWND dialog, PrintJob* job, int percent) {
  char line[64];
  std::snprintf(line, sizeof line, Text(job, kPercentText), percent);
  SetDlgItemTextA(dialog, PM_PROGRESS_PERCENT, line);
  HWND bar = GetDlgItem(dialog, PM_PROGRESS_BAR);
  if (!bar) return;
  RECT client;
  GetClientRect(bar, &client);
  HDC dc = GetDC(bar);
  if (!dc) return;
  RECT done = client;
  // Multiplying before dividing keeps the fraction: a bar 200 pixels wide at 35 percent is filled
  // for 70.
  done.right = client.left + (client.right - client.left) * percent / 100;
  FillRect(dc, &done, GetSysColorBrush(COLOR_BTNTEXT));
  ReleaseDC(bar, dc);
}

// Returns a pointer into the path, just after its last backslash, slash or colon; a path without
// one comes back whole.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

void Cancel(HWND dialog, PrintJob* job) {
  if (!job->abortFlag) {
    // Done before abortFlag is set, and the flag keeps a second Cancel from repeating it.
    if ((job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER && job->output) PsCancelJob(job, job->engine);
    job->abortFlag = 1;
  }
  (void)dialog;
  PmCloseProgress(job);
}

bool Dispatch(const MSG& msg, HWND dialog) {
  if (msg.message == WM_QUIT) {
    // PeekMessageA has already removed WM_QUIT, so it is posted again for the application's own
    // loop; false then stops the pumping, which would otherwise fetch the same message over and
    // over.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  // IsDialogMessageA dispatches what it handles, so such a message must not be dispatched a second
  // time.
  if (!dialog || !IsDialogMessageA(dialog, const_cast<MSG*>(&msg))) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

}  // namespace

int PmOpenProgress(HWND parent, PrintJob* job) {
  if (!job || !job->engine || job->engine->progressWindow) return 0;
  // Set before the dialog is created because WM_INITDIALOG reads this bit to choose the font.
  job->engine->engineFlags = CfgGet3DLook() ? job->engine->engineFlags | 0x1 : job->engine->engineFlags & ~0x1u;
  if (!job->progress) job->progress = static_cast<ProgressTexts*>(std::calloc(1, sizeof(ProgressTexts)));
  ProgressTexts* p = job->progress;
  if (!p) return 0;
  // The texts are loaded once per record and cut to 29 characters; the counters below are reset on
  // every opening.
  if (!p->loaded) {
    for (int i = 0; i < 6; ++i) {
      if (!p->texts[i]) p->texts[i] = static_cast<char*>(std::calloc(1, 30));
      if (p->texts[i]) std::snprintf(p->texts[i], 30, "%s", RtLoadString(kTextIds[i]));
    }
    if (!p->buffer) p->buffer = static_cast<char*>(std::calloc(1, 200));
    p->loaded = 1;
  }
  PmComputeProgressTotal(job);
  if (job->request && job->request->progress) return 1;
  HWND dialog = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(PM_PROGRESS_TEMPLATE), parent,
                                   PmProgressDlgProc, reinterpret_cast<LPARAM>(job));
  if (!dialog) return 0;
  // WM_INITDIALOG has already run by now, so its code cannot rely on progressWindow being set.
  job->engine->progressWindow = dialog;
  if (parent) EnableWindow(parent, FALSE);
  ShowWindow(dialog, SW_SHOW);
  return 1;
}

int PmCloseProgress(PrintJob* job) {
  if (!job || !job->engine || !job->engine->progressWindow) return 0;
  HWND dialog = job->engine->progressWindow;
  // Cleared before the window goes, so messages arriving during destruction find no open dialog
  // and a nested close returns 0.
  job->engine->progressWindow = nullptr;
  RemovePropA(dialog, kPercentDone);
  HWND parent = GetParent(dialog);
  // The parent is enabled before the dialog is destroyed; with its owner still disabled, Windows
  // would activate some other window.
  if (parent) EnableWindow(parent, TRUE);
  DestroyWindow(dialog);
  return 1;
}

int PmShowProgress(PrintJob* job, int percent, int pageNumber, int, const char* line1, const char* line2,
                   const char* line3) {
  if (!job || job->abortFlag) return 0;
  if (!job->engine || !job->engine->progressWindow || (job->engine->engineFlags & 0x2)) return 1;
  HWND dialog = job->engine->progressWindow;
  if (percent > 100) percent = 100;
  // A disabled window takes no mouse or keyboard input, and Cancel could not be reached.
  EnableWindow(dialog, TRUE);
  // The dialog's own messages first, then paint and timer messages of any
  // window; nothing else is taken from the queue while the job runs.
  MSG msg;
  bool go = true;
  // The conditions are tested before each fetch because the message just dispatched may have been
  // Cancel. Without the progressWindow test a null handle would reach PeekMessageA, which would
  // then take messages of every window in the thread.
  while (go && !job->abortFlag && job->engine->progressWindow &&
         PeekMessageA(&msg, job->engine->progressWindow, 0, 0, PM_REMOVE))
    go = Dispatch(msg, job->engine->progressWindow);
  while (go && !job->abortFlag && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) go = Dispatch(msg, nullptr);
  while (go && !job->abortFlag && PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) go = Dispatch(msg, nullptr);
  // The pumping may have destroyed the window, so the local handle is used below only while the
  // engine still has one.
  if (job->abortFlag || !job->engine->progressWindow) return job->abortFlag ? 0 : 1;
  // Sent rather than posted, so the bar is redrawn before printing goes on.
  if (PercentDone(dialog) < percent) SendMessageA(dialog, PM_MSG_PERCENT, static_cast<WPARAM>(percent), 0);
  ProgressTexts* p = job->progress;
  char text[200];
  if (line1)
    SetDlgItemTextA(dialog, PM_PROGRESS_LINE1, line1);
  else if (p && pageNumber != p->lastPage) {
    p->lastPage = pageNumber;
    std::snprintf(text, sizeof text, Text(job, kPageText), pageNumber);
    SetDlgItemTextA(dialog, PM_PROGRESS_LINE1, text);
  }
  if (line2) {
    SetDlgItemTextA(dialog, PM_PROGRESS_LINE2, line2);
  } else if (p) {
    const ColourRecord& c = job->engine->plateColour;
    int plate = PsGetCurrentPlate(job, job->engine);
    // Spot plates are told apart by ink: ink 7 gives 1007, so moving from one spot plate to the
    // next rewrites the line, although both are plate 4.
    int key = plate == 4 ? 1000 + c.c[0] : plate;
    if (key != p->lastPlate) {
      p->lastPlate = key;
      if (job->jobOptions & PJ_JOB_SEPARATIONS) {
        char name[64];
        ColSepPlateName(&c, name, sizeof name);
        std::snprintf(text, sizeof text, Text(job, kPlateText), name);
      } else {
        std::snprintf(text, sizeof text, "%s", Text(job, kCompositeText));
      }
      SetDlgItemTextA(dialog, PM_PROGRESS_LINE2, text);
    }
  }
  if (line3) {
    SetDlgItemTextA(dialog, PM_PROGRESS_LINE3, line3);
  } else if (p && (job->layoutOptions & PJ_LAY_TILING)) {
    // Tiles and bands share the third line, and tiling comes first. Both counters start at 0, so
    // the line is left alone until the first tile or band is counted.
    if (job->tilesStarted != p->lastTile) {
      p->lastTile = job->tilesStarted;
      std::snprintf(text, sizeof text, Text(job, kTileText), job->tilesStarted, job->tileCount);
      SetDlgItemTextA(dialog, PM_PROGRESS_LINE3, text);
    }
  } else if (p && (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_GDI && (job->deviceFlags & PJ_DEV_BANDING)) {
    if (job->bandsPrinted != p->lastBand) {
      p->lastBand = job->bandsPrinted;
      std::snprintf(text, sizeof text, Text(job, kBandText), job->bandsPrinted);
      SetDlgItemTextA(dialog, PM_PROGRESS_LINE3, text);
    }
  }
  return 1;
}

INT_PTR PmProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintJob* job = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Closes the dialog when the job was aborted by something other than its Cancel button.
  // WM_COMMAND is left out so that handling the posted command does not post another.
  if (job && job->abortFlag && message != WM_COMMAND && job->engine && job->engine->progressWindow == dialog)
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  switch (message) {
    case WM_INITDIALOG: {
      // DWLP_USER is still empty for this message, so the job comes from the creation parameter
      // and is stored for later ones.
      job = reinterpret_cast<PrintJob*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetPropA(dialog, kPercentDone, reinterpret_cast<HANDLE>(static_cast<intptr_t>(0)));
      if (!job) return TRUE;
      // The suite's dialog font, in the 3D look when the engine has it.
      UiSetDialogFont(dialog, RtResourceInstance(), job->engine && (job->engine->engineFlags & 0x1));
      char text[400];
      std::snprintf(text, sizeof text, Text(job, kPercentText), 0);
      SetDlgItemTextA(dialog, PM_PROGRESS_PERCENT, text);
      char where[200];
      if (job->jobOptions & PJ_JOB_TOFILE) {
        std::snprintf(where, sizeof where, "%s", FileNamePart(job->outputFileName));
      } else {
        std::snprintf(where, sizeof where, "%s", job->portName ? job->portName : "");
        size_t n = std::strlen(where);
        if (n) where[n - 1] = 0;  // the port's colon
      }
      std::snprintf(text, sizeof text, "%s\n%s\n(%s)", FileNamePart(job->documentName),
                    job->printerName ? job->printerName : "", where);
      SetDlgItemTextA(dialog, PM_PROGRESS_JOB, text);
      RtCenterWindow(dialog);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: {
      char file[MAX_PATH] = "";
      RtGetHelpFilePath(file, sizeof file);
      if (message == WM_HELP)
        RtHelpOnWmHelp(RtResourceInstance(), file, dialog, reinterpret_cast<const HELPINFO*>(lParam), kHelpTable);
      else
        RtHelpOnContextMenu(RtResourceInstance(), file, reinterpret_cast<HWND>(wParam), lParam, kHelpTable);
      return TRUE;
    }
    case WM_COMMAND:
      // Escape arrives here as well, since IsDialogMessageA turns it into IDCANCEL.
      if (LOWORD(wParam) == IDCANCEL && job) {
        Cancel(dialog, job);
        return TRUE;
      }
      return FALSE;
    case PM_MSG_PERCENT: {
      int percent = static_cast<int>(wParam);
      if (job && percent != PercentDone(dialog)) {
        ShowPercent(dialog, job, percent);
        SetPropA(dialog, kPercentDone, reinterpret_cast<HANDLE>(static_cast<intptr_t>(percent)));
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}
