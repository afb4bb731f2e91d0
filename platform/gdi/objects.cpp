// Object creation, stock objects, selection and deletion.
#include "platform/gdi/objects.h"

#include <cstring>

#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"

namespace gdi {

// Builds the pens, brushes and stock objects behind GDI handles, and answers queries and deletions
// for handles of other kinds too. A creator checks its arguments, fills a new object and registers
// it, giving null when the arguments are refused. Stock objects are made once, on first request,
// and their stock flag makes DeleteObject report success while leaving them in place. Pattern
// brushes hold their own pixels in an Image, so the source bitmap is not needed afterwards.
// Elsewhere the selection count decides whether an object may be deleted.
void Image::Allocate(int width, int height, int bpp, const uint32_t* masks, const std::vector<RGBQUAD>* table,
                     bool wordRows) {
  // One pixel at 1 bit takes (1 + 15) / 16 * 2 = 2 bytes with word rows, against 4 with rows
  // padded to 32 bits.
  int stride = wordRows ? ((width * bpp + 15) / 16) * 2 : DibStride(width, bpp);
  bits.assign(static_cast<size_t>(stride) * height, 0);
  // The buffer view points into this object's own vector, so it is set after the vector has its
  // final size. Resizing the vector elsewhere would leave the pointer stale.
  px.scan0 = bits.data();
  px.pitch = stride;
  px.width = width;
  px.height = height;
  px.bpp = bpp;
  if (masks)
    std::memcpy(px.masks, masks, sizeof px.masks);
  else
    DefaultMasks(bpp, px.masks);
  if (bpp <= 8) {
    colors = table ? *table : DefaultTable(bpp);
    // The table always ends up with one entry for each possible pixel value, 16 at 4 bits for
    // example: a short table is filled up with black and a long one is cut.
    colors.resize(size_t{1} << bpp, RGBQUAD{0, 0, 0, 0});
    px.table = &colors;
  }
}

// The rectangle may reach outside the source; those pixels keep the zero that Allocate gave them.
void Image::CopyFrom(const PixelBuffer& source, int x, int y, int width, int height) {
  Allocate(width, height, source.bpp, source.masks, source.table);
  px.monoDevice = source.monoDevice;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      int sx = x + col, sy = y + row;
      if (sx >= 0 && sy >= 0 && sx < source.width && sy < source.height) px.Put(col, row, source.Get(sx, sy));
    }
}

Bitmap::~Bitmap() = default;

// Takes over the contents of the region, so the caller should not rely on its value afterwards.
HRGN NewRegionHandle(Region&& region) {
  RegionObj* r = new RegionObj;
  r->rgn = std::move(region);
  return static_cast<HRGN>(Register(r));
}

namespace {

// DC_PEN is the highest stock index, so the table has a slot for each index up to and including
// it.
const int kStockCount = DC_PEN + 1;

// Returns an object that is not yet registered or marked as stock; StockHandle does both. An index
// that names no stock object gives null.
Object* MakeStock(int index) {
  auto brush = [](UINT style, COLORREF c) {
    Brush* b = new Brush;
    b->log = LOGBRUSH{style, c, 0};
    return b;
  };
  auto pen = [](int style, COLORREF c) {
    Pen* p = new Pen;
    p->style = static_cast<DWORD>(style);
    p->color = c;
    return p;
  };
  auto font = [](int height, const char* face, int pitch) {
    Font* f = new Font;
    f->log.lfHeight = height;
    f->log.lfWeight = FW_NORMAL;
    f->log.lfCharSet = ANSI_CHARSET;
    f->log.lfPitchAndFamily = static_cast<BYTE>(pitch);
    // The structure starts zeroed and the last byte is never written, so the name stays
    // terminated.
    std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: return brush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(BS_NULL, 0);
    case DC_BRUSH: {
      Brush* b = brush(BS_SOLID, RGB(255, 255, 255));
      b->dcBrush = true;
      return b;
    }
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case DC_PEN: {
      Pen* p = pen(PS_SOLID, 0);
      // The mark lies outside the dash style bits, so Dash() still answers PS_SOLID.
      p->style |= 0x80000000u;  // marks the pen that takes the context's pen colour
      return p;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(16, "Courier", FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT: return font(13, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(16, "System", VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_GUI_FONT: return font(-11, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_PALETTE: {
      Palette* p = new Palette;
      const std::vector<RGBQUAD>& t = DefaultTable(8);
      for (int i = 0; i < 20; ++i) {
        // Takes both ends of the 256 colour table: entries 0 to 9, then 246 to 255, since 236 + 10
        // is 246.
        const RGBQUAD& q = t[i < 10 ? i : 236 + i];
        p->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
      }
      return p;
    }
  }
  return nullptr;
}

// A static inside a function is ready at its first use, whatever the order in which other statics
// are set up.
HGDIOBJ* StockTable() {
  static HGDIOBJ table[kStockCount] = {};
  return table;
}

}  // namespace

// Repeated calls for an index return the same handle. An index out of range or without an object
// gives null, and nothing is stored for it.
HGDIOBJ StockHandle(int index) {
  if (index < 0 || index >= kStockCount) return nullptr;
  HGDIOBJ* table = StockTable();
  if (!table[index]) {
    Object* o = MakeStock(index);
    if (!o) return nullptr;
    // The flag keeps DeleteObject from removing the object, which would leave a dead handle in the
    // table.
    o->stock = true;
    table[index] = Register(o);
  }
  return table[index];
}

Object* Stock(int index) { return Lookup(StockHandle(index)); }

HBITMAP DefaultBitmap() {
  static HBITMAP bitmap = [] {
    Bitmap* b = new Bitmap;
    // Marked as stock because contexts share this one bitmap, and a DeleteObject call on it must
    // not take it away from them.
    b->stock = true;
    b->image.Allocate(1, 1, 1, nullptr, nullptr, true);
    b->image.px.monoDevice = true;
    return static_cast<HBITMAP>(Register(b));
  }();
  return bitmap;
}

// Both types are the same Pen structure, which is why one cast serves for either; ExtCreatePen
// only changes the type field.
Pen* PenOf(const void* h) {
  Object* o = Lookup(h);
  if (!o || (o->type != OBJ_PEN && o->type != OBJ_EXTPEN)) return nullptr;
  return static_cast<Pen*>(o);
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) { return StockHandle(index); }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Pen* p = new Pen;
  // A negative width counts by its size, so -3 makes a pen 3 wide. Widths 0 and 1 are stored as
  // given and are not geometric.
  if (width < 0) width = -width;
  p->width = width;
  p->color = color;
  p->geometric = width > 1;
  // Wide pens have round ends and joins and draw only solid styles.
  if (width > 1 && style != PS_NULL && style != PS_INSIDEFRAME) style = PS_SOLID;
  p->style = static_cast<DWORD>(style);
  return static_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  // Only the x part of the width is used.
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  if (!brush) return nullptr;
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  int dash = static_cast<int>(style & PS_STYLE_MASK);
  // Cosmetic pens must have width 1, and PS_ALTERNATE is for them alone. A style array must come
  // with PS_USERSTYLE and with no other style, and holds at most 16 entries.
  if (dash > PS_ALTERNATE || (!geometric && width != 1) || (dash == PS_ALTERNATE && geometric) ||
      (dash == PS_USERSTYLE) != (styleCount > 0) || (styleCount && !styles) || styleCount > 16) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Cosmetic pens accept solid, null and hatched brushes; the pattern kinds need a geometric pen.
  if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL && brush->lbStyle != BS_HATCHED && geometric == false) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Pen* p = new Pen;
  p->type = OBJ_EXTPEN;
  p->style = style;
  p->width = geometric ? static_cast<int>(width) : 1;
  p->geometric = geometric;
  p->color = brush->lbColor;
  p->brush = *brush;
  // A null brush draws nothing, so the dash style becomes PS_NULL while the type, cap and join
  // bits stay: 0x10001 becomes 0x10005.
  if (brush->lbStyle == BS_NULL) p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
  // The entries are copied, so the caller's array may go away. With a count of zero the list is
  // empty, even for a null pointer.
  p->userStyle.assign(styles, styles + styleCount);
  return static_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Brush* b = new Brush;
  b->log = LOGBRUSH{BS_SOLID, color, 0};
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Brush* b = new Brush;
  b->log = LOGBRUSH{BS_HATCHED, color, static_cast<ULONG_PTR>(hatch)};
  return static_cast<HBRUSH>(Register(b));
}

// Copies the pixels, so later changes to the bitmap do not reach the brush. The handle is kept in
// the log only as a value for GetObjectA to report.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  Bitmap* bm = As<Bitmap>(bitmap, OBJ_BITMAP);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Brush* b = new Brush;
  b->log = LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
  b->pattern = std::make_unique<Image>();
  b->pattern->CopyFrom(bm->px(), 0, 0, bm->px().width, bm->px().height);
  b->patternMono = bm->px().monoDevice;
  return static_cast<HBRUSH>(Register(b));
}

// Renders a packed DIB into a temporary 32 bit bitmap and makes a pattern brush of that, leaving
// format conversion to SetDIBitsToDevice.
HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  if (!packed) return nullptr;
  const BITMAPINFO* info = static_cast<const BITMAPINFO*>(packed);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative height means rows stored top first, so its limit is checked on both sides of zero.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 4096 ||
      h.biHeight > 4096 || h.biHeight < -4096)
    return nullptr;
  // A zero biClrUsed stands for the full table. At 4 bits that is 16 entries, so with a 40 byte
  // header the pixels start at 40 + 16 * 4 = 104, or at 72 with the 2 byte indices of
  // DIB_PAL_COLORS.
  int colors = h.biBitCount <= 8 ? (h.biClrUsed ? static_cast<int>(h.biClrUsed) : 1 << h.biBitCount) : 0;
  if (h.biCompression == BI_BITFIELDS) colors = 3;
  size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  const uint8_t* bits = static_cast<const uint8_t*>(packed) + h.biSize + colors * entry;
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  HBITMAP bm = CreateBitmap(width, height, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, bits, info, usage);
  // The bitmap is taken out of the context first, because DeleteObject below refuses an object
  // that still counts as selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  HBRUSH brush = CreatePatternBrush(bm);
  DeleteObject(bm);
  // CreatePatternBrush logged the temporary bitmap's handle, which is gone by now, so the log is
  // rewritten to describe a DIB pattern with its usage in the colour field.
  if (Brush* b = As<Brush>(brush, OBJ_BRUSH)) b->log = LOGBRUSH{BS_DIBPATTERNPT, usage, 0};
  return brush;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // This is the shared stock brush rather than a new one; deleting it succeeds and changes
    // nothing.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERNPT:
    case BS_DIBPATTERN8X8:
      // For DIB patterns lbHatch carries the address of the packed DIB and lbColor its colour
      // usage.
      return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), brush->lbColor);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

DWORD GetObjectType(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return o->type;
}

// Contexts and enhanced metafiles are refused here, as they have their own delete functions. An
// object still selected is refused as well, without setting an error.
BOOL DeleteObject(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->type == OBJ_DC || o->type == OBJ_MEMDC || o->type == OBJ_ENHMETADC || o->type == OBJ_METADC ||
      o->type == OBJ_ENHMETAFILE)
    return FALSE;
  if (o->stock) return TRUE;
  if (o->selections > 0) return FALSE;
  Unregister(h);
  return TRUE;
}

int GetObjectA(HGDIOBJ h, int size, LPVOID buffer) {
  Object* o = Lookup(h);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the size needed. Otherwise the data is cut to the caller's size and the
  // result is the number of bytes copied, or 0 when that size is not positive.
  auto give = [&](const void* data, int n) {
    if (!buffer) return n;
    if (size < n) n = size;
    if (n <= 0) return 0;
    std::memcpy(buffer, data, static_cast<size_t>(n));
    return n;
  };
  switch (o->type) {
    case OBJ_PEN: {
      Pen* p = static_cast<Pen*>(o);
      // The mask leaves the dash style alone and so also hides the mark on the stock DC_PEN.
      LOGPEN lp{p->style & 0x0F, POINT{p->width, 0}, p->color};
      return give(&lp, sizeof lp);
    }
    case OBJ_EXTPEN: {
      Pen* p = static_cast<Pen*>(o);
      // EXTLOGPEN already has room for one style entry, so three entries add only two DWORDs, 8
      // bytes.
      size_t n = sizeof(EXTLOGPEN) + (p->userStyle.size() > 1 ? (p->userStyle.size() - 1) * sizeof(DWORD) : 0);
      std::vector<uint8_t> data(n, 0);
      EXTLOGPEN* e = reinterpret_cast<EXTLOGPEN*>(data.data());
      e->elpPenStyle = p->style;
      e->elpWidth = static_cast<DWORD>(p->width);
      e->elpBrushStyle = p->brush.lbStyle;
      e->elpColor = p->color;
      e->elpHatch = p->brush.lbHatch;
      e->elpNumEntries = static_cast<DWORD>(p->userStyle.size());
      for (size_t i = 0; i < p->userStyle.size(); ++i) e->elpStyleEntry[i] = p->userStyle[i];
      return give(data.data(), static_cast<int>(n));
    }
    case OBJ_BRUSH: {
      Brush* b = static_cast<Brush*>(o);
      return give(&b->log, sizeof b->log);
    }
    case OBJ_FONT: return give(&static_cast<Font*>(o)->log, sizeof(LOGFONTA));
    case OBJ_PAL: {
      // A palette reports just its number of entries, not the entries themselves.
      WORD count = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
      return give(&count, sizeof count);
    }
    case OBJ_BITMAP: {
      Bitmap* b = static_cast<Bitmap*>(o);
      DIBSECTION ds{};
      const PixelBuffer& px = b->px();
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = px.width;
      ds.dsBm.bmHeight = px.height;
      // The pitch can be negative, but the width in bytes is reported as a positive number.
      ds.dsBm.bmWidthBytes = static_cast<LONG>(px.pitch < 0 ? -px.pitch : px.pitch);
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(px.bpp);
      // A DIB section gives the full DIBSECTION only to a buffer that can hold all of it; a
      // smaller buffer gets the plain BITMAP part.
      if (b->dib) {
        ds.dsBm.bmBits = b->image.bits.data();
        ds.dsBmih = b->header;
        for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->bitfields[i];
        if (buffer && size >= static_cast<int>(sizeof(DIBSECTION))) return give(&ds, sizeof ds);
        if (!buffer) return sizeof(DIBSECTION);
      }
      return give(&ds.dsBm, sizeof(BITMAP));
    }
  }
  // Regions, contexts and other types not listed above have no description to give.
  return 0;
}
