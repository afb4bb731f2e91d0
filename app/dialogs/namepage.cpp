// The name page: load, validate, apply and its messages.
#include "app/dialogs/namepage.h"

#include <cstring>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objpropdlg.h"
#include "app/dialogs/objprops.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/ui/tabdlg.h"

// Shows one scene object's name, type, parent and flags on a property page and passes edits to the
// runner behind the PropDlg calls. SetPending must name the page before its window is made;
// PageProc attaches it on WM_INITDIALOG and finds it by window handle from then on. Load fills the
// runner's record and the controls, user edits raise the changed flag, and Validate or Apply
// submits the name. A flag click toggles a bit in the record, which goes to the object together
// with the name.
CObjNamePage* CObjNamePage::sPending = nullptr;

namespace {

constexpr int kNameLimit = 31;

// The name as a zero-terminated text (at most 31 characters).
void NameText(const SceneObject* o, char* out) {
  // The first byte is the length and the text starts at name[1]. With the limit of 31, out needs
  // room for 32 bytes.
  size_t n = o->name[0] > kNameLimit ? kNameLimit : o->name[0];
  std::memcpy(out, o->name + 1, n);
  out[n] = 0;
}

// Skins and meshes share the outline label. For 0, Load leaves the type control as it stands.
int TypeLabel(int16_t type) {
  switch (type) {
    case kObjExtrude: return IDS_TYPE_EXTRUDE;
    case kObjLathe: return IDS_TYPE_LATHE;
    case kObjLight: return IDS_TYPE_LIGHT;
    case kObjCamera: return IDS_TYPE_CAMERA;
    case kObjSkin:
    case kObjMesh: return IDS_TYPE_OUTLINE;
    case kObjText: return IDS_TYPE_TEXT;
    default: return 0;
  }
}

void SetTextById(HWND page, int control, int text) {
  char buffer[256] = "";
  LoadStringA(AfxGetResourceHandle(), text, buffer, sizeof buffer);
  ::SetDlgItemTextA(page, control, buffer);
}

}  // namespace

CObjNamePage::CObjNamePage(SceneObject* object, CWnd* pParentWnd)
    : CDlgHlp(IDD_PAGE_NAME, pParentWnd), m_object(object) {}

CObjNamePage::~CObjNamePage() {
  // A page destroyed before its window was made must not stay pending, or PageProc would attach a
  // dead object.
  if (sPending == this) sPending = nullptr;
  if (m_hWnd) Detach();
}

void CObjNamePage::SetPending(CObjNamePage* page) { sPending = page; }

INT_PTR CALLBACK CObjNamePage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CObjNamePage* page = sPending;
    // Cleared on first use, so that a second window cannot take the same page.
    sPending = nullptr;
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CObjNamePage*>(CWnd::FromHandlePermanent(hWnd));
  // Messages that come before WM_INITDIALOG or after Detach find no page and get the default
  // handling.
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // OK and Cancel belong to the surrounding dialog, so they are passed up and do not reach
      // HandleCommand.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
        return TRUE;
      }
      page->HandleCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

CObjectPropsDlg* CObjNamePage::Host() const {
  if (!m_hWnd) return nullptr;
  HWND owner = TabDlgGetOwnerDialog(m_hWnd);
  return owner ? dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(owner)) : nullptr;
}

void CObjNamePage::MarkChanged(int32_t flag) {
  m_changed = flag;
  if (!m_hWnd) return;
  if (CObjectPropsDlg* host = Host()) host->EnableApply(flag != 0);
}

void CObjNamePage::HandleCommand(int id, int code) {
  int16_t hit = id == IDC_NAME_FLAG_SHOWN ? kPropHitShownFlag
              : id == IDC_NAME_FLAG_80    ? kPropHitBit80
              : id == IDC_NAME_FLAG_10    ? kPropHitBit10
                                          : 0;
  if (hit && code == BN_CLICKED) {
    // The record's bit is inverted, not read from the check box, so both must start in step; Load
    // sees to that with PropDlgSyncChecks.
    PropDlgItemHit(hit, nullptr);
    MarkChanged(1);
  } else if (id == IDC_NAME_EDIT && code == EN_CHANGE) {
    MarkChanged(1);
  }
}

void CObjNamePage::Load(SceneObject* object) {
  m_object = object;
  if (!object) return;
  PropDlgLoadRecord(object);
  // Without a window only the runner's record is loaded.
  if (!m_hWnd) {
    m_changed = 0;
    return;
  }
  char name[kNameLimit + 1];
  NameText(object, name);
  HWND edit = ::GetDlgItem(m_hWnd, IDC_NAME_EDIT);
  ::SetWindowTextA(edit, name);
  ::SendMessageA(edit, EM_LIMITTEXT, kNameLimit, 0);

  if (SceneObject* parent = EngGetParent(object)) {
    char parentName[kNameLimit + 1];
    NameText(parent, parentName);
    ::SetDlgItemTextA(m_hWnd, IDC_NAME_PARENT, parentName);
  } else {
    SetTextById(m_hWnd, IDC_NAME_PARENT, IDS_PARENT_NONE);
  }
  ::EnableWindow(edit, TRUE);
  if (int label = TypeLabel(object->type)) SetTextById(m_hWnd, IDC_NAME_TYPE, label);
  // The field was enabled just before because the page may have shown a camera earlier.
  if (object->type == kObjCamera) ::EnableWindow(edit, FALSE);
  // Two-sided faces and picking as a group belong to objects with faces and
  // parts: greyed for a light or a camera, which has neither.
  const BOOL shaped = object->type != kObjLight && object->type != kObjCamera;
  for (int id : {IDC_NAME_FLAG_10, IDC_NAME_FLAG_80}) ::EnableWindow(::GetDlgItem(m_hWnd, id), shaped);
  PropDlgSyncChecks(m_hWnd);
  UpdateData(FALSE);
  // Setting the name sent EN_CHANGE: the page starts unchanged all the same.
  MarkChanged(0);
}

int32_t CObjNamePage::SubmitName() {
  // The 33 bytes hold 32 characters, one over the limit, so a name that is too long arrives with
  // length 32 and is refused by PropDlgItemHit instead of being cut to 31.
  char text[kNameLimit + 2] = "";
  if (m_hWnd) ::GetDlgItemTextA(m_hWnd, IDC_NAME_EDIT, text, sizeof text);
  unsigned char name[kNameLimit + 2] = {};
  size_t n = std::strlen(text);
  // "Cat" becomes the bytes 3, 'C', 'a', 't'.
  name[0] = (unsigned char)n;
  std::memcpy(name + 1, text, n);
  return PropDlgItemHit(kPropHitName, name);
}

int32_t CObjNamePage::Validate() {
  if (!m_changed) return 1;
  // An accepted name is applied already: Apply must not apply it again (a
  // second undo step of the same rename).
  int32_t accepted = SubmitName();
  if (accepted) MarkChanged(0);
  return accepted;
}

// Does nothing after a Validate that accepted the name. A refusal leaves the changed flag set, so
// the next call submits again.
void CObjNamePage::Apply() {
  if (!m_changed) return;
  if (SubmitName()) MarkChanged(0);
}
