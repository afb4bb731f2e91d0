// The filter dialogs' test fixture: a configuration folder whose filters
// folder holds the BMP and TGA plug-ins, the resource library, the window
// system and numbox class, the manager started with a settings file of its
// own, and scripted steps for modal runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "filters/fltmanager.h"
#include "filters/ui/fltdlg.h"
#include "tests/platform/user/fixture.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

namespace fltui {

const std::string& ConfigDir();
// The list file: the text given (sections and a [Filters] list), or the
// one FltRebuildList writes from the plug-ins when empty.
class DialogTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Restarts the manager over a list file of the text (empty: the plug-ins').
  void StartWith(const std::string& list);
  // The list file SetUp starts with (empty: the plug-ins').
  virtual std::string List() const { return ""; }
  // Steps run one per idle turn of the running dialog's loop, each with the
  // active window; when they run out a dialog still open is cancelled (and
  // the test fails).
  void Steps(std::vector<std::function<void(HWND)>> steps) { script_.Start(std::move(steps)); }
  static void Type(const std::string& text) { DialogScript::Type(text); }
  static POINT Centre(HWND control) { return DialogScript::Centre(control); }
  // A key of the settings file ("" when absent).
  std::string Setting(const std::string& section, const std::string& key) const;
  static std::string Text(HWND window);

  std::string settings_;
  std::string cwd_;
  testsupport::ScratchDir dir_;
  HMODULE module_ = nullptr;
  DialogScript script_;
};

}  // namespace fltui
