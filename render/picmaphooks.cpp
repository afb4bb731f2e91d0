// Connects the picture maps and the environment to the surface evaluation
// and to the scene model.
#include "engine/object.h"
#include "engine/surface.h"
#include "render/env.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "render/surfhooks.h"

namespace {

SurfaceChannel* FirstChannel(Surface surface) {
  return surface && *surface ? &(*surface)->channel[0] : nullptr;
}

// A new picture map starts unloaded and samples its picture when the
// surface is evaluated.
void InitPictureMapHook(Surface surface) {
  SurfaceChannel* map = FirstChannel(surface);
  if (!map) return;
  RndInitPictureMap(map);
  map->shade = (void*)&RndShadePictureMap;
}

void UnloadPictureMapHook(Surface surface) {
  if (SurfaceChannel* map = FirstChannel(surface)) RndUnloadPictureMap(map);
}

// A movie picture shows the frame of its movie time: when the scene time
// moves it elsewhere, the loaded frame is let go so that the next sample
// opens the frame of the new time, and the backdrop (whose picture the
// environment holds, not the map) is changed so that it is opened again.
// Pictures of other kinds never change.
int32_t AdvancePictureMapHook(Surface surface, float time) {
  SurfaceChannel* map = FirstChannel(surface);
  if (!map || (*surface)->channel[0].kind != kMapPicture ||
      RndPicMapWord(map, kPictureMapKind) != kPictureKindMovie)
    return 0;
  int32_t ms = (int32_t)(time * 1000.0f);
  if (RndPicMapLong(map, kPictureMapMovieTime) == ms) return 0;
  RndSetPicMapLong(map, kPictureMapMovieTime, ms);
  if (RndPicMapImage(map)) {
    RndUnloadPictureMap(map);
    return 1;
  }
  return surface == EnvGetBackdrop() ? 1 : 0;
}

void PictureSurfaceChangedHook(Surface surface) {
  if (surface && surface == EnvGetBackdrop()) EnvSetBackdrop(surface);
}

}  // namespace

void RndInstallPictureHooks() {
  gRndSurfaceHooks.samplePicture = RndSamplePicture;
  gRndSurfaceHooks.wrapUV = RndWrapUV;
  gEngSceneHooks.initPictureMap = InitPictureMapHook;
  gEngSceneHooks.unloadPictureMap = UnloadPictureMapHook;
  gEngSceneHooks.advancePictureMap = AdvancePictureMapHook;
  gEngSceneHooks.pictureSurfaceChanged = PictureSurfaceChangedHook;
}
