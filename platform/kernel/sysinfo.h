// Small system queries: the program's file, version, names, memory, the
// environment, folders and disks, and path forms.
#pragma once

#include "platform/base/windef.h"
#include "platform/kernel/clock.h"

// Names the files of modules other than the program itself; filled by the
// layer that loads libraries (GetModuleHandleA lives there).  Unset, only the
// null module is known.
struct KernelModuleHooks {
  // As GetModuleFileNameA for a module handle that is not null.
  DWORD (*fileName)(HMODULE module, LPSTR buffer, DWORD size);
};
void KernelSetModuleHooks(const KernelModuleHooks& hooks);
KernelModuleHooks KernelGetModuleHooks();  // a copy

// The program's own path (/proc/self/exe) for a null module; other modules
// through the hook.  A path that does not fit is cut to size - 1 characters
// with its zero, the result is size and the last error
// ERROR_INSUFFICIENT_BUFFER.  0 with ERROR_MOD_NOT_FOUND for unknown modules.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The folder of the program's architecture-independent files (the manual,
// the palettes and the ink table), with a trailing '/': share/kinra3d of
// the installed layout, reached from the program's folder (lib/kinra3d) by
// the path the build's install folders give; else the program's own
// folder (a build tree, where they sit beside it).  The length, 0 when the
// program's path is not known or does not fit.
DWORD KernelSharedDataFolder(LPSTR buffer, DWORD size);

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;

// Reports the NT family, version 4.0, build 1381, no service pack text.  The
// record's size field must be set (sizeof the record or more), else FALSE with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// The same as one word: major version in the low byte, minor in the next, the
// build in the high word (its top bit clear for the NT family).
DWORD GetVersion();

#define MAX_COMPUTERNAME_LENGTH 15
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_ENVVAR_NOT_FOUND
#define ERROR_ENVVAR_NOT_FOUND 203L
#endif

// The host name.  *size holds the buffer's size; on success it receives the
// length without the zero, on a small buffer (FALSE, ERROR_BUFFER_OVERFLOW)
// the size needed with the zero.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);
// The login name.  On success *size receives the length with the zero; on a
// small buffer FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;  // percent of physical memory in use
  SIZE_T dwTotalPhys;
  SIZE_T dwAvailPhys;
  SIZE_T dwTotalPageFile;
  SIZE_T dwAvailPageFile;
  SIZE_T dwTotalVirtual;
  SIZE_T dwAvailVirtual;
};
typedef MEMORYSTATUS* LPMEMORYSTATUS;
// Physical memory and swap from the system; virtual space is the 47-bit user
// address space less what the process maps.
void GlobalMemoryStatus(MEMORYSTATUS* status);

// Names and values cross in the host's UTF-8 (the name as text, the value as
// a name of the file calls: kernel::HostPath and kernel::ProgramPath), so a
// value set here reads back as the program gave it, '\' as '/'.
//
// The variable's value.  Returns its length without the zero; the size needed
// with the zero when the buffer is too small; 0 with ERROR_ENVVAR_NOT_FOUND
// when it is not set or its value is not one the code page can hold.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// Sets a variable; a null value removes it.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);

// Both are the configuration folder (no trailing '/').  The length without the
// zero, or the size needed with the zero when the buffer is too small; 0 when
// there is no configuration folder.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

// Free and total space of the file system holding a path (null: the current
// folder) in 512-byte sectors and clusters of the file system's block size.
// The counts are capped so that clusters x sectors x bytes stays below 2 GB
// and a 32-bit product of them cannot wrap; GetDiskFreeSpaceExA has the true
// figures.
BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters);
// Bytes available to this user, total bytes, and free bytes, in 64 bits.
BOOL GetDiskFreeSpaceExA(LPCSTR folder, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
// DRIVE_FIXED for any existing folder (null: the current one), else
// DRIVE_NO_ROOT_DIR.
UINT GetDriveTypeA(LPCSTR root);

// An absolute form of a path: made absolute against the current folder, '\'
// turned into '/', repeated separators, "." and ".." removed by their text
// (links are not followed), the case kept.  *filePart (when given) points at
// the last name in the buffer, or is null when the path ends in a separator.
// The length without the zero, or the size needed with the zero.
DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
// Paths have one form here: both copy the path of an existing file or folder
// (0 with ERROR_FILE_NOT_FOUND otherwise).  Results as GetFullPathNameA.
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR buffer, DWORD size);
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR buffer, DWORD size);

// The processor, as the platform's system information reports it.
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664
#define PROCESSOR_ARM 2577
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;
// The machine this program was built for (x86-64: PROCESSOR_AMD_X8664,
// 32-bit x86: PROCESSOR_INTEL_PENTIUM, ARM: PROCESSOR_ARM, others 0), the
// processors online, the page size and a 64 KB allocation granularity.
void GetSystemInfo(SYSTEM_INFO* info);
