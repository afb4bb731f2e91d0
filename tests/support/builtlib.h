// Test helper: a resource library built from a list of resources into a
// scratch folder and loaded for the holder's life.  Fixtures decide which
// handle (the framework's resource handle, the resource instance) it
// becomes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "tests/support/testsupport.h"

namespace testsupport {

class BuiltLibrary {
 public:
  explicit BuiltLibrary(const std::vector<resfile::Item>& items, const std::string& name = "res.dll") {
    std::vector<uint8_t> image;
    std::string why;
    EXPECT_TRUE(resfile::Build(items, &image, &why)) << why;
    WriteFileBytes(dir_.file(name), std::string(image.begin(), image.end()));
    module_ = LoadLibraryA(dir_.file(name).c_str());
    EXPECT_NE(module_, nullptr);
  }
  ~BuiltLibrary() {
    if (module_) FreeLibrary(module_);
  }
  BuiltLibrary(const BuiltLibrary&) = delete;
  BuiltLibrary& operator=(const BuiltLibrary&) = delete;

  HINSTANCE module() const { return module_; }

 private:
  ScratchDir dir_;
  HINSTANCE module_ = nullptr;
};

// The bytes of a string or byte vector as a resource's contents.
template <class Bytes>
std::vector<uint8_t> ResBytes(const Bytes& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace testsupport
