#include "tests/support/x11peer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

// Xlib's macros only in this file.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace x11test {

const char* TestDisplay() {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  return display && *display ? display : nullptr;
}

long Since(std::chrono::steady_clock::time_point start) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

bool DisplayLock::Take(const char* display) {
  Release();
  std::string lock = "/tmp/kinra-x11-tests-";
  for (const char* c = display; *c; ++c) lock += std::isalnum((unsigned char)*c) ? *c : '_';
  fd_ = open((lock + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_EX) != 0) {
    Release();
    return false;
  }
  return true;
}

void DisplayLock::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Click(Display* dpy, int x, int y) {
  XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
}

namespace {

// A key code for a keysym no key has (the Latin-1 letters on a server with
// a US map): a code without keysyms bound to it, and left so (unbinding it
// at once could reach the program before the key does); 0 when none is free.
KeyCode BindSpareKey(Display* dpy, KeySym keysym) {
  int low = 0, high = 0, per = 0;
  XDisplayKeycodes(dpy, &low, &high);
  KeySym* map = XGetKeyboardMapping(dpy, KeyCode(low), high - low + 1, &per);
  if (!map) return 0;
  KeyCode spare = 0;
  for (int k = high; k >= low && !spare; --k) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(k - low) * per + i] == NoSymbol;
    if (empty) spare = KeyCode(k);
  }
  XFree(map);
  if (!spare) return 0;
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(dpy, spare, 2, both, 1);
  XSync(dpy, False);
  return spare;
}

}  // namespace

void PressKey(Display* dpy, unsigned long keysym, unsigned long modifier) {
  KeyCode code = XKeysymToKeycode(dpy, KeySym(keysym));
  if (!code) code = BindSpareKey(dpy, KeySym(keysym));
  if (!code) return;
  KeyCode mod = modifier ? XKeysymToKeycode(dpy, KeySym(modifier)) : 0;
  bool shift = XkbKeycodeToKeysym(dpy, code, 0, 0) != KeySym(keysym) &&
               XkbKeycodeToKeysym(dpy, code, 0, 1) == KeySym(keysym);
  KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
  if (mod) XTestFakeKeyEvent(dpy, mod, True, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
  if (mod) XTestFakeKeyEvent(dpy, mod, False, CurrentTime);
  XSync(dpy, False);
}

bool Grab(Display* dpy, unsigned long window, int x, int y, int width, int height, std::vector<uint32_t>* pixels) {
  XWindowAttributes a;
  if (!window || !XGetWindowAttributes(dpy, Window(window), &a)) return false;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > a.width || y + height > a.height) return false;
  XImage* image = XGetImage(dpy, Window(window), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return false;
  pixels->resize(size_t(width) * size_t(height));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      (*pixels)[size_t(r) * size_t(width) + size_t(c)] = uint32_t(XGetPixel(image, c, r)) & 0xFFFFFFu;
  XDestroyImage(image);
  return true;
}

}  // namespace x11test
