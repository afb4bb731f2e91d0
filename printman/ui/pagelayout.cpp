// The layout page of the options sheet: the layout of pages on the sheet,
// the saved N-up grid, the placement of the current page (position, size,
// scale, centre, fit, proportions), tiling with its overlap, and bleed.
// Every change goes into the job at once and is shown in the preview.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/pmgrid.h"
#include "printman/pmimpose.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "printman/pmprogress.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/printui.h"
#include "printman/ui/pvhooks.h"
#include "printman/ui/styleseam.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/runtime/reslib.h"
#include "suite/ui/tabdlg.h"

namespace {

enum : int {
  ID_APPLY_ALL = 5210,
  ID_TOP = 5211,
  ID_UNIT = 5213,
  ID_LEFT = 5215,
  ID_WIDTH = 5219,
  ID_HEIGHT = 5223,
  ID_SCALE_X = 5227,
  ID_SCALE_Y = 5231,
  ID_CENTRE = 5241,
  ID_FIT = 5242,
  ID_KEEP = 5243,
  ID_TILING = 5244,
  ID_LAYOUT = 5245,
  ID_CUSTOM = 5258,
  ID_PERSHEET_LABEL = 5259,
  ID_PERSHEET = 5260,
  ID_GRID = 5265,
  ID_GRID_EDIT = 5266,
  ID_GRID_LABEL = 5267,
  ID_REPEAT = 5268,
  ID_OVERLAP = 1000,
  ID_OVERLAP_PERCENT = 1001,
  ID_BLEED = 1003,
  ID_BLEED_CLIP = 1004,
};

// Bound for lengths and positions in both directions. PageLayoutShowPlacement also uses it to
// reject a position and to derive the largest scale.
constexpr int kLimit = 457200000;
constexpr int kBuiltIn = 8;
// Kinds of the first eight entries in list order. Position and kind part at the end, as the eighth
// entry is kind 9.
constexpr int kBuiltInKinds[kBuiltIn] = {1, 2, 3, 4, 5, 6, 7, 9};
constexpr int kMaxCustom = 64;
// Bits of a page entry's placementFlags. The job has its own PJ_LAY_ bits for the same three
// choices; CopyEntryFlag and PageLayoutStore carry them over.
constexpr uint32_t kCentre = 0x1, kFit = 0x2, kKeep = 0x4;

// The layout table: names and kinds of the built-in layouts and then of
// the saved custom impositions.
struct LayoutTableEntry {
  // 30 characters and the terminator, the same limit used when a name is copied into the job's
  // textArea. Longer names are cut.
  char name[31];
  int kind;
};
// One entry more than can be filled, so there is room for the empty name that ends the table even
// when it is full.
LayoutTableEntry gLayoutTable[kBuiltIn + kMaxCustom + 1];

int gLayoutFirstCommand = 0;
// Stands in when the job has no dialog fields, so that GridIndex can return a reference in any
// case.
int gNoGrid = 0;
// The index of the grid chosen in 5265, kept with the dialogs' fields.
int& GridIndex(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  return fields ? fields->gridIndex : gNoGrid;
}
// Bleed clipping as it was before tiling was switched on, put back when tiling is switched off.
int gSavedBleedClipping = 0;

struct Sink {
  HWND combo;
  int next;
};

// Called once per saved layout. Empty names are skipped, and so are names beyond the table's
// capacity. Table and list grow in step, which OnLayoutChosen needs, because it uses the list
// position as the table index.
void AddCustomName(void* context, const char* name) {
  auto* sink = static_cast<Sink*>(context);
  if (!name || !*name || sink->next >= kBuiltIn + kMaxCustom) return;
  LayoutTableEntry& e = gLayoutTable[sink->next];
  std::snprintf(e.name, sizeof e.name, "%s", name);
  // The first custom entry has index 8 and so gets kind 4096, the next 4097. The job itself stores
  // 4096 for each custom layout and tells them apart by name.
  e.kind = 4088 + sink->next;
  ++sink->next;
  if (sink->combo) SendMessageA(sink->combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.name));
}

void AddGridName(void* context, const char* name) {
  auto* combo = static_cast<HWND>(context);
  if (name && *name) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

// Rebuilds the table and the list together, built-in layouts first. The list comes out with no
// selection, so the callers select an entry afterwards.
void FillLayoutCombo(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kBuiltIn; ++i) {
    std::snprintf(gLayoutTable[i].name, sizeof gLayoutTable[i].name, "%s", PrnText(IDS_PRN_LAYOUT_FIRST + i).c_str());
    gLayoutTable[i].kind = kBuiltInKinds[i];
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gLayoutTable[i].name));
  }
  Sink sink = {combo, kBuiltIn};
  LayoutHookCustomNames(AddCustomName, &sink);
  // The empty name ends the table for SelectLayout; it also hides names left over from a longer
  // earlier fill.
  gLayoutTable[sink.next].name[0] = 0;
}

HWND SheetOf(HWND page) { return TabDlgGetOwnerDialog(page); }
void Refresh(HWND page) { PvcInvalidate(GetDlgItem(SheetOf(page), 5055)); }
void Note(HWND page, PrintJob* job, int item) { PrnStyleNoteChange(SheetOf(page), job, item); }
bool Tiling(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_TILING) != 0; }
int Width(const PsRect& r) { return r.right - r.left; }
int Height(const PsRect& r) { return r.bottom - r.top; }
// The size in percent of the natural size, rounded down and never below 1: 333 of 1000 gives 33,
// and a natural size of 0 gives 1. The product is formed in 64 bits because a length near kLimit
// times 100 overflows an int.
int ScaleOf(long long size, long long natural) {
  if (natural == 0) return 1;
  long long s = size * 100 / natural;
  return s < 1 ? 1 : static_cast<int>(std::min<long long>(s, 2147483647LL));
}

void SetValue(HWND page, int id, double value) { NbxSetValue(page, id, value, id == ID_SCALE_X || id == ID_SCALE_Y ? UNIT_INTEGER : -1); }

// Flag 0x02 marks that the program is filling the boxes. OnNumbox and the overlap and bleed
// handlers return while it is set; otherwise each value written here would come back as an edit
// and change the picture.
void FillNumboxes(HWND page, PrintDlgFields* fields) {
  if (fields->flags & 0x02) return;
  fields->flags |= 0x02;
  const PsRect& p = fields->picture;
  SetValue(page, ID_TOP, p.top);
  SetValue(page, ID_LEFT, p.left);
  SetValue(page, ID_WIDTH, Width(p));
  SetValue(page, ID_HEIGHT, Height(p));
  SetValue(page, ID_SCALE_X, ScaleOf(Width(p), Width(fields->natural)));
  SetValue(page, ID_SCALE_Y, ScaleOf(Height(p), Height(fields->natural)));
  fields->flags &= ~0x02u;
}

// The box for the top position is the one attached to the unit list; the other length boxes get
// their unit from the handlers in OnCommand.
void SetupLength(HWND page, int id, double minimum, double maximum, double value, UNIT_KIND unit) {
  NbxAttach(page, id, 0x830, 0, 0, id == ID_TOP ? ID_UNIT : 0, nullptr);
  NbxSetup(page, id, minimum, maximum, value, UnitGetKindList(1), unit, 0, 2540, -1);
}

void SetupPercent(HWND page, int id, double maximum, double value) {
  NbxAttach(page, id, 0x811, 0, 0, 0, nullptr);
  NbxSetup(page, id, 1, maximum, value, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
}

// Overlap and bleed are alternatives: the two overlap boxes show while tiling, the bleed box
// otherwise.
void ShowTilingControls(HWND page, const PrintJob* job) {
  bool tiling = Tiling(job);
  NbxShow(page, ID_OVERLAP, tiling ? SW_SHOW : SW_HIDE);
  NbxShow(page, ID_OVERLAP_PERCENT, tiling ? SW_SHOW : SW_HIDE);
  NbxShow(page, ID_BLEED, tiling ? SW_HIDE : SW_SHOW);
}

// One click goes to up to three places: the job's option bit, the current page's entry and,
// outside the plain layout, the entries of the cells selected in the preview.
void CopyEntryFlag(PrintJob* job, int id, bool on) {
  uint32_t bit = id == ID_CENTRE ? PJ_LAY_CENTRE : id == ID_FIT ? PJ_LAY_FIT : PJ_LAY_PROPORTIONAL;
  uint32_t own = id == ID_CENTRE ? kCentre : id == ID_FIT ? kFit : kKeep;
  job->layoutOptions = on ? (job->layoutOptions | bit) : (job->layoutOptions & ~bit);
  if (PageEntry* entry = PmCurrentPageEntry(job))
    entry->placementFlags = on ? (entry->placementFlags | own) : (entry->placementFlags & ~own);
  // The cells selected in the preview of an N-up sheet take the flag too.
  if (!PrintJobIsPlainLayout(job)) PageLayoutSetSelectedFlag(job, id, on);
}

// The page entry of a preview frame, or null.
PageEntry* FrameEntry(PrintJob* job, const PreviewFrame& f) {
  if (!job->pageEntries || !job->pageList || f.pageIndex < 0 || f.pageIndex >= job->pageListCount) return nullptr;
  // The frame holds an index into the page list; the number found there is looked up to get the
  // entry.
  return &job->pageEntries[PmFindPageEntry(job, job->pageList[f.pageIndex])];
}

// Gives 0 for other controls, which the functions for selected cells take as nothing to do.
uint32_t FlagOfControl(int id) { return id == ID_CENTRE ? kCentre : id == ID_FIT ? kFit : id == ID_KEEP ? kKeep : 0; }

// Applies one edited box to the picture and updates the boxes that depend on it. The page entry is
// not written here; PageLayoutStorePlacement does that later.
void OnNumbox(HWND page, int id, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields || (fields->flags & 0x02)) return;
  PageEntry* entry = PmCurrentPageEntry(job);
  // Without an entry the proportions count as kept, in line with PageLayoutRefresh.
  bool keep = !entry || (entry->placementFlags & kKeep);
  double raw = NbxGetValue(page, id, id == ID_SCALE_X || id == ID_SCALE_Y ? UNIT_INTEGER : -1);
  int value = static_cast<int>(raw);
  if ((id == ID_SCALE_X || id == ID_SCALE_Y) && value == 0) value = 1;
  // Held until the end, as the SetValue calls below would otherwise start this function again for
  // the other boxes.
  fields->flags |= 0x02;
  PsRect& p = fields->picture;
  int scale = 100;
  // Derives the height from the natural height, box and picture alike: a natural height of 1000 at
  // 50 percent gives 500.
  auto verticalScale = [&](int s) {
    int height = static_cast<int>(static_cast<long long>(Height(fields->natural)) * s / 100);
    SetValue(page, ID_HEIGHT, height);
    PageLayoutSetHeight(job, height, &scale);
  };
  switch (id) {
    // Moving the top edge takes the bottom edge along, so the height stays; the left edge works
    // the same way.
    case ID_TOP: {
      int h = Height(p);
      p.top = value;
      p.bottom = value + h;
      break;
    }
    case ID_LEFT: {
      int w = Width(p);
      p.left = value;
      p.right = value + w;
      break;
    }
    // The new width yields the horizontal scale. If the proportions are kept, the same percentage
    // is applied to the height: 500 of a natural 1000 sets both scales to 50.
    case ID_WIDTH:
      PageLayoutSetWidth(job, value, &scale);
      SetValue(page, ID_SCALE_X, scale);
      if (keep) {
        SetValue(page, ID_SCALE_Y, scale);
        verticalScale(scale);
      }
      break;
    case ID_SCALE_Y:
      verticalScale(value);
      break;
    case ID_HEIGHT:
      PageLayoutSetHeight(job, value, &scale);
      SetValue(page, ID_SCALE_Y, scale);
      break;
    case ID_SCALE_X: {
      // Multiplied in 64 bits, since a wide page at a large percentage exceeds an int before the
      // division.
      int width = static_cast<int>(static_cast<long long>(Width(fields->natural)) * value / 100);
      SetValue(page, ID_WIDTH, width);
      PageLayoutSetWidth(job, width, &scale);
      if (keep) {
        SetValue(page, ID_SCALE_Y, value);
        verticalScale(value);
      }
      break;
    }
    default:
      break;
  }
  // A new size can need more or fewer tiles. When the count changes, the picture moves to the
  // corner given by the physical offsets with its size kept. During an outline drag this is left
  // out.
  if (Tiling(job) && !fields->outlineDrag) {
    job->pageBounds = p;
    int before = job->tileCount;
    PmComputeTiles(job, 1.0);
    if (job->tileCount != before) {
      int w = Width(p), h = Height(p);
      p = {job->physicalOffsetX, job->physicalOffsetY, job->physicalOffsetX + w, job->physicalOffsetY + h};
    }
  }
  Refresh(page);
  fields->flags &= ~0x02u;
}

// The current page's placement for every page (mask 127 of
// PageEntriesApply: the offsets and both scales, centre, fit and keep).
void ApplyAll(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  PageEntry* current = PmCurrentPageEntry(job);
  if (!fields || !current || !job->pageEntries) return;
  const PsRect& p = fields->picture;
  const bool keep = (current->placementFlags & kKeep) != 0;
  const int sx = ScaleOf(Width(p), Width(fields->natural));
  // With kept proportions the horizontal scale serves for both directions, so rounding the two
  // separately cannot distort the other pages.
  const int sy = keep ? sx : ScaleOf(Height(p), Height(fields->natural));
  const POINT offsets{p.left, p.top};
  PageEntriesApply(job, &offsets, sx, sy, (current->placementFlags & kCentre) != 0,
                   (current->placementFlags & kFit) != 0, keep, 127);
}

// Finds the list entry for the job's layout. The built-in layouts are matched by kind, the custom
// ones by name, and a name match wins and sets the kind to 4096. If nothing matches, the first
// entry is selected.
void SelectLayout(HWND page, PrintJob* job) {
  HWND combo = GetDlgItem(page, ID_LAYOUT);
  int select = -1;
  for (int i = 0; i < kBuiltIn; ++i)
    if (gLayoutTable[i].kind == job->layoutKind) select = i;
  // There is no upper bound here: the loop ends at the empty name that FillLayoutCombo writes
  // behind the last entry.
  for (int i = kBuiltIn; gLayoutTable[i].name[0]; ++i)
    if (std::strcmp(gLayoutTable[i].name, job->textArea[0]) == 0) {
      select = i;
      job->layoutKind = 4096;
    }
  if (select < 0) select = 0;
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  // Puts the built-in name into the job, so kind and name agree even if the job came with another
  // name.
  if (select < kBuiltIn) std::snprintf(job->textArea[0], 31, "%s", gLayoutTable[select].name);
}

void FillGridCombo(HWND page, PrintJob* job) {
  HWND grid = GetDlgItem(page, ID_GRID);
  SendMessageA(grid, CB_RESETCONTENT, 0, 0);
  const char* first = job->labelConverted && job->request && job->request->labelName ? job->request->labelName : nullptr;
  // Entry 0 means no saved grid; for a converted label job it carries the label's name if the
  // request has one.
  std::string zero = first ? first : PrnText(IDS_PRN_DEFAULT);
  SendMessageA(grid, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(zero.c_str()));
  LayoutHookGridNames(AddGridName, grid);
  int count = static_cast<int>(SendMessageA(grid, CB_GETCOUNT, 0, 0));
  // The remembered index may lie beyond a list that has become shorter; it falls back to entry 0,
  // and the corrected index is stored.
  int index = GridIndex(job) >= 0 && GridIndex(job) < count ? GridIndex(job) : 0;
  SendMessageA(grid, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  GridIndex(job) = index;
  GetWindowTextA(grid, job->textArea[1], 31);
}

void OnLayoutChosen(HWND page, PrintJob* job) {
  HWND combo = GetDlgItem(page, ID_LAYOUT);
  int at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (at < 0 || at >= kBuiltIn + kMaxCustom || !gLayoutTable[at].name[0]) return;
  // Has to run while the job still has its old kind: leaving the plain layout first passes the
  // current page's placement on to the other pages.
  if (PrintJobIsPlainLayout(job)) ApplyAll(job);
  std::snprintf(job->textArea[0], 31, "%s", gLayoutTable[at].name);
  if (at >= kBuiltIn) {
    job->layoutKind = 4096;
    LayoutHookCustomLoad(job, gLayoutTable[at].name);
  } else {
    job->layoutKind = gLayoutTable[at].kind;
    if (job->customLayout) PrintLayoutPreset(job->customLayout, job->layoutKind);
  }
  // Tiling exists for the plain layout alone, so another choice clears it before the controls are
  // updated.
  if (!PrintJobIsPlainLayout(job)) job->layoutOptions &= ~PJ_LAY_TILING;
  PrnCheck(page, ID_TILING, Tiling(job));
  ShowTilingControls(page, job);
  // The layout is rebuilt before the placement is shown and the preview repainted, so both work on
  // the new cells.
  PmRebuildLayout(job);
  PageLayoutShowPlacement(page, job, true, true);
  PageLayoutRefresh(page, job, 0);
  Refresh(page);
  HWND sheet = SheetOf(page);
  if (job->layoutKind == 9) {
    // Layout kind 9 has no outer edge marks: the job's value is cleared and the sheet's box 5070
    // unticked, and further down the box is disabled.
    job->outerEdgeMarks = 0;
    PrnCheck(sheet, 5070, false);
    if (job->clientKind == 5) {
      // The caller's cells take its pages whole, fitted and in proportion.
      PageLayoutFitCallerCells(job, sheet);
      // PageLayoutFitCallerCells has just cleared the keep flag in the entries; the current page
      // gets it back here, together with the job's bit and the tick.
      if (PageEntry* entry = PmCurrentPageEntry(job)) entry->placementFlags |= kKeep;
      job->layoutOptions |= PJ_LAY_PROPORTIONAL;
      PrnCheck(page, ID_KEEP, true);
    }
  }
  PrnEnable(sheet, 5070, job->layoutKind != 9 && (job->layoutOptions & 0x8000));
  Note(page, job, 19);
  if (sheet) {
    PrintOptionsEnablePageNav(sheet, job);
    PrintOptionsCheckLayoutToggle(sheet, job);
  }
  if (PrintDlgFields* fields = PrnFields(job)) fields->rulersDirty = 1;
}

// The boxes are attached and given their ranges before a value is shown, and the layout and grid
// lists are filled before PageLayoutShowPlacement and PageLayoutRefresh adjust the controls to the
// job.
void OnInit(HWND page, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  gLayoutFirstCommand = 1;
  // A unit chosen earlier is kept in the fields and used again; without one the page starts in
  // inches.
  UNIT_KIND unit = fields && fields->unitKind ? fields->unitKind : UNIT_INCH;
  if (fields) fields->unitKind = unit;
  for (int id : {ID_TOP, ID_LEFT, ID_WIDTH, ID_HEIGHT}) SetupLength(page, id, -kLimit, kLimit, 0, unit);
  SetupPercent(page, ID_SCALE_X, 100000, 100);
  SetupPercent(page, ID_SCALE_Y, 100000, 100);
  // A job without an overlap gets a twentieth of the sheet's width, which is 5 percent: 1000 gives
  // 50.
  if (job->tileOverlap == 0) job->tileOverlap = job->physicalWidth / 20;
  // At least 1, so the range is not empty when the sheet's width is still 0.
  SetupLength(page, ID_OVERLAP, 0, std::max(job->physicalWidth, 1), job->tileOverlap, unit);
  NbxAttach(page, ID_OVERLAP_PERCENT, 0x811, 0, 0, 0, nullptr);
  NbxSetup(page, ID_OVERLAP_PERCENT, 0, 100, 5, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  SetupLength(page, ID_BLEED, 0, std::max(job->physicalWidth, 1), job->bleedWidth, unit);
  UnitFillControl(page, ID_UNIT, UnitGetKindList(1), 9);
  PrnCheck(page, ID_APPLY_ALL, (job->layoutOptions & 0x1) != 0);
  PrnCheck(page, ID_TILING, Tiling(job));
  FillLayoutCombo(GetDlgItem(page, ID_LAYOUT));
  SelectLayout(page, job);
  // A converted label job is held to the first layout, and both the list and the custom button are
  // disabled. The check after FillGridCombo lifts this if a saved grid is in use, which is known
  // only once the index has been validated.
  if (job->labelConverted) {
    SendDlgItemMessageA(page, ID_LAYOUT, CB_SETCURSEL, 0, 0);
    PrnEnable(page, ID_LAYOUT, false);
    PrnEnable(page, ID_CUSTOM, false);
  }
  FillGridCombo(page, job);
  if (job->labelConverted && GridIndex(job) != 0) {
    PrnEnable(page, ID_LAYOUT, true);
    PrnEnable(page, ID_CUSTOM, true);
  }
  NbxAttach(page, ID_PERSHEET, 0x811, 0, 0, 0, nullptr);
  NbxSetup(page, ID_PERSHEET, 1, std::max(job->pageListCount, 1), 1, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  ShowTilingControls(page, job);
  PageLayoutShowPlacement(page, job, false, true);
  PageLayoutRefresh(page, job, 0);
  if (PageEntry* entry = PmCurrentPageEntry(job)) {
    PrnCheck(page, ID_FIT, entry->placementFlags & kFit);
    PrnCheck(page, ID_CENTRE, entry->placementFlags & kCentre);
    PrnCheck(page, ID_KEEP, entry->placementFlags & kKeep);
  }
  PrnCheck(page, ID_BLEED_CLIP, job->bleedClipping != 0);
  // The noun picks one of five consecutive strings, so the index is limited to 0 to 4. Both
  // captions use the same index.
  int noun = job->request ? std::clamp(job->request->nounIndex, 0, 4) : 0;
  SetDlgItemTextA(page, ID_APPLY_ALL, PrnText(IDS_PRN_NOUN_APPLYALL + noun).c_str());
  SetDlgItemTextA(page, ID_PERSHEET_LABEL, PrnText(IDS_PRN_NOUN_PERSHEET + noun).c_str());
}

// Returns whether the command was handled, which the dialog procedure passes on to Windows.
bool OnCommand(HWND page, PrintJob* job, int id, int code) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return false;
  // Code 18 from a length box hands that box's unit to all six length boxes, so they cannot show
  // different units; the values are then written again.
  if (code == 18 && (id == ID_TOP || id == ID_LEFT || id == ID_WIDTH || id == ID_HEIGHT || id == ID_OVERLAP ||
                     id == ID_BLEED)) {
    UNIT_KIND unit = NbxGetUnit(page, id);
    for (int other : {ID_TOP, ID_LEFT, ID_WIDTH, ID_HEIGHT, ID_OVERLAP, ID_BLEED})
      NbxSetUnitAndResolution(page, other, unit, 0);
    fields->unitKind = unit;
    FillNumboxes(page, fields);
    return true;
  }
  switch (id) {
    case IDOK:
    case IDCANCEL:
      if (gLayoutFirstCommand) {
        gLayoutFirstCommand = 0;
        if (HWND sheet = SheetOf(page)) SendMessageA(sheet, WM_COMMAND, id, 0);
      }
      return true;
    case ID_UNIT:
      if (code == CBN_SELCHANGE) {
        int at = static_cast<int>(SendDlgItemMessageA(page, ID_UNIT, CB_GETCURSEL, 0, 0));
        const UNIT_KIND* kinds = UnitGetKindList(1);
        if (at < 0) return true;
        // The list of kinds ends with -1. Each step up to the chosen position is tested for that
        // end, so a position beyond the list is not read: position 2 tests entries 1 and 2.
        for (int i = 0; i < at && kinds[i] != -1; ++i)
          if (kinds[i + 1] == -1) return true;
        UNIT_KIND unit = kinds[at];
        for (int other : {ID_TOP, ID_LEFT, ID_WIDTH, ID_HEIGHT, ID_OVERLAP, ID_BLEED})
          NbxSetUnitAndResolution(page, other, unit, 0);
        fields->unitKind = unit;
        FillNumboxes(page, fields);
        fields->rulersDirty = 1;
      }
      return true;
    case ID_OVERLAP:
    case ID_OVERLAP_PERCENT: {
      if (fields->flags & 0x02) return true;
      fields->flags |= 0x02;
      // The two overlap boxes follow each other by way of the printable width: with 2000, an
      // overlap of 100 shows as 5 percent, and entering 10 percent gives 200. The division is
      // skipped for a width of 0.
      if (id == ID_OVERLAP) {
        job->tileOverlap = static_cast<int>(NbxGetValue(page, ID_OVERLAP, -1));
        if (job->printableWidth > 0)
          NbxSetValue(page, ID_OVERLAP_PERCENT, static_cast<double>(job->tileOverlap) * 100 / job->printableWidth,
                      UNIT_INTEGER);
      } else {
        double percent = NbxGetValue(page, ID_OVERLAP_PERCENT, UNIT_INTEGER);
        job->tileOverlap = static_cast<int>(percent * job->printableWidth / 100);
        NbxSetValue(page, ID_OVERLAP, job->tileOverlap, -1);
      }
      fields->flags &= ~0x02u;
      int before = job->tileCount;
      PmComputeTiles(job, 1.0);
      fields->rulersDirty = 1;
      // As in OnNumbox, a new number of tiles sends the picture back to the corner of the physical
      // offsets.
      if (job->tileCount != before) {
        PsRect& p = fields->picture;
        int w = Width(p), h = Height(p);
        p = {job->physicalOffsetX, job->physicalOffsetY, job->physicalOffsetX + w, job->physicalOffsetY + h};
      }
      Refresh(page);
      return true;
    }
    case ID_BLEED:
      if (fields->flags & 0x02) return true;
      job->bleedWidth = static_cast<int>(NbxGetValue(page, ID_BLEED, -1));
      Refresh(page);
      Note(page, job, 18);
      return true;
    case ID_BLEED_CLIP:
      job->bleedClipping = PrnChecked(page, ID_BLEED_CLIP) ? 1 : 0;
      PageLayoutRefresh(page, job, ID_BLEED_CLIP);
      Refresh(page);
      Note(page, job, 18);
      return true;
    case ID_APPLY_ALL:
      job->layoutOptions = PrnChecked(page, ID_APPLY_ALL) ? (job->layoutOptions | 0x1) : (job->layoutOptions & ~0x1u);
      // Ticking the box applies the current placement to the other pages at once. While the bit
      // stays set, later edits are passed on as well.
      if (job->layoutOptions & 0x1) {
        ApplyAll(job);
        Refresh(page);
      }
      return true;
    case ID_TOP:
    case ID_LEFT:
    case ID_WIDTH:
    case ID_HEIGHT:
    case ID_SCALE_X:
    case ID_SCALE_Y:
      // EN_CHANGE comes from the preview's mouse editing.
      if (code != 15 && code != 16 && code != EN_CHANGE) return true;
      if (id == ID_WIDTH || id == ID_SCALE_X) Note(page, job, 11);
      if (id == ID_HEIGHT || id == ID_SCALE_Y) Note(page, job, 12);
      // The picture must be up to date before ApplyAll copies from it and before the selected
      // cells are moved in the preview.
      OnNumbox(page, id, job);
      if (job->layoutOptions & 0x1) ApplyAll(job);
      if (Tiling(job)) fields->rulersDirty = 1;
      PvcMoveSelectedCells(GetDlgItem(SheetOf(page), 5055), job);
      return true;
    case ID_CENTRE:
    case ID_FIT:
    case ID_KEEP: {
      if (!PmCurrentPageEntry(job)) return true;
      bool on = PrnChecked(page, id);
      CopyEntryFlag(job, id, on);
      // Decides whether the size starts again from the natural one. Changing the proportions does
      // so, as does fit in the plain layout or when switched on; centring keeps the present size
      // and changes the position.
      bool reset = id == ID_KEEP || (id == ID_FIT && (PrintJobIsPlainLayout(job) || on));
      PageLayoutShowPlacement(page, job, true, reset);
      PageLayoutRefresh(page, job, id);
      Refresh(page);
      Note(page, job, id == ID_CENTRE ? 13 : id == ID_FIT ? 14 : 15);
      if (job->layoutOptions & 0x1) ApplyAll(job);
      return true;
    }
    case ID_TILING: {
      bool on = PrnChecked(page, ID_TILING);
      job->layoutOptions = on ? (job->layoutOptions | PJ_LAY_TILING) : (job->layoutOptions & ~PJ_LAY_TILING);
      if (on) {
        // Tiling does not go with bleed clipping: the setting is put aside and cleared, and
        // returns when tiling ends.
        gSavedBleedClipping = job->bleedClipping;
        job->bleedClipping = 0;
      } else {
        job->bleedClipping = gSavedBleedClipping;
        fields->rulersDirty = 1;
      }
      PrnCheck(page, ID_BLEED_CLIP, job->bleedClipping != 0);
      ShowTilingControls(page, job);
      PageLayoutRefresh(page, job, ID_TILING);
      PageLayoutShowPlacement(page, job, true, true);
      // The marks page, if it exists, has to learn of the change, since its bands box is not
      // available while tiling.
      if (HWND marks = PageKindGetWindow(SheetOf(page), PAGE_KIND_MARKS)) MarksCheckTiling(marks, job);
      Note(page, job, 16);
      Refresh(page);
      return true;
    }
    case ID_LAYOUT:
      if (code == CBN_SELCHANGE && !SendDlgItemMessageA(page, ID_LAYOUT, CB_GETDROPPEDSTATE, 0, 0))
        OnLayoutChosen(page, job);
      return true;
    case ID_CUSTOM: {
      // The editor works on customLayout, so a built-in layout is first written there as cells and
      // becomes the starting point.
      if (job->layoutKind != 4096 && job->customLayout) PrintLayoutPreset(job->customLayout, job->layoutKind);
      std::string before = job->textArea[0];
      CustomLayoutDialogRun(SheetOf(page), job);
      if (!PrintJobIsPlainLayout(job)) job->layoutOptions &= ~PJ_LAY_TILING;
      PageLayoutRefresh(page, job, 0);
      PmRebuildLayout(job);
      Refresh(page);
      // The dialog may have changed the saved layouts, so list and table are built again and the
      // job's layout is selected by its name.
      FillLayoutCombo(GetDlgItem(page, ID_LAYOUT));
      SendDlgItemMessageA(page, ID_LAYOUT, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(job->textArea[0]));
      // The change is noted only if the name differs, so closing the dialog without choosing
      // another layout reports nothing.
      if (before != job->textArea[0]) Note(page, job, 19);
      return true;
    }
    case ID_GRID:
      // A selection made while the list is still open is not acted on; walking through it with the
      // arrow keys would otherwise rebuild the layout at each step.
      if (code == CBN_SELCHANGE && !SendDlgItemMessageA(page, ID_GRID, CB_GETDROPPEDSTATE, 0, 0)) {
        int at = static_cast<int>(SendDlgItemMessageA(page, ID_GRID, CB_GETCURSEL, 0, 0));
        if (at < 0) return true;
        GetDlgItemTextA(page, ID_GRID, job->textArea[1], 31);
        GridIndex(job) = at;
        // A saved grid is loaded by name, and for a label job this also frees the layout controls.
        // Entry 0 goes back to a single cell.
        if (at != 0) {
          if (job->labelConverted) {
            PrnEnable(page, ID_LAYOUT, true);
            PrnEnable(page, ID_CUSTOM, true);
          }
          LayoutHookGridApply(job, job->textArea[1]);
        } else {
          PageLayoutDefaultGrid(job);
        }
        PmRebuildLayout(job);
        PageLayoutShowPlacement(page, job, false, true);
        PageLayoutRefresh(page, job, 0);
        Refresh(page);
        Note(page, job, 20);
      }
      return true;
    case ID_GRID_EDIT: {
      // The page list pointer is set aside and put back after the dialog, so the job keeps its own
      // list whatever the dialog does with the field.
      int32_t* list = job->pageList;
      std::string before = job->textArea[1];
      LayoutEditDialogRun(SheetOf(page), job);
      job->pageList = list;
      PmRebuildLayout(job);
      PageLayoutShowPlacement(page, job, false, true);
      PageLayoutRefresh(page, job, 0);
      Refresh(page);
      FillGridCombo(page, job);
      if (before != job->textArea[1]) Note(page, job, 20);
      return true;
    }
    case ID_REPEAT:
      job->nupRepeat = PrnChecked(page, ID_REPEAT) ? 1 : 0;
      PmRebuildLayout(job);
      PageLayoutRefresh(page, job, ID_REPEAT);
      Refresh(page);
      // Repeating pages can change how many sheets there are to step through, so the sheet's page
      // navigation is set again.
      if (HWND sheet = SheetOf(page)) PrintOptionsEnablePageNav(sheet, job);
      return true;
    default:
      return false;
  }
}

}  // namespace

// The mask selects what is applied: 0x1 leaves out the current page, 0x2 takes the offsets, 0x4
// and 0x8 the horizontal and vertical scale, 0x10 centre, 0x20 fit and 0x40 keep. The flags are
// set first, because they decide how the rectangle is then computed. Fit goes before centre, and
// centre before the offsets.
void PageEntriesApply(PrintJob* job, const POINT* offsets, int scaleX, int scaleY, bool centre, bool fit, bool keep,
                      unsigned mask) {
  if (!job || !job->pageEntries) return;
  const PageEntry* current = PmCurrentPageEntry(job);
  const bool plain = PrintJobIsPlainLayout(job) != FALSE;
  const auto setFlag = [](PageEntry& e, uint32_t flag, bool on) {
    e.placementFlags = on ? e.placementFlags | flag : e.placementFlags & ~flag;
  };
  for (int i = 0; i < job->pageListCount; ++i) {
    PageEntry& e = job->pageEntries[i];
    if ((mask & 0x1) && &e == current) continue;
    if (mask & 0x10) setFlag(e, kCentre, centre);
    if (mask & 0x20) setFlag(e, kFit, fit);
    if (mask & 0x40) setFlag(e, kKeep, keep);
    // The absolute value is taken because the bounds may run in either direction, with top above
    // or below bottom.
    const long long boundsWidth = std::llabs(static_cast<long long>(e.bounds.right) - e.bounds.left);
    const long long boundsHeight = std::llabs(static_cast<long long>(e.bounds.top) - e.bounds.bottom);
    // Without its mask bit a direction keeps the size it has. With it, bounds 1000 wide at 50
    // percent give 500.
    const int w = (mask & 0x4) ? static_cast<int>(boundsWidth * scaleX / 100) : Width(e.placement);
    const int h = (mask & 0x8) ? static_cast<int>(boundsHeight * scaleY / 100) : Height(e.placement);
    PsRect& r = e.placement;
    if (e.placementFlags & kFit) {
      // A fitted page ignores scale and offsets; it is computed again only when the fit flag
      // itself is being applied.
      if (mask & 0x20) PmFitToPrintable(job, &e.bounds, &r, (e.placementFlags & kKeep) != 0);
    } else if (e.placementFlags & kCentre) {
      if (!plain) {
        // Placed again when the layout lays its cells out.
        if (mask & (0x10 | 0x4 | 0x8)) r = PsRect{};
        continue;
      }
      // A width of 500 on a sheet of 800 gives 150 and 650. Each direction is recomputed only if
      // its scale or the centring is applied.
      if (mask & (0x10 | 0x4)) {
        r.left = (job->physicalWidth - w) / 2;
        r.right = (job->physicalWidth + w) / 2;
      }
      if (mask & (0x10 | 0x8)) {
        r.top = (job->physicalHeight - h) / 2;
        r.bottom = (job->physicalHeight + h) / 2;
      }
    } else if (plain) {
      // Without offsets the top-left corner stays and the new size extends from it. Cells of other
      // layouts keep their rectangles here, as only their flags change.
      if ((mask & 0x2) && offsets) {
        r.left = offsets->x;
        r.top = offsets->y;
      }
      r.right = r.left + w;
      r.bottom = r.top + h;
    }
  }
}

bool PrintJobIsCallerLayout(const PrintJob* job) { return job->layoutKind == 9 && job->clientKind == 5; }
bool PrintJobPlainOrCallerLayout(const PrintJob* job) { return PrintJobIsPlainLayout(job) || job->layoutKind == 9; }

// Works with halved sizes, so an odd size loses one unit: 501 on a sheet of 800 becomes 150 to
// 650, which is 500 wide.
void PageLayoutCentrePicture(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  PsRect& p = fields->picture;
  int a = Width(p) / 2, b = Height(p) / 2;
  p.left = job->physicalWidth / 2 - a;
  p.right = a + job->physicalWidth / 2;
  p.top = job->physicalHeight / 2 - b;
  p.bottom = b + job->physicalHeight / 2;
}

// A centred picture grows evenly from the middle of the sheet; otherwise, and for layout kind 9 in
// any case, the left edge stays fixed. The scale is returned if the caller passes a place for it.
void PageLayoutSetWidth(PrintJob* job, int width, int* scale) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  PsRect& p = fields->picture;
  PageEntry* entry = PmCurrentPageEntry(job);
  if (entry && (entry->placementFlags & kCentre) && job->layoutKind != 9) {
    p.left = job->physicalWidth / 2 - width / 2;
    p.right = width / 2 + job->physicalWidth / 2;
  } else {
    p.right = p.left + width;
  }
  if (scale) *scale = ScaleOf(width, Width(fields->natural));
}

// The vertical counterpart of PageLayoutSetWidth: the top edge stays fixed unless the picture is
// centred.
void PageLayoutSetHeight(PrintJob* job, int height, int* scale) {
  PrintDlgFields* fields = PrnFields(job);
  if (!fields) return;
  PsRect& p = fields->picture;
  PageEntry* entry = PmCurrentPageEntry(job);
  if (entry && (entry->placementFlags & kCentre) && job->layoutKind != 9) {
    p.top = job->physicalHeight / 2 - height / 2;
    p.bottom = height / 2 + job->physicalHeight / 2;
  } else {
    p.bottom = p.top + height;
  }
  if (scale) *scale = ScaleOf(height, Height(fields->natural));
}

// Brings picture, boxes and controls into line with the current page. With fromEdit the placement
// is computed anew, from the natural size if reset is set and from the present size if not.
// Without fromEdit a stored placement is shown as it is, and reset has no effect.
BOOL PageLayoutShowPlacement(HWND page, PrintJob* job, bool fromEdit, bool reset) {
  PrintDlgFields* fields = PrnFields(job);
  PageEntry* entry = PmCurrentPageEntry(job);
  if (!fields || !entry) return FALSE;
  if (PrintJobIsPlainLayout(job)) {
    PsRect& p = fields->picture;
    // The page's bounds, y down from the sheet's top-left corner.
    const PsRect& b = entry->bounds;
    int w2 = job->physicalWidth / 2, h2 = job->physicalHeight / 2;
    // The bounds are measured from the sheet's middle with y upwards. On a sheet of 800 by 600,
    // left -100, top 50, right 100, bottom -50 becomes 300, 250, 500, 350.
    fields->natural = {b.left + w2, h2 - b.top, b.right + w2, h2 - b.bottom};
    long long nw = std::max(Width(fields->natural), 1), nh = std::max(Height(fields->natural), 1);
    // The numerator is kLimit times 100, so the largest percentage is the one at which the natural
    // size reaches kLimit: a width of 1000 allows 45720000. The sizes were raised to at least 1 to
    // avoid dividing by zero.
    long long mx = 45720000000LL / nw, my = 45720000000LL / nh;
    NbxSetMax(page, ID_SCALE_X, mx < 1 ? 100 : static_cast<double>(mx), UNIT_INTEGER);
    NbxSetMax(page, ID_SCALE_Y, my < 1 ? 100 : static_cast<double>(my), UNIT_INTEGER);
    const PsRect& placed = entry->placement;
    // An all-zero rectangle means the page has not been placed yet, so it starts from its natural
    // place and goes through the flags below.
    bool empty = placed.left == 0 && placed.top == 0 && placed.right == 0 && placed.bottom == 0;
    bool compute = fromEdit || empty;
    if (fromEdit) {
      if (reset) {
        p = fields->natural;
      } else {
        int w = Width(p), h = Height(p);
        p = {fields->natural.left, fields->natural.top, fields->natural.left + w, fields->natural.top + h};
      }
    } else if (empty) {
      p = fields->natural;
    } else {
      p = placed;
    }
    if (compute) {
      // Fit decides size and position, centre the position alone, and tiling moves the picture to
      // the corner of the physical offsets. A page with none of these keeps the natural corner.
      if (entry->placementFlags & kFit) {
        PmFitToPrintable(job, &entry->bounds, &p, (entry->placementFlags & kKeep) != 0);
      } else if (entry->placementFlags & kCentre) {
        PageLayoutCentrePicture(job);
      } else if (Tiling(job)) {
        int w = Width(p), h = Height(p);
        p = {job->physicalOffsetX, job->physicalOffsetY, job->physicalOffsetX + w, job->physicalOffsetY + h};
      }
      entry->placement = p;
    }
    if (Tiling(job)) {
      // The tiles are computed from pageBounds, so it has to receive the picture first.
      job->pageBounds = p;
      PmComputeTiles(job, 1.0);
    }
  } else {
    // In other layouts the cells determine the placement, so nothing is computed here and a
    // refresh is requested through the fields.
    fields->layoutPageRefresh = 1;
  }
  PsRect& p = fields->picture;
  // A position outside the range of the boxes is dropped, and the size in that direction goes to 0
  // with it.
  if (p.top < -kLimit || p.top > kLimit) p.top = p.bottom = 0;
  if (p.left < -kLimit || p.left > kLimit) p.left = p.right = 0;
  FillNumboxes(page, fields);
  PrnCheck(page, ID_FIT, entry->placementFlags & kFit);
  PrnCheck(page, ID_CENTRE, entry->placementFlags & kCentre);
  PrnCheck(page, ID_KEEP, entry->placementFlags & kKeep);
  return PageLayoutRefresh(page, job, 0);
}

// Sets ticks and enabled states from the flags. The control named by id is the one just clicked
// and is left alone; 0 updates them all. The result tells whether the proportions are kept.
BOOL PageLayoutRefresh(HWND page, PrintJob* job, int id) {
  PrintDlgFields* fields = PrnFields(job);
  PageEntry* entry = PmCurrentPageEntry(job);
  // Without frames drawn yet an N-up sheet shows its current page's flags.
  const bool plain = PrintJobIsPlainLayout(job) || !fields || !fields->frames || fields->frameCount <= 0;
  // An N-up sheet shows the flags its selected cells have in common: all
  // (checked), some (grey), none.
  const int fitState = plain ? (entry && (entry->placementFlags & kFit) ? 1 : 0) : PageLayoutSelectedFlag(job, ID_FIT);
  const int centreState =
      plain ? (entry && (entry->placementFlags & kCentre) ? 1 : 0) : PageLayoutSelectedFlag(job, ID_CENTRE);
  const int keepState =
      plain ? (!entry || (entry->placementFlags & kKeep) ? 1 : 0) : PageLayoutSelectedFlag(job, ID_KEEP);
  bool fit = fitState != 0;
  bool centre = centreState != 0;
  bool keep = keepState != 0;
  // The caller's pages in a grid of more than one cell are not shown as fitted, and the fit box is
  // disabled further down for the same condition.
  if ((job->rows > 1 || job->columns > 1) && job->clientKind == 5) fit = false;
  // While the number boxes are being filled the controls stay as they are; the caller still gets
  // the keep state.
  if (!fields || (fields->flags & 0x02)) return keep;
  bool tiling = Tiling(job), kind9 = job->layoutKind == 9;
  bool planar = PrintJobPlainOrCallerLayout(job);
  bool noCell = plain ? !entry : (PageLayoutNoCellSelected(job) || !entry);
  auto enable = [&](int which, bool on) {
    if (which != id) PrnEnable(page, which, on);
  };
  auto check = [&](int which, bool on) {
    if (which != id) PrnCheck(page, which, on);
  };
  // A flag that only some selected cells have shows grey.
  auto checkState = [&](int which, int state) {
    if (which == id) return;
    if (state == 2)
      CheckDlgButton(page, which, BST_INDETERMINATE);
    else
      PrnCheck(page, which, state == 1);
  };
  // The position can be edited only where nothing else determines it: not when fit or centre
  // places the picture, except for kind 9, not while tiling, not in a grid of cells, and not
  // without a selected cell.
  bool positionOff = ((fit || centre) && !kind9) || tiling || !planar || noCell;
  enable(ID_TOP, !positionOff);
  enable(ID_LEFT, !positionOff);
  if (fit)
    check(ID_CENTRE, false);
  else
    checkState(ID_CENTRE, centreState);
  enable(ID_CENTRE, !(fit || (tiling && plain) || noCell));
  check(ID_TILING, tiling);
  // Tiling needs a plain layout with free placement. The overlap boxes below use the same
  // condition.
  bool tilingOk = plain && !fit && !centre && !noCell;
  enable(ID_TILING, tilingOk);
  // With kept proportions the height follows from the width, so just the width and its scale stay
  // open for editing.
  bool heightOff = fit || keep || !planar || noCell || kind9;
  enable(ID_HEIGHT, !heightOff);
  enable(ID_SCALE_Y, !heightOff);
  bool widthOff = (fit && !kind9) || !planar || noCell;
  enable(ID_WIDTH, !widthOff);
  enable(ID_SCALE_X, !widthOff);
  checkState(ID_KEEP, keepState);
  enable(ID_KEEP, !(noCell || PrintJobIsCallerLayout(job)));
  if (fit)
    checkState(ID_FIT, fitState);
  else
    check(ID_FIT, false);
  enable(ID_FIT, !((tiling && plain) || noCell || PrintJobIsCallerLayout(job) ||
                   ((job->rows > 1 || job->columns > 1) && job->clientKind == 5)));
  enable(ID_OVERLAP, tiling && tilingOk);
  enable(ID_OVERLAP_PERCENT, tiling && tilingOk);
  // The width of the bleed matters only with bleed clipping, so the box follows that tick as it
  // stands on the page.
  enable(ID_BLEED, PrnChecked(page, ID_BLEED_CLIP));
  // Kind 9 shows the pages-per-sheet controls in place of the grid controls, and hides them too
  // when the cells come from the caller.
  if (kind9) {
    bool show = job->clientKind != 5;
    for (int which : {ID_PERSHEET_LABEL, ID_PERSHEET, ID_REPEAT}) PrnShow(page, which, show);
    PrnCheck(page, ID_REPEAT, job->nupRepeat != 0);
    for (int which : {ID_GRID_LABEL, ID_GRID, ID_GRID_EDIT}) PrnShow(page, which, false);
    PrnEnable(page, ID_CUSTOM, false);
  } else {
    for (int which : {ID_PERSHEET_LABEL, ID_PERSHEET, ID_REPEAT}) PrnShow(page, which, false);
    for (int which : {ID_GRID_LABEL, ID_GRID, ID_GRID_EDIT}) PrnShow(page, which, true);
    if (!job->labelConverted || GridIndex(job) != 0) PrnEnable(page, ID_CUSTOM, true);
  }
  ShowTilingControls(page, job);
  return keep;
}

// Edits in the number boxes reach only the picture in the fields; this copies it into the current
// page's entry. In other layouts the picture does not describe the page, so its entry is left
// alone.
void PageLayoutStorePlacement(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  PageEntry* entry = PmCurrentPageEntry(job);
  if (fields && entry && PrintJobIsPlainLayout(job)) entry->placement = fields->picture;
}

// Writes the current page's flags and scales back into the job, the scales being computed from the
// picture and its natural size.
BOOL PageLayoutStore(HWND page, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (PageEntry* entry = PmCurrentPageEntry(job)) {
    auto put = [&](uint32_t bit, bool on) { job->layoutOptions = on ? (job->layoutOptions | bit) : (job->layoutOptions & ~bit); };
    put(PJ_LAY_CENTRE, entry->placementFlags & kCentre);
    put(PJ_LAY_FIT, entry->placementFlags & kFit);
    put(PJ_LAY_PROPORTIONAL, entry->placementFlags & kKeep);
    if (fields) {
      job->scaleX = ScaleOf(Width(fields->picture), Width(fields->natural));
      job->scaleY = ScaleOf(Height(fields->picture), Height(fields->natural));
    }
  }
  PageLayoutStorePlacement(job);
  // Bit 0x2 tells whether either scale box shows something other than 100 percent.
  bool scaled = NbxGetValue(page, ID_SCALE_X, UNIT_INTEGER) != 100 || NbxGetValue(page, ID_SCALE_Y, UNIT_INTEGER) != 100;
  job->layoutOptions = scaled ? (job->layoutOptions | 0x2) : (job->layoutOptions & ~0x2u);
  return TRUE;
}

// Leaves one cell without margins, label layout or repetition, the state behind entry 0 of the
// grid list.
void PageLayoutDefaultGrid(PrintJob* job) {
  job->rows = 1;
  job->columns = 1;
  job->nupMargins = PsRect{};
  job->labelLayout = 0;
  job->nupRepeat = 0;
}

// Writes the cells of kinds 1 to 7 into the record; other kinds leave it unchanged. The record
// owns its cell arrays, which must come from calloc or malloc because they are freed here.
void PrintLayoutPreset(CustomLayout* record, int kind) {
  if (!record) return;
  struct Preset {
    int columns, rows, twoSided;
    PlCustomCell front[4], back[2];
  };
  static const Preset kPresets[] = {
      {1, 1, 0, {{1, 0}}, {}},
      {2, 1, 1, {{-5, 0}, {-5, 0}}, {{-5, 0}, {-5, 0}}},
      {2, 1, 1, {{-5, 0}, {-5, 0}}, {{-5, 0}, {-5, 0}}},
      {1, 2, 0, {{2, 180}, {1, 0}}, {}},
      {2, 2, 0, {{3, 180}, {2, 180}, {4, 0}, {1, 0}}, {}},
      {2, 2, 0, {{3, 180}, {4, 0}, {2, 180}, {1, 0}}, {}},
      {3, 1, 0, {{1, 0}, {2, 0}, {3, 0}}, {}},
  };
  if (kind < 1 || kind > 7) return;
  const Preset& p = kPresets[kind - 1];
  int cells = p.columns * p.rows;
  auto* front = static_cast<PlCustomCell*>(std::calloc(static_cast<size_t>(cells), sizeof(PlCustomCell)));
  auto* back = p.twoSided ? static_cast<PlCustomCell*>(std::calloc(static_cast<size_t>(cells), sizeof(PlCustomCell))) : nullptr;
  // Both arrays are allocated before the old ones are freed, so if memory runs out the record
  // stays complete.
  if (!front || (p.twoSided && !back)) {
    std::free(front);
    std::free(back);
    return;
  }
  for (int i = 0; i < cells; ++i) front[i] = p.front[i];
  // The two-sided presets are 2 by 1, so the two places in back are enough; a larger two-sided one
  // would need a longer array.
  if (back)
    for (int i = 0; i < cells; ++i) back[i] = p.back[i];
  std::free(record->front);
  std::free(record->back);
  record->front = front;
  record->back = back;
  record->columns = p.columns;
  record->rows = p.rows;
  record->twoSided = p.twoSided;
  record->gapX = record->gapY = 0;
}

INT_PTR CALLBACK PageLayoutDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintJob* job = PrnPageJob(page);
  if (!job) return FALSE;
  INT_PTR result = 0;
  if (message != WM_INITDIALOG && PrnCommonMessage(page, message, wParam, lParam, IDD_PRN_LAYOUT, &result))
    return result;
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page, job);
      return TRUE;
    case WM_COMMAND:
      // FALSE for a command OnCommand does not know, so the dialog manager can go on with it.
      return OnCommand(page, job, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

void PageLayoutShowJob(HWND page, PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  if (!page || !job || !fields) return;
  // The number boxes' own notices would write the values back while shown.
  fields->flags |= 0x02;
  NbxSetValue(page, ID_BLEED, job->bleedWidth, -1);
  PrnCheck(page, ID_BLEED_CLIP, job->bleedClipping != 0);
  NbxSetValue(page, ID_OVERLAP, job->tileOverlap, -1);
  if (job->printableWidth > 0)
    NbxSetValue(page, ID_OVERLAP_PERCENT, static_cast<double>(job->tileOverlap) * 100 / job->printableWidth,
                UNIT_INTEGER);
  // Has to be cleared before the next call: FillNumboxes and PageLayoutRefresh do nothing while
  // the flag is set.
  fields->flags &= ~0x02u;
  PageLayoutShowPlacement(page, job, false, true);
  PageLayoutRefresh(page, job, 0);
  SelectLayout(page, job);
  PrnCheck(page, ID_TILING, Tiling(job));
  ShowTilingControls(page, job);
  HWND grid = GetDlgItem(page, ID_GRID);
  LRESULT at = SendMessageA(grid, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(job->textArea[1]));
  // A grid name that is not in the list leaves the selection and the stored index as they were.
  if (at >= 0) {
    SendMessageA(grid, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    GridIndex(job) = static_cast<int>(at);
  }
  Refresh(page);
}

// Gives false for the plain layout and before frames have been drawn, where there is no selection
// to judge by. If no frame is selected it also resets selectedFrame to -1, so it is not a pure
// query.
bool PageLayoutNoCellSelected(PrintJob* job) {
  PrintDlgFields* fields = job ? PrnFields(job) : nullptr;
  if (!fields || PrintJobIsPlainLayout(job) || !fields->frames || fields->frameCount <= 0) return false;
  for (int i = 0; i < fields->frameCount && i < fields->frameCapacity; ++i)
    if (fields->frames[i].selected) return false;
  fields->selectedFrame = -1;
  return true;
}

// Gives 0 if no selected cell has the flag, 1 if all do and 2 if some do: two of three give 2.
// Frames without a page entry are not counted, so empty cells in the selection do not turn the box
// grey.
int PageLayoutSelectedFlag(PrintJob* job, int id) {
  PrintDlgFields* fields = job ? PrnFields(job) : nullptr;
  const uint32_t flag = FlagOfControl(id);
  if (!fields || !fields->frames || !flag) return 0;
  int selected = 0, having = 0;
  for (int i = 0; i < fields->frameCount && i < fields->frameCapacity; ++i) {
    const PreviewFrame& f = fields->frames[i];
    PageEntry* e = f.selected ? FrameEntry(job, f) : nullptr;
    if (!e) continue;
    ++selected;
    having += (e->placementFlags & flag) ? 1 : 0;
  }
  if (having == 0) return 0;
  return having == selected ? 1 : 2;
}

// Changes the entries behind the selected frames. A page shown in several frames has one entry, so
// its flag changes for all of them.
void PageLayoutSetSelectedFlag(PrintJob* job, int id, bool value) {
  PrintDlgFields* fields = job ? PrnFields(job) : nullptr;
  const uint32_t flag = FlagOfControl(id);
  if (!fields || !fields->frames || !flag) return;
  for (int i = 0; i < fields->frameCount && i < fields->frameCapacity; ++i) {
    const PreviewFrame& f = fields->frames[i];
    if (PageEntry* e = f.selected ? FrameEntry(job, f) : nullptr)
      e->placementFlags = value ? (e->placementFlags | flag) : (e->placementFlags & ~flag);
  }
}

// Fits each caller page into its cell by shrinking the cell to the page's proportions. The layout
// is first given its number of items, then a paint produces the frames, and these lead from each
// page to its cell.
void PageLayoutFitCallerCells(PrintJob* job, HWND sheet) {
  PrintDlgFields* fields = job ? PrnFields(job) : nullptr;
  auto* layout = job ? static_cast<PrintLayout*>(job->layout) : nullptr;
  if (!fields || !layout || !job->pageEntries) return;
  for (int i = 0; i < job->pageListCount; ++i)
    job->pageEntries[i].placementFlags = (job->pageEntries[i].placementFlags | kFit) & ~kKeep;
  PrintLayoutSetPageItems(layout, std::max(job->pageListCount, 1));
  // The frames come from a paint of the preview.
  HWND preview = sheet ? GetDlgItem(sheet, 5055) : nullptr;
  if (preview) {
    // Sent directly, so the painting is done when the call returns and the loop below can use the
    // frames.
    PvcInvalidate(preview);
    SendMessageA(preview, WM_PAINT, 0, 0);
  }
  for (int i = 0; fields->frames && i < fields->frameCount && i < fields->frameCapacity; ++i) {
    const PreviewFrame& f = fields->frames[i];
    PageEntry* e = FrameEntry(job, f);
    if (!e) continue;
    const long long pageW = std::llabs(static_cast<long long>(e->bounds.right) - e->bounds.left);
    const long long pageH = std::llabs(static_cast<long long>(e->bounds.top) - e->bounds.bottom);
    PsRect cell{};
    PrintLayoutGetItemRect(layout, f.sequence, &cell);
    const long long cellW = static_cast<long long>(cell.right) - cell.left;
    const long long cellH = std::llabs(static_cast<long long>(cell.bottom) - cell.top);
    // An empty page or cell would mean dividing by zero or a senseless rectangle, so its cell
    // stays unchanged.
    if (pageW <= 0 || pageH <= 0 || cellW <= 0 || cellH <= 0) continue;
    // The page's proportions in the cell: narrower, or lower.
    const long long fitW = pageW * (cellH * 100 / pageH) / 100;
    // A page of 100 by 200 in a cell of 300 by 300 gives fitW = 150, and the cell becomes
    // narrower. A page of 200 by 100 gives 600, which is too wide, so the height is reduced to 150
    // instead.
    if (fitW < cellW) {
      cell.right = static_cast<int32_t>(cell.left + fitW);
    } else {
      const long long fitH = pageH * (cellW * 100 / pageW) / 100;
      // The top edge stays where it is, and the height is laid off in the direction the cell
      // already runs, up or down.
      cell.bottom = static_cast<int32_t>(cell.bottom < cell.top ? cell.top - fitH : cell.top + fitH);
    }
    PrintLayoutSetItemRect(layout, f.sequence, &cell);
  }
  // The first paint showed the cells before they were fitted, so the preview is drawn once more.
  if (preview) PvcInvalidate(preview);
}
