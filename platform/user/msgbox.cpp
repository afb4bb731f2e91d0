// Message boxes.  With the messageBox hook unset (the headless system) a box
// is not shown: it is recorded with its owner, text, caption and style, and
// answered with the next scripted answer or else its default button.
#include <deque>

#include "platform/user/headless.h"
#include "platform/user/presenter.h"
#include "platform/user/userhooks.h"
#include "platform/user/wndobj.h"

namespace {

const size_t kKeep = 256;
std::vector<HeadlessMessageBox> g_boxes;
std::deque<int> g_answers;

// The buttons of each MB_ type, in their order in the box.
int Buttons(UINT type, int* ids) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids[0] = IDOK; ids[1] = IDCANCEL; return 2;
    case MB_ABORTRETRYIGNORE: ids[0] = IDABORT; ids[1] = IDRETRY; ids[2] = IDIGNORE; return 3;
    case MB_YESNOCANCEL: ids[0] = IDYES; ids[1] = IDNO; ids[2] = IDCANCEL; return 3;
    case MB_YESNO: ids[0] = IDYES; ids[1] = IDNO; return 2;
    case MB_RETRYCANCEL: ids[0] = IDRETRY; ids[1] = IDCANCEL; return 2;
    case MB_CANCELTRYCONTINUE: ids[0] = IDCANCEL; ids[1] = IDTRYAGAIN; ids[2] = IDCONTINUE; return 3;
    default: ids[0] = IDOK; return 1;
  }
}

int DefaultAnswer(UINT type) {
  int ids[4];
  int count = Buttons(type, ids);
  if (type & MB_HELP) ids[count++] = IDHELP;
  int index = int((type & MB_DEFMASK) >> 8);
  return index < count ? ids[index] : ids[0];
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (owner && !WndCheck(owner)) return 0;
  if (!caption) caption = "Error";
  if (!text) text = "";
  if (UserGetHooks().messageBox) return UserGetHooks().messageBox(owner, text, caption, type);
  int answer = DefaultAnswer(type);
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  }
  if (g_boxes.size() >= kKeep) g_boxes.erase(g_boxes.begin());
  g_boxes.push_back({owner, text, caption, type, answer});
  return answer;
}

void MessageBoxReset() {
  g_boxes.clear();
  g_answers.clear();
}

const std::vector<HeadlessMessageBox>& HeadlessMessageBoxes() { return g_boxes; }
void HeadlessClearMessageBoxes() { g_boxes.clear(); }
void HeadlessQueueMessageBoxAnswer(int answer) { g_answers.push_back(answer); }

BOOL MessageBeep(UINT type) {
  UserGetPresenter()->Beep(type);
  return TRUE;
}
