// The calls the lower layers make up into the program's shell: the
// compatibility layer's shell table (the scene frame's window, its status
// bar, progress control and Undo/Redo state) and cursors, the documents',
// movie, edit, DXF, render and ray-tracer tables, and the view layer's
// frame, pane and progress seams.
//
// Every hook is filled field by field, so the tables may already hold what
// other parts of the start-up put there (AppStartProgramServices, the
// dialogs, SceneDocConnectHooks); a hook filled here is filled nowhere
// else.  The frame is reached through AppMainFrame at the time of each
// call: without a frame every hook gives its "nothing there" answer, so the
// hooks may be connected before the frame is made.
#pragma once

#include <cstdint>

// Connects every hook below.  The application object runs it once, after
// AppStartProgramServices and SceneDocConnectHooks and before its first
// frame.
void AppConnectShellHooks();

// The parts of AppConnectShellHooks.
// g_tbCursorHooks: the standard shapes and the resource library's cursors.
void AppConnectCursorHooks();
// The hooks that need no frame: the documents' choosers, bookmarks, undo
// inserts, messages and reports, playback; the movie, edit and DXF
// tables; the busy cursors, tick count, free memory, waiting messages,
// preference bits and view font; the idle redraw of one out-of-date view.
void AppConnectEngineHooks();
// The hooks that reach the frame: TbShellHooks, the view panes and the
// status-bar progress of the view layer, the frame's existence, its panes
// and splitters, the active view, the tool windows and the rollups.
void AppConnectFrameHooks();
// The OLE items' hooks and the player: the movie window of the platform's
// player shows the frames the MCI player plays.
void AppConnectOleHooks();
// The shell's dialogs and the render preview: the movie file dialog, the
// preview's frame and child, the debug dialog and the preferences dialog.
void AppConnectDialogHooks();

// The free memory the document commands and the view layer compare, in
// bytes: the larger of the available physical and virtual memory, as a
// 64-bit figure (a machine with more than 4 GB free does not wrap it).
int64_t AppFreeMemory();

// The frame's and the view's command hooks (app/shell/cmdhooks.h): the
// scene view's and the frame's seams ask gShellCmdHooks; the toolbars
// dialog is the toolbar library's.
void AppConnectCommandHooks();

// The interaction layer's camera steps and view commands, the transform
// editor and the views dialog support (app/edit) into gShellCmdHooks, the
// view presses' and drags' seams and the frame's tool dialogs.
void AppConnectCameraHooks();

// The window layer's view, Shop and tool-palette calls (TbWinLayerHooks).
// Run by AppConnectCameraHooks.
void AppConnectWindowLayerViewHooks();

// Starting other programs (gShellCmdHooks.startProgram, the suite's
// program starter).  Run by AppConnectCommandHooks.
void AppConnectProgramHooks();
// Starts the program words[0] with the words as its arguments, without a
// shell; 1 when it started.
int32_t AppStartProgram(const char* const* words, int32_t count);

// The interaction layer (app/edit): the view presses, the selection marks
// with their idle blink and hub listeners, the scene menu's show-links
// toggle, and the picks and dialogs a press reaches.
void AppConnectInteractionHooks();
// The object properties dialog, the object picker and the bevel editor:
// gObjEditHooks, gObjMenuHooks, the shell's light dialog and the text
// page's font dialog (gTextPageHooks).
void AppConnectObjectPropsHooks();

// The outline workshop's editor: the artwork import's Shop side, the Shop
// refresh, the link table, start-up and shut-down, "Shop open", preferences.
void AppConnectShopHooks();
// The small dialogs (app/dialogs): the DXF import options, the numeric
// transform dialog, the views host and the views dialog's bookmark commands,
// the rollup manager's start hooks and the floating palette.
void AppConnectSmallDialogHooks();
// The render and movie settings dialog (command 32998), the movie writer's
// output choice, the render progress dialog and the save options dialog.
void AppConnectRenderSettingsHooks();
// Saving and the settings a document keeps (app/shell/connectsaving.cpp):
// the scene save's render option word and main-frame repaint, the render
// progress texts, the library item dialog's output choice, the workshop
// settings page and its rulers switch, and the documents' and the engine's
// smaller calls (playback step, picture reset, export depth, current
// document, DXF undo reset, surface editor backdrop, metafile progress).
void AppConnectSavingHooks();
// The time line (app/edit/tl*): the documents', render, Edit, frame,
// start-up, shut-down and window-layer hooks, and its dialog class.
void AppConnectTimeLineHooks();

// The screen's raster display record for the start-up's display step and
// its release at exit (a hook a test already set is kept), and the print
// manager's settings for the raster engine's picture output.
void AppConnectDisplayHooks();
// The raster engine's colour conversions (a colour record, CMYK and RGB
// rows) through the colour library and its colour management.  Run by
// AppConnectDisplayHooks.
void AppConnectRasterColourHooks();

// The colour UI context opened on the display record at start-up and
// closed at exit (color/ui/clrui.h).
void AppConnectColourUiHooks();
// The object library and environment dialogs (app/dialogs/libdlg.h, envdlg.h) as the frame's dialogs.
void AppConnectLibraryHooks();
// The preferences dialog's workshop page and the workshop's settings (run by AppConnectShopHooks).
void AppConnectShopOptionsPage();
// The floating palette of the surfaces rollup (the window layer's floater
// hooks): its group and rollup are made hidden with the frame, near the
// frame's top-right corner, and shown by command 32887.  Run by
// AppConnectSmallDialogHooks.
void AppConnectFloatingPaletteHooks();

// The pictures of picture maps, backdrops and reflection maps (the
// renderer's and the application services' picture hooks), the picture
// surfaces' movie and picture information and the library pages' selected
// picture.  Run by AppInstallSceneHooks.
void AppConnectPictureHooks();
// The drawing services (app/shell/connectdrawing.cpp): the drawing
// surfaces' platform calls, cursors and icons through the resource chain,
// PostScript texture fills and their procedures, fill contents on the
// PostScript device, the print-problem box and HCreate's block writer.
// Run by AppConnectShellHooks.
void AppConnectDrawingHooks();
// g_tbFileHooks: HCreate's header through the scene stream's block writer.
// Run by AppConnectDrawingHooks.
void AppConnectFileHooks();
// The device layer (UdxStartup: the path renderer, the picture services and
// the raster engine's image output) for the program's life: started in the
// suite-library step, stopped at exit.  1 when it runs.
int AppStartDrawingServices();
void AppStopDrawingServices();
