#include "suite/controls/ctlhooks.h"

#include "suite/controls/circle.h"
#include "suite/controls/scrslide.h"
#include "suite/controls/units.h"
#include "suite/runtime/wlib.h"

void CtlConnectLibraryHooks() {
  WLibClassHooks hooks{};
  hooks.unitLoadNameTables = UnitLoadNameTables;
  hooks.circleRegister = CircleRegister;
  hooks.circleUnregister = CircleUnregister;
  hooks.scrollSliderRegister = ScrollSliderRegister;
  hooks.scrollSliderUnregister = ScrollSliderUnregister;
  WLibSetClassHooks(&hooks);
}
