// The object library on the started program: command 32801, the lights
// tab, Add with the scene's light into an empty folder, then a new scene
// and Apply of the listed item: the new scene holds a light of that name
// and colour.  The movie render is scripted (a small movie), the rest is
// the program's own road.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <sys/stat.h>

#include "app/dialogs/libadd.h"
#include "app/dialogs/libdlg.h"
#include "app/shell/connect.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "scene/moviefile.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/testsupport.h"

namespace {

std::string SmallMovie() {
  auto le32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  std::string avih = "avih";
  le32(avih, 56);
  avih += std::string(56, '\0');
  std::string list = "LIST";
  le32(list, uint32_t(4 + avih.size()));
  list += "hdrl" + avih;
  std::string out = "RIFF";
  le32(out, uint32_t(4 + list.size()));
  return out + "AVI " + list;
}

int32_t ScriptedRender(const char* path) {
  testsupport::WriteFileBytes(path, SmallMovie());
  MovErrorClass = kMovErrNone;
  return 0;
}

class LibraryRoadTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    AppConnectLibraryHooks();
    gLibAddHooks = LibAddHooks{};
    gLibAddHooks.renderMovie = ScriptedRender;
    CLibraryHostDlg::sRememberedTab = 0;
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    gLibAddHooks = LibAddHooks{};
    CommandTest::TearDown();
  }
  // Steps run one per idle turn of the modal loops, with the active window.
  void Steps(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    step_ = 0;
    HeadlessSetIdleHook(
        [](void* context) -> BOOL {
          auto* self = static_cast<LibraryRoadTest*>(context);
          if (self->step_ >= self->steps_.size()) return FALSE;
          self->steps_[self->step_++](GetActiveWindow());
          return TRUE;
        },
        this);
  }
  static CLibraryHostDlg* Host(HWND dialog) {
    return dynamic_cast<CLibraryHostDlg*>(CWnd::FromHandlePermanent(dialog));
  }
  std::vector<std::function<void(HWND)>> steps_;
  size_t step_ = 0;
  testsupport::ScratchDir dir_;
};

// The scene's first light, given the name; null when the scene has none.
SceneObject* NameTheSceneLight(const char* name) {
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) {
    if (o->type != kObjLight) continue;
    const size_t n = std::strlen(name);
    o->name[0] = (unsigned char)n;
    std::memcpy(o->name + 1, name, n);
    return o;
  }
  return nullptr;
}

// The lights tab chosen in the library dialog, then its Add button.
void AddOnTheLightsTab(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, IDC_LIB_TABS);
  TabCtrl_SetCurSel(tabs, 1);
  NMHDR header{tabs, UINT_PTR(IDC_LIB_TABS), UINT(TCN_SELCHANGE)};
  SendMessageA(dialog, WM_NOTIFY, IDC_LIB_TABS, LPARAM(&header));
  PostMessageA(dialog, WM_COMMAND, IDC_LIB_HOST_ADD, 0);
}

SceneObject* FindLight(const char* name) {
  const size_t n = std::strlen(name);
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next)
    if (o->type == kObjLight && o->name[0] == n && std::memcmp(o->name + 1, name, n) == 0) return o;
  return nullptr;
}

TEST_F(LibraryRoadTest, AddedLightAppliesIntoANewScene) {
  const char kName[] = "Roadlamp";
  SceneObject* light = NameTheSceneLight(kName);
  ASSERT_NE(light, nullptr);
  LightBlock* block = EngFindLightByName(light->name);
  ASSERT_NE(block, nullptr);
  block->colour = {0.25f, 0.5f, 0.75f};
  EngSetKeyNow(light);  // the colour goes into the light's key
  const std::string folder = dir_.file("lights");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  App().WriteProfileString("Lights", "DefDir", folder.c_str());

  int listed = -1;
  Steps({AddOnTheLightsTab, [](HWND item) { PostMessageA(item, WM_COMMAND, IDOK, 0); },
         [&](HWND d) {
           CLibraryHostDlg* host = Host(d);
           ASSERT_NE(host, nullptr);
           listed = int(SendDlgItemMessageA(host->LightPage()->m_hWnd, IDC_LIB_LIST, LB_GETCOUNT, 0, 0));
           PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
         }});
  Command(32801);
  EXPECT_EQ(listed, 1);
  EXPECT_NE(GetFileAttributesA((folder + "/Roadlamp.LIT").c_str()), INVALID_FILE_ATTRIBUTES);

  App().OnFileNew();
  Pump();
  ASSERT_EQ(FindLight(kName), nullptr);
  Steps({[&](HWND d) {
           CLibraryHostDlg* host = Host(d);
           ASSERT_NE(host, nullptr);
           SendMessageA(host->LightPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(kLibLightKind.applyId, BN_CLICKED), 0);
           PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
         }});
  Command(32801);
  SceneObject* applied = FindLight(kName);
  ASSERT_NE(applied, nullptr);
  LightBlock* appliedBlock = EngFindLightByName(applied->name);
  ASSERT_NE(appliedBlock, nullptr);
  EXPECT_EQ(appliedBlock->colour.red, 0.25f);
  EXPECT_EQ(appliedBlock->colour.green, 0.5f);
  EXPECT_EQ(appliedBlock->colour.blue, 0.75f);
  EXPECT_TRUE(BoxTexts().empty());
}

// Add onto a light item whose file is read-only: one box under the
// program's title says in words that the file is read-only, nothing is
// rendered and the file keeps its bytes.
TEST_F(LibraryRoadTest, AddOntoAReadOnlyItemSaysTheFileIsReadOnly) {
  const char kName[] = "Fixedlamp";
  SceneObject* light = NameTheSceneLight(kName);
  ASSERT_NE(light, nullptr);
  const std::string folder = dir_.file("lights");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  App().WriteProfileString("Lights", "DefDir", folder.c_str());
  const std::string item = folder + "/Fixedlamp.LIT";
  const std::string old = SmallMovie();
  testsupport::WriteFileBytes(item, old);
  ASSERT_EQ(chmod(item.c_str(), 0400), 0);
  static int renders = 0;
  renders = 0;
  gLibAddHooks.renderMovie = [](const char* path) {
    ++renders;
    return ScriptedRender(path);
  };

  HeadlessClearMessageBoxes();
  std::vector<HeadlessMessageBox> boxes;
  Steps({AddOnTheLightsTab, [](HWND item) { PostMessageA(item, WM_COMMAND, IDOK, 0); },
         [&](HWND d) {
           boxes = HeadlessMessageBoxes();
           PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
         }});
  Command(32801);
  chmod(item.c_str(), 0600);
  EXPECT_EQ(renders, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("read-only"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("disk"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, Text(57344));
  EXPECT_EQ(testsupport::ReadFileBytes(item), old);
}

// A prop item whose stored object is damaged: Apply on the props page says
// so in words, under the program's title, and adds nothing to the scene.
TEST_F(LibraryRoadTest, ApplyOfADamagedItemSaysItCannotBeRead) {
  const std::string folder = dir_.file("props");
  ASSERT_EQ(CreateDirectoryA(folder.c_str(), nullptr), TRUE);
  App().WriteProfileString("Props", "DefDir", folder.c_str());
  // A movie whose prop chunk holds no object tree.
  std::string item = SmallMovie();
  std::string chunk = "PROP";
  const std::string garbage(64, '\xFF');
  for (int i = 0; i < 4; ++i) chunk += char((garbage.size() >> (8 * i)) & 0xFF);
  item += chunk + garbage;
  const uint32_t riff = uint32_t(item.size() - 8);
  for (int i = 0; i < 4; ++i) item[4 + i] = char((riff >> (8 * i)) & 0xFF);
  testsupport::WriteFileBytes(folder + "/Damaged.PRP", item);
  int objects = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) ++objects;

  int listed = -1;
  std::vector<HeadlessMessageBox> boxes;
  Steps({[&](HWND d) {
           HWND tabs = GetDlgItem(d, IDC_LIB_TABS);
           TabCtrl_SetCurSel(tabs, 2);
           NMHDR header{tabs, UINT_PTR(IDC_LIB_TABS), UINT(TCN_SELCHANGE)};
           SendMessageA(d, WM_NOTIFY, IDC_LIB_TABS, LPARAM(&header));
         },
         [&](HWND d) {
           CLibraryHostDlg* host = Host(d);
           ASSERT_NE(host, nullptr);
           HWND page = host->PropPage()->m_hWnd;
           listed = int(SendDlgItemMessageA(page, IDC_LIB_LIST, LB_GETCOUNT, 0, 0));
           SendMessageA(page, WM_COMMAND, MAKEWPARAM(kLibPropKind.applyId, BN_CLICKED), 0);
           boxes = HeadlessMessageBoxes();
           PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
         }});
  Command(32801);
  EXPECT_EQ(listed, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("cannot be read"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, Text(57344));
  int after = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) ++after;
  EXPECT_EQ(after, objects);
}

}  // namespace
