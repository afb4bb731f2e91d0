// What the desktop tests share: the program started as a child process,
// the geometry file it writes, the keys that reach a menu command, a
// settled grab of a window's pixels, and the road: one run of the program
// on the display, driven step by step, that a test binary's tests look at.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/winuser.h"
#include "scene/document.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace desktop {

// Keysyms used here (X11/keysymdef.h), without Xlib's macros.
namespace keys {
constexpr unsigned long kAlt = 0xFFE9;  // Alt_L
constexpr unsigned long kControl = 0xFFE3;  // Control_L
constexpr unsigned long kReturn = 0xFF0D;
constexpr unsigned long kDown = 0xFF54;
constexpr unsigned long kEnd = 0xFF57;
constexpr unsigned long kTab = 0xFF09;
}  // namespace keys

// Bounds of the waits, in milliseconds of real time (a sanitized program
// starts in well under the first).
constexpr int kStartWait = 20000;
constexpr int kStepWait = 10000;
constexpr int kSaveWait = 20000;

// The program's resources the roads use: the application title (it names
// the frame window), the scene template's menu bar, File > New.
constexpr UINT kTxtAppTitle = 57344;
constexpr UINT kSceneTemplateMenu = 129;
constexpr UINT kCmdFileNew = 57600;
// The extrusion tool's button on the tools bar, and the button of the
// selection tools (the one last chosen of them: at the start, the move
// tool).
constexpr UINT kCmdExtrusionTool = 32836;
constexpr UINT kCmdSelectionTools = 32992;
constexpr unsigned int kLeftButton = 1;

void Pause(int ms);
// The left button pressed and released where the pointer is.
void Click(xdrive::Driver& x);

// kinra3d as a child process; a program still running when the object
// goes is killed.
class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();
  // Starts kinra3d with the arguments; `unset` names variables taken out
  // of the environment, `set` those put in.  Its output goes to `log`.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& unset,
             const std::map<std::string, std::string>& set, const std::string& log);
  pid_t pid() const { return pid_; }
  // Waits for the end; true with the exit status (-1 for a signal).
  bool Wait(int ms, int* status);
  bool Running() const;
  std::string Output() const;

 private:
  pid_t pid_ = -1;
  std::string log_;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string name;  // a view's name
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  int centreX() const { return (left + right) / 2; }
  int centreY() const { return (top + bottom) / 2; }
};

// The geometry file: "frame L T R B", "view P L T R B NAME", "active P" and
// "button COMMAND L T R B" lines, screen coordinates (a view's window's
// client area; its record's name; the position of the frame's active view;
// a shown tool bar's button).  False while the file is missing or holds no
// frame.
bool ReadGeometry(const std::string& path, Rect* frame, std::map<int, Rect>* views, int* active = nullptr,
                  std::map<UINT, Rect>* buttons = nullptr);

// The geometry file's "title P L T R B" line of the menu bar's title at
// `position`: where it lies on the screen; false without one.
bool ReadMenuTitle(const std::string& path, int position, Rect* out);

// The geometry file's "timeline" line: the shown time line's window
// rectangle, then its client area, on the screen; false without one.
bool ReadTimeLine(const std::string& path, Rect* window, Rect* client);

// The time line shown by its button on the frame's tool bar (`button`,
// from the geometry file), then dragged by its caption below `below` (it
// opens over the views; the server keeps no pixels of a covered window),
// and the focus given back to the frame by a click on its caption.  False
// with the failure's reason.
bool OpenTimeLineBelow(xdrive::Driver& x, const std::string& geometry, const Rect& button, int below,
                       const Rect& frameRect, unsigned long frame, Rect* window, Rect* client, std::string* why);

// The program's state lines of the geometry file: the Edit menu's Undo and
// Redo items, the first selected object (its name and transform) and the
// scene's time.  False while the file is missing.
struct ProgramState {
  bool undoOffered = false, redoOffered = false;
  std::string undoText, redoText;
  std::string selected;  // empty: nothing selected
  bool haveTransform = false;
  float position[3] = {0, 0, 0}, rotation[3] = {0, 0, 0}, scale[3] = {0, 0, 0}, size[3] = {0, 0, 0};
  double time = 0;
};
bool ReadState(const std::string& path, ProgramState* out);

// How a user reaches a command of the frame's menu bar with the keyboard:
// Alt with the title's letter opens its popup with the first item
// selected; then the item's letter when no other item shares it, else End
// for the last item, else Down to it; Return.
struct MenuKeys {
  char title = 0;
  std::vector<unsigned long> keys;
  std::string error;
};
MenuKeys KeysFor(HMENU bar, UINT command);

// Runs a menu command by its keys once the frame has the focus and, in a
// road, the program has answered (it waits for input: keys sent while a
// view is still being drawn are taken by the drawing and lost); for a
// command with a dialog, waits until a window other than the frame has the
// focus, then, in a road, for the program's answer again (the dialog's
// loop waiting for input).  False with the reason.
bool RunMenuCommand(xdrive::Driver& x, HMENU bar, UINT command, unsigned long frame, bool dialog,
                    std::string* why);

// Whether the program has handled the input sent so far and drawn what it
// changed: a mark sent to the frame window after it, then its number read
// back from the geometry file ("mark N", written at an idle pass with no
// view out of date; or when a dialog or menu the frame owns waits for
// input).  Bounded by kStepWait of the time the program is found waiting
// rather than computing (six times that in all).
bool Answered(xdrive::Driver& x, unsigned long frame, const std::string& geometry);

// Two grabs a moment apart that are equal: what the program has drawn.
bool Settled(const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out);

// Whether the process is waiting (sleeping or stopped), not running or
// ready to run on a processor: its state in /proc.  False when it is gone.
bool ProcessWaiting(pid_t pid);
// Whether the process has ended (gone, or a zombie not yet waited for).
bool ProcessGone(pid_t pid);

// Polls `done` until it holds, bounded by `waitingMs` of the time the
// process `pid` is found waiting rather than computing (all the time for
// no process, pid <= 0), and by `mostMs` of real time in all: a program
// slow on a busy machine is waited for, one that waits for nothing is not.
// False too once the process has ended.
bool WhileWorking(pid_t pid, const std::function<bool()>& done, int waitingMs, int mostMs);

// What the program has finished drawing when it draws a picture in steps
// (a window's children painted one after another, then perhaps a preview
// refined pass by pass): grabs a few milliseconds apart until, for
// `quietMs`, either nothing changed while the program, in most looks, was
// waiting for input rather than computing its next step, or, after three
// seconds of waiting, only one small rectangle kept changing (at least
// three times) while the rest stayed (an animation: the program's other
// drawing is done, since a window's timer runs only once its paints are).  The picture and that live rectangle
// (empty for a still picture), window coordinates.  Bounded by kStepWait;
// false when the picture never settles.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  long area() const { return empty() ? 0 : long(right - left) * long(bottom - top); }
};
bool SettledWhileIdle(pid_t pid, const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out,
                      Box* live = nullptr, int quietMs = 400);
// The box of the pixels that differ between two pictures of one size,
// leaving out those inside `ignore`; empty when none (or the sizes differ:
// then the whole of `a`).
Box ChangedBox(const xdrive::Image& a, const xdrive::Image& b, const Box& ignore = Box{});

// The first top-level window of the process whose name holds `title`.
bool WindowNamed(xdrive::Driver& x, pid_t pid, const std::string& title, xdrive::TopWindow* out);
// The window of the process named with `title` that lies exactly on `where`
// (the geometry file's frame rectangle).
bool WindowAt(xdrive::Driver& x, pid_t pid, const std::string& title, const Rect& where, xdrive::TopWindow* out);

// A click on a tool bar's button (the pointer moved onto it first), which
// then shows it chosen: its pixels change.  `grab` takes a screen
// rectangle's pixels.
bool ChooseTool(xdrive::Driver& x, const Rect& button, const std::function<bool(const Rect&, xdrive::Image*)>& grab);

// The pixels of a screen rectangle inside a top-level window.
bool GrabOf(xdrive::Driver& x, const xdrive::TopWindow& window, const Rect& r, xdrive::Image* out);

// Where the item `id` of the dialog template `dialogTemplate` lies in the
// program's window of that dialog (window coordinates, its frame
// included): the template made as a hidden dialog in this process, with
// the same font and frame, and the item's dialog units mapped through it.
// Controls of classes this process has not registered are left out of that
// copy (their place is the template's).  False with the reason.
bool DialogItemRect(UINT dialogTemplate, int id, Rect* out, std::string* why);

// A picture file of one white pixel (24 bits), as another program offers
// a picture (in a drag, on the clipboard).
std::string OnePixelBmp();

// The colour most pixels of a picture have.
uint32_t MostCommonColour(const xdrive::Image& image);

// A picture that stays the same for `stillMs` (for a program that is not
// idle meanwhile, such as a dialog whose preview refines itself on a timer
// behind another).  Bounded by kStepWait; false when it never holds still.
bool StillFor(const std::function<bool(xdrive::Image*)>& grab, xdrive::Image* out, int stillMs = 500);

// Whether the program's top-level window `id` has gone.
bool WindowGone(xdrive::Driver& x, const Program& program, unsigned long id);

// The program's top-level windows, named with their places, for a failure's
// message.
std::string ProgramWindows(xdrive::Driver& x, const Program& program);

// The pointer out of the way of hover effects: the screen's corner.
void PointerToCorner(xdrive::Driver& x);

// The scene stream of a saved file's "SCNE" chunk, after the document's
// header (which names the file); empty when the chunk cannot be read.
std::vector<uint8_t> SceneStream(const std::string& path);

// A saved file's scene read into a record of its own, shown to `look`,
// then disposed of; false, with the reason in *error, when it cannot be
// read.
bool LookAtSavedScene(const std::string& path, std::string* error, const std::function<void(SceneDoc)>& look);

// One run of the program on the display: the display and its XTest
// extension opened, the menu bar and the title loaded from the resource
// library, the program started in a scratch environment of its own (HOME,
// XDG_CONFIG_HOME, KINRA3D_CONFIG, KINRA3D_GEOMETRY_FILE, DISPLAY) with
// this process's services started to read what it saves, then the road's
// own steps.  The first step that cannot be done is kept in `failure`.
class Road {
 public:
  Road() = default;
  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;
  virtual ~Road() = default;

  std::string failure;  // the step that could not be done
  testsupport::ScratchDir dir;
  std::string output;   // the program's own output, for failures
  int exitStatus = -2;
  std::string servicesError;

  bool Fail(const std::string& step);
  // More about a failure for its message (after the step).
  virtual std::string FailureDetail() const { return ""; }

  void Run(const char* display);

 protected:
  // The program's arguments.
  std::vector<std::string> args;
  // Whether this process starts services of its own while the program
  // starts (with a configuration of their own).
  bool services = true;
  // Where the pointer rests while the program starts: by default the
  // screen's corner, out of the way of every hover effect.
  POINT startPointer{1023, 767};
  // The failure when the resources are missing.
  std::string resourcesMissing = "the menu bar or the title in the resource library";

  // With the display open, before the resources are loaded; false after
  // Fail.
  virtual bool Prepare(xdrive::Driver& x) { return true; }
  // More of the resource library (Text, Menu); false when something is
  // missing (the failure is `resourcesMissing`).
  virtual bool Load() { return true; }
  // Before the start: the program's configuration folder and environment.
  virtual bool Configure(std::map<std::string, std::string>* env) { return true; }
  virtual void Steps(xdrive::Driver& x, Program& program, HMENU bar, const std::string& title,
                     const std::string& geometry) = 0;
  // After the program's output was taken.
  virtual void Ended() {}

  // A text of the resource library; a menu of it, destroyed at the end of
  // the run.  Only while the run loads its resources.
  std::string Text(UINT id);
  HMENU Menu(UINT id);

  // The geometry file, then the frame window where it says (the splash
  // screen, named like the frame, is gone by the first idle pass); the
  // waits are bounded by kStartWait and `frameWait` of the time the
  // program is found waiting (WhileWorking).
  bool WaitForFrame(xdrive::Driver& x, Program& program, const std::string& title, const std::string& geometry,
                    xdrive::TopWindow* frame, Rect* frameRect, std::map<int, Rect>* views, int frameWait = kStepWait);
  // File > New, then the geometry file's first view (shown, of a size) and
  // the tool bar's buttons `wanted`.
  bool NewScene(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& geometry, Rect* frameRect,
                std::map<int, Rect>* views, const std::vector<UINT>& wanted = {},
                std::map<UINT, Rect>* buttons = nullptr, int* active = nullptr);
  // File > Save As, the path of `name` in the scratch folder typed,
  // Return; done once the frame has the focus again and the file is there
  // (bounded by kSaveWait from the end of the movie's render the save does).
  bool SaveAs(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, std::string* path);
  // SaveAs, then the file read back into *out by `read`.
  template <typename Saved>
  bool SaveAndRead(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, Saved* out,
                   Saved (*read)(const std::string&)) {
    std::string path;
    if (!SaveAs(x, bar, frame, name, &path)) return false;
    *out = read(path);
    return true;
  }
  // The extrusion tool chosen on the tools bar (its button `tool`), then a
  // click in the middle of `view` of the frame: done once the view differs
  // from its settled picture before (*empty).
  bool MakeExtrusion(xdrive::Driver& x, const xdrive::TopWindow& frame, const Rect& view, const Rect& tool,
                     xdrive::Image* empty);
  // Control+Z, the frame's Undo key, once the frame has the focus.
  bool Undo(xdrive::Driver& x, unsigned long frame);
  // File > Exit and the program's end; its status in `exitStatus`.
  bool Exit(xdrive::Driver& x, Program& program, HMENU bar, unsigned long frame);

 private:
  HMODULE resources_ = nullptr;
  std::vector<HMENU> menus_;
  pid_t program_ = -1;  // the program started, for the waits that look at its windows
};

// The one road of a test binary: made and driven by the first test that
// asks for it, with the display's lock held; null without a test display
// (KINRA_TEST_DISPLAY).  It goes, and this process's services stop, when
// the tests end.
Road* TheRoad(const std::function<std::unique_ptr<Road>()>& make);
template <typename T>
T* RunOnce() {
  return static_cast<T*>(TheRoad([] { return std::make_unique<T>(); }));
}

}  // namespace desktop

// The road of type `Type` as `run` in a test: skipped without a test
// display; a failed step or services fails the test.
#define DESKTOP_ROAD(Type, run)                                                                  \
  Type* run = desktop::RunOnce<Type>();                                                          \
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";                              \
  ASSERT_TRUE(run->failure.empty()) << "failed at: " << run->failure << run->FailureDetail() << "\n" \
                                    << run->output;                                              \
  ASSERT_TRUE(run->servicesError.empty()) << run->servicesError
