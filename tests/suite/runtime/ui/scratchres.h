// Test helper: a resource library made the resource instance while it lives,
// either the build's compiled library or one compiled here from dialog
// sources and bitmap files.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"
#include "tools/rescomp/compiler.h"

class ScratchResources {
 public:
  // The build's resource library.
  ScratchResources() { Load(testsupport::ResourceFile()); }
  // A library of the dialog source, the bitmap manifest and the files it
  // names (empty texts are left out).
  ScratchResources(const std::string& dialogs, const std::string& bitmapManifest = "",
                   const std::map<std::string, std::string>& files = {}) {
    rescomp::Compiler c;
    c.SetFileReader([&files](const std::string& path, std::string* bytes) {
      auto it = files.find(path);
      if (it == files.end()) return false;
      *bytes = it->second;
      return true;
    });
    // A text keeps the library from being empty.
    c.AddStrings("strings.txt", "1 \"scratch\"\n");
    if (!dialogs.empty()) c.AddBlocks(rescomp::BlockKind::Dialogs, "dialogs.txt", dialogs);
    if (!bitmapManifest.empty()) c.AddManifest(rescomp::FileKind::Bitmaps, "manifest.txt", bitmapManifest);
    std::vector<uint8_t> image;
    EXPECT_FALSE(c.Failed()) << (c.Errors().empty() ? "" : c.Errors()[0]);
    EXPECT_TRUE(c.Build(&image));
    std::string path = dir_.file("scratch.dll");
    testsupport::WriteFileBytes(path, std::string(image.begin(), image.end()));
    Load(path.c_str());
  }
  ~ScratchResources() {
    if (RtResourceInstance() == module_) RtSetResourceInstance(nullptr);
    if (module_) FreeLibrary(module_);
  }
  ScratchResources(const ScratchResources&) = delete;
  ScratchResources& operator=(const ScratchResources&) = delete;

  HINSTANCE module() const { return module_; }

 private:
  void Load(const char* path) {
    module_ = LoadLibraryA(path);
    EXPECT_NE(module_, nullptr) << path;
    RtSetResourceInstance(module_);
  }

  testsupport::ScratchDir dir_;
  HINSTANCE module_ = nullptr;
};
