// The X11 presenter: X windows for the shown top-level windows, their
// pixels put from the backing surfaces (through shared memory when the
// server offers it), and the display's events turned into the window
// system's input and window changes.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/registry/sysanswers.h"
#include "platform/user/clipboard.h"
#include "platform/user/presenter.h"
#include "platform/user/winuser.h"
#include "platform/x11/keys.h"
#include "platform/x11/seldata.h"
#include "platform/x11/wmprops.h"
#include "platform/x11/x11presenter.h"
#include "platform/x11/dpi.h"
#include "platform/x11/x11private.h"

namespace {

struct XWin {
  Window window = 0;
  bool popup = false;     // override-redirect
  bool mapped = false;    // asked to be shown
  bool viewable = false;  // MapNotify seen
  Window parent = 0;      // where the window manager put it
  // Geometries we asked for whose ConfigureNotify has not come back yet.
  std::vector<RECT> requested;
  // The input method's context: dead keys and compose sequences.
  XIC ic = nullptr;
  // Iconified by the window manager (asked by us or done by it).
  bool iconic = false;
  // Given an empty input shape: the pointer passes through to what lies
  // beneath (a window that takes no pointer input).
  bool inputless = false;
  // Maximised as the manager was last told (_NET_WM_STATE).
  bool maximised = false;
};

// The window manager's atoms (EWMH and ICCCM).
struct WmAtoms {
  Atom supportingWmCheck, supported, workArea, currentDesktop, moveResize, wmState, windowType, typeDialog,
      typeNormal;
  // _NET_WM_STATE and its two maximised states, _NET_WM_ICON_NAME.
  Atom netState, maximizedVert, maximizedHorz, netIconName;
};

// The key a character typed through the input method comes with when no key
// of the keyboard gave it (a compose sequence's result): it moves nothing.
constexpr UINT kVkPacket = 0xE7;

// The characters of UTF-8 text; a broken sequence gives U+FFFD.
std::vector<uint32_t> DecodeUtf8(const char* s, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n;) {
    const unsigned char c = (unsigned char)s[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t u = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = (unsigned char)s[i + k];
      if ((d & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (d & 0x3F);
    }
    out.push_back(ok ? u : 0xFFFD);
    i += ok ? extra + 1 : 1;
  }
  return out;
}

// A window's rectangle as the window system has it.
RECT Placement(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// A side of an X window: at least 1.
unsigned Extent(LONG from, LONG to) { return to - from > 0 ? unsigned(to - from) : 1u; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct ErrorTrap {
  bool active = false;
  int code = 0;
};
ErrorTrap g_trap;
unsigned long g_errors = 0;  // errors noted since the display was opened

// Errors about windows that went away meanwhile are expected; others are
// noted, never fatal.
int OnXError(Display* dpy, XErrorEvent* e) {
  if (g_trap.active) {
    if (!g_trap.code) g_trap.code = e->error_code;
    return 0;
  }
  if (e->error_code == BadWindow || e->error_code == BadMatch) return 0;
  ++g_errors;
  char text[128];
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "X11 presenter: X error %s (request %d)\n", text, e->request_code);
  return 0;
}

// The stock cursor ids and the X font cursors shown for them.
struct StockCursor {
  WORD id;
  unsigned shape;
};
const StockCursor kStockCursors[] = {
    {32512, XC_left_ptr},           {32513, XC_xterm},
    {32514, XC_watch},              {32515, XC_crosshair},
    {32516, XC_sb_up_arrow},        {32640, XC_fleur},
    {32641, XC_icon},               {32642, XC_bottom_right_corner},
    {32643, XC_bottom_left_corner}, {32644, XC_sb_h_double_arrow},
    {32645, XC_sb_v_double_arrow},  {32646, XC_fleur},
    {32648, XC_X_cursor},           {32649, XC_hand2},
    {32650, XC_watch},              {32651, XC_question_arrow},
};

// A surface's 32-bit rows (blue, green, red, unused) described as an X
// image of `width` pixels a row, its bytes the surface's own.
XImage SurfaceImage(const GdiSurface& s, int width, int depth) {
  XImage image{};
  image.width = width;
  image.height = s.height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(s.pixels);
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = depth;
  image.bytes_per_line = s.stride;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  return image;
}

class X11Presenter : public UserPresenter {
 public:
  bool Open(const char* name);
  void Close();

  bool NextInput(UserInputEvent* event) override {
    Process(true);
    if (input_.empty()) return false;
    *event = input_.front();
    input_.pop_front();
    return true;
  }

  size_t PendingInput() override {
    Process(false);
    return input_.size();
  }

  void Wait(DWORD milliseconds) override;

  void Poll() override {
    Process(false);
    while (!input_.empty()) {
      UserInputEvent ev = input_.front();
      input_.pop_front();
      UserApplyInput(ev);
    }
  }

  bool ServerCursor(POINT* at) override;
  void WindowShown(HWND hwnd) override;
  void WindowHidden(HWND hwnd) override;
  void WindowResized(HWND hwnd) override { Place(hwnd); }
  void WindowMoved(HWND hwnd) override { Place(hwnd); }
  void WindowsRestacked() override;
  void WindowTextChanged(HWND hwnd) override;
  void SurfaceChanged(HWND hwnd, const RECT& rect) override;
  void CursorChanged(HCURSOR cursor) override;
  bool WorkArea(RECT* area) override;
  bool ManagerMoveSize(HWND hwnd, int edge, POINT screen, const MINMAXINFO& limits) override;
  void WindowStateChanged(HWND hwnd) override;
  void Beep(UINT type) override {
    XBell(dpy_, 0);
    XFlush(dpy_);
  }
  void PostArrived() override {
    if (wake_[1] >= 0) {
      char b = 1;
      ssize_t n = write(wake_[1], &b, 1);
      (void)n;
    }
  }

  Window WindowOf(HWND hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? 0 : it->second.window;
  }
  HWND HandleOf(Window w) const {
    auto it = byWindow_.find(w);
    return it == byWindow_.end() ? nullptr : it->second;
  }
  bool UsingShm() const { return shmOffered_ && shmWanted_; }
  bool Managed() const { return manager_ != 0; }
  // The desktop's scale in halves (2: as drawn) and the DPI it came from.
  int ScaleHalves() const { return scale_; }
  int DesktopDpi() const { return dpi_; }
  LONG ScaleDown(LONG v) const { return Down(v); }
  unsigned long ManagerMoves() const { return managerMoves_; }
  bool BringToFront(HWND hwnd);
  void UseShm(bool use) { shmWanted_ = use; }
  bool UsingInputShapes() const { return inputShapesOffered_ && inputShapesWanted_; }
  void UseInputShapes(bool use) { inputShapesWanted_ = use; }
  void ProcessNow() { Process(true); }
  // Handles one event (also those taken while waiting for a selection).
  void Handle(XEvent& ev);

 private:
  XWin* Ensure(HWND hwnd);
  void Configure(HWND hwnd, XWin& w);
  void InputShape(HWND hwnd, XWin& w);
  void Title(HWND hwnd, XWin& w);
  void ClientMachine(Window window);
  // The desktop's scale (see ReadDesktopScale): the window system's
  // coordinates to the screen's and back, and the pixels put scaled.
  void ReadDesktopScale();
  LONG Up(LONG v) const { return scale_ == 2 ? v : LONG(int64_t(v) * scale_ / 2); }
  LONG Down(LONG v) const {
    if (scale_ == 2) return v;
    const int64_t n = int64_t(v) * 2;
    return LONG(n >= 0 ? n / scale_ : -((-n + scale_ - 1) / scale_));
  }
  // Rounded outwards: the rectangle of the window system's pixels that
  // covers a rectangle of the screen's.
  LONG DownCeil(LONG v) const { return -Down(-v); }
  RECT UpRect(const RECT& r) const { return RECT{Up(r.left), Up(r.top), Up(r.right), Up(r.bottom)}; }
  RECT DownRect(const RECT& r) const { return RECT{Down(r.left), Down(r.top), DownCeil(r.right), DownCeil(r.bottom)}; }
  POINT DownPoint(LONG x, LONG y) const { return POINT{Down(x), Down(y)}; }
  const GdiSurface* ScaledSurface(const GdiSurface& s, const RECT& r, RECT* device);
  void MaximisedState(HWND hwnd, XWin& w);
  void Icon(HWND hwnd, Window window);
  void Place(HWND hwnd);
  void Remember(XWin& w, const RECT& r);
  void Put(HWND hwnd, XWin& w, RECT r);
  void PutConverted(Window window, const GdiSurface& s, const RECT& r);
  bool PutShm(Window window, const GdiSurface& s, const RECT& r);
  bool PutFromSurface(HWND hwnd, Window window, const GdiSurface& s, const RECT& r);
  void ReleaseShm();
  bool Process(bool runDeferred);
  void SyncFocusAndCapture();
  void SweepGone();
  void Push(const UserInputEvent& ev);
  // The tick (GetTickCount) of a server timestamp of an input event.
  DWORD TickOfServerTime(unsigned long serverTime);
  DWORD tickOffset_ = 0;
  bool haveTickOffset_ = false;
  void OnButton(const XButtonEvent& e, bool down);
  void OnKey(XKeyEvent& e, bool down);
  void OpenInputMethod();
  void TypeThroughInputMethod(XKeyEvent& e, XIC ic);
  void OnConfigure(const XConfigureEvent& e);
  void ReleaseKeys();
  void TakeKeyboardState();
  void ManagerMoveEnded(bool released);
  void TakeFocusFromManager(HWND hwnd, Time time);
  void KeyTakenElsewhere();
  void FindManager();
  void OnRootProperty(Atom atom);
  void OnWmState(HWND hwnd, XWin& w);
  Cursor CursorFor(HCURSOR cursor);
  Cursor ImageCursor(HCURSOR cursor);

  Display* dpy_ = nullptr;
  int screen_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  // A visual other than 24-bit 0xRRGGBB (a 15- or 16-bit TrueColor
  // display): the surfaces' pixels are converted to its masks before they
  // are sent, at the server's bits per pixel for the depth.
  bool convert_ = false;
  unsigned long masks_[3] = {0xFF0000, 0xFF00, 0xFF};
  unsigned long componentBits_[3][256] = {};  // an 8-bit component's bits of the pixel, by mask
  int bitsPerPixel_ = 32;
  std::vector<char> converted_;
  Colormap colormap_ = 0;
  GC gc_ = nullptr;
  Pixmap gcPixmap_ = 0;
  int wake_[2] = {-1, -1};
  std::map<HWND, XWin> windows_;
  std::map<Window, HWND> byWindow_;
  std::deque<UserInputEvent> input_;
  std::set<UINT> keysDown_;
  std::map<UINT, unsigned> keyCodes_;  // the key code each held key went down with
  bool processing_ = false;
  bool deferring_ = false;
  bool following_ = false;  // applying the window manager's geometry
  HWND focusSynced_ = nullptr;
  bool grabbed_ = false;
  // Shared memory for putting pixels.
  bool shmOffered_ = false;
  bool shmWanted_ = true;
  XShmSegmentInfo shm_{};
  size_t shmSize_ = 0;
  bool shmBusy_ = false;
  int shmCompletion_ = 0;
  // The windows' own surfaces shared with the server (put from where they
  // are drawn, without a copy), by window; off once an attach failed.
  struct SurfaceSegment {
    int shmid = -1;
    XShmSegmentInfo info{};
  };
  std::map<HWND, SurfaceSegment> surfaceSegments_;
  bool surfaceShmFailed_ = false;
  // Input shapes (SHAPE 1.1): windows the pointer passes through.
  bool inputShapesOffered_ = false;
  bool inputShapesWanted_ = true;
  // Cursors.
  std::map<HCURSOR, unsigned> stockShapes_;
  std::map<unsigned, Cursor> fontCursors_;
  Cursor blankCursor_ = 0;
  Cursor current_ = 0;
  // The last cursor made from the image hook's pixels, for that handle and
  // image: shown again without a new X cursor (the views set their tool's
  // cursor on every pointer move, the window's class cursor between; each
  // new X cursor costs the cursor library's theme lookups on disk).
  Cursor imageCursor_ = 0;
  HCURSOR imageHandle_ = nullptr;
  X11CursorImage imageKept_{};
  SIZE oldScreen_{1024, 768};  // the window system's screen before the display's
  // The input method (null when the display offers none).
  XIM im_ = nullptr;
  // The window manager: its check window (0: none runs), what it supports,
  // the work area it leaves free of panels.
  WmAtoms wm_{};
  Window manager_ = 0;
  std::set<Atom> supported_;
  RECT workArea_{};
  unsigned long managerMoves_ = 0;  // moves and sizes handed to it
  HWND managerMoving_ = nullptr;     // the window of the move or size the manager has now
  // The scale in halves the program is shown at (2: as drawn), from the
  // desktop's DPI, and the window's pixels at that scale.
  int scale_ = 2;
  int dpi_ = 96;
  std::vector<uint32_t> scaled_;
  GdiSurface scaledSurface_{};
};

X11Presenter* g_presenter = nullptr;
// The number of the last test mark received (X11TestMark).
unsigned long g_testMark = 0;
X11Shared g_shared;
X11CursorImageHook g_cursorHook = nullptr;
X11WindowIconHook g_iconHook = nullptr;

namespace {

// An 8-bit component placed under `mask`: its top bits, as many as the mask
// has, moved to the mask's place.
unsigned long Component(unsigned value, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0, bits = 0;
  while (!(mask >> shift & 1)) ++shift;
  while (mask >> (shift + bits) & 1) ++bits;
  unsigned long v = bits >= 8 ? (unsigned long)value << (bits - 8) : value >> (8 - bits);
  return v << shift & mask;
}

}  // namespace

bool X11Presenter::Open(const char* name) {
  dpy_ = XOpenDisplay(name);
  if (!dpy_) {
    std::fprintf(stderr, "X11 presenter: cannot open display %s\n", name ? name : "(DISPLAY)");
    return false;
  }
  XSetErrorHandler(OnXError);
  g_errors = 0;
  // A held key's repeats come as presses alone, without the release before
  // each (where the server can): the release and press pair is otherwise
  // told from a real release only when both have arrived (KeyRelease below).
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(dpy_, True, &detectable);
  screen_ = DefaultScreen(dpy_);
  XVisualInfo vi;
  if (!XMatchVisualInfo(dpy_, screen_, 24, TrueColor, &vi) || vi.red_mask != 0xFF0000 || vi.green_mask != 0xFF00 ||
      vi.blue_mask != 0xFF) {
    // No 24-bit visual: the screen's own when it is TrueColor of 15 bits
    // or more, at its depth's pixel size (16 or 32 bits).
    XVisualInfo want{};
    want.visualid = XVisualIDFromVisual(DefaultVisual(dpy_, screen_));
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(dpy_, VisualIDMask, &want, &count);
    int bits = 0;
    if (found && count > 0 && found[0].c_class == TrueColor && found[0].depth >= 15) {
      int formats = 0;
      XPixmapFormatValues* pf = XListPixmapFormats(dpy_, &formats);
      for (int i = 0; i < formats; ++i)
        if (pf[i].depth == found[0].depth) bits = pf[i].bits_per_pixel;
      if (pf) XFree(pf);
    }
    if (bits != 16 && bits != 32) {
      std::fprintf(stderr, "X11 presenter: the display's visual (depth %d) is not TrueColor of 15 bits or more\n",
                   found && count > 0 ? found[0].depth : DefaultDepth(dpy_, screen_));
      if (found) XFree(found);
      XCloseDisplay(dpy_);
      dpy_ = nullptr;
      return false;
    }
    vi = found[0];
    XFree(found);
    convert_ = true;
    masks_[0] = vi.red_mask;
    masks_[1] = vi.green_mask;
    masks_[2] = vi.blue_mask;
    for (int c = 0; c < 3; ++c)
      for (unsigned v = 0; v < 256; ++v) componentBits_[c][v] = Component(v, masks_[c]);
    bitsPerPixel_ = bits;
  }
  visual_ = vi.visual;
  depth_ = vi.depth;
  Window root = RootWindow(dpy_, screen_);
  colormap_ = visual_ == DefaultVisual(dpy_, screen_) ? DefaultColormap(dpy_, screen_)
                                                      : XCreateColormap(dpy_, root, visual_, AllocNone);
  gcPixmap_ = XCreatePixmap(dpy_, root, 1, 1, unsigned(depth_));
  gc_ = XCreateGC(dpy_, gcPixmap_, 0, nullptr);
  XSetGraphicsExposures(dpy_, gc_, False);
  int major, minor;
  Bool pixmaps;
  shmOffered_ = !convert_ && XShmQueryVersion(dpy_, &major, &minor, &pixmaps);
  shmCompletion_ = XShmGetEventBase(dpy_) + ShmCompletion;
  int shapeEvents = 0, shapeErrors = 0;
  inputShapesOffered_ = XShapeQueryExtension(dpy_, &shapeEvents, &shapeErrors) &&
                        XShapeQueryVersion(dpy_, &major, &minor) && (major > 1 || (major == 1 && minor >= 1));
  if (pipe(wake_) == 0) {
    for (int fd : wake_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  } else {
    wake_[0] = wake_[1] = -1;
  }

  g_shared.dpy = dpy_;
  g_shared.root = root;
  X11Atoms& a = g_shared.atoms;
  struct {
    Atom* atom;
    const char* name;
  } names[] = {{&a.wmProtocols, "WM_PROTOCOLS"},   {&a.wmDeleteWindow, "WM_DELETE_WINDOW"},
               {&a.netWmPing, "_NET_WM_PING"},     {&a.motifHints, "_MOTIF_WM_HINTS"},
               {&a.netWmName, "_NET_WM_NAME"},     {&a.utf8String, "UTF8_STRING"},
               {&a.clipboard, "CLIPBOARD"},        {&a.targets, "TARGETS"},
               {&a.timestamp, "TIMESTAMP"},        {&a.text, "TEXT"},
               {&a.multiple, "MULTIPLE"},          {&a.incr, "INCR"},
               {&a.textPlain, "text/plain"},       {&a.textPlainUtf8, "text/plain;charset=utf-8"},
               {&a.imageBmp, "image/bmp"},         {&a.property, "KINRA_SELECTION"},
               {&a.netWmPid, "_NET_WM_PID"},       {&a.netWmIcon, "_NET_WM_ICON"},       {&a.xdndAware, "XdndAware"},
               {&a.xdndEnter, "XdndEnter"},        {&a.xdndPosition, "XdndPosition"},
               {&a.xdndStatus, "XdndStatus"},      {&a.xdndLeave, "XdndLeave"},
               {&a.xdndDrop, "XdndDrop"},          {&a.xdndFinished, "XdndFinished"},
               {&a.xdndSelection, "XdndSelection"}, {&a.xdndTypeList, "XdndTypeList"}, {&a.testMark, "KINRA_TEST_MARK"},
               {&a.xdndActionCopy, "XdndActionCopy"}, {&a.uriList, "text/uri-list"},
               {&a.xdndProperty, "KINRA_DROP"},   {&a.wmTakeFocus, "WM_TAKE_FOCUS"}};
  for (auto& n : names) *n.atom = XInternAtom(dpy_, n.name, False);
  struct {
    Atom* atom;
    const char* name;
  } wmNames[] = {{&wm_.supportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
                 {&wm_.supported, "_NET_SUPPORTED"},
                 {&wm_.workArea, "_NET_WORKAREA"},
                 {&wm_.currentDesktop, "_NET_CURRENT_DESKTOP"},
                 {&wm_.moveResize, "_NET_WM_MOVERESIZE"},
                 {&wm_.wmState, "WM_STATE"},
                 {&wm_.windowType, "_NET_WM_WINDOW_TYPE"},
                 {&wm_.typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
                 {&wm_.typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
                 {&wm_.netState, "_NET_WM_STATE"},
                 {&wm_.maximizedVert, "_NET_WM_STATE_MAXIMIZED_VERT"},
                 {&wm_.maximizedHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
                 {&wm_.netIconName, "_NET_WM_ICON_NAME"}};
  for (auto& n : wmNames) *n.atom = XInternAtom(dpy_, n.name, False);
  // The root's properties tell when a window manager comes or goes and
  // when its work area changes.
  XWindowAttributes rootAttrs{};
  XGetWindowAttributes(dpy_, root, &rootAttrs);
  XSelectInput(dpy_, root, rootAttrs.your_event_mask | PropertyChangeMask);
  FindManager();

  // An unmapped window of our own owns the selections and takes their
  // replies; it also stamps times (a property change gives the server time).
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  g_shared.selectionWindow =
      XCreateWindow(dpy_, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attrs);

  for (const StockCursor& c : kStockCursors)
    if (HCURSOR h = LoadCursorA(nullptr, MAKEINTRESOURCEA(c.id))) stockShapes_[h] = c.shape;
  char none[8] = {};
  Pixmap empty = XCreateBitmapFromData(dpy_, root, none, 8, 8);
  XColor black{};
  blankCursor_ = XCreatePixmapCursor(dpy_, empty, empty, &black, &black, 0, 0);
  XFreePixmap(dpy_, empty);
  CursorChanged(GetCursor());

  oldScreen_ = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  ReadDesktopScale();
  UserSetScreenSize(int(Down(DisplayWidth(dpy_, screen_))), int(Down(DisplayHeight(dpy_, screen_))));
  X11SelectionOpen();
  OpenInputMethod();
  XFlush(dpy_);
  return true;
}

// The input method the user's XMODIFIERS names, else Xlib's own, which
// composes dead keys and Compose sequences from the locale's table.
void X11Presenter::OpenInputMethod() {
  if (!XSupportsLocale()) return;
  if (XSetLocaleModifiers("")) im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
  if (!im_ && XSetLocaleModifiers("@im=none")) im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
}

void X11Presenter::Close() {
  if (!dpy_) return;
  X11SelectionClose();
  X11DndReset();
  ReleaseShm();
  for (auto& [hwnd, w] : windows_) {
    if (w.ic) XDestroyIC(w.ic);
    XDestroyWindow(dpy_, w.window);
  }
  windows_.clear();
  if (im_) XCloseIM(im_);
  im_ = nullptr;
  byWindow_.clear();
  for (auto& [shape, c] : fontCursors_) XFreeCursor(dpy_, c);
  fontCursors_.clear();
  if (blankCursor_) XFreeCursor(dpy_, blankCursor_);
  if (imageCursor_) XFreeCursor(dpy_, imageCursor_);
  imageCursor_ = 0;
  imageHandle_ = nullptr;
  XDestroyWindow(dpy_, g_shared.selectionWindow);
  manager_ = 0;
  supported_.clear();
  XFreeGC(dpy_, gc_);
  XFreePixmap(dpy_, gcPixmap_);
  if (colormap_ != DefaultColormap(dpy_, screen_)) XFreeColormap(dpy_, colormap_);
  XCloseDisplay(dpy_);
  dpy_ = nullptr;
  UserSetScreenSize(oldScreen_.cx, oldScreen_.cy);
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g_shared = X11Shared();
}

Cursor X11Presenter::CursorFor(HCURSOR cursor) {
  if (!cursor) return blankCursor_;
  auto it = stockShapes_.find(cursor);
  if (it == stockShapes_.end()) {
    if (Cursor c = ImageCursor(cursor)) return c;
  }
  unsigned shape = it == stockShapes_.end() ? XC_left_ptr : it->second;
  Cursor& c = fontCursors_[shape];
  if (!c) c = XCreateFontCursor(dpy_, shape);
  return c;
}

// A cursor of the image hook's pixels; 0 when there is none.  It lives
// while it is the current cursor (a handle's image may change with it).
Cursor X11Presenter::ImageCursor(HCURSOR cursor) {
  X11CursorImage image{};
  if (!g_cursorHook || !g_cursorHook(cursor, &image)) return 0;
  int w = image.width, h = image.height;
  if (w <= 0 || h <= 0 || w > 256 || h > 256 || image.argb.size() != size_t(w) * size_t(h)) return 0;
  if (imageCursor_ && cursor == imageHandle_ && w == imageKept_.width && h == imageKept_.height &&
      image.hotX == imageKept_.hotX && image.hotY == imageKept_.hotY && image.argb == imageKept_.argb)
    return imageCursor_;
  int stride = (w + 7) / 8;
  std::vector<char> source(size_t(stride) * size_t(h)), mask(source.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = image.argb[size_t(y) * size_t(w) + size_t(x)];
      int lum = int(((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
      char bit = char(1 << (x % 8));  // bitmaps from data are least significant bit first
      if ((p >> 24) >= 128) mask[size_t(y) * size_t(stride) + size_t(x / 8)] |= bit;
      if (lum < 128) source[size_t(y) * size_t(stride) + size_t(x / 8)] |= bit;
    }
  Pixmap src = XCreateBitmapFromData(dpy_, g_shared.root, source.data(), unsigned(w), unsigned(h));
  Pixmap msk = XCreateBitmapFromData(dpy_, g_shared.root, mask.data(), unsigned(w), unsigned(h));
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  unsigned hx = unsigned(std::clamp(image.hotX, 0, w - 1)), hy = unsigned(std::clamp(image.hotY, 0, h - 1));
  Cursor c = XCreatePixmapCursor(dpy_, src, msk, &black, &white, hx, hy);
  XFreePixmap(dpy_, src);
  XFreePixmap(dpy_, msk);
  if (c) {
    // The one kept before goes (the server keeps it while a window still
    // shows it, until the new one is defined).
    if (imageCursor_) XFreeCursor(dpy_, imageCursor_);
    imageCursor_ = c;
    imageHandle_ = cursor;
    imageKept_ = std::move(image);
  }
  return c;
}

void X11Presenter::CursorChanged(HCURSOR cursor) {
  Cursor c = CursorFor(cursor);
  if (c == current_) return;
  current_ = c;
  for (auto& [hwnd, w] : windows_) XDefineCursor(dpy_, w.window, c);
  XFlush(dpy_);
}

XWin* X11Presenter::Ensure(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it != windows_.end()) return &it->second;
  if (!IsWindow(hwnd)) return nullptr;
  RECT r = UpRect(Placement(hwnd));
  XSetWindowAttributes a{};
  a.colormap = colormap_;
  a.border_pixel = 0;
  a.background_pixmap = None;  // we put every pixel ourselves
  a.bit_gravity = NorthWestGravity;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask;
  a.cursor = current_;
  Window window = XCreateWindow(dpy_, g_shared.root, r.left, r.top, (Extent(r.left, r.right)),
                                (Extent(r.top, r.bottom)), 0, depth_, InputOutput, visual_,
                                CWColormap | CWBorderPixel | CWBackPixmap | CWBitGravity | CWEventMask | CWCursor, &a);
  XWin& w = windows_[hwnd];
  w.window = window;
  w.parent = g_shared.root;
  byWindow_[window] = hwnd;
  if (im_) {
    w.ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window, XNFocusWindow,
                     window, nullptr);
    long filtered = 0;
    if (w.ic && !XGetICValues(w.ic, XNFilterEvents, &filtered, nullptr) && (filtered & ~a.event_mask))
      XSelectInput(dpy_, window, a.event_mask | filtered);
    // Each window composes on its own; keys reach only the focused one.
    if (w.ic) XSetICFocus(w.ic);
  }

  const X11Atoms& at = g_shared.atoms;
  // WM_TAKE_FOCUS: a manager that gives the focus by message (after a
  // click on the frame, a move) has it given where the window system's
  // focus is.
  Atom protocols[] = {at.wmDeleteWindow, at.netWmPing, at.wmTakeFocus};
  XSetWMProtocols(dpy_, window, protocols, 3);
  // No decorations: the window system draws every frame itself.
  long motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
  XChangeProperty(dpy_, window, at.motifHints, at.motifHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  XClassHint cls{const_cast<char*>("kinra3d"), const_cast<char*>("Kinra3d")};
  XSetClassHint(dpy_, window, &cls);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(dpy_, window, &hints);
  long pid = long(getpid());
  XChangeProperty(dpy_, window, at.netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                  1);
  ClientMachine(window);
  X11DndMakeAware(window);
  Icon(hwnd, window);
  return &w;
}

// The window's icon for the window manager: width, height and the pixels of
// each image in turn, 32-bit items (longs for Xlib).
void X11Presenter::Icon(HWND hwnd, Window window) {
  std::vector<X11IconImage> images;
  if (!g_iconHook || !g_iconHook(hwnd, &images)) return;
  std::vector<long> items;
  for (const X11IconImage& image : images) {
    if (image.width <= 0 || image.height <= 0 || image.width > 1024 || image.height > 1024 ||
        image.argb.size() != size_t(image.width) * size_t(image.height))
      continue;
    items.push_back(image.width);
    items.push_back(image.height);
    for (uint32_t p : image.argb) items.push_back(long(p));
  }
  if (items.empty()) return;
  XChangeProperty(dpy_, window, g_shared.atoms.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(items.data()), int(items.size()));
}

// The X window's names (WM_NAME, _NET_WM_NAME) from the window's text.
void X11Presenter::Title(HWND hwnd, XWin& w) {
  char title[512];
  int n = GetWindowTextA(hwnd, title, sizeof title);
  std::string utf8 = TextToUtf8(reinterpret_cast<const uint8_t*>(title), size_t(std::max(n, 0)));
  XChangeProperty(dpy_, w.window, g_shared.atoms.netWmName, g_shared.atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  // WM_NAME is Latin-1 (STRING); _NET_WM_NAME above carries the whole title.
  const std::string latin1 = TextToLatin1(reinterpret_cast<const uint8_t*>(title), size_t(std::max(n, 0)));
  XStoreName(dpy_, w.window, latin1.c_str());
  // The name shown for the window while it is iconified (a task bar's
  // button, an icon box): the title as well.
  XChangeProperty(dpy_, w.window, wm_.netIconName, g_shared.atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  XSetIconName(dpy_, w.window, latin1.c_str());
}

// The machine the program runs on (WM_CLIENT_MACHINE): with _NET_WM_PID it
// tells the manager which process to end when the window stops answering.
void X11Presenter::ClientMachine(Window window) {
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return;
  char* list[1] = {host};
  XTextProperty text{};
  if (!XStringListToTextProperty(list, 1, &text)) return;
  XSetWMClientMachine(dpy_, window, &text);
  XFree(text.value);
}

// The desktop's DPI (Xft/DPI of the XSETTINGS manager, else Xft.dpi of the
// X resources) and the scale the program is shown at: at 144 dpi 1.5
// times, at 192 twice, as the platform shows a program that does not
// declare itself DPI-aware.  Its windows keep being drawn at 96 dpi in the
// window system's coordinates, which are the screen's divided by the
// scale; the pixels are scaled when they are put on the screen, and the
// pointer's positions scaled back.
void X11Presenter::ReadDesktopScale() {
  int dpi = 0;
  char name[32];
  std::snprintf(name, sizeof name, "_XSETTINGS_S%d", screen_);
  Window owner = XGetSelectionOwner(dpy_, XInternAtom(dpy_, name, False));
  if (owner) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    g_trap = {true, 0};
    const int status = XGetWindowProperty(dpy_, owner, XInternAtom(dpy_, "_XSETTINGS_SETTINGS", False), 0, 65536,
                                          False, AnyPropertyType, &type, &format, &count, &after, &data);
    XSync(dpy_, False);
    if (!g_trap.code && status == Success && data && format == 8) dpi = X11DpiFromXSettings(data, count);
    g_trap = {};
    if (data) XFree(data);
  }
  if (dpi <= 0) {
    if (const char* resources = XResourceManagerString(dpy_))
      dpi = X11DpiFromResources(resources, std::strlen(resources));
  }
  dpi_ = dpi > 0 ? dpi : 96;
  scale_ = X11ScaleHalvesForDpi(dpi);
}

// The pixels of `r` (a rectangle of the window system's surface) scaled
// into the presenter's surface of the window's size on the screen, nearest
// pixel; `device` gets the rectangle they cover there.
const GdiSurface* X11Presenter::ScaledSurface(const GdiSurface& s, const RECT& r, RECT* device) {
  const LONG width = Up(s.width), height = Up(s.height);
  if (width <= 0 || height <= 0) return nullptr;
  const size_t need = size_t(width) * size_t(height);
  if (scaledSurface_.width != width || scaledSurface_.height != height || scaled_.size() != need) {
    scaled_.assign(need, 0);
    scaledSurface_ = GdiSurface{scaled_.data(), int(width), int(height), int(width) * 4};
  }
  *device = UpRect(r);
  device->right = std::min<LONG>(device->right, width);
  device->bottom = std::min<LONG>(device->bottom, height);
  for (LONG y = device->top; y < device->bottom; ++y) {
    const LONG sy = std::min<LONG>(Down(y), s.height - 1);
    const uint32_t* from = reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(s.pixels) +
                                                             size_t(sy) * size_t(s.stride));
    uint32_t* to = scaled_.data() + size_t(y) * size_t(width);
    for (LONG x = device->left; x < device->right; ++x) to[x] = from[std::min<LONG>(Down(x), s.width - 1)];
  }
  return &scaledSurface_;
}

// The manager's maximised states (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ)
// follow the window's own maximise and restore: set on the window before it
// is mapped, asked of the manager with a message afterwards (the manager
// keeps the property of a mapped window).
void X11Presenter::MaximisedState(HWND hwnd, XWin& w) {
  if (w.popup) return;
  const bool zoomed = IsZoomed(hwnd) != FALSE;
  if (!w.mapped || !manager_) {
    if (zoomed) {
      long states[2] = {long(wm_.maximizedVert), long(wm_.maximizedHorz)};
      XChangeProperty(dpy_, w.window, wm_.netState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(states), 2);
    } else {
      XDeleteProperty(dpy_, w.window, wm_.netState);
    }
    return;
  }
  if (w.maximised == zoomed) return;
  w.maximised = zoomed;
  // The manager answers the message by placing the window itself: at the
  // work area, or back at the place it had before.  Both are where the
  // window system has just put it, so that configure is an echo too; taken
  // for the manager's own move it could arrive after the next change of
  // state and pull the window back to the old size.
  Remember(w, UpRect(Placement(hwnd)));
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = w.window;
  m.xclient.message_type = wm_.netState;
  m.xclient.format = 32;
  m.xclient.data.l[0] = zoomed ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
  m.xclient.data.l[1] = long(wm_.maximizedVert);
  m.xclient.data.l[2] = long(wm_.maximizedHorz);
  m.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(dpy_, g_shared.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
}

// A new title of a window the window system already holds.
void X11Presenter::WindowTextChanged(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  Title(hwnd, it->second);
  XFlush(dpy_);
}

// Settings that follow the window's style and owner, made while unmapped.
void X11Presenter::Configure(HWND hwnd, XWin& w) {
  DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
  bool popup = (style & WS_CAPTION) != WS_CAPTION;
  XSetWindowAttributes a{};
  a.override_redirect = popup ? True : False;
  XChangeWindowAttributes(dpy_, w.window, CWOverrideRedirect, &a);
  w.popup = popup;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  XWin* ow = owner ? Ensure(owner) : nullptr;
  if (ow)
    XSetTransientForHint(dpy_, w.window, ow->window);
  else
    XDeleteProperty(dpy_, w.window, XA_WM_TRANSIENT_FOR);
  // An owned window with a caption is a dialog to the manager (kept above
  // its owner, no task bar entry of its own); others are normal windows.
  if (!popup) {
    long type = long(ow ? wm_.typeDialog : wm_.typeNormal);
    XChangeProperty(dpy_, w.window, wm_.windowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
  }
  // A window shown minimised starts iconified where a manager runs.
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = manager_ && !popup && IsIconic(hwnd) ? IconicState : NormalState;
  w.iconic = hints.initial_state == IconicState;
  XSetWMHints(dpy_, w.window, &hints);
  Title(hwnd, w);
  RECT r = UpRect(Placement(hwnd));
  XSizeHints size{};
  size.flags = USPosition | PPosition | USSize | PSize;
  size.x = r.left;
  size.y = r.top;
  size.width = Extent(r.left, r.right);
  size.height = Extent(r.top, r.bottom);
  XSetWMNormalHints(dpy_, w.window, &size);
  w.maximised = !popup && IsZoomed(hwnd);
  MaximisedState(hwnd, w);
  InputShape(hwnd, w);
}

// A top-level window that takes no pointer input (WS_EX_TRANSPARENT, as a
// tip standing over its tool) gets an empty input shape, so the server
// gives the pointer's arrival and clicks to the window beneath it, even
// while the window is going.  Without the extension the window system's
// hit test passes over it (the events it gets are sent on by position).
void X11Presenter::InputShape(HWND hwnd, XWin& w) {
  const bool inputless = inputShapesOffered_ && inputShapesWanted_ &&
                         (DWORD(GetWindowLongA(hwnd, GWL_EXSTYLE)) & WS_EX_TRANSPARENT);
  if (inputless == w.inputless) return;
  if (inputless)
    XShapeCombineRectangles(dpy_, w.window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  else
    XShapeCombineMask(dpy_, w.window, ShapeInput, 0, 0, None, ShapeSet);
  w.inputless = inputless;
}

void X11Presenter::WindowShown(HWND hwnd) {
  XWin* w = Ensure(hwnd);
  if (!w || w->mapped) return;
  Configure(hwnd, *w);
  RECT r = UpRect(Placement(hwnd));
  XMoveResizeWindow(dpy_, w->window, r.left, r.top, (Extent(r.left, r.right)),
                    (Extent(r.top, r.bottom)));
  Remember(*w, r);
  XMapRaised(dpy_, w->window);
  w->mapped = true;
  // Mapped on top; its place is the one the window system gave it.
  WindowsRestacked();
  XFlush(dpy_);
}

// The mapped windows stacked in the window system's order of its top-level
// windows, topmost first.  Without it a window raised there (the frame
// clicked while the help window or an unowned dialog is up) would stay
// below on the screen, and a click on the window shown over it would land
// on the raised one.  A window manager stacks its own frames around our
// windows, so the order is left to it where one runs.
void X11Presenter::WindowsRestacked() {
  if (manager_) return;
  std::vector<Window> order;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    auto it = windows_.find(h);
    if (it != windows_.end() && it->second.mapped) order.push_back(it->second.window);
  }
  if (order.size() < 2) return;
  XRestackWindows(dpy_, order.data(), int(order.size()));
  XFlush(dpy_);
}

void X11Presenter::WindowHidden(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  XWin& w = it->second;
  if (w.mapped) {
    if (w.popup)
      XUnmapWindow(dpy_, w.window);
    else
      XWithdrawWindow(dpy_, w.window, screen_);
  }
  w.mapped = false;
  w.viewable = false;
  if (focusSynced_ == hwnd) focusSynced_ = nullptr;
  if (managerMoving_ == hwnd) managerMoving_ = nullptr;
  XFlush(dpy_);
}

// The window manager, if one runs: the root's _NET_SUPPORTING_WM_CHECK
// names a window that names itself the same way (a stale property of a
// manager that went names a window that is gone or says otherwise).  Then
// what it supports and its work area.
void X11Presenter::FindManager() {
  manager_ = 0;
  supported_.clear();
  workArea_ = RECT{};
  auto readWindow = [this](Window from, Window* out) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    g_trap = {true, 0};
    int status = XGetWindowProperty(dpy_, from, wm_.supportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                    &after, &data);
    XSync(dpy_, False);
    bool ok = !g_trap.code && status == Success && data && type == XA_WINDOW && format == 32 && count == 1;
    g_trap = {};
    if (ok) *out = Window(reinterpret_cast<unsigned long*>(data)[0]);
    if (data) XFree(data);
    return ok;
  };
  Window check = 0, self = 0;
  if (!readWindow(g_shared.root, &check) || !check || !readWindow(check, &self) || self != check) return;
  manager_ = check;

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, g_shared.root, wm_.supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_ATOM && format == 32) {
    const unsigned long* atoms = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) supported_.insert(Atom(atoms[i]));
  }
  if (data) XFree(data);

  // The work area of the current desktop (each desktop has four numbers:
  // x, y, width, height); one that does not lie on the screen is ignored.
  long desktop = 0;
  data = nullptr;
  if (XGetWindowProperty(dpy_, g_shared.root, wm_.currentDesktop, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && type == XA_CARDINAL && format == 32 && count == 1)
    desktop = reinterpret_cast<long*>(data)[0];
  if (data) XFree(data);
  data = nullptr;
  if (XGetWindowProperty(dpy_, g_shared.root, wm_.workArea, 0, 4096, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && type == XA_CARDINAL && format == 32) {
    RECT area;
    if (X11WorkAreaFromItems(reinterpret_cast<long*>(data), count, desktop, DisplayWidth(dpy_, screen_),
                             DisplayHeight(dpy_, screen_), &area))
      workArea_ = area;
  }
  if (data) XFree(data);
}

void X11Presenter::OnRootProperty(Atom atom) {
  if (atom != wm_.supportingWmCheck && atom != wm_.supported && atom != wm_.workArea && atom != wm_.currentDesktop)
    return;
  const bool had = manager_ != 0;
  const RECT before = workArea_;
  FindManager();
  if (!manager_ || !had || SameRect(before, workArea_)) return;
  // A new work area (a panel came or went): maximised windows fill it.
  g_shared.deferred.push_back([this] {
    RECT area;
    if (!WorkArea(&area)) return;
    std::vector<HWND> maximised;
    for (auto& [hwnd, w] : windows_)
      if (IsWindow(hwnd) && IsZoomed(hwnd) && !w.popup) maximised.push_back(hwnd);
    for (HWND hwnd : maximised)
      if (IsWindow(hwnd) && IsZoomed(hwnd))
        SetWindowPos(hwnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

bool X11Presenter::WorkArea(RECT* area) {
  if (!manager_) return false;
  if (workArea_.right > workArea_.left && workArea_.bottom > workArea_.top)
    *area = workArea_;
  else
    *area = RECT{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
  // The area inside the panels, in the window system's coordinates.
  if (scale_ != 2) *area = RECT{DownCeil(area->left), DownCeil(area->top), Down(area->right), Down(area->bottom)};
  return true;
}

// The manager's directions of _NET_WM_MOVERESIZE for the sizing edges
// (WMSZ_LEFT .. WMSZ_BOTTOMRIGHT) and for a move.
constexpr long kMoveResizeEdge[9] = {8 /* move */, 7, 3, 1, 0, 2, 5, 6, 4};

bool X11Presenter::ManagerMoveSize(HWND hwnd, int edge, POINT screen, const MINMAXINFO& limits) {
  if (!manager_ || !supported_.count(wm_.moveResize) || edge < 0 || edge > 8) return false;
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || it->second.popup || !it->second.viewable || it->second.iconic) return false;
  XWin& w = it->second;
  // The manager keeps the window within the sizes the window system allows.
  RECT r = UpRect(Placement(hwnd));
  XSizeHints size{};
  size.flags = USPosition | PPosition | USSize | PSize | PMinSize | PMaxSize;
  size.x = r.left;
  size.y = r.top;
  size.width = Extent(r.left, r.right);
  size.height = Extent(r.top, r.bottom);
  size.min_width = std::max<int>(1, int(Up(limits.ptMinTrackSize.x)));
  size.min_height = std::max<int>(1, int(Up(limits.ptMinTrackSize.y)));
  size.max_width = std::max<int>(size.min_width, int(Up(limits.ptMaxTrackSize.x)));
  size.max_height = std::max<int>(size.min_height, int(Up(limits.ptMaxTrackSize.y)));
  XSetWMNormalHints(dpy_, w.window, &size);
  // The press's implicit grab goes first, or the manager cannot take the
  // pointer.
  XUngrabPointer(dpy_, CurrentTime);
  grabbed_ = false;
  // A quick click: the button is up again by the time the press is read.
  // A move handed over now would have the manager follow the pointer with
  // the button up, and keep the keyboard, until the next click: the click
  // stays a click (its release is taken here as below).
  {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (XQueryPointer(dpy_, w.window, &root, &child, &rx, &ry, &wx, &wy, &mask) && !(mask & Button1Mask)) {
      UserInputEvent up{USER_INPUT_BUTTONUP, screen, VK_LBUTTON, 0, 0};
      Push(up);
      return true;
    }
  }
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = w.window;
  m.xclient.message_type = wm_.moveResize;
  m.xclient.format = 32;
  m.xclient.data.l[0] = screen.x;
  m.xclient.data.l[1] = screen.y;
  m.xclient.data.l[2] = kMoveResizeEdge[edge];
  m.xclient.data.l[3] = Button1;
  m.xclient.data.l[4] = 1;  // a normal application asks
  XSendEvent(dpy_, g_shared.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
  XFlush(dpy_);
  ++managerMoves_;
  managerMoving_ = hwnd;
  // The release goes to the manager: the window system's button is let go
  // here, where the drag began.
  UserInputEvent up{USER_INPUT_BUTTONUP, screen, VK_LBUTTON, 0, 0};
  Push(up);
  return true;
}

// Minimising iconifies the X window where a manager runs (it unmaps it and
// shows it in its task bar or icons); restoring maps it again.
void X11Presenter::WindowStateChanged(HWND hwnd) {
  if (!manager_) return;
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || it->second.popup || !it->second.mapped) return;
  XWin& w = it->second;
  MaximisedState(hwnd, w);
  if (IsIconic(hwnd) && !w.iconic) {
    w.iconic = true;
    XIconifyWindow(dpy_, w.window, screen_);
  } else if (!IsIconic(hwnd) && w.iconic) {
    w.iconic = false;
    XMapRaised(dpy_, w.window);
  }
  XFlush(dpy_);
}

// The manager's state of one of our windows (WM_STATE): iconified by it (a
// task bar's button, a key of its own) minimises the window; shown again by
// it restores the window.
void X11Presenter::OnWmState(HWND hwnd, XWin& w) {
  if (w.popup || !w.mapped) return;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long state = -1;
  if (XGetWindowProperty(dpy_, w.window, wm_.wmState, 0, 2, False, wm_.wmState, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == wm_.wmState && format == 32)
    state = X11WmStateFromItems(reinterpret_cast<long*>(data), count);
  if (data) XFree(data);
  if (state == IconicState && !w.iconic) {
    w.iconic = true;
    g_shared.deferred.push_back([hwnd] {
      if (IsWindow(hwnd) && IsWindowVisible(hwnd) && !IsIconic(hwnd)) ShowWindow(hwnd, SW_MINIMIZE);
    });
  } else if (state == NormalState && w.iconic) {
    w.iconic = false;
    g_shared.deferred.push_back([hwnd] {
      if (IsWindow(hwnd) && IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    });
  }
}

void X11Presenter::Place(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || following_) return;
  XWin& w = it->second;
  // An iconified window keeps its X geometry (the window system's small
  // minimised rectangle is not shown); restoring puts the normal one back.
  if (w.iconic) return;
  RECT r = UpRect(Placement(hwnd));
  XMoveResizeWindow(dpy_, w.window, r.left, r.top, (Extent(r.left, r.right)),
                    (Extent(r.top, r.bottom)));
  Remember(w, r);
}

// Our geometry requests, so that their ConfigureNotify echoes are known.
void X11Presenter::Remember(XWin& w, const RECT& r) {
  if (w.requested.size() >= 16) w.requested.erase(w.requested.begin());
  w.requested.push_back(r);
}

void X11Presenter::SurfaceChanged(HWND hwnd, const RECT& rect) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.mapped) return;
  Put(hwnd, it->second, rect);
}

void X11Presenter::Put(HWND hwnd, XWin& w, RECT r) {
  GdiSurface s;
  if (!UserGetWindowSurface(hwnd, &s, nullptr) || !s.pixels) return;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, s.width);
  r.bottom = std::min<LONG>(r.bottom, s.height);
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (scale_ != 2) {
    // Shown larger: the rectangle's pixels scaled into a surface of the
    // window's size on the screen, put from there (the window's own
    // segment holds the pixels at the window system's size).
    RECT device;
    const GdiSurface* big = ScaledSurface(s, r, &device);
    if (!big) return;
    s = *big;
    r = device;
    if (UsingShm() && PutShm(w.window, s, r)) return;
  } else if (UsingShm() && (PutFromSurface(hwnd, w.window, s, r) || PutShm(w.window, s, r))) {
    return;
  }
  if (convert_) {
    PutConverted(w.window, s, r);
    return;
  }
  // The surface's own rows, sent as they are.
  XImage image = SurfaceImage(s, s.width, depth_);
  if (!XInitImage(&image)) return;
  XPutImage(dpy_, w.window, gc_, &image, int(r.left), int(r.top), int(r.left), int(r.top),
            unsigned(r.right - r.left), unsigned(r.bottom - r.top));
}

void X11Presenter::PutConverted(Window window, const GdiSurface& s, const RECT& r) {
  const int width = int(r.right - r.left), height = int(r.bottom - r.top);
  const int bytes = bitsPerPixel_ / 8;
  const size_t stride = (size_t(width) * size_t(bytes) + 3) & ~size_t(3);
  converted_.resize(stride * size_t(height));
  for (int y = 0; y < height; ++y) {
    const char* src = reinterpret_cast<const char*>(s.pixels) + size_t(r.top + y) * size_t(s.stride) +
                      size_t(r.left) * 4;
    char* dst = converted_.data() + size_t(y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, src + size_t(x) * 4, 4);
      const unsigned long v =
          componentBits_[0][p >> 16 & 0xFF] | componentBits_[1][p >> 8 & 0xFF] | componentBits_[2][p & 0xFF];
      if (bytes == 2) {
        const uint16_t out = uint16_t(v);
        std::memcpy(dst + size_t(x) * 2, &out, 2);
      } else {
        const uint32_t out = uint32_t(v);
        std::memcpy(dst + size_t(x) * 4, &out, 4);
      }
    }
  }
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = converted_.data();
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = depth_;
  image.bytes_per_line = int(stride);
  image.bits_per_pixel = bitsPerPixel_;
  image.red_mask = masks_[0];
  image.green_mask = masks_[1];
  image.blue_mask = masks_[2];
  if (!XInitImage(&image)) return;
  XPutImage(dpy_, window, gc_, &image, 0, 0, int(r.left), int(r.top), unsigned(width), unsigned(height));
}

// The rectangle put straight from the window's surface, which lives in a
// segment the server has attached: no copy, and no wait for the server to
// have read a last picture (pixels drawn before it reads them are the newer
// ones, which their own put shows again).
bool X11Presenter::PutFromSurface(HWND hwnd, Window window, const GdiSurface& s, const RECT& r) {
  if (surfaceShmFailed_) return false;
  // The segments of windows gone are let go.
  for (auto it = surfaceSegments_.begin(); it != surfaceSegments_.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    XShmDetach(dpy_, &it->second.info);
    it = surfaceSegments_.erase(it);
  }
  const int id = UserShareWindowSurface(hwnd);
  if (id < 0) return false;
  auto it = surfaceSegments_.find(hwnd);
  if (it != surfaceSegments_.end() && (it->second.shmid != id || it->second.info.shmaddr != reinterpret_cast<char*>(s.pixels))) {
    XShmDetach(dpy_, &it->second.info);
    surfaceSegments_.erase(it);
    it = surfaceSegments_.end();
  }
  if (it == surfaceSegments_.end()) {
    SurfaceSegment seg;
    seg.shmid = id;
    seg.info.shmid = id;
    seg.info.shmaddr = reinterpret_cast<char*>(s.pixels);
    seg.info.readOnly = True;
    g_trap = {true, 0};
    XShmAttach(dpy_, &seg.info);
    XSync(dpy_, False);
    const bool failed = g_trap.code != 0;
    g_trap = {};
    if (failed) {
      surfaceShmFailed_ = true;
      return false;
    }
    it = surfaceSegments_.emplace(hwnd, seg).first;
  }
  XImage image = SurfaceImage(s, s.stride / 4, depth_);
  image.obdata = reinterpret_cast<char*>(&it->second.info);
  if (!XInitImage(&image)) return false;
  XShmPutImage(dpy_, window, gc_, &image, int(r.left), int(r.top), int(r.left), int(r.top),
               unsigned(r.right - r.left), unsigned(r.bottom - r.top), False);
  return true;
}

bool X11Presenter::PutShm(Window window, const GdiSurface& s, const RECT& r) {
  int width = int(r.right - r.left), height = int(r.bottom - r.top);
  size_t need = size_t(width) * size_t(height) * 4;
  // The server may still be reading the segment's last picture.
  if (shmBusy_) {
    XEvent ev;
    if (!X11WaitFor(&ev, [this](const XEvent& e) { return e.type == shmCompletion_; }, 2000)) shmBusy_ = false;
  }
  if (need > shmSize_) {
    ReleaseShm();
    size_t size = std::max(need, size_t(1024) * 768 * 4);
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
      shmOffered_ = false;
      return false;
    }
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      shmOffered_ = false;
      return false;
    }
    shm_ = XShmSegmentInfo{};
    shm_.shmid = id;
    shm_.shmaddr = static_cast<char*>(addr);
    shm_.readOnly = True;
    g_trap = {true, 0};
    XShmAttach(dpy_, &shm_);
    XSync(dpy_, False);
    bool failed = g_trap.code != 0;
    g_trap = {};
    shmctl(id, IPC_RMID, nullptr);  // gone once both sides detach
    if (failed) {
      // A server on another machine cannot reach our memory.
      shmdt(addr);
      shm_ = XShmSegmentInfo{};
      shmOffered_ = false;
      return false;
    }
    shmSize_ = size;
  }
  char* dst = shm_.shmaddr;
  const char* src = reinterpret_cast<const char*>(s.pixels) + size_t(r.top) * size_t(s.stride) + size_t(r.left) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(dst + size_t(y) * size_t(width) * 4, src + size_t(y) * size_t(s.stride), size_t(width) * 4);
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = shm_.shmaddr;
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = depth_;
  image.bytes_per_line = width * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  image.obdata = reinterpret_cast<char*>(&shm_);
  if (!XInitImage(&image)) return false;
  XShmPutImage(dpy_, window, gc_, &image, 0, 0, int(r.left), int(r.top), unsigned(width), unsigned(height), True);
  shmBusy_ = true;
  return true;
}

void X11Presenter::ReleaseShm() {
  for (auto& [hwnd, seg] : surfaceSegments_) XShmDetach(dpy_, &seg.info);
  surfaceSegments_.clear();
  if (!shmSize_) return;
  if (shmBusy_) {
    XEvent ev;
    X11WaitFor(&ev, [this](const XEvent& e) { return e.type == shmCompletion_; }, 2000);
    shmBusy_ = false;
  }
  XShmDetach(dpy_, &shm_);
  XSync(dpy_, False);
  shmdt(shm_.shmaddr);
  shm_ = XShmSegmentInfo{};
  shmSize_ = 0;
}

DWORD X11Presenter::TickOfServerTime(unsigned long serverTime) {
  // The server's clock runs beside the tick clock at some offset: the
  // offset is taken from the event read soonest after the server made it
  // (the least it can be), so an input's tick is never later than its
  // reading, and two inputs lie as far apart as the server made them.
  const DWORD now = GetTickCount();
  const DWORD server = DWORD(serverTime);
  if (!haveTickOffset_ || int32_t(now - (server + tickOffset_)) < 0) {
    tickOffset_ = now - server;
    haveTickOffset_ = true;
  }
  const DWORD tick = server + tickOffset_;
  return tick ? tick : 1;  // 0 means "when applied"
}

void X11Presenter::Push(const UserInputEvent& event) {
  UserInputEvent ev = event;
  if (!ev.time && g_shared.lastTime) ev.time = TickOfServerTime(g_shared.lastTime);
  // Motion between other events is folded into its last position.
  if (ev.kind == USER_INPUT_MOUSEMOVE && !input_.empty() && input_.back().kind == USER_INPUT_MOUSEMOVE) {
    input_.back().pt = ev.pt;
    input_.back().time = ev.time;
    return;
  }
  input_.push_back(ev);
}

void X11Presenter::OnButton(const XButtonEvent& e, bool down) {
  if (!HandleOf(e.window)) return;
  // The button came back to us: a manager's move is over, or the button
  // was let go before the manager took the pointer for it.
  if (managerMoving_) ManagerMoveEnded(!down && e.button == Button1);
  // Where the pointer is on the screen, from the server: the event's window
  // may have gone or moved since (a tip standing over a button hides on the
  // press, and the release still names it).
  POINT pt = DownPoint(e.x_root, e.y_root);
  UserInputEvent ev{};
  ev.pt = pt;
  if (e.button == Button4 || e.button == Button5) {
    if (!down) return;
    ev.kind = USER_INPUT_WHEEL;
    ev.wheel = e.button == Button4 ? 120 : -120;
  } else if (e.button == Button1 || e.button == Button2 || e.button == Button3) {
    ev.kind = down ? USER_INPUT_BUTTONDOWN : USER_INPUT_BUTTONUP;
    ev.vk = e.button == Button1 ? VK_LBUTTON : e.button == Button2 ? VK_MBUTTON : VK_RBUTTON;
  } else {
    return;  // sideways wheel and extra buttons
  }
  // The press lands where the pointer is: a move first when it is elsewhere.
  UserInputEvent move{USER_INPUT_MOUSEMOVE, pt, 0, 0, 0};
  Push(move);
  Push(ev);
}

// A press through the input method: the characters it gives in the program's
// code page.  A key of the keyboard keeps its own key-down (its virtual key
// from the key code); a composed character that came with no key of the
// keyboard (key code 0) types with a key that moves nothing.  A character
// the code page cannot hold is refused with a beep, never typed as another.
void X11Presenter::TypeThroughInputMethod(XKeyEvent& e, XIC ic) {
  char buffer[64];
  std::vector<char> big;
  char* text = buffer;
  KeySym actual = NoSymbol;
  Status status = 0;
  int n = Xutf8LookupString(ic, &e, buffer, int(sizeof buffer), &actual, &status);
  if (status == XBufferOverflow) {
    big.resize(size_t(n));
    text = big.data();
    n = Xutf8LookupString(ic, &e, text, n, &actual, &status);
  }
  if (status != XLookupChars && status != XLookupBoth) n = 0;
  if (status != XLookupKeySym && status != XLookupBoth) actual = NoSymbol;
  const bool ctrl = e.state & ControlMask, alt = e.state & Mod1Mask;
  KeySym plain = e.keycode ? XLookupKeysym(&e, 0) : NoSymbol;
  UINT vk = e.keycode ? X11VirtualKey(plain, actual, e.keycode) : 0;
  std::vector<uint32_t> chars = DecodeUtf8(text, n);
  // Control and function keys, and keys with Ctrl, keep the keysym's
  // reading: their characters do not come from composing.
  const bool composed = !chars.empty() && chars[0] >= 0x20 && chars[0] != 0x7F && !ctrl;
  if (!vk && !composed) return;
  UserInputEvent ev{};
  ev.kind = USER_INPUT_KEYDOWN;
  ev.vk = vk ? vk : kVkPacket;
  if (composed) {
    int ch = UnicodeToCodePage(chars[0]);
    if (ch < 0) Beep(0);
    // A character the code page lacks is refused with a message.
    ev.typed = ch < 0 ? USER_TYPED_OWN | USER_TYPED_REFUSED | (chars[0] > 0xFFFF ? 0xFFFDu : chars[0])
                      : USER_TYPED_OWN | UINT(ch);
  } else {
    ev.typed = X11TypedValue(actual != NoSymbol ? actual : plain, ctrl, alt);
  }
  Push(ev);
  if (vk) {
    keysDown_.insert(vk);
    keyCodes_[vk] = e.keycode;
  } else {
    // No key of the keyboard will be released for it.
    UserInputEvent up{USER_INPUT_KEYUP, ev.pt, kVkPacket, 0, 0};
    Push(up);
  }
  // Further characters of a sequence that gives several.
  for (size_t i = 1; i < chars.size(); ++i) {
    int ch = UnicodeToCodePage(chars[i]);
    if (ch < 0) Beep(0);
    const UINT typed = ch < 0 ? USER_TYPED_OWN | USER_TYPED_REFUSED | (chars[i] > 0xFFFF ? 0xFFFDu : chars[i])
                              : USER_TYPED_OWN | UINT(ch);
    UserInputEvent more{USER_INPUT_KEYDOWN, ev.pt, kVkPacket, 0, typed};
    Push(more);
    UserInputEvent up{USER_INPUT_KEYUP, ev.pt, kVkPacket, 0, 0};
    Push(up);
  }
}

void X11Presenter::OnKey(XKeyEvent& e, bool down) {
  if (down) {
    HWND hwnd = HandleOf(e.window);
    auto it = hwnd ? windows_.find(hwnd) : windows_.end();
    if (it != windows_.end() && it->second.ic) {
      TypeThroughInputMethod(e, it->second.ic);
      return;
    }
  }
  char text[32];
  KeySym actual = NoSymbol;
  XLookupString(&e, text, sizeof text, &actual, nullptr);
  KeySym plain = XLookupKeysym(&e, 0);
  UINT vk = X11VirtualKey(plain, actual, e.keycode);
  if (!vk) return;
  UserInputEvent ev{};
  ev.kind = down ? USER_INPUT_KEYDOWN : USER_INPUT_KEYUP;
  ev.vk = vk;
  if (down) {
    bool ctrl = e.state & ControlMask, alt = e.state & Mod1Mask;
    ev.typed = X11TypedValue(actual, ctrl, alt);
    keysDown_.insert(vk);
    keyCodes_[vk] = e.keycode;
  } else {
    keysDown_.erase(vk);
    keyCodes_.erase(vk);
  }
  Push(ev);
}

// Keys held when the focus leaves for another client are released, or they
// would stay down for ever.
void X11Presenter::ReleaseKeys() {
  if (keysDown_.count(VK_LMENU) || keysDown_.count(VK_RMENU)) KeyTakenElsewhere();
  for (UINT vk : keysDown_) {
    UserInputEvent ev{USER_INPUT_KEYUP, {0, 0}, vk, 0, 0};
    Push(ev);
  }
  keysDown_.clear();
  keyCodes_.clear();
}

// Alt went down here and its release comes from the focus leaving (or a
// grab that took it): another key was pressed meanwhile (the Tab of
// Alt+Tab, which the window manager took).  A press that types nothing and
// names no key says so, so the release is not Alt tapped alone, which would
// put the menu bar into its keyboard mode behind the user's back.
void X11Presenter::KeyTakenElsewhere() {
  UserInputEvent press{USER_INPUT_KEYDOWN, {0, 0}, kVkPacket, 0, USER_TYPED_OWN | USER_TYPED_NONE};
  Push(press);
  UserInputEvent release{USER_INPUT_KEYUP, {0, 0}, kVkPacket, 0, 0};
  Push(release);
}

// A manager's move or size is over (the button or the keyboard came back
// to us).  When the button was let go before the manager could take the
// pointer, the manager is told the move is off (_NET_WM_MOVERESIZE_CANCEL),
// or it would go on moving the window with the button up and keep the
// keyboard until the next click.  Either way the focus is set again on the
// window system's active window: the manager may have kept it on its own
// windows after its grab.
void X11Presenter::ManagerMoveEnded(bool released) {
  HWND hwnd = managerMoving_;
  managerMoving_ = nullptr;
  auto it = windows_.find(hwnd);
  if (released && it != windows_.end() && supported_.count(wm_.moveResize)) {
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.window = it->second.window;
    m.xclient.message_type = wm_.moveResize;
    m.xclient.format = 32;
    m.xclient.data.l[2] = 11;  // _NET_WM_MOVERESIZE_CANCEL
    m.xclient.data.l[3] = Button1;
    m.xclient.data.l[4] = 1;
    XSendEvent(dpy_, g_shared.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
  }
  focusSynced_ = nullptr;  // SyncFocusAndCapture sets it again
}

bool X11Presenter::BringToFront(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.mapped) return false;
  const Window window = it->second.window;
  if (manager_) {
    // Source 1: an application asks; the time of the last input we saw.
    XEvent m{};
    m.xclient.type = ClientMessage;
    m.xclient.window = window;
    m.xclient.message_type = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
    m.xclient.format = 32;
    m.xclient.data.l[0] = 1;
    m.xclient.data.l[1] = long(g_shared.lastTime);
    XSendEvent(dpy_, g_shared.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &m);
  } else {
    XRaiseWindow(dpy_, window);
    if (it->second.viewable) {
      g_trap = {true, 0};
      XSetInputFocus(dpy_, window, RevertToParent, CurrentTime);
      XSync(dpy_, False);
      g_trap = {};
    }
  }
  focusSynced_ = nullptr;
  XFlush(dpy_);
  return true;
}

// WM_TAKE_FOCUS: the manager offers the focus to a top-level window (a
// click on it, the end of a move, Alt+Tab).  It goes to the window system's
// active window when that is ours and shown (a dialog over the frame keeps
// it), else to the window offered, which the window system then activates.
void X11Presenter::TakeFocusFromManager(HWND hwnd, Time time) {
  HWND active = GetActiveWindow();
  auto it = windows_.find(active);
  if (it == windows_.end() || !it->second.viewable) it = windows_.find(hwnd);
  if (it == windows_.end() || !it->second.viewable) return;
  g_trap = {true, 0};
  XSetInputFocus(dpy_, it->second.window, RevertToParent, time ? time : CurrentTime);
  XSync(dpy_, False);
  g_trap = {};
  focusSynced_ = it->first;
  if (it->first == hwnd && active != hwnd)
    g_shared.deferred.push_back([hwnd] {
      if (IsWindow(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && GetActiveWindow() != hwnd)
        SetActiveWindow(hwnd);
    });
}

// The keyboard as the server has it when the focus comes (back) to one of
// our windows.  A key held here whose release went elsewhere (to the window
// manager's keyboard grab during Alt+Tab, or while another client had the
// focus) is released, or the window system would go on reading Alt (or
// Ctrl) as held and Ctrl+O would be Ctrl+Alt+O; Shift or Ctrl held now,
// pressed while the focus was elsewhere, is pressed, so that the shortcut
// typed next reads it.  Alt is not: its release alone would open the menu
// bar.
void X11Presenter::TakeKeyboardState() {
  char map[32] = {};
  XQueryKeymap(dpy_, map);
  auto down = [&](unsigned code) { return code > 0 && code < 256 && ((map[code >> 3] >> (code & 7)) & 1) != 0; };
  bool altTaken = false;
  for (auto it = keysDown_.begin(); it != keysDown_.end();) {
    auto code = keyCodes_.find(*it);
    if (code != keyCodes_.end() && down(code->second)) {
      ++it;
      continue;
    }
    if ((*it == VK_LMENU || *it == VK_RMENU) && !altTaken) {
      KeyTakenElsewhere();
      altTaken = true;
    }
    UserInputEvent up{USER_INPUT_KEYUP, {0, 0}, *it, 0, 0};
    Push(up);
    if (code != keyCodes_.end()) keyCodes_.erase(code);
    it = keysDown_.erase(it);
  }
  static const struct {
    KeySym sym;
    UINT vk;
  } kHeld[] = {{XK_Shift_L, VK_LSHIFT}, {XK_Shift_R, VK_RSHIFT}, {XK_Control_L, VK_LCONTROL}, {XK_Control_R, VK_RCONTROL}};
  for (const auto& k : kHeld) {
    const unsigned code = XKeysymToKeycode(dpy_, k.sym);
    if (!down(code) || keysDown_.count(k.vk)) continue;
    UserInputEvent press{USER_INPUT_KEYDOWN, {0, 0}, k.vk, 0, USER_TYPED_OWN | USER_TYPED_NONE};
    Push(press);
    keysDown_.insert(k.vk);
    keyCodes_[k.vk] = code;
  }
}

void X11Presenter::OnConfigure(const XConfigureEvent& e) {
  HWND hwnd = HandleOf(e.window);
  if (!hwnd) return;
  XWin& w = windows_[hwnd];
  int x = e.x, y = e.y;
  if (!e.send_event && w.parent != g_shared.root) {
    Window child;
    XTranslateCoordinates(dpy_, e.window, g_shared.root, 0, 0, &x, &y, &child);
  }
  RECT got{x, y, x + e.width, y + e.height};
  for (size_t i = 0; i < w.requested.size(); ++i) {
    if (SameRect(w.requested[i], got)) {
      // The echo of our own request.
      w.requested.erase(w.requested.begin(), w.requested.begin() + long(i) + 1);
      return;
    }
  }
  if (w.popup || !w.mapped || w.iconic || IsIconic(hwnd)) return;  // nobody else places those
  RECT now = Placement(hwnd);
  // The screen's rectangle in the window system's coordinates.
  if (scale_ != 2) got = RECT{Down(got.left), Down(got.top), Down(got.right), Down(got.bottom)};
  if (SameRect(now, got)) return;
  // The window manager moved or sized the window: the window system
  // follows, so that screen coordinates stay where the pixels are.
  w.requested.clear();
  g_shared.deferred.push_back([this, hwnd, got] {
    if (!IsWindow(hwnd)) return;
    following_ = true;
    SetWindowPos(hwnd, nullptr, got.left, got.top, got.right - got.left, got.bottom - got.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    following_ = false;
  });
}

void X11Presenter::Handle(XEvent& ev) {
  if (X11SelectionEvent(ev) || X11DndEvent(ev)) return;
  switch (ev.type) {
    case Expose: {
      HWND hwnd = HandleOf(ev.xexpose.window);
      if (!hwnd) break;
      auto it = windows_.find(hwnd);
      if (it == windows_.end() || !it->second.mapped) break;
      RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
      Put(hwnd, it->second, DownRect(r));
      break;
    }
    case MotionNotify: {
      g_shared.lastTime = ev.xmotion.time;
      if (!HandleOf(ev.xmotion.window)) break;
      Push(UserInputEvent{USER_INPUT_MOUSEMOVE, DownPoint(ev.xmotion.x_root, ev.xmotion.y_root), 0, 0, 0});
      break;
    }
    case ButtonPress:
    case ButtonRelease:
      g_shared.lastTime = ev.xbutton.time;
      OnButton(ev.xbutton, ev.type == ButtonPress);
      break;
    case KeyPress:
      g_shared.lastTime = ev.xkey.time;
      OnKey(ev.xkey, true);
      break;
    case KeyRelease: {
      g_shared.lastTime = ev.xkey.time;
      // Auto-repeat sends a release and a press at the same time: the key
      // stays down and the press becomes a repeated key-down.
      if (XEventsQueued(dpy_, QueuedAfterReading)) {
        XEvent next;
        XPeekEvent(dpy_, &next);
        if (next.type == KeyPress && next.xkey.time == ev.xkey.time && next.xkey.keycode == ev.xkey.keycode) break;
      }
      OnKey(ev.xkey, false);
      break;
    }
    case FocusIn: {
      // Whatever brought it (a grab's end too): the keys as they are now.
      if (HandleOf(ev.xfocus.window) && ev.xfocus.detail != NotifyPointer) {
        TakeKeyboardState();
        // The manager lets go of the keyboard when its move ends.
        if (managerMoving_ && ev.xfocus.mode == NotifyUngrab) ManagerMoveEnded(false);
      }
      if (ev.xfocus.mode != NotifyNormal && ev.xfocus.mode != NotifyWhileGrabbed) break;
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
      HWND hwnd = HandleOf(ev.xfocus.window);
      if (!hwnd) break;
      focusSynced_ = hwnd;
      // The window manager gave the window the focus: activate it.
      g_shared.deferred.push_back([hwnd] {
        if (IsWindow(hwnd) && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && GetActiveWindow() != hwnd)
          SetActiveWindow(hwnd);
      });
      break;
    }
    case FocusOut:
      if (ev.xfocus.mode != NotifyNormal && ev.xfocus.mode != NotifyWhileGrabbed) break;
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior) break;
      {
        Window focus;
        int revert;
        XGetInputFocus(dpy_, &focus, &revert);
        if (!HandleOf(focus)) ReleaseKeys();
      }
      break;
    case ConfigureNotify:
      OnConfigure(ev.xconfigure);
      break;
    case MappingNotify:
      // The keyboard layout changed: lookups use the new one.
      XRefreshKeyboardMapping(&ev.xmapping);
      break;
    case ReparentNotify:
      if (HWND hwnd = HandleOf(ev.xreparent.window)) windows_[hwnd].parent = ev.xreparent.parent;
      break;
    case MapNotify:
      if (HWND hwnd = HandleOf(ev.xmap.window)) {
        windows_[hwnd].viewable = true;
        if (GetActiveWindow() == hwnd) focusSynced_ = nullptr;  // give it the focus now
      }
      break;
    case UnmapNotify:
      if (HWND hwnd = HandleOf(ev.xunmap.window)) windows_[hwnd].viewable = false;
      break;
    case PropertyNotify:
      if (ev.xproperty.window == g_shared.root) {
        OnRootProperty(ev.xproperty.atom);
      } else if (ev.xproperty.atom == wm_.wmState) {
        if (HWND hwnd = HandleOf(ev.xproperty.window)) OnWmState(hwnd, windows_[hwnd]);
      }
      break;
    case ClientMessage: {
      const X11Atoms& a = g_shared.atoms;
      if (ev.xclient.message_type == a.testMark) {
        // A test's mark: taken in the order of the input before it; the
        // message posted makes the loop idle again once that input is done.
        g_testMark = (unsigned long)ev.xclient.data.l[0];
        if (HWND hwnd = HandleOf(ev.xclient.window)) PostMessageA(hwnd, WM_NULL, 0, 0);
        break;
      }
      if (ev.xclient.message_type != a.wmProtocols || ev.xclient.format != 32) break;
      Atom protocol = Atom(ev.xclient.data.l[0]);
      if (protocol == a.wmDeleteWindow) {
        // A window a modal dialog disabled takes no close (its close button
        // is dead, as all its input is): the frame closed under the open
        // dialog freed what the dialog's run was using.
        HWND hwnd = HandleOf(ev.xclient.window);
        if (hwnd && IsWindowEnabled(hwnd)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (protocol == a.wmTakeFocus) {
        if (HWND hwnd = HandleOf(ev.xclient.window)) TakeFocusFromManager(hwnd, Time(ev.xclient.data.l[1]));
      } else if (protocol == a.netWmPing) {
        XEvent reply = ev;
        reply.xclient.window = g_shared.root;
        XSendEvent(dpy_, g_shared.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
      }
      break;
    }
    default:
      if (ev.type == shmCompletion_) shmBusy_ = false;
      break;
  }
}

// The X focus follows the window system's active window, and a captured
// mouse grabs the pointer, so that presses outside our windows reach the
// capture window (a menu closes on them).
void X11Presenter::SyncFocusAndCapture() {
  HWND active = GetActiveWindow();
  if (active != focusSynced_) {
    auto it = windows_.find(active);
    if (it != windows_.end() && it->second.viewable) {
      g_trap = {true, 0};
      XSetInputFocus(dpy_, it->second.window, RevertToParent, CurrentTime);
      XSync(dpy_, False);
      g_trap = {};
      focusSynced_ = active;
    }
  }
  HWND capture = GetCapture();
  HWND top = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
  auto it = top ? windows_.find(top) : windows_.end();
  bool want = it != windows_.end() && it->second.viewable;
  if (want && !grabbed_) {
    grabbed_ = XGrabPointer(dpy_, it->second.window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                            GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  } else if (!want && grabbed_) {
    XUngrabPointer(dpy_, CurrentTime);
    grabbed_ = false;
  }
}

// X windows of destroyed top-level windows go (the window system only says
// they were hidden).
void X11Presenter::SweepGone() {
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    byWindow_.erase(it->second.window);
    if (it->second.ic) XDestroyIC(it->second.ic);
    XDestroyWindow(dpy_, it->second.window);
    if (focusSynced_ == it->first) focusSynced_ = nullptr;
    it = windows_.erase(it);
  }
}

// Handles what the display sent; with `runDeferred`, also the changes that
// run window procedures.  True when anything was handled or done.
bool X11Presenter::Process(bool runDeferred) {
  bool did = false;
  if (!processing_) {
    processing_ = true;
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      did = true;
      // The input method takes the keys of a sequence it is composing.
      if (im_ && XFilterEvent(&ev, None)) continue;
      Handle(ev);
    }
    processing_ = false;
  }
  if (runDeferred && !deferring_) {
    deferring_ = true;
    while (!g_shared.deferred.empty()) {
      did = true;
      std::vector<std::function<void()>> actions;
      actions.swap(g_shared.deferred);
      for (auto& a : actions) a();
    }
    SweepGone();
    SyncFocusAndCapture();
    deferring_ = false;
  }
  XFlush(dpy_);
  return did;
}

bool X11Presenter::ServerCursor(POINT* at) {
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  // False when the pointer is on another screen of the display.
  if (!XQueryPointer(dpy_, g_shared.root, &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
  *at = DownPoint(rootX, rootY);
  return true;
}

void X11Presenter::Wait(DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    // Anything handled may have made messages (input, paints after a
    // change of size, posts): the loop looks again.
    if (Process(true) || !input_.empty() || UserPostPending()) return;
    // A round trip after the events were handled (the focus given to a
    // window, a deferred action's) may have read more into the queue: they
    // are handled now, as the socket would not wake the poll for them.
    if (XQLength(dpy_) > 0) continue;
    DWORD elapsed = GetTickCount() - start;
    if (milliseconds != INFINITE && elapsed >= milliseconds) return;
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int timeout = milliseconds == INFINITE ? -1 : int(milliseconds - elapsed);
    int n = poll(fds, wake_[0] >= 0 ? 2 : 1, timeout);
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char buf[64];
      while (read(wake_[0], buf, sizeof buf) > 0) {
      }
      return;
    }
    if (n > 0) {
      // Something came from the display: handle it, and return when it
      // made input or changes (the loop looks again).
      Process(true);
      return;
    }
    if (n == 0) {
      // Timed out: when the tick count lags real time (a manual clock),
      // Sleep moves it by what is left.
      elapsed = GetTickCount() - start;
      if (milliseconds != INFINITE && elapsed < milliseconds) Sleep(milliseconds - elapsed);
      return;
    }
  }
}

}  // namespace

X11Shared& X11() { return g_shared; }

LONG X11ScaleDown(LONG v) { return g_presenter ? g_presenter->ScaleDown(v) : v; }

HWND X11WindowHandle(Window window) { return g_presenter ? g_presenter->HandleOf(window) : nullptr; }

bool X11WaitFor(XEvent* event, const std::function<bool(const XEvent&)>& match, int timeoutMs) {
  Display* dpy = g_shared.dpy;
  if (!dpy) return false;
  struct Ctx {
    const std::function<bool(const XEvent&)>* match;
  } ctx{&match};
  auto pred = [](Display*, XEvent* e, XPointer arg) -> Bool {
    return (*reinterpret_cast<Ctx*>(arg)->match)(*e) ? True : False;
  };
  auto serve = [](Display*, XEvent* e, XPointer) -> Bool {
    return e->type == SelectionRequest || (e->type == PropertyNotify && e->xproperty.state == PropertyDelete)
               ? True
               : False;
  };
  // Real time, whatever the tick clock does.
  struct timespec startTs;
  clock_gettime(CLOCK_MONOTONIC, &startTs);
  auto realElapsed = [&startTs] {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - startTs.tv_sec) * 1000 + (now.tv_nsec - startTs.tv_nsec) / 1000000;
  };
  XFlush(dpy);
  for (;;) {
    if (XCheckIfEvent(dpy, event, pred, reinterpret_cast<XPointer>(&ctx))) return true;
    XEvent other;
    while (XCheckIfEvent(dpy, &other, serve, nullptr)) {
      if (g_presenter) g_presenter->Handle(other);
    }
    long left = timeoutMs - realElapsed();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    if (poll(&fd, 1, int(left)) > 0) XEventsQueued(dpy, QueuedAfterReading);
  }
}

UserPresenter* X11PresenterOpen(const char* display) {
  if (g_presenter) return g_presenter;
  auto* p = new X11Presenter;
  g_presenter = p;
  if (!p->Open(display)) {
    delete p;
    g_presenter = nullptr;
    return nullptr;
  }
  UserSetPresenter(p);
  // The registry's display keys name this display.
  std::string name = std::string("X11 display ") + DisplayString(static_cast<Display*>(X11Connection()));
  RegSetDisplayAnswers(name.c_str(), "x11");
  return p;
}

void X11PresenterClose() {
  if (!g_presenter) return;
  UserSetPresenter(nullptr);
  RegSetDisplayAnswers(nullptr, nullptr);
  g_presenter->Close();
  delete g_presenter;
  g_presenter = nullptr;
}

void X11SetCursorImageHook(X11CursorImageHook hook) { g_cursorHook = hook; }

void X11SetWindowIconHook(X11WindowIconHook hook) { g_iconHook = hook; }

unsigned long X11WindowOf(HWND hwnd) { return g_presenter ? g_presenter->WindowOf(hwnd) : 0; }

unsigned long X11ErrorsNoted() {
  if (g_shared.dpy) XSync(g_shared.dpy, False);
  return g_errors;
}

void* X11Connection() { return g_shared.dpy; }

bool X11UsingSharedMemory() { return g_presenter && g_presenter->UsingShm(); }

void X11UseSharedMemory(bool use) {
  if (g_presenter) g_presenter->UseShm(use);
}

bool X11UsingInputShapes() { return g_presenter && g_presenter->UsingInputShapes(); }

void X11UseInputShapes(bool use) {
  if (g_presenter) g_presenter->UseInputShapes(use);
}

bool X11WindowManagerPresent() { return g_presenter && g_presenter->Managed(); }
int X11DesktopScaleHalves() { return g_presenter ? g_presenter->ScaleHalves() : 2; }
int X11DesktopDpi() { return g_presenter ? g_presenter->DesktopDpi() : 96; }

unsigned long X11TestMark() { return g_testMark; }

void X11Sync() {
  if (g_presenter && g_shared.dpy) XSync(g_shared.dpy, False);
}

unsigned long X11ManagerMoveSizes() { return g_presenter ? g_presenter->ManagerMoves() : 0; }

bool X11BringToFront(HWND hwnd) { return g_presenter && g_presenter->BringToFront(hwnd); }

void X11ProcessEvents() {
  if (g_presenter) g_presenter->ProcessNow();
}
