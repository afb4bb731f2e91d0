// What the desktop tests share: the program started as a child process,
// the geometry file it writes, the keys that reach a menu command, and a
// settled grab of a window's pixels.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/user/winuser.h"
#include "tests/app/desktop/xdrive.h"

namespace desktop {

// Keysyms used here (X11/keysymdef.h), without Xlib's macros.
namespace keys {
constexpr unsigned long kAlt = 0xFFE9;  // Alt_L
constexpr unsigned long kControl = 0xFFE3;  // Control_L
constexpr unsigned long kReturn = 0xFF0D;
constexpr unsigned long kDown = 0xFF54;
constexpr unsigned long kEnd = 0xFF57;
constexpr unsigned long kTab = 0xFF09;
}  // namespace keys

// Bounds of the waits, in milliseconds of real time (a sanitized program
// starts in well under the first).
constexpr int kStartWait = 20000;
constexpr int kStepWait = 10000;
constexpr int kSaveWait = 20000;

// kinra3d as a child process; a program still running when the object
// goes is killed.
class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();
  // Starts kinra3d with the arguments; `unset` names variables taken out
  // of the environment, `set` those put in.  Its output goes to `log`.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& unset,
             const std::map<std::string, std::string>& set, const std::string& log);
  pid_t pid() const { return pid_; }
  // Waits for the end; true with the exit status (-1 for a signal).
  bool Wait(int ms, int* status);
  bool Running() const;
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::string log_;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string name;  // a view's name
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  int centreX() const { return (left + right) / 2; }
  int centreY() const { return (top + bottom) / 2; }
};

// The geometry file: "frame L T R B", "view P L T R B NAME", "active P" and
// "button COMMAND L T R B" lines, screen coordinates (a view's window's
// client area; its record's name; the position of the frame's active view;
// a shown tool bar's button).  False while the file is missing or holds no
// frame.
bool ReadGeometry(const std::string& path, Rect* frame, std::map<int, Rect>* views, int* active = nullptr,
                  std::map<UINT, Rect>* buttons = nullptr);

// How a user reaches a command of the frame's menu bar with the keyboard:
// Alt with the title's letter opens its popup with the first item
// selected; then the item's letter when no other item shares it, else End
// for the last item, else Down to it; Return.
struct MenuKeys {
  char title = 0;
  std::vector<unsigned long> keys;
  std::string error;
};
MenuKeys KeysFor(HMENU bar, UINT command);

// Runs a menu command by its keys once the frame has the focus; for a
// command with a dialog, waits until a window other than the frame has the
// focus.  False with the reason.
bool RunMenuCommand(xdrive::Driver& x, HMENU bar, UINT command, unsigned long frame, bool dialog,
                    std::string* why);

// Two grabs a moment apart that are equal: what the program has drawn.
bool Settled(const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out);

// Whether the process is waiting (sleeping or stopped), not running or
// ready to run on a processor: its state in /proc.  False when it is gone.
bool ProcessWaiting(pid_t pid);

// What the program has finished drawing when it draws a picture in steps
// (a window's children painted one after another, then perhaps a preview
// refined pass by pass): grabs a few milliseconds apart until, for
// `quietMs`, either nothing changed while the program, in most looks, was
// waiting for input rather than computing its next step, or, after three
// seconds of waiting, only one small rectangle kept changing (at least
// three times) while the rest stayed (an animation: the program's other
// drawing is done, since a window's timer runs only once its paints are).  The picture and that live rectangle
// (empty for a still picture), window coordinates.  Bounded by kStepWait;
// false when the picture never settles.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  long area() const { return empty() ? 0 : long(right - left) * long(bottom - top); }
};
bool SettledWhileIdle(pid_t pid, const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out,
                      Box* live = nullptr, int quietMs = 400);
// The box of the pixels that differ between two pictures of one size,
// leaving out those inside `ignore`; empty when none (or the sizes differ:
// then the whole of `a`).
Box ChangedBox(const xdrive::Image& a, const xdrive::Image& b, const Box& ignore = Box{});

}  // namespace desktop
