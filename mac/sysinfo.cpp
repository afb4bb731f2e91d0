/*
 * Classifies the system by platform id on the first call and keeps the answer, 0 if the query
 * fails.
 */
#include "mac/sysinfo.h"

#include "platform/kernel/sysinfo.h"

int16_t SysIsWindowsNT() {
  static const int16_t answer = [] {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return (int16_t)0;
    return (int16_t)(info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0);
  }();
  return answer;
}
