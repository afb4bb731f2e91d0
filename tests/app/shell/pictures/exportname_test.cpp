// Render > Export Picture on the started program with a name whose
// extension no export filter writes: the user is told that, not that the
// format cannot hold the colour depth, and no file is made.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "platform/user/headless.h"
#include "scene/bridge.h"
#include "suite/runtime/rtstring.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdExportPicture = 32774;
std::string gExportName;

std::string Resource(UINT id) {
  char text[512] = "";
  return RtLoadResourceText(id, text, sizeof text) > 0 ? text : "";
}

class ExportNameTest : public apptest::AppTest {};

TEST_F(ExportNameTest, ANameNoFilterWritesIsToldAsSuch) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  testsupport::ScratchDir dir;
  const BrgFilterHooks saved = gBrgFilterHooks;
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord*, char* path, size_t size) -> int32_t {
    std::snprintf(path, size, "%s", gExportName.c_str());
    return 1;
  };
  struct Case {
    const char* name;
    UINT message;  // 0: written, no message
  } cases[] = {{"view.gif", kTxtBrgNoExportFormat}, {"view.bmp", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gExportName = dir.file(c.name);
    HeadlessClearMessageBoxes();
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdExportPicture, 0), 0);
    Pump();
    struct stat info;
    if (c.message) {
      ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
      EXPECT_EQ(HeadlessMessageBoxes()[0].text, Resource(c.message));
      EXPECT_NE(HeadlessMessageBoxes()[0].text, Resource(kTxtBrgDepthRefused));
      EXPECT_NE(::stat(gExportName.c_str(), &info), 0);
    } else {
      EXPECT_TRUE(HeadlessMessageBoxes().empty());
      EXPECT_EQ(::stat(gExportName.c_str(), &info), 0);
    }
  }
  gBrgFilterHooks = saved;
  Stop(app);
}

}  // namespace
