// A scene opens whole or not at all, on the started program: the stream
// tests' scene of one of everything, opened with File > Open, saved with
// File > Save As and opened again, has every object back; a file that reads
// but does not link is refused with the damaged-file message, and the
// program keeps the scene and the name it had, so that no later save
// writes a scene under the name of a file that never opened.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/errors.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/memfile.h"
#include "platform/user/headless.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/stream.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/scene/stream/fixture.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdFileNew = 57600;
constexpr UINT kCmdFileOpen = 57601;
constexpr UINT kCmdFileSave = 57603;
constexpr UINT kCmdFileSaveAs = 57604;

// The file dialog answers with the names queued, one a dialog.
class NamingApp : public CVexaApp {
 public:
  BOOL RunFileDialog(OPENFILENAMEA* ofn, BOOL) override {
    if (names.empty() || !ofn->lpstrFile) return FALSE;
    std::strncpy(ofn->lpstrFile, names.front().c_str(), ofn->nMaxFile - 1);
    ofn->lpstrFile[ofn->nMaxFile - 1] = 0;
    names.pop_front();
    return TRUE;
  }
  std::deque<std::string> names;
};

// The names of the current scene's objects, children among them.
std::multiset<std::string> ObjectNames() {
  std::multiset<std::string> names;
  testsupport::FindObject(EngGetSceneRoot(), [&](SceneObject* o) {
    names.insert(testsupport::PName(o->name));
    return false;
  });
  return names;
}

class WholeOpenTest : public cmdtest::CommandTest {
 protected:
  CVexaApp* NewApp() override { return new NamingApp; }
  NamingApp& Naming() { return static_cast<NamingApp&>(App()); }
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    doc_ = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
    ASSERT_NE(doc_, nullptr);
    EngSetFrameRate(4);
  }
  // A program file holding `stream` as its scene: the header of a file the
  // program saved, then the stream.
  void WriteSceneFile(const std::string& stream, const std::string& path) {
    const std::string base = dir_.file("base.k3d");
    ASSERT_TRUE(doc_->DoSave(base.c_str(), FALSE));
    CMemFile chunk;
    ASSERT_EQ(AviReadChunk(&chunk, base.c_str(), kSceneChunkTag), 1);
    std::vector<uint8_t> bytes(chunk.GetLength());
    ASSERT_EQ(chunk.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    SceneNativeHeader header;
    ASSERT_EQ(SceneParseNative(bytes.data(), bytes.size(), &header), 0);
    CMemFile replaced(1024);
    replaced.Write(bytes.data(), UINT(header.headerBytes));
    replaced.Write(stream.data(), UINT(stream.size()));
    replaced.SeekToBegin();
    ASSERT_EQ(AviWriteChunk(&replaced, base.c_str(), kSceneChunkTag, nullptr, 0), 1);
    ASSERT_EQ(std::rename(base.c_str(), path.c_str()), 0);
  }
  // The stream tests' scene as the stream writes it.
  std::string FixtureStream() {
    SceneDocRecord record;
    streamtest::BuildScene(&record);
    int32_t status = -1;
    const std::string bytes = streamtest::WriteStream(&record, dir_.file("fixture.stream"), &status);
    streamtest::FreeDoc(&record);
    EXPECT_EQ(status, 0);
    return bytes;
  }
  CSceneDoc* doc_ = nullptr;
  testsupport::ScratchDir dir_;
};

const std::multiset<std::string> kFixtureObjects = {"Ball", "Pentagon", "Lamp", "Camera 1", "Title"};

TEST_F(WholeOpenTest, TheStreamTestsSceneOpensSavesAsAndOpensAgainWhole) {
  const std::string path = dir_.file("everything.k3d");
  WriteSceneFile(FixtureStream(), path);
  ASSERT_FALSE(HasFatalFailure());
  HeadlessClearMessageBoxes();
  Naming().names = {path};
  Command(kCmdFileOpen);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  EXPECT_STREQ(doc_->GetPathName(), path.c_str());
  EXPECT_EQ(ObjectNames(), kFixtureObjects);

  const std::string again = dir_.file("again.k3d");
  Naming().names = {again};
  Command(kCmdFileSaveAs);
  ASSERT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  ASSERT_STREQ(doc_->GetPathName(), again.c_str());
  Command(kCmdFileNew);
  EXPECT_NE(ObjectNames(), kFixtureObjects);
  Naming().names = {again};
  Command(kCmdFileOpen);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  EXPECT_STREQ(doc_->GetPathName(), again.c_str());
  EXPECT_EQ(ObjectNames(), kFixtureObjects);
  // The text keeps its keys and its text.
  SceneObject* title = testsupport::FindObject(EngGetSceneRoot(), [](SceneObject* o) {
    return testsupport::PName(o->name) == "Title";
  });
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->keys, nullptr);
  ASSERT_NE((*title->keys)->typeData.text, nullptr);
  EXPECT_STREQ((const char*)(*title->keys)->typeData.text, "Hello");
  ASSERT_NE((*title->keys)->next, nullptr);
}

// A program file of one "SCNE" chunk holding `payload` (the document's
// header and its scene stream): what the open reads of a scene file.
std::string SceneFileOf(const std::string& payload) {
  std::string chunk = "SCNE" + std::string(4, '\0') + payload;
  for (int i = 0; i < 4; ++i) chunk[4 + i] = char((payload.size() >> (8 * i)) & 0xFF);
  if (payload.size() & 1) chunk += '\0';
  std::string file = "RIFF" + std::string(4, '\0') + "AVI " + chunk;
  const size_t body = file.size() - 8;
  for (int i = 0; i < 4; ++i) file[4 + i] = char((body >> (8 * i)) & 0xFF);
  return file;
}

// Damaged copies of the sample scene (cut short, one byte changed) whose
// scene read but did not link: each opened as an empty scene under its own
// name, and the next save wrote that over the file.  Each is refused as
// damaged now; the scene open before, its name and the frame's title stay,
// and File > Save writes that scene under its own name, never over the
// refused file.
TEST_F(WholeOpenTest, ADamagedFileThatReadsButDoesNotLinkIsRefusedAndTheOpenSceneKeepsItsName) {
  const std::string mine = dir_.file("mine.k3d");
  ASSERT_TRUE(doc_->DoSave(mine.c_str(), TRUE));
  std::vector<std::string> damaged;
  for (const auto& entry : std::filesystem::directory_iterator(KINRA_DAMAGED_SCENES))
    if (entry.path().extension() == ".k3d") damaged.push_back(entry.path().string());
  std::sort(damaged.begin(), damaged.end());
  ASSERT_FALSE(damaged.empty());
  for (const std::string& kept : damaged) {
    SCOPED_TRACE(kept);
    ASSERT_NE(App().OpenDocumentFile(mine.c_str()), nullptr);
    const std::multiset<std::string> before = ObjectNames();
    const SceneDoc scene = DocGetCurrent();
    const std::string bad = dir_.file(std::filesystem::path(kept).filename().string());
    const std::string badBytes = testsupport::ReadFileBytes(kept);
    testsupport::WriteFileBytes(bad, badBytes);

    HeadlessClearMessageBoxes();
    Naming().names = {bad};
    Command(kCmdFileOpen);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find(Text(kMsgNotASceneFile)), std::string::npos) << BoxTexts()[0];
    EXPECT_NE(BoxTexts()[0].find(bad), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(DocGetCurrent(), scene);
    EXPECT_EQ(ObjectNames(), before);
    EXPECT_STREQ(doc_->GetPathName(), mine.c_str());
    EXPECT_STREQ(doc_->GetTitle(), "mine.k3d");
    char caption[256] = "";
    ::GetWindowTextA(FrameWindow(), caption, sizeof caption);
    EXPECT_EQ(std::string(caption).rfind("mine.k3d", 0), 0u) << caption;
    for (int i = 0; i < App().GetRecentFileCount(); ++i) EXPECT_STRNE(App().GetRecentFile(i), bad.c_str()) << i;

    // An edit, then File > Save: the open scene goes to its own file.
    DocMarkModified();
    HeadlessClearMessageBoxes();
    Command(kCmdFileSave);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    EXPECT_EQ(testsupport::ReadFileBytes(bad), badBytes);
    EXPECT_EQ(AviHasChunk(mine.c_str(), kSceneChunkTag), 1);
  }
}

// Not a test of the suite: with KINRA_DAMAGE_SCAN naming a saved scene,
// damaged copies of its scene chunk (cut short every 64 bytes, each 5th
// byte inverted, each 7th byte zeroed) opened one by one; those that read
// but did not link go to KINRA_DAMAGE_KEEP.  How the kept inputs were
// found.
TEST_F(WholeOpenTest, ScanDamagedCopies) {
  const char* scan = std::getenv("KINRA_DAMAGE_SCAN");
  const char* keep = std::getenv("KINRA_DAMAGE_KEEP");
  if (!scan || !keep) GTEST_SKIP() << "KINRA_DAMAGE_SCAN and KINRA_DAMAGE_KEEP name no scene and folder";
  CMemFile chunk;
  ASSERT_EQ(AviReadChunk(&chunk, scan, kSceneChunkTag), 1);
  std::string payload(chunk.GetLength(), '\0');
  ASSERT_EQ(chunk.Read(payload.data(), UINT(payload.size())), payload.size());
  std::vector<std::pair<std::string, std::string>> copies;
  for (size_t n = 64; n < payload.size(); n += 64) copies.push_back({"cut-" + std::to_string(n), payload.substr(0, n)});
  for (size_t at = 0; at < payload.size(); at += 5) {
    std::string c = payload;
    c[at] = char(~c[at]);
    copies.push_back({"inverted-" + std::to_string(at), c});
  }
  for (size_t at = 3; at < payload.size(); at += 7) {
    std::string c = payload;
    if (c[at] == 0) continue;
    c[at] = 0;
    copies.push_back({"zeroed-" + std::to_string(at), c});
  }
  const std::string mine = dir_.file("mine.k3d");
  ASSERT_TRUE(doc_->DoSave(mine.c_str(), TRUE));
  int opened = 0, refusedRead = 0, refusedLink = 0;
  // KINRA_DAMAGE_ONLY opens the one copy of that name.
  // KINRA_DAMAGE_FROM starts at the copy of that name.
  const char* only = std::getenv("KINRA_DAMAGE_ONLY");
  const char* from = std::getenv("KINRA_DAMAGE_FROM");
  bool started = !from;
  for (const auto& [name, bytes] : copies) {
    if (only && name != only) continue;
    started = started || name == from;
    if (!started) continue;
    const std::string path = dir_.file("copy.k3d");
    testsupport::WriteFileBytes(path, SceneFileOf(bytes));
    std::fprintf(stderr, "copy %s\n", name.c_str());
    HeadlessClearMessageBoxes();
    CDocument* got = App().OpenDocumentFile(path.c_str());
    // Told it is damaged (a scene that opens may tell of a missing picture).
    bool told = false;
    for (const std::string& text : BoxTexts()) told = told || text.find(Text(kMsgNotASceneFile)) != std::string::npos;
    if (got && !told) {
      ++opened;
      DocClearModified();
      Command(kCmdFileNew);
    } else if (got) {
      ++refusedLink;
      testsupport::WriteFileBytes(std::string(keep) + "/" + name + ".k3d", SceneFileOf(bytes));
    } else {
      ++refusedRead;
    }
  }
  std::printf("%zu copies: %d opened, %d refused by the read, %d read but did not link\n", copies.size(), opened,
              refusedRead, refusedLink);
}

}  // namespace

namespace {

// A scene saved where its file cannot be made (a folder that is not
// there): the message speaks of the file, not of a movie the user did not
// ask for (the save renders the scene's movie, whose writer's error class
// names the message).
TEST_F(WholeOpenTest, ASaveWhoseFileCannotBeMadeSaysTheFileCouldNotBeWritten) {
  const std::string path = dir_.file("no-such-folder/title.k3d");
  HeadlessClearMessageBoxes();
  EXPECT_FALSE(doc_->DoSave(path.c_str(), TRUE));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("The file could not be written"), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(BoxTexts()[0].find("movie could not"), std::string::npos) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find(Text(kMsgMovieNoFile)), std::string::npos) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find(path), std::string::npos) << BoxTexts()[0];
}

}  // namespace
