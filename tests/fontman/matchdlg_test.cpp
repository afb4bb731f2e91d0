// Pieces of the font-matching dialogs: the threshold scroll bar, shortened
// column names and refusal messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmmlib.h"
#include "fontman/fmmlist.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "tests/fontman/matchfixture.h"

namespace {

// Tests the font-matching dialogs without a user: helpers for scroll steps, name shortening and
// refusal messages are called directly, while the preferences, list editor and report dialogs run
// under scripts. A dialog call returns once the dialog has closed, so a test first installs an
// idle hook that acts from inside the modal loop. The fixtures build on one another: a measuring
// device context, then an open FmmContext, then a step runner, then font lists. Script steps are
// plain function pointers, so what they observe leaves through static locals and is checked after
// the call.
TEST(MatchDialogParts, ThresholdScrollCodes) {
  // Results stay within 0 to 60: a page left from 3 gives 0, a page right from 58 gives 60, and a
  // thumb at 99 gives 60. The end codes run opposite to the line codes: SB_LINELEFT lowers 30 to
  // 29, yet SB_LEFT jumps to 60 and SB_RIGHT to 0. The thumb value counts while tracking;
  // SB_THUMBPOSITION with thumb 44 leaves the current 30.
  struct Case {
    int code, thumb, current, expect;
  } cases[] = {{SB_LINELEFT, 0, 30, 29},  {SB_LINERIGHT, 0, 30, 31}, {SB_PAGELEFT, 0, 3, 0},
               {SB_PAGERIGHT, 0, 58, 60}, {SB_THUMBTRACK, 44, 30, 44}, {SB_THUMBPOSITION, 44, 30, 30},
               {SB_LEFT, 0, 30, 60},      {SB_RIGHT, 0, 30, 0},        {SB_THUMBTRACK, 99, 30, 60}};
  for (const Case& c : cases) EXPECT_EQ(FmmThresholdScroll(c.code, c.thumb, c.current), c.expect) << c.code;
}

// Adds a memory device context with a known font selected, so that text widths can be measured in
// the same context that is handed to FmmShortenName.
class MatchDialogTest : public FontMatchTest {
 protected:
  void SetUp() override {
    FontMatchTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    // The order matters: a font must not be deleted while it is selected into a device context, so
    // the previous object goes back in first, then the font and the context are released, and the
    // base fixture is torn down last.
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
    FontMatchTest::TearDown();
  }
  // Returns the width in the context's logical units. Limits built from it are therefore
  // comparable with what FmmShortenName measures through the same dc_.
  int Width(const char* s) {
    SIZE size{};
    GetTextExtentPoint32A(dc_, s, int(std::strlen(s)), &size);
    return size.cx;
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(MatchDialogTest, ColumnNamesAreShortenedAtTheLimit) {
  EXPECT_EQ(FmmColumnLimit(104, 8), 187);
  const char* name = "A Rather Long Face Name For Its Column";
  char out[64];
  int full = Width(name);
  // Exactly at the limit (not below it) already shortens.
  FmmShortenName(dc_, name, full, out, sizeof out);
  std::string s = out;
  // Stops the test before the substr below: with fewer than three characters, size() - 3 would
  // wrap around to a huge offset and substr would throw.
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s.substr(s.size() - 3), "...");
  EXPECT_LT(Width(out), full);
  // One unit above the full width is enough for the name to pass unchanged, so together with the
  // case above this pins the limit as exclusive.
  FmmShortenName(dc_, name, full + 1, out, sizeof out);
  EXPECT_STREQ(out, name);
  // Runs of blanks become one before measuring.
  FmmShortenName(dc_, "Two   Blanks", 1000, out, sizeof out);
  // The limit of 1000 leaves plenty of room, so the difference from the input comes from the
  // blanks and not from shortening.
  EXPECT_STREQ(out, "Two Blanks");
  // The limit sits one unit above the width of "A Rather...", so a result that obeys the exclusive
  // limit can be at most as wide as that text, dots included.
  FmmShortenName(dc_, name, Width("A Rather...") + 1, out, sizeof out);
  EXPECT_LT(Width(out), Width("A Rather...") + 1);
}

TEST_F(MatchDialogTest, RefusalShowsItsDetailMessage) {
  FmmContext* ctx = nullptr;
  ASSERT_EQ(FmmOpen(&ctx, CustomFile("fontsubs.dat").c_str(), 0), 0);
  // The headless platform records message boxes in a running list; emptying it first makes the
  // later count of 1 mean this refusal alone.
  HeadlessClearMessageBoxes();
  FmmSubstitution blank{};
  std::strcpy(blank.source, "  ");
  blank.kind = 2;
  // A source of blanks alone counts as empty. The add returns -1 and leaves the reason in the
  // context's detail cell, which FmmShowDetail then turns into a caption and text and resets to 0.
  ASSERT_EQ(FmmSfAddSubstitution(FmmContextFile(ctx), &blank, FmmContextDetail(ctx)), -1);
  FmmShowDetail(ctx);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Empty Name");
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Please enter a face name.");
  // The type also carries button bits, so the icon bits are masked out before the comparison.
  EXPECT_EQ(HeadlessMessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
  EXPECT_EQ(*FmmContextDetail(ctx), 0);
  // A detail without texts shows nothing and still clears the cell.
  *FmmContextDetail(ctx) = 40;
  FmmShowDetail(ctx);
  // The list was not emptied after the first refusal, so a size that is still 1 shows that no
  // second box appeared.
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(*FmmContextDetail(ctx), 0);
  FmmClose(ctx, 0);
}

}  // namespace

namespace {

// One scripted step inside the preferences dialog's modal loop.
struct Script {
  // A plain function pointer: a lambda given here cannot capture anything and has to reach test
  // data through statics.
  void (*act)(HWND dialog);
  bool done = false;
};

// Idle hook that runs the script once. It searches the shown windows for the one owning control
// 28111, which identifies the preferences dialog, and returns TRUE if it acted. While no such
// window exists it returns FALSE and tries again at the next idle call.
BOOL RunScript(void* data) {
  auto* s = static_cast<Script*>(data);
  if (s->done) return FALSE;
  for (HWND w : HeadlessShownWindows()) {
    if (!GetDlgItem(w, 28111)) continue;
    // Set before the action runs: if the action pumps messages and the hook is entered again, the
    // script does not start a second time.
    s->done = true;
    s->act(w);
    return TRUE;
  }
  return FALSE;
}

// Opens a context on the custom substitution file for each test and runs the preferences dialog
// with a single scripted action.
class MatchPrefsTest : public MatchDialogTest {
 protected:
  void SetUp() override {
    MatchDialogTest::SetUp();
    ASSERT_EQ(FmmOpen(&ctx_, CustomFile("fontsubs.dat").c_str(), 0), 0);
  }
  void TearDown() override {
    // The hook holds a pointer into this fixture, so it is removed before the fixture goes away,
    // even when a test stopped halfway. The context is closed before the base classes take down
    // the font manager beneath it.
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    if (ctx_) FmmClose(ctx_, 0);
    MatchDialogTest::TearDown();
  }
  // The hook has to be in place before the dialog call, because that call blocks until the script
  // closes the dialog. The check on done catches a dialog that came back without the script having
  // run. The return value is the dialog's chain code: 0, or 1 or 2 when Alt was held.
  uint16_t Run(void (*act)(HWND)) {
    script_.act = act;
    script_.done = false;
    HeadlessSetIdleHook(RunScript, &script_);
    uint16_t r = FmmPreferencesDialog(ctx_, nullptr);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_TRUE(script_.done);
    return r;
  }
  FmmContext* ctx_ = nullptr;
  Script script_;
};

// Moves the threshold to the left end (60), picks another default face and
// presses a button.
void Edit(HWND dlg) {
  SendMessageA(dlg, WM_HSCROLL, SB_LEFT, LPARAM(GetDlgItem(dlg, 28110)));
  HWND combo = GetDlgItem(dlg, 28115);
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("DejaVu Serif Regular"));
  SendMessageA(combo, CB_SETCURSEL, WPARAM(at), 0);
  // CB_SETCURSEL does not notify the parent window, so the script sends the notification itself;
  // without it the dialog would not learn of the new choice.
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(28115, CBN_SELENDOK), LPARAM(combo));
}

TEST_F(MatchPrefsTest, CancelRestoresThresholdAndDefaultFace) {
  EXPECT_EQ(Run([](HWND dlg) {
              Edit(dlg);
              EXPECT_EQ(GetDlgItemInt(dlg, 28116, nullptr, FALSE), 60u);
              // Posted, not sent, so that the script has returned to the modal loop before the
              // dialog handles the button and closes.
              PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
            }),
            0);
  FmmSubstFile* f = FmmContextFile(ctx_);
  EXPECT_EQ(f->settings.threshold, 30);
  EXPECT_STREQ(f->settings.defaultFace, "DejaVu Sans Regular");
  // Both edits were visible inside the dialog, yet after Cancel the settings are back at their
  // starting values and the file does not count as changed.
  EXPECT_EQ(f->settingsChanged, 0u);
}

TEST_F(MatchPrefsTest, OkKeepsTheEditsAndScrollEndsClamp) {
  EXPECT_EQ(Run([](HWND dlg) {
              Edit(dlg);
              // The threshold goes from 30 to 60 in Edit, to 0 here, and the line step below would
              // make it -1 but stops at 0, which is the value OK stores.
              SendMessageA(dlg, WM_HSCROLL, SB_RIGHT, LPARAM(GetDlgItem(dlg, 28110)));
              SendMessageA(dlg, WM_HSCROLL, SB_LINELEFT, LPARAM(GetDlgItem(dlg, 28110)));
              PostMessageA(dlg, WM_COMMAND, IDOK, 0);
            }),
            0);
  FmmSubstFile* f = FmmContextFile(ctx_);
  EXPECT_EQ(f->settings.threshold, 0);
  EXPECT_STREQ(f->settings.defaultFace, "DejaVu Serif Regular");
  // The PANOSE number kept beside the default face name is expected to match the newly chosen face
  // too.
  EXPECT_EQ(f->settings.defaultPanose.digit[1], 6);
  EXPECT_EQ(f->settingsChanged, 1u);
}

// Alt held at OK or Cancel: the run reports it (1 for OK, 2 for Cancel), so
// that every open dialog of the family closes the same way.
TEST_F(MatchPrefsTest, AltWithOkOrCancelChains) {
  struct Case {
    int button;
    bool alt;
    uint16_t expect;
  } cases[] = {{IDOK, true, 1}, {IDCANCEL, true, 2}, {IDOK, false, 0}};
  for (const Case& c : cases) {
    // Statics, because the lambda below must convert to a function pointer and so cannot capture
    // the loop variable. They are assigned anew in each round.
    static int button;
    static bool alt;
    button = c.button;
    alt = c.alt;
    EXPECT_EQ(Run([](HWND dlg) {
                if (alt) HeadlessKeyDown(VK_MENU);
                PostMessageA(dlg, WM_COMMAND, WPARAM(button), 0);
              }),
              c.expect)
        << c.button << " " << c.alt;
    if (c.alt) HeadlessKeyUp(VK_MENU);
    // Called for its side effect: GetAsyncKeyState also reports a press since the previous call,
    // and reading it uses that up. Otherwise Alt from one case could leak into the next; the last
    // case, OK without Alt expecting 0, depends on this.
    GetAsyncKeyState(VK_MENU);
    HeadlessClearInput();
  }
}

}  // namespace

namespace {

// A script over the nested dialogs of the family: each step waits for the
// dialog holding its control to be the newest shown, then acts on it.
struct Step {
  // Id of a control that identifies the dialog this step is meant for.
  int control;
  void (*act)(HWND dialog);
};
struct Steps {
  std::vector<Step> steps;
  // Index of the step to run next; equal to steps.size() once the script is finished.
  size_t next = 0;
};

// Idle hook for nested dialogs. It walks the shown windows from newest to oldest and skips hidden
// or disabled ones, such as an owner blocked by its modal child. The first usable window decides:
// if it lacks the awaited control, the hook waits and does not fall back to an older dialog that
// may have it.
BOOL RunSteps(void* data) {
  auto* s = static_cast<Steps*>(data);
  if (s->next >= s->steps.size()) return FALSE;
  std::vector<HWND> shown = HeadlessShownWindows();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    if (!IsWindowVisible(*it) || !IsWindowEnabled(*it)) continue;
    if (!GetDlgItem(*it, s->steps[s->next].control)) return FALSE;
    // The index moves on before the action is called, so a nested idle call made during the action
    // sees the following step and does not repeat this one.
    s->steps[s->next++].act(*it);
    return TRUE;
  }
  return FALSE;
}

// Posts the click so that the step returns at once. Many of these buttons open another modal
// dialog; a sent message would not return until that dialog closed, keeping the idle hook on the
// stack all the while.
void Press(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, WPARAM(id), LPARAM(GetDlgItem(dlg, id))); }
void OpenSubsts(HWND dlg) { Press(dlg, 28113); }
void Add(HWND dlg) { Press(dlg, 28102); }
// Fills in the substitution dialog, source in 28099 and target in 28100, and then presses OK.
// Tests pass a blank source to provoke a refusal.
void TypeSubst(HWND dlg, const char* source) {
  SetDlgItemTextA(dlg, 28099, source);
  SetDlgItemTextA(dlg, 28100, "DejaVu Serif Regular");
  Press(dlg, IDOK);
}
int LineCount(HWND dlg) { return int(SendDlgItemMessageA(dlg, 28101, LB_GETCOUNT, 0, 0)); }

class MatchEditorTest : public MatchPrefsTest {
 protected:
  // Runs a whole script through the preferences dialog and returns its chain code. The member
  // hides the free function of the same name, hence the :: on the hook. The final comparison shows
  // that no step was left waiting when the dialogs closed.
  uint16_t RunSteps(std::vector<Step> steps) {
    steps_.steps = std::move(steps);
    steps_.next = 0;
    HeadlessSetIdleHook(::RunSteps, &steps_);
    uint16_t r = FmmPreferencesDialog(ctx_, nullptr);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(steps_.next, steps_.steps.size());
    return r;
  }
  Steps steps_;
};

// The script has no step that closes the list editor or the preferences dialog. That the run ends
// at all, with 1, shows that Alt with OK in the innermost dialog closed all three, and the new
// substitution was kept.
TEST_F(MatchEditorTest, AltWithOkInTheAddDialogClosesTheFamily) {
  int before = FmmSfSubstitutionCount(FmmContextFile(ctx_));
  EXPECT_EQ(RunSteps({{28111, OpenSubsts},
                      {28101, Add},
                      {28099,
                       [](HWND dlg) {
                         // Alt goes down before OK is posted and stays down until the whole run
                         // has returned, so it is still held when the outer dialogs close.
                         HeadlessKeyDown(VK_MENU);
                         TypeSubst(dlg, "Chained Face");
                       }}}),
            1);
  HeadlessKeyUp(VK_MENU);
  GetAsyncKeyState(VK_MENU);
  EXPECT_EQ(FmmSfSubstitutionCount(FmmContextFile(ctx_)), before + 1);
  EXPECT_NE(FmmSfFindSubstitution(FmmContextFile(ctx_), "Chained Face", nullptr), nullptr);
}

TEST_F(MatchEditorTest, CancelAfterTwoAddsLeavesTheList) {
  FmmSubstFile* f = FmmContextFile(ctx_);
  int before = FmmSfSubstitutionCount(f);
  static int lines;
  lines = 0;
  EXPECT_EQ(RunSteps({{28111, OpenSubsts},
                      {28101, Add},
                      {28099, [](HWND dlg) { TypeSubst(dlg, "First Added"); }},
                      {28101, Add},
                      {28099, [](HWND dlg) { TypeSubst(dlg, "Second Added"); }},
                      {28101,
                       [](HWND dlg) {
                         // Taken while the editor is still open: both additions are listed at this
                         // point, and it is the editor's Cancel that takes them back. The
                         // preferences dialog is then closed with OK, so it plays no part in the
                         // undo.
                         lines = LineCount(dlg);
                         Press(dlg, IDCANCEL);
                       }},
                      {28111, [](HWND dlg) { Press(dlg, IDOK); }}}),
            0);
  EXPECT_EQ(lines, before + 2);
  EXPECT_EQ(FmmSfSubstitutionCount(f), before);
  EXPECT_EQ(FmmSfFindSubstitution(f, "First Added", nullptr), nullptr);
}

TEST_F(MatchEditorTest, RefusedAddShowsItsMessageAndStaysOpen) {
  HeadlessClearMessageBoxes();
  // Set by the second step that waits for 28099. That step can run only if the dialog is in front
  // again after the refusal, which is how the test knows that it stayed open.
  static bool stillOpen;
  stillOpen = false;
  RunSteps({{28111, OpenSubsts},
            {28101, Add},
            {28099, [](HWND dlg) { TypeSubst(dlg, "   "); }},
            {28099,
             [](HWND dlg) {
               stillOpen = true;
               Press(dlg, IDCANCEL);
             }},
            {28101, [](HWND dlg) { Press(dlg, IDCANCEL); }},
            {28111, [](HWND dlg) { Press(dlg, IDCANCEL); }}});
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Empty Name");
}

TEST_F(MatchEditorTest, DeletingLines) {
  FmmSubstFile* f = FmmContextFile(ctx_);
  while (FmmSfSubstitutionCount(f) > 2) FmmSfDeleteSubstitution(f, 0);
  static int selAfterLast, countAfterLast, selAfterOnly;
  static BOOL deleteEnabled, changeEnabled;
  RunSteps({{28111, OpenSubsts},
            {28101,
             [](HWND dlg) {
               SendDlgItemMessageA(dlg, 28101, LB_SETCURSEL, 1, 0);
               // Sent, not posted, so that the deletion is complete when the next statement reads
               // the selection and the count.
               SendMessageA(dlg, WM_COMMAND, 28103, 0);
               selAfterLast = int(SendDlgItemMessageA(dlg, 28101, LB_GETCURSEL, 0, 0));
               countAfterLast = LineCount(dlg);
               SendMessageA(dlg, WM_COMMAND, 28103, 0);
               selAfterOnly = int(SendDlgItemMessageA(dlg, 28101, LB_GETCURSEL, 0, 0));
               deleteEnabled = IsWindowEnabled(GetDlgItem(dlg, 28103));
               changeEnabled = IsWindowEnabled(GetDlgItem(dlg, 28104));
               Press(dlg, IDCANCEL);
             }},
            {28111, [](HWND dlg) { Press(dlg, IDCANCEL); }}});
  EXPECT_EQ(countAfterLast, 1);
  EXPECT_EQ(selAfterLast, 0);
  EXPECT_EQ(selAfterOnly, LB_ERR);
  EXPECT_FALSE(deleteEnabled);
  EXPECT_FALSE(changeEnabled);
  EXPECT_EQ(FmmSfSubstitutionCount(f), 2);  // Cancel restored both
}

}  // namespace

namespace {

// Adds two available faces, with user values 10 and 11, and three wanted faces with the same
// PANOSE number, then maps one list to the other with the report dialog open.
class MatchReportTest : public MatchEditorTest {
 protected:
  void SetUp() override {
    MatchEditorTest::SetUp();
    const PanoseNumber sans = {{2, 11, 6, 3, 3, 8, 4, 2, 2, 4}};
    uint32_t user = 10;
    FmmListAdd(ctx_, &avail_, kFmmTagName, "DejaVu Serif Regular", kFmmTagUser, &user, kFmmTagEnd);
    user = 11;
    FmmListAdd(ctx_, &avail_, kFmmTagName, "DejaVu Sans Regular", kFmmTagUser, &user, kFmmTagEnd);
    for (const char* n : {"Face B", "Face A", "Face C"}) {
      user = 0;
      FmmListAdd(ctx_, &wanted_, kFmmTagName, n, kFmmTagUser, &user, kFmmTagPanose, &sans, kFmmTagEnd);
    }
  }
  void TearDown() override {
    // Freeing a list takes the context, so this happens before the parent's TearDown closes it.
    for (FmmRecordList* l : {avail_, wanted_, result_})
      if (l) FmmListFree(ctx_, l);
    MatchEditorTest::TearDown();
  }
  // Maps with the report always shown, the script acting in it.
  void MapWithReport(int answer) {
    HeadlessClearMessageBoxes();
    // The question about adding the changes comes up inside FmmMapFonts, so its answer has to be
    // queued beforehand.
    HeadlessQueueMessageBoxAnswer(answer);
    steps_.steps = {{28124, [](HWND dlg) {
                       // Line 0 is "Face A": an installed face; line 1 "Face B": the default face.
                       Choose(dlg, 0, "DejaVu Serif Regular");
                       char display[128];
                       std::snprintf(display, sizeof display, "%s", "DejaVu Sans Regular (default face)");
                       Choose(dlg, 1, display);
                       Press(dlg, IDOK);
                     }}};
    steps_.next = 0;
    HeadlessSetIdleHook(::RunSteps, &steps_);
    // Starts at -1 so that the 0 checked below must have been written by FmmMapFonts.
    int cancelled = -1;
    result_ = FmmMapFonts(ctx_, avail_, wanted_, nullptr, 1, 0, &cancelled);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(steps_.next, 1u);
    EXPECT_EQ(cancelled, 0);
  }
  // Picks a face for one report line. The line comes first because the combo applies to the
  // selected line, and both notifications are sent by hand since setting a selection by message
  // raises none. Static, so that captureless step lambdas can call it.
  static void Choose(HWND dlg, int line, const char* text) {
    SendDlgItemMessageA(dlg, 28124, LB_SETCURSEL, WPARAM(line), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(28124, LBN_SELCHANGE), 0);
    HWND combo = GetDlgItem(dlg, 28123);
    SendMessageA(combo, CB_SETCURSEL, WPARAM(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text))), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(28123, CBN_SELENDOK), LPARAM(combo));
  }
  // The index follows the order of the wanted list, not the sorted order of the report.
  FmmFontEntry Result(int i) {
    FmmFontEntry e{};
    FmmGetEntry(result_, i, &e);
    return e;
  }
  FmmRecordList* avail_ = nullptr;
  FmmRecordList* wanted_ = nullptr;
  FmmRecordList* result_ = nullptr;
};

TEST_F(MatchReportTest, YesAddsTheTwoChangedEntries) {
  FmmSubstFile* f = FmmContextFile(ctx_);
  int before = FmmSfSubstitutionCount(f);
  MapWithReport(IDYES);
  ASSERT_NE(result_, nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(FmmSfSubstitutionCount(f), before + 2);
  const FmmSubstitution* a = FmmSfFindSubstitution(f, "Face A", nullptr);
  const FmmSubstitution* b = FmmSfFindSubstitution(f, "Face B", nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Choosing an installed face stores kind 2 with that face as target, while choosing the default
  // face stores kind 0. In the results the user values come from the available list: 10 for the
  // serif face given to "Face A", 11 for the default sans face given to "Face B".
  EXPECT_EQ(a->kind, 2);
  EXPECT_STREQ(a->target, "DejaVu Serif Regular");
  EXPECT_EQ(b->kind, 0);
  // Entry 1 is "Face A": the chosen face and its user value.
  EXPECT_EQ(Result(1).substUser, 10);
  EXPECT_EQ(Result(0).substUser, 11);
  EXPECT_EQ(Result(0).kind, 4);
}

TEST_F(MatchReportTest, LongNamesAreCutInTheirColumn) {
  const PanoseNumber sans = {{2, 11, 6, 3, 3, 8, 4, 2, 2, 4}};
  uint32_t user = 0;
  FmmListAdd(ctx_, &wanted_, kFmmTagName, "An Extraordinarily Long Wanted Face Name", kFmmTagUser, &user,
             kFmmTagPanose, &sans, kFmmTagEnd);
  static std::string line;
  steps_.steps = {{28124, [](HWND dlg) {
                     char text[256] = {};
                     SendDlgItemMessageA(dlg, 28124, LB_GETTEXT, 0, LPARAM(text));
                     line = text;
                     Press(dlg, IDOK);
                   }}};
  steps_.next = 0;
  HeadlessSetIdleHook(::RunSteps, &steps_);
  int cancelled = -1;
  result_ = FmmMapFonts(ctx_, avail_, wanted_, nullptr, 1, 0, &cancelled);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_NE(result_, nullptr);
  // Sorted first; its name column ends in the ellipsis before the tab.
  size_t tab = line.find('\t');
  ASSERT_NE(tab, std::string::npos) << line;
  EXPECT_EQ(line.substr(0, 3), "An ");
  // The tab separates the columns, so the three characters before it are the end of the name
  // column.
  EXPECT_EQ(line.substr(tab - 3, 3), "...") << line;
}

TEST_F(MatchReportTest, NoAddsNoneButKeepsTheChanges) {
  FmmSubstFile* f = FmmContextFile(ctx_);
  int before = FmmSfSubstitutionCount(f);
  MapWithReport(IDNO);
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(FmmSfSubstitutionCount(f), before);
  EXPECT_STREQ(Result(1).name, "DejaVu Serif Regular");
  // Answering No leaves the substitution file alone, but this mapping still uses the choices:
  // "Face A" carries the new face and the user-changed flag, while "Face C", which the script
  // never touched, does not have the flag.
  EXPECT_NE(Result(1).flags & kFmmUserChanged, 0u);
  EXPECT_EQ(Result(2).flags & kFmmUserChanged, 0u);
}

}  // namespace

namespace {

void OpenAliases(HWND dlg) { Press(dlg, 28112); }
void Change(HWND dlg) { Press(dlg, 28104); }
void DoubleClick(HWND dlg) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(28101, LBN_DBLCLK), LPARAM(GetDlgItem(dlg, 28101)));
}
// Returns one list line, its two columns separated by a tab. The buffer is zeroed first, so the
// result is an empty string if nothing is written to it.
std::string Line(HWND dlg, int n) {
  char text[256] = {};
  SendDlgItemMessageA(dlg, 28101, LB_GETTEXT, WPARAM(n), LPARAM(text));
  return text;
}
std::string Text(HWND dlg, int id) {
  char text[128] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}
// Selects the line whose text starts with `prefix`.
void SelectLine(HWND dlg, const char* prefix) {
  // rfind with position 0 tests for a prefix. A prefix ending in a tab, such as "Helvetica\t",
  // matches the whole first column and so skips a longer name like "Helvetica Neue". With several
  // matches the last one stays selected; with none the selection is left as it was.
  for (int i = 0, n = LineCount(dlg); i < n; ++i)
    if (Line(dlg, i).rfind(prefix, 0) == 0) SendDlgItemMessageA(dlg, 28101, LB_SETCURSEL, WPARAM(i), 0);
}

// The alias editor lists the second name, then the first, sorted by the
// first name; Alt with OK in its add dialog closes the family as OK.
TEST_F(MatchEditorTest, AliasEditorListsAndAltOkAddsThroughTheFamily) {
  static std::vector<std::string> lines;
  lines.clear();
  EXPECT_EQ(RunSteps({{28111, OpenAliases},
                      {28101,
                       [](HWND dlg) {
                         for (int i = 0; i < LineCount(dlg); ++i) lines.push_back(Line(dlg, i));
                         Add(dlg);
                       }},
                      {28148,
                       [](HWND dlg) {
                         // The focus is in the face combo (its edit field).
                         HWND combo = GetDlgItem(dlg, 28147), focus = GetFocus();
                         EXPECT_TRUE(focus == combo || IsChild(combo, focus));
                         // The surrounding blanks must be gone from the stored alias, which is
                         // compared with "Sans Book" below.
                         SetDlgItemTextA(dlg, 28148, "  Sans Book ");
                         SetDlgItemTextA(dlg, 28147, "DejaVu Sans Regular");
                         HeadlessKeyDown(VK_MENU);
                         Press(dlg, IDOK);
                       }}}),
            1);
  HeadlessKeyUp(VK_MENU);
  GetAsyncKeyState(VK_MENU);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Courier\tCourier 10 Pitch");
  EXPECT_EQ(lines[2], "Times\tTimes Roman");
  FmmSubstFile* f = FmmContextFile(ctx_);
  ASSERT_EQ(FmmSfAliasCount(f), 4);
  // The new alias is the last element, index 3, although "Sans Book" would sort before "Times
  // Roman": the editor sorts its display, not the stored list.
  EXPECT_STREQ(FmmSfAlias(f, 3)->first, "Sans Book");
  EXPECT_STREQ(FmmSfAlias(f, 3)->second, "DejaVu Sans Regular");
  EXPECT_EQ(f->settingsChanged, 1u);
}

// Button 28104 and a double click both open the change dialog on the
// selected line, filled with its names; OK replaces the element in place
// and the editor reselects the line.
TEST_F(MatchEditorTest, ChangeDialogsOpenFromButtonAndDoubleClick) {
  struct Case {
    bool aliases;
    void (*open)(HWND);
  } cases[] = {{false, Change}, {false, DoubleClick}, {true, Change}, {true, DoubleClick}};
  for (const Case& c : cases) {
    // The step lambdas cannot capture, so the current case and the observed texts live in statics,
    // which are reset at the top of each round to keep one case from passing on another's values.
    static Case now;
    static std::string shownFirst, shownSecond, lineAfter;
    static int selAfter;
    now = c;
    shownFirst = shownSecond = lineAfter = "";
    selAfter = -1;
    FmmSubstFile* f = FmmContextFile(ctx_);
    int count = c.aliases ? FmmSfAliasCount(f) : FmmSfSubstitutionCount(f);
    RunSteps({{28111, c.aliases ? OpenAliases : OpenSubsts},
              {28101,
               [](HWND dlg) {
                 SelectLine(dlg, "Helvetica\t");
                 now.open(dlg);
               }},
              {now.aliases ? 28148 : 28099,
               [](HWND dlg) {
                 if (now.aliases) {
                   shownFirst = Text(dlg, 28148);
                   shownSecond = Text(dlg, 28147);
                   SetDlgItemTextA(dlg, 28148, "Helvetica Light");
                 } else {
                   shownFirst = Text(dlg, 28099);
                   shownSecond = Text(dlg, 28100);
                   SetDlgItemTextA(dlg, 28100, "DejaVu Sans Bold");
                   // The text was set by the program, so the script reports the edit itself for
                   // the dialog to take the typed name as the new choice.
                   SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(28100, CBN_EDITCHANGE), LPARAM(GetDlgItem(dlg, 28100)));
                 }
                 Press(dlg, IDOK);
               }},
              {28101,
               [](HWND dlg) {
                 selAfter = int(SendDlgItemMessageA(dlg, 28101, LB_GETCURSEL, 0, 0));
                 lineAfter = Line(dlg, selAfter);
                 Press(dlg, IDOK);
               }},
              {28111, [](HWND dlg) { Press(dlg, IDCANCEL); }}});
    SCOPED_TRACE(std::string(c.aliases ? "aliases " : "substitutions ") + (c.open == Change ? "button" : "double click"));
    // The editor was closed with OK and the preferences dialog with Cancel, yet the change is
    // still there: a change accepted in the editor outlives a Cancel in its parent.
    if (c.aliases) {
      EXPECT_EQ(shownFirst, "Helvetica Neue");
      EXPECT_EQ(shownSecond, "Helvetica");
      EXPECT_EQ(lineAfter, "Helvetica\tHelvetica Light");
      EXPECT_STREQ(FmmSfAlias(f, 1)->first, "Helvetica Light");
      EXPECT_EQ(FmmSfAliasCount(f), count);
      FmmAlias back{};
      std::strcpy(back.first, "Helvetica Neue");
      std::strcpy(back.second, "Helvetica");
      // Puts the original names back, because the cases share one context and the next one expects
      // to find "Helvetica Neue" again. The substitution branch does the same with its element.
      ASSERT_EQ(FmmSfReplaceAlias(f, 1, &back, FmmContextDetail(ctx_)), 1);
    } else {
      EXPECT_EQ(shownFirst, "Helvetica");
      EXPECT_EQ(shownSecond, "Nimbus Sans Regular");
      EXPECT_EQ(lineAfter, "Helvetica\tDejaVu Sans Bold");
      const FmmSubstitution* s = FmmSfFindSubstitution(f, "Helvetica", nullptr);
      ASSERT_NE(s, nullptr);
      EXPECT_STREQ(s->target, "DejaVu Sans Bold");
      EXPECT_EQ(s->kind, 2);
      EXPECT_EQ(FmmSfSubstitutionCount(f), count);
      FmmSubstitution back{};
      std::strcpy(back.source, "Helvetica");
      std::strcpy(back.target, "Nimbus Sans Regular");
      back.kind = 2;
      ASSERT_GE(FmmSfReplaceSubstitution(f, 0, &back, FmmContextDetail(ctx_)), 0);
    }
    EXPECT_GE(selAfter, 0);
  }
}

// The change dialog of a default-face substitution shows the default
// face's display name; choosing the system face sets kind 1 and the
// editor then shows the system face's display name.
TEST_F(MatchEditorTest, ChangeSubstitutionKindFollowsTheChoice) {
  FmmSubstFile* f = FmmContextFile(ctx_);
  FmmSubstitution e{};
  std::strcpy(e.source, "Aardvark Grotesk");
  // Kind 0 stands for the default face and needs no target name, so target stays empty.
  e.kind = 0;
  ASSERT_GE(FmmSfAddSubstitution(f, &e, FmmContextDetail(ctx_)), 0);
  static std::string shown, lineAfter;
  RunSteps({{28111, OpenSubsts},
            {28101,
             [](HWND dlg) {
               SelectLine(dlg, "Aardvark");
               Change(dlg);
             }},
            {28099,
             [](HWND dlg) {
               shown = Text(dlg, 28100);
               HWND combo = GetDlgItem(dlg, 28100);
               // Entry 1 of the combo is the system face. The selection message does not notify
               // the dialog, so CBN_SELCHANGE follows it.
               SendMessageA(combo, CB_SETCURSEL, 1, 0);
               SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(28100, CBN_SELCHANGE), LPARAM(combo));
               Press(dlg, IDOK);
             }},
            {28101,
             [](HWND dlg) {
               lineAfter = Line(dlg, 0);
               Press(dlg, IDOK);
             }},
            {28111, [](HWND dlg) { Press(dlg, IDOK); }}});
  EXPECT_EQ(shown, f->settings.defaultDisplay);
  const FmmSubstitution* s = FmmSfFindSubstitution(f, "Aardvark Grotesk", nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, 1);
  EXPECT_EQ(lineAfter, std::string("Aardvark Grotesk\t") + FmmSystemFaceDisplay());
}

// A change that would give a source another element has is refused with
// its message; the dialog stays open and the element keeps its names.
TEST_F(MatchEditorTest, RefusedChangeStaysOpen) {
  HeadlessClearMessageBoxes();
  static bool stillOpen;
  stillOpen = false;
  RunSteps({{28111, OpenSubsts},
            {28101,
             [](HWND dlg) {
               SelectLine(dlg, "Times\t");
               Change(dlg);
             }},
            {28099,
             [](HWND dlg) {
               // "Courier" already belongs to another substitution, so OK must be refused; the
               // next step finds the same dialog in front again and cancels it.
               SetDlgItemTextA(dlg, 28099, "Courier");
               Press(dlg, IDOK);
             }},
            {28099,
             [](HWND dlg) {
               stillOpen = true;
               Press(dlg, IDCANCEL);
             }},
            {28101, [](HWND dlg) { Press(dlg, IDOK); }},
            {28111, [](HWND dlg) { Press(dlg, IDOK); }}});
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "This face already has a substitution.");
  EXPECT_NE(FmmSfFindSubstitution(FmmContextFile(ctx_), "Times", nullptr), nullptr);
}

// Both columns of a list editor are cut to their width.
TEST_F(MatchEditorTest, EditorColumnsAreCut) {
  FmmSubstFile* f = FmmContextFile(ctx_);
  FmmSubstitution e{};
  std::strcpy(e.source, "AAA An Extraordinarily Long Source Face");
  std::strcpy(e.target, "An Extraordinarily Long Target Face Name");
  e.kind = 2;
  ASSERT_GE(FmmSfAddSubstitution(f, &e, FmmContextDetail(ctx_)), 0);
  static std::string line;
  RunSteps({{28111, OpenSubsts},
            {28101,
             [](HWND dlg) {
               line = Line(dlg, 0);
               Press(dlg, IDOK);
             }},
            {28111, [](HWND dlg) { Press(dlg, IDOK); }}});
  size_t tab = line.find('\t');
  ASSERT_NE(tab, std::string::npos) << line;
  EXPECT_EQ(line.substr(0, 4), "AAA ");
  EXPECT_EQ(line.substr(tab - 3, 3), "...") << line;
  EXPECT_EQ(line.substr(tab + 1, 3), "An ");
  // The second column has no tab after it, so its ellipsis is looked for at the end of the line.
  EXPECT_EQ(line.substr(line.size() - 3), "...") << line;
}

}  // namespace
