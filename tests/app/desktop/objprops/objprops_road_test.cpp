// The object properties dialog in the running program on the desktop, as a
// user opens it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, Object > New Text
// with "Hi" typed and OK, then Alt held and a double click on the text
// where the first view draws it (where the view differs from the empty
// view).  The dialog comes up as a new top-level window of the program with
// the focus; a new name typed there and Return (OK) renames the object: the
// scene saved with File > Save As names its text object so, which is the
// name the object menu lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "platform/kernel/fileapi.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/headless.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11peer.h"

namespace {

using desktop::kSaveWait;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kTxtAppTitle = 57344;
constexpr UINT kSceneTemplateMenu = 129;
constexpr UINT kCmdFileNew = 57600;
constexpr unsigned int kLeftButton = 1;
constexpr unsigned long kShift = 0xFFE1;  // Shift_L
constexpr unsigned long kHome = 0xFF50;
constexpr unsigned long kTab = 0xFF09;
constexpr unsigned long kRight = 0xFF53;
// The name typed into the dialog's name field.
constexpr char kNewName[] = "Renamed";
// The object properties dialog's caption (the text-mode dialog of a plain
// double click has another).
constexpr char kDialogCaption[] = "Object Properties";
// How long Right is given to bring another page, in milliseconds: well
// within it also in the sanitized program; none comes on the last tab.
constexpr int kLastTabWait = 3000;

void Pause(int ms) { usleep(useconds_t(ms) * 1000); }

// The middle of the dialog's name field: the first white box at least
// 100 pixels wide and 10 tall below the object list at the top (the list's box is
// highlighted while it has the focus).  False without one.
bool NameField(const Image& image, int* px, int* py) {
  constexpr uint32_t kWhite = 0xFFFFFF;
  constexpr int kWide = 100, kTall = 10;
  int top = -1, bottom = -1, left = 0, right = 0;
  for (int y = image.height / 5; y < image.height; ++y) {
    int run = 0, best = 0, bestEnd = 0;
    for (int x = 0; x < image.width; ++x) {
      run = image.pixels[size_t(y) * size_t(image.width) + size_t(x)] == kWhite ? run + 1 : 0;
      if (run > best) best = run, bestEnd = x;
    }
    if (best >= kWide) {
      if (top < 0) top = y, left = bestEnd - best + 1, right = bestEnd;
      bottom = y;
    } else if (top >= 0 && bottom - top + 1 >= kTall) {
      break;
    } else {
      top = -1;  // a line (an edge of the tab control), not a box
    }
  }
  if (top < 0 || bottom - top + 1 < kTall) return false;
  *px = (left + right) / 2;
  *py = (top + bottom) / 2;
  return true;
}

// The pixel of `image` that differs from `empty` nearest to the mean place
// of all the differing ones: a point on the drawn object rather than in a
// gap between its parts.  False when nothing differs.
bool PointOnTheChange(const Image& image, const Image& empty, int* px, int* py) {
  if (image.width != empty.width || image.height != empty.height) return false;
  double sx = 0, sy = 0;
  long count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t i = size_t(y) * size_t(image.width) + size_t(x);
      if (image.pixels[i] == empty.pixels[i]) continue;
      sx += x;
      sy += y;
      ++count;
    }
  if (!count) return false;
  const double mx = sx / double(count), my = sy / double(count);
  double best = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t i = size_t(y) * size_t(image.width) + size_t(x);
      if (image.pixels[i] == empty.pixels[i]) continue;
      const double d = (x - mx) * (x - mx) + (y - my) * (y - my);
      if (best < 0 || d < best) {
        best = d;
        *px = x;
        *py = y;
      }
    }
  return true;
}

struct PropsRun {
  std::string failure;
  testsupport::ScratchDir dir;
  std::string output;
  int exitStatus = -2;
  std::string servicesError;
  unsigned long frameId = 0;
  unsigned long dialogId = 0;     // the window that had the focus after the double click
  bool dialogIsTopLevel = false;  // one of the program's top-level windows
  std::string dialogName;         // its title
  std::vector<Image> pages;       // the dialog with each page, first to last
  bool backOnFirstPage = false;   // Home showed the first page's picture again
  bool savedRead = false;
  std::string savedError;
  std::string textName;  // the saved scene's text object's name
  int textObjects = 0;

  bool Fail(const std::string& step) {
    failure = step;
    return false;
  }

  void Run(const char* display) {
    xdrive::Driver x;
    if (!x.Open(display) || !x.HasTest()) return (void)Fail("the display or its XTest extension");
    HMODULE resources = LoadLibraryA(testsupport::ResourceFile());
    HMENU bar = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(kSceneTemplateMenu)) : nullptr;
    char title[256] = "";
    if (resources) LoadStringA(resources, kTxtAppTitle, title, sizeof title);
    if (bar && title[0]) {
      Drive(x, display, bar, title);
    } else {
      Fail("the menu bar or the title in the resource library");
    }
    if (bar) DestroyMenu(bar);
    if (resources) FreeLibrary(resources);
  }

  void Drive(xdrive::Driver& x, const char* display, HMENU bar, const std::string& title) {
    x.MovePointer(1023, 767);
    const std::string geometry = dir.file("geometry.txt");
    std::map<std::string, std::string> env = {
        {"HOME", dir.file("home")},
        {"XDG_CONFIG_HOME", dir.file("xdg")},
        {"KINRA3D_CONFIG", dir.file("config-desktop")},
        {"KINRA3D_GEOMETRY_FILE", geometry},
        {"DISPLAY", display},
    };
    desktop::Program program;
    if (!program.Start({}, {}, env, dir.file("desktop.log"))) return (void)Fail("the start");
    // This process reads the saved scene with services of its own.
    setenv("KINRA3D_CONFIG", dir.file("config-test").c_str(), 1);
    if (!DesktopStartServices(&servicesError)) servicesError = "services: " + servicesError;
    Steps(x, program, bar, title, geometry);
    output = program.Output();
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) {
    Rect frameRect;
    std::map<int, Rect> views;
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadGeometry(geometry, &frameRect, &views); }, kStartWait))
      return (void)Fail("the geometry file");
    // The splash screen, named like the frame, is gone by the first idle
    // pass: the frame is the window where the geometry file says.
    xdrive::TopWindow frame;
    auto frameThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find(title) != std::string::npos && w.x == frameRect.left && w.y == frameRect.top &&
            w.width == frameRect.width() && w.height == frameRect.height()) {
          frame = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(frameThere, kStartWait)) return (void)Fail("the frame window where the geometry file says");
    frameId = frame.id;
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileNew, frame.id, false, &why)) return (void)Fail(why);
    auto shown = [&] {
      return desktop::ReadGeometry(geometry, &frameRect, &views) && views.count(1) && views[1].width() > 0 &&
             views[1].height() > 0;
    };
    if (!xdrive::Driver::WaitFor(shown, kStepWait)) return (void)Fail("the first view after File > New");
    const Rect view = views[1];
    auto grab = [&](Image* out) {
      return x.Grab(frame.id, view.left - frame.x, view.top - frame.y, view.width(), view.height(), out);
    };
    Image emptyView, textView;
    if (!desktop::Settled(grab, &emptyView)) return (void)Fail("a settled grab of the empty view");

    // Object > New Text, "Hi", OK.
    if (!desktop::RunMenuCommand(x, bar, kCmdObjectNewText, frame.id, true, &why)) return (void)Fail(why);
    x.Type("Hi");
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the text dialog's closing");
    if (!xdrive::Driver::WaitFor([&] { return grab(&textView) && textView.Differences(emptyView) > 0; }, kStepWait))
      return (void)Fail("the view with the new text");
    if (!desktop::Settled(grab, &textView)) return (void)Fail("a settled grab of the view with the text");
    int px = 0, py = 0;
    if (!PointOnTheChange(textView, emptyView, &px, &py)) return (void)Fail("the text's pixels in the view");

    // Alt held, a double click on the text.
    x.MovePointer(view.left + px, view.top + py);
    Pause(100);
    x.KeyState(desktop::keys::kAlt, true);
    Pause(50);
    for (int i = 0; i < 2; ++i) {
      x.PointerButton(kLeftButton, true);
      Pause(30);
      x.PointerButton(kLeftButton, false);
      Pause(30);
    }
    auto dialogUp = [&] {
      const unsigned long focus = x.Focus();
      if (!focus || focus == frame.id) return false;
      dialogId = focus;
      return true;
    };
    const bool up = xdrive::Driver::WaitFor(dialogUp, kStepWait);
    x.KeyState(desktop::keys::kAlt, false);
    if (!up) return (void)Fail("the properties dialog after Alt and a double click on the text");
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == dialogId) dialogIsTopLevel = true;
    if (!dialogIsTopLevel) return (void)Fail("the focus in a top-level window of the program");

    // The dialog opens with the object list focused; the user clicks into
    // the name field (the wide white box below the list), selects its text
    // with End and Shift+Home, types the new name over it; Return is OK.
    xdrive::TopWindow dialog;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == dialogId) dialog = w;
    dialogName = dialog.name;
    if (!WalkThePages(x, program.pid(), dialog)) return;

    Image shot;
    int ex = 0, ey = 0;
    auto fieldShown = [&] {
      return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, &shot) && NameField(shot, &ex, &ey);
    };
    if (!xdrive::Driver::WaitFor(fieldShown, kStepWait)) return (void)Fail("the name field in the dialog");
    x.MovePointer(dialog.x + ex, dialog.y + ey);
    Pause(100);
    x.PointerButton(kLeftButton, true);
    Pause(50);
    x.PointerButton(kLeftButton, false);
    Pause(100);
    x.Key(desktop::keys::kEnd);
    x.KeyWith(kShift, kHome);
    x.Type(kNewName);
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the properties dialog's closing");

    if (!Save(x, bar, frame.id, "renamed.k3d")) return;
    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    if (!program.Wait(kStepWait, &exitStatus)) return (void)Fail("the end after File > Exit");
  }

  // The pages as a user walks them: Tab from the object list to the tab
  // control, then Right from page to page until no other page comes (the
  // tab control stops at its last tab), Home back to the first page.  Each
  // page is taken once it has settled.
  bool WalkThePages(xdrive::Driver& x, pid_t pid, const xdrive::TopWindow& dialog) {
    auto grab = [&](Image* out) { return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, out); };
    // Tab moves the focus mark from the list to the tab control: the first
    // page is what settles after that change.
    Image page, opened;
    if (!desktop::SettledWhileIdle(pid, grab, &opened)) return Fail("a settled grab of the dialog");
    x.Key(kTab);
    if (!xdrive::Driver::WaitFor([&] { return grab(&page) && !(page == opened); }, kStepWait))
      return Fail("the focus on the tabs after Tab");
    if (!desktop::SettledWhileIdle(pid, grab, &page)) return Fail("a settled grab of the dialog's first page");
    pages.push_back(page);
    // Another page changes the tab strip and the page's area below it: more
    // than a sixth of the dialog.  The surface page's preview, refined for
    // seconds after its page is shown, changes only its own small box, and
    // the tab's highlight alone only the strip.
    auto anotherPage = [&](const Image& now) {
      return desktop::ChangedBox(now, pages.back()).area() > long(now.width) * long(now.height) / 6;
    };
    constexpr int kMostPages = 8;
    for (int i = 1; i < kMostPages; ++i) {
      x.Key(kRight);
      // No other page within the wait: that was the last tab.
      Image now;
      if (!xdrive::Driver::WaitFor([&] { return grab(&now) && anotherPage(now); }, kLastTabWait)) break;
      // The tab's highlight, the page's background, its controls and its
      // preview come one after another: the page is what they settle on.
      if (!desktop::SettledWhileIdle(pid, grab, &now))
        return Fail("a settled grab of page " + std::to_string(pages.size() + 1));
      pages.push_back(now);
    }
    x.Key(kHome);
    Image back;
    backOnFirstPage = xdrive::Driver::WaitFor([&] { return grab(&back) && back == pages.front(); }, kStepWait);
    return true;
  }

  // File > Save As, the path typed, Return; then the file read back.
  bool Save(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name) {
    const std::string path = dir.file(name);
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileSaveAs, frame, true, &why)) return Fail(why);
    x.Type(path);
    x.Key(desktop::keys::kReturn);
    auto saved = [&] { return x.Focus() == frame && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (!xdrive::Driver::WaitFor(saved, kSaveWait)) return Fail("the save of " + name);
    const unsigned char docName[] = "\x05Saved";
    SceneDoc doc = testsupport::ReadSceneChunk(path, docName, &savedError);
    if (!doc) return true;
    savedRead = true;
    // The text object is a top-level object (its letters are its children).
    for (SceneObject* o = (*doc)->sceneRoot; o; o = o->next)
      if (o->type == kObjText) {
        if (++textObjects == 1) textName = testsupport::PName(o->name);
      }
    DocDispose(doc);
    return true;
  }
};

std::unique_ptr<PropsRun> gRun;

PropsRun* TheRun() {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  if (!gRun) {
    gRun = std::make_unique<PropsRun>();
    x11test::DisplayLock lock;
    lock.Take(display);
    gRun->Run(display);
  }
  return gRun.get();
}

class RunCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    gRun.reset();
    DesktopStopServices();
  }
};
const auto* gCleanup = ::testing::AddGlobalTestEnvironment(new RunCleanup);

#define PROPS_RUN(run)                                                                       \
  PropsRun* run = TheRun();                                                                  \
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";                         \
  ASSERT_TRUE(run->failure.empty()) << "failed at: " << run->failure << "\n" << run->output; \
  ASSERT_TRUE(run->servicesError.empty()) << run->servicesError

TEST(DesktopObjectProps, AltDoubleClickOnTheTextOpensTheDialogWindow) {
  PROPS_RUN(run);
  EXPECT_NE(run->dialogId, 0u);
  EXPECT_NE(run->dialogId, run->frameId);
  EXPECT_TRUE(run->dialogIsTopLevel);
  EXPECT_EQ(run->dialogName, kDialogCaption);
}

// A text object's dialog has four pages (name, text, surface, bevel): the
// keyboard walk sees four different pictures, and Home returns to the
// first, where the rename is then typed.
TEST(DesktopObjectProps, TheTextObjectsDialogShowsFourPages) {
  PROPS_RUN(run);
  EXPECT_EQ(run->pages.size(), 4u);
  for (size_t i = 0; i < run->pages.size(); ++i)
    for (size_t j = i + 1; j < run->pages.size(); ++j)
      EXPECT_GT(run->pages[i].Differences(run->pages[j]), 0) << "pages " << i << " and " << j;
  EXPECT_TRUE(run->backOnFirstPage);
}

TEST(DesktopObjectProps, TheNameTypedInTheDialogNamesTheObject) {
  PROPS_RUN(run);
  ASSERT_TRUE(run->savedRead) << run->savedError;
  EXPECT_EQ(run->textObjects, 1);
  EXPECT_EQ(run->textName, kNewName);
}

TEST(DesktopObjectProps, TheProgramEndsWithStatusZero) {
  PROPS_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
