// The clipboard: the formats this process set (global memory blocks the
// clipboard owns, or delayed ones rendered on demand through
// WM_RENDERFORMAT), or, after another client of the display took the
// clipboard, that client's formats fetched through ClipboardExternal.
#include "platform/user/clipboard.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/wndfamily.h"

namespace {

struct Entry {
  UINT format;
  HANDLE data;  // null while delayed
};

struct Clipboard {
  bool open = false;
  HWND opener = nullptr;  // the window that opened it (may be null)
  HWND owner = nullptr;   // the window that last emptied it
  bool changed = false;   // emptied or set since it was opened
  int rendering = 0;      // WM_RENDERFORMAT calls in progress
  std::vector<Entry> entries;
  // Another client owns the display's clipboard: reads go to it; the
  // blocks fetched so far stay until the contents change.
  bool foreign = false;
  std::vector<Entry> fetched;
};

Clipboard g_clip;
std::vector<std::string> g_formatNames;  // format 0xC000 + index
const ClipboardExternal* g_external = nullptr;

const UINT kFirstRegistered = 0xC000;

void FreeData(UINT format, HANDLE data) {
  if (!data) return;
  if (format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE || format == CF_DSPBITMAP ||
      format == CF_DSPENHMETAFILE || (format >= CF_GDIOBJFIRST && format <= CF_GDIOBJLAST))
    DeleteObject(data);
  else
    GlobalFree(data);
}

void FreeAll(std::vector<Entry>* entries) {
  for (const Entry& e : *entries) FreeData(e.format, e.data);
  entries->clear();
}

// A window that went away while holding the clipboard open lets it go.
void ForgetDeadOpener() {
  if (g_clip.open && g_clip.opener && !IsWindow(g_clip.opener)) {
    g_clip.open = false;
    g_clip.opener = nullptr;
  }
}

bool CheckOpen() {
  ForgetDeadOpener();
  if (!g_clip.open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
  }
  return true;
}

Entry* FindEntry(UINT format) {
  for (Entry& e : g_clip.entries)
    if (e.format == format) return &e;
  return nullptr;
}

bool ForeignFormats(std::vector<UINT>* formats) {
  formats->clear();
  if (!g_external || !g_external->foreignFormats) return false;
  return g_external->foreignFormats(formats);
}

// The formats on offer now, in order.
std::vector<UINT> Formats() {
  std::vector<UINT> out;
  if (g_clip.foreign) {
    ForeignFormats(&out);
    return out;
  }
  HWND owner = g_clip.owner;
  for (const Entry& e : g_clip.entries) {
    // A delayed format whose owner is gone can never be rendered.
    if (!e.data && (!owner || !IsWindow(owner))) continue;
    out.push_back(e.format);
  }
  return out;
}

// Drops this process's contents: WM_DESTROYCLIPBOARD to the owner first,
// while its data is still there.
void DropContents() {
  HWND old = g_clip.owner;
  bool had = !g_clip.entries.empty();
  g_clip.owner = nullptr;
  if (old && had && IsWindow(old)) SendMessageA(old, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll(&g_clip.entries);
  FreeAll(&g_clip.fetched);
}

// Asks the owner to render a delayed format; the data, or null.
HANDLE Render(UINT format) {
  Entry* e = FindEntry(format);
  if (!e) return nullptr;
  if (e->data) return e->data;
  HWND owner = g_clip.owner;
  if (!owner || !IsWindow(owner)) return nullptr;
  ++g_clip.rendering;
  SendMessageA(owner, WM_RENDERFORMAT, format, 0);
  --g_clip.rendering;
  e = FindEntry(format);
  return e ? e->data : nullptr;
}

// A foreign format's bytes in a block of the clipboard's (CF_TEXT gains
// its terminating NUL); null when the other client gives nothing.
HANDLE FetchForeign(UINT format) {
  for (const Entry& e : g_clip.fetched)
    if (e.format == format) return e.data;
  std::vector<UINT> formats;
  if (!ForeignFormats(&formats) || std::find(formats.begin(), formats.end(), format) == formats.end()) return nullptr;
  if (!g_external->fetch) return nullptr;
  std::vector<uint8_t> bytes;
  if (!g_external->fetch(format, &bytes)) return nullptr;
  if (format == CF_TEXT || format == CF_OEMTEXT) {
    // Text ends at its first NUL.
    auto nul = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    bytes.erase(nul, bytes.end());
    bytes.push_back(0);
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(bytes.size(), 1));
  if (!block) return nullptr;
  if (void* p = GlobalLock(block)) {
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  g_clip.fetched.push_back({format, block});
  return block;
}

}  // namespace

BOOL OpenClipboard(HWND hwnd) {
  ForgetDeadOpener();
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (g_clip.open) {
    if (g_clip.opener == hwnd) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_clip.open = true;
  g_clip.opener = hwnd;
  g_clip.changed = false;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!CheckOpen()) return FALSE;
  g_clip.open = false;
  g_clip.opener = nullptr;
  bool changed = g_clip.changed;
  g_clip.changed = false;
  if (changed && !g_clip.foreign && g_external && g_external->contentsChanged) g_external->contentsChanged();
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!CheckOpen()) return FALSE;
  DropContents();
  g_clip.foreign = false;
  g_clip.owner = g_clip.opener;
  g_clip.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (format == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!g_clip.rendering && !CheckOpen()) return nullptr;
  if (!data && !g_clip.rendering && !g_clip.owner) {
    // Delayed rendering needs an owner to ask.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (g_clip.foreign) {
    // Setting data without emptying first still makes the contents ours.
    FreeAll(&g_clip.fetched);
    g_clip.foreign = false;
  }
  if (Entry* e = FindEntry(format)) {
    if (e->data != data) FreeData(format, e->data);
    e->data = data;
  } else {
    g_clip.entries.push_back({format, data});
  }
  if (!g_clip.rendering) g_clip.changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!CheckOpen()) return nullptr;
  if (g_clip.foreign) return FetchForeign(format);
  return Render(format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::vector<UINT> formats = Formats();
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

UINT EnumClipboardFormats(UINT format) {
  if (!CheckOpen()) return 0;
  std::vector<UINT> formats = Formats();
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return formats.empty() ? 0 : formats.front();
  auto it = std::find(formats.begin(), formats.end(), format);
  if (it == formats.end() || ++it == formats.end()) return 0;
  return *it;
}

int CountClipboardFormats() { return int(Formats().size()); }

int GetPriorityClipboardFormat(const UINT* formats, int count) {
  const std::vector<UINT> offered = Formats();
  if (offered.empty()) return 0;
  for (int i = 0; formats && i < count; ++i)
    if (std::find(offered.begin(), offered.end(), formats[i]) != offered.end()) return int(formats[i]);
  return -1;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (size_t i = 0; i < g_formatNames.size(); ++i)
    if (strcasecmp(g_formatNames[i].c_str(), name) == 0) return UINT(kFirstRegistered + i);
  if (g_formatNames.size() >= 0x10000 - kFirstRegistered) return 0;
  g_formatNames.push_back(name);
  return UINT(kFirstRegistered + g_formatNames.size() - 1);
}

int GetClipboardFormatNameA(UINT format, LPSTR name, int size) {
  if (format < kFirstRegistered || format - kFirstRegistered >= g_formatNames.size() || !name || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string& s = g_formatNames[format - kFirstRegistered];
  size_t n = std::min(s.size(), size_t(size - 1));
  std::memcpy(name, s.data(), n);
  name[n] = 0;
  return int(n);
}

HWND GetClipboardOwner() {
  if (g_clip.owner && !IsWindow(g_clip.owner)) g_clip.owner = nullptr;
  return g_clip.owner;
}

HWND GetOpenClipboardWindow() {
  ForgetDeadOpener();
  return g_clip.open ? g_clip.opener : nullptr;
}

void ClipboardSetExternal(const ClipboardExternal* external) { g_external = external; }

void ClipboardExternalTookOwnership() {
  DropContents();
  g_clip.foreign = true;
}

bool ClipboardGetLocal(UINT format, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (g_clip.foreign) return false;
  HANDLE data = Render(format);
  if (!data) return false;
  SIZE_T size = GlobalSize(data);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(data));
  if (!p) return false;
  if (format == CF_TEXT || format == CF_OEMTEXT) size = std::find(p, p + size, uint8_t(0)) - p;
  bytes->assign(p, p + size);
  GlobalUnlock(data);
  return true;
}

void ClipboardWindowGone(HWND hwnd) {
  if (!hwnd || g_clip.owner != hwnd || g_clip.foreign) return;
  bool delayed = std::any_of(g_clip.entries.begin(), g_clip.entries.end(), [](const Entry& e) { return !e.data; });
  if (delayed) SendMessageA(hwnd, WM_RENDERALLFORMATS, 0, 0);
  // What is still not rendered can never be.
  auto& entries = g_clip.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.data; }), entries.end());
  g_clip.owner = nullptr;
}

void ClipboardReset() {
  FreeAll(&g_clip.entries);
  FreeAll(&g_clip.fetched);
  g_clip = Clipboard();
  // Registered names stay, as registered window messages do: a number kept
  // by a caller must not come to name another format.  The display's
  // connection stays too.
}
