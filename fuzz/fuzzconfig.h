// A configuration folder of the fuzz process's own, so that the settings,
// the registry and the files a reader writes stay out of the user's: made
// under TMPDIR (or /tmp), named by KINRA3D_CONFIG (and by TMPDIR as well when
// asked, so temporary files land in it too), the registry and the settings
// read afresh from it and the default settings written; removed with
// everything in it when the object goes.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "suite/runtime/config.h"

struct FuzzConfigFolder {
  std::string dir;
  explicit FuzzConfigFolder(const char* tag, bool alsoTemporary = false) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-" + tag + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    if (alsoTemporary) setenv("TMPDIR", dir.c_str(), 1);
    setenv("KINRA3D_CONFIG", dir.c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    CfgEnsureDefaults();
  }
  ~FuzzConfigFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  FuzzConfigFolder(const FuzzConfigFolder&) = delete;
  FuzzConfigFolder& operator=(const FuzzConfigFolder&) = delete;
};
