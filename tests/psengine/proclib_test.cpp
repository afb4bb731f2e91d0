// The PostScript procedure library.
#include "platform/kernel/atom.h"
#include "tests/psengine/psfix.h"

namespace {

// Each test begins with the library started and ends with it stopped, inside the life of the base
// fixture. Tests supply their own procedures through Library.
class ProcLibTest : public PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    PsProcLibStartup();
  }
  void TearDown() override {
    PsProcLibShutdown();
    PsTest::TearDown();
  }
  void Library(const std::string& text) {
    testsupport::WriteFileBytes(custom_ + "halvops.lib", text);
    // Drops the table already read, so the next query sees the new file text.
    PsProcLibResetForTests();
  }
};

// The enumeration callback. value carries the address of the vector as an integer, and returning 1
// lets the enumeration go on to the next title.
int Collect(WORD atom, const char* title, uintptr_t value) {
  reinterpret_cast<std::vector<std::string>*>(value)->push_back(title);
  return 1;
}

std::vector<std::string> Titles(int kinds) {
  std::vector<std::string> titles;
  PsProcLibEnum(kinds, Collect, reinterpret_cast<uintptr_t>(&titles));
  return titles;
}

TEST_F(ProcLibTest, TheFirstHundredProceduresAreKeptSortedByTitle) {
  std::string text;
  // Written from 149 down, so the first hundred read are 149 to 50 and the sorted list starts at
  // T050. Sorting before cutting would have kept T000 to T099 instead.
  for (int i = 149; i >= 0; --i) {
    char line[80];
    std::snprintf(line, sizeof line, "%%@F\n/P%03d { %% T%03d,0\n} def\n", i, i);
    text += line;
  }
  Library(text);
  auto titles = Titles(PSPROC_FILLS);
  ASSERT_EQ(titles.size(), 100u);
  EXPECT_EQ(titles.front(), "T050");
  EXPECT_EQ(titles.back(), "T149");
}

TEST_F(ProcLibTest, TitlesSortWithoutRegardToCase) {
  Library("%@F\n/b { % b,0\n%@F\n/a { % A,0\n%@F\n/c { % C,0\n");
  // A plain byte order would give A, C, b, since capitals come before small letters.
  EXPECT_EQ(Titles(PSPROC_FILLS), (std::vector<std::string>{"A", "b", "C"}));
}

TEST_F(ProcLibTest, TheDescriptorGivesTitleAndParameters) {
  Library("%@F\n/Dots { % Dot pattern, 2, Size=10, Gap=20\n  pop pop\n} bind def\n");
  WORD atom = PsProcLibFindAtom("F/Dots");
  ASSERT_NE(atom, 0);
  char title[32];
  // The space inside the title is dropped, leaving 10 characters, and the length is the return
  // value.
  EXPECT_EQ(PsProcLibGetTitle(atom, title), 10);
  EXPECT_STREQ(title, "Dotpattern");
  // Filled with 9 so that a slot the call clears can be told from one it leaves alone: values[2]
  // must become 0.
  int16_t values[5] = {9, 9, 9, 9, 9};
  // Each name has room for 20 characters and the terminator.
  char names[5][21];
  EXPECT_EQ(PsProcLibGetParams(atom, values, names), 2);
  EXPECT_STREQ(names[0], "Size");
  EXPECT_STREQ(names[1], "Gap");
  EXPECT_STREQ(names[2], "");
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(values[1], 20);
  EXPECT_EQ(values[2], 0);
  char name[150];
  EXPECT_EQ(PsProcLibGetName(atom, name), 6);
  EXPECT_STREQ(name, "F/Dots");
}

TEST_F(ProcLibTest, AtMostFiveParametersAreKept) {
  // The descriptor announces seven parameters and lists seven; the first five are kept and the
  // count returned is 5, not 7.
  Library("%@F\n/Many { % Many,7,a=1,b=2,c=3,d=4,e=5,f=6,g=7\n");
  WORD atom = PsProcLibFindByIndex(PSPROC_FILLS, 0);
  int16_t values[5];
  char names[5][21];
  EXPECT_EQ(PsProcLibGetParams(atom, values, names), 5);
  EXPECT_STREQ(names[4], "e");
  EXPECT_EQ(values[4], 5);
}

TEST_F(ProcLibTest, AScreenAndAFillOfOneNameAreTwoEntries) {
  Library("%@S\n/Dots { % Screen dots,0\n%@F\n/Dots { % Fill dots,0\n");
  // The kind letter is part of the atom's name, which keeps the two procedures apart.
  WORD screen = PsProcLibFindAtom("S/Dots"), fill = PsProcLibFindAtom("F/Dots");
  EXPECT_NE(screen, 0);
  EXPECT_NE(fill, 0);
  EXPECT_NE(screen, fill);
  EXPECT_EQ(PsProcLibFindByIndex(PSPROC_SCREENS, 0), screen);
  // An index past the last screen gives 0, as the fill does not count among the screens.
  EXPECT_EQ(PsProcLibFindByIndex(PSPROC_SCREENS, 1), 0);
  EXPECT_EQ(Titles(PSPROC_FILLS | PSPROC_SCREENS).size(), 2u);
}

TEST_F(ProcLibTest, BodiesComeWithCrLfAndStopAtTheNextProcedure) {
  Library("%@F\n/One { % One,0\n  1 setgray\n} def\n%@F\n/Two { % Two,0\n  0 0 1 setrgbcolor\n} def\n");
  HmHandle body = PsProcLibLoadBody(PsProcLibFindAtom("F/One"));
  ASSERT_TRUE(body);
  const char* block = static_cast<const char*>(HmLock(body, 0));
  uint16_t n;
  // The block starts with a 16-bit length, and the text after it is read by that length rather
  // than to a terminator.
  std::memcpy(&n, block, 2);
  // The space before the brace goes, line ends become CR LF, and the marker line of the next
  // procedure is left out.
  EXPECT_EQ(std::string(block + 2, n), "/One{ % One,0\r\n  1 setgray\r\n} def\r\n");
  HmFree(body);
  uint16_t one = PsProcLibFindAtom("F/One"), two = PsProcLibFindAtom("F/Two");
  EXPECT_EQ(PsProcUsesColour(&one), 0);
  EXPECT_EQ(PsProcUsesColour(&two), 1);
  // Atom 0, no procedure, counts as using colour.
  uint16_t none = 0;
  EXPECT_EQ(PsProcUsesColour(&none), 1);
}

TEST_F(ProcLibTest, AMissingFileIsAnEmptyLibrary) {
  std::remove((custom_ + "halvops.lib").c_str());
  PsProcLibResetForTests();
  EXPECT_TRUE(Titles(PSPROC_FILLS).empty());
  EXPECT_EQ(PsProcLibFindByIndex(PSPROC_FILLS, 0), 0);
  // The atom exists but has no procedure in the library, so no body is loaded.
  EXPECT_EQ(PsProcLibLoadBody(GlobalAddAtomA("F/Gone")), 0u);
}

TEST_F(ProcLibTest, TheStartCountIsSharedAndTheLastStopFreesTheTable) {
  Library("%@F\n/Keep { % Keep,0\n");
  EXPECT_NE(PsProcLibFindAtom("F/Keep"), 0);
  // SetUp already holds one start, so this pair takes the count to two and back to one, and the
  // table stays.
  PsProcLibStartup();
  PsProcLibShutdown();
  EXPECT_NE(PsProcLibFindAtom("F/Keep"), 0);
  EXPECT_NE(GlobalFindAtomA("F/Keep"), 0);
  // The last stop also deletes the table's atoms. The start below restores the count for the stop
  // in TearDown.
  PsProcLibShutdown();
  EXPECT_EQ(GlobalFindAtomA("F/Keep"), 0);
  PsProcLibStartup();
}

TEST_F(ProcLibTest, TheSuitesLibraryHasTwoFillsAndTwoScreens) {
  testsupport::WriteFileBytes(custom_ + "halvops.lib",
                              testsupport::ReadFileBytes(SourceFile("halvops.lib")));
  PsProcLibResetForTests();
  EXPECT_EQ(Titles(PSPROC_FILLS).size(), 2u);
  EXPECT_EQ(Titles(PSPROC_SCREENS).size(), 2u);
}

TEST_F(ProcLibTest, AtomsAreCaseBlindAndCounted) {
  ATOM a = GlobalAddAtomA("F/Sample");
  // Adding the name in another case returns the same atom and counts a second use, so it takes two
  // deletes to remove it. The first spelling is the one kept.
  EXPECT_EQ(GlobalAddAtomA("f/sample"), a);
  char text[32];
  EXPECT_EQ(GlobalGetAtomNameA(a, text, sizeof text), 8u);
  EXPECT_STREQ(text, "F/Sample");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("F/Sample"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("F/Sample"), 0);
  // A # and a number stand for that integer itself as the atom; an empty name gives 0.
  EXPECT_EQ(GlobalAddAtomA("#12"), 12);
  EXPECT_EQ(GlobalAddAtomA(""), 0);
}

// A table read outside a start-up (a job's fill looked up by name) stays
// the table's own when every other user of the handle heap ends and a new
// one takes blocks: its handle is never given to another block.
class ProcLibOutsideStartUpTest : public PsTest {};

TEST_F(ProcLibOutsideStartUpTest, ATableReadOutsideAStartUpOutlivesTheHeapsOtherUsers) {
  testsupport::WriteFileBytes(custom_ + "halvops.lib", "%@F\n/a { % A,0\n%@F\n/b { % B,0\n");
  PsProcLibResetForTests();
  ASSERT_EQ(Titles(PSPROC_FILLS), (std::vector<std::string>{"A", "B"}));
  // The fixture's use of the heap ends and a new one begins, as between two
  // print jobs.
  HmExit();
  // Matches the HmExit before it, so the heap's use count is back where the fixture's teardown
  // expects it.
  HmInit();
  HmHandle other = HmAlloc(1, 0, 64);
  ASSERT_NE(other, 0u);
  // If the new block shared memory with the table, this pattern would overwrite it and the titles
  // read next would differ.
  std::memset(HmLock(other, 0), 0x5A, 64);
  EXPECT_EQ(Titles(PSPROC_FILLS), (std::vector<std::string>{"A", "B"}));
  HmFree(other);
}

}  // namespace
