// The previews and movies of the dialogs, on the started program: a
// library page's movie preview plays from its play bar; the camera item
// dialog offers the main view's camera and its movie output choice gives
// the written item its movie; the environment page's preview renders on
// its timer and starts over when the fog changes or Apply runs; the
// compressor chooser of the movie settings shows the program's sample
// frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/codecpage.h"
#include "app/dialogs/envdlg.h"
#include "app/dialogs/envpage.h"
#include "app/dialogs/libadd.h"
#include "app/dialogs/libdlg.h"
#include "app/dialogs/libpages.h"
#include "app/dialogs/moviesettings.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/winmsg.h"
#include "platform/vfw/mciwnd.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"
#include "platform/kernel/globalmem.h"
#include "scene/moviefile.h"
#include "scene/movsettings.h"
#include "scene/rendersetup.h"
#include "scene/thumbs.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/moviereader.h"
#include "tests/support/moviewriter.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdObjectLibrary = 32801;
constexpr UINT kCmdEnvironment = 32800;
constexpr UINT kCmdMovieSettings = 32998;

// Steps of the modal loops: each runs at an idle turn of the loop with the
// active window and answers whether it is done; a step that is not done is
// tried again at the next idle turn, after the loop has waited for its
// timers (the manual clock moves meanwhile).
class Script {
 public:
  using Step = std::function<bool(HWND)>;
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) { HeadlessSetIdleHook(&Run, this); }
  ~Script() { HeadlessSetIdleHook(nullptr, nullptr); }
  size_t Done() const { return next_; }

 private:
  static BOOL Run(void* context) {
    auto* self = static_cast<Script*>(context);
    if (self->next_ >= self->steps_.size()) return FALSE;
    // A step that waits gives up after a bound, so that a test fails
    // instead of hanging.
    if (++self->tries_ > 20000) {
      ADD_FAILURE() << "step " << self->next_ << " never done";
      self->next_ = self->steps_.size();
      if (HWND active = GetActiveWindow()) PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
      return FALSE;
    }
    if (!self->steps_[self->next_](GetActiveWindow())) return FALSE;
    ++self->next_;
    self->tries_ = 0;
    return TRUE;
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  int tries_ = 0;
};

// A step that does something and is done.
Script::Step Do(std::function<void(HWND)> f) {
  return [f](HWND d) {
    f(d);
    return true;
  };
}

// Steps that wait for their window: the library dialog (idle again after
// an add's render, whose progress dialog is active meanwhile) and the item
// dialog.
bool IsLibraryHost(HWND d) { return dynamic_cast<CLibraryHostDlg*>(CWnd::FromHandlePermanent(d)) != nullptr; }
bool IsItemDialog(HWND d) { return d && ::GetDlgItem(d, IDC_LIB_ITEM_OUTPUT) != nullptr; }
// The library dialog closed once its camera page is idle again (the item
// dialog's end gives the activation to the main window, its owner, so the
// dialog is found from its page).
Script::Step CloseLibrary() {
  return [](HWND) {
    CLibPage* page = CCameraLibPage::sLast;
    if (!page || !page->m_hWnd || !page->m_idle) return false;
    HWND host = page->m_hWnd;
    while ((::GetWindowLongA(host, GWL_STYLE) & WS_CHILD) && ::GetParent(host)) host = ::GetParent(host);
    if (!IsLibraryHost(host)) return false;
    ::PostMessageA(host, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
    return true;
  };
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}
void PutLe32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// The movie file with one more chunk at the end of its RIFF form.
void AppendChunk(const std::string& path, const char tag[4], const std::string& payload) {
  std::string file = testsupport::ReadFileBytes(path);
  ASSERT_GE(file.size(), 12u);
  ASSERT_EQ(file.compare(0, 4, "RIFF"), 0);
  std::string chunk(tag, 4);
  chunk += std::string(4, '\0');
  PutLe32(&chunk, 4, uint32_t(payload.size()));
  chunk += payload;
  if (payload.size() & 1) chunk += '\0';
  file.resize(8 + Le32(file, 4));
  file += chunk;
  PutLe32(&file, 4, uint32_t(file.size() - 8));
  testsupport::WriteFileBytes(path, file);
}

// Frame k of the item movies: one colour each.
COLORREF FrameColour(int k) { return RGB(30 + 70 * k, 220 - 60 * k, 40 + 50 * k); }

void WriteColourMovie(const std::string& path, int frames, DWORD rate) {
  std::vector<std::vector<uint8_t>> rows;
  for (int k = 0; k < frames; ++k) {
    std::vector<uint8_t> bytes(16 * 12 * 3);
    for (size_t i = 0; i < bytes.size(); i += 3) {
      bytes[i] = GetBValue(FrameColour(k));
      bytes[i + 1] = GetGValue(FrameColour(k));
      bytes[i + 2] = GetRValue(FrameColour(k));
    }
    rows.push_back(bytes);
  }
  testsupport::WriteTestMovie(path, 16, 12, rate, rows);
}

void SetOutputSize(int16_t width, int16_t height) {
  ViewRenderBlock block{};
  RsGetCurrentBlock(&block);
  block.rect[0] = 0;
  block.rect[1] = 0;
  block.rect[2] = height;
  block.rect[3] = width;
  RsSetCurrentBlock(&block);
}

std::string NameOf(const SceneObject* o) { return std::string(reinterpret_cast<const char*>(o->name + 1), o->name[0]); }

class PreviewsTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(MsMainView(), nullptr);
    EngSetFrameRate(4);
    // Small, and not the placeholder picture's 64 x 48, so that a rendered
    // movie tells itself from the placeholder by its size.
    SetOutputSize(80, 60);
    // The range rendered: 0 to 1 s, the document's own (not the scene's).
    ViewRenderBlock block{};
    RsGetCurrentBlock(&block);
    block.word112 = 0;
    RsSetCurrentBlock(&block);
    MovSetRangeMode(4);
    MovSetCustomStart(0.0f);
    MovSetCustomEnd(1.0f);
    folder_ = dir_.file("cameras");
    std::filesystem::create_directories(folder_);
    App().WriteProfileString("Cameras", "DefDir", folder_.c_str());
    CLibraryHostDlg::sRememberedTab = 0;
    CTabHostDlg133::sRememberedTab = 0;
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    CommandTest::TearDown();
  }
  static CLibPage* CameraPage() { return CCameraLibPage::sLast; }

  testsupport::ScratchDir dir_;
  std::string folder_;
};

// The camera page's preview of an item movie: the switch shows its first
// frame; the play bar's button plays it on the window's timer, frame after
// frame, to its end.
TEST_F(PreviewsTest, ALibraryItemsMoviePlaysFromThePreviewsPlayBar) {
  const std::string item = folder_ + "/Orbit.CAM";
  WriteColourMovie(item, 3, 4);
  AppendChunk(item, "CAMR", "item");
  HWND preview = nullptr;
  std::vector<COLORREF> seen;
  std::vector<ULONGLONG> when;
  ULONGLONG start = 0;
  auto colour = [&] { return testsupport::ClientPixel(preview, 4, 4); };
  {
    Script script({Do([&](HWND) {
                     CLibPage* page = CameraPage();
                     ASSERT_NE(page, nullptr);
                     ASSERT_EQ(::SendDlgItemMessageA(page->m_hWnd, IDC_LIB_LIST, LB_GETCOUNT, 0, 0), 1);
                     ::CheckDlgButton(page->m_hWnd, IDC_LIB_PREVIEW, BST_CHECKED);
                     ::SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIB_PREVIEW, BN_CLICKED), 0);
                     preview = page->PreviewWindow();
                   }),
                   Do([&](HWND) {
                     ASSERT_NE(preview, nullptr);
                     ASSERT_EQ(MCIWndGetLength(preview), 3);
                     ::UpdateWindow(preview);
                     seen.push_back(colour());
                     // The user presses the play bar's button.
                     RECT button{};
                     ASSERT_TRUE(MCIWndGetPlayBar(preview, &button, nullptr, nullptr));
                     POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
                     ::ClientToScreen(preview, &at);
                     HeadlessClick(at.x, at.y);
                   }),
                   [&](HWND) {
                     if (MCIWndGetMode(preview) != MCI_MODE_PLAY) return false;
                     start = GetTickCount64();
                     return true;
                   },
                   [&](HWND) {
                     if (colour() != seen.back()) {
                       seen.push_back(colour());
                       when.push_back(GetTickCount64() - start);
                     }
                     return MCIWndGetMode(preview) == MCI_MODE_STOP;
                   },
                   CloseLibrary()});
    Command(kCmdObjectLibrary);
    EXPECT_EQ(script.Done(), 5u);
  }
  EXPECT_EQ(seen, (std::vector<COLORREF>{FrameColour(0), FrameColour(1), FrameColour(2)}));
  // Four frames a second.
  EXPECT_EQ(when, (std::vector<ULONGLONG>{250, 500}));
}

// The preview switch is the user's choice across openings of the library:
// checked, the next opening shows it checked with the selected item's
// movie; cleared, the next opening shows it cleared.
TEST_F(PreviewsTest, TheLibraryPagesPreviewSwitchIsRememberedBetweenOpenings) {
  const std::string item = folder_ + "/Orbit.CAM";
  WriteColourMovie(item, 3, 4);
  AppendChunk(item, "CAMR", "item");
  auto open = [&](bool turnTo) {
    bool shownOn = !turnTo;
    LONG frames = -1;
    Script script({Do([&](HWND) {
                     CLibPage* page = CameraPage();
                     ASSERT_NE(page, nullptr);
                     shownOn = ::IsDlgButtonChecked(page->m_hWnd, IDC_LIB_PREVIEW) == BST_CHECKED;
                     if (HWND preview = page->PreviewWindow()) frames = MCIWndGetLength(preview);
                     ::CheckDlgButton(page->m_hWnd, IDC_LIB_PREVIEW, turnTo ? BST_CHECKED : BST_UNCHECKED);
                     ::SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LIB_PREVIEW, BN_CLICKED), 0);
                   }),
                   CloseLibrary()});
    Command(kCmdObjectLibrary);
    EXPECT_EQ(script.Done(), 2u);
    return std::make_pair(shownOn, frames);
  };
  // First opening: off, an empty preview.
  EXPECT_EQ(open(true), std::make_pair(false, LONG(0)));
  EXPECT_EQ(apptest::ProfileValue(apptest::ConfigFile("kinra3d.ini"), "Cameras", kLibPreviewKey), "1");
  // On as left, the selected item's three frames shown.
  EXPECT_EQ(open(false), std::make_pair(true, LONG(3)));
  EXPECT_EQ(open(false), std::make_pair(false, LONG(0)));
}

struct ItemCase {
  int choice;
  const char* text;  // the entry of the output combo
};

// Each movie output choice of the camera item dialog gives the written
// item the movie it names; the dialog offers the main view's camera.
TEST_F(PreviewsTest, TheItemDialogsOutputChoiceGivesTheItemsMovie) {
  SceneObject* camera = MsMainView()->camera;
  ASSERT_NE(camera, nullptr) << "the main view looks through a camera";
  const std::string cameraName = NameOf(camera);
  const ItemCase cases[] = {{0, "Placeholder picture only"}, {1, "One frame"}, {2, "Every frame of the range"}};
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string name = "choice" + std::to_string(c.choice);
    std::vector<std::string> offered, entries;
    int16_t during = -1;
    {
      Script script({Do([](HWND d) { ::PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_ADD, 0); }),
                     [&](HWND item) {
                       if (!IsItemDialog(item)) return false;
                       HWND list = ::GetDlgItem(item, IDC_LIB_LIST);
                       for (LRESULT i = 0; i < ::SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                         char text[64] = "";
                         ::SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
                         offered.push_back(text);
                       }
                       HWND combo = ::GetDlgItem(item, IDC_LIB_ITEM_OUTPUT);
                       for (LRESULT i = 0; i < ::SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
                         char text[64] = "";
                         ::SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                         entries.push_back(text);
                       }
                       ::SendMessageA(combo, CB_SETCURSEL, WPARAM(c.choice), 0);
                       ::SendMessageA(item, WM_COMMAND, MAKEWPARAM(IDC_LIB_ITEM_OUTPUT, CBN_SELCHANGE), LPARAM(combo));
                       during = MsMainView()->outputWord;
                       ::SetDlgItemTextA(item, IDC_LIB_ITEM_NAME, name.c_str());
                       ::PostMessageA(item, WM_COMMAND, IDOK, 0);
                       return true;
                     },
                     CloseLibrary()});
      Command(kCmdObjectLibrary);
      EXPECT_EQ(script.Done(), 3u);
    }
    EXPECT_EQ(offered, std::vector<std::string>{cameraName});
    EXPECT_EQ(entries, (std::vector<std::string>{"Placeholder picture only", "One frame", "Every frame of the range"}));
    EXPECT_EQ(entries[size_t(c.choice)], c.text);
    EXPECT_EQ(during, c.choice);
    EXPECT_TRUE(HeadlessMessageBoxes().empty()) << HeadlessMessageBoxes().front().text;
    const testsupport::MovieRead movie = testsupport::ReadMovieFile(folder_ + "/" + name + ".CAM");
    ASSERT_TRUE(movie.opened);
    ASSERT_GT(movie.scale, 0u);
    if (c.choice == 0) {
      // The placeholder picture alone, at four frames a second.
      HGLOBAL placeholder = AviPlaceholderPackedDib();
      ASSERT_NE(placeholder, nullptr);
      const BITMAPINFOHEADER picture = *static_cast<const BITMAPINFOHEADER*>(::GlobalLock(placeholder));
      ::GlobalUnlock(placeholder);
      ::GlobalFree(placeholder);
      EXPECT_EQ(movie.length, 1u);
      EXPECT_EQ(movie.rate / movie.scale, 4u);
      EXPECT_EQ(movie.format.biWidth, picture.biWidth);
      EXPECT_EQ(std::abs(movie.format.biHeight), std::abs(picture.biHeight));
    } else {
      // Rendered frames of the scene (not the placeholder): one, or every
      // frame of the range, 0 to 1 s at four a second.
      HGLOBAL placeholder = AviPlaceholderPackedDib();
      ASSERT_NE(placeholder, nullptr);
      const BITMAPINFOHEADER picture = *static_cast<const BITMAPINFOHEADER*>(::GlobalLock(placeholder));
      ::GlobalUnlock(placeholder);
      ::GlobalFree(placeholder);
      EXPECT_FALSE(movie.format.biWidth == picture.biWidth && movie.format.biHeight == picture.biHeight);
      EXPECT_EQ(movie.length, c.choice == 1 ? 1u : uint32_t(MovFrameCount(0.0f, 1.0f, 4)));
      EXPECT_EQ(movie.frames.size(), size_t(movie.length));
    }
    HeadlessClearMessageBoxes();
  }
}

// With another camera in the scene, the camera item dialog still offers
// only the one the main view looks through.
TEST_F(PreviewsTest, TheCameraItemDialogOffersOnlyTheMainViewsCamera) {
  SceneObject* camera = MsMainView()->camera;
  ASSERT_NE(camera, nullptr);
  SceneObject* spare = EngNewObject(kObjCamera);
  ASSERT_NE(spare, nullptr);
  static const char kSpare[] = "Spare Camera";
  spare->name[0] = sizeof kSpare - 1;
  std::memcpy(spare->name + 1, kSpare, sizeof kSpare - 1);
  EngAppendTopLevel(spare);
  std::vector<std::string> offered;
  std::string proposed;
  {
    Script script({Do([](HWND d) { ::PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_ADD, 0); }),
                   [&](HWND item) {
                     if (!IsItemDialog(item)) return false;
                     HWND list = ::GetDlgItem(item, IDC_LIB_LIST);
                     for (LRESULT i = 0; i < ::SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                       char text[64] = "";
                       ::SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
                       offered.push_back(text);
                     }
                     char text[64] = "";
                     ::GetDlgItemTextA(item, IDC_LIB_ITEM_NAME, text, sizeof text);
                     proposed = text;
                     ::PostMessageA(item, WM_COMMAND, IDCANCEL, 0);
                     return true;
                   },
                   CloseLibrary()});
    Command(kCmdObjectLibrary);
    EXPECT_EQ(script.Done(), 3u);
  }
  EXPECT_EQ(offered, std::vector<std::string>{NameOf(camera)});
  EXPECT_EQ(proposed, NameOf(camera));
}

// Object > Object Library, Props tab, an item chosen and Apply pressed: the
// prop shows in the views behind the dialog while it stays open (its loop
// runs none of the program's idle time, and the views were drawn only once
// it was closed).
TEST_F(PreviewsTest, AnAppliedPropShowsInTheViewsWhileTheLibraryStaysOpen) {
  const std::string props = dir_.file("props");
  std::filesystem::create_directories(props);
  App().WriteProfileString("Props", "DefDir", props.c_str());
  NewTextByDialog("KINRA");
  SceneObject* text = EngGetSelected(1);
  ASSERT_NE(text, nullptr);
  MsMainView()->outputWord = 0;  // the item's placeholder picture: nothing rendered
  {
    CLibPage page(kLibPropKind, nullptr);
    ASSERT_EQ(LibWriteItemFile(nullptr, &page, props.c_str(), "Word", kLibPropKind.defaultExt, NameOf(text).c_str()), 1);
  }
  // A new scene without the text, its views drawn.
  DocClearModified();
  App().OnFileNew();
  Pump();
  for (int i = 0; i < 8 && App().RunViewIdleTasks(); ++i) {
  }
  HWND pane = AppMainFrame->PaneWindow(1);
  RECT client{};
  ::GetClientRect(pane, &client);
  const std::vector<uint32_t> before = testsupport::ClientPixels(pane, client.right, client.bottom);
  ASSERT_FALSE(before.empty());
  CLibraryHostDlg::sRememberedTab = 2;
  bool libraryOpen = false;
  size_t differ = 0;
  {
    Script script({Do([&](HWND) {
                     CLibPage* page = CPropLibPage::sLast;
                     ASSERT_NE(page, nullptr);
                     ASSERT_EQ(::SendDlgItemMessageA(page->m_hWnd, IDC_LIB_LIST, LB_GETCOUNT, 0, 0), 1);
                     HWND apply = ::GetDlgItem(page->m_hWnd, kLibPropKind.applyId);
                     ASSERT_TRUE(apply && ::IsWindowVisible(apply));
                     RECT r{};
                     ::GetWindowRect(apply, &r);
                     HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                   }),
                   Do([&](HWND d) {
                     libraryOpen = IsLibraryHost(d);
                     const std::vector<uint32_t> now = testsupport::ClientPixels(pane, client.right, client.bottom);
                     for (size_t i = 0; i < now.size() && i < before.size(); ++i) differ += now[i] != before[i];
                     ::PostMessageA(d, WM_COMMAND, IDC_LIB_HOST_CLOSE, 0);
                   })});
    Command(kCmdObjectLibrary);
    EXPECT_EQ(script.Done(), 2u);
  }
  EXPECT_TRUE(libraryOpen);
  EXPECT_GT(differ, size_t(50)) << "the applied text is not drawn behind the open dialog";
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  DocClearModified();
}

// The environment page's preview: made over its placeholder, rendered on
// the page's timer pass after pass and drawn into the page; a fog change
// and the host's Apply start it over.
TEST_F(PreviewsTest, TheEnvironmentPreviewRendersOnItsTimerAndStartsOverOnChanges) {
  CEnvPage* page = nullptr;
  int startsBefore = 0, startsAfterFog = 0, startsAfterApply = 0;
  int32_t stateAfterFog = -1;
  std::set<COLORREF> drawn;
  RECT area{};
  // Far enough into the coarse-to-fine passes that the picture shows the
  // sphere over its surroundings (sixteen-pixel blocks), or complete.
  auto refined = [&] {
    const ProgressivePreview* p = page ? page->Preview() : nullptr;
    return p && (p->state == 1 || p->block <= p->initialBlock / 16);
  };
  {
    Script script({Do([&](HWND) {
                     page = CEnvPage::sLast;
                     ASSERT_NE(page, nullptr);
                     ASSERT_NE(page->Preview(), nullptr);
                     ASSERT_NE(page->PreviewPort(), nullptr);
                     EXPECT_EQ(page->Preview()->state, 0);  // started
                     area = page->PreviewRect();
                   }),
                   [&](HWND) { return refined(); },
                   Do([&](HWND) {
                     ::InvalidateRect(page->m_hWnd, nullptr, TRUE);
                     ::UpdateWindow(page->m_hWnd);
                     for (int y = area.top + 2; y < area.bottom - 2; y += 3)
                       for (int x = area.left + 2; x < area.right - 2; x += 3)
                         drawn.insert(testsupport::ClientPixel(page->m_hWnd, x, y));
                     startsBefore = page->PreviewStarts();
                     HWND fog = ::GetDlgItem(page->m_hWnd, IDC_ENV_FOG);
                     ::SendMessageA(fog, CB_SETCURSEL, 3, 0);
                     ::SendMessageA(page->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ENV_FOG, CBN_SELCHANGE), LPARAM(fog));
                     startsAfterFog = page->PreviewStarts();
                     stateAfterFog = page->Preview()->state;
                   }),
                   Do([&](HWND d) {
                     ::SendMessageA(d, WM_COMMAND, IDC_ENV_APPLY, 0);
                     startsAfterApply = page->PreviewStarts();
                     ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                   })});
    Command(kCmdEnvironment);
    EXPECT_EQ(script.Done(), 4u);
  }
  EXPECT_GT(area.right - area.left, 8);
  // The sphere over its surroundings: the picture is not one colour.
  EXPECT_GE(drawn.size(), 3u);
  EXPECT_EQ(startsAfterFog, startsBefore + 1);
  EXPECT_EQ(stateAfterFog, 0);
  EXPECT_GT(startsAfterApply, startsAfterFog);
}

// The compressor chooser of the movie settings' compressor page shows the
// program's sample frame (bitmap 237), not an empty area.
TEST_F(PreviewsTest, TheCompressorChooserShowsTheSampleFrame) {
  std::set<COLORREF> shown;
  bool chooserSeen = false;
  {
    Script script({Do([&](HWND d) {
                     auto* dialog = dynamic_cast<CMovieSettingsDlg*>(CWnd::FromHandlePermanent(d));
                     ASSERT_NE(dialog, nullptr);
                     ASSERT_NE(dialog->CompressorPage(), nullptr);
                     ::PostMessageA(dialog->CompressorPage()->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_CP_CHOOSE, BN_CLICKED),
                                    0);
                   }),
                   [&](HWND) {
                     HWND chooser = ICCompressorChooseWindow();
                     if (!chooser) return false;
                     chooserSeen = true;
                     HWND area = ::GetDlgItem(chooser, kVfwChooseSample);
                     if (!area) return true;
                     ::UpdateWindow(area);
                     RECT r{};
                     ::GetClientRect(area, &r);
                     for (int y = 3; y < r.bottom - 3; y += 2)
                       for (int x = 3; x < r.right - 3; x += 2) shown.insert(testsupport::ClientPixel(area, x, y));
                     ::PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
                     return true;
                   },
                   Do([](HWND d) { ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0); })});
    Command(kCmdMovieSettings);
    EXPECT_EQ(script.Done(), 3u);
  }
  EXPECT_TRUE(chooserSeen);
  EXPECT_GT(shown.size(), 2u);
}

}  // namespace
