// The object menu (properties, object info, retype, new text, text to
// outlines, bevel, duplicate, manipulation mode) and the two object-name
// menus (select by name, align to a named object).  The object commands
// themselves are those of scene/objedit.h.
//
// The platform has no classic menus, so each menu is kept here as a record
// of item texts and states that the frame (and the tests) read.  The
// dialogs, the object-type editing and the views are reached through
// gObjMenuHooks, filled at start-up by the layers that own them.
#pragma once

#include <cstdint>

#include "engine/bevel.h"
#include "mac/mactypes.h"

struct SceneObject;

// Numbers of the two object-name menus.
enum : int16_t { kObjNameMenuSelect = 15, kObjNameMenuAlign = 21 };

// Items of the object menu.
enum : int32_t {
  kObjItemProperties = 1,
  kObjItemChoose = 2,
  kObjItemObjectDialog = 4,
  kObjItemInfo = 5,
  kObjItemRetype = 6,
  kObjItemNewText = 8,
  kObjItemTextToOutlines = 9,
  kObjItemBevel = 10,
  kObjItemDuplicate = 12,
  kObjItemDuplicateChild = 13,
  kObjItemManipulation = 15,
  kObjMenuItems = 15,
};

// Undo kinds of the object menu.
enum : int16_t { kUndoDuplicate = 14, kUndoAlign = 37 };

// Texts.
enum : int32_t {
  kTxtObjInfoVerb = 1,        // @text 1
  kTxtObjEditVerb = 2,        // @text 2
  kTxtObjInfoNone = 3,        // @text 3
  kTxtObjInfoPrimitive = 4,   // @text 4
  kTxtNoDocuments = 10019,    // @text 10019
  kTxtObjMark = 10044,        // @text 10044
  kTxtNoObjects = 10072,      // @text 10072
  kTxtPropsMode0 = 10077,     // @text 10077
  kTxtPropsMode1 = 10078,     // @text 10078
  kTxtChooseMode0 = 10079,    // @text 10079
  kTxtChooseMode1 = 10080,    // @text 10080
  kTxtNeedSelection = 10087,  // @text 10087
  kTxtRetypeAsk = 171,        // @text 171
  kTxtOutlinesAsk = 172,      // @text 172
  kTxtAlignRefused = 10891,   // @text 10891
  kTxtCameraRefused = 249,    // @text 249
};

struct ObjMenuHooks {
  // The object properties dialog on an object (null without a selection);
  // in choose mode it lets the user pick another object.  1 on OK with
  // *chosen set to the object it answers.  Unset: 0 (cancelled).
  int32_t (*propertiesDialog)(SceneObject* object, int32_t chooseMode, SceneObject** chosen);
  // The object dialog on the selected object.  Unset: nothing.
  void (*objectDialog)(SceneObject* object);
  // The swatch dialog over the main window, editing a bevel record.  1 on
  // OK.  Unset: 0 (cancelled).
  int32_t (*swatchDialog)(BevelParams* bevel);
  // Toggles the views' manipulation mode and rebuilds the selection marks.
  // Unset: nothing.
  void (*toggleManipulation)();
};
extern ObjMenuHooks gObjMenuHooks;

// --- The object menu ------------------------------------------------------------

// Runs an object menu item on the selected object; items 3, 7, 11 and 14
// do nothing.  0, or the failing status (0x30000 when nothing was done).
int32_t EditDoCommand(int32_t undoArgument, int32_t item);

struct ObjMenuItemState {
  Str255 text;      // empty for the items whose text never changes
  int32_t enabled;
};
struct ObjMenuState {
  ObjMenuItemState item[kObjMenuItems + 1];  // by item number; [0] unused
};
// What the object menu shows for the current selection.
void EditGetObjectMenuState(ObjMenuState* out);
// Sets the object menu items by the selection; the frame reads them through
// EditObjectMenu.
void EditUpdateObjectMenu();
const ObjMenuState* EditObjectMenu();
// The module's object-menu flag: the mode items show texts 10078/10080
// while it is set, else 10077/10079.
void EditSetObjectMenuFlag(int32_t on);
int32_t EditObjectMenuFlag();

// Gives the selected object the chosen object's transform, keyed now, with
// undo kind 37.  No choice, or the selected object itself, shows error box
// 10891 and answers 0x30000.
int32_t EditAlignToObject(SceneObject* chosen, SceneObject* selected);

// --- The object-name menus --------------------------------------------------------

// Both menus anew from a walk of the scene (linked characters of a text are
// left out), the placeholder text 10072 when the scene has no object, then
// the selected objects marked.
void MenuRebuildObjectMenus();
// Appends the object's name to both menus (the placeholder goes first);
// linked text characters are skipped.
void MenuAddObjectItem(SceneObject* object);
// Deletes the item of the name from both menus; the placeholder comes back
// when a menu becomes empty.
void MenuRemoveObjectItem(ConstStr255Param name);
// Gives the item of `name` the new name in both menus.
void MenuReplaceObjectItem(ConstStr255Param name, ConstStr255Param newName);
// Marks (with the first character of text 10044) the items of the
// selected objects and clears the others.
void MenuMarkCurrentItems();
// An item of menu 15 selects the object of that name alone; an item of
// menu 21 aligns the selected object to it.  Items are 1-based.
void EditSelectFromObjectMenu(int16_t menu, int32_t item);

// Reading the menus: the item count, an item's text and mark (0 none),
// and whether the menus hold only the placeholder.
int32_t MenuObjectItemCount(int16_t menu);
void MenuObjectItemText(int16_t menu, int32_t item, StringPtr out);
unsigned char MenuObjectItemMark(int16_t menu, int32_t item);
int32_t MenuObjectMenusEmpty();
// Empties both menus (shut-down and tests).
void MenuResetObjectMenus();
