// The metafile plug-in plays through host slots 7 and 9 into the request's
// device; without a player the import fails with 24860.
#include <gtest/gtest.h>

#include <string>

#include "filters/fltmanager.h"
#include "tests/filters/fltfixture.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxhandle.h"

using namespace flttest;

namespace {

std::string Section(const char* name, int32_t entry, int32_t format, const char* patterns) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer,
                "[%s]\nSignature=HALVOFILTER - A\nEntry=%d\nDescription=%s files\nText2=%s\nText3=x\nText4=x\n"
                "Text5=x\nPatterns=%s\nFormatId=0x%x\nFlags=0x9000\nFurther=0\nOptionCount=0\n",
                name, entry, name, name, patterns, (unsigned)format);
  return buffer;
}

struct Played {
  void* device = nullptr;
  std::string file;
  const void* stream = nullptr;
  int calls = 0;
} gPlayed;

int32_t PlayFile(void* device, const char* file, const void*) {
  ++gPlayed.calls;
  gPlayed.device = device;
  gPlayed.file = file ? file : "";
  return 1;
}
int32_t PlayStream(void* device, void* stream, const void*) {
  ++gPlayed.calls;
  gPlayed.device = device;
  gPlayed.stream = stream;
  return 1;
}

class FltMetaTest : public FltTest {
 protected:
  void SetUp() override {
    FltTest::SetUp();
    WriteList("[Filters]\nFilter1=WMF,meta.flt\nFilter2=EMF,meta.flt\nFilter3=TMF,meta.flt\n" +
              Section("WMF", 0, 0x50E, "*.WMF") + Section("EMF", 1, 0x514, "*.EMF") + Section("TMF", 2, 0x50F, "*.TMF"));
    ASSERT_EQ(Start(0x404), 1);
    device_ = UdxCreateDevice(12, &table_);
    ASSERT_NE(device_, nullptr);
    gPlayed = Played{};
  }
  void TearDown() override {
    gFltServiceHooks = FltServiceHooks{};
    UdxDestroyDevice(device_);
    FltTest::TearDown();
  }
  int32_t ImportFile(const std::string& name, const std::string& bytes, int32_t* error) {
    std::string path = InConfig(name);
    testsupport::WriteFileBytes(path, bytes);
    FltRequest r = NewRequest();
    r.fileName = path.c_str();
    r.flags = 0x4010088;
    r.device = device_;
    int32_t result = FltImport(&r);
    *error = r.error;
    FltEndImport(&r);
    std::free(r.errorText);
    return result;
  }
  UdxCallbackTable table_ = {};
  UdxDeviceHandle* device_ = nullptr;
};

std::string Wmf() { return std::string("\xD7\xCD\xC6\x9A", 4) + std::string(60, '\0'); }
std::string Emf() { return std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF" + std::string(20, '\0'); }
std::string Tmf() { return "@HalvoMF" + std::string(20, '\0'); }

TEST_F(FltMetaTest, WithoutPlayersTheImportFailsWithUnavailable) {
  int32_t error = 0;
  for (auto& f : {std::make_pair("a.wmf", Wmf()), std::make_pair("b.emf", Emf()), std::make_pair("c.tmf", Tmf())}) {
    EXPECT_EQ(ImportFile(f.first, f.second, &error), 0) << f.first;
    EXPECT_EQ(error, FLT_ERR_UNAVAILABLE) << f.first;
  }
}

TEST_F(FltMetaTest, PlayersReceiveTheRequestsDevice) {
  gFltServiceHooks.metaPlayFile = PlayFile;
  gFltServiceHooks.bmfPlay = PlayStream;
  int32_t error = 0;
  EXPECT_EQ(ImportFile("a.wmf", Wmf(), &error), 1);
  EXPECT_EQ(gPlayed.device, device_);
  EXPECT_EQ(gPlayed.file, InConfig("a.wmf"));
  EXPECT_EQ(ImportFile("b.emf", Emf(), &error), 1);
  EXPECT_EQ(ImportFile("c.tmf", Tmf(), &error), 1);
  EXPECT_NE(gPlayed.stream, nullptr);  // the mapped source
  EXPECT_EQ(gPlayed.calls, 3);
}

}  // namespace
