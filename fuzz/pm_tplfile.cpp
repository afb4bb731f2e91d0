// A print-style file from any bytes: its styles are enumerated and each
// name handed out is read back; names that are not in it are looked up
// too.  No read goes past the file, every name handed out is terminated and
// at most 18 characters long, and nothing is written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "printman/pmstylefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string& path = FuzzInputPath("tplfile");
  if (!FuzzWriteInput(path, data, size)) return 0;
  std::vector<std::string> names;
  int n = TplEnumFile(
      path.c_str(),
      [](void* user, const TplEnumRecord* r) {
        if (!std::memchr(r->name, 0, sizeof r->name) || std::strlen(r->name) > 18) std::abort();
        if (!std::memchr(r->title, 0, sizeof r->title)) std::abort();
        static_cast<std::vector<std::string>*>(user)->push_back(r->name);
      },
      &names);
  if (n != static_cast<int>(names.size())) std::abort();
  uint8_t record[kTplRecordSize];
  for (const std::string& name : names) TplReadStyle(path.c_str(), name.c_str(), record);
  TplReadStyle(path.c_str(), "", record);
  TplReadStyle(path.c_str(), "missing style", record);
  return 0;
}
