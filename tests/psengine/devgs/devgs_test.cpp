// Ghostscript against the raster device: fills with holes, strokes, clips,
// a mapping mode and a halftone screen.
#include "tests/psengine/devgs/devgsfix.h"

namespace devgs {
namespace {

class ShapesGsTest : public DeviceGsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShapesGsTest, GhostscriptMatchesTheRasterDevice) { Check(kCases[GetParam()], GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, ShapesGsTest, ::testing::Range(0, kFirstPictureCase));

}  // namespace
}  // namespace devgs
