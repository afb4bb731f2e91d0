// A print job chosen on the display: the print dialog opens on the raster
// queue of the private print server, the user picks its PostScript queue,
// types "1-2", opens Options, chooses the built-in card layout of four
// cells (kind 5) on the layout page and confirms both dialogs; the job then
// prints to the queue, and Ghostscript finds one sheet with both pages'
// marks on it (page 1 draws one square, page 2 two).
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "platform/winspool/wspcups.h"
#include "platform/winspool/wspprops.h"
#include "platform/x11/x11presenter.h"
#include "printman/loop/pmprint.h"
#include "printman/pmini.h"
#include "printman/pmprintdev.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "psengine/pmrescollect.h"
#include "psengine/psdevice.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "tests/support/cupsd.h"
#include "tests/support/ppmread.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11fixture.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

// Xlib's macros (Bool, None, Status) after every other header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using testsupport::CupsdServer;

namespace {

const auto* kServer = ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);

constexpr long kInch = 254000;  // job units

// Page p draws p squares of an inch and a half, side by side, in the upper
// half of its page (y up, the page's centre at 0).
int DrawSquares(void* device, void*, int page, int, PrintRequest*) {
  ColourRecord black{};
  black.model = CLR_MODEL_CMYK;
  black.paletteType = PAL_TYPE_CUSTOM;
  black.c[3] = 100;
  FillRecord fill;
  FillRecordCopy(&fill, nullptr);
  UdxUniformFill(&fill, &black);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  for (int i = 0; i < page; ++i) {
    long left = -3 * kInch + i * 3 * kInch + kInch / 4, top = 3 * kInch;
    RECT r{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + 3 * kInch / 2),
           static_cast<LONG>(top - 3 * kInch / 2)};
    POINT pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
    UdxDrawPath(static_cast<UdxDeviceHandle*>(device), &style, 5, pts, types, &r, nullptr);
  }
  return 0;
}

using testsupport::Ppm;
using testsupport::ReadPpm;

// The dark areas of a page larger than `least` pixels (thin marks and
// lines fall below it).
int Blobs(const Ppm& page, int least) {
  std::vector<char> seen(static_cast<size_t>(page.width) * page.height, 0);
  int blobs = 0;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      size_t at = static_cast<size_t>(y) * page.width + x;
      if (seen[at] || !page.Dark(x, y)) continue;
      int area = 0;
      stack.assign(1, {x, y});
      seen[at] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++area;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
          int nx = px + dx[k], ny = py + dy[k];
          if (nx < 0 || ny < 0 || nx >= page.width || ny >= page.height) continue;
          size_t n = static_cast<size_t>(ny) * page.width + nx;
          if (!seen[n] && page.Dark(nx, ny)) {
            seen[n] = 1;
            stack.push_back({nx, ny});
          }
        }
      }
      if (area >= least) ++blobs;
    }
  return blobs;
}

class PrintRoadX11 : public X11PresenterTest {
 protected:
  void SetUp() override {
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    X11PresenterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    server_ = testsupport::Cupsd();
    if (!server_) GTEST_SKIP() << "no private print server";
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    PmResetIniPath();
    HmInit();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    AfxSetResourceHandle(library_);
    char folder[260];
    CfgGetDataDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.pro", testsupport::ReadFileBytes("halvops.pro"));
    CfgGetCustomDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.lib", testsupport::ReadFileBytes("halvops.lib"));
    InitCommonControls();
    ASSERT_NE(NumboxRegister(), 0);
    ASSERT_TRUE(PvcRegister(library_));
    PmRegisterPrintDevices();
    PsRegisterDevice();
    PsRegisterResourceDevices();
    cupsSetServer(server_->socket().c_str());
    ASSERT_TRUE(WspConnectCups());
    WspConnectPropertiesDialog();
    request_ = PmCreateRequest();
    ASSERT_NE(request_, nullptr);
    request_->alreadyPrepared = 1;
    request_->requestFlags = 0x20;  // Options and the print styles
    request_->pageCallback = DrawSquares;
    request_->pageCount = 3;
    request_->firstPage = 1;
    request_->lastPage = 3;
    request_->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
    request_->layoutKind = 1;
    request_->rows = request_->columns = 1;
    request_->title = title_;
    request_->documentName = document_;
    ready_ = true;
  }
  void TearDown() override {
    if (ready_) {
      PrintJob* job = request_->job;
      if (job->prepared) {
        job->prepared = 0;
        PmReleaseResources(job);
        PmUnprepareJob(job);
      }
      PmDestroyRequest(request_);
      GdiSetPropertiesPrompt(nullptr);
      WspDisconnectCups();
      GdiSetPrinters({});
    }
    X11PresenterTest::TearDown();
    if (ready_) {
      PvcUnregister(library_);
      NumboxUnregister();
      AfxSetResourceHandle(nullptr);
      RtSetResourceInstance(nullptr);
      FreeLibrary(library_);
      HmExit();
      CfgResetForTests();
      PmResetIniPath();
    }
  }

 public:
  void Press(unsigned long keysym) { Key(keysym); }
  void Click(HWND window) { ClickAt(Centre(window)); }

 protected:
  testsupport::ScratchDir config_;
  CupsdServer* server_ = nullptr;
  HINSTANCE library_ = nullptr;
  PrintRequest* request_ = nullptr;
  bool ready_ = false;
  char title_[16] = "Cards";
  char document_[32] = "/docs/cards.k3d";
};

// The steps, one per tick of a thread timer (it ticks inside every modal
// loop); each waits until the display has done what the last one asked.
struct Script {
  PrintRoadX11* test = nullptr;
  PrintJob* dialogJob = nullptr;
  int phase = 0;
  int settle = 0;
  HWND dialog = nullptr, sheet = nullptr;
  int layoutKindAfter = 0;
  std::chrono::steady_clock::time_point start;
  bool timedOut = false;
} gScript;

void Sync() {
  XSync(static_cast<Display*>(X11Connection()), False);
  X11ProcessEvents();
}

bool Shown(HWND window) { return window && IsWindowVisible(window) && X11WindowOf(GetAncestor(window, GA_ROOT)); }

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Script& s = gScript;
  if (std::chrono::steady_clock::now() - s.start > std::chrono::seconds(40)) {
    if (!s.timedOut) {
      if (HWND active = GetActiveWindow()) PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
    }
    s.timedOut = true;
    return;
  }
  Sync();
  HWND active = GetActiveWindow();
  switch (s.phase) {
    case 0: {  // the print dialog, on the raster queue: pick the PostScript one
      if (!active || !GetDlgItem(active, 5000) || !Shown(GetDlgItem(active, 5000))) return;
      if (++s.settle < 4) return;
      s.settle = 0;
      s.dialog = active;
      HWND combo = GetDlgItem(active, 5000);
      SetFocus(combo);
      s.test->Press(XK_Up);
      s.phase = 1;
      return;
    }
    case 1: {  // then type the range
      PrintJob* job = static_cast<PrintJob*>(GetPropA(s.dialog, "DWL_USER"));
      if (!job || !job->printerName || std::strcmp(job->printerName, CupsdServer::kPostScriptQueue) != 0) return;
      s.dialogJob = job;
      HWND edit = GetDlgItem(s.dialog, 5014);
      SetFocus(edit);
      SendMessageA(edit, EM_SETSEL, 0, -1);
      s.test->Press(XK_1);
      s.test->Press(XK_minus);
      s.test->Press(XK_2);
      s.phase = 2;
      return;
    }
    case 2: {  // Options
      char text[16] = "";
      GetDlgItemTextA(s.dialog, 5014, text, sizeof text);
      if (std::string(text) != "1-2" || IsDlgButtonChecked(s.dialog, 5013) != BST_CHECKED) return;
      s.test->Click(GetDlgItem(s.dialog, 5021));
      s.phase = 3;
      return;
    }
    case 3: {  // the sheet: its layout page, the card of four
      if (!active || active == s.dialog || !GetDlgItem(active, 5069) || !Shown(GetDlgItem(active, 5069))) return;
      if (++s.settle < 4) return;
      s.settle = 0;
      s.sheet = active;
      HWND tabs = GetDlgItem(active, 5069);
      if (TabCtrl_GetCurSel(tabs) != 0) {
        TabCtrl_SetCurSel(tabs, 0);
        NMHDR n{tabs, 5069, static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageA(active, WM_NOTIFY, 5069, reinterpret_cast<LPARAM>(&n));
      }
      HWND page = nullptr;
      for (HWND c = GetWindow(tabs, GW_CHILD); c && !page; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgItem(c, 5245) && IsWindowVisible(c)) page = c;
      if (!page) return;
      HWND layout = GetDlgItem(page, 5245);
      // The built-in layouts are listed by kind: 1, 2, 3, 4, 5 ...
      SendMessageA(layout, CB_SETCURSEL, 4, 0);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(5245, CBN_SELCHANGE), reinterpret_cast<LPARAM>(layout));
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(5245, CBN_SELENDOK), reinterpret_cast<LPARAM>(layout));
      s.phase = 4;
      return;
    }
    case 4: {  // OK on the sheet
      PrintJob* clone = static_cast<PrintJob*>(GetPropA(s.sheet, "DWL_USER"));
      if (!clone || clone->layoutKind != 5) return;
      s.test->Click(GetDlgItem(s.sheet, IDOK));
      s.phase = 5;
      return;
    }
    case 5: {  // back in the print dialog: OK
      if (IsWindow(s.sheet) || active != s.dialog) return;
      if (s.dialogJob) s.layoutKindAfter = s.dialogJob->layoutKind;
      s.test->Click(GetDlgItem(s.dialog, IDOK));
      s.phase = 6;
      return;
    }
    default:
      return;
  }
}

TEST_F(PrintRoadX11, ChosenOnTheDisplayPrintsTwoPagesOnOneSheet) {
  PrintJob* job = request_->job;
  // The job's printer before the dialog: the raster queue.
  std::string raster = std::string(CupsdServer::kRasterQueue) + ", " + CupsdServer::kRasterQueue;
  ASSERT_TRUE(PrintDlgSetPrinterFromText(raster.c_str(), job));
  server_->ClearOutput(CupsdServer::kPostScriptQueue);
  int before = server_->LastJob(CupsdServer::kPostScriptQueue);

  gScript = Script{};
  gScript.test = this;
  gScript.start = std::chrono::steady_clock::now();
  UINT_PTR timer = SetTimer(nullptr, 0, 50, Tick);
  int chosen = PmRunPrintDialog(request_);
  KillTimer(nullptr, timer);
  ASSERT_FALSE(gScript.timedOut) << "stopped in phase " << gScript.phase;
  ASSERT_EQ(chosen, 1);
  EXPECT_EQ(gScript.layoutKindAfter, 5) << "the sheet's OK brought the layout back";
  EXPECT_TRUE(job->prepared);
  EXPECT_STREQ(job->printerName, CupsdServer::kPostScriptQueue);
  EXPECT_EQ(job->layoutKind, 5);
  ASSERT_EQ(job->pageListCount, 2);
  EXPECT_EQ(job->pageList[0], 1);
  EXPECT_EQ(job->pageList[1], 2);

  ASSERT_EQ(PmPrint(request_), 1);
  int printed = server_->LastJob(CupsdServer::kPostScriptQueue);
  ASSERT_GT(printed, before);
  ASSERT_EQ(server_->WaitForJob(printed), IPP_JSTATE_COMPLETED);
  const std::string device = testsupport::ReadFileBytes(server_->OutputOf(CupsdServer::kPostScriptQueue));
  ASSERT_FALSE(device.empty());

  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  std::string ps = config_.file("queue.ps"), out = config_.file("sheet-%d.ppm");
  testsupport::WriteFileBytes(ps, device);
  std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile=" +
                   out + " " + ps + " > " + config_.file("gs.out") + " 2>&1";
  ASSERT_EQ(std::system(gs.c_str()), 0) << testsupport::ReadFileBytes(config_.file("gs.out"));
  Ppm sheet;
  ASSERT_TRUE(ReadPpm(testsupport::ReadFileBytes(config_.file("sheet-1.ppm")), &sheet));
  EXPECT_TRUE(testsupport::ReadFileBytes(config_.file("sheet-2.ppm")).empty()) << "one sheet";
  // Each square is about three quarters of an inch on the sheet (54 pixels
  // at 72 dpi): one of page 1 and two of page 2.
  EXPECT_EQ(Blobs(sheet, 600), 3);
}

}  // namespace
