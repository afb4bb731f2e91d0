// Artwork import to outlines: 2D artwork played back by the import bridge
// as move, line and curve calls becomes a chain of contours in engine units
// (1 point = 0.00875 units), centred, and is handed to the Shop as the
// shape being edited.
//
// The Shop is reached through gArtShopHooks; one import runs at a time (the
// receiving state is global).
#pragma once

#include <cstdint>

#include "engine/contour.h"
#include "engine/status.h"

// Engine units per point of artwork.
constexpr float kArtUnitsPerPoint = 0.00875f;

// Alerts of the import.
enum : int32_t {
  kAlertArtNoPaths = 201,       // the file holds no paths
  kAlertArtPreviewFailed = 198,  // the 3D preview could not be built
  kAlertArtPreviewError = 199,
};

// The Shop's side.  Every entry unset gives the answer beside it.
struct ArtShopHooks {
  // The Shop's editing mode: 0 the mirrored main outline, 1 the second
  // shape.  Unset: 1.
  int32_t (*shopMode)();
  // A path the caller set for the next import (a dropped file, an embedded
  // object's temporary file), taken once; null for the file dialog.  Unset:
  // null.
  const char* (*takePendingPath)();
  // Puts the contours into the Shop's current shape (adding to it with
  // `append`, mirroring in mode 0); the chain stays the caller's.  Status;
  // unset: 0 and nothing stored.
  EngStatus (*storeContours)(const Contour* chain, int32_t mode, int32_t append);
  // Rebuilds the Shop's 3D preview; 0, 1 (alert 198) or another failure
  // (alert 199).  Unset: 0.
  int32_t (*rebuildPreview)();
  // Invalidates the Shop's windows and preview.  Unset: nothing.
  void (*invalidate)();
};
extern ArtShopHooks gArtShopHooks;

// Receiving.  Begin empties the state; with `join` every subpath lands in
// one contour (Shop mode 0).  The three callbacks take points and answer 0,
// or 0x50000 when memory runs out (the partly built chain is then freed by
// OlsArtworkEnd).  End hands the chain over (free with EngDisposeContours),
// an empty last contour removed; null when nothing was received.
void OlsArtworkBegin(int32_t join);
int32_t OlsArtworkMoveTo(int32_t node, float x, float y);
int32_t OlsArtworkLineTo(int32_t node, float x, float y);
int32_t OlsArtworkCurveTo(int32_t node, float x1, float y1, float x2, float y2, float x3, float y3);
Contour* OlsArtworkEnd();
// Status of the playback so far (0, or 0x50000 after a failed allocation).
EngStatus OlsArtworkStatus();

// Centres a received chain as the Shop wants it: on (-0.82, 0) in mode 0,
// on (0, 0) in mode 1.
void OlsCentreArtwork(Contour* chain, int32_t mode);

// The import command of the Shop.  0 after an import into the Shop; 0x40000
// when the import ran and gave nothing (alert 201) or no filter could read
// it (the bridge's message); 0x50000 when memory ran out; else the Shop's
// status.
EngStatus OlsImportArtwork();
// Puts the chain into the Shop's current shape: alert 201 and 0 for none.
EngStatus OlsPathsToObjects(const Contour* chain, int32_t append);
