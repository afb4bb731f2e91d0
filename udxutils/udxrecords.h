// Changed copies of fill and outline records: plain copies, copies whose
// colours went through a colour-effect list (tints) and copies adjusted to
// a transform.  The filters that tint or transform a drawing pass these
// copies on and never change the producer's records.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"

struct ColourEffectList;
struct ColourRecord;
struct XfMatrix;

// Byte offsets in the fills that are tinted or transformed: the uniform
// colour; the cell size of the bitmap, pattern and texture fills (the
// second and third data words); the two colours of the two-colour bitmaps.
enum {
  FILL_OFF_UNIFORM_COLOUR = 4,
  FILL_OFF_CELL_WIDTH = 8,
  FILL_OFF_CELL_HEIGHT = 12,
  FILL_OFF_MONO_FOREGROUND = 24,  // after the bitmap, the cell and the tile offsets
  FILL_OFF_MONO_BACKGROUND = 36,
  FOUNT_OFF_STOP_POSITION = 12,  // within a stop, after its colour
};

// The number of stops a tinted fountain is sampled into.
constexpr int kUdxTintFountainStops = 20;

// The fill's data size by type (the gdiutils record size; 1,668 for null).
int32_t UdxFillDataSize(const FillRecord* fill);
// Copies that many bytes.
void UdxCopyFill(FillRecord* destination, const FillRecord* source);
// A copy with its colours through the list.  Fountains that blend round
// the hue circle (modes 1 and 2), or lists that do not act channel by
// channel, are sampled into a custom fountain of 20 stops.  PostScript
// fills are copied; patterns and textures keep their data (their contents
// are tinted when drawn); unknown types become no fill.  1; 0 when the
// fountain cannot be sampled.
int32_t UdxTintFill(const FillRecord* source, FillRecord* destination, ColourEffectList* list);
// A copy whose cell size (types 7, 9, 10, 11) is the linear part of the
// matrix applied to it.  1.
int32_t UdxTransformFill(const FillRecord* source, FillRecord* destination, const XfMatrix* matrix);
// A copy with its colour through the list.  1.
int32_t UdxTintOutline(const OutlineRecord* source, OutlineRecord* destination, ColourEffectList* list);
// A copy that follows the matrix: unless it is "no outline", flag 0x20 is
// set and its pen transform is followed by the matrix.  1.
int32_t UdxTransformOutline(const OutlineRecord* source, OutlineRecord* destination, const XfMatrix* matrix);

// A uniform fill of the colour with the layer's standard trailing data
// (16-bit 0, 32-bit 0, 32-bit 450, 16-bit 60, 16-bit 0).
void UdxUniformFill(FillRecord* fill, const ColourRecord* colour);
