/*
 * Checks that LibPathIsMovie judges a path by its final extension alone, ignoring case.
 */
#include "scene/picsurf.h"

#include <gtest/gtest.h>

#include "tests/scene/edit/editfixture.h"

namespace {

using PicSurfTest = edittest::EditTest;

TEST_F(PicSurfTest, MovieByExtensionOnly) {
  struct Case {
    const char* path;
    int32_t movie;
  } cases[] = {
      {"/pics/clip.avi", 1},
      {"/pics/CLIP.AVI", 1},
      {"C:\\pics\\clip.Avi", 1},
      {"/movies.avi/still.bmp", 0},  // the text in a folder name
      {"/pics/AVI/still.tga", 0},
      {"/pics/clip.avi.bmp", 0},
      {"/pics/clip.avix", 0},
      {"/pics/avi", 0},
      {"", 0},
  };
  // "/pics/clip.avi.bmp" gives 0 because .bmp comes last, and "/pics/avi" gives 0 because it has
  // no dot.
  for (const Case& c : cases) EXPECT_EQ(LibPathIsMovie(c.path), c.movie) << c.path;
  EXPECT_EQ(LibPathIsMovie(nullptr), 0);
}

}  // namespace
