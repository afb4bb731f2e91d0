// The desktop's open of a file for a program that already runs: the Linux
// form of the shell's DDE open.  The desktop entry starts "kinra3d --open
// FILE"; that start hands FILE to a program already running on the same
// configuration folder and ends, and the running program opens it as
// File > Open does and comes to the front.  With none running the start
// goes on as usual (and listens in its turn).
//
// The meeting place is a Unix socket in $XDG_RUNTIME_DIR (the user's own
// folder, mode 0700), named by the configuration folder
// ("kinra3d-<hash of the folder's path>.sock"), made with mode 0600.  The
// running program takes a connection only from a peer of its own user
// (SO_PEERCRED).  A request is "open\n" and the file's absolute path and
// "\n" (at most 4096 bytes); the answer is "ok\n" once the file is queued to
// open.  Without $XDG_RUNTIME_DIR (an absolute path) nothing is handed and
// nothing listens.
#pragma once

#include <functional>
#include <string>

// A request as the running program reads it: "open\n", an absolute path
// of at most 4096 bytes holding no NUL, "\n", and nothing after it.  False
// for anything else.
inline bool AppParseShellOpenRequest(const std::string& request, std::string* file) {
  static const char kVerb[] = "open\n";
  if (request.size() < sizeof kVerb || request.compare(0, sizeof kVerb - 1, kVerb) != 0) return false;
  const size_t start = sizeof kVerb - 1, end = request.find('\n', start);
  if (end == std::string::npos || end + 1 != request.size()) return false;
  const size_t length = end - start;
  if (length == 0 || length > 4096 || request[start] != '/') return false;
  if (request.find('\0', start) < end) return false;
  file->assign(request, start, length);
  return true;
}

// The socket's path for the configuration folder now in use; empty without
// $XDG_RUNTIME_DIR or when the path would not fit a socket's name.
std::string AppShellOpenSocketPath();

// A start with --open: hands `file` (made absolute here) to the program
// listening on this configuration and waits (at most `waitMs`) for its
// answer.  True when it took the file: this start then ends.
bool AppHandToRunningProgram(const char* file, int waitMs = 5000);

// The running program: listens on the socket (unless another program of this
// configuration listens already, then false).  Requests are taken on the
// program's own thread, from a timer of the window system's, and `open` is
// called with each file while no modal dialog holds the program (a file
// waits while one does).
bool AppListenForShellOpen(std::function<void(const std::string& file)> open);
// Stops listening and removes the socket (at exit).
void AppStopShellOpen();
