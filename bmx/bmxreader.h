// The BMX reader: plays a BMX file into a device (the whole file, one page
// or one named layer) through a small set of plain entry points working on
// a BmxReader handle.
//
// Results are UDX_RESULT numbers: 100 for a bad handle, 350 for an
// unreadable file, 50 when a poll callback asked to stop, 258 when 512
// instructions of one play failed or were unknown.  A damaged file plays as
// far as it can: a read failure ends a play with 0.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxstream.h"

struct BmxReader;

// The progress block: called with a pointer to it between instructions,
// non-zero stops the play.
struct BmxProgressBlock {
  int32_t (*progress)(BmxProgressBlock* block);
  void* context;
  int32_t depth;     // procedure nesting
  int32_t done;      // instructions handled
  int32_t expected;  // instructions expected (the header's object count)
};

struct BmxReaderOptions {
  uint32_t reserved;       // ignored
  uint32_t fontResolution; // 0 lets the font resolution ask the user
  uint32_t fontArgument;
  uintptr_t sourceKey;     // given to BeginSource before each page
  BmxProgressBlock progress;
};

// A reader on the stream's BMX data (the form header at the stream's
// current position), or null when the header is invalid or the tables
// cannot be read.
BmxReader* BmxReaderCreate(ByteStream* stream, const BmxReaderOptions* options);
BmxReader* BmxReaderOpen(ByteStream* stream);
void BmxReaderClose(BmxReader* reader);
int32_t BmxReaderIsValid(BmxReader* reader);

// The abort poll: non-zero stops a play with 50.  100 for a bad handle.
int32_t BmxReaderSetPoll(BmxReader* reader, int32_t (*poll)());

int32_t BmxReaderPlay(BmxReader* reader, UdxDevice* device);
int32_t BmxReaderPlayPage(BmxReader* reader, int32_t page, UdxDevice* device);
int32_t BmxReaderPlayLayer(BmxReader* reader, int32_t page, const char* name, UdxDevice* device);

// -1 for a bad handle.
int32_t BmxReaderGetPageCount(BmxReader* reader);
int32_t BmxReaderGetLayerCount(BmxReader* reader, int32_t page);
// Copies the layer's name with its zero into the buffer of size bytes
// (cut to fit), or into a new block (new[]) when the buffer is null; the
// buffer unchanged when the layer does not exist; null for a bad handle or
// an unreadable index.
char* BmxReaderGetLayerName(BmxReader* reader, int32_t page, int32_t layer, char* buffer, int32_t size);

// The bounds of page n (0: of the file) in design units.
int32_t BmxReaderGetPageBounds(BmxReader* reader, int32_t page, RECT* bounds);
// The "xtnt" rectangle in design units, or the file's bounds.
int32_t BmxReaderGetExtent(BmxReader* reader, RECT* extent);
// A copy of the thumbnail's packed bitmap (new[]) and its size, or null.
uint8_t* BmxReaderGetThumbnail(BmxReader* reader, int32_t page, int32_t* size);

// Plays one object by the lister's row kind at its offset: 73 a page
// (value: the page number), 74 until EndLayer, 75 until EndTextObject, 76
// until EndTextGroup, 90 until DrawImage, 92 until Ellipse, 99 until
// PolyCurve, 100 until Rectangle; other kinds play nothing (0).  100 for a
// bad handle.
struct BmxPlayReference {
  int32_t offset;
  int32_t value;
  int32_t kind;
};
int32_t BmxReaderPlayReference(BmxReader* reader, const BmxPlayReference* reference, UdxDevice* device);

// The 12-byte form header at the stream's position: the form size as
// stored when the form type is "BPXL", byte-swapped otherwise; -1 on a
// short read or when a reader is given.
int32_t BmxGetRiffSize(BmxReader* reader, ByteStream* stream);

// What the record lister reads of an open reader.
class BmxInputStream;
class BmxParser;
struct BmxReadTables;
struct BmxReaderView {
  BmxInputStream* in;
  BmxParser* parser;
  BmxReadTables* tables;
  int32_t byteOrder, coordSize;
  uint16_t unit;
  double factor;
  int16_t major, minor;
  const uint8_t* text;    // the header's first 62 bytes
  const uint32_t* words;  // the u32 fields at header offsets 72 to 92
  RECT bounds;            // in design units
  uint32_t objects;
  const uint32_t* slots;  // master index: offset by slot number
  int32_t slotCount;
};
BOOL BmxReaderGetView(BmxReader* reader, BmxReaderView* view);

// Draws page `page` of the BMX file a temporary entry holds onto the
// device, the file's bounding box (or, in the second form, its extent)
// mapped onto the rectangle: the temporary entry is the reader's source
// key.  0 or the play's result; 100 when an argument is missing or the
// file cannot be opened.
int32_t BmxDrawBlockOnDevice(uint32_t file, int32_t page, const RECT* rect, UdxDevice* device);
int32_t BmxDrawBlockExtentOnDevice(uint32_t file, int32_t page, const RECT* rect, UdxDevice* device);

// Connects the device layer's DrawEmbedded to this reader.  Called by the
// program's start-up.
void BmxReaderStartup();
