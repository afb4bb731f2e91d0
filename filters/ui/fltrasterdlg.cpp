// The raster options dialog: the size, resolution and colour depth of a
// bitmap, for a vector source delivered as a bitmap (mode 1, every depth)
// or before a bitmap export (mode 2, the depths the format declares).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltdlgids.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

// Lets the user edit one set of bitmap options in a modal dialog, or yields the saved set without
// showing it. A Raster on the caller's stack holds the request, the working options and the
// offered depths, and the dialog procedure reaches it through the dialog's user data. StartValues
// fills it from the settings file and the source rectangle, then Init loads the controls. After
// that the change handlers keep options, fields and size estimate in step, and only OK writes the
// settings file.
enum : int {
  kDepth = 165, kSize = 166, kResolution = 270, kWidth = 169, kHeight = 170, kXRes = 174, kYRes = 175,
  kCheck147 = 147, kSame = 178, kCheck268 = 268, kDefaults = 144, kEstimate = 180, kHelp = 60049,
};

constexpr UNIT_KIND kPlain[] = {UNIT_INTEGER, -1};

struct Raster {
  FltRequest* r = nullptr;
  int32_t mode = 2;
  FltRasterOptions v;
  double sourceWidth = 0, sourceHeight = 0;  // inches
  // Depth code for each row of the depth list, in row order. Only the first codeCount entries are
  // filled.
  int32_t codes[6] = {};
  int32_t codeCount = 0;
  bool quiet = false;  // our own changes of the fields
  FltRasterOptions* out = nullptr;
};

void ReadSettings(Raster* s) {
  const char* file = s->r->settingsFile;
  if (!file) return;
  FltRasterOptions& v = s->v;
  auto get = [&](int key, int32_t value) { return FltReadSettingInt(kTxtRasterSection, key, value, file); };
  v.check147 = get(24955, v.check147) ? 1 : 0;
  v.sizePreset = get(24956, v.sizePreset);
  v.sameResolution = get(24957, v.sameResolution) ? 1 : 0;
  v.xResolution = get(24958, (int32_t)v.xResolution);
  v.yResolution = get(24959, (int32_t)v.yResolution);
  v.width = get(24960, v.width);
  v.height = get(24961, v.height);
  v.check268 = get(24962, v.check268) ? 1 : 0;
  v.resolutionPreset = get(24963, v.resolutionPreset);
  v.depth = get(kTxtKeyDepth, v.depth);
  // Values of another version or a hand-edited file stay inside the lists
  // and ranges.
  if (v.depth < 0 || v.depth > 5) v.depth = 0;
  // Size preset 0 follows the source and 4 stands for typed values. For the resolution, typed
  // values are preset 6. These are the numbers FieldChanged stores, so the limits must move with
  // the lists.
  if (v.sizePreset < 0 || v.sizePreset > 4) v.sizePreset = 0;
  if (v.resolutionPreset < 0 || v.resolutionPreset > 6) v.resolutionPreset = 0;
  if (!(v.xResolution >= 60 && v.xResolution <= 600)) v.xResolution = 300;
  if (!(v.yResolution >= 60 && v.yResolution <= 600)) v.yResolution = 300;
}

void WriteSettings(const Raster* s) {
  const char* file = s->r->settingsFile;
  if (!file) return;
  const FltRasterOptions& v = s->v;
  auto put = [&](int key, int32_t value) { FltWriteSettingInt(kTxtRasterSection, key, value, file); };
  put(24955, v.check147);
  put(24956, v.sizePreset);
  put(24957, v.sameResolution);
  put(24958, (int32_t)v.xResolution);
  put(24959, (int32_t)v.yResolution);
  put(24960, v.width);
  put(24961, v.height);
  put(24962, v.check268);
  put(24963, v.resolutionPreset);
  put(kTxtKeyDepth, v.depth);
}

// Translates the selected row into a depth code, because rows and codes differ once Init leaves
// out depths. If only codes 4 and 5 are offered, row 1 means code 5. With no selection the stored
// depth is used.
int32_t SelectedDepth(HWND d, const Raster* s) {
  int at = (int)SendDlgItemMessageA(d, kDepth, CB_GETCURSEL, 0, 0);
  return at >= 0 && at < s->codeCount ? s->codes[at] : s->v.depth;
}

// Copies the options into the fields. While quiet is set, RasterProc drops the fields' change
// notifications. Otherwise filling in a preset could run FieldChanged, which would switch the list
// to typed values.
void Show(HWND d, Raster* s) {
  s->quiet = true;
  NbxSetValue(d, kWidth, s->v.width, UNIT_INTEGER);
  NbxSetValue(d, kHeight, s->v.height, UNIT_INTEGER);
  NbxSetValue(d, kXRes, s->v.xResolution, UNIT_INTEGER);
  NbxSetValue(d, kYRes, s->v.yResolution, UNIT_INTEGER);
  CheckDlgButton(d, kSame, s->v.sameResolution ? BST_CHECKED : BST_UNCHECKED);
  s->quiet = false;
}

void Estimate(HWND d, Raster* s) {
  char number[32], text[96];
  uint64_t bytes = FltRasterEstimate(FltDepthBits(SelectedDepth(d, s)), s->v.width, s->v.height);
  // The formatter is given 32 bits, so a larger estimate is shown as 4294967295 instead of
  // wrapping round to a small number.
  FltFormatThousands((uint32_t)(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes), number, sizeof number);
  std::snprintf(text, sizeof text, "%s %s", number, RtLoadString(kTxtBytes));
  SetDlgItemTextA(d, kEstimate, text);
}

// Derives the pixel size from resolution and inches, dropping fractions: 8.5 inches at 75 gives
// 637.5, stored as 637. Call it after the resolutions are set.
void FollowSource(Raster* s) {
  s->v.width = (int32_t)(s->v.xResolution * s->sourceWidth);
  s->v.height = (int32_t)(s->v.yResolution * s->sourceHeight);
}

void DepthChanged(HWND d, Raster* s) {
  int32_t code = SelectedDepth(d, s);
  HWND check = GetDlgItem(d, kCheck147);
  // For these depths the box is cleared and disabled, but v.check147 is left alone, so the user's
  // choice comes back when another depth is picked.
  if (code == 2 || code == 4 || code == 5) {
    CheckDlgButton(d, kCheck147, BST_UNCHECKED);
    EnableWindow(check, FALSE);
  } else {
    EnableWindow(check, TRUE);
    CheckDlgButton(d, kCheck147, s->v.check147 ? BST_CHECKED : BST_UNCHECKED);
  }
  Estimate(d, s);
}

void SizeChanged(HWND d, Raster* s) {
  s->v.sizePreset = (int32_t)SendDlgItemMessageA(d, kSize, CB_GETCURSEL, 0, 0);
  // Preset 4, or no selection, matches no case and keeps the current width and height.
  switch (s->v.sizePreset) {
    case 0: FollowSource(s); break;
    case 1: s->v.width = 640, s->v.height = 480; break;
    case 2: s->v.width = 800, s->v.height = 600; break;
    case 3: s->v.width = 1024, s->v.height = 768; break;
  }
  Show(d, s);
  Estimate(d, s);
}

void ResolutionChanged(HWND d, Raster* s) {
  s->v.resolutionPreset = (int32_t)SendDlgItemMessageA(d, kResolution, CB_GETCURSEL, 0, 0);
  s->v.sizePreset = (int32_t)SendDlgItemMessageA(d, kSize, CB_GETCURSEL, 0, 0);
  static const double kPresets[6][2] = {{300, 300}, {200, 200}, {150, 150}, {75, 75}, {200, 100}, {100, 100}};
  if (s->v.resolutionPreset >= 0 && s->v.resolutionPreset < 6) {
    s->v.xResolution = kPresets[s->v.resolutionPreset][0];
    s->v.yResolution = kPresets[s->v.resolutionPreset][1];
    // Preset 4 is the one pair with unequal values, 200 by 100, so the link between the two
    // resolutions has to be off for it.
    s->v.sameResolution = s->v.resolutionPreset == 4 ? 0 : 1;
    if (s->v.sizePreset == 0) FollowSource(s);
  }
  Show(d, s);
  Estimate(d, s);
}

void SameClicked(HWND d, Raster* s) {
  s->v.sameResolution = IsDlgButtonChecked(d, kSame) == BST_CHECKED;
  if (s->v.sameResolution) {
    s->v.yResolution = s->v.xResolution;
    // The height depends on the y resolution just changed, so it must be worked out again while
    // the size follows the source.
    if (s->v.sizePreset == 0) FollowSource(s);
  }
  Show(d, s);
  Estimate(d, s);
}

void FieldChanged(HWND d, Raster* s, int id) {
  // Rounds to the nearest whole number, since the casts below would only cut off the fraction.
  double value = std::floor(NbxGetValue(d, id, UNIT_INTEGER) + 0.5);
  if (id == kWidth || id == kHeight) {
    (id == kWidth ? s->v.width : s->v.height) = (int32_t)value;
    s->v.sizePreset = 4;
    SendDlgItemMessageA(d, kSize, CB_SETCURSEL, 4, 0);
  } else {
    (id == kXRes ? s->v.xResolution : s->v.yResolution) = value;
    s->v.resolutionPreset = 6;
    SendDlgItemMessageA(d, kResolution, CB_SETCURSEL, 6, 0);
    if (s->v.sameResolution) (id == kXRes ? s->v.yResolution : s->v.xResolution) = value;
    // Only the side whose resolution changed is recalculated, or both when they are linked. For a
    // source of 10 by 8 inches, typing 150 with the link on gives 1500 by 1200.
    if (s->v.sizePreset == 0) {
      if (id == kXRes || s->v.sameResolution) s->v.width = (int32_t)(s->v.xResolution * s->sourceWidth);
      if (id == kYRes || s->v.sameResolution) s->v.height = (int32_t)(s->v.yResolution * s->sourceHeight);
    }
  }
  Show(d, s);
  Estimate(d, s);
}

void FillList(HWND d, int id, int first, int count) {
  for (int i = 0; i < count; ++i) SendDlgItemMessageA(d, id, CB_ADDSTRING, 0, LPARAM(RtLoadString(first + i)));
}

void Init(HWND d, Raster* s) {
  SetWindowTextA(d, RtLoadString(s->mode == 1 ? kTxtRasterTitleImport : kTxtRasterTitleExport));
  // The 60 to 600 range matches the one ReadSettings enforces, so change both together.
  const struct { int id; double lo, hi, value; } fields[4] = {
      {kWidth, 32, 4800, (double)s->v.width}, {kHeight, 32, 4800, (double)s->v.height},
      {kXRes, 60, 600, s->v.xResolution}, {kYRes, 60, 600, s->v.yResolution}};
  s->quiet = true;
  for (const auto& f : fields) {
    NbxAttach(d, f.id, 16, 0, 0, 0, nullptr);
    NbxSetup(d, f.id, f.lo, f.hi, f.value, kPlain, UNIT_INTEGER, 0.0, 1.0, UNIT_INTEGER);
  }
  s->quiet = false;
  FltFilterRecord rec = {};
  if (!FltGetFormatInfo(s->r->formatId, &rec)) return;
  // The depths the format declares (every one for a rasterised import):
  // the registry's capability flags.
  static const struct { int text, code; uint32_t bit; } kDepths[6] = {
      {24916, 0, FLT_CAN_1BIT}, {24918, 1, FLT_CAN_4BIT}, {24917, 2, FLT_CAN_8BIT},
      {24919, 3, FLT_CAN_8BIT}, {24920, 4, FLT_CAN_24BIT}, {24921, 5, FLT_CAN_24BIT}};
  // Row 0 stays selected when the stored depth is not among those offered. The DepthChanged call
  // at the end of Init then works from the depth in that row.
  int selected = 0;
  for (const auto& k : kDepths) {
    if (s->mode != 1 && !(rec.flags & k.bit)) continue;
    if (k.code == s->v.depth) selected = s->codeCount;
    // The code must be recorded in the same order as the strings are added, because SelectedDepth
    // uses the row number as an index into codes.
    s->codes[s->codeCount++] = k.code;
    SendDlgItemMessageA(d, kDepth, CB_ADDSTRING, 0, LPARAM(RtLoadString(k.text)));
  }
  SendDlgItemMessageA(d, kDepth, CB_SETCURSEL, WPARAM(selected), 0);
  FillList(d, kSize, kTxtSizePresets, 5);
  SendDlgItemMessageA(d, kSize, CB_SETCURSEL, WPARAM(s->v.sizePreset), 0);
  FillList(d, kResolution, kTxtResolutionPresets, 6);
  SendDlgItemMessageA(d, kResolution, CB_ADDSTRING, 0, LPARAM(RtLoadString(24942)));
  SendDlgItemMessageA(d, kResolution, CB_SETCURSEL, WPARAM(s->v.resolutionPreset), 0);
  CheckDlgButton(d, kCheck268, s->v.check268 ? BST_CHECKED : BST_UNCHECKED);
  Show(d, s);
  // Comes last because it reads the depth selection and shows the estimate for the size already
  // loaded.
  DepthChanged(d, s);
}

void Defaults(HWND d, Raster* s) {
  FltRasterOptions v;
  v.sizePreset = 0, v.resolutionPreset = 0, v.check147 = 1, v.sameResolution = 0;
  // This option is carried over, so resetting to defaults does not touch it.
  v.check268 = s->v.check268;
  s->v = v;
  // CB_SETCURSEL does not send CBN_SELCHANGE, so the handlers are called directly below. The lists
  // must be set first, as SizeChanged reads its preset back from the control. Likewise Show must
  // clear the check box before SameClicked reads it.
  SendDlgItemMessageA(d, kDepth, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(d, kSize, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(d, kResolution, CB_SETCURSEL, 0, 0);
  Show(d, s);
  DepthChanged(d, s);
  SizeChanged(d, s);
  SameClicked(d, s);
}

void Ok(HWND d, Raster* s) {
  s->v.width = (int32_t)NbxGetValue(d, kWidth, UNIT_INTEGER);
  s->v.height = (int32_t)NbxGetValue(d, kHeight, UNIT_INTEGER);
  s->v.xResolution = NbxGetValue(d, kXRes, UNIT_INTEGER);
  s->v.yResolution = NbxGetValue(d, kYRes, UNIT_INTEGER);
  s->v.depth = SelectedDepth(d, s);
  s->v.check268 = IsDlgButtonChecked(d, kCheck268) == BST_CHECKED;
  s->v.sizePreset = (int32_t)SendDlgItemMessageA(d, kSize, CB_GETCURSEL, 0, 0);
  s->v.resolutionPreset = (int32_t)SendDlgItemMessageA(d, kResolution, CB_GETCURSEL, 0, 0);
  // A disabled box counts as off, so depths 2, 4 and 5 always store 0 here.
  s->v.check147 = IsWindowEnabled(GetDlgItem(d, kCheck147)) && IsDlgButtonChecked(d, kCheck147) == BST_CHECKED;
  WriteSettings(s);
  if (s->out) *s->out = s->v;
}

INT_PTR CALLBACK RasterProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null until WM_INITDIALOG stores it, and messages that arrive earlier, such as
  // WM_SETFONT, leave through the null test below.
  Raster* s = reinterpret_cast<Raster*>(GetWindowLongPtrA(d, DWLP_USER));
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<Raster*>(lParam);
    SetWindowLongPtrA(d, DWLP_USER, lParam);
    Init(d, s);
    return TRUE;
  }
  if (!s) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if ((id == kWidth || id == kHeight || id == kXRes || id == kYRes) && code >= 15 && code <= 17) {
        if (!s->quiet) FieldChanged(d, s, id);
        return TRUE;
      }
      switch (id) {
        case kDepth: if (code == CBN_SELCHANGE) DepthChanged(d, s); return TRUE;
        case kSize: if (code == CBN_SELCHANGE) SizeChanged(d, s); return TRUE;
        case kResolution: if (code == CBN_SELCHANGE) ResolutionChanged(d, s); return TRUE;
        case kSame: if (code == BN_CLICKED) SameClicked(d, s); return TRUE;
        case kCheck147:
          if (code == BN_CLICKED) s->v.check147 = IsDlgButtonChecked(d, kCheck147) == BST_CHECKED;
          return TRUE;
        case kDefaults: Defaults(d, s); return TRUE;
        case kHelp: FltHelpTopic(d, 36500); return TRUE;
        // Ok has to run before EndDialog because it reads the final values from the controls.
        // Cancel skips it, leaving both the settings file and the caller's options untouched.
        case IDOK: Ok(d, s); EndDialog(d, IDOK); return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: FltDialogHelp(d, message, wParam, lParam, kDlgRaster); return TRUE;
  }
  return FALSE;
}

}  // namespace

// Codes 2 and 3 both mean 8 bits per pixel. An unknown code gives 0, which FltRasterEstimate turns
// into an estimate of 0.
int32_t FltDepthBits(int32_t code) {
  static const int32_t kBits[6] = {1, 4, 8, 8, 24, 32};
  return code >= 0 && code < 6 ? kBits[code] : 0;
}

uint64_t FltRasterEstimate(int32_t bits, int64_t width, int64_t height) {
  if (bits <= 0 || width <= 0 || height <= 0) return 0;
  uint64_t row = ((uint64_t)bits * (uint64_t)width + 3) / 4 * 4;
  // The row length is in bits, so the division by 8 comes at the end: 24 bits at 640 by 480 is
  // 15360 * 480 / 8 = 921600 bytes.
  return row * (uint64_t)height / 8;
}

namespace {

void StartValues(Raster* s) {
  const FltRequest* r = s->r;
  // Rectangle units are 254000 to the inch, so a span of 2540000 is 10 inches. The absolute value
  // accepts corners in either order, and subtracting as double avoids integer overflow.
  s->sourceWidth = std::fabs((double)r->rect[2] - r->rect[0]) / 254000.0;
  s->sourceHeight = std::fabs((double)r->rect[3] - r->rect[1]) / 254000.0;
  // Must precede FollowSource, which needs the resolutions read here. With size preset 0 the saved
  // width and height are then replaced by ones computed for this source.
  ReadSettings(s);
  if (s->v.sizePreset == 0) FollowSource(s);
}

}  // namespace

void FltRasterStartValues(FltRequest* r, FltRasterOptions* out) {
  if (!r || !out) return;
  Raster s;
  s.r = r;
  StartValues(&s);
  *out = s.v;
}

int32_t FltRasterOptionsHook(FltRequest* r, int32_t mode, int32_t show, FltRasterChoice* out) {
  if (!r || !out) return 0;
  FltRasterOptions v;
  if (show) {
    // Cancelling returns 0 before anything is written to out. Without the dialog the saved or
    // default options are used, and mode plays no part.
    if (!FltImportOptionsDialog(r, mode, (HWND)r->owner, &v)) return 0;
  } else {
    FltRasterStartValues(r, &v);
  }
  out->width = v.width;
  out->height = v.height;
  out->xResolution = v.xResolution;
  out->yResolution = v.yResolution;
  out->depth = v.depth;
  out->optionA = v.check147;
  out->optionB = v.check268;
  return 1;
}

int32_t FltImportOptionsDialog(FltRequest* r, int32_t mode, HWND owner, FltRasterOptions* out) {
  if (!r) return 0;
  Raster s;
  s.r = r;
  s.mode = mode;
  s.out = out;
  StartValues(&s);
  // The call is modal, so the local Raster outlives the dialog that points to it. DialogBoxParamA
  // returns -1 on failure, which is reported as 0 just like Cancel.
  INT_PTR answer = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kDlgRaster), owner, RasterProc, (LPARAM)&s);
  return answer == IDOK ? 1 : 0;
}
