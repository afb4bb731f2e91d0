/* The scan-line renderer benchmark's anchor (osmesa_anchor.c): a software
 * GL rasteriser drawing the same triangles off screen, one thread. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OsmAnchor OsmAnchor;

/* A context for frames of width x height and its copy of the triangles:
 * positions and vertex normals in eye-independent world space (the camera
 * sits at z 5 looking down -z), three indices per triangle.  Null when the
 * context cannot be made. */
OsmAnchor* OsmAnchorNew(int width, int height, const float* xyz, const float* normals, int vertexCount,
                        const unsigned* tris, int triCount);
void OsmAnchorFree(OsmAnchor* anchor);
/* The half height of the near window (at distance 1) at which the smooth
 * frame covers about `pixels` pixels. */
double OsmAnchorFit(OsmAnchor* anchor, int pixels);
/* Draws one frame; its time in *seconds, its covered pixels returned. */
int OsmAnchorFrame(OsmAnchor* anchor, double halfHeight, int smooth, int antialias, double* seconds);

#ifdef __cplusplus
}
#endif
