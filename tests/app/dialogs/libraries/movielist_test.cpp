// The movie-and-picture list: classification, filling with a scripted
// picture filter, and the owner drawing (names without extension, movies
// bold at the left edge, pictures 2 pixels in).
#include "app/dialogs/movielist.h"

#include <cstring>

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

TEST_F(MovieListTest, DrawsMoviesBoldAtTheEdgeAndPicturesIndented) {
  CFileNameListBox box;
  ASSERT_TRUE(box.Attach(list_));
  SendMessageA(list_, LB_ADDSTRING, 0, LPARAM("Wide.avi"));
  SendMessageA(list_, LB_ADDSTRING, 0, LPARAM("Wide.bmp"));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 80, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  Ink ink[2];
  std::string drawnText;
  for (int i = 0; i < 2; ++i) {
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
  }
  // The same text with and without its extension: the extension is not
  // drawn when the ink equals that of the bare name.
  {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT r{0, 0, 80, 16};
    FillRect(dc, &r, white);
    DeleteObject(white);
    HGDIOBJ f = SelectObject(dc, box.NormalFont());
    r.left = 2;
    DrawTextA(dc, "Wide", -1, &r, 0);
    SelectObject(dc, f);
  }
  const Ink bare = Measure(dc, 80, 16);
  EXPECT_EQ(ink[1].count, bare.count);
  EXPECT_EQ(ink[1].left, bare.left);
  EXPECT_GT(ink[0].count, ink[1].count);  // bold
  EXPECT_EQ(ink[1].left - ink[0].left, 2);
  // Focused but not selected: white ground, no focus rectangle.
  EXPECT_EQ(GetPixel(dc, 79, 15) & 0xFFFFFF, RGB(255, 255, 255));

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  box.Detach();
}

}  // namespace
