// The PostScript device: the back end of device type 15.  It turns the
// drawing calls of a chain into page content of a print job through the
// PostScript engine's object writers (paths, images, text) and writes the
// few state changes itself (clip, mapping mode, halftone screen), each as
// a short block that opens with a comment line and is bracketed by the
// procedure set's restore and save ("@rs" ... "@sv").  It writes no page
// set-up, prolog or trailer: the print manager writes those around pages.
//
// The factory puts a clip filter (capability 6 is missing) and a complex-
// object filter (19 is missing) in front of it, so clip paths arrive
// through SetClipPath.
#pragma once

#include <cstdint>

#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "printman/reslist.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxbase.h"

class UdxPrintCheckFilter;

// The device's paint block: a fill followed by an outline.
struct PsDevicePaint {
  FillRecord fill;
  OutlineRecord outline;
};

class UdxPostScriptDevice : public UdxDriver {
 public:
  // The job is the type's parameter record; it is not owned and must
  // outlive the device.  The job's procedure player (the one of its device
  // parameters) is saved and pointed at this device; destruction puts the
  // saved one back.
  UdxPostScriptDevice(UdxDeviceHandle* owner, PrintJob* job);
  ~UdxPostScriptDevice() override;

  UdxDevice* CloneOnto(UdxDevice* target) override;
  int32_t IsValid() override;
  int32_t GetDeviceType() override;
  int32_t IsVisible(const RECT* bounds) override;
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) override;
  int32_t EndTextGroup() override;
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override;
  int32_t DrawChar(uint32_t code, const POINT* position) override;
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override;
  int32_t SetTextPaint(const UdxStyle* style) override;
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT* bounds,
                   RECT* extent) override;
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) override;
  int32_t SetClipPath(const UdxClipRegion* region) override;
  int32_t ClearClipping() override;
  // window: the source rectangle; corners: where its (left, top) and
  // (right, bottom) corners land, the target rectangle.
  int32_t PushMappingMode(const RECT* window, const POINT* corners) override;
  int32_t PopMappingMode() override;
  int32_t QueryCapability(int32_t capability, const void* argument) override;
  int32_t BeginPage() override;
  int32_t GetThinLineLimit() override;
  int32_t SetProcedurePlayer(const UdxProcedurePlayer* player, UdxProcedurePlayer* oldPlayer) override;
  int32_t WriteRaw(const char* text, int32_t unused) override;
  // The screen is a HalftoneScreen record (printman/printjob.h).
  int32_t SetHalftoneScreen(const UdxHalftoneScreen* screen) override;
  int32_t ClearHalftoneScreen() override;
  int32_t DrawContents(uintptr_t contents) override;
  int32_t DrawFillContents(uintptr_t contents) override;
  int32_t RenderNested(void* target, uintptr_t argument) override;
  int32_t SetColourEffects(const ColourEffectList* effects) override;

  // State, for tests and the print manager.
  PrintJob* Job() const { return job_; }
  int32_t ClipDepth() const { return clipDepth_; }
  int32_t TextOpen() const { return textOpen_; }
  int32_t TextSuspended() const { return textSuspended_; }
  int32_t HalftoneSet() const { return halftone_; }
  int32_t FontCheckPending() const { return fontCheckPending_; }
  UdxPrintCheckFilter* FontCheckFilter() const { return checkFilter_; }
  FontHandle SelectedFont() const { return font_; }
  // The font description the glyphs are written with.
  const FontKey& TextKey() const { return textKey_; }

 private:
  // Removes the font-check filter once the job's check-done bit is set.
  void PollFontCheck();
  void InsertFontCheck();
  void CloseText();
  // True while the engine has a text object open: state-change blocks are
  // then wrapped in "@sax [{" ... "}] @eax".
  bool EngineTextOpen() const;
  // Before a state-change block: closes the device's own open text object
  // (a restore inside it would be invalid and lose its matrix, paint and
  // font), to be opened again before the next character.  Answers whether
  // a text object is still open (one the device did not open).
  bool SuspendText();
  // Opens the suspended text object again; false when the engine fails.
  bool ResumeText();
  void ShowGlyph(uint16_t code, const POINT& position);
  void CountObject(int32_t delta);
  UdxProcedurePlayer* JobPlayer() const;

  PrintJob* job_ = nullptr;
  UdxProcedurePlayer player_{};
  UdxProcedurePlayer savedJobPlayer_{};
  int32_t textFill_ = 0;
  int32_t textOpen_ = 0;
  int32_t textSuspended_ = 0;
  HmHandle workHandle_ = 0;
  PsDevicePaint* work_ = nullptr;
  // One level per SetClipPath that ClearClipping has not yet closed.
  int32_t clipDepth_ = 0;
  int32_t halftone_ = 0;
  RECT clipBounds_{};
  int32_t fontCheckPending_ = 0;
  UdxPrintCheckFilter* checkFilter_ = nullptr;
  UdxStyle textPaint_{};
  XfMatrix textTransform_{};
  RECT textBounds_{};
  FontKey textKey_{};
  int32_t textAngle_ = 0;
  FontHandle font_ = 0;
};

// Registers the device's maker with the factory for type 15.
void PsRegisterDevice();
