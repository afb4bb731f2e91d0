// The registry's call tables of the application shell (app/shell/hookregistry.h).
// One KINRA_HOOK_SLOT per member the program fills, one KINRA_HOOK_SEAM per
// member only tests fill (unset, it does what the program needs).
#include "app/shell/cmdhooks.h"
#include "app/shell/engstart.h"
#include "app/shell/floatpal.h"
#include "app/shell/hookregistrydef.h"
#include "app/shell/moviedlg.h"
#include "app/shell/prefsdlg.h"
#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "app/shell/shophooks.h"
#include "app/shell/srvritem.h"
#include "app/shell/vexaapp.h"

namespace {

// app/shell/cmdhooks.h
constexpr HookSlot kShellCmdHooks[] = {
    KINRA_HOOK_SLOT(ShellCmdHooks, mouseDown, "app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, doViewCommand, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, cameraControl, "app/shell/connectcamera.cpp, app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, updateSelectionMarks, "app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, hideSelectionMarks, "app/shell/cmdhooks.cpp, app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, timeLineWindow, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, timeLineDialog, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, timeLineOpen, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, timeLineShow, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, transformRollupOpen, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, transformDialogDelete, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, viewsDialogIsOpen, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, viewsDialogOpen, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, viewsDialogDelete, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, makeLibraryDialog, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, makeTabDialog133, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, makeMovieSettingsDialog, "app/shell/connectrendersettings.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, makePropTabDialog, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, lightDialogRun, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, surfaceEditorOpen, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, toolbarCustomize, "app/shell/cmdhooks.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, shopActive, "app/shell/cmdhooks.cpp, app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShellCmdHooks, startProgram, "app/shell/connectprograms.cpp"),
};
// app/shell/engstart.h
constexpr HookSlot kAppEngineHooks[] = {
    KINRA_HOOK_SLOT(AppEngineHooks, installDialogCallbacks, "app/shell/connectobjprops.cpp"),
    KINRA_HOOK_SLOT(AppEngineHooks, shopInit, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(AppEngineHooks, shopShutdown, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(AppEngineHooks, openDebugWindow, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(AppEngineHooks, registerViewListeners, "app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(AppEngineHooks, shutDownTimeLine, "app/shell/connecttimeline.cpp"),
};
// app/shell/floatpal.h
constexpr HookSlot kTbFloaterHooks[] = {
    KINRA_HOOK_SLOT(TbFloaterHooks, createGroupRollup, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TbFloaterHooks, destroyGroupRollup, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TbFloaterHooks, rollupManagerExists, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TbFloaterHooks, showThroughManager, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TbFloaterHooks, detachFromGroup, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TbFloaterHooks, controls, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TbFloaterHooks, addLibraryFiles, "app/shell/connectsmalldlgs.cpp"),
};
// app/shell/moviedlg.h
constexpr HookSlot kMovieFileOptionsHooks[] = {
    KINRA_HOOK_SLOT(MovieFileOptionsHooks, runOptions, "app/shell/connectrendersettings.cpp"),
};
// app/shell/prefsdlg.h
constexpr HookSlot kPrefsDialogHooks[] = {
    KINRA_HOOK_SLOT(PrefsDialogHooks, runPropTabDialog, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(PrefsDialogHooks, shopOnPrefsChanged, "app/shell/connectshop.cpp"),
};
// app/shell/scenedoc.h
constexpr HookSlot kSceneDocHooks[] = {
    KINRA_HOOK_SLOT(SceneDocHooks, message, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, saveOptions, "app/shell/connectrendersettings.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, promptFileName, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, renderOptionWord, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, setRenderOptionWord, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, filterExtension, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, invalidateMainFrame, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, toolPalettePort, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, beginWaitCursor, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, endWaitCursor, "app/shell/vexaapp.cpp"),
    KINRA_HOOK_SLOT(SceneDocHooks, addRecentFile, "app/shell/vexaapp.cpp"),
};
// app/shell/sceneframe.h
constexpr HookSlot kSceneFrameHooks[] = {
    KINRA_HOOK_SLOT(SceneFrameHooks, hideSelectionMarks, "app/shell/cmdhooks.cpp"),
    KINRA_HOOK_SLOT(SceneFrameHooks, destroyToolDialogs, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(SceneFrameHooks, realizePalette, "app/shell/connectcolourui.cpp"),
};
// app/shell/sceneview.h
constexpr HookSlot kSceneViewHooks[] = {
    KINRA_HOOK_SLOT(SceneViewHooks, shopActive, "app/shell/cmdhooks.cpp"),
    KINRA_HOOK_SLOT(SceneViewHooks, hideSelectionMarks, "app/shell/cmdhooks.cpp"),
};
// app/shell/shophooks.h
constexpr HookSlot kShopEditorHooks[] = {
    KINRA_HOOK_SLOT(ShopEditorHooks, undoStack, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, selectTool, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, updateShapeState, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, beginBusy, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, endBusy, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, selectedItem, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, selectionLive, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, markForUpdate, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, rulersShown, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, viewOffscreen, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, rightButton, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, enableToolButton, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, runPropertyDialog, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(ShopEditorHooks, bindViewPort, "app/shell/connectshopwin.cpp"),
};
// app/shell/srvritem.h
constexpr HookSlot kSrvrItemHooks[] = {
    KINRA_HOOK_SEAM(SrvrItemHooks, picture, "unset: the main frame's position-1 view's picture"),
    KINRA_HOOK_SEAM(SrvrItemHooks, renderMovie, "unset: the main frame's render-the-movie command"),
    KINRA_HOOK_SEAM(SrvrItemHooks, askNoMovie, "unset: OkCancelAlert"),
    KINRA_HOOK_SEAM(SrvrItemHooks, play, "unset: the program's own player"),
    KINRA_HOOK_SLOT(SrvrItemHooks, beginWaitCursor, "app/shell/player.cpp"),
    KINRA_HOOK_SLOT(SrvrItemHooks, endWaitCursor, "app/shell/player.cpp"),
};
// app/shell/vexaapp.h
constexpr HookSlot kAppStartHooks[] = {
    KINRA_HOOK_SLOT(AppStartHooks, rasterDisplay, "app/shell/connectdisplay.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, rasterFreeDisplay, "app/shell/connectdisplay.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, clrUiOpenContext, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, palCloseContext, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, makeRollupManager, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, makeShopTemplate, "app/shell/connectshopwin.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, shopActive, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, timeLineExists, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, timeLineOpen, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, toolRollupExists, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, createToolRollup, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(AppStartHooks, registerClassFactories, ""),
    KINRA_HOOK_SEAM(AppStartHooks, step, "tests record the order of the start-up steps"),
};

}  // namespace

// The shell's counterpart of AppHookTablesOfScene, with the same return type and the same pairing
// of arrays and rows, here for 11 structs. Slots and seams can share one struct: SrvrItemHooks has
// four seams and two slots, and AppStartHooks has a single seam, step. An unset member therefore
// has to be judged by its own entry and not by its table. Some slots list two source files in one
// string, separated by a comma, as cameraControl does, so that text can't be taken as a single
// path.
std::span<const HookTable> AppHookTablesOfShell() {
  // Kept static so that the span stays valid after the return. The lambdas capture nothing and
  // share one signature; the written-out return type is what makes them alike, since otherwise
  // each would return a pointer to its own struct type. Building the rows calls no getter:
  // AppGetEngineHooks, TbGetFloaterHooks and AppGetStartHooks run only when their row's lambda is
  // called. The quoted name follows the real variable even where it differs from the type, so
  // ShopEditorHooks is listed as gShopHooks; renaming a global means changing both its string and
  // its lambda.
  static const HookTable tables[] = {
      KINRA_HOOK_TABLE(ShellCmdHooks, "gShellCmdHooks", "app/shell/cmdhooks.h",
                       []() -> const void* { return &gShellCmdHooks; }),
      KINRA_HOOK_TABLE(AppEngineHooks, "AppEngineHooks", "app/shell/engstart.h",
                       []() -> const void* { return &AppGetEngineHooks(); }),
      KINRA_HOOK_TABLE(TbFloaterHooks, "TbFloaterHooks", "app/shell/floatpal.h",
                       []() -> const void* { return &TbGetFloaterHooks(); }),
      KINRA_HOOK_TABLE(MovieFileOptionsHooks, "gMovieFileOptionsHooks", "app/shell/moviedlg.h",
                       []() -> const void* { return &gMovieFileOptionsHooks; }),
      KINRA_HOOK_TABLE(PrefsDialogHooks, "gPrefsDialogHooks", "app/shell/prefsdlg.h",
                       []() -> const void* { return &gPrefsDialogHooks; }),
      KINRA_HOOK_TABLE(SceneDocHooks, "gSceneDocHooks", "app/shell/scenedoc.h",
                       []() -> const void* { return &gSceneDocHooks; }),
      KINRA_HOOK_TABLE(SceneFrameHooks, "gSceneFrameHooks", "app/shell/sceneframe.h",
                       []() -> const void* { return &gSceneFrameHooks; }),
      KINRA_HOOK_TABLE(SceneViewHooks, "gSceneViewHooks", "app/shell/sceneview.h",
                       []() -> const void* { return &gSceneViewHooks; }),
      KINRA_HOOK_TABLE(ShopEditorHooks, "gShopHooks", "app/shell/shophooks.h",
                       []() -> const void* { return &gShopHooks; }),
      KINRA_HOOK_TABLE(SrvrItemHooks, "gSrvrItemHooks", "app/shell/srvritem.h",
                       []() -> const void* { return &gSrvrItemHooks; }),
      KINRA_HOOK_TABLE(AppStartHooks, "AppStartHooks", "app/shell/vexaapp.h",
                       []() -> const void* { return &AppGetStartHooks(); }),
  };
  // Copies no rows: each call returns a pointer and a length over the same 11 elements, so
  // repeated calls are cheap and give the same addresses. Hooks set after this call are still seen
  // by a reader, because a row leads to the live struct and holds no snapshot of its members. The
  // three structs with a hideSelectionMarks member (ShellCmdHooks, SceneFrameHooks and
  // SceneViewHooks) stay separate rows with separate addresses, so setting one leaves the other
  // two as they were.
  return tables;
}
