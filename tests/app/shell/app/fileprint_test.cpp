// Printing with no print server: File > Print Setup from the menu chooses
// the file printer, its paper and turn, and the next File > Print keeps
// them; the print dialog's file prompt names the PDF, which Ghostscript
// draws with the current view's picture at the top-left of the sheet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/edit/vwwindows.h"
#include "appfixture.h"
#include "mac/ports.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/winspool/wspcups.h"
#include "platform/winspool/wspprops.h"
#include "render/view.h"
#include "scene/document.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/platform/winspool/pngpages.h"
#include "tests/support/helppage.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

// No print server answers in this binary: its name is a socket nobody
// listens on (set before anything asks for the server).
const bool kNoServer = (setenv("CUPS_SERVER", "/nonexistent/kinra-no-print-server.sock", 1), true);

class FilePrintTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_NE(getcwd(folder_, sizeof folder_), nullptr);
  }
  // The file dialog makes the chosen file's folder the current one: the
  // scratch folder goes with the test.
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    if (folder_[0]) EXPECT_EQ(chdir(folder_), 0);
    AppTest::TearDown();
  }
  char folder_[4096] = "";
  static int Find(HWND d, int id, const char* text) {
    return int(SendDlgItemMessageA(d, id, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)));
  }
  static std::string Text(HWND d, int id) {
    char text[128] = "";
    GetDlgItemTextA(d, id, text, sizeof text);
    return text;
  }
  // The printer's settings dialog: A5 on its side, OK.
  static void A5OnItsSide(HWND d) {
    SendDlgItemMessageA(d, WSP_PROPS_MEDIA, CB_SETCURSEL, WPARAM(Find(d, WSP_PROPS_MEDIA, "A5")), 0);
    CheckRadioButton(d, WSP_PROPS_PORTRAIT, WSP_PROPS_LANDSCAPE, WSP_PROPS_LANDSCAPE);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }
  // The file prompt: the name typed, Return.
  static DialogScript::Step TypeName(const std::string& file) {
    return [file](HWND d) {
      SetDlgItemTextA(d, edt1, "");
      SetFocus(GetDlgItem(d, edt1));
      HeadlessTypeText(file.c_str());
      HeadlessKeyPress(VK_RETURN);
    };
  }
  DialogScript script_;
  testsupport::ScratchDir dir_;
};

TEST_F(FilePrintTest, PrintSetupChoosesTheFilePrinterAndThePrintIsAPdfOfTheView) {
  ASSERT_TRUE(kNoServer);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  // The new scene's views drawn, as the idle time draws them: the marks
  // below stay in a picture that is up to date (an out-of-date view is
  // drawn again while the dialogs wait).
  for (int i = 0; i < 8 && app.RunViewIdleTasks(); ++i) {
  }
  View3D* current = EngGetViewList();
  ASSERT_NE(current, nullptr);
  GWorldPtr picture = VwGetOffscreenPort(current);
  ASSERT_NE(picture, nullptr);
  const RECT r = picture->portRect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  ASSERT_GT(w, 40);
  ASSERT_GT(h, 40);
  // Marks of our own in three corners of the picture.
  const COLORREF marks[] = {RGB(250, 20, 20), RGB(20, 230, 20), RGB(20, 20, 250)};
  const POINT at[] = {{2, 2}, {w - 14, 2}, {2, h - 14}};
  for (int i = 0; i < 3; ++i) {
    RECT block{r.left + at[i].x, r.top + at[i].y, r.left + at[i].x + 12, r.top + at[i].y + 12};
    HBRUSH brush = CreateSolidBrush(marks[i]);
    FillRect(picture->dc, &block, brush);
    DeleteObject(brush);
  }

  // File > Print Setup: the file printer, A5 from its settings, landscape.
  int filePrinter = -1;
  std::string caption, paper, where;
  script_.Start({
      [&](HWND d) {
        char text[64] = "";
        GetWindowTextA(d, text, sizeof text);
        caption = text;
        filePrinter = Find(d, cmb4, kWspFilePrinterName);
        SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, WPARAM(filePrinter), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb4)));
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(psh2, BN_CLICKED), LPARAM(GetDlgItem(d, psh2)));
      },
      A5OnItsSide,
      [&](HWND d) {
        paper = Text(d, stc2);
        where = Text(d, stc1);
        SendMessageA(d, WM_COMMAND, IDOK, 0);
      },
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57606, 0), 0);
  EXPECT_EQ(caption, "Print Setup");
  ASSERT_GE(filePrinter, 0);
  EXPECT_EQ(paper, "A5");
  // Where its pages go, not a port name of another system.
  EXPECT_EQ(where, "A file, named when printing");
  ASSERT_NE(app.m_hDevNames, nullptr);

  // File > Print: the dialog starts on the file printer, printing to a
  // file; the file prompt names the PDF.
  const std::string file = dir_.file("scene.pdf");
  std::string shown;
  bool toFile = false, toFileFixed = false;
  script_.Start({
      [&](HWND d) {
        shown = Text(d, cmb4);
        toFile = IsDlgButtonChecked(d, chx1) == BST_CHECKED;
        toFileFixed = IsWindowEnabled(GetDlgItem(d, chx1)) == FALSE;
        PostMessageA(d, WM_COMMAND, IDOK, 0);
      },
      TypeName(file),
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57607, 0), 0);
  EXPECT_EQ(shown, kWspFilePrinterName);
  EXPECT_TRUE(toFile);
  EXPECT_TRUE(toFileFixed);
  const std::string bytes = testsupport::ReadFileBytes(file);
  ASSERT_EQ(bytes.substr(0, 5), "%PDF-");

  // Drawn at 100 dots per inch: an A5 sheet on its side.
  testsupport::Decoded page;
  ASSERT_TRUE(testsupport::RenderFirstPage(file, 100, &page));
  EXPECT_NEAR(page.width, 827, 2);
  EXPECT_NEAR(page.height, 583, 2);
  HDC screen = GetDC(nullptr);
  const int sx = GetDeviceCaps(screen, LOGPIXELSX), sy = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Picture pixel (x, y) on the page: the picture at the printer's scale
  // from the sheet's top-left corner (the whole sheet is printable).
  auto pixel = [&](int x, int y) {
    const int px = (2 * x + 1) * 100 / (2 * sx), py = (2 * y + 1) * 100 / (2 * sy);
    const unsigned char* p = &page.rgb[(size_t(py) * page.width + px) * 3];
    return RGB(p[0], p[1], p[2]);
  };
  auto alike = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 48 && std::abs(GetGValue(a) - GetGValue(b)) < 48 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 48;
  };
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(alike(pixel(at[i].x + 6, at[i].y + 6), marks[i])) << i;
  // The view's own drawing is there, not white paper: its pixels as the
  // picture has them.
  int matched = 0, sampled = 0;
  for (int y = h / 4; y < h; y += h / 4)
    for (int x = w / 4; x < w; x += w / 4, ++sampled)
      if (alike(pixel(x, y), GetPixel(picture->dc, r.left + x, r.top + y))) ++matched;
  EXPECT_GE(matched, sampled - 1);
  EXPECT_NE(pixel(w / 2, h / 2), RGB(255, 255, 255));
  // Beyond the picture the sheet is white.
  const int right = w * 100 / sx + 10;
  ASSERT_LT(right, page.width);
  const unsigned char* blank = &page.rgb[(size_t(page.height / 2) * page.width + right) * 3];
  EXPECT_GT(blank[0] + blank[1] + blank[2], 3 * 240);
  Stop(app);
}

// File > Print, Properties beside the printer: the printer's settings
// dialog sets A5 on its side, and the page printed is that sheet (the print
// dialog had no Properties: paper and turn were only in Print Setup).
TEST_F(FilePrintTest, ThePrintDialogsPropertiesSetThePaperOfThePrint) {
  ASSERT_TRUE(kNoServer);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  const std::string file = dir_.file("sheet.pdf");
  std::string shown;
  bool enabled = false;
  script_.Start({
      [&](HWND d) {
        // Its page in the manual lists what the dialog shows (no Help).
        testsupport::ExpectHelpPageMatches(d, 1538);
        const int filePrinter = Find(d, cmb4, kWspFilePrinterName);
        ASSERT_GE(filePrinter, 0);
        SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, WPARAM(filePrinter), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb4)));
        HWND properties = GetDlgItem(d, psh2);
        enabled = properties && IsWindowVisible(properties) && IsWindowEnabled(properties);
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(psh2, BN_CLICKED), LPARAM(properties));
      },
      A5OnItsSide,
      [&](HWND d) {
        shown = Text(d, cmb4);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
      },
      TypeName(file),
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57607, 0), 0);
  EXPECT_TRUE(enabled) << "no Properties button in the print dialog";
  EXPECT_EQ(shown, kWspFilePrinterName);
  ASSERT_EQ(testsupport::ReadFileBytes(file).substr(0, 5), "%PDF-");
  // Drawn at 100 dots per inch: an A5 sheet on its side.
  testsupport::Decoded page;
  ASSERT_TRUE(testsupport::RenderFirstPage(file, 100, &page));
  EXPECT_NEAR(page.width, 827, 2);
  EXPECT_NEAR(page.height, 583, 2);
  Stop(app);
}

// File > Print to the file printer: PostScript chosen in the file prompt's
// type list and a bare name typed: the file is PostScript, named with its
// extension (the prompt's PDF default must not win over the chosen type).
TEST_F(FilePrintTest, AChosenPostScriptTypeGivesABareNameItsExtension) {
  ASSERT_TRUE(kNoServer);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  const std::string bare = dir_.file("page");
  std::string shown;
  script_.Start({
      [&](HWND d) {
        shown = Text(d, cmb4);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
      },
      [&](HWND d) {
        // The second type of the list, PostScript, as its list tells the dialog.
        const int postScript = Find(d, cmb1, "PostScript (*.ps)");
        ASSERT_EQ(postScript, 1);
        SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, WPARAM(postScript), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb1)));
        SetFocus(GetDlgItem(d, edt1));
        SetDlgItemTextA(d, edt1, "");
        HeadlessTypeText(bare.c_str());
        HeadlessKeyPress(VK_RETURN);
      },
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57607, 0), 0);
  ASSERT_EQ(shown, kWspFilePrinterName);
  struct stat st {};
  EXPECT_NE(stat((bare + ".pdf").c_str(), &st), 0) << "the PDF default was added";
  const std::string bytes = testsupport::ReadFileBytes(bare + ".ps");
  ASSERT_EQ(bytes.substr(0, 4), "%!PS") << bytes.size() << " bytes";
  testsupport::Decoded page;
  ASSERT_TRUE(testsupport::RenderFirstPage(bare + ".ps", 50, &page));
  EXPECT_GT(page.width, 300);
  Stop(app);
}

// File > Print to the file printer on a saved scene: the file prompt
// starts in the scene's folder with the scene's name, and choosing the
// other kind of file in its list puts that kind's extension on the name.
TEST_F(FilePrintTest, ThePrintFileOfASavedSceneStartsBesideItAndTakesTheKindsExtension) {
  ASSERT_TRUE(kNoServer);
  ASSERT_TRUE(CreateDirectoryA(dir_.file("scenes").c_str(), nullptr));
  const std::string path = dir_.file("scenes/walk.k3d");
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(path));
  CVexaApp app;
  ASSERT_TRUE(Start(app, path.c_str()));
  Pump();
  // File > Print Setup: the file printer.
  script_.Start({[&](HWND d) {
    SendDlgItemMessageA(d, cmb4, CB_SETCURSEL, WPARAM(Find(d, cmb4, kWspFilePrinterName)), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb4)));
    PostMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57606, 0), 0);
  std::string folder, name, kinds, renamed, kind;
  script_.Start({
      [&](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); },
      [&](HWND d) {
        char text[1024] = "";
        SendMessageA(d, CDM_GETFOLDERPATH, sizeof text, LPARAM(text));
        folder = text;
        name = Text(d, edt1);
        // The last kind of file before "All files".
        const LRESULT count = SendDlgItemMessageA(d, cmb1, CB_GETCOUNT, 0, 0);
        ASSERT_GE(count, 3);
        SendDlgItemMessageA(d, cmb1, CB_SETCURSEL, WPARAM(count - 2), 0);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(GetDlgItem(d, cmb1)));
        SendDlgItemMessageA(d, cmb1, CB_GETLBTEXT, WPARAM(count - 2), LPARAM(text));
        kind = text;
        renamed = Text(d, edt1);
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      },
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(57607, 0), 0);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(folder, dir_.file("scenes"));
  EXPECT_EQ(name.substr(0, 5), "walk.");
  ASSERT_NE(kind.find("(*.ps)"), std::string::npos) << kind;
  EXPECT_EQ(renamed, "walk.ps");
  DocClearModified();
  Stop(app);
}

}  // namespace
}  // namespace apptest
