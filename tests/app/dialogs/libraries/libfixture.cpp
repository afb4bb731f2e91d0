/*
 * Sets up and takes down the window system around each dialog test. SetUp loads the resource
 * library and hands its one handle to four users of templates and strings. TearDown clears those
 * four handles before it frees the library, so none of them refers to an unloaded module.
 */
#include "tests/app/dialogs/libraries/libfixture.h"

#include "platform/comctl/commctrl.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "mac/resources.h"

void LibDialogTest::SetUp() {
  UserResetState();
  KernelClockSetManual(true);
  HeadlessClearInput();
  HeadlessClearMessageBoxes();
  library_ = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(library_, nullptr);
  AfxSetResourceHandle(library_);
  RtSetResourceInstance(library_);
  TbSetResourceModule(library_);
  CommDlgSetTemplateModule(library_);
  InitCommonControls();
  // An empty script still arms the idle hook, so a dialog that opens unexpectedly is cancelled
  // instead of hanging.
  Steps({});
}

void LibDialogTest::TearDown() {
  HeadlessSetIdleHook(nullptr, nullptr);
  HeadlessClearInput();
  HeadlessClearMessageBoxes();
  CommDlgSetTemplateModule(nullptr);
  TbSetResourceModule(nullptr);
  RtSetResourceInstance(nullptr);
  AfxSetResourceHandle(nullptr);
  UserResetState();
  KernelClockSetManual(false);
  if (library_) FreeLibrary(library_);
}


