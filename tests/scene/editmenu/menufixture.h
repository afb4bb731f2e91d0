// Shared set-up of the menu tests: the resource library (menu and alert
// texts), a scene frame for the alerts to belong to, the scene model with
// the renderer's type hooks and the editing layer's undo records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/edithooks.h"
#include "app/edit/objrebuild.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/clipboard.h"
#include "scene/objedithooks.h"
#include "scene/objmenu.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/scenewindow.h"
#include "tests/support/testsupport.h"

namespace menutest {

inline std::string S(ConstStr255Param s) { return std::string((const char*)s + 1, s[0]); }

inline Str255& P(const std::string& text) {
  static Str255 buffer;
  buffer[0] = (unsigned char)text.size();
  std::memcpy(buffer + 1, text.data(), text.size());
  return buffer;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    // A scene frame, so that alerts and error boxes are shown (and recorded).
    ASSERT_TRUE(scenetest::OpenSceneFrame("MenuTestFrame"));
    HeadlessClearMessageBoxes();
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    EditInstallSceneHooks();
    UndoReset();
    EditInitClipboard();
    MenuResetObjectMenus();
    gObjMenuHooks = ObjMenuHooks{};
    EditSetObjectMenuFlag(0);
  }
  void TearDown() override {
    UndoReset();
    EditInitClipboard();
    MenuResetObjectMenus();
    gObjMenuHooks = ObjMenuHooks{};
    gObjEditHooks = ObjEditHooks{};
    scenefx::ResetSceneModel();
    scenetest::CloseSceneFrame();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }

  // A new object with its default geometry, named, at the top level (or
  // under `parent`).
  static SceneObject* Add(int16_t type, const char* name, SceneObject* parent = nullptr) {
    SceneObject* o = EngNewObject(type);
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(ObjRebuildMesh(o) & 0xFFFF, 1);
    scenefx::SetName(o->name, name);
    if (parent)
      EngAddChild(parent, o);
    else
      EngAppendTopLevel(o);
    return o;
  }
  static void Select(SceneObject* o) {
    EngClearSelection();
    if (o) EngSelectObject(o);
  }
  static Outline OutlineOf(SceneObject* o) { return (Outline)EngGetAttachment(o, kAttachOutline); }

  // Texts of the message boxes shown so far.
  static std::vector<std::string> Boxes() { return scenetest::MessageBoxTexts(); }
  static std::string Text(int32_t number) { return scenetest::LoadedText(number); }

  HMODULE module_ = nullptr;
};

}  // namespace menutest
