// The shared brushes, the dialog and small fonts and the dialog-unit size of
// the UI library.  There is no 3D-controls library on this system: giving a
// dialog the library's look means sending it the dialog font, and the
// colour and subclass entries answer 0.
#include "suite/runtime/uires.h"

#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"

namespace {

// The dialog template whose font is the library's dialog font, and the
// bitmap of the XOR tracking frames.
constexpr WORD kFontTemplate = 0x5030;
constexpr WORD kPatternBitmap = 0x5050;

enum { kFace, kShadow, kHighlight, kText, kFrame, kPattern, kBrushCount };

struct Resources {
  HBRUSH brushes[kBrushCount] = {};
  HFONT dialogFont = nullptr;
  HFONT smallFont = nullptr;
  bool dialogFontCreated = false;
  bool smallFontCreated = false;
  SIZE unitSize = {0, 0};
};

Resources& R() {
  static Resources r;
  return r;
}

// The same 8 x 8 grey the pattern bitmap holds, for a resource library
// without it: a tracking frame drawn with XOR still shows.
HBRUSH BuiltInPattern() {
  WORD rows[8];
  for (int y = 0; y < 8; ++y) rows[y] = (y % 2 == 0) ? 0x55 : 0xAA;
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  if (!bitmap) return nullptr;
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

void MakeBrushes() {
  Resources& r = R();
  r.brushes[kFace] = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  r.brushes[kShadow] = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
  r.brushes[kHighlight] = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  r.brushes[kText] = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  r.brushes[kFrame] = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  HBITMAP pattern = LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(kPatternBitmap));
  if (pattern) {
    r.brushes[kPattern] = CreatePatternBrush(pattern);
    DeleteObject(pattern);  // the brush keeps its own copy of the pixels
  }
  if (!r.brushes[kPattern]) r.brushes[kPattern] = BuiltInPattern();
}

void DeleteBrushes() {
  for (HBRUSH& brush : R().brushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
}

INT_PTR CALLBACK IgnoreAll(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The dialog font from the template's font description: at weight 400,
// else at the template's own weight, else the stock variable-pitch font.
void MakeDialogFont(HWND dialog) {
  Resources& r = R();
  HFONT templateFont = dialog ? reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)) : nullptr;
  LOGFONTA description;
  if (templateFont && GetObjectA(templateFont, sizeof description, &description) == sizeof description) {
    LONG ownWeight = description.lfWeight;
    description.lfWeight = FW_NORMAL;
    r.dialogFont = CreateFontIndirectA(&description);
    if (!r.dialogFont) {
      description.lfWeight = ownWeight;
      r.dialogFont = CreateFontIndirectA(&description);
    }
  }
  r.dialogFontCreated = r.dialogFont != nullptr;
  if (!r.dialogFont) r.dialogFont = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
}

// "Arial" at 5/6 of the dialog font's height, else a second sans face,
// else the dialog font itself.
void MakeSmallFont() {
  Resources& r = R();
  LOGFONTA description{};
  if (!r.dialogFont || GetObjectA(r.dialogFont, sizeof description, &description) != sizeof description) {
    r.smallFont = r.dialogFont;
    r.smallFontCreated = false;
    return;
  }
  description.lfHeight = description.lfHeight * 5 / 6;
  description.lfWidth = 0;
  description.lfEscapement = 0;
  description.lfOrientation = 0;
  description.lfWeight = FW_NORMAL;
  description.lfItalic = FALSE;
  description.lfUnderline = FALSE;
  description.lfStrikeOut = FALSE;
  description.lfCharSet = ANSI_CHARSET;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = PROOF_QUALITY;
  description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  static const char* const kFaces[] = {"Arial", "AvantGarde Md BT"};
  for (const char* face : kFaces) {
    std::strncpy(description.lfFaceName, face, LF_FACESIZE - 1);
    description.lfFaceName[LF_FACESIZE - 1] = 0;
    r.smallFont = CreateFontIndirectA(&description);
    if (r.smallFont) {
      r.smallFontCreated = true;
      return;
    }
  }
  r.smallFont = r.dialogFont;
  r.smallFontCreated = false;
}

BOOL CALLBACK SendFontToChild(HWND child, LPARAM font) {
  SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

}  // namespace

BOOL UiInitResources() {
  Resources& r = R();
  MakeBrushes();
  HWND dialog = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(kFontTemplate), nullptr, IgnoreAll, 0);
  MakeDialogFont(dialog);
  MakeSmallFont();
  if (dialog) {
    // The units of the template as the dialog manager maps them.
    SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(r.dialogFont), FALSE);
    RECT units = {0, 0, 4, 8};
    MapDialogRect(dialog, &units);
    r.unitSize = SIZE{units.right - units.left, units.bottom - units.top};
    DestroyWindow(dialog);
  } else {
    // Without the template, the units of the system's dialog font.
    LONG base = GetDialogBaseUnits();
    r.unitSize = SIZE{LOWORD(base), HIWORD(base)};
  }
  return TRUE;
}

void UiFreeResources() {
  Resources& r = R();
  DeleteBrushes();
  if (r.smallFont && r.smallFontCreated) DeleteObject(r.smallFont);
  if (r.dialogFont && r.dialogFontCreated) DeleteObject(r.dialogFont);
  r = Resources{};
}

void UiOnSysColorChange() {
  DeleteBrushes();
  MakeBrushes();
}

HBRUSH UiGetFaceBrush() { return R().brushes[kFace]; }
HBRUSH UiGetShadowBrush() { return R().brushes[kShadow]; }
HBRUSH UiGetHighlightBrush() { return R().brushes[kHighlight]; }
HBRUSH UiGetTextBrush() { return R().brushes[kText]; }
HBRUSH UiGetFrameBrush() { return R().brushes[kFrame]; }
HBRUSH UiGetPatternBrush() { return R().brushes[kPattern]; }
HFONT UiGetDialogFont() { return R().dialogFont; }
HFONT UiGetSmallFont() { return R().smallFont; }

int UiGetDialogCharHeight() { return R().unitSize.cy; }

BOOL UiGetDialogCharSize(SIZE* size) {
  const SIZE& units = R().unitSize;
  if (size) *size = units;
  return units.cx > 0 && units.cy > 0;
}

COLORREF UiGetGrayTextColor(COLORREF background) {
  COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
  if (gray != 0 && gray != background) return gray;
  return background == RGB(128, 128, 128) ? RGB(0, 0, 0) : RGB(128, 128, 128);
}

void UiSetDialogFont(HWND dialog, HINSTANCE module, BOOL look3d) {
  if (!dialog) return;
  LPARAM font = reinterpret_cast<LPARAM>(R().dialogFont);
  SendMessageA(dialog, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  EnumChildWindows(dialog, SendFontToChild, font);
}

void UiSetDialogFont3d(HWND dialog, HINSTANCE module, BOOL look3d) { UiSetDialogFont(dialog, module, look3d); }

HBRUSH UiCtlColor3d(UINT message, WPARAM wParam, LPARAM lParam, BOOL look3d) { return nullptr; }

BOOL UiSubclassCtl3d(HWND control) { return FALSE; }
