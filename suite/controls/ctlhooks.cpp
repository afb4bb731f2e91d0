#include "suite/controls/ctlhooks.h"

#include "suite/controls/slider.h"
#include "suite/controls/units.h"
#include "suite/runtime/wlib.h"

void CtlConnectLibraryHooks() {
  WLibClassHooks hooks{};
  hooks.unitLoadNameTables = UnitLoadNameTables;
  hooks.sliderRegister = SliderRegister;
  hooks.sliderUnregister = SliderUnregister;
  WLibSetClassHooks(&hooks);
}
