// A fresh window system and a private configuration folder for every test,
// the compiled resource library named for the application object, and a
// record of the start-up steps and the later parts' hooks as they run.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"

namespace apptest {

// The configuration folder of the binary (set before the first test, since
// several layers keep the folder they found first).
const std::string& ConfigFolder();
// A file of the configuration folder.
std::string ConfigFile(const std::string& name);
// The start-up steps and hook calls seen, in order.
std::vector<std::string>& Steps();
// The value of [section] key of a profile file ("" when missing).
std::string ProfileValue(const std::string& file, const char* section, const char* key);
// Adds the command ids of a menu's items, its popups' items among them.
void CollectMenu(HMENU menu, std::set<UINT>* ids);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs start-up on `commandLine`: TRUE when it answered TRUE.
  BOOL Start(CVexaApp& app, const char* commandLine = "");
  // Closes the frame as the user does (WM_CLOSE) when it is there, runs the
  // messages that follow, then the application's exit.
  int Stop(CVexaApp& app);
  // Every waiting message dispatched.
  void Pump();
  // The preferences' start-up mode for the next start (0, 1 or 2).
  void SetStartupMode(int mode);
  // The current scene as File Save writes it (the frame's document's
  // native data), into `path`.
  void WriteCurrentScene(const std::string& path);
  // The scene the program starts on, written into `path` by a start of its
  // own (the program stopped again after it).
  void WriteStartScene(const std::string& path);
  // Object > New Text as a user gives it: the text typed into the dialog,
  // then OK clicked.
  void NewTextByDialog(const std::string& text);

  AppStartHooks hooks_{};
  std::string cmdLine_;
};

}  // namespace apptest
