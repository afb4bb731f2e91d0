// The records behind GDI object handles.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/gdiobj.h"
#include "platform/gdi/pixbuf.h"
#include "platform/gdi/region.h"

namespace gdi {

// Pixels with their own storage and colour table.
struct Image {
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  // Rows padded to 32 bits (16 bits for `wordRows`), top row first, cleared.
  // `table` is copied for depths up to 8 (the default table when null).
  void Allocate(int width, int height, int bpp, const uint32_t* masks, const std::vector<RGBQUAD>* table,
                bool wordRows = false);
  // A copy of a rectangle of another buffer in that buffer's format.
  void CopyFrom(const PixelBuffer& source, int x, int y, int width, int height);
  PixelBuffer px;
  std::vector<uint8_t> bits;
  std::vector<RGBQUAD> colors;
};

struct Bitmap : Object {
  Bitmap() : Object(OBJ_BITMAP) {}
  Image image;          // pixels of device bitmaps (and the table of DIB sections)
  PixelBuffer& px() { return image.px; }
  bool dib = false;     // a DIB section: pixels in `dibBits`, reached by the caller
  uint8_t* dibBits = nullptr;
  BITMAPINFOHEADER header{};
  DWORD bitfields[3] = {0, 0, 0};
  HDC selectedIn = nullptr;
  SIZE dimension{0, 0};
  ~Bitmap() override;
};

struct Pen : Object {
  Pen() : Object(OBJ_PEN) {}
  DWORD style = PS_SOLID;  // the whole style word (type, end cap, join, dash style)
  int width = 1;           // logical units; geometric pens only
  COLORREF color = 0;
  bool geometric = false;
  std::vector<DWORD> userStyle;
  LOGBRUSH brush{BS_SOLID, 0, 0};
  int Dash() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

struct Brush : Object {
  Brush() : Object(OBJ_BRUSH) {}
  LOGBRUSH log{BS_SOLID, 0, 0};
  std::unique_ptr<Image> pattern;  // a copy of the pattern bitmap
  bool patternMono = false;        // pattern bits take the text and background colours
  bool dcBrush = false;            // the stock brush that takes the context's brush colour
};

struct Palette : Object {
  Palette() : Object(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

struct RegionObj : Object {
  RegionObj() : Object(OBJ_REGION) {}
  Region rgn;
};

struct FontCache;
void DestroyFontCache(FontCache* cache);

struct Font : Object {
  Font() : Object(OBJ_FONT) {}
  ~Font() override { DestroyFontCache(cache); }
  LOGFONTA log{};
  FontCache* cache = nullptr;  // the face and glyphs, made on first use
};

inline Region* RegionOf(HRGN h) {
  RegionObj* r = As<RegionObj>(h, OBJ_REGION);
  return r ? &r->rgn : nullptr;
}

HRGN NewRegionHandle(Region&& region);
// Pens of either kind (OBJ_PEN or OBJ_EXTPEN).
Pen* PenOf(const void* handle);

// The stock objects, made on first use.
Object* Stock(int index);
HGDIOBJ StockHandle(int index);
// The 1 x 1 monochrome bitmap every memory context starts with.
HBITMAP DefaultBitmap();

}  // namespace gdi
