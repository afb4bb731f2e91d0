// The bevelled extrusion of outlines and 3D text: a cross-section chain
// (outer contours and their holes) swept along a bevel and depth profile
// into a closed solid with one front and one back cap face.
#pragma once

#include <cstdint>

#include "engine/contour.h"
#include "engine/mesh.h"

// The new mesh, or null when memory runs out or the counts would not fit a
// mesh.  The contours of the cross-section are turned by their nesting in
// place, and their normals are recomputed at the end.  The profile is one
// open contour of at least two points, from the front (x offset, z) to the
// back.
Mesh* EngExtrudeBevelMesh(Contour* crossSection, const Contour* profile);
// Writes each cross-section point's mitred offset vector (pointing away
// from the material, |v| the mitre factor up to 2) into its startNormal;
// *clamped becomes 1 when a mitre was limited.
void EngBevelOffsetVectors(Contour* chain, int* clamped);

// 1 when every vertex of the face lies within 0.00001 of its plane.
int EngFacePlanarity(const Mesh* mesh, uint16_t face);
// Sets kFaceSplitQuad on every four-edged face that is not planar and
// clears it on the others; *count gets the number marked.
void EngMarkNonPlanarQuads(Mesh* mesh, int* count);
// In the face's neighbours, every entry oldFace becomes newFace.  Nothing
// for face kNoFace.
void EngReplaceNeighbour(Mesh* mesh, uint16_t oldFace, uint16_t newFace, uint16_t face);
// Splits every non-planar quad into two smooth triangles.  1, or 0 when
// memory runs out or the grown mesh would exceed the 16-bit counts (the
// mesh is then unchanged, the quads stay marked).
int EngSplitNonPlanarQuads(Mesh* mesh);
