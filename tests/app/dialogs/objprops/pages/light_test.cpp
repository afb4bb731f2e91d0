// The light page: what it shows of a light block, what Apply writes back,
// and that opening and applying never moves a value the user left alone.
#include <cmath>
#include <cstring>

#include "app/dialogs/lightpage.h"
#include "app/dialogs/objpropdlg.h"
#include "engine/light.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "tests/app/dialogs/objprops/objpropsfixture.h"

namespace {

using objpropstest::ObjPropsTest;
using objpropstest::Probe;
using objpropstest::WindowText;

constexpr double kPi = 3.14159265358979323846;

class LightPageTest : public ObjPropsTest {
 protected:
  void SetUp() override {
    ObjPropsTest::SetUp();
    light_ = Add(kObjLight, "Lamp");
    ASSERT_NE(light_, nullptr);
    block_ = (LightBlock*)EngGetAttachment(light_, kAttachLight);
    ASSERT_NE(block_, nullptr);
    // Chosen to show as whole numbers: a cosine of 0.5 is a cone of 60 degrees, the exponent 25 is
    // the edge value 25, and an intensity of 0.8 is 80 percent.
    block_->kind = kLightSpot;
    block_->coneCosine = 0.5f;
    block_->spotExponent = 25;
    block_->intensity = 0.8f;
  }
  // Runs the dialog on the lamp with the probe given the light page.
  int32_t Run(const std::function<void(HWND dialog, CLightPage* page)>& probe) {
    // The probe must close the dialog with IDOK or IDCANCEL, since ObjPropsDlgRun does not return
    // before that.
    Probe() = [&](HWND dialog) {
      CLightPage* page = Dialog(dialog)->LightPage();
      ASSERT_NE(page, nullptr);
      ASSERT_NE(page->m_hWnd, nullptr);
      probe(dialog, page);
    };
    return ObjPropsDlgRun(light_, 0, nullptr);
  }
  // Imitates the scroll bar: the position travels in the high word of wParam, and the bar's handle
  // in lParam tells the page which of its bars moved.
  static void SetCone(CLightPage* page, int degrees) {
    HWND bar = GetDlgItem(page->m_hWnd, IDC_LIGHT_CONE);
    SendMessageA(page->m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, degrees), (LPARAM)bar);
  }
  SceneObject* light_ = nullptr;
  // Fetched once in SetUp and read again after applies and undos, so these tests depend on the
  // block being changed in place and staying at the same address.
  LightBlock* block_ = nullptr;
};

TEST(DlgRoundValueTest, RoundsToNearestWithHalvesAwayFromZero) {
  struct Case {
    double in;
    int32_t out;
  };
  // 0.755f lies just below 0.755, so multiplied by 100 as a double it is about 75.4999995 and
  // rounds to 75, while an exact 75.5 gives 76. The cast matters: a product rounded to float could
  // land on 75.5 itself.
  for (Case c : {Case{0.5, 1}, Case{-0.5, -1}, Case{1.4999, 1}, Case{74.9999999, 75}, Case{75.5, 76},
                 Case{(double)0.755f * 100, 75}, Case{0.0, 0}, Case{89.99, 90}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(DlgRoundValue(c.in), c.out);
  }
}

TEST_F(LightPageTest, ShowsTheBlockInItsControls) {
  Run([&](HWND dialog, CLightPage* page) {
    HWND p = page->m_hWnd;
    EXPECT_EQ(NbxGetMin(p, IDC_LIGHT_INTENSITY, UNIT_NUMBER), 0);
    EXPECT_EQ(NbxGetMax(p, IDC_LIGHT_INTENSITY, UNIT_NUMBER), 1000);
    EXPECT_EQ(page->ShownIntensity(), 80);
    // Both start at -1, which is outside either range, so a call that failed to fill them in would
    // show.
    int lo = -1, hi = -1;
    GetScrollRange(GetDlgItem(p, IDC_LIGHT_CONE), SB_CTL, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 90);
    GetScrollRange(GetDlgItem(p, IDC_LIGHT_EDGE), SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(page->ShownCone(), 60);
    EXPECT_EQ(page->ShownEdge(), 25);
    EXPECT_EQ(WindowText(GetDlgItem(p, IDC_LIGHT_CONE_TEXT)), "60");
    EXPECT_EQ(WindowText(GetDlgItem(p, IDC_LIGHT_EDGE_TEXT)), "25");
    EXPECT_EQ(IsDlgButtonChecked(p, IDC_LIGHT_SPOT), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_LIGHT_CONE)));
    // Filling the controls from the block must not count as a change by the user.
    EXPECT_EQ(page->IsChanged(), 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

// Every whole cone angle and intensity reopens as itself, and an apply of
// the unchanged page leaves the block's bits as they were.
TEST_F(LightPageTest, EveryWholeValueRoundTripsAndAnUntouchedApplyKeepsTheBits) {
  Run([&](HWND dialog, CLightPage* page) {
    for (int deg = 0; deg <= 90; ++deg) {
      // The cosine is stored as a float, so the angle worked back from it can fall slightly to
      // either side of the whole degree. The page has to round to the nearest; cutting off the
      // fraction could show one degree less.
      block_->coneCosine = (float)std::cos(deg * kPi / 180.0);
      page->LoadObject(light_);
      ASSERT_EQ(page->ShownCone(), deg);
    }
    for (int pc = 0; pc <= 1000; ++pc) {
      // The same holds here: 0.29 as a float is a little under 0.29 and gives 28.999999 percent,
      // which must still show as 29.
      block_->intensity = (float)(pc * 0.01);
      page->LoadObject(light_);
      ASSERT_EQ(page->ShownIntensity(), pc);
    }
    // 0.755 is 0.75499... as a float: it shows 75, and stays 0.755.
    block_->intensity = 0.755f;
    block_->coneCosine = 0.3f;
    block_->spotExponent = 33.3f;
    page->LoadObject(light_);
    EXPECT_EQ(page->ShownIntensity(), 75);
    page->OnShadows();  // a change elsewhere makes the page apply
    page->Apply();
    // These compare exactly, since writing back the shown numbers would move each value: 75 would
    // give 0.75, the cone of 0.3 shows as 73 degrees and would give about 0.2924, and an edge of
    // 33 would replace 33.3.
    EXPECT_EQ(block_->intensity, 0.755f);
    EXPECT_EQ(block_->coneCosine, 0.3f);
    EXPECT_EQ(block_->spotExponent, 33.3f);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
}

TEST_F(LightPageTest, ConeSixtyAppliedStoresCosineOneHalfAndReopensAsSixty) {
  // Starts at a cone of about 26 degrees, so that going to 60 is a real move and the stored cosine
  // must come from the control.
  block_->coneCosine = 0.9f;
  EXPECT_EQ(Run([&](HWND dialog, CLightPage* page) {
              SetCone(page, 60);
              EXPECT_EQ(WindowText(GetDlgItem(page->m_hWnd, IDC_LIGHT_CONE_TEXT)), "60");
              EXPECT_EQ(page->IsChanged(), 1);
              SendMessageA(dialog, WM_COMMAND, IDOK, 0);
            }),
            1);
  EXPECT_NEAR(block_->coneCosine, 0.5f, 1e-6);
  EXPECT_EQ(UndoLastKind(), 10);
  int shown = -1;
  Run([&](HWND dialog, CLightPage* page) {
    shown = page->ShownCone();
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(shown, 60);
}

TEST_F(LightPageTest, AColourChangeAloneKeepsConeAndEdgeExactly) {
  block_->coneCosine = 0.7071f;
  block_->spotExponent = 12.34f;
  // Stands in for the colour dialog, which would otherwise wait for a user. It answers TRUE with a
  // fixed colour, and its bytes become fractions of 255: 255 gives 1.0 and 51 gives 0.2.
  gLightPageHooks.pick = [](HWND, int, WPARAM, LPARAM, uint8_t rgb[3]) -> BOOL {
    rgb[0] = 255, rgb[1] = 0, rgb[2] = 51;
    return TRUE;
  };
  Run([&](HWND dialog, CLightPage* page) {
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIGHT_COLOUR, BN_CLICKED), 0);
    EXPECT_EQ(page->IsChanged(), 1);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  // The hooks are global, so they are reset here to keep this picker out of the tests that follow.
  gLightPageHooks = LightPageHooks{};
  // 0.7071 shows as 45 degrees, but the float cosine of 45 is nearer 0.70711, so the exact compare
  // would catch a cone rewritten from its control. In the same way 12.34 would become 12.
  EXPECT_EQ(block_->coneCosine, 0.7071f);
  EXPECT_EQ(block_->spotExponent, 12.34f);
  EXPECT_FLOAT_EQ(block_->colour.red, 1.0f);
  EXPECT_FLOAT_EQ(block_->colour.blue, 0.2f);
}

TEST_F(LightPageTest, SpotToPlainKeepsTheConeAndEdge) {
  block_->coneCosine = 0.6f;
  block_->spotExponent = 40;
  Run([&](HWND dialog, CLightPage* page) {
    SetCone(page, 10);  // moved, then the light is no spot any more
    SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIGHT_POINT, BN_CLICKED), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page->m_hWnd, IDC_LIGHT_CONE)));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(block_->kind, kLightPoint);
  // The cone control was moved to 10 degrees, yet the light is applied as a point light, so the
  // move is dropped and 0.6 stays. Switching back to a spot later finds the old cone and edge.
  EXPECT_EQ(block_->coneCosine, 0.6f);
  EXPECT_EQ(block_->spotExponent, 40.0f);
  EXPECT_EQ(UndoLastKind(), 10);
  UndoUndo();
  EXPECT_EQ(block_->kind, kLightSpot);
}

TEST_F(LightPageTest, CancelLeavesTheBlock) {
  // A copy by value, so the compare after the cancel covers the whole block and not just the
  // fields that the probe touched.
  LightBlock before = *block_;
  Run([&](HWND dialog, CLightPage* page) {
    SetCone(page, 5);
    page->OnShadows();
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(std::memcmp(&before, block_, sizeof before), 0);
}

}  // namespace
