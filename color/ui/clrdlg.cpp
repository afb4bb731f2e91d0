// The colour dialog: its start, the model groups and their lists, the
// children's notifications, OK and Cancel, painting, and the colour UI's
// entry into it (ClrUiEditColour, ClrUiRunColourDialog) with the context
// snapshot that a cancel restores.
#include <cstring>

#include "color/clrcms.h"
#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "color/palctx.h"
#include "color/palfile.h"
#include "color/ui/clrdlgint.h"
#include "color/ui/clrui.h"
#include "color/ui/paintarea.h"
#include "platform/cmskit/cmskit.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/kernel/lstr.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "raster/rbdisplay.h"
#include "color/ui/palwind.h"
#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "suite/controls/morebtn.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/slider.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"

namespace {

constexpr char kModule[] = "clrdlgs";

// One row ties a model number to its list group, its resource text, the view mode of the colour
// control and a palette type. The palette type matters for the rows of group 1, because
// CDGNameType and SetControlMode ignore it for the others.
struct ModelRow {
  int model;
  int group;  // 0 models, 1 palettes, 2 mixers
  int text;
  int mode;
  int type;  // the palette type of the model's names and of mode 4
};

// The numbers 9 and 18 have no row, so code that can meet them must cope with a null from Row.
// CDGModelFromColour holds the reverse mapping of the palette rows (palette type 2 gives model 12,
// type 8 gives 17), and the two must be changed together.
constexpr ModelRow kModels[] = {
    {0, 0, 14353, CLRCTL_CMYK_CUBE, 5},  {1, 0, 14355, CLRCTL_RGB_CUBE, 5},
    {2, 0, 14356, CLRCTL_HSB, 5},        {3, 0, 14364, CLRCTL_PROFILE_PLANE, 5},
    {4, 0, 14357, CLRCTL_GREY_BAR, 5},   {5, 0, 14354, CLRCTL_CMYK_CUBE, 5},
    {6, 0, 14365, CLRCTL_YIQ_PLANE, 5},  {7, 0, 14366, CLRCTL_HLS_DISC, 5},
    {8, 0, 14348, CLRCTL_CMY_CUBE, 5},   {10, 1, 14358, CLRCTL_STRIP, 7},
    {11, 1, 14359, CLRCTL_STRIP, 3},     {12, 1, 14360, CLRCTL_STRIP, 2},
    {13, 1, 14361, CLRCTL_STRIP, 1},     {14, 1, 14371, CLRCTL_STRIP, 9},
    {15, 1, 14372, CLRCTL_STRIP, 10},    {16, 1, 14373, CLRCTL_STRIP, 11},
    {17, 1, 14362, CLRCTL_STRIP, 8},     {19, 2, 14368, CLRCTL_MIX_ZONES, 5},
    {20, 2, 14369, CLRCTL_BLEND_GRID, 5}, {21, 0, 14370, CLRCTL_REGISTRATION, 5},
};

// Gives null for a number without a row. FillList uses the result unchecked, so each number in the
// lists below needs a row in kModels.
const ModelRow* Row(int model) {
  for (const ModelRow& r : kModels)
    if (r.model == model) return &r;
  return nullptr;
}

// The order here is the order in the combo box: ComboChanged turns the selected position straight
// back into a model through the same list. The NoProfile variants leave out models 3, 14 and 15,
// which depend on the reference-space profile.
constexpr int kModelList[] = {8, 0, 5, 1, 2, 7, 3, 6, 4, 21};
constexpr int kModelListNoProfile[] = {8, 0, 5, 1, 2, 7, 6, 4, 21};
constexpr int kPaletteList[] = {10, 17, 11, 12, 13, 14, 15, 16};
constexpr int kPaletteListNoProfile[] = {10, 17, 11, 12, 13, 16};
constexpr int kMixerList[] = {20, 19};

struct List {
  const int* models;
  int count;
};

// The counts are written by hand and must follow the arrays. FillList and ComboChanged must get
// the same list for a group, which holds because noProfile is set once in Start, before the first
// FillList.
List GroupList(const ColourDialogState* s, int group) {
  switch (group) {
    case 0:
      return s->noProfile ? List{kModelListNoProfile, 9} : List{kModelList, 10};
    case 1:
      return s->noProfile ? List{kPaletteListNoProfile, 6} : List{kPaletteList, 8};
    default:
      return List{kMixerList, 2};
  }
}

int GroupIndex(int radio) { return radio == CDG_GROUP_PALETTES ? 1 : radio == CDG_GROUP_MIXERS ? 2 : 0; }
int GroupTitle(int group) { return group == 1 ? 14651 : group == 2 ? 14652 : 14650; }

// Null until Start has allocated the state and again after Destroy has freed it, which
// CDGDialogProc tests before it handles most messages.
ColourDialogState* StateOf(HWND dialog) { return static_cast<ColourDialogState*>(DlgDataGet(dialog)); }

// The combo box's list for a group, with the current model selected.
void FillList(ColourDialogState* s, int group) {
  HWND combo = GetDlgItem(s->dialog, CDG_COMBO);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  List list = GroupList(s, group);
  int selected = -1;
  char text[80];
  for (int i = 0; i < list.count; ++i) {
    CDGText(Row(list.models[i])->text, text, 80);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (list.models[i] == CDGModel(s)) selected = i;
  }
  // The current model may belong to another group. A dialog opened on a spot colour starts with
  // model 11 in lastModel[0] too; choosing the models group then finds no 11 in its list, selects
  // row 0 and makes model 8 current. For the other groups only the combo selection falls back, and
  // the model stays.
  if (selected < 0) {
    selected = 0;
    if (group == 0) CDGSetModel(s, list.models[0]);
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(selected), 0);
}

void ShowGroupTitle(ColourDialogState* s, int group) {
  char text[80];
  CDGText(GroupTitle(group), text, sizeof text);
  SetDlgItemTextA(s->dialog, CDG_TITLE, text);
}

// The colour control's rectangle in dialog coordinates grown by 3.
void InvalidateArea(ColourDialogState* s, BOOL erase) {
  RECT r;
  CDGRectToClient(s->dialog, s->colourControl, &r);
  // The margin takes in the frame, which Paint places one pixel outside the shown control.
  InflateRect(&r, 3, 3);
  InvalidateRect(s->dialog, &r, erase);
}

// The working colour's entry in its own palette type (a spot ink at tint
// 100), selected in the colour area when found.
void SelectOwnEntry(ColourDialogState* s) {
  // Works on a copy, so that the search at full tint does not alter the working colour's own tint:
  // an ink at tint 40 is looked up as tint 100 and stays at 40 in s->working. A palette type of 0
  // means the colour names no palette, and the custom one is searched.
  ColourRecord look = *s->working;
  if (look.model == CLR_MODEL_SPOT) ClrSetShort(&look, 2, 100);
  int type = look.paletteType ? look.paletteType : PAL_TYPE_CUSTOM;
  int index = PalFindEntryByColour(s->context, type, &look, nullptr, 0);
  if (index >= 0) SendMessageA(s->colourControl, CCM_SELECTENTRY, WPARAM(index), 0);
}

void SelectGridCell(ColourDialogState* s) {
  // A negative answer means that no cell matches, and the selection in the grid is left alone.
  int cell = int(SendMessageA(s->colourControl, CCM_FINDCELL, 0, reinterpret_cast<LPARAM>(s->working)));
  if (cell >= 0) SendMessageA(s->colourControl, CCM_SELECTCELL, WPARAM(cell), 0);
}

// Switches the model within the current group. The new model is stored first, then the control and
// the fields are set up for it, then the colour is located in the new view and reported back
// through ChildChanged.
void ComboChanged(ColourDialogState* s, WPARAM wParam) {
  if (HIWORD(wParam) != CBN_SELCHANGE) return;
  int selected = int(SendDlgItemMessageA(s->dialog, CDG_COMBO, CB_GETCURSEL, 0, 0));
  if (selected < 0) return;
  int group = GroupIndex(s->group);
  List list = GroupList(s, group);
  if (selected >= list.count) return;
  CDGSetModel(s, list.models[selected]);
  // Remembered per group, so that GroupChosen can return to this model when the user leaves the
  // group and comes back.
  s->lastModel[group] = CDGModel(s);
  if (group == 2) {
    // Sent before CDGModelChanged, which lays out the number fields. The slider is of use with the
    // brush only, so it follows the chosen tool.
    SendMessageA(s->colourControl, CCM_SETMIXMODEL, WPARAM(ClrDlgGlobals().mixerModel), 0);
    EnableWindow(GetDlgItem(s->dialog, CDG_SLIDER), s->tool == kPaintAreaBrush);
  }
  s->typed = 0;
  int model = CDGModel(s);
  // Done before CDGModelChanged, which may move the colour control without a repaint: the old
  // rectangle has to be marked while it can still be read. The strips (10 to 17) and the blend
  // grid (20) also ask for the background to be erased.
  InvalidateArea(s, (model >= 10 && model <= 17) || model == 20);
  CDGModelChanged(s);
  if (s->mode == CLRCTL_STRIP || s->mode == CLRCTL_BLEND_GRID) {
    if (s->mode == CLRCTL_STRIP)
      SelectOwnEntry(s);
    else
      SelectGridCell(s);
    // Sent, not posted, so that ChildChanged has already taken the selected entry or cell as the
    // working colour when CDGLookUpCustom searches the custom palette for it.
    SendMessageA(s->dialog, CCN_COLOURCHANGED, CDG_AREA, 0);
  }
  CDGLookUpCustom(s);
}

// The model is restored before FillList, because FillList selects the row of the current model and
// may itself replace a model that is not in the group. Only after that is the model final, and
// CDGModelChanged can set up the control for it.
void GroupChosen(ColourDialogState* s, int radio) {
  int group = GroupIndex(radio);
  s->group = radio;
  CDGSetModel(s, s->lastModel[group]);
  FillList(s, group);
  CheckRadioButton(s->dialog, CDG_GROUP_MODELS, CDG_GROUP_MIXERS, radio);
  ShowGroupTitle(s, group);
  s->typed = 0;
  InvalidateArea(s, group != 0 || CDGModel(s) == 10);
  // The mixers take the mixing model last chosen with the options menu
  // (RGB at first), before the fields are laid out for it.
  if (group == 2) SendMessageA(s->colourControl, CCM_SETMIXMODEL, WPARAM(ClrDlgGlobals().mixerModel), 0);
  CDGModelChanged(s);
  if (group == 1) {
    SelectOwnEntry(s);
    SendMessageA(s->dialog, CCN_COLOURCHANGED, CDG_AREA, 0);
  } else if (group == 2) {
    if (s->mode == CLRCTL_BLEND_GRID) SelectGridCell(s);
    SendMessageA(s->dialog, CCN_COLOURCHANGED, CDG_AREA, 0);
  }
  CDGLookUpCustom(s);
}

// The test uses the window's client area. PtInRect leaves out the right and bottom edges, so a
// pointer on the border or a scroll bar does not count as over the window.
bool PointerOver(HWND window) {
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  RECT r;
  GetClientRect(window, &r);
  return PtInRect(&r, p) != 0;
}

// Brings the colour of the child that reported a change into *s->working and then refreshes the
// number fields from it. It serves real notifications as well as the ones the dialog sends to
// itself after selecting an entry, so a selection made by code takes the same path as a click.
void ChildChanged(ColourDialogState* s, int id) {
  bool update = true;
  switch (id) {
    case CDG_OLD:
      *s->working = s->reference;
      break;
    // The working colour changes only when the mapping succeeds. Otherwise the fields are not
    // refreshed either.
    case CDG_GAMUT: {
      ColourRecord mapped{};
      if (CDGMapIntoGamut(s->context, s->working, &mapped))
        *s->working = mapped;
      else
        update = false;
      break;
    }
    case CDG_STRIP: {
      PaletteEntry entry{};
      SendMessageA(s->paletteControl, CCM_GETENTRY, 0, reinterpret_cast<LPARAM>(&entry));
      // The name is ended by hand before it is copied as a string, because the field has a fixed
      // size.
      entry.name[kPalNameBytes - 1] = 0;
      *s->working = entry.colour;
      s->userIndex = int(SendMessageA(s->paletteControl, CCM_GETSELECTION, 0, 0));
      lstrcpynA(s->name, entry.name, sizeof s->name);
      SetDlgItemTextA(s->dialog, CDG_NAME, s->name);
      break;
    }
    case CDG_AREA:
      // A report of the colour area is dropped while the pointer is over the palette strip, so it
      // cannot replace the colour taken from the strip. This also holds for the reports the dialog
      // sends to itself, and it leaves the name and fields as they are.
      if (PointerOver(s->paletteControl)) return;
      if (s->mode == CLRCTL_STRIP) {
        PaletteEntry entry{};
        SendMessageA(s->colourControl, CCM_GETENTRY, 0, reinterpret_cast<LPARAM>(&entry));
        entry.name[kPalNameBytes - 1] = 0;
        // Short 0 of a spot colour is its ink number. When the selected entry is the ink already
        // in use, the working colour is kept, because the entry would overwrite its tint: with ink
        // 12 at tint 40, selecting entry 12 leaves the tint at 40. Only the name is taken from the
        // entry.
        bool sameInk = s->working->model == CLR_MODEL_SPOT && entry.colour.model == CLR_MODEL_SPOT &&
                       s->working->paletteType == PAL_TYPE_SPOT && entry.colour.paletteType == PAL_TYPE_SPOT &&
                       ClrGetShort(s->working, 0) == ClrGetShort(&entry.colour, 0);
        if (!sameInk) *s->working = entry.colour;
        lstrcpynA(s->name, entry.name, sizeof s->name);
        SetDlgItemTextA(s->dialog, CDG_NAME, s->name);
      } else {
        // The other views have no named entries. The control writes its colour directly into the
        // working record, and the old name is cleared before CDGShowColourName looks for one that
        // fits.
        SendMessageA(s->colourControl, CCM_GETCOLOUR, 0, reinterpret_cast<LPARAM>(s->working));
        s->name[0] = 0;
        CDGShowColourName(s, CDGModel(s));
      }
      break;
    default:
      update = false;
      break;
  }
  // The fields are filled from the new colour first, because CDGNumboxChanged is then called as if
  // the reporting child had changed them.
  if (update) {
    CDGSetNumboxes(s);
    CDGNumboxChanged(s, id);
  }
  // Reached for unknown ids too, since only the pointer test above returns early. CDG_TINT + 1 is
  // the control that Start pairs with the tint field in NbxAttach.
  if (CDGModel(s) == 11 && s->working->model == CLR_MODEL_SPOT)
    for (int control : {int(CDG_TINT), CDG_TINT + 1, int(CDG_TINTUNIT)}) EnableWindow(GetDlgItem(s->dialog, control), TRUE);
}

// Takes the colour picked in the paint area, converted to the mixing model of the colour control,
// so that the fields show it in the components the mixer uses.
void PaintPicked(ColourDialogState* s) {
  ColourRecord picked{};
  PaintAreaGetColour(s->dialog, CDG_PAINT, &picked);
  int mixer = int(SendMessageA(s->colourControl, CCM_GETMIXMODEL, 0, 0));
  ClrCtlConvert(s->context, s->working, mixer, &picked);
  CDGSetNumboxes(s);
  // The flag is shared by all colour dialogs and must be 1 again afterwards. It is down only while
  // CDGNumboxChanged handles the picked colour.
  ClrDlgGlobals().tintWriteBack = 0;
  CDGNumboxChanged(s, CDG_PAINT);
  ClrDlgGlobals().tintWriteBack = 1;
  // 18 is not a row of kModels. CDGNameType gives the custom palette for it.
  CDGShowColourName(s, 18);
}

// OK's question about a changed palette whose file is a text list; FALSE
// keeps the dialog open.
bool AskForTextList(ColourDialogState* s) {
  // Returns true at once when the palette is unchanged or its file already has the extension of
  // text 14426. Otherwise the question is asked, and only a Yes converts the file.
  Palette& custom = s->context->custom;
  if (!(custom.modified || custom.changed)) return true;
  if (PalFileHasExtension(custom.fileName, 14426)) return true;
  bool cmyk = PalFileHasExtension(custom.fileName, 14427);
  char question[600];
  RtFormatChecked(question, sizeof question, RtLoadString(cmyk ? 14432 : 14433), "%s %s %s", "sss", custom.fileName,
                  RtLoadString(cmyk ? 14427 : 14428), RtLoadString(14426));
  char caption[80];
  CDGText(14336, caption, sizeof caption);
  // No is the default button. Any answer but Yes makes Ok return before it has touched the colour
  // or the name, so the user can go on editing.
  if (MessageBoxA(s->dialog, question, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return false;
  // The name is copied out first, so that the argument does not point into the context that
  // PalSetCustomFile is given as well.
  char file[kPalFileNameBytes];
  lstrcpynA(file, custom.fileName, sizeof file);
  if (PalTestFileKind(file, 2))
    PalSetCustomFile(s->context, file, 2);
  else
    PalSetCustomFile(s->context, file, 1);
  PalNotifyOwner(s->context);
  // With both flags cleared, a later OK does not ask again, and ClrUiEditColour does not count
  // these changes a second time. The owner has been told just above.
  custom.changed = 0;
  custom.modified = 0;
  return true;
}

// The dialog edits its own copy of the request. ClrUiRunColourDialog reads the name from the
// caller's block after the dialog is gone, so it has to be written back before EndDialog.
void CopyNameBack(ColourDialogState* s) {
  if (s->request) std::memcpy(s->request->name, s->name, sizeof s->name);
}

// Checks the palette file first, since that can refuse the close, then settles the colour, then
// the name, and ends the dialog with 1, the value ClrUiEditColour accepts as OK.
void Ok(ColourDialogState* s) {
  if (!AskForTextList(s)) return;
  // ClrNormalise stands first in the condition because it has to run for every colour. Only when
  // it returns false for a spot colour in the ink list is the ink number taken from the list's
  // selection.
  if (!ClrNormalise(s->working) && CDGModel(s) == 11 && s->working->model == CLR_MODEL_SPOT)
    ClrSetShort(s->working, 0, int(SendMessageA(s->colourControl, CCM_GETSELECTION, 0, 0)));
  char typed[kPalNameBytes] = "";
  GetDlgItemTextA(s->dialog, CDG_NAME, typed, sizeof typed);
  if (!typed[0]) {
    s->name[0] = 0;
  } else {
    lstrcpynA(s->name, typed, sizeof s->name);
    // A named colour is added to the custom palette only if that pair of colour and name is not
    // there yet and the palette can be written.
    if (PalFindColourAndName(s->context, PAL_TYPE_CUSTOM, s->working, s->name) < 0 && !PalIsReadOnly(s->context)) {
      char own[kPalNameBytes] = "";
      int type = s->working->paletteType ? s->working->paletteType : PAL_TYPE_CUSTOM;
      // Looks up the name the colour has in the palette it came from. If the typed name equals it,
      // nothing is appended: an ink chosen from its list and left with its own name does not get a
      // second entry in the custom palette.
      if (PalFindEntryByColour(s->context, type, s->working, own, sizeof own) < 0) own[0] = 0;
      if (std::strcmp(own, s->name) != 0) SendMessageA(s->paletteControl, CCM_APPENDENTRY, 0, 0);
    }
  }
  CopyNameBack(s);
  EndDialog(s->dialog, 1);
}

void Paint(ColourDialogState* s) {
  RECT update;
  // The update rectangle is read before DefWindowProcA, which validates the window and so empties
  // it. The frame test further down still needs it.
  if (!GetUpdateRect(s->dialog, &update, FALSE) || IsRectEmpty(&update)) return;
  DefWindowProcA(s->dialog, WM_PAINT, 0, 0);
  // With the 3D look, the paint area and the colour control take turns: the paint area shows in
  // the mixing-zone mode and the control in the others.
  if (CfgGet3DLook(1)) {
    bool paint = s->mode == CLRCTL_MIX_ZONES;
    ShowWindow(GetDlgItem(s->dialog, CDG_PAINT), paint ? SW_SHOW : SW_HIDE);
    ShowWindow(s->colourControl, paint ? SW_HIDE : SW_SHOW);
  }
  HWND frame = GetDlgItem(s->dialog, CDG_FRAME);
  // Strip, blend grid and registration views have no frame. For the others it surrounds the window
  // that is shown: a control from 20 to 220 gives a frame starting at 19 with a width of 202.
  if (s->mode == CLRCTL_STRIP || s->mode == CLRCTL_BLEND_GRID || s->mode == CLRCTL_REGISTRATION) {
    ShowWindow(frame, SW_HIDE);
  } else {
    HWND shown = s->mode == CLRCTL_MIX_ZONES ? GetDlgItem(s->dialog, CDG_PAINT) : s->colourControl;
    RECT r;
    CDGRectToClient(s->dialog, shown, &r);
    InflateRect(&r, 1, 1);
    // Moved without a repaint, since this already runs inside painting. The frame is shown only if
    // it meets the part being repainted.
    MoveWindow(frame, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    RECT meet;
    if (IntersectRect(&meet, &r, &update)) ShowWindow(frame, SW_SHOW);
  }
  CDGDrawSwatch(s->dialog, s->context, s->context->displayRecord, &s->reference, CDG_OLD);
  CDGDrawSwatch(s->dialog, s->context, s->context->displayRecord, s->working, CDG_NEW);
}

// Builds the dialog from the caller's request. The order matters: the profile test decides which
// models exist, the controls are attached before messages go to them, and CDGModelChanged sets
// s->mode, from which the group is then derived.
void Start(HWND dialog, ColourDialogState* request) {
  ColourDialogState* s = static_cast<ColourDialogState*>(DlgDataAlloc(dialog, sizeof(ColourDialogState)));
  if (!s) {
    RtErrorBox(1000, kModule, __LINE__, nullptr, FALSE);
    // Ends with 0, which the callers treat like a cancel.
    EndDialog(dialog, 0);
    return;
  }
  *s = *request;
  // The request lives on the stack of ClrUiRunColourDialog, which waits in DialogBoxParamA as long
  // as this pointer is used. The copied working pointer leads to that function's record too, so
  // edits reach it directly.
  s->request = request;
  RtGetHelpFilePath(s->helpPath, sizeof s->helpPath);
  UiSetDialogFont(dialog, RtResourceInstance(), CfgGet3DLook(1));
  PaletteContext* c = s->context;
  lstrcpynA(s->paletteFile, c->custom.fileName, sizeof s->paletteFile);
  s->dialog = dialog;
  s->typed = 0;
  // The profile-based models need the reference-space profile.
  CmsKitProfile profile = CmsKitOpenProfile(ClrCmsFolderPath(RtLoadString(14859)));
  // The profile is opened only to see whether it can be. The result has to be known before
  // CDGModelFromColour and FillList, both of which depend on it.
  s->noProfile = profile ? 0 : 1;
  if (profile) CmsKitCloseProfile(profile);
  char caption[80];
  if (s->caption)
    SetWindowTextA(dialog, s->caption);
  else {
    CDGText(14415, caption, sizeof caption);
    SetWindowTextA(dialog, caption);
  }
  SendDlgItemMessageA(dialog, CDG_NAME, EM_LIMITTEXT, 31, 0);
  // The display record belongs to the context and is used again by later dialogs. If it is made
  // here and the dialog is cancelled, ClrUiEditColour frees it.
  if (!c->displayRecord) {
    RasterOpen();
    c->displayRecord = RasterCreateDisplay();
  }
  RasterDisplay* display = static_cast<RasterDisplay*>(c->displayRecord);
  s->colourControl = GetDlgItem(dialog, CDG_AREA);
  s->paletteControl = GetDlgItem(dialog, CDG_STRIP);
  ClrCtlAttach(c, s->colourControl, TRUE, CDG_AREA, LPARAM(RtResourceInstance()), display);
  ClrCtlAttach(c, s->paletteControl, TRUE, CDG_STRIP, LPARAM(RtResourceInstance()), display);
  for (int id : {CDG_NEW, CDG_OLD, CDG_GAMUT})
    ClrCtlAttach(c, GetDlgItem(dialog, id), TRUE, id, LPARAM(RtResourceInstance()), display);
  ClrCtlResetZone1(dialog, CDG_NEW);
  ClrCtlResetZone2(dialog, CDG_OLD);
  ClrCtlResetZone3(dialog, CDG_GAMUT);

  CDGSetModel(s, CDGModelFromColour(s));
  const ModelRow* row = Row(CDGModel(s));
  FillList(s, row ? row->group : 0);
  SendMessageA(s->colourControl, CCM_SETGRIDSIZE, 6, 0);
  SendMessageA(s->colourControl, CCM_SETMIXMODEL, 5, 0);

  for (int i = 0; i < 4; ++i) s->values[i] = 0;
  s->values[4] = 100;
  s->slider = 50;
  for (int id : {CDG_F1, CDG_F2, CDG_F3, CDG_F4, CDG_TINT}) {
    NbxAttach(dialog, id, 48, id + 1, 0, 0, nullptr);
    bool tint = id == CDG_TINT;
    NbxSetup(dialog, id, 0, tint ? 100 : 255, tint ? 100 : 0, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  }
  SliderSetRange(dialog, CDG_SLIDER, 1, 100, 1, 100);
  // The corners are numbered from 1, so corner 1 gets the picker CDG_CORNER1 and corner 4 gets
  // CDG_CORNER1 + 3. Destroy frees the same four pickers.
  for (int n = 1; n <= 4; ++n) {
    ColourRecord corner{};
    SendMessageA(s->colourControl, CCM_GETCORNER, WPARAM(n), reinterpret_cast<LPARAM>(&corner));
    ClrUiCreatePicker(c, dialog, CDG_CORNER1 - 1 + n, &corner, 0, FALSE);
  }
  CDGModelChanged(s);

  int group = s->mode == CLRCTL_STRIP ? 1 : (s->mode == CLRCTL_MIX_ZONES || s->mode == CLRCTL_BLEND_GRID) ? 2 : 0;
  s->group = CDG_GROUP_MODELS + group;
  CheckRadioButton(dialog, CDG_GROUP_MODELS, CDG_GROUP_MIXERS, s->group);
  ShowGroupTitle(s, group);
  // Start values for switching groups. An RGB colour without a palette gives 1, 10 and 20; a spot
  // ink gives 11, 11 and 20, where the first is put right by FillList when the models group is
  // chosen.
  s->lastModel[0] = CDGModel(s);
  s->lastModel[1] = group == 1 ? CDGModel(s) : kPaletteList[0];
  s->lastModel[2] = s->mode == CLRCTL_MIX_ZONES ? 19 : 20;

  CDGBuildOptionsMenu(s, FALSE);
  char text[80];
  MoreBtnSetState(dialog, CDG_OPTIONS, 50);
  CDGText(14648, text, sizeof text);
  SetDlgItemTextA(dialog, CDG_OPTIONS, text);
  s->paletteMenu = LoadMenuA(RtResourceInstance(), MAKEINTRESOURCEA(kClrDlgPaletteMenu));
  MoreBtnSetState(dialog, CDG_PALETTE, 50);
  CDGText(14649, text, sizeof text);
  SetDlgItemTextA(dialog, CDG_PALETTE, text);

  // The setup of the custom palette strip, 9 by 9 cells. SetControlMode later uses a copy of it as
  // the base for the strip views of the colour area.
  std::memset(&s->setup, 0, sizeof s->setup);
  s->setup.source = c;
  s->setup.type = PAL_TYPE_CUSTOM;
  s->setup.columns = 9;
  s->setup.rows = 9;
  s->setup.initialSelection = -1;
  s->setup.initialFirst = -1;
  ClrCtlSetMode(dialog, CDG_STRIP, CLRCTL_STRIP, &s->setup);

  // The colour area's blend grid, built while the grid size and mixing
  // model were set, reported one of its cells; taken in a palette model
  // that report would replace the incoming colour with the strip's first
  // entry.  The start's own reports are dropped.
  MSG pending;
  while (PeekMessageA(&pending, dialog, CCN_COLOURCHANGED, CCN_COLOURCHANGED, PM_REMOVE)) {
  }
  if (s->mode == CLRCTL_STRIP) SelectOwnEntry(s);
  s->userIndex = PalFindEntryByColour(c, PAL_TYPE_CUSTOM, s->working, nullptr, 0);
  if (s->userIndex >= 0) {
    SendMessageA(s->paletteControl, CCM_SELECTENTRY, WPARAM(s->userIndex), 0);
    // Posted, so that it is handled after the start is complete, and only after the loop above,
    // which would have removed it. A colour from another palette only has its match highlighted,
    // because taking the custom entry would replace its palette type.
    if (s->working->paletteType == PAL_TYPE_CUSTOM) PostMessageA(dialog, CCN_COLOURCHANGED, CDG_STRIP, 0);
  }
  PaintAreaSetup(dialog, CDG_PAINT, RtResourceInstance(), c, FALSE);
  s->tool = kPaintAreaPick;
  PaintAreaSetTool(dialog, CDG_PAINT, kPaintAreaPick);
  InvalidateRect(GetDlgItem(dialog, CDG_BRUSH), nullptr, FALSE);
  InvalidateRect(GetDlgItem(dialog, CDG_PICK), nullptr, FALSE);
  EnableWindow(GetDlgItem(dialog, CDG_SLIDER), FALSE);
  // Converted into a separate record, so the working colour keeps its own model.
  ColourRecord shown{};
  ClrConvertForTarget(c, &shown, 1006, s->working);
  PaintAreaSetColour(dialog, CDG_PAINT, &shown);
  RtCenterWindow(dialog);
  // Gives the parent the context number of this dialog. Destroy sends 0 with the same message to
  // take it back, and CDGDialogProc passes such messages from its own children up to its parent.
  SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), LPARAM(s->contextNumber));
}

// The state is freed before the last message, which therefore uses the window handle only. From
// then on StateOf gives null for the messages that still arrive.
void Destroy(HWND dialog, ColourDialogState* s) {
  if (s->optionsMenu) DestroyMenu(s->optionsMenu);
  if (s->paletteMenu) DestroyMenu(s->paletteMenu);
  s->optionsMenu = s->paletteMenu = nullptr;
  for (int id = CDG_CORNER1; id < CDG_CORNER1 + 4; ++id) ClrUiFreePicker(dialog, id);
  DlgDataFree(dialog);
  SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), 0);
}

BOOL Command(ColourDialogState* s, HWND dialog, WPARAM wParam, LPARAM lParam) {
  int id = LOWORD(wParam);
  switch (id) {
    case IDOK:
      Ok(s);
      return TRUE;
    case IDCANCEL:
      // An empty name goes back to the caller, so ClrUiLastColourName is empty after a cancel. The
      // palettes are restored by ClrUiEditColour, not here.
      s->name[0] = 0;
      CopyNameBack(s);
      EndDialog(dialog, 0);
      return TRUE;
    case CDG_COMBO:
      ComboChanged(s, wParam);
      return TRUE;
    case CDG_GROUP_MODELS:
    case CDG_GROUP_PALETTES:
    case CDG_GROUP_MIXERS:
      if (HIWORD(wParam) == BN_CLICKED) GroupChosen(s, id);
      return TRUE;
    case CDG_F1:
    case CDG_F2:
    case CDG_F3:
    case CDG_F4:
    case CDG_TINT:
    case CDG_SLIDER:
      // A number field counts only when it commits, steps or is edited. Its other notifications
      // are swallowed, while the slider is handled whatever the code.
      if (id != CDG_SLIDER && HIWORD(wParam) != NBXN_COMMIT && HIWORD(wParam) != NBXN_STEP &&
          HIWORD(wParam) != NBXN_EDIT)
        return TRUE;
      s->typed = 0;
      CDGNumboxChanged(s, id);
      CDGShowColourName(s, CDGModel(s));
      return TRUE;
    case CDG_FIND:
      if (HIWORD(wParam) == EN_SETFOCUS || HIWORD(wParam) == EN_KILLFOCUS) return TRUE;
      // The flag keeps text that the program sets from being taken as a search: CDGModelChanged
      // raises it while it empties this field, which also causes EN_CHANGE. It is raised here
      // around the selection for the same reason.
      if (HIWORD(wParam) == EN_CHANGE && !ClrDlgGlobals().selecting) {
        int current = int(SendMessageA(s->colourControl, CCM_GETSELECTION, 0, 0));
        int found = CDGFindInkByText(s, CDG_FIND, current);
        ClrDlgGlobals().selecting = 1;
        SendMessageA(s->colourControl, CCM_SELECTENTRY, WPARAM(found), 0);
        ClrDlgGlobals().selecting = 0;
        SendMessageA(dialog, CCN_COLOURCHANGED, CDG_AREA, 0);
      }
      return TRUE;
    case CDG_TAKEOLD:
      // The working colour becomes the reference, so choosing the old swatch from now on brings
      // back this colour and not the one the dialog was opened with.
      s->reference = *s->working;
      CDGDrawSwatch(dialog, s->context, s->context->displayRecord, &s->reference, CDG_OLD);
      return TRUE;
    case CDG_TOGAMUT: {
      ColourRecord mapped{};
      // The colour is given to the control and not written to s->working. It comes back through
      // the control's change report, which also updates the fields.
      if (CDGMapIntoGamut(s->context, s->working, &mapped)) ClrCtlSetColour(dialog, CDG_AREA, &mapped, TRUE, FALSE);
      return TRUE;
    }
    case CDG_BRUSH:
    case CDG_PICK:
      return TRUE;
    case CDG_CORNER1:
    case CDG_CORNER1 + 1:
    case CDG_CORNER1 + 2:
    case CDG_CORNER1 + 3:
    case CDG_AUTOMIX:
      CDGCornerCommand(s, dialog, wParam, lParam);
      return TRUE;
    case CDM_LOADPICTURE:
    case CDM_SAVEPICTURE:
    case CDM_CLEARPICTURE:
      CDGPaintAreaCommand(s, dialog, wParam, lParam);
      SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), LPARAM(s->contextNumber));
      return TRUE;
    default:
      break;
  }
  if (id >= CDM_GRIDFIRST && id <= CDM_GRIDLAST) {
    CDGCornerCommand(s, dialog, wParam, lParam);
    SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), LPARAM(s->contextNumber));
    return TRUE;
  }
  if (id == CDG_OPTIONS || (id >= CDM_SWAP && id <= CDM_ADDCOLOUR) || (id >= CDM_LEVELFULL && id <= CDM_LEVELNONE)) {
    CDGOptionsCommand(s, dialog, wParam, lParam);
    // If the command has ended the window, Destroy has freed s as well, so this test also guards
    // the read of s->contextNumber.
    if (IsWindow(dialog))
      SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), LPARAM(s->contextNumber));
    return TRUE;
  }
  if (id == CDG_PALETTE || (id >= CDM_RENAME && id <= CDM_SAVE)) {
    CDGPaletteCommand(s, dialog, wParam, lParam);
    SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), LPARAM(s->contextNumber));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// One record for all colour dialogs of the process. The mixing model and list mode in it outlast a
// dialog, and the flags in it have to be put back by the code that changes them.
ClrDlgShared& ClrDlgGlobals() {
  static ClrDlgShared shared;
  return shared;
}

void CDGText(int id, LPSTR buffer, int size) { RtLoadResourceText(UINT(id), buffer, size); }

// A number without a row falls back to the RGB cube. A strip mode can therefore only come from a
// real row, on which SetControlMode relies.
int CDGMode(int model) {
  const ModelRow* r = Row(model);
  return r ? r->mode : CLRCTL_RGB_CUBE;
}

int CDGNameType(int model) {
  if (model == 18) return PAL_TYPE_CUSTOM;
  const ModelRow* r = Row(model);
  return r && r->group == 1 ? r->type : PAL_TYPE_CUSTOM;
}

int CDGModel(const ColourDialogState* s) { return s->context->dialogModel; }
// The model is kept in the context as one byte, so it is part of the snapshot that ClrUiEditColour
// restores after a cancel.
void CDGSetModel(ColourDialogState* s, int model) { s->context->dialogModel = uint8_t(model); }

// Finds the model that shows the working colour best placed: for the CMYK kinds, RGB and profile
// colours the palette type decides first, so CMYK with palette type 2 gives 12 and plain CMYK
// gives 0. It never gives a mixer. It is not a mere query, since it may rewrite the working colour
// when the profile is absent.
int CDGModelFromColour(ColourDialogState* s) {
  ColourRecord* c = s->working;
  if (!c) return 0;
  switch (c->model) {
    case CLR_MODEL_SPOT:
      return 11;
    case CLR_MODEL_CMYK:
    case CLR_MODEL_CMYK255:
    case CLR_MODEL_CMY:
      switch (c->paletteType) {
        case 1: return 13;
        case 2: return 12;
        case 8: return 17;
        case 11: return 16;
        default: return c->model == CLR_MODEL_CMYK ? 0 : c->model == CLR_MODEL_CMYK255 ? 5 : 8;
      }
    case CLR_MODEL_HSB:
      return 2;
    case CLR_MODEL_HLS:
      return 7;
    case CLR_MODEL_BW:
    case CLR_MODEL_GREY:
      return 4;
    case CLR_MODEL_YIQ:
      return 6;
    case CLR_MODEL_PROFILE:
      if (s->noProfile) {
        // Without the profile the colour is taken as RGB, components kept.
        c->model = CLR_MODEL_RGB;
        c->paletteType = PAL_TYPE_CUSTOM;
        return 1;
      }
      return c->paletteType == 9 ? 14 : c->paletteType == 10 ? 15 : 3;
    case CLR_MODEL_RGB:
      return c->paletteType == 7 ? 10 : 1;
    case CLR_MODEL_REGISTRATION:
      return 21;
    default:
      return 0;
  }
}

void CDGRectToClient(HWND dialog, HWND window, RECT* rect) {
  // A missing window leaves the rectangle empty, so callers need not test the handle.
  SetRectEmpty(rect);
  if (!window) return;
  GetWindowRect(window, rect);
  POINT a = {rect->left, rect->top}, b = {rect->right, rect->bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  SetRect(rect, a.x, a.y, b.x, b.y);
}

// Keeps the custom strip in step with the working colour. When an entry matches, the CDG_STRIP
// report makes ChildChanged take that entry's colour and name; without a match userIndex is
// negative and the strip's selection stays.
void CDGLookUpCustom(ColourDialogState* s) {
  s->userIndex = PalFindEntryByColour(s->context, PAL_TYPE_CUSTOM, s->working, nullptr, 0);
  if (s->userIndex >= 0) {
    SendMessageA(s->paletteControl, CCM_SELECTENTRY, WPARAM(s->userIndex), 0);
    SendMessageA(s->dialog, CCN_COLOURCHANGED, CDG_STRIP, 0);
  }
}

namespace {

void SetControlMode(ColourDialogState* s) {
  // A copy, so that the changes for the colour area do not reach the custom strip's own setup.
  // Zero columns and rows ask for the default, and -1 keeps the selection.
  ClrCtlStripSetup setup = s->setup;
  setup.columns = 0;
  setup.rows = 0;
  setup.listMode = ClrDlgGlobals().listMode;
  setup.noFrame = 0;
  setup.initialSelection = -1;
  setup.noScrollBar = 0;
  setup.horizontal = 0;
  setup.showCheckBox = 0;
  setup.showSlider = 1;
  int model = CDGModel(s);
  s->mode = CDGMode(model);
  if (s->mode == CLRCTL_STRIP) setup.type = Row(model)->type;
  RECT strip, options, brush;
  CDGRectToClient(s->dialog, s->paletteControl, &strip);
  CDGRectToClient(s->dialog, GetDlgItem(s->dialog, CDG_OPTIONS), &options);
  CDGRectToClient(s->dialog, GetDlgItem(s->dialog, CDG_BRUSHBOX), &brush);
  // The area is derived from neighbouring controls, so it follows the dialog's font size. With the
  // options button from 300 to 420 it runs from 289 to 431; a strip takes the button's exact width
  // and the custom strip's height.
  RECT area = {options.left - 11, strip.top - 11, options.right + 11, brush.bottom + 2};
  if (s->mode == CLRCTL_STRIP) area = {options.left, strip.top, options.right, strip.bottom};
  // The ink palette is built when it is first needed, and before ClrCtlSetMode lays out a strip
  // over its entries.
  if (model == 11 && PalGetCount(s->context, PAL_TYPE_SPOT) <= 0) PalBuildInkPalette(s->context);
  // For the blend grid only the frame gets the computed rectangle. The control is left to
  // CDGLayoutBlendGrid, which is given the current grid size.
  if (s->mode == CLRCTL_BLEND_GRID) {
    HWND frame = GetDlgItem(s->dialog, CDG_FRAME);
    MoveWindow(frame, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
    CDGLayoutBlendGrid(s, int(SendMessageA(s->colourControl, CCM_GETGRIDSIZE, 0, 0)));
  } else {
    MoveWindow(s->colourControl, area.left, area.top, area.right - area.left, area.bottom - area.top, FALSE);
    ClrCtlSetLayoutRect(s->colourControl, &area);
  }
  // The mode goes first, so that the colour is set into the view that will show it.
  ClrCtlSetMode(s->dialog, CDG_AREA, s->mode, &setup);
  ClrCtlSetColour(s->dialog, CDG_AREA, s->working, TRUE, FALSE);
}

}  // namespace

// Brings the dialog in line with the current model and has to be called after each CDGSetModel
// that should be visible. SetControlMode runs first because it sets s->mode.
void CDGModelChanged(ColourDialogState* s) {
  SetControlMode(s);
  HWND dialog = s->dialog;
  // Shown again each time, because the registration model hides it and another model may follow.
  ShowWindow(GetDlgItem(dialog, CDG_OPTIONS), SW_SHOW);
  int model = CDGModel(s);
  if (model == 9) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(80, 1), 0);
  } else if (model >= 10 && model <= 17) {
    ShowWindow(GetDlgItem(dialog, CDG_FINDLABEL), SW_SHOW);
    ShowWindow(GetDlgItem(dialog, CDG_FIND), SW_SHOW);
    // Setting the texts sends EN_CHANGE, and without the flag the emptied search field would start
    // a search and change the selection.
    ClrDlgGlobals().selecting = 1;
    SetDlgItemTextA(dialog, CDG_FIND, "");
    SetDlgItemTextA(dialog, CDG_NAME, "");
    ClrDlgGlobals().selecting = 0;
  } else if (model == 21) {
    for (int id : {CDG_FINDLABEL, CDG_FIND, CDG_OPTIONS}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  } else if (model != 18 && model <= 21) {
    ShowWindow(GetDlgItem(dialog, CDG_FINDLABEL), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, CDG_FIND), SW_HIDE);
  }
  CDGLayoutNumboxes(s);
  CDGSetNumboxes(s);
  CDGShowColourName(s, model);
}

INT_PTR CALLBACK CDGDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Start(dialog, reinterpret_cast<ColourDialogState*>(lParam));
    return TRUE;
  }
  // Passed on before the state is looked up, so it works during the start and after the end as
  // well.
  if (message == kClrDlgContextMessage) {
    SendMessageA(GetParent(dialog), message, wParam, lParam);
    return TRUE;
  }
  ColourDialogState* s = StateOf(dialog);
  if (!s) {
    // Messages before the start or after the end (the frame's own ones)
    // have no instance data to report.
    if (message == WM_COMMAND || (message >= CCN_COLOURCHANGED && message <= CCM_GRIDLAST) || message == PAN_PICKED ||
        message == PAN_DROP || message == WM_DRAWITEM || message == WM_HELP || message == WM_CONTEXTMENU) {
      RtErrorBox(1001, kModule, __LINE__, nullptr, FALSE);
      return TRUE;
    }
    return FALSE;
  }
  switch (message) {
    case WM_DESTROY:
      Destroy(dialog, s);
      return TRUE;
    case WM_COMMAND:
      return Command(s, dialog, wParam, lParam);
    case CCN_COLOURCHANGED:
      ChildChanged(s, int(wParam));
      return TRUE;
    case CCM_DROPCOLOUR:
    case PAN_DROP:
      // A drop is offered to both targets: to the grid corners if the grid is shown, and in any
      // case to the custom strip.
      if (s->mode == CLRCTL_BLEND_GRID) CDGDropOnCorner(s, int(wParam), int(lParam));
      SendMessageA(s->paletteControl, CCM_DROPCOLOUR, wParam, lParam);
      return TRUE;
    case CCM_GETCOLOUR:
      if (lParam) *reinterpret_cast<ColourRecord*>(lParam) = *s->working;
      // A dialog procedure's own return value only says that the message was handled. The result
      // the sender sees has to be stored here.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
      return TRUE;
    case CCM_GETENTRY:
      if (lParam) {
        PaletteEntry* entry = reinterpret_cast<PaletteEntry*>(lParam);
        entry->colour = *s->working;
        // The name is read from the field as it stands, so the sender gets what the user has typed
        // even before OK stores it in s->name.
        GetDlgItemTextA(dialog, CDG_NAME, entry->name, kPalNameBytes);
      }
      return TRUE;
    case PAN_PICKED:
      PaintPicked(s);
      return TRUE;
    case WM_PAINT:
      Paint(s);
      return FALSE;
    case WM_DRAWITEM: {
      CDGDrawSwatch(dialog, s->context, s->context->displayRecord, &s->reference, CDG_OLD);
      CDGDrawSwatch(dialog, s->context, s->context->displayRecord, s->working, CDG_NEW);
      const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && (item->CtlID == CDG_BRUSH || item->CtlID == CDG_PICK)) CDGDrawToolButton(s, item);
      if (item && (item->CtlID == CDG_TAKEOLD || item->CtlID == CDG_TOGAMUT)) CDGDrawIconButton(s, item);
      return TRUE;
    }
    case WM_HELP:
      ClrUiColourDialogHelp(dialog, s, s->helpPath, nullptr, lParam, FALSE);
      return TRUE;
    case WM_CONTEXTMENU:
      CDGContextMenu(dialog, s, reinterpret_cast<HWND>(wParam), lParam);
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return INT_PTR(UiCtlColor3d(message, wParam, lParam, CfgGet3DLook(1)));
    case WM_VSCROLL:
      return TRUE;
    default:
      return FALSE;
  }
}

// ---------------------------------------------------------------------------
// The entry.

namespace {

// Held by value, so the caller's structure need not outlive the call, and null clears all hooks.
// Without hooks startup and shutdown report success, enumeration gives 0 and the search finds 0.
ClrUiProcLibHooks g_procLib{};
// Replaced after each dialog that was run, and left as it was when the startup hook fails and no
// dialog opens.
char g_lastName[33];
int g_paletteIndex = -1;

}  // namespace

void ClrUiSetProcLibHooks(const ClrUiProcLibHooks* hooks) { g_procLib = hooks ? *hooks : ClrUiProcLibHooks{}; }
const ClrUiProcLibHooks& ClrUiGetProcLibHooks() { return g_procLib; }

BOOL ClrUiProcLibStartup() { return g_procLib.startup ? g_procLib.startup() : TRUE; }
BOOL ClrUiProcLibShutdown() { return g_procLib.shutdown ? g_procLib.shutdown() : TRUE; }
int ClrUiProcLibEnum(int kinds, int (*callback)(WORD, const char*, uintptr_t), uintptr_t value) {
  return g_procLib.enumerate ? g_procLib.enumerate(kinds, callback, value) : 0;
}
WORD ClrUiProcLibFindByIndex(int kinds, int n) { return g_procLib.findByIndex ? g_procLib.findByIndex(kinds, n) : 0; }

LPCSTR ClrUiLastColourName() { return g_lastName; }

// Runs the dialog on copies of the colour and the screen data, so the caller's records change only
// after an OK.
int ClrUiRunColourDialog(PaletteContext* context, HWND owner, ColourRecord* colour, ScreenSpec* extra,
                         int* paletteIndex, void*, LPCSTR title, int, int contextNumber) {
  ColourRecord working = *colour;
  ScreenSpec screen{};
  if (extra) screen = *extra;
  ColourDialogState request{};
  request.working = &working;
  request.reference = *colour;
  request.screen = extra ? &screen : nullptr;
  request.screenAllowed = extra ? 1 : 0;
  request.caption = title;
  request.contextNumber = contextNumber ? contextNumber : kClrDlgDefaultContext;
  request.context = context;
  bool started = false;
  // Startup is needed only with screen data. The shutdown below is paired with it through the
  // started flag.
  if (extra) {
    if (!ClrUiProcLibStartup()) return 0;
    started = true;
  }
  INT_PTR result = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kClrDlgTemplate), owner, CDGDialogProc,
                                   reinterpret_cast<LPARAM>(&request));
  // DialogBoxParamA gives -1 when the dialog cannot be created, so only a positive result counts
  // as OK.
  if (result > 0) {
    *colour = working;
    if (paletteIndex) {
      int type = working.paletteType ? working.paletteType : PAL_TYPE_CUSTOM;
      *paletteIndex = PalFindEntryByColour(context, type, &working, nullptr, 0);
    }
    if (extra) *extra = screen;
  }
  // Copies the full size of g_lastName, so the name field of the request must not be shorter than
  // that.
  std::memcpy(g_lastName, request.name, sizeof g_lastName);
  g_lastName[sizeof g_lastName - 1] = 0;
  if (started) ClrUiProcLibShutdown();
  return result > 0 ? int(result) : 0;
}

namespace {

// The handle is cleared after the free, so a second call on the same palette does nothing.
void FreeEntries(Palette* p) {
  if (p->entries) HmFree(p->entries);
  p->entries = 0;
}

}  // namespace

// Edits a colour with the palettes at stake: OK keeps what the dialog did to the context, and any
// other result puts the snapshot back. An installed hook replaces all of this.
int ClrUiEditColour(PaletteContext* context, HWND dialog, LPCSTR caption, ColourRecord* colour, void* extra,
                    DWORD flags) {
  if (ClrUiEditColourProc hook = ClrUiEditColourHook())
    return hook(context, dialog, caption, colour, extra, flags);
  if (!context || !colour) return 0;
  if (context->uiRgbSwatch) RasterFreeBitmap(context->uiRgbSwatch);
  if (context->uiCmykSwatch) RasterFreeBitmap(context->uiCmykSwatch);
  if (context->uiDialogPicture) RasterFreeBitmap(context->uiDialogPicture);
  context->uiRgbSwatch = context->uiCmykSwatch = context->uiDialogPicture = nullptr;
  std::memset(context->uiSwatchRect, 0, sizeof context->uiSwatchRect);
  // The snapshot that a cancel restores.  Without the copies of both entry
  // blocks a cancel could not give the palettes back, so no dialog opens.
  PaletteContext snapshot = *context;
  // The structure copy alone would share the entry blocks, and the dialog's palette edits would
  // show in the snapshot as well. The duplicates belong to the snapshot until they are freed after
  // OK or handed to the context.
  snapshot.custom.entries = context->custom.entries ? HmDuplicate(0, context->custom.entries) : 0;
  snapshot.shared.entries = context->shared.entries ? HmDuplicate(0, context->shared.entries) : 0;
  if ((context->custom.entries && !snapshot.custom.entries) || (context->shared.entries && !snapshot.shared.entries)) {
    FreeEntries(&snapshot.custom);
    FreeEntries(&snapshot.shared);
    return 0;
  }
  // Cleared so that a value of 1 afterwards means a palette was loaded during this dialog.
  context->custom.loadResult = 0;
  context->shared.loadResult = 0;
  ColourRecord working = *colour;
  ScreenSpec screen{};
  if (extra) std::memcpy(&screen, extra, sizeof screen);
  int result = ClrUiRunColourDialog(context, dialog, &working, extra ? &screen : nullptr, &g_paletteIndex, nullptr,
                                    caption, 0, 0);
  Palette& custom = context->custom;
  // Worked out before the restore, because custom refers into *context and would then show the
  // snapshot's flags.
  bool mark = custom.loadResult == 1 || custom.modified == 1 || custom.changed == 1;
  if (result == 1) {
    *colour = working;
    if (extra) std::memcpy(extra, &screen, sizeof screen);
    if (custom.loadResult == 1) PalRecordCustomFile(context);
    FreeEntries(&snapshot.custom);
    FreeEntries(&snapshot.shared);
  } else {
    // The live blocks are freed first, since the assignment below overwrites their handles. The
    // snapshot's duplicates then become the context's own and must not be freed here.
    FreeEntries(&context->custom);
    FreeEntries(&context->shared);
    // The whole context comes back as it was before the dialog, but for the
    // palette window option.  What the dialog drew with and the snapshot
    // does not hold (the swatch bitmaps and the dialog's picture, freed
    // before the snapshot; a display record made for the dialog) is freed
    // first, so that nothing is lost; they are made again when next drawn.
    PaletteContext live = *context;
    if (live.uiRgbSwatch && live.uiRgbSwatch != snapshot.uiRgbSwatch) RasterFreeBitmap(live.uiRgbSwatch);
    if (live.uiCmykSwatch && live.uiCmykSwatch != snapshot.uiCmykSwatch) RasterFreeBitmap(live.uiCmykSwatch);
    if (live.uiDialogPicture && live.uiDialogPicture != snapshot.uiDialogPicture)
      RasterFreeBitmap(live.uiDialogPicture);
    if (live.displayRecord && !snapshot.displayRecord) RasterFreeDisplay(static_cast<RasterDisplay*>(live.displayRecord));
    *context = snapshot;
    context->paletteWindowOption = live.paletteWindowOption;
    // A drawing record the dialog replaced would leave the snapshot's
    // pointing at freed memory: the live one stays.
    if (live.displayRecord && snapshot.displayRecord) context->displayRecord = live.displayRecord;
    // These two stay as they are now, because the snapshot's values may be out of date after the
    // dialog has drawn.
    context->uiDrawing = live.uiDrawing;
    context->uiRollupPicture = live.uiRollupPicture;
    context->custom.modified = 0;
    context->shared.modified = 0;
    result = 0;
  }
  // Also sent after a cancel, so the owner hears of a palette that was changed and has been put
  // back.
  if (mark) PalNotifyOwner(context);
  PalNotifyRepaint(context);
  return result;
}
