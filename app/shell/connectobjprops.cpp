// The object properties dialog, the object picker and the bevel editor in
// the hook tables of the object commands, the object menu and the views;
// the text page's font dialog.
#include "app/dialogs/bevelpage.h"
#include "app/dialogs/macitems.h"
#include "app/dialogs/objpicker.h"
#include "app/dialogs/objpropdlg.h"
#include "app/dialogs/objprops.h"
#include "app/dialogs/textpage.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/engstart.h"
#include "app/shell/framecmd.h"
#include "engine/object.h"
#include "platform/comdlg/commdlg.h"
#include "render/view.h"
#include "scene/objedithooks.h"
#include "scene/objmenu.h"

namespace {

// 1 when the dialog ended with OK.
int32_t RunProperties(SceneObject* object) { return (ObjPropsDlgRun(object, 0, nullptr) & 0xFFFF) == 1 ? 1 : 0; }

int32_t MenuProperties(SceneObject* object, int32_t chooseMode, SceneObject** chosen) {
  if (chooseMode) {
    SceneObject* slot = object;
    int32_t ok = EditRunPropertiesDialog(&slot, &slot, 0);
    if (ok && chosen) *chosen = slot;
    return ok;
  }
  int32_t ok = RunProperties(object);
  if (ok && chosen) *chosen = object;
  return ok;
}

// A text group's object dialog with the record its text page shows.
int32_t RunTextProperties(SceneObject* head, TextDialogRecord* record) {
  return (ObjPropsDlgRun(head, 0, record) & 0xFFFF) == 1 ? 1 : 0;
}

void MenuObjectDialog(SceneObject* object) { ObjPropsDlgRun(object, 0, nullptr); }

int32_t MenuBevel(BevelParams* bevel) { return BevelEditRun(bevel, 0); }

// The view that looks through the camera object; null when none does.
View3D* ViewOfCamera(const SceneObject* camera) {
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v))
    if (v->camera == camera) return v;
  return nullptr;
}

// Object > Light or Camera Settings (and the views' Alt double click, the
// time line's Light...): a light's settings are the object dialog's light
// page; a camera's are its view's eye, angles and bookmarks, which the views
// dialog edits (the object dialog has only its name).  Any other object,
// and a camera no view looks through, gets the object dialog on its name
// page.
int32_t ShellLightDialog(SceneObject* object, int32_t, void*) {
  if (object && object->type == kObjCamera) {
    if (View3D* view = ViewOfCamera(object)) {
      FrameCmdViewsDialog(view);
      return 0;
    }
  }
  return ObjPropsDlgRun(object, 0, nullptr, kPropPageLight) & 0xFFFF;
}

// The text page's Font button: the window system's font dialog on the
// page's LOGFONT, which it fills when the user chooses OK.
BOOL TextPageChooseFont(HWND owner, LOGFONTA* font, DWORD flags, int sizeMin, int sizeMax) {
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = font;
  cf.Flags = flags;
  cf.nSizeMin = sizeMin;
  cf.nSizeMax = sizeMax;
  return ChooseFontA(&cf);
}

}  // namespace

void AppConnectObjectPropsHooks() {
  // The item-drawing procedures of the Macintosh-style dialogs, once; the
  // engine's start-up asks for them again (a later call does nothing; a
  // hook already set is kept).
  MacDlgInstallCallbacks();
  AppEngineHooks engine = AppGetEngineHooks();
  if (!engine.installDialogCallbacks) engine.installDialogCallbacks = MacDlgInstallCallbacks;
  AppSetEngineHooks(&engine);
  gObjEditHooks.lightDlgRun = RunProperties;
  gObjEditHooks.textObjectDlgRun = RunTextProperties;
  gObjEditHooks.runPropertiesDialog = RunProperties;
  gObjMenuHooks.propertiesDialog = MenuProperties;
  gObjMenuHooks.objectDialog = MenuObjectDialog;
  gObjMenuHooks.swatchDialog = MenuBevel;
  gShellCmdHooks.lightDialogRun = ShellLightDialog;
  gTextPageHooks.chooseFont = TextPageChooseFont;
}
