// Connects the controls of this library to the UI library's start: the
// window-class registrations and the unit-name tables that WLibInit runs.
#pragma once

// Fills the UI library's registration table (WLibSetClassHooks) with the
// calls of this library; entries of controls not built yet stay unset.  The
// application calls it before its first WLibInit.
void CtlConnectLibraryHooks();
