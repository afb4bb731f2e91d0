// The surface editor, the slider conversions, the dialog preview and the
// surface swatch.
#include "app/dialogs/srfeditor.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/dialogs/surfdlg.h"
#include "app/edit/notify.h"
#include "mac/pens.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "render/env.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/srflib.h"
#include "scene/thumbs.h"

// Runs the surface editor as one modal session and supplies the conversions and painting used
// around it. SrfEditorOpen locks the scene's surfaces, creates a drawing port, runs the dialog,
// then undoes both and refreshes the scene. During the session SrfEditorSetLastEdited leaves the
// shown surface in shared statics, which SrfEditorOpen reads once the dialog has ended. A slider
// move goes from position to value to surface field, and a changed value restarts the preview.
SrfEditorHooks gSrfEditorHooks = {};

namespace {

GrafPort* gEditorPort = nullptr;
Surface gLastEdited = nullptr;
int32_t gBackdropFlag = 0;
constexpr int32_t kEventSurfacesChanged = 17;

// Compares handles only and never follows s, so a surface that has already been disposed can be
// passed.
bool InSceneList(Surface s) {
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next)
    if (c == s) return true;
  return false;
}

}  // namespace

// --- Opening the editor -------------------------------------------------------------------

int32_t SrfEditorOpen(const char* library, const char* surface) {
  // Every return below has to be matched by EngUnlockAllSurfaces, including the two that give 0.
  EngLockAllSurfaces();
  const RECT empty = {0, 0, 0, 0};
  GrafPort* port = NewCWindow(nullptr, &empty, (ConstStr255Param) "\0", 0, 0, nullptr, 0, 0);
  if (!port) {
    EngUnlockAllSurfaces();
    return 0;
  }
  gEditorPort = port;
  // Cleared before the dialog starts, so a surface reported in an earlier session cannot cause a
  // backdrop reload in this one.
  gBackdropFlag = 0;
  gLastEdited = nullptr;
  bool ran = true;
  if (gSrfEditorHooks.runDialog) {
    gSrfEditorHooks.runDialog(library, surface);
  } else if (auto* dialog = new (std::nothrow) CSurfaceLibraryDlg(library, surface, nullptr)) {
    dialog->DoModal();
    delete dialog;
  } else {
    // No memory for the dialog: the port is still disposed and the surfaces unlocked below, but
    // the scene is not refreshed.
    ran = false;
  }
  // Cleared before the port is disposed, so SrfEditorGetPort does not hand out a dead port.
  gEditorPort = nullptr;
  TbDisposePort(port);
  EngUnlockAllSurfaces();
  // The dialog's own result is not looked at: closing it by Cancel refreshes the scene as OK does.
  if (!ran) return 0;
  // The surface shown last may have been removed meanwhile.
  if (gBackdropFlag && gLastEdited && InSceneList(gLastEdited))
    (gSrfEditorHooks.setBackdrop ? gSrfEditorHooks.setBackdrop : EnvSetBackdrop)(gLastEdited);
  if (gSrfEditorHooks.broadcast)
    gSrfEditorHooks.broadcast(kEventSurfacesChanged, nullptr);
  else
    NtfBroadcast(kEventSurfacesChanged, nullptr);
  (gSrfEditorHooks.invalidateAllViews ? gSrfEditorHooks.invalidateAllViews : EngInvalidateAllViews)();
  (gSrfEditorHooks.markModified ? gSrfEditorHooks.markModified : DocMarkModified)();
  (gSrfEditorHooks.clearLibraryChanged ? gSrfEditorHooks.clearLibraryChanged : SrfLibClearChanged)();
  gLastEdited = nullptr;
  return 1;
}

int32_t SrfRunDialog(const char* library, const char* surface) { return SrfEditorOpen(library, surface); }

GrafPort* SrfEditorGetPort() { return gEditorPort; }

HWND SrfEditorWindow() {
  CSurfaceLibraryDlg* dialog = CSurfaceLibraryDlg::Running();
  return dialog && dialog->m_hWnd ? dialog->m_hWnd : nullptr;
}

void SrfEditorLayoutPreview() {
  if (CSurfaceLibraryDlg* dialog = CSurfaceLibraryDlg::Running()) dialog->LayoutPreview();
}

void SrfEditorSetLastEdited(Surface surface, int32_t isBackdrop) {
  gLastEdited = surface;
  gBackdropFlag = isBackdrop ? 1 : 0;
}

Surface SrfEditorLastEdited() { return gLastEdited; }

// --- Sliders --------------------------------------------------------------------------------

int32_t SliderFromPercent(float value) { return (int32_t)std::floor((double)value * 100.0 + 0.5); }

// Inverse of the p * 2 + 20 in SrfSliderValue, rounded to the nearest position. Exponent 50 gives
// position 15; the odd 21 gives position 1, which reads back as 22.
int32_t SliderFromExponent(float value) { return (int32_t)std::floor(((double)value - 20.0) * 0.5 + 0.5); }

float SrfSliderValue(int control, int32_t position, bool* known) {
  // Only the low 16 bits count, taken as signed: 65535 becomes -1.
  const int32_t p = (int16_t)position;
  bool k = true;
  float value = 0;
  switch (control) {
    case IDC_SRF_DIFFUSE:
    case IDC_SRF_HIGHLIGHT:
    case IDC_SRF_REFLECTION:
    case IDC_SRF_TRANSPARENCY:
    case IDC_SRF_GLOW:
    // Position 25 gives 0.25.
    case IDC_SRF_METAL: value = (float)(p * 0.01); break;
    case IDC_SRF_EXPONENT: value = (float)(p * 2 + 20); break;
    default: k = false;
  }
  if (known) *known = k;
  return value;
}

float* SrfSliderField(Surface surface, int control) {
  // The inherit marker is only compared, not dereferenced, as it stands for no surface record of
  // its own.
  if (!surface || surface == kEngInheritSurface) return nullptr;
  // The pointer returned leads into the surface's own record, so writing through it changes the
  // surface at once.
  SurfaceParams& p = (*surface)->params;
  switch (control) {
    case IDC_SRF_DIFFUSE: return &p.diffuse;
    case IDC_SRF_HIGHLIGHT: return &p.highlight;
    case IDC_SRF_REFLECTION: return &p.reflection;
    case IDC_SRF_TRANSPARENCY: return &p.transparency;
    case IDC_SRF_GLOW: return &p.glow;
    case IDC_SRF_EXPONENT: return &p.highlightExponent;
    case IDC_SRF_METAL: return &p.metal;
    default: return nullptr;
  }
}

int32_t SrfDlgUpdateControls(int control, Surface surface) {
  CSurfaceLibraryDlg* dialog = CSurfaceLibraryDlg::Running();
  HWND window = dialog ? dialog->m_hWnd : nullptr;
  HWND slider = window ? ::GetDlgItem(window, control) : nullptr;
  float* field = SrfSliderField(surface, control);
  if (!slider || !field) return 0;
  bool known = false;
  const float value = SrfSliderValue(control, CSurfaceLibraryDlg::SliderPosition(slider), &known);
  // The comparison is exact, so a repeated message at an unchanged position does nothing. A stored
  // 0.257 under a slider at 26 does count as a change, since the position reads as 0.26.
  if (!known || value == *field) return 0;
  *field = value;
  dialog->EnablePreview(1);
  return 1;
}

// --- The dialog preview ------------------------------------------------------------------------

void SrfDlgDrawPreview(GrafPort* port, int control, ProgressivePreview* item, uint32_t state) {
  HWND dialog = port ? port->window : nullptr;
  HWND target = dialog ? ::GetDlgItem(dialog, control) : nullptr;
  if (!dialog || !target) return;
  // The control's rectangle arrives in screen coordinates and is mapped to the dialog's client
  // area, where the white fill is drawn.
  RECT r{};
  ::GetWindowRect(target, &r);
  ::MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
  // The current port is global state, so the caller's port is saved here and put back after
  // drawing.
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  PenSize(1, 1);
  if ((state & 0x10) && item) {
    PvwDrawThumbnail(item);
  } else if (HDC dc = ::GetDC(dialog)) {
    ::FillRect(dc, &r, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::ReleaseDC(dialog, dc);
  }
  SetPort(saved);
}

// --- The swatch -------------------------------------------------------------------------------

void SwatchPaint(HDC dc, int x, int y, int32_t, const uint8_t keys[5][4], const uint8_t* highlight) {
  if (!dc || !keys) return;
  RECT square = {x, y, x + kSwatchSize, y + kSwatchSize};
  ::FillRect(dc, &square, (HBRUSH)::GetStockObject(WHITE_BRUSH));
  // Sixteen colours, four steps between each pair of neighbouring keys.
  COLORREF colours[16];
  for (int k = 0; k < 4; ++k) {
    int step[3];
    // Signed, so a channel may also fall from key to key. The division drops the remainder: from
    // 10 to 21 the step is 2, giving 12, 14, 16, 18, and the next stretch starts afresh from 21.
    for (int c = 0; c < 3; ++c) step[c] = ((int)keys[k + 1][c] - (int)keys[k][c]) / 4;
    for (int i = 1; i <= 4; ++i) {
      const uint8_t blue = (uint8_t)(keys[k][0] + step[0] * i);
      const uint8_t green = (uint8_t)(keys[k][1] + step[1] * i);
      const uint8_t red = (uint8_t)(keys[k][2] + step[2] * i);
      // The first key itself is not stored: entry 0 lies one step past it, and entry 15 (k = 3, i
      // = 4) is the last step towards the fifth key.
      colours[k * 4 + i - 1] = RGB(red, green, blue);
    }
  }
  HDC memory = ::CreateCompatibleDC(dc);
  if (!memory) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSwatchSize;
  // A negative height makes the bitmap top-down.
  info.bmiHeader.biHeight = -kSwatchSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP circles = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP mask = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_SWATCH_SPHERE));
  if (circles) {
    HGDIOBJ oldBitmap = ::SelectObject(memory, circles);
    HGDIOBJ oldPen = ::SelectObject(memory, ::GetStockObject(NULL_PEN));
    // Circles about the top-right corner, the largest first: radius 38
    // (the half-diagonal's excess over the side, 6, plus the side) down to 6.
    int circle = 0;
    // Each smaller circle covers the middle of the one before, leaving a ring 2 pixels wide. The
    // 17 radii use 16 colours, so circles 0 and 1 share entry 0 and circle 16 gets entry 15.
    for (int r = 6 + kSwatchSize; r >= 6; r -= 2, ++circle) {
      HBRUSH brush = ::CreateSolidBrush(colours[circle < 2 ? 0 : circle - 1]);
      HGDIOBJ oldBrush = ::SelectObject(memory, brush);
      ::Ellipse(memory, kSwatchSize - r, -r, kSwatchSize + r, r);
      ::SelectObject(memory, oldBrush);
      ::DeleteObject(brush);
    }
    ::SelectObject(memory, oldPen);
    // The sphere's mask first (white outside), the circles ORed into it.
    if (mask) {
      // Without the mask the square stays white, because ORing the circles into white changes
      // nothing.
      HDC maskDc = ::CreateCompatibleDC(dc);
      HGDIOBJ oldMask = ::SelectObject(maskDc, mask);
      ::BitBlt(dc, x, y, kSwatchSize, kSwatchSize, maskDc, 0, 0, SRCCOPY);
      ::SelectObject(maskDc, oldMask);
      ::DeleteDC(maskDc);
    }
    ::BitBlt(dc, x, y, kSwatchSize, kSwatchSize, memory, 0, 0, SRCPAINT);
    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(circles);
  }
  if (mask) ::DeleteObject(mask);
  ::DeleteDC(memory);
  // Drawn last, so the 2 x 2 highlight lies on top of the finished sphere; it is white when no
  // colour is given.
  const COLORREF spot = highlight ? RGB(highlight[2], highlight[1], highlight[0]) : RGB(255, 255, 255);
  ::SetPixel(dc, x + 20, y + 9, spot);
  ::SetPixel(dc, x + 20, y + 10, spot);
  ::SetPixel(dc, x + 21, y + 9, spot);
  ::SetPixel(dc, x + 21, y + 10, spot);
}
