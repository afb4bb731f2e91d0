// Driving another program's windows on an X server the way a user does:
// its top-level windows found by process id, keys typed through XTest into
// the window that has the focus, and the pixels of a rectangle of a window
// read back.  Every wait is a bounded poll of the server (or of a
// predicate the caller gives).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xdrive {

// Pixels as 0x00RRGGBB, rows top first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  bool operator==(const Image& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
  // Pixels that differ (every pixel when the sizes differ).
  long Differences(const Image& o) const;
  // The rectangle (x, y, w, h) of this image; empty when it does not fit.
  Image Crop(int x, int y, int w, int h) const;
};

// Writes the picture as a 24-bit BMP file (bottom row first); false when
// the file cannot be written whole.  For pictures kept beside a test's
// results.
bool WriteBmp(const Image& image, const std::string& path);

// A top-level window as the server shows it.
struct TopWindow {
  unsigned long id = 0;
  std::string name;  // WM_NAME
  int x = 0, y = 0, width = 0, height = 0;
};

class Driver {
 public:
  Driver() = default;
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Connects to the display; false when it cannot.
  bool Open(const char* display);

  // What another program's drag and drop (XDND) onto a window saw.
  struct DragResult {
    bool statusSeen = false;  // the target answered a position
    bool accepted = false;    // ... and would take the drop
    bool finished = false;    // the target said the drop was done
    bool succeeded = false;   // ... and that it took the data
    std::vector<std::string> asked;  // the types the target read
  };
  // Drags data of the given types (name, bytes) onto the top-level window
  // at the root point (x, y), as another program does: enter, one position,
  // then the drop when the target accepts (else a leave), answering the
  // target's reads until it finishes.  Bounded by `ms`.
  DragResult DragData(unsigned long window, int x, int y,
                      const std::vector<std::pair<std::string, std::string>>& offers, int ms);
  // False when the server lacks the XTest extension.
  bool HasTest() const { return test_; }

  // The viewable top-level windows whose _NET_WM_PID is `pid`, in stacking
  // order (bottom first).
  std::vector<TopWindow> WindowsOf(pid_t pid);
  // The size of the screen (the root window).
  void ScreenSize(int* width, int* height);
  // The window that has the input focus (0: none, or the root).
  unsigned long Focus();
  // A window's CARDINAL property of 32-bit items by its name (empty when
  // the window has none).
  std::vector<uint32_t> Cardinals(unsigned long window, const char* property);

  // Key presses: a key by its keysym (Shift held when the keysym is on the
  // key's shifted level), a key with a modifier key held, and a text of
  // printable ASCII characters typed one key at a time.  Each press is
  // followed by a round trip, so the events are in the server's queue
  // before the call returns.
  void Key(unsigned long keysym);
  void KeyWith(unsigned long modifier, unsigned long keysym);
  void Type(const std::string& text);
  // Moves the pointer (root coordinates).
  void MovePointer(int x, int y);
  // Presses or releases a pointer button (1 the left one).
  void PointerButton(unsigned int button, bool down);
  // Presses or releases one key by its keysym (a modifier held across
  // pointer presses).
  void KeyState(unsigned long keysym, bool down);
  // Puts a keysym the layout lacks (a dead key, Multi_key) on a spare key
  // code, so that Key reaches it; the spare keys are emptied again when the
  // driver goes.  False when no spare key is left.
  bool AddKey(unsigned long keysym);

  // The pixels of the rectangle of a window (window coordinates); false
  // when the window is gone or the rectangle is outside it.
  bool Grab(unsigned long window, int x, int y, int width, int height, Image* out);

  // Asks a top-level window to close as a window manager's close button
  // does (WM_PROTOCOLS with WM_DELETE_WINDOW).
  void Close(unsigned long window);

  // Sends a window a KINRA_TEST_MARK client message numbered `number`; the
  // server puts it in the window's client's queue after the events of the
  // input sent before it.
  void SendMark(unsigned long window, unsigned long number);

  // Polls `done` every few milliseconds until it holds or `ms` of real
  // time pass; whether it held.
  static bool WaitFor(const std::function<bool()>& done, int ms);

 private:
  void* dpy_ = nullptr;  // Display*
  bool test_ = false;
  std::vector<unsigned char> added_;  // key codes AddKey filled
};

}  // namespace xdrive
