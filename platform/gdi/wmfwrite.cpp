// The Windows metafile writer of CreateMetaFileA contexts (see wmfwrite.h).
// Records are little-endian 16-bit words: a 32-bit size in words, the
// function number, the parameters.  Coordinates are held to the 16-bit
// range.
#include "platform/gdi/wmfwrite.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pixbuf.h"

namespace gdi {
namespace {

// These values go unchanged into the third word of each record, so they belong to the file format
// and can't be renumbered.
enum : uint16_t {
  kEof = 0x0000,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106,
  kSetStretchBltMode = 0x0107,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kSetTextAlign = 0x012E,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kMoveTo = 0x0214,
  kLineTo = 0x0213,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kPolyPolygon = 0x0538,
  kRectangle = 0x041B,
  kEllipse = 0x0418,
  kRoundRect = 0x061C,
  kSetPixel = 0x041F,
  kExtTextOut = 0x0A32,
  kPatBlt = 0x061D,
  kStretchDib = 0x0F43,
};

// Clamps rather than wraps, so 40000 becomes 32767 and not a negative number. Callers cast the
// result to uint16_t, which keeps the two's complement bits: -1 is stored as 0xFFFF.
int16_t W(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// The three objects a drawing may use, as written.
struct Slot {
  bool written = false;
  // Kept so that Select can compare descriptions instead of handles: a new handle with the same
  // look writes nothing, and a reused handle with another look is noticed.
  std::vector<uint16_t> params;  // the create record's parameters
  int index = -1;
};

// Collects one open metafile in memory. The header needs the total size, the table size and the
// largest record, so it is made only in WmfFinish.
struct Writer {
  std::vector<uint16_t> words;
  // In words, with the three leading words of the record included; it goes into the file header.
  DWORD maxRecord = 0;
  int objects = 0;                // table entries in use at most
  std::vector<bool> used;         // the object table
  // Starts with the DCState defaults, so a setting still at its default gets no record. Playback
  // therefore relies on the player starting from the same values.
  DCState last;                   // what the written records set
  Slot pen, brush, font;
  uint32_t records = 0;

  // The size counts its own two words and the function word too. A move to (10, 20) has two
  // parameters and is stored as 5, 0, 0x0214, 20, 10.
  void Record(uint16_t function, const std::vector<uint16_t>& params) {
    DWORD size = DWORD(3 + params.size());
    words.push_back(uint16_t(size));
    words.push_back(uint16_t(size >> 16));
    words.push_back(function);
    words.insert(words.end(), params.begin(), params.end());
    maxRecord = std::max(maxRecord, size);
    ++records;
  }
  // Records carry no index when they create an object: the player puts it in the lowest free table
  // entry. This search has to make the same choice, or later select and delete records would name
  // the wrong object.
  int NewIndex() {
    for (size_t i = 0; i < used.size(); ++i)
      if (!used[i]) {
        used[i] = true;
        return int(i);
      }
    // The table never shrinks, so its length is also the highest number of entries used at once.
    used.push_back(true);
    objects = std::max(objects, int(used.size()));
    return int(used.size() - 1);
  }
  // Selects an object of the given description, writing and selecting a
  // new one when it differs from the one written last.
  void Select(Slot* slot, uint16_t create, std::vector<uint16_t> params) {
    if (slot->written && slot->params == params) return;
    // The new object takes its index while the old one still holds its own, because the player
    // sees the create record before the delete record. With pen 0 and brush 1 written, a changed
    // pen becomes 2, entry 0 is freed, and the next object created gets 0.
    int index = NewIndex();
    Record(create, params);
    Record(kSelectObject, {uint16_t(index)});
    if (slot->written) {
      // The delete comes after the new object is selected, so the object being deleted is no
      // longer the selected one.
      Record(kDeleteObject, {uint16_t(slot->index)});
      used[size_t(slot->index)] = false;
    }
    slot->written = true;
    slot->params = std::move(params);
    slot->index = index;
  }
};

// Owns the writers, keyed by context address. An entry lives from WmfBegin until WmfFinish, or
// until another WmfBegin at the same address replaces it.
std::map<const DC*, std::unique_ptr<Writer>>& Writers() {
  static std::map<const DC*, std::unique_ptr<Writer>> writers;
  return writers;
}

// Only old-style metafile contexts write (a context made later at the same
// address is not taken for a writer left behind by one never closed).
Writer* Of(DC* dc) {
  // Null is accepted here, and other contexts give null, so the drawing functions can be called
  // for a context of whatever type and do nothing where no metafile is being written.
  if (!dc || dc->type != OBJ_METADC) return nullptr;
  auto it = Writers().find(dc);
  return it == Writers().end() ? nullptr : it->second.get();
}

// A colour takes two words, low word first. The mask drops the top byte, so RGB(1, 2, 3) is stored
// as 0x0201, 0x0003.
void Colour(std::vector<uint16_t>* p, COLORREF c) {
  c &= 0x00FFFFFF;
  p->push_back(uint16_t(c));
  p->push_back(uint16_t(c >> 16));
}

std::vector<uint16_t> PenParams(HPEN h) {
  std::vector<uint16_t> p;
  const Pen* pen = As<Pen>(h, OBJ_PEN);
  if (!pen) pen = As<Pen>(h, OBJ_EXTPEN);
  // A handle that is no pen is written as a solid black pen of width 0.
  if (!pen) {
    p = {uint16_t(PS_SOLID), 0, 0};
    Colour(&p, 0);
    return p;
  }
  p.push_back(uint16_t(pen->style & 0xFFFF));
  p.push_back(uint16_t(W(std::max(pen->width, 0))));
  // The width is stored as a point of which only x counts; this is the y word.
  p.push_back(0);
  Colour(&p, pen->color);
  return p;
}

std::vector<uint16_t> BrushParams(HBRUSH h, const DCState& st) {
  std::vector<uint16_t> p;
  const Brush* b = As<Brush>(h, OBJ_BRUSH);
  // A handle that is no brush is written as a null brush, so shapes stay unfilled.
  LOGBRUSH log = b ? b->log : LOGBRUSH{BS_NULL, 0, 0};
  // The colour of this brush lives in the context, not in the object. Since it enters the
  // parameters, changing it alone makes Select write a new brush.
  if (b && b->dcBrush) log.lbColor = st.dcBrushColor;
  // Pattern brushes are written as solid brushes of their colour.
  UINT style = log.lbStyle == BS_NULL || log.lbStyle == BS_HATCHED ? log.lbStyle : BS_SOLID;
  p.push_back(uint16_t(style));
  Colour(&p, log.lbColor);
  p.push_back(uint16_t(style == BS_HATCHED ? log.lbHatch : 0));
  return p;
}

std::vector<uint16_t> FontParams(HFONT h) {
  const Font* f = As<Font>(h, OBJ_FONT);
  // Without a valid font all fields are zero, which leaves the choice to the player's font mapper.
  LOGFONTA log = f ? f->log : LOGFONTA{};
  std::vector<uint16_t> p = {uint16_t(W(log.lfHeight)),     uint16_t(W(log.lfWidth)),
                             uint16_t(W(log.lfEscapement)), uint16_t(W(log.lfOrientation)),
                             uint16_t(W(log.lfWeight)),     uint16_t(log.lfItalic | log.lfUnderline << 8),
                             uint16_t(log.lfStrikeOut | log.lfCharSet << 8),
                             uint16_t(log.lfOutPrecision | log.lfClipPrecision << 8),
                             uint16_t(log.lfQuality | log.lfPitchAndFamily << 8)};
  // The face name always fills 16 words, padded with zeros. At most 31 characters are copied, so
  // the last byte stays a terminator.
  char face[32] = {};
  std::memcpy(face, log.lfFaceName, std::min(sizeof face - 1, sizeof log.lfFaceName));
  for (int i = 0; i < 32; i += 2) p.push_back(uint16_t(uint8_t(face[i]) | uint8_t(face[i + 1]) << 8));
  return p;
}

// Writes what changed in the context since the last drawing record.
void Sync(Writer* w, DC* dc, bool withFont) {
  const DCState& s = dc->st;
  DCState& l = w->last;
  // The mapping mode must come before the extents, since Windows ignores extents set while a
  // fixed-scale mode is in force.
  if (s.mapMode != l.mapMode) w->Record(kSetMapMode, {uint16_t(s.mapMode)});
  // Parameters are stored last argument first, so y precedes x here and in the other records made
  // of single coordinates.
  if (s.winOrg.x != l.winOrg.x || s.winOrg.y != l.winOrg.y)
    w->Record(kSetWindowOrg, {uint16_t(W(s.winOrg.y)), uint16_t(W(s.winOrg.x))});
  if (s.winExt.cx != l.winExt.cx || s.winExt.cy != l.winExt.cy)
    w->Record(kSetWindowExt, {uint16_t(W(s.winExt.cy)), uint16_t(W(s.winExt.cx))});
  if (s.vpOrg.x != l.vpOrg.x || s.vpOrg.y != l.vpOrg.y)
    w->Record(kSetViewportOrg, {uint16_t(W(s.vpOrg.y)), uint16_t(W(s.vpOrg.x))});
  if (s.vpExt.cx != l.vpExt.cx || s.vpExt.cy != l.vpExt.cy)
    w->Record(kSetViewportExt, {uint16_t(W(s.vpExt.cy)), uint16_t(W(s.vpExt.cx))});
  if (s.bkMode != l.bkMode) w->Record(kSetBkMode, {uint16_t(s.bkMode)});
  if (s.rop2 != l.rop2) w->Record(kSetRop2, {uint16_t(s.rop2)});
  if (s.polyFill != l.polyFill) w->Record(kSetPolyFillMode, {uint16_t(s.polyFill)});
  if (s.stretchMode != l.stretchMode) w->Record(kSetStretchBltMode, {uint16_t(s.stretchMode)});
  if (s.textAlign != l.textAlign) w->Record(kSetTextAlign, {uint16_t(s.textAlign)});
  if (s.textColor != l.textColor) {
    std::vector<uint16_t> p;
    Colour(&p, s.textColor);
    w->Record(kSetTextColor, p);
  }
  if (s.bkColor != l.bkColor) {
    std::vector<uint16_t> p;
    Colour(&p, s.bkColor);
    w->Record(kSetBkColor, p);
  }
  // Only the fields compared above are carried over. Pen, brush and font are tracked by the slots
  // instead, so their handles are not kept here. A setting added to the comparisons must be copied
  // below as well, or it would be written again before every drawing.
  l = DCState{};
  l.mapMode = s.mapMode;
  l.winOrg = s.winOrg;
  l.winExt = s.winExt;
  l.vpOrg = s.vpOrg;
  l.vpExt = s.vpExt;
  l.bkMode = s.bkMode;
  l.rop2 = s.rop2;
  l.polyFill = s.polyFill;
  l.stretchMode = s.stretchMode;
  l.textAlign = s.textAlign;
  l.textColor = s.textColor;
  l.bkColor = s.bkColor;
  w->Select(&w->pen, kCreatePenIndirect, PenParams(s.pen));
  w->Select(&w->brush, kCreateBrushIndirect, BrushParams(s.brush, s));
  // The font is written only for text, so a metafile without text holds no font object.
  if (withFont) w->Select(&w->font, kCreateFontIndirect, FontParams(s.font));
}

// Entry point for drawing records: brings the file's state up to date first, so the caller's
// record must follow directly. Null means that there is nothing to write to.
Writer* Drawing(DC* dc, bool withFont = false) {
  Writer* w = Of(dc);
  if (w) Sync(w, dc, withFont);
  return w;
}

// Point lists keep x before y, unlike the reversed order of single coordinates.
std::vector<uint16_t> Points(const POINT* points, int count) {
  std::vector<uint16_t> p;
  p.reserve(size_t(count) * 2);
  for (int i = 0; i < count; ++i) {
    p.push_back(uint16_t(W(points[i].x)));
    p.push_back(uint16_t(W(points[i].y)));
  }
  return p;
}

}  // namespace

// Must precede the drawing calls, which write nothing without a writer. A writer still held for
// this address is discarded with its records.
void WmfBegin(DC* dc) {
  if (!dc) return;
  auto w = std::make_unique<Writer>();
  Writers()[dc] = std::move(w);
}

// Takes the writer out of the map, so a second call for the same context returns false. On false
// the output is left untouched.
bool WmfFinish(DC* dc, std::vector<uint8_t>* bytes) {
  auto it = Writers().find(dc);
  if (it == Writers().end()) return false;
  std::unique_ptr<Writer> w = std::move(it->second);
  Writers().erase(it);
  // The end record goes in before the sizes are read, so it counts in both the total and the
  // largest record.
  w->Record(kEof, {});
  // The total is in words and includes the 9-word header. A metafile with no drawing has just the
  // 3-word end record: 12 words, or 24 bytes.
  DWORD total = DWORD(9 + w->words.size());
  std::vector<uint16_t> header = {1, 9, 0x0300, uint16_t(total), uint16_t(total >> 16), uint16_t(w->objects),
                                  uint16_t(w->maxRecord), uint16_t(w->maxRecord >> 16), 0};
  bytes->clear();
  bytes->reserve(size_t(total) * 2);
  for (const auto* part : {&header, &w->words})
    for (uint16_t v : *part) {
      // Each word is split by hand, low byte first, so the file's byte order doesn't depend on the
      // machine.
      bytes->push_back(uint8_t(v));
      bytes->push_back(uint8_t(v >> 8));
    }
  return true;
}

void WmfMoveTo(DC* dc, int x, int y) {
  // A move draws nothing, so it skips Sync; changed settings wait for the next drawing record.
  if (Writer* w = Of(dc)) w->Record(kMoveTo, {uint16_t(W(y)), uint16_t(W(x))});
}

void WmfLineTo(DC* dc, int x, int y) {
  if (Writer* w = Drawing(dc)) w->Record(kLineTo, {uint16_t(W(y)), uint16_t(W(x))});
}

void WmfPolyline(DC* dc, const POINT* points, int count) {
  // Counts outside 1 to 16383 write nothing at all, not even pending settings.
  if (count < 1 || count > 0x3FFF) return;
  if (Writer* w = Drawing(dc)) {
    std::vector<uint16_t> p = {uint16_t(count)};
    std::vector<uint16_t> pts = Points(points, count);
    p.insert(p.end(), pts.begin(), pts.end());
    w->Record(kPolyline, p);
  }
}

void WmfPolygon(DC* dc, const POINT* points, int count) {
  if (count < 1 || count > 0x3FFF) return;
  if (Writer* w = Drawing(dc)) {
    std::vector<uint16_t> p = {uint16_t(count)};
    std::vector<uint16_t> pts = Points(points, count);
    p.insert(p.end(), pts.begin(), pts.end());
    w->Record(kPolygon, p);
  }
}

void WmfPolyPolygon(DC* dc, const POINT* points, const INT* counts, int polygons) {
  if (polygons < 1 || polygons > 0x3FFF) return;
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) total += size_t(counts[i]);
  // The limit applies to the points of all polygons together: two polygons of 10000 points make
  // 20000 and are written as two polygon records. Each then has to pass WmfPolygon's own limit.
  if (total > 0x3FFF) {
    // Too long for one record: one polygon record each.
    size_t at = 0;
    for (int i = 0; i < polygons; ++i) {
      WmfPolygon(dc, points + at, counts[i]);
      at += size_t(counts[i]);
    }
    return;
  }
  if (Writer* w = Drawing(dc)) {
    std::vector<uint16_t> p = {uint16_t(polygons)};
    // All the counts come before the first point, so a reader can split the single point list that
    // follows.
    for (int i = 0; i < polygons; ++i) p.push_back(uint16_t(counts[i]));
    std::vector<uint16_t> pts = Points(points, int(total));
    p.insert(p.end(), pts.begin(), pts.end());
    w->Record(kPolyPolygon, p);
  }
}

void WmfRectangle(DC* dc, int l, int t, int r, int b) {
  if (Writer* w = Drawing(dc)) w->Record(kRectangle, {uint16_t(W(b)), uint16_t(W(r)), uint16_t(W(t)), uint16_t(W(l))});
}

void WmfEllipse(DC* dc, int l, int t, int r, int b) {
  if (Writer* w = Drawing(dc)) w->Record(kEllipse, {uint16_t(W(b)), uint16_t(W(r)), uint16_t(W(t)), uint16_t(W(l))});
}

void WmfRoundRect(DC* dc, int l, int t, int r, int b, int cw, int ch) {
  if (Writer* w = Drawing(dc))
    w->Record(kRoundRect,
              {uint16_t(W(ch)), uint16_t(W(cw)), uint16_t(W(b)), uint16_t(W(r)), uint16_t(W(t)), uint16_t(W(l))});
}

void WmfSetPixel(DC* dc, int x, int y, COLORREF color) {
  if (Writer* w = Drawing(dc)) {
    std::vector<uint16_t> p;
    Colour(&p, color);
    p.push_back(uint16_t(W(y)));
    p.push_back(uint16_t(W(x)));
    w->Record(kSetPixel, p);
  }
}

void WmfTextOut(DC* dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
  // Longer strings are dropped whole, not cut.
  if (count > 0x3000) return;
  if (Writer* w = Drawing(dc, true)) {
    // The options word sits at index 3, where it may still be corrected below.
    std::vector<uint16_t> p = {uint16_t(W(y)), uint16_t(W(x)), uint16_t(count), uint16_t(options & 0xFFFF)};
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
      for (int v : {rect->left, rect->top, rect->right, rect->bottom}) p.push_back(uint16_t(W(v)));
    else p[3] = uint16_t(p[3] & ~(ETO_OPAQUE | ETO_CLIPPED));
    // Two characters share a word, the first in the low byte, and an odd count is padded with
    // zero: "abc" becomes 0x6261, 0x0063. The count word still says 3.
    for (UINT i = 0; i < count; i += 2) {
      uint8_t a = uint8_t(text[i]), b = i + 1 < count ? uint8_t(text[i + 1]) : 0;
      p.push_back(uint16_t(a | b << 8));
    }
    // One spacing word per character. A reader can tell that they are there only from the record's
    // size, so nothing else may be appended after them.
    if (dx)
      for (UINT i = 0; i < count; ++i) p.push_back(uint16_t(W(dx[i])));
    w->Record(kExtTextOut, p);
  }
}

void WmfStretchDib(DC* dc, int xd, int yd, int wd, int hd, const PixelBuffer& view, int xs, int ys, int ws, int hs,
                   DWORD rop) {
  // Uses Of instead of Drawing so that a copy refused by the checks below leaves no settings
  // records behind.
  Writer* w = Of(dc);
  if (!w) return;
  // A negative extent runs back from the start pixel, which is included: xs 9 with ws -10 covers
  // columns 0 to 9, so x0 is 0.
  int x0 = ws < 0 ? xs + ws + 1 : xs, y0 = hs < 0 ? ys + hs + 1 : ys;
  int width = std::abs(ws), height = std::abs(hs);
  // The source must lie wholly inside the view; it is not clipped, and a copy reaching outside
  // writes nothing.
  if (width <= 0 || height <= 0 || x0 < 0 || y0 < 0 || x0 + width > view.width || y0 + height > view.height) return;
  // A 24-bit bottom-up DIB of the rows used.
  int stride = DibStride(width, 24);
  // Caps the pixel data of one record at 16 MiB.
  if (size_t(stride) * size_t(height) > 0x1000000) return;
  Sync(w, dc, false);
  // Zero-filled, so the padding at the end of each row is defined. The 40 bytes in front hold the
  // header.
  std::vector<uint8_t> dib(40 + size_t(stride) * size_t(height), 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  std::memcpy(dib.data(), &h, 40);
  for (int y = 0; y < height; ++y) {
    // The bottom row is stored first: with height 3, source row 0 goes to stored row 2.
    uint8_t* row = dib.data() + 40 + size_t(height - 1 - y) * size_t(stride);
    for (int x = 0; x < width; ++x) {
      COLORREF c = view.ToColor(view.Get(x0 + x, y0 + y));
      // DIB pixels are stored blue, green, red.
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  // The rows copied are the whole source; a mirrored source mirrors the
  // destination instead.
  const int dw = ws < 0 ? -wd : wd, dh = hs < 0 ? -hd : hd;
  // The two zeros are the source origin, because the DIB holds just the used part of the view. The
  // extents are the DIB's own size, and the packed DIB follows these 11 words.
  std::vector<uint16_t> p = {uint16_t(rop),    uint16_t(rop >> 16), uint16_t(DIB_RGB_COLORS), uint16_t(height),
                             uint16_t(width),  0,                   0,                         uint16_t(W(dh)),
                             uint16_t(W(dw)),  uint16_t(W(yd)),     uint16_t(W(xd))};
  if (dib.size() % 2) dib.push_back(0);
  for (size_t i = 0; i < dib.size(); i += 2) p.push_back(uint16_t(dib[i] | dib[i + 1] << 8));
  w->Record(kStretchDib, p);
}

// The raster operation takes two words, low word first, ahead of the reversed coordinates. The
// fill uses the brush that Drawing has just brought up to date.
void WmfPatBlt(DC* dc, int x, int y, int width, int height, DWORD rop) {
  if (Writer* w = Drawing(dc))
    w->Record(kPatBlt, {uint16_t(rop), uint16_t(rop >> 16), uint16_t(W(height)), uint16_t(W(width)), uint16_t(W(y)),
                        uint16_t(W(x))});
}

}  // namespace gdi
