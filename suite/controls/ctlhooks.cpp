#include "suite/controls/ctlhooks.h"

#include "suite/controls/tabctl.h"
#include "suite/controls/morebtn.h"
#include "suite/controls/unitnbx.h"
#include "suite/controls/units.h"
#include "suite/runtime/wlib.h"

void CtlConnectLibraryHooks() {
  WLibClassHooks hooks{};
  hooks.unitLoadNameTables = UnitLoadNameTables;
  hooks.tabCtlRegister = TabCtlRegister;
  hooks.tabCtlUnregister = TabCtlUnregister;
  hooks.moreBtnRegister = MoreBtnRegister;
  hooks.moreBtnUnregister = MoreBtnUnregister;
  hooks.unitNumBoxRegister = UnitNumBoxRegister;
  hooks.unitNumBoxUnregister = UnitNumBoxUnregister;
  WLibSetClassHooks(&hooks);
}
