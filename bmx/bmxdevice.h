// The BMX writer device, the back end of device type 9: it records every
// drawing call made on it as a BMX file on a ByteStream.  It decides the
// file's structure (pages, layers, groups, procedures, sections and their
// bounds, which resources are written when, the index and the content
// header) and lets a BUDI writer encode it.  The file is complete once the
// device is destroyed: UdxDestroyDevice finishes it and returns the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmx/bmxwrite.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxtextrec.h"

class UdxExtentDevice;

// The parameter record of device type 9 (read only at construction).
struct UdxBmxParams {
  ByteStream* stream;                // written from its current position
  const UdxProcedurePlayer* player;  // copied; null for none
  const BmxWriterOptions* options;   // copied; null for the defaults
};

// Registers the maker and finisher of device type 9 with the device layer.
void BmxRegisterDevice();

// A structural or transform record of the section stack.
struct BmxSectionRecord {
  int32_t kind;  // 0 root, 9 page, 11 layer, 13 group, 17 procedure, 20 text stream, 88 clip, 91, 94
  int32_t value;
  RECT box;
  int32_t offset;
  int32_t children;
  int32_t objects;
  XfMatrix matrix;  // kinds 91 and 94
};

struct BmxSourceEntry {
  uintptr_t key;
  int32_t index;
  int32_t id;
};

class UdxBmxDevice : public UdxDriver {
 public:
  UdxBmxDevice(UdxDeviceHandle* owner, const UdxBmxParams* params);
  ~UdxBmxDevice() override;

  // Completes the file (once); the first failure's result, later calls the
  // same result.
  int32_t Finish();

  int32_t IsValid() override { return valid_; }
  int32_t QueryCapability(int32_t capability, const void* argument) override { return 1; }
  int32_t IsVisible(const RECT* bounds) override { return 1; }
  UdxDevice* CloneOnto(UdxDevice* target) override { return target; }
  int32_t ExpandsProcedures() override { return 0; }
  int32_t GetThinLineLimit() override { return 1; }
  int32_t SetViewMapping(const UdxViewMapping* mapping) override { return 0; }
  int32_t GetViewMapping(UdxViewMapping* mapping) override { return 0; }
  int32_t SetColourEffects(const ColourEffectList* effects) override { return UDX_E_NO_DEVICE; }
  int32_t DriverReservedQuery(int32_t word) override { return 0; }
  void DriverReservedNotify(int32_t word) override {}
  int32_t DriverReservedCall(int32_t word) override { return UDX_E_NO_DEVICE; }
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;

  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT* extent) override;
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, const RECT* bounds,
                      RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* transform, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override;
  int32_t BeginTextObject(int32_t* textObject) override;
  int32_t EndTextObject() override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) override;
  int32_t RemoveLastClipRegion() override;
  int32_t ClearClipping() override;
  int32_t PushTint(const ColourEffect* tint) override;
  int32_t PopTint() override;
  int32_t PushMappingMode(const RECT* window, const POINT* corners) override;
  int32_t PopMappingMode() override;
  int32_t AddGlobalTransform(const XfMatrix* transform) override;
  int32_t RestoreLastGlobalTransform() override;
  int32_t BeginPage() override;
  int32_t EndPage() override;
  int32_t BeginLayer(const UdxLayerRecord* layer) override;
  int32_t EndLayer() override;
  int32_t BeginGroup() override;
  int32_t EndGroup() override;
  int32_t Comment(const void* data, int32_t length) override;
  int32_t SetThumbnail(const void* data, int32_t size) override;
  int32_t BeginTextStream(int32_t kind) override;
  int32_t EndTextStream() override;
  int32_t TextFrame(const UdxTextFrameRecord* frame, int32_t x, int32_t y, const XfMatrix* transform) override;
  int32_t BeginParagraph(const UdxParagraph* paragraph) override;
  int32_t EndParagraph() override;
  int32_t CharInfo(const UdxCharInfoRecord* info) override;
  int32_t Characters(int32_t count, const uint16_t* infoNumbers, const uint32_t* codes) override;
  int32_t BeginSource(uintptr_t key, int32_t* index) override;
  int32_t EndSource(int32_t index) override;

  // For tests and the statistics.
  BudiWriter* Writer() { return writer_; }
  BmxTableSet* Tables() { return tables_; }
  int32_t CurrentPage() const { return page_; }
  int32_t GroupDepth() const { return groupDepth_; }

 private:
  int32_t EnsurePage();
  int32_t OpenPage(bool implicit);
  int32_t PushSection(int32_t kind, int32_t value, int32_t offset, const XfMatrix* matrix = nullptr);
  BmxSectionRecord* Current();
  void CountObject();
  void AddBounds(RECT box);
  int32_t PopSection(bool mergeBounds, bool mergeCount, BmxSectionRecord* popped);
  int32_t CloseSectionsTo(int32_t kind, bool all, bool writeClipEnds);
  void NoteStyle(const UdxStyle* style);
  const XfMatrix* CurrentTransform();
  const BmxMappingRecord* CurrentMapping();
  int32_t FlushResources(bool jump);
  int32_t FlushProcedures(int32_t table, bool jump);
  int32_t FlushImages(int32_t table, bool jump);
  int32_t WriteProcedure(int32_t table, int32_t n);
  int32_t WriteLenses();
  int32_t WriteArrows();
  int32_t WriteFonts();
  int32_t WriteIndex();
  int32_t FinishSteps();

  bool valid_ = false;
  bool finished_ = false;
  int32_t finishResult_ = UDX_OK;
  int32_t osTag_ = 0;
  BmxWriterOptions options_{};
  std::string comment_, keywords_;
  bool hasComment_ = false, hasKeywords_ = false;
  UdxProcedurePlayer player_{};
  BmxTableSet* tables_ = nullptr;
  BudiWriter* writer_ = nullptr;
  UdxExtentDevice* extent_ = nullptr;
  int32_t formNumber_ = 0;
  int32_t master_[kBmxMasterSlots] = {};
  int32_t ccmm_ = -1, xtnt_ = 0, info_ = -1, patch_ = -1, thumbnail_ = -1;
  int32_t page_ = 0, nested_ = 0, layer_ = 0, groupDepth_ = 0, writing_ = 0, sourceId_ = 0;
  std::vector<BmxSourceEntry> sources_;
  int32_t nextSourceId_ = 1;
  // The open text stream: its instruction's offset (-1 none) and counts.
  int32_t textStream_ = -1;
  int32_t frames_ = 0, paragraphs_ = 0;
  // The open paragraph and its style block (the font CharInfo falls back
  // on; the record's pointers are not kept).
  bool paragraphOpen_ = false;
  UdxParagraph paragraph_{};
  GrowArray sourceStack_;
  GrowArray flagsStack_;
  uint32_t flags_ = 0;
  GrowArray sections_;
  GrowArray transforms_;
  GrowArray mappings_;
};
