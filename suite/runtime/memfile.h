// Helpers over buffered multimedia file I/O (mmio): sizes, existence and
// deletion of files, copies between open files and between named files,
// moves of a byte range inside one file (optionally complementing every
// byte on the way), and memory files.  Everything goes through mmio
// handles, so the same helpers serve plain files, memory files and files of
// installed I/O procedures (the temporary files among them).
//
// Failures are reported through the result only (0, -1 or a short count);
// nothing is shown to the user.
#pragma once

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"

// The size of an open file: seeks to the end and back to where it was.
// -1 when the end cannot be found.
LONG MmioGetSize(HMMIO file);
// The size of a named file, or -1 when it cannot be opened for reading.
LONG MmioGetFileSize(LPCSTR name);
// Non-zero when the file exists; a null or empty name gives 0 without
// touching the file system.
BOOL MmioFileExists(LPCSTR name);
// Deletes the file through mmio; non-zero on success.
BOOL MmioDeleteFile(LPCSTR name);

// Copies count bytes from the source's position to the destination's
// position in pieces of at most 8192 bytes; 1 when all were copied, 0 when
// a read or write came up short (what was written stays written) or no
// piece buffer could be had.  A count of 0 copies nothing and succeeds.
BOOL MmioCopyBytes(HMMIO dest, HMMIO src, LONG count);
// As MmioCopyBytes, every byte complemented on the way.
BOOL MmioCopyBytesInverted(HMMIO dest, HMMIO src, LONG count);
// Rewinds both and copies the whole source; the result of MmioCopyBytes.
BOOL MmioCopyAll(HMMIO dest, HMMIO src);
BOOL MmioCopyAllInverted(HMMIO dest, HMMIO src);
// Opens the source for reading and the destination created anew, copies
// everything and closes both; 1 on success, 0 when a file cannot be opened
// or the copy fails.  An empty source gives an empty destination and 1.
BOOL MmioCopyFile(LPCSTR destName, LPCSTR srcName);
BOOL MmioCopyFileInverted(LPCSTR destName, LPCSTR srcName);

// Moves count bytes inside one file from offset src to offset dest (the
// areas may overlap); the file position is put back afterwards.  Returns
// the number of bytes moved (fewer when a seek, read or write failed).
LONG MmioMoveBytes(HMMIO file, LONG dest, LONG src, LONG count);
LONG MmioMoveBytesInverted(HMMIO file, LONG dest, LONG src, LONG count);

// Opens a memory file through the built-in procedure "MEM ".  With a
// caller's buffer the file lives in it (opened with the given flags, less
// MMIO_ALLOCBUF); without one a buffer of size bytes (the growth step when
// size is 0) is allocated and created.  The file grows by `growth` bytes at
// a time (0: never).  Null on failure.
HMMIO MmioOpenMemory(DWORD flags, LPSTR buffer, LONG size, LONG growth);
// Flushes the file's buffer, then seeks; the new position or -1.
LONG MmioFlushSeek(HMMIO file, LONG offset, int origin);

// Complements every byte of the buffer.
void RtInvertBytes(void* buffer, LONG count);
