// The resource collector: the back end a print job plays each page onto
// once before the real output.  It draws nothing; it records what the page
// needs into the job's lists (the colour plates, the characters of each
// font, the names of images referenced by name only) and, when it goes,
// the page's bounding box and image count into the job.  Device types 14
// and 18 make it with the PrintJob as parameter record.
#pragma once

#include <cstdint>

#include "platform/mmio/mmio.h"
#include "printman/printjob.h"
#include "printman/reslist.h"
#include "udxutils/udxbase.h"

class UdxExtentDevice;

class UdxResourceDevice : public UdxDriver {
 public:
  UdxResourceDevice(UdxDeviceHandle* owner, PrintJob* job);
  ~UdxResourceDevice() override;

  // 0 without a job, an engine state or the extent device (the factory
  // then refuses the device).
  int32_t IsValid() override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t SetClipPath(const UdxClipRegion* region) override;
  int32_t ClearClipping() override;
  int32_t RemoveLastClipRegion() override;
  int32_t PushMappingMode(const RECT* window, const POINT* corners) override;
  int32_t PopMappingMode() override;
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;
  int32_t RenderNested(void* target, uintptr_t argument) override;
  int32_t DrawContents(uintptr_t contents) override;
  int32_t DrawFillContents(uintptr_t contents) override;

  const RECT& Bounds() const { return box_; }
  int32_t ImageCount() const { return images_; }
  int32_t BoundsFrozen() const { return frozen_; }
  int32_t ProcessComplete() const { return processComplete_; }

 private:
  void RecordColour(const ColourRecord* colour);
  void RecordProcess(int c, int m, int y, int k);
  void RecordOutline(const OutlineRecord* outline);
  void RecordFill(const FillRecord* fill);
  void RecordFountain(const FillRecord* fill);
  void AddBounds(const RECT& r);
  void ScanLinkedFile(uintptr_t link);

  int32_t hasJob_ = 0;
  UdxProcedurePlayer player_{};
  UdxProcedurePlayer savedJobPlayer_{};
  PrintJob* job_ = nullptr;
  PsEngineState* engine_ = nullptr;
  int32_t textActive_ = 0;
  RECT box_{};
  int32_t processComplete_ = 0;
  UdxExtentDevice* extent_ = nullptr;
  int32_t frozen_ = 0;
  int32_t images_ = 0;
  int32_t substitute_ = 0;
  char faceName_[32] = {};
  UdxStyle textPaint_{};
  XfMatrix textTransform_{};
  RECT textBounds_{};
  FontKey textState_{};
  int32_t fifthValue_ = 0;
};

// The factory's maker for types 14 and 18 (the PrintJob as record).
UdxDevice* UdxCreateResourceDevice(int32_t type, UdxDeviceHandle* owner, void* params);
// Registers it for both types.
void PsRegisterResourceDevices();

// The document comments of a linked EPS file.  The searches read at most
// kPsResScanBytes from the start (and, for "(atend)", from the end); the
// buffer is always terminated.
constexpr int kPsResScanBytes = 8191;
constexpr int kPsResNameBytes = 32;  // a custom colour's name, terminator included
constexpr int kPsResGapBytes = 1024; // the text between two names that is examined

// The custom-colour names of the comment in a terminated text, each cut to
// kPsResNameBytes - 1 bytes and handed to the callback in order.  With
// fromEnd the last comment of the text is read (a trailer), else the
// first.  Returns the count of names given; *atend is set when the first
// name contains "atend" (no name is given then).
typedef void (*PsResNameProc)(const char* name, void* context);
int PsResScanCustomColours(const char* text, int fromEnd, PsResNameProc proc, void* context, int* atend);
// The process colours of the comment in a terminated text: cmyk[i] 100
// when the value names the plate, else 0.  1 when the comment is there;
// *atend set when its value holds "(atend)".
int PsResScanProcessColours(const char* text, int fromEnd, int cmyk[4], int* atend);

// What a linked file's comments ask for.
struct PsResEpsColours {
  int customFound;  // at least one custom name was read
  int processFound; // the process comment named a plate (or stayed "(atend)")
  int cmyk[4];
};
// Reads the file's comments: custom names through the callback, then the
// process colours.  A value that stays "(atend)" (a file too short for a
// trailer of its own, or a trailer that repeats it) counts as all four
// process plates.  0 when a buffer cannot be had.
int PsResScanEpsFile(HMMIO file, PsResNameProc proc, void* context, PsResEpsColours* out);
