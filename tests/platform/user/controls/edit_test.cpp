#include <cstring>

#include "platform/base/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/thread.h"
#include "tests/platform/user/controls/controls_fixture.h"

namespace {

class EditTest : public ControlTest {
 protected:
  HWND Edit(DWORD style = ES_AUTOHSCROLL, const char* text = "") {
    HWND e = Make("Edit", WS_BORDER | style, 10, 10, 200, 24, text);
    SetFocus(e);
    Pump();
    return e;
  }
  std::pair<int, int> Sel(HWND e) {
    DWORD lo = 0, hi = 0;
    SendMessageA(e, EM_GETSEL, WPARAM(&lo), LPARAM(&hi));
    return {int(lo), int(hi)};
  }
  std::string ClipboardText() {
    if (!OpenClipboard(nullptr)) return "<busy>";
    std::string s = "<none>";
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      s = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
  }
};

TEST_F(EditTest, LimitKeepsTheTextAndBeeps) {
  HWND e = Edit();
  SendMessageA(e, EM_LIMITTEXT, 5, 0);
  HeadlessClearBeeps();
  Log().clear();
  Type("abcdefg");
  EXPECT_EQ(Text(e), "abcde");
  EXPECT_EQ(HeadlessBeeps().size(), 2u);
  std::vector<int> notes = Notes(e);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), EN_MAXTEXT), 2);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), EN_CHANGE), 5);
  // Replacing a selection inside the limit still works.
  SendMessageA(e, EM_SETSEL, 0, 2);
  Type("xy");
  EXPECT_EQ(Text(e), "xycde");
}

// Under a double-byte page a two-byte character is one character of the
// field: typed as its lead then its trail byte, stepped over whole by the
// arrows, Backspace and Delete, never cut by the limit, and a click on its
// right half puts the caret after it, never between its bytes.
TEST_F(EditTest, TwoByteCharactersAreWholeCharactersOfTheField) {
  ASSERT_TRUE(CodePageSelect(932));
  HWND e = Edit();
  for (const char* two : {"\x93\xFA", "\x96\x7B", "\x8C\xEA"})  // 日本語
    for (int i = 0; i < 2; ++i) SendMessageA(e, WM_CHAR, WPARAM(uint8_t(two[i])), 0);
  EXPECT_EQ(Text(e), "\x93\xFA\x96\x7B\x8C\xEA");
  SendMessageA(e, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(Sel(e), std::make_pair(4, 4));
  SendMessageA(e, WM_CHAR, '\b', 0);
  EXPECT_EQ(Text(e), "\x93\xFA\x8C\xEA");
  EXPECT_EQ(Sel(e), std::make_pair(2, 2));
  SendMessageA(e, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(e), "\x93\xFA");
  // A click three quarters across the first character.
  const LRESULT start = SendMessageA(e, EM_POSFROMCHAR, 0, 0), end = SendMessageA(e, EM_POSFROMCHAR, 2, 0);
  const int x = (GET_X_LPARAM(start) + 3 * GET_X_LPARAM(end)) / 4, y = GET_Y_LPARAM(start) + 2;
  ASSERT_GT(GET_X_LPARAM(end), GET_X_LPARAM(start));
  EXPECT_EQ(LOWORD(SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y))), 2);
  // A limit of three bytes takes one more letter, not half a character.
  SendMessageA(e, EM_LIMITTEXT, 3, 0);
  SendMessageA(e, WM_KEYDOWN, VK_END, 0);
  for (int i = 0; i < 2; ++i) SendMessageA(e, WM_CHAR, WPARAM(uint8_t("\x96\x7B"[i])), 0);
  EXPECT_EQ(Text(e), "\x93\xFA");
  SendMessageA(e, WM_CHAR, 'a', 0);
  EXPECT_EQ(Text(e), "\x93\xFA" "a");
  CodePageSelect(1252);
}

// Each case: the text, a selection to start from, the keys, and the text and
// selection expected after them.
struct KeyCase {
  const char* name;
  const char* text;
  int selStart, selEnd;
  std::vector<std::pair<UINT, std::vector<UINT>>> keys;
  const char* typed;
  const char* expectText;
  int expectStart, expectEnd;
};

TEST_F(EditTest, KeyboardSelectionAndEditing) {
  const std::vector<KeyCase> cases = {
      {"shift+home selects to the start", "hello world", 8, 8, {{VK_HOME, {VK_SHIFT}}}, "", "hello world", 0, 8},
      {"shift+end selects to the end", "hello world", 3, 3, {{VK_END, {VK_SHIFT}}}, "", "hello world", 3, 11},
      {"shift+left twice", "hello", 5, 5, {{VK_LEFT, {VK_SHIFT}}, {VK_LEFT, {VK_SHIFT}}}, "", "hello", 3, 5},
      {"ctrl+left goes to the word start", "one two three", 13, 13, {{VK_LEFT, {VK_CONTROL}}}, "", "one two three", 8, 8},
      {"ctrl+shift+right selects a word", "one two", 0, 0, {{VK_RIGHT, {VK_CONTROL, VK_SHIFT}}}, "", "one two", 0, 4},
      {"typing replaces the selection", "hello", 1, 4, {}, "EY", "hEYo", 3, 3},
      {"backspace", "hello", 5, 5, {{VK_BACK, {}}}, "", "hell", 4, 4},
      {"delete", "hello", 0, 0, {{VK_DELETE, {}}}, "", "ello", 0, 0},
      {"left collapses a selection", "hello", 1, 4, {{VK_LEFT, {}}}, "", "hello", 1, 1},
      {"ctrl+z undoes the typed run", "ab", 2, 2, {}, "cd\x1A", "ab", 2, 2},
      {"ctrl+z twice gives the change back", "ab", 2, 2, {}, "cd\x1A\x1A", "abcd", 4, 4},
      {"ctrl+z undoes a deletion", "hello", 0, 5, {{VK_DELETE, {}}}, "\x1A", "hello", 0, 5},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = Edit(ES_AUTOHSCROLL, c.text);
    SendMessageA(e, EM_SETSEL, WPARAM(c.selStart), LPARAM(c.selEnd));
    for (const auto& k : c.keys) Key(k.first, k.second);
    for (const char* p = c.typed; *p; ++p) {
      if (*p == '\x1A') {
        Key('Z', {VK_CONTROL});
      } else {
        char one[2] = {*p, 0};
        Type(one);
      }
    }
    EXPECT_EQ(Text(e), c.expectText);
    EXPECT_EQ(Sel(e), std::make_pair(c.expectStart, c.expectEnd));
    DestroyWindow(e);
  }
}

TEST_F(EditTest, CutAndPasteGoThroughTheClipboard) {
  HWND a = Edit(ES_AUTOHSCROLL, "cut me please");
  SendMessageA(a, EM_SETSEL, 4, 7);
  Key('X', {VK_CONTROL});
  EXPECT_EQ(Text(a), "cut please");
  EXPECT_EQ(ClipboardText(), "me ");
  EXPECT_EQ(GetClipboardOwner(), a);

  HWND b = Make("Edit", WS_BORDER | ES_AUTOHSCROLL, 10, 50, 200, 24, "[]", 8);
  SetFocus(b);
  SendMessageA(b, EM_SETSEL, 1, 1);
  Key('V', {VK_CONTROL});
  EXPECT_EQ(Text(b), "[me ]");
  // Shift+Ins pastes too, Ctrl+Ins copies, Shift+Del cuts.
  Key(VK_INSERT, {VK_SHIFT});
  EXPECT_EQ(Text(b), "[me me ]");
  SendMessageA(b, EM_SETSEL, 0, 1);
  Key(VK_INSERT, {VK_CONTROL});
  EXPECT_EQ(ClipboardText(), "[");
  Key(VK_DELETE, {VK_SHIFT});
  EXPECT_EQ(Text(b), "me me ]");
  // The messages do the same.
  SendMessageA(b, EM_SETSEL, 0, 2);
  SendMessageA(b, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(), "me");
  SendMessageA(b, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(b), " me ]");
  SendMessageA(b, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(b), "me me ]");
  // Ctrl+A takes the whole text, so a typed number replaces a field's value.
  SendMessageA(b, EM_SETSEL, 2, 2);
  Key('A', {VK_CONTROL});
  EXPECT_EQ(Sel(b), std::make_pair(0, 7));
  Key('4');
  EXPECT_EQ(Text(b), "4");
  // A password edit never gives its text away.
  HWND p = Make("Edit", ES_PASSWORD | ES_AUTOHSCROLL, 10, 90, 100, 24, "secret", 9);
  SendMessageA(p, EM_SETSEL, 0, -1);
  SendMessageA(p, WM_COPY, 0, 0);
  EXPECT_EQ(ClipboardText(), "me");
  EXPECT_EQ(SendMessageA(p, EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(EditTest, StylesFilterWhatIsTyped) {
  struct Case {
    DWORD style;
    const char* typed;
    const char* expect;
  } cases[] = {
      {ES_UPPERCASE, "Mixed Case", "MIXED CASE"},
      {ES_LOWERCASE, "Mixed Case", "mixed case"},
      {ES_NUMBER, "a1b2", "12"},
      {ES_READONLY, "abc", "start"},
  };
  for (const Case& c : cases) {
    HWND e = Edit(ES_AUTOHSCROLL | c.style, c.style == ES_READONLY ? "start" : "");
    Type(c.typed);
    EXPECT_EQ(Text(e), c.expect) << c.typed;
    DestroyWindow(e);
  }
}

TEST_F(EditTest, MultiLineLinesAndWrapping) {
  HWND e = Make("Edit", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL, 10, 10, 160, 100, "");
  SetFocus(e);
  Type("first\rsecond");
  EXPECT_EQ(Text(e), "first\r\nsecond");
  EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 7, 0), 6);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 3, 0), 0);
  EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 9, 0), 1);
  char line[16];
  *reinterpret_cast<WORD*>(line) = sizeof line;
  ASSERT_EQ(SendMessageA(e, EM_GETLINE, 1, LPARAM(line)), 6);
  EXPECT_EQ(std::string(line, 6), "second");
  // Up moves to the line above, Home to its start.
  Key(VK_UP);
  Key(VK_HOME, {VK_SHIFT});
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0) & 0xFFFF, 0);
  // A long paragraph wraps at spaces in a control without horizontal
  // scrolling.
  SetWindowTextA(e, "word word word word word word word word word word word word");
  LRESULT lines = SendMessageA(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 1);
  for (int i = 1; i < lines; ++i) {
    LRESULT start = SendMessageA(e, EM_LINEINDEX, WPARAM(i), 0);
    EXPECT_EQ(start % 5, 0) << "line " << i << " starts inside a word";
  }
  EXPECT_EQ(SendMessageA(e, WM_GETDLGCODE, 0, 0),
            DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
  // A paragraph of 30,000 characters wraps into many lines, none longer
  // than the control is wide.
  std::string big;
  while (big.size() < 30000) big += "abcdef ";
  SetWindowTextA(e, big.c_str());
  lines = SendMessageA(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 500);
  EXPECT_LE(SendMessageA(e, EM_LINELENGTH, WPARAM(SendMessageA(e, EM_LINEINDEX, 100, 0)), 0), 40);
}

TEST_F(EditTest, MessagesAndNotifications) {
  HWND e = Edit(ES_AUTOHSCROLL, "abc");
  EXPECT_EQ(SendMessageA(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_FALSE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  Log().clear();
  SendMessageA(e, EM_SETSEL, 1, 2);
  SendMessageA(e, EM_REPLACESEL, TRUE, LPARAM("XYZ"));
  EXPECT_EQ(Text(e), "aXYZc");
  EXPECT_EQ(Notes(e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
  SendMessageA(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "abc");
  SendMessageA(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
  // EM_SETSEL with -1 as the end selects to the end; a start of -1 only
  // takes the selection away.
  SendMessageA(e, EM_SETSEL, 1, -1);
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(1, 3));
  SendMessageA(e, EM_SETSEL, WPARAM(-1), 0);
  EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(3, 3));
  // Focus notifications.
  Log().clear();
  SetFocus(parent);
  SetFocus(e);
  EXPECT_EQ(Notes(e), (std::vector<int>{EN_KILLFOCUS, EN_SETFOCUS}));
  SendMessageA(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongA(e, GWL_STYLE) & ES_READONLY);
}

TEST_F(EditTest, MouseSelection) {
  HWND e = Edit(ES_AUTOHSCROLL, "alpha beta gamma");
  // A drag from the far left to the far right selects everything.
  POINT a = At(e, 0, 10), b = At(e, 199, 10);
  HeadlessMouseDown(a.x, a.y);
  HeadlessMouseMove((a.x + b.x) / 2, a.y);
  HeadlessMouseMove(b.x, b.y);
  HeadlessMouseUp(b.x, b.y);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(0, 16));
  // A double click selects the word under the pointer.
  LRESULT pos = SendMessageA(e, EM_POSFROMCHAR, 8, 0);
  POINT w = At(e, short(LOWORD(pos)), short(HIWORD(pos)) + 4);
  HeadlessClick(w.x, w.y);
  HeadlessClick(w.x, w.y);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(6, 10));
}

TEST_F(EditTest, DrawsSelectionAndCaret) {
  HWND e = Edit(ES_AUTOHSCROLL, "wide selection");
  SendMessageA(e, EM_SETSEL, 0, -1);
  Pump();
  // The field is the window colour; the selection the highlight colour.
  RECT r;
  GetClientRect(e, &r);
  LRESULT end = SendMessageA(e, EM_POSFROMCHAR, 13, 0);
  int selEnd = short(LOWORD(end));
  // The top row of the line holds no glyph pixels.
  int mid = short(HIWORD(end));
  EXPECT_EQ(ClientPixel(e, selEnd / 2, mid), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(ClientPixel(e, r.right - 3, mid), GetSysColor(COLOR_WINDOW));
  // Without the focus the selection is hidden.
  SetFocus(parent);
  Pump();
  EXPECT_NE(ClientPixel(e, selEnd / 2, mid), GetSysColor(COLOR_HIGHLIGHT));
  // The caret inverts its pixels and blinks by the clock.
  SetFocus(e);
  SendMessageA(e, EM_SETSEL, 0, 0);
  Pump();
  POINT caret;
  ASSERT_TRUE(GetCaretPos(&caret));
  COLORREF on = ClientPixel(e, caret.x, caret.y + 2);
  EXPECT_EQ(on, GetSysColor(COLOR_WINDOW) ^ 0xFFFFFF);
  Sleep(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(ClientPixel(e, caret.x, caret.y + 2), GetSysColor(COLOR_WINDOW));
  Sleep(GetCaretBlinkTime());
  Pump();
  EXPECT_EQ(ClientPixel(e, caret.x, caret.y + 2), on);
  // Painting the control hides and shows the caret without leaving a trace.
  InvalidateRect(e, nullptr, TRUE);
  UpdateWindow(e);
  EXPECT_EQ(ClientPixel(e, caret.x, caret.y + 2), on);
  DestroyCaret();
  EXPECT_EQ(ClientPixel(e, caret.x, caret.y + 2), GetSysColor(COLOR_WINDOW));
}

}  // namespace

namespace {

// The parent's colour for its edits.
LRESULT CALLBACK ColourParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  if (message == WM_CTLCOLOREDIT) {
    SetTextColor(HDC(wParam), RGB(0, 0, 255));
    return LRESULT(yellow);
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(EditTest, ParentColoursTheField) {
  SetWindowLongPtrA(parent, GWLP_WNDPROC, LONG_PTR(ColourParent));
  HWND e = Edit(ES_AUTOHSCROLL, "");
  Pump();
  EXPECT_EQ(ClientPixel(e, 150, 3), RGB(255, 255, 0));
  // Read-only fields ask WM_CTLCOLORSTATIC instead, whose default is the
  // dialog face.
  SendMessageA(e, EM_SETREADONLY, TRUE, 0);
  Pump();
  EXPECT_EQ(ClientPixel(e, 150, 3), GetSysColor(COLOR_BTNFACE));
}

TEST_F(EditTest, AlignmentPlacesTheText) {
  struct Case {
    DWORD style;
  } cases[] = {{ES_LEFT}, {ES_RIGHT}, {ES_CENTER}};
  for (const Case& c : cases) {
    HWND e = Make("Edit", ES_MULTILINE | c.style, 10, 10, 200, 40, "abc");
    RECT r;
    GetClientRect(e, &r);
    int start = short(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 0, 0)));
    int end = short(LOWORD(SendMessageA(e, EM_POSFROMCHAR, 3, 0)));
    int width = end - start;
    ASSERT_GT(width, 0);
    if (c.style == ES_LEFT) {
      EXPECT_EQ(start, 1);
    } else if (c.style == ES_RIGHT) {
      EXPECT_EQ(end, r.right - 1);
    } else {
      EXPECT_NEAR(start + width / 2, r.right / 2, 1);
    }
    DestroyWindow(e);
  }
}

TEST_F(EditTest, MultiLineScrollsToTheCaretAndByItsBar) {
  HWND e = Make("Edit", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 10, 10, 160, 60, "");
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line\r\n";
  text += "last";
  SetWindowTextA(e, text.c_str());
  SetFocus(e);
  Key(VK_END, {VK_CONTROL});
  LRESULT first = SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 15);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), first);
  Key(VK_HOME, {VK_CONTROL});
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // A press on the bar's down arrow scrolls a line and tells the parent.
  Log().clear();
  RECT w;
  GetWindowRect(e, &w);
  HeadlessClick(w.right - 8, w.bottom - 8);
  Pump();
  EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
  EXPECT_EQ(Notes(e), std::vector<int>{EN_VSCROLL});
  // EM_SCROLL answers the lines it moved.
  LRESULT scrolled = SendMessageA(e, EM_SCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(HIWORD(scrolled), TRUE);
  EXPECT_EQ(LOWORD(scrolled), SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0) - 1);
  EXPECT_GT(LOWORD(scrolled), 0);
}

TEST_F(EditTest, CaretShowAndHideCount) {
  HWND w = Make("Edit", 0, 10, 10, 100, 20, "");
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
  POINT p;
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 0);
  SetCaretPos(20, 4);
  Pump();
  COLORREF field = ClientPixel(w, 20, 5);
  // Hidden at first; one ShowCaret shows it.
  ShowCaret(w);
  EXPECT_EQ(ClientPixel(w, 20, 5), field ^ 0xFFFFFF);
  EXPECT_EQ(ClientPixel(w, 22, 5), ClientPixel(w, 23, 5));  // two pixels wide
  // Two hides need two shows.
  HideCaret(w);
  HideCaret(w);
  ShowCaret(w);
  EXPECT_EQ(ClientPixel(w, 20, 5), field);
  ShowCaret(w);
  EXPECT_EQ(ClientPixel(w, 20, 5), field ^ 0xFFFFFF);
  // Moving it moves the inverted pixels.
  SetCaretPos(40, 4);
  EXPECT_EQ(ClientPixel(w, 20, 5), field);
  EXPECT_EQ(ClientPixel(w, 40, 5), field ^ 0xFFFFFF);
  // Outside the client area nothing is drawn, not even on the parent.
  RECT pr;
  GetWindowRect(w, &pr);
  COLORREF below = PixelAt(parent, pr.left - 100 + 40, pr.bottom - 100 + 4);
  SetCaretPos(40, 22);
  EXPECT_EQ(PixelAt(parent, pr.left - 100 + 40, pr.bottom - 100 + 4), below);
  SetCaretPos(40, 4);
  // Another window cannot hide it.
  EXPECT_FALSE(HideCaret(parent));
  EXPECT_TRUE(SetCaretBlinkTime(300));
  EXPECT_EQ(GetCaretBlinkTime(), 300u);
  DestroyCaret();
  EXPECT_EQ(ClientPixel(w, 40, 5), field);
  EXPECT_FALSE(GetCaretPos(&p));
}

}  // namespace
