// The recent folders of the import dialog: five slots kept in the
// manager's settings file, the popup menu that offers them and the dialog
// that edits the list.
#include <cstdlib>
#include <cstring>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltdlgids.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

namespace {

constexpr size_t kSlot = 260;
enum : int { kList = 267, kAdd = 60018, kRemove = 60019 };

// The caller owns the block and must release it with std::free. A null text gives an empty string,
// and null comes back only when the allocation fails. Since calloc clears all 260 bytes, the last
// one stays zero after the copy.
char* NewSlot(const char* text) {
  char* block = (char*)std::calloc(kSlot, 1);
  // A text longer than the slot is cut: 259 characters and the zero.
  if (block && text) std::strncpy(block, text, kSlot - 1);
  return block;
}

}  // namespace

FltRecentFolders::~FltRecentFolders() {
  for (char*& s : slot) {
    std::free(s);
    s = nullptr;
  }
}

// Stops at the first null slot, so a folder behind a gap is not counted. The used slots therefore
// have to sit together at the front, which Remove preserves by shifting.
int32_t FltRecentFolders::Count() const {
  int32_t n = 0;
  while (n < 5 && slot[n]) ++n;
  return n;
}

void FltRecentFolders::Read(const char* file) {
  for (int i = 0; i < 5; ++i) {
    // Freeing the old text first lets Read run again on a filled list. A setting that comes back
    // empty leaves its slot null.
    std::free(slot[i]);
    slot[i] = nullptr;
    char text[kSlot] = "";
    FltReadSettingText(kTxtRecentSection, kTxtRecentKeys + i, "", text, sizeof text, file);
    if (text[0]) slot[i] = NewSlot(text);
  }
  read = true;
}

void FltRecentFolders::Write(const char* file) const {
  const int32_t n = Count();
  // All five keys are written, not just the used ones. With two folders left, the last three keys
  // are overwritten too, so a removed folder does not come back at the next Read.
  for (int i = 0; i < 5; ++i) FltWriteSettingText(kTxtRecentSection, kTxtRecentKeys + i, i < n ? slot[i] : "", file);
}

// Returns the index of the slot it filled, or -1 when all five are taken or the allocation fails.
int32_t FltRecentFolders::Add(const char* text) {
  const int32_t n = Count();
  if (n >= 5) return -1;
  std::free(slot[n]);
  slot[n] = NewSlot(text);
  return slot[n] ? n : -1;
}

// Fills a null slot as well as replacing a text, so an index past Count would leave a gap in front
// of it. Texts are cut at 259 characters, as in NewSlot.
void FltRecentFolders::Set(int32_t index, const char* text) {
  if (index < 0 || index >= 5 || !text) return;
  if (!slot[index]) slot[index] = NewSlot(text);
  if (!slot[index]) return;
  std::strncpy(slot[index], text, kSlot - 1);
  slot[index][kSlot - 1] = 0;
}

void FltRecentFolders::Remove(int32_t index) {
  if (index < 0 || index >= 5 || !slot[index]) return;
  std::free(slot[index]);
  for (int i = index; i < 4; ++i) slot[i] = slot[i + 1];
  // After the shift slot[3] holds the pointer that slot[4] had. Clearing the last one keeps the
  // destructor from freeing the same block twice.
  slot[4] = nullptr;
}

// The caller owns the returned menu. Commands 10000 to 10004 carry the slot index as their offset
// from 10000, and 10005 opens the editor; a null or empty list gives that entry alone.
HMENU FltRecentFoldersMenu(const FltRecentFolders* list) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const int32_t n = list ? list->Count() : 0;
  for (int32_t i = 0; i < n; ++i) {
    char text[64];
    FltShortenPath(list->slot[i], text, sizeof text, 25);
    AppendMenuA(menu, MF_STRING, (UINT_PTR)(10000 + i), text);
  }
  if (n) AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 10005, RtLoadString(kTxtEditFolders));
  return menu;
}

namespace {

void AddItem(HWND list, int index) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index;
  // The item stores no text of its own: the list view asks for it through LVN_GETDISPINFOA, and
  // RecentProc answers from the slot with the same index. Items and slots must therefore stay in
  // the same order.
  item.pszText = LPSTR_TEXTCALLBACKA;
  item.lParam = index;
  SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
}

INT_PTR CALLBACK RecentProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  FltRecentFolders* s = reinterpret_cast<FltRecentFolders*>(GetWindowLongPtrA(d, DWLP_USER));
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<FltRecentFolders*>(lParam);
    SetWindowLongPtrA(d, DWLP_USER, lParam);
    HWND list = GetDlgItem(d, kList);
    HIMAGELIST images =
        ImageList_LoadBitmap(RtResourceInstance(), MAKEINTRESOURCEA(kBmpRecent), 16, 0, RGB(255, 0, 255));
    // The list view owns the image list (no LVS_SHAREIMAGELISTS).
    if (images) SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
    for (int i = 0; i < s->Count(); ++i) AddItem(list, i);
    return TRUE;
  }
  // Some messages arrive before WM_INITDIALOG has stored the pointer.
  if (!s) return FALSE;
  HWND list = GetDlgItem(d, kList);
  switch (message) {
    case WM_NOTIFY: {
      const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
      if (h->code == LVN_GETDISPINFOA) {
        NMLVDISPINFOA* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        const int at = info->item.iItem;
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
          const char* text = at >= 0 && at < 5 && s->slot[at] ? s->slot[at] : "";
          std::strncpy(info->item.pszText, text, (size_t)info->item.cchTextMax - 1);
          info->item.pszText[info->item.cchTextMax - 1] = 0;
        }
        return TRUE;
      }
      if (h->code == LVN_ENDLABELEDITA) {
        const NMLVDISPINFOA* info = reinterpret_cast<const NMLVDISPINFOA*>(lParam);
        // A cancelled edit keeps the text.
        if (info->item.pszText) s->Set(info->item.iItem, info->item.pszText);
        // A dialog procedure's own return value does not reach the sender of WM_NOTIFY, so the
        // answer goes through DWLP_MSGRESULT; TRUE lets the list view accept the edited label.
        SetWindowLongPtrA(d, DWLP_MSGRESULT, info->item.pszText ? TRUE : FALSE);
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAdd: {
          int at = s->Add(RtLoadString(kTxtNewFolder));
          if (at < 0) return TRUE;
          AddItem(list, at);
          // LVM_EDITLABELA needs the list to have the focus, so this has to come first.
          SetFocus(list);
          SendMessageA(list, LVM_EDITLABELA, WPARAM(at), 0);
          return TRUE;
        }
        case kRemove: {
          int at;
          // The search restarts from the top each time because both the slots and the items move
          // up by one after a removal. With items 1 and 3 selected, 1 goes first, and the old 3 is
          // then found at 2.
          while ((at = (int)SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) >= 0) {
            s->Remove(at);
            SendMessageA(list, LVM_DELETEITEM, WPARAM(at), 0);
          }
          InvalidateRect(list, nullptr, TRUE);
          return TRUE;
        }
        case IDOK:
        case IDCANCEL: EndDialog(d, LOWORD(wParam)); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// The dialog edits the caller's object directly, so changes stand whichever button closes it.
// Nothing is stored in the settings file here; that takes a call to Write.
void FltRecentFoldersDialog(HWND owner, FltRecentFolders* list) {
  if (!list) return;
  // Registers the list view class, without which the dialog could not create its list.
  InitCommonControls();
  DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kDlgRecent), owner, RecentProc, (LPARAM)list);
}
