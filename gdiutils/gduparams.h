// The parameter record of the GDI drawing devices and of the path renderer
// that draws for them.  The caller owns the record and keeps it alive as
// long as any device made on it.  Its 32 words are kept in their order;
// the words that hold addresses (surface, colour context, the procedure
// player, the clip device) are native pointers.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct DrawSurface;
struct PaletteContext;
struct UdxClipRegion;
class UdxDevice;

// The small part of a drawing device that the path renderer uses to add
// the clips of its fills: the device chain's clip level and its clip
// region stack.  Every drawing device implements it.
class UdxClipDevice {
 public:
  // 1 while the back end clips itself to the clip filter's region, else 0.
  virtual int32_t GetClipLevel() = 0;
  // mode 0 replaces the current clip, 1 intersects with it.
  virtual int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) = 0;
  virtual int32_t RemoveLastClipRegion() = 0;

 protected:
  ~UdxClipDevice() = default;
};

// One callback of a procedure player: (device or first word, key or second
// word, the block's context) -> non-zero on success.
typedef int32_t (*UdxProcedureProc)(void* first, uintptr_t second, void* context);

// How a back end reaches its client for the contents of procedures and
// pattern fills: four callbacks (render nested, contents, fill contents,
// a fourth one) and the context they are called with.
struct UdxProcedurePlayer {
  UdxProcedureProc renderNested;
  UdxProcedureProc contents;
  UdxProcedureProc fillContents;
  UdxProcedureProc fourth;
  void* context;
};

struct UdxGdiParams {
  DrawSurface* surface;              // 0: the surface drawn on
  int32_t outlineDetail;             // 1: thick outlines get nibs, caps and joins (1)
  int32_t postScriptFill;            // 2: 0 lets the GDI devices accept PostScript fills
  int32_t word3, word4, word5;       // 3-5
  PaletteContext* colourContext;     // 6
  int32_t bandActive;                // 7: the page is printed in bands
  RECT bandRect;                     // 8-11: page or band rectangle (left, top, right, bottom)
  int32_t flattenLevel;              // 12: curve flattening and outline quality (1)
  int32_t miterLimit;                // 13: millionths of a degree (45,000,000)
  int32_t fillClipping;              // 14: how fills are clipped by the path renderer (3)
  int32_t fountainSteps;             // 15: (50)
  int32_t word16;                    // 16
  int32_t polyFillMode;              // 17: 1 alternate, 2 winding (1)
  int32_t smallTextLimit;            // 18: device units; smaller text is greeked
  int32_t colourMode;                // 19: 2 palette-relative colours
  int32_t word20, word21, word22;    // 20-22
  int32_t outlineText;               // 23: set during a text group by the GDI device
  int32_t nested;                    // 24: 1 in copies made for nested renderings
  int32_t word25;                    // 25
  UdxProcedurePlayer player;         // 26-30: the client's procedure player
  UdxClipDevice* clipDevice;         // 31: the chain's back end, filled on first use
  // The owner's progress report, called while long pictures are drawn (about
  // fifty times a picture); nonzero stops the picture.  The print manager
  // points it at its job's progress dialog.  None by default.
  int (*progress)(void* data);
  void* progressData;
};

// Clears the record, then sets the surface, the colour context and the
// defaults given above; 1, or 0 for a null record.
BOOL UdxGdiParamsInit(UdxGdiParams* params, DrawSurface* surface, PaletteContext* colourContext);
