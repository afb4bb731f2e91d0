/*
 * Plays the user and the other clients on a test display: it fakes input through XTest, reads
 * window pixels back and answers clipboard requests as a foreign owner. The free functions work on
 * a connection the caller passes in. ForeignOwner opens its own, and from the moment its
 * constructor starts the thread until the destructor has joined it, only that thread talks to the
 * server on it. Between the two sides go atomics alone: a stop flag, a count of TARGETS requests,
 * and two counters through which ClaimAgain hands its claim to the thread.
 */
#include "tests/support/x11peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

// Xlib's macros only in this file.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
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
  // A lock still held is dropped first: flock ties a lock to the opened file, so a second Take for
  // the same display would otherwise wait for ever on this object's own lock.
  Release();
  std::string lock = "/tmp/kinra-x11-tests-";
  // Anything but letters and digits becomes an underscore, so ":99.0" gives
  // "/tmp/kinra-x11-tests-_99_0.lock".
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
  // Closing the descriptor gives up the lock. The file itself stays, since removing it would let a
  // waiter and a newcomer lock two different files of one name.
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
  // Each key code has `per` entries in the map, so with low 8 and per 7 the entries of code 10
  // start at index 14. A code is spare when all its entries are NoSymbol.
  for (int k = high; k >= low && !spare; --k) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(k - low) * per + i] == NoSymbol;
    if (empty) spare = KeyCode(k);
  }
  XFree(map);
  if (!spare) return 0;
  // The same keysym goes on the plain and the shifted level, so it comes out whatever the state of
  // Shift.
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
  // For XK_A the key's plain level holds XK_a and its shifted level XK_A, so Shift is added; for
  // XK_a the plain level already matches and it is not.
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
  // Checked before XGetImage, which raises an X error for a rectangle that leaves the window. In a
  // window 100 wide, x = 60 allows a width of 40 but not 41.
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

ForeignOwner::ForeignOwner(const char* display, std::vector<std::pair<std::string, std::string>> offers, bool incr,
                           bool stall, bool answer)
    : offers_(std::move(offers)), incr_(incr), stall_(stall), answer_(answer) {
  dpy_ = XOpenDisplay(display);
  window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy_, XInternAtom(dpy_, "CLIPBOARD", False), window_, CurrentTime);
  XSync(dpy_, False);
  thread_ = std::thread([this] { Run(); });
}

void ForeignOwner::ClaimAgain() {
  // Each call waits for its own number: the first until claimsMade_ is 1, the second until it is
  // 2. The wait gives up silently after kWait.
  const int want = ++claimsAsked_;
  const auto start = std::chrono::steady_clock::now();
  while (claimsMade_ < want && Since(start) < kWait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

ForeignOwner::~ForeignOwner() {
  stop_ = true;
  // The thread must have ended before the window and connection it uses go away. It sees stop_
  // soon, as its poll sleeps 5 ms at most.
  thread_.join();
  XDestroyWindow(dpy_, window_);
  XCloseDisplay(dpy_);
}

void ForeignOwner::Run() {
  Atom targets = XInternAtom(dpy_, "TARGETS", False), incrAtom = XInternAtom(dpy_, "INCR", False);
  ::Window requestor = 0;
  Atom property = 0, type = 0;
  std::string pending;
  size_t sent = 0;
  bool sending = false;
  while (!stop_) {
    if (claimsMade_ < claimsAsked_) {
      XSetSelectionOwner(dpy_, XInternAtom(dpy_, "CLIPBOARD", False), window_, CurrentTime);
      XSync(dpy_, False);
      ++claimsMade_;
    }
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    // Events Xlib has already read into its queue no longer make the socket readable, so the queue
    // is asked before poll.
    if (!XPending(dpy_)) {
      poll(&fd, 1, 5);
      continue;
    }
    XEvent ev;
    XNextEvent(dpy_, &ev);
    if (ev.type == PropertyNotify && sending && ev.xproperty.window == requestor && ev.xproperty.atom == property &&
        ev.xproperty.state == PropertyDelete) {
      // The announcement of the size has gone out by now; with stall_ no deletion is answered, so
      // no data follows it.
      if (stall_) continue;
      // Each deletion of the property by the requestor asks for the next chunk. 150000 bytes go as
      // 65536, 65536 and 18928, then an empty chunk marks the end and clears `sending`.
      size_t n = std::min<size_t>(65536, pending.size() - sent);
      XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(pending.data() + sent), int(n));
      sent += n;
      if (n == 0) sending = false;
      XFlush(dpy_);
      continue;
    }
    if (ev.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = ev.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = None;
    if (r.target == targets) ++targetsAsked_;
    if (!answer_) continue;
    if (r.target == targets) {
      // Xlib takes format 32 data as an array of long, even where long has 64 bits.
      std::vector<long> list{long(targets)};
      for (auto& o : offers_) list.push_back(long(XInternAtom(dpy_, o.first.c_str(), False)));
      XChangeProperty(dpy_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
      reply.xselection.property = r.property;
    } else {
      for (auto& o : offers_) {
        if (XInternAtom(dpy_, o.first.c_str(), False) != r.target) continue;
        if (incr_) {
          // Selected before the property is written and the reply sent, or the requestor's first
          // deletion could pass unseen and the transfer would hang.
          XSelectInput(dpy_, r.requestor, PropertyChangeMask);
          long size = long(o.second.size());
          XChangeProperty(dpy_, r.requestor, r.property, incrAtom, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(&size), 1);
          requestor = r.requestor;
          property = r.property;
          type = r.target;
          pending = o.second;
          sent = 0;
          sending = true;
        } else {
          XChangeProperty(dpy_, r.requestor, r.property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(o.second.data()), int(o.second.size()));
        }
        reply.xselection.property = r.property;
      }
    }
    // Sent last, because the requestor reads the property on this event. For a target that is not
    // offered the property is still None, which means refused.
    XSendEvent(dpy_, r.requestor, False, NoEventMask, &reply);
    XFlush(dpy_);
  }
}

}  // namespace x11test
