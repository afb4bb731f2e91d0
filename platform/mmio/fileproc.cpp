// The built-in I/O procedures: "DOS " over the kernel's file calls and
// "MEM ", which has nothing to do because a memory file lives in its buffer.
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/mmio/mmfile.h"

namespace mmio {

namespace {

UINT OpenError(DWORD err) {
  switch (err) {
    case ERROR_FILE_NOT_FOUND: return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND: return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED: return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION: return MMIOERR_SHARINGVIOLATION;
    case ERROR_TOO_MANY_OPEN_FILES: return MMIOERR_TOOMANYOPENFILES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return MMIOERR_OUTOFMEMORY;
    default: return MMIOERR_CANNOTOPEN;
  }
}

HANDLE FileOf(const MMIOINFO* info) { return reinterpret_cast<HANDLE>(info->adwInfo[0]); }

}  // namespace

// The file procedure keeps its file handle in adwInfo[0].  MMIO_DELETE and
// MMIO_EXIST are answered at open time without opening; the share flags have
// no meaning on this system and are ignored.
LRESULT DosIOProc(LPSTR lpinfo, UINT msg, LPARAM a, LPARAM b) {
  auto* info = reinterpret_cast<MMIOINFO*>(lpinfo);
  switch (msg) {
    case MMIOM_OPEN: {
      auto name = reinterpret_cast<LPCSTR>(a);
      if (name == nullptr || *name == 0) return MMIOERR_CANNOTOPEN;
      if (info->dwFlags & MMIO_DELETE)
        return DeleteFileA(name) ? 0 : (LRESULT)OpenError(GetLastError());
      if (info->dwFlags & MMIO_EXIST) {
        DWORD attr = GetFileAttributesA(name);
        if (attr == INVALID_FILE_ATTRIBUTES) return (LRESULT)OpenError(GetLastError());
        return (attr & FILE_ATTRIBUTE_DIRECTORY) ? MMIOERR_FILENOTFOUND : 0;
      }
      DWORD access;
      switch (info->dwFlags & MMIO_RWMODE) {
        case MMIO_WRITE: access = GENERIC_WRITE; break;
        case MMIO_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
        default: access = GENERIC_READ; break;
      }
      DWORD disposition = (info->dwFlags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
      HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) return (LRESULT)OpenError(GetLastError());
      info->adwInfo[0] = reinterpret_cast<DWORD_PTR>(h);
      info->lDiskOffset = 0;
      return 0;
    }
    case MMIOM_CLOSE: {
      HANDLE h = FileOf(info);
      info->adwInfo[0] = 0;
      return CloseHandle(h) ? 0 : MMIOERR_CANNOTCLOSE;
    }
    case MMIOM_READ: {
      if (b < 0) return -1;
      DWORD n = 0;
      if (!ReadFile(FileOf(info), reinterpret_cast<LPVOID>(a), (DWORD)b, &n, nullptr)) return -1;
      info->lDiskOffset += (LONG)n;
      return (LRESULT)n;
    }
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH: {
      if (b < 0) return -1;
      DWORD n = 0;
      if (!WriteFile(FileOf(info), reinterpret_cast<LPCVOID>(a), (DWORD)b, &n, nullptr)) return -1;
      info->lDiskOffset += (LONG)n;
      return (LRESULT)n;
    }
    case MMIOM_SEEK: {
      DWORD method = b == SEEK_CUR ? FILE_CURRENT : b == SEEK_END ? FILE_END : FILE_BEGIN;
      if (b != SEEK_SET && b != SEEK_CUR && b != SEEK_END) return -1;
      DWORD pos = SetFilePointer(FileOf(info), (LONG)a, nullptr, method);
      if (pos == INVALID_SET_FILE_POINTER || pos > 0x7FFFFFFFu) return -1;
      info->lDiskOffset = (LONG)pos;
      return (LRESULT)pos;
    }
    case MMIOM_RENAME:
      return MoveFileA(reinterpret_cast<LPCSTR>(a), reinterpret_cast<LPCSTR>(b))
                 ? 0
                 : (LRESULT)OpenError(GetLastError());
    default:
      return 0;
  }
}

// Memory files never ask their procedure for data; opening and closing
// succeed, anything else is refused.
LRESULT MemIOProc(LPSTR, UINT msg, LPARAM, LPARAM) {
  switch (msg) {
    case MMIOM_OPEN:
    case MMIOM_CLOSE: return 0;
    case MMIOM_READ:
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH:
    case MMIOM_SEEK: return -1;
    default: return 0;
  }
}

}  // namespace mmio
