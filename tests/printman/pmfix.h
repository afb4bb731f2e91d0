// The start the print-manager and PostScript-engine tests share: a
// configuration folder of the test's own with the suite's defaults, the
// resource library as the runtime's resources, handle memory started, no
// printers, and helpers to describe printers and to read back what a job
// wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <memory>

#include "platform/base/winbase.h"
#include "platform/gdi/winspool.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "platform/kernel/profile.h"
#include "platform/mmio/mmio.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "printman/pmini.h"
#include "printman/printjob.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

// Colours as the tests use them.
inline ColourRecord Cmyk(int c, int m, int y, int k) {
  ColourRecord r{};
  r.model = CLR_MODEL_CMYK;
  r.paletteType = PAL_TYPE_CUSTOM;
  r.c[0] = static_cast<uint8_t>(c);
  r.c[1] = static_cast<uint8_t>(m);
  r.c[2] = static_cast<uint8_t>(y);
  r.c[3] = static_cast<uint8_t>(k);
  return r;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    PmResetIniPath();
    HeadlessClearMessageBoxes();
    GdiSetPrinters({});
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    HmInit();
  }
  void TearDown() override {
    HmExit();
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    CfgResetForTests();
    PmResetIniPath();
  }

  std::string ConfigFile(const std::string& name) const { return config_.file(name); }
  std::string PrnIni() const { return PmGetIniPath(); }

  // Adds a printer to the printer table (printers.ini) with its lines of
  // "Key=value", and makes it the default printer when asked.
  void AddPrinter(const std::string& name, const std::string& keys, bool isDefault = true) {
    std::string file = ConfigFile("printers.ini");
    int n = 1;
    char value[256];
    while (GetPrivateProfileStringA("Printers", std::to_string(n).c_str(), "", value, sizeof value, file.c_str()))
      ++n;
    WritePrivateProfileStringA("Printers", std::to_string(n).c_str(), name.c_str(), file.c_str());
    std::string driver = "PSCRIPT", port = "LPT1:";
    size_t at = 0;
    while (at < keys.size()) {
      size_t end = keys.find(';', at);
      std::string pair = keys.substr(at, end == std::string::npos ? std::string::npos : end - at);
      size_t eq = pair.find('=');
      if (eq != std::string::npos) {
        std::string k = pair.substr(0, eq), v = pair.substr(eq + 1);
        WritePrivateProfileStringA(name.c_str(), k.c_str(), v.c_str(), file.c_str());
        if (k == "Driver") driver = v;
        if (k == "Port") port = v;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
    WritePrivateProfileStringA(name.c_str(), "Driver", driver.c_str(), file.c_str());
    WritePrivateProfileStringA(name.c_str(), "Port", port.c_str(), file.c_str());
    WriteProfileStringA("Devices", name.c_str(), (driver + "," + port).c_str());
    if (isDefault) WriteProfileStringA("Windows", "device", (name + "," + driver + "," + port).c_str());
  }

  testsupport::ScratchDir config_;
  HINSTANCE library_ = nullptr;
};

// A print file opened for writing through multimedia I/O, read back whole.
class PrintFile {
 public:
  explicit PrintFile(const std::string& path) : path_(path) {
    file_ = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  }
  ~PrintFile() { Close(); }
  HMMIO handle() const { return file_; }
  void Close() {
    if (file_) mmioClose(file_, 0);
    file_ = nullptr;
  }
  std::string Text() {
    Close();
    return testsupport::ReadFileBytes(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  HMMIO file_ = nullptr;
};
