// Reading, writing and seeking through a handle's buffer, and the direct
// access calls (mmioGetInfo, mmioSetInfo, mmioAdvance, mmioSetBuffer).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "platform/mmio/mmfile.h"

namespace mmio {

namespace {

// Puts the procedure's file at a position of the handle.
bool ProcSeek(MmioFile* f, LONG pos) {
  if (f->procPos == pos) return true;
  LRESULT r = Send(f, MMIOM_SEEK, (LPARAM)pos, SEEK_SET);
  if (r != (LRESULT)pos) return false;
  f->procPos = pos;
  return true;
}

LONG ProcRead(MmioFile* f, LONG pos, HPSTR buf, LONG n) {
  if (!ProcSeek(f, pos)) return -1;
  LRESULT r = Send(f, MMIOM_READ, (LPARAM)buf, (LPARAM)n);
  if (r < 0 || r > n) {
    f->procPos = -1;  // unknown: seek again next time
    return -1;
  }
  f->procPos += (LONG)r;
  return (LONG)r;
}

LONG ProcWrite(MmioFile* f, LONG pos, const char* buf, LONG n, UINT msg) {
  if (!ProcSeek(f, pos)) return -1;
  LRESULT r = Send(f, msg, (LPARAM)buf, (LPARAM)n);
  if (r < 0 || r > n) {
    f->procPos = -1;
    return -1;
  }
  f->procPos += (LONG)r;
  return (LONG)r;
}

// Empties the buffer and places it at a file position (after a flush).
void MoveBuffer(MmioFile* f, LONG pos) {
  MMIOINFO& i = f->info;
  i.lBufOffset = pos;
  i.pchNext = i.pchBuffer;
  i.pchEndRead = i.pchBuffer;
}

// Refills the buffer from the position; false on a read error.
bool FillBuffer(MmioFile* f) {
  if (!FlushBuffer(f, MMIOM_WRITE)) return false;
  LONG pos = Position(f);
  MoveBuffer(f, pos);
  LONG n = ProcRead(f, pos, f->info.pchBuffer, f->info.cchBuffer);
  if (n < 0) return false;
  f->info.pchEndRead = f->info.pchBuffer + n;
  return true;
}

// Resizes a caller's buffer that is a global memory block, so that the
// caller's block holds the grown file: a movable block (locked by the
// caller) may move, a fixed one must stay where it is.  The new address, or
// null when the buffer is no such block or cannot be resized.
HPSTR ResizeGlobal(HPSTR buffer, size_t size) {
  if (buffer == nullptr) return nullptr;
  HGLOBAL block = GlobalHandle(buffer);
  if (block == nullptr) return nullptr;
  if (block == (HGLOBAL)buffer) return GlobalReAlloc(block, size, 0) ? buffer : nullptr;
  if (GlobalReAlloc(block, size, GMEM_MOVEABLE) == nullptr) return nullptr;
  auto* p = static_cast<HPSTR>(GlobalLock(block));
  GlobalUnlock(block);
  return p;
}

// Grows a memory file so that `need` more bytes fit behind the buffer's end,
// by a whole number of growth steps.  A caller's buffer that is a global
// memory block grows as that block; any other caller's buffer is never
// resized: its contents move into a buffer of this handle.
bool Expand(MmioFile* f, LONG need) {
  MMIOINFO& i = f->info;
  DWORD_PTR step = i.adwInfo[0];
  if (step == 0 || need <= 0) return false;
  if (step > (DWORD_PTR)LONG_MAX) step = (DWORD_PTR)LONG_MAX;
  int64_t add = ((int64_t)need + (int64_t)step - 1) / (int64_t)step * (int64_t)step;
  int64_t size = (int64_t)i.cchBuffer + add;
  if (size > LONG_MAX) return false;
  LONG next = (LONG)(i.pchNext - i.pchBuffer);
  HPSTR buf;
  if (f->ownsBuffer) {
    buf = static_cast<HPSTR>(realloc(i.pchBuffer, (size_t)size));
    if (buf == nullptr) return false;
  } else if ((buf = ResizeGlobal(i.pchBuffer, (size_t)size)) == nullptr) {
    buf = static_cast<HPSTR>(malloc((size_t)size));
    if (buf == nullptr) return false;
    if (i.cchBuffer > 0) memcpy(buf, i.pchBuffer, (size_t)i.cchBuffer);
    f->ownsBuffer = true;
  }
  memset(buf + i.cchBuffer, 0, (size_t)(size - i.cchBuffer));
  i.pchBuffer = buf;
  i.cchBuffer = (LONG)size;
  i.pchNext = buf + next;
  i.pchEndRead = i.pchEndWrite = buf + size;
  return true;
}

// Takes the caller's direct-access pointers when they lie in the buffer.
bool TakePointers(MmioFile* f, LPCMMIOINFO in) {
  MMIOINFO& i = f->info;
  if (in->pchBuffer != i.pchBuffer) return false;
  if (in->pchNext < i.pchBuffer || in->pchNext > i.pchEndWrite) return false;
  if (in->pchEndRead < i.pchBuffer || in->pchEndRead > i.pchEndWrite) return false;
  memcpy(i.adwInfo, in->adwInfo, sizeof i.adwInfo);
  i.pchNext = in->pchNext;
  if (f->memory) return true;
  i.pchEndRead = in->pchEndRead;
  if (in->dwFlags & MMIO_DIRTY) i.dwFlags |= MMIO_DIRTY;
  if (i.pchEndRead < i.pchNext) i.pchEndRead = i.pchNext;
  return true;
}

}  // namespace

bool FlushBuffer(MmioFile* f, UINT msg) {
  MMIOINFO& i = f->info;
  if (!(i.dwFlags & MMIO_DIRTY)) return true;
  if (f->memory || !Buffered(f)) {
    i.dwFlags &= ~(DWORD)MMIO_DIRTY;
    return true;
  }
  LONG n = (LONG)(i.pchEndRead - i.pchBuffer);
  if (n > 0 && ProcWrite(f, i.lBufOffset, i.pchBuffer, n, msg) != n) return false;
  i.dwFlags &= ~(DWORD)MMIO_DIRTY;
  return true;
}

LONG FileEnd(MmioFile* f) {
  if (f->memory) return f->info.cchBuffer;
  LRESULT end = Send(f, MMIOM_SEEK, 0, SEEK_END);
  if (end < 0 || end > LONG_MAX) {
    f->procPos = -1;
    return -1;
  }
  f->procPos = (LONG)end;
  LONG buffered = f->info.lBufOffset + (LONG)(f->info.pchEndRead - f->info.pchBuffer);
  return std::max((LONG)end, buffered);
}

}  // namespace mmio

using mmio::MmioFile;

namespace {

// A transfer too large for the buffer, straight between the file and the
// caller's memory (`move` at the file position): what the buffer holds is
// written first, and the buffer then stands after the bytes moved.  The
// bytes moved, or -1.
template <typename Move>
LONG Direct(MmioFile* f, Move move) {
  if (!mmio::FlushBuffer(f, MMIOM_WRITE)) return -1;
  const LONG pos = mmio::Position(f);
  const LONG n = move(pos);
  mmio::MoveBuffer(f, n < 0 ? pos : pos + n);
  return n;
}

}  // namespace

LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr || cch < 0 || (pch == nullptr && cch > 0) || !mmio::CanRead(f)) return -1;
  MMIOINFO& i = f->info;
  if (!mmio::Buffered(f) && !f->memory) {
    LONG n = mmio::ProcRead(f, i.lBufOffset, pch, cch);
    if (n > 0) i.lBufOffset += n;
    return n;
  }
  LONG total = 0;
  while (total < cch) {
    LONG avail = (LONG)(i.pchEndRead - i.pchNext);
    if (avail > 0) {
      LONG n = std::min(avail, cch - total);
      memcpy(pch + total, i.pchNext, (size_t)n);
      i.pchNext += n;
      total += n;
      continue;
    }
    if (f->memory) break;
    LONG want = cch - total;
    if (want >= i.cchBuffer) {
      // A large read goes straight into the caller's memory.
      const LONG n = Direct(f, [&](LONG pos) { return mmio::ProcRead(f, pos, pch + total, want); });
      if (n < 0) return total > 0 ? total : -1;
      total += n;
      break;
    }
    if (!mmio::FillBuffer(f)) return total > 0 ? total : -1;
    if (i.pchEndRead == i.pchNext) break;  // end of file
  }
  return total;
}

LONG mmioWrite(HMMIO hmmio, const char* pch, LONG cch) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr || cch < 0 || (pch == nullptr && cch > 0) || !mmio::CanWrite(f)) return -1;
  MMIOINFO& i = f->info;
  if (!mmio::Buffered(f) && !f->memory) {
    LONG n = mmio::ProcWrite(f, i.lBufOffset, pch, cch, MMIOM_WRITE);
    if (n > 0) i.lBufOffset += n;
    return n;
  }
  if (f->memory) {
    LONG space = (LONG)(i.pchEndWrite - i.pchNext);
    if (space < cch) mmio::Expand(f, cch - space);
    LONG n = std::min((LONG)(i.pchEndWrite - i.pchNext), cch);
    if (n == 0 && cch > 0) return -1;
    if (n > 0) memcpy(i.pchNext, pch, (size_t)n);
    i.pchNext += n;
    return n;
  }
  LONG total = 0;
  while (total < cch) {
    LONG want = cch - total;
    if (want >= i.cchBuffer) {
      // A large write goes straight from the caller's memory, after what
      // the buffer holds.
      const LONG n = Direct(f, [&](LONG pos) { return mmio::ProcWrite(f, pos, pch + total, want, MMIOM_WRITE); });
      if (n < 0) return total > 0 ? total : -1;
      total += n;
      break;
    }
    LONG space = (LONG)(i.pchEndWrite - i.pchNext);
    if (space == 0) {
      if (!mmio::FlushBuffer(f, MMIOM_WRITE)) return total > 0 ? total : -1;
      mmio::MoveBuffer(f, mmio::Position(f));
      continue;
    }
    LONG n = std::min(space, cch - total);
    memcpy(i.pchNext, pch + total, (size_t)n);
    i.pchNext += n;
    if (i.pchEndRead < i.pchNext) i.pchEndRead = i.pchNext;
    i.dwFlags |= MMIO_DIRTY;
    total += n;
  }
  return total;
}

LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return -1;
  MMIOINFO& i = f->info;
  LONG cur = mmio::Position(f);
  int64_t target;
  if (iOrigin == SEEK_SET) {
    target = lOffset;
  } else if (iOrigin == SEEK_CUR) {
    target = (int64_t)cur + lOffset;
  } else if (iOrigin == SEEK_END) {
    if (f->memory) {
      target = (int64_t)i.cchBuffer + lOffset;
    } else {
      if (!mmio::FlushBuffer(f, MMIOM_WRITE)) return -1;
      LRESULT r = mmio::Send(f, MMIOM_SEEK, (LPARAM)lOffset, SEEK_END);
      if (r < 0 || r > LONG_MAX) {
        f->procPos = -1;
        return -1;
      }
      f->procPos = (LONG)r;
      mmio::MoveBuffer(f, (LONG)r);
      return (LONG)r;
    }
  } else {
    return -1;
  }
  if (target < 0 || target > LONG_MAX) return -1;
  if (f->memory) {
    if (target > i.cchBuffer) return -1;
    i.pchNext = i.pchBuffer + target;
    return (LONG)target;
  }
  if (mmio::Buffered(f) && target >= i.lBufOffset && target <= i.lBufOffset + (i.pchEndRead - i.pchBuffer)) {
    i.pchNext = i.pchBuffer + (target - i.lBufOffset);
    return (LONG)target;
  }
  // Outside the buffer: write it out and start an empty one at the target.
  // The procedure is positioned by the next read or write.
  if (!mmio::FlushBuffer(f, MMIOM_WRITE)) return -1;
  mmio::MoveBuffer(f, (LONG)target);
  return (LONG)target;
}

MMRESULT mmioFlush(HMMIO hmmio, UINT uFlags) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (!mmio::FlushBuffer(f, MMIOM_WRITEFLUSH)) return MMIOERR_CANNOTWRITE;
  if ((uFlags & MMIO_EMPTYBUF) && mmio::Buffered(f) && !f->memory) mmio::MoveBuffer(f, mmio::Position(f));
  return 0;
}

MMRESULT mmioGetInfo(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (lpmmioinfo == nullptr) return MMSYSERR_INVALPARAM;
  *lpmmioinfo = f->info;
  return 0;
}

MMRESULT mmioSetInfo(HMMIO hmmio, LPCMMIOINFO lpmmioinfo, UINT) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (lpmmioinfo == nullptr) return MMSYSERR_INVALPARAM;
  return mmio::TakePointers(f, lpmmioinfo) ? 0 : MMIOERR_INVALIDFILE;
}

MMRESULT mmioAdvance(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT uFlags) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  MMIOINFO& i = f->info;
  if (!mmio::Buffered(f) && !f->memory) return MMIOERR_UNBUFFERED;
  if (lpmmioinfo && !mmio::TakePointers(f, lpmmioinfo)) return MMIOERR_INVALIDFILE;
  MMRESULT err = 0;
  if (f->memory) {
    if (uFlags == MMIO_WRITE && !mmio::Expand(f, 1) && i.pchNext == i.pchEndWrite) err = MMIOERR_CANNOTEXPAND;
  } else if (!mmio::FlushBuffer(f, MMIOM_WRITE)) {
    err = MMIOERR_CANNOTWRITE;
  } else {
    LONG pos = mmio::Position(f);
    mmio::MoveBuffer(f, pos);
    if (uFlags == MMIO_READ) {
      if (!mmio::CanRead(f)) {
        err = MMIOERR_CANNOTREAD;
      } else {
        LONG n = mmio::ProcRead(f, pos, i.pchBuffer, i.cchBuffer);
        if (n < 0) err = MMIOERR_CANNOTREAD;
        else i.pchEndRead = i.pchBuffer + n;
      }
    }
  }
  if (lpmmioinfo) *lpmmioinfo = i;
  return err;
}

MMRESULT mmioSetBuffer(HMMIO hmmio, LPSTR pchBuffer, LONG cchBuffer, UINT) {
  MmioFile* f = mmio::Lookup(hmmio);
  if (f == nullptr) return MMSYSERR_INVALHANDLE;
  if (f->memory) return MMIOERR_CANNOTWRITE;
  if (cchBuffer < 0) return MMSYSERR_INVALPARAM;
  MMIOINFO& i = f->info;
  if (!mmio::FlushBuffer(f, MMIOM_WRITE)) return MMIOERR_CANNOTWRITE;
  LONG pos = mmio::Position(f);
  HPSTR buf = nullptr;
  bool owns = false;
  if (cchBuffer > 0) {
    if (pchBuffer) {
      buf = pchBuffer;
    } else {
      buf = static_cast<HPSTR>(calloc((size_t)cchBuffer, 1));
      if (buf == nullptr) return MMIOERR_OUTOFMEMORY;
      owns = true;
    }
  }
  if (f->ownsBuffer) free(i.pchBuffer);
  f->ownsBuffer = owns;
  i.pchBuffer = buf;
  i.cchBuffer = buf ? cchBuffer : 0;
  i.pchEndWrite = buf ? buf + cchBuffer : nullptr;
  if (buf) i.dwFlags |= MMIO_ALLOCBUF;
  else i.dwFlags &= ~(DWORD)MMIO_ALLOCBUF;
  mmio::MoveBuffer(f, pos);
  return 0;
}
