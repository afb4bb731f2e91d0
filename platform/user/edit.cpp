// The "Edit" control: single-line and multi-line text with a selection, the
// caret, one level of undo and the clipboard.
//
// The text is kept whole; a multi-line control breaks it into lines at
// "\r\n" (or a lone "\n") and, without ES_AUTOHSCROLL and WS_HSCROLL, wraps
// lines at the last space that fits (inside a word when none does).  The
// selection is an anchor and the caret end; EM_GETSEL gives them ordered.
// Typing a run of characters is one undo step; undo swaps the text with the
// one kept, so undoing twice gives the change back.  Changes made by the
// user or by EM_REPLACESEL / WM_SETTEXT send EN_UPDATE, redraw, then
// EN_CHANGE.  Typing beyond the limit (EM_LIMITTEXT, 30000 at first) keeps
// what fits, sends EN_MAXTEXT and beeps.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/lstr.h"
#include "platform/user/ctlprivate.h"
#include "platform/user/wndfamily.h"

namespace {

// Asked of the parent dialog when Enter is pressed: a reply whose high word is DC_HASDEFID_
// carries the default button's id in its low word.
#define DM_GETDEFID_ (WM_USER + 0)
#define DC_HASDEFID_ 0x534B

// One displayed line, as byte offsets into Edit::text. After a wrapped line the next one starts at
// start + length; after a real line break it starts one or two bytes later.
struct Line {
  int start;
  int length;  // without the line break
};

// The state of one control, made at WM_NCCREATE, kept in the window's extra bytes and deleted at
// WM_NCDESTROY. Positions are byte offsets into text, so lines must be rebuilt with Layout after a
// change of the text, the font, the margins or the window's size.
struct Edit {
  HWND hwnd = nullptr;
  std::string text;
  // The end of the selection that stays put while the caret end moves; it may lie after the caret,
  // and equals it when nothing is selected.
  int anchor = 0;
  int caret = 0;
  // In bytes. Only Replace enforces it: the creation text and WM_SETTEXT may go beyond it.
  size_t limit = 30000;
  bool modified = false;
  char passwordChar = '*';
  HFONT font = nullptr;
  int lineHeight = 16;
  int aveWidth = 7;
  HDC measure = nullptr;  // a memory context with the font, for widths
  // Holds at least one line once Layout has run, even for an empty text; the code below indexes it
  // without testing for none.
  std::vector<Line> lines;
  int firstLine = 0;  // multi-line: the top line shown
  int xOffset = 0;    // pixels scrolled to the left
  int leftMargin = 1;
  int rightMargin = 1;
  // Undo: the text and selection before the last change.
  bool canUndo = false;
  std::string undoText;
  int undoAnchor = 0;
  int undoCaret = 0;
  bool typingRun = false;  // the last change was typed and the caret has not moved since
  bool focused = false;
  bool selecting = false;  // the mouse button is down
  BYTE lead = 0;           // a lead byte typed, waiting for its trail byte
};

// Styles are read from the window each time rather than cached, so a change made by EM_SETREADONLY
// or EM_SETPASSWORDCHAR counts from the next call.
DWORD Style(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)); }
bool Multi(const Edit* e) { return (Style(e->hwnd) & ES_MULTILINE) != 0; }
bool Password(const Edit* e) { return !Multi(e) && (Style(e->hwnd) & ES_PASSWORD); }
bool ReadOnly(const Edit* e) { return (Style(e->hwnd) & ES_READONLY) != 0; }
int SelMin(const Edit* e) { return std::min(e->anchor, e->caret); }
int SelMax(const Edit* e) { return std::max(e->anchor, e->caret); }

// Cumulative widths of the characters of s (n + 1 values from 0).
std::vector<int> Extents(Edit* e, const char* s, int n, char shown) {
  // out[i] is the width of the first i bytes, so the x of a boundary is a plain lookup and back()
  // is the whole width. With the fallback width of 7, three characters give 0, 7, 14, 21.
  std::vector<int> out(size_t(n) + 1, 0);
  if (n == 0) return out;
  std::string masked;
  if (shown) {
    masked.assign(size_t(n), shown);
    s = masked.data();
  }
  std::vector<INT> dx(size_t(n), 0);
  SIZE size;
  // With no pointer for the count that fits, the extent limit of -1 is not used and all n widths
  // are filled in.
  if (e->measure && GetTextExtentExPointA(e->measure, s, n, -1, nullptr, dx.data(), &size)) {
    for (int i = 0; i < n; ++i) out[size_t(i) + 1] = dx[size_t(i)];
  } else {
    for (int i = 0; i < n; ++i) out[size_t(i) + 1] = (i + 1) * e->aveWidth;
  }
  return out;
}

char Shown(const Edit* e) { return Password(e) ? e->passwordChar : 0; }

// The area the text is laid out in, in client coordinates. A single line is centred vertically: a
// client height of 24 with lines of 16 gives top 4 and bottom 20.
RECT FormatRect(const Edit* e) {
  RECT c;
  GetClientRect(e->hwnd, &c);
  RECT r{c.left + e->leftMargin, c.top, c.right - e->rightMargin, c.bottom};
  if (!Multi(e)) {
    int h = c.bottom - c.top;
    r.top = std::max(0, (h - e->lineHeight) / 2);
    r.bottom = r.top + e->lineHeight;
  }
  // Margins wider than the window give an empty rectangle, not a negative width.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Counts whole lines only (a height of 40 with lines of 16 gives 2), and at least one, so that
// paging always moves.
int VisibleLines(const Edit* e) {
  RECT r = FormatRect(e);
  return std::max(1, (r.bottom - r.top) / std::max(1, e->lineHeight));
}

bool Wraps(const Edit* e) {
  DWORD s = Style(e->hwnd);
  return (s & ES_MULTILINE) && !(s & ES_AUTOHSCROLL) && !(s & WS_HSCROLL);
}

// Rebuilds the line table from the text. It leaves firstLine alone, so a caller that may have
// shortened the text has to clamp it afterwards.
void Layout(Edit* e) {
  e->lines.clear();
  if (!Multi(e)) {
    // A single line is one entry whatever the text holds, line breaks included.
    e->lines.push_back({0, int(e->text.size())});
    return;
  }
  RECT fr = FormatRect(e);
  int width = fr.right - fr.left;
  const std::string& t = e->text;
  int n = int(t.size());
  int start = 0;
  for (;;) {
    int end = start;
    // A '\r' without a '\n' after it does not end a paragraph; it stays in the line as an ordinary
    // character.
    while (end < n && t[size_t(end)] != '\n' && !(t[size_t(end)] == '\r' && end + 1 < n && t[size_t(end) + 1] == '\n'))
      ++end;
    // [start, end) is one paragraph; wrap it.
    int p = start;
    if (Wraps(e) && width > 0) {
      while (p < end) {
        // A line never holds more characters than it has pixels (and a
        // little more), so long paragraphs are measured a line at a time.
        int probe = std::min(end - p, std::max(64, width + 8));
        std::vector<int> ext = Extents(e, t.data() + p, probe, 0);
        // The number of leading bytes whose total width is within the line.
        int fit = 0;
        while (fit < probe && ext[size_t(fit) + 1] <= width) ++fit;
        // The rest of the paragraph fits; it is added below the loop as the paragraph's last line.
        if (fit >= end - p) break;
        // Goes back to just after the last space, which stays on the upper line. With "hello
        // world" at 7 pixels a character and a width of 60, 8 bytes fit and the cut moves back to
        // 6, giving "hello " and "world".
        int cut = fit;
        while (cut > 0 && t[size_t(p + cut - 1)] != ' ') --cut;
        if (cut == 0) {
          // No blank: the line ends after the last whole character that fits
          // (a two-byte character is never cut), at least one character.
          const char* line = t.c_str() + p;
          int whole = 0;
          while (whole < end - p) {
            const int next = int(CharNextA(line + whole) - line);
            // The first character is accepted even when it is wider than the line, since a line
            // that took nothing would never advance.
            if (next <= whole || (next > fit && whole > 0)) break;
            whole = next;
          }
          // CharNextA does not move past a NUL, so whole can still be 0 here; the minimum of 1
          // keeps the loop going.
          cut = std::max(1, std::min(whole, end - p));
        }
        e->lines.push_back({p, cut});
        p += cut;
      }
    }
    // Also adds the line of an empty paragraph: "a\r\n\r\nb" gives {0,1}, {3,0} and {5,1}. A text
    // ending in a line break gets an empty last line, where the caret can stand.
    e->lines.push_back({p, end - p});
    if (end >= n) break;
    start = end + (t[size_t(end)] == '\r' ? 2 : 1);
    if (start > n) break;
  }
}

// The last line starting at or before the index. An index at a wrap point therefore belongs to the
// lower line, and one inside a line break to the line before the break.
int LineOf(const Edit* e, int index) {
  int line = 0;
  for (size_t i = 0; i < e->lines.size(); ++i)
    if (e->lines[i].start <= index) line = int(i);
  return line;
}

int LineWidth(Edit* e, int line) {
  const Line& l = e->lines[size_t(line)];
  return Extents(e, e->text.data() + l.start, l.length, Shown(e)).back();
}

// Where a line starts horizontally in client coordinates, before scrolling.
int LineX(Edit* e, int line) {
  RECT fr = FormatRect(e);
  DWORD s = Style(e->hwnd);
  int room = fr.right - fr.left;
  // Measuring costs a call for the whole line, so it is done only when the alignment depends on
  // it.
  int width = (s & (ES_CENTER | ES_RIGHT)) ? LineWidth(e, line) : 0;
  // Only a line narrower than the room is shifted: 40 pixels centred in 100 start 30 in. A wider
  // one starts at the left margin, because the scroll offset is never negative and could not bring
  // back text lying left of it.
  if (width < room) {
    if (s & ES_CENTER) return fr.left + (room - width) / 2;
    if (s & ES_RIGHT) return fr.left + room - width;
  }
  return fr.left;
}

// Converts a byte offset to the top left of its character in client coordinates. Nothing is
// clipped: a position scrolled out of view gives coordinates outside the window, which the
// vertical caret keys rely on.
POINT PosFromChar(Edit* e, int index) {
  index = std::clamp(index, 0, int(e->text.size()));
  int line = LineOf(e, index);
  const Line& l = e->lines[size_t(line)];
  // An index inside a line break is placed at the end of the line's text.
  int in = std::clamp(index - l.start, 0, l.length);
  std::vector<int> ext = Extents(e, e->text.data() + l.start, l.length, Shown(e));
  RECT fr = FormatRect(e);
  return POINT{LineX(e, line) + ext[size_t(in)] - e->xOffset, fr.top + (line - e->firstLine) * e->lineHeight};
}

// The inverse of PosFromChar for a point that may lie outside the text: the line is clamped to the
// table, and an x beyond either end gives the line's start or end.
int CharFromPos(Edit* e, POINT pt) {
  RECT fr = FormatRect(e);
  int line = Multi(e) ? e->firstLine + (pt.y - fr.top) / std::max(1, e->lineHeight) : 0;
  // Division rounds toward zero, so a point just above the text would count as the first line.
  // Taking the line above instead lets a drag past the top edge scroll upward, as MoveCaret then
  // brings that line into view.
  if (pt.y < fr.top && Multi(e)) line = e->firstLine - 1;
  line = std::clamp(line, 0, int(e->lines.size()) - 1);
  const Line& l = e->lines[size_t(line)];
  std::vector<int> ext = Extents(e, e->text.data() + l.start, l.length, Shown(e));
  int x = pt.x + e->xOffset - LineX(e, line);
  // The boundary nearest the point: left of a character's middle is before
  // it.  A two-byte character is one (its trail byte takes no width), so no
  // boundary falls between its bytes.
  const char* t = e->text.c_str() + l.start;
  for (int i = 0; i < l.length;) {
    const int next = std::min(l.length, int(CharNextA(t + i) - t));
    // Both sides are doubled to avoid halving a pixel. With widths 0, 7, 14, x = 3 gives 6 < 7 and
    // the boundary before the first character; x = 4 fails that, then 8 < 21 gives the one after
    // it.
    if (x * 2 < ext[size_t(i)] + ext[size_t(next)]) return l.start + i;
    // CharNextA stays in place at a NUL, so a step of one byte is forced to end the loop.
    i = next > i ? next : i + 1;
  }
  return l.start + l.length;
}

void UpdateScrollBars(Edit* e) {
  DWORD s = Style(e->hwnd);
  if (s & WS_VSCROLL) {
    // The range counts lines from 0, the page is what the window shows. SIF_DISABLENOSCROLL greys
    // a bar that has nothing to scroll instead of hiding it, which would change the client width
    // and so the wrapping.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                  int(e->lines.size()) - 1, UINT(VisibleLines(e)), e->firstLine, 0};
    SetScrollInfo(e->hwnd, SB_VERT, &si, TRUE);
  }
  if (s & WS_HSCROLL) {
    int widest = 0;
    // Measures every line, so with WS_HSCROLL each call costs time in proportion to the whole
    // text.
    for (int i = 0; i < int(e->lines.size()); ++i) widest = std::max(widest, LineWidth(e, i));
    RECT fr = FormatRect(e);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, widest,
                  UINT(std::max(1, int(fr.right - fr.left))), e->xOffset, 0};
    SetScrollInfo(e->hwnd, SB_HORZ, &si, TRUE);
  }
}

void PlaceCaret(Edit* e) {
  // The system caret is shared by the windows of a thread; without the focus it may belong to
  // another window, and moving it would disturb that one.
  if (!e->focused) return;
  POINT p = PosFromChar(e, e->caret);
  SetCaretPos(p.x, p.y);
}

void Redraw(Edit* e) {
  // No erase is asked for, since Paint fills the whole background itself.
  InvalidateRect(e->hwnd, nullptr, FALSE);
  PlaceCaret(e);
}

// Scrolls so that the caret shows; true when the view moved.
bool ScrollToCaret(Edit* e) {
  bool moved = false;
  int line = LineOf(e, e->caret);
  if (Multi(e)) {
    int visible = VisibleLines(e);
    int first = e->firstLine;
    if (line < first) first = line;
    if (line >= first + visible) first = line - visible + 1;
    if (first != e->firstLine) {
      e->firstLine = first;
      moved = true;
    }
  }
  DWORD s = Style(e->hwnd);
  // Wrapped lines already fit the width, and a single line without ES_AUTOHSCROLL does not scroll
  // sideways by itself.
  if (!Wraps(e) && (s & ES_AUTOHSCROLL || Multi(e))) {
    RECT fr = FormatRect(e);
    int room = fr.right - fr.left;
    const Line& l = e->lines[size_t(line)];
    // The caret's x from the left margin as if nothing were scrolled, so it compares directly with
    // xOffset.
    int x = LineX(e, line) - fr.left + Extents(e, e->text.data() + l.start, e->caret - l.start, Shown(e)).back();
    int offset = e->xOffset;
    if (x < offset) offset = std::max(0, x - room / 4);
    // Goes a quarter of the width further than needed, so that typing at the edge does not scroll
    // at each character. With a room of 100, offset 0 and x = 120, the offset becomes 46 and the
    // caret shows at 74.
    if (x > offset + room - 1) offset = x - room + 1 + room / 4;
    if (offset != e->xOffset) {
      e->xOffset = std::max(0, offset);
      moved = true;
    }
  }
  if (moved) {
    UpdateScrollBars(e);
    Redraw(e);
  }
  return moved;
}

// Sets both ends, clamped to the text and in the order given, so the caret may be the lower one.
// It does not scroll; callers that want the caret in view call ScrollToCaret.
void SetSel(Edit* e, int anchor, int caret) {
  int n = int(e->text.size());
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  if (anchor == e->anchor && caret == e->caret) return;
  e->anchor = anchor;
  e->caret = caret;
  // A moved caret ends the typing run, so the next character typed starts a new undo step.
  e->typingRun = false;
  Redraw(e);
}

void Changed(Edit* e) {
  // The parent may destroy the control while handling EN_UPDATE, which deletes the Edit. From then
  // on only this copy of the handle is used, and only after IsWindow has confirmed it.
  HWND hwnd = e->hwnd;
  ControlNotify(hwnd, EN_UPDATE);
  if (!IsWindow(hwnd)) return;
  UpdateWindow(hwnd);
  ControlNotify(hwnd, EN_CHANGE);
}

// Applies the case styles byte by byte, so the length does not change. With both styles set the
// text ends up in lower case.
std::string Filter(const Edit* e, std::string s) {
  DWORD style = Style(e->hwnd);
  if (style & ES_UPPERCASE)
    for (char& c : s) c = char(std::toupper((unsigned char)c));
  if (style & ES_LOWERCASE)
    for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

// Takes a whole copy of the text and selection, so it has to run before the change it is meant to
// undo.
void KeepUndo(Edit* e) {
  e->undoText = e->text;
  e->undoAnchor = e->anchor;
  e->undoCaret = e->caret;
  e->canUndo = true;
}

// Replaces the selection with s (cut to the limit); false when nothing
// could go in at all.  `typed`: part of a typing run; `user`: notify.
bool Replace(Edit* e, std::string s, bool undoable, bool typed, bool beep) {
  s = Filter(e, s);
  int lo = SelMin(e), hi = SelMax(e);
  // The bytes that stay once the selection is gone. With a limit of 10, a text of 8 and 3
  // selected, 5 stay and 5 may go in.
  size_t kept = e->text.size() - size_t(hi - lo);
  // The text can already be longer than the limit, and the unsigned subtraction would then wrap to
  // a huge room.
  size_t room = kept >= e->limit ? 0 : e->limit - kept;
  bool cut = false;
  if (s.size() > room) {
    // A line break is never split.
    size_t n = room;
    // With "ab\r\ncd" and room for 3, the cut would fall after '\r'; it moves back to 2, leaving
    // "ab".
    if (n > 0 && s[n - 1] == '\r' && n < s.size() && s[n] == '\n') --n;
    // Nor a two-byte character.
    size_t whole = 0;
    // Walks from the beginning because a trail byte cannot be told from a single-byte character by
    // looking at it alone.
    while (whole < n) {
      const size_t next = size_t(CharNextA(s.c_str() + whole) - s.c_str());
      if (next > n || next == whole) break;
      whole = next;
    }
    s.resize(std::min(n, whole));
    cut = true;
  }
  if (cut) {
    ControlNotify(e->hwnd, EN_MAXTEXT);
    if (beep) MessageBeep(0);
    // With a selection the call goes on even when nothing fits, and the selection is still
    // deleted.
    if (s.empty() && lo == hi) return false;
  }
  if (s.empty() && lo == hi) return true;
  // Within a typing run only the first character takes a copy. The later ones leave it as it is,
  // so one undo goes back to the text before the whole run.
  if (undoable && !(typed && e->typingRun)) KeepUndo(e);
  e->text.replace(size_t(lo), size_t(hi - lo), s);
  e->anchor = e->caret = lo + int(s.size());
  // Set after KeepUndo has been decided, for the next call; any change that is not typed ends the
  // run.
  e->typingRun = typed;
  e->modified = true;
  // The order matters from here: the scroll bars and the scrolling to the caret both read the new
  // line table, and the notifications come last because they may destroy the control.
  Layout(e);
  // The new text may have fewer lines than the number of the one that was at the top.
  e->firstLine = std::min(e->firstLine, std::max(0, int(e->lines.size()) - 1));
  UpdateScrollBars(e);
  ScrollToCaret(e);
  Redraw(e);
  if (!cut || !s.empty()) Changed(e);
  return true;
}

// Replaces everything as a fresh start: the view goes back to the beginning, the modified mark is
// cleared and undo is dropped. The text limit is not applied, and null counts as an empty text.
void SetText(Edit* e, const char* text) {
  e->text = Filter(e, text ? text : "");
  e->anchor = e->caret = 0;
  e->firstLine = 0;
  e->xOffset = 0;
  e->modified = false;
  e->canUndo = false;
  e->typingRun = false;
  Layout(e);
  UpdateScrollBars(e);
  Redraw(e);
  Changed(e);
}

// Only blanks and line breaks separate words; punctuation belongs to the word it touches.
bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips the blanks before the position, then the word before those: in "one two", 7 gives 4 and 4
// gives 0.
int WordLeft(const Edit* e, int i) {
  const std::string& t = e->text;
  while (i > 0 && !IsWordChar(t[size_t(i) - 1])) --i;
  while (i > 0 && IsWordChar(t[size_t(i) - 1])) --i;
  return i;
}

// Skips the rest of the word, then the blanks after it, to stop at the start of the next word: in
// "one two", 0 gives 4.
int WordRight(const Edit* e, int i) {
  const std::string& t = e->text;
  int n = int(t.size());
  while (i < n && IsWordChar(t[size_t(i)])) ++i;
  while (i < n && !IsWordChar(t[size_t(i)])) ++i;
  return i;
}

// One character to the left or right, a line break counting as one.
// A step left or right is a whole character: CR LF, or a two-byte character
// of the code page.
int CharLeft(const Edit* e, int i) {
  if (i <= 0) return 0;
  if (i >= 2 && e->text[size_t(i) - 1] == '\n' && e->text[size_t(i) - 2] == '\r') return i - 2;
  const char* t = e->text.c_str();
  // CharPrevA is given the start of the text because it has to scan forward to know whether the
  // byte before is a trail byte.
  return int(CharPrevA(t, t + i) - t);
}

int CharRight(const Edit* e, int i) {
  int n = int(e->text.size());
  if (i >= n) return n;
  if (e->text[size_t(i)] == '\r' && i + 1 < n && e->text[size_t(i) + 1] == '\n') return i + 2;
  return std::min(n, int(CharNextA(e->text.c_str() + i) - e->text.c_str()));
}

void Copy(Edit* e) {
  int lo = SelMin(e), hi = SelMax(e);
  // A password must not leave the control through the clipboard; with nothing selected the
  // clipboard keeps what it had.
  if (lo == hi || Password(e)) return;
  if (!OpenClipboard(e->hwnd)) return;
  EmptyClipboard();
  // One byte more for the NUL that ends CF_TEXT data.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size_t(hi - lo) + 1);
  if (char* p = static_cast<char*>(GlobalLock(block))) {
    std::memcpy(p, e->text.data() + lo, size_t(hi - lo));
    p[hi - lo] = 0;
    GlobalUnlock(block);
    // The system owns the block once it is on the clipboard, so it is not freed here.
    SetClipboardData(CF_TEXT, block);
  }
  CloseClipboard();
}

void Paste(Edit* e) {
  if (ReadOnly(e)) return;
  if (!OpenClipboard(e->hwnd)) return;
  std::string s;
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) {
      // The block comes from whichever program filled the clipboard, so the search for its NUL
      // stops at the block's size. The text is copied because the block still belongs to the
      // clipboard.
      s.assign(p, strnlen(p, GlobalSize(block)));
      GlobalUnlock(block);
    }
  }
  // Closed before Replace, whose notifications run the parent's code, which may want the clipboard
  // itself.
  CloseClipboard();
  // A single line takes the first line of what is pasted.
  if (!Multi(e)) s = s.substr(0, s.find_first_of("\r\n"));
  // An empty paste leaves the selection in place instead of deleting it.
  if (!s.empty()) Replace(e, s, true, false, true);
}

void Clear(Edit* e) {
  if (ReadOnly(e) || SelMin(e) == SelMax(e)) return;
  Replace(e, "", true, false, false);
}

// Exchanges the current text and selection with the kept ones. canUndo stays set, since what was
// just undone is now the kept state.
void Undo(Edit* e) {
  if (!e->canUndo || ReadOnly(e)) return;
  std::swap(e->text, e->undoText);
  std::swap(e->anchor, e->undoAnchor);
  std::swap(e->caret, e->undoCaret);
  e->typingRun = false;
  e->modified = true;
  Layout(e);
  e->firstLine = std::min(e->firstLine, std::max(0, int(e->lines.size()) - 1));
  UpdateScrollBars(e);
  ScrollToCaret(e);
  Redraw(e);
  Changed(e);
}

void MoveCaret(Edit* e, int to, bool extend) {
  if (extend)
    SetSel(e, e->anchor, to);
  else
    SetSel(e, to, to);
  // SetSel returns early when the position is unchanged and then leaves the run going; a caret key
  // or a click ends it all the same.
  e->typingRun = false;
  ScrollToCaret(e);
  PlaceCaret(e);
}

bool InDialog(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  char name[16] = {};
  // "#32770" is the window class of system dialog boxes. A class name too long for the buffer is
  // cut to 15 characters and still cannot match.
  return parent && GetClassNameA(parent, name, sizeof name) && std::strcmp(name, "#32770") == 0;
}

void KeyDown(Edit* e, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  int n = int(e->text.size());
  int line = LineOf(e, e->caret);
  switch (vk) {
    case VK_LEFT:
      // Without Shift or Ctrl, an arrow first collapses the selection to its edge on that side and
      // does not move beyond it.
      if (!shift && SelMin(e) != SelMax(e) && !ctrl)
        MoveCaret(e, SelMin(e), false);
      else
        MoveCaret(e, ctrl ? WordLeft(e, e->caret) : CharLeft(e, e->caret), shift);
      break;
    case VK_RIGHT:
      if (!shift && SelMin(e) != SelMax(e) && !ctrl)
        MoveCaret(e, SelMax(e), false);
      else
        MoveCaret(e, ctrl ? WordRight(e, e->caret) : CharRight(e, e->caret), shift);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // A single line has nowhere to go up or down, so these keys step one character as Left and
      // Right do.
      if (!Multi(e)) {
        MoveCaret(e, (vk == VK_UP || vk == VK_PRIOR) ? CharLeft(e, e->caret) : CharRight(e, e->caret), shift);
        break;
      }
      int step = (vk == VK_UP || vk == VK_DOWN) ? 1 : VisibleLines(e);
      int target = (vk == VK_UP || vk == VK_PRIOR) ? line - step : line + step;
      target = std::clamp(target, 0, int(e->lines.size()) - 1);
      // The column is taken from where the caret is now, not remembered: passing through a short
      // line moves it to that line's end, and it stays at that x afterwards.
      POINT p = PosFromChar(e, e->caret);
      RECT fr = FormatRect(e);
      p.y = fr.top + (target - e->firstLine) * e->lineHeight;
      int to = CharFromPos(e, p);
      // Stay on the target line even when it lies out of view.
      const Line& l = e->lines[size_t(target)];
      to = std::clamp(to, l.start, l.start + l.length);
      MoveCaret(e, to, shift);
      break;
    }
    case VK_HOME:
      // The start and end of the displayed line, which in wrapped text may lie in the middle of a
      // paragraph; with Ctrl, of the whole text.
      MoveCaret(e, ctrl ? 0 : e->lines[size_t(line)].start, shift);
      break;
    case VK_END: {
      const Line& l = e->lines[size_t(line)];
      MoveCaret(e, ctrl ? n : l.start + l.length, shift);
      break;
    }
    case VK_DELETE:
      if (ReadOnly(e)) break;
      if (shift) {
        // Shift+Del cuts.
        Copy(e);
        Clear(e);
      } else if (SelMin(e) != SelMax(e)) {
        Clear(e);
      } else if (e->caret < n) {
        // Selects the next character by moving the anchor directly, then deletes it like a
        // selection. Undo brings it back selected, since KeepUndo stores this anchor.
        e->anchor = CharRight(e, e->caret);
        Replace(e, "", true, false, false);
      }
      break;
    case VK_INSERT:
      if (shift)
        Paste(e);
      else if (ctrl)
        Copy(e);
      break;
    case VK_RETURN:
      if (Multi(e) && !(Style(e->hwnd) & ES_WANTRETURN) && InDialog(e->hwnd)) {
        // Enter belongs to the dialog's default button.
        HWND dialog = GetParent(e->hwnd);
        // The dialog's manager does not see this key, because the control asks for all keys in
        // WM_GETDLGCODE, so its default button is looked up here.
        LRESULT def = SendMessageA(dialog, DM_GETDEFID_, 0, 0);
        WORD id = HIWORD(def) == DC_HASDEFID_ ? LOWORD(def) : IDOK;
        // Posted, not sent, so the dialog may close and destroy this control only after the key
        // has been handled. The zero high word is a button click's notification code.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), LPARAM(GetDlgItem(dialog, id)));
      }
      break;
    case VK_ESCAPE:
      if (Multi(e) && InDialog(e->hwnd)) PostMessageA(GetParent(e->hwnd), WM_COMMAND, IDCANCEL, 0);
      break;
    case VK_TAB:
      // A nonzero wParam, here with Shift held, goes to the previous control, zero to the next.
      // With Ctrl held the key is left to Char, which may insert a tab.
      if (Multi(e) && InDialog(e->hwnd) && !ctrl) SendMessageA(GetParent(e->hwnd), WM_NEXTDLGCTL, shift, 0);
      break;
  }
}

// Handles the character that follows a key press. Control codes for selecting and copying come
// before the read-only test because they do not change the text; the ones that do change it test
// for themselves.
void Char(Edit* e, UINT ch) {
  bool ctrlDown = GetKeyState(VK_CONTROL) < 0;
  switch (ch) {
    case 0x01:  // Ctrl+A: the whole text, caret at its end
      SetSel(e, 0, int(e->text.size()));
      return;
    case 0x03:  // Ctrl+C
      Copy(e);
      return;
    case 0x16:  // Ctrl+V
      Paste(e);
      return;
    case 0x18:  // Ctrl+X
      if (!ReadOnly(e)) {
        Copy(e);
        Clear(e);
      }
      return;
    case 0x1A:  // Ctrl+Z
      Undo(e);
      return;
  }
  if (ReadOnly(e)) return;
  if (ch == '\b') {
    if (SelMin(e) != SelMax(e)) {
      Clear(e);
    } else if (e->caret > 0) {
      // As for Delete, the character is selected first, here the one before the caret, so CR LF or
      // a two-byte character goes as one.
      e->anchor = CharLeft(e, e->caret);
      Replace(e, "", true, false, false);
    }
    return;
  }
  if (ch == '\r' || ch == '\n') {
    if (!Multi(e) || ctrlDown) return;
    // KeyDown has already passed this Enter to the dialog's default button; inserting a line break
    // as well would act on it twice.
    if (!(Style(e->hwnd) & ES_WANTRETURN) && InDialog(e->hwnd)) return;
    // Not marked as typed, so each line break is an undo step of its own and the text typed after
    // it begins a new one.
    Replace(e, "\r\n", true, false, true);
    return;
  }
  if (ch == '\t') {
    if (!Multi(e) || (InDialog(e->hwnd) && !ctrlDown)) return;
    Replace(e, "\t", true, true, true);
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  // A two-byte character comes as its lead byte, then its trail byte.
  std::string typed(1, char(ch));
  if (e->lead) {
    typed.insert(typed.begin(), char(e->lead));
    e->lead = 0;
  } else if (IsDBCSLeadByte(BYTE(ch))) {
    // Nothing goes in until the trail byte comes: a lone lead byte would pair up with whatever
    // follows it in the text.
    e->lead = BYTE(ch);
    return;
  }
  // Checks typed characters only; pasted text and EM_REPLACESEL go straight to Replace, which does
  // not look for digits.
  if ((Style(e->hwnd) & ES_NUMBER) && !(ch >= '0' && ch <= '9')) {
    MessageBeep(0);
    return;
  }
  // Without ES_AUTOHSCROLL a single line takes no more than it shows.
  if (!Multi(e) && !(Style(e->hwnd) & ES_AUTOHSCROLL)) {
    // Builds the text as it would become, with the selection replaced, and measures that: typing
    // over a selection can succeed in a full control.
    std::string next = e->text;
    next.replace(size_t(SelMin(e)), size_t(SelMax(e) - SelMin(e)), typed);
    RECT fr = FormatRect(e);
    if (Extents(e, next.data(), int(next.size()), Shown(e)).back() > fr.right - fr.left) {
      MessageBeep(0);
      return;
    }
  }
  Replace(e, typed, true, true, true);
}

// Draws the background, then each visible line, then the selected part of it a second time in the
// highlight colours. The saved font goes back into the context before EndPaint.
void Paint(Edit* e) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(e->hwnd, &ps);
  if (!dc) {
    EndPaint(e->hwnd, &ps);
    return;
  }
  bool enabled = IsWindowEnabled(e->hwnd) != FALSE;
  // A read-only or disabled control asks for the colours of static text, so it looks like its
  // surroundings.
  HBRUSH brush = ControlColor(e->hwnd, dc, (ReadOnly(e) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  RECT c;
  GetClientRect(e->hwnd, &c);
  FillRect(dc, &c, brush);
  // Comes after ControlColor so that the grey replaces any text colour set there.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Kept because drawing a selection changes the context's text colour; each line starts by
  // setting this one again.
  COLORREF text = GetTextColor(dc);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(e->font));
  SetBkMode(dc, TRANSPARENT);
  RECT fr = FormatRect(e);
  RECT clip{c.left, fr.top, c.right, std::min(c.bottom, fr.bottom)};
  if (!Multi(e)) clip = {c.left, c.top, c.right, c.bottom};
  bool showSel = e->focused || (Style(e->hwnd) & ES_NOHIDESEL);
  int lo = SelMin(e), hi = SelMax(e);
  // One more than the whole lines, for a line partly visible at the bottom.
  int visible = VisibleLines(e) + 1;
  char shown = Shown(e);
  for (int i = e->firstLine; i < int(e->lines.size()) && i < e->firstLine + visible; ++i) {
    const Line& l = e->lines[size_t(i)];
    std::string s = shown ? std::string(size_t(l.length), shown) : e->text.substr(size_t(l.start), size_t(l.length));
    // s is already masked for a password, so no mask character is passed.
    std::vector<int> ext = Extents(e, s.data(), l.length, 0);
    int x = LineX(e, i) - e->xOffset;
    int y = fr.top + (i - e->firstLine) * e->lineHeight;
    SetTextColor(dc, text);
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, s.data(), UINT(s.size()), nullptr);
    // The selection's part of this line, as offsets in it. For a line at 10 of length 5 and a
    // selection from 8 to 12, a is 0 and b is 2; a line outside the selection gets a equal to b.
    int a = std::clamp(lo - l.start, 0, l.length), b = std::clamp(hi - l.start, 0, l.length);
    if (showSel && enabled && b > a) {
      RECT sel{x + ext[size_t(a)], y, x + ext[size_t(b)], y + e->lineHeight};
      IntersectRect(&sel, &sel, &clip);
      FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      ExtTextOutA(dc, x + ext[size_t(a)], y, ETO_CLIPPED, &sel, s.data() + a, UINT(b - a), nullptr);
    }
  }
  SelectObject(dc, oldFont);
  EndPaint(e->hwnd, &ps);
}

void SetFont(Edit* e, HFONT font) {
  e->font = font;
  ControlFontMetrics(font, &e->lineHeight, &e->aveWidth);
  // The measuring context must hold the new font before Layout asks it for widths, or lines would
  // wrap by the old one.
  if (e->measure) SelectObject(e->measure, ControlFont(font));
  Layout(e);
  UpdateScrollBars(e);
  if (e->focused) {
    // A caret's height is fixed when it is created, so a new font needs a new caret. It starts
    // hidden and has to be shown again.
    CreateCaret(e->hwnd, nullptr, 1, e->lineHeight);
    PlaceCaret(e);
    ShowCaret(e->hwnd);
  }
}

void ScrollLines(Edit* e, int lines) {
  if (!Multi(e)) return;
  // The last line may be scrolled up to the top of the window. Callers can pass a distance that is
  // too large and rely on this clamp.
  int top = std::clamp(e->firstLine + lines, 0, std::max(0, int(e->lines.size()) - 1));
  if (top == e->firstLine) return;
  e->firstLine = top;
  UpdateScrollBars(e);
  Redraw(e);
}

void ScrollX(Edit* e, int pixels) {
  int x = std::max(0, e->xOffset + pixels);
  if (x == e->xOffset) return;
  e->xOffset = x;
  UpdateScrollBars(e);
  Redraw(e);
}

int LineLengthAt(Edit* e, int index) {
  if (index < 0) {
    // The characters of the selection's lines that are not selected.
    int lo = SelMin(e), hi = SelMax(e);
    const Line& a = e->lines[size_t(LineOf(e, lo))];
    const Line& b = e->lines[size_t(LineOf(e, hi))];
    // In "hello\r\nworld" with 2 to 9 selected, 2 bytes lie before the selection in the first line
    // and 3 after it in the last, which gives 5.
    return (lo - a.start) + (b.start + b.length - hi);
  }
  if (index > int(e->text.size())) index = int(e->text.size());
  return e->lines[size_t(LineOf(e, index))].length;
}

}  // namespace

// The window procedure. It finds the control's Edit and hands each message to the functions above;
// a message that arrives before the Edit exists or after it is gone gets the default handling. Any
// step that runs the parent's code can destroy the control, so e must be fetched again before it
// is used after one.
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Edit* e = ControlData<Edit>(hwnd);
  if (!e) {
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    e = new Edit;
    e->hwnd = hwnd;
    e->measure = CreateCompatibleDC(nullptr);
    SetWindowLongPtrA(hwnd, 0, LONG_PTR(e));
    // Selects the default font and makes the first line table, so the messages that come before
    // WM_CREATE find a usable state.
    SetFont(e, nullptr);
    auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    if (cs && (cs->style & ES_MULTILINE) == 0) {
      // A single line never has scroll bars.
      if (Wnd* w = WndGet(hwnd)) w->style &= ~DWORD(WS_HSCROLL | WS_VSCROLL);
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // Set directly, not through SetText, so the parent gets no change notification while it is
      // still creating the control. A name that is a resource number counts as no text.
      e->text = Filter(e, cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : "");
      Layout(e);
      UpdateScrollBars(e);
      return 0;
    }
    case WM_NCDESTROY:
      if (e->measure) DeleteDC(e->measure);
      // Cleared before the delete, so that the default handling below, and any later message,
      // finds no Edit instead of a dangling pointer.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete e;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_PAINT:
      Paint(e);
      return 0;
    case WM_ERASEBKGND:
      // Reported as erased without drawing anything: Paint fills the client area, and erasing
      // first would flicker.
      return 1;
    case WM_NCPAINT:
      // The default frame is drawn first, then the scroll bars on top of it.
      DefWindowProcA(hwnd, message, wParam, lParam);
      if (Style(hwnd) & (WS_HSCROLL | WS_VSCROLL))
        if (HDC dc = GetWindowDC(hwnd)) {
          ScrollBarsPaint(WndGet(hwnd), dc);
          ReleaseDC(hwnd, dc);
        }
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        ScrollBarsTrack(hwnd, int(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      break;
    case WM_SIZE:
      // The width decides the wrapping, so the lines are rebuilt before the scroll range and the
      // caret's position are worked out from them.
      Layout(e);
      UpdateScrollBars(e);
      ScrollToCaret(e);
      Redraw(e);
      return 0;
    case WM_SETFONT:
      SetFont(e, reinterpret_cast<HFONT>(wParam));
      if (LOWORD(lParam)) Redraw(e);
      return 0;
    case WM_GETFONT:
      return LRESULT(e->font);
    case WM_SETTEXT:
      SetText(e, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      char* out = reinterpret_cast<char*>(lParam);
      // wParam counts the NUL, so a buffer of 5 takes at most 4 bytes of text.
      size_t n = std::min(e->text.size(), size_t(wParam) - 1);
      std::memcpy(out, e->text.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(e->text.size());
    case WM_SETFOCUS:
      // Set before PlaceCaret, which does nothing for a control without the focus.
      e->focused = true;
      CreateCaret(hwnd, nullptr, 1, e->lineHeight);
      PlaceCaret(e);
      ShowCaret(hwnd);
      Redraw(e);
      ControlNotify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Cleared first, so that the Redraw below does not try to place a caret that is already
      // destroyed.
      e->focused = false;
      e->typingRun = false;
      DestroyCaret();
      Redraw(e);
      ControlNotify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Redraw(e);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // A multi-line control wants Enter, Escape and Tab for itself; KeyDown then gives the dialog
      // the ones meant for it.
      if (Multi(e)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_KEYDOWN:
      KeyDown(e, UINT(wParam));
      return 0;
    case WM_CHAR:
      Char(e, UINT(wParam) & 0xFF);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Taking the focus notifies the parent, whose code may destroy this control.
      if (!(e = ControlData<Edit>(hwnd))) return 0;
      int at = CharFromPos(e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      MoveCaret(e, at, (wParam & MK_SHIFT) != 0);
      e->selecting = true;
      // With the capture, the drag goes on extending the selection when the pointer leaves the
      // window.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->selecting && GetCapture() == hwnd) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int at = CharFromPos(e, pt);
        if (at != e->caret) MoveCaret(e, at, true);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->selecting) {
        // Cleared before the capture is released, since that sends WM_CAPTURECHANGED back to this
        // procedure.
        e->selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the button's release may never arrive here.
      e->selecting = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      // The word under the pointer.
      int at = CharFromPos(e, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      int lo = at, hi = at;
      const std::string& t = e->text;
      while (lo > 0 && IsWordChar(t[size_t(lo) - 1])) --lo;
      while (hi < int(t.size()) && IsWordChar(t[size_t(hi)])) ++hi;
      SetSel(e, lo, hi);
      PlaceCaret(e);
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (Multi(e)) {
        // Three lines a notch, upward for a positive delta. Multiplying before dividing keeps
        // small steps from fine wheels: a delta of 40 gives one line, not none.
        ScrollLines(e, -3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        return 0;
      }
      break;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      bool vert = message == WM_VSCROLL;
      int code = LOWORD(wParam);
      if (code == SB_ENDSCROLL) return 0;
      ControlNotify(hwnd, vert ? EN_VSCROLL : EN_HSCROLL);
      // The notification above may have destroyed the control.
      if (!(e = ControlData<Edit>(hwnd))) return 0;
      RECT fr = FormatRect(e);
      int page = vert ? VisibleLines(e) : std::max(1, int(fr.right - fr.left));
      int line = vert ? 1 : e->aveWidth;
      int delta = 0;
      switch (code) {
        case SB_LINEUP: delta = -line; break;
        case SB_LINEDOWN: delta = line; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_TOP: delta = vert ? -e->firstLine : -e->xOffset; break;
        // Deliberately too far; ScrollLines clamps it to the last line.
        case SB_BOTTOM: delta = vert ? int(e->lines.size()) : 1 << 20; break;
        case SB_THUMBTRACK:
        // The thumb's position is absolute, so it is turned into a distance from the current one.
        // The message carries only 16 bits of it.
        case SB_THUMBPOSITION: delta = short(HIWORD(wParam)) - (vert ? e->firstLine : e->xOffset); break;
      }
      if (vert)
        ScrollLines(e, delta);
      else
        ScrollX(e, delta);
      return 0;
    }
    case WM_CUT:
      if (!ReadOnly(e)) {
        Copy(e);
        Clear(e);
      }
      return 0;
    case WM_COPY:
      Copy(e);
      return 0;
    case WM_PASTE:
      Paste(e);
      return 0;
    case WM_CLEAR:
      Clear(e);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      Undo(e);
      return e->canUndo;
    case EM_CANUNDO:
      return e->canUndo;
    case EM_EMPTYUNDOBUFFER:
      e->canUndo = false;
      e->typingRun = false;
      return 0;
    case EM_GETSEL: {
      DWORD lo = DWORD(SelMin(e)), hi = DWORD(SelMax(e));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = lo;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = hi;
      // Offsets that do not fit in 16 bits cannot be packed into the result, which is then -1; the
      // two pointers still receive them in full.
      return (lo > 0xFFFF || hi > 0xFFFF) ? -1 : LRESULT(MAKELONG(lo, hi));
    }
    case EM_SETSEL: {
      int start = int(wParam), end = int(lParam);
      if (start == -1) {
        // A start of -1 drops the selection and leaves the caret where it is.
        SetSel(e, e->caret, e->caret);
        return 0;
      }
      // An end of -1 means the end of the text, so 0 and -1 select everything, with the caret
      // last.
      if (end == -1 || end > int(e->text.size())) end = int(e->text.size());
      SetSel(e, start, end);
      return 0;
    }
    case EM_REPLACESEL:
      // wParam says whether the change can be undone. The read-only style is not tested, as it
      // holds back the user and not the program.
      if (lParam) Replace(e, reinterpret_cast<LPCSTR>(lParam), wParam != 0, false, false);
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is not cut; it only
      // stops more from going in.
      e->limit = wParam ? size_t(wParam) : (Multi(e) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return 0;
    case EM_GETLIMITTEXT:
      return LRESULT(e->limit);
    case EM_SCROLLCARET:
      ScrollToCaret(e);
      return TRUE;
    case EM_GETLINECOUNT:
      return LRESULT(e->lines.size());
    case EM_LINEINDEX: {
      int line = int(wParam);
      if (line == -1) line = LineOf(e, e->caret);
      if (line < 0 || line >= int(e->lines.size())) return -1;
      return e->lines[size_t(line)].start;
    }
    case EM_LINELENGTH:
      return LineLengthAt(e, int(wParam));
    case EM_LINEFROMCHAR: {
      int index = int(wParam);
      // -1 asks for the line where the selection starts, or the caret's line when nothing is
      // selected.
      if (index == -1) index = SelMin(e) != SelMax(e) ? SelMin(e) : e->caret;
      return LineOf(e, std::min(index, int(e->text.size())));
    }
    case EM_GETLINE: {
      if (!lParam) return 0;
      int line = Multi(e) ? int(wParam) : 0;
      if (line < 0 || line >= int(e->lines.size())) return 0;
      char* buffer = reinterpret_cast<char*>(lParam);
      WORD size;
      // The caller puts the buffer's size in its first two bytes, which the text then overwrites,
      // so it is read first. memcpy works for a buffer at any address.
      std::memcpy(&size, buffer, sizeof size);
      const Line& l = e->lines[size_t(line)];
      int n = std::min<int>(l.length, size);
      std::memcpy(buffer, e->text.data() + l.start, size_t(n));
      // The NUL is added only when there is room; a line that fills the buffer comes back without
      // one, and the count is what tells its length.
      if (n < size) buffer[n] = 0;
      return n;
    }
    case EM_GETFIRSTVISIBLELINE:
      // A single line answers with the first character visible at its left edge instead of a line
      // number.
      return Multi(e) ? e->firstLine : CharFromPos(e, POINT{FormatRect(e).left, FormatRect(e).top});
    case EM_LINESCROLL:
      if (!Multi(e)) return FALSE;
      ScrollX(e, int(wParam) * e->aveWidth);
      ScrollLines(e, int(lParam));
      return TRUE;
    case EM_SCROLL: {
      if (!Multi(e)) return FALSE;
      int before = e->firstLine;
      int page = VisibleLines(e);
      switch (wParam) {
        case SB_LINEUP: ScrollLines(e, -1); break;
        case SB_LINEDOWN: ScrollLines(e, 1); break;
        case SB_PAGEUP: ScrollLines(e, -page); break;
        case SB_PAGEDOWN: ScrollLines(e, page); break;
        default: return FALSE;
      }
      // The low word is the distance really scrolled, which is less than asked for near either end
      // of the text.
      return MAKELRESULT(WORD(e->firstLine - before), TRUE);
    }
    case EM_SETREADONLY:
      if (Wnd* w = WndGet(hwnd)) {
        if (wParam)
          w->style |= ES_READONLY;
        else
          w->style &= ~DWORD(ES_READONLY);
      }
      Redraw(e);
      return TRUE;
    case EM_GETMODIFY:
      return e->modified;
    case EM_SETMODIFY:
      e->modified = wParam != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      if (Multi(e)) return 0;
      if (Wnd* w = WndGet(hwnd)) {
        // Zero turns masking off by clearing the style and keeps the old character, which is used
        // again if only the style comes back.
        if (wParam) {
          e->passwordChar = char(wParam);
          w->style |= ES_PASSWORD;
        } else {
          w->style &= ~DWORD(ES_PASSWORD);
        }
      }
      Redraw(e);
      return 0;
    case EM_GETPASSWORDCHAR:
      return Password(e) ? (unsigned char)e->passwordChar : 0;
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect(e);
      return 0;
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN) e->leftMargin = LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) e->rightMargin = HIWORD(lParam);
      Layout(e);
      Redraw(e);
      return 0;
    case EM_GETMARGINS:
      return MAKELRESULT(e->leftMargin, e->rightMargin);
    case EM_POSFROMCHAR: {
      // The index just past the last character is allowed: it is where a caret at the end stands.
      if (int(wParam) > int(e->text.size())) return -1;
      POINT p = PosFromChar(e, int(wParam));
      // Coordinates may be negative for scrolled text, so the caller has to read each word as
      // signed: -5 is stored as 0xFFFB.
      return MAKELRESULT(WORD(p.x), WORD(p.y));
    }
    case EM_CHARFROMPOS: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int at = CharFromPos(e, p);
      // The character index is in the low word and its line in the high word, each cut to 16 bits.
      return MAKELRESULT(WORD(at), WORD(LineOf(e, at)));
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
