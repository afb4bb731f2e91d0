/*
 * Defines the one hook table its callers share.
 */
#include "scene/renderhooks.h"

// Static storage zeroes it, so every entry starts null, meaning unset.
RenderHooks gRenderHooks;
