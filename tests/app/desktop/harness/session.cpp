/*
 * Drives the desktop program over an X display as a user would, and gives tests the helpers to
 * judge the result. TheRoad builds one road per process and runs it once: the run starts the
 * program as a child, sends it keys and pointer moves, and reads its answers from a geometry file
 * and from grabs of its windows. A step goes on only after a bounded wait has found the state it
 * needs, and a failing step leaves its description in the road. The path in gGeometry lets the
 * menu code wait for the program's answer while a run is on.
 */
#include "tests/app/desktop/session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "platform/kernel/fileapi.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/headless.h"
#include "tests/support/scenechunk.h"
#include "tests/support/x11peer.h"

namespace desktop {

void Pause(int ms) { usleep(useconds_t(ms) * 1000); }

// Clicks wherever the pointer already is, so callers move it first.
void Click(xdrive::Driver& x) {
  x.PointerButton(kLeftButton, true);
  Pause(50);
  x.PointerButton(kLeftButton, false);
}

Program::~Program() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);  // only when a wait failed: the child we started
    int status;
    // Collects the killed child, which would otherwise stay behind as a zombie.
    waitpid(pid_, &status, 0);
  }
}

// The child gets this process's environment without the names in unset, and with the entries of
// set in place of inherited ones; a name in both ends up set. The result tells only whether the
// spawn worked, not whether the program came up.
bool Program::Start(const std::vector<std::string>& args, const std::vector<std::string>& unset,
                    const std::map<std::string, std::string>& set, const std::string& log) {
  log_ = log;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // An inherited entry that set also names is left out, so the variable does not occur twice:
    // HOME=/a here and HOME=/b in set leave just HOME=/b.
    bool drop = set.count(name) != 0;
    for (const std::string& u : unset) drop = drop || u == name;
    if (!drop) env.push_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  std::vector<std::string> argv{KINRA3D_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  // posix_spawn takes arrays of char pointers ended by a null. These point into argv and env, so
  // neither vector may change before the spawn.
  std::vector<char*> a, e;
  for (std::string& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  for (std::string& s : env) e.push_back(s.data());
  e.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in order: descriptor 1 opens the log, then 2 becomes a copy of it.
  // Sharing one open file keeps output and errors from overwriting each other.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int rc = posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  // Marks that there is no child, so Wait returns at once and the destructor kills nothing.
  if (rc != 0) pid_ = -1;
  return rc == 0;
}

// Polls without blocking. After a time-out pid_ is kept, so the destructor still stops the child;
// after an end it is cleared, since the number may then be reused. A child ended by a signal gives
// -1.
bool Program::Wait(int ms, int* status) {
  if (pid_ <= 0) return false;
  int raw = 0;
  bool ended = xdrive::Driver::WaitFor([&] { return waitpid(pid_, &raw, WNOHANG) == pid_; }, ms);
  if (!ended) return false;
  pid_ = -1;
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return true;
}

// Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
// counts as existing until it has been waited for.
bool Program::Running() const { return pid_ > 0 && kill(pid_, 0) == 0; }

std::string Program::Output() const {
  std::ifstream in(log_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads lines such as "frame 0 0 800 600" or "view 1 10 20 300 200 Top", the numbers being left,
// top, right and bottom edges. Only a complete frame line makes the result true. Once the file
// opens, the maps are emptied, so they change even when the result is false; active and buttons
// may be null.
bool ReadGeometry(const std::string& path, Rect* frame, std::map<int, Rect>* views, int* active,
                  std::map<UINT, Rect>* buttons) {
  std::ifstream in(path);
  if (!in) return false;
  bool haveFrame = false;
  views->clear();
  if (active) *active = 0;
  if (buttons) buttons->clear();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string what;
    s >> what;
    Rect r;
    if (what == "frame" && (s >> r.left >> r.top >> r.right >> r.bottom)) {
      *frame = r;
      haveFrame = true;
    } else if (what == "active") {
      if (active) s >> *active;
    } else if (what == "view") {
      int position = 0;
      if (s >> position >> r.left >> r.top >> r.right >> r.bottom) {
        // Skips the blank after the numbers and takes the rest of the line, so a view's name may
        // hold spaces.
        std::getline(s >> std::ws, r.name);
        (*views)[position] = r;
      }
    } else if (what == "button" && buttons) {
      UINT command = 0;
      if (s >> command >> r.left >> r.top >> r.right >> r.bottom) (*buttons)[command] = r;
    }
  }
  return haveFrame;
}

// Looks for "title POSITION left top right bottom". A missing file, line or number gives false.
bool ReadMenuTitle(const std::string& path, int position, Rect* out) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string what;
    int at = -1;
    if (s >> what >> at && what == "title" && at == position)
      return bool(s >> out->left >> out->top >> out->right >> out->bottom);
  }
  return false;
}

// The first timeline line decides: four edges of the window, then four of its client area. With
// fewer than eight numbers the result is false, though some edges may already have been stored, so
// the rectangles count only on success.
bool ReadTimeLine(const std::string& path, Rect* window, Rect* client) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string what;
    s >> what;
    if (what != "timeline") continue;
    return bool(s >> window->left >> window->top >> window->right >> window->bottom >> client->left >>
                client->top >> client->right >> client->bottom);
  }
  return false;
}

// Opens the time line with its button, drags it by its caption until its top is no higher than
// below, then clicks the frame's caption to bring the keyboard focus back for the menu keys that
// follow. On success window and client hold the place after the drag, as the file is read again at
// each look.
bool OpenTimeLineBelow(xdrive::Driver& x, const std::string& geometry, const Rect& button, int below,
                       const Rect& frameRect, unsigned long frame, Rect* window, Rect* client, std::string* why) {
  x.MovePointer(button.centreX(), button.centreY());
  Pause(100);
  Click(x);
  if (!xdrive::Driver::WaitFor([&] { return ReadTimeLine(geometry, window, client); }, kStepWait))
    return (*why = "the time line in the geometry file after its button", false);
  // The caption lies between the window's top and the client area's top, so halfway is a place to
  // hold it: 100 and 124 give 112.
  const int captionX = window->centreX(), captionY = (window->top + client->top) / 2;
  // Aims four pixels past the limit, while the check after the drag asks only for the limit: below
  // 500 and a top of 300 give a shift of 204, ending at 504. Zero or less means that the window is
  // low enough already.
  const int shift = below + 4 - window->top;
  if (shift > 0) {
    x.MovePointer(captionX, captionY);
    Pause(200);
    x.PointerButton(kLeftButton, true);
    Pause(200);
    // Moves in steps of 8 with the last one cut to fit: a shift of 20 visits 8, 16 and 20. The
    // program thus sees a drag in small moves and not one jump.
    for (int dy = 8; dy < shift + 8; dy += 8) {
      x.MovePointer(captionX, captionY + std::min(dy, shift));
      Pause(30);
    }
    Pause(200);
    x.PointerButton(kLeftButton, false);
    auto moved = [&] { return ReadTimeLine(geometry, window, client) && window->top >= below; };
    if (!xdrive::Driver::WaitFor(moved, kStepWait)) return (*why = "the time line dragged below the views", false);
  }
  x.MovePointer(frameRect.centreX(), frameRect.top + 8);
  Pause(100);
  Click(x);
  if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame; }, kStepWait))
    return (*why = "the frame's focus after a click on its caption", false);
  return true;
}

// True whenever the file opens, whatever it holds; a field without a line of its own keeps its
// default.
bool ReadState(const std::string& path, ProgramState* out) {
  std::ifstream in(path);
  if (!in) return false;
  *out = ProgramState{};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string what;
    s >> what;
    if (what == "undo" || what == "redo") {
      int offered = 0;
      std::string text;
      s >> offered;
      std::getline(s >> std::ws, text);
      (what == "undo" ? out->undoOffered : out->redoOffered) = offered != 0;
      (what == "undo" ? out->undoText : out->redoText) = text;
    } else if (what == "selected") {
      std::getline(s >> std::ws, out->selected);
    } else if (what == "transform") {
      // Twelve numbers in this order. haveTransform needs all of them, but those read before a bad
      // one stay stored, so it must be checked before the arrays are used.
      float* parts[4] = {out->position, out->rotation, out->scale, out->size};
      bool ok = true;
      for (float* p : parts)
        for (int i = 0; i < 3; ++i) ok = ok && bool(s >> p[i]);
      out->haveTransform = ok;
    } else if (what == "time") {
      s >> out->time;
    }
  }
  return true;
}

namespace {

// The geometry file of the road running (empty outside a road): the
// program's answer is waited for through it.
std::string gGeometry;

// The letter after a single ampersand, in lower case: "&File" gives 'f', and "Save && E&xit" gives
// 'x' because a double ampersand stands for a plain one. The search ends at a tab, where the
// shortcut's text begins, and 0 means no letter. The cast to unsigned char is needed because
// tolower is undefined for other negative values.
char Mnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

std::string ItemText(HMENU menu, int i) {
  char text[256] = "";
  GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
  return text;
}

}  // namespace

// Works out the keys for a command without sending any: the title's letter, to go with Alt, and
// the keys to press in the open popup. Only popups directly on the bar are searched, not menus
// nested in them, and the first that holds the command is used. On failure error says why.
MenuKeys KeysFor(HMENU bar, UINT command) {
  MenuKeys out;
  for (int t = 0; t < GetMenuItemCount(bar); ++t) {
    HMENU popup = GetSubMenu(bar, t);
    if (!popup) continue;
    std::vector<int> selectable;
    int target = -1;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      // target counts places among the items that can be selected, as the Down key passes over
      // separators. For Open, a separator and Exit, the target of Exit is 1, not 2.
      if (GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
      if (GetMenuItemID(popup, i) == command) target = int(selectable.size());
      selectable.push_back(i);
    }
    if (target < 0) continue;
    out.title = Mnemonic(ItemText(bar, t));
    if (!out.title) {
      out.error = "the title \"" + ItemText(bar, t) + "\" has no letter";
      return out;
    }
    char letter = Mnemonic(ItemText(popup, selectable[size_t(target)]));
    // Counts the wanted item too, so 1 means that its letter is unique. A letter shared by several
    // items only moves the selection from one to the next and runs nothing.
    int sharing = 0;
    for (int i : selectable) sharing += letter && Mnemonic(ItemText(popup, i)) == letter;
    if (letter && sharing == 1) {
      out.keys.push_back((unsigned char)letter);
      return out;
    }
    // A popup opened from the keyboard starts on its first item, so target 0 needs no Down and
    // target 2 needs two before Return. End reaches the last item in one key.
    if (target == int(selectable.size()) - 1) {
      out.keys.push_back(keys::kEnd);
    } else {
      for (int k = 0; k < target; ++k) out.keys.push_back(keys::kDown);
    }
    out.keys.push_back(keys::kReturn);
    return out;
  }
  out.error = "command " + std::to_string(command) + " is in no popup of the menu bar";
  return out;
}

// With dialog true this returns only when the focus has left the frame for another window.
// Otherwise it returns as soon as the keys are sent, so the caller must wait for the command's
// effect itself.
bool RunMenuCommand(xdrive::Driver& x, HMENU bar, UINT command, unsigned long frame, bool dialog,
                    std::string* why) {
  MenuKeys k = KeysFor(bar, command);
  if (!k.error.empty()) {
    *why = k.error;
    return false;
  }
  if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame; }, kStepWait)) {
    *why = "the frame's focus before command " + std::to_string(command) + " (focus " +
           std::to_string(x.Focus()) + ", frame " + std::to_string(frame) + ")";
    return false;
  }
  // The keys must reach the frame's own loop: views still being drawn
  // (a scene just opened, say) take the messages while they draw and
  // dispatch keys untranslated, which opens no menu.  The program answers
  // once it waits for input.
  if (!gGeometry.empty()) Answered(x, frame, gGeometry);
  x.KeyWith(keys::kAlt, (unsigned char)k.title);
  for (unsigned long key : k.keys) x.Key(key);
  if (!dialog) return true;
  if (!xdrive::Driver::WaitFor([&] { return x.Focus() != 0 && x.Focus() != frame; }, kStepWait)) {
    *why = "the dialog of command " + std::to_string(command);
    return false;
  }
  // Likewise the keys typed into the dialog must reach its own loop (views
  // drawn again under it take the messages meanwhile).
  if (!gGeometry.empty()) Answered(x, frame, gGeometry);
  return true;
}

// Limits the time the program is found waiting, not the time it works. With waitingMs at 5000, a
// program that computes for 20 seconds and then waits for 3 is still given time, as long as mostMs
// allows it. Without a valid pid all the time counts as waiting.
bool WhileWorking(pid_t pid, const std::function<bool()>& done, int waitingMs, int mostMs) {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  Clock::duration waited{};
  // Giving up also makes the lambda return true, to end WaitFor early; this flag tells that case
  // from success.
  bool givenUp = false;
  const bool held = xdrive::Driver::WaitFor(
      [&] {
        // Asked before the process is looked at, so a result that is already there counts even if
        // the program has ended since.
        if (done()) return true;
        const auto now = Clock::now();
        // The whole stretch since the last look is counted by the state found now; a stretch that
        // ends with the program running adds nothing.
        if (pid <= 0 || ProcessWaiting(pid)) waited += now - last;
        last = now;
        givenUp = waited > std::chrono::milliseconds(waitingMs) || (pid > 0 && ProcessGone(pid));
        return givenUp;
      },
      mostMs);
  return held && !givenUp;
}

// Sends the frame a numbered mark and waits until the geometry file shows that number, which means
// the program has got round to the message. The number grows with each call, so a mark left in the
// file by an earlier call is not taken for the new one.
bool Answered(xdrive::Driver& x, unsigned long frame, const std::string& geometry) {
  static unsigned long marks = 0;
  const unsigned long mark = ++marks;
  x.SendMark(frame, mark);
  // While the program computes (a page or a preview drawn slowly on a busy
  // machine) the wait goes on, up to a limit the run's own time-out would
  // reach anyway.
  const std::vector<uint32_t> pid = x.Cardinals(frame, "_NET_WM_PID");
  return WhileWorking(
      pid.empty() ? -1 : pid_t(pid[0]),
      [&] {
        std::ifstream in(geometry);
        std::string line;
        while (std::getline(in, line)) {
          std::istringstream s(line);
          std::string what;
          unsigned long n = 0;
          if ((s >> what) && what == "mark" && (s >> n)) return n == mark;
        }
        return false;
      },
      kStepWait, 6 * kStepWait);
}

// Wants two successful grabs in a row to be equal. The first is compared with an empty image, so a
// picture with any content needs at least two looks. out is written only on success.
bool Settled(const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out) {
  xdrive::Image last;
  return xdrive::Driver::WaitFor(
      [&] {
        xdrive::Image now;
        if (!grab(&now)) return false;
        const bool same = now == last;
        last = now;
        if (same) *out = now;
        return same;
      },
      kStepWait);
}

// Stricter than Settled: the picture must stay equal for stillMs, and a change starts that time
// again. The whole wait is bounded by kStepWait, so stillMs has to be well below it.
bool StillFor(const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out, int stillMs) {
  using Clock = std::chrono::steady_clock;
  xdrive::Image last;
  auto since = Clock::now();
  return xdrive::Driver::WaitFor(
      [&] {
        xdrive::Image now;
        if (!grab(&now)) return false;
        if (!(now == last)) {
          last = now;
          since = Clock::now();
          return false;
        }
        if (Clock::now() - since < std::chrono::milliseconds(stillMs)) return false;
        *out = now;
        return true;
      },
      kStepWait);
}

bool WindowGone(xdrive::Driver& x, const Program& program, unsigned long id) {
  for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
    if (w.id == id) return false;
  return true;
}

namespace {

// Made to be added to a failure's text, each window in the form 'Scene' 42 800x600+10+20: name,
// id, size and place.
std::string ProgramWindowsOf(xdrive::Driver& x, pid_t pid) {
  std::string shown = "; the program's windows:";
  for (const xdrive::TopWindow& w : x.WindowsOf(pid))
    shown += " '" + w.name + "' " + std::to_string(w.id) + " " + std::to_string(w.width) + "x" +
             std::to_string(w.height) + "+" + std::to_string(w.x) + "+" + std::to_string(w.y);
  return shown;
}

}  // namespace

std::string ProgramWindows(xdrive::Driver& x, const Program& program) { return ProgramWindowsOf(x, program.pid()); }

void PointerToCorner(xdrive::Driver& x) {
  int width = 0, height = 0;
  x.ScreenSize(&width, &height);
  // The last pixel on the screen: 1023, 767 when it is 1024 by 768.
  x.MovePointer(width - 1, height - 1);
}

namespace {

// The process's state letter in /proc ("PID (NAME) STATE ...": the name may
// hold spaces and parentheses); 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The last closing parenthesis ends the name even if the name holds some itself: in "12 (a) b) S
  // 1" the state S stands two characters after it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  return line[close + 2];
}

}  // namespace

// R is running or ready to run, and Z and X have ended. Any other state, such as the S of a sleep,
// counts as waiting.
bool ProcessWaiting(pid_t pid) {
  const char state = ProcessState(pid);
  return state != 0 && state != 'R' && state != 'Z' && state != 'X';
}

// A zombie counts as gone: a child that has ended keeps its /proc entry until its parent waits for
// it.
bool ProcessGone(pid_t pid) {
  const char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X';
}

// The smallest box around the pixels that differ outside ignore, its right and bottom edges
// exclusive: changes at (3,4) and (7,5) give 3, 4, 8, 6. Images of different sizes count as
// changed all over.
Box ChangedBox(const xdrive::Image& a, const xdrive::Image& b, const Box& ignore) {
  if (a.width != b.width || a.height != b.height) return Box{0, 0, a.width, a.height};
  // Starts inside out, so the first differing pixel sets all four edges. If none does, the box
  // stays empty and a plain empty one is returned.
  Box box{a.width, a.height, 0, 0};
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const size_t i = size_t(y) * size_t(a.width) + size_t(x);
      if (a.pixels[i] == b.pixels[i]) continue;
      if (x >= ignore.left && x < ignore.right && y >= ignore.top && y < ignore.bottom) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  return box.empty() ? Box{} : box;
}

// Looks about every 10 ms until the picture is still while the program waits for input, or until
// only one small part of it keeps changing. live receives that part, or an empty box for a still
// picture, in the form that ChangedBox takes as its ignore.
bool SettledWhileIdle(pid_t pid, const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out, Box* live,
                      int quietMs) {
  constexpr int kAnimationAfter = 3000;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  xdrive::Image last;
  bool have = false;
  auto since = start;  // when a change outside the live box was last seen
  Box moving;          // what changed since then
  // looks counts the unchanged grabs since the last change, waiting those of them that found the
  // program waiting, and changes the small changes gathered in moving.
  int looks = 0, waiting = 0, changes = 0;
  while (Clock::now() - start < std::chrono::milliseconds(kStepWait)) {
    xdrive::Image now;
    if (!grab(&now)) {
      // With no earlier picture to compare, the next grab counts as changed all over and starts
      // the quiet time again.
      have = false;
      usleep(10000);
      continue;
    }
    const bool idle = ProcessWaiting(pid);
    const auto t = Clock::now();
    const Box changed = have ? ChangedBox(now, last) : Box{0, 0, now.width, now.height};
    // The largest area still taken for an animation, a sixth of the picture: 600 by 400 pixels
    // allow 40000.
    const long small = long(now.width) * long(now.height) / 6;
    if (!changed.empty()) {
      // The box around the new change and those gathered so far. An empty moving has no real left
      // or top edge, so the new change's own edges are used for these.
      const Box both{std::min(moving.empty() ? changed.left : moving.left, changed.left),
                     std::min(moving.empty() ? changed.top : moving.top, changed.top),
                     std::max(moving.right, changed.right), std::max(moving.bottom, changed.bottom)};
      // A small change leaves since alone, so the quiet time runs on through an animation. A large
      // one, changes too far apart to fit a small box, or the first grab set it back.
      if (have && both.area() <= small) {
        moving = both;
        ++changes;
      } else {
        since = t;
        moving = Box{};
        changes = 0;
      }
      looks = waiting = 0;
    } else {
      ++looks;
      waiting += idle;
    }
    last = now;
    have = true;
    // Both outcomes need quietMs since the last large change. A still picture also needs five
    // equal looks, with the program waiting in more than half of them: 3 of 5 will do, 2 will not.
    if (t - since >= std::chrono::milliseconds(quietMs)) {
      // Still: the program must be found waiting in most looks (one that
      // computes between two steps of its drawing is found running).
      // Moving: only the one box, again and again.
      const bool still = moving.empty() && looks >= 5 && 2 * waiting > looks;
      // An animation is told from a window whose parts are still being
      // painted one by one by its lasting: only once the wait is long past
      // what a page's paint takes.
      const bool animated = !moving.empty() && changes >= 3 && t - start >= std::chrono::milliseconds(kAnimationAfter);
      if (still || animated) {
        *out = now;
        if (live) *live = moving;
        return true;
      }
      // A single late change of a small part: wait for it to settle too.
      if (!moving.empty() && changes < 3 && looks >= 5) {
        since = t;
        moving = Box{};
        changes = 0;
      }
    }
    usleep(10000);
  }
  return false;
}

// Any part of a window's name may match, and the first match is taken, so title should be
// distinctive among the program's windows.
bool WindowNamed(xdrive::Driver& x, pid_t pid, const std::string& title, xdrive::TopWindow* out) {
  for (const xdrive::TopWindow& w : x.WindowsOf(pid))
    if (w.name.find(title) != std::string::npos) {
      *out = w;
      return true;
    }
  return false;
}

// Place and size must equal the rectangle exactly, so a window that has not yet reached its
// reported place is not taken, nor another one with a similar title.
bool WindowAt(xdrive::Driver& x, pid_t pid, const std::string& title, const Rect& where, xdrive::TopWindow* out) {
  for (const xdrive::TopWindow& w : x.WindowsOf(pid))
    if (w.name.find(title) != std::string::npos && w.x == where.left && w.y == where.top &&
        w.width == where.width() && w.height == where.height()) {
      *out = w;
      return true;
    }
  return false;
}

// The pointer is put on the button, and the picture left to settle, before the reference grab.
// Whatever the pointer's arrival changes is then already in before, and a later difference speaks
// for the click.
bool ChooseTool(xdrive::Driver& x, const Rect& button, const std::function<bool(const Rect&, xdrive::Image*)>& grab) {
  x.MovePointer(button.centreX(), button.centreY());
  xdrive::Image before, now;
  if (!Settled([&](xdrive::Image* out) { return grab(button, out); }, &before)) return false;
  Click(x);
  return xdrive::Driver::WaitFor([&] { return grab(button, &now) && now.Differences(before) > 0; }, kStepWait);
}

// r is in screen coordinates, but the grab counts from the window's corner: a left edge of 130 in
// a window at 100 becomes 30.
bool GrabOf(xdrive::Driver& x, const xdrive::TopWindow& window, const Rect& r, xdrive::Image* out) {
  return x.Grab(window.id, r.left - window.x, r.top - window.y, r.width(), r.height(), out);
}

namespace {

// FALSE leaves each message to the dialog's default handling.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

// Finds where an item lies from the outer corner of its dialog's window, caption and border
// included, so it can be added to the place of the program's own dialog. Template units depend on
// the dialog's font, so a hidden copy of the dialog is made to convert them.
bool DialogItemRect(UINT dialogTemplate, int id, Rect* out, std::string* why) {
  HMODULE resources = LoadLibraryA(testsupport::ResourceFile());
  if (!resources) return (*why = "the resource library", false);
  bool found = false;
  HRSRC resource = FindResourceA(resources, MAKEINTRESOURCEA(dialogTemplate), RT_DIALOG);
  HGLOBAL loaded = resource ? LoadResource(resources, resource) : nullptr;
  const auto* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  const size_t size = resource ? SizeofResource(resources, resource) : 0;
  DlgTemplate parsed;
  if (!bytes || !DlgTemplateParse(bytes, size, &parsed)) {
    *why = "dialog template " + std::to_string(dialogTemplate);
  } else {
    // The copy made here skips the controls it cannot make (the style's
    // DS_NOFAILCREATE; the style is the first word of the plain form and
    // the fourth of the extended one) and is never shown.
    std::vector<uint8_t> copy(bytes, bytes + size);
    // The style is stored lowest byte first: DS_NOFAILCREATE falls in its first byte and
    // WS_VISIBLE in its fourth. The size check keeps both writes inside the copy.
    const size_t at = parsed.extended ? 12 : 0;
    if (copy.size() >= at + 4) {
      copy[at] |= uint8_t(DS_NOFAILCREATE);
      copy[at + 3] &= uint8_t(~(WS_VISIBLE >> 24));
    }
    HWND dialog = CreateDialogIndirectParamA(resources, copy.data(), nullptr, QuietDialogProc, 0);
    const DlgTemplateItem* item = nullptr;
    for (const DlgTemplateItem& i : parsed.items)
      if (int(i.id) == id) item = &i;
    if (!dialog) {
      *why = "a copy of dialog template " + std::to_string(dialogTemplate);
    } else if (!item) {
      *why = "item " + std::to_string(id) + " of dialog template " + std::to_string(dialogTemplate);
    } else {
      // Template units become client pixels, then screen pixels, then offsets from the window. An
      // item at client x 20, with the client area starting at 103 and the window at 100, gives 23.
      RECT r{item->x, item->y, item->x + item->cx, item->y + item->cy};
      MapDialogRect(dialog, &r);
      POINT client{0, 0};
      ClientToScreen(dialog, &client);
      RECT window;
      GetWindowRect(dialog, &window);
      out->left = r.left + client.x - window.left;
      out->top = r.top + client.y - window.top;
      out->right = r.right + client.x - window.left;
      out->bottom = r.bottom + client.y - window.top;
      found = true;
    }
    if (dialog) DestroyWindow(dialog);
  }
  FreeLibrary(resources);
  return found;
}

// A white picture of one pixel, built byte by byte with the lowest byte first, so that struct
// padding and the machine's byte order play no part. The 58 is the whole file: 14 bytes of file
// header, 40 of picture header and 4 of pixels, which start at 54.
std::string OnePixelBmp() {
  std::string b = "BM";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) { b.push_back(char(v & 0xFF)), b.push_back(char(v >> 8)); };
  u32(58), u32(0), u32(54);
  u32(40), u32(1), u32(1), u16(1), u16(24), u32(0), u32(4), u32(0), u32(0), u32(0), u32(0);
  // The length is given because the text ends in a zero byte that a plain C string would lose.
  // Three bytes are the colour and the fourth fills the row up to a multiple of four.
  b += std::string("\xFF\xFF\xFF\0", 4);
  return b;
}

// The map runs in rising order and only a higher count replaces the best, so a tie goes to the
// lowest colour value. An image without pixels gives 0.
uint32_t MostCommonColour(const xdrive::Image& image) {
  std::map<uint32_t, long> counts;
  for (uint32_t p : image.pixels) ++counts[p];
  uint32_t best = 0;
  long most = -1;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      best = colour;
      most = n;
    }
  return best;
}

// The bytes of the file's scene chunk after their native header. An unreadable chunk gives an
// empty result; if the header does not parse or claims more bytes than there are, the chunk is
// returned whole.
std::vector<uint8_t> SceneStream(const std::string& path) {
  std::vector<uint8_t> stream;
  CMemFile chunk;
  if (AviReadChunk(&chunk, path.c_str(), kSceneChunkTag) != 1) return stream;
  stream.resize(chunk.GetLength());
  chunk.SeekToBegin();
  // Cuts the buffer to what was really read, should that be less than the chunk's length.
  stream.resize(chunk.Read(stream.data(), (UINT)stream.size()));
  SceneNativeHeader header;
  if (SceneParseNative(stream.data(), stream.size(), &header) == 0 && header.headerBytes <= stream.size())
    stream.erase(stream.begin(), stream.begin() + long(header.headerBytes));
  return stream;
}

// The document lives only while look runs and is disposed of right after, so look must copy
// whatever it wants to keep.
bool LookAtSavedScene(const std::string& path, std::string* error, const std::function<void(SceneDoc)>& look) {
  // The length byte comes first, as in the view names: 5, then the five letters.
  const unsigned char name[] = "\x05Saved";
  SceneDoc doc = testsupport::ReadSceneChunk(path, name, error);
  if (!doc) return false;
  look(doc);
  DocDispose(doc);
  return true;
}

// --- The road ------------------------------------------------------------------------------

bool Road::Fail(const std::string& step) {
  // Returning false lets a step record its failure and end in one statement. A later failure
  // replaces the text of an earlier one.
  failure = step;
  return false;
}

// Empty if the string is missing or the resources are not loaded, which they are only during Run.
std::string Road::Text(UINT id) {
  char text[256] = "";
  if (resources_) LoadStringA(resources_, id, text, sizeof text);
  return text;
}

// Each menu is remembered for Run to destroy at its end, so a handle must not be used after the
// run.
HMENU Road::Menu(UINT id) {
  HMENU menu = resources_ ? LoadMenuA(resources_, MAKEINTRESOURCEA(id)) : nullptr;
  if (menu) menus_.push_back(menu);
  return menu;
}

// Takes the road from start to end: Prepare before the resources are loaded, Load with them in
// place, Configure for the last changes to the environment, then the program's start, Steps and
// Ended. It returns nothing; what went wrong is found in failure.
void Road::Run(const char* display) {
  xdrive::Driver x;
  if (!x.Open(display) || !x.HasTest()) return (void)Fail("the display or its XTest extension");
  if (!Prepare(x)) return;
  resources_ = LoadLibraryA(testsupport::ResourceFile());
  HMENU bar = Menu(kSceneTemplateMenu);
  const std::string title = Text(kTxtAppTitle);
  const bool loaded = Load();
  if (bar && !title.empty() && loaded) {
    x.MovePointer(int(startPointer.x), int(startPointer.y));
    const std::string geometry = dir.file("geometry.txt");
    // From here until it is cleared below, RunMenuCommand waits for the program's answer before it
    // sends keys.
    gGeometry = geometry;
    std::map<std::string, std::string> env = {
        {"HOME", dir.file("home")},
        {"XDG_CONFIG_HOME", dir.file("xdg")},
        {"KINRA3D_CONFIG", dir.file("config-desktop")},
        {"KINRA3D_GEOMETRY_FILE", geometry},
        {"DISPLAY", display},
    };
    // Declared inside this block so that a child still running is killed at its end, before the
    // menus and the resource library go.
    Program program;
    // Configure may still alter env, so it has to come before the start. Fail returns false, so a
    // start that fails is recorded and the block is skipped.
    if (Configure(&env) && (program.Start(args, {}, env, dir.file("desktop.log")) || Fail("the start"))) {
      // Kept for steps that are not handed the Program, such as SaveAs.
      program_ = program.pid();
      if (services) {
        // This process reads the saved scenes with services of its own,
        // from a configuration of their own, as empty as the program's.
        setenv("KINRA3D_CONFIG", dir.file("config-test").c_str(), 1);
        if (!DesktopStartServices(&servicesError)) servicesError = "services: " + servicesError;
      }
      Steps(x, program, bar, title, geometry);
      // A program still running after a failed step is stopped by the
      // destructor.
      output = program.Output();
      Ended();
    }
    gGeometry.clear();
  } else {
    Fail(resourcesMissing);
  }
  for (HMENU menu : menus_) DestroyMenu(menu);
  menus_.clear();
  if (resources_) FreeLibrary(resources_);
  resources_ = nullptr;
}

// Works in two stages, as the second needs the first: the geometry file gives the frame's
// rectangle, then a window with the title must stand exactly there.
bool Road::WaitForFrame(xdrive::Driver& x, Program& program, const std::string& title, const std::string& geometry,
                        xdrive::TopWindow* frame, Rect* frameRect, std::map<int, Rect>* views, int frameWait) {
  // A sanitized program starting on a loaded machine is found running or
  // ready to run for much of its start: the bounds count the time it is
  // found waiting (for the display, for nothing), and it ending ends them.
  if (!WhileWorking(program.pid(), [&] { return ReadGeometry(geometry, frameRect, views); }, kStartWait,
                    6 * kStartWait))
    return Fail(ProcessGone(program.pid()) ? "the geometry file (the program ended at its start)" : "the geometry file");
  if (!WhileWorking(program.pid(), [&] { return WindowAt(x, program.pid(), title, *frameRect, frame); }, frameWait,
                    6 * frameWait))
    return Fail("the frame window where the geometry file says");
  return true;
}

// Waits until view 1 has a real size and each wanted button is listed. The outputs are filled
// again at each look, so after a failure they hold whatever was read last.
bool Road::NewScene(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& geometry, Rect* frameRect,
                    std::map<int, Rect>* views, const std::vector<UINT>& wanted, std::map<UINT, Rect>* buttons,
                    int* active) {
  std::string why;
  if (!RunMenuCommand(x, bar, kCmdFileNew, frame, false, &why)) return Fail(why);
  std::map<UINT, Rect> shownButtons;
  // The wanted commands are looked up in this map, so one is needed even when the caller passes
  // none.
  if (!buttons) buttons = &shownButtons;
  auto shown = [&] {
    if (!ReadGeometry(geometry, frameRect, views, active, buttons)) return false;
    auto first = views->find(1);
    if (first == views->end() || first->second.width() <= 0 || first->second.height() <= 0) return false;
    for (UINT command : wanted)
      if (!buttons->count(command)) return false;
    return true;
  };
  if (xdrive::Driver::WaitFor(shown, kStepWait)) return true;
  return Fail(wanted.empty() ? "the first view after File > New" : "the first view and the tool bar's buttons after File > New");
}

// Types the full path into the dialog and waits for two things together: the file exists and the
// focus is back on the frame. The file alone would not do, as it can be there while a dialog still
// has the focus.
bool Road::SaveAs(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, std::string* path) {
  *path = dir.file(name);
  std::string why;
  if (!RunMenuCommand(x, bar, kCmdFileSaveAs, frame, true, &why)) return Fail(why);
  x.Type(*path);
  x.Key(keys::kReturn);
  auto saved = [&] { return x.Focus() == frame && GetFileAttributesA(path->c_str()) != INVALID_FILE_ATTRIBUTES; };
  // The save renders the scene's movie first, its Rendering dialog shown
  // meanwhile (a sanitized program on a busy machine takes a while): the
  // bound runs from the last look that found the dialog.
  using Clock = std::chrono::steady_clock;
  auto lastBusy = Clock::now();
  const int total = 15 * kSaveWait;  // however long the render takes, the run ends
  // Also true when kSaveWait has passed since the dialog was last seen, so saved is asked again
  // after the wait to tell success from giving up.
  auto done = [&] {
    if (saved()) return true;
    for (const xdrive::TopWindow& w : x.WindowsOf(program_))
      if (w.name == "Rendering") lastBusy = Clock::now();
    return Clock::now() - lastBusy > std::chrono::milliseconds(kSaveWait);
  };
  if (!xdrive::Driver::WaitFor(done, total) || !saved()) {
    const bool written = GetFileAttributesA(path->c_str()) != INVALID_FILE_ATTRIBUTES;
    return Fail("the save of " + name + (written ? " (the file is there)" : " (no file)") + ", focus " +
                std::to_string(x.Focus()) + ", frame " + std::to_string(frame) + ProgramWindowsOf(x, program_));
  }
  return true;
}

// The picture taken first stays in empty for the caller, and any difference from it after the
// click is taken as the sign that the object was drawn.
bool Road::MakeExtrusion(xdrive::Driver& x, const xdrive::TopWindow& frame, const Rect& view, const Rect& tool,
                         xdrive::Image* empty) {
  auto grab = [&](const Rect& r, xdrive::Image* out) { return GrabOf(x, frame, r, out); };
  if (!Settled([&](xdrive::Image* out) { return grab(view, out); }, empty))
    return Fail("a settled grab of the empty view");
  if (!ChooseTool(x, tool, grab)) return Fail("the extrusion tool's button after the click");
  // A click in the middle of the view makes the object there.
  x.MovePointer(view.centreX(), view.centreY());
  Pause(100);
  Click(x);
  xdrive::Image now;
  if (!xdrive::Driver::WaitFor([&] { return grab(view, &now) && now.Differences(*empty) > 0; }, kStepWait))
    return Fail("the view after the click with the tool");
  return true;
}

// Returns once the keys are sent; the caller waits for the picture or the state to change.
bool Road::Undo(xdrive::Driver& x, unsigned long frame) {
  if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame; }, kStepWait))
    return Fail("the frame's focus before Undo");
  x.KeyWith(keys::kControl, 'z');
  return true;
}

// exitStatus is written only if the program ends in time. A program that does not is left to the
// destructor, and its windows are named in the failure.
bool Road::Exit(xdrive::Driver& x, Program& program, HMENU bar, unsigned long frame) {
  std::string why;
  if (!RunMenuCommand(x, bar, kCmdAppExit, frame, false, &why)) return Fail(why);
  if (!program.Wait(kStepWait, &exitStatus))
    return Fail("the end after File > Exit (windows: " + ProgramWindows(x, program) + ")");
  return true;
}

namespace {

std::unique_ptr<Road> gRoad;

// The road goes before the tests' end, with the program's windows and
// this process's services.
class RoadCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    gRoad.reset();
    DesktopStopServices();
  }
};
// Registered while statics are initialised, before any test runs. GoogleTest takes over the object
// and deletes it.
const auto* gCleanup = ::testing::AddGlobalTestEnvironment(new RoadCleanup);

}  // namespace

// Null without a display to test on. The first call makes the road and runs it, and later calls
// get the same one without using their make. A failed run is not repeated either, so callers must
// look at its failure.
Road* TheRoad(const std::function<std::unique_ptr<Road>()>& make) {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  if (!gRoad) {
    gRoad = make();
    // One test on the display at a time (the display tests' own lock).
    x11test::DisplayLock lock;
    lock.Take(display);
    gRoad->Run(display);
  }
  return gRoad.get();
}

}  // namespace desktop
