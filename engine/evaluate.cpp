// Scene evaluation: objects from their keys at the current time, then the
// world matrices, lights, cameras and animated picture maps.

#include "engine/evaluate.h"

#include <cmath>
#include <cstring>

#include "engine/interp.h"
#include "engine/light.h"
#include "engine/morph.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/lists.h"

// Weights of the earlier and later key. EngEvaluateObject sets this pair for EngBlendTypeBlock,
// and EngEvaluateSurfaceChannel sets the pair below for EngBlendKeySurfaces. They hold the values
// of the last object evaluated, so the setter must run before the reader.
static double gW0 = 1.0, gW1 = 0.0;
static float gS0 = 1.0f, gS1 = 0.0f;
// Taken from the toolbox by EngPrepareScene; while it is null, progress steps do nothing and the
// counter stands still.
static TbStackCallbackProc gProgress = nullptr;
static float gProgressCounter = 0.0f;

double EngSegmentWeight0() { return gW0; }
double EngSegmentWeight1() { return gW1; }
float EngSurfaceWeight0() { return gS0; }
float EngSurfaceWeight1() { return gS1; }

static void ProgressStep() {
  if (!gProgress) return;
  gProgressCounter += 1.0f;
  gProgress(0, kEngProgressStep, &gProgressCounter);
}

// --- One object ---------------------------------------------------------------------

EngStatus EngEvaluateObject(SceneObject* o, int32_t skip) {
  if (!o) return kEngBadArgument;
  if (!o->keys) return kEngOutOfMemory;
  ProgressStep();
  const float t = EngGetCurrentTime();
  AnimKey k[4];
  // k[1] and k[2] bound the segment; the outer two serve the angle unwrapping and the smooth path.
  // All four are dereferenced below.
  EngFindSplineKeys(o, t, &k[0], &k[1], &k[2], &k[3]);
  AnimKeyRecord* b = *k[1];
  AnimKeyRecord* c = *k[2];
  Vec3 angles[4];
  // Unwrapping works on copies, so the rotations stored in the keys stay as they are.
  for (int i = 0; i < 4; ++i) angles[i] = (*k[i])->transform.rotation;
  EngUnwrapKeyAngles(&angles[0], &angles[1], &angles[2], &angles[3]);

  int zeroLength = 0;
  // Keys this close count as one: the earlier takes full weight and the division by their distance
  // is avoided.
  if (fabs((double)c->time - b->time) <= 0.0001) {
    gW0 = 1.0;
    gW1 = 0.0;
    zeroLength = 1;
  } else {
    // With keys at 2 and 4 and t = 3.5, u is 0.75 before easing. Both easing percentages come from
    // the earlier key, which describes the segment after it.
    double u = ((double)t - b->time) / ((double)c->time - b->time);
    u = EngEaseSegment(u, b->easeOut * 0.01, b->easeIn * 0.01);
    gW0 = 1.0 - u;
    gW1 = u;
  }

  if (!(skip & kKeyTransform)) {
    // The earlier key alone decides whether the segment is smooth.
    if (b->flags & kKeySmooth) {
      const ObjectTransform* tr[4] = {&(*k[0])->transform, &b->transform, &c->transform,
                                      &(*k[3])->transform};
      EngSplineInterpolate3(&o->transform, tr, angles, (float)gW1);
    } else {
      EngBlendTransform(&o->transform, &b->transform, &c->transform, &angles[1], &angles[2], gW0,
                        gW1, zeroLength);
    }
    // Interpolating unwrapped angles can leave the normal range, so the result is wrapped
    // afterwards.
    Vec3& r = o->transform.rotation;
    r.x = EngWrapAngle(r.x);
    r.y = EngWrapAngle(r.y);
    r.z = EngWrapAngle(r.z);
  }
  if (!(skip & kKeyTypeData)) {
    // A failure here returns with the transform already updated, but with surface and callback not
    // run.
    EngStatus st = EngBlendTypeBlock(o, k[1], k[2]);
    if (st != kEngOK) return st;
  }
  if (!(skip & kKeySurface)) EngEvaluateSurfaceChannel(o, t);
  // Runs last so that the callback sees, and may override, the finished values.
  if (o->afterEvaluation) o->afterEvaluation(EngGetSceneRoot(), o, t);
  return kEngOK;
}

// --- Type block -----------------------------------------------------------------------

// Makes the outline the attached one (retained; the old one released).
static EngStatus AttachOutline(SceneObject* o, Outline outline) {
  Outline old = (Outline)EngGetAttachment(o, kAttachOutline);
  if (old == outline) return kEngOK;
  // The new outline is retained before the old one is released. If attaching fails, the retain is
  // undone and the old outline stays in place.
  EngRetainOutline(outline);
  EngStatus st = EngSetAttachment(o, kAttachOutline, outline);
  if (st != kEngOK) {
    EngReleaseOutline(outline);
    return st;
  }
  EngReleaseOutline(old);
  return kEngOK;
}

static EngStatus UseOutlineMesh(SceneObject* o, Outline outline) {
  Mesh* m = nullptr;
  // On failure the object keeps the mesh pointers it had.
  EngStatus st = EngBuildOutlineMesh(outline, &m);
  if (st != kEngOK) return st;
  o->objectMesh = o->displayMesh = m;
  return kEngOK;
}

// Called once to overwrite and, between keys, once more to add, which yields the weighted sum.
// Intensities 2 and 6 with weights 0.75 and 0.25 give 1.5, then 1.5 + 1.5 = 3. The pointer order
// must match the order of lightColour and lightValues.
static void SetLightFromKey(LightBlock* l, const KeyTypeData& d, double w, bool add) {
  float* c[3] = {&l->colour.red, &l->colour.green, &l->colour.blue};
  float* v[4] = {&l->value, &l->spotExponent, &l->coneCosine, &l->intensity};
  for (int i = 0; i < 3; ++i) *c[i] = (float)((add ? *c[i] : 0.0f) + d.lightColour[i] * w);
  for (int i = 0; i < 4; ++i) *v[i] = (float)((add ? *v[i] : 0.0f) + d.lightValues[i] * w);
}

EngStatus EngBlendTypeBlock(SceneObject* o, AnimKey previous, AnimKey next) {
  if (!o || !previous || !next) return kEngBadArgument;
  const float t = EngGetCurrentTime();
  AnimKeyRecord* b = *previous;
  AnimKeyRecord* c = *next;
  double w0 = gW0, w1 = gW1;
  bool both = true;
  // Exactly on a key only that key is used. At the later one it takes the place of b along with
  // its weight, so the code below needs a single one-key path.
  if (t == b->time) {
    both = false;
  } else if (t == c->time) {
    both = false;
    b = c;
    w0 = w1;
  }
  const bool outlineType = EngIsOutlineType(o->type);
  if (outlineType) {
    Outline attached = (Outline)EngGetAttachment(o, kAttachOutline);
    // A missing mesh also forces a build, even when the right outline is already attached.
    if (b->typeData.outline && (b->typeData.outline != attached || !o->objectMesh)) {
      EngStatus st = AttachOutline(o, b->typeData.outline);
      if (st != kEngOK) return st;
      st = UseOutlineMesh(o, b->typeData.outline);
      if (st != kEngOK) return st;
    }
  }
  LightBlock* light = o->type == kObjLight ? (LightBlock*)EngGetAttachment(o, kAttachLight) : nullptr;
  if (light) SetLightFromKey(light, b->typeData, w0, false);
  View3D* view = o->type == kObjCamera ? (View3D*)EngGetAttachment(o, kAttachCamera) : nullptr;
  float lens = (float)(b->typeData.lens * w0);

  if (both) {
    Outline attached = outlineType ? (Outline)EngGetAttachment(o, kAttachOutline) : nullptr;
    // After the step above the earlier outline is normally attached, so two keys that share an
    // outline need no morph.
    if (outlineType && c->typeData.outline && attached != c->typeData.outline) {
      Outline morph = EngMorphOutlines(b->typeData.outline, c->typeData.outline, (float)w1,
                                       (float)w0);
      if (!morph) return kEngOutOfMemory;
      EngStatus st = AttachOutline(o, morph);
      if (st != kEngOK) {
        // A morph that could not be attached has no other owner.
        EngDisposeOutline(morph);
        return st;
      }
      st = UseOutlineMesh(o, morph);
      if (st != kEngOK) return st;
    }
    if (light) SetLightFromKey(light, c->typeData, w1, true);
    lens = (float)(lens + c->typeData.lens * w1);
  }
  // Done after both keys have contributed, so the surface gets the blended colour. The inherit
  // marker is excluded because it stands for the parent's surface and must not be recoloured.
  if (light && o->surface && o->surface != kEngInheritSurface) {
    EngSetSurfaceColor(o->surface, light->colour.red, light->colour.green, light->colour.blue);
  }
  if (view && gEngSceneHooks.setViewLens) gEngSceneHooks.setViewLens(view, lens);
  // Measured last, because the mesh may have been replaced twice above. An existing box is
  // reshaped in place.
  if (outlineType && o->objectMesh) {
    Box3 box;
    EngMeshBounds(o->objectMesh, &box);
    if (o->boxMesh) {
      EngSetBoxMesh(o->boxMesh, box.xMin, box.xMax, box.yMin, box.yMax, box.zMin, box.zMax);
    } else {
      o->boxMesh = EngBuildBoxMesh(box.xMin, box.xMax, box.yMin, box.yMax, box.zMin, box.zMax);
      if (!o->boxMesh) return kEngOutOfMemory;
    }
  }
  return kEngOK;
}

// --- Surfaces ---------------------------------------------------------------------------

static void DropOwnedSurface(SceneObject* o) {
  if (o->surface && o->surface != kEngInheritSurface && EngIsObjectOwnedSurface(o->surface)) {
    EngDisposeSurface(o->surface);
    o->surface = nullptr;
  }
}

void EngEvaluateSurfaceChannel(SceneObject* o, float t) {
  if (!o) return;
  // Lights skip the surface keys but still get their display colour below.
  if (o->type != kObjLight) {
    AnimKey p, n;
    EngFindSurfaceKeys(o, t, &p, &n);
    if (!p || !n) {
      DropOwnedSurface(o);
      o->surface = EngGetCurrentSurface();
    } else {
      const AnimKeyRecord* pr = *p;
      const AnimKeyRecord* nr = *n;
      if (fabsf(nr->time - pr->time) <= 0.0001f) {
        gS0 = 1.0f;
        gS1 = 0.0f;
      } else {
        float u = (t - pr->time) / (nr->time - pr->time);
        float a = pr->easeOut * 0.01f, b = pr->easeIn * 0.01f;
        // Quadratic easing that meets the straight part at u = a. With a = 0.4, u = 0.2 becomes
        // 0.25 * 0.4 = 0.1; at the other end, with b = 0.4, u = 0.8 becomes 1 - 0.25 * 0.4 = 0.9.
        // Where the two ranges overlap, the first one wins.
        if (a > 0 && u < a) u = (u / a) * (u / a) * a;
        else if (b > 0 && 1 - u < b) u = 1 - ((1 - u) / b) * ((1 - u) / b) * b;
        gS1 = u;
        gS0 = 1 - u;
      }
      // Reads gS1, so the weights must be set by now.
      EngBlendKeySurfaces(o, p, n);
    }
  }
  FloatColor c;
  EngObjectBaseColor(o, &c);
  EngColorToRGB16(&o->displayColour, c);
}

static float Mix(float a, float b, float w) { return (1 - w) * a + w * b; }

static void BlendParams(const SurfaceParams* a, const SurfaceParams* b, SurfaceParams* out,
                        float w) {
  out->colour = {w * b->colour.red + (1 - w) * a->colour.red,
                 w * b->colour.green + (1 - w) * a->colour.green,
                 w * b->colour.blue + (1 - w) * a->colour.blue};
  out->diffuse = Mix(a->diffuse, b->diffuse, w);
  out->highlight = Mix(a->highlight, b->highlight, w);
  out->reflection = Mix(a->reflection, b->reflection, w);
  out->transparency = Mix(a->transparency, b->transparency, w);
  out->glow = Mix(a->glow, b->glow, w);
  out->highlightExponent = Mix(a->highlightExponent, b->highlightExponent, w);
  out->refraction = Mix(a->refraction, b->refraction, w);
  out->metal = Mix(a->metal, b->metal, w);
  out->seeThrough = Mix(a->seeThrough, b->seeThrough, w);
  // Runtime values are not blended but start from zero.
  memset(out->runtime, 0, sizeof out->runtime);
}

void EngBlendKeySurfaces(SceneObject* o, AnimKey previous, AnimKey next) {
  if (!o || !previous || !next) return;
  const float w = gS1;
  DropOwnedSurface(o);
  const float now = EngGetCurrentTime();
  Surface a = (*previous)->surface;
  Surface b = (*next)->surface;
  // On a key its own surface is used directly, so no temporary one is made.
  if (fabsf((*previous)->time - now) <= kKeyTimeTolerance) {
    o->surface = a;
    return;
  }
  if (fabsf((*next)->time - now) <= kKeyTimeTolerance) {
    o->surface = b;
    return;
  }
  if (a == b) {
    o->surface = a;
    return;
  }
  // The inherit marker has no record to blend, so it wins for the whole stretch between the keys.
  if (a == kEngInheritSurface || b == kEngInheritSurface) {
    o->surface = kEngInheritSurface;
    return;
  }
  if (!a || !b) {  // a key holding "no surface": the nearer key decides
    o->surface = w < 0.5f ? a : b;
    return;
  }
  Surface s = EngNewSurface();
  // Without memory the nearer key's surface stands in, so the object still gets one.
  if (!s) {
    o->surface = w < 0.5f ? a : b;
    return;
  }
  const SurfaceRecord* ar = *a;
  const SurfaceRecord* br = *b;
  const int16_t kind = ar->channel[0].kind;
  // Parameters can be blended directly only when both surfaces are single and their channels agree
  // in kind, without pictures or contours. Other pairs become a mix that refers to both surfaces.
  if (ar->type == kSurfaceSingle && br->type == kSurfaceSingle && kind == br->channel[0].kind &&
      ar->channel[1].kind == br->channel[1].kind && kind != kMapPicture && kind != kMapContours &&
      ar->channel[1].kind != 4) {
    // A temporary blend: P's channels with blended factors (and colour).
    **s = *ar;
    SurfaceRecord* r = *s;
    // The record was copied whole, so its list link, name and reference number are reset, and
    // further down the pointers to pictures, maps and layers, which belong to the source surface.
    r->next = nullptr;
    memset(r->name, 0, sizeof r->name);
    r->name[0] = (unsigned char)kTempBlendNameLength;
    r->refNumber = 0;
    BlendParams(&ar->params, &br->params, &r->params, w);
    for (int i = 0; i < 2; ++i) {
      r->channel[i].loadedPicture = r->channel[i].movieRecord = nullptr;
      r->channel[i].mapSurfaces[0] = r->channel[i].mapSurfaces[1] = nullptr;
      r->channel[i].mapContours = nullptr;
    }
    r->layers = nullptr;
    r->mix[0] = r->mix[1] = nullptr;
    // A constant channel holds its colour as three floats, 4 bytes apart, separate from the
    // parameters blended above.
    if (kind == kMapConstant) {
      for (int i = 0; i < 3; ++i) {
        float ca = EngChannelFloat(&ar->channel[0], kParamColour + 4 * i);
        float cb = EngChannelFloat(&br->channel[0], kParamColour + 4 * i);
        EngSetChannelFloat(&r->channel[0], kParamColour + 4 * i, w * cb + (1 - w) * ca);
      }
    }
  } else {
    EngInitSurface(s, kSurfaceMix);
    (*s)->mix[0] = a;
    (*s)->mix[1] = b;
    (*s)->mixFactor = w;
  }
  o->surface = s;
}

// --- Scene --------------------------------------------------------------------------------

EngStatus EngUpdateLightsAndCameras(SceneObject* o, int32_t* control, void*) {
  if (!o) return kEngBadArgument;
  if (control) *control = kWalkGoOn;
  if (o->type == kObjLight) {
    EngLightFromObject(o, (LightBlock*)EngGetAttachment(o, kAttachLight));
  } else if (o->type == kObjCamera) {
    View3D* v = (View3D*)EngGetAttachment(o, kAttachCamera);
    if (v) {
      // The camera is updated before the hooks, so they work with the new view.
      EngCameraFromObject(o, v);
      if (gEngSceneHooks.syncViewName) gEngSceneHooks.syncViewName(v);
      if (gEngSceneHooks.redrawObjectInView) gEngSceneHooks.redrawObjectInView(v, o);
    }
  }
  return kEngOK;
}

void EngAdvancePictureSequences() {
  if (!gEngSceneHooks.advancePictureMap) return;
  const float t = EngGetCurrentTime();
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) {
    if ((*s)->type != kSurfacePicture || (*s)->channel[0].kind != kMapPicture) continue;
    // The second hook is told only about surfaces whose picture map reported a change.
    if (gEngSceneHooks.advancePictureMap(s, t) && gEngSceneHooks.pictureSurfaceChanged) {
      gEngSceneHooks.pictureSurfaceChanged(s);
    }
  }
}

// Evaluating an object asks for its parent (an inherited surface): the walk
// knows it, so a long chain is not walked back for every object.
static EngStatus EvaluateProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  EngSetParentHint(o, EngParentInWalk(o, (EngParentMemo*)user));
  EngStatus st = EngEvaluateObject(o, 0);
  // The hint holds for this one object, so it is cleared whether or not the evaluation succeeded.
  EngSetParentHint(nullptr, nullptr);
  return st;
}

EngStatus EngEvaluateScene(SceneObject* start) {
  EngLockAllSurfaces();
  EngParentMemo memo;
  // The status is kept rather than returned at once, so the surfaces are unlocked after a failure
  // too.
  EngStatus st = EngWalkTree(start, EvaluateProc, &memo);
  EngUnlockAllSurfaces();
  return st;
}

EngStatus EngPrepareScene() {
  gProgress = TbGetStackCallback();
  SceneObject* root = EngGetSceneRoot();
  // The order matters: world matrices need the transforms just evaluated, and lights and cameras
  // are derived after the matrices. A failure skips the later stages.
  EngStatus st = EngEvaluateScene(root);
  if (st == kEngOK) {
    ProgressStep();
    EngUpdateChainWorldMatrices(root, ProgressStep);
    ProgressStep();
    st = EngWalkTree(root, EngUpdateLightsAndCameras, nullptr);
    if (st == kEngOK) {
      ProgressStep();
      EngAdvancePictureSequences();
    }
  }
  // This closing call is made after a failure as well, while the broadcast goes out only on
  // success and supplies the returned status.
  if (gProgress) gProgress(0, 5, nullptr);
  if (st == kEngOK) return EngBroadcast(kNtfSceneEvaluated, nullptr);
  return st;
}
