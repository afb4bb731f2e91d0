// Copies, moves, sizes and memory files over mmio handles.
#include "suite/runtime/memfile.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel/globalmem.h"
#include "suite/runtime/sysutil.h"

namespace {

// Upper bound for one read or write. CopyBytes and MoveBytes loop over larger counts, so memory
// use stays fixed however long the file is.
constexpr LONG kPiece = 8192;

// A fixed block for the pieces of a copy: at most `want` bytes, fewer when
// memory is short.  Null when nothing can be had.
char* PieceBuffer(LONG want, LONG* got) {
  SIZE_T size = (SIZE_T)(want < kPiece ? want : kPiece);
  // The call may lower size when memory is short, so the caller must work with *got and not with
  // the amount it asked for.
  HGLOBAL block = GlobalAllocShrinking(GMEM_FIXED, &size);
  *got = (LONG)size;
  // A GMEM_FIXED handle is the pointer itself, so it can be cast here and cast back for GlobalFree
  // in FreePiece.
  return static_cast<char*>(block);
}

void FreePiece(char* buffer) {
  if (buffer) GlobalFree((HGLOBAL)buffer);
}

// Copies from the current position of src to the current position of dest and leaves both just
// past the bytes handled. A count of 20000 with a full buffer goes as 8192, 8192 and 3616 bytes.
BOOL CopyBytes(HMMIO dest, HMMIO src, LONG count, bool invert) {
  if (count < 0 || dest == nullptr || src == nullptr) return FALSE;
  // Nothing to copy is a copy that succeeded: an empty file copies to an
  // empty file.
  if (count == 0) return TRUE;
  LONG piece = 0;
  char* buffer = PieceBuffer(count, &piece);
  // A piece of 0 must not reach the loop: reading 0 bytes would count as success and left would
  // never shrink.
  if (buffer == nullptr || piece <= 0) {
    FreePiece(buffer);
    return FALSE;
  }
  BOOL ok = TRUE;
  LONG left = count;
  while (left > 0) {
    LONG n = left < piece ? left : piece;
    if (mmioRead(src, buffer, n) != n) {
      ok = FALSE;
      break;
    }
    // The complement is made in the piece buffer, so the source file keeps its bytes.
    if (invert) RtInvertBytes(buffer, n);
    if (mmioWrite(dest, buffer, n) != n) {
      ok = FALSE;
      break;
    }
    left -= n;
  }
  FreePiece(buffer);
  return ok;
}

BOOL CopyAll(HMMIO dest, HMMIO src, bool invert) {
  if (dest == nullptr || src == nullptr) return FALSE;
  // Seeking to the end yields the size, so src must be rewound before the copy. A source that
  // cannot seek fails here, before anything is written.
  LONG size = mmioSeek(src, 0, SEEK_END);
  if (size < 0 || mmioSeek(src, 0, SEEK_SET) != 0 || mmioSeek(dest, 0, SEEK_SET) != 0) return FALSE;
  return CopyBytes(dest, src, size, invert);
}

BOOL CopyFile(LPCSTR destName, LPCSTR srcName, bool invert) {
  if (destName == nullptr || srcName == nullptr || !*destName || !*srcName) return FALSE;
  // The source is opened first, so a missing source fails before MMIO_CREATE can empty an existing
  // destination.
  HMMIO src = mmioOpenA(srcName, nullptr, MMIO_READ);
  if (src == nullptr) return FALSE;
  HMMIO dest = mmioOpenA(destName, nullptr, MMIO_CREATE | MMIO_READWRITE);
  if (dest == nullptr) {
    mmioClose(src, 0);
    return FALSE;
  }
  BOOL ok = CopyAll(dest, src, invert);
  // Closing can still fail to write out data, so an error here turns a finished copy into a
  // failure.
  if (mmioClose(dest, 0) != 0) ok = FALSE;
  mmioClose(src, 0);
  return ok;
}

// Moves count bytes from src to dest inside the file, piece by piece from
// the end when the areas overlap upward, from the start otherwise.
LONG MoveBytes(HMMIO file, LONG dest, LONG src, LONG count, bool invert) {
  if (file == nullptr || count <= 0 || dest < 0 || src < 0) return 0;
  // The sums are made in 64 bits because they could overflow a LONG. Past this check, src + at and
  // dest + at are valid offsets throughout the loop.
  if ((int64_t)dest + count > INT32_MAX || (int64_t)src + count > INT32_MAX) return 0;
  // Remembered so that the caller's position can be put back at the end, also after a break.
  LONG start = mmioSeek(file, 0, SEEK_CUR);
  LONG piece = 0;
  char* buffer = PieceBuffer(count, &piece);
  if (buffer == nullptr || piece <= 0) {
    FreePiece(buffer);
    return 0;
  }
  LONG left = count;
  // With src below dest, a forward copy could overwrite source bytes not yet read. For src 0, dest
  // 100 and count 20000, the pieces start at 11808, 3616 and 0; forward they would start at 0,
  // 8192 and 16384. Equal offsets go forward, which lets the inverted variant complement an area
  // in place.
  bool backward = src < dest;
  while (left > 0) {
    LONG n = left < piece ? left : piece;
    // Offset of this piece inside the area.
    LONG at = backward ? left - n : count - left;
    if (mmioSeek(file, src + at, SEEK_SET) != src + at) break;
    if (mmioRead(file, buffer, n) != n) break;
    if (invert) RtInvertBytes(buffer, n);
    if (mmioSeek(file, dest + at, SEEK_SET) != dest + at) break;
    if (mmioWrite(file, buffer, n) != n) break;
    left -= n;
  }
  FreePiece(buffer);
  if (start >= 0) mmioSeek(file, start, SEEK_SET);
  // Counts whole pieces only. After a backward move that stopped early, these are the last bytes
  // of the area, not the first.
  return count - left;
}

}  // namespace

LONG MmioGetSize(HMMIO file) {
  if (file == nullptr) return -1;
  LONG at = mmioSeek(file, 0, SEEK_CUR);
  LONG end = mmioSeek(file, 0, SEEK_END);
  // The position is restored even when the seek to the end failed, and skipped only when it could
  // not be read at the start.
  if (at >= 0) mmioSeek(file, at, SEEK_SET);
  return end;
}

LONG MmioGetFileSize(LPCSTR name) {
  if (name == nullptr || *name == 0) return -1;
  HMMIO file = mmioOpenA(name, nullptr, MMIO_READ);
  if (file == nullptr) return -1;
  LONG size = MmioGetSize(file);
  mmioClose(file, 0);
  return size;
}

BOOL MmioFileExists(LPCSTR name) {
  if (name == nullptr || *name == 0) return FALSE;
  // The existence test writes the full path back into the name, so it gets
  // a copy with room for that.
  std::string copy = name;
  copy.resize(copy.size() + 256, '\0');
  return mmioOpenA(&copy[0], nullptr, MMIO_EXIST) != nullptr;
}

BOOL MmioDeleteFile(LPCSTR name) {
  if (name == nullptr || *name == 0) return FALSE;
  // With MMIO_DELETE the result is a success value and not an open handle, so there is nothing to
  // close.
  return mmioOpenA(name, nullptr, MMIO_DELETE) != nullptr;
}

BOOL MmioCopyBytes(HMMIO dest, HMMIO src, LONG count) { return CopyBytes(dest, src, count, false); }
BOOL MmioCopyBytesInverted(HMMIO dest, HMMIO src, LONG count) { return CopyBytes(dest, src, count, true); }
BOOL MmioCopyAll(HMMIO dest, HMMIO src) { return CopyAll(dest, src, false); }
BOOL MmioCopyAllInverted(HMMIO dest, HMMIO src) { return CopyAll(dest, src, true); }
BOOL MmioCopyFile(LPCSTR destName, LPCSTR srcName) { return CopyFile(destName, srcName, false); }
BOOL MmioCopyFileInverted(LPCSTR destName, LPCSTR srcName) { return CopyFile(destName, srcName, true); }

LONG MmioMoveBytes(HMMIO file, LONG dest, LONG src, LONG count) { return MoveBytes(file, dest, src, count, false); }
LONG MmioMoveBytesInverted(HMMIO file, LONG dest, LONG src, LONG count) {
  return MoveBytes(file, dest, src, count, true);
}

HMMIO MmioOpenMemory(DWORD flags, LPSTR buffer, LONG size, LONG growth) {
  if (size < 0 || growth < 0) return nullptr;
  MMIOINFO info{};
  // The procedure is chosen by this code, which is why mmioOpenA gets no file name below.
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = size ? size : growth;
  // The memory procedure reads its growth step from the first adwInfo entry.
  info.adwInfo[0] = (DWORD_PTR)growth;
  if (buffer) {
    info.pchBuffer = buffer;
    flags &= ~(DWORD)MMIO_ALLOCBUF;
  } else {
    // Without a caller's buffer, mmio allocates one of cchBuffer bytes: size 0 with growth 4096
    // starts with 4096 bytes.
    flags |= MMIO_ALLOCBUF | MMIO_CREATE;
  }
  return mmioOpenA(nullptr, &info, flags);
}

LONG MmioFlushSeek(HMMIO file, LONG offset, int origin) {
  if (file == nullptr) return -1;
  // Flushed before the seek so that buffered changes are written out before the position moves.
  mmioFlush(file, 0);
  return mmioSeek(file, offset, origin);
}

// Applying it twice restores the data, so the same inverted copy both encodes and decodes.
void RtInvertBytes(void* buffer, LONG count) {
  if (buffer == nullptr || count <= 0) return;
  auto* p = static_cast<unsigned char*>(buffer);
  LONG i = 0;
  // Whole words first, then the rest bytewise: 10 bytes take two words and then bytes 8 and 9.
  // memcpy keeps this valid for a buffer at any alignment.
  for (; i + 4 <= count; i += 4) {
    uint32_t word;
    std::memcpy(&word, p + i, 4);
    word = ~word;
    std::memcpy(p + i, &word, 4);
  }
  for (; i < count; ++i) p[i] = (unsigned char)~p[i];
}
