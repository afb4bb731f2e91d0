// Animation keys: records, tracks, searches, comparison and the editing of
// keys at the current time.

#include "engine/keys.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/evaluate.h"
#include "engine/light.h"
#include "engine/numeric.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/lists.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"

// Keeps the keyframe tracks of scene objects: it creates and frees keys, links them in time order,
// searches them, edits them at the current time and packs them into stored bytes. An edit copies
// the object's present state into a key, compares it with its neighbours through EngKeysEqual, and
// then inserts it, moves the end of an existing hold, or drops it. The sameAsPrevious mark on each
// key records such holds, so code that changes the order or values of keys has to keep it current.
// The current time and the setting mode are file-wide state that some functions change for a while
// and then put back. Key deletions are broadcast before the key is disposed, so that listeners can
// still read it.
static float gCurrentTime = 0.0f;
static int32_t gKeySettingMode = kKeySetNormal;
static int32_t gReplacedKey = 0;

float EngGetCurrentTime() { return gCurrentTime; }
void EngSetCurrentTime(float seconds) { gCurrentTime = seconds; }
int32_t EngGetKeySettingMode() { return gKeySettingMode; }
int32_t EngReplacedKeyMark() { return gReplacedKey; }
void EngClearReplacedKeyMark() { gReplacedKey = 0; }

// The limit is inclusive and works in both directions: keys at 1.0 and 1.0005 share a time, keys
// at 1.0 and 1.002 do not.
static bool SameTime(float a, float b) { return fabsf(a - b) <= kKeyTimeTolerance; }

// Without a scene hook the end is FLT_MAX, so no finite key time can lie beyond it and
// ExtendEndTime does nothing.
static float EndTime() {
  return gEngSceneHooks.getEndTime ? gEngSceneHooks.getEndTime() : FLT_MAX;
}

// A key at `time` beyond the animation end moves the end there.
static void ExtendEndTime(float time) {
  // Listeners are told before setEndTime runs and receive a pointer to a local copy, valid only
  // during the broadcast.
  if (time > EndTime()) {
    float t = time;
    EngBroadcast(kNtfEndTimeMoved, &t);
    if (gEngSceneHooks.setEndTime) gEngSceneHooks.setEndTime(time);
  }
}

// --- Records ----------------------------------------------------------------------

AnimKey EngNewKey() {
  // A key takes two blocks, the record and its colour cell. If the second cannot be had, the first
  // is given back, so the caller gets a complete key or null.
  Handle h = nullptr;
  if (NewHandleClear((int32_t)sizeof(AnimKeyRecord), &h) != noErr) return nullptr;
  Handle colour = nullptr;
  if (NewHandleClear((int32_t)sizeof(RGBColor), &colour) != noErr) {
    DisposeHandle(h);
    return nullptr;
  }
  AnimKey k = (AnimKey)h;
  (*k)->colour = (RGBColor**)colour;
  return k;
}

// Only zeroes the record. The colour handle, outline reference and text pointer are forgotten
// rather than released, so whoever calls this must have dealt with them already.
void EngClearKey(AnimKey k) {
  if (k) memset(*k, 0, sizeof(AnimKeyRecord));
}

// The outline counts as a reference only when objectType is an outline type, so the type must
// still match the data when this runs. Both pointers are nulled, which makes a second call on the
// same record do nothing.
static void ReleaseTypeData(AnimKeyRecord* r) {
  if (EngIsOutlineType(r->objectType) && r->typeData.outline) EngReleaseOutline(r->typeData.outline);
  r->typeData.outline = nullptr;
  if (r->typeData.text) DisposePtr(r->typeData.text);
  r->typeData.text = nullptr;
}

// A nonzero answer from the undo or redo hook means the key is still referred to: it is left whole
// and that answer is returned. Otherwise the contents go before the record that points to them.
EngStatus EngDisposeKey(AnimKey k) {
  if (!k) return kEngOK;
  if (gEngSceneHooks.undoRefersTo) {
    int32_t r = gEngSceneHooks.undoRefersTo(k);
    if (r) return r;
  }
  if (gEngSceneHooks.redoRefersTo) {
    int32_t r = gEngSceneHooks.redoRefersTo(k);
    if (r) return r;
  }
  AnimKeyRecord* r = *k;
  ReleaseTypeData(r);
  if (r->colour) DisposeHandle((Handle)r->colour);
  DisposeHandle((Handle)k);
  return kEngOK;
}

// The hooks are asked about the head first. If undo or redo refers to it, nothing is freed and the
// caller's list pointer stays set.
void EngFreeKeyList(AnimKey* list) {
  if (!list || !*list) return;
  if (gEngSceneHooks.undoRefersTo && gEngSceneHooks.undoRefersTo(*list)) return;
  if (gEngSceneHooks.redoRefersTo && gEngSceneHooks.redoRefersTo(*list)) return;
  AnimKey k = *list;
  while (k) {
    // The link is read first because the key may be gone after the call.
    AnimKey next = (*k)->next;
    EngDisposeKey(k);
    k = next;
  }
  *list = nullptr;
}

static char* CopyText(const char* text) {
  size_t n = strlen(text) + 1;
  // NewPtr takes a signed 32-bit size, so a longer text is refused instead of being cut by the
  // cast.
  if (n > 0x7FFFFFFF) return nullptr;
  Ptr p = nullptr;
  if (NewPtr((int32_t)n, &p) != noErr) return nullptr;
  memcpy(p, text, n);
  return p;
}

// The record is copied whole, then everything that must not be shared is made separate: the copy
// keeps its own colour handle, starts unlinked, takes its own count on the outline and gets its
// own text block. If the text cannot be allocated, the copy is still returned, with null text.
AnimKey EngDuplicateKey(AnimKey k) {
  if (!k) return nullptr;
  AnimKey c = EngNewKey();
  if (!c) return nullptr;
  // Saved because the struct assignment below overwrites the copy's handle with the source's.
  RGBColor** colour = (*c)->colour;
  **c = **k;
  (*c)->colour = colour;
  if ((*k)->colour) **colour = **(*k)->colour;
  (*c)->next = (*c)->prev = nullptr;
  if (EngIsOutlineType((*c)->objectType)) EngRetainOutline((*c)->typeData.outline);
  // Replaces the pointer taken over by the struct copy. Left shared, the same block would be
  // disposed with both keys.
  if ((*k)->typeData.text) (*c)->typeData.text = CopyText((*k)->typeData.text);
  return c;
}

// Appends each copy behind the last one, so the order is kept and EngLinkKey works out the marks
// anew. On failure the part already built is freed and null is returned, which is also the answer
// for an empty track.
AnimKey EngDuplicateKeyList(AnimKey first) {
  AnimKey head = nullptr, last = nullptr;
  for (AnimKey k = first; k; k = (*k)->next) {
    AnimKey c = EngDuplicateKey(k);
    if (!c) {
      EngFreeKeyList(&head);
      return nullptr;
    }
    EngLinkKey(c, last, nullptr);
    if (!head) head = c;
    last = c;
  }
  return head;
}

int32_t EngKeySmooth(AnimKey k) { return k ? ((*k)->flags & kKeySmooth) != 0 : 0; }
void EngSetKeySmooth(AnimKey k, int32_t on) {
  if (k) (*k)->flags = on ? ((*k)->flags | kKeySmooth) : ((*k)->flags & ~kKeySmooth);
}
int32_t EngKeyPicked(AnimKey k) { return k ? ((*k)->flags & kKeyPicked) != 0 : 0; }
void EngSetKeyPicked(AnimKey k, int32_t on) {
  if (k) (*k)->flags = on ? ((*k)->flags | kKeyPicked) : ((*k)->flags & ~kKeyPicked);
}

// --- Lists --------------------------------------------------------------------------

static int32_t SameAsBefore(AnimKey k) {
  AnimKey p = (*k)->prev;
  return p ? EngKeysEqual((*k)->objectType, p, k) : 0;
}

// Puts a key between two given neighbours, either of which may be null, and refreshes the marks
// around the gap. The marks are computed from the arguments because the links are joined only at
// the end. The object's head pointer is not touched: a caller that links a new first key must set
// o->keys itself.
void EngLinkKey(AnimKey k, AnimKey previous, AnimKey next) {
  if (!k) return;
  ExtendEndTime((*k)->time);
  (*k)->sameAsPrevious = previous ? EngKeysEqual((*k)->objectType, previous, k) : 0;
  if (previous) (*previous)->sameAsPrevious = SameAsBefore(previous);
  if (next) {
    (*next)->sameAsPrevious = EngKeysEqual((*k)->objectType, k, next);
    AnimKey after = (*next)->next;
    // The mark of the key after `next` is refreshed too, being compared under the type of the
    // linked key.
    if (after) (*after)->sameAsPrevious = EngKeysEqual((*k)->objectType, next, after);
  }
  TbDHListLink((Handle)k, (Handle)previous, (Handle)next);
}

// Closes the gap and moves the head on if the first key leaves. The neighbours' marks are not
// recomputed here; EngDeleteKeyNow does that with EngUpdateTrackSegments, and a re-link does it in
// EngLinkKey.
void EngUnlinkKey(SceneObject* o, AnimKey k) {
  if (!o || !k) return;
  // The key keeps its own links, so that an undo can put it back.
  AnimKey p = (*k)->prev, n = (*k)->next;
  if (p) (*p)->next = n;
  if (n) (*n)->prev = p;
  if (o->keys == k) o->keys = n;
}

// The next link is fetched before the call, so the callback may dispose the key it is given. The
// first nonzero result ends the walk and is returned.
int32_t EngForEachKey(AnimKey first, EngKeyProc callback, void* user) {
  if (!callback) return 0;
  for (AnimKey k = first; k;) {
    AnimKey next = (*k)->next;
    int32_t r = callback(k, user);
    if (r) return r;
    k = next;
  }
  return 0;
}

// Starts at the second key, since the first has nothing before it to equal; the first key's mark
// is left as it was.
void EngUpdateTrackSegments(SceneObject* o) {
  if (!o || !o->keys) return;
  for (AnimKey k = (*o->keys)->next; k; k = (*k)->next) (*k)->sameAsPrevious = SameAsBefore(k);
}

// Brings the keys in line with a changed object type. Outline references are counted, so each key
// must gain or drop exactly one as it enters or leaves the outline types, and a key that already
// holds the object's outline is left alone.
void EngRetypeKeys(SceneObject* o) {
  if (!o) return;
  bool outlineType = EngIsOutlineType(o->type);
  Outline outline = outlineType ? (Outline)EngGetAttachment(o, kAttachOutline) : nullptr;
  for (AnimKey k = o->keys; k; k = (*k)->next) {
    AnimKeyRecord* r = *k;
    // Must be read before objectType is overwritten at the end of the loop, as it tells whether
    // the stored outline is a counted reference.
    bool wasOutline = EngIsOutlineType(r->objectType);
    if (outlineType) {
      if (!wasOutline) r->typeData.outline = nullptr;  // values of another kind
      if (r->typeData.outline != outline) {
        EngRetainOutline(outline);
        EngReleaseOutline(r->typeData.outline);
        r->typeData.outline = outline;
      }
    } else if (wasOutline) {
      // The reference would never be released by a key of a type without outlines.
      EngReleaseOutline(r->typeData.outline);
      r->typeData.outline = nullptr;
    }
    r->objectType = o->type;
  }
  // EngKeysEqual compares different values for different types, so the old marks no longer apply.
  EngUpdateTrackSegments(o);
}

// Operation 1 gives every key the same transform, 2 shifts every position by a vector, and 3 makes
// `data` the head of the track without freeing the previous one. The first two act only with the
// full scope and non-null data; the third looks at neither. The result is 1 in every case.
int32_t EngApplyToKeys(SceneObject* o, int32_t operation, void* data, uint32_t scope) {
  if (!o) return 1;
  switch (operation) {
    case 1:
      if (scope == kKeyScopeAll && data) {
        for (AnimKey k = o->keys; k; k = (*k)->next) (*k)->transform = *(const ObjectTransform*)data;
      }
      break;
    case 2:
      if (scope == kKeyScopeAll && data) {
        const Vec3* d = (const Vec3*)data;
        for (AnimKey k = o->keys; k; k = (*k)->next) {
          Vec3& p = (*k)->transform.position;
          p.x += d->x;
          p.y += d->y;
          p.z += d->z;
        }
      }
      break;
    case 3:
      o->keys = (AnimKey)data;
      break;
    default:
      break;
  }
  return 1;
}

void EngSyncKeyColour(AnimKey k) {
  if (!k || !(*k)->colour) return;
  Surface s = (*k)->surface;
  // With no surface of its own to ask, the key keeps the display colour it had.
  if (((*k)->channels & kKeyNoSurface) || !s || s == kEngInheritSurface) return;
  FloatColor c;
  EngSurfaceDisplayColour(s, &c);
  RGBColor rgb;
  EngColorToRGB16(&rgb, c);
  **(*k)->colour = rgb;
}

void EngSetSurfaceOnAllKeys(SceneObject* o) {
  if (!o || !o->keys) return;
  for (AnimKey k = o->keys; k; k = (*k)->next) {
    (*k)->surface = o->surface;
    // The flag is set before EngSyncKeyColour, which reads it to decide whether there is a surface
    // to take a colour from.
    if (o->surface) (*k)->channels &= ~kKeyNoSurface;
    else (*k)->channels |= kKeyNoSurface;
    EngSyncKeyColour(k);
  }
  EngUpdateTrackSegments(o);
  // One notification stands for the whole track: it names the first key, with equal old and new
  // times.
  KeyChangeRecord rec = {o, o->keys, (*o->keys)->time, (*o->keys)->time};
  EngBroadcast(kNtfKeyChanged, &rec);
}

// --- Searches -----------------------------------------------------------------------

AnimKey EngFindKeyAtTime(AnimKey first, float time) {
  for (AnimKey k = first; k; k = (*k)->next) {
    if (SameTime((*k)->time, time)) return k;
  }
  return nullptr;
}

// The previous key is the last one strictly before the time, except that the first key also counts
// when it lies exactly on it. With keys at 0, 1 and 2, time 1 gives 0 and 1, time 0 also gives 0
// and 1, time 5 gives 2 and null, and time -1 gives null and 0.
void EngFindKeysAround(AnimKey first, float time, AnimKey* previous, AnimKey* next) {
  AnimKey p = nullptr, n = first;
  if (first && (*first)->time <= time) {
    p = first;
    while ((*p)->next && (*(*p)->next)->time < time) p = (*p)->next;
    n = (*p)->next;
  }
  if (previous) *previous = p;
  if (next) *next = n;
}

// Picks the four control keys of a spline segment and repeats a key where the track runs out. With
// keys at 0, 1, 2 and 3, time 1.5 gives 0, 1, 2, 3, time 0.5 gives 0, 0, 1, 2, and time 9 gives 2,
// 3, 3, 3. All four are null when there are no keys.
int32_t EngFindSplineKeys(const SceneObject* o, float time, AnimKey* a, AnimKey* b, AnimKey* c,
                          AnimKey* d) {
  AnimKey p = nullptr, n = nullptr;
  if (o) EngFindKeysAround(o->keys, time, &p, &n);
  if (!p) p = n;
  if (!n) n = p;
  if (a) *a = p ? ((*p)->prev ? (*p)->prev : p) : nullptr;
  if (b) *b = p;
  if (c) *c = n;
  if (d) *d = n ? ((*n)->next ? (*n)->next : n) : nullptr;
  return 1;
}

static bool HoldsSurface(AnimKey k) { return ((*k)->channels & kKeyNoSurface) == 0; }

static AnimKey NextSurfaceKey(AnimKey k) {
  for (; k; k = (*k)->next) {
    if (HoldsSurface(k)) return k;
  }
  return nullptr;
}

// Works like a search around the time, but skips keys that hold no surface and counts a key
// exactly at the time as the previous one. With surface keys at 0 and 2 and a key without surface
// at 1, time 1 gives 0 and 2, while time 2 gives the key at 2 twice. Both results are null only
// when no key holds a surface.
void EngFindSurfaceKeys(const SceneObject* o, float time, AnimKey* previous, AnimKey* next) {
  AnimKey p = nullptr, n = nullptr;
  AnimKey first = o ? o->keys : nullptr;
  if (first) {
    AnimKey fs = NextSurfaceKey(first);
    if ((*first)->time > time) {
      p = n = fs;
    } else {
      for (AnimKey k = fs; k; k = NextSurfaceKey((*k)->next)) {
        if ((*k)->time <= time) p = k;
        else break;
      }
      if (!p) p = fs;  // every surface key lies after the time
      if (p) {
        n = NextSurfaceKey((*p)->next);
        // Before the first surface key or after the last there is nothing to blend, so both
        // results name the same key.
        if ((*p)->time > time || !n) n = p;
      }
    }
    if (!p) p = n;
    if (!n) n = p;
  }
  if (previous) *previous = p;
  if (next) *next = n;
}

int32_t EngSurfaceKeyedNow(const SceneObject* o, Surface s) {
  AnimKey p, n;
  EngFindSurfaceKeys(o, gCurrentTime, &p, &n);
  return (p && (*p)->surface == s) || (n && (*n)->surface == s);
}

// Tracks are in time order, so the last key of each object is enough to find the maximum over the
// tree.
static EngStatus EndProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  float* end = (float*)user;
  AnimKey k = o->keys;
  if (!k) return kEngOK;
  while ((*k)->next) k = (*k)->next;
  if ((*k)->time > *end) *end = (*k)->time;
  return kEngOK;
}

float EngGetAnimationEnd() {
  // Stays -1 when no object in the tree has keys.
  float end = -1.0f;
  EngWalkTree(EngGetSceneRoot(), EndProc, &end);
  return end;
}

static bool NearVec(const Vec3& a, const Vec3& b, float tol) {
  return EngNearlyEqual(a.x, b.x, tol) && EngNearlyEqual(a.y, b.y, tol) &&
         EngNearlyEqual(a.z, b.z, tol);
}

// Decides whether two keys count as a hold. Time, flags and eases are not compared, nor is a text
// key's text; outlines are equal only if they are the same object. A null key equals nothing,
// which lets callers pass a missing neighbour. Rotation has a much tighter tolerance than the
// other vectors.
int32_t EngKeysEqual(int16_t type, AnimKey a, AnimKey b) {
  if (!a || !b) return 0;
  const AnimKeyRecord* x = *a;
  const AnimKeyRecord* y = *b;
  const float tol = 0.0005f;
  if (!NearVec(x->transform.size, y->transform.size, tol) ||
      !NearVec(x->transform.centreOffset, y->transform.centreOffset, tol) ||
      !NearVec(x->transform.scale, y->transform.scale, tol) ||
      !NearVec(x->transform.rotation, y->transform.rotation, 8e-6f) ||
      !NearVec(x->transform.position, y->transform.position, tol)) {
    return 0;
  }
  if (x->shown != y->shown || x->surface != y->surface) return 0;
  if (EngIsOutlineType(type)) return x->typeData.outline == y->typeData.outline;
  if (type == kObjLight) {
    for (int i = 0; i < 3; ++i) {
      if (!EngNearlyEqual(x->typeData.lightColour[i], y->typeData.lightColour[i], tol)) return 0;
    }
    for (int i = 0; i < 4; ++i) {
      if (!EngNearlyEqual(x->typeData.lightValues[i], y->typeData.lightValues[i], tol)) return 0;
    }
  } else if (type == kObjCamera) {
    return EngNearlyEqual(x->typeData.lens, y->typeData.lens, tol);
  }
  return 1;
}

// --- Editing ---------------------------------------------------------------------------

// Fills the new key's type data from the object.
static void KeyTypeDataFromObject(SceneObject* o, AnimKey k, float t) {
  AnimKeyRecord* r = *k;
  if (EngIsOutlineType(o->type)) {
    Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
    r->typeData.outline = outline;
    r->typeData.linkCount = 0;
    if (outline) {
      EngRetainOutline(outline);
      EngEnsureOutlineListed(outline);
    }
    if (o->type == kObjText) {
      AnimKey p, n;
      EngFindKeysAround(o->keys, t, &p, &n);
      const char* a = p ? (*p)->typeData.text : nullptr;
      const char* b = n ? (*n)->typeData.text : nullptr;
      const char* text = nullptr;
      // Between two keys the text is taken over only if both agree: "A" and "A" give "A", "A" and
      // "B" give none. Beyond either end of the track the single neighbour decides.
      if (p && n) text = (a && b && strcmp(a, b) == 0) ? a : nullptr;
      else if (p) text = a;
      else if (n) text = b;
      if (text) (*k)->typeData.text = CopyText(text);
    }
  } else if (o->type == kObjLight) {
    const LightBlock* l = (const LightBlock*)EngGetAttachment(o, kAttachLight);
    if (l) {
      r->typeData.lightColour[0] = l->colour.red;
      r->typeData.lightColour[1] = l->colour.green;
      r->typeData.lightColour[2] = l->colour.blue;
      r->typeData.lightValues[0] = l->value;
      r->typeData.lightValues[1] = l->spotExponent;
      r->typeData.lightValues[2] = l->coneCosine;
      r->typeData.lightValues[3] = l->intensity;
    }
  } else if (o->type == kObjCamera) {
    View3D* v = (View3D*)EngGetAttachment(o, kAttachCamera);
    r->typeData.lens = (v && gEngSceneHooks.viewLens) ? gEngSceneHooks.viewLens(v) : 0.0f;
    r->typeData.linkCount = 0;
  }
}

// Moves an existing key to the time of the edit.
static void MoveKey(AnimKey k, float t, KeyChangeRecord* rec) {
  rec->key = k;
  rec->oldTime = (*k)->time;
  (*k)->time = t;
  ExtendEndTime(t);
}

// Returns 1 only when a new key cannot be allocated; a null object, a dropped key and a successful
// edit all return 0. The new state is gathered in k, an existing key at the time is replaced by
// its values, and otherwise the setting mode chooses between inserting, stretching a hold and
// dropping. `channels` matters only for a replacement, since an inserted key takes the full state.
int32_t EngSetKeyAtCurrentTime(SceneObject* o, int32_t channels) {
  if (!o) return 0;
  const float t = gCurrentTime;
  // A key already at the time takes the new values (or stays as it is), so
  // the new values are gathered in a scratch record then: only a key that
  // is inserted needs blocks of its own.
  AnimKey e = EngFindKeyAtTime(o->keys, t);
  AnimKeyRecord scratch{};
  // An AnimKey is a pointer to a record pointer, so the address of this local can stand in for a
  // handle. It must not be linked or disposed: k is set to e, or the function returns, before
  // either could happen.
  AnimKeyRecord* scratchRecord = &scratch;
  AnimKey k = e ? &scratchRecord : EngNewKey();
  if (!k) return 1;
  {
    AnimKeyRecord* r = *k;
    r->time = t;
    r->transform = o->transform;
    r->shown = o->shown & 0xFF;
    // A surface owned by the object is not recorded in the key. The key is marked as holding none,
    // and surface searches pass over it.
    if (o->surface == kEngInheritSurface || !EngIsObjectOwnedSurface(o->surface)) {
      r->surface = o->surface;
    } else {
      r->surface = nullptr;
      r->channels |= kKeyNoSurface;
    }
    r->objectType = o->type;
  }
  KeyTypeDataFromObject(o, k, t);

  // The mode of this edit; a replacement inserts directly.
  int32_t mode = gKeySettingMode;
  if (e) {
    if (mode == kKeySetSpool) {
      ReleaseTypeData(&scratch);
      return 0;
    }
    // The mark is raised even if the comparison below finds nothing to change.
    gReplacedKey = 1;
    if (EngKeysEqual(o->type, k, e)) {
      ReleaseTypeData(&scratch);
      return 0;
    }
    // Taken out first so that the search further down finds the true neighbours and not the key
    // itself.
    EngUnlinkKey(o, e);
    AnimKeyRecord* er = *e;
    AnimKeyRecord* kr = *k;
    er->next = er->prev = nullptr;
    er->objectType = kr->objectType;
    // The key moves onto the exact edit time, from which it may have been up to the tolerance
    // away.
    er->time = kr->time;
    er->shown = kr->shown;
    if (channels & kKeyTransform) er->transform = kr->transform;
    if (channels & kKeySurface) {
      er->surface = kr->surface;
      er->channels = (er->channels & ~kKeyNoSurface) | (kr->channels & kKeyNoSurface);
    }
    if (channels & kKeyTypeData) {
      ReleaseTypeData(er);
      // Link entries refer to this key and not to the scratch record, so their count must survive
      // the copying of the new values.
      int16_t links = er->typeData.linkCount;
      er->typeData = kr->typeData;
      er->typeData.linkCount = links;
      // The outline reference and text now belong to e. Cleared here, they are not released by the
      // ReleaseTypeData call below, which frees them only when the type channel was left out.
      kr->typeData.outline = nullptr;  // now E's
      kr->typeData.text = nullptr;
    }
    ReleaseTypeData(kr);
    k = e;
    mode = kKeySetReplacing;
  }

  AnimKey p, n;
  EngFindKeysAround(o->keys, t, &p, &n);
  const int16_t type = o->type;
  bool eqP = EngKeysEqual(type, k, p) != 0;
  bool eqN = EngKeysEqual(type, k, n) != 0;
  // An old time of -1 goes out unless a key is moved or the new key differs from both neighbours
  // and has one after it.
  KeyChangeRecord rec = {o, nullptr, -1.0f, t};
  bool insert = false, moved = false;
  switch (mode) {
    case kKeySetReplacing:
      insert = true;
      break;
    case kKeySetSpool:
      if (eqP && !n) {
        (*k)->sameAsPrevious = 1;
        if ((*p)->sameAsPrevious) {
          MoveKey(p, t, &rec);
          moved = true;
        } else {
          insert = true;
        }
      }
      break;
    case kKeySetNormal:
      // The state is already held across the gap, so nothing is inserted and the new key is
      // dropped.
      if (eqP && eqN) {
      } else if (eqP) {
        // The previous key already ends a hold, so it is moved instead of adding a third equal
        // key. With equal keys at 0 and 2, the same state set at 5 leaves keys at 0 and 5. If the
        // previous key does not repeat its own predecessor, the new key is inserted and starts the
        // hold.
        if ((*p)->sameAsPrevious) {
          MoveKey(p, t, &rec);
          moved = true;
        } else {
          insert = true;
        }
      } else if (eqN) {
        // The mirror case: the next key begins a hold, so its start is pulled back. With equal
        // keys at 4 and 6, the same state set at 3 leaves keys at 3 and 6.
        AnimKey after = (*n)->next;
        if (after && (*after)->sameAsPrevious) {
          MoveKey(n, t, &rec);
          moved = true;
        } else {
          insert = true;
        }
      } else {
        if (n) {
          (*n)->sameAsPrevious = 0;
          rec.oldTime = (*n)->time;
        }
        insert = true;
      }
      break;
    default:
      insert = true;
      break;
  }

  if (insert) {
    // EngLinkKey does not know the object, so a new first key is made the head here.
    if (!p) o->keys = k;
    EngSyncKeyColour(k);
    EngLinkKey(k, p, n);
    rec.key = k;
    EngBroadcast(kNtfKeySet, &rec);
  } else {
    // Only a freshly made key gets here, because a replacement is always inserted.
    EngDisposeKey(k);
    if (moved) EngBroadcast(kNtfKeyChanged, &rec);
  }
  return 0;
}

int32_t EngSetKeyNow(SceneObject* o) {
  return EngSetKeyAtCurrentTime(o, kKeyAllChannels) == 0 ? 1 : 0;
}

static EngStatus KeyTreeProc(SceneObject* o, int32_t* control, void*) {
  *control = kWalkGoOn;
  return EngSetKeyAtCurrentTime(o, kKeyAllChannels) == 1 ? kEngOutOfMemory : kEngOK;
}

// The mode applies to the whole walk and then returns to normal, not to whatever it was before. An
// allocation failure makes the callback report out of memory, and the result is then 0.
int32_t EngSetKeysForTree(SceneObject* tree, int32_t mode) {
  gKeySettingMode = mode;
  EngStatus st = EngWalkTree(tree, KeyTreeProc, nullptr);
  gKeySettingMode = kKeySetNormal;
  return st == kEngOK ? 1 : 0;
}

int32_t EngKeyModeFromFlags(int32_t flags) { return flags & kKeyModeMask; }

// Replaces the mode bits with what is there now: 1 if a key exists at the time, 2 if none does,
// the same numbers as kKeyModeReplace and kKeyModeDelete. With flags 0x200 the answer is 0x201 or
// 0x202. Any other mode gives 0 in those bits.
int32_t EngKeyAtTimeState(const SceneObject* o, float time, int32_t flags) {
  int32_t mode = flags & kKeyModeMask;
  int32_t v = 0;
  if (mode == kKeyModeSet || mode == kKeyModeReplace) {
    v = (o && EngFindKeyAtTime(o->keys, time)) ? 1 : 2;
  }
  return (flags & ~kKeyModeMask) | v;
}

// Keys one object at the time; false when the new key could not be made.
static bool KeyObjectAt(SceneObject* o, float time, int32_t flags) {
  int32_t mode = flags & kKeyModeMask;
  float saved = gCurrentTime;
  gCurrentTime = time;
  // Brings the object to its state at the key's time, as the edit below copies from the object;
  // the flags go along to the evaluation.
  EngEvaluateObject(o, flags);
  bool failed = false;
  if (mode == kKeyModeSet || mode == kKeyModeReplace) failed = EngSetKeyAtCurrentTime(o, flags) == 1;
  else if (mode == kKeyModeDelete) EngDeleteKeyNow(o);
  gCurrentTime = saved;
  // With the saved time back in place, the object is evaluated again in full so that it shows the
  // current time.
  EngEvaluateObject(o, 0);
  return !failed;
}

// Also keys every object linked behind a chain head. The first failure stops the work and returns
// 0, and objects keyed before it keep their keys.
int32_t EngSetObjectKey(SceneObject* o, float time, int32_t flags) {
  if (!o) return 0;
  if (!KeyObjectAt(o, time, flags)) return 0;
  if (o->flagsB & kObjChainHead) {
    for (SceneObject* c = EngNextLinkedObject(o); c; c = EngNextLinkedObject(c)) {
      if (!KeyObjectAt(c, time, flags)) return 0;
    }
  }
  return 1;
}

EngStatus EngDeleteKeyNow(SceneObject* o) {
  if (!o) return kEngOK;
  AnimKey k = EngFindKeyAtTime(o->keys, gCurrentTime);
  if (!k) return kEngOK;
  EngUnlinkKey(o, k);
  EngUpdateTrackSegments(o);
  KeyDeleteRecord rec = {o, k, (*k)->time};
  // Sent after the key has left the track but before it is disposed, so listeners can read it and
  // an undo can claim it. EngDisposeKey then leaves a claimed key alive.
  EngBroadcast(kNtfKeyDeleted, &rec);
  EngDisposeKey(k);
  return kEngOK;
}

void EngDeleteRedundantKey(SceneObject* o, float time) {
  if (!o) return;
  AnimKey k = EngFindKeyAtTime(o->keys, time);
  // Only a key that repeats the one before it is removed; anything else at the time stays.
  if (!k || !(*k)->sameAsPrevious) return;
  EngUnlinkKey(o, k);
  KeyDeleteRecord rec = {o, k, (*k)->time};
  EngBroadcast(kNtfKeyDeleted, &rec);
  EngDisposeKey(k);
}

// Makes sure a track is not left empty: if no key remains, one is set from the object's state at
// the current time. The result is -1 only if that key could not be allocated.
int32_t EngKeepOneKey(SceneObject* o, AnimKey deleted) {
  if (deleted) EngKeyReleaseOutline(deleted);
  if (o && !o->keys && EngSetKeyAtCurrentTime(o, kKeyAllChannels) == 1) return -1;
  return 0;
}

EngStatus EngKeyRetainOutline(AnimKey k) {
  if (!k) return kEngBadArgument;
  if (EngIsOutlineType((*k)->objectType)) EngRetainOutline((*k)->typeData.outline);
  return kEngOK;
}

EngStatus EngKeyReleaseOutline(AnimKey k) {
  if (!k) return kEngBadArgument;
  if (EngIsOutlineType((*k)->objectType)) EngReleaseOutline((*k)->typeData.outline);
  return kEngOK;
}

int32_t EngKeyNoOp(AnimKey, void*) { return 0; }
int32_t EngKeyNoOp3(AnimKey, void*, void*) { return 0; }
void* EngNullKeyHook(void*, int32_t) { return nullptr; }

// Visits the keys that hold link entries; locking has no lasting effect.
static void TouchLinkedKeys(SceneObject* o) {
  if (!o) return;
  // Counts down the keys known to hold link entries, so the walk can end before the track does.
  int32_t left = o->linkedKeys;
  for (AnimKey k = o->keys; k && left > 0; k = (*k)->next) {
    if ((*k)->typeData.linkCount > 0) {
      TbHandleLock((Handle)k);
      TbHandleUnlock((Handle)k);
      --left;
    }
  }
}

void EngTouchTypeKeys(SceneObject* o) {
  if (gEngSceneHooks.currentDocument) TbRegisterObject(gEngSceneHooks.currentDocument());
  TouchLinkedKeys(o);
}
void EngTouchTypeKeys2(SceneObject* o) { TouchLinkedKeys(o); }
void EngTouchTypeKeys3(SceneObject* o) { TouchLinkedKeys(o); }

// --- Stored form ------------------------------------------------------------------------

static void PutTransform(uint8_t* p, const ObjectTransform& t) {
  const Vec3* v[6] = {&t.size, &t.centreOffset, &t.scale, &t.rotation, &t.reserved, &t.position};
  for (int i = 0; i < 6; ++i) {
    StoreLEFloat(p + 12 * i, v[i]->x);
    StoreLEFloat(p + 12 * i + 4, v[i]->y);
    StoreLEFloat(p + 12 * i + 8, v[i]->z);
  }
}

static void GetTransform(const uint8_t* p, ObjectTransform* t) {
  Vec3* v[6] = {&t->size, &t->centreOffset, &t->scale, &t->rotation, &t->reserved, &t->position};
  for (int i = 0; i < 6; ++i) {
    *v[i] = {LoadLEFloat(p + 12 * i), LoadLEFloat(p + 12 * i + 4), LoadLEFloat(p + 12 * i + 8)};
  }
}

void EngWriteKeyRecord(const AnimKeyRecord* k, int32_t surfaceRef, int32_t outlineRef,
                       uint8_t out[kKeyStoredSize]) {
  // Clears the gaps between fields and the value area, so bytes that a type does not use are
  // stored as zero.
  memset(out, 0, kKeyStoredSize);
  // Links and handles as marks: readers only test them for zero.
  StoreLE32(out + 0, k->next ? 1 : 0);
  StoreLE32(out + 4, k->prev ? 1 : 0);
  StoreLE16(out + 8, (uint16_t)k->objectType);
  StoreLEFloat(out + 12, k->time);
  StoreLE16(out + 16, (uint16_t)k->flags);
  StoreLE16(out + 18, (uint16_t)k->easeOut);
  StoreLE16(out + 20, (uint16_t)k->easeIn);
  StoreLE32(out + 24, (uint32_t)k->sameAsPrevious);
  StoreLE32(out + 28, (uint32_t)k->channels);
  PutTransform(out + 32, k->transform);
  StoreLE32(out + 104, (uint32_t)k->shown);
  StoreLE32(out + 108, (uint32_t)surfaceRef);
  StoreLE32(out + 112, k->colour ? 1 : 0);
  memcpy(out + 116, k->reserved, sizeof k->reserved);
  uint8_t* d = out + 148;
  if (EngIsOutlineType(k->objectType)) {
    StoreLE32(d, (uint32_t)outlineRef);
    StoreLE16(d + 4, (uint16_t)k->typeData.linkCount);
    if (k->objectType == kObjText && k->typeData.text) {
      // Counts the terminating zero, so "abc" stores 4, and 0 means that the key has no text.
      StoreLE32(out + 204, (uint32_t)(strlen(k->typeData.text) + 1));
    }
  } else if (k->objectType == kObjLight) {
    for (int i = 0; i < 3; ++i) StoreLEFloat(d + 4 * i, k->typeData.lightColour[i]);
    for (int i = 0; i < 4; ++i) StoreLEFloat(d + 12 + 4 * i, k->typeData.lightValues[i]);
  } else if (k->objectType == kObjCamera) {
    StoreLEFloat(d, k->typeData.lens);
  }
}

// Leaves every pointer in the record null, since the stored words are only marks or references
// that the caller has to resolve. Words that do not apply to the key's type come back as 0.
void EngReadKeyRecord(const uint8_t in[kKeyStoredSize], AnimKeyRecord* k, KeyStoredWords* w) {
  memset(k, 0, sizeof *k);
  KeyStoredWords words = {};
  words.next = LoadLE32(in + 0);
  words.prev = LoadLE32(in + 4);
  // Read before the value area, whose meaning depends on it.
  k->objectType = (int16_t)LoadLE16(in + 8);
  k->time = LoadLEFloat(in + 12);
  k->flags = (int16_t)LoadLE16(in + 16);
  k->easeOut = (int16_t)LoadLE16(in + 18);
  k->easeIn = (int16_t)LoadLE16(in + 20);
  k->sameAsPrevious = (int32_t)LoadLE32(in + 24);
  k->channels = (int32_t)LoadLE32(in + 28);
  GetTransform(in + 32, &k->transform);
  k->shown = (int32_t)LoadLE32(in + 104);
  words.surface = LoadLE32(in + 108);
  words.colour = LoadLE32(in + 112);
  memcpy(k->reserved, in + 116, sizeof k->reserved);
  const uint8_t* d = in + 148;
  if (EngIsOutlineType(k->objectType)) {
    words.outline = LoadLE32(d);
    k->typeData.linkCount = (int16_t)LoadLE16(d + 4);
    if (k->objectType == kObjText) words.text = LoadLE32(in + 204);
  } else if (k->objectType == kObjLight) {
    for (int i = 0; i < 3; ++i) k->typeData.lightColour[i] = LoadLEFloat(d + 4 * i);
    for (int i = 0; i < 4; ++i) k->typeData.lightValues[i] = LoadLEFloat(d + 12 + 4 * i);
  } else if (k->objectType == kObjCamera) {
    k->typeData.lens = LoadLEFloat(d);
  }
  if (w) *w = words;
}
