// Ini profile text: any bytes must parse, write back unchanged, and take
// edits that read back as written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  kernel::IniText text(bytes);
  if (text.Serialise() != bytes) std::abort();

  std::string value;
  for (const std::string& section : text.SectionNames()) {
    for (const std::string& key : text.KeyNames(section))
      if (!text.Find(section, key, &value)) std::abort();
    text.SectionLines(section);
  }

  // An edit of the first section (or a new one) reads back after a reparse.
  std::vector<std::string> sections = text.SectionNames();
  std::string section = sections.empty() ? std::string("fuzz") : sections.front();
  text.Set(section, "fuzzkey", "fuzz value");
  kernel::IniText again(text.Serialise());
  if (!again.Find(section, "FUZZKEY", &value) || value != "fuzz value") std::abort();
  again.DeleteKey(section, "fuzzkey");
  if (again.Find(section, "fuzzkey", &value)) std::abort();
  again.ReplaceSection(section, {"a=1", "b=2"});
  kernel::IniText third(again.Serialise());
  if (!third.Find(section, "b", &value) || value != "2") std::abort();
  third.DeleteSection(section);
  kernel::IniText(third.Serialise()).SectionNames();
  return 0;
}
