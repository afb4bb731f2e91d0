// The filter manager's test fixture: a private configuration folder (which
// is also the filters folder) holding the list file and copies of the
// plug-ins, the resource library, and the probe plug-in's control block.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/fltmanager.h"
#include "platform/resource/codemodule.h"
#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

struct ProbeControl {
  int32_t mode;
  int32_t faultOp;
  int32_t calls[11];
  int32_t lastOp;
  int32_t (*hook)(int32_t op, FltRequest* r);
};

namespace flttest {

// The configuration folder of the whole test binary; set before anything
// reads the configuration.
const std::string& ConfigDir();
std::string InConfig(const std::string& name);
// A file of the filters folder (where the plug-ins are).
std::string InFilters(const std::string& name);
// Writes the list file.
void WriteList(const std::string& text);
// A list-file section of a probe filter.
std::string ProbeSection(const std::string& name, int32_t format, uint32_t flags, int32_t entry = 0,
                         const std::string& patterns = "*.PRB", const std::string& library = "probe.flt");
// The probe's control block (the plug-in as the manager loads it).
ProbeControl& Probe();
// Starts the manager with the flags (the list section is "Filters").
int32_t Start(uint32_t flags = 0x40E);
// A zero-filled request.
FltRequest NewRequest();
// True when ImageMagick's convert is on the path.
bool HaveConvert();
// Runs a shell command; its exit code.
int Run(const std::string& command);

class FltTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace flttest
