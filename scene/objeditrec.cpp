// Object editing commands: object info, deletion of the selection, edited
// object records and light blocks applied with undo, and the upkeep of
// lights and cameras that follow their objects.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/cursors.h"
#include "mac/names.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objeditoutline.h"
#include "scene/objeditundo.h"
#include "scene/objmenu.h"
#include "scene/prefs.h"
#include "scene/undo.h"

namespace {

constexpr EngStatus kNoObject = 0x30000;
constexpr EngStatus kNoMemory = 0x50000;
constexpr int32_t kKeyEditChannels = 0xEFF0;
constexpr int32_t kObjectKeyState = 0x200;
constexpr int32_t kLightKeyState = 0x3200;
constexpr float kTransformTolerance = 0.0005f;
constexpr float kRotationTolerance = 8e-6f;

SceneObject* gRunning = nullptr;  // the object whose info command runs
int32_t gRawNames = 0;

// The object's descendants (not the object, not its following siblings),
// children and boolean operands alike.
template <typename F>
void ForDescendants(SceneObject* o, F f) {
  std::vector<SceneObject*> stack;
  auto pushChain = [&stack](SceneObject* first) {
    for (SceneObject* c = first; c; c = c->next) stack.push_back(c);
  };
  pushChain(o->firstChild);
  if (o->type == kObjBoolean) pushChain(o->operand[0]), pushChain(o->operand[1]);
  while (!stack.empty()) {
    SceneObject* x = stack.back();
    stack.pop_back();
    f(x);
    pushChain(x->firstChild);
    if (x->type == kObjBoolean) pushChain(x->operand[0]), pushChain(x->operand[1]);
  }
}

bool HasCameraBelow(SceneObject* o) {
  bool found = false;
  ForDescendants(o, [&found](SceneObject* x) { found = found || x->type == kObjCamera; });
  return found;
}

bool Near(const Vec3& a, const Vec3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

// 1 the transform changed, 2 a bit of the first flag byte, 3 anything else.
int ClassifyChange(const ObjEditRecord& now, const ObjEditRecord& before) {
  const ObjectTransform& a = now.transform;
  const ObjectTransform& b = before.transform;
  if (!Near(a.size, b.size, kTransformTolerance) || !Near(a.centreOffset, b.centreOffset, kTransformTolerance) ||
      !Near(a.scale, b.scale, kTransformTolerance) || !Near(a.position, b.position, kTransformTolerance) ||
      !Near(a.rotation, b.rotation, kRotationTolerance))
    return 1;
  if (now.flagsA != before.flagsA) return 2;
  return 3;
}

void ApplyRecordUndo(void* data, int16_t kind) { ObjApplyRecord((ObjEditHandle*)data, kind, 1); }
void FreeRecordUndo(void* data) { ObjDisposeEditHandle((ObjEditHandle*)data); }
// Answers only for the record itself: the object it names stays in the
// scene while the record lives.
int32_t RecordUndoIsRecord(void* data, void* item) { return data == item ? 1 : 0; }

void ApplyLightUndo(void* data, int16_t kind) { LightEditFromObject((LightEditHandle*)data, kind); }
void FreeLightUndo(void* data) { LightDisposeEditRecord((LightEditHandle*)data); }

// The light block's editable part: everything but the list link, the owner
// and the world placement, which the object gives.
void CopyLightValues(LightBlock* to, const LightBlock* from) {
  to->kind = from->kind;
  to->colour = from->colour;
  to->value = from->value;
  to->spotExponent = from->spotExponent;
  to->coneCosine = from->coneCosine;
  to->intensity = from->intensity;
  to->editorSwitch = from->editorSwitch;
  std::memcpy(to->reserved, from->reserved, sizeof to->reserved);
}

bool IsRealSurface(Surface s) { return s && s != kEngInheritSurface; }

}  // namespace

bool ObjEditPushUndo(UndoApplyProc apply, void* data, UndoFreeProc free, UndoRefersProc refersTo,
                     int16_t kind) {
  UndoPush(apply, data, free, refersTo, kind);
  if (UndoRefersTo(data) || RedoRefersTo(data)) return true;
  // With no undo levels kept the new record is dropped, and freed, at once.
  return PrefsGetUndoLevels() < 1;
}

// --- Records ------------------------------------------------------------------------

void ObjSetRawNames(int32_t on) { gRawNames = on ? 1 : 0; }

void ObjRecordFromObject(SceneObject* o, ObjEditRecord* r) {
  if (!o || !r) return;
  std::memset(r, 0, sizeof *r);
  std::memcpy(r->name, o->name, sizeof r->name);
  r->transform = o->transform;
  r->limits[0] = o->rotationLimits;
  r->limits[1] = o->positionLimits;
  r->limits[2] = o->scaleLimits;
  r->flagsA = (uint8_t)((o->flagsA & ~kObjPickable) | (o->shown ? kObjPickable : 0));
  r->flagsB = o->flagsB;
  r->flagsWord = o->clearedWord;
  r->value = o->copiedWord;
}

namespace {

// ObjRecordToObject; a group head's characters are keyed now only with
// `keyChain` (ObjApplyRecord keys the chain at the edit time itself).
void RecordToObject(SceneObject* o, const ObjEditRecord* r, int32_t transform, bool keyChain) {
  if (std::memcmp(o->name, r->name, sizeof o->name) != 0) {
    std::memcpy(o->name, r->name, sizeof o->name);
    if (o->name[0] > 31) o->name[0] = 31;
    if (!gRawNames) TbUniqueObjectName(o);
  }
  Vec3 oldSize = o->transform.size;
  Vec3 oldOffset = o->transform.centreOffset;
  if (transform) o->transform = r->transform;
  o->rotationLimits = r->limits[0];
  o->positionLimits = r->limits[1];
  o->scaleLimits = r->limits[2];
  // Bit 3 of the record's first byte is the shown switch; the object's own
  // bit 3 (its pick flag) is kept, so a record read and written back
  // changes nothing.
  o->flagsA = (uint8_t)((r->flagsA & ~kObjPickable) | (o->flagsA & kObjPickable));
  o->shown = (r->flagsA & kObjPickable) ? 1 : 0;
  o->flagsB = r->flagsB;
  o->clearedWord = r->flagsWord;
  o->copiedWord = r->value;
  if (o->flagsB & kObjChainHead) {
    if (transform && keyChain) {
      TextScaleLinked(o, &oldSize);
      TextShiftLinked(o, &oldOffset);
    } else if (transform) {
      TextFollowHead(o, &oldSize, &oldOffset);
    }
    TextCopyFlagsToLinked(o);
  }
}

}  // namespace

void ObjRecordToObject(SceneObject* o, const ObjEditRecord* r, int32_t transform) {
  if (!o || !r) return;
  RecordToObject(o, r, transform, true);
}

ObjEditHandle* ObjNewEditHandle(SceneObject* o) {
  if (!o) return nullptr;
  ObjEditHandle* h = new (std::nothrow) ObjEditHandle{};
  if (!h) return nullptr;
  h->object = o;
  ObjRecordFromObject(o, &h->newRecord);
  h->oldRecord = h->newRecord;
  h->keyState = kObjectKeyState;
  h->time = EngGetCurrentTime();
  return h;
}

void ObjDisposeEditHandle(ObjEditHandle* h) { delete h; }

EngStatus ObjApplyRecord(ObjEditHandle* h, int16_t kind, int32_t record) {
  if (!h || !h->object) return kNoObject;
  SceneObject* o = h->object;
  ObjEditHandle* back = new (std::nothrow) ObjEditHandle{};
  if (!back) return kNoMemory;
  back->object = o;
  back->newRecord = h->oldRecord;
  back->oldRecord = h->newRecord;
  back->keyState = EngKeyAtTimeState(o, h->time, h->keyState);
  back->time = h->time;

  int change = ClassifyChange(h->newRecord, h->oldRecord);
  // The object-name menus follow a new name, the edit's and its undo's.
  Str255 before = {};
  std::memcpy(before, o->name, sizeof o->name);
  // A group head's characters are keyed with it below, at the edit time:
  // keyed now as well, they would keep a stray key at the current time
  // whenever the edit's time is another (an undo after the time moved).
  RecordToObject(o, &h->newRecord, change == 1, false);
  // The key set at the edit time replaces the transform of the chain's keys
  // there; the keys are kept (deleting them first would lose the text the
  // head's key holds when it is the only key).
  if (change == 1) {
    EngInvalidateObjectInViews(o);
    EngSetObjectKey(o, h->time, h->keyState);
    EngUpdateWorldMatrices(o);
    EngObjectChanged(o);
    ObjUpdateAfterEdit(o);
  } else if (change == 2) {
    EngInvalidateObjectInViews(o);
    EngObjectChanged(o);
    ObjUpdateAfterEdit(o);
  } else {
    ObjRecordChange payload = {o, &h->oldRecord, &h->newRecord};
    EngBroadcast(kNtfObjectRecordChanged, &payload);
  }
  if (std::memcmp(before, o->name, (size_t)before[0] + 1) != 0) MenuReplaceObjectItem(before, o->name);
  EngClearSelection();
  EngSelectObject(o);
  DocMarkModified();
  if (!record || !ObjEditPushUndo(ApplyRecordUndo, back, FreeRecordUndo, RecordUndoIsRecord, kind))
    delete back;
  return 0;
}

// --- Lights ----------------------------------------------------------------------------

LightEditHandle* LightNewEditRecord(SceneObject* o) {
  LightBlock* light = o ? (LightBlock*)EngGetAttachment(o, kAttachLight) : nullptr;
  if (!light || o->type != kObjLight) return nullptr;
  LightEditHandle* h = new (std::nothrow) LightEditHandle{};
  if (!h) return nullptr;
  h->object = o;
  h->newBlock = *light;
  h->oldBlock = *light;
  h->keyState = kLightKeyState;
  h->time = EngGetCurrentTime();
  return h;
}

void LightDisposeEditRecord(LightEditHandle* h) { delete h; }

EngStatus LightEditFromObject(LightEditHandle* h, int16_t kind) {
  if (!h || !h->object) return kNoObject;
  SceneObject* o = h->object;
  LightBlock* light = (LightBlock*)EngGetAttachment(o, kAttachLight);
  if (!light) return kNoObject;
  DocMarkModified();
  LightEditHandle* back = new (std::nothrow) LightEditHandle{};
  if (!back) return kNoMemory;
  back->object = o;
  back->newBlock = h->oldBlock;
  back->oldBlock = h->newBlock;
  back->keyState = EngKeyAtTimeState(o, h->time, h->keyState);
  back->time = h->time;

  bool kindChanged = light->kind != h->newBlock.kind;
  CopyLightValues(light, &h->newBlock);
  if (kindChanged) EngSetLightMesh(light);
  EngInvalidateObjectInViews(o);
  EngSetObjectKey(o, h->time, h->keyState);
  if (std::fabs(h->time - EngGetCurrentTime()) >= kKeyTimeTolerance) EngEvaluateScene(EngGetSceneRoot());
  EngObjectChanged(o);
  ObjUpdateAfterEdit(o);
  if (IsRealSurface(o->surface))
    EngSetSurfaceColor(o->surface, light->colour.red, light->colour.green, light->colour.blue);
  if (!ObjEditPushUndo(ApplyLightUndo, back, FreeLightUndo, RecordUndoIsRecord, kind)) delete back;
  return 0;
}

void ObjUpdateAfterEdit(SceneObject* o) {
  if (!o) return;
  EngUpdateWorldMatrices(o);
  auto follow = [](SceneObject* x) {
    if (x->type == kObjLight) {
      if (LightBlock* l = (LightBlock*)EngGetAttachment(x, kAttachLight)) {
        EngLightFromObject(x, l);
        EngInvalidateShadedViews();
      }
    } else if (x->type == kObjCamera) {
      if (View3D* v = (View3D*)EngGetAttachment(x, kAttachCamera)) {
        EngCameraFromObject(x, v);
        EngInvalidateView(v);
        EngRedrawObjectInView(v, x);
        if (gEngSceneHooks.syncViewName) gEngSceneHooks.syncViewName(v);
      }
    }
  };
  follow(o);
  ForDescendants(o, follow);
}

// --- Commands ------------------------------------------------------------------------

// Drawing a view and rendering set their own cursors (either one stops
// the change).
static bool CursorIsOurs() { return !TbTestModeFlags(MODE_RENDERING) && !TbTestModeFlags(MODE_VIEW_DRAWING); }

void EditSetBusyCursor() {
  if (CursorIsOurs()) TbSetCursorById(kCursorWait);
}

void EditSetArrowCursor() {
  if (CursorIsOurs()) TbSetCursorById(kCursorArrow);
}

SceneObject* ObjNewFromTool(int16_t type) {
  SceneObject* o = EngNewObject(type);
  if (!o) return nullptr;
  Str255 name;
  TbDefaultObjectName(type, name);
  if (name[0] > 31) name[0] = 31;
  TbUniqueNameForObject(type, name, o);
  std::memcpy(o->name, name, (size_t)name[0] + 1);
  return o;
}

EngStatus ObjGetCameraBlock(SceneObject* o, View3D** out) {
  if (out) *out = nullptr;
  View3D* view = o && o->type == kObjCamera ? (View3D*)EngGetAttachment(o, kAttachCamera) : nullptr;
  if (!view) return kNoObject;
  EngUpdateWorldMatrices(o);
  EngCameraFromObject(o, view);
  if (out) *out = view;
  return 0;
}

SceneObject* ObjEditRunningObject() { return gRunning; }

EngStatus EditChangeObjectType(SceneObject* o, int32_t retype) {
  if (!o) return kNoObject;
  gRunning = o;
  int32_t changed = 0;
  EngStatus s = 0;
  switch (o->type) {
    case kObjExtrude:
    case kObjLathe:
    case kObjSkin: {
      // The outline and the link centres of the key are kept for the
      // record; the Shop edits the outline and finishes the command
      // (ObjEditOutline) when it closes.
      int32_t mode = o->type == kObjExtrude ? 1 : o->type == kObjLathe ? 0 : 2;
      OutlineEditRecord* record = ObjBeginOutlineEdit(o, retype);
      if (gObjEditHooks.openShop && gObjEditHooks.openShop(o, mode) && gObjEditHooks.bindShop && record)
        gObjEditHooks.bindShop(o, record);
      else
        ObjCancelOutlineEdit(record);
      gRunning = nullptr;
      return 0;
    }
    case kObjLight:
    case kObjCamera:
      // The object dialog applies its edit with its own undo record.
      changed = gObjEditHooks.lightDlgRun ? gObjEditHooks.lightDlgRun(o) : 0;
      break;
    case kObjText:
      s = TextObjectInfoRun(o, &changed);
      if (changed) DocMarkModified();
      break;
    default:
      // Primitives: the type pop-up offers no choice on this platform.
      break;
  }
  if (changed) {
    EngInvalidateObjectInViews(o);
    EngObjectChanged(o);
    if (retype) {
      EngRetypeKeys(o);
      UndoReset();
    } else {
      EngSetKeyAtCurrentTime(o, kKeyEditChannels);
    }
    DocMarkModified();
  }
  gRunning = nullptr;
  return s;
}

EngStatus EditDeleteSelected() {
  SceneObject* o = EngGetSelected(1);
  if (!o) return 0;
  if (o->type == kObjCamera) {
    TbErrorBox(kTxtDeleteCameraRefused);
    return kNoObject;
  }
  if (HasCameraBelow(o)) {
    TbErrorBox(kTxtDeleteHoldsCamera);
    return kNoObject;
  }
  if (!gObjEditHooks.unlinkObject) return kNoObject;
  EngStatus s = gObjEditHooks.unlinkObject(o, kUndoDeleteObject);
  if (s == 0) DocMarkModified();
  return s;
}
