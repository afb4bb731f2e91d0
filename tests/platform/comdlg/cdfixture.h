// A fresh window system with the dialogs' templates loaded, a scratch
// folder of files, and a way to drive a running modal dialog step by step
// from the idle hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "tests/platform/user/fixture.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

class ComDlgTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Steps run one per idle turn of the dialog's loop, with the dialog (the
  // active window).  After the last one the idle hook gives nothing more.
  void Steps(std::vector<std::function<void(HWND)>> steps) { script_.Start(std::move(steps)); }
  // Types the text, pressing Enter for each '\n'.
  static void Type(const std::string& text) { DialogScript::Type(text); }
  // The centre of a control of the dialog, in screen coordinates.
  static POINT Centre(HWND control) { return DialogScript::Centre(control); }

  HMODULE module_ = nullptr;
  testsupport::ScratchDir dir_;
  DialogScript script_;
};
