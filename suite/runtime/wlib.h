// The UI library's start and stop.  The start is reference counted: the
// application, its first frame, the print and colour libraries each start
// it; the first start makes the shared state and registers the library's
// window classes, the last stop releases all of it.
#pragma once

#include "platform/base/windef.h"

// The registrations of the controls' window classes, filled by the control
// libraries (they sit above this one).  An unset registration answers 1 and
// an unset unregistration or name-table load does nothing.
struct WLibClassHooks {
  BOOL (*tabCtlRegister)(HINSTANCE instance);
  void (*tabCtlUnregister)(HINSTANCE instance);
  BOOL (*moreBtnRegister)(HINSTANCE instance);
  void (*moreBtnUnregister)(HINSTANCE instance);
  BOOL (*unitNumBoxRegister)(HINSTANCE instance);
  void (*unitNumBoxUnregister)(HINSTANCE instance);
  BOOL (*sliderRegister)(HINSTANCE instance);
  void (*sliderUnregister)(HINSTANCE instance);
  BOOL (*scrollSliderRegister)(HINSTANCE instance);
  void (*scrollSliderUnregister)(HINSTANCE instance);
  BOOL (*circleRegister)(HINSTANCE instance);
  void (*circleUnregister)(HINSTANCE instance);
  BOOL (*arcballRegister)();
  void (*arcballUnregister)(HINSTANCE instance);
  // Fills the unit-name tables of the table-driven dialog values.
  void (*unitLoadNameTables)();
};
void WLibSetClassHooks(const WLibClassHooks* hooks);  // copied; null clears
const WLibClassHooks& WLibGetClassHooks();

// 1 when the library is started, 0 when a step of the first start failed
// (the steps that were done are undone).
BOOL WLibInit();
// Drops one reference; the last shuts the library down.
void WLibExit();
BOOL WLibIsInitialised();
// Registers the seven control classes in order; 1, or 0 at the first
// failure.
BOOL WLibRegisterClasses();
// Unregisters them in the same order, each under the instance it was
// registered under.
void WLibUnregisterClasses();
