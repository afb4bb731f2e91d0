// The font-matching library: opening and closing, font lists, settings and
// the mapping of wanted faces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "fontman/fmmlib.h"
#include "fontman/fmmlist.h"
#include "platform/base/byteorder.h"
#include "platform/user/winuser.h"
#include "tests/fontman/matchfixture.h"

namespace {

const PanoseNumber kSans = {{2, 11, 6, 3, 3, 8, 4, 2, 2, 4}};

// Opens a context on a substitution file in the test's home folder and owns up to three record
// lists. The lists start null: FmmListAdd creates the available and wanted ones on first use, and
// Map fills result_.
class MatchLibTest : public FontMatchTest {
 protected:
  void SetUp() override {
    FontMatchTest::SetUp();
    ASSERT_EQ(FmmOpen(&ctx_, Path().c_str(), 0), 0);
    ASSERT_NE(ctx_, nullptr);
  }
  // The lists are freed while the context is still open, because FmmListFree takes it. Tests that
  // close the context themselves set ctx_ to null so that it is not closed twice here.
  void TearDown() override {
    FmmSetReportProc(nullptr);
    for (FmmRecordList* l : {avail_, wanted_, result_})
      if (l) FmmListFree(ctx_, l);
    if (ctx_) FmmClose(ctx_, 0);
    FontMatchTest::TearDown();
  }
  std::string Path() { return home_.file("fontsubs.dat"); }
  // Arguments come in pairs of a tag and a pointer, ended by kFmmTagEnd, so even the user number
  // is passed by address. A failed ASSERT leaves only this helper; the calling test goes on.
  void Have(const char* name, uint32_t user) {
    ASSERT_EQ(FmmListAdd(ctx_, &avail_, kFmmTagName, name, kFmmTagUser, &user, kFmmTagEnd), 0);
  }
  // Without p the PANOSE tag is left out altogether, and the library looks the digits up by name.
  void Want(const char* name, uint32_t user, const PanoseNumber* p = nullptr) {
    if (p)
      ASSERT_EQ(FmmListAdd(ctx_, &wanted_, kFmmTagName, name, kFmmTagUser, &user, kFmmTagPanose, p, kFmmTagEnd), 0);
    else
      ASSERT_EQ(FmmListAdd(ctx_, &wanted_, kFmmTagName, name, kFmmTagUser, &user, kFmmTagEnd), 0);
  }
  // Returns a copy, so changing it does not touch the list. It is zeroed first, which gives
  // defined fields even if the index has no entry.
  FmmFontEntry Result(int i) {
    FmmFontEntry e{};
    FmmGetEntry(result_, i, &e);
    return e;
  }
  // Stores the new list in result_ without freeing the old one, so a test that maps twice must
  // free the first result in between. cancelled starts at -1 so that 0 shows it was really
  // written.
  void Map(int alias = 1, int report = 2) {
    int cancelled = -1;
    result_ = FmmMapFonts(ctx_, avail_, wanted_, nullptr, alias, report, &cancelled);
    EXPECT_EQ(cancelled, 0);
  }

  FmmContext* ctx_ = nullptr;
  FmmRecordList* avail_ = nullptr;
  FmmRecordList* wanted_ = nullptr;
  FmmRecordList* result_ = nullptr;
};

TEST_F(MatchLibTest, ListAddAndGet) {
  // Only the end tag: refused, and an existing list is released.
  Have("DejaVu Sans", 1);
  EXPECT_EQ(FmmListAdd(ctx_, &avail_, kFmmTagEnd), kFmmErrNoTags);
  // FmmListAdd takes the address of the list pointer so that it can null it on failure. Callers
  // must not go on using a copy of the old pointer.
  EXPECT_EQ(avail_, nullptr);
  EXPECT_EQ(FmmListAdd(ctx_, &avail_, 3, "x", kFmmTagEnd), kFmmErrBadTag);
  EXPECT_EQ(avail_, nullptr);
  // Without a PANOSE the entry holds the looked-up one.
  Have("DejaVu Sans", 7);
  Have("Nonesuch Sans", 8);
  char name[64] = "untouched";
  PanoseNumber p;
  uint32_t user = 0;
  BYTE keep = 0;
  // Returns 1 while further entries follow. An entry added without a keep tag comes back with keep
  // set to 1.
  EXPECT_EQ(FmmListGet(ctx_, avail_, 0, kFmmTagName, name, kFmmTagPanose, &p, kFmmTagUser, &user, kFmmTagKeep, &keep,
                       kFmmTagEnd),
            1);
  EXPECT_STREQ(name, "DejaVu Sans");
  EXPECT_EQ(std::memcmp(p.digit, kSans.digit, 10), 0);
  EXPECT_EQ(user, 7u);
  EXPECT_EQ(keep, 1);
  // The answer is -1 for the last entry although its fields are filled in, so -1 alone does not
  // mean that nothing was read.
  EXPECT_EQ(FmmListGet(ctx_, avail_, 1, kFmmTagName, name, kFmmTagPanose, &p, kFmmTagEnd), -1);
  EXPECT_STREQ(name, "Nonesuch Sans");
  EXPECT_EQ(std::memcmp(p.digit, FmmNoFitPanose().digit, 10), 0);
  std::strcpy(name, "untouched");
  // Past the end the answer is also -1, but the outputs stay as they were. The untouched marker is
  // what tells the two cases apart.
  EXPECT_EQ(FmmListGet(ctx_, avail_, 2, kFmmTagName, name, kFmmTagEnd), -1);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(FmmListGet(ctx_, nullptr, 0, kFmmTagEnd), kFmmErrNoTable);
  EXPECT_EQ(FmmListGet(ctx_, avail_, 0, 9, name, kFmmTagEnd), -1);
}

TEST_F(MatchLibTest, FontListsHoldAtMost1024) {
  // All the entries share one name and PANOSE, so this also shows that duplicates are kept rather
  // than merged.
  for (uint32_t i = 0; i < 1024; ++i)
    ASSERT_EQ(FmmListAdd(ctx_, &wanted_, kFmmTagName, "A", kFmmTagUser, &i, kFmmTagPanose, &kSans, kFmmTagEnd), 0);
  EXPECT_EQ(FmmListCountEntries(wanted_), 1024);
  uint32_t more = 1024;
  // The add beyond the limit still answers 0 and the existing list survives. Only the count shows
  // that the entry was dropped.
  EXPECT_EQ(FmmListAdd(ctx_, &wanted_, kFmmTagName, "A", kFmmTagUser, &more, kFmmTagPanose, &kSans, kFmmTagEnd), 0);
  EXPECT_EQ(FmmListCountEntries(wanted_), 1024);
  uint32_t user = 0;
  EXPECT_EQ(FmmListGet(ctx_, wanted_, 1023, kFmmTagUser, &user, kFmmTagEnd), -1);
  EXPECT_EQ(user, 1023u);
}

TEST_F(MatchLibTest, FacePanoseVersionAndSettings) {
  PanoseNumber p;
  // The answer is the number of digits, 10, even for an unknown name, which gets the no-fit
  // digits. Passing 1 instead of 2 as the second argument yields 0.
  EXPECT_EQ(FmmGetFacePanose(ctx_, 2, "Nonesuch Sans", &p), 10);
  EXPECT_EQ(std::memcmp(p.digit, FmmNoFitPanose().digit, 10), 0);
  EXPECT_EQ(FmmGetFacePanose(ctx_, 1, "DejaVu Sans", &p), 0);
  EXPECT_EQ(FmmGetFacePanose(ctx_, 2, "DejaVu Sans", &p), 10);
  EXPECT_EQ(std::memcmp(p.digit, kSans.digit, 10), 0);
  EXPECT_STREQ(FmmGetVersion(), "2.4.008");
  EXPECT_EQ(FmmIsEnabled(ctx_), 1);
  // 99 is above the accepted range: the call succeeds, and the stored threshold is cut to 60.
  uint16_t t = 99;
  EXPECT_EQ(FmmSetSettings(ctx_, kFmmTagThreshold, &t, kFmmTagEnd), 0);
  uint16_t got = 0;
  char face[64];
  EXPECT_EQ(FmmGetSettings(ctx_, kFmmTagThreshold, &got, kFmmTagDefaultFace, face, kFmmTagEnd), 0);
  EXPECT_EQ(got, 60);
  EXPECT_STREQ(face, "DejaVu Sans Regular");
  EXPECT_EQ(FmmGetSettings(ctx_, kFmmTagEnd), kFmmErrNoTags);
  EXPECT_EQ(FmmGetSettings(ctx_, 3, &got, kFmmTagEnd), kFmmErrBadTag);
}

TEST_F(MatchLibTest, CloseWritesOnlyWhatChanged) {
  // A file just built from defaults stores set list flags: close 17 writes.
  ASSERT_EQ(FmmClose(ctx_, 17), 0);
  ctx_ = nullptr;
  std::string bytes = testsupport::ReadFileBytes(Path());
  ASSERT_GT(bytes.size(), 300u);
  // Byte 204 is 4 bytes into the substitution list's header, which begins at 200; the list's flag
  // is stored there.
  EXPECT_EQ(LoadLE32(&bytes[204]), 1u);
  // Clear the stored flags; an unchanged file is then left alone by 17.
  StoreLE32(&bytes[204], 0);
  // The alias list has no fixed place, so its offset is read from byte 16. Its flag also stands 4
  // bytes into the header. Both flags must be 0, or opening the file would count as having changes
  // to write.
  StoreLE32(&bytes[LoadLE32(&bytes[16]) + 4], 0);
  testsupport::WriteFileBytes(Path(), bytes);
  struct stat before {};
  ASSERT_EQ(stat(Path().c_str(), &before), 0);
  ASSERT_EQ(chmod(Path().c_str(), 0444), 0);  // any write would now fail
  ASSERT_EQ(FmmOpen(&ctx_, Path().c_str(), 0), 0);
  EXPECT_EQ(FmmClose(ctx_, 17), 0);
  struct stat after {};
  ASSERT_EQ(stat(Path().c_str(), &after), 0);
  // The modification time would reveal a rewrite with identical content, which comparing the bytes
  // alone would miss.
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(testsupport::ReadFileBytes(Path()), bytes);
  // Mode 16 always writes.
  ASSERT_EQ(chmod(Path().c_str(), 0644), 0);
  ASSERT_EQ(FmmOpen(&ctx_, Path().c_str(), 0), 0);
  // The file is spoiled after it was opened, so getting the full bytes back proves that mode 16
  // writes from memory even when nothing changed.
  testsupport::WriteFileBytes(Path(), "stale");
  EXPECT_EQ(FmmClose(ctx_, 16), 0);
  ctx_ = nullptr;
  EXPECT_EQ(testsupport::ReadFileBytes(Path()), bytes);
  // A file of another version is rebuilt from the defaults.
  StoreLE16(&bytes[2], 0x1001);
  testsupport::WriteFileBytes(Path(), bytes);
  ASSERT_EQ(FmmOpen(&ctx_, Path().c_str(), 0), 0);
  // Read before any close: the open itself has already put the rebuilt file, with version 0x1002,
  // on disk.
  EXPECT_EQ(LoadLE16(testsupport::ReadFileBytes(Path()).data() + 2), 0x1002);
}

TEST_F(MatchLibTest, OpenWithoutTheTableFails) {
  FmmClose(ctx_, 0);
  ctx_ = nullptr;
  FmmClassForgetTable();
  RtSetResourceInstance(nullptr);
  // A non-null starting value, never dereferenced, so that the null found afterwards shows that a
  // failed open clears the caller's pointer.
  FmmContext* c = reinterpret_cast<FmmContext*>(1);
  EXPECT_EQ(FmmOpen(&c, Path().c_str(), 0), kFmmErrNoTable);
  EXPECT_EQ(c, nullptr);
  // Puts the resource instance back for whatever runs after this test.
  RtSetResourceInstance(library_);
}

TEST_F(MatchLibTest, MappingRules) {
  Have("DejaVu Serif Regular", 10);
  Have("DejaVu Sans Regular", 11);
  // Two entries share this name with different user numbers; the mapping must settle on the first,
  // 12.
  Have("DejaVu Sans", 12);
  Have("DejaVu Sans", 13);
  // A substitution to a face that is not installed, and one that is.
  FmmSubstFile* f = FmmContextFile(ctx_);
  FmmSubstitution gone{"Gone Face", "Not Installed", 2}, toSerif{"Serif Wish", "DejaVu Serif Regular", 1};
  uint16_t d;
  ASSERT_GE(FmmSfAddSubstitution(f, &gone, &d), 0);
  ASSERT_GE(FmmSfAddSubstitution(f, &toSerif, &d), 0);
  FmmAlias alias{"Old Name", "DejaVu Sans"};
  ASSERT_GE(FmmSfAddAlias(f, &alias, &d), 0);
  // Too distant from the available faces to be accepted, so a wish carrying it succeeds only by
  // name, alias or substitution. Otherwise it ends at the default face.
  PanoseNumber far = {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}};
  Want("DejaVu Sans", 100);
  Want("dejavu sans", 101, &far);
  Want("Nonesuch Sans", 102, &kSans);
  Want("Gone Face", 103, &kSans);
  Want("Serif Wish", 104);
  Want("Old Name", 105, &far);
  Map();
  ASSERT_NE(result_, nullptr);
  // The rows follow the order of the wishes. Wish 101 has neither an exact name nor a near PANOSE,
  // so it gets the default face, 11. Wish 103 has a substitution whose target is missing, so its
  // PANOSE decides. Wish 105 becomes DejaVu Sans through the alias, and its far PANOSE no longer
  // matters.
  struct Expect {
    const char* name;
    uint16_t kind;
    int32_t subst;
    uint32_t flags;
  } want[] = {
      {"DejaVu Sans", 1, 12, kFmmKeep},                    // exact name, the first
      {"DejaVu Sans Regular", 4, 11, kFmmKeep | kFmmDefaultFace},  // case differs: no name match
      // By PANOSE: the first entry at distance 0 (the full name classifies
      // as the face does).
      {"DejaVu Sans Regular", 2, 11, kFmmKeep},
      {"DejaVu Sans Regular", 2, 11, kFmmKeep},  // target not installed: passed over
      {"DejaVu Serif Regular", 1, 10, kFmmKeep | kFmmSystemFace},  // substitution of kind 1
      {"DejaVu Sans", 1, 12, kFmmKeep},                    // alias rewrote the name
  };
  for (int i = 0; i < 6; ++i) {
    FmmFontEntry e = Result(i);
    EXPECT_STREQ(e.name, want[i].name) << i;
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.substUser, want[i].subst) << i;
    EXPECT_EQ(e.flags, want[i].flags) << i;
    // The wish's own user number travels into the result, so a caller can relate the two without
    // depending on the order.
    EXPECT_EQ(e.user, uint32_t(100 + i)) << i;
  }
  // A PANOSE match records its distance, here 0, while a fallback to the default face records
  // 0xFFFF.
  EXPECT_EQ(Result(2).score, 0);
  EXPECT_EQ(Result(1).score, 0xFFFF);
}

TEST_F(MatchLibTest, ThresholdZeroFallsBackToDefaultOrSystemFace) {
  Have("DejaVu Serif Regular", 10);
  uint16_t zero = 0;
  FmmSetSettings(ctx_, kFmmTagThreshold, &zero, kFmmTagEnd);
  // Differs from kSans in the last digit only. With the threshold at 0 even that is refused, which
  // the second mapping shows by giving kind 4 and not kind 2.
  PanoseNumber near = {{2, 11, 6, 3, 3, 8, 4, 2, 2, 3}};
  Want("Nonesuch", 1, &near);
  Map();
  ASSERT_NE(result_, nullptr);
  // The default face is not installed: the system face, substitute -1.
  FmmFontEntry e = Result(0);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.substUser, -1);
  EXPECT_EQ(e.flags, kFmmKeep | kFmmSystemFace);
  EXPECT_STREQ(e.name, FmmSystemFaceName());
  // Map overwrites result_, so the first result has to be released here.
  FmmListFree(ctx_, result_);
  Have("DejaVu Sans Regular", 11);
  Map();
  e = Result(0);
  EXPECT_EQ(e.kind, 4);
  EXPECT_EQ(e.substUser, 11);
  EXPECT_EQ(e.flags, kFmmKeep | kFmmDefaultFace);
  EXPECT_EQ(FmmGetThreshold(FmmContextMatcher(ctx_)), 0);
}

int reportCalls = 0;
int CancelReport(FmmContext*, FmmRecordList*, FmmRecordList*, FmmRecordList*, HWND) {
  ++reportCalls;
  return IDCANCEL;
}

TEST_F(MatchLibTest, ReportModesAndEmptyLists) {
  Want("DejaVu Sans", 1);
  int cancelled = -1;
  // avail_ is still null at this point. The mapping returns no list but leaves cancelled at 0, so
  // a null result alone does not mean that the user cancelled.
  EXPECT_EQ(FmmMapFonts(ctx_, avail_, wanted_, nullptr, 1, 2, &cancelled), nullptr);  // no available list
  EXPECT_EQ(cancelled, 0);
  Have("DejaVu Sans", 2);
  FmmSetReportProc(CancelReport);
  uint32_t on = 1;
  FmmSetSettings(ctx_, kFmmTagReport, &on, kFmmTagEnd);
  reportCalls = 0;
  Map(1, 2);  // mode 2 never shows the report
  EXPECT_NE(result_, nullptr);
  EXPECT_EQ(reportCalls, 0);
  // With the report setting on, mode 1 does show the report. Cancelling discards the result: the
  // return is null and cancelled becomes 1.
  EXPECT_EQ(FmmMapFonts(ctx_, avail_, wanted_, nullptr, 1, 1, &cancelled), nullptr);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(reportCalls, 1);
}

}  // namespace

namespace {

TEST_F(MatchLibTest, ReportChoicesSelectTheChosenFace) {
  Have("DejaVu Serif Regular", 10);
  Have("DejaVu Sans Regular", 11);
  PanoseNumber far = {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}};
  Want("Face A", 1, &kSans);
  Want("Face B", 2, &kSans);
  Want("Face C", 3, &far);
  Want("Face D", 4, &kSans);
  Map();
  ASSERT_NE(result_, nullptr);
  // Cleared so that the 1 checked below can only come from the choices.
  result_->changed = 0;
  ASSERT_TRUE(FmmReportChoose(ctx_, result_, avail_, 0, kFmmChoiceDefault));
  ASSERT_TRUE(FmmReportChoose(ctx_, result_, avail_, 1, kFmmChoiceSystem));
  // The last argument is an index into the available list, here entry 0 with user number 10. The
  // two named choices before it stand for the default and the system face.
  ASSERT_TRUE(FmmReportChoose(ctx_, result_, avail_, 2, 0));
  EXPECT_EQ(result_->changed, 1u);
  // Before the choices, Faces A, B and D had matched entry 11 by PANOSE with kind 2, and Face C
  // had fallen back to it with kind 4. Choosing the default or system face sets kind 4 or 1, while
  // choosing a listed face keeps the old kind. Face D was not touched and carries no user mark.
  struct Expect {
    int32_t subst;
    uint16_t kind;
    uint32_t flags;
  } want[] = {{11, 4, kFmmKeep | kFmmDefaultFace | kFmmUserChanged},
              {-1, 1, kFmmKeep | kFmmSystemFace | kFmmUserChanged},
              {10, 4, kFmmKeep | kFmmUserChanged},  // the kind stays the mapping's
              {11, 2, kFmmKeep}};
  for (int i = 0; i < 4; ++i) {
    FmmFontEntry e = Result(i);
    EXPECT_EQ(e.substUser, want[i].subst) << i;
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.flags, want[i].flags) << i;
  }
  EXPECT_STREQ(Result(2).name, "DejaVu Serif Regular");
  ASSERT_TRUE(FmmReportSetKeep(result_, 3, true));
  EXPECT_EQ(Result(3).flags, kFmmKeep);  // no change, no mark
  ASSERT_TRUE(FmmReportSetKeep(result_, 3, false));
  // Clearing keep is a real change, so the entry gets the user mark. That makes Face D count among
  // the changed entries added below.
  EXPECT_EQ(Result(3).flags, kFmmUserChanged);
  // Yes: one element per changed entry, the kinds from the flags.
  FmmSubstFile* f = FmmContextFile(ctx_);
  int before = FmmSfSubstitutionCount(f);
  EXPECT_EQ(FmmReportAddSubstitutions(ctx_, result_, wanted_), 4);
  EXPECT_EQ(FmmSfSubstitutionCount(f), before + 4);
  // Kind 0 stands for the default face, 1 for the system face and 2 for a face given by name. They
  // come from the entry's flags, so Face C gets 2 although its mapping kind is 4.
  EXPECT_EQ(FmmSfFindSubstitution(f, "Face A", nullptr)->kind, 0);
  EXPECT_EQ(FmmSfFindSubstitution(f, "Face B", nullptr)->kind, 1);
  EXPECT_EQ(FmmSfFindSubstitution(f, "Face C", nullptr)->kind, 2);
  // Added again, every source is taken: nothing more.
  EXPECT_EQ(FmmReportAddSubstitutions(ctx_, result_, wanted_), 0);
}

TEST_F(MatchLibTest, ChoosingAnUninstalledDefaultGivesTheSystemFace) {
  Have("DejaVu Serif Regular", 10);
  Want("Face A", 1, &kSans);
  Map();
  ASSERT_TRUE(FmmReportChoose(ctx_, result_, avail_, 0, kFmmChoiceDefault));
  FmmFontEntry e = Result(0);
  // The default face is not in the available list, so the choice turns into the system face:
  // substitute -1, kind 1 and only the system flag.
  EXPECT_EQ(e.substUser, -1);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.flags & (kFmmDefaultFace | kFmmSystemFace), kFmmSystemFace);
  // Available entry 5 does not exist, and in the next call result entry 1 does not. Both are
  // refused.
  EXPECT_FALSE(FmmReportChoose(ctx_, result_, avail_, 0, 5));
  EXPECT_FALSE(FmmReportChoose(ctx_, result_, avail_, 1, 0));
}

}  // namespace
