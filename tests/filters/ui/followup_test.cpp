// The follow-up dialogs of the import modes (resample, image area) and the
// recent-folder editor, driven by scripted field changes and commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltimport.h"
#include "platform/comctl/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "suite/controls/nbxapi.h"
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
