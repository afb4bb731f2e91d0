// The text-metafile reader: tokenises BMF text from an mmio stream and
// calls a BmfCallbackTable record by record.  Shared by the player and the
// bounds pass.
//
// One reader at a time: the last pattern block and the drawn flag are
// process-wide (a nested read, the bounds pass started from the header,
// keeps the outer read's pattern block).
#pragma once

#include <cstdint>

#include "platform/mmio/mmio.h"
#include "players/bmfformat.h"

// The progress callback: code kBmfProgressCode with a pointer to the
// percentage of the stream read; 0 stops the read with result 1.  The
// reader calls it only when the percentage changes.
typedef int32_t (*BmfProgressProc)(int32_t code, const int32_t* value);
constexpr int32_t kBmfProgressCode = 8192;

// Token codes besides the keyword indexes 0 to 40.
enum : int32_t {
  BMF_TOKEN_GROUP_CLOSE = 41,     // "}"
  BMF_TOKEN_GROUP_OPEN = 42,      // "{"
  BMF_TOKEN_UNKNOWN = 10000,      // a keyword not in the table
  BMF_TOKEN_END = -1,
};

// Reads a whole document from the stream's position: the header (entry 1),
// then every record.  0, 1 when nothing reached a drawing entry (or
// progress stopped it), or a BMF_RESULT.  The stream is put back where it
// was.
uint16_t BmfReadFile(HMMIO stream, const BmfCallbackTable* table, BmfProgressProc progress, BmfUser user);
// Reads the records after the header up to the end or the outermost "}";
// size is the stream's size for the progress.  BmfParseDrew tells whether
// a drawing record reached an entry.  The stream is put back where it was.
uint16_t BmfParse(HMMIO stream, const BmfCallbackTable* table, BmfProgressProc progress, LONG size,
                  BmfUser user);
bool BmfParseDrew();
// Reads the header from the stream's position (skipping "{" tokens) and
// leaves the stream after it; when the extent is unknown (x-min equal to
// x-max) and an entry is given, the bounds pass computes it.  0, 101 or the
// entry's result.
uint16_t BmfReadHeader(BmfHeaderProc header, HMMIO stream, BmfUser user);

// Corners P1 to P4 of a @tb: usable when P1 != P2, P3 != P4, P1 != P3 and
// P2 != P4.
bool BmfCheckTextBox(const POINT* corners);

// A path collected by the reader (path mode): points and node bytes in
// movable, zero-filled blocks growing by 200 nodes.
struct BmfPathAccumulator {
  HGLOBAL pointsBlock;
  POINT* points;
  HGLOBAL nodesBlock;
  uint8_t* nodes;
  int32_t count;
  int32_t capacity;
};
// Adds the points of record code (a @c/@C adds three, @l/@L/@m one); 0, or
// 107 when the blocks cannot grow (the old blocks and their nodes are kept).
uint16_t BmfPathAdd(BmfPathAccumulator* path, const POINT* points, int32_t code);
// Closes the last subpath: a line back to its start when the last point
// differs, then 0x08 on both ends and 0x04 off the start.  Nothing without
// a move-to followed by at least two nodes.  0 or the result of BmfPathAdd.
uint16_t BmfPathClose(BmfPathAccumulator* path);
void BmfPathFree(BmfPathAccumulator* path);
