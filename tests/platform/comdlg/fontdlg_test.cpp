// The font dialog driven by scripted input: its lists, the choice of a
// family, style and size, the record OK fills, Cancel, the checks of OK and
// the sample drawn in the chosen face.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/uidraw.h"
#include "platform/user/vkeys.h"
#include "tests/platform/comdlg/cdfixture.h"

namespace {

// The children of a simple combo box: its list and its name field.
constexpr int kComboList = 1000, kComboEdit = 1001;

class FontDialogTest : public ComDlgTest {
 protected:
  CHOOSEFONTA Cf(DWORD flags, LOGFONTA* lf) {
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = lf;
    cf.Flags = flags;
    return cf;
  }
  static LOGFONTA Font(const char* face, LONG height, LONG weight, BYTE italic = 0) {
    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    return lf;
  }
  // The texts of a field's list.
  static std::vector<std::string> Items(HWND dialog, int id) {
    std::vector<std::string> out;
    HWND combo = GetDlgItem(dialog, id);
    const int n = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[128] = "";
      SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      out.push_back(text);
    }
    return out;
  }
  static std::string Text(HWND dialog, int id) {
    char text[128] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
  }
  // Replaces a field's text by typing, as a user does.
  static void Retype(HWND dialog, int id, const char* text) {
    HWND edit = GetDlgItem(GetDlgItem(dialog, id), kComboEdit);
    POINT p = Centre(edit);
    HeadlessClick(p.x, p.y);
    HeadlessKeyPress(VK_END);
    HeadlessKeyDown(VK_SHIFT);
    HeadlessKeyPress(VK_HOME);
    HeadlessKeyUp(VK_SHIFT);
    HeadlessTypeText(text);
  }
  // Clicks the item of a field's list that has the text.
  static bool ClickItem(HWND dialog, int id, const char* text) {
    HWND combo = GetDlgItem(dialog, id);
    HWND list = GetDlgItem(combo, kComboList);
    const LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    if (i < 0) return false;
    SendMessageA(list, LB_SETTOPINDEX, WPARAM(i), 0);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    HeadlessClick(p.x, p.y);
    return true;
  }
  static void Press(HWND dialog, int id) {
    POINT p = Centre(GetDlgItem(dialog, id));
    HeadlessClick(p.x, p.y);
  }
};

bool Has(const std::vector<std::string>& items, const char* text) {
  for (const std::string& s : items)
    if (s == text) return true;
  return false;
}

// The text page's call: its flags, a LOGFONT of -18 pixels and the sizes
// limited to 14 points.  The family list holds the installed families, the
// dialog starts on the record's face and style at the one size allowed;
// the family typed and the style clicked come back in the record.
TEST_F(FontDialogTest, ChosenFamilyStyleAndSizeFillTheLogFont) {
  LOGFONTA lf = Font("DejaVu Sans", -18, FW_NORMAL);
  std::vector<std::string> families, sansStyles, serifStyles, sizes;
  std::string startFamily, startStyle, startSize;
  Steps({
      [&](HWND dialog) {
        families = Items(dialog, cmb1);
        sansStyles = Items(dialog, cmb2);
        sizes = Items(dialog, cmb3);
        startFamily = Text(dialog, cmb1);
        startStyle = Text(dialog, cmb2);
        startSize = Text(dialog, cmb3);
        Retype(dialog, cmb1, "DejaVu Serif");
      },
      [&](HWND dialog) {
        serifStyles = Items(dialog, cmb2);
        EXPECT_TRUE(ClickItem(dialog, cmb2, "Bold"));
      },
      [&](HWND dialog) { Press(dialog, IDOK); },
  });
  CHOOSEFONTA cf = Cf(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOSIMULATIONS | CF_LIMITSIZE |
                          CF_FORCEFONTEXIST | CF_SCALABLEONLY,
                      &lf);
  cf.nSizeMin = cf.nSizeMax = 14;
  ASSERT_TRUE(ChooseFontA(&cf));
  EXPECT_TRUE(Has(families, "DejaVu Sans"));
  EXPECT_TRUE(Has(families, "DejaVu Serif"));
  EXPECT_TRUE(Has(families, "DejaVu Sans Mono"));
  EXPECT_EQ(startFamily, "DejaVu Sans");
  EXPECT_EQ(startStyle, "Regular");
  EXPECT_EQ(startSize, "14");
  EXPECT_EQ(sizes, std::vector<std::string>{"14"});
  EXPECT_TRUE(Has(sansStyles, "Oblique"));
  EXPECT_EQ(serifStyles, (std::vector<std::string>{"Regular", "Italic", "Bold", "Bold Italic"}));
  EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfHeight, -MulDiv(14, 96, 72));
  EXPECT_EQ(cf.iPointSize, 140);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// Cancel writes nothing back.  (Without CF_INITTOLOGFONTSTRUCT the dialog
// starts on the list's first family, and the list turns to a family as
// its name is typed.)
TEST_F(FontDialogTest, CancelLeavesTheLogFont) {
  LOGFONTA lf = Font("DejaVu Sans", -18, FW_NORMAL, 1);
  const LOGFONTA before = lf;
  bool typedShown = false;
  std::string first, startFamily;
  Steps({
      [&](HWND dialog) {
        first = Items(dialog, cmb1).front();
        startFamily = Text(dialog, cmb1);
        Retype(dialog, cmb1, "DejaVu Serif");
      },
      [&](HWND dialog) {
        HWND list = GetDlgItem(GetDlgItem(dialog, cmb1), kComboList);
        const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("DejaVu Serif"));
        RECT item{}, shown{};
        SendMessageA(list, LB_GETITEMRECT, WPARAM(at), LPARAM(&item));
        GetClientRect(list, &shown);
        typedShown = at >= 0 && item.top >= 0 && item.bottom <= shown.bottom;
        EXPECT_TRUE(ClickItem(dialog, cmb2, "Bold"));
      },
      [&](HWND dialog) { Press(dialog, IDCANCEL); },
  });
  CHOOSEFONTA cf = Cf(CF_SCREENFONTS, &lf);
  cf.iPointSize = 77;
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(std::memcmp(&lf, &before, sizeof lf), 0);
  EXPECT_EQ(cf.iPointSize, 77);
  EXPECT_EQ(startFamily, first);
  EXPECT_TRUE(typedShown);
}

// OK keeps the dialog open, with a message, while a field names nothing it
// can give; the field corrected, OK ends it.
struct RefusalCase {
  int field;
  const char* typed;
  const char* message;
  const char* corrected;
};

TEST_F(FontDialogTest, OkRefusesWhatTheListsLack) {
  const RefusalCase cases[] = {
      {cmb1, "No Such Family", "This font does not exist.\nChoose a font from the list of fonts.", "DejaVu Sans"},
      {cmb2, "Wide", "This font style does not exist.\nChoose a style from the list of styles.", "Bold"},
      {cmb3, "20", "Size must be between 12 and 16 points.", "16"},
      {cmb3, "big", "Size must be a number.", "12"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.typed);
    HeadlessClearMessageBoxes();
    LOGFONTA lf = Font("DejaVu Sans", -16, FW_NORMAL);
    bool stayed = false;
    Steps({
        [&](HWND dialog) { Retype(dialog, c.field, c.typed); },
        [&](HWND dialog) { Press(dialog, IDOK); },
        [&](HWND dialog) {
          stayed = IsWindow(dialog) && GetDlgItem(dialog, cmb1) != nullptr;
          Retype(dialog, c.field, c.corrected);
        },
        [&](HWND dialog) { Press(dialog, IDOK); },
    });
    CHOOSEFONTA cf = Cf(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_FORCEFONTEXIST, &lf);
    cf.nSizeMin = 12;
    cf.nSizeMax = 16;
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_TRUE(stayed);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, c.message);
    if (c.field == cmb3) EXPECT_EQ(cf.iPointSize, std::atoi(c.corrected) * 10);
    if (c.field == cmb2) EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
  }
}

// A family without bold or italic faces: the simulated styles are offered
// unless the caller asks for none.
TEST_F(FontDialogTest, SimulatedStylesOnlyWhenAllowed) {
  struct Case {
    DWORD flags;
    std::vector<std::string> styles;
  } cases[] = {
      {CF_NOSIMULATIONS, {"Regular"}},
      {0, {"Regular", "Italic", "Bold", "Bold Italic"}},
  };
  for (const Case& c : cases) {
    LOGFONTA lf = Font("DejaVu Math TeX Gyre", -16, FW_NORMAL);
    std::vector<std::string> styles;
    std::string family;
    Steps({
        [&](HWND dialog) {
          family = Text(dialog, cmb1);
          styles = Items(dialog, cmb2);
          Press(dialog, IDCANCEL);
        },
    });
    CHOOSEFONTA cf = Cf(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | c.flags, &lf);
    EXPECT_FALSE(ChooseFontA(&cf));
    if (family != "DejaVu Math TeX Gyre") GTEST_SKIP() << "the machine lacks the face";
    EXPECT_EQ(styles, c.styles);
  }
}

// The style name of a font is the one the dialog lists for it: the face's
// own names ("Oblique" for DejaVu Sans' slanted styles), simulated styles
// only without CF_NOSIMULATIONS, and plain names for a face not installed.
TEST_F(FontDialogTest, StyleNameIsTheOneTheDialogLists) {
  const struct {
    const char* face;
    LONG weight;
    BYTE italic;
    DWORD flags;
    const char* name;
  } cases[] = {
      {"DejaVu Sans", FW_NORMAL, 0, CF_NOSIMULATIONS, "Regular"},
      {"DejaVu Sans", FW_BOLD, 0, CF_NOSIMULATIONS, "Bold"},
      {"DejaVu Sans", FW_NORMAL, 1, CF_NOSIMULATIONS, "Oblique"},
      {"DejaVu Sans", FW_BOLD, 1, 0, "Bold Oblique"},
      {"dejavu sans", FW_BOLD, 0, 0, "Bold"},
      {"No Such Family", FW_BOLD, 1, 0, "Bold Italic"},
      {"No Such Family", 0, 0, 0, "Regular"},
      {"", FW_NORMAL, 1, 0, "Italic"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + c.name);
    const LOGFONTA lf = Font(c.face, -18, c.weight, c.italic);
    EXPECT_EQ(ChooseFontStyleName(&lf, c.flags), c.name);
  }
}

// The effects: strike-out, underline and the colour come back with
// CF_EFFECTS, and the style name with CF_USESTYLE; the hook sees the
// dialog start and can read the font as it stands.
TEST_F(FontDialogTest, EffectsStyleNameAndHook) {
  LOGFONTA lf = Font("DejaVu Serif", -20, FW_NORMAL);
  char style[LF_FACESIZE] = "Italic";
  static LPARAM initData;
  static LOGFONTA seen;
  initData = 0;
  seen = LOGFONTA{};
  auto hook = [](HWND, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (message == WM_INITDIALOG) initData = lParam;
    return 0;
  };
  std::string startStyle;
  Steps({
      [&](HWND dialog) {
        startStyle = Text(dialog, cmb2);
        Press(dialog, chx2);
      },
      [&](HWND dialog) {
        HWND colours = GetDlgItem(dialog, cmb4);
        SendMessageA(colours, CB_SETCURSEL, SendMessageA(colours, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Red")), 0);
        SendMessageA(dialog, WM_CHOOSEFONT_GETLOGFONT, 0, LPARAM(&seen));
        Press(dialog, IDOK);
      },
  });
  CHOOSEFONTA cf = Cf(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_USESTYLE | CF_ENABLEHOOK, &lf);
  cf.lpszStyle = style;
  cf.lpfnHook = hook;
  cf.rgbColors = RGB(0, 0, 128);
  ASSERT_TRUE(ChooseFontA(&cf));
  EXPECT_EQ(initData, LPARAM(&cf));
  EXPECT_EQ(startStyle, "Italic");
  EXPECT_STREQ(seen.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(seen.lfUnderline, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
  EXPECT_STREQ(style, "Italic");
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | ITALIC_FONTTYPE);
  EXPECT_EQ(cf.iPointSize, 150);
}

// The sample line is drawn in the face the fields name: its ink is that of
// the same text drawn in that font, and changes with the family.
TEST_F(FontDialogTest, SampleIsDrawnInTheChosenFace) {
  LOGFONTA lf = Font("DejaVu Sans", -16, FW_NORMAL);
  std::vector<bool> sansInk, serifInk, reference;
  auto ink = [&](HWND dialog) {
    HWND sample = GetDlgItem(dialog, stc5);
    RECT r;
    GetClientRect(sample, &r);
    std::vector<bool> out;
    const COLORREF back = PixelAt(sample, 0, 0);
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) out.push_back(PixelAt(sample, x, y) != back);
    return out;
  };
  Steps({
      [&](HWND dialog) { sansInk = ink(dialog); Retype(dialog, cmb1, "DejaVu Serif"); },
      [&](HWND dialog) { EXPECT_TRUE(ClickItem(dialog, cmb2, "Bold")); },
      [&](HWND dialog) {
        UpdateWindow(dialog);
        serifInk = ink(dialog);
        // The same line drawn by hand in the font the dialog gives.
        HWND sample = GetDlgItem(dialog, stc5);
        RECT r;
        GetClientRect(sample, &r);
        LOGFONTA now{};
        SendMessageA(dialog, WM_CHOOSEFONT_GETLOGFONT, 0, LPARAM(&now));
        HDC screen = GetDC(sample);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        ReleaseDC(sample, screen);
        FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        HFONT font = CreateFontIndirectA(&now);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        DrawTextA(dc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        for (int y = 0; y < r.bottom; ++y)
          for (int x = 0; x < r.right; ++x) reference.push_back(GetPixel(dc, x, y) != RGB(255, 255, 255));
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        Press(dialog, IDCANCEL);
      },
  });
  CHOOSEFONTA cf = Cf(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, &lf);
  EXPECT_FALSE(ChooseFontA(&cf));
  ASSERT_FALSE(serifInk.empty());
  int inked = 0;
  for (bool b : serifInk) inked += b;
  EXPECT_GT(inked, 50);
  EXPECT_NE(sansInk, serifInk);
  EXPECT_EQ(serifInk, reference);
}

struct FailureCase {
  const char* what;
  DWORD size;
  DWORD flags;
  int sizeMin, sizeMax;
  DWORD error;
};

TEST_F(FontDialogTest, BadRecordsFailWithTheirCode) {
  const FailureCase cases[] = {
      {"struct size", sizeof(CHOOSEFONTA) - 4, 0, 0, 0, CDERR_STRUCTSIZE},
      {"hook flag without a hook", sizeof(CHOOSEFONTA), CF_ENABLEHOOK, 0, 0, CDERR_NOHOOK},
      {"limits the wrong way", sizeof(CHOOSEFONTA), CF_LIMITSIZE, 20, 10, CFERR_MAXLESSTHANMIN},
      {"a LOGFONT to start from, but none given", sizeof(CHOOSEFONTA), CF_INITTOLOGFONTSTRUCT, 0, 0,
       CDERR_INITIALIZATION},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    CHOOSEFONTA cf{};
    cf.lStructSize = c.size;
    cf.Flags = c.flags;
    cf.nSizeMin = c.sizeMin;
    cf.nSizeMax = c.sizeMax;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
}

}  // namespace
