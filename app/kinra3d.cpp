// The program's entry point.  The application object and its windows come
// with the shell; until then the program loads its resource library, the
// way start-up does, and reports what it finds.
#include <cstdio>
#include <string>

#include "app/shell/display.h"
#include "app/shell/startup.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"

namespace {

// The file name of the resource library, in the program's own table.
constexpr UINT kOwnTxtResourceLibrary = 5010;
// The application title, in the resource library.
constexpr int32_t kTxtAppTitle = 57344;
constexpr int32_t kTxtSceneName = 101;

// Loads the resource library by name.  Its failure box's texts are built
// in, since the library that would hold them is the one that failed; with
// no window system yet the box goes to standard error.
HMODULE LoadResourceLibrary(const char* name) {
  HMODULE module = LoadLibraryA(name);
  if (!module) {
    char message[296];
    std::snprintf(message, sizeof message, "Unable to load resource DLL \n%s!", name);
    std::fprintf(stderr, "Initialization Error: %s\n", message);
  }
  return module;
}

std::string PString(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

}  // namespace

int main(int argc, char** argv) {
  // With a display the window system shows its windows there; without one
  // (or when it cannot be opened) it stays headless.
  bool onDisplay = AppOpenDisplay(nullptr);
  char name[MAX_PATH];
  LoadStringA(GetModuleHandleA(nullptr), kOwnTxtResourceLibrary, name, sizeof name);
  HMODULE library = LoadResourceLibrary(name);
  if (!library) return 1;
  TbSetResourceModule(library);
  if (AppStartServices() != 0) {
    std::fprintf(stderr, "Initialization Error: out of memory\n");
    return 1;
  }

  Str255 title, scene;
  TbGetString(kTxtAppTitle, title);
  TbGetString(kTxtSceneName, scene);
  std::printf("%s\n", PString(title).c_str());
  std::printf("resource library %s loaded; new documents are named \"%s\"\n", name, PString(scene).c_str());

  AppStopServices();
  TbSetResourceModule(nullptr);
  FreeLibrary(library);
  if (onDisplay) AppCloseDisplay();
  return 0;
}
