// Halftone screen sets from any bytes, read as the print-manager ini file's
// "PSScreenSets" section and as a screen-set file: the set table, the
// resolution sections, every screen of the first sections applied to a
// list of plates.  Keys too long for their slot are skipped, every name
// stays terminated and within its length, no value count passes eight.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzzinput.h"
#include "platform/kernel/profile.h"
#include "printman/ui/seppage.h"

namespace {

struct Plates {
  int32_t count = 6, free = 0;
  PlateEntry plates[6] = {};
  PlateList* list() { return reinterpret_cast<PlateList*>(this); }
};

const std::string* gPath = nullptr;

std::string NameOf(const char* key, void*) {
  char name[kScreenSetNameMax + 1] = "";
  GetPrivateProfileStringA("PSScreenSets", key, "", name, sizeof name, gPath->c_str());
  if (!std::memchr(name, 0, sizeof name)) std::abort();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string& path = FuzzInputPath("screensets");
  if (!FuzzWriteInput(path, data, size)) return 0;
  gPath = &path;
  std::vector<char> keys(kScreenSetKeysBytes, '\0');
  GetPrivateProfileStringA("PSScreenSets", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), path.c_str());
  for (const ScreenSetEntry& e : ScrParseSetKeys(keys.data(), keys.size(), NameOf, nullptr)) {
    if (!std::memchr(e.file, 0, sizeof e.file) || !std::memchr(e.name, 0, sizeof e.name)) std::abort();
    if (std::strlen(e.file) > static_cast<size_t>(kScreenSetFileMax)) std::abort();
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> sections = ScrSectionNames(text);
  int pick = ScrPickSection(sections, 600);
  if (pick < -1 || pick >= static_cast<int>(sections.size())) std::abort();
  Plates plates;
  for (size_t s = 0; s < sections.size() && s < 4; ++s) {
    if (sections[s].size() >= static_cast<size_t>(kScreenLineMax)) std::abort();
    std::vector<char> names(kScreenKeysBytes, '\0');
    GetPrivateProfileStringA(sections[s].c_str(), nullptr, "", names.data(), static_cast<DWORD>(names.size()),
                             path.c_str());
    int screens = 0;
    for (size_t at = 0; at < names.size() && names[at] && screens < 16; ++screens) {
      size_t length = strnlen(names.data() + at, names.size() - at);
      std::string key(names.data() + at, length);
      at += length + 1;
      char value[kScreenLineMax + 1] = "";
      GetPrivateProfileStringA(sections[s].c_str(), key.c_str(), "", value, sizeof value, path.c_str());
      double values[8];
      ScrCurrentValues(plates.list(), values);
      int n = ScrParseScreenValue(value, values);
      if (n < 0 || n > 8) std::abort();
      ScrApplyValues(plates.list(), values);
      int angle = PlateListFindBadAngle(plates.list());
      int frequency = PlateListFindBadFrequency(plates.list());
      if (angle < -1 || angle >= 6 || frequency < -1 || frequency >= 6) std::abort();
    }
  }
  return 0;
}
