// A new user's files in the running program on the desktop: the program
// started on the virtual X server (KINRA_TEST_DISPLAY; skipped without one)
// with a home of its own whose user-dirs file names ~/Documents, the BMP
// filter installed and no printer anywhere (no print server answers).
// File > New, an extruded object made with its tool in the upper left of
// the active view; then four File > Save As, each with only a name typed:
// the first lands in ~/Documents, a name with a folder moves on to it, the
// next save starts in that folder, and ".." typed with Return goes up one
// before the last name.  Render > Export Picture with Return writes the
// scene's name with the format's extension in the folder last used: read
// back with ImageMagick it is the picture the view shows, the right way
// up.  File > Print says that no printer is set up and offers a file:
// Return (Yes), the file's name, Return; the file holds the page as
// PostScript.  File > Exit ends the program with status 0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kCmdExtrusionTool;
using desktop::kCmdSelectionTools;
using desktop::kSaveWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdSaveAs = 57604;
constexpr UINT kCmdPrint = 57607;
constexpr UINT kCmdExportPicture = 32774;

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// A picture file read through ImageMagick's convert as 8-bit RGB; false
// when convert cannot read it.
bool ReadWithConvert(const std::string& path, const std::string& scratch, Image* out) {
  const std::string ppm = scratch + ".ppm";
  const std::string command = "convert '" + path + "' -strip -depth 8 'ppm:" + ppm + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  const std::string bytes = testsupport::ReadFileBytes(ppm);
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0)
    return false;
  const size_t start = size_t(used) + 1;
  if (bytes.size() < start + size_t(w) * h * 3) return false;
  out->width = w;
  out->height = h;
  out->pixels.resize(size_t(w) * h);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start);
  for (size_t i = 0; i < out->pixels.size(); ++i, p += 3) out->pixels[i] = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
  return true;
}

Image UpsideDown(const Image& in) {
  Image out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      out.pixels[size_t(y) * in.width + x] = in.pixels[size_t(in.height - 1 - y) * in.width + x];
  return out;
}

struct UserFilesRun : desktop::Road {
  std::string documents;
  // The saves: where each landed (empty when it did not).
  std::string first, second, third, fourth;
  // The export: the file, the view's picture on the screen before it.
  std::string exported;
  Image shown;
  // The print: the message's window and the file.
  std::string messageTitle;
  std::string printed;

  UserFilesRun() { services = false; }

  bool Configure(std::map<std::string, std::string>* env) override {
    documents = (*env)["HOME"] + "/Documents";
    const std::string xdg = (*env)["XDG_CONFIG_HOME"];
    const std::string filters = (*env)["KINRA3D_CONFIG"] + "/filters";
    const std::string command = "mkdir -p '" + documents + "/scenes' '" + xdg + "' '" + filters + "' && cp '" +
                                KINRA_BMP_PLUGIN + "' '" + filters + "/bmp.flt'";
    if (std::system(command.c_str()) != 0) return Fail("the home, the configuration and the filters: " + command);
    testsupport::WriteFileBytes(xdg + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                         "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    // No print server: its socket is a file that does not exist.
    (*env)["CUPS_SERVER"] = dir.file("no-print-server");
    return true;
  }

  // File > Save As with `typed` and Return; done once the frame has the
  // focus again and `expected` is there.
  bool SaveTyped(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& typed,
                 const std::string& expected, std::string* landed) {
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdSaveAs, frame, true, &why)) return Fail(why);
    x.Type(typed);
    x.Key(desktop::keys::kReturn);
    auto saved = [&] { return x.Focus() == frame && Exists(expected); };
    if (!xdrive::Driver::WaitFor(saved, kSaveWait)) return Fail("the save of \"" + typed + "\" as " + expected);
    *landed = expected;
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    int active = 0;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdExtrusionTool, kCmdSelectionTools}, &buttons, &active)) return;
    if (!views.count(active)) return (void)Fail("the active view in the geometry file");
    const Rect view = views[active];
    auto grab = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };

    // The object in the upper left: a picture with a top and a bottom.
    Image empty;
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &empty))
      return (void)Fail("a settled grab of the empty view");
    if (!desktop::ChooseTool(x, buttons[kCmdExtrusionTool], grab)) return (void)Fail("the extrusion tool's button");
    x.MovePointer(view.left + view.width() / 4, view.top + view.height() / 4);
    desktop::Pause(100);
    desktop::Click(x);
    Image now;
    if (!xdrive::Driver::WaitFor([&] { return grab(view, &now) && now.Differences(empty) > 0; }, kStepWait))
      return (void)Fail("the view after the click with the extrusion tool");

    if (!SaveTyped(x, bar, frame.id, "first.k3d", documents + "/first.k3d", &first)) return;
    if (!SaveTyped(x, bar, frame.id, "scenes/second.k3d", documents + "/scenes/second.k3d", &second)) return;
    if (!SaveTyped(x, bar, frame.id, "third.k3d", documents + "/scenes/third.k3d", &third)) return;
    // ".." and Return go up; the keys after them reach the same field.
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdSaveAs, frame.id, true, &why)) return (void)Fail(why);
    x.Type("..");
    x.Key(desktop::keys::kReturn);
    x.Type("fourth.k3d");
    x.Key(desktop::keys::kReturn);
    auto up = [&] { return x.Focus() == frame.id && Exists(documents + "/fourth.k3d"); };
    if (!xdrive::Driver::WaitFor(up, kSaveWait)) return (void)Fail("the save of fourth.k3d after \"..\"");
    fourth = documents + "/fourth.k3d";

    // Nothing selected, so no selection marks blink in the view: the
    // selection tool's press on an empty corner of the view.
    if (!desktop::ChooseTool(x, buttons[kCmdSelectionTools], grab)) return (void)Fail("the selection tool's button");
    x.MovePointer(view.right - 12, view.bottom - 12);
    desktop::Pause(100);
    desktop::Click(x);
    // The picture the view shows, with the pointer away from it.
    desktop::PointerToCorner(x);
    // The click handled and the view drawn without the marks (a program
    // that waits for a busy X server looks idle too).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the click in the view");
    if (!desktop::SettledWhileIdle(program.pid(), [&](Image* out) { return grab(view, out); }, &shown))
      return (void)Fail("a settled grab of the view before the export");
    if (!desktop::RunMenuCommand(x, bar, kCmdExportPicture, frame.id, true, &why)) return (void)Fail(why);
    x.Key(desktop::keys::kReturn);
    // The scene's name with the format's extension in lower case (the
    // filter's pattern says "*.BMP").
    const std::vector<std::string> names = {documents + "/fourth.bmp"};
    auto written = [&] {
      if (x.Focus() != frame.id) return false;
      for (const std::string& name : names) {
        struct stat info;
        if (::stat(name.c_str(), &info) == 0 && info.st_size > 54) {
          exported = name;
          return true;
        }
      }
      return false;
    };
    if (!xdrive::Driver::WaitFor(written, kSaveWait)) return (void)Fail("the exported picture " + names[0]);

    // No printer: the message, then the file.
    if (!desktop::RunMenuCommand(x, bar, kCmdPrint, frame.id, true, &why)) return (void)Fail(why);
    const unsigned long message = x.Focus();
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == message) messageTitle = w.name;
    x.Key(desktop::keys::kReturn);
    auto fileDialog = [&] { return x.Focus() != message && x.Focus() != frame.id && x.Focus() != 0; };
    if (!xdrive::Driver::WaitFor(fileDialog, kStepWait)) return (void)Fail("the print file's dialog after Yes");
    const std::string file = dir.file("printed.ps");
    x.Type(file);
    x.Key(desktop::keys::kReturn);
    auto done = [&] {
      struct stat info;
      return x.Focus() == frame.id && ::stat(file.c_str(), &info) == 0 && info.st_size > 0;
    };
    if (!xdrive::Driver::WaitFor(done, kSaveWait)) return (void)Fail("the print file " + file);
    printed = file;
    Exit(x, program, bar, frame.id);
  }
};

#define USERFILES_RUN(run) DESKTOP_ROAD(UserFilesRun, run)

TEST(DesktopUserFiles, SavesStartInTheDocumentsFolderThenInTheLastFolderAndDotDotGoesUp) {
  USERFILES_RUN(run);
  EXPECT_FALSE(run->first.empty());
  EXPECT_FALSE(run->second.empty());
  EXPECT_FALSE(run->third.empty());
  EXPECT_FALSE(run->fourth.empty());
}

// The export proposes the scene's name with the format's extension, and
// the file is the view's picture as the screen shows it, top row first.
TEST(DesktopUserFiles, TheExportedPictureIsTheViewTheRightWayUp) {
  USERFILES_RUN(run);
  Image read;
  ASSERT_TRUE(ReadWithConvert(run->exported, run->dir.file("exported"), &read)) << run->exported;
  ASSERT_EQ(read.width, run->shown.width);
  ASSERT_EQ(read.height, run->shown.height);
  // The view on the screen adds its title strip and the camera's frame to
  // the picture; the scene's own lines are the export's lit pixels, and
  // the screen shows each of them at the same place.
  auto same = [&](const Image& picture) {
    long lit = 0, matched = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i)
      if (picture.pixels[i] != 0) {
        ++lit;
        if (run->shown.pixels[i] == picture.pixels[i]) ++matched;
      }
    return std::make_pair(lit, matched);
  };
  const auto [lit, matched] = same(read);
  const auto [flippedLit, flippedMatched] = same(UpsideDown(read));
  if (HasFailure() || matched * 20 < lit * 19) xdrive::WriteBmp(run->shown, run->dir.file("shown.bmp"));
  EXPECT_GT(lit, 100) << "the exported picture is empty";
  EXPECT_GE(matched * 20, lit * 19) << matched << " of " << lit << " lit pixels are where the view shows them";
  EXPECT_LT(flippedMatched * 2, flippedLit) << "the picture reads the same upside down";
}

TEST(DesktopUserFiles, PrintingWithoutAPrinterSaysSoAndPrintsTheSheetToAFile) {
  USERFILES_RUN(run);
  EXPECT_FALSE(run->messageTitle.empty());
  const std::string ps = testsupport::ReadFileBytes(run->printed);
  ASSERT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u) << ps.substr(0, 64);
  EXPECT_NE(ps.find("%%Pages: 1"), std::string::npos);
  // Ghostscript, where there is one, draws the page: the view's picture at
  // its top left corner, white elsewhere.
  if (std::system("gs --version >/dev/null 2>&1") != 0) return;
  const std::string page = run->dir.file("printed.ppm");
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r20 -sOutputFile='" + page + "' '" + run->printed + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  Image sheet;
  ASSERT_TRUE(ReadWithConvert(page, run->dir.file("printed-page"), &sheet));
  long inked = 0, inkedLow = 0;
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x)
      if (sheet.pixels[size_t(y) * sheet.width + x] != 0xFFFFFF) {
        ++inked;
        if (y > sheet.height / 2) ++inkedLow;
      }
  EXPECT_GT(inked, 20) << "the page is blank";
  EXPECT_EQ(inkedLow, 0) << "the lower half of the sheet has ink";
}

TEST(DesktopUserFiles, TheProgramEndsWithStatusZero) {
  USERFILES_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
