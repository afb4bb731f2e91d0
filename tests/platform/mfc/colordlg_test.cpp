/*
 * Replaces the colour chooser with runners to check that CColorDialog hands over its preset,
 * returns the runner's answer and keeps the chosen colour only when that answer is 1.
 */
#include "platform/mfc/colordlg.h"

#include <gtest/gtest.h>

namespace {

// The runner captures nothing, so it reports the preset through this global.
COLORREF gSeen = 0;

TEST(ColorDialogTest, RunnerAnswersForTheChooser) {
  CColorDialog::SetRunner([](COLORREF preset, COLORREF* chosen) -> INT_PTR {
    gSeen = preset;
    *chosen = RGB(10, 20, 30);
    return 1;
  });
  CColorDialog ok(RGB(1, 2, 3));
  EXPECT_EQ(ok.DoModal(), 1);
  EXPECT_EQ(gSeen, RGB(1, 2, 3));
  EXPECT_EQ(ok.GetColor(), RGB(10, 20, 30));

  CColorDialog::SetRunner([](COLORREF, COLORREF* chosen) -> INT_PTR {
    *chosen = RGB(99, 99, 99);
    return 2;
  });
  CColorDialog cancelled(RGB(4, 5, 6));
  EXPECT_EQ(cancelled.DoModal(), 2);
  EXPECT_EQ(cancelled.GetColor(), RGB(4, 5, 6));  // a cancel keeps the preset

  // Without a runner DoModal answers 2, like a cancel.
  CColorDialog::SetRunner(nullptr);
  CColorDialog none(RGB(7, 8, 9));
  EXPECT_EQ(none.DoModal(), 2);
  EXPECT_EQ(none.GetColor(), RGB(7, 8, 9));
}

}  // namespace
