// The BMX interchange format: the numbers and layouts that the writer, the
// reader, the tables and the lister share.
//
// A BMX file is a RIFF form ("RIFF" little-endian, "RIFX" big-endian) of
// type "BMX1".  Its first chunk is the 180-byte content header "cont"; all
// else is found through file offsets counted from the form header's first
// byte (-1 none; in the master index 0 none).  Pages and procedures hold
// instruction streams; shared resources live in numbered tables.
//
// Two independent variants per file: byte order (2 little-endian, 4
// big-endian) and coordinate size (2: i16 coordinates in thousandths of an
// inch, fixed field layouts, codes stored negated; 4: i32 coordinates in
// design units, tagged field lists).
#pragma once

#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Chunk numbers.  Readers and writers name chunks by number; BmxChunkTag
// gives the four-character tag.

enum BMX_CHUNK : int32_t {
  BMX_CK_FORM_LE = 10,  // form type "BMX1" (little-endian output)
  BMX_CK_FORM_BE = 11,  // form type "BMX1" (big-endian output)
  BMX_CK_CONT = 50,     // content header
  BMX_CK_INFO = 75,     // list type of the information list
  BMX_CK_IKEY = 76,     // keywords text
  BMX_CK_ICMT = 77,     // comment text
  BMX_CK_IMAG = 101,    // list type of an embedded image or file
  BMX_CK_IMAG_INFO = 102,
  BMX_CK_IMAG_DATA = 103,
  BMX_CK_IMAG_MASK = 104,
  BMX_CK_CCMM = 110,  // colour-profile description record
  BMX_CK_PROC = 200,  // one procedure's instruction stream
  BMX_CK_PCNT = 211,  // (never written or read)
  BMX_CK_PVTR = 212,  // (never written or read)
  BMX_CK_PLNS = 213,  // one lens entry of table 13
  BMX_CK_PAGE = 300,  // one page's instruction stream
  BMX_CK_REF = 600,   // reference family: table n is chunk 600 + n
  BMX_CK_RBMP = 605,
  BMX_CK_RARW = 606,
  BMX_CK_RFNT = 607,
  BMX_CK_RDSK = 608,
  BMX_CK_RLST = 614,
  BMX_CK_ROTL = 615,
  BMX_CK_ROTT = 616,
  BMX_CK_ROTA = 617,
  BMX_CK_RSCR = 618,
  BMX_CK_RPEN = 619,
  BMX_CK_RDOT = 620,
  BMX_CK_RCLR = 621,
  BMX_CK_INDX = 700,  // list type of the index list
  BMX_CK_IXMR = 701,  // master index
  BMX_CK_IXPG = 702,  // page index (table 2)
  BMX_CK_IXPL = 703,  // (reserved)
  BMX_CK_IXPC = 704,  // procedure index (table 4)
  BMX_CK_IXBM = 705,  // (reserved)
  BMX_CK_IXAW = 706,  // (reserved)
  BMX_CK_IXFT = 707,  // (reserved)
  BMX_CK_IXEF = 708,  // embedded-file index (table 8)
  BMX_CK_IXLR = 709,  // layer index of one page
  BMX_CK_IXTL = 800,  // table list
  BMX_CK_DISP = 900,  // thumbnail
  BMX_CK_XTNT = 901,  // extent
};

// A four-character code as RIFF stores it: the first character in the
// lowest byte (the same value as mmioFOURCC).
constexpr uint32_t BmxFourCC(const char* t) {
  return (uint32_t)(uint8_t)t[0] | ((uint32_t)(uint8_t)t[1] << 8) | ((uint32_t)(uint8_t)t[2] << 16) |
         ((uint32_t)(uint8_t)t[3] << 24);
}

// The tag text of a chunk number (four characters, no terminator needed but
// one is present); "err " for a number without a tag.
constexpr const char* BmxChunkTagText(int32_t number) {
  switch (number) {
    case 10: case 11: return "BMX1";
    case 50: return "cont";
    case 75: return "INFO";
    case 76: return "IKEY";
    case 77: return "ICMT";
    case 101: return "imag";
    case 102: return "info";
    case 103: return "data";
    case 104: return "mask";
    case 110: return "ccmm";
    case 200: return "proc";
    case 211: return "pcnt";
    case 212: return "pvtr";
    case 213: return "plns";
    case 300: return "page";
    case 600: return "ref ";
    case 605: return "rbmp";
    case 606: return "rarw";
    case 607: return "rfnt";
    case 608: return "rdsk";
    case 614: return "rlst";
    case 615: return "rotl";
    case 616: return "rott";
    case 617: return "rota";
    case 618: return "rscr";
    case 619: return "rpen";
    case 620: return "rdot";
    case 621: return "rclr";
    case 700: return "indx";
    case 701: return "ixmr";
    case 702: return "ixpg";
    case 703: return "ixpl";
    case 704: return "ixpc";
    case 705: return "ixbm";
    case 706: return "ixaw";
    case 707: return "ixft";
    case 708: return "ixef";
    case 709: return "ixlr";
    case 800: return "ixtl";
    case 900: return "DISP";
    case 901: return "xtnt";
    default: return "err ";
  }
}

// The tag of a chunk number as a four-character code.
constexpr uint32_t BmxChunkTag(int32_t number) { return BmxFourCC(BmxChunkTagText(number)); }

constexpr uint32_t kBmxFourCCRiff = BmxFourCC("RIFF");
constexpr uint32_t kBmxFourCCRifx = BmxFourCC("RIFX");
constexpr uint32_t kBmxFourCCList = BmxFourCC("LIST");

// ---------------------------------------------------------------------------
// The content header "cont": 180 bytes; offsets relative to the chunk data,
// which starts at file offset 20.

constexpr int32_t kBmxContentOffset = 20;  // file offset of the header's data
constexpr int32_t kBmxContentSize = 180;
constexpr int32_t kBmxContentFirstPart = 62;  // bytes checked before the rest is read

enum BMX_CONTENT_FIELD : int32_t {
  BMX_HDR_ID = 0,            // 32 bytes "{Halvo Binary Meta File}"
  BMX_HDR_OS_TAG = 32,       // 16 bytes "Windows 3.1" or "Macintosh"
  BMX_HDR_BYTE_ORDER = 48,   // 4 bytes decimal text "2" or "4"
  BMX_HDR_COORD_SIZE = 52,   // 2 bytes text "2" or "4"
  BMX_HDR_MAJOR = 54,        // 4 bytes text "1" (16-bit) or "2" (32-bit)
  BMX_HDR_MINOR = 58,        // 4 bytes text "0"
  BMX_HDR_UNIT = 62,         // u16 BMX_UNIT
  BMX_HDR_FACTOR = 64,       // double
  BMX_HDR_RESERVED1 = 72,    // u32 0
  BMX_HDR_VALUE = 76,        // u32, the writer's header value
  BMX_HDR_RESERVED2 = 80,    // u32 0
  BMX_HDR_MASTER_INDEX = 84, // u32 offset of "ixmr"
  BMX_HDR_INFO = 88,         // u32 offset of "INFO" or -1
  BMX_HDR_THUMBNAIL = 92,    // u32 offset of "DISP" or -1
  BMX_HDR_BOUNDS = 96,       // four i32, file units
  BMX_HDR_OBJECTS = 112,     // u32 objects recorded
  BMX_HDR_RESERVED3 = 116,   // 64 zero bytes
};

constexpr int32_t kBmxHdrIdSize = 32;
constexpr int32_t kBmxHdrOsTagSize = 16;
constexpr const char kBmxIdText[] = "{Halvo Binary Meta File}";
// The reader compares bytes 1 to 22 of the id with this text.
constexpr const char kBmxIdCore[] = "Halvo Binary Meta File";
constexpr int32_t kBmxIdCoreOffset = 1;
constexpr int32_t kBmxIdCoreLength = 22;
// Fields 84 to 115 are placeholders until the file is closed.
constexpr int32_t kBmxHdrPatchFirst = BMX_HDR_MASTER_INDEX;
constexpr int32_t kBmxHdrPatchSize = 32;

// OS tag codes of the header (and the byte order written beside them).
enum BMX_OS_TAG : int32_t {
  BMX_OS_DEFAULT = 0,  // asked for: written as "Windows 3.1" / "2"
  BMX_OS_UNKNOWN = 1,  // "Unknown": rejected on reading
  BMX_OS_WINDOWS = 2,  // "Windows 3.1", little-endian
  BMX_OS_MAC = 4,      // "Macintosh", big-endian
};

// Unit codes of the header.  Writers use 64 and 35; the reader treats every
// code other than 64 as metres.
enum BMX_UNIT : uint16_t {
  BMX_UNIT_32 = 32,
  BMX_UNIT_33 = 33,
  BMX_UNIT_34 = 34,
  BMX_UNIT_METRES = 35,  // '#'
  BMX_UNIT_INCHES = 64,  // '@'
  BMX_UNIT_128 = 128,
};

constexpr double kBmxFactor16 = 0.001;
constexpr double kBmxFactor32 = 1e-7;
// Design units per file unit of 16-bit files.
constexpr int32_t kBmxScale16 = 254;

// The scale a reader applies to file coordinates: factor x (0.0254 for
// inches) x 10,000,000.
inline double BmxPlayScale(uint16_t unit, double factor) {
  return factor * (unit == BMX_UNIT_INCHES ? 0.0254 : 1.0) * 10000000.0;
}

// ---------------------------------------------------------------------------
// Master index "ixmr": u16 kind (1), u16 slot count (24), u16 n, then n x
// {u16 slot, u32 offset}.

constexpr uint16_t kBmxMasterKind = 1;
constexpr uint16_t kBmxMasterSlots = 24;

enum BMX_MASTER_SLOT : int32_t {
  BMX_SLOT_MASTER = 1,       // the "ixmr" chunk itself
  BMX_SLOT_PAGES = 2,        // "ixpg"
  BMX_SLOT_LAYER_LISTS = 3,  // "ixtl" of the layer indexes
  BMX_SLOT_PROCS = 4,        // "ixpc"
  BMX_SLOT_BITMAPS = 5,      // "ixtl" of table 5
  BMX_SLOT_ARROWS = 6,       // "ixtl" of table 6
  BMX_SLOT_FONTS = 7,        // "ixtl" of table 7
  BMX_SLOT_EMBEDDED = 8,     // "ixef"
  BMX_SLOT_OUTLINES = 15,    // "rotl"
  BMX_SLOT_OUTLINE_ATTRS = 16,
  BMX_SLOT_ARROW_PAIRS = 17,
  BMX_SLOT_SCREENS = 18,
  BMX_SLOT_PENS = 19,
  BMX_SLOT_DASHES = 20,
  BMX_SLOT_COLOURS = 21,
  BMX_SLOT_CCMM = 22,
  BMX_SLOT_EXTENT = 23,
};

// Entry sizes that 32-bit index chunks store before each entry.
constexpr uint16_t kBmxIxpgEntrySize = 16;
constexpr uint16_t kBmxIxpcEntrySize = 8;
constexpr uint16_t kBmxIxefEntrySize = 6;
constexpr uint16_t kBmxIxtlEntrySize = 4;
// "ixlr": the name's length + 8, or 10 for an empty name.
constexpr uint16_t BmxIxlrEntrySize(int32_t nameLength) {
  return (uint16_t)(nameLength > 0 ? nameLength + 8 : 10);
}

// "ccmm": 18 u32 words.
constexpr int32_t kBmxCcmmWords = 18;
// "DISP": the clipboard format word before the packed bitmap.
constexpr uint32_t kBmxThumbnailFormat = 8;

// Flags of BeginPage and BeginLayer.
enum BMX_PAGE_FLAG : uint32_t {
  BMX_PAGE_IMPLICIT = 1,        // opened by the writer itself: no device BeginPage/EndPage
  BMX_PAGE_FLAG_2 = 2,
  BMX_PAGE_FLAG_4 = 4,
  BMX_PAGE_GLOBAL_XF = 8,       // the page transform is a global transform
  BMX_PAGE_MAPPING = 16,        // a mapping mode follows (set by the reader)
};

// ---------------------------------------------------------------------------
// Instructions.  Framing: i16 size (negative: an i32 size follows), i16 code
// (negated in 16-bit files), fields, one zero pad byte when the length so
// far is odd (counted in the size).

enum BMX_INSTR : int32_t {
  BMX_NULL = 0,
  BMX_META = 1,
  BMX_COMMENT = 2,
  BMX_SET_THUMBNAIL = 3,
  BMX_BEGIN_PAGE = 9,
  BMX_END_PAGE = 10,
  BMX_BEGIN_LAYER = 11,
  BMX_END_LAYER = 12,
  BMX_BEGIN_GROUP = 13,
  BMX_END_GROUP = 14,
  BMX_BEGIN_LIST = 15,
  BMX_END_LIST = 16,
  BMX_BEGIN_PROCEDURE = 17,
  BMX_END_SECTION = 18,
  BMX_BEGIN_TEXT_STREAM = 20,
  BMX_END_TEXT_STREAM = 21,
  BMX_BEGIN_EMBEDDED = 22,
  BMX_END_EMBEDDED = 23,
  BMX_DRAW_CHARS = 65,
  BMX_ELLIPSE = 66,
  BMX_POLY_CURVE = 67,
  BMX_RECTANGLE = 68,
  BMX_DRAW_IMAGE = 69,
  BMX_BEGIN_TEXT_OBJECT = 70,
  BMX_END_TEXT_OBJECT = 71,
  BMX_BEGIN_TEXT_GROUP = 72,
  BMX_END_TEXT_GROUP = 73,
  BMX_SET_TEXT_STYLE = 74,
  BMX_SET_CHAR_STYLE = 85,
  BMX_SIMPLE_WIDE_TEXT = 86,
  BMX_ADD_CLIPPING_REGION = 88,
  BMX_REMOVE_LAST_CLIPPING_REGION = 89,
  BMX_CLEAR_CLIPPING = 90,
  BMX_PUSH_MAPPING_MODE = 91,
  BMX_POP_MAPPING_MODE = 92,
  BMX_SET_GLOBAL_TRANSFO = 93,
  BMX_ADD_GLOBAL_TRANSFO = 94,
  BMX_RESTORE_LAST_GLOBAL_TRANSFO = 95,
  BMX_TEXT_FRAME = 98,
  BMX_BEGIN_PARAGRAPH = 99,
  BMX_END_PARAGRAPH = 100,
  BMX_CHAR_INFO = 101,
  BMX_CHARACTERS = 102,
  BMX_PUSH_TINT = 103,
  BMX_POP_TINT = 104,
  BMX_JUMP_RELATIVE = 110,
  BMX_JUMP_ABSOLUTE = 111,
};

// The code as a file of the given coordinate size stores it (16-bit files
// negate every code: BeginPage is -9, 0xFFF7).
constexpr int16_t BmxStoredCode(int32_t instr, int32_t coordSize) {
  return (int16_t)(coordSize == 2 ? -instr : instr);
}

// Instruction header sizes: short form i16 size + i16 code; long form
// i16 -1, i32 size, i16 code.
constexpr int32_t kBmxShortHeader = 4;
constexpr int32_t kBmxLongHeader = 8;
constexpr int32_t kBmxMaxShortInstr = 32767;
// PolyCurve switches to the long header above these node counts.
constexpr int32_t kBmxPolyCurveShortMax16 = 5984;
constexpr int32_t kBmxPolyCurveShortMax32 = 3324;

// Tagged fields of 32-bit files: byte tag, u16 size from the tag byte, data;
// tag 255 (one byte) ends a list.
constexpr uint8_t kBmxTagEnd = 255;
constexpr int32_t kBmxTagHeader = 3;

// Style flags (BmxStyle's leading byte).
enum BMX_STYLE_FLAG : uint8_t {
  BMX_STYLE_FILL = 1,
  BMX_STYLE_OUTLINE = 2,
  BMX_STYLE_LENS = 4,
  BMX_STYLE_RESERVED = 8,  // not supported: 353
  BMX_STYLE_CONTENTS = 16,
};

// Transform kinds of BmxTransform.
enum BMX_XF_KIND : uint16_t {
  BMX_XF_IDENTITY = 1,
  BMX_XF_FULL = 2,
};

// Stored lens kinds (the reader maps 1, 2, 5, 6 to UDX 1, 2, 3, 4; the
// writer stores UDX kinds 5, 6, 7, which have no effect, as 0, 3, 4).
enum BMX_LENS_KIND : uint8_t {
  BMX_LENS_NONE0 = 0,
  BMX_LENS_COLOUR = 1,
  BMX_LENS_MAGNIFY = 2,
  BMX_LENS_NONE3 = 3,
  BMX_LENS_NONE4 = 4,
  BMX_LENS_FISHEYE = 5,
  BMX_LENS_WIREFRAME = 6,
};

// Reference kinds of "rlst" lists (BmxReference::kind).
enum BMX_REF_KIND : int16_t {
  BMX_REF_RUN = 1,        // u32 file offset of an instruction run
  BMX_REF_PROCEDURE = 2,  // u16 entry number of a procedure table
  BMX_REF_RUN3 = 3,       // u32 file offset of an instruction run
};

// Clipboard-format word of a thumbnail and the largest counts the records
// hold.
constexpr int32_t kBmxMaxFountainStops = 101;
constexpr int32_t kBmxMaxPsParams = 5;
constexpr int32_t kBmxMaxTextureGroups = 12;
constexpr int32_t kBmxMaxTabs = 64;
constexpr int32_t kBmxMaxFrameColumns = 8;
constexpr int32_t kBmxMaxDashes = 10;
constexpr int32_t kBmxPsNameKeep = 149;
constexpr int32_t kBmxFontNameKeep = 32;

// ---------------------------------------------------------------------------
// Table numbers of BmxTableSet.

enum BMX_TABLE : int32_t {
  BMX_TBL_PAGES = 2,           // BmxProcTable, "ixpg"
  BMX_TBL_LAYER_LISTS = 3,     // master-index slot only
  BMX_TBL_PROCS = 4,           // tables 11, 12, 13 seen as one, "ixpc"
  BMX_TBL_BITMAPS = 5,         // one "imag" per entry
  BMX_TBL_ARROWS = 6,          // in "rarw"
  BMX_TBL_FONTS = 7,           // in "rfnt"
  BMX_TBL_EMBEDDED = 8,        // one "imag" per entry, "ixef"
  BMX_TBL_ITEMS = 9,           // layers of a table-2 entry, "ixlr"
  BMX_TBL_PAGE_END = 10,       // end offsets of table-2 entries
  BMX_TBL_CONTENTS_PROCS = 11, // "proc"
  BMX_TBL_PATTERN_PROCS = 12,  // "proc"
  BMX_TBL_LENSES = 13,         // "plns"
  BMX_TBL_REF_LISTS = 14,      // "rlst"
  BMX_TBL_OUTLINES = 15,       // "rotl"
  BMX_TBL_OUTLINE_ATTRS = 16,  // "rott"
  BMX_TBL_ARROW_PAIRS = 17,    // "rota"
  BMX_TBL_SCREENS = 18,        // "rscr"
  BMX_TBL_PENS = 19,           // "rpen"
  BMX_TBL_DASHES = 20,         // "rdot"
  BMX_TBL_COLOURS = 21,        // "rclr"
};

// The chunk number of a reference table.
constexpr int32_t BmxRefChunk(int32_t table) { return BMX_CK_REF + table; }

// Image-file formats of embedded items (table-8 kinds are these plus one).
enum BMX_IMAGE_FORMAT : int32_t {
  BMX_IMG_UNKNOWN = -1,
  BMX_IMG_OTHER = 0,
  BMX_IMG_BM = 8,   // Windows bitmap file "BM"
  BMX_IMG_RI = 16,  // raster bitmap stream "RI"
  BMX_IMG_PM = 32,  // PixMap form "PM"
};

enum BMX_ITEM_KIND : int32_t {
  BMX_KIND_OTHER = 0,
  BMX_KIND_BM = 9,
  BMX_KIND_RI = 17,
  BMX_KIND_PM = 33,
};

// ---------------------------------------------------------------------------
// Byte order of a file.

enum BMX_BYTE_ORDER : int32_t {
  BMX_LITTLE_ENDIAN = 2,
  BMX_BIG_ENDIAN = 4,
};

constexpr bool BmxIsBigEndianTag(int32_t osTag) { return osTag == BMX_OS_MAC; }
