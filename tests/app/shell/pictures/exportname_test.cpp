// Render > Export Picture on the started program with a name whose
// extension no export filter writes: the user is told that, not that the
// format cannot hold the colour depth, and no file is made.  Render >
// Render Movie with a picture's name typed while the dialog shows the movie
// type renders the picture the name says.  Export Picture without a
// filter manager says that nothing can be exported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/user/headless.h"
#include "scene/bridge.h"
#include "scene/moviehooks.h"
#include "suite/runtime/rtstring.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/app/shell/commands/moviefix.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdExportPicture = 32774;
constexpr UINT kCmdRenderMovie = 32792;
std::string gExportName;

std::string Resource(UINT id) {
  char text[512] = "";
  return RtLoadResourceText(id, text, sizeof text) > 0 ? text : "";
}

// The texts of the message boxes shown since the last clearing.
std::vector<std::string> BoxTexts() {
  std::vector<std::string> texts;
  for (const HeadlessMessageBox& b : HeadlessMessageBoxes()) texts.push_back(b.text);
  return texts;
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

TEST_F(ExportNameTest, WithoutTheFilterManagerExportPictureSaysSo) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  const BrgFilterHooks saved = gBrgFilterHooks;
  BrgBridge().Shutdown();
  gBrgFilterHooks.startup = [](const BrgServiceRecord*) -> int32_t { return 0; };
  HeadlessClearMessageBoxes();
  ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdExportPicture, 0), 0);
  Pump();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Resource(kTxtBrgNoFilter)});
  BrgBridge().Shutdown();
  gBrgFilterHooks = saved;
  Stop(app);
}

// The file dialog answers the typed name with its first type, the movie,
// still chosen (cmdtest::MakeOneFrameMoviesAt); the render writes by the
// name's extension, so that format's depths decide, not the movie type's
// (the depth was refused for every picture name typed so).
TEST_F(ExportNameTest, APictureNameTypedUnderTheMovieTypeRendersThatPicture) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  testsupport::ScratchDir dir;
  const MovieHooks saved = gMovieHooks;
  struct Case {
    const char* name;
    UINT message;  // 0: written, no message
  } cases[] = {{"still.bmp", 0}, {"still.tga", 0}, {"still.gif", kTxtBrgNoExportFormat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    cmdtest::MakeOneFrameMoviesAt(path);
    HeadlessClearMessageBoxes();
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdRenderMovie, 0), 0);
    Pump();
    // One frame's picture, under the name or the first frame's number.
    std::string first = path;
    first.insert(first.rfind('.'), "0001");
    struct stat info;
    const bool written = ::stat(path.c_str(), &info) == 0 || ::stat(first.c_str(), &info) == 0;
    if (c.message) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{Resource(c.message)});
      EXPECT_FALSE(written);
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
      EXPECT_TRUE(written);
      EXPECT_GT(info.st_size, 54);
    }
  }
  gMovieHooks = saved;
  Stop(app);
}

}  // namespace
