// The scene frame's commands of the main menu and the toolbars that belong
// to no single view: rendering and playing, the library, settings and views
// dialogs, importing, exporting the current view's picture, the tool
// windows, the toolbars dialog and playing the movie in the player the
// registry names for its extension.  The active view sees every command
// first (app/shell/viewcmd.h); what it leaves comes here.
//
// The calls into later parts go through gShellCmdHooks (app/shell/cmdhooks.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"

class CCmdUI;
class CSceneDoc;
class CSceneFrame;
class CSceneView;
struct View3D;

// Commands of the frame that others send it.
enum : UINT {
  kCmdRenderMovie = 32792,  // Render > Render Movie
};

// Texts of the frame's commands.
enum : UINT {
  kMsgRenderWhichView = 32847,  // Yes/No: render position 1's view instead?
  kMsgNoPlayer = 61655,         // no player registered for the extension
  kMsgNothingToPlay = 61636,    // no movie and no scene file to play
};

// Runs a command of the frame's table.  FALSE when the id is not one.
BOOL FrameCmdRun(CSceneFrame* frame, UINT nID);
// The command's update rule.  FALSE when the id has none (the caller then
// enables the item by whether FrameCmdHandles it); TRUE when the rule ran
// (a rule that does nothing leaves the item as it is).
BOOL FrameCmdUpdate(CSceneFrame* frame, UINT nID, CCmdUI* pCmdUI);
// Whether the id is a command of the frame's table.
BOOL FrameCmdHandles(UINT nID);

// The message of a movie writer's error class: 1 → 61610, 2 → 61609,
// 3 → 61605, 4 → 61606, any other → 61608.
UINT FrameCmdMovieErrorMessage(int32_t errorClass);

// The words of a registered open command with the movie put in: the
// command split at blanks outside double quotes (the quotes group a word
// and are dropped); the first '%' and the character after it (when there
// is one) are replaced by `name` inside their word.  Empty when the
// command holds no '%' (such a command is not started) or no words.
std::vector<std::string> FrameCmdPlayerWords(const std::string& command, const std::string& name);

// Play in the registered player (command 32987) for a document: its movie
// name's extension (".avi" when none or when it is the scene's own
// extension), the classes root's type and "\shell\open\command" for it
// (61655 when missing), the words with the movie name, else the document's
// path name (61636 when both are empty), started without a shell.
void FrameCmdPlayRegistered(CSceneDoc* doc);

// The views dialog on the view (its eye, angles and bookmarks), modal; does
// nothing without a view or while the dialog is already open.
void FrameCmdViewsDialog(View3D* view);

// The main frame's state for the view's commands; without a frame window
// each answers "nothing": null, FALSE, empty.
CSceneView* FrameCmdPane1();
View3D* FrameCmdPane1View();
// The view Export Picture takes: the one the frame shows active, else the
// scene's current view (null without a scene).
View3D* FrameCmdExportView();
CSceneDoc* FrameCmdPane1Document();
// The Undo (redo FALSE) or Redo state the engine reported to the frame.
BOOL FrameCmdUndoState(BOOL redo, std::string* text);
