// The application icon of the program file, at 16, 32, 48 and 256 pixels:
// the About box's logo and the frame's icon on the desktop.
#pragma once

#include "platform/base/windef.h"

constexpr UINT kOwnIconApp = 1;
constexpr int kOwnIconAppSizes[] = {16, 32, 48, 256};
