// The program's entry point: the application object run by the class
// library's main loop.
//
//     kinra3d [--screen WxH] [--screenshot FILE] [FILE]
//     kinra3d [--screen WxH] --play MOVIE
//     kinra3d --check-connections
//
// With DISPLAY set the windows are shown on X11; without it the window
// system stays headless.  --screen sets the headless screen's size
// (1024 x 768 otherwise); --screenshot writes the frame's pixels as PNG
// once no view is out of date, then closes the frame as the user would.
// --play shows the movie in the program's own player and plays it once; on
// a display its window stays on the last frame until closed, headless the
// program ends with the movie (the command the registry names for ".avi").  --check-connections
// runs the start-up with a new document, prints every call-table slot it
// left empty (app/shell/hookregistry.h), closes the frame and ends with 1
// when a slot is empty that neither app/shell/unconnected.txt nor
// pending.txt lists, or a listed one is filled.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/display.h"
#include "app/shell/player.h"
#include "app/shell/vexaapp.h"
#include "platform/user/winuser.h"

namespace {

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--screen WxH] [--screenshot FILE] [FILE]\n       %s [--screen WxH] --play MOVIE\n"
               "       %s --check-connections\n",
               program, program, program);
  return 2;
}

bool ParseSize(const char* text, int* w, int* h) {
  char x = 0;
  char rest = 0;
  return std::sscanf(text, "%d%c%d%c", w, &x, h, &rest) == 3 && (x == 'x' || x == 'X') && *w >= 64 && *h >= 64 &&
         *w <= 16384 && *h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  const char* play = nullptr;
  bool checkConnections = false;
  int width = 0, height = 0;
  // The program's own switches are taken out; the rest is the command line
  // the application object reads.
  std::vector<char*> rest;
  rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0) {
      if (++i >= argc) return Usage(argv[0]);
      screenshot = argv[i];
    } else if (std::strcmp(argv[i], "--play") == 0) {
      if (++i >= argc) return Usage(argv[0]);
      play = argv[i];
    } else if (std::strcmp(argv[i], "--check-connections") == 0) {
      checkConnections = true;
    } else if (std::strcmp(argv[i], "--screen") == 0) {
      if (++i >= argc || !ParseSize(argv[i], &width, &height)) return Usage(argv[0]);
    } else {
      rest.push_back(argv[i]);
    }
  }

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
