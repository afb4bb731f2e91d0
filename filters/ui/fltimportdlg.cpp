// The import file dialog: the open-file dialog with the manager's page next
// to the file list: a preview of the selected file, its format, size and
// depth, a page scroll bar for sources with several pages, the import mode
// and a few options; after OK the follow-up dialog of the chosen mode.
//
// The page's hook routes its messages to the one dialog object that runs
// at a time (the progress callback needs it too).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltdlgids.h"
#include "filters/ui/fltimport.h"
#include "platform/comctl/commctrl.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

#ifndef FILE_ATTRIBUTE_SYSTEM
#define FILE_ATTRIBUTE_SYSTEM 0x4
#endif

namespace {

enum : int {
  kArea = 60001, kPreview = 60002, kRecent = 60003, kScroll = 60004, kMode = 60005, kDetails = 60006,
  kOption = 60026, kSizeLabel = 60027, kSizeText = 60028, kNoOptions = 60031, kFormatLabel = 60032,
  kFormatText = 60033, kValueCheck = 60034, kValueUnit = 60035, kValue = 60036, kGroup = 60037, kRadio0 = 60038,
  kRadio1 = 60039, kRadio2 = 60051, kOk = 60045, kCancel = 60046, kProgressPlace = 60048, kFrameOnly = 60050,
};
// The side of the square preview in pixels. SquareArea sizes the control with it and UpdatePreview
// scales the picture to it, so the picture's offsets fit the area.
constexpr int kAreaSize = 96;

// Lives on the stack of FltImportDialogRun for one run; the hook and the helpers reach it through
// gDialog.
struct ImportDialog {
  FltRequest* r = nullptr;
  FltFileDialogParams* p = nullptr;
  OPENFILENAMEA ofn = {};
  // ofn.lpstrFile points into this buffer, so it must not be resized after Setup.
  std::vector<char> file;
  char* folder = nullptr;
  // The path last examined; empty when nothing or several files are selected.
  char current[260] = "";
  // First the format of the selected file type, then the one found on opening the file; 0 when
  // neither is known.
  int32_t formatId = 0;
  int32_t modeCount = 3;
  int32_t mode = 0;
  // A width of 0 means that there is no picture.
  FltPreviewPicture picture;
  bool details = true;
  bool shown = false;
  int32_t result = 0;
  // Set by Confirm, so that a name accepted without the page's OK button also counts.
  bool accepted = false;
  FltRecentFolders recent;
  HWND page = nullptr;
  HWND main = nullptr;
  HWND progress = nullptr;
  bool cancelled = false;  // the last preview was stopped by the user
};
// Non-null just while the file dialog runs, which also bars a second run. The small helpers below
// use it untested; the hook and the progress callback test it.
ImportDialog* gDialog = nullptr;

HWND Item(int id) { return GetDlgItem(gDialog->page, id); }
// False for a missing control, and also while the page itself is hidden.
bool Visible(int id) { return Item(id) && IsWindowVisible(Item(id)); }
void Show(int id, bool on) {
  if (HWND c = Item(id)) ShowWindow(c, on ? SW_SHOWNA : SW_HIDE);
}
void Enable(int id, bool on) {
  // The value's number box enables its edit field and unit list with it.
  if (id == kValue && NbxFromDlgItem(gDialog->page, kValue)) {
    NbxEnable(gDialog->page, kValue, on);
    return;
  }
  if (HWND c = Item(id)) EnableWindow(c, on);
}

// The optional value's units: entry 0 inches (unit value 1), entry 1
// millimetres (2).
constexpr UNIT_KIND kValueUnits[] = {UNIT_INCH, UNIT_MILLIMETRE, -1};
bool Checked(int id) { return IsDlgButtonChecked(gDialog->page, id) == BST_CHECKED; }
void Check(int id, bool on) { CheckDlgButton(gDialog->page, id, on ? BST_CHECKED : BST_UNCHECKED); }

int32_t ReadInt(int key, int32_t fallback) { return FltReadSettingInt(kTxtImportSection, key, fallback); }
void WriteInt(int key, int32_t v) { FltWriteSettingInt(kTxtImportSection, key, v); }

bool IsFolderPath(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// An ordinary file: not a folder, not a system file, not empty.
bool IsOrdinaryFile(const char* path) {
  DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES || (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM))) return false;
  // Opening the file also shows that it can be read, so a file that refuses reading is not
  // ordinary here.
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  CloseHandle(h);
  // Both halves count: a file of exactly 4 GB has a low half of 0 and a high half of 1.
  return low != 0 || high != 0;
}

// Makes a temporary request, so that looking at a file leaves the caller's own alone. The name is
// not copied and must outlive the request; EndFresh has to follow, even when opening failed.
FltRequest Fresh(uint32_t flags, int32_t format, const char* name) {
  FltRequest q;
  std::memset(&q, 0, sizeof q);
  q.size = sizeof q;
  q.flags = flags;
  q.formatId = format;
  q.fileName = name;
  q.settingsFile = gDialog ? gDialog->r->settingsFile : nullptr;
  return q;
}

void EndFresh(FltRequest* q) {
  FltEndImport(q);
  std::free(q->errorText);
  q->errorText = nullptr;
}

void SetMode(int32_t mode, bool enabled) {
  SendMessageA(Item(kMode), CB_SETCURSEL, WPARAM(mode), 0);
  Enable(kMode, enabled);
}

// Replaces a format found in an earlier file by that of the selected type, so the next file is not
// opened under the old one.
void FindTypeFormat() {
  const char* d = FltTypeDescription(gDialog->ofn.lpstrFilter, (int32_t)gDialog->ofn.nFilterIndex - 1);
  gDialog->formatId = FltFormatOfDescription(d);
}

void SetupScroll(int32_t frames) {
  // Positions run from 0 and pages from 1: five pages give 0 to 4, and position 2 is page 3, hence
  // the + 1 wherever the bar is read.
  SetScrollRange(Item(kScroll), SB_CTL, 0, frames - 1, FALSE);
  SetScrollPos(Item(kScroll), SB_CTL, 0, TRUE);
  Show(kScroll, true);
}

void RepaintArea() { InvalidateRect(Item(kArea), nullptr, FALSE); }

// The file's format, size and depth, and its pages.
void FileInformation() {
  ImportDialog* g = gDialog;
  // The fields are cleared and the page controls hidden first, so nothing of the previous file
  // remains on the early returns.
  SetDlgItemTextA(g->page, kSizeText, "");
  SetDlgItemTextA(g->page, kFormatText, "");
  Show(kFrameOnly, false);
  SetScrollPos(Item(kScroll), SB_CTL, 0, FALSE);
  Show(kScroll, false);
  if (!g->current[0]) {
    SetDlgItemTextA(g->page, kIdPageText, "");
    return;
  }
  FltRequest q = Fresh(FLT_REQ_NO_DIALOG, g->formatId, g->current);
  if (!FltOpenSource(&q)) {
    // The manager's text of what went wrong stands in the format field.
    const char* why = q.errorText && q.errorText[0] ? q.errorText : RtLoadString(q.error ? q.error : FLT_ERR_FILE);
    SetDlgItemTextA(g->page, kFormatText, why ? why : "");
    EndFresh(&q);
    Enable(kPreview, false);
    SetMode(0, false);
    return;
  }
  // Opening can settle on another format than the type suggested; from here on the found one
  // counts.
  g->formatId = q.formatId;
  Enable(kMode, true);
  Enable(kPreview, true);
  if (q.formatId == 0x509) SetMode(0, false);
  Enable(kOption, (q.flags & 0x1000000) != 0);
  FltFilterRecord rec = {};
  FltGetFormatInfo(q.formatId, &rec);
  const uint32_t kind = rec.flags;
  if (q.formatId == 0x600) {
    Show(kFrameOnly, true);
    if (q.pageCount > 1) SetupScroll(q.pageCount);
  } else if (q.pageCount < 2) {
    Show(kScroll, false);
  } else if ((kind & FLT_KIND_BITMAP) && FltQueryPages(&q) && (q.status & 0x100)) {
    SetupScroll(q.pageCount);
  }
  if (g->p->flags & kFltDlgValue) {
    // Just the check box is enabled for a vector file; the unit and the value wait until it is
    // ticked.
    Enable(kValueCheck, (kind & FLT_KIND_VECTOR) != 0);
    Enable(kValueUnit, false);
    Enable(kValue, false);
  }
  if (kind & FLT_KIND_VECTOR) {
    // A vector file's rectangle goes into the caller's request at selection, before OK. Such a
    // file imports whole, so the mode is set to 0 and locked.
    std::memcpy(g->r->rect, q.rect, sizeof q.rect);
    SetMode(0, false);
    const int32_t f = q.formatId;
    if (f != 0x603 && f != 0x701 && f != 0x702 && f != 0x703) Enable(kPreview, false);
  }
  SetDlgItemTextA(g->page, kIdPageText, q.pageText ? q.pageText : "");
  char text[600];
  // The second text of the record is preferred, then the first, and the option text follows after
  // a space.
  const char* name = rec.text[1] ? rec.text[1] : (rec.text[0] ? rec.text[0] : "");
  if (q.optionText && q.optionText[0])
    std::snprintf(text, sizeof text, "%s %s", name, q.optionText);
  else
    std::snprintf(text, sizeof text, "%s", name);
  SetDlgItemTextA(g->page, kFormatText, text);
  if (q.width && q.height) {
    int word = 0;
    switch (q.bitsPerPixel) {
      case 1: word = 24924; break;
      case 4: word = 24925; break;
      // Eight bits are called grey when the palette is the full ramp from 0 to 255; without a
      // palette no word is added.
      case 8: word = q.paletteCount > 0 && q.palette ? (FltIsGreyRamp(&q) ? 24926 : 24927) : 0; break;
      case 16:
      case 24: word = 24928; break;
      case 32: word = 24929; break;
    }
    std::snprintf(text, sizeof text, "%d X %d %s", q.width, q.height, word ? RtLoadString(word) : "");
    SetDlgItemTextA(g->page, kSizeText, text);
  }
  // Ends the request last, because the texts and the palette used above are reached through it.
  EndFresh(&q);
}

// Clearing the handle makes the next preview create a new bar; without a bar this does nothing.
void CloseProgress() {
  if (gDialog->progress) DestroyWindow(gDialog->progress);
  gDialog->progress = nullptr;
}

void UpdatePreview() {
  ImportDialog* g = gDialog;
  // The old picture goes first, so each way out that brings no new one leaves the area with its
  // diagonals.
  g->picture = FltPreviewPicture{};
  g->cancelled = false;
  if (!Checked(kPreview) || !g->current[0] || IsFolderPath(g->current)) return;
  HCURSOR cursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  FltRequest q = Fresh(FLT_REQ_NO_DIALOG, g->formatId, g->current);
  FltFilterRecord rec = {};
  bool refused = false;
  if (!FltOpenSource(&q)) {
    Enable(kPreview, false);
    refused = true;
  } else {
    FltGetFormatInfo(q.formatId, &rec);
    const uint32_t kind = rec.flags;
    const int32_t f = q.formatId;
    // This refusal also disables the check box, while the two below skip the picture and leave the
    // box usable.
    if ((kind & (FLT_KIND_10000 | FLT_KIND_40000)) && f != 0x601) {
      Enable(kPreview, false);
      refused = true;
    } else if (!(kind & (FLT_KIND_BITMAP | FLT_KIND_VECTOR | FLT_KIND_FRAMES))) {
      refused = true;
    } else if ((kind & FLT_KIND_VECTOR) && f != 0x509 && f != 0x603 && f != 0x701 && f != 0x702 && f != 0x703) {
      refused = true;
    }
  }
  if (!refused) {
    q.progress = FltImportProgress;
    // The page must be read before the next line hides the bar, since Visible would be false after
    // that.
    if (q.pageCount > 1 && Visible(kScroll)) q.page = GetScrollPos(Item(kScroll), SB_CTL) + 1;
    if (q.formatId != 0x600) Show(kScroll, false);
    if (q.formatId == 0x304) q.page = 1;
    if (rec.flags & FLT_KIND_FRAMES) q.flags |= FLT_REQ_RASTERISE;
    if (FltPrepareImport(&q) && FltImport(&q)) {
      // The preview has its own pixels, so the imported bits can be freed right after it is made.
      g->picture = FltMakePreview(&q, (size_t)FltResultSize(&q), kAreaSize, kAreaSize);
    } else {
      Enable(kPreview, false);
    }
    CloseProgress();
    std::free(q.bits);
    // Cleared so that ending the request does not meet the freed block.
    q.bits = nullptr;
  }
  EndFresh(&q);
  SetCursor(cursor);
  RepaintArea();
}

// The preview area is drawn by its owner (the page): the window colour, the
// picture centred in it, or the two diagonals without one; a frame around.
void PaintArea(HDC dc, RECT area) {
  ImportDialog* g = gDialog;
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  const FltPreviewPicture& pic = g->picture;
  // Unticking the box hides an existing picture without discarding it.
  if (Checked(kPreview) && pic.width > 0) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pic.width;
    // A negative height tells the system that the top row comes first, which is how the preview
    // stores its rows.
    info.bmiHeader.biHeight = -pic.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Copied pixel for pixel, as the picture was already scaled to the area.
    SetDIBitsToDevice(dc, area.left + pic.x, area.top + pic.y, (DWORD)pic.width, (DWORD)pic.height, 0, 0, 0,
                      (UINT)pic.height, pic.bgr.data(), &info, DIB_RGB_COLORS);
  } else {
    MoveToEx(dc, area.left, area.top, nullptr);
    LineTo(dc, area.right - 1, area.bottom - 1);
    MoveToEx(dc, area.right - 1, area.top, nullptr);
    LineTo(dc, area.left, area.bottom - 1);
  }
  FrameRect(dc, &area, GetSysColorBrush(COLOR_WINDOWFRAME));
}

// Shows or hides the four format and size controls and fits the page's height to what is left.
// details holds the old state until the last line.
void ToggleDetails() {
  ImportDialog* g = gDialog;
  RECT r;
  int bottom = 0;
  if (g->details) {
    for (int id : {kSizeText, kSizeLabel, kFormatText, kFormatLabel}) Show(id, false);
    SetDlgItemTextA(g->page, kDetails, RtLoadString(kTxtDetailsMore));
    // Without the details the page ends below the Details button itself.
    GetWindowRect(Item(kDetails), &r);
    bottom = r.bottom;
  } else {
    for (int id : {kSizeText, kSizeLabel, kFormatText, kFormatLabel}) Show(id, true);
    // With the details shown, the lowest visible child decides the height.
    for (HWND c = GetWindow(g->page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      // The style bit: the page itself may not be shown yet.
      if (!(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)) continue;
      GetWindowRect(c, &r);
      if (r.bottom > bottom) bottom = r.bottom;
    }
    SetDlgItemTextA(g->page, kDetails, RtLoadString(kTxtDetailsLess));
  }
  // A margin of 10 vertical dialog units, turned into pixels for the page's font.
  RECT units = {0, 0, 0, 10};
  MapDialogRect(g->page, &units);
  RECT page;
  GetWindowRect(g->page, &page);
  // Both edges are screen positions: with the page's top at 100, the lowest edge at 380 and a
  // margin of 16 pixels, the height is 296.
  SetWindowPos(g->page, nullptr, 0, 0, page.right - page.left, bottom + units.bottom - page.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  g->details = !g->details;
}

// Gives the area a client part of 96 x 96 whatever its border, keeping its lower left corner. With
// a border of 1 pixel the window is 98 high, so a bottom at 200 puts the top at 102.
void SquareArea() {
  RECT r;
  GetWindowRect(Item(kArea), &r);
  MapWindowPoints(nullptr, gDialog->page, (POINT*)&r, 2);
  RECT client = {0, 0, kAreaSize, kAreaSize};
  AdjustWindowRectEx(&client, (DWORD)GetWindowLongA(Item(kArea), GWL_STYLE), FALSE,
                     (DWORD)GetWindowLongA(Item(kArea), GWL_EXSTYLE));
  const int w = client.right - client.left, h = client.bottom - client.top;
  SetWindowPos(Item(kArea), nullptr, r.left, r.bottom - h, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Init(HWND page, OPENFILENAMEA* ofn) {
  ImportDialog* g = gDialog;
  // Page and main dialog must be set first, because Item and the other helpers look controls up
  // through them.
  g->page = page;
  g->main = GetParent(page);
  const uint32_t flags = g->p->flags;
  for (int i = 0; i < g->modeCount; ++i)
    SendMessageA(Item(kMode), CB_ADDSTRING, 0, LPARAM(RtLoadString(kTxtImportModes + i)));
  int32_t mode = ReadInt(kTxtKeyMode, 0);
  // The number of modes differs between callers, so a stored mode 3 falls back to 0 where three
  // are offered.
  if (mode < 0 || mode >= g->modeCount) mode = 0;
  SendMessageA(Item(kMode), CB_SETCURSEL, WPARAM(mode), 0);
  for (int id : {IDOK, IDCANCEL})
    if (HWND c = GetDlgItem(g->main, id)) ShowWindow(c, SW_HIDE);
  Show(kFrameOnly, false);
  Show(kProgressPlace, false);
  // With nothing stored, the preview starts ticked just when the stored mode is not 0.
  Check(kPreview, ReadInt(kTxtKeyPreview, mode) != 0);
  g->details = ReadInt(kTxtKeyDetails, 1) != 0;
  Check(kNoOptions, ReadInt(kTxtKeyNoOptions, 0) != 0);
  Show(kScroll, false);
  SquareArea();
  if (flags & kFltDlgNoModes) {
    // The hidden list still has its selection, so Confirm reads mode 0 from it.
    SetMode(0, true);
    Show(kMode, false);
  }
  if (flags & kFltDlgOkText) SetDlgItemTextA(page, kOk, RtLoadString(kTxtImportButton));
  if (flags & kFltDlgOption)
    Enable(kOption, (g->r->flags & 0x1000000) != 0);
  else
    Show(kOption, false);
  if (flags & kFltDlgValue) {
    // A number box from 0 to 1 in steps of 0.01, in the unit of its list.
    NbxAttach(page, kValue, 16, 0, 0, kValueUnit, nullptr);
    NbxSetup(page, kValue, 0.0, 1.0, 0.0, kValueUnits, UNIT_INCH, 0.0, 0.01, UNIT_INCH);
    // These stay disabled until FileInformation meets a vector file.
    for (int id : {kValueCheck, kValueUnit, kValue}) Enable(id, false);
  } else {
    for (int id : {kValueCheck, kValueUnit, kValue}) Show(id, false);
  }
  // The three-way choice, for a caller that asks for it and a page that
  // has it.
  if ((flags & kFltDlgChoice) && Item(kGroup)) {
    // Stored values other than 0 and 2 select the middle choice.
    int32_t c = ReadInt(kTxtKeyChoice, 1);
    CheckRadioButton(page, kRadio0, kRadio2, c == 0 ? kRadio0 : c == 2 ? kRadio2 : kRadio1);
  } else {
    for (int id : {kGroup, kRadio0, kRadio1, kRadio2}) Show(id, false);
  }
  (void)ofn;
}

void SelectionChanged() {
  ImportDialog* g = gDialog;
  char path[260] = "";
  // A failed query is treated as an empty selection.
  if (SendMessageA(g->main, CDM_GETFILEPATH, sizeof path, LPARAM(path)) < 0) path[0] = 0;
  path[sizeof path - 1] = 0;
  // A repeated notice for the same path stops here, so the file is not opened and previewed again.
  if (!std::strcmp(path, g->current)) return;
  SetDlgItemTextA(g->page, kIdPageText, "");
  RepaintArea();
  // Several selected names come as a quoted list, such as "a.bmp" "b.bmp", and a single file name
  // cannot contain a quote.
  if (std::strchr(path, '"')) {
    // Several files: no preview, and mode 0.
    g->current[0] = 0;
    Check(kPreview, false);
    Enable(kPreview, false);
    SetMode(0, false);
    SetFocus(GetDlgItem(g->main, lst1));
    g->formatId = 0;
    g->picture = FltPreviewPicture{};
    // With current empty this just clears the fields and hides the page controls.
    FileInformation();
    return;
  }
  std::snprintf(g->current, sizeof g->current, "%s", path);
  Enable(kPreview, true);
  Enable(kMode, true);
  if (IsOrdinaryFile(g->current)) {
    // Must come before FileInformation, which opens the file with the format set here.
    FindTypeFormat();
    FileInformation();
  } else {
    SetDlgItemTextA(g->page, kSizeText, "");
    SetDlgItemTextA(g->page, kFormatText, "");
  }
  UpdatePreview();
}

void FolderChanged() {
  SetDlgItemTextA(gDialog->page, kIdPageText, "");
  // Emptied so that a file of the same path selected later counts as a change.
  gDialog->current[0] = 0;
  UpdatePreview();
  FileInformation();
  // Needed because UpdatePreview returns early without a file and does not repaint then.
  RepaintArea();
}

// The choices go to the request and the settings file.
void Confirm() {
  ImportDialog* g = gDialog;
  // Runs on CDN_FILEOK while the controls still exist. It leaves the result in the request, the
  // parameters and the dialog object for Close to use afterwards.
  WriteInt(kTxtKeyDetails, g->details ? 1 : 0);
  if (Checked(kNoOptions)) g->r->flags |= FLT_REQ_NO_DIALOG;
  WriteInt(kTxtKeyNoOptions, Checked(kNoOptions) ? 1 : 0);
  WriteInt(kTxtKeyPreview, Checked(kPreview) ? 1 : 0);
  char folder[260] = "";
  SendMessageA(g->main, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
  folder[sizeof folder - 1] = 0;
  FltWriteSettingText(kTxtImportSection, kTxtKeyFolder, folder);
  int32_t mode = (int32_t)SendMessageA(Item(kMode), CB_GETCURSEL, 0, 0);
  g->mode = mode < 0 ? 0 : mode;
  // A tick counts just while the option is visible and enabled, so one left over from an earlier
  // file is ignored.
  if (Item(kOption) && IsWindowVisible(Item(kOption)) && IsWindowEnabled(Item(kOption)) && Checked(kOption))
    g->r->flags |= 0x1;
  if ((g->p->flags & kFltDlgChoice) && Item(kGroup)) {
    g->p->choice = Checked(kRadio0) ? 0 : Checked(kRadio2) ? 2 : 1;
    WriteInt(kTxtKeyChoice, g->p->choice);
  }
  if (Visible(kScroll)) g->r->page = GetScrollPos(Item(kScroll), SB_CTL) + 1;
  // Where the frame box is shown it overrides the line above: ticked at position 2 gives page 3,
  // unticked gives page 0.
  if (Visible(kFrameOnly)) g->r->page = Checked(kFrameOnly) ? GetScrollPos(Item(kScroll), SB_CTL) + 1 : 0;
  if (g->p->flags & kFltDlgValue) {
    // Unit 0 stands for no value; a ticked box gives 1 for inches or 2 for millimetres, following
    // the order of the unit list.
    g->p->valueUnit = 0;
    g->p->value = 0;
    if (IsWindowEnabled(Item(kValueCheck)) && Checked(kValueCheck)) {
      g->p->valueUnit = SendMessageA(Item(kValueUnit), CB_GETCURSEL, 0, 0) == 0 ? 1 : 2;
      g->p->value = NbxGetValue(g->page, kValue, g->p->valueUnit == 1 ? UNIT_INCH : UNIT_MILLIMETRE);
    }
  }
  // The accepted name: more than one file, or a format that is neither a
  // bitmap nor frames, imports whole (mode 0).
  FindTypeFormat();
  const char* first = g->file.data();
  // With several files a zero ends the folder: in "C:\in", zero, "a.bmp" the name starts at 6 and
  // byte 5 is zero. With one file that byte is the separator.
  if (g->ofn.nFileOffset > 0 && g->file[g->ofn.nFileOffset - 1] == 0) {
    g->mode = 0;  // several files: the folder, then the names
  } else {
    // Opened with format 0 so that the format found in the file is taken rather than that of the
    // type; if opening fails, the type's format and the chosen mode stand.
    FltRequest q = Fresh(FLT_REQ_NO_DIALOG, 0, first);
    if (FltOpenSource(&q)) {
      FltFilterRecord rec = {};
      FltGetFormatInfo(q.formatId, &rec);
      if (q.formatId == 0x509 || !(rec.flags & (FLT_KIND_BITMAP | FLT_KIND_FRAMES))) g->mode = 0;
      g->formatId = q.formatId;
    }
    EndFresh(&q);
  }
  // The folder of the accepted name, from the start of the file buffer.
  if (g->ofn.nFileOffset > 0) {
    // Dropping one character before the name removes the separator or the zero, so this works for
    // one file and for several. It replaces the folder written above.
    std::string chosen(g->file.data(), g->ofn.nFileOffset - 1);
    FltWriteSettingText(kTxtImportSection, kTxtKeyFolder, chosen.c_str());
  }
  // Written after the checks above, so a mode forced to 0 is also the one remembered.
  WriteInt(kTxtKeyMode, g->mode);
  g->accepted = true;
}

void RecentMenu() {
  ImportDialog* g = gDialog;
  SetFocus(GetDlgItem(g->main, lst1));
  // The list is read on first use and kept for the rest of the run.
  if (!g->recent.read) g->recent.Read();
  HMENU menu = FltRecentFoldersMenu(&g->recent);
  if (!menu) return;
  RECT r;
  GetWindowRect(g->main, &r);
  // The page owns the menu, so the chosen entry comes back to ImportHook as a command.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, r.left, r.bottom, 0, g->page, nullptr);
  DestroyMenu(menu);
}

void RecentCommand(int id) {
  ImportDialog* g = gDialog;
  // The last number edits the list; 10000 to 10004 stand for slots 0 to 4.
  if (id == 10005) {
    FltRecentFoldersDialog(g->page, &g->recent);
    g->recent.Write();
    return;
  }
  // A folder entry opens that folder in the dialog: its text goes into the
  // name field and is taken as OK takes a typed folder.
  if (!g->recent.read) g->recent.Read();
  const int slot = id - 10000;
  // Guards against a number beyond the folders stored.
  if (slot < 0 || slot >= g->recent.Count()) return;
  SetDlgItemTextA(g->main, edt1, g->recent.slot[slot]);
  SendMessageA(g->main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void Scroll(WPARAM wParam) {
  HWND bar = Item(kScroll);
  int lo = 0, hi = 0;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  int pos = GetScrollPos(bar, SB_CTL);
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: --pos; break;
    case SB_LINERIGHT: ++pos; break;
    // A page step goes straight to the end of the range, like the commands for the ends.
    case SB_PAGELEFT:
    case SB_LEFT: pos = lo; break;
    case SB_PAGERIGHT:
    case SB_RIGHT: pos = hi; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = (short)HIWORD(wParam); break;
    // Other notices, such as the one ending a scroll, return here and do not import the page
    // again.
    default: return;
  }
  // An arrow pressed at either end steps outside the range and is brought back.
  if (pos < lo) pos = lo;
  if (pos > hi) pos = hi;
  SetScrollPos(bar, SB_CTL, pos, TRUE);
  UpdatePreview();
}

// Selection, folder, type and OK notices drive the preview and Confirm; the page's buttons are
// forwarded to the main dialog. Without a running dialog it handles nothing.
UINT_PTR CALLBACK ImportHook(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  ImportDialog* g = gDialog;
  if (!g) return 0;
  switch (message) {
    case WM_INITDIALOG: Init(page, reinterpret_cast<OPENFILENAMEA*>(lParam)); return TRUE;
    case WM_SHOWWINDOW:
      // Just the first showing does this. Toggling twice returns to the stored state but lays the
      // page out on the way, so its height fits.
      if (wParam && !g->shown) {
        g->shown = true;
        ToggleDetails();
        ToggleDetails();
        SetFocus(GetDlgItem(g->main, edt1));
        FindTypeFormat();
      }
      return 0;
    case WM_NOTIFY: {
      const OFNOTIFYA* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
      switch (n->hdr.code) {
        case CDN_SELCHANGE: SelectionChanged(); break;
        case CDN_FOLDERCHANGE: FolderChanged(); break;
        case CDN_TYPECHANGE: FindTypeFormat(); break;
        case CDN_FILEOK: Confirm(); break;
      }
      SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
      return 0;
    }
    case WM_HSCROLL:
      if ((HWND)lParam == Item(kScroll)) Scroll(wParam);
      return 0;
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (dis->CtlID != (UINT)kArea) return 0;
      PaintArea(dis->hDC, dis->rcItem);
      // Reports the item as drawn; the page's dialog procedure passes its answer through this
      // slot.
      SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id >= 10000 && id <= 10005) {
        RecentCommand(id);
        return TRUE;
      }
      switch (id) {
        case kPreview:
          // Stored at once, so the choice survives even when the dialog is cancelled.
          WriteInt(kTxtKeyPreview, Checked(kPreview) ? 1 : 0);
          if (Checked(kPreview)) UpdatePreview();
          RepaintArea();
          return TRUE;
        case kDetails: ToggleDetails(); return TRUE;
        case kValueCheck:
          Enable(kValue, Checked(kValueCheck));
          Enable(kValueUnit, Checked(kValueCheck));
          return TRUE;
        case kIdInfo: {
          int32_t id2 = g->formatId;
          // When the type names no format, the file is opened to find it.
          if (!id2 && g->current[0]) {
            FltRequest q = Fresh(FLT_REQ_NO_DIALOG, 0, g->current);
            if (FltOpenSource(&q)) id2 = q.formatId;
            EndFresh(&q);
          }
          FltFormatInfoDialog(page, id2);
          return TRUE;
        }
        case kRecent: RecentMenu(); return TRUE;
        case kOk:
          // Set before the name is checked; if the dialog refuses it and is cancelled later,
          // FltImportDialogRun puts the result back to 0.
          g->result = 1;
          SendMessageA(g->main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return TRUE;
        case kCancel:
          // The Cancel that stopped a preview does not close the dialog.
          if (g->cancelled) {
            g->cancelled = false;
            return TRUE;
          }
          g->result = 0;
          SendMessageA(g->main, WM_COMMAND, IDCANCEL, 0);
          return TRUE;
      }
      return 0;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: FltDialogHelp(page, message, wParam, lParam, kHelpImport); return TRUE;
  }
  return 0;
}

void Setup(ImportDialog* g) {
  const bool many = (g->p->flags & kFltDlgManyFiles) != 0;
  OPENFILENAMEA& ofn = g->ofn;
  ofn.lStructSize = sizeof ofn;
  ofn.Flags = (many ? 0x281A7C : 0x28187C);
  ofn.Flags = (ofn.Flags & ~(DWORD)OFN_SHOWHELP) | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // Several names share one buffer with their folder, hence the larger size; it starts as zeros,
  // which means no proposed name.
  g->file.assign(many ? 5200 : 260, 0);
  ofn.lpstrFile = g->file.data();
  ofn.nMaxFile = (DWORD)g->file.size();
  g->p->title[sizeof g->p->title - 1] = 0;
  if (!g->p->title[0]) RtLoadResourceText(kTxtImportTitle, g->p->title, sizeof g->p->title);
  ofn.lpstrTitle = g->p->title;
  // Import uses working record 1, export record 0. It is read as it stands, so its list must have
  // been filled before.
  FltDialogInfo* info = FltDialogRecord(1);
  ofn.lpstrFilter = info->pairs;
  // A stored index beyond the list selects the first type.
  ofn.nFilterIndex = info->index >= 1 && (int32_t)info->index <= info->pairCount ? info->index : 1;
  ofn.lCustData = (LPARAM)g->p;
  ofn.hInstance = RtResourceInstance();
  ofn.lpTemplateName = MAKEINTRESOURCEA(kDlgImport);
  ofn.lpfnHook = ImportHook;
  g->p->path[sizeof g->p->path - 1] = 0;
  g->folder = FltPathFolder(g->p->path);
  if (!g->folder) {
    if (FltSettingsPath()) {
      char last[260] = "";
      FltReadSettingText(kTxtImportSection, kTxtKeyFolder, "\\", last, sizeof last);
      // The default, a backslash, names no folder here: the window system's
      // dialog opens in the current one.
      if (std::strcmp(last, "\\") != 0) g->folder = strdup(last);
    } else if (info->folder) {
      g->folder = strdup(info->folder);
    }
  }
  // A folder that no longer exists is passed on: the window system's
  // dialog then opens in the current folder.
  ofn.lpstrInitialDir = g->folder;
}

// After OK: the name into the request and the manager's import record,
// then the follow-up dialog of the mode.
void Close(ImportDialog* g) {
  FltRequest* r = g->r;
  if (!g->result) {
    r->error = FLT_ERR_CANCELLED;
    return;
  }
  // Finds the double zero that ends a list of names; single zeros between them are passed over.
  // For "d", zero, "f", zero, zero it stops at 3, copies 4 bytes, and the cleared rest of the
  // block supplies the second end zero. A single name works the same way.
  size_t n = 0;
  while (n + 1 < g->file.size() && (g->file[n] || g->file[n + 1])) ++n;
  char* block = (char*)std::calloc(n + 3, 1);
  if (block) std::memcpy(block, g->file.data(), n + 1);
  r->fileName = block;  // the caller frees it
  r->formatId = g->formatId;
  g->p->nameOffset = g->ofn.nFileOffset;
  FltDialogInfo* info = FltDialogRecord(1);
  // The record keeps the type and the folder for the next import dialog.
  info->index = g->ofn.nFilterIndex;
  std::free(info->folder);
  const size_t cut = g->ofn.nFileOffset > 0 ? (size_t)g->ofn.nFileOffset - 1 : 0;
  info->folder = strndup(g->file.data(), cut);
  if (g->mode == 1) {
    g->p->modeResult = 1;
    // The selection works on a request of its own; the rectangle is copied back on OK, and Cancel
    // there cancels the whole import.
    FltRequest q = Fresh(0x24, g->formatId, r->fileName);
    q.pageCount = r->pageCount;
    q.page = r->page;
    if (FltSelectImageDialog(&q, g->ofn.hwndOwner)) {
      std::memcpy(r->rect, q.rect, sizeof r->rect);
      r->flags |= FLT_REQ_NO_DIALOG;
    } else {
      g->result = 0;
      r->error = FLT_ERR_CANCELLED;
    }
    EndFresh(&q);
  } else if (g->mode == 2) {
    g->p->modeResult = 2;
    FltRequest q = Fresh(0, g->formatId, r->fileName);
    // The resample dialog needs an open source, so the file is opened first and stays open until
    // EndFresh.
    if (FltOpenSource(&q)) {
      q.flags = FLT_REQ_NO_DIALOG;
      r->flags |= FLT_REQ_NO_DIALOG;
      if (!FltResampleDialog(&q, g->ofn.hwndOwner)) {
        g->result = 0;
        r->error = FLT_ERR_CANCELLED;
      }
      std::memcpy(r->rect, q.rect, sizeof r->rect);
      r->xResolution = q.xResolution;
      r->yResolution = q.yResolution;
      // Marks the rectangle as the new size chosen here.
      r->flags |= FLT_REQ_KEEP_RECT;
    } else {
      r->error = q.error;
      r->flags |= FLT_REQ_NO_DIALOG;
    }
    EndFresh(&q);
  } else if (g->mode == 3) {
    // No follow-up dialog here: the mode is reported and the caller does the rest.
    g->p->modeResult = 3;
  }
}

}  // namespace

int32_t FltImportProgress(int32_t progress, uint32_t) {
  ImportDialog* g = gDialog;
  // Without a running import dialog there is nothing to cancel or show, so the import goes on.
  if (!g) return 1;
  MSG msg;
  // The messages are looked at without being removed, so other keys and commands keep their place
  // in the queue.
  if ((g->main && PeekMessageA(&msg, g->main, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_ESCAPE) ||
      (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) && msg.wParam == VK_ESCAPE) ||
      (g->page && PeekMessageA(&msg, g->page, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) && LOWORD(msg.wParam) == kCancel)) {
    // The Escape is taken here, so that it does not close the dialog; a
    // waiting Cancel stays queued, and the flag keeps it from closing the
    // dialog when it arrives.
    if (msg.message == WM_KEYDOWN)
      PeekMessageA(&msg, msg.hwnd, WM_KEYDOWN, WM_KEYUP, PM_REMOVE);
    else
      g->cancelled = true;
    return 0;
  }
  // The bar is made at the first report, in the place of a hidden control of the page, and
  // CloseProgress removes it after the preview.
  if (!g->progress && g->page) {
    RECT r;
    GetWindowRect(Item(kProgressPlace), &r);
    MapWindowPoints(nullptr, g->page, (POINT*)&r, 2);
    g->progress = CreateWindowExA(0, PROGRESS_CLASSA, "Position", WS_CHILD | WS_VISIBLE, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, g->page, nullptr, nullptr, nullptr);
    if (g->progress) SendMessageA(g->progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  }
  if (g->progress) SendMessageA(g->progress, PBM_SETPOS, WPARAM(progress), 0);
  return 1;
}

int32_t FltImportDialogRun(FltRequest* r, HWND owner, FltFileDialogParams* p) {
  if (!r || !p) return 0;
  if (!r->settingsFile) r->settingsFile = FltSettingsPath();
  // The object pointer serves one dialog at a time, so a call made while one is open is refused.
  if (gDialog) {
    r->error = FLT_ERR_MEMORY;
    return 0;
  }
  ImportDialog dialog;
  dialog.r = r;
  dialog.p = p;
  dialog.modeCount = (p->flags & 0x1) ? 4 : 3;
  p->request = r;
  Setup(&dialog);
  dialog.ofn.hwndOwner = owner;
  // Must be set before the dialog opens, because its first message already reaches the hook.
  gDialog = &dialog;
  // The page's value field is a number box: its class must exist for the
  // page to be made, whoever runs the dialog (counted, so the program's own
  // registration stays).
  const bool numbox = NumboxRegister() != 0;
  BOOL ok = GetOpenFileNameA(&dialog.ofn);
  if (numbox) NumboxUnregister();
  // OK typed in the name field or a double click confirm as the page's OK does.
  if (ok && dialog.accepted) dialog.result = 1;
  // Cancel overrides a result set earlier by the page's OK.
  if (!ok) dialog.result = 0;
  CloseProgress();
  // Cleared before Close, whose follow-up dialogs run after the page is gone; the hook and the
  // progress callback then find no dialog to touch.
  gDialog = nullptr;
  // May still turn the result to 0 when the follow-up dialog is cancelled, so the result is read
  // after it.
  Close(&dialog);
  std::free(dialog.folder);
  return dialog.result;
}
