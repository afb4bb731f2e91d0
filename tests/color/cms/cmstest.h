// Test helpers of colour management: the first-start folder, colour-profile
// files built from chunks, and device links made with Little CMS itself.
#pragma once

#include <lcms2.h>

#include <string>
#include <vector>

#include "color/clrcms.h"
#include "platform/kernel/profile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/colourtest.h"

class CmsTest : public ColourTest {
 protected:
  void SetUp() override {
    ColourTest::SetUp();
    ASSERT_TRUE(ClrCmsFirstStartSetup());
    char folder[MAX_PATH];
    ASSERT_TRUE(ClrCmsGetFolder(folder, sizeof folder));
    folder_ = folder;
    char ini[MAX_PATH];
    CfgGetAppIniPath(ini, sizeof ini);
    ini_ = ini;
  }
  void TearDown() override {
    ClrCmsSetVariantOverride(0);
    ClrCmsResetStatuses();
    ColourTest::TearDown();
  }

  void SetIni(UINT section, UINT key, const std::string& value) {
    WritePrivateProfileStringA(RtLoadString(section), RtLoadString(key), value.c_str(), ini_.c_str());
  }

  // A colour-profile file of the chunks (id text, bytes) made current.
  void UseProfileFile(const std::vector<std::pair<UINT, std::string>>& chunks) {
    std::string body = RtLoadString(14801);
    for (const auto& [id, bytes] : chunks) {
      body += RtLoadString(id);
      Put32(&body, (uint32_t)bytes.size());
      body += bytes;
      if (bytes.size() & 1) body.push_back(0);
    }
    std::string file = "RIFF";
    Put32(&file, (uint32_t)body.size());
    testsupport::WriteFileBytes(folder_ + "current.ccp", file + body);
    SetIni(14435, 14625, "current.ccp");
    ClrCmsResetStatuses();
  }

  // The 120-byte description: management mode and the three statuses.
  static std::string Description(int mode, int input, int monitor, int printer, const std::string& first = "Desk",
                                 const std::string& second = "Setup") {
    std::string d(120, '\0');
    d.replace(4, std::min<size_t>(first.size(), 40), first.substr(0, 40));
    d.replace(44, std::min<size_t>(second.size(), 40), second.substr(0, 40));
    for (int i = 0; i < 4; ++i) d[84 + i] = (char)((uint32_t)mode >> (8 * i));
    d[88] = (char)input, d[89] = (char)monitor, d[90] = (char)printer;
    return d;
  }

  // Device links: RGB to RGB unchanged, and RGB to a grey byte (lightness).
  static std::string IdentityLink() { return Link(false); }
  static std::string GreyLink() { return Link(true); }

  static void Put32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back((char)(v >> (8 * i)));
  }

  const std::string& folder() const { return folder_; }

 private:
  static std::string Link(bool grey) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE out = grey ? cmsCreateGrayProfile(cmsD50_xyY(), linear) : cmsCreate_sRGBProfile();
    cmsFreeToneCurve(linear);
    cmsHTRANSFORM t =
        cmsCreateTransform(srgb, TYPE_RGB_16, out, grey ? TYPE_GRAY_16 : TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(link, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(link, bytes.data(), &size);
    cmsCloseProfile(link);
    cmsDeleteTransform(t);
    cmsCloseProfile(out);
    cmsCloseProfile(srgb);
    return bytes;
  }

  std::string folder_, ini_;
};

// A transform set for the length of a test.
struct ScopedSet {
  ClrTransformSet* set = ClrTransformSetCreate();
  ~ScopedSet() {
    if (set) ClrTransformSetRelease(set);
  }
};
