// Pieces of the font-matching dialogs: the threshold scroll bar, shortened
// column names and refusal messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fontman/fmmlib.h"
#include "fontman/fmmlist.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "tests/fontman/matchfixture.h"

namespace {

TEST(MatchDialogParts, ThresholdScrollCodes) {
  struct Case {
    int code, thumb, current, expect;
  } cases[] = {{SB_LINELEFT, 0, 30, 29},  {SB_LINERIGHT, 0, 30, 31}, {SB_PAGELEFT, 0, 3, 0},
               {SB_PAGERIGHT, 0, 58, 60}, {SB_THUMBTRACK, 44, 30, 44}, {SB_THUMBPOSITION, 44, 30, 30},
               {SB_LEFT, 0, 30, 60},      {SB_RIGHT, 0, 30, 0},        {SB_THUMBTRACK, 99, 30, 60}};
  for (const Case& c : cases) EXPECT_EQ(FmmThresholdScroll(c.code, c.thumb, c.current), c.expect) << c.code;
}

class MatchDialogTest : public FontMatchTest {
 protected:
  void SetUp() override {
    FontMatchTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
    FontMatchTest::TearDown();
  }
  int Width(const char* s) {
    SIZE size{};
    GetTextExtentPoint32A(dc_, s, int(std::strlen(s)), &size);
    return size.cx;
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(MatchDialogTest, ColumnNamesAreShortenedAtTheLimit) {
  EXPECT_EQ(FmmColumnLimit(104, 8), 187);
  const char* name = "A Rather Long Face Name For Its Column";
  char out[64];
  int full = Width(name);
  // Exactly at the limit (not below it) already shortens.
  FmmShortenName(dc_, name, full, out, sizeof out);
  std::string s = out;
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s.substr(s.size() - 3), "...");
  EXPECT_LT(Width(out), full);
  FmmShortenName(dc_, name, full + 1, out, sizeof out);
  EXPECT_STREQ(out, name);
  // Runs of blanks become one before measuring.
  FmmShortenName(dc_, "Two   Blanks", 1000, out, sizeof out);
  EXPECT_STREQ(out, "Two Blanks");
  FmmShortenName(dc_, name, Width("A Rather...") + 1, out, sizeof out);
  EXPECT_LT(Width(out), Width("A Rather...") + 1);
}

TEST_F(MatchDialogTest, RefusalShowsItsDetailMessage) {
  FmmContext* ctx = nullptr;
  ASSERT_EQ(FmmOpen(&ctx, CustomFile("fontsubs.dat").c_str(), 0), 0);
  HeadlessClearMessageBoxes();
  FmmSubstitution blank{};
  std::strcpy(blank.source, "  ");
  blank.kind = 2;
  ASSERT_EQ(FmmSfAddSubstitution(FmmContextFile(ctx), &blank, FmmContextDetail(ctx)), -1);
  FmmShowDetail(ctx);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Empty Name");
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Please enter a face name.");
  EXPECT_EQ(HeadlessMessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
  EXPECT_EQ(*FmmContextDetail(ctx), 0);
  // A detail without texts shows nothing and still clears the cell.
  *FmmContextDetail(ctx) = 40;
  FmmShowDetail(ctx);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(*FmmContextDetail(ctx), 0);
  FmmClose(ctx, 0);
}

}  // namespace
