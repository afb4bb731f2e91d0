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
#include "tests/support/testsupport.h"

class TextLibrary {
 public:
  struct Raw {
    uint16_t type;
    uint16_t id;
    std::string bytes;
  };

  TextLibrary(const std::vector<std::pair<uint16_t, std::string>>& texts, const std::vector<Raw>& raws = {}) {
    std::vector<resfile::Item> items;
    for (const auto& [id, text] : texts) items.push_back({6, id, 0, std::vector<uint8_t>(text.begin(), text.end())});
    for (const Raw& r : raws) items.push_back({r.type, r.id, 0, std::vector<uint8_t>(r.bytes.begin(), r.bytes.end())});
    std::vector<uint8_t> image;
    std::string why;
    EXPECT_TRUE(resfile::Build(items, &image, &why)) << why;
    path_ = dir_.file("texts.dll");
    testsupport::WriteFileBytes(path_, std::string(image.begin(), image.end()));
    module_ = LoadLibraryA(path_.c_str());
    EXPECT_NE(module_, nullptr);
    RtSetResourceInstance(module_);
  }
  ~TextLibrary() {
    RtSetResourceInstance(nullptr);
    if (module_) FreeLibrary(module_);
  }
  HINSTANCE module() const { return module_; }

 private:
  testsupport::ScratchDir dir_;
  std::string path_;
  HINSTANCE module_ = nullptr;
};
