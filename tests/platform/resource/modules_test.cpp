/*
 * Exercises the library loader and the resource lookups on real files in the project's own
 * resource format. Most tests build a small image with resfile::Build, write it to a scratch
 * folder, load it with LoadLibraryA and read it back through LoadStringA or the FindResourceA,
 * LoadResource, LockResource chain. Loaded modules are shared and counted within the process, so a
 * test frees what it loads. The scoped helpers put the environment and current folder back, since
 * both belong to the whole process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/winbase.h"
#include "platform/kernel/sysinfo.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "tests/support/testsupport.h"

namespace {

// Copies the characters without a terminator, so resource sizes equal text lengths.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Writes a small resource file holding text 1 = `marker` and bitmap 237.
void WriteSample(const std::string& path, const std::string& marker) {
  std::vector<uint8_t> image;
  // ASSERT_TRUE needs a function returning void, and on failure it leaves before a file is
  // written. The items list type, number, language and data; 6 and 2 are the Windows numbers of
  // RT_STRING and RT_BITMAP. Bitmap 238 is empty on purpose.
  ASSERT_TRUE(resfile::Build({{6, 1, 0, Bytes(marker)}, {2, 237, 0, Bytes("abc")}, {2, 238, 0, {}}}, &image, nullptr));
  testsupport::WriteFileBytes(path, std::string(image.begin(), image.end()));
}

// The buffer is filled with 'x' so that zeros already there cannot pass for a terminator written
// by LoadStringA. The size must lie between 1 and 512: with 0 nothing is written and strlen would
// find no end.
std::string Text(HMODULE module, UINT id, int size = 256) {
  char buf[512];
  std::memset(buf, 'x', sizeof buf);
  int n = LoadStringA(module, id, buf, size);
  EXPECT_EQ((size_t)n, std::strlen(buf));
  return buf;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. had_ keeps an unset variable apart from an empty one, so the destructor knows
    // whether to unset it.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive the object, as a literal does.
  const char* name_;
  bool had_;
  std::string old_;
};

class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir) {
    char buf[4096];
    // When the current folder cannot be read, the way back leads to the root.
    old_ = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // The negation uses up chdir's result, which a cast to void alone does not always do for
  // functions marked as must-use.
  ~ScopedCwd() { (void)!chdir(old_.c_str()); }

 private:
  std::string old_;
};

TEST(ResourceModules, LoadsTheBuiltResourceLibrary) {
  HMODULE h = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Text(h, 57344), "Halvo KINRA 3D");
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(ResourceModules, LoadStringCopiesAtMostSizeMinusOne) {
  HMODULE h = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(h, nullptr);
  struct Case {
    int size;
    const char* text;
  };
  // The text has 14 characters. Size 14 leaves room for 13 and the terminator, so the D is lost;
  // 15 is the first size that holds it whole.
  const Case cases[] = {{1, ""}, {2, "H"}, {5, "Halv"}, {14, "Halvo KINRA 3"}, {15, "Halvo KINRA 3D"}, {300, "Halvo KINRA 3D"}};
  for (const Case& c : cases) EXPECT_EQ(Text(h, 57344, c.size), c.text) << c.size;

  // A missing text leaves an empty buffer and answers 0.
  char buf[8] = "full";
  EXPECT_EQ(LoadStringA(h, 65535, buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  // The low 16 bits are 57344, a text that exists. The number must be refused as a whole and not
  // cut down to them.
  EXPECT_EQ(LoadStringA(h, 0x10000 + 57344, buf, sizeof buf), 0);
  // No buffer or no room: nothing is written.
  buf[0] = 'k';
  EXPECT_EQ(LoadStringA(h, 57344, nullptr, 10), 0);
  EXPECT_EQ(LoadStringA(h, 57344, buf, 0), 0);
  EXPECT_EQ(buf[0], 'k');
  FreeLibrary(h);
}

TEST(ResourceModules, ProgramModuleHoldsTheBuiltInTable) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(Text(self, 5010), "K3DIntl.dll");
  // A null module means the program itself, as in Windows.
  EXPECT_EQ(Text(nullptr, 5010), "K3DIntl.dll");
  // The built-in table does not hold the library's texts.
  EXPECT_EQ(Text(self, 57344), "");
  // It is never freed.
  EXPECT_TRUE(FreeLibrary(self));
  EXPECT_EQ(Text(self, 5010), "K3DIntl.dll");
  // An invalid image does not replace it.
  const uint8_t junk[20] = {'K', 'R', 'E', 'S'};
  // The junk starts with the right four letters but has zeros after them, so a check of the magic
  // alone would let it through.
  EXPECT_FALSE(ResRegisterProgramResources(junk, sizeof junk));
  EXPECT_EQ(Text(self, 5010), "K3DIntl.dll");
}

TEST(ResourceModules, LoadingTwiceSharesOneReferenceCountedModule) {
  testsupport::ScratchDir dir;
  WriteSample(dir.file("one.dll"), "one");
  HMODULE a = LoadLibraryA(dir.file("one.dll").c_str());
  ASSERT_NE(a, nullptr);
  // Another spelling of the path and a different load call still lead to the same module, and this
  // adds the second reference.
  HMODULE b = LoadLibraryExA(dir.file("./one.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(a, b);
  // Lookups ignore case, accept a missing extension and also take a full path. They add no
  // reference: two frees below are enough to unload the module.
  EXPECT_EQ(GetModuleHandleA("ONE.DLL"), a);
  EXPECT_EQ(GetModuleHandleA("one"), a);
  EXPECT_EQ(GetModuleHandleA(dir.file("one.dll").c_str()), a);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(Text(b, 1), "one");  // still loaded by the second reference
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(GetModuleHandleA("one.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
  // The handle is stale by now, and freeing it again must fail without disturbing anything else.
  EXPECT_FALSE(FreeLibrary(b));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(ResourceModules, ModuleFileNamesAreTheLoadedFiles) {
  testsupport::ScratchDir dir;
  WriteSample(dir.file("named.dll"), "n");
  HMODULE h = LoadLibraryA((dir.path() + "/./named.dll").c_str());
  ASSERT_NE(h, nullptr);
  char real[4096];
  // The name reported is the resolved path, so the "/./" used for loading is gone, and so are
  // links on the way to the scratch folder.
  ASSERT_NE(realpath(dir.file("named.dll").c_str(), real), nullptr);
  char buf[4096];
  EXPECT_EQ(GetModuleFileNameA(h, buf, sizeof buf), std::strlen(real));
  EXPECT_STREQ(buf, real);
  // Cut to size - 1 characters when it does not fit.
  EXPECT_EQ(GetModuleFileNameA(h, buf, 5), 5u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // A size of 5 holds four characters and the terminator, although the call answers 5.
  EXPECT_EQ(std::string(buf), std::string(real, 4));
  // The program's own module is the executable.
  char exe[4096];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
  EXPECT_GT(GetModuleFileNameA(GetModuleHandleA(nullptr), buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, exe);
  FreeLibrary(h);
  // An unloaded module's handle no longer gives a name.
  EXPECT_EQ(GetModuleFileNameA(h, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST(ResourceModules, BareNamesSearchResDirBeforeTheCurrentFolder) {
  testsupport::ScratchDir resdir, cwd;
  WriteSample(resdir.file("pick.dll"), "from resdir");
  WriteSample(cwd.file("pick.dll"), "from cwd");
  WriteSample(cwd.file("only.dll"), "only in cwd");
  ScopedEnv env("KINRA3D_RESDIR", resdir.path());
  // Declared after the folders, so it is destroyed first and the process has left cwd before that
  // folder's object goes.
  ScopedCwd here(cwd.path());

  HMODULE h = LoadLibraryA("pick");  // ".dll" is added
  ASSERT_NE(h, nullptr);
  // Both folders hold pick.dll, and the marker text tells which one was loaded.
  EXPECT_EQ(Text(h, 1), "from resdir");
  HMODULE o = LoadLibraryA("only.dll");
  ASSERT_NE(o, nullptr);
  // The resource folder lacks this file, so the search goes on to the current one.
  EXPECT_EQ(Text(o, 1), "only in cwd");
  FreeLibrary(h);
  FreeLibrary(o);

  EXPECT_EQ(LoadLibraryA("absent.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST(ResourceModules, RefusesFilesThatAreNotResourceFiles) {
  testsupport::ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<uint8_t> good;
  ASSERT_TRUE(resfile::Build({{6, 1, 0, Bytes("text")}}, &good, nullptr));
  // One byte short: the header and directory are intact, but the size stored in the header no
  // longer matches the file.
  std::string cut(good.begin(), good.end() - 1);
  const Case cases[] = {{"empty.dll", ""}, {"text.dll", "MZ this is not ours"}, {"cut.dll", cut}};
  for (const Case& c : cases) {
    testsupport::WriteFileBytes(dir.file(c.name), c.bytes);
    EXPECT_EQ(LoadLibraryA(dir.file(c.name).c_str()), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT) << c.name;
  }
  // A folder of the module's name is not a module.
  EXPECT_EQ(LoadLibraryA(dir.path().c_str()), nullptr);
  // The second argument is reserved and must be null. It is checked before the file search, or the
  // missing x.dll would give a different error.
  EXPECT_EQ(LoadLibraryExA("x.dll", (HANDLE)1, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(ResourceModules, FindsLoadsAndSizesTypedResources) {
  testsupport::ScratchDir dir;
  WriteSample(dir.file("typed.dll"), "t");
  HMODULE h = LoadLibraryA(dir.file("typed.dll").c_str());
  ASSERT_NE(h, nullptr);

  // A number can be passed as a small value in the pointer or spelled out after '#'; both must
  // find the same bitmap.
  for (LPCSTR name : std::initializer_list<LPCSTR>{MAKEINTRESOURCEA(237), "#237"}) {
    HRSRC r = FindResourceA(h, name, RT_BITMAP);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(h, r), 3u);
    const char* data = (const char*)LockResource(LoadResource(h, r));
    ASSERT_NE(data, nullptr);
    // Resource data has no terminator, so the length is given.
    EXPECT_EQ(std::string(data, 3), "abc");
  }
  // "#2" spells the type RT_BITMAP. An empty resource is still found, and its size of 0 is not an
  // error here.
  HRSRC empty = FindResourceA(h, MAKEINTRESOURCEA(238), "#2");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SizeofResource(h, empty), 0u);

  EXPECT_EQ(FindResourceA(h, MAKEINTRESOURCEA(239), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(h, MAKEINTRESOURCEA(237), RT_MENU), nullptr);
  // The error tells a missing type from a missing name: this file has bitmaps but no menu at all.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(FindResourceA(h, "NAMED", RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(h, "#12x", RT_BITMAP), nullptr);
  // 70000 does not fit in 16 bits. Cut down, it would become 4464 and could hit an unrelated
  // resource.
  EXPECT_EQ(FindResourceA(h, "#70000", RT_BITMAP), nullptr);

  // A resource handle of another module, or a made-up one, is refused.
  HRSRC r = FindResourceA(h, MAKEINTRESOURCEA(237), RT_BITMAP);
  HRSRC ownText = FindResourceA(nullptr, MAKEINTRESOURCEA(5010), RT_STRING);
  ASSERT_NE(ownText, nullptr);
  EXPECT_EQ(SizeofResource(h, ownText), 0u);
  EXPECT_EQ(LoadResource(h, ownText), nullptr);
  // One byte past a real handle: it has to match an entry exactly, not just point into the table.
  EXPECT_EQ(SizeofResource(h, (HRSRC)((char*)r + 1)), 0u);
  EXPECT_EQ(LoadResource(h, nullptr), nullptr);
  FreeLibrary(h);
}

// A named bitmap is found by its name in any case, beside a numbered one
// whose number equals its place among the names.
TEST(ResourceModules, FindsNamedResources) {
  testsupport::ScratchDir dir;
  std::vector<uint8_t> image;
  // Named items are given number 0 and get their place among the names instead, so Other ends up
  // with 1, the number of the real bitmap 1. Looking up 1 must still give "one".
  ASSERT_TRUE(resfile::Build({{2, 0, 0, Bytes("named"), "FaceU"}, {2, 0, 0, Bytes("other"), "Other"},
                              {2, 1, 0, Bytes("one")}},
                             &image, nullptr));
  testsupport::WriteFileBytes(dir.file("named.dll"), std::string(image.begin(), image.end()));
  HMODULE h = LoadLibraryA(dir.file("named.dll").c_str());
  ASSERT_NE(h, nullptr);
  const struct {
    LPCSTR name;
    const char* data;
  } cases[] = {{"FaceU", "named"}, {"FACEU", "named"}, {"faceu", "named"}, {"other", "other"},
               {MAKEINTRESOURCEA(1), "one"}, {"#1", "one"}};
  for (const auto& c : cases) {
    HRSRC r = FindResourceA(h, c.name, RT_BITMAP);
    ASSERT_NE(r, nullptr);
    const char* data = (const char*)LockResource(LoadResource(h, r));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, SizeofResource(h, r)), c.data);
  }
  // The whole name has to match; a leading part of it is not enough.
  EXPECT_EQ(FindResourceA(h, "Face", RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(h, "FaceU", RT_MENU), nullptr);
  // The named ones' places are not numbers: "#0" is no resource.
  EXPECT_EQ(FindResourceA(h, "#0", RT_BITMAP), nullptr);
  FreeLibrary(h);
}

}  // namespace
