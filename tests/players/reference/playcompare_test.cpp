// Files written by other programs play through MetaPlayFile into a raster
// device, and the pictures agree with the outside readers' pictures of the
// same files.
#if __has_include("players/metaplay.h")

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "color/clrmodel.h"
#include "fontman/fontman.h"
#include "platform/registry/registry.h"
#include "players/metaplay.h"
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"
#include "refpicture.h"
#include "reffixtures.h"
#include "suite/runtime/config.h"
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
  static void SetUpTestSuite() {
    std::string missing;
    if (!ToolsPresent(&missing)) {
      skip_ = "not installed: " + missing + " (scripts/setup)";
      return;
    }
    folder_ = "mfplayed";
    std::system(("rm -rf " + folder_).c_str());
    mkdir(folder_.c_str(), 0755);
    written_ = WriteFixtures(WriterPath(), folder_) == 0;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(written_) << "the fixture writer failed, see " << folder_ << "/writer.log";
    // The font manager reads its configuration from the test's own folder.
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(FmStartup());
    UdxStartup();
  }
  void TearDown() override {
    if (!skip_.empty()) return;
    UdxShutdown();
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

  // The player's picture of a fixture.  The EMF player scales the header's
  // bounds onto the target without moving their corner to the target's,
  // while the readers show the bounds box: for a file whose bounds do not
  // start at (0, 0) the target moves by the corner so the pages meet.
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
    RECT target{0, p.top, p.right, 0};
    int32_t b[4];
    if (EmfBounds(path, b) && b[2] > b[0] && b[3] > b[1]) {
      const double sx = double(p.right) / (b[2] - b[0]), sy = double(p.top) / (b[3] - b[1]);
      const LONG dx = LONG(-b[0] * sx), dy = LONG(b[1] * sy);
      target = RECT{dx, p.top + dy, p.right + dx, dy};
    }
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
  static std::string folder_, skip_;
  static bool written_;
};
std::string PlayerPictures::folder_, PlayerPictures::skip_;
bool PlayerPictures::written_ = false;

TEST_F(PlayerPictures, AgreeWithTheOutsideReaders) {
  for (const SceneInfo& scene : Scenes())
    for (Family family : Families(scene)) {
      const std::string fixture = folder_ + "/" + FixtureName(family, scene);
      SCOPED_TRACE(fixture);
      ASSERT_TRUE(RenderReference(fixture, fixture + ".png"));
      const Picture reference = refpicture::LoadPng(fixture + ".png");
      int32_t result = -1;
      const Picture played = Played(fixture, &result);
      ASSERT_FALSE(played.rgb.empty());
      refpicture::SavePng(played, fixture + ".played.png");
      EXPECT_EQ(result, 0);
      const auto r = refpicture::Compare(reference, played, OptionsFor(family, scene));
      EXPECT_TRUE(r.same) << r.why << " (pictures: " << fixture << ".png, " << fixture << ".played.png)";
      // The player also draws what the WMF reader leaves out.
      for (const Sample& s : scene.samples)
        EXPECT_LE(refpicture::ColourDistance(played.At(s.x, s.y), s.rgb), 40)
            << "at (" << s.x << "," << s.y << "): " << std::hex << played.At(s.x, s.y) << " for " << s.rgb;
    }
}

}  // namespace

#endif
