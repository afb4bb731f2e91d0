// Settings, plate and resource lists, plate names and lookups.
#include <cstring>

#include "printman/colsep.h"
#include "printman/pmini.h"
#include "printman/reslist.h"
#include "raster/rbhooks.h"
#include "tests/printman/pmfix.h"
#include "platform/kernel/fileapi.h"

namespace {

using ListTest = PrintTest;

// The ink number and the tint are shorts stored at offsets 0 and 2 of the colour, the places the
// plate checks below read back.
ColourRecord Spot(int ink, int tint) {
  ColourRecord r{};
  r.model = CLR_MODEL_SPOT;
  r.paletteType = PAL_TYPE_SPOT;
  ClrSetShort(&r, 0, ink);
  ClrSetShort(&r, 2, tint);
  return r;
}

ColourRecord Registration() {
  ColourRecord r{};
  r.model = CLR_MODEL_REGISTRATION;
  r.c[0] = r.c[1] = r.c[2] = r.c[3] = 100;
  return r;
}

// Gives the list behind a handle. Tests lock after adding entries, because a pointer taken earlier
// may not survive the list growing.
PlateList* Lock(HmHandle h) { return static_cast<PlateList*>(HmLock(h, 0)); }

TEST_F(ListTest, SettingsWithoutTheFileReadTheirDefaults) {
  // Removing the file first makes sure that each getter answers with its built-in default.
  std::remove(PrnIni().c_str());
  EXPECT_EQ(PmGetPrintableMargin(), 25400);
  EXPECT_EQ(PmGetPathPointLimit(), 1500);
  EXPECT_EQ(PmGetType3FontLimit(), 8);
  EXPECT_EQ(PmGetType3SizeLimit(), 75);
  EXPECT_EQ(PmGetBlackOverprintLimit(), 95);
}

TEST_F(ListTest, SettingsAreWrittenSignedAndReadBack) {
  PmSetIniInt(12509, -300);
  char text[32];
  GetPrivateProfileStringA("PrintManager", "PrintableMargin", "", text, sizeof text, PrnIni().c_str());
  EXPECT_STREQ(text, "-300");
  // A negative margin is a stored value like any other and does not bring back the default of
  // 25400.
  EXPECT_EQ(PmGetPrintableMargin(), -300);
}

// The picture output asks the print manager's file through the raster
// engine's hooks once they are connected.
TEST_F(ListTest, TheRasterEngineReadsTheSettingsOnceConnected) {
  // The hooks are state shared with other tests, so they are kept here and put back at the end.
  const RasterOutputHooks saved = RasterGetOutputHooks();
  RasterOutputHooks none = saved;
  none.pmGetIniInt = nullptr;
  none.pmGetIniIntDef = nullptr;
  RasterSetOutputHooks(&none);
  PmSetIniInt(12516, 1);
  PmSetIniInt(12512, 900);
  // Without a hook the plain read gives 0 and the other gives the caller's default, even though
  // both keys are already in the file.
  EXPECT_EQ(RasterHookPmGetIniInt(0), 0);
  EXPECT_EQ(RasterHookPmGetIniIntDef(12512, 5), 5);
  PmConnectRaster();
  EXPECT_EQ(RasterHookPmGetIniInt(0), 1);
  EXPECT_EQ(RasterHookPmGetIniIntDef(12512, 5), 900);
  // This key was not written, so the caller's default also comes through once the hooks are
  // connected.
  EXPECT_EQ(RasterHookPmGetIniIntDef(12513, 75), 75);
  RasterSetOutputHooks(&saved);
}

TEST_F(ListTest, IniGetIntTellsAStoredZeroFromAMissingKey) {
  int value = 7;
  // The result says whether the key exists and the value comes back separately. A missing key
  // leaves the caller's 7 untouched.
  EXPECT_EQ(PmIniGetInt(PrnIni().c_str(), "Styles", 12511, &value), 0);
  EXPECT_EQ(value, 7);
  PmIniPutInt(PrnIni().c_str(), "Styles", 12511, 0);
  EXPECT_EQ(PmIniGetInt(PrnIni().c_str(), "Styles", 12511, &value), 1);
  EXPECT_EQ(value, 0);
  char buffer[64];
  EXPECT_EQ(PmIniHasKey(PrnIni().c_str(), "Styles", 12512, buffer, sizeof buffer), 0);
  EXPECT_EQ(PmIniHasKey(PrnIni().c_str(), "Styles", 12511, buffer, sizeof buffer), 1);
}

TEST_F(ListTest, TheSameSpotInkMakesOnePlate) {
  HmHandle h = ResListCreatePlates();
  ASSERT_TRUE(h);
  ColourRecord a = Spot(300, 40), b = Spot(300, 90);
  EXPECT_EQ(ResListAddColourPlate(h, &a, nullptr, nullptr), 1);
  // The ink number alone decides the match: tint 90 finds the plate made for tint 40, and 0 means
  // nothing was added.
  EXPECT_EQ(ResListAddColourPlate(h, &b, nullptr, nullptr), 0);
  PlateList* list = Lock(h);
  // Four process plates are there from the start, so the ink is at index 4. Its plate stands for
  // the full ink, with tint 100 instead of the 40 that came first.
  ASSERT_EQ(list->count, 5);
  EXPECT_EQ(ClrGetShort(&list->plates[4].colour, 2), 100);
  EXPECT_EQ(list->plates[4].flags & 0xF, PLATE_PRINT | PLATE_SELECTED);
  EXPECT_EQ(list->plates[4].angle, 45);
  HmFree(h);
}

// The call still answers 1, but the list keeps its four plates and all their flags stay clear.
TEST_F(ListTest, RegistrationNeverMakesOrMarksAPlate) {
  HmHandle h = ResListCreatePlates();
  ColourRecord r = Registration();
  int all = 9;
  EXPECT_EQ(ResListAddColourPlate(h, &r, nullptr, &all), 1);
  EXPECT_EQ(all, 0);
  PlateList* list = Lock(h);
  EXPECT_EQ(list->count, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->plates[i].flags, 0u);
  HmFree(h);
}

TEST_F(ListTest, AProcessColourMarksTheComponentsItUses) {
  HmHandle h = ResListCreatePlates();
  ColourRecord c = Cmyk(0, 30, 70, 0);
  // The 9 is neither answer the call gives, so a result that was not written would show.
  int all = 9;
  EXPECT_EQ(ResListAddColourPlate(h, &c, nullptr, &all), 1);
  EXPECT_EQ(all, 0);
  PlateList* list = Lock(h);
  EXPECT_EQ(list->plates[0].flags & PLATE_PRINT, 0u);
  EXPECT_EQ(list->plates[1].flags & PLATE_PRINT, PLATE_PRINT);
  EXPECT_EQ(list->plates[2].flags & PLATE_PRINT, PLATE_PRINT);
  EXPECT_EQ(list->plates[3].flags & PLATE_PRINT, 0u);
  // Brings in the two components the first colour lacked. The marks add up over calls, so only now
  // does the flag report that all four are used.
  ColourRecord rest = Cmyk(10, 0, 0, 10);
  EXPECT_EQ(ResListAddColourPlate(h, &rest, nullptr, &all), 1);
  EXPECT_EQ(all, 1);
  HmFree(h);
}

TEST_F(ListTest, SpotColoursOnProcessPlatesMarkTheSelectedProcessPlates) {
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  ASSERT_TRUE(PrintJobCreateEngine(job));
  job->layoutOptions = PJ_LAY_SPOTTOPROCESS;
  job->pageListCount = 1;
  job->pageEntries = static_cast<PageEntry*>(std::calloc(1, sizeof(PageEntry)));
  job->pageEntries[0].pagePlates = ResListCreatePlates();
  ColourRecord ink = Spot(12, 100);
  ResListAddColourPlate(job->pageEntries[0].pagePlates, &ink, nullptr, nullptr);
  // The same ink is on the page's list and on the job's, where it becomes plate 4.
  ResListAddColourPlate(job->engine->plateList, &ink, nullptr, nullptr);
  PlateList* plates = Lock(job->engine->plateList);
  // Plates 0 and 3 are selected and 1 and 2 are not. Only the selected ones may be marked to stand
  // in for the spot ink, and the ink's own plate must not print.
  plates->plates[0].flags = PLATE_SELECTED;
  plates->plates[3].flags = PLATE_SELECTED;
  EXPECT_EQ(PmMarkSheetPlates(job), 2);
  EXPECT_EQ(plates->plates[0].flags & PLATE_PRINT, PLATE_PRINT);
  EXPECT_EQ(plates->plates[1].flags & PLATE_PRINT, 0u);
  EXPECT_EQ(plates->plates[3].flags & PLATE_PRINT, PLATE_PRINT);
  EXPECT_EQ(plates->plates[4].flags & PLATE_PRINT, 0u);
  EXPECT_EQ(job->platesToPrint, 2);
  PrintJobDestroy(job);
}

TEST_F(ListTest, ScreenFrequencyComesFromTheNearestResolution) {
  // With no section in the file the answer is 60.
  EXPECT_EQ(PmGetScreenFrequency(720), 60);
  WritePrivateProfileStringA("PSScreenFreqDefaults", "300", "53", PrnIni().c_str());
  WritePrivateProfileStringA("PSScreenFreqDefaults", "600", "85", PrnIni().c_str());
  WritePrivateProfileStringA("PSScreenFreqDefaults", "1200", "133", PrnIni().c_str());
  // 720 is 120 away from 600, 420 from 300 and 480 from 1200, so the entry for 600 is used.
  EXPECT_EQ(PmGetScreenFrequency(720), 85);
  EXPECT_EQ(PmGetScreenFrequency(2400), 133);
  EXPECT_EQ(PmGetScreenFrequency(450), 53);  // a tie: the first key
  WritePrivateProfileStringA("PSScreenFreqDefaults", "1200", "fine", PrnIni().c_str());
  // 1200 is still the nearest key, but its text is no number. The answer is then the default 60
  // and not the 85 of the next nearest key.
  EXPECT_EQ(PmGetScreenFrequency(1100), 60);
}

TEST_F(ListTest, NameListGrowsByFiveAndKeepsOneOfEachName) {
  HmHandle h = ResListCreateNames();
  ASSERT_TRUE(h);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ResListAddString(h, ("n" + std::to_string(i)).c_str()), 1);
  NameList* list = static_cast<NameList*>(HmLock(h, 0));
  // Used and free slots together are the capacity, still 5 when the list is exactly full.
  EXPECT_EQ(list->count + list->free, 5);
  EXPECT_EQ(ResListAddString(h, "n2"), 0);
  // A name already in a full list must not make it grow.
  EXPECT_EQ(list->count + list->free, 5);
  EXPECT_EQ(ResListAddString(h, "n5"), 1);
  // Locked again because the sixth name made the list grow, which may have moved it.
  list = static_cast<NameList*>(HmLock(h, 0));
  EXPECT_EQ(list->count, 6);
  EXPECT_EQ(list->count + list->free, 10);
  EXPECT_STREQ(list->slots[0], "n0");
  ResListFreeNames(h);
}

TEST_F(ListTest, NamesAreCutToTheirSlot) {
  HmHandle h = ResListCreateNames();
  // A slot holds 259 characters and the terminator, so the first name just fits and the second
  // loses its end.
  std::string exact(259, 'a'), longer(400, 'b');
  EXPECT_EQ(ResListAddString(h, exact.c_str()), 1);
  EXPECT_EQ(ResListAddString(h, longer.c_str()), 1);
  NameList* list = static_cast<NameList*>(HmLock(h, 0));
  EXPECT_EQ(std::string(list->slots[0]), exact);
  EXPECT_EQ(std::string(list->slots[1]), std::string(259, 'b'));
  // The long name is found again although only its first 259 characters were stored, so the
  // comparison has to allow for the cut.
  EXPECT_EQ(ResListAddString(h, longer.c_str()), 0);
  ResListFreeNames(h);
}

TEST_F(ListTest, AFontEntryHoldsAtMost256Codes) {
  HmHandle h = ResListCreateFonts();
  FontKey font{3, 1000, 0};
  for (int code = 0; code < 256; ++code) ASSERT_EQ(ResListAddFontChar(h, &font, code, 0, 0, nullptr), 1) << code;
  // This would be the 257th code, so it is refused with 0.
  EXPECT_EQ(ResListAddFontChar(h, &font, 300, 0, 0, nullptr), 0);
  // A full entry still accepts a code it already has. The count stays at 256, while the flags
  // passed along are still taken in.
  EXPECT_EQ(ResListAddFontChar(h, &font, 65, 1, 0, nullptr), 1);  // a known code
  FontList* list = static_cast<FontList*>(HmLock(h, 0));
  ASSERT_EQ(list->count, 1);
  EXPECT_EQ(list->entries[0].codeCount, 256);
  EXPECT_EQ(list->entries[0].type3Allowed, 1);
  EXPECT_EQ(list->entries[0].state & 0x500u, 0x500u);
  HmFree(h);
}

TEST_F(ListTest, FontsStaySortedAndTheListGrows) {
  HmHandle h = ResListCreateFonts();
  for (int i = 0; i < 60; ++i) {
    // 37 and 60 share no factor, so the face numbers run through 0 to 59 once each in mixed order:
    // 0, 37, 14, 51 and so on.
    FontKey font{(i * 37) % 60, 500, 0};
    ASSERT_EQ(ResListAddFontChar(h, &font, 65, 0, 1, "Face"), 1);
  }
  FontList* list = static_cast<FontList*>(HmLock(h, 0));
  ASSERT_EQ(list->count, 60);
  EXPECT_EQ(list->capacity, 75);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(list->entries[i].faceIndex, i);
  EXPECT_STREQ(list->entries[0].names[0], "Face");
  HmFree(h);
}

TEST_F(ListTest, PlateNames) {
  struct Case {
    ColourRecord colour;
    const char* name;
  } cases[] = {{Cmyk(100, 0, 0, 0), "Cyan"}, {Cmyk(0, 100, 100, 0), "Magenta"}, {Cmyk(0, 0, 0, 100), "Black"},
               {Cmyk(50, 0, 0, 0), ""}};
  for (const Case& c : cases) {
    char name[64] = "";
    ColSepPlateName(&c.colour, name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
  char name[64] = "";
  ColourRecord c = Cmyk(0, 0, 100, 0);
  ColSepPlateDisplayName(&c, name, sizeof name);
  EXPECT_STREQ(name, RtLoadString(12442));
}

TEST_F(ListTest, NthPrintingPlateCountsOnlyPrintingPlates) {
  HmHandle h = ResListCreatePlates();
  PlateList* list = Lock(h);
  list->plates[0].flags = PLATE_PRINT;
  list->plates[1].flags = 0;
  list->plates[2].flags = PLATE_PRINT;
  ColourRecord out;
  // The index counts from 0 over printing plates only. Index 1 skips the clear plate 1 and lands
  // on plate 2, whose yellow is 100.
  EXPECT_EQ(PlateListNthPrinting(1, list, &out), 1);
  EXPECT_EQ(out.c[2], 100);
  EXPECT_EQ(PlateListNthPrinting(2, list, &out), 0);
  // After a miss the output is still written, as a CMYK colour with no ink, so the caller does not
  // see the earlier result.
  EXPECT_EQ(out.model, CLR_MODEL_CMYK);
  EXPECT_EQ(out.c[0] + out.c[1] + out.c[2] + out.c[3], 0);
  HmFree(h);
}

TEST_F(ListTest, SortPutsProcessPlatesFirstThenInksByNumber) {
  HmHandle h = ResListCreatePlates();
  // Makes room for more plates, but only the four in use are filled in and sorted.
  PlateList* list = ResListGrowPlates(h, 10);
  list->plates[0].colour = Cmyk(0, 0, 0, 100);
  list->plates[1].colour = Spot(300, 100);
  list->plates[2].colour = Cmyk(100, 0, 0, 0);
  list->plates[3].colour = Spot(12, 100);
  PlateListSort(list);
  EXPECT_EQ(list->plates[0].colour.c[0], 100);
  EXPECT_EQ(list->plates[1].colour.c[3], 100);
  // Inks are ordered by number, so 12 comes before 300, after the process plates.
  EXPECT_EQ(ClrGetShort(&list->plates[2].colour, 0), 12);
  EXPECT_EQ(ClrGetShort(&list->plates[3].colour, 0), 300);
  HmFree(h);
}

TEST_F(ListTest, MovingAPlateShiftsTheOthers) {
  HmHandle h = ResListCreatePlates();
  PlateList* list = Lock(h);
  ResListMovePlate(list, 0, 3);
  // Taking plate 0 out moves the rest down by one, so magenta is now first and cyan sits at index
  // 3. The move back restores the old order.
  EXPECT_EQ(list->plates[0].colour.c[1], 100);
  EXPECT_EQ(list->plates[3].colour.c[0], 100);
  ResListMovePlate(list, 3, 0);
  EXPECT_EQ(list->plates[0].colour.c[0], 100);
  HmFree(h);
}

}  // namespace
