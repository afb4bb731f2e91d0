// Saving and the reports a user reads, on the started program: Save asks
// the save options when the main view's render option word is 2 and keeps
// the movie when told, the choice of the next render stays in the view; a
// new scene takes the render settings kept in the preferences and a read
// scene the codec of its file; the render progress shows times as the time
// line does; the library item dialog's output choice is the main view's; a
// failed open repaints the frame; failed commands show their error box.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/libadd.h"
#include "app/dialogs/libdlg.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/saveopts.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/shell/scenedoc.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "mac/appstate.h"
#include "mac/errors.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/rect.h"
#include "platform/kernel/fileapi.h"
#include "platform/mmio/mmio.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/vfw/vfw.h"
#include "render/env.h"
#include "render/view.h"
#include "scene/chunkstore.h"
#include "scene/docmenu.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/moviefile.h"
#include "scene/picsurf.h"
#include "scene/rendercmd.h"
#include "scene/prefs.h"
#include "scene/rendersetup.h"
#include "scene/renderhooks.h"
#include "scene/undo.h"
#include "scene/dxfhooks.h"
#include "scene/moviehooks.h"
#include "app/dialogs/srfeditor.h"
#include "players/metaplay.h"
#include "suite/runtime/progress.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/testsupport.h"

// The scene's current time (engine/keys.h, whose outline record the
// metafile player's headers define as well).
float EngGetCurrentTime();
void EngSetCurrentTime(float seconds);

namespace {

constexpr UINT kCmdSave = 57603;

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

// Every top-level chunk of the AVI form but the scene's own: what the
// render wrote.
std::string MoviePart(const std::string& path) {
  const std::string file = testsupport::ReadFileBytes(path);
  std::string movie;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = Le32(file, at + 4);
    const size_t whole = 8 + size + (size & 1);
    if (file.compare(at, 4, "SCNE") != 0) movie += file.substr(at, whole);
    at += whole;
  }
  return movie;
}

// Steps run one per idle turn of the modal loops, each with the active
// window.
class Steps {
 public:
  explicit Steps(std::vector<std::function<void(HWND)>> steps) : steps_(std::move(steps)) {
    HeadlessSetIdleHook(&Run, this);
  }
  ~Steps() { HeadlessSetIdleHook(nullptr, nullptr); }
  size_t Done() const { return next_; }

 private:
  static BOOL Run(void* context) {
    auto* self = static_cast<Steps*>(context);
    if (self->next_ >= self->steps_.size()) return FALSE;
    self->steps_[self->next_++](GetActiveWindow());
    return TRUE;
  }
  std::vector<std::function<void(HWND)>> steps_;
  size_t next_ = 0;
};

// The working output size: a movie rendered again after a change of it has
// frames of the other size.
void SetOutputSize(int16_t width, int16_t height) {
  ViewRenderBlock block{};
  RsGetCurrentBlock(&block);
  block.rect[0] = 0;
  block.rect[1] = 0;
  block.rect[2] = height;
  block.rect[3] = width;
  RsSetCurrentBlock(&block);
}

class SavingTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    doc_ = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
    ASSERT_NE(doc_, nullptr);
    ASSERT_NE(MsMainView(), nullptr);
    // A short range and small frames: the saves render quickly.
    EngSetFrameRate(4);
    SetOutputSize(64, 48);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    TbSetModeFlags(MODE_RENDER_JOB, 0);
    CommandTest::TearDown();
  }
  CSceneDoc* doc_ = nullptr;
  testsupport::ScratchDir dir_;
};

// The save options dialog as the user answers it: the radio button, then OK.
std::function<void(HWND)> Answer(int button, bool* seen) {
  return [button, seen](HWND dialog) {
    *seen = ::GetDlgItem(dialog, IDC_SO_KEEP) && ::IsDlgButtonChecked(dialog, IDC_SO_KEEP) == BST_CHECKED;
    ::CheckRadioButton(dialog, IDC_SO_KEEP, IDC_SO_CHOICE2, button);
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
}

TEST_F(SavingTest, SaveKeepsTheMovieWhenTheOptionsSaySo) {
  const std::string path = dir_.file("keep.k3d");
  ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
  const std::string movie = MoviePart(path);
  ASSERT_FALSE(movie.empty());
  // The render asked for the movie file: the word is 2, so Save asks.
  MsMainView()->outputWord = 2;
  // A re-render would write frames of another size.
  SetOutputSize(32, 24);
  DocMarkModified();
  // Every render starts by clearing the movie writer's error class.
  MovErrorClass = 99;
  bool opened = false;
  {
    Steps steps({Answer(IDC_SO_KEEP, &opened)});
    Command(kCmdSave);
    EXPECT_EQ(steps.Done(), 1u);
  }
  EXPECT_TRUE(opened);  // box 1156 checked when it opened
  EXPECT_EQ(MovErrorClass, 99);  // nothing rendered
  EXPECT_TRUE(MoviePart(path) == movie);
  EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_EQ(MsMainView()->outputWord, 2);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SavingTest, TheChosenRenderStaysTheMainViewsOptionWord) {
  struct Case {
    int button;
    int16_t wordAfter;
  } cases[] = {{IDC_SO_CHOICE0, 0}, {IDC_SO_CHOICE2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string path = dir_.file("again" + std::to_string(c.button) + ".k3d");
    SetOutputSize(64, 48);
    // The first movie has rendered frames (choice 1).
    MsMainView()->outputWord = 1;
    ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
    const std::string movie = MoviePart(path);
    MsMainView()->outputWord = 2;
    SetOutputSize(32, 24);
    DocMarkModified();
    MovErrorClass = 99;
    bool opened = false;
    {
      Steps steps({Answer(c.button, &opened)});
      Command(kCmdSave);
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(MovErrorClass, kMovErrNone);  // rendered again
    if (c.wordAfter == 0) EXPECT_TRUE(MoviePart(path) != movie);  // the placeholder only
    EXPECT_EQ(MsMainView()->outputWord, c.wordAfter);
    EXPECT_EQ(MovGetContentOverride(), -1);  // used by that render only
  }
  // With the word at 0 the next Save asks nothing.
  MsMainView()->outputWord = 0;
  DocMarkModified();
  {
    Steps steps({[](HWND d) { ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
    Command(kCmdSave);
    EXPECT_EQ(steps.Done(), 0u);
  }
  EXPECT_FALSE(doc_->IsModified());
}

// View > Smooth chosen for the camera view stays its drawing mode through
// a save that renders, and the saved scene opens with it (the save's render
// took the view's mode from working settings the choice had not reached,
// and put the view back to wire frame).
TEST_F(SavingTest, TheCameraViewsDrawingModeChoiceOutlivesASave) {
  View3D* camera = MsMainView();
  ASSERT_EQ(camera->kind, kViewKindCamera);
  Command(32786);  // View > Smooth
  ASSERT_EQ(EngViewDrawMode(camera), 4);
  const std::string path = dir_.file("smooth.k3d");
  MsMainView()->outputWord = 1;  // the save renders its frames
  MovErrorClass = 99;
  ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
  EXPECT_EQ(MovErrorClass, kMovErrNone);  // rendered
  EXPECT_EQ(EngViewDrawMode(camera), 4);
  DocClearModified();
  ASSERT_TRUE(App().OpenDocumentFile(path.c_str()) != nullptr);
  Pump();
  ASSERT_NE(MsMainView(), nullptr);
  EXPECT_EQ(EngViewDrawMode(MsMainView()), 4);
}

TEST_F(SavingTest, ANewSceneTakesTheKeptRenderSettingsAndAReadOneItsFiles) {
  ViewRenderBlock kept{};
  RsGetCurrentBlock(&kept);
  kept.rect[0] = 0;
  kept.rect[1] = 0;
  kept.rect[2] = 90;   // height
  kept.rect[3] = 120;  // width
  kept.settings.antialias = 1;
  kept.movieChoice = 2;
  kept.aviHandler = mmioFOURCC('m', 's', 'v', 'c');
  kept.aviQuality = 7500;
  RsWriteRenderBlock(&kept, PrefsGetRenderSettings());
  App().OnFileNew();
  Pump();
  ViewRenderBlock now{};
  RsGetCurrentBlock(&now);
  EXPECT_EQ(now.rect[2], 90);
  EXPECT_EQ(now.rect[3], 120);
  EXPECT_EQ(now.settings.antialias, 1);
  EXPECT_EQ(AviCompressOptions()->fccHandler, kept.aviHandler);
  EXPECT_EQ(AviCompressOptions()->dwQuality, DWORD(7500));
  ASSERT_NE(MsMainView(), nullptr);
  EXPECT_EQ(MsMainView()->outputWord, 2);

  // A scene saved with its own codec brings it back when it is read.
  now.aviHandler = kVfwHandlerDIB;
  now.aviQuality = -1;
  RsSetCurrentBlock(&now);
  MsPublishCompressOptions(&now);
  const std::string path = dir_.file("codec.k3d");
  doc_ = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
  ASSERT_NE(doc_, nullptr);
  // A copy: the document stays untitled, so that the open reads the file.
  ASSERT_TRUE(doc_->DoSave(path.c_str(), FALSE));
  AviCompressOptions()->fccHandler = kept.aviHandler;
  ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
  Pump();
  EXPECT_EQ(AviCompressOptions()->fccHandler, kVfwHandlerDIB);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SavingTest, RenderProgressShowsTimesInTheTimeLinesFormat) {
  for (int32_t format : {kTlFormatFrames, kTlFormatMinSecFrames, kTlFormatSecHundredths}) {
    SCOPED_TRACE(format);
    TlSetTimeFormat(format);
    ProgressOpen();
    ASSERT_NE(ProgressCurrent(), nullptr);
    ProgressShow(2.5f, 10.0f);
    char shown[64] = "", end[64] = "";
    ::GetDlgItemTextA(ProgressCurrent()->GetSafeHwnd(), IDC_RP_TIME, shown, sizeof shown);
    ::GetDlgItemTextA(ProgressCurrent()->GetSafeHwnd(), IDC_RP_END, end, sizeof end);
    ProgressClose();
    Str255 expected = {0}, expectedEnd = {0};
    TlFormatTime(2.5f, expected, format, float(EngGetFrameRate()));
    TlFormatTime(10.0f, expectedEnd, format, float(EngGetFrameRate()));
    EXPECT_EQ(std::string(shown), std::string((const char*)expected + 1, expected[0]));
    EXPECT_EQ(std::string(end), std::string((const char*)expectedEnd + 1, expectedEnd[0]));
  }
  TlSetTimeFormat(kTlFormatSecFrames);
}

// Where the progress dialog and the render preview stand while a movie
// renders: seen at the first progress report.
struct RenderWindows {
  bool seen = false;
  RECT progress{}, preview{};
  std::string previewTitle;
};
RenderWindows gRenderWindows;
void (*gShowProgress)(float, float) = nullptr;
void RecordRenderWindows(float time, float end) {
  if (gShowProgress) gShowProgress(time, end);
  if (gRenderWindows.seen || !ProgressCurrent()) return;
  HWND preview = ::FindWindowA(nullptr, gRenderWindows.previewTitle.c_str());
  if (!preview || !::IsWindowVisible(preview)) return;
  ::GetWindowRect(ProgressCurrent()->GetSafeHwnd(), &gRenderWindows.progress);
  ::GetWindowRect(preview, &gRenderWindows.preview);
  gRenderWindows.seen = true;
}

// A render that shows its frames in the preview: the progress dialog does
// not cover the picture (both opened at the screen's top left, the dialog
// over the preview) and stays on the screen.
TEST_F(SavingTest, TheRenderProgressLeavesThePreviewInSight) {
  const std::string path = dir_.file("preview.k3d");
  MsMainView()->outputWord = 1;  // the save renders the movie's frames
  gRenderWindows = RenderWindows{};
  gRenderWindows.previewTitle = Text(61641);
  ASSERT_FALSE(gRenderWindows.previewTitle.empty());
  gShowProgress = gRenderHooks.showProgress;
  gRenderHooks.showProgress = RecordRenderWindows;
  const BOOL saved = doc_->DoSave(path.c_str(), TRUE);
  gRenderHooks.showProgress = gShowProgress;
  ASSERT_TRUE(saved);
  ASSERT_TRUE(gRenderWindows.seen);
  RECT overlap{};
  EXPECT_FALSE(::IntersectRect(&overlap, &gRenderWindows.progress, &gRenderWindows.preview))
      << "progress " << gRenderWindows.progress.left << "," << gRenderWindows.progress.top << " "
      << gRenderWindows.progress.right << "," << gRenderWindows.progress.bottom << "; preview "
      << gRenderWindows.preview.left << "," << gRenderWindows.preview.top << " " << gRenderWindows.preview.right
      << "," << gRenderWindows.preview.bottom;
  EXPECT_GE(gRenderWindows.progress.left, 0);
  EXPECT_GE(gRenderWindows.progress.top, 0);
  EXPECT_LE(gRenderWindows.progress.right, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_LE(gRenderWindows.progress.bottom, ::GetSystemMetrics(SM_CYSCREEN));
}

// A save that renders one frame or every frame of the range leaves the
// scene at the time the user had: the render's time steps are its own.
TEST_F(SavingTest, ASaveThatRendersKeepsTheUsersTime) {
  for (int16_t word : {int16_t(1), int16_t(2)}) {
    SCOPED_TRACE(word);
    const std::string path = dir_.file("time" + std::to_string(word) + ".k3d");
    MsMainView()->outputWord = word;
    EngSetCurrentTime(0.75f);
    ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
    EXPECT_FLOAT_EQ(EngGetCurrentTime(), 0.75f);
  }
}

TEST_F(SavingTest, TheLibraryItemsOutputChoiceIsTheMainViews) {
  View3D* view = MsMainView();
  view->outputWord = 2;
  int16_t atOpen = -1, chosen = -1;
  {
    Steps steps({[](HWND d) { ::PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_ADD, 0); },
                 [&](HWND item) {
                   atOpen = MsMainView()->outputWord;
                   ::SendDlgItemMessageA(item, IDC_LIB_ITEM_OUTPUT, CB_SETCURSEL, 1, 0);
                   ::SendMessageA(item, WM_COMMAND, MAKEWPARAM(IDC_LIB_ITEM_OUTPUT, CBN_SELCHANGE),
                                  LPARAM(::GetDlgItem(item, IDC_LIB_ITEM_OUTPUT)));
                   chosen = MsMainView()->outputWord;
                   ::PostMessageA(item, WM_COMMAND, IDCANCEL, 0);
                 },
                 [](HWND d) { ::PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0); }});
    Command(32801);
    EXPECT_EQ(steps.Done(), 3u);
  }
  EXPECT_EQ(atOpen, 0);  // the item dialog starts at choice 0
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(MsMainView()->outputWord, 2);  // the page puts the saved one back
}

TEST_F(SavingTest, AFailedOpenRepaintsTheFrameAndSaysWhy) {
  const std::string path = dir_.file("notascene.k3d");
  testsupport::WriteFileBytes(path, std::string("RIFF\x04\0\0\0AVI ", 12));
  HWND frame = FrameWindow();
  Pump();
  ::ValidateRect(frame, nullptr);
  ASSERT_FALSE(::GetUpdateRect(frame, nullptr, FALSE));
  EXPECT_EQ(App().OpenDocumentFile(path.c_str()), nullptr);
  EXPECT_TRUE(::GetUpdateRect(frame, nullptr, FALSE));
  // The message names the file.
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find(Text(kMsgNotASceneFile)), std::string::npos) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find(path), std::string::npos) << BoxTexts()[0];
}

// A damaged scene file (a saved scene cut short) opened over an open scene:
// the message, and the open scene stays what it was, with its name (the
// read left it untouched), in the document and the frame's title.
TEST_F(SavingTest, ADamagedFileOpenedOverASceneLeavesTheSceneAndItsName) {
  const std::string good = dir_.file("title.k3d");
  ASSERT_TRUE(doc_->DoSave(good.c_str(), TRUE));
  ASSERT_NE(App().OpenDocumentFile(good.c_str()), nullptr);
  const SceneDoc scene = DocGetCurrent();
  const std::string bytes = testsupport::ReadFileBytes(good);
  const std::string bad = dir_.file("cut.k3d");
  testsupport::WriteFileBytes(bad, bytes.substr(0, bytes.size() / 2));
  HeadlessClearMessageBoxes();
  EXPECT_EQ(App().OpenDocumentFile(bad.c_str()), nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find(Text(kMsgNotASceneFile)), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(DocGetCurrent(), scene);
  EXPECT_STREQ(doc_->GetPathName(), good.c_str());
  EXPECT_STREQ(doc_->GetTitle(), "title.k3d");
  char caption[256] = "";
  ::GetWindowTextA(FrameWindow(), caption, sizeof caption);
  EXPECT_EQ(std::string(caption).rfind("title.k3d", 0), 0u) << caption;
}

// A recent scene whose file was deleted since, chosen from the File menu's
// list: the message says the file could not be opened, naming it, not that
// it is damaged; the entry leaves the list and the open scene stays.
TEST_F(SavingTest, ARecentSceneWhoseFileIsGoneSaysSoAndLeavesTheList) {
  const std::string gone = dir_.file("gone.k3d"), kept = dir_.file("kept.k3d");
  ASSERT_TRUE(doc_->DoSave(gone.c_str(), TRUE));
  ASSERT_TRUE(doc_->DoSave(kept.c_str(), TRUE));
  ASSERT_GE(App().GetRecentFileCount(), 2);
  ASSERT_STREQ(App().GetRecentFile(0), kept.c_str());
  ASSERT_STREQ(App().GetRecentFile(1), gone.c_str());
  ASSERT_EQ(std::remove(gone.c_str()), 0);
  const SceneDoc scene = DocGetCurrent();
  HeadlessClearMessageBoxes();
  Command(ID_FILE_MRU_FILE1 + 1);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find(Text(kMsgCannotOpenFile)), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(BoxTexts()[0].find(Text(kMsgNotASceneFile)), std::string::npos) << BoxTexts()[0];
  EXPECT_NE(BoxTexts()[0].find(gone), std::string::npos) << BoxTexts()[0];
  for (int i = 0; i < App().GetRecentFileCount(); ++i) EXPECT_STRNE(App().GetRecentFile(i), gone.c_str()) << i;
  EXPECT_EQ(DocGetCurrent(), scene);
  EXPECT_STREQ(doc_->GetPathName(), kept.c_str());
}

// Yes to the save question of File > Exit saves the program's own file, as
// File > Save does: the movie with the scene chunk, which opens again.  It
// wrote the document layer's bare scene stream over the opened file, and
// the next open said it was not a scene file.
TEST_F(SavingTest, YesToTheExitQuestionSavesTheProgramsOwnFile) {
  constexpr UINT kCmdExit = 57665;
  const std::string path = dir_.file("asked.k3d");
  ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
  // Read from its file after File > New, as a user opens a scene, then
  // changed.
  Command(57600);
  ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
  ASSERT_NE(DocGetCurrent(), nullptr);
  ASSERT_EQ((*DocGetCurrent())->hasFile, 1);
  DocMarkModified();
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDYES);
  Command(kCmdExit);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);  // the question, answered Yes
  EXPECT_EQ(AppMainFrame, nullptr);              // and the program went
  const std::string bytes = testsupport::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
}

TEST_F(SavingTest, AFailedDocumentCommandShowsItsErrorBox) {
  // File > New refused while a render job runs: the report's line in an
  // error box over the scene frame.
  TbSetModeFlags(MODE_RENDER_JOB, 1);
  EXPECT_EQ(DocFileMenu(kFileItemNew), int32_t(kDocErrBusyRendering));
  TbSetModeFlags(MODE_RENDER_JOB, 0);
  Str255 message = {0};
  ASSERT_EQ(EngFormatError(kDocContextNew, OSErr(kDocErrBusyRendering), message), 0);
  const std::string text((const char*)message + 1, message[0]);
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
  EXPECT_EQ(box.owner, FrameWindow());
  EXPECT_NE(box.text.find(text), std::string::npos) << box.text;
  EXPECT_NE(box.text.find(TbErrorNumberText(OSErr(kDocErrBusyRendering))), std::string::npos) << box.text;
  EXPECT_TRUE(box.type & MB_ICONERROR);
}

TEST_F(SavingTest, AMissingBackdropFileTakesThePictureOut) {
  SceneDoc doc = DocGetCurrent();
  ASSERT_NE(doc, nullptr);
  Surface backdrop = EngNewSurface();
  ASSERT_NE(backdrop, nullptr);
  ASSERT_EQ(LibSetBackdropSurface(doc, backdrop), 0);
  ASSERT_EQ(EnvGetBackdrop(), backdrop);
  ASSERT_NE(gDocHooks.resetLibraryItem, nullptr);
  gDocHooks.resetLibraryItem(1);
  EnvSettings env{};
  DocGetEnvSettings(doc, &env);
  EXPECT_EQ(env.backdrop, nullptr);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SavingTest, TheExportDepthIsTheDocumentsOutputDepth) {
  struct Case {
    int16_t depth, antialias, exported;
  } cases[] = {{32, 1, 32}, {32, 0, 24}, {24, 0, 24}, {8, 0, 16}, {16, 1, 16}};
  ASSERT_NE(gMovieHooks.exportDepth, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth * 10 + c.antialias);
    ViewRenderBlock block{};
    RsGetCurrentBlock(&block);
    block.depth = c.depth;
    block.antialiasMode = c.antialias;
    RsSetCurrentBlock(&block);
    EXPECT_EQ(gMovieHooks.exportDepth(), c.exported);
  }
}

TEST_F(SavingTest, TheEnginesSmallerCallsReachTheProgram) {
  // The key visits register the current document; the DXF import's undo
  // reset, the surface editor's backdrop and the metafile progress are the
  // program's own.
  ASSERT_NE(gEngSceneHooks.currentDocument, nullptr);
  EXPECT_EQ(gEngSceneHooks.currentDocument(), (void*)DocGetCurrent());
  ASSERT_NE(gDxfHooks.undoReset, nullptr);
  UndoPush([](void*, int16_t) {}, nullptr, nullptr, nullptr, 1);
  ASSERT_GE(UndoCount(), 1);
  gDxfHooks.undoReset();
  EXPECT_EQ(UndoCount(), 0);
  Surface s = EngNewSurface();
  ASSERT_NE(gSrfEditorHooks.setBackdrop, nullptr);
  gSrfEditorHooks.setBackdrop(s);
  EXPECT_EQ(EnvGetBackdrop(), s);
  EnvSetBackdrop(nullptr);
  EngDisposeSurface(s);
  EXPECT_EQ(gMetaProgressHooks.setPos, &PrgSetPos);
  EXPECT_NE(gDocHooks.syncPlaybackSpeed, nullptr);
}

}  // namespace
