// The PPD reader of the print-server printers (a queue's PPD comes from the
// server), then the printer settings made from what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/winspool/wspcups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  WspPpd ppd;
  if (!WspParsePpd(text, &ppd)) return 0;
  WspPpdIsPostScript(ppd);
  GdiPrinter printer;
  WspApplyPpd(ppd, &printer);
  // What the printer context allocates from it must stay bounded.
  if (printer.physicalWidth < 0 || printer.physicalHeight < 0 || printer.resolutions.size() > 100) __builtin_trap();
  WspStatusBits(3, text.substr(0, 200));
  WspDriverName(text.substr(0, 200));
  return 0;
}
