// The save-style dialog.
#include "printman/ui/pmstyledlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "printman/pmstyle.h"
#include "printman/ui/pmstylesheet.h"
#include "printman/ui/prncommon.h"
#include "suite/controls/checktree.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

constexpr int kTemplate = 12305;
constexpr int kName = 5180;
constexpr int kTree = 5181;
constexpr int kHelp = 9;
constexpr int kSheetCombo = 5050;
constexpr int kBitmap = 12293;
constexpr UINT kDialogOpenMessage = 0x5090;
constexpr int kMaxStyles = 800;
constexpr UINT kTxtTooMany = 12673;
constexpr UINT kTxtReplace = 12674;
constexpr UINT kTxtCannotSave = 12675;
// Set in the lParam of a group's tree item, over the group's number. Style items carry their plain
// index 0 to 49, so this one bit tells Expanded which kind it has.
constexpr LPARAM kGroupFlag = static_cast<LPARAM>(0x80000000u);

// The groups' captions and each item's group and caption.
// @text 12768-12773
constexpr UINT kGroupText[6] = {12770, 12768, 12769, 12771, 12772, 12773};
// @text 12784-12790
// @text 12792-12834
constexpr struct {
  // The index into kGroupText, 0 to 5. The row's own position in kItems is the item's bit number
  // in the style mask, so moving a row changes which bit its check box sets.
  int group;
  UINT text;
} kItems[50] = {
    {0, 12805}, {0, 12813}, {0, 12814}, {0, 12796}, {0, 12797}, {0, 12834}, {0, 12798}, {0, 12799}, {0, 12800},
    {0, 12801}, {0, 12802}, {1, 12811}, {1, 12812}, {1, 12784}, {1, 12785}, {1, 12786}, {1, 12787}, {1, 12790},
    {1, 12815}, {1, 12788}, {1, 12789}, {2, 12792}, {2, 12793}, {2, 12794}, {2, 12795}, {2, 12806}, {2, 12807},
    {2, 12808}, {2, 12809}, {3, 12803}, {3, 12804}, {3, 12810}, {4, 12816}, {4, 12817}, {4, 12818}, {4, 12819},
    {4, 12820}, {4, 12821}, {5, 12822}, {5, 12823}, {5, 12824}, {5, 12825}, {5, 12826}, {5, 12827}, {5, 12828},
    {5, 12829}, {5, 12830}, {5, 12831}, {5, 12832}, {5, 12833},
};

// The dialog's working data: made in WM_INITDIALOG, kept in DWLP_USER and deleted in WM_DESTROY.
// The job is borrowed from the caller and outlives it.
struct SaveState {
  PrintJob* job;
  // A working copy of the style's mask. Ten bytes give 80 bits for 50 items; Ok sets bits 0 to 49,
  // and the others keep the values copied from the job.
  uint8_t mask[10];
  // Null when the bitmap could not be loaded; the tree then works without pictures.
  HIMAGELIST images;
  // The tree handles by item number, filled by Init. Ok reads the check states through them and
  // PrintStyleTreeItemOf searches them.
  HTREEITEM items[50];
};

void Warn(PrintJob* job, HWND owner, const char* text) {
  MessageBoxA(owner, text, job->title, MB_OK | MB_ICONEXCLAMATION);
}

std::string Formatted(UINT id, const char* name) {
  char text[256];
  RtFormatChecked(text, sizeof text, RtLoadString(id), "%s", "s", name);
  return text;
}

// The same picture serves the selected and the unselected row, so selecting a row does not change
// it. The state is 1 for an item that starts checked, else 0.
HTREEITEM Insert(HWND d, HTREEITEM parent, const char* text, int image, LPARAM param, int state) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  ins.item.pszText = const_cast<char*>(text);
  ins.item.iImage = ins.item.iSelectedImage = image;
  ins.item.lParam = param;
  return TreeInsertItem(d, kTree, &ins, state);
}

void Init(HWND d, SaveState* s) {
  UiSetDialogFont(d, RtResourceInstance(), CfgGet3DLook());
  // The limit agrees with the 61 bytes Ok reads, terminator included, and with
  // PrintStyleComboFind, which passes over entries longer than 60 characters.
  SendDlgItemMessageA(d, kName, EM_LIMITTEXT, 60, 0);
  SetDlgItemTextA(d, kName, s->job->style.name);
  SendDlgItemMessageA(d, kName, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(d, kName));
  TreeAttach(d, kTree);
  std::memcpy(s->mask, s->job->style.mask, sizeof s->mask);
  s->images = ImageList_LoadImageA(RtResourceInstance(), MAKEINTRESOURCEA(kBitmap), 16, 3, RGB(0, 0, 255),
                                   IMAGE_BITMAP, 0);
  if (s->images) {
    ImageList_SetBkColor(s->images, GetSysColor(COLOR_WINDOW));
    SendDlgItemMessageA(d, kTree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(s->images));
  }
  // The groups go in first, since each style item needs its parent's handle.
  HTREEITEM groups[6];
  for (int g = 0; g < 6; ++g)
    groups[g] = Insert(d, TVI_ROOT, RtLoadString(kGroupText[g]), 0, kGroupFlag | g, 0);
  // Items are added group by group, yet i stays the position in kItems, so items[i] and mask bit i
  // belong together whatever the order in the tree.
  for (int g = 0; g < 6; ++g)
    for (int i = 0; i < 50; ++i)
      if (kItems[i].group == g)
        s->items[i] = Insert(d, groups[g], RtLoadString(kItems[i].text), 2, i, BitSetTest(s->mask, i) ? 1 : 0);
}

// Takes the check boxes into the job's style mask before saving, because PrintStyleSave is given
// just the job and the name.
bool Ok(HWND d, SaveState* s) {
  for (int i = 0; i < 50; ++i) BitSetSet(s->mask, i, TreeGetCheckState(d, kTree, s->items[i]) == 1);
  std::memcpy(s->job->style.mask, s->mask, sizeof s->mask);
  char name[64] = "";
  GetDlgItemTextA(d, kName, name, 61);
  return PrintStyleSaveAs(s->job, d, name);
}

// Swaps a group's picture when it opens or closes: 0 closed, 1 open. A style item keeps picture 2.
void Expanded(HWND d, const NMTREEVIEWA* nm) {
  TVITEMA item{};
  item.hItem = nm->itemNew.hItem;
  item.mask = TVIF_PARAM | TVIF_STATE;
  item.stateMask = TVIS_EXPANDED;
  if (!SendDlgItemMessageA(d, kTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return;
  // The mask is narrowed to the pictures, so the write below leaves the item's state and lParam
  // alone.
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  if (item.lParam & kGroupFlag)
    item.iImage = item.iSelectedImage = (item.state & TVIS_EXPANDED) ? 1 : 0;
  else
    item.iImage = item.iSelectedImage = 2;
  SendDlgItemMessageA(d, kTree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// Everything that can refuse the name runs first; pages, saved style and combo are touched after
// that. Without the sheet's combo the name counts as new and neither the question nor the limit
// applies.
bool PrintStyleSaveAs(PrintJob* job, HWND saveDialog, const char* name) {
  if (!job) return false;
  HWND sheet = GetParent(saveDialog);
  if (!PrintStyleNameValid(job, name, saveDialog, true)) return false;
  HWND combo = GetDlgItem(sheet, kSheetCombo);
  bool known = combo && PrintStyleComboFind(combo, name) >= 0;
  if (known) {
    if (MessageBoxA(saveDialog, Formatted(kTxtReplace, name).c_str(), job->title, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
      return false;
  } else if (combo && SendMessageA(combo, CB_GETCOUNT, 0, 0) >= kMaxStyles) {
    // Reached for a new name alone: with 800 styles listed, an existing one can still be replaced.
    Warn(job, saveDialog, RtLoadString(kTxtTooMany));
    return false;
  }
  // The hook is optional. It has to run before PrintStyleSave, which would otherwise save the job
  // without the pages' latest input.
  if (PrintStyleGetHooks().storePages) PrintStyleGetHooks().storePages(job, sheet);
  if (!PrintStyleSave(job, name)) {
    Warn(job, saveDialog, Formatted(kTxtCannotSave, name).c_str());
    return false;
  }
  if (combo) {
    // CB_ADDSTRING returns where the name landed, which in a sorted combo need not be the end.
    int at = known ? PrintStyleComboFind(combo, name)
                   : static_cast<int>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // Follows the selection, because the delete button is set from the combo's text.
    PrintStyleEnableDelete(job, sheet);
  }
  return true;
}

int PrintStyleTreeItemOf(HWND d, HTREEITEM item) {
  auto* s = reinterpret_cast<SaveState*>(GetWindowLongPtrA(d, DWLP_USER));
  if (!s) return -1;
  for (int i = 0; i < 50; ++i)
    if (s->items[i] == item) return i;
  return -1;
}

// The state is null before WM_INITDIALOG has stored it and after WM_DESTROY has cleared it, so the
// messages that use it test it first.
INT_PTR CALLBACK PrintStyleSaveDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<SaveState*>(GetWindowLongPtrA(d, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      if (!lParam) return TRUE;
      auto* state = new SaveState{};
      state->job = reinterpret_cast<PrintJob*>(lParam);
      SetWindowLongPtrA(d, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      Init(d, state);
      return FALSE;  // the focus is in the name
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // A refused or failed save leaves the dialog open for another name.
          if (s && Ok(d, s)) EndDialog(d, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(d, IDCANCEL); return TRUE;
        case kHelp: PrnHelpTopic(d, kTemplate); return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<const NMHDR*>(lParam);
      if (nm && nm->idFrom == kTree && nm->code == TVN_ITEMEXPANDED)
        Expanded(d, reinterpret_cast<const NMTREEVIEWA*>(lParam));
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(d, message, wParam, lParam, kTemplate); return TRUE;
    case WM_DESTROY:
      if (GetParent(d)) SendMessageA(GetParent(d), kDialogOpenMessage, 0, 0);
      if (s) {
        // A tree view does not destroy the image list it was given, so the dialog does.
        if (s->images) ImageList_Destroy(s->images);
        delete s;
        // Cleared so that a message arriving after this finds no state instead of the deleted one.
        SetWindowLongPtrA(d, DWLP_USER, 0);
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR PrintStyleSaveRun(HWND sheet, PrintJob* job) {
  // The tree view's class.
  InitCommonControls();
  return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplate), sheet, PrintStyleSaveDlgProc,
                         reinterpret_cast<LPARAM>(job));
}
