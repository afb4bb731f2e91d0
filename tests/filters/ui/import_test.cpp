// The import file dialog with its preview page: scripted selections and
// notifications, the page's controls and pixels, the request after OK and
// the settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "filters/ui/fltdlg.h"
#include "filters/ui/fltimport.h"
#include "platform/comctl/commctrl.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "tests/filters/ui/uifixture.h"
#include "tests/support/helppage.h"

namespace {

bool HaveConvert() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

class ImportDialogTest : public fltui::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // A red 3 x 2 picture, a blue one, a truncated one, a sub-folder; the
    // pictures are made once.
    static std::string red, blue;
    if (red.empty()) {
      testsupport::ScratchDir made;
      ASSERT_EQ(std::system(("convert -size 3x2 xc:red -type TrueColor 'BMP3:" + made.file("a.bmp") + "'").c_str()), 0);
      ASSERT_EQ(std::system(("convert -size 4x4 xc:blue -type TrueColor 'BMP3:" + made.file("c.bmp") + "'").c_str()), 0);
      red = testsupport::ReadFileBytes(made.file("a.bmp"));
      blue = testsupport::ReadFileBytes(made.file("c.bmp"));
    }
    testsupport::WriteFileBytes(dir_.file("a.bmp"), red);
    testsupport::WriteFileBytes(dir_.file("c.bmp"), blue);
    testsupport::WriteFileBytes(dir_.file("bad.bmp"), red.substr(0, 30));
    ASSERT_EQ(mkdir(dir_.file("sub").c_str(), 0700), 0);
    std::memset(&params_, 0, sizeof params_);
    std::snprintf(params_.path, sizeof params_.path, "%s/", dir_.path().c_str());
    params_.dialogFlags = 0x5000;
    params_.flags = kFltDlgOkText;
    request_ = FltRequest{};
    request_.size = sizeof request_;
    // The preview is on.
    WritePrivateProfileStringA("ImportDialog", "Preview", "1", settings_.c_str());
  }
  void TearDown() override {
    std::free((void*)request_.fileName);
    std::free(request_.errorText);
    DialogTest::TearDown();
  }
  static HWND Page(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (GetDlgItem(c, 60001)) return c;
    return nullptr;
  }
  // Clicks the list item of the name.
  static void Pick(HWND dialog, const std::string& name) {
    HWND list = GetDlgItem(dialog, lst1);
    int count = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
      char text[MAX_PATH] = "";
      LVITEMA item{};
      item.pszText = text;
      item.cchTextMax = sizeof text;
      SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&item));
      if (name != text) continue;
      RECT r{};
      r.left = LVIR_BOUNDS;
      SendMessageA(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r));
      POINT p = {r.left + 4, (r.top + r.bottom) / 2};
      ClientToScreen(list, &p);
      HeadlessClick(p.x, p.y);
      return;
    }
    ADD_FAILURE() << "no item " << name;
  }
  // The preview area's pixel at (x, y) of the 96 x 96 area.
  COLORREF AreaPixel(HWND page, int x, int y) {
    UpdateWindow(page);
    return PixelAt(GetDlgItem(page, 60001), x, y);
  }
  static std::string Item(HWND page, int id) { return Text(GetDlgItem(page, id)); }
  FltFileDialogParams params_;
  FltRequest request_;
};

TEST_F(ImportDialogTest, APictureShowsItsSizeDepthAndACentredPreview) {
  std::string size, format;
  COLORREF centre = 0, margin = 0, folderCentre = 0;
  std::string folderSize;
  int areaWidth = 0, areaHeight = 0;
  bool badPreview = true, badModes = true;
  int badMode = -1;
  std::string badStatus;
  Steps({[&](HWND dialog) { Pick(dialog, "a.bmp"); },
         [&](HWND dialog) {
           HWND page = Page(dialog);
           size = Item(page, 60028);
           format = Item(page, 60033);
           RECT r;
           GetClientRect(GetDlgItem(page, 60001), &r);
           areaWidth = r.right, areaHeight = r.bottom;
           centre = AreaPixel(page, 48, 48);
           margin = AreaPixel(page, 48, 8);  // a 3 x 2 picture fills rows 16 to 79
           Pick(dialog, "sub");
         },
         [&](HWND dialog) {
           HWND page = Page(dialog);
           folderSize = Item(page, 60028);
           folderCentre = AreaPixel(page, 30, 48);
           Pick(dialog, "bad.bmp");
         },
         [&](HWND dialog) {
           HWND page = Page(dialog);
           badPreview = IsWindowEnabled(GetDlgItem(page, 60002));
           badModes = IsWindowEnabled(GetDlgItem(page, 60005));
           badMode = (int)SendDlgItemMessageA(page, 60005, CB_GETCURSEL, 0, 0);
           badStatus = Item(page, 60033);
           Pick(dialog, "a.bmp");
         },
         [&](HWND dialog) { SendMessageA(Page(dialog), WM_COMMAND, 60045, 0); }});
  ASSERT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 1);
  EXPECT_EQ(size, "3 X 2 True colour");
  EXPECT_NE(format.find("BMP"), std::string::npos) << format;
  EXPECT_EQ(areaWidth, 96);
  EXPECT_EQ(areaHeight, 96);
  EXPECT_EQ(centre, RGB(255, 0, 0));
  EXPECT_EQ(margin, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(folderSize, "");
  EXPECT_NE(folderCentre, RGB(255, 0, 0));
  EXPECT_FALSE(badPreview);
  EXPECT_FALSE(badModes);
  EXPECT_EQ(badMode, 0);
  EXPECT_FALSE(badStatus.empty());  // the manager's text of the failure
  ASSERT_NE(request_.fileName, nullptr);
  EXPECT_EQ(std::string(request_.fileName), dir_.file("a.bmp"));
  EXPECT_EQ(request_.formatId, 0x301);
  EXPECT_EQ(Setting("ImportDialog", "LastPath"), dir_.path());
  EXPECT_EQ(Setting("ImportDialog", "ImportMode"), "0");
  EXPECT_EQ(Setting("ImportDialog", "Preview"), "1");
  // The import record keeps the folder for the settings file at shut-down.
  EXPECT_STREQ(FltDialogRecord(1)->folder, dir_.path().c_str());
}

// Every visible button of the page (its own Open and Cancel among them:
// the dialog's own OK and Cancel are hidden) lies wholly inside the
// dialog's client area and inside the page, both as the dialog opens with
// the details shown and after "<< Details" hides them (the page then ends
// 10 units below that button: once it cut Open in half and lost Cancel);
// no two of the page's controls overlap (the size and format texts once ran
// under OK and Cancel).  Both states run with every optional control
// asked for (the value, and the three-way choice the page does not have).
TEST_F(ImportDialogTest, ThePagesButtonsLieInsideTheDialog) {
  params_.flags |= kFltDlgValue | kFltDlgChoice;
  std::vector<std::string> outside, overlapping, shown[2];
  auto check = [&](HWND dialog, int state) {
    RECT client;
    GetClientRect(dialog, &client);
    HWND page = Page(dialog);
    RECT pageRect;
    GetWindowRect(page, &pageRect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&pageRect), 2);
    std::vector<HWND> controls;
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (IsWindowVisible(c)) controls.push_back(c);
    for (size_t a = 0; a < controls.size(); ++a)
      for (size_t b = a + 1; b < controls.size(); ++b) {
        RECT ra, rb, both;
        GetWindowRect(controls[a], &ra);
        GetWindowRect(controls[b], &rb);
        // A drop-down list's rectangle holds its list: its field is the
        // shown height.
        for (auto [c, r] : {std::pair{controls[a], &ra}, std::pair{controls[b], &rb}}) {
          char cls[32] = "";
          GetClassNameA(c, cls, sizeof cls);
          if (std::string(cls) == "ComboBox") {
            RECT field;
            GetClientRect(c, &field);
            r->bottom = std::min(r->bottom, r->top + std::max<LONG>(field.bottom, 1));
          }
        }
        if (IntersectRect(&both, &ra, &rb))
          overlapping.push_back(std::to_string(GetDlgCtrlID(controls[a])) + " and " +
                                std::to_string(GetDlgCtrlID(controls[b])));
      }
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[32] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (std::string(cls) != "Button" || !IsWindowVisible(c)) continue;
      shown[state].push_back(std::to_string(GetDlgCtrlID(c)));
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      RECT inside;
      IntersectRect(&inside, &client, &pageRect);
      if (r.left < inside.left || r.top < inside.top || r.right > inside.right || r.bottom > inside.bottom)
        outside.push_back(std::string(state ? "details hidden: " : "details shown: ") +
                          std::to_string(GetDlgCtrlID(c)) + " bottom " + std::to_string(r.bottom) + " of " +
                          std::to_string(inside.bottom));
    }
  };
  Steps({[&](HWND dialog) { check(dialog, 0); },
         [&](HWND dialog) { SendMessageA(Page(dialog), WM_COMMAND, 60006, 0); },
         [&](HWND dialog) {
           check(dialog, 1);
           // Hidden: the size and format texts; shown: the rest.
           EXPECT_FALSE(IsWindowVisible(GetDlgItem(Page(dialog), 60028)));
           EXPECT_TRUE(IsWindowVisible(GetDlgItem(Page(dialog), 60045)));
           // The main dialog's own OK and Cancel stay hidden: the page's are the ones.
           EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDOK)));
           EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDCANCEL)));
           SendMessageA(Page(dialog), WM_COMMAND, 60046, 0);
         }});
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
  EXPECT_TRUE(outside.empty()) << testing::PrintToString(outside);
  EXPECT_TRUE(overlapping.empty()) << testing::PrintToString(overlapping);
  for (const std::vector<std::string>& ids : shown) {
    for (const char* id : {"60045", "60046", "60006", "60016", "60002", "60034"})
      EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  }
}

// A caller asking for the three-way choice on a page without its group:
// nothing is shown for it and Open leaves the caller's choice and the
// settings' choice alone.
// The manual's page of the import options lists what the page shows as
// the program opens it (its own button text asked for, nothing else): no
// linked option, value or choice, and the button called Import.  The
// frame slider and "This frame only" come with files of several frames.
TEST_F(ImportDialogTest, TheHelpPageListsTheControlsThePageShows) {
  Steps({[&](HWND dialog) {
    HWND page = Page(dialog);
    ASSERT_NE(page, nullptr);
    testsupport::ExpectHelpPageMatches(page, 24844, {60004, 60050});
    SendMessageA(page, WM_COMMAND, 60046, 0);
  }});
  FltRunImportDialog(&request_, nullptr, &params_);
}

TEST_F(ImportDialogTest, AChoiceThePageDoesNotHaveIsNeitherShownNorStored) {
  params_.flags |= kFltDlgChoice;
  params_.choice = 2;
  bool group = true;
  Steps({[&](HWND dialog) { Pick(dialog, "a.bmp"); },
         [&](HWND dialog) {
           group = GetDlgItem(Page(dialog), 60037) != nullptr;
           SendMessageA(Page(dialog), WM_COMMAND, 60045, 0);
         }});
  ASSERT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 1);
  EXPECT_FALSE(group);
  EXPECT_EQ(params_.choice, 2);
  EXPECT_EQ(Setting("ImportDialog", "ImportChoice"), "");
}

TEST_F(ImportDialogTest, CancelReportsItAndWritesNothing) {
  Steps({[&](HWND dialog) { Pick(dialog, "a.bmp"); },
         [&](HWND dialog) { SendMessageA(Page(dialog), WM_COMMAND, 60046, 0); }});
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
  EXPECT_EQ(request_.error, FLT_ERR_CANCELLED);
  EXPECT_EQ(request_.fileName, nullptr);
  EXPECT_EQ(Setting("ImportDialog", "LastPath"), "");
  EXPECT_EQ(Setting("ImportDialog", "ImportMode"), "");
}

TEST_F(ImportDialogTest, TwoFilesDisableThePreviewAndImportInModeZero) {
  params_.flags |= kFltDlgManyFiles;
  WritePrivateProfileStringA("ImportDialog", "ImportMode", "2", settings_.c_str());
  bool preview = true, checked = true, modes = true;
  int mode = -1;
  Steps({[&](HWND dialog) {
           SetDlgItemTextA(dialog, edt1, "\"a.bmp\" \"c.bmp\"");
           HWND page = Page(dialog);
           OFNOTIFYA n{};
           n.hdr.hwndFrom = dialog;
           n.hdr.code = CDN_SELCHANGE;
           SendMessageA(page, WM_NOTIFY, 0, LPARAM(&n));
           preview = IsWindowEnabled(GetDlgItem(page, 60002));
           checked = IsDlgButtonChecked(page, 60002) == BST_CHECKED;
           modes = IsWindowEnabled(GetDlgItem(page, 60005));
           mode = (int)SendDlgItemMessageA(page, 60005, CB_GETCURSEL, 0, 0);
           // The mode list is set back to the stored mode: OK still imports whole.
           SendDlgItemMessageA(page, 60005, CB_SETCURSEL, 2, 0);
           SendMessageA(page, WM_COMMAND, 60045, 0);
         }});
  ASSERT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 1);
  EXPECT_FALSE(preview);
  EXPECT_FALSE(checked);
  EXPECT_FALSE(modes);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(Setting("ImportDialog", "ImportMode"), "0");
  ASSERT_NE(request_.fileName, nullptr);
  std::string expected = dir_.path() + std::string("\0a.bmp\0c.bmp\0", 13);
  EXPECT_EQ(std::string(request_.fileName, expected.size()), expected);
  EXPECT_EQ(params_.nameOffset, dir_.path().size() + 1);
  EXPECT_EQ(params_.modeResult, 0);
}

TEST_F(ImportDialogTest, StoredValuesOutOfRangeFallBack) {
  WritePrivateProfileStringA("ImportDialog", "ImportMode", "9", settings_.c_str());
  FltDialogRecord(1)->index = 40;  // beyond the types
  int mode = -1;
  DWORD index = 0;
  Steps({[&](HWND dialog) {
    mode = (int)SendDlgItemMessageA(Page(dialog), 60005, CB_GETCURSEL, 0, 0);
    index = (DWORD)SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(index, 0u);
}

// A stored folder that is gone is passed over: the dialog opens in the
// folder of the last file dialog, else in the user's documents folder.
TEST_F(ImportDialogTest, AMissingStoredFolderOpensAFolderThatIsThere) {
  params_.path[0] = 0;
  const std::string gone = dir_.path() + "/gone";
  WritePrivateProfileStringA("ImportDialog", "LastPath", gone.c_str(), settings_.c_str());
  std::string shown;
  Steps({[&](HWND dialog) {
    char folder[512] = "";
    SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
    shown = folder;
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.find(gone), std::string::npos) << shown;
  struct stat info;
  EXPECT_TRUE(::stat(shown.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << shown;
}

// The preview of each raster plug-in's file: a picture whose left half is
// red and right half blue, scaled into the area (96 x 48, 24 rows of
// margin above and below).
TEST_F(ImportDialogTest, ThePreviewShowsEachFormatScaledIntoTheArea) {
  struct {
    const char* name;
    const char* format;
  } cases[] = {{"halves.bmp", "BMP3:"}, {"halves.tga", "TGA:"}
#ifdef KINRA_JPEG_PLUGIN
               , {"halves.jpg", "JPEG:"}
#endif
  };
  for (const auto& c : cases) {
    std::string file = dir_.file(c.name);
    std::string command = "convert -size 64x32 xc:red -fill blue -draw 'rectangle 32,0 63,31' -type TrueColor "
                          "-quality 100 '" + std::string(c.format) + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const auto& c : cases) {
    COLORREF left = 0, right = 0, above = 0, below = 0;
    Steps({[&](HWND dialog) { Pick(dialog, c.name); },
           [&](HWND dialog) {
             HWND page = Page(dialog);
             left = AreaPixel(page, 20, 40);
             right = AreaPixel(page, 76, 56);
             above = AreaPixel(page, 48, 20);
             below = AreaPixel(page, 48, 76);
             SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
           }});
    FltRunImportDialog(&request_, nullptr, &params_);
    auto near = [](COLORREF got, int r, int g, int b) {
      return std::abs(GetRValue(got) - r) <= 1 && std::abs(GetGValue(got) - g) <= 1 && std::abs(GetBValue(got) - b) <= 1;
    };
    EXPECT_TRUE(near(left, 255, 0, 0)) << c.name << " " << std::hex << left;
    EXPECT_TRUE(near(right, 0, 0, 255)) << c.name << " " << std::hex << right;
    EXPECT_EQ(above, GetSysColor(COLOR_WINDOW)) << c.name;
    EXPECT_EQ(below, GetSysColor(COLOR_WINDOW)) << c.name;
  }
}

// A metafile is vector artwork: imported whole (mode 0, the list
// disabled) and without a preview.
TEST_F(ImportDialogTest, AMetafileKeepsModeZeroAndHasNoPreview) {
  testsupport::WriteFileBytes(dir_.file("art.wmf"), std::string("\xD7\xCD\xC6\x9A", 4) + std::string(60, '\0'));
  bool preview = true, modes = true;
  int mode = -1;
  Steps({[&](HWND dialog) {
           SendDlgItemMessageA(Page(dialog), 60005, CB_SETCURSEL, 2, 0);
           Pick(dialog, "art.wmf");
         },
         [&](HWND dialog) {
           HWND page = Page(dialog);
           preview = IsWindowEnabled(GetDlgItem(page, 60002));
           modes = IsWindowEnabled(GetDlgItem(page, 60005));
           mode = (int)SendDlgItemMessageA(page, 60005, CB_GETCURSEL, 0, 0);
           SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
         }});
  FltRunImportDialog(&request_, nullptr, &params_);
  EXPECT_FALSE(preview);
  EXPECT_FALSE(modes);
  EXPECT_EQ(mode, 0);
}

// The recent folders' entries open their folder in the dialog.
TEST_F(ImportDialogTest, ARecentFolderEntryOpensThatFolder) {
  WritePrivateProfileStringA("RecentFolders", "Folder1", dir_.file("sub").c_str(), settings_.c_str());
  std::string shown;
  bool visible = false;
  Steps({[&](HWND dialog) {
           visible = IsWindowVisible(GetDlgItem(Page(dialog), 60003));
           SendMessageA(Page(dialog), WM_COMMAND, 10000, 0);
         },
         [&](HWND dialog) {
           char folder[512] = "";
           SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
           shown = folder;
           SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
         }});
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
  EXPECT_TRUE(visible);
  EXPECT_EQ(shown, dir_.file("sub"));
}

// Escape while the preview imports stops the preview; the dialog stays.
TEST_F(ImportDialogTest, EscapeDuringAPreviewStopsItAndKeepsTheDialog) {
  bool open = false;
  COLORREF centre = 0;
  Steps({[&](HWND dialog) {
           PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
           SetDlgItemTextA(dialog, edt1, "a.bmp");
           OFNOTIFYA n{};
           n.hdr.hwndFrom = dialog;
           n.hdr.code = CDN_SELCHANGE;
           SendMessageA(Page(dialog), WM_NOTIFY, 0, LPARAM(&n));
         },
         [&](HWND dialog) {
           open = IsWindow(dialog) && IsWindowVisible(dialog);
           centre = AreaPixel(Page(dialog), 48, 48);
           SendMessageA(Page(dialog), WM_COMMAND, 60046, 0);
         }});
  EXPECT_EQ(FltRunImportDialog(&request_, nullptr, &params_), 0);
  EXPECT_TRUE(open);
  EXPECT_NE(centre, RGB(255, 0, 0));
  EXPECT_EQ(request_.error, FLT_ERR_CANCELLED);
}

// The preview's scaling: a two-colour picture keeps its halves.
TEST(FltMakePreview, ScalesIntoTheAreaKeepingTheProportions) {
  // A 4 x 2 memory result, 24 bits: left half red, right half blue.
  std::vector<uint8_t> block(68 + 2 * 12, 0);
  auto put = [&](int word, uint32_t v) { std::memcpy(block.data() + 4 * word, &v, 4); };
  put(2, 4), put(3, 2), put(5, 24), put(6, 12), put(12, 68);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = block.data() + 68 + y * 12 + 3 * x;
      p[0] = x < 2 ? 0 : 255, p[1] = 0, p[2] = x < 2 ? 255 : 0;
    }
  FltRequest r = {};
  r.bits = block.data();
  FltPreviewPicture pic = FltMakePreview(&r, block.size(), 96, 96);
  EXPECT_EQ(pic.width, 96);
  EXPECT_EQ(pic.height, 48);
  EXPECT_EQ(pic.x, 0);
  EXPECT_EQ(pic.y, 24);
  const uint32_t stride = 96 * 3;
  const uint8_t* left = pic.bgr.data() + 10 * stride + 3 * 10;
  const uint8_t* right = pic.bgr.data() + 40 * stride + 3 * 90;
  EXPECT_EQ(left[2], 255);
  EXPECT_EQ(left[0], 0);
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[2], 0);
  // A header that claims rows longer than their stride makes no picture.
  put(6, 4);
  EXPECT_EQ(FltMakePreview(&r, block.size(), 96, 96).width, 0);
  // Rows past the block make no picture either.
  put(6, 12);
  EXPECT_EQ(FltMakePreview(&r, block.size() - 1, 96, 96).width, 0);
}

}  // namespace
