/*
 * Paints one named view of a scene document into an image without the application's frame.
 * Services start on first use, from a resource library, and stay up between calls until they are
 * stopped. A redraw makes a bare window, puts the document and its view list into the program's
 * global state, lets the program's own view code paint, copies the window's surface out and then
 * resets that state. Since the state belongs to the whole process, redraws must run one at a time.
 */
#include "tests/app/desktop/headless.h"

#include <cstring>

#include "app/edit/viewhooks.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/connect.h"
#include "app/shell/startup.h"
#include "mac/resources.h"
#include "platform/gdi/surface.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "tests/support/testsupport.h"

namespace {

HMODULE gResources = nullptr;
bool gStarted = false;
// The isActiveView hook captures nothing, so it finds the view to call active here; null outside a
// redraw.
const View3D* gActiveView = nullptr;
constexpr const char* kWindowClass = "DesktopHeadlessView";

// View names carry their length in the first byte: "Top" is stored as 3, 'T', 'o', 'p'. The first
// match along the next links wins.
View3D* ViewNamed(View3D* list, const std::string& name) {
  for (View3D* v = list; v; v = v->next)
    if (std::string((const char*)v->name + 1, v->name[0]) == name) return v;
  return nullptr;
}

}  // namespace

bool DesktopStartServices(std::string* why) {
  if (gStarted) return true;
  gResources = LoadLibraryA(testsupport::ResourceFile());
  if (!gResources) {
    *why = "the resource library";
    return false;
  }
  TbSetResourceModule(gResources);
  const int32_t status = AppStartServices();
  if (status != 0) {
    *why = "AppStartServices " + std::to_string(status);
    return false;
  }
  // The program's own hooks, as the application object connects them
  // before its first frame: the preference bits, the view font, the icons
  // and the rest of what a view's drawing asks.  Without a frame the
  // frame's hooks answer "nothing there".
  AppConnectShellHooks();
  // Set only once the steps above have succeeded, so a failed start is tried again by the next
  // call.
  gStarted = true;
  return true;
}

void DesktopStopServices() {
  if (gStarted) AppStopServices();
  gStarted = false;
  TbSetResourceModule(nullptr);
  if (gResources) FreeLibrary(gResources);
  gResources = nullptr;
}

bool DesktopHeadlessViewRedraw(SceneDoc doc, const std::string& name, int width, int height, bool active,
                               xdrive::Image* out, std::string* why) {
  if (!DesktopStartServices(why)) return false;
  View3D* view = ViewNamed((*doc)->views, name);
  if (!view) {
    *why = "no view named \"" + name + "\" in the saved scene";
    return false;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);  // already registered by an earlier call: fine
  // A popup without caption or border has a client area of exactly width by height, which the
  // check of the surface's size below relies on.
  HWND window = CreateWindowExA(0, kWindowClass, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                nullptr, nullptr);
  if (!window) {
    *why = "no headless window";
    return false;
  }
  DocListAdd(doc);
  DocMakeCurrent(doc);
  // Without a frame no view is active; the program's view may be.
  VwHooks savedHooks = gVwHooks;
  gActiveView = active ? view : nullptr;
  gVwHooks.isActiveView = [](const View3D* v) -> int32_t { return v && v == gActiveView; };
  bool ok = false;
  if (!EngOpenViewPort(view, nullptr, window)) {
    *why = "no port on the headless window";
  } else {
    view->shown = 1;
    VwSyncViewRect(view, nullptr);
    EngSetViewList((*doc)->views);
    EngInvalidateView(view);
    const int32_t drawn = VwRedrawView(view);
    GdiSurface s;
    if (drawn != 0 || VwLastDrawFailed()) {
      *why = "VwRedrawView " + std::to_string(drawn);
    } else if (!UserGetWindowSurface(window, &s, nullptr) || s.width != width || s.height != height) {
      *why = "the headless window's surface";
    } else {
      out->width = width;
      out->height = height;
      out->pixels.resize(size_t(width) * size_t(height));
      // The stride is in bytes and a pixel takes four, so a stride of 1280 steps 320 pixels per
      // row even if the width is less. The mask drops the top byte, leaving only colour to
      // compare.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          out->pixels[size_t(y) * size_t(width) + size_t(x)] = s.pixels[size_t(y) * size_t(s.stride / 4) + size_t(x)] & 0xFFFFFFu;
      ok = true;
    }
  }
  // Success and failure both come through here once the window exists. The current document
  // becomes null, not the one that was current before the call.
  gVwHooks = savedHooks;
  gActiveView = nullptr;
  EngSetViewList(nullptr);
  DocListRemove(doc);
  DocSetCurrent(nullptr);
  DestroyWindow(window);
  return ok;
}
