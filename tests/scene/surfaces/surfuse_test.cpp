// Surfaces on objects: inheriting children follow their parent, edited
// surfaces reach their users, surfaces made from stored records, and the
// life of surfaces that left the scene while undo records still hold
// objects using them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/undorec.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "scene/clipboard.h"
#include "scene/srflib.h"
#include "tests/scene/surfaces/surffixture.h"

namespace {

using surftest::Listed;
using surftest::NameOf;

RGBColor Rgb(float r, float g, float b) {
  RGBColor out;
  EngColorToRGB16(&out, FloatColor{r, g, b});
  return out;
}

bool Same(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

class SurfUseTest : public surftest::SurfTest {
 protected:
  void SetUp() override {
    SurfTest::SetUp();
    red_ = Make("Red", 1, 0, 0);
    green_ = Make("Green", 0, 1, 0);
    blue_ = Make("Blue", 0, 0, 1);
  }
  void TearDown() override {
    ClipEmpty(EditClipboard());
    SurfTest::TearDown();
  }
  static SceneObject* Obj(const char* name, Surface s) {
    SceneObject* o = EngNewObject(kObjSphere);
    scenefx::SetName(o->name, name);
    o->surface = s;
    o->displayColour = RGBColor{1, 2, 3};
    return o;
  }
  Surface red_ = nullptr, green_ = nullptr, blue_ = nullptr;
};

// parent (red)
//   a (inherits)      b (blue)
//     a1 (inherits)     b1 (inherits)
// sibling (inherits), after the parent at top level
TEST_F(SurfUseTest, PropagationReachesInheritingDescendantsOnly) {
  SceneObject* parent = Obj("parent", red_);
  SceneObject* a = Obj("a", kEngInheritSurface);
  SceneObject* a1 = Obj("a1", kEngInheritSurface);
  SceneObject* b = Obj("b", blue_);
  SceneObject* b1 = Obj("b1", kEngInheritSurface);
  SceneObject* sibling = Obj("sibling", kEngInheritSurface);
  EngAppendTopLevel(parent);
  EngAppendTopLevel(sibling);
  EngAddChild(parent, a);
  EngAddChild(parent, b);
  EngAddChild(a, a1);
  EngAddChild(b, b1);

  parent->surface = green_;
  ObjPropagateSurface(parent);
  const RGBColor untouched = {1, 2, 3};
  EXPECT_TRUE(Same(parent->displayColour, Rgb(0, 1, 0)));
  EXPECT_TRUE(Same(a->displayColour, Rgb(0, 1, 0)));
  EXPECT_TRUE(Same(a1->displayColour, Rgb(0, 1, 0)));
  EXPECT_TRUE(Same(b->displayColour, untouched));   // a surface of its own
  EXPECT_TRUE(Same(b1->displayColour, untouched));  // below it: shows blue
  EXPECT_TRUE(Same(sibling->displayColour, untouched));
  ObjPropagateSurface(nullptr);
}

// The inheriting children are redrawn for a change of the whole track or
// one made at another time than the scene's.
TEST_F(SurfUseTest, ApplyingRedrawsChildrenForWholeTrackOrOtherTime) {
  struct Case {
    int32_t allKeys;
    float time;
    bool redrawn;
  };
  const Case cases[] = {{1, 0.0f, true}, {0, 2.0f, true}, {0, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "allKeys " << c.allKeys << " time " << c.time);
    scenefx::ResetSceneModel();
    red_ = Make("Red", 1, 0, 0);
    green_ = Make("Green", 0, 1, 0);
    SceneObject* parent = Obj("parent", red_);
    SceneObject* child = Obj("child", kEngInheritSurface);
    EngAppendTopLevel(parent);
    EngAddChild(parent, child);
    SrfApplyRecord r = {parent, green_, red_, 0, 0, c.allKeys, 0, c.time};
    ASSERT_EQ(SrfApplyToObject(&r, 0), 0);
    EXPECT_EQ(parent->surface, green_);
    EXPECT_EQ(Same(child->displayColour, Rgb(0, 1, 0)), c.redrawn);
  }
  blue_ = nullptr;
}

TEST_F(SurfUseTest, AddingASurfaceClearsTheLibraryChangedMark) {
  SceneObject* o = Obj("o", red_);
  EngAppendTopLevel(o);
  Surface fresh = Make("Fresh", 1, 1, 1, false);
  SrfLibSetChanged();
  SrfApplyRecord keep = {o, green_, red_, 0, 0, 0, 0, 0.0f};
  ASSERT_EQ(SrfApplyToObject(&keep, 0), 0);
  EXPECT_EQ(SrfLibIsChanged(), 1);
  SrfApplyRecord add = {o, fresh, green_, 1, 0, 0, 0, 0.0f};
  ASSERT_EQ(SrfApplyToObject(&add, 0), 0);
  EXPECT_EQ(SrfLibIsChanged(), 0);
  EXPECT_TRUE(Listed(fresh));
}

TEST_F(SurfUseTest, RefreshingUsersRecoloursKeysAndObjectsOfTheSurface) {
  SceneObject* user = Obj("user", red_);
  SceneObject* keyed = Obj("keyed", green_);
  SceneObject* other = Obj("other", blue_);
  EngAppendTopLevel(user);
  EngAppendTopLevel(keyed);
  EngAppendTopLevel(other);
  // `keyed` holds red in its key only: its own word says green.
  keyed->surface = red_;
  ASSERT_EQ(EngSetObjectKey(keyed, 0.0f, 0), 1);
  keyed->surface = green_;
  AnimKey k = EngFindKeyAtTime(keyed->keys, 0.0f);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ((*k)->surface, red_);
  ASSERT_NE((*k)->colour, nullptr);

  EngSetSurfaceColor(red_, 1, 1, 0);  // the edit
  SrfRefreshUsers(red_);
  EXPECT_TRUE(Same(user->displayColour, Rgb(1, 1, 0)));
  EXPECT_TRUE(Same(**(*k)->colour, Rgb(1, 1, 0)));
  EXPECT_FALSE(Same(keyed->displayColour, RGBColor{1, 2, 3}));
  EXPECT_TRUE(Same(other->displayColour, RGBColor{1, 2, 3}));
  SrfRefreshUsers(nullptr);
  SrfRefreshUsers(kEngInheritSurface);
}

// --- Surfaces from stored records -------------------------------------------------

std::vector<uint8_t> Stored(Surface s) {
  std::vector<uint8_t> rec(kSurfaceStoredSize);
  EngWriteSurfaceRecord(*s, rec.data());
  return rec;
}

TEST_F(SurfUseTest, SurfaceFromRecordJoinsTheListUnderAUniqueName) {
  EngSetCurrentSurfaceName((*red_)->name);
  std::vector<uint8_t> rec = Stored(green_);
  // Stored callback words belong to another run: they must not be used.
  for (int i = 0; i < 4; ++i) rec[124 + i] = 0xAB;
  Surface s = SrfNewFromRecord(rec.data(), (int32_t)rec.size());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Listed(s));
  EXPECT_NE(NameOf(s), "Green");
  EXPECT_TRUE(EngSurfaceNameFree((*s)->name, s));
  EXPECT_EQ(EngCompareSurfaces(s, green_), 2);  // equal but for the name
  EXPECT_EQ((*s)->channel[0].shade, (void*)&RndShadeConstant);
  EXPECT_EQ((*s)->channel[1].shade, (void*)&EngShadeBlack);
}

TEST_F(SurfUseTest, PictureSurfaceFromRecordLoadsOnDemand) {
  Surface pic = EngNewSurface();
  ASSERT_EQ(EngInitSurface(pic, kSurfacePicture), 1);
  const unsigned char name[] = {3, 'S', 'k', 'y'};
  EngSetSurfaceName(pic, name);
  std::vector<uint8_t> rec = Stored(pic);
  EngDisposeSurface(pic);
  Surface s = SrfNewFromRecord(rec.data(), (int32_t)rec.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(NameOf(s), "Sky");
  EXPECT_EQ((*s)->channel[0].kind, kMapPicture);
  EXPECT_EQ((*s)->channel[0].shade, (void*)&RndShadePictureMap);
  EXPECT_EQ((*s)->channel[0].loadedPicture, nullptr);
  EXPECT_EQ(RndPicMapLong(&(*s)->channel[0], kPictureMapFlags) & kPictureMapDemandLoad,
            kPictureMapDemandLoad);
}

TEST_F(SurfUseTest, RecordsThatCannotMakeAListSurface) {
  const std::vector<uint8_t> plain = Stored(blue_);
  struct Case {
    const char* what;
    int16_t type;
    int32_t size;
  };
  const Case refused[] = {
      {"short record", kSurfaceSingle, kSurfaceStoredSize - 1},
      {"layered surface", kSurfaceLayered, kSurfaceStoredSize},
      {"mix surface", kSurfaceMix, kSurfaceStoredSize},
      {"unknown type", 9, kSurfaceStoredSize},
  };
  int listed = 0;
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next) ++listed;
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> rec = plain;
    rec[36] = (uint8_t)(c.type & 0xFF);
    rec[37] = (uint8_t)((uint16_t)c.type >> 8);
    EXPECT_EQ(SrfNewFromRecord(rec.data(), c.size), nullptr);
  }
  EXPECT_EQ(SrfNewFromRecord(nullptr, kSurfaceStoredSize), nullptr);
  int after = 0;
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next) ++after;
  EXPECT_EQ(after, listed);

  // The mark of a temporary blend would make the list member look like a
  // surface of one object (freed with it): it gets a real name instead.
  std::vector<uint8_t> blend = plain;
  blend[4] = kTempBlendNameLength;
  Surface s = SrfNewFromRecord(blend.data(), (int32_t)blend.size());
  ASSERT_NE(s, nullptr);
  EXPECT_GT((*s)->name[0], 0);
  EXPECT_LE((*s)->name[0], 31);
  EXPECT_EQ(EngIsObjectOwnedSurface(s), 0);
}

// --- Surfaces that left the scene --------------------------------------------------

// The order in which a cut object's tree and its scene surface go.
std::vector<std::string>& Freed() {
  static std::vector<std::string> log;
  return log;
}
Surface gWatchedSurface = nullptr;
Outline gWatchedOutline = nullptr;

// A cut object keeps its scene surface while it waits in the cut's undo
// record.  When a later change removes that surface from the scene and the
// undo lists are then discarded (newest first), the surface change's record
// goes before the cut's: the surface must outlive it until the cut object
// is freed, which reads it.  (The pointer blocks come from our own pools,
// so the sanitizer cannot see that read: the order of the two frees is
// watched through the picture-map and outline hooks instead.)
TEST_F(SurfUseTest, SurfaceOfACutObjectOutlivesTheRecordThatRemovedIt) {
  Surface picture = EngNewSurface();
  ASSERT_EQ(EngInitSurface(picture, kSurfacePicture), 1);
  const unsigned char name[] = {3, 'S', 'k', 'y'};
  EngSetSurfaceName(picture, name);
  EngAddSurface(picture);
  SceneObject* cut = EngNewObject(kObjExtrude);
  ASSERT_NE(cut, nullptr);
  scenefx::SetName(cut->name, "cut");
  cut->surface = picture;
  Outline outline = nullptr;
  ASSERT_EQ(EngNewOutline(&outline), kEngOK);
  EngRetainOutline(outline);
  static int item = 0;
  (*outline)->sourceItem = &item;
  ASSERT_EQ(EngSetAttachment(cut, kAttachOutline, outline), kEngOK);
  SceneObject* other = Obj("other", picture);
  EngAppendTopLevel(cut);
  EngAppendTopLevel(other);

  Freed().clear();
  gWatchedSurface = picture;
  gWatchedOutline = outline;
  gEngSceneHooks.unloadPictureMap = [](Surface s) {
    if (s == gWatchedSurface) Freed().push_back("surface");
  };
  gEngOutlineHooks.releaseSourceItem = [](void*, Outline o) {
    if (o == gWatchedOutline) Freed().push_back("object");
  };

  EngClearSelection();
  EngSelectObject(cut);
  ASSERT_EQ(EditCut(), 0);
  ASSERT_EQ(EngGetSceneRoot(), other);
  SrfApplyRecord r = {other, green_, picture, 0, 1, 0, 0, 0.0f};
  ASSERT_EQ(SrfApplyToObject(&r, 3), 0);
  EXPECT_FALSE(Listed(picture));
  ASSERT_EQ(UndoCount(), 2);

  UndoReset();
  EXPECT_TRUE(SrfIsRetired(picture));
  SrfPurgeRetired();  // both lists are empty now: it goes
  EXPECT_FALSE(SrfIsRetired(picture));
  EXPECT_EQ(Freed(), (std::vector<std::string>{"object", "surface"}));
  gEngOutlineHooks = EngOutlineHooks{};
  gWatchedSurface = nullptr;
  gWatchedOutline = nullptr;
}

// While a record is left, a retired surface stays; one that came back into
// the scene is no longer the purge's to free, and one that an object wears
// again (an undone cut) rejoins the scene's list.
TEST_F(SurfUseTest, PurgeWaitsForEmptyListsAndSparesSurfacesBackInUse) {
  SceneObject* o = Obj("o", red_);
  EngAppendTopLevel(o);
  SrfApplyRecord r = {o, green_, red_, 0, 1, 0, 0, 0.0f};
  ASSERT_EQ(SrfApplyToObject(&r, 3), 0);
  Surface spare = Make("Spare", 1, 1, 1, false);
  Surface worn = Make("Worn", 1, 1, 1, false);
  SrfRetire(spare);  // a record is left: they wait
  SrfRetire(worn);
  EXPECT_TRUE(SrfIsRetired(spare));
  EXPECT_TRUE(SrfIsRetired(worn));
  EngAddSurface(spare);  // back in the scene's list
  SceneObject* back = Obj("back", worn);
  EngAppendTopLevel(back);  // an object wearing it came back
  SrfPurgeRetired();
  EXPECT_FALSE(SrfIsRetired(worn));
  EXPECT_TRUE(Listed(worn));
  UndoReset();
  EXPECT_TRUE(SrfIsRetired(red_));
  SrfPurgeRetired();
  EXPECT_FALSE(SrfIsRetired(red_));
  EXPECT_FALSE(SrfIsRetired(spare));
  EXPECT_TRUE(Listed(spare));  // freed with the scene's list, not by the purge
}

// Undo and redo still hand the removed surface back and forth.
TEST_F(SurfUseTest, UndoPutsARemovedSurfaceBack) {
  SceneObject* o = Obj("o", red_);
  EngAppendTopLevel(o);
  SrfApplyRecord r = {o, green_, red_, 0, 1, 0, 0, 0.0f};
  ASSERT_EQ(SrfApplyToObject(&r, 3), 0);
  UndoUndo();
  EXPECT_EQ(o->surface, red_);
  EXPECT_TRUE(Listed(red_));
  UndoRedo();
  EXPECT_EQ(o->surface, green_);
  EXPECT_FALSE(Listed(red_));
  EXPECT_FALSE(SrfIsRetired(red_));  // the undo record holds it
}

}  // namespace
