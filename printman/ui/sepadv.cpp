// The advanced separations dialog: per plate the halftone angle, frequency
// and overprint marks, typed or taken from a screen set, and the job's
// screen type.  Edits go straight into the job's plates; Cancel puts the
// copy made at the opening back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/savefile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "printman/colsep.h"
#include "printman/reslist.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/seppage.h"
#include "psengine/psproclib.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

enum : int {
  ID_SET = 6222,
  ID_RESOLUTION = 6224,
  ID_SCREEN = 6225,
  ID_TYPE = 6228,
  ID_ANGLE = 6242,
  ID_FREQUENCY = 6243,
  ID_OVERPRINT = 6244,
  ID_MARK_TEXT = 6245,
  ID_MARK_GRAPHICS = 6246,
  ID_PLATE_NAME = 6247,
  IDS_DEFAULT_SCREENS = 12449,
  IDS_NO_SETS = 12450,
  IDS_SET_MISSING = 12451,
  // First of three consecutive strings; FillScreenTypes adds 0 to 2 to it.
  IDS_TYPE_FIRST = 12452,
  IDS_BAD_BOTH = 12462,
  IDS_BAD_ANGLE = 12463,
  IDS_BAD_FREQUENCY = 12464,
  IDS_PLATE_LABEL = 12623,
};

const char kModule[] = "printman\\ui\\sepdlg2";
const char kComponent[] = "Halvo Print Engine";
const char kDataProp[] = "SEPADV";
const char kImagesProp[] = "SEPIMAGES";
const char kSection[] = "PSScreenSets";
// A screen-set file larger than this is no screen-set file.
constexpr std::streamsize kMaxSetFile = 1 << 20;

// The state of one open dialog. OnInit creates it and hangs it on the window as a property;
// OnDestroy takes it off and deletes it.
struct AdvancedData {
  PrintJob* job = nullptr;
  // Cancel copies this back over the job's plates, so it must be taken before anything here writes
  // to them.
  HmHandle backup = 0;
  PlateList* plates = nullptr;  // the job's, locked while the dialog is open
  // Entry i is item i + 1 of the set list, because item 0 is the default screens.
  std::vector<ScreenSetEntry> sets;
  std::string setPath;  // the file of the chosen set, once found
  // Counted from the first listed plate, not from the start of the plate array; PlateOfRow
  // converts.
  int row = 0;          // the list row shown
  double angle = 0, frequency = 0;  // the row's values before editing
  bool ownItem = false;             // item N + 1 is in the set list
  bool showing = false;             // the edits are being filled, not typed
};

// Null before OnInit has stored the data and after OnDestroy has removed it; the dialog procedure
// then leaves the message alone.
AdvancedData* Data(HWND dialog) { return static_cast<AdvancedData*>(GetPropA(dialog, kDataProp)); }

int Count(const AdvancedData* d) { return static_cast<int>(d->sets.size()); }

int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

void AddText(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// An invalid index makes CB_GETLBTEXTLEN answer -1, which gives an empty string, as does an item
// longer than 1024 characters. The buffer has one byte more than the text for the terminator, and
// the final resize cuts it off again.
std::string ItemText(HWND dialog, int id, int index) {
  LRESULT n = SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0 || n > 1024) return "";
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string IniPath() {
  char path[128] = "";
  CfgGetPrnIniPath(path, sizeof path);
  return path;
}

double DefaultFrequency(const PrintJob* job) {
  return job->screenFrequencyOverride ? job->screenFrequencyOverride : PmGetScreenFrequency(job->resolutionX);
}

int FirstListed(const AdvancedData* d) {
  int first = 0, end = 0;
  SepListedPlates(d->job, d->plates, &first, &end);
  return first;
}

// The plate of the list's row, or -1.
int PlateOfRow(const AdvancedData* d, int row) {
  int first = 0, end = 0;
  SepListedPlates(d->job, d->plates, &first, &end);
  // With listed plates 1 up to but not including 5, row 2 is plate 3, while row 4 would be plate 5
  // and gives -1.
  int plate = first + row;
  return row >= 0 && plate < end ? plate : -1;
}

// Needs d->plates to be set, so callers test that first. Null when the current row has no plate.
PlateEntry* SelectedPlate(AdvancedData* d) {
  int plate = PlateOfRow(d, d->row);
  return plate >= 0 ? &d->plates->plates[plate] : nullptr;
}

std::string SectionName(HWND dialog) {
  int at = Selection(dialog, ID_RESOLUTION);
  return at >= 0 ? ItemText(dialog, ID_RESOLUTION, at) : std::string();
}

void ApplyScreen(AdvancedData* d, const std::string& section, const std::string& key) {
  if (!d->plates || d->setPath.empty()) return;
  char value[kScreenLineMax + 1] = "";
  GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, d->setPath.c_str());
  // The array starts with the plates' present values, so an entry that the parser does not write
  // goes back unchanged.
  double values[8];
  ScrCurrentValues(d->plates, values);
  ScrParseScreenValue(value, values);
  ScrApplyValues(d->plates, values);
}

// Callback for ScrParseSetKeys: looks up the display name of one key. The context is the ini path
// as a std::string, which FillScreenSets keeps alive during the call.
std::string NameOfSet(const char* key, void* context) {
  char name[kScreenSetNameMax + 1] = "";
  GetPrivateProfileStringA(kSection, key, "", name, sizeof name, static_cast<const std::string*>(context)->c_str());
  return name;
}

// Builds the set list as item 0 for the default screens, items 1 to N for the sets of the ini file
// and, if needed, item N + 1 for the user's own values. The other methods rely on this numbering.
void FillScreenSets(HWND dialog, AdvancedData* d, PrintDlgFields* fields) {
  SendDlgItemMessageA(dialog, ID_SET, CB_RESETCONTENT, 0, 0);
  AddText(dialog, ID_SET, PrnText(IDS_DEFAULT_SCREENS));
  std::vector<char> keys(kScreenSetKeysBytes, '\0');
  std::string ini = IniPath();
  // A null key name asks for all key names of the section, each ended by a zero byte, with one
  // more zero after the last.
  DWORD n = GetPrivateProfileStringA(kSection, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), ini.c_str());
  d->sets.clear();
  if (n == 0) {
    PrnBoxId(dialog, d->job, IDS_NO_SETS, MB_OK | MB_TASKMODAL);
  } else {
    d->sets = ScrParseSetKeys(keys.data(), keys.size(), NameOfSet, &ini);
    for (const ScreenSetEntry& e : d->sets) AddText(dialog, ID_SET, e.name);
  }
  int saved = fields ? fields->screenSet : 0;
  if (fields) fields->screenSetCount = Count(d);
  d->ownItem = false;
  // A saved choice beyond the sets stands for own values. With 3 sets and a saved 4, the extra
  // item is added and selected; a saved 9 also adds it, but fails the range test below and falls
  // back to item 0.
  if (Count(d) < saved) {
    AddText(dialog, ID_SET, PrnText(IDS_PRN_ADVANCED_SCREENS));
    d->ownItem = true;
  }
  int select = saved >= 0 && saved <= Count(d) + (d->ownItem ? 1 : 0) ? saved : 0;
  SendDlgItemMessageA(dialog, ID_SET, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// True just for items 1 to N, the ones backed by a file. The default item, the own-values item and
// an empty selection (-1) all give false.
bool SetChosen(HWND dialog, const AdvancedData* d) {
  int set = Selection(dialog, ID_SET);
  return set >= 1 && set <= Count(d);
}

// Finds the file of the chosen set and lists its sections as resolutions. It also decides
// d->setPath, which FillScreens and ApplyScreen read afterwards, so it has to run before them
// whenever the set changes.
void FillResolutions(HWND dialog, AdvancedData* d) {
  SendDlgItemMessageA(dialog, ID_RESOLUTION, CB_RESETCONTENT, 0, 0);
  d->setPath.clear();
  if (!SetChosen(dialog, d)) {
    AddText(dialog, ID_RESOLUTION, std::to_string(d->job->resolutionX));
    SendDlgItemMessageA(dialog, ID_RESOLUTION, CB_SETCURSEL, 0, 0);
    return;
  }
  const ScreenSetEntry& set = d->sets[static_cast<size_t>(Selection(dialog, ID_SET) - 1)];
  char folder[128] = "";
  std::string text;
  // The data folder is tried first and the custom folder only if the file could not be opened
  // there, so a file present in both is taken from the data folder.
  for (int pass = 0; pass < 2 && d->setPath.empty(); ++pass) {
    if (pass == 0)
      CfgGetDataDir(folder, sizeof folder);
    else
      CfgGetCustomDir(folder, sizeof folder);
    // Nothing is put between the two parts, so the separator has to come with one of them.
    std::string path = std::string(folder) + set.file;
    std::ifstream in(kernel::HostPath(path.c_str()), std::ios::binary);
    if (!in) continue;
    text.assign(kMaxSetFile, '\0');
    in.read(text.data(), kMaxSetFile);
    // Trims the buffer to the bytes really read, so the zero filling does not reach the section
    // parser.
    text.resize(static_cast<size_t>(in.gcount()));
    d->setPath = path;
  }
  // The resolution list stays empty and so does setPath, which makes FillScreens and ApplyScreen
  // return without touching the plates.
  if (d->setPath.empty()) {
    char message[512];
    std::snprintf(message, sizeof message, PrnText(IDS_SET_MISSING).c_str(), set.file);
    PrnBox(dialog, d->job, message, MB_OK | MB_TASKMODAL);
    return;
  }
  std::vector<std::string> sections = ScrSectionNames(text);
  for (const std::string& s : sections) AddText(dialog, ID_RESOLUTION, s);
  int pick = ScrPickSection(sections, d->job->resolutionX);
  // With no pick, nothing is selected, SectionName returns an empty string and FillScreens stops
  // after clearing its list.
  if (pick >= 0) SendDlgItemMessageA(dialog, ID_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
}

// Fills the screen list and also writes the selected screen into the job's plates, so calling it
// is an edit and not just a display update. Call Refresh afterwards to show the new values.
void FillScreens(HWND dialog, AdvancedData* d, int select) {
  SendDlgItemMessageA(dialog, ID_SCREEN, CB_RESETCONTENT, 0, 0);
  if (!SetChosen(dialog, d)) {
    double frequency = DefaultFrequency(d->job);
    // The cast drops the fraction, so 53.9 is listed as 53; ScrApplyDefaults below still gets the
    // full value.
    AddText(dialog, ID_SCREEN, std::to_string(static_cast<int>(frequency)));
    SendDlgItemMessageA(dialog, ID_SCREEN, CB_SETCURSEL, 0, 0);
    // Only item 0 resets the plates. The own-values item also gets here, and its typed angles and
    // frequencies must survive.
    if (Selection(dialog, ID_SET) == 0) ScrApplyDefaults(d->plates, frequency);
    return;
  }
  std::string section = SectionName(dialog);
  if (d->setPath.empty() || section.empty()) return;
  std::vector<char> keys(kScreenKeysBytes, '\0');
  GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                           d->setPath.c_str());
  std::vector<std::string> names;
  // Walks the zero-separated names: "A", "BC" are stored as A 0 B C 0 0, so names are found at
  // offsets 0 and 2 and the zero at offset 5 ends the loop. strnlen keeps the last name inside the
  // buffer.
  for (size_t at = 0; at < keys.size() && keys[at];) {
    size_t length = strnlen(keys.data() + at, keys.size() - at);
    names.emplace_back(keys.data() + at, length);
    at += length + 1;
  }
  for (const std::string& name : names) AddText(dialog, ID_SCREEN, name);
  if (names.empty()) return;
  // The saved index may come from another set or resolution; out of range, it becomes the first
  // screen.
  if (select < 0 || select >= static_cast<int>(names.size())) select = 0;
  SendDlgItemMessageA(dialog, ID_SCREEN, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
  ApplyScreen(d, section, names[static_cast<size_t>(select)]);
}

// Callback for PsProcLibEnum, with the combo box handle passed through value. A null title still
// adds an empty item, since FillScreenTypes and StoreScreenType count on item n + 3 being
// procedure n.
int AddProcedure(WORD, const char* title, uintptr_t value) {
  SendMessageA(reinterpret_cast<HWND>(value), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title ? title : ""));
  return 1;
}

void FillScreenTypes(HWND dialog, PrintJob* job) {
  HWND list = GetDlgItem(dialog, ID_TYPE);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < 3; ++i) {
    char text[20] = "";
    // At most 19 characters are copied into the zeroed buffer, so the last byte stays as the
    // terminator.
    std::strncpy(text, PrnText(static_cast<UINT>(IDS_TYPE_FIRST + i)).c_str(), sizeof text - 1);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  PsProcLibEnum(PSPROC_SCREENS, AddProcedure, reinterpret_cast<uintptr_t>(list));
  // Kinds 0 to 2 are the item numbers themselves. Kind 3 is searched for among the library
  // procedures, where a match at n = 1 selects item 4; if the procedure is no longer there, item 0
  // stays selected.
  int select = job->screen.kind >= 0 && job->screen.kind <= 2 ? job->screen.kind : 0;
  if (job->screen.kind == 3) {
    int count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int n = 0; n + 3 < count; ++n)
      if (PsProcLibFindByIndex(PSPROC_SCREENS, n) == job->screen.procedure) select = n + 3;
  }
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// The reverse of FillScreenTypes: item 1 stores kind 1, while item 5 stores kind 3 with procedure
// 2. Without a selection the job keeps its type.
void StoreScreenType(HWND dialog, PrintJob* job) {
  int at = Selection(dialog, ID_TYPE);
  if (at < 0) return;
  if (at <= 2) {
    job->screen.kind = static_cast<int16_t>(at);
  } else {
    job->screen.kind = 3;
    job->screen.procedure = PsProcLibFindByIndex(PSPROC_SCREENS, at - 3);
  }
}

void FillPlates(HWND dialog, AdvancedData* d) {
  if (!d->plates) return;
  SepFillPlateList(dialog, SEP_LIST_ADVANCED, d->plates, d->job);
  // d->row is the record of which row is current, so the selection is set again from it after each
  // refill.
  SendDlgItemMessageA(dialog, SEP_LIST_ADVANCED, LB_SETCURSEL, static_cast<WPARAM>(d->row), 0);
}

void ShowPlateValues(HWND dialog, AdvancedData* d) {
  PlateEntry* plate = d->plates ? SelectedPlate(d) : nullptr;
  // Setting the edit texts sends notifications that reach OnEdit. Without this flag the rounded
  // text would be written back: 18.43494 is shown as 18.4349, and the plate would take that value
  // and count as edited.
  d->showing = true;
  char text[160] = "", name[64] = "";
  if (plate) {
    ColSepPlateDisplayName(&plate->colour, name, sizeof name);
    std::snprintf(text, sizeof text, "%s %s", PrnText(IDS_PLATE_LABEL).c_str(), name);
    SetDlgItemTextA(dialog, ID_PLATE_NAME, text);
    std::snprintf(text, sizeof text, "%.4lf", plate->angle);
    SetDlgItemTextA(dialog, ID_ANGLE, text);
    std::snprintf(text, sizeof text, "%.4lf", plate->frequency);
    SetDlgItemTextA(dialog, ID_FREQUENCY, text);
    bool any = (plate->flags & (PLATE_OVERTEXT | PLATE_OVERGRAPHICS)) != 0;
    PrnCheck(dialog, ID_OVERPRINT, any);
    PrnCheck(dialog, ID_MARK_TEXT, plate->flags & PLATE_OVERTEXT);
    PrnCheck(dialog, ID_MARK_GRAPHICS, plate->flags & PLATE_OVERGRAPHICS);
    PrnEnable(dialog, ID_MARK_TEXT, any);
    PrnEnable(dialog, ID_MARK_GRAPHICS, any);
  }
  d->showing = false;
}

// Takes the values that Edited compares with. Call it once the row and its plate values are
// settled, or changes made by a screen set would count as typed ones.
void Remember(AdvancedData* d) {
  if (PlateEntry* plate = d->plates ? SelectedPlate(d) : nullptr) {
    d->angle = plate->angle;
    d->frequency = plate->frequency;
  }
}

void Refresh(HWND dialog, AdvancedData* d) {
  FillPlates(dialog, d);
  ShowPlateValues(dialog, d);
  Remember(d);
}

// Compares angle and frequency of the current row with the values from Remember. The overprint
// marks are not looked at, so changing just those does not lead to the own-values item.
bool Edited(AdvancedData* d) {
  PlateEntry* plate = d->plates ? SelectedPlate(d) : nullptr;
  return plate && (plate->angle != d->angle || plate->frequency != d->frequency);
}

// Refuses bad values with their message and selects the offending plate's
// row; true when every plate is valid.
bool CheckPlates(HWND dialog, AdvancedData* d, bool onOk) {
  // Both searches give a plate index, or a negative number when nothing is wrong. The caller must
  // have checked d->plates.
  int angle = PlateListFindBadAngle(d->plates);
  int frequency = PlateListFindBadFrequency(d->plates);
  if (angle < 0 && frequency < 0) return true;
  // On OK the message always names both values; when changing rows it names the one at fault, or
  // both if both searches found something.
  UINT text = onOk || (angle >= 0 && frequency >= 0) ? IDS_BAD_BOTH : angle >= 0 ? IDS_BAD_ANGLE : IDS_BAD_FREQUENCY;
  PrnBoxId(dialog, d->job, text, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  int bad = angle >= 0 ? angle : frequency;
  // From plate index to list row: plate 4 with first listed plate 1 is row 3. A bad plate outside
  // the listed range has no row, and the old selection is put back instead.
  int row = bad - FirstListed(d);
  if (row >= 0 && row < static_cast<int>(SendDlgItemMessageA(dialog, SEP_LIST_ADVANCED, LB_GETCOUNT, 0, 0))) {
    d->row = row;
    SendDlgItemMessageA(dialog, SEP_LIST_ADVANCED, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    ShowPlateValues(dialog, d);
  } else {
    SendDlgItemMessageA(dialog, SEP_LIST_ADVANCED, LB_SETCURSEL, static_cast<WPARAM>(d->row), 0);
  }
  return false;
}

void OnPlateChosen(HWND dialog, AdvancedData* d) {
  if (!d->plates) return;
  // The plate being left is checked first. On failure CheckPlates has already moved the list
  // selection, and the clicked row is dropped.
  if (!CheckPlates(dialog, d, false)) return;
  // Must be asked before d->row changes, because Edited looks at the plate of the current row.
  bool edited = Edited(d);
  int row = static_cast<int>(SendDlgItemMessageA(dialog, SEP_LIST_ADVANCED, LB_GETCURSEL, 0, 0));
  if (row >= 0) d->row = row;
  ShowPlateValues(dialog, d);
  if (edited) {
    if (!d->ownItem) {
      AddText(dialog, ID_SET, PrnText(IDS_PRN_ADVANCED_SCREENS));
      d->ownItem = true;
    }
    // Typed values no longer match a set, so the list moves to item N + 1, which makes SetChosen
    // false for the two fills below.
    SendDlgItemMessageA(dialog, ID_SET, CB_SETCURSEL, static_cast<WPARAM>(Count(d) + 1), 0);
    FillResolutions(dialog, d);
    FillScreens(dialog, d, 0);  // own values: nothing is applied
  }
  Remember(d);
}

// The overprint box sets or clears both marks together, and the other two boxes change one mark
// each. The overprint box is then derived from the flags: clearing text alone leaves it checked,
// while clearing graphics as well unchecks it and disables both mark boxes.
void OnMarks(HWND dialog, AdvancedData* d, int id) {
  PlateEntry* plate = d->plates ? SelectedPlate(d) : nullptr;
  if (!plate) return;
  const uint32_t both = PLATE_OVERTEXT | PLATE_OVERGRAPHICS;
  if (id == ID_OVERPRINT) {
    bool on = PrnChecked(dialog, ID_OVERPRINT);
    plate->flags = on ? (plate->flags | both) : (plate->flags & ~both);
  } else {
    uint32_t bit = id == ID_MARK_TEXT ? PLATE_OVERTEXT : PLATE_OVERGRAPHICS;
    plate->flags = PrnChecked(dialog, id) ? (plate->flags | bit) : (plate->flags & ~bit);
  }
  bool any = (plate->flags & both) != 0;
  PrnCheck(dialog, ID_OVERPRINT, any);
  PrnCheck(dialog, ID_MARK_TEXT, plate->flags & PLATE_OVERTEXT);
  PrnCheck(dialog, ID_MARK_GRAPHICS, plate->flags & PLATE_OVERGRAPHICS);
  PrnEnable(dialog, ID_MARK_TEXT, any);
  PrnEnable(dialog, ID_MARK_GRAPHICS, any);
  SendDlgItemMessageA(dialog, SEP_LIST_ADVANCED, LB_SETCURSEL, static_cast<WPARAM>(d->row), 0);
  InvalidateRect(GetDlgItem(dialog, SEP_LIST_ADVANCED), nullptr, TRUE);
}

void OnEdit(HWND dialog, AdvancedData* d, int id) {
  if (d->showing) return;
  PlateEntry* plate = d->plates ? SelectedPlate(d) : nullptr;
  if (!plate) return;
  // Holds 12 characters and the terminator; longer input is cut. Text that is not a number becomes
  // 0 through atof, and the range check waits until CheckPlates.
  char text[13] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  double value = std::atof(text);
  if (id == ID_ANGLE)
    plate->angle = value;
  else
    plate->frequency = value;
  InvalidateRect(GetDlgItem(dialog, SEP_LIST_ADVANCED), nullptr, TRUE);
}

// A selection change reported while the list is still dropped down is ignored, so moving through
// the open list does not rewrite the plates at each step.
bool ListClosed(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, CB_GETDROPPEDSTATE, 0, 0) == 0; }

// Empties the set list, after which Count gives 0. Anything that depends on the number of sets has
// to be stored before this, as Accept does.
void EndAdvanced(HWND dialog, AdvancedData* d, int answer) {
  d->sets.clear();
  d->sets.shrink_to_fit();
  EndDialog(dialog, answer);
}

BOOL Accept(HWND dialog, AdvancedData* d) {
  PrintJob* job = d->job;
  PrintDlgFields* fields = PrnFields(job);
  if (fields) {
    fields->screenSet = Selection(dialog, ID_SET);
    fields->screenResolution = Selection(dialog, ID_RESOLUTION);
    fields->screenChoice = Selection(dialog, ID_SCREEN);
    fields->screenSetCount = Count(d);
  }
  StoreScreenType(dialog, job);
  job->screen.overprint = 0;
  job->screen.angle = 45000000;
  if (d->plates && !CheckPlates(dialog, d, true)) return FALSE;
  // Values typed into the current row were not yet turned into own values by a row change. With 3
  // sets this stores 4, and FillScreenSets will then add and select the own-values item at the
  // next opening if there are still 3 sets.
  if (fields && Edited(d)) fields->screenSet = Count(d) + 1;
  return TRUE;
}

// Order matters here: the data must be on the window before controls are filled, and the backup
// must exist before FillScreens, which writes to the plates.
void OnInit(HWND dialog, PrintJob* job) {
  auto* d = new (std::nothrow) AdvancedData;
  if (!d) {
    PrnBoxId(dialog, job, IDS_PRN_NOMEMORY, MB_OK | MB_TASKMODAL);
    EndDialog(dialog, IDCANCEL);
    return;
  }
  d->job = job;
  SetPropA(dialog, kDataProp, d);
  SetPropA(dialog, "DWL_USER", job);
  HmHandle h = job->engine ? job->engine->plateList : 0;
  if (!h) {
    // The dialog still opens without plates; d->plates stays null, and the methods that need a
    // plate test for it.
    RtErrorBox(1000, kModule, __LINE__, kComponent, 1);
  } else if (!(d->plates = static_cast<PlateList*>(HmLock(h, 0)))) {
    RtErrorBox(1001, kModule, __LINE__, kComponent, 1);
  }
  d->backup = SepCopyJobPlates(job);
  if (BtnImageCache cache = BtnInit(RtResourceInstance())) SetPropA(dialog, kImagesProp, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(cache)));
  SepInitPlateHeader(dialog, SEP_HEADER_ADVANCED);
  UiSetDialogFont(dialog, RtResourceInstance(), CfgGet3DLook());
  RtCenterWindow(dialog);
  PrintDlgFields* fields = PrnFields(job);
  FillScreenTypes(dialog, job);
  FillScreenSets(dialog, d, fields);
  FillResolutions(dialog, d);
  // Restored before FillScreens, which takes its section from the selected resolution. Without a
  // chosen set the list has a single item that is already selected.
  if (fields && SetChosen(dialog, d) && fields->screenResolution >= 0 &&
      fields->screenResolution < static_cast<int>(SendDlgItemMessageA(dialog, ID_RESOLUTION, CB_GETCOUNT, 0, 0)))
    SendDlgItemMessageA(dialog, ID_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(fields->screenResolution), 0);
  FillScreens(dialog, d, fields ? fields->screenChoice : 0);
  d->row = 0;
  Refresh(dialog, d);
  if (HWND parent = GetParent(dialog))
    SendMessageA(parent, PRN_MSG_DIALOG, reinterpret_cast<WPARAM>(dialog), 8511);
  if (HMENU menu = GetSystemMenu(dialog, FALSE)) {
    // The help item gets command 2, the value that WM_SYSCOMMAND is compared with in the dialog
    // procedure.
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 2, PrnText(IDS_PRN_SYSMENU_HELP).c_str());
  }
}

void OnDestroy(HWND dialog) {
  if (HWND parent = GetParent(dialog)) SendMessageA(parent, PRN_MSG_DIALOG, reinterpret_cast<WPARAM>(dialog), 0);
  // Taking the property off first makes Data return null for messages that still arrive during
  // destruction.
  auto* d = static_cast<AdvancedData*>(RemovePropA(dialog, kDataProp));
  RemovePropA(dialog, "DWL_USER");
  if (auto cache = static_cast<BtnImageCache>(reinterpret_cast<uintptr_t>(RemovePropA(dialog, kImagesProp)))) BtnExit(cache);
  if (!d) return;
  if (d->backup) HmFree(d->backup);
  // Balances the HmLock of OnInit. A null d->plates means that no lock was obtained, so there is
  // none to release.
  if (d->plates && d->job->engine) HmUnlock(d->job->engine->plateList);
  delete d;
}

void OnCommand(HWND dialog, AdvancedData* d, int id, int code) {
  switch (id) {
    case IDOK:
      if (Accept(dialog, d)) EndAdvanced(dialog, d, IDOK);
      return;
    case IDCANCEL:
      // The backup is still there at this point, as OnDestroy is what frees it.
      if (d->job->engine) PlateListCopySettings(d->backup, d->job->engine->plateList);
      EndAdvanced(dialog, d, IDCANCEL);
      return;
    case 9:
      PrnHelpTopic(dialog, IDD_PRN_SEPADVANCED);
      return;
    case ID_SET:
      if (code != CBN_SELCHANGE || !ListClosed(dialog, id)) return;
      if (Selection(dialog, ID_SET) == 0) ScrApplyDefaults(d->plates, DefaultFrequency(d->job));
      // Each list depends on the selection in the one before it: set, then resolution, then
      // screen. Refresh comes last because it shows the resulting plate values and makes them the
      // new baseline for Edited.
      FillResolutions(dialog, d);
      FillScreens(dialog, d, 0);
      Refresh(dialog, d);
      return;
    case ID_RESOLUTION:
      if (code != CBN_SELCHANGE || !ListClosed(dialog, id)) return;
      FillScreens(dialog, d, 0);
      Refresh(dialog, d);
      return;
    case ID_SCREEN: {
      if (code != CBN_SELCHANGE || !ListClosed(dialog, id)) return;
      int set = Selection(dialog, ID_SET);
      int screen = Selection(dialog, ID_SCREEN);
      // Neither branch runs for the own-values item, so picking its one listed frequency leaves
      // the typed values alone.
      if (SetChosen(dialog, d) && screen >= 0)
        ApplyScreen(d, SectionName(dialog), ItemText(dialog, ID_SCREEN, screen));
      else if (set == 0)
        ScrApplyDefaults(d->plates, DefaultFrequency(d->job));
      Refresh(dialog, d);
      return;
    }
    case SEP_LIST_ADVANCED:
      if (code == LBN_SELCHANGE) OnPlateChosen(dialog, d);
      return;
    case ID_ANGLE:
    case ID_FREQUENCY:
      OnEdit(dialog, d, id);
      return;
    case ID_OVERPRINT:
    case ID_MARK_TEXT:
    case ID_MARK_GRAPHICS:
      OnMarks(dialog, d, id);
      return;
    default:
      return;
  }
}

}  // namespace

INT_PTR CALLBACK SepAdvancedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    OnInit(dialog, reinterpret_cast<PrintJob*>(lParam));
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    // Asked while the list is made, before WM_INITDIALOG.
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (m) m->itemHeight = static_cast<UINT>(UiGetDialogCharHeight() + 2);
    return TRUE;
  }
  AdvancedData* d = Data(dialog);
  if (!d) return FALSE;
  INT_PTR result = 0;
  // WM_DESTROY goes round the common handler, which could otherwise answer it and keep OnDestroy
  // from releasing the plate lock and the data.
  if (message != WM_DESTROY && PrnCommonMessage(dialog, message, wParam, lParam, IDD_PRN_SEPADVANCED, &result))
    return result;
  switch (message) {
    case WM_COMMAND:
      OnCommand(dialog, d, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      if (wParam == 2) {
        PrnHelpTopic(dialog, IDD_PRN_SEPADVANCED);
        return TRUE;
      }
      // FALSE leaves the other system commands, such as moving and closing, to the default
      // handling.
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && item->CtlID == SEP_LIST_ADVANCED && item->CtlType == ODT_LISTBOX)
        SepDrawPlateItem(dialog, item, d->job, SEP_LIST_ADVANCED);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<const NMHDR*>(lParam);
      // Sent when the user has finished dragging a header divider; the plate list is refilled and
      // redrawn to follow the new column widths.
      if (h && h->code == HDN_ENDTRACK) {
        FillPlates(dialog, d);
        InvalidateRect(GetDlgItem(dialog, SEP_LIST_ADVANCED), nullptr, TRUE);
      }
      return FALSE;
    }
    case WM_DESTROY:
      OnDestroy(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}
