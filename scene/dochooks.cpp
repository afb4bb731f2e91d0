// The documents' table of calls into the layers above, and the calls the
// layers below reach through theirs.
#include "scene/dochooks.h"

#include "engine/object.h"
#include "mac/appserv.h"
#include "scene/srflib.h"
#include "scene/undo.h"

DocHooks gDocHooks = {};

void DocSetHooks(const DocHooks* hooks) { gDocHooks = hooks ? *hooks : DocHooks{}; }

void DocConnectLowerHooks() {
  gEngSceneHooks.undoRefersTo = UndoRefersTo;
  gEngSceneHooks.redoRefersTo = RedoRefersTo;
  TbAppServHooks services = TbGetAppServHooks();
  services.makeDefaultSurfaces = SrfMakeDefaultSurfaces;
  TbSetAppServHooks(&services);
}
