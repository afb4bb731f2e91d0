// Tabbed dialogs: the pages, their tabs and images, and the keyboard hook
// that carries Tab, Shift+Tab and Alt+letter across the owner dialog, its
// tab control and the current page.
#include "suite/ui/tabdlg.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/kernel/thread.h"
#include "platform/user/resload.h"
#include "platform/user/winhook.h"
#include "suite/runtime/sysutil.h"

static_assert(sizeof(void*) != 4 || sizeof(TabDlgPage) == 44, "a page description is 44 bytes with 32-bit pointers");

namespace {

// The image size of the tab bitmaps.
constexpr int kImageSize = 23;

// The dialogs using the keyboard hook, in the order they joined, and the
// hook while any is listed.
std::vector<HWND> g_hooked;
HHOOK g_hook = nullptr;
bool g_inHook = false;

void BaseUnits(int* bx, int* by) {
  LONG units = GetDialogBaseUnits();
  *bx = LOWORD(units) / 4;
  *by = HIWORD(units) / 8;
}

TabDlgData* DataOf(HWND dialog) { return dialog ? static_cast<TabDlgData*>(DlgDataGet(dialog)) : nullptr; }

bool IsClass(HWND window, const char* name) {
  char cls[64];
  return window && GetClassNameA(window, cls, sizeof cls) > 0 && strcasecmp(cls, name) == 0;
}

int Tab0Height(HWND tab) {
  RECT r{};
  if (!TabCtrl_GetItemRect(tab, 0, &r)) return 0;
  return r.bottom - r.top;
}

// The tab's text, always terminated even when the caller filled all 32.
void TabText(const TabDlgPage& page, char (&out)[sizeof TabDlgPage::text]) {
  std::memcpy(out, page.text, sizeof out);
  out[sizeof out - 1] = 0;
}

HWND MakePage(const TabDlgPage& page, HINSTANCE instance, HWND parent) {
  return CreateDialogParamA(instance, MAKEINTRESOURCEA(LOWORD(page.templateId)), parent, page.proc, 0);
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);

void RemoveDead() {
  g_hooked.erase(std::remove_if(g_hooked.begin(), g_hooked.end(), [](HWND h) { return !IsWindow(h); }),
                 g_hooked.end());
}

void Unhook() {
  if (g_hook) UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

void JoinHook(HWND dialog) {
  // Dialogs destroyed without leaving (and whatever a reset window system
  // left behind) go first, so that an empty list always means no hook.
  RemoveDead();
  if (g_hooked.empty()) Unhook();
  if (std::find(g_hooked.begin(), g_hooked.end(), dialog) != g_hooked.end()) return;
  g_hooked.push_back(dialog);
  if (!g_hook) g_hook = SetWindowsHookExA(WH_MSGFILTER, KeyboardHook, nullptr, GetCurrentThreadId());
}

void LeaveHook(HWND dialog) {
  auto it = std::find(g_hooked.begin(), g_hooked.end(), dialog);
  if (it != g_hooked.end()) g_hooked.erase(it);
  RemoveDead();
  if (g_hooked.empty()) Unhook();
}

void DestroyPages(TabDlgData* d) {
  // The count is 0 (and no page current) before the first window goes, so
  // that a page's own WM_DESTROY handling finds no half-destroyed pages.
  HWND* pages = d->pages;
  int count = d->pageCount;
  d->pageCount = 0;
  d->currentPage = nullptr;
  for (int i = 0; pages && i < count; ++i)
    if (pages[i] && IsWindow(pages[i])) DestroyWindow(pages[i]);
}

void FreeBlock(TabDlgData* d) {
  if (d->pagesHandle) HmUnlockFree(&d->pagesHandle);
  d->pages = nullptr;
  d->pageCount = 0;
}

// Where a page goes, in its parent's client coordinates.
POINT PagePlace(HWND dialog, HWND tab, bool sibling) {
  int bx, by;
  BaseUnits(&bx, &by);
  POINT p{2 * bx, 6 * by};
  if (sibling) {
    RECT w{};
    GetWindowRect(tab, &w);
    POINT corner{w.left, w.top};
    ScreenToClient(dialog, &corner);
    p.x += corner.x;
    p.y += corner.y;
  } else {
    p.y += Tab0Height(tab);
  }
  return p;
}

void PlaceHidden(HWND page, POINT at) {
  SetWindowPos(page, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(page, SW_HIDE);
}

// The window below the first dialog among the window's ancestors (the
// control) and that dialog; both null when no dialog holds the window.
void ControlAndDialog(HWND window, HWND* control, HWND* dialog) {
  *control = nullptr;
  *dialog = nullptr;
  for (HWND w = window; w; w = GetParent(w)) {
    HWND parent = GetParent(w);
    if (parent && IsClass(parent, "#32770")) {
      *control = w;
      *dialog = parent;
      return;
    }
  }
}

// The visible, enabled control under `parent` (through nested pages and
// other control parents, but not into `skip`) whose text marks `ch` with
// "&"; null when none does.
HWND FindMnemonic(HWND parent, int ch, HWND skip) {
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == skip || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      if (HWND inner = FindMnemonic(h, ch, skip)) return inner;
      continue;
    }
    char text[256];
    const int n = GetWindowTextA(h, text, sizeof text);
    for (int i = 0; i + 1 < n; ++i) {
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      if (std::toupper(static_cast<unsigned char>(text[i + 1])) == ch) return h;
      break;
    }
  }
  return nullptr;
}

// Alt+letter while the focus is outside the current page (on the tab
// control, say): the pages are the tab control's children, out of the
// owner dialog's reach, so a letter only the page marks goes to the page's
// dialog manager as if pressed on that control.  The owner's own controls
// keep their letters.
bool PageMnemonic(HWND owner, const TabDlgData* d, MSG* msg) {
  HWND page = d->currentPage;
  if (msg->message != WM_SYSCHAR || !page || !IsWindowVisible(page)) return false;
  if (msg->hwnd == page || IsChild(page, msg->hwnd)) return false;
  const int ch = std::toupper(static_cast<unsigned char>(msg->wParam & 0xFF));
  if (ch <= ' ' || FindMnemonic(owner, ch, d->tabControl)) return false;
  HWND control = FindMnemonic(page, ch, nullptr);
  if (!control) return false;
  MSG onPage = *msg;
  onPage.hwnd = control;
  return IsDialogMessageA(page, &onPage) != FALSE;
}

// The window that Tab (or Shift+Tab) from the control should focus for the
// tabbed dialog, or null to leave the key to the dialog manager.
HWND TabTarget(HWND owner, const TabDlgData* d, HWND control, HWND controlDialog, bool back) {
  HWND page = d->currentPage;
  if (!page || !control) return nullptr;
  if (controlDialog == page) {
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    if (back) return control == first ? d->tabControl : nullptr;
    // The last stop is the one whose next stop wraps to the first.
    if (GetNextDlgTabItem(page, control, FALSE) == first) return GetNextDlgTabItem(owner, d->tabControl, FALSE);
    return nullptr;
  }
  if (controlDialog == owner) {
    if (back) {
      if (GetNextDlgTabItem(owner, control, TRUE) == d->tabControl) return GetNextDlgTabItem(page, nullptr, TRUE);
      return nullptr;
    }
    if (control == d->tabControl) return GetNextDlgTabItem(page, nullptr, FALSE);
  }
  return nullptr;
}

// Escape, and Return away from a push button, end the tabbed dialog also
// from a control of a page: the page's own dialog manager would send
// IDCANCEL or IDOK to the page, which no page answers.  The owner's dialog
// manager, which the key reaches instead, still leaves it to a control
// that wants it (an open drop-down list, a multi-line edit).
bool OwnerKey(const MSG* msg, HWND control) {
  if (msg->message != WM_KEYDOWN || !control) return false;
  if (msg->wParam == VK_ESCAPE) return true;
  if (msg->wParam != VK_RETURN) return false;
  const LRESULT code = SendMessageA(control, WM_GETDLGCODE, msg->wParam, LPARAM(msg));
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0;
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK self = g_hook;
  if (code != MSGF_DIALOGBOX) return CallNextHookEx(self, code, wParam, lParam);
  // The pages' own dialog handling below may run a modal loop of its own.
  if (g_inHook) return 0;
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  if (!msg) return CallNextHookEx(self, code, wParam, lParam);
  g_inHook = true;

  HWND control, controlDialog;
  ControlAndDialog(msg->hwnd, &control, &controlDialog);
  bool isTab = msg->message == WM_KEYDOWN && msg->wParam == VK_TAB;
  bool controlTakesTab = false;
  if (isTab && control) {
    LRESULT dlgCode = SendMessageA(control, WM_GETDLGCODE, msg->wParam, LPARAM(msg));
    controlTakesTab = (dlgCode & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) != 0;
  }
  bool back = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;

  // A dialog handling the message ends the walk: the message must reach no
  // second dialog and not the modal loop's own dialog handling.  Dialogs
  // without data (ended, or gone) are passed over.
  LRESULT result = 0;
  std::vector<HWND> dialogs = g_hooked;
  for (HWND owner : dialogs) {
    if (std::find(g_hooked.begin(), g_hooked.end(), owner) == g_hooked.end()) continue;
    TabDlgData* d = DataOf(owner);
    if (!d) continue;
    // Ctrl+Tab (with Shift: back) turns to the next page from any control
    // of the dialog or its page, as the tab control does with the focus on
    // it; before, it moved the focus like a plain Tab.
    if (isTab && ctrl && d->tabControl && (controlDialog == owner || controlDialog == d->currentPage)) {
      SendMessageA(d->tabControl, WM_KEYDOWN, VK_TAB, msg->lParam);
      result = 1;
      break;
    }
    if (isTab && !controlTakesTab) {
      if (HWND target = TabTarget(owner, d, control, controlDialog, back)) {
        SetFocus(target);
        result = 1;
        break;
      }
    }
    if (PageMnemonic(owner, d, msg)) {
      result = 1;
      break;
    }
    const bool onPage = d->currentPage && controlDialog == d->currentPage;
    if (onPage && OwnerKey(msg, control)) break;
    if (d->currentPage && IsDialogMessageA(d->currentPage, msg)) {
      result = 1;
      break;
    }
  }
  g_inHook = false;
  if (result) return result;
  return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

HWND TabDlgCreateTabControl(HWND dialog, DWORD style, int id, HINSTANCE instance, int x, int y, int width,
                            int height) {
  if (!dialog) return nullptr;
  if ((x == 0 && y == 0) || (width == 0 && height == 0)) {
    int bx, by;
    BaseUnits(&bx, &by);
    RECT client{};
    GetClientRect(dialog, &client);
    if (x == 0 && y == 0) {
      x = client.left + 2 * bx;
      y = client.top + 2 * by;
    }
    if (width == 0 && height == 0) {
      width = client.right - 4 * bx;
      height = client.bottom - 18 * by;
    }
  }
  DWORD full = style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TCS_TOOLTIPS;
  return CreateWindowExA(0, WC_TABCONTROLA, "", full, x, y, width, height, dialog,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

BOOL TabDlgInit(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance, int tabId) {
  auto* d = static_cast<TabDlgData*>(DlgDataAlloc(dialog, sizeof(TabDlgData)));
  if (!d) {
    MessageBoxA(dialog, "Error Allocating Memory", "Error", MB_OK | MB_ICONWARNING);
    SendMessageA(dialog, WM_DESTROY, 0, 0);
    return FALSE;
  }
  d->tabControl = GetDlgItem(dialog, tabId);
  if (!d->tabControl) {
    // The data goes first: the dialog's own WM_DESTROY handling may call
    // TabDlgDestroy, which then has nothing to do.
    DlgDataFree(dialog);
    SendMessageA(dialog, WM_DESTROY, 0, 0);
    return FALSE;
  }
  return TabDlgAddPages(dialog, pages, count, bitmapId, instance);
}

BOOL TabDlgAddPages(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance) {
  return TabDlgAddPagesEx(dialog, pages, count, bitmapId, instance, FALSE);
}

BOOL TabDlgAddSiblingPages(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance) {
  return TabDlgAddPagesEx(dialog, pages, count, bitmapId, instance, TRUE);
}

BOOL TabDlgAddPagesEx(HWND dialog, const TabDlgPage* pages, int count, UINT bitmapId, HINSTANCE instance,
                      BOOL sibling) {
  TabDlgData* d = DataOf(dialog);
  if (!d || !d->tabControl || count < 0 || (count > 0 && !pages)) return FALSE;
  HWND tab = d->tabControl;
  // Pages added before stay windows of the dialog; only their block goes.
  if (d->pagesHandle) FreeBlock(d);

  HmHandle handle = 0;
  void* block = nullptr;
  if (!HmAllocLock(&handle, &block, DWORD(std::max(count, 1)) * DWORD(sizeof(HWND)))) return FALSE;

  HIMAGELIST images = nullptr;
  if (bitmapId) {
    images = ImageList_Create(kImageSize, kImageSize, ILC_COLOR, 1, count);
    if (HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(bitmapId))) {
      if (images) ImageList_Add(images, bitmap, nullptr);
      DeleteObject(bitmap);
    }
    if (!images || ImageList_GetImageCount(images) < count) {
      if (images) ImageList_Destroy(images);
      HmUnlockFree(&handle);
      return FALSE;
    }
    if (HIMAGELIST old = TabCtrl_SetImageList(tab, images)) ImageList_Destroy(old);
  }

  d->pagesHandle = handle;
  d->pages = static_cast<HWND*>(block);
  d->pageCount = count;
  HWND parent = sibling ? dialog : tab;
  for (int i = 0; i < count; ++i) {
    const TabDlgPage& page = pages[i];
    char text[sizeof page.text];
    TabText(page, text);
    TCITEMA item{};
    item.mask = TCIF_TEXT | (images ? TCIF_IMAGE : 0);
    item.pszText = text;
    item.iImage = page.image;
    TabCtrl_InsertItem(tab, i, &item);
    HWND window = MakePage(page, instance, parent);
    d = DataOf(dialog);  // the page's WM_INITDIALOG may have ended the dialog
    if (!d) return FALSE;
    d->pages[i] = window;
    // The height of tab 0 is taken once it exists.
    if (window) PlaceHidden(window, PagePlace(dialog, tab, sibling));
  }

  TabCtrl_SetCurSel(tab, 0);
  TabDlgShowSelectedPage(dialog);
  JoinHook(dialog);
  return TRUE;
}

void TabDlgShowSelectedPage(HWND dialog) {
  TabDlgData* d = DataOf(dialog);
  if (!d) return;
  int sel = TabCtrl_GetCurSel(d->tabControl);
  if (sel < 0 || sel >= d->pageCount || !d->pages[sel]) return;
  if (d->currentPage && d->currentPage != d->pages[sel]) ShowWindow(d->currentPage, SW_HIDE);
  d->currentPage = d->pages[sel];
  SetWindowPos(d->currentPage, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(d->currentPage, SW_SHOW);
}

BOOL TabDlgOnNotify(HWND dialog, UINT message, WPARAM wParam, const NMHDR* header) {
  if (message != WM_NOTIFY || !header || header->code != TCN_SELCHANGE) return FALSE;
  TabDlgData* d = DataOf(dialog);
  // Another tab control of the dialog does not switch the pages.
  if (!d || header->hwndFrom != d->tabControl) return FALSE;
  TabDlgShowSelectedPage(dialog);
  return TRUE;
}

BOOL TabDlgInsertPage(HWND dialog, int index, const TabDlgPage* page, HINSTANCE instance, BOOL withImage) {
  TabDlgData* d = DataOf(dialog);
  if (!d || !page || index < 0 || index > d->pageCount) return FALSE;
  void* block = d->pages;
  DWORD bytes = DWORD(d->pageCount + 1) * DWORD(sizeof(HWND));
  if (d->pagesHandle) {
    if (!HmReAllocLock(&d->pagesHandle, &block, bytes)) return FALSE;
  } else if (!HmAllocLock(&d->pagesHandle, &block, bytes)) {
    return FALSE;
  }
  d->pages = static_cast<HWND*>(block);
  std::memmove(d->pages + index + 1, d->pages + index, size_t(d->pageCount - index) * sizeof(HWND));
  d->pages[index] = nullptr;
  ++d->pageCount;

  HWND tab = d->tabControl;
  char text[sizeof page->text];
  TabText(*page, text);
  TCITEMA item{};
  item.mask = TCIF_TEXT | (withImage ? TCIF_IMAGE : 0);
  item.pszText = text;
  item.iImage = page->image;
  TabCtrl_InsertItem(tab, index, &item);
  HWND window = MakePage(*page, instance, tab);
  d = DataOf(dialog);
  if (!d) return FALSE;
  if (!window) {
    // Tabs and pages stay one for one: the tab goes again.
    TabCtrl_DeleteItem(tab, index);
    std::memmove(d->pages + index, d->pages + index + 1, size_t(d->pageCount - index - 1) * sizeof(HWND));
    --d->pageCount;
    return FALSE;
  }
  d->pages[index] = window;
  PlaceHidden(window, PagePlace(dialog, tab, false));
  return TRUE;
}

BOOL TabDlgRemovePage(HWND dialog, int index) {
  TabDlgData* d = DataOf(dialog);
  if (!d || index < 0 || index >= d->pageCount) return FALSE;
  int left = d->pageCount - 1;
  HmHandle handle = 0;
  void* block = nullptr;
  if (!HmAllocLock(&handle, &block, DWORD(std::max(left, 1)) * DWORD(sizeof(HWND)))) return FALSE;
  auto* pages = static_cast<HWND*>(block);
  HWND gone = d->pages[index];
  std::copy(d->pages, d->pages + index, pages);
  std::copy(d->pages + index + 1, d->pages + d->pageCount, pages + index);
  HmUnlockFree(&d->pagesHandle);
  d->pagesHandle = handle;
  d->pages = pages;
  d->pageCount = left;
  if (d->currentPage == gone) d->currentPage = nullptr;
  TabCtrl_DeleteItem(d->tabControl, index);
  if (gone && IsWindow(gone)) DestroyWindow(gone);
  return TRUE;
}

BOOL TabDlgBroadcastAnds(UINT message) {
  return message == WM_DESTROY || message == WM_MOVE || message == WM_SIZE || message == WM_CLOSE ||
         message == WM_COMMAND || (message >= 0x5000 && message <= 0x5FFF);
}

LRESULT TabDlgBroadcast(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TabDlgData* d = DataOf(dialog);
  if (!d) return 0;
  bool combined = TabDlgBroadcastAnds(message);
  LRESULT result = 1;
  // A page may remove pages while it handles the message: the windows are
  // taken first and each is checked before it is sent to.
  std::vector<HWND> pages(d->pages, d->pages + d->pageCount);
  for (HWND page : pages) {
    if (!page || !IsWindow(page)) continue;
    result &= SendMessageA(page, message, wParam, lParam);
  }
  return combined ? result : 0;
}

HWND TabDlgGetOwnerDialog(HWND window) {
  if (!window) return nullptr;
  HWND parent = GetParent(window);
  if (!IsClass(parent, WC_TABCONTROLA)) return nullptr;
  return GetParent(parent);
}

void TabDlgDestroy(HWND dialog) {
  TabDlgData* d = DataOf(dialog);
  if (!d) return;
  DestroyPages(d);
  if ((d = DataOf(dialog))) {
    FreeBlock(d);
    if (HIMAGELIST images = TabCtrl_SetImageList(d->tabControl, nullptr)) ImageList_Destroy(images);
  }
  LeaveHook(dialog);
  DlgDataFree(dialog);
}

int TabDlgEnd(HWND dialog) {
  TabDlgData* d = DataOf(dialog);
  if (!d) return -1;
  int selected = TabCtrl_GetCurSel(d->tabControl);
  DestroyPages(d);
  if ((d = DataOf(dialog))) {
    // The list comes off the tab control too, which would otherwise draw
    // from a destroyed list.
    if (HIMAGELIST images = TabCtrl_SetImageList(d->tabControl, nullptr)) {
      ImageList_Remove(images, -1);
      ImageList_Destroy(images);
    }
    FreeBlock(d);
  }
  // Left in the hook list, the ended dialog would stand between the hook and
  // every other tabbed dialog.
  LeaveHook(dialog);
  DlgDataFree(dialog);
  return selected;
}

int TabDlgHookedDialogCount() { return int(g_hooked.size()); }

BOOL TabDlgHookInstalled() { return g_hook != nullptr; }
