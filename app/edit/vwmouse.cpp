// A press in a scene view: dialogs on double clicks, the creation tools,
// the camera tools and picking with manipulation.
#include "app/edit/vwmouse.h"

#include <cmath>

#include "app/edit/objrebuild.h"
#include "app/edit/undorec.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/toolpal.h"
#include "render/camera.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/objedit.h"

VwMouseHooks gVwMouseHooks = {};

namespace {

// Presses in views are ignored while this mode bit is set.
constexpr uint32_t kModeIgnorePresses = 0x4000;
constexpr float kCreateDepth = 9.0f;

int32_t gPickSelection = 0;

SceneObject* PickAt(int16_t h, int16_t v, uint8_t option) {
  return gVwMouseHooks.pickObjectAt ? gVwMouseHooks.pickObjectAt(h, v, option) : nullptr;
}

int32_t PickHandle(int16_t h, int16_t v, SceneObject* object, int16_t* faces) {
  return gVwMouseHooks.pickObjectHandle ? gVwMouseHooks.pickObjectHandle(h, v, object, faces) : 0;
}

void MarkModified() {
  if (gVwMouseHooks.markModified) {
    gVwMouseHooks.markModified();
  } else {
    DocMarkModified();
  }
}

void ResetTool() {
  if (gVwMouseHooks.resetTool) {
    gVwMouseHooks.resetTool();
  } else {
    TbResetToolAfterUse();
  }
}

void SelectAlone(SceneObject* object) {
  if (EngIsSelected(object)) return;
  EngClearSelection();
  EngSelectObject(object);
}

int16_t CreationType(int16_t tool) {
  switch (tool) {
    case kToolExtrude:
      return kObjExtrude;
    case kToolLathe:
      return kObjLathe;
    case kToolLight:
      return kObjLight;
    default:
      return -1;
  }
}

// The point drawn under the unit-square point at the creation depth beyond
// the projection plane, carried into the world.
Vec3 PointUnder(float x, float y) {
  CameraWindow w{};
  EngGetViewWindow(&w);
  const float width = w.right - w.left, height = w.top - w.bottom;
  if (width != height) {
    // A camera view's window widened past its output frame has the view's
    // shape: the unit square, the square around the view, is the square
    // around the window's centre as long as its longer side.
    const float side = std::fmax(std::fabs(width), std::fabs(height));
    const float cx = (w.left + w.right) / 2, cy = (w.top + w.bottom) / 2;
    w = {cx - side / 2, cy + side / 2, cx + side / 2, cy - side / 2};
  }
  Vec3 p{w.left + (w.right - w.left) * x, w.bottom + (w.top - w.bottom) * y, kCreateDepth};
  if (EngProjectionKind() == kProjectionPerspective) {
    // The window lies on the projection plane, the eye the view distance
    // behind it: a point at the creation depth beyond the plane is drawn
    // scaled by distance / (distance + depth), so the point under the
    // pointer there lies that much further out.
    const float distance = EngGetViewDistance();
    const float spread = distance > 0 ? (distance + kCreateDepth) / distance : 1.0f;
    p.x *= spread;
    p.y *= spread;
  }
  Mat4 axes{};
  EngCameraAxesMatrix(&axes);
  Point4 world{};
  Vec3TransformPoint(&p, &axes, &world);
  return Vec3{world.x, world.y, world.z};
}

void ViewRect(const View3D* view, RECT* out) {
  out->left = view->rect.left;
  out->top = view->rect.top;
  out->right = view->rect.right;
  out->bottom = view->rect.bottom;
}

}  // namespace

int32_t VwPickSelectionSwitch() { return gPickSelection; }

void VwPointToUnitSquare(int32_t h, int32_t v, const RECT* r, float* x, float* y) {
  const float width = (float)(r->right - r->left);
  const float height = (float)(r->bottom - r->top);
  float side = 0, left = 0, bottom = 0;
  if (width > height) {
    side = width;
    left = (float)r->left;
    bottom = (float)r->bottom + (width - height) / 2;
  } else {
    side = height;
    left = (float)r->left - (height - width) / 2;
    bottom = (float)r->bottom;
  }
  if (side <= 0) side = 1;
  *x = ((float)h - left) / side;
  *y = (bottom - (float)v) / side;
}

void ObjSetPosition(SceneObject* object, float x, float y, float z) {
  if (object) object->transform.position = Vec3{x, y, z};
}
void ObjSetSize(SceneObject* object, float x, float y, float z) {
  if (object) object->transform.size = Vec3{x, y, z};
}
void ObjSetUniformScale(SceneObject* object, float s) {
  if (object) object->transform.scale = Vec3{s, s, s};
}

SceneObject* ObjCreateAtPoint(int16_t type, float x, float y) {
  const Vec3 p = PointUnder(x, y);
  SceneObject* object = EngNewObject(type);
  if (!object) return nullptr;
  ObjSetPosition(object, p.x, p.y, p.z);
  ObjSetSize(object, 1, 1, 1);
  EngUpdateWorldMatrices(object);
  return object;
}

void ObjPlaceAtPoint(SceneObject* object, float x, float y) {
  if (!object) return;
  const Vec3 p = PointUnder(x, y);
  ObjSetPosition(object, p.x, p.y, p.z);
  EngUpdateWorldMatrices(object);
  EngObjectChanged(object);
}

SceneObject* ObjCreateByTool(int16_t tool, float x, float y, const VwMouseEvent* event) {
  const int16_t type = CreationType(tool);
  if (type < 0) return nullptr;
  SceneObject* object = ObjCreateAtPoint(type, x, y);
  if (!object) return nullptr;
  if ((ObjRebuildMesh(object) & 0xFFFF) != 1) {
    EngDeleteObjectChain(object);
    return nullptr;
  }
  EngUpdateWorldMatrices(object);
  if (gVwDragHooks.stillDown ? gVwDragHooks.stillDown() : StillDown()) {
    TbUniqueNameForObject(type, object->name, object);
    EngClearSelection();
    EngSelectObject(object);
    // The sizing drag belongs to the creation: its undo is the creation's
    // own, so no transform record is pushed for an object not yet in the
    // scene.
    VwDragPress press{event ? event->h : (int16_t)0, event ? event->v : (int16_t)0,
                      event ? event->modifiers : 0};
    VwManipDrag(object, &press, kManipScale, 0);
  }
  if (!EngSetKeyNow(object)) {
    if (EngIsSelected(object)) EngClearSelection();
    EngDeleteObjectChain(object);
    return nullptr;
  }
  return object;
}

void VwMouseDown(const VwMouseEvent* event, int32_t secondFlag, int32_t controlPart) {
  if (!event) return;
  View3D* view = nullptr;
  VwGetCurrentView(&view);
  GrafPort* window = view ? VwGetWindow(view) : nullptr;
  if (window) SetPort(window);
  // Placements and picks read the current wireframe camera: it is the
  // pressed view's, not the one of whichever view was drawn last.
  if (view && view->slot >= 0) VwMakeViewCurrent(view);
  const int16_t tool = gVwMouseHooks.currentTool ? gVwMouseHooks.currentTool() : TbGetCurrentTool();

  if (controlPart != 0) {
    if (gVwMouseHooks.cameraControl) gVwMouseHooks.cameraControl(window, event->h, event->v, controlPart, 0);
    return;
  }
  if (TbTestModeFlags(kModeIgnorePresses)) return;
  if (!view) return;
  RECT rect{};
  ViewRect(view, &rect);
  const int32_t haveScene = EngGetSceneRoot() != nullptr && !TbTestModeFlags(MODE_NO_DOCUMENT);
  const uint8_t option = EngViewDrawMode(view) == 1 ? 1 : 0;

  if (secondFlag) {
    if (!haveScene) return;
    SceneObject* object = gPickSelection ? EngGetSelected(1) : PickAt(event->h, event->v, option);
    gPickSelection = 0;
    if (!object) return;
    if ((event->modifiers & kVwModAlt) && object->type != kObjSkin) {
      if (gVwMouseHooks.lightDialog) gVwMouseHooks.lightDialog(object);
    } else if (gVwMouseHooks.objectInfoDialog) {
      gVwMouseHooks.objectInfoDialog(object);
    } else {
      EditChangeObjectType(object, 0);
    }
    SelectAlone(object);
    return;
  }

  if (tool == kToolExtrude || tool == kToolLathe || tool == kToolLight) {
    float x = 0, y = 0;
    VwPointToUnitSquare(event->h, event->v, &rect, &x, &y);
    SceneObject* object = ObjCreateByTool(tool, x, y, event);
    if (object) {
      EditInsertObject(object, nullptr, 1, kUndoCreateByTool);
      MarkModified();
      gPickSelection = tool == kToolLathe ? 1 : 0;
    }
    ResetTool();
    return;
  }

  if (tool == kToolText) {
    float x = 0, y = 0;
    VwPointToUnitSquare(event->h, event->v, &rect, &x, &y);
    SceneObject* object = nullptr;
    if (gVwMouseHooks.createTextObject) {
      object = gVwMouseHooks.createTextObject();
    } else if (EditCreateTextObject(&object, 0) != 0) {
      object = nullptr;
    }
    if (!object) {
      ResetTool();
      return;
    }
    // Making the text (its dialog, the views drawn while it is up, the
    // text's build) can leave another mapping current, and a framed camera
    // view's widened window with it: the point is placed in the pressed
    // view's mapping.
    if (view->slot >= 0) VwMakeViewCurrent(view);
    ObjPlaceAtPoint(object, x, y);
    if (object->type == kObjText) {
      ObjCentreOnBounds(object);
      EngObjectChanged(object);
      ObjKeyLinkedNow(object);
    } else {
      EngSetKeyNow(object);
    }
    MarkModified();
    ResetTool();
    return;
  }

  if (!haveScene || event->kind != 0) return;

  // The candidate: the first selected object, unless it is the camera this
  // view looks through or a plane.
  int16_t faces = 0;
  SceneObject* object = EngGetSelected(1);
  if (object && ((view->kind == kViewKindCamera && view->camera == object) || object->type == kObjPlane))
    object = nullptr;
  if (object && !PickHandle(event->h, event->v, object, &faces)) object = nullptr;
  if (!object) {
    faces = 0;
    object = PickAt(event->h, event->v, option);
    if (object) PickHandle(event->h, event->v, object, &faces);
  }

  if (tool >= kToolCameraFirst && tool <= kToolCameraLast) {
    if (gVwMouseHooks.cameraDrag) gVwMouseHooks.cameraDrag(event, tool, faces);
    ResetTool();
  } else if (object) {
    SelectAlone(object);
    if (tool >= kManipMovePlane && tool <= kManipSize) {
      VwDragPress press{event->h, event->v, event->modifiers};
      VwManipulate(object, &press, tool, faces);
      ResetTool();
    }
  } else {
    EngClearSelection();
  }
  gPickSelection = 0;
}
