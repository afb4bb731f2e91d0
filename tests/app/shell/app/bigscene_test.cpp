// A scene of 20,000 separate faces in the running program: Object > Import
// DXF of 20,000 triangles that touch nowhere ("one per layer" and "one
// parent" off, so each face is an object of its own), File > Save As by the
// typed name, then the program started again on the saved document.  The
// object menus list the same items in the same order, with the same marks,
// as they did before the menus' marking and the import's redraw were made
// to scale (the digests below were taken from that code on this document):
// after the open, and after a face is chosen from the Select menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "scene/objmenu.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

constexpr UINT kCmdImportDxf = 32773;
constexpr int kFaces = 20000;
// Taken from the menus before the change.
constexpr int32_t kExpectedCount = 20002;  // the faces and the start scene's objects
constexpr uint64_t kExpectedOpened = 0xbabc97c841be0e2dull, kExpectedChosen = 0x5003a741201ffda1ull;
constexpr int kPerLayerBox = 1094, kOneParentBox = 1095, kFitBox = 1033;

std::string Drawing(int count) {
  std::string t = "0\nSECTION\n2\nENTITIES\n";
  char buf[512];
  for (int i = 0; i < count; ++i) {
    const double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    std::snprintf(buf, sizeof buf,
                  "0\n3DFACE\n8\nL%d\n10\n%g\n20\n%g\n30\n0\n11\n%g\n21\n%g\n31\n0\n"
                  "12\n%g\n22\n%g\n32\n1\n13\n%g\n23\n%g\n33\n1\n",
                  i / 10000, x, y, x + 1, y, x, y + 1, x, y + 1);
    t += buf;
  }
  return t + "0\nENDSEC\n0\nEOF\n";
}

// The file dialog gets the typed name and Return; the options dialog its
// three boxes off, then Return.
struct ImportAnswers {
  std::string path;
  bool typed = false, confirmed = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<ImportAnswers*>(context);
    if (HeadlessPendingInput() > 0) return FALSE;
    HWND active = GetActiveWindow();
    if (!active || active == AppMainFrame->GetSafeHwnd()) return FALSE;
    if (!self->confirmed && GetDlgItem(active, kFitBox)) {
      for (int box : {kPerLayerBox, kOneParentBox, kFitBox}) CheckDlgButton(active, box, BST_UNCHECKED);
      self->confirmed = true;
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
    if (!self->typed) {
      self->typed = true;
      HeadlessTypeText(self->path.c_str());
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
    return FALSE;
  }
};

// Both object menus as one text: per menu its count, then each item's
// text and mark; with its FNV-1a digest.
struct MenuLook {
  int32_t count[2] = {0, 0};
  uint64_t digest = 1469598103934665603ull;
  std::string first, last;
};
MenuLook LookAtMenus() {
  MenuLook look;
  const int16_t menus[2] = {kObjNameMenuSelect, kObjNameMenuAlign};
  for (int m = 0; m < 2; ++m) {
    look.count[m] = MenuObjectItemCount(menus[m]);
    for (int32_t i = 1; i <= look.count[m]; ++i) {
      Str255 text;
      MenuObjectItemText(menus[m], i, text);
      std::string item((const char*)text + 1, text[0]);
      item += '\t';
      item += (char)MenuObjectItemMark(menus[m], i);
      item += '\n';
      for (unsigned char c : item) look.digest = (look.digest ^ c) * 1099511628211ull;
      if (m == 0 && i == 1) look.first = item;
      if (m == 0 && i == look.count[m]) look.last = item;
    }
  }
  return look;
}

class BigSceneTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
    EXPECT_EQ(chdir(cwd_), 0);
  }
  char cwd_[4096] = {};
  testsupport::ScratchDir dir_;
};

TEST_F(BigSceneTest, TheObjectMenusOfAnOpened20000FaceSceneListWhatTheyListedBefore) {
  const std::string dxf = dir_.file("faces.dxf"), document = dir_.file("faces.k3d");
  testsupport::WriteFileBytes(dxf, Drawing(kFaces));
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    ImportAnswers answers;
    answers.path = dxf;
    HeadlessSetIdleHook(&ImportAnswers::Idle, &answers);
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdImportDxf, 0), 0);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(answers.typed && answers.confirmed);
    int32_t objects = 0;
    EngCountObjects(EngGetSceneRoot(), &objects);
    ASSERT_GE(objects, kFaces) << "the faces were not imported as objects of their own";
    WriteCurrentScene(document);
    DocClearModified();
    Stop(app);
  }
  CVexaApp app;
  ASSERT_TRUE(Start(app, document.c_str()));
  Pump();
  const MenuLook opened = LookAtMenus();
  // A face from the middle of the Select menu chosen: it alone is marked.
  const int32_t middle = opened.count[0] / 2;
  EditSelectFromObjectMenu(kObjNameMenuSelect, middle);
  Pump();
  const MenuLook chosen = LookAtMenus();
  EXPECT_EQ(opened.first, std::string("Camera\t\0\n", 9));  // unmarked
  EXPECT_EQ(opened.count[0], kExpectedCount);
  EXPECT_EQ(opened.count[1], kExpectedCount);
  EXPECT_EQ(opened.digest, kExpectedOpened);
  EXPECT_EQ(chosen.digest, kExpectedChosen);
  Stop(app);
}

}  // namespace
}  // namespace apptest
