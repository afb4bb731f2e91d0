// The printers' settings dialog, driven headless: what it shows of a
// DEVMODE, what OK writes back and what Cancel leaves, and a queue of the
// private print server through DocumentPropertiesA with DM_IN_PROMPT.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/winspool/wspcups.h"
#include "platform/winspool/wspprops.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/cupsd.h"

namespace {

// The tests refer to these entries by index. Sizes are in tenths of a millimetre. Letter and A4
// have paper codes (1 and 9) and the photo size has none, which brings out the user-defined case.
// The last resolution differs across and down, so a swapped pair would be noticed.
WspChoices Offer() {
  WspChoices c;
  c.media = {{"na_letter_8.5x11in", "Letter", 2159, 2794},
             {"iso_a4_210x297mm", "A4", 2100, 2970},
             {"om_photo_100x150mm", "100 x 150 mm", 1000, 1500}};
  c.defaultMedia = 0;
  c.resolutions = {{300, 300}, {600, 600}, {1200, 600}};
  c.maxCopies = 99;
  return c;
}

// Portrait Letter, one copy. Form name, paper size in millimetres and resolution are left unmarked
// in dmFields, so a test can see that OK marks them.
DEVMODEA Mode() {
  DEVMODEA m{};
  std::strcpy(m.dmDeviceName, "Queue");
  m.dmSize = sizeof m;
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  m.dmOrientation = 1;
  m.dmPaperSize = 1;
  m.dmCopies = 1;
  return m;
}

// Runs the settings dialog without a screen: a script is set up first, then the dialog is opened,
// and the script looks at it, changes it and ends it from inside. Results come back through the
// DEVMODE and through variables the callbacks capture by reference, which is sound because Run
// returns after the dialog has closed. The derived server fixture uses the same script for dialogs
// opened by DocumentPropertiesA.
class SettingsDialogTest : public UserTest {
 protected:
  void TearDown() override {
    // The hook and the queued input do not belong to this object, so they are cleared here, ahead
    // of the base fixture, and do not reach the next test.
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    UserTest::TearDown();
  }
  // Runs the dialog; `look` sees it opened, `act` changes it, then OK (or
  // Cancel).
  LONG Run(const WspChoices& c, DEVMODEA* mode, std::function<void(HWND)> look, std::function<void(HWND)> act,
           int end = IDOK) {
    // The script has to be in place before the dialog opens, since the call below does not return
    // until the dialog ends. The callbacks are captured by copy.
    script_.Start({[=](HWND d) {
      if (look) look(d);
      if (act) act(d);
      // The same message a click on the button sends, with the button's id in the low word.
      SendMessageA(d, WM_COMMAND, end, 0);
    }});
    return WspSettingsDialog(nullptr, "Queue", c, mode);
  }
  // The index in the list is also the index in WspChoices; -1 means nothing is selected.
  static int Sel(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0)); }
  DialogScript script_;
};

// What the dialog starts with, by the DEVMODE it is given.
TEST_F(SettingsDialogTest, StartsFromTheDevMode) {
  // The first columns fill the DEVMODE, the last four are what the dialog should show. A form name
  // wins over the paper code: code 1 is Letter, yet the photo paper is selected. A size slightly
  // off still finds its paper, 1001 x 1499 being taken for 1000 x 1500. Code 8 is not on offer, so
  // the default at index 0 is shown. A horizontal resolution alone, 600, selects 600 by 600.
  struct Case {
    const char* what;
    DWORD fields;
    short paper, width, length, orientation, copies, quality, y;
    const char* form;
    int media, resolution;
    bool landscape;
    int shownCopies;
  } cases[] = {
      {"paper code", DM_PAPERSIZE | DM_ORIENTATION, 9, 0, 0, 2, 0, 0, 0, "", 1, 0, true, 1},
      {"form name over the code", DM_PAPERSIZE | DM_FORMNAME, 1, 0, 0, 1, 0, 0, 0, "om_photo_100x150mm", 2, 0, false, 1},
      {"own size", DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, DMPAPER_USER, 1001, 1499, 1, 0, 0, 0, "", 2, 0,
       false, 1},
      {"unknown paper: the default", DM_PAPERSIZE, 8, 0, 0, 1, 0, 0, 0, "", 0, 0, false, 1},
      {"resolution pair", DM_PRINTQUALITY | DM_YRESOLUTION, 0, 0, 0, 1, 0, 1200, 600, "", 0, 2, false, 1},
      {"resolution x alone", DM_PRINTQUALITY, 0, 0, 0, 1, 0, 600, 0, "", 0, 1, false, 1},
      {"copies beyond the most", DM_COPIES, 0, 0, 0, 1, 500, 0, 0, "", 0, 0, false, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVMODEA mode{};
    mode.dmFields = c.fields;
    mode.dmPaperSize = c.paper;
    mode.dmPaperWidth = c.width;
    mode.dmPaperLength = c.length;
    mode.dmOrientation = c.orientation;
    mode.dmCopies = c.copies;
    mode.dmPrintQuality = c.quality;
    mode.dmYResolution = c.y;
    std::strcpy(mode.dmFormName, c.form);
    // -2 is neither an index nor the -1 of an empty selection, so a callback that did not run
    // fails the checks.
    int media = -2, resolution = -2, copies = -2;
    bool landscape = false;
    EXPECT_EQ(Run(Offer(), &mode,
                  [&](HWND d) {
                    media = Sel(d, WSP_PROPS_MEDIA);
                    resolution = Sel(d, WSP_PROPS_RESOLUTION);
                    landscape = IsDlgButtonChecked(d, WSP_PROPS_LANDSCAPE) == BST_CHECKED;
                    copies = static_cast<int>(GetDlgItemInt(d, WSP_PROPS_COPIES, nullptr, FALSE));
                  },
                  nullptr, IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(media, c.media);
    EXPECT_EQ(resolution, c.resolution);
    EXPECT_EQ(landscape, c.landscape);
    EXPECT_EQ(copies, c.shownCopies);
  }
}

// Paper is written in three forms at once, as code, size and form name, so a reader of any one of
// them gets the same sheet.
TEST_F(SettingsDialogTest, OkWritesTheChoices) {
  DEVMODEA mode = Mode();
  ASSERT_EQ(Run(Offer(), &mode, nullptr,
                [](HWND d) {
                  SendDlgItemMessageA(d, WSP_PROPS_MEDIA, CB_SETCURSEL, 1, 0);
                  // Checks landscape and clears the other buttons in the range, as a user's click
                  // would.
                  CheckRadioButton(d, WSP_PROPS_PORTRAIT, WSP_PROPS_LANDSCAPE, WSP_PROPS_LANDSCAPE);
                  SetDlgItemTextA(d, WSP_PROPS_COPIES, "3");
                  SendDlgItemMessageA(d, WSP_PROPS_RESOLUTION, CB_SETCURSEL, 2, 0);
                }),
            IDOK);
  EXPECT_EQ(mode.dmPaperSize, 9);
  EXPECT_EQ(mode.dmPaperWidth, 2100);
  EXPECT_EQ(mode.dmPaperLength, 2970);
  EXPECT_STREQ(mode.dmFormName, "iso_a4_210x297mm");
  EXPECT_EQ(mode.dmOrientation, 2);
  EXPECT_EQ(mode.dmCopies, 3);
  EXPECT_EQ(mode.dmPrintQuality, 1200);
  EXPECT_EQ(mode.dmYResolution, 600);
  // The mask leaves other bits of dmFields out of the comparison.
  const DWORD marked = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME | DM_ORIENTATION | DM_COPIES |
                       DM_PRINTQUALITY | DM_YRESOLUTION;
  EXPECT_EQ(mode.dmFields & marked, marked);
  EXPECT_STREQ(mode.dmDeviceName, "Queue");

  // A size no paper code names: a size of its own.
  ASSERT_EQ(Run(Offer(), &mode, nullptr, [](HWND d) { SendDlgItemMessageA(d, WSP_PROPS_MEDIA, CB_SETCURSEL, 2, 0); }),
            IDOK);
  // This run starts from what the first OK wrote, so the A4 code and form name have to give way to
  // the new choice.
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_USER);
  EXPECT_EQ(mode.dmPaperWidth, 1000);
  EXPECT_EQ(mode.dmPaperLength, 1500);
  EXPECT_EQ(mode.dmOrientation, 2) << "the landscape chosen before stays";
}

// Zero and an empty field become 1, and 5000 becomes the 99 that Offer sets as the maximum; 98
// passes unchanged.
TEST_F(SettingsDialogTest, CopiesAreKeptWithinTheQueuesBounds) {
  for (auto [typed, expected] : std::vector<std::pair<const char*, int>>{{"0", 1}, {"", 1}, {"98", 98}, {"5000", 99}}) {
    SCOPED_TRACE(typed);
    DEVMODEA mode = Mode();
    // The init capture is needed because a structured binding cannot be captured by name before
    // C++20.
    ASSERT_EQ(Run(Offer(), &mode, nullptr, [t = typed](HWND d) { SetDlgItemTextA(d, WSP_PROPS_COPIES, t); }), IDOK);
    EXPECT_EQ(mode.dmCopies, expected);
  }
}

// Controls are changed before Cancel, so a dialog that wrote to the DEVMODE while the user was
// still choosing would fail here.
TEST_F(SettingsDialogTest, CancelLeavesTheDevMode) {
  DEVMODEA mode = Mode();
  DEVMODEA before = mode;
  EXPECT_EQ(Run(Offer(), &mode, nullptr,
                [](HWND d) {
                  SendDlgItemMessageA(d, WSP_PROPS_MEDIA, CB_SETCURSEL, 1, 0);
                  SetDlgItemTextA(d, WSP_PROPS_COPIES, "7");
                },
                IDCANCEL),
            IDCANCEL);
  // Comparing the whole structure also catches a change to a field no test names.
  EXPECT_EQ(std::memcmp(&mode, &before, sizeof mode), 0);
}

// dmFormName holds 32 bytes with its terminator, and the name here has 40 characters. A cut name
// would match no paper, so the field is emptied and its bit cleared; the paper code still carries
// the choice.
TEST_F(SettingsDialogTest, AFormNameThatDoesNotFitIsNotCut) {
  WspChoices c = Offer();
  c.media[1].name = std::string(40, 'm');
  DEVMODEA mode = Mode();
  // An old name is marked beforehand. Were it left in place, it would go on describing the former
  // paper, and form names take precedence over codes.
  mode.dmFields |= DM_FORMNAME;
  std::strcpy(mode.dmFormName, "old");
  ASSERT_EQ(Run(c, &mode, nullptr, [](HWND d) { SendDlgItemMessageA(d, WSP_PROPS_MEDIA, CB_SETCURSEL, 1, 0); }), IDOK);
  EXPECT_EQ(mode.dmFields & DM_FORMNAME, 0u);
  EXPECT_STREQ(mode.dmFormName, "");
  EXPECT_EQ(mode.dmPaperSize, 9);
}

// Width and length may be exchanged, and a few tenths of a millimetre are forgiven: 2105 x 2965 is
// still A4, while 2200 x 2970, ten millimetres too wide, is a user size. So is 0 x 0.
TEST(PaperCode, BySizeEitherWayRound) {
  struct {
    int width, length;
    short code;
  } cases[] = {{2159, 2794, 1}, {2794, 2159, 1}, {2100, 2970, 9}, {2105, 2965, 9},
               {2159, 3556, 5}, {2970, 4200, 8}, {2200, 2970, DMPAPER_USER}, {0, 0, DMPAPER_USER}};
  for (const auto& c : cases) EXPECT_EQ(WspPaperCode(c.width, c.length), c.code) << c.width << "x" << c.length;
  // The text follows from the size when the name says nothing: a known paper gives its name,
  // another its millimetres, 1000 tenths becoming 100.
  EXPECT_EQ(WspMediaText("x", 2100, 2970), "A4");
  EXPECT_EQ(WspMediaText("x", 1000, 1500), "100 x 150 mm");
}

// A configured printer offers its own paper and resolutions.
TEST(PrinterChoices, OfAConfiguredPrinter) {
  GdiPrinter p;
  p.name = "Table";
  // No size is set, so the 2100 expected below has to come from the paper code.
  p.paperSize = 9;
  p.resolutions = {{300, 300}, {600, 600}};
  WspChoices c;
  ASSERT_TRUE(WspReadChoices(p, &c));
  ASSERT_EQ(c.media.size(), 1u);
  EXPECT_EQ(c.media[0].text, "A4");
  EXPECT_EQ(c.media[0].width, 2100);
  EXPECT_EQ(c.resolutions, (std::vector<std::pair<int, int>>{{300, 300}, {600, 600}}));
  // Now the size has to come from the pixels: 1000 dots at 200 dpi are 5 inches, 1270 tenths of a
  // millimetre, and 2000 dots are 2540. With no list of resolutions, the printer's own dpi is the
  // single choice.
  p.paperSize = 77;
  p.resolutions.clear();
  p.dpiX = p.dpiY = 200;
  p.physicalWidth = 1000;
  p.physicalHeight = 2000;
  // The same WspChoices is passed again; one paper afterwards shows that the old entries are
  // replaced, not added to.
  ASSERT_TRUE(WspReadChoices(p, &c));
  ASSERT_EQ(c.media.size(), 1u);
  EXPECT_EQ(c.media[0].width, 1270);
  EXPECT_EQ(c.media[0].length, 2540);
  EXPECT_EQ(c.resolutions, (std::vector<std::pair<int, int>>{{200, 200}}));
}

// Connects the spooler's side and the properties prompt to the private print server, so that tests
// reach the dialog through the printing calls. The server's socket must be set before connecting.
// TearDown takes the prompt away first, then the connection and the printers, and finally lets the
// dialog fixture clean up.
class ServerSettingsTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    server_ = testsupport::Cupsd();
    // Skipping ends SetUp here and the test body does not run, but googletest still calls
    // TearDown, which therefore has to cope with nothing being connected.
    if (!server_) GTEST_SKIP() << "no private print server";
    cupsSetServer(server_->socket().c_str());
    ASSERT_TRUE(WspConnectCups());
    WspConnectPropertiesDialog();
  }
  void TearDown() override {
    GdiSetPropertiesPrompt(nullptr);
    WspDisconnectCups();
    GdiSetPrinters({});
    SettingsDialogTest::TearDown();
  }
  testsupport::CupsdServer* server_ = nullptr;
};

TEST_F(ServerSettingsTest, TheQueuesDestinationInformation) {
  WspChoices c;
  ASSERT_TRUE(WspReadServerChoices(testsupport::CupsdServer::kPostScriptQueue, &c));
  ASSERT_GE(c.media.size(), 2u);
  // Checked before use as an index, since a queue without a default could give a negative one.
  ASSERT_GE(c.defaultMedia, 0);
  EXPECT_EQ(c.media[c.defaultMedia].text, "Letter");
  bool a4 = false;
  for (const WspMedia& m : c.media) {
    // The sizes come from points: within a tenth of a millimetre.
    if (m.name == "iso_a4_210x297mm") a4 = std::abs(m.width - 2100) <= 1 && std::abs(m.length - 2970) <= 1 && m.text == "A4";
    EXPECT_GT(m.width, 0);
  }
  EXPECT_TRUE(a4);
  EXPECT_FALSE(c.resolutions.empty());
  EXPECT_GE(c.maxCopies, 1);
  // A queue the server does not know must be reported as a failure, even though c still holds the
  // earlier choices.
  EXPECT_FALSE(WspReadServerChoices("NoSuchQueue", &c));
}

// The printers' own DM_IN_PROMPT: the merged input shown, the choice written.
TEST_F(ServerSettingsTest, DocumentPropertiesPromptsForAQueue) {
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(testsupport::CupsdServer::kPostScriptQueue), &printer, nullptr));
  // With mode 0 the call returns the bytes a DEVMODE of this printer needs. That can exceed
  // sizeof(DEVMODEA), because private driver data may follow the structure, so the buffers are
  // sized by the answer.
  LONG size = DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0);
  ASSERT_GE(size, static_cast<LONG>(sizeof(DEVMODEA)));
  std::vector<BYTE> in(size), out(size);
  ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, reinterpret_cast<DEVMODEA*>(in.data()), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  auto* input = reinterpret_cast<DEVMODEA*>(in.data());
  // Two copies differ from the usual one, which proves that the dialog shows the caller's input
  // and not just the queue's defaults.
  input->dmCopies = 2;
  int shownCopies = 0, a4 = -1;
  std::string caption;
  script_.Start({[&](HWND d) {
    char text[64] = "";
    GetWindowTextA(d, text, sizeof text);
    caption = text;
    shownCopies = static_cast<int>(GetDlgItemInt(d, WSP_PROPS_COPIES, nullptr, FALSE));
    HWND media = GetDlgItem(d, WSP_PROPS_MEDIA);
    // A start of -1 searches the list from the top, and the whole text has to match. If A4 is
    // missing the result is -1, which the check after the dialog reports.
    a4 = static_cast<int>(SendMessageA(media, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("A4")));
    SendMessageA(media, CB_SETCURSEL, static_cast<WPARAM>(a4), 0);
    CheckRadioButton(d, WSP_PROPS_PORTRAIT, WSP_PROPS_LANDSCAPE, WSP_PROPS_LANDSCAPE);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  auto* result = reinterpret_cast<DEVMODEA*>(out.data());
  // Input and output are separate buffers, so the values checked below must have been written by
  // this call.
  EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, result, input, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  // Closed ahead of the checks, so a failing assertion cannot leave the handle open.
  ClosePrinter(printer);
  EXPECT_EQ(caption, testsupport::CupsdServer::kPostScriptQueue);
  EXPECT_EQ(shownCopies, 2);
  ASSERT_GE(a4, 0);
  EXPECT_EQ(result->dmPaperSize, 9);
  EXPECT_STREQ(result->dmFormName, "iso_a4_210x297mm");
  EXPECT_EQ(result->dmOrientation, 2);
  EXPECT_EQ(result->dmCopies, 2);
}

// A job attribute of the server's record of the job, as text ("" when
// it has none).
std::string JobAttribute(int job, const char* name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[256];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  // cupsDoRequest frees the request; the response belongs to this function. CUPS_HTTP_DEFAULT goes
  // to the server set with cupsSetServer, so the localhost in the URI does not choose the
  // connection.
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string value;
  // A missing response and a missing attribute both end as the empty string. IPP_TAG_ZERO accepts
  // a value of whatever type.
  if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
    char text[256] = "";
    ippAttributeString(a, text, sizeof text);
    value = text;
  }
  ippDelete(response);
  return value;
}

// Copies, collation and media chosen in the printer's own settings dialog
// reach the print server's job as its options (with none chosen, the job
// asks for one uncollated copy of the queue's own media).
TEST_F(ServerSettingsTest, CopiesCollationAndMediaOfTheSettingsReachTheJob) {
  const char* queue = testsupport::CupsdServer::kRasterQueue;
  // In the row without a prompt the handling and media are not compared; it covers a document
  // printed with no DEVMODE at all.
  struct Case {
    bool prompt;
    const char* copies;
    bool collate;
    const char* media;
    const char* handling;
  } cases[] = {
      {true, "3", true, "iso_a4_210x297mm", "separate-documents-collated-copies"},
      {true, "2", false, "na_legal_8.5x14in", "separate-documents-uncollated-copies"},
      {false, "1", false, "", ""},
  };
  for (const Case& c : cases) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(queue), &printer, nullptr));
    LONG size = DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0);
    std::vector<BYTE> bytes(size);
    auto* mode = reinterpret_cast<DEVMODEA*>(bytes.data());
    ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, mode, nullptr, DM_OUT_BUFFER), IDOK);
    if (c.prompt) {
      script_.Start({[&](HWND d) {
        SetDlgItemTextA(d, WSP_PROPS_COPIES, c.copies);
        CheckDlgButton(d, WSP_PROPS_COLLATE, c.collate ? BST_CHECKED : BST_UNCHECKED);
        HWND media = GetDlgItem(d, WSP_PROPS_MEDIA);
        // Turns the media keyword into the label shown in the list. The table uses A4 and Legal; a
        // row with another paper needs its own label here, or Legal would be selected.
        const char* text = std::string(c.media).rfind("iso_a4", 0) == 0 ? "A4" : "Legal";
        auto at = SendMessageA(media, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        SendMessageA(media, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessageA(d, WM_COMMAND, IDOK, 0);
      }});
      // One buffer serves as input and output, so the dialog's choices replace the defaults
      // fetched above.
      ASSERT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, mode, mode, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
                IDOK);
      // Checked before printing, to tell a choice lost in the dialog from one lost on the way to
      // the server.
      ASSERT_EQ(mode->dmCopies, std::atoi(c.copies)) << c.copies;
    }
    ClosePrinter(printer);
    HDC dc = CreateDCA(nullptr, queue, nullptr, c.prompt ? mode : nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "copies", nullptr, nullptr, 0};
    // The id returned here is also the server's job number, which the wait and the attribute
    // queries below rely on.
    int id = StartDocA(dc, &info);
    ASSERT_GT(id, 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    server_->WaitForJob(id);
    const std::string copies = JobAttribute(id, "copies");
    if (c.prompt) {
      EXPECT_EQ(copies, c.copies);
      EXPECT_EQ(JobAttribute(id, "media"), c.media) << c.copies;
      EXPECT_EQ(JobAttribute(id, "multiple-document-handling"), c.handling) << c.copies;
    } else {
      // The server may leave the attribute out or state 1; both mean a single copy.
      EXPECT_TRUE(copies.empty() || copies == "1") << copies;
    }
  }
  server_->ClearOutput(queue);
}

}  // namespace
