// The import bridge through the filter manager as the program connects it:
// the first start writes the list file from the filters folder, a BMP
// picture imports into the bridge's received picture, and rendered frames
// export through the BMP filter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/shell/connectfilters.h"
#include "filters/fltmanager.h"
#include "mac/resources.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/profile.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "scene/bridge.h"
#include "scene/moviehooks.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back((char)(v >> (8 * i)));
  return s;
}

// A 24-bit bottom-up BMP of 3 x 2 pixels whose bytes are 1, 2, 3, ...
std::string SmallBmp(std::string* rows) {
  std::string pixels;
  for (int y = 0; y < 2; ++y) {
    for (int i = 0; i < 9; ++i) pixels.push_back((char)(y * 9 + i + 1));
    pixels += std::string(3, '\0');
  }
  *rows = pixels;
  std::string header = "BM" + Le(54 + 24, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(3, 4) + Le(2, 4) + Le(1, 2) +
                       Le(24, 2) + Le(0, 4) + Le(24, 4) + Le(2835, 4) + Le(2835, 4) + Le(0, 4) + Le(0, 4);
  return header + pixels;
}

class FltBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KINRA3D_CONFIG", home_.path().c_str(), 1);
    CfgResetForTests();
    CfgEnsureDefaults();
    testsupport::WriteFileBytes(home_.file("filters/bmp.flt"), testsupport::ReadFileBytes(KINRA_BMP_PLUGIN));
#ifdef KINRA_JPEG_PLUGIN
    testsupport::WriteFileBytes(home_.file("filters/jpeg.flt"), testsupport::ReadFileBytes(KINRA_JPEG_PLUGIN));
#endif
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
    RtSetResourceInstance(module_);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kBrgSuiteKey, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    AppConnectFilterHooks();
  }
  void TearDown() override {
    BrgBridge().Shutdown();
    gBrgFilterHooks = BrgFilterHooks{};
    gMovieHooks = MovieHooks{};
    TbSetResourceModule(nullptr);
    RtSetResourceInstance(nullptr);
    if (module_) FreeLibrary(module_);
    CfgResetForTests();
    unsetenv("KINRA3D_CONFIG");
  }
  testsupport::ScratchDir home_;
  HMODULE module_ = nullptr;
};

TEST_F(FltBridgeTest, APictureImportsThroughTheBmpFilter) {
  std::string rows;
  std::string path = home_.file("picture.bmp");
  testsupport::WriteFileBytes(path, SmallBmp(&rows));
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* pixels = nullptr;
  ASSERT_EQ(BrgImportPicture(path.c_str(), &header, &pixels, nullptr), 1);
  EXPECT_EQ(BrgLastResult(), kBrgDone);
  EXPECT_EQ(header->biWidth, 3);
  EXPECT_EQ(header->biHeight, 2);
  EXPECT_EQ(header->biBitCount, 24);
  EXPECT_EQ(0, std::memcmp(pixels, rows.data(), rows.size()));
  BrgFreePicture(pixels, header);
  // The first start wrote the list file from the filters folder.
  EXPECT_FALSE(testsupport::ReadFileBytes(home_.file("HALVOFLT.INI")).empty());
}

// A packed 24-bit DIB of 4 x 2 whose pixels carry the frame number.
HGLOBAL Frame(int number) {
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + 24);
  BITMAPINFOHEADER* h = (BITMAPINFOHEADER*)GlobalLock(dib);
  std::memset(h, 0, sizeof *h + 24);
  h->biSize = sizeof *h;
  h->biWidth = 4;
  h->biHeight = 2;
  h->biPlanes = 1;
  h->biBitCount = 24;
  h->biSizeImage = 24;
  uint8_t* p = (uint8_t*)(h + 1);
  for (int i = 0; i < 24; ++i) p[i] = (uint8_t)(number * 20 + i);
  GlobalUnlock(dib);
  return dib;
}

// One frame is one picture under the name given; a name that already ends
// in the first frame's number is not numbered twice.
TEST_F(FltBridgeTest, AFrameFileIsNumberedOnlyInASequence) {
  const struct {
    const char* given;
    int32_t count;
    const char* written;
  } cases[] = {{"still.bmp", 1, "still.bmp"}, {"take0001.bmp", 2, "take0001.bmp"}, {"take.2.bmp", 2, "take.20001.bmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const std::string path = home_.file(c.given);
    HGLOBAL dib = Frame(1);
    EXPECT_EQ(gMovieHooks.exportFrame(path.c_str(), dib, c.count, 40.0), 1);
    GlobalFree(dib);
    EXPECT_EQ(gMovieHooks.endExport(), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(home_.file(c.written)).size(), 54u + 24);
  }
  char room[12] = "a/clip.png";
  NumberFirstFrame(room, sizeof room);
  EXPECT_STREQ(room, "a/clip.png") << "a name that does not fit is kept";
}

TEST_F(FltBridgeTest, ThreeFramesExportAsBitmaps) {
  std::string path = home_.file("movie.bmp");
  ASSERT_NE(gMovieHooks.exportFrame, nullptr);
  for (int n = 1; n <= 3; ++n) {
    HGLOBAL dib = Frame(n);
    int32_t ok = n == 1 ? gMovieHooks.exportFrame(path.c_str(), dib, 3, 40.0) : gMovieHooks.exportNextFrame(dib, n);
    EXPECT_EQ(ok, 1) << n;
    GlobalFree(dib);
  }
  EXPECT_EQ(gMovieHooks.endExport(), 1);
  // Each frame's file is numbered, the first too (it was "movie.bmp",
  // without a number, before "movie0002.bmp").
  const char* names[3] = {"movie0001.bmp", "movie0002.bmp", "movie0003.bmp"};
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "an unnumbered file";
  for (int n = 1; n <= 3; ++n) {
    std::string bytes = testsupport::ReadFileBytes(home_.file(names[n - 1]));
    ASSERT_EQ(bytes.size(), 54u + 24) << names[n - 1];
    // The file's bottom-up rows are the DIB's own.
    for (int i = 0; i < 24; ++i) EXPECT_EQ((uint8_t)bytes[54 + i], (uint8_t)(n * 20 + i)) << n << " " << i;
  }
  // The export list and depth questions go through the same registry.
  // The export list and depth questions go through the same registry.
  const char* list = gMovieHooks.exportFilterList();
  ASSERT_NE(list, nullptr);
  bool bmp = false;
  int32_t entry = 0, bmpEntry = 0;
  for (const char* p = list; *p; p += std::strlen(p) + 1) {
    if (entry % 2 == 0 && std::strcmp(p, "Windows Bitmap (*.bmp)") == 0) bmp = true, bmpEntry = entry / 2 + 1;
    ++entry;
  }
  EXPECT_TRUE(bmp);
  EXPECT_EQ(gMovieHooks.formatTakesDepth(bmpEntry, 24), 1);
  // 16 bits (a new document's depth) too: the format's own list says so.
  EXPECT_EQ(gMovieHooks.formatTakesDepth(bmpEntry, 16), 1);
}

// Types a text into the running file dialog's name field and presses Enter,
// on the dialog loop's first idle turn.
void TypeOnIdle(const std::string* text) {
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        const std::string* t = static_cast<const std::string*>(context);
        static int turns = 0;
        HWND dialog = GetActiveWindow();
        if (!dialog) return FALSE;
        if (!t->empty()) {
          SetDlgItemTextA(dialog, edt1, t->c_str());
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          const_cast<std::string*>(t)->clear();
          turns = 0;
          return TRUE;
        }
        // A dialog still open after its input is cancelled, so the test fails.
        if (++turns > 2000) {
          ADD_FAILURE() << "the file dialog stayed open";
          SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
          turns = 0;
        }
        return FALSE;
      },
      const_cast<std::string*>(text));
}

// The bridge's file dialogs are the filter manager's: a picture chosen in
// the import dialog imports, the export dialog completes the name with the
// type's extension, and both remember their folder in the manager's
// settings file.
TEST_F(FltBridgeTest, TheFileDialogsAreTheFilterManagers) {
  CommDlgSetTemplateModule(module_);
  std::string rows;
  std::string path = home_.file("picture.bmp");
  testsupport::WriteFileBytes(path, SmallBmp(&rows));
  std::string typed = path;
  TypeOnIdle(&typed);
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* pixels = nullptr;
  ASSERT_EQ(BrgImportPicture(nullptr, &header, &pixels, nullptr), 1);
  EXPECT_EQ(BrgLastResult(), kBrgDone);
  EXPECT_EQ(header->biWidth, 3);
  EXPECT_EQ(header->biHeight, 2);
  BrgFreePicture(pixels, header);
  const std::string settings = home_.file("FILTDLG.INI");
  char folder[512] = "";
  GetPrivateProfileStringA("ImportDialog", "LastPath", "", folder, sizeof folder, settings.c_str());
  EXPECT_EQ(std::string(folder), home_.path());

  ASSERT_NE(gBrgFilterHooks.fileDialog, nullptr);
  std::string name = home_.file("frame");
  TypeOnIdle(&name);
  BrgDialogRecord dialog = {kFltDialogSize, 0x40000, 0x6000, "Export", nullptr, nullptr};
  char chosen[1024] = "";
  ASSERT_EQ(gBrgFilterHooks.fileDialog(&dialog, chosen, sizeof chosen), 1);
  std::string out = chosen;
  EXPECT_EQ(out.rfind(home_.file("frame."), 0), 0u) << out;
  EXPECT_GT(out.size(), home_.file("frame.").size()) << out;
  HeadlessSetIdleHook(nullptr, nullptr);
  CommDlgSetTemplateModule(nullptr);
}

// A 24-bit bottom-up BMP of 40 x 30 whose pixel at (x, y), y from the top,
// is blue 6x, green 8y, red 77.
std::string GridBmp() {
  std::string pixels;
  for (int row = 29; row >= 0; --row)
    for (int x = 0; x < 40; ++x) pixels += std::string{(char)(6 * x), (char)(8 * row), (char)77};
  std::string header = "BM" + Le(54 + (uint32_t)pixels.size(), 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(40, 4) +
                       Le(30, 4) + Le(1, 2) + Le(24, 2) + Le(0, 4) + Le((uint32_t)pixels.size(), 4) +
                       Le(11811, 4) + Le(11811, 4) + Le(0, 4) + Le(0, 4);
  return header + pixels;
}

// Steps run on later idle turns of the dialogs' loops, each on the active
// window once it holds the control the step names (the file dialog's name
// field, a follow-up dialog's fields).
struct IdleSteps {
  struct Step {
    int control;
    std::function<void(HWND)> run;
  };
  std::vector<Step> steps;
  size_t next = 0;
  int turns = 0;
  void Start() {
    HeadlessSetIdleHook(
        [](void* context) -> BOOL {
          IdleSteps* s = static_cast<IdleSteps*>(context);
          HWND dialog = GetActiveWindow();
          if (!dialog) return FALSE;
          if (s->next < s->steps.size() && GetDlgItem(dialog, s->steps[s->next].control)) {
            s->steps[s->next++].run(dialog);
            s->turns = 0;
            return TRUE;
          }
          if (++s->turns > 2000) {
            ADD_FAILURE() << "a dialog stayed open at step " << s->next;
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            s->turns = 0;
          }
          return FALSE;
        },
        this);
  }
};

void NumberField(HWND d, int id, double value) {
  NbxSetValue(d, id, value, UNIT_NUMBER);
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, 15), LPARAM(GetDlgItem(d, id)));
}

// The import dialog's follow-ups reach the picture: the image-area
// dialog's part arrives cut out, the resample dialog's size scaled.
TEST_F(FltBridgeTest, ThePartOrSizeChosenAfterTheFileDialogIsThePictureImported) {
  CommDlgSetTemplateModule(module_);
  // The follow-up dialogs' number fields, as the program's start registers them.
  ASSERT_NE(NumboxRegister(), 0);
  struct Unregister {
    ~Unregister() { NumboxUnregister(); }
  } unregister;
  const std::string path = home_.file("grid.bmp");
  testsupport::WriteFileBytes(path, GridBmp());
  const std::string settings = home_.file("FILTDLG.INI");
  auto choose = [&](const std::function<void(HWND)>& followUp, int control) {
    IdleSteps script;
    script.steps.push_back({edt1, [&](HWND d) {
                              SetDlgItemTextA(d, edt1, path.c_str());
                              SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                            }});
    script.steps.push_back({control, followUp});
    script.Start();
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* pixels = nullptr;
    int32_t ok = BrgImportPicture(nullptr, &header, &pixels, nullptr);
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(script.next, 2u);
    return std::make_tuple(ok, header, pixels);
  };
  // Mode 1: the part 20 x 20 from (10, 5).
  WritePrivateProfileStringA("ImportDialog", "ImportMode", "1", settings.c_str());
  auto [ok, header, pixels] = choose(
      [](HWND d) {
        NumberField(d, 101, 20);
        NumberField(d, 102, 20);
        NumberField(d, 107, 10);
        NumberField(d, 106, 5);
        SendMessageA(d, WM_COMMAND, IDOK, 0);
      },
      101);
  ASSERT_EQ(ok, 1) << BrgLastResult();
  EXPECT_EQ(header->biWidth, 20);
  EXPECT_EQ(header->biHeight, 20);
  // The top row of the bottom-up result is the picture's row 5 from x 10.
  const uint8_t* top = pixels + 19 * 60;
  EXPECT_EQ(top[0], 60);
  EXPECT_EQ(top[1], 40);
  EXPECT_EQ(top[2], 77);
  EXPECT_EQ(pixels[0], 60);  // the bottom row: row 24
  EXPECT_EQ(pixels[1], 8 * 24);
  BrgFreePicture(pixels, header);
  // Mode 2: half the size.
  WritePrivateProfileStringA("ImportDialog", "ImportMode", "2", settings.c_str());
  std::tie(ok, header, pixels) = choose(
      [](HWND d) {
        NumberField(d, 108, 50);
        SendMessageA(d, WM_COMMAND, IDOK, 0);
      },
      108);
  ASSERT_EQ(ok, 1) << BrgLastResult();
  EXPECT_EQ(header->biWidth, 20);
  EXPECT_EQ(header->biHeight, 15);
  BrgFreePicture(pixels, header);
  CommDlgSetTemplateModule(nullptr);
}

#ifdef KINRA_JPEG_PLUGIN
TEST_F(FltBridgeTest, ThreeFramesExportAsJpeg) {
  std::string path = home_.file("movie.jpg");
  for (int n = 1; n <= 3; ++n) {
    HGLOBAL dib = Frame(n);
    int32_t ok = n == 1 ? gMovieHooks.exportFrame(path.c_str(), dib, 3, 40.0) : gMovieHooks.exportNextFrame(dib, n);
    EXPECT_EQ(ok, 1) << n;
    GlobalFree(dib);
  }
  EXPECT_EQ(gMovieHooks.endExport(), 1);
  for (const char* name : {"movie0001.jpg", "movie0002.jpg", "movie0003.jpg"}) {
    std::string bytes = testsupport::ReadFileBytes(home_.file(name));
    ASSERT_GT(bytes.size(), 100u) << name;
    EXPECT_EQ((uint8_t)bytes[0], 0xFF) << name;
    EXPECT_EQ((uint8_t)bytes[1], 0xD8) << name;
  }
  // A JPEG picture imports back through the same hooks.
  BITMAPINFOHEADER* header = nullptr;
  uint8_t* pixels = nullptr;
  ASSERT_EQ(BrgImportPicture(home_.file("movie0001.jpg").c_str(), &header, &pixels, nullptr), 1);
  EXPECT_EQ(header->biWidth, 4);
  EXPECT_EQ(header->biHeight, 2);
  BrgFreePicture(pixels, header);
}
#endif

}  // namespace

// A vector import: the suite's text metafile plays through the metafile
// filter into the bridge's outline callbacks, node by node, in points.  The
// filter is not in the user's folder: it is one the program ships (in
// filters/ beside the test binary), loaded from there (never copied into
// the user's folder).
std::vector<std::string>* gNodes = nullptr;
int32_t NodeMove(int32_t, float x, float y) {
  gNodes->push_back("m " + std::to_string((int)x) + " " + std::to_string((int)y));
  return 0;
}
int32_t NodeLine(int32_t, float x, float y) {
  gNodes->push_back("l " + std::to_string((int)x) + " " + std::to_string((int)y));
  return 0;
}

TEST_F(FltBridgeTest, ATextMetafileImportsAsOutlines) {
  const std::string path = home_.file("square.tmf");
  // A thousand file units are one inch, 72 points.
  testsupport::WriteFileBytes(path,
                              "@HalvoMF 401 0 0 1000 1000\r\n{\r\n"
                              "@m 0 0 @L 1000 0 @l 1000 500 @cl @p\r\n}\r\n");
  std::vector<std::string> nodes;
  gNodes = &nodes;
  const BrgCallbacks callbacks = {NodeMove, NodeLine, nullptr, nullptr};
  EXPECT_EQ(BrgImportArtwork(&callbacks, path.c_str()), 1) << BrgLastResult();
  gNodes = nullptr;
  EXPECT_TRUE(testsupport::ReadFileBytes(home_.file("filters/tmf.flt")).empty());
  ASSERT_GE(nodes.size(), 3u);
  EXPECT_EQ(nodes[0], "m 0 0");
  EXPECT_EQ(nodes[1], "l 72 0");
  EXPECT_EQ(nodes[2], "l 72 36");
}
