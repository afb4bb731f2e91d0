// Camera steps and the view commands of the scene views.
#include "app/edit/vwcamera.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/edit/undorec.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwnav.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/matrix.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/ports.h"
#include "mac/winlayer.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "render/camera.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "render/wireedge.h"
#include "scene/document.h"
#include "scene/objedit.h"

// Changes a view's camera by single steps and carries out the commands, keys and mouse drags that
// alter a view. A step command goes through VwDoViewCommand, which stores the shared step code,
// records the settings before and after for undo, and calls VwStepOnView. That puts the view at
// the head of the list, where VwCameraDragStep reads the code and the modifiers, changes the
// display settings and redraws. For a camera view the step also brings the camera object along and
// can outline it in the other views.
VwCameraHooks gVwCameraHooks;

namespace {

// Passes the step from VwSetStepCode to VwCameraDragStep, which takes no argument. It stays set
// after a step, so a further call repeats the same one.
int16_t gStepCode = kVwStepLeft;

// The inverting pen mode of the feedback pictures, and the copy mode.
constexpr int16_t kPenInvert = 7, kPenCopy = 13;
constexpr float kLensMin = 5, kLensMax = 1000;
// Limits of display.windowSize in a parallel view. The lower one keeps repeated subtraction from
// taking the size to zero or below.
constexpr float kViewSizeMin = 1, kViewSizeMax = 1000;
// Set in the preferences' option word: no camera outline in the other
// views while a camera view steps.
constexpr uint32_t kPrefNoCameraOutline = 0x100;

uint32_t PreferenceBits() {
  return gRndViewHooks.preferenceBits ? gRndViewHooks.preferenceBits() : kViewDefaultPreferenceBits;
}

int32_t Modifiers() {
  if (gVwCameraHooks.modifiers) return gVwCameraHooks.modifiers();
  int32_t m = 0;
  // The high bit of GetKeyState's short result means the key is down, so a held key reads as
  // negative.
  if (GetKeyState(VK_MENU) < 0) m |= kVwCamAlt;
  if (GetKeyState(VK_CONTROL) < 0) m |= kVwCamCtrl;
  return m;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

bool IsParallel(const View3D* view) { return view->display.projection == 1; }

// The unit vector of the axis 0, 1, 2 turned by the camera's rotation.
Vec3 TurnedAxis(const Vec3& angles, const Vec3& local) {
  Mat4 r;
  Mat4Rotation(&r, angles.x, angles.y, angles.z);
  Point4 p;
  Vec3TransformVector(&local, &r, &p);
  return {p.x, p.y, p.z};
}

// Moves the origin along the camera's own axes: the step is built in camera space and turned by
// the current angles. With all angles 0, a forward step of 2 takes origin.z from 10 to 8.
void Move(View3D* view, int16_t code, float size) {
  Vec3 step = {0, 0, 0};
  switch (code) {
    case kVwStepLeft: step.x = -size; break;
    case kVwStepRight: step.x = size; break;
    case kVwStepUp: step.y = size; break;
    case kVwStepDown: step.y = -size; break;
    case kVwStepForward: step.z = -size; break;
    default: step.z = size; break;
  }
  const Vec3 d = TurnedAxis(view->display.angles, step);
  view->display.origin = {view->display.origin.x + d.x, view->display.origin.y + d.y,
                          view->display.origin.z + d.z};
}

// Turns the camera about one of its own axes by composing its rotation with an axis-angle turn and
// reading the angles back from the product. The caller must have limited the code to 9..14, since
// the axis is chosen by upper bounds alone.
void Turn(View3D* view, int16_t code, float size) {
  Vec3 axis = {0, 0, 0};
  // Plus and minus codes alternate from 9 on, so an odd distance is a minus: 12 - 9 = 3 gives -1,
  // 11 - 9 = 2 gives 1.
  const float sign = ((code - kVwStepTurnYPlus) & 1) ? -1.0f : 1.0f;
  if (code <= kVwStepTurnYMinus) axis.y = 1;
  else if (code <= kVwStepTurnXMinus) axis.x = 1;
  else axis.z = 1;
  DisplaySettings& d = view->display;
  // Copied because d.angles is overwritten below, while the eye's shift needs both the old and the
  // new rotation.
  const Vec3 old = d.angles;
  Mat4 r, turn, out;
  Mat4Rotation(&r, old.x, old.y, old.z);
  Mat4AxisAngle(&turn, TurnedAxis(old, axis), sign * size);
  Mat4Multiply(&r, &turn, &out);
  EngMatrixToAngles(&out, &d.angles);
  // A camera object with a centre offset turns about its position point:
  // the eye sits at the offset carried through the rotation, so it moves
  // from the old rotation's place to the new one's.
  SceneObject* cam = view->kind == kViewKindCamera ? view->camera : nullptr;
  if (!cam) return;
  const ObjectTransform& t = cam->transform;
  const Vec3 c = {t.centreOffset.x * t.scale.x, t.centreOffset.y * t.scale.y, t.centreOffset.z * t.scale.z};
  if (c.x == 0 && c.y == 0 && c.z == 0) return;
  const Vec3 before = TurnedAxis(old, c);
  const Vec3 after = TurnedAxis(d.angles, c);
  d.origin = {d.origin.x - before.x + after.x, d.origin.y - before.y + after.y, d.origin.z - before.z + after.z};
}

void Zoom(View3D* view, int16_t code, float zoom) {
  DisplaySettings& d = view->display;
  if (IsParallel(view)) {
    const float amount = 4 * zoom;
    d.windowSize = Clamp(code == kVwStepZoomIn ? d.windowSize - amount : d.windowSize + amount, kViewSizeMin,
                         kViewSizeMax);
  } else {
    d.lens = Clamp(code == kVwStepZoomIn ? d.lens * zoom : d.lens / zoom, kLensMin, kLensMax);
  }
}

void RebuildMarks() {
  if (gVwHooks.rebuildMarks) gVwHooks.rebuildMarks();
}

// Without the hook a null rectangle counts as not tracked, so a projection command given no
// rectangle changes nothing.
int32_t Track(const MacRect* rect) {
  if (gVwCameraHooks.trackRect) return gVwCameraHooks.trackRect(rect);
  if (!rect) return 0;
  RECT r = {rect->left, rect->top, rect->right, rect->bottom};
  return TbTrackRect(&r, nullptr, nullptr, nullptr);
}

}  // namespace

int32_t VwStepOnView(View3D* view) {
  // The step works on the head of the list: the view is made the head for
  // the moment and the list's order is put back after.
  std::vector<View3D*> order;
  for (View3D* v = EngGetViewList(); v; v = v->next) order.push_back(v);
  if (order.empty() || order.front() == view) return VwCameraDragStep();
  View3D* head = order.front();
  EngBringViewToFront(&head, view);
  EngSetViewList(head);
  const int32_t result = VwCameraDragStep();
  // Relinks the list from the saved pointers, so the step must neither dispose of a view nor add
  // one: the first would leave a dangling pointer here, the second would drop the new view from
  // the list.
  for (size_t i = 0; i < order.size(); ++i) order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  EngSetViewList(order.front());
  return result;
}

void VwSetStepCode(int16_t code) { gStepCode = code; }
int16_t VwGetStepCode() { return gStepCode; }

// Example with zoomFactor 1.1: the working zoom is 10, which becomes the factor 1.1 for a
// perspective view or the amount 1 for a parallel one. Alt makes it 100, giving 2 or 10; Ctrl
// makes it 1, giving 1.01 or 0.1. A turnStep of 1 is a quarter turn in radians.
VwStepSizes VwComputeStepSizes(const View3D* view, int32_t modifiers) {
  float move = view->moveStep * 0.5f;
  float turn = view->turnStep * 1.5707963f;
  float zoom = (view->zoomFactor - 1) * 100;
  // Alt and Ctrl both: x 10 x 0.1, the plain sizes.
  float factor = 1;
  if (modifiers & kVwCamAlt) factor *= 10;
  if (modifiers & kVwCamCtrl) factor *= 0.1f;
  if ((modifiers & (kVwCamAlt | kVwCamCtrl)) == (kVwCamAlt | kVwCamCtrl)) factor = 1;
  move *= factor;
  turn *= factor;
  zoom *= factor;
  // The modifiers scale the part above 1, not the whole factor, so this conversion has to follow
  // the multiplication.
  zoom = IsParallel(view) ? zoom * 0.1f : zoom * 0.01f + 1;
  return {move, turn, zoom};
}

int32_t VwCameraDragStep() {
  View3D* view = EngGetViewList();
  if (!view) return 0;
  const VwStepSizes sizes = VwComputeStepSizes(view, Modifiers());
  // While a view is being drawn the camera is left untouched, and the nonzero flag test tells the
  // caller so.
  if (TbTestModeFlags(MODE_VIEW_DRAWING)) return TbTestModeFlags(MODE_VIEW_DRAWING);
  const int16_t code = gStepCode;
  if (code == kVwStepZoomIn || code == kVwStepZoomOut) Zoom(view, code, sizes.zoom);
  else if (code >= kVwStepLeft && code <= kVwStepBack) Move(view, code, sizes.move);
  else if (code >= kVwStepTurnYPlus && code <= kVwStepTurnZMinus) Turn(view, code, sizes.turn);
  else return 0;
  if (view->kind == kViewKindCamera) {
    // The camera object is synchronised before the outline and the hook, because both work from
    // that object.
    VwSyncCameraObject(view, 1);
    if (!(PreferenceBits() & kPrefNoCameraOutline)) VwCameraOutline(view);
    // Zoom codes lie above kVwStepTurnZMinus and are left out: they change the lens or window
    // size, not the object's place or rotation.
    if (view->camera && code <= kVwStepTurnZMinus && EngIsSelected(view->camera) && gVwCameraHooks.transformChanged)
      gVwCameraHooks.transformChanged(view->camera);
  }
  EngInvalidateView(view);
  return VwRedrawView(view);
}

namespace {
// Declared ahead because VwCameraOutline needs it before its definition further down.
int32_t ButtonDown();
}

void VwCameraOutline(View3D* cameraView) {
  // Shown only while a mouse button is held (a drag); a view command steps
  // without one.
  SceneObject* cam = cameraView ? cameraView->camera : nullptr;
  if (!cam || !cam->objectMesh || !ButtonDown()) return;
  // The loop loads the settings of one view after another into the engine's current display
  // settings, so the caller's are saved here and restored at the end.
  DisplaySettings saved;
  EngGetDisplaySettings(&saved);
  for (View3D* v = EngGetViewList(); v; v = v->next) {
    if (v == cameraView || !VwNeedsRedraw(v) || !v->port) continue;
    EngSetDisplaySettings(&v->display);
    RndSetupViewMapping(v->rect, v->kind);
    Mat4 view, m;
    EngGetViewMatrix(&view);
    // Takes the mesh from object space through the world into this view's space. The view matrix
    // must be fetched after the view's settings have been made current.
    Mat4Multiply(&cam->world, &view, &m);
    GrafPort* former = TbCurrentPort();
    SetPort(v->port);
    const RECT frame = v->port->portRect;
    Picture picture = OpenPicture(&frame);
    PenMode(kPenInvert);
    // Every edge of the display mesh (a camera's is lines, without faces to
    // cull).
    EngDrawMeshEdgesC(&m, cam->objectMesh);
    PenMode(kPenCopy);
    ClosePicture();
    if (former) SetPort(former);
    VwSetFeedback(v, picture);
  }
  EngRestoreDisplaySettings(&saved);
}

// Returns 1 just for a projection switch; a step returns 0 even when the camera moved, so callers
// that need to know must look at the code.
int32_t VwDoViewCommand(View3D* view, int32_t code, int32_t /*spare*/, const MacRect* rect) {
  if (!view || code < 0 || code > kVwCmdTrack) return 0;
  if (code == kVwCmdToggleControls) {
    // Any nonzero control state becomes 0, and showing the controls again starts at state 1: a
    // view in state 3 goes to 0, then to 1.
    view->controlToggle = view->controlToggle ? 0 : 1;
    if (rect && view->port) {
      GrafPort* former = TbCurrentPort();
      SetPort(view->port);
      RECT r = {rect->left - 5, rect->top - 5, rect->right + 5, rect->bottom + 5};
      InvalRect(&r);
      if (former) SetPort(former);
    }
    return 0;
  }
  int32_t result = 0;
  if (code == kVwCmdPerspective || code == kVwCmdParallel) {
    const bool wantParallel = code == kVwCmdParallel;
    if (Track(rect) && IsParallel(view) != wantParallel) {
      view->display.projection = wantParallel ? 1 : 0;
      EngInvalidateView(view);
      VwRedrawView(view);
      // Invalidated a second time so that the view is still due for drawing after the immediate
      // redraw.
      EngInvalidateView(view);
      result = 1;
    }
  } else if (code == kVwCmdTrack) {
    Track(rect);
  } else {
    VwSetStepCode((int16_t)code);
    const uint32_t savedMode = view->flags & kViewDrawModeMask;
    // The step is drawn in mode 1 whatever the view's own mode. The saved bits go back afterwards,
    // and the invalidation that follows has the view drawn again in its own mode.
    view->flags = (view->flags & ~(uint32_t)kViewDrawModeMask) | 1;
    TbSetModeFlags(MODE_MARK_BLINK, 0);
    BkmEditRecord* record = BkmNewEditRecord();
    if (record) {
      record->view = view;
      // The undo record holds the settings from before the step in `other` and those from after it
      // in `apply`, so this copy must precede VwStepOnView. Without a record the step still runs,
      // but cannot be undone.
      record->other = view->display;
      record->invalidate = 0;
      record->keyState = kEditCameraStepKeyState;
      record->time = EngGetCurrentTime();
    }
    VwStepOnView(view);
    if (record) {
      record->apply = view->display;
      BkmApplyEditRecord(record, kUndoViewCamera);
      BkmDisposeEditRecord(record);
    }
    TbSetModeFlags(MODE_MARK_BLINK, 1);
    view->flags = (view->flags & ~(uint32_t)kViewDrawModeMask) | savedMode;
    EngInvalidateView(view);
    // A moved or turned camera object also looks different in the other views; a zoom concerns
    // just its own view.
    if (view->kind == kViewKindCamera && code != kVwStepZoomIn && code != kVwStepZoomOut) EngInvalidateAllViews();
  }
  RebuildMarks();
  return result;
}

int32_t VwSetDrawMode(View3D* view, int32_t mode) {
  if (!view) return 0;
  const int32_t old = (int32_t)(view->flags & kViewDrawModeMask);
  // An unchanged mode returns early, with the marks left showing and the view not invalidated.
  if (old == mode) return old;
  if (gVwCameraHooks.hideMarks) gVwCameraHooks.hideMarks();
  view->flags = (view->flags & ~(uint32_t)kViewDrawModeMask) | ((uint32_t)mode & kViewDrawModeMask);
  EngInvalidateView(view);
  return old;
}

int32_t VwGetModeChoice(const View3D* view) { return view ? view->outputMode : 0; }

int32_t VwSetModeChoice(View3D* view, int32_t subKind, int32_t value, const MacRect* /*rect*/) {
  if (!view || view->kind != kViewKindCamera) return 0;
  if (subKind == kVwModeChoiceSet) {
    struct Choice {
      int32_t value;
      int16_t mode, quality, smooth;
    };
    // The choice value is not the drawing mode: value 2 selects mode 0, and value 4 selects mode 4
    // with quality 2 and smoothing on. Value 5 has no row, so it is stored without changing the
    // mode.
    static const Choice kChoices[] = {{1, 1, 1, 0}, {2, 0, 0, 0}, {3, 3, 2, 0}, {4, 4, 2, 1}, {6, 6, 3, 0}};
    for (const Choice& c : kChoices) {
      if (c.value != value) continue;
      view->outputMode = (int16_t)value;
      VwSetDrawMode(view, c.mode);
      if (gVwCameraHooks.renderChoice) gVwCameraHooks.renderChoice(c.quality, c.mode, c.smooth);
      return 1;
    }
    // A value outside the table is still the view's choice; its drawing
    // mode stays.
    view->outputMode = (int16_t)value;
    return 1;
  }
  if (subKind == kVwModeChoiceAntialias) {
    const uint32_t mask = 0xFu << kViewAntialiasShift;
    // The switch treats the four-bit field as on or off: any nonzero value, such as 3, goes to 0,
    // and 0 goes to 1.
    const bool on = (view->flags & mask) == 0;
    view->flags = (view->flags & ~mask) | (on ? 1u << kViewAntialiasShift : 0u);
    if (gVwCameraHooks.renderAntialias) gVwCameraHooks.renderAntialias(on ? 1 : 0, 0.2f);
    if (view->outputMode >= 3 && view->outputMode <= 6) EngInvalidateView(view);
    return 1;
  }
  return 0;
}

int32_t VwBookmarkCommand(View3D* view, int32_t command) {
  if (!view) return 0;
  switch (command) {
    case kVwBkmApply: {
      DisplaySettings block;
      // The block is uninitialised until the hook fills it, so it may be used only after a nonzero
      // answer.
      if (!gVwCameraHooks.applySelectedBookmark || !gVwCameraHooks.applySelectedBookmark(view, &block)) return 0;
      VwSetCameraBlock(view, &block);
      return 1;
    }
    case kVwBkmStore: {
      // A missing hook counts as an error and raises the note, if there is a hook for that.
      const int32_t err = gVwCameraHooks.storeBookmarkFromDialog ? gVwCameraHooks.storeBookmarkFromDialog(view) : -1;
      if (err && gVwCameraHooks.note) gVwCameraHooks.note(kVwNoteBookmarkStore);
      return 1;
    }
    case kVwBkmDelete:
      BkmDeleteForView(view);
      return 1;
    default:
      return 1;
  }
}

void VwCameraControl(GrafPort* /*window*/, int32_t first, int32_t second, int32_t kind, int32_t third) {
  View3D* view = nullptr;
  VwFindCameraView(EngGetViewList(), &view);
  if (!view) return;
  int32_t changed = 0;
  switch (kind) {
    case kVwControlModeChoice: changed = VwSetModeChoice(view, first, second, &view->rect); break;
    case kVwControlViewCommand:
      VwDoViewCommand(view, first, 0, &view->rect);
      // VwDoViewCommand's result does not report steps, so the document counts as changed by the
      // code range 3..16.
      changed = first >= kVwStepLeft && first <= kVwStepZoomOut;
      break;
    case kVwControlBookmark: changed = VwBookmarkCommand(view, third); break;
    default: break;
  }
  if (changed) DocMarkModified();
  VwClipToContent(view);
}

namespace {

int32_t ButtonDown() {
  if (gVwCameraHooks.buttonDown) return gVwCameraHooks.buttonDown();
  // The polling loops below fetch no messages themselves, so they need the buttons' present state,
  // which GetAsyncKeyState gives; GetKeyState follows the messages already read.
  return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0;
}

POINT Mouse() {
  POINT p = {0, 0};
  if (gVwCameraHooks.mousePosition) {
    int32_t h = 0, v = 0;
    gVwCameraHooks.mousePosition(&h, &v);
    p = {h, v};
  } else {
    GetCursorPos(&p);
  }
  return p;
}

void PutMouse(POINT p) {
  if (gVwCameraHooks.setMousePosition) gVwCameraHooks.setMousePosition(p.x, p.y);
  else SetCursorPos(p.x, p.y);
}

// Offsets of 5 pixels or less are the hand's jitter.
int32_t Jitter(int32_t d) { return d >= -5 && d <= 5 ? 0 : d; }

}  // namespace

// Polls until the button is released. Once the cursor is hidden and the drag begun there is no
// early return, which keeps HideCursor with ShowCursor and VwDragBegin with VwDragEnd.
void VwToolCameraDrag(int32_t h, int32_t v, int32_t tool) {
  if (tool < 10 || tool > 13) return;
  const int32_t kind = tool == 11 ? 1 : tool >= 12 ? 4 : 0;
  if (kind != 4) {
    for (;;) {
      // A click released before the threshold ends here, with no drag begun and the cursor still
      // visible.
      if (!ButtonDown()) return;
      const POINT p = Mouse();
      // The distance is the sum of both axes: (1, 1) gives 2 and keeps waiting, (2, 1) gives 3 and
      // starts the drag.
      if (std::abs(p.x - h) + std::abs(p.y - v) > 2) break;
    }
  }
  HideCursor();
  VwDragBegin(kind, 0, 0);
  // Read anew, so the motion spent on passing the threshold does not count toward the drag.
  const POINT start = Mouse();
  while (ButtonDown()) {
    if (kind == 4) {
      const int32_t d = tool == 12 ? 1 : -1;
      VwDragMove(kind, d, d);
      continue;
    }
    const POINT p = Mouse();
    // With the cursor put back after each reading, an offset is the motion since the last poll,
    // and the screen's edge does not stop a long drag.
    PutMouse(start);
    // A motion of (12, -3) is passed on as (-12, 0): the sign is reversed and the 3 falls within
    // the jitter range. An offset of 6 passes whole, not reduced by 5.
    VwDragMove(kind, Jitter(-(p.x - start.x)), Jitter(-(p.y - start.y)));
  }
  VwDragEnd(0, 0, 0);
  ShowCursor();
}

int32_t VwControlStateKey(int32_t key) {
  switch (key) {
    case '1': case 'P': case 'p': return 1;
    case '2': case 'R': case 'r': return 2;
    case '3': case 'N': case 'n': return 3;
    case '4': case 'B': case 'b': return 4;
    default: return 0;
  }
}

int32_t VwSetControlState(View3D* view, int32_t state) {
  if (!view || view->kind != kViewKindCamera || state < 1 || state > 4) return 0;
  if (view->controlToggle == state) return 0;
  view->controlToggle = state;
  EngInvalidateView(view);
  DocMarkModified();
  return 1;
}

int32_t VwKeyCommand(int32_t key, int32_t alt, View3D* view, int32_t keyFlags) {
  if (alt) {
    if (key == 'W' || key == 'w') {
      for (View3D* v = EngGetViewList(); v; v = v->next) {
        VwSyncViewRect(v, nullptr);
        EngInvalidateView(v);
      }
    } else if (const int32_t state = VwControlStateKey(key)) {
      // With no view given the head of the list is used; VwSetControlState copes with an empty
      // list's null and with views of another kind.
      VwSetControlState(view ? view : EngGetViewList(), state);
    }
    return 1;
  }
  // Backspace, the key deletions take on some keyboards, and Delete.
  if (key == VK_BACK || key == VK_DELETE) {
    EditDeleteSelected();
    return 1;
  }
  // The arrow keys move the selection in the view's picture plane (up is
  // up), a pixel at a time, ten with Shift; a run of them is one Move to
  // undo.  Ctrl with an arrow is left to the default handling.
  if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && !(keyFlags & kVwKeyCtrl)) {
    const float step = (keyFlags & kVwKeyShift) ? kVwNudgeLargePixels : kVwNudgePixels;
    const float dx = key == VK_LEFT ? -step : key == VK_RIGHT ? step : 0.0f;
    const float dy = key == VK_DOWN ? -step : key == VK_UP ? step : 0.0f;
    // The repeat flag is handed on as exactly 0 or 1, not as its bit value 4.
    return VwNudgeSelection(view, dx, dy, (keyFlags & kVwKeyRepeat) ? 1 : 0);
  }
  return 0;
}
