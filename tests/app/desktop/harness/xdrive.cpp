/*
 * Drives another program over an X connection as a user would, with synthetic keys, pointer moves
 * and drags, and reads back its windows, properties and pixels for the tests. Open must succeed
 * before the methods that talk to the server, since they share its one connection; the destructor
 * closes it. Methods that send input end in a round trip to the server, which shows that the
 * server has the request but not that the program has reacted, so callers poll with WaitFor. The
 * image functions at the top need no connection.
 */
#include "tests/app/desktop/xdrive.h"

#include "tests/support/x11peer.h"

// Xlib's macros (Bool, None, Status) only in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>

namespace xdrive {

namespace {

Display* D(void* p) { return static_cast<Display*>(p); }

// Errors about windows that went away between listing and asking are
// expected while another program opens and closes its windows.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Images of different size count as wholly different, by the larger area: 10x4 against 8x6 gives
// 48. That keeps a size change from passing as a small difference, and keeps the loop below from
// indexing past the other image's pixels.
long Image::Differences(const Image& o) const {
  if (width != o.width || height != o.height) return long(width) * height > long(o.width) * o.height
                                                          ? long(width) * height
                                                          : long(o.width) * o.height;
  long bad = 0;
  for (size_t i = 0; i < pixels.size(); ++i) bad += pixels[i] != o.pixels[i];
  return bad;
}

Image Image::Crop(int x, int y, int w, int h) const {
  Image out;
  // A rectangle that is not wholly inside is refused, not clipped, and the untouched Image comes
  // back. On an image 100 wide, x 90 with w 10 passes and w 11 does not.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height) return out;
  out.width = w;
  out.height = h;
  out.pixels.reserve(size_t(w) * size_t(h));
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out.pixels.push_back(pixels[size_t(y + r) * size_t(width) + size_t(x + c)]);
  return out;
}

namespace {

// Lowest byte first, whatever the host's byte order: 24 in two bytes is written as 18 00 in hex.
void PutLittle(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// Builds the whole file in memory as an uncompressed 24-bit BMP, then writes it in one go. An
// empty image, or one whose pixel count does not match its size, is refused before any file is
// created.
bool WriteBmp(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
    return false;
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const uint32_t row = (uint32_t(image.width) * 3 + 3) & ~3u;
  const uint32_t bytes = row * uint32_t(image.height);
  std::vector<uint8_t> file;
  file.reserve(54 + bytes);
  file.push_back('B');
  file.push_back('M');
  // The file header: total size, a reserved zero, and the offset of the pixels, which is 54 for
  // the 14 bytes of this header and the 40 of the next.
  PutLittle(&file, 54 + bytes, 4);
  PutLittle(&file, 0, 4);
  PutLittle(&file, 54, 4);
  PutLittle(&file, 40, 4);
  // A positive height means that the rows are stored bottom up, so the pixel loop below has to run
  // from the last row to the first.
  PutLittle(&file, uint32_t(image.width), 4);
  PutLittle(&file, uint32_t(image.height), 4);
  PutLittle(&file, 1, 2);
  PutLittle(&file, 24, 2);
  PutLittle(&file, 0, 4);
  PutLittle(&file, bytes, 4);
  for (int i = 0; i < 4; ++i) PutLittle(&file, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    const size_t start = file.size();
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
      // The low byte goes first because BMP stores blue, green, red; the top byte of the pixel is
      // dropped.
      file.push_back(uint8_t(p));
      file.push_back(uint8_t(p >> 8));
      file.push_back(uint8_t(p >> 16));
    }
    while (file.size() - start < row) file.push_back(0);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose is called first, so the file is closed after a short write too. Its result counts
  // because buffered data may only fail to reach the disk here.
  return std::fclose(f) == 0 && written;
}

Driver::~Driver() {
  if (!dpy_) return;
  // The keyboard mapping belongs to the server and outlives this connection, so the keys that
  // AddKey bound are cleared again for the clients that come after.
  for (unsigned char code : added_) {
    KeySym none[] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(D(dpy_), code, 2, none, 1);
  }
  XSync(D(dpy_), False);
  XCloseDisplay(D(dpy_));
}

// Makes sure that some key produces the keysym, binding it to an unused keycode if none does.
// False means no connection, no readable mapping or no keycode left free.
bool Driver::AddKey(unsigned long keysym) {
  if (!dpy_) return false;
  if (XKeysymToKeycode(D(dpy_), KeySym(keysym))) return true;
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(D(dpy_), &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(D(dpy_), KeyCode(minCode), maxCode - minCode + 1, &perCode);
  if (!map) return false;
  int spare = 0;
  // Searches from the highest keycode down and takes the first with no keysym in any of its
  // columns. The map is a flat array of perCode entries per key: with minCode 8 and perCode 7,
  // keycode 10 has entries 14 to 20.
  for (int code = maxCode; code >= minCode && !spare; --code) {
    bool empty = true;
    for (int k = 0; k < perCode; ++k)
      if (map[(code - minCode) * perCode + k] != NoSymbol) empty = false;
    if (empty) spare = code;
  }
  XFree(map);
  if (!spare) return false;
  // The same keysym with and without Shift, so the key's meaning does not depend on that modifier.
  KeySym both[] = {KeySym(keysym), KeySym(keysym)};
  XChangeKeyboardMapping(D(dpy_), spare, 2, both, 1);
  XSync(D(dpy_), False);
  added_.push_back((unsigned char)spare);
  return true;
}

// On failure the connection stays null, which the destructor and AddKey check for. A missing XTest
// extension does not fail the call; it is only recorded in test_.
bool Driver::Open(const char* display) {
  dpy_ = XOpenDisplay(display);
  if (!dpy_) return false;
  // Xlib's default handler ends the process on a protocol error. The handler is set for the whole
  // process, not just for this connection.
  XSetErrorHandler(IgnoreErrors);
  int event, error, major, minor;
  test_ = XTestQueryExtension(D(dpy_), &event, &error, &major, &minor);
  return true;
}

// Lists the viewable windows that carry the pid, either directly under the root or inside a window
// manager's frame. XQueryTree gives children bottom to top, and that order is kept, so callers can
// read the stacking of top-level windows from it.
std::vector<TopWindow> Driver::WindowsOf(pid_t pid) {
  std::vector<TopWindow> out;
  Display* dpy = D(dpy_);
  XSync(dpy, False);
  Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  auto pidOf = [&](Window w, bool* has) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    *has = false;
    pid_t got = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) ==
            Success &&
        data && items == 1 && format == 32) {
      *has = true;
      // Xlib hands over items of format 32 as longs, which are eight bytes on 64-bit systems, so
      // the data must not be read as 32-bit integers.
      got = pid_t(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return got;
  };
  auto add = [&](Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return;
    TopWindow t;
    t.id = w;
    Window child;
    // The position in the attributes is relative to the parent, which may be a frame; translating
    // the window's origin gives its place on the screen.
    if (!XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &t.x, &t.y, &child)) return;
    t.width = a.width;
    t.height = a.height;
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
      t.name = name;
      XFree(name);
    }
    out.push_back(t);
  };
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    bool has = false;
    if (pidOf(children[i], &has) == pid) {
      add(children[i]);
      continue;
    }
    // A window marked with another pid belongs to another program, so its inside is not searched.
    // Only unmarked windows can be frames here.
    if (has) continue;
    // A window manager's frame: the program's window lies inside it (a
    // level or two down).
    XWindowAttributes frame;
    if (!XGetWindowAttributes(dpy, children[i], &frame) || frame.map_state != IsViewable) continue;
    // Depth 1 looks at the frame's children and depth 2 at their children, where the search stops.
    // A window that matches is added without looking inside it.
    std::function<void(Window, int)> inside = [&](Window w, int depth) {
      Window r2, p2, *inner = nullptr;
      unsigned int m = 0;
      if (!XQueryTree(dpy, w, &r2, &p2, &inner, &m)) return;
      for (unsigned int k = 0; k < m; ++k) {
        bool own = false;
        if (pidOf(inner[k], &own) == pid)
          add(inner[k]);
        else if (!own && depth < 2)
          inside(inner[k], depth + 1);
      }
      if (inner) XFree(inner);
    };
    inside(children[i], 1);
  }
  if (children) XFree(children);
  return out;
}

void Driver::ScreenSize(int* width, int* height) {
  Display* dpy = D(dpy_);
  *width = DisplayWidth(dpy, DefaultScreen(dpy));
  *height = DisplayHeight(dpy, DefaultScreen(dpy));
}

// Reads a property of 32-bit values in pieces until nothing is left. A property that is not set
// gives an empty list, and a failed request discards what was already read.
std::vector<uint32_t> Driver::Cardinals(unsigned long window, const char* property) {
  std::vector<uint32_t> out;
  Display* dpy = D(dpy_);
  XSync(dpy, False);
  Atom name = XInternAtom(dpy, property, False);
  long offset = 0;
  for (;;) {
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, Window(window), name, offset, 1 << 16, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) != Success)
      return {};
    // Items of format 32 come as longs.
    if (data && format == 32)
      for (unsigned long i = 0; i < items; ++i) out.push_back(uint32_t(reinterpret_cast<unsigned long*>(data)[i]));
    if (data) XFree(data);
    if (format != 32 || after == 0) break;
    // Offsets count 32-bit units, so one item moves the offset by one. Of 70000 values the first
    // request brings 65536, and the second starts there for the other 4464.
    offset += long(items);
  }
  return out;
}

// Gives 0 when no particular window has the focus, that is when it is on nothing, on the root or
// follows the pointer.
unsigned long Driver::Focus() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(D(dpy_), &focus, &revert);
  return focus == PointerRoot || focus == DefaultRootWindow(D(dpy_)) ? 0 : focus;
}

void Driver::Key(unsigned long keysym) { x11test::PressKey(D(dpy_), keysym); }

void Driver::KeyWith(unsigned long modifier, unsigned long keysym) { x11test::PressKey(D(dpy_), keysym, modifier); }

// The unsigned char matters: a signed one would turn 0xE9 into a huge keysym instead of the
// letter's own.
void Driver::Type(const std::string& text) {
  // Printable ASCII keysyms are the characters themselves, and so are the
  // Latin-1 letters of the program's code page.
  for (unsigned char c : text) Key(c);
}

void Driver::MovePointer(int x, int y) {
  // Screen -1 is the one the pointer is on, and the coordinates count from its root window's
  // corner.
  XTestFakeMotionEvent(D(dpy_), -1, x, y, CurrentTime);
  XSync(D(dpy_), False);
}

// Presses or releases, not both; a click takes two calls, and a button left down turns later moves
// into a drag.
void Driver::PointerButton(unsigned int button, bool down) {
  XTestFakeButtonEvent(D(dpy_), button, down ? True : False, CurrentTime);
  XSync(D(dpy_), False);
}

// The size is set only after the pixels have arrived, so a failed grab leaves the old width and
// height.
bool Driver::Grab(unsigned long window, int x, int y, int width, int height, Image* out) {
  if (!x11test::Grab(D(dpy_), window, x, y, width, height, &out->pixels)) return false;
  out->width = width;
  out->height = height;
  return true;
}

void Driver::SendMark(unsigned long window, unsigned long number) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = ::Window(window);
  ev.xclient.message_type = XInternAtom(D(dpy_), "KINRA_TEST_MARK", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(number);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it has selected.
  XSendEvent(D(dpy_), ::Window(window), False, NoEventMask, &ev);
  XSync(D(dpy_), False);
}

// Asks the program to close the window, as a window manager's close button does. The program
// decides, and may put up a question first, so callers have to wait for the window to go.
void Driver::Close(unsigned long window) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = ::Window(window);
  ev.xclient.message_type = XInternAtom(D(dpy_), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(D(dpy_), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(D(dpy_), ::Window(window), False, NoEventMask, &ev);
  XSync(D(dpy_), False);
}

// The condition is tested before the clock, so it runs at least once even with ms 0. The limit is
// checked between calls only; a slow condition can overrun it.
bool Driver::WaitFor(const std::function<bool()>& done, int ms) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(ms)) return false;
    usleep(5000);
  }
}

// Holds a key down across other input until the call with down false. A keysym that no key
// produces is silently ignored; AddKey can bind it beforehand.
void Driver::KeyState(unsigned long keysym, bool down) {
  KeyCode code = XKeysymToKeycode(D(dpy_), KeySym(keysym));
  if (!code) return;
  XTestFakeKeyEvent(D(dpy_), code, down ? True : False, CurrentTime);
  XSync(D(dpy_), False);
}

// Plays the source side of an XDND drag: announces the types, sends one position, drops if the
// target accepts it, and serves the data while the target asks for it. The result tells how far it
// got, so running out of time shows as finished staying unset.
Driver::DragResult Driver::DragData(unsigned long window, int x, int y,
                                   const std::vector<std::pair<std::string, std::string>>& offers, int ms) {
  DragResult result;
  if (!dpy_) return result;
  Display* d = D(dpy_);
  ::Window target = ::Window(window);
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Owning the selection makes the server send the target's requests for data to this window,
  // where the loop below answers them.
  XSetSelectionOwner(d, XInternAtom(d, "XdndSelection", False), w, CurrentTime);
  std::vector<long> types;
  for (const auto& o : offers) types.push_back(long(XInternAtom(d, o.first.c_str(), False)));
  XChangeProperty(d, w, XInternAtom(d, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = XInternAtom(d, type, False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(w);
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &ev);
    XFlush(d);
  };
  const Atom status = XInternAtom(d, "XdndStatus", False), finished = XInternAtom(d, "XdndFinished", False);
  // The top byte is the protocol version, 5, and the low bit tells the target to read the full
  // list of types from the XdndTypeList property set above.
  send("XdndEnter", (5L << 24) | 1, 0, 0, 0);
  // Root coordinates packed into one value, x in the high half: 300, 200 becomes 0x012C00C8. The
  // mask keeps a negative y from spilling into x.
  send("XdndPosition", 0, (long(x) << 16) | long(y & 0xFFFF), CurrentTime,
       long(XInternAtom(d, "XdndActionCopy", False)));
  auto start = std::chrono::steady_clock::now();
  bool dropped = false;
  while (!result.finished && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(ms)) {
    // XNextEvent would block with nothing queued and the time limit would never be checked, hence
    // the polling.
    if (!XPending(d)) {
      usleep(1000);
      continue;
    }
    XEvent ev;
    XNextEvent(d, &ev);
    // Only the first status is acted on. A target may send more, and answering each would drop
    // twice.
    if (ev.type == ClientMessage && ev.xclient.message_type == status && !dropped) {
      result.statusSeen = true;
      result.accepted = ev.xclient.data.l[1] & 1;
      dropped = true;
      send(result.accepted ? "XdndDrop" : "XdndLeave", 0, CurrentTime, 0, 0);
      // After a refusal no XdndFinished follows, so waiting on would only use up the time.
      if (!result.accepted) break;
    } else if (ev.type == ClientMessage && ev.xclient.message_type == finished) {
      result.finished = true;
      result.succeeded = ev.xclient.data.l[1] & 1;
    } else if (ev.type == SelectionRequest) {
      const XSelectionRequestEvent& r = ev.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      // None tells the requestor that the conversion was refused; it stands unless an offer
      // matches the target below.
      reply.xselection.property = None;
      reply.xselection.time = r.time;
      // Each type asked for is noted, also those that were not offered, so a test can check what
      // the target tried and in which order.
      if (char* name = XGetAtomName(d, r.target)) {
        result.asked.push_back(name);
        XFree(name);
      }
      for (const auto& o : offers) {
        if (XInternAtom(d, o.first.c_str(), False) != r.target) continue;
        XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(o.second.data()), int(o.second.size()));
        reply.xselection.property = r.property;
      }
      // Sent after a refusal too, as the requestor would otherwise keep waiting for its answer.
      XSendEvent(d, r.requestor, False, NoEventMask, &reply);
      XFlush(d);
    }
  }
  // Destroying the window also gives up the selection it owns.
  XDestroyWindow(d, w);
  XSync(d, False);
  return result;
}

}  // namespace xdrive
