// Data dragged from another program over a window of this one: the window
// system's drag and drop hands the formats the drag offers, and a way to
// read each, to the drop sink registered for the window under the pointer
// (the class library's drop targets register one for their windows).
// Files offered as a list of names go on to WM_DROPFILES instead
// (platform/user/dropfiles.h) when no sink takes the drag.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/windef.h"

// A drag's data: the clipboard formats offered, in the drag's order, and
// the bytes of one of them.  `fetch` may be called only during Drop (the
// other program answers while the drop lasts); false when the format is not
// offered or its bytes could not be read.
struct UserDragData {
  std::vector<UINT> formats;
  std::function<bool(UINT format, std::string* bytes)> fetch;
};

// The effects a sink answers (the class library's DROPEFFECT_ values).
enum : DWORD {
  kUserDropNone = 0,
  kUserDropCopy = 1,
  kUserDropMove = 2,
  kUserDropLink = 4,
};

// A window's taker of other programs' drags.  Points are in the window's
// client coordinates; key states are MK_ flags with 0x20 for Alt.
class UserDropSink {
 public:
  virtual ~UserDropSink() = default;
  // The effect a drop here would have; `enter` on the first move over the
  // window.
  virtual DWORD DragOver(HWND window, const UserDragData& data, DWORD keyState, POINT point, bool enter) = 0;
  virtual void DragLeave(HWND window) = 0;
  // TRUE when the drop was taken.
  virtual BOOL Drop(HWND window, const UserDragData& data, DWORD effect, POINT point) = 0;
};

// Registers the sink for the window (one a window; a later one replaces
// it).  FALSE for no window or no sink.
BOOL UserRegisterDropSink(HWND window, UserDropSink* sink);
// Takes the window's sink away when it is this one.
void UserRevokeDropSink(HWND window, UserDropSink* sink);
// The window under the screen point, or its nearest ancestor, that has a
// sink, and that sink; null when none does or a disabled window lies there.
HWND UserDropSinkAt(POINT screen, UserDropSink** sink);
// The sink of a window; null when none.
UserDropSink* UserDropSinkOf(HWND window);
