/*
 * Checks the font manager's face table, built from the installed DejaVu fonts, and how a font
 * request becomes a slot. The tests start from the fixture's fresh manager, with surface_ to
 * select on and sans_ as the index of DejaVu Sans. The table is read through enumeration, lookups
 * and FmGetFaceInfo. Tests that select a font look at the slot behind the handle and release it,
 * since a slot in use makes FmRefreshFaces fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmintern.h"
#include "fontman/fmslot.h"
#include "platform/kernel/profile.h"
#include "tests/fontman/fmfixture.h"

namespace {

class Faces : public FontManagerTest {};

// user is the caller's vector, and each record is copied into it by value. The TRUE lets the
// enumeration run to its end, which the size comparison with FmGetTextFaceCount relies on.
BOOL Collect(const FaceInfo* info, void* user) {
  static_cast<std::vector<FaceInfo>*>(user)->push_back(*info);
  return TRUE;
}

TEST_F(Faces, EnumerationListsEachFamilyByItsOwnNameWithItsStyles) {
  std::vector<FaceInfo> faces;
  ASSERT_TRUE(FmForEachFace(Collect, &faces, FALSE));
  ASSERT_FALSE(faces.empty());
  // DejaVu Sans comes first and so is the default face, regular style.
  EXPECT_STREQ(faces[0].faceName, "DejaVu Sans");
  int face = -1;
  FM_STYLE style = 0;
  FmGetDefaults(&face, &style);
  EXPECT_EQ(face, sans_);
  EXPECT_EQ(style, 0x40u);
  // Condensed and light cuts are families of their own (the family name of
  // the font's name table), each with exactly its own styles.
  struct Case {
    const char* name;
    // 0x30C0 is 0x40, 0x80, 0x1000 and 0x2000 together: regular, italic, bold and bold italic. The
    // comparison is exact, so an extra style fails as well as a missing one.
    DWORD mask;
  } cases[] = {{"DejaVu Sans", 0x30C0},       {"DejaVu Sans Condensed", 0x30C0}, {"DejaVu Serif", 0x30C0},
               {"DejaVu Serif Condensed", 0x30C0}, {"DejaVu Sans Mono", 0x30C0},  {"DejaVu Sans Light", 0x4}};
  for (const Case& c : cases) {
    int index = FmFindFaceExact(c.name);
    ASSERT_GE(index, 0) << c.name;
    FaceInfo info;
    ASSERT_TRUE(FmGetFaceInfo(index, &info));
    EXPECT_EQ(info.styleMask, c.mask) << c.name;
    EXPECT_EQ(info.kind, static_cast<DWORD>(FM_KIND_GDI)) << c.name;
    EXPECT_EQ(info.flags & (FM_FI_TEXT | FM_FI_CONFIRMED), static_cast<DWORD>(FM_FI_TEXT | FM_FI_CONFIRMED)) << c.name;
    FmFaceRecord rec;
    ASSERT_TRUE(FmFaceRecordAt(index, &rec));
    EXPECT_EQ(rec.state, static_cast<DWORD>(FM_STATE_CONFIRMED)) << c.name;
  }
  EXPECT_EQ(FmGetTextFaceCount(), static_cast<int>(faces.size()));
  EXPECT_EQ(FmFindFaceExact("dejavu sans"), -1);  // exact lookup keeps case
}

TEST_F(Faces, LookupByNameAndStyle) {
  // Unlike the exact lookup, this one accepts the name in another case; 0x1000 is one of the bits
  // in the face's mask 0x30C0.
  EXPECT_EQ(FmFindFaceStyle("dejavu sans", 0x1000), sans_);
  EXPECT_EQ(FmFindFaceStyle("DejaVu Sans", 0x20000), -1);  // not a lookup style
  EXPECT_EQ(FmFindFaceStyle("DejaVu Sans", 0x1040), -1);   // two bits
  EXPECT_EQ(FmFindFaceStyle("DejaVu Sans", 0x4000), -1);   // the face lacks it
}

TEST_F(Faces, StyleAdjustment) {
  struct Case {
    DWORD style, expected;
  } cases[] = {
      {0x1000, 0x1000},                  // present
      {0x41, 0x40},                      // reduced to 0x1, missing, regular taken
      {0x4000, 0x40},                    // missing: regular
      {0x1000 | FM_UNDERLINE, 0x1000 | FM_UNDERLINE},
  };
  for (const Case& c : cases) EXPECT_EQ(FmAdjustStyleToFace(sans_, c.style), c.expected) << std::hex << c.style;
}

TEST_F(Faces, FaceAddMergesRecordsOfTheSameName) {
  int before = FmGetFaceCount();
  int symbols = FmGetSymbolFaceCount();
  ASSERT_TRUE(FmFaceAdd("Test Symbols", "", 0x40, true, false, false, FM_KIND_GDI, FM_STATE_CONFIRMED));
  // Differs from the record above in case and in the fourth argument, yet must merge with it: the
  // face count and the symbol count rise by one only, and the face ends with both the symbol and
  // the text flag.
  ASSERT_TRUE(FmFaceAdd("test symbols", "", 0x40, false, false, false, FM_KIND_GDI, FM_STATE_CONFIRMED));
  EXPECT_EQ(FmGetFaceCount(), before + 1);
  EXPECT_EQ(FmGetSymbolFaceCount(), symbols + 1);
  int index = FmFindFaceExact("Test Symbols");
  FaceInfo info;
  ASSERT_TRUE(FmGetFaceInfo(index, &info));
  EXPECT_EQ(info.flags & (FM_FI_SYMBOL | FM_FI_TEXT), static_cast<DWORD>(FM_FI_SYMBOL | FM_FI_TEXT));
  // A Type 1 record of the same name takes over the kind and adds its styles.
  ASSERT_TRUE(FmFaceAdd("Test Symbols", "", 0x2000, false, false, false, FM_KIND_TYPE1, FM_STATE_CONFIRMED));
  ASSERT_TRUE(FmGetFaceInfo(index, &info));
  EXPECT_EQ(info.kind, static_cast<DWORD>(FM_KIND_TYPE1));
  EXPECT_EQ(info.styleMask, 0x2040u);
  // A GDI record cannot take a Type 1 face back, and its style is dropped too: the mask stays
  // 0x2040, not 0x2041.
  ASSERT_TRUE(FmFaceAdd("Test Symbols", "", 0x1, false, false, false, FM_KIND_GDI, FM_STATE_CONFIRMED));
  ASSERT_TRUE(FmGetFaceInfo(index, &info));
  EXPECT_EQ(info.kind, static_cast<DWORD>(FM_KIND_TYPE1));
  EXPECT_EQ(info.styleMask, 0x2040u);
}

TEST_F(Faces, WeightsGiveStyleBits) {
  struct Case {
    int weight;
    BOOL italic;
    // Each hundred of weight has two bits, upright then italic: 700 is the seventh class, so bit
    // 12, 0x1000, and 900 italic is bit 17, 0x20000. 450 falls to the class of 400, 1000 is held
    // at 900, and 50 gives 0x1 even for italic.
    DWORD bit;
  } cases[] = {{50, TRUE, 0x1}, {100, FALSE, 0x1}, {400, FALSE, 0x40}, {450, TRUE, 0x80},
               {700, FALSE, 0x1000}, {900, TRUE, 0x20000}, {1000, FALSE, 0x10000}};
  for (const Case& c : cases) EXPECT_EQ(FmStyleBitOfWeight(c.weight, c.italic), c.bit) << c.weight;
}

TEST_F(Faces, ParseFaceSpec) {
  FaceInfo info;
  BOOL notFound = TRUE;
  ASSERT_TRUE(FmParseFaceSpec("DejaVu Serif", &info, &notFound));
  EXPECT_FALSE(notFound);
  EXPECT_STREQ(info.faceName, "DejaVu Serif");
  // An unknown name is no failure: the call still succeeds, fills in the default face and reports
  // the miss through notFound.
  ASSERT_TRUE(FmParseFaceSpec("Nothing Like It", &info, &notFound));
  EXPECT_TRUE(notFound);
  int def;
  FmGetDefaults(&def, nullptr);
  EXPECT_EQ(info.faceIndex, def);
}

TEST_F(Faces, RequestsResolveToFacesAndStyles) {
  struct Case {
    const char* name;
    int weight;
    BYTE italic;
    BYTE family;
    const char* face;
    DWORD style;
    // True where the named face is missing and one that suits the family stands in, as Missing
    // Mono with FF_MODERN becoming DejaVu Sans Mono.
    bool keepsLogFont;
  } cases[] = {
      {"DejaVu Sans", 700, 0, FF_SWISS, "DejaVu Sans", 0x1000, false},
      {"DejaVu Sans", 650, 0, FF_SWISS, "DejaVu Sans", 0x40, false},    // not a weight class
      {"DejaVu Sans", 800, 1, FF_SWISS, "DejaVu Sans", 0x2000, false},  // best bold italic below
      {"DejaVu Sans Mono", 400, 1, FF_MODERN, "DejaVu Sans Mono", 0x80, false},
      {"Missing Mono", 700, 0, FF_MODERN, "DejaVu Sans Mono", 0x1000, true},
      {"Missing Roman", 400, 0, FF_ROMAN, "DejaVu Serif", 0x40, true},
  };
  for (const Case& c : cases) {
    LOGFONTA lf{};
    lf.lfHeight = -200;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    lf.lfPitchAndFamily = c.family;
    std::strcpy(lf.lfFaceName, c.name);
    FontHandle h = FmSelectFont(surface_, &lf, FALSE);
    ASSERT_NE(h, 0) << c.name;
    FontSlot* s = FmSlotOf(h);
    EXPECT_EQ(s->faceIndex, FmFindFaceExact(c.face)) << c.name;
    EXPECT_EQ(s->style & FM_STYLE_BITS, c.style) << c.name << " " << c.weight;
    EXPECT_EQ((s->flags & FM_SF_LOGFONT) != 0, c.keepsLogFont) << c.name;
    EXPECT_EQ(s->requestedHeight, 200);
    FmReleaseFont(h);
  }
  EXPECT_EQ(FmSelectFont(surface_, nullptr, FALSE), 0);
}

TEST_F(Faces, FontSubstitutesReplaceTheRequestedName) {
  ASSERT_TRUE(WriteProfileStringA("FontSubstitutes", "Helvetica Test", "DejaVu Serif"));
  LOGFONTA lf{};
  lf.lfHeight = 100;
  lf.lfWeight = 400;
  std::strcpy(lf.lfFaceName, "Helvetica Test");
  FontHandle h = FmSelectFont(surface_, &lf, FALSE);
  ASSERT_NE(h, 0);
  // The substitute is written back into the caller's LOGFONT, so the structure passed in must be
  // writable.
  EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(FmSlotOf(h)->faceIndex, FmFindFaceExact("DejaVu Serif"));
  FmReleaseFont(h);
}

TEST_F(Faces, GdiFontOfAFaceBelongsToTheCaller) {
  // The angle is in millionths of a degree and lfEscapement in tenths: 45000000 is 45 degrees, so
  // 450.
  HFONT font = FmCreateGdiFont(surface_, sans_, 0x1000, 300, 45000000);
  ASSERT_NE(font, nullptr);
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfHeight, -300);
  EXPECT_EQ(lf.lfEscapement, 450);
  EXPECT_NE(lf.lfWidth, 0);  // made with an explicit width
  // GDI does not delete a font still selected into a device context, so the stock font is put in
  // its place first.
  SelectObject(surface_->hdc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  EXPECT_TRUE(FmSlotsAllFree());
}

TEST_F(Faces, RefreshKeepsTheFacesConfirmed) {
  int count = FmGetFaceCount();
  EXPECT_TRUE(FmRefreshFaces());
  EXPECT_EQ(FmGetFaceCount(), count);
  FaceInfo info;
  ASSERT_TRUE(FmGetFaceInfo(sans_, &info));
  EXPECT_TRUE(info.flags & FM_FI_CONFIRMED);
  FontHandle h = Select(100);
  EXPECT_FALSE(FmRefreshFaces());  // a slot in use
  FmReleaseFont(h);
}

}  // namespace
