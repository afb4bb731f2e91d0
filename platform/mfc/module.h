// The framework's module handles: the instance handle (the application's
// module) and the resource handle (the module that dialog templates, menus,
// bitmaps, cursors and texts loaded by number come from).  Both start unset;
// unset, the instance handle is the program's own module
// (GetModuleHandleA(null)) and the resource handle is the instance handle.
// Setting null goes back to that.  Read and set on the user-interface
// thread.
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/cstring.h"

HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE hInstance);
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);

// Loads text nID of the current resource handle (LoadStringA) into out, at
// any length.  FALSE, with out untouched, when the module has no such text.
// CString::LoadString goes through it: it is the hook that
// g_cstringHooks.loadString holds from the start.
BOOL AfxLoadStringResource(UINT nID, CString& out);
