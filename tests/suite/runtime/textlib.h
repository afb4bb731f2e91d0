// Test helper: a resource library of chosen texts (and raw resources),
// written to a scratch folder, loaded, and made the resource instance while
// it lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "suite/runtime/reslib.h"
#include "tests/support/builtlib.h"

class TextLibrary {
 public:
  struct Raw {
    uint16_t type;
    uint16_t id;
    std::string bytes;
    std::string name;  // a named resource when not empty
  };

  TextLibrary(const std::vector<std::pair<uint16_t, std::string>>& texts, const std::vector<Raw>& raws = {})
      : lib_(Items(texts, raws), "texts.dll") {
    RtSetResourceInstance(lib_.module());
  }
  ~TextLibrary() { RtSetResourceInstance(nullptr); }
  HINSTANCE module() const { return lib_.module(); }

 private:
  static std::vector<resfile::Item> Items(const std::vector<std::pair<uint16_t, std::string>>& texts,
                                          const std::vector<Raw>& raws) {
    std::vector<resfile::Item> items;
    for (const auto& [id, text] : texts) items.push_back({6, id, 0, testsupport::ResBytes(text)});
    for (const Raw& r : raws) items.push_back({r.type, r.id, 0, testsupport::ResBytes(r.bytes), r.name});
    return items;
  }
  testsupport::BuiltLibrary lib_;
};
