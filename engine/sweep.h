// Swept meshes: a cross-section skinned along four profiles (one for each
// of its +x, -x, +y and -y sides), the smooth and faceted lathes built on
// it, and the simple prism of contours extruded from z = 1 to z = -1.
#pragma once

#include "engine/contour.h"
#include "engine/mesh.h"

// The skinned mesh, or null when memory runs out, the profiles differ in
// point count, or there are too few points for one ring of side faces.
// A profile point is (scale, height); a cross-section point's coordinates
// are weights in -1..1 that pick and blend the profiles by their signs.
// Caps are made where the profiles start or end on a flat disc, or where a
// flag forces them.
Mesh* EngBuildSweptMesh(const Contour* plusX, const Contour* minusX, const Contour* plusY,
                        const Contour* minusY, const Contour* crossSection, int forceStartCap,
                        int forceEndCap);
// The profile (radius, height) revolved about z in n segments: smoothly
// round (a circle through the points), or faceted (a polygon whose sides
// touch the unit circle).  Null when memory runs out or n < 1.
Mesh* EngRevolveContour(const Contour* profile, int n);
Mesh* EngSweepContour(const Contour* profile, int n);
// The contours of the chain extruded from z = 1 to z = -1 with two caps.
Mesh* EngExtrudeContoursMesh(Contour* chain);
