// The receiving devices of the import bridge.  During an import the filter
// manager plays the source file into a device that the application hands
// it: a BridgeDevice with 53 numbered operations ("slots").  The two kinds
// made here receive vector artwork (ArtworkDevice, which turns paths into
// the bridge's move / line / curve callbacks) and pictures (PictureDevice,
// which keeps the received bitmap as the bridge's received picture).
//
// The filter manager reaches a device through its adapter table of plain
// entry points (the device first); each entry forwards to one slot.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// The suite's design units per point: coordinates of a path record are
// design units; x · 72 / 253900, cut toward zero, gives whole points.
enum : int32_t { kBrgDesignUnitsPerInch = 253900, kBrgPointsPerInch = 72 };

// Node kinds: the top two bits of a node's type byte.
enum : int32_t { kBrgNodeMove = 0, kBrgNodeLine = 1, kBrgNodeCurve = 2, kBrgNodeControl = 3 };
// Ends of a closed figure carry this bit in their type byte.
enum : uint8_t { kBrgNodeEndpoint = 0x08 };

// Device modes, copied from the bridge when a device is made.
enum : int32_t { kBrgModeVector = 1, kBrgModePicture = 2 };

// Slot 4: begin a layer.
struct BrgLayerRecord {
  int32_t kind;
  int32_t layer;
};

// Slot 26: one path in design units.
struct BrgPathRecord {
  int32_t count;         // nodes
  const POINT* points;   // count points
  const uint8_t* types;  // count node type bytes
  RECT bounds;
};

// A received bitmap (the raster engine's record, in memory).  Types: 5 is
// 8-bit grey, 6 one bit, 9 four-bit grey; others carry their own table.
struct BrgBitmapRecord {
  int32_t type;
  int32_t width, height;
  int16_t planes, bitCount;
  int32_t imageSize;                // bytes of pixels
  int32_t xResolution, yResolution;  // dots per 1000 metres
  int32_t colourCount;              // entries of colourTable (3 bytes each)
  const uint8_t* colourTable;       // null: none
  const uint8_t* pixels;
};

// Slot 23 and 28: a picture handed over (by temporary entry or as an image).
// An image drawn by the bridge (an export) also carries its placement, in
// design units centred on 0 under a unit matrix, and the draw mode.
struct BrgPictureRecord {
  const BrgBitmapRecord* bitmap;  // null: no image
  RECT place = {0, 0, 0, 0};
  int32_t drawMode = 0;
};

// Move-to, line-to and curve-to receive whole points as floats; the picture
// callback the bitmap record and a flag (1 from a temporary entry).  Each
// answers 0, or a non-zero status that ends the playback.
typedef int32_t (*BrgMoveProc)(int32_t node, float x, float y);
typedef int32_t (*BrgLineProc)(int32_t node, float x, float y);
typedef int32_t (*BrgCurveProc)(int32_t node, float x1, float y1, float x2, float y2, float x3, float y3);
typedef int32_t (*BrgPictureProc)(const BrgBitmapRecord* bitmap, int32_t flag);

struct BrgCallbacks {
  BrgMoveProc moveTo;
  BrgLineProc lineTo;
  BrgCurveProc curveTo;
  BrgPictureProc picture;
};

enum : int32_t { kBrgSlotCount = 53, kBrgEntryCount = 56 };


class BridgeDevice;

// The adapter table: the device's own address, then the plain entry point
// through which the filter manager makes every call (entry number, the
// packed record, two values).
struct BrgDeviceTable {
  BridgeDevice* device;
  int32_t (*call)(BridgeDevice* device, int32_t entry, const void* record, int32_t a, int32_t b);
};

class BridgeDevice {
 public:
  explicit BridgeDevice(int32_t mode);
  virtual ~BridgeDevice();

  // Slot dispatch: every slot answers 0 unless a class gives it meaning.
  // The named ones below are the slots this system uses.
  virtual int32_t Slot(int32_t slot, const void* record);

  virtual int32_t BeginDocument(const void* record);  // slot 0
  virtual int32_t EndDocument();                      // slot 1
  virtual int32_t BeginPage(const void* record);      // slot 2
  virtual int32_t EndPage();                          // slot 3
  virtual int32_t BeginLayer(const BrgLayerRecord* record);  // slot 4
  virtual int32_t EndLayer();                         // slot 5
  virtual int32_t ReleaseTempPicture(const BrgPictureRecord* record);  // slot 7
  virtual int32_t TempPicture(const BrgPictureRecord* record);         // slot 23
  virtual int32_t DrawPath(const BrgPathRecord* record);               // slot 26
  virtual int32_t DrawImage(const BrgPictureRecord* record);           // slot 28
  virtual int32_t Capability(int32_t kind, int32_t value);             // slot 43

  // The combined slots 44-52, written in terms of the ones above.
  int32_t CapabilityPair(int32_t first, int32_t second);  // 44: slot 43 with kind 0
  int32_t Slot45() { return 1; }
  int32_t BeginDefaultPage();        // 46
  int32_t EndDefaultPage();          // 47
  int32_t BeginLayerNumber(int32_t layer);  // 48
  int32_t EndLayerNumber();          // 49
  int32_t BeginDefaultLayer();       // 50
  int32_t EndDefaultLayer();         // 51
  int32_t Echo(int32_t value) { return value; }  // 52

  int32_t mode() const { return mode_; }
  // The adapter table handed to the filter manager.
  const BrgDeviceTable* EntryTable() const { return &table_; }

 protected:
  int32_t mode_;
  POINT controls_[2] = {};  // stored curve control points
  int32_t controlCount_ = 0;

 private:
  BrgDeviceTable table_;
};

class ArtworkDevice : public BridgeDevice {
 public:
  ArtworkDevice(int32_t mode, const BrgCallbacks* callbacks);
  int32_t Slot(int32_t slot, const void* record) override;
  int32_t TempPicture(const BrgPictureRecord* record) override;
  int32_t DrawPath(const BrgPathRecord* record) override;
  int32_t DrawImage(const BrgPictureRecord* record) override;
  int32_t Capability(int32_t kind, int32_t value) override;

 private:
  BrgCallbacks callbacks_;
};

class PictureDevice : public BridgeDevice {
 public:
  explicit PictureDevice(int32_t mode);
  int32_t Slot(int32_t slot, const void* record) override;
  int32_t TempPicture(const BrgPictureRecord* record) override;
  int32_t DrawImage(const BrgPictureRecord* record) override;
  int32_t Capability(int32_t kind, int32_t value) override;
};

// Design units to whole points, cut toward zero.
int32_t BrgDesignToPoints(int32_t v);

// The plain entry points of the adapter table (entries 0-55).  `entry` names
// the entry; the device is first, the values follow.  Entries whose record
// layout is the filter manager's own and is not used here answer 0.
int32_t BrgDeviceEntry(BridgeDevice* device, int32_t entry, const void* record, int32_t a, int32_t b);
