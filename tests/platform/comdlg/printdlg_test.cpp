// The print dialog over the printer list, driven by scripted steps.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/globalmem.h"
#include "tests/platform/comdlg/cdfixture.h"

namespace {

// These tests run the modal PrintDlgA against a fake printer list and compare what comes back. A
// test that needs the dialog queues its steps first, because PrintDlgA returns only once a step
// has closed the dialog. The steps act on the controls with messages and store what they see in
// locals captured by reference. The checks after the call read those locals, the PRINTDLGA record
// and its DEVNAMES and DEVMODE blocks.
GdiPrinter Make(const std::string& name, const std::string& port, const std::string& driver) {
  GdiPrinter p;
  p.name = name;
  p.port = port;
  p.driverName = driver;
  return p;
}

class PrintDialogTest : public ComDlgTest {
 protected:
  void SetUp() override {
    ComDlgTest::SetUp();
    // The order matters: Office is index 0 and the expected default, Setter is index 1, which is
    // what Choose(d, 1) picks.
    GdiSetPrinters({Make("Office", "LPT1:", "RASTER"), Make("Setter", "FILE:", "PSDRV")});
  }
  void TearDown() override {
    // The printer list is set through a global call, so it is emptied here rather than left to the
    // next test.
    GdiSetPrinters({});
    ComDlgTest::TearDown();
  }
  // The braces zero every field not set here, so the handles and the hook pointer start null.
  // Pages run from 1 to 20, the range the page fields are checked against.
  static PRINTDLGA Pd(DWORD flags) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = flags;
    pd.nCopies = 1;
    pd.nMinPage = 1;
    pd.nMaxPage = 20;
    return pd;
  }
  struct Names {
    std::string driver, device, port;
    WORD isDefault = 0;
  };
  // The three names are found by their offsets from the start of the DEVNAMES block and copied
  // into strings before the unlock, so the result outlives the block. If the lock fails, the names
  // stay empty and isDefault stays 0.
  static Names Read(HGLOBAL block) {
    Names n;
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(block));
    if (!names) return n;
    const char* base = reinterpret_cast<const char*>(names);
    n.driver = base + names->wDriverOffset;
    n.device = base + names->wDeviceOffset;
    n.port = base + names->wOutputOffset;
    n.isDefault = names->wDefault;
    GlobalUnlock(block);
    return n;
  }
  static std::string ModeName(HGLOBAL block) {
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(block));
    // The name is copied while the block is still locked. A failed lock gives an empty string and
    // is not unlocked.
    std::string name = mode ? mode->dmDeviceName : "";
    if (mode) GlobalUnlock(block);
    return name;
  }
  // The caller owns the context and both blocks after a successful call. The fields are not
  // cleared, so the record must not be passed on or released again afterwards.
  static void Release(PRINTDLGA& pd) {
    if (pd.hDC) DeleteDC(pd.hDC);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
  }
  static void Choose(HWND dialog, int index) {
    SendDlgItemMessageA(dialog, cmb4, CB_SETCURSEL, WPARAM(index), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand. Without it the
    // dialog would not learn of the new printer.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb4, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, cmb4)));
  }
  static std::string Item(HWND dialog, int id) {
    char text[128] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
};

TEST_F(PrintDialogTest, RefusesBadRecordsAndAnEmptyList) {
  PRINTDLGA pd = Pd(0);
  pd.lStructSize = 66;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  // A fresh record replaces the bad size, so only the hook flag with its null hook pointer can
  // cause this failure.
  pd = Pd(PD_ENABLEPRINTHOOK);
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_NOHOOK));
  GdiSetPrinters({});
  pd = Pd(0);
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_NODEVICES));
  // A failed call leaves no block behind, so there is nothing to release.
  EXPECT_EQ(pd.hDevNames, nullptr);
}

TEST_F(PrintDialogTest, ReturnDefaultGivesTheFirstPrinterAsMovableBlocks) {
  // PD_RETURNDEFAULT answers without showing a dialog, so no steps are queued.
  PRINTDLGA pd = Pd(PD_RETURNDEFAULT | PD_RETURNIC);
  ASSERT_TRUE(PrintDlgA(&pd));
  Names n = Read(pd.hDevNames);
  EXPECT_EQ(n.device, "Office");
  EXPECT_EQ(n.driver, "RASTER");
  EXPECT_EQ(n.port, "LPT1:");
  EXPECT_EQ(n.isDefault, DN_DEFAULTPRN);
  EXPECT_EQ(ModeName(pd.hDevMode), "Office");
  // Movable blocks: the handle is not the address, and the locks count.
  void* address = GlobalLock(pd.hDevMode);
  EXPECT_NE(address, static_cast<void*>(pd.hDevMode));
  // The count of 1 is the lock taken just above. It also shows that ModeName gave back its own
  // lock on the same block.
  EXPECT_EQ(GlobalFlags(pd.hDevMode) & GMEM_LOCKCOUNT, 1u);
  GlobalUnlock(pd.hDevMode);
  EXPECT_NE(pd.hDC, nullptr);
  // Blocks already there are refused.
  PRINTDLGA again = Pd(PD_RETURNDEFAULT);
  // The block is only lent to the second record. Release is called for pd alone, so it is freed
  // once.
  again.hDevNames = pd.hDevNames;
  EXPECT_FALSE(PrintDlgA(&again));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_RETDEFFAILURE));
  Release(pd);
}

// The second printer, three copies, to a file: the blocks name it, the
// DEVMODE has the copies and the context is the printer's.
TEST_F(PrintDialogTest, ChosenPrinterCopiesAndFileComeBack) {
  std::vector<std::string> listed;
  std::string port;
  Steps({[&](HWND d) {
    HWND combo = GetDlgItem(d, cmb4);
    for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
      char text[64] = "";
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      listed.push_back(text);
    }
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, rad3)));  // PD_NOPAGENUMS
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, rad2)));  // PD_NOSELECTION
    Choose(d, 1);
    // The port is read straight after the choice, to show that the selection change updated the
    // text.
    port = Item(d, stc1);
    CheckDlgButton(d, chx1, BST_CHECKED);
    SetDlgItemTextA(d, edt3, "3");
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  PRINTDLGA pd = Pd(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION);
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(listed, (std::vector<std::string>{"Office", "Setter"}));
  EXPECT_EQ(port, "FILE:");
  Names n = Read(pd.hDevNames);
  EXPECT_EQ(n.device, "Setter");
  EXPECT_EQ(n.driver, "PSDRV");
  EXPECT_EQ(n.isDefault, 0);
  // The copies typed in edt3 must come back in two places, the record and dmCopies in the mode
  // block.
  EXPECT_EQ(pd.nCopies, 3);
  EXPECT_TRUE(pd.Flags & PD_PRINTTOFILE);
  const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_STREQ(mode->dmDeviceName, "Setter");
  EXPECT_EQ(mode->dmCopies, 3);
  EXPECT_TRUE(mode->dmFields & DM_COPIES);
  GlobalUnlock(pd.hDevMode);
  ASSERT_NE(pd.hDC, nullptr);
  // PD_RETURNDC must give a real device context; a memory context would report OBJ_MEMDC instead.
  EXPECT_EQ(GetObjectType(pd.hDC), DWORD(OBJ_DC));
  Release(pd);
}

// Blocks passed in name the printer shown first; Cancel keeps them as they
// were and answers FALSE with no error.
TEST_F(PrintDialogTest, GivenBlocksChooseTheFirstShownAndCancelKeepsThem) {
  PRINTDLGA first = Pd(PD_RETURNDEFAULT);
  ASSERT_TRUE(PrintDlgA(&first));
  Steps({[&](HWND d) {
    Choose(d, 1);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  PRINTDLGA pd = Pd(0);
  ASSERT_TRUE(PrintDlgA(&pd));
  // The default blocks are freed while pd is still in use, so the later checks also need pd to
  // have blocks of its own.
  Release(first);
  std::string shown;
  Steps({[&](HWND d) {
    // The combo's text is read before the next choice. Office is then selected but cancelled, so
    // Setter must still be in the block at the end.
    shown = Item(d, cmb4);
    Choose(d, 0);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  HGLOBAL names = pd.hDevNames, mode = pd.hDevMode;
  EXPECT_FALSE(PrintDlgA(&pd));
  // A zero error tells Cancel apart from a failure, as both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(shown, "Setter");
  EXPECT_EQ(pd.hDevNames, names);
  EXPECT_EQ(pd.hDevMode, mode);
  EXPECT_EQ(Read(pd.hDevNames).device, "Setter");
  Release(pd);
}

// Copies outside 1-9999 and a page range outside the document keep the
// dialog open; a range within it comes back with PD_PAGENUMS.
TEST_F(PrintDialogTest, BadFieldsKeepTheDialogOpen) {
  std::vector<bool> open;
  Steps({
      [&](HWND d) {
        SetDlgItemTextA(d, edt3, "0");
        SendMessageA(d, WM_COMMAND, IDOK, 0);
        // An accepted OK would have destroyed the window, so IsWindow shows that the 0 copies were
        // refused.
        open.push_back(IsWindow(d) != FALSE);
        SetDlgItemTextA(d, edt3, "2");
        CheckRadioButton(d, rad1, rad3, rad3);
        SetDlgItemTextA(d, edt1, "5");
        SetDlgItemTextA(d, edt2, "40");
        // The copies are now valid, but pages 5 to 40 run past nMaxPage, 20, so this OK must be
        // refused too.
        SendMessageA(d, WM_COMMAND, IDOK, 0);
        open.push_back(IsWindow(d) != FALSE);
      },
      [&](HWND d) {
        // Only the last page changes. The range 5 to 7 and the 2 copies typed in the first step
        // must have survived the refusals.
        SetDlgItemTextA(d, edt2, "7");
        SendMessageA(d, WM_COMMAND, IDOK, 0);
      },
  });
  PRINTDLGA pd = Pd(0);
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(open, (std::vector<bool>{true, true}));
  EXPECT_TRUE(pd.Flags & PD_PAGENUMS);
  EXPECT_EQ(pd.nFromPage, 5);
  EXPECT_EQ(pd.nToPage, 7);
  EXPECT_EQ(pd.nCopies, 2);
  Release(pd);
}

}  // namespace

namespace {

// The printers' settings dialog of these tests: A5 for every printer.
LONG A5Prompt(HWND, const GdiPrinter&, DEVMODEA* mode) {
  mode->dmPaperSize = 11;
  // The field bit marks dmPaperSize as set.
  mode->dmFields |= DM_PAPERSIZE;
  return IDOK;
}

// Print setup: the printer, its paper from its settings dialog and the
// orientation come back in the blocks; given back, they are where the
// dialog starts; Cancel leaves them.
TEST_F(PrintDialogTest, SetupModeChoosesPrinterPaperAndOrientation) {
  GdiSetPropertiesPrompt(A5Prompt);
  std::string caption, port, paperBefore, paperAfter;
  script_.Start({[&](HWND d) {
    char text[64] = "";
    GetWindowTextA(d, text, sizeof text);
    caption = text;
    Choose(d, 1);
    port = Item(d, stc1);
    paperBefore = Item(d, stc2);
    // SendMessageA returns after the click is handled, so the prompt has run and stc2 can be read
    // at once.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(psh2, BN_CLICKED), LPARAM(GetDlgItem(d, psh2)));
    paperAfter = Item(d, stc2);
    CheckRadioButton(d, rad1, rad2, rad2);
    // CheckRadioButton only changes the marks, so the click is sent separately to tell the dialog
    // about the orientation.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(rad2, BN_CLICKED), LPARAM(GetDlgItem(d, rad2)));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  PRINTDLGA pd = Pd(PD_PRINTSETUP);
  ASSERT_TRUE(PrintDlgA(&pd));
  GdiSetPropertiesPrompt(nullptr);
  EXPECT_EQ(caption, "Print Setup");
  EXPECT_EQ(port, "FILE:");
  EXPECT_EQ(paperBefore, "Letter");
  EXPECT_EQ(paperAfter, "A5");
  EXPECT_EQ(Read(pd.hDevNames).device, "Setter");
  EXPECT_EQ(Read(pd.hDevNames).isDefault, 0);
  {
    // The inner block ends the pointer's life with its lock and frees the name mode for the handle
    // further down.
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(mode->dmDeviceName, "Setter");
    // Orientation 2 is landscape, the rad2 choice, and paper 11 is the A5 set by the prompt.
    EXPECT_EQ(mode->dmOrientation, 2);
    EXPECT_EQ(mode->dmPaperSize, 11);
    GlobalUnlock(pd.hDevMode);
  }
  // Again with the blocks: it starts there; Cancel keeps them.
  int shown = -1;
  bool landscape = false;
  std::string paper;
  script_.Start({[&](HWND d) {
    shown = int(SendDlgItemMessageA(d, cmb4, CB_GETCURSEL, 0, 0));
    landscape = IsDlgButtonChecked(d, rad2) == BST_CHECKED;
    paper = Item(d, stc2);
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  HGLOBAL names = pd.hDevNames, mode = pd.hDevMode;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(landscape);
  EXPECT_EQ(paper, "A5");
  EXPECT_EQ(pd.hDevNames, names);
  EXPECT_EQ(pd.hDevMode, mode);
  Release(pd);
}

// The print dialog's Properties: the chosen printer's own settings dialog
// (it had none, so paper and orientation could not be set while printing);
// its edits come back in the mode block with the copies, for that printer
// only; Cancel there keeps the defaults.
LONG LandscapeA5Prompt(HWND, const GdiPrinter&, DEVMODEA* mode) {
  mode->dmPaperSize = 11;
  mode->dmOrientation = 2;
  mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  return IDOK;
}
LONG CancelPrompt(HWND, const GdiPrinter&, DEVMODEA* mode) {
  // The mode is changed although the answer is IDCANCEL, so a dialog that kept the edit would
  // return 8 instead of the expected 1.
  mode->dmPaperSize = 8;
  return IDCANCEL;
}

TEST_F(PrintDialogTest, PropertiesSetThePrintersPaperAndOrientation) {
  const struct {
    GdiPropertiesPrompt prompt;
    bool otherPrinterAfter;  // another printer chosen after Properties
    // Expected values in the returned mode: 11 and 2 are the prompt's A5 landscape, 1 and 1 the
    // default Letter portrait.
    short paper, orientation;
  } cases[] = {{LandscapeA5Prompt, false, 11, 2}, {LandscapeA5Prompt, true, 1, 1}, {CancelPrompt, false, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.otherPrinterAfter ? "another printer" : c.prompt == CancelPrompt ? "cancelled" : "edited");
    GdiSetPropertiesPrompt(c.prompt);
    bool enabled = false;
    script_.Start({[&](HWND d) {
      Choose(d, 1);
      HWND properties = GetDlgItem(d, psh2);
      enabled = properties && IsWindowVisible(properties) && IsWindowEnabled(properties);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(psh2, BN_CLICKED), LPARAM(properties));
      // The edits were made for Setter, so after this choice the block must hold Office's
      // defaults.
      if (c.otherPrinterAfter) Choose(d, 0);
      SetDlgItemTextA(d, edt3, "2");
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    }});
    PRINTDLGA pd = Pd(PD_NOPAGENUMS);
    ASSERT_TRUE(PrintDlgA(&pd));
    GdiSetPropertiesPrompt(nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Read(pd.hDevNames).device, c.otherPrinterAfter ? "Office" : "Setter");
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->dmPaperSize, c.paper);
    EXPECT_EQ(mode->dmOrientation, c.orientation);
    // The copies are expected in every case, even where the prompt's settings are dropped.
    EXPECT_EQ(mode->dmCopies, 2);
    GlobalUnlock(pd.hDevMode);
    Release(pd);
  }
}

// A printer that writes files prints to a file: the box is checked and
// fixed while it is chosen, the caller's choice again for another.
TEST_F(PrintDialogTest, APrinterThatWritesFilesAlwaysPrintsToAFile) {
  GdiPrinter file = Make("Files", "FILE:", "FILEDRV");
  // Setter also has the port FILE: but lists no file formats, and its test has to check the box by
  // hand.
  file.fileFormats = {{"PDF document", "pdf"}};
  GdiSetPrinters({Make("Office", "LPT1:", "RASTER"), file});
  // Each flag starts as the opposite of what is expected, so a step that never ran cannot pass.
  bool officeChecked = true, officeEnabled = false, fileChecked = false, fileEnabled = true;
  script_.Start({[&](HWND d) {
    officeChecked = IsDlgButtonChecked(d, chx1) == BST_CHECKED;
    Choose(d, 1);
    fileChecked = IsDlgButtonChecked(d, chx1) == BST_CHECKED;
    fileEnabled = IsWindowEnabled(GetDlgItem(d, chx1)) != FALSE;
    Choose(d, 0);
    officeEnabled = IsWindowEnabled(GetDlgItem(d, chx1)) != FALSE;
    // The file printer is chosen again before OK, so PD_PRINTTOFILE must come back although the
    // caller's flags were 0.
    Choose(d, 1);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  PRINTDLGA pd = Pd(0);
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_FALSE(officeChecked);
  EXPECT_TRUE(fileChecked);
  EXPECT_FALSE(fileEnabled);
  EXPECT_TRUE(officeEnabled);
  EXPECT_TRUE(pd.Flags & PD_PRINTTOFILE);
  EXPECT_EQ(Read(pd.hDevNames).device, "Files");
  Release(pd);
}

}  // namespace
