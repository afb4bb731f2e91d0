// Files dropped from other clients (XDND, up to version 5): the drag's
// text/uri-list is read at the drop and its local files go to the window
// under the pointer that accepts files, as WM_DROPFILES.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/user/dropfiles.h"
#include "platform/user/winuser.h"
#include "platform/x11/seldata.h"
#include "platform/x11/x11private.h"

namespace {

const long kVersion = 5;

struct Drag {
  bool active = false;
  Window source = 0;
  Window target = 0;  // our X window under the pointer
  long version = 0;
  bool hasUriList = false;
  POINT pt{};  // where the pointer is, in the window system's screen coordinates
  bool accepted = false;
} g_drag;

std::string LocalHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

void SendToSource(Atom type, long l1, long l2, long l3, long l4) {
  X11Shared& x = X11();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = x.dpy;
  ev.xclient.window = g_drag.source;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(g_drag.target);
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(x.dpy, g_drag.source, False, NoEventMask, &ev);
  XFlush(x.dpy);
}

// The types the source offers: up to three in the message, else its
// XdndTypeList property.
bool OffersUriList(const XClientMessageEvent& e) {
  X11Shared& x = X11();
  Atom want = x.atoms.uriList;
  if (!(e.data.l[1] & 1)) {
    for (int i = 2; i <= 4; ++i)
      if (Atom(e.data.l[i]) == want) return true;
    return false;
  }
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(x.dpy, Window(e.data.l[0]), x.atoms.xdndTypeList, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const long* atoms = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i < count; ++i)
      if (Atom(atoms[i]) == want) found = true;
  }
  if (data) XFree(data);
  return found;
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
  return POINT{r.left + wx, r.top + wy};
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
    g_drag = Drag();
    g_drag.active = true;
    g_drag.source = source;
    g_drag.target = e.window;
    g_drag.version = std::min<long>((e.data.l[1] >> 24) & 0xFF, kVersion);
    g_drag.hasUriList = g_drag.version >= 3 && OffersUriList(e);
    return true;
  }
  if (!g_drag.active || g_drag.source != source) return true;
  g_drag.target = e.window;
  if (t == a.xdndLeave) {
    g_drag = Drag();
    return true;
  }
  if (t == a.xdndPosition) {
    g_drag.pt = ScreenPoint(e.window, e.data.l[2]);
    g_drag.accepted = g_drag.hasUriList && UserDropTarget(g_drag.pt) != nullptr;
    // Bit 1: send positions as the pointer moves (no still rectangle), as
    // the window under the pointer may change.
    SendToSource(a.xdndStatus, (g_drag.accepted ? 1 : 0) | 2, 0, 0, g_drag.accepted ? long(a.xdndActionCopy) : 0);
    return true;
  }
  // XdndDrop: read the list now, deliver it at the loop's next safe point.
  Time time = g_drag.version >= 1 ? Time(e.data.l[2]) : CurrentTime;
  bool delivered = false;
  if (g_drag.accepted) {
    std::vector<uint8_t> bytes;
    Atom type;
    int format;
    if (X11ConvertSelection(a.xdndSelection, a.uriList, time, &bytes, &type, &format) && format == 8) {
      std::vector<std::string> paths =
          ParseUriList(reinterpret_cast<const char*>(bytes.data()), bytes.size(), LocalHost());
      if (!paths.empty()) {
        POINT pt = g_drag.pt;
        x.deferred.push_back([pt, paths] { UserDropFiles(pt, paths); });
        delivered = true;
      }
    }
  }
  if (g_drag.version >= 2)
    SendToSource(a.xdndFinished, delivered ? 1 : 0, delivered ? long(a.xdndActionCopy) : 0, 0, 0);
  g_drag = Drag();
  return true;
}
