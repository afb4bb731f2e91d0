// Camera bookmarks.
#include "app/edit/bookmarks.h"

#include <cmath>
#include <cstring>

#include "engine/numeric.h"
#include "mac/lists.h"
#include "mac/memory.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "mac/strings.h"
#include "platform/base/byteorder.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/camera.h"

BkmHooks gBkmHooks = {};

namespace {

// Head of the current chain. The lookups by name, BkmRemove and BkmStoreView work on this one,
// while functions with a head parameter work on the chain they are given.
Bookmark gList = nullptr;

constexpr float kDegrees = 57.29577951f;

// The name is length-prefixed, so " " is the length 1 followed by one space.
bool NoBookmark(const View3D* v) { return v->bookmarkName[0] == 1 && v->bookmarkName[1] == ' '; }

void Repaint(View3D* v) {
  if (gBkmHooks.repaintTitle) gBkmHooks.repaintTitle(v);
}

bool SameName(ConstStr255Param a, ConstStr255Param b) { return EqualString(a, b) != 0; }

// The kind a camera view's angles give: the standard orientation whose
// whole-degree angles they truncate to, else 7.
int16_t CameraKind(const Vec3& a) {
  // Cut toward zero, not rounded: 90.4 still counts as 90, but 89.9 becomes 89 and the view falls
  // through to kViewKindCamera. Equivalent angles aren't folded either, so z = 270 doesn't match
  // -90.
  const int x = (int)std::trunc(a.x * kDegrees), y = (int)std::trunc(a.y * kDegrees),
            z = (int)std::trunc(a.z * kDegrees);
  if (x == 90 && y == 0 && z == 0) return 2;
  if (x == 90 && y == 0 && z == 180) return 5;
  if (x == 90 && y == 0 && z == -90) return 6;
  if (x == 90 && y == 0 && z == 90) return 3;
  if (x == 0 && y == 0 && z == 0) return 1;
  if (x == 0 && y == 180 && z == 0) return 4;
  return kViewKindCamera;
}

// The projection must be equal, while the nine floats may differ within the tolerance given to
// EngNearlyEqual. Other members of the settings don't count as a difference.
bool SameCamera(const DisplaySettings& a, const DisplaySettings& b) {
  if (a.projection != b.projection) return false;
  const float fa[9] = {a.origin.x, a.origin.y, a.origin.z, a.angles.x, a.angles.y,
                       a.angles.z, a.lens, a.eyeDistance, a.windowSize};
  const float fb[9] = {b.origin.x, b.origin.y, b.origin.z, b.angles.x, b.angles.y,
                       b.angles.z, b.lens, b.eyeDistance, b.windowSize};
  for (int i = 0; i < 9; ++i)
    if (!EngNearlyEqual(fa[i], fb[i], 0.00001f)) return false;
  return true;
}

}  // namespace

// --- Stored form --------------------------------------------------------------

void BkmWriteRecord(Bookmark h, uint8_t out[kBkmStoredSize]) {
  if (!h || !*h || !out) return;
  const BkmRecord& r = **h;
  std::memset(out, 0, kBkmStoredSize);
  StoreLE32(out, r.next ? 1 : 0);  // a mark only: readers relink the chain
  std::memcpy(out + 4, r.name, 32);
  StoreLE16(out + 36, (uint16_t)r.kind);
  StoreLE16(out + 38, (uint16_t)r.reserved38);
  StoreLE32(out + 40, r.flags);
  EngWriteDisplaySettings(&r.camera, out + 44);
}

// The stored link is not read; the new record belongs to no chain until the caller stores it.
Bookmark BkmReadRecord(const uint8_t* in, size_t size) {
  if (!in || size < (size_t)kBkmStoredSize) return nullptr;
  BkmRecord r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.name, in + 4, 32);
  // The array holds the length byte and 31 characters, so a stored length of 200 becomes 31 and
  // later reads stay inside it.
  if (r.name[0] > kStr31Capacity) r.name[0] = kStr31Capacity;
  r.kind = (int16_t)LoadLE16(in + 36);
  r.reserved38 = (int16_t)LoadLE16(in + 38);
  r.flags = LoadLE32(in + 40);
  EngReadDisplaySettings(&r.camera, in + 44);
  return BkmNewHandle(&r);
}

Bookmark BkmNewHandle(const BkmRecord* contents) {
  if (!contents) return nullptr;
  Handle h = nullptr;
  if (NewHandleClear((int32_t)sizeof(BkmRecord), &h) != noErr || !h) return nullptr;
  Bookmark b = (Bookmark)h;
  **b = *contents;
  (*b)->next = nullptr;
  return b;
}

// --- Chains ---------------------------------------------------------------------

Bookmark BkmGetList() { return gList; }
// Only switches the head; the previous chain is not disposed and stays with the caller.
void BkmSetList(Bookmark head) { gList = head; }
int32_t BkmCount(Bookmark head) { return TbHListCount((Handle)head); }

void BkmDisposeList(Bookmark head) {
  while (head) {
    // The link lies inside the block about to be freed, so it is read first.
    Bookmark next = (Bookmark)(*head)->next;
    DisposeHandle((Handle)head);
    head = next;
  }
}

Bookmark BkmLoadStandard() {
  Bookmark head = nullptr;
  const ResType type = FourCC("BkMk");
  const int16_t n = Count1Resources(type);
  for (int16_t i = 1; i <= n; ++i) {
    Handle res = Get1IndResource(type, i);
    Bookmark b = res ? BkmReadRecord((const uint8_t*)*res, (size_t)TbHandleSize(res)) : nullptr;
    if (res) DisposeHandle(res);
    // All or nothing: one unreadable resource disposes the records gathered so far, so a caller
    // never gets a partial set.
    if (!b) {
      BkmDisposeList(head);
      return nullptr;
    }
    BkmStoreRecord(&head, b);
  }
  return head;
}

// With A, A, B in the chain, a new A gives A, A, new A, B, while a new C goes in front. As
// BkmFindByName returns the first match, a duplicate added behind an existing A is not found by
// name.
void BkmStoreRecord(Bookmark* head, Bookmark record) {
  if (!head || !record) return;
  (*record)->next = nullptr;
  if (!*head || !SameName((**head)->name, (*record)->name)) {
    (*record)->next = (Handle)*head;
    *head = record;
    return;
  }
  Bookmark at = *head;
  while ((*at)->next && SameName((*(Bookmark)(*at)->next)->name, (*record)->name))
    at = (Bookmark)(*at)->next;
  (*record)->next = (*at)->next;
  (*at)->next = (Handle)record;
}

int32_t BkmAddRecord(const BkmRecord* contents, Bookmark* head) {
  Bookmark b = BkmNewHandle(contents);
  if (!b) return memFailErr;
  BkmStoreRecord(head, b);
  return 0;
}

// Searches the current chain only. Pointers from BkmFindRecord into this record are invalid
// afterwards.
void BkmRemove(Bookmark record) {
  if (!record) return;
  TbHListRemove(&gList, (Handle)record);
  DisposeHandle((Handle)record);
}

Bookmark BkmFindByName(ConstStr255Param name) {
  if (!name) return nullptr;
  for (Bookmark b = gList; b; b = (Bookmark)(*b)->next)
    if (SameName((*b)->name, name)) return b;
  return nullptr;
}

// Returns a pointer into the record itself, not a copy, so it must not be kept past the removal of
// the bookmark.
DisplaySettings* BkmFindRecord(ConstStr255Param name) {
  Bookmark b = BkmFindByName(name);
  return b ? &(*b)->camera : nullptr;
}

Bookmark BkmFindStandard(int16_t kind, Bookmark head) {
  for (Bookmark b = head; b; b = (Bookmark)(*b)->next)
    if ((*b)->kind == kind && ((*b)->flags & kBkmStandard)) return b;
  return nullptr;
}

void BkmNameView(View3D* v, int16_t kind, Bookmark head) {
  if (!v) return;
  Bookmark b = BkmFindStandard(kind, head);
  if (!b) return;
  EngSetViewNameField(v->bookmarkName, (*b)->name);
  v->display = (*b)->camera;
}

int32_t BkmStoreView(ConstStr255Param name, View3D* v) {
  if (!name || !v) return memFailErr;
  Bookmark old = BkmFindByName(name);
  BkmRecord r;
  std::memset(&r, 0, sizeof r);
  if (old) {
    // An existing bookmark keeps its name and flags, so a standard or protected one stays so; just
    // its camera and kind are replaced.
    r = **old;
  } else {
    TbPStrCopyCap(name, r.name, kStr31Capacity);
    r.flags &= ~kBkmStandard;
  }
  r.next = nullptr;
  r.camera = v->display;
  r.kind = EngViewKind(v);
  // A camera view that happens to stand in a standard orientation is filed under that kind: angles
  // of 90, 0, 0 degrees give 2.
  if (r.kind == kViewKindCamera) r.kind = CameraKind(v->display.angles);
  // The replacement is allocated before the old record is removed; the other way round, a failed
  // allocation would lose the bookmark.
  Bookmark b = BkmNewHandle(&r);
  if (!b) return memFailErr;
  if (old) BkmRemove(old);
  BkmStoreRecord(&gList, b);
  return 0;
}

// Leaves v->display alone; the caller passes *out on to the view. The projection is changed in
// that copy, so the stored bookmark keeps its own.
int32_t BkmApplyNamed(View3D* v, ConstStr255Param name, DisplaySettings* out) {
  if (!v || !name) return 0;
  EngSetViewNameField(v->bookmarkName, name);
  Repaint(v);
  Bookmark b = BkmFindByName(v->bookmarkName);
  if (!b) return 0;
  if (out) {
    *out = (*b)->camera;
    if (v->kind == kViewKindCamera && out->projection == kProjectionParallel)
      out->projection = kProjectionPerspective;
  }
  return 1;
}

// A protected bookmark only causes a beep and stays in the chain. The view keeps its bookmark name
// in either case.
void BkmDeleteForView(View3D* v) {
  if (!v || NoBookmark(v)) return;
  Bookmark b = BkmFindByName(v->bookmarkName);
  if (!b) return;
  if ((*b)->flags & kBkmProtected) {
    SysBeep(1);
    return;
  }
  BkmRemove(b);
}

void BkmSyncViewName(View3D* v) {
  if (!v || NoBookmark(v)) return;
  Bookmark b = BkmFindByName(v->bookmarkName);
  if (!b) return;
  if (!SameCamera(v->display, (*b)->camera)) Repaint(v);
}

Bookmark BkmUpdateStandardViews() { return gList; }
int16_t BkmKindMenuItem(int16_t) { return 0; }

// --- The views dialog's bookmark combo box -------------------------------------

namespace {
HWND gDialogCombo = nullptr;
// What the store reads of the combo's text.
constexpr int kComboTextRead = 249;
}  // namespace

void BkmSetDialogCombo(void* comboWindow) { gDialogCombo = (HWND)comboWindow; }
void* BkmDialogCombo() { return gDialogCombo; }

int32_t BkmStoreFromDialog(View3D* v) {
  // IsWindow covers a combo whose window was destroyed while still registered.
  if (!v || !gDialogCombo || !IsWindow(gDialogCombo)) return 0;
  char text[kComboTextRead + 1] = "";
  GetWindowTextA(gDialogCombo, text, sizeof text);
  const size_t n = std::strlen(text);
  if (n == 0) return 0;
  Str255 name;
  // At most 249 characters were read, so the length fits its byte.
  name[0] = (unsigned char)n;
  std::memcpy(name + 1, text, n);
  return BkmStoreView(name, v) == 0 ? 1 : 0;
}

// Takes the selected list entry, unlike BkmStoreFromDialog, which reads the edit text and so
// accepts a name not in the list.
int32_t BkmApplySelected(View3D* v, int32_t /*unused*/, DisplaySettings* out) {
  if (!v || !gDialogCombo || !IsWindow(gDialogCombo)) return 0;
  const LRESULT entry = SendMessageA(gDialogCombo, CB_GETCURSEL, 0, 0);
  if (entry < 0) return 0;
  const LRESULT len = SendMessageA(gDialogCombo, CB_GETLBTEXTLEN, (WPARAM)entry, 0);
  if (len < 0 || len > 255) return 0;
  char text[256] = "";
  SendMessageA(gDialogCombo, CB_GETLBTEXT, (WPARAM)entry, (LPARAM)text);
  Str255 name;
  name[0] = (unsigned char)std::strlen(text);
  std::memcpy(name + 1, text, name[0]);
  return BkmApplyNamed(v, name, out);
}
