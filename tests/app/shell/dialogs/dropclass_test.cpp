// The kinds of dropped files: the extension decides first (DXF, scene, a
// picture the import filters read, a movie), then the library chunks in
// the file; pictures and movies leave their folder in the profile.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/dropclass.h"
#include "app/shell/shellprofile.h"
#include "platform/registry/registry.h"
#include "scene/bridge.h"
#include "suite/runtime/config.h"
#include "tests/app/shell/dialogs/dlgfixture.h"

namespace dlgtest {
namespace {

// The import filters' patterns the bridge reads at its start.
std::string gPatterns;

class DropClassTest : public ShellDialogTest {
 protected:
  void SetUp() override {
    ShellDialogTest::SetUp();
    if (HasFatalFailure()) return;
    CfgResetForTests();
    CfgEnsureDefaults();
    BrgBridge().Shutdown();
    gBrgFilterHooks = BrgFilterHooks{};
    AppProfileWrite("BackDrop", "DefDir", nullptr);
  }
  void TearDown() override {
    BrgBridge().Shutdown();
    gBrgFilterHooks = BrgFilterHooks{};
    ShellDialogTest::TearDown();
  }

  // Starts the bridge with one filter whose pattern field is `patterns`
  // (empty: no filter manager, so no patterns at all).
  void StartBridge(const std::string& patterns) {
    BrgBridge().Shutdown();
    if (patterns.empty()) return;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    gPatterns = patterns;
    gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
    gBrgFilterHooks.dialogList = [](uint32_t, char* list, size_t size) {
      std::string all = std::string("All", 4) + std::string("*.*", 4) + std::string("Pictures", 9) + gPatterns;
      all.push_back('\0');
      all.push_back('\0');
      if (all.size() > size) return 0;
      std::memcpy(list, all.data(), all.size());
      return 1;
    };
    ASSERT_EQ(BrgBridge().Init(), 1);
    ASSERT_GT(BrgBridge().PatternCount(), 0);
  }

  std::string Folder() { return AppProfileRead("BackDrop", "DefDir", "(none)"); }
};

struct Case {
  const char* name;       // relative to the scratch folder
  const char* content;    // null: no file; "" a file with no chunks; else the chunk tags, blank-separated
  const char* patterns;   // the import filters' patterns ("" none)
  int32_t kind;
  bool storesFolder;
};

std::vector<std::string> Tags(const char* content) {
  std::vector<std::string> out;
  for (const char* p = content; *p;) {
    out.emplace_back(p, 4);
    p += 4;
    while (*p == ' ') ++p;
  }
  return out;
}

TEST_F(DropClassTest, KindsByExtensionAndChunks) {
  const Case cases[] = {
      // Decided by the name alone (the files do not exist).
      {"x.k3d", nullptr, "*.BMP", kDropScene, false},
      {"x.DXF", nullptr, "", kDropDxf, false},
      {"x.avi", nullptr, "", kDropMovie, true},
      {"x.bmp", nullptr, "*.BMP;*.TIF", kDropPicture, true},
      // The pattern comparison is exact: a lower-case pattern does not match.
      {"y.bmp", "", "*.bmp", kDropUnknown, false},
      // No filters: the picture is probed and has no chunks.
      {"z.bmp", "", "", kDropUnknown, false},
      // A filter that reads AVI files takes movies as pictures.
      {"m.avi", nullptr, "*.AVI", kDropPicture, true},
      // Other extensions are probed, in the order SCNE, CAMR, PROP, LGHT.
      {"scene.dat", "SCNE", "", kDropScene, false},
      {"cam.lib", "CAMR", "", kDropCamera, false},
      {"prop.lib", "LGHT PROP", "", kDropProp, false},
      {"light.lib", "LGHT", "", kDropLight, false},
      {"both.lib", "LGHT SCNE", "", kDropScene, false},
      {"plain.txt", "", "", kDropUnknown, false},
      {"missing.txt", nullptr, "", kDropUnknown, false},
      // No '.' at all: nothing is opened.
      {"scenefile", "SCNE", "", kDropUnknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBridge(c.patterns);
    AppProfileWrite("BackDrop", "DefDir", nullptr);
    const std::string path = dir_.file(c.name);
    if (c.content) testsupport::WriteFileBytes(path, *c.content ? RiffWithChunks(Tags(c.content)) : "plain text");
    EXPECT_EQ(AppClassifyDroppedFile(path.c_str()), c.kind);
    EXPECT_EQ(Folder(), c.storesFolder ? dir_.path() : std::string("(none)"));
  }
}

// A '.' only in a folder name makes the rest of the path the extension,
// upper-cased, and the file is then probed.
TEST_F(DropClassTest, DotInAFolderNameTakesTheRestAsExtension) {
  ASSERT_EQ(mkdir(dir_.file("a.b").c_str(), 0700), 0);
  const std::string path = dir_.file("a.b/c");
  testsupport::WriteFileBytes(path, RiffWithChunks({"LGHT"}));
  StartBridge("*.TIF");
  EXPECT_EQ(AppClassifyDroppedFile(path.c_str()), kDropLight);
  // Named as a pattern, that extension is a picture's.
  StartBridge("*.B/C");
  EXPECT_EQ(AppClassifyDroppedFile(path.c_str()), kDropPicture);
  EXPECT_EQ(Folder(), dir_.file("a.b"));
}

// A backslash separates the folder as a slash does.
TEST_F(DropClassTest, BackslashCutsTheFolder) {
  EXPECT_EQ(AppClassifyDroppedFile("\\\\server\\share\\clip.AVI"), kDropMovie);
  EXPECT_EQ(Folder(), "\\\\server\\share");
  EXPECT_EQ(AppClassifyDroppedFile(nullptr), kDropUnknown);
}

}  // namespace
}  // namespace dlgtest
