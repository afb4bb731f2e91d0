// Handle types of the graphics device interface.  Every GDI object handle is
// a typed pointer to an incomplete record; HGDIOBJ takes any of them.
#pragma once

#include "platform/base/windef.h"

typedef void* HGDIOBJ;
KINRA_DECLARE_HANDLE(HBITMAP);
KINRA_DECLARE_HANDLE(HBRUSH);
KINRA_DECLARE_HANDLE(HPEN);
KINRA_DECLARE_HANDLE(HFONT);
KINRA_DECLARE_HANDLE(HRGN);
KINRA_DECLARE_HANDLE(HPALETTE);
KINRA_DECLARE_HANDLE(HENHMETAFILE);
