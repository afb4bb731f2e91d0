// The substitution file: any bytes must be refused (so that the defaults are
// built again) or give lists whose every element can be read, edited and
// saved again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fontman/fmmlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fm_subst_fuzz_" + std::to_string(getpid()) + ".dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  if (FmmSubstFile* r = FmmSfRead(path.c_str())) {
    size_t total = 0;
    for (int i = 0; i < FmmSfSubstitutionCount(r); ++i) {
      const FmmSubstitution* s = FmmSfSubstitution(r, i);
      if (!s) std::abort();
      total += std::strlen(s->source) + std::strlen(s->target);
    }
    for (int i = 0; i < FmmSfAliasCount(r); ++i) {
      const FmmAlias* a = FmmSfAlias(r, i);
      if (!a) std::abort();
      total += std::strlen(a->first) + std::strlen(a->second);
    }
    if (std::strlen(r->settings.defaultFace) > 63 || total > 1024u * 256u) std::abort();
    FmmSubstitution e{};
    std::strcpy(e.source, " Fuzz Face ");
    std::strcpy(e.target, "Target");
    e.kind = 2;
    uint16_t detail = 0;
    FmmSfAddSubstitution(r, &e, &detail);
    if (FmmSfSubstitutionCount(r) > 0) FmmSfDeleteSubstitution(r, 0);
    FmmSfSave(r);
    FmmSfFree(r);
  }
  std::remove(path.c_str());
  return 0;
}
