// File mappings over files of the kernel layer: a mapping object holds its
// own descriptor of the file, so the file's data stays while a mapping or a
// view of it is alive, even after the file handle is closed.
#pragma once

#include <cstddef>

#include "platform/base/windef.h"

#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006L
#endif

struct SECURITY_ATTRIBUTES;

// A mapping of an open file.  A maximum size of 0 maps the file's current
// size; a larger size than the file extends it (read-write only).  Null
// with the last error set on failure: ERROR_INVALID_HANDLE for a handle
// that is not a file, ERROR_FILE_INVALID for an empty file with size 0,
// ERROR_INVALID_PARAMETER for another protection than PAGE_READONLY or
// PAGE_READWRITE.  The name is ignored (no named mappings).
HANDLE CreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES* security, DWORD protect,
                          DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);
// Maps `bytes` of the mapping from the offset (0 bytes: to the mapping's
// end).  The offset must be a multiple of the page size.  Writes through a
// read-write view reach the file.  Null with the last error on failure
// (ERROR_ACCESS_DENIED for a write view of a read-only mapping).
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes);
// Unmaps a view by its base address; FALSE (ERROR_INVALID_ADDRESS) for an
// address that is not a view's base.
BOOL UnmapViewOfFile(LPCVOID base);
