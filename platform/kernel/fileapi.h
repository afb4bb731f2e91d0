// File calls of the kernel layer over POSIX descriptors.  Paths are POSIX
// paths; '\' is accepted as a separator and turned into '/'.
#pragma once

#include "platform/base/windef.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_HIDDEN 0x2u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_ARCHIVE 0x20u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_TEMPORARY 0x100u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x1u

struct SECURITY_ATTRIBUTES;

// Opens or creates a file.  Unknown attribute and share flags are ignored;
// the result is INVALID_HANDLE_VALUE with the last error set on failure.
// FILE_FLAG_DELETE_ON_CLOSE removes the name as soon as the file is open:
// the data lives on until the last handle (or mapping) goes, also when the
// process dies without closing it.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
// Reads up to count bytes; reading at the end gives TRUE with 0 bytes read.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, void* overlapped);
// Writes count bytes at the file position; a short write is a failure.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, void* overlapped);
// Moves the file position; a position before the start fails with
// ERROR_NEGATIVE_SEEK and leaves the position alone.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
// The low 32 bits of the size, the high ones into *high when given.
DWORD GetFileSize(HANDLE file, LPDWORD high);
// Cuts or extends the file at the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME* created, FILETIME* accessed, FILETIME* written);
// Closes any kernel handle.
BOOL CloseHandle(HANDLE object);

BOOL DeleteFileA(LPCSTR name);
// Fails when the target exists (ERROR_ALREADY_EXISTS).
BOOL MoveFileA(LPCSTR from, LPCSTR to);
// With MOVEFILE_REPLACE_EXISTING the target is replaced in one atomic rename.
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
DWORD GetFileAttributesA(LPCSTR name);
BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES* security);
BOOL RemoveDirectoryA(LPCSTR name);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR name);

// The POSIX descriptor behind a file handle, or -1.  For the layers above the
// kernel (mmio, the class library's file) that need the descriptor itself.
int KernelFileDescriptor(HANDLE file);

namespace kernel {
// A path with every '\' turned into '/'.  The case is never changed.
void NormalisePath(LPCSTR in, char* out, size_t outSize);
// Maps an errno value to the nearest last-error word.
DWORD ErrnoToError(int err);
}  // namespace kernel
