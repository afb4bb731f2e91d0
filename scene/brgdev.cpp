#include "scene/brgdev.h"

#include "scene/bridge.h"

namespace {

int32_t CallEntry(BridgeDevice* device, int32_t entry, const void* record, int32_t a, int32_t b) {
  return BrgDeviceEntry(device, entry, record, a, b);
}

}  // namespace

int32_t BrgDesignToPoints(int32_t v) {
  // 64-bit product: design units reach far beyond what 32 bits hold times 72.
  return (int32_t)((int64_t)v * kBrgPointsPerInch / kBrgDesignUnitsPerInch);
}

// --- The base class -------------------------------------------------------------

BridgeDevice::BridgeDevice(int32_t mode) : mode_(mode) {
  table_.device = this;
  table_.call = CallEntry;
}

BridgeDevice::~BridgeDevice() {
  // The filter manager may still hold the table: leave it pointing nowhere.
  table_.device = nullptr;
  table_.call = nullptr;
}

int32_t BridgeDevice::Slot(int32_t slot, const void* record) {
  switch (slot) {
    case 0: return BeginDocument(record);
    case 1: return EndDocument();
    case 2: return BeginPage(record);
    case 3: return EndPage();
    case 4: return BeginLayer((const BrgLayerRecord*)record);
    case 5: return EndLayer();
    case 7: return ReleaseTempPicture((const BrgPictureRecord*)record);
    case 23: return TempPicture((const BrgPictureRecord*)record);
    case 26: return DrawPath((const BrgPathRecord*)record);
    case 28: return DrawImage((const BrgPictureRecord*)record);
    case 45: return Slot45();
    case 46: return BeginDefaultPage();
    case 47: return EndDefaultPage();
    case 49: case 51: return EndLayer();
    case 50: return BeginDefaultLayer();
    default: return 0;
  }
}

int32_t BridgeDevice::BeginDocument(const void*) { return 0; }
int32_t BridgeDevice::EndDocument() { return 0; }
int32_t BridgeDevice::BeginPage(const void*) { return 0; }
int32_t BridgeDevice::EndPage() { return 0; }
int32_t BridgeDevice::BeginLayer(const BrgLayerRecord*) { return 0; }
int32_t BridgeDevice::EndLayer() { return 0; }
int32_t BridgeDevice::ReleaseTempPicture(const BrgPictureRecord*) { return 0; }
int32_t BridgeDevice::TempPicture(const BrgPictureRecord*) { return 0; }
int32_t BridgeDevice::DrawPath(const BrgPathRecord*) { return 0; }
int32_t BridgeDevice::DrawImage(const BrgPictureRecord*) { return 0; }
int32_t BridgeDevice::Capability(int32_t, int32_t) { return 0; }

int32_t BridgeDevice::CapabilityPair(int32_t first, int32_t) { return Capability(0, first); }

int32_t BridgeDevice::BeginDefaultPage() {
  // The document record the filters expect by default, then a page whose
  // first and tenth words are 1.
  static const int32_t kDocument[8] = {601, 0, 1, 1, 1, 0, 0, 0};
  static const int32_t kPage[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  BeginDocument(kDocument);
  return BeginPage(kPage);
}

int32_t BridgeDevice::EndDefaultPage() {
  EndPage();
  return EndDocument();
}

int32_t BridgeDevice::BeginLayerNumber(int32_t layer) {
  BrgLayerRecord r = {1, layer};
  return BeginLayer(&r);
}

int32_t BridgeDevice::EndLayerNumber() { return EndLayer(); }

int32_t BridgeDevice::BeginDefaultLayer() {
  BrgLayerRecord r = {1, 0};
  return BeginLayer(&r);
}

int32_t BridgeDevice::EndDefaultLayer() { return EndLayer(); }

// --- Capabilities -------------------------------------------------------------------

namespace {

// Kind 0 asks whether an operation is drawn by the device itself; kind 6
// is always answered yes.
int32_t CapabilityAnswer(int32_t kind, int32_t value) {
  if (kind == 6) return 1;
  if (kind != 0) return 0;
  switch (value) {
    case 5: case 7: case 8: case 10: case 15: case 18: return 1;
    default: return 0;
  }
}

}  // namespace

// --- Artwork ------------------------------------------------------------------------

ArtworkDevice::ArtworkDevice(int32_t mode, const BrgCallbacks* callbacks) : BridgeDevice(mode) {
  callbacks_ = callbacks ? *callbacks : BrgCallbacks{};
}

int32_t ArtworkDevice::Slot(int32_t slot, const void* record) {
  // Slots 24, 25 and 35-41 are accepted as the base class accepts them.
  return BridgeDevice::Slot(slot, record);
}

int32_t ArtworkDevice::TempPicture(const BrgPictureRecord* record) {
  if (mode_ == kBrgModeVector) return 0;
  if (!record || !record->bitmap || !callbacks_.picture) return 0;
  return callbacks_.picture(record->bitmap, 1) ? 1 : 0;
}

int32_t ArtworkDevice::DrawImage(const BrgPictureRecord* record) {
  if (mode_ == kBrgModeVector) return 0;
  if (!record || !record->bitmap || !callbacks_.picture) return 0;
  callbacks_.picture(record->bitmap, 0);
  return 0;
}

int32_t ArtworkDevice::DrawPath(const BrgPathRecord* record) {
  if (mode_ == kBrgModePicture) return 0;
  // The record comes from a filter: an odd count or missing arrays play
  // nothing.
  if (!record || record->count <= 0 || !record->points || !record->types) return 0;
  POINT last = {0, 0};
  for (int32_t i = 0; i < record->count; ++i) {
    POINT p = {BrgDesignToPoints(record->points[i].x), BrgDesignToPoints(record->points[i].y)};
    int32_t node = record->types[i] >> 6;
    int32_t status = 0;
    switch (node) {
      case kBrgNodeMove:
        if (callbacks_.moveTo) status = callbacks_.moveTo(node, (float)p.x, (float)p.y);
        controlCount_ = 0;
        break;
      case kBrgNodeLine:
        if (callbacks_.lineTo) status = callbacks_.lineTo(node, (float)p.x, (float)p.y);
        controlCount_ = 0;
        break;
      case kBrgNodeControl:
        // A third control point before a curve end drops the oldest.
        if (controlCount_ == 2) {
          controls_[0] = controls_[1];
          controlCount_ = 1;
        }
        controls_[controlCount_++] = p;
        break;
      case kBrgNodeCurve: {
        // A curve end with fewer than two control points before it takes
        // the missing ones from its ends, so it still arrives as one curve.
        POINT c1 = controlCount_ > 0 ? controls_[0] : last;
        POINT c2 = controlCount_ > 1 ? controls_[1] : p;
        if (callbacks_.curveTo)
          status = callbacks_.curveTo(node, (float)c1.x, (float)c1.y, (float)c2.x, (float)c2.y, (float)p.x,
                                      (float)p.y);
        controlCount_ = 0;
        break;
      }
    }
    if (node != kBrgNodeControl) last = p;
    // A callback that cannot store the point stops the playback.
    if (status != 0) return status;
  }
  return 0;
}

int32_t ArtworkDevice::Capability(int32_t kind, int32_t value) { return CapabilityAnswer(kind, value); }

// --- Pictures -----------------------------------------------------------------------

PictureDevice::PictureDevice(int32_t mode) : BridgeDevice(mode) {}

int32_t PictureDevice::Slot(int32_t slot, const void* record) {
  // A picture device draws no paths.
  if (slot == 26) return 0;
  return BridgeDevice::Slot(slot, record);
}

int32_t PictureDevice::TempPicture(const BrgPictureRecord* record) {
  if (!record || !record->bitmap) return 1;
  return BrgConvertBitmap(record->bitmap) ? 0 : 1;
}

int32_t PictureDevice::DrawImage(const BrgPictureRecord* record) {
  if (!record || !record->bitmap) return 0;
  return BrgConvertBitmap(record->bitmap) ? 1 : 0;
}

int32_t PictureDevice::Capability(int32_t kind, int32_t value) { return CapabilityAnswer(kind, value); }

// --- The adapter ---------------------------------------------------------------------

int32_t BrgDeviceEntry(BridgeDevice* d, int32_t entry, const void* record, int32_t a, int32_t b) {
  if (!d) return 0;
  if (entry >= 0 && entry <= 5) return d->Slot(entry, record);
  switch (entry) {
    case 6: return d->BeginDefaultPage();
    case 7: return d->EndDefaultPage();
    case 8: return d->BeginLayerNumber(a);
    case 9: return d->EndLayerNumber();
    case 10: return d->BeginDefaultLayer();
    case 11: return d->EndDefaultLayer();
    case 29: return d->Slot(23, record);
    case 30: return d->Slot(28, record);
    case 33: return d->Slot(26, record);
    case 51: return d->Capability(a, b);
    case 52: return d->CapabilityPair(a, b);
    case 53: return d->Capability(6, a);
    case 54: return 0;
    case 55: return d->Slot45();
    default:
      // Entries 12-25 forward to slots 6-19; their records are accepted and
      // ignored like the other drawing operations.
      if (entry >= 12 && entry <= 25) return d->Slot(entry - 6, record);
      return 0;
  }
}
