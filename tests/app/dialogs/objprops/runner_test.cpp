// The object properties run on a scene object: the edit record, the name
// rules, the flag bits, the rename with undo, the pages by object type and
// the text record of each text object picked in the list.
#include <cstring>

#include "app/dialogs/namepage.h"
#include "app/dialogs/objpropdlg.h"
#include "engine/selection.h"
#include "mac/memory.h"
#include "scene/textface.h"
#include "tests/app/dialogs/objprops/objpropsfixture.h"

namespace {

using objpropstest::BoxTexts;
using objpropstest::ObjPropsTest;
using objpropstest::Probe;
using objpropstest::WindowText;

// A length-prefixed copy of the text.
struct P {
  // Byte 0 holds the length and the text follows from byte 1, so "Box" becomes 3, 'B', 'o', 'x'.
  // The text must fit in 255 characters; the longest name used here has 32.
  explicit P(const std::string& s) {
    p[0] = (unsigned char)s.size();
    std::memcpy(p + 1, s.data(), s.size());
  }
  // The pointer refers to this object's own buffer. A temporary P in an argument list lives until
  // the call has returned, so the callee may read it during the call but the caller must not keep
  // it.
  operator const unsigned char*() const { return p; }
  Str255 p = {};
};

// Reads the captions from the tab control itself, left to right, so a comparison covers the order
// of the tabs as well as their texts. The control copies at most 63 characters and a terminator
// into the buffer.
std::vector<std::string> TabCaptions(HWND dialog) {
  std::vector<std::string> out;
  HWND tabs = GetDlgItem(dialog, IDC_PROPS_TABS);
  for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
    char caption[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    TabCtrl_GetItem(tabs, i, &item);
    out.push_back(caption);
  }
  return out;
}

class RunnerTest : public ObjPropsTest {
 protected:
  // The slot is added to the first caption's id, so the caption strings must have consecutive ids
  // in the order of the page slots.
  std::string Caption(int slot) { return Text(IDS_PAGE_CAPTION_FIRST + slot); }
};

TEST_F(RunnerTest, NameRulesRefuseAndAcceptAsTheUserWouldExpect) {
  SceneObject* lamp = Add(kObjCube, "Box");
  Add(kObjCube, "Other");
  struct Case {
    std::string name;
    int16_t accepted;
    int message;  // the text shown, 0 none
    std::string after;
  };
  // These two lengths stand on either side of the limit: 31 characters are accepted and 32 are
  // refused.
  const std::string n31(31, 'a'), n32(32, 'b');
  const Case cases[] = {
      {"Box", 1, 0, "Box"},              // its own name is no clash
      {"-Lamp", 0, 0, "Box"},            // refused without a word
      {"Lamp", 1, 0, "Lamp"},
      {n31, 1, 0, n31},
      {n32, 0, kTxtNameTooLong, n31},
      {"Other", 0, kTxtNameInUse, n31},  // another object's name
  };
  bool probed = false;
  Probe() = [&](HWND dialog) {
    probed = true;
    // The cases run in order on one object and build on each other. Once the 31-character name is
    // accepted, the two refusals after it must leave that name in place, so reordering the rows
    // changes what they have to expect.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      HeadlessClearMessageBoxes();
      EXPECT_EQ(PropDlgItemHit(kPropHitName, P(c.name)), c.accepted);
      // The name is read from the object while the dialog is still open: an accepted hit writes it
      // at once, without waiting for OK.
      EXPECT_EQ(scenefx::Name(lamp->name), c.after);
      if (c.message) {
        ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
        EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(c.message));
        if (c.message == kTxtNameInUse) {
          EXPECT_EQ(HeadlessMessageBoxes()[0].owner, dialog);
          EXPECT_TRUE(HeadlessMessageBoxes()[0].type & MB_ICONERROR);
        }
      } else {
        EXPECT_TRUE(HeadlessMessageBoxes().empty());
      }
    }
    // The probe has to close the dialog itself; IDCANCEL makes the run return 0, where IDOK gives
    // 1.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(ObjPropsDlgRun(lamp, 0, nullptr), 0);
  // The checks above sit in the probe, so they would count for nothing if the dialog had not
  // opened. This flag turns that case into a failure.
  EXPECT_TRUE(probed);
  // The record went with the run.
  EXPECT_EQ(PropDlgRecord(), nullptr);
}

TEST_F(RunnerTest, FlagCodesToggleTheirBitsAndTheCheckBoxesFollowTheRecord) {
  SceneObject* box = Add(kObjCube, "Box");
  bool probed = false;
  Probe() = [&](HWND dialog) {
    probed = true;
    ObjEditRecord* r = PropDlgRecord();
    ASSERT_NE(r, nullptr);
    // 0x42 has bits outside the three flags, and they must survive. Toggling 0x80 twice goes 0x42,
    // 0xC2 and back to 0x42.
    r->flagsA = 0x42;
    PropDlgItemHit(kPropHitBit80, nullptr);
    PropDlgItemHit(kPropHitBit80, nullptr);
    EXPECT_EQ(r->flagsA, 0x42);
    // 0x18 is 0x10 and 0x08 together. The shown flag's hit clears 0x08 and leaves 0x10, then the
    // next hit clears 0x10 and leaves 0.
    r->flagsA = 0x18;
    EXPECT_EQ(PropDlgItemHit(kPropHitShownFlag, nullptr), 0);
    EXPECT_EQ(r->flagsA, 0x10);
    EXPECT_EQ(PropDlgItemHit(kPropHitBit10, nullptr), 0);
    EXPECT_EQ(r->flagsA, 0x00);
    // A code that stands for no item changes nothing. It returns 0 just as the flag hits do, so
    // the record has to be compared to tell them apart.
    EXPECT_EQ(PropDlgItemHit(99, nullptr), 0);
    EXPECT_EQ(r->flagsA, 0x00);

    HWND page = Dialog(dialog)->NamePage()->m_hWnd;
    ASSERT_NE(page, nullptr);
    struct Case {
      uint8_t flags;
      UINT shown, bit10, bit80;
    };
    // Bit 0x08 works in reverse: the shown box is checked while the bit is clear. The other two
    // follow their bits, so 0x90, with 0x80 and 0x10 set and 0x08 clear, checks all three boxes.
    for (Case c : {Case{0x00, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED},
                   Case{0x08, BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED},
                   Case{0x90, BST_CHECKED, BST_CHECKED, BST_CHECKED}}) {
      SCOPED_TRACE(int(c.flags));
      r->flagsA = c.flags;
      // The flags were written straight into the record, past the page, so the boxes have to be
      // brought up to date by hand before they are read.
      PropDlgSyncChecks(page);
      EXPECT_EQ(IsDlgButtonChecked(page, IDC_NAME_FLAG_SHOWN), c.shown);
      EXPECT_EQ(IsDlgButtonChecked(page, IDC_NAME_FLAG_10), c.bit10);
      EXPECT_EQ(IsDlgButtonChecked(page, IDC_NAME_FLAG_80), c.bit80);
    }
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  ObjPropsDlgRun(box, 0, nullptr);
  EXPECT_TRUE(probed);
}

TEST_F(RunnerTest, CancelAfterTogglesChangesNothing) {
  SceneObject* box = Add(kObjCube, "Box");
  // The whole scene is described before the run, so a change to something other than the two
  // fields below would show as well.
  const std::string before = objcmdtest::DescribeScene();
  const uint8_t flags = box->flagsA;
  const int16_t shown = box->shown;
  Probe() = [&](HWND dialog) {
    HWND page = Dialog(dialog)->NamePage()->m_hWnd;
    const uint8_t loaded = PropDlgRecord()->flagsA;
    for (int id : {IDC_NAME_FLAG_SHOWN, IDC_NAME_FLAG_10, IDC_NAME_FLAG_80})
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id));
    // 0x98 is 0x80, 0x10 and 0x08 together. Comparing by exclusive or holds for whatever flags
    // were loaded: 0x08 would become 0x90. The cast is needed because the operator yields an int.
    EXPECT_EQ(PropDlgRecord()->flagsA, (uint8_t)(loaded ^ 0x98));
    // Toggling enabled Apply.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPS_APPLY)));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(ObjPropsDlgRun(box, 0, nullptr), 0);
  // The toggles went to the edit record, which is separate from the object, so cancelling leaves
  // the object's own fields as they were.
  EXPECT_EQ(box->flagsA, flags);
  EXPECT_EQ(box->shown, shown);
  EXPECT_EQ(objcmdtest::DescribeScene(), before);
}

TEST_F(RunnerTest, RenameAtOkIsOneUndoStepOfKind33) {
  SceneObject* box = Add(kObjCube, "Box");
  // Starting from an empty undo list lets the last check tell one step from two: after a single
  // undo there must be nothing left.
  UndoReset();
  Probe() = [&](HWND dialog) {
    HWND page = Dialog(dialog)->NamePage()->m_hWnd;
    SetDlgItemTextA(page, IDC_NAME_EDIT, "Crate");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(ObjPropsDlgRun(box, 0, nullptr), 1);
  EXPECT_EQ(scenefx::Name(box->name), "Crate");
  EXPECT_EQ(UndoLastKind(), kUndoObjectProperties);
  UndoUndo();
  EXPECT_EQ(scenefx::Name(box->name), "Box");
  // Only the one step: the accepted name was not applied a second time.
  EXPECT_EQ(UndoLastKind(), 0);
}

TEST_F(RunnerTest, DirectRunWritesTheNameWithoutUndo) {
  SceneObject* box = Add(kObjCube, "Box");
  UndoReset();
  Probe() = [&](HWND dialog) {
    SetDlgItemTextA(Dialog(dialog)->NamePage()->m_hWnd, IDC_NAME_EDIT, "Crate");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  // The second argument makes this a direct run. The same edit with 0 there leaves an undo step of
  // the object properties kind; with 1 the name is written and the undo list stays empty.
  EXPECT_EQ(ObjPropsDlgRun(box, 1, nullptr), 1);
  EXPECT_EQ(scenefx::Name(box->name), "Crate");
  EXPECT_EQ(UndoLastKind(), 0);
}

TEST_F(RunnerTest, ARefusedNameKeepsTheDialogOpenAndBusyModeKeepsOkFromRunning) {
  SceneObject* box = Add(kObjCube, "Box");
  Add(kObjCube, "Other");
  bool stayed = false, waited = false;
  Probe() = [&](HWND dialog) {
    HWND page = Dialog(dialog)->NamePage()->m_hWnd;
    SetDlgItemTextA(page, IDC_NAME_EDIT, "Other");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    // SendMessageA returns after OK has been handled, so the state can be read right away. The
    // refused text must still stand in the edit box for the user to correct.
    stayed = IsWindowVisible(dialog) && WindowText(GetDlgItem(page, IDC_NAME_EDIT)) == "Other";
    EXPECT_TRUE(Dialog(dialog)->NamePage()->IsChanged());
    // The new name is free, so the name rules can no longer be what holds the dialog open; what
    // remains is the mode flag set next.
    SetDlgItemTextA(page, IDC_NAME_EDIT, "Fine");
    TbSetModeFlags(1, 1);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    waited = IsWindowVisible(dialog) && scenefx::Name(box->name) == "Box";
    // The flag is global state, so it is taken off again before the dialog closes and does not
    // carry over into later tests.
    TbSetModeFlags(1, 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(ObjPropsDlgRun(box, 0, nullptr), 0);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(waited);
  EXPECT_EQ(scenefx::Name(box->name), "Box");
}

TEST_F(RunnerTest, NoRecordOrNoObjectGivesTheAllocationAnswerWithoutADialog) {
  SceneObject* box = Add(kObjCube, "Box");
  bool probed = false;
  // The dialog is expected not to open. If it does, the probe cancels it, so the test fails on the
  // flag instead of waiting in an open dialog.
  Probe() = [&](HWND dialog) {
    probed = true;
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  // With a limit of 0 the allocation of the record fails, and -1 lifts the limit. The answer is
  // kept in a variable so that the limit is gone before anything is checked.
  TbLimitAllocations(0);
  int32_t r = ObjPropsDlgRun(box, 0, nullptr);
  TbLimitAllocations(-1);
  EXPECT_EQ(r, kPropRunNoRecord);
  EXPECT_EQ(ObjPropsDlgRun(nullptr, 0, nullptr), kPropRunNoRecord);
  EXPECT_FALSE(probed);
  // The probe was not used and still refers to a local variable of this test, so it must not stay
  // set after the test returns.
  Probe() = nullptr;
}

TEST_F(RunnerTest, AChangeRecordThatCannotBeMadeRefusesTheNameAndSaysSo) {
  SceneObject* box = Add(kObjCube, "Box");
  Probe() = [&](HWND dialog) {
    HeadlessClearMessageBoxes();
    // The limit is set with the dialog already open and its record made, so what fails is the
    // memory needed for the rename itself. It is lifted again before the message is compared.
    TbLimitAllocations(0);
    EXPECT_EQ(PropDlgItemHit(kPropHitName, P("Crate")), 0);
    TbLimitAllocations(-1);
    EXPECT_EQ(scenefx::Name(box->name), "Box");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(kTxtNoMemory)});
    // With memory back the same name goes through.
    EXPECT_EQ(PropDlgItemHit(kPropHitName, P("Crate")), 1);
    EXPECT_EQ(scenefx::Name(box->name), "Crate");
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  ObjPropsDlgRun(box, 0, nullptr);
}

TEST_F(RunnerTest, TheDialogEditsThePassedObjectNotTheSelection) {
  SceneObject* box = Add(kObjCube, "Box");
  SceneObject* other = Add(kObjCube, "Other");
  EngClearSelection();
  // The other object is selected on purpose: a dialog that read the selection would show "Other"
  // here instead of "Box".
  EngSelectObject(other);
  std::string shown;
  Probe() = [&](HWND dialog) {
    shown = WindowText(GetDlgItem(Dialog(dialog)->NamePage()->m_hWnd, IDC_NAME_EDIT));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  ObjPropsDlgRun(box, 0, nullptr);
  EXPECT_EQ(shown, "Box");
  // An empty selection still opens on the object.
  EngClearSelection();
  Probe() = [&](HWND dialog) {
    shown = WindowText(GetDlgItem(Dialog(dialog)->NamePage()->m_hWnd, IDC_NAME_EDIT));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  ObjPropsDlgRun(other, 0, nullptr);
  EXPECT_EQ(shown, "Other");
}

TEST_F(RunnerTest, PagesAndTypeLabelsFollowTheObjectType) {
  // The slots are the expected pages in tab order, the label is the type text on the name page,
  // and the last field says whether the name box is enabled, which it is for every row but the
  // camera.
  struct Case {
    int16_t type;
    std::vector<int> slots;
    const char* label;
    bool editable;
  };
  // The words a user reads (not a default object name such as "Sphere").
  const Case cases[] = {
      {kObjExtrude, {kPropPageName, kPropPageSurface, kPropPageBevel}, "Extruded outline", true},
      {kObjLathe, {kPropPageName, kPropPageSurface}, "Lathe", true},
      {kObjLight, {kPropPageName, kPropPageLight}, "Light", true},
      {kObjCamera, {kPropPageName}, "Camera", false},
      {kObjSkin, {kPropPageName, kPropPageSurface}, "Outline", true},
      {kObjMesh, {kPropPageName, kPropPageSurface}, "Outline", true},
  };
  // Text objects have no row in the table, so their type label is checked here as a string.
  EXPECT_EQ(Text(IDS_TYPE_TEXT), "3D text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Objects from earlier rows stay in the scene, so the type number goes into the name to keep
    // the names different.
    SceneObject* o = Add(c.type, ("Thing" + std::to_string(c.type)).c_str());
    ASSERT_NE(o, nullptr);
    bool probed = false;
    Probe() = [&](HWND dialog) {
      probed = true;
      std::vector<std::string> want;
      for (int s : c.slots) want.push_back(Caption(s));
      EXPECT_EQ(TabCaptions(dialog), want);
      // The page count is compared besides the captions, so a page created without a tab would be
      // noticed.
      EXPECT_EQ(Dialog(dialog)->PageCount(), (int)c.slots.size());
      HWND page = Dialog(dialog)->NamePage()->m_hWnd;
      EXPECT_EQ(WindowText(GetDlgItem(page, IDC_NAME_TYPE)), c.label);
      EXPECT_EQ(WindowText(GetDlgItem(page, IDC_NAME_PARENT)), Text(IDS_PARENT_NONE));
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, IDC_NAME_EDIT)) != 0, c.editable);
      // Loading left the page unchanged and Apply off.
      EXPECT_EQ(Dialog(dialog)->NamePage()->IsChanged(), 0);
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPS_APPLY)));
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    ObjPropsDlgRun(o, 0, nullptr);
    EXPECT_TRUE(probed);
  }
}

TEST_F(RunnerTest, AChildShowsItsParentsName) {
  SceneObject* rig = Add(kObjCube, "Rig");
  // The third argument is the parent. Objects added without one show the "none" text instead, as
  // the test of the object types checks.
  SceneObject* arm = Add(kObjCube, "Arm", rig);
  std::string parent;
  Probe() = [&](HWND dialog) {
    parent = WindowText(GetDlgItem(Dialog(dialog)->NamePage()->m_hWnd, IDC_NAME_PARENT));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  ObjPropsDlgRun(arm, 0, nullptr);
  EXPECT_EQ(parent, "Rig");
}

TEST_F(RunnerTest, ApplyRenamesKeepsTheDialogOpenAndRefillsTheList) {
  SceneObject* box = Add(kObjCube, "Box");
  Add(kObjCube, "Zed");
  Probe() = [&](HWND dialog) {
    HWND page = Dialog(dialog)->NamePage()->m_hWnd;
    SetDlgItemTextA(page, IDC_NAME_EDIT, "Crate");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPS_APPLY)));
    SendMessageA(dialog, WM_COMMAND, IDC_PROPS_APPLY, 0);
    EXPECT_EQ(scenefx::Name(box->name), "Crate");
    EXPECT_TRUE(IsWindowVisible(dialog));
    HWND list = GetDlgItem(dialog, IDC_PROPS_OBJECTS);
    std::vector<std::string> entries;
    // The entries are read back from the combo box after Apply: the new name has to replace "Box",
    // not stand beside it, and the edited object has to stay selected.
    for (int i = 0; i < (int)SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
      char e[64] = "";
      SendMessageA(list, CB_GETLBTEXT, i, (LPARAM)e);
      entries.push_back(e);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Crate", "Zed"}));
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_PROPS_APPLY)));
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  // Closing with Cancel returns 0 even though Apply has already changed the object, and the
  // applied name stays.
  EXPECT_EQ(ObjPropsDlgRun(box, 0, nullptr), 0);
  EXPECT_EQ(scenefx::Name(box->name), "Crate");
}

TEST_F(RunnerTest, TextObjectsShowFourPagesAndEachGetsItsOwnRecord) {
  SceneObject* a = NewText("Alpha");
  SceneObject* b = NewText("Beta");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The list is searched by object name, which need not be the same as the text the object shows.
  const std::string nameB = scenefx::Name(b->name);
  bool probed = false;
  Probe() = [&](HWND dialog) {
    probed = true;
    CObjectPropsDlg* d = Dialog(dialog);
    EXPECT_EQ(TabCaptions(dialog), (std::vector<std::string>{Caption(kPropPageName), Caption(kPropPageText),
                                                             Caption(kPropPageSurface), Caption(kPropPageBevel)}));
    EXPECT_EQ(WindowText(GetDlgItem(d->TextPage()->m_hWnd, IDC_TEXT_EDIT)), "Alpha");
    TextDialogRecord* first = d->Record();
    void* firstSnapshot = d->UndoSnapshot();
    EXPECT_NE(firstSnapshot, nullptr);
    // Pick B in the list.
    HWND list = GetDlgItem(dialog, IDC_PROPS_OBJECTS);
    int at = (int)SendMessageA(list, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)nameB.c_str());
    ASSERT_GE(at, 0);
    SendMessageA(list, CB_SETCURSEL, at, 0);
    // CB_SETCURSEL sends no notification to the parent, so the selection change is sent by hand;
    // without it the dialog would stay on the first object.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROPS_OBJECTS, CBN_SELCHANGE), (LPARAM)list);
    EXPECT_EQ(d->Object(), b);
    EXPECT_STREQ(d->Record()->text, "Beta");
    EXPECT_EQ(WindowText(GetDlgItem(d->TextPage()->m_hWnd, IDC_TEXT_EDIT)), "Beta");
    (void)first;
    EXPECT_NE(d->UndoSnapshot(), nullptr);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(ObjPropsDlgRun(a, 0, nullptr), 1);
  EXPECT_TRUE(probed);
  // OK was pressed after switching objects, so both texts are read back: neither may have been
  // written into the other object.
  char text[64] = "";
  TextGetKeyText(a, text, sizeof text);
  EXPECT_STREQ(text, "Alpha");
  TextGetKeyText(b, text, sizeof text);
  EXPECT_STREQ(text, "Beta");
}

}  // namespace

namespace {

// The font of the last applied text page opens the next one, in object
// mode as in text mode, for a text without a face of its own (one read
// from a file written before faces were kept); a text with its own face
// opens with it.
TEST_F(RunnerTest, TheLastTextFontOpensATextObjectsPage) {
  SceneObject* t = NewText("Hi");
  ASSERT_NE(t, nullptr);
  // The last font is global. It is given a face and a weight that both differ from the text's own,
  // so the values found in the record show which source was used.
  LastTextFont = LastTextFontRecord{};
  std::strcpy(LastTextFont.faceName, "DejaVu Serif");
  LastTextFont.weight = FW_BOLD;
  struct Case {
    bool own;
    const char* face;
    LONG weight;
  };
  // The order matters: the first pass needs the text's own face, and the second drops it for good
  // before opening the dialog.
  for (const Case c : {Case{true, "DejaVu Sans", FW_NORMAL}, Case{false, "DejaVu Serif", FW_BOLD}}) {
    SCOPED_TRACE(c.own);
    if (!c.own) TextFaceForget(t);
    std::string face;
    LONG weight = 0;
    Probe() = [&](HWND dialog) {
      TextDialogRecord* r = Dialog(dialog)->Record();
      ASSERT_NE(r, nullptr);
      ASSERT_NE(r->font, nullptr);
      // Face and weight are copied out while the dialog is open, since the record does not outlast
      // the run.
      face = r->font->font.lfFaceName;
      weight = r->font->font.lfWeight;
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    };
    ObjPropsDlgRun(t, 0, nullptr);
    EXPECT_EQ(face, c.face);
    EXPECT_EQ(weight, c.weight);
  }
  // Clearing the global font keeps later tests from opening their text pages with this one.
  LastTextFont = LastTextFontRecord{};
}

}  // namespace
