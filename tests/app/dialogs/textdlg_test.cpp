// The object properties dialog in text mode and TextDlgRun: the controls
// it shows, the record its text page fills at OK, and New Text building its
// object from that record.  Runs are modal with scripted keys; what the
// dialog shows is read from inside its loop by a probe posted to it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "app/dialogs/textpage.h"
#include "app/shell/startup.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/choosers.h"
#include "mac/resources.h"
#include "platform/comctl/commctrl.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/colordlg.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "scene/objedit.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kProbe = WM_APP + 7;

// The dialog of TextDlgRun with a probe run once its loop has started.
class ProbedDlg : public CObjectPropsDlg {
 public:
  using CObjectPropsDlg::CObjectPropsDlg;
  std::function<void(ProbedDlg&)> probe;
  BOOL OnInitDialog() override {
    BOOL r = CObjectPropsDlg::OnInitDialog();
    PostMessage(kProbe);
    return r;
  }

 protected:
  afx_msg LRESULT OnProbe(WPARAM, LPARAM) {
    if (probe) probe(*this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ProbedDlg, CObjectPropsDlg)
  ON_MESSAGE(kProbe, OnProbe)
END_MESSAGE_MAP()

// What the scripted font dialog saw and does.
struct FontDialogScript {
  int calls = 0;
  DWORD flags = 0;
  LONG heightSeen = 0;
  int sizeMin = 0, sizeMax = 0;
  BOOL applyEnabled = TRUE;  // the Apply button while the font dialog runs
  bool choose = true;        // false: the user cancels
  const char* face = "DejaVu Sans";
  LONG weight = FW_BOLD;
  BYTE italic = 0;
};
FontDialogScript gFont;

BOOL ScriptedFontDialog(HWND owner, LOGFONTA* font, DWORD flags, int sizeMin, int sizeMax) {
  ++gFont.calls;
  gFont.flags = flags;
  gFont.heightSeen = font->lfHeight;
  gFont.sizeMin = sizeMin;
  gFont.sizeMax = sizeMax;
  HWND dialog = TabDlgGetOwnerDialog(owner);
  gFont.applyEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_PROPS_APPLY));
  if (!gFont.choose) return FALSE;
  std::strncpy(font->lfFaceName, gFont.face, LF_FACESIZE - 1);
  font->lfWeight = gFont.weight;
  font->lfItalic = gFont.italic;
  return TRUE;
}

std::string WindowText(HWND window) {
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class TextDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    HeadlessClearInput();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    RtSetResourceInstance(library_);
    TbSetResourceModule(library_);
    InitCommonControls();
    ASSERT_NE(NumboxRegister(), 0);
    TbSetModeFlags(1, 0);
    LastTextFont = LastTextFontRecord{};
    gFont = FontDialogScript{};
    gTextPageHooks.chooseFont = ScriptedFontDialog;

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MainFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_TRUE(frame_.Attach(CreateWindowExA(0, "MainFrame", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                                              480, nullptr, nullptr, nullptr, nullptr)));
    app_->m_pMainWnd = &frame_;
    TextNewDialogRecord(&record_, &font_);
  }
  void TearDown() override {
    if (app_) app_->m_pMainWnd = nullptr;
    frame_.DestroyWindow();
    gTextPageHooks = TextPageHooks{};
    DialogsRemoveHooks();
    NumboxUnregister();
    HeadlessClearInput();
    TbSetResourceModule(nullptr);
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    UserResetState();
    KernelClockSetManual(false);
    if (library_) FreeLibrary(library_);
  }
  // Types "Hi", presses the font button, then types the size over the
  // numbox's selected text, each reached with Tab, and goes back round to
  // the text field (the numbox keeps Enter for itself).
  void ScriptHiBoldSize(const char* size) {
    HeadlessTypeText("Hi");
    HeadlessKeyPress(VK_TAB);
    HeadlessKeyPress(VK_SPACE);
    HeadlessKeyPress(VK_TAB);
    HeadlessTypeText(size);
    HeadlessKeyPress(VK_TAB);
  }
  std::string Text(int id) {
    char text[256] = "";
    LoadStringA(library_, id, text, sizeof text);
    return text;
  }

  HMODULE library_ = nullptr;
  std::unique_ptr<CWinApp> app_ = std::make_unique<CWinApp>("textdlg");
  CWnd frame_;
  TextFontBlock font_{};
  TextDialogRecord record_{};
};

TEST_F(TextDialogTest, TextModeShowsOnlyTheTextPageWithTheFixedEntry) {
  bool probed = false;
  ProbedDlg dlg(nullptr, &record_, &frame_, TRUE);
  dlg.probe = [&](ProbedDlg& d) {
    probed = true;
    HWND list = d.GetDlgItem(IDC_PROPS_OBJECTS)->m_hWnd;
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    char entry[64] = "";
    SendMessageA(list, CB_GETLBTEXT, 0, (LPARAM)entry);
    EXPECT_EQ(std::string(entry), Text(IDS_PROPS_TEXT_ENTRY));
    EXPECT_FALSE(IsWindowEnabled(list));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.m_hWnd, IDC_PROPS_APPLY)));

    // One tab, captioned with the text page's caption, and its page.
    HWND tabs = GetDlgItem(d.m_hWnd, IDC_PROPS_TABS);
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), 1);
    char caption[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    TabCtrl_GetItem(tabs, 0, &item);
    EXPECT_EQ(std::string(caption), Text(int(IDS_PAGE_CAPTION_FIRST) + int(kPropPageText)));
    CTextPage* page = d.TextPage();
    ASSERT_NE(page->m_hWnd, nullptr);
    EXPECT_EQ(GetParent(page->m_hWnd), tabs);
    EXPECT_TRUE(IsWindowVisible(page->m_hWnd));
    EXPECT_EQ(d.PageCount(), 2);
    EXPECT_EQ(page->IsChanged(), 0);  // loaded
    EXPECT_TRUE(GetWindowLongA(d.m_hWnd, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);

    // The record's text is selected in the text field, which has the focus.
    HWND edit = GetDlgItem(page->m_hWnd, IDC_TEXT_EDIT);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(WindowText(edit), "Old");
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    // The number is how deep the letters are extruded (the record's depth,
    // the new text's size along z), and its label says so: "Size" read as
    // the letters' size, which the font sets.
    EXPECT_EQ(WindowText(GetDlgItem(page->m_hWnd, IDC_TEXT_SIZE_LABEL)), "&Depth:");
    // The size numbox shows the record's size with two decimals.
    EXPECT_NEAR(NbxGetValue(page->m_hWnd, IDC_TEXT_SIZE, UNIT_NUMBER), 0.75, 1e-9);
    EXPECT_EQ(NbxGetDecimals(page->m_hWnd, IDC_TEXT_SIZE), 2);
    d.EndDialog(IDCANCEL);
  };
  std::strcpy(record_.text, "Old");
  record_.depth = 0.75f;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(probed);
  // The pages and the tab data went with the window, and the keyboard hook
  // with the last tabbed dialog; the page object let its window go.
  EXPECT_EQ(dlg.TextPage()->m_hWnd, nullptr);
  EXPECT_EQ(TabDlgHookedDialogCount(), 0);
  EXPECT_FALSE(TabDlgHookInstalled());
}

TEST_F(TextDialogTest, HiBoldAndSizeFillTheRecordAtOk) {
  ScriptHiBoldSize("2.5");
  HeadlessKeyPress(VK_RETURN);
  int32_t ok = -1;
  EXPECT_EQ(TextDlgRun(&record_, &ok), 1);
  EXPECT_EQ(ok, 1);
  EXPECT_STREQ(record_.text, "Hi");
  EXPECT_EQ(record_.font, &font_);
  EXPECT_EQ(font_.kind, 1);
  EXPECT_EQ(font_.font.lfHeight, -1400);
  EXPECT_EQ(font_.font.lfWeight, FW_BOLD);
  EXPECT_STREQ(font_.font.lfFaceName, "DejaVu Sans");
  EXPECT_FLOAT_EQ(record_.depth, 2.5f);

  // The font dialog opened once on the record's font at height -18, with
  // the flags and the 14-only size list; Apply stayed off after typing.
  EXPECT_EQ(gFont.calls, 1);
  EXPECT_EQ(gFont.heightSeen, -18);
  EXPECT_EQ(gFont.flags, DWORD(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOSIMULATIONS | CF_LIMITSIZE |
                               CF_FORCEFONTEXIST | CF_SCALABLEONLY));
  EXPECT_EQ(gFont.sizeMin, 14);
  EXPECT_EQ(gFont.sizeMax, 14);
  EXPECT_FALSE(gFont.applyEnabled);
  // The owner is enabled again once the dialog is gone.
  EXPECT_TRUE(frame_.IsWindowEnabled());
}

TEST_F(TextDialogTest, TheLastAppliedFontOpensTheNextPage) {
  gFont.italic = 1;
  ScriptHiBoldSize("1");
  HeadlessKeyPress(VK_RETURN);
  ASSERT_EQ(TextDlgRun(&record_, nullptr), 1);
  EXPECT_STREQ(LastTextFont.faceName, "DejaVu Sans");
  EXPECT_EQ(LastTextFont.weight, FW_BOLD);
  EXPECT_EQ(LastTextFont.italic, 1);

  // A fresh record opens with that face, weight and italic, even when the
  // second run is cancelled.
  TextFontBlock font{};
  TextDialogRecord next{};
  TextNewDialogRecord(&next, &font);
  ASSERT_FALSE(font.font.lfWeight == FW_BOLD && font.font.lfItalic);
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(TextDlgRun(&next, nullptr), 0);
  EXPECT_STREQ(font.font.lfFaceName, "DejaVu Sans");
  EXPECT_EQ(font.font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.font.lfItalic, 1);
}

TEST_F(TextDialogTest, CancelLeavesTheRecordAndTheLastFont) {
  std::strcpy(record_.text, "Keep");
  record_.depth = 0.5f;
  HeadlessTypeText("Gone");
  HeadlessKeyPress(VK_ESCAPE);
  int32_t ok = -1;
  EXPECT_EQ(TextDlgRun(&record_, &ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_STREQ(record_.text, "Keep");
  EXPECT_FLOAT_EQ(record_.depth, 0.5f);
  EXPECT_EQ(font_.font.lfHeight, -18);
  EXPECT_EQ(LastTextFont.faceName[0], 0);
}

TEST_F(TextDialogTest, TextStopsAtThirtyOneCharacters) {
  HeadlessTypeText("abcdefghijklmnopqrstuvwxyz0123456789");
  HeadlessKeyPress(VK_RETURN);
  ASSERT_EQ(TextDlgRun(&record_, nullptr), 1);
  EXPECT_STREQ(record_.text, "abcdefghijklmnopqrstuvwxyz01234");
}

TEST_F(TextDialogTest, OkWaitsWhileTheApplicationIsBusy) {
  TbSetModeFlags(1, 1);
  std::string before = record_.text;
  HeadlessTypeText("Hi");
  HeadlessKeyPress(VK_RETURN);  // refused: the dialog stays
  HeadlessKeyPress(VK_ESCAPE);
  EXPECT_EQ(TextDlgRun(&record_, nullptr), 0);
  EXPECT_EQ(record_.text, before);
  EXPECT_NE(before, "Hi");
}

TEST_F(TextDialogTest, CancellingTheFontDialogStillMarksThePageChanged) {
  gFont.choose = false;
  bool probed = false;
  ProbedDlg dlg(nullptr, &record_, &frame_, TRUE);
  dlg.probe = [&](ProbedDlg& d) {
    probed = true;
    ASSERT_EQ(d.TextPage()->IsChanged(), 0);
    d.TextPage()->OnFont();
    EXPECT_EQ(gFont.calls, 1);
    EXPECT_EQ(d.TextPage()->IsChanged(), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.m_hWnd, IDC_PROPS_APPLY)));
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(probed);
}

TEST_F(TextDialogTest, NoMainWindowAnswersZeroWithoutADialog) {
  CWnd empty;  // a main window object without its window counts as none
  struct Case {
    const char* what;
    CWnd* mainWindow;
    bool application;
  };
  for (Case c : {Case{"no main window", nullptr, true}, Case{"no window behind the object", &empty, true},
                 Case{"no application object", &frame_, false}}) {
    SCOPED_TRACE(c.what);
    app_ = c.application ? std::make_unique<CWinApp>("textdlg") : nullptr;
    if (app_) app_->m_pMainWnd = c.mainWindow;
    HeadlessKeyPress(VK_RETURN);  // would end a dialog with OK if one ran
    int32_t ok = -1;
    EXPECT_EQ(TextDlgRun(&record_, &ok), 0);
    EXPECT_EQ(ok, 0);
    HeadlessClearInput();
  }
}

TEST_F(TextDialogTest, NewTextBuildsItsObjectFromTheDialogRecord) {
  AppInstallSceneHooks();
  // The program's start-up path puts the text dialog in.
  gObjEditHooks.textDlgRun = nullptr;
  AppInstallDialogHooks();
  ASSERT_NE(gObjEditHooks.textDlgRun, nullptr);
  TbChooserHooks noChoosers{};
  TbSetChooserHooks(&noChoosers);
  CColorDialog::SetRunner(nullptr);
  static SceneObject* inserted = nullptr;
  inserted = nullptr;
  gObjEditHooks.insertObject = [](SceneObject* o, SceneObject*, int32_t, int16_t) -> int32_t {
    inserted = o;
    return 0;
  };
  ScriptHiBoldSize("2.5");
  HeadlessKeyPress(VK_RETURN);
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head, inserted);
  EXPECT_EQ(head->type, kObjText);
  char text[64] = "";
  TextGetKeyText(head, text, sizeof text);
  EXPECT_STREQ(text, "Hi");
  EXPECT_FLOAT_EQ(head->transform.size.z, 2.5f);
  ASSERT_NE(head->firstChild, nullptr);
  EXPECT_EQ(head->firstChild->next, nullptr);
  EXPECT_EQ(EngNextLinkedObject(head), head->firstChild);
  EngClearSelection();
  EngDeleteObjectChain(head);
  DialogsRemoveHooks();
  EXPECT_EQ(gObjEditHooks.textDlgRun, nullptr);
  gObjEditHooks = ObjEditHooks{};
}

}  // namespace
