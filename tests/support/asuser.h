// Running part of a test as an ordinary user.  The suite often runs as the
// administrator, whom the system lets write any file; what an ordinary user
// meets (a folder without write permission, another user's group) is seen
// only in a process that is not.  AsUser runs `body` in a child process as
// "nobody" when this process is the administrator (as itself otherwise) and
// answers the child's exit status: 0 for a body that answered 0, the body's
// answer, or 255 when the child could not become the user.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace testsupport {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The user a folder is given to so that AsUser's body may write in it.
inline void GiveToUser(const std::string& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kNobody, kNogroup) != 0) std::abort();
}

inline int AsUser(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return 254;
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) ::_exit(255);
    }
    ::_exit(body() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return 254;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
