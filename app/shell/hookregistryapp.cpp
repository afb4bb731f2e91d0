// The registry's call tables of the dialogs and the interaction layer (app/shell/hookregistry.h).
// One KINRA_HOOK_SLOT per member the program fills, one KINRA_HOOK_SEAM per
// member only tests fill (unset, it does what the program needs).
#include "app/dialogs/envdlg.h"
#include "app/dialogs/envpage.h"
#include "app/dialogs/libadd.h"
#include "app/dialogs/lightpage.h"
#include "app/dialogs/prefspage.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/shopoptspage.h"
#include "app/dialogs/srfeditor.h"
#include "app/dialogs/srflib.h"
#include "app/dialogs/srflibhooks.h"
#include "app/dialogs/surfrollup.h"
#include "app/dialogs/textpage.h"
#include "app/edit/bookmarks.h"
#include "app/edit/tlkeys.h"
#include "app/edit/tlwin.h"
#include "app/edit/viewhooks.h"
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwmouse.h"
#include "app/edit/vwtransform.h"
#include "app/shell/hookregistrydef.h"

namespace {

// app/dialogs/envdlg.h
constexpr HookSlot kEnvHostHooks[] = {
    KINRA_HOOK_SLOT(EnvHostHooks, invalidateAllViews, "app/shell/connectlibraries.cpp"),
    KINRA_HOOK_SLOT(EnvHostHooks, refreshOneView, "app/shell/connectlibraries.cpp"),
};
// app/dialogs/envpage.h
constexpr HookSlot kEnvPageHooks[] = {
    KINRA_HOOK_SLOT(EnvPageHooks, createPicker, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(EnvPageHooks, pickerNotify, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(EnvPageHooks, freePicker, "app/shell/connectcolourui.cpp"),
};
// app/dialogs/libadd.h
constexpr HookSlot kLibAddHooks[] = {
    KINRA_HOOK_SLOT(LibAddHooks, renderMovie, "app/shell/connectsaving.cpp, app/shell/srvritem.cpp"),
    KINRA_HOOK_SLOT(LibAddHooks, getMovieOutputChoice, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(LibAddHooks, setMovieOutputChoice, "app/shell/connectsaving.cpp"),
};
// app/dialogs/lightpage.h
constexpr HookSlot kLightPageHooks[] = {
    KINRA_HOOK_SLOT(LightPageHooks, createPicker, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(LightPageHooks, pick, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(LightPageHooks, freePicker, "app/shell/connectcolourui.cpp"),
};
// app/dialogs/prefspage.h
constexpr HookSlot kPrefsPageHooks[] = {
    KINRA_HOOK_SLOT(PrefsPageHooks, onDialogControl, "app/shell/connectlibraries.cpp"),
};
// app/dialogs/renderprogress.h
constexpr HookSlot kProgressTextHooks[] = {
    KINRA_HOOK_SLOT(ProgressTextHooks, formatTime, "app/shell/connectsaving.cpp"),
};
// app/dialogs/shopoptspage.h
constexpr HookSlot kShopOptionsHooks[] = {
    KINRA_HOOK_SLOT(ShopOptionsHooks, settings, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, polygonSides, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, gridMode, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, snapMode, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, setZoom, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, doTool, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, doCommand, "app/shell/connectshop.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, viewSwitch, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, setViewSwitch, "app/shell/connectsaving.cpp"),
    KINRA_HOOK_SLOT(ShopOptionsHooks, currentChoice, "app/shell/connectshop.cpp"),
};
// app/dialogs/srfeditor.h
constexpr HookSlot kSrfEditorHooks[] = {
    KINRA_HOOK_SEAM(SrfEditorHooks, setBackdrop, "unset: EnvSetBackdrop"),
    KINRA_HOOK_SEAM(SrfEditorHooks, broadcast, "unset: the notification hub"),
    KINRA_HOOK_SEAM(SrfEditorHooks, invalidateAllViews, "unset: EngInvalidateAllViews"),
    KINRA_HOOK_SEAM(SrfEditorHooks, markModified, "unset: DocMarkModified"),
    KINRA_HOOK_SEAM(SrfEditorHooks, clearLibraryChanged, "unset: SrfLibClearChanged"),
    KINRA_HOOK_SEAM(SrfEditorHooks, runDialog, "unset: the surfaces dialog"),
};
// app/dialogs/srflib.h
constexpr HookSlot kSrfDlgHooks[] = {
    KINRA_HOOK_SEAM(SrfDlgHooks, text, "unset: the resource library's text"),
    KINRA_HOOK_SLOT(SrfDlgHooks, createPicker, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(SrfDlgHooks, pickerNotify, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(SrfDlgHooks, freePicker, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(SrfDlgHooks, setPickerColour, "app/shell/connectcolourui.cpp"),
    KINRA_HOOK_SLOT(SrfDlgHooks, rememberColour, "app/shell/connectcolourui.cpp"),
};
// app/dialogs/srflibhooks.h
constexpr HookSlot kSrfLibHooks[] = {
    KINRA_HOOK_SLOT(SrfLibHooks, readFile, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, releaseFile, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, fillFileCombo, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, fillSurfaceList, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, copySurfaces, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, copyToScene, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, openPreview, "app/dialogs/srflib.cpp"),
    KINRA_HOOK_SLOT(SrfLibHooks, paintSwatch, "app/dialogs/srflib.cpp"),
};
// app/dialogs/surfrollup.h
constexpr HookSlot kSurfacesRollupHooks[] = {
    KINRA_HOOK_SEAM(SurfacesRollupHooks, apply, "unset: SrfApplyToObject"),
    KINRA_HOOK_SLOT(SurfacesRollupHooks, refreshPalette, "app/shell/connectsmalldlgs.cpp"),
};
// app/dialogs/textpage.h
constexpr HookSlot kTextPageHooks[] = {
    KINRA_HOOK_SLOT(TextPageHooks, chooseFont, "app/shell/connectobjprops.cpp"),
};
// app/edit/bookmarks.h
constexpr HookSlot kBkmHooks[] = {
    KINRA_HOOK_SLOT(BkmHooks, repaintTitle, "app/shell/connect.cpp"),
};
// app/edit/tlkeys.h
constexpr HookSlot kTlKeyHooks[] = {
    KINRA_HOOK_SLOT(TlKeyHooks, redrawKeyArea, "app/edit/tldoc.cpp"),
    KINRA_HOOK_SLOT(TlKeyHooks, redrawTimeCursor, "app/edit/tldoc.cpp"),
    KINRA_HOOK_SLOT(TlKeyHooks, redrawKeyRow, "app/edit/tldoc.cpp"),
    KINRA_HOOK_SLOT(TlKeyHooks, rebuild, "app/edit/tldoc.cpp"),
    KINRA_HOOK_SLOT(TlKeyHooks, runKeySheet, "app/shell/connecttimeline.cpp"),
};
// app/edit/tlwin.h
constexpr HookSlot kTlHostHooks[] = {
    KINRA_HOOK_SLOT(TlHostHooks, createDialog, "app/shell/connecttimeline.cpp"),
    KINRA_HOOK_SLOT(TlHostHooks, deleteDialog, "app/shell/connecttimeline.cpp"),
};
// app/edit/viewhooks.h
constexpr HookSlot kVwHooks[] = {
    KINRA_HOOK_SLOT(VwHooks, checkCancel, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(VwHooks, pumpEvents, "app/edit/viewhooks.cpp"),
    KINRA_HOOK_SLOT(VwHooks, progressShow, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, progressSetPosition, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, progressHide, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, showStopMessage, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, closeView, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, beginBusyCursor, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, endBusyCursor, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, tickCount, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, freeMemory, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, isActiveView, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, drawIcon, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, frameHook, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, paneWindow, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, paneView, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, setPaneView, "app/shell/connectframe.cpp"),
    KINRA_HOOK_SLOT(VwHooks, errorNote, "app/shell/connect.cpp"),
    KINRA_HOOK_SLOT(VwHooks, rebuildMarks, "app/edit/vwmarks.cpp"),
    KINRA_HOOK_SLOT(VwHooks, viewSlots, "app/shell/connect.cpp"),
};
// app/edit/viewsdlg.h
constexpr HookSlot kViewsDlgHooks[] = {
    KINRA_HOOK_SLOT(ViewsDlgHooks, runDialog, "app/shell/connectsmalldlgs.cpp"),
};
// app/edit/vwcamera.h
constexpr HookSlot kVwCameraHooks[] = {
    KINRA_HOOK_SEAM(VwCameraHooks, modifiers, "unset: the keyboard state"),
    KINRA_HOOK_SEAM(VwCameraHooks, trackRect, "unset: TbTrackRect"),
    KINRA_HOOK_SLOT(VwCameraHooks, applySelectedBookmark, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(VwCameraHooks, storeBookmarkFromDialog, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(VwCameraHooks, note, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(VwCameraHooks, transformChanged, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(VwCameraHooks, hideMarks, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(VwCameraHooks, renderChoice, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(VwCameraHooks, renderAntialias, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SEAM(VwCameraHooks, buttonDown, "unset: the mouse buttons' state"),
    KINRA_HOOK_SEAM(VwCameraHooks, mousePosition, "unset: GetCursorPos"),
    KINRA_HOOK_SEAM(VwCameraHooks, setMousePosition, "unset: SetCursorPos"),
};
// app/edit/vwdrag.h
constexpr HookSlot kVwDragHooks[] = {
    KINRA_HOOK_SEAM(VwDragHooks, getMouse, "tests script the mouse path; unset: GetMouse"),
    KINRA_HOOK_SEAM(VwDragHooks, stillDown, "tests script the mouse path; unset: StillDown"),
    KINRA_HOOK_SLOT(VwDragHooks, showStep, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SEAM(VwDragHooks, warning, "unset: TbErrorBox"),
};
// app/edit/vwmouse.h
constexpr HookSlot kVwMouseHooks[] = {
    KINRA_HOOK_SLOT(VwMouseHooks, pickObjectAt, "app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(VwMouseHooks, pickObjectHandle, "app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(VwMouseHooks, lightDialog, "app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(VwMouseHooks, objectInfoDialog, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(VwMouseHooks, createTextObject, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SLOT(VwMouseHooks, cameraControl, "app/shell/connectcamera.cpp, app/shell/connectinteract.cpp"),
    KINRA_HOOK_SLOT(VwMouseHooks, cameraDrag, "app/shell/connectcamera.cpp"),
    KINRA_HOOK_SEAM(VwMouseHooks, currentTool, "unset: TbGetCurrentTool"),
    KINRA_HOOK_SEAM(VwMouseHooks, resetTool, "unset: TbResetToolAfterUse"),
    KINRA_HOOK_SEAM(VwMouseHooks, markModified, "unset: DocMarkModified"),
};
// app/edit/vwtransform.h
constexpr HookSlot kTrfHooks[] = {
    KINRA_HOOK_SLOT(TrfHooks, exchange, "app/shell/connectsmalldlgs.cpp"),
    KINRA_HOOK_SLOT(TrfHooks, runDialog, "app/shell/connectsmalldlgs.cpp"),
};

}  // namespace

// Hands this layer's tables to AppHookTables, which joins them after those of the lower and scene
// layers and before the shell's; that order is also the order of the empty slots in the check's
// report. A table with a slot array above but no row here is not checked at all, and a list line
// naming one of its members is reported as no slot of the registry. The slots marked as seams stay
// out of the check while the rest of their table is still looked at: of VwDragHooks only showStep
// is, and of SrfEditorHooks none.
std::span<const HookTable> AppHookTablesOfApp() {
  // Each row gives the struct, the name used in reports and lists, the header and a reader of the
  // live table. The slot array above is named k plus the struct's name, as kVwHooks for VwHooks;
  // keep that pairing when adding one. The quoted name is the first half of a list entry:
  // "gVwHooks.drawIcon", but "TlKeyHooks.rebuild", as that table is reached through a getter.
  // Changing it makes existing list lines unknown. The readers capture nothing, so they convert to
  // plain function pointers, and their written const void* return type is needed for that; they
  // run when a slot is tested, not when this array is built.
  static const HookTable tables[] = {
      KINRA_HOOK_TABLE(EnvHostHooks, "gEnvHostHooks", "app/dialogs/envdlg.h",
                       []() -> const void* { return &gEnvHostHooks; }),
      KINRA_HOOK_TABLE(EnvPageHooks, "gEnvPageHooks", "app/dialogs/envpage.h",
                       []() -> const void* { return &gEnvPageHooks; }),
      KINRA_HOOK_TABLE(LibAddHooks, "gLibAddHooks", "app/dialogs/libadd.h",
                       []() -> const void* { return &gLibAddHooks; }),
      KINRA_HOOK_TABLE(LightPageHooks, "gLightPageHooks", "app/dialogs/lightpage.h",
                       []() -> const void* { return &gLightPageHooks; }),
      KINRA_HOOK_TABLE(PrefsPageHooks, "gPrefsPageHooks", "app/dialogs/prefspage.h",
                       []() -> const void* { return &gPrefsPageHooks; }),
      KINRA_HOOK_TABLE(ProgressTextHooks, "gProgressTextHooks", "app/dialogs/renderprogress.h",
                       []() -> const void* { return &gProgressTextHooks; }),
      KINRA_HOOK_TABLE(ShopOptionsHooks, "gShopOptionsHooks", "app/dialogs/shopoptspage.h",
                       []() -> const void* { return &gShopOptionsHooks; }),
      KINRA_HOOK_TABLE(SrfEditorHooks, "gSrfEditorHooks", "app/dialogs/srfeditor.h",
                       []() -> const void* { return &gSrfEditorHooks; }),
      KINRA_HOOK_TABLE(SrfDlgHooks, "gSrfDlgHooks", "app/dialogs/srflib.h",
                       []() -> const void* { return &gSrfDlgHooks; }),
      KINRA_HOOK_TABLE(SrfLibHooks, "gSrfLibHooks", "app/dialogs/srflibhooks.h",
                       []() -> const void* { return &gSrfLibHooks; }),
      KINRA_HOOK_TABLE(SurfacesRollupHooks, "gSurfacesRollupHooks", "app/dialogs/surfrollup.h",
                       []() -> const void* { return &gSurfacesRollupHooks; }),
      KINRA_HOOK_TABLE(TextPageHooks, "gTextPageHooks", "app/dialogs/textpage.h",
                       []() -> const void* { return &gTextPageHooks; }),
      KINRA_HOOK_TABLE(BkmHooks, "gBkmHooks", "app/edit/bookmarks.h", []() -> const void* { return &gBkmHooks; }),
      KINRA_HOOK_TABLE(TlKeyHooks, "TlKeyHooks", "app/edit/tlkeys.h", []() -> const void* { return &TlGetKeyHooks(); }),
      KINRA_HOOK_TABLE(TlHostHooks, "TlHostHooks", "app/edit/tlwin.h",
                       []() -> const void* { return &TlGetHostHooks(); }),
      KINRA_HOOK_TABLE(VwHooks, "gVwHooks", "app/edit/viewhooks.h", []() -> const void* { return &gVwHooks; }),
      KINRA_HOOK_TABLE(ViewsDlgHooks, "gViewsDlgHooks", "app/edit/viewsdlg.h",
                       []() -> const void* { return &gViewsDlgHooks; }),
      KINRA_HOOK_TABLE(VwCameraHooks, "gVwCameraHooks", "app/edit/vwcamera.h",
                       []() -> const void* { return &gVwCameraHooks; }),
      KINRA_HOOK_TABLE(VwDragHooks, "gVwDragHooks", "app/edit/vwdrag.h", []() -> const void* { return &gVwDragHooks; }),
      KINRA_HOOK_TABLE(VwMouseHooks, "gVwMouseHooks", "app/edit/vwmouse.h",
                       []() -> const void* { return &gVwMouseHooks; }),
      KINRA_HOOK_TABLE(TrfHooks, "gTrfHooks", "app/edit/vwtransform.h", []() -> const void* { return &gTrfHooks; }),
  };
  // The span only points at the array and takes its length from it, so a new row needs no count
  // changed. The array must stay static: a local one would be gone before the caller reads it.
  // AppHookTables copies the rows into its own vector, but the copies' slot spans still refer to
  // the constexpr arrays above, which last as long as the program.
  return tables;
}
