// Dropped files: the HDROP block (a DROPFILES header and the names) and the
// calls that read it.
#include "platform/user/dropfiles.h"

#include <algorithm>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"

namespace {

// The block's header and its size when it is a drop block made here
// (checked, since the handle comes from a message anyone could post).
const DROPFILES* Lock(HDROP drop, SIZE_T* size) {
  if (!drop) return nullptr;
  SIZE_T n = GlobalSize(drop);
  if (n < sizeof(DROPFILES)) return nullptr;
  auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
  if (!header) return nullptr;
  if (header->pFiles < sizeof(DROPFILES) || header->pFiles > n || header->fWide) {
    GlobalUnlock(drop);
    return nullptr;
  }
  *size = n;
  return header;
}

// Calls `fn(index, name, length)` for each name until it returns false;
// the number of names seen.
template <typename Fn>
UINT EachName(const DROPFILES* header, SIZE_T size, Fn fn) {
  const char* base = reinterpret_cast<const char*>(header);
  SIZE_T at = header->pFiles;
  UINT index = 0;
  while (at < size) {
    const char* name = base + at;
    const void* end = std::memchr(name, 0, size - at);
    if (!end) break;  // an unterminated name ends the list
    size_t length = static_cast<const char*>(end) - name;
    if (length == 0) break;
    if (!fn(index, name, length)) return index + 1;
    ++index;
    at += length + 1;
  }
  return index;
}

}  // namespace

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  LONG ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
  SetWindowLongA(hwnd, GWL_EXSTYLE, accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~LONG(WS_EX_ACCEPTFILES)));
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
  SIZE_T blockSize;
  const DROPFILES* header = Lock(drop, &blockSize);
  if (!header) return 0;
  UINT result = 0;
  UINT count = EachName(header, blockSize, [&](UINT i, const char* name, size_t length) {
    if (i != index) return true;
    if (!file) {
      result = UINT(length);
    } else if (size > 0) {
      size_t n = std::min<size_t>(length, size - 1);
      std::memcpy(file, name, n);
      file[n] = 0;
      result = UINT(n);
    }
    return false;
  });
  GlobalUnlock(drop);
  return index == 0xFFFFFFFFu ? count : result;
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  SIZE_T blockSize;
  const DROPFILES* header = Lock(drop, &blockSize);
  if (!header) return FALSE;
  if (point) *point = header->pt;
  BOOL client = !header->fNC;
  GlobalUnlock(drop);
  return client;
}

void DragFinish(HDROP drop) {
  SIZE_T blockSize;
  if (!Lock(drop, &blockSize)) return;
  GlobalUnlock(drop);
  GlobalFree(drop);
}

HWND UserDropTarget(POINT screen) {
  HWND at = WindowFromPoint(screen);
  for (HWND w = at; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
    if (!IsWindowEnabled(w)) return nullptr;
    if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return w;
  }
  return nullptr;
}

BOOL UserDropFiles(POINT screen, const std::vector<std::string>& paths) {
  HWND target = UserDropTarget(screen);
  if (!target) return FALSE;
  size_t total = sizeof(DROPFILES) + 1;
  size_t kept = 0;
  for (const std::string& p : paths) {
    // A name holding a NUL could not be read back whole: leave it out.
    if (p.empty() || p.find('\0') != std::string::npos) continue;
    total += p.size() + 1;
    ++kept;
  }
  if (kept == 0) return FALSE;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
  if (!block) return FALSE;
  auto* header = static_cast<DROPFILES*>(GlobalLock(block));
  header->pFiles = sizeof(DROPFILES);
  POINT client = screen;
  ScreenToClient(target, &client);
  RECT rc;
  GetClientRect(target, &rc);
  header->pt = client;
  header->fNC = !PtInRect(&rc, client);
  header->fWide = FALSE;
  char* out = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
  for (const std::string& p : paths) {
    if (p.empty() || p.find('\0') != std::string::npos) continue;
    std::memcpy(out, p.data(), p.size());
    out += p.size() + 1;
  }
  GlobalUnlock(block);
  if (!PostMessageA(target, WM_DROPFILES, WPARAM(block), 0)) {
    GlobalFree(block);
    return FALSE;
  }
  return TRUE;
}
