// The outline stroker: turns a pen (OutlineRecord) applied to a path into
// drawing calls any device carries out: polylines for pens that are thin on
// the device, filled polygons for thick pens, with dashes, caps, joins and
// arrowheads.  It only calls the target's StrokePathColour, StrokePolyline,
// FillPolygons, SetPolyFillMode and RestorePolyFillMode, always with the
// outline's colour.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "udxutils/udxdevice.h"

struct XfMatrix;

// Arrowhead blocks (handle memory named by the outline's start and end
// words): a 32-bit length, a 16-bit node count, a 16-bit offset from byte 4
// to the points, the node types from byte 10 on, then the points (two
// 32-bit coordinates each), in units of a line 127,000 wide.
enum {
  UDX_ARROW_OFF_LENGTH = 0,
  UDX_ARROW_OFF_COUNT = 4,
  UDX_ARROW_OFF_POINTS = 6,
  UDX_ARROW_OFF_TYPES = 10,
};

// The size of the stroker's one output buffer, allocated per call.
constexpr int32_t kUdxStrokeBufferBytes = 40000;
// A thin polyline is sent in pieces of this many points.
constexpr int32_t kUdxStrokeFlushPoints = 4000;

// 1 on success (also for "no outline"), 0 when the buffer cannot be had.
// flattening is the curve quality level; miterLimit in millionths of a
// degree (45,000,000 is the layer's default).
int32_t UdxStrokeOutline(UdxDevice* device, const BYTE* types, const POINT* points, int32_t count,
                         const OutlineRecord* outline, int32_t flattening, int32_t miterLimit);
// Thick on the device: a limit below 0 takes the device's thin-line limit
// (8 without a device).
int32_t UdxOutlineIsThick(UdxDevice* device, int32_t limit, const OutlineRecord* outline);
// The pen matrix (a 256-long vector to half the pen) and the inverse (pen
// space to a circle whose diameter is the width).
void UdxPenMatrices(const OutlineRecord* outline, XfMatrix* pen, XfMatrix* inverse);
// 0 for no outline; the width, stretched when the stretch is above 100;
// with flag 0x20 the length of the transformed (width, width).
int32_t UdxOutlineWidth(const OutlineRecord* outline);
// A checked view of an arrowhead block: false for a block whose count or
// point offset reaches past its size.
struct UdxArrowheadView {
  int32_t length;
  int32_t count;
  const BYTE* types;
  const uint8_t* points;  // little-endian pairs
};
bool UdxArrowheadRead(uint32_t block, UdxArrowheadView* view);
