// The object properties runner and the name page's record logic.
#include "app/dialogs/objpropdlg.h"

#include <cstring>
#include <new>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/macitems.h"
#include "app/dialogs/objprops.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/cursors.h"
#include "mac/memory.h"
#include "mac/ports.h"
#include "scene/objmenu.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"

namespace {

constexpr EngStatus kNoMemory = 0x50000;
constexpr int kNameLimit = 31;
constexpr int32_t kChangeKeyState = 512;
// The object's flag bits the name page shows: pickable (its "Locked" box
// is checked while the bit is clear), two-sided, picked as a group.
constexpr uint8_t kBitShown = 0x08, kBit10 = 0x10, kBit80 = 0x80;

struct RunnerState {
  SceneObject* object = nullptr;
  int32_t direct = 0;
  ObjEditRecord* record = nullptr;
  GrafPort* port = nullptr;
  CObjectPropsDlg* dialog = nullptr;
};
RunnerState gRun;

// Shows text `id` with the error icon over `owner`.
void MessageById(HWND owner, int id) {
  HINSTANCE instance = AfxGetResourceHandle();
  char text[512] = "", caption[128] = "";
  LoadStringA(instance, id, text, sizeof text);
  if (!LoadStringA(instance, kTxtAppTitle, caption, sizeof caption)) caption[0] = 0;
  ::MessageBoxA(owner, text, caption, MB_OK | MB_ICONERROR);
}

// The dialog on the object passed (the first selected object is not taken:
// with an empty selection, or another object selected, it would edit the
// wrong one).
int32_t PropDlgDoModal(TextDialogRecord* pageData, int firstPage) {
  gRun.port = NewCWindow(nullptr, nullptr, (ConstStr255Param) "\0", 1, 0, nullptr, 0, 0);
  CWinApp* app = AfxGetApp();
  CWnd* frame = app ? app->m_pMainWnd : nullptr;
  if (!frame || !frame->m_hWnd) return 1;
  if (!gRun.object) return 0;
  gRun.dialog = new CObjectPropsDlg(gRun.object, pageData, frame, FALSE);
  gRun.dialog->OpenOnPage(firstPage);
  return gRun.dialog->DoModal() == IDOK ? 1 : 0;
}

}  // namespace

ObjEditRecord* PropDlgRecord() { return gRun.record; }
SceneObject* PropDlgObject() { return gRun.object; }
GrafPort* PropDlgPort() { return gRun.port; }

int32_t ObjPropsDlgRun(SceneObject* object, int32_t direct, TextDialogRecord* pageData, int firstPage) {
  // A null object has nothing to edit: refused like a record that could not
  // be made, without a dialog.
  if (!object) return kPropRunNoRecord;
  gRun = RunnerState{};
  gRun.object = object;
  gRun.direct = direct;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  TbSetCursorById(1);
  Ptr block = nullptr;
  if (NewPtr((int32_t)sizeof(ObjEditRecord), &block) != 0 || !block) {
    gRun = RunnerState{};
    return kPropRunNoRecord;
  }
  gRun.record = new (block) ObjEditRecord{};
  ObjRecordFromObject(object, gRun.record);

  int32_t result = PropDlgDoModal(pageData, firstPage);

  SetPort(saved);
  if (gRun.port) {
    MacDlgDispose(gRun.port);
    // The layer's dialog disposal frees nothing: the port record goes here.
    TbDisposePort(gRun.port);
  }
  DisposePtr((Ptr)gRun.record);
  delete gRun.dialog;
  gRun = RunnerState{};
  return result & 0xFFFF;
}

void PropDlgLoadRecord(SceneObject* object) {
  gRun.object = object;
  if (!gRun.record) {
    Ptr block = nullptr;
    if (NewPtr((int32_t)sizeof(ObjEditRecord), &block) != 0 || !block) return;
    gRun.record = new (block) ObjEditRecord{};
  }
  ObjRecordFromObject(object, gRun.record);
}

void PropDlgSyncChecks(HWND page) {
  if (!gRun.record || !page) return;
  uint8_t flags = gRun.record->flagsA;
  ::CheckDlgButton(page, IDC_NAME_FLAG_SHOWN, (flags & kBitShown) ? BST_UNCHECKED : BST_CHECKED);
  ::CheckDlgButton(page, IDC_NAME_FLAG_10, (flags & kBit10) ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(page, IDC_NAME_FLAG_80, (flags & kBit80) ? BST_CHECKED : BST_UNCHECKED);
}

void PropDlgToggleFlag(int16_t code) {
  if (!gRun.record) return;
  uint8_t bit = code == kPropHitShownFlag ? kBitShown : code == kPropHitBit80 ? kBit80 : code == kPropHitBit10 ? kBit10 : 0;
  gRun.record->flagsA ^= bit;
}

int16_t PropDlgItemHit(int16_t code, ConstStr255Param name) {
  switch (code) {
    case kPropHitShownFlag:
    case kPropHitBit80:
    case kPropHitBit10:
      PropDlgToggleFlag(code);
      return 0;
    case kPropHitName:
      break;
    default:
      return 0;
  }
  if (!name || !gRun.record) return 0;
  Str255 n = {};
  std::memcpy(n, name, (size_t)name[0] + 1);
  // A leading minus marks a name the program keeps for itself: refused
  // without a word.
  if (n[0] > 0 && n[1] == '-') return 0;
  if (n[0] > kNameLimit) {
    OkCancelAlert(kTxtNameTooLong, kAlertOk, 0);
    return 0;
  }
  if (!EngObjectNameUnique(n, gRun.object)) {
    HWND owner = gRun.port ? gRun.port->window : nullptr;
    if (owner) MessageById(owner, kTxtNameInUse);
    return 0;
  }
  // A change record that cannot be made leaves the object as it was: the
  // name is refused, so the page stays changed and the user may try again.
  return PropDlgApplyRecord(gRun.record, n, gRun.object, gRun.port, gRun.direct) == 0 ? 1 : 0;
}

EngStatus PropDlgApplyRecord(ObjEditRecord* record, ConstStr255Param name, SceneObject* object, GrafPort* port,
                             int32_t direct) {
  (void)port;
  if (!record || !name || !object) return 0x30000;
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, name, (size_t)(name[0] > kNameLimit ? kNameLimit : name[0]) + 1);
  if (name[0] > kNameLimit) record->name[0] = kNameLimit;
  // The direct writer leaves the object-name menus; the undoable apply
  // renames their items itself.
  Str255 before = {};
  std::memcpy(before, object->name, sizeof object->name);
  auto followMenus = [&] {
    if (std::memcmp(before, object->name, (size_t)before[0] + 1) != 0) MenuReplaceObjectItem(before, object->name);
  };
  if (direct) {
    ObjRecordToObject(object, record, 1);
    followMenus();
    return 0;
  }
  Handle change = nullptr;
  if (NewHandle((int32_t)sizeof(ObjEditHandle), &change) != 0 || !change) {
    // Reported as the program reports every memory failure.
    TbErrorBox(kTxtNoMemory);
    return kNoMemory;
  }
  auto* h = new (*change) ObjEditHandle{};
  h->object = object;
  h->newRecord = *record;
  ObjRecordFromObject(object, &h->oldRecord);
  h->keyState = kChangeKeyState;
  h->time = EngGetCurrentTime();
  EngStatus status = ObjApplyRecord(h, kUndoObjectProperties, 1);
  DisposeHandle(change);
  return status;
}
