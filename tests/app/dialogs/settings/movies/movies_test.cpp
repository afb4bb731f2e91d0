// Movies rendered after the settings: the codec chosen on the compressor
// page is the stream handler of the next movie (checked by the independent
// checker, tests/tools/avicheck.py), and the save options' choice 2 holds
// for one render only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>

#include "app/dialogs/codecpage.h"
#include "app/dialogs/framepage.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/renderpage.h"
#include "app/dialogs/saveopts.h"
#include "app/dialogs/settingspage.h"
#include "app/shell/connect.h"
#include "app/shell/moviedlg.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"
#include "scene/moviefile.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "scene/rendersetup.h"
#include "suite/controls/nbxapi.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace {

std::function<void()> gIdleStep;
BOOL RunIdleStep(void*) {
  if (!gIdleStep) return FALSE;
  auto step = std::move(gIdleStep);
  gIdleStep = nullptr;
  step();
  return TRUE;
}

// Whether python3 is on the path (looked for without starting it: each
// start costs seconds on a loaded machine).
bool HavePython() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string file = dirs.substr(at, end - at) + "/python3";
    if (::access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// What our own reader finds in a movie: its frames and the stream's frame
// rectangle (as the writer stored it).
struct MovieFacts {
  LONG frames = -1;
  LONG width = -1, height = -1;
};
MovieFacts Read(const std::string& path) {
  MovieFacts f;
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) != 0) return f;
  PAVISTREAM stream = nullptr;
  if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0) {
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream, &info, sizeof info);
    f.frames = AVIStreamLength(stream);
    f.width = info.rcFrame.right - info.rcFrame.left;
    f.height = info.rcFrame.bottom - info.rcFrame.top;
    AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  return f;
}

class MoviesTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    AppConnectRenderSettingsHooks();
    HeadlessSetIdleHook(RunIdleStep, nullptr);
    view_ = MsMainView();
    ASSERT_NE(view_, nullptr);
    // Wire frames are quick to draw.
    view_->flags &= ~0xFu;
    EngSetFrameRate(10);
    ViewRenderBlock b{};
    RsGetCurrentBlock(&b);
    b.outputMode = 0;
    b.settings.mode = kRenderWireframe;
    b.word14 = 0;
    b.word112 = 0;
    b.word16 = 10;
    RsSetCurrentBlock(&b);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    gIdleStep = nullptr;
    CommandTest::TearDown();
  }
  static void Range(float end) {
    MovSetRangeMode(4);
    MovSetCustomStart(0);
    MovSetCustomEnd(end);
  }
  View3D* view_ = nullptr;
};

TEST_F(MoviesTest, ChosenMotionJpegIsTheHandlerOfTheNextMovie) {
  auto* d = new CMovieSettingsDlg(-1, nullptr);
  ASSERT_TRUE(d->Create(IDD_MOVIE_SETTINGS, nullptr));
  HWND page = d->CompressorPage()->m_hWnd;
  gIdleStep = [] {
    HWND chooser = ICCompressorChooseWindow();
    if (!chooser) return;
    ::SendDlgItemMessageA(chooser, kVfwChooseList, CB_SETCURSEL, 1, 0);
    ::PostMessageA(chooser, WM_COMMAND, IDOK, 0);
  };
  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
  ::SendDlgItemMessageA(page, IDC_CP_OUTPUT, CB_SETCURSEL, 2, 0);
  ::SendDlgItemMessageA(d->QualityPage()->m_hWnd, IDC_RQ_QUALITY, CB_SETCURSEL, 1, 0);
  d->OnOK();
  d->DestroyWindow();
  delete d;
  Range(0);
  const std::string path = apptest::ConfigFile("mjpg.avi");
  ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
  EXPECT_EQ(Read(path).frames, 1);
  if (!HavePython()) GTEST_SKIP() << "no python3 for the movie checker";
  const std::string cmd = "python3 " KINRA_SOURCE_DIR "/tests/tools/avicheck.py " + path + " --frames 1 --handler MJPG";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Each of the system's encoders in the compressor list, chosen on the
// compressor page with its quality and key-frame interval: the next
// rendered movie is in that codec (ffprobe reads its codec, its 11 frames
// and its size), our reader decodes every frame, and the render settings
// remember the codec and its options.
TEST_F(MoviesTest, EachSystemCodecChosenIsTheCodecOfTheNextMovie) {
  if (!VfwCompressorAt(2, nullptr, nullptr, 0)) GTEST_SKIP() << "built without libavcodec";
  const struct {
    DWORD handler;
    const char* codec;
  } wanted[] = {{KINRA_VFW_FOURCC('H', '2', '6', '4'), "h264"},
                {KINRA_VFW_FOURCC('F', 'M', 'P', '4'), "mpeg4"},
                {KINRA_VFW_FOURCC('F', 'F', 'V', '1'), "ffv1"},
                {KINRA_VFW_FOURCC('H', 'F', 'Y', 'U'), "huffyuv"}};
  for (const auto& w : wanted) {
    int index = -1;
    DWORD handler = 0;
    char name[64];
    for (int i = 0; VfwCompressorAt(i, &handler, name, sizeof name); ++i)
      if (handler == w.handler) index = i;
    ASSERT_GE(index, 2) << w.codec << " is not in the compressor list";
    auto* d = new CMovieSettingsDlg(-1, nullptr);
    ASSERT_TRUE(d->Create(IDD_MOVIE_SETTINGS, nullptr));
    HWND page = d->CompressorPage()->m_hWnd;
    gIdleStep = [index] {
      HWND chooser = ICCompressorChooseWindow();
      if (!chooser) return;
      ::SendDlgItemMessageA(chooser, kVfwChooseList, CB_SETCURSEL, (WPARAM)index, 0);
      ::SetDlgItemTextA(chooser, kVfwChooseQuality, "90");
      ::SetDlgItemTextA(chooser, kVfwChooseKey, "4");
      ::PostMessageA(chooser, WM_COMMAND, IDOK, 0);
    };
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED), 0);
    ::SendDlgItemMessageA(page, IDC_CP_OUTPUT, CB_SETCURSEL, 2, 0);
    d->OnOK();
    d->DestroyWindow();
    delete d;
    ViewRenderBlock b{};
    RsGetCurrentBlock(&b);
    EXPECT_EQ((DWORD)b.aviHandler, w.handler) << w.codec;
    EXPECT_EQ(b.aviQuality, 9000) << w.codec;
    EXPECT_EQ(b.aviKeyFrames, 4) << w.codec;
    Range(1);
    const std::string path = apptest::ConfigFile(std::string(w.codec) + ".avi");
    ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0) << w.codec;
    const MovieFacts facts = Read(path);
    EXPECT_EQ(facts.frames, 11) << w.codec;
    const std::string probe = Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                    "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" + path + "'");
    EXPECT_EQ(probe, std::string(w.codec) + "," + std::to_string(facts.width + 1) + "," +
                         std::to_string(facts.height + 1) + ",11\n")
        << w.codec;
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), 0);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), 0);
    PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr);
    EXPECT_NE(frames, nullptr) << w.codec;
    if (frames) {
      for (LONG k = 0; k < 11; ++k) EXPECT_NE(AVIStreamGetFrame(frames, k), nullptr) << w.codec << " " << k;
      AVIStreamGetFrameClose(frames);
    }
    AVIStreamRelease(stream);
    AVIFileRelease(file);
  }
}

TEST_F(MoviesTest, SaveOptionsChoiceTwoHoldsForOneRenderOnly) {
  view_->outputWord = 0;  // the view's own choice: the placeholder picture
  CSaveOptionsDlg save(nullptr);
  ASSERT_TRUE(save.Create(IDD_SAVE_OPTIONS, nullptr));
  ::CheckRadioButton(save.m_hWnd, IDC_SO_KEEP, IDC_SO_CHOICE2, IDC_SO_CHOICE2);
  save.OnOK();
  save.DestroyWindow();
  const std::string first = apptest::ConfigFile("override.avi");
  const std::string second = apptest::ConfigFile("own.avi");
  Range(0.2f);
  ASSERT_EQ(MovRender(first.c_str(), nullptr, 0), 0);
  EXPECT_EQ(MovGetContentOverride(), -1);
  EXPECT_EQ(AviGetRenderContentChoice(), -1);
  Range(0.2f);
  ASSERT_EQ(MovRender(second.c_str(), nullptr, 0), 0);
  // Every frame of the range, then the placeholder picture alone.
  MovieFacts a = Read(first), b = Read(second);
  EXPECT_EQ(a.frames, 3);
  EXPECT_EQ(b.frames, 1);
  EXPECT_NE(a.width, b.width);
  if (!HavePython()) GTEST_SKIP() << "no python3 for the movie checker";
  // The placeholder picture is 64 x 48.
  const std::string cmd = "python3 " KINRA_SOURCE_DIR "/tests/tools/avicheck.py " + second + " --frames 1 --width 64 --height 48";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// The range chosen on the settings dialog's range page is the range the
// next movie renders: at 10 frames a second the whole animation (a key at
// 1 s: 11 frames), the scene range (0.5 to 0.7 s: 3 frames), and a custom
// range of frames 3 to 6 (4 frames).  The custom range used to render the
// scene range: the dialog's OK sets the same range mode for both.
TEST_F(MoviesTest, TheRangeChosenInTheSettingsIsTheMoviesRange) {
  SceneObject* o = EngGetSceneRoot();
  ASSERT_NE(o, nullptr);
  EngSetCurrentTime(1.0f);
  ASSERT_EQ(EngSetKeyAtCurrentTime(o, kKeyAllChannels), 0);
  EngSetCurrentTime(0.0f);
  MovSetStartTime(0.5f);
  MovSetEndTime(0.7f);
  struct Case {
    int radio;
    LONG frames;
  } cases[] = {{IDC_FR_WHOLE, 11}, {IDC_FR_SCENE, 3}, {IDC_FR_CUSTOM, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    auto* d = new CMovieSettingsDlg(-1, nullptr);
    ASSERT_TRUE(d->Create(IDD_MOVIE_SETTINGS, nullptr));
    HWND range = d->RangePage()->m_hWnd;
    for (int id : {IDC_FR_WHOLE, IDC_FR_SCENE, IDC_FR_CUSTOM})
      ::CheckDlgButton(range, id, id == c.radio ? BST_CHECKED : BST_UNCHECKED);
    ::SendMessageA(range, WM_COMMAND, MAKEWPARAM(c.radio, BN_CLICKED), (LPARAM)::GetDlgItem(range, c.radio));
    if (c.radio == IDC_FR_CUSTOM) {
      for (const auto& [id, frame] : {std::pair{IDC_FR_START, 3}, std::pair{IDC_FR_END, 6}}) {
        NbxSetValue(range, id, frame, UNIT_NUMBER);
        ::SendMessageA(range, WM_COMMAND, MAKEWPARAM(id, kNbxCommit), (LPARAM)::GetDlgItem(range, id));
      }
    }
    // Every frame of the range goes into the movie.
    ::SendDlgItemMessageA(d->CompressorPage()->m_hWnd, IDC_CP_OUTPUT, CB_SETCURSEL, 2, 0);
    d->OnOK();
    d->DestroyWindow();
    delete d;
    const std::string path = apptest::ConfigFile("range" + std::to_string(c.radio) + ".avi");
    ASSERT_EQ(MovRender(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(Read(path).frames, c.frames);
  }
}

}  // namespace

namespace {

HWND FindDescendant(HWND root, int id) {
  for (HWND c = ::GetWindow(root, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == id) return c;
    if (HWND d = FindDescendant(c, id)) return d;
  }
  return nullptr;
}

TEST_F(MoviesTest, MakeMovieOptionsButtonEditsThePendingRender) {
  ViewRenderBlock b{};
  RsGetCurrentBlock(&b);
  b.rect[2] = 120;
  b.rect[3] = 160;
  RsSetCurrentBlock(&b);
  std::string caption;
  bool optionsShown = false;
  gIdleStep = [&] {
    HWND fileDialog = ::GetActiveWindow();
    HWND button = FindDescendant(fileDialog, kIdcMovieOptions);
    if (!button) {
      ::PostMessageA(fileDialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    char text[64] = "";
    ::GetWindowTextA(button, text, sizeof text);
    caption = text;
    // The options dialog: a new width (the height follows the kept
    // proportions), then OK; afterwards the file dialog is cancelled.
    gIdleStep = [&, fileDialog] {
      HWND options = ::GetActiveWindow();
      optionsShown = options != fileDialog && ::GetDlgItem(options, 1116) != nullptr;
      ::SetDlgItemTextA(options, 1116, "400");
      ::PostMessageA(options, WM_COMMAND, IDOK, 0);
      gIdleStep = [fileDialog] { ::PostMessageA(fileDialog, WM_COMMAND, IDCANCEL, 0); };
    };
    ::SendMessageA(::GetParent(button), WM_COMMAND, MAKEWPARAM(kIdcMovieOptions, BN_CLICKED), (LPARAM)button);
  };
  char out[512] = "";
  EXPECT_EQ(AppRunMovieFileDialog("AVI movie\0*.avi\0", "Save Movie As", ".AVI", "", out, sizeof out, nullptr), 0);
  EXPECT_EQ(caption, Text(kTxtMovieOptions));
  EXPECT_TRUE(optionsShown);
  RsGetCurrentBlock(&b);
  EXPECT_EQ(b.rect[3], 400);
  EXPECT_EQ(b.rect[2], 300);
}

}  // namespace
