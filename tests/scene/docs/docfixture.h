// Shared set-up of the document tests: the resource library loaded, the
// preferences at their defaults, the Undo and Redo item state captured.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/resource/libloader.h"
#include "scene/dochooks.h"
#include "scene/undo.h"
#include "tests/support/testsupport.h"

namespace doctest {

struct MenuItemState {
  std::string text;
  // Stays -1 until the shell hook sets a state, so "not touched" differs from both 0 and 1.
  int disabled = -1;
};
// The hooks below capture nothing, so they reach the recorded states through this function; its
// static map is shared by all files that include the header.
inline std::map<int32_t, MenuItemState>& MenuItems() {
  static std::map<int32_t, MenuItemState> items;
  return items;
}

class ResourcedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    MenuItems().clear();
    TbShellHooks shell = {};
    // A made-up handle that is merely non-null; it must not be used as a real window.
    shell.sceneFrameWindow = [] { return (HWND)(intptr_t)1; };
    shell.setCommandDisabled = [](int32_t c, int32_t d) { MenuItems()[c].disabled = d; };
    shell.setCommandText = [](int32_t c, const char* t) { MenuItems()[c].text = t; };
    TbSetShellHooks(&shell);
    DocSetHooks(nullptr);
  }
  void TearDown() override {
    // Undo is reset first, while the shell hooks and resources are still in place.
    UndoReset();
    DocSetHooks(nullptr);
    TbSetShellHooks(nullptr);
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

}  // namespace doctest
