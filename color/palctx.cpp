// The palette context and the colour system's start and stop.
#include "color/palctx.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

#include "color/clrcms.h"
#include "color/clrdata.h"
#include "color/clrdevice.h"
#include "color/clrinks.h"
#include "color/palfile.h"
#include "platform/kernel/profile.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/tmpfile.h"

namespace {

constexpr char kModule[] = "palmain";
constexpr UINT kTxtSectionColour = 14435;
constexpr UINT kTxtKeyPaletteWindow = 14611;
constexpr UINT kTxtCustomType = 14493;
constexpr UINT kTxtNoName = 14337;
constexpr UINT kTxtNameTaken = 14489;
constexpr UINT kTxtNameTakenCaption = 14336;

// Number of open contexts. The colour system starts when this leaves 0 and stops when the last
// context closes. ClrSystemStart itself counts the first context, so PalOpenContext must not add
// it again.
int g_users = 0;

std::string Text(UINT id) {
  char b[256];
  RtLoadResourceText(id, b, sizeof b);
  return b;
}

std::string AppIni() {
  char p[MAX_PATH] = "";
  CfgGetAppIniPath(p, sizeof p);
  return p;
}

bool Predefined(int type) { return type == 1 || type == 2 || (type >= 7 && type <= 11); }
// Types whose entries are read from a file into the shared list on demand. That list holds one
// type at a time, so asking for another loaded type replaces what was there.
bool Loaded(int type) { return Predefined(type) || type == PAL_TYPE_SPOT; }

// Zero-fills the whole field first, so a null name leaves it empty and a long one is cut to
// kPalNameBytes - 1 characters.
void SetName(PaletteEntry* e, LPCSTR name) {
  std::memset(e->name, 0, sizeof e->name);
  if (name) std::strncpy(e->name, name, kPalNameBytes - 1);
}

// Maps a type to the list that holds it. A type with no list of its own, even an out-of-range one,
// ends at the custom palette, so callers must check the type first where that matters.
Palette* PaletteOf(PaletteContext* c, int type) {
  if (Loaded(type) || type == PAL_TYPE_WORKING) return &c->shared;
  if (type == PAL_TYPE_SECOND) return &c->second;
  return &c->custom;
}

// The read result is not passed on; callers find out from the list's count or entries. Working
// colours in the shared list have another type, so asking for a loaded type reads over them.
void EnsureLoaded(PaletteContext* c, int type) {
  if (Loaded(type) && !(c->shared.type == type && c->shared.entries)) PalReadFile(c, type, nullptr);
}

// For the editing functions. A list without a block and a block that cannot be locked both show
// the error box and give null, so callers just return.
PaletteEntry* Lock(Palette* p) {
  PaletteEntry* e = p->entries ? (PaletteEntry*)HmLock(p->entries, 2) : nullptr;
  if (!e) RtErrorBox(RT_ERR_LOCK, kModule, __LINE__, nullptr, FALSE);
  return e;
}

void Edited(Palette* p) {
  p->changed = 1;
  p->modified = 1;
}

// A name without both a folder and a file name becomes the custom folder
// followed by its name part.
std::string InCustomFolder(PaletteContext* c, const std::string& name) {
  // With a custom folder "C:\pal\", "a.pal" becomes "C:\pal\a.pal" and "D:\x\b.pal" stays as it
  // is. "D:\x\" has no file part and an empty name has nothing at all, so both give the folder
  // alone. No separator is added between folder and name.
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos && slash + 1 < name.size()) return name;
  return std::string(c->customDir) + (slash == std::string::npos ? name : name.substr(slash + 1));
}

// Brings up temporary files, then the memory handles, and undoes the first if the second fails.
// The user count rises only at the end, so a failed start leaves it at 0 and the next open tries
// again.
bool ClrSystemStart() {
  if (!TmpInit()) return false;
  if (!HmInit()) {
    TmpExit();
    return false;
  }
  // A first start installs the shipped files and the colour-management
  // folder, so that the kit and the custom palette are found at once.
  ClrCmsFirstStartSetup();
  ClrInstallDataFiles();
  // The global sets are made once and shared by all contexts. The printer set has the listed slots
  // switched to CLR_SLOT_KIT. A set that could not be created is stored as null, which
  // ClrSystemStop allows for.
  if (!ClrGlobalDefaultSet()) {
    ClrTransformSet* d = ClrTransformSetCreate();
    ClrTransformSet* p = ClrTransformSetCreate();
    if (p)
      for (int slot : {2, 3, 7, 6, 8, 21, 9, 10, 14, 13, 15, 22}) ClrTransformSetSlot(p, slot, CLR_SLOT_KIT);
    ClrSetGlobalSets(d, p);
  }
  ++g_users;
  return true;
}

// Undoes ClrSystemStart in reverse order: the sets and inks go while the memory handles still
// work, and temporary files go last. Clearing the global sets makes a later start create new ones.
void ClrSystemStop() {
  ClrTransformSet* d = ClrGlobalDefaultSet();
  ClrTransformSet* p = ClrGlobalPrinterSet();
  if (p) ClrTransformSetRelease(p);
  if (d) ClrTransformSetRelease(d);
  ClrSetGlobalSets(nullptr, nullptr);
  ClrInkClose();
  HmExit();
  TmpExit();
  --g_users;
}

}  // namespace

int PalContextCount() { return g_users; }

// Marks both lists as empty without freeing anything, so it is meant for a context that holds no
// blocks in them; existing handles would be lost. The custom palette is left alone.
void PalInitLists(PaletteContext* c) {
  c->shared.type = 0;
  c->shared.entries = 0;
  c->shared.count = 0;
  c->second.type = PAL_TYPE_SECOND;
  c->second.entries = 0;
  c->second.count = 0;
}
void PalInitListsEntry(PaletteContext* c) { PalInitLists(c); }

// Returns null if the system cannot start or the context cannot be allocated. An unreadable custom
// palette does not fail the open. A context from here must be ended with PalCloseContext, which
// also gives back its count.
PaletteContext* PalOpenContext(LPCSTR configFile, HWND owner, int currentType) {
  if (g_users > 0) {
    ++g_users;
  } else {
    if (!ClrSystemStart()) return nullptr;
    ClrLoadMessages();
  }
  HmHandle handle = 0;
  void* address = nullptr;
  if (!HmAllocLockChecked(&handle, &address, sizeof(PaletteContext), kModule, __LINE__)) {
    // Gives back the count taken above. If this would have been the first context, the system just
    // started is stopped again.
    if (g_users == 1)
      ClrSystemStop();
    else
      --g_users;
    return nullptr;
  }
  // The context is constructed inside its own memory block and remembers the handle, because
  // closing needs it to free that block.
  PaletteContext* c = new (address) PaletteContext{};
  c->ownHandle = handle;
  c->transformSet = ClrTransformSetCreate();
  if (c->transformSet) ClrTransformSetVariant(c->transformSet, 0);
  c->printerTransforms = 1;
  // This pointer and customDir point into the context's own buffers, so a context must not be
  // copied byte for byte or moved.
  c->configFile = c->configFileBuffer;
  std::snprintf(c->configFileBuffer, sizeof c->configFileBuffer, "%s", configFile ? configFile : "");
  c->customDir = c->customDirBuffer;
  // Must be filled before InCustomFolder is called below, which puts this folder in front of a
  // bare palette name.
  CfgGetCustomDir(c->customDirBuffer, sizeof c->customDirBuffer);
  c->currentType = (uint8_t)currentType;
  c->owner = owner;
  c->paletteDisplay = PalIsPaletteDisplay();
  PalInitLists(c);
  char custom[MAX_PATH] = "";
  CfgGetUserPalette(custom, sizeof custom, configFile && *configFile ? configFile : nullptr);
  std::string name = InCustomFolder(c, custom);
  std::snprintf(c->custom.fileName, sizeof c->custom.fileName, "%s", name.c_str());
  c->paletteWindowOption = (int32_t)GetPrivateProfileIntA(Text(kTxtSectionColour).c_str(),
                                                          Text(kTxtKeyPaletteWindow).c_str(), 0, AppIni().c_str());
  // If the file cannot be read and left no entries, an empty block with room for 100 is made, so
  // that PalGrowEntries, which refuses a custom palette without a block, can work.
  if (!PalReadFile(c, PAL_TYPE_CUSTOM, c->custom.fileName) && !c->custom.entries) PalNewBlock(&c->custom, 100);
  // Posted rather than sent, so opening does not wait for the owner to handle it.
  if (c->paletteDisplay && owner) PostMessageA(owner, WM_QUERYNEWPALETTE, 0, 0);
  return c;
}

// Null is accepted. The settings are written first, while the context's file name and
// configuration path still exist.
void PalCloseContext(PaletteContext* c) {
  if (!c) return;
  // Only the last context to close records its custom palette file as the user's palette.
  if (g_users == 1) PalRecordCustomFile(c);
  char value[16];
  std::snprintf(value, sizeof value, "%d", c->paletteWindowOption);
  ClrWriteAppIni(kTxtSectionColour, kTxtKeyPaletteWindow, value);
  PalFreeEntries(&c->custom);
  PalFreeEntries(&c->shared);
  PalFreeEntries(&c->second);
  if (c->transformSet) ClrTransformSetRelease(c->transformSet);
  // The handle is copied out because the destructor ends the context that stores it, and the block
  // can be freed only after that.
  HmHandle own = c->ownHandle;
  c->~PaletteContext();
  HmFree(own);
  if (g_users == 1)
    ClrSystemStop();
  else if (g_users > 0)
    --g_users;
}

// ---------------------------------------------------------------------------
// Access

PaletteEntry* PalLockEntries(PaletteContext* c, int type) {
  EnsureLoaded(c, type);
  Palette* p = PaletteOf(c, type);
  // An empty second list is answered with the custom palette. PalGetCount does not do this and
  // reports the second list's own count, so a count and a lock of that type can refer to different
  // lists.
  if (type == PAL_TYPE_SECOND && !p->entries) p = &c->custom;
  return p->entries ? (PaletteEntry*)HmLock(p->entries, 2) : nullptr;
}

// Chooses the block by the same rule as PalLockEntries, but at the time of this call. If the
// second list gains its first entries between the two calls, the unlock goes to a different block
// than the lock.
void PalUnlockEntries(PaletteContext* c, int type) {
  Palette* p = PaletteOf(c, type);
  if (type == PAL_TYPE_SECOND && !p->entries) p = &c->custom;
  if (p->entries) HmUnlock(p->entries);
}

// Makes room for n more entries without changing the count; a negative n counts as 0.
BOOL PalGrowEntries(PaletteContext* c, int type, int n) {
  Palette* p = PaletteOf(c, type);
  if (type == PAL_TYPE_CUSTOM && !p->entries) return FALSE;
  if (n < 0) n = 0;
  return PalEnsureCapacity(p, p->count + n);
}

// Types outside 1 to 11 give 0. For a loaded type this may read its file and replace the contents
// of the shared list.
int PalGetCount(PaletteContext* c, int type) {
  if (type < 1 || type > 11) return 0;
  EnsureLoaded(c, type);
  return PaletteOf(c, type)->count;
}

// Either output may be left out with null. The name comes back in the form PalFormatEntryName
// gives for the type, not as stored.
BOOL PalGetEntry(PaletteContext* c, int type, int index, ColourRecord* colour, LPSTR name, int nameSize) {
  int count = PalGetCount(c, type);
  if (index < 0 || index >= count) return FALSE;
  PaletteEntry* e = PalLockEntries(c, type);
  if (!e) return FALSE;
  if (colour) {
    *colour = e[index].colour;
    // Colours from a loaded palette are stamped with the type they were asked for; those from
    // other lists keep the type stored with them.
    if (Loaded(type)) colour->paletteType = (int16_t)type;
  }
  if (name && nameSize > 0) PalFormatEntryName(name, nameSize, e[index].name, type);
  return TRUE;
}

LPCSTR PalGetTypeName(PaletteContext* c, int type) {
  // The result points into this one string, so the next call for any type overwrites it; callers
  // that keep the name must copy it.
  static std::string name;
  // Indexed by type; 0 marks a type without a name, for which null is returned. The custom type is
  // handled before the table and shows its file name too.
  static const UINT texts[12] = {0, 14361, 14360, 14359, 14374, 0, 0, 14358, 14362, 14371, 14372, 14373};
  if (type == PAL_TYPE_CUSTOM) {
    name = Text(kTxtCustomType) + " " + c->custom.fileName;
    return name.c_str();
  }
  if (type < 1 || type > 11 || texts[type] == 0) return nullptr;
  name = Text(texts[type]);
  return name.c_str();
}

int PalGetCurrentType(PaletteContext* c) { return c->currentType; }

// Reads the file again even when the type is already loaded, then tells the owner.
// PalSetCurrentType does not notify.
void PalSelectType(PaletteContext* c, int type) {
  if (Loaded(type)) PalReadFile(c, type, nullptr);
  c->currentType = (uint8_t)type;
  PalNotifyOwner(c);
}

// Drops the custom palette and the shared list before switching. Type 0 matches no loaded type, so
// a later access reads the file again.
void PalSetCurrentType(PaletteContext* c, int type) {
  PalFreeEntries(&c->custom);
  PalFreeEntries(&c->shared);
  c->shared.type = 0;
  if (Loaded(type)) PalReadFile(c, type, nullptr);
  c->currentType = (uint8_t)type;
}

// ---------------------------------------------------------------------------
// Editing

int PalAddColour(PaletteContext* c, int type, const ColourRecord* colour, LPCSTR name) {
  // Other types cannot be added to; the index of their last entry is returned, or -1 when they are
  // empty.
  if (type != PAL_TYPE_SECOND && type != PAL_TYPE_CUSTOM) return PalGetCount(c, type) - 1;
  Palette* p = PaletteOf(c, type);
  // In a full list the new colour replaces the last entry and the count stays the same. Otherwise
  // it goes one past the end: with 5 entries it gets index 5 and the count becomes 6.
  int index = p->count >= kPalEditMax ? p->count - 1 : p->count;
  if (!PalEnsureCapacity(p, index + 2)) return -1;
  PaletteEntry* e = Lock(p);
  if (!e) return -1;
  e[index].colour = *colour;
  SetName(&e[index], name);
  if (index == p->count) ++p->count;
  if (type == PAL_TYPE_SECOND) p->type = PAL_TYPE_SECOND;
  Edited(p);
  return index;
}

// Returns 1 when inserted, 0 for an index outside the palette and -1 when memory fails. An index
// equal to the count is refused, so this cannot append.
int PalInsertEntry(PaletteContext* c, const ColourRecord* colour, LPCSTR name, int index) {
  Palette* p = &c->custom;
  if (index < 0 || index >= p->count) return 0;
  // A full palette loses its last entry to the insertion.
  int count = p->count >= kPalEditMax ? p->count - 1 : p->count;
  if (!PalEnsureCapacity(p, count + 2)) return -1;
  PaletteEntry* e = Lock(p);
  if (!e) return -1;
  // With 5 entries and index 2, entries 2 to 4 move to 3 to 5. The ranges overlap, which memmove
  // allows. The capacity was raised before the lock, so the last one has room.
  std::memmove(e + index + 1, e + index, sizeof(PaletteEntry) * (size_t)(count - index));
  e[index].colour = *colour;
  SetName(&e[index], name);
  p->count = count + 1;
  Edited(p);
  return 1;
}

// Replaces an entry, or appends when the index is past the end. The owner is notified only when
// something was applied, yet the index is returned even if nothing changed.
int PalSetEntry(PaletteContext* c, int index, const ColourRecord* colour, LPCSTR name) {
  if (index < 0) return -1;
  ColourRecord given = *colour;
  given.paletteType = PAL_TYPE_CUSTOM;
  Palette* p = &c->custom;
  if (index >= p->count) {
    if (!name) name = PalGetColourName(c, PAL_TYPE_CUSTOM, &given);
    // PalGetColourName returns a static buffer that a further lookup would overwrite, so the name
    // is copied before appending.
    std::string kept = name ? name : "";
    return PalAppendEntry(c, &given, kept.c_str());
  }
  PaletteEntry* e = Lock(p);
  if (!e) return -1;
  bool applied = false;
  // A different colour replaces colour and name together without looking for duplicates. With the
  // same colour, only the name is in question.
  if (!ClrEqual(&e[index].colour, &given)) {
    e[index].colour = given;
    SetName(&e[index], name);
    applied = true;
  } else if (name && *name) {
    // Finds the first entry with the new name. If that is another entry of the same colour, the
    // rename would make an identical pair, so the user gets a message and the entry stays. A
    // same-named entry of another colour does not prevent the rename.
    int found = -1;
    for (int i = 0; i < p->count && found < 0; ++i)
      if (std::strncmp(e[i].name, name, kPalNameBytes - 1) == 0) found = i;
    if (found == index) {
      // nothing changes
    } else if (found >= 0 && ClrEqual(&e[found].colour, &given)) {
      MessageBoxA(c->owner, Text(kTxtNameTaken).c_str(), Text(kTxtNameTakenCaption).c_str(), MB_OK);
    } else {
      SetName(&e[index], name);
      applied = true;
    }
  } else {
    // The same colour with a null or empty name clears the entry's name.
    SetName(&e[index], name);
    applied = true;
  }
  if (applied) {
    Edited(p);
    PalNotifyOwner(c);
  }
  return index;
}

// An index at or past the last entry removes the last one. Returns the entry to select next:
// deleting 1 of 5 gives 1, deleting 4 of 5 gives 3, and deleting the only entry gives -1.
int PalDeleteEntry(PaletteContext* c, int index) {
  Palette* p = &c->custom;
  if (p->count <= 0 || index < 0) return -1;
  PaletteEntry* e = Lock(p);
  if (!e) return -1;
  if (index < p->count - 1)
    std::memmove(e + index, e + index + 1, sizeof(PaletteEntry) * (size_t)(p->count - 1 - index));
  --p->count;
  Edited(p);
  PalNotifyOwner(c);
  return index < p->count - 1 ? index : p->count - 1;
}

BOOL PalMoveEntry(PaletteContext* c, int from, int to) {
  Palette* p = &c->custom;
  if (from < 0 || to < 0 || from >= p->count || to >= p->count) return FALSE;
  PaletteEntry* e = Lock(p);
  if (!e) return FALSE;
  // The moved entry is saved because the shift overwrites its place. From 1 to 3, entries 2 and 3
  // move down and it lands at 3; from 3 to 1, entries 1 and 2 move up. Equal positions shift
  // nothing but still count as an edit.
  PaletteEntry kept = e[from];
  if (from < to)
    std::memmove(e + from, e + from + 1, sizeof(PaletteEntry) * (size_t)(to - from));
  else
    std::memmove(e + to + 1, e + to, sizeof(PaletteEntry) * (size_t)(from - to));
  e[to] = kept;
  Edited(p);
  PalNotifyOwner(c);
  return TRUE;
}

// Works on the second list and the custom palette and ignores other types. The owner is not
// notified.
void PalClearList(PaletteContext* c, int type) {
  if (type != PAL_TYPE_SECOND && type != PAL_TYPE_CUSTOM) return;
  Palette* p = PaletteOf(c, type);
  PalFreeEntries(p);
  Edited(p);
}

// Returns the resulting count, not an index. The colours are added all together or, if memory
// fails, not at all, so callers can detect failure by an unchanged count.
int PalAppendColours(PaletteContext* c, int type, const ColourRecord* colours, int n) {
  if (type != PAL_TYPE_SECOND && type != PAL_TYPE_WORKING) return PalGetCount(c, type);
  Palette* p = PaletteOf(c, type);
  // Working colours live in the shared list, so the first append discards whatever loaded palette
  // is there. Later appends add to them.
  if (type == PAL_TYPE_WORKING && p->type != PAL_TYPE_WORKING) {
    PalFreeEntries(p);
    p->type = PAL_TYPE_WORKING;
  }
  if (n <= 0 || !PalEnsureCapacity(p, p->count + n)) return p->count;
  PaletteEntry* e = Lock(p);
  if (!e) return p->count;
  for (int i = 0; i < n; ++i) {
    e[p->count + i].colour = colours[i];
    // Appended colours have no name of their own and get a single backslash instead.
    SetName(&e[p->count + i], "\\");
  }
  p->count += n;
  Edited(p);
  return p->count;
}

int PalAppendWorkingColours(PaletteContext* c, const ColourRecord* colours, int n) {
  return PalAppendColours(c, PAL_TYPE_WORKING, colours, n);
}

// ---------------------------------------------------------------------------
// Lookups

int PalFindEntryByColour(PaletteContext* c, int type, const ColourRecord* colour, LPSTR name, int nameSize) {
  // The count is taken first because it also loads the palette. With a count of 0 nothing is
  // locked, so an empty second list gives -1 rather than a match from the custom palette.
  int count = PalGetCount(c, type);
  PaletteEntry* e = count > 0 ? PalLockEntries(c, type) : nullptr;
  for (int i = 0; e && i < count; ++i)
    if (ClrEqual(&e[i].colour, colour)) {
      if (name && nameSize > 0) PalFormatEntryName(name, nameSize, e[i].name, type);
      return i;
    }
  return -1;
}

// Compares the formatted name, ignoring case, and goes on past entries with the right colour but
// another name. A null name is treated as empty.
int PalFindColourAndName(PaletteContext* c, int type, const ColourRecord* colour, LPCSTR name) {
  int count = PalGetCount(c, type);
  PaletteEntry* e = count > 0 ? PalLockEntries(c, type) : nullptr;
  char full[128];
  for (int i = 0; e && i < count; ++i) {
    if (!ClrEqual(&e[i].colour, colour)) continue;
    PalFormatEntryName(full, sizeof full, e[i].name, type);
    if (strcasecmp(full, name ? name : "") == 0) return i;
  }
  return -1;
}

int PalFindByName(PaletteContext* c, int type, LPCSTR name, ColourRecord* colour) {
  if (!name) return -1;
  // For these types the search starts at the first digit, so "ABC 123" is looked up as "123". Type
  // 7 is predefined too but is compared whole. The comparison uses the stored name and is
  // case-sensitive.
  if (type == 1 || type == 2 || (type >= 8 && type <= 11))
    while (*name && !std::isdigit((unsigned char)*name)) ++name;
  int count = PalGetCount(c, type);
  PaletteEntry* e = count > 0 ? PalLockEntries(c, type) : nullptr;
  for (int i = 0; e && i < count; ++i)
    if (std::strncmp(e[i].name, name, kPalNameBytes) == 0) {
      if (colour) *colour = e[i].colour;
      return i;
    }
  return -1;
}

// The result is a static buffer that the next call overwrites. A spot colour is named from its ink
// number without searching any list; for others a colour not found gets the "no name" text.
LPCSTR PalGetColourName(PaletteContext* c, int type, const ColourRecord* colour) {
  static char name[kClrInkNameMax];
  if (colour->model == CLR_MODEL_SPOT) {
    ClrInkGetName(ClrGetShort(colour, 0), name, sizeof name);
    return name;
  }
  if (PalFindEntryByColour(c, type, colour, name, sizeof name) < 0) RtLoadResourceText(kTxtNoName, name, sizeof name);
  return name;
}

// Compares just the file part, after the last colon or slash, with the first 12 characters of the
// default name, ignoring case. The folder plays no role.
BOOL PalIsDefaultPaletteFile(PaletteContext* c) {
  std::string file = c->custom.fileName;
  size_t cut = file.find_last_of(":\\/");
  std::string part = cut == std::string::npos ? file : file.substr(cut + 1);
  std::string def = Text(PalFileNameText(1)).substr(0, 12);
  return strcasecmp(part.c_str(), def.c_str()) == 0;
}

// ---------------------------------------------------------------------------
// Settings

namespace {
// An empty configuration path becomes null, so the settings functions receive one form for "none
// given".
LPCSTR IniOf(PaletteContext* c) { return c->configFile && *c->configFile ? c->configFile : nullptr; }

// A stored name without a folder is completed with the custom folder. The returned length is that
// of the text in the buffer, after any cut, so size must be at least 1.
int PathSetting(PaletteContext* c, LPSTR out, int size, bool rollup) {
  char value[MAX_PATH] = "";
  if (rollup)
    CfgGetRollupPaintArea(value, sizeof value, IniOf(c));
  else
    CfgGetPaintArea(value, sizeof value, IniOf(c));
  std::string path = InCustomFolder(c, value);
  std::snprintf(out, size, "%s", path.c_str());
  return (int)std::strlen(out);
}
}  // namespace

BOOL PalRecordCustomFile(PaletteContext* c) { return CfgSetUserPalette(c->custom.fileName, IniOf(c)); }
int PalGetPaintAreaPath(PaletteContext* c, LPSTR out, int size) { return PathSetting(c, out, size, false); }
int PalGetRollupPaintAreaPath(PaletteContext* c, LPSTR out, int size) { return PathSetting(c, out, size, true); }
BOOL PalSetPaintArea(PaletteContext* c, LPCSTR path) { return CfgSetPaintArea(path, IniOf(c)); }
BOOL PalSetRollupPaintArea(PaletteContext* c, LPCSTR path) { return CfgSetRollupPaintArea(path, IniOf(c)); }
