#include "app/edit/vwframe.h"

#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "mac/text.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "render/viewmap.h"

namespace {

uint32_t PreferenceBits() {
  return gRndViewHooks.preferenceBits ? gRndViewHooks.preferenceBits() : kViewDefaultPreferenceBits;
}

// A system colour, each 8-bit channel widened to 16 bits.
RGBColor SysColour(int index) {
  const DWORD c = GetSysColor(index);
  return RGBColor{(uint16_t)((c & 0xFF) * 256), (uint16_t)(((c >> 8) & 0xFF) * 256),
                  (uint16_t)(((c >> 16) & 0xFF) * 256)};
}

void SubtractRect(Region clip, const RECT& r) {
  Region part = NewRgn();
  if (!part) return;
  RectRgn(part, &r);
  DiffRgn(clip, part, clip);
  DisposeRgn(part);
}

// The camera view's output frame, when the view shows one (with the
// icons): the rectangle framed, whose shadow lies along its right and
// bottom sides one pixel outside.
bool OutputFrame(const View3D* view, uint32_t prefs, RECT* out) {
  if (!(prefs & kVwPrefIcons)) return false;
  MacRect f;
  if (!RndCameraViewFrame(view->rect, view->kind, &f)) return false;
  *out = RECT{f.left, f.top, f.right, f.bottom};
  return true;
}

}  // namespace

HFONT VwTitleFont() {
  // The character height of the system's status-bar font, the size of the
  // program's other small texts; the face of small labels ("Terminal" where
  // the system uses double-byte characters).  Made once, for the program's
  // life.
  static const HFONT font = [] {
    constexpr int kSmDbcsEnabled = 42;
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    LONG height = -11;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && metrics.lfStatusFont.lfHeight)
      height = metrics.lfStatusFont.lfHeight;
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0x20,
                       GetSystemMetrics(kSmDbcsEnabled) ? "Terminal" : "Small Fonts");
  }();
  return font;
}

int32_t VwStripHeight() {
  static const int32_t height = [] {
    int32_t line = 0;
    if (HDC dc = CreateCompatibleDC(nullptr)) {
      HGDIOBJ old = SelectObject(dc, VwTitleFont());
      TEXTMETRICA tm{};
      if (GetTextMetricsA(dc, &tm)) line = tm.tmHeight;
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    // Without a measure, the caption height's half the title strips once had.
    return line > 0 ? line + 2 : GetSystemMetrics(SM_CYCAPTION) / 2;
  }();
  return height;
}

int16_t VwKindIcon(int16_t kind) {
  switch (kind) {
    case 1: return kVwIconKind1;
    case 2: return kVwIconKind2;
    case 3: return kVwIconKind3;
    default: return 0;
  }
}

void VwClipOutFrame(View3D* view) {
  if (!view || !view->port) return;
  const uint32_t prefs = PreferenceBits();
  Region clip = NewRgn();
  if (!clip) return;
  GetClip(clip);
  const RECT& pr = view->port->portRect;
  if (view->kind != kViewKindCamera && (prefs & kVwPrefIcons)) {
    // The icon square, 2 pixels right of and above the bottom-left corner.
    const RECT icon = {pr.left + 2, pr.bottom - 17, pr.left + 17, pr.bottom - 2};
    SubtractRect(clip, icon);
  }
  if (prefs & kVwPrefStrips) SubtractRect(clip, RECT{pr.left, pr.top, pr.right, pr.top + VwStripHeight()});
  SetClip(clip);
  DisposeRgn(clip);
}

void VwClipToContent(View3D* view) {
  if (!view || !view->port) return;
  GrafPort* former = TbCurrentPort();
  SetPort(view->port);
  RECT r;
  VwGetDrawRect(view, &r);
  ClipRect(&r);
  VwClipOutFrame(view);
  if (former) SetPort(former);
}

void VwClipToShownPicture(View3D* view) {
  if (!view || !view->port) return;
  VwClipToContent(view);
  RECT frame;
  if (!OutputFrame(view, PreferenceBits(), &frame)) return;
  GrafPort* former = TbCurrentPort();
  SetPort(view->port);
  Region clip = NewRgn();
  if (clip) {
    GetClip(clip);
    // The pixels VwDrawFrame draws: the rectangle's four sides and the
    // shadow one pixel right of and below it.
    const RECT lines[] = {
        {frame.left, frame.top, frame.right, frame.top + 1},
        {frame.left, frame.bottom - 1, frame.right, frame.bottom},
        {frame.left, frame.top, frame.left + 1, frame.bottom},
        {frame.right - 1, frame.top, frame.right, frame.bottom},
        {frame.right, frame.top + 1, frame.right + 1, frame.bottom + 1},
        {frame.left + 1, frame.bottom, frame.right + 1, frame.bottom + 1},
    };
    for (const RECT& line : lines) SubtractRect(clip, line);
    SetClip(clip);
    DisposeRgn(clip);
  }
  if (former) SetPort(former);
}

void VwDrawFrame(View3D* view) {
  if (!view || !view->port) return;
  GrafPort* former = TbCurrentPort();
  SetPort(view->port);
  Region oldClip = NewRgn();
  if (oldClip) GetClip(oldClip);
  const RECT all = view->port->portRect;
  ClipRect(&all);
  if (gVwHooks.frameHook) gVwHooks.frameHook(view);
  const uint32_t prefs = PreferenceBits();
  const bool active = gVwHooks.isActiveView && gVwHooks.isActiveView(view);
  const RECT& pr = view->port->portRect;
  PenNormal();
  if (prefs & kVwPrefIcons) {
    const int16_t icon = VwKindIcon(view->kind);
    if (icon && gVwHooks.drawIcon) gVwHooks.drawIcon(icon, 1, (pr.bottom - pr.top) - 33);
    // The frame the view's mapping fitted the output's extent into.
    RECT frame;
    if (OutputFrame(view, prefs, &frame)) {
      const RGBColor border = SysColour(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
      RGBForeColor(&border);
      FrameRect(&frame);
      MoveTo(frame.right, frame.top + 1);
      LineTo(frame.right, frame.bottom);
      LineTo(frame.left + 1, frame.bottom);
    }
  }
  if (prefs & kVwPrefStrips) {
    const RECT strip = {pr.left, pr.top, pr.right, pr.top + VwStripHeight() + 1};
    const RGBColor back = SysColour(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    RGBForeColor(&back);
    PaintRect(&strip);
    // The title in the title font and the caption text colour, on the
    // strip's colour (no box of the port's background behind it).
    HDC dc = TbCurrentDC();
    HGDIOBJ oldFont = dc ? SelectObject(dc, VwTitleFont()) : nullptr;
    const COLORREF oldText = dc ? SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT))
                                : CLR_INVALID;
    const int oldMode = dc ? SetBkMode(dc, TRANSPARENT) : 0;
    int16_t th = 0;
    const int16_t tw = StringWidth(view->name, &th);
    MoveTo((pr.left + pr.right - tw) / 2, pr.top + (strip.bottom - strip.top - th) / 2);
    DrawString(view->name);
    if (dc) {
      SetBkMode(dc, oldMode);
      SetTextColor(dc, oldText);
      SelectObject(dc, oldFont);
    }
  }
  ForeColor(33);  // black
  VwProgressRepost();
  if (oldClip) {
    SetClip(oldClip);
    DisposeRgn(oldClip);
  }
  if (former) SetPort(former);
  VwClipToContent(view);
}

void VwRedrawWindowView(View3D* view) {
  if (!view || !view->port) return;
  VwPaintFromOffscreen(view);
  VwDrawFrame(view);
}
