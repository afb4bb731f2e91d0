// System metrics and colours of the plain look, the screen size, and the
// non-client frame that the metrics give each window style.
#include <algorithm>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/wndobj.h"

namespace {

int g_screenWidth = 1024;
int g_screenHeight = 768;

// Frame sizes of the plain look.
const int kBorder = 1;
const int kDialogFrame = 3;
const int kSizingFrame = 4;
const int kCaption = 19;       // caption bar and the line under it
const int kSmallCaption = 15;  // WS_EX_TOOLWINDOW
const int kMenuBar = 19;
const int kScrollBar = 16;
const int kEdge = 2;

// The classic grey look.
// The scroll bar's track is lighter than the face, as the classic look's
// checkered track (face and highlight pixels) shows it: on the face colour
// itself a track between its arrows could not be seen.
const COLORREF kSysColors[] = {
    RGB(224, 224, 224),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(192, 192, 192),  // 25 (unused)
    RGB(0, 0, 255),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
};
const int kSysColorCount = int(sizeof(kSysColors) / sizeof(kSysColors[0]));
HBRUSH g_sysBrushes[kSysColorCount] = {};
// The colours in effect: the defaults until SetSysColors.  A brush given out
// by GetSysColorBrush stays valid after its colour changes (callers keep
// them), so replaced brushes are kept, not deleted.
COLORREF g_sysColors[kSysColorCount] = {};
bool g_sysColorsSet = false;
std::vector<HBRUSH> g_oldSysBrushes;

void StartColors() {
  if (g_sysColorsSet) return;
  g_sysColorsSet = true;
  for (int i = 0; i < kSysColorCount; ++i) g_sysColors[i] = kSysColors[i];
}

int FrameWidth(DWORD style, DWORD exStyle) {
  if (style & WS_THICKFRAME) return kSizingFrame;
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return kDialogFrame;
  if (style & WS_BORDER) return kBorder;
  return 0;
}

int EdgeWidth(DWORD exStyle) {
  if (exStyle & WS_EX_CLIENTEDGE) return kEdge;
  if (exStyle & WS_EX_STATICEDGE) return 1;
  return 0;
}

int CaptionHeight(DWORD style, DWORD exStyle) {
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
}

}  // namespace

void UserSetScreenSize(int width, int height) {
  g_screenWidth = width > 0 ? width : 1;
  g_screenHeight = height > 0 ? height : 1;
  Wnd* desktop = WndDesktop();
  desktop->rect = {0, 0, g_screenWidth, g_screenHeight};
  desktop->client = desktop->rect;
  if (desktop->surface) WndSizeSurface(desktop);
  GdiSetScreenFormat(g_screenWidth, g_screenHeight, 32);
}

RECT WndCalcClient(DWORD style, DWORD exStyle, bool menuBar, const RECT& window) {
  RECT c = window;
  int frame = FrameWidth(style, exStyle) + EdgeWidth(exStyle);
  InflateRect(&c, -frame, -frame);
  c.top += CaptionHeight(style, exStyle);
  if (menuBar) c.top += kMenuBar;
  if (style & WS_VSCROLL) c.right -= kScrollBar;
  if (style & WS_HSCROLL) c.bottom -= kScrollBar;
  // A frame larger than the window leaves an empty client area inside it.
  c.left = std::min(c.left, window.right);
  c.top = std::min(c.top, window.bottom);
  c.right = std::max(c.left, c.right);
  c.bottom = std::max(c.top, c.bottom);
  return c;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  int frame = FrameWidth(style, exStyle) + EdgeWidth(exStyle);
  InflateRect(rect, frame, frame);
  rect->top -= CaptionHeight(style, exStyle);
  if (menu) rect->top -= kMenuBar;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK:
      return g_screenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK:
      return g_screenHeight;
    case SM_CXFULLSCREEN:
      return g_screenWidth;
    case SM_CYFULLSCREEN:
      return g_screenHeight - kCaption;
    case SM_CXMAXIMIZED:
      return g_screenWidth + 2 * kSizingFrame;
    case SM_CYMAXIMIZED:
      return g_screenHeight + 2 * kSizingFrame;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return kScrollBar;
    case SM_CYCAPTION:
      return kCaption;
    case SM_CYSMCAPTION:
      return kSmallCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizingFrame;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return kEdge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
      return 75;
    case SM_CYMENU:
    case SM_CYMENUSIZE:
    case SM_CXMENUSIZE:
      return kMenuBar;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return kCaption - 1;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
      return kSmallCaption - 1;
    case SM_CXMIN:
    case SM_CXMINTRACK:
      return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK:
      return 27;
    case SM_CXMINIMIZED:
      return 160;
    case SM_CYMINIMIZED:
      return 24;
    case SM_CXMINSPACING:
      return 160;
    case SM_CYMINSPACING:
      return 24;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_CMOUSEBUTTONS:
      return 3;
    default:
      return 0;
  }
}

DWORD GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  StartColors();
  return g_sysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  StartColors();
  if (!g_sysBrushes[index]) g_sysBrushes[index] = CreateSolidBrush(g_sysColors[index]);
  return g_sysBrushes[index];
}

bool SysColorSet(int index, COLORREF color) {
  if (index < 0 || index >= kSysColorCount) return false;
  StartColors();
  if (g_sysColors[index] == color) return true;
  g_sysColors[index] = color;
  if (g_sysBrushes[index]) g_oldSysBrushes.push_back(g_sysBrushes[index]);
  g_sysBrushes[index] = nullptr;
  return true;
}

void SysColorReset() {
  StartColors();
  for (int i = 0; i < kSysColorCount; ++i) SysColorSet(i, kSysColors[i]);
}
