// The path a context records between BeginPath and EndPath, in device
// coordinates.
#pragma once

#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/scan.h"
#include "platform/gdi/stroke.h"

namespace gdi {

struct PathState {
  bool recording = false;  // between BeginPath and EndPath
  bool closedPath = false; // a finished path waiting to be used
  std::vector<PointF> points;
  std::vector<BYTE> types;  // PT_ values
  bool pendingMove = false; // a move waits for the line that starts its figure
  PointF moveTo{0, 0};
};

// True while the context records a path; drawing calls then add to it.
bool Recording(DC* dc);
void PathMoveTo(DC* dc, PointF p);
// Adds lines (or Bezier pieces: control, control, end) from the current
// position, starting a figure there when needed.
void PathLineTo(DC* dc, PointF p);
void PathBezierTo(DC* dc, PointF c1, PointF c2, PointF end);
void PathCloseFigure(DC* dc);
// A closed figure of the given points (the first is a move).
void PathAddPolygon(DC* dc, const std::vector<PointF>& points);
// The current position in device coordinates, as paths see it.
PointF DevicePos(DC* dc);
// The figures of a path with Beziers flattened.
std::vector<Figure> FlattenFigures(const PathState& path, bool closeAll);
// Appends the flattened points of a cubic Bezier (the start excluded).
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>* out);

}  // namespace gdi
