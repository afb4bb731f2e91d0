#include "engine/defaultoutline.h"

#include <cmath>

#include "engine/extrude.h"
#include "engine/primmesh.h"
#include "engine/sweep.h"

namespace {

// The -x and -y profiles mirror the +x profile in x; the +y profile is a
// copy of it.
bool CopyProfiles(OutlineRecord* r) {
  Contour* c = r->chains;
  if (!EngCopyContour(&c[kChainPlusX], &c[kChainMinusX]) || !EngCopyContour(&c[kChainPlusX], &c[kChainPlusY]) ||
      !EngCopyContour(&c[kChainPlusX], &c[kChainMinusY]))
    return false;
  EngMirrorPointsX(c[kChainMinusX].pointCount, c[kChainMinusX].first);
  EngMirrorPointsX(c[kChainMinusY].pointCount, c[kChainMinusY].first);
  return true;
}

EngStatus Finish(Outline o, bool ok, Outline* out) {
  if (!ok) {
    EngDisposeOutline(o);
    return kEngOutOfMemory;
  }
  *out = o;
  return kEngOK;
}

EngStatus BoxOf(Outline o, Mesh* m, Mesh** boxMesh) {
  if (!m) {
    (*o)->cachedMesh = nullptr;
    return kEngOutOfMemory;
  }
  (*o)->cachedMesh = m;
  Box3 b;
  EngMeshBounds(m, &b);
  Mesh* box = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  if (!box) {
    EngDisposeMesh(&(*o)->cachedMesh);
    return kEngOutOfMemory;
  }
  *boxMesh = box;
  return kEngOK;
}

}  // namespace

EngStatus EngBuildDefaultExtrudeOutline(Outline* out) {
  if (!out) return kEngBadArgument;
  *out = nullptr;
  Outline o = nullptr;
  if (EngNewOutline(&o) != kEngOK) return kEngOutOfMemory;
  OutlineRecord* r = *o;
  r->kind = kOutlineExtruded;
  Contour* cross = &r->chains[kChainCross];
  const float square[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  bool ok = true;
  for (const auto& p : square) ok = ok && EngAddCornerPoint(cross, p[0], p[1]);
  ok = ok && EngContourNormals(cross) == kEngOK;
  ok = ok && EngAddCornerPoint(&r->chains[kChainPlusX], 0, 1) && EngAddCornerPoint(&r->chains[kChainPlusX], 0, -1);
  ok = ok && CopyProfiles(r);
  return Finish(o, ok, out);
}

EngStatus EngBuildDefaultLatheOutline(Outline* out) {
  if (!out) return kEngBadArgument;
  *out = nullptr;
  Outline o = nullptr;
  if (EngNewOutline(&o) != kEngOK) return kEngOutOfMemory;
  OutlineRecord* r = *o;
  r->kind = kOutlineLathe;
  bool ok = true;
  // The circle it is revolved along: 24 segments of 15 degrees, the last
  // point back at angle 0.
  const float step = 0.2617994f;
  for (int k = 0; k <= 24 && ok; ++k) {
    const float a = k < 24 ? (float)k * step : 0.0f;
    const float b = k + 1 < 24 ? (float)(k + 1) * step : (k + 1 == 24 ? 0.0f : step);
    Vec2 own = {std::cos(a), std::sin(a)}, next = {std::cos(b), std::sin(b)};
    ok = EngAddCurvePoint(&r->chains[kChainCross], own.x, own.y, &own, &next) != nullptr;
  }
  ok = ok && EngContourNormals(&r->chains[kChainCross]) == kEngOK;
  for (int k = 0; k < 24 && ok; ++k) {
    const float a = (float)k * 0.13659099f;
    const float x = k < 23 ? std::sin(a) : 0.0f, y = k < 23 ? std::cos(a) : -1.0f;
    ok = EngAddSmoothPoint(&r->chains[kChainPlusX], x, y) != nullptr;
  }
  ok = ok && CopyProfiles(r);
  return Finish(o, ok, out);
}

EngStatus EngBuildExtrudeMesh(Outline o, Mesh** boxMesh) {
  if (!o || !boxMesh) return kEngBadArgument;
  *boxMesh = nullptr;
  EngDisposeMesh(&(*o)->cachedMesh);
  Contour* c = (*o)->chains;
  EngContourNormals(&c[kChainCross]);
  return BoxOf(o, EngExtrudeBevelMesh(&c[kChainCross], &c[kChainPlusX]), boxMesh);
}

EngStatus EngBuildLatheMesh(Outline o, Mesh** boxMesh) {
  if (!o || !boxMesh) return kEngBadArgument;
  *boxMesh = nullptr;
  EngDisposeMesh(&(*o)->cachedMesh);
  Contour* c = (*o)->chains;
  EngContourNormals(&c[kChainPlusX]);
  return BoxOf(o, EngRevolveContour(&c[kChainPlusX], c[kChainCross].pointCount - 1), boxMesh);
}
