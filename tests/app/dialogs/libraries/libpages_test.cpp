// The library pages' files: paths built with bounds, the folders from the
// profile, the item list, apply, the file name check, the candidates and
// writing an item file.
#include "app/dialogs/libpages.h"

#include <algorithm>
#include <sys/stat.h>

#include <cstring>

#include "app/dialogs/libadd.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/module.h"
#include "platform/mmio/mmio.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "scene/chunkstore.h"
#include "scene/libitem.h"
#include "scene/moviefile.h"
#include "suite/runtime/config.h"
#include "tests/app/dialogs/libraries/libscene.h"

namespace {

constexpr FOURCC kCamr = mmioFOURCC('C', 'A', 'M', 'R');

// Reads the entries in the order the list box holds them, which is sorted for list_. LB_GETTEXT
// takes no buffer size, so the buffer must be longer than the longest entry.
std::vector<std::string> Entries(HWND list) {
  std::vector<std::string> out;
  char text[300];
  for (int i = 0; i < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
    SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
    out.push_back(text);
  }
  return out;
}

// The texts of the message boxes shown since the last clear, oldest first, so a test can compare
// both which boxes came up and their order.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> out;
  for (const auto& box : HeadlessMessageBoxes()) out.push_back(box.text);
  return out;
}

// Loads the expected text from the same resource module the code under test uses, so the fixture
// must have set it. An unknown id gives an empty string.
std::string Text(int id) {
  char text[512] = "";
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// The scripted render: a small movie into the path, and the error class
// asked for.
int32_t gRenderClass = kMovErrNone;
// What the scripted render returns. It is separate from the error class because either of them
// alone must make an add fail.
int32_t gRenderStatus = 0;
int gRenders = 0;
std::string gRenderedInto;
// Stands in for the movie renderer. It writes the file even when it is told to fail, so the
// failure tests can prove that the temporary file is removed. The class goes out through the
// global MovErrorClass and the status through the return value.
int32_t ScriptedRender(const char* path) {
  ++gRenders;
  gRenderedInto = path;
  testsupport::WriteFileBytes(path, AviBytes());
  MovErrorClass = gRenderClass;
  return gRenderStatus;
}

// Gives the file tests a sorted list box, an empty library folder and the scripted render, with
// its results set back to success and its counter to zero.
class LibFilesTest : public LibSceneTest {
 protected:
  void SetUp() override {
    LibSceneTest::SetUp();
    gRenderClass = kMovErrNone;
    gRenderStatus = 0;
    gRenders = 0;
    gLibAddHooks = LibAddHooks{};
    gLibAddHooks.renderMovie = ScriptedRender;
    // A WS_CHILD window needs a parent, so a bare popup is made in place for it. LBS_SORT is what
    // lets the tests expect names in alphabetical order.
    list_ = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_SORT | LBS_HASSTRINGS, 0, 0, 100, 100,
                            CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
                            nullptr, nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
    lib_ = dir_.file("lib");
    ASSERT_EQ(mkdir(lib_.c_str(), 0700), 0);
  }
  void TearDown() override {
    gLibAddHooks = LibAddHooks{};
    LibSceneTest::TearDown();
  }
  HWND list_ = nullptr;
  std::string lib_;
};

TEST(LibPathTest, JoinPutsOneSeparatorAndRefusesLongPaths) {
  // The longest path accepted has 259 characters: 251 for the folder, 1 separator, 3 for "nam" and
  // 4 for ".CAM". One more letter in the name makes 260 and is refused.
  struct Case {
    std::string folder, name, ext, expected;  // expected empty: refused
  } cases[] = {
      {"/pics", "a", ".CAM", "/pics/a.CAM"},
      {"/pics/", "a", ".CAM", "/pics/a.CAM"},
      {"C:\\lib\\", "a.b", "", "C:\\lib\\a.b"},
      {"/" + std::string(250, 'f'), "nam", ".CAM", "/" + std::string(250, 'f') + "/nam.CAM"},  // 259
      {"/" + std::string(250, 'f'), "name", ".CAM", ""},                                       // 260
      {std::string(300, 'f'), "a", ".CAM", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.substr(0, 20) + c.name);
    // Starts with a text, so the refused cases also show that the buffer is emptied and not left
    // as it was.
    char out[kLibMaxPath + 1] = "x";
    EXPECT_EQ(LibJoinPath(out, c.folder.c_str(), c.name.c_str(), c.ext.c_str()), !c.expected.empty());
    EXPECT_EQ(std::string(out), c.expected);
  }
}

TEST_F(LibFilesTest, FolderComesFromTheProductFolderOrTheProfileWithinBounds) {
  // The profile's folder and extension win over the product folder's defaults, and a trailing
  // separator is dropped: "/mine/" gives "/mine". A folder or extension too long for its buffer is
  // ignored as a whole, not cut, and the default is used.
  struct Case {
    const char* product;  // [Config] KINRA3DDir
    std::string defDir, defExt;
    std::string folder, ext;
  } cases[] = {
      {"/prod", "", "", "/prod/CAMERAS", ".CAM"},
      {"/prod/", "", "", "/prod/CAMERAS", ".CAM"},
      {"/prod", "/mine/", ".CM2", "/mine", ".CM2"},
      {"/prod", "/" + std::string(300, 'd'), ".TOOLONGEXTEN", "/prod/CAMERAS", ".CAM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + " " + c.defDir.substr(0, 10));
    char ini[260] = "";
    ASSERT_GT(CfgGetAppIniPath(ini, sizeof ini), 0);
    WritePrivateProfileStringA("Config", "KINRA3DDir", c.product, ini);
    // A null value deletes the key, so nothing set by an earlier case is left for this one.
    WriteProfileStringA("Cameras", "DefDir", c.defDir.empty() ? nullptr : c.defDir.c_str());
    WriteProfileStringA("Cameras", "DefExt", c.defExt.empty() ? nullptr : c.defExt.c_str());
    char folder[kLibMaxPath + 1], ext[kLibMaxExt + 1];
    LibReadFolderAndExt(kLibCameraKind, folder, ext);
    EXPECT_EQ(std::string(folder), c.folder);
    EXPECT_EQ(std::string(ext), c.ext);
  }
}

// The default folder is made the first time a page asks for it, inside an
// existing product folder; a folder the user chose is read, never made.
TEST_F(LibFilesTest, TheDefaultFolderIsMadeOnFirstUseAndAChosenOneIsNot) {
  const std::string product = dir_.file("product");
  ASSERT_EQ(mkdir(product.c_str(), 0700), 0);
  char ini[260] = "";
  ASSERT_GT(CfgGetAppIniPath(ini, sizeof ini), 0);
  WritePrivateProfileStringA("Config", "KINRA3DDir", product.c_str(), ini);
  // The second row repeats the first on purpose: by then the folder exists, and finding it there
  // must not count as a failure.
  struct Case {
    const char* section;
    const char* sub;
    std::string defDir;  // empty: none in the profile
    std::string folder;
    bool made;
  } cases[] = {
      {"BackDrop", "BACKDROP", "", product + "/BACKDROP", true},
      {"BackDrop", "BACKDROP", "", product + "/BACKDROP", true},  // there already: fine
      {"Sky", "SKIES", dir_.file("mine"), dir_.file("mine"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sub) + " " + c.defDir);
    WriteProfileStringA(c.section, "DefDir", c.defDir.empty() ? nullptr : c.defDir.c_str());
    // Asking for the folder is what makes it, so this call has to come before the stat. In the
    // last case the path is still returned although nothing exists there.
    EXPECT_EQ(LibPageFolder(c.section, c.sub), c.folder);
    struct stat st{};
    EXPECT_EQ(stat(c.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode), c.made);
  }
  // The camera page's folder comes the same way.
  WriteProfileStringA("Cameras", "DefDir", nullptr);
  char folder[kLibMaxPath + 1], ext[kLibMaxExt + 1];
  // This reader makes the default folder as well, as the stat below shows.
  LibReadFolderAndExt(kLibCameraKind, folder, ext);
  EXPECT_EQ(std::string(folder), product + "/CAMERAS");
  struct stat st{};
  EXPECT_EQ(stat(folder, &st), 0);
}

TEST_F(LibFilesTest, ListHoldsOnlyFilesWithTheTagsChunkCutAtTheLastDot) {
  // Two files qualify. "without.CAM" has the right extension but another chunk, and "other.LIT"
  // has the right chunk but another extension.
  testsupport::WriteFileBytes(lib_ + "/with.CAM", AviBytes("CAMR", "item"));
  testsupport::WriteFileBytes(lib_ + "/a.b.CAM", AviBytes("CAMR", "item"));
  testsupport::WriteFileBytes(lib_ + "/without.CAM", AviBytes("LGHT", "item"));
  testsupport::WriteFileBytes(lib_ + "/other.LIT", AviBytes("CAMR", "item"));
  // The result only tells whether anything was listed: it is 1 here for two entries.
  EXPECT_EQ(LibListItemFiles(list_, lib_.c_str(), ".CAM", kCamr), 1);
  EXPECT_EQ(Entries(list_), (std::vector<std::string>{"a.b", "with"}));
  // Filling the list also selects its first entry.
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 0);

  const std::string empty = dir_.file("empty");
  ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
  EXPECT_EQ(LibListItemFiles(list_, empty.c_str(), ".CAM", kCamr), 0);
  // Each call replaces the contents, so "a.b" and "with" from the call above are gone.
  EXPECT_TRUE(Entries(list_).empty());
  // A folder that does not exist gives the same answer as an empty one.
  EXPECT_EQ(LibListItemFiles(list_, dir_.file("missing").c_str(), ".CAM", kCamr), 0);
}

TEST(LibNameTest, CheckRefusesEmptyAndForbiddenCharactersAndReplacesThem) {
  EXPECT_EQ(LibCheckFileName(const_cast<char*>(""), 0), 0);
  // Puts each forbidden character in the middle of a name. With 0 as the second argument the name
  // is only checked, so the character must still be there afterwards.
  for (char bad : std::string("\\/*?\"><|")) {
    char text[] = "ab?c";
    text[2] = bad;
    EXPECT_EQ(LibCheckFileName(text, 0), 0) << bad;
    EXPECT_EQ(text[2], bad);
  }
  char fine[] = "Key Fill.2";
  EXPECT_EQ(LibCheckFileName(fine, 1), 1);
  char slash[] = "Key/Fill|x";
  // With 1 the forbidden characters become blanks in the caller's buffer, but the answer is still
  // 0: the name was changed, and the caller has to treat it as refused this time.
  EXPECT_EQ(LibCheckFileName(slash, 1), 0);
  EXPECT_STREQ(slash, "Key Fill x");
}

TEST(LibNameTest, ErrorClassesHaveTheirTexts) {
  // Classes 1 to 4 have texts of their own; 0 and the unknown 7 both fall back to 61608.
  const std::pair<int32_t, int> cases[] = {{1, 61610}, {2, 61609}, {3, 61605}, {4, 61606}, {0, 61608}, {7, 61608}};
  for (auto [cls, text] : cases) EXPECT_EQ(LibRenderErrorText(cls), text) << cls;
}

TEST_F(LibFilesTest, CandidatesLookAtTheirOwnSubtreeOnly) {
  SceneObject* withCamera = AddObject(kObjLight, "Spot");
  AddObject(kObjCamera, "Eye", withCamera);
  SceneObject* beforeMesh = AddObject(kObjLight, "Lamp");
  SceneObject* mesh = AddObject(kObjMesh, "Mesh");
  SceneObject* group = AddObject(kObjExtrude, "Group");
  AddObject(kObjMesh, "Inner", group);
  SceneObject* lathe = AddObject(kObjLathe, "Vase");
  // A camera below the light rules it out, while the lamp stays a candidate although a mesh
  // follows it as a sibling. In the same way the extruded group is refused as a prop because of
  // the mesh inside it, and the lathe with nothing below it is accepted.
  EXPECT_FALSE(LibIsCandidate(kLibLightKind, withCamera));
  EXPECT_TRUE(LibIsCandidate(kLibLightKind, beforeMesh));
  EXPECT_FALSE(LibIsCandidate(kLibLightKind, mesh));
  EXPECT_FALSE(LibIsCandidate(kLibPropKind, group));
  EXPECT_TRUE(LibIsCandidate(kLibPropKind, lathe));
  EXPECT_FALSE(LibIsCandidate(kLibPropKind, beforeMesh));
}

// Written, listed and applied back into another scene, for a light and a
// prop; the temporary file is gone and the movie was rendered into it.
TEST_F(LibFilesTest, WrittenItemIsListedAndAppliesBack) {
  struct Case {
    const LibPageKind* kind;
    int type;
    const char* object;
  } cases[] = {{&kLibLightKind, kObjLight, "Lamp"}, {&kLibPropKind, kObjCube, "Box"}};
  AddObject(kObjLight, "Lamp");
  AddObject(kObjCube, "Box");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    // The page is built without a window; it is passed along for its m_idle flag, which has to be
    // 1 again after the write.
    CLibPage page(*c.kind, nullptr);
    // The object's name serves twice, as the file name and as the object to look for in the scene.
    ASSERT_EQ(LibWriteItemFile(nullptr, &page, lib_.c_str(), c.object, c.kind->defaultExt, c.object), 1);
    EXPECT_EQ(page.m_idle, 1);
    // The movie must not be rendered over the item's own path, or a failure halfway would destroy
    // an existing item.
    EXPECT_NE(gRenderedInto, lib_ + "/" + c.object + c.kind->defaultExt);
    EXPECT_EQ(GetFileAttributesA(gRenderedInto.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(LibListItemFiles(list_, lib_.c_str(), c.kind->defaultExt, c.kind->tag), 1);
    EXPECT_EQ(Entries(list_), std::vector<std::string>{c.object});
  }
  OpenSecondScene();
  for (const Case& c : cases) {
    // The new scene must start without the object, so that the count of 1 after the apply can only
    // come from the file.
    EXPECT_EQ(CountNamed(c.type, c.object), 0);
    // Applying answers 0 for success, unlike LibWriteItemFile, which answers 1.
    EXPECT_EQ(LibApplyItem(nullptr, lib_.c_str(), c.object, c.kind->defaultExt, c.kind->tag, c.kind->kind), 0);
    EXPECT_EQ(CountNamed(c.type, c.object), 1) << c.object;
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

// The first item of a new configuration: the library's folder is not
// there yet, and the add makes it (with the folders above it).
TEST_F(LibFilesTest, AddMakesTheLibrarysFolder) {
  AddObject(kObjCube, "Box");
  // Both "new" and "Props" are missing below lib_, so making just the last folder would not be
  // enough.
  const std::string folder = lib_ + "/new/Props";
  CLibPage page(kLibPropKind, nullptr);
  ASSERT_EQ(LibWriteItemFile(nullptr, &page, folder.c_str(), "Box", kLibPropKind.defaultExt, "Box"), 1);
  const std::string item = folder + "/Box" + kLibPropKind.defaultExt;
  EXPECT_TRUE(AviHasChunk(item.c_str(), kLibPropKind.tag));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(LibFilesTest, ApplyShowsTheReadFailureForMissingChunkBadItemAndLongPath) {
  testsupport::WriteFileBytes(lib_ + "/nochunk.LIT", AviBytes("CAMR", "x"));
  testsupport::WriteFileBytes(lib_ + "/bad.LIT", AviBytes("LGHT", "not an item"));
  // The name alone has 260 characters, more than a whole path may have, so this entry already
  // fails when the path is joined.
  const std::string longName(260, 'n');
  for (const std::string& entry : {std::string("nochunk"), std::string("bad"), longName}) {
    HeadlessClearMessageBoxes();
    // All three causes end in the same single box, and the non-zero result tells the caller that
    // nothing was applied.
    EXPECT_NE(LibApplyItem(nullptr, lib_.c_str(), entry.c_str(), ".LIT", kLibLightKind.tag, kLibLight), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_LIB_READ_FAILED)}) << entry.substr(0, 10);
  }
  // Busy: nothing at all.
  HeadlessClearMessageBoxes();
  TbSetModeFlags(4, 1);
  // The busy answer is -1 and comes without a box, even though this same item showed the failure
  // box above.
  EXPECT_EQ(LibApplyItem(nullptr, lib_.c_str(), "bad", ".LIT", kLibLightKind.tag, kLibLight), -1);
  // The mode flag is global, so it is switched off before the checks and cannot keep later tests
  // from applying items.
  TbSetModeFlags(4, 0);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(LibFilesTest, ExistingItemIsAskedForAndReadOnlyOneRefused) {
  AddObject(kObjLight, "Lamp");
  const std::string item = lib_ + "/Lamp.LIT";
  const std::string old = AviBytes("LGHT", "old item");
  CLibPage page(kLibLightKind, nullptr);

  testsupport::WriteFileBytes(item, old);
  // The answer has to be queued before the call, because the box is answered from the queue while
  // LibWriteItemFile is still running.
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(LibWriteItemFile(nullptr, &page, lib_.c_str(), "Lamp", ".LIT", "Lamp"), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_LIB_REPLACE)});
  EXPECT_EQ(testsupport::ReadFileBytes(item), old);
  // The question comes before the render, so answering No costs no rendering and leaves the old
  // bytes in place.
  EXPECT_EQ(gRenders, 0);

  HeadlessClearMessageBoxes();
  // Mode 0400 takes away the owner's write permission, which makes the file read-only. No answer
  // is queued for this part because the replace question must not come up.
  ASSERT_EQ(chmod(item.c_str(), 0400), 0);
  EXPECT_EQ(LibWriteItemFile(nullptr, &page, lib_.c_str(), "Lamp", ".LIT", "Lamp"), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_LIB_READ_ONLY)});
  EXPECT_EQ(testsupport::ReadFileBytes(item), old);
  EXPECT_EQ(gRenders, 0);
  // Writable again, or the last part would be refused in the same way instead of asking.
  chmod(item.c_str(), 0600);

  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(LibWriteItemFile(nullptr, &page, lib_.c_str(), "Lamp", ".LIT", "Lamp"), 1);
  EXPECT_NE(testsupport::ReadFileBytes(item), old);
  EXPECT_TRUE(AviHasChunk(item.c_str(), kLibLightKind.tag));
}

// A failed render or item write keeps the old item and leaves no temporary
// file; a render's error class shows its text.
TEST_F(LibFilesTest, FailedAddKeepsTheOldItem) {
  AddObject(kObjLight, "Lamp");
  const std::string item = lib_ + "/Lamp.LIT";
  const std::string old = AviBytes("LGHT", "old item");
  // The first two cases fail by the error class although the render returns 0. The third fails by
  // its status alone and the fourth because the scene has no object "Nobody"; neither of these
  // shows a further box.
  struct Case {
    int32_t errorClass;
    int32_t status;
    const char* object;  // a missing object fails the item write
    int text;            // 0: no box beyond the question
  } cases[] = {{2, 0, "Lamp", 61609}, {4, 0, "Lamp", 61606}, {kMovErrNone, 0x30000, "Lamp", 0},
               {kMovErrNone, 0, "Nobody", 0}};
  CLibPage page(kLibLightKind, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorClass);
    // Written anew for every case, so a case that damaged the item cannot affect the next one.
    testsupport::WriteFileBytes(item, old);
    HeadlessClearMessageBoxes();
    HeadlessQueueMessageBoxAnswer(IDYES);
    gRenderClass = c.errorClass;
    gRenderStatus = c.status;
    // The file name stays "Lamp" in each case and only the object differs, so it is the same old
    // item that is at stake.
    EXPECT_EQ(LibWriteItemFile(nullptr, &page, lib_.c_str(), "Lamp", ".LIT", c.object), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(item), old);
    // The scripted render did create this file, so its absence shows that the failed add cleaned
    // up.
    EXPECT_EQ(GetFileAttributesA(gRenderedInto.c_str()), INVALID_FILE_ATTRIBUTES);
    std::vector<std::string> expected{Text(IDS_LIB_REPLACE)};
    if (c.text) expected.push_back(Text(c.text));
    EXPECT_EQ(BoxTexts(), expected);
    // A page left busy after a failure would keep the library dialog from closing.
    EXPECT_EQ(page.m_idle, 1);
  }
}

}  // namespace

namespace {

// The program's starter items, as the build made them beside the program:
// each is listed by its page and applies into a scene, a light or a prop
// as an object of its name, a camera move as keys of the scene's camera.
TEST_F(LibFilesTest, TheStarterItemsAreListedAndApply) {
  struct Case {
    const LibPageKind* kind;
    int type;
    std::vector<std::string> names;
  } cases[] = {
      {&kLibCameraKind, kObjCamera, {"Orbit", "Push In", "Rise"}},
      {&kLibLightKind, kObjLight, {"Cool Rim", "Soft Fill", "Warm Key"}},
      {&kLibPropKind, kObjCube, {"Backdrop Card", "Floor"}},
      {&kLibPropKind, kObjCylinder, {"Pedestal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->subFolder);
    const std::string folder = std::string(KINRA_STARTER_DIR) + "/" + c.kind->subFolder;
    // The result is not checked here; an empty list shows up below as a missing name.
    LibListItemFiles(list_, folder.c_str(), c.kind->defaultExt, c.kind->tag);
    const std::vector<std::string> listed = Entries(list_);
    for (const std::string& name : c.names) {
      // Looks for each name instead of comparing whole lists, since the props folder holds items
      // of both prop rows.
      EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
      EXPECT_EQ(LibApplyItem(nullptr, folder.c_str(), name.c_str(), c.kind->defaultExt, c.kind->tag, c.kind->kind), 0)
          << name;
      // Camera items are left out because they change the scene's camera and add no object of
      // their name.
      if (c.type != kObjCamera) EXPECT_GE(CountNamed(c.type, name.c_str()), 1) << name;
    }
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

}  // namespace
