// Library-item insertion: backdrop and environment pictures become picture
// surfaces of the current document; the other kinds read item files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/tree.h"
#include "render/picmap.h"
#include "scene/picopen.h"
#include "tests/support/moviewriter.h"
#include "tests/scene/surfaces/surffixture.h"

namespace {

using surftest::Listed;
using surftest::NameOf;

std::string gSelected;
int gAsked = 0;
int gBackdropFlagWhileAsked = -1;
int gEnvironmentFlagWhileAsked = -1;

int32_t Selected(int32_t, char* path, int32_t size) {
  ++gAsked;
  gBackdropFlagWhileAsked = LibInsertingBackdrop();
  gEnvironmentFlagWhileAsked = LibInsertingEnvironment();
  if (gSelected.empty() || (int32_t)gSelected.size() >= size) return 0;
  std::memcpy(path, gSelected.c_str(), gSelected.size() + 1);
  return 1;
}

class LibInsertTest : public surftest::SurfTest {
 protected:
  void SetUp() override {
    SurfTest::SetUp();
    gSelected.clear();
    gAsked = 0;
    gBackdropFlagWhileAsked = gEnvironmentFlagWhileAsked = -1;
    gLibPictureHooks.selectedPicture = Selected;
    const unsigned char name[] = {5, 'S', 'c', 'e', 'n', 'e'};
    doc_ = DocNewRecord(name);
    ASSERT_NE(doc_, nullptr);
    ASSERT_EQ(DocInitNewRecord(doc_), 0);
    DocListAdd(doc_);
    DocMakeCurrent(doc_);
    DocClearModified();
  }
  std::string Picture(const std::string& name) {
    std::string path = dir_.file(name);
    // A 1 x 1 truecolour picture's header is all that is read.
    const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\0\0\0\0";
    testsupport::WriteFileBytes(path, std::string(png, sizeof png - 1));
    return path;
  }
  static int PictureSurfaces() {
    int n = 0;
    for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) n += (*s)->type == kSurfacePicture;
    return n;
  }
  static int Surfaces() {
    int n = 0;
    for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) ++n;
    return n;
  }
  SceneDoc doc_ = nullptr;
};

TEST_F(LibInsertTest, BackdropAndEnvironmentBecomePictureSurfaces) {
  struct Case {
    int32_t kind;
    const char* file;
  };
  const Case cases[] = {{kLibInsertBackdrop, "Sky.png"}, {kLibInsertEnvironment, "Room.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    gSelected = Picture(c.file);
    DocClearModified();
    ASSERT_EQ(LibInsertItem(c.kind), 0);
    EnvSettings env;
    EnvGetSettings(&env);
    Surface s = c.kind == kLibInsertBackdrop ? env.backdrop : env.reflection;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s, kEngInheritSurface);
    EXPECT_TRUE(Listed(s));
    EXPECT_EQ((*s)->type, kSurfacePicture);
    EXPECT_EQ(NameOf(s), c.file);
    EXPECT_EQ(RndPicMapWord(&(*s)->channel[0], kPictureMapKind), kPictureKindFile);
    EXPECT_EQ(RndPicMapWord(&(*s)->channel[0], kPictureMapDepth), 32);
    EXPECT_EQ(DocIsModified(doc_), 1);
    // The flag of the kind was set while the library page was asked only.
    EXPECT_EQ(gBackdropFlagWhileAsked, c.kind == kLibInsertBackdrop ? 1 : 0);
    EXPECT_EQ(gEnvironmentFlagWhileAsked, c.kind == kLibInsertEnvironment ? 1 : 0);
    EXPECT_EQ(LibInsertingBackdrop() + LibInsertingEnvironment(), 0);
    // The selection became the remembered picture of the item.
    const char* kept = c.kind == kLibInsertBackdrop ? ScnGetBackdropPath() : ScnGetEnvironmentPath();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept), gSelected);
  }
  EnvSettings env;
  EnvGetSettings(&env);
  EXPECT_EQ(env.placement, kBackdropCentred);
  EXPECT_EQ(PictureSurfaces(), 2);
}

TEST_F(LibInsertTest, SecondBackdropLeavesOneBackdropSurface) {
  gSelected = Picture("One.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  gSelected = Picture("Two.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  EXPECT_EQ(PictureSurfaces(), 1);
  EnvSettings env;
  EnvGetSettings(&env);
  ASSERT_NE(env.backdrop, nullptr);
  EXPECT_EQ(NameOf(env.backdrop), "Two.png");
  EXPECT_EQ(env.placement, kBackdropCentred);
  // The document's record took the change as well.
  EnvSettings stored;
  DocGetEnvSettings(doc_, &stored);
  EXPECT_EQ(stored.backdrop, env.backdrop);
}

// An old backdrop that an object wears stays as a plain surface of the
// document: freeing it would leave the object with a dangling surface.
TEST_F(LibInsertTest, OldBackdropWornByAnObjectStays) {
  gSelected = Picture("One.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  Surface first = EnvGetBackdrop();
  SceneObject* o = EngNewObject(kObjSphere);
  o->surface = first;
  EngAppendTopLevel(o);
  gSelected = Picture("Two.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  EXPECT_NE(EnvGetBackdrop(), first);
  EXPECT_TRUE(Listed(first));
  EXPECT_EQ(o->surface, first);
  EXPECT_EQ(NameOf(first), "One.png");
}

// Nor is it freed while it is also the reflection map.
TEST_F(LibInsertTest, OldBackdropThatIsAlsoTheReflectionMapStays) {
  gSelected = Picture("One.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  Surface first = EnvGetBackdrop();
  EnvSetReflectionMap(first);
  gSelected = Picture("Two.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  EXPECT_EQ(EnvGetReflectionMap(), first);
  EXPECT_TRUE(Listed(first));
  EXPECT_EQ(NameOf(first), "One.png");
}

TEST_F(LibInsertTest, NothingChosenDoesNothing) {
  const int before = Surfaces();
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);  // nothing selected
  EXPECT_EQ(gAsked, 1);
  LibSetPictureNameHint(kLibNoPictureName);
  gSelected = Picture("Sky.png");
  ASSERT_EQ(LibInsertItem(kLibInsertEnvironment), 0);
  EXPECT_EQ(gAsked, 1);  // the hint says no file: nobody is asked
  LibSetPictureNameHint(nullptr);
  EXPECT_EQ(Surfaces(), before);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  EXPECT_EQ(DocIsModified(doc_), 0);
  EXPECT_EQ(LibInsertItem(6), 0);
  EXPECT_EQ(LibInsertItem(0), 0);
  EXPECT_EQ(Surfaces(), before);
}

// A dropped picture: its path is remembered and the hint is set, so the
// file is taken without asking.
TEST_F(LibInsertTest, DroppedPictureIsTakenWithoutAsking) {
  const std::string dropped = Picture("Drop.png");
  ScnSetBackdropPath(dropped.c_str());
  LibSetPictureNameHint("No File Name");
  gSelected = Picture("Other.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  LibSetPictureNameHint(nullptr);
  EXPECT_EQ(gAsked, 0);
  ASSERT_NE(EnvGetBackdrop(), nullptr);
  EXPECT_EQ(NameOf(EnvGetBackdrop()), "Drop.png");
}

// A movie is told by its extension and opened through the movie reader: a
// file so named that holds no movie is refused and leaves nothing behind,
// a movie the AVI writer made becomes the movie backdrop.
TEST_F(LibInsertTest, MoviesByExtensionAndAFailedMovieLeavesNothing) {
  gPicSurfHooks.loadMovie = PicLoadMovie;
  const int before = Surfaces();
  gSelected = dir_.file("Clip.avi");
  testsupport::WriteFileBytes(gSelected, "RIFF, but no movie");
  EXPECT_NE(LibInsertItem(kLibInsertBackdrop), 0);
  EXPECT_EQ(Surfaces(), before);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  const std::vector<uint8_t> frame(2 * 2 * 4, 0x80);  // 2 x 2, rows padded to 8 bytes
  testsupport::WriteTestMovie(gSelected, 2, 2, 10, {frame});
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  ASSERT_NE(EnvGetBackdrop(), nullptr);
  EXPECT_EQ(RndPicMapWord(&(*EnvGetBackdrop())->channel[0], kPictureMapKind), kPictureKindMovie);
}

// A file of a picture's name that does not read as a picture: refused
// with a status (the insertion's report tells the user), the backdrop and
// the remembered picture stay what they were.  It stood as a backdrop that
// showed nothing, without a word.
TEST_F(LibInsertTest, APictureThatDoesNotReadIsRefusedAndTheBackdropStays) {
  const std::string good = Picture("Sky.png");
  gSelected = good;
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  Surface before = EnvGetBackdrop();
  ASSERT_NE(before, nullptr);
  const int surfaces = Surfaces();
  for (const char* bytes : {"not a picture at all", "\x89PNG\r\n\x1a\n cut"}) {
    SCOPED_TRACE(bytes);
    gSelected = dir_.file("Broken.png");
    testsupport::WriteFileBytes(gSelected, bytes);
    EXPECT_NE(LibInsertItem(kLibInsertBackdrop), 0);
    EXPECT_EQ(EnvGetBackdrop(), before);
    EXPECT_EQ(Surfaces(), surfaces);
    ASSERT_NE(ScnGetBackdropPath(), nullptr);
    EXPECT_EQ(std::string(ScnGetBackdropPath()), good);
  }
}

TEST_F(LibInsertTest, ItemFilesCancelledAndNoDocument) {
  // The item chooser is cancelled (no scripted answer): nothing happens.
  for (int32_t kind : {kLibInsertProp, kLibInsertLight, kLibInsertCamera}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(LibInsertItem(kind), 0);
  }
  EXPECT_EQ(EngGetSceneRoot() != nullptr, true);  // the new scene's light
  while (DocGetCurrent()) DocCloseCurrent();
  gSelected = Picture("Sky.png");
  EXPECT_EQ(LibInsertItem(kLibInsertBackdrop), 0x30000);
  EXPECT_EQ(gAsked, 0);
  EXPECT_EQ(EngGetSurfaceList(), nullptr);
}

TEST_F(LibInsertTest, ChoosingWithoutAnInsertion) {
  Surface s = reinterpret_cast<Surface>(1);
  EXPECT_EQ(LibChoosePictureSurface(&s), 0);
  EXPECT_EQ(s, nullptr);
  gSelected = Picture("Free.png");
  ASSERT_EQ(LibChoosePictureSurface(&s), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(Listed(s));  // the caller sets it into a document
  EXPECT_EQ(ScnGetBackdropPath(), nullptr);  // no item was being inserted
  EngDisposeSurface(s);
  EXPECT_EQ(LibChoosePictureSurface(nullptr), kPicErrNoPicture);
}

}  // namespace

// "No file" takes the document's backdrop (reflection map) out as a
// replaced one is taken out; one still used by an object stays listed.
TEST_F(LibInsertTest, NoFileRemovesTheBackdropAndTheReflectionMap) {
  for (const int32_t kind : {kLibInsertBackdrop, kLibInsertEnvironment}) {
    SCOPED_TRACE(kind);
    gSelected = Picture("One.png");
    ASSERT_EQ(LibInsertItem(kind), 0);
    Surface first = kind == kLibInsertBackdrop ? EnvGetBackdrop() : EnvGetReflectionMap();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Listed(first));
    DocClearModified();
    LibSetPictureNameHint(kLibNoPictureName);
    ASSERT_EQ(LibInsertItem(kind), 0);
    LibSetPictureNameHint(nullptr);
    EXPECT_EQ(kind == kLibInsertBackdrop ? EnvGetBackdrop() : EnvGetReflectionMap(), nullptr);
    EXPECT_FALSE(Listed(first));
    EXPECT_NE(DocIsModified(doc_), 0);
  }
  // Used by an object: taken out of the environment, kept in the list.
  gSelected = Picture("Two.png");
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  Surface used = EnvGetBackdrop();
  SceneObject* o = EngNewObject(kObjSphere);
  o->surface = used;
  EngAppendTopLevel(o);
  LibSetPictureNameHint(kLibNoPictureName);
  ASSERT_EQ(LibInsertItem(kLibInsertBackdrop), 0);
  LibSetPictureNameHint(nullptr);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  EXPECT_TRUE(Listed(used));
}
