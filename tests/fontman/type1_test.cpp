/*
 * Drives the FmAtm entry wrappers and the Type 1 outline reader against a fake client library. A
 * test fills g_fake, installs the fake loader, calls FmAtmLoad and then the wrappers, whose
 * lookups end in FakeProc. The answers tell a library that never loaded from a loaded one lacking
 * an entry, while some wrappers answer 0 in both cases. The outline tests let a fake rasteriser
 * draw through path callbacks and compare the points and flags collected from them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "fontman/fmoutbuf.h"
#include "fontman/fmoutline.h"
#include "fontman/type1.h"

namespace {

// A fake client library: which entries it exports and what they answer.
struct FakeLibrary {
  bool present = true;
  int isUp = -1;  // -1: no ATMIsUp16
  std::map<std::string, void*> entries;
};
// Global because the loader takes plain function pointers, which carry no context of their own.
FakeLibrary g_fake;

int IsUp() { return g_fake.isUp; }
int Client(int v) { return v * 2; }
int ForceCreate() { return 7; }

void* FakeLoad(LPCSTR name) { return g_fake.present && std::strcmp(name, "ATM32T") == 0 ? &g_fake : nullptr; }
void* FakeProc(void*, LPCSTR name) {
  // This name is answered from isUp alone, so putting it into entries has no effect.
  if (std::strcmp(name, "ATMIsUp16") == 0) return g_fake.isUp < 0 ? nullptr : reinterpret_cast<void*>(IsUp);
  auto it = g_fake.entries.find(name);
  return it == g_fake.entries.end() ? nullptr : it->second;
}

class Type1 : public ::testing::Test {
 protected:
  void SetUp() override { g_fake = FakeLibrary{}; }
  void TearDown() override { FmAtmSetLoader(nullptr); }
  void Install() {
    FmAtmLoader loader{FakeLoad, FakeProc};
    FmAtmSetLoader(&loader);
  }
};

void ExpectAllMissing(int value) {
  // Filled beforehand, so the empty string at the end proves that FmAtmGetBuildStr wrote to it.
  char buf[8] = "xyz";
  EXPECT_EQ(FmAtmBaseFillEnd(), value);
  EXPECT_EQ(FmAtmGetOutline(nullptr, 'A', nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), value);
  EXPECT_EQ(FmAtmSelectObject(nullptr, nullptr, 6, nullptr), value);
  EXPECT_EQ(FmAtmGetPostScriptName(nullptr, 3, nullptr, buf), value);
  EXPECT_EQ(FmAtmAddFont("a", 0, "b", "c"), value);
  // The entries whose missing answer is 0.
  BOOL type1 = 5;
  EXPECT_EQ(FmAtmFontAvailable("Face", 400, 0, 0, 0, &type1), 0);
  EXPECT_EQ(FmAtmForceExactWidth(), 0);
  EXPECT_EQ(FmAtmBBoxBaseXYShowText(nullptr, 0, 0, 0, nullptr, "a", 1, nullptr, 0, nullptr), 0);
  EXPECT_EQ(FmAtmGetBuildStr(buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "");
}

TEST_F(Type1, WithoutTheLibraryEveryEntryIsMissing) {
  // No fake is installed here, so the outcome rests on the default loader not finding the library.
  EXPECT_FALSE(FmAtmLoad());
  EXPECT_FALSE(FmAtmIsLoaded());
  ExpectAllMissing(FM_ATM_NOT_LOADED);
  EXPECT_EQ(FmAtmClient(1), FM_ATM_NOT_LOADED);
}

TEST_F(Type1, RasteriserNotRunningKeepsTheEntriesMissing) {
  g_fake.isUp = 0;
  g_fake.entries["ATMForceCreate16"] = reinterpret_cast<void*>(ForceCreate);
  Install();
  EXPECT_FALSE(FmAtmLoad());
  // The fake entry would answer 7, so 0 shows that it was not reached although the library exports
  // it.
  EXPECT_EQ(FmAtmForceCreate(), 0);
  EXPECT_EQ(FmAtmBaseFillEnd(), FM_ATM_NOT_LOADED);
}

TEST_F(Type1, LoadedLibraryLackingEntriesAnswersNoEntry) {
  g_fake.isUp = 1;
  g_fake.entries["ATMForceCreate16"] = reinterpret_cast<void*>(ForceCreate);
  Install();
  EXPECT_TRUE(FmAtmLoad());
  EXPECT_EQ(FmAtmForceCreate(), 7);
  ExpectAllMissing(FM_ATM_NO_ENTRY);
  EXPECT_EQ(FmAtmClient(1), FM_ATM_NO_ENTRY);
  g_fake.entries["ATMClient16"] = reinterpret_cast<void*>(Client);
  // The entry appeared after a failed call and without another FmAtmLoad, so a miss must not be
  // remembered. 21 doubled by Client gives 42.
  EXPECT_EQ(FmAtmClient(21), 42);  // tried again, then kept
}

TEST_F(Type1, LibraryWithoutIsUpCountsAsRunning) {
  Install();
  EXPECT_TRUE(FmAtmLoad());
  EXPECT_TRUE(FmAtmIsLoaded());
}

// A rasteriser outline: a square (closed by close-path) and a contour of
// one curve at negative coordinates.
int FakeOutline(HDC, BYTE code, const FmAtmMatrix*, FmAtmPathProc moveTo, FmAtmPathProc lineTo,
                FmAtmPathProc curveTo, FmAtmPathProc closePath, void* user) {
  // Builds 16.16 fixed-point values: 100.5 becomes 6586368.
  auto P = [](double x, double y) { return FmAtmFixedPoint{static_cast<LONG>(x * 65536), static_cast<LONG>(y * 65536)}; };
  // Returns the same 0 as a drawn glyph but makes no callback, so only the lack of path calls
  // tells that there is no outline.
  if (code == ' ') return 0;
  FmAtmFixedPoint p = P(0, 0);
  moveTo(&p, user);
  p = P(100, 0);
  lineTo(&p, user);
  p = P(100, 100.5);
  lineTo(&p, user);
  p = P(0, 99.4);
  lineTo(&p, user);
  closePath(nullptr, user);
  p = P(-1, -1);
  moveTo(&p, user);
  // One curveTo call passes three points: two controls and the end.
  FmAtmFixedPoint c[3] = {P(-10, -1), P(-10, -20.5), P(-1, -1)};
  curveTo(c, user);
  closePath(nullptr, user);
  return 0;
}

TEST_F(Type1, OutlineFromTheRasteriserCallbacks) {
  // The name is in the 32-bit stdcall form, where the suffix counts argument bytes: eight
  // arguments of four bytes.
  g_fake.entries["_ATMGetOutline32@32"] = reinterpret_cast<void*>(FakeOutline);
  Install();
  ASSERT_TRUE(FmAtmLoad());
  FmAtmMatrix m{65536, 0, 0, 65536, 0, 0};
  EXPECT_TRUE(FmType1HasOutline(nullptr, 'A', &m));
  EXPECT_FALSE(FmType1HasOutline(nullptr, ' ', &m));
  FmOutlineBuf buf;
  ASSERT_TRUE(FmReadType1Outline(nullptr, 'A', &m, &buf));
  // Halves round away from zero: 100.5 gives 101 and -20.5 gives -21, while 99.4 gives 99. The
  // square ends away from its start, so closing adds a fifth point, (0, 0). The curve already ends
  // at its start and gets none, which makes 5 + 4 = 9.
  const POINT expected[] = {{0, 0}, {100, 0}, {100, 101}, {0, 99}, {0, 0}, {-1, -1}, {-10, -1}, {-10, -21}, {-1, -1}};
  ASSERT_EQ(buf.count, 9);
  for (int i = 0; i < buf.count; ++i) {
    EXPECT_EQ(buf.points[i].x, expected[i].x) << i;
    EXPECT_EQ(buf.points[i].y, expected[i].y) << i;
  }
  EXPECT_EQ(buf.flags[0] & 0xEF, 0x0C);  // Type 1 contour start
  EXPECT_EQ(buf.flags[4], 0x4C);         // closing line point
  EXPECT_EQ(buf.flags[5] & 0xEF, 0x0C);
  EXPECT_EQ(buf.flags[6], 0xC0);
  EXPECT_EQ(buf.flags[8] & 0xEF, 0x8C);  // curve end closing its contour
  FmOutlineFree(&buf);
}

TEST_F(Type1, OutlineFailsWithoutTheEntry) {
  g_fake.isUp = 1;
  Install();
  ASSERT_TRUE(FmAtmLoad());
  FmAtmMatrix m{65536, 0, 0, 65536, 0, 0};
  EXPECT_EQ(FmAtmGetOutline(nullptr, 'A', &m, nullptr, nullptr, nullptr, nullptr, nullptr), FM_ATM_NO_ENTRY);
  FmOutlineBuf buf;
  EXPECT_FALSE(FmReadType1Outline(nullptr, 'A', &m, &buf));
  // A failed read leaves no array behind, so there is nothing to free.
  EXPECT_EQ(buf.points, nullptr);
}

}  // namespace
