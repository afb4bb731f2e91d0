// Segmented record lists and the substitution file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "fontman/fmmlist.h"
#include "platform/base/byteorder.h"
#include "tests/fontman/matchfixture.h"

namespace {

// An 8-byte test record; only its first two bytes carry a number.
struct Elem {
  BYTE b[8];
};
// The address of a fresh element holding v (one at a time).
const Elem* E(int v) {
  // One static element serves every call, so the pointer is good only until the next E. The tests
  // can still append many values because the list copies the bytes.
  static Elem e;
  e = Elem{};
  e.b[0] = BYTE(v);
  e.b[1] = BYTE(v >> 8);
  return &e;
}
// Puts the number together again, low byte first: 700 is stored as 0xBC, 0x02. p must not be null,
// which FmmRlItem does return for a number without an element.
int V(const BYTE* p) { return p[0] | p[1] << 8; }

TEST(MatchRecordList, GrowsByTwoUpToTheLimit) {
  FmmRecordList l;
  // The last three arguments are the element size, the number allocated at the start and the
  // capacity of one segment. The return value is the number allocated, or 0 when refused.
  ASSERT_EQ(FmmRlInit(&l, kFmmListKindFont, 8, 1, 256), 1);
  uint16_t detail = 0;
  EXPECT_EQ(FmmRlAppend(&l, E(0), &detail), 0);
  EXPECT_EQ(l.allocated[0], 1);
  EXPECT_EQ(FmmRlAppend(&l, E(1), &detail), 1);
  EXPECT_EQ(l.allocated[0], 3);
  // Growth by 2 from an odd start stops at 1023.
  int n = 2;
  while (FmmRlAppend(&l, E(n), &detail) >= 0) ++n;
  // From 1 the allocation runs 3, 5, 7 and so on, always odd. After 1023 the next step would be
  // 1025, above the limit of 1024, so the append fails with the full detail.
  EXPECT_EQ(n, 1023);
  EXPECT_EQ(detail, kFmmDetailFull);
  EXPECT_EQ(FmmRlCount(&l), 1023);
  EXPECT_EQ(l.allocated[0] + l.allocated[1] + l.allocated[2] + l.allocated[3], 1023);
  EXPECT_EQ(V(FmmRlItem(&l, 700)), 700);
  FmmRlFree(&l);
  // An even start reaches 1024.
  ASSERT_EQ(FmmRlInit(&l, kFmmListKindFont, 8, 2, 512), 2);
  n = 0;
  while (FmmRlAppend(&l, E(n), &detail) >= 0) ++n;
  EXPECT_EQ(n, 1024);
  FmmRlFree(&l);
  // A start of 0 is refused, and so is a start of 5 with a capacity of 1, since the four segments
  // could hold only 4 elements.
  EXPECT_EQ(FmmRlInit(&l, kFmmListKindFont, 8, 0, 256), 0);
  EXPECT_EQ(FmmRlInit(&l, kFmmListKindFont, 8, 5, 1), 0);
}

TEST(MatchRecordList, DeleteMovesOnlyItsSegment) {
  FmmRecordList l;
  // With a capacity of 3 the six elements fill two segments: 10, 11, 12 and 13, 14, 15. An item's
  // number is its segment times 3 plus its place in the segment.
  ASSERT_EQ(FmmRlInit(&l, kFmmListKindFont, 8, 6, 3), 6);
  for (int i = 0; i < 6; ++i) ASSERT_EQ(FmmRlAppend(&l, E(10 + i), nullptr), i);
  l.changed = 0;
  FmmRlDelete(&l, 1);
  EXPECT_EQ(l.changed, 1u);
  // The count drops to 5 while number 5 stays valid and number 2 becomes empty. Code that walks a
  // list after a delete must allow for null items instead of stopping at the count.
  EXPECT_EQ(FmmRlCount(&l), 5);
  EXPECT_EQ(V(FmmRlItem(&l, 0)), 10);
  EXPECT_EQ(V(FmmRlItem(&l, 1)), 12);
  EXPECT_EQ(FmmRlItem(&l, 2), nullptr);  // segment 0 now holds two
  EXPECT_EQ(V(FmmRlItem(&l, 3)), 13);    // segment 1 keeps its numbers
  EXPECT_EQ(V(FmmRlItem(&l, 5)), 15);
  // A backup and restore undo edits and clear the changed flag.
  ASSERT_EQ(FmmRlBackup(&l), 0);
  FmmRlDelete(&l, 3);
  FmmRlReplace(&l, 0, E(99));
  FmmRlRestore(&l);
  // The flag was already 1 when the backup was taken, yet the restore leaves it at 0 rather than
  // bringing the old value back.
  EXPECT_EQ(l.changed, 0u);
  EXPECT_EQ(V(FmmRlItem(&l, 0)), 10);
  EXPECT_EQ(V(FmmRlItem(&l, 3)), 13);
  FmmRlFree(&l);
}

class MatchFileTest : public FontMatchTest {
 protected:
  std::string Path() { return home_.file("fontsubs.dat"); }
  // Builds a zeroed element and copies the names without checking their length, so each must fit
  // its field with the terminator. Kind 2 means that the target is a face name.
  static FmmSubstitution S(const char* from, const char* to, int kind = 2) {
    FmmSubstitution s{};
    std::strcpy(s.source, from);
    std::strcpy(s.target, to);
    s.kind = BYTE(kind);
    return s;
  }
  static FmmAlias A(const char* a, const char* b) {
    FmmAlias x{};
    std::strcpy(x.first, a);
    std::strcpy(x.second, b);
    return x;
  }
};

TEST_F(MatchFileTest, NewFileLayoutAndByteForByteRoundTrip) {
  FmmSubstFile* f = FmmSfCreate(Path().c_str());
  ASSERT_NE(f, nullptr);
  std::string bytes = testsupport::ReadFileBytes(Path());
  ASSERT_GE(bytes.size(), 200u);
  EXPECT_EQ(LoadLE16(&bytes[0]), 0x1204);
  EXPECT_EQ(LoadLE16(&bytes[2]), 0x1002);
  EXPECT_EQ(LoadLE32(&bytes[8]), 20u);
  EXPECT_EQ(LoadLE32(&bytes[12]), 200u);
  int allocated = 0;
  for (int s = 0; s < 4; ++s) allocated += f->substitutions.allocated[s];
  EXPECT_GT(allocated, 1);
  // The alias list begins after the substitution list's 92-byte header and all of its allocated
  // elements, used or not, at 129 bytes each. With 10 allocated that would be 200 + 92 + 1290 =
  // 1582.
  EXPECT_EQ(LoadLE32(&bytes[16]), uint32_t(200 + 92 + allocated * 129));
  // The defaults: matching on, no report, threshold 30, the default face.
  EXPECT_EQ(f->settings.enabled, 1u);
  EXPECT_EQ(f->settings.report, 0u);
  EXPECT_EQ(f->settings.threshold, 30);
  EXPECT_STREQ(f->settings.defaultFace, "DejaVu Sans Regular");
  EXPECT_EQ(f->settings.defaultPanose.digit[1], 11);  // DejaVu Sans's own numbers
  EXPECT_GT(FmmSfSubstitutionCount(f), 0);
  EXPECT_GT(FmmSfAliasCount(f), 0);
  FmmSfFree(f);

  FmmSubstFile* back = FmmSfRead(Path().c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->settings.defaultFace, "DejaVu Sans Regular");
  // Spoils the file on disk so that the save has to produce every byte again from what was read.
  testsupport::WriteFileBytes(Path(), "x");
  ASSERT_EQ(FmmSfSave(back), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(Path()), bytes);
  FmmSfFree(back);
}

TEST_F(MatchFileTest, EditingRules) {
  FmmSubstFile* f = FmmSfCreate(Path().c_str());
  ASSERT_NE(f, nullptr);
  uint16_t d = 0;
  FmmSubstitution s = S("  Face One  ", "Target");
  int n = FmmSfAddSubstitution(f, &s, &d);
  ASSERT_GE(n, 0);
  EXPECT_STREQ(FmmSfSubstitution(f, n)->source, "Face One");  // trimmed
  FmmSubstitution again = S("Face One", "Other");
  EXPECT_EQ(FmmSfAddSubstitution(f, &again, &d), -1);
  EXPECT_EQ(d, kFmmDetailSourceTaken);
  // Source names are compared with case, so this spelling counts as a new source.
  FmmSubstitution otherCase = S("face one", "Other");
  EXPECT_GE(FmmSfAddSubstitution(f, &otherCase, &d), 0);
  FmmSubstitution blank = S("   ", "Other");
  // Reset because d still holds the detail of the refusal above; the check below must see the one
  // from this call.
  d = 0;
  EXPECT_EQ(FmmSfAddSubstitution(f, &blank, &d), -1);
  EXPECT_EQ(d, kFmmDetailEmpty);
  FmmSubstitution noTarget = S("Face Two", " ", 2);
  EXPECT_EQ(FmmSfAddSubstitution(f, &noTarget, &d), -1);
  // A blank target is accepted with kind 0, where the default face is meant and no name is needed.
  // With kind 2 the same element was refused just above.
  FmmSubstitution toDefault = S("Face Two", " ", 0);
  EXPECT_GE(FmmSfAddSubstitution(f, &toDefault, &d), 0);
  // Replacing an element with its own source name is allowed.
  FmmSubstitution same = S("Face One", "Changed");
  EXPECT_EQ(FmmSfReplaceSubstitution(f, n, &same, &d), n);
  EXPECT_STREQ(FmmSfFindSubstitution(f, "Face One", &d)->target, "Changed");

  FmmAlias a = A("Alias A", "Alias B");
  ASSERT_GE(FmmSfAddAlias(f, &a, &d), 0);
  // Both sides of an alias must be unique among the aliases. Here the second name is already in
  // use, and the next case repeats the first name.
  FmmAlias second = A("Alias C", "Alias B");
  EXPECT_EQ(FmmSfAddAlias(f, &second, &d), -1);
  EXPECT_EQ(d, kFmmDetailSecondTaken);
  FmmAlias first = A("Alias A", "Alias D");
  EXPECT_EQ(FmmSfAddAlias(f, &first, &d), -1);
  EXPECT_EQ(d, kFmmDetailFirstTaken);
  FmmAlias empty = A("Alias E", "");
  EXPECT_EQ(FmmSfAddAlias(f, &empty, &d), -1);
  EXPECT_EQ(d, kFmmDetailEmpty);
  FmmSfFree(f);
}

// A stored file spoiled in one field: the reader refuses it, so the next
// open builds the defaults again.
TEST_F(MatchFileTest, SpoiledFilesAreUnreadable) {
  FmmSubstFile* f = FmmSfCreate(Path().c_str());
  ASSERT_NE(f, nullptr);
  FmmSfFree(f);
  const std::string good = testsupport::ReadFileBytes(Path());
  const uint32_t alias = LoadLE32(&good[16]);
  // Each row overwrites one 2-byte or 4-byte field at a fixed place. Offsets from 200 lie in the
  // substitution list's header, so 212 is its used count and 220 the allocation of its first
  // segment. The alias list has the same layout at its own offset.
  struct Case {
    const char* what;
    size_t at;
    int bytes;
    uint32_t value;
  } cases[] = {
      {"version", 2, 2, 0x1003},
      {"magic", 0, 2, 0x1205},
      {"list kind", 200, 4, 1},
      {"element size", 208, 2, 128},
      {"capacity", 210, 2, 512},
      {"used above allocated", 212, 2, 200},
      {"allocated above capacity", 220, 2, 300},
      {"alias used above allocated", alias + 12, 2, 100},
      {"settings offset", 8, 4, 0x7FFFFFF0},
      {"alias list offset", 16, 4, 1 << 30},
  };
  for (const Case& c : cases) {
    // Starts again from the good bytes, so only the named field can be the cause of the refusal.
    std::string bad = good;
    if (c.bytes == 2)
      StoreLE16(&bad[c.at], uint16_t(c.value));
    else
      StoreLE32(&bad[c.at], c.value);
    testsupport::WriteFileBytes(Path(), bad);
    EXPECT_EQ(FmmSfRead(Path().c_str()), nullptr) << c.what;
  }
  // A single missing byte at the end is enough for the file to be refused.
  testsupport::WriteFileBytes(Path(), good.substr(0, good.size() - 1));
  EXPECT_EQ(FmmSfRead(Path().c_str()), nullptr) << "short";
  // Names without terminators end inside their fields.
  std::string unterminated = good;
  // 292 is 200 plus the 92-byte header, the first substitution. Filling its 129 bytes covers both
  // 64-byte names and the kind. Each name must then read as 63 letters, because the last byte of
  // the field becomes the terminator.
  std::memset(&unterminated[292], 'A', 129);
  testsupport::WriteFileBytes(Path(), unterminated);
  FmmSubstFile* back = FmmSfRead(Path().c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::strlen(FmmSfSubstitution(back, 0)->source), 63u);
  EXPECT_EQ(std::strlen(FmmSfSubstitution(back, 0)->target), 63u);
  FmmSfFree(back);
}

TEST_F(MatchFileTest, FailedSaveKeepsTheOldFile) {
  FmmSubstFile* f = FmmSfCreate(Path().c_str());
  ASSERT_NE(f, nullptr);
  const std::string before = testsupport::ReadFileBytes(Path());
  // The temporary file cannot be made: a folder stands in its place.
  ASSERT_EQ(mkdir((Path() + ".new").c_str(), 0700), 0);
  FmmSubstitution s = S("New Face", "Target");
  uint16_t d;
  ASSERT_GE(FmmSfAddSubstitution(f, &s, &d), 0);
  EXPECT_EQ(FmmSfSave(f), kFmmErrNoTable);
  EXPECT_EQ(testsupport::ReadFileBytes(Path()), before);
  rmdir((Path() + ".new").c_str());
  FmmSfFree(f);
}

}  // namespace

namespace {

// What the preferences dialog's and the list editors' Cancel rely on.
TEST_F(MatchFileTest, BackupsUndoEdits) {
  FmmSubstFile* f = FmmSfCreate(Path().c_str());
  ASSERT_NE(f, nullptr);
  FmmSfBackupSettings(f);
  FmmSfSetThreshold(f, 75);
  // 75 is cut to the highest threshold, 60.
  EXPECT_EQ(f->settings.threshold, 60);
  FmmSfSetDefaultFace(f, "DejaVu Serif Regular");
  EXPECT_STREQ(f->settings.defaultDisplay, "DejaVu Serif Regular (default face)");
  EXPECT_EQ(f->settings.defaultPanose.digit[1], 6);
  // Set by hand so that the 0 checked after the restore proves that the restore clears it.
  f->settingsChanged = 1;
  FmmSfRestoreSettings(f);
  EXPECT_EQ(f->settings.threshold, 30);
  EXPECT_STREQ(f->settings.defaultFace, "DejaVu Sans Regular");
  EXPECT_EQ(f->settingsChanged, 0u);

  int before = FmmSfSubstitutionCount(f);
  // Kept as a copy, because the element behind the returned pointer is deleted further down.
  std::string first = FmmSfSubstitution(f, 0)->source;
  ASSERT_EQ(FmmRlBackup(&f->substitutions), 0);
  uint16_t d;
  FmmSubstitution a = S("Added One", "T"), b = S("Added Two", "T");
  ASSERT_GE(FmmSfAddSubstitution(f, &a, &d), 0);
  ASSERT_GE(FmmSfAddSubstitution(f, &b, &d), 0);
  // Deleting the first element after two additions makes the restore undo both growth and removal.
  // Comparing the count alone would not show that element 0 is back.
  FmmSfDeleteSubstitution(f, 0);
  FmmRlRestore(&f->substitutions);
  EXPECT_EQ(FmmSfSubstitutionCount(f), before);
  EXPECT_EQ(FmmSfSubstitution(f, 0)->source, first);
  EXPECT_EQ(FmmSfFindSubstitution(f, "Added One", nullptr), nullptr);
  FmmSfFree(f);
}

}  // namespace
