// Animation keys: each object owns a time-ordered, doubly linked track of
// AnimKey handles, each holding a full copy of the object's animated state
// at its time (transform, shown switch, surface, per-type values).  Keys
// closer than 0.001 s count as the same time.  Setting a key at the current
// time merges unchanged keys into holds.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/outline.h"

enum : int32_t { kKeyStoredSize = 236 };

// Flag word.
enum : int16_t { kKeySmooth = 0x1, kKeyPicked = 0x2 };
// Channel word of a key.
enum : int32_t { kKeyNoSurface = 0x8000 };

// Channels of a key edit and skip mask of an evaluation.
enum : int32_t {
  kKeyModeMask = 0xF,  // 0 or 1 set, 2 delete
  kKeyModeSet = 0,
  kKeyModeReplace = 1,
  kKeyModeDelete = 2,
  kKeyTransform = 0x200,
  kKeySurface = 0x1000,
  kKeyTypeData = 0x2000,
  kKeyAllChannels = 0xFFF0,
};

// Key-setting modes of the engine.
enum : int32_t { kKeySetNormal = 0, kKeySetReplacing = 1, kKeySetSpool = 2 };

// Keys closer than this are at the same time.
constexpr float kKeyTimeTolerance = 0.001f;

// The per-type values of a key.  Outline objects use outline, linkCount and
// (text objects) text; lights the colour and the light block's four values;
// cameras the lens.
struct KeyTypeData {
  Outline outline;     // a counted reference
  int16_t linkCount;   // link entries referring to this key
  float lightColour[3];
  float lightValues[4];  // the light block's value, spot exponent, cone cosine, intensity
  float lens;
  char* text;          // a text object's characters, zero-terminated, owned by the key
};

struct AnimKeyRecord {
  AnimKey next;  // the two links come first: the track is a double handle chain
  AnimKey prev;
  int16_t objectType;
  float time;
  int16_t flags;
  int16_t easeOut;  // percent, at the start of the segment from this key
  int16_t easeIn;   // percent, at its end
  int32_t sameAsPrevious;
  int32_t channels;
  ObjectTransform transform;
  int32_t shown;
  Surface surface;  // kEngInheritSurface, a surface, or null (holds none)
  RGBColor** colour;  // display colour of the key's surface, a 6-byte handle
  uint8_t reserved[32];
  KeyTypeData typeData;
};

struct KeyChangeRecord {  // payload of notifications 14 and 15
  SceneObject* object;
  AnimKey key;
  float oldTime;
  float newTime;
};
struct KeyDeleteRecord {  // payload of notification 16
  SceneObject* object;
  AnimKey key;
  float time;
};

// --- Records ------------------------------------------------------------------
AnimKey EngNewKey();
void EngClearKey(AnimKey key);
EngStatus EngDisposeKey(AnimKey key);
void EngFreeKeyList(AnimKey* list);
AnimKey EngDuplicateKey(AnimKey key);
AnimKey EngDuplicateKeyList(AnimKey first);
int32_t EngKeySmooth(AnimKey key);
void EngSetKeySmooth(AnimKey key, int32_t on);
int32_t EngKeyPicked(AnimKey key);
void EngSetKeyPicked(AnimKey key, int32_t on);

// --- Lists --------------------------------------------------------------------
void EngLinkKey(AnimKey key, AnimKey previous, AnimKey next);
void EngUnlinkKey(SceneObject* object, AnimKey key);
typedef int32_t (*EngKeyProc)(AnimKey key, void* user);
int32_t EngForEachKey(AnimKey first, EngKeyProc callback, void* user);
void EngUpdateTrackSegments(SceneObject* object);
void EngRetypeKeys(SceneObject* object);
enum : uint32_t { kKeyScopeAll = 0xC0000000u };
int32_t EngApplyToKeys(SceneObject* object, int32_t operation, void* data, uint32_t scope);
void EngSetSurfaceOnAllKeys(SceneObject* object);
// The key's display colour from its surface.
void EngSyncKeyColour(AnimKey key);

// --- Searches -----------------------------------------------------------------
AnimKey EngFindKeyAtTime(AnimKey first, float time);
void EngFindKeysAround(AnimKey first, float time, AnimKey* previous, AnimKey* next);
int32_t EngFindSplineKeys(const SceneObject* object, float time, AnimKey* beforePrevious,
                          AnimKey* previous, AnimKey* next, AnimKey* afterNext);
void EngFindSurfaceKeys(const SceneObject* object, float time, AnimKey* previous,
                        AnimKey* next);
int32_t EngSurfaceKeyedNow(const SceneObject* object, Surface surface);
float EngGetAnimationEnd();
int32_t EngKeysEqual(int16_t objectType, AnimKey a, AnimKey b);

// --- Time ---------------------------------------------------------------------
float EngGetCurrentTime();
void EngSetCurrentTime(float seconds);
int32_t EngGetKeySettingMode();
// 1 once an existing key was replaced; the caller clears it.
int32_t EngReplacedKeyMark();
void EngClearReplacedKeyMark();

// --- Editing --------------------------------------------------------------------
int32_t EngSetKeyAtCurrentTime(SceneObject* object, int32_t channels);
int32_t EngSetKeyNow(SceneObject* object);
int32_t EngSetKeysForTree(SceneObject* tree, int32_t mode);
int32_t EngKeyModeFromFlags(int32_t flags);
int32_t EngKeyAtTimeState(const SceneObject* object, float time, int32_t flags);
int32_t EngSetObjectKey(SceneObject* object, float time, int32_t flags);
EngStatus EngDeleteKeyNow(SceneObject* object);
void EngDeleteRedundantKey(SceneObject* object, float time);
int32_t EngKeepOneKey(SceneObject* object, AnimKey deleted);
EngStatus EngKeyRetainOutline(AnimKey key);
EngStatus EngKeyReleaseOutline(AnimKey key);
int32_t EngKeyNoOp(AnimKey key, void* user);
int32_t EngKeyNoOp3(AnimKey key, void* user, void* more);
void* EngNullKeyHook(void* document, int32_t index);
void EngTouchTypeKeys(SceneObject* object);
void EngTouchTypeKeys2(SceneObject* object);
void EngTouchTypeKeys3(SceneObject* object);

// --- Stored form -----------------------------------------------------------------
// The 236 stored bytes of a key.  Handles are written as marks (0 null, 1
// set); the surface word takes `surfaceRef` and the outline word
// `outlineRef`, which the stream writer chooses; a text key's offset 204
// holds the text length with its zero (the text follows the key in the
// stream).
void EngWriteKeyRecord(const AnimKeyRecord* key, int32_t surfaceRef, int32_t outlineRef,
                       uint8_t out[kKeyStoredSize]);
// Reads the stored bytes into a record: links, surface, colour, outline and
// text are left null; their stored words come back in the out arguments
// (any may be null).
struct KeyStoredWords {
  uint32_t next, prev, surface, colour, outline, text;
};
void EngReadKeyRecord(const uint8_t in[kKeyStoredSize], AnimKeyRecord* key, KeyStoredWords* words);
