// The program's entry point: the application object run by the class
// library's main loop.  The command line (kinra3d --help prints it; the man
// page kinra3d.1 says the same):
//
//     kinra3d [--screen WxH] [--screenshot FILE] [[--open] FILE]
//     kinra3d [--screen WxH] --play MOVIE
//     kinra3d --check-connections
//     kinra3d --help | --version
//
// With DISPLAY set the windows are shown on X11; without it the window
// system stays headless.  --screen sets the headless screen's size
// (1024 x 768 otherwise); --screenshot writes the frame's pixels as PNG
// once no view is out of date, then closes the frame as the user would.
// --open FILE (the desktop entry's open) hands the file to the program
// already running on the same configuration, which opens it and comes to
// the front; with none running the program starts with the file as usual.
// --play shows the movie in the program's own player and plays it once; on
// a display its window stays on the last frame until closed, headless the
// program ends with the movie (the command the registry names for ".avi").  --check-connections
// runs the start-up with a new document, prints every call-table slot it
// left empty (app/shell/hookregistry.h), closes the frame and ends with 1
// when a slot is empty that neither app/shell/unconnected.txt nor
// pending.txt lists, or a listed one is filled.  An unknown switch prints
// the usage on stderr and ends with 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/shell/display.h"
#include "app/shell/player.h"
#include "app/shell/shellopen.h"
#include "app/shell/vexaapp.h"
#include "platform/user/winuser.h"

namespace {

const char kUsage[] =
    "Usage: %s [--screen WxH] [--screenshot FILE] [[--open] FILE]\n"
    "       %s [--screen WxH] --play MOVIE\n"
    "       %s --check-connections\n"
    "       %s --help | --version\n"
    "Halvo KINRA 3D: 3D animation and titling.\n"
    "\n"
    "  FILE                 the scene to open (a .k3d file)\n"
    "  --open FILE          hand FILE to the program already running on this\n"
    "                       configuration, which opens it and comes to the front;\n"
    "                       with none running, start with FILE as usual\n"
    "  --play MOVIE         play an AVI movie once in the program's own player\n"
    "  --screen WxH         the screen's size when no display is used\n"
    "  --screenshot FILE    write the frame's picture as PNG once drawn, then end\n"
    "  --check-connections  start, list the call-table slots left empty, end\n"
    "  --help               print this help and end\n"
    "  --version            print the version and end\n"
    "  --                   what follows is the file, even when it starts with '-'\n"
    "\n"
    "Settings are kept in $KINRA3D_CONFIG, else ~/.config/kinra3d.\n";

void PrintUsage(FILE* to, const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* program = slash ? slash + 1 : path;
  std::fprintf(to, kUsage, program, program, program, program);
}

bool ParseSize(const char* text, int* w, int* h) {
  char x = 0;
  char rest = 0;
  return std::sscanf(text, "%d%c%d%c", w, &x, h, &rest) == 3 && (x == 'x' || x == 'X') && *w >= 64 && *h >= 64 &&
         *w <= 16384 && *h <= 16384;
}

// What the command line asks.
struct CommandLine {
  enum Action { kRun, kHelp, kVersion, kWrong } action = kRun;
  std::string why;  // kWrong: what is wrong
  std::string screenshot;
  const char* play = nullptr;
  const char* open = nullptr;  // --open's file
  bool checkConnections = false;
  int width = 0, height = 0;
  // The command line the application object reads: the program's name,
  // the class library's own switches and the file.
  std::vector<char*> rest;
};

// The class library's switches (embedding and automation, the shell's
// print and DDE words), with one or two '-' or one '/', any case.
bool IsLibrarySwitch(const char* arg) {
  static const char* const kNames[] = {"Embedding", "Automation", "dde", "p", "pt", "Unregister", "Unregserver"};
  const char* word = arg[0] == '/' ? arg + 1 : arg[0] == '-' ? arg + (arg[1] == '-' ? 2 : 1) : nullptr;
  if (!word) return false;
  for (const char* name : kNames)
    if (strcasecmp(word, name) == 0) return true;
  return false;
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine c;
  c.rest.push_back(argv[0]);
  auto wrong = [&](const std::string& why) {
    c.action = CommandLine::kWrong;
    c.why = why;
    return c;
  };
  bool files = false, printTo = false;
  int fileCount = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (!files && std::strcmp(a, "--") == 0) {
      files = true;
    } else if (!files && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
      c.action = CommandLine::kHelp;
      return c;
    } else if (!files && std::strcmp(a, "--version") == 0) {
      c.action = CommandLine::kVersion;
      return c;
    } else if (!files && std::strcmp(a, "--screenshot") == 0) {
      if (!value(&v)) return wrong("--screenshot needs a file");
      c.screenshot = v;
    } else if (!files && std::strcmp(a, "--play") == 0) {
      if (!value(&c.play)) return wrong("--play needs a movie");
    } else if (!files && std::strcmp(a, "--open") == 0) {
      if (!value(&c.open)) return wrong("--open needs a file");
      c.rest.push_back(const_cast<char*>(c.open));
      ++fileCount;
    } else if (!files && std::strcmp(a, "--check-connections") == 0) {
      c.checkConnections = true;
    } else if (!files && std::strcmp(a, "--screen") == 0) {
      if (!value(&v) || !ParseSize(v, &c.width, &c.height)) return wrong("--screen needs a size WxH");
    } else if (!files && IsLibrarySwitch(a)) {
      // "-pt FILE PRINTER DRIVER PORT" names more than one word.
      const char* word = a[0] == '/' ? a + 1 : a + (a[1] == '-' ? 2 : 1);
      printTo = printTo || strcasecmp(word, "pt") == 0;
      c.rest.push_back(argv[i]);
    } else if (!files && a[0] == '-' && a[1] != '\0') {
      return wrong(std::string("unknown switch ") + a);
    } else {
      if (++fileCount > 1 && !printTo) return wrong("more than one file");
      c.rest.push_back(argv[i]);
    }
  }
  if (c.open && c.play) return wrong("--open and --play together");
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine command = ParseCommandLine(argc, argv);
  switch (command.action) {
    case CommandLine::kHelp: PrintUsage(stdout, argv[0]); return 0;
    case CommandLine::kVersion: std::printf("kinra3d %s\n", KINRA_VERSION); return 0;
    case CommandLine::kWrong:
      std::fprintf(stderr, "%s: %s\n", argv[0], command.why.c_str());
      PrintUsage(stderr, argv[0]);
      return 2;
    case CommandLine::kRun: break;
  }
  const std::string& screenshot = command.screenshot;
  const char* play = command.play;
  const bool checkConnections = command.checkConnections;
  const int width = command.width, height = command.height;
  std::vector<char*> rest = command.rest;
  // The desktop's open: a program already running on this configuration
  // takes the file, and this start ends.
  if (command.open && AppHandToRunningProgram(command.open)) return 0;

  // With a display the window system shows its windows there; without one
  // (or when it cannot be opened) it stays headless.
  const bool onDisplay = AppOpenDisplay(nullptr);
  if (!onDisplay && width > 0) UserSetScreenSize(width, height);
  // Headless only for what needs no window (a screenshot, the connection
  // check, a movie played with no display named): a program started for
  // the screen that cannot reach it would go on with nothing shown.
  const char* display = std::getenv("DISPLAY");
  const bool named = display && *display;
  if (!onDisplay && screenshot.empty() && !checkConnections && (named || !play)) {
    if (named)
      std::fprintf(stderr, "kinra3d: no window can be shown on the display %s\n", display);
    else
      std::fprintf(stderr, "kinra3d: DISPLAY is not set: there is no X display to show the program on\n");
    return 1;
  }

  int code;
  if (play) {
    code = AppRunPlayer(play, onDisplay);
    if (onDisplay) AppCloseDisplay();
    return code;
  }
  {
    CVexaApp app;
    if (!screenshot.empty()) app.SetScreenshotPath(screenshot.c_str());
    if (checkConnections) app.SetConnectionCheck(stdout);
    code = AfxWinMain(&app, int(rest.size()), rest.data());
    if (checkConnections && app.ConnectionCheckStatus() != 1) {
      if (app.ConnectionCheckStatus() == 0) std::fprintf(stderr, "kinra3d: the start-up did not stand; no check ran\n");
      if (code == 0) code = 1;
    }
    if (!screenshot.empty() && app.ScreenshotStatus() != 1) {
      std::fprintf(stderr, "kinra3d: the screenshot %s was not written\n", screenshot.c_str());
      if (code == 0) code = 1;
    }
  }
  if (onDisplay) AppCloseDisplay();
  return code;
}
