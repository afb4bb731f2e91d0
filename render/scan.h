// Scan conversion: one projected face into the samples of the tile.
//
// Every face is converted on its own into a depth buffer: a sample is kept
// only when it is nearer (smaller unsigned depth) than what the buffer
// holds.  The face's vertices are mapped to whole sample positions, its
// edges are set up in 16.16 fixed point and filed by their first row in
// the edge table, and the spans between pairs of edges are filled row by
// row.  Colours come from the shading once per face (flat) or once per
// edge end (smooth, interpolated as 16-bit channels).  All per-sample work
// is integer arithmetic.
//
// Every value a sample receives depends only on the face and the sample's
// row and column, never on where the tile starts: edges clipped at the top
// are advanced by whole steps, spans clipped at the left likewise.  A frame
// cut into tiles is therefore the same as the frame in one piece.
//
// Edges come from a pool kept in the scan state, so filling a face does not
// allocate once the pool has grown to the largest face.
#pragma once

#include <cstdint>

#include "engine/mesh.h"
#include "engine/vector.h"
#include "mac/rects.h"

struct SceneObject;

// One edge of a face between its upper and lower row.
struct ScanEdge {
  ScanEdge* next;     // link in a table row or in the active list
  int64_t x;          // 16.16 fixed point at the current row
  int32_t row;        // current row
  int32_t depth;      // depth at the current row
  int64_t xStep;      // 16.16 per row
  int32_t depthStep;  // per row (integer division of the depth difference)
  int32_t rowsLeft;   // rows still to cover, the current one included
  int32_t rowCount;
  int32_t order;      // place in the face's edge walk; breaks ties of x
  int32_t colour[3];  // Gouraud red, green, blue at the current row, 0..65535
  int32_t colourStep[3];
};

// A locked sample buffer as the scan converter writes it: 32-bit samples,
// row by row, covering `rect` (rows top..bottom, columns left..right, the
// far edges excluded).
struct ScanPlane {
  uint32_t* base;
  int32_t rowWords;
  MacRect rect;
};

// The scan converter's part of the render context.
struct ScanState {
  // Edge table: one list head per sample row of the tile buffer.
  ScanEdge** table;
  int32_t tableRows;
  int32_t rowOffset;  // minus the tile's first sample row
  int32_t lowRow;     // rows (of the table) holding edges of the face
  int32_t highRow;
  int32_t lastRow;    // the last row an edge of the face reaches

  ScanEdge* freeEdges;  // the pool
  void* edgeBlocks;     // the pool's blocks, chained through their first word

  uint32_t flatColour;  // 0x00RRGGBB of the current face
  double depthOffset;   // the near bound
  double depthScale;
  double xScale, yScale, xOffset, yOffset;  // projected to sample coordinates

  ScanPlane colour;    // receives the colours (output pixels in direct mode)
  ScanPlane depth;
  MacRect tileSamples;  // the tile in samples: the clip range of edges and spans

  // The samples written since the tile buffers were last cleared, as rows
  // and columns of the depth buffer counted from its first sample (the
  // colour buffer has the same layout): a tile clears only these, and the
  // image stage filters only around them.  Empty when writtenTop >=
  // writtenBottom.
  int32_t writtenTop, writtenLeft, writtenBottom, writtenRight;
};

// The scan state of the render context.
ScanState* RndScanState();

// Shading kinds.
enum : int16_t { kRndShadeFlat = 0, kRndShadeSmooth = 1 };

// A projected point (x / w, y / w, z / w) as a sample point: column and row
// are truncated toward zero and then lowered by 1 when the value was
// negative (-0.5 gives -1, -2.0 gives -3); values far outside any buffer
// are held at +-30000 so that the fixed-point edges cannot overflow.
void RndMapToSample(const ScanState* s, const Vec3* p, int32_t* row, int32_t* column,
                    int32_t* depth);

// Converts one face of the mesh.  `projected` holds x / w, y / w, z / w per
// vertex.  0, or the failure status of the flat fast path (the shading's
// status); 4 when an edge could not be had.
int32_t RndRasterizeFace(SceneObject* object, Mesh* mesh, MeshFace* face, uint16_t faceIndex,
                         int16_t shading, const Vec3* eye, const Point4* homogeneous,
                         const Vec3* projected);

// For tests: 0 sends every face through the general path (pooled edges,
// sorted on every row) instead of filling faces of up to four edges along
// their two chains; 1, the default, takes the chains where they exist.
void RndSetChainFill(int32_t on);

// For tests: 0 draws every triangle; 1, the default, passes over a
// triangle (on the chains' path) whose nearest corner lies behind every
// depth stored in the box of its samples.  RndHiddenSkipped counts the
// triangles passed over so since the program started.
void RndSetSkipHidden(int32_t on);
uint32_t RndHiddenSkipped();

// Between these two calls the smooth colours of the mesh's vertices are
// kept and shared by its faces: a vertex with the same point and normal,
// turned the same way toward the eye, has the same colour on every face.
// Only faces of that mesh itself share them (not clipped copies).
void RndBeginMeshShading(const SceneObject* object, const Mesh* mesh);
void RndEndMeshShading();

// The integer quotient n / d toward zero, the steps of edges and spans:
// what truncating the rounded quotient of doubles gives for any n and d
// (for |n| up to kRndStepQuotientLimit and d below 1024 without a
// division).
constexpr int64_t kRndStepQuotientLimit = 1ll << 32;
int64_t RndStepQuotient(int64_t n, int32_t d);
// Sets up an edge between an upper and a lower sample point for the rows
// clipTop .. clipBottom - 1.  1 when it covers at least one of them, else 0
// (the edge is then not changed).  With the ends' colours it also sets the
// edge's colour and steps as RndGouraudSteps does.
int32_t RndSetupEdge(int32_t rowA, int32_t colA, int32_t rowB, int32_t colB, int32_t zA,
                     int32_t zB, int32_t clipTop, int32_t clipBottom, ScanEdge* edge,
                     const int32_t* upperColour = nullptr, const int32_t* lowerColour = nullptr);
// Turns the lower end's colour into per-row steps from the edge's colour.
void RndGouraudSteps(ScanEdge* edge, const int32_t lower[3]);
// Moves an edge down to a row, adding its steps once per row.
void RndStepEdge(ScanEdge* edge, int32_t row, int16_t shading);
// Fills the spans of the edges filed in the table into the buffers.
// 1, or the yield answer that ended the face.
int32_t RndFillSpans(int16_t shading);
// Files an edge at a row (clamped to the table) and widens the used range.
void RndFileEdge(int32_t row, ScanEdge* edge);
// Clears the list heads of the used range.
void RndClearEdgeRows();
enum : int32_t { kRndEdgeRangeWhole = 1, kRndEdgeRangeEmpty = 2 };
void RndResetEdgeRange(int32_t how);

// Edge pool.  A new edge has a cleared link; null when memory runs out.
ScanEdge* RndNewScanEdge();
void RndFreeScanEdge(ScanEdge* edge);
void RndFreeScanEdges(ScanEdge* list);
// Frees the pool's memory (every edge must have been returned).
void RndReleaseEdgePool();

// Puts a row's edges in front of the active list.
void RndMergeEdgeList(ScanEdge** active, ScanEdge* rowList);
// Sorts the active list by x, smallest first.
void RndSortEdges(ScanEdge** active);

// The positions of an edge's two vertices and the normals to shade them
// with: the vertex normals of a smooth face, else the face normal.
void RndVertexShadeInputs(const Mesh* mesh, const MeshFace* face, uint16_t slot, uint16_t a,
                          uint16_t b, Vec3* posA, Vec3* normalA, Vec3* posB, Vec3* normalB);

// The fast path for flat faces of at most four edges, with its edges on
// the stack: 1 when it dealt with the face (*status 0, or the shading's
// failure that ended it), 0 when the general path must run (fewer than two
// edges in the tile, or edges that do not form a left and a right chain).
int32_t RndFillFlatQuad(SceneObject* object, Mesh* mesh, MeshFace* face, const Vec3* eye,
                        const Vec3* projected, int32_t* status);
