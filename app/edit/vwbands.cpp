#include "app/edit/vwbands.h"

#include <algorithm>

#include <emmintrin.h>

#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/viewhooks.h"
#include "engine/tree.h"
#include "engine/window2d.h"
#include "platform/gdi/rect.h"
#include "mac/inert.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "mac/utilities.h"
#include "render/bounds.h"
#include "render/env.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/renderworkers.h"

namespace {

// What the tile callback needs while a band renders.
struct BandContext {
  GWorldPtr band;
  GWorldPtr viewOffscreen;
  GrafPort* window;
  Region shown;
  int16_t penMode;
  // The bottom right corner of the drawing's last tile when that tile may
  // wait for the copy that ends the drawing (its source outlives the
  // drawing and the pen copies); otherwise -1.
  int32_t lastRight, lastBottom;
};

// The drawing's last tile, not on the window yet: the copy that ends a
// finished drawing puts those pixels there, so it goes only where that
// copy does not reach (VwShowLateTile).
struct LateTile {
  GrafPort* window = nullptr;
  GWorldPtr source = nullptr;
  RECT rect{};
};
LateTile gLateTile;

// The backdrop layer and the composite of the band being rendered.
GWorldPtr gLayer;
GWorldPtr gComposite;
bool gTableReady;

int32_t FreeBytes() { return gVwHooks.freeMemory ? gVwHooks.freeMemory() : FreeMem(); }

RECT ToRECT(const MacRect& r) {
  RECT out;
  EngMacRectToRECT(&r, &out);
  return out;
}

bool EmptyMac(const MacRect& r) { return r.left >= r.right || r.top >= r.bottom; }

MacRect SectMac(const MacRect& a, const MacRect& b) {
  MacRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
            std::min(a.right, b.right)};
  if (EmptyMac(r)) r = MacRect{0, 0, 0, 0};
  return r;
}

// Lays the rectangle (port coordinates of all three ports) of the band over
// the layer into the destination.
void LayRect(GWorldPtr band, GWorldPtr layer, GWorldPtr out, const RECT& r) {
  uint8_t* b = reinterpret_cast<uint8_t*>(TbGetPortPixels(band));
  uint8_t* l = reinterpret_cast<uint8_t*>(TbGetPortPixels(layer));
  uint8_t* o = reinterpret_cast<uint8_t*>(TbGetPortPixels(out));
  if (!b || !l || !o) return;
  const RECT& bb = band->portRect;
  const int32_t rowBytes = TbGetPortRowLongs(band) * 4;
  for (int32_t y = std::max(r.top, bb.top); y < std::min(r.bottom, bb.bottom); ++y) {
    const int32_t x0 = std::max(r.left, bb.left), x1 = std::min(r.right, bb.right);
    if (x1 <= x0) return;
    const size_t at = (size_t)(y - bb.top) * rowBytes + (size_t)(x0 - bb.left) * 4;
    VwLayPixels32(b + at, l + at, o + at, x1 - x0);
  }
}

// The offscreens of the last band drawn while a caller (the frame loop)
// held the renderer's buffers: the next band of the same rectangle and kind
// takes them, filled black again as new ones come; they are given back when
// that hold ends or by the next drawing without one.
struct KeptBand {
  GWorldPtr band = nullptr, layer = nullptr, composite = nullptr;
  RECT rect{};
  // The band's pixels are zero outside `nonzero` (the renderer's account of
  // its last drawing, the band's only writer while kept).
  bool nonzeroKnown = false;
  MacRect nonzero{};
};
KeptBand gKeptBand;

void DropKeptBand() {
  TbDisposeOffscreen(gKeptBand.band);
  TbDisposeOffscreen(gKeptBand.layer);
  TbDisposeOffscreen(gKeptBand.composite);
  gKeptBand = KeptBand{};
}

// The whole offscreen black, as TbNewOffscreen leaves a new one.
void FillBlackAgain(GWorldPtr g) {
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  if (TbBeginOffscreenDraw(g) == noErr) {
    ClipRect(&g->portRect);
    FillRect(&g->portRect, &qd.black);
    TbEndOffscreenDraw(g);
  }
  TbRestoreGWorld(&saved);
}

// Whether the kept offscreens are those of a band of the rectangle.
bool KeptBandIs(const RECT& r, bool layered) {
  return gKeptBand.band && EqualRect(&gKeptBand.rect, &r) && (gKeptBand.layer != nullptr) == layered;
}

// The kept offscreens for a band of the rectangle (false, and the kept ones
// given back, when they do not fit it).  They are filled black again unless
// the renderer writes every pixel of the band (`overwritten`: the filtered
// stage of antialiasing writes each pixel of each tile, 0 where nothing
// was drawn near it, and a band is used only once all its tiles are done);
// then `*heldKnown` tells whether `held` is a box outside which the band is zero.
bool TakeKeptBand(const RECT& r, bool layered, bool overwritten, GWorldPtr* band, MacRect* held,
                  bool* heldKnown) {
  if (!KeptBandIs(r, layered)) {
    DropKeptBand();
    return false;
  }
  *band = gKeptBand.band;
  gLayer = gKeptBand.layer;
  gComposite = gKeptBand.composite;
  *held = gKeptBand.nonzero;
  *heldKnown = overwritten && gKeptBand.nonzeroKnown;
  gKeptBand = KeptBand{};
  if (!overwritten)
    for (GWorldPtr g : {*band, gLayer, gComposite})
      if (g) FillBlackAgain(g);
  return true;
}

// The tile's pixels as the window shows them: the band's, or laid over
// the backdrop layer into the composite.
GWorldPtr TileSource(BandContext* c, const RECT& r) {
  if (!gLayer || !gComposite) return c->band;
  LayRect(c->band, gLayer, gComposite, r);
  return gComposite;
}

void CopyTile(GrafPort* window, int16_t penMode, GWorldPtr source, const RECT& r) {
  SetPort(window);
  PenMode(penMode);
  TbCopyOffscreenToPort(window, &r, source, &r);
  PenMode(kPenModeCopy);
}

}  // namespace

void VwShowLateTile(Region covered) {
  const LateTile t = gLateTile;
  gLateTile = LateTile{};
  if (!t.source) return;
  // The tile's copy would have left the window's colours so.
  SetPort(t.window);
  BackColor(whiteColor);
  if (covered) {
    Region rest = NewRgn();
    if (rest) {
      RectRgn(rest, &t.rect);
      DiffRgn(rest, covered, rest);
      const bool inside = EmptyRgn(rest);
      DisposeRgn(rest);
      if (inside) return;
    }
  }
  CopyTile(t.window, kPenModeCopy, t.source, t.rect);
}

void VwLayPixels32(const uint8_t* band, const uint8_t* layer, uint8_t* out, int32_t count) {
  int32_t i = 0;
  // Four pixels at a time in 16-bit lanes: (256 - alpha) x layer is at most
  // 65280, so the product, its shift by 8 (the quotient of the non-negative
  // value by 256) and the saturating pack to bytes give the bytes of the
  // loop below.
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
  for (; i + 4 <= count; i += 4) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + 4 * i));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + 4 * i));
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i b16 = h ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
      const __m128i l16 = h ? _mm_unpackhi_epi8(l, zero) : _mm_unpacklo_epi8(l, zero);
      // Each pixel's alpha (lane 3 of its four) in all four of its lanes.
      const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b16, 0xFF), 0xFF);
      const __m128i shown = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, alpha), l16), 8);
      half[h] = _mm_add_epi16(b16, shown);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(half[0], half[1]));
  }
  for (; i < count; ++i) {
    const int32_t alpha = band[4 * i + 3];
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t v = band[4 * i + k] + (256 - alpha) * layer[4 * i + k] / 256;
      out[4 * i + k] = (uint8_t)(v > 255 ? 255 : v);
    }
  }
}

int32_t VwShadedLayered(const View3D* view) {
  if (view->flags & (3u << kViewAntialiasModeShift)) return 0;
  EnvSettings env;
  EnvGetSettings(&env);
  const bool picture = EnvGetBackdropPicture() != nullptr && (view->flags & kViewShadedBit15);
  const bool coloured = env.background.red != 0.0f || env.background.green != 0.0f || env.background.blue != 0.0f;
  return (picture || coloured) ? 1 : 0;
}

int32_t VwShadedBandHeight(const MacRect* area, int32_t layered) {
  const int64_t w = area->right - area->left;
  int64_t h = area->bottom - area->top;
  if (w <= 0 || h <= 0) return 0;
  const int64_t perRow = w * (layered ? 12 : 4);
  for (;;) {
    const int64_t need = perRow * h + kVwBandReserve;
    int64_t freeBytes = FreeBytes();
    if (freeBytes < need && need <= INT32_MAX) {
      CompactMem((int32_t)need);
      freeBytes = FreeBytes();
    }
    if (freeBytes > need && need <= INT32_MAX) {
      // Kept offscreens of the band these rows make are the memory it needs.
      const RECT rows = {area->left, area->top, area->right, (int32_t)(area->top + h)};
      if (KeptBandIs(rows, layered != 0)) return (int32_t)h;
      Handle probe = nullptr;
      if (NewHandle((int32_t)need, &probe) == noErr && probe) {
        DisposeHandle(probe);
        return (int32_t)h;
      }
    }
    const int64_t rows = (freeBytes - kVwBandReserve) / perRow;
    if (rows <= 0) return 0;
    h = std::min(rows, h - 1);
    if (h <= 0) return 0;
  }
}

void VwShadedTileDone(void* context, const RenderOutputRecord* record) {
  BandContext* c = static_cast<BandContext*>(context);
  if (!c || !record || record->kind != 0 || !record->tile) return;
  const RECT r = ToRECT(*record->tile);
  GWorldPtr source = TileSource(c, r);
  if (c->window && r.right == c->lastRight && r.bottom == c->lastBottom) {
    gLateTile = LateTile{c->window, source, r};
  } else if (c->window) {
    CopyTile(c->window, c->penMode, source, r);
  }
  if (c->shown) {
    Region tile = NewRgn();
    if (tile) {
      RectRgn(tile, &r);
      UnionRgn(c->shown, tile, c->shown);
      DisposeRgn(tile);
    }
  }
}

int32_t VwRenderShaded(View3D* view, RenderSettings* options) {
  if (!gTableReady) {
    RndInitCallbackTable();
    gTableReady = true;
  }
  if (!TbOffscreenLockable(view->offscreen[0]) &&
      (VwEnsureOffscreen(view) != noErr || !TbOffscreenLockable(view->offscreen[0])))
    return kVwDrawDone;
  view->flags &= ~kViewStartBit;
  GWorldPtr viewOff = view->offscreen[0];
  const int32_t picture = (view->flags & kViewShadedBit15) ? 1 : 0;

  TbRgnRefreshBounds(view->invalid);
  MacRect invalidBox;
  EngRECTToMacRect(&(*view->invalid)->bounds, &invalidBox);
  const MacRect area = SectMac(invalidBox, view->rect);
  // The scene root is the first top-level object; its chain holds the rest.
  const MacRect objects = EngSiblingsScreenRect(EngGetSceneRoot());
  const MacRect objectArea = SectMac(area, objects);
  Region shown = VwShownRegion(view);

  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  if (EmptyMac(objectArea)) {
    if (TbBeginOffscreenDraw(viewOff) == noErr) {
      EnvDrawBackdrop(&view->rect, nullptr, 1);
      TbEndOffscreenDraw(viewOff);
    }
    TbRestoreGWorld(&saved);
    if (shown) {
      const RECT vr = ToRECT(view->rect);
      RectRgn(shown, &vr);
    }
    view->flags |= kViewStartBit;
    return kVwDrawDone;
  }
  if (shown) {
    const RECT vr = ToRECT(view->rect);
    RectRgn(shown, &vr);
    DiffRgn(shown, view->invalid, shown);
  }
  const bool layered = VwShadedLayered(view) != 0;
  const bool direct = !layered && TbGetPortDepth(viewOff) == 32;
  const MacRect renderArea = direct ? objectArea : area;
  const int32_t areaHeight = renderArea.bottom - renderArea.top;
  const int32_t bandHeight = direct ? areaHeight : VwShadedBandHeight(&renderArea, layered ? 1 : 0);
  if (bandHeight <= 0) return kVwDrawFailed;
  if (VwYieldCheck() == kVwYieldStop) return kVwDrawStopped;

  if (direct && TbBeginOffscreenDraw(viewOff) == noErr) {
    // The rest of the area gets the plain background.
    Region rest = NewRgn(), inner = NewRgn();
    if (rest && inner) {
      const RECT a = ToRECT(area), o = ToRECT(objectArea);
      RectRgn(rest, &a);
      RectRgn(inner, &o);
      DiffRgn(rest, inner, rest);
      if (!EmptyRgn(rest)) EnvDrawBackdrop(&view->rect, rest, 0);
    }
    DisposeRgn(rest);
    DisposeRgn(inner);
    TbEndOffscreenDraw(viewOff);
  }
  TbRestoreGWorld(&saved);

  const int16_t penMode = (view->flags & kViewSwitchA) ? 64 : kPenModeCopy;
  int32_t result = kVwDrawDone;
  // Every band (and the fit search of each) uses the same sample buffers;
  // under a caller's hold the band's offscreens are kept for the next frame.
  const bool outerHold = RndBuffersHeld() != 0;
  if (!outerHold) DropKeptBand();
  RndHoldBuffers();
  for (int32_t top = renderArea.top; top < renderArea.bottom && result == kVwDrawDone; top += bandHeight) {
    VwProgressSetSpan((float)(top - renderArea.top) / (float)areaHeight, (float)bandHeight / (float)areaHeight);
    MacRect bandRect = renderArea;
    bandRect.top = (int16_t)top;
    bandRect.bottom = (int16_t)std::min<int32_t>(top + bandHeight, renderArea.bottom);
    const RECT br = ToRECT(bandRect);
    GWorldPtr band = viewOff;
    bool made = true;
    MacRect held{}, nonzero{};
    bool heldKnown = false, nonzeroKnown = false;
    if (!direct) {
      band = nullptr;
      if (TakeKeptBand(br, layered, options->antialias == 1, &band, &held, &heldKnown)) {
        made = true;
      } else {
        made = TbNewOffscreen(br.left, br.top, br.right, br.bottom, 32, 0, &band) == noErr;
        if (made && layered)
          made = TbNewOffscreen(br.left, br.top, br.right, br.bottom, 32, 0, &gLayer) == noErr &&
                 TbNewOffscreen(br.left, br.top, br.right, br.bottom, 32, 0, &gComposite) == noErr;
      }
      if (made && layered && TbBeginOffscreenDraw(gLayer) == noErr) {
        EnvDrawBackdrop(&view->rect, nullptr, picture);
        TbEndOffscreenDraw(gLayer);
      }
    }
    if (made) {
      TbBeginOffscreenDraw(band);
      Region oldClip = NewRgn(), clip = NewRgn();
      if (oldClip) GetClip(oldClip);
      if (clip) {
        RectRgn(clip, &br);
        SectRgn(clip, view->invalid, clip);
        SetClip(clip);
      }
      // The band's own background is black: the colour goes on the layer.
      // A band offscreen of its own comes black (made so, or filled so
      // when kept); the view's offscreen drawn directly is painted black.
      if (band == viewOff) {
        FloatColor fog, black = {0.0f, 0.0f, 0.0f};
        EnvGetFogColour(&fog);
        EnvSetFogColour(&black);
        EnvDrawBackdrop(&view->rect, clip, 0);
        EnvSetFogColour(&fog);
      }

      RndSetupViewMapping(view->rect, view->kind);
      FRect f;
      EngGetWorldWindow(&f);
      const float window[4] = {f.left, f.top, f.right, f.bottom};
      const MacPoint fit = RndFitRenderSize(&view->rect, window, options, kVwRenderBudget);
      // The last tile of the drawing may wait for the copy that ends it when
      // its pixels stay until then: in the view's offscreen, or in a band
      // kept for the caller's next drawing.
      const bool lastBand = bandRect.bottom >= renderArea.bottom;
      const bool outlives = band == viewOff || (outerHold && (!layered || (gLayer && gComposite)));
      const bool mayWait = lastBand && outlives && penMode == kPenModeCopy;
      // A movie worker's window is memory nobody sees (the program shows
      // the frame it hands over): its tiles go only to their pixels.
      GrafPort* tilesShownOn = MovInFrameWorker() ? nullptr : view->port;
      BandContext ctx{band, viewOff, tilesShownOn, shown, penMode, mayWait ? br.right : -1, mayWait ? br.bottom : -1};
      if (fit.h > 0 && fit.v > 0 &&
          RndBeginRender(&view->rect, window, &fit, VwShadedTileDone, &ctx, options, view->kind) == 1) {
        // The view's checks hold for this band only; the callers' come back after.
        const RndYieldProc oldYield = RndGetYieldCallback();
        const RndProgressProc oldProgress = RndGetProgressCallback();
        RndSetYieldCallback(VwYieldCheck);
        RndSetProgressCallback(VwProgressUpdate);
        MacRect pixelRect;
        EngRECTToMacRect(&band->portRect, &pixelRect);
        if (heldKnown) RndHoldOutputZero(&held);
        result = RndRenderTiled(&bandRect, &pixelRect, TbGetPortPixels(band), TbGetPortRowLongs(band));
        nonzeroKnown = band != viewOff && RndOutputWrittenBox(&nonzero) != 0;
        RndSetYieldCallback(oldYield);
        RndSetProgressCallback(oldProgress);
        RndEndRender();
        // A drawing that does not finish has no copy to end it.
        if (result != kVwDrawDone) VwShowLateTile(nullptr);
      } else {
        result = kVwDrawFailed;
      }
      // The tiles' copies leave the window current: the clip goes back on
      // the band it was taken from (the view's own offscreen in direct mode,
      // whose next drawings would otherwise be cut to this band).
      SetGWorld(band, nullptr);
      if (oldClip) SetClip(oldClip);
      DisposeRgn(oldClip);
      DisposeRgn(clip);
      TbEndOffscreenDraw(band);
      TbRestoreGWorld(&saved);

      if (result == kVwDrawDone && band != viewOff) {
        GWorldPtr source = band;
        if (layered && gLayer) {
          LayRect(band, gLayer, gLayer, br);
          source = gLayer;
        }
        RECT cut;
        const RECT ar = ToRECT(area);
        if (SectRect(&br, &ar, &cut)) {
          SetGWorld(source, nullptr);
          PenMode(penMode);
          TbCopyOffscreenToOffscreen(source, &cut, viewOff, &cut);
          SetGWorld(source, nullptr);
          PenMode(kPenModeCopy);
          TbRestoreGWorld(&saved);
        }
      }
      if (result == kVwDrawDone && bandRect.bottom < renderArea.bottom && view->port) {
        SetPort(view->port);
        PenMode(penMode);
        TbCopyOffscreenToPort(view->port, &br, viewOff, &br);
        PenMode(kPenModeCopy);
        TbRestoreGWorld(&saved);
      }
    } else {
      result = kVwDrawFailed;
    }
    if (outerHold && made && band && band != viewOff && (!layered || (gLayer && gComposite))) {
      gKeptBand = KeptBand{band, gLayer, gComposite, br, nonzeroKnown, nonzero};
      RndOnBuffersReleased(DropKeptBand);
    } else {
      if (band != viewOff) TbDisposeOffscreen(band);
      TbDisposeOffscreen(gLayer);
      TbDisposeOffscreen(gComposite);
    }
    gLayer = gComposite = nullptr;
  }
  RndReleaseBuffers();
  view->flags |= kViewStartBit;
  if (shown) SetEmptyRgn(shown);
  return result;
}
