/*
 * Checks how configuration values are found, kept and written back, using a scratch folder, a
 * registry key and ini files made for the running test. Configure stores the folder as ConfigDir
 * and writes ridozira.ini there; the Cfg getters then find the file through that key. Some values
 * are kept from their first read, so a test must configure before it reads and call
 * CfgResetForTests to read such a value afresh. Warnings show up as recorded message boxes, so
 * tests count those to tell a silent default from a reported failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/registry/registry.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

// Configure writes ConfigDir under this key, and the missing-key warning must name the same path,
// so the two have to change together.
constexpr char kKey[] = "SOFTWARE\\Halvo\\Sketra\\6.0";

// Each test gets its own configuration folder (and so its own registry),
// a fresh configuration state and the built resource library.
class Config : public ::testing::Test {
 protected:
  // The steps depend on their order. The variable has to point at the scratch folder before the
  // registry is reloaded, or the keys of the earlier folder would stay in force; only then is the
  // configuration state cleared.
  void SetUp() override {
    // setenv may invalidate the pointer getenv returned, so the text is copied first. The separate
    // flag tells an unset variable from one set to an empty string, which TearDown has to restore
    // differently.
    const char* old = std::getenv("KINRA3D_CONFIG");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    RegistryReloadForTests();
    CfgResetForTests();
    UserResetState();
    library_ = RtLoadResourceLibrary(testsupport::ResourceFile());
    RtSetResourceInstance(library_);
  }
  // Undoes SetUp while home_ still exists, since the fixture's members are destroyed after
  // TearDown returns.
  void TearDown() override {
    RtFreeResourceLibrary(library_);
    CfgResetForTests();
    UserResetState();
    if (hadOld_)
      setenv("KINRA3D_CONFIG", old_.c_str(), 1);
    else
      unsetenv("KINRA3D_CONFIG");
    // Comes after the variable is restored, so that the registry is read from the original place
    // and not from the scratch folder again.
    RegistryReloadForTests();
  }

  // Points ConfigDir at folder (made when missing) and writes ridozira.ini
  // there unless ini is null.
  void Configure(const std::string& folder, const char* ini) {
    // Makes one level only, so a parent must already exist. The result is ignored because
    // CustomDirForms configures the same folder once per case.
    CreateDirectoryA(folder.c_str(), nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);
    // The size of a REG_SZ value counts its terminating null, hence the extra byte.
    ASSERT_EQ(RegSetValueExA(key, "ConfigDir", 0, REG_SZ, (const BYTE*)folder.c_str(), (DWORD)folder.size() + 1),
              ERROR_SUCCESS);
    RegCloseKey(key);
    if (ini) testsupport::WriteFileBytes(folder + "/ridozira.ini", ini);
  }

  // Calls a getter that fills a buffer, checks that the length it returns matches the text, and
  // hands back a copy. It uses EXPECT because a gtest ASSERT cannot be used in a function that
  // returns a value.
  std::string Folder(int (*get)(LPSTR, int)) {
    char buffer[MAX_PATH + 2];
    int n = get(buffer, sizeof buffer);
    EXPECT_EQ(n, (int)std::strlen(buffer));
    return buffer;
  }

  testsupport::ScratchDir home_;
  std::string old_;
  bool hadOld_ = false;
  HINSTANCE library_ = nullptr;
};

// Whatever form CustomDir takes, the result is a full path with one closing slash. With the folder
// <home>/suite/Config, "../custom" becomes <home>/suite/custom/; backslashes turn into slashes and
// letter case is kept.
TEST_F(Config, CustomDirForms) {
  const std::string config = home_.path() + "/suite/Config";
  CreateDirectoryA((home_.path() + "/suite").c_str(), nullptr);
  struct Case {
    const char* ini;
    std::string expected;
  };
  const Case cases[] = {
      {"[Config]\n", config + "/"},
      {"[Config]\nCustomDir=./custom\n", config + "/custom/"},
      {"[Config]\nCustomDir=../custom\n", home_.path() + "/suite/custom/"},
      {"[Config]\nCustomDir=..\\Custom\\\n", home_.path() + "/suite/Custom/"},
      {"[Config]\nCustomDir=/data\n", "/data/"},
      {"[Config]\nCustomDir=/data/\n", "/data/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // The custom folder is kept after its first read, so without this reset the later cases would
    // all see the first one's result.
    CfgResetForTests();
    Configure(config, c.ini);
    char buffer[MAX_PATH];
    EXPECT_EQ(CfgGetCustomDir(buffer, sizeof buffer), (int)c.expected.size());
    EXPECT_EQ(std::string(buffer), c.expected);
    // Five bytes hold four characters and the null. This getter cuts the path to fit and returns
    // the cut length, whereas CfgGetDir returns 0 when the path does not fit.
    char small[5];
    EXPECT_EQ(CfgGetCustomDir(small, sizeof small), 4);
    EXPECT_EQ(std::string(small), c.expected.substr(0, 4));
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(Config, PathsKeepTheirCase) {
  const std::string config = home_.path() + "/Mixed.Case";
  Configure(config, "[Config]\n");
  ASSERT_TRUE(CfgInit(FALSE));
  EXPECT_EQ(Folder(CfgGetConfigDir), config + "/");
  EXPECT_EQ(Folder(CfgGetConfigDir2), config + "/");
  EXPECT_EQ(Folder(CfgGetAppIniPath), config + "/ridozira.ini");
  EXPECT_EQ(Folder(CfgGetPrnIniPath), config + "/halvoprn.ini");
  EXPECT_EQ(Folder(CfgGetFntIniPath), config + "/duvarozi.ini");
  char buffer[MAX_PATH];
  // Neither UserPalette nor CustomDir is set, so the custom folder is the configuration folder
  // itself and the default palette name lands directly in it.
  CfgGetUserPalette(buffer, sizeof buffer, nullptr);
  EXPECT_EQ(std::string(buffer), config + "/palmeros.cpl");
}

// Shows which settings are limited and which pass through: BigPalette=7 and 3DLook=9 come back as
// 1 and ScanTransferMode=5 as 0, but UseClippingForFills=-2 is returned as written.
TEST_F(Config, SettingsTable) {
  Configure(home_.path() + "/c",
            "[Config]\nBigPalette=7\nTextureMaxSize=0\nFontRasterizer=0\nUseClippingForFills=-2\n"
            "DisplayClippedBitmapsWithMask=1\nLanguage=Deutsch\n[Scanner]\nScanTransferMode=5\n"
            "[Debug]\nAssert=0\n3DLook=9\n");
  EXPECT_EQ(CfgGetBigPalette(), 1);
  EXPECT_EQ(CfgGetTextureMaxSize(), 0);
  EXPECT_EQ(CfgGetFontRasterizer(), 0);
  EXPECT_EQ(CfgGetUseClippingForFills(), -2);
  EXPECT_EQ(CfgGetDisplayClippedBitmapsWithMask(), 1);
  EXPECT_EQ(CfgGetScanTransferMode(), 0);
  EXPECT_EQ(CfgGetAssert(), 0);
  EXPECT_EQ(CfgGet3DLook(), 1);
  // Missing keys give their defaults.
  EXPECT_EQ(CfgGetTTFOptimization(), 1);
  EXPECT_EQ(CfgGetBigToolbox(), 0);
  EXPECT_EQ(CfgGetCPUForBitmapDisplayStretch(), 1);
  EXPECT_EQ(CfgGetCPUForBitmapDisplayShrink(), 1);
  EXPECT_EQ(CfgGetTempCleanup(), 0);
  char text[16];
  EXPECT_EQ(CfgGetLanguage(text, sizeof text), 7);
  EXPECT_STREQ(text, "Deutsch");
  // The file has no scale factor, so the caller's own argument comes back as the default.
  EXPECT_EQ(CfgGetScreenScaleFactorX(1.5), 1.5);
  EXPECT_STREQ(CfgGetRollupSettingsSection(), "RollupSettings");
  char area[32];
  EXPECT_EQ(CfgGetPaintArea(area, sizeof area, nullptr), 11);
  EXPECT_STREQ(area, "pntarea.bmp");
  CfgGetRollupPaintArea(area, sizeof area, nullptr);
  EXPECT_STREQ(area, "pnt_roll.bmp");
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

// An empty file is a valid configuration: absent keys give defaults without a warning.
TEST_F(Config, DefaultsWithoutAFile) {
  // With the key and the file in place but no keys at all.
  Configure(home_.path() + "/c", "");
  EXPECT_EQ(CfgGetUseClippingForFills(), 3);
  // The default stands in for an absent key only; SettingsTable shows that an explicit 0 is
  // returned as 0.
  EXPECT_EQ(CfgGetTextureMaxSize(), 257);
  EXPECT_EQ(CfgGetScanTransferMode(), 0);
  EXPECT_EQ(CfgGetScreenScaleFactorY(0.25), 0.25);
  char text[16];
  EXPECT_EQ(CfgGetLanguage(text, sizeof text), 7);
  EXPECT_STREQ(text, "English");
}

// A kept setting goes on returning its first value while its setter still changes the file. Here 5
// is read, 1 is written, the file holds 1 and the getter still says 5 until the state is reset.
TEST_F(Config, KeptValuesIgnoreLaterWrites) {
  const std::string folder = home_.path() + "/c";
  Configure(folder, "[Config]\nUseClippingForFills=5\nBigToolbox=1\n[DisplayInfo]\nScreenScaleFactorX=2.25\n");
  const std::string ini = folder + "/ridozira.ini";
  EXPECT_EQ(CfgGetUseClippingForFills(), 5);
  EXPECT_TRUE(CfgSetUseClippingForFills(1));
  EXPECT_EQ(GetPrivateProfileIntA("Config", "UseClippingForFills", 0, ini.c_str()), 1u);
  EXPECT_EQ(CfgGetUseClippingForFills(), 5);
  EXPECT_EQ(CfgGetScreenScaleFactorX(1.0), 2.25);
  EXPECT_TRUE(CfgSetScreenScaleFactorX(3.5));
  char text[32];
  GetPrivateProfileStringA("DisplayInfo", "ScreenScaleFactorX", "", text, sizeof text, ini.c_str());
  // The factor is stored as text with six decimals.
  EXPECT_STREQ(text, "3.500000");
  EXPECT_EQ(CfgGetScreenScaleFactorX(1.0), 2.25);
  // A setting that is not kept reads the file each time.
  EXPECT_EQ(CfgGetBigToolbox(), 1);
  WritePrivateProfileStringA("Config", "BigToolbox", "0", ini.c_str());
  EXPECT_EQ(CfgGetBigToolbox(), 0);
  // So does a folder value read with CfgGetDir, unlike the kept folders.
  char dir[MAX_PATH];
  // This first read is what fixes the kept folder, so it has to happen before CustomDir is written
  // below.
  EXPECT_EQ(CfgGetCustomDir(dir, sizeof dir), (int)folder.size() + 1);
  WritePrivateProfileStringA("Config", "CustomDir", "./later", ini.c_str());
  EXPECT_EQ(std::string(dir), folder + "/");
  CfgGetCustomDir(dir, sizeof dir);
  EXPECT_EQ(std::string(dir), folder + "/");
  CfgGetDir(dir, sizeof dir, "Custom");
  EXPECT_EQ(std::string(dir), folder + "/later/");
}

// Nothing calls Configure here, so ConfigDir does not exist. Assert and 3DLook fall back silently
// to 1, while the other getters report the missing key.
TEST_F(Config, MissingKeyWarnsOnlyWhereItShould) {
  EXPECT_EQ(CfgGetAssert(), 1);
  EXPECT_EQ(CfgGet3DLook(), 1);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(CfgGetBigToolbox(), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& box = HeadlessMessageBoxes()[0];
  EXPECT_EQ(box.type, (UINT)(MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL));
  EXPECT_NE(box.text.find(std::string(kKey) + "\\ConfigDir"), std::string::npos) << box.text;
  EXPECT_FALSE(box.caption.empty());
  // Each call searches again and warns again.
  EXPECT_EQ(CfgGetUseClippingForFills(), 3);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  // The old text shows that a failed folder lookup empties the buffer instead of leaving it alone.
  char buffer[16] = "junk";
  EXPECT_EQ(CfgGetCustomDir(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(CfgGetDir(buffer, sizeof buffer, "KINRA3D"), 0);
  EXPECT_FALSE(CfgSetTempCleanup(1));
}

// The key and folder exist but the file does not. The argument of CfgInit decides whether that is
// reported: TRUE adds a message box, FALSE fails quietly.
TEST_F(Config, MissingIniFileWarnsAndKeepsItsPath) {
  const std::string folder = home_.path() + "/empty";
  Configure(folder, nullptr);
  EXPECT_FALSE(CfgInit(TRUE));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const std::string ini = folder + "/ridozira.ini";
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find(ini), std::string::npos) << HeadlessMessageBoxes()[0].text;
  EXPECT_FALSE(CfgInit(FALSE));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  char buffer[MAX_PATH];
  // The path of the file that was looked for stays readable after the failure, while the other
  // folder and path getters return 0.
  CfgGetAppIniPath(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), ini);
  EXPECT_EQ(CfgGetPrnIniPath(buffer, sizeof buffer), 0);
  EXPECT_EQ(CfgGetConfigDir(buffer, sizeof buffer), 0);
  // Setters write nothing while the configuration is missing.
  EXPECT_FALSE(CfgSetUseClippingForFills(1));
  // WritePrivateProfileStringA would create a missing file, so the setter has to refuse before it
  // reaches that call.
  EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Config, ThreeDLookFollowsTheScreen) {
  struct Case {
    int bits;
    LONG colours;
    BOOL look;
  };
  // The file asks for the look, yet with two colours it is off; from 16 colours up it is on. A
  // 32-bit screen counts 24 colour bits, 2^24 = 16777216.
  const Case cases[] = {{4, 16, 1}, {1, 2, 0}, {8, 256, 1}, {16, 65536, 1}, {24, 16777216, 1}, {32, 16777216, 1}};
  Configure(home_.path() + "/c", "[Debug]\n3DLook=1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    GdiSetScreenFormat(640, 480, c.bits);
    EXPECT_EQ(RtGetScreenColorCount(), c.colours);
    CfgResetForTests();
    EXPECT_EQ(CfgGet3DLook(), c.look);
  }
  // The value is kept: a later change of screen does not change it.
  GdiSetScreenFormat(640, 480, 1);
  EXPECT_EQ(CfgGet3DLook(), 1);
  // Puts back a 32-bit screen so that later tests do not start with one bit per pixel.
  GdiSetScreenFormat(1024, 768, 32);
}

TEST_F(Config, PathSettingsAreRelativeInTheFile) {
  const std::string folder = home_.path() + "/c";
  Configure(folder, "[Config]\nCustomDir=./custom\n");
  const std::string ini = folder + "/ridozira.ini";
  char buffer[MAX_PATH];
  EXPECT_EQ(CfgGetUserPalette(buffer, sizeof buffer, ini.c_str()), (int)(folder + "/custom/palmeros.cpl").size());
  EXPECT_EQ(std::string(buffer), folder + "/custom/palmeros.cpl");
  // A path inside the configuration folder is stored with that folder replaced by ".", and reading
  // puts the folder back, so the caller sees only full paths.
  EXPECT_TRUE(CfgSetUserPalette((folder + "/pal/mine.cpl").c_str(), ini.c_str()));
  char stored[MAX_PATH];
  GetPrivateProfileStringA("Config", "UserPalette", "", stored, sizeof stored, ini.c_str());
  EXPECT_STREQ(stored, "./pal/mine.cpl");
  CfgGetUserPalette(buffer, sizeof buffer, ini.c_str());
  EXPECT_EQ(std::string(buffer), folder + "/pal/mine.cpl");
  // A path outside the folder is kept absolute; the texture library is
  // written as given and read absolute.
  EXPECT_TRUE(CfgSetUserPalette("/elsewhere/p.cpl", ini.c_str()));
  CfgGetUserPalette(buffer, sizeof buffer, ini.c_str());
  EXPECT_STREQ(buffer, "/elsewhere/p.cpl");
  EXPECT_TRUE(CfgSetTextureLib("./tex/lib.tlb", ini.c_str()));
  EXPECT_EQ(CfgGetTextureLib(buffer, sizeof buffer, nullptr), (int)(folder + "/tex/lib.tlb").size());
  EXPECT_EQ(std::string(buffer), folder + "/tex/lib.tlb");
  // A path that does not fit gives 0 and leaves the buffer as it was, unlike CfgGetCustomDir,
  // which cuts the path or empties the buffer.
  char small[8] = "kept";
  EXPECT_EQ(CfgGetTextureLib(small, sizeof small, nullptr), 0);
  EXPECT_STREQ(small, "kept");
}

// CfgGetDir adds "Dir" to the name to form the key, so "Other" reads OtherDir. A closing slash is
// added only when missing, and an absent key gives the configuration folder.
TEST_F(Config, DirByName) {
  const std::string folder = home_.path() + "/c";
  Configure(folder, "[Config]\nKINRA3DDir=./kinra3d\nOtherDir=/opt/other/\n");
  char buffer[MAX_PATH];
  EXPECT_EQ(CfgGetDir(buffer, sizeof buffer, "KINRA3D"), (int)(folder + "/kinra3d/").size());
  EXPECT_EQ(std::string(buffer), folder + "/kinra3d/");
  EXPECT_EQ(CfgGetDir(buffer, sizeof buffer, "Other"), 11);
  EXPECT_STREQ(buffer, "/opt/other/");
  EXPECT_EQ(CfgGetDir(buffer, sizeof buffer, "Missing"), (int)folder.size() + 1);
  // The whole value must fit with its separator: 11 characters need 12 bytes.
  EXPECT_EQ(CfgGetDir(buffer, 11, "Other"), 0);
  EXPECT_EQ(CfgGetDir(buffer, 12, "Other"), 11);
}

// Starts with no key and no files: CfgEnsureDefaults has to create both before CfgInit can
// succeed.
TEST_F(Config, FirstStartWritesDefaults) {
  ASSERT_TRUE(CfgEnsureDefaults());
  ASSERT_TRUE(CfgInit(FALSE));
  const std::string folder = home_.path() + "/";
  char buffer[MAX_PATH];
  CfgGetConfigDir(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), folder);
  CfgGetCustomDir(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), folder + "custom/");
  EXPECT_NE(GetFileAttributesA(buffer) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  CfgGetDir(buffer, sizeof buffer, "KINRA3D");
  EXPECT_EQ(std::string(buffer), folder + "kinra3d/");
  EXPECT_NE(GetFileAttributesA(buffer), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(CfgGetTempCleanup(), 0);
  EXPECT_NE(GetFileAttributesA((folder + "halvoprn.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA((folder + "duvarozi.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  // A second start keeps what the user changed.
  WritePrivateProfileStringA("Config", "CustomDir", "./mine", (folder + "ridozira.ini").c_str());
  ASSERT_TRUE(CfgEnsureDefaults());
  // The custom folder was kept by the reads above, so the changed value shows only after a reset.
  CfgResetForTests();
  CfgGetCustomDir(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), folder + "mine/");
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(Config, OtherSuiteNamesUseTheirOwnKey) {
  ASSERT_TRUE(CfgEnsureDefaults());
  CfgResetForTests();
  CfgSetSuiteName("Other");
  EXPECT_FALSE(CfgInit(FALSE));
  // The reset also drops the suite name, which is why CfgInit finds the first key again without
  // another CfgSetSuiteName. For the same reason the name is set after a reset, not before.
  CfgResetForTests();
  EXPECT_TRUE(CfgInit(FALSE));
}

TEST_F(Config, TempPathsAndFontSettings) {
  const std::string folder = home_.path() + "/c";
  Configure(folder, "[TempPaths]\n0=/tmp/a/\n");
  // Font settings come from this second file beside ridozira.ini. A mapping is returned whole,
  // commas included: "Arial,1,2,3,4" is 13 characters.
  testsupport::WriteFileBytes(folder + "/duvarozi.ini",
                              "[FontMapV20]\nSans=Arial,1,2,3,4\n[PSResidentFonts]\nSansBold=Sans-Bold\n");
  char buffer[64];
  EXPECT_EQ(CfgGetTempPath(0, buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "/tmp/a/");
  EXPECT_TRUE(CfgSetTempPath(1, "/tmp/b/"));
  EXPECT_EQ(CfgGetTempPath(1, buffer, sizeof buffer), 7);
  // A null path removes the entry, so the next read returns length 0.
  EXPECT_TRUE(CfgSetTempPath(1, nullptr));
  EXPECT_EQ(CfgGetTempPath(1, buffer, sizeof buffer), 0);
  EXPECT_TRUE(CfgSetTempCleanup(1));
  EXPECT_EQ(CfgGetTempCleanup(), 1);
  EXPECT_EQ(CfgGetFontMap("Sans", buffer, sizeof buffer), 13);
  EXPECT_STREQ(buffer, "Arial,1,2,3,4");
  EXPECT_EQ(CfgGetPSResidentFont("SansBold", buffer, sizeof buffer), 9);
  EXPECT_EQ(CfgGetPSResidentFont("Missing", buffer, sizeof buffer), 0);
  EXPECT_TRUE(CfgSetScanTransferMode(2));
  EXPECT_EQ(CfgGetScanTransferMode(), 2);
}

TEST_F(Config, ClipboardMetafileOptions) {
  ClipboardMetafileOptions options;
  // Before the configuration is found the defaults are given.
  CfgReadClipboardMetafileOptions(&options);
  EXPECT_EQ(options.fountainSteps, 20);
  EXPECT_EQ(options.vectorMaxPolygonSize, 4096);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  Configure(home_.path() + "/c",
            "[ClipboardHalvoMetafile]\nFountainSteps=-3\n1BitBitmaps=0\nOutlineSeperate=9\nMiterLimit=4\n");
  ASSERT_TRUE(CfgInit(FALSE));
  // Fills the structure with a pattern that matches no expected value, so a field the reader
  // forgets to set is caught.
  std::memset(&options, 0x55, sizeof options);
  CfgReadClipboardMetafileOptions(&options);
  const LONG expected[35] = {-3, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                             1,  1, 1, 1, 1, 0, 9, 0, 0, 4096, 4, 0, 0, 0, 0, 0, 0};
  // Reads the options as 35 consecutive LONGs, so the table above depends on the order of the
  // fields. Adding or moving a field means changing the table as well.
  const LONG* words = &options.fountainSteps;
  for (int i = 0; i < 35; ++i) EXPECT_EQ(words[i], expected[i]) << i;
  CfgReadClipboardMetafileOptions(nullptr);
}

TEST_F(Config, MediaBrowserAndTour) {
  const std::string folder = home_.path() + "/c";
  Configure(folder, "[Config]\nProgramsDir=/opt/halvo/bin\n");
  char buffer[MAX_PATH];
  EXPECT_GT(CfgGetMediaBrowserPath(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer).rfind("/opt/halvo/bin/", 0), 0u);
  EXPECT_EQ(CfgGetMediaBrowserPath(buffer, 10), 0);
  // Without a way to start programs the start fails.
  EXPECT_FALSE(CfgStartMediaBrowser());
  // The starter lambdas capture nothing, so they report through statics.
  static std::string started;
  static UINT shown = 0;
  CfgSetProgramStarter([](LPCSTR command, UINT show) -> UINT {
    started = command;
    shown = show;
    // Follows the WinExec convention, where a result above 31 means the program started; the 31
    // below is therefore a failure.
    return 33;
  });
  EXPECT_TRUE(CfgStartMediaBrowser());
  EXPECT_EQ(started.rfind("/opt/halvo/bin/", 0), 0u);
  EXPECT_EQ(shown, (UINT)SW_SHOW);
  CfgSetProgramStarter([](LPCSTR, UINT) -> UINT { return 31; });
  EXPECT_FALSE(CfgStartMediaBrowser());
  // The starter outlasts this call, so it is cleared before the test ends.
  CfgSetProgramStarter(nullptr);
  // The tour program comes from the system profile, not from ridozira.ini, and is empty until the
  // entry is written.
  EXPECT_EQ(CfgGetTourProgramPath(buffer, sizeof buffer), 0);
  WriteProfileStringA("Halvo Tour", "Program", "/opt/tour/run");
  EXPECT_EQ(CfgGetTourProgramPath(buffer, sizeof buffer), 13);
  EXPECT_STREQ(buffer, "/opt/tour/run");
}

}  // namespace
