// The workshop's 3D preview: the mesh of the edited shapes, its drawing in
// the preview window, the view drag and the rollup's tracking steps.
#include "app/shell/shoppreview.h"

#include <cmath>
#include <cstdlib>

#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "engine/box.h"
#include "engine/extrude.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "engine/sweep.h"
#include "engine/window2d.h"
#include "mac/cursors.h"
#include "mac/inert.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/regions.h"
#include "mac/winlayer.h"
#include "mac/shapes.h"
#include "platform/kernel/clock.h"
#include "render/camera.h"
#include "render/viewmap.h"
#include "render/wireedge.h"

namespace {

constexpr int32_t kWhite = 30;
constexpr int32_t kBlack = 33;
// A drag of 100 pixels makes a quarter turn, 0.9 degrees for each pixel.
constexpr float kPixelAngle = 0.015707963267948967f;  // pi / 200 per pixel
// ShopPreviewTrack doubles this, so one count of the rollup turns the view by four degrees.
constexpr float kStepAngle = 0.03490658503988659f;    // two degrees
constexpr int16_t kCursorLonger = 157;
constexpr int16_t kCursorShorter = 158;
// TbModifierDown masks.
constexpr int32_t kModAlt = 4;
constexpr int32_t kModCtrl = 8;

// The preview's own view, kept apart from the engine's current settings. Dragging and tracking
// change its angles and lens, and SetUpView hands it to the engine before drawing.
DisplaySettings gDisplay;
bool gDisplayMade = false;
Mesh* gMesh = nullptr;
Mesh* gBox = nullptr;
bool gShown = true;
int16_t gTool = kShopPreviewTurnX;
bool gLonger = true;
// Set while ShopDrawPreview runs, so that a nested call returns at once.
int32_t gDrawing = 0;
// The edges drawn by the last tracking step, held between calls so that the next step can take
// them off the screen.
Picture gTrack = nullptr;

void EnsureDisplay() {
  if (!gDisplayMade) ShopResetPreviewDisplay();
}

void MarkMesh(Mesh* m) {
  if (!m) return;
  m->twoSided = 1;
  m->keepFirstFace = 0;
}

MacRect ToMacRect(const RECT& r) {
  MacRect m;
  // The sides are cut to 16 bits, so the rectangle must lie within -32768 to 32767.
  EngMacRectSet(&m, (int16_t)r.left, (int16_t)r.top, (int16_t)r.right, (int16_t)r.bottom);
  return m;
}

// The preview settings applied and the view mapped onto the port rectangle;
// the view matrix and the eye of that view.
void SetUpView(const RECT& portRect, Mat4* matrix, Vec3* eye) {
  // The order matters: the settings are applied and the viewport mapped before the matrix and eye
  // are read back. This changes engine-wide state, so callers hold a SavedView around it.
  EngRestoreDisplaySettings(&gDisplay);
  EngApplyDisplaySettings();
  RndSetupViewMapping(ToMacRect(portRect));
  EngGetViewMatrix(matrix);
  EngGetEyePosition(eye);
}

// The preview angles turned by `angle` about the axis carried through the
// current orientation.
void TurnAbout(Vec3 axis, float angle) {
  Mat4 m;
  Mat4Rotation(&m, gDisplay.angles.x, gDisplay.angles.y, gDisplay.angles.z);
  Point4 turned;
  Vec3TransformPoint(&axis, &m, &turned);
  const Vec3 along{turned.x, turned.y, turned.z};
  // A zero axis has no direction to turn about. It arises when a tracking step ends with both
  // movements at 0, and the angles then stay as they are.
  if (along.x == 0.0f && along.y == 0.0f && along.z == 0.0f) return;
  Mat4 r;
  Mat4AxisAngle(&r, along, angle);
  Mat4 product;
  // Rotations do not commute, so the order of the two factors must be kept.
  Mat4Multiply(&m, &r, &product);
  Vec3 angles;
  // Only angles are stored, so the product is turned back into three of them; the next turn starts
  // from these.
  EngMatrixToAngles(&product, &angles);
  gDisplay.angles = angles;
}

// The XOR feedback of one drag or tracking step: the figure's edges drawn
// and recorded into a picture over the port rectangle.
Picture RecordEdges(Mesh* figure, const RECT& portRect) {
  Mat4 matrix;
  Vec3 eye;
  SetUpView(portRect, &matrix, &eye);
  // The pen is shown while recording, so the edges are drawn as well; the
  // closing shows it once more, which is taken back.
  Picture picture = OpenPicture(&portRect);
  if (picture) ShowPen();
  // Drawn directly, not through an offscreen, because the picture has to record the edges and XOR
  // has to act on the port's own pixels.
  ShopPreviewDrawEdges(figure, &matrix, eye.x, eye.y, eye.z, false);
  if (picture) {
    ClosePicture();
    HidePen();
  }
  return picture;
}

// Drawing the same XOR edges a second time restores the pixels beneath, so this erases what
// RecordEdges drew. The picture is then disposed of and the caller's variable cleared, so it
// cannot be replayed twice.
void Replay(Picture* picture, const RECT& portRect) {
  if (!*picture) return;
  DrawPicture(*picture, &portRect);
  KillPicture(*picture);
  *picture = nullptr;
}

// Keeps the engine's mapping and display settings across a piece of
// preview drawing.
struct SavedView {
  FRect world;
  int32_t topLeft = 0, bottomRight = 0;
  DisplaySettings display;
  SavedView() {
    EngGetWorldWindow(&world);
    EngGetScreenViewport(&topLeft, &bottomRight);
    EngGetDisplaySettings(&display);
  }
  // Runs at the end of the enclosing block. The viewport and world window are set once before the
  // settings are applied and again after, so the saved mapping stands even if applying them alters
  // it.
  ~SavedView() {
    EngRestoreDisplaySettings(&display);
    EngSetScreenViewport(topLeft, bottomRight);
    EngSetWorldWindow(world.left, world.top, world.right, world.bottom);
    EngApplyDisplaySettings();
    EngSetScreenViewport(topLeft, bottomRight);
    EngSetWorldWindow(world.left, world.top, world.right, world.bottom);
  }
};

// Dragging draws the bounding box in place of the full mesh, which leaves few edges to redraw at
// each step. Without a box the engine's cube serves; null means neither is there.
Mesh* DragFigure() {
  if (gBox) return gBox;
  return EngGetCubeMesh();
}

}  // namespace

DisplaySettings* ShopPreviewDisplay() {
  EnsureDisplay();
  return &gDisplay;
}
Mesh* ShopPreviewMesh() { return gMesh; }
Mesh* ShopPreviewBoxMesh() { return gBox; }

void ShopResetPreviewDisplay() {
  // Clears the whole structure first, so fields not named below return to their defaults too.
  gDisplay = DisplaySettings{};
  gDisplay.projection = 0;
  gDisplay.origin = Vec3{0.0f, 0.0f, 0.0f};
  gDisplay.angles = Vec3{0.8f, -0.4f, -0.4f};
  gDisplay.lens = 70.0f;
  gDisplay.eyeDistance = 11.0f;
  gDisplay.windowSize = 6.0f;
  // From here on EnsureDisplay leaves the settings alone, so a view the user has turned is not
  // reset by the next drawing.
  gDisplayMade = true;
}

bool ShopGetPreviewShown() { return gShown; }
void ShopSetPreviewShown(bool shown) { gShown = shown; }
int16_t ShopGetPreviewTool() { return gTool; }
void ShopSetPreviewTool(int16_t tool) { gTool = tool; }
void ShopSetPreviewLensLonger(bool longer) { gLonger = longer; }

// One shape without length is enough: rebuilding and tracking then do nothing, a drag only
// repaints, and the window is painted black.
bool ShopShapesDegenerate() {
  return !ShopShapeHasLength(ShopGetSectionShape()) || !ShopShapeHasLength(ShopGetProfileShape()) ||
         !ShopShapeHasLength(ShopGetProfilePartner()) || !ShopShapeHasLength(ShopGetSecondShape()) ||
         !ShopShapeHasLength(ShopGetSecondPartner());
}

void ShopFreePreview() {
  if (gMesh) EngDisposeMesh(&gMesh);
  if (gBox) EngDisposeMesh(&gBox);
  gMesh = nullptr;
  gBox = nullptr;
}

int32_t ShopRebuildPreview() {
  // Returns Ok without building, and the previous meshes stay; Ok therefore does not prove that a
  // new mesh exists.
  if (!gShown || ShopShapesDegenerate()) return kShopPreviewOk;
  // The old meshes go before anything can fail, so after an error below gMesh is null or belongs
  // to the current shapes.
  ShopFreePreview();
  Outline outline = ShopWorkingOutline();
  // Without a working outline (the object's outline could not be copied)
  // there is nothing to build from.
  if (!outline) return kShopPreviewOk;
  // A failed conversion keeps the working outline: the next conversion
  // empties and refills its lists.
  if (!ShopShapesToOutline(outline)) return kShopPreviewNoMemory;
  // An outline is a handle, and the chain pointers passed below point into its block. Building
  // allocates memory, which could move an unlocked block and leave them stale.
  TbHandleLock(reinterpret_cast<Handle>(outline));
  if (ShopGetMode() == kShopModeExtrusion) {
    // An extrusion needs just the section and one profile chain; the sweep takes all five chains.
    gMesh = EngExtrudeBevelMesh(EngOutlineChain(outline, kChainCross), EngOutlineChain(outline, kChainPlusX));
  } else {
    gMesh = EngBuildSweptMesh(EngOutlineChain(outline, kChainPlusX), EngOutlineChain(outline, kChainMinusX),
                              EngOutlineChain(outline, kChainPlusY), EngOutlineChain(outline, kChainMinusY),
                              EngOutlineChain(outline, kChainCross), 0, 0);
  }
  TbHandleUnlock(reinterpret_cast<Handle>(outline));
  // -108 is the Memory Manager's memory-full error; other causes count as a failed build.
  if (!gMesh) return MemError() == -108 ? kShopPreviewNoMemory : kShopPreviewFailed;
  MarkMesh(gMesh);
  Box3 b;
  EngMeshBounds(gMesh, &b);
  gBox = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  // The mesh is kept even though the box is missing: it can still be drawn, and a drag falls back
  // on the cube.
  if (!gBox) return kShopPreviewNoMemory;
  MarkMesh(gBox);
  return kShopPreviewOk;
}

void ShopInvalidate3DView() { ShopInvalidateWindow(ShopGetWindowPort(kShopWinPreview)); }

void ShopPreviewDrawEdges(Mesh* mesh, const Mat4* matrix, float eyeX, float eyeY, float eyeZ, bool throughOffscreen) {
  if (!mesh || !matrix) return;
  GrafPort* port = ShopGetWindowPort(kShopWinPreview);
  GWorldPtr offscreen = nullptr;
  if (throughOffscreen && port) {
    // When the offscreen cannot be made or entered it is given up, the port is made current again
    // and the edges are drawn straight into the window.
    if (TbNewOffscreenForPort(port, 0, 0, &offscreen) != 0 || !offscreen ||
        TbBeginOffscreenDraw(offscreen) != 0) {
      if (offscreen) TbDisposeOffscreen(offscreen);
      offscreen = nullptr;
      SetPort(port);
    }
  }
  ForeColor(kWhite);
  EngDrawMeshEdges(mesh, matrix, eyeX, eyeY, eyeZ);
  if (offscreen) {
    TbEndOffscreenDraw(offscreen);
    // The window's port must be current again before the finished image is copied into it.
    SetPort(port);
    TbCopyOffscreenToPort(port, &offscreen->portRect, offscreen, &port->portRect);
    TbDisposeOffscreen(offscreen);
  }
}

void ShopDrawPreview(WindowPtr port) {
  if (gDrawing || !port) return;
  EnsureDisplay();
  gDrawing = 1;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  PenMode(kPenModeCopy);
  const RECT portRect = port->portRect;
  ClipRect(&portRect);
  if (ShopShapesDegenerate()) {
    ForeColor(kBlack);
    PaintRect(&portRect);
  } else if (gMesh) {
    // Destroyed at the end of this branch, which gives the engine its former view back before the
    // port is restored.
    SavedView keep;
    Mat4 matrix;
    Vec3 eye;
    SetUpView(portRect, &matrix, &eye);
    ShopPreviewDrawEdges(gMesh, &matrix, eye.x, eye.y, eye.z, true);
  }
  PenMode(kPenModeCopy);
  ForeColor(kBlack);
  SetPort(saved);
  gDrawing = 0;
}

void ShopPreviewMouseDown(int32_t h, int32_t v) {
  GrafPort* port = ShopGetWindowPort(kShopWinPreview);
  if (!port) return;
  EnsureDisplay();
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  if (!ShopShapesDegenerate()) {
    Mesh* figure = DragFigure();
    if (!figure) {
      SysBeep(0);
    } else {
      SavedView keep;
      const RECT portRect = port->portRect;
      Region savedClip = NewRgn();
      if (savedClip) GetClip(savedClip);
      ClipRect(&portRect);
      PenMode(kPenModeXor);
      POINT last{h, v};
      Picture picture = nullptr;
      // Read once, so the drag keeps its tool until the button is released.
      const int16_t tool = gTool;
      while (Button()) {
        POINT at;
        GetMouse(&at);
        const bool moved = at.x != last.x || at.y != last.y;
        // The turning tools wait for movement, but the lens tool keeps working while the mouse is
        // held still.
        if (!moved && tool != kShopPreviewLensTool) continue;
        const int32_t dh = at.x - last.x;
        const int32_t dv = at.y - last.y;
        last = at;
        switch (tool) {
          case kShopPreviewTurnX:
            // Movement is measured from the previous step, not from the start. Ten pixels down
            // turn by -10 * pi / 200, about -0.157 radians or -9 degrees.
            TurnAbout(Vec3{1.0f, 0.0f, 0.0f}, -(float)dv * kPixelAngle);
            break;
          case kShopPreviewTurnY:
            TurnAbout(Vec3{0.0f, 1.0f, 0.0f}, -(float)dh * kPixelAngle);
            break;
          case kShopPreviewTurnZ:
            TurnAbout(Vec3{0.0f, 0.0f, 1.0f}, (float)dh * kPixelAngle);
            break;
          default: {
            // The lens changes by 2.5 percent a step, 5 with Ctrl, 1 with Alt; Ctrl wins if both
            // are down. A lens of 70 becomes 71.75 after one plain step longer.
            float f = 0.025f;
            if (TbModifierDown(kModCtrl)) {
              f = 0.05f;
            } else if (TbModifierDown(kModAlt)) {
              f = 0.01f;
            }
            TbSetCursorById(gLonger ? kCursorLonger : kCursorShorter);
            gDisplay.lens *= gLonger ? 1.0f + f : 1.0f - f;
            break;
          }
        }
        // The new figure is drawn before the old one is erased, so the window is not left empty
        // between steps. XOR gives the same result in either order.
        Picture next = RecordEdges(figure, portRect);
        Replay(&picture, portRect);
        picture = next;
        if (tool == kShopPreviewLensTool) {
          // Holds the lens tool to about 20 steps a second, and ends early when the button is
          // released. The unsigned subtraction stays right when the tick count wraps.
          const DWORD start = GetTickCount();
          while (GetTickCount() - start < 50 && Button()) {
          }
        }
      }
      Replay(&picture, portRect);
      if (savedClip) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
      }
      PenMode(kPenModeCopy);
    }
  }
  SetPort(saved);
  // The drag showed just the substitute figure; this repaint shows the real mesh in the new view.
  ShopInvalidate3DView();
}

void ShopResetPreviewView() {
  ShopResetPreviewDisplay();
  ShopInvalidate3DView();
}

void ShopShowPreview(int16_t mode) {
  (void)mode;
  if (gShown) {
    ShopRebuildPreview();
  }
}

void ShopSavePreviewPlacement(int16_t mode) {
  ShopWindowRec* w = ShopGetWindowRec(kShopWinPreview);
  // The mode indexes the placement array, so values outside 0 to 2 are turned away.
  if (!w || mode < 0 || mode > 2) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  // The conversion to global coordinates works on the current port, so the preview's port has to
  // be set first.
  SetPort(w->port);
  RECT r = w->port->portRect;
  TbLocalToGlobalRect(&r);
  w->placement[mode] = r;
  SetPort(saved);
}

void ShopHidePreview(int16_t mode) {
  // The placement is saved first, while the window is still up.
  ShopSavePreviewPlacement(mode);
  WindowPtr port = ShopGetWindowPort(kShopWinPreview);
  if (port) {
    TbDeactivateWindow(port);
    if (TbGetActiveWindow() == port) {
      WindowPtr editing = ShopGetCurrentPort();
      if (editing) ShopSwapActiveWindow(editing, port);
    }
  }
  // The meshes are kept, but ShopRebuildPreview does nothing until the preview is marked as shown
  // again.
  gShown = false;
}

Picture ShopPreviewTrackPicture() { return gTrack; }

void ShopPreviewTrack(int32_t a, int32_t b, int32_t phase, int32_t kind) {
  // A middle step without movement changes nothing. The closing step, phase 1, goes on even with
  // zeros, since it has to remove the tracking drawing.
  if (phase == 2 && a == 0 && b == 0) return;
  if (ShopShapesDegenerate()) return;
  EnsureDisplay();
  if (!gBox) {
    gBox = EngGetCubeMesh();
    if (!gBox) {
      SysBeep(0);
      return;
    }
  }
  GrafPort* port = ShopGetWindowPort(kShopWinPreview);
  if (!port) return;
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  Vec3 axis{0.0f, 0.0f, 0.0f};
  if (kind == 10) axis.z = (float)a;
  if (kind == 17) {
    // The signs go into the axis and the angle below stays positive. With a = 3 and b = 4 the axis
    // is (-4, -3, 0) and the angle 7 * 4 = 28 degrees.
    if (b != 0) axis.x = -(float)b;
    if (a != 0) axis.y = -(float)a;
  }
  if (kind == 11) {
    // For a = 10 the factor is 1.5 and a lens of 70 grows to 105; for a = -10 it shrinks to about
    // 46.7. Zero gives a factor of 1 and no change.
    const float f = (float)std::abs(a) * 0.05f + 1.0f;
    if (a < 1) {
      gDisplay.lens /= f;
    } else {
      gDisplay.lens *= f;
    }
  } else {
    TurnAbout(axis, (float)(std::abs(a) + std::abs(b)) * 2.0f * kStepAngle);
  }
  {
    SavedView keep;
    PenMode(kPenModeXor);
    const RECT portRect = port->portRect;
    // Replaying the last step's edges in XOR erases them. Phase 0 starts a new tracking run, so a
    // leftover picture is thrown away without being drawn.
    if (phase != 0 && gTrack) DrawPicture(gTrack, &portRect);
    if (gTrack) {
      KillPicture(gTrack);
      gTrack = nullptr;
    }
    // The last step leaves nothing of the tracking drawing: the preview is
    // redrawn whole.  The others draw straight into the port while they
    // record, so that replaying the picture takes the drawing away again.
    if (phase != 1) gTrack = RecordEdges(gMesh ? gMesh : gBox, portRect);
    PenMode(kPenModeCopy);
  }
  SetPort(saved);
  if (phase == 1) ShopInvalidate3DView();
}

void ShopPreviewRotateCb(int32_t a, int32_t b, int32_t phase) { ShopPreviewTrack(a, b, phase, 17); }
void ShopPreviewRollCb(int32_t a, int32_t b, int32_t phase) { ShopPreviewTrack(a, b, phase, 10); }
