// A recording back end: logs the calls of the pattern-fill road and
// answers as the test sets.  Its sub-devices are recording devices too.
#pragma once

#include <string>
#include <vector>

#include "udxutils/udxbase.h"
#include "udxutils/udxfill.h"

// Stands in for a drawing device by writing the name of each pattern-fill call to a log and
// returning preset results. A sub-device made by CreateBitmapDevice writes to the same log, so one
// list shows the order of calls across both. A sub-device ends in DetachBitmap or
// DestroyBitmapDevice, which delete it and clear sub.
class RecordingDevice : public UdxDriver {
 public:
  explicit RecordingDevice(std::vector<std::string>* log) : UdxDriver(nullptr), log_(log) {}

  // One logical unit is one device unit.
  void ToDevice(int32_t count, const POINT* in, POINT* out) override {
    for (int i = 0; i < count; ++i) out[i] = in[i];
  }
  void FromDevice(int32_t count, const POINT* in, POINT* out) override {
    for (int i = 0; i < count; ++i) out[i] = in[i];
  }
  int32_t QueryCapability(int32_t, const void*) override { return 0; }
  UdxDevice* CreateBitmapDevice(const FillRecord*) override {
    // Logged before the makeSub check, so a refused creation still shows in the log.
    log_->push_back("CreateBitmapDevice");
    if (!makeSub) return nullptr;
    sub = new RecordingDevice(log_);
    // The contents are drawn on the sub-device, so it needs the preset answer; inheritResult is
    // not copied.
    sub->contentsResult = contentsResult;
    return sub;
  }
  int32_t InheritState(UdxDevice*) override {
    log_->push_back("InheritState");
    return inheritResult;
  }
  int32_t DrawPatternContents(uintptr_t contents) override {
    log_->push_back("DrawPatternContents " + std::to_string(contents));
    return contentsResult;
  }
  RasterBitmap* DetachBitmap(UdxDevice* device) override {
    log_->push_back("DetachBitmap");
    delete device;
    sub = nullptr;
    // Only the address of a member, good as a non-null handle; FreeBitmap must not free it.
    return reinterpret_cast<RasterBitmap*>(&bitmapToken);
  }
  int32_t DestroyBitmapDevice(UdxDevice* device) override {
    log_->push_back("DestroyBitmapDevice");
    delete device;
    sub = nullptr;
    return 0;
  }
  int32_t DrawRasterBitmap(RasterBitmap*, const UdxTileCell* c, int32_t, const POINT*, const BYTE*, const RECT*,
                           int32_t) override {
    log_->push_back("DrawRasterBitmap");
    if (c) cell = *c;
    return drawResult;
  }
  int32_t FreeBitmap(RasterBitmap*) override {
    log_->push_back("FreeBitmap");
    return 0;
  }

  // Borrowed from the test, which has to keep it alive longer than the device.
  std::vector<std::string>* log_;
  RecordingDevice* sub = nullptr;
  bool makeSub = true;
  int32_t inheritResult = 0;
  int32_t contentsResult = 1;
  int32_t drawResult = 0;
  int bitmapToken = 0;
  UdxTileCell cell{};
};
