// The check-box tree wrapper: state pictures, toggling with the subtree
// and ancestors, the pressed look of a running press, and the plain entry
// points.
#include "suite/controls/checktree.h"

#include <cstring>
#include <new>

#include "platform/user/resload.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "suite/runtime/reslib.h"

// Turns a tree view's state-image bits into three-state check boxes: the picture index stored in
// each item is the sole record of its state, and the wrapper keeps no copy. Mouse and Space
// messages enter WindowProc, which draws a pushed picture at press and changes the state at
// release through ToggleItem and SetItemState. SetItemState writes downwards to the descendants
// first and then recomputes the ancestors from their children. The plain entry points look the
// wrapper up from a window handle on every call, so TreeAttach has to succeed before the others
// have an effect.
IMPLEMENT_DYNAMIC(WCheckTree, CWnd)

namespace {

constexpr UINT kStateMask = TVIS_STATEIMAGEMASK;

// Folds the pushed pictures onto the normal ones, so a running press does not alter the state that
// is read. An item pushed while checked has picture 5 and still reads 1, which lets the release
// toggle from the state before the press.
int StateOfPicture(UINT picture) {
  if (picture == 1 || picture == 4) return 0;
  if (picture == 2 || picture == 5) return 1;
  return 2;
}

HWND TreeOf(HWND window, int id) { return id == -1 ? window : GetDlgItem(window, id); }

WCheckTree* Wrapper(HWND window, int id) {
  if (!window) return nullptr;
  return WCheckTree::FromTree(TreeOf(window, id));
}

}  // namespace

// The wrapper owns the image list; a tree view does not destroy the lists it is given.
WCheckTree::~WCheckTree() {
  if (m_images) ImageList_Destroy(m_images);
  m_images = nullptr;
}

// Consults the permanent handle map, so no temporary object is made for an unwrapped tree. The
// dynamic_cast turns away windows wrapped by another CWnd class.
WCheckTree* WCheckTree::FromTree(HWND tree) {
  if (!tree) return nullptr;
  return dynamic_cast<WCheckTree*>(CWnd::FromHandlePermanent(tree));
}

// The last call a CWnd gets for its window. With auto delete the object is gone afterwards, so
// nothing may follow the delete.
void WCheckTree::PostNcDestroy() {
  if (m_autoDelete) delete this;
}

void WCheckTree::InstallStateImages() {
  m_images = ImageList_LoadImageA(RtResourceInstance(), MAKEINTRESOURCEA(CHECKTREE_BITMAP), 15, 7, RGB(0, 0, 255),
                                  IMAGE_BITMAP, LR_DEFAULTCOLOR);
  if (!m_images) return;
  // The strip is shared with the toolbar customize list, whose state
  // images are cells 2 and 3; without cell 1 the cells follow the order of
  // the pictures here (1 unchecked ... 6 pushed partly checked).
  ImageList_Remove(m_images, 1);
  // Pixels masked out by the blue key are filled with the window colour.
  ImageList_SetBkColor(m_images, GetSysColor(COLOR_WINDOW));
  ::SendMessageA(m_hWnd, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(m_images));
}

// A null item is valid for the codes that need no starting point, here TVGN_ROOT and TVGN_CARET.
HTREEITEM WCheckTree::Next(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(
      ::SendMessageA(m_hWnd, TVM_GETNEXTITEM, WPARAM(code), reinterpret_cast<LPARAM>(item)));
}

int WCheckTree::GetItemState(HTREEITEM item) const {
  TVITEMA tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = item;
  tv.stateMask = kStateMask;
  if (!::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return 2;
  return StateOfPicture(STATEIMAGEMASKTOINDEX(tv.state));
}

// The pushed pictures lie three after the normal ones: state 1 pushed is 2 + 3 = 5, stored as
// 0x5000. A state other than 0 or 1 is drawn as partly checked.
void WCheckTree::SetStatePicture(HTREEITEM item, int state, BOOL pushed) {
  const UINT picture = UINT(state == 0 ? 1 : state == 1 ? 2 : 3) + (pushed ? 3 : 0);
  TVITEMA tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = item;
  tv.stateMask = kStateMask;
  tv.state = INDEXTOSTATEIMAGEMASK(picture);
  ::SendMessageA(m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
  RECT row{};
  // The call fails for an item that is not visible, and then there is nothing to repaint. FALSE
  // asks for the whole row instead of the text alone.
  if (TreeView_GetItemRect(m_hWnd, item, &row, FALSE)) ::InvalidateRect(m_hWnd, &row, FALSE);
}

// Looks one level down and does not climb; callers walk the ancestors themselves.
void WCheckTree::RecomputeItem(HTREEITEM item) {
  HTREEITEM child = Next(item, TVGN_CHILD);
  if (!child) return;
  bool someOn = false, someOff = false;
  for (; child; child = Next(child, TVGN_NEXT)) {
    const int s = GetItemState(child);
    // A partly checked child (2) passes both tests, so a single one makes the parent partly
    // checked. Children 1, 1, 0 also set both flags and give 2.
    if (s != 0) someOn = true;
    if (s != 1) someOff = true;
  }
  SetStatePicture(item, someOn && someOff ? 2 : someOn ? 1 : 0, FALSE);
}

// The order matters: RecomputeItem reads the direct children, so the subtree must be final before
// the first ancestor is computed, and each ancestor before the next one up.
int WCheckTree::SetItemState(HTREEITEM item, int state) {
  SetStatePicture(item, state, FALSE);
  // The subtree, depth first, each child before its own children.
  struct Walk {
    static void Down(WCheckTree* self, HTREEITEM parent, int state) {
      for (HTREEITEM c = self->Next(parent, TVGN_CHILD); c; c = self->Next(c, TVGN_NEXT)) {
        self->SetStatePicture(c, state, FALSE);
        Down(self, c, state);
      }
    }
  };
  Walk::Down(this, item, state);
  for (HTREEITEM p = Next(item, TVGN_PARENT); p; p = Next(p, TVGN_PARENT)) RecomputeItem(p);
  return 0;
}

// Reading before writing makes partly checked (2) go to 1, like unchecked.
void WCheckTree::ToggleItem(HTREEITEM item) { SetItemState(item, GetItemState(item) == 1 ? 0 : 1); }

HTREEITEM WCheckTree::FindItemByText(LPCSTR text) const {
  if (!text) return nullptr;
  struct Walk {
    static HTREEITEM Find(const WCheckTree* self, HTREEITEM first, LPCSTR text) {
      for (HTREEITEM n = first; n; n = self->Next(n, TVGN_NEXT)) {
        // Room for 63 characters and the terminator; longer item texts arrive cut, which is why
        // the comparison stops at 63.
        char buf[64] = {};
        TVITEMA tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = n;
        tv.pszText = buf;
        tv.cchTextMax = sizeof buf;
        ::SendMessageA(self->m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        buf[sizeof buf - 1] = '\0';
        if (std::strncmp(buf, text, 63) == 0) return n;
        if (HTREEITEM hit = Find(self, self->Next(n, TVGN_CHILD), text)) return hit;
      }
      return nullptr;
    }
  };
  return Walk::Find(this, Next(nullptr, TVGN_ROOT), text);
}

// The 2 for a missing text equals the partly checked state; FindItemByText tells the two apart.
int WCheckTree::GetStateByText(LPCSTR text) const {
  HTREEITEM item = FindItemByText(text);
  return item ? GetItemState(item) : 2;
}

HTREEITEM WCheckTree::InsertItem(const TVINSERTSTRUCTA* insert, int state) {
  if (!insert) return nullptr;
  // Works on a copy, so the caller's structure stays unchanged.
  TVINSERTSTRUCTA is = *insert;
  if (is.item.mask & TVIF_STATE) {
    is.item.stateMask |= kStateMask;
  } else {
    // Without TVIF_STATE the caller's state field has no meaning, so the mask admits the picture
    // bits alone. In the other branch the caller's own state bits are kept.
    is.item.stateMask = kStateMask;
    is.item.mask |= TVIF_STATE;
  }
  // Picture bits from the caller are dropped; the state argument alone decides. State 1 gives
  // 0x2000.
  is.item.state &= ~kStateMask;
  if (state == 0) is.item.state |= INDEXTOSTATEIMAGEMASK(1);
  if (state == 1) is.item.state |= INDEXTOSTATEIMAGEMASK(2);
  auto item = reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
  // The new child can change its parents: an unchecked item added among checked ones makes the
  // parent partly checked.
  if (item)
    for (HTREEITEM p = Next(item, TVGN_PARENT); p; p = Next(p, TVGN_PARENT)) RecomputeItem(p);
  return item;
}

BOOL WCheckTree::HitStatePicture(int x, int y, BOOL checkOnly, HTREEITEM* item) const {
  TVHITTESTINFO hit{};
  hit.pt = POINT{x, y};
  ::SendMessageA(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  if (!hit.hItem || !(hit.flags & TVHT_ONITEMSTATEICON)) return FALSE;
  // Here the item is input, compared and not written; the line below uses it as output. On a miss
  // it is left as it was.
  if (checkOnly) return item && hit.hItem == *item;
  if (item) *item = hit.hItem;
  return TRUE;
}

// Refused while Space is held, since both kinds of press share m_pressed. The capture brings the
// button release here even when it happens outside the tree.
BOOL WCheckTree::BeginPress(int x, int y) {
  HTREEITEM hit = nullptr;
  if (m_keyPress || !HitStatePicture(x, y, FALSE, &hit)) return FALSE;
  m_pressed = hit;
  m_mousePress = 1;
  m_pressedLook = 1;
  ::SetCapture(m_hWnd);
  SetStatePicture(hit, GetItemState(hit), TRUE);
  return TRUE;
}

void WCheckTree::NotifyParent(int code) {
  HWND parent = ::GetParent(m_hWnd);
  if (parent)
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), code), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT WCheckTree::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      // Swallowing the message keeps the tree's own click handling, such as selection, away from a
      // press on the box. Presses elsewhere go on to it.
      if (BeginPress(x, y)) return 0;
      break;
    case WM_LBUTTONDBLCLK: {
      HTREEITEM hit = nullptr;
      // The second click of a quick pair arrives as a double click; treating it as a press lets
      // fast clicks toggle each time, and returning 0 keeps the tree from expanding the item.
      if (HitStatePicture(x, y, FALSE, &hit)) {
        BeginPress(x, y);
        return 0;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (m_mousePress) {
        const int over = HitStatePicture(x, y, TRUE, &m_pressed) ? 1 : 0;
        // Repaints when the pointer enters or leaves the pressed box, not on each move.
        if (over != m_pressedLook) {
          m_pressedLook = over;
          SetStatePicture(m_pressed, GetItemState(m_pressed), over);
        }
      }
      break;
    case WM_LBUTTONUP:
      if (m_mousePress) {
        m_mousePress = 0;
        m_pressedLook = 0;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        HTREEITEM item = m_pressed;
        // The release counts only over the box where the press began. ToggleItem then draws a
        // normal picture, which also ends the pushed look: picture 4 reads 0 and becomes picture
        // 2.
        if (HitStatePicture(x, y, TRUE, &item)) {
          ToggleItem(item);
          NotifyParent(1);
        } else {
          // Released away: the normal picture again, nothing toggled.
          SetStatePicture(item, GetItemState(item), FALSE);
        }
      }
      break;
    case WM_KEYDOWN:
      // The m_keyPress test ignores the repeated key-down messages of a held key, so one hold
      // toggles once.
      if (wParam == VK_SPACE && !m_keyPress && !m_mousePress) {
        HTREEITEM selected = Next(nullptr, TVGN_CARET);
        if (!selected) return 0;
        m_pressed = selected;
        m_keyPress = 1;
        SetStatePicture(selected, GetItemState(selected), TRUE);
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && m_keyPress) {
        m_keyPress = 0;
        // Toggles the item noted at key down, even if the selection has moved since.
        ToggleItem(m_pressed);
        NotifyParent(1);
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Plain entry points

BOOL TreeAttach(HWND window, int id) {
  HWND tree = window ? TreeOf(window, id) : nullptr;
  if (!tree || !IsWindow(tree)) return FALSE;
  auto* wrapper = new (std::nothrow) WCheckTree;
  if (!wrapper) return FALSE;
  // On failure no window holds the wrapper, so it is deleted here. Once auto delete is set,
  // PostNcDestroy frees it with the window.
  if (!wrapper->SubclassWindow(tree)) {
    delete wrapper;
    return FALSE;
  }
  wrapper->InstallStateImages();
  wrapper->SetAutoDelete(TRUE);
  return TRUE;
}

BOOL TreeToggleItem(HWND window, int id, HTREEITEM item) {
  WCheckTree* w = Wrapper(window, id);
  if (!w) return FALSE;
  w->ToggleItem(item);
  return TRUE;
}

int TreeSetItemState(HWND window, int id, HTREEITEM item, int state) {
  WCheckTree* w = Wrapper(window, id);
  return w ? w->SetItemState(item, state) : 0;
}

// Without a wrapper the answer is 0, the same number as unchecked.
int TreeGetCheckState(HWND window, int id, HTREEITEM item) {
  WCheckTree* w = Wrapper(window, id);
  return w ? w->GetItemState(item) : 0;
}

int TreeGetStateByText(HWND window, int id, LPCSTR text) {
  WCheckTree* w = Wrapper(window, id);
  return w ? w->GetStateByText(text) : 0;
}

HTREEITEM TreeInsertItem(HWND window, int id, const TVINSERTSTRUCTA* insert, int state) {
  WCheckTree* w = Wrapper(window, id);
  return w ? w->InsertItem(insert, state) : nullptr;
}
