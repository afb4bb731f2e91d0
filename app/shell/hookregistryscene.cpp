// The registry's call tables of the engine, the renderer, the scene model and the compatibility layer
// (app/shell/hookregistry.h). One KINRA_HOOK_SLOT per member the program fills, one KINRA_HOOK_SEAM per member only
// tests fill (unset, it does what the program needs).
#include "app/shell/hookregistrydef.h"
#include "engine/mesh.h"
#include "engine/numeric.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "mac/appserv.h"
#include "mac/choosers.h"
#include "mac/cursors.h"
#include "mac/files.h"
#include "mac/linktable.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/winlayer.h"
#include "render/picmap.h"
#include "render/prim.h"
#include "render/rayhooks.h"
#include "render/surfhooks.h"
#include "render/view.h"
#include "scene/artwork.h"
#include "scene/bridge.h"
#include "scene/dochooks.h"
#include "scene/docmenu.h"
#include "scene/dxfhooks.h"
#include "scene/editcmd.h"
#include "scene/moviehooks.h"
#include "scene/objedithooks.h"
#include "scene/objmenu.h"
#include "scene/picsurf.h"
#include "scene/renderhooks.h"
#include "scene/rendersetup.h"
#include "scene/surfsection.h"
#include "scene/thumbs.h"

namespace {

// engine/mesh.h
constexpr HookSlot kEngMeshHooks[] = {
    KINRA_HOOK_SLOT(EngMeshHooks, disposeSearchTree, "render/raycast.cpp"),
};
// engine/numeric.h
constexpr HookSlot kEngLineHooks[] = {
    KINRA_HOOK_SLOT(EngLineHooks, drawLine, "engine/numeric.cpp"),
    KINRA_HOOK_SLOT(EngLineHooks, floatToGrid, "engine/numeric.cpp"),
    KINRA_HOOK_SLOT(EngLineHooks, gridToFloat, "engine/numeric.cpp"),
};
// engine/object.h
constexpr HookSlot kEngSceneHooks[] = {
    KINRA_HOOK_SLOT(EngSceneHooks, setUpType, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, buildTypeMesh, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, rayHitMeshFaces, "render/raycast.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, rayHitMesh, "render/raycast.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, meshHitNormal, "render/raycast.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, noProjection, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, copyMesh, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, updateTreeBounds, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, objectLocalBox, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, disposeView, "app/edit/viewhooks.cpp, render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, duplicateView, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, setViewCamera, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, getViewPlacement, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, setViewPlacement, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, viewLens, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, setViewLens, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, setViewName, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, viewNameTaken, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, redrawObjectInView, "render/view.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, nameViewFromBookmark, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, syncViewName, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, shadeConstant, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, shadeBlack, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, initPictureMap, "render/picmaphooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, unloadPictureMap, "render/picmaphooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, surfaceBaseColor, "render/prim.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, advancePictureMap, "render/picmaphooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, pictureSurfaceChanged, "render/picmaphooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, broadcast, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, getEndTime, "scene/playsync.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, setEndTime, "scene/playsync.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, undoRefersTo, "scene/dochooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, redoRefersTo, "scene/dochooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, ptrListSet, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, ptrListGet, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, currentDocument, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(EngSceneHooks, rebuildMesh, "app/edit/edithooks.cpp"),
};
// engine/outline.h
constexpr HookSlot kEngOutlineHooks[] = {
    KINRA_HOOK_SLOT(EngOutlineHooks, releaseSourceItem, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(EngOutlineHooks, storeSourceItem, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(EngOutlineHooks, readSourceItem, "app/shell/connectshopwin.cpp"),
};
// mac/appserv.h
constexpr HookSlot kTbAppServHooks[] = {
    KINRA_HOOK_SLOT(TbAppServHooks, openMapPicture, "app/shell/connectpictures.cpp"),
    KINRA_HOOK_SLOT(TbAppServHooks, mapPath, "app/shell/connectpictures.cpp"),
    KINRA_HOOK_SLOT(TbAppServHooks, sourcePath, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(TbAppServHooks, makeDefaultSurfaces, "scene/dochooks.cpp"),
};
// mac/choosers.h
constexpr HookSlot kTbChooserHooks[] = {
    KINRA_HOOK_SLOT(TbChooserHooks, openFile, "app/shell/dialoghooks.cpp"),
    KINRA_HOOK_SLOT(TbChooserHooks, saveFile, "app/shell/dialoghooks.cpp"),
};
// mac/cursors.h
constexpr HookSlot kTbCursorHooks[] = {
    KINRA_HOOK_SLOT(TbCursorHooks, setStandardCursor, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(TbCursorHooks, setResourceCursor, "app/shell/connect.cpp"),
};
// mac/files.h
constexpr HookSlot kTbFileHooks[] = {
    KINRA_HOOK_SLOT(TbFileHooks, writeBlock, "mac/files.cpp"),
};
// mac/linktable.h
constexpr HookSlot kTbLinkHooks[] = {
    KINRA_HOOK_SLOT(TbLinkHooks, shopLinkTable, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(TbLinkHooks, documentLinkTable, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(TbLinkHooks, copyLinkData, "app/shell/connectshop.cpp"),
};
// mac/resources.h
constexpr HookSlot kTbResourceHooks[] = {
    KINRA_HOOK_SLOT(TbResourceHooks, cfgGetDir, "app/shell/startup.cpp"),
};
// mac/shellhooks.h
constexpr HookSlot kTbShellHooks[] = {
    KINRA_HOOK_SLOT(TbShellHooks, sceneFrameWindow, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, shopFrameWindow, "app/shell/connectframe.cpp, app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, setCommandDisabled, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, setCommandText, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, statusBarRect, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, statusTextWidth, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, getStatusText, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, setStatusText, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, placeProgressBar, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, showProgressBar, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(TbShellHooks, progressMessage, "app/shell/connectframe.cpp"),
};
// mac/winlayer.h
constexpr HookSlot kTbWinLayerHooks[] = {
    KINRA_HOOK_SLOT(TbWinLayerHooks, activateView, "app/shell/connectwinlayer.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, enableTimeLine, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, redrawShopWindow, "app/shell/connectwinlayer.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, showTimeLine, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, activateViewList, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, timeLineIdle, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, redrawOneView, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, blinkMarks, "app/edit/vwmarks.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, toolReleaseMode, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, toolboxPlacement, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(TbWinLayerHooks, attachToolPalette, "app/shell/connectwinlayer.cpp"),
};
// render/picmap.h
constexpr HookSlot kRndPictureHooks[] = {
    KINRA_HOOK_SLOT(RndPictureHooks, openPictureRelocating, "app/shell/connectpictures.cpp"),
    KINRA_HOOK_SLOT(RndPictureHooks, setPictureSourceMode, "app/shell/connectpictures.cpp"),
};
// render/prim.h
constexpr HookSlot kRndTypeHooks[] = {
    KINRA_HOOK_SLOT(RndTypeHooks, pickRays, "render/raycast.cpp"),
};
// render/rayhooks.h
constexpr HookSlot kRndRayHooks[] = {
    KINRA_HOOK_SLOT(RndRayHooks, setDragOrigin, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, computeDragStep, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, setPickRays, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, getPickRays, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, setDragMode, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, getPickPoint, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, setConstraint, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, recordAllHits, "app/edit/iastate.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, recordRayHit, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, progressBegin, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, renderProgress, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, viewPane1, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, setBusyCursor, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, setArrowCursor, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RndRayHooks, messageWaiting, "app/shell/connect.cpp"),
};
// render/surfhooks.h
constexpr HookSlot kRndSurfaceHooks[] = {
    KINRA_HOOK_SLOT(RndSurfaceHooks, samplePicture, "render/picmaphooks.cpp"),
    KINRA_HOOK_SLOT(RndSurfaceHooks, wrapUV, "render/picmaphooks.cpp"),
};
// render/view.h
constexpr HookSlot kRndViewHooks[] = {
    KINRA_HOOK_SLOT(RndViewHooks, attachWindow, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RndViewHooks, viewFont, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RndViewHooks, preferenceBits, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RndViewHooks, forgetView, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RndViewHooks, outputSize, "app/shell/connect.cpp"),
};
// scene/artwork.h
constexpr HookSlot kArtShopHooks[] = {
    KINRA_HOOK_SLOT(ArtShopHooks, shopMode, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ArtShopHooks, takePendingPath, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ArtShopHooks, storeContours, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ArtShopHooks, rebuildPreview, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ArtShopHooks, invalidate, "app/shell/connectshop.cpp"),
};
// scene/bridge.h
constexpr HookSlot kBrgLibraryHooks[] = {
    KINRA_HOOK_SLOT(BrgLibraryHooks, currentBackdropPicture, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(BrgLibraryHooks, currentSkyPicture, "app/shell/connectlibraries.cpp"),
};
// scene/bridge.h
constexpr HookSlot kBrgFilterHooks[] = {
    KINRA_HOOK_SLOT(BrgFilterHooks, startup, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, shutdown, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, request, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, fileDialog, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, dialogList, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, import, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, endImport, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, exportOptions, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, doExport, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, endExport, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, formatDescription, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(BrgFilterHooks, formatOfExtension, "app/shell/connectfilters.cpp"),
};
// scene/dochooks.h
constexpr HookSlot kDocHooks[] = {
    KINRA_HOOK_SLOT(DocHooks, rebuildWindowMenu, "scene/docmenu.cpp"),
    KINRA_HOOK_SLOT(DocHooks, rebuildObjectMenus, "app/shell/connect.cpp, scene/docmenu.cpp"),
    KINRA_HOOK_SLOT(DocHooks, setMenusDirty, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(DocHooks, ensureFloatingLayer, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(DocHooks, ensureTimeLine, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(DocHooks, layerChange, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(DocHooks, openViewInPane, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, makeDefaultViews, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(DocHooks, completeStandardViews, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(DocHooks, refreshBookmarkViews, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, saveTimeLineState, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(DocHooks, findFirstCamera, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(DocHooks, currentView, "app/edit/viewhooks.cpp, app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, newStandardBookmarks, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, getBookmarks, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, setBookmarks, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, disposeBookmarks, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, insertObjectWithUndo, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, unlinkObjectNoUndo, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, objectInUse, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, lightsChanged, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, getFile, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, putFile, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, playCommand, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, closeRenderOutput, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, syncPlaybackSpeed, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(DocHooks, refreshShop, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(DocHooks, resetLibraryItem, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(DocHooks, markFrameDocModified, "app/shell/scenedoc.cpp"),
    KINRA_HOOK_SLOT(DocHooks, showStopMessage, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, reportError, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocHooks, toolWindowState, "app/shell/connectframe.cpp, app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(DocHooks, showRollup, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(DocHooks, showFloatingPalette, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(DocHooks, showTimeLine, "app/shell/connecttimeline.cpp"),
};
// scene/docmenu.h
constexpr HookSlot kDocMenuHooks[] = {
    KINRA_HOOK_SLOT(DocMenuHooks, quitApplication, "app/shell/connectframe.cpp, app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(DocMenuHooks, shellItem, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DocMenuHooks, saveCurrent, "app/shell/scenedoc.cpp"),
};
// scene/dxfhooks.h
constexpr HookSlot kDxfHooks[] = {
    KINRA_HOOK_SLOT(DxfHooks, optionsDialog, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(DxfHooks, chooseFile, "app/shell/connect.cpp"),
    KINRA_HOOK_SEAM(DxfHooks, undoReset, "unset: UndoReset"),
    KINRA_HOOK_SEAM(DxfHooks, markModified, "unset: DocMarkModified"),
    KINRA_HOOK_SLOT(DxfHooks, messageBox, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DxfHooks, debugCommand, "app/shell/dialogconnect.cpp"),
    KINRA_HOOK_SEAM(DxfHooks, clearSurfaceLibraryChanged, "unset: SrfLibClearChanged"),
    KINRA_HOOK_SLOT(DxfHooks, rebuildObjectMenus, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(DxfHooks, targetView, "app/shell/connect.cpp"),
};
// scene/editcmd.h
constexpr HookSlot kEditCmdHooks[] = {
    KINRA_HOOK_SLOT(EditCmdHooks, cut, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, copy, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, paste, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, deleteSelected, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, timeLineActive, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, timeLineClear, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, timeLineKeysSelected, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, runPreferences, "app/shell/dialogconnect.cpp"),
    KINRA_HOOK_SLOT(EditCmdHooks, refreshViews, "app/shell/connect.cpp"),
};
// scene/moviehooks.h
constexpr HookSlot kMovieHooks[] = {
    KINRA_HOOK_SLOT(MovieHooks, movieContentChoice, "app/shell/connectrendersettings.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, exportDepth, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, exportFrame, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, exportNextFrame, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, endExport, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, exportFilterList, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, formatTakesDepth, "app/shell/connectfilters.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, runMovieFileDialog, "app/shell/dialogconnect.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, showMessage, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, setDocumentMovieName, "app/shell/scenedoc.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, clearMenusDirty, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, setMenusDirty, "app/shell/startup.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, createPreview, "app/shell/dialogconnect.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, attachPreview, "app/shell/dialogconnect.cpp"),
    KINRA_HOOK_SLOT(MovieHooks, destroyPreview, "app/shell/dialogconnect.cpp"),
};
// scene/objedithooks.h
constexpr HookSlot kObjEditHooks[] = {
    KINRA_HOOK_SLOT(ObjEditHooks, textDlgRun, "app/dialogs/objprops.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, lightDlgRun, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, textObjectDlgRun, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, runPropertiesDialog, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, insertObject, "app/edit/edithooks.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, unlinkObject, "app/edit/undorecview.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, saveKeyLists, "app/edit/undorecview.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, restoreKeyLists, "app/edit/undorecview.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, freeKeyLists, "app/edit/undorecview.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, openShop, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, syncSharedOutlines, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ObjEditHooks, bindShop, "app/shell/connectshopwin.cpp"),
};
// scene/objmenu.h
constexpr HookSlot kObjMenuHooks[] = {
    KINRA_HOOK_SLOT(ObjMenuHooks, propertiesDialog, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ObjMenuHooks, objectDialog, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ObjMenuHooks, swatchDialog, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ObjMenuHooks, toggleManipulation, "app/edit/vwmarks.cpp"),
};
// scene/picsurf.h
constexpr HookSlot kLibPictureHooks[] = {
    KINRA_HOOK_SLOT(LibPictureHooks, selectedPicture, "app/shell/connectpictures.cpp"),
};
// scene/picsurf.h
constexpr HookSlot kPicSurfHooks[] = {
    KINRA_HOOK_SLOT(PicSurfHooks, loadMovie, "app/shell/connectpictures.cpp"),
    KINRA_HOOK_SLOT(PicSurfHooks, pictureInfo, "app/shell/connectpictures.cpp"),
};
// scene/renderhooks.h
constexpr HookSlot kRenderHooks[] = {
    KINRA_HOOK_SLOT(RenderHooks, redrawView, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, redrawPlayback, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, showWorkerFrame, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, readyOffscreen, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, redrawAllViews, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, redrawFirstView, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, openProgress, "app/shell/connectrendersettings.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, showProgress, "app/shell/connectrendersettings.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, closeProgress, "app/shell/connectrendersettings.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, confirmStopRender, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, fetchRenderSettings, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, sizeView, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, mainView, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, placePreview, "app/shell/dialogconnect.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, restoreMainView, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, idleTick, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, hasMainFrame, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, isViewPaneOrSplitter, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, isToolWindow, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, openKeySheet, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, markModified, "app/shell/scenedoc.cpp"),
    KINRA_HOOK_SLOT(RenderHooks, addListener, "app/edit/edithooks.cpp"),
};
// scene/rendersetup.h
constexpr HookSlot kRenderSetupHooks[] = {
    KINRA_HOOK_SLOT(RenderSetupHooks, currentView, "app/shell/connect.cpp"),
};
// scene/surfsection.h
constexpr HookSlot kSrfSectionHooks[] = {
    KINRA_HOOK_SEAM(SrfSectionHooks, defaultList, "unset: SrfBuildDefaultLibrary"),
};
// scene/thumbs.h
constexpr HookSlot kPvwHooks[] = {
    KINRA_HOOK_SLOT(PvwHooks, messageWaiting, "app/shell/connect.cpp"),
};

}  // namespace

// Returns a view of one row per hook struct, 33 in all, in the same order as the slot arrays
// above. Those arrays sit in an unnamed namespace, so other source files can't name them, and this
// function is the one way out of the file. A new struct therefore needs both its array and a row
// here. Member names repeat across structs (messageWaiting is in RndRayHooks and PvwHooks,
// rebuildObjectMenus in DocHooks and DxfHooks), so a member is identified only together with its
// table.
std::span<const HookTable> AppHookTablesOfScene() {
  // Static because the returned span merely points at this array; a plain local would leave the
  // caller with a dangling view. A row names the struct type and not its slot array, and every
  // array keeps to the name k plus that type, as kDxfHooks for DxfHooks. The quoted name is the
  // variable where the row takes a global's address, and the type where it goes through a getter.
  // The name is what tells tables apart: scene/bridge.h and scene/picsurf.h each have two rows.
  // EngGetLineHooks() already yields a pointer, so its row has no address operator, unlike the
  // getters that return references.
  static const HookTable tables[] = {
      KINRA_HOOK_TABLE(EngMeshHooks, "gEngMeshHooks", "engine/mesh.h", []() -> const void* { return &gEngMeshHooks; }),
      KINRA_HOOK_TABLE(EngLineHooks, "EngLineHooks", "engine/numeric.h",
                       []() -> const void* { return EngGetLineHooks(); }),
      KINRA_HOOK_TABLE(EngSceneHooks, "gEngSceneHooks", "engine/object.h",
                       []() -> const void* { return &gEngSceneHooks; }),
      KINRA_HOOK_TABLE(EngOutlineHooks, "gEngOutlineHooks", "engine/outline.h",
                       []() -> const void* { return &gEngOutlineHooks; }),
      KINRA_HOOK_TABLE(TbAppServHooks, "TbAppServHooks", "mac/appserv.h",
                       []() -> const void* { return &TbGetAppServHooks(); }),
      KINRA_HOOK_TABLE(TbChooserHooks, "TbChooserHooks", "mac/choosers.h",
                       []() -> const void* { return &TbGetChooserHooks(); }),
      KINRA_HOOK_TABLE(TbCursorHooks, "g_tbCursorHooks", "mac/cursors.h",
                       []() -> const void* { return &g_tbCursorHooks; }),
      KINRA_HOOK_TABLE(TbFileHooks, "g_tbFileHooks", "mac/files.h", []() -> const void* { return &g_tbFileHooks; }),
      KINRA_HOOK_TABLE(TbLinkHooks, "TbLinkHooks", "mac/linktable.h",
                       []() -> const void* { return &TbGetLinkHooks(); }),
      KINRA_HOOK_TABLE(TbResourceHooks, "TbResourceHooks", "mac/resources.h",
                       []() -> const void* { return &TbGetResourceHooks(); }),
      KINRA_HOOK_TABLE(TbShellHooks, "TbShellHooks", "mac/shellhooks.h",
                       []() -> const void* { return &TbGetShellHooks(); }),
      KINRA_HOOK_TABLE(TbWinLayerHooks, "TbWinLayerHooks", "mac/winlayer.h",
                       []() -> const void* { return &TbGetWinLayerHooks(); }),
      KINRA_HOOK_TABLE(RndPictureHooks, "gRndPictureHooks", "render/picmap.h",
                       []() -> const void* { return &gRndPictureHooks; }),
      KINRA_HOOK_TABLE(RndTypeHooks, "gRndTypeHooks", "render/prim.h", []() -> const void* { return &gRndTypeHooks; }),
      KINRA_HOOK_TABLE(RndRayHooks, "gRndRayHooks", "render/rayhooks.h", []() -> const void* { return &gRndRayHooks; }),
      KINRA_HOOK_TABLE(RndSurfaceHooks, "gRndSurfaceHooks", "render/surfhooks.h",
                       []() -> const void* { return &gRndSurfaceHooks; }),
      KINRA_HOOK_TABLE(RndViewHooks, "gRndViewHooks", "render/view.h", []() -> const void* { return &gRndViewHooks; }),
      KINRA_HOOK_TABLE(ArtShopHooks, "gArtShopHooks", "scene/artwork.h",
                       []() -> const void* { return &gArtShopHooks; }),
      KINRA_HOOK_TABLE(BrgLibraryHooks, "gBrgLibraryHooks", "scene/bridge.h",
                       []() -> const void* { return &gBrgLibraryHooks; }),
      KINRA_HOOK_TABLE(BrgFilterHooks, "gBrgFilterHooks", "scene/bridge.h",
                       []() -> const void* { return &gBrgFilterHooks; }),
      KINRA_HOOK_TABLE(DocHooks, "gDocHooks", "scene/dochooks.h", []() -> const void* { return &gDocHooks; }),
      KINRA_HOOK_TABLE(DocMenuHooks, "gDocMenuHooks", "scene/docmenu.h",
                       []() -> const void* { return &gDocMenuHooks; }),
      KINRA_HOOK_TABLE(DxfHooks, "gDxfHooks", "scene/dxfhooks.h", []() -> const void* { return &gDxfHooks; }),
      KINRA_HOOK_TABLE(EditCmdHooks, "gEditCmdHooks", "scene/editcmd.h",
                       []() -> const void* { return &gEditCmdHooks; }),
      KINRA_HOOK_TABLE(MovieHooks, "gMovieHooks", "scene/moviehooks.h", []() -> const void* { return &gMovieHooks; }),
      KINRA_HOOK_TABLE(ObjEditHooks, "gObjEditHooks", "scene/objedithooks.h",
                       []() -> const void* { return &gObjEditHooks; }),
      KINRA_HOOK_TABLE(ObjMenuHooks, "gObjMenuHooks", "scene/objmenu.h",
                       []() -> const void* { return &gObjMenuHooks; }),
      KINRA_HOOK_TABLE(LibPictureHooks, "gLibPictureHooks", "scene/picsurf.h",
                       []() -> const void* { return &gLibPictureHooks; }),
      KINRA_HOOK_TABLE(PicSurfHooks, "gPicSurfHooks", "scene/picsurf.h",
                       []() -> const void* { return &gPicSurfHooks; }),
      KINRA_HOOK_TABLE(RenderHooks, "gRenderHooks", "scene/renderhooks.h",
                       []() -> const void* { return &gRenderHooks; }),
      KINRA_HOOK_TABLE(RenderSetupHooks, "gRenderSetupHooks", "scene/rendersetup.h",
                       []() -> const void* { return &gRenderSetupHooks; }),
      KINRA_HOOK_TABLE(SrfSectionHooks, "gSrfSectionHooks", "scene/surfsection.h",
                       []() -> const void* { return &gSrfSectionHooks; }),
      KINRA_HOOK_TABLE(PvwHooks, "gPvwHooks", "scene/thumbs.h", []() -> const void* { return &gPvwHooks; }),
  };
  // The array converts to a span that takes its length from the array type, so adding or removing
  // a row needs no count updated; as it stands the span has 33 elements. The elements are const
  // and live until the program ends, so a caller may keep the span but can't alter rows through
  // it. Each row's lambda gives the struct's address only when it is called, and as const void*,
  // so whoever reads members through it must rely on that same row for the type.
  return tables;
}
