// The import dialog in the running program on the desktop, as a user
// brings a picture into the outline workshop: the program started on the
// virtual X server (KINRA_TEST_DISPLAY; skipped without one), File > New,
// an extruded object made with its tool and double-clicked, which opens the
// workshop; Workshop > Import Trace Picture... opens the import dialog; the
// folder of three pictures that this test made with ImageMagick's convert
// (a BMP with today's 124-byte header, a PNG, a Targa) typed into the name
// field with Return; a click on the second picture, the PNG, shows it in
// the dialog's preview; OK (Return) imports it, and the
// workshop draws it.  The dialog's picture with the preview is kept beside
// the test's results (import-dialog.bmp in its working folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kCmdExtrusionTool;
using desktop::kCmdSelectionTools;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kShopTemplateMenu = 130;
constexpr UINT kShopCmdImportTrace = 32810;
constexpr UINT kShopCmdCancel = 32937;
// The workshop frame's status bar, at its bottom (pixels, at most).
constexpr int kStatusBar = 24;
// The workshop's closing bar above the status line, and its tool box down
// the left edge, at most.
constexpr int kClosingBar = 30;
constexpr int kToolBoxWidth = 40;
const char kPictureFile[] = "import-dialog.bmp";
// The file dialog (template 1547) and its list of the folder's entries.
constexpr UINT kFileDialogTemplate = 1547;
constexpr int kFileListItem = 0x460;

// The three pictures of the folder, in the order the dialog lists them:
// each of one colour and of its own size.
struct Picture {
  const char* name;
  int width, height;
  uint32_t colour;  // 0x00RRGGBB
};
constexpr Picture kPictures[] = {
    {"first.bmp", 40, 30, 0xFF0000},
    {"second.png", 64, 32, 0x00FF00},
    {"third.tga", 30, 60, 0x0000FF},
};
constexpr const Picture& kChosen = kPictures[1];

// ImageMagick's output format for a file name: by the extension (its BMPs
// have today's 124-byte header).
std::string Format(const std::string&) { return ""; }

// A band of the list's rows holding text: rows top to bottom, and the
// left-most text pixel.
struct Band {
  int top = 0, bottom = 0, left = 0;
};

// The bands of rows with dark pixels (the entries' names), top to bottom.
std::vector<Band> TextRows(const Image& list) {
  std::vector<Band> bands;
  bool in = false;
  // The list's border is left out.
  for (int y = 2; y < list.height - 2; ++y) {
    int first = -1, dark = 0;
    for (int x = 2; x < list.width - 2; ++x) {
      const uint32_t p = list.pixels[size_t(y) * size_t(list.width) + size_t(x)];
      if (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) >= 200) continue;
      if (first < 0) first = x;
      ++dark;
    }
    // A line across the list is its frame, not a name.
    if (2 * dark > list.width) first = -1;
    // A name's rows may have a gap of a row or two (a descender below the
    // line): those stay one band.
    if (first >= 0 && !in && (bands.empty() || y - bands.back().bottom > 2)) bands.push_back(Band{y, y + 1, first});
    if (first >= 0) {
      bands.back().bottom = y + 1;
      bands.back().left = std::min(bands.back().left, first);
    }
    in = first >= 0;
  }
  return bands;
}

// The box of the pixels of exactly one colour.
desktop::Box BoxOf(const Image& image, uint32_t colour) {
  desktop::Box box{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[size_t(y) * size_t(image.width) + size_t(x)] == colour) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box.empty() ? desktop::Box{} : box;
}

struct ImportRun : desktop::Road {
  HMENU shopBar = nullptr;
  int listedRows = 0;
  desktop::Box previewBox, shopBox;
  long othersShown = 0;
  bool pictureKept = false;
  std::string dialogTitle;

  ImportRun() {
    services = false;
    resourcesMissing = "the menu bars or the title in the resource library";
  }

  // What follows the file dialog's Return before the workshop has the
  // focus again: nothing in the import mode that takes the whole picture.
  virtual bool AfterTheFileDialog(xdrive::Driver&, desktop::Program&, unsigned long, unsigned long) { return true; }

  bool Load() override {
    shopBar = Menu(kShopTemplateMenu);
    return shopBar != nullptr;
  }

  // The program's filters folder with the BMP, PNG and TGA plug-ins (as an
  // installation has them), and the folder of pictures, made with
  // ImageMagick.
  bool Configure(std::map<std::string, std::string>* env) override {
    const std::string filters = (*env)["KINRA3D_CONFIG"] + "/filters";
    const std::string folder = dir.file("pictures");
    std::string command = "mkdir -p '" + filters + "' '" + folder + "' && cp '" KINRA_BMP_PLUGIN "' '" + filters +
                          "/bmp.flt' && cp '" KINRA_TGA_PLUGIN "' '" + filters + "/tga.flt' && cp '" KINRA_PNG_PLUGIN "' '" +
                          filters + "/png.flt'";
    for (const Picture& p : kPictures) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "#%06X", p.colour);
      command += " && convert -size " + std::to_string(p.width) + "x" + std::to_string(p.height) + " 'xc:" + colour +
                 "' '" + Format(p.name) + folder + "/" + p.name + "'";
    }
    if (std::system(command.c_str()) != 0) return Fail("the pictures made with ImageMagick's convert: " + command);
    // The import dialog remembers its folder and the preview's check in
    // the filter dialogs' settings file: it opens on the pictures' folder
    // with the preview on, as after an import from there.
    FILE* settings = std::fopen(((*env)["KINRA3D_CONFIG"] + "/FILTDLG.INI").c_str(), "w");
    if (!settings) return Fail("the filter dialogs' settings file");
    std::fprintf(settings, "[ImportDialog]\nLastPath=%s\nPreview=1\n", folder.c_str());
    if (std::fclose(settings) != 0) return Fail("the filter dialogs' settings file");
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdExtrusionTool, kCmdSelectionTools}, &buttons))
      return;
    std::string why;
    const Rect view = views[1], tool = buttons[kCmdExtrusionTool], arrow = buttons[kCmdSelectionTools];
    auto grab = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    Image emptyView;
    if (!MakeExtrusion(x, frame, view, tool, &emptyView)) return;
    if (!desktop::ChooseTool(x, arrow, grab)) return (void)Fail("the selection tools' button after the click");

    // A double click on the object: the workshop.
    x.MovePointer(view.centreX(), view.centreY());
    Pause(300);
    desktop::Click(x);
    Pause(60);
    desktop::Click(x);
    xdrive::TopWindow shop;
    auto shopThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (!w.name.empty() && w.name[0] == '[' && w.width > 100 && w.id == x.Focus()) {
          shop = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(shopThere, kStepWait)) return (void)Fail("the workshop with the focus" + desktop::ProgramWindows(x, program));
    desktop::PointerToCorner(x);
    Image workshopBefore;
    // The workshop opens maximised when the scene frame is (as a new
    // configuration starts it): its frame then lies just outside the
    // screen, and the server gives the pixels of the part on the screen
    // only.
    int screenWidth = 0, screenHeight = 0;
    x.ScreenSize(&screenWidth, &screenHeight);
    const int shopLeft = std::max(0, -shop.x), shopTop = std::max(0, -shop.y);
    const int shopWidth = std::min(shop.x + shop.width, screenWidth) - std::max(shop.x, 0);
    const int shopHeight = std::min(shop.y + shop.height, screenHeight) - std::max(shop.y, 0);
    auto grabShop = [&](Image* out) { return x.Grab(shop.id, shopLeft, shopTop, shopWidth, shopHeight, out); };
    // Settled while the program waits for input: a workshop still painting
    // (slow on a loaded machine) would make the whole of it count as changed.
    // Its bars are painted one by one, and take their states at its first
    // idle update; on a loaded server that painting can arrive after a
    // stretch that already looks still.  The workshop is ready once its tool
    // box (down its left edge, below the menu bar) shows its tools enabled,
    // drawn in black, not greyed, and its closing bar (above the status
    // line) shows the black label of its check box.
    auto darkIn = [](const Image& im, int left, int top, int right, int bottom) {
      long dark = 0;
      for (int y = std::max(0, top); y < std::min(im.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(im.width, right); ++x) {
          const uint32_t p = im.pixels[size_t(y) * size_t(im.width) + size_t(x)];
          if (((p >> 16) & 0xFF) < 48 && ((p >> 8) & 0xFF) < 48 && (p & 0xFF) < 48) ++dark;
        }
      return dark;
    };
    // (The buttons' own edges give some 260 dark pixels greyed or not; the
    // enabled tools' black drawing doubles that.)  The label's band starts
    // 26 rows above the status line: higher up, the views' black edge (at
    // 30 rows) would pass for it before the closing bar is drawn.
    auto toolsEnabled = [&](const Image& im) {
      return darkIn(im, 2, 50, 40, 200) >= 400 &&
             darkIn(im, 20, im.height - kStatusBar - 26, 200, im.height - kStatusBar - 2) >= 20;
    };
    bool ready = false;
    for (int look = 0; look < 20 && !ready; ++look) {
      if (!desktop::SettledWhileIdle(program.pid(), grabShop, &workshopBefore))
        return (void)Fail("a settled grab of the workshop");
      ready = toolsEnabled(workshopBefore);
    }
    if (!ready) {
      xdrive::WriteBmp(workshopBefore, "shop-before.bmp");
      return (void)Fail("the workshop's tools enabled");
    }

    // Workshop > Import Trace Picture...: the import dialog.
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdImportTrace, shop.id, false, &why)) return (void)Fail(why);
    xdrive::TopWindow dialog;
    // The dialog: the program's focused window other than the workshop, of
    // a dialog's size (not a menu on its way out).
    auto dialogThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == x.Focus() && w.id != shop.id && w.width > 200 && w.height > 200) {
          dialog = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(dialogThere, kStepWait)) return (void)Fail("the import dialog" + desktop::ProgramWindows(x, program));
    dialogTitle = dialog.name;
    Image picture;
    auto grabDialog = [&](Image* out) { return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, out); };
    Rect listAt;
    if (!desktop::DialogItemRect(kFileDialogTemplate, kFileListItem, &listAt, &why)) return (void)Fail(why);

    // The list shows the folder's three pictures.
    auto grabList = [&](Image* out) {
      return x.Grab(dialog.id, listAt.left, listAt.top, listAt.width(), listAt.height(), out);
    };
    Image list, now;
    // The dialog lists the folder once it has read it: wait for the three
    // names themselves (a list that merely holds still for a while may not
    // be filled yet on a loaded machine), then for the program to be idle.
    std::vector<Band> rows;
    xdrive::Driver::WaitFor([&] { return grabList(&list) && (rows = TextRows(list)).size() == 3; }, kStepWait);
    if (!desktop::SettledWhileIdle(program.pid(), grabList, &list)) return (void)Fail("a settled grab of the folder's files");
    rows = TextRows(list);
    listedRows = int(rows.size());
    if (rows.size() != 3) {
      xdrive::WriteBmp(list, "list.bmp");
      return (void)Fail("three lines of files in the list (" + std::to_string(rows.size()) + ")");
    }

    // A click on the second file's name: the preview shows its picture.
    x.MovePointer(dialog.x + listAt.left + rows[1].left + 4, dialog.y + listAt.top + (rows[1].top + rows[1].bottom) / 2);
    Pause(100);
    desktop::Click(x);
    desktop::PointerToCorner(x);
    if (!xdrive::Driver::WaitFor([&] { return grabDialog(&now) && BoxOf(now, kChosen.colour).area() > 0; }, kStepWait))
      return (void)Fail("the chosen picture's colour in the dialog's preview");
    // (The name field's caret may blink: a small part that keeps changing.)
    if (!desktop::SettledWhileIdle(program.pid(), grabDialog, &picture))
      return (void)Fail("a settled grab of the dialog with the preview");
    previewBox = BoxOf(picture, kChosen.colour);
    for (const Picture& p : kPictures)
      if (&p != &kChosen) othersShown += BoxOf(picture, p.colour).area();
    pictureKept = xdrive::WriteBmp(picture, kPictureFile);

    // Import (Return): the workshop draws the picture.
    x.Key(desktop::keys::kReturn);
    if (!AfterTheFileDialog(x, program, dialog.id, shop.id)) return;
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, dialog.id) && x.Focus() == shop.id; }, kStepWait))
      return (void)Fail("the workshop's focus after the import" + desktop::ProgramWindows(x, program));
    // The workshop draws its trace picture (a black and white copy of the
    // picture, under the grid) at the picture's size in pixels while its
    // view has the scale it opens with: what changed is that rectangle.
    Image workshop;
    if (!xdrive::Driver::WaitFor([&] { return grabShop(&now) && now.Differences(workshopBefore) > 0; }, kStepWait))
      return (void)Fail("the workshop after the import");
    if (!desktop::SettledWhileIdle(program.pid(), grabShop, &workshop))
      return (void)Fail("a settled grab of the workshop after the import");
    // Only the views count: the tool box down the left edge, the closing
    // bar and the status line below them are painted piece by piece (on a
    // loaded machine the grab before may hold a part of them) and the
    // status text changes.
    const int viewsBottom = shopHeight - kStatusBar - kClosingBar;
    shopBox = desktop::ChangedBox(workshopBefore.Crop(kToolBoxWidth, 0, shopWidth - kToolBoxWidth, viewsBottom),
                                  workshop.Crop(kToolBoxWidth, 0, shopWidth - kToolBoxWidth, viewsBottom));
    // A box of another size: both grabs are kept to show what else changed.
    if (shopBox.right - shopBox.left != kChosen.width || shopBox.bottom - shopBox.top != kChosen.height) {
      xdrive::WriteBmp(workshopBefore, "shop-before.bmp");
      xdrive::WriteBmp(workshop, "shop-after.bmp");
    }

    // Workshop > Cancel brings the scene frame back; File > Exit, and No
    // to the question whether to save the scene.
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdCancel, shop.id, false, &why)) return (void)Fail(why);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the scene frame's focus after Workshop > Cancel" + desktop::ProgramWindows(x, program));
    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    auto askedOrEnded = [&] {
      if (!program.Running() || x.WindowsOf(program.pid()).empty()) return true;
      const unsigned long focus = x.Focus();
      return focus != 0 && focus != frame.id;
    };
    if (!xdrive::Driver::WaitFor(askedOrEnded, kStepWait)) return (void)Fail("the question whether to save the scene");
    if (!x.WindowsOf(program.pid()).empty()) x.Key('n');
    if (!program.Wait(kStepWait, &exitStatus)) return (void)Fail("the end after File > Exit" + desktop::ProgramWindows(x, program));
  }

};

#define IMPORT_RUN(run) DESKTOP_ROAD(ImportRun, run)

// The same import in the crop mode (the dialog's remembered mode 1), of a
// second picture whose top half is green and bottom half magenta: after
// the file dialog the image area dialog shows the picture in its
// selection control, which must show it the right way up; Return there
// imports the whole of it, framed as the dialog opens.
constexpr uint32_t kBottomHalf = 0xFF00FF;
const char kAreaPictureFile[] = "image-area-dialog.bmp";

// The pixels of exactly one colour: how many, and their mean row.
struct Spread {
  long count = 0;
  double meanY = 0;
};
Spread SpreadOf(const Image& image, uint32_t colour) {
  Spread s;
  double sum = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[size_t(y) * size_t(image.width) + size_t(x)] == colour) {
        ++s.count;
        sum += y;
      }
  if (s.count) s.meanY = sum / double(s.count);
  return s;
}

struct CropRun : ImportRun {
  Spread top, bottom;
  int shownHeight = 0;
  bool areaKept = false;

  bool Configure(std::map<std::string, std::string>* env) override {
    if (!ImportRun::Configure(env)) return false;
    const std::string second = dir.file("pictures") + "/" + kChosen.name;
    const std::string command = "convert -size 64x32 'xc:#00FF00' -fill '#FF00FF' -draw 'rectangle 0,16 63,31' '" +
                                second + "'";
    if (std::system(command.c_str()) != 0) return Fail("the two-colour picture made with convert: " + command);
    FILE* settings = std::fopen(((*env)["KINRA3D_CONFIG"] + "/FILTDLG.INI").c_str(), "w");
    if (!settings) return Fail("the filter dialogs' settings file");
    std::fprintf(settings, "[ImportDialog]\nLastPath=%s\nPreview=1\nImportMode=1\n",
                 dir.file("pictures").c_str());
    if (std::fclose(settings) != 0) return Fail("the filter dialogs' settings file");
    return true;
  }

  bool AfterTheFileDialog(xdrive::Driver& x, desktop::Program& program, unsigned long fileDialog,
                          unsigned long shop) override {
    xdrive::TopWindow area;
    auto areaThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == x.Focus() && w.id != shop && w.id != fileDialog && w.width > 200 && w.height > 150) {
          area = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(areaThere, kStepWait))
      return Fail("the image area dialog" + desktop::ProgramWindows(x, program));
    auto grab = [&](Image* out) { return x.Grab(area.id, 0, 0, area.width, area.height, out); };
    Image now, picture;
    if (!xdrive::Driver::WaitFor([&] { return grab(&now) && BoxOf(now, kBottomHalf).area() > 0; }, kStepWait))
      return Fail("the picture in the image area dialog");
    if (!desktop::SettledWhileIdle(program.pid(), grab, &picture)) return Fail("a settled grab of the image area");
    top = SpreadOf(picture, kChosen.colour);
    bottom = SpreadOf(picture, kBottomHalf);
    const desktop::Box green = BoxOf(picture, kChosen.colour), magenta = BoxOf(picture, kBottomHalf);
    shownHeight = std::max(green.bottom, magenta.bottom) - std::min(green.top, magenta.top);
    areaKept = xdrive::WriteBmp(picture, kAreaPictureFile);
    x.Key(desktop::keys::kReturn);
    return true;
  }
};

#define CROP_RUN(run) DESKTOP_ROAD(CropRun, run)

#ifndef KINRA_IMPORT_CROP_ROAD
// (A test binary has one road: the crop mode's is tests/app/desktop/importcrop.)

// The dialog opens on the remembered folder and lists its three pictures;
// a click on the second shows it in the preview: its colour, scaled into
// the square area keeping its proportions (64 x 32 into 96 x 48), and
// nothing of the others.  A picture of the dialog is kept.
TEST(DesktopImport, TheSecondPictureClickedShowsInThePreview) {
  IMPORT_RUN(run);
  EXPECT_EQ(run->listedRows, 3);
  // The title names what the dialog imports.
  EXPECT_EQ(run->dialogTitle, "Import Picture");
  // (The area's frame covers its first and last column.)
  EXPECT_NEAR(run->previewBox.right - run->previewBox.left, 96, 2);
  EXPECT_EQ(run->previewBox.bottom - run->previewBox.top, 48);
  EXPECT_EQ(run->othersShown, 0);
  EXPECT_TRUE(run->pictureKept) << kPictureFile;
}

// OK imports the picture into the workshop, which draws it at its size.
TEST(DesktopImport, TheImportedPictureHasItsSizeInTheWorkshop) {
  IMPORT_RUN(run);
  EXPECT_EQ(run->shopBox.right - run->shopBox.left, kChosen.width);
  EXPECT_EQ(run->shopBox.bottom - run->shopBox.top, kChosen.height);
}

TEST(DesktopImport, TheProgramEndsWithStatusZero) {
  IMPORT_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

#else

// The image area dialog shows the picture as the file holds it: the green
// half above the magenta one, as much of each, their middles some half the
// shown height apart.  (The selection's frame and handles, drawn inverted
// over the picture's edge, turn a few pixels of each half into the other
// colour.)
TEST(DesktopImport, TheImageAreaShowsThePictureTheRightWayUp) {
  CROP_RUN(run);
  ASSERT_GT(run->top.count, 1000);
  ASSERT_GT(run->bottom.count, 1000);
  EXPECT_LT(run->top.meanY, run->bottom.meanY);
  EXPECT_GT(run->bottom.meanY - run->top.meanY, run->shownHeight * 0.4);
  EXPECT_NEAR(double(run->top.count) / double(run->bottom.count), 1.0, 0.1);
  EXPECT_TRUE(run->areaKept) << kAreaPictureFile;
}

// The whole picture framed as the dialog opens is the part imported.
TEST(DesktopImport, TheFramedPictureIsImportedWhole) {
  CROP_RUN(run);
  EXPECT_EQ(run->shopBox.right - run->shopBox.left, kChosen.width);
  EXPECT_EQ(run->shopBox.bottom - run->shopBox.top, kChosen.height);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

#endif

}  // namespace
