// Alerts, the error box, file choosers, menu texts and the Undo/Redo state,
// and the small conversions of the resource services.
#include "mac/alerts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mac/choosers.h"
#include "mac/errors.h"
#include "mac/files.h"
#include "mac/menus.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/utilities.h"
#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "tests/support/testsupport.h"

namespace {

// Byte 0 holds the length and the characters start at byte 1, so the string is built from a count
// and needs no terminating NUL.
std::string P(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

// Reads a text from the resource module that SetUp installed, so the expectations follow the
// resources and not a copy of their wording. A number without a text, such as 999, comes back
// empty.
std::string Text(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  return P(s);
}

// Builds a length-prefixed string and returns out, so that a call can take *PStr(...) directly as
// an argument. The length is one byte: a text of 260 characters would be stored as 4. The copy
// below uses the stored length, not strlen, and writes no NUL.
Str255* PStr(const char* text, Str255* out) {
  (*out)[0] = (unsigned char)std::strlen(text);
  std::memcpy(*out + 1, text, (*out)[0]);
  return out;
}

// The frames the shell would give: real windows, so that message boxes
// accept them as owners.
HWND gScene = nullptr;
HWND gShop = nullptr;

// One call of a command hook. A state change leaves the text empty, and a text change leaves
// disabled at -1.
struct CommandState {
  int32_t command;
  int32_t disabled;  // -1 when only the text was set
  std::string text;
};
// Holds the hook calls in the order they came. It is global because the hook lambdas capture
// nothing.
std::vector<CommandState> gCommands;

// Each test gets a fresh window state, the test resources, two frames and hooks that lead to them.
// The module must be set before a test calls Text.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "AlertTestFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    gScene = CreateWindowExA(0, "AlertTestFrame", "scene", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    gShop = CreateWindowExA(0, "AlertTestFrame", "shop", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
    ASSERT_NE(gScene, nullptr);
    gCommands.clear();
    TbShellHooks hooks = {};
    hooks.sceneFrameWindow = [] { return gScene; };
    hooks.shopFrameWindow = [] { return gShop; };
    hooks.setCommandDisabled = [](int32_t command, int32_t disabled) {
      gCommands.push_back({command, disabled, ""});
    };
    hooks.setCommandText = [](int32_t command, const char* text) { gCommands.push_back({command, -1, text}); };
    TbSetShellHooks(&hooks);
    // Tests count boxes from zero and read the last one, so none may be left over from before.
    HeadlessClearMessageBoxes();
  }
  // Runs even when an assertion in SetUp stopped it half way, hence the test of module_. The hooks
  // and the resource module are unset before the library is freed, so no lookup can go to an
  // unloaded module.
  void TearDown() override {
    TbSetShellHooks(nullptr);
    TbSetChooserHooks(nullptr);
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
    UserResetState();
  }
  // At least one box must have been shown: back() on an empty list is undefined.
  const HeadlessMessageBox& LastBox() const { return HeadlessMessageBoxes().back(); }

  HMODULE module_ = nullptr;
};

// --- Alerts ---------------------------------------------------------------------

TEST_F(ShellTest, AlertShowsItsTextWithTheTitleAndTheButtons) {
  // These numbers need a text in the module, as an unmapped number would show the fallback wording
  // of the next test.
  for (int32_t number : {102, 162, 170, 10089}) ASSERT_NE(Text(number), "") << number;
  struct Case {
    int32_t number;
    int16_t buttons;
    int32_t owner;
    int answer;
    int16_t result;
    HWND* window;
  };
  // OK and Cancel come back as 1 and 0, although IDCANCEL itself is 2, while Yes and No keep their
  // Windows values 6 and 7. Owners 0 and 5 both lead to the scene frame, and only kAlertOwnerShop
  // leads to the other one.
  const Case cases[] = {
      {162, kAlertOkCancel, 0, IDOK, 1, &gScene},         {162, kAlertOkCancel, 0, IDCANCEL, 0, &gScene},
      {10089, kAlertYesNoCancel, 0, IDYES, 6, &gScene},  {10089, kAlertYesNoCancel, 0, IDNO, 7, &gScene},
      {201, kAlertOk, kAlertOwnerShop, IDOK, 1, &gShop}, {10087, kAlertWarning, 5, IDOK, 1, &gScene},
  };
  for (const Case& c : cases) {
    // The answer has to wait in the queue beforehand, because the alert shows its box and returns
    // the result within one call.
    HeadlessQueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(OkCancelAlert(c.number, c.buttons, c.owner), c.result) << c.number;
    const HeadlessMessageBox& box = LastBox();
    EXPECT_EQ(box.text, Text(c.number));
    EXPECT_EQ(box.caption, "Halvo KINRA 3D");
    EXPECT_EQ(box.type, (UINT)c.buttons);
    EXPECT_EQ(box.owner, *c.window);
  }
}

TEST_F(ShellTest, AnUnmappedAlertShowsTheUndefinedErrorText) {
  // The fallback appears only for a number without a text, so this must hold first.
  ASSERT_EQ(Text(999), "");
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(OkCancelAlert(999, kAlertOkCancel, 0), 0);
  EXPECT_EQ(LastBox().text, "Undefined error #999.\nThe strings to be mapped are in OkCancel");
  EXPECT_EQ(LastBox().type, (UINT)MB_OKCANCEL);
}

TEST_F(ShellTest, WithoutFramesAlertsHaveNoOwner) {
  TbSetShellHooks(nullptr);
  // No answer is queued here, and the box with only an OK button still gives 1.
  EXPECT_EQ(OkCancelAlert(168, kAlertOk, 0), 1);
  EXPECT_EQ(LastBox().owner, nullptr);
  EXPECT_EQ(OkCancelAlert(168, kAlertOk, kAlertOwnerShop), 1);
  EXPECT_EQ(LastBox().owner, nullptr);
}

TEST_F(ShellTest, ErrorBoxNeedsTheTextTheTitleAndTheSceneFrame) {
  TbErrorBox(166);
  TbErrorBox(166);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);  // every time
  EXPECT_EQ(LastBox().text, Text(166));
  EXPECT_EQ(LastBox().caption, "Halvo KINRA 3D");
  EXPECT_EQ(LastBox().type, (UINT)(MB_OK | MB_ICONERROR));
  EXPECT_EQ(LastBox().owner, gScene);

  TbErrorBox(999);  // no text
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  // Only the scene hook is removed from the copy. The shop hook stays, which shows that the error
  // box does not fall back to the shop frame.
  TbShellHooks noScene = TbGetShellHooks();
  noScene.sceneFrameWindow = nullptr;
  TbSetShellHooks(&noScene);
  TbErrorBox(166);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  TbSetShellHooks(nullptr);
  TbSetResourceModule(nullptr);  // no title either
  TbErrorBox(166);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
}

TEST_F(ShellTest, ReportsAreShownOverTheFrameTheUserWorksIn) {
  // The printed line in an error box: over the scene frame, over the Shop
  // frame while it is shown; nothing in the silent and log-only modes or
  // without frames.
  const unsigned char message[] = "\x0A" "Disk full.";
  struct Case {
    bool shopShown;
    int32_t mode;
    bool sceneFrame;
    HWND owner;  // null: no box
  } cases[] = {
      {false, kErrorReportPrint, true, gScene},       {true, kErrorReportPrint, true, gShop},
      {false, kErrorReportLogAndPrint, true, gScene}, {false, kErrorReportSilent, true, nullptr},
      {false, kErrorReportPrint, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    HeadlessClearMessageBoxes();
    // The window's visibility and the shop hook below change together, so a case never has a hook
    // for a hidden frame.
    ShowWindow(gShop, c.shopShown ? SW_SHOW : SW_HIDE);
    TbShellHooks hooks = TbGetShellHooks();
    // The unary plus turns the lambda into a plain function pointer, which gives both arms of the
    // conditional a common type with nullptr.
    hooks.sceneFrameWindow = c.sceneFrame ? +[] { return gScene; } : nullptr;
    hooks.shopFrameWindow = c.shopShown ? +[] { return gShop; } : nullptr;
    TbSetShellHooks(&hooks);
    TbSetErrorReportMode(c.mode);
    testing::internal::CaptureStdout();
    // The literal in message is split after its length byte because D is a hex digit and would
    // otherwise become part of the escape.
    TbReportError(message, -34);
    testing::internal::GetCapturedStdout();
    // Put back before the checks, since the continue and a failing ASSERT both leave early and
    // would carry the case's mode into later tests.
    TbSetErrorReportMode(kErrorReportPrint);
    if (!c.owner) {
      EXPECT_TRUE(HeadlessMessageBoxes().empty());
      continue;
    }
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(LastBox().owner, c.owner);
    // The length byte 10 covers "Disk full." exactly and must not show up in the text.
    EXPECT_EQ(LastBox().text, "Error #-34i: Disk full.");
    EXPECT_EQ(LastBox().caption, "Halvo KINRA 3D");
    EXPECT_EQ(LastBox().type, (UINT)(MB_OK | MB_ICONERROR));
  }
}

// --- File choosers -----------------------------------------------------------------

struct Request {
  HWND owner;
  // Copies, so a test can still read them after the chooser has returned.
  std::string filter, extension, initialName;
  uint32_t flags;
};
std::vector<Request> gRequests;
const char* gAnswer = nullptr;  // the path chosen, null to cancel

// Stands in for both dialogs. The request is recorded before the answer is looked at, so a
// cancelled dialog leaves its request too. The path is cut to pathSize if it is longer.
BOOL Record(TbFileDialogRequest* r) {
  gRequests.push_back({r->owner, r->filter, r->defaultExtension, r->initialName, r->flags});
  if (!gAnswer) return FALSE;
  std::snprintf(r->path, (size_t)r->pathSize, "%s", gAnswer);
  return TRUE;
}

class ChooserTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    gRequests.clear();
    gAnswer = nullptr;
    // Both dialogs share one recorder, and the tests tell opening from saving by the flags. The
    // inherited TearDown removes the hooks.
    TbChooserHooks hooks = {Record, Record};
    TbSetChooserHooks(&hooks);
  }
};

TEST_F(ChooserTest, SaveChooserOffersTheFilterOfItsType) {
  const char* path = "/home/user/scenes/a folder with a long name that passes sixty-three characters/Spin.K3D";
  gAnswer = path;
  StandardFileReply reply = {};
  reply.sfType = FourCC("LISC");
  Str255 name;
  TbStandardPutFile(nullptr, *PStr("Untitled", &name), &reply);
  ASSERT_EQ(gRequests.size(), 1u);
  const Request& r = gRequests[0];
  EXPECT_EQ(r.filter, Text(61613));
  // The pattern text loses its first two characters to become the extension. The open chooser uses
  // such a pattern whole, as its initial name.
  EXPECT_EQ(r.extension, Text(61614).substr(2));
  EXPECT_EQ(r.initialName, "Untitled");
  EXPECT_EQ(r.flags,
            kChooserPathMustExist | kChooserHideReadOnly | kChooserOverwritePrompt | kChooserEnableHook);
  EXPECT_EQ(r.owner, gScene);
  EXPECT_EQ(reply.sfGood, 1);
  EXPECT_STREQ(TbFileSpecPath(&reply.sfFile), path);
}

TEST_F(ChooserTest, OpenChooserTakesTheFirstTypeAndItsPattern) {
  struct Case {
    OSType type;
    int32_t filter;
  };
  // Texts come in pairs, the filter at n and its pattern at n + 1: for WCam these are 61619 and
  // 61620.
  const Case cases[] = {{FourCC("LISC"), 61613}, {FourCC("WLit"), 61615}, {FourCC("LISl"), 61617},
                        {FourCC("WCam"), 61619}, {FourCC("WObj"), 61621}, {FourCC("TEXT"), 61623}};
  for (const Case& c : cases) {
    gRequests.clear();
    // The second type has a filter of its own, so a chooser that looked past the first type would
    // fail for every case but LISC.
    OSType types[2] = {c.type, FourCC("LISC")};
    StandardFileReply reply = {};
    // Starts as good, so the cancelled dialog has to write the 0 checked below. gAnswer is still
    // null from SetUp, which makes Record cancel.
    reply.sfGood = 1;
    TbStandardGetFile(nullptr, 2, types, &reply);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].filter, Text(c.filter)) << c.type;
    EXPECT_EQ(gRequests[0].initialName, Text(c.filter + 1)) << c.type;
    EXPECT_EQ(gRequests[0].flags,
              kChooserFileMustExist | kChooserPathMustExist | kChooserHideReadOnly | kChooserEnableHook);
    EXPECT_EQ(reply.sfGood, 0) << "cancelled";
  }
  char filter[200], extension[10];
  TbChooserTexts(FourCC("WCam"), filter, extension);
  EXPECT_EQ(std::string(filter), Text(61619));
  EXPECT_EQ(std::string(extension), Text(61620));
}

TEST_F(ChooserTest, OpenChooserWithoutTypesOffersAllFilesAndAddsNoWildcard) {
  gAnswer = "/tmp/x.dxf";
  StandardFileReply reply = {};
  TbStandardGetFile(nullptr, 0, nullptr, &reply);
  ASSERT_EQ(gRequests.size(), 1u);
  EXPECT_EQ(gRequests[0].filter, "All Files (*.*) | *.* ||");
  EXPECT_EQ(gRequests[0].initialName, "*.*");
  EXPECT_EQ(gRequests[0].extension, "");
  EXPECT_EQ(reply.sfGood, 1);
  EXPECT_STREQ(TbFileSpecPath(&reply.sfFile), "/tmp/x.dxf");
}

TEST_F(ChooserTest, WithoutTheDialogsTheUserCancelled) {
  TbSetChooserHooks(nullptr);
  StandardFileReply reply = {};
  reply.sfGood = 1;
  TbStandardGetFile(nullptr, 0, nullptr, &reply);
  EXPECT_EQ(reply.sfGood, 0);
  // Set again, because the open chooser has just cleared it and the save chooser must clear it by
  // itself.
  reply.sfGood = 1;
  TbStandardPutFile(nullptr, nullptr, &reply);
  EXPECT_EQ(reply.sfGood, 0);
}

// --- Menus ---------------------------------------------------------------------------

TEST_F(ShellTest, MenuItemTextsOfTheStandardViewMenu) {
  Str255 s;
  GetMenuItemText(10, 3, s);
  EXPECT_EQ(P(s), Text(10103));
  // Without this, two empty strings would satisfy the comparison above.
  EXPECT_NE(P(s), "");
  GetMenuItemText(11, 3, s);
  EXPECT_EQ(P(s), "Bogus");
}

TEST_F(ShellTest, OnlyUndoAndRedoKeepTheirState) {
  Str255 text;
  EnableItem(nullptr, kCmdUndo);
  DisableItem(nullptr, kCmdRedo);
  SetMenuItemText(nullptr, kCmdUndo, *PStr("Undo Move", &text));
  ASSERT_EQ(gCommands.size(), 3u);
  EXPECT_EQ(gCommands[0].command, kCmdUndo);
  EXPECT_EQ(gCommands[0].disabled, 0);
  EXPECT_EQ(gCommands[1].command, kCmdRedo);
  EXPECT_EQ(gCommands[1].disabled, 1);
  EXPECT_EQ(gCommands[2].text, "Undo Move");

  // Other commands must not reach the hooks at all, so the count stays at the three calls made
  // above.
  for (int32_t other : {57642, 57645, 10}) {
    EnableItem(nullptr, other);
    DisableItem(nullptr, other);
    SetMenuItemText(nullptr, other, text);
  }
  EXPECT_EQ(gCommands.size(), 3u);
  // Nothing happens without a scene frame.
  TbShellHooks noScene = TbGetShellHooks();
  // The command hooks stay in place, so an unchanged count shows that the missing frame alone
  // stops the calls.
  noScene.sceneFrameWindow = nullptr;
  TbSetShellHooks(&noScene);
  DisableItem(nullptr, kCmdUndo);
  SetMenuItemText(nullptr, kCmdRedo, text);
  EXPECT_EQ(gCommands.size(), 3u);
}

// --- Conversions and system services --------------------------------------------------

TEST(ResourceServices, ColourConversionsReachTheFullRange) {
  struct Case {
    COLORREF in;
    uint16_t r, g, b;
  };
  // Each 8-bit value is multiplied by 257, which repeats it in both bytes: 128 gives 32896 and 255
  // gives 65535. A plain shift by 8 would stop at 65280.
  const Case cases[] = {{RGB(255, 255, 255), 65535, 65535, 65535}, {RGB(0, 0, 0), 0, 0, 0}, {RGB(1, 128, 254), 257, 32896, 65278}};
  for (const Case& c : cases) {
    RGBColor out;
    TbColorRefToRGB(c.in, &out);
    EXPECT_EQ(out.red, c.r);
    EXPECT_EQ(out.green, c.g);
    EXPECT_EQ(out.blue, c.b);
    EXPECT_EQ(TbRGBToColorRef(&out), c.in);
  }
  // The way back keeps the high byte and does not round: 0x12FF gives 0x12, although it lies
  // closer to 0x13's 0x1313.
  RGBColor c = {0x12FF, 0x3400, 0x56AB};
  EXPECT_EQ(TbRGBToColorRef(&c), RGB(0x12, 0x34, 0x56));
}

TEST(ResourceServices, StringHelpers) {
  Str255 a, b, out;
  TbIntToPStr(-4711, out);
  EXPECT_EQ(P(out), "-4711");
  PStr("abc", &a);
  PStr("abc", &b);
  EXPECT_EQ(TbPStrEqual(a, b), 1);
  // Index 3 is the last character, as index 0 is the length. The comparison minds case.
  b[3] = 'C';
  EXPECT_EQ(TbPStrEqual(a, b), 0);
  // A prefix with a shorter length is not equal. A null argument is equal to nothing, not even to
  // another null.
  PStr("ab", &b);
  EXPECT_EQ(TbPStrEqual(a, b), 0);
  EXPECT_EQ(TbPStrEqual(a, nullptr), 0);
  EXPECT_EQ(TbPStrEqual(nullptr, nullptr), 0);
  TbPStrCopy2(a, out);
  EXPECT_EQ(P(out), "abc");
  TbPStrConcat2(a, b, out);
  EXPECT_EQ(P(out), "abcab");
}

TEST(ResourceServices, ScreenMemoryAndTheOffscreenOption) {
  UserSetScreenSize(800, 600);
  GdiSetScreenFormat(800, 600, 32);
  // Starts at ones, so the zeros for left and top have to be written by the call.
  RECT r = {1, 1, 1, 1};
  TbGetScreenBounds(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 600);
  TbMeasureScreen(&r);
  EXPECT_EQ(r.right, 800);
  // No fixture undoes the screen settings of this test, so it sets 1024 by 768 itself for whatever
  // runs next.
  GdiSetScreenFormat(1024, 768, 32);
  UserSetScreenSize(1024, 768);

  EXPECT_GT(FreeMem(), 0);
  EXPECT_EQ(TbGetOffscreenOption(), 0);
  TbSetOffscreenOption(3);
  EXPECT_EQ(TbGetOffscreenOption(), 3);
  // Back to the 0 found at the start, since the option outlives the test.
  TbSetOffscreenOption(0);
}

}  // namespace
