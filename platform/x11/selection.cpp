// The clipboard as the display's CLIPBOARD selection: this process's
// formats served to other clients (TARGETS, UTF8_STRING, STRING, TEXT, a
// DIB as image/png and image/bmp, registered formats under their own names;
// INCR for large ones), and another owner's formats fetched, checked and
// converted (a BMP or PNG picture becomes the DIB).
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/kernel/clock.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser.h"
#include "platform/x11/seldata.h"
#include "platform/x11/x11private.h"

namespace {

const int kReplyTimeoutMs = 2000;
const DWORD kIncrIdleMs = 5000;
// How long a clipboard manager is given to take the contents at the end.
const int kSaveTargetsMs = 3000;

// An INCR transfer to another client: the next chunk goes when it deletes
// the property.
struct Outgoing {
  Window requestor;
  Atom property;
  Atom type;
  std::vector<uint8_t> data;
  size_t offset;
  ULONGLONG last;
};

// What another client's clipboard offers, asked once per change of owner:
// the interface asks at each update (the Paste items' state), and an owner
// that answers slowly or never would hold it up each time.  Asked again for
// another owner window, or after a notice (XFixes) that the owner claimed
// the clipboard anew (new contents from the same window).  The answer may
// come before the notice of the claim it answers for: the first notice
// naming the owner asked is that claim's when none had named it before.
struct Offered {
  bool known = false;  // asked of `owner`
  Window owner = None;
  bool noticed = false;  // the notice of the claim asked about was seen
  bool answered = false;
  std::vector<Atom> targets;
  bool mapped = false;  // `formats` made of the targets for `registered` formats
  UINT registered = 0;
  std::vector<UINT> formats;
};

struct SelectionState {
  bool owning = false;
  Time ownTime = CurrentTime;
  int fixesEvent = -1;
  std::vector<Outgoing> outgoing;
  Offered offered;
  Window lastNoticed = None;  // the owner the last notice named (at the start: the owner then)
} g_sel;

size_t ChunkBytes() {
  Display* dpy = X11().dpy;
  long units = XExtendedMaxRequestSize(dpy);
  if (units <= 0) units = XMaxRequestSize(dpy);
  size_t bytes = size_t(units) * 4 / 2;
  return std::min<size_t>(bytes, size_t(256) << 10);
}

// A server timestamp: the time of a property change on our own window.
Time ServerTime() {
  X11Shared& x = X11();
  unsigned char none = 0;
  XChangeProperty(x.dpy, x.selectionWindow, x.atoms.timestamp, XA_INTEGER, 8, PropModeAppend, &none, 0);
  XEvent ev;
  Window w = x.selectionWindow;
  Atom a = x.atoms.timestamp;
  if (X11WaitFor(
          &ev,
          [w, a](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == a;
          },
          kReplyTimeoutMs)) {
    x.lastTime = ev.xproperty.time;
    return ev.xproperty.time;
  }
  return x.lastTime;
}

// Reads a whole property (deleting it when asked); items of 16 and 32 bits
// come back packed in 2 and 4 bytes.  False when absent or over the cap.
bool ReadProperty(Window window, Atom property, bool remove, std::vector<uint8_t>* bytes, Atom* type,
                  int* format) {
  Display* dpy = X11().dpy;
  bytes->clear();
  unsigned char* data = nullptr;
  unsigned long count = 0, after = 0;
  Atom actualType = None;
  int actualFormat = 0;
  if (XGetWindowProperty(dpy, window, property, 0, long(kX11SelectionMaxBytes / 4) + 1, remove ? True : False,
                         AnyPropertyType, &actualType, &actualFormat, &count, &after, &data) != Success)
    return false;
  *type = actualType;
  *format = actualFormat;
  bool ok = actualType != None && after == 0 &&
            (actualFormat == 8 || actualFormat == 16 || actualFormat == 32) &&
            count <= kX11SelectionMaxBytes / size_t(actualFormat / 8);
  if (ok) {
    if (actualFormat == 8) {
      bytes->assign(data, data + count);
    } else if (actualFormat == 16) {
      const short* items = reinterpret_cast<const short*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        uint16_t v = uint16_t(items[i]);
        bytes->push_back(uint8_t(v));
        bytes->push_back(uint8_t(v >> 8));
      }
    } else {
      const long* items = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) {
        uint32_t v = uint32_t(items[i]);
        for (int k = 0; k < 4; ++k) bytes->push_back(uint8_t(v >> (8 * k)));
      }
    }
  }
  if (data) XFree(data);
  if (!ok && actualType != None && remove && after) XDeleteProperty(dpy, window, property);
  return ok;
}

std::vector<Atom> AtomsOf(const std::vector<uint8_t>& bytes) {
  std::vector<Atom> atoms;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    atoms.push_back(Atom(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                         uint32_t(bytes[i + 3]) << 24));
  return atoms;
}

Atom RegisteredAtom(UINT format, bool create) {
  char name[256];
  if (GetClipboardFormatNameA(format, name, sizeof name) <= 0) return None;
  return XInternAtom(X11().dpy, name, create ? False : True);
}

// The image/png atom of the display (interned once per connection).
Atom ImagePng() {
  static Display* of = nullptr;
  static Atom atom = None;
  Display* dpy = X11().dpy;
  if (dpy != of) {
    of = dpy;
    atom = dpy ? XInternAtom(dpy, "image/png", False) : None;
  }
  return atom;
}

// ---------------------------------------------------------------------------
// The seam's side: the clipboard asks.

void ContentsChanged() {
  X11Shared& x = X11();
  Time t = ServerTime();
  XSetSelectionOwner(x.dpy, x.atoms.clipboard, x.selectionWindow, t);
  g_sel.owning = XGetSelectionOwner(x.dpy, x.atoms.clipboard) == x.selectionWindow;
  g_sel.ownTime = t;
  XFlush(x.dpy);
}

// The targets the owner offers, asked of it; false when it does not answer.
bool AskTargets(std::vector<Atom>* targets) {
  X11Shared& x = X11();
  targets->clear();
  std::vector<uint8_t> bytes;
  Atom type;
  int format;
  if (!X11ConvertSelection(x.atoms.clipboard, x.atoms.targets, x.lastTime, &bytes, &type, &format) ||
      format != 32 || (type != XA_ATOM && type != x.atoms.targets))
    return false;
  *targets = AtomsOf(bytes);
  return true;
}

// The number of formats registered so far (numbers from 0xC000 up).
UINT RegisteredCount() {
  char name[256];
  UINT n = 0;
  while (0xC000 + n <= 0xFFFF && GetClipboardFormatNameA(0xC000 + n, name, sizeof name) > 0) ++n;
  return n;
}

// The program's formats among the targets.
void FormatsOf(const std::vector<Atom>& targets, UINT registered, std::vector<UINT>* formats) {
  X11Shared& x = X11();
  formats->clear();
  auto offered = [&targets](Atom a) { return a != None && std::find(targets.begin(), targets.end(), a) != targets.end(); };
  if (offered(x.atoms.utf8String) || offered(XA_STRING)) formats->push_back(CF_TEXT);
  // A picture as a BMP or PNG file is the program's DIB.
  if (offered(x.atoms.imageBmp) || offered(ImagePng())) formats->push_back(CF_DIB);
  for (UINT f = 0xC000; f < 0xC000 + registered; ++f)
    if (offered(RegisteredAtom(f, false))) formats->push_back(f);
}

bool ForeignFormats(std::vector<UINT>* formats) {
  X11Shared& x = X11();
  formats->clear();
  // The owner's window is the server's answer, not the owner's.
  Window owner = XGetSelectionOwner(x.dpy, x.atoms.clipboard);
  if (owner == None || owner == x.selectionWindow) return false;
  Offered& o = g_sel.offered;
  if (!o.known || o.owner != owner) {
    // An owner that does not answer offers nothing, until the next owner.
    o = Offered();
    o.known = true;
    o.owner = owner;
    o.noticed = g_sel.lastNoticed == owner;
    o.answered = AskTargets(&o.targets);
  }
  // A format registered since is looked for among the targets kept.
  const UINT registered = RegisteredCount();
  if (o.answered && (!o.mapped || o.registered != registered)) {
    FormatsOf(o.targets, registered, &o.formats);
    o.mapped = true;
    o.registered = registered;
  }
  *formats = o.formats;
  return !formats->empty();
}

}  // namespace

void X11RefuseText(uint32_t missing, const char* how) {
  char ch[16];
  std::snprintf(ch, sizeof ch, "U+%04X", unsigned(missing));
  const std::string text = std::string("The text holds ") +
                           (missing == 0xFFFD ? std::string("bytes that are no character") : std::string(ch)) +
                           ", which the program's code page " + CodePageDescription(CodePageCurrent()) +
                           " has no place for: it is not " + how + ".";
  MessageBoxA(GetFocus(), text.c_str(), "Text", MB_OK | MB_ICONEXCLAMATION);
}

namespace {

bool Fetch(UINT format, std::vector<uint8_t>* out) {
  X11Shared& x = X11();
  out->clear();
  std::vector<uint8_t> bytes;
  Atom type;
  int fmt;
  if (format == CF_TEXT) {
    uint32_t missing = 0;
    std::string t;
    if (X11ConvertSelection(x.atoms.clipboard, x.atoms.utf8String, x.lastTime, &bytes, &type, &fmt) && fmt == 8 &&
        (type == x.atoms.utf8String || type == x.atoms.textPlainUtf8)) {
      t = TextFromUtf8(bytes.data(), bytes.size(), &missing);
    } else if (X11ConvertSelection(x.atoms.clipboard, XA_STRING, x.lastTime, &bytes, &type, &fmt) && fmt == 8 &&
               type == XA_STRING) {
      t = TextFromLatin1(bytes.data(), bytes.size(), &missing);
    } else {
      return false;
    }
    // A text the code page cannot hold whole is refused, not pasted with
    // characters changed.
    if (missing) return X11RefuseText(missing, "pasted"), false;
    out->assign(t.begin(), t.end());
    return true;
  }
  if (format == CF_DIB) {
    // The BMP file first (it holds the picture as it is), else the PNG.
    if (X11ConvertSelection(x.atoms.clipboard, x.atoms.imageBmp, x.lastTime, &bytes, &type, &fmt) && fmt == 8 &&
        DibFromBmpFile(bytes.data(), bytes.size(), out))
      return true;
    if (!X11ConvertSelection(x.atoms.clipboard, ImagePng(), x.lastTime, &bytes, &type, &fmt) || fmt != 8)
      return false;
    return DibFromPngFile(bytes.data(), bytes.size(), out);
  }
  Atom target = RegisteredAtom(format, false);
  if (target == None) return false;
  if (!X11ConvertSelection(x.atoms.clipboard, target, x.lastTime, &bytes, &type, &fmt) || fmt != 8) return false;
  *out = std::move(bytes);
  return true;
}

const ClipboardExternal kExternal{ContentsChanged, ForeignFormats, Fetch};

// ---------------------------------------------------------------------------
// Serving other clients

void Notify(const XSelectionRequestEvent& r, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = r.display;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.property = property;
  reply.xselection.time = r.time;
  XSendEvent(r.display, r.requestor, False, NoEventMask, &reply);
}

// The bytes and type of a target of our contents; false when we do not
// have it.
bool LocalTarget(Atom target, std::vector<uint8_t>* data, Atom* type) {
  X11Shared& x = X11();
  const X11Atoms& a = x.atoms;
  std::vector<uint8_t> local;
  if (target == a.utf8String || target == a.text || target == a.textPlainUtf8 || target == XA_STRING ||
      target == a.textPlain) {
    if (!ClipboardGetLocal(CF_TEXT, &local)) return false;
    bool utf8 = target == a.utf8String || target == a.text || target == a.textPlainUtf8;
    std::string t = utf8 ? TextToUtf8(local.data(), local.size()) : TextToLatin1(local.data(), local.size());
    data->assign(t.begin(), t.end());
    *type = target == a.text ? a.utf8String : target;
    return true;
  }
  if (target == a.imageBmp || target == ImagePng()) {
    if (!ClipboardGetLocal(CF_DIB, &local)) return false;
    *type = target;
    return target == a.imageBmp ? BmpFileFromDib(local.data(), local.size(), data)
                                : PngFileFromDib(local.data(), local.size(), data);
  }
  UINT format = X11RegisteredFormatOf(target);
  if (!format || !ClipboardGetLocal(format, &local)) return false;
  *data = std::move(local);
  *type = target;
  return true;
}

// The targets the clipboard's contents are offered as (without TARGETS and
// TIMESTAMP).
std::vector<long> OfferedTargets() {
  const X11Atoms& a = X11().atoms;
  std::vector<long> list;
  if (IsClipboardFormatAvailable(CF_TEXT))
    for (Atom t : {a.utf8String, XA_STRING, a.text, a.textPlainUtf8, a.textPlain}) list.push_back(long(t));
  if (IsClipboardFormatAvailable(CF_DIB)) {
    list.push_back(long(ImagePng()));
    list.push_back(long(a.imageBmp));
  }
  for (UINT f = 0xC000; f <= 0xFFFF; ++f) {
    char name[256];
    if (GetClipboardFormatNameA(f, name, sizeof name) <= 0) break;
    if (IsClipboardFormatAvailable(f)) list.push_back(long(RegisteredAtom(f, true)));
  }
  return list;
}

// One target of a MULTIPLE request written into its property (INCR when
// large); false when the contents have no such target.
bool WriteTarget(const XSelectionRequestEvent& r) {
  X11Shared& x = X11();
  const X11Atoms& a = x.atoms;
  std::vector<uint8_t> data;
  Atom type = None;
  if (r.target == a.targets) {
    std::vector<long> list = {long(a.targets), long(a.timestamp)};
    for (long t : OfferedTargets()) list.push_back(t);
    XChangeProperty(x.dpy, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
    return true;
  }
  if (!LocalTarget(r.target, &data, &type)) return false;
  if (data.size() > ChunkBytes()) {
    XSelectInput(x.dpy, r.requestor, PropertyChangeMask);
    long size = long(data.size());
    XChangeProperty(x.dpy, r.requestor, r.property, a.incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    g_sel.outgoing.push_back({r.requestor, r.property, type, std::move(data), 0, GetTickCount64()});
    return true;
  }
  XChangeProperty(x.dpy, r.requestor, r.property, type, 8, PropModeReplace, data.data(), int(data.size()));
  return true;
}

void Serve(const XSelectionRequestEvent& r) {
  X11Shared& x = X11();
  const X11Atoms& a = x.atoms;
  Atom property = r.property != None ? r.property : r.target;  // obsolete clients name no property
  if (r.selection != a.clipboard || r.owner != x.selectionWindow || !g_sel.owning ||
      (r.time != CurrentTime && g_sel.ownTime != CurrentTime && r.time < g_sel.ownTime)) {
    Notify(r, None);
    return;
  }
  if (r.target == a.targets) {
    std::vector<long> list = {long(a.targets), long(a.timestamp)};
    for (long t : OfferedTargets()) list.push_back(t);
    XChangeProperty(x.dpy, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
    Notify(r, property);
    return;
  }
  if (r.target == a.timestamp) {
    long t = long(g_sel.ownTime);
    XChangeProperty(x.dpy, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&t), 1);
    Notify(r, property);
    return;
  }
  if (r.target == a.multiple && r.property != None) {
    // Several targets at once (a clipboard manager taking the contents):
    // the property holds (target, property) pairs; each is written as a
    // request of its own would be, and a pair that cannot be has its
    // property set to None in the list given back.
    std::vector<uint8_t> bytes;
    Atom listType = None;
    int format = 0;
    if (!ReadProperty(r.requestor, r.property, false, &bytes, &listType, &format) || format != 32) {
      Notify(r, None);
      return;
    }
    std::vector<long> pairs;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
      pairs.push_back(long(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                           uint32_t(bytes[i + 3]) << 24));
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      XSelectionRequestEvent one = r;
      one.target = Atom(pairs[i]);
      one.property = Atom(pairs[i + 1]);
      if (one.target == a.multiple || one.property == None || !WriteTarget(one)) pairs[i + 1] = long(None);
    }
    XChangeProperty(x.dpy, r.requestor, r.property, listType, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(pairs.data()), int(pairs.size()));
    Notify(r, r.property);
    return;
  }
  std::vector<uint8_t> data;
  Atom type;
  if (r.target == a.multiple || !LocalTarget(r.target, &data, &type)) {
    Notify(r, None);
    return;
  }
  if (data.size() > ChunkBytes()) {
    // Too large for one request: INCR, a chunk each time the requestor
    // deletes the property.
    XSelectInput(x.dpy, r.requestor, PropertyChangeMask);
    long size = long(data.size());
    XChangeProperty(x.dpy, r.requestor, property, a.incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                    1);
    g_sel.outgoing.push_back({r.requestor, property, type, std::move(data), 0, GetTickCount64()});
    Notify(r, property);
    return;
  }
  XChangeProperty(x.dpy, r.requestor, property, type, 8, PropModeReplace, data.data(), int(data.size()));
  Notify(r, property);
}

void SendNextChunk(Outgoing& o) {
  Display* dpy = X11().dpy;
  size_t n = std::min(ChunkBytes(), o.data.size() - o.offset);
  XChangeProperty(dpy, o.requestor, o.property, o.type, 8, PropModeReplace, o.data.data() + o.offset, int(n));
  o.offset += n;
  o.last = GetTickCount64();
}

}  // namespace

UINT X11RegisteredFormatOf(Atom atom) {
  char* name = XGetAtomName(X11().dpy, atom);
  if (!name) return 0;
  UINT found = 0;
  char have[256];
  for (UINT f = 0xC000; f <= 0xFFFF; ++f) {
    if (GetClipboardFormatNameA(f, have, sizeof have) <= 0) break;
    if (std::strcmp(have, name) == 0) {
      found = f;
      break;
    }
  }
  XFree(name);
  return found;
}

void X11SelectionOpen() {
  X11Shared& x = X11();
  g_sel = SelectionState();
  int errorBase;
  if (XFixesQueryExtension(x.dpy, &g_sel.fixesEvent, &errorBase)) {
    XFixesSelectSelectionInput(x.dpy, x.selectionWindow, x.atoms.clipboard, XFixesSetSelectionOwnerNotifyMask);
  } else {
    g_sel.fixesEvent = -1;
  }
  ClipboardSetExternal(&kExternal);
  // Another client's contents are the clipboard's from the start.
  Window owner = XGetSelectionOwner(x.dpy, x.atoms.clipboard);
  g_sel.lastNoticed = owner;  // its claim brings no notice
  if (owner != None) ClipboardExternalTookOwnership();
}

// At the program's end the clipboard's contents would go with it: where a
// clipboard manager runs (the owner of CLIPBOARD_MANAGER), it is asked to
// take them (SAVE_TARGETS), and its requests for them are served until it
// says it is done or a few seconds have passed.  The desktop's form of the
// platform's rendering of every format when the clipboard's owner ends.
void HandToClipboardManager() {
  X11Shared& x = X11();
  if (!g_sel.owning || !x.dpy || XGetSelectionOwner(x.dpy, x.atoms.clipboard) != x.selectionWindow) return;
  const Atom manager = XInternAtom(x.dpy, "CLIPBOARD_MANAGER", False);
  const Atom save = XInternAtom(x.dpy, "SAVE_TARGETS", False);
  if (XGetSelectionOwner(x.dpy, manager) == None) return;
  const Window w = x.selectionWindow;
  // The targets to keep, in the property the request names.
  std::vector<long> targets = OfferedTargets();
  if (targets.empty()) return;
  XChangeProperty(x.dpy, w, x.atoms.property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
  XConvertSelection(x.dpy, manager, save, x.atoms.property, w, ServerTime());
  XEvent ev;
  X11WaitFor(
      &ev,
      [w, manager](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.selection == manager;
      },
      kSaveTargetsMs);
}

void X11SelectionClose() {
  X11Shared& x = X11();
  HandToClipboardManager();
  ClipboardSetExternal(nullptr);
  if (g_sel.owning && x.dpy) XSetSelectionOwner(x.dpy, x.atoms.clipboard, None, g_sel.ownTime);
  g_sel = SelectionState();
}

bool X11SelectionEvent(const XEvent& ev) {
  X11Shared& x = X11();
  ULONGLONG now = GetTickCount64();
  g_sel.outgoing.erase(std::remove_if(g_sel.outgoing.begin(), g_sel.outgoing.end(),
                                      [now](const Outgoing& o) { return now - o.last > kIncrIdleMs; }),
                       g_sel.outgoing.end());
  switch (ev.type) {
    case SelectionRequest:
      Serve(ev.xselectionrequest);
      return true;
    case SelectionClear:
      if (ev.xselectionclear.window != x.selectionWindow || ev.xselectionclear.selection != x.atoms.clipboard)
        return true;
      if (XGetSelectionOwner(x.dpy, x.atoms.clipboard) == x.selectionWindow) return true;  // ours again since
      g_sel.owning = false;
      g_sel.offered = Offered();
      x.deferred.push_back([] { ClipboardExternalTookOwnership(); });
      return true;
    case PropertyNotify: {
      if (ev.xproperty.state != PropertyDelete) return ev.xproperty.window == x.selectionWindow;
      for (size_t i = 0; i < g_sel.outgoing.size(); ++i) {
        Outgoing& o = g_sel.outgoing[i];
        if (o.requestor != ev.xproperty.window || o.property != ev.xproperty.atom) continue;
        bool last = o.offset == o.data.size();
        SendNextChunk(o);  // the last one is empty: the end
        if (last) g_sel.outgoing.erase(g_sel.outgoing.begin() + long(i));
        return true;
      }
      return ev.xproperty.window == x.selectionWindow;
    }
    case SelectionNotify:
      return true;  // a reply nobody waits for any more
  }
  if (g_sel.fixesEvent >= 0 && ev.type == g_sel.fixesEvent + XFixesSelectionNotify) {
    const auto& f = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
    // A notice that arrives after we took the selection back is old news.
    if (f.selection == x.atoms.clipboard && f.owner != x.selectionWindow &&
        XGetSelectionOwner(x.dpy, x.atoms.clipboard) != x.selectionWindow) {
      g_sel.owning = false;
      Offered& o = g_sel.offered;
      if (o.known && o.owner == f.owner && !o.noticed)
        o.noticed = true;  // the claim already asked about
      else
        o = Offered();
      g_sel.lastNoticed = f.owner;
      // New contents of another client (or none): what was fetched is old.
      x.deferred.push_back([] { ClipboardExternalTookOwnership(); });
    }
    return true;
  }
  return false;
}

bool X11ConvertSelection(Atom selection, Atom target, Time time, std::vector<uint8_t>* bytes, Atom* type,
                         int* format) {
  X11Shared& x = X11();
  bytes->clear();
  Window w = x.selectionWindow;
  Atom prop = selection == x.atoms.xdndSelection ? x.atoms.xdndProperty : x.atoms.property;
  XDeleteProperty(x.dpy, w, prop);
  XConvertSelection(x.dpy, selection, target, prop, w, time);
  XEvent ev;
  if (!X11WaitFor(
          &ev,
          [w, selection, target](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == w && e.xselection.selection == selection &&
                   e.xselection.target == target;
          },
          kReplyTimeoutMs))
    return false;
  if (ev.xselection.property == None) return false;
  if (!ReadProperty(w, ev.xselection.property, true, bytes, type, format)) return false;
  if (*type != x.atoms.incr) return true;

  // INCR: chunks follow, each a new value of the property, until an empty
  // one.  A stalled or oversized transfer is dropped.
  bytes->clear();
  Atom chunkProp = ev.xselection.property;
  Atom firstType = None;
  int firstFormat = 0;
  for (;;) {
    XEvent pe;
    if (!X11WaitFor(
            &pe,
            [w, chunkProp](const XEvent& e) {
              return e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == chunkProp &&
                     e.xproperty.state == PropertyNewValue;
            },
            kReplyTimeoutMs)) {
      bytes->clear();
      return false;
    }
    std::vector<uint8_t> chunk;
    Atom chunkType;
    int chunkFormat;
    if (!ReadProperty(w, chunkProp, true, &chunk, &chunkType, &chunkFormat)) {
      if (chunkType == None) continue;  // an old notice: the property is gone already
      bytes->clear();
      return false;
    }
    if (chunkType == x.atoms.incr) continue;  // the notice of the INCR property itself
    if (firstType == None) {
      firstType = chunkType;
      firstFormat = chunkFormat;
    } else if (chunkType != firstType || chunkFormat != firstFormat) {
      bytes->clear();
      return false;
    }
    if (chunk.empty()) break;
    if (chunk.size() > kX11SelectionMaxBytes - bytes->size()) {
      bytes->clear();
      return false;
    }
    bytes->insert(bytes->end(), chunk.begin(), chunk.end());
  }
  *type = firstType;
  *format = firstFormat;
  return true;
}
