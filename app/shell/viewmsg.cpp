// The scene view's input: presses and double clicks handed to the
// interaction layer, the tool cursors, the context menus, the focus,
// dropped files, and its command table.
#include <string>
#include <vector>

#include "app/edit/vwcamera.h"
#include "app/edit/vwwindows.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/dropclass.h"
#include "app/shell/sceneview.h"
#include "app/shell/vexaapp.h"
#include "app/shell/viewcmd.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/dropfiles.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "scene/dxfimport.h"
#include "scene/picsurf.h"
#include "scene/stream.h"

namespace {

enum : UINT {
  kMenuObjectSelected = 247,
  kMenuNothingSelected = 248,
  kTxtDropNotRecognised = 289,
  kMsgDropNetworkPath = 61656,
};
// The context menu's item that only a camera or a light keeps.
constexpr UINT kCameraLightItem = 9;
// The backdrop picture path block holds this many characters with its
// terminating zero.
constexpr size_t kBackdropPathBlock = 260;
// The picture chooser's name hint while a dropped backdrop goes in: the
// file is the remembered backdrop path, nothing is asked.
constexpr char kNoFileName[] = "No File Name";

// The cursor of each tool over a view (0: the system arrow).
int32_t ToolCursorKind(int16_t tool) {
  switch (tool) {
    case 2: return 290;
    case 3: return 1004;
    case 4: return 1005;
    case 7: case 8: case 9: case 14: return 291;
    case 10: return 163;
    case 11: return 1003;
    case 12: return 157;
    case 13: return 158;
    default: return 1;
  }
}

// A press works in the view it falls in: that view becomes the current one
// first.  (The frame's first active view is chosen while the document
// loads, when activation leaves the view order alone, so the active view
// need not be the current one.)
void Press(GrafPort* port, CPoint point, int32_t secondFlag) {
  if (!gShellCmdHooks.mouseDown) return;
  View3D* pressed = port ? VwFromWindow(port) : nullptr;
  View3D* current = nullptr;
  VwGetCurrentView(&current);
  if (pressed && pressed != current && !TbTestModeFlags(MODE_LOADING)) VwBringToFront(pressed);
  const VwPressEvent event{0, int16_t(point.x), int16_t(point.y)};
  gShellCmdHooks.mouseDown(&event, secondFlag, kVwPressClick);
}

// The view's shortcuts work on the open scene only: not without a
// document, while one is read, a view is drawn, frames are rendered or the
// Shop is open.
bool ViewKeysAllowed() {
  constexpr uint32_t kBusy = MODE_NO_DOCUMENT | MODE_LOADING | MODE_VIEW_DRAWING | MODE_RENDERING | MODE_SHOP_OPEN;
  return !(TbSetModeFlags(0, 1) & kBusy) && !ShellShopActive();
}

// The keys the view takes with Alt held: W, and the camera window's
// control states 1-4 with their letters P, N and B.  R, the second state's
// letter, stays the Render menu's mnemonic (Alt+2 selects that state);
// every other Alt key goes on to the frame, whose menus answer their
// mnemonics.
bool ViewAltKey(WPARAM key) { return key == 'W' || (key != 'R' && VwControlStateKey(int32_t(key)) != 0); }

CString LibraryText(UINT id) {
  CString text;
  if (!text.LoadString(id)) text.Empty();
  return text;
}

void WarnNotRecognised(HWND owner) {
  CString text = LibraryText(kTxtDropNotRecognised);
  if (text.IsEmpty()) text.Format("Message %u", kTxtDropNotRecognised);
  ::MessageBoxA(owner, text, LibraryText(kTxtAppTitle), MB_OK | MB_ICONEXCLAMATION);
  ::MessageBeep(MB_OK);
}

}  // namespace

BOOL CSceneView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (ViewCmdOnCmdMsg(this, nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CMacView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CSceneView::OnLButtonDown(UINT, CPoint point) {
  if (!TbTestModeFlags(MODE_NO_DOCUMENT)) {
    TbSetDoubleClick(0);
    Press(m_pPort, point, 0);
  }
  Default();
}

void CSceneView::OnRButtonDown(UINT, CPoint point) {
  if (!TbTestModeFlags(MODE_NO_DOCUMENT)) {
    TbSetDoubleClick(0);
    Press(m_pPort, point, 0);
  }
  Default();
}

// A double click reaches the interaction layer only while both double-click
// switches are 1 (the camera tools' updates clear them).
void CSceneView::OnLButtonDblClk(UINT, CPoint point) {
  if (!TbTestModeFlags(MODE_NO_DOCUMENT) && ViewCmdDoubleClickAllowed()) {
    TbSetDoubleClick(1);
    Press(m_pPort, point, 1);
  }
  Default();
}

void CSceneView::OnRButtonUp(UINT, CPoint) { Default(); }

LRESULT CSceneView::OnKeyDownMsg(WPARAM wParam, LPARAM lParam) {
  // Alt held with a key that arrives as a plain key press (the window
  // system gives Alt with a letter as a system key, but not every one).
  const int32_t alt = (::GetKeyState(VK_MENU) & 0x8000) ? 1 : 0;
  // Bit 30 of a key press: the key was already down (a repeat).
  const int32_t flags = ((::GetKeyState(VK_SHIFT) & 0x8000) ? kVwKeyShift : 0) |
                        ((::GetKeyState(VK_CONTROL) & 0x8000) ? kVwKeyCtrl : 0) |
                        (((lParam >> 30) & 1) ? kVwKeyRepeat : 0);
  if (ViewKeysAllowed() && (!alt || ViewAltKey(wParam)) &&
      VwKeyCommand(int32_t(wParam), alt, m_pPort ? VwFromWindow(m_pPort) : nullptr, flags))
    return 0;
  return Default();
}

LRESULT CSceneView::OnSysKeyDownMsg(WPARAM wParam, LPARAM lParam) {
  // Bit 29 of a system key press: Alt is down.
  const int32_t alt = ((lParam >> 29) & 1) || (::GetKeyState(VK_MENU) & 0x8000) ? 1 : 0;
  if (alt && ViewKeysAllowed() && ViewAltKey(wParam) && VwKeyCommand(int32_t(wParam), 1, m_pPort ? VwFromWindow(m_pPort) : nullptr))
    return 0;
  return Default();
}

void CMacView::OnMouseMove(UINT, CPoint) {
  if (!ShellShopActive()) {
    SetCursorKind(ToolCursorKind(TbGetCurrentTool()));
    if (m_hCursor) ::SetCursor(m_hCursor);
  }
  Default();
}

// No item of the document is ever active in place: the default handling.
void CSceneView::OnSetFocus(CWnd*) { Default(); }

HMENU CSceneView::MakeContextMenu(HMENU* submenu) {
  if (submenu) *submenu = nullptr;
  SceneObject* selected = EngGetSelected(1);
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(),
                           MAKEINTRESOURCEA(selected ? kMenuObjectSelected : kMenuNothingSelected));
  if (!menu) return nullptr;
  HMENU popup = ::GetSubMenu(menu, 0);
  if (!popup) {
    ::DestroyMenu(menu);
    return nullptr;
  }
  if (!selected || (selected->type != kObjCamera && selected->type != kObjLight))
    ::RemoveMenu(popup, kCameraLightItem, MF_BYPOSITION);
  if (submenu) *submenu = popup;
  return menu;
}

void CSceneView::OnContextMenu(CWnd*, CPoint pos) {
  HMENU popup = nullptr;
  HMENU menu = MakeContextMenu(&popup);
  if (!menu) return;
  POINT at{pos.x, pos.y};
  // From the keyboard (Shift+F10) the menu comes at the pointer while it is
  // over the view, else at the view's top left corner: not somewhere on the
  // screen far from the view the keys went to.
  if (at.x == -1 && at.y == -1) {
    ::GetCursorPos(&at);
    RECT view{};
    ::GetWindowRect(m_hWnd, &view);
    if (!::PtInRect(&view, at)) at = POINT{view.left + 8, view.top + 8};
  }
  CFrameWnd* frame = GetParentFrame();
  HWND owner = frame ? frame->GetSafeHwnd() : m_hWnd;
  ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  ::DestroyMenu(menu);
}

LRESULT CSceneView::OnDropFilesMsg(WPARAM wParam, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  // The whole first name, however long: a name cut short names another
  // file.
  const UINT length = ::DragQueryFileA(drop, 0, nullptr, 0);
  std::string name;
  if (length > 0) {
    std::vector<char> buffer(size_t(length) + 1, 0);
    ::DragQueryFileA(drop, 0, buffer.data(), length + 1);
    name.assign(buffer.data());
  }
  ::DragFinish(drop);
  if (!name.empty()) DropFile(name.c_str());
  return 0;
}

void CSceneView::DropFile(const char* path) {
  if (!path || !*path) return;
  const std::string name = path;
  switch (AppClassifyDroppedFile(path)) {
    case kDropDxf: {
      const DxfCommandRequest request{1, 1, path};
      DxfImportCommand(&request);
      break;
    }
    case kDropPicture:
    case kDropMovie: {
      if (name.find("\\\\") != std::string::npos) {
        AppShowMessage(kMsgDropNetworkPath);
        break;
      }
      // The backdrop's path block keeps 259 characters: a longer name is
      // refused rather than cut to another file's.
      if (name.size() >= kBackdropPathBlock) {
        WarnNotRecognised(m_hWnd);
        break;
      }
      ScnSetBackdropPath(path);
      LibSetPictureNameHint(kNoFileName);
      GrafPort* former = nullptr;
      GetPort(&former);
      if (m_pPort) SetPort(m_pPort);
      LibInsertItem(kLibInsertBackdrop);
      SetPort(former);
      LibSetPictureNameHint(nullptr);
      break;
    }
    case kDropScene:
      if (CWinApp* app = AfxGetApp()) app->OpenDocumentFile(path);
      break;
    case kDropCamera:
    case kDropProp:
    case kDropLight:
      break;
    default:
      WarnNotRecognised(m_hWnd);
      break;
  }
}
