// The drawing services: the platform calls the drawing surfaces reach,
// cursors and icons through the resource chain, PostScript texture fills
// (their procedures and the interpreter that plays their page), the
// contents of fills on the PostScript device and the print-problem box;
// and the device layer (with the path renderer) started for the program's
// life.
#include "app/shell/connect.h"
#include "app/shell/psplayer.h"
#include "gdiutils/gdudc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/resource/libloader.h"
#include "platform/user/resload.h"
#include "platform/user/userhooks.h"
#include "printman/ui/psproblem.h"
#include "psengine/pspaint.h"
#include "psengine/psproclib.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/surface.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxpsimport.h"

#include <cstdio>
#include <cstring>

namespace {

bool g_drawingStarted = false;

// A cursor or icon asked of the program's own module that the module does
// not hold comes from the resource library, as every other resource does.
template <class Handle, Handle (*Load)(HINSTANCE, LPCSTR)>
Handle LoadThroughChain(HINSTANCE instance, LPCSTR name) {
  if (Handle h = Load(instance, name)) return h;
  HINSTANCE library = RtResourceInstance();
  if (!library || instance == library || instance != GetModuleHandleA(nullptr)) return nullptr;
  return Load(library, name);
}

// A fill procedure of the PostScript procedure library: its name token (the
// atom's name without the kind letter and slash), its text and its
// parameters.
int32_t LoadFillProcedure(int32_t procedure, UdxPsProcedure* out) {
  const WORD atom = static_cast<WORD>(procedure & 0xFFFF);
  if (!atom || !out) return 0;
  char name[160] = "";
  if (PsProcLibGetName(atom, name) <= 0 || (name[0] != 'F' && name[0] != 'f')) return 0;
  const char* token = name + 1;
  if (*token == '/') ++token;
  HmHandle body = PsProcLibLoadBody(atom);
  if (!body) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(HmLock(body, 0));
  bool ok = bytes != nullptr;
  if (ok) {
    const size_t length = static_cast<size_t>(bytes[0] | (bytes[1] << 8));
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->name, sizeof out->name, "%s", token);
    const size_t keep = length < sizeof out->body - 1 ? length : sizeof out->body - 1;
    std::memcpy(out->body, bytes + 2, keep);
    out->body[keep] = 0;
    int16_t values[kPsProcParams];
    char names[kPsProcParams][kPsProcText];
    out->paramCount = PsProcLibGetParams(atom, values, names);
    if (out->paramCount < 0) out->paramCount = 0;
    if (out->paramCount > kUdxPsFillMaxParams) out->paramCount = kUdxPsFillMaxParams;
    for (int i = 0; i < out->paramCount; ++i)
      std::snprintf(out->paramNames[i], sizeof out->paramNames[i], "%s", names[i]);
    HmUnlock(body);
  }
  HmFree(body);
  return ok ? 1 : 0;
}

}  // namespace

void AppConnectDrawingHooks() {
  // The platform calls behind the drawing surfaces' tab, flood-fill,
  // justification and parallelogram calls.
  const SurfPlatformHooks platform{PlgBlt, TabbedTextOutA, ExtFloodFill, SetTextJustification};
  SurfSetPlatformHooks(&platform);

  UserHooks user = UserGetHooks();
  user.loadCursor = LoadThroughChain<HCURSOR, UserLoadModuleCursor>;
  user.loadIcon = LoadThroughChain<HICON, UserLoadModuleIcon>;
  UserSetHooks(&user);

  // PostScript texture fills: the procedure library's text, played by the
  // PostScript interpreter.
  const UdxPsProcHooks procedures{LoadFillProcedure};
  UdxSetPsProcHooks(&procedures);
  UdxSetPsImportEntry(AppPlayPostScriptPage);
  // Texture and pattern contents on the PostScript device.
  const PsFillHooks fills{PsPlayFillContents};
  PsSetFillHooks(&fills);
  PsProblemDialogConnect();
  AppConnectFileHooks();
}

int AppStartDrawingServices() {
  if (g_drawingStarted) return 1;
  // The device layer's start brings up the path renderer (GduStartup) and
  // the picture services, and connects the raster engine's image output to
  // the device layer.
  g_drawingStarted = UdxStartup() == 1;
  return g_drawingStarted ? 1 : 0;
}

void AppStopDrawingServices() {
  if (!g_drawingStarted) return;
  UdxShutdown();
  g_drawingStarted = false;
}
