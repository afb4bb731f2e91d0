#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/env.h"
#include "render/picmap.h"
#include "scene/document.h"
#include "scene/picopen.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/edit/editfixture.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"

namespace {

int16_t Word16(Surface s, int32_t offset) { return EngChannelWord16(&(*s)->channel[0], offset); }
int32_t Word32(Surface s, int32_t offset) { return EngChannelWord32(&(*s)->channel[0], offset); }
std::string NameOf(Surface s) { return std::string((const char*)(*s)->name + 1, (*s)->name[0]); }

class PicInsertTest : public edittest::EditTest {
 protected:
  void SetUp() override {
    edittest::EditTest::SetUp();
    scenefx::ResetSceneModel();
    gPicSurfHooks = PicSurfHooks{};
  }
  void TearDown() override {
    gPicSurfHooks = PicSurfHooks{};
    scenefx::ResetSceneModel();
    edittest::EditTest::TearDown();
  }
};

TEST_F(PicInsertTest, StillPictureSurfaceNamedByTheFileMadeUnique) {
  Surface a = nullptr, b = nullptr;
  ASSERT_EQ(LibMakePictureSurface(nullptr, "/lib/avi.backdrops/Sky.pct", &a), 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ((*a)->type, kSurfacePicture);
  EXPECT_EQ(NameOf(a), "Sky.pct");
  EXPECT_EQ(Word16(a, kPictureMapKind), 1);  // a folder name does not make a movie
  EngAddSurface(a);
  ASSERT_EQ(LibMakePictureSurface(nullptr, "/other/Sky.pct", &b), 0);
  EXPECT_NE(NameOf(b), "Sky.pct");
  EXPECT_TRUE(EngSurfaceNameFree((*b)->name, b));
  EngDisposeSurface(b);
}

// A movie surface is made only when the movie reader can read the movie:
// its frames' depth, its time words at the scene time; a file named as a
// movie that holds none, or no movie reader at all, leaves no surface.
TEST_F(PicInsertTest, MovieSurfacesOpenTheirMovieThroughTheMovieReader) {
  testsupport::ScratchDir dir;
  const std::string movie = dir.file("clip.AVI");
  const std::vector<uint8_t> frame(4 * 3 * 2, 0x40);  // 4 x 2, rows of 12 bytes
  testsupport::WriteTestMovie(movie, 4, 2, 15, {frame, frame});
  const std::string fake = dir.file("fake.avi");
  testsupport::WriteFileBytes(fake, "RIFF not a movie");

  Surface s = reinterpret_cast<Surface>(1);
  EXPECT_EQ(LibMakePictureSurface(nullptr, movie.c_str(), &s), 0x30000);  // no movie reader
  EXPECT_EQ(s, nullptr);

  gPicSurfHooks.loadMovie = PicLoadMovie;
  gPicSurfHooks.pictureInfo = PicSurfacePictureInfo;
  ScnSetBackdropPath(movie.c_str());  // the opener finds the movie beside the remembered backdrop
  EngSetCurrentTime(2.5f);
  ASSERT_EQ(LibMakePictureSurface(nullptr, movie.c_str(), &s), 0);
  EXPECT_EQ(Word16(s, kPictureMapKind), 3);
  EXPECT_EQ(Word32(s, kPictureMapMovieTime), 2500);
  EXPECT_EQ(Word32(s, 128), 1000);
  EXPECT_EQ(Word16(s, kPictureMapDepth), 32);  // 24-bit frames
  EngDisposeSurface(s);

  s = reinterpret_cast<Surface>(1);
  EXPECT_NE(LibMakePictureSurface(nullptr, fake.c_str(), &s), 0);
  EXPECT_EQ(s, nullptr);
  ScnSetBackdropPath(nullptr);
  EXPECT_EQ(LibMakePictureSurface(nullptr, "", &s), 0x30000);
}

TEST_F(PicInsertTest, SecondBackdropLeavesOneBackdropSurface) {
  Str255 name = {3, 'D', 'o', 'c'};
  SceneDoc doc = DocNewRecord(name);
  ASSERT_NE(doc, nullptr);
  Surface first = nullptr, second = nullptr, env = nullptr;
  ASSERT_EQ(LibMakePictureSurface(nullptr, "/lib/one.pct", &first), 0);
  ASSERT_EQ(LibMakePictureSurface(nullptr, "/lib/two.pct", &second), 0);
  ASSERT_EQ(LibMakePictureSurface(nullptr, "/lib/env.pct", &env), 0);
  ASSERT_EQ(LibSetBackdropSurface(doc, first), 0);
  ASSERT_EQ(LibSetBackdropSurface(doc, second), 0);
  ASSERT_EQ(LibSetEnvironmentSurface(doc, env), 0);
  EnvSettings e;
  DocGetEnvSettings(doc, &e);
  EXPECT_EQ(e.backdrop, second);
  EXPECT_EQ(e.placement, kBackdropCentred);
  EXPECT_EQ(e.reflection, env);
  int pictures = 0;
  bool hasSecond = false;
  for (Surface s = DocGetSurfaces(doc); s; s = (*s)->next) {
    ++pictures;
    hasSecond = hasSecond || s == second;
  }
  EXPECT_EQ(pictures, 2);  // the second backdrop and the reflection map
  EXPECT_TRUE(hasSecond);
  EXPECT_EQ(LibSetBackdropSurface(nullptr, first), 0x30000);
  EXPECT_EQ(LibSetBackdropSurface(doc, nullptr), 0x30000);
  DocDispose(doc);
}

}  // namespace
