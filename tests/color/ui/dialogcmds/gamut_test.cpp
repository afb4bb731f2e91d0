// The colour dialog's out-of-gamut split with a printer whose gamut check
// and mapping come from the colour-management kit: a light colour lies
// outside (the gamut link gives lightness above the limit), so the new
// colour's swatch ends just below the top of the in-gamut swatch, which
// shows the mapped colour with the replace button.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>

#include "color/clrcms.h"
#include "platform/kernel/profile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char(v >> (8 * i)));
}

// A device link from sRGB to grey (the gamut test) or to an RGB space with
// a linear tone curve (the mapping, which changes light colours).
std::string Link(bool grey) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
  cmsHPROFILE out;
  if (grey) {
    out = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  } else {
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    out = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
  }
  cmsFreeToneCurve(curve);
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

class GamutTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    ASSERT_TRUE(ClrCmsFirstStartSetup());
    char folder[MAX_PATH], ini[MAX_PATH];
    ASSERT_TRUE(ClrCmsGetFolder(folder, sizeof folder));
    CfgGetAppIniPath(ini, sizeof ini);
    // The description (management on, all three devices ready), the gamut
    // test and the gamut mapping.
    std::string description(120, '\0');
    description[84] = 1;
    std::string body = RtLoadString(14801);
    // The mappings of both slot groups, plain and active.
    const std::string darker = Link(false);
    for (auto [id, bytes] : {std::pair<UINT, std::string>{14800, description}, {14833, Link(true)}, {14821, darker},
                             {14820, darker}, {14831, darker}, {14832, darker}}) {
      body += RtLoadString(id);
      Put32(&body, uint32_t(bytes.size()));
      body += bytes;
      if (bytes.size() & 1) body.push_back(0);
    }
    std::string file = "RIFF";
    Put32(&file, uint32_t(body.size()));
    testsupport::WriteFileBytes(std::string(folder) + "current.ccp", file + body);
    WritePrivateProfileStringA(RtLoadString(14435), RtLoadString(14625), "current.ccp", ini);
    ClrCmsResetStatuses();
  }
  void TearDown() override {
    ClrCmsResetStatuses();
    DialogTest::TearDown();
  }
};

TEST_F(GamutTest, ALightColourIsOutOfGamutAndTheSwatchesSplit) {
  ColourRecord light = RgbRec(250, 250, 250);
  ColourRecord mapped{};
  ASSERT_TRUE(CDGMapIntoGamut(Ui(), &light, &mapped));
  EXPECT_FALSE(ClrEqual(&mapped, &light));
  bool gamut = false, button = false;
  RECT old{}, fresh{}, below{};
  ColourRecord replaced{};
  Edit(&light, {[&] {
                  HWND d = Dialog();
                  CDGDrawSwatch(d, Ui(), Ui()->displayRecord, State()->working, CDG_NEW);
                  gamut = IsWindowVisible(GetDlgItem(d, CDG_GAMUT)) != 0;
                  button = IsWindowVisible(GetDlgItem(d, CDG_TOGAMUT)) != 0;
                  RtGetDlgItemRect(d, CDG_OLD, &old);
                  RtGetDlgItemRect(d, CDG_NEW, &fresh);
                  RtGetDlgItemRect(d, CDG_GAMUT, &below);
                  Command(CDG_TOGAMUT, BN_CLICKED);
                },
                [&] { replaced = *State()->working; },
                [] { Command(IDCANCEL); }});
  EXPECT_TRUE(gamut);
  EXPECT_TRUE(button);
  EXPECT_EQ(fresh.top, old.bottom - 2);
  EXPECT_EQ(fresh.bottom, below.top + 1);
  EXPECT_TRUE(ClrEqual(&replaced, &mapped));

  // A CMYK colour is never checked.
  ColourRecord cmyk = Rec(CLR_MODEL_CMYK, 0, 0, 0, 0);
  Edit(&cmyk, {[&] {
                 CDGDrawSwatch(Dialog(), Ui(), Ui()->displayRecord, State()->working, CDG_NEW);
                 gamut = IsWindowVisible(GetDlgItem(Dialog(), CDG_GAMUT)) != 0;
               },
               [] { Command(IDCANCEL); }});
  EXPECT_FALSE(gamut);
}

}  // namespace
}  // namespace clruitest
