// Menus from templates: the standard menu template (a header of version 0
// and header size, then the items: WORD flags, WORD id for a command item,
// a NUL-ended text of 16-bit characters; MF_POPUP items are followed by
// their submenu's items, MF_END marks the last item of each level), read
// from memory or from a module's RT_MENU resource.  Every read is checked
// against the template's size.
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/resource/libloader.h"
#include "platform/user/menuobj.h"

namespace {

// Submenus nest no deeper than this (a template is small; a deeper one is
// not a template but a stack overflow waiting to happen).
const int kMaxNesting = 16;
// LoadMenuIndirectA is given no size: the template must end before this.
const size_t kIndirectLimit = size_t(1) << 24;

const UINT kTemplateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP;

struct Reader {
  const BYTE* data;
  size_t size;
  size_t pos = 0;

  bool Word(WORD* out) {
    if (size - pos < 2) return false;
    *out = WORD(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return true;
  }

  // A NUL-ended text of 16-bit characters; characters beyond one byte
  // become '?'.
  bool Text(std::string* out) {
    out->clear();
    for (;;) {
      WORD ch;
      if (!Word(&ch)) return false;
      if (ch == 0) return true;
      out->push_back(ch < 0x100 ? char(ch) : '?');
    }
  }
};

bool ParseLevel(Reader* r, HMENU menu, int depth) {
  if (depth > kMaxNesting) return false;
  for (;;) {
    // An empty template (the header alone) is an empty menu.
    if (depth == 0 && r->pos == r->size && GetMenuItemCount(menu) == 0) return true;
    WORD flags, id = 0;
    if (!r->Word(&flags)) return false;
    if (!(flags & MF_POPUP) && !r->Word(&id)) return false;
    std::string text;
    if (!r->Text(&text)) return false;
    UINT keep = flags & kTemplateFlags;
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      if (!sub) return false;
      if (!ParseLevel(r, sub, depth + 1) || !AppendMenuA(menu, keep | MF_POPUP, UINT_PTR(sub), text.c_str())) {
        DestroyMenu(sub);
        return false;
      }
    } else if ((flags & MF_SEPARATOR) || (id == 0 && text.empty())) {
      AppendMenuA(menu, MF_SEPARATOR | (keep & (MF_MENUBARBREAK | MF_MENUBREAK)), 0, nullptr);
    } else {
      AppendMenuA(menu, keep | MF_STRING, id, text.c_str());
    }
    if (flags & MF_END) return true;
  }
}

}  // namespace

HMENU MenuFromTemplate(const void* data, size_t size) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Reader r{static_cast<const BYTE*>(data), size};
  WORD version, headerSize;
  if (!r.Word(&version) || !r.Word(&headerSize) || version != 0 || headerSize > r.size - r.pos) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  r.pos += headerSize;
  HMENU menu = CreateMenu();
  if (!menu) return nullptr;
  if (!ParseLevel(&r, menu, 0)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuIndirectA(const void* menuTemplate) { return MenuFromTemplate(menuTemplate, kIndirectLimit); }

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  HMODULE module = reinterpret_cast<HMODULE>(instance);
  HRSRC resource = FindResourceA(module, name, RT_MENU);
  if (!resource) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return MenuFromTemplate(data, SizeofResource(module, resource));
}
