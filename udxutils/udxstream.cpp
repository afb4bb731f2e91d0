// Byte streams over mmio files, caller-held mmio handles, global memory
// blocks and C run-time files.
#include "udxutils/udxstream.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "platform/kernel/savefile.h"
#include "platform/mmio/mmio.h"

namespace {

// mmio: the procedures of kinds 1 and 0x100 and of memory streams.
LONG MmRead(void* file, void* buffer, LONG count) {
  return mmioRead(static_cast<HMMIO>(file), static_cast<HPSTR>(buffer), count);
}
LONG MmWrite(void* file, const void* buffer, LONG count) {
  return mmioWrite(static_cast<HMMIO>(file), static_cast<const char*>(buffer), count);
}
LONG MmSeek(void* file, int origin, LONG offset) { return mmioSeek(static_cast<HMMIO>(file), offset, origin); }

// C run-time files move whole blocks only: the size when all of it moved,
// else -1 (so 0 bytes is -1 too).
LONG StdRead(void* file, void* buffer, LONG count) {
  if (count <= 0 || buffer == nullptr) return -1;
  return std::fread(buffer, static_cast<size_t>(count), 1, static_cast<FILE*>(file)) == 1 ? count : -1;
}
LONG StdWrite(void* file, const void* buffer, LONG count) {
  if (count <= 0 || buffer == nullptr) return -1;
  return std::fwrite(buffer, static_cast<size_t>(count), 1, static_cast<FILE*>(file)) == 1 ? count : -1;
}
LONG StdSeek(void* file, int origin, LONG offset) {
  FILE* f = static_cast<FILE*>(file);
  switch (origin) {
    case 0:
      return std::fseek(f, offset, SEEK_SET) == 0 ? offset : -1;
    case 1: {
      long old = std::ftell(f);
      if (old < 0 || std::fseek(f, offset, SEEK_CUR) != 0) return -1;
      return static_cast<LONG>(old + offset);
    }
    case 2:
      if (std::fseek(f, offset, SEEK_END) != 0) return -1;
      return static_cast<LONG>(std::ftell(f));
    default:
      return -1;
  }
}

void UseMmio(ByteStream* s, HMMIO h) {
  s->file = h;
  s->read = MmRead;
  s->write = MmWrite;
  s->seek = MmSeek;
}

// A memory stream: the caller's block for reading (never grows), a new
// block of 8,192 bytes for writing (grows by 8,192).
bool OpenMemory(const void* source, BOOL read, ByteStream* s) {
  HGLOBAL block;
  bool ours = false;
  if (read) {
    block = static_cast<HGLOBAL>(const_cast<void*>(source));
    if (block == nullptr) return false;
  } else {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kByteStreamBlock);
    if (block == nullptr) return false;
    ours = true;
  }
  SIZE_T size = GlobalSize(block);
  void* p = GlobalLock(block);
  if (p == nullptr || size == 0 || size > 0x7FFFFFFF) {
    if (p) GlobalUnlock(block);
    if (ours) GlobalFree(block);
    return false;
  }
  MMIOINFO info;
  std::memset(&info, 0, sizeof info);
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = static_cast<HPSTR>(p);
  info.cchBuffer = static_cast<LONG>(size);
  info.adwInfo[0] = read ? 0 : kByteStreamBlock;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
  if (h == nullptr) {
    GlobalUnlock(block);
    if (ours) GlobalFree(block);
    return false;
  }
  s->memory = block;
  UseMmio(s, h);
  return true;
}

// Closes a memory stream and leaves the block that now holds the data in
// memory.  The mmio file grows the locked block in place or moves it; when
// it had to take the data into a buffer of its own, the data is copied back
// into the block so that nothing written is lost.
void CloseMemory(ByteStream* s) {
  HMMIO h = static_cast<HMMIO>(s->file);
  mmioFlush(h, 0);
  MMIOINFO info;
  std::memset(&info, 0, sizeof info);
  HGLOBAL block = s->memory;
  if (mmioGetInfo(h, &info, 0) == MMSYSERR_NOERROR && info.pchBuffer != nullptr) {
    HGLOBAL now = GlobalHandle(info.pchBuffer);
    if (now != nullptr) {
      block = now;
    } else if (block != nullptr && info.cchBuffer > 0) {
      // The block was left behind: bring it to the file's size and copy.
      GlobalUnlock(block);
      HGLOBAL grown = GlobalReAlloc(block, static_cast<SIZE_T>(info.cchBuffer), GMEM_MOVEABLE);
      if (grown != nullptr) {
        block = grown;
        void* p = GlobalLock(block);
        if (p) std::memcpy(p, info.pchBuffer, static_cast<size_t>(info.cchBuffer));
      } else {
        GlobalLock(block);  // keep the lock count as the unlock below expects
      }
    }
  }
  mmioClose(h, 0);
  if (block) GlobalUnlock(block);
  s->memory = block;
  s->file = nullptr;
}

}  // namespace

BOOL ByteStreamOpen(const void* source, uint32_t mode, BOOL read, ByteStream* stream) {
  if (stream == nullptr) return 0;
  std::memset(stream, 0, sizeof *stream);
  if (mode == BYTESTREAM_MEMORY) mode |= BYTESTREAM_MMIO;
  uint32_t kind = mode & BYTESTREAM_KIND_MASK;
  bool ok = false;
  if (kind == BYTESTREAM_STDIO) {
    const char* name = static_cast<const char*>(source);
    FILE* f = name ? std::fopen(kernel::HostPath(name).c_str(), read ? "rb" : "w+b") : nullptr;
    if (f) {
      stream->file = f;
      stream->read = StdRead;
      stream->write = StdWrite;
      stream->seek = StdSeek;
      ok = true;
    }
  } else if (kind == BYTESTREAM_MMIO && (mode & BYTESTREAM_HANDLE)) {
    HMMIO h = static_cast<HMMIO>(const_cast<void*>(source));
    MMIOINFO info;
    if (h != nullptr && mmioGetInfo(h, &info, 0) == MMSYSERR_NOERROR) {
      UseMmio(stream, h);
      ok = true;
    }
  } else if (kind == BYTESTREAM_MMIO && (mode & BYTESTREAM_MEMORY)) {
    ok = OpenMemory(source, read, stream);
  } else if (kind == BYTESTREAM_MMIO) {
    const char* name = static_cast<const char*>(source);
    HMMIO h = nullptr;
    if (name && *name)
      h = mmioOpenA(const_cast<char*>(name), nullptr, read ? MMIO_READ : (MMIO_CREATE | MMIO_READWRITE));
    if (h) {
      UseMmio(stream, h);
      ok = true;
    }
  }
  if (!ok) {
    std::memset(stream, 0, sizeof *stream);
    return 0;
  }
  stream->mode = mode;
  stream->start = stream->seek(stream->file, 1, 0);
  return 1;
}

ByteStream* ByteStreamClose(ByteStream* stream) {
  if (stream == nullptr) return nullptr;
  if (stream->file == nullptr) return stream;
  uint32_t kind = stream->mode & BYTESTREAM_KIND_MASK;
  if (kind == BYTESTREAM_MMIO) {
    HMMIO h = static_cast<HMMIO>(stream->file);
    if (stream->mode & BYTESTREAM_HANDLE) {
      mmioFlush(h, 0);
      stream->detached = h;
      stream->file = nullptr;
    } else if (stream->mode & BYTESTREAM_MEMORY) {
      CloseMemory(stream);
    } else {
      mmioFlush(h, 0);
      mmioClose(h, 0);
      stream->file = nullptr;
    }
    return nullptr;
  }
  if (kind == BYTESTREAM_STDIO) {
    FILE* f = static_cast<FILE*>(stream->file);
    std::fflush(f);
    std::fclose(f);
    stream->file = nullptr;
    return nullptr;
  }
  return stream;
}
