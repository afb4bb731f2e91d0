// The text metafile ("BMF"): a drawing written as readable text, one record
// per line, and the callback table that ties its writer, its reader and its
// player together.
//
// The writer (the type-10 generator device) turns drawing calls into calls
// on a client's BmfCallbackTable; the built-in text client writes them as
// text.  The reader (bmftoken) tokenises text and calls a table record by
// record; the player (bmfplay) is a table whose entries draw on a device.
// Filter plug-ins may call the player's table directly, without any text in
// between.
//
// Text: 8-bit, whitespace is space, CR, LF and tab.  A keyword is "@" and at
// most 20 characters in all; numbers are signed decimal runs of at most 10
// characters, each followed by one consumed character; strings are quoted
// with backslash escapes; hex blocks " <" ... " >"; raw blocks "[" high low
// bytes "]"; "%" starts a comment; "{" and "}" open and close groups.
//
// Units: file units (a thousandth of an inch unless "@mp" says otherwise),
// angles in tenths of a degree, colours C, M, Y, K of 0 to 255.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// The record keywords; the index is the record's code.
enum BMF_TAG : int32_t {
  BMF_TAG_HEADER = 0,       // @HalvoMF version x-min y-min x-max y-max
  BMF_TAG_FILL_OVER = 1,    // @FO flag
  BMF_TAG_MAPPING = 2,      // @mp units-per-inch
  BMF_TAG_NO_FILL = 3,      // @xF
  BMF_TAG_UNIFORM_FILL = 4, // @uF C M Y K ["ink" tint]
  BMF_TAG_MONO_FILL = 5,    // @mbF 6 values, fg CMYK, bg CMYK, width height <bits>
  BMF_TAG_NO_OUTLINE = 6,   // @xO
  BMF_TAG_OUTLINE = 7,      // @uO C M Y K ["ink" tint]
  BMF_TAG_DASHES = 8,       // @dt count values
  BMF_TAG_MITER = 9,        // @ml value
  BMF_TAG_JOIN = 10,        // @lj join
  BMF_TAG_CAP = 11,         // @lc cap
  BMF_TAG_WIDTH = 12,       // @wd width
  BMF_TAG_CLIP = 13,        // @clp l t r b
  BMF_TAG_RECT = 14,        // @r cx cy w h radius angle
  BMF_TAG_ELLIPSE = 15,     // @e cx cy w h start end kind rotation
  BMF_TAG_CURVE = 16,       // @c x1 y1 x2 y2 x3 y3 (smooth end)
  BMF_TAG_CURVE_CUSP = 17,  // @C the same, cusp end
  BMF_TAG_LINE = 18,        // @l x y (smooth end)
  BMF_TAG_LINE_CUSP = 19,   // @L x y (cusp end)
  BMF_TAG_MOVE = 20,        // @m x y
  BMF_TAG_CLOSE = 21,       // @cl
  BMF_TAG_PAINT = 22,       // @p
  BMF_TAG_BITMAP1 = 23,     // @b1 l t r b width height encoding <rows>
  BMF_TAG_BITMAP8 = 24,     // @b8 l t r b width height encoding <palette> <rows>
  BMF_TAG_BITMAP24 = 25,    // @b24 l t r b width height encoding <rows>
  BMF_TAG_FONT = 26,        // @f "face" reserved weight italic
  BMF_TAG_TEXT = 27,        // @t x y size angle alignment v1 v2 v3 "text"
  BMF_TAG_TEXT_BOX = 28,    // @tb x1 y1 x2 y2 x3 y3 x4 y4 "text"
  BMF_TAG_CHAR = 29,        // @ch x y size angle code
  BMF_TAG_GROUP = 30,       // @u
  BMF_TAG_GROUP_END = 31,   // @U
  BMF_TAG_CLIP_RESERVED = 32, // @clpr value
  BMF_TAG_END_OF_CLIP = 33, // @eoc
  BMF_TAG_FOUNTAIN = 34,    // @fF angle dx dy pad kind b c count stops
  BMF_TAG_LAYER = 35,       // @lyr "name"
  BMF_TAG_PEN = 36,         // @ps stretch angle
  BMF_TAG_TEXT_CHARS = 37,  // @tx size "text" angles positions
  BMF_TAG_VECTOR_FILL = 38, // @vF 10 values {
  BMF_TAG_TEXT_BEGIN = 39,  // @Ts l t r b
  BMF_TAG_TEXT_END = 40,    // @Te
};
constexpr int32_t kBmfTagCount = 41;

// The keywords in BMF_TAG order ("@HalvoMF", "@FO", ...).
extern const char* const kBmfKeywords[kBmfTagCount];

// Results of every BMF operation and callback entry (16-bit).
enum BMF_RESULT : uint16_t {
  BMF_OK = 0,
  BMF_NOTHING_DRAWN = 1,        // nothing reached a drawing entry, or progress asked to stop
  BMF_E_FORMAT = 101,           // no stream, no or bad header, a missing field of @fF @lyr @ps @tx @vF
  BMF_E_STREAM = 105,           // flushing or seeking the stream failed
  BMF_E_READ_MEMORY = 107,      // out of memory while reading
  BMF_E_DEVICE = 24848,         // the device reported 303
  BMF_E_NO_MEMORY = 24849,
  BMF_E_READ = 24851,
  BMF_E_WRITE = 24852,
  BMF_E_UNSUPPORTED = 24853,
  BMF_E_BITMAP_DEPTH = 24855,   // bit counts other than 1, 8 and 24
  BMF_E_STATE = 24859,
  BMF_E_STOPPED = 24862,        // aborted, no device, or an extents pass that has what it needs
  BMF_E_FAILED = 24864,         // any other failure
};

// Fixed values of the format.
constexpr int32_t kBmfVersion = 401;
constexpr int32_t kBmfKeywordMax = 20;       // characters of a keyword, "@" included
constexpr int32_t kBmfNumberMax = 10;        // characters of a number
constexpr int32_t kBmfInkNameSize = 30;      // string limits, terminating zero included
constexpr int32_t kBmfFaceNameSize = 100;
constexpr int32_t kBmfTextSize = 400;
constexpr int32_t kBmfLayerNameSize = 30;
constexpr int32_t kBmfMaxDashes = 10;
constexpr int32_t kBmfMaxStops = 101;         // a fountain's stops, the fill record's limit
constexpr int32_t kBmfMaxPatternBytes = 65536; // @mbF bits: this many or more drop the record
constexpr int32_t kBmfPaletteBytes = 768;     // @b8: 256 entries of red, green, blue
constexpr int32_t kBmfFileUnitsPerInch = 1000;
constexpr int32_t kBmfDrawingUnitsPerFileUnit = 254;
constexpr int32_t kBmfAngleFactor = 100000;   // tenths of a degree to millionths
constexpr int32_t kBmfMinWidth = 3;           // outline widths below this are raised to it

// Node bytes of a whole path (entry 39).
enum : uint8_t {
  BMF_NODE_MOVE = 0x04,
  BMF_NODE_LINE = 0x44,
  BMF_NODE_CONTROL = 0xC4,
  BMF_NODE_CURVE = 0x84,
  BMF_NODE_SMOOTH = 0x10,  // on the end node of @c and @l
  BMF_NODE_CLOSE = 0x08,
  BMF_NODE_FLAG = 0x04,
};

// Row forms of the bitmap-row entries 42 to 44.
enum : int32_t {
  BMF_ROWS_RAW = 0,
  BMF_ROWS_PLAIN = 1,
  BMF_ROWS_RLE = 2,
};

// One stop of a fountain (entry 33): 56 bytes in the reader's block.
struct BmfFountainStop {
  int32_t c, m, y, k;
  int32_t position;      // 0 to 100
  char ink[32];          // spot ink name, empty when none
  int32_t tint;
};

// The user-data pointer every entry gets last.
typedef void* BmfUser;

// Entries: the arguments of the record, then the user data; the result is
// a BMF_RESULT (0 goes on, anything else stops the reader with it).
typedef uint16_t (*BmfHeaderProc)(int32_t version, const int32_t* extent /* x-min y-min x-max y-max */,
                                  BmfUser user);
typedef uint16_t (*BmfValueProc)(int32_t value, BmfUser user);
typedef uint16_t (*BmfVoidProc)(BmfUser user);
typedef uint16_t (*BmfColourProc)(int32_t c, int32_t m, int32_t y, int32_t k, const char* ink, int32_t tint,
                                  BmfUser user);
// values: the 16 numbers of @mbF in file order; bits: movable global memory
// with height rows of ((width + 31) / 32) x 4 bytes, owned by the caller
// (null when memory ran out).
typedef uint16_t (*BmfMonoFillProc)(const int32_t* values, HGLOBAL bits, BmfUser user);
typedef uint16_t (*BmfDashProc)(int32_t count, const int32_t* dashes, BmfUser user);
typedef uint16_t (*BmfRectProc)(int32_t left, int32_t top, int32_t right, int32_t bottom, BmfUser user);
typedef uint16_t (*BmfShapeRectProc)(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                                     int32_t angle, BmfUser user);
typedef uint16_t (*BmfEllipseProc)(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t startAngle,
                                   int32_t endAngle, int32_t kind, int32_t rotation, BmfUser user);
typedef uint16_t (*BmfCurveProc)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                 int32_t cusp, BmfUser user);
typedef uint16_t (*BmfLineProc)(int32_t x, int32_t y, int32_t cusp, BmfUser user);
typedef uint16_t (*BmfMoveProc)(int32_t x, int32_t y, BmfUser user);
// palette: 768 bytes red, green, blue (all zero for 1 and 24 bits).
typedef uint16_t (*BmfBitmapProc)(int32_t bits, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  int32_t width, int32_t height, int32_t encoding, const uint8_t* palette,
                                  BmfUser user);
typedef uint16_t (*BmfFontProc)(const char* face, int32_t reserved, int32_t weight, int32_t italic, BmfUser user);
typedef uint16_t (*BmfTextProc)(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t v1,
                                int32_t v2, int32_t v3, const char* text, BmfUser user);
typedef uint16_t (*BmfTextBoxProc)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                   int32_t x4, int32_t y4, const char* text, BmfUser user);
typedef uint16_t (*BmfCharProc)(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t code, BmfUser user);
typedef uint16_t (*BmfFountainProc)(int32_t angle, int32_t dx, int32_t dy, int32_t pad, int32_t kind,
                                    int32_t valueB, int32_t valueC, int32_t stopCount, const BmfFountainStop* stops,
                                    BmfUser user);
typedef uint16_t (*BmfNameProc)(const char* name, BmfUser user);
typedef uint16_t (*BmfPenProc)(int32_t stretch, int32_t angle, BmfUser user);
// size in drawing units; the bounds (four zeros from text); one angle and
// one x, y pair per character of text.
typedef uint16_t (*BmfTextCharsProc)(int32_t size, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     const char* text, const int32_t* angles, const POINT* positions,
                                     BmfUser user);
// values: the 10 numbers of @vF.
typedef uint16_t (*BmfVectorFillProc)(const int32_t* values, BmfUser user);
typedef uint16_t (*BmfPathProc)(const POINT* points, const uint8_t* nodes, int32_t count, BmfUser user);
typedef uint16_t (*BmfRowsProc)(int32_t form, BmfUser user);
typedef uint16_t (*BmfRowProc)(int32_t form, const uint8_t* row, int32_t length, BmfUser user);

constexpr int32_t kBmfTableCount = 44;

// The callback table: a count word (44; readers do not check it), then the
// entries 1 to 44.  A null entry is skipped.
struct BmfCallbackTable {
  int32_t count;
  BmfHeaderProc header;           // 1  @HalvoMF
  BmfValueProc fillOver;          // 2  @FO
  BmfValueProc mapping;           // 3  @mp
  BmfVoidProc noFill;             // 4  @xF
  BmfColourProc uniformFill;      // 5  @uF
  BmfMonoFillProc monoFill;       // 6  @mbF
  BmfVoidProc noOutline;          // 7  @xO
  BmfColourProc outline;          // 8  @uO
  BmfDashProc dashes;             // 9  @dt (count at most 10)
  BmfValueProc miter;             // 10 @ml
  BmfValueProc join;              // 11 @lj
  BmfValueProc cap;               // 12 @lc
  BmfValueProc width;             // 13 @wd (at least 3)
  BmfRectProc clip;               // 14 @clp
  BmfShapeRectProc rectangle;     // 15 @r
  BmfEllipseProc ellipse;         // 16 @e
  BmfCurveProc curve;             // 17 @c, @C (cusp 1 for @C)
  BmfLineProc line;               // 18 @l, @L (cusp 1 for @L)
  BmfMoveProc move;               // 19 @m
  BmfVoidProc close;              // 20 @cl
  BmfVoidProc paint;              // 21 @p
  BmfBitmapProc bitmap;           // 22 @b1, @b8, @b24
  BmfFontProc font;               // 23 @f
  BmfTextProc text;               // 24 @t
  BmfTextBoxProc textBox;         // 25 @tb
  BmfCharProc character;          // 26 @ch
  BmfVoidProc group;              // 27 @u
  BmfVoidProc groupEnd;           // 28 @U
  BmfVoidProc open;               // 29 "{" written by a generator; readers never call it
  BmfVoidProc closeBrace;         // 30 "}" written by a generator; readers never call it
  BmfValueProc clipReserved;      // 31 @clpr
  BmfVoidProc endOfClip;          // 32 @eoc
  BmfFountainProc fountain;       // 33 @fF
  BmfNameProc layer;              // 34 @lyr
  BmfPenProc pen;                 // 35 @ps
  BmfTextCharsProc textChars;     // 36 @tx
  BmfVectorFillProc vectorFill;   // 37 @vF
  BmfVoidProc vectorFillEnd;      // 38 "}" closing @vF
  BmfPathProc path;               // 39 a whole path
  BmfRectProc textBegin;          // 40 @Ts (never stops the reader)
  BmfVoidProc textEnd;            // 41 @Te (never stops the reader)
  BmfRowsProc rowsBegin;          // 42 start of bitmap rows
  BmfRowProc row;                 // 43 one bitmap row
  BmfRowsProc rowsEnd;            // 44 end of bitmap rows (never stops the reader)
};

// Row length of a bitmap in bytes, each row padded to 4 bytes, in 64 bits
// so that a file's width cannot overflow it: ((width x bits + 31) / 32) x 4.
inline int64_t BmfRowLength(int64_t width, int64_t bits) { return ((width * bits + 31) / 32) * 4; }

// The run-length row codec (bmfrle.cpp).  A control byte c >= 0x80 is a run
// of 1 - (signed c) copies (2 to 129) of the item that follows; below 0x80,
// c + 1 items follow literally.  An item is 3 bytes for bit count 24, else 1.
//
// Decodes the whole source, never writing past capacity, then appends zero
// bytes up to a multiple of 4 (still within capacity); the bytes written.
int32_t RleDecodeRow(int32_t bits, const uint8_t* source, int32_t sourceLength, uint8_t* destination,
                     int32_t capacity);
// Encodes a row: runs of 2 or more items as run packets of at most 128
// items, the rest as literals of at most 128 items.  The destination must
// hold RleEncodedCapacity(sourceLength) bytes; the bytes written.
int32_t RleEncodeRow(int32_t bits, const uint8_t* source, int32_t sourceLength, uint8_t* destination);
// The worst-case size of an encoded row of that many bytes.
inline int32_t RleEncodedCapacity(int32_t sourceLength) { return 2 * sourceLength + 8; }
