// Print-style files: the bytes a save writes, reading styles back, and
// damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "printman/pmstylefile.h"
#include "tests/printman/pmfix.h"

namespace {

// Checks print-style files from both sides: the bytes a save writes and what the readers make of
// files built by hand. A file is a 47-byte header, then 23-byte entries, then 52-byte records that
// the entries point to by offsets from the start of the file. TplTest resets the style state and
// makes the folders before each test; its Save sets the current name, fills the current record and
// saves, and User reads the result back for Le32At and Le16At to decode. FileBytes builds whole or
// damaged files, which the tests put into the data folder or over the user's file.
uint32_t Le32At(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
// The cast to int16_t keeps the sign, so bytes FF FF give -1. Indexing is unchecked: the string
// must reach at least at + 2 bytes, which is why the tests assert the size first.
int Le16At(const std::string& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A style file built byte by byte: title, then (name, offset) entries and
// the records.
struct FileBytes {
  std::string bytes;
  // The title takes at most 15 bytes, 30 to 44, with the count right behind it at 45, low byte
  // first. A shorter title ends in a zero from the initial fill; one of 15 characters has none and
  // runs into the count.
  explicit FileBytes(const char* title, int count) : bytes(47, '\0') {
    std::memcpy(&bytes[0], "ident", 5);
    std::memcpy(&bytes[30], title, std::min<size_t>(std::strlen(title), 15));
    bytes[45] = static_cast<char>(count & 0xFF);
    bytes[46] = static_cast<char>((count >> 8) & 0xFF);
  }
  // Appends at the end, so the entries must be added before the first Record. The offset is taken
  // as given, never worked out: with one entry the record starts at 47 + 23 = 70. The unsigned
  // cast lets a negative offset be shifted byte by byte, so -4 is stored as FC FF FF FF.
  void Entry(const std::string& name, int32_t offset) {
    std::string e(23, '\0');
    std::memcpy(&e[0], name.data(), std::min<size_t>(name.size(), 19));
    for (int i = 0; i < 4; ++i) e[19 + i] = static_cast<char>((static_cast<uint32_t>(offset) >> (8 * i)) & 0xFF);
    bytes += e;
  }
  // Fills all 52 bytes alike, unlike a saved record, which carries the style's name from byte 32.
  void Record(char fill) { bytes += std::string(52, fill); }
};

class TplTest : public PrintTest {
 protected:
  // The state is reset before the folders are set up, so nothing of an earlier test remains. The
  // mkdir results are not looked at, as a folder may exist already; user_ is asked for last and
  // must not be empty, since the tests read and write that path.
  void SetUp() override {
    PrintTest::SetUp();
    TplResetForTests();
    TplSetupFolders();
    char data[260] = "";
    CfgGetDataDir(data, sizeof data);
    dataDir_ = data;
    mkdir(dataDir_.c_str(), 0755);
    char custom[260] = "";
    CfgGetCustomDir(custom, sizeof custom);
    mkdir(custom, 0755);
    user_ = TplUserFilePath();
    ASSERT_FALSE(user_.empty());
  }
  void TearDown() override {
    TplResetForTests();
    PrintTest::TearDown();
  }
  // Saves a style whose record is all fill; the save puts the name at byte 32 of it, so tests
  // compare only the first 32 bytes. For a name already in the file, an IDYES must be queued
  // beforehand. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void Save(const char* name, char fill) {
    ASSERT_TRUE(TplSetCurrentName(name));
    std::memset(TplCurrentRecord(), fill, kTplRecordSize);
    ASSERT_EQ(TplSaveStyle(nullptr), 1) << name;
  }
  std::string User() { return testsupport::ReadFileBytes(user_); }
  std::string dataDir_, user_;
};

TEST_F(TplTest, TheFirstStyleMakesAFileOf122Bytes) {
  Save("Proof", 'p');
  std::string b = User();
  // 47 header bytes + one entry of 23 + one record of 52 = 122.
  ASSERT_EQ(b.size(), 122u);
  EXPECT_EQ(std::string(b.c_str()), RtLoadString(13306));
  EXPECT_EQ(std::string(b.c_str() + 30), RtLoadString(13307));
  EXPECT_EQ(Le16At(b, 45), 1);
  EXPECT_EQ(std::string(b.c_str() + 47), "Proof");
  // The offset follows the 19 name bytes of the entry, at 47 + 19 = 66, and holds 47 + 23 = 70,
  // the first byte after the table.
  EXPECT_EQ(Le32At(b, 47 + 19), 70u);
  EXPECT_EQ(b.substr(70, 32), std::string(32, 'p'));
  EXPECT_EQ(std::string(b.c_str() + 70 + 32), "Proof");
}

TEST_F(TplTest, ASecondStyleMovesTheFirstRecord) {
  Save("Proof", 'p');
  Save("Final", 'f');
  std::string b = User();
  ASSERT_EQ(b.size(), 122u + 23u + 52u);
  EXPECT_EQ(Le16At(b, 45), 2);
  EXPECT_EQ(std::string(b.c_str() + 47), "Proof");
  // The second entry makes the table 23 bytes longer, so the first record moves from 70 to 93 and
  // its stored offset must follow. The new record comes after it, at 93 + 52 = 145.
  EXPECT_EQ(Le32At(b, 47 + 19), 93u);
  EXPECT_EQ(std::string(b.c_str() + 70), "Final");
  EXPECT_EQ(Le32At(b, 70 + 19), 145u);
  EXPECT_EQ(b.substr(93, 32), std::string(32, 'p'));
  EXPECT_EQ(b.substr(145, 32), std::string(32, 'f'));
  uint8_t record[kTplRecordSize];
  ASSERT_EQ(TplReadStyle(user_.c_str(), "Proof", record), 1);
  EXPECT_EQ(record[0], 'p');
  ASSERT_EQ(TplReadStyle(user_.c_str(), "Final", record), 1);
  EXPECT_EQ(record[0], 'f');
  // Names are compared with their case: "final" does not find "Final".
  EXPECT_EQ(TplReadStyle(user_.c_str(), "final", record), 0);
  ASSERT_TRUE(TplSetCurrentName("Final"));
  // The result is the entry's index counted from 0, and -1 when the name is not there, so 0 is a
  // style found and not a failure.
  EXPECT_EQ(TplFindStyle(user_.c_str()), 1);
  ASSERT_TRUE(TplSetCurrentName("Other"));
  EXPECT_EQ(TplFindStyle(user_.c_str()), -1);
}

TEST_F(TplTest, AnExistingNameAsksAndNoLeavesTheFile) {
  Save("Proof", 'p');
  Save("Final", 'f');
  std::string before = User();
  ASSERT_TRUE(TplSetCurrentName("Proof"));
  std::memset(TplCurrentRecord(), 'x', kTplRecordSize);
  HeadlessClearMessageBoxes();
  // The answer is queued before the save, because the question is asked and answered within the
  // call.
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(TplSaveStyle(nullptr), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(13309));
  EXPECT_EQ(User(), before);
  // The refused save left the current name and the filled record as they were, so the same save
  // can simply be tried again with the other answer.
  HeadlessQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(TplSaveStyle(nullptr), 1);
  std::string after = User();
  // Replacing writes over the record in place: no entry is added, the size stays 197, and the
  // records remain at 93 and 145.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(93, 32), std::string(32, 'x'));
  EXPECT_EQ(after.substr(145, 32), std::string(32, 'f'));
}

// A style saved into the user's file keeps the file's modes; a read-only
// file is refused with its message before any question, and left as it was.
TEST_F(TplTest, ASaveKeepsTheFilesModesAndRefusesAReadOnlyOne) {
  Save("Proof", 'p');
  for (mode_t mode : {0600, 0640, 0644}) {
    ASSERT_EQ(chmod(user_.c_str(), mode), 0);
    // The fill comes from the mode's last octal digit: 0600 and 0640 give 'a', 0644 gives 'e'. In
    // the first round "Final" is new and nothing is asked; the later rounds replace it and use the
    // answer queued at the end of the round before.
    Save("Final", char('a' + (mode & 7)));
    struct stat st {};
    ASSERT_EQ(stat(user_.c_str(), &st), 0);
    // The mask 07777 drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, mode);
    HeadlessQueueMessageBoxAnswer(IDYES);  // the replace question of the next one
  }
  HeadlessClearMessageBoxes();
  const std::string before = User();
  ASSERT_EQ(chmod(user_.c_str(), 0444), 0);
  ASSERT_TRUE(TplSetCurrentName("Proof"));
  EXPECT_EQ(TplSaveStyle(nullptr), 0);
  // "Proof" is in the file, so a replace question would have been a second box; exactly one shows
  // that the refusal comes first.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(61605));
  EXPECT_EQ(RtLoadString(61605), std::string("The file could not be written: it is read-only."));
  EXPECT_EQ(User(), before);
  chmod(user_.c_str(), 0644);
}

TEST_F(TplTest, NamesOverEighteenCharactersAreRefused) {
  EXPECT_TRUE(TplSetCurrentName(std::string(18, 'n').c_str()));
  EXPECT_FALSE(TplSetCurrentName(std::string(19, 'n').c_str()));
  // A refused name leaves the last accepted one current. The limit of 18 leaves room for the
  // ending zero in the entry's 19 name bytes.
  EXPECT_EQ(std::string(TplCurrentName()), std::string(18, 'n'));
}

TEST_F(TplTest, ANineteenCharacterNameEndsTheEnumeration) {
  FileBytes f("Studio", 3);
  // Three entries take 3 * 23 = 69 bytes, so the records start at 116, 168 and 220.
  f.Entry("First", 47 + 69);
  // Nineteen characters fill the name field and leave no ending zero. The entry after it is well
  // formed, yet it is not reported either: the enumeration stops here and does not skip.
  f.Entry(std::string(19, 'L'), 47 + 69 + 52);
  f.Entry("Third", 47 + 69 + 104);
  f.Record('1');
  f.Record('2');
  f.Record('3');
  testsupport::WriteFileBytes(dataDir_ + "/studio.tpl", f.bytes);
  std::vector<std::string> seen;
  std::vector<int> first;
  // The callback captures nothing and gets a single user pointer, so both vectors travel in one
  // pair.
  std::pair<std::vector<std::string>*, std::vector<int>*> out(&seen, &first);
  TplEnumStyles(
      [](void* user, const TplEnumRecord* r) {
        auto* v = static_cast<std::pair<std::vector<std::string>*, std::vector<int>*>*>(user);
        v->first->push_back(std::string(r->title) + "/" + r->name);
        v->second->push_back(r->firstOfFile);
      },
      &out);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Studio/First");
  EXPECT_EQ(first[0], 1);
}

TEST_F(TplTest, DamagedFilesGiveTheirFailure) {
  uint8_t record[kTplRecordSize];
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  {
    // Forty entries would end at 47 + 40 * 23 = 967, but the file has only 122 bytes. What follows
    // the first entry is record data.
    FileBytes f("T", 40);  // count larger than the file
    f.Entry("A", 70);
    f.Record('a');
    // The first entry is read; the search for a later one runs out.
    cases.push_back({"count", f.bytes});
    std::string path = dataDir_ + "/count.tpl";
    testsupport::WriteFileBytes(path, f.bytes);
    EXPECT_EQ(TplReadStyle(path.c_str(), "A", record), 1);
    EXPECT_EQ(TplReadStyle(path.c_str(), "Z", record), 0);
    EXPECT_EQ(TplEnumFile(path.c_str(), nullptr, nullptr), 1);
  }
  {
    FileBytes f("T", 1);
    // The name matches in this and the next two cases, so their failures come from the record's
    // place: 5000 lies past the 122 bytes, -4 before the start, and 70 + 51 = 121 ends one byte
    // early.
    f.Entry("A", 5000);  // offset outside
    f.Record('a');
    cases.push_back({"offset", f.bytes});
  }
  {
    FileBytes f("T", 1);
    f.Entry("A", -4);
    f.Record('a');
    cases.push_back({"negative", f.bytes});
  }
  {
    FileBytes f("T", 1);
    f.Entry("A", 70);
    f.bytes += std::string(51, 'a');  // one byte short
    cases.push_back({"short record", f.bytes});
  }
  cases.push_back({"short header", std::string(40, 'x')});
  for (const Case& c : cases) {
    // This file gives "A" properly, as checked above, and would fail the expectation of 0.
    if (std::string(c.what) == "count") continue;
    std::string path = dataDir_ + "/bad.tpl";
    testsupport::WriteFileBytes(path, c.bytes);
    EXPECT_EQ(TplReadStyle(path.c_str(), "A", record), 0) << c.what;
  }
  // A title filling its 15 bytes gives no styles.
  FileBytes f("FifteenCharsXYZ", 1);
  f.Entry("A", 70);
  f.Record('a');
  std::string path = dataDir_ + "/bad.tpl";
  testsupport::WriteFileBytes(path, f.bytes);
  // The 15 characters reach up to the count at byte 45, so the title has no ending zero and the
  // enumeration gives nothing. Reading by path and name does not depend on the title and still
  // finds "A".
  EXPECT_EQ(TplEnumFile(path.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(TplReadStyle(path.c_str(), "A", record), 1);
}

TEST_F(TplTest, ADamagedUserFileIsNotWritten) {
  // Three entries are announced but the file ends after the first, at 70 bytes where the table
  // alone needs 116. The save must refuse with its message and not rebuild the file from what it
  // can read.
  FileBytes f("Mine", 3);
  f.Entry("A", 70);
  testsupport::WriteFileBytes(user_, f.bytes);
  ASSERT_TRUE(TplSetCurrentName("New"));
  HeadlessClearMessageBoxes();
  EXPECT_EQ(TplSaveStyle(nullptr), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(13308));
  EXPECT_EQ(User(), f.bytes);
}

TEST_F(TplTest, FilesAreListedByTitleAndSelected) {
  FileBytes a("Alpha", 1);
  a.Entry("One", 70);
  a.Record('1');
  // The extension is in capitals here and in small letters in the other tests; both are found.
  testsupport::WriteFileBytes(dataDir_ + "/a.TPL", a.bytes);
  Save("Mine", 'm');
  HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The lists are filled through the owner and the control's id, so the combo box must be a child
  // of owner with the id 1016.
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, owner,
                               reinterpret_cast<HMENU>(1016), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  TplListFiles(owner, 1016);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
  // Listing also makes a selection: the file titled "Alpha" is the selected one before the test
  // chooses any.
  EXPECT_EQ(TplSelectedFile(), TplPathJoin(dataDir_, "a.TPL"));
  ASSERT_TRUE(TplSelectFile(RtLoadString(13307)));
  EXPECT_EQ(TplSelectedFile(), user_);
  EXPECT_FALSE(TplSelectFile("None"));
  // The same combo box is filled again. The count of 1 shows that the two file titles were
  // removed, and "Mine" that the styles come from the selected user's file, not from a.TPL with
  // its "One".
  TplListStyles(owner, 1016);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
  char text[32] = "";
  SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Mine");
  DestroyWindow(owner);
}

}  // namespace
