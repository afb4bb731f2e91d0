// Buffered file I/O of the multimedia file services: handles over plain
// files ("DOS "), memory buffers ("MEM ") and installable I/O procedures,
// and the RIFF chunk helpers (descend, ascend, create).
//
// A handle is buffered when opened with MMIO_ALLOCBUF or given a buffer; the
// buffer can be reached directly through mmioGetInfo / mmioAdvance /
// mmioSetInfo.  A memory file is its buffer: it starts at offset 0, ends at
// the buffer's end, and grows by whole steps of adwInfo[0] bytes when a
// write passes its end (0: it never grows).  A caller's buffer that is a
// locked global memory block grows as that block; another caller's buffer
// is left as it was and the file moves into a buffer of the handle.
#pragma once

#include "platform/base/windef.h"

typedef DWORD FOURCC;
typedef char* HPSTR;
typedef UINT MMRESULT;

// The I/O procedure: (the handle's MMIOINFO, message, two parameters).
typedef LRESULT MMIOPROC(LPSTR lpmmioinfo, UINT uMsg, LPARAM lParam1, LPARAM lParam2);
typedef MMIOPROC* LPMMIOPROC;

// The open information of a handle.  The info words are pointer-sized here
// so that procedures can keep handles and object pointers in them (the file
// procedure keeps its file handle in adwInfo[0]).
struct MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  LPMMIOPROC pIOProc;
  UINT wErrorRet;
  HANDLE htask;
  LONG cchBuffer;
  HPSTR pchBuffer;
  HPSTR pchNext;
  HPSTR pchEndRead;
  HPSTR pchEndWrite;
  LONG lBufOffset;
  LONG lDiskOffset;
  DWORD_PTR adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
};
typedef MMIOINFO* LPMMIOINFO;
typedef const MMIOINFO* LPCMMIOINFO;

// A RIFF chunk: id, data size (without the pad byte), form or list type,
// file offset of the data (of the type for RIFF and LIST) and flags.
struct MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;
  DWORD dwFlags;
};
typedef MMCKINFO* LPMMCKINFO;
typedef const MMCKINFO* LPCMMCKINFO;

// The four characters in file order: the first one in the low byte.
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return (FOURCC)(BYTE)a | ((FOURCC)(BYTE)b << 8) | ((FOURCC)(BYTE)c << 16) | ((FOURCC)(BYTE)d << 24);
}

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

// Results of the calls and of I/O procedures.
#define MMSYSERR_NOERROR 0
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_INVALPARAM 11
#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_CHUNKNOTFOUND (MMIOERR_BASE + 9)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_PATHNOTFOUND (MMIOERR_BASE + 11)
#define MMIOERR_ACCESSDENIED (MMIOERR_BASE + 12)
#define MMIOERR_SHARINGVIOLATION (MMIOERR_BASE + 13)
#define MMIOERR_NETWORKERROR (MMIOERR_BASE + 14)
#define MMIOERR_TOOMANYOPENFILES (MMIOERR_BASE + 15)
#define MMIOERR_INVALIDFILE (MMIOERR_BASE + 16)

// Open flags (mmioOpen) and the state flags kept in dwFlags.
#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_RWMODE 0x00000003
#define MMIO_COMPAT 0x00000000
#define MMIO_EXCLUSIVE 0x00000010
#define MMIO_DENYWRITE 0x00000020
#define MMIO_DENYREAD 0x00000030
#define MMIO_DENYNONE 0x00000040
#define MMIO_SHAREMODE 0x00000070
#define MMIO_PARSE 0x00000100
#define MMIO_DELETE 0x00000200
#define MMIO_CREATE 0x00001000
#define MMIO_EXIST 0x00004000
#define MMIO_ALLOCBUF 0x00010000
#define MMIO_DIRTY 0x10000000

// Flags of mmioFlush, mmioStringToFOURCC, mmioDescend, mmioCreateChunk and
// mmioInstallIOProc.
#define MMIO_EMPTYBUF 0x0010
#define MMIO_TOUPPER 0x0010
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040
#define MMIO_CREATERIFF 0x0020
#define MMIO_CREATELIST 0x0040
#define MMIO_INSTALLPROC 0x00010000
#define MMIO_REMOVEPROC 0x00020000
#define MMIO_FINDPROC 0x00040000
#define MMIO_GLOBALPROC 0x10000000

// Messages to I/O procedures.
#define MMIOM_READ MMIO_READ
#define MMIOM_WRITE MMIO_WRITE
#define MMIOM_SEEK 2
#define MMIOM_OPEN 3
#define MMIOM_CLOSE 4
#define MMIOM_WRITEFLUSH 5
#define MMIOM_RENAME 6
#define MMIOM_USER 0x8000

#ifndef SEEK_SET
#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2
#endif

#define MMIO_DEFAULTBUFFER 8192

// Up to four characters of the text, padded with spaces; MMIO_TOUPPER turns
// letters to upper case.  The text is not checked otherwise.
FOURCC mmioStringToFOURCCA(LPCSTR sz, UINT uFlags);

// Installs (MMIO_INSTALLPROC), removes (MMIO_REMOVEPROC) or finds
// (MMIO_FINDPROC) the I/O procedure of a code.  Procedures are process-wide
// (MMIO_GLOBALPROC is accepted); the latest installation of a code wins.
// Finding "DOS " or "MEM " answers the built-in procedure unless one is
// installed over it.  Returns the procedure, or null.
LPMMIOPROC mmioInstallIOProcA(FOURCC fccIOProc, LPMMIOPROC pIOProc, DWORD dwFlags);

// Opens a file, a memory file or a file of an installed procedure.  The
// procedure is chosen by lpmmioinfo (pIOProc, else fccIOProc), else by the
// extension before a '+' in the name ("a.ext+elem" uses "EXT "), else the
// file procedure.  MMIO_DELETE, MMIO_EXIST and MMIO_PARSE answer TRUE or
// FALSE cast to a handle and open nothing; MMIO_EXIST and MMIO_PARSE write
// the absolute path back into the name (at most 128 bytes with the end).
// On failure returns null with the reason in lpmmioinfo->wErrorRet.
HMMIO mmioOpenA(LPCSTR szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags);
// Flushes the buffer, closes the procedure's file and frees the handle.  The
// handle is gone even when the flush fails; the result then is the error.
MMRESULT mmioClose(HMMIO hmmio, UINT uFlags);
// Reads up to cch bytes; the count read (0 at the end), -1 on an error or
// for a file opened for writing only.
LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch);
// Writes cch bytes; the count written, -1 on an error or for a file opened
// for reading only.  A memory file that cannot grow takes what fits.
LONG mmioWrite(HMMIO hmmio, const char* pch, LONG cch);
// Moves the position (SEEK_SET, SEEK_CUR, SEEK_END); the new position, or -1
// for a position before the start, past the end of a memory file, or when
// the procedure refuses.
LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin);
// Writes a changed buffer out (MMIO_EMPTYBUF also empties it); 0 or
// MMIOERR_CANNOTWRITE.
MMRESULT mmioFlush(HMMIO hmmio, UINT uFlags);
// Copies the handle's open information, for direct access to its buffer.
MMRESULT mmioGetInfo(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT uFlags);
// Takes back pchNext, pchEndRead, MMIO_DIRTY and the info words after direct
// access (pointers outside the buffer are refused with MMIOERR_INVALIDFILE).
MMRESULT mmioSetInfo(HMMIO hmmio, LPCMMIOINFO lpmmioinfo, UINT uFlags);
// Direct access: takes the caller's pointers (when lpmmioinfo is given),
// writes a dirty buffer, then moves the buffer to the current position and
// fills it (MMIO_READ) or empties it for writing (MMIO_WRITE); a memory file
// grows instead.  At the end of the file pchEndRead equals pchNext.  The
// fields are copied back into lpmmioinfo.
MMRESULT mmioAdvance(HMMIO hmmio, LPMMIOINFO lpmmioinfo, UINT uFlags);
// Replaces the buffer: the caller's (pchBuffer), one of cchBuffer bytes
// allocated here (pchBuffer null), or none (cchBuffer 0).  The old buffer is
// written out first.  A memory file keeps its buffer (MMIOERR_CANNOTWRITE).
MMRESULT mmioSetBuffer(HMMIO hmmio, LPSTR pchBuffer, LONG cchBuffer, UINT uFlags);
// Sends a message to the handle's procedure; its answer (0 for a memory file
// and for messages a procedure does not know).
LRESULT mmioSendMessage(HMMIO hmmio, UINT uMsg, LPARAM lParam1, LPARAM lParam2);
// Renames a file through the procedure chosen as by mmioOpen.
MMRESULT mmioRenameA(LPCSTR szFilename, LPCSTR szNewFilename, LPCMMIOINFO lpmmioinfo, DWORD dwRenameFlags);

// Reads the chunk header at the position and goes into the chunk: after it
// the position is at the data (after the type for RIFF and LIST).  With
// MMIO_FINDCHUNK / MMIO_FINDRIFF / MMIO_FINDLIST chunks are skipped (with
// their pad byte) until ckid, or "RIFF" / "LIST" with fccType (0 matches any
// type), is found.  The search stops at the end of lpckParent or of the file:
// MMIOERR_CHUNKNOTFOUND.  A chunk that reaches beyond its parent or the end
// of the file, or a RIFF or LIST too small for its type, is refused with the
// same error and the position is left at the chunk's header.
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, LPCMMCKINFO lpckParent, UINT wFlags);
// Leaves a chunk: a chunk made by mmioCreateChunk (MMIO_DIRTY) gets its size
// from the position and a zero pad byte when odd; the position goes past the
// chunk and its pad byte.
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags);
// Writes a chunk header at the position (a RIFF or LIST one with
// MMIO_CREATERIFF / MMIO_CREATELIST and fccType) and marks lpck MMIO_DIRTY so
// that mmioAscend writes the real size.
MMRESULT mmioCreateChunk(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags);

// The names without the character-set suffix.
inline FOURCC mmioStringToFOURCC(LPCSTR sz, UINT uFlags) { return mmioStringToFOURCCA(sz, uFlags); }
inline LPMMIOPROC mmioInstallIOProc(FOURCC fcc, LPMMIOPROC proc, DWORD flags) {
  return mmioInstallIOProcA(fcc, proc, flags);
}
inline HMMIO mmioOpen(LPCSTR name, LPMMIOINFO info, DWORD flags) { return mmioOpenA(name, info, flags); }
inline MMRESULT mmioRename(LPCSTR from, LPCSTR to, LPCMMIOINFO info, DWORD flags) {
  return mmioRenameA(from, to, info, flags);
}
