// The record players' shared state: the emulated device context (object
// table, pens, brushes, fonts, saved states, mapping) and the drawing
// algorithms that both the WMF and the EMF record player use.  Every reader
// of a record gets the record's own bytes and length and reads within them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "bmx/metaconv.h"
#include "players/metaplay.h"

// The LOGFONT of the current font with an 8-bit face (60 bytes).
struct MetaLogFont {
  int32_t height, width, escapement, orientation, weight;
  uint8_t style[8];  // italic, underline, strike-out, charset, out and clip precision, quality, pitch
  char face[32];
};
// An EMF font entry: the LOGFONTW of the record (92 bytes).
struct MetaLogFontW {
  int32_t height, width, escapement, orientation, weight;
  uint8_t style[8];
  uint16_t face[32];
};
struct MetaPen {
  int32_t style, widthX, widthY;
  uint32_t colour;
};
struct MetaBrush {
  int32_t style;
  uint32_t colour;
  int32_t hatch;
};

struct MetaDcState {
  int32_t coordMode;  // 1 absolute, 2 relative
  int32_t textAlign;
  int32_t justRemainder;
  int32_t justExtra;
  int32_t rop2;
  int32_t mapMode;
  int32_t bkMode;  // 1 transparent, 2 opaque
  int32_t polyFillMode;
  int32_t stretchMode;
  int32_t charExtra;
  int32_t mappingValid;
  MetaBrush brush;
  MetaLogFont font;
  MetaPen pen;
  uint32_t textColour;
  uint32_t bkColour;
  POINT current;
  POINT winOrg;
  SIZE winExt;
  POINT vpOrg;
  SIZE vpExt;
  POINT mirror;
  XfMatrix mapping;
  int32_t keepAspect;
  int32_t mappingUsable;  // 0 while a window extent is 0: nothing is drawn
};

enum : int32_t {
  META_KIND_PEN = 16,
  META_KIND_BRUSH = 32,
  META_KIND_FONT = 48,
  META_KIND_FREE = 254,
  META_KIND_PLACEHOLDER = 255,
};

struct MetaObject {
  int32_t kind;
  int32_t index;
};

struct MetaPlayerState {
  bool wmf = false;
  std::vector<MetaObject> objects;
  int32_t stockCount = 0;
  size_t lastSlot = 0;  // the slot the last created object took
  std::vector<MetaPen> pens;
  std::vector<MetaBrush> brushes;
  std::vector<MetaLogFontW> fontsW;  // EMF
  std::vector<MetaLogFont> fontsA;   // WMF
  std::vector<MetaDcState> saved;
  bool hasHeader = false;
  RECT headerBounds{0, 0, 0, 0};
  uint32_t headerHandles = 0;  // nHandles of the EMF header (0 without one)
  std::vector<POINT> points;
  std::vector<BYTE> types;
  MetaDcState dc;
  RECT target{0, 0, 0, 0};
  UdxDeviceHandle* device = nullptr;
  HDC screen = nullptr;  // for text metrics and the screen resolution
  FillRecord fill;
  OutlineRecord outline;
  MetaPlayerCallbacks callbacks{};
  // Played from a file another program may have written: a 32-bit BI_RGB
  // picture there holds blue, green, red and an unused byte, not CMYK.
  bool fromFile = false;
};

// Little-endian reads at an offset of a record of `size` bytes: 0 beyond it.
struct MetaReader {
  const uint8_t* p;
  size_t size;
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  int32_t I32(size_t at) const {
    if (!Has(at, 4)) return 0;
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return static_cast<int32_t>(v);
  }
  uint32_t U32(size_t at) const { return static_cast<uint32_t>(I32(at)); }
  int32_t I16(size_t at) const {
    if (!Has(at, 2)) return 0;
    int16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
  }
  uint32_t U16(size_t at) const {
    if (!Has(at, 2)) return 0;
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
  }
};

// Life of a state.  `screen` may be null (96 dpi, the font's own ascent).
void MetaPlayerInit(MetaPlayerState* s, const RECT* target, int32_t keepAspect, bool wmf);
void MetaPlayerFinish(MetaPlayerState* s);
void MetaDcInit(MetaDcState* dc, const RECT* target, int32_t keepAspect, bool wmf);

// The screen's pixels per inch (96 without a screen context).
void MetaScreenDpi(const MetaPlayerState* s, int32_t* x, int32_t* y);

// Mapping: recomputed when invalid; false while a window extent is 0.
bool MetaUpdateMapping(MetaPlayerState* s);
void MetaInvalidateMapping(MetaPlayerState* s);
void MetaMapPoints(MetaPlayerState* s, POINT* points, int32_t count);
int32_t MetaSetMapMode(MetaPlayerState* s, int32_t mode);
void MetaScaleExtent(SIZE* extent, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);

void MetaColourFromRgb(ColourRecord* colour, uint32_t rgb);
void MetaPenToOutline(MetaPlayerState* s);
void MetaBrushToFill(MetaPlayerState* s);
void MetaSetUniformFill(FillRecord* fill, uint32_t rgb);
void MetaSetNoFill(FillRecord* fill);

// Objects and saved states.
// An EMF creation record's own object index `named` (0: none) places the
// object in the slot that EMR_SELECTOBJECT of that index addresses, free or
// not, growing the table to it; an index that names no usable slot is not
// followed and the object takes the first free slot, else the end (the
// WMF rule, which every WMF object follows).  Indices count from 1, below
// the header's handle count; stock indices are never followed.
int32_t MetaAddObject(MetaPlayerState* s, int32_t kind, int32_t index, uint32_t named = 0);
int32_t MetaCreatePen(MetaPlayerState* s, const MetaPen& pen, uint32_t named = 0);
int32_t MetaCreateBrush(MetaPlayerState* s, const MetaBrush& brush, uint32_t named = 0);
int32_t MetaCreateFontW(MetaPlayerState* s, const MetaLogFontW& font, uint32_t named = 0);
int32_t MetaCreateFontA(MetaPlayerState* s, const MetaLogFont& font);
int32_t MetaSelectSlot(MetaPlayerState* s, uint32_t slot);
int32_t MetaDeleteSlot(MetaPlayerState* s, uint32_t slot);
int32_t MetaSelectStockObject(MetaPlayerState* s, uint32_t n);
int32_t MetaSaveDc(MetaPlayerState* s);
int32_t MetaRestoreDc(MetaPlayerState* s, int32_t relative);

// Figures from logical points.  Each rebuilds pen and brush, maps the
// points and hands the path to the path callback; all answer 0 unless the
// work buffers cannot grow (2).
bool MetaReserve(MetaPlayerState* s, size_t count);
int32_t MetaDrawPoly(MetaPlayerState* s, const POINT* points, int32_t count, bool polygon);
// counts: nPolys polygon sizes whose sum is `total`; points: total points.
int32_t MetaDrawPolyPolygon(MetaPlayerState* s, const uint32_t* counts, int32_t nPolys, const POINT* points,
                            int32_t total);
int32_t MetaDrawLineTo(MetaPlayerState* s, POINT to);
int32_t MetaDrawRectangle(MetaPlayerState* s, const RECT& box);
int32_t MetaDrawRoundRect(MetaPlayerState* s, const RECT& box, int32_t cornerW, int32_t cornerH);
int32_t MetaDrawEllipse(MetaPlayerState* s, const RECT& box);
// kind 0 arc, 1 chord, 2 pie.
int32_t MetaDrawArc(MetaPlayerState* s, const RECT& box, POINT start, POINT end, int32_t kind);
// The raw arc path in logical units of the box: count points.
int32_t MetaArcPath(POINT* points, BYTE* types, const RECT& box, int64_t a, int64_t b);
// WMF META_PATBLT.
int32_t MetaPatBlt(MetaPlayerState* s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop);

// Bitmap placement of a packed DIB of `dibBytes` bytes (header and colour
// table; the rows follow at `bits`, `bitsBytes` long).  A DIB that does not
// fit its bytes is skipped (0).
struct MetaBlit {
  int32_t xDest, yDest, cxDest, cyDest;
  int32_t xSrc, ySrc, cxSrc, cySrc;
};
int32_t MetaDrawBitmap(MetaPlayerState* s, const MetaBlit& blit, const uint8_t* dib, size_t dibBytes,
                       const uint8_t* bits, size_t bitsBytes);
// The bytes a packed DIB's header and colour table take, its row bytes and
// whether it is one the raster engine reads; 0 when the header is not one.
bool MetaDibLayout(const uint8_t* dib, size_t available, size_t* headerAndTable, size_t* rows);

// Text.  codes: nChars 16-bit codes; rect: the text rectangle (used when
// options is non-zero); opaqueBackground: draw the background rectangle
// under the text in opaque background mode.
struct MetaText {
  POINT reference;
  int32_t count;
  const uint16_t* codes;
  uint32_t options;
  RECT rect;
  bool opaqueBackground;
};
int32_t MetaDrawText(MetaPlayerState* s, const MetaText& text);

// The record players.
int32_t EmfPlayRecord(const uint8_t* record, size_t size, MetaPlayerState* s);
int32_t WmfPlayRecord(const uint8_t* record, size_t size, MetaPlayerState* s);

