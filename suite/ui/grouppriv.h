// What the rollup group's source files share: the shared caption
// resources, the caption geometry and the resource numbers of the group.
// Private to suite/ui (the tests use it to check the geometry).
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/winuser.h"

class WGroup;
class WRollup;

// Resources of the group window.
constexpr UINT kGroupBmpRollUp = 21513;
constexpr UINT kGroupBmpRollDown = 21514;
constexpr UINT kGroupBmpClose = 21515;
constexpr UINT kGroupBmpStayOpen = 21522;  // two images: off, on
constexpr UINT kGroupCurDragOne = 21506;   // dragging a rollup or a one-rollup group
constexpr UINT kGroupCurNoDrop = 21507;
constexpr UINT kGroupCurOverOne = 21508;   // over a group that takes one rollup
constexpr UINT kGroupCurDragMany = 21509;  // dragging a group of several rollups
constexpr UINT kGroupCurOverMany = 21510;  // over a group that takes several
constexpr UINT kGroupMenu = 0x5401;
constexpr UINT kTxtGroupJoin = 21558;      // between the group caption and the rollup title
constexpr UINT kTxtGroupFaceDbcs = 0x542E;
constexpr UINT kTxtGroupFace = 0x542F;
constexpr UINT kTxtGroupFont = 62003;      // "face" or "face\npoints"

// Fixed sizes of the caption (pixels).
constexpr int kGroupCaptionHeight = 20;
constexpr int kGroupCornerSize = 20;
// Help request sent to the current rollup (command 53263).
constexpr UINT kGroupHelpMessage = 0x365;
// Window styles the group looks at (the template's DS_ bits).
constexpr DWORD kGroupStyleCaptionHit = 0x800;  // the whole frame moves the window
constexpr DWORD kGroupStyleNoActivate = 0x100;  // the caption never shows activation

// The caption button codes of the hit test, and the index of each button
// in m_pressed / m_shown.
constexpr LRESULT kHitStayOpen = 26;
enum GroupButton { kBtnRollUp = 0, kBtnRollDown = 1, kBtnClose = 2, kBtnList = 3, kBtnStayOpen = 4, kBtnNone = -1 };

// The shared resources of all groups.
struct GroupShared {
  bool made = false;
  HBITMAP rollUp = nullptr, rollDown = nullptr, close = nullptr, stayOpen = nullptr;
  int buttonWidth = 0, buttonHeight = 0;
  HFONT font = nullptr;
  bool fontTried = false;
  int pixelsPerInch = 96;
  // The caption rectangle: measured on the first group window made (the
  // column layout needs it before anything is painted), then fixed by the
  // first caption painted.
  RECT captionRect{};
  bool captionPainted = false;
};
GroupShared& GroupSharedData();

// The caption font's description: text is string 62003 (null when it
// cannot be loaded), face the face string of the system's kind.
void GroupCaptionLogFont(LPCSTR text, LPCSTR face, int pixelsPerInch, LOGFONTA* lf);

// The painted frame's thickness of a window of the style, and the
// non-client frame that WM_NCCALCSIZE takes off.
int GroupPaintedFrame(DWORD style, bool vertical);
int GroupNcFrame(DWORD style, bool vertical);
// The caption strip in window coordinates of a window w pixels wide.
RECT GroupCaptionStrip(DWORD style, int width);
// The shared caption rectangle, measured from the window when no caption
// has been painted yet.
RECT GroupCaptionRectFor(HWND hwnd);
// The hit test of the group's window (screen point).
LRESULT GroupHitTest(HWND hwnd, POINT pt, BOOL collapsed);
// The button of a hit code (kBtnNone for others).
int GroupButtonOfHit(LRESULT hit);
// The inverted rectangle of a pushed button (window coordinates).
RECT GroupPushedRect(int button, int windowWidth, int captionBottom);
// The module of the library's resources the group uses (the suite's
// resource library, else the class library's current resource handle).
HINSTANCE GroupResources();
// The cursor of the group drags.
HCURSOR GroupLoadCursor(UINT id);
