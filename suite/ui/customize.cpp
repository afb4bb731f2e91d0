// placeholder
#include "suite/ui/toolbar.h"
void ToolbarRunCustomize() {}
