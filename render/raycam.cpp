// The ray camera and the per-object ray cameras.
#include "render/raycam.h"

#include <unordered_map>
#include <vector>

#include "engine/matrix.h"
#include "engine/object.h"
#include "engine/window2d.h"
#include "render/camera.h"
#include "render/viewmap.h"

namespace {

Point4 gEye = {0, 0, 0, 1};
Point4 gD0 = {0, 0, 1, 0};
Point4 gO0 = {0, 0, 0, 1};
Point4 gSX = {0, 0, 0, 0};
Point4 gSY = {0, 0, 0, 0};

// The per-object ray cameras, beside the object records.
std::unordered_map<const SceneObject*, ObjectRayCamera>& Table() {
  static std::unordered_map<const SceneObject*, ObjectRayCamera> table;
  return table;
}

Point4 Direction(const Mat4& a, float x, float y, float z) {
  Vec3 v = {x, y, z};
  Point4 out;
  Vec3TransformVector(&v, &a, &out);
  out.w = 0.0f;
  return out;
}

Point4 PointThrough(const Point4& p, const Mat4& m) {
  Vec3 v = {p.x, p.y, p.z};
  Point4 out;
  Vec3TransformPoint(&v, &m, &out);
  out.w = 1.0f;
  return out;
}

Point4 DirectionThrough(const Point4& p, const Mat4& m) {
  Vec3 v = {p.x, p.y, p.z};
  Point4 out;
  Vec3TransformVector(&v, &m, &out);
  out.w = 0.0f;
  return out;
}

// Visits the chain from `first` in the order object, next sibling's chain,
// first child's chain, then a boolean object's first and second operand's
// chains.  Deep scenes do not grow the call stack.
template <typename Visit>
void WalkObjects(SceneObject* first, Visit visit) {
  std::vector<SceneObject*> stack;
  if (first) stack.push_back(first);
  while (!stack.empty()) {
    SceneObject* object = stack.back();
    stack.pop_back();
    visit(object);
    // Pushed in reverse so that the next sibling's chain comes first.
    if (object->type == kObjBoolean) {
      if (object->operand[1]) stack.push_back(object->operand[1]);
      if (object->operand[0]) stack.push_back(object->operand[0]);
    }
    if (object->firstChild) stack.push_back(object->firstChild);
    if (object->next) stack.push_back(object->next);
  }
}

}  // namespace

void RndSetupRayCamera(int16_t rows, int16_t columns) {
  if (rows <= 0) rows = 1;
  if (columns <= 0) columns = 1;
  Vec3 eye;
  EngGetEyePosition(&eye);
  gEye = {eye.x, eye.y, eye.z, 1.0f};
  float dist = EngGetViewDistance();
  CameraWindow win;
  EngGetViewWindow(&win);
  // The camera window fitted to the pixels' aspect, as the view mapping
  // fits it before a view is drawn: a ray through a pixel then passes
  // through what is drawn at that pixel, in both directions.
  FRect fitted;
  FRectSet(&fitted, win.left, win.top, win.right, win.bottom);
  FRectFitAspect(&fitted, (float)rows / (float)columns);
  // A camera view with an output frame is drawn through its own world
  // window, wider than the camera window fitted to its pixels.
  RndFramedWorldWindow(&fitted);
  win = {fitted.left, fitted.top, fitted.right, fitted.bottom};
  Mat4 a;
  EngCameraAxesMatrix(&a);
  float sx = (win.right - win.left) / (float)columns;
  float sy = (win.bottom - win.top) / (float)rows;
  float cx = win.left + 0.5f * sx;
  float cy = win.top + 0.5f * sy;
  if (EngProjectionKind() == kProjectionParallel) {
    gD0 = Direction(a, 0.0f, 0.0f, 1.0f);
    Point4 o = Direction(a, cx, cy, 0.0f);
    gO0 = {o.x + gEye.x, o.y + gEye.y, o.z + gEye.z, 1.0f};
  } else {
    // Every kind other than parallel is drawn in perspective by the
    // wireframe camera, so it is treated as perspective here too.
    gD0 = Direction(a, cx, cy, dist);
    gO0 = gEye;
  }
  gSX = Direction(a, sx, 0.0f, 0.0f);
  gSY = Direction(a, 0.0f, sy, 0.0f);
}

void RndGetRayCamera(Point4* eye, Point4* d0, Point4* o0, Point4* sx, Point4* sy) {
  if (eye) *eye = gEye;
  if (d0) *d0 = gD0;
  if (o0) *o0 = gO0;
  if (sx) *sx = gSX;
  if (sy) *sy = gSY;
}

void RndObjectCameraTransform(SceneObject* object) {
  if (!object) return;
  ObjectRayCamera& c = Table()[object];
  const Mat4& inv = object->inverse;
  c.eye = PointThrough(gEye, inv);
  c.o0 = PointThrough(gO0, inv);
  c.d0 = DirectionThrough(gD0, inv);
  c.sx = DirectionThrough(gSX, inv);
  c.sy = DirectionThrough(gSY, inv);
  c.halfSx = {c.sx.x * 0.5f, c.sx.y * 0.5f, c.sx.z * 0.5f, 0.0f};
  c.halfSy = {c.sy.x * 0.5f, c.sy.y * 0.5f, c.sy.z * 0.5f, 0.0f};
}

void RndTransformCameraToObjects(SceneObject* first) {
  WalkObjects(first, [](SceneObject* o) { RndObjectCameraTransform(o); });
}

void RndObjectPixelRay(SceneObject* object, double v, double h) {
  ObjectRayCamera* c = RndGetObjectRayCamera(object);
  if (!c) return;
  float fh = (float)h, fv = (float)v;
  if (EngProjectionKind() == kProjectionParallel) {
    c->pick.direction = c->d0;
    c->pick.origin = {c->o0.x + fh * c->sx.x + fv * c->sy.x, c->o0.y + fh * c->sx.y + fv * c->sy.y,
                      c->o0.z + fh * c->sx.z + fv * c->sy.z, 1.0f};
  } else {
    c->pick.origin = c->eye;
    c->pick.direction = {c->d0.x + fh * c->sx.x + fv * c->sy.x, c->d0.y + fh * c->sx.y + fv * c->sy.y,
                         c->d0.z + fh * c->sx.z + fv * c->sy.z, 1.0f};
  }
  c->pick.origin.w = 1.0f;
  c->pick.direction.w = 1.0f;
}

void RndSetRayThroughPixel(SceneObject* first, double v, double h) {
  WalkObjects(first, [v, h](SceneObject* o) { RndObjectPixelRay(o, v, h); });
}

void RndScreenPointToRay(Ray* out, double h, double v) {
  float fh = (float)h, fv = (float)v;
  Point4 step = {fh * gSX.x + fv * gSY.x, fh * gSX.y + fv * gSY.y, fh * gSX.z + fv * gSY.z, 0.0f};
  if (EngProjectionKind() == kProjectionParallel) {
    out->origin = {gO0.x + step.x, gO0.y + step.y, gO0.z + step.z, 1.0f};
    out->direction = {gD0.x, gD0.y, gD0.z, 0.0f};
  } else {
    out->origin = {gEye.x, gEye.y, gEye.z, 1.0f};
    out->direction = {gD0.x + step.x, gD0.y + step.y, gD0.z + step.z, 0.0f};
  }
}

ObjectRayCamera* RndGetObjectRayCamera(const SceneObject* object) {
  auto& t = Table();
  auto it = t.find(object);
  return it == t.end() ? nullptr : &it->second;
}

void RndForgetObjectRayCamera(const SceneObject* object) { Table().erase(object); }

void RndClearObjectRayCameras() { Table().clear(); }
