// Repainting a dialog of 50 standard controls into its backing surface:
// the whole client area invalidated, then every control drawn again
// (push buttons, check boxes, radio buttons, statics, edits, list boxes,
// combo boxes).  The time column is the time of one repaint in microseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "tools/rescomp/compiler.h"

namespace {

// Must equal the number in the "dialog 100" line that DialogSource writes as text, since
// CreateDialogParamA looks the template up by this value.
const int kDialogId = 100;

// Ten rows of five controls: 50 in all.
std::string DialogSource() {
  std::string s =
      "dialog 100\n"
      "  at 0 0 420 260\n"
      "  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE\n"
      "  caption \"Fifty controls\"\n"
      "  font 8 \"MS Sans Serif\"\n";
  char line[256];
  // Each item takes the next id as its line is written, so a row uses five: row 0 has 1000 to 1004
  // and row 9 ends at 1049.
  int id = 1000;
  for (int row = 0; row < 10; ++row) {
    // Rows are 25 units apart, from y = 6 to y = 231. The push button of the last row ends at 245,
    // inside the dialog's height of 260.
    int y = 6 + row * 25;
    std::snprintf(line, sizeof line, "  item Static %d \"Label &%d\" 6 %d 50 10\n", id++, row, y);
    s += line;
    std::snprintf(line, sizeof line, "  item Edit %d \"Text of row %d\" 60 %d 80 12 style WS_TABSTOP | WS_BORDER\n", id++,
                  row, y);
    s += line;
    std::snprintf(line, sizeof line,
                  "  item Button %d \"Option %d\" 146 %d 70 12 style BS_AUTOCHECKBOX | WS_TABSTOP\n", id++, row, y);
    s += line;
    // Even rows get a list box and odd rows a combo box, five of each; both use the same id
    // position in the row.
    if (row % 2 == 0)
      std::snprintf(line, sizeof line,
                    "  item ListBox %d \"\" 222 %d 90 22 style LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP\n", id++,
                    y);
    else
      std::snprintf(line, sizeof line,
                    "  item ComboBox %d \"\" 222 %d 90 60 style CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP\n", id++, y);
    s += line;
    std::snprintf(line, sizeof line, "  item Button %d \"Push %d\" 320 %d 90 14 style BS_PUSHBUTTON | WS_TABSTOP\n",
                  id++, row, y);
    s += line;
  }
  s += "end\n";
  return s;
}

bool RegisterTemplate() {
  static std::vector<uint8_t> image;  // the program's table must outlive its use
  rescomp::Compiler c;
  c.AddBlocks(rescomp::BlockKind::Dialogs, "bench.txt", DialogSource());
  // Build runs only when the source was accepted. Errors from either step are printed here,
  // because the caller reports just that the template did not compile.
  if (c.Failed() || !c.Build(&image)) {
    for (const std::string& e : c.Errors()) std::fprintf(stderr, "%s\n", e.c_str());
    return false;
  }
  return ResRegisterProgramResources(image.data(), image.size());
}

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus; zero for other messages
// leaves them to its default handling.
INT_PTR CALLBACK BenchProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void FillLists(HWND dialog) {
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(h, cls, sizeof cls);
    for (int i = 0; i < 8; ++i) {
      std::string item = "Item " + std::to_string(i);
      if (std::string(cls) == "ListBox") SendMessageA(h, LB_ADDSTRING, 0, LPARAM(item.c_str()));
      if (std::string(cls) == "ComboBox") SendMessageA(h, CB_ADDSTRING, 0, LPARAM(item.c_str()));
    }
    // Sent after the eight strings are in, because CB_SETCURSEL fails for an index past the end of
    // the list. Index 2 selects "Item 2", which the closed drop-down list then has to paint.
    if (std::string(cls) == "ComboBox") SendMessageA(h, CB_SETCURSEL, 2, 0);
  }
}

void Pump() {
  MSG msg;
  // PeekMessageA returns at once when the queue is empty, so the loop ends there, where
  // GetMessageA would wait for another message.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void BM_RepaintFiftyControlDialog(benchmark::State& state) {
  UserResetState();
  if (!RegisterTemplate()) {
    state.SkipWithError("the dialog template did not compile");
    return;
  }
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kDialogId), nullptr, BenchProc, 0);
  if (!dialog) {
    state.SkipWithError("the dialog was not made");
    return;
  }
  int controls = 0;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++controls;
  FillLists(dialog);
  // Messages left over from creating and filling the controls are handled here, so that the first
  // timed repaint does not pay for them.
  Pump();
  for (auto _ : state) {
    // RDW_UPDATENOW makes the painting happen before the call returns, and RDW_ALLCHILDREN carries
    // it to the controls. The null rectangle and region stand for the whole client area.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
  }
  state.counters["controls"] = controls;
  DestroyWindow(dialog);
}
BENCHMARK(BM_RepaintFiftyControlDialog)->Unit(benchmark::kMicrosecond);

}  // namespace
