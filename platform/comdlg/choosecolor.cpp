// The colour dialog: basic and custom colour boxes painted by the dialog,
// and, opened in full, the colour being made with its hue / saturation /
// luminance and red / green / blue fields.
#include <cstring>

#include "platform/comdlg/cdpriv.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/uidraw.h"

namespace {

using comdlg::SetError;

// Runs a modal colour picker around one ColorDialog record, which lives on ChooseColorA's stack
// and hangs on the window as a property from WM_INITDIALOG until WM_NCDESTROY. Between those two
// messages a caller's hook sees each message first and can take it. Clicks, typed fields and the
// set-colour message all end in `current`, and the fields, the sample and the box frames are then
// redrawn from the record. The caller's colour and custom colours are written only when Finish
// accepts OK; Cancel writes neither.
constexpr const char* kStateProp = "comdlg.color";
constexpr int kColumns = 8;
constexpr int kBasicRows = 6;
constexpr int kCustomRows = 2;
constexpr int kCustomCount = 16;
// The dialog's width, in dialog units, when it is not opened in full.
constexpr int kCompactWidth = 152;

// The basic colours, row by row (red, green, blue).
constexpr DWORD kBasic[kColumns * kBasicRows] = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x404040, 0xFFFFFF,
};

// The table holds red in the high byte, a COLORREF in the low one, so the bytes change places:
// 0x0080FF becomes RGB(0, 128, 255), which is 0xFF8000.
COLORREF Basic(int i) {
  DWORD v = kBasic[i];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

const int kFullIds[] = {COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_CURRENT, COLOR_ADD};

struct ColorDialog {
  CHOOSECOLORA* cc = nullptr;
  HWND dialog = nullptr;
  COLORREF current = 0;
  // A working copy: Init fills it and only Finish writes it back.
  COLORREF custom[kCustomCount] = {};
  int basic = -1;       // the chosen basic box
  int customAt = 0;     // the custom box "Add" fills
  // Decides whether customAt or `basic` gets the black frame. customAt still names the box for Add
  // while this is false.
  bool customChosen = false;
  bool full = false;
  bool updating = false;  // the fields are being set by the dialog itself
  UINT okMessage = 0, helpMessage = 0, setRgbMessage = 0;
};

ColorDialog* State(HWND dialog) { return static_cast<ColorDialog*>(GetPropA(dialog, kStateProp)); }

bool Hooked(const ColorDialog* d) { return (d->cc->Flags & CC_ENABLEHOOK) && d->cc->lpfnHook; }

// ---------------------------------------------------------------------------
// Hue, saturation and luminance on the 0-240 scale (hue 0-239).

constexpr int kHls = 240;

// Lightness is the rounded mean of the largest and smallest channel; saturation is their distance
// relative to the widest one possible at that lightness. Pure red gives hue 0, saturation 240,
// luminance 120.
void ToHls(COLORREF c, int* h, int* s, int* l) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  *l = ((mx + mn) * kHls + 255) / (2 * 255);
  // Leaving here also keeps the divisions below from a zero delta, and from a zero sum when the
  // colour is black.
  if (mx == mn) {
    *s = 0;
    *h = kHls * 2 / 3;  // grey: no hue of its own
    return;
  }
  const int delta = mx - mn;
  if (*l <= kHls / 2)
    *s = (delta * kHls + (mx + mn) / 2) / (mx + mn);
  else
    *s = (delta * kHls + (2 * 255 - mx - mn) / 2) / (2 * 255 - mx - mn);
  // Counted in sixths of the circle from red: 0 is red, 2 green, 4 blue. Between red and blue it
  // goes negative: RGB(255, 0, 128) gives about -0.5, so -20 on the scale, which wraps to 220.
  double hue;
  if (r == mx)
    hue = double(g - b) / delta;
  else if (g == mx)
    hue = 2.0 + double(b - r) / delta;
  else
    hue = 4.0 + double(r - g) / delta;
  int hv = int(hue * kHls / 6.0 + (hue >= 0 ? 0.5 : -0.5));
  if (hv < 0) hv += kHls;
  if (hv >= kHls) hv -= kHls;
  *h = hv;
}

// One channel's level around the hue circle: it climbs from m1 to m2 over 0-40, stays at m2 until
// 120, falls back by 160 and rests at m1. The callers shift the hue by up to 80 either way, hence
// the wrap at both ends.
double HueToValue(double m1, double m2, double hue) {
  if (hue < 0) hue += kHls;
  if (hue > kHls) hue -= kHls;
  if (hue < kHls / 6.0) return m1 + (m2 - m1) * hue / (kHls / 6.0);
  if (hue < kHls / 2.0) return m2;
  if (hue < kHls * 2 / 3.0) return m1 + (m2 - m1) * (kHls * 2 / 3.0 - hue) / (kHls / 6.0);
  return m1;
}

// The inverse of ToHls, up to rounding. Each channel reads the same curve a third of the circle
// apart: for 0, 240, 120 the bounds are m1 = 0 and m2 = 1, red reads at 80 and gets 255, green at
// 0 and blue at 160 get 0.
COLORREF FromHls(int h, int s, int l) {
  const double L = double(l) / kHls, S = double(s) / kHls;
  if (s == 0) {
    const int v = int(L * 255 + 0.5);
    return RGB(v, v, v);
  }
  const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
  const double m1 = 2 * L - m2;
  auto channel = [&](double hue) {
    int v = int(HueToValue(m1, m2, hue) * 255 + 0.5);
    return v < 0 ? 0 : v > 255 ? 255 : v;
  };
  return RGB(channel(h + kHls / 3.0), channel(h), channel(h - kHls / 3.0));
}

// ---------------------------------------------------------------------------
// Boxes

// The box of a basic (custom) colour in the dialog's client pixels.
RECT BoxRect(HWND dialog, bool custom, int index) {
  // These areas are in dialog units and must match the space the template leaves free. Paint and
  // Click both take their boxes from here, so what is drawn and what is hit stay together.
  RECT area = custom ? RECT{6, 110, 146, 142} : RECT{6, 14, 146, 98};
  MapDialogRect(dialog, &area);
  const int rows = custom ? kCustomRows : kBasicRows;
  const int col = index % kColumns, row = index / kColumns;
  const int w = (area.right - area.left) / kColumns, h = (area.bottom - area.top) / rows;
  // The inset of 2 pixels leaves room inside the cell for the frame PaintBox draws around a chosen
  // box. Index 10 lands in column 2, row 1.
  RECT r = {area.left + col * w + 2, area.top + row * h + 2, area.left + (col + 1) * w - 2,
            area.top + (row + 1) * h - 2};
  return r;
}

void PaintBox(HDC dc, const RECT& r, COLORREF color, bool chosen) {
  RECT edge = r;
  if (chosen) {
    RECT outer = {r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &outer, black);
    DeleteObject(black);
  }
  // BF_ADJUST shrinks `edge` to the inside of the border, so the fill does not cover it.
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HBRUSH fill = CreateSolidBrush(color);
  FillRect(dc, &edge, fill);
  DeleteObject(fill);
}

void Paint(ColorDialog* d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(d->dialog, &ps);
  for (int i = 0; i < kColumns * kBasicRows; ++i)
    PaintBox(dc, BoxRect(d->dialog, false, i), Basic(i), !d->customChosen && d->basic == i);
  for (int i = 0; i < kCustomCount; ++i)
    PaintBox(dc, BoxRect(d->dialog, true, i), d->custom[i], d->customChosen && d->customAt == i);
  EndPaint(d->dialog, &ps);
}

void InvalidateBoxes(ColorDialog* d) {
  // The background must be erased too: the old black frame lies outside its box, and painting the
  // box again would not remove it.
  InvalidateRect(d->dialog, nullptr, TRUE);
  if (HWND sample = GetDlgItem(d->dialog, COLOR_CURRENT)) InvalidateRect(sample, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// The fields

void ShowFields(ColorDialog* d, bool rgb, bool hls) {
  // Setting a field's text sends EN_CHANGE at once. Without this flag FieldChanged would recompute
  // `current` from fields only partly filled in.
  d->updating = true;
  if (rgb) {
    SetDlgItemInt(d->dialog, COLOR_RED, GetRValue(d->current), FALSE);
    SetDlgItemInt(d->dialog, COLOR_GREEN, GetGValue(d->current), FALSE);
    SetDlgItemInt(d->dialog, COLOR_BLUE, GetBValue(d->current), FALSE);
  }
  if (hls) {
    int h, s, l;
    ToHls(d->current, &h, &s, &l);
    SetDlgItemInt(d->dialog, COLOR_HUE, UINT(h), FALSE);
    SetDlgItemInt(d->dialog, COLOR_SAT, UINT(s), FALSE);
    SetDlgItemInt(d->dialog, COLOR_LUM, UINT(l), FALSE);
  }
  d->updating = false;
}

// Leaves customChosen alone, so a caller that changes the kind of box sets it itself. A colour not
// in the table leaves `basic` at -1.
void Choose(ColorDialog* d, COLORREF color) {
  d->current = color & 0xFFFFFF;
  d->basic = -1;
  for (int i = 0; i < kColumns * kBasicRows; ++i)
    if (Basic(i) == d->current) d->basic = i;
  ShowFields(d, true, true);
  InvalidateBoxes(d);
}

// An empty or unreadable field counts as 0 and a number too large is cut to `top`: 300 in a colour
// field reads as 255. The typed text itself stays.
int Field(HWND dialog, int id, int top) {
  BOOL ok = FALSE;
  int v = int(GetDlgItemInt(dialog, id, &ok, FALSE));
  if (!ok) v = 0;
  return v < 0 ? 0 : v > top ? top : v;
}

// Rewrites only the other group of fields, so the digits being typed are not replaced. With
// saturation 0, for example, a typed hue of 100 makes a grey, which ToHls would turn back into
// 160.
void FieldChanged(ColorDialog* d, int id) {
  if (d->updating) return;
  if (id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) {
    d->current = RGB(Field(d->dialog, COLOR_RED, 255), Field(d->dialog, COLOR_GREEN, 255),
                     Field(d->dialog, COLOR_BLUE, 255));
    ShowFields(d, false, true);
  } else {
    d->current = FromHls(Field(d->dialog, COLOR_HUE, kHls - 1), Field(d->dialog, COLOR_SAT, kHls),
                         Field(d->dialog, COLOR_LUM, kHls));
    ShowFields(d, true, false);
  }
  d->basic = -1;
  InvalidateBoxes(d);
}

// Enables or disables the right half and narrows the window when not full. It never widens it;
// Expand does that before calling here.
void SetFull(ColorDialog* d, bool full) {
  d->full = full;
  for (int id : kFullIds)
    if (HWND c = GetDlgItem(d->dialog, id)) EnableWindow(c, full);
  if (HWND mix = GetDlgItem(d->dialog, COLOR_MIX))
    EnableWindow(mix, !full && !(d->cc->Flags & CC_PREVENTFULLOPEN));
  if (!full) {
    // The right half stays outside the narrower window.
    RECT compact = {0, 0, kCompactWidth, 0}, client, outer;
    MapDialogRect(d->dialog, &compact);
    GetClientRect(d->dialog, &client);
    GetWindowRect(d->dialog, &outer);
    // Borders are the window's width less the client's; adding them makes the client area, not the
    // whole window, the wanted width.
    const int frame = (outer.right - outer.left) - client.right;
    SetWindowPos(d->dialog, nullptr, 0, 0, compact.right + frame, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Expand(ColorDialog* d) {
  if (d->full || (d->cc->Flags & CC_PREVENTFULLOPEN)) return;
  RECT full = {0, 0, 300, 0}, client, outer;
  MapDialogRect(d->dialog, &full);
  GetClientRect(d->dialog, &client);
  GetWindowRect(d->dialog, &outer);
  const int frame = (outer.right - outer.left) - client.right;
  SetWindowPos(d->dialog, nullptr, 0, 0, full.right + frame, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Must come before SetFocus, since a disabled field cannot take the focus.
  SetFull(d, true);
  SetFocus(GetDlgItem(d->dialog, COLOR_HUE));
}

// Runs before the hook gets WM_INITDIALOG, so the hook finds the controls filled in. Registering
// the same message names gives the hook and the owner the same numbers.
void Init(ColorDialog* d) {
  CHOOSECOLORA* cc = d->cc;
  d->okMessage = RegisterWindowMessageA(COLOROKSTRINGA);
  d->helpMessage = RegisterWindowMessageA(HELPMSGSTRINGA);
  d->setRgbMessage = RegisterWindowMessageA(SETRGBSTRINGA);
  for (int i = 0; i < kCustomCount; ++i) d->custom[i] = cc->lpCustColors ? cc->lpCustColors[i] & 0xFFFFFF : RGB(255, 255, 255);
  if (HWND help = GetDlgItem(d->dialog, psh15)) ShowWindow(help, (cc->Flags & CC_SHOWHELP) ? SW_SHOWNA : SW_HIDE);
  SetFull(d, cc->Flags & CC_FULLOPEN);
  // Without CC_RGBINIT the dialog starts on black.
  Choose(d, (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0));
}

void Click(ColorDialog* d, POINT p) {
  for (int i = 0; i < kColumns * kBasicRows; ++i) {
    RECT r = BoxRect(d->dialog, false, i);
    if (PtInRect(&r, p)) {
      Choose(d, Basic(i));
      // Choose has already invalidated the boxes, but the frame also depends on this flag, so they
      // are invalidated again after it changes.
      d->customChosen = false;
      InvalidateBoxes(d);
      return;
    }
  }
  for (int i = 0; i < kCustomCount; ++i) {
    RECT r = BoxRect(d->dialog, true, i);
    if (PtInRect(&r, p)) {
      // Clicking a custom box also makes it the one Add overwrites next.
      d->customAt = i;
      d->customChosen = true;
      Choose(d, d->custom[i]);
      return;
    }
  }
}

// A nonzero answer from the hook to the OK message keeps the dialog open. The 1 passed to
// EndDialog is what ChooseColorA reports as TRUE.
void Finish(ColorDialog* d) {
  if (Hooked(d)) {
    SetWindowLongPtrA(d->dialog, DWLP_MSGRESULT, 0);
    if (d->cc->lpfnHook(d->dialog, d->okMessage, 0, LPARAM(d->cc))) return;
  }
  d->cc->rgbResult = d->current;
  if (d->cc->lpCustColors) std::memcpy(d->cc->lpCustColors, d->custom, sizeof d->custom);
  EndDialog(d->dialog, 1);
}

INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ColorDialog* d = State(dialog);
  if (message == WM_INITDIALOG) {
    d = reinterpret_cast<ColorDialog*>(lParam);
    d->dialog = dialog;
    SetPropA(dialog, kStateProp, d);
    Init(d);
    INT_PTR focus = TRUE;
    // The hook gets the caller's record in lParam, not the ColorDialog. An answer of 0 means it
    // has placed the focus itself; the FALSE returned below keeps the dialog manager from moving
    // it.
    if (Hooked(d)) focus = INT_PTR(d->cc->lpfnHook(dialog, WM_INITDIALOG, wParam, LPARAM(d->cc)));
    // The focus starts on OK, so that Enter takes the colour shown.
    if (focus) SetFocus(GetDlgItem(dialog, IDOK));
    return FALSE;
  }
  // Messages can arrive before WM_INITDIALOG has stored the record.
  if (!d) return FALSE;
  if (message == WM_NCDESTROY) {
    RemovePropA(dialog, kStateProp);
    return FALSE;
  }
  if (Hooked(d)) {
    if (UINT_PTR handled = d->cc->lpfnHook(dialog, message, wParam, lParam)) return INT_PTR(handled);
  }
  // A failed registration leaves 0, which would otherwise match WM_NULL.
  if (message == d->setRgbMessage && message != 0) {
    Choose(d, COLORREF(lParam));
    return TRUE;
  }
  switch (message) {
    case WM_PAINT:
      Paint(d);
      return TRUE;
    case WM_LBUTTONDOWN: {
      // The casts through short keep negative coordinates negative.
      POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      Click(d, p);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (wParam != COLOR_CURRENT || !di) return FALSE;
      RECT r = di->rcItem;
      DrawEdge(di->hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      HBRUSH fill = CreateSolidBrush(d->current);
      FillRect(di->hDC, &r, fill);
      DeleteObject(fill);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          Finish(d);
          return TRUE;
        case IDCANCEL:
          // Clears any code set while the dialog was up, so a Cancel reads as 0.
          SetError(0);
          EndDialog(dialog, 0);
          return TRUE;
        case COLOR_MIX:
          Expand(d);
          return TRUE;
        case COLOR_ADD:
          d->custom[d->customAt] = d->current;
          // After box 15 the next Add goes back to box 0.
          d->customAt = (d->customAt + 1) % kCustomCount;
          d->customChosen = false;
          InvalidateBoxes(d);
          return TRUE;
        case psh15:
          if (d->cc->hwndOwner) SendMessageA(d->cc->hwndOwner, d->helpMessage, WPARAM(dialog), LPARAM(d->cc));
          return TRUE;
        case COLOR_HUE:
        case COLOR_SAT:
        case COLOR_LUM:
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
          if (code == EN_CHANGE) FieldChanged(d, id);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace

// Checks the record, finds the template and runs the dialog to its end, so the local `d` outlives
// the window using it. A FALSE carries an error code except after Cancel, when the code is 0.
BOOL ChooseColorA(LPCHOOSECOLORA cc) {
  SetError(0);
  if (!cc) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cc->lStructSize != sizeof(CHOOSECOLORA)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cc->Flags & CC_ENABLEHOOK) && !cc->lpfnHook) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  const bool byName = cc->Flags & CC_ENABLETEMPLATE, byHandle = cc->Flags & CC_ENABLETEMPLATEHANDLE;
  HINSTANCE instance = (byName || byHandle) ? reinterpret_cast<HINSTANCE>(cc->hInstance) : CommDlgTemplateModule();
  const void* tpl = comdlg::FindTemplate(byName, byHandle, reinterpret_cast<HINSTANCE>(cc->hInstance),
                                         cc->lpTemplateName, CHOOSECOLORORD);
  // FindTemplate has already set the error code.
  if (!tpl) return FALSE;
  ColorDialog d;
  d.cc = cc;
  INT_PTR result = DialogBoxIndirectParamA(instance, tpl, cc->hwndOwner, ColorDialogProc, LPARAM(&d));
  if (result == -1) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return result == 1;
}
