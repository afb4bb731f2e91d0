// The object picker dialog and its list logic.
#include "app/dialogs/objpicker.h"

#include <cstring>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/macitems.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/cursors.h"
#include "mac/inert.h"
#include "mac/ports.h"
#include "mac/strings.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// Runs a modal picker that lets the user choose a target object and a camera or light as source.
// EditRunPropertiesDialog makes the port, the dialog's start builds the global object array, and
// ObjPickFillLists shows it in the list and the combo. The controls hold only names, so each
// choice is turned back into an object by searching the array, which must therefore live until the
// dialog has ended. Choosing another source refills both controls, and OK writes the target to
// slot A.
SceneObject** gArray = nullptr;
int32_t gCount = 0;
GrafPort* gPort = nullptr;

bool IsSource(const SceneObject* o) { return o && (o->type == kObjLight || o->type == kObjCamera); }

void NameText(const SceneObject* o, char* out) {
  size_t n = o->name[0] > 31 ? 31 : o->name[0];
  std::memcpy(out, o->name + 1, n);
  out[n] = 0;
}

// Text beyond 31 characters is cut. No terminator is written, so callers pass a zeroed buffer.
void ToPascal(const char* text, unsigned char* out) {
  size_t n = std::strlen(text);
  if (n > 31) n = 31;
  out[0] = (unsigned char)n;
  std::memcpy(out + 1, text, n);
}

// Shows text `id` with the warning icon over `owner`.
void WarnById(HWND owner, int id) {
  HINSTANCE instance = AfxGetResourceHandle();
  char text[512] = "", caption[128] = "";
  LoadStringA(instance, id, text, sizeof text);
  LoadStringA(instance, kTxtAppTitle, caption, sizeof caption);
  ::MessageBoxA(owner, text, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace

// Pointer and count are reset together, so a repeated call does nothing and loops over the array
// run zero times.
void ObjPickFreeArray() {
  if (gArray) EngFreeObjectArray(gArray);
  gArray = nullptr;
  gCount = 0;
}

void ObjPickFindByName(ConstStr255Param name, SceneObject** slot) {
  if (!name || !slot) return;
  for (int32_t i = 0; i < gCount; ++i)
    if (EqualString(gArray[i]->name, name)) {
      *slot = gArray[i];
      return;
    }
}

SceneObject* ObjPickSelectedObject(HWND list) {
  int sel = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel < 0) return nullptr;
  char text[150] = "";
  // LB_GETTEXT takes no buffer size, so a text that would not fit with its terminator is turned
  // away first.
  if ((int)::SendMessageA(list, LB_GETTEXTLEN, sel, 0) >= (int)sizeof text) return nullptr;
  ::SendMessageA(list, LB_GETTEXT, sel, (LPARAM)text);
  unsigned char name[33] = {};
  ToPascal(text, name);
  // ObjPickFindByName leaves the slot alone when nothing matches, so it must start as null.
  SceneObject* found = nullptr;
  ObjPickFindByName(name, &found);
  return found;
}

// With nothing selected the slot becomes null, which makes EditRunPropertiesDialog answer 0 even
// after OK.
void ObjPickOnOK(int16_t code, SceneObject** slot, HWND list) {
  if (code != 2 && slot) *slot = ObjPickSelectedObject(list);
}

void ObjPickFillDialog(int32_t flag, SceneObject** a, SceneObject** b, HWND dialog) {
  SetDialogDefaultItem(gPort, flag ? 5 : 6);
  // The old array is released first because the next call overwrites its pointer.
  ObjPickFreeArray();
  if (EngObjectArray(EngGetSceneRoot(), &gArray, &gCount, 1, 1) != 0 || !gArray) {
    gArray = nullptr;
    gCount = 0;
  }
  if (gCount > 0) ObjPickFillLists(a, b, dialog);
}

void ObjPickFillLists(SceneObject** a, SceneObject** b, HWND dialog) {
  HWND list = ::GetDlgItem(dialog, IDC_PICK_OBJECTS);
  HWND combo = ::GetDlgItem(dialog, IDC_PICK_SOURCES);
  SceneObject* cur = a ? *a : nullptr;
  int curList = -1, curCombo = -1, lastOther = -1;
  bool curIsSource = false;
  for (int32_t i = 0; i < gCount; ++i) {
    SceneObject* o = gArray[i];
    char name[33];
    NameText(o, name);
    ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
    if (IsSource(o)) ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name);
    if (cur && EqualString(o->name, cur->name)) {
      // The array index doubles as the list row, which holds only while the list keeps the array's
      // order.
      curList = (int)i;
      // Meaningful only when the current object is a source: its name was then just appended, so
      // it sits at count - 1. The other case does not use this value.
      curCombo = (int)::SendMessageA(combo, CB_GETCOUNT, 0, 0) - 1;
      curIsSource = IsSource(cur);
      continue;
    }
    lastOther = (int)i;
  }
  char source[150] = "";
  // When slot A holds a source, that object moves to the combo's role and A receives a new target.
  if (cur && curIsSource) {
    ::SendMessageA(combo, CB_SETCURSEL, curCombo, 0);
    if (curCombo >= 0) ::SendMessageA(combo, CB_GETLBTEXT, curCombo, (LPARAM)source);
    // The default target is the last object, in name order, other than the
    // source; without one slot A holds none (the index was never set).
    if (lastOther >= 0) {
      ::SendMessageA(list, LB_SETCURSEL, lastOther, 0);
      *a = gArray[lastOther];
    } else {
      *a = nullptr;
    }
  } else {
    if (!b || *b == (a ? *a : nullptr)) {
      std::strcpy(source, "Camera");
      // The literal is split because a hex escape takes in every hex digit that follows: in one
      // piece, the 'C' and 'a' would become part of the length byte.
      if (b) ObjPickFindByName((ConstStr255Param) "\x06" "Camera", b);
    } else if (*b) {
      NameText(*b, source);
    }
    // A name that is not found gives -1, and CB_SETCURSEL with -1 clears the selection.
    int at = (int)::SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)source);
    ::SendMessageA(combo, CB_SETCURSEL, at, 0);
    ::SendMessageA(list, LB_SETCURSEL, curList, 0);
  }
  // The source leaves the list; the target stays selected by its name, not
  // by an index that the removal may have moved.
  char target[150] = "";
  int sel = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel >= 0) ::SendMessageA(list, LB_GETTEXT, sel, (LPARAM)target);
  // With Ball, Camera, Cube and A on Camera, Cube is selected at row 2 and Camera is found at row
  // 1. After the deletion Cube is at row 1 and is selected again by name.
  int own = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)source);
  if (own >= 0) ::SendMessageA(list, LB_DELETESTRING, own, 0);
  if (sel >= 0 && own != sel)
    ::SendMessageA(list, LB_SETCURSEL, ::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)target), 0);
}

// CB_SETCURSEL does not send CBN_SELCHANGE, so refilling the combo inside OnSourceChange does not
// call the handler again.
BEGIN_MESSAGE_MAP(CObjPickDlg, CDlgHlp)
  ON_CONTROL(LBN_DBLCLK, IDC_PICK_OBJECTS, OnListDoubleClick)
  ON_CONTROL(CBN_SELCHANGE, IDC_PICK_SOURCES, OnSourceChange)
END_MESSAGE_MAP()

CObjPickDlg::CObjPickDlg(SceneObject** a, SceneObject** b, CWnd* pParentWnd)
    : CDlgHlp(IDD_OBJECT_PICKER, pParentWnd), m_a(a), m_b(b) {}

BOOL CObjPickDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // Comes before ObjPickFillDialog, which sets the default item through this port.
  if (gPort) TbAttachPortWindow(gPort, this, m_hWnd);
  ObjPickFillDialog(0, m_a, m_b, m_hWnd);
  HWND list = ::GetDlgItem(m_hWnd, IDC_PICK_OBJECTS);
  ::SetFocus(list);
  // The entry the lists chose (the default target) stays selected; entry 0
  // otherwise.  An empty list has nothing to pick.
  int chosen = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if ((int)::SendMessageA(list, LB_SETCURSEL, chosen >= 0 ? chosen : 0, 0) < 0) {
    WarnById(m_hWnd, IDS_PICK_NO_OBJECTS);
    EndDialog(IDCANCEL);
  }
  // FALSE keeps the focus on the list; TRUE would let Windows move it to the default control.
  return FALSE;
}

void CObjPickDlg::OnListDoubleClick() { OnOK(); }

void CObjPickDlg::OnSourceChange() {
  UpdateData(TRUE);
  HWND list = ::GetDlgItem(m_hWnd, IDC_PICK_OBJECTS);
  HWND combo = ::GetDlgItem(m_hWnd, IDC_PICK_SOURCES);
  int sel = (int)::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[150] = "";
  if (sel >= 0) ::SendMessageA(combo, CB_GETLBTEXT, sel, (LPARAM)text);
  unsigned char name[33] = {};
  ToPascal(text, name);
  // Slot B must change before the refill, since ObjPickFillLists reads the source from it.
  ObjPickFindByName(name, m_b);
  // The list's choice is kept by its name: the new source may sit before
  // it in the list, or the old source come back there.
  char chosen[150] = "";
  int listSel = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (listSel >= 0) ::SendMessageA(list, LB_GETTEXT, listSel, (LPARAM)chosen);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  ObjPickFillLists(m_a, m_b, m_hWnd);
  // The refill selected its own target, so the user's choice is put back. If that choice became
  // the source, its row number is used: from Ball, Cube, Lamp with Lamp at row 2, choosing Lamp in
  // place of Camera gives Ball, Camera, Cube, and row 2 selects Cube.
  if (listSel >= 0) {
    int at = (int)::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)chosen);
    ::SendMessageA(list, LB_SETCURSEL, at >= 0 ? at : listSel, 0);
  }
}

void CObjPickDlg::OnOK() {
  ObjPickOnOK(1, m_a, ::GetDlgItem(m_hWnd, IDC_PICK_OBJECTS));
  EndDialog(IDOK);
}

void CObjPickDlg::OnCancel() { EndDialog(IDCANCEL); }

int32_t EditRunPropertiesDialog(SceneObject** a, SceneObject** b, int32_t) {
  TbSetCursorById(2);
  // Starts without an array, so the first fill has nothing to release.
  gArray = nullptr;
  gCount = 0;
  gPort = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 1, 0, nullptr, 0, 0);
  CWinApp* app = AfxGetApp();
  CWnd* frame = app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? app->m_pMainWnd : nullptr;
  int result = IDCANCEL;
  {
    // The inner block ends the dialog object's life before the port attached to it is disposed of.
    CObjPickDlg dialog(a, b, frame);
    result = (int)dialog.DoModal();
  }
  if (gPort) {
    TbSetCursorById(1);
    MacDlgDispose(gPort);
    TbDisposePort(gPort);
    gPort = nullptr;
  }
  ObjPickFreeArray();
  // The condition covers the whole expression: the answer is 1 only without Cancel and with an
  // object in slot A.
  return result != IDCANCEL && a && *a ? 1 : 0;
}
