// The choosers installed at start-up run the common dialogs.
#include <string>

#include "app/shell/startup.h"
#include "mac/choosers.h"
#include "mac/files.h"
#include "mac/resources.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/colordlg.h"
#include "platform/resource/libloader.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

namespace {

// Each test queues its keystrokes first and then makes the modal call, which reads them from
// inside its own loop and returns once one of them closes the dialog. The fixture loads the
// resource module and installs the hooks before every test.
class DialogHooksTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    AppInstallDialogHooks();
  }
  void TearDown() override {
    // The hooks and module settings outlive a test, so they are cleared while the module is still
    // loaded; after FreeLibrary its handle is no longer valid.
    TbSetChooserHooks(nullptr);
    CColorDialog::SetRunner(nullptr);
    CommDlgSetTemplateModule(nullptr);
    TbSetResourceModule(nullptr);
    HeadlessClearInput();
    FreeLibrary(module_);
    UserTest::TearDown();
  }
  HMODULE module_ = nullptr;
  testsupport::ScratchDir dir_;
};

TEST_F(DialogHooksTest, OpenChooserRunsTheFileDialog) {
  testsupport::WriteFileBytes(dir_.file("Scene.txt"), "x");
  HeadlessTypeText(dir_.file("Scene.txt").c_str());
  HeadlessKeyPress(VK_RETURN);
  StandardFileReply reply{};
  TbStandardGetFile(nullptr, 0, nullptr, &reply);
  EXPECT_EQ(reply.sfGood, 1);
  EXPECT_EQ(std::string(TbFileSpecPath(&reply.sfFile)), dir_.file("Scene.txt"));

  // A file that is not there is refused (the box answers OK), then Esc.
  HeadlessTypeText(dir_.file("missing.txt").c_str());
  HeadlessKeyPress(VK_RETURN);
  // The refused name leaves the chooser open, so this key is what ends the call, with sfGood 0.
  HeadlessKeyPress(VK_ESCAPE);
  StandardFileReply none{};
  TbStandardGetFile(nullptr, 0, nullptr, &none);
  EXPECT_EQ(none.sfGood, 0);
}

TEST_F(DialogHooksTest, ColourDialogAnswersForTheColourChooser) {
  HeadlessKeyPress(VK_RETURN);
  CColorDialog ok(RGB(1, 2, 3));
  // DoModal returns the closing button's id: IDOK is 1, IDCANCEL is 2.
  EXPECT_EQ(ok.DoModal(), 1);
  EXPECT_EQ(ok.GetColor(), RGB(1, 2, 3));
  // Input left over from the first dialog would reach the second ahead of Esc.
  HeadlessClearInput();
  HeadlessKeyPress(VK_ESCAPE);
  CColorDialog cancelled(RGB(4, 5, 6));
  EXPECT_EQ(cancelled.DoModal(), 2);
}

}  // namespace
