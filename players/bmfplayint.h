// The text-metafile player's state, shared by its entries (bmfplay.cpp)
// and its text entries (bmfplaytext.cpp).
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "gdiutils/gduparams.h"
#include "players/bmfformat.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxstream.h"

class UdxDeviceHandle;
struct ImageObject;
struct RasterImage;

// One @vF group: the BMX recording of its records and the VECTOR fill it
// makes.  The block's own handle is the fill's pattern key.
struct BmfVectorRecording {
  HmHandle self;
  ByteStream stream;
  bool complete;
  bool streamOpen;
  UdxDeviceHandle* previous;  // the target before the group
  UdxDeviceHandle* recorder;  // the type-9 device while the group is open
  FillRecord fill;
  BmfVectorRecording* next;
};

struct BmfPlayerState {
  BmfCallbackTable table;  // first, so that a plug-in may use the state as its table
  HmHandle self;
  UdxDeviceHandle* device;
  OutlineRecord outline;
  FillRecord fill;
  HmHandle fillBitmap;  // the DIB of a MONOBITMAP1 fill, owned
  RECT extent;          // left, top, right, bottom, y up
  int32_t clip[4];      // left, top, right, bottom in file units; all non-zero to clip
  int32_t face;
  uint32_t styleWord;
  XfMatrix transform;
  float xScale, yScale;
  // Path buffers of entries 17 to 21.
  HmHandle pointsBlock, nodesBlock;
  POINT* points;
  uint8_t* nodes;
  int32_t count, capacity;
  // The open bitmap of entries 22 and 42 to 44.
  RECT bitmapRect;
  int32_t bitmapWidth, bitmapHeight, bitmapBits, rowsWritten, rowLength;
  ImageObject* image;
  RasterImage* raster;
  HmHandle rowBlock;
  uint8_t* row;
  // Vector fills.
  UdxProcedurePlayer player;
  UdxProcedurePlayer previousPlayer;
  bool playerSet;
  BmfVectorRecording* recordings;
  int32_t openRecordings, recordingCount;
  bool layerOpen;
  bool scaling;
  double factor;
  // Extents-only mode.
  bool extentsOnly;
  RECT box;
  bool headerSeen, mappingSeen;
};

// The state an entry works on: its user data, or the global player.
BmfPlayerState* BmfStateOf(BmfUser user);
// A coordinate, size or width: times the factor when scaling is on (cut
// towards zero), without the conversion to drawing units.
int32_t BmfScaled(const BmfPlayerState* state, int32_t value);
// The same converted to drawing units (x 254), held to 32 bits.
int32_t BmfToDrawing(const BmfPlayerState* state, int32_t value);
// Angles in tenths of a degree to millionths, held to 32 bits.
int32_t BmfAngle(int32_t tenths);
// The style of every drawing call: the current fill and outline.
UdxStyle BmfStyleOf(BmfPlayerState* state);

// Text entries.
uint16_t BmfPlayFont(const char* face, int32_t reserved, int32_t weight, int32_t italic, BmfUser user);
uint16_t BmfPlayText(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t alignment, int32_t v1, int32_t v2,
                     int32_t v3, const char* text, BmfUser user);
uint16_t BmfPlayTextBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4,
                        int32_t y4, const char* text, BmfUser user);
uint16_t BmfPlayChar(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t code, BmfUser user);
uint16_t BmfPlayTextChars(int32_t size, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                          const int32_t* angles, const POINT* positions, BmfUser user);
