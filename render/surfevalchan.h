// Map channels: records that place a map on a layered surface.  The first
// 252 bytes of a channel are stored for each channel of a layered surface;
// the two matrices after them are computed again from the placement.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/status.h"
#include "engine/surface.h"
#include "mac/mactypes.h"

struct MapChannelRecord;
typedef MapChannelRecord** MapChannel;

struct MapChannelRecord {
  MapChannel next;  // run-time links
  MapChannel prev;
  int16_t projectionKind;
  EngProjectionProc projection;  // of projectionKind, set again after reading
  int16_t secondWord;
  ObjectTransform placement;
  int16_t repeatU;
  int16_t repeatV;
  uint32_t flags;
  float factors[6];
  float angle;
  uint8_t reserved[124];  // stored as they stand
  Mat4 matrix;   // placement matrix, from the transform
  Mat4 inverse;
};

enum : int32_t { kMapChannelStoredSize = 252 };

// A new cleared channel handle: 0, or the allocation status (*out null).
EngStatus RndNewMapChannel(MapChannel* out);
// The creation values: no links, planar projection, identity placement,
// repeats 1, flag bits 0-5 and 9-15 cleared, factors 1.0, angle 2 pi; then
// the matrices.
void RndInitMapChannel(MapChannel channel);
void RndDisposeMapChannel(MapChannel channel);
// A new handle holding a copy of the record (links cleared), or null.
MapChannel RndCopyMapChannelHandle(MapChannel channel);
// Inserts the channel into the surface's channel list after `after` (null:
// at the front).
void RndInsertMapChannel(Surface surface, MapChannel channel, MapChannel after);
// placement = R(angles) T(-position) S(1 / size); inverse = its exact
// inverse S(size) T(position) R(angles)^-1 (row vectors).
void RndMapChannelMatrix(MapChannel channel);

// The stored form, field by field, little-endian; links and the callback
// are written as marks (0 null, 1 set).
void RndWriteMapChannel(const MapChannelRecord* channel, uint8_t out[kMapChannelStoredSize]);
// 0x10000 when fewer than 252 bytes are given (nothing read).  Links are
// left null; the callback comes from the kind and the matrices from the
// placement.
EngStatus RndReadMapChannel(const uint8_t* in, int32_t size, MapChannelRecord* channel);
