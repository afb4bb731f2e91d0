// The processor part of the system information.

#include <cstring>
#include <unistd.h>

#include "platform/kernel/sysinfo.h"

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  // Fields that no line below sets stay 0, such as wProcessorLevel on ARM.
  std::memset(info, 0, sizeof *info);
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->wProcessorLevel = 6;
#elif defined(__i386__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
  info->wProcessorLevel = 6;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
  info->dwProcessorType = PROCESSOR_ARM;
#elif defined(__arm__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
  info->dwProcessorType = PROCESSOR_ARM;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  long page = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it cannot tell; the page size then falls back to 4096, and the processor
  // count below to 1.
  info->dwPageSize = page > 0 ? (DWORD)page : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(sizeof(void*) == 8 ? 0x7FFFFFFEFFFFull : 0x7FFEFFFFul));
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = count > 0 ? (DWORD)count : 1;
  // One bit for each processor from bit 0 up: 4 processors give (1 << 4) - 1 = 0xF. A count of the
  // mask's full width or more takes all bits directly, because a shift by the width of the type is
  // undefined.
  info->dwActiveProcessorMask = info->dwNumberOfProcessors >= sizeof(DWORD_PTR) * 8
                                    ? ~(DWORD_PTR)0
                                    : (((DWORD_PTR)1 << info->dwNumberOfProcessors) - 1);
  info->dwAllocationGranularity = 0x10000;
}
