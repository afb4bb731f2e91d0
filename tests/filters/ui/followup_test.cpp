// The follow-up dialogs of the import modes (resample, image area) and the
// recent-folder editor, driven by scripted field changes and commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "color/palmain.h"
#include "filters/ui/fltdlg.h"
#include "filters/ui/fltimport.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "raster/rbdisplay.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/selimagepriv.h"
#include "suite/controls/units.h"
#include "tests/filters/ui/uifixture.h"

namespace {

class FollowUpTest : public fltui::DialogTest {
 protected:
  static void Field(HWND d, int id, double value) {
    NbxSetValue(d, id, value, UNIT_NUMBER);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, 15), LPARAM(GetDlgItem(d, id)));
  }
  static int Get(HWND d, int id) { return (int)(NbxGetValue(d, id, UNIT_NUMBER) + 0.5); }
  static void Click(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }
  static FltRequest Source(int32_t w, int32_t h, int32_t bits) {
    FltRequest r = {};
    r.size = sizeof r;
    r.width = w, r.height = h, r.bitsPerPixel = bits;
    r.xResolution = r.yResolution = 11811024;  // 300 dots per inch
    r.fileName = "/pictures/holidays/2026/summer/beach.bmp";
    return r;
  }
};

TEST_F(FollowUpTest, ResampleKeepsProportionsUnlessToldAndNeverGrows) {
  FltRequest r = Source(1000, 500, 24);
  int w50 = 0, h50 = 0, wAlone = 0, hAlone = 0, wMax = 0, resMax = 0;
  std::string name;
  Steps({[&](HWND d) {
    name = Text(GetDlgItem(d, 123));
    Field(d, 108, 50);
    w50 = Get(d, 125), h50 = Get(d, 127);
    CheckDlgButton(d, 135, BST_UNCHECKED);
    Click(d, 135);
    Field(d, 116, 20);
    wAlone = Get(d, 125), hAlone = Get(d, 127);
    Field(d, 125, 2000);  // more than the source: held at its width
    wMax = Get(d, 125);
    Field(d, 138, 900);
    resMax = Get(d, 138);
    Field(d, 125, 640);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(FltResampleDialog(&r, nullptr), 1);
  EXPECT_EQ(name.size() <= 30, true) << name;
  EXPECT_EQ(w50, 500);
  EXPECT_EQ(h50, 250);
  EXPECT_EQ(wAlone, 500);
  EXPECT_EQ(hAlone, 100);
  EXPECT_EQ(wMax, 1000);
  EXPECT_EQ(resMax, 300);
  EXPECT_EQ(r.rect[2], 639);  // a width of 640 gives 639
  EXPECT_EQ(r.rect[3], 99);
  EXPECT_EQ(r.xResolution, 11811024);
}

TEST_F(FollowUpTest, ResampleShowsTheSourcesBytes) {
  struct {
    int32_t w, h, bits;
    const char* text;
  } cases[] = {{640, 480, 8, "307,200 bytes"}, {641, 1, 1, "81 bytes"}, {3, 2, 4, "4 bytes"}};
  for (const auto& c : cases) {
    FltRequest r = Source(c.w, c.h, c.bits);
    std::string shown;
    Steps({[&](HWND d) {
      shown = Text(GetDlgItem(d, 134));
      SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(FltResampleDialog(&r, nullptr), 0);
    EXPECT_EQ(shown, c.text);
  }
}

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

TEST_F(FollowUpTest, TheImageAreaShowsTheWholePictureAndTheSelectionsBytes) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string file = dir_.file("area.bmp");
  ASSERT_EQ(std::system(("convert -size 100x50 xc:green -type TrueColor 'BMP3:" + file + "'").c_str()), 0);
  FltRequest r = {};
  r.size = sizeof r;
  r.fileName = file.c_str();
  r.flags = 0x24;
  int w = 0, h = 0, left = -1, top = -1;
  std::string bytes;
  Steps({[&](HWND d) {
    Click(d, 111);
    w = Get(d, 101), h = Get(d, 102), left = Get(d, 107), top = Get(d, 106);
    Field(d, 101, 33);
    Field(d, 102, 20);  // the fields hold at least 20
    bytes = Text(GetDlgItem(d, 114));
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  ASSERT_EQ(FltSelectImageDialog(&r, nullptr), 1);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bytes, "2,000 bytes");  // 33 pixels of 24 bits: rows of 100 bytes
  EXPECT_EQ(r.rect[2] - r.rect[0] + 1, 33);
  EXPECT_EQ(r.rect[3] - r.rect[1] + 1, 20);
  EXPECT_EQ(FltSelectionBytes(24, 33, 10), 1000u);
  EXPECT_EQ(FltSelectionBytes(1, 33, 2), 16u);
  FltEndImport(&r);
  std::free(r.errorText);
}

// The picture's pixels as red, green, blue bytes, top row first, as an
// outside reader decodes the file (ffmpeg honours a Targa file's row order,
// which ImageMagick's Targa coder does not).
std::vector<uint8_t> FilePixels(const std::string& file, int w, int h) {
  const std::string raw = file + ".rgb";
  if (std::system(("ffmpeg -v error -y -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'").c_str()) != 0)
    return {};
  std::string b = testsupport::ReadFileBytes(raw);
  if (b.size() != (size_t)w * h * 3) return {};
  return std::vector<uint8_t>(b.begin(), b.end());
}

// A Targa file stored top row first turned into the same picture stored
// bottom row first (uncompressed 24-bit, no identification field).
bool FlipTarga(const std::string& from, const std::string& to, int w, int h) {
  std::string b = testsupport::ReadFileBytes(from);
  if (b.size() < 18 + (size_t)w * h * 3 || b[0] != 0 || b[2] != 2 || ((uint8_t)b[17] & 0x20) == 0) return false;
  std::string out = b.substr(0, 18);
  out[17] = (char)((uint8_t)out[17] & ~0x20);
  for (int y = h - 1; y >= 0; --y) out += b.substr(18 + (size_t)y * w * 3, (size_t)w * 3);
  testsupport::WriteFileBytes(to, out);
  return true;
}

// The image area's control shows the file the right way up, whatever the
// order its rows are stored in, and the part framed on it is the part the
// import is given: a picture of four coloured quarters, the top right
// quarter framed through the fields.
TEST_F(FollowUpTest, TheImageAreaShowsTheFileTheRightWayUpAndFramesWhatIsImported) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  constexpr int kW = 120, kH = 80;
  // The manager started as the program starts it, with the screen's display
  // record, through which the control draws its picture.
  RasterDisplay* display = RasterCreateDisplay();
  ASSERT_NE(display, nullptr);
  PaletteContext colours{};
  colours.displayRecord = display;
  FltShutdown();
  FltStartupRecord start = {};
  start.size = sizeof start;
  start.flags = 0x40E;
  start.listSection = "Filters";
  start.settingsFile = settings_.c_str();
  start.readDialogInfo = 1;
  start.paletteContext = &colours;
  ASSERT_EQ(FltStartup(&start), 1);
  struct Case {
    const char* name;
    const char* format;
    int tolerance;
  } cases[] = {{"quarters.bmp", "BMP3:", 0},
               {"quarters.tga", "", 0},       // stored top row first
               {"bottomup.tga", "", 0},       // stored bottom row first
#ifdef KINRA_PNG_PLUGIN
               {"quarters.png", "PNG24:", 0},
#endif
#ifdef KINRA_JPEG_PLUGIN
               {"quarters.jpg", "JPEG:", 12},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.file(c.name);
    // Four quarters (red, green / blue, yellow) and a white square near the
    // top left corner, written by ImageMagick; the Targa files by ffmpeg.
    auto draw = [](const std::string& target) {
      return "convert -size 120x80 xc:red -fill lime -draw 'rectangle 60,0 119,39' -fill blue "
             "-draw 'rectangle 0,40 59,79' -fill yellow -draw 'rectangle 60,40 119,79' "
             "-fill white -draw 'rectangle 10,10 19,19' -type TrueColor -quality 100 '" + target + "'";
    };
    if (*c.format) {
      ASSERT_EQ(std::system(draw(c.format + file).c_str()), 0);
    } else {
      const std::string png = dir_.file("for-targa.png"), top = dir_.file("quarters.tga");
      ASSERT_EQ(std::system(draw("PNG24:" + png).c_str()), 0);
      ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + png + "' -c:v targa -rle 0 -pix_fmt bgr24 '" + top + "'")
                                .c_str()),
                0);
      if (file != top) ASSERT_TRUE(FlipTarga(top, file, kW, kH));
    }
    const std::vector<uint8_t> pixels = FilePixels(file, kW, kH);
    ASSERT_FALSE(pixels.empty());
    // Whether the file's pixel has one colour all round it (a quarter's or
    // the white mark's inside, away from any edge).
    auto uniform = [&](int fx, int fy) {
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const int x = std::clamp(fx + dx, 0, kW - 1), y = std::clamp(fy + dy, 0, kH - 1);
          for (int k = 0; k < 3; ++k)
            if (std::abs((int)pixels[((size_t)y * kW + x) * 3 + k] - (int)pixels[((size_t)fy * kW + fx) * 3 + k]) >
                2 * c.tolerance + 2)
              return false;
        }
      return true;
    };
    FltRequest r = {};
    r.size = sizeof r;
    r.fileName = file.c_str();
    r.flags = 0x24;
    int compared = 0, wrong = 0, framed = 0, framedWrong = 0;
    Steps({[&](HWND d) {
      Field(d, 101, 60);
      Field(d, 102, 40);
      Field(d, 107, 60);
      Field(d, 106, 0);
      HWND control = GetDlgItem(d, 108);
      UpdateWindow(control);
      const SelImageState* st = selimage::StateOf(control);
      ASSERT_NE(st, nullptr);
      const RECT area = st->area, sel = st->sel;
      const int aw = area.right - area.left + 1, ah = area.bottom - area.top + 1;
      for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) {
          const int fx = (int)((int64_t)(x - area.left) * kW / aw), fy = (int)((int64_t)(y - area.top) * kH / ah);
          // The frame and its handles lie on the picture: compare only
          // pixels clear of them.
          const bool inFrame = x > sel.left + 8 && x < sel.right - 8 && y > sel.top + 8 && y < sel.bottom - 8;
          const bool nearFrame = x >= sel.left - 8 && x <= sel.right + 8 && y >= sel.top - 8 && y <= sel.bottom + 8;
          // The outermost row and column are left out: the raster engine's
          // view drawing puts the picture one pixel right of and below the
          // rectangle it is given (a fault of its own, not of the rows'
          // order).
          const bool rim = x == area.left || y == area.top;
          if ((nearFrame && !inFrame) || rim || !uniform(fx, fy)) continue;
          const COLORREF got = PixelAt(control, x, y);
          const uint8_t* want = &pixels[((size_t)fy * kW + fx) * 3];
          const bool same = std::abs(GetRValue(got) - want[0]) <= c.tolerance + 1 &&
                            std::abs(GetGValue(got) - want[1]) <= c.tolerance + 1 &&
                            std::abs(GetBValue(got) - want[2]) <= c.tolerance + 1;
          ++compared;
          wrong += !same;
          if (inFrame) {
            ++framed;
            framedWrong += !same;
          }
        }
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    }});
    ASSERT_EQ(FltSelectImageDialog(&r, nullptr), 1);
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(wrong, 0) << "of " << compared;
    EXPECT_GT(framed, 200);
    EXPECT_EQ(framedWrong, 0) << "of " << framed;
    // The part handed to the import is the framed quarter, counted from the
    // top: every pixel of the file there is the top right quarter's green.
    EXPECT_EQ(r.rect[0], 60);
    EXPECT_EQ(r.rect[1], 0);
    EXPECT_EQ(r.rect[2], 119);
    EXPECT_EQ(r.rect[3], 39);
    FltEndImport(&r);
    std::free(r.errorText);
  }
  FltShutdown();
  RasterFreeDisplay(display);
}

TEST_F(FollowUpTest, AnAreaOfAFileThatDoesNotOpenIsCancelled) {
  const std::string file = dir_.file("broken.bmp");
  testsupport::WriteFileBytes(file, "BM not a picture");
  FltRequest r = {};
  r.size = sizeof r;
  r.fileName = file.c_str();
  EXPECT_EQ(FltSelectImageDialog(&r, nullptr), 0);
  FltEndImport(&r);
  std::free(r.errorText);
}

TEST_F(FollowUpTest, TheFolderEditorRemovesAndAddsItems) {
  FltRecentFolders list;
  for (const char* f : {"/a", "/b", "/c"}) list.Add(f);
  int items = 0;
  Steps({[&](HWND d) {
           HWND view = GetDlgItem(d, 267);
           LVITEMA state{};
           state.stateMask = LVIS_SELECTED;
           state.state = LVIS_SELECTED;
           SendMessageA(view, LVM_SETITEMSTATE, 1, LPARAM(&state));
           Click(d, 60019);
           Click(d, 60018);
         },
         [&](HWND d) {
           // The new item's label is open for editing: Enter keeps its text.
           HeadlessKeyPress(VK_RETURN);
           (void)d;
         },
         [&](HWND d) {
           items = (int)SendDlgItemMessageA(d, 267, LVM_GETITEMCOUNT, 0, 0);
           SendMessageA(d, WM_COMMAND, IDOK, 0);
         }});
  FltRecentFoldersDialog(nullptr, &list);
  EXPECT_EQ(items, 3);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.slot[0], "/a");
  EXPECT_STREQ(list.slot[1], "/c");
  EXPECT_STREQ(list.slot[2], "New folder");
  // Five are the most: Add does nothing then.
  list.Add("/d");
  list.Add("/e");
  Steps({[&](HWND d) {
    Click(d, 60018);
    items = (int)SendDlgItemMessageA(d, 267, LVM_GETITEMCOUNT, 0, 0);
    SendMessageA(d, WM_COMMAND, IDOK, 0);
  }});
  FltRecentFoldersDialog(nullptr, &list);
  EXPECT_EQ(items, 5);
  EXPECT_EQ(list.Count(), 5);
}

}  // namespace
