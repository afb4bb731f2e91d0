// Numbers read from text and paths split into folder and name.
#include <gtest/gtest.h>

#include <string>

#include "printman/pmnumbers.h"

namespace {

// Blanks and tabs before the number are skipped and reading stops at the first character that is
// not a digit. A sign is no digit, so "-5" gives 0, and leading zeros do not make the number
// octal.
TEST(PmNumbers, TextToIntReadsUnsignedDigitsAfterBlanks) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"  0042xyz", 42}, {"-5", 0}, {"", 0}, {"\t7 8", 7}, {"+3", 0}, {"12.9", 12}};
  for (const Case& c : cases) EXPECT_EQ(PmTextToInt(c.text), c.value) << c.text;
  EXPECT_EQ(PmTextToInt(nullptr), 0);
}

// One sign may precede the number; a second one gives 0, and a later one ends the number.
// Exponents are not read, so "7e3" is 7.
TEST(PmNumbers, TextToFloatStopsAtSecondPointOrLateSign) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {{"-12.50", -12.5f}, {"3.1.4", 3.1f}, {"5-2", 5.0f},  {"  +0.25", 0.25f},
               {".5", 0.5f},       {"--4", 0.0f},   {"x1", 0.0f}, {"7e3", 7.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PmTextToFloat(c.text), c.value) << c.text;
}

TEST(PmNumbers, SplitPathGivesFolderAndNameInBuffersOfTheirOwn) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"C:\\OUT.PRN", "C:\\", "OUT.PRN"},
      {"D:\\JOBS\\A.PS", "D:\\JOBS", "A.PS"},
      {"A.PS", "A.PS", "A.PS"},
      {"/tmp/jobs/a.ps", "/tmp/jobs", "a.ps"},
      {"/a.ps", "/", "a.ps"},
      {"jobs/", "jobs", ""},
      {"D:\\JOBS/B.PS", "D:\\JOBS", "B.PS"},
  };
  // The last separator of either kind divides the path. A root folder keeps its separator, and a
  // path without one is returned as both folder and name.
  for (const Case& c : cases) {
    const char* name = nullptr;
    std::string folder = PmSplitPath(c.path, &name);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

TEST(PmNumbers, SplitPathCutsPathsLongerThanItsBuffer) {
  std::string path = "/" + std::string(400, 'd') + "/name.ps";
  const char* name = nullptr;
  std::string folder = PmSplitPath(path.c_str(), &name);
  // Cut to 260 characters, the path holds only its leading separator.
  EXPECT_EQ(folder, "/");
  EXPECT_EQ(std::string(name), std::string(259, 'd'));
}

}  // namespace
