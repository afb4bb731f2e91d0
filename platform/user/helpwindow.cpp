// The program's own help window: a top-level window with Back, Contents and
// Close above a pane that shows one page of the manual as text, headings
// larger and bold, links underlined in blue and followed by a click.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/kernel/savefile.h"
#include "platform/user/helpview.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"

namespace {

// Keeps one help window and its state in g_viewer, which both window procedures and the exported
// functions share. Load parses a page into blocks, Layout turns them into lines and anchor
// positions in page coordinates, and Paint draws the lines in view and records where the links
// landed. A click is looked up in those recorded rectangles and goes to Follow, which ends in Load
// or in a scroll within the page. A move to a new place pushes the current one onto the history
// before loading, because Load sets the Back button from it. Destroying the frame clears the page
// state and frees the fonts.
const char kFrameClass[] = "KinraHelpWindow";
const char kPaneClass[] = "KinraHelpPage";
enum { kIdBack = 101, kIdContents = 102, kIdClose = 103, kIdPane = 104 };
const int kMargin = 6;
const int kButtonWidth = 80;
const int kButtonHeight = 23;
const int kTextMargin = 12;

// The rectangle is in client coordinates of the pane at the scroll position of the last paint, so
// it holds only until the next one.
struct Placed {
  RECT rect;
  std::string href;
};

// The text keeps its trailing space, so that joined words stay apart and the pen moves on by the
// full width.
struct Word {
  std::string text;
  std::string href;
};

struct LineRun {
  int x;
  std::string text;
  std::string href;
};

// y counts from the top of the page, not of the pane; Paint subtracts the scroll position.
// Scrolling therefore needs no new layout, only a repaint.
struct Line {
  int y;
  int height;
  int font;  // 0 text, 1-3 headings
  std::vector<LineRun> runs;
};

struct Viewer {
  HWND frame = nullptr;
  HWND pane = nullptr;
  HWND back = nullptr;
  std::string page;
  std::string anchor;
  HelpPage content;
  // Page and anchor of each place left, newest last. An empty history disables the Back button.
  std::vector<std::pair<std::string, std::string>> history;
  std::vector<Line> lines;
  std::vector<std::pair<std::string, int>> anchors;  // anchor, y
  std::vector<Placed> links;
  int laidWidth = -1;
  int height = 0;
  int scroll = 0;
  HFONT fonts[5] = {};  // text, the three headings, links
};

Viewer g_viewer;

// The index is the contract with Layout and Paint: 0 is text, 1 to 3 match the heading kinds of a
// block, 4 is the link font. A set first entry counts as all being made, so repeated calls create
// nothing new.
void MakeFonts() {
  if (g_viewer.fonts[0]) return;
  const int heights[4] = {-13, -20, -16, -14};
  for (int i = 0; i < 4; ++i)
    g_viewer.fonts[i] = CreateFontA(heights[i], 0, 0, 0, i ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                    "MS Sans Serif");
  g_viewer.fonts[4] = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 1, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

void FreeFonts() {
  for (HFONT& f : g_viewer.fonts) {
    if (f) DeleteObject(f);
    // Nulling the entry lets MakeFonts build the set again when the window is next opened.
    f = nullptr;
  }
}

HFONT LinkFont() { return g_viewer.fonts[4]; }

int TextWidth(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
  return size.cx;
}

// Lays the page out for the pane's width: words wrapped, headings in their
// fonts, list items with a bullet, blocks spaced apart.
void Layout(int width) {
  Viewer& v = g_viewer;
  v.lines.clear();
  v.anchors.clear();
  v.laidWidth = width;
  HDC dc = GetDC(v.pane);
  int y = kTextMargin;
  // Leaves a column of at least 40 pixels in a very narrow pane: at width 30 the right edge is
  // max(18, 52) = 52.
  const int right = std::max(width - kTextMargin, kTextMargin + 40);
  for (const HelpBlock& block : v.content.blocks) {
    const int font = block.kind >= 1 && block.kind <= 3 ? block.kind : 0;
    HGDIOBJ old = SelectObject(dc, v.fonts[font]);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int lineHeight = std::max(int(tm.tmHeight + tm.tmExternalLeading), 8);
    // A heading gets half a line of extra space above, except at the top of the page. This comes
    // before the anchor is recorded, so the anchor points at the heading itself and not at the
    // gap.
    if (font && y > kTextMargin) y += lineHeight / 2;
    if (!block.anchor.empty()) v.anchors.emplace_back(block.anchor, y);
    // List text starts 18 pixels further in, at 30, while the bullet stands at 16. Wrapped lines
    // of the item start at the same left edge but get no bullet.
    const int left = kTextMargin + (block.kind == 4 ? 18 : 0);
    Line line{y, lineHeight, font, {}};
    if (block.kind == 4) line.runs.push_back(LineRun{kTextMargin + 4, "\xB7", std::string()});
    int x = left;
    // The words, each with its link.
    std::vector<Word> words;
    for (const HelpRun& run : block.runs) {
      size_t at = 0;
      while (at < run.text.size()) {
        size_t space = run.text.find(' ', at);
        // Each piece takes the space that follows it: "see the page" gives "see ", "the " and
        // "page". A second space in a row becomes a piece of its own.
        std::string piece = run.text.substr(at, space == std::string::npos ? std::string::npos : space - at + 1);
        words.push_back(Word{piece, run.href});
        if (space == std::string::npos) break;
        at = space + 1;
      }
    }
    for (const Word& w : words) {
      std::string shown = w.text;
      std::string trimmed = shown;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      const int wordWidth = TextWidth(dc, trimmed);
      // The width is taken without the trailing space, so a word that just fits is not wrapped for
      // its space. The test x > left keeps a word wider than the column from being wrapped again
      // and again: it stays on its line and runs over the edge.
      if (x > left && x + wordWidth > right) {
        v.lines.push_back(line);
        y += lineHeight;
        line = Line{y, lineHeight, font, {}};
        x = left;
      }
      // Neighbouring words with the same link become one run, drawn in one call and clickable as
      // one rectangle. The test on x keeps the first word of a list item out of the bullet's run,
      // which also has an empty href.
      if (!line.runs.empty() && line.runs.back().href == w.href && line.runs.back().x != kTextMargin + 4) {
        line.runs.back().text += shown;
      } else {
        line.runs.push_back(LineRun{x, shown, w.href});
      }
      x += TextWidth(dc, shown);
    }
    // Pushes the last line, which the loop has not stored. A block without words still takes up
    // one line.
    v.lines.push_back(line);
    y += lineHeight + lineHeight / 2;
    SelectObject(dc, old);
  }
  ReleaseDC(v.pane, dc);
  v.height = y;
}

void UpdateScrollBar() {
  Viewer& v = g_viewer;
  RECT client;
  GetClientRect(v.pane, &client);
  const int page = client.bottom - client.top;
  // The one place where the scroll position is limited, so callers may pass any value. With a page
  // 1000 high and a pane of 400 it stays within 0 to 600; a page shorter than the pane gives 0.
  v.scroll = std::max(0, std::min(v.scroll, v.height - page));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // The range is inclusive and the thumb covers nPage units, so the last position reached is nMax
  // - nPage + 1: for 1000 and 400, 999 - 400 + 1 = 600, the same limit as the clamp above.
  si.nMax = std::max(v.height - 1, 0);
  si.nPage = UINT(std::max(page, 0));
  si.nPos = v.scroll;
  SetScrollInfo(v.pane, SB_VERT, &si, TRUE);
}

void ScrollTo(int y) {
  g_viewer.scroll = y;
  UpdateScrollBar();
  InvalidateRect(g_viewer.pane, nullptr, TRUE);
}

// Needs the anchors of a finished layout. An empty or unknown anchor leads to the top of the page,
// and of several equal anchors the last one wins.
void ScrollToAnchor() {
  Viewer& v = g_viewer;
  int y = 0;
  for (const auto& a : v.anchors)
    if (a.first == v.anchor) y = std::max(0, a.second - kTextMargin);
  ScrollTo(y);
}

void Relayout() {
  RECT client;
  GetClientRect(g_viewer.pane, &client);
  Layout(client.right - client.left);
  UpdateScrollBar();
}

void Paint(HWND pane) {
  Viewer& v = g_viewer;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(pane, &ps);
  RECT client;
  GetClientRect(pane, &client);
  // The whole client area is filled here because WM_ERASEBKGND is answered without erasing.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  // Rebuilt from all lines in view at each paint, whatever part was invalid, so the list matches
  // what is on the screen.
  v.links.clear();
  for (const Line& line : v.lines) {
    const int top = line.y - v.scroll;
    if (top > client.bottom || top + line.height < 0) continue;
    for (const LineRun& run : line.runs) {
      const bool link = !run.href.empty();
      HGDIOBJ old = SelectObject(dc, link ? LinkFont() : v.fonts[line.font]);
      SetTextColor(dc, link ? RGB(0, 0, 192) : line.font ? RGB(0, 0, 64) : GetSysColor(COLOR_WINDOWTEXT));
      std::string text = run.text;
      while (!text.empty() && text.back() == ' ') text.pop_back();
      TextOutA(dc, run.x, top, run.text.c_str(), int(run.text.size()));
      if (link) {
        SIZE size{};
        // Measured without trailing spaces, so the blank after a link does not react to clicks.
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        v.links.push_back(Placed{RECT{run.x, top, run.x + size.cx, top + line.height}, run.href});
      }
      SelectObject(dc, old);
    }
  }
  EndPaint(pane, &ps);
}

std::string LinkAt(POINT p) {
  for (const Placed& l : g_viewer.links)
    if (PtInRect(&l.rect, p)) return l.href;
  return std::string();
}

// The result has no trailing slash: "help/a.html" gives "help", and a bare "a.html" gives ".", so
// callers can append "/" and a name in both cases.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Changes nothing when the page can't be opened, so the old page stays up and callers only have to
// take back their history entry.
bool Load(const std::string& page, const std::string& anchor) {
  std::ifstream in(kernel::HostPath(page.c_str()), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  Viewer& v = g_viewer;
  v.page = page;
  v.anchor = anchor;
  v.content = HelpParsePage(s.str());
  // "Help: " and the page's title: the window is told from the program's
  // own dialogs of the same name.
  std::string caption = v.content.title.empty() ? std::string("Help") : "Help: " + v.content.title;
  SetWindowTextA(v.frame, caption.c_str());
  EnableWindow(v.back, !v.history.empty());
  v.scroll = 0;
  // Layout comes before the scroll to the anchor, because the anchor positions are worked out
  // there from the current pane width.
  Relayout();
  ScrollToAnchor();
  return true;
}

// Follows a link: another page of the folder, an anchor of this page, or
// an outside address (handed to the browser when one is there).
void Follow(const std::string& href) {
  Viewer& v = g_viewer;
  if (href.empty()) return;
  // Outside addresses are not followed: the manual's pages link only to
  // each other.
  if (href.find(':') != std::string::npos) return;
  // "b.html#top" splits into file "b.html" and anchor "top". "#top" alone leaves the file empty,
  // which stands for the current page.
  std::string file = href, anchor;
  size_t hash = href.find('#');
  if (hash != std::string::npos) {
    file = href.substr(0, hash);
    anchor = href.substr(hash + 1);
  }
  std::string target = file.empty() ? v.page : FolderOf(v.page) + "/" + file;
  // Pages of the manual only: no way out of its folder.
  if (file.find("..") != std::string::npos || file.find('/') != std::string::npos) return;
  auto previous = std::make_pair(v.page, v.anchor);
  // A jump within the page keeps the content and layout. Load is skipped, so the Back button has
  // to be enabled here.
  if (target == v.page) {
    v.history.push_back(previous);
    v.anchor = anchor;
    EnableWindow(v.back, TRUE);
    ScrollToAnchor();
    return;
  }
  v.history.push_back(previous);
  if (!Load(target, anchor)) v.history.pop_back();
}

void GoBack() {
  Viewer& v = g_viewer;
  if (v.history.empty()) return;
  auto last = v.history.back();
  v.history.pop_back();
  // The entry is already off the history here, so the button state set below, or by Load, reflects
  // what is left.
  if (last.first == v.page) {
    v.anchor = last.second;
    EnableWindow(v.back, !v.history.empty());
    ScrollToAnchor();
  } else {
    Load(last.first, last.second);
  }
}

void GoContents() {
  Viewer& v = g_viewer;
  std::string contents = FolderOf(v.page) + "/contents.html";
  // Already at the top entry of the contents: only scroll up, so that repeated presses don't fill
  // the history with the same place.
  if (contents == v.page && v.anchor.empty()) {
    ScrollTo(0);
    return;
  }
  v.history.emplace_back(v.page, v.anchor);
  if (!Load(contents, std::string())) v.history.pop_back();
}

// The buttons land at x = 6, 92 and 178, and the pane starts at 2 * 6 + 23 = 35 and takes the
// rest. The height is held at 0 when the frame is lower than that.
void LayoutFrame(HWND frame) {
  RECT client;
  GetClientRect(frame, &client);
  int x = kMargin;
  for (int id : {kIdBack, kIdContents, kIdClose}) {
    SetWindowPos(GetDlgItem(frame, id), nullptr, x, kMargin, kButtonWidth, kButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    x += kButtonWidth + kMargin;
  }
  const int top = 2 * kMargin + kButtonHeight;
  SetWindowPos(GetDlgItem(frame, kIdPane), nullptr, 0, top, client.right, std::max(int(client.bottom) - top, 0),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK PaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Viewer& v = g_viewer;
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      // False while the pane is being created, since v.pane is set only after CreateWindowExA
      // returns, and false again once the frame's WM_DESTROY has cleared it.
      if (v.pane == hwnd) {
        Relayout();
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // LinkAt returns a copy, which Follow needs: the page change it starts can lead to a paint
      // that clears the link list.
      std::string href = LinkAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (!href.empty()) Follow(href);
      return 0;
    }
    case WM_SETCURSOR: {
      POINT p;
      // WM_SETCURSOR carries a hit-test code and no position, so the pointer is asked for and
      // converted to client coordinates.
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      SetCursor(LoadCursorA(nullptr, LinkAt(p).empty() ? IDC_ARROW : IDC_HAND));
      return TRUE;
    }
    case WM_MOUSEWHEEL:
      // One notch of 120 moves 40 pixels. A positive delta means the wheel turned away from the
      // user and scrolls up, hence the minus.
      ScrollTo(v.scroll - GET_WHEEL_DELTA_WPARAM(wParam) / 120 * 40);
      return 0;
    case WM_VSCROLL: {
      RECT client;
      GetClientRect(hwnd, &client);
      // A page step leaves 20 pixels of the old view visible: a pane 400 high moves by 380. The
      // lower limit keeps the step positive in a tiny pane.
      const int page = std::max(int(client.bottom) - 20, 20);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(v.scroll - 20); break;
        case SB_LINEDOWN: ScrollTo(v.scroll + 20); break;
        case SB_PAGEUP: ScrollTo(v.scroll - page); break;
        case SB_PAGEDOWN: ScrollTo(v.scroll + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(short(HIWORD(wParam))); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(v.height); break;
      }
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_UP: ScrollTo(v.scroll - 20); return 0;
        case VK_DOWN: ScrollTo(v.scroll + 20); return 0;
        case VK_PRIOR: SendMessageA(hwnd, WM_VSCROLL, SB_PAGEUP, 0); return 0;
        case VK_NEXT: SendMessageA(hwnd, WM_VSCROLL, SB_PAGEDOWN, 0); return 0;
        case VK_HOME: ScrollTo(0); return 0;
        case VK_END: ScrollTo(v.height); return 0;
        case VK_BACK: GoBack(); return 0;
        case VK_ESCAPE: DestroyWindow(v.frame); return 0;
      }
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Viewer& v = g_viewer;
  switch (message) {
    case WM_SIZE:
      LayoutFrame(hwnd);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdBack: GoBack(); return 0;
        case kIdContents: GoContents(); return 0;
        case kIdClose: DestroyWindow(hwnd); return 0;
      }
      break;
    case WM_SETFOCUS:
      // Passes the focus on to the pane, whose procedure handles the scrolling keys, Backspace and
      // Escape. The pane may not exist yet while the frame is being created.
      if (v.pane) SetFocus(v.pane);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (v.frame == hwnd) {
        // The handles go first: a frame's WM_DESTROY comes before its children are destroyed, so
        // later messages to the pane no longer match v.pane.
        v.frame = v.pane = v.back = nullptr;
        v.history.clear();
        v.lines.clear();
        v.links.clear();
        v.content = HelpPage{};
        v.page.clear();
        v.anchor.clear();
        FreeFonts();
      }
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool g_registered = false;

void RegisterClasses() {
  if (g_registered) return;
  WNDCLASSA frame{};
  frame.lpfnWndProc = FrameProc;
  frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  frame.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
  frame.lpszClassName = kFrameClass;
  RegisterClassA(&frame);
  WNDCLASSA pane{};
  pane.lpfnWndProc = PaneProc;
  pane.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  pane.lpszClassName = kPaneClass;
  RegisterClassA(&pane);
  g_registered = true;
}

}  // namespace

HWND UserHelpWindowOpen(const std::string& page, const std::string& anchor, HWND owner) {
  Viewer& v = g_viewer;
  // An open window is reused, and only a missing one is built. For an open one the current place
  // goes onto the history, but just when the request leads to a different page or anchor.
  if (!v.frame || !IsWindow(v.frame)) {
    RegisterClasses();
    MakeFonts();
    (void)owner;  // the help window stays up when its caller closes
    int width = 560, height = 520;
    // Placed 40 pixels from the right edge: a screen 1024 wide gives 424, and one narrower than
    // 600 gives 0.
    int left = std::max(0, GetSystemMetrics(SM_CXSCREEN) - width - 40);
    int top = 40;
    v.frame = CreateWindowExA(0, kFrameClass, "Help", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, width,
                              height, nullptr, nullptr, nullptr, nullptr);
    if (!v.frame) return nullptr;
    HFONT font = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    const struct {
      int id;
      const char* text;
    } kButtons[] = {{kIdBack, "&Back"}, {kIdContents, "&Contents"}, {kIdClose, "C&lose"}};
    for (const auto& b : kButtons) {
      HWND button = CreateWindowExA(0, "BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                    kButtonWidth, kButtonHeight, v.frame, HMENU(INT_PTR(b.id)), nullptr, nullptr);
      SendMessageA(button, WM_SETFONT, WPARAM(font), 0);
      if (b.id == kIdBack) v.back = button;
    }
    v.pane = CreateWindowExA(WS_EX_CLIENTEDGE, kPaneClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, 0, 0,
                             10, 10, v.frame, HMENU(INT_PTR(kIdPane)), nullptr, nullptr);
    // Gives the children their real places. The pane was created at 10 by 10, and its layout needs
    // the true width.
    LayoutFrame(v.frame);
  } else if (!v.page.empty() && (v.page != page || v.anchor != anchor)) {
    v.history.emplace_back(v.page, v.anchor);
  }
  if (!Load(page, anchor)) {
    if (!v.history.empty() && v.history.back().first == v.page) v.history.pop_back();
  }
  ShowWindow(v.frame, IsIconic(v.frame) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(v.frame);
  SetActiveWindow(v.frame);
  SetFocus(v.pane);
  InvalidateRect(v.pane, nullptr, TRUE);
  return v.frame;
}

void HelpWindowReset() {
  // Closing comes before the state is overwritten, since the handle is needed to destroy the
  // window and WM_DESTROY frees the fonts held in that state.
  UserHelpWindowClose();
  g_viewer = Viewer{};
  g_registered = false;
}

void UserHelpWindowClose() {
  if (g_viewer.frame && IsWindow(g_viewer.frame)) DestroyWindow(g_viewer.frame);
}

HWND UserHelpWindow() { return g_viewer.frame && IsWindow(g_viewer.frame) ? g_viewer.frame : nullptr; }
HWND UserHelpWindowPane() { return UserHelpWindow() ? g_viewer.pane : nullptr; }
std::string UserHelpWindowPage() { return UserHelpWindow() ? g_viewer.page : std::string(); }
std::string UserHelpWindowAnchor() { return UserHelpWindow() ? g_viewer.anchor : std::string(); }
// Points into the shared state, not to a copy: the next page loaded or the closing of the window
// replaces what it shows.
const HelpPage* UserHelpWindowContent() { return UserHelpWindow() ? &g_viewer.content : nullptr; }

std::string UserHelpWindowLinkAt(POINT client) {
  if (!UserHelpWindow()) return std::string();
  // Links are placed by painting; a pane not painted yet is painted now.
  if (g_viewer.links.empty()) UpdateWindow(g_viewer.pane);
  return LinkAt(client);
}
