// The start the print manager's fuzz targets share: a configuration folder
// of the process's own (removed at exit), so halvoprn.ini is a file of the
// target's, and the resource texts answered by the target's own table.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz/fuzzconfig.h"
#include "printman/pmini.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rthooks.h"

struct PmFuzzIniSetup {
  FuzzConfigFolder folder;
  const std::string& dir = folder.dir;
  PmFuzzIniSetup(const char* tag, LPCSTR (*text)(UINT)) : folder(tag) {
    PmResetIniPath();
    if (!*PmGetIniPath()) std::abort();
    RtHooks hooks = RtGetHooks();
    hooks.loadString = text;
    RtSetHooks(&hooks);
  }
};
