/*
 * Drives the Windows profile calls over real INI files in scratch folders. Most tests write a
 * file's exact bytes, make calls on it by full path, and compare the returned buffer or the whole
 * file afterwards, so that changes to neighbouring lines show up too. The fixture points
 * KINRA3D_CONFIG at a private folder, where profile names without a folder are kept, and puts the
 * variable back after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/kernel/profile.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;
using namespace std::string_literals;

namespace {

// Every profile test gets its own configuration folder.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("KINRA3D_CONFIG");
    had_ = old != nullptr;
    // The value is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable.
    if (had_) old_ = old;
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    // Only names the file; a test that does not write it first starts with no file there.
    ini_ = dir_.file("test.ini");
  }
  void TearDown() override {
    // An unset variable is not the same as an empty one, so it is removed again rather than set to
    // "".
    if (had_) setenv("KINRA3D_CONFIG", old_.c_str(), 1);
    else unsetenv("KINRA3D_CONFIG");
  }
  // Reads from ini_ through a 512-byte buffer, so a value longer than 511 characters would come
  // back cut; the long-value test makes its own call for that reason.
  std::string Get(const char* section, const char* key, const char* def = "") {
    char buf[512];
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, ini_.c_str());
    return buf;
  }
  // A zero-separated list as returned, the final extra zero included.
  static std::string List(const char* buf, DWORD n) { return std::string(buf, n + 1); }

  // Holds the files named without a folder, apart from dir_, so that a test can list either folder
  // and see just what its own calls made there.
  ScratchDir config_;
  ScratchDir dir_;
  std::string ini_;
  bool had_ = false;
  std::string old_;
};

// The names come in the order readdir gives, which is not sorted; the callers expect at most one
// name, so order does not matter to them.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  while (struct dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
  closedir(d);
  return names;
}

}  // namespace

TEST_F(Profile, LookupRules) {
  // The s suffix makes a std::string of the full length; as a plain literal the text would end at
  // the zero inside the "nul" line.
  WriteFileBytes(ini_,
                 "top=before any section\n"
                 "[Main]\n"
                 "  Name = Halvo  \n"
                 "quoted=\"  spaced  \"\n"
                 "single='x'\n"
                 "half=\"open\n"
                 "inner=a \"b\" c\n"
                 "empty=\n"
                 "; hidden=comment\n"
                 "bare\n"
                 "dup=first\n"
                 "dup=second\n"
                 "[ Other ]\r\n"
                 "crlf=yes\r\n"
                 "nul=ab\0cd\n"
                 "[main]\n"
                 "later=ignored\n"
                 "[Last]\n"
                 "end=no newline"s);
  // Section and key match without regard to case, and the first match answers: "dup" gives
  // "first", and "later" is not found because it stands in a second [main]. One matching pair of
  // quotes is taken off, a lone one stays. A key without "=" exists with an empty value, so the
  // default is not used. A default loses its trailing blanks but keeps leading ones.
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"Main", "Name", "d", "Halvo"},
      {"MAIN", "name", "d", "Halvo"},
      {"Main", "quoted", "d", "  spaced  "},
      {"Main", "single", "d", "x"},
      {"Main", "half", "d", "\"open"},
      {"Main", "inner", "d", "a \"b\" c"},
      {"Main", "empty", "d", ""},
      {"Main", "; hidden", "d", "d"},
      {"Main", "bare", "d", ""},
      {"Main", "dup", "d", "first"},
      {"Main", "later", "d", "d"},
      {"Other", "crlf", "d", "yes"},
      {"Other", "nul", "d", "ab"},
      {"Last", "end", "d", "no newline"},
      {"Main", "missing", "dflt  ", "dflt"},
      {"Main", "missing", "  lead", "  lead"},
      {"Nowhere", "top", "d", "d"},
      {"Main", "missing", nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(Profile, SingleStringTruncation) {
  WriteFileBytes(ini_, "[s]\nk=abcdef\n");
  // The size includes the zero and the result does not. Size 7 holds all six letters and returns
  // 6; size 6 cuts to "abcde" and returns 5. Both are size minus one, so the result alone does not
  // tell a cut value from an exact fit.
  struct Case {
    DWORD size;
    DWORD result;
    const char* text;
  } cases[] = {{64, 6, "abcdef"}, {7, 6, "abcdef"}, {6, 5, "abcde"}, {2, 1, "a"}, {1, 0, ""}};
  for (const Case& c : cases) {
    char buf[80];
    memset(buf, 'X', sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, c.size, ini_.c_str()), c.result) << c.size;
    EXPECT_STREQ(buf, c.text);
    // The buffer is larger than the largest size tried, so this byte exists and must still hold
    // the fill.
    EXPECT_EQ(buf[c.size], 'X') << "wrote past the buffer";
  }
  // The default is cut by the same rule.
  char buf[4];
  EXPECT_EQ(GetPrivateProfileStringA("s", "none", "longer", buf, sizeof buf, ini_.c_str()), 3u);
  EXPECT_STREQ(buf, "lon");
  // A zero size writes nothing.
  buf[0] = 'Q';
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 0, ini_.c_str()), 0u);
  EXPECT_EQ(buf[0], 'Q');
}

TEST_F(Profile, ListsEndInDoubleZeroAndTruncateToSizeMinusTwo) {
  WriteFileBytes(ini_, "[alpha]\none=1\nTwo=2\nONE=again\n[beta]\n[ALPHA]\nthree=3\n[]\nx=1\n");
  char buf[64];
  memset(buf, 'X', sizeof buf);
  // A null section asks for the section names. "alpha" and "beta" with their zeros make 6 + 5 =
  // 11; the extra zero that ends the list is not counted. [ALPHA] repeats a name, and [] is left
  // out, as an empty name would read as the end of the list.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "ignored", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(List(buf, n), std::string("alpha\0beta\0\0", 12));
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, ini_.c_str()), 11u);

  // Keys of the first section of the name, each once, in file order.
  n = GetPrivateProfileStringA("ALPHA", nullptr, "ignored", buf, sizeof buf, ini_.c_str());
  // "one" and "Two" with their zeros make 8. ONE repeats a key, and "three" belongs to the later
  // section of the same name.
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(List(buf, n), std::string("one\0Two\0\0", 9));

  // A cut list keeps size minus two characters and ends in two zeros: size 11 keeps nine, "alpha",
  // a zero and "bet". Size 12 is the exact fit for the 11 characters. Size 1 has room for a single
  // zero only.
  struct Case {
    DWORD size;
    DWORD result;
    std::string bytes;
  } cases[] = {
      {12, 11, std::string("alpha\0beta\0\0", 12)},
      {11, 9, std::string("alpha\0bet\0\0", 11)},
      {7, 5, std::string("alpha\0\0", 7)},
      {3, 1, std::string("a\0\0", 3)},
      {2, 0, std::string("\0\0", 2)},
      {1, 0, std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    memset(buf, 'X', sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, c.size, ini_.c_str()), c.result) << c.size;
    EXPECT_EQ(std::string(buf, c.size), c.bytes) << c.size;
    EXPECT_EQ(buf[c.size], 'X') << "wrote past the buffer";
  }

  // A section without keys, and a missing one, give an empty list.
  memset(buf, 'X', sizeof buf);
  // The default "d" is not used for a list, unlike for a single value.
  EXPECT_EQ(GetPrivateProfileStringA("beta", nullptr, "d", buf, sizeof buf, ini_.c_str()), 0u);
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
  EXPECT_EQ(GetPrivateProfileStringA("gamma", nullptr, "d", buf, sizeof buf, ini_.c_str()), 0u);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(Profile, MissingFileGivesDefaultsAndFileNotFound) {
  char buf[16];
  SetLastError(0);
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "def", buf, sizeof buf, dir_.file("none.ini").c_str()), 3u);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrivateProfileIntA("s", "k", 77, dir_.file("none.ini").c_str()), 77u);
  // Deleting from a file that does not exist does not make it.
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", nullptr, dir_.file("none.ini").c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("s", nullptr, nullptr, dir_.file("none.ini").c_str()));
  // Shows that neither the reads nor the two deletions made a file.
  EXPECT_TRUE(FilesIn(dir_.path()).empty());
}

TEST_F(Profile, IntegerValues) {
  WriteFileBytes(ini_,
                 "[n]\n"
                 "dec=42\nneg= -17 \nhex=0x1F\nHEX=0X1f\ntail=12abc\nword=abc\nempty=\nplus=+5\n"
                 "quoted=\"7\"\nneghex=-0x10\nmax=4294967295\nspace=1 2\n");
  // The number is read from the leading digits, so "12abc" gives 12 and "1 2" gives 1. Text
  // without digits gives 0, while an empty or missing value gives the default. Negative numbers
  // come back as unsigned: -17 is 4294967279.
  struct Case {
    const char* key;
    INT def;
    UINT expected;
  } cases[] = {
      {"dec", 9, 42},     {"neg", 9, (UINT)-17}, {"hex", 9, 31},        {"tail", 9, 12},
      {"word", 9, 0},     {"empty", 9, 9},       {"plus", 9, 5},        {"quoted", 9, 7},
      {"neghex", 9, (UINT)-16}, {"max", 9, 0xFFFFFFFFu}, {"space", 9, 1}, {"missing", -1, 0xFFFFFFFFu},
      {"missing", 0x7FFFFFFF, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntA("N", c.key, c.def, ini_.c_str()), c.expected) << c.key;
}

TEST_F(Profile, WritesKeepOtherLinesAndComments) {
  WriteFileBytes(ini_,
                 "; settings of the test\n"
                 "[First]\n"
                 "a = 1   ; note\n"
                 "\n"
                 "[Second]\n"
                 "; keep me\n"
                 "b=2\n"
                 "\n");
  // The key line is rewritten whole, with the caller's spelling "A=" lost to the file's "a", and
  // the note after the old value goes with it.
  EXPECT_TRUE(WritePrivateProfileStringA("first", "A", "one", ini_.c_str()));
  // A new key goes after the section's last line with text, ahead of the blank line that sets off
  // the next section.
  EXPECT_TRUE(WritePrivateProfileStringA("First", "new", "x y", ini_.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("Second", "c", "3", ini_.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("Third", "d", "4", ini_.c_str()));
  EXPECT_EQ(ReadFileBytes(ini_),
            "; settings of the test\n"
            "[First]\n"
            "a=one\n"
            "new=x y\n"
            "\n"
            "[Second]\n"
            "; keep me\n"
            "b=2\n"
            "c=3\n"
            "\n"
            "[Third]\n"
            "d=4\n");
  EXPECT_EQ(Get("third", "D"), "4");

  // A null value deletes the key's line; the comment above it stays.
  EXPECT_TRUE(WritePrivateProfileStringA("SECOND", "B", nullptr, ini_.c_str()));
  // A null key deletes the whole section, with the blank line after it. The comment at the top
  // comes before the first header, so it survives.
  EXPECT_TRUE(WritePrivateProfileStringA("first", nullptr, nullptr, ini_.c_str()));
  EXPECT_EQ(ReadFileBytes(ini_),
            "; settings of the test\n"
            "[Second]\n"
            "; keep me\n"
            "c=3\n"
            "\n"
            "[Third]\n"
            "d=4\n");
  // No temporary file is left behind.
  EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"test.ini"});
}

TEST_F(Profile, WritesFollowTheFileForm) {
  // CR LF files stay CR LF; a last line without its end gets one.
  WriteFileBytes(ini_, "[s]\r\nk=v\r\n[t]\r\nz=1");
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k2", "w", ini_.c_str()));
  // "z=1" ends the file without a line end; unless one is added first, the new key would run on as
  // "z=1y=2".
  EXPECT_TRUE(WritePrivateProfileStringA("t", "y", "2", ini_.c_str()));
  EXPECT_EQ(ReadFileBytes(ini_), "[s]\r\nk=v\r\nk2=w\r\n[t]\r\nz=1\r\ny=2\r\n");

  // A new file is made with its section; a value of a line break is refused.
  std::string fresh = dir_.file("fresh.ini");
  // An empty section name is valid and is written as "[]"; the key may hold blanks, colons and
  // dashes.
  EXPECT_TRUE(WritePrivateProfileStringA("", "InitInstance : - command line", "scene.k3d", fresh.c_str()));
  EXPECT_EQ(ReadFileBytes(fresh), "[]\nInitInstance : - command line=scene.k3d\n");
  char buf[32];
  GetPrivateProfileStringA("", "initinstance : - COMMAND LINE", "", buf, sizeof buf, fresh.c_str());
  EXPECT_STREQ(buf, "scene.k3d");
  // A line break inside a value would be read back as a second line of the file, so the call fails
  // before anything is written.
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "two\nlines", fresh.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A "]" in a section name or "=" in a key would end the name early when read back.
  EXPECT_FALSE(WritePrivateProfileStringA("s]x", "k", "v", fresh.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k=x", "v", fresh.c_str()));
  EXPECT_EQ(ReadFileBytes(fresh), "[]\nInitInstance : - command line=scene.k3d\n");
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", fresh.c_str()));
  // With all three null, Windows takes the call as a request to flush its cached copy; here it
  // succeeds with nothing to change.
  EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, fresh.c_str()));
}

TEST_F(Profile, NamesWithoutFolderLiveInTheConfigFolderWhateverTheirCase) {
  EXPECT_TRUE(WritePrivateProfileStringA("Debug", "Frame Creation", "Here", "Debug.Ini"));
  // The file keeps the spelling of the call that created it. Later calls must find it under other
  // spellings even on a file system that tells case apart, or a second file would appear here.
  EXPECT_EQ(FilesIn(config_.path()), std::vector<std::string>{"Debug.Ini"});
  char buf[16];
  GetPrivateProfileStringA("debug", "frame creation", "", buf, sizeof buf, "DEBUG.INI");
  EXPECT_STREQ(buf, "Here");
  // Writing through another spelling changes the same file.
  EXPECT_TRUE(WritePrivateProfileStringA("Debug", "x", "1", "debug.ini"));
  EXPECT_EQ(FilesIn(config_.path()), std::vector<std::string>{"Debug.Ini"});
  // Backslashes separate folders in full names.
  std::string withBackslash = dir_.path() + "\\other.ini";
  EXPECT_TRUE(WritePrivateProfileStringA("a", "b", "c", withBackslash.c_str()));
  EXPECT_EQ(ReadFileBytes(dir_.file("other.ini")), "[a]\nb=c\n");
  // The system profile is win.ini there.
  EXPECT_TRUE(WriteProfileStringA("FontSubstitutes", "Helv", "Arial"));
  EXPECT_EQ(GetProfileStringA("fontsubstitutes", "helv", "", buf, sizeof buf), 5u);
  EXPECT_EQ(ReadFileBytes(config_.file("win.ini")), "[FontSubstitutes]\nHelv=Arial\n");
}

TEST_F(Profile, SectionCalls) {
  WriteFileBytes(ini_, "[a]\n; c\n k1 = v1 \nbare\nk2=\"q\"\n\n[b]\nz=9\n");
  char buf[64];
  // Lines come back with the blanks around key and value removed and comments and empty lines left
  // out. Quotes stay, unlike in a single-value read. The 18 characters counted include each line's
  // own zero.
  DWORD n = GetPrivateProfileSectionA("A", buf, sizeof buf, ini_.c_str());
  EXPECT_EQ(List(buf, n), std::string("k1=v1\0bare\0k2=\"q\"\0\0", 19));
  // Size 9 leaves seven characters before the two closing zeros, cutting "bare" to "b".
  n = GetPrivateProfileSectionA("A", buf, 9, ini_.c_str());
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(std::string(buf, 9), std::string("k1=v1\0b\0\0", 9));

  // The literal's own final zero makes the second of the two that end the list. The new lines
  // replace the old ones, comment included, but the blank line before [b] stays.
  EXPECT_TRUE(WritePrivateProfileSectionA("a", "x=1\0y=2\0", ini_.c_str()));
  EXPECT_EQ(ReadFileBytes(ini_), "[a]\nx=1\ny=2\n\n[b]\nz=9\n");
  EXPECT_TRUE(WritePrivateProfileSectionA("c", "w=3\0", ini_.c_str()));
  EXPECT_EQ(Get("c", "w"), "3");
  EXPECT_TRUE(WritePrivateProfileSectionA("a", nullptr, ini_.c_str()));
  // The added section follows "z=9" directly; no blank line is put before it.
  EXPECT_EQ(ReadFileBytes(ini_), "[b]\nz=9\n[c]\nw=3\n");
}

TEST_F(Profile, StructsCarryAChecksum) {
  const BYTE record[5] = {0x01, 0xAB, 0x00, 0xFF, 0x10};
  ASSERT_TRUE(WritePrivateProfileStructA("s", "rec", record, sizeof record, ini_.c_str()));
  // Each byte is written as two hex digits, then the low byte of their sum: 01 + AB + 00 + FF + 10
  // is 1BB, so the checksum is BB.
  EXPECT_EQ(Get("s", "rec"), "01AB00FF10BB");
  BYTE back[5] = {};
  EXPECT_TRUE(GetPrivateProfileStructA("s", "rec", back, sizeof back, ini_.c_str()));
  EXPECT_EQ(memcmp(back, record, sizeof record), 0);
  BYTE wrongSize[4];
  // The stored record has five bytes, and a request for four is refused rather than filled in
  // part.
  EXPECT_FALSE(GetPrivateProfileStructA("s", "rec", wrongSize, sizeof wrongSize, ini_.c_str()));
  // One off in the checksum alone is enough to refuse the record; below, a "G" among the digits is
  // refused too.
  WritePrivateProfileStringA("s", "rec", "01AB00FF10BC", ini_.c_str());
  EXPECT_FALSE(GetPrivateProfileStructA("s", "rec", back, sizeof back, ini_.c_str()));
  WritePrivateProfileStringA("s", "rec", "01AB00FF1GBB", ini_.c_str());
  EXPECT_FALSE(GetPrivateProfileStructA("s", "rec", back, sizeof back, ini_.c_str()));
  EXPECT_FALSE(GetPrivateProfileStructA("s", "none", back, sizeof back, ini_.c_str()));
}

TEST_F(Profile, LongLinesAndLinkedFiles) {
  std::string big(100000, 'v');
  ASSERT_TRUE(WritePrivateProfileStringA("s", "big", big.c_str(), ini_.c_str()));
  // One byte more than the value, for the zero, so the full length can be returned uncut.
  std::vector<char> buf(big.size() + 1);
  EXPECT_EQ(GetPrivateProfileStringA("s", "big", "", buf.data(), (DWORD)buf.size(), ini_.c_str()), big.size());
  EXPECT_EQ(std::string(buf.data()), big);

  // Writing through a symbolic link changes the file it names.
  std::string target = dir_.file("real.ini"), link = dir_.file("link.ini");
  WriteFileBytes(target, "[s]\nk=1\n");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // The write must reach real.ini. Replacing the link's own name with a new file would leave the
  // target at k=1.
  EXPECT_TRUE(WritePrivateProfileStringA("s", "k", "2", link.c_str()));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not show that it is still a
  // link.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileBytes(target), "[s]\nk=2\n");
}
