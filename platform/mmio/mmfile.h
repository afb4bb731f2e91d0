// The record behind an HMMIO and the buffer steps shared by the files of
// this folder.  Not for use outside platform/mmio.
#pragma once

#include "platform/mmio/mmio.h"

namespace mmio {

// One open handle.  The procedure is handed the address of `info`, which
// stays put for the life of the handle, so procedures may keep state in it.
//
// The buffer holds the file's bytes from lBufOffset up to pchEndRead; the
// position is lBufOffset + (pchNext - pchBuffer), with pchNext never beyond
// pchEndRead.  Writes raise pchEndRead with pchNext, so the bytes up to
// pchEndRead are also the bytes a flush writes when MMIO_DIRTY is set.  An
// unbuffered handle has no buffer and lBufOffset is its position.
//
// A memory file is its buffer: lBufOffset is 0, pchEndRead and pchEndWrite
// are the buffer's end, and the procedure is never asked for data.
struct MmioFile {
  MMIOINFO info{};
  bool memory = false;     // "MEM ": the buffer is the file
  bool ownsBuffer = false; // the buffer was allocated here
  // Where the procedure's file stands, in the handle's own positions (the
  // value its last seek answered plus what it read or wrote since).  Reads
  // and writes seek the procedure first when this is not where they start.
  LONG procPos = 0;
};

// The record of a live handle, or null (closed or made-up handles).
MmioFile* Lookup(HMMIO h);

// Sends a message to the handle's procedure (0 when it has none).
LRESULT Send(MmioFile* f, UINT msg, LPARAM a, LPARAM b);

// The built-in procedures.
LRESULT DosIOProc(LPSTR info, UINT msg, LPARAM a, LPARAM b);
LRESULT MemIOProc(LPSTR info, UINT msg, LPARAM a, LPARAM b);

inline bool Buffered(const MmioFile* f) { return f->info.pchBuffer != nullptr && f->info.cchBuffer > 0; }
inline LONG Position(const MmioFile* f) {
  return f->info.lBufOffset + (LONG)(f->info.pchNext - f->info.pchBuffer);
}
inline bool CanRead(const MmioFile* f) { return (f->info.dwFlags & MMIO_RWMODE) != MMIO_WRITE; }
inline bool CanWrite(const MmioFile* f) { return (f->info.dwFlags & MMIO_RWMODE) != MMIO_READ; }

// Writes a dirty buffer out; false when the procedure took fewer bytes.
bool FlushBuffer(MmioFile* f, UINT msg);
// The end of the file as the handle sees it (buffered bytes included), or -1
// when the procedure cannot tell.
LONG FileEnd(MmioFile* f);

}  // namespace mmio
