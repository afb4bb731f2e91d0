// Unit names: the names of the kinds from the resource library, the kind
// lists, the combo boxes, list boxes and statics filled with them, and the
// name tables of the table-driven dialog values.
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "suite/controls/unitpriv.h"
#include "suite/runtime/rtstring.h"

namespace {

// Single result buffer for UnitGetName and UnitGetAbbrev. The returned pointer leads here and the
// next call overwrites the text, so a caller that needs two names must copy the first one before
// asking for the second.
char g_name[UNIT_NAME_SIZE];

// Each list ends with -1, and its order is the order of the entries in a filled control.
// UnitGetSelection turns a control's index straight back into a list position, so moving an entry
// here changes what a selection means.
const UNIT_KIND kList1[] = {1, 2, 3, 4, 12, 13, -1};
const UNIT_KIND kList2[] = {1, 2, 3, 4, 5, 6, 12, 13, -1};
const UNIT_KIND kList4[] = {21, -1};
const UNIT_KIND kList8[] = {1, 2, 3, 4, 12, 13, 7, 8, 5, 9, 10, -1};

// The tables of the table-driven dialog values: kinds 1 to 13, slot 0 empty.
constexpr int kTableSlots = 14;
char g_listNames[kTableSlots][UNIT_NAME_SIZE];
char g_secondNames[kTableSlots][UNIT_NAME_SIZE];
char g_abbrevs[kTableSlots][UNIT_NAME_SIZE];

int Count(const UNIT_KIND* list) {
  int n = 0;
  while (list[n] != -1) ++n;
  return n;
}

// Clamps the kind to the table, so -1 reads slot 0 and 20 reads slot 13. A full UNIT_NAME_SIZE
// bytes are copied however short the name is, so the buffer must be at least that large.
int CopyFromTable(char (*table)[UNIT_NAME_SIZE], LPSTR buffer, UNIT_KIND kind) {
  if (!buffer) return 0;
  if (kind < 0) kind = 0;
  if (kind >= kTableSlots) kind = kTableSlots - 1;
  std::memcpy(buffer, table[kind], UNIT_NAME_SIZE);
  buffer[UNIT_NAME_SIZE - 1] = '\0';
  return (int)std::strlen(buffer);
}

}  // namespace

// Three consecutive texts belong to each kind: list name, second name, abbreviation. Kind 4 with
// UNIT_NAME_ABBREV loads UNIT_TEXT_NAMES + 14. When several form flags are set, the list name wins
// over the abbreviation and that over the second name; with none, or a kind outside 0 to 15, the
// result is an empty string, not null.
LPCSTR UnitGetName(UNIT_KIND kind, UINT flags) {
  g_name[0] = '\0';
  if (kind < 0 || kind > 15) return g_name;
  UINT offset;
  if (flags & UNIT_NAME_LIST) offset = 0;
  else if (flags & UNIT_NAME_ABBREV) offset = 2;
  else if (flags & UNIT_NAME_SECOND) offset = 1;
  else return g_name;
  RtLoadResourceText(UNIT_TEXT_NAMES + 3 * (UINT)kind + offset, g_name, sizeof g_name);
  return g_name;
}

LPCSTR UnitGetAbbrev(UNIT_KIND kind) { return UnitGetName(kind, UNIT_NAME_ABBREV); }

// The count includes the terminator, unlike that of CopyFromTable: an empty name gives 1, a null
// buffer 0.
int UnitCopyName(UNIT_KIND kind, LPSTR buffer) {
  LPCSTR name = UnitGetName(kind, UNIT_NAME_LIST);
  if (!buffer) return 0;
  std::strcpy(buffer, name);
  return (int)std::strlen(buffer) + 1;
}

// The flag must be exactly 1, 2, 4 or 8. A combination gives null, which UnitFillControl ignores
// and UnitGetSelection answers with 0.
const UNIT_KIND* UnitGetKindList(UINT flag) {
  switch (flag) {
    case 1:
      return kList1;
    case 2:
      return kList2;
    case 4:
      return kList4;
    case 8:
      return kList8;
  }
  return nullptr;
}

void UnitFillControl(HWND dialog, int id, const UNIT_KIND* list, UINT flags) {
  if (!list) return;
  // The low three bits choose the name form, the other bits the type of control.
  UINT form = flags & 7;
  if (flags & (UNIT_CTL_COMBO | UNIT_CTL_LIST)) {
    bool combo = (flags & UNIT_CTL_COMBO) != 0;
    SendDlgItemMessageA(dialog, id, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (const UNIT_KIND* k = list; *k != -1; ++k)
      SendDlgItemMessageA(dialog, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, (LPARAM)UnitGetName(*k, form));
  } else if ((flags & UNIT_CTL_STATIC) && *list != -1) {
    SetDlgItemTextA(dialog, id, UnitGetName(*list, form));
  }
}

// Relies on the control holding the list's entries in list order. For a static there is nothing to
// select, so the first kind of the list is the answer.
UNIT_KIND UnitGetSelection(HWND dialog, int id, const UNIT_KIND* list, UINT flags) {
  if (!list) return 0;
  LRESULT index;
  if (flags & UNIT_CTL_COMBO) index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  else if (flags & UNIT_CTL_LIST) index = SendDlgItemMessageA(dialog, id, LB_GETCURSEL, 0, 0);
  else return *list == -1 ? 0 : *list;
  // No selection, or an entry the list does not reach, names no kind.
  if (index < 0 || index >= Count(list)) return 0;
  return list[index];
}

// The select messages match any entry that begins with the name, ignoring case. The search starts
// after entry 0 and wraps round to it.
void UnitSelect(HWND dialog, int id, UINT flags, UNIT_KIND kind) {
  LPCSTR name = UnitGetName(kind, flags & 7);
  if (flags & UNIT_CTL_COMBO) SendDlgItemMessageA(dialog, id, CB_SELECTSTRING, 0, (LPARAM)name);
  else if (flags & UNIT_CTL_LIST) SendDlgItemMessageA(dialog, id, LB_SELECTSTRING, 0, (LPARAM)name);
}

// Appends without emptying the combo, and returns the index of the last entry added, or -1 when
// nothing was added.
int UnitFillComboRange(HWND dialog, int id, UNIT_KIND first, UNIT_KIND last, BOOL addPixel) {
  int added = -1;
  for (UNIT_KIND k = first; k <= last && k < UNIT_KIND_COUNT; ++k)
    added = (int)SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)UnitGetName(k, UNIT_NAME_LIST));
  if (addPixel && !(first <= UNIT_PIXEL && UNIT_PIXEL <= last))
    added = (int)SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, (LPARAM)UnitGetName(UNIT_PIXEL, UNIT_NAME_LIST));
  return added;
}

// Inverse of UnitComboSetKind for a combo filled from kList2: indexes 0 to 5 are kinds 1 to 6, and
// the last two entries follow without the gap in the numbering.
UNIT_KIND UnitComboGetKind(HWND dialog, int id) {
  LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (index < 0) return 0;
  if (index <= 5) return (UNIT_KIND)index + 1;
  return index == 6 ? UNIT_CICERO : UNIT_DIDOT;
}

void UnitComboSetKind(HWND dialog, int id, UNIT_KIND kind) {
  // Kind 12 lands on index 6 and 13 on 7. Kind 0 becomes -1, which clears the selection.
  WPARAM index = (WPARAM)(kind <= UNIT_PIXEL ? kind - 1 : kind - 6);
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index, 0);
}

// Must run before the WalGet functions, which read only these tables and return empty names until
// then.
void UnitLoadNameTables() {
  for (UNIT_KIND k = 1; k < kTableSlots; ++k) {
    std::strcpy(g_listNames[k], UnitGetName(k, UNIT_NAME_LIST));
    std::strcpy(g_secondNames[k], UnitGetName(k, UNIT_NAME_SECOND));
    std::strcpy(g_abbrevs[k], UnitGetName(k, UNIT_NAME_ABBREV));
  }
}

int WalGetListName(LPSTR buffer, UNIT_KIND kind) { return CopyFromTable(g_listNames, buffer, kind); }
int WalGetSecondName(LPSTR buffer, UNIT_KIND kind) { return CopyFromTable(g_secondNames, buffer, kind); }
int WalGetAbbrev(LPSTR buffer, UNIT_KIND kind) { return CopyFromTable(g_abbrevs, buffer, kind); }
