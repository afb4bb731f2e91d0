/*
 * Receives the paths of an artwork import as move, line and curve calls, builds a chain of
 * contours from them and hands the chain to the shop through its hooks. All receiving state sits
 * in one global receiver, so only one import can run at a time. OlsArtworkBegin must come first
 * and OlsArtworkEnd last, and the status has to be read before the end call, which resets it.
 * OlsImportArtwork runs the whole sequence, then centres and stores the result and reports what
 * went wrong.
 */
#include "scene/artwork.h"

#include "engine/bezier.h"
#include "mac/alerts.h"
#include "mac/cursors.h"
#include "mac/errors.h"
#include "scene/bridge.h"

// Each hook is tested before use and may be left unset. Without shopMode the mode counts as 1.
ArtShopHooks gArtShopHooks;

namespace {

constexpr EngStatus kArtNoMemory = 0x50000;
constexpr EngStatus kArtNothing = 0x40000;

// The receiving state of the one running import.
struct Receiver {
  Contour* head = nullptr;
  Contour* tail = nullptr;
  // The chain is linked forwards only, so the contour before the tail is remembered for
  // OlsArtworkEnd to unlink an empty tail.
  Contour* beforeTail = nullptr;
  float pendingX = 0, pendingY = 0;
  // A move's point waits here until a line or curve follows. A second move simply replaces it.
  bool pending = false;
  bool join = false;
  float currentX = 0, currentY = 0;
  EngStatus status = 0;
};
Receiver gRx;

// The status sticks: later path calls return it at once, and OlsArtworkEnd then discards the whole
// chain.
EngStatus Fail() {
  gRx.status = kArtNoMemory;
  return kArtNoMemory;
}

bool NewTail() {
  Contour* c = EngNewContour();
  if (!c) return false;
  if (!gRx.head) {
    gRx.head = gRx.tail = c;
  } else {
    gRx.tail->next = c;
    gRx.beforeTail = gRx.tail;
    gRx.tail = c;
  }
  return true;
}

bool AddPoint(float x, float y, int32_t kind) {
  // A line or curve that arrives before any move still gets a contour.
  if (!gRx.tail && !NewTail()) return false;
  return EngAddContourPoint(gRx.tail, x, y, kind) != nullptr;
}

// Only the piece's last point is added, because its first is already in the contour as the end of
// the piece before or as the curve's start.
int FlatPiece(const Vec2* piece, int points, void*) {
  return AddPoint(piece[points - 1].x, piece[points - 1].y, kPointSmooth) ? 1 : 0;
}

}  // namespace

void OlsArtworkBegin(int32_t join) {
  // Contours left by an import that was never ended are released before the state is cleared.
  EngDisposeContours(gRx.head);
  gRx = Receiver{};
  gRx.join = join != 0;
}

EngStatus OlsArtworkStatus() { return gRx.status; }

int32_t OlsArtworkMoveTo(int32_t, float x, float y) {
  if (gRx.status) return gRx.status;
  if (!gRx.head) {
    if (!NewTail()) return Fail();
  } else if (gRx.tail->pointCount > 0 && !gRx.join) {
    // A move only starts a contour after one that holds points: a subpath
    // of a lone move leaves its empty contour for the next one.
    if (!NewTail()) return Fail();
  }
  gRx.pendingX = x * kArtUnitsPerPoint;
  gRx.pendingY = y * kArtUnitsPerPoint;
  gRx.pending = true;
  return 0;
}

int32_t OlsArtworkLineTo(int32_t, float x, float y) {
  if (gRx.status) return gRx.status;
  if (gRx.pending) {
    // The waiting start point takes its kind from what follows it: a corner before a line, smooth
    // before a curve.
    if (!AddPoint(gRx.pendingX, gRx.pendingY, kPointCorner)) return Fail();
    gRx.pending = false;
  }
  gRx.currentX = x * kArtUnitsPerPoint;
  gRx.currentY = y * kArtUnitsPerPoint;
  if (!AddPoint(gRx.currentX, gRx.currentY, kPointCorner)) return Fail();
  return 0;
}

int32_t OlsArtworkCurveTo(int32_t, float x1, float y1, float x2, float y2, float x3, float y3) {
  if (gRx.status) return gRx.status;
  if (gRx.pending) {
    if (!AddPoint(gRx.pendingX, gRx.pendingY, kPointSmooth)) return Fail();
    gRx.pending = false;
    // The curve is flattened from the current point, which a move does not set itself.
    gRx.currentX = gRx.pendingX;
    gRx.currentY = gRx.pendingY;
  }
  const float k = kArtUnitsPerPoint;
  Vec2 segment[4] = {{gRx.currentX, gRx.currentY}, {x1 * k, y1 * k}, {x2 * k, y2 * k}, {x3 * k, y3 * k}};
  if (!EngFlattenCubic(segment, 0.012f, FlatPiece, nullptr, 4)) return Fail();
  gRx.currentX = segment[3].x;
  gRx.currentY = segment[3].y;
  return 0;
}

Contour* OlsArtworkEnd() {
  if (gRx.status) {
    EngDisposeContours(gRx.head);
    gRx = Receiver{};
    return nullptr;
  }
  // Only the tail can be empty, since a move reuses an empty contour. If it was the sole one, the
  // result is null, as for an import that held nothing.
  if (gRx.tail && gRx.tail->pointCount == 0) {
    EngFreeContourRecord(gRx.tail);
    if (gRx.beforeTail) gRx.beforeTail->next = nullptr;
    else gRx.head = nullptr;
  }
  Contour* chain = gRx.head;
  // The chain now belongs to the caller. Clearing the receiver keeps the next OlsArtworkBegin from
  // disposing it.
  gRx = Receiver{};
  return chain;
}

void OlsCentreArtwork(Contour* chain, int32_t mode) {
  if (!chain) return;
  EngCentreContoursOn(chain, mode == 0 ? -0.82f : 0.0f, 0.0f);
}

// The chain stays the caller's. A storing error is returned before the preview is touched, but a
// failed preview only raises an alert and still gives 0, as the contours are stored by then.
EngStatus OlsPathsToObjects(const Contour* chain, int32_t append) {
  if (!chain) {
    OkCancelAlert(kAlertArtNoPaths, kAlertOk, kAlertOwnerShop);
    return 0;
  }
  int32_t mode = gArtShopHooks.shopMode ? gArtShopHooks.shopMode() : 1;
  EngStatus s = gArtShopHooks.storeContours ? gArtShopHooks.storeContours(chain, mode, append) : 0;
  if (s) return s;
  int32_t r = gArtShopHooks.rebuildPreview ? gArtShopHooks.rebuildPreview() : 0;
  if (r == 1) OkCancelAlert(kAlertArtPreviewFailed, kAlertOk, kAlertOwnerShop);
  else if (r) OkCancelAlert(kAlertArtPreviewError, kAlertOk, kAlertOwnerShop);
  if (gArtShopHooks.invalidate) gArtShopHooks.invalidate();
  return 0;
}

EngStatus OlsImportArtwork() {
  TbBeginBusyCursor(2010);
  int32_t mode = gArtShopHooks.shopMode ? gArtShopHooks.shopMode() : 1;
  // In mode 0 the subpaths are joined: a move then starts no new contour, and its point continues
  // the one being filled.
  OlsArtworkBegin(mode == 0);
  BrgCallbacks callbacks = {OlsArtworkMoveTo, OlsArtworkLineTo, OlsArtworkCurveTo, nullptr};
  const char* path = gArtShopHooks.takePendingPath ? gArtShopHooks.takePendingPath() : nullptr;
  int32_t ran = BrgImportArtwork(&callbacks, path);
  EngStatus status = OlsArtworkStatus();
  Contour* chain = OlsArtworkEnd();
  if (!ran) {
    // Contours are only taken from an import that ran.
    EngDisposeContours(chain);
    chain = nullptr;
  }
  // Noted before the chain is disposed, as the choice of message below depends on it.
  bool received = chain != nullptr;
  if (!status && chain) {
    OlsCentreArtwork(chain, mode);
    status = OlsPathsToObjects(chain, 1);
  }
  EngDisposeContours(chain);
  chain = nullptr;
  TbEndBusyCursor();
  if (status) {
    EngReportError(0, (OSErr)status);
    return status;
  }
  if (!received) {
    // No filter at all is said plainly, and so is a file the filters could
    // not import (the filter manager's reason: a format none reads, a
    // damaged file); a file that held nothing gets the alert of an empty
    // import.  A cancelled dialog says nothing.
    BrgResult why = BrgLastResult();
    const char* reason = BrgLastImportError();
    if (why == kBrgNoFilter) OkCancelAlert(kTxtBrgNoFilter, kAlertError, kAlertOwnerShop);
    else if (why == kBrgFilterFailed && reason[0]) TbErrorTextBox(reason);
    else if (why != kBrgNoFile) OkCancelAlert(kAlertArtNoPaths, kAlertOk, kAlertOwnerShop);
    // Returned for a cancelled dialog as well, though no message was shown.
    return kArtNothing;
  }
  return 0;
}
