#include "suite/controls/ctlhooks.h"

#include "suite/controls/tabctl.h"
#include "suite/controls/units.h"
#include "suite/runtime/wlib.h"

void CtlConnectLibraryHooks() {
  WLibClassHooks hooks{};
  hooks.unitLoadNameTables = UnitLoadNameTables;
  hooks.tabCtlRegister = TabCtlRegister;
  hooks.tabCtlUnregister = TabCtlUnregister;
  WLibSetClassHooks(&hooks);
}
