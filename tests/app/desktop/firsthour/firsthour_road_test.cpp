// A new user's first hour with the program on the desktop, in one run: the
// program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one) with no file and a fresh configuration; File > New; Object >
// New Text "KINRA"; the text seen in each of the four views; a click on a
// letter in the front view selects it; each move, rotate and scale tool
// chosen on the tool bar (the axis variants from their flyouts) and a drag
// on the text; Undo and Redo by their keys; File > Close; File > Exit.  The
// program's state (the Edit menu's Undo text, the selected object and its
// transform) is read from the geometry file it writes for this test.  When
// a step fails, the screen of every step is kept in the folder
// firsthour-screens beside the test (with KINRA_KEEP_SCREENS set, always).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "platform/user/menu.h"
#include "platform/vfw/vfw.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kLeftButton;
using desktop::kSaveWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::ProgramState;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdNewText = 33100;
constexpr UINT kCmdClose = 57602;
constexpr UINT kCmdRecentFirst = 57616;
constexpr UINT kCmdOpen = 57601;
constexpr UINT kCmdPlay = 32791;
constexpr UINT kCmdRenderMovie = 32792;
constexpr UINT kCmdTimeLine = 32901;
// The time line: its dialog template and Play button; where its ruler's
// time 0 lies (the names column, 7 pixels, 20 pixels before time 0), the
// pixels of a second at the start's zoom, the ruler's lower band.
constexpr UINT kTimeLineDialog = 103;
constexpr int kTimeLinePlay = 1014;
constexpr int kRulerZeroX = 130 + 7 + 20;
constexpr int kPixelsPerSecond = 48;
constexpr int kRulerBandY = 73;
// The ruler's left edge in the time line's client area, and the rows of
// its labels (below the range bar, above the ticks).
constexpr int kRulerLeftX = 130 + 7;
constexpr int kLabelTop = 46;
constexpr int kLabelBottom = 58;
// The Rendering dialog and its progress bar.
constexpr UINT kRenderingDialog = 238;
constexpr int kRenderingBar = 1118;
// The flyout buttons of the tool bar: the selection tools' and the rotate
// tools'; each shows (and runs) the one of its tools last chosen.
constexpr UINT kSelectionFlyout = 32992;
constexpr UINT kRotateFlyout = 32990;
// The rows of a view below its title strip.
constexpr int kTitleRows = 16;
// How far a drag takes the pointer, in pixels.
constexpr int kDragPixels = 30;

// What a view shows of the scene's objects: the pixels that differ from
// the same view before the text was made, and their bounding box.
struct ViewLook {
  std::string name;
  long changed = 0;
  desktop::Box box;
  int width = 0, height = 0;
  // The text is cut off by the view (its pixels reach two opposite edges).
  bool acrossWidth() const { return box.left <= 0 && box.right >= width; }
  bool acrossHeight() const { return box.top <= kTitleRows && box.bottom >= height; }
};

ViewLook Look(const Image& now, const Image& before) {
  ViewLook out;
  out.width = now.width;
  out.height = now.height;
  if (now.width != before.width || now.height != before.height) return out;
  desktop::Box title{0, 0, now.width, kTitleRows};
  out.box = desktop::ChangedBox(now, before, title);
  for (int y = kTitleRows; y < now.height; ++y)
    for (int x = 0; x < now.width; ++x) {
      const size_t i = size_t(y) * size_t(now.width) + size_t(x);
      out.changed += now.pixels[i] != before.pixels[i];
    }
  return out;
}

// A pixel in the text's yellow.
bool Yellow(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return r > 150 && g > 150 && b < 100;
}

// The pixels of a view below its title in the text's yellow.
long YellowPixels(const Image& view) {
  long count = 0;
  for (int y = kTitleRows; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x) count += Yellow(view.pixels[size_t(y) * size_t(view.width) + size_t(x)]);
  return count;
}

// The leftmost column of the view, below its title, holding a pixel in the
// text's yellow; -1 without one.  Where the text is, whatever else
// (another window over the view, say) differs from the empty view.
int YellowLeft(const Image& view) {
  for (int x = 0; x < view.width; ++x)
    for (int y = kTitleRows; y < view.height; ++y)
      if (Yellow(view.pixels[size_t(y) * size_t(view.width) + size_t(x)])) return x;
  return -1;
}

// A pixel of the object (where `now` differs from `before`) clear of what
// `before` already showed (the scene's camera and light, whose icons can lie
// over the text: a press there picks them), nearest the middle of its box
// among the clearest: a point on a letter (window coordinates of the view),
// or false without one.
bool PointOnObject(const Image& now, const Image& before, int* px, int* py) {
  const desktop::Box title{0, 0, now.width, kTitleRows};
  const desktop::Box box = desktop::ChangedBox(now, before, title);
  if (box.empty() || before.width != now.width || before.height != now.height || now.height < 2) return false;
  // Clear by this many pixels is clear enough.
  constexpr long kClear = 10;
  const uint32_t background = before.pixels[size_t(now.height - 2) * size_t(now.width) + size_t(now.width - 2)];
  std::vector<std::pair<int, int>> shown;
  for (int y = std::max<int>(box.top - int(kClear), kTitleRows); y < std::min<int>(box.bottom + int(kClear), now.height); ++y)
    for (int x = std::max<int>(box.left - int(kClear), 0); x < std::min<int>(box.right + int(kClear), now.width); ++x)
      if (before.pixels[size_t(y) * size_t(now.width) + size_t(x)] != background) shown.push_back({x, y});
  const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  long bestClear = -1, bestCentre = -1;
  for (int y = std::max(box.top, kTitleRows); y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) {
      const size_t i = size_t(y) * size_t(now.width) + size_t(x);
      if (now.pixels[i] == before.pixels[i]) continue;
      long clear = kClear * kClear;
      for (const auto& p : shown) clear = std::min(clear, long(p.first - x) * (p.first - x) + long(p.second - y) * (p.second - y));
      const long centre = long(x - cx) * (x - cx) + long(y - cy) * (y - cy);
      if (clear > bestClear || (clear == bestClear && centre < bestCentre)) {
        bestClear = clear;
        bestCentre = centre;
        *px = x;
        *py = y;
      }
    }
  return bestClear >= 0;
}

// The runs of columns of a picture that hold dark pixels, as first and
// last column; runs closer than 6 columns are one (a label's letters and
// spaces).
std::vector<std::pair<int, int>> LabelRuns(const Image& band) {
  std::vector<std::pair<int, int>> runs;
  int gap = 99;
  for (int x = 0; x < band.width; ++x) {
    bool dark = false;
    for (int y = 0; y < band.height && !dark; ++y) {
      const uint32_t p = band.pixels[size_t(y) * size_t(band.width) + size_t(x)];
      dark = int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF) < 200;
    }
    if (!dark) {
      ++gap;
      continue;
    }
    if (gap >= 6 || runs.empty()) runs.push_back({x, x});
    runs.back().second = x;
    gap = 0;
  }
  return runs;
}

// A tool as a user reaches it, what its drag changes and the Undo item's
// text afterwards.
enum class Changes { kPosition, kRotation, kScale, kSize };
struct ToolCase {
  const char* name;
  UINT command;
  UINT flyout;  // the flyout button it is chosen from; 0: its own button
  int dx, dy;   // the drag
  Changes changes;
  const char* undo;
};
// The scene view's context menu (a right click on the selected object)
// offers the tools by their letters.
constexpr UINT kContextMenu = 1;
const ToolCase kTools[] = {
    {"move", 32833, kSelectionFlyout, kDragPixels, 0, Changes::kPosition, "Undo Move"},
    {"rotate about the horizontal axis", 32835, kRotateFlyout, 0, kDragPixels, Changes::kRotation, "Undo Rotate"},
    {"rotate about the vertical axis", 32905, kContextMenu, kDragPixels, 0, Changes::kRotation, "Undo Rotate"},
    {"rotate about the line of sight", 32906, kRotateFlyout, kDragPixels, 0, Changes::kRotation, "Undo Rotate"},
    {"scale", 32871, 0, kDragPixels, 0, Changes::kScale, "Undo Scale"},
    {"size", 32907, 0, kDragPixels, 0, Changes::kSize, "Undo Size"},
};
// The context menu's letter of a tool.
char ContextLetter(UINT command) { return command == 32905 ? 'r' : command == 32871 ? 'l' : command == 32907 ? 'z' : 'm'; }

// What one tool's drag did.
struct ToolResult {
  bool dragged = false;
  ProgramState before, after;
};

bool Same3(const float* a, const float* b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-5f) return false;
  return true;
}

struct FirstHourRun : desktop::Road {
  std::string startTitle;
  int frameX = 0, frameY = 0;
  Image startFrame;  // the frame window before File > New
  std::map<int, Rect> views;
  std::map<int, Image> emptyViews;  // after File > New
  std::map<int, ViewLook> textLooks;
  std::string frontName;
  int frontPosition = 0;
  ProgramState selected;
  std::map<UINT, ToolResult> tools;
  ProgramState beforeUndo, undone, redone;
  // The keys at 0 s and 1 s; what play showed of the front view.
  ProgramState atOne, keyedAtOne, afterPlay;
  std::vector<std::pair<int, int>> rulerLabels;  // the ruler's labels: first and last column
  int playPictures = 0, playButtonPictures = 0;
  std::set<int> playLefts;  // the text's left edge in the front view's pictures while Render > Play ran
  // The rendered movie and the saved file.
  std::string moviePath, savedPath;
  long movieFrames = -1;
  std::set<int> barFills;  // the filled widths the Rendering dialog's bar showed
  // The top rows of each view's window (its title strip and the name's
  // box) before the render and once it is done, by position.
  std::map<int, Image> stripsBefore, stripsAfter;
  std::string openedTitle;
  long reopenedText = 0;  // the text's pixels in the front view of the opened scene
  std::string recentTitle;  // the frame's title after File > 1 (the recent file) once closed again
  std::map<int, Rect> newViews;  // the views as File > New placed them
  std::string closedTitle;
  Image closedFrame;
  std::string screens;  // the folder of the screens kept
  int shots = 0;

  FirstHourRun() {
    // The movie's frames after the first are drawn by two worker processes
    // whatever the scene's size (the program started inherits this).
    setenv("KINRA_RENDER_WORKERS", "2", 1);
    screens = (std::filesystem::current_path() / "firsthour-screens").string();
    std::filesystem::remove_all(screens);
    std::filesystem::create_directories(screens);
  }

  void Ended() override {
    if (failure.empty() && !std::getenv("KINRA_KEEP_SCREENS")) std::filesystem::remove_all(screens);
  }
  std::string FailureDetail() const override { return "; the screens of the steps are in " + screens; }

  // Every window of the program as the step left it.
  void Shot(xdrive::Driver& x, const desktop::Program& program, const std::string& step) {
    ++shots;
    int n = 0;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) {
      Image image;
      int sw = 0, sh = 0;
      x.ScreenSize(&sw, &sh);
      const int l = std::max(0, -w.x), t = std::max(0, -w.y);
      const int r = std::min(w.width, sw - w.x), b = std::min(w.height, sh - w.y);
      if (r <= l || b <= t || !x.Grab(w.id, l, t, r - l, b - t, &image)) continue;
      char name[64];
      std::snprintf(name, sizeof name, "/%02d-%d-", shots, n++);
      xdrive::WriteBmp(image, screens + name + step + ".bmp");
    }
  }

  bool WaitState(const std::string& geometry, const std::function<bool(const ProgramState&)>& done,
                 ProgramState* out) {
    return xdrive::Driver::WaitFor([&] { return desktop::ReadState(geometry, out) && done(*out); }, kStepWait);
  }

  void Drag(xdrive::Driver& x, int fromX, int fromY, int dx, int dy) {
    x.MovePointer(fromX, fromY);
    Pause(200);
    x.PointerButton(kLeftButton, true);
    Pause(200);
    for (int step = 1; step <= 10; ++step) {
      x.MovePointer(fromX + dx * step / 10, fromY + dy * step / 10);
      Pause(40);
    }
    Pause(300);
    x.PointerButton(kLeftButton, false);
    Pause(200);
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::string why;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    auto grab = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    // The frame's part on the screen (a maximised frame's edges lie off it).
    int screenWidth = 0, screenHeight = 0;
    x.ScreenSize(&screenWidth, &screenHeight);
    const int shownLeft = std::max(0, -frame.x), shownTop = std::max(0, -frame.y);
    const int shownRight = std::min(frame.width, screenWidth - frame.x);
    const int shownBottom = std::min(frame.height, screenHeight - frame.y);
    auto grabFrame = [&](Image* out) {
      return x.Grab(frame.id, shownLeft, shownTop, shownRight - shownLeft, shownBottom - shownTop, out);
    };
    desktop::PointerToCorner(x);
    if (!desktop::Settled(grabFrame, &startFrame)) return (void)Fail("a settled start");
    startTitle = frame.name;
    frameX = frame.x + shownLeft;
    frameY = frame.y + shownTop;
    Shot(x, program, "start");

    // File > New: four views.
    std::map<UINT, Rect> buttons;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kSelectionFlyout, kRotateFlyout, 32871, 32907},
                  &buttons))
      return (void)Shot(x, program, "new");
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadGeometry(geometry, &frameRect, &views) && views.size() == 4; },
                                 kStepWait))
      return (void)Fail("four views after File > New");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after File > New");
    for (const auto& entry : views) {
      const Rect& r = entry.second;
      if (!desktop::Settled([&](Image* out) { return grab(r, out); }, &emptyViews[entry.first]))
        return (void)Fail("a settled grab of the empty view " + r.name);
      if (r.name.find("Front") != std::string::npos) frontName = r.name;
    }
    Shot(x, program, "new");
    int front = 0;
    for (const auto& [position, r] : views)
      if (r.name == frontName) front = position;
    if (!front) return (void)Fail("a view named Front after File > New");
    frontPosition = front;
    newViews = views;

    // Object > New Text: the dialog takes the text; Return is its OK.
    if (!desktop::RunMenuCommand(x, bar, kCmdNewText, frame.id, true, &why)) return (void)Fail(why);
    Pause(300);
    x.Type("KINRA");
    Shot(x, program, "text-dialog");
    x.Key(desktop::keys::kReturn);
    Image now;
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id && grab(views[1], &now) && now.Differences(emptyViews[1]) > 0; },
                                 kStepWait)) {
      Shot(x, program, "text");
      return (void)Fail("the views after New Text");
    }
    // Every view drawn with the text (the first one's pixels come first).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after New Text");
    for (const auto& entry : views) {
      const Rect& r = entry.second;
      Image shown;
      if (!desktop::Settled([&](Image* out) { return grab(r, out); }, &shown))
        return (void)Fail("a settled grab of the view " + r.name + " with the text");
      textLooks[entry.first] = Look(shown, emptyViews[entry.first]);
      textLooks[entry.first].name = r.name;
    }
    Shot(x, program, "text");

    // A click on a letter in the front view selects the text.
    ProgramState state;
    desktop::ReadState(geometry, &state);
    Image frontNow;
    if (!desktop::Settled([&](Image* out) { return grab(views[front], out); }, &frontNow))
      return (void)Fail("a settled grab of the front view");
    int px = 0, py = 0;
    if (!PointOnObject(frontNow, emptyViews[front], &px, &py)) return (void)Fail("a letter in the front view");
    // Nothing selected first: a click on the empty corner of the view.
    x.MovePointer(views[front].left + 3, views[front].bottom - 3);
    Pause(100);
    desktop::Click(x);
    WaitState(geometry, [](const ProgramState& s) { return s.selected.empty(); }, &state);
    x.MovePointer(views[front].left + px, views[front].top + py);
    Pause(100);
    desktop::Click(x);
    WaitState(geometry, [](const ProgramState& s) { return !s.selected.empty(); }, &selected);
    Shot(x, program, "select");
    if (selected.selected.empty()) return (void)Fail("the text selected by a click on a letter in the front view");

    // Each tool: chosen, then a drag on the text in the front view.
    for (const ToolCase& tool : kTools) {
      ToolResult& result = tools[tool.command];
      desktop::ReadState(geometry, &result.before);
      if (!ChooseToolFor(x, program, frame, geometry, tool, &buttons)) return;
      Image shown;
      if (!desktop::Settled([&](Image* out) { return grab(views[front], out); }, &shown))
        return (void)Fail("a settled grab of the front view before the " + std::string(tool.name) + " drag");
      if (!PointOnObject(shown, emptyViews[front], &px, &py))
        return (void)Fail("the text in the front view before the " + std::string(tool.name) + " drag");
      Drag(x, views[front].left + px, views[front].top + py, tool.dx, tool.dy);
      result.dragged = true;
      const std::string was = result.before.undoText;
      WaitState(geometry, [&](const ProgramState& s) { return s.haveTransform && s.undoText != was; }, &result.after);
      Shot(x, program, std::string("tool-") + tool.name);
    }

    // Undo and Redo by their keys.
    desktop::ReadState(geometry, &beforeUndo);
    if (!Undo(x, frame.id)) return;
    WaitState(geometry, [&](const ProgramState& s) { return s.redoOffered && s.undoText != beforeUndo.undoText; }, &undone);
    Shot(x, program, "undo");
    x.KeyWith(desktop::keys::kControl, 'y');
    WaitState(geometry, [&](const ProgramState& s) { return s.undoText == beforeUndo.undoText; }, &redone);
    Shot(x, program, "redo");

    // A key at 1 s: the time line's ruler clicked at 1 s, then a move.
    Rect lineWindow, lineClient;
    if (!buttons.count(kCmdTimeLine)) return (void)Fail("the time line's button");
    if (!desktop::OpenTimeLineBelow(x, geometry, buttons[kCmdTimeLine], 0, frameRect, frame.id, &lineWindow,
                                    &lineClient, &why))
      return (void)Fail(why);
    Shot(x, program, "time-line");
    {
      // The ruler's labels: the runs of columns with dark pixels between
      // the range bar and the ticks.
      Image band;
      xdrive::TopWindow line;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find("Time Line") != std::string::npos) line = w;
      const int left = lineClient.left - line.x + kRulerLeftX, top = lineClient.top - line.y + kLabelTop;
      if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the time line's drag");
      if (line.id && desktop::Settled([&](Image* out) {
            return x.Grab(line.id, left, top, lineClient.width() - kRulerLeftX - 20, kLabelBottom - kLabelTop, out);
          }, &band))
        rulerLabels = LabelRuns(band);
    }
    x.MovePointer(lineClient.left + kRulerZeroX + kPixelsPerSecond, lineClient.top + kRulerBandY);
    Pause(100);
    desktop::Click(x);
    if (!WaitState(geometry, [](const ProgramState& s) { return std::fabs(s.time - 1.0) < 0.02; }, &atOne))
      return (void)Fail("the scene's time at 1 s after a click in the time line's ruler");
    x.MovePointer(frameRect.centreX(), frameRect.top + 8);
    Pause(100);
    desktop::Click(x);
    if (!ChooseToolFor(x, program, frame, geometry, kTools[0], &buttons)) return;
    {
      Image shown;
      if (!desktop::Settled([&](Image* out) { return grab(views[front], out); }, &shown) ||
          !PointOnObject(shown, emptyViews[front], &px, &py))
        return (void)Fail("the text in the front view at 1 s");
      Drag(x, views[front].left + px, views[front].top + py, 3 * kDragPixels, 0);
      WaitState(geometry, [&](const ProgramState& s) { return s.haveTransform && !Same3(s.position, atOne.position); },
                &keyedAtOne);
    }
    Shot(x, program, "key-at-1s");

    // Render > Play, then the time line's Play button: the front view
    // shows the text moving between its keys, then, once the play has
    // ended, its picture from before the play again (which is what is
    // waited for: the next steps must not reach a program still playing).
    auto watchPlay = [&](const std::function<bool()>& start, int* pictures, std::set<int>* lefts) {
      Image before;
      if (!desktop::Settled([&](Image* out) { return grab(views[front], out); }, &before)) return false;
      if (!start()) return false;
      std::vector<Image> seen{before};
      Image last = before;
      bool ended = false;
      for (int i = 0; i < kStepWait / 5 && !ended; ++i) {
        Image now;
        if (grab(views[front], &now) && !(now == last)) {
          if (seen.size() < 6 && std::find(seen.begin(), seen.end(), now) == seen.end()) seen.push_back(now);
          last = now;
          // The time line's window may stand over part of the view: the
          // text is told by its colour, not by what differs from the
          // empty view.
          const int left = YellowLeft(now);
          if (lefts && left >= 0) lefts->insert(left);
          ended = now == before;
        }
        Pause(5);
      }
      *pictures = int(seen.size());
      // The play's last frame is the picture from before it, yet the play
      // goes on a moment longer (the frame past the end, the wait for its
      // time), taking the messages that come meanwhile without running
      // their keys: the program answers only once it is back in its own
      // loop, where the next keys reach the menus.
      if (!desktop::Answered(x, frame.id, geometry)) return (why = "the program's answer after the play", false);
      return true;
    };
    // A watch starved by a loaded machine may see only a few of a play's
    // frames: a play that showed fewer than three pictures is watched
    // again (a play that shows one frame fails every time).
    for (int attempt = 0; attempt < 3 && playPictures < 3; ++attempt)
      if (!watchPlay([&] { return desktop::RunMenuCommand(x, bar, kCmdPlay, frame.id, false, &why); },
                     &playPictures, &playLefts))
        return (void)Fail("Render > Play: " + why);
    Shot(x, program, "played");
    WaitState(geometry, [](const ProgramState& s) { return std::fabs(s.time - 1.0) < 0.02; }, &afterPlay);
    {
      Rect play;
      if (!desktop::DialogItemRect(kTimeLineDialog, kTimeLinePlay, &play, &why)) return (void)Fail(why);
      x.MovePointer(lineWindow.left + play.centreX(), lineWindow.top + play.centreY());
      Pause(100);
      for (int attempt = 0; attempt < 3 && playButtonPictures < 3; ++attempt)
        if (!watchPlay([&] { return desktop::Click(x), true; }, &playButtonPictures, nullptr))
          return (void)Fail("the time line's Play: " + why);
      x.MovePointer(frameRect.centreX(), frameRect.top + 8);
      Pause(300);
      desktop::Click(x);
      if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
        return (void)Fail("the frame's focus after the time line's Play");
    }

    // The title strips as the views show them before the render.
    auto grabStrips = [&](std::map<int, Image>* out) {
      desktop::PointerToCorner(x);
      for (const auto& [position, r] : views) {
        const Rect strip{r.left, r.top, r.right, r.top + kTitleRows, r.name};
        if (!desktop::Settled([&](Image* image) { return grab(strip, image); }, &(*out)[position])) return false;
      }
      return true;
    };
    if (!grabStrips(&stripsBefore)) return (void)Fail("settled title strips before the render");

    // Render > Render Movie: asked whether to render the main view (the
    // front view is the active one): Yes; then the movie's name.
    moviePath = dir.file("first.avi");
    if (!desktop::RunMenuCommand(x, bar, kCmdRenderMovie, frame.id, true, &why)) return (void)Fail(why);
    Shot(x, program, "render-question");
    {
      // The question is a message box under the program's title; the file
      // dialog has a title of its own.
      const unsigned long asked = x.Focus();
      std::string name;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == asked) name = w.name;
      if (name.find(title) != std::string::npos || name.find("KINRA") != std::string::npos) {
        x.Key('y');
        if (!xdrive::Driver::WaitFor([&] { return x.Focus() != 0 && x.Focus() != frame.id && x.Focus() != asked; },
                                     kStepWait))
          return (void)Fail("the movie's file dialog after the question");
      }
    }
    x.Type(moviePath);
    x.Key(desktop::keys::kReturn);
    // Meanwhile the Rendering dialog's bar fills frame by frame: the
    // columns of its bar that are not the bar's empty colour, as seen.
    Rect barRect;
    const bool haveBar = desktop::DialogItemRect(kRenderingDialog, kRenderingBar, &barRect, &why);
    auto rendered = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) {
        if (!haveBar || w.name != "Rendering") continue;
        Image bar;
        if (!x.Grab(w.id, barRect.left + 2, barRect.top + 2, barRect.width() - 4, barRect.height() - 4, &bar)) continue;
        const uint32_t empty = bar.pixels.empty() ? 0 : bar.pixels.back();
        int filled = 0;
        for (int column = 0; column < bar.width; ++column)
          filled += bar.pixels[size_t(bar.height / 2) * size_t(bar.width) + size_t(column)] != empty;
        barFills.insert(filled);
      }
      struct stat st;
      return x.Focus() == frame.id && ::stat(moviePath.c_str(), &st) == 0 && st.st_size > 0;
    };
    // However long the render takes on a loaded machine, the bound runs
    // from the last look that found its Rendering dialog still up.
    using Clock = std::chrono::steady_clock;
    auto lastBusy = Clock::now();
    auto renderedOrIdle = [&] {
      if (rendered()) return true;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name == "Rendering") lastBusy = Clock::now();
      return Clock::now() - lastBusy > std::chrono::milliseconds(kSaveWait);
    };
    if (!xdrive::Driver::WaitFor(renderedOrIdle, 20 * kSaveWait) || !rendered()) {
      Shot(x, program, "render");
      return (void)Fail("the rendered movie " + moviePath);
    }
    Shot(x, program, "rendered");
    movieFrames = MovieFrames(moviePath);
    if (!grabStrips(&stripsAfter)) return (void)Fail("settled title strips after the render");

    // File > Save As; File > Close (nothing to ask: just saved).
    if (!SaveAs(x, bar, frame.id, "first.k3d", &savedPath)) return (void)Shot(x, program, "save");
    if (!desktop::RunMenuCommand(x, bar, kCmdClose, frame.id, false, &why)) return (void)Fail(why);
    // Once the program has answered the keys, a question it asks has the
    // focus (its windows are on the server by then).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after File > Close");
    if (x.Focus() != frame.id) {
      // A question after all: the scene is not lost by a No.
      Shot(x, program, "close-question");
      x.Key('n');
    }
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after File > Close");
    desktop::PointerToCorner(x);
    // The views drawn empty (the focus comes back before their paints).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after File > Close");
    if (!desktop::Settled(grabFrame, &closedFrame)) return (void)Fail("a settled close");
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == frame.id) closedTitle = w.name;
    Shot(x, program, "closed");

    // File > Open the saved file: the text is back in the front view.
    if (!desktop::RunMenuCommand(x, bar, kCmdOpen, frame.id, true, &why)) return (void)Fail(why);
    x.Type(savedPath);
    x.Key(desktop::keys::kReturn);
    auto opened = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == frame.id && w.name.find("first") != std::string::npos) openedTitle = w.name;
      return x.Focus() == frame.id && !openedTitle.empty();
    };
    if (!xdrive::Driver::WaitFor(opened, kSaveWait)) {
      Shot(x, program, "open");
      return (void)Fail("the saved scene opened by File > Open" + desktop::ProgramWindows(x, program));
    }
    {
      // The opened scene's views are placed as it was saved: its Front view
      // by name, once the program has written the opened scene's views.
      Rect opened;
      auto placed = [&] {
        if (!desktop::ReadGeometry(geometry, &frameRect, &views)) return false;
        for (const auto& [position, r] : views)
          if (r.name == frontName && r.width() > 0) {
            opened = r;
            return true;
          }
        return false;
      };
      if (!xdrive::Driver::WaitFor(placed, kStepWait)) return (void)Fail("the opened scene's Front view");
      // The opened scene's selection marks blink, so the view never
      // settles: what is waited for is the text's pixels in it.
      Image shown;
      auto textShown = [&] {
        if (!grab(opened, &shown)) return false;
        reopenedText = YellowPixels(shown);
        return reopenedText > 40;
      };
      xdrive::Driver::WaitFor(textShown, kStepWait);
    }
    Shot(x, program, "opened");

    // Closed once more, the scene comes back by its recent-file item.
    if (!desktop::RunMenuCommand(x, bar, kCmdClose, frame.id, false, &why)) return (void)Fail(why);
    if (!xdrive::Driver::WaitFor(
            [&] {
              for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
                if (w.id == frame.id) return w.name.find("first") == std::string::npos && x.Focus() == frame.id;
              return false;
            },
            kStepWait))
      return (void)Fail("the frame's title after the second File > Close");
    if (!desktop::RunMenuCommand(x, bar, kCmdRecentFirst, frame.id, false, &why)) return (void)Fail(why);
    auto recent = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == frame.id && w.name.find("first") != std::string::npos) recentTitle = w.name;
      return x.Focus() == frame.id && !recentTitle.empty();
    };
    if (!xdrive::Driver::WaitFor(recent, kSaveWait)) {
      Shot(x, program, "recent");
      return (void)Fail("the scene opened by its recent-file item" + desktop::ProgramWindows(x, program));
    }
    Exit(x, program, bar, frame.id);
  }

  // The frames of a movie as the program's own AVI reader counts them;
  // -1 when it cannot be read.
  static long MovieFrames(const std::string& path) {
    AVIFileInit();
    PAVIFILE file = nullptr;
    long frames = -1;
    if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == 0 && file) {
      PAVISTREAM stream = nullptr;
      if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == 0 && stream) {
        frames = AVIStreamLength(stream);
        AVIStreamRelease(stream);
      }
      AVIFileRelease(file);
    }
    AVIFileExit();
    return frames;
  }

  // The tool chosen as a user would: its own tool bar button, the flyout
  // button that shows it first, or the front view's context menu.
  bool ChooseToolFor(xdrive::Driver& x, const desktop::Program& program, const xdrive::TopWindow& frame,
                     const std::string& geometry, const ToolCase& tool, std::map<UINT, Rect>* buttons) {
    Rect frameRect;
    std::map<int, Rect> shownViews;
    desktop::ReadGeometry(geometry, &frameRect, &shownViews, nullptr, buttons);
    auto grab = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    if (tool.flyout == kContextMenu) {
      Image shown;
      int px = 0, py = 0;
      if (!desktop::Settled([&](Image* out) { return grab(shownViews[frontPosition], out); }, &shown) ||
          !PointOnObject(shown, emptyViews[frontPosition], &px, &py))
        return Fail(std::string("the text in the front view for the context menu of ") + tool.name);
      std::set<unsigned long> shownBefore;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) shownBefore.insert(w.id);
      x.MovePointer(shownViews[frontPosition].left + px, shownViews[frontPosition].top + py);
      Pause(200);
      x.PointerButton(3, true);
      Pause(100);
      x.PointerButton(3, false);
      // The menu: a window of the program that was not there before.
      unsigned long menu = 0;
      auto opened = [&] {
        for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
          if (!shownBefore.count(w.id)) menu = w.id;
        return menu != 0;
      };
      if (!xdrive::Driver::WaitFor(opened, kStepWait))
        return Fail(std::string("the front view's context menu for ") + tool.name);
      Shot(x, program, std::string("menu-") + tool.name);
      x.Key((unsigned char)ContextLetter(tool.command));
      if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, menu); }, kStepWait))
        return Fail(std::string("the context menu's end after the letter of ") + tool.name);
      if (!desktop::Answered(x, frame.id, geometry)) return Fail(std::string("the program's answer after choosing ") + tool.name);
      return true;
    }
    const UINT own = tool.flyout ? tool.flyout : tool.command;
    if (!buttons->count(own)) return Fail(std::string("a tool bar button for ") + tool.name);
    const Rect b = (*buttons)[own];
    if (tool.flyout && tool.command != 32833 && tool.command != 32835) {
      // Another tool of the group: a click on the button's corner mark
      // opens its flyout, where the tool is clicked.
      x.MovePointer(b.right - 3, b.bottom - 3);
      Pause(200);
      desktop::Click(x);
      auto open = [&] {
        return desktop::ReadGeometry(geometry, &frameRect, &shownViews, nullptr, buttons) &&
               buttons->count(tool.command);
      };
      if (!xdrive::Driver::WaitFor(open, kStepWait)) return Fail(std::string("the flyout that holds ") + tool.name);
      Shot(x, program, std::string("flyout-") + tool.name);
      const Rect& t = (*buttons)[tool.command];
      x.MovePointer((t.left + t.right) / 2, (t.top + t.bottom) / 2);
      Pause(200);
      desktop::Click(x);
      // The flyout closed and the tool chosen before the next click comes
      // (a slow program could take that click as the flyout's close).
      if (!desktop::Answered(x, frame.id, geometry)) return Fail(std::string("the program's answer after choosing ") + tool.name);
      return true;
    }
    x.MovePointer((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    Pause(200);
    desktop::Click(x);
    // The tool chosen before the drag's press comes.
    if (!desktop::Answered(x, frame.id, geometry)) return Fail(std::string("the program's answer after choosing ") + tool.name);
    return true;
  }
};

#define FIRST_HOUR(run) DESKTOP_ROAD(FirstHourRun, run)

// The first scene of a run shows the new text in each of its four views,
// whole: its pixels are there and do not run across the view.  The text
// stands facing the front view, so the top and right views see it edge-on,
// as a line of some tens of pixels.
TEST(DesktopFirstHour, TheFirstNewSceneShowsTheTextWholeInEveryView) {
  FIRST_HOUR(run);
  ASSERT_EQ(run->textLooks.size(), 4u);
  for (const auto& [position, look] : run->textLooks) {
    EXPECT_GT(look.changed, 20) << look.name;
    EXPECT_FALSE(look.acrossWidth()) << look.name << " box " << look.box.left << ".." << look.box.right;
    EXPECT_FALSE(look.acrossHeight()) << look.name << " box " << look.box.top << ".." << look.box.bottom;
  }
}

TEST(DesktopFirstHour, AClickOnALetterInTheFrontViewSelectsTheText) {
  FIRST_HOUR(run);
  EXPECT_FALSE(run->selected.selected.empty());
  // Not the new scene's camera or light, whose icons the front view shows
  // beside the text.
  EXPECT_NE(run->selected.selected, "Camera");
  EXPECT_NE(run->selected.selected, "Light");
  EXPECT_TRUE(run->selected.haveTransform);
}

// Each tool does what its name says, and Undo names it.
void CheckTool(const FirstHourRun* run, size_t index) {
  {
    const ToolCase& tool = kTools[index];
    const ToolResult& r = run->tools.at(tool.command);
    ASSERT_TRUE(r.dragged) << tool.name;
    ASSERT_TRUE(r.before.haveTransform && r.after.haveTransform) << tool.name;
    EXPECT_EQ(r.after.undoText, tool.undo) << tool.name;
    const bool moved = !Same3(r.after.position, r.before.position);
    const bool turned = !Same3(r.after.rotation, r.before.rotation);
    const bool scaled = !Same3(r.after.scale, r.before.scale);
    const bool sized = !Same3(r.after.size, r.before.size);
    EXPECT_EQ(moved, tool.changes == Changes::kPosition) << tool.name;
    EXPECT_EQ(turned, tool.changes == Changes::kRotation) << tool.name;
    EXPECT_EQ(scaled, tool.changes == Changes::kScale) << tool.name;
    EXPECT_EQ(sized, tool.changes == Changes::kSize) << tool.name;
  }
}

TEST(DesktopFirstHour, TheMoveToolMovesAndUndoSaysMove) {
  FIRST_HOUR(run);
  CheckTool(run, 0);
}

TEST(DesktopFirstHour, TheHorizontalRotateToolTurnsAndUndoSaysRotate) {
  FIRST_HOUR(run);
  CheckTool(run, 1);
}

TEST(DesktopFirstHour, TheVerticalRotateToolTurnsAndUndoSaysRotate) {
  FIRST_HOUR(run);
  CheckTool(run, 2);
}

TEST(DesktopFirstHour, TheLineOfSightRotateToolFromItsFlyoutTurnsAndUndoSaysRotate) {
  FIRST_HOUR(run);
  CheckTool(run, 3);
}

TEST(DesktopFirstHour, TheScaleToolScalesAndUndoSaysScale) {
  FIRST_HOUR(run);
  CheckTool(run, 4);
}

TEST(DesktopFirstHour, TheSizeToolSizesAndUndoSaysSize) {
  FIRST_HOUR(run);
  CheckTool(run, 5);
}

// Ctrl+Z takes the Size drag back (Redo offered), Ctrl+Y does it again.
TEST(DesktopFirstHour, UndoTakesTheLastDragBackAndRedoDoesItAgain) {
  FIRST_HOUR(run);
  const ToolResult& last = run->tools.at(kTools[std::size(kTools) - 1].command);
  ASSERT_TRUE(run->undone.haveTransform && run->redone.haveTransform);
  EXPECT_TRUE(run->undone.redoOffered);
  EXPECT_TRUE(Same3(run->undone.size, last.before.size));
  EXPECT_TRUE(Same3(run->redone.size, last.after.size));
  EXPECT_EQ(run->redone.undoText, last.after.undoText);
}

// The program starts on a new scene named "Untitled"; File > Close takes
// the scene off the screen: the caption names the program alone and the
// views show nothing of the scene.
TEST(DesktopFirstHour, CloseTakesTheSceneOffTheScreen) {
  FIRST_HOUR(run);
  EXPECT_EQ(run->startTitle, "Untitled - Halvo KINRA 3D");
  EXPECT_EQ(run->closedTitle, "Halvo KINRA 3D");
  ASSERT_EQ(run->closedFrame.width, run->startFrame.width);
  ASSERT_EQ(run->closedFrame.height, run->startFrame.height);
  // The views' area inside their edges is of one colour.
  for (const auto& [position, r] : run->newViews) {
    const int x = r.left - run->frameX, y = r.top - run->frameY;
    const Image closed = run->closedFrame.Crop(x + 2, y + 2, r.width() - 4, r.height() - 4);
    ASSERT_GT(closed.width, 0) << r.name;
    int others = 0;
    for (uint32_t p : closed.pixels) others += p != closed.pixels.front();
    EXPECT_EQ(others, 0) << r.name;
  }
}

// The time line's ruler shows its labels apart, the first one whole.
TEST(DesktopFirstHour, TheTimeLinesRulerLabelsStandApart) {
  FIRST_HOUR(run);
  const auto& runs = run->rulerLabels;
  ASSERT_GE(runs.size(), 3u);
  // The first starts inside the ruler, not at its edge where it would be
  // cut.
  EXPECT_GT(runs.front().first, 0);
  for (size_t i = 0; i < runs.size(); ++i) {
    // A label is a few characters: one run far wider is labels run together.
    EXPECT_LT(runs[i].second - runs[i].first, 70) << "label " << i;
  }
}

// Play shows the text moving between its keys in the views, from the
// menu and from the time line's button, and ends at the time it began.
TEST(DesktopFirstHour, PlayShowsTheFramesInTheViews) {
  FIRST_HOUR(run);
  EXPECT_GE(run->playPictures, 3);
  EXPECT_GE(run->playButtonPictures, 3);
  // The text moves sideways between its keys: the frames show it at more
  // than one place (the views drawn at the time before the play would show
  // it at that time's place only).  A loaded machine may let the watch see
  // only a few of the frames, so more than the first key's place and the
  // last's is not asked.
  EXPECT_GE(run->playLefts.size(), 2u);
  EXPECT_NEAR(run->afterPlay.time, 1.0, 0.02);
}

// The movie holds the frames of the keyed second, as the program's AVI
// reader reads them.
TEST(DesktopFirstHour, TheMovieHoldsTheFramesOfTheKeyedSecond) {
  FIRST_HOUR(run);
  EXPECT_GE(run->movieFrames, 2) << run->moviePath;
}

// The Rendering dialog's bar moves with the frames: it shows more than an
// empty and a full bar while the movie is rendered.
TEST(DesktopFirstHour, TheRenderingDialogsBarMovesWithTheFrames) {
  FIRST_HOUR(run);
  EXPECT_GE(run->barFills.size(), 3u);
}

// After the render every view shows its title strip as before: the strip's
// rows and the name (which reaches below the strip) are not painted over by
// the views drawn again after the frames.  What is compared is where the
// rows are black (the picture's background and the name's letters), as the
// strip's colour follows the frame's active view, which the render's
// preview window takes.
TEST(DesktopFirstHour, TheViewsTitleStripsAreWholeAfterTheRender) {
  FIRST_HOUR(run);
  ASSERT_EQ(run->stripsAfter.size(), run->stripsBefore.size());
  for (const auto& [position, before] : run->stripsBefore) {
    const Image& after = run->stripsAfter.at(position);
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    long moved = 0;
    for (size_t i = 0; i < before.pixels.size(); ++i) moved += (before.pixels[i] == 0) != (after.pixels[i] == 0);
    EXPECT_EQ(moved, 0) << run->views.at(position).name;
  }
}

// The saved scene opens again under its name, with its text.
TEST(DesktopFirstHour, TheSavedSceneOpensWithItsText) {
  FIRST_HOUR(run);
  EXPECT_NE(run->openedTitle.find("first"), std::string::npos) << run->openedTitle;
  EXPECT_GT(run->reopenedText, 40);
  EXPECT_NE(run->recentTitle.find("first"), std::string::npos) << "File > 1 after closing it: " << run->recentTitle;
}

TEST(DesktopFirstHour, TheProgramEndsWithStatusZero) {
  FIRST_HOUR(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
