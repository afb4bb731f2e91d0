// The font manager's matching glue and its resolution lists, over the
// installed faces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmfaces.h"
#include "fontman/fmmatch.h"
#include "fontman/fmmlist.h"
#include "fontman/fmnames.h"
#include "platform/user/winuser.h"
#include "tests/fontman/matchfixture.h"

namespace {

// The digits expected for DejaVu Sans. FaceClassification checks them against the classifier, and
// other tests pass them as the wanted PANOSE so that an unknown name lands on sans_.
const PanoseNumber kSans = {{2, 11, 6, 3, 3, 8, 4, 2, 2, 4}};

struct Offered {
  std::string name;
  DWORD user;
};

// Enumeration callback: data must point to a vector of Offered. The name is copied into a
// std::string, so the collected entries do not depend on the caller's buffer.
BOOL Collect(LPCSTR name, DWORD* user, void* data) {
  static_cast<std::vector<Offered>*>(data)->push_back({name, *user});
  return 1;
}

// Stand-ins for the user at the report dialog.
int reportOutcome = IDOK;
int reportCalls = 0;
void (*reportEdit)(FmmRecordList* result) = nullptr;
// Counts the call first, then lets reportEdit alter the result list, then answers with
// reportOutcome. Edits made here are what the glue reads back afterwards.
int Report(FmmContext*, FmmRecordList* result, FmmRecordList*, FmmRecordList*, HWND) {
  ++reportCalls;
  if (reportEdit) reportEdit(result);
  return reportOutcome;
}

class MatchGlueTest : public FontMatchTest {
 protected:
  // The report globals outlive a single test, so they are reset here. Without that, an IDCANCEL or
  // an edit hook left by one test would act in the next.
  void SetUp() override {
    FontMatchTest::SetUp();
    reportOutcome = IDOK;
    reportCalls = 0;
    reportEdit = nullptr;
    FmmSetReportProc(Report);
    ASSERT_TRUE(FmMatchOpen());
    // Read only after FmMatchOpen has succeeded; the tests compare unresolved names with this face
    // and style.
    FmGetDefaults(&defFace_, &defStyle_);
  }
  void TearDown() override {
    FmmSetReportProc(nullptr);
    FontMatchTest::TearDown();
  }
  // Asks for the report dialog on every resolution that is not quiet.
  void ReportAlways() {
    uint32_t on = 1;
    ASSERT_EQ(FmmSetSettings(FmMatchContext(), kFmmTagReport, &on, kFmmTagEnd), 0);
  }
  int defFace_ = -1;
  FM_STYLE defStyle_ = 0;
};

TEST_F(MatchGlueTest, AvailableEntriesNameEveryStyle) {
  std::vector<Offered> offered;
  ASSERT_TRUE(FmEnumFaceStyles(Collect, &offered));
  FaceInfo sans{};
  ASSERT_TRUE(FmGetFaceInfo(sans_, &sans));
  std::vector<Offered> mine;
  // The low 16 bits of the user value carry the face number, so this keeps only the entries of
  // sans_.
  for (const Offered& o : offered)
    if ((o.user & 0xFFFF) == DWORD(sans_)) mine.push_back(o);
  int bits = 0;
  // Counts the style bits 0 to 16, the last being 0x10000. One offered entry is expected for each
  // set bit, so a mask with four bits set needs four entries.
  for (DWORD b = 1; b <= 0x10000; b <<= 1) bits += (sans.styleMask & b) != 0;
  EXPECT_EQ(int(mine.size()), bits);
  bool regular = false, bold = false;
  for (const Offered& o : mine) {
    // Bits 22 and 23 repeat the low two bits of the face's kind.
    EXPECT_EQ((o.user >> 22) & 3, sans.kind & 3);
    if (o.name == "DejaVu Sans Regular") {
      regular = true;
      // Bits 16 to 20 hold the weight class and bit 21 the italic mark. Regular gives 5 and Bold
      // 8, the numbers that FmStyleCodeOfBit gives for 0x40 and 0x1000.
      EXPECT_EQ((o.user >> 16) & 0x1F, 5u);
      EXPECT_EQ((o.user >> 21) & 1, 0u);
    }
    if (o.name == "DejaVu Sans Bold") {
      bold = true;
      EXPECT_EQ((o.user >> 16) & 0x1F, 8u);
    }
    // Bit 21 has to agree with the name in both directions: set when the name contains Italic,
    // clear when it does not.
    EXPECT_EQ(o.user & (1u << 21) ? 1 : 0, o.name.find("Italic") != std::string::npos ? 1 : 0) << o.name;
  }
  EXPECT_TRUE(regular);
  EXPECT_TRUE(bold);
}

TEST(MatchStyleCode, BitsAndClasses) {
  // Each style bit is turned into a code and the code back into a bit. The second bit of a pair
  // adds 0x20 to the code: 0x1000 gives 8 and 0x2000 gives 0x28. The last two rows do not come
  // back unchanged: 0x1040 has two bits and 0 has none, yet both give code 5, which returns as
  // 0x40.
  struct Case {
    FM_STYLE bit;
    int code;
    FM_STYLE back;
  } cases[] = {{0x1, 2, 0x1},         {0x2, 0x22, 0x2},       {0x40, 5, 0x40},       {0x80, 0x25, 0x80},
               {0x1000, 8, 0x1000},   {0x2000, 0x28, 0x2000}, {0x10000, 10, 0x10000}, {0x20000, 0x2A, 0x20000},
               {0x1040, 5, 0x40},     {0, 5, 0x40}};
  for (const Case& c : cases) {
    EXPECT_EQ(FmStyleCodeOfBit(c.bit), c.code) << c.bit;
    EXPECT_EQ(FmStyleBitOfCode(c.code), c.back) << c.bit;
  }
  // A code beyond the table's highest class, 10, falls back to the bit for code 5.
  EXPECT_EQ(FmStyleBitOfCode(11), 0x40u);
}

TEST_F(MatchGlueTest, ResolutionListEntries) {
  FmNameList* list = FmNameListCreate();
  FM_STYLE regular = FM_STYLE_REGULAR;
  int a = FmNameListAdd(list, "DejaVu Sans", nullptr, nullptr);
  // Adding the same name with the same style returns the earlier index. A null style and an
  // explicit regular style count as different, which is why b must differ from a.
  EXPECT_EQ(FmNameListAdd(list, "DejaVu Sans", nullptr, nullptr), a);
  int b = FmNameListAdd(list, "DejaVu Sans", &regular, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(FmNameListAdd(list, "DejaVu Sans", &regular, nullptr), b);
  int lower = FmNameListAdd(list, "dejavu sans", &regular, nullptr);
  FM_STYLE extra = 0x40u | 0x10000000u | 0x40000000u;  // bit 28 is taken over, bit 30 is not
  int over = FmNameListAdd(list, "Nonesuch Sans", &extra, &kSans);
  int byPanose = FmNameListAdd(list, "Nonesuch Serif", nullptr, &kSans);
  ASSERT_EQ(FmNameListResolve(list, TRUE, nullptr), 0);
  int face = -1;
  FM_STYLE style = 0;
  // All three resolve by name, kind 0, with no PANOSE given. That includes the lower-case
  // spelling, although FmmMapFonts itself compares names with case.
  for (int i : {a, b, lower}) {
    EXPECT_TRUE(FmNameListGet(list, i, &face, &style)) << i;
    EXPECT_EQ(face, sans_) << i;
    EXPECT_EQ(FmNameListKind(list, i), 0) << i;
  }
  EXPECT_TRUE(FmNameListGet(list, byPanose, &face, &style));
  EXPECT_EQ(FmNameListKind(list, byPanose), 1);
  EXPECT_EQ(face, sans_);
  EXPECT_TRUE(FmNameListGet(list, over, &face, &style));
  EXPECT_EQ(face, sans_);
  // The mask covers bits 0 to 28, so extra, 0x50000040, must come back as 0x10000040 within it.
  // Bit 30 is checked separately on the next line.
  EXPECT_EQ(style & 0x1FFFFFFFu, extra & 0x1FFFFFFFu);
  EXPECT_EQ(style & 0x40000000u, 0u);
  FmNameListFree(list);
}

TEST_F(MatchGlueTest, DisabledMatchingGivesTheDefault) {
  // Clears the flag directly in the settings of the open substitution file, so nothing has to be
  // saved or reopened. The conditional avoids asking a null context for its file.
  FmMatchContext() ? (void)(FmmContextFile(FmMatchContext())->settings.enabled = 0) : (void)0;
  FmNameList* list = FmNameListCreate();
  int n = FmNameListAdd(list, "Nonesuch Sans", nullptr, &kSans);
  ASSERT_EQ(FmNameListResolve(list, FALSE, nullptr), 0);
  int face = -1;
  FM_STYLE style = 0;
  // FmNameListGet answers FALSE here but still fills in the default face and style, so a caller
  // gets usable values with kind 2.
  EXPECT_FALSE(FmNameListGet(list, n, &face, &style));
  EXPECT_EQ(face, defFace_);
  EXPECT_EQ(style, defStyle_);
  EXPECT_EQ(FmNameListKind(list, n), 2);
  FmNameListFree(list);
}

TEST_F(MatchGlueTest, UnopenableDatabaseCountsAsDisabled) {
  // The order matters: the open context goes first, then the remembered table, then the resource
  // instance. If the table were still remembered, the next open could succeed without the
  // resource.
  FmMatchClose();
  FmmClassForgetTable();
  RtSetResourceInstance(nullptr);
  EXPECT_FALSE(FmIsMatchingEnabled());
  int face = -1;
  FM_STYLE style = 0;
  BOOL notResolved = FALSE;
  // The call itself reports TRUE even though matching is unavailable; only notResolved tells the
  // caller that the face is merely the default.
  EXPECT_TRUE(FmResolveFaceName("Nonesuch Sans", nullptr, &kSans, &face, &style, 0, &notResolved));
  EXPECT_TRUE(notResolved);
  EXPECT_EQ(face, defFace_);
  RtSetResourceInstance(library_);
}

TEST_F(MatchGlueTest, CancelledReportAndQuietResolution) {
  ReportAlways();
  reportOutcome = IDCANCEL;
  FmNameList* list = FmNameListCreate();
  FmNameListAdd(list, "Nonesuch Sans", nullptr, &kSans);
  EXPECT_EQ(FmNameListResolve(list, FALSE, nullptr), -2);
  EXPECT_EQ(reportCalls, 1);
  FmNameListFree(list);
  // Quiet: no dialog, so the one-name resolution always completes.
  int face = -1;
  FM_STYLE style = 0;
  // Starts as TRUE so that the later FALSE proves the call wrote it.
  BOOL notResolved = TRUE;
  EXPECT_EQ(FmResolveFaceName("Nonesuch Sans", nullptr, &kSans, &face, &style, 0, &notResolved), 1);
  EXPECT_EQ(reportCalls, 1);
  EXPECT_FALSE(notResolved);
  EXPECT_EQ(face, sans_);
}

// Results rewritten at the report: the glue's reading of substitutes and
// kinds.
TEST_F(MatchGlueTest, ResultsReadBack) {
  ReportAlways();
  // Rewrites the five results in place. A subst of -2 is this table's own mark for leaving
  // substUser as the mapping set it. The edits rely on result i belonging to the i-th added name.
  reportEdit = [](FmmRecordList* result) {
    struct Edit {
      int32_t subst;
      uint16_t kind;
    } edits[] = {{-1, 1}, {0x7FFF, 2}, {-2, 4}, {-2, 5}, {-2, 2}};
    for (int i = 0; i < 5; ++i) {
      FmmFontEntry e;
      FmmGetEntry(result, i, &e);
      if (edits[i].subst != -2) e.substUser = edits[i].subst;
      e.kind = edits[i].kind;
      FmmPutEntry(result, i, e);
    }
  };
  FmNameList* list = FmNameListCreate();
  const char* names[] = {"Nonesuch A", "Nonesuch B", "Nonesuch C", "Nonesuch D", "Nonesuch E"};
  for (const char* n : names) FmNameListAdd(list, n, nullptr, &kSans);
  ASSERT_EQ(FmNameListResolve(list, FALSE, nullptr), 0);
  // A substitute of -1, or one such as 0x7FFF that names no face, reads as kind 2 with the
  // defaults, whatever kind the entry carries. With a usable substitute, mapping kinds 4 and 5
  // read as 3, and kind 2 reads as 1.
  int expectKind[] = {2, 2, 3, 3, 1};
  for (int i = 0; i < 5; ++i) {
    int face = -1;
    FM_STYLE style = 0;
    FmNameListGet(list, i, &face, &style);
    EXPECT_EQ(FmNameListKind(list, i), expectKind[i]) << i;
    if (expectKind[i] == 2) {
      EXPECT_EQ(face, defFace_) << i;
      EXPECT_EQ(style, defStyle_) << i;
    } else {
      EXPECT_EQ(face, sans_) << i;
    }
  }
  FmNameListFree(list);
}

TEST_F(MatchGlueTest, FaceClassification) {
  PanoseNumber p;
  EXPECT_TRUE(FmMatchFace(sans_, FM_STYLE_REGULAR, &p));
  EXPECT_EQ(std::memcmp(p.digit, kSans.digit, 10), 0);
  EXPECT_TRUE(FmMatchName("DejaVu Sans Bold", &p));
  // Digit 2 tells the weights apart: 8 for the bold full name against 6 in kSans.
  EXPECT_EQ(p.digit[2], 8);
  // On failure the output is still written, with the no-fit PANOSE, so p does not keep the
  // previous digits.
  EXPECT_FALSE(FmMatchFace(0x7FFF, FM_STYLE_REGULAR, &p));
  EXPECT_EQ(std::memcmp(p.digit, FmmNoFitPanose().digit, 10), 0);
}

}  // namespace
