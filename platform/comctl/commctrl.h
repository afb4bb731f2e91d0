// The common controls: image lists and their drag image, the tab control,
// tree view, list view, tool tips, status bar, progress bar and a small
// toolbar.  Each control is a window class registered by InitCommonControls
// (or InitCommonControlsEx); controls tell their parent what happens through
// WM_NOTIFY (an NMHDR first) and WM_COMMAND.
#pragma once

#include <cstring>
#include <type_traits>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"

// ---------------------------------------------------------------------------
// Records shared with the window system's other control families

#ifndef KINRA_NMHDR_DEFINED
#define KINRA_NMHDR_DEFINED
// The header of every WM_NOTIFY record.
struct NMHDR {
  // Each notification record below starts with this header, so a parent can read the lParam of
  // WM_NOTIFY as an NMHDR first, look at `code`, and then cast to the larger record. A new record
  // must keep its header at offset 0.
  HWND hwndFrom;
  // The standard NM_ codes are shared by several controls, so a handler that serves more than one
  // control has to look at hwndFrom or idFrom as well as the code.
  UINT_PTR idFrom;
  UINT code;
};
// The typedef sits inside the same guard as the struct, so whichever header comes first supplies
// both and a second definition of NMHDR, an error in C++, is skipped.
typedef NMHDR* LPNMHDR;
#endif


// What the message macros below send: SendMessageA with the answer in the
// macro's type (a call, so that an unused answer draws no warning).
template <class T>
inline T CommCtrlSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // SendMessageA returns after the window procedure has handled the message, so the macros may
  // pass pointers to records on the caller's stack.
  LRESULT r = SendMessageA(hwnd, message, wParam, lParam);
  // The choice is made at compile time because neither cast compiles for both kinds of type:
  // static_cast cannot turn an integer into a pointer, and reinterpret_cast cannot narrow an
  // LRESULT to an int. With T = HTREEITEM the full pointer value is kept; with T = int or BOOL the
  // result is the answer narrowed to that type.
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(r);
  else
    return static_cast<T>(r);
}

// ---------------------------------------------------------------------------
// Start-up

struct INITCOMMONCONTROLSEX {
  // The caller sets this to sizeof(INITCOMMONCONTROLSEX) before the call; a zeroed record is
  // refused.
  DWORD dwSize;
  DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight bits from 0x01 to 0x80 above. The date, extended combo, rebar and
// standard class bits that follow lie outside it.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_STANDARD_CLASSES 0x00004000

// Registers every control class of this library (again after the window
// system was reset); calling it more than once is harmless.
void InitCommonControls();
// The same; FALSE for a null record or a wrong dwSize.  Every class is
// registered whatever dwICC asks.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---------------------------------------------------------------------------
// Notifications common to the controls

#define NM_FIRST (0U - 0U)
// Codes count down from zero in unsigned arithmetic, so they wrap to the top of the range:
// NM_OUTOFMEMORY is 0xFFFFFFFF and NM_CLICK 0xFFFFFFFE. Compare them as UINT, since a comparison
// with a wider signed -2 would not match.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_KEYDOWN (NM_FIRST - 15)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)
#define NM_CHAR (NM_FIRST - 18)

// Each control family counts down from its own base, and the gaps are wide enough to keep the
// ranges apart: the list view codes run from 0U - 100 to 0U - 155, well short of the header's 0U -
// 300. A parent can therefore switch on the code alone to tell these families apart. A new code
// must stay above the next base.
#define LVN_FIRST (0U - 100U)
#define HDN_FIRST (0U - 300U)
#define TVN_FIRST (0U - 400U)
#define TTN_FIRST (0U - 520U)
#define TCN_FIRST (0U - 550U)
#define TBN_FIRST (0U - 700U)
#define SBN_FIRST (0U - 880U)

// Styles common to the bars (status bar, toolbar).
#define CCS_TOP 0x00000001L
#define CCS_NOMOVEY 0x00000002L
// This value is CCS_TOP and CCS_NOMOVEY together, so a test such as `style & CCS_TOP` also
// succeeds for a bottom bar. Mask with CCS_BOTTOM and compare for equality instead.
#define CCS_BOTTOM 0x00000003L
#define CCS_NORESIZE 0x00000004L
#define CCS_NOPARENTALIGN 0x00000008L
#define CCS_ADJUSTABLE 0x00000020L
#define CCS_NODIVIDER 0x00000040L
#define CCS_VERT 0x00000080L

#define CCM_FIRST 0x2000
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// A COLORREF made by RGB has a zero top byte. Both special values have 0xFF there, so neither can
// be mistaken for a real colour; 0xFFFFFFFF is not white, which is 0x00FFFFFF.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// ---------------------------------------------------------------------------
// Image lists

struct IMAGELIST;
// IMAGELIST is declared without its fields, so users can hold and pass the handle but not look
// inside or copy the record. A list that came from a create, duplicate or load call is released
// with ImageList_Destroy.
typedef IMAGELIST* HIMAGELIST;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// This covers the bits that hold the colour depth. The depth values are the bit counts themselves,
// not separate flags: ILC_COLOR24 is 0x18, which is ILC_COLOR16 | ILC_COLOR8. Extract the depth
// with `flags & 0xFE` and compare it; for ILC_COLOR24 | ILC_MASK (0x19) that gives 0x18, or 24.
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
// Four bits of the draw style hold an overlay number rather than flags. INDEXTOOVERLAYMASK(1)
// gives 0x0100 and 15 gives 0x0F00; 16 would give 0x1000, outside the mask, so the usable numbers
// are 1 to 15, with 0 for no overlay.
#define ILD_OVERLAYMASK 0x00000F00
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50
#define INDEXTOOVERLAYMASK(i) ((i) << 8)

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// Spelled as in platform/user/resload.h, so that both headers may be used.
#define LR_DEFAULTCOLOR 0x0000
// C++ accepts a second definition of a macro if its replacement text is the same token for token.
// Writing 0x1 for 0x0001 here would keep the value and still clash with the other header, so
// change both together.
#define LR_MONOCHROME 0x0001
#define LR_LOADFROMFILE 0x0010
#define LR_LOADTRANSPARENT 0x0020
#define LR_CREATEDIBSECTION 0x2000
#define LR_SHARED 0x8000


// An empty list of images `cx` x `cy`; `flags` ILC_MASK keeps a mask for
// each image, the ILC_COLORn depth is kept for the record (the images are
// stored with 32 bits per pixel).  `initial` and `grow` are room hints.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
// Grows or cuts the list to `count` images (new ones are black, opaque).
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Changes the image size and removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);
// Appends the bitmap's images (its width / cx of them; the mask bitmap's
// 1 bits are transparent).  The index of the first new image, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// Appends the images, taking pixels of the mask colour as transparent (and
// painting them black in the image, as the platform does).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
// Replaces image `index` by the first image of the bitmap.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Replaces image `index` (-1: appends one) by the icon drawn at the list's
// size, its mask taken from what the icon leaves clear; the index or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
#define ImageList_AddIcon(list, icon) ImageList_ReplaceIcon(list, -1, icon)
// Removes image `index` (-1: every image).
BOOL ImageList_Remove(HIMAGELIST list, int index);
#define ImageList_RemoveAll(list) ImageList_Remove(list, -1)
// The colour behind the images for ILD_NORMAL drawing; CLR_NONE draws
// through the mask.  Returns the previous one.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Draws image `index` at (x, y).  With a mask: ILD_TRANSPARENT (or a
// CLR_NONE background) leaves the masked pixels alone, ILD_NORMAL fills them
// with the background colour, ILD_MASK draws the mask (black opaque, white
// transparent), ILD_IMAGE ignores the mask; ILD_BLEND25 / ILD_BLEND50 mix
// the image with `foreground` (CLR_DEFAULT: the highlight colour).
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
// Copies the list (images, masks, background colour).
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
// An image list from an RT_BITMAP resource (or a bitmap file with
// LR_LOADFROMFILE): images `cx` wide and as high as the bitmap; `maskColor`
// CLR_DEFAULT takes the top-left pixel's colour, CLR_NONE keeps no mask.
// Only IMAGE_BITMAP is read; LR_LOADMAP3DCOLORS maps the greys of a palette
// bitmap of a module to the 3D colours as LoadImageA does.
HIMAGELIST ImageList_LoadImageA(HINSTANCE instance, LPCSTR name, int cx, int grow, COLORREF maskColor, UINT type,
                                UINT flags);
#define ImageList_LoadImage ImageList_LoadImageA
// Fixes the type to IMAGE_BITMAP and the flags to 0, so the name refers to a resource of the
// module. To read a file, call ImageList_LoadImageA directly with LR_LOADFROMFILE.
#define ImageList_LoadBitmap(instance, name, cx, grow, mask) \
  ImageList_LoadImageA(instance, name, cx, grow, mask, IMAGE_BITMAP, 0)

// The drag image: one process-wide image drawn over a window while a drag
// runs.  BeginDrag makes it from image `index` with the hot spot at (dx, dy)
// of the image; DragEnter locks the window (null: the screen) and shows the
// image with its hot spot at (x, y) of the window's rectangle; DragMove
// moves it, restoring what lay beneath; DragShowNolock hides or shows it;
// DragLeave takes it off the window; EndDrag ends the drag.
BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int dxHotspot, int dyHotspot);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
// The drag image list (a copy of the dragged image) and its position.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot);

// ---------------------------------------------------------------------------
// Tab control

#define WC_TABCONTROLA "SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLA

#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
// The same bit as TCS_BOTTOM. Which meaning applies depends on TCS_VERTICAL: with it the tabs
// stand at the right side, without it they are along the bottom.
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
// The styles with the value 0 name defaults and cannot be found with a bit test. A control has
// tabs when TCS_BUTTONS is clear, and a single line when TCS_MULTILINE is clear.
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define ODT_TAB 101

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

// `mask` holds TCIF_ bits that say which other fields take part, so a field without its bit is
// neither read nor filled in. When text is asked for, pszText must point to the caller's buffer
// and cchTextMax give its size in characters; when text is set, pszText is a terminated string.
// dwStateMask chooses the bits of dwState concerned.
struct TCITEMA {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEMA* LPTCITEMA;
typedef TCITEMA TCITEM;
typedef TCITEMA TC_ITEM;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// Covers both parts of a tab (0x0006), so `flags & TCHT_ONITEM` is nonzero for a hit on either the
// icon or the label.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

// The caller fills in pt, in client coordinates, and the control answers in flags. The index of
// the tab is the return value of TabCtrl_HitTest, -1 when no tab is hit.
struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
typedef TCHITTESTINFO* LPTCHITTESTINFO;

struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

// Tab, tree view (0x1100), list view (0x1000), header (0x1200) and shared CCM_ (0x2000) messages
// have separate bases above the WM_USER range. The highest list view number here, 0x1043, still
// lies below the tree view's first.
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_SETITEMEXTRA (TCM_FIRST + 14)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_REMOVEIMAGE (TCM_FIRST + 42)
#define TCM_SETPADDING (TCM_FIRST + 43)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETTOOLTIPS (TCM_FIRST + 45)
#define TCM_SETTOOLTIPS (TCM_FIRST + 46)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_SETMINTABWIDTH (TCM_FIRST + 49)
#define TCM_DESELECTALL (TCM_FIRST + 50)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

#define TabCtrl_GetItemCount(hwnd) (CommCtrlSend<int>((hwnd), TCM_GETITEMCOUNT, 0, 0))
#define TabCtrl_InsertItem(hwnd, i, item) (CommCtrlSend<int>((hwnd), TCM_INSERTITEM, (WPARAM)(i), (LPARAM)(item)))
#define TabCtrl_DeleteItem(hwnd, i) (CommCtrlSend<BOOL>((hwnd), TCM_DELETEITEM, (WPARAM)(i), 0))
#define TabCtrl_DeleteAllItems(hwnd) (CommCtrlSend<BOOL>((hwnd), TCM_DELETEALLITEMS, 0, 0))
#define TabCtrl_GetItem(hwnd, i, item) (CommCtrlSend<BOOL>((hwnd), TCM_GETITEM, (WPARAM)(i), (LPARAM)(item)))
#define TabCtrl_SetItem(hwnd, i, item) (CommCtrlSend<BOOL>((hwnd), TCM_SETITEM, (WPARAM)(i), (LPARAM)(item)))
#define TabCtrl_GetCurSel(hwnd) (CommCtrlSend<int>((hwnd), TCM_GETCURSEL, 0, 0))
#define TabCtrl_SetCurSel(hwnd, i) (CommCtrlSend<int>((hwnd), TCM_SETCURSEL, (WPARAM)(i), 0))
#define TabCtrl_GetItemRect(hwnd, i, rect) (CommCtrlSend<BOOL>((hwnd), TCM_GETITEMRECT, (WPARAM)(i), (LPARAM)(rect)))
#define TabCtrl_HitTest(hwnd, info) (CommCtrlSend<int>((hwnd), TCM_HITTEST, 0, (LPARAM)(info)))
// The rectangle is changed in place. A nonzero `larger` turns a display area into the window
// rectangle that would hold it, and zero does the reverse. The macro is a void expression, so
// there is no answer to test.
#define TabCtrl_AdjustRect(hwnd, larger, rect) \
  ((void)SendMessageA((hwnd), TCM_ADJUSTRECT, (WPARAM)(BOOL)(larger), (LPARAM)(rect)))
#define TabCtrl_SetImageList(hwnd, list) (CommCtrlSend<HIMAGELIST>((hwnd), TCM_SETIMAGELIST, 0, (LPARAM)(list)))
#define TabCtrl_GetImageList(hwnd) (CommCtrlSend<HIMAGELIST>((hwnd), TCM_GETIMAGELIST, 0, 0))
// Width and height share one LPARAM as 16-bit halves, width in the low one: 100 by 20 becomes
// 0x00140064. The previous size comes back packed the same way, which is why the answer is a
// DWORD.
#define TabCtrl_SetItemSize(hwnd, x, y) (CommCtrlSend<DWORD>((hwnd), TCM_SETITEMSIZE, 0, MAKELPARAM(x, y)))
#define TabCtrl_SetPadding(hwnd, x, y) ((void)SendMessageA((hwnd), TCM_SETPADDING, 0, MAKELPARAM(x, y)))
#define TabCtrl_GetRowCount(hwnd) (CommCtrlSend<int>((hwnd), TCM_GETROWCOUNT, 0, 0))

// ---------------------------------------------------------------------------
// Tree view

#define WC_TREEVIEWA "SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWA

struct TREEITEM;
// An opaque handle, like HIMAGELIST. It identifies an item within the tree view that returned it,
// and it is no longer valid once that item has been deleted.
typedef TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080
#define TVIF_DI_SETITEM 0x1000

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
// The top four of the low sixteen state bits hold an image number, not flags, just as
// TVIS_OVERLAYMASK holds one in the four bits below. Changing the number needs the whole field in
// stateMask; otherwise bits of the old number remain.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Moves an index into the state image field: 2 becomes 0x2000. The field has four bits, so 15 is
// the highest index that fits, and 0 stands for no state image.
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)
// Masks before shifting, so the other state bits do not disturb the result: a state of 0x2022
// (image 2, expanded, selected) gives 2.
#define STATEIMAGEMASKTOINDEX(s) (((UINT)(s) & 0xF000) >> 12)

// A cChildren or iImage of -1 is a request, not a value: the control asks its parent through a
// GETDISPINFO notification when it needs the real one. Code that uses iImage as an index has to
// sort out -1 and -2 first.
#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
// A marker with the address -1, not a string. Compare pszText with it before reading or measuring
// the text, because following the pointer would fault.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA

// As in TCITEMA, `mask` (TVIF_ bits) decides which fields count. hItem names the item to read or
// change; in an insertion the position comes from TVINSERTSTRUCTA instead. stateMask limits which
// bits of `state` are changed, so selecting an item takes TVIS_SELECTED in both.
struct TVITEMA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
typedef TVITEMA* LPTVITEMA;
typedef TVITEMA TVITEM;
typedef TVITEMA TV_ITEM;

struct TVITEMEXA {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  // The one field beyond TVITEMA. The fields before it have the same types and order as there, and
  // TVIF_INTEGRAL in `mask` announces this one; it must not be read without that bit, since the
  // caller may have filled in the shorter record.
  int iIntegral;
};
typedef TVITEMEXA TVITEMEX;

// The four special handles are small negative numbers widened to pointer size, so the upper bits
// are all ones and real item addresses do not reach them. On a 64-bit build TVI_ROOT is
// 0xFFFFFFFFFFFF0000, and TVI_FIRST, TVI_LAST and TVI_SORT are the next three values. Compare with
// them before following a handle.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

struct TVINSERTSTRUCTA {
  // The parent is an item or TVI_ROOT for a top-level one. hInsertAfter is a sibling to follow, or
  // one of TVI_FIRST, TVI_LAST and TVI_SORT.
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  // Both views share their leading fields, so `mask` can be read through either member to learn
  // which form the caller used. Inserting a field in just one of the two records would shift the
  // rest and break this.
  union {
    TVITEMEXA itemex;
    TVITEMA item;
  };
};
typedef TVINSERTSTRUCTA* LPTVINSERTSTRUCTA;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// The low two bits are a code and not two flags: TVE_TOGGLE equals TVE_COLLAPSE | TVE_EXPAND.
// Compare those bits for equality; TVE_EXPANDPARTIAL and TVE_COLLAPSERESET are modifiers to be
// added to an expand or a collapse.
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
// TVGN_DROPHILITE, TVGN_CARET and TVGN_FIRSTVISIBLE work in both directions: TVM_GETNEXTITEM reads
// the item in that role, and TVM_SELECTITEM puts an item into it.
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// This is 0x0046: icon, label and state icon. The indent, the expand button and the space to the
// right of the label are left out, so a click on the button does not pass as a click on the item
// itself.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
typedef TVHITTESTINFO* LPTVHITTESTINFO;

// The first two arguments are the lParam values stored with the two items, not their handles, so
// items need a meaningful lParam for this to work. The third is TVSORTCB::lParam, passed through
// unchanged. A negative answer puts the first item ahead, a positive one puts it after, and zero
// means equal.
typedef int (*PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct TVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
};
typedef TVSORTCB* LPTVSORTCB;

// One record serves several notifications, and which fields count depends on the code. `action` is
// a TVC_ cause for selection changes and a TVE_ code for expansions; itemOld matters for selection
// changes, and ptDrag for the start of a drag.
struct NMTREEVIEWA {
  NMHDR hdr;
  UINT action;
  TVITEMA itemOld;
  TVITEMA itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEWA* LPNMTREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;

// Used in both directions. For TVN_GETDISPINFO the parent fills the fields that item.mask asks for
// before it returns, and may add TVIF_DI_SETITEM so that the control stores the answer. For
// TVN_SETDISPINFO the record carries new values to the parent.
struct NMTVDISPINFOA {
  NMHDR hdr;
  TVITEMA item;
};
typedef NMTVDISPINFOA NMTVDISPINFO;
typedef NMTVDISPINFOA TV_DISPINFO;

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
typedef NMTVKEYDOWN TV_KEYDOWN;

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA

#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_SETDISPINFO TVN_SETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

#define TreeView_InsertItem(hwnd, is) (CommCtrlSend<HTREEITEM>((hwnd), TVM_INSERTITEM, 0, (LPARAM)(is)))
#define TreeView_DeleteItem(hwnd, item) (CommCtrlSend<BOOL>((hwnd), TVM_DELETEITEM, 0, (LPARAM)(HTREEITEM)(item)))
// There is no message of its own for this: deleting TVI_ROOT removes the whole tree.
#define TreeView_DeleteAllItems(hwnd) (CommCtrlSend<BOOL>((hwnd), TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT))
#define TreeView_Expand(hwnd, item, code) (CommCtrlSend<BOOL>((hwnd), TVM_EXPAND, (WPARAM)(code), (LPARAM)(item)))
// The item handle goes in the rectangle's first bytes, as TVM_GETITEMRECT expects.
inline BOOL CommCtrlTreeItemRect(HWND hwnd, HTREEITEM item, RECT* rect, BOOL textOnly) {
  // The rectangle is input and output at once. On a 64-bit build the eight bytes of the handle
  // cover `left` and `top`, and the answer then overwrites them. Copying bytes avoids storing a
  // pointer through a RECT*, which may be aligned for less and is a different type. `rect` must
  // not be null, and what it held before is lost.
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessageA(hwnd, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), reinterpret_cast<LPARAM>(rect)));
}
#define TreeView_GetItemRect(hwnd, item, rect, textOnly) CommCtrlTreeItemRect((hwnd), (item), (rect), (textOnly))
#define TreeView_GetCount(hwnd) (CommCtrlSend<UINT>((hwnd), TVM_GETCOUNT, 0, 0))
#define TreeView_SetImageList(hwnd, list, kind) \
  (CommCtrlSend<HIMAGELIST>((hwnd), TVM_SETIMAGELIST, (WPARAM)(kind), (LPARAM)(list)))
#define TreeView_GetImageList(hwnd, kind) (CommCtrlSend<HIMAGELIST>((hwnd), TVM_GETIMAGELIST, (WPARAM)(kind), 0))
// The code travels in wParam and the starting item in lParam. The child, sibling, parent and
// selection macros below differ just in the TVGN_ code they put in; those that need no starting
// item pass NULL.
#define TreeView_GetNextItem(hwnd, item, code) \
  (CommCtrlSend<HTREEITEM>((hwnd), TVM_GETNEXTITEM, (WPARAM)(code), (LPARAM)(item)))
#define TreeView_GetChild(hwnd, item) TreeView_GetNextItem(hwnd, item, TVGN_CHILD)
#define TreeView_GetNextSibling(hwnd, item) TreeView_GetNextItem(hwnd, item, TVGN_NEXT)
#define TreeView_GetPrevSibling(hwnd, item) TreeView_GetNextItem(hwnd, item, TVGN_PREVIOUS)
#define TreeView_GetParent(hwnd, item) TreeView_GetNextItem(hwnd, item, TVGN_PARENT)
#define TreeView_GetFirstVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_FIRSTVISIBLE)
#define TreeView_GetNextVisible(hwnd, item) TreeView_GetNextItem(hwnd, item, TVGN_NEXTVISIBLE)
#define TreeView_GetPrevVisible(hwnd, item) TreeView_GetNextItem(hwnd, item, TVGN_PREVIOUSVISIBLE)
#define TreeView_GetSelection(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_CARET)
#define TreeView_GetDropHilight(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_DROPHILITE)
#define TreeView_GetRoot(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_ROOT)
#define TreeView_GetLastVisible(hwnd) TreeView_GetNextItem(hwnd, NULL, TVGN_LASTVISIBLE)
// The code decides the effect: the three macros below use it to move the selection, mark a drop
// target, or scroll an item to the top. A NULL item with TVGN_CARET or TVGN_DROPHILITE clears that
// role.
#define TreeView_Select(hwnd, item, code) \
  (CommCtrlSend<BOOL>((hwnd), TVM_SELECTITEM, (WPARAM)(code), (LPARAM)(HTREEITEM)(item)))
#define TreeView_SelectItem(hwnd, item) TreeView_Select(hwnd, item, TVGN_CARET)
#define TreeView_SelectDropTarget(hwnd, item) TreeView_Select(hwnd, item, TVGN_DROPHILITE)
#define TreeView_SelectSetFirstVisible(hwnd, item) TreeView_Select(hwnd, item, TVGN_FIRSTVISIBLE)
#define TreeView_GetItem(hwnd, item) (CommCtrlSend<BOOL>((hwnd), TVM_GETITEM, 0, (LPARAM)(item)))
#define TreeView_SetItem(hwnd, item) (CommCtrlSend<BOOL>((hwnd), TVM_SETITEM, 0, (LPARAM)(item)))
#define TreeView_EditLabel(hwnd, item) (CommCtrlSend<HWND>((hwnd), TVM_EDITLABEL, 0, (LPARAM)(HTREEITEM)(item)))
#define TreeView_GetEditControl(hwnd) (CommCtrlSend<HWND>((hwnd), TVM_GETEDITCONTROL, 0, 0))
#define TreeView_EndEditLabelNow(hwnd, cancel) \
  (CommCtrlSend<BOOL>((hwnd), TVM_ENDEDITLABELNOW, (WPARAM)(cancel), 0))
#define TreeView_GetVisibleCount(hwnd) (CommCtrlSend<UINT>((hwnd), TVM_GETVISIBLECOUNT, 0, 0))
#define TreeView_HitTest(hwnd, info) (CommCtrlSend<HTREEITEM>((hwnd), TVM_HITTEST, 0, (LPARAM)(info)))
#define TreeView_SortChildren(hwnd, item, recurse) \
  (CommCtrlSend<BOOL>((hwnd), TVM_SORTCHILDREN, (WPARAM)(recurse), (LPARAM)(HTREEITEM)(item)))
#define TreeView_SortChildrenCB(hwnd, sort, recurse) \
  (CommCtrlSend<BOOL>((hwnd), TVM_SORTCHILDRENCB, (WPARAM)(recurse), (LPARAM)(sort)))
#define TreeView_EnsureVisible(hwnd, item) (CommCtrlSend<BOOL>((hwnd), TVM_ENSUREVISIBLE, 0, (LPARAM)(item)))
// The item goes in wParam and the state mask in lParam, the reverse of the neighbouring macros,
// which pass the item in lParam.
#define TreeView_GetItemState(hwnd, item, mask) \
  (CommCtrlSend<UINT>((hwnd), TVM_GETITEMSTATE, (WPARAM)(item), (LPARAM)(mask)))

// ---------------------------------------------------------------------------
// List view

#define WC_LISTVIEWA "SysListView32"
#define WC_LISTVIEW WC_LISTVIEWA

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, and LVS_LIST (3) has the bits of both LVS_REPORT and
// LVS_SMALLICON. Test it as `(style & LVS_TYPEMASK) == LVS_REPORT`; a plain bit test for
// LVS_REPORT would accept a list view in LVS_LIST as well.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_OWNERDRAWFIXED 0x0400
#define LVS_ALIGNTOP 0x0000
#define LVS_ALIGNLEFT 0x0800
#define LVS_OWNERDATA 0x1000
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

// These are separate from the window style and reuse its numbers: LVS_EX_GRIDLINES and LVS_REPORT
// are both 1. They go through LVM_SETEXTENDEDLISTVIEWSTYLE, not through CreateWindow's style
// arguments.
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_SUBITEMIMAGES 0x00000002
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_TRACKSELECT 0x00000008
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_ONECLICKACTIVATE 0x00000040

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010
#define LVIF_NORECOMPUTE 0x0800
#define LVIF_DI_SETITEM 0x1000

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_ACTIVATING 0x0020
#define LVIS_OVERLAYMASK 0x0F00
#define LVIS_STATEIMAGEMASK 0xF000

// iItem is the row and iSubItem the column, where 0 is the item itself. `mask` takes LVIF_ bits
// and works as in the tab and tree records. The state and lParam belong to the row as a whole, so
// sub-items have text and perhaps an image but no state of their own.
struct LVITEMA {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEMA* LPLVITEMA;
typedef LVITEMA LVITEM;
typedef LVITEMA LV_ITEM;

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020

#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// Left, right and centre are values of a two-bit field, so extract it with this mask and compare;
// LVCFMT_LEFT is 0 and has no bit to test.
#define LVCFMT_JUSTIFYMASK 0x0003

// `mask` takes LVCF_ bits here, whose numbers differ from the LVIF_ ones: 0x0004 means text in a
// column record but lParam in an item record.
struct LVCOLUMNA {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;
};
typedef LVCOLUMNA* LPLVCOLUMNA;
typedef LVCOLUMNA LVCOLUMN;
typedef LVCOLUMNA LV_COLUMN;

// Negative widths are requests to measure: the first fits the column to its contents, the second
// takes the title into account too. ListView_SetColumnWidth packs the width into 16 bits, so -1
// arrives as 0xFFFF and the receiver has to widen that half with its sign.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVNI_CUT 0x0004
#define LVNI_DROPHILITED 0x0008
#define LVNI_ABOVE 0x0100
#define LVNI_BELOW 0x0200
#define LVNI_TOLEFT 0x0400
#define LVNI_TORIGHT 0x0800

// This code is not a message parameter of its own. It is passed in the `left` field of the
// rectangle that receives the answer, which ListView_GetItemRect sets before sending.
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// The same bit as LVHT_ONITEMSTATEICON, which is also part of LVHT_ONITEM. The flag alone does not
// tell a point above the client area from one on a state icon; look at iItem too, which is -1 when
// no item was hit.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};
typedef LVHITTESTINFO* LPLVHITTESTINFO;

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020
#define LVFI_NEARESTXY 0x0040

// `flags` decides which field is the search key: lParam with LVFI_PARAM, psz with the string
// flags, and pt together with vkDirection for LVFI_NEARESTXY.
struct LVFINDINFOA {
  UINT flags;
  LPCSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};
typedef LVFINDINFOA LVFINDINFO;

// Like PFNTVCOMPARE, it is given the lParam values of two items and not their indexes; the third
// argument is the caller's own value from ListView_SortItems.
typedef int (*PFNLVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

// uOldState and uNewState hold LVIS_ bits, and uChanged holds the LVIF_ bits of what changed. To
// notice a fresh selection, check that LVIS_SELECTED is set in uNewState and clear in uOldState.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
typedef NMLISTVIEW NM_LISTVIEW;

// Repeats the fields of NMLISTVIEW in the same order and adds uKeyFlags (LVKF_ bits) at the end,
// so code that needs the common part can treat either record alike. Keep the two in step.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;
#define LVKF_ALT 0x0001
#define LVKF_CONTROL 0x0002
#define LVKF_SHIFT 0x0004

struct NMLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
};
typedef NMLVDISPINFOA NMLVDISPINFO;
typedef NMLVDISPINFOA LV_DISPINFO;

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
typedef NMLVKEYDOWN LV_KEYDOWN;

#define LVM_FIRST 0x1000
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETCALLBACKMASK (LVM_FIRST + 10)
#define LVM_SETCALLBACKMASK (LVM_FIRST + 11)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_FINDITEMA (LVM_FIRST + 13)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_GETSTRINGWIDTHA (LVM_FIRST + 17)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_ARRANGE (LVM_FIRST + 22)
#define LVM_EDITLABELA (LVM_FIRST + 23)
#define LVM_GETEDITCONTROL (LVM_FIRST + 24)
#define LVM_GETCOLUMNA (LVM_FIRST + 25)
#define LVM_SETCOLUMNA (LVM_FIRST + 26)
#define LVM_INSERTCOLUMNA (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETVIEWRECT (LVM_FIRST + 34)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_SETITEMTEXTA (LVM_FIRST + 46)
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETSUBITEMRECT (LVM_FIRST + 56)
#define LVM_SUBITEMHITTEST (LVM_FIRST + 57)
#define LVM_GETSELECTIONMARK (LVM_FIRST + 66)
#define LVM_SETSELECTIONMARK (LVM_FIRST + 67)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_FINDITEM LVM_FINDITEMA
#define LVM_GETSTRINGWIDTH LVM_GETSTRINGWIDTHA
#define LVM_EDITLABEL LVM_EDITLABELA
#define LVM_GETCOLUMN LVM_GETCOLUMNA
#define LVM_SETCOLUMN LVM_SETCOLUMNA
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA
#define LVM_SETITEMTEXT LVM_SETITEMTEXTA

#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_SETDISPINFOA (LVN_FIRST - 51)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITA
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITA
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_SETDISPINFO LVN_SETDISPINFOA

#define ListView_GetItemCount(hwnd) (CommCtrlSend<int>((hwnd), LVM_GETITEMCOUNT, 0, 0))
#define ListView_InsertItem(hwnd, item) (CommCtrlSend<int>((hwnd), LVM_INSERTITEM, 0, (LPARAM)(item)))
#define ListView_GetItem(hwnd, item) (CommCtrlSend<BOOL>((hwnd), LVM_GETITEM, 0, (LPARAM)(item)))
#define ListView_SetItem(hwnd, item) (CommCtrlSend<BOOL>((hwnd), LVM_SETITEM, 0, (LPARAM)(item)))
#define ListView_DeleteItem(hwnd, i) (CommCtrlSend<BOOL>((hwnd), LVM_DELETEITEM, (WPARAM)(i), 0))
#define ListView_DeleteAllItems(hwnd) (CommCtrlSend<BOOL>((hwnd), LVM_DELETEALLITEMS, 0, 0))
// Passing -1 for `i` starts before the first item, so a loop over the selection begins with -1,
// feeds each answer back in and stops when -1 returns. The LVNI_ flags go in the low half of
// lParam.
#define ListView_GetNextItem(hwnd, i, flags) \
  (CommCtrlSend<int>((hwnd), LVM_GETNEXTITEM, (WPARAM)(i), MAKELPARAM((flags), 0)))
#define ListView_FindItem(hwnd, start, info) \
  (CommCtrlSend<int>((hwnd), LVM_FINDITEM, (WPARAM)(start), (LPARAM)(info)))
// Stores the part code in rect->left before sending, and the comma operator makes the message's
// answer the value of the whole expression. A null rectangle gives FALSE without sending. `rect`
// is evaluated more than once, so an argument such as `p++` would advance repeatedly.
#define ListView_GetItemRect(hwnd, i, rect, code) \
  ((rect) ? ((rect)->left = (code), CommCtrlSend<BOOL>((hwnd), LVM_GETITEMRECT, (WPARAM)(i), (LPARAM)(rect))) : FALSE)
#define ListView_HitTest(hwnd, info) (CommCtrlSend<int>((hwnd), LVM_HITTEST, 0, (LPARAM)(info)))
#define ListView_EnsureVisible(hwnd, i, partial) \
  (CommCtrlSend<BOOL>((hwnd), LVM_ENSUREVISIBLE, (WPARAM)(i), MAKELPARAM((partial), 0)))
#define ListView_Scroll(hwnd, dx, dy) (CommCtrlSend<BOOL>((hwnd), LVM_SCROLL, (WPARAM)(dx), (LPARAM)(dy)))
#define ListView_RedrawItems(hwnd, first, last) \
  (CommCtrlSend<BOOL>((hwnd), LVM_REDRAWITEMS, (WPARAM)(first), (LPARAM)(last)))
#define ListView_EditLabel(hwnd, i) (CommCtrlSend<HWND>((hwnd), LVM_EDITLABEL, (WPARAM)(i), 0))
#define ListView_GetEditControl(hwnd) (CommCtrlSend<HWND>((hwnd), LVM_GETEDITCONTROL, 0, 0))
#define ListView_GetColumn(hwnd, i, col) (CommCtrlSend<BOOL>((hwnd), LVM_GETCOLUMN, (WPARAM)(i), (LPARAM)(col)))
#define ListView_SetColumn(hwnd, i, col) (CommCtrlSend<BOOL>((hwnd), LVM_SETCOLUMN, (WPARAM)(i), (LPARAM)(col)))
#define ListView_InsertColumn(hwnd, i, col) (CommCtrlSend<int>((hwnd), LVM_INSERTCOLUMN, (WPARAM)(i), (LPARAM)(col)))
#define ListView_DeleteColumn(hwnd, i) (CommCtrlSend<BOOL>((hwnd), LVM_DELETECOLUMN, (WPARAM)(i), 0))
#define ListView_GetColumnWidth(hwnd, i) (CommCtrlSend<int>((hwnd), LVM_GETCOLUMNWIDTH, (WPARAM)(i), 0))
#define ListView_SetColumnWidth(hwnd, i, cx) \
  (CommCtrlSend<BOOL>((hwnd), LVM_SETCOLUMNWIDTH, (WPARAM)(i), MAKELPARAM((cx), 0)))
#define ListView_GetHeader(hwnd) (CommCtrlSend<HWND>((hwnd), LVM_GETHEADER, 0, 0))
#define ListView_GetTopIndex(hwnd) (CommCtrlSend<int>((hwnd), LVM_GETTOPINDEX, 0, 0))
#define ListView_GetCountPerPage(hwnd) (CommCtrlSend<int>((hwnd), LVM_GETCOUNTPERPAGE, 0, 0))
#define ListView_SetImageList(hwnd, list, kind) \
  (CommCtrlSend<HIMAGELIST>((hwnd), LVM_SETIMAGELIST, (WPARAM)(kind), (LPARAM)(list)))
#define ListView_GetImageList(hwnd, kind) (CommCtrlSend<HIMAGELIST>((hwnd), LVM_GETIMAGELIST, (WPARAM)(kind), 0))
// The do/while wrapper makes the block a single statement, so it can stand before an `else` with
// its usual semicolon. It gives no value. Bits outside `mask` keep their setting: data 0 with mask
// LVIS_SELECTED deselects an item and leaves its focus alone.
#define ListView_SetItemState(hwnd, i, data, mask)                              \
  do {                                                                          \
    LVITEMA lvi_{};                                                             \
    lvi_.stateMask = (mask);                                                    \
    lvi_.state = (data);                                                        \
    SendMessageA((hwnd), LVM_SETITEMSTATE, (WPARAM)(i), (LPARAM)&lvi_);         \
  } while (0)
#define ListView_GetItemState(hwnd, i, mask) (CommCtrlSend<UINT>((hwnd), LVM_GETITEMSTATE, (WPARAM)(i), (LPARAM)(mask)))
// A check box is a state image: index 1 is the empty box and 2 the ticked one, so the state sent
// is 0x1000 or 0x2000. The whole image field is given as the mask, which clears the previous
// number.
#define ListView_SetCheckState(hwnd, i, check) \
  ListView_SetItemState(hwnd, i, INDEXTOSTATEIMAGEMASK((check) ? 2 : 1), LVIS_STATEIMAGEMASK)
// Undoes the coding of ListView_SetCheckState: 0x2000 >> 12 is 2, less 1 gives 1 for ticked, and
// 0x1000 gives 0. The arithmetic is unsigned, so an item with no state image (index 0) gives
// 0xFFFFFFFF; compare with 1 where such items can occur.
#define ListView_GetCheckState(hwnd, i) \
  (((CommCtrlSend<UINT>((hwnd), LVM_GETITEMSTATE, (WPARAM)(i), LVIS_STATEIMAGEMASK)) >> 12) - 1)
// The row goes in wParam, and the local record carries just the column and the buffer. `size`
// counts characters including the terminator. The length that the message returns is dropped; send
// LVM_GETITEMTEXT directly when it is needed.
#define ListView_GetItemText(hwnd, i, sub, text, size)                          \
  do {                                                                          \
    LVITEMA lvi_{};                                                             \
    lvi_.iSubItem = (sub);                                                      \
    lvi_.cchTextMax = (size);                                                   \
    lvi_.pszText = (text);                                                      \
    SendMessageA((hwnd), LVM_GETITEMTEXT, (WPARAM)(i), (LPARAM)&lvi_);          \
  } while (0)
#define ListView_SetItemText(hwnd, i, sub, text)                                \
  do {                                                                          \
    LVITEMA lvi_{};                                                             \
    lvi_.iSubItem = (sub);                                                      \
    lvi_.pszText = (text);                                                      \
    SendMessageA((hwnd), LVM_SETITEMTEXT, (WPARAM)(i), (LPARAM)&lvi_);          \
  } while (0)
#define ListView_SetItemCount(hwnd, n) ((void)SendMessageA((hwnd), LVM_SETITEMCOUNT, (WPARAM)(n), 0))
// The order is swapped on the way: the caller's value goes in wParam and the function in lParam.
// The cast to PFNLVCOMPARE hides a wrong signature from the compiler, so the function passed must
// really have that type.
#define ListView_SortItems(hwnd, compare, data) \
  (CommCtrlSend<BOOL>((hwnd), LVM_SORTITEMS, (WPARAM)(LPARAM)(data), (LPARAM)(PFNLVCOMPARE)(compare)))
#define ListView_GetSelectedCount(hwnd) (CommCtrlSend<UINT>((hwnd), LVM_GETSELECTEDCOUNT, 0, 0))
#define ListView_SetExtendedListViewStyle(hwnd, style) \
  (CommCtrlSend<DWORD>((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(style)))
// `mask` names the extended style bits to change, and the others stay as they are.
// ListView_SetExtendedListViewStyle sends a mask of 0, which means that the given style replaces
// the whole set.
#define ListView_SetExtendedListViewStyleEx(hwnd, mask, style) \
  (CommCtrlSend<DWORD>((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, (WPARAM)(mask), (LPARAM)(style)))
#define ListView_GetExtendedListViewStyle(hwnd) (CommCtrlSend<DWORD>((hwnd), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0))

// ---------------------------------------------------------------------------
// Tool tips

#define TOOLTIPS_CLASSA "tooltips_class32"
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40

// With this flag uId is a window handle and the whole window is the tool; without it uId is a
// number chosen by the caller and `rect` gives the area inside `hwnd`.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_DI_SETITEM 0x8000

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

struct TOOLINFOA {
  // The caller gives the size of the record it has, which is how the two lengths are told apart.
  // With 8-byte pointers and 4-byte rectangle fields the full record has 64 bytes and the shorter
  // one 56.
  UINT cbSize;
  UINT uFlags;
  // The window and uId together identify a tool in later messages, so both must be given as they
  // were when the tool was added.
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  // Has to remain the last field, because TTTOOLINFOA_V1_SIZE is worked out by taking its size off
  // the end. It must not be read when cbSize is the shorter size.
  LPARAM lParam;
};
typedef TOOLINFOA* LPTOOLINFOA;
typedef TOOLINFOA TOOLINFO;
typedef TOOLINFOA TTTOOLINFOA;
typedef TOOLINFOA TTTOOLINFO;
// The record before lParam was added.
#define TTTOOLINFOA_V1_SIZE (sizeof(TOOLINFOA) - sizeof(LPARAM))

struct TTHITTESTINFOA {
  HWND hwnd;
  POINT pt;
  TOOLINFOA ti;
};
typedef TTHITTESTINFOA TTHITTESTINFO;

// The parent answers a request for text either by copying up to 79 characters and a terminator
// into szText, or by pointing lpszText at a string of its own. Such a string has to outlive the
// handler, so a local buffer will not do.
struct NMTTDISPINFOA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
typedef NMTTDISPINFOA* LPNMTTDISPINFOA;
typedef NMTTDISPINFOA NMTTDISPINFO;
typedef NMTTDISPINFOA TOOLTIPTEXTA;
typedef NMTTDISPINFOA TOOLTIPTEXT;
typedef NMTTDISPINFOA* LPTOOLTIPTEXTA;

// Tool tips, status bar, progress bar and toolbar number their messages from WM_USER, so the same
// number means different things to different classes: WM_USER + 1 is TTM_ACTIVATE, SB_SETTEXTA,
// PBM_SETRANGE or TB_ENABLEBUTTON. Sending one to the wrong kind of window is not caught by the
// compiler.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_ADDTOOLA (WM_USER + 4)
#define TTM_DELTOOLA (WM_USER + 5)
#define TTM_NEWTOOLRECTA (WM_USER + 6)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLINFOA (WM_USER + 8)
#define TTM_SETTOOLINFOA (WM_USER + 9)
#define TTM_HITTESTA (WM_USER + 10)
#define TTM_GETTEXTA (WM_USER + 11)
#define TTM_UPDATETIPTEXTA (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_ENUMTOOLSA (WM_USER + 14)
#define TTM_GETCURRENTTOOLA (WM_USER + 15)
#define TTM_WINDOWFROMPOINT (WM_USER + 16)
#define TTM_SETTIPBKCOLOR (WM_USER + 19)
#define TTM_SETTIPTEXTCOLOR (WM_USER + 20)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_GETTIPBKCOLOR (WM_USER + 22)
#define TTM_GETTIPTEXTCOLOR (WM_USER + 23)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_UPDATE (WM_USER + 29)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTA
#define TTM_GETTOOLINFO TTM_GETTOOLINFOA
#define TTM_SETTOOLINFO TTM_SETTOOLINFOA
#define TTM_HITTEST TTM_HITTESTA
#define TTM_GETTEXT TTM_GETTEXTA
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTA
#define TTM_ENUMTOOLS TTM_ENUMTOOLSA
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLA

#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_GETDISPINFO TTN_GETDISPINFOA
#define TTN_NEEDTEXT TTN_NEEDTEXTA

// ---------------------------------------------------------------------------
// Status bar

#define STATUSCLASSNAMEA "msctls_statusbar32"
#define STATUSCLASSNAME STATUSCLASSNAMEA

#define SBARS_SIZEGRIP 0x0100
#define SBARS_TOOLTIPS 0x0800

// The drawing types start above the low byte because SB_SETTEXT carries them in wParam together
// with the part number: part 2 drawn raised is 2 | SBT_POPOUT, or 0x0202. SB_SIMPLEID fills the
// low byte and so names the simple-mode text rather than a part.
#define SBT_OWNERDRAW 0x1000
#define SBT_NOBORDERS 0x0100
#define SBT_POPOUT 0x0200
#define SBT_RTLREADING 0x0400
#define SB_SIMPLEID 0x00FF

#define SB_SETTEXTA (WM_USER + 1)
#define SB_GETTEXTA (WM_USER + 2)
#define SB_GETTEXTLENGTHA (WM_USER + 3)
// wParam is the number of parts and lParam an array with the right edge of each, in client
// coordinates and not widths. An edge of -1 runs to the end of the bar, so edges of 100, 250, -1
// make parts 100 and 150 wide and a last one that takes the rest.
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETBORDERS (WM_USER + 7)
#define SB_SETMINHEIGHT (WM_USER + 8)
#define SB_SIMPLE (WM_USER + 9)
#define SB_GETRECT (WM_USER + 10)
#define SB_ISSIMPLE (WM_USER + 14)
// Status bar and progress bar share this number, 0x2001, which lies outside the WM_USER block and
// so does not clash with their own messages.
#define SB_SETBKCOLOR CCM_SETBKCOLOR
#define SB_SETTEXT SB_SETTEXTA
#define SB_GETTEXT SB_GETTEXTA
#define SB_GETTEXTLENGTH SB_GETTEXTLENGTHA

// A status bar child of `parent` along its bottom edge, with the text in
// part 0.
HWND CreateStatusWindowA(LONG style, LPCSTR text, HWND parent, UINT id);
#define CreateStatusWindow CreateStatusWindowA

// ---------------------------------------------------------------------------
// Progress bar

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

struct PBRANGE {
  int iLow;
  int iHigh;
};
typedef PBRANGE* PPBRANGE;

// Packs both limits into lParam as 16-bit halves, the lower limit in the low one: 0 to 100 is
// 0x00640000. Limits that do not fit need PBM_SETRANGE32, which takes one in wParam and the other
// in lParam.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

// ---------------------------------------------------------------------------
// Toolbar

#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME TOOLBARCLASSNAMEA

#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// Being usable is a bit that must be set, so a button whose fsState is left at 0 appears disabled.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20

#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
// A button that stays down and releases the others of its group when pressed. The value 0x0006
// holds both bits, so `style & TBSTYLE_CHECK` finds these buttons too.
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_NOPREFIX 0x0020
#define BTNS_BUTTON TBSTYLE_BUTTON
#define BTNS_SEP TBSTYLE_SEP
#define BTNS_CHECK TBSTYLE_CHECK
#define BTNS_GROUP TBSTYLE_GROUP
#define BTNS_CHECKGROUP TBSTYLE_CHECKGROUP
#define BTNS_DROPDOWN TBSTYLE_DROPDOWN
#define BTNS_AUTOSIZE TBSTYLE_AUTOSIZE
#define BTNS_NOPREFIX TBSTYLE_NOPREFIX

// From here on the values are window styles of the toolbar itself. The button styles above end at
// 0x0020 and fit the single byte of TBBUTTON::fsStyle; these start at 0x0100 and would be cut off
// there.
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_ALTDRAG 0x0400
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTYLE_TRANSPARENT 0x8000

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  // Fills the record up to 16 bytes on a 64-bit build, so the pointer-sized dwData follows on its
  // natural boundary without hidden padding.
  BYTE bReserved[6];
  DWORD_PTR dwData;
  INT_PTR iString;
};
typedef TBBUTTON* LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

// With hInst set to HINST_COMMCTRL, nID is one of the IDB_ numbers below. With a null hInst it is
// a bitmap handle, and with a module it is the resource id, which is why the field is as wide as a
// pointer.
struct TBADDBITMAP {
  HINSTANCE hInst;
  UINT_PTR nID;
};
typedef TBADDBITMAP* LPTBADDBITMAP;

// The library's own button pictures (TB_ADDBITMAP with HINST_COMMCTRL).
#define HINST_COMMCTRL ((HINSTANCE)(LONG_PTR)-1)
#define IDB_STD_SMALL_COLOR 0
#define IDB_STD_LARGE_COLOR 1
#define IDB_VIEW_SMALL_COLOR 4
#define IDB_VIEW_LARGE_COLOR 5
// The VIEW_ numbers are picture positions within the IDB_VIEW_ sets. Added to an already filled
// toolbar, the set starts at the index that TB_ADDBITMAP returned, and iBitmap must be that index
// plus the VIEW_ number.
#define VIEW_LARGEICONS 0
#define VIEW_SMALLICONS 1
#define VIEW_LIST 2
#define VIEW_DETAILS 3
#define VIEW_SORTNAME 4
#define VIEW_SORTSIZE 5
#define VIEW_SORTDATE 6
#define VIEW_SORTTYPE 7
#define VIEW_PARENTFOLDER 8
#define VIEW_NETCONNECT 9
#define VIEW_NETDISCONNECT 10
#define VIEW_NEWFOLDER 11
#define VIEW_VIEWMENU 12

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONSA (WM_USER + 20)
#define TB_INSERTBUTTONA (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_GETITEMRECT (WM_USER + 29)
// Tells the toolbar sizeof(TBBUTTON) in wParam. Send it before adding buttons to a toolbar made
// with CreateWindow, since the size is what the control uses to step through the array of buttons.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_GETTOOLTIPS (WM_USER + 35)
#define TB_SETTOOLTIPS (WM_USER + 36)
#define TB_SETPARENT (WM_USER + 37)
#define TB_SETIMAGELIST (WM_USER + 48)
#define TB_GETIMAGELIST (WM_USER + 49)
#define TB_GETBUTTONSIZE (WM_USER + 58)
#define TB_ADDBUTTONS TB_ADDBUTTONSA
#define TB_INSERTBUTTON TB_INSERTBUTTONA

// ---------------------------------------------------------------------------
// Header control: a row of column titles whose dividers the user drags.

#define WC_HEADERA "SysHeader32"
#define WC_HEADER WC_HEADERA

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HIDDEN 0x0008

#define HDI_WIDTH 0x0001
// Width and height are one bit because both use the single field `cxy`; a horizontal header takes
// it as a width.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008

#define HDF_LEFT 0x0000
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
// Justification is a two-bit number like that of LVCFMT_JUSTIFYMASK, with the same values.
// HDF_STRING lies outside it and says that the item shows text.
#define HDF_JUSTIFYMASK 0x0003
#define HDF_STRING 0x4000

struct HDITEMA {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
};
typedef HDITEMA* LPHDITEMA;
typedef HDITEMA HDITEM;
typedef HDITEMA HD_ITEM;

// A request and its answer. The caller points prc at the area available and pwpos at a record to
// be filled; the control writes the header's position there and takes its height off the top of
// the rectangle. Both pointers must be valid.
struct HDLAYOUT {
  RECT* prc;
  WINDOWPOS* pwpos;
};
typedef HDLAYOUT* LPHDLAYOUT;

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004

// The caller sets pt; the control fills in flags and iItem. For HHT_ONDIVIDER, iItem is the column
// whose width the divider changes, which is the one to its left.
struct HDHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
};
typedef HDHITTESTINFO* LPHDHITTESTINFO;

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

// Notifications (NMHEADERA).  HDN_ITEMCHANGING and HDN_BEGINTRACK answered
// nonzero refuse the change / the drag.
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA

// pitem describes the item's values, and its mask tells which of them are present, so check for
// HDI_WIDTH before using cxy. The pointer is meant for use during the notification; copy what is
// needed later.
struct NMHEADERA {
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEMA* pitem;
};
typedef NMHEADERA* LPNMHEADERA;
typedef NMHEADERA NMHEADER;

inline int Header_GetItemCount(HWND h) { return static_cast<int>(SendMessageA(h, HDM_GETITEMCOUNT, 0, 0)); }
inline int Header_InsertItem(HWND h, int i, const HDITEMA* item) {
  // The position is passed in wParam, and an index past the end appends the item. Turning the
  // pointer into an LPARAM loses its const, so the promise not to change the caller's record rests
  // with the control. The answer is the new index, or -1 on failure.
  return static_cast<int>(SendMessageA(h, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
}
inline BOOL Header_DeleteItem(HWND h, int i) {
  return static_cast<BOOL>(SendMessageA(h, HDM_DELETEITEM, static_cast<WPARAM>(i), 0));
}
inline BOOL Header_GetItem(HWND h, int i, HDITEMA* item) {
  // The caller sets item->mask first, and for text also pszText and cchTextMax, because the
  // control reads these to know what to write and where.
  return static_cast<BOOL>(SendMessageA(h, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
}
inline BOOL Header_SetItem(HWND h, int i, const HDITEMA* item) {
  return static_cast<BOOL>(SendMessageA(h, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
}
inline BOOL Header_GetItemRect(HWND h, int i, RECT* r) {
  return static_cast<BOOL>(SendMessageA(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(r)));
}
inline BOOL Header_Layout(HWND h, HDLAYOUT* layout) {
  // This computes a placement and does not move the header. The caller applies the WINDOWPOS
  // afterwards, for instance with SetWindowPos, and uses the reduced rectangle for the rows below.
  return static_cast<BOOL>(SendMessageA(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
}
