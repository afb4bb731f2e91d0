// Curve flattening for metafile clients that do not take Bezier curves, and
// the wire-frame chain behind it: cleaning by the path clipper, combination
// with the paths drawn before, and hatching of uniform fills.  Coordinates are
// drawing units; the settings that the options give in file units
// (thousandths of an inch) are multiplied by 254.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/windef.h"

struct BmfGenerator;
struct BmfGenOptions;
struct FillRecord;
struct OutlineRecord;

constexpr int kBmfFlatCapacity = 8192;     // points and node bytes of a flattened path
constexpr int kBmfClipCapacity = 13000;    // clipper and combination work blocks
constexpr int kBmfClipMaxInput = 6500;     // longest path the clipper is given
constexpr int kBmfCombineCapacity = 13000; // the accumulation of combined paths
constexpr int kBmfMaxCoarsening = 16;      // rounds of tolerance x 4 before the chord fallback
constexpr int kBmfMaxHatchLines = 4096;    // hatch lines of one direction (the spacing widens beyond)

// The flattening tolerance in squared file units: max(9, flatness^2).
int64_t BmfFlatTolerance(int flatness);

// Flattens the path's cubic segments into lines (node byte 0x44; the last
// line of a curve takes the curve end's bits 0x04, 0x08 and 0x30).  The
// output holds at most `capacity` nodes: when a curve does not fit the
// tolerance is coarsened (x 4, at most 16 times), then, as when a line or
// move-to does not fit, every curve becomes its chord.  1 with the output
// filled, -1 when even the chords do not fit.
int BmfFlattenPath(const POINT* points, const BYTE* types, int count, int flatness, int capacity,
                   std::vector<POINT>* outPoints, std::vector<BYTE>* outTypes);

// The hatch crossings of the closed subpaths with the line at height y:
// every vertex on the line counts once where the outline goes across and not
// at all where it turns back; sorted ascending.
void BmfHatchCrossings(const POINT* points, const BYTE* types, int count, int32_t y, std::vector<int32_t>* xs);

// The generator's path after the choice of direct emission for clients
// without Bezier curves: flattened, then through the wire-frame chain with
// WireFrameOnly, then emitted.  1 or -1.
int BmfFlattenAndEmit(BmfGenerator* generator, int count, const POINT* points, const BYTE* types,
                      const FillRecord* fill, const OutlineRecord* outline);

// Hatches a path with a uniform fill in a group of its own (a group of hatch
// lines per direction, each line a two-node path with a thin solid outline
// in the fill's colour).  Other fills and a spacing of 0 or less hatch
// nothing and answer 1.  1 or -1.
int BmfHatchPath(BmfGenerator* generator, int count, const POINT* points, const BYTE* types, const FillRecord* fill);

// The process-wide accumulation of combined paths: allocated by a combining
// generator, freed with it.  0 when memory runs out.
int BmfCombineBegin();
void BmfCombineEnd();
int BmfCombineCount();
