// The colour dialog's menus and commands: the options menu by mode, the
// palette menu and the strip's right-click menu, the palette commands, the
// blend grid's corners and layout, colour names and the ink search.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "color/clrinks.h"
#include "color/palctx.h"
#include "color/ui/clrdlgint.h"
#include "color/ui/clrui.h"
#include "color/ui/paintarea.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/kernel/lstr.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

// Prepares the colour dialog's popup menus and carries out what is chosen from them. A button
// press or right click builds or loads a menu, greys and ticks its items from the dialog state and
// shows it; the choice then comes back as a command of its own. The command functions work through
// messages to the colour, palette and paint controls. They share the working colour, the name text
// and the menu fields of ColourDialogState. The name must be read from its field before the
// options menu is greyed, since the test for a stored colour compares it.
void Append(HMENU menu, int id, int text) {
  char label[80];
  CDGText(text, label, sizeof label);
  AppendMenuA(menu, MF_STRING, UINT_PTR(id), label);
}

// The new popup is attached to its parent at once and filled by the caller afterwards. From then
// on it belongs to the parent, so destroying the options menu destroys it too.
HMENU Submenu(HMENU menu, int title) {
  HMENU sub = CreatePopupMenu();
  char label[80];
  CDGText(title, label, sizeof label);
  AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), label);
  return sub;
}

void Check(HMENU menu, int id, bool on) {
  // Sets a tick but never clears one, so the result is right only on a freshly built menu. An id
  // that the mode did not add is not found and changes nothing.
  if (on) CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | MF_CHECKED);
}

// The bottom-left corner of a button in screen coordinates.
POINT BelowLeft(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return POINT{r.left, r.bottom};
}

// Takes the text now in the name field into s->name, cut to the buffer when longer. The
// stored-colour test and the rename command use this copy, so it has to be fetched before them.
void RefreshName(ColourDialogState* s) {
  char typed[kPalNameBytes] = "";
  GetDlgItemTextA(s->dialog, CDG_NAME, typed, sizeof typed);
  lstrcpynA(s->name, typed, sizeof s->name);
}

void Warn(HWND dialog, LPCSTR text, UINT type) {
  char caption[80];
  CDGText(14336, caption, sizeof caption);
  MessageBoxA(dialog, text, caption, type);
}

// The name after the last '\' (or '/'), the whole path without one.
const char* FileName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace

// Rebuilds the menu from nothing each time, because its items depend on the mode and its ticks on
// settings that may have changed. The state keeps the handle, and one from an earlier call is dead
// afterwards. Greying is left to CDGEnableMenu.
void CDGBuildOptionsMenu(ColourDialogState* s, BOOL withHelp) {
  if (s->optionsMenu) DestroyMenu(s->optionsMenu);
  HMENU m = CreatePopupMenu();
  s->optionsMenu = m;
  int mode = s->mode;
  Append(m, CDM_ADDCOLOUR, 14632);
  if (mode == CLRCTL_BLEND_GRID) Append(m, CDM_ADDGRID, 14653);
  Append(m, CDM_SWAP, 14633);
  Append(m, CDM_MANAGED, 14609);
  if (mode == CLRCTL_MIX_ZONES) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    HMENU sizes = Submenu(m, 14634);
    // The loops need commands and texts to be numbered in step: here command 128 + i goes with
    // text 14635 + i.
    for (int i = 0; i < 3; ++i) Append(sizes, CDM_BRUSHSMALL + i, 14635 + i);
    HMENU levels = Submenu(m, 14397);
    for (int i = 0; i < 3; ++i) Append(levels, CDM_LEVELFULL + i, 14398 + i);
  }
  if (mode == CLRCTL_BLEND_GRID) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    HMENU grid = Submenu(m, 14647);
    char label[16];
    for (int n = 3; n <= 12; ++n) {
      std::snprintf(label, sizeof label, "%dx%d", n, n);
      // The command's distance from CDM_GRIDFIRST is the control's grid entry: 3x3 is command 135,
      // entry 0, and 12x12 is command 144, entry 9.
      AppendMenuA(grid, MF_STRING, UINT_PTR(CDM_GRIDFIRST + n - 3), label);
    }
    std::snprintf(label, sizeof label, "%dx%d", 25, 25);
    // 25x25 falls outside the run of sizes and takes the next command, 145, which is entry 10.
    AppendMenuA(grid, MF_STRING, UINT_PTR(CDM_GRIDLAST), label);
  }
  if (mode == CLRCTL_MIX_ZONES || mode == CLRCTL_BLEND_GRID) {
    HMENU mix = Submenu(m, 14638);
    for (int i = 0; i < 3; ++i) Append(mix, CDM_MIXCMYK + i, 14639 + i);
  }
  if (mode == CLRCTL_MIX_ZONES) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < 3; ++i) Append(m, CDM_LOADPICTURE + i, 14642 + i);
  }
  if (mode == CLRCTL_STRIP) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    Append(m, CDM_LISTMODE, 14645);
    Append(m, CDM_SCREEN, 14646);
  }
  // The help command needs the window and point that CDGContextMenu stores, so the options button
  // builds its menu without this item.
  if (withHelp) {
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    Append(m, CDM_HELP, 14655);
  }
  CDGCheckOptionsMenu(s);
}

// Reads the settings back from the controls, the context and the shared values. Looking an item up
// by command also searches the submenus, so the top handle is enough.
void CDGCheckOptionsMenu(ColourDialogState* s) {
  HMENU m = s->optionsMenu;
  if (!m) return;
  Check(m, CDM_MANAGED, s->context->paletteWindowOption != 0);
  int mix = int(SendMessageA(s->colourControl, CCM_GETMIXMODEL, 0, 0));
  Check(m, CDM_MIXCMYK, mix == CLR_MODEL_CMYK);
  Check(m, CDM_MIXRGB, mix == CLR_MODEL_RGB);
  Check(m, CDM_MIXHSB, mix == CLR_MODEL_HSB);
  Check(m, CDM_GRIDFIRST + int(SendMessageA(s->colourControl, CCM_GETGRIDSIZE, 0, 0)), true);
  Check(m, CDM_LISTMODE, ClrDlgGlobals().listMode != 0);
  HWND paint = GetDlgItem(s->dialog, CDG_PAINT);
  int size = int(SendMessageA(paint, PAM_GETBRUSHSIZE, 0, 0));
  // A brush size other than 10, 25 or 40 leaves this group without a tick; the levels below work
  // the same way.
  Check(m, CDM_BRUSHSMALL, size == 10);
  Check(m, CDM_BRUSHSMALL + 1, size == 25);
  Check(m, CDM_BRUSHLARGE, size == 40);
  int level = int(SendMessageA(paint, PAM_GETBRUSHLEVEL, 0, 0));
  Check(m, CDM_LEVELFULL, level == 100);
  Check(m, CDM_LEVELFULL + 1, level == 50);
  Check(m, CDM_LEVELNONE, level == 0);
}

BOOL CDGColourIsStored(ColourDialogState* s) {
  return PalFindColourAndName(s->context, PAL_TYPE_CUSTOM, s->working, s->name) >= 0 || PalIsReadOnly(s->context);
}

// A stored colour cannot be added again, so it greys the add item; in the palette menus it is what
// enables delete. A null menu is accepted because the callers pass on the result of GetSubMenu
// unchecked.
void CDGEnableMenu(ColourDialogState* s, HMENU menu, BOOL options) {
  if (!menu) return;
  bool stored = CDGColourIsStored(s) != 0;
  if (options) {
    EnableMenuItem(menu, CDM_ADDCOLOUR, MF_BYCOMMAND | (stored ? MF_GRAYED : MF_ENABLED));
    bool screen = CDGModel(s) == 11 && s->screenAllowed;
    EnableMenuItem(menu, CDM_SCREEN, MF_BYCOMMAND | (screen ? MF_ENABLED : MF_GRAYED));
  } else {
    EnableMenuItem(menu, CDM_DELETE, MF_BYCOMMAND | (stored ? MF_ENABLED : MF_GRAYED));
  }
}

// Handles the options button and the items of its menu. TrackPopupMenu does not return the choice
// here; it reaches the dialog as a separate command message with the item's id.
void CDGOptionsCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM) {
  int id = LOWORD(wParam);
  HWND area = s->colourControl;
  switch (id) {
    case CDG_OPTIONS: {
      CDGBuildOptionsMenu(s, FALSE);
      RefreshName(s);
      CDGEnableMenu(s, s->optionsMenu, TRUE);
      POINT p = BelowLeft(dialog, CDG_OPTIONS);
      TrackPopupMenu(s->optionsMenu, TPM_LEFTALIGN, p.x, p.y, 0, dialog, nullptr);
      break;
    }
    case CDM_SWAP: {
      // The working colour is copied before the control receives the reference colour, so the old
      // value is still at hand for s->reference if that call changes the working colour.
      ColourRecord previous = *s->working;
      ClrCtlSetColour(dialog, CDG_AREA, &s->reference, TRUE, FALSE);
      s->reference = previous;
      InvalidateRect(GetDlgItem(dialog, CDG_OLD), nullptr, FALSE);
      CDGDrawSwatch(dialog, s->context, s->context->displayRecord, &s->reference, CDG_OLD);
      break;
    }
    case CDM_MANAGED:
      s->context->paletteWindowOption = !s->context->paletteWindowOption;
      InvalidateRect(area, nullptr, FALSE);
      break;
    case CDM_HELP: {
      // The command message carries neither window nor point, so those kept when the right-click
      // menu opened are used.
      LPARAM point = MAKELPARAM(s->menuPoint.x, s->menuPoint.y);
      ClrUiColourDialogHelp(dialog, s, s->helpPath, s->menuTarget, point, TRUE);
      break;
    }
    case CDM_MIXCMYK:
    case CDM_MIXRGB:
    case CDM_MIXHSB: {
      static const int kMix[] = {CLR_MODEL_CMYK, CLR_MODEL_RGB, CLR_MODEL_HSB};
      int model = kMix[id - CDM_MIXCMYK];
      // The control must have the new mix model before CDGModelChanged runs, because the
      // number-field functions ask the control which one is in force.
      SendMessageA(area, CCM_SETMIXMODEL, WPARAM(model), 0);
      CDGModelChanged(s);
      ClrDlgGlobals().mixerModel = model;
      break;
    }
    case CDM_SCREEN:
      if (s->screen)
        CDGScreenDialog(dialog, s->screen, s->working->model != CLR_MODEL_SPOT, TRUE);
      break;
    case CDM_LISTMODE:
      ClrDlgGlobals().listMode = !ClrDlgGlobals().listMode;
      CDGModelChanged(s);
      break;
    case CDM_BRUSHSMALL:
    case CDM_BRUSHSMALL + 1:
    case CDM_BRUSHLARGE: {
      static const int kSizes[] = {10, 25, 40};
      // The command's offset picks the size: 129 gives index 1 and so 25, the same pairing that
      // CDGCheckOptionsMenu ticks.
      SendDlgItemMessageA(dialog, CDG_PAINT, PAM_SETBRUSHSIZE, WPARAM(kSizes[id - CDM_BRUSHSMALL]), 0);
      break;
    }
    case CDM_LEVELFULL:
    case CDM_LEVELFULL + 1:
    case CDM_LEVELNONE: {
      static const int kLevels[] = {100, 50, 0};
      SendDlgItemMessageA(dialog, CDG_PAINT, PAM_SETBRUSHLEVEL, WPARAM(kLevels[id - CDM_LEVELFULL]), 0);
      break;
    }
    case CDM_ADDGRID: {
      // The grid is added whole or not at all. With 12 columns and 12 rows, 144 cells plus the
      // entries already there must stay below the limit.
      int entry = int(SendMessageA(area, CCM_GETGRIDSIZE, 0, 0));
      int cells = int(SendMessageA(area, CCM_GETGRIDCOLUMNS, WPARAM(entry), 0)) *
                  int(SendMessageA(area, CCM_GETGRIDROWS, WPARAM(entry), 0));
      int count = PalGetCount(s->context, PAL_TYPE_CUSTOM);
      if (cells + count < kClrDlgPaletteLimit) {
        SendMessageA(area, CCM_ADDGRIDTOPALETTE, 0, 0);
        InvalidateRect(s->paletteControl, nullptr, FALSE);
      } else {
        char text[300];
        RtFormatChecked(text, sizeof text, RtLoadString(14492), "%d", "d", cells + count - kClrDlgPaletteLimit);
        Warn(dialog, text, MB_OK | MB_ICONEXCLAMATION);
      }
      break;
    }
    case CDM_ADDCOLOUR: {
      // Here the limit only leads to a question: after Yes the colour is appended even to a full
      // palette.
      if (PalGetCount(s->context, PAL_TYPE_CUSTOM) >= kClrDlgPaletteLimit) {
        char caption[80];
        CDGText(14336, caption, sizeof caption);
        if (MessageBoxA(dialog, RtLoadString(14491), caption, MB_YESNO | MB_ICONQUESTION) != IDYES) break;
      }
      SendMessageA(s->paletteControl, CCM_APPENDENTRY, 0, 0);
      break;
    }
    default:
      break;
  }
}

// No is the default button, so a stray Enter keeps the colour. Any answer but Yes counts as a
// refusal.
BOOL CDGAskDeleteColour(HWND window, LPCSTR name) {
  char text[300];
  RtFormatChecked(text, sizeof text, RtLoadString(14429), "%s", "s", name);
  char caption[80];
  CDGText(14336, caption, sizeof caption);
  return MessageBoxA(window, text, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// Every command ends with a refresh of the strip, even after a cancelled file dialog or a failed
// lookup. The name field is read first so that rename stores what the user typed.
void CDGPaletteCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM) {
  int id = LOWORD(wParam);
  RefreshName(s);
  PaletteContext* c = s->context;
  switch (id) {
    case CDG_PALETTE: {
      HMENU sub = GetSubMenu(s->paletteMenu, 0);
      CDGEnableMenu(s, sub, FALSE);
      POINT p = BelowLeft(dialog, CDG_PALETTE);
      if (sub) TrackPopupMenu(sub, TPM_LEFTALIGN, p.x, p.y, 0, dialog, nullptr);
      break;
    }
    case CDM_RENAME: {
      // The search goes by colour alone, since the typed name is the new one and the entry still
      // has its old one.
      int index = PalFindEntryByColour(c, PAL_TYPE_CUSTOM, s->working, nullptr, 0);
      if (index >= 0) PalSetEntry(c, index, s->working, s->name);
      break;
    }
    case CDM_DELETE: {
      // The search puts the entry's own name into s->name, so the question below names the entry
      // that would go.
      int index = PalFindEntryByColour(c, PAL_TYPE_CUSTOM, s->working, s->name, sizeof s->name);
      if (index < 0) break;
      if (!CDGAskDeleteColour(dialog, s->name)) break;
      // The delete message carries no index, so the entry has to be selected first.
      SendMessageA(s->paletteControl, CCM_SELECTENTRY, WPARAM(index), 0);
      SendMessageA(s->paletteControl, CCM_DELETEENTRY, 0, 0);
      // With entries left, the dialog gets the strip's change message. With none left, the
      // palette's owner is told instead, if there is one.
      if (PalGetCount(c, PAL_TYPE_CUSTOM) == 0) {
        if (c->owner) SendMessageA(c->owner, kClrDlgPaletteEmptied, 0, 0);
      } else {
        SendMessageA(dialog, CCN_COLOURCHANGED, CDG_STRIP, 0);
      }
      break;
    }
    case CDM_NEWPALETTE: {
      int type = 0;
      if (PalFileOpenOrNew(c, dialog, &type, FALSE, TRUE)) {
        SendMessageA(s->paletteControl, CCM_SELECTENTRY, 0, 0);
        CDGModelChanged(s);
        PalFileSave(c, dialog, FALSE);
      }
      break;
    }
    case CDM_OPENPALETTE: {
      int type = -1;
      if (PalFileOpenOrNew(c, dialog, &type, FALSE, FALSE)) {
        SendMessageA(s->paletteControl, CCM_SELECTENTRY, 0, 0);
        CDGModelChanged(s);
      }
      break;
    }
    case CDM_SAVEAS:
      PalFileSave(c, dialog, TRUE);
      break;
    case CDM_SAVE: {
      const char* name = FileName(c->custom.fileName);
      // Save turns into Save As when the bare file name equals text 14411, ignoring case; the
      // folder plays no part.
      PalFileSave(c, dialog, lstrcmpiA(name, RtLoadString(14411)) == 0);
      break;
    }
    default:
      break;
  }
  SendMessageA(s->paletteControl, CCM_REFRESHSTRIP, 0, 0);
}

void CDGCornerCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  HWND area = s->colourControl;
  if (id >= CDG_CORNER1 && id < CDG_CORNER1 + 4) {
    ColourRecord colour{};
    if (ClrUiPickerNotify(s->context, dialog, DWORD(wParam), 0, nullptr, &colour, nullptr, 0)) {
      // The control counts corners from 1, so picker 45 sets corner 1 and picker 48 corner 4. The
      // picker gets the same colour so that both agree.
      SendMessageA(area, CCM_SETCORNER, WPARAM(id - CDG_CORNER1 + 1), reinterpret_cast<LPARAM>(&colour));
      ClrUiSetPickerColour(dialog, id, &colour);
    }
    (void)lParam;
    return;
  }
  if (id == CDG_AUTOMIX) {
    SendMessageA(area, CCM_TOGGLEAUTOMIX, 0, 0);
    // The control owns the automix state, so it is asked after the toggle. The pressed look is set
    // last, once the focus has moved away from the button.
    int32_t on = 0;
    SendMessageA(area, CCM_GETAUTOMIX, 0, reinterpret_cast<LPARAM>(&on));
    SetFocus(area);
    SendDlgItemMessageA(dialog, CDG_AUTOMIX, BM_SETSTATE, on ? TRUE : FALSE, 0);
    return;
  }
  if (id >= CDM_GRIDFIRST && id <= CDM_GRIDLAST) {
    int entry = id - CDM_GRIDFIRST;
    // The new entry is passed along because the control still has its old size. The rectangle read
    // below is therefore the new position, and it is invalidated here because the layout moves
    // windows without repainting.
    CDGLayoutBlendGrid(s, entry);
    SendMessageA(area, CCM_SETGRIDSIZE, WPARAM(entry), 0);
    RECT r;
    CDGRectToClient(dialog, area, &r);
    InflateRect(&r, 3, 3);
    InvalidateRect(dialog, &r, TRUE);
    // Works on a copy, so the shared list mode does not get into the dialog's own setup.
    ClrCtlStripSetup setup = s->setup;
    setup.listMode = ClrDlgGlobals().listMode;
    ClrCtlSetMode(dialog, CDG_AREA, s->mode, &setup);
  }
}

// The point is in screen coordinates, as it is tested against window rectangles. A drop outside
// the corner pickers changes nothing.
void CDGDropOnCorner(ColourDialogState* s, int x, int y) {
  POINT p = {x, y};
  for (int n = 1; n <= 4; ++n) {
    RECT r{};
    HWND picker = GetDlgItem(s->dialog, CDG_CORNER1 - 1 + n);
    if (!picker) continue;
    GetWindowRect(picker, &r);
    if (PtInRect(&r, p)) {
      SendMessageA(s->colourControl, CCM_SETCORNER, WPARAM(n), reinterpret_cast<LPARAM>(s->working));
      ClrUiSetPickerColour(s->dialog, CDG_CORNER1 - 1 + n, s->working);
      return;
    }
  }
}

void CDGPaintAreaCommand(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM) {
  switch (LOWORD(wParam)) {
    case CDM_LOADPICTURE:
      if (PaintAreaLoadPicture(s->context, dialog, 1)) PaintAreaInvalidate(dialog, CDG_PAINT);
      break;
    case CDM_SAVEPICTURE:
      PaintAreaSavePicture(s->context, dialog, 1);
      break;
    case CDM_CLEARPICTURE: {
      ColourRecord white{};
      ClrInitRgbWhite(&white);
      // The message is sent, not posted, so the local record lives until the fill is done.
      SendDlgItemMessageA(dialog, CDG_PAINT, PAM_FILL, 0, reinterpret_cast<LPARAM>(&white));
      break;
    }
    default:
      break;
  }
}

// The paint and colour areas get the options menu with its help item and the strip its own menu.
// Other windows get help straight away.
void CDGContextMenu(HWND dialog, ColourDialogState* s, HWND target, LPARAM point) {
  HMENU menu = nullptr;
  HMENU loaded = nullptr;
  int id = target ? GetDlgCtrlID(target) : 0;
  if (id == CDG_PAINT || id == CDG_AREA) {
    CDGBuildOptionsMenu(s, TRUE);
    RefreshName(s);
    CDGEnableMenu(s, s->optionsMenu, TRUE);
    menu = s->optionsMenu;
  } else if (id == CDG_STRIP) {
    loaded = LoadMenuA(RtResourceInstance(), MAKEINTRESOURCEA(kClrDlgStripMenu));
    menu = loaded ? GetSubMenu(loaded, 0) : nullptr;
    CDGEnableMenu(s, menu, FALSE);
  }
  if (menu) {
    s->menuTarget = target;
    // The casts keep the sign for monitors left of or above the main one: a low word of 65526
    // becomes -10.
    s->menuPoint = POINT{short(LOWORD(point)), short(HIWORD(point))};
    int x = s->menuPoint.x, y = s->menuPoint.y;
    // A point of -1, -1 means the menu was called up from the keyboard, so it opens at the
    // window's top right corner. The second test catches the value when it was not sign-extended
    // to 64 bits.
    if (point == LPARAM(-1) || DWORD(point) == 0xFFFFFFFFu) {
      RECT r{};
      GetWindowRect(target, &r);
      x = r.right;
      y = r.top;
    }
    TrackPopupMenu(menu, TPM_LEFTALIGN, x, y, 0, dialog, nullptr);
    // Only the menu loaded here is destroyed, and its popup with it. The options menu stays in the
    // state until the next build.
    if (loaded) DestroyMenu(loaded);
    return;
  }
  if (id == CDG_HELPAREA)
    ClrUiColourDialogHelp(dialog, s, s->helpPath, target, point, TRUE);
  else
    RtHelpOnContextMenu(RtResourceInstance(), s->helpPath, target, point, kClrDlgHelpTable);
}

// Inks are named by the number in the colour record, other colours by a palette search. Without a
// hit, both the field and s->name become empty.
void CDGShowColourName(ColourDialogState* s, int model) {
  int type = CDGNameType(model);
  char name[kPalNameBytes] = "";
  if (type == PAL_TYPE_SPOT) {
    ClrInkGetName(ClrGetShort(s->working, 0), name, sizeof name);
  } else if (PalFindEntryByColour(s->context, type, s->working, name, sizeof name) < 0) {
    name[0] = 0;
    bool found = false;
    // A palette entry may hold the same colour in percent, so a CMYK255 colour gets a second
    // search after conversion.
    if (s->working->model == CLR_MODEL_CMYK255) {
      ColourRecord percent{};
      ClrConvert(&percent, CLR_MODEL_CMYK, s->working);
      found = PalFindEntryByColour(s->context, type, &percent, name, sizeof name) >= 0;
    }
    if (!found) name[0] = 0;
  }
  lstrcpynA(s->name, name, sizeof s->name);
  SetDlgItemTextA(s->dialog, CDG_NAME, s->name);
}

// Returns the index of the entry that fits the typed text, or current when the text is empty or
// nothing fits. Text that starts with a letter takes the first match.
int CDGFindInkByText(ColourDialogState* s, int id, int current) {
  char text[32] = "";
  GetDlgItemTextA(s->dialog, id, text, sizeof text);
  if (!text[0]) return current;
  int type = s->working->paletteType ? s->working->paletteType : PAL_TYPE_CUSTOM;
  int count = PalGetCount(s->context, type);
  bool digit = std::isdigit(static_cast<unsigned char>(text[0])) != 0;
  char pattern[32];
  int fallback = -1;
  for (int i = 0; i < count; ++i) {
    char name[kPalNameBytes + 8] = "";
    if (!PalGetEntry(s->context, s->context->shared.type, i, nullptr, name, kPalNameBytes)) continue;
    // A fresh copy for each entry, as the pattern is put in upper case below to suit the changed
    // name.
    std::memcpy(pattern, text, sizeof pattern);
    // The match changes the name in place (upper case, dashes dropped), so
    // the position is looked for in the changed name.
    if (!ClrInkNameMatches(name, pattern)) continue;
    if (!digit) return i;
    for (char* p = pattern; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    const char* at = std::strstr(name, pattern);
    if (!at) continue;
    // A typed number should not match the tail of a longer one. For "85", a name with "185" has a
    // digit before the hit and is only remembered, while one with " 85" is returned at once. The
    // last remembered entry serves if no better one turns up.
    if (at == name || !std::isdigit(static_cast<unsigned char>(at[-1]))) return i;
    fallback = i;
  }
  return fallback >= 0 ? fallback : current;
}

void CDGLayoutBlendGrid(ColourDialogState* s, int entry) {
  HWND dialog = s->dialog;
  int columns = int(SendMessageA(s->colourControl, CCM_GETGRIDCOLUMNS, WPARAM(entry), 0));
  // Also keeps the division by columns below from dividing by zero.
  if (columns <= 0) return;
  RECT F, B, P;
  CDGRectToClient(dialog, GetDlgItem(dialog, CDG_FRAME), &F);
  CDGRectToClient(dialog, GetDlgItem(dialog, CDG_AUTOMIX), &B);
  CDGRectToClient(dialog, GetDlgItem(dialog, CDG_CORNER1 + 2), &P);
  int fw = F.right - F.left, fh = F.bottom - F.top;
  // The square must fit the frame's width and leave the height of the automix button free.
  int a = std::min(fh - (B.bottom - B.top), fw);
  int h = P.bottom - P.top, w = P.right - P.left;
  // Room for a picker is left above and below, then the side is cut to whole cells. With a = 200,
  // h = 20 and 7 columns, 160 / 7 gives 22, 22 * 7 is 154 and b is 77, so the grid is 155 wide:
  // seven cells of 22 and one pixel more.
  int b = ((a - 2 * h) / columns) * columns / 2;
  int cx = F.left + fw / 2, cy = F.top + a / 2;
  RECT grid = {cx - b, cy - b, cx + b + 1, cy + b + 1};
  MoveWindow(s->colourControl, grid.left, grid.top - 6, grid.right - grid.left + 1, grid.bottom - grid.top + 1, FALSE);
  ClrCtlSetLayoutRect(s->colourControl, &grid);
  // The pickers sit diagonally outside the grid in the order top left, top right, bottom left,
  // bottom right. All four take the size of the third.
  MoveWindow(GetDlgItem(dialog, CDG_CORNER1), grid.left - w, grid.top - h, w, h, FALSE);
  MoveWindow(GetDlgItem(dialog, CDG_CORNER1 + 1), grid.right + 1, grid.top - h, w, h, FALSE);
  MoveWindow(GetDlgItem(dialog, CDG_CORNER1 + 2), grid.left - w, grid.bottom + 1, w, h, FALSE);
  MoveWindow(GetDlgItem(dialog, CDG_CORNER1 + 3), grid.right + 1, grid.bottom + 1, w, h, FALSE);
}
