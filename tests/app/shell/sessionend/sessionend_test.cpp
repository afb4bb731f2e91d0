// What one run leaves for the next, on the started program.  Two programs
// on one configuration: the one that exits last keeps the other's recent
// scenes.  SIGTERM and SIGHUP end the program as File > Exit does, without
// a question: the settings are written and the scene not saved is kept in
// the configuration folder, which the next start offers to open, once.  A
// damaged registry file is kept aside and the start says so, once.  The
// temps a killed save left beside a recent scene go at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/shell/keptwork.h"
#include "app/shell/scenedoc.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/endsession.h"
#include "platform/user/headless.h"
#include "render/view.h"
#include "scene/document.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/support/testsupport.h"

namespace {

using apptest::ConfigFile;
using apptest::ProfileValue;

constexpr const char* kRecent = "Recent File List";
constexpr UINT kCmdAppAbout = 57664;

std::string Text(UINT id) {
  CString text;
  text.LoadString(id);
  return (LPCSTR)text;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class SessionEndTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const char* name : {"registry.txt", "registry.txt.damaged", "recovery.k3d", "recovery.k3d.name",
                             "recovery.k3d.offered"})
      std::remove(ConfigFile(name).c_str());
  }
  std::string Profile() { return ConfigFile("kinra3d.ini"); }
  CSceneDoc* Doc() { return AppMainFrame ? AppMainFrame->SceneDocument() : nullptr; }
  // The current scene saved under `name` of the scratch folder (a short,
  // small movie: the save renders it).
  std::string Save(const char* name) {
    EngSetFrameRate(4);
    const std::string path = dir_.file(name);
    EXPECT_TRUE(Doc() && Doc()->DoSave(path.c_str(), TRUE));
    return path;
  }
  // The program's loop until it ends, as its Run goes, then its exit.
  int RunToTheEnd(CVexaApp& app) {
    while (app.PumpMessage()) {
    }
    return app.ExitInstance();
  }
  testsupport::ScratchDir dir_;
};

TEST_F(SessionEndTest, TheProgramThatExitsLastKeepsTheOthersRecentScenes) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  const std::string mine = Save("mine.k3d");
  // The other program, started on the same configuration before this one
  // exits, saved two scenes and wrote its list at its exit.
  const std::string theirs = dir_.file("theirs.k3d"), older = dir_.file("older.k3d");
  ASSERT_TRUE(WritePrivateProfileStringA(kRecent, "File1", theirs.c_str(), Profile().c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA(kRecent, "File2", older.c_str(), Profile().c_str()));
  Stop(app);
  EXPECT_EQ(ProfileValue(Profile(), kRecent, "File1"), mine);
  EXPECT_EQ(ProfileValue(Profile(), kRecent, "File2"), theirs);
  EXPECT_EQ(ProfileValue(Profile(), kRecent, "File3"), older);

  // The next start shows them all; a scene that is gone leaves the list,
  // and the exit does not bring it back from the file.
  CVexaApp again;
  ASSERT_TRUE(Start(again));
  ASSERT_EQ(again.GetRecentFileCount(), 3);
  HeadlessClearMessageBoxes();
  again.OnOpenRecentFile(ID_FILE_MRU_FILE1 + 1);  // theirs.k3d is not there
  Stop(again);
  EXPECT_EQ(ProfileValue(Profile(), kRecent, "File1"), mine);
  EXPECT_EQ(ProfileValue(Profile(), kRecent, "File2"), older);
  EXPECT_EQ(ProfileValue(Profile(), kRecent, "File3"), "");
}

TEST_F(SessionEndTest, ASignalEndsTheProgramWithItsSettingsAndKeepsTheSceneForTheNextStart) {
  // The signal with nothing open, and while the About box runs its modal
  // loop (which the end cancels, since nobody can answer it).
  struct Case {
    int signal;
    bool inDialog;
  };
  for (const Case c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGTERM, true}}) {
    SCOPED_TRACE(c.signal);
    SCOPED_TRACE(c.inDialog);
    std::string path, before;
    {
      CVexaApp app;
      ASSERT_TRUE(Start(app));
      path = Save("changed.k3d");
      before = testsupport::ReadFileBytes(path);
      DocMarkModified();
      HeadlessClearMessageBoxes();
      if (c.inDialog) {
        static bool raised;
        raised = false;
        HeadlessSetIdleHook(
            [](void*) -> BOOL {
              if (!raised && ::GetActiveWindow() != AppMainFrame->GetSafeHwnd()) {
                raised = true;
                ::raise(SIGTERM);
              }
              return FALSE;
            },
            nullptr);
        ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, kCmdAppAbout, 0);
        HeadlessSetIdleHook(nullptr, nullptr);
        EXPECT_TRUE(raised);
      } else {
        ASSERT_EQ(::raise(c.signal), 0);
      }
      EXPECT_EQ(RunToTheEnd(app), 0);
      EXPECT_TRUE(HeadlessMessageBoxes().empty());  // nobody to answer
      EXPECT_EQ(AppMainFrame, nullptr);
    }
    // The settings of the exit: the recent list.  The scene's own file is
    // as the user last saved it; the changes are in the recovery file.
    EXPECT_EQ(ProfileValue(Profile(), kRecent, "File1"), path);
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == before);
    ASSERT_TRUE(Exists(AppRecoveryFile()));
    struct stat st;
    ASSERT_EQ(::stat(AppRecoveryFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next start asks; Yes opens the kept scene under its own name,
    // with its changes still to be saved.
    {
      CVexaApp app;
      HeadlessClearMessageBoxes();
      HeadlessQueueMessageBoxAnswer(IDYES);
      ASSERT_TRUE(Start(app));
      ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
      EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(61720) + "\n\n" + path);
      ASSERT_NE(Doc(), nullptr);
      EXPECT_STREQ(Doc()->GetPathName(), path.c_str());
      EXPECT_TRUE(Doc()->IsModified());
      EXPECT_FALSE(Exists(AppRecoveryFile()));
      HeadlessQueueMessageBoxAnswer(IDNO);  // the exit's save question
      Stop(app);
    }
    // Once: the start after that asks nothing.
    {
      CVexaApp app;
      HeadlessClearMessageBoxes();
      ASSERT_TRUE(Start(app));
      EXPECT_TRUE(HeadlessMessageBoxes().empty());
      Stop(app);
    }
  }
}

TEST_F(SessionEndTest, ADamagedRegistryFileIsKeptAsideAndTheStartSaysSoOnce) {
  const std::string damaged = "KINRA3D REGISTRY 1\n[HKEY_CURRENT_USER\\Software\\Kept]\n\"a\"=dword:00000007\n"
                              "\x01\x02 not a line of this file\n[HKEY_CURRENT_USER\\Software\\Cut";
  testsupport::WriteFileBytes(ConfigFile("registry.txt"), damaged);
  {
    CVexaApp app;
    HeadlessClearMessageBoxes();
    ASSERT_TRUE(Start(app));
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(61721) + ConfigFile("registry.txt.damaged") + ".");
    Stop(app);
  }
  EXPECT_TRUE(testsupport::ReadFileBytes(ConfigFile("registry.txt.damaged")) == damaged);
  // What could be read is kept.
  EXPECT_NE(testsupport::ReadFileBytes(ConfigFile("registry.txt")).find("dword:00000007"), std::string::npos);
  {
    CVexaApp app;
    HeadlessClearMessageBoxes();
    ASSERT_TRUE(Start(app));
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    Stop(app);
  }
}

TEST_F(SessionEndTest, TheStartRemovesTheTempsOfAKilledSaveBesideARecentScene) {
  std::string path;
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    path = Save("recent.k3d");
    Stop(app);
  }
  const std::string killed = path + kSceneSaveTempSuffix, other = dir_.file("else.k3d") + kSceneSaveTempSuffix;
  testsupport::WriteFileBytes(killed, "RIFF part of a movie");
  testsupport::WriteFileBytes(other, "RIFF part of another");
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  EXPECT_FALSE(Exists(killed));
  EXPECT_FALSE(Exists(other));
  EXPECT_TRUE(Exists(path));
  Stop(app);
}

}  // namespace
