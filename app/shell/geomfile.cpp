#include "app/shell/geomfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/edit/tlwin.h"
#include "app/edit/vwrecords.h"
#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "engine/object.h"
#include "engine/keys.h"
#include "engine/selection.h"
#include "mac/regions.h"
#include "platform/gdi/rect.h"
#include "platform/kernel/savefile.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "render/view.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"

namespace {

std::string gWritten;  // the text last written
// The test's mark as the idle period began (all input read with it handled),
// and the one the file shows: taken at the period's second pass, once the
// paints the first pass's updates asked for are done.
unsigned long gMarkAtIdle = 0, gMarkShown = 0;

bool AnyViewOutOfDate() {
  for (View3D* v = EngViewListHead(); v; v = EngViewNext(v))
    if (VwNeedsRedraw(v) && v->invalid && !EmptyRgn(v->invalid)) return true;
  return false;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// The buttons of a shown tool bar: their commands and rectangles on the
// screen.
std::string BarButtonLines(WHalvoToolBar* bar) {
  std::string text;
  HWND window = bar ? bar->GetSafeHwnd() : nullptr;
  if (!window || !::IsWindowVisible(window)) return text;
  for (WBareToolItem* item : bar->m_items) {
    if (!item || item->IsSeparator()) continue;
    RECT r;
    item->GetRect(&r);
    if (IsRectEmpty(&r)) continue;
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    OffsetRect(&r, origin.x, origin.y);
    text += "button " + std::to_string(item->GetCommandId()) + " " + RectText(r) + "\n";
  }
  return text;
}

// The buttons of the frame's shown tool bars, docked or floating, then
// those of the open flyout.
std::string ButtonLines() {
  std::string text;
  for (CControlBar* c : AppMainFrame->m_listControlBars) text += BarButtonLines(dynamic_cast<WHalvoToolBar*>(c));
  return text + BarButtonLines(ToolbarOpenFlyout());
}

// The time-line window when shown: its window rectangle, then its client
// area, both on the screen (the client area is where its panes draw).
std::string TimeLineLine() {
  HWND window = TlGetDialogWindow();
  if (!window || !::IsWindow(window) || !::IsWindowVisible(window)) return "";
  RECT w, c;
  ::GetWindowRect(window, &w);
  ::GetClientRect(window, &c);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  OffsetRect(&c, origin.x, origin.y);
  return "timeline " + RectText(w) + " " + RectText(c) + "\n";
}

// The titles of the frame's menu bar: their positions and rectangles on
// the screen (where a click opens each menu).
std::string TitleLines(HWND frame) {
  std::string text;
  HMENU bar = ::GetMenu(frame);
  const int n = bar ? ::GetMenuItemCount(bar) : 0;
  for (int i = 0; i < n; ++i) {
    RECT r;
    if (::GetMenuItemRect(frame, bar, UINT(i), &r) && !IsRectEmpty(&r))
      text += "title " + std::to_string(i) + " " + RectText(r) + "\n";
  }
  return text;
}

// What a user reads off the menus and the views: the Edit menu's Undo and
// Redo items (whether they are offered, and their texts), the transform
// and name of the selected object, the scene's current time.
std::string StateLines() {
  std::string text = std::string("undo ") + (AppMainFrame->UndoAvailable() ? "1 " : "0 ") +
                     AppMainFrame->UndoText() + "\n";
  text += std::string("redo ") + (AppMainFrame->RedoAvailable() ? "1 " : "0 ") + AppMainFrame->RedoText() + "\n";
  if (SceneObject* selected = EngGetSelected(1)) {
    const ObjectTransform& t = selected->transform;
    char numbers[256];
    std::snprintf(numbers, sizeof numbers, "transform %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g %.6g\n",
                  (double)t.position.x, (double)t.position.y, (double)t.position.z, (double)t.rotation.x,
                  (double)t.rotation.y, (double)t.rotation.z, (double)t.scale.x, (double)t.scale.y,
                  (double)t.scale.z, (double)t.size.x, (double)t.size.y, (double)t.size.z);
    text += numbers;
    text += "selected " + std::string((const char*)selected->name + 1, selected->name[0]) + "\n";
  }
  char time[32];
  std::snprintf(time, sizeof time, "time %.4f\n", (double)EngGetCurrentTime());
  return text + time;
}

// The file replaced by `text` in one rename, once the pixels the program
// put are on the screen (the file may say they are drawn).
void WriteText(const char* path, const std::string& text) {
  if (text == gWritten) return;
  X11Sync();
  const std::string temp = std::string(path) + ".new";
  FILE* f = std::fopen(kernel::HostPath(temp.c_str()).c_str(), "w");
  if (!f) return;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) == 0 && ok && std::rename(kernel::HostPath(temp.c_str()).c_str(), kernel::HostPath(path).c_str()) == 0) gWritten = text;
}

}  // namespace

void AppGeometryIdleBegins() { gMarkAtIdle = X11TestMark(); }

void AppGeometryModalIdle() {
  // The views wait for the frame's own idle pass to be drawn again: their
  // lines stay as last written, only the mark is new.
  const char* path = std::getenv("KINRA3D_GEOMETRY_FILE");
  const size_t markLine = gWritten.rfind("mark ");
  if (!path || !*path || markLine == std::string::npos) return;
  gMarkAtIdle = gMarkShown = X11TestMark();
  WriteText(path, gWritten.substr(0, markLine) + "mark " + std::to_string(gMarkShown) + "\n");
}

void AppWriteGeometryFile(long idleCount) {
  const char* path = std::getenv("KINRA3D_GEOMETRY_FILE");
  if (!path || !*path || !AppMainFrame) return;
  HWND frame = AppMainFrame->GetSafeHwnd();
  // The frame hidden behind the workshop's own window still answers the
  // test's marks (its lines stay as last written): a program waiting for
  // input there is not hung.
  if (::IsWindow(frame) && !::IsWindowVisible(frame)) {
    if (idleCount >= 1) AppGeometryModalIdle();
    return;
  }
  if (!::IsWindow(frame) || AnyViewOutOfDate()) return;
  RECT r;
  ::GetWindowRect(frame, &r);
  std::string text = "frame " + RectText(r) + "\n";
  for (int32_t position = 1; position <= 4; ++position) {
    HWND pane = AppMainFrame->PaneWindow(position);
    View3D* view = AppMainFrame->PaneView(position);
    if (!pane || !view || !::IsWindowVisible(pane)) continue;
    RECT c;
    ::GetClientRect(pane, &c);
    POINT origin{0, 0};
    ::ClientToScreen(pane, &origin);
    OffsetRect(&c, origin.x, origin.y);
    text += "view " + std::to_string(position) + " " + RectText(c) + " " +
            std::string((const char*)view->name + 1, view->name[0]) + "\n";
    if (AppMainFrame->GetActiveView() == AppMainFrame->GetViewPane(position))
      text += "active " + std::to_string(position) + "\n";
  }
  text += TitleLines(frame);
  text += ButtonLines();
  text += TimeLineLine();
  text += StateLines();
  if (idleCount >= 1) gMarkShown = gMarkAtIdle;
  text += "mark " + std::to_string(gMarkShown) + "\n";
  WriteText(path, text);
}
