// Drags from other clients (XDND, up to version 5).  The window under the
// pointer that has a drop sink (platform/user/dropdata.h) is offered the
// drag's data as clipboard formats: text (UTF8_STRING, text/plain, STRING)
// as CF_TEXT, image/bmp as CF_DIB, and every type named like a registered
// format as that format; its bytes are read from the source at the drop.
// A drag the sink refuses, or one over a window without a sink, still
// brings its text/uri-list: the local files go to the window under the
// pointer that accepts files, as WM_DROPFILES.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/kernel/savefile.h"
#include "platform/user/clipboard.h"
#include "platform/user/dropdata.h"
#include "platform/user/dropfiles.h"
#include "platform/user/winuser.h"
#include "platform/x11/seldata.h"
#include "platform/x11/x11private.h"

namespace {

const long kVersion = 5;

// One format the drag offers and the type it is read as.
struct Offer {
  UINT format;
  Atom type;
};

struct Drag {
  bool active = false;
  Window source = 0;
  Window target = 0;  // our X window under the pointer
  long version = 0;
  bool hasUriList = false;
  std::vector<Offer> offers;
  POINT pt{};  // where the pointer is, in the window system's screen coordinates
  bool accepted = false;
  Atom action = None;   // the action answered
  HWND sinkWindow = nullptr;  // the window whose sink the drag is over
  UserDropSink* sink = nullptr;
  DWORD effect = kUserDropNone;  // the sink's answer; none: files, if any
} g_drag;

std::string LocalHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

Atom Intern(const char* name) { return XInternAtom(X11().dpy, name, False); }

void SendTo(Window source, Window target, Atom type, long l1, long l2, long l3, long l4) {
  X11Shared& x = X11();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = x.dpy;
  ev.xclient.window = source;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(target);
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(x.dpy, source, False, NoEventMask, &ev);
  XFlush(x.dpy);
}

void SendToSource(Atom type, long l1, long l2, long l3, long l4) {
  SendTo(g_drag.source, g_drag.target, type, l1, l2, l3, l4);
}

// The types the source offers: up to three in the message, else its
// XdndTypeList property.
std::vector<Atom> OfferedTypes(const XClientMessageEvent& e) {
  X11Shared& x = X11();
  std::vector<Atom> types;
  if (!(e.data.l[1] & 1)) {
    for (int i = 2; i <= 4; ++i)
      if (e.data.l[i]) types.push_back(Atom(e.data.l[i]));
    return types;
  }
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x.dpy, Window(e.data.l[0]), x.atoms.xdndTypeList, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const long* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i) types.push_back(Atom(atoms[i]));
  }
  if (data) XFree(data);
  return types;
}

// The formats of the offered types, each once, in the drag's order (UTF-8
// text before Latin-1 text when both are offered).
std::vector<Offer> OffersOf(const std::vector<Atom>& types) {
  const X11Atoms& a = X11().atoms;
  std::vector<Offer> offers;
  auto add = [&offers](UINT format, Atom type) {
    for (const Offer& o : offers)
      if (o.format == format) return;
    offers.push_back(Offer{format, type});
  };
  auto has = [&types](Atom t) { return t != None && std::find(types.begin(), types.end(), t) != types.end(); };
  for (Atom t : types) {
    if (t == a.uriList) continue;
    if (t == a.utf8String || t == a.textPlainUtf8 || t == XA_STRING || t == a.textPlain) {
      // The UTF-8 forms are read first: they can hold every character.
      Atom best = has(a.utf8String) ? a.utf8String : has(a.textPlainUtf8) ? a.textPlainUtf8 : t;
      add(CF_TEXT, best);
    } else if (t == a.imageBmp) {
      add(CF_DIB, t);
    } else if (UINT f = X11RegisteredFormatOf(t)) {
      add(f, t);
    }
  }
  return offers;
}

// The key state of the drag from the pointer's modifiers: MK_ flags and
// 0x20 for Alt.
DWORD KeyState() {
  X11Shared& x = X11();
  Window root, child;
  int rx, ry, wx, wy;
  unsigned int mask = 0;
  if (!XQueryPointer(x.dpy, x.root, &root, &child, &rx, &ry, &wx, &wy, &mask)) return 0;
  DWORD keys = 0;
  if (mask & Button1Mask) keys |= MK_LBUTTON;
  if (mask & Button3Mask) keys |= MK_RBUTTON;
  if (mask & ShiftMask) keys |= MK_SHIFT;
  if (mask & ControlMask) keys |= MK_CONTROL;
  if (mask & Mod1Mask) keys |= 0x20;
  return keys;
}

// The pointer's root position in the window system's coordinates: where it
// lies in our X window, from that window's placement.
POINT ScreenPoint(Window window, long packed) {
  X11Shared& x = X11();
  int rx = int((packed >> 16) & 0xFFFF), ry = int(packed & 0xFFFF);
  if (rx >= 0x8000) rx -= 0x10000;
  if (ry >= 0x8000) ry -= 0x10000;
  int wx = rx, wy = ry;
  Window child;
  XTranslateCoordinates(x.dpy, x.root, window, rx, ry, &wx, &wy, &child);
  RECT r{};
  if (HWND hwnd = X11WindowHandle(window)) GetWindowRect(hwnd, &r);
  return POINT{r.left + X11ScaleDown(wx), r.top + X11ScaleDown(wy)};
}

POINT ClientPoint(HWND window, POINT screen) {
  POINT p = screen;
  ScreenToClient(window, &p);
  return p;
}

Atom ActionOf(DWORD effect) {
  if (effect & kUserDropLink) return Intern("XdndActionLink");
  if (effect & kUserDropMove) return Intern("XdndActionMove");
  return X11().atoms.xdndActionCopy;
}

// The drag's data for the sink; reading is offered only for a drop.
UserDragData DataOf(const std::vector<Offer>& offers, Time time, bool readable) {
  UserDragData data;
  for (const Offer& o : offers) data.formats.push_back(o.format);
  if (!readable) return data;
  data.fetch = [offers, time](UINT format, std::string* out) {
    if (!out) return false;
    out->clear();
    X11Shared& x = X11();
    for (const Offer& o : offers) {
      if (o.format != format) continue;
      std::vector<uint8_t> bytes;
      Atom type;
      int fmt;
      if (!X11ConvertSelection(x.atoms.xdndSelection, o.type, time, &bytes, &type, &fmt) || fmt != 8) return false;
      if (format == CF_TEXT) {
        const bool utf8 = o.type == x.atoms.utf8String || o.type == x.atoms.textPlainUtf8;
        uint32_t missing = 0;
        std::string t = utf8 ? TextFromUtf8(bytes.data(), bytes.size(), &missing)
                             : TextFromLatin1(bytes.data(), bytes.size(), &missing);
        if (missing) return X11RefuseText(missing, "dropped"), false;
        // The program's text ends at its NUL.
        out->assign(t.c_str(), t.size());
        out->push_back('\0');
        return true;
      }
      if (format == CF_DIB) {
        std::vector<uint8_t> dib;
        if (!DibFromBmpFile(bytes.data(), bytes.size(), &dib)) return false;
        out->assign(dib.begin(), dib.end());
        return true;
      }
      out->assign(bytes.begin(), bytes.end());
      return true;
    }
    return false;
  };
  return data;
}

void LeaveSink() {
  if (g_drag.sink && g_drag.sinkWindow && UserDropSinkOf(g_drag.sinkWindow) == g_drag.sink)
    g_drag.sink->DragLeave(g_drag.sinkWindow);
  g_drag.sink = nullptr;
  g_drag.sinkWindow = nullptr;
  g_drag.effect = kUserDropNone;
}

// The sink under the pointer answers the move; a new one is entered (the
// former one left).
void MoveOverSinks() {
  UserDropSink* sink = nullptr;
  HWND window = g_drag.offers.empty() ? nullptr : UserDropSinkAt(g_drag.pt, &sink);
  if (window != g_drag.sinkWindow || sink != g_drag.sink) {
    LeaveSink();
    if (!window) return;
    g_drag.sinkWindow = window;
    g_drag.sink = sink;
    g_drag.effect = sink->DragOver(window, DataOf(g_drag.offers, CurrentTime, false), KeyState(),
                                   ClientPoint(window, g_drag.pt), true);
    return;
  }
  if (!window) return;
  g_drag.effect = sink->DragOver(window, DataOf(g_drag.offers, CurrentTime, false), KeyState(),
                                 ClientPoint(window, g_drag.pt), false);
}

}  // namespace

void X11DndMakeAware(Window window) {
  X11Shared& x = X11();
  long version = kVersion;
  XChangeProperty(x.dpy, window, x.atoms.xdndAware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&version), 1);
}

void X11DndReset() { g_drag = Drag(); }

bool X11DndEvent(const XEvent& event) {
  if (event.type != ClientMessage || event.xclient.format != 32) return false;
  X11Shared& x = X11();
  const X11Atoms& a = x.atoms;
  const XClientMessageEvent& e = event.xclient;
  Atom t = e.message_type;
  if (t != a.xdndEnter && t != a.xdndPosition && t != a.xdndLeave && t != a.xdndDrop) return false;
  if (!X11WindowHandle(e.window)) return true;
  Window source = Window(e.data.l[0]);
  if (t == a.xdndEnter) {
    LeaveSink();
    g_drag = Drag();
    g_drag.active = true;
    g_drag.source = source;
    g_drag.target = e.window;
    g_drag.version = std::min<long>((e.data.l[1] >> 24) & 0xFF, kVersion);
    if (g_drag.version >= 3) {
      const std::vector<Atom> types = OfferedTypes(e);
      g_drag.hasUriList = std::find(types.begin(), types.end(), a.uriList) != types.end();
      g_drag.offers = OffersOf(types);
    }
    return true;
  }
  if (!g_drag.active || g_drag.source != source) return true;
  g_drag.target = e.window;
  if (t == a.xdndLeave) {
    LeaveSink();
    g_drag = Drag();
    return true;
  }
  if (t == a.xdndPosition) {
    g_drag.pt = ScreenPoint(e.window, e.data.l[2]);
    MoveOverSinks();
    if (g_drag.effect != kUserDropNone) {
      g_drag.accepted = true;
      g_drag.action = ActionOf(g_drag.effect);
    } else {
      g_drag.accepted = g_drag.hasUriList && UserDropTarget(g_drag.pt) != nullptr;
      g_drag.action = g_drag.accepted ? a.xdndActionCopy : None;
    }
    // Bit 1: send positions as the pointer moves (no still rectangle), as
    // the window under the pointer may change.
    SendToSource(a.xdndStatus, (g_drag.accepted ? 1 : 0) | 2, 0, 0, g_drag.accepted ? long(g_drag.action) : 0);
    return true;
  }
  // XdndDrop.
  Time time = g_drag.version >= 1 ? Time(e.data.l[2]) : CurrentTime;
  const Drag drag = g_drag;
  g_drag = Drag();
  if (drag.accepted && drag.sink && drag.effect != kUserDropNone) {
    // The sink takes the drop at the loop's next safe point, reading the
    // data from the source then; the source hears the outcome afterwards.
    UserDragData data = DataOf(drag.offers, time, true);
    const HWND window = drag.sinkWindow;
    UserDropSink* sink = drag.sink;
    const POINT pt = drag.pt;
    const DWORD effect = drag.effect;
    const Window from = drag.source, to = drag.target;
    const long version = drag.version;
    const Atom action = drag.action, finished = a.xdndFinished;
    x.deferred.push_back([=] {
      BOOL taken = FALSE;
      if (IsWindow(window) && UserDropSinkOf(window) == sink)
        taken = sink->Drop(window, data, effect, ClientPoint(window, pt));
      if (version >= 2) SendTo(from, to, finished, taken ? 1 : 0, taken ? long(action) : 0, 0, 0);
    });
    return true;
  }
  if (drag.sink && drag.sinkWindow && UserDropSinkOf(drag.sinkWindow) == drag.sink)
    drag.sink->DragLeave(drag.sinkWindow);
  // Files: the list is read now and delivered at the loop's next safe point.
  bool delivered = false;
  if (drag.accepted && drag.hasUriList) {
    std::vector<uint8_t> bytes;
    Atom type;
    int format;
    if (X11ConvertSelection(a.xdndSelection, a.uriList, time, &bytes, &type, &format) && format == 8) {
      std::vector<std::string> paths;
      std::string name, refused;
      // The host's names as the program's; one it cannot hold is not dropped
      // but refused with a box that says why (the first such name).
      for (const std::string& host :
           ParseUriList(reinterpret_cast<const char*>(bytes.data()), bytes.size(), LocalHost()))
        if (kernel::ProgramPath(host.c_str(), &name)) paths.push_back(name);
        else if (refused.empty()) refused = CodePageRefusal(host.data(), host.size());
      if (!refused.empty())
        x.deferred.push_back([refused] { MessageBoxA(GetFocus(), refused.c_str(), "Drop", MB_OK | MB_ICONEXCLAMATION); });
      if (!paths.empty()) {
        POINT pt = drag.pt;
        x.deferred.push_back([pt, paths] { UserDropFiles(pt, paths); });
        delivered = true;
      }
    }
  }
  if (drag.version >= 2)
    SendTo(drag.source, drag.target, a.xdndFinished, delivered ? 1 : 0, delivered ? long(a.xdndActionCopy) : 0, 0,
           0);
  return true;
}
