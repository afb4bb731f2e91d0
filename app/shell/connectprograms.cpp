// Starting other programs: the frame's player command and the suite's
// media browser.  A program is started from its words, the first its file
// (looked up on the search path when it holds no '/'), without a shell:
// no blank, quote or '$' in a word is read by anything but the program.
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "platform/mfc/app.h"
#include "suite/runtime/config.h"

extern char** environ;

namespace {

// The suite's program starts come as one command line: its words are split
// as the program's own command line is (blanks between words, double
// quotes around a word that holds blanks).  The platform's convention: 32
// or more when the program started, 0 when not.
UINT StartCommandLine(LPCSTR commandLine, UINT) {
  const std::vector<std::string> words = AfxSplitCommandLine(commandLine);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  return AppStartProgram(argv.data(), int32_t(argv.size())) ? 33 : 0;
}

}  // namespace

int32_t AppStartProgram(const char* const* words, int32_t count) {
  if (!words || count < 1 || !words[0] || !*words[0]) return 0;
  std::vector<char*> argv;
  for (int32_t i = 0; i < count; ++i) argv.push_back(const_cast<char*>(words[i] ? words[i] : ""));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
  // The program lives on its own; its end is collected so that it leaves
  // no zombie behind.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return 1;
}

void AppConnectProgramHooks() {
  gShellCmdHooks.startProgram = AppStartProgram;
  CfgSetProgramStarter(StartCommandLine);
}
