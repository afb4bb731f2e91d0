// Drawing helpers of the window system: 3-D edges, the images of frame
// controls (check boxes, caption buttons, scroll arrows, menu marks),
// formatted text, state images (disabled, mono, dithered), grayed strings
// and icons.  They draw with the system colours, so SetSysColors changes
// what they draw.
#pragma once

#include "platform/user/winuser.h"

// ---------------------------------------------------------------------------
// 3-D edges

#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
#define BDR_OUTER (BDR_RAISEDOUTER | BDR_SUNKENOUTER)
#define BDR_INNER (BDR_RAISEDINNER | BDR_SUNKENINNER)
#define BDR_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define BDR_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)

#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)

#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_DIAGONAL 0x0010
#define BF_DIAGONAL_ENDTOPRIGHT (BF_DIAGONAL | BF_TOP | BF_RIGHT)
#define BF_DIAGONAL_ENDTOPLEFT (BF_DIAGONAL | BF_TOP | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMLEFT (BF_DIAGONAL | BF_BOTTOM | BF_LEFT)
#define BF_DIAGONAL_ENDBOTTOMRIGHT (BF_DIAGONAL | BF_BOTTOM | BF_RIGHT)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// Draws the outer and inner lines the edge names on the sides the flags
// name (BF_MIDDLE fills the inside with the face colour; BF_ADJUST shrinks
// `rect` by what was drawn; BF_FLAT and BF_MONO draw flat lines).
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);

// ---------------------------------------------------------------------------
// Frame controls

#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFC_POPUPMENU 5

#define DFCS_CAPTIONCLOSE 0x0000
#define DFCS_CAPTIONMIN 0x0001
#define DFCS_CAPTIONMAX 0x0002
#define DFCS_CAPTIONRESTORE 0x0003
#define DFCS_CAPTIONHELP 0x0004

#define DFCS_MENUARROW 0x0000
#define DFCS_MENUCHECK 0x0001
#define DFCS_MENUBULLET 0x0002
#define DFCS_MENUARROWRIGHT 0x0004

#define DFCS_SCROLLUP 0x0000
#define DFCS_SCROLLDOWN 0x0001
#define DFCS_SCROLLLEFT 0x0002
#define DFCS_SCROLLRIGHT 0x0003
#define DFCS_SCROLLCOMBOBOX 0x0005
#define DFCS_SCROLLSIZEGRIP 0x0008
#define DFCS_SCROLLSIZEGRIPRIGHT 0x0010

#define DFCS_BUTTONCHECK 0x0000
#define DFCS_BUTTONRADIOIMAGE 0x0001
#define DFCS_BUTTONRADIOMASK 0x0002
#define DFCS_BUTTONRADIO 0x0004
#define DFCS_BUTTON3STATE 0x0008
#define DFCS_BUTTONPUSH 0x0010

#define DFCS_INACTIVE 0x0100
#define DFCS_PUSHED 0x0200
#define DFCS_CHECKED 0x0400
#define DFCS_TRANSPARENT 0x0800
#define DFCS_HOT 0x1000
#define DFCS_ADJUSTRECT 0x2000
#define DFCS_FLAT 0x4000
#define DFCS_MONO 0x8000

// Draws the image of a frame control of the type and state into `rect`.
// Check boxes and radio buttons are square (the largest square centred in
// the rectangle); menu marks are drawn black on white, for use as masks.
// DFCS_ADJUSTRECT shrinks the rectangle of a push button by its edge.
BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state);

// ---------------------------------------------------------------------------
// Formatted text

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

struct DRAWTEXTPARAMS {
  UINT cbSize;
  int iTabLength;    // in average character widths
  int iLeftMargin;   // in pixels
  int iRightMargin;
  UINT uiLengthDrawn;  // out: the characters handled
};
typedef DRAWTEXTPARAMS* LPDRAWTEXTPARAMS;

// Draws text in the rectangle with the DT_ formatting: alignment, word
// wrap, "&" marks underlining the next character (DT_NOPREFIX keeps them),
// tabs, ellipses (end, path or word) and DT_CALCRECT measuring (the
// rectangle gets the text's size and nothing is drawn).  `count` -1 for a
// terminated string.  Returns the height of the text (0 on failure).
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
// The same with margins and a tab length; DT_MODIFYSTRING writes the text
// shown (with its ellipsis) back into `text`, which must have room for four
// more characters.
int DrawTextExA(HDC dc, LPSTR text, int count, LPRECT rect, UINT format, LPDRAWTEXTPARAMS params);

// ---------------------------------------------------------------------------
// State images and grayed strings

#define DST_COMPLEX 0x0000
#define DST_TEXT 0x0001
#define DST_PREFIXTEXT 0x0002
#define DST_ICON 0x0003
#define DST_BITMAP 0x0004

#define DSS_NORMAL 0x0000
#define DSS_UNION 0x0010
#define DSS_DISABLED 0x0020
#define DSS_MONO 0x0080
#define DSS_HIDEPREFIX 0x0200
#define DSS_PREFIXONLY 0x0400
#define DSS_RIGHT 0x8000

typedef BOOL (*DRAWSTATEPROC)(HDC dc, LPARAM data, WPARAM wData, int cx, int cy);
typedef BOOL (*GRAYSTRINGPROC)(HDC dc, LPARAM data, int count);

// Draws text (lData a string, wData its length or 0), an icon, a bitmap or
// what `proc` draws, at (x, y) in a box of cx x cy (0: the image's size):
// as it is, embossed (DSS_DISABLED: highlight and shadow colours), in one
// colour (DSS_MONO: the brush, else the text colour) or dithered with the
// brush (DSS_UNION).
BOOL DrawStateA(HDC dc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM lData, WPARAM wData, int x, int y, int cx, int cy,
                UINT flags);
// Draws the text (or what `proc` draws) grayed: its pixels dithered with the
// brush (null: the text colour).  `count` 0 or -1 for a terminated string;
// width and height 0 are measured from the text.
BOOL GrayStringA(HDC dc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int width,
                 int height);

// ---------------------------------------------------------------------------
// Icons

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010

// Draws the icon at its size (SM_CXICON x SM_CYICON when it has none).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Draws the icon stretched to cx x cy (0 with DI_DEFAULTSIZE: the system
// icon size; 0 without: the icon's own size): the mask ANDed, then the
// colour image XORed (DI_MASK / DI_IMAGE draw one of them).  With a
// flicker-free brush, the icon is composed on a cx x cy rectangle of the
// brush first.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);

// Extras of this window system: where the icon drawing finds an icon's
// pixels.  The reader gives the icon's colour bitmap (null for a monochrome
// icon, whose mask is then twice as high: AND mask over XOR image) and its
// 1-bit mask, both still owned by the icon; FALSE for a handle that is not
// an icon of the reader.  The icon loading of the resources installs it.
typedef BOOL (*UiIconReader)(HICON icon, HBITMAP* color, HBITMAP* mask);
void UiSetIconReader(UiIconReader reader);
