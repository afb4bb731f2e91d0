/*
 * Wraps module loading and keeps two handles in plain globals; a load sets neither, so the caller
 * must pass its result to the setter.
 */
#include "suite/runtime/reslib.h"

#include <cstdio>

#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"

namespace {
HINSTANCE g_resourceInstance = nullptr;
HINSTANCE g_libraryInstance = nullptr;
}  // namespace

HINSTANCE RtLoadResourceLibrary(LPCSTR fileName) {
  HMODULE module = LoadLibraryA(fileName);
  if (module) return module;
  char text[296];
  // A long name is cut so that the whole message stays within 295 characters.
  std::snprintf(text, sizeof text, "Unable to load resource DLL \n%s!", fileName ? fileName : "");
  MessageBoxA(nullptr, text, "Initialization Error", MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  return nullptr;
}

BOOL RtFreeResourceLibrary(HINSTANCE module) {
  if (!module) return FALSE;
  // Cleared before the free, so it stays null even when FreeLibrary fails.
  if (module == g_resourceInstance) g_resourceInstance = nullptr;
  return FreeLibrary(module);
}

HMODULE RtGetModuleHandle(LPCSTR moduleName) { return GetModuleHandleA(moduleName); }

HINSTANCE RtResourceInstance() { return g_resourceInstance; }
// Only stores the handle: the module held before is not freed.
void RtSetResourceInstance(HINSTANCE instance) { g_resourceInstance = instance; }
HINSTANCE RtLibraryInstance() { return g_libraryInstance; }
void RtSetLibraryInstance(HINSTANCE instance) { g_libraryInstance = instance; }
