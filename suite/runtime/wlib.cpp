// The UI library's start and stop.
//
// The first start makes the shared state in a fixed order; when a step that
// can fail does, the steps already done are undone in the order the stop
// uses, so the failed start leaves nothing behind (no handle-memory user,
// no class registered) and a later start can run the whole sequence again.
#include "suite/runtime/wlib.h"

#include <cstring>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/lstr.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/fareast.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"
#include "suite/runtime/waitcur.h"

namespace {

// The seven control classes in registration order.
enum { kTabCtl, kMoreBtn, kUnitNumBox, kSlider, kScrollSlider, kCircle, kArcball, kClassCount };

struct State {
  int count = 0;
  BtnImageCache cache = 0;
  bool checkMarks = false;  // the start holds a user of the check marks
  WLibClassHooks hooks = {};
  // Which classes this library registered, and under which instance each is
  // to be unregistered (taken at registration: the resource instance may be
  // gone by the last stop).
  bool registered[kClassCount] = {};
  HINSTANCE instance[kClassCount] = {};
};

State& S() {
  static State s;
  return s;
}

BOOL Register(int which) {
  const WLibClassHooks& h = S().hooks;
  HINSTANCE library = RtLibraryInstance();
  switch (which) {
    case kTabCtl:
      return h.tabCtlRegister ? h.tabCtlRegister(library) : TRUE;
    case kMoreBtn:
      return h.moreBtnRegister ? h.moreBtnRegister(library) : TRUE;
    case kUnitNumBox:
      return h.unitNumBoxRegister ? h.unitNumBoxRegister(library) : TRUE;
    case kSlider:
      return h.sliderRegister ? h.sliderRegister(library) : TRUE;
    case kScrollSlider:
      return h.scrollSliderRegister ? h.scrollSliderRegister(library) : TRUE;
    case kCircle:
      return h.circleRegister ? h.circleRegister(library) : TRUE;
    case kArcball:
      return h.arcballRegister ? h.arcballRegister() : TRUE;
  }
  return FALSE;
}

// MoreBtn, UnitNumBox, Slider and Arcball register under the resource
// instance whatever they are passed; the others under the library instance.
HINSTANCE RegisteredUnder(int which) {
  switch (which) {
    case kMoreBtn:
    case kUnitNumBox:
    case kSlider:
    case kArcball:
      return RtResourceInstance();
    default:
      return RtLibraryInstance();
  }
}

void Unregister(int which, HINSTANCE instance) {
  const WLibClassHooks& h = S().hooks;
  void (*call)(HINSTANCE) = nullptr;
  switch (which) {
    case kTabCtl:
      call = h.tabCtlUnregister;
      break;
    case kMoreBtn:
      call = h.moreBtnUnregister;
      break;
    case kUnitNumBox:
      call = h.unitNumBoxUnregister;
      break;
    case kSlider:
      call = h.sliderUnregister;
      break;
    case kScrollSlider:
      call = h.scrollSliderUnregister;
      break;
    case kCircle:
      call = h.circleUnregister;
      break;
    case kArcball:
      call = h.arcballUnregister;
      break;
  }
  if (call) call(instance);
}

// The window system and GDI calls of the Far-East support.
int EnumScreenFontFamilies(FONTENUMPROCA proc, LPARAM data) {
  HDC screen = GetDC(nullptr);
  int result = EnumFontFamiliesA(screen, nullptr, proc, data);
  ReleaseDC(nullptr, screen);
  return result;
}

void ConnectFarEast() {
  FeHooks hooks{};
  hooks.enumScreenFontFamilies = EnumScreenFontFamilies;
  hooks.sendMessage = SendMessageA;
  hooks.sendDlgItemMessage = SendDlgItemMessageA;
  hooks.setCaretPos = SetCaretPos;
  hooks.getCharWidth = GetCharWidthA;
  FeSetHooks(&hooks);
}

// The separators of the string routines, from the user's locale (the same
// source the unit fields read).
int LocaleSeparator(LCTYPE type, LPSTR buffer, int size) {
  char text[8] = {};
  int n = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text) - 1;
  if (n <= 0 || n > 3 || !buffer || n >= size) return 0;
  std::memcpy(buffer, text, (size_t)n + 1);
  return n;
}
int DecimalSeparator(LPSTR buffer, int size) { return LocaleSeparator(LOCALE_SDECIMAL, buffer, size); }
int ThousandsSeparator(LPSTR buffer, int size) { return LocaleSeparator(LOCALE_STHOUSAND, buffer, size); }

void ConnectLocale() {
  SysTextHooks hooks{};
  hooks.isLeadByte = IsDBCSLeadByte;
  hooks.decimalSeparator = DecimalSeparator;
  hooks.thousandsSeparator = ThousandsSeparator;
  SysSetTextHooks(&hooks);
}

// The steps of the start that can fail, undone in the stop's order.
enum Done { kNothing, kHandleMemory, kResources, kButtonFaces };

void Undo(Done done) {
  State& s = S();
  if (done >= kButtonFaces) {
    BtnExit(s.cache);
    s.cache = 0;
  }
  if (done >= kResources) UiFreeResources();
  if (done >= kHandleMemory) HmExit();
}

}  // namespace

void WLibSetClassHooks(const WLibClassHooks* hooks) { S().hooks = hooks ? *hooks : WLibClassHooks{}; }
const WLibClassHooks& WLibGetClassHooks() { return S().hooks; }

BOOL WLibRegisterClasses() {
  State& s = S();
  for (int which = 0; which < kClassCount; ++which) {
    if (s.registered[which]) continue;
    HINSTANCE under = RegisteredUnder(which);
    if (!Register(which)) {
      // Take back what this call registered, so the classes are all or none.
      WLibUnregisterClasses();
      return FALSE;
    }
    s.registered[which] = true;
    s.instance[which] = under;
  }
  return TRUE;
}

void WLibUnregisterClasses() {
  State& s = S();
  for (int which = 0; which < kClassCount; ++which) {
    if (!s.registered[which]) continue;
    Unregister(which, s.instance[which]);
    s.registered[which] = false;
    s.instance[which] = nullptr;
  }
}

BOOL WLibInit() {
  State& s = S();
  if (s.count > 0) {
    ++s.count;
    return TRUE;
  }
  if (!HmInit()) return FALSE;
  if (!UiInitResources()) {
    Undo(kHandleMemory);
    return FALSE;
  }
  RtLoadErrorStrings();
  s.cache = BtnInit(RtResourceInstance());
  if (!s.cache) {
    Undo(kResources);
    return FALSE;
  }
  if (!WLibRegisterClasses()) {
    Undo(kButtonFaces);
    return FALSE;
  }
  RtWaitCursorInit();
  if (s.hooks.unitLoadNameTables) s.hooks.unitLoadNameTables();
  // Without the check-mark bitmaps the library runs on; the marks are then
  // not drawn.
  s.checkMarks = MenuInitCheckBitmaps() != FALSE;
  InitCommonControls();
  ConnectFarEast();
  FeInit();
  ConnectLocale();
  s.count = 1;
  return TRUE;
}

void WLibExit() {
  State& s = S();
  // A stop without a start changes nothing (the count never goes below 0).
  if (s.count <= 0) return;
  if (--s.count > 0) return;
  if (s.checkMarks) MenuFreeCheckBitmaps();
  s.checkMarks = false;
  RtWaitCursorExit();
  WLibUnregisterClasses();
  BtnExit(s.cache);
  s.cache = 0;
  UiFreeResources();
  HmExit();
}

BOOL WLibIsInitialised() { return S().count != 0; }
