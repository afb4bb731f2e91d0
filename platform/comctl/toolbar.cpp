// "ToolbarWindow32", in the small form the file dialog needs: one row of
// picture buttons (push, check and check-group buttons, separators), their
// states, the library's own view and standard pictures, WM_COMMAND to the
// parent when a button is clicked, and tips with TBSTYLE_TOOLTIPS.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/comctl/ccpriv.h"

namespace {

// One entry of the row, a button or a separator. Its place in the vector is the index that
// messages use, and no position is kept: ButtonRect works it out from the entries before it. For a
// separator, bitmap holds a width in pixels, not a picture number.
struct Button {
  int bitmap = 0;
  int command = 0;
  BYTE state = 0;
  BYTE style = 0;
  DWORD_PTR data = 0;
  INT_PTR string = 0;
};

// The state of one toolbar window, allocated in WM_NCCREATE, reached through CcData and deleted in
// WM_NCDESTROY.
struct Toolbar {
  std::vector<Button> buttons;
  // The distance in bytes between the caller's TBBUTTON records, which can differ from our own
  // sizeof once TB_BUTTONSTRUCTSIZE has been sent.
  size_t structSize = sizeof(TBBUTTON);
  // Created by the first AddBitmap call and destroyed in WM_NCDESTROY.
  HIMAGELIST own = nullptr;       // pictures added by TB_ADDBITMAP
  // While set, it is drawn in place of own. It is never destroyed here, so it stays the caller's
  // to free.
  HIMAGELIST external = nullptr;  // TB_SETIMAGELIST's
  int bmpCx = 16, bmpCy = 15;
  int btnCx = 24, btnCy = 22;
  // Receives WM_COMMAND and the tip's notifications. When null, the window's current parent is
  // looked up at the time of sending.
  HWND notify = nullptr;
  HWND tooltips = nullptr;
  // Index of the button held down by the mouse, or -1. Buttons can be deleted during a press, so
  // it is checked against the vector's size before each use.
  int pressed = -1;
  // Whether the pointer was over the pressed button at the last move. This decides if letting go
  // counts as a click.
  bool inside = false;
  // Set while Place moves the window, because SetWindowPos sends WM_SIZE at once and that handler
  // calls Place again.
  bool placing = false;
  // True only for a tip created in WM_CREATE, which the toolbar must destroy itself.
  bool ownTips = false;
};

HIMAGELIST Images(Toolbar* tb) { return tb->external ? tb->external : tb->own; }

// The divider is a two-pixel line along the top. ButtonRect, Place and Paint must all ask here, so
// that buttons, height and drawing agree.
bool Divider(HWND hwnd) { return !(GetWindowLongA(hwnd, GWL_STYLE) & CCS_NODIVIDER); }

// Gives the first match when ids repeat. Separators are searched too, so one carrying the same id
// earlier in the row is found before the button.
int Index(Toolbar* tb, int command) {
  for (size_t i = 0; i < tb->buttons.size(); ++i)
    if (tb->buttons[i].command == command) return static_cast<int>(i);
  return -1;
}

// Adds up the widths of the visible entries to the left. With default sizes and a divider, button,
// separator, button puts index 2 at x = 24 + 8 = 32 to 56, y = 2 to 24. The index isn't checked
// against the end of the vector, so callers must keep it below the count.
RECT ButtonRect(HWND hwnd, Toolbar* tb, int i) {
  int x = 0, y = Divider(hwnd) ? 2 : 0;
  for (int k = 0; k <= i; ++k) {
    const Button& b = tb->buttons[size_t(k)];
    // A hidden entry takes no room, so those after it move left. Its own rectangle is empty, which
    // PtInRect never hits.
    if (b.state & TBSTATE_HIDDEN) {
      if (k == i) return RECT{0, 0, 0, 0};
      continue;
    }
    // A separator without a positive width of its own gets 8 pixels.
    int w = (b.style & TBSTYLE_SEP) ? (b.bitmap > 0 ? b.bitmap : 8) : tb->btnCx;
    if (k == i) return RECT{x, y, x + w, y + tb->btnCy};
    x += w;
  }
  return RECT{0, 0, 0, 0};
}

// Separators are reported like buttons, so the caller has to sort them out.
int HitButton(HWND hwnd, Toolbar* tb, POINT pt) {
  for (size_t i = 0; i < tb->buttons.size(); ++i) {
    RECT r = ButtonRect(hwnd, tb, static_cast<int>(i));
    if (PtInRect(&r, pt)) return static_cast<int>(i);
  }
  return -1;
}

// Sizes the bar from its style and the parent's client area. Unless CCS_NOPARENTALIGN is set it
// spans the parent's width, and CCS_NORESIZE leaves the window alone altogether.
void Place(HWND hwnd, Toolbar* tb) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  HWND parent = GetParent(hwnd);
  if (!parent || tb->placing || (style & CCS_NORESIZE)) return;
  RECT pc;
  GetClientRect(parent, &pc);
  // Two pixels are left below the buttons: 22 + 2 + 2 = 26 with default sizes and a divider.
  int h = tb->btnCy + (Divider(hwnd) ? 2 : 0) + 2;
  RECT now;
  GetWindowRect(hwnd, &now);
  // GetWindowRect answers in screen coordinates, while SetWindowPos takes a child's position
  // relative to the parent's client area.
  POINT at{now.left, now.top};
  ScreenToClient(parent, &at);
  bool own = (style & CCS_NOPARENTALIGN) != 0;
  int x = own ? at.x : 0;
  int y = own || (style & CCS_NOMOVEY) ? at.y : ((style & 0x3) == CCS_BOTTOM ? pc.bottom - h : 0);
  int w = own ? now.right - now.left : pc.right;
  tb->placing = true;
  SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  tb->placing = false;
}

// With TBSTYLE_TOOLTIPS every button is a tool of the toolbar's tip, by
// its command id, its text asked for with TTN_NEEDTEXT (passed on to the
// parent).
void SyncTips(HWND hwnd, Toolbar* tb) {
  if (!tb->tooltips || !IsWindow(tb->tooltips)) return;
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // Always asks for tool 0, since deleting it moves the next one into its place. The list is
  // rebuilt from nothing because one added or hidden button shifts the rectangles of those after
  // it.
  while (SendMessageA(tb->tooltips, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti)))
    SendMessageA(tb->tooltips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  for (size_t i = 0; i < tb->buttons.size(); ++i) {
    const Button& b = tb->buttons[i];
    if ((b.style & TBSTYLE_SEP) || (b.state & TBSTATE_HIDDEN)) continue;
    TOOLINFOA add{};
    add.cbSize = sizeof add;
    add.hwnd = hwnd;
    // Without TTF_IDISHWND in the flags, the tip treats this as a plain id and uses the rectangle
    // to find the tool.
    add.uId = static_cast<UINT_PTR>(b.command);
    add.rect = ButtonRect(hwnd, tb, static_cast<int>(i));
    // Makes the tip send TTN_NEEDTEXT to add.hwnd, this toolbar, whose WM_NOTIFY case hands it on.
    add.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(tb->tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&add));
  }
}

// The library's own pictures, drawn here: `count` images of 16 x 16 (or
// 24 x 24 for the large sets) over the button face, kind 0 standard, 1 view.
HBITMAP LibraryPictures(int kind, int size, int count) {
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = size * count;
  // A negative height makes the rows run from the top down.
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bm);
  // AddBitmap masks with this same grey, so whatever isn't painted over becomes transparent. The
  // two values must stay equal.
  const COLORREF key = RGB(192, 192, 192);
  CcFill(mem, RECT{0, 0, size * count, size}, key);
  COLORREF ink = RGB(0, 0, 128), paper = RGB(255, 255, 255), folder = RGB(255, 204, 0);
  int u = size / 16;
  if (u < 1) u = 1;
  for (int k = 0; k < count; ++k) {
    int x0 = k * size;
    // Takes edges in grid units within picture k, with right and bottom exclusive, and moves them
    // to that picture's place in the strip.
    auto box = [&](int l, int t, int r, int b, COLORREF c) { CcFill(mem, RECT{x0 + l * u, t * u, x0 + r * u, b * u}, c); };
    if (kind == 1) {
      switch (k) {
        case VIEW_LARGEICONS:
          box(1, 1, 7, 7, ink); box(9, 1, 15, 7, ink); box(1, 9, 7, 15, ink); box(9, 9, 15, 15, ink);
          break;
        case VIEW_SMALLICONS:
          // Three rows in two columns: r = 0, 1, 2 gives tops at 2, 7 and 12, each square three
          // units high.
          for (int r = 0; r < 3; ++r) { box(1, 2 + r * 5, 4, 5 + r * 5, ink); box(9, 2 + r * 5, 12, 5 + r * 5, ink); }
          break;
        case VIEW_LIST:
          for (int r = 0; r < 4; ++r) { box(1, 1 + r * 4, 3, 3 + r * 4, ink); box(4, 2 + r * 4, 7, 3 + r * 4, ink);
                                        box(9, 1 + r * 4, 11, 3 + r * 4, ink); box(12, 2 + r * 4, 15, 3 + r * 4, ink); }
          break;
        case VIEW_DETAILS:
          for (int r = 0; r < 4; ++r) { box(1, 1 + r * 4, 3, 3 + r * 4, ink); box(4, 2 + r * 4, 15, 3 + r * 4, ink); }
          break;
        case VIEW_PARENTFOLDER:
        case VIEW_NEWFOLDER:
          box(1, 4, 13, 14, folder); box(1, 3, 6, 4, folder);
          if (k == VIEW_PARENTFOLDER) {
            // An arrow pointing up: the shaft, then the head widening
            // row by row below its tip.
            box(6, 7, 8, 13, ink);
            box(6, 3, 8, 4, ink); box(5, 4, 9, 5, ink); box(4, 5, 10, 6, ink); box(3, 6, 11, 7, ink);
          }
          else { box(11, 1, 15, 2, ink); box(12, 0, 14, 3, ink); }
          break;
        default:
          // Pictures without a drawing of their own get a sheet with a bar whose height depends on
          // k: k = 6 leaves remainder 2, so the bar covers rows 8 to 10.
          box(2, 2, 14, 14, paper); box(4, 4 + (k % 4) * 2, 12, 6 + (k % 4) * 2, ink);
          break;
      }
    } else {
      box(3, 1, 13, 15, paper);
      box(5, 3 + (k % 5) * 2, 11, 5 + (k % 5) * 2, ink);
      if (k >= 5) box(5, 12, 11, 13, RGB(128, 0, 0));
    }
  }
  // The bitmap must leave the DC before AddBitmap can pass it to the image list. The caller owns
  // it and deletes it.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bm;
}

// Appends pictures from one of three sources, the library's sets, a bitmap handle or a module's
// resource, and returns the index of the first new one, or -1 on failure. Buttons refer to
// pictures by that index plus an offset.
int AddBitmap(HWND hwnd, Toolbar* tb, int count, const TBADDBITMAP* add) {
  if (!add) return -1;
  // Created late, so that a TB_SETBITMAPSIZE sent earlier decides the picture size. ILC_MASK is
  // needed for ImageList_AddMasked to keep transparency.
  if (!tb->own) tb->own = ImageList_Create(tb->bmpCx, tb->bmpCy, ILC_COLOR32 | ILC_MASK, 8, 8);
  int first = ImageList_GetImageCount(tb->own);
  HBITMAP bm = nullptr;
  bool ownBitmap = false;
  if (add->hInst == HINST_COMMCTRL) {
    int id = static_cast<int>(add->nID);
    // Odd ids are the large sets: IDB_VIEW_LARGE_COLOR is 5, giving kind 1 and size 24.
    bool large = (id & 1) != 0;
    int kind = id >= IDB_VIEW_SMALL_COLOR ? 1 : 0;
    int size = large ? 24 : 16;
    if (tb->bmpCx != size || tb->bmpCy != size) {
      // The library's sets have square pictures of their own size.
      if (ImageList_GetImageCount(tb->own) == 0) {
        // Done only while the list is empty, because ImageList_SetIconSize removes all images and
        // would break indexes already handed out.
        tb->bmpCx = tb->bmpCy = size;
        ImageList_SetIconSize(tb->own, size, size);
        // Buttons grow to fit but never shrink: size 24 gives at least 32 x 31, and size 16 turns
        // the default 24 x 22 into 24 x 23.
        tb->btnCx = std::max(tb->btnCx, size + 8);
        tb->btnCy = std::max(tb->btnCy, size + 7);
      }
    }
    bm = LibraryPictures(kind, size, kind == 1 ? 13 : 15);
    ownBitmap = true;
  } else if (!add->hInst) {
    // Without a module, nID is itself a bitmap handle. It belongs to the caller and isn't deleted
    // below.
    bm = reinterpret_cast<HBITMAP>(add->nID);
  } else {
    // The resource is cut into pictures bmpCx wide, with grey as the transparent colour.
    HIMAGELIST loaded = ImageList_LoadImageA(add->hInst, MAKEINTRESOURCEA(add->nID), tb->bmpCx, 0, RGB(192, 192, 192),
                                             IMAGE_BITMAP, 0);
    if (!loaded) return -1;
    // Copy the pictures over one by one through a bitmap.
    int n = ImageList_GetImageCount(loaded);
    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = tb->bmpCx;
    bi.bmiHeader.biHeight = -tb->bmpCy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HBITMAP one = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, one);
    for (int k = 0; k < n; ++k) {
      // Grey is laid down again before each picture. Otherwise the previous one would show through
      // the transparent parts, and those parts would not be masked again when added.
      CcFill(mem, RECT{0, 0, tb->bmpCx, tb->bmpCy}, RGB(192, 192, 192));
      ImageList_Draw(loaded, k, mem, 0, 0, ILD_TRANSPARENT);
      // A bitmap can't be handed to the image list while it is selected into a DC, so it is taken
      // out for the call and put back for the next round.
      SelectObject(mem, old);
      ImageList_AddMasked(tb->own, one, RGB(192, 192, 192));
      SelectObject(mem, one);
    }
    SelectObject(mem, old);
    DeleteObject(one);
    DeleteDC(mem);
    ImageList_Destroy(loaded);
    InvalidateRect(hwnd, nullptr, TRUE);
    return first;
  }
  if (!bm) return -1;
  // The list divides the strip by its own picture width, so 208 pixels at 16 each make 13
  // pictures. It keeps copies, which is why our bitmap can be deleted next.
  int got = ImageList_AddMasked(tb->own, bm, RGB(192, 192, 192));
  if (ownBitmap) DeleteObject(bm);
  if (got < 0) return -1;
  (void)count;
  InvalidateRect(hwnd, nullptr, TRUE);
  return first;
}

// The one place where check marks change under the group rule; both clicks and TB_CHECKBUTTON come
// through here. Unchecking a group button checks no other, so a group can end up with none.
void CheckButton(Toolbar* tb, int i, bool check) {
  Button& b = tb->buttons[size_t(i)];
  if (check) {
    b.state |= TBSTATE_CHECKED;
    // TBSTYLE_CHECKGROUP is two bits, check and group, so both must be present. With group buttons
    // at 2, 3, 4 and 6 and a separator at 5, checking 3 clears 2 and 4 but leaves 6.
    if ((b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) {
      // The other buttons of the same run of group buttons let go.
      for (int k = i - 1; k >= 0 && (tb->buttons[size_t(k)].style & TBSTYLE_GROUP) &&
                          !(tb->buttons[size_t(k)].style & TBSTYLE_SEP);
           --k)
        tb->buttons[size_t(k)].state &= ~TBSTATE_CHECKED;
      for (size_t k = size_t(i) + 1; k < tb->buttons.size() && (tb->buttons[k].style & TBSTYLE_GROUP) &&
                                      !(tb->buttons[k].style & TBSTYLE_SEP);
           ++k)
        tb->buttons[k].state &= ~TBSTATE_CHECKED;
    }
  } else {
    b.state &= ~TBSTATE_CHECKED;
  }
}

// Draws the whole client area each time, background included, because WM_ERASEBKGND paints
// nothing.
void Paint(HWND hwnd, Toolbar* tb, HDC dc) {
  RECT c;
  GetClientRect(hwnd, &c);
  CcFillSys(dc, c, COLOR_BTNFACE);
  if (Divider(hwnd)) {
    CcFill(dc, RECT{0, 0, c.right, 1}, GetSysColor(COLOR_BTNSHADOW));
    CcFill(dc, RECT{0, 1, c.right, 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  bool flat = (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_FLAT) != 0;
  HIMAGELIST images = Images(tb);
  int cx = tb->bmpCx, cy = tb->bmpCy;
  // An external list may have pictures of another size than bmpCx and bmpCy, and centring needs
  // the real one.
  if (images) ImageList_GetIconSize(images, &cx, &cy);
  for (size_t i = 0; i < tb->buttons.size(); ++i) {
    const Button& b = tb->buttons[i];
    if (b.state & TBSTATE_HIDDEN) continue;
    RECT r = ButtonRect(hwnd, tb, static_cast<int>(i));
    if (b.style & TBSTYLE_SEP) {
      if (flat) {
        // In a flat bar, a separator at 24 to 32 has its middle at 28: the dark line fills column
        // 27 and the light one column 28. Otherwise it is just a gap.
        int x = (r.left + r.right) / 2;
        CcFill(dc, RECT{x - 1, r.top + 1, x, r.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
        CcFill(dc, RECT{x, r.top + 1, x + 1, r.bottom - 1}, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
      continue;
    }
    bool down = (b.state & (TBSTATE_CHECKED | TBSTATE_PRESSED)) != 0;
    if (b.state & TBSTATE_CHECKED) CcFillSys(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT);
    // A flat bar leaves out the raised edge, so its buttons show a border only when pressed or
    // checked.
    if (down || !flat) CcEdge(dc, r, !down);
    int shift = down ? 1 : 0;
    // A disabled button's picture is blended half and half with the button face colour passed to
    // the draw call.
    UINT style = ILD_TRANSPARENT | ((b.state & TBSTATE_ENABLED) ? 0 : ILD_BLEND50);
    if (images && b.bitmap >= 0)
      ImageList_DrawEx(images, b.bitmap, dc, r.left + (r.right - r.left - cx) / 2 + shift,
                       r.top + (r.bottom - r.top - cy) / 2 + shift, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE), style);
  }
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Toolbar* tb = CcData<Toolbar>(hwnd);
  // Some messages arrive before WM_NCCREATE or after WM_NCDESTROY, when no state exists.
  if (!tb && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
  auto byCommand = [&](WPARAM id) { return Index(tb, static_cast<int>(id)); };
  // The tools are added without TTF_SUBCLASS, so the tip sees no mouse movement unless it is
  // relayed here.
  if (tb && tb->tooltips && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
    MSG m{hwnd, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), POINT{0, 0}};
    SendMessageA(tb->tooltips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  switch (message) {
    case WM_NCCREATE:
      CcSetData(hwnd, new Toolbar);
      // Goes on to DefWindowProc, whose nonzero answer lets creation continue.
      break;
    case WM_CREATE:
      tb->notify = GetParent(hwnd);
      Place(hwnd, tb);
      if (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
        // No tools are added yet, as there are no buttons. SyncTips fills the tip when they
        // arrive.
        tb->tooltips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr,
                                       nullptr, nullptr);
        tb->ownTips = tb->tooltips != nullptr;
      }
      return 0;
    case WM_DESTROY:
      if (tb->ownTips && IsWindow(tb->tooltips)) DestroyWindow(tb->tooltips);
      // Cleared so that later messages aren't relayed to a window that is gone.
      tb->tooltips = nullptr;
      return 0;
    case WM_NOTIFY: {
      // The tip's requests go on to the parent, as the toolbar's own.
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      HWND to = tb->notify ? tb->notify : GetParent(hwnd);
      // Sent on with the same NMHDR, so text the parent writes into the structure goes straight
      // back to the tip.
      if (h && h->hwndFrom == tb->tooltips && to) return SendMessageA(to, WM_NOTIFY, wParam, lParam);
      return 0;
    }
    case WM_NCDESTROY:
      if (tb->own) ImageList_Destroy(tb->own);
      delete tb;
      CcSetData<Toolbar>(hwnd, nullptr);
      break;
    case WM_SIZE:
      Place(hwnd, tb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, tb, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click. Treating it as a press keeps
    // fast clicking from losing every other click.
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int i = HitButton(hwnd, tb, pt);
      if (i < 0) return 0;
      Button& b = tb->buttons[size_t(i)];
      if ((b.style & TBSTYLE_SEP) || !(b.state & TBSTATE_ENABLED)) return 0;
      tb->pressed = i;
      tb->inside = true;
      b.state |= TBSTATE_PRESSED;
      // With the capture held, moves and the release are still delivered when the pointer leaves
      // the toolbar.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (tb->pressed >= 0 && tb->pressed < static_cast<int>(tb->buttons.size())) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r = ButtonRect(hwnd, tb, tb->pressed);
        bool in = PtInRect(&r, pt) != 0;
        if (in != tb->inside) {
          tb->inside = in;
          Button& b = tb->buttons[size_t(tb->pressed)];
          b.state = in ? (b.state | TBSTATE_PRESSED) : (b.state & ~TBSTATE_PRESSED);
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP: {
      int i = tb->pressed;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler then
      // finds no press to cancel.
      tb->pressed = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (i < 0 || i >= static_cast<int>(tb->buttons.size())) return 0;
      Button& b = tb->buttons[size_t(i)];
      b.state &= ~TBSTATE_PRESSED;
      InvalidateRect(hwnd, nullptr, TRUE);
      // Letting go outside the button cancels the click: no check change and no command.
      if (!tb->inside) return 0;
      if ((b.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
        CheckButton(tb, i, true);  // a checked group button stays checked
      else if (b.style & TBSTYLE_CHECK)
        CheckButton(tb, i, !(b.state & TBSTATE_CHECKED));
      int command = b.command;
      HWND to = tb->notify ? tb->notify : GetParent(hwnd);
      // Sent last, after the check state is updated, so the parent can read the new state. Its
      // handler may change the buttons or destroy the toolbar, so neither b nor tb may be used
      // afterwards.
      if (to) SendMessageA(to, WM_COMMAND, MAKEWPARAM(command, 0), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture during a press, so the button is let go without a command.
      if (tb->pressed >= 0 && tb->pressed < static_cast<int>(tb->buttons.size()) &&
          reinterpret_cast<HWND>(lParam) != hwnd) {
        tb->buttons[size_t(tb->pressed)].state &= ~TBSTATE_PRESSED;
        tb->pressed = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;

    case TB_BUTTONSTRUCTSIZE:
      // Records from older callers end before dwData; a size beyond ours
      // is read only as far as ours goes.
      tb->structSize = std::max<size_t>(wParam, offsetof(TBBUTTON, bReserved));
      return 0;
    case TB_ADDBITMAP:
      return AddBitmap(hwnd, tb, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
      if (!lParam) return FALSE;
      auto* bytes = reinterpret_cast<const BYTE*>(lParam);
      int count = message == TB_ADDBUTTONSA ? static_cast<int>(wParam) : 1;
      // An insert position past the end, such as -1 seen as unsigned, appends.
      size_t at = message == TB_ADDBUTTONSA ? tb->buttons.size() : std::min<size_t>(wParam, tb->buttons.size());
      for (int k = 0; k < count; ++k) {
        TBBUTTON in{};
        // Copies no more than either side holds; what a short record lacks stays zero from the
        // initialiser.
        std::memcpy(&in, bytes + size_t(k) * tb->structSize, std::min(tb->structSize, sizeof in));
        Button b;
        b.bitmap = in.iBitmap;
        b.command = in.idCommand;
        b.state = in.fsState;
        b.style = in.fsStyle;
        if (tb->structSize >= sizeof(TBBUTTON)) {
          b.data = in.dwData;
          b.string = in.iString;
        }
        // Adding k keeps the caller's order: with at = 3, three records land at 3, 4 and 5.
        tb->buttons.insert(tb->buttons.begin() + static_cast<std::ptrdiff_t>(at + size_t(k)), b);
      }
      SyncTips(hwnd, tb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_DELETEBUTTON: {
      if (wParam >= tb->buttons.size()) return FALSE;
      tb->buttons.erase(tb->buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
      SyncTips(hwnd, tb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETBUTTON: {
      auto* out = reinterpret_cast<TBBUTTON*>(lParam);
      if (!out || wParam >= tb->buttons.size()) return FALSE;
      const Button& b = tb->buttons[wParam];
      *out = TBBUTTON{};
      out->iBitmap = b.bitmap;
      out->idCommand = b.command;
      out->fsState = b.state;
      out->fsStyle = b.style;
      out->dwData = b.data;
      out->iString = b.string;
      return TRUE;
    }
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(tb->buttons.size());
    case TB_COMMANDTOINDEX:
      return byCommand(wParam);
    case TB_GETITEMRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= tb->buttons.size() || (tb->buttons[wParam].state & TBSTATE_HIDDEN)) return FALSE;
      *out = ButtonRect(hwnd, tb, static_cast<int>(wParam));
      return TRUE;
    }
    case TB_CHECKBUTTON:
    case TB_ENABLEBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE: {
      // These messages name a button by command id, while TB_GETBUTTON, TB_DELETEBUTTON and
      // TB_GETITEMRECT take an index.
      int i = byCommand(wParam);
      if (i < 0) return FALSE;
      bool on = LOWORD(lParam) != 0;
      Button& b = tb->buttons[size_t(i)];
      BYTE bit = message == TB_ENABLEBUTTON ? TBSTATE_ENABLED
                 : message == TB_PRESSBUTTON ? TBSTATE_PRESSED
                 : message == TB_HIDEBUTTON  ? TBSTATE_HIDDEN
                 : message == TB_INDETERMINATE ? TBSTATE_INDETERMINATE
                                               : TBSTATE_CHECKED;
      if (bit == TBSTATE_CHECKED)
        CheckButton(tb, i, on);
      else
        b.state = on ? (b.state | bit) : (b.state & ~bit);
      // Hiding or showing a button moves those to its right, so the tip's rectangles must be
      // rebuilt.
      if (bit == TBSTATE_HIDDEN) SyncTips(hwnd, tb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
      int i = byCommand(wParam);
      if (i < 0) return -1;
      BYTE bit = message == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
                 : message == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                 : message == TB_ISBUTTONHIDDEN  ? TBSTATE_HIDDEN
                 : message == TB_ISBUTTONINDETERMINATE ? TBSTATE_INDETERMINATE
                                                       : TBSTATE_CHECKED;
      // Returns the bit itself, not 1: an enabled button gives 4. An unknown id gives -1.
      return tb->buttons[size_t(i)].state & bit;
    }
    case TB_SETSTATE: {
      int i = byCommand(wParam);
      if (i < 0) return FALSE;
      tb->buttons[size_t(i)].state = static_cast<BYTE>(LOWORD(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETSTATE: {
      int i = byCommand(wParam);
      return i < 0 ? -1 : tb->buttons[size_t(i)].state;
    }
    case TB_SETBUTTONSIZE:
      tb->btnCx = std::max<int>(LOWORD(lParam), 1);
      tb->btnCy = std::max<int>(HIWORD(lParam), 1);
      // The bar's height follows the button height, and the tip's rectangles follow both button
      // sizes.
      Place(hwnd, tb);
      SyncTips(hwnd, tb);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TB_SETBITMAPSIZE:
      tb->bmpCx = std::max<int>(LOWORD(lParam), 1);
      tb->bmpCy = std::max<int>(HIWORD(lParam), 1);
      // Changing the size would drop all pictures, so a list that already has some keeps its size.
      if (tb->own && ImageList_GetImageCount(tb->own) == 0) ImageList_SetIconSize(tb->own, tb->bmpCx, tb->bmpCy);
      return TRUE;
    case TB_GETBUTTONSIZE:
      return MAKELONG(tb->btnCx, tb->btnCy);
    case TB_AUTOSIZE:
      Place(hwnd, tb);
      return 0;
    case TB_SETPARENT: {
      HWND old = tb->notify;
      tb->notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETIMAGELIST: {
      HIMAGELIST old = tb->external;
      tb->external = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // The previous list goes back to the caller, who decides whether to destroy it.
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(Images(tb));
    case TB_SETTOOLTIPS:
      // A tip the toolbar made is destroyed when a different one takes its place; one handed in
      // earlier is left to its owner.
      if (tb->ownTips && IsWindow(tb->tooltips) && tb->tooltips != reinterpret_cast<HWND>(wParam))
        DestroyWindow(tb->tooltips);
      tb->ownTips = false;
      tb->tooltips = reinterpret_cast<HWND>(wParam);
      SyncTips(hwnd, tb);
      return 0;
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(tb->tooltips);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, and the two redraw flags repaint the full bar
// when its size changes.
void ToolbarRegisterClass() { CcRegister(TOOLBARCLASSNAMEA, ToolbarProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }
