// The PostScript player behind texture fills: the page program that the
// device layer writes is rendered by the PostScript interpreter (gs, run
// with an argument vector and -dSAFER, never through a shell) into a
// picture of the page's bounding box at the device's resolution, and the
// picture is drawn on the device inside the clip the fill has set.
#pragma once

#include <cstdint>
#include <string>

struct UdxPsImportBlock;

// The device layer's import entry (UdxSetPsImportEntry): 0 when the page
// was drawn, kUdxPsImportUnavailable when no interpreter can run, 1 when
// the page failed.
int32_t AppPlayPostScriptPage(const char* entryName, UdxPsImportBlock* block);

// The interpreter's path: $KINRA3D_GHOSTSCRIPT when set (an empty or
// missing program means none), else "gs" on $PATH; empty when there is none.
std::string AppPostScriptInterpreter();
