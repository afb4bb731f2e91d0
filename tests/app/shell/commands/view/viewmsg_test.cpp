// The scene view's input on a started program: presses and double clicks
// handed to the interaction layer (and the double click ignored once the
// camera tool's update ran), the context menus, and dropped files by their
// kind, with the whole dropped name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/viewcmd.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "platform/user/dropfiles.h"
#include "platform/mfc/module.h"
#include "platform/user/menu.h"
#include "scene/dxfhooks.h"
#include "scene/picsurf.h"
#include "scene/stream.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

struct Press {
  int16_t kind, h, v;
  int32_t second, part;
};
std::vector<Press> gPresses;
// The hook reads the flag while the press is being handled. SetUp does not reset it, so it says
// something only after a press in the same test.
int32_t gDoubleClickFlag = -1;

class ViewInputTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    gPresses.clear();
    gShellCmdHooks.mouseDown = [](const VwPressEvent* e, int32_t second, int32_t part) {
      gPresses.push_back({e->kind, e->h, e->v, second, part});
      gDoubleClickFlag = TbIsDoubleClick();
    };
    ViewCmdResetState();
    // The pane belongs to the frame; the fixture only borrows it.
    view_ = AppMainFrame->GetViewPane1();
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    EngClearSelection();
    for (SceneObject* o : objects_) EngDeleteObjectChain(o);
    CommandTest::TearDown();
  }
  // SendMessage returns after the view has handled the message, so the recorded presses can be
  // checked at once without pumping.
  void Mouse(UINT message, int x, int y) {
    ::SendMessageA(view_->m_hWnd, message, 0, MAKELPARAM(x, y));
  }
  // A negative type leaves nothing selected, which the context menu cases use.
  void Select(int16_t type) {
    EngClearSelection();
    if (type < 0) return;
    SceneObject* o = EngNewObject(type);
    ASSERT_NE(o, nullptr);
    objects_.push_back(o);
    EngSelectObject(o);
  }
  // The temporary stream is closed at the end of its statement, so the file is complete when the
  // path is returned. Binary mode keeps the bytes as given, zeros included.
  static std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  CSceneView* view_ = nullptr;
  std::vector<SceneObject*> objects_;
  testsupport::ScratchDir dir_;
};

TEST_F(ViewInputTest, PressesReachTheInteractionLayerWithTheirPositions) {
  Mouse(WM_LBUTTONDOWN, 40, 30);
  Mouse(WM_RBUTTONDOWN, 7, 9);
  ASSERT_EQ(gPresses.size(), 2u);
  EXPECT_EQ(gPresses[0].kind, 0);
  EXPECT_EQ(gPresses[0].h, 40);
  EXPECT_EQ(gPresses[0].v, 30);
  EXPECT_EQ(gPresses[0].second, 0);
  EXPECT_EQ(gPresses[0].part, kVwPressClick);
  EXPECT_EQ(gPresses[1].h, 7);
  EXPECT_EQ(gDoubleClickFlag, 0);
  // A double click carries the second flag and sets the double-click flag;
  // its coordinates are signed 16-bit values.
  gPresses.clear();
  ::SendMessageA(view_->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(0xFFFE, 12));
  ASSERT_EQ(gPresses.size(), 1u);
  // 0xFFFE is 65534 unsigned but -2 as a signed 16-bit value, as for a pointer left of the view's
  // edge.
  EXPECT_EQ(gPresses[0].h, -2);
  EXPECT_EQ(gPresses[0].v, 12);
  EXPECT_EQ(gPresses[0].second, 1);
  EXPECT_EQ(gDoubleClickFlag, 1);
  // Without a document nothing reaches it.
  gPresses.clear();
  TbSetModeFlags(MODE_NO_DOCUMENT, 1);
  Mouse(WM_LBUTTONDOWN, 1, 1);
  Mouse(WM_LBUTTONDBLCLK, 1, 1);
  // The flag is cleared again so that the teardown runs with a document.
  TbSetModeFlags(MODE_NO_DOCUMENT, 0);
  EXPECT_TRUE(gPresses.empty());
}

TEST_F(ViewInputTest, ADoubleClickWithTool12IsIgnoredOnceItsUpdateRan) {
  struct Case {
    UINT tool;
    UINT updated;
    // Whether the double click still arrives after the update ran. It is held back only when the
    // updated command is the one that chose the tool: 32993 with the update of 32994 still gets
    // through.
    bool reaches;
  } cases[] = {{32993, 32993, false}, {32994, 32994, false}, {32993, 32994, true}, {32833, 32993, true}};
  for (const Case& c : cases) {
    // Without the reset the third case would begin with the update of 32993 already run by the
    // first case.
    ViewCmdResetState();
    Command(c.tool);
    // Before any update both switches are 1.
    gPresses.clear();
    Mouse(WM_LBUTTONDBLCLK, 5, 5);
    EXPECT_EQ(gPresses.size(), 1u) << c.tool;
    // Update runs only the command's update rule; the current tool stays as chosen.
    Update(c.updated);
    gPresses.clear();
    Mouse(WM_LBUTTONDBLCLK, 5, 5);
    EXPECT_EQ(gPresses.size(), c.reaches ? 1u : 0u) << c.tool << " " << c.updated;
    // A single press is never held back.
    gPresses.clear();
    Mouse(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(gPresses.size(), 1u);
  }
}

TEST_F(ViewInputTest, ThePointerTakesTheCurrentToolsCursorUnlessTheShopIsOpen) {
  struct Case {
    UINT command;
    // The number of the cursor resource, or 1 for the system arrow.
    int32_t kind;
  } cases[] = {{32835, 290}, {32905, 1004}, {32906, 1005}, {32838, 291}, {32836, 291}, {32837, 291},
               {32929, 291}, {32995, 163},  {32996, 1003}, {32993, 157}, {32994, 158}, {32833, 1},
               {32904, 1},   {32871, 1},    {32907, 1}};
  for (const Case& c : cases) {
    Command(c.command);
    Mouse(WM_MOUSEMOVE, 20, 20);
    EXPECT_EQ(view_->GetCursorKind(), c.kind) << c.command;
    // The arrow comes from the system, the others from the program's resources. LoadCursor gives
    // the same shared handle for the same cursor, so handles can be compared.
    HCURSOR expected = c.kind == 1 ? LoadCursorA(nullptr, IDC_ARROW)
                                   : LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(c.kind));
    // Two failed loads would otherwise compare equal as null.
    ASSERT_NE(expected, nullptr) << c.kind;
    EXPECT_EQ(view_->GetViewCursor(), expected) << c.command;
    EXPECT_EQ(GetCursor(), expected) << c.command;
  }
  // While the Shop is open the cursor stays as it is.
  gShellCmdHooks.shopActive = [] { return int32_t(1); };
  Command(32835);
  Mouse(WM_MOUSEMOVE, 21, 21);
  // Tool command 32835 would give kind 290, as in the first case. The 1 is what the last case,
  // 32907, left behind.
  EXPECT_EQ(view_->GetCursorKind(), 1);
}

// Every entry takes a place in the list: GetMenuItemID gives 0 for a separator and -1 for a
// submenu. Indexes into the result are therefore menu positions.
std::vector<UINT> Items(HMENU popup) {
  std::vector<UINT> ids;
  for (int i = 0; i < ::GetMenuItemCount(popup); ++i) ids.push_back(::GetMenuItemID(popup, i));
  return ids;
}

TEST_F(ViewInputTest, ContextMenusKeepTheCameraAndLightItemOnlyForThose) {
  struct Case {
    int16_t type;  // -1: nothing selected
    UINT firstItem;
    bool kept;
  } cases[] = {{-1, 32783, false}, {kObjLight, 32833, true}, {kObjCamera, 32833, true}, {kObjText, 32833, false}};
  for (const Case& c : cases) {
    Select(c.type);
    HMENU popup = nullptr;
    // Two handles come back, but only the outer menu is destroyed below, since DestroyMenu takes a
    // menu's submenus with it.
    HMENU menu = CSceneView::MakeContextMenu(&popup);
    ASSERT_NE(menu, nullptr) << c.type;
    ASSERT_NE(popup, nullptr);
    const std::vector<UINT> ids = Items(popup);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], c.firstItem) << c.type;
    const bool has = std::find(ids.begin(), ids.end(), 32781u) != ids.end();
    EXPECT_EQ(has, c.kept) << c.type;
    if (c.kept) {
      // The item must sit at index 9, the tenth entry with separators counted.
      EXPECT_EQ(ids[9], 32781u);
    }
    ::DestroyMenu(menu);
  }
}

// Ends the context menu once it shows, noting that it did.
bool gMenuShown = false;
// This runs from the idle hook while the menu is tracked. Until the popup window exists it returns
// FALSE and waits for a later call.
BOOL EndShownMenu(void*) {
  if (MenuPopupWindow(0)) {
    gMenuShown = true;
    EndMenu();
    return TRUE;
  }
  return FALSE;
}

TEST_F(ViewInputTest, TheContextMenuIsTrackedAtTheCursor) {
  gMenuShown = false;
  // Tracking a menu is modal, so the send below returns only after the menu has ended. The hook
  // has to be in place first, to end it from inside.
  HeadlessSetIdleHook(EndShownMenu, nullptr);
  ::SendMessageA(view_->m_hWnd, WM_CONTEXTMENU, WPARAM(view_->m_hWnd), MAKELPARAM(60, 50));
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_TRUE(gMenuShown);
  EXPECT_EQ(MenuPopupWindow(0), nullptr);
}

// One 3DFACE on layer 0 with corners (0,0,0), (2,0,0), (2,1,0) and (0,1,0). Each pair of lines is
// a group code and its value.
const char kDxf[] =
    "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2\n21\n0\n31\n0\n"
    "12\n2\n22\n1\n32\n0\n13\n0\n23\n1\n33\n0\n0\nENDSEC\n0\nEOF\n";

int gChooseFile = 0;

// Follows next only, so children are not counted; an empty chain gives 0.
int CountChain(SceneObject* o) {
  int n = 0;
  for (; o; o = o->next) ++n;
  return n;
}

TEST_F(ViewInputTest, ADroppedDxfIsImportedWithoutAsking) {
  const std::string path = WriteFile(dir_.file("face.dxf"), kDxf);
  gChooseFile = 0;
  // The whole hook table is copied and put back before the checks, so the replacements do not
  // reach other tests.
  DxfHooks saved = gDxfHooks;
  // The path comes from the drop, so a call here means that the import asked for a file after all.
  gDxfHooks.chooseFile = [](ConstStr255Param, const char*, const char*, char*, size_t) -> int32_t {
    ++gChooseFile;
    return 0;
  };
  // The import's options are accepted as they stand.
  gDxfHooks.optionsDialog = [](DxfOptions*) -> int32_t { return 0; };
  const int before = CountChain(EngGetSceneRoot());
  RECT r{};
  ::GetWindowRect(view_->m_hWnd, &r);
  // The point is in screen coordinates, ten pixels inside the view's window, so that the drop
  // lands on this view. Pump then lets the program handle it.
  ASSERT_TRUE(UserDropFiles(POINT{r.left + 10, r.top + 10}, {path}));
  Pump();
  gDxfHooks = saved;
  EXPECT_EQ(gChooseFile, 0);
  // One more object at the top level of the scene.
  EXPECT_EQ(CountChain(EngGetSceneRoot()), before + 1);
  // Any message box shown during the import fails the test with its text.
  for (const std::string& t : BoxTexts()) ADD_FAILURE() << t;
}

TEST_F(ViewInputTest, DroppedPicturesAndUnknownFilesByTheirKinds) {
  const std::string movie = WriteFile(dir_.file("clip.avi"), "not really a movie");
  const std::string network = dir_.path() + "/\\\\server\\share\\clip.avi";
  const std::string unknown = WriteFile(dir_.file("noextension"), "text");
  // The last part of the path alone is 274 characters, 270 plus the extension. The file is never
  // written.
  const std::string longMovie = dir_.path() + "/" + std::string(270, 'm') + ".avi";
  // A camera library item: its chunk right inside the movie's RIFF form.
  std::string camera("RIFF\x10\0\0\0AVI CAMR\x04\0\0\0abcd", 24);
  // The string is built with an explicit length of 24 because it holds zero bytes. The RIFF size
  // is 16, the 24 bytes less the 8-byte header, and the CAMR chunk holds 4 bytes. The .dat
  // extension gives no hint, so only the content can tell what it is.
  const std::string cameraFile = WriteFile(dir_.file("cam.dat"), camera);
  struct Case {
    std::string path;
    UINT message;  // 0: none
    bool beeps;
    bool backdrop;  // the path became the backdrop's
  } cases[] = {
      {network, 61656, false, false},
      {unknown, 289, true, false},
      {longMovie, 289, true, false},
      {cameraFile, 0, false, false},
      {movie, 0, false, true},
  };
  for (const Case& c : cases) {
    // The backdrop, boxes and beeps are cleared for each case, so that nothing from the case
    // before is counted.
    ScnSetBackdropPath(nullptr);
    HeadlessClearMessageBoxes();
    HeadlessClearBeeps();
    view_->DropFile(c.path.c_str());
    const std::vector<std::string> texts = BoxTexts();
    if (c.message) {
      ASSERT_FALSE(texts.empty()) << c.path;
      EXPECT_EQ(texts[0], Text(c.message)) << c.path;
      if (c.message == 289) {
        EXPECT_TRUE(HeadlessMessageBoxes()[0].type & MB_ICONEXCLAMATION);
      }
    }
    EXPECT_EQ(!HeadlessBeeps().empty(), c.beeps) << c.path;
    const char* kept = ScnGetBackdropPath();
    // The path is null when no backdrop was set, and that counts as not kept. The movie is kept
    // although its bytes are plain text.
    EXPECT_EQ(kept && c.path == kept, c.backdrop) << c.path;
    // The chooser's hint is cleared after the insertion.
    EXPECT_EQ(LibGetPictureNameHint(), nullptr);
    if (!c.backdrop && !c.message) {
      EXPECT_TRUE(texts.empty()) << c.path;
    }
  }
  // The last case left a path into the scratch folder as the backdrop, so it is cleared here.
  ScnSetBackdropPath(nullptr);
}

}  // namespace
}  // namespace cmdtest

namespace cmdtest {
namespace {

std::vector<std::string> gOpened;

// The application object records the documents it is asked to open.
class OpeningApp : public CVexaApp {
 public:
  // Only the name is recorded. Returning null reports that no document was opened, and a null path
  // is stored as an empty string because std::string cannot be built from null.
  CDocument* OpenDocumentFile(LPCSTR path) override {
    gOpened.push_back(path ? path : "");
    return nullptr;
  }
};

class SceneDropTest : public CommandTest {
 protected:
  // The fixture takes ownership of the application made here.
  CVexaApp* NewApp() override { return new OpeningApp; }
};

TEST_F(SceneDropTest, ADroppedSceneIsOpenedByTheApplicationUnderItsWholeName) {
  gOpened.clear();
  testsupport::ScratchDir dir;
  // No file is written under this name; the test only follows the name to the application.
  const std::string scene = dir.file("dropped scene.k3d");
  CSceneView* view = AppMainFrame->GetViewPane1();
  ASSERT_NE(view, nullptr);
  view->DropFile(scene.c_str());
  ASSERT_EQ(gOpened.size(), 1u);
  EXPECT_EQ(gOpened[0], scene);
  EXPECT_TRUE(BoxTexts().empty());
  // Dropped through the window system with a name longer than 260
  // characters: a name cut there would name another file.
  std::string folder = dir.path();
  // Each turn adds 30 characters and makes that folder, since mkdir creates one level at a time.
  // The loop ends at 280 or more, so with "/deep.k3d" the name has at least 289 characters.
  while (folder.size() < 280) {
    folder += "/folder-of-a-long-dropped-name";
    ::mkdir(folder.c_str(), 0700);
  }
  const std::string deep = folder + "/deep.k3d";
  RECT r{};
  ::GetWindowRect(view->m_hWnd, &r);
  ASSERT_TRUE(UserDropFiles(POINT{r.left + 10, r.top + 10}, {deep}));
  Pump();
  // One opening came from the direct call and one from the drop through the window.
  ASSERT_EQ(gOpened.size(), 2u);
  EXPECT_EQ(gOpened[1], deep);
}

}  // namespace
}  // namespace cmdtest
