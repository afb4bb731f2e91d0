// The preferences dialog's workshop page in a started program: it shows the
// workshop's own settings, and what it changes reaches the workshop.
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/proptabdlg.h"
#include "app/dialogs/shopoptspage.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "scene/shopblock.h"
#include "scene/stream.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

// Runs the real preferences dialog modally on its workshop page and checks it against the
// workshop's global settings in both directions. A test sets the options, calls Run with a step
// that reads or changes the page's controls, and compares the settings once Run has returned. Run
// works through the idle hook: DoModal blocks, so the step is called from inside the dialog's own
// message loop. The settings outlive a dialog and a test, so TearDown puts them back. Lathe and
// Extruded build the objects for tests that need an open edit.
class ShopOptionsPageTest : public cmdtest::CommandTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    ShopResetOptions();
    ShopResetGridSettings();
    // OkWithoutChangesLeavesTheWorkshopAsItWas expects 12 without setting it, so a test that
    // changes the count must not leave its own behind.
    ShopSetEllipsePoints(12);
    CommandTest::TearDown();
  }
  // Runs the dialog in its workshop mode: `step` with the page's window on
  // the first idle turn, then `end` (OK or Cancel).
  void Run(const std::function<void(HWND page)>& step, UINT end) {
    // The settings a test wants shown must be in place before this point. A failed assertion below
    // leaves only Run, and the calling test goes on with its initial values.
    CPropTabDlg dialog(kPropTabShopMode, nullptr);
    ASSERT_NE(dialog.ShopPage(), nullptr);
    // The hook is a plain function pointer and cannot capture, so its state travels through the
    // context pointer. It points at locals of this call, which is why the hook is removed before
    // Run returns.
    struct Script {
      CPropTabDlg* dialog;
      const std::function<void(HWND)>* step;
      UINT end;
      int turns;
    } script = {&dialog, &step, end, 0};
    HeadlessSetIdleHook(
        [](void* context) -> BOOL {
          auto* s = static_cast<Script*>(context);
          HWND active = GetActiveWindow();
          // Turns without an active window are not counted, so the step waits until there is one.
          if (!active) return FALSE;
          if (s->turns++ == 0) {
            (*s->step)(s->dialog->ShopPage()->m_hWnd);
            // Posted, not sent: the dialog handles OK or Cancel in its own loop, after this hook
            // has returned.
            PostMessageA(active, WM_COMMAND, s->end, 0);
            return TRUE;
          }
          // Keeps a dialog that ignores its end command from hanging the test run. The counter
          // goes back to 1, not 0, so the step is not run a second time and Cancel is tried again
          // after another 2000 turns.
          if (s->turns > 2000) {
            ADD_FAILURE() << "the dialog stayed open";
            PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
            s->turns = 1;
            return TRUE;
          }
          return FALSE;
        },
        &script);
    dialog.DoModal();
    HeadlessSetIdleHook(nullptr, nullptr);
  }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  static void Set(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
};

// A lathe object's outline: a profile and a 25-point section circle.
SceneObject* Lathe() {
  // The caller owns the object and disposes of it. The profile goes in the first outline place,
  // while Extruded puts its figure in the last; one empty contour fills the unused places.
  SceneObject* o = EngNewObject(kObjLathe);
  Contour profile = {};
  EngAddContourPoint(&profile, 0.5f, -1, kPointCorner);
  EngAddContourPoint(&profile, 0.8f, 1, kPointCorner);
  Contour none = {};
  EngNewObjectOutline(o, &profile, &none, &none, &none, &none);
  return o;
}

SceneObject* Extruded() {
  SceneObject* o = EngNewObject(kObjExtrude);
  Contour c = {};
  EngAddContourPoint(&c, -1, -1, kPointCorner);
  EngAddContourPoint(&c, 1, -1, kPointCorner);
  EngAddContourPoint(&c, 0, 1, kPointCorner);
  Contour none = {};
  EngNewObjectOutline(o, &none, &none, &none, &none, &c);
  return o;
}

TEST_F(ShopOptionsPageTest, ThePageShowsTheWorkshopsSettings) {
  // Two states with every switch reversed, so that a value read from the
  // wrong place shows.
  struct Case {
    uint32_t flags;
    int16_t segments;
    int16_t ellipse;
    bool grid, snap;
    int16_t unit;
  };
  // 0x14 is 0x10 and 0x4 together, so the first case has both radio pairs on and the second both
  // off.
  const Case cases[] = {
      {0x14, 30, 17, false, true, 10110},
      {0x00, 64, 5, true, false, 10108},
  };
  for (const Case& c : cases) {
    ShopCurrentOptions()->flags = c.flags;
    ShopCurrentOptions()->latheSegments = c.segments;
    ShopSetEllipsePoints(c.ellipse);
    ShopSetGridShown(c.grid);
    ShopSetSnapToGrid(c.snap);
    ShopSetUnits(c.unit);
    // The starting values are chosen to fail: if the step never ran, viewCheck would still be true
    // and choice still -1.
    bool bit10 = false, bit4 = false, grid = false, snap = false, viewCheck = true;
    double zoom = 0, sides = 0;
    char sidesText[16] = "";
    LRESULT choice = -1;
    Run(
        [&](HWND page) {
          // Both buttons of the pair are read, so a pair with both checked does not pass as on.
          bit10 = Checked(page, IDC_SHOP_BIT10_ON) && !Checked(page, IDC_SHOP_BIT10_OFF);
          bit4 = Checked(page, IDC_SHOP_BIT4_ON) && !Checked(page, IDC_SHOP_BIT4_OFF);
          grid = Checked(page, IDC_SHOP_GRID);
          snap = Checked(page, IDC_SHOP_SNAP);
          zoom = NbxGetValue(page, IDC_SHOP_ZOOM, UNIT_NUMBER);
          sides = NbxGetValue(page, IDC_SHOP_SIDES, UNIT_NUMBER);
          GetDlgItemTextA(page, IDC_SHOP_SIDES_TEXT, sidesText, sizeof sidesText);
          choice = SendDlgItemMessageA(page, IDC_SHOP_CHOICE, CB_GETCURSEL, 0, 0);
          // No workshop view yet: its switch cannot be changed.
          viewCheck = IsWindowEnabled(GetDlgItem(page, IDC_SHOP_VIEW_SWITCH));
        },
        IDCANCEL);
    SCOPED_TRACE(c.segments);
    EXPECT_EQ(bit10, (c.flags & 0x10u) != 0);
    EXPECT_EQ(bit4, (c.flags & 0x4u) != 0);
    EXPECT_EQ(grid, c.grid);
    EXPECT_EQ(snap, c.snap);
    // The zoom control holds the lathe segment count and the sides control the ellipse point
    // count, whatever their names suggest.
    EXPECT_EQ(zoom, c.segments);
    EXPECT_EQ(sides, c.ellipse);
    EXPECT_EQ(std::string(sidesText), std::to_string(c.ellipse));
    // The list index is the unit's distance from the first choice: index 3 stands for 10111 in the
    // test of changes below, so 10110 is index 2 and 10108 index 0.
    EXPECT_EQ(choice, c.unit - IDS_SHOP_CHOICE_FIRST);
    EXPECT_FALSE(viewCheck);
  }
}

TEST_F(ShopOptionsPageTest, OkWithoutChangesLeavesTheWorkshopAsItWas) {
  // Unit 10110 and a stored count beyond the page's range are kept; the
  // grid and snap switches are not toggled.
  ShopSetUnits(10110);
  ShopCurrentOptions()->latheSegments = 200;
  ShopSetGridShown(true);
  ShopSetSnapToGrid(false);
  Run([](HWND) {}, IDOK);
  EXPECT_EQ(ShopGetUnits(), 10110);
  EXPECT_EQ(ShopCurrentOptions()->latheSegments, 200);
  EXPECT_TRUE(ShopGetGridShown());
  EXPECT_FALSE(ShopGetSnapToGrid());
  EXPECT_EQ(ShopGetEllipsePoints(), 12);
}

TEST_F(ShopOptionsPageTest, ChangesOnThePageReachTheWorkshop) {
  SceneObject* o = Lathe();
  ShopOpen(o, kShopModeLathe);
  ASSERT_TRUE(ShopIsEditing());
  ShopSetGridShown(true);
  ShopSetSnapToGrid(false);
  // Bit 0x10 is set first so that switching it off is a visible change; the other bits must come
  // through untouched.
  const uint32_t flags = ShopCurrentOptions()->flags | 0x10u;
  ShopCurrentOptions()->flags = flags;
  Run(
      [](HWND page) {
        // The radio gets a click message because the page acts on it at once. CheckDlgButton and
        // CB_SETCURSEL send the page no notification, so those changes are picked up at OK.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SHOP_BIT10_OFF, BN_CLICKED), 0);
        NbxSetValue(page, IDC_SHOP_ZOOM, 40, UNIT_NUMBER);
        NbxSetValue(page, IDC_SHOP_SIDES, 20, UNIT_NUMBER);
        SendDlgItemMessageA(page, IDC_SHOP_CHOICE, CB_SETCURSEL, 3, 0);
        Set(page, IDC_SHOP_GRID, false);
        Set(page, IDC_SHOP_SNAP, true);
      },
      IDOK);
  EXPECT_EQ(ShopCurrentOptions()->flags, flags & ~0x10u);
  EXPECT_EQ(ShopCurrentOptions()->latheSegments, 40);
  // The section circle follows the new count: 41 nodes, the last the first.
  ASSERT_EQ(ShopGetSectionShape()->count, 41);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(ShopGetSectionShape(), 40)->x, ShopGetSectionShape()->first->x);
  EXPECT_EQ(ShopGetEllipsePoints(), 20);
  EXPECT_EQ(ShopGetUnits(), 10111);
  EXPECT_FALSE(ShopGetGridShown());
  EXPECT_TRUE(ShopGetSnapToGrid());
  ShopSetCancelled(true);
  ShopClose(o);
  ScnDisposeObjectTree(o);
}

TEST_F(ShopOptionsPageTest, EachCheckTogglesOnlyItsOwnSwitch) {
  struct Case {
    int id;
    bool grid, snap;  // after the check is turned over
  };
  const Case cases[] = {{IDC_SHOP_GRID, false, false}, {IDC_SHOP_SNAP, true, true}};
  for (const Case& c : cases) {
    // Set again for each case, since the OK of the previous one has changed a switch.
    ShopSetGridShown(true);
    ShopSetSnapToGrid(false);
    Run([&](HWND page) { Set(page, c.id, !Checked(page, c.id)); }, IDOK);
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ShopGetGridShown(), c.grid);
    EXPECT_EQ(ShopGetSnapToGrid(), c.snap);
  }
}

TEST_F(ShopOptionsPageTest, CancelPutsBackTheWorkshopsFlags) {
  ShopCurrentOptions()->flags = 0x14;
  uint32_t during = 0;
  Run(
      [&](HWND page) {
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SHOP_BIT10_OFF, BN_CLICKED), 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SHOP_BIT4_OFF, BN_CLICKED), 0);
        // Read while the dialog is still open: Run posts Cancel only after this step returns.
        during = ShopCurrentOptions()->flags;
      },
      IDCANCEL);
  // The radios change the workshop's own record at once; Cancel restores it.
  EXPECT_EQ(during, 0u);
  EXPECT_EQ(ShopCurrentOptions()->flags, 0x14u);
}

TEST_F(ShopOptionsPageTest, ANewCountRebuildsTheSectionOnlyWhileALatheIsEdited) {
  // An extruded object's section is the user's figure: a new count is
  // stored and leaves it alone.
  SceneObject* o = Extruded();
  ShopOpen(o, kShopModeExtrusion);
  ASSERT_TRUE(ShopIsEditing());
  // The triangle's own node count. A rebuild for 12 segments would give 13 nodes, as 40 gives 41
  // for the lathe, so a wrong rebuild shows.
  const int32_t nodes = ShopGetSectionShape()->count;
  Run([](HWND page) { NbxSetValue(page, IDC_SHOP_ZOOM, 12, UNIT_NUMBER); }, IDOK);
  EXPECT_EQ(ShopCurrentOptions()->latheSegments, 12);
  EXPECT_EQ(ShopGetSectionShape()->count, nodes);
  ShopSetCancelled(true);
  ShopClose(o);
  ScnDisposeObjectTree(o);
}

}  // namespace
