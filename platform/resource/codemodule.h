// Code modules: shared objects of this build (the filter plug-ins) that
// LoadLibraryA (libloader.h) loads with dlopen when the file is an ELF
// object, and the look-up of their exports.
#pragma once

#include "platform/base/windef.h"

#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif

// The address of an exported function or data block of a code module;
// null with ERROR_PROC_NOT_FOUND when it has none of that name,
// ERROR_INVALID_HANDLE for a handle that is not a loaded code module.
typedef void (*FARPROC)();
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
