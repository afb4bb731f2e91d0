// The program's configuration folder: what the platform keeps in the Windows
// folder and in the registry lives here.
#pragma once

#include <string>

// $KINRA3D_CONFIG when set and not empty, else $XDG_CONFIG_HOME/kinra3d (an
// absolute $XDG_CONFIG_HOME only), else ~/.config/kinra3d.  The folder and any
// missing parents are created (mode 0700) on first use.  The variables are
// read on every call, so a test may point the folder elsewhere at any time.
// When that folder cannot be made (a home folder that is missing or not
// writable), a folder "config" in the program's private temporary folder
// stands in for it, so that the program runs with settings that last as
// long as that folder.  The path has no trailing '/'; it is empty when
// neither can be made.
std::string KernelConfigFolder();

// Whether the folder KernelConfigFolder gives now is the temporary stand-in;
// then *wanted is the folder that could not be made and *why the system's
// reason.
bool KernelConfigFolderIsStandIn(std::string* wanted, std::string* why);

// Chooses the program's code page at start (CodePageChoose): the variable
// KINRA3D_CODEPAGE, else the line "CodePage=" of section [Text] of
// kinra3d.ini in the configuration folder, else the locale.  The page
// chosen.
int KernelChooseCodePage();
