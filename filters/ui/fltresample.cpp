// The resample dialog (import mode 2): the open source's size and
// resolution, and the smaller picture the user asks for, by percentage, by
// size in a unit or by resolution.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltdlgids.h"
#include "filters/ui/fltimport.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

enum : int {
  kPctW = 108, kPctH = 116, kNewW = 125, kNewH = 127, kResX = 138, kResY = 140, kUnit = 129, kKeep = 135,
  kSame = 142, kName = 123, kSourceBytes = 134, kNewBytes = 122, kSourceW = 120, kSourceH = 119,
  kSourceResX = 136, kSourceResY = 133, kHelp = 60049,
};
constexpr UNIT_KIND kNumber[] = {UNIT_NUMBER, -1};
// The unit list's entries and their kinds.
constexpr UNIT_KIND kUnitOfEntry[9] = {1, 2, 3, 4, 5, 6, 12, 13, 9};

// The state of one dialog run. Sizes are kept in pixels whatever unit is shown, and Width and
// Height keep each percentage in step with its pixel size; the unit matters only when fields are
// read or filled.
struct Resample {
  FltRequest* r = nullptr;
  double sourceW = 0, sourceH = 0;  // pixels
  int32_t sourceResX = 300, sourceResY = 300;  // dots per inch
  double newW = 0, newH = 0;  // pixels
  double pctW = 100, pctH = 100;
  double resX = 300, resY = 300;
  UNIT_KIND unit = UNIT_PIXEL;
  bool keep = true, same = true;
  // Set while ShowAll fills the fields, so that ResampleProc ignores change notifications arriving
  // meanwhile instead of recomputing from them.
  bool quiet = false;
};

// Turns dots per inch into dots per kilometre, since 1,000,000 / 25.4 is 39370.0787: 300 becomes
// about 11,811,024. The request keeps its resolutions in this measure, and Dpi converts back.
double PerInternal(double dpi) { return dpi * 39370.0787; }
// Both conversions use the source's resolution, not the one typed into the dialog, so changing the
// new resolution does not alter the sizes shown.
double ToUnit(const Resample* s, double pixels, bool horizontal) {
  return UnitConvert(s->unit, UNIT_PIXEL, PerInternal(horizontal ? s->sourceResX : s->sourceResY), pixels);
}
double FromUnit(const Resample* s, double value, bool horizontal) {
  return UnitConvert(UNIT_PIXEL, s->unit, PerInternal(horizontal ? s->sourceResX : s->sourceResY), value);
}

void Bytes(HWND d, int id, const Resample* s, double w, double h) {
  char number[32], text[96];
  uint64_t b = FltPictureBytes(s->r->bitsPerPixel, (int64_t)std::floor(w + 0.5), (int64_t)std::floor(h + 0.5));
  // The formatter takes 32 bits, so a larger size is shown as the highest 32-bit value instead of
  // wrapping to a small one.
  FltFormatThousands((uint32_t)(b > 0xFFFFFFFFu ? 0xFFFFFFFFu : b), number, sizeof number);
  std::snprintf(text, sizeof text, "%s %s", number, RtLoadString(kTxtBytes));
  SetDlgItemTextA(d, id, text);
}

// Refills every field from the state, including the one just edited, so rounding and linked values
// become visible at once. The source size is rewritten too because it follows the chosen unit.
void ShowAll(HWND d, Resample* s) {
  s->quiet = true;
  NbxSetValue(d, kPctW, s->pctW, UNIT_NUMBER);
  NbxSetValue(d, kPctH, s->pctH, UNIT_NUMBER);
  NbxSetValue(d, kNewW, ToUnit(s, s->newW, true), UNIT_NUMBER);
  NbxSetValue(d, kNewH, ToUnit(s, s->newH, false), UNIT_NUMBER);
  NbxSetValue(d, kResX, s->resX, UNIT_NUMBER);
  NbxSetValue(d, kResY, s->resY, UNIT_NUMBER);
  s->quiet = false;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ToUnit(s, s->sourceW, true));
  SetDlgItemTextA(d, kSourceW, text);
  std::snprintf(text, sizeof text, "%.2f", ToUnit(s, s->sourceH, false));
  SetDlgItemTextA(d, kSourceH, text);
  Bytes(d, kNewBytes, s, s->newW, s->newH);
}

// Limits the new size to between 5 and 100 percent of the source, like the percentage fields. The
// limits are in the shown unit, so they must be set again when it changes; a source 2000 pixels
// wide gives 100 to 2000 in pixels.
void Ranges(HWND d, Resample* s) {
  NbxSetup(d, kNewW, ToUnit(s, s->sourceW * 0.05, true), ToUnit(s, s->sourceW, true), ToUnit(s, s->newW, true),
           kNumber, UNIT_NUMBER, 0.0, 0.0, UNIT_NUMBER);
  NbxSetup(d, kNewH, ToUnit(s, s->sourceH * 0.05, false), ToUnit(s, s->sourceH, false),
           ToUnit(s, s->newH, false), kNumber, UNIT_NUMBER, 0.0, 0.0, UNIT_NUMBER);
}

// With a 2000 by 1000 source, 50 percent sets the new width to 1000 and, while the proportions are
// kept, the new height to 500. Height does the same starting from the other side.
void Width(Resample* s, double pct) {
  s->pctW = pct;
  s->newW = pct * 0.01 * s->sourceW;
  if (s->keep) {
    s->pctH = pct;
    s->newH = pct * 0.01 * s->sourceH;
  }
}

void Height(Resample* s, double pct) {
  s->pctH = pct;
  s->newH = pct * 0.01 * s->sourceH;
  if (s->keep) {
    s->pctW = pct;
    s->newW = pct * 0.01 * s->sourceW;
  }
}

// A typed size is first turned into a percentage of the source, so Width and Height do all the
// linking: 500 pixels of 2000 become 25 percent. An empty source side counts as 100 percent, which
// avoids a division by zero.
void Changed(HWND d, Resample* s, int id) {
  const double v = NbxGetValue(d, id, UNIT_NUMBER);
  switch (id) {
    case kPctW: Width(s, v); break;
    case kPctH: Height(s, v); break;
    case kNewW: Width(s, s->sourceW > 0 ? FromUnit(s, v, true) * 100.0 / s->sourceW : 100); break;
    case kNewH: Height(s, s->sourceH > 0 ? FromUnit(s, v, false) * 100.0 / s->sourceH : 100); break;
    case kResX:
    case kResY: {
      // Resolutions are held as whole dots per inch. They leave the pixel size alone.
      const double whole = std::floor(v + 0.5);
      (id == kResX ? s->resX : s->resY) = whole;
      if (s->same) (id == kResX ? s->resY : s->resX) = whole;
      break;
    }
  }
  ShowAll(d, s);
}

void Init(HWND d, Resample* s) {
  for (int id : {kPctW, kPctH, kNewW, kNewH, kResX, kResY})
    NbxAttach(d, id, id == kNewW || id == kNewH ? 176 : 16, 0, 0, 0, nullptr);
  const UNIT_KIND* units = UnitGetKindList(2);
  if (units) UnitFillControl(d, kUnit, units, 9);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the state keeps its initial UNIT_PIXEL until the user
  // picks an entry.
  SendDlgItemMessageA(d, kUnit, CB_SETCURSEL, 5, 0);
  NbxSetup(d, kPctW, 5, 100, 100, kNumber, UNIT_NUMBER, 0.0, 1.0, UNIT_NUMBER);
  NbxSetup(d, kPctH, 5, 100, 100, kNumber, UNIT_NUMBER, 0.0, 1.0, UNIT_NUMBER);
  // The source's resolution is the upper limit, so the dialog only offers to lower it.
  NbxSetup(d, kResX, 0, s->sourceResX, s->resX, kNumber, UNIT_NUMBER, 0.0, 1.0, UNIT_NUMBER);
  NbxSetup(d, kResY, 0, s->sourceResY, s->resY, kNumber, UNIT_NUMBER, 0.0, 1.0, UNIT_NUMBER);
  Ranges(d, s);
  CheckDlgButton(d, kKeep, BST_CHECKED);
  CheckDlgButton(d, kSame, BST_CHECKED);
  char name[64];
  FltShortenPath(s->r->fileName, name, sizeof name, 30);
  SetDlgItemTextA(d, kName, name);
  char text[32];
  std::snprintf(text, sizeof text, "%d", s->sourceResX);
  SetDlgItemTextA(d, kSourceResX, text);
  std::snprintf(text, sizeof text, "%d", s->sourceResY);
  SetDlgItemTextA(d, kSourceResY, text);
  Bytes(d, kSourceBytes, s, s->sourceW, s->sourceH);
  ShowAll(d, s);
}

void Ok(Resample* s) {
  FltRequest* r = s->r;
  // These two elements hold the last column and row, not the size. Subtracting 0.5 and truncating
  // equals rounding and taking one off: 1000 gives 999, and so does 999.6. The first two elements
  // are left as they were.
  r->rect[2] = (int32_t)(s->newW - 0.5);
  r->rect[3] = (int32_t)(s->newH - 0.5);
  // From dots per inch back to dots per kilometre, rounded: 300 gives 11811024.
  r->xResolution = (int32_t)(s->resX * 1000000.0 * (1 / 25.4) + 0.5);
  r->yResolution = (int32_t)(s->resY * 1000000.0 * (1 / 25.4) + 0.5);
}

INT_PTR CALLBACK ResampleProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  Resample* s = reinterpret_cast<Resample*>(GetWindowLongPtrA(d, DWLP_USER));
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<Resample*>(lParam);
    SetWindowLongPtrA(d, DWLP_USER, lParam);
    Init(d, s);
    return TRUE;
  }
  if (!s) return FALSE;
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == kPctW || id == kPctH || id == kNewW || id == kNewH || id == kResX || id == kResY) && code >= 15 &&
        code <= 17) {
      if (!s->quiet) Changed(d, s, id);
      return TRUE;
    }
    switch (id) {
      case kUnit:
        if (code == CBN_SELCHANGE) {
          int at = (int)SendDlgItemMessageA(d, kUnit, CB_GETCURSEL, 0, 0);
          if (at >= 0 && at < 9) s->unit = kUnitOfEntry[at];
          // The pixel size stays the same; only the limits and the displayed numbers move to the
          // new unit.
          Ranges(d, s);
          ShowAll(d, s);
        }
        return TRUE;
      case kKeep:
        s->keep = IsDlgButtonChecked(d, kKeep) == BST_CHECKED;
        // Linking the sides again takes the width's percentage for both, so 50 by 80 percent
        // becomes 50 by 50.
        if (s->keep) Width(s, s->pctW);
        ShowAll(d, s);
        return TRUE;
      case kSame:
        s->same = IsDlgButtonChecked(d, kSame) == BST_CHECKED;
        // The horizontal resolution wins when the two are linked again.
        if (s->same) s->resY = s->resX;
        ShowAll(d, s);
        return TRUE;
      case kHelp: FltHelpTopic(d, 36300); return TRUE;
      case IDOK: Ok(s); EndDialog(d, IDOK); return TRUE;
      case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
    }
    return FALSE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) {
    FltDialogHelp(d, message, wParam, lParam, kDlgResample);
    return TRUE;
  }
  return FALSE;
}

// The inverse of PerInternal, rounded to whole dots: 11811024 gives 300.
int32_t Dpi(int32_t resolution) {
  int32_t dpi = (int32_t)(resolution * 25.4 * 1e-6 + 0.5);
  // A source without a resolution is taken at 300 dots per inch.
  return dpi < 10 ? 300 : dpi;
}

}  // namespace

// Returns 1 only when the user confirms; a null request, a cancel or a dialog that cannot be
// created gives 0. The request is written only by Ok, so cancelling leaves it untouched. The state
// can live on the stack because the dialog is modal.
int32_t FltResampleDialog(FltRequest* r, HWND owner) {
  if (!r) return 0;
  Resample s;
  s.r = r;
  s.sourceW = s.newW = r->width;
  s.sourceH = s.newH = r->height;
  s.sourceResX = Dpi(r->xResolution);
  s.sourceResY = Dpi(r->yResolution);
  s.resX = s.sourceResX;
  s.resY = s.sourceResY;
  return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kDlgResample), owner, ResampleProc, (LPARAM)&s) ==
                 IDOK
             ? 1
             : 0;
}
