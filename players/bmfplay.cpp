// The text-metafile player: style records, shapes, paths, bitmaps, fills,
// layers, groups and vector-fill recordings, drawn on a device through the
// plain entry points of the device layer.
#include "players/bmfplay.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "bmx/bmxwrite.h"
#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "gdiutils/gduclipregion.h"
#include "platform/kernel/globalmem.h"
#include "players/bmfplayint.h"
#include "players/bmftoken.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "raster/rbpalette.h"
#include "suite/runtime/progress.h"
#include "suite/runtime/sysutil.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

namespace {

// The player opened by BmfOpenPlayer, one at a time. Table entries called with a null user pointer
// act on it through BmfStateOf, while BmfPlay passes its own state and so can run while this one
// is open.
BmfPlayerState* g_global = nullptr;
// Written by BmfPlay alone. BmfGetExtents and the shared player leave it as it was.
uint16_t g_lastPlayResult = 0;

// At most this many vector-fill groups open inside one another, and in all
// per player: each holds a device and a recording.
constexpr int32_t kMaxOpenRecordings = 16;
constexpr int32_t kMaxRecordings = 4096;
// The path buffers of entries 17 to 21: 128 nodes at a time while the
// points block stays below 65,535 bytes.
constexpr int32_t kPathStep = 128;
// With points of 8 bytes, 8191 nodes take 65,528 bytes; one more would take 65,536 and pass the
// limit.
constexpr int32_t kPathMaxNodes = 8191;

// Saturates instead of wrapping, so a coordinate that grows too large stays at the edge on its own
// side and does not change sign.
int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. NaN becomes 0 and the range is
// tested first, because casting a NaN or an out-of-range double to an integer is undefined.
int32_t Clamp32(double v) {
  if (!(v == v)) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// CMYK 0-255 components as a CMYK percent colour, or the named spot ink
// with the tint.
void MakeColour(ColourRecord* colour, int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint) {
  // An ink name that is not found falls through to the CMYK components below, so callers pass
  // useful c, m, y and k values even along with an ink.
  if (ink && ink[0]) {
    char name[kBmfInkNameSize + 2];
    // strncpy writes no terminator when the name fills the buffer, hence the explicit zero on the
    // next line.
    strncpy(name, ink, sizeof name - 1);
    name[sizeof name - 1] = 0;
    const int number = ClrInkFindByName(name, FALSE);
    if (number >= 0) {
      memset(colour, 0, sizeof *colour);
      colour->model = CLR_MODEL_SPOT;
      colour->paletteType = PAL_TYPE_SPOT;
      ClrSetShort(colour, 0, number);
      ClrSetShort(colour, 2, tint < 0 ? 0 : tint > 100 ? 100 : tint);
      return;
    }
  }
  memset(colour, 0, sizeof *colour);
  colour->model = CLR_MODEL_CMYK;
  colour->paletteType = PAL_TYPE_CUSTOM;
  const int32_t parts[4] = {c, m, y, k};
  for (int i = 0; i < 4; ++i) {
    const int32_t v = parts[i] < 0 ? 0 : parts[i] > 255 ? 255 : parts[i];
    // Adding 127 rounds to the nearest percent: 255 gives 25627 / 255 = 100, 128 gives 12927 / 255
    // = 50, and 1 gives 227 / 255 = 0.
    colour->c[i] = static_cast<uint8_t>((v * 100 + 127) / 255);
  }
}

// The state owns the pattern bitmap through fillBitmap; the fill record only carries its handle as
// a number. It must therefore be freed before the record is replaced, and zeroing the handle lets
// this run again without a second free.
void ReleaseFill(BmfPlayerState* s) {
  if (s->fillBitmap) HmFree(s->fillBitmap);
  s->fillBitmap = 0;
}

// Used for a finished vector fill. The copied record refers to its recording by handle, so that
// recording has to stay in the state's list while the fill can still be drawn.
void SetFill(BmfPlayerState* s, const FillRecord* fill) {
  ReleaseFill(s);
  FillRecordCopy(&s->fill, fill);
}

// Starts a new fill from an all-zero record. Anything needed from the old fill has to be read
// before this call, and the fields of the new one written after it.
void SetFillType(BmfPlayerState* s, int type) {
  ReleaseFill(s);
  memset(s->fill.bytes, 0, sizeof s->fill.bytes);
  FillSetI16(&s->fill, FILL_OFF_TYPE, type);
}

// The low three flag bits hold the outline kind. The rest are kept, so a change of kind does not
// disturb the other outline flags.
void SetOutlineKind(BmfPlayerState* s, uint16_t kind) {
  s->outline.flags = static_cast<uint16_t>((s->outline.flags & ~0x07) | kind);
}

// The angle is in millionths of a degree. For example, (10, 0) about (0, 0) by 90,000,000 gives dx
// = 10, cosine 0 and sine 1, hence (0, 10). A zero angle returns early, with the point exactly as
// given.
POINT Rotate(POINT p, POINT centre, int32_t angle) {
  if (angle == 0) return p;
  const double radians = static_cast<double>(angle) / 1e6 * M_PI / 180.0;
  const double c = std::cos(radians), si = std::sin(radians);
  const double dx = static_cast<double>(p.x) - centre.x, dy = static_cast<double>(p.y) - centre.y;
  return POINT{Clamp32(std::round(centre.x + dx * c - dy * si)), Clamp32(std::round(centre.y + dx * si + dy * c))};
}

// The bounds of a box of that size about its centre, rotated.
RECT RotatedBounds(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t angle) {
  // The halves are 64-bit so that adding them to the centre cannot overflow before Clamp32 limits
  // the sum.
  const int64_t hw = width / 2, hh = height / 2;
  const POINT centre{cx, cy};
  POINT corners[4] = {{Clamp32(cx - hw), Clamp32(cy + hh)},
                      {Clamp32(cx + hw), Clamp32(cy + hh)},
                      {Clamp32(cx + hw), Clamp32(cy - hh)},
                      {Clamp32(cx - hw), Clamp32(cy - hh)}};
  // The box around the four turned corners encloses the turned shape: a box 100 wide and 20 high
  // turned by 90 degrees gets bounds 20 wide and 100 high.
  for (POINT& p : corners) p = Rotate(p, centre, angle);
  RECT r;
  XfBoundPoints(corners, 4, &r);
  return r;
}

uint16_t Device(int32_t result) { return BmfResultFromDevice(result); }

// ---------------------------------------------------------------------------
// Style entries

uint16_t OnHeader(int32_t, const int32_t* extent, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  s->extent = RECT{extent[0], extent[1], extent[2], extent[3]};
  // The extent lists the lower y before the upper, which puts the lower one in top. The swap gives
  // top the larger y, the orientation that the clip test in OnPath also uses.
  RectSwapTopBottom(&s->extent);
  s->xScale = s->yScale = 1.0f;
  return 0;
}

// A flag of 1 puts the outline in front of the fill and 0 puts it behind. Other values leave the
// current order alone.
uint16_t OnFillOver(int32_t flag, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (flag == 1) s->outline.flags = static_cast<uint16_t>(s->outline.flags & ~OUTLINE_BEHIND);
  else if (flag == 0) s->outline.flags = static_cast<uint16_t>(s->outline.flags | OUTLINE_BEHIND);
  return 0;
}

uint16_t OnMapping(int32_t n, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (n <= 0) return 0;  // no factor for 0 or below: the record is ignored
  if (n == kBmfFileUnitsPerInch) {
    s->scaling = false;
    s->factor = 1.0;
  } else {
    s->scaling = true;
    // Coordinates are brought to the standard file unit by this factor. If n is twice
    // kBmfFileUnitsPerInch, the factor is 0.5 and a coordinate of 100 becomes 50. It applies to
    // entries called from now on; values already converted are not touched.
    s->factor = static_cast<double>(kBmfFileUnitsPerInch) / n;
  }
  return 0;
}

uint16_t OnNoFill(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  SetFillType(s, FILL_NONE);
  return 0;
}

uint16_t OnUniformFill(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  ColourRecord colour;
  MakeColour(&colour, c, m, y, k, ink, tint);
  // This clears the whole record, so the colour can be stored only afterwards.
  SetFillType(s, FILL_UNIFORM);
  ClrRecordStore(&colour, s->fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  return 0;
}

uint16_t OnMonoFill(const int32_t* v, HGLOBAL bits, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // The sixteen values are the tile cell, offsets, flag and shift (0 to 5), the foreground (6 to
  // 9) and background (10 to 13) as CMYK, and the pattern's width and height in pixels (14 and
  // 15).
  const int32_t width = v[14], height = v[15];
  if (width <= 0 || height <= 0) return BMF_E_FAILED;
  // Each row of one-bit pixels is padded to a multiple of four bytes: a width of 33 gives 64 / 32
  // * 4 = 8 bytes, and ten such rows take 80. The 64-bit product is checked against the limit
  // before it is narrowed to a DWORD.
  const int64_t bitBytes = (static_cast<int64_t>(width) + 31) / 32 * 4 * height;
  if (bitBytes >= kBmfMaxPatternBytes) return BMF_E_FAILED;
  // The block is a device-independent bitmap: a 40-byte header, two colour entries of 4 bytes,
  // then the pixels from offset 48.
  const DWORD size = static_cast<DWORD>(40 + 8 + bitBytes);
  HmHandle dib = HmAlloc(1, 0, size);
  auto* p = dib ? static_cast<uint8_t*>(HmLock(dib, 0)) : nullptr;
  if (!p) {
    if (dib) HmFree(dib);
    return BMF_E_NO_MEMORY;
  }
  GduPutI32(p + 0, 40);
  GduPutI32(p + 4, width);
  GduPutI32(p + 8, height);
  GduPutI16(p + 12, 1);
  GduPutI16(p + 14, 1);
  GduPutI32(p + 16, 0);
  GduPutI32(p + 20, static_cast<int32_t>(bitBytes));
  // The two colour-table entries: black, white.
  p[44] = p[45] = p[46] = 0xFF;
  if (bits) {
    const auto* source = static_cast<const uint8_t*>(GlobalLock(bits));
    if (source) {
      const SIZE_T have = GlobalSize(bits);
      // Copies the smaller of what the client's block holds and what the pattern needs, so a short
      // block is not read past its end and a long one does not overrun the bitmap.
      memcpy(p + 48, source, static_cast<size_t>(have < static_cast<SIZE_T>(bitBytes) ? have : bitBytes));
      GlobalUnlock(bits);
    }
  }
  HmUnlock(dib);
  // This frees the previous pattern, so the new handle must be stored after it; in the other order
  // the new bitmap would be freed at once. The failure returns come earlier, and they leave the
  // old fill in place.
  SetFillType(s, FILL_MONOBITMAP1);
  s->fillBitmap = dib;
  FillSetI32(&s->fill, FILL_OFF_CONTENTS, static_cast<int32_t>(dib));
  // Pattern values in file order; the fifth, a flag, goes to the last field.
  FillSetI32(&s->fill, FILL_OFF_TILE_CELL, Clamp32(static_cast<double>(v[0]) * s->yScale));
  FillSetI32(&s->fill, FILL_OFF_TILE_CELL + 4, Clamp32(static_cast<double>(v[1]) * s->xScale));
  FillSetI16(&s->fill, FILL_OFF_TILE_XOFFSET, Clamp32(static_cast<double>(v[2]) * s->yScale));
  FillSetI16(&s->fill, FILL_OFF_TILE_YOFFSET, Clamp32(static_cast<double>(v[3]) * s->xScale));
  FillSetI16(&s->fill, FILL_OFF_TILE_SHIFT, Clamp32(static_cast<double>(v[5]) * s->xScale));
  FillSetI16(&s->fill, FILL_OFF_TILE_FLAGS, v[4] != 0 ? 1 : 0);
  ColourRecord fg, bg;
  // Mono patterns carry no ink names, so both colours come out as CMYK.
  MakeColour(&fg, v[6], v[7], v[8], v[9], nullptr, 0);
  MakeColour(&bg, v[10], v[11], v[12], v[13], nullptr, 0);
  ClrRecordStore(&fg, s->fill.bytes + FILL_OFF_MONO_FOREGROUND);
  ClrRecordStore(&bg, s->fill.bytes + FILL_OFF_MONO_BACKGROUND);
  return 0;
}

// Only the kind and the colour change. Width, dashes, caps and joins stay in the record and apply
// again when a later entry turns the outline on.
uint16_t OnNoOutline(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  SetOutlineKind(s, OUTLINE_NONE);
  ClrInitBlack(&s->outline.colour);
  return 0;
}

uint16_t OnOutline(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // The kind becomes solid even if a dash pattern was set before, so for a dashed outline OnDashes
  // has to be called after this entry.
  SetOutlineKind(s, OUTLINE_SOLID);
  MakeColour(&s->outline.colour, c, m, y, k, ink, tint);
  return 0;
}

uint16_t OnDashes(int32_t count, const int32_t* dashes, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // An empty pattern means a solid line. As with the dashed case below, this also turns the
  // outline on if it was set to none.
  if (count <= 0) {
    SetOutlineKind(s, OUTLINE_SOLID);
    s->outline.dashCount = 0;
    return 0;
  }
  // Dashes beyond the record's room are dropped and the first kBmfMaxDashes are kept.
  if (count > kBmfMaxDashes) count = kBmfMaxDashes;
  SetOutlineKind(s, OUTLINE_DASHED);
  s->outline.dashCount = static_cast<uint16_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = dashes[i];
    // The record stores 16-bit lengths, so larger values saturate: 40000 becomes 32767. The
    // lengths are stored as given, without the mapping factor.
    s->outline.dashes[i] = static_cast<int16_t>(d > INT16_MAX ? INT16_MAX : d < INT16_MIN ? INT16_MIN : d);
  }
  return 0;
}

// The miter record is accepted and has no effect on the outline.
uint16_t OnMiter(int32_t, BmfUser) { return 0; }

uint16_t OnJoin(int32_t join, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // Values outside 0 to 2 are ignored and the previous join stays in force; OnCap treats caps the
  // same way.
  if (join >= 0 && join <= 2) s->outline.joinStyle = static_cast<uint16_t>(join);
  return 0;
}

uint16_t OnCap(int32_t cap, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (cap >= 0 && cap <= 2) s->outline.capStyle = static_cast<uint16_t>(cap);
  return 0;
}

uint16_t OnWidth(int32_t width, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  int32_t w = BmfToDrawing(s, width);
  // The minimum is applied after the mapping, so a width that scales down to nothing, or one given
  // as zero or negative, still yields the thinnest allowed line.
  if (w < kBmfMinWidth * kBmfDrawingUnitsPerFileUnit) w = kBmfMinWidth * kBmfDrawingUnitsPerFileUnit;
  s->outline.width = Clamp32(static_cast<double>(w) * s->xScale);
  return 0;
}

// The sides are kept in file units and converted when a path is drawn, so the mapping in force at
// that time applies. Setting any side to zero turns the clipping off.
uint16_t OnClip(int32_t left, int32_t top, int32_t right, int32_t bottom, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  s->clip[0] = left;
  s->clip[1] = top;
  s->clip[2] = right;
  s->clip[3] = bottom;
  return 0;
}

uint16_t OnPen(int32_t stretch, int32_t angle, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  s->outline.nibStretch = static_cast<int16_t>(stretch > INT16_MAX ? INT16_MAX : stretch < INT16_MIN ? INT16_MIN : stretch);
  s->outline.nibAngle = BmfAngle(angle);
  return 0;
}

uint16_t OnFountain(int32_t angle, int32_t dx, int32_t dy, int32_t pad, int32_t kind, int32_t valueB,
                    int32_t valueC, int32_t count, const BmfFountainStop* stops, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // Checked before anything is changed, so a refused record leaves the current fill as it was.
  if (count < 0 || count > kBmfMaxStops || (count > 0 && !stops)) return BMF_E_FAILED;
  // A kind not listed below, such as 2, keeps the subtype of a fountain already in force and
  // otherwise gives a linear one. It must be read here because SetFillType zeroes the record.
  int subtype = FillType(&s->fill) == FILL_FOUNTAIN ? FillGetI16(&s->fill, FOUNT_OFF_SUBTYPE) : FOUNTAIN_LINEAR;
  switch (kind) {
    case 0: subtype = FOUNTAIN_LINEAR; break;
    case 1: subtype = FOUNTAIN_RADIAL; break;
    case 3: subtype = FOUNTAIN_CONICAL; break;
    case 4: subtype = FOUNTAIN_SQUARE; break;
    default: break;
  }
  SetFillType(s, FILL_FOUNTAIN);
  FillRecord* f = &s->fill;
  FillSetI16(f, FOUNT_OFF_SUBTYPE, subtype);
  FillSetI16(f, FOUNT_OFF_EDGEPAD, pad);
  FillSetI32(f, FOUNT_OFF_ANGLE, BmfAngle(angle));
  FillSetI32(f, FOUNT_OFF_CENTREX, dx);
  FillSetI32(f, FOUNT_OFF_CENTREY, dy);
  FillSetI16(f, FOUNT_OFF_STEPS, valueB);
  FillSetI16(f, FOUNT_OFF_BLEND, valueC);
  FillSetI16(f, FOUNT_OFF_BLENDOPTION, 1);
  FillSetI16(f, FOUNT_OFF_MIDPOINT, 50);
  FillSetI16(f, FOUNT_OFF_COLOURCOUNT, count);
  for (int32_t i = 0; i < count; ++i) {
    ColourRecord colour;
    MakeColour(&colour, stops[i].c, stops[i].m, stops[i].y, stops[i].k, stops[i].ink, stops[i].tint);
    // The stops lie one after another in entries of fixed size, each holding the stored colour
    // and, at its own offset, the position. The check of count against kBmfMaxStops bounds this
    // index.
    uint8_t* entry = f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
    ClrRecordStore(&colour, entry);
    GduPutI16(entry + FOUNT_OFF_STOP_POSITION, static_cast<int16_t>(stops[i].position));
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Shapes and paths

uint16_t OnRectangle(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius, int32_t angle,
                     BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  const int32_t x = BmfToDrawing(s, cx), y = BmfToDrawing(s, cy);
  const int32_t w = BmfToDrawing(s, width), h = BmfToDrawing(s, height);
  const int32_t rotation = BmfAngle(angle);
  // The device call is given the bounds of the turned rectangle, so they are worked out from the
  // same converted centre, size and angle that are drawn.
  const RECT bounds = RotatedBounds(x, y, w, h, rotation);
  const UdxStyle style = BmfStyleOf(s);
  return Device(UdxDrawRectangle(s->device, &style, x, y, w, h, BmfToDrawing(s, radius), rotation, &bounds, nullptr));
}

uint16_t OnEllipse(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t start, int32_t end, int32_t kind,
                   int32_t rotation, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  const int32_t x = BmfToDrawing(s, cx), y = BmfToDrawing(s, cy);
  const int32_t w = BmfToDrawing(s, width), h = BmfToDrawing(s, height);
  const int32_t turn = BmfAngle(rotation);
  // These bounds enclose the whole turned ellipse. The start and end angles are not considered, so
  // for a partial arc the box may be larger than what is drawn.
  const RECT bounds = RotatedBounds(x, y, w, h, turn);
  const UdxStyle style = BmfStyleOf(s);
  return Device(UdxDrawEllipse(s->device, &style, x, y, w, h, BmfAngle(start), BmfAngle(end), kind, turn, &bounds,
                               nullptr));
}

// Draws a path of file-unit points: a missing first move-to is added, the
// points are scaled, transformed and converted, and the clip rectangle
// (when all its sides are non-zero) clips the drawing.
uint16_t OnPath(const POINT* points, const uint8_t* nodes, int32_t count, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // An empty path counts as success and nothing is drawn.
  if (count <= 0 || !points || !nodes) return 0;
  // The top two bits of a node hold its type, and a value below 0x40 is a move-to. A path that
  // starts with another type gets one more node in front.
  const bool addMove = nodes[0] >= 0x40;
  const int32_t n = count + (addMove ? 1 : 0);
  HmHandle pointsBlock = HmAlloc(1, 0, static_cast<DWORD>(n) * sizeof(POINT));
  HmHandle nodesBlock = HmAlloc(1, 0, static_cast<DWORD>(n));
  auto* p = pointsBlock ? static_cast<POINT*>(HmLock(pointsBlock, 0)) : nullptr;
  auto* t = nodesBlock ? static_cast<uint8_t*>(HmLock(nodesBlock, 0)) : nullptr;
  if (!p || !t) {
    if (pointsBlock) HmFree(pointsBlock);
    if (nodesBlock) HmFree(nodesBlock);
    return BMF_E_NO_MEMORY;
  }
  int32_t at = 0;
  if (addMove) {
    p[0] = points[0];
    // The added move-to repeats the first point and keeps the low six flag bits with the type
    // cleared: 0x48 gives 0x08.
    t[0] = static_cast<uint8_t>(nodes[0] & 0x3F);
    at = 1;
  }
  // The client's arrays are constant and the points are changed in place below, so the work is
  // done on copies.
  memcpy(p + at, points, static_cast<size_t>(count) * sizeof(POINT));
  memcpy(t + at, nodes, static_cast<size_t>(count));
  // The order matters: the points are mapped to standard file units, then transformed, and only
  // then multiplied up to drawing units. The transform, including its offsets, is thus in file
  // units.
  for (int32_t i = 0; i < n; ++i) p[i] = POINT{BmfScaled(s, p[i].x), BmfScaled(s, p[i].y)};
  if (!XfIsIdentity(&s->transform)) XfTransformPointsClamped(p, &s->transform, n);
  for (int32_t i = 0; i < n; ++i)
    p[i] = POINT{Clamp32(static_cast<int64_t>(p[i].x) * kBmfDrawingUnitsPerFileUnit),
                 Clamp32(static_cast<int64_t>(p[i].y) * kBmfDrawingUnitsPerFileUnit)};
  RECT bounds;
  XfBoundPoints(p, n, &bounds);
  const UdxStyle style = BmfStyleOf(s);
  bool clipped = false;
  if (s->clip[0] && s->clip[1] && s->clip[2] && s->clip[3]) {
    UdxClipRegion region{};
    region.kind = 3;
    region.left = BmfToDrawing(s, s->clip[0]);
    region.top = BmfToDrawing(s, s->clip[1]);
    region.right = BmfToDrawing(s, s->clip[2]);
    region.bottom = BmfToDrawing(s, s->clip[3]);
    // The region is added only if the path reaches outside it; a path wholly inside needs no
    // clipping. Here y grows upward, so a top greater than the region's top is outside.
    if (bounds.left < region.left || bounds.right > region.right || bounds.top > region.top ||
        bounds.bottom < region.bottom) {
      const int32_t r = UdxAddClipRegion(s->device, &region, 1);
      if (r != 0) {
        HmFree(pointsBlock);
        HmFree(nodesBlock);
        return Device(r);
      }
      clipped = true;
    }
  }
  const int32_t r = UdxDrawPath(s->device, &style, n, p, t, &bounds, nullptr);
  // Removed whether or not the drawing succeeded, since the region would otherwise go on clipping
  // later objects. The drawing result is already kept in r.
  if (clipped) UdxRemoveLastClipRegion(s->device);
  HmFree(pointsBlock);
  HmFree(nodesBlock);
  return Device(r);
}

// Path buffers for clients that call the segment entries themselves.
bool PathRoom(BmfPlayerState* s, int32_t more) {
  if (s->count + more <= s->capacity) return true;
  if (s->count + more > kPathMaxNodes) return false;
  const int32_t capacity = s->capacity + kPathStep > kPathMaxNodes ? kPathMaxNodes : s->capacity + kPathStep;
  if (!s->pointsBlock) {
    void* p = nullptr;
    void* t = nullptr;
    HmHandle pb = 0, tb = 0;
    if (!HmAllocLock(&pb, &p, static_cast<DWORD>(capacity) * sizeof(POINT))) return false;
    if (!HmAllocLock(&tb, &t, static_cast<DWORD>(capacity))) {
      HmFree(pb);
      return false;
    }
    // The state takes the blocks only when both exist, so a failure halfway leaves it without
    // buffers and the next call starts afresh.
    s->pointsBlock = pb;
    s->nodesBlock = tb;
    s->points = static_cast<POINT*>(p);
    s->nodes = static_cast<uint8_t*>(t);
  } else {
    void* p = s->points;
    void* t = s->nodes;
    if (!HmReAllocLock(&s->pointsBlock, &p, static_cast<DWORD>(capacity) * sizeof(POINT))) return false;
    // Stored at once because the block may have moved, even if growing the nodes then fails. The
    // capacity is raised only after both blocks have grown, so it does not claim more than the
    // smaller one holds.
    s->points = static_cast<POINT*>(p);
    if (!HmReAllocLock(&s->nodesBlock, &t, static_cast<DWORD>(capacity))) return false;
    s->nodes = static_cast<uint8_t*>(t);
  }
  s->capacity = capacity;
  return true;
}

uint16_t OnCurve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t cusp,
                 BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // Room for all three nodes is reserved first, so a curve is stored whole or not at all. The
  // points stay in file units; OnPath converts them when the path is painted.
  if (!PathRoom(s, 3)) return BMF_E_NO_MEMORY;
  s->points[s->count] = POINT{x1, y1};
  s->nodes[s->count++] = BMF_NODE_CONTROL;
  s->points[s->count] = POINT{x2, y2};
  s->nodes[s->count++] = BMF_NODE_CONTROL;
  s->points[s->count] = POINT{x3, y3};
  s->nodes[s->count++] = static_cast<uint8_t>(BMF_NODE_CURVE | (cusp ? 0 : BMF_NODE_SMOOTH));
  return 0;
}

uint16_t OnLine(int32_t x, int32_t y, int32_t cusp, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (!PathRoom(s, 1)) return BMF_E_NO_MEMORY;
  s->points[s->count] = POINT{x, y};
  s->nodes[s->count++] = static_cast<uint8_t>(BMF_NODE_LINE | (cusp ? 0 : BMF_NODE_SMOOTH));
  return 0;
}

// Begins a new subpath in the same buffers, so several subpaths can gather before OnPaint draws
// them as one object.
uint16_t OnMove(int32_t x, int32_t y, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (s->count > 0 && s->nodes[s->count - 1] < 0x40) {
    s->points[s->count - 1] = POINT{x, y};  // a move-to right after a move-to replaces it
    return 0;
  }
  if (!PathRoom(s, 1)) return BMF_E_NO_MEMORY;
  s->points[s->count] = POINT{x, y};
  s->nodes[s->count++] = BMF_NODE_MOVE;
  return 0;
}

// Closes the last subpath by walking back to its move-to, which is the nearest node below 0x40.
uint16_t OnClose(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  int32_t start = s->count - 1;
  while (start >= 0 && s->nodes[start] >= 0x40) --start;
  // Refuses when there is no move-to, or when nothing follows it.
  if (start < 0 || start == s->count - 1) return BMF_E_NO_MEMORY;
  const POINT first = s->points[start];
  const POINT last = s->points[s->count - 1];
  // If the end is not on the start, a closing line is added: (0,0), (10,0), (10,10) gains a line
  // to (0,0). If the two already meet, the existing last node becomes the closing one.
  if (first.x != last.x || first.y != last.y) {
    if (!PathRoom(s, 1)) return BMF_E_NO_MEMORY;
    s->points[s->count] = first;
    s->nodes[s->count++] = BMF_NODE_LINE;
  }
  // This reference must be taken after PathRoom, which may move the node block, and after the
  // closing line has been counted.
  uint8_t& end = s->nodes[s->count - 1];
  end = static_cast<uint8_t>((end & ~BMF_NODE_FLAG) | BMF_NODE_CLOSE);
  // The start is marked closed as well and takes over bits 0x30 of the last node, so that both
  // nodes at the shared point agree.
  s->nodes[start] = static_cast<uint8_t>(s->nodes[start] | BMF_NODE_CLOSE | (end & 0x30));
  return 0;
}

uint16_t OnPaint(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  const uint16_t result = s->count > 0 ? OnPath(s->points, s->nodes, s->count, s) : 0;
  // The path is dropped even if drawing failed, while the buffers stay allocated for the next one.
  s->count = 0;
  return result;
}

// ---------------------------------------------------------------------------
// Bitmaps

void CloseBitmap(BmfPlayerState* s) {
  if (s->image) ImgRelease(s->image);
  s->image = nullptr;
  s->raster = nullptr;
  if (s->rowBlock) HmFree(s->rowBlock);
  s->rowBlock = 0;
  s->row = nullptr;
}

// Opens a bitmap that OnRow fills and OnRowsEnd draws; nothing appears on the device until then.
uint16_t OnBitmap(int32_t bits, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                  int32_t height, int32_t, const uint8_t* palette, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // A bitmap left unfinished is discarded first, even if the new record is then refused.
  CloseBitmap(s);
  if (bits != 1 && bits != 8 && bits != 24) return BMF_E_BITMAP_DEPTH;
  if (width <= 0 || height <= 0) return BMF_E_FAILED;
  const int64_t rowLength = BmfRowLength(width, bits);
  // Limits a row to 262,140 bytes and the whole picture to what a 32-bit length can express. The
  // product is taken in 64 bits so that the test itself cannot overflow.
  if (rowLength > 65535LL * 4 || rowLength * height > INT32_MAX) return BMF_E_FAILED;
  s->bitmapRect = RECT{BmfToDrawing(s, left), BmfToDrawing(s, top), BmfToDrawing(s, right), BmfToDrawing(s, bottom)};
  s->bitmapBits = bits;
  s->bitmapWidth = width;
  s->bitmapHeight = height;
  s->rowLength = static_cast<int32_t>(rowLength);
  s->rowsWritten = 0;
  RasterPalette* colours = nullptr;
  if (bits == 8) {
    colours = RasterCreatePalette(4, 256);
    if (!colours) return BMF_E_NO_MEMORY;
    for (unsigned i = 0; i < 256; ++i) {
      // The palette is 256 red, green, blue triples. Without one, all entries become black.
      const uint8_t* rgb = palette ? palette + 3 * i : nullptr;
      RasterSetPaletteEntry(colours, i, rgb ? rgb[0] : 0, rgb ? rgb[1] : 0, rgb ? rgb[2] : 0);
    }
  }
  const int type = bits == 1 ? RASTER_MONO : bits == 24 ? RASTER_RGB : RASTER_PALETTED;
  s->image = ImgCreate(type, colours, width, height, 0, 0);
  // Freed before the image is checked, so the palette is released when the creation fails too.
  if (colours) RasterFreePalette(colours);
  if (!s->image) return BMF_E_NO_MEMORY;
  s->raster = ImgGetImage(s->image);
  if (!s->raster) {
    CloseBitmap(s);
    return BMF_E_FAILED;
  }
  void* row = nullptr;
  if (!HmAllocLock(&s->rowBlock, &row, static_cast<DWORD>(rowLength))) {
    CloseBitmap(s);
    return BMF_E_NO_MEMORY;
  }
  s->row = static_cast<uint8_t*>(row);
  return 0;
}

uint16_t OnRowsBegin(int32_t form, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // The decode buffer of run-length rows is the open bitmap's row buffer.
  if (form == BMF_ROWS_RLE && !s->row) return BMF_E_NO_MEMORY;
  return 0;
}

// Rows arrive top row first: the first is written at the image's top row
// (y = height - 1, raster rows counting from the bottom), and so down.
uint16_t OnRow(int32_t form, const uint8_t* data, int32_t length, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (!s->image || !s->row) return BMF_E_FAILED;
  if (s->rowsWritten >= s->bitmapHeight) return 0;  // rows past the height are ignored
  // A missing row is written as zero bytes and still counts, so the rows after it keep their
  // places.
  if (!data || length < 0) length = 0;
  if (form == BMF_ROWS_RLE) {
    // Cleared first, so that bytes the run-length data does not reach are zero and not left over
    // from the previous row.
    memset(s->row, 0, static_cast<size_t>(s->rowLength));
    RleDecodeRow(s->bitmapBits, data, length, s->row, s->rowLength);
  } else {
    // Plain rows may have any length: extra bytes are cut off and a short row is filled up with
    // zeros.
    const int32_t n = length < s->rowLength ? length : s->rowLength;
    if (n > 0) memcpy(s->row, data, static_cast<size_t>(n));
    if (n < s->rowLength) memset(s->row + n, 0, static_cast<size_t>(s->rowLength - n));
  }
  if (s->bitmapBits == 24) {
    // Swaps the first and third byte of each pixel, so (10, 20, 30) becomes (30, 20, 10). The two
    // bounds keep the swap to whole pixels inside the row and off its padding bytes.
    for (int32_t i = 0; i + 2 < s->bitmapWidth * 3 && i + 2 < s->rowLength; i += 3) {
      const uint8_t red = s->row[i];
      s->row[i] = s->row[i + 2];
      s->row[i + 2] = red;
    }
  }
  // With a height of 100 the first row goes to y = 99 and the hundredth to y = 0.
  const int y = s->bitmapHeight - 1 - s->rowsWritten;
  if (!RasterImageWritePixels(s->raster, s->bitmapBits, s->rowLength, 0, y, s->bitmapWidth, 1, s->row)) {
    // With the bitmap closed, the rows that still follow and the final OnRowsEnd answer failure
    // instead of drawing a damaged picture.
    CloseBitmap(s);
    return BMF_E_FAILED;
  }
  ++s->rowsWritten;
  return 0;
}

uint16_t OnRowsEnd(int32_t, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (!s->image) {
    CloseBitmap(s);
    return BMF_E_FAILED;
  }
  const RasterRect placement{s->bitmapRect.left, s->bitmapRect.top, s->bitmapRect.right, s->bitmapRect.bottom};
  // The image is drawn even if fewer rows came than its height. It is then released whatever the
  // device answered, so the result is translated last.
  const int32_t r = ImgDrawOnDevice(s->device, s->image, &placement);
  CloseBitmap(s);
  return Device(r);
}

// ---------------------------------------------------------------------------
// Structure

uint16_t OnGroup(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  return Device(UdxBeginGroup(s->device));
}
uint16_t OnGroupEnd(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  return Device(UdxEndGroup(s->device));
}
// This and the next function serve records that are accepted without drawing anything.
uint16_t OnNothing(BmfUser) { return 0; }
uint16_t OnValueNothing(int32_t, BmfUser) { return 0; }

// Layers do not nest: a new one ends the one before it, and BmfPlayerFree ends the last.
uint16_t OnLayer(const char* name, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (s->layerOpen) {
    // Cleared before the call, so a layer whose end fails is not ended again by BmfPlayerFree.
    s->layerOpen = false;
    const int32_t r = UdxEndLayer(s->device);
    if (r) return Device(r);
  }
  UdxLayerRecord layer{0, 0, name};
  const int32_t r = UdxBeginLayer(s->device, &layer);
  if (r) return Device(r);
  s->layerOpen = true;
  return 0;
}

uint16_t OnTextBegin(int32_t, int32_t, int32_t, int32_t, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  int32_t object = 0;
  // The four bounds are not used, and the object number the device returns is dropped.
  return Device(UdxBeginTextObject(s->device, &object));
}
uint16_t OnTextEnd(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  return Device(UdxEndTextObject(s->device));
}

// ---------------------------------------------------------------------------
// Vector fills

void FreeRecording(BmfVectorRecording* r) {
  if (r->streamOpen) ByteStreamClose(&r->stream);
  if (r->stream.memory) GlobalFree(r->stream.memory);
  // The handle is stored inside the block it names, so it is copied out before the object is
  // destroyed.
  const HmHandle self = r->self;
  r->~BmfVectorRecording();
  HmFree(self);
}

// Starts recording a vector fill by putting a recording device in place of the current one. The
// drawing entries use s->device, so they record without knowing it until OnVectorFillEnd puts the
// former device back.
uint16_t OnVectorFill(const int32_t* v, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  if (s->openRecordings >= kMaxOpenRecordings || s->recordingCount >= kMaxRecordings) return BMF_E_FAILED;
  HmHandle self = HmAlloc(1, 0, sizeof(BmfVectorRecording));
  void* block = self ? HmLock(self, 0) : nullptr;
  if (!block) {
    if (self) HmFree(self);
    return BMF_E_NO_MEMORY;
  }
  auto* r = new (block) BmfVectorRecording{};
  r->self = self;
  if (!ByteStreamOpen(nullptr, BYTESTREAM_MEMORY | BYTESTREAM_MMIO, FALSE, &r->stream)) {
    FreeRecording(r);
    return BMF_E_NO_MEMORY;
  }
  r->streamOpen = true;
  BmxRegisterDevice();
  // The recorder gets the same procedure player that BmfPlayerCreate sets on the target device.
  UdxProcedurePlayer player = s->player;
  UdxBmxParams params{&r->stream, &player, nullptr};
  r->recorder = UdxCreateDevice(UDX_DEVICE_BMX, &params);
  if (!r->recorder) {
    FreeRecording(r);
    return BMF_E_FAILED;
  }
  // Each recording remembers the device it replaced, which for a nested group is the recorder of
  // the group around it.
  r->previous = s->device;
  s->device = r->recorder;
  FillRecord* f = &r->fill;
  FillSetI16(f, FILL_OFF_TYPE, FILL_VECTOR);
  // The recording's own handle serves as the key by which PlayRecording finds it again.
  FillSetI32(f, FILL_OFF_CONTENTS, static_cast<int32_t>(self));
  FillSetI32(f, FILL_OFF_TILE_CELL, Clamp32(static_cast<double>(v[0]) * s->yScale));
  FillSetI32(f, FILL_OFF_TILE_CELL + 4, Clamp32(static_cast<double>(v[1]) * s->xScale));
  FillSetI16(f, FILL_OFF_TILE_XOFFSET, Clamp32(static_cast<double>(v[2]) * s->yScale));
  FillSetI16(f, FILL_OFF_TILE_YOFFSET, Clamp32(static_cast<double>(v[3]) * s->xScale));
  FillSetI16(f, FILL_OFF_TILE_SHIFT, Clamp32(static_cast<double>(v[4]) * s->xScale));
  FillSetI16(f, FILL_OFF_TILE_FLAGS, v[5]);
  for (int i = 0; i < 4; ++i) FillSetI32(f, 24 + 4 * i, v[6 + i]);
  // New recordings go to the head and finished ones to the tail, so the open groups come first in
  // the list, the innermost in front.
  r->next = s->recordings;
  s->recordings = r;
  ++s->openRecordings;
  ++s->recordingCount;
  return 0;
}

uint16_t OnVectorFillEnd(BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  BmfVectorRecording* r = s->recordings;
  // Open groups stand before finished ones, so a finished head means that no group is open.
  if (!r || r->complete) return BMF_E_STATE;
  r->complete = true;
  --s->openRecordings;
  // The recorder works on r->stream, so it is destroyed before the stream is closed.
  UdxDestroyDevice(r->recorder);
  r->recorder = nullptr;
  s->device = r->previous;
  ByteStreamClose(&r->stream);
  r->streamOpen = false;
  // To the tail of the list.
  s->recordings = r->next;
  r->next = nullptr;
  BmfVectorRecording** tail = &s->recordings;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
  // The finished group becomes the current fill; the fill from before the group is not restored.
  SetFill(s, &r->fill);
  return 0;
}

// The procedure player's playback: the recording of the key onto the device.
int32_t PlayRecording(void* device, uintptr_t key, void* context) {
  auto* s = static_cast<BmfPlayerState*>(context);
  if (!s || !device) return 0;
  for (BmfVectorRecording* r = s->recordings; r; r = r->next) {
    // Unfinished recordings are skipped, so a group cannot be played into itself while it is still
    // being recorded.
    if (!r->complete || r->self != static_cast<HmHandle>(key)) continue;
    ByteStream in{};
    // Every playback opens its own read stream on the recorded memory, so one fill can be played
    // many times and the recording itself stays unchanged.
    if (!ByteStreamOpen(r->stream.memory, BYTESTREAM_MEMORY | BYTESTREAM_MMIO, TRUE, &in)) return 0;
    BmxReader* reader = BmxReaderOpen(&in);
    const int32_t result = reader ? BmxReaderPlay(reader, static_cast<UdxDevice*>(device)) : -1;
    BmxReaderClose(reader);
    ByteStreamClose(&in);
    // The reader reports success as 0, while this callback answers 1 for played and 0 for failure
    // or an unknown key.
    return result == 0 ? 1 : 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Extents-only entries

uint16_t OnExtentsHeader(int32_t, const int32_t* extent, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  s->box = RECT{extent[0], extent[1], extent[2], extent[3]};
  RectSwapTopBottom(&s->box);
  s->headerSeen = true;
  // Answering BMF_E_STOPPED ends the reading once header and mapping have both been seen, in
  // whichever order they come. BmfGetExtents counts that result as success.
  return s->mappingSeen ? static_cast<uint16_t>(BMF_E_STOPPED) : 0;
}

uint16_t OnExtentsMapping(int32_t n, BmfUser user) {
  BmfPlayerState* s = BmfStateOf(user);
  if (!s) return BMF_E_STOPPED;
  // An ignored mapping does not count as seen, so the reading goes on in search of a usable one.
  if (n <= 0) return 0;
  if (OnMapping(n, user) != 0) return BMF_E_FAILED;
  s->mappingSeen = true;
  return s->headerSeen ? static_cast<uint16_t>(BMF_E_STOPPED) : 0;
}

void FillPlayTable(BmfCallbackTable* t) {
  t->count = kBmfTableCount;
  t->header = OnHeader;
  t->fillOver = OnFillOver;
  t->mapping = OnMapping;
  t->noFill = OnNoFill;
  t->uniformFill = OnUniformFill;
  t->monoFill = OnMonoFill;
  t->noOutline = OnNoOutline;
  t->outline = OnOutline;
  t->dashes = OnDashes;
  t->miter = OnMiter;
  t->join = OnJoin;
  t->cap = OnCap;
  t->width = OnWidth;
  t->clip = OnClip;
  t->rectangle = OnRectangle;
  t->ellipse = OnEllipse;
  t->curve = OnCurve;
  t->line = OnLine;
  t->move = OnMove;
  t->close = OnClose;
  t->paint = OnPaint;
  t->bitmap = OnBitmap;
  t->font = BmfPlayFont;
  t->text = BmfPlayText;
  t->textBox = BmfPlayTextBox;
  t->character = BmfPlayChar;
  t->group = OnGroup;
  t->groupEnd = OnGroupEnd;
  // The braces and the two clip records below are accepted and answered with success, without
  // effect on the drawing.
  t->open = OnNothing;
  t->closeBrace = OnNothing;
  t->clipReserved = OnValueNothing;
  t->endOfClip = OnNothing;
  t->fountain = OnFountain;
  t->layer = OnLayer;
  t->pen = OnPen;
  t->textChars = BmfPlayTextChars;
  t->vectorFill = OnVectorFill;
  t->vectorFillEnd = OnVectorFillEnd;
  t->path = OnPath;
  t->textBegin = OnTextBegin;
  t->textEnd = OnTextEnd;
  t->rowsBegin = OnRowsBegin;
  t->row = OnRow;
  t->rowsEnd = OnRowsEnd;
}

int32_t Progress(int32_t code, const int32_t* value) {
  // Other codes and a missing value answer 1; 0 is passed on only when PrgSetPos itself answers 0.
  if (code != kBmfProgressCode || !value) return 1;
  return PrgSetPos(*value) ? 1 : 0;
}

}  // namespace

// The result is null when no user pointer is given and no shared player is open; the entries then
// answer BMF_E_STOPPED.
BmfPlayerState* BmfStateOf(BmfUser user) { return user ? static_cast<BmfPlayerState*>(user) : g_global; }

int32_t BmfScaled(const BmfPlayerState* s, int32_t value) {
  if (!s->scaling) return value;
  // Drops the fraction toward zero: with a factor of 0.5, 7 gives 3 and -7 gives -3.
  return Clamp32(std::trunc(static_cast<double>(value) * s->factor));
}

int32_t BmfToDrawing(const BmfPlayerState* s, int32_t value) {
  // Scaling comes first and already yields whole file units, so fractions are lost before the
  // multiplication: with a factor of 0.5, 7 becomes 3 file units and not 3.5.
  return Clamp32(static_cast<int64_t>(BmfScaled(s, value)) * kBmfDrawingUnitsPerFileUnit);
}

// Converts tenths of a degree to the millionths that Rotate and the device calls take: 450 is 45
// degrees, or 45,000,000.
int32_t BmfAngle(int32_t tenths) { return Clamp32(static_cast<int64_t>(tenths) * kBmfAngleFactor); }

// The style points into the state and copies nothing, so it is to be used at once, before another
// entry changes the fill or outline.
UdxStyle BmfStyleOf(BmfPlayerState* s) { return UdxStyle{&s->fill, &s->outline, nullptr, 0, 0}; }

// Many device codes fold into a few player results, and a code not listed counts as a general
// failure.
uint16_t BmfResultFromDevice(int32_t r) {
  switch (r) {
    case 0: return BMF_OK;
    case 50:
    case 202:
    case 353: return BMF_E_STOPPED;
    case 200:
    case 300:
    case 502: return BMF_E_STATE;
    case 201:
    case 302: return BMF_E_NO_MEMORY;
    case 257:
    case 259:
    case 351:
    case 352: return BMF_E_UNSUPPORTED;
    case 301: return BMF_E_WRITE;
    case 303: return BMF_E_DEVICE;
    case 350: return BMF_E_READ;
    default: return BMF_E_FAILED;
  }
}

BmfPlayerState* BmfPlayerCreate(UdxDeviceHandle* device, BOOL extentsOnly) {
  HmHandle self = HmAlloc(1, 0, sizeof(BmfPlayerState));
  void* block = self ? HmLock(self, 0) : nullptr;
  if (!block) {
    if (self) HmFree(self);
    return nullptr;
  }
  // The empty braces zero the members without initialisers, so a table entry that is not filled in
  // below stays null.
  auto* s = new (block) BmfPlayerState{};
  s->self = self;
  s->device = extentsOnly ? nullptr : device;
  OutlineRecordSetNone(&s->outline);
  s->outline.flags = OUTLINE_NONE;
  s->outline.width = 1;
  s->outline.nibStretch = 100;
  XfSetIdentity(&s->outline.penMatrix);
  ClrInitBlack(&s->outline.colour);
  FillSetI16(&s->fill, FILL_OFF_TYPE, FILL_NONE);
  XfSetIdentity(&s->transform);
  s->xScale = s->yScale = 1.0f;
  s->factor = 1.0;
  s->extentsOnly = extentsOnly != 0;
  s->player = UdxProcedurePlayer{PlayRecording, nullptr, nullptr, nullptr, s};
  // For extents only two entries are set and no device is kept, so nothing can be drawn.
  if (s->extentsOnly) {
    s->table.count = kBmfTableCount;
    s->table.header = OnExtentsHeader;
    s->table.mapping = OnExtentsMapping;
    return s;
  }
  // The device's former procedure player is saved here so that BmfPlayerFree can put it back. The
  // state itself is the context for PlayRecording, so it must outlive this registration.
  if (device && UdxSetProcedurePlayer(device, &s->player, &s->previousPlayer) != 0) {
    s->playerSet = true;
    FillPlayTable(&s->table);
  }
  // A device that takes no procedure player gets an empty table: nothing
  // is drawn.
  return s;
}

int32_t BmfPlayerFree(BmfPlayerState* s) {
  if (!s) return 0;
  // Groups still open: their devices go, the target comes back.
  for (BmfVectorRecording* r = s->recordings; r; r = r->next) {
    if (r->complete) continue;
    if (r->recorder) UdxDestroyDevice(r->recorder);
    r->recorder = nullptr;
    // The list runs from the innermost open group outward, so the last assignment leaves the
    // original target. With B inside A on device T, B gives back A's recorder and then A gives
    // back T.
    s->device = r->previous;
  }
  while (s->recordings) {
    BmfVectorRecording* r = s->recordings;
    s->recordings = r->next;
    FreeRecording(r);
  }
  // This and the next call need the target device that the loop above restored; with a group still
  // open, s->device would have named a destroyed recorder.
  if (s->layerOpen && s->device) UdxEndLayer(s->device);
  if (s->playerSet && s->device) UdxSetProcedurePlayer(s->device, &s->previousPlayer, nullptr);
  if (s->pointsBlock) HmFree(s->pointsBlock);
  if (s->nodesBlock) HmFree(s->nodesBlock);
  CloseBitmap(s);
  ReleaseFill(s);
  // Otherwise entries called with a null user pointer would go on using the freed state.
  if (g_global == s) g_global = nullptr;
  const HmHandle self = s->self;
  s->~BmfPlayerState();
  HmFree(self);
  return 1;
}

// The table lies inside the state, so the pointer is good only until the player is freed.
const BmfCallbackTable* BmfPlayerTable(const BmfPlayerState* state) { return state ? &state->table : nullptr; }

int32_t BmfPlay(UdxDeviceHandle* device, HMMIO stream) {
  BmfPlayerState* s = BmfPlayerCreate(device, FALSE);
  if (!s) {
    g_lastPlayResult = BMF_E_NO_MEMORY;
    return 0;
  }
  g_lastPlayResult = BmfReadFile(stream, &s->table, Progress, s);
  // Freeing the player also ends the last layer and gives the device its former procedure player
  // back, so it is done after a failed read as well.
  BmfPlayerFree(s);
  // Any result other than BMF_OK counts as failure here; BmfLastPlayResult tells which one it was.
  return g_lastPlayResult == BMF_OK ? 1 : 0;
}

uint16_t BmfLastPlayResult() { return g_lastPlayResult; }

int32_t BmfGetExtents(HMMIO stream, RECT* box) {
  if (!box) return 0;
  BmfPlayerState* s = BmfPlayerCreate(nullptr, TRUE);
  if (!s) return 0;
  const uint16_t result = BmfReadFile(stream, &s->table, nullptr, s);
  int32_t ok = 0;
  if (s->headerSeen && (result == BMF_OK || result == BMF_NOTHING_DRAWN || result == BMF_E_STOPPED)) {
    RECT r = s->box;
    // The box is scaled only now because the mapping may come after the header. The result is in
    // standard file units, not drawing units, and the caller's box is left untouched on failure.
    if (s->scaling) {
      r.left = BmfScaled(s, r.left);
      r.top = BmfScaled(s, r.top);
      r.right = BmfScaled(s, r.right);
      r.bottom = BmfScaled(s, r.bottom);
    }
    *box = r;
    ok = 1;
  }
  BmfPlayerFree(s);
  return ok;
}

BmfPlayerState* BmfOpenPlayer(UdxDeviceHandle* device) {
  // A second open is refused with null and leaves the first player running. A failed creation also
  // gives null, and then a later attempt is possible.
  if (g_global) return nullptr;
  g_global = BmfPlayerCreate(device, FALSE);
  return g_global;
}

// Answers 0 when no shared player is open, so a repeated close does nothing.
int32_t BmfClosePlayer() {
  BmfPlayerState* s = g_global;
  g_global = nullptr;
  return s ? BmfPlayerFree(s) : 0;
}
