// The colour control's window procedure, state, entry points and the
// dispatch of paint and mouse messages to its views.
#include <cstring>
#include <new>

#include "color/clrcms.h"
#include "color/clrhooks.h"
#include "color/palctx.h"
#include "color/ui/clrctlint.h"
#include "color/ui/clrui.h"
#include "color/ui/winstate.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "suite/runtime/reslib.h"

namespace {

// One setting for all colour controls, on until ClrCtlSetCellStyle3D changes it.
int g_cellStyle3D = 1;
// Slot 4 is the slot ClrCtlStateOf reads. Storing null there puts the window procedure on its
// stateless path.
void StoreState(HWND hwnd, ClrCtlState* s) { ClrUiStoreWindowState(hwnd, 4, s); }
bool g_failNextAllocation = false;
// Shared by all controls. MouseMove loads it at the first zone drag, and Destroy sets it back to
// null so that a later drag loads it again.
HCURSOR g_moduleDragCursor = nullptr;

ClrCtlState* StateOf(HWND dialog, int id) { return ClrCtlStateOf(GetDlgItem(dialog, id)); }

void SetRgb(ColourRecord* c, int red, int green, int blue) { *c = ClrMakeRgb(red, green, blue); }

void SetModel(ColourRecord* c, int model, int a = 0, int b = 0, int d = 0, int e = 0) {
  *c = ClrMakeCmyk(model, a, b, d, e);
}

void ButtonFace(ColourRecord* c) {
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  SetRgb(c, GetRValue(face), GetGValue(face), GetBValue(face));
}

void DestroyCheckBox(ClrCtlState* s) { ClrCtlDestroyCheckBox(s); }

// A child's rectangle is turned from screen into parent client coordinates, because ClrCtlSetMode
// later hands positions based on s->rect to SetWindowPos. A popup or parentless window keeps
// screen coordinates.
void TakeWindowRect(ClrCtlState* s) {
  HWND w = s->window;
  RECT r;
  GetWindowRect(w, &r);
  if (!(GetWindowLongA(w, GWL_STYLE) & WS_POPUP) && GetParent(w)) {
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, GetParent(w), p, 2);
    r = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
  }
  // The layout counts the rectangle inclusively.
  s->rect = RECT{r.left, r.top, r.right - 1, r.bottom - 1};
  ClrCtlComputeLayout(&s->layout, &s->rect);
}

// Answers 0 even when memory runs out, so the window is still created. It then lives without a
// state, and the window procedure handles that case separately.
LRESULT Create(HWND hwnd) {
  HGLOBAL block = nullptr;
  if (g_failNextAllocation)
    g_failNextAllocation = false;
  else
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ClrCtlState));
  // The block stays locked until Destroy, because the window slot and the pointers set below hold
  // plain addresses into it.
  void* address = block ? GlobalLock(block) : nullptr;
  if (!address) {
    if (block) GlobalFree(block);
    StoreState(hwnd, nullptr);
    return 0;
  }
  // Built in place in the zero-filled block, so Destroy has to call the destructor by hand before
  // it frees the memory.
  ClrCtlState* s = new (address) ClrCtlState{};
  StoreState(hwnd, s);
  // Must be set before TakeWindowRect, which reads the window from the state.
  s->window = hwnd;
  s->strip.initialSelection = -1;
  ButtonFace(&s->background);
  TakeWindowRect(s);
  s->palettes.currentType = 7;
  // Edits made through this embedded context post kPalOwnerMessage to the control itself.
  s->palettes.owner = hwnd;
  s->palettes.configFile = s->palettes.configFileBuffer;
  s->palettes.customDir = s->palettes.customDirBuffer;
  PalInitLists(&s->palettes);
  s->drawing = RasterCreateContext();
  s->gridSizeIndex = 6;
  SetRgb(&s->corners[0], 0, 0, 0);
  SetRgb(&s->corners[1], 0, 255, 0);
  SetRgb(&s->corners[2], 0, 0, 255);
  SetRgb(&s->corners[3], 255, 255, 255);
  return 0;
}

// Everything reached through the state is released first, then the window slot is cleared, and the
// block goes last. Messages that still arrive after WM_DESTROY then find no state instead of freed
// memory.
void Destroy(HWND hwnd, ClrCtlState* s) {
  DestroyCheckBox(s);
  if (s->drawing) RasterFreeContext(s->drawing);
  ClrCtlFreeViewBitmaps(s);
  ClrCtlFreeGrid(s);
  // The embedded context's palette blocks belong to the control: freed
  // here, or every control would leave its palettes behind.
  PalFreeEntries(&s->palettes.custom);
  PalFreeEntries(&s->palettes.shared);
  PalFreeEntries(&s->palettes.second);
  if (s->handleCursor) DestroyCursor(s->handleCursor);
  if (s->secondCursor) DestroyCursor(s->secondCursor);
  if (g_moduleDragCursor) DestroyCursor(g_moduleDragCursor);
  g_moduleDragCursor = nullptr;
  StoreState(hwnd, nullptr);
  s->~ClrCtlState();
  // The state does not keep its own handle, so it is recovered from the locked address.
  HGLOBAL block = GlobalHandle(s);
  if (block) {
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

bool ModeNeedsStrip(int mode) { return mode == CLRCTL_STRIP; }

// The view is prepared before BeginPaint, under the colour variant for the context's display: 1
// for halftone, 2 otherwise. The variant is put back afterwards so that the choice does not
// outlast this paint. An unattached control or one without a mode still runs BeginPaint and
// EndPaint, which validate the update region.
LRESULT Paint(HWND hwnd, ClrCtlState* s) {
  RECT update;
  if (!GetUpdateRect(hwnd, &update, FALSE)) return 0;
  if (s->attached && s->mode) {
    if (s->context) ClrCmsSetVariantUnlessFixed(s->context->halftone ? 1 : 2);
    ClrCtlPrepareView(s);
    if (s->context) ClrCmsRestoreVariant();
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (s->attached && s->mode) {
    if (s->mode == CLRCTL_BLEND_GRID) ClrCtlDrawBlendGrid(s, dc);
    if (s->mode == CLRCTL_STRIP && s->stripPalette) ClrCtlDrawStrip(s, dc);
    ClrCtlDrawView(s, dc);
    ClrCtlDrawOverlays(s, dc, &s->current);
    // Records which colour the markers on the screen now show.
    s->previous = s->current;
    if (s->mode == CLRCTL_HLS_DISC) s->disc = s->current;
    // From now on ClrCtlSetColourRecord may update the markers directly; before the first paint
    // there are none to update.
    s->painted = 1;
  }
  EndPaint(hwnd, &ps);
  return 1;
}

// Modes outside 1 to 15 count as zones too, including the 0 of a control whose mode was never set.
bool IsZoneMode(int mode) { return mode == 11 || mode == 12 || mode == 14 || mode < 1 || mode > 15; }

LRESULT ButtonDown(HWND hwnd, ClrCtlState* s, WPARAM keys, int x, int y) {
  if (keys & MK_RBUTTON) {
    RECT client;
    GetClientRect(hwnd, &client);
    POINT p = {x, y};
    // A press with both buttons held is ignored, and the right button alone counts only inside the
    // client area.
    if ((keys & MK_LBUTTON) || !PtInRect(&client, p)) return 0;
  }
  if (!s->attached) return 0;
  int mode = s->mode;
  if (mode == CLRCTL_BLEND_GRID) {
    // The strip, grid and zone handlers test no button.
    ClrCtlGridPress(s, x, y, keys);
  } else if (IsZoneMode(mode)) {
    ClrCtlZonePress(s, x, y, keys);
  } else if (mode == CLRCTL_STRIP) {
    if (s->stripPalette) ClrCtlStripPress(s, x, y, keys);
  } else if (keys & MK_LBUTTON) {
    ClrCtlViewPress(s, x, y, keys);
  }
  // The press handlers decide whether a drag starts. Capture keeps the moves and the release
  // coming to this window when the pointer leaves it.
  if (s->drag) SetCapture(hwnd);
  return 0;
}

// While a drag runs, moves go to the view or the strip. Without one, the strip tells the parent
// about the hover, and the remaining views show the handle cursor while the pointer is over their
// handle.
LRESULT MouseMove(HWND hwnd, ClrCtlState* s, WPARAM keys, int x, int y) {
  if (!s->attached) return 0;
  if (s->drag) {
    if (!IsZoneMode(s->mode) && s->mode != CLRCTL_STRIP && s->mode != CLRCTL_BLEND_GRID) ClrCtlViewDrag(s, x, y);
    if (s->mode == CLRCTL_BLEND_GRID && s->handleCursor) SetCursor(s->handleCursor);
    if (s->mode == CLRCTL_STRIP) ClrCtlStripDrag(s, x, y);
  } else if (s->mode == CLRCTL_STRIP) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    PostMessageA(GetParent(hwnd), CCN_STRIPHOVER, WPARAM(GetDlgCtrlID(hwnd)), 0);
  }
  if (IsZoneMode(s->mode)) {
    // Zones go by the button state rather than s->drag, so the drag cursor shows on any move with
    // the left button down.
    if (keys & MK_LBUTTON) {
      if (!g_moduleDragCursor) g_moduleDragCursor = LoadCursorA(RtResourceInstance(), MAKEINTRESOURCEA(kClrUiDragCursor));
      if (g_moduleDragCursor) SetCursor(g_moduleDragCursor);
    }
  } else if (!s->drag && s->mode != CLRCTL_BLEND_GRID && s->mode != CLRCTL_STRIP) {
    SetCursor(ClrCtlOverHandle(s, x, y) && s->handleCursor ? s->handleCursor : LoadCursorA(nullptr, IDC_ARROW));
  }
  return 0;
}

// Ends a drag that ButtonDown started; a release without one is ignored. Depending on the mode,
// the colour is dropped on the parent at screen coordinates, or the strip or view handler finishes
// the drag.
LRESULT ButtonUp(HWND hwnd, ClrCtlState* s, int x, int y) {
  if (!s->drag) return 0;
  int mode = s->mode;
  POINT screen = {x, y};
  ClientToScreen(hwnd, &screen);
  RECT client;
  GetClientRect(hwnd, &client);
  POINT p = {x, y};
  if (mode == CLRCTL_BLEND_GRID) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // A release inside the grid is no drop; only one outside the client area is passed on.
    if (!PtInRect(&client, p)) SendMessageA(GetParent(hwnd), CCM_DROPCOLOUR, WPARAM(screen.x), LPARAM(screen.y));
  } else if (mode == 8 || mode == 11 || mode == 12 || mode == 15 || mode < 1 || mode > 14) {
    SendMessageA(GetParent(hwnd), CCM_DROPCOLOUR, WPARAM(screen.x), LPARAM(screen.y));
  } else if (mode == CLRCTL_STRIP) {
    ClrCtlStripRelease(s, x, y);
  } else {
    ClrCtlViewRelease(s, x, y);
  }
  // Cleared only after the handlers, so ClrCtlGetDragState still reports the drag while the parent
  // handles CCM_DROPCOLOUR.
  s->drag = 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  return 0;
}

}  // namespace

// Gives a window its state without WM_CREATE. The result is null when the memory could not be had.
ClrCtlState* ClrCtlCreate(HWND window) {
  Create(window);
  return ClrCtlStateOf(window);
}

// A second call does nothing, because Destroy has cleared the window's slot.
void ClrCtlDestroy(HWND window) {
  if (ClrCtlState* s = ClrCtlStateOf(window)) Destroy(window, s);
}

ClrCtlState* ClrCtlStateOf(HWND control) {
  return static_cast<ClrCtlState*>(ClrUiWindowState(control, 4));
}

// Works once: the next Create clears the flag and takes its out-of-memory path.
void ClrCtlFailNextAllocationForTests() { g_failNextAllocation = true; }

// The pointer leads into the control's state, so it is good only until the control is destroyed,
// and its contents change with the next layout.
const ClrCtlLayout* ClrCtlGetLayout(HWND control) {
  ClrCtlState* s = ClrCtlStateOf(control);
  return s ? &s->layout : nullptr;
}

int ClrCtlGetDragState(HWND control) {
  ClrCtlState* s = ClrCtlStateOf(control);
  return s ? s->drag : 0;
}

// Leaves the output untouched when the control has no state, unlike ClrCtlGetColour, which fills
// in a blank record.
void ClrCtlGetPreviousColour(HWND control, ColourRecord* out) {
  ClrCtlState* s = ClrCtlStateOf(control);
  if (s) *out = s->previous;
}

// Posted, so the parent hears of the change only after the current handler is done. wParam carries
// the control's id.
void ClrCtlNotifyChange(ClrCtlState* s, LPARAM lParam) {
  PostMessageA(GetParent(s->window), CCN_COLOURCHANGED, WPARAM(GetDlgCtrlID(s->window)), lParam);
}

// The result is built in a local copy, so out and colour may be the same record. The colour
// variant is switched, and restored afterwards, only for a context with paletteWindowOption set.
void ClrCtlConvert(PaletteContext* context, ColourRecord* out, int model, const ColourRecord* colour) {
  if (!context || !context->paletteWindowOption) {
    ColourRecord copy = *colour;
    ClrConvert(&copy, model, colour);
    *out = copy;
    return;
  }
  ClrCmsSetVariantUnlessFixed(context->halftone ? 1 : 2);
  ColourRecord copy = *colour;
  ClrConvert(&copy, model, colour);
  *out = copy;
  ClrCmsRestoreVariant();
}

// With convert set, the new colour is brought into the model that ClrCtlSetMode gave s->current:
// in mode 10 an RGB record is stored as HLS. Otherwise the record is taken as it is.
void ClrCtlSetColourRecord(ClrCtlState* s, const ColourRecord* colour, BOOL redraw, LPARAM lParam, int notify,
                           int suppress) {
  if (s->convert && s->current.model != CLR_MODEL_NONE)
    ClrCtlConvert(s->context, &s->current, s->current.model, colour);
  else
    s->current = *colour;
  if (s->painted && s->attached) {
    HDC dc = GetDC(s->window);
    if (redraw) ClrCtlUpdateMarkers(s, dc);
    ReleaseDC(s->window, dc);
  }
  // Moved up only after ClrCtlUpdateMarkers, which therefore still finds the old colour in
  // previous and the new one in current.
  s->previous = s->current;
  if (notify == 1 && !suppress) ClrCtlNotifyChange(s, lParam);
}

// Until this has run, the control paints nothing and ignores the mouse. The context and display
// are kept as pointers, so they must outlive their use here. Cursors already loaded are kept when
// a control is attached again.
int ClrCtlAttach(PaletteContext* context, HWND window, BOOL isWindow, int id, LPARAM userData,
                 RasterDisplay* display) {
  HWND control = isWindow ? window : GetDlgItem(window, id);
  ClrCtlState* s = ClrCtlStateOf(control);
  if (!s) return 0;
  s->attached = 1;
  s->display = display;
  s->userData = userData;
  s->context = context;
  HINSTANCE instance = RtResourceInstance();
  if (!s->handleCursor) s->handleCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kClrUiHandleCursor));
  if (!s->secondCursor) s->secondCursor = LoadCursorA(instance, MAKEINTRESOURCEA(kClrUiPickCursor));
  return 1;
}

// Resets the current colour to the mode's model, then fits the window and its scroll bars to the
// mode. For a mode the switch does not list it returns 0 with the mode already stored, but without
// resizing or repainting.
int ClrCtlSetMode(HWND dialog, int id, int mode, const ClrCtlStripSetup* setup) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  s->mode = mode;
  if (mode != CLRCTL_STRIP) DestroyCheckBox(s);
  ClrCtlFreeViewBitmaps(s);
  // Strip colours keep their own model; other modes convert each incoming colour to the model
  // chosen below.
  s->convert = mode != CLRCTL_STRIP;
  s->cachedMode = 0;
  // A reference to the stored colour: each case below overwrites it, and its model becomes the
  // target for later conversions.
  ColourRecord& c = s->current;
  switch (mode) {
    case 1: SetModel(&c, CLR_MODEL_RGB); break;
    case 2: SetModel(&c, CLR_MODEL_CMY); break;
    case 3: SetModel(&c, CLR_MODEL_HSB); break;
    case 4:
      SetModel(&c, CLR_MODEL_RGB);
      break;
    case 5: SetModel(&c, CLR_MODEL_CMYK255); break;
    case 6:
    case 15:
      SetModel(&c, CLR_MODEL_GREY);
      SetRgb(&s->colourA, 0, 0, 0);
      SetRgb(&s->colourB, 255, 255, 255);
      break;
    case 7: SetModel(&c, CLR_MODEL_PROFILE); break;
    case 8:
      SetModel(&c, CLR_MODEL_GREY);
      if (setup) {
        s->colourA = setup->colourA;
        s->colourB = setup->colourB;
      }
      break;
    case 9: SetModel(&c, CLR_MODEL_YIQ); break;
    case 10: SetModel(&c, CLR_MODEL_HLS); break;
    case 12:
    case 13: {
      int m = s->mixingModel;
      // Only these four mixing models are used as they are; any other falls back to RGB.
      SetModel(&c, (m == 2 || m == 6 || m == 9 || m == 12) ? m : CLR_MODEL_RGB);
      break;
    }
    case 14: SetModel(&c, CLR_MODEL_REGISTRATION, 100, 100, 100, 100); break;
    default: return 0;  // 11 and modes outside the table
  }
  if (mode == CLRCTL_BLEND_GRID) {
    // The corners again, so that they take the mixer model, then the grid.
    for (int k = 0; k < 4; ++k) {
      ColourRecord corner = s->corners[k];
      // Sent rather than posted, because lParam points at a local record. Corners are numbered
      // from 1 in the message.
      SendMessageA(s->window, CCM_SETCORNER, WPARAM(k + 1), reinterpret_cast<LPARAM>(&corner));
    }
    ClrCtlBuildBlendGrid(s);
  }
  // Fit the window.
  const ClrCtlLayout& L = s->layout;
  // The size comes from the layout, not from the window as an earlier mode left it, so mode
  // changes do not add up.
  int W = L.width, H = L.height;
  int newWidth = W, newHeight = H;
  if (mode == CLRCTL_STRIP) {
    if (setup) s->strip = *setup;
    int width = W, height = H;
    if (ClrCtlSetupStrip(s, nullptr, &width, &height)) {
      newWidth = width;
      newHeight = height + 1;
    }
  }
  switch (mode) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 9: case 10: case 14: case 15:
      newWidth = L.valueBar.right + 5;
      break;
    default:
      break;
  }
  // Centres the narrower window in the original rectangle. With W 200 and valueBar.right 150,
  // newWidth is 155 and the window starts (200 - 155) / 2 = 22 pixels right of rect.left. Only the
  // strip is centred vertically as well.
  int x = s->rect.left + (W - newWidth) / 2;
  int y = s->rect.top + (mode == CLRCTL_STRIP ? (H - newHeight) / 2 : 0);
  SetWindowPos(s->window, nullptr, x, y, newWidth, newHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  // Bars left from an earlier strip are taken off first, then the one bar the new strip needs is
  // added.
  LONG style = GetWindowLongA(s->window, GWL_STYLE) & ~(WS_VSCROLL | WS_HSCROLL);
  if (mode == CLRCTL_STRIP && s->stripPalette && !s->strip.noScrollBar)
    style |= s->strip.horizontal ? WS_HSCROLL : WS_VSCROLL;
  SetWindowLongA(s->window, GWL_STYLE, style);
  if (mode == CLRCTL_STRIP && s->stripPalette) {
    // Windows applies changed frame styles only after SWP_FRAMECHANGED, so this comes before the
    // scroll range and position are set.
    SetWindowPos(s->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ClrCtlStripScrollRange(s);
    if (!s->strip.noScrollBar) SetScrollPos(s->window, s->strip.horizontal ? SB_HORZ : SB_VERT, s->stripFirst, FALSE);
  }
  InvalidateRect(s->window, nullptr, FALSE);
  return 1;
}

int ClrCtlGetMode(HWND dialog, int id) {
  ClrCtlState* s = StateOf(dialog, id);
  return s ? s->mode : 0;
}

int ClrCtlSetColour(HWND dialog, int id, const ColourRecord* colour, BOOL redraw, BOOL suppress) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  // A strip takes no colour this way, yet the call still returns 1; 0 means only that there is no
  // state.
  if (s->mode != CLRCTL_STRIP) ClrCtlSetColourRecord(s, colour, redraw, 0, 1, suppress);
  return 1;
}

int ClrCtlSetComponents(HWND dialog, int id, int c1, int c2, int c3, BOOL redraw) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  int mode = s->mode;
  // The mixer borrows the case whose components match its model. No mode number stands for
  // CLR_MODEL_CMYK here, so -2 is used for it inside this function.
  if (mode == 12) {
    switch (s->mixingModel) {
      case 2: mode = -2; break;
      case 6: mode = 3; break;
      case 9: mode = 6; break;
      case 12: mode = 7; break;
      default: mode = 1; break;
    }
  }
  ColourRecord c{};
  switch (mode) {
    case 1: case 4: case 13: SetRgb(&c, c1, c2, c3); break;
    case 2: SetModel(&c, CLR_MODEL_CMY, c1, c2, c3); break;
    case 3:
      // The first component is stored as a short across the first two bytes, since it can exceed
      // 255; the other two follow it.
      SetModel(&c, CLR_MODEL_HSB, 0, 0, c2, c3);
      ClrSetShort(&c, 0, c1);
      break;
    case 5: SetModel(&c, CLR_MODEL_CMYK255, c1, c2, c3, 0); break;
    case -2: SetModel(&c, CLR_MODEL_CMYK, c1, c2, c3, 0); break;
    case 6: case 8: case 15: SetModel(&c, CLR_MODEL_GREY, c1); break;
    case 7: SetModel(&c, CLR_MODEL_PROFILE, c1, c2, c3); break;
    case 9: SetModel(&c, CLR_MODEL_YIQ, c1, c2, c3); break;
    case 10:
      SetModel(&c, CLR_MODEL_HLS, 0, 0, c2, c3);
      ClrSetShort(&c, 0, c1);
      break;
    case 14: SetModel(&c, CLR_MODEL_REGISTRATION, 100, 100, 100, 100); break;
    // A mode without components changes nothing and notifies nobody, but still returns 1.
    default: return 1;
  }
  ClrCtlSetColourRecord(s, &c, redraw, 0, 1, 0);
  return 1;
}

int ClrCtlGetComponents(HWND dialog, int id, int* c1, int* c2, int* c3) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  const ColourRecord& c = s->current;
  int mode = s->mode;
  if (mode == 12) {
    switch (s->mixingModel) {
      // Mixing model 2 is read through case 5, so the caller gets components converted to CMYK255.
      case 2: mode = 5; break;
      case 5: mode = 1; break;
      case 6: mode = 3; break;
      case 9: mode = 6; break;
      case 12: mode = 7; break;
      default:
        *c1 = *c2 = *c3 = 0;
        return 1;
    }
  }
  switch (mode) {
    // RGB records hold blue first, so red is read from the third byte.
    case 1: case 4: case 13: *c1 = c.c[2]; *c2 = c.c[1]; *c3 = c.c[0]; break;
    case 2: case 9: *c1 = c.c[0]; *c2 = c.c[1]; *c3 = c.c[2]; break;
    case 3: *c1 = ClrGetShort(&c, 0); *c2 = c.c[2]; *c3 = c.c[3]; break;
    case 5: {
      ColourRecord k{};
      ClrCtlConvert(s->context, &k, CLR_MODEL_CMYK255, &c);
      *c1 = k.c[0]; *c2 = k.c[1]; *c3 = k.c[2];
      break;
    }
    case 6: case 8: case 15: *c1 = c.c[0]; *c2 = 0; *c3 = 0; break;
    // The second and third components are signed: a stored byte of 240 reads as -16.
    case 7: *c1 = c.c[0]; *c2 = int8_t(c.c[1]); *c3 = int8_t(c.c[2]); break;
    case 10: *c1 = ClrGetShort(&c, 0); *c2 = c.c[3]; *c3 = c.c[2]; break;
    case 14: *c1 = *c2 = *c3 = 100; break;
    // The outputs stay as the caller left them.
    default: break;
  }
  return 1;
}

void ClrCtlGetColour(HWND dialog, int id, ColourRecord* out) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) {
    *out = ColourRecord{};
    out->paletteType = PAL_TYPE_CUSTOM;
    return;
  }
  *out = s->current;
}

// Takes the rectangle as given, inclusive edges and all, and does not move the window. The next
// ClrCtlSetMode places the window by it.
void ClrCtlSetLayoutRect(HWND control, const RECT* rect) {
  ClrCtlState* s = ClrCtlStateOf(control);
  if (!s) return;
  s->rect = *rect;
  ClrCtlComputeLayout(&s->layout, &s->rect);
}

int ClrCtlSetCellStyle3D(int flag) {
  g_cellStyle3D = flag;
  return flag;
}

int ClrCtlCellStyle3D() { return g_cellStyle3D; }

// The index wraps both ways into the 256 entries: -1 reads entry 255 and 256 reads entry 0.
int ClrCtlGetTableEntry(HWND dialog, int id, int n, ColourRecord* out) {
  ClrCtlState* s = StateOf(dialog, id);
  if (!s) return 0;
  *out = s->table[((n % 256) + 256) % 256];
  return 1;
}

LRESULT CALLBACK ClrCtlWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the lookup below, since the state does not exist yet.
  if (message == WM_CREATE) return Create(hwnd);
  ClrCtlState* s = ClrCtlStateOf(hwnd);
  // Reports the background as erased, so Windows does not clear it before each paint and cause
  // flicker.
  if (message == WM_ERASEBKGND) return 1;
  // A click on the control leaves the active window as it is.
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (!s) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      // Validates the update region; without this Windows would keep sending WM_PAINT.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    if (message >= CCN_COLOURCHANGED && message <= 2063) return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  // Signed, because a captured pointer can be left of or above the client area: 0xFFFB must read
  // as -5, not 65531.
  int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY:
      Destroy(hwnd, s);
      return 0;
    case WM_PAINT:
      return Paint(hwnd, s);
    case WM_TIMER:
      if (s->mode == CLRCTL_STRIP && s->stripPalette) ClrCtlStripTimer(s, wParam);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (s->mode == CLRCTL_STRIP && s->stripPalette) ClrCtlStripScroll(s, LOWORD(wParam), short(HIWORD(wParam)));
      return 0;
    case WM_LBUTTONDOWN:
      return ButtonDown(hwnd, s, wParam, x, y);
    case WM_MOUSEMOVE:
      return MouseMove(hwnd, s, wParam, x, y);
    case WM_LBUTTONUP:
      return ButtonUp(hwnd, s, x, y);
    case CCN_COLOURCHANGED:
      return 0;
    case CCM_GETCOLOUR:
      if (lParam) *reinterpret_cast<ColourRecord*>(lParam) = s->current;
      return 0;
    case CCM_GETSELECTION:
    case CCM_GETTOPINDEX: {
      LRESULT result = 0;
      if (ClrCtlStripMessage(s, message, wParam, lParam, &result)) return result;
      // Reached when the strip code does not take the message: 0 in strip mode, -1 in modes that
      // have no strip.
      return ModeNeedsStrip(s->mode) ? 0 : -1;
    }
    case CCM_GETSTRIPSETUP:
      if (lParam) {
        ClrCtlStripSetup* out = reinterpret_cast<ClrCtlStripSetup*>(lParam);
        *out = s->strip;
        // The caller gets the strip's settings without its source pointer.
        out->source = nullptr;
      }
      return 0;
    case CCM_QUERY2045:
      return -1;
    case 2039: case 2040: case 2041: case 2042:
      // Maps the four messages to scroll codes 0 to 3: line up, line down, page up, page down.
      // 2041 gives 2, a page up. Horizontal strips work too, as both scroll messages share one
      // handler.
      SendMessageA(hwnd, WM_VSCROLL, WPARAM(message - 2039), 0);
      return 0;
    default: {
      LRESULT result = 0;
      // The strip is asked first, then the grid. Messages of the private range that neither takes
      // are answered with 0 and never reach DefWindowProcA.
      if (ClrCtlStripMessage(s, message, wParam, lParam, &result)) return result;
      if (ClrCtlGridMessage(s, message, wParam, lParam, &result)) return result;
      if (message >= CCM_DROPCOLOUR && message <= 2063) return 0;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
  }
}
