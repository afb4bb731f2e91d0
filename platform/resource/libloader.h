// Resource modules: the compiled resource library that start-up loads and
// the program's own built-in table, with the platform's calls to load them,
// find typed resources in them and load texts by number.  A module here is
// always data (the compiled format of platform/resource/resformat.h), never
// code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/windef.h"

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u

// Resource types by number.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// Loads a resource module.  A name without a folder is looked for in the
// executable's folder, then in $KINRA3D_RESDIR, then in the current folder;
// ".dll" is added to a name without an extension.  Loading a file that is
// already loaded adds a reference and returns the same handle.  Null with
// ERROR_MOD_NOT_FOUND when no file is found, ERROR_BAD_EXE_FORMAT when the
// file is not a valid resource file.
HMODULE LoadLibraryA(LPCSTR name);
// The same; every module is data, so LOAD_LIBRARY_AS_DATAFILE and the other
// flags change nothing.  `file` must be null (ERROR_INVALID_PARAMETER).
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
// Drops one reference; the module goes away with its last one.  The
// program's own module is never freed.  FALSE with ERROR_INVALID_HANDLE for
// a handle that is not a loaded module.
BOOL FreeLibrary(HMODULE module);
// Null gives the program's own module (its built-in table, possibly empty).
// A name gives the loaded module of that file name (compared without case,
// ".dll" added when the name has no extension) or of that path; null with
// ERROR_MOD_NOT_FOUND when none is loaded.  No reference is added.
HMODULE GetModuleHandleA(LPCSTR name);

// GetModuleFileNameA (platform/kernel/sysinfo.h) names the file of every
// module loaded here; the program's own module is the executable.

// Finds a resource by id and type, each a MAKEINTRESOURCE number or a "#n"
// text; names are not stored, so other texts are not found.  A null module
// is the program's own.  Null with ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND when missing.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The resource's bytes, read-only, valid while the module stays loaded.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The address of loaded resource bytes (the handle itself).
LPVOID LockResource(HGLOBAL data);
// Loaded resources stay with their module until it is freed, so there is
// nothing to free: FALSE, as the platform answers.
BOOL FreeResource(HGLOBAL data);
// The resource's size in bytes; 0 for an unknown resource.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies text `id` into buffer: at most size - 1 characters, then a
// terminating zero; returns the number of characters copied.  A missing
// text gives 0 and an empty buffer (ERROR_RESOURCE_NAME_NOT_FOUND).  A null
// buffer or a size below 1 copies nothing and returns 0.  A null instance
// is the program's own module.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);

// Makes a compiled resource image the program's own module (the table
// generated from resources/builtin).  The image is not copied and must live
// as long as the process.  A later call replaces the table; an image that
// is not valid is refused with false and the table stays as it was.
bool ResRegisterProgramResources(const uint8_t* image, size_t size);
