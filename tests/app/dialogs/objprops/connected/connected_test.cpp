// The object properties dialog on the running program: the start-up puts
// it into the object commands' tables, the object menu's properties item
// opens it on the selected object, and a rename made there reaches the
// object-name menus.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/bevelpage.h"
#include "app/dialogs/envdlg.h"
#include "app/dialogs/envpage.h"
#include "app/dialogs/lightpage.h"
#include "app/dialogs/surfdlg.h"
#include "app/dialogs/surfpage.h"
#include "app/dialogs/textpage.h"
#include "app/dialogs/viewsdlghost.h"
#include "app/dialogs/viewsdlgpage.h"
#include "render/view.h"
#include "app/dialogs/trfdlg.h"
#include "app/dialogs/trfpages.h"
#include "app/dialogs/macitems.h"
#include "app/dialogs/namepage.h"
#include "app/dialogs/objprops.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "color/palctx.h"
#include "color/ui/clrui.h"
#include "engine/bevel.h"
#include "engine/keys.h"
#include "engine/surface.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "scene/document.h"
#include "scene/objedithooks.h"
#include "scene/objmenu.h"
#include "scene/undo.h"
#include "platform/comctl/commctrl.h"
#include "suite/controls/nbxapi.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

class ConnectedPropsTest : public cmdtest::CommandTest {
 protected:
  SceneObject* AddBox(const char* name) {
    SceneObject* box = EngNewObject(kObjCube);
    EXPECT_NE(box, nullptr);
    box->name[0] = (unsigned char)std::strlen(name);
    std::memcpy(box->name + 1, name, box->name[0]);
    EngAppendTopLevel(box);
    MenuRebuildObjectMenus();
    return box;
  }
  // Object > New Text with the text typed and OK: the text group's head
  // (null when none was made).
  static SceneObject* NewText(const char* text) {
    {
      dlgtest::IdleAct act([&](HWND dialog) {
        auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
        if (d && d->TextPage()) ::SetDlgItemTextA(d->TextPage()->m_hWnd, IDC_TEXT_EDIT, text);
        dlgtest::Command(dialog, IDOK);
      });
      EXPECT_EQ(EditDoCommand(0, kObjItemNewText), 0);
    }
    SceneObject* head = EngGetSceneRoot();
    while (head && head->type != kObjText) head = head->next;
    return head;
  }
  // Object > Align to Object with the object named `name` picked in the
  // list, OK; false when the picker did not open or did not list it.
  static bool AlignSelectedTo(const char* name) {
    bool picked = false;
    dlgtest::IdleAct act([&](HWND dialog) {
      HWND list = ::GetDlgItem(dialog, IDC_PICK_OBJECTS);
      const int at = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
      if (at >= 0) {
        picked = true;
        ::SendMessageA(list, LB_SETCURSEL, at, 0);
      }
      dlgtest::Command(dialog, at >= 0 ? IDOK : IDCANCEL);
    });
    return EditDoCommand(0, kObjItemChoose) == 0 && picked;
  }
  static std::vector<std::string> NameMenu() {
    std::vector<std::string> out;
    for (int32_t i = 1; i <= MenuObjectItemCount(kObjNameMenuSelect); ++i) {
      Str255 t = {};
      MenuObjectItemText(kObjNameMenuSelect, i, t);
      out.emplace_back((const char*)t + 1, t[0]);
    }
    return out;
  }
};

TEST_F(ConnectedPropsTest, TheStartUpFillsTheHooks) {
  EXPECT_NE(gObjEditHooks.lightDlgRun, nullptr);
  EXPECT_NE(gObjEditHooks.runPropertiesDialog, nullptr);
  EXPECT_NE(gObjMenuHooks.propertiesDialog, nullptr);
  EXPECT_NE(gObjMenuHooks.objectDialog, nullptr);
  EXPECT_NE(gObjMenuHooks.swatchDialog, nullptr);
  EXPECT_NE(gShellCmdHooks.lightDialogRun, nullptr);
  EXPECT_EQ(MacDlgProc(kMacDlgProcDefaultOutline), &MacDlgDrawDefaultOutline);
  BevelParams mixed = {-1, 1, 0.05f, 0.5f};
  EXPECT_EQ(gObjMenuHooks.swatchDialog(&mixed), 0);
}

TEST_F(ConnectedPropsTest, ARenameInThePropertiesItemReachesTheObjectMenus) {
  SceneObject* box = AddBox("Box");
  EngClearSelection();
  EngSelectObject(box);
  UndoReset();
  bool ran = false;
  std::vector<std::string> pages;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ran = true;
      EXPECT_EQ(d->Object(), box);
      ::SetDlgItemTextA(d->NamePage()->m_hWnd, IDC_NAME_EDIT, "Crate");
      dlgtest::Command(dialog, IDOK);
    });
    EXPECT_EQ(EditDoCommand(0, kObjItemProperties), 0);
  }
  ASSERT_TRUE(ran);
  EXPECT_EQ(std::string((const char*)box->name + 1, box->name[0]), "Crate");
  // Edit > Undo names the change the dialog made (it said "Undo Edit").
  EXPECT_EQ(Update(kCmdEditUndo).text.substr(0, Update(kCmdEditUndo).text.find('\t')), "Undo Object Properties");
  // The menus follow the name through Edit > Undo and Redo as well.
  struct Step {
    UINT command;
    const char* shown;
    const char* gone;
  };
  const Step steps[] = {{0, "Crate", "Box"}, {kCmdEditUndo, "Box", "Crate"}, {kCmdEditRedo, "Crate", "Box"},
                        {kCmdEditUndo, "Box", "Crate"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.shown);
    if (step.command) Command(step.command);
    EXPECT_EQ(std::string((const char*)box->name + 1, box->name[0]), step.shown);
    std::vector<std::string> menu = NameMenu();
    EXPECT_NE(std::find(menu.begin(), menu.end(), step.shown), menu.end());
    EXPECT_EQ(std::find(menu.begin(), menu.end(), step.gone), menu.end());
  }
}

// What the pages' colour pickers make and give back, each call passed on
// to the program's own hook.
struct PickerCount {
  int made = 0, freed = 0;
};
PickerCount gLightPickers, gEnvPickers;
LightPageHooks gProgramLight;
EnvPageHooks gProgramEnv;

class PickerPropsTest : public ConnectedPropsTest {
 protected:
  void SetUp() override {
    ConnectedPropsTest::SetUp();
    gLightPickers = gEnvPickers = PickerCount{};
    gProgramLight = gLightPageHooks;
    gProgramEnv = gEnvPageHooks;
    ASSERT_NE(gProgramLight.createPicker, nullptr);
    ASSERT_NE(gProgramLight.freePicker, nullptr);
    ASSERT_NE(gProgramEnv.createPicker, nullptr);
    ASSERT_NE(gProgramEnv.freePicker, nullptr);
    gLightPageHooks.createPicker = [](HWND page, int id, const uint8_t rgb[3]) {
      ++gLightPickers.made;
      gProgramLight.createPicker(page, id, rgb);
    };
    gLightPageHooks.freePicker = [](HWND page, int id) {
      ++gLightPickers.freed;
      gProgramLight.freePicker(page, id);
    };
    gEnvPageHooks.createPicker = [](HWND page, int id, const uint8_t rgb[3]) {
      ++gEnvPickers.made;
      gProgramEnv.createPicker(page, id, rgb);
    };
    gEnvPageHooks.freePicker = [](HWND page, int id) {
      ++gEnvPickers.freed;
      gProgramEnv.freePicker(page, id);
    };
  }
  void TearDown() override {
    gLightPageHooks = gProgramLight;
    gEnvPageHooks = gProgramEnv;
    ConnectedPropsTest::TearDown();
  }
  SceneObject* AddLight(const char* name, float red, float green, float blue) {
    SceneObject* light = nullptr;
    EXPECT_EQ(ObjNewDefaultLight(&light), 1);
    if (!light) return nullptr;
    light->name[0] = (unsigned char)std::strlen(name);
    std::memcpy(light->name + 1, name, light->name[0]);
    auto* block = (LightBlock*)EngGetAttachment(light, kAttachLight);
    EXPECT_NE(block, nullptr);
    if (block) block->colour = {red, green, blue};
    EngAppendTopLevel(light);
    MenuRebuildObjectMenus();
    return light;
  }
  // Object > Object Info... on the object alone selected, `act` run on the
  // open dialog, which is cancelled afterwards; false when it did not open.
  bool RunProperties(SceneObject* object, const std::function<void(CObjectPropsDlg*)>& act) {
    EngClearSelection();
    EngSelectObject(object);
    bool ran = false;
    dlgtest::IdleAct idle([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      if (!d) return;
      ran = true;
      act(d);
      dlgtest::Command(dialog, IDCANCEL);
    });
    EditDoCommand(0, kObjItemProperties);
    return ran;
  }
  // The environment dialog as the views' double click on nothing opens it
  // (command 32781), `act` run on its environment page's window, the dialog
  // then ended with `close`; false when it did not open.
  bool RunEnvironment(int close, const std::function<void(HWND page)>& act) {
    EngClearSelection();
    bool ran = false;
    dlgtest::IdleAct idle([&](HWND dialog) {
      auto* d = dynamic_cast<CTabHostDlg133*>(CWnd::FromHandlePermanent(dialog));
      if (!d || !d->EnvPage()) return;
      ran = true;
      act(d->EnvPage()->m_hWnd);
      dlgtest::Command(dialog, close);
    });
    Command(32781);
    return ran;
  }
  // The colour the picker of the control shows, as a colour reference.
  static COLORREF PickerShows(HWND page, int id) {
    ColourRecord shown{};
    if (!ClrUiGetPickerColour(page, id, &shown)) return COLORREF(-1);
    return ClrToColorRef(static_cast<PaletteContext*>(AppPaletteContext), &shown, FALSE);
  }
};

// Each light shown in the properties dialog gets its colour in the light
// page's picker; every picker made for it is given back by the time the
// dialog has closed.
TEST_F(PickerPropsTest, TheLightPageShowsEachLightsColourAndGivesBackItsPickers) {
  SceneObject* red = AddLight("Red Lamp", 1, 0, 0);
  AddLight("Green Lamp", 0, 1, 0);
  ASSERT_NE(red, nullptr);
  EngClearSelection();
  EngSelectObject(red);
  struct Shown {
    const char* light;
    COLORREF colour;
  };
  const Shown table[] = {{"Green Lamp", RGB(0, 255, 0)}, {"Red Lamp", RGB(255, 0, 0)}, {"Green Lamp", RGB(0, 255, 0)}};
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ASSERT_NE(d->LightPage(), nullptr);
      ran = true;
      EXPECT_EQ(PickerShows(d->LightPage()->m_hWnd, IDC_LIGHT_COLOUR), RGB(255, 0, 0));
      HWND list = ::GetDlgItem(dialog, IDC_PROPS_OBJECTS);
      for (const Shown& s : table) {
        SCOPED_TRACE(s.light);
        const LRESULT at = ::SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(s.light));
        ASSERT_GE(at, 0);
        ::SendMessageA(list, CB_SETCURSEL, WPARAM(at), 0);
        dlgtest::Command(dialog, IDC_PROPS_OBJECTS, CBN_SELCHANGE);
        ASSERT_NE(d->LightPage()->m_hWnd, nullptr);
        EXPECT_EQ(PickerShows(d->LightPage()->m_hWnd, IDC_LIGHT_COLOUR), s.colour);
        // At most one picker is out at a time.
        EXPECT_EQ(gLightPickers.made - gLightPickers.freed, 1);
      }
      dlgtest::Command(dialog, IDCANCEL);
    });
    EditDoCommand(0, kObjItemProperties);
  }
  ASSERT_TRUE(ran);
  EXPECT_GE(gLightPickers.made, 4);
  EXPECT_EQ(gLightPickers.freed, gLightPickers.made);
}

// Edit > Undo names what the light page and the numeric transform dialog
// changed, reached through their Object menu items (they said "Undo Object
// Type" for a light's new intensity and "Undo Properties" for a move).
TEST_F(PickerPropsTest, UndoNamesTheLightAndTransformEdits) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  ASSERT_NE(lamp, nullptr);
  const struct {
    UINT command;
    const char* undo;
  } table[] = {{32781, "Undo Object Info"}, {32802, "Undo Transform"}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.undo);
    EngClearSelection();
    EngSelectObject(lamp);
    UndoReset();
    bool ran = false;
    {
      dlgtest::IdleAct act([&](HWND dialog) {
        if (auto* props = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog))) {
          if (!props->LightPage()) return;
          dlgtest::Type(props->LightPage()->m_hWnd, IDC_LIGHT_INTENSITY, 50);
        } else if (auto* transform = dynamic_cast<CSettingsTabDlg*>(CWnd::FromHandlePermanent(dialog))) {
          if (!transform->PositionPage()) return;
          dlgtest::Type(transform->PositionPage()->m_hWnd, IDC_TRF_POS_X, 2.5);
        } else {
          return;
        }
        ran = true;
        dlgtest::Command(dialog, IDOK);
      });
      Command(c.command);
    }
    ASSERT_TRUE(ran);
    const std::string text = Update(kCmdEditUndo).text;
    EXPECT_EQ(text.substr(0, text.find('\t')), c.undo);
  }
}

// A text's new bevel, applied on the Bevel page of Object > Object Info, is
// undone by Edit > Undo Bevel (it said "Undo Text" though the text was
// the same); with the text changed too it is Undo Text.
TEST_F(PickerPropsTest, UndoNamesABevelChangeOfAText) {
  NewTextByDialog("KINRA");
  SceneObject* head = EngGetSelected(1);
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->type, kObjText);
  const struct {
    int kind;  // the bevel kind combo's entry
    const char* text;  // typed on the Text page, or none
    const char* undo;
  } table[] = {{1, nullptr, "Undo Bevel"}, {3, nullptr, "Undo Bevel"}, {2, "KINRA 3D", "Undo Text"}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.undo);
    bool ran = false;
    EXPECT_TRUE(RunProperties(head, [&](CObjectPropsDlg* d) {
      ASSERT_NE(d->BevelPage(), nullptr);
      ASSERT_NE(d->TextPage(), nullptr);
      HWND bevel = d->BevelPage()->m_hWnd;
      ASSERT_NE(bevel, nullptr);
      ::SendDlgItemMessageA(bevel, IDC_BEVEL_KIND, CB_SETCURSEL, WPARAM(c.kind), 0);
      dlgtest::Command(bevel, IDC_BEVEL_KIND, CBN_SELCHANGE);
      if (c.text) {
        HWND text = d->TextPage()->m_hWnd;
        ::SetDlgItemTextA(text, IDC_TEXT_EDIT, c.text);
        dlgtest::Command(text, IDC_TEXT_EDIT, EN_CHANGE);
      }
      dlgtest::Command(d->m_hWnd, IDC_PROPS_APPLY);
      ran = true;
    }));
    ASSERT_TRUE(ran);
    const std::string text = Update(kCmdEditUndo).text;
    EXPECT_EQ(text.substr(0, text.find('\t')), c.undo);
    if (HasFailure()) break;
  }
}

// Letters added to a text on the Text page of Object > Object Info stand
// on the line of the others: a centred "KINRA" made "KINRA 3D" had its
// new "3" and "D" above the rest, by the centring's height.
TEST_F(PickerPropsTest, LettersAddedOnTheTextPageStandOnTheTextsLine) {
  NewTextByDialog("KINRA");
  SceneObject* head = EngGetSelected(1);
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->type, kObjText);
  ASSERT_NE(head->transform.centreOffset.y, 0) << "the new text was not centred";
  ASSERT_TRUE(RunProperties(head, [&](CObjectPropsDlg* d) {
    ASSERT_NE(d->TextPage(), nullptr);
    HWND text = d->TextPage()->m_hWnd;
    ::SetDlgItemTextA(text, IDC_TEXT_EDIT, "KINRA 3D");
    dlgtest::Command(text, IDC_TEXT_EDIT, EN_CHANGE);
    dlgtest::Command(d->m_hWnd, IDC_PROPS_APPLY);
  }));
  std::vector<SceneObject*> letters;
  for (SceneObject* o = EngNextLinkedObject(head); o; o = EngNextLinkedObject(o)) letters.push_back(o);
  ASSERT_EQ(letters.size(), 6u) << "I, N, R, A, 3 and D after the head's K";
  for (SceneObject* o : letters) {
    const std::string name((const char*)o->name + 1, o->name[0]);
    EXPECT_FLOAT_EQ(o->transform.position.y, letters[0]->transform.position.y) << name;
    EXPECT_FLOAT_EQ(o->transform.position.z, letters[0]->transform.position.z) << name;
    EXPECT_GT(o->transform.scale.x, 0) << name;
  }
}

// Each page of Object > Object Info lies inside the tab control's page
// area, its border left to show (the light page was taller than the
// others and hid the bottom edge of the frame).
TEST_F(PickerPropsTest, EveryPageLiesInsideTheTabFrame) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  NewTextByDialog("KINRA");
  SceneObject* text = EngGetSelected(1);
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(text, nullptr);
  for (SceneObject* object : {lamp, text}) {
    SCOPED_TRACE(object == lamp ? "a light" : "a text");
    int pages = 0;
    EXPECT_TRUE(RunProperties(object, [&](CObjectPropsDlg* d) {
      HWND tabs = ::GetDlgItem(d->m_hWnd, IDC_PROPS_TABS);
      ASSERT_NE(tabs, nullptr);
      RECT area{};
      ::GetWindowRect(tabs, &area);
      TabCtrl_AdjustRect(tabs, FALSE, &area);
      CWnd* shown[] = {d->NamePage(), d->LightPage(), d->TextPage(), d->BevelPage(), d->SurfacePage()};
      for (CWnd* page : shown) {
        if (!page || !page->m_hWnd) continue;
        ++pages;
        RECT r{};
        ::GetWindowRect(page->m_hWnd, &r);
        EXPECT_GE(r.left, area.left);
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
      }
    }));
    EXPECT_GE(pages, 2);
  }
}

// The caption of the dialog's shown tab.
std::string ShownTab(HWND dialog) {
  HWND tabs = ::GetDlgItem(dialog, IDC_PROPS_TABS);
  const int at = TabCtrl_GetCurSel(tabs);
  return at < 0 ? "" : dlgtest::TabCaption(tabs, at);
}

// Object > Light or Camera Settings on a selected light opens the dialog
// on its Light page (it opened on the Name page, the light's settings a
// tab away); Object > Object Info still opens on the Name page, and so
// does Light or Camera Settings on a box, which has no light page.
TEST_F(PickerPropsTest, LightSettingsOpensOnTheLightPage) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  SceneObject* box = AddBox("Box");
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(box, nullptr);
  const struct {
    SceneObject* object;
    bool lightCommand;
    const char* tab;
  } table[] = {{lamp, true, "Light"}, {lamp, false, "Name"}, {box, true, "Name"}};
  for (const auto& c : table) {
    SCOPED_TRACE(std::string(c.tab) + (c.lightCommand ? " by the light command" : " by Object Info"));
    EngClearSelection();
    EngSelectObject(c.object);
    std::string shown;
    bool ran = false;
    {
      dlgtest::IdleAct act([&](HWND dialog) {
        ran = true;
        shown = ShownTab(dialog);
        dlgtest::Command(dialog, IDCANCEL);
      });
      if (c.lightCommand)
        Command(32781);
      else
        EditDoCommand(0, kObjItemProperties);
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(shown, c.tab);
  }
}

// A white light and the scene's camera are drawn in their own colours, white
// on a pale background; the view's "Brightness in wireframe" (View > Views...)
// draws every edge of that view black on it, so the markers stand out.
TEST_F(PickerPropsTest, BrightnessInWireframeDrawsTheMarkersDarkOnAPaleBackground) {
  ASSERT_NE(AddLight("Lamp", 1, 1, 1), nullptr);
  // The pale background, the environment put back however the test ends.
  struct KeptEnvironment {
    EnvSettings kept;
    KeptEnvironment() { EnvGetSettings(&kept); }
    ~KeptEnvironment() { EnvSetSettings(&kept, 0); }
  } keep;
  EnvSettings env = keep.kept;
  env.background = {1.0f, 1.0f, 0.8f};
  EnvSetSettings(&env, 0);
  EngClearSelection();
  View3D* view = nullptr;
  std::vector<uint32_t> before;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      CViewsHostDlg* host = ViewsDialogRunning();
      ASSERT_NE(host, nullptr) << "the views dialog did not open";
      ASSERT_NE(host->Page(), nullptr);
      view = host->View();
      before = DrawnWhole(view);
      HWND page = host->Page()->m_hWnd;
      EXPECT_NE(::IsDlgButtonChecked(page, IDC_VIEWS_OPTION_A), BST_CHECKED);
      dlgtest::Command(page, IDC_VIEWS_OPTION_A);
      dlgtest::Command(dialog, IDOK);
    });
    Command(32803);
  }
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->flags & kViewBrightnessWire);
  const std::vector<uint32_t> after = DrawnWhole(view);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_FALSE(after.empty());
  // Pixels of the markers' edges: light before, dark after.
  auto sum = [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
  size_t darkened = 0;
  for (size_t i = 0; i < after.size(); ++i) darkened += sum(before[i]) >= 3 * 192 && sum(after[i]) < 3 * 64;
  EXPECT_GT(darkened, 20u);
}

// Light or Camera Settings on a point light greys the cone and edge sliders;
// each still draws its thumb where its value puts it when enabled (they drew
// none, so beside "46" and "1" the sliders seemed to stand at 0).
TEST_F(PickerPropsTest, TheGreyedSpotSlidersOfAPointLightShowTheirValues) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  ASSERT_NE(lamp, nullptr);
  EngClearSelection();
  EngSelectObject(lamp);
  // The columns of the bar's middle row in the thumb's face colour.
  auto faces = [](HWND bar) {
    ::InvalidateRect(bar, nullptr, TRUE);
    ::UpdateWindow(bar);
    RECT r{};
    ::GetClientRect(bar, &r);
    const int thick = r.bottom - r.top;
    std::vector<int> at;
    for (int x = thick + 1; x < r.right - thick - 1; ++x)
      if (testsupport::ClientPixel(bar, x, thick / 2) == ::GetSysColor(COLOR_BTNFACE)) at.push_back(x);
    return at;
  };
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ASSERT_NE(d->LightPage(), nullptr);
      ran = true;
      for (int id : {IDC_LIGHT_CONE, IDC_LIGHT_EDGE}) {
        SCOPED_TRACE(id);
        HWND bar = ::GetDlgItem(d->LightPage()->m_hWnd, id);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(::IsWindowEnabled(bar));
        EXPECT_GT(::GetScrollPos(bar, SB_CTL), 0);
        const std::vector<int> greyed = faces(bar);
        ::EnableWindow(bar, TRUE);
        const std::vector<int> enabled = faces(bar);
        ::EnableWindow(bar, FALSE);
        ASSERT_FALSE(enabled.empty());
        EXPECT_EQ(greyed, enabled);
      }
      dlgtest::Command(dialog, IDCANCEL);
    });
    Command(32781);
  }
  ASSERT_TRUE(ran);
}

// Light or Camera Settings on the scene's camera opens the views dialog on
// the view that looks through it, with the camera's angle fields and
// bookmarks shown (it opened the object dialog, whose only page is the
// camera's name); so does the light dialog that the views' Alt double
// click and the time line's Light... run.
TEST_F(PickerPropsTest, CameraSettingsOpenTheCamerasView) {
  SceneObject* camera = EngGetSceneRoot();
  while (camera && camera->type != kObjCamera) camera = camera->next;
  ASSERT_NE(camera, nullptr) << "a new scene has a camera";
  for (const bool byCommand : {true, false}) {
    SCOPED_TRACE(byCommand ? "Light or Camera Settings" : "the light dialog");
    EngClearSelection();
    EngSelectObject(camera);
    bool ran = false;
    View3D* shown = nullptr;
    bool anglesShown = false;
    {
      dlgtest::IdleAct act([&](HWND dialog) {
        ran = true;
        CViewsHostDlg* host = ViewsDialogRunning();
        ASSERT_NE(host, nullptr) << "the views dialog did not open";
        EXPECT_EQ(host->GetSafeHwnd(), dialog);
        shown = host->View();
        ASSERT_NE(host->Page(), nullptr);
        anglesShown = ::IsWindowVisible(::GetDlgItem(host->Page()->m_hWnd, 1192)) != FALSE;
        dlgtest::Command(dialog, IDCANCEL);
      });
      if (byCommand)
        Command(32781);
      else
        gShellCmdHooks.lightDialogRun(camera, 0, nullptr);
    }
    ASSERT_TRUE(ran);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->camera, camera);
    EXPECT_TRUE(anglesShown);
    // The selection is the camera again afterwards.
    EXPECT_EQ(EngGetSelected(1), camera);
  }
}

// The name page's two-sided and group check boxes mean nothing for a
// light: greyed while a light is shown, usable again for a box, as the
// dialog's object list moves between them.
TEST_F(PickerPropsTest, TheNamePageGreysTheShapeFlagsForALight) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  AddBox("Box");
  ASSERT_NE(lamp, nullptr);
  EngClearSelection();
  EngSelectObject(lamp);
  const struct {
    const char* object;
    BOOL usable;
  } table[] = {{"Lamp", FALSE}, {"Box", TRUE}, {"Lamp", FALSE}};
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ASSERT_NE(d->NamePage(), nullptr);
      ran = true;
      HWND list = ::GetDlgItem(dialog, IDC_PROPS_OBJECTS);
      for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].object);
        if (i > 0) {
          const LRESULT at = ::SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(table[i].object));
          ASSERT_GE(at, 0);
          ::SendMessageA(list, CB_SETCURSEL, WPARAM(at), 0);
          dlgtest::Command(dialog, IDC_PROPS_OBJECTS, CBN_SELCHANGE);
        }
        HWND page = d->NamePage()->m_hWnd;
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(page, IDC_NAME_FLAG_10)), table[i].usable);
        EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(page, IDC_NAME_FLAG_80)), table[i].usable);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, IDC_NAME_FLAG_SHOWN)));
      }
      dlgtest::Command(dialog, IDCANCEL);
    });
    EditDoCommand(0, kObjItemProperties);
  }
  ASSERT_TRUE(ran);
}

// A colour swatch named on its page, as the pages show it: the label just
// before the swatch, on its line to the left, reads `label`; the swatch is a
// picker and shows no text of its own (its popup's More button's text);
// the label's access key, from another control, puts the focus on it.
void ExpectNamedSwatch(HWND page, int id, const char* label, char key) {
  SCOPED_TRACE(label);
  HWND swatch = ::GetDlgItem(page, id);
  ASSERT_NE(swatch, nullptr);
  ColourRecord shown{};
  EXPECT_TRUE(ClrUiGetPickerColour(page, id, &shown));  // a picker, not a bare control
  HWND before = ::GetWindow(swatch, GW_HWNDPREV);
  ASSERT_NE(before, nullptr);
  char cls[16] = "";
  ::GetClassNameA(before, cls, sizeof cls);
  EXPECT_STREQ(cls, "Static");
  EXPECT_EQ(dlgtest::Text(before), label);
  EXPECT_TRUE(::GetWindowLongA(before, GWL_STYLE) & WS_VISIBLE);
  RECT l{}, r{};
  ::GetWindowRect(before, &l);
  ::GetWindowRect(swatch, &r);
  EXPECT_LE(l.right, r.left);
  EXPECT_LT(l.top, r.bottom);
  EXPECT_GT(l.bottom, r.top);
  EXPECT_EQ(dlgtest::Text(swatch).find(std::string(label).substr(1, 3)), std::string::npos);
  // From the page's first control, as the user may stand anywhere.
  ::SetFocus(::GetNextDlgTabItem(page, nullptr, FALSE));
  ASSERT_NE(::GetFocus(), swatch);
  MSG press{};
  press.hwnd = ::GetFocus();
  press.message = WM_SYSCHAR;
  press.wParam = WPARAM(key);
  EXPECT_TRUE(::IsDialogMessageA(page, &press));
  EXPECT_EQ(::GetFocus(), swatch);
}

// The light page's colour swatch is named on the page: "Colour:" before it
// (the swatch itself shows only the colour), and Alt+C reaches it.
TEST_F(PickerPropsTest, TheLightColourSwatchHasALabelWhoseAccessKeyReachesIt) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(RunProperties(lamp, [](CObjectPropsDlg* d) {
    ASSERT_NE(d->LightPage(), nullptr);
    ASSERT_NE(d->LightPage()->m_hWnd, nullptr);
    ExpectNamedSwatch(d->LightPage()->m_hWnd, IDC_LIGHT_COLOUR, "&Colour:", 'c');
  }));
}

// The environment page's background and ambient swatches, likewise: reached
// by Alt+C and Alt+B (and by Tab, which once passed them by).
TEST_F(PickerPropsTest, TheEnvironmentSwatchesHaveLabelsWhoseAccessKeysReachThem) {
  EXPECT_TRUE(RunEnvironment(IDCANCEL, [](HWND page) {
    // The colour the views show behind the backdrop, with the fog on or
    // off: "Fog colour:" sent a user looking for it elsewhere.
    ExpectNamedSwatch(page, IDC_ENV_FOG_COLOUR, "Ba&ckground:", 'c');
    ExpectNamedSwatch(page, IDC_ENV_AMBIENT, "Am&bient:", 'b');
  }));
}

// The environment page's two pickers (fog and ambient) are given back when
// the environment dialog closes, by OK and by Cancel alike.
TEST_F(PickerPropsTest, TheEnvironmentPageGivesBackItsPickers) {
  for (int close : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(close);
    gEnvPickers = PickerCount{};
    ASSERT_TRUE(RunEnvironment(close, [](HWND) {
      EXPECT_EQ(gEnvPickers.made, 2);
      EXPECT_EQ(gEnvPickers.freed, 0);
    }));
    EXPECT_EQ(gEnvPickers.made, 2);
    EXPECT_EQ(gEnvPickers.freed, 2);
  }
}

TEST_F(ConnectedPropsTest, TheChooseItemPicksAnObjectToAlignTo) {
  SceneObject* box = AddBox("Box");
  SceneObject* target = AddBox("Target");
  target->transform.position.x = 3;
  EngClearSelection();
  EngSelectObject(box);
  ASSERT_TRUE(AlignSelectedTo("Target"));
  EXPECT_FLOAT_EQ(box->transform.position.x, 3.0f);
}

// Object > Align to Object on a light: the light stands where the chosen
// object stands, and so does the light the shading uses (its block kept
// the old place, and the views drew the light there until redrawn).
TEST_F(PickerPropsTest, ALightAlignedToAnObjectLightsFromItsNewPlace) {
  SceneObject* lamp = AddLight("Lamp", 1, 1, 1);
  SceneObject* target = AddBox("Target");
  ASSERT_NE(lamp, nullptr);
  target->transform.position = {3, -2, 5};
  EngUpdateWorldMatrices(target);
  EngClearSelection();
  EngSelectObject(lamp);
  ASSERT_TRUE(AlignSelectedTo("Target"));
  auto* block = (LightBlock*)EngGetAttachment(lamp, kAttachLight);
  ASSERT_NE(block, nullptr);
  EXPECT_FLOAT_EQ(block->position.x, 3.0f);
  EXPECT_FLOAT_EQ(block->position.y, -2.0f);
  EXPECT_FLOAT_EQ(block->position.z, 5.0f);
  // Undo puts the shading's light back too.
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdEditUndo, 0), 0);
  ASSERT_NE(lamp->transform.position.x, 3.0f) << "Undo left the light at the target";
  EXPECT_FLOAT_EQ(block->position.x, lamp->world.m[12]);
  EXPECT_FLOAT_EQ(block->position.y, lamp->world.m[13]);
  EXPECT_FLOAT_EQ(block->position.z, lamp->world.m[14]);
}

// Object > Align to Object on a text: its letters stay together.  The
// head takes the target's transform, centre offset included, and the other
// letters follow it (they stayed where they were, and the head's letter
// stood apart from them), keyed where they now stand; Undo brings all back.
TEST_F(PickerPropsTest, ATextAlignedToAnObjectKeepsItsLettersTogether) {
  NewTextByDialog("KINRA");
  SceneObject* head = EngGetSelected(1);
  ASSERT_NE(head, nullptr);
  ASSERT_EQ(head->type, kObjText);
  SceneObject* target = AddBox("Target");
  target->transform.position = {3, -2, 5};
  ASSERT_NE(head->transform.centreOffset.x, target->transform.centreOffset.x) << "the new text was not centred";
  // Each letter's place from the head's letter.
  auto places = [&] {
    std::vector<Vec3> out;
    const Vec3 c = head->transform.centreOffset;
    for (SceneObject* o = EngNextLinkedObject(head); o; o = EngNextLinkedObject(o)) {
      const Vec3 p = o->transform.position;
      out.push_back({p.x - c.x, p.y - c.y, p.z - c.z});
      AnimKey k = EngFindKeyAtTime(o->keys, EngGetCurrentTime());
      EXPECT_TRUE(k && (*k)->transform.position.x == p.x && (*k)->transform.position.y == p.y)
          << "a letter's key at the time is not where the letter stands";
    }
    return out;
  };
  const std::vector<Vec3> before = places();
  ASSERT_EQ(before.size(), 4u);
  EngClearSelection();
  EngSelectObject(head);
  ASSERT_TRUE(AlignSelectedTo("Target"));
  ASSERT_FLOAT_EQ(head->transform.position.x, 3.0f);
  const Vec3 offsetAligned = head->transform.centreOffset;
  std::vector<Vec3> after = places();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_FLOAT_EQ(after[i].x, before[i].x) << "letter " << i + 1;
    EXPECT_FLOAT_EQ(after[i].y, before[i].y) << "letter " << i + 1;
    EXPECT_FLOAT_EQ(after[i].z, before[i].z) << "letter " << i + 1;
  }
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdEditUndo, 0), 0);
  ASSERT_NE(head->transform.centreOffset.x, offsetAligned.x) << "Undo left the text aligned";
  after = places();
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_FLOAT_EQ(after[i].x, before[i].x) << "letter " << i + 1 << " after Undo";
    EXPECT_FLOAT_EQ(after[i].y, before[i].y) << "letter " << i + 1 << " after Undo";
  }
}

// Object > New Text "HELLO", then its properties dialog with a deeper text
// and a deep rounded bevel, OK: the letters stand where they stood (the
// rebuild of the letters once put every letter but the first back where an
// uncentred text has it, a word's width to the right).
TEST_F(ConnectedPropsTest, ADeeperTextWithADeepBevelKeepsItsLettersInPlace) {
  SceneObject* head = NewText("HELLO");
  ASSERT_NE(head, nullptr) << "no text object in the scene";
  auto places = [&] {
    std::vector<float> out;
    for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) {
      EngUpdateWorldMatrices(o);
      out.push_back(o->world.m[12]);
    }
    return out;
  };
  const std::vector<float> before = places();
  ASSERT_EQ(before.size(), 5u);
  EngClearSelection();
  EngSelectObject(head);
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ASSERT_NE(d->Record(), nullptr);
      ran = true;
      // What the text and bevel pages hand over when the user changes them.
      ASSERT_TRUE(NbxSetValue(d->TextPage()->m_hWnd, IDC_TEXT_SIZE, 1.0, UNIT_NUMBER));
      d->Record()->bevel = {kBevelConvexRound, 0, 0.35f, 0.59f};
      d->TextPage()->m_changed = 1;
      dlgtest::Command(dialog, IDOK);
    });
    EXPECT_EQ(EditDoCommand(0, kObjItemProperties), 0);
  }
  ASSERT_TRUE(ran);
  const std::vector<float> after = places();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4f) << "letter " << i;
  EXPECT_FLOAT_EQ(head->firstChild->transform.size.z, 1.0f);
}

// Object > New Text, then its properties dialog: a surface chosen on the
// Surface page and OK is undone as "Undo Surface" (it read "Undo Edit", the
// name of no change a user made), and the undo gives the old surface back.
TEST_F(ConnectedPropsTest, ASurfaceChosenInThePropertiesIsUndoneByName) {
  Surface red = EngNewSurface();
  ASSERT_NE(red, nullptr);
  EngInitSurface(red, 0);
  Str255 name = {9, 'D', 'e', 'e', 'p', ' ', 'R', 'u', 'b', 'y'};
  EngSetSurfaceName(red, name);
  EngAddSurface(red);
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr) << "no text object in the scene";
  const Surface before = head->surface;
  ASSERT_NE(before, red);
  EngClearSelection();
  EngSelectObject(head);
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND dialog) {
      auto* d = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
      ASSERT_NE(d, nullptr);
      ASSERT_NE(d->SurfacePage(), nullptr);
      HWND list = ::GetDlgItem(d->SurfacePage()->m_hWnd, IDC_SURFPAGE_LIST);
      int at = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Deep Ruby");
      ASSERT_GE(at, 0);
      ran = true;
      ::SendMessageA(list, LB_SETCURSEL, at, 0);
      ::SendMessageA(d->SurfacePage()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SURFPAGE_LIST, LBN_SELCHANGE), (LPARAM)list);
      dlgtest::Command(dialog, IDOK);
    });
    EXPECT_EQ(EditDoCommand(0, kObjItemProperties), 0);
  }
  ASSERT_TRUE(ran);
  EXPECT_EQ(head->surface, red);
  const std::string undo = Update(kCmdEditUndo).text;
  EXPECT_EQ(undo.substr(0, undo.find('\t')), "Undo Surface");
  Command(kCmdEditUndo);
  EXPECT_EQ(head->surface, before);
}

// The surfaces dialog, as Surfaces... opens it: the colour picker shows the
// colour of each surface chosen in the list (and so does the colour dialog
// its More button opens, which starts from the picker's colour), and each
// colour shown joins the custom palette under the surface's name when the
// palette lacks it.
TEST_F(PickerPropsTest, TheSurfacesDialogsPickerFollowsTheSurfaceChosen) {
  struct Shown {
    const char* name;
    uint8_t red, green, blue;
  };
  const Shown table[] = {{"Probe Red", 255, 0, 0}, {"Probe Green", 0, 255, 0}, {"Probe Teal", 0, 128, 128},
                         {"Probe Red", 255, 0, 0}};
  for (const Shown& s : {table[0], table[1], table[2]}) {
    Surface surface = EngNewSurface();
    ASSERT_NE(surface, nullptr);
    EngInitSurface(surface, 0);
    Str255 name = {};
    name[0] = (unsigned char)std::strlen(s.name);
    std::memcpy(name + 1, s.name, name[0]);
    EngSetSurfaceName(surface, name);
    EngSetSurfaceColor(surface, s.red / 255.0f, s.green / 255.0f, s.blue / 255.0f);
    EngAddSurface(surface);
  }
  auto* context = static_cast<PaletteContext*>(AppPaletteContext);
  ASSERT_NE(context, nullptr);
  const ColourRecord teal = ClrMakeRgb(0, 128, 128);
  ASSERT_LT(PalFindEntryByColour(context, PAL_TYPE_CUSTOM, &teal, nullptr, 0), 0);
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND) {
      CSurfaceLibraryDlg* dlg = CSurfaceLibraryDlg::Running();
      ASSERT_NE(dlg, nullptr);
      ran = true;
      HWND dialog = dlg->m_hWnd;
      HWND list = ::GetDlgItem(dialog, IDC_SRF_LIST);
      for (const Shown& s : table) {
        SCOPED_TRACE(s.name);
        const LRESULT at = ::SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(s.name));
        ASSERT_GE(at, 0);
        ::SendMessageA(list, LB_SETCURSEL, WPARAM(at), 0);
        ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_SRF_LIST, LBN_SELCHANGE), LPARAM(list));
        EXPECT_EQ(PickerShows(dialog, IDC_SRF_COLOUR), RGB(s.red, s.green, s.blue));
        const ColourRecord colour = ClrMakeRgb(s.red, s.green, s.blue);
        char entry[64] = "";
        EXPECT_GE(PalFindEntryByColour(context, PAL_TYPE_CUSTOM, &colour, entry, sizeof entry), 0);
      }
      dlgtest::Command(dialog, IDCANCEL);
    });
    Command(32872);
  }
  ASSERT_TRUE(ran);
  // The teal was not in the palette before: it is there now, named after
  // its surface.
  char entry[64] = "";
  ASSERT_GE(PalFindEntryByColour(context, PAL_TYPE_CUSTOM, &teal, entry, sizeof entry), 0);
  EXPECT_NE(std::string(entry).find("Probe Teal"), std::string::npos) << entry;
}

// The surfaces dialog from the keyboard: Alt+M reaches the name field
// "Na&me:" names (the colour swatch, whose text is its popup's "&More...",
// once took it), Alt+O the swatch "C&olour:" names (once no tab stop, out
// of reach of Tab and of its label), and each slider's label its slider.
TEST_F(PickerPropsTest, TheSurfacesDialogsLabelsAccessKeysReachTheirFields) {
  bool ran = false;
  {
    dlgtest::IdleAct act([&](HWND) {
      CSurfaceLibraryDlg* dlg = CSurfaceLibraryDlg::Running();
      ASSERT_NE(dlg, nullptr);
      ran = true;
      HWND dialog = dlg->m_hWnd;
      const std::pair<char, int> keys[] = {{'m', IDC_SRF_NAME},       {'o', IDC_SRF_COLOUR},
                                           {'f', IDC_SRF_DIFFUSE},
                                           {'h', IDC_SRF_HIGHLIGHT},  {'p', IDC_SRF_EXPONENT},
                                           {'i', IDC_SRF_REFLECTION}, {'y', IDC_SRF_TRANSPARENCY},
                                           {'g', IDC_SRF_GLOW},       {'t', IDC_SRF_METAL}};
      for (const auto& [key, id] : keys) {
        SCOPED_TRACE(id);
        // From the name field, which the swatch follows in the order (the
        // search for a letter starts after the focus), or for the swatch
        // from the dialog's first control.
        ::SetFocus(::GetDlgItem(dialog, id == IDC_SRF_COLOUR ? IDC_SRF_SOURCE : IDC_SRF_NAME));
        MSG press{};
        press.hwnd = ::GetFocus();
        press.message = WM_SYSCHAR;
        press.wParam = WPARAM(key);
        EXPECT_TRUE(::IsDialogMessageA(dialog, &press));
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, id));
      }
      // Tab goes from the name field to the swatch, then to the first slider.
      ::SetFocus(::GetDlgItem(dialog, IDC_SRF_NAME));
      EXPECT_EQ(::GetNextDlgTabItem(dialog, ::GetFocus(), FALSE), ::GetDlgItem(dialog, IDC_SRF_COLOUR));
      EXPECT_EQ(::GetNextDlgTabItem(dialog, ::GetDlgItem(dialog, IDC_SRF_COLOUR), FALSE),
                ::GetDlgItem(dialog, IDC_SRF_DIFFUSE));
      dlgtest::Command(dialog, IDCANCEL);
    });
    Command(32872);
  }
  EXPECT_TRUE(ran);
}

// The surfaces dialog's first source is the scene: its name says so (it
// once read "Surface libraries" above the scene's own surfaces), and the
// list under it holds the scene's surfaces.
TEST_F(PickerPropsTest, TheSurfacesDialogsFirstSourceIsNamedForTheScene) {
  Surface surface = EngNewSurface();
  ASSERT_NE(surface, nullptr);
  EngInitSurface(surface, 0);
  Str255 name = {};
  name[0] = (unsigned char)std::strlen("Probe Gold");
  std::memcpy(name + 1, "Probe Gold", name[0]);
  EngSetSurfaceName(surface, name);
  EngAddSurface(surface);
  std::string source;
  LRESULT listed = LB_ERR;
  {
    dlgtest::IdleAct act([&](HWND) {
      CSurfaceLibraryDlg* dlg = CSurfaceLibraryDlg::Running();
      ASSERT_NE(dlg, nullptr);
      source = dlgtest::ComboEntry(::GetDlgItem(dlg->m_hWnd, IDC_SRF_SOURCE), 0);
      listed = ::SendDlgItemMessageA(dlg->m_hWnd, IDC_SRF_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Probe Gold"));
      dlgtest::Command(dlg->m_hWnd, IDCANCEL);
    });
    Command(32872);
  }
  EXPECT_EQ(source, "Scene surfaces");
  EXPECT_GE(listed, 0);
}

}  // namespace
