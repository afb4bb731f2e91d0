// The object picker: its lists by the slots it is given, its answer, a
// double click, the empty scene and a source without any other object.
#include <cstring>

#include "app/dialogs/objpicker.h"
#include "tests/app/dialogs/objprops/objpropsfixture.h"

namespace {

using objpropstest::BoxTexts;
using objpropstest::ObjPropsTest;
using objpropstest::Probe;

// Reads the object list in the order shown. LB_GETTEXT takes no buffer size, so the names used in
// these tests have to fit in 63 characters and the closing zero.
std::vector<std::string> ListEntries(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_PICK_OBJECTS);
  std::vector<std::string> out;
  for (int i = 0; i < (int)SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
    char e[64] = "";
    SendMessageA(list, LB_GETTEXT, i, (LPARAM)e);
    out.push_back(e);
  }
  return out;
}

std::string ComboShown(HWND dialog) {
  HWND combo = GetDlgItem(dialog, IDC_PICK_SOURCES);
  int sel = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected. The text returned for that case differs from
  // the object names used here, so a missing source cannot pass for a real one.
  if (sel < 0) return "<none>";
  char e[64] = "";
  SendMessageA(combo, CB_GETLBTEXT, sel, (LPARAM)e);
  return e;
}

using PickerTest = ObjPropsTest;

TEST_F(PickerTest, ADoubleClickPicksLikeOk) {
  Add(kObjCube, "Apple");
  SceneObject* box = Add(kObjCube, "Box");
  SceneObject* slot = nullptr;
  Probe() = [&](HWND dialog) {
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"Apple", "Box"}));
    HWND list = GetDlgItem(dialog, IDC_PICK_OBJECTS);
    // Setting the selection sends no notification, so the double click is sent by hand. It has to
    // close the dialog with 1 as OK does, because this probe sends nothing else. Index 1 is Box.
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PICK_OBJECTS, LBN_DBLCLK), (LPARAM)list);
  };
  // The same variable serves as both slots. It starts at null, so no object is taken as the source
  // and both cubes are listed.
  EXPECT_EQ(EditRunPropertiesDialog(&slot, &slot, 0), 1);
  EXPECT_EQ(slot, box);
}

TEST_F(PickerTest, CancelAnswersZero) {
  Add(kObjCube, "Apple");
  SceneObject* slot = nullptr;
  Probe() = [&](HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); };
  EXPECT_EQ(EditRunPropertiesDialog(&slot, &slot, 0), 0);
}

TEST_F(PickerTest, AnEmptySceneShowsTheNoObjectsTextAndCancels) {
  SceneObject* slot = nullptr;
  bool probed = false;
  Probe() = [&](HWND) { probed = true; };
  EXPECT_EQ(EditRunPropertiesDialog(&slot, &slot, 0), 0);
  // Comparing the whole list also proves that exactly one box was shown, with the text taken from
  // the resource library.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_PICK_NO_OBJECTS)});
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_TRUE(HeadlessMessageBoxes()[0].type & MB_ICONWARNING);
  // The probe holds a reference to the local variable probed, so it is dropped before that
  // variable goes out of scope.
  Probe() = nullptr;
}

TEST_F(PickerTest, ACameraInSlotAIsTheSourceAndTheLastOtherObjectTheTarget) {
  Add(kObjCube, "Apple");
  SceneObject* cam = Add(kObjCamera, "Cam");
  SceneObject* lamp = Add(kObjLight, "Lamp");
  SceneObject* zed = Add(kObjCube, "Zed");
  // Slot A goes in holding the source and comes out holding the target: the camera moves to the
  // combo, and Zed, the last of the other objects, takes its place in a.
  SceneObject* a = cam;
  SceneObject* b = nullptr;
  Probe() = [&](HWND dialog) {
    EXPECT_EQ(ComboShown(dialog), "Cam");
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"Apple", "Lamp", "Zed"}));
    EXPECT_EQ(a, zed);  // already while the dialog shows
    HWND list = GetDlgItem(dialog, IDC_PICK_OBJECTS);
    char chosen[64] = "";
    SendMessageA(list, LB_GETTEXT, SendMessageA(list, LB_GETCURSEL, 0, 0), (LPARAM)chosen);
    EXPECT_STREQ(chosen, "Zed");
    // Another source in the combo: both lists anew, the target kept.
    HWND combo = GetDlgItem(dialog, IDC_PICK_SOURCES);
    // Starting at -1 searches the combo from the top for an entry that matches the whole string.
    // Selecting it sends no CBN_SELCHANGE, so that follows by hand.
    int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Lamp");
    SendMessageA(combo, CB_SETCURSEL, at, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PICK_SOURCES, CBN_SELCHANGE), (LPARAM)combo);
    // Slot B follows the source chosen in the combo. The new source Lamp leaves the object list
    // and the former source Cam returns to it, while the selection stays on Zed.
    EXPECT_EQ(b, lamp);
    EXPECT_EQ(ComboShown(dialog), "Lamp");
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"Apple", "Cam", "Zed"}));
    SendMessageA(list, LB_GETTEXT, SendMessageA(list, LB_GETCURSEL, 0, 0), (LPARAM)chosen);
    EXPECT_STREQ(chosen, "Zed");
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(EditRunPropertiesDialog(&a, &b, 0), 1);
  EXPECT_EQ(a, zed);
}

// Apple is a plain cube and does not become the source, so the picker looks for an object with the
// exact name "Camera". The cube "camera" differs only in case and stays in the list as a possible
// target.
TEST_F(PickerTest, APlainObjectInBothSlotsTakesCameraAsSourceCaseSensitively) {
  SceneObject* apple = Add(kObjCube, "Apple");
  SceneObject* camera = Add(kObjCamera, "Camera");
  Add(kObjCube, "camera");  // not "Camera"
  SceneObject* slot = apple;
  Probe() = [&](HWND dialog) {
    EXPECT_EQ(ComboShown(dialog), "Camera");
    EXPECT_EQ(ListEntries(dialog), (std::vector<std::string>{"Apple", "camera"}));
    EXPECT_EQ(slot, camera);  // slot B (the same slot) took the source
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(EditRunPropertiesDialog(&slot, &slot, 0), 0);
}

// A camera with nothing else in the scene: no target to default to, so
// slot A holds none, the list is empty and the picker answers 0.
TEST_F(PickerTest, ASourceWithoutAnyOtherObjectLeavesSlotANone) {
  SceneObject* cam = Add(kObjCamera, "Cam");
  SceneObject* a = cam;
  SceneObject* b = nullptr;
  // No probe is set because none is needed: the picker answers without waiting for any input.
  EXPECT_EQ(EditRunPropertiesDialog(&a, &b, 0), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_PICK_NO_OBJECTS)});
}

TEST_F(PickerTest, FindByNameTakesTheFirstInNameOrderAndKeepsTheSlotOnAMiss) {
  SceneObject* first = Add(kObjCube, "Twin");
  SceneObject* slot = nullptr;
  Probe() = [&](HWND dialog) {
    // Starts out holding an object, so a miss that cleared the slot would show. It is set to null
    // before the second search, so that a hit has to write it.
    SceneObject* found = first;
    // The names are Pascal strings, with the length 4 in the first byte and the characters after
    // it.
    ObjPickFindByName((ConstStr255Param) "\x04" "twin", &found);
    EXPECT_EQ(found, first);  // no match: kept
    found = nullptr;
    ObjPickFindByName((ConstStr255Param) "\x04" "Twin", &found);
    EXPECT_EQ(found, first);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  };
  EditRunPropertiesDialog(&slot, &slot, 0);
}

}  // namespace
