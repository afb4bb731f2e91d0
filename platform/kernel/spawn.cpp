// Programs started with posix_spawn and waited for with waitpid.
#include "platform/kernel/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int KrnRunProgramAndWait(const char* program, const char* argument) {
  if (!program || !*program) return -1;
  // A null argument simply ends the list early, so the program gets its name alone.
  char* argv[3] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; giving up then would leave the child unreaped.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A program killed by a signal has no exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
