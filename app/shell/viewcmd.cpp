// The scene view's command table: tools, group buttons, drawing modes,
// zoom, Edit and object commands, and their update rules.
#include "app/shell/viewcmd.h"

#include <string>
#include <vector>

#include "app/shell/cmdhooks.h"
#include "app/shell/framecmd.h"
#include "app/shell/scenedoc.h"
#include "app/shell/sceneview.h"
#include "app/shell/srvritem.h"
#include "app/shell/vexaapp.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/toolpal.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/oleitem.h"
#include "platform/user/clipboard.h"
#include "platform/x11/seldata.h"
#include "render/view.h"
#include "scene/clipboard.h"
#include "scene/editcmd.h"
#include "scene/objmenu.h"
#include "scene/undo.h"
#include "suite/runtime/config.h"
#include "suite/ui/toolbar.h"

namespace {

// The tool commands: command, tool, group.
enum Group { kNoGroup, kSelectionGroup, kTransformGroup, kCameraGroup };
struct ToolCommand {
  UINT command;
  int16_t tool;
  Group group;
};
constexpr ToolCommand kToolCommands[] = {
    {32833, 0, kSelectionGroup},  {32904, 1, kSelectionGroup}, {32835, 2, kTransformGroup},
    {32905, 3, kTransformGroup},  {32906, 4, kTransformGroup}, {32871, 5, kNoGroup},
    {32907, 6, kNoGroup},         {32838, 7, kNoGroup},        {32836, 8, kNoGroup},
    {32837, 9, kNoGroup},         {32834, 10, kNoGroup},       {32995, 10, kCameraGroup},
    {32996, 11, kCameraGroup},    {32993, 12, kCameraGroup},   {32994, 13, kCameraGroup},
    {32929, 14, kNoGroup},
};

// The group buttons of the toolbar (the current-tool flyout buttons).
enum : UINT {
  kSelectionButton = 32992,
  kTransformButton = 32990,
  kCameraButton = 32991,
};

// The drawing-mode commands: command, the control press's two values (a
// second value of -1 sends none), and the drawing mode checked (-1: the
// antialiasing bits instead).
struct ModeCommand {
  UINT command;
  int16_t first;
  int16_t second;
  int32_t checkedMode;
};
constexpr ModeCommand kModeCommands[] = {
    {32783, 3, 1, 1}, {32870, 3, 2, 0}, {32784, 3, 3, 3}, {32786, 3, 4, 4}, {32940, 3, 6, 6}, {32787, 4, 0, -1},
};
constexpr uint32_t kAntialiasBits = 0xFu << kViewAntialiasShift;

enum : UINT {
  kZoomIn = 32930,
  kZoomOut = 32931,
};
enum : int32_t {
  kViewCmdZoomIn = 15,
  kViewCmdZoomOut = 16,
};

// The object commands of the object menu: command, the menu's item.
struct ObjectCommand {
  UINT command;
  int32_t item;
};
constexpr ObjectCommand kObjectCommands[] = {{32771, 5}, {32785, 2}, {32876, 9}, {32779, 12}};

enum : UINT {
  kLightDialog = 32781,
  kSurfaceEditor = 32872,
  kTabDialogCommand = 32800,
  kInsertObject = 57856,
  kCancelInPlace = 32768,
  kCancelServerInPlace = 32769,
};
constexpr UINT kNothingCommands[] = {32874, 32932, 32939};
// The Undo and Redo items keep at most this many characters of the text
// the engine reported.
constexpr size_t kUndoTextLimit = 259;

UINT gLastSelection = 32833;
UINT gLastTransform = 32835;
UINT gLastCamera = 32995;
int32_t gDoubleClickSwitch1 = 1;
int32_t gDoubleClickSwitch2 = 1;

const ToolCommand* FindTool(UINT id) {
  for (const ToolCommand& t : kToolCommands)
    if (t.command == id) return &t;
  return nullptr;
}

const ModeCommand* FindMode(UINT id) {
  for (const ModeCommand& m : kModeCommands)
    if (m.command == id) return &m;
  return nullptr;
}

const ObjectCommand* FindObject(UINT id) {
  for (const ObjectCommand& o : kObjectCommands)
    if (o.command == id) return &o;
  return nullptr;
}

bool IsNothing(UINT id) {
  for (UINT n : kNothingCommands)
    if (n == id) return true;
  return false;
}

bool IsEdit(UINT id) {
  switch (id) {
    case kCmdEditCopy: case kCmdEditCut: case kCmdEditClear: case kCmdEditPaste: case kCmdEditUndo:
    case kCmdEditRedo:
      return true;
    default:
      return false;
  }
}

bool IsGroupButton(UINT id) { return id == kSelectionButton || id == kTransformButton || id == kCameraButton; }

bool Takes(UINT id) {
  return FindTool(id) || FindMode(id) || FindObject(id) || IsNothing(id) || IsEdit(id) || id == kZoomIn ||
         id == kZoomOut || id == kLightDialog || id == kSurfaceEditor || id == kInsertObject ||
         id == kCancelInPlace || id == kCancelServerInPlace;
}

// --- Commands --------------------------------------------------------------------------

void ChooseTool(const ToolCommand& t) {
  TbSetCurrentTool(t.tool);
  switch (t.group) {
    case kSelectionGroup: gLastSelection = t.command; break;
    case kTransformGroup: gLastTransform = t.command; break;
    case kCameraGroup: gLastCamera = t.command; break;
    default: break;
  }
}

// The control press that the interaction layer passes to the camera
// view's actions.
void ModePress(const ModeCommand& m) {
  if (!gShellCmdHooks.mouseDown) return;
  const VwPressEvent event{0, m.first, m.second};
  gShellCmdHooks.mouseDown(&event, 0, kVwPressModeControl);
}

void Zoom(int32_t code) {
  View3D* view = FrameCmdPane1View();
  if (view && gShellCmdHooks.doViewCommand) gShellCmdHooks.doViewCommand(view, code, 0, nullptr);
  ShellUpdateSelectionMarks();
}

// Copy: the selected object to the engine's object clipboard, then the
// scene's server item to the clipboard (also with nothing selected).
void Copy() {
  EditCommand(kCmdEditCopy, 0);
  if (!AppMainFrame) return;
  if (CVexaSrvrItem* item = SceneDocEmbeddedItem(FrameCmdPane1Document())) item->CopyToClipboard(TRUE);
}

void LightDialog() {
  SceneObject* selected = EngGetSelected(1);
  if (!selected) {
    FrameCmdRun(AppMainFrame, kTabDialogCommand);
    return;
  }
  if (gShellCmdHooks.lightDialogRun) gShellCmdHooks.lightDialogRun(selected, 0, nullptr);
}

// A picture another program copied: the clipboard holds a DIB but not this
// program's own copy (Copy puts the scene's item, "Native", beside its
// picture).  Paste gives the last thing copied, so such a picture is pasted
// rather than the object copied here before it.
bool ForeignPictureOnClipboard() {
  const UINT order[] = {AfxOleNativeFormat(), CF_DIB};
  return ::GetPriorityClipboardFormat(order, 2) == int(CF_DIB);
}

// The folder a pasted picture is kept in: a saved scene's, else the
// pictures (textures) folder.
std::string PastedPictureFolder() {
  std::string folder = SceneDocSavedFolder();
  if (folder.empty()) {
    char dir[MAX_PATH] = "";
    const int n = CfgGetTextureDir(dir, int(sizeof dir));
    if (n > 0) folder.assign(dir, size_t(n));
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Paste of a foreign picture: the clipboard's DIB kept as a BMP file under
// a name not yet taken, which becomes the backdrop as a dropped picture
// file does.
void PastePicture() {
  CSceneView* view = FrameCmdPane1();
  if (!view) return;
  std::vector<uint8_t> dib;
  if (::OpenClipboard(view->GetSafeHwnd())) {
    if (HANDLE data = ::GetClipboardData(CF_DIB)) {
      const SIZE_T size = ::GlobalSize(data);
      if (const void* bits = ::GlobalLock(data)) {
        dib.assign(static_cast<const uint8_t*>(bits), static_cast<const uint8_t*>(bits) + size);
        ::GlobalUnlock(data);
      }
    }
    ::CloseClipboard();
  }
  const std::string folder = PastedPictureFolder();
  std::vector<uint8_t> file;
  CString base;
  if (folder.empty() || !BmpFileFromDib(dib.data(), dib.size(), &file) || !base.LoadString(kTxtPastedPicture)) {
    ::MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  // Made new under the first name not taken, through the platform's file
  // calls (they bring the program's names to the file system's).
  std::string path = folder + (LPCSTR)base + ".bmp";
  HANDLE out = INVALID_HANDLE_VALUE;
  for (int n = 2; n < 1000; ++n) {
    out = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = out == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    if (out != INVALID_HANDLE_VALUE || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) break;
    path = folder + (LPCSTR)base + " " + std::to_string(n) + ".bmp";
  }
  DWORD done = 0;
  bool written = out != INVALID_HANDLE_VALUE && ::WriteFile(out, file.data(), DWORD(file.size()), &done, nullptr) &&
                 done == file.size();
  if (out != INVALID_HANDLE_VALUE && !::CloseHandle(out)) written = false;
  if (!written) {
    if (out != INVALID_HANDLE_VALUE) ::DeleteFileA(path.c_str());
    ::MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  view->DropFile(path.c_str());
}

void SurfaceEditor() {
  if (gShellCmdHooks.surfaceEditorOpen) gShellCmdHooks.surfaceEditorOpen(nullptr, nullptr);
  UndoReset();
}

void Run(UINT id) {
  if (const ToolCommand* t = FindTool(id)) return ChooseTool(*t);
  if (const ModeCommand* m = FindMode(id)) return ModePress(*m);
  if (const ObjectCommand* o = FindObject(id)) {
    EditDoCommand(0, o->item);
    return;
  }
  switch (id) {
    case kZoomIn: Zoom(kViewCmdZoomIn); break;
    case kZoomOut: Zoom(kViewCmdZoomOut); break;
    case kCmdEditCopy: Copy(); break;
    case kCmdEditPaste:
      if (ForeignPictureOnClipboard()) PastePicture();
      else EditCommand(int32_t(id), 0);
      break;
    case kCmdEditCut: case kCmdEditClear: case kCmdEditUndo: case kCmdEditRedo:
      EditCommand(int32_t(id), 0);
      break;
    case kLightDialog: LightDialog(); break;
    case kSurfaceEditor: SurfaceEditor(); break;
    // No object type can be inserted and no item is ever active in place:
    // these find nothing to do.
    case kInsertObject: case kCancelInPlace: case kCancelServerInPlace: break;
    default: break;
  }
}

// --- Update rules ------------------------------------------------------------------------

// A group button shows the group's last tool and is checked while one of
// the group's tools is current.
void UpdateGroupButton(CCmdUI* ui, UINT last, int16_t lowTool, int16_t highTool) {
  if (auto* tool = dynamic_cast<WToolCmdUI*>(ui)) tool->SetCurrentTool(last);
  const int16_t current = TbGetCurrentTool();
  ui->SetCheck(current >= lowTool && current <= highTool ? 1 : 0);
  ui->Enable(TRUE);
}

void UpdateUndoRedo(CCmdUI* ui, BOOL redo) {
  if (!AppMainFrame) return;
  std::string text;
  ui->Enable(FrameCmdUndoState(redo, &text));
  if (text.size() > kUndoTextLimit) text.resize(kUndoTextLimit);
  // Nothing to undo or redo names no step: the item keeps its own word.
  CString plain;
  if (text.empty() && plain.LoadString(redo ? kTxtRedoPlain : kTxtUndoPlain)) text = (LPCSTR)plain;
  CString suffix;
  if (!suffix.LoadString(redo ? kTxtRedoSuffix : kTxtUndoSuffix)) suffix.Empty();
  text += (LPCSTR)suffix;
  ui->SetText(text.c_str());
}

BOOL Update(UINT id, CCmdUI* ui) {
  if (const ToolCommand* t = FindTool(id)) {
    const int16_t current = TbGetCurrentTool();
    ui->SetCheck(current == t->tool ? 1 : 0);
    if (id == 32993) gDoubleClickSwitch1 = current != 12 ? 1 : 0;
    if (id == 32994) gDoubleClickSwitch2 = current != 13 ? 1 : 0;
    return TRUE;
  }
  switch (id) {
    case kSelectionButton: UpdateGroupButton(ui, gLastSelection, 0, 1); return TRUE;
    case kTransformButton: UpdateGroupButton(ui, gLastTransform, 2, 4); return TRUE;
    case kCameraButton: UpdateGroupButton(ui, gLastCamera, 10, 13); return TRUE;
    default: break;
  }
  // The drawing modes, the surfaces editor and the alignment work on the
  // open scene: greyed while there is none.
  const bool sceneCommand = FindMode(id) || id == kSurfaceEditor || id == 32785;
  if (sceneCommand) ui->Enable(!TbTestModeFlags(MODE_NO_DOCUMENT));
  if (id == kSurfaceEditor || id == 32785) return TRUE;
  if (const ModeCommand* m = FindMode(id)) {
    View3D* view = AppMainFrame ? FrameCmdPane1View() : nullptr;
    if (!view) return TRUE;
    const bool on = m->checkedMode < 0 ? (view->flags & kAntialiasBits) != 0
                                       : int32_t(view->flags & kViewDrawModeMask) == m->checkedMode;
    ui->SetCheck(on ? 1 : 0);
    return TRUE;
  }
  switch (id) {
    // Copy takes the scene's picture when nothing is selected: there is
    // something to copy whenever a scene is open.
    case kCmdEditCopy: ui->Enable(EngGetSceneRoot() != nullptr && !TbTestModeFlags(MODE_NO_DOCUMENT)); return TRUE;
    case kCmdEditCut: ui->Enable(EditCanCut() != 0); return TRUE;
    case kCmdEditClear: ui->Enable(EditCanClear() != 0); return TRUE;
    case kCmdEditPaste: ui->Enable(EditCanPaste() != 0 || ForeignPictureOnClipboard()); return TRUE;
    case kCmdEditUndo: UpdateUndoRedo(ui, FALSE); return TRUE;
    case kCmdEditRedo: UpdateUndoRedo(ui, TRUE); return TRUE;
    case 32771: ui->Enable(EngGetSelected(1) != nullptr); return TRUE;
    case 32876: {
      SceneObject* selected = EngGetSelected(1);
      ui->Enable(selected && selected->type == kObjText);
      return TRUE;
    }
    case 32779: ui->Enable(EditCanCopy() != 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOOL ViewCmdOnCmdMsg(CSceneView*, UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (nCode == int(CN_UPDATE_COMMAND_UI)) {
    if (!pExtra || !(Takes(nID) || IsGroupButton(nID))) return FALSE;
    return Update(nID, static_cast<CCmdUI*>(pExtra));
  }
  if (nCode != CN_COMMAND || !Takes(nID)) return FALSE;
  if (!pHandlerInfo) Run(nID);
  return TRUE;
}

void ViewCmdEditCommand(int32_t command) { EditCommand(command, 0); }

UINT ViewCmdLastSelectionTool() { return gLastSelection; }
UINT ViewCmdLastTransformTool() { return gLastTransform; }
UINT ViewCmdLastCameraTool() { return gLastCamera; }
int32_t ViewCmdDoubleClickAllowed() { return gDoubleClickSwitch1 && gDoubleClickSwitch2 ? 1 : 0; }

void ViewCmdResetState() {
  gLastSelection = 32833;
  gLastTransform = 32835;
  gLastCamera = 32995;
  gDoubleClickSwitch1 = gDoubleClickSwitch2 = 1;
}
