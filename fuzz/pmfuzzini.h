// The start the print manager's fuzz targets share: a configuration folder
// of the process's own (removed at exit), so halvoprn.ini is a file of the
// target's, and the resource texts answered by the target's own table.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "printman/pmini.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rthooks.h"

struct PmFuzzIniSetup {
  std::string dir;
  PmFuzzIniSetup(const char* tag, LPCSTR (*text)(UINT)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-" + tag + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    setenv("KINRA3D_CONFIG", dir.c_str(), 1);
    CfgResetForTests();
    CfgEnsureDefaults();
    PmResetIniPath();
    if (!*PmGetIniPath()) std::abort();
    RtHooks hooks = RtGetHooks();
    hooks.loadString = text;
    RtSetHooks(&hooks);
  }
  ~PmFuzzIniSetup() {
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str())) {
    }
  }
};
