/*
 * Exercises a registry that is kept in a text file, comparing the Reg* calls' status codes, sizes
 * and data with what the file holds. The fixture points KINRA3D_CONFIG at a scratch folder before
 * anything is loaded, so the tests share no keys. Within a test, RegistryReloadForTests drops the
 * state in memory, and what is read next must come from the file. Some tests write the file
 * directly, to play another process or to supply damaged lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/registry/regdamage.h"
#include "platform/registry/registry.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

namespace {

const char kSuiteKey[] = "SOFTWARE\\Halvo\\Sketra\\6.0";

// Every test has a registry of its own in a configuration folder of its own.
class Registry : public ::testing::Test {
 protected:
  // The members are constructed before SetUp runs, so the environment already names the new folder
  // when the old state is dropped.
  void SetUp() override { RegistryReloadForTests(); }
  // This runs before the members are destroyed, so no keys of this test stay in memory for the
  // next one.
  void TearDown() override { RegistryReloadForTests(); }
  // The name must match the one the registry uses inside the configuration folder, because tests
  // read and replace this file behind its back.
  std::string File() const { return config_.file("registry.txt"); }

  // A failure is recorded but does not stop the test, and the caller then gets whatever handle the
  // call left. The caller closes the key.
  HKEY Create(HKEY root, const char* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyA(root, path, &k), ERROR_SUCCESS) << path;
    return k;
  }
  // The closing zero is stored with the text, so "22" takes 3 bytes. The sizes expected in the
  // tests count it.
  void SetString(HKEY k, const char* name, const char* text) {
    EXPECT_EQ(RegSetValueExA(k, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1), ERROR_SUCCESS);
  }
  // The first query passes no buffer and learns the size, the second fetches the data. A failure
  // gives "<missing>", which keeps an absent value apart from an empty one. The closing zero of a
  // string is part of the result.
  std::string QueryBytes(HKEY k, const char* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExA(k, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return "<missing>";
    std::string out(size, '\0');
    EXPECT_EQ(RegQueryValueExA(k, name, nullptr, type, (BYTE*)out.data(), &size), ERROR_SUCCESS);
    return out.substr(0, size);
  }

  // The order of these two members matters: they are built as declared, and env_ takes its value
  // from config_'s path.
  ScratchDir config_;
  EnvGuard env_{"KINRA3D_CONFIG", config_.path().c_str()};
};

}  // namespace

TEST_F(Registry, ValuesOfEveryTypeSurviveTheFile) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  struct Case {
    const char* name;
    DWORD type;
    // The data is a std::string built with an explicit length wherever it contains zero bytes,
    // since a plain literal would end at the first one.
    std::string data;
  } cases[] = {
      {"ConfigDir", REG_SZ, std::string("/home/u/.config/kinra3d\0", 24)},
      {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9)},
      {"Count", REG_DWORD, std::string("\x2a\0\0\0", 4)},
      {"Blob", REG_BINARY, std::string("\0\n\r\"\\\xff[]%x", 10)},
      {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"Odd \"name\"\\with\nbreak", 0x12345, "raw"},
      {"Short", REG_DWORD, "\x01\x02"},
      {"", REG_SZ, std::string("default\0", 8)},
      {"Empty", REG_BINARY, ""},
  };
  // The data goes in with its exact size and type, so a REG_DWORD of 2 bytes and the unknown type
  // 0x12345 must come back unchanged.
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExA(k, c.name, 0, c.type, (const BYTE*)c.data.data(), (DWORD)c.data.size()), ERROR_SUCCESS)
        << c.name;
  RegCloseKey(k);

  // Read back from the file alone, through other spellings of the path.
  RegistryReloadForTests();
  // Key paths match without regard to case, and one trailing backslash is accepted.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\HALVO\\sketra\\6.0\\", 0, KEY_READ, &k), ERROR_SUCCESS);
  // The key exists, but there is no place to return its handle, and that alone makes the call
  // invalid.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\halvo", 0, nullptr, 0, KEY_READ, nullptr, nullptr,
                            &disposition),
            ERROR_INVALID_PARAMETER);
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(QueryBytes(k, c.name, &type), c.data) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  // A null name and an empty name both mean the key's default value, which was written above under
  // "".
  EXPECT_EQ(QueryBytes(k, nullptr), std::string("default\0", 8));
  EXPECT_EQ(QueryBytes(k, "CONFIGDIR"), cases[0].data);
  RegCloseKey(k);

  std::string text = ReadFileBytes(File());
  // The file keeps the spelling the key was created with, although it was opened since through
  // other casings.
  EXPECT_NE(text.find("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvo\\Sketra\\6.0]\n"), std::string::npos) << text;
  // The bytes 2a 00 00 00 are a little-endian 42, written as eight hex digits.
  EXPECT_NE(text.find("\n\"Count\"=dword:0000002a\n"), std::string::npos) << text;
  // The default value is written as @, the 1 is the number of REG_SZ, and the closing zero is
  // spelled out as \x00.
  EXPECT_NE(text.find("\n@=1:\"default\\x00\"\n"), std::string::npos) << text;
}

TEST_F(Registry, DataSizeProtocol) {
  HKEY k = Create(HKEY_CURRENT_USER, "Proto");
  SetString(k, "name", "abcdef");
  // The length 3 leaves out the closing zero, which sets up the last check of this test.
  ASSERT_EQ(RegSetValueExA(k, "bare", 0, REG_SZ, (const BYTE*)"xyz", 3), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(type, REG_SZ);
  char buf[16];
  struct Case {
    DWORD size;
    LSTATUS status;
    // The size afterwards is 7 in every row: it reports what the value needs whether or not it
    // fitted. With room for 6 the call fails with ERROR_MORE_DATA and still tells the caller to
    // come back with 7.
    DWORD sizeAfter;
  } cases[] = {{16, ERROR_SUCCESS, 7}, {7, ERROR_SUCCESS, 7}, {6, ERROR_MORE_DATA, 7}, {0, ERROR_MORE_DATA, 7}};
  for (const Case& c : cases) {
    size = c.size;
    EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, nullptr, (BYTE*)buf, &size), c.status) << c.size;
    EXPECT_EQ(size, c.sizeAfter) << c.size;
  }
  // A buffer without a size is refused because its capacity is unknown, while asking for the type
  // alone is fine.
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, nullptr, (BYTE*)buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(k, "name", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(k, "nothing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The key's default value is not set until written.
  EXPECT_EQ(RegQueryValueExA(k, "", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A string stored without its zero gets one when the buffer has room.
  memset(buf, 'X', sizeof buf);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "bare", nullptr, nullptr, (BYTE*)buf, &size), ERROR_SUCCESS);
  // The size stays at the 3 stored bytes. The zero that ends the string in buf is an addition it
  // does not count, and the X filling proves that the query wrote it.
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buf, "xyz");
  RegCloseKey(k);
}

TEST_F(Registry, DefaultValuesOfSubkeys) {
  // The lookup of the AVI handler: the default value of ".avi".
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_SZ, "avifile", 0), ERROR_SUCCESS);
  char buf[260];
  LONG size = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".AVI", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "avifile");
  // RegSetValueA was given a length of 0 and took the text's own length, so the value is 7 letters
  // and a zero.
  EXPECT_EQ(size, 8);
  // Four bytes cannot hold eight, and the failed call still puts the needed size into the
  // variable.
  size = 4;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".avi", buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8);
  size = 0;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".avi", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8);
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".none", buf, &size), ERROR_FILE_NOT_FOUND);
  // A key without a default value reads as "".
  HKEY k = Create(HKEY_CLASSES_ROOT, "avifile\\shell\\open\\command");
  RegCloseKey(k);
  size = sizeof buf;
  // The shell key came into being only as a step on the path created above, so it has no default
  // value. The empty string it reads as counts 1 byte for its zero.
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "avifile\\shell", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(size, 1);
  // The type is checked as well as the text: this call takes a string, so REG_DWORD is refused.
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, EnumerationOrderAndSizes) {
  HKEY k = Create(HKEY_CURRENT_USER, "Enum");
  // The last name differs from "Alpha" only in case, so "inner" is created below the existing key
  // and there are three direct subkeys, not four.
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA\\inner"}) RegCloseKey(Create(k, name));
  SetString(k, "zeta", "1");
  SetString(k, "Alpha", "22");
  SetString(k, "ZETA", "333");  // the same value, kept in its place and spelling
  char name[32];
  std::vector<std::string> keys;
  for (DWORD i = 0;; ++i) {
    // The size carries the capacity in and the name's length out, so it has to be set again for
    // every index.
    DWORD size = sizeof name;
    LSTATUS st = RegEnumKeyExA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (st == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(st, ERROR_SUCCESS);
    EXPECT_EQ(size, strlen(name));
    keys.push_back(name);
  }
  // Subkeys come back sorted and not in the order of creation, which was beta first. Values,
  // checked below, keep the order in which they were first set.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  // The capacity must include the closing zero: "beta" does not fit in 4 and fits in 5.
  EXPECT_EQ(RegEnumKeyA(k, 1, name, 4), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKeyA(k, 1, name, 5), ERROR_SUCCESS);
  EXPECT_STREQ(name, "beta");

  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name, type = 0, dataSize = 0;
    LSTATUS st = RegEnumValueA(k, i, name, &size, nullptr, &type, nullptr, &dataSize);
    if (st == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(st, ERROR_SUCCESS);
    values.push_back(std::string(name) + ":" + std::to_string(dataSize));
  }
  // Setting "ZETA" replaced the data of "zeta" without moving or renaming it. Its size is 4 for
  // "333" and the zero.
  EXPECT_EQ(values, (std::vector<std::string>{"zeta:4", "Alpha:3"}));
  DWORD nameSize = 4, dataSize = 1;
  BYTE data[8];
  EXPECT_EQ(RegEnumValueA(k, 0, name, &nameSize, nullptr, nullptr, data, &dataSize), ERROR_MORE_DATA);
  // Now the name fits with its zero, but the data does not. The call still fails, and it reports
  // the 4 bytes needed.
  nameSize = 5;
  EXPECT_EQ(RegEnumValueA(k, 0, name, &nameSize, nullptr, nullptr, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_EQ(dataSize, 4u);

  DWORD subKeys, maxSub, values2, maxName, maxData;
  ASSERT_EQ(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values2, &maxName, &maxData,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  // The longest names are counted without a closing zero, 5 for "Alpha" or "gamma", whereas the
  // largest data below includes it, 4 for "333".
  EXPECT_EQ(maxSub, 5u);
  EXPECT_EQ(values2, 2u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 4u);
  RegCloseKey(k);
}

TEST_F(Registry, DeletingKeysAndValues) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Del\\Parent");
  HKEY child = Create(parent, "Child");
  SetString(child, "v", "x");
  // A key with subkeys is not deleted along with them, so the child has to go first.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(parent, "Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(child, "none"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(child, "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(parent, "CHILD"), ERROR_SUCCESS);
  // A handle to the deleted key says so.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_SZ, (const BYTE*)"", 1), ERROR_KEY_DELETED);
  // A handle outlives its key: every use reports the deletion, but the handle must still be closed
  // and closing succeeds.
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(parent, "", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(parent);
  // An empty path names the root itself, which cannot be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  // The deletions reached the file.
  RegistryReloadForTests();
  HKEY k;
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Del\\Parent", &k), ERROR_FILE_NOT_FOUND);
  // Deleting a key leaves the keys above it in place, even when they become empty.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Del", &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

TEST_F(Registry, HandlesAndPathsAreChecked) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, kSuiteKey);
  SetString(k, "ConfigDir", "/cfg");
  RegCloseKey(k);
  HKEY readOnly;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(readOnly, "x", 0, REG_SZ, (const BYTE*)"", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(readOnly, "ConfigDir"), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(RegCreateKeyExA(readOnly, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(QueryBytes(readOnly, "ConfigDir"), std::string("/cfg\0", 5));
  HKEY again;
  // A null path opens the same key again under a handle of its own. Access rights belong to the
  // handle, so this one may write although the handle it was opened through may not.
  EXPECT_EQ(RegOpenKeyExA(readOnly, nullptr, 0, KEY_ALL_ACCESS, &again), ERROR_SUCCESS);
  EXPECT_NE(again, readOnly);
  EXPECT_EQ(RegSetValueExA(again, "x", 0, REG_SZ, (const BYTE*)"", 1), ERROR_SUCCESS);
  RegCloseKey(again);
  EXPECT_EQ(RegCloseKey(readOnly), ERROR_SUCCESS);
  // A closed handle is recognised as such, so closing it twice or querying through it gives an
  // error code.
  EXPECT_EQ(RegCloseKey(readOnly), ERROR_INVALID_HANDLE);
  DWORD size;
  EXPECT_EQ(RegQueryValueExA(readOnly, "ConfigDir", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  int local;
  // An address that did not come from the registry is rejected with the same status as a closed
  // handle.
  EXPECT_EQ(RegQueryValueExA((HKEY)&local, "ConfigDir", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  // Closing a predefined root succeeds and has no effect, as the opens and the flush below still
  // use it.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

  HKEY out;
  // A leading or doubled backslash leaves an empty name inside the path, unlike the single
  // trailing one that is accepted.
  for (const char* bad : {"\\SOFTWARE", "SOFTWARE\\\\Halvo"})
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, bad, 0, KEY_READ, &out), ERROR_BAD_PATHNAME) << bad;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, std::string(256, 'k').c_str(), 0, KEY_READ, &out),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  // The variable was not initialised, so the null must come from a failing open.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, VolatileKeysStayInMemory) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Session", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  SetString(k, "pid", "123");
  HKEY child;
  // A lasting key below a volatile one would have no parent in the file, so creating it is
  // refused.
  EXPECT_EQ(RegCreateKeyExA(k, "Lasting", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_CHILD_MUST_BE_VOLATILE);
  EXPECT_EQ(QueryBytes(k, "pid"), std::string("123\0", 4));
  RegCloseKey(k);
  EXPECT_EQ(ReadFileBytes(File()).find("Session"), std::string::npos);
  RegistryReloadForTests();
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Session", &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, FollowsTheFileWhenAnotherProcessRewritesIt) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, kSuiteKey);
  SetString(k, "ConfigDir", "/first");
  // Another instance rewrites the file; the open handle follows its path.
  WriteFileBytes(File(),
                 "KINRA3D REGISTRY 1\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvo\\Sketra\\6.0]\n"
                 "\"ConfigDir\"=1:\"/second\\x00\"\n"
                 "[HKEY_CURRENT_USER\\Other]\n"
                 "\"n\"=dword:00000007\n");
  // There is no reload in between: the query itself has to notice the changed file, and the handle
  // opened earlier finds its key again by path.
  EXPECT_EQ(QueryBytes(k, "ConfigDir"), std::string("/second\0", 8));
  // A change keeps what the other instance wrote.
  SetString(k, "Extra", "e");
  RegistryReloadForTests();
  HKEY other;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Other", &other), ERROR_SUCCESS);
  EXPECT_EQ(QueryBytes(other, "n"), std::string("\x07\0\0\0", 4));
  // The handle k was opened before both the rewrite and the reload, and it still leads to its key.
  EXPECT_EQ(QueryBytes(k, "Extra"), std::string("e\0", 2));
  RegCloseKey(other);
  RegCloseKey(k);
}

TEST_F(Registry, BadLinesAreDroppedAndAnUnreadableFileIsNeverOverwritten) {
  // Apart from "ok" and the last section, these lines fail in different ways: no header, a value
  // before any key, an unknown root, a bad escape, a missing quote, a bad type, a dword with 3
  // digits and a key name with a bad percent code. Values below a rejected key must be dropped
  // with it and not land in the previous key.
  WriteFileBytes(File(),
                 "garbage\n"
                 "\"orphan\"=1:\"no key yet\"\n"
                 "[HKEY_NOWHERE\\x]\n"
                 "\"lost\"=1:\"x\"\n"
                 "[HKEY_CURRENT_USER\\Good]\r\n"
                 "\"ok\"=3:\"\\x01\\x02\"\r\n"
                 "\"badescape\"=1:\"\\q\"\n"
                 "\"unterminated\"=1:\"abc\n"
                 "\"badtype\"=x:\"abc\"\n"
                 "\"dword\"=dword:123\n"
                 "[HKEY_CURRENT_USER\\Bad%zz]\n"
                 "\"lost2\"=1:\"x\"\n"
                 "[HKEY_CURRENT_USER\\Good\\Sub%5bX%5d]\n"
                 "@=1:\"d\"");
  HKEY k;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Good", &k), ERROR_SUCCESS);
  DWORD values = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  // Of the five values listed under Good only "ok" is well formed, and its \r\n line ends do not
  // harm it.
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(QueryBytes(k, "ok"), "\x01\x02");
  char name[16];
  EXPECT_EQ(RegEnumKeyA(k, 0, name, sizeof name), ERROR_SUCCESS);
  // Square brackets in a key name are stored as %5b and %5d, since a bare bracket also marks the
  // end of the section line.
  EXPECT_STREQ(name, "Sub[X]");
  RegCloseKey(k);
  HKEY root;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, nullptr, &root), ERROR_SUCCESS);
  // Index 1 is already past the end, so Good is the one key at the root and the key with the bad
  // percent code was not created.
  EXPECT_EQ(RegEnumKeyA(root, 1, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // The damaged file is kept aside as it was, once, and what was read of it
  // is the file now: a second read finds nothing damaged.
  const std::string damaged = ReadFileBytes(File() + ".damaged");
  EXPECT_EQ(damaged.rfind("garbage\n", 0), 0u);
  // Taking the path of the copy also clears it, so the damage is reported once and the second call
  // gives an empty string.
  EXPECT_EQ(RegTakeDamagedCopy(), File() + ".damaged");
  EXPECT_EQ(RegTakeDamagedCopy(), "");
  RegistryReloadForTests();
  HKEY again;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Good", &again), ERROR_SUCCESS);
  EXPECT_EQ(QueryBytes(again, "ok"), "\x01\x02");
  RegCloseKey(again);
  EXPECT_EQ(RegTakeDamagedCopy(), "");
  // The file now begins with the header line the damaged one lacked, so it was written anew from
  // the entries that could be read.
  EXPECT_EQ(ReadFileBytes(File()).rfind("KINRA3D REGISTRY 1\n", 0), 0u);

  // A registry file that cannot be read is left alone: changes are refused.
  std::string other = config_.file("other");
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  // The new folder takes effect without a reload, so the registry must notice that the variable
  // has changed.
  EnvGuard elsewhere("KINRA3D_CONFIG", other.c_str());
  // A directory in place of the file cannot be read as one whatever rights the user has, which
  // taking away permissions would not ensure for root.
  ASSERT_EQ(mkdir((other + "/registry.txt").c_str(), 0700), 0);
  HKEY made = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Try", &made), ERROR_CANTWRITE);
  RegCloseKey(made);
  struct stat st;
  ASSERT_EQ(stat((other + "/registry.txt").c_str(), &st), 0);
  // The path must still be a directory, which shows that the refused change did not put a new file
  // in its place.
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}
