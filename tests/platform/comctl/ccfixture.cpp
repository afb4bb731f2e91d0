/*
 * Hosts common controls in a recording parent window for the tests. Control looks the parent up by
 * its class name, so Parent has to run first. Messages from the controls reach ParentProc, which
 * copies what it records into a Note or Command, runs the hook for notifications and answers them
 * by code. As a window procedure has no test object at hand, the records, answers and hook live in
 * function-local statics that outlast a test, and SetUp empties them.
 */
#include "tests/platform/comctl/ccfixture.h"

#include <algorithm>

namespace {

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    // Focus changes are left out: the tests look at what the user did.
    if (h->code == NM_SETFOCUS || h->code == NM_KILLFOCUS) return 0;
    Note n{};
    n.from = h->hwndFrom;
    n.code = h->code;
    // Codes are negative values held in a UINT and count down from TVN_FIRST, so this takes
    // TVN_FIRST to TVN_FIRST - 99. TVN_KEYDOWN is left out because its record is not an
    // NMTREEVIEWA.
    if (h->code <= TVN_FIRST && h->code > TVN_FIRST - 100 && h->code != TVN_KEYDOWN) {
      if (h->code == TVN_BEGINLABELEDIT || h->code == TVN_ENDLABELEDIT || h->code == TVN_GETDISPINFO) {
        auto* d = reinterpret_cast<NMTVDISPINFOA*>(lParam);
        // A shallow copy: a pszText inside it still points at the sender's buffer, so the text is
        // saved separately in n.text.
        n.tree.itemNew = d->item;
        n.text = d->item.pszText ? d->item.pszText : "<null>";
      } else {
        n.tree = *reinterpret_cast<NMTREEVIEWA*>(lParam);
      }
    }
    if (h->code <= LVN_FIRST && h->code > LVN_FIRST - 100) {
      if (h->code == LVN_BEGINLABELEDIT || h->code == LVN_ENDLABELEDIT || h->code == LVN_GETDISPINFO) {
        auto* d = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        n.item = d->item.iItem;
        n.text = d->item.pszText ? d->item.pszText : "<null>";
      } else if (h->code != LVN_KEYDOWN) {
        n.list = *reinterpret_cast<NMLISTVIEW*>(lParam);
        n.item = n.list.iItem;
      }
    }
    // These codes are common to many controls, but the item index is read from a list view's
    // record, so the class is checked before the cast.
    if ((h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == NM_RCLICK) && n.from) {
      char cls[64] = {};
      GetClassNameA(n.from, cls, sizeof cls);
      if (std::string(cls) == WC_LISTVIEWA) n.item = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
    }
    CcTest::Notes().push_back(n);
    // The note is stored before and the answer looked up after, so a hook sees its own
    // notification in Notes and can still set the answer.
    if (CcTest::OnNotify()) CcTest::OnNotify()(h);
    auto a = CcTest::Answers().find(h->code);
    return a == CcTest::Answers().end() ? 0 : a->second;
  }
  if (message == WM_COMMAND && lParam)
    CcTest::Commands().push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void CcCopyTest(const std::string& s, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  // size counts the terminator: "Column" into 4 characters gives "Col" and a zero.
  size_t n = std::min(s.size(), size_t(size - 1));
  s.copy(buffer, n);
  buffer[n] = 0;
}

void CcTest::SetUp() {
  UserTest::SetUp();
  Notes().clear();
  Commands().clear();
  Answers().clear();
  OnNotify() = nullptr;
  InitCommonControls();
  WNDCLASSA wc{};
  wc.lpfnWndProc = ParentProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "CcParent";
  wc.style = CS_DBLCLKS;
  ASSERT_NE(RegisterClassA(&wc), 0);
}

void CcTest::TearDown() {
  // A test that stopped early may have left a drag running, and a drag does not end with the image
  // list it came from.
  ImageList_EndDrag();
  UserTest::TearDown();
  Notes().clear();
  Commands().clear();
  OnNotify() = nullptr;
}

HWND CcTest::Parent(int width, int height) {
  return CreateWindowExA(0, "CcParent", "Parent", WS_POPUP | WS_VISIBLE, 50, 40, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

HWND CcTest::Control(const char* cls, DWORD style, int x, int y, int width, int height, int id, const char* text) {
  // The desktop's children come in z-order, top first, so with several parents the control goes to
  // the topmost.
  HWND parent = GetWindow(GetDesktopWindow(), GW_CHILD);
  while (parent) {
    char name[32] = {};
    GetClassNameA(parent, name, sizeof name);
    if (std::string(name) == "CcParent") break;
    parent = GetWindow(parent, GW_HWNDNEXT);
  }
  return CreateWindowExA(0, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<Note>& CcTest::Notes() {
  static std::vector<Note> v;
  return v;
}

std::vector<Command>& CcTest::Commands() {
  static std::vector<Command> v;
  return v;
}

std::vector<UINT> CcTest::Codes() {
  std::vector<UINT> out;
  for (const Note& n : Notes()) out.push_back(n.code);
  return out;
}

long CcTest::Count(UINT code) {
  long n = 0;
  for (const Note& note : Notes()) n += note.code == code;
  return n;
}

std::map<UINT, LRESULT>& CcTest::Answers() {
  static std::map<UINT, LRESULT> m;
  return m;
}

void (*&CcTest::OnNotify())(NMHDR*) {
  static void (*f)(NMHDR*) = nullptr;
  return f;
}

POINT CcTest::Screen(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  return p;
}

void CcTest::Click(HWND hwnd, int x, int y) {
  POINT p = Screen(hwnd, x, y);
  HeadlessClick(p.x, p.y);
  Pump();
}

void CcTest::Paint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(GetAncestor(hwnd, GA_ROOT));
}

HBITMAP CcBitmap32(int w, int h, const std::vector<COLORREF>& px) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<uint32_t*>(bits);
  // COLORREF keeps red in the low byte, the bitmap in bits 16 to 23: RGB(255, 0, 0) is 0x0000ff
  // and becomes 0xff0000. px must hold at most w * h entries.
  for (size_t i = 0; i < px.size(); ++i)
    p[i] = (uint32_t(GetRValue(px[i])) << 16) | (uint32_t(GetGValue(px[i])) << 8) | GetBValue(px[i]);
  return bm;
}
