// The small dialogs: the DXF import options on the importer's record, the
// file name of a new library file, and the views dialog's bookmark store
// and apply through its combo box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/dialogs/dxfopts.h"
#include "app/dialogs/filenamedlg.h"
#include "app/edit/bookmarks.h"
#include "mac/resources.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "scene/dxfhooks.h"
#include "scene/dxfimport.h"
#include "suite/runtime/reslib.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/support/testsupport.h"

namespace {

// Loads a string from the module set by AfxSetResourceHandle, so it works only after the fixture's
// SetUp. A missing string gives an empty result and a long one is cut to 511 characters.
std::string ResText(int id) {
  char text[512] = "";
  LoadStringA(AfxGetResourceHandle(), (UINT)id, text, sizeof text);
  return text;
}

using dlgtest::Checked;
using dlgtest::Click;
using dlgtest::Command;
using dlgtest::Enabled;
using dlgtest::Probed;
using dlgtest::Shown;

// Loads the resource library and points the resource lookups at it, so that the dialogs can open
// without a screen. Message boxes, beeps and input left by an earlier test are cleared first,
// which lets the tests count exactly what their own dialog caused.
class SmallDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    HeadlessClearInput();
    HeadlessClearMessageBoxes();
    HeadlessClearBeeps();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    RtSetResourceInstance(library_);
    TbSetResourceModule(library_);
    InitCommonControls();
    // Done before any dialog is opened, since a dialog can only create controls whose window class
    // is already registered.
    ASSERT_NE(NumboxRegister(), 0);
  }
  void TearDown() override {
    NumboxUnregister();
    HeadlessClearInput();
    // The handles are reset before the library is freed, so none is left pointing to an unloaded
    // module.
    TbSetResourceModule(nullptr);
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    UserResetState();
    KernelClockSetManual(false);
    // Null when loading failed: the assertion in SetUp ends it early, but TearDown still runs.
    if (library_) FreeLibrary(library_);
  }
  HMODULE library_ = nullptr;
};

// --- DXF import options -------------------------------------------------------

TEST_F(SmallDialogTest, EveryWholeAngleSurvivesOkAndReopening) {
  // The importer's angle goes through the dialog's show and store as the
  // dialog evaluates them; each whole degree must come back as itself.
  for (int d = -360; d <= 360; ++d) {
    const double stored = DxfOptionsStoredRadians(d);
    EXPECT_EQ(DxfOptionsShownDegrees(stored), d) << d;
  }
  // The shown angle is rounded to the nearest degree: 1.5707 radians is a little under 90 degrees
  // and would show 89 if it were cut.
  EXPECT_EQ(DxfOptionsShownDegrees(1.5707), 90);
  EXPECT_EQ(DxfOptionsShownDegrees(-1.5707), -90);
}

struct DxfRun {
  DxfOptions options;
  int result;
};

// Runs the dialog on the record with the probe's actions, then OK unless
// the probe ended it.
DxfRun RunDxf(const DxfOptions& in, const std::function<void(CDlg174&)>& act) {
  Probed<CDlg174> dialog(nullptr);
  // The record goes in before the dialog opens and is read back from the same object after it has
  // closed.
  dialog.m_options = in;
  dialog.probe = [&](Probed<CDlg174>& d) {
    if (act) act(d);
    // The probe may already have ended the dialog, and then there is no window left to receive OK.
    if (::IsWindow(d.m_hWnd)) Command(d.m_hWnd, IDOK);
  };
  const int result = (int)dialog.DoModal();
  return DxfRun{dialog.m_options, result};
}

TEST_F(SmallDialogTest, DxfDefaultsShowNinetyAndOkStoresItBack) {
  DxfOptions defaults;
  DxfDefaultOptions(&defaults);
  ASSERT_NEAR(defaults.angleLimit, 1.5707, 1e-9);
  // Both flags start at the opposite of what is expected, so a probe that never ran fails the
  // test.
  bool angleEnabled = true;
  bool modeAllOn = false;
  DxfRun run = RunDxf(defaults, [&](CDlg174& d) {
    EXPECT_EQ(Shown(d.m_hWnd, IDC_DXF_ANGLE), 90);
    angleEnabled = Enabled(d.m_hWnd, IDC_DXF_ANGLE);
    modeAllOn = Checked(d.m_hWnd, IDC_DXF_SMOOTH_ALL);
    EXPECT_TRUE(Checked(d.m_hWnd, IDC_DXF_FIT));
    EXPECT_FALSE(Checked(d.m_hWnd, IDC_DXF_SMOOTH_ANGLE));
  });
  EXPECT_EQ(run.result, IDOK);
  EXPECT_FALSE(angleEnabled);
  EXPECT_TRUE(modeAllOn);
  // The dialog converts with 22/7 for pi, so OK turns the default 1.5707 into about 1.5714. Both
  // show as 90.
  EXPECT_DOUBLE_EQ(run.options.angleLimit, 90.0 * 22 / 7 / 180);
  EXPECT_EQ(run.options.smoothingMode, 2);
  // Reopened, the stored angle shows 90 again.
  RunDxf(run.options, [&](CDlg174& d) { EXPECT_EQ(Shown(d.m_hWnd, IDC_DXF_ANGLE), 90); });
}

TEST_F(SmallDialogTest, DxfSmoothingChoicesKeepOneOnAndStoreTheirMode) {
  struct Case {
    int radio;
    int32_t mode;
    bool angleOpen;
  };
  // The last two choices store the same mode, 2; what sets them apart here is that only the last
  // one opens the angle and its unit.
  const Case cases[] = {{IDC_DXF_SMOOTH_SHARED, 0, false},
                        {IDC_DXF_SMOOTH_NONE, 1, false},
                        {IDC_DXF_SMOOTH_ALL, 2, false},
                        {IDC_DXF_SMOOTH_ANGLE, 2, true}};
  const int radios[] = {IDC_DXF_SMOOTH_SHARED, IDC_DXF_SMOOTH_NONE, IDC_DXF_SMOOTH_ALL, IDC_DXF_SMOOTH_ANGLE};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    DxfOptions o;
    DxfDefaultOptions(&o);
    o.smoothingMode = 0;
    int on = 0;
    bool angleOpen = false, unitOpen = false;
    DxfRun run = RunDxf(o, [&](CDlg174& d) {
      Click(d.m_hWnd, c.radio);
      // Counts the buttons that are on, so a choice that left the previous one checked would give
      // 2.
      for (int r : radios) on += Checked(d.m_hWnd, r) ? 1 : 0;
      EXPECT_TRUE(Checked(d.m_hWnd, c.radio));
      angleOpen = Enabled(d.m_hWnd, IDC_DXF_ANGLE);
      unitOpen = Enabled(d.m_hWnd, IDC_DXF_ANGLE_UNIT);
    });
    EXPECT_EQ(on, 1);
    EXPECT_EQ(angleOpen, c.angleOpen);
    EXPECT_EQ(unitOpen, c.angleOpen);
    EXPECT_EQ(run.options.smoothingMode, c.mode);
  }
}

TEST_F(SmallDialogTest, DxfSwitchesAndTheDerivedByte) {
  struct Case {
    bool perLayer, oneParent;
    uint8_t derived;
  };
  // The derived byte is 1 only when one parent is on and one per layer is off.
  const Case cases[] = {{false, true, 1}, {true, true, 0}, {true, false, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.perLayer << c.oneParent);
    DxfOptions o;
    DxfDefaultOptions(&o);
    // A fixed start for the three switches: each click then flips a known state, and the fit
    // switch goes from 1 to 0 in every case.
    o.onePerLayer = 0;
    o.oneParent = 0;
    o.fitSwitch = 1;
    DxfRun run = RunDxf(o, [&](CDlg174& d) {
      if (c.perLayer) Click(d.m_hWnd, IDC_DXF_PER_LAYER);
      if (c.oneParent) Click(d.m_hWnd, IDC_DXF_ONE_PARENT);
      Click(d.m_hWnd, IDC_DXF_FIT);
    });
    EXPECT_EQ(run.options.onePerLayer, c.perLayer ? 1 : 0);
    EXPECT_EQ(run.options.oneParent, c.oneParent ? 1 : 0);
    EXPECT_EQ(run.options.groupByLayer, c.derived);
    // Clicked once in every case, from 1 to 0, whatever the other two switches do.
    EXPECT_EQ(run.options.fitSwitch, 0);
    // The importer's own switches pass through untouched.
    EXPECT_EQ(run.options.layerSurfaces, o.layerSurfaces);
    EXPECT_EQ(run.options.spare, o.spare);
  }
}

TEST_F(SmallDialogTest, TheImportersCallCopiesBackOnlyOnOk) {
  // Routes the importer's call to the real dialog, so that the test covers the whole path from
  // DxfOptionsDialog.
  gDxfHooks.optionsDialog = DxfOptionsDialogRun;
  DxfOptions o;
  DxfDefaultOptions(&o);
  o.smoothingMode = 1;
  {
    dlgtest::IdleAct act([](HWND d) {
      // Changes a choice before cancelling. If the record were copied back anyway, its mode would
      // turn from 1 to 0.
      Click(d, IDC_DXF_SMOOTH_SHARED);
      Command(d, IDCANCEL);
    });
    // The importer's call returns 1 for cancel and 0 for OK.
    EXPECT_EQ(DxfOptionsDialog(&o), 1);
    EXPECT_TRUE(act.Ran());
  }
  EXPECT_EQ(o.smoothingMode, 1);
  {
    dlgtest::IdleAct act([](HWND d) {
      Click(d, IDC_DXF_SMOOTH_SHARED);
      Command(d, IDOK);
    });
    EXPECT_EQ(DxfOptionsDialog(&o), 0);
  }
  EXPECT_EQ(o.smoothingMode, 0);
  // The hooks are global and this fixture does not reset them, so the test does.
  gDxfHooks = DxfHooks{};
}

// --- File name ------------------------------------------------------------------

class FileNameTest : public SmallDialogTest {
 protected:
  // Runs the dialog on the buffer: the field gets the text, then OK; the
  // dialog is cancelled when it stays open.
  int Run(char* buffer, const std::string& typed, const char* folder = nullptr, bool keyByKey = false) {
    Probed<CFileNameDlg> dialog(buffer, nullptr, folder);
    dialog.probe = [&](Probed<CFileNameDlg>& d) {
      HWND edit = ::GetDlgItem(d.m_hWnd, IDC_FILE_NAME_EDIT);
      ::SetWindowTextA(edit, keyByKey ? "" : typed.c_str());
      // Setting the text in one go bypasses an edit field's length limit, while WM_CHAR obeys it,
      // so a test of the limit has to type.
      if (keyByKey)
        for (char c : typed) ::SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)c, 1);
      // Read before OK is sent, while the dialog is sure to be open.
      okEnabled_ = Enabled(d.m_hWnd, IDOK);
      Command(d.m_hWnd, IDOK);
      // Taken only when OK left the dialog open.
      d.PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
    return (int)dialog.DoModal();
  }
  // Whether OK was enabled once the text was in the field, as seen by the last Run.
  bool okEnabled_ = false;
};

TEST_F(FileNameTest, TheExtensionIsAppendedUnlessTheNameEndsInIt) {
  ASSERT_EQ(CFileNameDlg::Extension(), ".SRF");
  testsupport::ScratchDir dir;
  struct Case {
    const char* typed;
    const char* accepted;
  };
  // The ending is compared without regard to case and kept as typed. Another ending such as .old
  // is part of the name and gets the extension after it.
  const Case cases[] = {{"lib", "lib.SRF"}, {"lib.srf", "lib.srf"}, {"lib.old", "lib.old.SRF"}, {"a.b.Srf", "a.b.Srf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    char buffer[kFileNameRoom] = "start";
    EXPECT_EQ(Run(buffer, c.typed, dir.path().c_str()), IDOK);
    EXPECT_STREQ(buffer, c.accepted);
  }
}

TEST_F(FileNameTest, AnEmptyFieldDisablesOk) {
  char buffer[kFileNameRoom] = "";
  // Run sends OK even though the button is disabled. The dialog stays open, and the cancel posted
  // behind it gives the result.
  EXPECT_EQ(Run(buffer, ""), IDCANCEL);
  EXPECT_FALSE(okEnabled_);
  EXPECT_EQ(Run(buffer, "x"), IDOK);
  EXPECT_TRUE(okEnabled_);
}

TEST_F(FileNameTest, AForbiddenCharacterIsRefusedBeforeTheExtension) {
  testsupport::ScratchDir dir;
  // "lib*.srf" already ends in the extension; the refusal still comes.
  for (const char* typed : {"li:b", "lib*.srf", "a?", "x|y.SRF"}) {
    SCOPED_TRACE(typed);
    HeadlessClearMessageBoxes();
    // A known text, so that a refused name can be seen to leave the caller's buffer alone.
    char buffer[kFileNameRoom] = "kept";
    EXPECT_EQ(Run(buffer, typed, dir.path().c_str()), IDCANCEL);
    EXPECT_STREQ(buffer, "kept");
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, ResText(IDS_FILE_NAME_REFUSED));
    // The mask picks the icon bits out of the message box type, leaving its buttons aside.
    EXPECT_EQ(HeadlessMessageBoxes()[0].type & 0xF0u, (UINT)MB_ICONERROR);
  }
}

TEST_F(FileNameTest, AnExistingFileInTheCallersFolderAsksFirst) {
  testsupport::ScratchDir dir;
  // The file bears the name after the extension is added, so typing "lib" has to be checked as
  // lib.SRF.
  testsupport::WriteFileBytes(dir.path() + "/lib.SRF", "x");
  char buffer[kFileNameRoom] = "kept";
  // Queued beforehand, because the question comes up while DoModal is running. Answering no leaves
  // the dialog open until the posted cancel ends it.
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(Run(buffer, "lib", dir.path().c_str()), IDCANCEL);
  EXPECT_STREQ(buffer, "kept");
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, ResText(IDS_FILE_NAME_REPLACE));
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(Run(buffer, "lib", dir.path().c_str()), IDOK);
  EXPECT_STREQ(buffer, "lib.SRF");
  // Another folder holds no such file: no question.
  testsupport::ScratchDir other;
  HeadlessClearMessageBoxes();
  EXPECT_EQ(Run(buffer, "lib", other.path().c_str()), IDOK);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(FileNameTest, ALongNameLeavesRoomForTheExtension) {
  testsupport::ScratchDir dir;
  // The caller's buffer is exactly the room; a guard after it must stay.
  struct {
    char buffer[kFileNameRoom];
    // Follows the buffer directly, as char arrays need no padding, so a write one byte too far
    // changes it.
    char guard[8];
  } b;
  std::memset(b.guard, 0x5A, sizeof b.guard);
  b.buffer[0] = 0;
  const std::string typed(400, 'n');
  // Typed key by key so that the field's own limit applies to the 400 characters.
  EXPECT_EQ(Run(b.buffer, typed, dir.path().c_str(), true), IDOK);
  const size_t n = std::strlen(b.buffer);
  // The buffer is filled exactly: kFileNameRoom - 5 characters of the name, 4 of the extension and
  // the terminator.
  EXPECT_EQ(n, (size_t)kFileNameRoom - 1);
  EXPECT_EQ(std::string(b.buffer + n - 4), ".SRF");
  for (char g : b.guard) EXPECT_EQ(g, 0x5A);
}

}  // namespace
