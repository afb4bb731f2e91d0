// The movie-and-picture list: classification, filling with a scripted
// picture filter, the labels (names without extension unless two files
// share one), and the owner drawing (movies bold at the left edge,
// pictures 2 pixels in).
#include "app/dialogs/movielist.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/uidraw.h"
#include "platform/registry/registry.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "scene/bridge.h"
#include "tests/app/dialogs/libraries/libscene.h"

namespace {

class MovieListTest : public LibSceneTest {
 protected:
  void SetUp() override {
    LibSceneTest::SetUp();
    BrgBridge().Shutdown();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    gBrgFilterHooks = BrgFilterHooks{};
    gBrgFilterHooks.startup = [](const BrgServiceRecord*) { return 1; };
    gBrgFilterHooks.dialogList = [](uint32_t, char* list, size_t size) {
      static const char kList[] = "All\0*.*\0Bitmaps\0*.BMP\0";
      std::memcpy(list, kList, sizeof kList);
      return 1;
    };
    ASSERT_EQ(BrgBridge().Init(), 1);
    ASSERT_EQ(BrgBridge().PatternCount(), 1);
    parent_ = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    list_ = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_HASSTRINGS, 0, 0, 100, 100, parent_, nullptr, nullptr,
                            nullptr);
  }
  void TearDown() override {
    BrgBridge().Shutdown();
    gBrgFilterHooks = BrgFilterHooks{};
    DestroyWindow(parent_);
    LibSceneTest::TearDown();
  }
  HWND parent_ = nullptr, list_ = nullptr;
};

TEST_F(MovieListTest, ClassifiesByTheNoFileTextDotsPatternsAndAvi) {
  struct Case {
    const char* name;
    int32_t kind;
    const char* after;
  } cases[] = {{"clip.avi", kFileKindMovie, "clip.AVI"}, {"readme", kFileKindNoName, "readme"},
               {"sky.bmp", kFileKindPicture, "sky.BMP"}, {"a.b.txt", kFileKindOther, "a.b.TXT"},
               {"(None)", kFileKindNone, "(None)"}};
  for (const Case& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    EXPECT_EQ(ClassifyMovieOrPicture(name), c.kind) << c.name;
    EXPECT_STREQ(name, c.after);
  }
}

TEST_F(MovieListTest, ListsMoviesThenPicturesAfterTheNoFileEntry) {
  testsupport::WriteFileBytes(dir_.file("clouds.avi"), "x");
  testsupport::WriteFileBytes(dir_.file("sky.bmp"), "x");
  testsupport::WriteFileBytes(dir_.file("notes.txt"), "x");
  EXPECT_EQ(ListMovieAndPictureFiles(list_, dir_.path().c_str()), 1);
  std::vector<std::pair<std::string, LRESULT>> entries;
  for (int i = 0; i < int(SendMessageA(list_, LB_GETCOUNT, 0, 0)); ++i) {
    char text[64] = "";
    SendMessageA(list_, LB_GETTEXT, WPARAM(i), LPARAM(text));
    entries.emplace_back(text, SendMessageA(list_, LB_GETITEMDATA, WPARAM(i), 0));
  }
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, LRESULT>>{{"(None)", 0}, {"clouds.avi", 1}, {"sky.bmp", 0}}));
  EXPECT_EQ(SendMessageA(list_, LB_GETCURSEL, 0, 0), 0);

  // A file that is both a movie and a picture is listed twice.
  gBrgFilterHooks.dialogList = [](uint32_t, char* list, size_t) {
    static const char kList[] = "All\0*.*\0Movies too\0*.AVI\0";
    std::memcpy(list, kList, sizeof kList);
    return 1;
  };
  BrgBridge().Shutdown();
  ASSERT_EQ(BrgBridge().Init(), 1);
  ListMovieAndPictureFiles(list_, dir_.path().c_str());
  EXPECT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), 3);

  const std::string empty = dir_.file("empty");
  ASSERT_EQ(CreateDirectoryA(empty.c_str(), nullptr), TRUE);
  EXPECT_EQ(ListMovieAndPictureFiles(list_, empty.c_str()), 0);
  EXPECT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), 1);
}

// The first dark column and the count of dark pixels of the drawn entry.
struct Ink {
  int left = -1;
  int count = 0;
};
Ink Measure(HDC dc, int width, int height) {
  Ink ink;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (GetRValue(GetPixel(dc, x, y)) < 128) {
        if (ink.left < 0) ink.left = x;
        ++ink.count;
      }
  return ink;
}

// The labels of a folder's files: the bare name where it is the only one,
// the extension in brackets beside it where two files share the name.
TEST_F(MovieListTest, LabelsShowTheExtensionOnlyWhereTwoFilesShareAName) {
  struct Case {
    const char* entry;
    const char* label;
  } cases[] = {{"(None)", "(None)"},         {"clouds.avi", "clouds"},   {"pic.bmp", "pic (bmp)"},
               {"pic.png", "pic (png)"},     {"pic.jpg", "pic (jpg)"},   {"Pic.tga", "Pic"},
               {"sunset.png", "sunset"},     {"a.b.png", "a.b (png)"},   {"a.b.jpg", "a.b (jpg)"},
               {"a.png", "a"},               {"readme", "readme"},       {"sky.avi", "sky (avi)"},
               {"sky.bmp", "sky (bmp)"}};
  for (const Case& c : cases) SendMessageA(list_, LB_ADDSTRING, 0, LPARAM(c.entry));
  ASSERT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), LRESULT(std::size(cases)));
  for (int i = 0; i < int(std::size(cases)); ++i) {
    char entry[64] = "";
    SendMessageA(list_, LB_GETTEXT, WPARAM(i), LPARAM(entry));
    const auto* c = std::find_if(std::begin(cases), std::end(cases),
                                 [&](const Case& k) { return std::strcmp(k.entry, entry) == 0; });
    ASSERT_NE(c, std::end(cases)) << entry;
    EXPECT_EQ(FileListLabel(list_, i), c->label) << entry;
  }
}

// The files the backdrop page lists from a folder holding pic.bmp,
// pic.png and pic.jpg: three labels a user tells apart, and each names
// its own file, which is the entry's text the page joins to the folder.
TEST_F(MovieListTest, PicturesSharingANameAreListedApartAndKeepTheirFiles) {
  gBrgFilterHooks.dialogList = [](uint32_t, char* list, size_t) {
    static const char kList[] = "All\0*.*\0Bitmaps\0*.BMP\0Portable\0*.PNG\0Photos\0*.JPG\0";
    std::memcpy(list, kList, sizeof kList);
    return 1;
  };
  BrgBridge().Shutdown();
  ASSERT_EQ(BrgBridge().Init(), 1);
  for (const char* name : {"pic.bmp", "pic.png", "pic.jpg", "sunset.png"}) testsupport::WriteFileBytes(dir_.file(name), "x");
  ASSERT_EQ(ListMovieAndPictureFiles(list_, dir_.path().c_str()), 1);
  std::map<std::string, std::string> fileOfLabel;
  for (int i = 1; i < int(SendMessageA(list_, LB_GETCOUNT, 0, 0)); ++i) {
    char entry[64] = "";
    SendMessageA(list_, LB_GETTEXT, WPARAM(i), LPARAM(entry));
    EXPECT_TRUE(fileOfLabel.emplace(FileListLabel(list_, i), entry).second) << "two entries read " << FileListLabel(list_, i);
  }
  EXPECT_EQ(fileOfLabel, (std::map<std::string, std::string>{{"pic (bmp)", "pic.bmp"},
                                                             {"pic (png)", "pic.png"},
                                                             {"pic (jpg)", "pic.jpg"},
                                                             {"sunset", "sunset.png"}}));
}

// The ink of a text drawn with the font from the column `left` of a white
// 80 x 16 picture.
Ink Reference(HDC dc, HFONT font, int left, const char* text) {
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  RECT r{0, 0, 80, 16};
  FillRect(dc, &r, white);
  DeleteObject(white);
  HGDIOBJ f = SelectObject(dc, font);
  r.left = left;
  DrawTextA(dc, text, -1, &r, 0);
  SelectObject(dc, f);
  return Measure(dc, 80, 16);
}

TEST_F(MovieListTest, DrawsMoviesBoldAtTheEdgeAndPicturesIndented) {
  CFileNameListBox box;
  ASSERT_TRUE(box.Attach(list_));
  SendMessageA(list_, LB_ADDSTRING, 0, LPARAM("Wide.avi"));
  SendMessageA(list_, LB_ADDSTRING, 0, LPARAM("Wide.bmp"));
  SendMessageA(list_, LB_ADDSTRING, 0, LPARAM("Tall.bmp"));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 80, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Ink ink[3];
  for (int i = 0; i < 3; ++i) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemID = UINT(i);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = ODS_FOCUS;
    item.hwndItem = list_;
    item.hDC = dc;
    item.rcItem = {0, 0, 80, 16};
    item.itemData = i == 0 ? 1 : 0;
    box.DrawItem(&item);
    ink[i] = Measure(dc, 80, 16);
    // Focused but not selected: white ground, no focus rectangle.
    EXPECT_EQ(GetPixel(dc, 79, 15) & 0xFFFFFF, RGB(255, 255, 255)) << i;
  }
  // Each entry's ink is that of its label drawn with its font from its
  // column: the movie bold at the edge, the pictures 2 pixels in; the two
  // files named "Wide" with their extensions, "Tall" bare.
  const Ink movie = Reference(dc, box.BoldFont(), 0, "Wide (avi)");
  const Ink picture = Reference(dc, box.NormalFont(), 2, "Wide (bmp)");
  const Ink single = Reference(dc, box.NormalFont(), 2, "Tall");
  EXPECT_EQ(ink[0].count, movie.count);
  EXPECT_EQ(ink[0].left, movie.left);
  EXPECT_EQ(ink[1].count, picture.count);
  EXPECT_EQ(ink[1].left, picture.left);
  EXPECT_EQ(ink[2].count, single.count);
  EXPECT_EQ(ink[2].left, single.left);
  EXPECT_NE(movie.count, Reference(dc, box.NormalFont(), 0, "Wide (avi)").count);  // bold shows
  EXPECT_EQ(ink[1].left - ink[0].left, 2);

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  box.Detach();
}

}  // namespace
