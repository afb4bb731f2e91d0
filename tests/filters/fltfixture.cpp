/*
 * Builds a private configuration folder while static objects are initialised, and resets the
 * manager and the probe plug-in around each test. The environment variable is set before the first
 * configuration call, then the plug-ins are copied in. A test then writes its list file, calls
 * Start, and leaves shutdown to TearDown.
 */
#include "tests/filters/fltfixture.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "suite/runtime/config.h"

namespace flttest {

namespace {

std::string MakeConfigDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-flt-XXXXXX";
  std::string dir = base;
  if (!mkdtemp(dir.data())) return "/tmp";
  setenv("KINRA3D_CONFIG", dir.c_str(), 1);
  CfgEnsureDefaults();
#ifdef KINRA_JPEG_PLUGIN
  const char* jpeg = KINRA_JPEG_PLUGIN;
#else
  const char* jpeg = KINRA_BMP_PLUGIN;
#endif
#ifdef KINRA_PNG_PLUGIN
  const char* png = KINRA_PNG_PLUGIN;
#else
  const char* png = KINRA_BMP_PLUGIN;
#endif
  // Where the JPEG or PNG plug-in is not built, its place holds the BMP one, which is just copied
  // over itself. Each path must contain a '/'.
  for (const char* from : {KINRA_PROBE_PLUGIN, KINRA_BMP_PLUGIN, KINRA_TGA_PLUGIN, KINRA_META_PLUGIN, jpeg, png}) {
    std::string name = std::strrchr(from, '/') + 1;
    testsupport::WriteFileBytes(dir + "/filters/" + name, testsupport::ReadFileBytes(from));
  }
  return dir;
}

// Made at start-up, before any test reads the configuration.
const std::string gConfig = MakeConfigDir();

// Defined after gConfig, so it is destroyed first, while the folder's name still exists.
struct Cleanup {
  ~Cleanup() {
    // The fallback "/tmp" has 4 characters and so is not deleted.
    if (gConfig.size() > 5) {
      std::string command = "rm -rf '" + gConfig + "'";
      if (std::system(command.c_str())) {
      }
    }
  }
} gCleanup;

}  // namespace

const std::string& ConfigDir() { return gConfig; }
std::string InConfig(const std::string& name) { return gConfig + "/" + name; }
std::string InFilters(const std::string& name) { return gConfig + "/filters/" + name; }

void WriteList(const std::string& text) { testsupport::WriteFileBytes(InConfig("HALVOFLT.INI"), text); }

// The library argument is not written: the library is named on the list's FilterN line, after the
// section name.
std::string ProbeSection(const std::string& name, int32_t format, uint32_t flags, int32_t entry,
                         const std::string& patterns, const std::string& library) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer,
                "[%s]\nSignature=HALVOFILTER - A\nEntry=%d\nDescription=%s files\nText2=%s\nText3=x\nText4=x\n"
                "Text5=x\nPatterns=%s\nFormatId=0x%x\nFlags=0x%x\nFurther=0\nOptionCount=0\n",
                name.c_str(), entry, name.c_str(), name.c_str(), patterns.c_str(), (unsigned)format,
                (unsigned)flags);
  (void)library;
  return buffer;
}

ProbeControl& Probe() {
  // The test's own reference keeps the library (and its control block)
  // loaded while the manager loads and frees it; dropped at exit.
  static struct Holder {
    HMODULE lib;
    ~Holder() { FreeLibrary(lib); }
  } holder{LoadLibraryA(InFilters("probe.flt").c_str())};
  static ProbeControl* block = (ProbeControl*)GetProcAddress(holder.lib, "ProbeControlBlock");
  return *block;
}

int32_t Start(uint32_t flags) {
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = flags;
  s.listSection = "Filters";
  return FltStartup(&s);
}

FltRequest NewRequest() {
  FltRequest r;
  std::memset(&r, 0, sizeof r);
  r.size = sizeof r;
  return r;
}

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

int Run(const std::string& command) { return std::system(command.c_str()); }

void FltTest::SetUp() {
  static HMODULE resources = LoadLibraryA(testsupport::ResourceFile());
  // Set again for each test, since a test may have replaced the instance.
  RtSetResourceInstance(resources);
  std::memset(&Probe(), 0, sizeof(ProbeControl));
}

void FltTest::TearDown() {
  // The manager stops while the probe's mode and hook are still as the test left them; only then
  // are they cleared.
  FltShutdown();
  std::memset(&Probe(), 0, sizeof(ProbeControl));
}

}  // namespace flttest
