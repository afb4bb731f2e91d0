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

#include <map>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kLeftButton;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

constexpr unsigned long kShift = 0xFFE1;  // Shift_L
constexpr unsigned long kHome = 0xFF50;
constexpr unsigned long kTab = 0xFF09;
constexpr unsigned long kRight = 0xFF53;
// The name typed into the dialog's name field.
constexpr char kNewName[] = "Renamed";
// The object properties dialog's caption (the text-mode dialog of a plain
// double click has another).
constexpr char kDialogCaption[] = "Object Properties";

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

// A point inside the drawn object: of the pixels that do not differ from
// `empty` and that the differing ones close in (no path of such pixels
// leads to the picture's edge), the one nearest the mean place of the
// differing pixels.  A wire view draws a letter as its outline, and a click
// on the outline's own pixel may fall just beside the letter; inside it the
// click hits.  Without a closed-in pixel (a shaded view), the differing
// pixel nearest that place.  False when nothing differs.
bool PointOnTheChange(const Image& image, const Image& empty, int* px, int* py) {
  if (image.width != empty.width || image.height != empty.height) return false;
  const int w = image.width, h = image.height;
  std::vector<char> open(size_t(w) * size_t(h), 0);  // reached from the edge
  std::vector<size_t> pending;
  auto same = [&](size_t i) { return image.pixels[i] == empty.pixels[i]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && same(size_t(y) * size_t(w) + size_t(x))) {
        open[size_t(y) * size_t(w) + size_t(x)] = 1;
        pending.push_back(size_t(y) * size_t(w) + size_t(x));
      }
  while (!pending.empty()) {
    const size_t i = pending.back();
    pending.pop_back();
    const int x = int(i % size_t(w)), y = int(i / size_t(w));
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
      const size_t j = size_t(ny[k]) * size_t(w) + size_t(nx[k]);
      if (open[j] || !same(j)) continue;
      open[j] = 1;
      pending.push_back(j);
    }
  }
  double cx = 0, cy = 0;
  long changed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!same(size_t(y) * size_t(w) + size_t(x))) cx += x, cy += y, ++changed;
  if (!changed) return false;
  cx /= double(changed);
  cy /= double(changed);
  double inside = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (!same(i) || open[i]) continue;
      const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (inside < 0 || d < inside) inside = d, *px = x, *py = y;
    }
  if (inside >= 0) return true;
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

struct PropsRun : desktop::Road {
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

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    frameId = frame.id;
    std::string why;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    const Rect view = views[1];
    auto grab = [&](Image* out) { return desktop::GrabOf(x, frame, view, out); };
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
    // The text drawn whole (its first pixels are not yet all of it).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after New Text");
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
    if (!WalkThePages(x, program.pid(), frame.id, geometry, dialog)) return;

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
    Exit(x, program, bar, frame.id);
  }

  // The pages as a user walks them: Tab from the object list to the tab
  // control, then Right from page to page until no other page comes (the
  // tab control stops at its last tab), Home back to the first page.  Each
  // page is taken once it has settled.
  bool WalkThePages(xdrive::Driver& x, pid_t pid, unsigned long frame, const std::string& geometry,
                    const xdrive::TopWindow& dialog) {
    auto grab = [&](Image* out) { return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, out); };
    // What a key did is drawn once the program answers (it looks idle while
    // it waits for a busy X server as well), then settles.
    // Tab moves the focus mark from the list to the tab control: the first
    // page is what settles after that change.
    Image page, opened;
    if (!desktop::Answered(x, frame, geometry)) return Fail("the program's answer with the dialog open");
    if (!desktop::SettledWhileIdle(pid, grab, &opened)) return Fail("a settled grab of the dialog");
    x.Key(kTab);
    if (!xdrive::Driver::WaitFor([&] { return grab(&page) && !(page == opened); }, kStepWait))
      return Fail("the focus on the tabs after Tab");
    if (!desktop::Answered(x, frame, geometry)) return Fail("the program's answer after Tab");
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
      // The program's answer says it has handled the key and drawn what it
      // changed, however long a loaded machine takes for that.  The tab's
      // highlight, the page's background, its controls and its preview
      // come one after another: the page is what they settle on.
      Image now;
      if (!desktop::Answered(x, frame, geometry))
        return Fail("the program's answer after Right to page " + std::to_string(pages.size() + 1));
      if (!desktop::SettledWhileIdle(pid, grab, &now))
        return Fail("a settled grab after Right to page " + std::to_string(pages.size() + 1));
      // No other page after the key: that was the last tab.
      if (!anotherPage(now)) break;
      // A page's controls can come after a pause on a loaded machine; a
      // picture whose changes all lie below the tab strip (where the first
      // page change began) is the same page finished, not the next one.
      if (pages.size() >= 2 && desktop::ChangedBox(now, pages.back()).top > desktop::ChangedBox(pages[1], pages[0]).top + 4) {
        pages.back() = now;
        continue;
      }
      pages.push_back(now);
    }
    x.Key(kHome);
    Image back;
    backOnFirstPage = xdrive::Driver::WaitFor([&] { return grab(&back) && back == pages.front(); }, kStepWait);
    return true;
  }

  // File > Save As; then the file read back.
  bool Save(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name) {
    std::string path;
    if (!SaveAs(x, bar, frame, name, &path)) return false;
    savedRead = desktop::LookAtSavedScene(path, &savedError, [&](SceneDoc doc) {
      // The text object is a top-level object (its letters are its children).
      for (SceneObject* o = (*doc)->sceneRoot; o; o = o->next)
        if (o->type == kObjText) {
          if (++textObjects == 1) textName = testsupport::PName(o->name);
        }
    });
    return true;
  }
};

#define PROPS_RUN(run) DESKTOP_ROAD(PropsRun, run)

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
  // Another count: the pages as seen go beside the test, to be looked at.
  if (run->pages.size() != 4u)
    for (size_t i = 0; i < run->pages.size(); ++i)
      xdrive::WriteBmp(run->pages[i], "objprops-page-" + std::to_string(i + 1) + ".bmp");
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
