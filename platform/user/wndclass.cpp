// Window classes: registration, lookup by name or atom, class values.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/user/wndfamily.h"
#include "platform/user/wndobj.h"

namespace {

// Keeps the process-wide list of window classes and a second list of registered message names.
// Both registration calls end in Register, which checks the input, copies it into a new record and
// assigns an atom. Callers then reach a class by name or atom through ClassFind, or by window
// handle through ClassLong, which passes the index on to ClassValue. The list owns its records
// through unique_ptr, so a record's address holds while the list grows, and windows can keep plain
// pointers to their class.
std::vector<std::unique_ptr<WndClass>> g_classes;
ATOM g_nextAtom = 0xC000;

struct MessageName {
  std::string name;
  UINT number;
};
std::vector<MessageName> g_messageNames;
UINT g_nextMessage = 0xC000;

// Atoms from here lie between 0xC000 and 0xFFFE; 0xFFFF is never handed out.
ATOM NewAtom() {
  if (g_nextAtom == 0xFFFF) g_nextAtom = 0xC000;
  return g_nextAtom++;
}

ATOM Register(UINT style, WNDPROC proc, int classExtra, int windowExtra, HINSTANCE instance, HICON icon,
              HICON smallIcon, HCURSOR cursor, HBRUSH background, LPCSTR menuName, LPCSTR className) {
  // Every check comes before the record is built, so a refused registration uses up no atom.
  // Negative sizes must stop here: the cast to size_t below would turn them into huge ones.
  if (!proc || !className || classExtra < 0 || windowExtra < 0 || classExtra > 4096 || windowExtra > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The order matters: an integer in place of a name is not a readable address, so it must be
  // ruled out before the first character is read.
  if (IS_INTRESOURCE(className) || !*className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lookup ignores case and the owning instance, so once "Edit" exists, "EDIT" is refused for
  // any module.
  if (ClassFind(className)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_unique<WndClass>();
  cls->name = className;
  cls->atom = NewAtom();
  cls->style = style;
  cls->proc = proc;
  // These bytes exist once per class and start at zero. The window extra is only a count here,
  // since its bytes belong to each window.
  cls->classExtra.assign(size_t(classExtra), 0);
  cls->windowExtra = windowExtra;
  cls->instance = instance;
  cls->icon = icon;
  cls->smallIcon = smallIcon;
  cls->cursor = cursor;
  cls->background = background;
  // A menu name given as text is copied, so the caller may free its buffer afterwards. An integer
  // resource or null has no text to copy and is stored as it is.
  if (menuName && !IS_INTRESOURCE(menuName)) {
    cls->menuNameText = menuName;
    cls->menuName = cls->menuNameText.c_str();
  } else {
    cls->menuName = menuName;
  }
  // Read before the move below, which leaves cls null.
  ATOM atom = cls->atom;
  g_classes.push_back(std::move(cls));
  return atom;
}

LRESULT DesktopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;  // the desktop is never closed
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The class name, and a menu name given as text, are handed out as pointers into the record, not
// as copies. They must not be used after the class is unregistered.
void FillClass(const WndClass* cls, WNDCLASSA* out) {
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbClsExtra = int(cls->classExtra.size());
  out->cbWndExtra = cls->windowExtra;
  out->hInstance = cls->instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  out->lpszMenuName = cls->menuName;
  out->lpszClassName = cls->name.c_str();
}

// Reads or writes a class value; `width` is 4 for the 32-bit forms.
bool ClassValue(WndClass* cls, int index, int width, bool set, LONG_PTR value, ULONG_PTR* old) {
  // Indexes from zero up are byte offsets into the class extra bytes, and the whole value must
  // fit. With 8 bytes, width 4 at offset 4 is accepted (4 + 4 = 8), but width 8 at offset 4 is
  // refused (12 > 8).
  if (index >= 0) {
    if (size_t(index) + size_t(width) > cls->classExtra.size()) return false;
    BYTE* p = cls->classExtra.data() + index;
    // Offsets need not be aligned, hence memcpy rather than a cast pointer.
    if (width == 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      *old = v;
      if (set) {
        uint32_t n = uint32_t(value);
        std::memcpy(p, &n, 4);
      }
    } else {
      uint64_t v;
      std::memcpy(&v, p, 8);
      *old = ULONG_PTR(v);
      if (set) {
        uint64_t n = uint64_t(value);
        std::memcpy(p, &n, 8);
      }
    }
    return true;
  }
  bool pointer = index == GCLP_MENUNAME || index == GCLP_HBRBACKGROUND || index == GCLP_HCURSOR ||
                 index == GCLP_HICON || index == GCLP_HMODULE || index == GCLP_WNDPROC || index == GCLP_HICONSM;
  // The 32-bit calls would cut a 64-bit pointer or handle in half, so they are refused for these
  // indexes.
  if (pointer && width == 4) return false;
  switch (index) {
    case GCLP_MENUNAME:
      *old = ULONG_PTR(cls->menuName);
      if (set) {
        LPCSTR name = reinterpret_cast<LPCSTR>(value);
        if (name && !IS_INTRESOURCE(name)) {
          cls->menuNameText = name;
          cls->menuName = cls->menuNameText.c_str();
        } else {
          cls->menuName = name;
        }
      }
      return true;
    case GCLP_HBRBACKGROUND:
      *old = ULONG_PTR(cls->background);
      if (set) cls->background = reinterpret_cast<HBRUSH>(value);
      return true;
    case GCLP_HCURSOR:
      *old = ULONG_PTR(cls->cursor);
      if (set) cls->cursor = reinterpret_cast<HCURSOR>(value);
      return true;
    case GCLP_HICON:
      *old = ULONG_PTR(cls->icon);
      if (set) cls->icon = reinterpret_cast<HICON>(value);
      return true;
    case GCLP_HICONSM:
      *old = ULONG_PTR(cls->smallIcon);
      if (set) cls->smallIcon = reinterpret_cast<HICON>(value);
      return true;
    case GCLP_HMODULE:
      *old = ULONG_PTR(cls->instance);
      if (set) cls->instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GCLP_WNDPROC:
      *old = ULONG_PTR(cls->proc);
      // A null procedure is ignored, yet the call succeeds and reports the current one; the class
      // keeps something to call.
      if (set && value) cls->proc = reinterpret_cast<WNDPROC>(value);
      return true;
    case GCL_STYLE:
      *old = cls->style;
      if (set) cls->style = UINT(value);
      return true;
    case GCL_CBWNDEXTRA:
      *old = ULONG_PTR(cls->windowExtra);
      if (set) return false;  // windows already made keep their bytes
      return true;
    case GCL_CBCLSEXTRA:
      *old = cls->classExtra.size();
      // Readable only: an attempt to set it returns false, which ClassLong reports as
      // ERROR_INVALID_INDEX.
      return !set;
    case GCW_ATOM:
      *old = cls->atom;
      return !set;
  }
  return false;
}

// Zero can be a stored value as well as a failure. Success does not touch the last error, so a
// caller that must tell them apart has to clear it first.
ULONG_PTR ClassLong(HWND hwnd, int index, int width, bool set, LONG_PTR value) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return 0;
  ULONG_PTR old = 0;
  if (!ClassValue(w->cls, index, width, set, value, &old)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

}  // namespace

WndClass* ClassFind(LPCSTR name) {
  if (!name) return nullptr;
  for (auto& cls : g_classes) {
    // An atom arrives as a small integer in the pointer. A string such as "#32769" is compared as
    // text and is not converted to a number.
    if (IS_INTRESOURCE(name)) {
      if (cls->atom == ATOM(ULONG_PTR(name))) return cls.get();
    } else if (strcasecmp(cls->name.c_str(), name) == 0) {
      return cls.get();
    }
  }
  return nullptr;
}

// The list must be emptied first, because ClassRegisterSystem does nothing while the desktop's
// class is present. Windows point straight at these records, so none may outlive this call.
// Registered message names are kept.
void ClassResetAll() {
  g_classes.clear();
  g_nextAtom = 0xC000;
  ClassRegisterSystem();
}

void ClassRegisterSystem() {
  if (ClassFind("#32769")) return;
  // Built by hand because Register offers neither a fixed atom nor the system flag. 32769 is
  // 0x8001, below the range of NewAtom, so the two cannot collide.
  auto cls = std::make_unique<WndClass>();
  cls->name = "#32769";
  cls->atom = 32769;
  cls->proc = DesktopProc;
  // A system colour used as a class brush is stored as its index plus one, which keeps index 0
  // distinct from a null brush.
  cls->background = reinterpret_cast<HBRUSH>(ULONG_PTR(COLOR_BACKGROUND + 1));
  cls->system = true;
  g_classes.push_back(std::move(cls));
  ControlsRegisterClasses();
}

ATOM RegisterClassA(const WNDCLASSA* c) {
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance, c->hIcon, nullptr,
                  c->hCursor, c->hbrBackground, c->lpszMenuName, c->lpszClassName);
}

ATOM RegisterClassExA(const WNDCLASSEXA* c) {
  if (!c || c->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(c->style, c->lpfnWndProc, c->cbClsExtra, c->cbWndExtra, c->hInstance, c->hIcon, c->hIconSm,
                  c->hCursor, c->hbrBackground, c->lpszMenuName, c->lpszClassName);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance) {
  for (size_t i = 0; i < g_classes.size(); ++i) {
    WndClass* cls = g_classes[i].get();
    // System classes are passed over, so naming one ends in ERROR_CLASS_DOES_NOT_EXIST. So does a
    // null name, for which ClassFind returns null.
    if (cls->system || cls != ClassFind(className)) continue;
    // Live windows hold a plain pointer to this record, and erasing it would leave them dangling.
    if (cls->windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    g_classes.erase(g_classes.begin() + long(i));
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA out) {
  WndClass* cls = ClassFind(className);
  if (!cls || !out) {
    // A missing class takes precedence over a null output pointer when both apply.
    SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  FillClass(cls, out);
  return TRUE;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA out) {
  WndClass* cls = ClassFind(className);
  if (!cls || !out) {
    SetLastError(cls ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  WNDCLASSA plain;
  FillClass(cls, &plain);
  out->cbSize = sizeof(WNDCLASSEXA);
  out->style = plain.style;
  out->lpfnWndProc = plain.lpfnWndProc;
  out->cbClsExtra = plain.cbClsExtra;
  out->cbWndExtra = plain.cbWndExtra;
  out->hInstance = plain.hInstance;
  out->hIcon = plain.hIcon;
  out->hCursor = plain.hCursor;
  out->hbrBackground = plain.hbrBackground;
  out->lpszMenuName = plain.lpszMenuName;
  out->lpszClassName = plain.lpszClassName;
  out->hIconSm = cls->smallIcon;
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR name, int size) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !name || size <= 0) return 0;
  // One byte is kept for the terminator: "Edit" with size 3 yields "Ed" and returns 2. The size
  // check above keeps size - 1 from going negative and wrapping in the cast.
  size_t n = std::min(w->cls->name.size(), size_t(size - 1));
  std::memcpy(name, w->cls->name.data(), n);
  name[n] = 0;
  return int(n);
}

DWORD GetClassLongA(HWND hwnd, int index) { return DWORD(ClassLong(hwnd, index, 4, false, 0)); }
DWORD SetClassLongA(HWND hwnd, int index, LONG value) { return DWORD(ClassLong(hwnd, index, 4, true, value)); }
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) { return ClassLong(hwnd, index, 8, false, 0); }
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) { return ClassLong(hwnd, index, 8, true, value); }

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Names match without regard to case, and a known name gets its earlier number back, so separate
  // callers can agree on a message.
  for (const MessageName& m : g_messageNames)
    if (strcasecmp(m.name.c_str(), name) == 0) return m.number;
  // Numbers are not recycled, since one handed out stays bound to its name. Once 0xFFFE is used,
  // new names get 0 while known names still resolve above.
  if (g_nextMessage == 0xFFFF) return 0;
  g_messageNames.push_back({name, g_nextMessage});
  return g_nextMessage++;
}
