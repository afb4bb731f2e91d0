// Render settings that travel from a view to the render command: the render
// output block (164 stored bytes; the application keeps one current block,
// which the render command reads and the scene stream's extended header
// stores) and a document's render setup record with its per-view table.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "render/driver.h"

enum : int32_t {
  kRenderBlockStoredSize = 164,
  kRenderSetupSize = 220,
  kRenderSetupViews = 7,
  kRenderSetupEntrySize = 104,
};

// The render output settings: what a render makes (size, position, mode,
// depth, range, the renderer's switches) and the movie compression words.
struct ViewRenderBlock {
  int16_t rect[4];  // top, left, bottom, right: the output position and size
  int16_t resolution;  // 72
  int16_t outputMode;  // the render mode (the view's drawing mode, 6 ray traced)
  int16_t word12;      // constant 1
  int16_t word14;      // the from-zero range option
  int16_t word16;      // frames per second (15)
  int16_t depth;
  int16_t antialiasMode;  // the view's flag bits 28-29
  int16_t word22;
  float startTime;     // the document's range start (stored as 32 bits at 24)
  float endTime;       // and its end
  unsigned char name[32];  // the 3D view the settings name
  RenderSettings settings;  // stored at 64, 48 bytes: the render options
  int16_t word112;     // the scene-range option
  int16_t word114;
  // 116: the movie writer's compression options, stored as the 44 bytes of
  // an AVICOMPRESSOPTIONS record (the format and parameter pointers and
  // sizes are kept as stored, 0 in practice).
  int32_t aviStreamType;
  uint32_t aviHandler;   // four-character code, first character low ('DIB ')
  int32_t aviKeyFrames;  // key frame every n frames, -1 the compressor's own
  int32_t aviQuality;    // 0..10000, -1 the compressor's default
  int32_t aviBytesPerSecond;
  int32_t aviFlags;
  uint8_t aviFormatParms[16];
  int32_t aviInterleave;
  int16_t movieChoice;   // 160: copy of the main view's movie output choice
  int16_t word162;
};

// The compression options of a block as the movie writer's record, and
// back (the record's pointers are not carried: null and 0).
struct AVICOMPRESSOPTIONS;
void RsBlockToCompressOptions(const ViewRenderBlock* block, AVICOMPRESSOPTIONS* out);
void RsCompressOptionsToBlock(const AVICOMPRESSOPTIONS* in, ViewRenderBlock* block);

// The render setup of a document: a head (name, per-view table, range flag,
// the whole animation and the time line's range) and the document's output
// settings, from which the render command takes its options.
struct RenderSetupRecord {
  unsigned char name[32];
  Handle views;       // 4 + 104 x count bytes; count in the first 16 bits
  int32_t rangeFlag;
  float start1, end1;  // first pair: the whole animation
  float start2, end2;  // second pair: the time line's range
  ViewRenderBlock output;  // the output settings (164 stored bytes)
};

// The stored form, field by field.
void RsWriteRenderBlock(const ViewRenderBlock* block, uint8_t out[kRenderBlockStoredSize]);
void RsReadRenderBlock(const uint8_t in[kRenderBlockStoredSize], ViewRenderBlock* block);
// The application's current block (read by the render command, stored by
// the scene stream's extended header).
void RsGetCurrentBlock(ViewRenderBlock* out);
void RsSetCurrentBlock(const ViewRenderBlock* in);

// Fills the block from the current view (through the hook; without one the
// block gets the no-view values: rectangle 0, 0, 200, 200, depth 16, mode
// 0).  -1, as the callers expect.
int32_t RenderSettingsFromView(RenderSetupRecord* setup, ViewRenderBlock* out);
RenderSetupRecord* RenderSettingsNew();
void RenderSettingsFree(RenderSetupRecord* record);

struct View3D;
struct RenderSetupHooks {
  // The current view.  Unset: null (the no-view values are used).
  View3D* (*currentView)();
};
extern RenderSetupHooks gRenderSetupHooks;
