// Files written by other programs play through MetaPlayFile into a raster
// device, and the pictures agree with the outside readers' pictures of the
// same files.
#if __has_include("players/metaplay.h")

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "fontman/fontman.h"
#include "platform/registry/registry.h"
#include "players/metaplay.h"
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"
#include "refpicture.h"
#include "reffixtures.h"
#include "suite/runtime/config.h"
#include "suite/runtime/tmpfile.h"
#include "tests/support/testsupport.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

using refpicture::Picture;
using namespace reffixtures;

// Ten design units a pixel; the logical rectangle of the raster device and
// the target of the playback are the same page.
constexpr int kUnit = 10;

class PlayerPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    folder_ = FixtureFolder(&why);
    if (folder_.empty()) GTEST_SKIP() << why;
    // The font manager reads its configuration from the test's own folder.
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(FmStartup());
    // Placeable files play through a temporary copy.
    ASSERT_TRUE(TmpInit());
    UdxStartup();
  }
  void TearDown() override {
    if (folder_.empty()) return;
    UdxShutdown();
    TmpExit();
    while (FmIsRunning()) FmShutdown();
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
    RegistryReloadForTests();
  }

  // The header's bounds of an EMF file (left, top, right, bottom), or none
  // for a WMF.
  static bool EmfBounds(const std::string& path, int32_t bounds[4]) {
    std::ifstream in(path, std::ios::binary);
    char header[24] = {};
    if (!in.read(header, sizeof header)) return false;
    uint32_t type = 0;
    std::memcpy(&type, header, 4);
    if (type != 1) return false;
    std::memcpy(bounds, header + 8, 16);
    return true;
  }

  // The player's picture of a fixture, the target being the raster's page.
  static Picture Played(const std::string& path, int32_t* result) {
    UdxRasterParams p{};
    p.create = 1;
    p.kind = 4;
    p.width = kWidth;
    p.height = kHeight;
    p.xResolution = p.yResolution = 96;
    p.right = kWidth * kUnit - 1;
    p.top = kHeight * kUnit - 1;
    p.fountainSteps = 64;
    UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    Picture picture;
    if (!device) return picture;
    const RECT target{0, p.top, p.right, 0};
    *result = MetaPlayFile(device, path.c_str(), &target, 0);
    UdxDestroyDevice(device);
    if (!p.bitmap) return picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.rgb.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        ColourRecord c{};
        RasterReadPixel(&c, p.bitmap, x, kHeight - 1 - y);  // the bitmap's rows run bottom first
        picture.rgb[size_t(y) * kWidth + size_t(x)] = uint32_t(c.c[2]) << 16 | uint32_t(c.c[1]) << 8 | c.c[0];
      }
    RasterFreeBitmap(p.bitmap);
    return picture;
  }

  static std::vector<Family> Families(const SceneInfo& scene) {
    std::vector<Family> f{kWmf, kPlaceable, kEmf};
    if (scene.gdi) f.push_back(kGdiEmf);
    return f;
  }

  testsupport::ScratchDir home_;
  static std::string folder_;
};
std::string PlayerPictures::folder_;

// Faults of the players these pictures show, kept here until they are
// mended: such a fixture is played and compared, its disagreement is
// printed, and a fixture that agrees again fails until it leaves the list.
struct KnownFault {
  const char* fixture;
  const char* fault;
};
// None at present.
const std::vector<KnownFault> kKnownFaults = {};
const char* KnownFaultOf(const std::string& name) {
  for (const KnownFault& k : kKnownFaults)
    if (name == k.fixture) return k.fault;
  return nullptr;
}

TEST_F(PlayerPictures, AgreeWithTheOutsideReaders) {
  for (const SceneInfo& scene : Scenes())
    for (Family family : Families(scene)) {
      const std::string fixture = folder_ + "/" + FixtureName(family, scene);
      SCOPED_TRACE(fixture);
      Picture reference = ReferencePicture(fixture);
      ASSERT_FALSE(reference.rgb.empty()) << "the reader failed, see " << fixture << ".png.log";
      // The EMF player and the reader both show the header's bounds box
      // from its corner over the whole picture: for bounds that do not start
      // at (0, 0) or are not the page (the GDI-like writer pads them) the
      // scene's places, page units of a 400 x 300 box, move by the corner and
      // shrink by the bounds' factor.
      double fx = 1, fy = 1, ox = 0, oy = 0;
      int32_t b[4];
      if (EmfBounds(fixture, b) && b[2] > b[0] && b[3] > b[1]) {
        fx = double(kWidth - 1) / (b[2] - b[0]);
        fy = double(kHeight - 1) / (b[3] - b[1]);
        ox = b[0];
        oy = b[1];
      }
      auto X = [&](int x) { return int(std::lround((x - ox) * fx)); };
      auto Y = [&](int y) { return int(std::lround((y - oy) * fy)); };
      refpicture::CompareOptions options = OptionsFor(family, scene);
      for (refpicture::Region& region : options.regions)
        region.box = {X(region.box.left), Y(region.box.top), X(region.box.right), Y(region.box.bottom)};
      int32_t result = -1;
      const Picture played = Played(fixture, &result);
      ASSERT_FALSE(played.rgb.empty());
      refpicture::SavePng(played, fixture + ".played.png");
      const auto r = refpicture::Compare(reference, played, options);
      if (!r.same)
        refpicture::SavePng(refpicture::CoverageDifference(reference, played, options),
                            fixture + ".difference.png");
      // The player also draws what the WMF reader leaves out.
      std::string samples;
      for (const Sample& s : scene.samples) {
        const uint32_t got = played.At(X(s.x), Y(s.y));
        if (refpicture::ColourDistance(got, s.rgb) > 40) {
          char line[96];
          std::snprintf(line, sizeof line, "at (%d,%d): %06x for %06x; ", s.x, s.y, got, s.rgb);
          samples += line;
        }
      }
      const bool agrees = result == 0 && r.same && samples.empty();
      if (const char* fault = KnownFaultOf(FixtureName(family, scene))) {
        EXPECT_FALSE(agrees) << "plays right now: take it off the known faults (" << fault << ")";
        if (!agrees)
          std::printf("known fault, %s: %s (result %d; %s%s)\n", fixture.c_str(), fault, result, r.why.c_str(),
                      samples.c_str());
        continue;
      }
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(r.same) << r.why << " (pictures: " << fixture << ".png, " << fixture << ".played.png)";
      EXPECT_TRUE(samples.empty()) << samples;
    }
}

}  // namespace

#endif
