// The font dialog: the families of the outline faces the GDI enumerates
// (the font configuration's), the styles of the chosen family, a list of
// sizes and a sample line drawn in the face as it stands.  The template is
// made here in memory unless the caller brings one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/comdlg/cdpriv.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/uidraw.h"

namespace {

using comdlg::SetError;

constexpr const char* kStateProp = "comdlg.font";
constexpr const char* kSampleText = "AaBbYyZz";
constexpr const char* kDescription = "An outline font: the same face on the screen and in print.";
// The sizes offered for a scalable face, in points.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The size chosen when the caller gives none.
constexpr int kDefaultTenths = 100;

struct Style {
  std::string name;  // as the list shows it
  int weight = FW_NORMAL;
  bool italic = false;
  bool simulated = false;  // made by the GDI from another style of the family
  LOGFONTA lf{};           // the enumerated face
};

struct Family {
  std::string name;
  std::vector<Style> styles;
};

// The colours of the effects' colour list.
struct NamedColour {
  const char* name;
  COLORREF colour;
};
const NamedColour kColours[] = {
    {"Black", RGB(0, 0, 0)},       {"Maroon", RGB(128, 0, 0)},   {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},   {"Navy", RGB(0, 0, 128)},     {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},    {"Gray", RGB(128, 128, 128)}, {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},       {"Lime", RGB(0, 255, 0)},     {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},      {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};

struct FontDialog {
  CHOOSEFONTA* cf = nullptr;
  HWND dialog = nullptr;
  std::vector<Family> families;  // sorted by name
  std::vector<int> sizes;        // points
  int dpi = 96;
  // The style last chosen, kept across families: a new family starts on
  // its style nearest to it.
  std::string styleName;
  int weight = FW_NORMAL;
  bool italic = false;
  bool updating = false;  // the dialog sets its fields itself
  UINT helpMessage = 0;
};

FontDialog* State(HWND dialog) { return static_cast<FontDialog*>(GetPropA(dialog, kStateProp)); }

bool Hooked(const FontDialog* d) { return (d->cf->Flags & CF_ENABLEHOOK) && d->cf->lpfnHook; }

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// ---------------------------------------------------------------------------
// The faces

// The name a style is listed by: the face's own, with the upright normal
// weight's many names ("Book", "Roman", "Normal") shown as "Regular".
std::string StyleName(const char* own, int weight, bool italic) {
  std::string s = own ? own : "";
  if (s.empty() || SameName(s, "Book") || SameName(s, "Roman") || SameName(s, "Normal")) {
    if (weight >= FW_SEMIBOLD) return italic ? "Bold Italic" : "Bold";
    return italic ? "Italic" : "Regular";
  }
  return s;
}

struct Collect {
  DWORD flags;
  std::vector<Family>* families;
};

int CALLBACK CollectFace(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
  auto* c = reinterpret_cast<Collect*>(data);
  (void)tm;
  if ((c->flags & CF_TTONLY) && !(type & TRUETYPE_FONTTYPE)) return 1;
  if ((c->flags & (CF_SCALABLEONLY | CF_NOVECTORFONTS)) && !(type & TRUETYPE_FONTTYPE)) return 1;
  if ((c->flags & CF_FIXEDPITCHONLY) && (lf->lfPitchAndFamily & 3) != FIXED_PITCH) return 1;
  if ((c->flags & CF_NOVERTFONTS) && lf->lfFaceName[0] == '@') return 1;
  const auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
  std::string face(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE));
  if (face.empty()) return 1;
  Family* family = nullptr;
  for (Family& f : *c->families)
    if (f.name == face) family = &f;
  if (!family) {
    c->families->push_back(Family{face, {}});
    family = &c->families->back();
  }
  Style s;
  s.weight = lf->lfWeight ? int(lf->lfWeight) : FW_NORMAL;
  s.italic = lf->lfItalic != 0;
  s.name = StyleName(reinterpret_cast<const char*>(elf->elfStyle), s.weight, s.italic);
  s.lf = *lf;
  for (const Style& o : family->styles)
    if (SameName(o.name, s.name)) return 1;
  family->styles.push_back(s);
  return 1;
}

// The styles the GDI makes of a family that lacks them: bold from the
// nearest lighter weight, italic by slanting.
void AddSimulations(Family* f) {
  if (f->styles.empty()) return;
  const Style base = f->styles.front();
  for (int bold = 0; bold < 2; ++bold)
    for (int italic = 0; italic < 2; ++italic) {
      bool present = false;
      for (const Style& s : f->styles)
        if ((s.weight >= FW_SEMIBOLD) == bool(bold) && s.italic == bool(italic)) present = true;
      if (present) continue;
      Style s = base;
      s.weight = bold ? FW_BOLD : FW_NORMAL;
      s.italic = italic;
      s.simulated = true;
      s.name = StyleName(nullptr, s.weight, s.italic);
      s.lf.lfWeight = s.weight;
      s.lf.lfItalic = BYTE(italic);
      f->styles.push_back(s);
    }
}

std::vector<Family> ListFamilies(DWORD flags) {
  std::vector<Family> families;
  Collect c{flags, &families};
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTA all{};
  all.lfCharSet = DEFAULT_CHARSET;
  std::vector<std::string> names;
  EnumFontFamiliesExA(dc, &all, [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD, LPARAM data) -> int {
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE)));
    return 1;
  }, LPARAM(&names), 0);
  for (const std::string& name : names) {
    LOGFONTA one{};
    one.lfCharSet = DEFAULT_CHARSET;
    std::snprintf(one.lfFaceName, sizeof one.lfFaceName, "%s", name.c_str());
    EnumFontFamiliesExA(dc, &one, CollectFace, LPARAM(&c), 0);
  }
  DeleteDC(dc);
  for (Family& f : families) {
    if (!(flags & CF_NOSIMULATIONS)) AddSimulations(&f);
    // Lighter weights first, the upright before the slanted.
    std::stable_sort(f.styles.begin(), f.styles.end(), [](const Style& a, const Style& b) {
      if (a.weight != b.weight) return a.weight < b.weight;
      return a.italic < b.italic;
    });
  }
  families.erase(std::remove_if(families.begin(), families.end(), [](const Family& f) { return f.styles.empty(); }),
                 families.end());
  std::sort(families.begin(), families.end(),
            [](const Family& a, const Family& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
  return families;
}

// The style of a family nearest to a weight and slant: the slant first.
int NearestStyle(const Family& f, int weight, bool italic) {
  int best = -1, bestScore = 0;
  for (size_t i = 0; i < f.styles.size(); ++i) {
    const Style& s = f.styles[i];
    int score = std::abs(s.weight - weight) + (s.italic != italic ? 10000 : 0) + (s.simulated ? 1 : 0);
    if (best < 0 || score < bestScore) {
      best = int(i);
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

std::string ChooseFontStyleName(const LOGFONTA* font, DWORD flags) {
  if (!font) return {};
  const int weight = font->lfWeight ? int(font->lfWeight) : FW_NORMAL;
  const bool italic = font->lfItalic != 0;
  std::vector<Family> families;
  Collect c{flags, &families};
  LOGFONTA one{};
  one.lfCharSet = DEFAULT_CHARSET;
  std::snprintf(one.lfFaceName, sizeof one.lfFaceName, "%.*s", int(strnlen(font->lfFaceName, LF_FACESIZE)),
                font->lfFaceName);
  if (one.lfFaceName[0]) {
    HDC dc = CreateCompatibleDC(nullptr);
    EnumFontFamiliesExA(dc, &one, CollectFace, LPARAM(&c), 0);
    DeleteDC(dc);
  }
  for (Family& f : families) {
    if (!SameName(f.name, one.lfFaceName)) continue;
    if (!(flags & CF_NOSIMULATIONS)) AddSimulations(&f);
    const int at = NearestStyle(f, weight, italic);
    if (at >= 0) return f.styles[size_t(at)].name;
  }
  return StyleName(nullptr, weight, italic);
}

namespace {

// ---------------------------------------------------------------------------
// The fields

std::string FieldText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  std::string s = text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// The family the family field names, or null.
const Family* ChosenFamily(FontDialog* d) {
  const std::string name = FieldText(d->dialog, cmb1);
  for (const Family& f : d->families)
    if (SameName(f.name, name)) return &f;
  return nullptr;
}

// The style the style field names in the family, or null.
const Style* ChosenStyle(FontDialog* d, const Family* f) {
  if (!f) return nullptr;
  const std::string name = FieldText(d->dialog, cmb2);
  for (const Style& s : f->styles)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

// The size field in tenths of a point: 0 when it is not a positive number.
int ChosenTenths(FontDialog* d) {
  const std::string text = FieldText(d->dialog, cmb3);
  if (text.empty()) return 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (!end || *end || !(v > 0) || v > 1638) return 0;
  return int(std::lround(v * 10));
}

std::string SizeText(int tenths) {
  char text[16];
  if (tenths % 10 == 0) std::snprintf(text, sizeof text, "%d", tenths / 10);
  else std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
  return text;
}

void ShowSizes(FontDialog* d, int tenths) {
  HWND list = GetDlgItem(d->dialog, cmb3);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  int at = -1;
  for (size_t i = 0; i < d->sizes.size(); ++i) {
    SendMessageA(list, CB_ADDSTRING, 0, LPARAM(SizeText(d->sizes[i] * 10).c_str()));
    if (d->sizes[i] * 10 == tenths) at = int(i);
  }
  SendMessageA(list, CB_SETCURSEL, WPARAM(at), 0);
  if (at < 0 && tenths > 0) SetDlgItemTextA(d->dialog, cmb3, SizeText(tenths).c_str());
}

void RedrawSample(FontDialog* d) {
  if (HWND sample = GetDlgItem(d->dialog, stc5)) InvalidateRect(sample, nullptr, TRUE);
}

// Lists the styles of a family with the one nearest to the weight and slant
// chosen; an empty list for no family.
void ShowStyles(FontDialog* d, const Family* f, int weight, bool italic, const char* styleName) {
  HWND list = GetDlgItem(d->dialog, cmb2);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  if (!f) return;
  for (const Style& s : f->styles) SendMessageA(list, CB_ADDSTRING, 0, LPARAM(s.name.c_str()));
  int at = NearestStyle(*f, weight, italic);
  if (styleName && *styleName)
    for (size_t i = 0; i < f->styles.size(); ++i)
      if (SameName(f->styles[i].name, styleName)) at = int(i);
  SendMessageA(list, CB_SETCURSEL, WPARAM(at), 0);
}

// A new family in the family field: its styles, keeping the style chosen
// as near as the family allows.
void FamilyChanged(FontDialog* d) {
  d->updating = true;
  ShowStyles(d, ChosenFamily(d), d->weight, d->italic, d->styleName.c_str());
  d->updating = false;
  RedrawSample(d);
}

// A style chosen (or typed) in the style field becomes the one kept.
void StyleChanged(FontDialog* d) {
  if (const Style* s = ChosenStyle(d, ChosenFamily(d))) {
    d->styleName = s->name;
    d->weight = s->weight;
    d->italic = s->italic;
  }
  RedrawSample(d);
}

// The LOGFONT of a face and style at a size, starting from `base` (the
// caller's record): the effects with CF_EFFECTS, the rest of `base` kept.
LOGFONTA MakeFont(FontDialog* d, const LOGFONTA& base, const std::string& face, const Style& s, int tenths) {
  LOGFONTA lf = base;
  lf.lfHeight = -MulDiv(tenths, d->dpi, 720);
  lf.lfWidth = 0;
  lf.lfEscapement = 0;
  lf.lfOrientation = 0;
  lf.lfWeight = s.weight;
  lf.lfItalic = s.italic ? TRUE : FALSE;
  lf.lfCharSet = s.lf.lfCharSet;
  lf.lfOutPrecision = s.lf.lfOutPrecision;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = s.lf.lfPitchAndFamily;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.c_str());
  if (d->cf->Flags & CF_EFFECTS) {
    lf.lfStrikeOut = IsDlgButtonChecked(d->dialog, chx1) == BST_CHECKED;
    lf.lfUnderline = IsDlgButtonChecked(d->dialog, chx2) == BST_CHECKED;
  }
  return lf;
}

// The LOGFONT of the fields as they stand; false without a family and
// style the lists know.
bool CurrentFont(FontDialog* d, const LOGFONTA& base, LOGFONTA* out) {
  const Family* f = ChosenFamily(d);
  const Style* s = ChosenStyle(d, f);
  if (!f || !s) return false;
  *out = MakeFont(d, base, f->name, *s, ChosenTenths(d) ? ChosenTenths(d) : kDefaultTenths);
  return true;
}

LOGFONTA BaseFont(FontDialog* d) {
  LOGFONTA base{};
  if (d->cf->lpLogFont && (d->cf->Flags & CF_INITTOLOGFONTSTRUCT)) base = *d->cf->lpLogFont;
  return base;
}

COLORREF ChosenColour(FontDialog* d) {
  HWND list = GetDlgItem(d->dialog, cmb4);
  LRESULT i = list ? SendMessageA(list, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (i == CB_ERR) return d->cf->rgbColors;
  return COLORREF(SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0));
}

// The sample line in the face as it stands, centred in its box; nothing in
// the box while the fields name no face.
void DrawSample(FontDialog* d, const DRAWITEMSTRUCT* di) {
  RECT r = di->rcItem;
  FillRect(di->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  LOGFONTA lf;
  if (!CurrentFont(d, BaseFont(d), &lf)) return;
  lf.lfHeight = -MulDiv(ChosenTenths(d) ? ChosenTenths(d) : kDefaultTenths, GetDeviceCaps(di->hDC, LOGPIXELSY), 720);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(di->hDC, font);
  SetBkMode(di->hDC, TRANSPARENT);
  SetTextColor(di->hDC, (d->cf->Flags & CF_EFFECTS) ? ChosenColour(d) : GetSysColor(COLOR_WINDOWTEXT));
  DrawTextA(di->hDC, kSampleText, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(di->hDC, old);
  DeleteObject(font);
}

// ---------------------------------------------------------------------------
// Start and end

void Init(FontDialog* d) {
  CHOOSEFONTA* cf = d->cf;
  HWND dialog = d->dialog;
  d->helpMessage = RegisterWindowMessageA(HELPMSGSTRINGA);
  HDC screen = GetDC(dialog);
  d->dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (d->dpi <= 0) d->dpi = 96;
  if (screen) ReleaseDC(dialog, screen);
  if (HWND help = GetDlgItem(dialog, pshHelp)) ShowWindow(help, (cf->Flags & CF_SHOWHELP) ? SW_SHOWNA : SW_HIDE);
  if (HWND apply = GetDlgItem(dialog, psh3)) ShowWindow(apply, (cf->Flags & CF_APPLY) ? SW_SHOWNA : SW_HIDE);
  const bool effects = cf->Flags & CF_EFFECTS;
  for (int id : {grp1, chx1, chx2, stc4, cmb4})
    if (HWND c = GetDlgItem(dialog, id)) ShowWindow(c, effects ? SW_SHOWNA : SW_HIDE);

  // The sizes: the standard ones within the limits, and the limits
  // themselves so that the list is never empty.
  for (int s : kSizes)
    if (!(cf->Flags & CF_LIMITSIZE) || (s >= cf->nSizeMin && s <= cf->nSizeMax)) d->sizes.push_back(s);
  if (cf->Flags & CF_LIMITSIZE) {
    for (int s : {cf->nSizeMin, cf->nSizeMax})
      if (s > 0 && std::find(d->sizes.begin(), d->sizes.end(), s) == d->sizes.end()) d->sizes.push_back(s);
    std::sort(d->sizes.begin(), d->sizes.end());
  }

  HWND families = GetDlgItem(dialog, cmb1);
  for (const Family& f : d->families) SendMessageA(families, CB_ADDSTRING, 0, LPARAM(f.name.c_str()));

  // The starting font: the caller's LOGFONT (and style name), else the
  // first family in its regular style at 10 points.
  const Family* start = d->families.empty() ? nullptr : &d->families.front();
  int weight = FW_NORMAL, tenths = kDefaultTenths;
  bool italic = false;
  const LOGFONTA* lf = (cf->Flags & CF_INITTOLOGFONTSTRUCT) ? cf->lpLogFont : nullptr;
  if (lf) {
    std::string face(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE));
    for (const Family& f : d->families)
      if (SameName(f.name, face)) start = &f;
    if (lf->lfWeight) weight = int(lf->lfWeight);
    italic = lf->lfItalic != 0;
    if (lf->lfHeight) tenths = MulDiv(std::abs(int(lf->lfHeight)), 720, d->dpi);
    if (effects) {
      CheckDlgButton(dialog, chx1, lf->lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, chx2, lf->lfUnderline ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  if ((cf->Flags & CF_LIMITSIZE) && !d->sizes.empty()) {
    // A size outside the limits starts on the nearest limit.
    tenths = std::clamp(tenths, d->sizes.front() * 10, d->sizes.back() * 10);
  }
  if (effects) {
    HWND colours = GetDlgItem(dialog, cmb4);
    int at = 0;
    for (size_t i = 0; i < sizeof kColours / sizeof kColours[0]; ++i) {
      SendMessageA(colours, CB_ADDSTRING, 0, LPARAM(kColours[i].name));
      SendMessageA(colours, CB_SETITEMDATA, WPARAM(i), LPARAM(kColours[i].colour));
      if (kColours[i].colour == (cf->rgbColors & 0xFFFFFF)) at = int(i);
    }
    SendMessageA(colours, CB_SETCURSEL, WPARAM(at), 0);
  }

  d->weight = weight;
  d->italic = italic;
  d->updating = true;
  const char* styleName = (cf->Flags & CF_USESTYLE) && cf->lpszStyle ? cf->lpszStyle : nullptr;
  if (!(cf->Flags & CF_NOFACESEL) && start) {
    LRESULT at = SendMessageA(families, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(start->name.c_str()));
    SendMessageA(families, CB_SETCURSEL, WPARAM(at), 0);
    ShowStyles(d, start, weight, italic, styleName);
    if (const Style* s = ChosenStyle(d, start)) {
      d->styleName = s->name;
      d->weight = s->weight;
      d->italic = s->italic;
    }
    if (cf->Flags & CF_NOSTYLESEL) SendDlgItemMessageA(dialog, cmb2, CB_SETCURSEL, WPARAM(-1), 0);
  }
  ShowSizes(d, (cf->Flags & CF_NOSIZESEL) ? 0 : tenths);
  SetDlgItemTextA(dialog, stc6, kDescription);
  d->updating = false;
}

void Refuse(FontDialog* d, const char* text, int field) {
  MessageBoxA(d->dialog, text, "Font", MB_OK | MB_ICONEXCLAMATION);
  if (HWND c = GetDlgItem(d->dialog, field)) {
    SetFocus(c);
    SendMessageA(c, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  }
}

// OK: the fields checked, then the caller's record filled.  False (the
// dialog stays) when a field names nothing the dialog can give.  Without
// CF_FORCEFONTEXIST a face typed that the list lacks is taken as typed
// (the GDI substitutes a face for it), and a style typed that the family
// lacks gives the family's nearest.
bool Finish(FontDialog* d) {
  CHOOSEFONTA* cf = d->cf;
  const bool force = cf->Flags & CF_FORCEFONTEXIST;
  const Family* f = ChosenFamily(d);
  const std::string typedFace = FieldText(d->dialog, cmb1);
  if (!f && (force || typedFace.empty())) {
    Refuse(d, "This font does not exist.\nChoose a font from the list of fonts.", cmb1);
    return false;
  }
  Style style;
  if (const Style* s = ChosenStyle(d, f)) {
    style = *s;
  } else if (force || FieldText(d->dialog, cmb2).empty()) {
    Refuse(d, "This font style does not exist.\nChoose a style from the list of styles.", cmb2);
    return false;
  } else if (f) {
    style = f->styles[size_t(NearestStyle(*f, d->weight, d->italic))];
  } else {
    style.name = StyleName(nullptr, d->weight, d->italic);
    style.weight = d->weight;
    style.italic = d->italic;
    style.lf.lfCharSet = DEFAULT_CHARSET;
  }
  const int tenths = ChosenTenths(d);
  if (tenths <= 0) {
    Refuse(d, "Size must be a number.", cmb3);
    return false;
  }
  if ((cf->Flags & CF_LIMITSIZE) && (tenths < cf->nSizeMin * 10 || tenths > cf->nSizeMax * 10)) {
    char text[96];
    std::snprintf(text, sizeof text, "Size must be between %d and %d points.", cf->nSizeMin, cf->nSizeMax);
    Refuse(d, text, cmb3);
    return false;
  }
  if (cf->lpLogFont) *cf->lpLogFont = MakeFont(d, BaseFont(d), f ? f->name : typedFace, style, tenths);
  cf->iPointSize = tenths;
  WORD type = (cf->Flags & CF_PRINTERFONTS) && !(cf->Flags & CF_SCREENFONTS) ? PRINTER_FONTTYPE : SCREEN_FONTTYPE;
  if (style.weight >= FW_SEMIBOLD) type |= BOLD_FONTTYPE;
  if (style.italic) type |= ITALIC_FONTTYPE;
  if (style.weight < FW_SEMIBOLD && !style.italic) type |= REGULAR_FONTTYPE;
  if (style.simulated) type |= SIMULATED_FONTTYPE;
  cf->nFontType = type;
  if (cf->Flags & CF_EFFECTS) cf->rgbColors = ChosenColour(d);
  if ((cf->Flags & CF_USESTYLE) && cf->lpszStyle) std::snprintf(cf->lpszStyle, LF_FACESIZE, "%s", style.name.c_str());
  return true;
}

INT_PTR CALLBACK FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FontDialog* d = State(dialog);
  if (message == WM_INITDIALOG) {
    d = reinterpret_cast<FontDialog*>(lParam);
    d->dialog = dialog;
    SetPropA(dialog, kStateProp, d);
    Init(d);
    INT_PTR focus = TRUE;
    if (Hooked(d)) focus = INT_PTR(d->cf->lpfnHook(dialog, WM_INITDIALOG, wParam, LPARAM(d->cf)));
    // The focus starts in the family field.
    if (focus) SetFocus(GetDlgItem(dialog, cmb1));
    return FALSE;
  }
  if (!d) return FALSE;
  if (message == WM_NCDESTROY) {
    RemovePropA(dialog, kStateProp);
    return FALSE;
  }
  if (Hooked(d)) {
    if (UINT_PTR handled = d->cf->lpfnHook(dialog, message, wParam, lParam)) return INT_PTR(handled);
  }
  switch (message) {
    case WM_CHOOSEFONT_GETLOGFONT: {
      auto* out = reinterpret_cast<LOGFONTA*>(lParam);
      LOGFONTA lf;
      if (out && CurrentFont(d, BaseFont(d), &lf)) *out = lf;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (wParam != stc5 || !di) return FALSE;
      DrawSample(d, di);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          if (Finish(d)) {
            SetError(0);
            EndDialog(dialog, 1);
          }
          return TRUE;
        case IDCANCEL:
          SetError(0);
          EndDialog(dialog, 0);
          return TRUE;
        case pshHelp:
          if (d->cf->hwndOwner) SendMessageA(d->cf->hwndOwner, d->helpMessage, WPARAM(dialog), LPARAM(d->cf));
          return TRUE;
        case cmb1:
          if (d->updating) return TRUE;
          if (code == CBN_EDITCHANGE) {
            // The list turns to the first family the typed text begins.
            const std::string typed = FieldText(dialog, cmb1);
            const LRESULT at = typed.empty() ? CB_ERR
                                             : SendDlgItemMessageA(dialog, cmb1, CB_FINDSTRING, WPARAM(-1),
                                                                   LPARAM(typed.c_str()));
            if (at != CB_ERR) SendDlgItemMessageA(dialog, cmb1, CB_SETTOPINDEX, WPARAM(at), 0);
          }
          if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) FamilyChanged(d);
          return TRUE;
        case cmb2:
          if (!d->updating && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) StyleChanged(d);
          return TRUE;
        case cmb3:
        case cmb4:
        case chx1:
        case chx2:
          if (!d->updating) RedrawSample(d);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// The dialog's own template: the three fields with their lists in a row,
// the buttons on the right, the effects and the sample below.
void WriteTemplate(DlgTemplateWriter* t) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const WORD kButton = 0x0080, kStatic = 0x0082, kCombo = 0x0085;
  // The combo boxes' lists carry their own scroll bars; a WS_VSCROLL on
  // the combo box itself would draw a second one beside the field.
  const DWORD list = CBS_SIMPLE | CBS_AUTOHSCROLL | CBS_DISABLENOSCROLL | CBS_HASSTRINGS | WS_TABSTOP;
  t->Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 284, 176, "Font", 8,
            "MS Sans Serif");
  t->Item(child | SS_LEFT, 7, 7, 98, 9, stc1, kStatic, "&Font:");
  t->Item(child | list | WS_GROUP, 7, 17, 98, 76, cmb1, kCombo, "");
  t->Item(child | SS_LEFT, 112, 7, 74, 9, stc2, kStatic, "Font st&yle:");
  t->Item(child | list | WS_GROUP, 112, 17, 74, 76, cmb2, kCombo, "");
  t->Item(child | SS_LEFT, 193, 7, 32, 9, stc3, kStatic, "&Size:");
  t->Item(child | list | WS_GROUP, 193, 17, 32, 76, cmb3, kCombo, "");
  t->Item(child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 232, 17, 45, 14, IDOK, kButton, "OK");
  t->Item(child | BS_PUSHBUTTON | WS_TABSTOP, 232, 34, 45, 14, IDCANCEL, kButton, "Cancel");
  t->Item(child | BS_PUSHBUTTON | WS_TABSTOP, 232, 51, 45, 14, psh3, kButton, "&Apply");
  t->Item(child | BS_PUSHBUTTON | WS_TABSTOP, 232, 68, 45, 14, pshHelp, kButton, "&Help");
  t->Item(child | BS_GROUPBOX | WS_GROUP, 7, 97, 98, 72, grp1, kButton, "Effects");
  t->Item(child | BS_AUTOCHECKBOX | WS_TABSTOP, 13, 110, 80, 10, chx1, kButton, "Stri&keout");
  t->Item(child | BS_AUTOCHECKBOX | WS_TABSTOP, 13, 123, 80, 10, chx2, kButton, "&Underline");
  t->Item(child | SS_LEFT, 13, 137, 80, 9, stc4, kStatic, "&Color:");
  t->Item(child | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP, 13, 147, 82, 100, cmb4, kCombo, "");
  t->Item(child | BS_GROUPBOX | WS_GROUP, 112, 97, 165, 49, grp2, kButton, "Sample");
  t->Item(child | SS_OWNERDRAW, 118, 108, 153, 34, stc5, kStatic, "");
  t->Item(child | SS_LEFT | SS_NOPREFIX, 112, 150, 165, 20, stc6, kStatic, "");
}

}  // namespace

BOOL ChooseFontA(LPCHOOSEFONTA cf) {
  SetError(0);
  if (!cf) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (cf->lStructSize != sizeof(CHOOSEFONTA)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && !cf->lpLogFont) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
    SetError(CFERR_MAXLESSTHANMIN);
    return FALSE;
  }
  FontDialog d;
  d.cf = cf;
  d.families = ListFamilies(cf->Flags);
  if (d.families.empty()) {
    SetError(CFERR_NOFONTS);
    return FALSE;
  }
  const bool byName = cf->Flags & CF_ENABLETEMPLATE, byHandle = cf->Flags & CF_ENABLETEMPLATEHANDLE;
  DlgTemplateWriter own;
  const void* tpl = nullptr;
  HINSTANCE instance = nullptr;
  if (byName || byHandle) {
    tpl = comdlg::FindTemplate(byName, byHandle, cf->hInstance, cf->lpTemplateName, FORMATDLGORD31);
    if (!tpl) return FALSE;
    instance = cf->hInstance;
  } else {
    WriteTemplate(&own);
    tpl = own.bytes();
  }
  INT_PTR result = DialogBoxIndirectParamA(instance, tpl, cf->hwndOwner, FontDialogProc, LPARAM(&d));
  if (result == -1) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  return result == 1;
}
