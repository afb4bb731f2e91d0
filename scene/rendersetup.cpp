// Render output block and render setup records.
#include "scene/rendersetup.h"

#include <cstring>

#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"

// Static storage starts it at zero, so currentView is null until someone sets it;
// RenderSettingsFromView checks for that.
RenderSetupHooks gRenderSetupHooks;

namespace {

ViewRenderBlock gCurrent;
// False until the block is first read or set. RsGetCurrentBlock then fills in the defaults once,
// and an earlier RsSetCurrentBlock keeps them from overwriting its values.
bool gCurrentSet = false;

void DefaultBlock(ViewRenderBlock* b) {
  // Fields not named below stay zero: the top left corner, the output mode, both times and the
  // name, whose zero count makes it empty.
  std::memset(b, 0, sizeof *b);
  b->rect[2] = 200;
  b->rect[3] = 200;
  b->resolution = 72;
  b->word12 = 1;
  b->word14 = 1;
  b->word16 = 15;
  b->depth = 16;
  RndInitRenderSettings(&b->settings);
  b->aviHandler = 0x20424944;  // 'DIB '
  b->aviKeyFrames = -1;
  b->aviQuality = -1;
  b->aviFlags = 8;
  b->aviInterleave = 1;
}

}  // namespace

void RsWriteRenderBlock(const ViewRenderBlock* b, uint8_t out[kRenderBlockStoredSize]) {
  // Each field goes to a fixed offset in little-endian order, so the stored form does not depend
  // on struct padding or the host's byte order. Any change here must be matched in
  // RsReadRenderBlock.
  std::memset(out, 0, kRenderBlockStoredSize);
  for (int i = 0; i < 4; ++i) StoreLE16(out + 2 * i, (uint16_t)b->rect[i]);
  // The array order is the stored order from offset 8, two bytes each: depth is element 5 and
  // lands at 18. RsReadRenderBlock lists the same fields in the same order.
  const int16_t w16[] = {b->resolution, b->outputMode, b->word12, b->word14,
                         b->word16,     b->depth,      b->antialiasMode, b->word22};
  for (int i = 0; i < 8; ++i) StoreLE16(out + 8 + 2 * i, (uint16_t)w16[i]);
  StoreLEFloat(out + 24, b->startTime);
  StoreLEFloat(out + 28, b->endTime);
  std::memcpy(out + 32, b->name, 32);
  RndWriteRenderSettings(&b->settings, out + 64);
  StoreLE16(out + 112, (uint16_t)b->word112);
  StoreLE16(out + 114, (uint16_t)b->word114);
  StoreLE32(out + 116, (uint32_t)b->aviStreamType);
  StoreLE32(out + 120, b->aviHandler);
  StoreLE32(out + 124, (uint32_t)b->aviKeyFrames);
  StoreLE32(out + 128, (uint32_t)b->aviQuality);
  StoreLE32(out + 132, (uint32_t)b->aviBytesPerSecond);
  StoreLE32(out + 136, (uint32_t)b->aviFlags);
  std::memcpy(out + 140, b->aviFormatParms, 16);
  StoreLE32(out + 156, (uint32_t)b->aviInterleave);
  StoreLE16(out + 160, (uint16_t)b->movieChoice);
  StoreLE16(out + 162, (uint16_t)b->word162);
}

void RsReadRenderBlock(const uint8_t in[kRenderBlockStoredSize], ViewRenderBlock* b) {
  // The cast restores the sign of a position: stored 0xFFF6 reads back as -10.
  for (int i = 0; i < 4; ++i) b->rect[i] = (int16_t)LoadLE16(in + 2 * i);
  int16_t* w16[] = {&b->resolution, &b->outputMode, &b->word12, &b->word14,
                    &b->word16,     &b->depth,      &b->antialiasMode, &b->word22};
  for (int i = 0; i < 8; ++i) *w16[i] = (int16_t)LoadLE16(in + 8 + 2 * i);
  b->startTime = LoadLEFloat(in + 24);
  b->endTime = LoadLEFloat(in + 28);
  std::memcpy(b->name, in + 32, 32);
  // The first byte is the name's length. A stored 200 would send a reader of the name past the
  // 32-byte field.
  if (b->name[0] > 31) b->name[0] = 31;  // the field holds 31 characters
  RndReadRenderSettings(in + 64, &b->settings);
  b->word112 = (int16_t)LoadLE16(in + 112);
  b->word114 = (int16_t)LoadLE16(in + 114);
  b->aviStreamType = (int32_t)LoadLE32(in + 116);
  b->aviHandler = LoadLE32(in + 120);
  b->aviKeyFrames = (int32_t)LoadLE32(in + 124);
  b->aviQuality = (int32_t)LoadLE32(in + 128);
  b->aviBytesPerSecond = (int32_t)LoadLE32(in + 132);
  b->aviFlags = (int32_t)LoadLE32(in + 136);
  std::memcpy(b->aviFormatParms, in + 140, 16);
  b->aviInterleave = (int32_t)LoadLE32(in + 156);
  b->movieChoice = (int16_t)LoadLE16(in + 160);
  b->word162 = (int16_t)LoadLE16(in + 162);
}

void RsGetCurrentBlock(ViewRenderBlock* out) {
  if (!gCurrentSet) {
    DefaultBlock(&gCurrent);
    gCurrentSet = true;
  }
  *out = gCurrent;
}

void RsSetCurrentBlock(const ViewRenderBlock* in) {
  // A whole-struct copy, so the caller's block may change or go away afterwards.
  gCurrent = *in;
  gCurrentSet = true;
}

int32_t RenderSettingsFromView(RenderSetupRecord* setup, ViewRenderBlock* b) {
  // The same -1 comes back after a filled block, so the result does not tell the two cases apart.
  if (!b) return -1;
  View3D* v = gRenderSetupHooks.currentView ? gRenderSetupHooks.currentView() : nullptr;
  // Without a view the flag word counts as 0: depth 16, mode 0.
  uint32_t flags = v ? v->flags : 0;
  if (v) {
    b->rect[0] = v->rect.top;
    b->rect[1] = v->rect.left;
    b->rect[2] = v->rect.bottom;
    b->rect[3] = v->rect.right;
  } else {
    b->rect[0] = b->rect[1] = 0;
    b->rect[2] = b->rect[3] = 200;
  }
  b->resolution = 72;
  if (v) {
    // View mode 1 stays 1, mode 2 becomes 0, and 3, 4 and 6 are kept. Any other mode leaves the
    // block's earlier value. word22, word114 and word162 are never written here, nor are the name
    // and antialiasMode without a view, so the caller's block should hold sensible values
    // beforehand.
    switch (v->outputMode) {
      case 1: b->outputMode = 1; break;
      case 2: b->outputMode = 0; break;
      case 3: case 4: case 6: b->outputMode = v->outputMode; break;
      default: break;
    }
  } else {
    b->outputMode = 0;
  }
  b->word12 = 1;
  b->word14 = 1;
  b->word16 = 15;
  // The mask picks the depth bits and the shift brings them down to a number; a view with 0 there
  // gets 16, like no view at all.
  int16_t depth = (int16_t)((flags & kViewDepthMask) >> kViewDepthShift);
  b->depth = depth ? depth : 16;
  if (v) {
    b->antialiasMode = (int16_t)((flags >> kViewAntialiasModeShift) & 3);
    EngSetViewNameField(b->name, v->name);
  }
  b->startTime = 0.0f;
  // The range runs from 0 to the end of the whole animation; without a setup record it is empty at
  // 0.
  b->endTime = setup ? setup->end1 : 0.0f;
  RenderSettings& s = b->settings;
  // Defaults go in first and the view's switches replace them below. Without a view only the mode
  // is replaced, by 0.
  RndInitRenderSettings(&s);
  s.mode = (int16_t)(flags & kViewDrawModeMask);
  if (v) {
    s.antialias = (int16_t)((flags >> kViewAntialiasShift) & 0xF);
    s.viewSwitchA = (flags & kViewSwitchA) ? 1 : 0;
    s.showAll = (flags & kViewShowAll) ? 1 : 0;
    s.brightnessWire = (flags & kViewBrightnessWire) ? 1 : 0;
    s.viewSwitchB = (flags & kViewSwitchB) ? 1 : 0;
    s.reflectionRays = (flags & kViewReflectionRays) ? 1 : 0;
    s.transparencyRays = (flags & kViewTransparencyRays) ? 1 : 0;
    s.rayDepth = v->rayDepth;
    s.spareCount = v->rayCount2;
    s.spareFactor = v->factor;
    s.rayWeight = v->rayWeight;
    s.viewSwitchC = (flags & kViewSwitchC) ? 1 : 0;
  }
  b->word112 = 0;
  b->aviStreamType = 0;
  // Movie compression does not come from the view: whatever choice the block held is reset to the
  // values DefaultBlock uses.
  b->aviHandler = 0x20424944;  // 'DIB '
  b->aviKeyFrames = -1;
  b->aviQuality = -1;
  b->aviBytesPerSecond = 0;
  b->aviFlags = 8;
  std::memset(b->aviFormatParms, 0, sizeof b->aviFormatParms);
  b->aviInterleave = 1;
  b->movieChoice = v ? v->outputWord : 0;
  return -1;
}

RenderSetupRecord* RenderSettingsNew() {
  Ptr p = nullptr;
  // The memory comes cleared, so the name is empty and `output` is all zero, not filled with
  // DefaultBlock's values.
  if (NewPtrClear((int32_t)sizeof(RenderSetupRecord), &p) != noErr) return nullptr;
  RenderSetupRecord* r = (RenderSetupRecord*)p;
  const int32_t bytes = 4 + kRenderSetupEntrySize * kRenderSetupViews;  // 732
  Handle h = nullptr;
  if (NewHandleClear(bytes, &h) != noErr) {
    // The record is released when its table cannot be made, so a caller gets both or null.
    DisposePtr(p);
    return nullptr;
  }
  // The table is reached through a raw pointer, and no memory call is made while it is in use,
  // since a handle's block may move on one. The last entry starts at 624 and its render bytes end
  // at 696, within the 732.
  uint8_t* t = (uint8_t*)*h;
  for (int i = 0; i < kRenderSetupViews; ++i) {
    uint8_t* e = t + kRenderSetupEntrySize * i;
    // The rectangle 0, 0, 640, 480 (left, top, right, bottom).
    StoreLE32(e + 8, 0);
    StoreLE32(e + 12, 0);
    StoreLE32(e + 16, 640);
    StoreLE32(e + 20, 480);
    uint8_t* rb = e + 56;  // the view's render bytes
    StoreLE32(rb + 0, 0x2207E06);
    StoreLE16(rb + 4, 3);
    StoreLE16(rb + 6, 6);
    StoreLEFloat(rb + 8, 0.2f);
    StoreLEFloat(rb + 12, 0.2f);
  }
  // The count fills the first two bytes of entry 0.
  StoreLE16(t, kRenderSetupViews);
  r->views = h;
  r->rangeFlag = 1;
  r->start1 = 0.0f;
  r->end1 = 1.0f;
  r->start2 = 0.0f;
  r->end2 = 1.0f;
  return r;
}

void RenderSettingsFree(RenderSetupRecord* r) {
  if (!r) return;
  // The table goes first, because the record holds its handle.
  if (r->views) DisposeHandle(r->views);
  DisposePtr((Ptr)r);
}

void RsBlockToCompressOptions(const ViewRenderBlock* b, AVICOMPRESSOPTIONS* out) {
  if (!b || !out) return;
  // Leaves the format and parameter pointers null and their sizes 0, as aviFormatParms is not
  // copied. The -1 values become 0xFFFFFFFF in the unsigned fields, and RsCompressOptionsToBlock
  // turns them back into -1.
  std::memset(out, 0, sizeof *out);
  out->fccType = (DWORD)b->aviStreamType;
  out->fccHandler = b->aviHandler;
  out->dwKeyFrameEvery = (DWORD)b->aviKeyFrames;
  out->dwQuality = (DWORD)b->aviQuality;
  out->dwBytesPerSecond = (DWORD)b->aviBytesPerSecond;
  out->dwFlags = (DWORD)b->aviFlags;
  out->dwInterleaveEvery = (DWORD)b->aviInterleave;
}

void RsCompressOptionsToBlock(const AVICOMPRESSOPTIONS* in, ViewRenderBlock* b) {
  if (!b || !in) return;
  b->aviStreamType = (int32_t)in->fccType;
  b->aviHandler = in->fccHandler;
  b->aviKeyFrames = (int32_t)in->dwKeyFrameEvery;
  b->aviQuality = (int32_t)in->dwQuality;
  b->aviBytesPerSecond = (int32_t)in->dwBytesPerSecond;
  b->aviFlags = (int32_t)in->dwFlags;
  // The record's pointers mean nothing once stored, so their place in the block is zeroed instead
  // of keeping bytes from an earlier choice.
  std::memset(b->aviFormatParms, 0, sizeof b->aviFormatParms);
  b->aviInterleave = (int32_t)in->dwInterleaveEvery;
}
