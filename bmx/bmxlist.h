// The BMX record lister: shows a file as a tree of rows for an inspection
// tool, one level per call.  Rows carry a numeric kind (BMX_ROW_KIND) that
// the caller turns into a label of its own, and up to eight values, either
// formatted texts or label numbers ("codes").  The first three words of a
// row header are the reference a player takes to play what the row shows.
#pragma once

#include <cstdint>

#include "bmx/bmxreader.h"
#include "platform/base/windef.h"

// The row kinds this lister produces.
enum BMX_ROW_KIND : int32_t {
  BMX_ROW_FILE_LE = 0,
  BMX_ROW_FILE_BE = 1,
  BMX_ROW_HEADER = 2,
  BMX_ROW_INDEX_LIST = 4,
  BMX_ROW_INFO_LIST = 6,
  BMX_ROW_EXTENT = 7,
  BMX_ROW_CCMM = 8,
  BMX_ROW_THUMBNAIL = 9,
  BMX_ROW_PROCEDURE = 10,
  BMX_ROW_LENS_ENTRY = 11,
  BMX_ROW_PROCEDURE_NESTED = 13,
  BMX_ROW_IMAGE = 14,  // an "imag" list at the row's offset
  BMX_ROW_ARROWHEADS = 15,
  BMX_ROW_FONTS = 16,
  BMX_ROW_TABLE15 = 22,  // 22 to 28: the chunks of tables 15 to 21
  // 29 to 37: the index chunks (29, 30, 37 the table lists of tables 6,
  // 5, 7; 31 "ixef"; 32 a page's "ixlr"; 33 "ixpg"; 34 "ixpc"; 35 "ixmr";
  // 36 the table list of the layer indexes)
  BMX_ROW_PAGE = 73,
  BMX_ROW_BLOCK_LAYER = 74,
  BMX_ROW_BLOCK_TEXT_OBJECT = 75,
  BMX_ROW_BLOCK_TEXT_GROUP = 76,
  BMX_ROW_BLOCK_TEXT_STREAM = 77,
  BMX_ROW_BLOCK_GROUP = 78,
  BMX_ROW_BLOCK_PARAGRAPH = 79,
  BMX_ROW_UNKNOWN_INSTRUCTION = 80,
  BMX_ROW_BEGIN_GROUP = 82,
  BMX_ROW_BEGIN_LAYER = 83,
  BMX_ROW_BEGIN_PAGE = 84,
  BMX_ROW_ELLIPSE = 92,
  BMX_ROW_POLY_CURVE = 99,
  BMX_ROW_RECTANGLE = 100,
  BMX_ROW_JUMP_ABSOLUTE = 120,
  BMX_ROW_PAGE_REFS = 422,
  BMX_ROW_LAYER_REFS = 423,
  BMX_ROW_PROC_REFS = 424,
};

struct BmxListRow {
  int32_t offset;    // file offset of what the row shows
  int32_t index;     // page, entry or item number; 0 for most rows
  int32_t kind;      // BMX_ROW_KIND
  int32_t codeSign;  // instruction rows: 1 when the code is stored negated
  RECT bounds;       // drawing instructions and pages
};

constexpr int32_t kBmxListTextSize = 52;

struct BmxListFields {
  int32_t mode;  // 0 texts, 1 codes
  int32_t codes[8];
  int32_t count;
  char* texts[8];  // six buffers of kBmxListTextSize characters
  int32_t expandable;
  int32_t group;
  int32_t hasBounds;
  int32_t link;  // file offset a value refers to, -1 none
  int32_t spare;
};

// (user value, position: 2 root, 1 first child, 0 later children, row,
// values) -> the user value passed with the next row of the same level.
typedef uintptr_t (*BmxListCallback)(uintptr_t user, int32_t position, const BmxListRow* row,
                                     const BmxListFields* values);

// Without a parent: the root row.  With one: that row's children.  0, or
// 350 when a chunk or record cannot be read or the kind has no expansion
// (rows already handed over stay).
int32_t BmxListRecords(BmxReader* reader, const BmxListRow* parent, uintptr_t user, BmxListCallback callback);
// The reader's entry: 100 for a bad handle.
int32_t BmxReaderList(BmxReader* reader, const BmxListRow* parent, uintptr_t user, BmxListCallback callback);

// A value in millionths as the lister shows it: sign, whole part and six
// fraction digits ("-1.500000", "1.000005", "-0.500000").
void BmxListFormatFixed(int32_t value, char* out, int32_t size);
