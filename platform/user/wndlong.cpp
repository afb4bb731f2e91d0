// Window values and extra bytes, window text, properties and the test
// accessor of the backing surfaces.
#include <strings.h>

#include <cstring>

#include "platform/base/winbase.h"
#include "platform/user/wndobj.h"

namespace {

// Reads and changes what belongs to a single window: its values and extra bytes, text, properties
// and backing surface. The Get and Set calls for values differ only in width and direction; they
// meet in WindowLong, which checks the handle and leaves the index to WindowValue. Text is not
// touched directly but requested from the window procedure by message. Properties are found by a
// linear search that returns a pointer into the window's vector, valid only until an entry is
// added or removed. Surface calls first climb to the window that owns the pixels.
WndProp* FindProp(Wnd* w, LPCSTR name) {
  for (WndProp& p : w->props) {
    if (IS_INTRESOURCE(name)) {
      if (p.name.empty() && p.atom == ATOM(ULONG_PTR(name))) return &p;
    } else if (!p.name.empty() && strcasecmp(p.name.c_str(), name) == 0) {
      return &p;
    }
  }
  return nullptr;
}

// Window values; `width` is 4 for the 32-bit forms and 8 for the pointer forms.
bool WindowValue(Wnd* w, int index, int width, bool set, LONG_PTR value, LONG_PTR* old) {
  if (index >= 0) {
    // The whole value must fit in the extra bytes. With 6 bytes, a word at offset 4 fits (4 + 2 =
    // 6), while a 32-bit value there does not (8 > 6).
    if (size_t(index) + size_t(width) > w->extra.size()) return false;
    BYTE* p = w->extra.data() + index;
    if (width == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      *old = v;
      if (set) {
        uint16_t n = uint16_t(value);
        std::memcpy(p, &n, 2);
      }
    } else if (width == 4) {
      // Signed, so stored bytes of 0xFFFFFFFF read back as -1 in the wider result. The word form
      // above is unsigned and gives 65535 for 0xFFFF.
      int32_t v;
      std::memcpy(&v, p, 4);
      *old = v;
      if (set) {
        int32_t n = int32_t(value);
        std::memcpy(p, &n, 4);
      }
    } else {
      int64_t v;
      std::memcpy(&v, p, 8);
      *old = LONG_PTR(v);
      if (set) {
        int64_t n = int64_t(value);
        std::memcpy(p, &n, 8);
      }
    }
    return true;
  }
  // The word form reaches extra bytes only, not the named values.
  if (width == 2) return false;
  if (width == 4 && (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT)) return false;
  switch (index) {
    case GWLP_WNDPROC:
      *old = LONG_PTR(w->proc);
      // Null leaves the procedure in place, and the call still succeeds with the current one as
      // the old value.
      if (set && value) w->proc = reinterpret_cast<WNDPROC>(value);
      return true;
    case GWLP_HINSTANCE:
      *old = LONG_PTR(w->instance);
      if (set) w->instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GWLP_HWNDPARENT:
      if (WndIsChild(w)) {
        *old = LONG_PTR(w->parent->handle);
        return true;  // a child changes parent only through SetParent
      }
      *old = LONG_PTR(w->owner ? w->owner->handle : nullptr);
      if (set) {
        Wnd* owner = WndGet(reinterpret_cast<HWND>(value));
        // Null, a dead handle, the window itself or the desktop clears the owner. A child's handle
        // is replaced by that of its top-level ancestor.
        if (owner && owner != w && owner != WndDesktop()) {
          while (WndIsChild(owner)) owner = owner->parent;
          w->owner = owner;
        } else {
          w->owner = nullptr;
        }
      }
      return true;
    case GWLP_ID:
      // One index serves two fields: the control id for a child, the menu bar handle for other
      // windows.
      if (WndIsChild(w)) {
        *old = LONG_PTR(w->id);
        if (set) w->id = UINT_PTR(value);
      } else {
        *old = LONG_PTR(w->menu);
        if (set) w->menu = reinterpret_cast<HMENU>(value);
      }
      return true;
    case GWLP_USERDATA:
      *old = w->userData;
      if (set) w->userData = width == 4 ? LONG_PTR(LONG(value)) : value;
      return true;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
      *old = LONG_PTR(LONG(field));
      if (!set) return true;
      // The handle is kept because the procedure may destroy the window during the message. After
      // that, neither w nor field may be used until the handle has been looked up again.
      HWND hwnd = w->handle;
      STYLESTRUCT ss{field, DWORD(value)};
      WndSend(hwnd, WM_STYLECHANGING, WPARAM(index), LPARAM(&ss));
      w = WndGet(hwnd);
      // The window went away during the message. The call still counts as a success and returns
      // the style read before it.
      if (!w) return true;
      DWORD& again = index == GWL_STYLE ? w->style : w->exStyle;
      // The handler may itself have changed the style, so the old value is read afresh for
      // WM_STYLECHANGED. What gets stored is ss.styleNew, which the handler may edit: if asked for
      // 0x00CF0000 and it clears 0x00010000, 0x00CE0000 is stored.
      ss.styleOld = again;
      again = ss.styleNew;
      WndSend(hwnd, WM_STYLECHANGED, WPARAM(index), LPARAM(&ss));
      return true;
    }
  }
  return false;
}

LONG_PTR WindowLong(HWND hwnd, int index, int width, bool set, LONG_PTR value) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  // Cleared so that a returned 0 with no error means a stored zero. This comes after WndCheck,
  // whose error for a bad handle must survive.
  SetLastError(0);
  if (!WindowValue(w, index, width, set, value, &old)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return old;
}

}  // namespace

// ---------------------------------------------------------------------------
// Values, text and properties

LONG GetWindowLongA(HWND hwnd, int index) { return LONG(WindowLong(hwnd, index, 4, false, 0)); }
LONG SetWindowLongA(HWND hwnd, int index, LONG value) { return LONG(WindowLong(hwnd, index, 4, true, value)); }
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return WindowLong(hwnd, index, 8, false, 0); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return WindowLong(hwnd, index, 8, true, value); }
WORD GetWindowWord(HWND hwnd, int index) { return WORD(WindowLong(hwnd, index, 2, false, 0)); }
WORD SetWindowWord(HWND hwnd, int index, WORD value) { return WORD(WindowLong(hwnd, index, 2, true, value)); }

int GetWindowTextA(HWND hwnd, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  // Set first, so a bad handle or a procedure that writes nothing still leaves the caller an empty
  // string.
  text[0] = 0;
  if (!WndCheck(hwnd)) return 0;
  return int(WndSend(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(text)));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!WndCheck(hwnd)) return FALSE;
  return WndSend(hwnd, WM_SETTEXT, 0, LPARAM(text)) != 0;
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!WndCheck(hwnd)) return 0;
  return int(WndSend(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !name || (!IS_INTRESOURCE(name) && !*name)) {
    // With a bad handle, WndCheck has already set the error, which must not be overwritten.
    if (w) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One entry per name, ignoring case: setting "Foo" and then "foo" replaces the value.
  if (WndProp* p = FindProp(w, name)) {
    p->value = value;
    return TRUE;
  }
  // An empty name marks an atom entry, and FindProp relies on that. Empty strings were refused
  // above, so the two kinds cannot be confused.
  if (IS_INTRESOURCE(name))
    w->props.push_back({std::string(), ATOM(ULONG_PTR(name)), value});
  else
    w->props.push_back({std::string(name), 0, value});
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  // WndGet, unlike the WndCheck in SetPropA, leaves the last error alone for a bad handle.
  Wnd* w = WndGet(hwnd);
  if (!w || !name) return nullptr;
  WndProp* p = FindProp(w, name);
  return p ? p->value : nullptr;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Wnd* w = WndGet(hwnd);
  if (!w || !name) return nullptr;
  WndProp* p = FindProp(w, name);
  if (!p) return nullptr;
  // Copied out before the erase, because p points into the vector being changed.
  HANDLE value = p->value;
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return value;
}

// Calls exactly the procedure given, not the window's current one, so a subclass can pass messages
// on to the procedure it replaced.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

int UserShareWindowSurface(HWND hwnd) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return -1;
  Wnd* owner = WndSurfaceOwner(w);
  // The surface may not have been made yet, so it is sized on first demand. The result is the
  // shared segment's id, or -1 on failure.
  if (!owner->surface) WndSizeSurface(owner);
  return owner->surface ? owner->surface->Share() : -1;
}

BOOL UserGetWindowSurface(HWND hwnd, GdiSurface* surface, POINT* origin) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !surface) return FALSE;
  Wnd* owner = WndSurfaceOwner(w);
  if (!owner->surface) WndSizeSurface(owner);
  *surface = owner->surface->view;
  // The surface covers the whole top-level window, so a child's caller needs this offset to find
  // its own pixels.
  if (origin) *origin = WndSurfaceOrigin(w);
  return TRUE;
}
