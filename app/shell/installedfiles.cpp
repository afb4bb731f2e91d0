// Where the running program found the files it ships: part of the report
// of --check-connections, so that a packager (and the install test) sees
// that an installed program reaches its manual, palettes and plug-ins.
#include <cstdio>
#include <string>

#include "app/shell/hookregistry.h"
#include "color/clrdata.h"
#include "filters/fltapi.h"
#include "filters/fltmanager.h"
#include "platform/user/helpview.h"

void AppReportShippedFiles(FILE* out) {
  if (!out) return;
  const std::string help = UserHelpFolder();
  std::fprintf(out, "help\t%s\n", help.empty() ? "NOT FOUND" : help.c_str());
  char palettes[1024] = "";
  ClrShippedDataFolder(palettes, sizeof palettes);
  std::fprintf(out, "palettes\t%s\n", palettes[0] ? palettes : "NOT FOUND");
  const std::string shipped = FltShippedFolder();
  std::fprintf(out, "plug-ins\t%s\n", shipped.empty() ? "NOT FOUND" : shipped.c_str());
  for (int32_t list = 0; list < 2; ++list)
    for (int32_t i = 0; i < FltRecordCount(list); ++i)
      if (const FltFilterRecord* r = FltRecordAt(list, i); r && r->library)
        std::fprintf(out, "plug-in\t%s\n", r->library);
}
