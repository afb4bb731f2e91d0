/*
 * Holds the hook table that editing commands call through.
 */
#include "scene/objedithooks.h"

// Static storage starts every entry null, hence unset.
ObjEditHooks gObjEditHooks;
