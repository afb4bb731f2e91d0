// The drawing interface the fixture scenes are written against, so that one
// scene becomes a WMF, a placeable WMF and an EMF written by one library and
// an EMF written by the other library's GDI-like calls.  Coordinates are
// logical units, y down, as the metafile writers take them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mff {

struct Pt {
  int x, y;
};

// 0x00BBGGRR, the metafiles' colour order.
inline uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Pen styles and hatch kinds use the metafiles' own numbers.
enum PenStyle { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4, kNullPen = 5 };
enum BrushKind { kSolidBrush = 0, kNullBrush = 1, kHatched = 2 };
enum MapMode { kText = 1, kIsotropic = 7, kAnisotropic = 8 };

// A 24-bit bottom-up DIB: rows of width * 3 bytes padded to 4.
struct Dib {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  // Whether pens wider than one unit are written as such.  The EMF readers
  // draw every pen of an EMR_CREATEPEN record one pixel wide, so the EMF
  // pictures keep to one-unit pens and the wide ones are tried in WMF.
  virtual bool WidePens() const { return true; }
  // Objects are created, selected and deleted; a handle is the back end's
  // own number.
  virtual uint32_t Pen(int style, int width, uint32_t colour) = 0;
  virtual uint32_t Brush(int kind, uint32_t colour, int hatch) = 0;
  virtual uint32_t Font(int height, int weight, const std::string& face) = 0;
  virtual void Select(uint32_t object) = 0;
  virtual void Delete(uint32_t object) = 0;

  virtual void MapMode(int mode) = 0;
  virtual void WindowOrg(int x, int y) = 0;
  virtual void WindowExt(int x, int y) = 0;
  // The EMF back ends also state the viewport the window maps onto (in the
  // device units of the header's bounds); the WMF back ends leave it to the
  // reader, as WMF writers do.
  virtual void ViewportExt(int x, int y) = 0;
  virtual void SaveDc() = 0;
  virtual void RestoreDc(int which) = 0;
  virtual void BkMode(int mode) = 0;
  virtual void TextColour(uint32_t colour) = 0;

  virtual void Polygon(const std::vector<Pt>& points) = 0;
  virtual void Polyline(const std::vector<Pt>& points) = 0;
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  virtual void RoundRect(int left, int top, int right, int bottom, int width, int height) = 0;
  virtual void Arc(int left, int top, int right, int bottom, Pt start, Pt end) = 0;
  virtual void Pie(int left, int top, int right, int bottom, Pt start, Pt end) = 0;
  virtual void StretchDib(int x, int y, int width, int height, const Dib& dib) = 0;
  virtual void Text(int x, int y, const std::string& text, int height) = 0;
};

// One picture: its size in logical units before any window mapping (the
// device pixels of the EMF header) and the calls that draw it.
struct Scene {
  const char* name;
  int width, height;
  void (*draw)(Canvas& canvas);
  // The GDI-like library writes no stretched DIBs: such scenes have no
  // gdi_ fixture.
  bool gdi = true;
};

const std::vector<Scene>& Scenes();

// A small record repeated `count` times for the playback benchmark: every
// record draws a 3 x 3 rectangle somewhere on a 2000 x 2000 picture.
struct BenchScene {
  int width = 2000, height = 2000;
};

}  // namespace mff
