// The print dialogs' test fixture: a configuration folder of the test's
// own, the resource library, the window system with the numbox and tab
// classes, a printer list, a request with its job, and scripted steps for
// the modal loops.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/profile.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "printman/pmini.h"
#include "printman/printjob.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "printman/ui/styleseam.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/testsupport.h"

// Builds the surroundings a print dialog needs, then drives the dialog through messages as a user
// would. Printers made here go to both the GDI list and the system profile, so the two agree. The
// page helpers write straight into the request and its job, which the whole fixture shares and
// which must be filled before the dialog runs. A test queues its steps first and then runs the
// dialog, since the steps work inside the modal loop; the static helpers press, choose, type and
// read back by control id.
inline GdiPrinter Printer(const std::string& name, const std::string& port, bool postScript = false) {
  GdiPrinter p;
  p.name = name;
  p.port = port;
  p.driverName = postScript ? "PSDRV" : "RASTER";
  p.postScript = postScript;
  return p;
}

class PrnDialogTest : public UserTest {
 protected:
  // The configuration folder is named before the registry and the settings are reloaded, and the
  // resource library is loaded before anything that takes library_. The request comes last,
  // because the page setup writes through job_.
  void SetUp() override {
    UserTest::SetUp();
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    PmResetIniPath();
    HeadlessClearMessageBoxes();
    HmInit();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    InitCommonControls();
    ASSERT_NE(NumboxRegister(), 0);
    ASSERT_TRUE(PvcRegister(library_));
    UsePrinters({Printer("Laser", "LPT1:"), Printer("Setter", "FILE:", true)});
    request_ = PmCreateRequest();
    ASSERT_NE(request_, nullptr);
    job_ = request_->job;
    // RunPrint hands over the job alone, so this link is the way from the job back to its request.
    job_->request = request_;
    std::strcpy(job_->title, "Report");
    SetPages(10);
  }
  // Hooks and pending input go first, so no leftover step fires while the request and the window
  // classes are taken apart. The classes and the resource instance let go of library_ before it is
  // freed.
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    PmDestroyRequest(request_);
    GdiSetPrinters({});
    GdiSetPropertiesPrompt(nullptr);
    gPmPreviewHooks = PmPreviewHooks{};
    PvcUnregister(library_);
    NumboxUnregister();
    RtSetResourceInstance(nullptr);
    // A failed ASSERT in SetUp returns early but TearDown still runs, so library_ may be null.
    if (library_) FreeLibrary(library_);
    HmExit();
    CfgResetForTests();
    PmResetIniPath();
    UserTest::TearDown();
  }

  // The printer list and the system profile's [Devices] lines for it (the
  // device read completes a printer from them).
  void UsePrinters(const std::vector<GdiPrinter>& printers) {
    GdiSetPrinters(printers);
    // A null key deletes the whole section, so printers of an earlier list leave no lines behind.
    // The Laser printer then gets the line Laser=RASTER,LPT1:.
    WriteProfileStringA("Devices", nullptr, nullptr);
    for (const GdiPrinter& p : printers)
      WriteProfileStringA("Devices", p.name.c_str(), (p.driverName + "," + p.port).c_str());
  }

  // A document of n pages, all chosen.
  void SetPages(int n) {
    request_->pageCount = n;
    request_->firstPage = 1;
    request_->lastPage = n;
    job_->pageListCount = n;
    job_->firstPage = 1;
    job_->lastPage = n;
    job_->jobOptions = (job_->jobOptions & ~PJ_JOB_PAGESEL) | PJ_JOB_INIT;
  }

  // Page entries for the job's list (US Letter pages), one sheet each.
  void MakeEntries(int n) {
    std::free(job_->pageEntries);
    job_->pageEntries = static_cast<PageEntry*>(std::calloc(static_cast<size_t>(n), sizeof(PageEntry)));
    std::free(job_->pageList);
    job_->pageList = static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
    for (int i = 0; i < n; ++i) {
      job_->pageList[i] = i + 1;
      job_->pageEntries[i].pageNumber = i + 1;
      job_->pageEntries[i].bounds = {-1000000, 1270000, 1000000, -1270000};
    }
    job_->pageListCount = n;
    if (!job_->layoutPass) job_->layoutPass = static_cast<LayoutPass*>(std::calloc(1, sizeof(LayoutPass)));
    job_->layoutKind = 1;
    job_->rows = job_->columns = 1;
    // With 254000 units to the inch, the sheet is 8.5 by 11 inches and the printable area 8 by
    // 10.5.
    job_->physicalWidth = 2159000;
    job_->physicalHeight = 2794000;
    job_->printableWidth = 2032000;
    job_->printableHeight = 2667000;
  }

  void Steps(std::vector<DialogScript::Step> steps) { script_.Start(std::move(steps)); }
  static void Type(const std::string& text) { DialogScript::Type(text); }
  static std::string Text(HWND window) {
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  static std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static void Command(HWND dialog, int id, int code = 0) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    // The WM_COMMAND sent below bypasses the button's own click handling, so the check state is
    // flipped by hand first; an indeterminate state counts as checked and is cleared.
    CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  // CB_SETCURSEL sends no notification, so both are sent by hand once the selection is in place
  // for the handler to read.
  static void ChooseItem(HWND dialog, int id, int index) {
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Command(dialog, id, CBN_SELCHANGE);
    Command(dialog, id, CBN_SELENDOK);
  }
  static std::string Box(size_t i) {
    const auto& boxes = HeadlessMessageBoxes();
    return i < boxes.size() ? boxes[i].text : "";
  }
  static std::string Str(UINT id) { return RtLoadString(id) ? RtLoadString(id) : ""; }
  // The numbox's value after typing a text into it and pressing Return.
  static void TypeInto(HWND dialog, int id, const std::string& text) {
    HWND box = GetDlgItem(dialog, id);
    // Typing goes to the numbox's inner edit, or to the window itself when there is none;
    // selecting everything first makes the new text replace the old.
    HWND edit = GetDlgItem(box, NBX_EDIT_ID);
    SetFocus(edit ? edit : box);
    SendMessageA(edit ? edit : box, EM_SETSEL, 0, -1);
    Type(text + "\n");
  }

  INT_PTR RunPrint() { return PrintDialogRun(nullptr, job_); }

  testsupport::ScratchDir config_;
  HINSTANCE library_ = nullptr;
  PrintRequest* request_ = nullptr;
  PrintJob* job_ = nullptr;
  DialogScript script_;
};
