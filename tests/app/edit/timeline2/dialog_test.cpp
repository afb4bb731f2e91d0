// The time-line dialog: its keys (Delete, Ctrl+D, D, others to the main
// frame, also from inside its buttons), the time-format combo box, the
// choice of context menu, and its buttons while a view is drawn.
#include "tl2fixture.h"

#include "mac/winlayer.h"

namespace tl2 {
namespace {

using DialogTest = TimeLine2Test;

// The dialog acts when a key is released, so the tests send WM_KEYUP, and Ctrl has to be held in
// the key state because the message doesn't carry it.
TEST_F(DialogTest, DeleteAndCtrlDRunTheKeyEditsOtherKeysGoToTheFrame) {
  SceneObject* a = Add("a");
  AnimKey k1 = Key(a, 1.0f, 0);
  Key(a, 2.0f, 1);
  Open();
  TlSelectKey(a, k1, 0);
  // D alone does nothing.
  SendMessageA(dialog_, WM_KEYUP, 'D', 0);
  EXPECT_EQ(Times(a), (std::vector<float>{1.0f, 2.0f}));
  Hold({VK_CONTROL});
  SendMessageA(dialog_, WM_KEYUP, 'D', 0);
  Release({VK_CONTROL});
  EXPECT_EQ(Times(a), (std::vector<float>{1.0f, 1.5f, 2.0f}));
  ASSERT_NE(TlGetSelection(), nullptr);
  // The copy of the key at 1.0 lands at 1.5 and becomes the selection, so the Delete that follows
  // removes the copy and leaves the original.
  EXPECT_FLOAT_EQ((*TlGetSelection()->key)->time, 1.5f);
  SendMessageA(dialog_, WM_KEYUP, VK_DELETE, 0);
  EXPECT_EQ(Times(a), (std::vector<float>{1.0f, 2.0f}));
  // D with and without Ctrl and Delete are all kept from the frame, even plain D, which changes
  // nothing.
  EXPECT_TRUE(gFrameKeys.empty());
  SendMessageA(dialog_, WM_KEYUP, VK_F5, 0);
  EXPECT_EQ(gFrameKeys, (std::vector<UINT>{VK_F5}));
}

TEST_F(DialogTest, DeleteInsideAButtonReachesTheDialog) {
  SceneObject* a = Add("a");
  AnimKey k1 = Key(a, 1.0f, 0);
  Key(a, 2.0f, 1);
  Open();
  TlSelectKey(a, k1, 0);
  SendMessageA(GetDlgItem(dialog_, kTlZoomInButton), WM_KEYUP, VK_DELETE, 0);
  // Lets posted messages run before the track is read.
  Pump();
  EXPECT_EQ(Times(a), (std::vector<float>{2.0f}));
}

TEST_F(DialogTest, ComboItemsChooseTheTimeFormat) {
  // Items 0 to 3 give the format one higher. Item 4 and -1, which a combo box reports when nothing
  // is chosen, both give 0.
  const struct {
    int32_t item, format;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(TlFormatOfComboItem(c.item), c.format) << c.item;
  Open();
  HWND combo = GetDlgItem(dialog_, kTlFormatCombo);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);  // seconds and frames at start
  for (int32_t item : {3, 0, 4}) {
    SendMessageA(combo, CB_SETCURSEL, item, 0);
    // Setting the selection from code sends no change notice, so the test sends the one a user's
    // choice would cause.
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kTlFormatCombo, CBN_SELCHANGE), (LPARAM)combo);
    EXPECT_EQ(TlGetTimeFormat(), TlFormatOfComboItem(item));
  }
}

TEST_F(DialogTest, TheContextMenuFollowsThePaneAndTheKeySelection) {
  SceneObject* a = Add("a");
  AnimKey k = Key(a, 1.0f, 0);
  Open();
  CTimeLineDlg* d = static_cast<CTimeLineDlg*>(TlGetDialog());
  ASSERT_NE(d, nullptr);
  const int32_t keyX = W() + 200, keyY = RowTop(0) + 7;
  EXPECT_EQ(d->ContextSubMenu(keyX, keyY), -1);  // no keys selected: no menu
  TlSelectKey(a, k, 0);
  // From here the key stays selected and the point alone decides the menu: 0 over the keys, 1 at
  // the same height at x 20, 2 at height 40, and none at the last point.
  EXPECT_EQ(d->ContextSubMenu(keyX, keyY), 0);
  EXPECT_EQ(d->ContextSubMenu(20, RowTop(0) + 7), 1);
  EXPECT_EQ(d->ContextSubMenu(W() + 100, 40), 2);
  EXPECT_EQ(d->ContextSubMenu(20, 10), -1);
}

TEST_F(DialogTest, ButtonsDoNothingWhileAViewIsDrawn) {
  Open();
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kTlZoomInButton, BN_CLICKED),
               (LPARAM)GetDlgItem(dialog_, kTlZoomInButton));
  // The button and the menu command have separate ids, and both must be blocked. Zoom stays at 4
  // here, then doubles to 8 and halves back once drawing ends.
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kTlCmdZoomIn, 0), 0);
  EXPECT_EQ(TlGetZoom(), 4);
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kTlZoomInButton, BN_CLICKED),
               (LPARAM)GetDlgItem(dialog_, kTlZoomInButton));
  EXPECT_EQ(TlGetZoom(), 8);
  SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kTlCmdZoomOut, 0), 0);
  EXPECT_EQ(TlGetZoom(), 4);
}

TEST_F(DialogTest, APressWhileAViewIsDrawnIsIgnoredQuietly) {
  Open();
  // The press is aimed at 2 seconds, so a time still at 0 shows that it was ignored.
  const int32_t x = TlTimeToX(2.0f, W() + 7);
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  Click(x, 75);
  EXPECT_EQ(EngGetCurrentTime(), 0.0f);
  EXPECT_TRUE(HeadlessBeeps().empty());
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);
  // This flag also blocks the press but answers with a beep. A total of one shows that the press
  // during drawing added none.
  TbSetModeFlags(kTlModeIgnorePresses, 1);
  Click(x, 75);
  EXPECT_EQ(EngGetCurrentTime(), 0.0f);
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
}

}  // namespace
}  // namespace tl2
