// Helpers for the tests that run on a virtual X server (KINRA_TEST_DISPLAY;
// skipped without one): the lock that lets one such test at a time use the
// display, input made through XTest as a user makes it, and the pixels of a
// window read back.  Xlib's own header stays out of this one (its macros
// Bool, None and Status clash with names of the tests).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

namespace x11test {

// The display the tests run on (KINRA_TEST_DISPLAY); null when none is set.
const char* TestDisplay();

// Milliseconds of real time since `start`.
long Since(std::chrono::steady_clock::time_point start);

// The bound of a wait for what the server or this process is sure to do
// (an event's arrival, a window's paint on the server), in milliseconds of
// real time: long enough for a loaded machine running a sanitized build,
// since it is only reached when a test fails.
constexpr int kWait = 15000;

// Tests on one display share its pointer, focus and selections: each holds
// this lock (a file named after the display) while it uses the display, so
// that they run one at a time whatever starts them in parallel.
class DisplayLock {
 public:
  DisplayLock() = default;
  ~DisplayLock() { Release(); }
  DisplayLock(const DisplayLock&) = delete;
  DisplayLock& operator=(const DisplayLock&) = delete;

  // Waits for the lock of `display`; false when its file cannot be opened
  // or locked.
  bool Take(const char* display);
  // Lets the next test in.
  void Release();

 private:
  int fd_ = -1;
};

// A click of the first button at (x, y) of the screen, flushed to the
// server.
void Click(Display* dpy, int x, int y);

// A key pressed and released by its keysym, with `modifier` (a keysym, 0:
// none) held around it, and Shift too when the keysym is only on the key's
// shifted level; a round trip follows, so the events are in the server's
// queue before the call returns.  A keysym no key has is bound to a free
// key code first.
void PressKey(Display* dpy, unsigned long keysym, unsigned long modifier = 0);

// The pixels (0x00RRGGBB, rows top first) of the rectangle of a window, in
// the window's coordinates; false when the window is gone or the rectangle
// is not inside it.
bool Grab(Display* dpy, unsigned long window, int x, int y, int width, int height, std::vector<uint32_t>* pixels);

// Another client owning CLIPBOARD, answering from its own thread and
// connection: TARGETS, and each offered target's bytes (INCR when asked;
// with `stall` an INCR transfer stops after its first chunk).  With
// `answer` false it never answers (a stalled program): its requests are
// only counted.
class ForeignOwner {
 public:
  ForeignOwner(const char* display, std::vector<std::pair<std::string, std::string>> offers, bool incr = false,
               bool stall = false, bool answer = true);
  ~ForeignOwner();
  ForeignOwner(const ForeignOwner&) = delete;
  ForeignOwner& operator=(const ForeignOwner&) = delete;

  // The TARGETS requests it has read so far (each counted before it is
  // answered).
  int TargetsAsked() const { return targetsAsked_; }
  // Claims the clipboard anew from the same window (as a program does with
  // new contents); returns once the server has the claim.
  void ClaimAgain();

 private:
  void Run();

  Display* dpy_ = nullptr;
  unsigned long window_ = 0;
  std::vector<std::pair<std::string, std::string>> offers_;
  bool incr_, stall_, answer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> targetsAsked_{0};
  std::atomic<int> claimsAsked_{0}, claimsMade_{0};  // ClaimAgain's, done by the thread
  std::thread thread_;
};

}  // namespace x11test
