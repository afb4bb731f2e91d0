// Playing the movie in the player the registry names (command 32987): the
// open command split into words with the movie put into its word, the
// extension's keys under the classes root, the scene's own extension
// played as a movie, and the messages for missing keys and for nothing to
// play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/framecmd.h"
#include "app/shell/scenedoc.h"
#include "cmdfixture.h"
#include "platform/registry/registry.h"

namespace cmdtest {
namespace {

using Words = std::vector<std::string>;

TEST(PlayerWords, TheCommandIsSplitAndTheNameIsOneWord) {
  struct Case {
    const char* command;
    const char* name;
    Words words;
  } cases[] = {
      {"player %1", "/m/a b.avi", {"player", "/m/a b.avi"}},
      {"player \"%1\"", "/m/a b.avi", {"player", "/m/a b.avi"}},
      // What the name holds never reaches a shell or splits the words.
      {"player %1 --loop", "x; rm -rf ~ \"q\" $(id)", {"player", "x; rm -rf ~ \"q\" $(id)", "--loop"}},
      {"\"/opt/My Player/play\" /play /close %1", "m.avi", {"/opt/My Player/play", "/play", "/close", "m.avi"}},
      // The '%' and the one character after it go, inside their word.
      {"player --file=%1.avi", "m", {"player", "--file=m.avi"}},
      {"player pre%spost", "M", {"player", "preMpost"}},
      // Only the first '%' is replaced.
      {"player %1 %2", "m.avi", {"player", "m.avi", "%2"}},
      // A '%' at the end takes nothing past the command.
      {"player %", "m.avi", {"player", "m.avi"}},
      {"  player\t %1  ", "m.avi", {"player", "m.avi"}},
      // Without '%' the command is not started.
      {"player --no-name", "m.avi", {}},
      {"", "m.avi", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameCmdPlayerWords(c.command, c.name), c.words) << c.command;
}

std::vector<Words> gStarted;

class PlayerTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    gStarted.clear();
    gShellCmdHooks.startProgram = [](const char* const* words, int32_t count) {
      gStarted.emplace_back(words, words + count);
      return int32_t(1);
    };
    doc_ = AppMainFrame->SceneDocument();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    for (const char* key : {".avi", ".mov", "KinraTestMovie\\shell\\open\\command", "KinraTestOther\\shell\\open\\command"})
      ClearDefault(key);
    if (doc_) {
      doc_->SetMovieName("");
      doc_->SetPathName("", FALSE);
    }
    CommandTest::TearDown();
  }
  static void SetDefault(const char* key, const char* value) {
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, value, 0), ERROR_SUCCESS) << key;
  }
  static void ClearDefault(const char* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueA(handle, nullptr);
    RegCloseKey(handle);
  }
  void Register() {
    SetDefault(".avi", "KinraTestMovie");
    SetDefault("KinraTestMovie\\shell\\open\\command", "movieplayer --play \"%1\"");
  }

  CSceneDoc* doc_ = nullptr;
};

TEST_F(PlayerTest, ASceneWithoutAMoviePlaysItsOwnFileWithTheAviPlayer) {
  Register();
  doc_->SetMovieName("");
  doc_->SetPathName("/tmp/kinra scenes/first; scene.k3d", FALSE);
  const std::string path = (LPCSTR)doc_->GetPathName();
  Command(32987);
  ASSERT_EQ(gStarted.size(), 1u);
  EXPECT_EQ(gStarted[0], (Words{"movieplayer", "--play", path}));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // A movie named with the scene's own extension is a scene file: ".avi".
  gStarted.clear();
  doc_->SetMovieName("/tmp/out/render.k3d");
  Command(32987);
  ASSERT_EQ(gStarted.size(), 1u);
  EXPECT_EQ(gStarted[0], (Words{"movieplayer", "--play", "/tmp/out/render.k3d"}));
}

TEST_F(PlayerTest, TheMoviesExtensionChoosesThePlayer) {
  Register();
  SetDefault(".mov", "KinraTestOther");
  SetDefault("KinraTestOther\\shell\\open\\command", "otherplayer %1");
  doc_->SetMovieName("/tmp/out/take.mov");
  Command(32987);
  ASSERT_EQ(gStarted.size(), 1u);
  EXPECT_EQ(gStarted[0], (Words{"otherplayer", "/tmp/out/take.mov"}));
  // The comparison with the scene's extension keeps case: ".K3D" is looked
  // up as itself (whatever the registry finds for it), not as ".avi".
  gStarted.clear();
  doc_->SetMovieName("/tmp/out/take.K3D");
  Command(32987);
  for (const Words& w : gStarted) EXPECT_NE(w.front(), "movieplayer");
}

TEST_F(PlayerTest, MissingKeysShow61655AndNoNamesShow61636) {
  struct Case {
    const char* extensionType;  // null: no ".avi" value
    const char* command;        // null: no command value
    const char* path;
    UINT message;               // 0: started
  } cases[] = {
      {nullptr, nullptr, "/tmp/s.k3d", kMsgNoPlayer},
      {"KinraTestMovie", nullptr, "/tmp/s.k3d", kMsgNoPlayer},
      {"KinraTestMovie", "movieplayer %1", "", kMsgNothingToPlay},
      {"KinraTestMovie", "movieplayer %1", "/tmp/s.k3d", 0},
  };
  for (const Case& c : cases) {
    ClearDefault(".avi");
    ClearDefault("KinraTestMovie\\shell\\open\\command");
    if (c.extensionType) SetDefault(".avi", c.extensionType);
    if (c.command) SetDefault("KinraTestMovie\\shell\\open\\command", c.command);
    doc_->SetMovieName("");
    doc_->SetPathName(c.path, FALSE);
    HeadlessClearMessageBoxes();
    gStarted.clear();
    Command(32987);
    if (c.message) {
      ASSERT_EQ(BoxTexts().size(), 1u) << c.message;
      EXPECT_EQ(BoxTexts()[0], Text(c.message));
      EXPECT_TRUE(gStarted.empty());
    } else {
      EXPECT_TRUE(BoxTexts().empty());
      EXPECT_EQ(gStarted.size(), 1u);
    }
  }
}

// File > New after a scene whose movie was rendered: the new scene has no
// movie of its own, so there is nothing to play (the one document object
// of the frame must not keep the previous scene's movie).
TEST_F(PlayerTest, ANewSceneDoesNotPlayThePreviousScenesMovie) {
  Register();
  doc_->SetPathName("/tmp/s.k3d", FALSE);
  doc_->SetMovieName("/tmp/out/previous.avi");  // what a render leaves
  DocClearModified();
  Command(57600);  // File > New
  CSceneDoc* fresh = AppMainFrame->SceneDocument();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->GetMovieName().IsEmpty()) << (LPCSTR)fresh->GetMovieName();
  HeadlessClearMessageBoxes();
  gStarted.clear();
  Command(32987);
  EXPECT_TRUE(gStarted.empty()) << (gStarted.empty() ? "" : gStarted[0].back());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kMsgNothingToPlay));
}

TEST_F(PlayerTest, ACommandWithoutAPercentIsNotStarted) {
  SetDefault(".avi", "KinraTestMovie");
  SetDefault("KinraTestMovie\\shell\\open\\command", "movieplayer --play");
  doc_->SetPathName("/tmp/s.k3d", FALSE);
  Command(32987);
  EXPECT_TRUE(gStarted.empty());
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(PlayerTest, AValueLongerThan260CharactersCountsAsMissing) {
  SetDefault(".avi", "KinraTestMovie");
  SetDefault("KinraTestMovie\\shell\\open\\command", ("movieplayer %1 " + std::string(300, 'x')).c_str());
  doc_->SetPathName("/tmp/s.k3d", FALSE);
  Command(32987);
  EXPECT_TRUE(gStarted.empty());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kMsgNoPlayer));
}

}  // namespace
}  // namespace cmdtest
