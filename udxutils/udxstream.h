// Byte streams: one record through which the interchange reader and writer,
// embedded files and the import bridge read and write bytes, whether they
// live in an mmio file, in an mmio handle the caller holds, in a growable
// block of global memory or in a C run-time file.
//
// Plug-ins see the record as eight 32-bit words (mode, file, memory,
// detached, read, seek, write, start); inside the program its handle and
// function fields are native pointers, so the record is kept in its native
// form and never copied byte for byte.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// Mode flags: the low four bits are the kind.
enum {
  BYTESTREAM_KIND_MASK = 0x0F,
  BYTESTREAM_MMIO = 0x01,      // a named file through mmio
  BYTESTREAM_STDIO = 0x02,     // a named file through the C run-time library
  BYTESTREAM_MEMORY = 0x80,    // with kind 1: a global memory block
  BYTESTREAM_HANDLE = 0x100,   // with kind 1: an mmio handle the caller holds
};

// Read and write: (file, buffer, byte count) -> bytes moved, or -1.
// Seek: (file, origin 0 start / 1 current / 2 end, offset) -> new position,
// or -1.  Note the argument order of seek: origin before offset.
typedef LONG (*ByteStreamReadProc)(void* file, void* buffer, LONG count);
typedef LONG (*ByteStreamSeekProc)(void* file, int origin, LONG offset);
typedef LONG (*ByteStreamWriteProc)(void* file, const void* buffer, LONG count);

struct ByteStream {
  uint32_t mode;              // flags of the open; 0x80 alone is kept as 0x81
  void* file;                 // HMMIO (kind 1) or FILE* (kind 2); null once closed
  HGLOBAL memory;             // a memory stream's block (after close: its current handle)
  HMMIO detached;             // the caller's mmio handle after close (0x100)
  ByteStreamReadProc read;
  ByteStreamSeekProc seek;
  ByteStreamWriteProc write;
  LONG start;                 // the file's position when it was opened
};

// Size and growth step of a new memory stream for writing.
constexpr LONG kByteStreamBlock = 8192;

// Clears the record and opens it.  The source is a file name (kinds 1 and
// 2), the caller's HMMIO (0x100) or an HGLOBAL (0x80 with a non-zero read
// flag; ignored for writing, where a new block is made).  1 on success, 0 on
// failure with the record cleared (a null record gives 0).
BOOL ByteStreamOpen(const void* source, uint32_t mode, BOOL read, ByteStream* stream);
// Closes the stream's file: a caller's mmio handle moves into detached and
// stays open; a memory stream leaves its (possibly moved) block in memory,
// which the caller frees.  Null when a file was closed; the stream itself
// when it held none or its kind is neither 1 nor 2 (nothing is done).
ByteStream* ByteStreamClose(ByteStream* stream);
