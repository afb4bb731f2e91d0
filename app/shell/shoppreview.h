// The outline workshop's 3D preview: the mesh the edited shapes make, drawn
// as a wireframe through a view of its own, turned and zoomed by dragging in
// the preview window or by the tracking steps of the tool rollup.
#pragma once

#include <cstdint>

#include "engine/mesh.h"
#include "engine/matrix.h"
#include "mac/ports.h"
#include "render/view.h"

// Preview tools: turn about x, y, z; change the lens.
enum : int16_t {
  kShopPreviewTurnX = 8,
  kShopPreviewTurnY = 9,
  kShopPreviewTurnZ = 10,
  kShopPreviewLensTool = 11,
};
// Rebuild answers: 0 built or nothing to do, 1 memory (alert 198), 2 other
// failure (alert 199).
enum : int32_t { kShopPreviewOk = 0, kShopPreviewNoMemory = 1, kShopPreviewFailed = 2 };
enum : int16_t { kShopAlertPreviewMemory = 198, kShopAlertPreviewFailed = 199 };

// The preview's display settings, meshes and switches.
DisplaySettings* ShopPreviewDisplay();
Mesh* ShopPreviewMesh();
Mesh* ShopPreviewBoxMesh();
// Defaults: perspective, origin 0, angles (0.8, -0.4, -0.4), lens 70, eye
// distance 11, parallel size 6.
void ShopResetPreviewDisplay();
bool ShopGetPreviewShown();
void ShopSetPreviewShown(bool shown);
int16_t ShopGetPreviewTool();
void ShopSetPreviewTool(int16_t tool);
// Lens direction of tool 11: true towards a longer lens.
void ShopSetPreviewLensLonger(bool longer);

// True when the section shape, either first profile pair shape or either
// second profile pair shape has no segment of length.
bool ShopShapesDegenerate();
// 0, 1 or 2 as above.  A failed conversion keeps the working outline (the
// next conversion refills it) and answers 1; without a working outline
// nothing is rebuilt.
int32_t ShopRebuildPreview();
void ShopFreePreview();
void ShopInvalidate3DView();
// The drawing handler of the preview window.
void ShopDrawPreview(WindowPtr port);
// The view drag with the preview tool; the preview is then invalidated.
void ShopPreviewMouseDown(int32_t h, int32_t v);
void ShopResetPreviewView();
void ShopShowPreview(int16_t mode);
void ShopHidePreview(int16_t mode);
// Records the preview window's placement for the mode, leaving the shown
// switch as it is.
void ShopSavePreviewPlacement(int16_t mode);

// One tracking step of the preview: kind 17 turns about the screen axes by
// (a, b), kind 10 about the viewing axis by a, kind 11 changes the lens by a
// steps; phase 0 first, 2 following, 1 last.  Drawing goes to the preview
// window's port.
void ShopPreviewTrack(int32_t a, int32_t b, int32_t phase, int32_t kind);
// The recorded drawing of the last step (null between sequences).
Picture ShopPreviewTrackPicture();
// White edges of the mesh through an offscreen copy of the preview port
// when asked and possible, else straight into the current port.
void ShopPreviewDrawEdges(Mesh* mesh, const Mat4* matrix, float eyeX, float eyeY, float eyeZ, bool throughOffscreen);
// The tool rollup's callbacks: kind 17 and kind 10 steps.
void ShopPreviewRotateCb(int32_t a, int32_t b, int32_t phase);
void ShopPreviewRollCb(int32_t a, int32_t b, int32_t phase);
