// Surfaces: records, the sorted global list, comparison, the current and
// automatic surfaces, and the stored 616-byte form.

#include "engine/surface.h"

#include <cstring>

#include "engine/contour.h"
#include "mac/lists.h"
#include "mac/memory.h"
#include "mac/strings.h"
#include "platform/base/byteorder.h"

static Surface gSurfaceList = nullptr;
// The current surface is remembered by name, not by handle, so disposing of it leaves no stale
// handle here; EngGetCurrentSurface looks the name up each time.
static Str255 gCurrentName;
static bool gCurrentNameValid = false;
static int32_t gAutoSurface = 0;
static Surface gScratch = nullptr;
static Surface gSpare = nullptr;

// --- Channel parameters ------------------------------------------------------------

static bool ParamInRange(int32_t offset, int32_t width) {
  // The whole field must lie inside the block, not just its first byte.
  return offset >= 0 && offset + width <= kChannelParamBytes;
}

float EngChannelFloat(const SurfaceChannel* c, int32_t offset) {
  // Parameters are kept as little-endian bytes whatever the machine, which lets the stored form
  // copy the block unchanged. A null channel or an offset outside the block reads as 0.
  return (c && ParamInRange(offset, 4)) ? LoadLEFloat(c->params + offset) : 0.0f;
}

void EngSetChannelFloat(SurfaceChannel* c, int32_t offset, float value) {
  if (c && ParamInRange(offset, 4)) StoreLEFloat(c->params + offset, value);
}

int32_t EngChannelWord32(const SurfaceChannel* c, int32_t offset) {
  return (c && ParamInRange(offset, 4)) ? (int32_t)LoadLE32(c->params + offset) : 0;
}

int16_t EngChannelWord16(const SurfaceChannel* c, int32_t offset) {
  return (c && ParamInRange(offset, 2)) ? (int16_t)LoadLE16(c->params + offset) : 0;
}

// --- Records ---------------------------------------------------------------------------

Surface EngNewSurface() {
  Handle h = nullptr;
  if (NewHandleClear((int32_t)sizeof(SurfaceRecord), &h) != noErr) return nullptr;
  return (Surface)h;
}

static void ClearChannel(SurfaceChannel* c) { memset(c, 0, sizeof *c); }

// Gives a record the defaults of its type and returns 1, or 0 for null. The list link and the
// reference number are left alone, and channels are reset only for the single and picture types.
int32_t EngInitSurface(Surface s, int16_t type) {
  if (!s) return 0;
  SurfaceRecord* r = *s;
  r->type = type;
  r->name[0] = 0;
  if (type == kSurfaceSingle || type == kSurfacePicture) {
    ClearChannel(&r->channel[0]);
    ClearChannel(&r->channel[1]);
    if (type == kSurfaceSingle) {
      r->channel[0].kind = kMapConstant;
      r->channel[0].shade = gEngSceneHooks.shadeConstant;
      EngSetSurfaceColor(s, 1.0f, 1.0f, 1.0f);
    } else {
      r->channel[0].kind = kMapPicture;
      // The hook runs after the channel has been cleared and its kind set, so what it fills in is
      // not wiped.
      if (gEngSceneHooks.initPictureMap) gEngSceneHooks.initPictureMap(s);
    }
    r->channel[1].kind = kMapConstant;
    r->channel[1].shade = gEngSceneHooks.shadeBlack;
  }
  SurfaceParams& p = r->params;
  p.diffuse = 1.0f;
  p.highlight = 0.5f;
  p.reflection = 0.0f;
  p.transparency = 0.0f;
  p.glow = 0.0f;
  p.highlightExponent = 80.0f;
  p.refraction = 1.0f;
  p.metal = 0.0f;
  p.seeThrough = 0.0f;
  memset(p.runtime, 0, sizeof p.runtime);
  return 1;
}

void EngSetSurfaceName(Surface s, ConstStr255Param name) {
  if (s && name) TbPStrCopyCap(name, (*s)->name, kStr31Capacity);
}

void EngSetSurfaceColor(Surface s, float red, float green, float blue) {
  if (!s) return;
  SurfaceChannel* c = &(*s)->channel[0];
  EngSetChannelFloat(c, kParamColour, red);
  EngSetChannelFloat(c, kParamColour + 4, green);
  EngSetChannelFloat(c, kParamColour + 8, blue);
}

void EngGetSurfaceColor(Surface s, FloatColor* out) {
  if (!s || !out) return;
  const SurfaceChannel* c = &(*s)->channel[0];
  *out = {EngChannelFloat(c, kParamColour), EngChannelFloat(c, kParamColour + 4),
          EngChannelFloat(c, kParamColour + 8)};
}

// Makes an unlinked duplicate, or returns null for a null, inherited or layered surface and when
// memory runs out. The record is copied whole, so references the copy must not share are replaced
// afterwards; a mix keeps the same two surfaces as its source.
Surface EngCopySurface(Surface s) {
  if (!s || s == kEngInheritSurface || (*s)->type == kSurfaceLayered) return nullptr;
  Surface c = EngNewSurface();
  if (!c) return nullptr;
  **c = **s;
  (*c)->next = nullptr;
  if ((*c)->type == kSurfacePicture) {
    // The copy loads its own picture.
    (*c)->channel[0].loadedPicture = nullptr;
    (*c)->channel[0].movieRecord = nullptr;
  }
  if ((*c)->type == kSurfaceSingle && (*c)->channel[0].kind == kMapContours) {
    // The contour list is freed with its surface, so each copy owns one.
    Contour* list = (*s)->channel[0].mapContours;
    (*c)->channel[0].mapContours = nullptr;
    if (list) {
      Contour* copy = EngNewContour();
      // A failed copy may have left a partial list, so that is freed before the new record. The
      // record is in no list yet and holds no contours, so disposing of its handle is enough.
      if (!copy || !EngCopyContourList(list, copy)) {
        if (copy) EngDisposeContours(copy);
        DisposeHandle((Handle)c);
        return nullptr;
      }
      (*c)->channel[0].mapContours = copy;
    }
  }
  return c;
}

// Frees the record with its picture or contour list, but does not unlink it: a surface in a list
// has to be detached first, or the list would keep a dead handle. Layered surfaces are refused
// with 2 and left untouched.
EngStatus EngDisposeSurface(Surface s) {
  if (!s || s == kEngInheritSurface) return kEngOK;
  SurfaceRecord* r = *s;
  if (r->type == kSurfaceLayered) return 2;
  if (r->type == kSurfacePicture && gEngSceneHooks.unloadPictureMap) gEngSceneHooks.unloadPictureMap(s);
  if (r->type == kSurfaceSingle && r->channel[0].kind == kMapContours && r->channel[0].mapContours) {
    EngDisposeContours(r->channel[0].mapContours);
    r->channel[0].mapContours = nullptr;
  }
  // Forgetting the handle makes the next EngScratchSurface call allocate a new one.
  if (s == gScratch) gScratch = nullptr;
  DisposeHandle((Handle)s);
  return kEngOK;
}

// Hands every caller the same record, reset to a plain white single surface, so its contents last
// only until the next call. Null when it cannot be allocated.
Surface EngScratchSurface() {
  if (!gScratch) gScratch = EngNewSurface();
  if (gScratch) EngInitSurface(gScratch, kSurfaceSingle);
  return gScratch;
}

void EngFreeScratchSurface() {
  if (gScratch) DisposeHandle((Handle)gScratch);
  gScratch = nullptr;
}

EngStatus EngLockSurface(Surface s) {
  if (!s || s == kEngInheritSurface) return kEngOK;
  HLock((Handle)s);
  if ((*s)->type == kSurfaceLayered) {
    // Each layer block begins with the handle of the next layer, which the cast reads; a null link
    // ends the chain.
    for (Handle h = (*s)->layers; h; h = *(Handle*)*h) HLock(h);
  }
  return kEngOK;
}

EngStatus EngUnlockSurface(Surface s) {
  if (!s || s == kEngInheritSurface) return kEngOK;
  TbHandleUnlock((Handle)s);
  if ((*s)->type == kSurfaceLayered) {
    for (Handle h = (*s)->layers; h; h = *(Handle*)*h) TbHandleUnlock(h);
  }
  return kEngOK;
}

void EngLockAllSurfaces() {
  for (Surface s = gSurfaceList; s; s = (*s)->next) EngLockSurface(s);
}

void EngUnlockAllSurfaces() {
  for (Surface s = gSurfaceList; s; s = (*s)->next) EngUnlockSurface(s);
}

int32_t EngIsObjectOwnedSurface(Surface s) {
  if (!s || s == kEngInheritSurface) return 0;
  // A length byte of 255 cannot belong to a real name of at most 31 characters, so it serves as
  // the mark of a temporary blend.
  return (*s)->type == kSurfaceMix || (*s)->name[0] == kTempBlendNameLength;
}

// --- List ------------------------------------------------------------------------------

Surface EngGetSurfaceList() { return gSurfaceList; }
// Only replaces the head; the surfaces of the previous list are not freed.
void EngSetSurfaceList(Surface first) { gSurfaceList = first; }

void EngAddSurface(Surface s) { EngAppendSurface(&gSurfaceList, s); }

void EngAppendSurface(Surface* head, Surface s) {
  if (!head || !s) return;
  (*s)->next = nullptr;
  // The place comes from the sort order, not the end of the list. The link is cleared beforehand
  // so that no neighbour from an earlier list is carried along.
  TbHListInsertSorted(head, (Handle)s);
}

void EngDetachSurface(Surface s) { EngUnlinkSurface(&gSurfaceList, s); }

void EngUnlinkSurface(Surface* head, Surface s) {
  if (head && s) TbHListRemove(head, (Handle)s);
}

Surface EngFindSurface(ConstStr255Param name) {
  if (!name) return nullptr;
  for (Surface s = gSurfaceList; s; s = (*s)->next) {
    if (EqualString((*s)->name, name)) return s;
  }
  return nullptr;
}

// A name also counts as free when the surface found under it is the given one, so a surface can
// keep its own name.
int32_t EngSurfaceNameFree(ConstStr255Param name, Surface surface) {
  Surface found = EngFindSurface(name);
  return (!found || found == surface) ? 1 : 0;
}

// Returns 0 for equal, 1 for different and 2 when only the names differ. The same handle is equal
// at once; two distinct layered or mix surfaces are reported as different without looking further.
int32_t EngCompareSurfaces(Surface a, Surface b) {
  if (a == b) return 0;
  if (!a || !b || a == kEngInheritSurface || b == kEngInheritSurface) return 1;
  const SurfaceRecord* x = *a;
  const SurfaceRecord* y = *b;
  if (x->type != y->type) return 1;
  if (x->type == kSurfaceLayered || x->type == kSurfaceMix) return 1;
  const SurfaceChannel& c1 = x->channel[0];
  const SurfaceChannel& d1 = y->channel[0];
  if (c1.kind != d1.kind || x->channel[1].kind != y->channel[1].kind) return 1;
  if (x->channel[1].kind == 4) return 1;
  // The factors from the diffuse factor on and the run-time words (not the colour).
  const SurfaceParams& p = x->params;
  const SurfaceParams& q = y->params;
  // The factors are gathered into arrays so that they can be compared bit by bit; 0.0 and -0.0
  // therefore count as different.
  const float pf[9] = {p.diffuse, p.highlight, p.reflection, p.transparency, p.glow,
                       p.highlightExponent, p.refraction, p.metal, p.seeThrough};
  const float qf[9] = {q.diffuse, q.highlight, q.reflection, q.transparency, q.glow,
                       q.highlightExponent, q.refraction, q.metal, q.seeThrough};
  if (memcmp(pf, qf, sizeof pf) != 0 || memcmp(p.runtime, q.runtime, sizeof p.runtime) != 0) {
    return 1;
  }
  // Contour lists are not compared, so two separate contour surfaces never match.
  if (c1.kind == kMapContours) return 1;
  if (c1.kind == kMapPicture) {
    if (EngChannelWord32(&c1, kParamPictureWord192) != EngChannelWord32(&d1, kParamPictureWord192) ||
        EngChannelWord32(&c1, kParamPictureWord200) != EngChannelWord32(&d1, kParamPictureWord200)) {
      return 1;
    }
    // The picture name: a 64-byte field of at most 63 characters.
    const uint8_t* n1 = c1.params + kParamPictureName;
    const uint8_t* n2 = d1.params + kParamPictureName;
    // The clamp keeps the comparison inside the field: a length byte of 200 compares 63
    // characters.
    int l1 = n1[0] > 63 ? 63 : n1[0];
    int l2 = n2[0] > 63 ? 63 : n2[0];
    if (l1 != l2 || memcmp(n1 + 1, n2 + 1, (size_t)l1) != 0) return 1;
    int16_t s1 = EngChannelWord16(&c1, kParamPictureSampling);
    if (s1 != EngChannelWord16(&d1, kParamPictureSampling)) return 1;
    // The three floats count only when the sampling word is 1; otherwise differences in them are
    // ignored.
    if (s1 == 1 && memcmp(c1.params + kParamPictureFloats, d1.params + kParamPictureFloats, 12) != 0) {
      return 1;
    }
  } else if (c1.kind == kMapConstant) {
    if (memcmp(c1.params + kParamColour, d1.params + kParamColour, 12) != 0) return 1;
  } else {
    return 1;
  }
  // Both second channels have the same kind by now, but their parameters were not compared, so
  // kinds other than 0 are treated as different.
  if (x->channel[1].kind != 0) return 1;
  int n = x->name[0] > 31 ? 31 : x->name[0];
  // The raw length bytes are compared as well as the clamped text, so a blend marked 255 differs
  // from a 31-character name with the same letters.
  if (x->name[0] != y->name[0] || memcmp(x->name + 1, y->name + 1, (size_t)n) != 0) return 2;
  return 0;
}

Surface EngFindEqualSurface(Surface s) {
  for (Surface c = gSurfaceList; c; c = (*c)->next) {
    // A result of 2 is no match, so the name has to agree too. A surface that is itself in the
    // list may find itself.
    if (EngCompareSurfaces(c, s) == 0) return c;
  }
  return nullptr;
}

// --- Current and automatic surfaces --------------------------------------------------

void EngSetCurrentSurfaceName(ConstStr255Param name) {
  if (!name) return;
  // The name is not checked against the list; a surface added later under it becomes current.
  TbPStrCopy(name, gCurrentName);
  gCurrentNameValid = true;
}

Surface EngGetCurrentSurface() {
  if (gCurrentNameValid) {
    Surface s = EngFindSurface(gCurrentName);
    if (s) return s;
  }
  // Without a name, or when no surface bears it, the first of the list serves; null when the list
  // is empty.
  return gSurfaceList;
}

void EngSetAutoSurface(int32_t on) { gAutoSurface = on; }
// Null means that the new object gets no surface of its own choice, as automatic assignment is
// off.
Surface EngNewObjectSurface() { return gAutoSurface ? EngGetCurrentSurface() : nullptr; }
void EngSetSpareSurface(Surface s) { gSpare = s; }
Surface EngGetSpareSurface() { return gSpare; }

// --- Stored form -----------------------------------------------------------------------

static void PutParams(uint8_t* p, const SurfaceParams& s) {
  // The order here fixes the stored layout, whatever the order in memory: twelve floats in bytes 0
  // to 47, then seven words up to byte 75. Starting at 44, the block ends at 120, where the first
  // channel begins.
  const float f[12] = {s.colour.red, s.colour.green, s.colour.blue, s.diffuse, s.highlight,
                       s.reflection, s.transparency, s.glow, s.highlightExponent, s.refraction,
                       s.metal, s.seeThrough};
  for (int i = 0; i < 12; ++i) StoreLEFloat(p + 4 * i, f[i]);
  for (int i = 0; i < 7; ++i) StoreLE32(p + 48 + 4 * i, (uint32_t)s.runtime[i]);
}

static void GetParams(const uint8_t* p, SurfaceParams* s) {
  // Has to list the fields in the same order as PutParams, or values would land in the wrong
  // factors.
  float* f[12] = {&s->colour.red, &s->colour.green, &s->colour.blue, &s->diffuse, &s->highlight,
                  &s->reflection, &s->transparency, &s->glow, &s->highlightExponent,
                  &s->refraction, &s->metal, &s->seeThrough};
  for (int i = 0; i < 12; ++i) *f[i] = LoadLEFloat(p + 4 * i);
  // The run-time words are cleared after reading.
  memset(s->runtime, 0, sizeof s->runtime);
}

// An address means nothing once stored, so only whether a reference was present is kept.
static uint32_t Mark(const void* p) { return p ? 1u : 0u; }

// One channel at its offset: kind, callback mark, parameters with the marks
// of the native references in their words.
static void PutChannel(uint8_t* p, const SurfaceChannel& c, bool pictureMap, bool contourMap) {
  StoreLE16(p, (uint16_t)c.kind);
  StoreLE32(p + 4, Mark(c.shade));
  // The block is copied before the marks are written, since they replace words inside it. Within
  // the record a channel takes 248 bytes: 120 + 248 = 368 for the second, and 368 + 248 = 616.
  memcpy(p + 8, c.params, kChannelParamBytes);
  uint8_t* q = p + 8;
  if (pictureMap) {
    StoreLE32(q + 136, Mark(c.movieRecord));
    StoreLE32(q + 144, Mark(c.loadedPicture));
  }
  if (contourMap) {
    StoreLE32(q + 4, Mark(c.mapSurfaces[0]));
    StoreLE32(q + 8, Mark(c.mapSurfaces[1]));
    StoreLE32(q + 176, Mark(c.mapContours));
  }
}

void EngWriteSurfaceRecord(const SurfaceRecord* s, uint8_t out[kSurfaceStoredSize]) {
  // Clearing first makes the gaps and unused areas zero, so equal surfaces give equal bytes.
  memset(out, 0, kSurfaceStoredSize);
  StoreLE32(out + 0, 0);  // the list link is written as 0
  int n = s->name[0] > 31 ? 31 : s->name[0];
  out[4] = s->name[0];  // a temporary blend keeps its length byte 255 as a mark
  // At most 31 characters fit: 5 + 31 = 36, where the type begins.
  memcpy(out + 5, s->name + 1, (size_t)n);
  StoreLE16(out + 36, (uint16_t)s->type);
  StoreLE32(out + 40, (uint32_t)s->refNumber);
  PutParams(out + 44, s->params);
  if (s->type == kSurfaceLayered) {
    StoreLE32(out + 120, Mark(s->layers));
    // The rest of the first channel area carries nothing for a layered surface.
    PutChannel(out + 368, s->channel[1], false, false);
    return;
  }
  if (s->type == kSurfaceMix) {
    StoreLE32(out + 120, Mark(s->mix[0]));
    StoreLE32(out + 124, Mark(s->mix[1]));
    StoreLEFloat(out + 128, s->mixFactor);
    PutChannel(out + 368, s->channel[1], false, false);
    return;
  }
  const SurfaceChannel& c = s->channel[0];
  // The kind decides which parameter words hold native references; the other kinds go out with
  // their parameters unchanged.
  PutChannel(out + 120, c, c.kind == kMapPicture, c.kind == kMapContours);
  PutChannel(out + 368, s->channel[1], false, false);
}

// The callback itself stays null in the channel; its stored mark is handed back separately, for
// the caller to act on.
static void GetChannel(const uint8_t* p, SurfaceChannel* c, uint32_t* shadeWord) {
  ClearChannel(c);
  c->kind = (int16_t)LoadLE16(p);
  *shadeWord = LoadLE32(p + 4);
  memcpy(c->params, p + 8, kChannelParamBytes);
}

// Rebuilds a record from its stored form. Native references cannot be restored from marks, so
// these are handed back in words, which may be null if the caller does not need them. Input that
// is too short returns an error with both outputs untouched; extra bytes are ignored.
EngStatus EngReadSurfaceRecord(const uint8_t* in, int32_t size, SurfaceRecord* s,
                               SurfaceStoredWords* words) {
  if (!in || !s || size < kSurfaceStoredSize) return 0x10000;
  SurfaceStoredWords w = {};
  memset(s, 0, sizeof *s);
  w.next = LoadLE32(in);
  // A length beyond the 31 characters of the field is cut, except 255, the
  // mark of a temporary blend.
  int n = in[4] > 31 ? 31 : in[4];
  // A stored length of 40 becomes 31, while 255 is kept; in both cases 31 characters are copied.
  s->name[0] = in[4] == kTempBlendNameLength ? (unsigned char)kTempBlendNameLength : (unsigned char)n;
  memcpy(s->name + 1, in + 5, (size_t)n);
  s->type = (int16_t)LoadLE16(in + 36);
  s->refNumber = (int32_t)LoadLE32(in + 40);
  GetParams(in + 44, &s->params);
  if (s->type == kSurfaceLayered) {
    w.layers = LoadLE32(in + 120);
  } else if (s->type == kSurfaceMix) {
    w.mix[0] = LoadLE32(in + 120);
    w.mix[1] = LoadLE32(in + 124);
    s->mixFactor = LoadLEFloat(in + 128);
  } else {
    GetChannel(in + 120, &s->channel[0], &w.shade[0]);
    // The parameters start 8 bytes into the channel, so the offsets below match those in
    // PutChannel.
    const uint8_t* q = in + 128;
    if (s->channel[0].kind == kMapPicture) {
      w.movieRecord = LoadLE32(q + 136);
      w.loadedPicture = LoadLE32(q + 144);
      // The marks are already in w; clearing them here keeps a bare 1 from staying among the
      // parameters.
      StoreLE32(s->channel[0].params + 136, 0);
      StoreLE32(s->channel[0].params + 144, 0);
    } else if (s->channel[0].kind == kMapContours) {
      w.mapSurfaces[0] = LoadLE32(q + 4);
      w.mapSurfaces[1] = LoadLE32(q + 8);
      w.mapContours = LoadLE32(q + 176);
    }
  }
  GetChannel(in + 368, &s->channel[1], &w.shade[1]);
  if (words) *words = w;
  return kEngOK;
}
