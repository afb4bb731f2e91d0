// The movie file dialog, driven headless: its start folders from the
// profile, the save dialog's render option box placed, filled and written
// back, the preview of a movie chosen in the list, and the movie output's
// use of it.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/moviedlg.h"
#include "app/shell/shellprofile.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/vkeys.h"
#include "platform/vfw/filepreview.h"
#include "platform/vfw/vfw.h"
#include "render/view.h"
#include "scene/renderhooks.h"
#include "tests/app/shell/dialogs/dlgfixture.h"

namespace dlgtest {
namespace {

View3D* gMainView = nullptr;

// A one-frame uncompressed movie of one colour.
void WriteMovie(const std::string& path, int w, int h, BYTE r, BYTE g, BYTE b) {
  PAVIFILE file = nullptr;
  ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_READWRITE, nullptr), 0);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  si.dwScale = 1;
  si.dwRate = 15;
  si.rcFrame = {0, 0, w, h};
  PAVISTREAM stream = nullptr;
  ASSERT_EQ(AVIFileCreateStream(file, &stream, &si), 0);
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = BI_RGB;
  const int stride = (w * 3 + 3) & ~3;
  bi.biSizeImage = DWORD(stride * h);
  ASSERT_EQ(AVIStreamSetFormat(stream, 0, &bi, sizeof bi), 0);
  std::vector<BYTE> pixels(size_t(stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &pixels[size_t(y) * stride + size_t(x) * 3];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  ASSERT_EQ(AVIStreamWrite(stream, 0, 1, pixels.data(), LONG(pixels.size()), AVIIF_KEYFRAME, nullptr, nullptr), 0);
  AVIStreamRelease(stream);
  AVIFileRelease(file);
}

class MovieDialogTest : public ShellDialogTest {
 protected:
  void SetUp() override {
    ShellDialogTest::SetUp();
    if (HasFatalFailure()) return;
    view_ = std::make_unique<View3D>();
    gMainView = view_.get();
    gRenderHooks.mainView = [] { return gMainView; };
    AppProfileWrite("SaveAs", "DefDir", dir_.path().c_str());
    AppProfileWrite("MakeMovie", "DefDir", nullptr);
  }
  void TearDown() override {
    gRenderHooks = RenderHooks{};
    gMainView = nullptr;
    AppProfileWrite("SaveAs", "DefDir", nullptr);
    AppProfileWrite("MakeMovie", "DefDir", nullptr);
    ShellDialogTest::TearDown();
  }

  // Clicks entry `index` of the dialog's file list.
  static void ClickEntry(HWND dialog, int index) {
    HWND list = GetDlgItem(dialog, lst1);
    RECT r{};
    r.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, WPARAM(index), LPARAM(&r)));
    POINT p = {r.left + 4, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    HeadlessClick(p.x, p.y);
  }
  static std::string Folder(HWND dialog) {
    char folder[1024] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
    return folder;
  }
  static RECT InDialog(HWND control, HWND dialog) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  std::unique_ptr<View3D> view_;
};

// The save dialog's box lands where texts 250 to 252 say, inside the file
// dialog's own window, lists the three choices in their order and shows the
// main view's option; what is chosen goes back when the dialog goes, even
// by Cancel.  Each new dialog places its box again.
TEST_F(MovieDialogTest, SaveDialogPlacesFillsAndWritesBackTheRenderOption) {
  for (int16_t start : {int16_t(2), int16_t(1)}) {
    SCOPED_TRACE(start);
    view_->outputWord = start;
    HWND combo = nullptr, label = nullptr, dialog = nullptr;
    HWND comboParent = nullptr, labelParent = nullptr;
    RECT comboAt{}, labelAt{}, client{}, own{}, dropped{};
    std::vector<std::string> items;
    LRESULT selected = -1;
    Steps({
        [&](HWND d) {
          dialog = d;
          // The box and its label are children of the template's page.
          combo = label = nullptr;
          for (HWND c = GetWindow(d, GW_CHILD); c && !combo; c = GetWindow(c, GW_HWNDNEXT)) {
            combo = GetDlgItem(c, kIdcRenderOption);
            label = GetDlgItem(c, kIdcRenderOptionLabel);
          }
          ASSERT_NE(combo, nullptr);
          ASSERT_NE(label, nullptr);
          comboParent = IsChild(d, combo) ? d : nullptr;
          labelParent = IsChild(d, label) ? d : nullptr;
          GetClientRect(d, &client);
          comboAt = InDialog(combo, d);
          SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
          MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&dropped), 2);
          // The box as the template alone makes it.
          HWND page = CreateDialogParamA(library_, MAKEINTRESOURCEA(kMovieDlgTemplate), d,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
          ASSERT_NE(page, nullptr);
          GetWindowRect(GetDlgItem(page, kIdcRenderOption), &own);
          DestroyWindow(page);
          labelAt = InDialog(label, d);
          for (int i = 0; i < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++i) {
            char text[128] = "";
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            items.push_back(text);
          }
          selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
          // The user picks the first entry.
          SetFocus(combo);
          HeadlessKeyPress(VK_HOME);
        },
        [&](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); },
    });
    CMovieFileDialog file(FALSE, kMovieDlgSaveOptions, 7, "k3d", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                          "Scenes (*.k3d)|*.k3d||");
    EXPECT_EQ(file.GetComboChoice(), -1);
    EXPECT_EQ(file.DoModal(), IDCANCEL);
    ASSERT_NE(dialog, nullptr);
    // Moved into the file dialog's window.
    EXPECT_EQ(comboParent, dialog);
    EXPECT_EQ(labelParent, dialog);
    EXPECT_EQ(comboAt.left, 90);
    EXPECT_EQ(comboAt.top, client.bottom - 30);
    EXPECT_EQ(comboAt.right - comboAt.left, own.right - own.left);
    // The box keeps its field's height; its list drops 60 pixels further
    // than the template's (room for the three choices), right below it.
    EXPECT_EQ(comboAt.bottom - comboAt.top, own.bottom - own.top);
    EXPECT_EQ(dropped.top, comboAt.top);
    EXPECT_EQ(dropped.bottom - dropped.top, own.bottom - own.top + 60);
    EXPECT_EQ(labelAt.left, 9);
    EXPECT_EQ(labelAt.top, client.bottom - 30 + 3);
    EXPECT_EQ(items, (std::vector<std::string>{"Placeholder picture only", "One frame", "Every frame of the range"}));
    EXPECT_EQ(selected, start);
    EXPECT_EQ(file.GetComboChoice(), 0);
    EXPECT_EQ(view_->outputWord, 0);
    EXPECT_EQ(file.GetMode(), kMovieDlgSaveOptions);
    EXPECT_EQ(file.GetValue(), 7);
    // The save dialog's flags and the older structure.
    EXPECT_EQ(file.m_ofn.Flags & kMovieDlgSaveFlags, kMovieDlgSaveFlags);
    EXPECT_EQ(file.m_ofn.lStructSize, DWORD(offsetof(OPENFILENAMEA, pvReserved)));
  }
}

// The open dialog starts in [SaveAs] "DefDir", has no option box, and
// answers the name chosen.
TEST_F(MovieDialogTest, OpenDialogStartsInTheSaveFolderAndAnswersThePath) {
  testsupport::WriteFileBytes(dir_.file("a.k3d"), "x");
  std::string folder;
  bool box = true;
  Steps({
      [&](HWND d) {
        folder = Folder(d);
        box = GetDlgItem(d, kIdcRenderOption) != nullptr;
        SetFocus(GetDlgItem(d, edt1));
        HeadlessTypeText("a.k3d");
        HeadlessKeyPress(VK_RETURN);
      },
  });
  CMovieFileDialog file(TRUE, kMovieDlgPlain, 0, "k3d", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                        "Scenes (*.k3d)|*.k3d|All files|*.*||");
  EXPECT_EQ(file.DoModal(), IDOK);
  EXPECT_EQ(folder, dir_.path());
  EXPECT_FALSE(box);
  EXPECT_EQ(file.GetPathName(), dir_.file("a.k3d"));
}

// With no folder remembered the dialog starts in the user's documents
// folder (XDG_DOCUMENTS_DIR), not in the program's own folder; ".." typed
// as the name goes up a folder, a folder's name goes into it, and the list
// shows the folder's entries at once.
TEST_F(MovieDialogTest, WithoutARememberedFolderTheDialogStartsInTheDocumentsFolder) {
  const std::string documents = dir_.file("Documents");
  ASSERT_EQ(::mkdir(documents.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((documents + "/scenes").c_str(), 0755), 0);
  testsupport::WriteFileBytes(documents + "/first.k3d", "x");
  AppProfileWrite("SaveAs", "DefDir", nullptr);
  const char* before = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string kept = before ? before : "";
  ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
  std::string first, up, into;
  int entries = 0;
  Steps({
      [&](HWND d) {
        first = Folder(d);
        entries = int(SendDlgItemMessageA(d, lst1, LVM_GETITEMCOUNT, 0, 0));
        SetFocus(GetDlgItem(d, edt1));
        HeadlessTypeText("..");
        HeadlessKeyPress(VK_RETURN);
      },
      [&](HWND d) {
        up = Folder(d);
        SetDlgItemTextA(d, edt1, "");
        SetFocus(GetDlgItem(d, edt1));
        HeadlessTypeText("Documents/scenes");
        HeadlessKeyPress(VK_RETURN);
      },
      [&](HWND d) {
        into = Folder(d);
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
      },
  });
  CMovieFileDialog file(TRUE, kMovieDlgPlain, 0, "k3d", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                        "Scenes (*.k3d)|*.k3d|All files|*.*||");
  EXPECT_EQ(file.DoModal(), IDCANCEL);
  if (before) ::setenv("XDG_DOCUMENTS_DIR", kept.c_str(), 1);
  else ::unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(first, documents);
  EXPECT_EQ(entries, 2);  // the folder and the scene
  EXPECT_EQ(up, dir_.path());
  EXPECT_EQ(into, documents + "/scenes");
}

// The movie output's dialog starts in [MakeMovie] "DefDir" (or the folder
// its caller keeps) and answers the path and the filter entry; a path
// longer than the caller's room is refused.
TEST_F(MovieDialogTest, MovieOutputStartsInTheMovieFolder) {
  testsupport::ScratchDir movies;
  AppProfileWrite("MakeMovie", "DefDir", movies.path().c_str());
  static const char kFilter[] = "AVI movie\0*.avi\0Pictures\0*.bmp\0";
  struct Case {
    const char* callerFolder;
    const std::string* expectedFolder;
    size_t room;
    int32_t answer;
  };
  const std::string inMovies = movies.path();
  const std::string inScratch = dir_.path();
  const Case cases[] = {
      {"", &inMovies, 1024, 1},
      {inScratch.c_str(), &inScratch, 1024, 1},
      {"", &inMovies, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callerFolder);
    std::string folder;
    Steps({
        [&](HWND d) {
          folder = Folder(d);
          SetFocus(GetDlgItem(d, cmb1));
          HeadlessKeyPress(VK_DOWN);
        },
        [&](HWND d) {
          SetFocus(GetDlgItem(d, edt1));
          HeadlessTypeText("out.bmp");
          HeadlessKeyPress(VK_RETURN);
        },
    });
    std::vector<char> out(c.room, '\0');
    int32_t entry = 0;
    EXPECT_EQ(AppRunMovieFileDialog(kFilter, "Save Movie As", ".AVI", c.callerFolder, out.data(), out.size(), &entry),
              c.answer);
    EXPECT_EQ(folder, *c.expectedFolder);
    if (c.answer) {
      EXPECT_EQ(std::string(out.data()), *c.expectedFolder + "/out.bmp");
      EXPECT_EQ(entry, 2);
    }
  }
  // Cancelled: 0.
  Steps({[&](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  char out[256] = "";
  EXPECT_EQ(AppRunMovieFileDialog(kFilter, "", ".AVI", "", out, sizeof out, nullptr), 0);
}

// A movie clicked in the list shows its first frame in the preview box;
// a file that is no movie shows nothing.
TEST_F(MovieDialogTest, AMovieChosenInTheListIsPreviewed) {
  WriteMovie(dir_.file("a.avi"), 32, 24, 200, 30, 40);
  testsupport::WriteFileBytes(dir_.file("b.avi"), "not a movie");
  HBITMAP shownA = nullptr, shownB = nullptr;
  COLORREF centre = 0;
  Steps({
      [&](HWND d) { ClickEntry(d, 0); },
      [&](HWND d) {
        shownA = FilePreviewBitmap(d);
        if (shownA) {
          HDC dc = CreateCompatibleDC(nullptr);
          HGDIOBJ old = SelectObject(dc, shownA);
          BITMAP bm{};
          GetObjectA(shownA, sizeof bm, &bm);
          centre = GetPixel(dc, bm.bmWidth / 2, bm.bmHeight / 2);
          SelectObject(dc, old);
          DeleteDC(dc);
        }
        ClickEntry(d, 1);
      },
      [&](HWND d) {
        shownB = FilePreviewBitmap(d);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      },
  });
  CMovieFileDialog file(TRUE, kMovieDlgPlain, 0, nullptr, nullptr, OFN_HIDEREADONLY, "Movies|*.avi||");
  EXPECT_EQ(file.DoModal(), IDCANCEL);
  ASSERT_NE(shownA, nullptr);
  EXPECT_EQ(centre, RGB(200, 30, 40));
  EXPECT_EQ(shownB, nullptr);
}

}  // namespace
}  // namespace dlgtest
