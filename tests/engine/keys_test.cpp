/*
 * Covers an object's key track: order by time, matching within a tolerance, the rules that drop,
 * move or replace keys, linked objects, failed allocation and the stored byte form. The fixture
 * points the scene hooks at Listen, which logs notifications in gHeard, and at gEnd as the
 * animation's end. KeyAt works through the current time and the live object; the tests then walk
 * the handle list from obj->keys or compare the log. Preparatory keys are logged too, so a test
 * clears gHeard after setting them.
 */
#include "engine/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/evaluate.h"
#include "mac/memory.h"
#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

struct Heard {
  int32_t event;
  float oldTime, newTime;
  AnimKey key;
};
std::vector<Heard> gHeard;
float gEnd = 0;

// The event decides what data points at: a key change record, a float end time, or something that
// is not read. Other events are still logged with zero times, so checks on the log's size count
// them too.
int32_t Listen(int32_t event, void* data) {
  Heard h = {event, 0, 0, nullptr};
  if (event == kNtfKeySet || event == kNtfKeyChanged) {
    KeyChangeRecord* r = (KeyChangeRecord*)data;
    h = {event, r->oldTime, r->newTime, r->key};
  } else if (event == kNtfEndTimeMoved) {
    h.newTime = *(float*)data;
  }
  gHeard.push_back(h);
  return 0;
}

class KeysTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    gHeard.clear();
    // An end beyond the times used below keeps ordinary keys from moving it; a test that wants
    // that event lowers gEnd first.
    gEnd = 100.0f;
    gEngSceneHooks.broadcast = Listen;
    gEngSceneHooks.getEndTime = [] { return gEnd; };
    gEngSceneHooks.setEndTime = [](float t) { gEnd = t; };
    obj = Make(kObjSphere, "S");
    EngAppendTopLevel(obj);
  }
  // Only x is changed here, so two calls with the same x make equal keys; the tests build holds
  // this way.
  void KeyAt(float t, float x) {
    EngSetCurrentTime(t);
    obj->transform.position.x = x;
    ASSERT_EQ(EngSetKeyAtCurrentTime(obj, kKeyAllChannels), 0);
  }
  std::vector<float> Times() const {
    std::vector<float> v;
    for (AnimKey k = obj->keys; k; k = (*k)->next) v.push_back((*k)->time);
    return v;
  }
  // The double links agree in both directions.
  void CheckTrack() const {
    AnimKey prev = nullptr;
    for (AnimKey k = obj->keys; k; prev = k, k = (*k)->next) {
      // prev starts as null, so the head's back link must be null as well. The strict time check
      // below also stops a walk round a ring.
      ASSERT_EQ((*k)->prev, prev);
      if (prev) {
        ASSERT_LT((*prev)->time, (*k)->time);
      }
    }
  }
  SceneObject* obj = nullptr;
};

TEST_F(KeysTest, KeysAreKeptInTimeOrderAndMatchedWithinTolerance) {
  KeyAt(2.0f, 2);
  KeyAt(0.0f, 0);
  KeyAt(1.0f, 1);
  EXPECT_EQ(Times(), (std::vector<float>{0.0f, 1.0f, 2.0f}));
  CheckTrack();
  // 1.0005 is the key at 1: it is replaced, not added.
  KeyAt(1.0005f, 7);
  EXPECT_EQ(Times().size(), 3u);
  CheckTrack();
  EXPECT_EQ(EngReplacedKeyMark(), 1);
  AnimKey k = EngFindKeyAtTime(obj->keys, 1.0f);
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ((*k)->transform.position.x, 7);
  // 1.0005 was taken as the key at 1, while 1.0015 is already too far away.
  EXPECT_EQ(EngFindKeyAtTime(obj->keys, 1.0015f), nullptr);
}

TEST_F(KeysTest, KeysAroundATime) {
  KeyAt(0.0f, 0);
  KeyAt(1.0f, 1);
  KeyAt(2.0f, 2);
  AnimKey k0 = obj->keys, k1 = (*k0)->next, k2 = (*k1)->next;
  // A time on a later key belongs to the segment that ends there, so 1.0 gives k0 and k1, while
  // the first key opens its own segment. Outside the track the absent side is null.
  struct Case {
    float t;
    AnimKey p, n;
  } cases[] = {{-1.0f, nullptr, k0}, {0.0f, k0, k1}, {0.5f, k0, k1},
               {1.0f, k0, k1},       {1.5f, k1, k2}, {3.0f, k2, nullptr}};
  for (const Case& c : cases) {
    AnimKey p, n;
    EngFindKeysAround(obj->keys, c.t, &p, &n);
    EXPECT_EQ(p, c.p) << c.t;
    EXPECT_EQ(n, c.n) << c.t;
  }
  AnimKey a, b, c, d;
  // Past the last key the spline still needs four keys, so the last one is repeated: k1, k2, k2,
  // k2.
  EngFindSplineKeys(obj, 3.0f, &a, &b, &c, &d);
  EXPECT_EQ(a, k1);
  EXPECT_EQ(b, k2);
  EXPECT_EQ(c, k2);
  EXPECT_EQ(d, k2);
}

TEST_F(KeysTest, EqualityTolerances) {
  AnimKey a = EngNewKey(), b = EngNewKey();
  struct Case {
    const char* what;
    void (*change)(AnimKeyRecord*);
    int16_t type;
    int32_t equal;
  } cases[] = {
      {"same", [](AnimKeyRecord*) {}, kObjSphere, 1},
      {"spare scale", [](AnimKeyRecord* r) { r->transform.reserved.x = 5; }, kObjSphere, 1},
      {"rotation 1e-5", [](AnimKeyRecord* r) { r->transform.rotation.y += 1e-5f; }, kObjSphere, 0},
      {"position 0.0004", [](AnimKeyRecord* r) { r->transform.position.z += 0.0004f; }, kObjSphere, 1},
      {"position 0.001", [](AnimKeyRecord* r) { r->transform.position.z += 0.001f; }, kObjSphere, 0},
      {"shown", [](AnimKeyRecord* r) { r->shown = 0; }, kObjSphere, 0},
      {"light value", [](AnimKeyRecord* r) { r->typeData.lightValues[3] = 0.5f; }, kObjLight, 0},
      {"light value on a sphere", [](AnimKeyRecord* r) { r->typeData.lightValues[3] = 0.5f; },
       kObjSphere, 1},
      {"lens", [](AnimKeyRecord* r) { r->typeData.lens = 2; }, kObjCamera, 0},
  };
  for (const Case& c : cases) {
    for (AnimKey k : {a, b}) {
      EngInitTransform(&(*k)->transform);
      (*k)->shown = 1;
      (*k)->typeData.lightValues[3] = 1;
      (*k)->typeData.lens = 1;
    }
    c.change(*b);
    // The type passed in decides which type data is compared: the same light value makes two
    // lights differ and is ignored for a sphere.
    EXPECT_EQ(EngKeysEqual(c.type, a, b), c.equal) << c.what;
  }
  EXPECT_EQ(EngKeysEqual(kObjSphere, a, nullptr), 0);
  EngDisposeKey(a);
  EngDisposeKey(b);
}

TEST_F(KeysTest, KeyEqualToBothNeighboursAddsNothing) {
  KeyAt(0.0f, 1);
  KeyAt(2.0f, 1);
  gHeard.clear();
  // With equal keys on both sides the value at 1 is already 1, so the key is dropped and no event
  // is sent.
  KeyAt(1.0f, 1);
  EXPECT_EQ(Times(), (std::vector<float>{0.0f, 2.0f}));
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(KeysTest, HoldIsExtendedByMovingItsLastKey) {
  KeyAt(0.0f, 1);
  KeyAt(1.0f, 1);  // same as the first: a hold
  ASSERT_EQ(Times().size(), 2u);
  EXPECT_EQ((*(*obj->keys)->next)->sameAsPrevious, 1);
  gHeard.clear();
  // The second of two equal keys only marks the end of the hold. A third equal key therefore moves
  // it from 1 to 2, reported as one change that carries both times.
  KeyAt(2.0f, 1);
  EXPECT_EQ(Times(), (std::vector<float>{0.0f, 2.0f}));
  ASSERT_EQ(gHeard.size(), 1u);
  EXPECT_EQ(gHeard[0].event, kNtfKeyChanged);
  EXPECT_FLOAT_EQ(gHeard[0].oldTime, 1.0f);
  EXPECT_FLOAT_EQ(gHeard[0].newTime, 2.0f);
  CheckTrack();
}

TEST_F(KeysTest, EqualExistingKeyIsKeptAndMarksTheReplacement) {
  KeyAt(0.0f, 1);
  AnimKey first = obj->keys;
  gHeard.clear();
  // Cleared so that the mark read below can only come from the second KeyAt.
  EngClearReplacedKeyMark();
  KeyAt(0.0f, 1);
  EXPECT_EQ(obj->keys, first);
  EXPECT_EQ(EngReplacedKeyMark(), 1);
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(KeysTest, SpoolModeAddsOnlyHolds) {
  KeyAt(0.0f, 1);
  obj->transform.position.x = 5;  // differs from the last key
  EngSetCurrentTime(1.0f);
  // Spool mode reports 1 even when it adds nothing, and the mode is back to normal after the call.
  EXPECT_EQ(EngSetKeysForTree(obj, kKeySetSpool), 1);
  EXPECT_EQ(Times(), (std::vector<float>{0.0f}));
  EXPECT_EQ(EngGetKeySettingMode(), kKeySetNormal);
  obj->transform.position.x = 1;  // equal: a hold is added
  EXPECT_EQ(EngSetKeysForTree(obj, kKeySetSpool), 1);
  EXPECT_EQ(Times(), (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(KeysTest, KeyBeyondTheEndMovesTheEndFirst) {
  gEnd = 1.0f;
  KeyAt(3.0f, 1);
  ASSERT_EQ(gHeard.size(), 2u);
  // The end moves first, so a listener told of the key at 3 already finds an end that contains it.
  EXPECT_EQ(gHeard[0].event, kNtfEndTimeMoved);
  EXPECT_FLOAT_EQ(gHeard[0].newTime, 3.0f);
  EXPECT_EQ(gHeard[1].event, kNtfKeySet);
  EXPECT_FLOAT_EQ(gEnd, 3.0f);
  EXPECT_FLOAT_EQ(EngGetAnimationEnd(), 3.0f);
}

TEST_F(KeysTest, RedundantKeyDeletionAndKeepOneKey) {
  KeyAt(0.0f, 1);
  KeyAt(1.0f, 2);
  EngDeleteRedundantKey(obj, 1.0f);  // differs from its predecessor: stays
  EXPECT_EQ(Times().size(), 2u);
  EngSetCurrentTime(1.0f);
  // Deletion works at the current time, so the clock is put on a key before the call.
  EngDeleteKeyNow(obj);
  EngSetCurrentTime(0.0f);
  EngDeleteKeyNow(obj);
  EXPECT_EQ(obj->keys, nullptr);
  EngSetCurrentTime(4.0f);
  EXPECT_EQ(EngKeepOneKey(obj, nullptr), 0);
  EXPECT_EQ(Times(), (std::vector<float>{4.0f}));
}

TEST_F(KeysTest, ObjectKeyingFollowsTheLinkedChain) {
  obj->flagsB |= kObjChainHead;
  SceneObject* a = Make(kObjSphere, "a");
  SceneObject* b = Make(kObjSphere, "b");
  EngAddChild(obj, a);
  EngAddChild(obj, b);
  a->flagsB |= kObjLinked;
  b->flagsB |= kObjLinked;
  EXPECT_EQ(EngKeyAtTimeState(obj, 2.0f, kKeyAllChannels | kKeyModeSet), kKeyAllChannels | 2);
  // The time is an argument here, and the head's linked children are keyed along with it; the
  // current time is still 0 at the end.
  EXPECT_EQ(EngSetObjectKey(obj, 2.0f, kKeyAllChannels), 1);
  for (SceneObject* o : {obj, a, b}) {
    ASSERT_NE(o->keys, nullptr);
    EXPECT_FLOAT_EQ((*o->keys)->time, 2.0f);
  }
  EXPECT_EQ(EngKeyAtTimeState(obj, 2.0f, kKeyModeReplace), 1);
  EXPECT_EQ(EngSetObjectKey(obj, 2.0f, kKeyModeDelete), 1);
  EXPECT_EQ(a->keys, nullptr);
  EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.0f);
}

TEST_F(KeysTest, FailedAllocationChangesNothing) {
  KeyAt(0.0f, 1);
  obj->transform.position.x = 3;
  EngSetCurrentTime(1.0f);
  TbLimitAllocations(0);
  // The two calls report failure with opposite values: 1 here, 0 from EngSetKeyNow.
  EXPECT_EQ(EngSetKeyAtCurrentTime(obj, kKeyAllChannels), 1);
  EXPECT_EQ(EngSetKeyNow(obj), 0);
  TbLimitAllocations(-1);
  EXPECT_EQ(Times().size(), 1u);
}

// A key at the current time takes the new values in place: no block is
// needed, so it is done even when memory has run out, and the track keeps
// its one key.
TEST_F(KeysTest, ReplacingTheKeyAtTheTimeNeedsNoMemory) {
  KeyAt(0.0f, 1);
  KeyAt(2.0f, 2);
  const AnimKey first = obj->keys;
  obj->transform.position.x = 5;
  EngSetCurrentTime(0.0f);
  TbLimitAllocations(0);
  EXPECT_EQ(EngSetKeyAtCurrentTime(obj, kKeyAllChannels), 0);
  TbLimitAllocations(-1);
  EXPECT_EQ(Times(), (std::vector<float>{0.0f, 2.0f}));
  EXPECT_EQ(obj->keys, first);
  EXPECT_EQ((*first)->transform.position.x, 5.0f);
  CheckTrack();
}

TEST_F(KeysTest, DuplicatesOwnTheirColourAndText) {
  AnimKey k = EngNewKey();
  (*k)->objectType = kObjText;
  const char text[] = "Hello";
  Ptr p = nullptr;
  ASSERT_EQ(NewPtr(sizeof text, &p), noErr);
  memcpy(p, text, sizeof text);
  (*k)->typeData.text = p;
  **(*k)->colour = RGBColor{1, 2, 3};
  AnimKey c = EngDuplicateKey(k);
  ASSERT_NE(c, nullptr);
  EXPECT_NE((*c)->colour, (*k)->colour);
  EXPECT_EQ((**(*c)->colour).green, 2);
  ASSERT_NE((*c)->typeData.text, (*k)->typeData.text);
  EXPECT_STREQ((*c)->typeData.text, "Hello");
  // Both keys are disposed, so a shared colour or text would be released twice.
  EngDisposeKey(k);
  EngDisposeKey(c);
}

TEST_F(KeysTest, KeysTheUndoRecordHoldsAreNotFreed) {
  KeyAt(0.0f, 1);
  AnimKey k = obj->keys;
  static AnimKey held;
  held = k;
  gEngSceneHooks.undoRefersTo = [](void* item) -> int32_t { return item == held ? 1 : 0; };
  EXPECT_EQ(EngDisposeKey(k), 1);
  EngFreeKeyList(&obj->keys);
  EXPECT_EQ(obj->keys, k);  // still there
  // With the hook cleared, the key can be freed again after this test.
  gEngSceneHooks.undoRefersTo = nullptr;
}

TEST_F(KeysTest, StoredFormRoundTrip) {
  AnimKey k = EngNewKey();
  AnimKeyRecord* r = *k;
  r->objectType = kObjLight;
  r->time = 1.25f;
  r->flags = kKeySmooth;
  r->easeOut = 30;
  r->easeIn = 20;
  r->sameAsPrevious = 1;
  r->channels = kKeyNoSurface;
  EngInitTransform(&r->transform);
  r->transform.position = {1, 2, 3};
  r->transform.reserved = {7, 8, 9};
  r->shown = 1;
  for (int i = 0; i < 3; ++i) r->typeData.lightColour[i] = 0.1f * (i + 1);
  for (int i = 0; i < 4; ++i) r->typeData.lightValues[i] = 0.5f + i;
  r->next = k;  // any non-null link stands as a mark
  // The four extra bytes, filled with 0xEE, reveal a write past the end.
  uint8_t bytes[kKeyStoredSize + 4];
  memset(bytes, 0xEE, sizeof bytes);
  EngWriteKeyRecord(r, 5, 0, bytes);
  EXPECT_EQ(bytes[kKeyStoredSize], 0xEE);  // exactly 236 bytes written
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[108], 5);
  EXPECT_EQ(bytes[8], kObjLight);
  AnimKeyRecord back;
  KeyStoredWords w;
  // Links come back as plain words in w, not as pointers in back: next was written as 1 for
  // non-null, and the surface as the number 5 passed in.
  EngReadKeyRecord(bytes, &back, &w);
  EXPECT_EQ(w.next, 1u);
  EXPECT_EQ(w.surface, 5u);
  EXPECT_EQ(w.colour, 1u);
  EXPECT_EQ(back.next, nullptr);
  EXPECT_FLOAT_EQ(back.time, 1.25f);
  EXPECT_EQ(back.easeOut, 30);
  EXPECT_EQ(back.channels, kKeyNoSurface);
  EXPECT_FLOAT_EQ(back.transform.reserved.y, 8);
  EXPECT_FLOAT_EQ(back.transform.position.z, 3);
  EXPECT_FLOAT_EQ(back.typeData.lightValues[3], 3.5f);
  EXPECT_FLOAT_EQ(back.typeData.lightColour[2], 0.3f);
  r->next = nullptr;
  EngDisposeKey(k);
}

}  // namespace
