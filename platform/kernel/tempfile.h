// Temporary folder and temporary file names.
#pragma once

#include "platform/base/windef.h"

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

// The program's private temporary folder with a trailing '/': "kinra3d-<uid>"
// under $TMPDIR (default /tmp), created with mode 0700 by an exclusive mkdir
// and accepted only when it is a real folder (not a symbolic link) owned by
// this user and closed to others.  When that name is taken by something else,
// "kinra3d-<uid>.1" to ".9" are tried.  Returns the length without the zero,
// the size needed (with the zero) when the buffer is too small, 0 on failure.
DWORD GetTempPathA(DWORD size, LPSTR buffer);

// Builds "<folder>/<up to 3 characters of prefix><hex number>.TMP" into a
// buffer of MAX_PATH characters.  With a unique number of 0 the number starts
// from the clock and is raised until a file of that name can be created
// exclusively (the file is made, empty, and closed); any other number is used
// as given (its low 16 bits) and no file is made.  Returns the number used, or
// 0 on failure (ERROR_DIRECTORY when the folder does not exist; a folder
// longer than MAX_PATH - 14 fails with ERROR_BUFFER_OVERFLOW).
UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer);
