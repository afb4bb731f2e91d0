// The time line's entry points and its place in the documents: opening and
// shutting it down, rebuilding its rows from the scene, the listeners that
// keep the rows in step with the scene and the open documents, and the
// per-document state block (object list, row list, first and last row, key
// selection) that a document keeps while another one is current.
//
// The scene stream hands the document a plain list of stored entries
// (scene/tlsection.h, SceneDocRecord::timelineEntries).  The rows model takes
// them over when the document first becomes current and the plain list is
// freed; before a save the document gets a fresh plain list of the rows
// model's entries (TlSaveDocState), which the stream writes.
#pragma once

#include <cstdint>

#include "app/edit/ptrlist.h"
#include "app/edit/tlkeys.h"
#include "scene/document.h"

// The per-document state block, held in SceneDocRecord::timelineState.
struct TlViewState {
  PtrList objects;
  PtrList rows;
  int32_t firstRow;
  int32_t lastRow;
  TlKeyEntry* selection;
};

// Builds the lists and registers the listeners on the first call of a run;
// then creates the window when it is missing.
int32_t TlOpen();
// Forgets the listener registration, frees the lists (and every
// document's state block) and closes the window.
void TlShutdown();
// Frees the lists, builds them again from the scene root and redraws.
int32_t TlRebuild();
// Copies the five live values into a block.
int32_t TlGetViewState(TlViewState* block);
// Before a save: the document's block refreshed from the live values when
// its lists are the live ones, and its plain entry list replaced by a copy
// of its object list.
void TlSaveDocState(SceneDocRecord* doc);
// The document whose lists are live (null when none).
SceneDoc TlLiveDocument();
// The state block of a document (null when it has none yet).
TlViewState* TlDocState(SceneDoc doc);

// The listener of the document and scene events (also for tests).
int32_t TlDocListener(int16_t event, void* data);
// The order the listener is registered in, and the count.
extern const int16_t kTlDocEvents[15];

// Installs every pane of the window with the host.
void TlInstallPanes();
