// The preview scene and the progressive previews of the dialogs.
#include "scene/thumbs.h"

#include <vector>

#include "engine/colour.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/rects.h"
#include "mac/shapes.h"
#include "render/bounds.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/raycast.h"

PvwHooks gPvwHooks;

namespace {

struct PreviewScene {
  bool made = false;
  std::vector<SceneObject*> objects;  // what the preview shows, in order
  SceneObject* sphere = nullptr;
  LightBlock* light = nullptr;
  EnvSettings env;
  RenderSettings settings;
  GWorldPtr backdrop = nullptr;
  RECT area = {0, 0, 0, 0};
};

PreviewScene gScene;

// Chains the free-standing objects of the list behind each other so that
// the casts walk them all; objects already in a tree stay where they are.
void LinkObjects(bool link) {
  for (size_t i = 0; i + 1 < gScene.objects.size(); ++i) {
    SceneObject* a = gScene.objects[i];
    SceneObject* b = gScene.objects[i + 1];
    if (link) {
      if (!a->next && !b->back) {
        a->next = b;
        b->back = a;
      }
    } else if (a->next == b && b->back == a) {
      a->next = nullptr;
      b->back = nullptr;
    }
  }
}

void DisposeBackdrop() {
  if (gScene.backdrop) TbDisposeOffscreen(gScene.backdrop);
  gScene.backdrop = nullptr;
}

uint16_t Channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 0xFFFF;
  return (uint16_t)(v * 65535.0f + 0.5f);
}

// The preview's pixels are square in preview units: its shorter side spans
// -1 to 1 and the longer one as much more as it is longer, so that the
// ball of a frame wider than high is round, not drawn out to an ellipse.
float ShorterSide(int32_t width, int32_t height) { return (float)(width < height ? width : height); }

void ComputeUnits(ProgressivePreview* r) {
  const float side = ShorterSide(r->width, r->height);
  r->blockHeight = r->blockWidth = side > 0 ? (float)r->block / side * 2.0f : 0.0f;
}

void PaintBlock(ProgressivePreview* r) {
  float point[2] = {r->pointX, r->pointY};
  float c[3] = {0, 0, 0};
  r->callback(point, c, r->userData);
  const RGBColor colour = {Channel(c[0]), Channel(c[1]), Channel(c[2])};
  // One pixel up and left of the cell, so that neighbouring blocks overlap.
  const RECT cell = {r->left - 1, r->top - 1, r->left + r->block, r->top + r->block};
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  if (r->offscreen && TbBeginOffscreenDraw(r->offscreen) == noErr) {
    RGBForeColor(&colour);
    PaintRect(&cell);
    TbEndOffscreenDraw(r->offscreen);
  }
  TbRestoreGWorld(&saved);
  if (r->port) {
    SetPort(r->port);
    RECT moved = {cell.left + r->controlRect.left, cell.top + r->controlRect.top,
                  cell.right + r->controlRect.left, cell.bottom + r->controlRect.top};
    RECT clipped;
    if (SectRect(&moved, &r->controlRect, &clipped)) {
      RGBForeColor(&colour);
      PaintRect(&clipped);
    }
  }
}

void Advance(ProgressivePreview* r) {
  r->notFirstInRow = 1;
  r->left = (int16_t)(r->left + r->block);
  r->pointX += r->blockWidth;
  if (r->left < r->width) return;
  r->pointY -= r->blockHeight;
  r->top = (int16_t)(r->top + r->block);
  r->oddRow = (int16_t)(r->oddRow ? 0 : 1);
  if (r->top >= r->height) {
    r->block = (int16_t)(r->block / 2);
    if (r->block == 0) r->state = 1;
    ComputeUnits(r);
    r->top = 0;
    r->pointY = r->windowTop;
    r->oddRow = 0;
  }
  r->left = 0;
  r->notFirstInRow = 0;
  r->pointX = r->windowLeft;
}

}  // namespace

// --- The preview scene -----------------------------------------------------------------

int32_t PvwInit() {
  if (gScene.made) return 1;
  SceneObject* sphere = EngNewObject(kObjSphere);
  if (!sphere) return 0;
  EngReinitPrimitive(sphere);
  sphere->flagsA |= kObjPickable;
  EngUpdateWorldMatrices(sphere);
  EngUpdateObjectBounds(sphere);  // the boxes the shading cast culls by
  LightBlock* light = EngNewLight(kLightSpot);
  if (!light) {
    EngDeleteObjectChain(sphere);
    return 0;
  }
  light->position = {5, 5, 5};
  light->direction = {-0.577f, -0.577f, -0.577f};
  light->value = 0.0f;
  light->spotExponent = 5.75f;
  light->coneCosine = 0.5125f;
  gScene.sphere = sphere;
  gScene.light = light;
  gScene.objects.clear();
  EnvInitDefaults(&gScene.env);
  RndInitRenderSettings(&gScene.settings);
  gScene.settings.viewSwitchB = 0;
  gScene.settings.reflectionRays = 1;
  gScene.settings.transparencyRays = 0;
  gScene.made = true;
  return 1;
}

void PvwShutdown() {
  if (!gScene.made) return;
  LinkObjects(false);
  gScene.objects.clear();
  // The sphere wears the surface of the dialog that last previewed one (a
  // document's, a page's own): never its own, and by now perhaps freed by
  // its owner, so the sphere goes without it.
  if (gScene.sphere) gScene.sphere->surface = nullptr;
  EngDeleteObjectChain(gScene.sphere);
  EngFreeLight(gScene.light);
  DisposeBackdrop();
  gScene = PreviewScene{};
}

SceneObject* PvwDefaultObject() { return gScene.sphere; }

void PvwResetState() {
  LinkObjects(false);
  gScene.objects.clear();
}

void PvwAddObject(SceneObject* object) {
  if (!object) object = gScene.sphere;
  if (!object) return;
  LinkObjects(false);
  gScene.objects.push_back(object);
  LinkObjects(true);
}

void PvwSetEnvironment(const EnvSettings* env, const RECT* area) {
  if (env) {
    gScene.env = *env;
    if (area) gScene.area = *area;
    if (!env->backdrop) DisposeBackdrop();
  } else {
    EnvInitDefaults(&gScene.env);
    DisposeBackdrop();
  }
}

void PvwSetBackdropPicture(GWorldPtr picture) {
  if (picture != gScene.backdrop) DisposeBackdrop();
  gScene.backdrop = picture;
}

int32_t PvwRenderPreview(const float point[2], float colour[3], Surface surface) {
  colour[0] = colour[1] = colour[2] = 0.0f;
  if (!gScene.made) return 1;
  // The surface is the caller's: the sphere wears it for this point only,
  // so that it never keeps a surface its owner frees later.
  Surface savedSurface = gScene.sphere ? gScene.sphere->surface : nullptr;
  if (gScene.sphere) gScene.sphere->surface = surface;
  SceneObject* savedRoot = EngGetSceneRoot();
  LightBlock* savedLights = EngGetLightList();
  EnvSettings savedEnv;
  EnvGetSettings(&savedEnv);
  RenderSettings savedSettings;
  RndGetRenderSettings(&savedSettings);

  EngSetSceneRoot(gScene.objects.empty() ? gScene.sphere : gScene.objects.front());
  gScene.light->next = nullptr;
  EngSetLightList(gScene.light);
  EnvSetSettings(&gScene.env, 0);
  RndSetRenderSettings(&gScene.settings);
  RndSetRayMode(0);

  Ray ray = {{0, 0, 10, 1}, {point[0], point[1], -8, 0}};
  HitRecord hit = {};
  hit.distance = -1.0;
  RndCastRay(&ray, &hit);
  if (hit.distance != -1.0) {
    hit.eye = {0, 0, 10};
    float c[4];
    if (RndShadeHit(&hit, 1, 1.0f, c, 1, 1.0f) == 0) {
      colour[0] = c[0];
      colour[1] = c[1];
      colour[2] = c[2];
    }
    RndFreeHitExtra(&hit);
  } else if (gScene.backdrop) {
    const int32_t w = gScene.area.right - gScene.area.left;
    const int32_t h = gScene.area.bottom - gScene.area.top;
    // Preview units to the area's pixels, the units square as the
    // previews lay them out (the shorter side spans -1 to 1).
    const float side = ShorterSide(w, h);
    const float halfWidth = side > 0 ? (float)w / side : 1.0f, halfHeight = side > 0 ? (float)h / side : 1.0f;
    const int32_t px = gScene.area.left + (int16_t)(((point[0] + halfWidth) * side) / 2.0f);
    const int32_t py = gScene.area.bottom - (int16_t)(((point[1] + halfHeight) * side) / 2.0f);
    TbSavedGWorld saved;
    TbSaveGWorld(&saved);
    SetPort(gScene.backdrop);
    RGBColor c;
    GetCPixel(px, py, &c);
    TbRestoreGWorld(&saved);
    colour[0] = c.red / 65535.0f;
    colour[1] = c.green / 65535.0f;
    colour[2] = c.blue / 65535.0f;
  }

  EngSetSceneRoot(savedRoot);
  EngSetLightList(savedLights);
  EnvSetSettings(&savedEnv, 0);
  RndSetRenderSettings(&savedSettings);
  if (gScene.sphere) gScene.sphere->surface = savedSurface;
  return 1;
}

// --- Progressive previews ----------------------------------------------------------------

int32_t PvwCreate(GrafPort* port, const RECT* rect, ProgressivePreview** out) {
  if (!out || !rect) return 0;
  *out = nullptr;
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(ProgressivePreview), &p) != noErr || !p) return 0;
  ProgressivePreview* r = reinterpret_cast<ProgressivePreview*>(p);
  r->port = port;
  r->controlRect = *rect;
  const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
  r->width = (int16_t)(width > 0 ? width : 0);
  r->height = (int16_t)(height > 0 ? height : 0);
  r->localRect = {0, 0, r->width, r->height};
  if (TbNewOffscreen(0, 0, r->width, r->height, 32, 0, &r->offscreen) != noErr) r->offscreen = nullptr;
  r->region = NewRgn();
  const int16_t larger = r->width > r->height ? r->width : r->height;
  int16_t block = 1;
  while (block < larger && block < 0x4000) block = (int16_t)(block * 2);
  r->initialBlock = block;
  r->block = block;
  const float side = ShorterSide(r->width, r->height);
  const float halfWidth = side > 0 ? (float)r->width / side : 1.0f, halfHeight = side > 0 ? (float)r->height / side : 1.0f;
  r->windowLeft = -halfWidth;
  r->windowTop = halfHeight;
  r->windowRight = halfWidth;
  r->windowBottom = -halfHeight;
  ComputeUnits(r);
  r->pointX = r->windowLeft;
  r->pointY = r->windowTop;
  if (port) SetPort(port);
  r->eraseColour = {0, 0, 0};
  r->state = 1;
  r->stop = 0;
  *out = r;
  return 1;
}

void PvwStartProgressive(PvwCallback callback, void* userData, ProgressivePreview* r) {
  if (!r) return;
  if (callback) {
    r->callback = callback;
    r->userData = userData;
  }
  if (r->offscreen) TbFillOffscreen(r->offscreen, &r->eraseColour);
  r->block = r->initialBlock;
  r->top = r->left = 0;
  r->oddRow = r->notFirstInRow = 0;
  ComputeUnits(r);
  r->pointX = r->windowLeft;
  r->pointY = r->windowTop;
  r->state = r->callback ? 0 : 1;
}

void PvwStep(ProgressivePreview* r) {
  if (!r || r->state != 0 || !r->callback) return;
  if (r->port) SetPort(r->port);
  for (;;) {
    if (r->state == 0) {
      // Later passes skip the cells whose corner the pass before painted.
      if (r->block == r->initialBlock || r->oddRow || r->notFirstInRow) PaintBlock(r);
      Advance(r);
    }
    if (r->left % 10 == 0 && gPvwHooks.messageWaiting && gPvwHooks.messageWaiting()) break;
    if (r->stop || r->state != 0) break;
  }
  const RGBColor black = {0, 0, 0};
  RGBForeColor(&black);
}

void PvwDrawThumbnail(ProgressivePreview* r) {
  if (!r) return;
  if (!r->offscreen) {
    PvwStartProgressive(nullptr, nullptr, r);
    return;
  }
  if (r->port) SetPort(r->port);
  PenMode(64);
  TbCopyOffscreenToPort(r->port, &r->localRect, r->offscreen, &r->controlRect);
  PenMode(kPenModeCopy);
}

void PvwDispose(ProgressivePreview* r) {
  if (!r) return;
  if (r->region) DisposeRgn(r->region);
  if (r->offscreen) TbDisposeOffscreen(r->offscreen);
  DisposePtr(reinterpret_cast<Ptr>(r));
}

int32_t PvwStubZero() { return 0; }
int32_t AppStubOne() { return 1; }
