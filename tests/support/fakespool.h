// A print server of the test's own behind the printer list's spooled
// printers (GdiSetSpoolHooks): the pages of its jobs kept as images, a page
// that can be made to fail, and the ends and aborts counted.  Header only;
// one server per test binary.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/winspool.h"

namespace testsupport {

struct FakeSpool {
  std::vector<GdiPageImage> pages;  // every page sent, in order
  int failAt = 0;                   // the page (from 1, counted over all jobs) whose sending fails; 0: none
  int started = 0, ended = 0, aborted = 0;
  std::string title;                // the last job's title
  GdiJobSettings job;               // the last job's settings

  // The server, emptied.
  static FakeSpool& Reset() {
    Current() = FakeSpool{};
    return Current();
  }
  static FakeSpool& Current() {
    static FakeSpool spool;
    return spool;
  }
  // Its calls: no list of its own (the one set by GdiSetPrinters stands).
  static const GdiSpoolHooks* Hooks() {
    static int token = 0;
    static const GdiSpoolHooks hooks = {
        nullptr,
        nullptr,
        [](const GdiJobSettings& job, int* number) -> void* {
          Current().title = job.title;
          Current().job = job;
          *number = ++Current().started;
          return &token;
        },
        [](void*, const char*, size_t) { return true; },
        [](void*, const GdiPageImage& page) {
          Current().pages.push_back(page);
          return int(Current().pages.size()) != Current().failAt;
        },
        [](void*) {
          ++Current().ended;
          return true;
        },
        [](void*) { ++Current().aborted; },
    };
    return &hooks;
  }
};

// A colour printer of the list (300 dots per inch, Letter, 75 pixels
// unprintable at each edge) whose documents go to the fake server.
inline GdiPrinter SpooledColourPrinter(const std::string& name) {
  GdiPrinter p;
  p.name = name;
  p.port = "LPT1:";
  p.driverName = "RASTER";
  p.colors = 16777216;
  p.spooled = true;
  return p;
}

// A pixel of a page image at (x, y) of its printable area (75 pixels in).
inline COLORREF PrintablePixel(const GdiPageImage& page, int x, int y) {
  const unsigned char* p = &page.rgb[(size_t(y + 75) * page.width + x + 75) * 3];
  return RGB(p[0], p[1], p[2]);
}

}  // namespace testsupport
