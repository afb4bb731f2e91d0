// Set-up shared by the PostScript benchmarks: a private configuration
// folder with the resource library and the procedure set in place, and a
// composite letter-size job that writes to an open file.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/mmio/mmio.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "printman/printjob.h"
#include "psengine/psframe.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

// Points the configuration at /tmp/kinra-bench-<tag>-<pid> and loads the
// resource library and the procedure set; the folder's name is returned.
// Runs once per process.
inline const std::string& PsBenchSetup(const char* tag) {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = std::string("/tmp/kinra-bench-") + tag + "-" + std::to_string(getpid());
  setenv("KINRA3D_CONFIG", dir.c_str(), 1);
  RegistryReloadForTests();
  CfgResetForTests();
  CfgEnsureDefaults();
  RtSetResourceInstance(LoadLibraryA(KINRA_RESOURCE_FILE));
  char data[260];
  CfgGetDataDir(data, sizeof data);
  std::string copy = std::string("cp ") + KINRA_SOURCE_DIR "/resources/postscript/halvops.pro " + data;
  if (std::system(copy.c_str()) != 0) std::fprintf(stderr, "no procedure set\n");
  return dir;
}

// A job of one letter-size page to the print-file route, writing to file,
// with its engine made; the caller locks the document lists when it needs
// them and destroys the job.
inline PrintJob* PsBenchNewJob(HMMIO file) {
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  PrintJobInit(job);
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
  job->output = file;
  job->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
  job->pageBounds = job->pageRect;
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  return job;
}
