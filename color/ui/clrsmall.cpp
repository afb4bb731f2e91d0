// Small services of the colour user interface: the rollup paint-area size,
// two remembered colours, colours spread into integer fields, rectangle
// conversion, combo boxes filled from resource texts and a light-grey
// brush.
#include <cstring>

#include "color/ui/clrui.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"

namespace {

// Two slots, kept for the life of the process and empty until set. Any slot number but 0 and 1 is
// ignored, and a read then leaves the caller's record unchanged.
ColourRecord g_stored[2];

}  // namespace

void PaintAreaRollupSize(int* width, int* height) {
  *width = 74;
  *height = 72;
}

void ClrUiGetStoredColour(int slot, ColourRecord* out) {
  if (slot == 0 || slot == 1) *out = g_stored[slot];
}

void ClrUiSetStoredColour(int slot, const ColourRecord* colour) {
  if (slot == 0 || slot == 1) g_stored[slot] = *colour;
}

void ClrUiColourToFields(ClrUiFieldRecord* record, const ColourRecord* colour) {
  int model = record->model;
  ColourRecord c{};
  // A spot colour has no channels to show, so its CMYK equivalent is spread over the fields.
  int target = model == CLR_MODEL_SPOT ? CLR_MODEL_CMYK : model;
  ClrCtlConvert(record->context, &c, target, colour);
  int32_t* f = record->fields;
  switch (model) {
    case CLR_MODEL_SPOT:
    case CLR_MODEL_CMYK:
    case CLR_MODEL_CMYK255:
      f[0] = c.c[0]; f[1] = c.c[1]; f[2] = c.c[2]; f[3] = c.c[3];
      break;
    case CLR_MODEL_CMY:
    case CLR_MODEL_YIQ:
      f[0] = c.c[0]; f[1] = c.c[1]; f[2] = c.c[2]; f[3] = 0;
      break;
    case CLR_MODEL_RGB:
      // RGB bytes are taken in reverse order: c[2] goes to the first field and c[0] to the third.
      f[0] = c.c[2]; f[1] = c.c[1]; f[2] = c.c[0]; f[3] = 0;
      break;
    case CLR_MODEL_HSB:
    case CLR_MODEL_HLS:
      // The first component needs 16 bits and fills bytes 0 and 1, so the other two start at byte
      // 2.
      f[0] = ClrGetShort(&c, 0); f[1] = c.c[2]; f[2] = c.c[3]; f[3] = 0;
      break;
    case CLR_MODEL_GREY:
      // Grey goes into the fourth field, the one that takes the fourth CMYK channel.
      f[0] = 0; f[1] = 0; f[2] = 0; f[3] = c.c[0];
      break;
    case CLR_MODEL_PROFILE:
      // The second and third bytes are signed: a stored 246 becomes -10.
      f[0] = c.c[0]; f[1] = int8_t(c.c[1]); f[2] = int8_t(c.c[2]); f[3] = 0;
      break;
    case CLR_MODEL_REGISTRATION:
      f[0] = f[1] = f[2] = f[3] = 100;
      break;
    default:
      break;
  }
}

void ClrUiConvertForRecord(ClrUiFieldRecord* record, ColourRecord* out, const ColourRecord* colour) {
  ClrCtlConvert(record->context, out, record->conversionModel, colour);
}

void ClrUiRectToClient(RECT* rect, HWND window) {
  POINT p[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  ScreenToClient(window, &p[0]);
  ScreenToClient(window, &p[1]);
  *rect = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

int CtlAddResString(HWND combo, int text) {
  // A missing text is added as an empty line, so the combo still gets one item per resource
  // number.
  LPCSTR s = RtLoadString(UINT(text));
  return int(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s ? s : "")));
}

// Returns the index of the selected item or, when selected lies outside the range, of the last
// item added. A missing combo or an empty range gives 0.
int CtlFillComboRange(HWND dialog, int id, int first, int last, int selected) {
  HWND combo = GetDlgItem(dialog, id);
  if (!combo) return 0;
  int added = 0, chosen = -1;
  bool any = false;
  for (int t = first; t <= last; ++t) {
    added = CtlAddResString(combo, t);
    if (t == selected) {
      chosen = int(SendMessageA(combo, CB_SETCURSEL, WPARAM(added), 0));
      any = true;
    }
  }
  return any ? chosen : added;
}

int CtlFindComboText(HWND dialog, int id, int first, int last) {
  HWND combo = GetDlgItem(dialog, id);
  if (!combo) return 0;
  int selection = int(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (selection < 0) return 0;
  int length = int(SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(selection), 0));
  // The buffer holds 39 characters and the terminator. A longer item is refused before
  // CB_GETLBTEXT, which takes no buffer size and would write past the end.
  if (length < 0 || length > 39) return 0;
  char item[40] = "";
  SendMessageA(combo, CB_GETLBTEXT, WPARAM(selection), reinterpret_cast<LPARAM>(item));
  // Matching by text and not by index also works when the combo sorts its items. Of two equal
  // texts the lower number wins.
  for (int t = first; t <= last; ++t) {
    LPCSTR s = RtLoadString(UINT(t));
    if (s && std::strcmp(s, item) == 0) return t;
  }
  return 0;
}

// Makes a new brush on every call, so the caller has to delete it.
HBRUSH ClrUiGreyBrush() { return CreateSolidBrush(RGB(192, 192, 192)); }
