// The colour dialog's start, model groups, result and the colour UI's entry
// into it: OK and Cancel with the context snapshot, the notices, the model
// lists with and without the reference-space profile, names at OK, the
// help contexts and a message without instance data.
#include <gtest/gtest.h>

#include "color/clrcms.h"
#include "color/palfile.h"
#include "color/ui/clrdlg.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/dialog.h"
#include "platform/user/wincalls.h"
#include "suite/controls/slider.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

// Runs the colour dialog through Edit(), which takes a colour and a list of steps to carry out
// while the dialog is open. The steps click, type and copy what they see into locals, and the
// assertions follow once the dialog has closed. Each list ends with IDOK or IDCANCEL, since the
// dialog does not return before it is closed. Afterwards the tests look at the result, the colour,
// the shared context and the notices the owner received. A few tests call the entry points
// directly, where no dialog should open or none is needed.
class ColourDialogTest : public DialogTest {};

// Equality is left to ClrEqual and is not a byte comparison, so whatever that function leaves out
// of account does not matter here.
bool Same(const ColourRecord& a, const ColourRecord& b) { return ClrEqual(&a, &b) != 0; }

TEST_F(ColourDialogTest, AnRgbColourOpensTheRgbModelWithItsFieldsAndDefaults) {
  ColourRecord colour = RgbRec(10, 20, 30);
  // The value -1 marks what was never filled in; none of the expected values is negative, so a
  // step that did not run cannot pass.
  struct Seen {
    int model = -1, f1 = -1, f2 = -1, f3 = -1, grid = -1, mix = -1, tint = -1, slider = -1;
    double min1 = -1, max1 = -1, max4 = -1, max28 = -1;
    int group = 0;
  } seen;
  int result = Edit(&colour, {[&] {
                               HWND d = Dialog();
                               seen.model = Ui()->dialogModel;
                               // Fields 20, 22 and 24 show the first three components of the
                               // current model, here red, green and blue.
                               seen.f1 = Field(20), seen.f2 = Field(22), seen.f3 = Field(24);
                               seen.grid = int(SendDlgItemMessageA(d, 76, CCM_GETGRIDSIZE, 0, 0));
                               seen.mix = int(SendDlgItemMessageA(d, 76, CCM_GETMIXMODEL, 0, 0));
                               seen.tint = Field(28);
                               seen.slider = SliderGetValue(d, 31);
                               seen.min1 = NbxGetMin(d, 20, UNIT_INTEGER);
                               seen.max1 = NbxGetMax(d, 20, UNIT_INTEGER);
                               seen.max4 = NbxGetMax(d, 26, UNIT_INTEGER);
                               seen.max28 = NbxGetMax(d, 28, UNIT_INTEGER);
                               seen.group = IsDlgButtonChecked(d, 53);
                             },
                             [] { Command(IDOK); }});
  EXPECT_EQ(result, 1);
  // The dialog numbers its models itself: in these tests 1 is RGB, 2 HSB, 8 CMY, 10 the palette of
  // type 7 and 11 the spot inks.
  EXPECT_EQ(seen.model, 1);
  EXPECT_EQ(seen.f1, 10);
  EXPECT_EQ(seen.f2, 20);
  EXPECT_EQ(seen.f3, 30);
  EXPECT_EQ(seen.grid, 6);
  EXPECT_EQ(seen.mix, 5);
  // Field 28 and slider 31 show the same percentage, so they have to start out equal.
  EXPECT_EQ(seen.tint, 100);
  EXPECT_EQ(seen.slider, 100);
  EXPECT_EQ(seen.min1, 0);
  EXPECT_EQ(seen.max1, 255);
  EXPECT_EQ(seen.max28, 100);
  EXPECT_EQ(seen.group, BST_CHECKED);
  // With no edit made, the trip into the fields and back must not alter the colour.
  EXPECT_TRUE(Same(colour, RgbRec(10, 20, 30)));
}

TEST_F(ColourDialogTest, OkAnnouncesTheDialogAndSendsTheRepaintNoticeOnly) {
  ColourRecord colour = RgbRec(1, 2, 3);
  HWND dialog = nullptr;
  ASSERT_EQ(Edit(&colour, {[&] {
                             // The handle is noted while the window exists; later it only serves
                             // as a number to compare with the notice.
                             dialog = Dialog();
                             Type(20, 200);
                           },
                           [] { Command(IDOK); }}),
            1);
  // Field 20 is red, yet the value lands in c[2], because an RGB record keeps its components in
  // the order blue, green, red.
  EXPECT_EQ(colour.c[2], 200);
  std::vector<Note> context = Notes(kClrDlgContextMessage);
  // At least two are needed, one on opening with the dialog's handle and one on closing with a
  // zero lParam; others may come between them.
  ASSERT_GE(context.size(), 2u);
  EXPECT_EQ(context.front().wParam, WPARAM(dialog));
  EXPECT_EQ(context.front().lParam, LPARAM(kClrDlgDefaultContext));
  EXPECT_EQ(context.back().lParam, 0);
  EXPECT_EQ(Notes(0x4805).size(), 1u);
  EXPECT_EQ(Notes(0x4805)[0].wParam, 1026u);
  // Waiting messages are handled first, so that the absence of 0x4803 means it was not merely
  // still in the queue.
  Pump();
  EXPECT_TRUE(Notes(0x4803).empty());
}

TEST_F(ColourDialogTest, CancelRestoresTheCustomPaletteButKeepsThePaletteWindowOption) {
  FillCustom(3);
  PaletteContext* c = Ui();
  // The name is copied because a step below writes over the context's buffer in place.
  char file[kPalFileNameBytes];
  lstrcpynA(file, c->custom.fileName, sizeof file);
  c->paletteWindowOption = 0;
  void* const displayBefore = c->displayRecord;
  ColourRecord colour = RgbRec(9, 9, 9);
  int result = Edit(&colour, {[&] {
                                // The step changes four things: an extra entry, the file name, the
                                // window option and the typed red. Cancel must undo all of them
                                // except the option.
                                ColourRecord extra = RgbRec(1, 1, 1);
                                PalAppendEntry(c, &extra, "extra");
                                lstrcpynA(c->custom.fileName, "/elsewhere/other.cpl", kPalFileNameBytes);
                                c->paletteWindowOption = 1;
                                Type(20, 99);
                              },
                              [] { Command(IDCANCEL); }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(c->custom.count, 3);
  EXPECT_STREQ(c->custom.fileName, file);
  // Appending touches the palette, so the modified mark has to be put back along with the entries.
  EXPECT_EQ(c->custom.modified, 0);
  EXPECT_EQ(c->paletteWindowOption, 1);
  EXPECT_TRUE(Same(colour, RgbRec(9, 9, 9)));
  // The drawing fields are the context's from before the dialog too: the
  // swatch bitmaps and the dialog's picture were dropped before it opened.
  EXPECT_EQ(c->uiRgbSwatch, nullptr);
  EXPECT_EQ(c->uiCmykSwatch, nullptr);
  EXPECT_EQ(c->uiDialogPicture, nullptr);
  EXPECT_EQ(c->displayRecord, displayBefore);
  Pump();
  // Unlike the plain OK above, this Cancel sends 0x4803 as well as the single 0x4805.
  EXPECT_FALSE(Notes(0x4803).empty());
  EXPECT_EQ(Notes(0x4805).size(), 1u);
  EXPECT_STREQ(ClrUiLastColourName(), "");
  // The restored entries are the palette's own again.
  ColourRecord first{};
  // Reading an entry through the palette functions shows that the restored block is usable, which
  // the count alone would not. FillCustom gave entry 2 the colour 2, 0, 7.
  ASSERT_TRUE(PalGetEntry(c, PAL_TYPE_CUSTOM, 2, &first, nullptr, 0));
  EXPECT_TRUE(Same(first, RgbRec(2, 0, 7)));
}

TEST_F(ColourDialogTest, OkRecordsAnotherCustomFileThatWasLoaded) {
  PaletteContext* c = Ui();
  ColourRecord colour = RgbRec(4, 5, 6);
  std::string other = dir().file("other.cpl");
  ASSERT_EQ(Edit(&colour, {[&] {
                             // A different file name together with a load result of 1 is what
                             // makes OK record the file and send 0x4803.
                             lstrcpynA(c->custom.fileName, other.c_str(), kPalFileNameBytes);
                             c->custom.loadResult = 1;
                           },
                           [] { Command(IDOK); }}),
            1);
  Pump();
  EXPECT_EQ(Notes(0x4803).size(), 1u);
  char recorded[MAX_PATH] = "";
  CfgGetUserPalette(recorded, sizeof recorded, c->configFile);
  // Only the file's own name is looked for, so the path may be recorded in another form.
  EXPECT_NE(std::string(recorded).find("other.cpl"), std::string::npos) << recorded;
}

TEST_F(ColourDialogTest, ASnapshotThatCannotBeMadeOpensNoDialog) {
  PaletteContext* c = Ui();
  // The real handle is kept aside, because the context still needs it once the bad one has done
  // its work.
  HmHandle saved = c->shared.entries;
  c->shared.entries = 0xFFFF7FFFu;  // no such block
  ColourRecord colour = RgbRec(1, 2, 3);
  bool opened = false;
  // The call goes straight to the entry point, since there should be no dialog for steps to run
  // in.
  int result = ClrUiEditColour(c, owner_, nullptr, &colour, nullptr, 0);
  // An opening dialog announces itself with this message, so an empty list means it never got that
  // far.
  opened = !Notes(kClrDlgContextMessage).empty();
  c->shared.entries = saved;
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(opened);
}

TEST_F(ColourDialogTest, TheModelListsFollowTheReferenceSpaceProfile) {
  ColourRecord colour = RgbRec(1, 2, 3);
  std::string profile = ClrCmsFolderPath(RtLoadString(14859));
  // The profile is moved aside, not deleted, so the second half can bring it back and see the list
  // grow.
  ASSERT_TRUE(MoveFileExA(profile.c_str(), (profile + ".away").c_str(), MOVEFILE_REPLACE_EXISTING));
  std::vector<std::string> without;
  Edit(&colour, {[&] {
                   for (int i = 0; i < ComboCount(); ++i) without.push_back(Combo(i));
                 },
                 [] { Command(IDCANCEL); }});
  // Nine models are listed without the profile and ten with it; text 14364 is the one that drops
  // out. The assertion also guards the indexing below.
  ASSERT_EQ(without.size(), 9u);
  EXPECT_EQ(without[0], RtLoadString(14348));
  EXPECT_EQ(without[3], RtLoadString(14355));
  EXPECT_EQ(std::find(without.begin(), without.end(), RtLoadString(14364)), without.end());

  ASSERT_TRUE(MoveFileExA((profile + ".away").c_str(), profile.c_str(), MOVEFILE_REPLACE_EXISTING));
  std::vector<std::string> with, palettes;
  Edit(&colour, {[&] {
                   for (int i = 0; i < ComboCount(); ++i) with.push_back(Combo(i));
                   // CheckRadioButton moves the mark but sends no notification, so the click is
                   // sent by hand to make the dialog refill the combo.
                   CheckRadioButton(Dialog(), 53, 55, 54);
                   Command(54, BN_CLICKED);
                   for (int i = 0; i < ComboCount(); ++i) palettes.push_back(Combo(i));
                 },
                 [] { Command(IDCANCEL); }});
  std::vector<std::string> expected;
  for (int text : {14348, 14353, 14354, 14355, 14356, 14366, 14364, 14365, 14357, 14370}) expected.push_back(RtLoadString(text));
  // Comparing whole vectors checks the order too, which matters because models are chosen by
  // position, as index 4 is for HSB.
  EXPECT_EQ(with, expected);
  std::vector<std::string> expectedPalettes;
  for (int text : {14358, 14362, 14359, 14360, 14361, 14371, 14372, 14373}) expectedPalettes.push_back(RtLoadString(text));
  EXPECT_EQ(palettes, expectedPalettes);
}

TEST_F(ColourDialogTest, AProfileColourWithoutTheProfileArrivesAsRgb) {
  ASSERT_TRUE(DeleteFileA(ClrCmsFolderPath(RtLoadString(14859))));
  ColourRecord colour = Rec(CLR_MODEL_PROFILE, 40, 50, 60, 0);
  int model = -1, red = -1;
  Edit(&colour, {[&] {
                   model = Ui()->dialogModel;
                   red = Field(20);
                 },
                 [] { Command(IDOK); }});
  EXPECT_EQ(model, 1);
  // The components 40, 50, 60 keep their places and are read as blue, green, red, so the red field
  // shows the third one.
  EXPECT_EQ(red, 60);
  EXPECT_EQ(colour.model, CLR_MODEL_RGB);
  // The conversion is lasting: OK hands back a custom RGB colour, with both the model and the
  // palette type rewritten.
  EXPECT_EQ(colour.paletteType, PAL_TYPE_CUSTOM);
}

TEST_F(ColourDialogTest, TheModelsGroupAfterAPaletteStartFallsBackToCmy) {
  ColourRecord colour = RgbRec(1, 2, 3);
  // The palette type decides the starting model, so the dialog opens on a palette although the
  // components are plain RGB.
  colour.paletteType = 7;
  int start = -1, after = -1, selected = -1;
  Edit(&colour, {[&] {
                   start = Ui()->dialogModel;
                   CheckRadioButton(Dialog(), 53, 55, 53);
                   Command(53, BN_CLICKED);
                   after = Ui()->dialogModel;
                   selected = int(SendDlgItemMessageA(Dialog(), CDG_COMBO, CB_GETCURSEL, 0, 0));
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(start, 10);
  EXPECT_EQ(after, 8);
  // The combo has to agree with the model: CMY, number 8, is the first entry of the model list.
  EXPECT_EQ(selected, 0);
}

TEST_F(ColourDialogTest, ChoosingAModelInTheComboSwitchesTheFields) {
  ColourRecord colour = RgbRec(255, 0, 0);
  int model = -1, hue = -1, saturation = -1;
  Edit(&colour, {[&] {
                   SendDlgItemMessageA(Dialog(), CDG_COMBO, CB_SETCURSEL, 4, 0);  // HSB
                   // CB_SETCURSEL does not raise CBN_SELCHANGE itself, so without this line the
                   // dialog would not learn of the choice.
                   Command(CDG_COMBO, CBN_SELCHANGE);
                   model = Ui()->dialogModel;
                   hue = Field(20);
                   saturation = Field(22);
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(model, 2);
  // Pure red has hue 0 and full saturation, so fields 20 and 22, which held 255 and 0 as red and
  // green, now read 0 and 100.
  EXPECT_EQ(hue, 0);
  EXPECT_EQ(saturation, 100);
}

TEST_F(ColourDialogTest, NamesAtOk) {
  FillCustom(2);
  struct Case {
    const char* typed;
    int added;
    const char* returned;
  } cases[] = {{"", 0, ""}, {"Sky", 1, "Sky"}};
  for (const Case& k : cases) {
    // The palette is refilled for each case, so the count afterwards is 2 for the empty name and 3
    // for "Sky", whatever the case before added.
    FillCustom(2);
    ColourRecord colour = RgbRec(100, 150, 200);
    Edit(&colour, {[&] { SetDlgItemTextA(Dialog(), CDG_NAME, k.typed); }, [] { Command(IDOK); }});
    EXPECT_EQ(Ui()->custom.count, 2 + k.added) << k.typed;
    EXPECT_STREQ(ClrUiLastColourName(), k.returned);
  }
  // A name equal to the colour's own palette name adds nothing.
  FillCustom(0);
  ColourRecord pastel{};
  char name[kPalNameBytes] = "";
  ASSERT_TRUE(PalGetEntry(Ui(), 7, 3, &pastel, name, sizeof name));
  // An empty name adds nothing in any case, so it would prove nothing here.
  ASSERT_TRUE(name[0]);
  // The type ties the colour to the palette its name came from; the name is recognised as the
  // colour's own only through it.
  pastel.paletteType = 7;
  Edit(&pastel, {[&] { SetDlgItemTextA(Dialog(), CDG_NAME, name); }, [] { Command(IDOK); }});
  EXPECT_EQ(Ui()->custom.count, 0);
}

TEST_F(ColourDialogTest, OkOnAChangedTextListAsksAndNoKeepsTheDialogOpen) {
  PaletteContext* c = Ui();
  std::string list = dir().file("list.cmk");
  lstrcpynA(c->custom.fileName, list.c_str(), kPalFileNameBytes);
  ColourRecord colour = RgbRec(1, 2, 3);
  bool open = false;
  std::string asked;
  UINT type = 0;
  Edit(&colour, {[&] {
                   c->custom.changed = 1;
                   // The answer is queued first, because the question comes up inside the Command
                   // call and is answered before that call returns.
                   HeadlessQueueMessageBoxAnswer(IDNO);
                   Command(IDOK);
                   // The window must exist and still have its instance data, so a dialog that has
                   // already let go of its state does not count as open.
                   open = IsWindow(Dialog()) && DlgDataGet(Dialog()) != nullptr;
                   asked = HeadlessMessageBoxes().back().text;
                   type = HeadlessMessageBoxes().back().type;
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_TRUE(open);
  EXPECT_NE(asked.find("list.cmk"), std::string::npos) << asked;
  EXPECT_NE(asked.find("CMYK"), std::string::npos) << asked;
  // The second button, No, is the default, so pressing Enter without reading does not confirm.
  EXPECT_EQ(type & MB_DEFMASK, UINT(MB_DEFBUTTON2));
}

TEST_F(ColourDialogTest, AColourAreaChangeWhileThePointerIsOverTheStripIsIgnored) {
  ColourRecord colour = RgbRec(1, 2, 3);
  ColourRecord kept{}, taken{};
  Edit(&colour, {[&] {
                   HWND area = GetDlgItem(Dialog(), CDG_AREA);
                   HWND strip = GetDlgItem(Dialog(), CDG_STRIP);
                   ColourRecord other = RgbRec(200, 100, 50);
                   RECT r;
                   GetWindowRect(strip, &r);
                   // Three pixels in from the corner puts the pointer clearly inside the strip.
                   HeadlessMouseMove(r.left + 3, r.top + 3);
                   ClrCtlSetColour(Dialog(), CDG_AREA, &other, FALSE, TRUE);
                   // The same notice for the same colour is sent twice, and only the pointer's
                   // position differs, so that alone decides whether the colour is taken.
                   SendMessageA(Dialog(), CCN_COLOURCHANGED, CDG_AREA, LPARAM(area));
                   kept = *State()->working;
                   GetWindowRect(Dialog(), &r);
                   // The dialog's bottom left corner lies away from the strip.
                   HeadlessMouseMove(r.left + 1, r.bottom - 1);
                   SendMessageA(Dialog(), CCN_COLOURCHANGED, CDG_AREA, LPARAM(area));
                   taken = *State()->working;
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_TRUE(Same(kept, RgbRec(1, 2, 3)));
  EXPECT_TRUE(Same(taken, RgbRec(200, 100, 50)));
}

TEST_F(ColourDialogTest, PickingTheSameSpotInkKeepsItsTint) {
  // The ink palette has to be built before entries of the spot type can be read from it.
  ASSERT_TRUE(PalBuildInkPalette(Ui()));
  ColourRecord ink{};
  char name[kPalNameBytes];
  ASSERT_TRUE(PalGetEntry(Ui(), PAL_TYPE_SPOT, 1, &ink, name, sizeof name));
  // Component 2 of a spot colour is its tint, and 40 is what the user is taken to have set.
  ClrSetShort(&ink, 2, 40);
  ink.paletteType = PAL_TYPE_SPOT;
  int model = -1, tint = -1;
  ColourRecord other{};
  ASSERT_TRUE(PalGetEntry(Ui(), PAL_TYPE_SPOT, 2, &other, nullptr, 0));
  int otherTint = -1;
  Edit(&ink, {[&] {
                model = Ui()->dialogModel;
                // Entry 1 is the ink already in use, so the notice that follows must leave the
                // tint at 40 and not bring in the palette's own.
                SendDlgItemMessageA(Dialog(), CDG_AREA, CCM_SELECTENTRY, 1, 0);
                SendMessageA(Dialog(), CCN_COLOURCHANGED, CDG_AREA, 0);
                tint = ClrGetShort(State()->working, 2);
                SendDlgItemMessageA(Dialog(), CDG_AREA, CCM_SELECTENTRY, 2, 0);
                SendMessageA(Dialog(), CCN_COLOURCHANGED, CDG_AREA, 0);
                otherTint = ClrGetShort(State()->working, 2);
              },
              [] { Command(IDCANCEL); }});
  EXPECT_EQ(model, 11);
  EXPECT_EQ(tint, 40);
  // A different ink does bring its own tint from the palette entry.
  EXPECT_EQ(otherTint, ClrGetShort(&other, 2));
}

TEST_F(ColourDialogTest, HelpContextsFollowTheModelAndTheSwatchUnderThePoint) {
  struct Case {
    int model;
    DWORD context;
  } cases[] = {{1, 0x38000417}, {21, 0x3800041D}, {9, 0x380003F3}, {18, 0x380003F3}, {0, 0x38000415}};
  // Models may share a help context, as 9 and 18 do, so the context does not identify the model.
  for (const Case& k : cases) EXPECT_EQ(ClrUiDialogModelHelp(k.model), k.context) << k.model;

  ColourRecord colour = RgbRec(1, 2, 3);
  std::vector<DWORD> area, overOld, overGamut, elsewhere;
  UINT command = 0;
  // The ids come as pairs of control number and help context, so the walk goes in steps of two and
  // the bound keeps it off an unpaired last value. A control that is not listed gives 0.
  auto pairFor = [](int id) {
    const auto& ids = UserHelpRequests().back().ids;
    for (size_t i = 0; i + 1 < ids.size(); i += 2)
      if (int(ids[i]) == id) return ids[i + 1];
    return DWORD(0);
  };
  Edit(&colour, {[&] {
                   HWND d = Dialog();
                   ColourDialogState* s = State();
                   // Earlier requests are dropped, so that the last one on record comes from the
                   // calls below.
                   UserClearHelpRequests();
                   ClrUiColourDialogHelp(d, s, "k.hlp", GetDlgItem(d, CDG_AREA), 0, TRUE);
                   command = UserHelpRequests().back().command;
                   area.push_back(pairFor(CDG_AREA));
                   // For this one control the point decides the topic, not the window: each call
                   // passes the same handle, and the answer is always looked up under
                   // CDG_HELPAREA.
                   HWND help = GetDlgItem(d, CDG_HELPAREA);
                   // The vector named elsewhere receives the answer for the CDG_NEW swatch.
                   for (auto [id, out] : {std::pair<int, std::vector<DWORD>*>{CDG_OLD, &overOld}, {CDG_NEW, &elsewhere}}) {
                     RECT r;
                     GetWindowRect(GetDlgItem(d, id), &r);
                     // GetWindowRect gives screen coordinates, so the point is passed in those,
                     // two pixels inside the swatch.
                     ClrUiColourDialogHelp(d, s, "k.hlp", help, MAKELPARAM(r.left + 2, r.top + 2), TRUE);
                     out->push_back(pairFor(CDG_HELPAREA));
                   }
                   // The gamut control is shown by hand, so the lookup does not depend on whether
                   // this colour would make it visible.
                   ShowWindow(GetDlgItem(d, CDG_GAMUT), SW_SHOW);
                   RECT r;
                   GetWindowRect(GetDlgItem(d, CDG_GAMUT), &r);
                   ClrUiColourDialogHelp(d, s, "k.hlp", help, MAKELPARAM(r.right - 2, r.bottom - 2), TRUE);
                   overGamut.push_back(pairFor(CDG_HELPAREA));
                 },
                 [] { Command(IDCANCEL); }});
  EXPECT_EQ(command, UINT(HELP_WM_HELP));
  // This is the context the table above gives for model 1, the RGB model the dialog opened with.
  EXPECT_EQ(area, std::vector<DWORD>{0x38000417});
  EXPECT_EQ(overOld, std::vector<DWORD>{0x380003FC});
  EXPECT_EQ(overGamut, std::vector<DWORD>{0x380003FF});
  EXPECT_EQ(elsewhere, std::vector<DWORD>{0x380003FD});
}

TEST_F(ColourDialogTest, TheDialogItselfAsksForItsHelpContext) {
  // For a child window the menu argument is its control number, so this button carries
  // kClrDlgHelpTable as its identity.
  HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD, 0, 0, 5, 5, owner_, HMENU(INT_PTR(kClrDlgHelpTable)),
                                nullptr, nullptr);
  UserClearHelpRequests();
  // The state is null, so this route has to work without a running dialog.
  ClrUiColourDialogHelp(owner_, nullptr, "k.hlp", button, 0, TRUE);
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  // The number goes out directly as a single context, not as a list of pairs under HELP_WM_HELP.
  EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(UserHelpRequests()[0].data, ULONG_PTR(kClrDlgHelpTable));
}

TEST_F(ColourDialogTest, AMessageWithoutInstanceDataReportsTheLockError) {
  HWND plain = CreateWindowExA(0, "ClrUiOwner", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  HeadlessClearMessageBoxes();
  // The procedure is called directly on a window that has no dialog data. It answers 1, message
  // handled, and reports the error instead of acting on IDOK.
  EXPECT_EQ(CDGDialogProc(plain, WM_COMMAND, IDOK, 0), 1);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const std::string& caption = HeadlessMessageBoxes()[0].caption;
  EXPECT_NE(caption.find("1001"), std::string::npos) << caption;
  EXPECT_NE(caption.find("CLRDLGS"), std::string::npos) << caption;
  DestroyWindow(plain);
}

TEST_F(ColourDialogTest, AScreenRecordStartsAndStopsTheProcedureLibrary) {
  static int starts, stops;
  // Statics keep their values when the test is repeated in one process, so they are reset here and
  // not only initialised.
  starts = stops = 0;
  ClrUiProcLibHooks hooks{};
  hooks.startup = [] { return ++starts, TRUE; };
  hooks.shutdown = [] { return ++stops, TRUE; };
  ClrUiSetProcLibHooks(&hooks);
  ColourRecord colour = RgbRec(1, 2, 3);
  ScreenSpec screen{};
  screen.frequency = 75;
  // The difference of starts and stops is 1 only while the library is started and not yet stopped.
  int during = -1;
  EXPECT_EQ(Edit(&colour, {[&] { during = starts - stops; }, [] { Command(IDOK); }}, &screen), 1);
  EXPECT_EQ(during, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  // OK without a change leaves the caller's screen record as it was.
  EXPECT_EQ(screen.frequency, 75);
  hooks.startup = [] { return FALSE; };
  ClrUiSetProcLibHooks(&hooks);
  // When the startup fails the answer is 0, as for Cancel. No steps are given, because no dialog
  // should run.
  EXPECT_EQ(ClrUiRunColourDialog(Ui(), owner_, &colour, &screen, nullptr, nullptr, nullptr, 0, 0), 0);
  ClrUiSetProcLibHooks(nullptr);
}

}  // namespace
}  // namespace clruitest

namespace clruitest {
namespace {

TEST_F(ColourDialogTest, APaletteColourThatThePaletteLacksIsKept) {
  ColourRecord colour = RgbRec(10, 200, 30);
  // Type 7 sends the dialog to that palette, although the colour is not one of its entries.
  colour.paletteType = 7;
  int model = -1, green = -1;
  EXPECT_EQ(Edit(&colour, {[&] {
                             model = Ui()->dialogModel;
                             green = Field(22);
                           },
                           [] { Command(IDOK); }}),
            1);
  EXPECT_EQ(model, 10);
  // The fields show the colour itself, not the values of some palette entry.
  EXPECT_EQ(green, 200);
  // OK must not swap the colour for an entry of the palette either.
  EXPECT_TRUE(Same(colour, RgbRec(10, 200, 30)));
}

}  // namespace
}  // namespace clruitest
