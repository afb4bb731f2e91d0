// The scene environment: ambient light, background and fog, backdrop and
// reflection map.
#include "render/env.h"

#include <cstring>

#include "engine/surface.h"
#include "mac/inert.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "render/picmap.h"
#include "render/surfeval.h"

namespace {

// Holds the same values EnvInitDefaults gives, so fog and the getters work before any
// EnvSetSettings; change the two together.
EnvSettings gEnv = {{0.1f, 0.1f, 0.1f}, nullptr, {0, 0, 0}, nullptr, kBackdropCentred,
                    nullptr, 0, 0.0f, 20.0f};
// Owned here: ReloadBackdrop and EnvReleaseBackdrop kill it, so a handle got from
// EnvGetBackdropPicture is stale after either.
Picture gBackdropPicture = nullptr;

// An all-ones handle that also means "no map". Both setters turn it into null, which lets
// EnvSampleReflection test for null alone before it dereferences.
const Surface kNoReflectionMap = (Surface)(intptr_t)-1;

void SetSourceMode(int16_t mode) {
  if (gRndPictureHooks.setPictureSourceMode) gRndPictureHooks.setPictureSourceMode(mode);
}

// Drops the loaded backdrop picture and opens the backdrop surface's
// picture again: the first channel's picture map, then the fallback picture
// resource, which this platform does not have.
void ReloadBackdrop(int32_t sourceMode) {
  // Killed before anything can fail, so every early exit leaves null and EnvDrawBackdrop falls
  // back to the plain colour.
  if (gBackdropPicture) {
    KillPicture(gBackdropPicture);
    gBackdropPicture = nullptr;
  }
  if (!gEnv.backdrop || !*gEnv.backdrop) return;
  // A copy, so whatever the open hook changes in the channel does not reach the surface.
  SurfaceChannel map = (*gEnv.backdrop)->channel[0];
  Picture picture = nullptr;
  if (RndPicMapWord(&map, kPictureMapKind) != kPictureKindNone && gRndPictureHooks.openPictureRelocating) {
    // Mode 1 is in force for the open call only and goes back to 0 at once. EnvSetSettings asks
    // for it, EnvSetBackdrop does not.
    if (sourceMode) SetSourceMode(1);
    picture = gRndPictureHooks.openPictureRelocating(&map, 1);
    if (sourceMode) SetSourceMode(0);
  }
  if (!picture) {
    Handle fallback = GetPicture(kFallbackPictureId);
    if (fallback) {
      // Detached so that the resource manager no longer owns the handle and KillPicture may free
      // it later.
      DetachResource(fallback);
      picture = reinterpret_cast<Picture>(fallback);
    }
  }
  gBackdropPicture = picture;
}

// A region, when given, takes the place of the rectangle. PenNormal comes first because a leftover
// pen pattern or mode would alter the fill.
void PaintBackground(const RECT* rect, Region region) {
  RGBColor c;
  EngColorToRGB16(&c, gEnv.background);
  PenNormal();
  RGBForeColor(&c);
  if (region)
    PaintRgn(region);
  else
    PaintRect(rect);
}

}  // namespace

void EnvInitDefaults(EnvSettings* settings) {
  std::memset(settings, 0, sizeof(*settings));
  settings->ambient = {0.1f, 0.1f, 0.1f};
  settings->background = {0.0f, 0.0f, 0.0f};
  settings->placement = kBackdropCentred;
  settings->fogRange = 20.0f;
}

void EnvGetSettings(EnvSettings* out) { *out = gEnv; }

// With reload 0 the picture already open stays, even if the new settings name another backdrop
// surface.
void EnvSetSettings(const EnvSettings* settings, int32_t reload) {
  gEnv = *settings;
  if (gEnv.reflection == kNoReflectionMap) gEnv.reflection = nullptr;
  if (reload) ReloadBackdrop(1);
}

void EnvGetAmbient(FloatColor* out) { *out = gEnv.ambient; }
void EnvGetFogColour(FloatColor* out) { *out = gEnv.background; }
void EnvSetFogColour(const FloatColor* colour) { gEnv.background = *colour; }

// Always reopens, even for the same surface; a null surface just drops the picture.
void EnvSetBackdrop(Surface surface) {
  gEnv.backdrop = surface;
  ReloadBackdrop(0);
}

Surface EnvGetBackdrop() { return gEnv.backdrop; }
Picture EnvGetBackdropPicture() { return gBackdropPicture; }

// The backdrop surface stays set, so a later reload can open the picture again; until then drawing
// gives the background colour.
void EnvReleaseBackdrop() {
  if (gBackdropPicture) KillPicture(gBackdropPicture);
  gBackdropPicture = nullptr;
}

// Top-left and centred keep the frame's size. Centred example: a 200 x 100 frame in a view 0, 0 to
// 640, 480 gets left 320 - 100 = 220 and top 240 - 50 = 190, so right 420 and bottom 290. A frame
// 800 wide starts at -80 and overhangs both sides.
void EnvBackdropDestination(const RECT* view, const RECT* frame, int32_t placement, RECT* out) {
  int32_t width = frame->right - frame->left;
  int32_t height = frame->bottom - frame->top;
  switch ((int16_t)placement) {
    case kBackdropTopLeft:
      out->left = view->left;
      out->top = view->top;
      break;
    case kBackdropStretched:
      *out = *view;
      return;
    default:  // centred; no other placement is produced
      // The picture's own centre goes to the view's centre.  The destination
      // is where the frame's corner lands, so the frame's corner is not
      // subtracted again (that would move a picture whose frame does not
      // start at 0, 0 off the centre by its corner).
      out->left = (view->left + (view->right - view->left) / 2) - width / 2;
      out->top = (view->top + (view->bottom - view->top) / 2) - height / 2;
      break;
  }
  out->right = out->left + width;
  out->bottom = out->top + height;
}

void EnvDrawBackdrop(const MacRect* view, Region region, int32_t pictureFlag) {
  RECT rect;
  EngMacRectToRECT(view, &rect);
  if (!gBackdropPicture || !*gBackdropPicture || !pictureFlag) {
    PaintBackground(&rect, region);
    return;
  }
  // The clip becomes the old clip cut by the region, so neither fill nor picture paints outside
  // either. SetClip copies, so the narrowed region can go at once, while the saved one must last
  // until the clip is put back.
  Region saved = nullptr;
  if (region) {
    saved = NewRgn();
    Region narrowed = NewRgn();
    if (saved && narrowed) {
      GetClip(saved);
      SectRgn(saved, region, narrowed);
      SetClip(narrowed);
    }
    if (narrowed) DisposeRgn(narrowed);
  }
  RECT destination;
  EnvBackdropDestination(&rect, &(*gBackdropPicture)->frame, gEnv.placement, &destination);
  RGBColor c;
  // The colour goes down first because a centred or top-left picture may leave part of the view
  // uncovered.
  EngColorToRGB16(&c, gEnv.background);
  RGBForeColor(&c);
  PaintRect(&rect);
  DrawPicture(gBackdropPicture, &destination);
  if (saved) {
    SetClip(saved);
    DisposeRgn(saved);
  }
}

void EnvSetReflectionMap(Surface surface) {
  gEnv.reflection = surface == kNoReflectionMap ? nullptr : surface;
}

Surface EnvGetReflectionMap() { return gEnv.reflection; }

// Evaluates the map as a surface, with the direction as the sampled point; a non-zero surface type
// adds the cylinder projection. Without a map the answer is the background colour and success. On
// failure `out` is left untouched.
EngStatus EnvSampleReflection(const Vec3* direction, FloatColor* out) {
  Surface map = gEnv.reflection;
  if (!map || !*map) {
    *out = gEnv.background;
    return kEngOK;
  }
  SurfaceParams params;
  std::memset(&params, 0, sizeof(params));
  float point[3] = {direction->x, direction->y, direction->z};
  SurfaceSampleRecord record;
  RndInitSampleRecord(&record);
  record.output = &params;
  record.point = point;
  record.projection = (*map)->type != 0 ? RndProjectCylinder : nullptr;
  SetSourceMode(2);
  EngStatus status = RndSurfaceParams(map, &record);
  // Reset before the status is tested, so a failed evaluation does not leave mode 2 set.
  SetSourceMode(0);
  if (status != kEngOK) return status;
  *out = params.colour;
  return kEngOK;
}

int32_t EnvGetFogOn() { return gEnv.fogOn; }

// Linear blend towards the background. With start 10 and range 20, distance 15 gives d = 5 and f =
// 0.25, so three quarters of the colour remain; from distance 30 on it is all background.
void EnvApplyFog(FloatColor* colour, float distance) {
  if (!gEnv.fogOn) return;
  float d = distance - gEnv.fogStart;
  // Written as a negated test so that a distance that is not a number leaves the colour alone.
  if (!(d > 0.0f)) return;
  // A range of 0 (or not a number, from a damaged file) fogs at once.
  if (!(gEnv.fogRange > 0.0f) || d >= gEnv.fogRange) {
    *colour = gEnv.background;
    return;
  }
  float f = d / gEnv.fogRange;
  colour->red = (1.0f - f) * colour->red + f * gEnv.background.red;
  colour->green = (1.0f - f) * colour->green + f * gEnv.background.green;
  colour->blue = (1.0f - f) * colour->blue + f * gEnv.background.blue;
}

void EnvFogRecordDefaults(FogRecord* out) {
  out->on = 0;
  out->start = 0.0f;
  out->range = 20.0f;
}

void EnvGetFogRecord(const EnvSettings* settings, FogRecord* out) {
  out->on = settings->fogOn;
  out->start = settings->fogStart;
  out->range = settings->fogRange;
}

// Touches the three fog fields only; the renderer sees them once the record goes through
// EnvSetSettings.
void EnvSetFogRecord(EnvSettings* settings, const FogRecord* fog) {
  settings->fogOn = fog->on;
  settings->fogStart = fog->start;
  settings->fogRange = fog->range;
}

static void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// Each byte is widened to unsigned first; shifting a top byte of 0x80 or more as an int would
// reach the sign bit.
static uint32_t GetLE32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Copies the bits through memcpy, since reading a float through an integer pointer breaks the
// aliasing rules.
static uint32_t FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

static float BitsFloat(uint32_t v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

void EnvWriteFogRecord(const FogRecord* fog, uint8_t out[kFogRecordSize]) {
  PutLE32(out, (uint32_t)fog->on);
  PutLE32(out + 4, FloatBits(fog->start));
  PutLE32(out + 8, FloatBits(fog->range));
}

// Defaults go in first, so a null or short input still leaves a usable record beside the error.
// Bytes past the record are ignored, and values are taken unchecked, which is why EnvApplyFog
// guards the range.
EngStatus EnvReadFogRecord(const uint8_t* in, int32_t size, FogRecord* out) {
  EnvFogRecordDefaults(out);
  if (!in || size < kFogRecordSize) return 0x10000;
  out->on = (int32_t)GetLE32(in);
  out->start = BitsFloat(GetLE32(in + 4));
  out->range = BitsFloat(GetLE32(in + 8));
  return kEngOK;
}
