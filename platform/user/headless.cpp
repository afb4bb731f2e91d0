// The headless presenter: scripted input, windows shown nowhere, beeps
// recorded, and waiting by the tick count (which tests may step by hand).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/base/codepage.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/user/headless.h"

#include "platform/base/codepage.h"
#include "platform/user/keymap.h"
#include "platform/user/presenter.h"
#include "platform/user/wndobj.h"

namespace {

// Feeds scripted events to the window system and records what it would show or sound. The Headless
// functions append events to the script of one shared presenter and note their arrival for the
// message queue. Events leave from the front, either through NextInput for a message loop or
// through Poll, which applies one at once. Wait lets the idle hook supply more before it blocks.
const size_t kKeep = 256;
const DWORD kGiveUpMs = 5000;  // real time with nothing that could arrive

class HeadlessPresenter : public UserPresenter {
 public:
  bool NextInput(UserInputEvent* event) override {
    if (script.empty()) return false;
    *event = script.front();
    script.pop_front();
    return true;
  }

  size_t PendingInput() override { return script.size(); }

  void Wait(DWORD milliseconds) override {
    if (idleHook && idleHook(idleContext)) return;
    // The hook may have pushed input and still returned FALSE, so the script is checked after it.
    if (!script.empty()) return;
    if (milliseconds == 0xFFFFFFFFu) {
      // Only another thread could post something now.
      if (UserWaitForPost(kGiveUpMs)) return;
      std::fprintf(stderr, "headless window system: a message loop waits with nothing that can arrive; "
                           "it is sent WM_QUIT\n");
      PostQuitMessage(0);
      return;
    }
    // Wait for the next timer by the tick count in small steps, so that a
    // post from another thread ends the wait (Sleep steps a manual clock).
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    while (DWORD(GetTickCount() - start) < milliseconds) {
      if (UserPostPending()) return;
      Sleep(1);
    }
  }

  void Poll() override {
    // Runs before the empty check, so an event the hook pushes into an empty script is applied in
    // this same call.
    if (pollHook) pollHook(pollContext);
    if (script.empty()) return;
    UserInputEvent ev = script.front();
    // Taken off the script before it is applied, so a nested Poll would get the next event, not
    // this one again.
    script.pop_front();
    UserApplyInput(ev);
  }

  void WindowShown(HWND hwnd) override {
    // Showing a window again keeps its place; hiding it first moves it to the end.
    if (std::find(shown.begin(), shown.end(), hwnd) == shown.end()) shown.push_back(hwnd);
  }

  void WindowHidden(HWND hwnd) override { shown.erase(std::remove(shown.begin(), shown.end(), hwnd), shown.end()); }

  void Beep(UINT type) override {
    if (beeps.size() >= kKeep) beeps.erase(beeps.begin());
    beeps.push_back(type);
  }

  std::deque<UserInputEvent> script;
  std::vector<HWND> shown;
  std::vector<UINT> beeps;
  HeadlessIdleHook idleHook = nullptr;
  void* idleContext = nullptr;
  HeadlessPollHook pollHook = nullptr;
  void* pollContext = nullptr;
};

HeadlessPresenter& Headless() {
  static HeadlessPresenter presenter;
  return presenter;
}

// Null means the shared headless presenter is used.
UserPresenter* g_presenter = nullptr;

void Push(UserInputKind kind, int x, int y, UINT vk, int wheel) {
  Headless().script.push_back(UserInputEvent{kind, {x, y}, vk, wheel});
  QueueNoteArrival(kind == USER_INPUT_MOUSEMOVE                                   ? QS_MOUSEMOVE
                   : (kind == USER_INPUT_KEYDOWN || kind == USER_INPUT_KEYUP) ? QS_KEY
                                                                                  : QS_MOUSEBUTTON);
}

// Where the cursor will be once the events scripted so far are applied.
POINT ScriptedCursor() {
  // Searched from the newest event back. Key events are skipped because their point is a filler
  // (0, 0): after a move to (10, 20) and a key press the answer is (10, 20).
  auto& script = Headless().script;
  for (auto it = script.rbegin(); it != script.rend(); ++it)
    if (it->kind != USER_INPUT_KEYDOWN && it->kind != USER_INPUT_KEYUP) return it->pt;
  return InputCursor();
}

void MoveFirst(int x, int y) {
  POINT at = ScriptedCursor();
  // With the cursor at (0, 0), a click at (5, 5) becomes move, down, up: the release finds the
  // cursor already there from the press and adds no second move.
  if (at.x != x || at.y != y) Push(USER_INPUT_MOUSEMOVE, x, y, 0, 0);
}

}  // namespace

void UserSetPresenter(UserPresenter* presenter) { g_presenter = presenter; }

UserPresenter* UserGetPresenter() { return g_presenter ? g_presenter : &Headless(); }

// A presenter installed with UserSetPresenter stays in place. The context pointers need no
// clearing, as they are passed only to a hook that is set.
void HeadlessReset() {
  HeadlessPresenter& h = Headless();
  h.script.clear();
  h.shown.clear();
  h.beeps.clear();
  h.idleHook = nullptr;
  h.pollHook = nullptr;
}

void HeadlessMouseMove(int x, int y) { Push(USER_INPUT_MOUSEMOVE, x, y, 0, 0); }

void HeadlessMouseDown(int x, int y, UINT button) {
  MoveFirst(x, y);
  Push(USER_INPUT_BUTTONDOWN, x, y, button, 0);
}

void HeadlessMouseUp(int x, int y, UINT button) {
  MoveFirst(x, y);
  Push(USER_INPUT_BUTTONUP, x, y, button, 0);
}

void HeadlessClick(int x, int y, UINT button) {
  HeadlessMouseDown(x, y, button);
  HeadlessMouseUp(x, y, button);
}

void HeadlessMouseWheel(int x, int y, int delta) {
  MoveFirst(x, y);
  Push(USER_INPUT_WHEEL, x, y, 0, delta);
}

void HeadlessKeyDown(UINT vk) { Push(USER_INPUT_KEYDOWN, 0, 0, vk, 0); }
void HeadlessKeyUp(UINT vk) { Push(USER_INPUT_KEYUP, 0, 0, vk, 0); }

void HeadlessKeyPress(UINT vk) {
  HeadlessKeyDown(vk);
  HeadlessKeyUp(vk);
}

void HeadlessTypeText(const char* text) {
  for (; text && *text; ++text) {
    UINT vk;
    bool shift, ctrl;
    // The cast keeps bytes above 0x7F from turning negative where char is signed.
    if (!CharToKey((unsigned char)*text, &vk, &shift, &ctrl)) continue;
    // Modifiers enclose each character separately and are released in reverse order, so two
    // shifted letters in a row give two full Shift presses.
    if (shift) HeadlessKeyDown(VK_SHIFT);
    if (ctrl) HeadlessKeyDown(VK_CONTROL);
    HeadlessKeyPress(vk);
    if (ctrl) HeadlessKeyUp(VK_CONTROL);
    if (shift) HeadlessKeyUp(VK_SHIFT);
  }
}

void HeadlessTypeCharacters(const char* utf8) {
  const size_t n = utf8 ? std::strlen(utf8) : 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
  for (size_t i = 0; i < n;) {
    uint32_t ch = 0xFFFD;
    size_t used = ReadUtf8(p + i, n - i, &ch);
    // When nothing could be read, one byte is consumed as U+FFFD, so the loop still moves forward.
    if (used == 0) ch = 0xFFFD, used = 1;
    i += used;
    uint8_t bytes[2];
    const int got = CodePageWrite(ch, bytes);
    // A two-byte character is packed lead byte first: 0x81, 0x40 become 0x8140. A refused one
    // carries its own code point if that fits 16 bits, else 0xFFFD, so 0x1F600 is sent as 0xFFFD.
    const UINT typed = got == 2 ? USER_TYPED_OWN | UINT(bytes[0] << 8 | bytes[1])
                       : got == 1 ? USER_TYPED_OWN | bytes[0]
                                  : USER_TYPED_OWN | USER_TYPED_REFUSED | (ch > 0xFFFF ? 0xFFFDu : ch);
    // The key of the layout that gives the character moves nothing of its
    // own (the packet key of a typed character).
    Headless().script.push_back(UserInputEvent{USER_INPUT_KEYDOWN, {0, 0}, 0xE7, 0, typed});
    // Only the press carries the character; the release has 0, so the text is not given twice.
    Headless().script.push_back(UserInputEvent{USER_INPUT_KEYUP, {0, 0}, 0xE7, 0, 0});
    QueueNoteArrival(QS_KEY);
  }
}

size_t HeadlessPendingInput() { return Headless().script.size(); }

void HeadlessClearInput() { Headless().script.clear(); }

void HeadlessSetIdleHook(HeadlessIdleHook hook, void* context) {
  Headless().idleHook = hook;
  Headless().idleContext = context;
}

void HeadlessSetPollHook(HeadlessPollHook hook, void* context) {
  Headless().pollHook = hook;
  Headless().pollContext = context;
}

// The reference is to the live list, which later beeps and HeadlessClearBeeps change.
const std::vector<UINT>& HeadlessBeeps() { return Headless().beeps; }
void HeadlessClearBeeps() { Headless().beeps.clear(); }
std::vector<HWND> HeadlessShownWindows() { return Headless().shown; }
