// The text-metafile generator: it sits between the generator device (type 10)
// and the output operations, holds the options a client gave, and decides how
// each path, fill, outline and bitmap reaches the records the client takes:
// fountains as bands, calligraphic pens as polygons, curves flattened, holes
// cut into strips, long paths cut into pieces, bitmaps at a depth the client
// takes.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct BmfCallbackTable;
struct BmfOutputOps;
struct ClipboardMetafileOptions;
struct FillRecord;
struct ImageObject;
struct OutlineRecord;

// The generator options: thirty words named by the keys of the
// [ClipboardHalvoMetafile] section, then the wire-frame settings that only
// callers set.
struct BmfGenOptions {
  int32_t fountainSteps;        // FountainSteps, 20
  int32_t calligraphicPen;      // CalligraphicPen, 0
  int32_t bitmaps1Bit;          // 1BitBitmaps, 1
  int32_t bitmaps8Bit;          // 8BitBitmaps, 1
  int32_t bitmaps24Bit;         // 24BitBitmaps, 1
  int32_t compressedBitmaps;    // CompressedBitmaps, 1
  int32_t monoBitmapFills;      // MonoBitmapFills, 0
  int32_t fountainFills;        // FountainFills, 0
  int32_t vectorFills;          // VectorFills, 0
  int32_t bezierCurves;         // BezierCurves, 1
  int32_t holeSubpaths;         // HoleSubpaths, 1
  int32_t rectsAndEllipses;     // RectsAndEllipses, 1
  int32_t rotatedRectangles;    // RotatedRectangles, 1 (kept, not consulted)
  int32_t roundedRectangles;    // RoundedRectangles, 1 (kept, not consulted)
  int32_t rotatedEllipses;      // RotatedEllipses, 1 (kept, not consulted)
  int32_t ellipticalArcs;       // EllipticalArcs, 1 (kept, not consulted)
  int32_t penStyle;             // PenStyle, 1 (kept, not consulted)
  int32_t textCharacter;        // TextCharacter, 1
  int32_t text;                 // Text, 1
  int32_t rotatedText;          // RotatedText, 1
  int32_t textInRectangle;      // TextInRectangle, 1
  int32_t textInParallelogram;  // TextInParallelogram, 1
  int32_t textInPerspective;    // TextInPerspective, 1
  int32_t exactText;            // ExactText, 0
  int32_t outlineSeparate;      // OutlineSeperate, 0
  int32_t binaryBitmaps;        // BinaryBitmaps, 0
  int32_t wireFrameOnly;        // WireFrameOnly, 0
  int32_t vectorMaxPolygonSize; // VectorMaxPolygonSize, 4096
  int32_t miterLimit;           // MiterLimit, 0
  int32_t curveFlatness;        // CurveFlatness, 0
  int32_t clipPaths;            // wire-frame: paths cleaned by the path clipper
  int32_t combinePaths;         // wire-frame: each path combined with the ones before
  int16_t hatchMode;            // 0 none, 1 one direction, 2 two, 3 horizontal
  int16_t hatchSpacing;         // file units
  int16_t hatchAngle1;          // tenths of a degree
  int16_t hatchAngle2;
  int16_t flatness;             // file units; its square, at least 9, is the tolerance
};

// The defaults of the configuration reader (the wire-frame settings 0).
void BmfGenOptionsDefaults(BmfGenOptions* options);
// The thirty words of the clipboard section into the options; the
// wire-frame settings become 0.
void BmfGenOptionsFromClipboard(BmfGenOptions* options, const ClipboardMetafileOptions* clipboard);
// The options of the clipboard metafile from the configuration file
// (CfgReadClipboardMetafileOptions).
void BmfGenReadClipboardOptions(BmfGenOptions* options);

// The whole generator state; one block per document, shared by the nested
// devices that record vector-fill contents.
struct BmfGenerator;

// Installs the client for the output operations: with a table the
// operations call it; null means the built-in text client on the stream
// given to BmfGenCreate.
void BmfSetClient(const BmfCallbackTable* table, const void* clientMarker);
// A new generator writing to the stream (text client) or the installed
// client table; null when memory runs out.  With WireFrameOnly the
// options record of the caller loses the settings wire-frame output cannot
// use (as the generator's copy does).
BmfGenerator* BmfGenCreate(void* stream, BmfGenOptions* options);
void BmfGenFree(BmfGenerator* generator);
// The last result a client entry answered (0, or a result code of the
// format's result table).
int32_t BmfGenLastResult();
const BmfGenOptions* BmfGenGetOptions(const BmfGenerator* generator);
const BmfOutputOps* BmfGenGetOps(const BmfGenerator* generator);
// The bounds of the text group being written (all zero outside one).
void BmfGenSetTextBounds(BmfGenerator* generator, const RECT* bounds);

// 1 on success, -1 on failure.
int BmfGenPath(BmfGenerator* generator, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
               const OutlineRecord* outline);
int BmfGenBitmap(BmfGenerator* generator, const RECT* rect, ImageObject* image, const FillRecord* fill,
                 const OutlineRecord* outline);
int BmfGenMonoBitmap(BmfGenerator* generator, const RECT* rect, ImageObject* image, const FillRecord* fill,
                     const OutlineRecord* outline);
// Reference-counted start and stop of the handle memory manager for the
// generator library.
void BmfGenStart();
void BmfGenStop();

// Direct emission of one prepared path: replaced fills, wire-frame
// hairlines, closed copies of mixed paths, complex output in groups and
// pieces, separate outlines.  1 or -1.
int BmfGenEmit(BmfGenerator* generator, int count, const POINT* points, const BYTE* types, const FillRecord* fill,
               const OutlineRecord* outline);
// Group begin and end through the output operations; 1 or -1.
int BmfGenGroup(BmfGenerator* generator, int begin);
