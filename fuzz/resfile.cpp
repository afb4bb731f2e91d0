// Fuzz target for the resource file loader: any bytes given as a resource
// file must be refused or loaded without fault, and every resource of a
// loaded file must be readable through the platform calls.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"

// Keeps the reads of resource bytes from being optimised away.
static volatile uint64_t sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The in-memory parser first.
  std::vector<resfile::Entry> entries;
  bool valid = resfile::Parse(data, size, &entries, nullptr);
  uint64_t sum = 0;
  for (const resfile::Entry& e : entries)
    for (uint32_t i = 0; i < e.size; ++i) sum += data[e.offset + i];

  // Then the loader through a file.
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-fuzz-resfile-" + std::to_string(getpid()) + ".dll";
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  HMODULE h = LoadLibraryA(path.c_str());
  if ((h != nullptr) != valid) std::abort();
  if (h) {
    char buf[64];
    for (const resfile::Entry& e : entries) {
      const bool named = (e.flags & resfile::kFlagNamed) != 0;
      if (e.type == 6 && !named) LoadStringA(h, e.id, buf, sizeof buf);
      // Number 0 cannot be asked for by MAKEINTRESOURCE (it is null); a
      // named resource is asked for by its name.
      if (e.type == 0 || (!named && e.id == 0)) continue;
      HRSRC r = FindResourceA(h, named ? e.name.c_str() : MAKEINTRESOURCEA(e.id), MAKEINTRESOURCEA(e.type));
      if (!r) std::abort();
      const uint8_t* p = (const uint8_t*)LockResource(LoadResource(h, r));
      DWORD n = SizeofResource(h, r);
      for (DWORD i = 0; i < n; ++i) sum += p[i];
    }
    FreeLibrary(h);
  }
  std::remove(path.c_str());
  sink = sum;
  return 0;
}
