// Pictures and movies out of the started program when the disk takes no
// more bytes (a file size limit stands in for a full disk).  Render > Export
// Picture tells the user that the file could not be written and leaves no
// cut-off picture under the chosen name; with room again the same export
// writes the whole picture.  Render > Render Movie says in one box that the
// file could not be written, not that a scene was not saved, and leaves no
// cut-off movie; a movie as pictures says so for a later frame, which the
// filter writes into a file of its own, too.  Every box carries the
// program's title.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "filters/fltapi.h"
#include "mac/alerts.h"
#include "scene/document.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/headless.h"
#include "scene/bridge.h"
#include "suite/runtime/rtstring.h"
#include "tests/app/shell/app/appfixture.h"
#include "tests/app/shell/commands/moviefix.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdExportPicture = 32774;
constexpr UINT kCmdRenderMovie = 32792;

std::string gChosen;  // what the export dialog answers

// The process may write no file past `bytes` while this lives; a write past
// it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  bool set() const { return set_; }

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
  bool set_ = false;
};

long long FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? (long long)info.st_size : -1;
}

// The caption every box of the program carries.
std::string AppTitle() {
  char title[256] = "";
  RtLoadResourceText(kTxtAppTitle, title, sizeof title);
  return title;
}

class ExportFullDiskTest : public apptest::AppTest {};

TEST_F(ExportFullDiskTest, AnExportTheDiskCannotHoldSaysSoAndLeavesNoFile) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  testsupport::ScratchDir dir;
  gChosen = dir.file("view.bmp");
  const BrgFilterHooks saved = gBrgFilterHooks;
  ASSERT_NE(gBrgFilterHooks.doExport, nullptr);  // the program's own filters
  gBrgFilterHooks.fileDialog = [](const BrgDialogRecord*, char* path, size_t size) -> int32_t {
    std::snprintf(path, size, "%s", gChosen.c_str());
    return 1;
  };
  auto exportPicture = [&] {
    HeadlessClearMessageBoxes();
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdExportPicture, 0), 0);
    Pump();
  };

  {
    // Room for the settings files the program may write, not for the
    // view's picture.
    FileSizeLimit full(16384);
    ASSERT_TRUE(full.set());
    exportPicture();
  }
  char expected[256] = "";
  ASSERT_GT(RtLoadResourceText(FLT_ERR_WRITE, expected, sizeof expected), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, expected);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, AppTitle());
  EXPECT_EQ(FileSize(gChosen), -1) << "a cut-off picture is left in " << gChosen;

  exportPicture();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  const std::string bytes = testsupport::ReadFileBytes(gChosen);
  ASSERT_GT(bytes.size(), 16384u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ((long long)bytes.size(), (long long)(uint8_t)bytes[2] | (long long)(uint8_t)bytes[3] << 8 |
                                         (long long)(uint8_t)bytes[4] << 16 | (long long)(uint8_t)bytes[5] << 24);

  gBrgFilterHooks = saved;
  Stop(app);
}

TEST_F(ExportFullDiskTest, AMovieTheDiskCannotHoldSaysTheFileWasNotWrittenAndLeavesNoFile) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  NewTextByDialog("Fg");
  testsupport::ScratchDir dir;
  const std::string movie = dir.file("movie.avi");
  const MovieHooks saved = gMovieHooks;
  cmdtest::MakeOneFrameMoviesAt(movie);
  auto renderMovie = [&] {
    HeadlessClearMessageBoxes();
    ::SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdRenderMovie, 0), 0);
    Pump();
  };
  {
    FileSizeLimit full(16384);
    ASSERT_TRUE(full.set());
    renderMovie();
  }
  EXPECT_EQ(MovErrorClass, kMovErrFrame);
  // One box, the writer's text: about the file, not about saving a scene,
  // which the user did not ask for, and not a bare "could not render" first.
  const std::vector<HeadlessMessageBox> boxes = HeadlessMessageBoxes();
  char expected[256] = "";
  EXPECT_GT(RtLoadResourceText(61606, expected, sizeof expected), 0);
  EXPECT_EQ(boxes.size(), 1u);
  if (!boxes.empty()) {
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].text.find("scene"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, AppTitle());
  }
  EXPECT_EQ(FileSize(movie), -1) << "a cut-off movie is left in " << movie;

  // With room again the same command writes the whole movie.
  renderMovie();
  gMovieHooks = saved;
  EXPECT_EQ(MovErrorClass, kMovErrNone);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  const std::string bytes = testsupport::ReadFileBytes(movie);
  EXPECT_GT(bytes.size(), 16384u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.size() > 12 ? bytes.substr(8, 4) : std::string(), "AVI ");
  DocClearModified();
  Stop(app);
}

// The calls a movie render in a picture format makes: frame 1 written,
// then the disk full for frame 2.
TEST_F(ExportFullDiskTest, ALaterFrameTheDiskCannotHoldSaysWhy) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  testsupport::ScratchDir dir;
  const uint32_t w = 128, h = 64, rowBytes = w * 3;  // 24 KB of rows
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 40 + rowBytes * h);
  ASSERT_NE(dib, nullptr);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biSize = 40;
  header->biWidth = (LONG)w;
  header->biHeight = (LONG)h;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biSizeImage = rowBytes * h;
  GlobalUnlock(dib);
  ASSERT_NE(gMovieHooks.exportFrame, nullptr);
  HeadlessClearMessageBoxes();
  EXPECT_EQ(gMovieHooks.exportFrame(dir.file("take.bmp").c_str(), dib, 2, 40.0), 1);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  {
    FileSizeLimit full(16384);
    ASSERT_TRUE(full.set());
    EXPECT_EQ(gMovieHooks.exportNextFrame(dib, 2), 0);
  }
  gMovieHooks.endExport();
  GlobalFree(dib);
  char expected[256] = "";
  ASSERT_GT(RtLoadResourceText(FLT_ERR_WRITE, expected, sizeof expected), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, expected);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, AppTitle());
  // The frame written whole stays: a sequence's finished pictures are the
  // user's to keep.
  EXPECT_GT(FileSize(dir.file("take0001.bmp")), 16384);
  Stop(app);
}

}  // namespace
