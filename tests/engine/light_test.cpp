#include "engine/light.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mac/memory.h"
#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

class LightTest : public SceneTest {
 protected:
  void TearDown() override {
    while (LightBlock* l = EngGetLightList()) {
      EngDetachLight(l);
      EngFreeLight(l);
    }
    SceneTest::TearDown();
  }
};

TEST_F(LightTest, NewSpotDefaults) {
  LightBlock* l = EngNewLight(kLightSpot);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind, kLightSpot);
  EXPECT_FLOAT_EQ(l->coneCosine, 0.7f);
  EXPECT_FLOAT_EQ(l->spotExponent, 1.0f);
  EXPECT_FLOAT_EQ(l->intensity, 1.0f);
  EXPECT_FLOAT_EQ(l->colour.red, 1.0f);
  EXPECT_FLOAT_EQ(l->colour.blue, 1.0f);
  EXPECT_FLOAT_EQ(l->direction.x, 1.0f);
  EXPECT_EQ(l->owner, nullptr);
  EXPECT_EQ(l->next, nullptr);
  EXPECT_EQ(EngGetLightList(), nullptr);  // not listed
  EngFreeLight(l);
  EXPECT_EQ(EngFreeLight(nullptr), 0);
}

// A new block has all its bytes set, also when it takes memory a freed block
// left full of other data: the stored record carries them.
TEST_F(LightTest, NewBlockFromReusedMemoryHasItsReservedBytesClear) {
  for (int kind : {kLightPoint, kLightSpot}) {
    SCOPED_TRACE(kind);
    Ptr old = nullptr;
    ASSERT_EQ(NewPtr((int32_t)sizeof(LightBlock), &old), noErr);
    memset(old, 0xA5, sizeof(LightBlock));
    DisposePtr(old);
    LightBlock* l = EngNewLight((int16_t)kind);
    ASSERT_NE(l, nullptr);
    for (size_t i = 0; i < sizeof l->reserved; ++i) ASSERT_EQ(l->reserved[i], 0) << "reserved byte " << i;
    uint8_t stored[kLightStoredSize];
    EngWriteLightRecord(l, stored);
    for (int i = 64; i < kLightStoredSize; ++i) EXPECT_EQ(stored[i], 0) << "stored byte " << i;
    EngFreeLight(l);
  }
}

TEST_F(LightTest, ListOperations) {
  LightBlock* a = EngNewLight(kLightPoint);
  LightBlock* b = EngNewLight(kLightPoint);
  LightBlock* c = EngNewLight(kLightPoint);
  EXPECT_EQ(EngLastLight(), nullptr);
  EngAddLight(a);
  b->next = a;  // a stale next word is cleared
  EngAddLight(b);
  EXPECT_EQ(EngLastLight(), b);
  EXPECT_EQ(b->next, nullptr);
  EngAddLight(c);
  EXPECT_EQ(EngCountLights(), 3);
  EXPECT_EQ(EngLightBefore(c), b);
  EXPECT_EQ(EngLightBefore(a), nullptr);
  EngAddLight(a);  // appending a listed block again must not make a ring
  EXPECT_LE(EngCountLights(), 3);
  EngSetLightList(nullptr);
  EngAddLight(a);
  EngAddLight(b);
  EngAddLight(c);
  EngDetachLight(a);  // the first: the second becomes the head
  EXPECT_EQ(EngGetLightList(), b);
  EXPECT_EQ(a->next, nullptr);
  a->next = c;
  EngDetachLight(a);  // not listed: only its next word is cleared
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(EngCountLights(), 2);
  EngDetachLight(c);
  EngDetachLight(b);  // the only one: the list is empty
  EXPECT_EQ(EngGetLightList(), nullptr);
  EXPECT_EQ(EngDisposeLight(c), 0);  // nothing left on the list
  EngAddLight(b);
  EXPECT_EQ(EngDisposeLight(a), 1);
}

TEST_F(LightTest, FindByOwnerName) {
  SceneObject* o = Make(kObjLight, "Key light");
  LightBlock* l = EngNewLight(kLightPoint);
  ASSERT_EQ(EngAttachLightBlock(o, l), 1);
  EngAddLight(l);
  Str255 name;
  SetName(name, "Key light");
  EXPECT_EQ(EngFindLightByName(name), l);
  SetName(name, "Fill");
  EXPECT_EQ(EngFindLightByName(name), nullptr);
  EngDeleteObjectChain(o);
  EXPECT_EQ(EngGetLightList(), nullptr);
}

TEST_F(LightTest, StoredFormIs188Bytes) {
  LightBlock* l = EngNewLight(kLightSpot);
  memset(l->reserved, 0x5A, sizeof l->reserved);
  l->coneCosine = 0.25f;
  l->position = {1, 2, 3};
  l->editorSwitch = 1;
  uint8_t bytes[kLightStoredSize + 4];
  memset(bytes, 0xEE, sizeof bytes);
  EngWriteLightRecord(l, bytes);
  EXPECT_EQ(bytes[kLightStoredSize], 0xEE);
  EXPECT_EQ(bytes[4], kLightSpot);
  EXPECT_EQ(bytes[187], 0x5A);
  LightBlock back;
  EngReadLightRecord(bytes, &back);
  EXPECT_FLOAT_EQ(back.coneCosine, 0.25f);
  EXPECT_FLOAT_EQ(back.position.z, 3);
  EXPECT_EQ(back.editorSwitch, 1);
  EXPECT_EQ(back.owner, nullptr);
  EngFreeLight(l);
}

}  // namespace
