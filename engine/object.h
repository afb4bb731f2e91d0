// Scene objects: every modelled object, primitive, imported mesh, light and
// camera of a scene is one SceneObject record in a pointer block.  Objects
// form a tree (engine/tree.h), own a track of keys (engine/keys.h), refer to
// a surface (engine/surface.h) and hold at most one attachment: the outline,
// light block, camera view or mesh of their type.
//
// The renderer, the views and the documents sit above the engine; what the
// scene model needs of them goes through gEngSceneHooks, filled when they
// start.  Every hook left unset gives the "nothing done" answer written
// beside it.
#pragma once

#include <cstdint>

#include "engine/box.h"
#include "engine/colour.h"
#include "engine/matrix.h"
#include "engine/mesh.h"
#include "engine/status.h"
#include "engine/vector.h"
#include "mac/mactypes.h"
#include "mac/ports.h"
#include "mac/rects.h"

struct SceneObject;
struct HitRecord;  // the ray tracer's record of one crossing
struct View3D;     // a view (camera block), kept by the renderer
struct LightBlock;
struct SurfaceRecord;
typedef SurfaceRecord** Surface;
struct AnimKeyRecord;
typedef AnimKeyRecord** AnimKey;

// Object types.
enum : int16_t {
  kObjSphere = 0,
  kObjSquare = 1,
  kObjPlane = 2,
  kObjCube = 3,
  kObjCylinder = 4,
  kObjCone = 5,
  kObjBoolean = 6,
  kObjExtrude = 7,
  kObjLathe = 8,
  kObjUnsupported9 = 9,
  kObjUnsupported10 = 10,
  kObjUnsupported11 = 11,
  kObjLight = 12,
  kObjCamera = 13,
  kObjSkin = 14,
  kObjMesh = 15,
  kObjText = 16,
};

// Boolean operations.
enum : int16_t { kBoolUnion = 0, kBoolIntersection = 1, kBoolDifference = 2 };

// Attachment tags.
enum : OSType {
  kAttachOutline = FourCC("outl"),
  kAttachLight = FourCC("lite"),
  kAttachCamera = FourCC("cmra"),
  kAttachMesh = FourCC("mesh"),
};

// Flag byte A.
enum : uint8_t {
  kObjShadingMask = 0x07,  // 3 forces the first shading variant, 4 the second
  kObjPickable = 0x08,     // tested by ray picking in every pick mode
  kObjTwoSided = 0x10,     // meshes are drawn two-sided
  kObjMarkerBuilt = 0x20,  // light and camera display geometry was rebuilt
  kObjDrawBox = 0x40,      // drawn as its bounding-box mesh
  kObjGroup = 0x80,        // boxes and screen rectangles stand for the subtree
};
// Flag byte B.
enum : uint8_t {
  kObjLinked = 0x01,     // continues a linked chain begun before it
  kObjChainHead = 0x02,  // edits apply along its linked chain
};

// The surface word value meaning "take the parent's surface".
#define kEngInheritSurface ((Surface)(intptr_t)-1)

enum : int32_t {
  kObjViewSlots = 20,
  kObjHeadStoredSize = 252,  // the stored head of an object
};

// Per-type callbacks, installed by the type's set-up.
typedef int32_t (*EngRayHitProc)(const Ray* ray, HitRecord** hits, SceneObject* object);
typedef int32_t (*EngHitNormalProc)(SceneObject* object, HitRecord* hit, Vec3* normal);
// The vertex count and positions in object space; *owned is set to 1 when the
// caller must free the positions (DisposePtr).  `owned` may be null.
typedef int32_t (*EngVertexListProc)(SceneObject* object, Vec3** positions, int32_t* count,
                                     int32_t* owned);
// Works in place: u into x, v into y; does nothing with a non-zero `skip`.
typedef void (*EngProjectionProc)(Vec3* point, int32_t skip);
typedef void (*EngAfterEvaluationProc)(SceneObject* root, SceneObject* object, float time);

struct ObjectAttachment {
  OSType tag;  // what was attached first; not checked on reading
  void* data;
};

struct ObjectLimits {
  Vec3 minimum;
  Vec3 maximum;
  int32_t on;
};

struct SceneObject {
  // The stored head.
  int16_t type;
  SceneObject* back;        // previous sibling; the parent for a first child;
                            // the boolean object for an operand; null for the root
  SceneObject* next;        // next sibling
  SceneObject* firstChild;
  int16_t operandFlag;      // 1 inside an operand of a boolean object
  int16_t booleanOp;
  SceneObject* operand[2];  // boolean objects
  unsigned char name[32];   // at most 31 characters
  ObjectLimits rotationLimits;
  ObjectLimits positionLimits;
  ObjectLimits scaleLimits;
  uint8_t flagsA;
  uint8_t flagsB;
  int16_t clearedWord;      // cleared at creation
  int16_t copiedWord;       // cleared at creation, copied by duplication
  ObjectTransform transform;
  int16_t shown;            // 1 shown in the views
  Surface surface;          // kEngInheritSurface, a surface, or null
  int32_t number;           // from EngNumberObjects
  AnimKey keys;             // the first key of the track
  int32_t spare;            // copied by duplication
  ObjectAttachment* attachment;

  // Run-time fields, never stored.
  EngRayHitProc rayHit;
  EngHitNormalProc hitNormal;
  EngVertexListProc vertexList;
  EngProjectionProc projection;
  EngAfterEvaluationProc afterEvaluation;
  uint8_t runtimeWords[20];
  Mat4 world;    // object space to world space, with the object's size and offset
  Mat4 inverse;  // world to object space
  int16_t screenValid;
  Box3 localBox;
  Box3 extentBox;     // the local box widened by the linked chain
  Box3 worldBox;
  Box3 hierarchyBox;  // the world box with the descendants' boxes
  MacRect screenRect[kObjViewSlots];
  MacRect areaRect[kObjViewSlots];
  intptr_t rayScratch[8];  // the ray tracer's
  Mesh* objectMesh;
  Mesh* displayMesh;
  Mesh* boxMesh;
  Mesh* spareMesh1;
  Mesh* spareMesh2;  // cleared on duplication
  int16_t linkedKeys;  // keys holding link entries, kept by the link table
  RGBColor displayColour;
};

// The set-up routines of the primitive and outline types.
enum : int32_t {
  kSetupSphere = 0,
  kSetupSquare = 1,
  kSetupPlane = 2,
  kSetupCube = 3,
  kSetupCylinder = 4,
  kSetupCone = 5,
  kSetupExtrude = 7,
  kSetupLathe = 8,
  kSetupMesh = 15,
  kSetupText = 16,
};

// Calls up into the renderer, the views, the time line and the documents.
struct EngSceneHooks {
  // --- renderer: object types -------------------------------------------------
  // Runs the set-up routine on the object: callbacks and meshes.  Low word 1
  // on success.  Unset: 1, nothing installed.
  int32_t (*setUpType)(SceneObject* object, int32_t routine);
  // Builds the meshes that follow a set-up (extrusion, lathe and text meshes,
  // the mesh object's box).  Low word 1 on success.  Unset: 1, nothing built.
  int32_t (*buildTypeMesh)(SceneObject* object, int32_t routine);
  // The mesh callbacks of lights, cameras and skinned objects.  Unset: null.
  EngRayHitProc rayHitMeshFaces;
  EngRayHitProc rayHitMesh;
  EngHitNormalProc meshHitNormal;
  EngProjectionProc noProjection;
  // A copy of a mesh.  Unset: null (the copy fails).
  Mesh* (*copyMesh)(const Mesh* mesh);
  // Boxes of a subtree and of one object (local, world and extent boxes).
  // Unset: the boxes are left as they are.
  void (*updateTreeBounds)(SceneObject* object, int32_t wholeChain);
  void (*objectLocalBox)(SceneObject* object);

  // --- renderer: views --------------------------------------------------------
  // Unset: nothing is done; the duplicate is null.
  void (*disposeView)(View3D* view);
  View3D* (*duplicateView)(View3D* view);
  void (*setViewCamera)(View3D* view, SceneObject* camera);
  // Eye position and rotation angles.  Unset: zeros / nothing stored.
  void (*getViewPlacement)(View3D* view, Vec3* eye, Vec3* angles);
  void (*setViewPlacement)(View3D* view, const Vec3* eye, const Vec3* angles);
  // The lens value.  Unset: 0 / nothing stored.
  float (*viewLens)(View3D* view);
  void (*setViewLens)(View3D* view, float lens);
  // The view's name.  Unset: nothing stored.
  void (*setViewName)(View3D* view, ConstStr255Param name);
  // 1 when a view other than `except` bears the name.  Unset: 0.
  int32_t (*viewNameTaken)(ConstStr255Param name, View3D* except);
  // Recomputes the object's screen rectangles in the view.  Unset: nothing.
  void (*redrawObjectInView)(View3D* view, SceneObject* object);
  // Bookmarks: names the view from the bookmark of the key; checks the
  // view's bookmark name.  Unset: nothing.
  void (*nameViewFromBookmark)(View3D* view, int16_t key);
  void (*syncViewName)(View3D* view);

  // --- renderer: surfaces -------------------------------------------------------
  // Map callbacks: the constant-colour and black shaders.  Unset: null.
  void* shadeConstant;
  void* shadeBlack;
  // Picture-map defaults of a new picture surface's first channel.  Unset:
  // the parameters stay cleared.
  void (*initPictureMap)(Surface surface);
  // Unloads a picture surface's picture.  Unset: nothing.
  void (*unloadPictureMap)(Surface surface);
  // The representative colour of a surface for the views.  Unset: the
  // constant colour of a single-map colour surface, white otherwise.
  EngStatus (*surfaceBaseColor)(Surface surface, FloatColor* out);
  // Advances an animated picture map to the time; 1 when its picture
  // changed.  Unset: 0.
  int32_t (*advancePictureMap)(Surface surface, float time);
  // A changed picture surface may be the environment's backdrop: the
  // environment refreshes itself.  Unset: nothing.
  void (*pictureSurfaceChanged)(Surface surface);

  // --- time line, movie settings, undo ---------------------------------------
  // Notification to the listeners; their first non-zero answer.  Unset: 0.
  int32_t (*broadcast)(int32_t event, void* data);
  // The animation end time.  Unset: no end is kept (no key lies beyond it).
  float (*getEndTime)();
  void (*setEndTime)(float time);
  // 1 when the undo or redo record still refers to the item.  Unset: 0.
  int32_t (*undoRefersTo)(void* item);
  int32_t (*redoRefersTo)(void* item);
  // Growable pointer lists of the time line.  Unset: 0x30000 / null.
  int32_t (*ptrListSet)(void* list, void* pointer, int32_t index);
  void* (*ptrListGet)(void* list, int32_t index, int32_t* status);
  // The current document, registered by key-table visits.  Unset: null.
  void* (*currentDocument)();

  // --- editing -----------------------------------------------------------------
  // Builds an object's default geometry by its type (extrusions and text,
  // lathes, light and camera blocks).  Low word 1 on success.  Unset: 0 (the
  // caller treats the object as failed).
  int32_t (*rebuildMesh)(SceneObject* object);
};
extern EngSceneHooks gEngSceneHooks;

// Notifications sent by the scene model.
enum : int32_t {
  kNtfSelectObject = 4,
  kNtfSelectionChanged = 5,
  kNtfSelectScene = 6,
  kNtfSelectionCleared = 7,
  kNtfKeySet = 14,
  kNtfKeyChanged = 15,
  kNtfKeyDeleted = 16,
  kNtfTimeChanged = 18,  // sent by the playback and the render command
  kNtfSceneEvaluated = 20,
  kNtfEndTimeMoved = 29,
};
int32_t EngBroadcast(int32_t event, void* data);

// A count of the changes that can alter what a view shows.  Every
// broadcast but the time's own and a finished evaluation (20) counts
// one (the scene model announces its edits so), as do EngObjectChanged, a
// view's invalidation and the document's modified mark; an edit that none
// of these reaches notes itself.  A view's finished picture stays the
// picture of the scene while the count and the time are those it was drawn
// at.
uint32_t EngSceneChangeCount();
void EngNoteSceneChange();

// --- Attachment --------------------------------------------------------------
EngStatus EngSetAttachment(SceneObject* object, OSType tag, void* data);
void* EngGetAttachment(const SceneObject* object, OSType tag);
EngStatus EngFreeAttachment(SceneObject* object);

// --- Life cycle --------------------------------------------------------------
// 1 for the outline types 7, 8, 14 and 16.
int EngIsOutlineType(int16_t type);
void EngInitObjectDefaults(SceneObject* object);
SceneObject* EngNewObject(int16_t type);
int32_t EngReinitPrimitive(SceneObject* object);
int32_t EngReinitObject(SceneObject* object);
EngStatus EngReleaseTypeBlock(SceneObject* object);
// Deletes the object, the objects after it in its chain, and all their
// descendants and operands.  Unlink the object first (EngUnlinkObject).
void EngDeleteObjectChain(SceneObject* object);
EngStatus EngDeleteScene();
void EngCopyObjectFields(const SceneObject* source, SceneObject* target);
SceneObject* EngDuplicateObject(SceneObject* source);
int32_t EngDuplicateTypeBlock(SceneObject* source, SceneObject* target);
SceneObject* EngDuplicateChain(SceneObject* object);
SceneObject* EngDuplicateObjectTree(SceneObject* object);
// The surface that applies: climbs past inheriting objects (not past a
// light or camera); the current surface when the climb runs out.
Surface EngObjectSurface(SceneObject* object);
void EngObjectBaseColor(SceneObject* object, FloatColor* out);
// The representative colour of a surface (through the hook).
void EngSurfaceDisplayColour(Surface surface, FloatColor* out);

// --- Lights ----------------------------------------------------------------------
int32_t EngInitLightObject(SceneObject* object);
int32_t EngAttachLightBlock(SceneObject* object, LightBlock* light);
int32_t EngSetLightMesh(LightBlock* light);
int32_t EngNewLightSurface(LightBlock* light);
void EngLightFromObject(const SceneObject* object, LightBlock* light);

// --- Cameras ---------------------------------------------------------------------
int32_t EngInitCameraObject(SceneObject* object);
int32_t EngAttachCameraBlock(SceneObject* object, View3D* view);
EngStatus EngPlaceCameraObject(SceneObject* object, View3D* view);
void EngCameraFromObject(const SceneObject* object, View3D* view);
EngStatus EngRefreshCameraCallback(SceneObject* object, int32_t* control, void* user);

// --- Skinned objects -----------------------------------------------------------
struct Contour;
int32_t EngInitSkinObject(SceneObject* object);
int32_t EngNewObjectOutline(SceneObject* object, const Contour* list1, const Contour* list2,
                            const Contour* list3, const Contour* list4, const Contour* list5);
int32_t EngBuildSkinMesh(SceneObject* object);

// --- Shared --------------------------------------------------------------------
int32_t EngGetVerticesCallback(SceneObject* object, Vec3** positions, int32_t* count,
                               int32_t* owned);
void EngObjectMeshBox(Box3* out, const SceneObject* object);
