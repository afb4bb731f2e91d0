// The key property sheet and its one page.
#include "app/edit/tlkeysheet.h"

#include <cstdio>
#include <cstring>

#include "app/edit/tlrows.h"
#include "app/edit/tlwin.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "suite/controls/slider.h"
#include "suite/controls/tabctl.h"
#include "suite/ui/tabdlg.h"

namespace {

// Runs the modal property sheet that edits the eases and the smooth option of a working key.
// TlRunKeySheet opens the frame, whose tab dialog service creates the page window, and the page
// object reaches that window through gPendingPage because PageProc is a plain callback. Slider
// moves change only the controls until OK, when the frame has the page store them in the working
// key; the option buttons write to it at once. Throughout, the two eases are held to a sum of at
// most 100. Copying the result to the real keys is left to the caller.
CKeyPropPage* gPendingPage = nullptr;

constexpr int kEaseMax = 100;

int Clamp(int v) { return v < 0 ? 0 : (v > kEaseMax ? kEaseMax : v); }

// More than one key chosen: the keys of a text's other characters, taken
// with the key of its row (they have no rows), count as that one key.
bool SeveralChosen(const TlKeyEntry* list) {
  // The count rises only for entries that are not linked parts, and the walk stops at the second
  // one.
  int chosen = 0;
  for (const TlKeyEntry* e = list; e; e = e->next)
    if (!TlIsLinkedPart(e->object) && ++chosen > 1) return true;
  return false;
}

void SetText(HWND dialog, int id, const char* text) { ::SetDlgItemTextA(dialog, id, text); }

// Converts a string led by its length byte. That byte is at most 255, so 256 bytes always hold the
// text and its terminating zero.
void SetPascalText(HWND dialog, int id, const unsigned char* text) {
  char c[256];
  std::memcpy(c, text + 1, text[0]);
  c[text[0]] = 0;
  SetText(dialog, id, c);
}

}  // namespace

// --- The page -------------------------------------------------------------------------------

CKeyPropPage::CKeyPropPage(CWnd* parent, TlKeyEntry* list, AnimKey working)
    : CDialog((UINT)kTlKeyPageTemplate, parent), m_list(list), m_working(working) {}

CKeyPropPage::~CKeyPropPage() {
  // Keeps PageProc from picking up a page that no longer exists.
  if (gPendingPage == this) gPendingPage = nullptr;
  // The window belongs to the tab dialog service; only the attachment goes.
  if (m_hWnd) Detach();
}

void CKeyPropPage::SetPendingPage(CKeyPropPage* page) { gPendingPage = page; }

INT_PTR CALLBACK CKeyPropPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CKeyPropPage* page = gPendingPage;
    // Taken once: a later page window cannot attach to the same object by mistake.
    gPendingPage = nullptr;
    // Without a working key there is nothing to edit: the page is refused.
    if (!page || !page->m_working) return TRUE;
    // Attaching enters the window in the permanent handle map, which is where the lookup for all
    // later messages finds the page.
    if (!page->m_hWnd) page->Attach(hWnd);
    page->OnInitDialog();
    return TRUE;
  }
  auto* page = dynamic_cast<CKeyPropPage*>(CWnd::FromHandlePermanent(hWnd));
  // Messages that arrive before WM_INITDIALOG or after the detach find no page and get the default
  // handling.
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (id == (UINT)kTlKeyEaseOutSlider || id == (UINT)kTlKeyEaseInSlider) {
        // A slider tells its parent of every change of its value.
        page->OnSlider((int)id);
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        // The page is a child dialog, so OK and Cancel are passed to the frame, which stores the
        // values and closes.
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
        return TRUE;
      }
      if ((id == kTlKeyOptionOff || id == kTlKeyOptionOn) && HIWORD(wParam) == BN_CLICKED) {
        page->OnOption(id);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      // The window is going away on its own, so the object lets go of the handle; afterwards
      // Position and SetPosition do nothing with it.
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

// Gives 0 while no window is attached.
int CKeyPropPage::Position(int id) const { return m_hWnd ? SliderGetValue(m_hWnd, id) : 0; }

void CKeyPropPage::SetPosition(int id, int pos) {
  if (m_hWnd) SliderSetValue(m_hWnd, id, Clamp(pos));
}

void CKeyPropPage::ShowPositions() {
  char text[16];
  std::snprintf(text, sizeof text, "%u", (unsigned)Position(kTlKeyEaseOutSlider));
  SetText(m_hWnd, kTlKeyEaseOutText, text);
  std::snprintf(text, sizeof text, "%u", (unsigned)Position(kTlKeyEaseInSlider));
  SetText(m_hWnd, kTlKeyEaseInText, text);
}

BOOL CKeyPropPage::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_working || !m_hWnd) return TRUE;
  const AnimKeyRecord* w = *m_working;
  // Several keys share no single name, kind or time, so a general text replaces the name and the
  // other two fields are emptied.
  if (SeveralChosen(m_list)) {
    Str255 several;
    TbGetString(kTxtTlSeveralKeys, several);
    SetPascalText(m_hWnd, kTlKeyNameText, several);
    SetText(m_hWnd, kTlKeyKindText, "");
    SetText(m_hWnd, kTlKeyTimeText, "");
  } else if (m_list && m_list->object) {
    const SceneObject* o = m_list->object;
    unsigned char name[32];
    std::memcpy(name, o->name, sizeof name);
    // The buffer has room for a length byte and 31 characters. A larger length would make
    // SetPascalText read past its end.
    if (name[0] > 31) name[0] = 31;
    SetPascalText(m_hWnd, kTlKeyNameText, name);
    Str255 kind;
    TbGetString(TlObjectKindTextId(o->type), kind);
    SetPascalText(m_hWnd, kTlKeyKindText, kind);
    Str255 time;
    TlFormatTime(w->time, time, kTlFormatSecHundredths, (float)EngGetFrameRate());
    SetPascalText(m_hWnd, kTlKeyTimeText, time);
  }
  // Both sliders run from 0 to 100 in steps of 1.
  SliderSetRange(m_hWnd, kTlKeyEaseOutSlider, 0, kEaseMax, 1, Clamp(w->easeOut));
  SliderSetRange(m_hWnd, kTlKeyEaseInSlider, 0, kEaseMax, 1, Clamp(w->easeIn));
  SliderSetTicks(m_hWnd, kTlKeyEaseOutSlider, 10);
  SliderSetTicks(m_hWnd, kTlKeyEaseInSlider, 10);
  // Has to follow the range calls, since the texts are read back from the sliders.
  ShowPositions();
  // The two buttons show opposite states of one flag, so exactly one of them is checked.
  const bool on = (w->flags & kKeySmooth) != 0;
  ::CheckDlgButton(m_hWnd, kTlKeyOptionOn, on ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, kTlKeyOptionOff, on ? BST_UNCHECKED : BST_CHECKED);
  return TRUE;
}

// The slider being moved wins and the other gives way. With ease-in at 50, dragging ease-out to 70
// exceeds the 50 left over, so ease-in drops to 30.
void CKeyPropPage::OnSlider(int id) {
  if (!m_hWnd) return;
  const int out = Position(kTlKeyEaseOutSlider);
  const int in = Position(kTlKeyEaseInSlider);
  if (id == kTlKeyEaseOutSlider) {
    if (kEaseMax - in < out) SetPosition(kTlKeyEaseInSlider, kEaseMax - out);
  } else {
    if (kEaseMax - out < in) SetPosition(kTlKeyEaseOutSlider, kEaseMax - in);
  }
  ShowPositions();
}

// Writes straight to the working key. After Cancel this has no effect, because the caller copies
// the working key only when the sheet ends with OK.
void CKeyPropPage::OnOption(UINT id) {
  if (!m_working) return;
  AnimKeyRecord* w = *m_working;
  if (id == kTlKeyOptionOn) w->flags = (int16_t)(w->flags | kKeySmooth);
  else w->flags = (int16_t)(w->flags & ~kKeySmooth);
}

void CKeyPropPage::OnOK() {
  if (!m_working) return;
  AnimKeyRecord* w = *m_working;
  // Stores ease-out first and ease-in second, cutting the other value each time the sum would pass
  // 100. Should the sliders read 80 and 40, ease-in ends at 40 and ease-out is cut to 60.
  const int a = Clamp(Position(kTlKeyEaseOutSlider));
  w->easeOut = (int16_t)a;
  if (kEaseMax - a < w->easeIn) w->easeIn = (int16_t)(kEaseMax - a);
  const int b = Clamp(Position(kTlKeyEaseInSlider));
  w->easeIn = (int16_t)b;
  if (kEaseMax - b < w->easeOut) w->easeOut = (int16_t)(kEaseMax - b);
}

// Nothing to take back, as the edits live only in the working key. The frame closes the dialog
// itself.
void CKeyPropPage::OnCancel() {}

// --- The frame ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKeyPropSheet, CDialog)
  ON_WM_DESTROY()
  ON_NOTIFY(TCN_SELCHANGE, kTlKeySheetTab, OnTabChange)
END_MESSAGE_MAP()

CKeyPropSheet::CKeyPropSheet(CWnd* parent, TlKeyEntry* list, AnimKey working)
    : CDialog((UINT)kTlKeySheetTemplate, parent), m_page(new CKeyPropPage(parent, list, working)) {}

// OnDestroy sets the pointer to null after deleting the page, so this frees it only if that
// handler never ran.
CKeyPropSheet::~CKeyPropSheet() { delete m_page; }

BOOL CKeyPropSheet::OnInitDialog() {
  CDialog::OnInitDialog();
  HINSTANCE instance = AfxGetResourceHandle();
  TabDlgPage table[1] = {};
  table[0].templateId = (UINT)kTlKeyPageTemplate;
  table[0].proc = &CKeyPropPage::PageProc;
  Str255 title;
  TbGetString(kTxtTlKeyPageTitle, title);
  // Copies at most 31 characters, without the length byte, into the zeroed table entry.
  std::memcpy(table[0].text, title + 1, title[0] < 31 ? title[0] : 31);
  // PageProc claims the page while TabDlgInit creates the window, so the pointer must be set
  // before the call. It is cleared after it in case no page window was made.
  CKeyPropPage::SetPendingPage(m_page);
  const BOOL made = TabDlgInit(m_hWnd, table, 1, 0, instance, kTlKeySheetTab);
  CKeyPropPage::SetPendingPage(nullptr);
  if (!made) {
    // No tab control (or no memory for its data): nothing to show.
    EndDialog(IDCANCEL);
    return FALSE;
  }
  HWND tab = ::GetDlgItem(m_hWnd, kTlKeySheetTab);
  TabCtlSelectPage(tab, 0);
  ::SendMessageA(tab, TCM_SETCURSEL, 0, 0);
  // Shows the page only after tab 0 has been made the current one.
  TabDlgShowSelectedPage(m_hWnd);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CKeyPropSheet::OnOK() {
  // The page reads its sliders here, so this must come before the dialog is ended and its controls
  // are destroyed.
  if (m_page) m_page->OnOK();
  EndDialog(IDOK);
}

void CKeyPropSheet::OnCancel() {
  if (m_page) m_page->OnCancel();
  EndDialog(IDCANCEL);
}

void CKeyPropSheet::OnDestroy() {
  // The tab service tears down its windows first, while the page object still exists to handle
  // WM_DESTROY and detach.
  TabDlgDestroy(m_hWnd);
  delete m_page;
  m_page = nullptr;
  CDialog::OnDestroy();
}

void CKeyPropSheet::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  *result = 0;
}

// Returns the dialog's result; IDOK is 1, the value TlOpenKeyProperties tests for. A missing
// working key gives -1, which it treats like Cancel.
int32_t TlRunKeySheet(TlKeyEntry* list, AnimKey working) {
  if (!working) return -1;
  HWND frame = TbSceneFrameWindow();
  CKeyPropSheet sheet(frame ? CWnd::FromHandle(frame) : nullptr, list, working);
  return (int32_t)sheet.DoModal();
}
