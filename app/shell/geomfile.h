// For the desktop test: where the program's windows are.  With
// KINRA3D_GEOMETRY_FILE set, every idle pass in which no view is out of
// date writes the main frame's window rectangle and the client rectangle
// of each view pane's window (screen coordinates) with its view's name:
//
//   frame LEFT TOP RIGHT BOTTOM
//   view POSITION LEFT TOP RIGHT BOTTOM NAME      (positions 1-4)
//   active POSITION                              (the frame's active view)
//   button COMMAND LEFT TOP RIGHT BOTTOM          (each button of a shown tool bar)
//   timeline L T R B CL CT CR CB                 (the shown time line: window, client)
//   undo OFFERED TEXT, redo OFFERED TEXT         (the Edit menu's items: 1 or 0, text)
//   transform PX PY PZ RX RY RZ SX SY SZ ZX ZY ZZ (the first selected object's position,
//                                                 rotation, scale and size)
//   selected NAME                                (the first selected object, if any)
//   time SECONDS                                 (the scene's current time)
//   mark NUMBER                                  (the test's last mark, X11TestMark, handled:
//                                                 received before the idle period began,
//                                                 shown from its second pass on)
//
// The file is replaced in one rename, and only when its text changes.
// Without the variable nothing is done.
#pragma once

// At the start of an idle period's first pass (count 0): the test's mark
// received so far, whose input has all been handled.
void AppGeometryIdleBegins();
// At the end of each idle pass, with the pass's count.
void AppWriteGeometryFile(long idleCount);
// A modal loop (a dialog's, a menu's, a tracking loop's, of any window)
// found nothing to do: the mark received so far is handled, and shown at once
// (the other lines as last written: the views are drawn again only once
// the frame's own loop is idle).
void AppGeometryModalIdle();
