// Device contexts: where a context draws, its selected objects and modes,
// its clipping and its logical-to-device mapping.
#pragma once

#include <string>

#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/winspool.h"

struct GdiSurface;

namespace gdi {

enum class DCKind { Display, Memory, Info, Surface, Printer, Metafile };

struct DCState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HPALETTE palette = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  int arcDirection = AD_COUNTERCLOCKWISE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int charExtra = 0;
  // SetTextJustification: logical extra space shared by the break
  // characters of each later text output.
  int breakExtra = 0;
  int breakCount = 0;
  POINT winOrg{0, 0};
  POINT vpOrg{0, 0};
  SIZE winExt{1, 1};
  SIZE vpExt{1, 1};
  XFORM world{1, 0, 0, 1, 0, 0};
  POINT pos{0, 0};  // current position, logical
  POINT brushOrg{0, 0};
  bool hasClip = false;
  Region clip;  // device coordinates
  float miterLimit = 10.0f;
  // A transform after the window-to-viewport mapping: metafile playback
  // fits the picture's device space into the destination with it.
  bool hasPost = false;
  XFORM post{1, 0, 0, 1, 0, 0};
};

struct PathState;
struct MetaRecorder;
void DestroyPath(PathState* path);
void DestroyMeta(MetaRecorder* meta);

struct DC : Object {
  DC(DCKind k, DWORD objType) : Object(objType), kind(k) {}
  ~DC() override;
  DCKind kind;
  PixelBuffer* target = nullptr;  // null for information and metafile contexts
  PixelBuffer surface;            // the pixels of a surface context
  ::GdiSurface* surfaceRecord = nullptr;  // read again at every call: the window system may resize it
  int originX = 0;                // device (0, 0) within the target
  int originY = 0;
  bool hasVis = false;            // surface contexts: the visible part, device coordinates
  Region vis;
  DCState st;
  std::vector<DCState> saved;
  // The device whose capabilities this context reports.
  int technology = DT_RASDISPLAY;
  int logPixels = 96;
  int horzRes = 0;
  int vertRes = 0;
  int bitsPixel = 32;
  // Raster capability bits a test stand-in withholds.
  int rasterCapsOff = 0;
  // Scaling exponents a printer reports through GETSCALINGFACTOR.
  POINT scalingExponents{0, 0};
  // A printer of the printer table (winspool.h): its name, its paper and
  // offsets in device pixels, its vertical resolution and colour count
  // (0: the answers of the stand-in), and whether it takes PostScript.
  std::string printerName;
  int logPixelsY = 0;
  int physWidth = 0, physHeight = 0, physOffsetX = 0, physOffsetY = 0;
  int numColors = 0;
  bool postScript = false;
  // A printer context's job settings from the DEVMODE it was made with:
  // copies, collation and media (name, code and size); printer and title
  // are filled when a document starts.
  GdiJobSettings job;
  PathState* path = nullptr;
  MetaRecorder* meta = nullptr;
  // While a metafile plays: the clip of the context when playback began,
  // which the picture's own clipping cannot leave.
  bool hasPlayClip = false;
  Region playClip;

  // The region drawing may touch, in device coordinates.
  const Region& Clip();
  void ClipChanged() { clipValid_ = false; }

 private:
  Region clip_;
  bool clipValid_ = false;
  int clipWidth_ = 0, clipHeight_ = 0;
};

DC* DCOf(HDC h);

// The full logical-to-device mapping (world transform, then the window to
// viewport mapping), in floating point.
void ToDeviceF(const DC* dc, double x, double y, double* dx, double* dy);
POINT ToDevice(const DC* dc, int x, int y);
// A mapping that only moves: equal extents of at most 2^20, no world or
// device transform.  ToDevice's (x - winOrg) * ext / ext + vpOrg is exact in
// doubles there, so it comes to the integer x + (vpOrg - winOrg), held to
// Round's range of +-2^30 by MovedCoordinate.
bool OnlyMoves(const DCState& s);
inline double MovedCoordinate(long long v) {
  return static_cast<double>(v < -(1LL << 30) ? -(1LL << 30) : (v > (1LL << 30) ? (1LL << 30) : v));
}
POINT ToLogical(const DC* dc, int x, int y);
// How many device pixels one logical unit spans along each axis (signed).
double ScaleX(const DC* dc);
double ScaleY(const DC* dc);
// True when the mapping keeps axes (no rotation or shear).
bool AxisAligned(const DC* dc);
// A logical rectangle mapped to device pixels and ordered.
RECT ToDeviceRect(const DC* dc, int left, int top, int right, int bottom);

// The pixel value of a colour on the context's target, with palette-index
// colours resolved through the selected palette.
uint32_t DeviceValue(DC* dc, COLORREF color);
// The colour a COLORREF stands for on this context (palette indices resolved).
COLORREF ResolveColor(DC* dc, COLORREF color);

// The reference device: the display format every new context copies.
struct ScreenFormat {
  int width;
  int height;
  int bpp;
};
ScreenFormat Screen();
PixelBuffer* ScreenBuffer();
// The system palette of a paletted display (256 entries at 8 bits).
std::vector<RGBQUAD>& SystemPalette();
// A pixel buffer format for device bitmaps of a given depth.
void DeviceFormat(int bpp, PixelBuffer* px);

// Recording into a metafile context: returns true when `dc` records (the
// operation then only appends `op`).
bool Record(DC* dc, std::function<BOOL(HDC)> op);
// A device-coordinate region recorded by a metafile, as it lies on the
// context the picture plays on.
Region PostMapped(const DC* dc, const Region& r);
// A copy of an object that the recording of a metafile context owns, for
// the operations that name it (the caller may delete the original).
HGDIOBJ MetaKeep(DC* dc, HGDIOBJ object);

}  // namespace gdi
