// Surface libraries and surface lists: the library folder and file names,
// the source combo and the surface list, the selection query, and remove,
// duplicate and copy between the scene and library files.
#include <sys/stat.h>
#include <unistd.h>

#include "engine/naming.h"
#include "platform/user/vkeys.h"
#include "render/env.h"
#include "scene/objsurf.h"
#include "tests/app/dialogs/surfaces/surffixture.h"

namespace {

using objpropstest::BoxTexts;
using surftest::Names;
using surftest::NameOf;
using surftest::SurfTest;
using surftest::Texts;
using surftest::ToP;

// Exercises surface libraries stored as files and the list boxes that show them, from file names
// through to remove, duplicate, copy, close and create. Many tests follow one path: build a chain
// or write a library, fill the source combo and the list, select a row, and let
// DlgGetSelectedSurface set the state word and remember the list that remove and duplicate then
// act on. Library work installs another chain in the engine for a while, so tests check that the
// scene's list is back afterwards. Texts come from a table the tests can override, and a box's
// answer is queued before the call that asks.
class SrfLibTest : public SurfTest {};

TEST_F(SrfLibTest, TheLibraryFolderIsMadeInTheConfiguredFolderAndTheCurrentFolderStays) {
  char before[1024] = "", after[1024] = "";
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  const std::string folder = LibFolder();
  ASSERT_FALSE(folder.empty());
  // The trailing slash is part of the contract, because callers build paths by plain
  // concatenation, as in LibFolder() + "Metals.SRF".
  EXPECT_EQ(folder.back(), '/');
  EXPECT_NE(folder.find("/Surfaces/"), std::string::npos) << folder;
  struct stat st;
  // LibSetFolder has not run yet, so the folder has to exist by the time LibFolder has answered.
  EXPECT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(LibSetFolder(), 1);
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

// The extension is the pattern text without its star, in the pattern's own letter case. Stripping
// ignores case, so "*.SRF" turns "lib.srf" into "lib", while appending keeps the pattern's case
// and gives "lib.SRF".
TEST_F(SrfLibTest, TheExtensionComesFromThePatternText) {
  struct Case {
    const char* pattern;
    const char* extension;
    const char* name;     // as the file-name dialog leaves it
    const char* without;  // the library name handed out
  } cases[] = {
      {"*.xyz", ".xyz", "ab.xyz", "ab"},   {"*.xyz", ".xyz", "AB.XYZ", "AB"}, {"*.SRF", ".SRF", "lib.srf", "lib"},
      {"*.surface", ".surface", "x.surface", "x"}, {"*.s", ".s", "ab.s", "ab"}, {"", "", "ab", "ab"},
      {"*.xyz", ".xyz", "ab", "ab"},
  };
  for (const Case& c : cases) {
    // Text 178 is replaced on each round, so the extension has to be read from the table again at
    // every call; a value kept from the first round would fail the later ones.
    Texts()[178] = c.pattern;
    EXPECT_EQ(LibExtension(), c.extension) << c.pattern;
    // Stripping takes off a matching ending and nothing else: "ab" with ".xyz" stays "ab", and
    // with an empty extension the name comes back whole.
    EXPECT_EQ(LibStripExtension(c.name, LibExtension()), c.without) << c.pattern << " " << c.name;
    Str255 name;
    ToP("lib", name);
    // The name is a Pascal string extended in place, so the buffer needs room for the extension
    // and the length byte has to grow with it.
    LibAddSurfaceExtension(name);
    EXPECT_EQ(surftest::P(name), std::string("lib") + c.extension);
  }
}

TEST_F(SrfLibTest, NamesWithSeparatorsNeverReachOutsideTheFolder) {
  // The refused names are empty, made of dots, or contain a slash or backslash; LibFilePath
  // reports the refusal as an empty path.
  for (const char* bad : {"", "..", ".", "../x", "a/b", "a\\b", "/etc/passwd"}) {
    EXPECT_EQ(LibNameAcceptable(bad), 0) << bad;
    EXPECT_EQ(LibFilePath(bad), "") << bad;
  }
  EXPECT_EQ(LibFilePath("Metals"), LibFolder() + "Metals.SRF");
  // A file just outside the folder is not read through a climbing name.
  ASSERT_TRUE(WriteLibrary("Inside", {"A"}));
  // A well-formed library is moved out of the folder, so a null result below comes from its name
  // and not from its contents.
  ASSERT_EQ(rename(LibPath("Inside").c_str(), (config_ + "/Outside.SRF").c_str()), 0);
  EXPECT_EQ(LibReadSurfaceFileNamed("../../Outside"), nullptr);
  EXPECT_EQ(LibReadSurfaceFileNamed("../Outside"), nullptr);
}

TEST_F(SrfLibTest, TheSourceComboListsTheSceneThenEachLibraryWithoutItsExtension) {
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak"}));
  ASSERT_TRUE(WriteLibrary("Metal", {"Gold"}));
  // A file with another extension sits in the same folder and must not show up as a source.
  FILE* other = fopen((LibFolder() + "notes.txt").c_str(), "w");
  ASSERT_NE(other, nullptr);
  fclose(other);
  DlgFillSurfaceFileCombo(combo_);
  // Wood was written before Metal but is listed after it, so the entries do not follow the order
  // of creation. The scene's text keeps index 0, which other tests rely on when they pick entry 1
  // as the first library.
  EXPECT_EQ(ComboItems(), (std::vector<std::string>{Text(132), "Metal", "Wood"}));
  // An empty pattern lists no file; an empty scene text lists nothing.
  Texts()[178] = "";
  // Filling replaces the earlier entries, so Metal and Wood have to be gone as well.
  DlgFillSurfaceFileCombo(combo_);
  EXPECT_EQ(ComboItems(), (std::vector<std::string>{Text(132)}));
  Texts()[132] = "";
  DlgFillSurfaceFileCombo(combo_);
  EXPECT_TRUE(ComboItems().empty());
  DlgFillSurfaceFileCombo(nullptr);  // no combo: nothing
}

// B (type 1) and D (layered) are left out, and the remaining A, C and E keep their order in the
// chain.
TEST_F(SrfLibTest, TheSurfaceListHoldsTypesZeroAndThreeInChainOrder) {
  Surface chain = nullptr;
  EngAppendSurface(&chain, NewSurface("A", 0));
  EngAppendSurface(&chain, NewSurface("B", 1));
  EngAppendSurface(&chain, NewSurface("C", 3));
  Surface layered = NewSurface("D", 0);
  (*layered)->type = kSurfaceLayered;
  EngAppendSurface(&chain, layered);
  EngAppendSurface(&chain, NewSurface("E", 0));
  // The stray row shows what the last argument does: with 0 the fill appends after "old", with 1
  // it empties the list first.
  SendMessageA(list_, LB_ADDSTRING, 0, (LPARAM) "old");
  DlgFillSurfaceList(list_, chain, 0);
  EXPECT_EQ(ListItems(), (std::vector<std::string>{"old", "A", "C", "E"}));
  DlgFillSurfaceList(list_, chain, 1);
  EXPECT_EQ(ListItems(), (std::vector<std::string>{"A", "C", "E"}));
  (*layered)->type = kSurfaceSingle;
  // D was built as type 0 and merely marked as layered, so its type is put back before the chain
  // is disposed.
  SrfDisposeList(chain);
}

TEST_F(SrfLibTest, TheSelectionQueryFollowsTheStateWordTable) {
  AddToScene({"Alpha", "Beta"});
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  DlgFillSurfaceFileCombo(combo_);
  SendMessageA(combo_, CB_SETCURSEL, 0, 0);
  HWND multi = MakeList(LBS_EXTENDEDSEL);
  DlgFillSurfaceList(multi, EngGetSurfaceList(), 1);
  // The query clears the bits 0x190 first and then sets its result. For "single", 0x100 becomes 0
  // and then 0x290, which is 0x200, 0x80 and 0x10; a query for multiple selection sets 0x80 alone.
  // With no selection nothing is set, and bits outside 0x190 keep their values.
  struct Case {
    const char* what;
    HWND list;
    const char* select;  // null: none
    int32_t multiple;
    uint32_t before, after;
    // The two differ when a multiple selection is asked for: no single surface is returned, yet
    // the list is remembered so that a later command can work on it.
    bool found, remembered;
  } cases[] = {
      {"no selection", list_, nullptr, 0, 0xFFFFFFFFu, 0xFFFFFFFFu & ~0x190u, false, false},
      {"no list", nullptr, nullptr, 0, 0x190, 0, false, false},
      {"single", list_, "Beta", 0, 0x100, 0x290, true, true},
      {"single asked as multiple", multi, "Beta", 1, 0x100, 0x80, false, true},
      {"multiple not asked", multi, "Beta", 0, 0, 0x290, true, true},
  };
  for (const Case& c : cases) {
    // Forgetting the list keeps one case's remembered list from counting as the result of the
    // next.
    SrfDlgForgetList();
    if (c.list) SendMessageA(c.list, LB_SETCURSEL, (WPARAM)-1, 0);
    if (c.list && c.select) {
      const LRESULT at = SendMessageA(c.list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)c.select);
      // An extended-selection list takes its selection through LB_SETSEL, and LB_GETCURSEL reports
      // its caret row, so the caret is moved along with the selection.
      if (c.list == multi)
        SendMessageA(multi, LB_SETSEL, TRUE, at), SendMessageA(multi, LB_SETCARETINDEX, at, 0);
      SendMessageA(c.list, LB_SETCURSEL, at, 0);
    }
    uint32_t state = c.before;
    Surface s = DlgGetSelectedSurface(combo_, c.list, nullptr, &state, c.multiple);
    EXPECT_EQ(state, c.after) << c.what;
    EXPECT_EQ(s != nullptr, c.found) << c.what;
    if (s) EXPECT_EQ(NameOf(s), "Beta") << c.what;
    EXPECT_EQ(SrfDlgRememberedList() != nullptr, c.remembered) << c.what;
  }
}

TEST_F(SrfLibTest, ALibraryLookupInstallsItsChainOnlyForTheCall) {
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak", "Pine"}));
  DlgFillSurfaceFileCombo(combo_);
  // Entry 0 is the scene, so entry 1 is Wood, the one library in the folder.
  SendMessageA(combo_, CB_SETCURSEL, 1, 0);
  Surface chain = LibReadSurfaceFileNamed("Wood");
  ASSERT_NE(chain, nullptr);
  DlgFillSurfaceList(list_, chain, 1);
  Select("Pine");
  uint32_t state = 0;
  Surface s = DlgGetSelectedSurface(combo_, list_, chain, &state, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(NameOf(s), "Pine");
  // The result is the chain's own second node and not a copy, so a caller that edits it edits the
  // library in memory.
  EXPECT_EQ(s, (*chain)->next);
  // Had the chain stayed installed, the dispose below would leave the engine with a freed surface
  // list.
  EXPECT_EQ(EngGetSurfaceList(), scene_);
  SrfDisposeList(chain);
}

TEST_F(SrfLibTest, ListStringsAndMessageBoxes) {
  AddToScene({"Alpha", "Beta"});
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  const std::vector<std::string> before = ListItems();
  Str255 missing, other, alpha;
  ToP("Missing", missing);
  ToP("Other", other);
  ToP("Alpha", alpha);
  // Renaming a text that is not in the list changes nothing; in particular it does not add "Other"
  // as a new row.
  DlgRenameListString(list_, missing, other);
  EXPECT_EQ(ListItems(), before);
  DlgRenameListString(list_, alpha, other);
  EXPECT_EQ(SendMessageA(list_, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Alpha"), LB_ERR);
  char sel[64] = "";
  // The renamed row is also the selected one afterwards, so the selection can be read back by its
  // new text.
  SendMessageA(list_, LB_GETTEXT, SendMessageA(list_, LB_GETCURSEL, 0, 0), (LPARAM)sel);
  EXPECT_STREQ(sel, "Other");
  // Either text empty: Cancel without a box.
  HeadlessClearMessageBoxes();
  Texts()[177] = "";
  EXPECT_EQ(DlgMessageBoxById(host_, 177, MB_YESNO), IDCANCEL);
  // Dropping the override brings the normal message back, so this time the caption, text 0xE000,
  // is the empty one.
  Texts().erase(177);
  Texts()[0xE000] = "";
  EXPECT_EQ(DlgMessageBoxById(host_, 177, MB_YESNO), IDCANCEL);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  Texts().clear();
  // The answer has to be queued before the call, which returns it as soon as the box would be
  // shown.
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(DlgMessageBoxById(host_, 177, MB_YESNO), IDNO);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, Text(0xE000));
}

// --- Remove ---------------------------------------------------------------------------------

TEST_F(SrfLibTest, RemoveIsRefusedWithoutARememberedListOrWhenDeclined) {
  AddToScene({"Alpha", "Beta"});
  uint32_t state = 0x10;
  // No list has been remembered yet, so the call ends before asking; the single box counted
  // further down belongs to the second attempt.
  EXPECT_EQ(SrfDlgRemoveSurface(nullptr, &state), 0);
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  Select("Beta");
  // This query remembers the list. Without it the next removal would be refused for the missing
  // list and the declined question would go untested.
  ASSERT_NE(DlgGetSelectedSurface(combo_, list_, nullptr, &state, 0), nullptr);
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(SrfDlgRemoveSurface(nullptr, &state), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(177)}));
  // These are Pascal strings, with the length in front. The literal is split because B and e are
  // hex digits and would otherwise be read as part of the \x04 escape.
  EXPECT_NE(EngFindSurface((ConstStr255Param) "\x04"
                                              "Beta"),
            nullptr);
}

TEST_F(SrfLibTest, RemoveWithCtrlAsksNothingAndTheEnvironmentForgetsTheSurface) {
  AddToScene({"Alpha", "Beta"});
  Surface beta = EngFindSurface((ConstStr255Param) "\x04"
                                                   "Beta");
  // The environment now refers to Beta, so removing Beta must also clear the backdrop, or it would
  // point at a surface that is gone.
  EnvSetBackdrop(beta);
  ASSERT_EQ(EnvGetBackdrop(), beta);
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  Select("Beta");
  uint32_t state = 0;
  DlgGetSelectedSurface(combo_, list_, nullptr, &state, 0);
  // The removal reads the key state while it runs, so Ctrl is held down across the call. No answer
  // is queued, because no box may appear.
  HeadlessKeyDown(VK_CONTROL);
  EXPECT_EQ(SrfDlgRemoveSurface(nullptr, &state), 1);
  HeadlessKeyUp(VK_CONTROL);
  HeadlessClearInput();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(EngFindSurface((ConstStr255Param) "\x04"
                                              "Beta"),
            nullptr);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  EXPECT_EQ(SendMessageA(list_, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Beta"), LB_ERR);
  // The query set bit 0x10 as part of 0x290, and the removal leaves it set.
  EXPECT_EQ(state & 0x10, 0x10u);
}

TEST_F(SrfLibTest, TheCurrentSurfaceIsNeverRemoved) {
  AddToScene({"Alpha"});
  Surface current = EngGetCurrentSurface();
  ASSERT_NE(current, nullptr);
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  Select(NameOf(current).c_str());
  uint32_t state = 0;
  DlgGetSelectedSurface(combo_, list_, nullptr, &state, 0);
  HeadlessQueueMessageBoxAnswer(IDYES);
  // The answer is 1 although the surface stays, so a caller cannot take 1 as proof that something
  // was removed.
  EXPECT_EQ(SrfDlgRemoveSurface(nullptr, &state), 1);
  EXPECT_EQ(EngGetCurrentSurface(), current);
  EXPECT_NE(SendMessageA(list_, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)NameOf(current).c_str()), LB_ERR);
}

TEST_F(SrfLibTest, RemovingALibrarysFirstSurfaceMovesItsHead) {
  Surface chain = Chain({"Oak", "Pine", "Teak"});
  // The file merely provides entry 1 in the combo; the list is filled from the chain in memory,
  // whose names differ from the file's.
  ASSERT_TRUE(WriteLibrary("Wood", {"x"}));
  DlgFillSurfaceFileCombo(combo_);
  SendMessageA(combo_, CB_SETCURSEL, 1, 0);
  DlgFillSurfaceList(list_, chain, 1);
  Select("Oak");
  uint32_t state = 0;
  ASSERT_NE(DlgGetSelectedSurface(combo_, list_, chain, &state, 0), nullptr);
  HeadlessQueueMessageBoxAnswer(IDYES);
  // The chain is passed by address because Oak is its head: once Oak is removed, the caller's
  // variable has to point at Pine.
  EXPECT_EQ(SrfDlgRemoveSurface(&chain, &state), 1);
  EXPECT_EQ(Names(chain), (std::vector<std::string>{"Pine", "Teak"}));
  EXPECT_EQ(ListItems(), (std::vector<std::string>{"Pine", "Teak"}));
  EXPECT_EQ(EngGetSurfaceList(), scene_);
  SrfDisposeList(chain);
}

// --- Duplicate and copy ---------------------------------------------------------------------

TEST_F(SrfLibTest, ADuplicateGetsTheNextUniqueNameAndIsSelected) {
  Surface chain = Chain({"Oak", "Pine"});
  DlgFillSurfaceList(list_, chain, 1);
  SendMessageA(combo_, CB_ADDSTRING, 0, (LPARAM) "Scene");
  SendMessageA(combo_, CB_ADDSTRING, 0, (LPARAM) "Wood");
  SendMessageA(combo_, CB_SETCURSEL, 1, 0);
  Select("Oak");
  uint32_t state = 0;
  // The duplicate takes no list argument and works from the list and selection remembered here.
  DlgGetSelectedSurface(combo_, list_, chain, &state, 0);
  // What the namer gives with the chain installed and the name taken.
  EngSetSurfaceList(chain);
  unsigned char expected[32];
  ToP("Oak", expected);
  TbUniqueSurfaceName(expected, nullptr);
  EngSetSurfaceList(scene_);
  // This makes the search below meaningful, since a namer that gave "Oak" back would be satisfied
  // by the original surface.
  ASSERT_NE(surftest::P(expected), "Oak");
  SrfDlgDuplicateSurface(&chain);
  EXPECT_EQ(EngGetSurfaceList(), scene_);
  std::vector<std::string> names = Names(chain);
  EXPECT_EQ(names.size(), 3u);
  EXPECT_NE(std::find(names.begin(), names.end(), surftest::P(expected)), names.end());
  char sel[64] = "";
  SendMessageA(list_, LB_GETTEXT, SendMessageA(list_, LB_GETCURSEL, 0, 0), (LPARAM)sel);
  EXPECT_EQ(std::string(sel), surftest::P(expected));
  SrfDisposeList(chain);
}

TEST_F(SrfLibTest, CopyRefusalsAndMessages) {
  AddToScene({"Alpha"});
  const Surface scene = EngGetSurfaceList();
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  Select("Alpha");
  Str255 out = {0};
  // Nothing: no owner, no list, no library named, the same library.
  EXPECT_EQ(SrfDlgCopySurface(nullptr, "", "Wood", list_, nullptr, out), 0);
  EXPECT_EQ(SrfDlgCopySurface(host_, "", "Wood", nullptr, nullptr, out), 0);
  // An empty name stands for the scene, so here source and destination are the same and nothing is
  // copied.
  EXPECT_EQ(SrfDlgCopySurface(host_, "", "", list_, EngGetSurfaceList(), out), 0);
  Surface chain = Chain({"Oak"});
  // Library names are compared without regard to case, so "Wood" and "WOOD" count as one library.
  EXPECT_EQ(SrfDlgCopySurface(host_, "Wood", "WOOD", list_, chain, out), 0);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // A named source without a chain, an unreadable destination: 179.
  EXPECT_EQ(SrfDlgCopySurface(host_, "Wood", "", list_, nullptr, out), 0);
  EXPECT_EQ(SrfDlgCopySurface(host_, "", "Missing", list_, EngGetSurfaceList(), out), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(179), Text(179)}));
  EXPECT_EQ(EngGetSurfaceList(), scene);
  SrfDisposeList(chain);
}

TEST_F(SrfLibTest, ACopyIntoALibraryWritesItUnderAUniqueName) {
  AddToScene({"Alpha"});
  ASSERT_TRUE(WriteLibrary("Wood", {"Alpha", "Oak"}));
  const Surface scene = EngGetSurfaceList();
  DlgFillSurfaceList(list_, scene, 1);
  Select("Alpha");
  Str255 out = {0};
  // Wood already has an Alpha, so the copy needs another name, and the name it received comes back
  // in out.
  EXPECT_EQ(SrfDlgCopySurface(host_, "", "Wood", list_, scene, out), 1);
  EXPECT_EQ(EngGetSurfaceList(), scene);
  const std::string copy = surftest::P(out);
  EXPECT_NE(copy, "Alpha");
  EXPECT_FALSE(copy.empty());
  // Reading the file again shows that the copy reached the disk: two surfaces before, three now.
  std::vector<std::string> names = ReadLibrary("Wood");
  EXPECT_EQ(names.size(), 3u);
  EXPECT_NE(std::find(names.begin(), names.end(), copy), names.end());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(SrfLibTest, AMultipleSelectionCopiesEachSelectedEntryInListOrderIntoTheScene) {
  Surface chain = Chain({"Oak", "Pine", "Teak"});
  HWND multi = MakeList(LBS_EXTENDEDSEL);
  DlgFillSurfaceList(multi, chain, 1);
  // The rows are selected in reverse, 2 before 0, to tell list order from selection order. Oak is
  // copied first and Teak last, so out ends up as "Teak"; by selection order it would be "Oak".
  SendMessageA(multi, LB_SETSEL, TRUE, 2);
  SendMessageA(multi, LB_SETSEL, TRUE, 0);
  const size_t before = Names(EngGetSurfaceList()).size();
  Str255 out = {0};
  EXPECT_EQ(SrfDlgCopySurface(host_, "Wood", "", multi, chain, out), 1);
  std::vector<std::string> scene = Names(EngGetSurfaceList());
  EXPECT_EQ(scene.size(), before + 2);
  EXPECT_NE(std::find(scene.begin(), scene.end(), "Oak"), scene.end());
  EXPECT_NE(std::find(scene.begin(), scene.end(), "Teak"), scene.end());
  EXPECT_EQ(std::find(scene.begin(), scene.end(), "Pine"), scene.end());
  EXPECT_EQ(surftest::P(out), "Teak");
  // The source keeps its three surfaces, because a copy takes nothing out of the library's chain.
  EXPECT_EQ(Names(chain).size(), 3u);
  SrfDisposeList(chain);
}

TEST_F(SrfLibTest, AFailedWriteOfTheDestinationShowsMessage181) {
  AddToScene({"Alpha"});
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak"}));
  // The folder cannot take the temporary file of the write.
  const std::string folder = LibFolder();
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  // A privileged user can write despite the mode bits. The failure cannot be provoked then, and
  // the test is skipped.
  const bool rootWrites = access(folder.c_str(), W_OK) == 0;
  DlgFillSurfaceList(list_, EngGetSurfaceList(), 1);
  Select("Alpha");
  Str255 out = {0};
  SrfDlgCopySurface(host_, "", "Wood", list_, EngGetSurfaceList(), out);
  // The mode is restored before GTEST_SKIP, which returns from the test; otherwise the folder
  // would stay read-only for whatever cleans it up.
  chmod(folder.c_str(), 0755);
  if (rootWrites) GTEST_SKIP() << "the folder stays writable for this user";
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(181)}));
}

// --- Closing and creating libraries ---------------------------------------------------------

TEST_F(SrfLibTest, ClosingALibrary) {
  Str255 name;
  ToP("Wood", name);
  uint32_t state = 0xA;
  // With no chain there is nothing to save or dispose, and closing still counts as a success.
  EXPECT_EQ(SrfLibClose(name, nullptr, &state), 1);
  // Saved first with bits 2 and 8.
  Surface chain = Chain({"Oak", "Pine"});
  // A successful close with bit 2 disposes the chain, so it must not be used afterwards; the next
  // case builds a new one.
  EXPECT_EQ(SrfLibClose(name, chain, &state), 1);
  EXPECT_EQ(ReadLibrary("Wood"), (std::vector<std::string>{"Oak", "Pine"}));
  // A failed save answers 0 and keeps every surface.
  chain = Chain({"Teak"});
  Str255 bad;
  // The separator makes the name unacceptable, so no path can be formed and the save has to fail.
  ToP("a/b", bad);
  state = 0xA;
  EXPECT_EQ(SrfLibClose(bad, chain, &state), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(181)}));
  // The chain is still owned by the caller after the failure, and the last case goes on to use it.
  EXPECT_EQ(Names(chain), (std::vector<std::string>{"Teak"}));
  // Bit 2 alone disposes without saving.
  ToP("Other", name);
  state = 0x2;
  EXPECT_EQ(SrfLibClose(name, chain, &state), 1);
  EXPECT_TRUE(ReadLibrary("Other").empty());
}

TEST_F(SrfLibTest, CreatingALibraryCancelledChangesNothing) {
  objpropstest::Probe() = [](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); };
  Str255 name = {0};
  Surface chain = nullptr;
  uint32_t state = 0;
  // Cancelling also answers 1, so a caller recognises it by the chain, name and state being
  // unchanged.
  EXPECT_EQ(SrfLibCreateFile(host_, name, &chain, &state), 1);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(name[0], 0);
}

TEST_F(SrfLibTest, CreatingALibraryWritesACopyOfTheCurrentSurface) {
  AddToScene({"Alpha"});
  objpropstest::Probe() = [](HWND dialog) {
    SetDlgItemTextA(dialog, 1004, "Metals");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  Str255 name = {0};
  Surface chain = nullptr;
  uint32_t state = 0;
  EXPECT_EQ(SrfLibCreateFile(host_, name, &chain, &state), 1);
  EXPECT_EQ(surftest::P(name), "Metals");
  ASSERT_NE(chain, nullptr);
  // A different pointer with the same name shows that the library holds its own copy, which can be
  // disposed without touching the scene.
  EXPECT_NE(chain, EngGetCurrentSurface());
  EXPECT_EQ(NameOf(chain), NameOf(EngGetCurrentSurface()));
  // The value 0xF includes 0xA, the bits with which SrfLibClose saves the chain and then disposes
  // it.
  EXPECT_EQ(state, 0xFu);
  EXPECT_EQ(ReadLibrary("Metals"), (std::vector<std::string>{NameOf(chain)}));
  SrfDisposeList(chain);
}

TEST_F(SrfLibTest, ANewLibraryNameLosesOnlyItsExtension) {
  AddToScene({"Alpha"});
  // The dialog leaves the extension as typed (any case); a name without it
  // gets it appended, and short names keep every letter.
  for (const char* typed : {"ab.srf", "ab", "x.SRF"}) {
    objpropstest::Probe() = [typed](HWND dialog) {
      SetDlgItemTextA(dialog, 1004, typed);
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    Str255 name = {0};
    Surface chain = nullptr;
    uint32_t state = 0;
    EXPECT_EQ(SrfLibCreateFile(host_, name, &chain, &state), 1) << typed;
    // The one-letter name would expose stripping that cuts a wrong number of characters: "x.SRF"
    // must become "x".
    const std::string expected = typed[0] == 'x' ? "x" : "ab";
    EXPECT_EQ(surftest::P(name), expected) << typed;
    EXPECT_EQ(ReadLibrary(expected).size(), 1u) << typed;
    SrfDisposeList(chain);
    // Two of the typed names lead to the library "ab", so the file is deleted each time; otherwise
    // the second round would meet an existing library and be asked about replacing it.
    unlink(LibFilePath(expected).c_str());
  }
}

TEST_F(SrfLibTest, AnExistingLibraryAsksBeforeItIsReplaced) {
  AddToScene({"Alpha"});
  ASSERT_TRUE(WriteLibrary("Wood", {"Oak", "Pine"}));
  objpropstest::Probe() = [](HWND dialog) {
    SetDlgItemTextA(dialog, 1004, "Wood");
    HeadlessQueueMessageBoxAnswer(IDNO);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    // Declining the replacement leaves the dialog open, so a separate cancel is needed to end it.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  Str255 name = {0};
  Surface chain = nullptr;
  uint32_t state = 0;
  EXPECT_EQ(SrfLibCreateFile(host_, name, &chain, &state), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(235)}));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(ReadLibrary("Wood"), (std::vector<std::string>{"Oak", "Pine"}));
}

}  // namespace
