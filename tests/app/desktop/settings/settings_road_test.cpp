// The render and movie settings in the running program on the desktop, as a
// user changes them: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, the settings
// dialog opened from the Render menu, Right on its tab control shows the
// frame range page, the frame rate typed, Return (OK).  The dialog opened a
// second time shows that page again; a rate typed there and Escape (Cancel)
// change nothing.  Escape, then Return, with the focus on the compressor
// page's Movie list end the dialog too.  File > Exit writes the preferences file, whose copy of
// the render output block is read back: the rate of the OK, the settings'
// constant and the defaults of the compressor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "platform/vfw/vfw.h"
#include "platform/user/menu.h"
#include "scene/prefs.h"
#include "scene/rendersetup.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdMovieSettings = 32998;
// The settings dialog's caption (template 262).
const char kDialogCaption[] = "Render and Movie Settings";
constexpr unsigned long kRight = 0xFF53;
constexpr unsigned long kBackSpace = 0xFF08;
constexpr unsigned long kEscape = 0xFF1B;
// The rate the OK keeps (not the default of 30) and the one the Cancel
// throws away.
constexpr int kRateKept = 25;
constexpr int kRateCancelled = 24;

struct SettingsRun : desktop::Road {
  // The dialog's pixels at its opening, after Right and at its second
  // opening.
  Image firstTab, secondTab, reopened;
  bool prefsRead = false;
  std::string prefsPath;
  std::vector<uint8_t> prefs;
  ViewRenderBlock kept{};

  // Nothing saved is read here: this process needs no services.
  SettingsRun() { services = false; }

  // The preferences the program wrote at its end.
  void Ended() override {
    if (failure.empty()) ReadPrefs(dir.file("config-desktop"));
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    std::string why;

    // First opening: the tab control has the focus; Right selects the
    // frame range page, whose rate field Alt+F reaches.
    xdrive::TopWindow dialog;
    if (!Open(x, program, bar, frame.id, geometry, &dialog, &firstTab)) return;
    x.Key(kRight);
    auto grabDialog = [&](Image* out) { return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, out); };
    Image now;
    if (!xdrive::Driver::WaitFor([&] { return grabDialog(&now) && now.Differences(firstTab) > 0; }, kStepWait))
      return (void)Fail("the dialog after Right on its tabs");
    // The page's controls are painted one after another: the first change
    // is not yet the whole page.
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after Right on the tabs");
    if (!desktop::Settled(grabDialog, &secondTab)) return (void)Fail("a settled grab of the second tab");
    TypeRate(x, kRateKept);
    x.Key(desktop::keys::kReturn);
    if (!Closed(x, program, frame.id)) return (void)Fail("the dialog's end after Return");

    // Second opening: the page last shown again; Escape after a typed rate.
    if (!Open(x, program, bar, frame.id, geometry, &dialog, &reopened)) return;
    TypeRate(x, kRateCancelled);
    x.Key(kEscape);
    if (!Closed(x, program, frame.id)) return (void)Fail("the dialog's end after Escape");

    // Third and fourth openings: Right to the compressor page, Alt+M to
    // its Movie list (a control of the page, not of the dialog), then
    // Escape, and the next time Return: each ends the dialog.
    for (unsigned long key : {kEscape, desktop::keys::kReturn}) {
      const std::string name = key == kEscape ? "Escape" : "Return";
      if (!Open(x, program, bar, frame.id, geometry, &dialog, &now)) return;
      if (key == kEscape) {
        x.Key(kRight);
        Image compressor;
        if (!xdrive::Driver::WaitFor([&] { return grabDialog(&compressor) && compressor.Differences(now) > 0; },
                                     kStepWait))
          return (void)Fail("the compressor page after Right on the tabs");
      }
      x.KeyWith(desktop::keys::kAlt, 'm');
      desktop::Pause(200);
      x.Key(key);
      if (!Closed(x, program, frame.id)) return (void)Fail("the dialog's end after " + name + " on the Movie list");
    }

    // A changed rate changed the scene: the question whether to save it
    // before closing is answered No (its N key).
    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    auto askedOrEnded = [&] {
      // (An ended program not yet waited for still "runs": its windows are gone.)
      if (!program.Running() || x.WindowsOf(program.pid()).empty()) return true;
      const unsigned long focus = x.Focus();
      return focus != 0 && focus != frame.id;
    };
    if (!xdrive::Driver::WaitFor(askedOrEnded, kStepWait)) return (void)Fail("the question whether to save the scene");
    if (!x.WindowsOf(program.pid()).empty()) x.Key('n');
    if (!program.Wait(kStepWait, &exitStatus)) {
      std::string shown;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) shown += " \"" + w.name + "\"";
      return (void)Fail("the end after File > Exit; windows:" + shown);
    }
  }

  // Render > settings; the dialog's window and its settled pixels.
  bool Open(xdrive::Driver& x, desktop::Program& program, HMENU bar, unsigned long frame, const std::string& geometry,
            xdrive::TopWindow* dialog, Image* shown) {
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdMovieSettings, frame, true, &why)) return Fail(why);
    auto found = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == x.Focus() && w.name == kDialogCaption) {
          *dialog = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(found, kStepWait)) return Fail("the settings dialog with the focus");
    auto grab = [&](Image* out) { return x.Grab(dialog->id, 0, 0, dialog->width, dialog->height, out); };
    // Mapped and focused comes before painted (and a program that waits for
    // a busy X server looks idle): what is kept is the picture once the
    // program says its input is handled and its pixels are on the screen.
    if (!desktop::Answered(x, frame, geometry)) return Fail("the program's answer with the settings dialog open");
    if (!desktop::Settled(grab, shown)) return Fail("a settled grab of the settings dialog");
    return true;
  }

  // Alt+F to the rate field, its text taken away, the rate typed.
  void TypeRate(xdrive::Driver& x, int rate) {
    x.KeyWith(desktop::keys::kAlt, 'f');
    x.Key(desktop::keys::kEnd);
    for (int i = 0; i < 6; ++i) x.Key(kBackSpace);
    x.Type(std::to_string(rate));
  }

  bool Closed(xdrive::Driver& x, desktop::Program& program, unsigned long frame) {
    return xdrive::Driver::WaitFor(
        [&] {
          if (x.Focus() != frame) return false;
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.name == kDialogCaption) return false;
          return true;
        },
        kStepWait);
  }

  // The preferences file: the one file of the record's size in the
  // program's configuration folder.
  void ReadPrefs(const std::string& config) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(config, error)) {
      if (!entry.is_regular_file() || entry.file_size() != size_t(kPrefsSize)) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() != size_t(kPrefsSize) || bytes[0] != kPrefsVersion) continue;
      prefsPath = entry.path().string();
      prefs = bytes;
      RsReadRenderBlock(prefs.data() + kPrefsRenderBlock, &kept);
      prefsRead = true;
      return;
    }
  }
};

#define SETTINGS_RUN(run) DESKTOP_ROAD(SettingsRun, run)

// Right on the tab control shows another page; the second opening shows
// that page again (the dialog remembers its tab), not the first one.
TEST(DesktopSettings, TheDialogReopensOnTheTabLastShown) {
  SETTINGS_RUN(run);
  EXPECT_GT(run->secondTab.Differences(run->firstTab), 0);
  EXPECT_GT(run->reopened.Differences(run->firstTab), 0);
  // Only the typed rate and the focus differ from the page as Right showed it.
  EXPECT_LT(run->reopened.Differences(run->secondTab), run->reopened.Differences(run->firstTab));
  if (HasFailure()) {
    // The three pictures beside the test, to see what differed.
    xdrive::WriteBmp(run->firstTab, "settings-first.bmp");
    xdrive::WriteBmp(run->secondTab, "settings-second.bmp");
    xdrive::WriteBmp(run->reopened, "settings-reopened.bmp");
  }
}

// The OK on the frame range page keeps the typed rate in the working
// settings, and the preferences' copy of them is filled: the settings'
// constant, the compressor's defaults, a range from the scene's start.
TEST(DesktopSettings, OkKeepsTheTypedRateAndCancelNothing) {
  SETTINGS_RUN(run);
  ASSERT_TRUE(run->prefsRead) << "no preferences file in the configuration folder";
  EXPECT_EQ(run->kept.word16, kRateKept) << run->prefsPath;
  EXPECT_EQ(run->kept.word12, 1);
  EXPECT_EQ(run->kept.aviHandler, kVfwHandlerDIB);
  EXPECT_EQ(run->kept.aviInterleave, 1);
  EXPECT_EQ(run->kept.aviQuality, -1);
  EXPECT_EQ(run->kept.aviKeyFrames, -1);
  EXPECT_GE(run->kept.startTime, 0.0f);
  EXPECT_GE(run->kept.endTime, run->kept.startTime);
}

TEST(DesktopSettings, TheProgramEndsWithStatusZero) {
  SETTINGS_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
