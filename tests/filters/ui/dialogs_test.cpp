// The export file dialog with its page and hook, and the raster options
// dialog: scripted runs, control state, the request after OK and the
// settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/ui/fltdlg.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "tests/filters/ui/uifixture.h"
#include "tests/support/helppage.h"

namespace {

// Builds one format's section of the settings text. The name serves twice, as the section's
// heading and as Text2. Each line in options must end with a newline, because the newlines are
// what OptionCount is counted from.
std::string Section(const std::string& name, const std::string& description, const std::string& patterns,
                    int format, unsigned flags, int entry, const std::string& options = "") {
  int count = 0;
  // "Option1=1,Level 1\nOption2=2,Level 2\n" counts 2, and an empty string counts 0.
  for (char c : options) count += c == '\n';
  char head[512];
  // snprintf cuts the fixed part at 511 characters. The options are appended afterwards, so their
  // length does not count against that limit.
  std::snprintf(head, sizeof head,
                "[%s]\nSignature=HALVOFILTER - A\nEntry=%d\nDescription=%s\nText2=%s\nText3=x\nText4=Halvo\n"
                "Text5=1\nPatterns=%s\nFormatId=0x%x\nFlags=0x%x\nFurther=0\nOptionCount=%d\n",
                name.c_str(), entry, description.c_str(), name.c_str(), patterns.c_str(), format, flags, count);
  return head + options;
}

// Three export types: bitmaps (1, 4, 8 and 24 bits, no options), artwork
// (*.AI;*.EPS, two options) and targa (24 bits, one option).
const std::string kList = "[Filters]\nFilter1=BMPX,bmp.flt\nFilter2=ARTX,bmp.flt\nFilter3=TGAX,tga.flt\n" +
                          Section("BMPX", "Bitmap files", "*.BMP", 0x301, 0x7017, 0) +
                          Section("ARTX", "Artwork files", "*.AI;*.EPS", 0x50A, 0x6000, 5,
                                  "Option1=1,Level 1\nOption2=2,Level 2\n") +
                          Section("TGAX", "Targa files", "*.TGA", 0x306, 0x7010, 0, "Option1=1,Compressed\n");

// Runs the export dialog against kList. A test fills params_ through Propose, hands its script to
// Steps and then starts the dialog. The scripts write into the test's locals by reference, so the
// dialog has to run while those locals are alive, and the expectations come after it returns.
class ExportDialogTest : public fltui::DialogTest {
 protected:
  std::string List() const override { return kList; }
  void SetUp() override {
    DialogTest::SetUp();
    std::memset(&params_, 0, sizeof params_);
    params_.dialogFlags = 0x6000;
    params_.flags = kFltDlgOkText;
    params_.optionMask = 0xFF;
    request_ = FltRequest{};
    request_.size = sizeof request_;
  }
  void TearDown() override {
    // The strings left in the request belong to the test and come from malloc. After Cancel
    // fileName is still null, which free accepts. The cast drops the const of the field.
    std::free((void*)request_.fileName);
    std::free(request_.optionText);
    std::free(request_.pageText);
    std::free(request_.errorText);
    DialogTest::TearDown();
  }
  // The page of the running dialog (the child holding the page's OK).
  static HWND Page(HWND dialog) {
    // The page is recognised by its contents: the first direct child that itself has a control
    // 60045. The result is null when no child has one.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgItem(c, 60045)) return c;
    return nullptr;
  }
  // Selects a type by its exact description and then sends CBN_SELCHANGE by hand, because
  // CB_SETCURSEL does not notify the dialog. A failed ASSERT leaves only this helper, so the
  // calling script goes on with the old type.
  static void ChooseType(HWND dialog, const char* description) {
    HWND types = GetDlgItem(dialog, cmb1);
    int at = (int)SendMessageA(types, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(description));
    ASSERT_GE(at, 0) << description;
    SendMessageA(types, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(types));
  }
  static int Options(HWND dialog) { return (int)SendDlgItemMessageA(Page(dialog), 1138, CB_GETCOUNT, 0, 0); }
  static bool OptionsEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(Page(dialog), 1138)) != 0; }
  // The path is absolute, inside the test's scratch folder. snprintf cuts a name too long for
  // params_.path rather than overrunning it.
  void Propose(const std::string& name, int32_t format) {
    std::snprintf(params_.path, sizeof params_.path, "%s", dir_.file(name).c_str());
    params_.formatId = format;
  }
  FltFileDialogParams params_;
  FltRequest request_;
};

TEST_F(ExportDialogTest, AProposedNameGetsTheTypesExtensionAndATypedOneIsCompleted) {
  Propose("picture", 0x301);
  std::string offered, okText;
  int options = -1;
  bool enabled = true;
  Steps({[&](HWND dialog) {
    offered = Text(GetDlgItem(dialog, edt1));
    options = Options(dialog);
    enabled = OptionsEnabled(dialog);
    okText = Text(GetDlgItem(Page(dialog), 60045));
    SetDlgItemTextA(dialog, edt1, "drawing");
    // 60045 is the page's own OK button. Another test below confirms through the dialog's IDOK
    // instead, so both ways out are covered.
    SendMessageA(Page(dialog), WM_COMMAND, 60045, 0);
  }});
  ASSERT_EQ(FltRunExportDialog(&request_, nullptr, &params_), 1);
  EXPECT_EQ(offered, "picture.bmp");  // the pattern "*.BMP", the name in lower case
  EXPECT_EQ(options, 1);  // the registry's one "Default" option, shown disabled
  EXPECT_FALSE(enabled);
  EXPECT_EQ(okText, "Export");
  ASSERT_NE(request_.fileName, nullptr);
  EXPECT_EQ(std::string(request_.fileName), dir_.file("drawing.bmp"));
  EXPECT_EQ(request_.formatId, 0x301);
  EXPECT_EQ(params_.chosenFormat, 0x301);
  EXPECT_EQ(Setting("ExportDialog", "LastPath"), dir_.file("drawing.bmp"));
  // The format id is stored in decimal: 0x301 is 3 x 256 + 1 = 769.
  EXPECT_EQ(Setting("ExportDialog", "ExportFormat"), "769");
  // Box 60031 was left alone here. The test that ticks it expects "1".
  EXPECT_EQ(Setting("ExportDialog", "NoOptionsDialog"), "0");
  // The working record remembers the folder until the manager shuts down.
  EXPECT_STREQ(FltDialogRecord(0)->folder, dir_.path().c_str());
}

// The manual's page of the export options lists what the page shows as
// the program opens it (its own button text asked for, nothing else): no
// "Selection only" or "Keep settings", and the button called Export.
TEST_F(ExportDialogTest, TheHelpPageListsTheControlsThePageShows) {
  Propose("picture", 0x301);
  Steps({[&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    testsupport::ExpectHelpPageMatches(page, 24832);
    // 60046 is the page's Cancel. The script has to close the dialog itself, or the run below
    // would not come back.
    SendMessageA(page, WM_COMMAND, 60046, 0);
  }});
  FltRunExportDialog(&request_, nullptr, &params_);
}

TEST_F(ExportDialogTest, ChangingTheTypeReplacesTheExtensionAndRefillsTheOptions) {
  Propose("picture.bmp", 0x301);
  std::string afterArt;
  int artOptions = -1, tgaOptions = -1;
  // The starting values are the opposite of what is expected, so a step that never ran fails the
  // test instead of passing unnoticed.
  bool artEnabled = false, tgaEnabled = true;
  Steps({[&](HWND dialog) { ChooseType(dialog, "Artwork files"); },
         [&](HWND dialog) {
           afterArt = Text(GetDlgItem(dialog, edt1));
           artOptions = Options(dialog);
           artEnabled = OptionsEnabled(dialog);
           ChooseType(dialog, "Targa files");
         },
         [&](HWND dialog) {
           tgaOptions = Options(dialog);
           tgaEnabled = OptionsEnabled(dialog);
           SendMessageA(Page(dialog), WM_COMMAND, 60046, 0);
         }});
  EXPECT_EQ(FltRunExportDialog(&request_, nullptr, &params_), 0);
  // The first of the type's patterns gives the extension: "*.AI;*.EPS" makes "picture.bmp" into
  // "picture.ai".
  EXPECT_EQ(afterArt, "picture.ai");
  EXPECT_EQ(artOptions, 2);
  EXPECT_TRUE(artEnabled);
  EXPECT_EQ(tgaOptions, 1);
  // The list is enabled only when there is something to choose: two options for artwork enable it,
  // the single one for Targa does not.
  EXPECT_FALSE(tgaEnabled);
  EXPECT_EQ(request_.error, FLT_ERR_CANCELLED);
  EXPECT_EQ(request_.fileName, nullptr);
  // Cancel writes nothing.
  EXPECT_EQ(Setting("ExportDialog", "LastPath"), "");
  EXPECT_EQ(Setting("ExportDialog", "ExportFormat"), "");
}

TEST_F(ExportDialogTest, ATypedNameTakesTheChosenTypesExtensionAndOption) {
  Propose("picture.bmp", 0x301);
  Steps({[&](HWND dialog) { ChooseType(dialog, "Artwork files"); },
         [&](HWND dialog) {
           HWND page = Page(dialog);
           // Positions count from 0, so this is the second option, "Level 2".
           SendDlgItemMessageA(page, 1138, CB_SETCURSEL, 1, 0);
           CheckDlgButton(page, 60031, BST_CHECKED);
           SetDlgItemTextA(dialog, edt1, "sketch");
           SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
         }});
  // The dialog's own answer for a chosen file is 2 (the entry makes it 1).
  ASSERT_EQ(FltExportDialogRun(&request_, nullptr, &params_), 2);
  ASSERT_NE(request_.fileName, nullptr);
  EXPECT_EQ(std::string(request_.fileName), dir_.file("sketch.ai"));
  EXPECT_EQ(request_.formatId, 0x50A);
  // The request carries the position in the list, 1, and not the number 2 that the entry
  // "Option2=2,Level 2" holds.
  EXPECT_EQ(request_.exportOption, 1u);
  ASSERT_NE(request_.optionText, nullptr);
  EXPECT_STREQ(request_.optionText, "Level 2");
  // The ticked box 60031 shows up twice: as this flag in the request, and as NoOptionsDialog in
  // the settings file.
  EXPECT_NE(request_.flags & FLT_REQ_NO_DIALOG, 0u);
  EXPECT_EQ(Setting("ExportDialog", "NoOptionsDialog"), "1");
  // The next run starts on the remembered type.
  params_.formatId = 0;
  // With neither a format nor a path proposed, the starting type can only come from what the first
  // run remembered.
  params_.path[0] = 0;
  std::string type;
  Steps({[&](HWND dialog) {
    char text[64] = "";
    GetDlgItemTextA(dialog, cmb1, text, sizeof text);
    type = text;
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  // A second request is used so that the strings the first run left in request_ stay there for
  // TearDown to free.
  FltRequest again = {};
  again.size = sizeof again;
  EXPECT_EQ(FltRunExportDialog(&again, nullptr, &params_), 0);
  EXPECT_EQ(type, "Artwork files");
}

TEST_F(ExportDialogTest, WithoutTheDialogsConnectedTheEntryCancels) {
  // The manager reaches its dialogs through these global hooks. With them empty no window opens,
  // so no steps are scripted.
  gFltDialogHooks = FltDialogHooks{};
  EXPECT_EQ(FltRunExportDialog(&request_, nullptr, &params_), 0);
  EXPECT_EQ(request_.error, FLT_ERR_CANCELLED);
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
}

// --- The raster options -----------------------------------------------------

class RasterDialogTest : public fltui::DialogTest {
 protected:
  std::string List() const override { return kList; }
  void SetUp() override {
    DialogTest::SetUp();
    request_ = FltRequest{};
    request_.size = sizeof request_;
    request_.formatId = 0x301;
    // The request only borrows this pointer. It stays valid as long as settings_ is not changed.
    request_.settingsFile = settings_.c_str();
    // A source of 2 x 1 inches.
    request_.rect[2] = 508000;
    request_.rect[3] = 254000;
  }
  // As with ChooseType, the selection message alone tells the dialog nothing, so the notification
  // is sent after it.
  static void Choose(HWND d, int id, int index) {
    SendDlgItemMessageA(d, id, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(GetDlgItem(d, id)));
  }
  static int Value(HWND d, int id) { return (int)NbxGetValue(d, id, UNIT_INTEGER); }
  FltRequest request_;
  FltRasterOptions out_;
};

TEST_F(RasterDialogTest, PresetFourGivesTwoHundredByOneHundredAndTheSizeFollows) {
  int x = 0, y = 0, w = 0, h = 0, same = -1, depths = 0;
  std::string estimate;
  bool off24 = true, checked24 = true, on4 = false, checked4 = false;
  Steps({[&](HWND d) {
    depths = (int)SendDlgItemMessageA(d, 165, CB_GETCOUNT, 0, 0);
    // Ticked before the preset is chosen, so that the preset has something to clear: 200 by 100
    // has unequal resolutions, and the box is expected unticked afterwards.
    CheckDlgButton(d, 178, BST_CHECKED);
    Choose(d, 270, 4);
    x = Value(d, 174), y = Value(d, 175), w = Value(d, 169), h = Value(d, 170);
    same = IsDlgButtonChecked(d, 178);
    estimate = Text(GetDlgItem(d, 180));
    Choose(d, 165, 4);  // 24 bits
    off24 = !IsWindowEnabled(GetDlgItem(d, 147));
    checked24 = IsDlgButtonChecked(d, 147) == BST_CHECKED;
    // Going from 24 bits back to 4 shows that box 147 was only cleared on screen while disabled,
    // and that its earlier tick returns.
    Choose(d, 165, 1);  // 4 bits
    on4 = IsWindowEnabled(GetDlgItem(d, 147));
    checked4 = IsDlgButtonChecked(d, 147) == BST_CHECKED;
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(FltImportOptionsDialog(&request_, 2, nullptr, &out_), 1);
  EXPECT_EQ(depths, 6);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(same, BST_UNCHECKED);
  // 2 inches at 200 dots per inch are 400 pixels, and 1 inch at 100 is 100.
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 100);
  // 400 pixels of 1 bit are 50 bytes a row, times 100 rows. Rows are not padded to four bytes in
  // this figure, which would give 5,200.
  EXPECT_EQ(estimate, "5,000 bytes");  // 1 bit, 400 x 100
  EXPECT_TRUE(off24);
  EXPECT_FALSE(checked24);
  EXPECT_TRUE(on4);
  EXPECT_TRUE(checked4);  // its stored state
  EXPECT_EQ(out_.width, 400);
  EXPECT_EQ(out_.xResolution, 200);
  EXPECT_EQ(out_.yResolution, 100);
  // The depth is the position in the list, where 1 stands for 4 bits, and the settings file stores
  // the same position.
  EXPECT_EQ(out_.depth, 1);
  EXPECT_EQ(out_.resolutionPreset, 4);
  EXPECT_EQ(Setting("RasterOptions", "XResolution"), "200");
  EXPECT_EQ(Setting("RasterOptions", "YResolution"), "100");
  EXPECT_EQ(Setting("RasterOptions", "Depth"), "1");
  // The next run starts from the stored values.
  int again = 0;
  Steps({[&](HWND d) {
    again = Value(d, 175);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(FltImportOptionsDialog(&request_, 2, nullptr, &out_), 0);
  EXPECT_EQ(again, 100);
}

TEST_F(RasterDialogTest, CancelWritesNothing) {
  Steps({[&](HWND d) {
    // A change is made first, so that there is something Cancel could wrongly store.
    Choose(d, 270, 3);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(FltImportOptionsDialog(&request_, 2, nullptr, &out_), 0);
  EXPECT_EQ(Setting("RasterOptions", "XResolution"), "");
}

// In mode 2 the count depends on the Flags value in kList: 0x7017 gives six depths, 0x7010 two and
// 0x6000 none. Format 0x777 is not in the list and also gives none. In mode 1 the Targa format
// offers all six.
TEST_F(RasterDialogTest, TheDepthListFollowsTheFormatsCapabilityFlags) {
  struct {
    int32_t format;
    int32_t mode;
    int count;
  } cases[] = {{0x301, 2, 6}, {0x306, 2, 2}, {0x306, 1, 6}, {0x50A, 2, 0}, {0x777, 2, 0}};
  for (const auto& c : cases) {
    request_.formatId = c.format;
    // Zero is a valid answer for some cases, so -1 marks a script that did not run.
    int count = -1;
    std::string title;
    Steps({[&](HWND d) {
      count = (int)SendDlgItemMessageA(d, 165, CB_GETCOUNT, 0, 0);
      title = Text(d);
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    FltImportOptionsDialog(&request_, c.mode, nullptr, &out_);
    EXPECT_EQ(count, c.count) << std::hex << c.format << " mode " << c.mode;
    EXPECT_EQ(title, c.mode == 1 ? "Convert to Bitmap" : "Bitmap Export");
  }
}

}  // namespace

namespace {

// The manager's bitmap export asks the raster options: shown, their answer
// goes into the request; with FLT_REQ_NO_DIALOG the remembered values are
// taken unseen; Cancel stops the export.
TEST_F(RasterDialogTest, TheExportOptionsTakeTheDialogsChoice) {
  FltRequest r = {};
  r.size = sizeof r;
  r.formatId = 0x301;
  r.settingsFile = settings_.c_str();
  r.rect[2] = 508000;
  r.rect[3] = 254000;
  Steps({[&](HWND d) {
    Choose(d, 270, 1);  // 200 x 200
    Choose(d, 165, 2);  // 8-bit grey
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  FltExportOptions(&r);
  EXPECT_EQ(r.width, 400);
  EXPECT_EQ(r.height, 200);
  EXPECT_EQ(r.xResolution, 7874015);  // 200 x 1,000,000 / 25.4, truncated
  EXPECT_EQ(r.bitsPerPixel, 8);
  ASSERT_NE(r.state, nullptr);
  // Grey is not visible in bitsPerPixel, which is 8 either way, so it is looked up in the
  // request's state. This has to happen before FltEndExport ends the request.
  EXPECT_EQ(((FltRequestState*)r.state)->grey, 1);
  FltEndExport(&r);
  std::free(r.errorText);

  // Unseen: the values stored by that OK.
  FltRequest quiet = {};
  quiet.size = sizeof quiet;
  quiet.formatId = 0x301;
  quiet.flags = FLT_REQ_NO_DIALOG;
  quiet.settingsFile = settings_.c_str();
  // One inch square, unlike the first source. The expected 200 x 200 pixels therefore prove that
  // the stored resolution is applied to the new size, and not that the old 400 x 200 is repeated.
  quiet.rect[2] = 254000;
  quiet.rect[3] = 254000;
  // The script is empty because no dialog should open.
  Steps({});
  FltExportOptions(&quiet);
  EXPECT_EQ(quiet.width, 200);
  EXPECT_EQ(quiet.height, 200);
  EXPECT_EQ(quiet.bitsPerPixel, 8);
  FltEndExport(&quiet);
  std::free(quiet.errorText);

  FltRequest cancelled = {};
  cancelled.size = sizeof cancelled;
  cancelled.formatId = 0x301;
  cancelled.settingsFile = settings_.c_str();
  Steps({[&](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(FltExportOptions(&cancelled), 0);
  EXPECT_EQ(cancelled.error, FLT_ERR_CANCELLED);
  FltEndExport(&cancelled);
  std::free(cancelled.errorText);
}

}  // namespace

namespace {

// The format information shows the format's four texts; an unknown id
// keeps the template's.
TEST_F(ExportDialogTest, TheFormatInformationShowsTheFormatsTexts) {
  struct {
    int32_t format;
    const char* texts[4];
  } cases[] = {{0x301, {"Bitmap files", "BMPX", "x", "Halvo"}}, {0, {"-", "-", "-", "-"}},
               {0x7777, {"-", "-", "-", "-"}}};
  for (const auto& c : cases) {
    std::string shown[4];
    Steps({[&](HWND d) {
      // The last two ids are swapped on purpose: 60043 shows Text3 ("x") and 60042 shows Text4
      // ("Halvo"), and this order matches the texts in the table.
      const int ids[4] = {60040, 60041, 60043, 60042};
      for (int i = 0; i < 4; ++i) shown[i] = Text(GetDlgItem(d, ids[i]));
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    }});
    FltFormatInfoDialog(nullptr, c.format);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown[i], c.texts[i]) << std::hex << c.format << " " << i;
  }
}

}  // namespace
