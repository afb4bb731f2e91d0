#include "scene/docmenu.h"

#include <gtest/gtest.h>

#include "mac/appstate.h"
#include "mac/files.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "tests/scene/editmenu/menufixture.h"

namespace {

using menutest::MenuTest;
using menutest::S;

std::string gSavePath;
std::vector<std::pair<int32_t, int32_t>> gReports;  // (context, status)
int gQuits = 0;
int gPutFileCalls = 0;
bool gPutFileCancels = false;

class DocMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    TbInitObjectRegistry();
    gSavePath = dir_.file("scene.k3d");
    gReports.clear();
    gQuits = 0;
    gPutFileCalls = 0;
    gPutFileCancels = false;
    DocHooks hooks = {};
    hooks.putFile = [](OSType, ConstStr255Param, FileSpec* out) -> int32_t {
      ++gPutFileCalls;
      if (gPutFileCancels) return -128;
      *out = FileSpec{};
      TbFileSpecSetPath(out, gSavePath.c_str());
      return 0;
    };
    hooks.getFile = [](int32_t, const OSType*, FileSpec* out) -> int32_t {
      *out = FileSpec{};
      TbFileSpecSetPath(out, gSavePath.c_str());
      return 0;
    };
    hooks.reportError = [](int32_t context, int32_t status) { gReports.push_back({context, status}); };
    DocSetHooks(&hooks);
    DocInstallMenuHooks();
    gDocMenuHooks = DocMenuHooks{};
    gDocMenuHooks.quitApplication = [] { ++gQuits; };
    MenuResetWindowList();
  }
  void TearDown() override {
    while (DocGetCurrent()) DocCloseCurrent();
    TbSetModeFlags(MODE_NO_DOCUMENT | MODE_RENDER_JOB, 0);
    DocSetHooks(nullptr);
    gDocMenuHooks = DocMenuHooks{};
    MenuResetWindowList();
    TbFreeObjectRegistry();
    MenuTest::TearDown();
  }
  static std::string Name(SceneDoc doc) {
    Str255 n;
    DocGetName(doc, n);
    return S(n);
  }
  static std::vector<std::string> WindowItems() {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= MenuWindowItemCount(); ++i) {
      Str255 s;
      MenuWindowItemText(i, s);
      out.push_back(S(s) + (MenuWindowItemChecked(i) ? " *" : ""));
    }
    return out;
  }
  // A new modified document made current through the File menu.
  static SceneDoc NewModified() {
    EXPECT_EQ(DocFileMenu(kFileItemNew), 0);
    SceneDoc doc = DocGetCurrent();
    EXPECT_NE(doc, nullptr);
    DocMarkModified();
    return doc;
  }
  testsupport::ScratchDir dir_;
};

TEST_F(DocMenuTest, CloseAsksToSaveAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    int answer;
    int32_t result;
    bool open;     // the document is still open afterwards
    bool written;  // its file exists
  };
  const Case cases[] = {
      {"yes", IDYES, 0, false, true},
      {"no", IDNO, 0, false, false},
      {"cancel", IDCANCEL, kDocCancelled, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(gSavePath.c_str());
    SceneDoc doc = NewModified();
    HeadlessClearMessageBoxes();
    HeadlessQueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(DocFileMenu(kFileItemClose), c.result);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Save before Closing ?");
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Halvo KINRA 3D");
    EXPECT_EQ(HeadlessMessageBoxes()[0].type & 0xF, (UINT)MB_YESNOCANCEL);
    EXPECT_EQ(DocGetCurrent() == doc, c.open);
    EXPECT_EQ(DocClosingConfirmed(), c.open ? 0 : 1);
    EXPECT_EQ(!testsupport::ReadFileBytes(gSavePath).empty(), c.written);
    if (c.open) {
      EXPECT_EQ(DocIsModified(doc), 1);
      DocCloseCurrent();
    }
    EXPECT_EQ(DocCount(), 0);
  }
  EXPECT_TRUE(gReports.empty());
}

TEST_F(DocMenuTest, UnmodifiedDocumentClosesWithoutAsking) {
  ASSERT_EQ(DocFileMenu(kFileItemNew), 0);
  EXPECT_EQ(DocIsModified(DocGetCurrent()), 0);
  HeadlessClearMessageBoxes();
  EXPECT_EQ(DocFileMenu(kFileItemClose), 0);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(DocCount(), 0);
  EXPECT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
  // Closing with nothing open does nothing.
  EXPECT_EQ(DocFileMenu(kFileItemClose), 0);
}

TEST_F(DocMenuTest, QuitStopsWhenTheSecondDocumentAnswersCancel) {
  NewModified();
  SceneDoc second = NewModified();
  ASSERT_EQ(DocCount(), 2);
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDNO);      // the first one asked: closed unsaved
  HeadlessQueueMessageBoxAnswer(IDCANCEL);  // the second one: the quit stops
  EXPECT_EQ(DocFileMenu(kFileItemQuit), 0);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  EXPECT_EQ(gQuits, 0);
  ASSERT_EQ(DocCount(), 1);
  EXPECT_NE(DocGetCurrent(), nullptr);
  EXPECT_EQ(DocIsModified(DocGetCurrent()), 1);
  EXPECT_TRUE(testsupport::ReadFileBytes(gSavePath).empty());
  (void)second;

  // Asked again, the remaining document is discarded and the quit goes on.
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(DocFileMenu(kFileItemQuit), 1);
  EXPECT_EQ(gQuits, 1);
  EXPECT_EQ(DocCount(), 0);
  EXPECT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
}

TEST_F(DocMenuTest, QuitStopsWhenASaveIsCancelled) {
  SceneDoc doc = NewModified();
  gPutFileCancels = true;
  HeadlessQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(DocQuitAll(), 0);
  EXPECT_EQ(gPutFileCalls, 1);
  EXPECT_EQ(DocGetCurrent(), doc);
  EXPECT_TRUE(gReports.empty());  // a cancel is not an error
  // Saved for real, the quit closes it.
  gPutFileCancels = false;
  HeadlessQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(DocQuitAll(), 1);
  EXPECT_EQ(DocCount(), 0);
  EXPECT_FALSE(testsupport::ReadFileBytes(gSavePath).empty());
}

TEST_F(DocMenuTest, WindowMenuListsDocumentsAndSwitchesBetweenThem) {
  MenuRebuildWindowList();
  EXPECT_EQ(WindowItems(), std::vector<std::string>{Text(kTxtNoDocuments)});
  SceneDoc first = NewModified();
  SceneDoc second = NewModified();
  const std::string a = Name(first), b = Name(second);
  ASSERT_NE(a, b);
  MenuRebuildWindowList();
  std::vector<std::string> items = WindowItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], b + " *");
  EXPECT_EQ(items[1], a);

  // Each document keeps its own scene while the other is current.
  SceneObject* inSecond = Add(kObjSphere, "OnlyInSecond");
  DocSelectFromWindowMenu(2);
  EXPECT_EQ(DocGetCurrent(), first);
  EXPECT_EQ(WindowItems()[1], a + " *");
  EXPECT_EQ(WindowItems()[0], b);
  SceneObject* found = nullptr;
  EngFindObjectByName(inSecond->name, &found);
  EXPECT_EQ(found, nullptr);

  // The current document's item does nothing; out of range neither.
  DocSelectFromWindowMenu(2);
  DocSelectFromWindowMenu(0);
  DocSelectFromWindowMenu(3);
  EXPECT_EQ(DocGetCurrent(), first);

  // While a render job's output is open the choice is refused.
  TbSetModeFlags(MODE_RENDER_JOB, 1);
  HeadlessClearMessageBoxes();
  DocSelectFromWindowMenu(1);
  EXPECT_EQ(DocGetCurrent(), first);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Text(kTxtRenderJobOpen)});
  TbSetModeFlags(MODE_RENDER_JOB, 0);
  DocSelectFromWindowMenu(1);
  EXPECT_EQ(DocGetCurrent(), second);
  found = nullptr;
  EngFindObjectByName(inSecond->name, &found);
  EXPECT_EQ(found, inSecond);
}

TEST_F(DocMenuTest, FileItemsReachTheirCommands) {
  // Items without a command answer the item number minus one; the shell's
  // items answer what the shell says.
  EXPECT_EQ(DocFileMenu(3), 2);
  EXPECT_EQ(DocFileMenu(20), 19);
  EXPECT_EQ(DocFileMenu(8), 0);
  gDocMenuHooks.shellItem = [](int32_t item) { return item * 10; };
  EXPECT_EQ(DocFileMenu(12), 120);

  // New is refused while a render job runs, and reported.
  TbSetModeFlags(MODE_RENDER_JOB, 1);
  EXPECT_EQ(DocFileMenu(kFileItemNew), kDocErrBusyRendering);
  EXPECT_EQ(DocFileMenu(kFileItemOpen), kDocErrBusyRendering);
  TbSetModeFlags(MODE_RENDER_JOB, 0);
  EXPECT_EQ(DocCount(), 0);
  using Report = std::pair<int32_t, int32_t>;
  EXPECT_EQ(gReports, (std::vector<Report>{{kDocContextNew, kDocErrBusyRendering},
                                           {kDocContextOpen, kDocErrBusyRendering}}));
  gReports.clear();

  // Save writes through the chooser the first time; Save As renames.
  SceneDoc doc = NewModified();
  EXPECT_EQ(DocFileMenu(kFileItemSave), 0);
  EXPECT_EQ(gPutFileCalls, 1);
  EXPECT_EQ(DocIsModified(doc), 0);
  EXPECT_FALSE(testsupport::ReadFileBytes(gSavePath).empty());
  gSavePath = dir_.file("other.k3d");
  EXPECT_EQ(DocFileMenu(kFileItemSaveAs), 0);
  EXPECT_EQ(Name(doc), gSavePath.substr(0, 63));
  EXPECT_FALSE(testsupport::ReadFileBytes(gSavePath).empty());

  // Revert needs a scene file type, which files on this platform never
  // carry: refused and reported, the document untouched.
  DocMarkModified();
  HeadlessClearMessageBoxes();
  EXPECT_EQ(DocFileMenu(kFileItemRevert), kDocErrWrongType);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(DocGetCurrent(), doc);
  EXPECT_EQ(DocIsModified(doc), 1);
  EXPECT_EQ(gReports, (std::vector<Report>{{kDocContextRevert, kDocErrWrongType}}));

  // Open reads the saved scene into the document it installs.
  DocClearModified();
  EXPECT_EQ(DocFileMenu(kFileItemOpen), 0);
  EXPECT_EQ(DocCount(), 1);
  EXPECT_NE(DocGetCurrent(), nullptr);
}

TEST_F(DocMenuTest, CancelledOpenIsNotAnError) {
  DocHooks hooks = gDocHooks;
  hooks.getFile = [](int32_t, const OSType*, FileSpec*) -> int32_t { return -128; };
  DocSetHooks(&hooks);
  EXPECT_EQ(DocFileMenu(kFileItemOpen), kDocCancelled);
  EXPECT_TRUE(gReports.empty());
  EXPECT_EQ(DocCount(), 0);
}

int64_t gFreeBytes = 0;
int gChooserCalls = 0;

// File New needs more than 204,799 free bytes once its record is made, File
// Open at least 409,600 before it asks; the figure is 64-bit, so a machine
// with more memory than 32 bits count is never short of it.
TEST_F(DocMenuTest, NewAndOpenNeedTheirFreeMemory) {
  DocSetFreeMemorySource([] { return gFreeBytes; });
  DocHooks hooks = gDocHooks;
  hooks.getFile = [](int32_t, const OSType*, FileSpec*) -> int32_t {
    ++gChooserCalls;
    return -128;
  };
  DocSetHooks(&hooks);
  struct Case {
    int64_t free;
    int32_t newStatus;
    int32_t openStatus;
    int chooser;
  } cases[] = {
      {204799, -108, -108, 0},
      {204800, 0, -108, 0},
      {409599, 0, -108, 0},
      {409600, 0, 0x60000, 1},
      {(int64_t)1 << 40, 0, 0x60000, 1},  // more than 32 bits hold
      {(int64_t)0xFFFFFFFF, 0, 0x60000, 1},
      {-1, -108, -108, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    gFreeBytes = c.free;
    const int32_t before = DocCount();
    gChooserCalls = 0;
    EXPECT_EQ(DocFileMenu(kFileItemNew), c.newStatus);
    EXPECT_EQ(DocCount(), before + (c.newStatus == 0 ? 1 : 0));
    EXPECT_EQ(DocFileMenu(kFileItemOpen), c.openStatus);
    EXPECT_EQ(gChooserCalls, c.chooser);
  }
  // The system's own figure is large enough here.
  DocSetFreeMemorySource(nullptr);
  EXPECT_GT(DocFreeMemory(), kDocOpenMinFree);
  EXPECT_EQ(DocFileMenu(kFileItemNew), 0);
}

}  // namespace
