/*
 * Gives each dialog test a loaded template module and a scratch folder with files and a subfolder,
 * and undoes the global settings before the window system goes.
 */
#include "tests/platform/comdlg/cdfixture.h"

#include <sys/stat.h>

#include "platform/resource/libloader.h"
#include "platform/user/vkeys.h"

void ComDlgTest::SetUp() {
  UserTest::SetUp();
  module_ = LoadLibraryA(testsupport::ResourceFile());
  ASSERT_NE(module_, nullptr);
  CommDlgSetTemplateModule(module_);
  HeadlessClearMessageBoxes();
  Steps({});
  for (const char* name : {"b.txt", "c.TXT", "d.doc"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  ASSERT_EQ(mkdir(dir_.file("sub").c_str(), 0700), 0);
  testsupport::WriteFileBytes(dir_.file("sub/e.txt"), "x");
}

void ComDlgTest::TearDown() {
  HeadlessSetIdleHook(nullptr, nullptr);
  HeadlessClearInput();
  // The dialogs let go of the module before it is freed.
  CommDlgSetTemplateModule(nullptr);
  if (module_) FreeLibrary(module_);
  UserTest::TearDown();
}



