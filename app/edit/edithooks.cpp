/*
 * Connects the scene, object editing, edit command and render layers to the editing code by
 * storing function pointers in their hook tables. Calls through those tables then land here, in
 * small adapters where the signatures or arguments differ, or directly in the editing function.
 */
#include "app/edit/edithooks.h"

#include "app/edit/bookmarks.h"
#include "app/edit/notify.h"
#include "app/edit/objrebuild.h"
#include "app/edit/ptrlist.h"
#include "app/edit/undorec.h"
#include "engine/object.h"
#include "scene/editcmd.h"
#include "scene/objedithooks.h"
#include "scene/renderhooks.h"

namespace {

int32_t Broadcast(int32_t event, void* data) { return NtfBroadcast(event, data); }

// The scene model passes (list, pointer, index).
int32_t ListSet(void* list, void* pointer, int32_t index) {
  return PtrListSet((PtrList)list, index, pointer);
}

void* ListGet(void* list, int32_t index, int32_t* status) {
  // Starts as null, so a failed get that leaves it untouched returns null; status may be null.
  void* p = nullptr;
  int32_t r = PtrListGet((PtrList)list, index, &p);
  if (status) *status = r;
  return p;
}

// The list is fetched at each call, so a chain set later is used.
void NameViewFromBookmark(View3D* view, int16_t kind) { BkmNameView(view, kind, BkmGetList()); }

}  // namespace

void EditInstallSceneHooks() {
  gEngSceneHooks.broadcast = Broadcast;
  gEngSceneHooks.ptrListSet = ListSet;
  gEngSceneHooks.ptrListGet = ListGet;
  gEngSceneHooks.nameViewFromBookmark = NameViewFromBookmark;
  gEngSceneHooks.syncViewName = BkmSyncViewName;
  gEngSceneHooks.rebuildMesh = ObjRebuildMesh;
  gObjEditHooks.insertObject = EditInsertObject;
  // The Edit menu's clipboard commands, with their undo records.
  gEditCmdHooks.cut = EditCut;
  gEditCmdHooks.copy = EditCopy;
  gEditCmdHooks.paste = EditPaste;
  // The playback's time listener registers with the notification hub.
  gRenderHooks.addListener = NtfAddListener;
}
