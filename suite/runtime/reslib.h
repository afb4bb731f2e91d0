// The resource library: the module of texts, dialogs, menus, bitmaps,
// cursors, icons and sounds that the suite code loads by number, and the two
// module handles everything else goes through.
#pragma once

#include "platform/base/windef.h"

// Loads the resource library by file name and returns its handle.  When it
// cannot be loaded, a task-modal warning box names the file and the result
// is null (the program then ends its start).  The box's texts are built in,
// since the library that would hold them is missing.
HINSTANCE RtLoadResourceLibrary(LPCSTR fileName);
// Frees a module loaded above; null is allowed and returns 0.  Freeing the
// module that is the resource instance also clears that instance, so no
// later load reads a module that is gone.
BOOL RtFreeResourceLibrary(HINSTANCE module);
// The handle of a module already loaded (no reference is added); null when
// none of that name is loaded.
HMODULE RtGetModuleHandle(LPCSTR moduleName);

// The resource instance: the module every text, template, menu, bitmap,
// cursor, icon and sound of the suite is loaded from.  The application sets
// it to the handle RtLoadResourceLibrary returned; null until then, and
// while it is null no resource text is found.
HINSTANCE RtResourceInstance();
void RtSetResourceInstance(HINSTANCE instance);
// The library instance: the module under which the UI library registers its
// window classes.  The application sets it to its own module handle before
// it loads the resource library.
HINSTANCE RtLibraryInstance();
void RtSetLibraryInstance(HINSTANCE instance);
