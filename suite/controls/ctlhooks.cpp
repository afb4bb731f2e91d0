/*
 * Collects the register and unregister calls of the controls' window classes, together with the
 * unit-name loader, in one table of function pointers and hands that table to the UI library.
 */
#include "suite/controls/ctlhooks.h"

#include "suite/controls/arcball.h"
#include "suite/controls/circle.h"
#include "suite/controls/morebtn.h"
#include "suite/controls/scrslide.h"
#include "suite/controls/slider.h"
#include "suite/controls/tabctl.h"
#include "suite/controls/unitnbx.h"
#include "suite/controls/units.h"
#include "suite/runtime/wlib.h"

void CtlConnectLibraryHooks() {
  // Value-initialised, so an entry that gets no assignment below is null, not garbage.
  WLibClassHooks hooks{};
  hooks.unitLoadNameTables = UnitLoadNameTables;
  hooks.tabCtlRegister = TabCtlRegister;
  hooks.tabCtlUnregister = TabCtlUnregister;
  hooks.moreBtnRegister = MoreBtnRegister;
  hooks.moreBtnUnregister = MoreBtnUnregister;
  hooks.unitNumBoxRegister = UnitNumBoxRegister;
  hooks.unitNumBoxUnregister = UnitNumBoxUnregister;
  hooks.circleRegister = CircleRegister;
  hooks.circleUnregister = CircleUnregister;
  hooks.scrollSliderRegister = ScrollSliderRegister;
  hooks.scrollSliderUnregister = ScrollSliderUnregister;
  hooks.sliderRegister = SliderRegister;
  hooks.sliderUnregister = SliderUnregister;
  // The two arcball entries go through captureless lambdas, which convert to plain function
  // pointers; the second discards whatever the call returns.
  hooks.arcballRegister = []() -> BOOL { return ArcballRegister(); };
  hooks.arcballUnregister = [](HINSTANCE instance) { ArcballUnregisterUnder(instance); };
  WLibSetClassHooks(&hooks);
}
