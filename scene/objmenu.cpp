#include "scene/objmenu.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/appserv.h"
#include "mac/errors.h"
#include "mac/memory.h"
#include "mac/names.h"
#include "mac/resources.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/clipboard.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "scene/prefs.h"
#include "scene/undo.h"

ObjMenuHooks gObjMenuHooks = {};

namespace {

enum : int32_t {
  kNothingDone = 0x30000,
  kErrContextNewText = 6,   // context of a failed New Text
};

ObjMenuState gMenu = {};
int32_t gMenuFlag = 0;

// --- Pascal string helpers ---------------------------------------------------------

void Append(StringPtr out, ConstStr255Param s) {
  int32_t n = s[0];
  if (out[0] + n > 255) n = 255 - out[0];
  std::memcpy(out + 1 + out[0], s + 1, (size_t)n);
  out[0] = (unsigned char)(out[0] + n);
}

// The object word and the verb joined by one space in the locale's order.
void JoinWords(ConstStr255Param object, ConstStr255Param verb, StringPtr out) {
  const unsigned char space[2] = {1, ' '};
  out[0] = 0;
  const bool objectFirst = TbGetWordOrder() != 0;
  Append(out, objectFirst ? object : verb);
  Append(out, space);
  Append(out, objectFirst ? verb : object);
}

bool SameName(ConstStr255Param a, ConstStr255Param b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

SceneObject* Selected() { return EngGetSelected(1); }

void SelectOnly(SceneObject* object) {
  EngClearSelection();
  if (object) EngSelectObject(object);
}

bool NeedSelection(SceneObject* object) {
  if (object) return true;
  OkCancelAlert(kTxtNeedSelection, kAlertWarning, 0);
  return false;
}

bool AskOk(int32_t text) { return OkCancelAlert(text, kAlertOkCancel, 0) == 1; }

// --- Align: the transform undo record ------------------------------------------------

struct AlignRecord {
  SceneObject* object;
  ObjectTransform transform;      // what the record puts in place
  ObjectTransform otherTransform;  // what it replaces
  ObjectLimits limits[3];          // rotation, position, scale
  ObjectLimits otherLimits[3];
  int32_t channels;                // kKeyTransform
  float time;
};

void GetLimits(const SceneObject* o, ObjectLimits* out) {
  out[0] = o->rotationLimits;
  out[1] = o->positionLimits;
  out[2] = o->scaleLimits;
}

void SetLimits(SceneObject* o, const ObjectLimits* in) {
  o->rotationLimits = in[0];
  o->positionLimits = in[1];
  o->scaleLimits = in[2];
}

void FreeAlignRecord(void* data) {
  if (data) DisposePtr((Ptr)data);
}

int32_t AlignRefersTo(void* data, void* item) {
  AlignRecord* r = (AlignRecord*)data;
  return r && (r->object == item || data == item) ? 1 : 0;
}

void AlignUndoApply(void* data, int16_t kind);

// Puts the record's transform on its object, keyed at the record's time,
// and records the reverse.  0, or a failure status with the object as it
// was.
int32_t ApplyAlign(AlignRecord* r, int16_t kind) {
  SceneObject* o = r->object;
  const ObjectTransform keptTransform = o->transform;
  ObjectLimits keptLimits[3];
  GetLimits(o, keptLimits);
  EngInvalidateObjectInViews(o);  // where it stood
  o->transform = r->transform;
  SetLimits(o, r->limits);
  const float now = EngGetCurrentTime();
  EngSetCurrentTime(r->time);
  const int32_t failed = EngSetKeyAtCurrentTime(o, r->channels);
  // A text's letters follow its head's new size and centre offset, keyed
  // with it, as they do for a move or a typed transform.
  if (failed != 1 && (o->flagsB & kObjChainHead)) {
    TextScaleLinked(o, &keptTransform.size);
    TextShiftLinked(o, &keptTransform.centreOffset);
  }
  EngSetCurrentTime(now);
  if (failed == 1) {
    o->transform = keptTransform;
    SetLimits(o, keptLimits);
    return kEngOutOfMemory;
  }
  EngUpdateSubtreeMatrices(o);
  // Drawn at its new place, and a light or camera carries its block along
  // (the shading's light, the camera's view).
  EngObjectChanged(o);
  ObjUpdateAfterEdit(o);
  // The object chosen again, as the other transform edits and their undo
  // leave it: its selection marks are made anew where it stands now (the
  // key set above rebuilt them while its matrices were still the old
  // place's, and they blinked there, a white copy of the object).
  SelectOnly(o);
  DocMarkModified();

  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(AlignRecord), &p) != 0 || !p) return 0;  // no undo, change kept
  AlignRecord* reverse = (AlignRecord*)p;
  *reverse = *r;
  reverse->transform = r->otherTransform;
  reverse->otherTransform = r->transform;
  std::memcpy(reverse->limits, r->otherLimits, sizeof reverse->limits);
  std::memcpy(reverse->otherLimits, r->limits, sizeof reverse->otherLimits);
  UndoPush(AlignUndoApply, reverse, FreeAlignRecord, AlignRefersTo, kind);
  if (!UndoRefersTo(reverse) && !RedoRefersTo(reverse)) FreeAlignRecord(reverse);
  return 0;
}

void AlignUndoApply(void* data, int16_t kind) {
  AlignRecord* r = (AlignRecord*)data;
  if (r && r->object) ApplyAlign(r, kind);
}

// --- Duplicate ---------------------------------------------------------------------

// Moves the keys of `object` alone: the objects below it are placed
// relative to it and go with it.
void MoveKeys(SceneObject* object, const Vec3& by) {
  for (AnimKey k = object->keys; k; k = (*k)->next) {
    (*k)->transform.position.x += by.x;
    (*k)->transform.position.y += by.y;
    (*k)->transform.position.z += by.z;
  }
}

int32_t Duplicate(SceneObject* object, bool asChild) {
  if (!NeedSelection(object)) return kNothingDone;
  if (ClipTreeHasCamera(object)) {
    TbErrorBox(kTxtCameraRefused);
    return kNothingDone;
  }
  if (!gObjEditHooks.insertObject) return kNothingDone;
  SceneObject* copy = EngDuplicateObjectTree(object);
  if (!copy) return kEngOutOfMemory;  // notice 3 of the platform layer has no effect
  if (!asChild) {
    Vec3 by = {(float)PrefsGetEditOptionA(), (float)PrefsGetEditOptionB(), (float)PrefsGetEditOptionC()};
    MoveKeys(copy, by);
    EngEvaluateScene(copy);
    EngUpdateSubtreeMatrices(copy);
    EngPlaceRelativeToParent(copy);
  }
  const int32_t status = gObjEditHooks.insertObject(copy, asChild ? object : nullptr, 1, kUndoDuplicate);
  if (status != 0) {
    EngDeleteObjectChain(copy);
    return status;
  }
  return 0;
}

// --- Object-name menus --------------------------------------------------------------

struct NameItem {
  Str31 name;
  unsigned char mark;
};
struct NameMenu {
  std::vector<NameItem> items;
  bool placeholder = false;
};
NameMenu gNames[2];

NameMenu* MenuOf(int16_t menu) {
  if (menu == kObjNameMenuSelect) return &gNames[0];
  if (menu == kObjNameMenuAlign) return &gNames[1];
  return nullptr;
}

void SetPlaceholder(NameMenu& m) {
  m.items.clear();
  NameItem item = {};
  Str255 text;
  TbGetString(kTxtNoObjects, text);
  const int32_t n = text[0] > 31 ? 31 : text[0];
  item.name[0] = (unsigned char)n;
  std::memcpy(item.name + 1, text + 1, (size_t)n);
  m.items.push_back(item);
  m.placeholder = true;
}

bool IsLinkedCharacter(const SceneObject* o) {
  return o->type == kObjText && (o->flagsB & kObjLinked) != 0;
}

EngStatus AddItemProc(SceneObject* object, int32_t* control, void* /*user*/) {
  *control = kWalkGoOn;
  MenuAddObjectItem(object);
  return 0;
}

}  // namespace

// --- Object menu ----------------------------------------------------------------------

int32_t EditDoCommand(int32_t undoArgument, int32_t item) {
  (void)undoArgument;
  SceneObject* object = Selected();
  switch (item) {
    case kObjItemProperties: {
      SceneObject* chosen = nullptr;
      if (!gObjMenuHooks.propertiesDialog || gObjMenuHooks.propertiesDialog(object, 0, &chosen) != 1)
        return kNothingDone;
      if (chosen) SelectOnly(chosen);
      return 0;
    }
    case kObjItemChoose: {
      if (!NeedSelection(object)) return kNothingDone;
      SceneObject* chosen = nullptr;
      if (!gObjMenuHooks.propertiesDialog || gObjMenuHooks.propertiesDialog(object, 1, &chosen) != 1)
        return kNothingDone;
      return EditAlignToObject(chosen, object);
    }
    case kObjItemObjectDialog:
      if (!NeedSelection(object)) return kNothingDone;
      if (!gObjMenuHooks.objectDialog) return kNothingDone;
      gObjMenuHooks.objectDialog(object);
      return 0;
    case kObjItemInfo: {
      if (!NeedSelection(object)) return kNothingDone;
      const int32_t status = EditChangeObjectType(object, 0);
      if (status == 0) SelectOnly(object);
      return status;
    }
    case kObjItemRetype:
      if (!NeedSelection(object)) return kNothingDone;
      if (!AskOk(kTxtRetypeAsk)) return kNothingDone;
      return EditChangeObjectType(object, 1);
    case kObjItemNewText: {
      SceneObject* head = nullptr;
      const EngStatus status = EditCreateTextObject(&head, 1);
      if (status != 0) EngReportError(kErrContextNewText, (OSErr)status);
      return status;
    }
    case kObjItemTextToOutlines: {
      if (!NeedSelection(object)) return kNothingDone;
      if (!AskOk(kTxtOutlinesAsk)) return kNothingDone;
      // The conversion broadcasts notification 3 itself; it cannot be
      // undone, so the undo lists go.
      const int32_t status = TextToOutlines(object);
      if (status == 0) UndoReset();
      return status;
    }
    case kObjItemBevel: {
      if (!NeedSelection(object)) return kNothingDone;
      Outline outline = (Outline)EngGetAttachment(object, kAttachOutline);
      if (!EngIsOutlineType(object->type) || !outline) return kNothingDone;
      BevelParams bevel = (*outline)->bevel;
      if (!gObjMenuHooks.swatchDialog || gObjMenuHooks.swatchDialog(&bevel) != 1) return kNothingDone;
      const EngStatus status = ObjApplyBevel(object, &bevel);
      if (status == 0) DocMarkModified();
      return status;
    }
    case kObjItemDuplicate:
      return Duplicate(object, false);
    case kObjItemDuplicateChild:
      return Duplicate(object, true);
    case kObjItemManipulation:
      if (!gObjMenuHooks.toggleManipulation) return kNothingDone;
      gObjMenuHooks.toggleManipulation();
      return 0;
    default:
      return kNothingDone;
  }
}

void EditGetObjectMenuState(ObjMenuState* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  ObjMenuItemState* it = out->item;
  TbGetString(gMenuFlag ? kTxtPropsMode1 : kTxtPropsMode0, it[kObjItemProperties].text);
  TbGetString(gMenuFlag ? kTxtChooseMode1 : kTxtChooseMode0, it[kObjItemChoose].text);
  // New Text needs neither a selection nor a Type 1 font check here: the
  // environment flag and the Type 1 font test never answer yes.
  it[kObjItemNewText].enabled = 1;
  it[kObjItemProperties].enabled = 1;
  it[kObjItemManipulation].enabled = 1;

  SceneObject* o = Selected();
  if (!o) {
    static const int32_t kOn[] = {kObjItemChoose, kObjItemObjectDialog, kObjItemInfo, kObjItemRetype,
                                  kObjItemTextToOutlines, kObjItemBevel, kObjItemDuplicate,
                                  kObjItemDuplicateChild};
    for (int32_t i : kOn) it[i].enabled = 1;
    TbGetString(kTxtObjInfoNone, it[kObjItemInfo].text);
    return;
  }
  const int16_t type = o->type;
  bool spot = false;
  if (type == kObjLight) {
    LightBlock* light = (LightBlock*)EngGetAttachment(o, kAttachLight);
    spot = light && light->kind == kLightSpot;
  }
  it[kObjItemChoose].enabled = (type == kObjCamera || spot) ? 0 : 1;
  it[kObjItemObjectDialog].enabled = 0;

  Str255 typeName, verb;
  TbDefaultObjectName(type, typeName);
  if (type == kObjSkin || type == kObjMesh) {
    it[kObjItemInfo].enabled = 1;
    TbGetString(kTxtObjEditVerb, verb);
    JoinWords(typeName, verb, it[kObjItemInfo].text);
  } else {
    it[kObjItemInfo].enabled = 0;
    if (type >= kObjSphere && type <= kObjCone) {
      TbGetString(kTxtObjInfoPrimitive, it[kObjItemInfo].text);
    } else {
      TbGetString(kTxtObjInfoVerb, verb);
      JoinWords(typeName, verb, it[kObjItemInfo].text);
      Str255 more;
      TbGetString(kTxtContinued, more);
      Append(it[kObjItemInfo].text, more);
    }
  }
  it[kObjItemRetype].enabled = (type == kObjExtrude || type == kObjLathe || type == kObjSkin) ? 0 : 1;
  // Text to outlines works on texts only, a bevel on texts and extruded
  // outlines only, and duplicating a camera is always refused: each item
  // is on exactly where its command can act.
  it[kObjItemTextToOutlines].enabled = type == kObjText ? 1 : 0;
  it[kObjItemBevel].enabled = (type == kObjText || type == kObjExtrude) ? 1 : 0;
  it[kObjItemDuplicate].enabled = type == kObjCamera ? 0 : 1;
  it[kObjItemDuplicateChild].enabled = (type != kObjCamera && EngGetParent(o)) ? 0 : 1;
}

void EditUpdateObjectMenu() { EditGetObjectMenuState(&gMenu); }

const ObjMenuState* EditObjectMenu() { return &gMenu; }

void EditSetObjectMenuFlag(int32_t on) { gMenuFlag = on ? 1 : 0; }
int32_t EditObjectMenuFlag() { return gMenuFlag; }

int32_t EditAlignToObject(SceneObject* chosen, SceneObject* selected) {
  if (!chosen || !selected || chosen == selected) {
    TbErrorBox(kTxtAlignRefused);
    return kNothingDone;
  }
  AlignRecord r = {};
  r.object = selected;
  r.transform = chosen->transform;
  r.otherTransform = selected->transform;
  GetLimits(selected, r.limits);
  GetLimits(selected, r.otherLimits);
  r.channels = kKeyTransform;
  r.time = EngGetCurrentTime();
  const int32_t status = ApplyAlign(&r, kUndoAlign);
  if (status != 0) MessageBeep(0);
  return status;
}

// --- Object-name menus ------------------------------------------------------------------

void MenuResetObjectMenus() {
  for (NameMenu& m : gNames) {
    m.items.clear();
    m.placeholder = false;
  }
}

void MenuRebuildObjectMenus() {
  MenuResetObjectMenus();
  for (NameMenu& m : gNames) SetPlaceholder(m);
  if (EngGetSceneRoot()) EngWalkTree(EngGetSceneRoot(), AddItemProc, nullptr);
  MenuMarkCurrentItems();
}

void MenuAddObjectItem(SceneObject* object) {
  if (!object || IsLinkedCharacter(object)) return;
  for (NameMenu& m : gNames) {
    if (m.placeholder) {
      m.items.clear();
      m.placeholder = false;
    }
    NameItem item = {};
    std::memcpy(item.name, object->name, sizeof item.name);
    if (item.name[0] > 31) item.name[0] = 31;
    m.items.push_back(item);
  }
}

void MenuRemoveObjectItem(ConstStr255Param name) {
  if (!name) return;
  for (NameMenu& m : gNames) {
    if (m.placeholder) continue;
    for (size_t i = 0; i < m.items.size(); ++i) {
      if (SameName(m.items[i].name, name)) {
        m.items.erase(m.items.begin() + (long)i);
        break;
      }
    }
    if (m.items.empty()) SetPlaceholder(m);
  }
}

void MenuReplaceObjectItem(ConstStr255Param name, ConstStr255Param newName) {
  if (!name || !newName) return;
  for (NameMenu& m : gNames) {
    if (m.placeholder) continue;
    for (NameItem& item : m.items) {
      if (!SameName(item.name, name)) continue;
      const int32_t n = newName[0] > 31 ? 31 : newName[0];
      item.name[0] = (unsigned char)n;
      std::memcpy(item.name + 1, newName + 1, (size_t)n);
      break;
    }
  }
}

// An item is marked when the object its name finds (the first of that name
// in walk order, as EngFindObjectByName answers) is selected.  Only a name
// some selected object carries can find a selected object, so one walk
// finds the first object of each of those names, instead of one walk of
// the scene for every item of both menus.
void MenuMarkCurrentItems() {
  Str255 markText;
  TbGetString(kTxtObjMark, markText);
  const unsigned char mark = markText[0] ? markText[1] : 0;
  for (NameMenu& m : gNames)
    for (NameItem& item : m.items) item.mark = 0;
  const int32_t selected = EngSelectionCount();
  if (selected <= 0 || !EngGetSceneRoot()) return;
  struct Firsts {
    std::unordered_set<const SceneObject*> selected;
    std::unordered_map<std::string, SceneObject*> first;  // by name; null until met
    size_t left = 0;                                     // names not met yet
  } f;
  for (int32_t i = 1; i <= selected; ++i) {
    const SceneObject* o = EngGetSelected(i);
    if (!o) continue;
    f.selected.insert(o);
    if (f.first.emplace(std::string((const char*)o->name + 1, o->name[0]), nullptr).second) ++f.left;
  }
  EngWalkTree(
      EngGetSceneRoot(),
      [](SceneObject* o, int32_t* control, void* user) -> EngStatus {
        Firsts* f = (Firsts*)user;
        *control = kWalkGoOn;
        auto it = f->first.find(std::string((const char*)o->name + 1, o->name[0]));
        if (it != f->first.end() && !it->second) {
          it->second = o;
          if (--f->left == 0) *control = kWalkStop;
        }
        return kEngOK;
      },
      &f);
  for (NameMenu& m : gNames) {
    if (m.placeholder) continue;
    for (NameItem& item : m.items) {
      auto it = f.first.find(std::string((const char*)item.name + 1, item.name[0]));
      if (it != f.first.end() && it->second && f.selected.count(it->second)) item.mark = mark;
    }
  }
}

void EditSelectFromObjectMenu(int16_t menu, int32_t item) {
  NameMenu* m = MenuOf(menu);
  if (!m || m->placeholder || item < 1 || item > (int32_t)m->items.size()) return;
  SceneObject* named = nullptr;
  if (EngFindObjectByName(m->items[(size_t)item - 1].name, &named) != 0 || !named) return;
  if (menu == kObjNameMenuSelect) {
    SelectOnly(named);
    MenuMarkCurrentItems();
  } else {
    EditAlignToObject(named, Selected());
  }
}

int32_t MenuObjectItemCount(int16_t menu) {
  NameMenu* m = MenuOf(menu);
  return m ? (int32_t)m->items.size() : 0;
}

void MenuObjectItemText(int16_t menu, int32_t item, StringPtr out) {
  if (!out) return;
  out[0] = 0;
  NameMenu* m = MenuOf(menu);
  if (!m || item < 1 || item > (int32_t)m->items.size()) return;
  std::memcpy(out, m->items[(size_t)item - 1].name, sizeof(Str31));
}

unsigned char MenuObjectItemMark(int16_t menu, int32_t item) {
  NameMenu* m = MenuOf(menu);
  if (!m || item < 1 || item > (int32_t)m->items.size()) return 0;
  return m->items[(size_t)item - 1].mark;
}

int32_t MenuObjectMenusEmpty() { return gNames[0].placeholder ? 1 : 0; }
