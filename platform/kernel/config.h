// The program's configuration folder: what the platform keeps in the Windows
// folder and in the registry lives here.
#pragma once

#include <string>

// $KINRA3D_CONFIG when set and not empty, else $XDG_CONFIG_HOME/kinra3d (an
// absolute $XDG_CONFIG_HOME only), else ~/.config/kinra3d.  The folder and any
// missing parents are created (mode 0700) on first use.  The variables are
// read on every call, so a test may point the folder elsewhere at any time.
// The path has no trailing '/'; it is empty when the folder cannot be made.
std::string KernelConfigFolder();
