// Moving, turning and scaling objects with the mouse.
#include "app/edit/vwdrag.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/edit/undorec.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/ports.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "render/wireedge.h"
#include "scene/undo.h"

VwDragHooks gVwDragHooks = {};

namespace {

void ReadMouse(int16_t* h, int16_t* v) {
  if (gVwDragHooks.getMouse) {
    gVwDragHooks.getMouse(h, v);
    return;
  }
  POINT p{};
  GetMouse(&p);
  *h = (int16_t)p.x;
  *v = (int16_t)p.y;
}

void Warn(int32_t number) {
  if (gVwDragHooks.warning) {
    gVwDragHooks.warning(number);
  } else {
    TbErrorBox(number);
  }
}

int32_t ButtonDown() { return gVwDragHooks.stillDown ? gVwDragHooks.stillDown() : StillDown(); }

float Component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float& Component(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

float Clamp(float value, float lo, float hi) {
  if (value < lo) return lo;
  if (value > hi) return hi;
  return value;
}

Vec3 TransformVector(const Vec3& v, const Mat4& m) {
  Point4 p{};
  Vec3TransformVector(&v, &m, &p);
  return Vec3{p.x, p.y, p.z};
}

Vec3 TransformPoint(const Vec3& v, const Mat4& m) {
  Point4 p{};
  Vec3TransformPoint(&v, &m, &p);
  return Vec3{p.x, p.y, p.z};
}

// The parent's world matrices without its size and centre offset: the frame
// a child's transform is expressed in.  Identity without a parent.
void ParentFrame(const SceneObject* object, Mat4* forward, Mat4* inverse) {
  SceneObject* parent = EngGetParent(object);
  if (!parent) {
    Mat4Identity(forward);
    Mat4Identity(inverse);
    return;
  }
  EngSizeOffsetMatrices(&parent->transform, &parent->world, &parent->inverse, forward, inverse);
}

int32_t HoldsCamera(const SceneObject* object) {
  for (SceneObject* c = object->firstChild; c; c = c->next) {
    if (c->type == kObjCamera || HoldsCamera(c)) return 1;
  }
  return 0;
}

int16_t StepKindFor(int16_t mode, int32_t modifiers) {
  switch (mode) {
    case kManipMovePlane:
    case kManipMoveGround:
      return (modifiers & kVwModAlt) ? kStepCentre : kStepPosition;
    case kManipTurnX:
    case kManipTurnY:
    case kManipTurnZ:
      return kStepRotation;
    case kManipScale:
      return kStepScale;
    default:
      return kStepSize;
  }
}

Mesh* FeedbackMesh(SceneObject* object, Mesh** made) {
  *made = nullptr;
  Mesh* mesh = object->displayMesh ? object->displayMesh : object->objectMesh;
  if ((object->flagsA & (kObjDrawBox | kObjGroup)) || !mesh) {
    const Box3& b = (object->flagsA & kObjGroup) ? object->extentBox : object->localBox;
    *made = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
    mesh = *made;
  }
  return mesh;
}

int32_t AimsLine(const SceneObject* object) {
  if (object->type == kObjCamera) return 1;
  if (object->type == kObjLight) {
    auto* light = (LightBlock*)EngGetAttachment(object, kAttachLight);
    return light && light->kind == 2;
  }
  return 0;
}

// What one view's feedback draws: the object's edges, its links and the
// axis cross.
struct FeedbackDrawing {
  Mesh* mesh;
  Mesh* links;
  Mesh* cross;
  Mat4 drawing, linksDrawing;
  Vec3 local;
};

void DrawFeedbackEdges(void* context) {
  const auto* f = static_cast<const FeedbackDrawing*>(context);
  if (f->mesh) EngDrawMeshEdges(f->mesh, &f->drawing, f->local.x, f->local.y, f->local.z);
  if (f->links) EngDrawMeshEdgesB(&f->linksDrawing, f->links);
  if (f->cross) EngDrawMeshEdgesC(&f->drawing, f->cross);
}

// The drag's feedback in one view: the pixels of the object's edges, its
// links and the axis cross, recorded in the inverting pen mode (each pixel
// once, so edges seen edge-on do not cancel) and shown by the view.
void DrawFeedback(View3D* view, SceneObject* object, Mesh* mesh, Mesh* links, Mesh* cross, int16_t stepKind) {
  GrafPort* window = VwGetWindow(view);
  if (!window) return;
  EngSetDisplaySettings(&view->display);
  EngSetCurrentViewSlot(view->slot);
  RndSetupViewMapping(view->rect, view->kind);
  Vec3 eye{};
  EngGetEyePosition(&eye);
  FeedbackDrawing f{};
  f.mesh = mesh;
  f.links = links && stepKind != kStepSize && stepKind != kStepCentre ? links : nullptr;
  f.cross = cross;
  f.local = TransformPoint(eye, object->inverse);
  Mat4 viewMatrix{};
  EngGetViewMatrix(&viewMatrix);
  Mat4Multiply(&object->world, &viewMatrix, &f.drawing);
  // The links lie in the parent's frame of the first child: the object's
  // world matrix without its size and offset.
  Mat4 frame{}, frameInverse{};
  EngSizeOffsetMatrices(&object->transform, &object->world, &object->inverse, &frame, &frameInverse);
  Mat4Multiply(&frame, &viewMatrix, &f.linksDrawing);

  GrafPort* former = nullptr;
  GetPort(&former);
  const RECT all = window->portRect;
  std::vector<VwPixelRun> runs;
  VwDrawnRuns(all, 0, DrawFeedbackEdges, &f, &runs);
  SetPort(window);
  PenState pen{};
  GetPenState(&pen);
  RGBColor colour{};
  GetForeColor(&colour);
  Picture picture = VwRecordInvertedRuns(all, runs);
  SetPenState(&pen);
  RGBForeColor(&colour);
  VwClipOutFrame(view);
  SetPort(former);
  if (picture) VwSetFeedback(view, picture);
}

void RefreshMatrices(SceneObject* object) {
  EngUpdateWorldMatrices(object);
  if (object->firstChild) EngUpdateSubtreeMatrices(object->firstChild);
}

}  // namespace

int16_t VwManipUndoKind(int16_t mode, int32_t copy) {
  int16_t kind = kUndoSize;
  if (mode == kManipMovePlane || mode == kManipMoveGround) kind = kUndoMove;
  else if (mode >= kManipTurnX && mode <= kManipTurnZ) kind = kUndoRotate;
  else if (mode == kManipScale) kind = kUndoScale;
  return copy ? (int16_t)(kind + 4) : kind;
}

SceneObject* VwManipTarget(SceneObject* object, int16_t mode) {
  for (SceneObject* o = object; o;) {
    int32_t locks = 0;
    if (mode == kManipMovePlane || mode == kManipMoveGround) locks = o->positionLimits.on;
    else if (mode >= kManipTurnX && mode <= kManipTurnZ) locks = o->rotationLimits.on;
    if ((locks & kEditLockAllAxes) != kEditLockAllAxes) return o;
    o = EngGetParent(o);
  }
  return nullptr;
}

float VwUnitsPerPixel(SceneObject* object) {
  CameraWindow w{};
  EngGetViewWindow(&w);
  const float worldSide = std::fmax(std::fabs(w.right - w.left), std::fabs(w.top - w.bottom));
  float pixels = 0;
  View3D* view = nullptr;
  VwGetCurrentView(&view);
  if (view) {
    pixels = (float)std::max(view->rect.right - view->rect.left, view->rect.bottom - view->rect.top);
  }
  if (pixels <= 0) pixels = 1;
  float u = worldSide / pixels;
  if (EngProjectionKind() == 0 && object) {
    Mat4 camera{};
    EngCameraMatrix(&camera);
    const Vec3 origin = TransformPoint(TransformPoint(Vec3{0, 0, 0}, object->world), camera);
    u *= EngGetViewDistance() + origin.z;
  }
  return u;
}

void VwMoveAxes(Vec3* horizontal, Vec3* vertical, SceneObject* object, int16_t mode, int16_t axes) {
  const float u = VwUnitsPerPixel(object);
  Vec3 h{u, 0, 0};
  Vec3 v = mode == kManipMoveGround ? Vec3{0, 0, u} : Vec3{0, u, 0};
  Mat4 axesMatrix{};
  EngCameraAxesMatrix(&axesMatrix);
  h = TransformVector(h, axesMatrix);
  v = TransformVector(v, axesMatrix);
  Mat4 parent{}, parentInverse{};
  ParentFrame(object, &parent, &parentInverse);
  h = TransformVector(h, parentInverse);
  v = TransformVector(v, parentInverse);
  for (int a = 0; a < 3; ++a) {
    if (object->positionLimits.on & (1 << a)) {
      Component(h, a) = 0;
      Component(v, a) = 0;
    }
  }
  if (axes) {
    // Into the object's rotated frame, keep the named axes, and back.
    const Vec3& r = object->transform.rotation;
    Mat4 rot{}, inv{};
    Mat4Rotation(&rot, r.x, r.y, r.z);
    Mat4InverseRotation(&inv, -r.x, -r.y, -r.z);
    h = TransformVector(h, inv);
    v = TransformVector(v, inv);
    for (int a = 0; a < 3; ++a) {
      if (!(axes & (1 << a))) {
        Component(h, a) = 0;
        Component(v, a) = 0;
      }
    }
    h = TransformVector(h, rot);
    v = TransformVector(v, rot);
  }
  *horizontal = h;
  *vertical = v;
}

void VwTurnAxis(Vec3* axis, SceneObject* object, int16_t mode, int16_t axes) {
  if (axes) {
    Vec3 sum{(axes & kManipAxisX) ? 1.0f : 0.0f, (axes & kManipAxisY) ? 1.0f : 0.0f,
             (axes & kManipAxisZ) ? 1.0f : 0.0f};
    const Vec3& r = object->transform.rotation;
    Mat4 rot{};
    Mat4Rotation(&rot, r.x, r.y, r.z);
    *axis = TransformVector(sum, rot);
    return;
  }
  Vec3 a = mode == kManipTurnX ? Vec3{1, 0, 0} : mode == kManipTurnY ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  Mat4 axesMatrix{};
  EngCameraAxesMatrix(&axesMatrix);
  a = TransformVector(a, axesMatrix);
  Mat4 parent{}, parentInverse{};
  ParentFrame(object, &parent, &parentInverse);
  *axis = TransformVector(a, parentInverse);
}

void VwManipApply(SceneObject* object, int16_t mode, int16_t stepKind, float dx, float dy, const Vec3* horizontal,
                  const Vec3* vertical, const Vec3* axis, int16_t axes, const Vec3* savedAngles) {
  (void)savedAngles;
  if (!object) return;
  // A step without the vectors its kind needs changes nothing.
  if ((stepKind == kStepPosition || stepKind == kStepCentre) && (!horizontal || !vertical)) return;
  if (stepKind == kStepRotation && !axis) return;
  ObjectTransform& t = object->transform;
  switch (stepKind) {
    case kStepPosition:
    case kStepCentre: {
      Vec3& target = stepKind == kStepPosition ? t.position : t.centreOffset;
      target.x += dx * horizontal->x + dy * vertical->x;
      target.y += dx * horizontal->y + dy * vertical->y;
      target.z += dx * horizontal->z + dy * vertical->z;
      if (stepKind == kStepPosition) {
        const ObjectLimits& l = object->positionLimits;
        for (int a = 0; a < 3; ++a)
          Component(target, a) = Clamp(Component(target, a), Component(l.minimum, a), Component(l.maximum, a));
      }
      break;
    }
    case kStepRotation: {
      const float degrees = mode == kManipTurnX ? -dy : dx;
      const Vec3 old = t.rotation;
      Mat4 current{}, turn{}, result{};
      Mat4Rotation(&current, old.x, old.y, old.z);
      Vec3 a = *axis;
      if (a.x == 0 && a.y == 0 && a.z == 0) break;
      Mat4AxisAngle(&turn, a, degrees * kManipRadPerPixel);
      Mat4Multiply(&current, &turn, &result);
      Vec3 angles{};
      EngMatrixToAngles(&result, &angles);
      const ObjectLimits& l = object->rotationLimits;
      for (int i = 0; i < 3; ++i) {
        float value = (l.on & (1 << i)) ? Component(old, i) : Component(angles, i);
        Component(t.rotation, i) = Clamp(value, Component(l.minimum, i), Component(l.maximum, i));
      }
      break;
    }
    case kStepScale: {
      const float f = 1.0f + (dx + dy) * kManipFactorPerPixel;
      const Vec3 s{t.scale.x * f, t.scale.y * f, t.scale.z * f};
      if (s.x > kManipMinScale && s.y > kManipMinScale && s.z > kManipMinScale) t.scale = s;
      break;
    }
    case kStepSize: {
      const float f = 1.0f + (dx + dy) * kManipFactorPerPixel;
      const int16_t chosen = axes ? axes : (int16_t)kManipAxisAll;
      Vec3 s = t.size;
      const ObjectLimits& l = object->scaleLimits;
      for (int a = 0; a < 3; ++a) {
        if ((chosen & (1 << a)) && !(l.on & (1 << a))) Component(s, a) *= f;
      }
      if (s.x > kManipMinScale && s.y > kManipMinScale && s.z > kManipMinScale) t.size = s;
      for (int a = 0; a < 3; ++a)
        Component(t.size, a) = Clamp(Component(t.size, a), Component(l.minimum, a), Component(l.maximum, a));
      break;
    }
    default:
      break;
  }
  RefreshMatrices(object);
}

SceneObject* VwManipDrag(SceneObject* object, const VwDragPress* press, int16_t mode, int16_t axes) {
  SceneObject* target = VwManipTarget(object, mode);
  if (!target) {
    if (ButtonDown()) Warn(kTxtManipNoTarget);
    return nullptr;
  }
  const int32_t modifiers = press ? press->modifiers : 0;
  const int16_t stepKind = StepKindFor(mode, modifiers);
  Vec3 horizontal{}, vertical{}, axis{};
  if (stepKind == kStepPosition || stepKind == kStepCentre) {
    VwMoveAxes(&horizontal, &vertical, target, mode, axes);
    if (stepKind == kStepCentre) {
      // The pivot lives in the object's own rotated frame.
      const Vec3& r = target->transform.rotation;
      Mat4 inv{};
      Mat4InverseRotation(&inv, -r.x, -r.y, -r.z);
      horizontal = TransformVector(horizontal, inv);
      vertical = TransformVector(vertical, inv);
    }
  } else if (stepKind == kStepRotation) {
    VwTurnAxis(&axis, target, mode, axes);
  }

  // Wait for 4 pixels of motion with the button still down.
  int16_t h = press ? press->h : 0, v = press ? press->v : 0;
  for (;;) {
    if (!ButtonDown()) return nullptr;
    int16_t mh = 0, mv = 0;
    ReadMouse(&mh, &mv);
    if (std::abs(mh - h) + std::abs(mv - v) >= kManipStartPixels) break;
  }

  Mesh* made = nullptr;
  Mesh* mesh = FeedbackMesh(target, &made);
  Mesh* links = target->firstChild ? VwLinksMesh(target->firstChild, VwGetShowLinks(), 1) : nullptr;
  Mesh* cross = VwNewCrossMesh();
  if (cross) VwCrossAimLine(cross, AimsLine(target));
  const Vec3 savedAngles = target->transform.rotation;
  // Each view's feedback is drawn in its own mapping; the pressed view's
  // comes back at the end.
  RndMapping savedMapping{};
  RndSaveMapping(&savedMapping);
  const int16_t savedSlot = EngGetCurrentViewSlot();

  int32_t moved = 0;
  while (ButtonDown()) {
    int16_t mh = 0, mv = 0;
    ReadMouse(&mh, &mv);
    if (mh == h && mv == v) continue;
    const float dx = (float)(mh - h);
    const float dy = (float)(v - mv);
    h = mh;
    v = mv;
    VwManipApply(target, mode, stepKind, dx, dy, &horizontal, &vertical, &axis, axes, &savedAngles);
    moved = 1;
    if (gVwDragHooks.showStep) gVwDragHooks.showStep(target, stepKind);
    if (cross) VwUpdateCross(cross, &target->transform);
    // The mouse is read again after each view: while it moves on, the
    // remaining views wait for a later step.
    for (View3D* view = EngGetViewList(); view; view = view->next) {
      if (!VwNeedsRedraw(view)) continue;
      DrawFeedback(view, target, mesh, links, cross, stepKind);
      int16_t ch = 0, cv = 0;
      ReadMouse(&ch, &cv);
      if (ch != h) break;
    }
  }
  RndRestoreMapping(&savedMapping);
  EngSetCurrentViewSlot(savedSlot);
  VwClearFeedback(EngGetViewList());
  if (made) EngDisposeMesh(&made);
  if (links) VwFreeLinksMesh(&links);
  if (cross) VwFreeCrossMesh(&cross);
  return moved ? target : nullptr;
}

namespace {

// The undo of a manipulation: the changed object's transform before it goes
// into a record with the new one; the old one is put back and the record
// applied, which swaps the new one in, keys it, redraws and records the undo
// (kind 0: none).  With `extend` a further step of the change the undo
// list's head records joins that record instead of making its own.
void CommitTransform(SceneObject* changed, const ObjectTransform& old, int16_t kind, bool extend) {
  EditTransformRecord* record = EditNewTransformRecord(changed);
  if (!record) return;
  record->other = old;
  changed->transform = old;
  RefreshMatrices(changed);
  if (!extend || !UndoExtendTransform(record, kind)) UndoTransformObject(record, kind);
  EditFreeTransformRecord(record);
}

}  // namespace

SceneObject* VwManipulate(SceneObject* object, const VwDragPress* press, int16_t mode, int16_t axes) {
  if (!object) return nullptr;
  const int32_t modifiers = press ? press->modifiers : 0;
  if (mode == kManipSize) {
    if (modifiers & kVwModShift) axes = kManipAxisAll;
  } else if (!(modifiers & kVwModShift)) {
    axes = 0;
  }
  HideCursor();
  SceneObject* parent = EngGetParent(object);
  SceneObject* copy = nullptr;
  if (modifiers & kVwModCtrl) {
    if (object->type == kObjCamera || HoldsCamera(object)) {
      ShowCursor();
      Warn(object->type == kObjCamera ? kTxtDupCamera : kTxtDupHoldsCamera);
      return nullptr;
    }
    copy = EngDuplicateObjectTree(object);
    if (!copy) {
      ShowCursor();
      return nullptr;
    }
    copy->localBox = object->localBox;
    copy->extentBox = object->extentBox;
    copy->worldBox = object->worldBox;
    copy->hierarchyBox = object->hierarchyBox;
    EngSetParentHint(copy, parent);
    EngPlaceRelativeToParent(copy);
    RefreshMatrices(copy);
    object = copy;
  }

  // Whichever object the drag changes, its transform before the drag.
  const ObjectTransform savedObject = object->transform;
  SceneObject* target = VwManipTarget(object, mode);
  const ObjectTransform savedTarget = target ? target->transform : savedObject;
  SceneObject* changed = target ? VwManipDrag(object, press, mode, axes) : nullptr;
  ShowCursor();

  if (changed) {
    CommitTransform(changed, changed == object ? savedObject : savedTarget, copy ? 0 : VwManipUndoKind(mode, 0),
                    false);
    if (copy) {
      EngSetParentHint(nullptr, nullptr);
      EditInsertObject(copy, parent, 1, VwManipUndoKind(mode, 1));
      EngClearSelection();
      EngSelectObject(copy);
    }
    VwUpdateSelectionMarks();
    return changed;
  }
  if (copy) {
    EngSetParentHint(nullptr, nullptr);
    EngDeleteObjectChain(copy);
    return nullptr;
  }
  if (!EngIsSelected(object)) {
    EngClearSelection();
    EngSelectObject(object);
  }
  return nullptr;
}

namespace {

// The undo lists as the last nudge left them: a nudge that finds them so
// (nothing was done, undone or redone since) joins the last one's undo.
uint32_t gNudgeSerial = 0;
bool gNudged = false;

}  // namespace

int32_t VwNudgeSelection(View3D* view, float dx, float dy, int32_t extend) {
  SceneObject* object = EngGetSelected(1);
  if (!object) return 0;
  // The step is measured in the view the key went to, as a press would be.
  View3D* current = nullptr;
  VwGetCurrentView(&current);
  if (view && view != current) VwBringToFront(view);
  if (!view) view = current;
  if (view && view->slot >= 0) VwMakeViewCurrent(view);
  SceneObject* target = VwManipTarget(object, kManipMovePlane);
  if (!target) return 1;
  const ObjectTransform before = target->transform;
  Vec3 horizontal{}, vertical{};
  VwMoveAxes(&horizontal, &vertical, target, kManipMovePlane, 0);
  VwManipApply(target, kManipMovePlane, kStepPosition, dx, dy, &horizontal, &vertical, nullptr, 0, nullptr);
  const Vec3& p = target->transform.position;
  if (p.x == before.position.x && p.y == before.position.y && p.z == before.position.z) return 1;
  // A run of nudges with nothing between is one Move to undo, as a held
  // key's repeats are; the head's record takes it only when it moves the
  // same object at the same time.
  const bool joins = extend != 0 || (gNudged && UndoChangeSerial() == gNudgeSerial);
  CommitTransform(target, before, VwManipUndoKind(kManipMovePlane, 0), joins);
  gNudgeSerial = UndoChangeSerial();
  gNudged = true;
  VwUpdateSelectionMarks();
  return 1;
}

// --- Links mesh and axis cross ------------------------------------------------------

namespace {

struct LinksBuild {
  Mesh* mesh;
  Mat4 reference;  // world to the reference frame
  int32_t links;
  int32_t axisSegments;
};

Vec3 Origin(const SceneObject* o) { return Vec3{o->world.m[12], o->world.m[13], o->world.m[14]}; }

void AddLine(LinksBuild* b, const Vec3& p0, const Vec3& p1) {
  Mesh* m = b->mesh;
  if (m->edgeCount >= kManipLinksMaxLines || m->vertexCount + 2 > kManipLinksMaxVertices) return;
  const uint16_t i = m->vertexCount;
  m->positions[i] = TransformPoint(p0, b->reference);
  m->positions[i + 1] = TransformPoint(p1, b->reference);
  m->edges[m->edgeCount] = MeshEdge{i, (uint16_t)(i + 1), 0};
  m->vertexCount = (uint16_t)(i + 2);
  m->edgeCount = (uint16_t)(m->edgeCount + 1);
}

void AddSubtree(LinksBuild* b, SceneObject* first, SceneObject* parent) {
  for (SceneObject* o = first; o; o = o->next) {
    if (b->mesh->edgeCount >= kManipLinksMaxLines) return;
    if (b->axisSegments) {
      AddLine(b, TransformPoint(Vec3{0, 0, 1}, o->world), TransformPoint(Vec3{0, 0, -1}, o->world));
    }
    if (b->links && parent) AddLine(b, Origin(o), Origin(parent));
    if (o->firstChild) AddSubtree(b, o->firstChild, o);
  }
}

}  // namespace

Mesh* VwLinksMesh(SceneObject* firstChild, int32_t links, int32_t axisSegments) {
  Mesh* mesh = EngNewMesh(kManipLinksMaxVertices, kManipLinksMaxLines, 0);
  if (!mesh) return nullptr;
  mesh->vertexCount = 0;
  mesh->edgeCount = 0;
  if (!firstChild) return mesh;
  LinksBuild b{mesh, {}, links, axisSegments};
  SceneObject* parent = EngGetParent(firstChild);
  if (parent) {
    Mat4 forward{};
    EngSizeOffsetMatrices(&parent->transform, &parent->world, &parent->inverse, &forward, &b.reference);
  } else {
    Mat4Identity(&b.reference);
  }
  AddSubtree(&b, firstChild, parent);
  return mesh;
}

void VwFreeLinksMesh(Mesh** mesh) {
  if (!mesh || !*mesh) return;
  // The full counts go back before the mesh is freed with its arrays.
  EngDisposeMesh(mesh);
}

Mesh* VwNewCrossMesh() {
  Mesh* mesh = EngNewMesh(9, 5, 0);
  if (!mesh) return nullptr;
  static const uint16_t kLines[5][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {7, 8}};
  for (int i = 0; i < 5; ++i) mesh->edges[i] = MeshEdge{kLines[i][0], kLines[i][1], 0};
  ObjectTransform t{};
  EngInitTransform(&t);
  VwUpdateCross(mesh, &t);
  return mesh;
}

void VwUpdateCross(Mesh* mesh, const ObjectTransform* t) {
  if (!mesh || !t) return;
  // The pivot in the mesh's space: the point that the size and the centre
  // offset carry to the transform's origin.
  auto pivot = [](float offset, float size) { return size != 0 ? -offset / size : 0.0f; };
  const Vec3 c{pivot(t->centreOffset.x, t->size.x), pivot(t->centreOffset.y, t->size.y),
               pivot(t->centreOffset.z, t->size.z)};
  const float r = kManipCrossReach;
  Vec3* v = mesh->positions;
  v[0] = {c.x - r, c.y, c.z};
  v[1] = {c.x + r, c.y, c.z};
  v[2] = {c.x, c.y - r, c.z};
  v[3] = {c.x, c.y + r, c.z};
  v[4] = {c.x, c.y, c.z - r};
  v[5] = {c.x, c.y, c.z + r};
  v[6] = c;
  v[7] = {0, 0, 0};
  if (v[8].z != -kManipAimLength) v[8] = {0, 0, 0};
}

void VwCrossAimLine(Mesh* mesh, int32_t on) {
  if (!mesh) return;
  mesh->positions[8] = on ? Vec3{0, 0, -kManipAimLength} : Vec3{0, 0, 0};
}

void VwFreeCrossMesh(Mesh** mesh) { EngDisposeMesh(mesh); }

// --- Aiming -----------------------------------------------------------------------

namespace {

float Length(const Vec3& v) { return (float)std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z); }

// Turns the frame (forward F, inverse Fi) by the rotation R applied in the
// frame's own space: F = R * F, Fi = Fi * transpose(R).
void TurnFrame(Mat4* f, Mat4* fi, const Mat4& r) {
  Mat4 rt = r;
  Mat4TransposeRotation(&r, &rt);
  Mat4 out{};
  Mat4Multiply(&r, f, &out);
  *f = out;
  Mat4Multiply(fi, &rt, &out);
  *fi = out;
}

}  // namespace

int32_t ObjAimAt(SceneObject* object, SceneObject* target) {
  if (!object || !target) return 0;
  Vec3 centre{0, 0, 0};
  if (target->type == kObjText) {
    centre.x = (target->localBox.xMin + target->localBox.xMax) * 0.5f;
    centre.y = (target->localBox.yMin + target->localBox.yMax) * 0.5f;
  }
  const Vec3 targetWorld = TransformPoint(centre, target->world);

  // The object's frame without its size and centre offset, where the turn
  // is a pure rotation about its pivot.
  const ObjectTransform& t = object->transform;
  // A flat object has no frame to turn.
  if (t.size.x == 0 || t.size.y == 0 || t.size.z == 0) return 0;
  Mat4 s{}, c{}, si{}, ci{}, tmp{};
  Mat4Scale(&s, t.size.x, t.size.y, t.size.z);
  Mat4Translation(&c, t.centreOffset.x, t.centreOffset.y, t.centreOffset.z);
  Mat4Scale(&si, 1.0f / t.size.x, 1.0f / t.size.y, 1.0f / t.size.z);
  Mat4Translation(&ci, -t.centreOffset.x, -t.centreOffset.y, -t.centreOffset.z);
  Mat4 f{}, fi{};
  Mat4Multiply(&ci, &si, &tmp);
  Mat4Multiply(&tmp, &object->world, &f);
  Mat4Multiply(&object->inverse, &s, &tmp);
  Mat4Multiply(&tmp, &c, &fi);

  const Vec3 d = TransformPoint(targetWorld, fi);
  const float len = Length(d);
  if (!(len > 0)) return 0;

  // The turn that takes local -z onto d.  A target straight behind (on +z)
  // leaves no cross product to turn about: half a turn about local y.  One
  // already on -z needs no turn.
  Vec3 axis{};
  Vec3Cross(&axis, 0, 0, -1, d.x, d.y, d.z);
  Mat4 turn{};
  Mat4Identity(&turn);
  if (Length(axis) > 1e-6f * len) {
    const double cosine = std::fmax(-1.0, std::fmin(1.0, -(double)d.z / len));
    Mat4AxisAngle(&turn, axis, (float)std::acos(cosine));
  } else if (d.z > 0) {
    Mat4AxisRotation(&turn, kAxisY, 3.14159265f);
  }
  TurnFrame(&f, &fi, turn);

  // Roll about local z so that local y leans to the world's up.
  const Vec3 originWorld{f.m[12], f.m[13], f.m[14]};
  const Vec3 o = TransformPoint(originWorld, fi);
  const Vec3 u = TransformPoint(Vec3{originWorld.x, originWorld.y, originWorld.z + 1}, fi);
  const Vec3 up{u.x - o.x, u.y - o.y, u.z - o.z};
  if (!(std::fabs(up.x) <= 0.0001f && std::fabs(up.y) <= 0.0001f)) {
    Mat4 roll{};
    Mat4AxisRotation(&roll, kAxisZ, std::atan2(-up.x, up.y));
    TurnFrame(&f, &fi, roll);
  }

  Mat4Multiply(&s, &c, &tmp);
  Mat4Multiply(&tmp, &f, &object->world);
  Mat4Multiply(&fi, &ci, &tmp);
  Mat4Multiply(&tmp, &si, &object->inverse);
  EngPlaceRelativeToParent(object);
  return 1;
}
