// Device contexts: creation, selection, saved states, modes and mapping.
#include "platform/gdi/dc.h"
#include "platform/gdi/winspool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/base/winbase.h"
#include "platform/gdi/surface.h"

namespace gdi {
namespace {

// The screen format asked for, 1024 x 768 at 32 bits until GdiSetScreenFormat replaces it. As a
// function-local static it is built on first use, so it does not depend on the start-up order of
// other globals.
ScreenFormat& ScreenState() {
  static ScreenFormat format{1024, 768, 32};
  return format;
}

// The one screen image. AllocateScreen refills this same object, so the address of its px, which
// ScreenBuffer hands out and display contexts keep as their target, stays the same across format
// changes.
Image& ScreenImage() {
  static Image image;
  return image;
}

// False before the first allocation and again after a format change. The pixels are then made on
// the next ScreenBuffer call, or when DCOf meets a display context.
bool& ScreenReady() {
  static bool ready = false;
  return ready;
}

// DeviceFormat fills a scratch buffer first, because the masks are needed for the allocation and
// the table and mono flag have to be set on the image afterwards.
void AllocateScreen() {
  ScreenFormat f = ScreenState();
  Image& image = ScreenImage();
  PixelBuffer format;
  DeviceFormat(f.bpp, &format);
  image.Allocate(f.width, f.height, f.bpp, format.masks, nullptr, true);
  // The pointer is shared, not the entries: on an 8-bit screen it leads to SystemPalette, so a
  // change made there is seen by the screen at once.
  if (format.table) image.px.table = format.table;
  image.px.monoDevice = format.monoDevice;
  ScreenReady() = true;
}

// Takes one hold on each object a state names. Each stored copy of a state needs its own call,
// matched later by one ReleaseState; an unmatched copy would leave the counts wrong.
void HoldState(const DCState& s) {
  for (const void* h : {static_cast<const void*>(s.pen), static_cast<const void*>(s.brush),
                        static_cast<const void*>(s.font), static_cast<const void*>(s.palette),
                        static_cast<const void*>(s.bitmap)})
    Hold(h);
}

void ReleaseState(const DCState& s) {
  for (const void* h : {static_cast<const void*>(s.pen), static_cast<const void*>(s.brush),
                        static_cast<const void*>(s.font), static_cast<const void*>(s.palette),
                        static_cast<const void*>(s.bitmap)})
    Release(h);
  // The bitmap is looked up again after the release, as it may no longer be there. Its owner is
  // cleared only when no selection is left: a saved state may still name it, and SelectObject
  // refuses a bitmap whose selectedIn is another context.
  if (Bitmap* b = As<Bitmap>(s.bitmap, OBJ_BITMAP))
    if (b->selections == 0) b->selectedIn = nullptr;
}

// Selects the stock objects and holds the whole state, including a bitmap already in st.bitmap. So
// a caller that sets the bitmap before this call, as CreateDCA does, must not hold it again, while
// one that sets it afterwards must, as CreateCompatibleDC does.
void InitState(DC* dc) {
  dc->st.pen = static_cast<HPEN>(StockHandle(BLACK_PEN));
  dc->st.brush = static_cast<HBRUSH>(StockHandle(WHITE_BRUSH));
  dc->st.font = static_cast<HFONT>(StockHandle(SYSTEM_FONT));
  dc->st.palette = static_cast<HPALETTE>(StockHandle(DEFAULT_PALETTE));
  HoldState(dc->st);
}

void CopyDevice(DC* dc, const DC* reference) {
  if (reference) {
    // A context made compatible with a metafile still draws on pixels, so it reports a raster
    // display instead.
    dc->technology = reference->technology == DT_METAFILE ? DT_RASDISPLAY : reference->technology;
    dc->logPixels = reference->logPixels;
    dc->horzRes = reference->horzRes;
    dc->vertRes = reference->vertRes;
    dc->bitsPixel = reference->bitsPixel;
  } else {
    ScreenFormat f = Screen();
    dc->technology = DT_RASDISPLAY;
    dc->logPixels = 96;
    dc->horzRes = f.width;
    dc->vertRes = f.height;
    dc->bitsPixel = f.bpp;
  }
}

HDC NewDC(DC* dc) { return static_cast<HDC>(Register(dc)); }

// Keeps an isotropic mapping's scale equal on both axes by shrinking the
// viewport extent of the axis that would be scaled more.
void FixIsotropic(DCState& s) {
  // A zero window extent would be divided by below, so such a state is left as it is.
  if (s.mapMode != MM_ISOTROPIC || !s.winExt.cx || !s.winExt.cy) return;
  double rx = static_cast<double>(s.vpExt.cx) / s.winExt.cx;
  double ry = static_cast<double>(s.vpExt.cy) / s.winExt.cy;
  // With a window of 100 x 100 and a viewport of 200 x -300 the ratios are 2 and -3. The y axis is
  // scaled more, so its extent becomes 100 * 2 * -1 = -200: the scale matches x and the axis keeps
  // its direction.
  if (std::fabs(rx) < std::fabs(ry)) {
    double v = s.winExt.cy * std::fabs(rx) * (ry < 0 ? -1 : 1);
    s.vpExt.cy = static_cast<LONG>(std::lround(v));
    // Rounding may give 0 for a very small scale. The extent is kept at one pixel at least, since
    // ToLogical divides by it.
    if (!s.vpExt.cy) s.vpExt.cy = ry < 0 ? -1 : 1;
  } else if (std::fabs(ry) < std::fabs(rx)) {
    double v = s.winExt.cx * std::fabs(ry) * (rx < 0 ? -1 : 1);
    s.vpExt.cx = static_cast<LONG>(std::lround(v));
    if (!s.vpExt.cx) s.vpExt.cx = rx < 0 ? -1 : 1;
  }
}

// Device coordinates stay within 2^30, beyond anything a context can show.
int Round(double v) { return static_cast<int>(std::floor(std::clamp(v, -1073741824.0, 1073741824.0) + 0.5)); }

}  // namespace

DC::~DC() {
  ReleaseState(st);
  // Each saved state took its own holds in SaveDC, so each is released by itself, apart from the
  // current one.
  for (const DCState& s : saved) ReleaseState(s);
  DestroyPath(path);
  DestroyMeta(meta);
}

// Returns the cached clip in context coordinates, where (0, 0) lies at (originX, originY) of the
// target. It is rebuilt only when marked stale or when the target's size differs. The reference is
// to the cache itself, so a caller that changes the clip while still using the old one must copy
// it first, as ScrollDC does.
const Region& DC::Clip() {
  // The size is compared as well as the flag because a target can change size without a
  // ClipChanged call: DCOf refreshes a surface's size, and the screen can be reallocated in a new
  // format.
  if (!clipValid_ || (target && (target->width != clipWidth_ || target->height != clipHeight_))) {
    if (!target) {
      // With nothing to draw on the clip is empty.
      clip_ = Region();
    } else {
      // The target's edges seen from the origin: a 100 x 50 target with origin (10, 20) gives
      // (-10, -20) to (90, 30). The visible region, the selected clip and the playback clip can
      // then only cut this down, so a pixel inside the result lies inside the buffer.
      clip_ = Region::FromRect(-originX, -originY, target->width - originX, target->height - originY);
      if (hasVis) clip_ = Region::Combine(clip_, vis, RGN_AND);
      if (st.hasClip) clip_ = Region::Combine(clip_, st.clip, RGN_AND);
      if (hasPlayClip) clip_ = Region::Combine(clip_, playClip, RGN_AND);
    }
    clipValid_ = true;
    clipWidth_ = target ? target->width : 0;
    clipHeight_ = target ? target->height : 0;
  }
  return clip_;
}

// Turns a handle into its context and brings the context's pixels up to date on the way. Callers
// should therefore come through here before they use the target. A handle of another kind sets
// ERROR_INVALID_HANDLE and gives null.
DC* DCOf(HDC h) {
  Object* o = Lookup(h);
  if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC && o->type != OBJ_ENHMETADC && o->type != OBJ_METADC)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DC* dc = static_cast<DC*>(o);
  if (dc->kind == DCKind::Display && dc->target) {
    // Carries out a pending format change. The context's target pointer needs no update, as the
    // new pixels go into the same image.
    if (!ScreenReady()) AllocateScreen();
  }
  // The surface's owner may move or resize its pixels between calls, so the record is read anew
  // each time. The record must therefore outlive the context.
  if (dc->kind == DCKind::Surface && dc->surfaceRecord) {
    const GdiSurface* s = dc->surfaceRecord;
    dc->surface.scan0 = reinterpret_cast<uint8_t*>(s->pixels);
    dc->surface.pitch = s->stride;
    // The pixels are 4 bytes wide, so a width of 100 needs a stride of at least 400. With a
    // shorter stride or no pixels the width becomes 0, which makes the clip empty and keeps
    // drawing off the memory.
    dc->surface.width = s->pixels && s->stride >= s->width * 4 ? s->width : 0;
    dc->surface.height = s->pixels ? s->height : 0;
  }
  return dc;
}

ScreenFormat Screen() { return ScreenState(); }

PixelBuffer* ScreenBuffer() {
  if (!ScreenReady()) AllocateScreen();
  return &ScreenImage().px;
}

// The live table, not a copy: 8-bit device formats point at it, so edits through this reference
// change how their pixel values are read.
std::vector<RGBQUAD>& SystemPalette() {
  static std::vector<RGBQUAD> palette = DefaultTable(8);
  return palette;
}

// Fills in the masks, colour table and mono flag for a depth, leaving the size and pixels alone.
// Depths above 8 bits get no table.
void DeviceFormat(int bpp, PixelBuffer* px) {
  px->bpp = bpp;
  px->monoDevice = bpp == 1;
  px->table = nullptr;
  // 16-bit device pixels are laid out as 5, 6 and 5 bits of red, green and blue, set here instead
  // of taken from DefaultMasks.
  if (bpp == 16) {
    px->masks[0] = 0xF800;
    px->masks[1] = 0x07E0;
    px->masks[2] = 0x001F;
  } else {
    DefaultMasks(bpp, px->masks);
  }
  if (bpp == 8)
    px->table = &SystemPalette();
  else if (bpp <= 4)
    px->table = &DefaultTable(bpp);
}

// Maps in a fixed order: world transform, window to viewport, then the post transform; ToLogical
// undoes them in reverse, so a change here needs its counterpart there. With window origin 10 and
// extent 100, viewport origin 5 and extent 200, x = 60 gives (60 - 10) * 200 / 100 + 5 = 105. The
// window extents must not be zero.
void ToDeviceF(const DC* dc, double x, double y, double* dx, double* dy) {
  const DCState& s = dc->st;
  if (s.graphicsMode == GM_ADVANCED) {
    const XFORM& w = s.world;
    // Both results are formed before x or y is overwritten, as each needs the two old values.
    double wx = x * w.eM11 + y * w.eM21 + w.eDx;
    double wy = x * w.eM12 + y * w.eM22 + w.eDy;
    x = wx;
    y = wy;
  }
  *dx = (x - s.winOrg.x) * s.vpExt.cx / s.winExt.cx + s.vpOrg.x;
  *dy = (y - s.winOrg.y) * s.vpExt.cy / s.winExt.cy + s.vpOrg.y;
  // The post transform works on device coordinates and applies in both graphics modes, unlike the
  // world transform.
  if (s.hasPost) {
    const XFORM& p = s.post;
    double px = *dx * p.eM11 + *dy * p.eM21 + p.eDx;
    double py = *dx * p.eM12 + *dy * p.eM22 + p.eDy;
    *dx = px;
    *dy = py;
  }
}

// True when the mapping is a plain shift, so that integers are enough. Equal extents cancel out,
// even when both are negative. With extents up to 2^20, the product of extent and coordinate
// difference in ToDeviceF stays below 2^53 and is exact in a double, so the shortcut starts from
// the same value as the long way.
bool OnlyMoves(const DCState& s) {
  return s.graphicsMode != GM_ADVANCED && !s.hasPost && s.vpExt.cx == s.winExt.cx && s.vpExt.cy == s.winExt.cy &&
         std::abs(s.winExt.cx) <= (1 << 20) && std::abs(s.winExt.cy) <= (1 << 20) && s.winExt.cx && s.winExt.cy;
}

POINT ToDevice(const DC* dc, int x, int y) {
  const DCState& s = dc->st;
  // The sum is formed in 64 bits, because a coordinate plus one origin minus another can leave the
  // 32-bit range.
  if (OnlyMoves(s))
    return POINT{static_cast<LONG>(MovedCoordinate(static_cast<long long>(x) + s.vpOrg.x - s.winOrg.x)),
                 static_cast<LONG>(MovedCoordinate(static_cast<long long>(y) + s.vpOrg.y - s.winOrg.y))};
  double dx, dy;
  ToDeviceF(dc, x, y, &dx, &dy);
  return POINT{Round(dx), Round(dy)};
}

// The inverse of ToDevice: post transform, viewport to window, then world. The steps are done in
// doubles and rounded once at the end, so errors do not add up between them.
POINT ToLogical(const DC* dc, int xi, int yi) {
  const DCState& s = dc->st;
  double x = xi, y = yi;
  if (s.hasPost) {
    const XFORM& p = s.post;
    double det = static_cast<double>(p.eM11) * p.eM22 - static_cast<double>(p.eM12) * p.eM21;
    // A transform with determinant 0 has no inverse, so its step is passed over instead of
    // dividing by zero. The world transform below is treated alike.
    if (det != 0) {
      double px = x - p.eDx, py = y - p.eDy;
      x = (px * p.eM22 - py * p.eM21) / det;
      y = (py * p.eM11 - px * p.eM12) / det;
    }
  }
  double lx = (x - s.vpOrg.x) * static_cast<double>(s.winExt.cx) / s.vpExt.cx + s.winOrg.x;
  double ly = (y - s.vpOrg.y) * static_cast<double>(s.winExt.cy) / s.vpExt.cy + s.winOrg.y;
  if (s.graphicsMode == GM_ADVANCED) {
    const XFORM& w = s.world;
    double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
    if (det != 0) {
      // The translation comes off first, then the inverse matrix is applied. For a world that
      // scales by 2 and moves x by 10, lx = 30 gives px = 20 and a determinant of 4, so ix = 20 *
      // 2 / 4 = 10.
      double px = lx - w.eDx, py = ly - w.eDy;
      double ix = (px * w.eM22 - py * w.eM21) / det;
      double iy = (py * w.eM11 - px * w.eM12) / det;
      lx = ix;
      ly = iy;
    }
  }
  return POINT{Round(lx), Round(ly)};
}

// Device pixels for each logical unit along x. The length of the transformed unit vector is used
// for the world part, so a rotation leaves the scale alone. In MM_LOENGLISH at 96 dots per inch
// this is 96 / 100 = 0.96.
double ScaleX(const DC* dc) {
  double s = static_cast<double>(dc->st.vpExt.cx) / dc->st.winExt.cx;
  if (dc->st.graphicsMode == GM_ADVANCED) s *= std::hypot(dc->st.world.eM11, dc->st.world.eM12);
  if (dc->st.hasPost) s *= dc->st.post.eM11;
  return s;
}

// The y counterpart of ScaleX. The extents bring their sign along: MM_LOENGLISH at 96 dots per
// inch gives -0.96, so a positive logical distance goes up the device.
double ScaleY(const DC* dc) {
  double s = static_cast<double>(dc->st.vpExt.cy) / dc->st.winExt.cy;
  if (dc->st.graphicsMode == GM_ADVANCED) s *= std::hypot(dc->st.world.eM21, dc->st.world.eM22);
  if (dc->st.hasPost) s *= dc->st.post.eM22;
  return s;
}

// Tests whether logical rectangles stay upright. Only the world transform is looked at, and only
// in advanced mode; a quarter turn counts as not aligned, although its rectangles would be upright
// too.
bool AxisAligned(const DC* dc) {
  return dc->st.graphicsMode != GM_ADVANCED || (dc->st.world.eM12 == 0 && dc->st.world.eM21 == 0);
}

// Maps two opposite corners and sorts them, because a negative extent swaps left with right or top
// with bottom. Two corners describe the whole result only while the mapping does not rotate or
// shear.
RECT ToDeviceRect(const DC* dc, int left, int top, int right, int bottom) {
  POINT a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
  RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return r;
}

// Reduces the special forms of a COLORREF to a plain RGB value. The top byte picks the form: 1 is
// an index into the selected palette, 2 is an RGB value to be matched to the nearest palette
// entry.
COLORREF ResolveColor(DC* dc, COLORREF color) {
  DWORD kind = color >> 24;
  if (kind == 0x01 || kind == 0x02) {
    Palette* pal = As<Palette>(dc->st.palette, OBJ_PAL);
    if (pal && !pal->entries.empty()) {
      size_t index;
      if (kind == 0x01) {
        index = color & 0xFFFF;
        // An index past the end falls back to the first entry instead of failing.
        if (index >= pal->entries.size()) index = 0;
      } else {
        std::vector<RGBQUAD> table;
        for (const PALETTEENTRY& e : pal->entries) table.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
        index = static_cast<size_t>(NearestIndex(table, color & 0xFFFFFF));
      }
      const PALETTEENTRY& e = pal->entries[index];
      return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    // Without a usable palette an index means nothing and becomes black, while an RGB request
    // keeps its own colour.
    return kind == 0x01 ? 0 : (color & 0xFFFFFF);
  }
  // A high word of 0x10FF makes the low word an index into the target's own colour table. Where
  // there is no such table or entry, the result is black.
  if ((color & 0xFFFF0000) == 0x10FF0000) {
    if (dc->target && dc->target->Indexed() && dc->target->table) {
      size_t index = color & 0xFFFF;
      if (index < dc->target->table->size()) {
        const RGBQUAD& q = (*dc->target->table)[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
    }
    return 0;
  }
  return color & 0xFFFFFF;
}

// The pixel value a colour has in the target. An index into the target's table is used directly,
// not by way of its RGB colour: if two entries hold the same colour, a search could return the
// other one.
uint32_t DeviceValue(DC* dc, COLORREF color) {
  if (!dc->target) return 0;
  if ((color & 0xFFFF0000) == 0x10FF0000 && dc->target->Indexed())
    return (color & 0xFFFF) & dc->target->ValueMask();
  return dc->target->FromColor(ResolveColor(dc, color));
}

}  // namespace gdi

using namespace gdi;

// Bad sizes and depths are ignored without notice, and the old format stays.
void GdiSetScreenFormat(int width, int height, int bitsPerPixel) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32)
    return;
  // Only the wish is stored here; the pixels are made again on next use. Display contexts that
  // already exist keep the resolution and depth figures CopyDevice gave them.
  ScreenState() = ScreenFormat{width, height, bitsPerPixel};
  ScreenReady() = false;
}

namespace {
GdiFlushHook& FlushHook() {
  static GdiFlushHook hook = nullptr;
  return hook;
}
}  // namespace

void GdiSetFlushHook(GdiFlushHook hook) { FlushHook() = hook; }

// Nothing is batched here; the drawing done so far is handed to the
// window system's hook, which shows what its held contexts drew.
BOOL GdiFlush() {
  if (GdiFlushHook hook = FlushHook()) hook();
  return TRUE;
}

namespace {

// A printer of the list as a DEVMODE asks for it: at the resolution the
// mode names (else its own), on the paper size the mode gives (its width
// and length, keeping the printer's margins; else the printer's paper),
// turned for landscape.  False for a printer not in the list or a paper
// too large to hold.
bool PrinterForMode(LPCSTR device, const DEVMODEA* mode, GdiPrinter* out) {
  GdiPrinter entry;
  // A resolution of zero could not be scaled from, as the scaling below divides by the entry's own
  // figures.
  if (!GdiFindPrinter(device, &entry) || entry.dpiX <= 0 || entry.dpiY <= 0) return false;
  int dpiX = entry.dpiX, dpiY = entry.dpiY;
  // Positive print qualities are dots per inch. The negative ones are symbolic levels such as
  // draft or high and leave the printer at its own resolution.
  if (mode && (mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality > 0 && mode->dmPrintQuality <= 4800) {
    dpiX = mode->dmPrintQuality;
    dpiY = (mode->dmFields & DM_YRESOLUTION) && mode->dmYResolution > 0 && mode->dmYResolution <= 4800
               ? mode->dmYResolution
               : dpiX;
  }
  // Multiplies in 64 bits before dividing, and drops the fraction. A page 2550 dots wide at 300
  // dots per inch becomes 2550 * 600 / 300 = 5100 at 600.
  auto scale = [](int v, int to, int from) { return static_cast<int>(static_cast<long long>(v) * to / from); };
  GdiPrinter p = entry;
  p.dpiX = dpiX;
  p.dpiY = dpiY;
  p.physicalWidth = scale(entry.physicalWidth, dpiX, entry.dpiX);
  p.horzRes = scale(entry.horzRes, dpiX, entry.dpiX);
  p.offsetX = scale(entry.offsetX, dpiX, entry.dpiX);
  p.physicalHeight = scale(entry.physicalHeight, dpiY, entry.dpiY);
  p.vertRes = scale(entry.vertRes, dpiY, entry.dpiY);
  p.offsetY = scale(entry.offsetY, dpiY, entry.dpiY);
  const DWORD sized = DM_PAPERWIDTH | DM_PAPERLENGTH;
  if (mode && (mode->dmFields & sized) == sized && mode->dmPaperWidth > 0 && mode->dmPaperLength > 0) {
    // Tenths of a millimetre; the margins stay the printer's.
    int width = scale(mode->dmPaperWidth, dpiX, 254), length = scale(mode->dmPaperLength, dpiY, 254);
    // The right and bottom margins are what the printable area and the offset leave over, so they
    // must be taken before the paper size is replaced. A width of 2480 with 2400 printable and an
    // offset of 40 leaves 40 on the right.
    int marginX = p.physicalWidth - p.horzRes - p.offsetX, marginY = p.physicalHeight - p.vertRes - p.offsetY;
    p.physicalWidth = width;
    p.physicalHeight = length;
    p.horzRes = std::max(0, width - p.offsetX - std::max(0, marginX));
    p.vertRes = std::max(0, length - p.offsetY - std::max(0, marginY));
  }
  // The turn comes last, so a paper size in the mode is read as upright paper and then turned with
  // everything else. Orientation 2 is landscape.
  if (mode && (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == 2) {
    std::swap(p.physicalWidth, p.physicalHeight);
    std::swap(p.horzRes, p.vertRes);
    std::swap(p.offsetX, p.offsetY);
    std::swap(p.dpiX, p.dpiY);  // turned with the paper
  }
  // A paper of 20000 x 20000 is exactly at the area limit and passes; 40000 x 10001 does not,
  // though both sides are allowed. The output is written only on success, so a caller's entry is
  // untouched after a refusal.
  if (p.physicalWidth <= 0 || p.physicalHeight <= 0 || p.physicalWidth > 40000 || p.physicalHeight > 40000 ||
      static_cast<long long>(p.physicalWidth) * p.physicalHeight > 400000000LL)
    return false;
  *out = p;
  return true;
}

// What a DEVMODE asks of a job: only the fields it marks.
GdiJobSettings JobSettingsOf(const DEVMODEA& mode) {
  GdiJobSettings job;
  if ((mode.dmFields & DM_COPIES) && mode.dmCopies > 1) job.copies = mode.dmCopies;
  if (mode.dmFields & DM_COLLATE) job.collate = mode.dmCollate == 1;
  // The name sits in a fixed array that may be full without a terminating zero, so its length is
  // bounded by the array.
  if (mode.dmFields & DM_FORMNAME) job.formName.assign(mode.dmFormName, strnlen(mode.dmFormName, sizeof mode.dmFormName));
  if ((mode.dmFields & DM_PAPERSIZE) && mode.dmPaperSize > 0) job.paperSize = mode.dmPaperSize;
  // The paper's width and length count only as a pair, as in PrinterForMode.
  if ((mode.dmFields & DM_PAPERWIDTH) && (mode.dmFields & DM_PAPERLENGTH) && mode.dmPaperWidth > 0 &&
      mode.dmPaperLength > 0) {
    job.paperWidth = mode.dmPaperWidth;
    job.paperLength = mode.dmPaperLength;
  }
  return job;
}

}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  // The driver name decides, in upper or lower case; the device name is asked only when no driver
  // is given.
  bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) || (!driver && device && strcasecmp(device, "DISPLAY") == 0);
  if (!driver && !device) return nullptr;
  if (display) {
    DC* dc = new DC(DCKind::Display, OBJ_DC);
    CopyDevice(dc, nullptr);
    dc->target = ScreenBuffer();
    InitState(dc);
    return NewDC(dc);
  }
  // The raster-printer stand-in: an A4 page at 150 dots per inch, or for a
  // printer of the list its paper at the resolution the DEVMODE asks for
  // (else its own), drawn within its printable area.
  DC* dc = new DC(DCKind::Printer, OBJ_DC);
  dc->technology = DT_RASPRINTER;
  dc->logPixels = 150;
  dc->horzRes = 1240;
  dc->vertRes = 1754;
  dc->bitsPixel = 24;
  // The page may be larger than the printable area that horzRes and vertRes describe. Without a
  // printer from the list the two are the same.
  int pageWidth = dc->horzRes, pageHeight = dc->vertRes;
  GdiPrinter p;
  if (mode) dc->job = JobSettingsOf(*mode);
  if (device && PrinterForMode(device, mode, &p)) {
    GdiApplyPrinter(dc, p);
    dc->bitsPixel = 24;
    pageWidth = p.physicalWidth;
    pageHeight = p.physicalHeight;
    // Moves the context's (0, 0) to the corner of the printable area: with an offset of 50, column
    // 0 is drawn in column 50 of the page. The visible region is in context coordinates and so
    // starts at 0, keeping drawing out of the margins.
    dc->originX = std::clamp(p.offsetX, 0, pageWidth);
    dc->originY = std::clamp(p.offsetY, 0, pageHeight);
    dc->hasVis = true;
    dc->vis = Region::FromRect(0, 0, p.horzRes, p.vertRes);
  }
  Bitmap* page = new Bitmap;
  page->image.Allocate(pageWidth, pageHeight, 24, nullptr, nullptr, true);
  // All bytes 0xFF make white paper in a 24-bit format.
  std::memset(page->image.bits.data(), 0xFF, page->image.bits.size());
  // The page belongs to the context: DeleteDC frees it.
  dc->st.bitmap = static_cast<HBITMAP>(Register(page));
  dc->target = &page->px();
  // Runs after the page is in st.bitmap, so that the page is held along with the stock objects.
  InitState(dc);
  HDC h = NewDC(dc);
  page->selectedIn = h;
  return h;
}

// Gives a printer context a new blank page for another mode while its handle, selected objects and
// saved states stay. Contexts without a printer name, such as those on the built-in A4 page, are
// refused. The checks come first, so a refusal changes nothing.
HDC ResetDCA(HDC h, const DEVMODEA* mode) {
  DC* dc = DCOf(h);
  GdiPrinter p;
  if (!dc || dc->kind != DCKind::Printer || !mode || dc->printerName.empty() ||
      !PrinterForMode(dc->printerName.c_str(), mode, &p))
    return nullptr;
  Bitmap* page = new Bitmap;
  page->image.Allocate(p.physicalWidth, p.physicalHeight, 24, nullptr, nullptr, true);
  std::memset(page->image.bits.data(), 0xFF, page->image.bits.size());
  HBITMAP old = dc->st.bitmap;
  GdiApplyPrinter(dc, p);
  dc->bitsPixel = 24;
  dc->job = JobSettingsOf(*mode);
  dc->originX = std::clamp(p.offsetX, 0, p.physicalWidth);
  dc->originY = std::clamp(p.offsetY, 0, p.physicalHeight);
  dc->hasVis = true;
  dc->vis = Region::FromRect(0, 0, p.horzRes, p.vertRes);
  dc->st.bitmap = static_cast<HBITMAP>(Register(page));
  // InitState is not run again here, so the new page needs its own hold, to match the release the
  // context will make later.
  Hold(dc->st.bitmap);
  dc->target = &page->px();
  page->selectedIn = h;
  // The origin and the visible region have changed, and a page of the same size would not be
  // noticed by Clip.
  dc->ClipChanged();
  // The old page goes unless a saved state still holds it.
  Release(old);
  if (old) DeleteObject(old);
  return h;
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  // A printer of the printer list: its answers for the DEVMODE (as its
  // printer context would give them), and no page.
  GdiPrinter entry;
  // If the mode asks for a paper too large to hold, PrinterForMode fails, and the printer's own
  // entry is used instead.
  if (device && (PrinterForMode(device, mode, &entry) || GdiFindPrinter(device, &entry))) {
    DC* dc = new DC(DCKind::Info, OBJ_DC);
    GdiApplyPrinter(dc, entry);
    InitState(dc);
    return NewDC(dc);
  }
  // Otherwise a full context is built and then turned into one that only answers questions. A page
  // made for it stays in st.bitmap without being drawn on, and DeleteDC frees it, as the kind is
  // not Memory.
  HDC h = CreateDCA(driver, device, output, mode);
  DC* dc = DCOf(h);
  if (!dc) return nullptr;
  dc->kind = DCKind::Info;
  dc->target = nullptr;
  dc->ClipChanged();
  return h;
}

HDC CreateCompatibleDC(HDC reference) {
  // A null reference means the screen, while a handle that is not a context is an error.
  DC* ref = nullptr;
  if (reference) {
    ref = DCOf(reference);
    if (!ref) return nullptr;
  }
  DC* dc = new DC(DCKind::Memory, OBJ_MEMDC);
  CopyDevice(dc, ref);
  InitState(dc);
  HBITMAP bm = DefaultBitmap();
  dc->st.bitmap = bm;
  // InitState has already held the state, at a time when it had no bitmap, so the default bitmap
  // is held here.
  Hold(bm);
  dc->target = &As<Bitmap>(bm, OBJ_BITMAP)->px();
  return NewDC(dc);
}

BOOL DeleteDC(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  // Read while the context still exists. A memory context's bitmap was selected by its caller and
  // is not the context's to delete; the bitmap of other kinds is their own page, or null for
  // displays and surfaces.
  HBITMAP page = dc->kind != DCKind::Memory ? dc->st.bitmap : nullptr;
  // A document still open on a printer context is cancelled.
  if (dc->kind == DCKind::Printer) GdiAbortDocOf(h);
  Unregister(h);
  if (page) DeleteObject(page);
  return TRUE;
}

HDC GdiCreateSurfaceDC(GdiSurface* surface, int originX, int originY, HRGN visible) {
  // The stride is in bytes and the pixels are 32-bit, so a row must hold at least width * 4 bytes.
  // The memory stays the caller's.
  if (!surface || !surface->pixels || surface->width <= 0 || surface->height <= 0 ||
      surface->stride < surface->width * 4)
    return nullptr;
  DC* dc = new DC(DCKind::Surface, OBJ_DC);
  CopyDevice(dc, nullptr);
  dc->surface.scan0 = reinterpret_cast<uint8_t*>(surface->pixels);
  dc->surface.pitch = surface->stride;
  dc->surface.width = surface->width;
  dc->surface.height = surface->height;
  dc->surface.bpp = 32;
  // Kept so that DCOf can follow later changes of the surface; the fields copied above hold only
  // until the next lookup.
  dc->surfaceRecord = surface;
  DefaultMasks(32, dc->surface.masks);
  dc->target = &dc->surface;
  InitState(dc);
  HDC h = NewDC(dc);
  GdiSetSurfaceDCVisible(h, originX, originY, visible);
  return h;
}

void GdiDeleteSurfaceDC(HDC h) {
  DC* dc = DCOf(h);
  if (dc && dc->kind == DCKind::Surface) Unregister(h);
}

// Places the context on its surface. Nothing happens for other kinds of context.
void GdiSetSurfaceDCVisible(HDC h, int originX, int originY, HRGN visible) {
  DC* dc = DCOf(h);
  if (!dc || dc->kind != DCKind::Surface) return;
  dc->originX = originX;
  dc->originY = originY;
  Region* r = visible ? RegionOf(visible) : nullptr;
  // Without a region, only the surface's edges limit the drawing.
  dc->hasVis = r != nullptr;
  if (r) {
    // The region is copied, so the caller's own is not changed by the shift. It comes in surface
    // coordinates and is stored in context ones: with origin (100, 50), the point (110, 70)
    // becomes (10, 20).
    dc->vis = *r;
    dc->vis.Offset(-originX, -originY);
  } else {
    dc->vis = Region();
  }
  dc->ClipChanged();
}

int GetDeviceCaps(HDC h, int index) {
  DC* dc = DCOf(h);
  if (!dc) return 0;
  int bpp = dc->bitsPixel;
  bool printer = dc->technology == DT_RASPRINTER;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return dc->kind == DCKind::Metafile ? DT_METAFILE : dc->technology;
    // Millimetres from pixels: 1024 pixels at 96 dots per inch give 1024 * 25.4 / 96 = 270.9,
    // rounded to 271.
    case HORZSIZE: return Round(dc->horzRes * 25.4 / dc->logPixels);
    case VERTSIZE: return Round(dc->vertRes * 25.4 / dc->logPixels);
    case HORZRES:
    case DESKTOPHORZRES: return dc->horzRes;
    case VERTRES:
    case DESKTOPVERTRES: return dc->vertRes;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMBRUSHES:
    // An 8-bit device reports its 20 reserved colours, not 256; a 4-bit one reports 1 << 4 = 16.
    // Deeper formats report -1.
    case NUMPENS: return bpp <= 8 ? (bpp == 8 ? 20 : 1 << bpp) : -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return 0;
    case NUMCOLORS:
      if (dc->numColors) return dc->numColors;
      return bpp <= 8 ? (bpp == 8 ? 20 : 1 << bpp) : -1;
    case PDEVICESIZE: return 0;
    case CURVECAPS: return 0x1FF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7807;
    case CLIPCAPS: return CP_RECTANGLE;
    case RASTERCAPS: {
      int caps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                 RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB;
      if (bpp == 8 && !printer) caps |= RC_PALETTE;
      // The context's switched-off capabilities are removed last, so they win over whatever was
      // set above.
      return caps & ~dc->rasterCapsOff;
    }
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return dc->logPixels;
    // Zero means that no separate vertical resolution was given, and the horizontal one serves for
    // both.
    case LOGPIXELSY: return dc->logPixelsY ? dc->logPixelsY : dc->logPixels;
    case SIZEPALETTE: return bpp == 8 && !printer ? 256 : 0;
    case NUMRESERVED: return bpp == 8 && !printer ? 20 : 0;
    case COLORRES: return bpp == 8 ? 18 : 24;
    case PHYSICALWIDTH: return !dc->printerName.empty() ? dc->physWidth : printer ? dc->horzRes : 0;
    case PHYSICALHEIGHT: return !dc->printerName.empty() ? dc->physHeight : printer ? dc->vertRes : 0;
    case PHYSICALOFFSETX: return dc->physOffsetX;
    case PHYSICALOFFSETY: return dc->physOffsetY;
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case VREFRESH: return printer ? 0 : 60;
    case BLTALIGNMENT:
    case SHADEBLENDCAPS: return 0;
  }
  return 0;
}

// Returns the new depth of the stack, which is also the level that RestoreDC takes to come back to
// this state.
int SaveDC(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return 0;
  Record(dc, [](HDC t) { return SaveDC(t) != 0; });
  dc->saved.push_back(dc->st);
  // The copy needs holds of its own, so that objects replaced in the current state stay alive for
  // the restore.
  HoldState(dc->saved.back());
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC h, int level) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // Negative levels count back from the newest. With three saved states, -1 becomes 3 and -3
  // becomes 1, while -4 becomes 0 and is refused. The recording below gets the level already made
  // absolute.
  if (level < 0) level = count + 1 + level;
  if (level < 1 || level > count) return FALSE;
  Record(dc, [level](HDC t) { return RestoreDC(t, level); });
  HBITMAP before = dc->st.bitmap;
  ReleaseState(dc->st);
  // States above the wanted level are dropped with their holds. From three states, restoring level
  // 1 releases the third and second and leaves the stack empty.
  while (static_cast<int>(dc->saved.size()) > level) {
    ReleaseState(dc->saved.back());
    dc->saved.pop_back();
  }
  // The holds move along with the state from the stack to the context, so nothing is held or
  // released here.
  dc->st = dc->saved.back();
  dc->saved.pop_back();
  // The target points into the bitmap that was selected, so it has to follow when the restored
  // state names another one.
  if (dc->st.bitmap != before) {
    Bitmap* b = As<Bitmap>(dc->st.bitmap, OBJ_BITMAP);
    if (b) {
      b->selectedIn = h;
      dc->target = &b->px();
    }
  }
  dc->ClipChanged();
  return TRUE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  DC* dc = DCOf(h);
  if (!dc) return nullptr;
  Object* o = Lookup(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Exchanges a handle in the state and returns the old one. Selecting the same object again
  // changes no counts. The slot's own type is recovered for the cast, so one lambda serves pens,
  // brushes and fonts.
  auto swap = [&](auto& slot) -> HGDIOBJ {
    HGDIOBJ old = slot;
    if (old == object) return old;
    Hold(object);
    Release(old);
    slot = static_cast<std::remove_reference_t<decltype(slot)>>(object);
    return old;
  };
  switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      if (dc->meta) {
        // The recording stores the handle MetaKeep returns instead of the caller's, and replays
        // the selection with that.
        HGDIOBJ keep = MetaKeep(dc, object);
        Record(dc, [keep](HDC t) { return SelectObject(t, keep) != nullptr; });
      }
      return swap(dc->st.pen);
    case OBJ_BRUSH:
      if (dc->meta) {
        HGDIOBJ keep = MetaKeep(dc, object);
        Record(dc, [keep](HDC t) { return SelectObject(t, keep) != nullptr; });
      }
      return swap(dc->st.brush);
    case OBJ_FONT:
      if (dc->meta) {
        HGDIOBJ keep = MetaKeep(dc, object);
        Record(dc, [keep](HDC t) { return SelectObject(t, keep) != nullptr; });
      }
      return swap(dc->st.font);
    case OBJ_REGION: {
      // A region is not kept as a selected object: it goes to the clip, and the return value is
      // that call's result code, not a previous handle.
      int result = SelectClipRgn(h, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
    }
    case OBJ_BITMAP: {
      if (dc->kind != DCKind::Memory) return nullptr;
      Bitmap* b = static_cast<Bitmap*>(o);
      if (object == dc->st.bitmap) return object;
      // An ordinary bitmap can be in one context at a time, which selectedIn keeps track of. Stock
      // bitmaps are exempt and never get an owner.
      if (!b->stock && b->selectedIn && b->selectedIn != h) return nullptr;
      HGDIOBJ old = dc->st.bitmap;
      Hold(object);
      Release(old);
      // The old bitmap becomes free for other contexts only when no saved state still counts it as
      // selected.
      if (Bitmap* ob = As<Bitmap>(old, OBJ_BITMAP))
        if (ob->selections == 0) ob->selectedIn = nullptr;
      if (!b->stock) b->selectedIn = h;
      dc->st.bitmap = static_cast<HBITMAP>(object);
      dc->target = &b->px();
      // The new bitmap may have another size, and the clip starts from the target's edges.
      dc->ClipChanged();
      return old;
    }
  }
  return nullptr;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  DC* dc = DCOf(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_PAL: return dc->st.palette;
    case OBJ_BITMAP: return dc->st.bitmap;
  }
  return nullptr;
}

BOOL GetDCOrgEx(HDC h, LPPOINT origin) {
  DC* dc = DCOf(h);
  if (!dc || !origin) return FALSE;
  origin->x = dc->originX;
  origin->y = dc->originY;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Modes

#define GDI_SETTER(Name, Field, Type, Check)                          \
  Type Set##Name(HDC h, Type value) {                                 \
    DC* dc = DCOf(h);                                                 \
    if (!dc || !(Check)) return 0;                                    \
    Record(dc, [value](HDC t) { Set##Name(t, value); return TRUE; }); \
    Type old = dc->st.Field;                                          \
    dc->st.Field = value;                                             \
    return old;                                                       \
  }                                                                   \
  Type Get##Name(HDC h) {                                             \
    DC* dc = DCOf(h);                                                 \
    return dc ? dc->st.Field : 0;                                     \
  }

// Each use below defines a setter and its getter. A bad handle or a value that fails the check
// returns 0 and changes neither the state nor the recording. An accepted value is recorded by
// copy, so replay calls the same setter on the playback context.
GDI_SETTER(ROP2, rop2, int, value >= R2_BLACK && value <= R2_WHITE)
GDI_SETTER(BkMode, bkMode, int, value == OPAQUE || value == TRANSPARENT)
GDI_SETTER(PolyFillMode, polyFill, int, value == ALTERNATE || value == WINDING)
GDI_SETTER(StretchBltMode, stretchMode, int, value >= BLACKONWHITE && value <= HALFTONE)
GDI_SETTER(ArcDirection, arcDirection, int, value == AD_COUNTERCLOCKWISE || value == AD_CLOCKWISE)
GDI_SETTER(TextAlign, textAlign, UINT, true)
GDI_SETTER(TextCharacterExtra, charExtra, int, true)
#undef GDI_SETTER

#define GDI_COLOR(Name, Field)                                        \
  COLORREF Set##Name(HDC h, COLORREF value) {                         \
    DC* dc = DCOf(h);                                                 \
    if (!dc) return CLR_INVALID;                                      \
    Record(dc, [value](HDC t) { Set##Name(t, value); return TRUE; }); \
    COLORREF old = dc->st.Field;                                      \
    dc->st.Field = value;                                             \
    return old;                                                       \
  }                                                                   \
  COLORREF Get##Name(HDC h) {                                         \
    DC* dc = DCOf(h);                                                 \
    return dc ? dc->st.Field : CLR_INVALID;                           \
  }

GDI_COLOR(BkColor, bkColor)
GDI_COLOR(TextColor, textColor)
GDI_COLOR(DCBrushColor, dcBrushColor)
GDI_COLOR(DCPenColor, dcPenColor)
#undef GDI_COLOR

int SetGraphicsMode(HDC h, int mode) {
  DC* dc = DCOf(h);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  // Leaving the advanced mode needs an identity world transform.
  const XFORM& w = dc->st.world;
  // ToDeviceF ignores the world transform in the compatible mode, so one left in place would
  // silently stop working there and come back with the next advanced mode.
  if (mode == GM_COMPATIBLE &&
      (w.eM11 != 1 || w.eM12 != 0 || w.eM21 != 0 || w.eM22 != 1 || w.eDx != 0 || w.eDy != 0))
    return 0;
  Record(dc, [mode](HDC t) { return SetGraphicsMode(t, mode) != 0; });
  int old = dc->st.graphicsMode;
  dc->st.graphicsMode = mode;
  return old;
}

int GetGraphicsMode(HDC h) {
  DC* dc = DCOf(h);
  return dc ? dc->st.graphicsMode : 0;
}

BOOL SetWorldTransform(HDC h, const XFORM* x) {
  DC* dc = DCOf(h);
  if (!dc || !x || dc->st.graphicsMode != GM_ADVANCED) return FALSE;
  // A determinant of 0 flattens the plane and could not be undone by ToLogical.
  if (static_cast<double>(x->eM11) * x->eM22 - static_cast<double>(x->eM12) * x->eM21 == 0) return FALSE;
  // The recording outlives this call, and the caller's structure may not, so the closure owns a
  // copy.
  XFORM copy = *x;
  Record(dc, [copy](HDC t) { return SetWorldTransform(t, &copy); });
  dc->st.world = *x;
  return TRUE;
}

BOOL GetWorldTransform(HDC h, LPXFORM x) {
  DC* dc = DCOf(h);
  if (!dc || !x) return FALSE;
  *x = dc->st.world;
  return TRUE;
}

// The result applies a first and then b. Moving by 10 and then scaling by 2 gives eDx = 10 * 2 =
// 20; in the other order it stays 10.
BOOL CombineTransform(LPXFORM r, const XFORM* a, const XFORM* b) {
  if (!r || !a || !b) return FALSE;
  // Built apart from the output, so r may be the same structure as a or b.
  XFORM out;
  out.eM11 = a->eM11 * b->eM11 + a->eM12 * b->eM21;
  out.eM12 = a->eM11 * b->eM12 + a->eM12 * b->eM22;
  out.eM21 = a->eM21 * b->eM11 + a->eM22 * b->eM21;
  out.eM22 = a->eM21 * b->eM12 + a->eM22 * b->eM22;
  out.eDx = a->eDx * b->eM11 + a->eDy * b->eM21 + b->eDx;
  out.eDy = a->eDx * b->eM12 + a->eDy * b->eM22 + b->eDy;
  *r = out;
  return TRUE;
}

BOOL ModifyWorldTransform(HDC h, const XFORM* x, DWORD mode) {
  DC* dc = DCOf(h);
  if (!dc || dc->st.graphicsMode != GM_ADVANCED) return FALSE;
  XFORM result;
  switch (mode) {
    case MWT_IDENTITY: result = XFORM{1, 0, 0, 1, 0, 0}; break;
    case MWT_LEFTMULTIPLY:
      if (!x) return FALSE;
      // The new transform acts before the present one here, and after it in the right-hand case.
      CombineTransform(&result, x, &dc->st.world);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!x) return FALSE;
      CombineTransform(&result, &dc->st.world, x);
      break;
    default: return FALSE;
  }
  // Going through the setter gives the product the same determinant check, and records it as a
  // complete transform instead of a change.
  return SetWorldTransform(h, &result);
}

// ---------------------------------------------------------------------------
// Mapping

int SetMapMode(HDC h, int mode) {
  DC* dc = DCOf(h);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  Record(dc, [mode](HDC t) { return SetMapMode(t, mode) != 0; });
  int old = dc->st.mapMode;
  DCState& s = dc->st;
  s.mapMode = mode;
  int perInch = 0;
  switch (mode) {
    case MM_TEXT:
      // Only the extents return to one pixel per unit; the origins stay where they were.
      s.winExt = SIZE{1, 1};
      s.vpExt = SIZE{1, 1};
      break;
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    // The present extents are kept and only evened out. MM_ANISOTROPIC has no case because it
    // keeps them unchanged.
    case MM_ISOTROPIC: FixIsotropic(s); break;
  }
  if (perInch) {
    s.winExt = SIZE{perInch, perInch};
    // One inch of logical units covers one inch of pixels, with y growing upwards. In MM_LOMETRIC
    // at 96 dots per inch, the point (254, 254) lands 96 pixels right of the origin and 96 above
    // it.
    s.vpExt = SIZE{dc->logPixels, -dc->logPixels};
  }
  return old;
}

int GetMapMode(HDC h) {
  DC* dc = DCOf(h);
  return dc ? dc->st.mapMode : 0;
}

// The shared body of the four origin calls; the member pointer says which origin is meant.
static BOOL SetPointField(HDC h, POINT DCState::*field, int x, int y, LPPOINT previous, bool offset) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  POINT& p = dc->st.*field;
  if (previous) *previous = p;
  // An offset is turned into the resulting position before it is recorded, so playback sets the
  // origin outright and does not depend on the one it finds.
  if (offset) {
    x += p.x;
    y += p.y;
  }
  bool window = field == &DCState::winOrg;
  Record(dc, [x, y, window](HDC t) {
    return window ? SetWindowOrgEx(t, x, y, nullptr) : SetViewportOrgEx(t, x, y, nullptr);
  });
  p = POINT{x, y};
  return TRUE;
}

BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT previous) {
  return SetPointField(h, &DCState::winOrg, x, y, previous, false);
}
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT previous) {
  return SetPointField(h, &DCState::vpOrg, x, y, previous, false);
}
BOOL OffsetWindowOrgEx(HDC h, int dx, int dy, LPPOINT previous) {
  return SetPointField(h, &DCState::winOrg, dx, dy, previous, true);
}
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, LPPOINT previous) {
  return SetPointField(h, &DCState::vpOrg, dx, dy, previous, true);
}

BOOL GetWindowOrgEx(HDC h, LPPOINT p) {
  DC* dc = DCOf(h);
  if (!dc || !p) return FALSE;
  *p = dc->st.winOrg;
  return TRUE;
}

BOOL GetViewportOrgEx(HDC h, LPPOINT p) {
  DC* dc = DCOf(h);
  if (!dc || !p) return FALSE;
  *p = dc->st.vpOrg;
  return TRUE;
}

static BOOL SetExtent(HDC h, bool window, int x, int y, LPSIZE previous) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  SIZE& e = window ? dc->st.winExt : dc->st.vpExt;
  if (previous) *previous = e;
  // In the modes with fixed scales the call succeeds without changing or recording anything; the
  // previous extent has still been reported.
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  // Both directions of the mapping divide by an extent.
  if (x == 0 || y == 0) return FALSE;
  Record(dc, [window, x, y](HDC t) {
    return window ? SetWindowExtEx(t, x, y, nullptr) : SetViewportExtEx(t, x, y, nullptr);
  });
  e = SIZE{x, y};
  // Either extent can upset an isotropic mapping. With a viewport of 300 x 200, setting the window
  // to 100 x 100 gives the ratios 3 and 2, and the viewport becomes 200 x 200. The recording holds
  // the values asked for, and replay adjusts them in the same way.
  FixIsotropic(dc->st);
  return TRUE;
}

BOOL SetWindowExtEx(HDC h, int x, int y, LPSIZE previous) { return SetExtent(h, true, x, y, previous); }
BOOL SetViewportExtEx(HDC h, int x, int y, LPSIZE previous) { return SetExtent(h, false, x, y, previous); }

BOOL GetWindowExtEx(HDC h, LPSIZE s) {
  DC* dc = DCOf(h);
  if (!dc || !s) return FALSE;
  *s = dc->st.winExt;
  return TRUE;
}

BOOL GetViewportExtEx(HDC h, LPSIZE s) {
  DC* dc = DCOf(h);
  if (!dc || !s) return FALSE;
  *s = dc->st.vpExt;
  return TRUE;
}

BOOL ScaleViewportExtEx(HDC h, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous) {
  DC* dc = DCOf(h);
  if (!dc || !xDenom || !yDenom) return FALSE;
  SIZE e = dc->st.vpExt;
  // Multiplies before dividing, so 100 * 3 / 2 gives 150. An extent that comes down to 0 is
  // refused by SetExtent in the scalable modes.
  return SetViewportExtEx(h, e.cx * xNum / xDenom, e.cy * yNum / yDenom, previous);
}

BOOL ScaleWindowExtEx(HDC h, int xNum, int xDenom, int yNum, int yDenom, LPSIZE previous) {
  DC* dc = DCOf(h);
  if (!dc || !xDenom || !yDenom) return FALSE;
  SIZE e = dc->st.winExt;
  return SetWindowExtEx(h, e.cx * xNum / xDenom, e.cy * yNum / yDenom, previous);
}

BOOL LPtoDP(HDC h, LPPOINT points, int count) {
  DC* dc = DCOf(h);
  if (!dc || (count > 0 && !points)) return FALSE;
  // Converted in place, each point rounded by itself. A count of zero or less changes nothing and
  // still succeeds.
  for (int i = 0; i < count; ++i) points[i] = ToDevice(dc, points[i].x, points[i].y);
  return TRUE;
}

BOOL DPtoLP(HDC h, LPPOINT points, int count) {
  DC* dc = DCOf(h);
  if (!dc || (count > 0 && !points)) return FALSE;
  // Rounding means that a round trip need not return the same point: with a window of 100 on a
  // viewport of 50, logical 3 maps to 1.5, is rounded to 2 and comes back as 4.
  for (int i = 0; i < count; ++i) points[i] = ToLogical(dc, points[i].x, points[i].y);
  return TRUE;
}

BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT previous) {
  DC* dc = DCOf(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->st.brushOrg;
  Record(dc, [x, y](HDC t) { return SetBrushOrgEx(t, x, y, nullptr); });
  dc->st.brushOrg = POINT{x, y};
  return TRUE;
}

BOOL GetBrushOrgEx(HDC h, LPPOINT p) {
  DC* dc = DCOf(h);
  if (!dc || !p) return FALSE;
  *p = dc->st.brushOrg;
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC h, LPPOINT p) {
  DC* dc = DCOf(h);
  if (!dc || !p) return FALSE;
  *p = dc->st.pos;
  return TRUE;
}

BOOL SetMiterLimit(HDC h, FLOAT limit, FLOAT* previous) {
  DC* dc = DCOf(h);
  // The limit is the ratio of mitre length to line width, which cannot be less than 1.
  if (!dc || limit < 1) return FALSE;
  if (previous) *previous = dc->st.miterLimit;
  dc->st.miterLimit = limit;
  return TRUE;
}

BOOL GetMiterLimit(HDC h, FLOAT* limit) {
  DC* dc = DCOf(h);
  if (!dc || !limit) return FALSE;
  *limit = dc->st.miterLimit;
  return TRUE;
}
