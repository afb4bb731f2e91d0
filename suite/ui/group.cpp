// The rollup group: construction, the shared caption resources, the window,
// fitting the window around a rollup, collapsing and expanding, and the
// rollups a group holds.
#include "suite/ui/group.h"

#include <cstring>

#include "platform/base/winbase.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/resload.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "suite/ui/grouppriv.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/settings.h"

// Manages a window that holds a list of rollups with one current at a time, an optional tree to
// choose from, and a caption strip it can collapse to. EnsureWindow makes the window and fills the
// tree; ActivateRollup opens a rollup and has FitToRollup size the group around it; Expand gets
// there again from the collapsed state. Caption bitmaps, font and metrics are shared by the groups
// through GroupSharedData. The group deletes the rollups in its list, so moving one means taking
// it off the old list. m_rcLastClient tells OnSize whether a size change is the user's or the
// group's own.
IMPLEMENT_SERIAL(WGroup, WDialog, 1)

// ---------------------------------------------------------------------------
// Shared resources.

HINSTANCE GroupResources() {
  HINSTANCE module = RtResourceInstance();
  return module ? module : WLibGetResourceHandle();
}

// Built on first use and shared by the groups; it keeps its contents when groups go, until
// FreeSharedResources resets it.
GroupShared& GroupSharedData() {
  static GroupShared shared;
  return shared;
}

void GroupCaptionLogFont(LPCSTR text, LPCSTR face, int pixelsPerInch, LOGFONTA* lf) {
  std::memset(lf, 0, sizeof(*lf));
  // A caption height of 20 would give -11; a negative lfHeight asks for the character height
  // without the internal leading.
  lf->lfHeight = 9 - kGroupCaptionHeight;
  lf->lfWeight = FW_NORMAL;
  lf->lfCharSet = DEFAULT_CHARSET;
  const char* name = face ? face : "";
  size_t length = std::strlen(name);
  if (text) {
    // "face" or "face\npoints": the points become the height at the
    // screen's vertical resolution.
    const char* lineFeed = std::strchr(text, '\n');
    name = text;
    // The face name in text may end at the line feed instead of a zero, so the copy below goes by
    // this length.
    length = lineFeed ? size_t(lineFeed - text) : std::strlen(text);
    if (lineFeed) {
      int points = 0;
      // Reading stops at the first character that is no digit. The bound prevents overflow: the
      // last round starts from 9999 at most, so points cannot pass 99999.
      for (const char* p = lineFeed + 1; *p >= '0' && *p <= '9' && points < 10000; ++p)
        points = points * 10 + (*p - '0');
      // A point is 1/72 inch: 9 points at 96 pixels per inch give -12. Missing or zero points keep
      // the height set above.
      if (points > 0) lf->lfHeight = -MulDiv(points, pixelsPerInch, 72);
    }
  } else {
    lf->lfPitchAndFamily = 0x20;
  }
  // lfFaceName has 32 characters including the terminator; a longer name is cut.
  if (length > 31) length = 31;
  std::memcpy(lf->lfFaceName, name, length);
  lf->lfFaceName[length] = 0;
}

// Runs for each new group, and each step works only while its result is missing. A bitmap that
// failed to load is therefore tried again with the next group, while the font gets a single try.
void WGroup::CreateSharedResources() {
  GroupShared& s = GroupSharedData();
  HINSTANCE module = GroupResources();
  auto load = [&](HBITMAP& bitmap, UINT id) {
    if (!bitmap) bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(id));
  };
  load(s.rollUp, kGroupBmpRollUp);
  load(s.rollDown, kGroupBmpRollDown);
  load(s.close, kGroupBmpClose);
  load(s.stayOpen, kGroupBmpStayOpen);
  if (s.rollDown && s.buttonWidth == 0) {
    BITMAP bm{};
    if (GetObjectA(s.rollDown, sizeof(bm), &bm)) {
      // Half the bitmap's width counts as one button: 32 pixels give 16.
      s.buttonWidth = bm.bmWidth / 2;
      s.buttonHeight = bm.bmHeight;
    }
  }
  if (!s.made) {
    HDC screen = GetDC(nullptr);
    if (screen) {
      s.pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
    }
    // Covers both a missing screen context and a useless answer; with 0 the point size would come
    // out as height 0.
    if (s.pixelsPerInch <= 0) s.pixelsPerInch = 96;
    s.made = true;
  }
  if (!s.font && !s.fontTried && module) {
    // Set before the attempt, so a font that fails or does not fit is not made again for each
    // group. Without a module the try stays open.
    s.fontTried = true;
    char face[64] = "";
    // This system has no double-byte character sets.
    LoadStringA(module, kTxtGroupFace, face, sizeof(face));
    char text[64] = "";
    bool haveText = LoadStringA(module, kTxtGroupFont, text, sizeof(text)) > 0;
    LOGFONTA lf;
    GroupCaptionLogFont(haveText ? text : nullptr, face, s.pixelsPerInch, &lf);
    HFONT font = CreateFontIndirectA(&lf);
    if (font) {
      // A font taller than the caption is not kept: captions are then drawn
      // without text.
      HDC dc = GetDC(nullptr);
      TEXTMETRICA tm{};
      HGDIOBJ old = SelectObject(dc, font);
      // Internal leading does not count against the caption: a height of 18 with a leading of 3 is
      // compared as 15.
      bool fits = GetTextMetricsA(dc, &tm) && tm.tmHeight - tm.tmInternalLeading <= kGroupCaptionHeight;
      // The font has to leave the device context before DeleteObject, which fails for a selected
      // object.
      SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
      if (fits)
        s.font = font;
      else
        DeleteObject(font);
    }
  }
}

void WGroup::FreeSharedResources() {
  GroupShared& s = GroupSharedData();
  for (HBITMAP* b : {&s.rollUp, &s.rollDown, &s.close, &s.stayOpen}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
  if (s.font) DeleteObject(s.font);
  // Also clears the tried and made marks and the button size, so the next group constructed loads
  // everything afresh.
  s = GroupShared();
}

HFONT WGroup::GetCaptionFont() { return GroupSharedData().font; }
RECT WGroup::GetCaptionRect() { return GroupSharedData().captionRect; }

// ---------------------------------------------------------------------------
// Construction.

BEGIN_MESSAGE_MAP(WGroup, WDialog)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_SIZE()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_NCHITTEST, OnNcHitTestMsg)
  ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSizeMsg)
  ON_MESSAGE(WM_NCPAINT, OnNcPaintMsg)
  ON_MESSAGE(WM_NCACTIVATE, OnNcActivateMsg)
  ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDownMsg)
  ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClkMsg)
  ON_MESSAGE(WM_GETMINMAXINFO, OnGetMinMaxInfoMsg)
  ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMsg)
  ON_MESSAGE(WM_ACTIVATE, OnActivateMsg)
  ON_MESSAGE(WM_HELP, OnHelpMsg)
  ON_COMMAND_RANGE(ID_GROUP_CLOSEALL, ID_GROUP_TEAROFF, OnGroupCommand)
  ON_NOTIFY(TVN_SELCHANGED, kGroupTreeId, OnTreeSelChanged)
  ON_NOTIFY(TVN_BEGINDRAG, kGroupTreeId, OnTreeBeginDrag)
  ON_NOTIFY(TVN_BEGINLABELEDIT, kGroupTreeId, OnTreeBeginLabelEdit)
  ON_NOTIFY(TVN_ENDLABELEDIT, kGroupTreeId, OnTreeEndLabelEdit)
END_MESSAGE_MAP()

WGroup::WGroup()
    : WDialog(kGroupTemplateId, nullptr),
      m_pManager(nullptr),
      m_pCurrent(nullptr),
      m_nGroupId(0),
      m_nCaptionStringId(0),
      m_bOpen(FALSE),
      m_bSavedOpen(FALSE),
      m_nOption1(1),
      m_bCollapsed(TRUE),
      m_bSavedCollapsed(TRUE),
      m_nOption2(0),
      m_bDraggingGroup(FALSE),
      m_bDraggingRollup(FALSE),
      m_bDocked(FALSE),
      m_bShowTree(TRUE),
      m_bStayOpen(TRUE),
      m_nSide(kGroupSideLeft),
      m_rcLastClient{},
      m_bDestroyKept(TRUE),
      m_pCommandTarget(nullptr),
      m_rcClient{},
      m_rcRestore{},
      m_bActive(FALSE),
      m_pressed{},
      m_shown{},
      m_pDragRollup(nullptr),
      m_hDragItem(nullptr) {
  // The other two constructors delegate to this one, so they load the shared resources as well.
  CreateSharedResources();
}

WGroup::WGroup(const WGroupRecord& r) : WGroup() {
  m_pManager = r.pManager;
  m_pParentWnd = r.pParent;
  // The parent doubles as command target: Expand sends it the command of a current rollup that has
  // no window.
  m_pCommandTarget = r.pParent;
  m_nGroupId = r.nGroupId;
  m_nCaptionStringId = r.nCaptionStringId;
  m_bCollapsed = r.bCollapsed;
  m_bDocked = r.bDocked;
  m_nOption2 = r.nOption2;
  m_nOption1 = r.nOption1;
  m_nSide = BYTE(r.nSide);
}

WGroup::WGroup(WRollupManager* pManager, CWnd* pParent, int nGroupId, int nCaptionStringId, BOOL bCollapsed,
               BOOL bDocked, int nOption2, int nOption1, int nSide)
    : WGroup(WGroupRecord{pManager, pParent, nGroupId, nCaptionStringId, bCollapsed, bDocked, nOption2, nOption1,
                          nSide}) {
  char caption[128] = "";
  // With id 0 or a failed load the caption stays empty, and EnsureWindow or FillTree later asks
  // the manager for a unique name.
  if (nCaptionStringId) LoadStringA(AfxGetResourceHandle(), UINT(nCaptionStringId), caption, sizeof(caption));
  m_strCaption = caption;
}

WGroup::~WGroup() {
  // The window goes first, while the rollups still exist: each open rollup
  // is closed as the close command closes it (a kept one destroyed too).
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    CloseRollupWindows();
    m_bOpen = FALSE;
    // Destroyed here and not left to the base destructor, where the object is no longer a WGroup
    // and its OnDestroy would not be reached.
    DestroyWindow();
  }
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i) {
    WRollup* rollup = GetRollup(i);
    // A rollup with the keep marker outlives the group only if m_bDestroyKept was cleared; it then
    // just drops off the list, and someone else must own it.
    if (rollup && (m_bDestroyKept || rollup->m_nKeepMarker != kKeptRollup)) delete rollup;
  }
  m_rollups.RemoveAll();
  m_pCurrent = nullptr;
}

BOOL WGroup::OnInitDialog() {
  WDialog::OnInitDialog();
  UiSetDialogFont(m_hWnd, GroupResources(), TRUE);
  return TRUE;
}

void WGroup::DoDataExchange(CDataExchange* pDX) {
  WDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kGroupTreeId, m_tree);
}

// The base OnOK, which would end the dialog, is not called: Enter gives the focus back to the
// frame and leaves the group open. OnCancel does the same for Esc.
void WGroup::OnOK() {
  if (m_pCurrent && m_pCurrent->m_bOpen) m_pCurrent->ReturnFocusToFrame();
}

void WGroup::OnCancel() {
  if (m_pCurrent && m_pCurrent->m_bOpen) m_pCurrent->ReturnFocusToFrame();
}

// ---------------------------------------------------------------------------
// Rollups.

WRollup* WGroup::GetRollup(INT_PTR index) const { return static_cast<WRollup*>(m_rollups.GetAt(index)); }

// The current rollup can be null while the list is not empty, as after CopyFrom has moved it to
// another group.
WRollup* WGroup::GetCurrentOrFirst() const {
  if (m_pCurrent) return m_pCurrent;
  return m_rollups.GetSize() > 0 ? GetRollup(0) : nullptr;
}

INT_PTR WGroup::IndexOf(const WRollup* pRollup) const {
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i)
    if (m_rollups.GetAt(i) == pRollup) return i;
  return -1;
}

// Accepts null, and also rejects an object whose handle no longer names a window.
BOOL WGroup::HasWindow(const CWnd* pWnd) { return pWnd && pWnd->m_hWnd && ::IsWindow(pWnd->m_hWnd); }

BOOL WGroup::TreeExists() const { return m_tree.m_hWnd && ::IsWindow(m_tree.m_hWnd); }

// Leaves both lists alone: the caller adds the rollup here and takes it off its old group. With
// either window missing only the pointer changes, and ActivateRollup names this group as parent
// when it creates the window.
void WGroup::AdoptRollup(WRollup* pRollup) {
  pRollup->m_pParentWnd = this;
  if (HasWindow(pRollup) && m_hWnd) ::SetParent(pRollup->m_hWnd, m_hWnd);
}

void WGroup::AddRollup(WRollup* pRollup) {
  if (!pRollup) return;
  AdoptRollup(pRollup);
  // Sent rather than posted, so the command is handled while m_pCurrent still names the rollup to
  // close.
  if (m_pCurrent && HasWindow(m_pCurrent)) m_pCurrent->SendMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
  m_rollups.Add(pRollup);
  // Set before SelectRollup, so the selection notice finds the new rollup already current.
  m_pCurrent = pRollup;
  if (TreeExists()) {
    m_tree.AddRollupItem(pRollup);
    m_tree.SelectRollup(pRollup);
  }
}

// Takes the rollup off the list without closing or deleting it; from then on the caller is
// responsible for it. The last one left becomes current: of A, B and C, removing B makes C
// current, removing C makes B current.
void WGroup::RemoveRollup(WRollup* pRollup) {
  INT_PTR index = IndexOf(pRollup);
  if (index < 0) return;
  m_rollups.RemoveAt(index);
  m_pCurrent = m_rollups.GetSize() > 0 ? GetRollup(m_rollups.GetSize() - 1) : nullptr;
  if (TreeExists()) {
    // The dragged item is known by its handle; any other by its value (the
    // rollup), never by its title, which another rollup may share.
    if (m_hDragItem) {
      m_tree.DeleteItem(m_hDragItem);
      m_hDragItem = nullptr;
    } else {
      m_tree.RemoveRollupItem(pRollup);
    }
    if (m_rollups.GetSize() < 2 && m_pCurrent) m_tree.SelectRollup(m_pCurrent);
  } else {
    // A handle from a tree that is gone must not be used on a later one.
    m_hDragItem = nullptr;
  }
  // Expanding a group without a window would only ask the application to
  // make its rollup in a group nobody sees.
  if (HasWindow(this)) Expand();
}

void WGroup::TakeRollupsFrom(WGroup* pOther) {
  if (!pOther || pOther == this) return;
  for (INT_PTR i = 0; i < pOther->m_rollups.GetSize(); ++i) {
    WRollup* rollup = pOther->GetRollup(i);
    if (!rollup) continue;
    AdoptRollup(rollup);
    m_rollups.Add(rollup);
    m_pCurrent = rollup;
    if (TreeExists()) m_tree.AddRollupItem(rollup);
  }
  // The destructor deletes what its list holds, so the other list must be emptied or both groups
  // would delete the same rollups.
  pOther->m_rollups.RemoveAll();
  pOther->m_pCurrent = nullptr;
}

// The rollups move from pSource into this group; pSource stays behind, empty, and is not deleted
// here.
void WGroup::MergeInto(WGroup* pSource) {
  if (!pSource || pSource == this) return;
  if (m_pCurrent && m_pCurrent->m_bOpen && HasWindow(m_pCurrent))
    m_pCurrent->SendMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
  // Read before TakeRollupsFrom, which clears pSource's current rollup and makes the last one
  // taken current here.
  WRollup* remembered = pSource->GetCurrentOrFirst();
  TakeRollupsFrom(pSource);
  if (remembered) {
    // Current before it is selected, so that the selection notice finds it
    // current and only gives it the focus.
    m_pCurrent = remembered;
    if (TreeExists()) m_tree.SelectRollup(remembered);
  }
  Expand();
}

// Changes both groups, since kept rollups leave the other one. The rollups are added to those
// already here, and this group's m_pCurrent stays as it was.
void WGroup::CopyFrom(WGroup& other) {
  m_pManager = other.m_pManager;
  m_nGroupId = other.m_nGroupId;
  m_nCaptionStringId = other.m_nCaptionStringId;
  // The flag is copied without a window, which is why EnsureWindow tests the handle too.
  m_bOpen = other.m_bOpen;
  m_nOption1 = other.m_nOption1;
  m_bCollapsed = other.m_bCollapsed;
  m_bSavedCollapsed = other.m_bSavedCollapsed;
  m_nOption2 = other.m_nOption2;
  m_bDraggingGroup = other.m_bDraggingGroup;
  m_bDraggingRollup = other.m_bDraggingRollup;
  m_bDocked = other.m_bDocked;
  m_nSide = other.m_nSide;
  m_pParentWnd = other.m_pParentWnd;
  m_pCommandTarget = other.m_pCommandTarget;
  m_bStayOpen = other.m_bStayOpen;
  m_bShowTree = other.m_bShowTree;
  m_bDestroyKept = other.m_bDestroyKept;
  m_strCaption = other.m_strCaption;
  // A kept rollup moves here (the other group no longer holds it, so that
  // only one group deletes it); any other is copied.
  for (INT_PTR i = 0; i < other.m_rollups.GetSize();) {
    WRollup* rollup = other.GetRollup(i);
    if (rollup && rollup->m_nKeepMarker == kKeptRollup) {
      other.m_rollups.RemoveAt(i);
      if (other.m_pCurrent == rollup) other.m_pCurrent = nullptr;
      AdoptRollup(rollup);
      m_rollups.Add(rollup);
      if (TreeExists()) m_tree.AddRollupItem(rollup);
      // The index stays: after a removal the next rollup has moved into this place. With A kept
      // and B not, taking A from index 0 puts B there.
      continue;
    }
    if (rollup) {
      WRollup* copy = new WRollup(this);
      copy->CopyFrom(*rollup);
      m_rollups.Add(copy);
      if (TreeExists()) m_tree.AddRollupItem(copy);
    }
    ++i;
  }
}

BOOL WGroup::AskRollupsToClose(BOOL bIncludeKept) {
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i) {
    WRollup* rollup = GetRollup(i);
    if (!rollup || !HasWindow(rollup)) continue;
    if (rollup->m_nKeepMarker == kKeptRollup && !bIncludeKept) continue;
    // The rollup answers through lParam by writing a nonzero value to refuse; one that ignores the
    // message agrees.
    LONG refused = 0;
    rollup->SendMessage(WM_ROLLUP_MAYCLOSE, 0, reinterpret_cast<LPARAM>(&refused));
    // The first refusal ends the round. The rollups before it were merely asked, so nothing has to
    // be undone.
    if (refused) return FALSE;
  }
  return TRUE;
}

void WGroup::CloseRollupWindows() {
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i) {
    WRollup* rollup = GetRollup(i);
    if (!rollup || !rollup->m_bOpen || !HasWindow(rollup)) continue;
    // ActivateRollup clears this mark so that a kept rollup survives its own closing; here its
    // window must go with the group.
    if (rollup->m_nKeepMarker == kKeptRollup) rollup->m_bDestroyOnClose = TRUE;
    rollup->SendMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
  }
}

// ---------------------------------------------------------------------------
// The window.

void WGroup::RepaintCaption() {
  // A hidden window's frame is painted when it is shown.
  if (HasWindow(this) && ::IsWindowVisible(m_hWnd)) ::SendMessageA(m_hWnd, WM_NCPAINT, 1, 0);
}

void WGroup::SaveRestoreRect() {
  if (!HasWindow(this)) return;
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  // Stored relative to the parent's client area, so the group reopens at the same place in a frame
  // that has moved. With the client origin at (100, 50), a group at (130, 90) is stored as (30,
  // 40); EnsureWindow converts back. Without a parent window, screen coordinates are kept.
  HWND frame = AfxGetSafeHwnd(m_pParentWnd);
  if (frame && ::IsWindow(frame)) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(frame, &a);
    ::ScreenToClient(frame, &b);
    r = {a.x, a.y, b.x, b.y};
  }
  m_rcRestore = r;
}

BOOL WGroup::EnsureWindow() {
  if (m_bOpen && HasWindow(this)) return TRUE;
  // A window still waiting for the close posted to it goes now; the new one
  // replaces it.
  if (HasWindow(this)) DestroyWindow();
  // Taken now because m_rcClient is overwritten below. During a rollup drag it carries the
  // position wanted for the new window.
  POINT requested{m_rcClient.left, m_rcClient.top};
  if (!Create(kGroupTemplateId, m_pParentWnd, 0)) {
    m_bOpen = FALSE;
    return FALSE;
  }
  m_bOpen = TRUE;
  GroupShared& shared = GroupSharedData();
  if (!shared.captionPainted && ::IsRectEmpty(&shared.captionRect)) shared.captionRect = GroupCaptionRectFor(m_hWnd);
  if (m_strCaption.IsEmpty() && m_pManager) {
    CString name;
    if (m_pManager->MakeUniqueGroupName(name)) m_strCaption = name;
    RepaintCaption();
  }
  ::GetClientRect(m_hWnd, &m_rcClient);
  m_rcClient.left -= 1;
  m_rcClient.right += 1;
  // The position wanted by a drag wins over the remembered one; with neither, the window stays
  // where Create put it.
  if (m_bDraggingRollup) {
    ::SetWindowPos(m_hWnd, nullptr, requested.x, requested.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (!::IsRectEmpty(&m_rcRestore)) {
    POINT p{m_rcRestore.left, m_rcRestore.top};
    HWND frame = AfxGetSafeHwnd(m_pParentWnd);
    if (frame && ::IsWindow(frame)) ::ClientToScreen(frame, &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  FillTree();
  return TRUE;
}

void WGroup::FillTree() {
  if (m_strCaption.IsEmpty() && m_pManager) {
    CString name;
    if (m_pManager->MakeUniqueGroupName(name)) m_strCaption = name;
    RepaintCaption();
  }
  if (!TreeExists()) return;
  m_tree.DeleteAllItems();
  // DeleteAllItems removed the root as well, so its old handle is dropped before AddRoot.
  m_tree.m_hRoot = nullptr;
  HTREEITEM root = m_tree.AddRoot(m_strCaption);
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i)
    if (WRollup* rollup = GetRollup(i)) m_tree.AddRollupItem(rollup);
  // Comes after the rollups are added, since a tree item without children does not expand.
  if (root) m_tree.Expand(root, TVE_EXPAND);
}

// A nonzero initValue is stored as item 1 of a rollup that is not open and handed to Create.
// Expand reads item 1 and passes it here again, so a rollup gets its value back. Zero leaves the
// stored value alone.
void WGroup::ActivateRollup(WRollup* pRollup, LPARAM initValue) {
  if (!pRollup) return;
  if (!pRollup->m_bOpen) {
    if (initValue) pRollup->SetItem(1, reinterpret_cast<void*>(initValue));
    // A rollup that is not open may still have its window; that window is used again instead of
    // creating a second one.
    BOOL made = HasWindow(pRollup);
    if (!made) made = pRollup->Create(UINT(pRollup->m_nTemplateId), this, initValue);
    if (made) pRollup->m_bOpen = TRUE;
    m_pCurrent = pRollup;
    if (TreeExists()) m_tree.SelectRollup(pRollup);
  } else if (pRollup->m_nKeepMarker == kKeptRollup && pRollup != m_pCurrent) {
    m_pCurrent = pRollup;
    if (TreeExists()) m_tree.SelectRollup(pRollup);
  }
  // The window tells whether the rollup is kept (its caption marks it).
  if (pRollup->m_bOpen && pRollup->m_nKeepMarker == kKeptRollup) pRollup->m_bDestroyOnClose = FALSE;
  // Placed and sized before it is shown, so the rollup appears at its final place.
  FitToRollup(pRollup);
  if (HasWindow(pRollup)) {
    pRollup->ShowWindow(SW_SHOW);
    ::SetFocus(pRollup->m_hWnd);
  }
}

void WGroup::FitToRollup(WRollup* pRollup) {
  if (!pRollup || !HasWindow(this)) return;
  int width = 0, height = 0;
  if (HasWindow(pRollup)) {
    RECT r;
    ::GetWindowRect(pRollup->m_hWnd, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  const RECT& saved = pRollup->m_rcSaved;
  // A saved size wins over the window's: a window of 180 by 200 with a saved 180 by 240 becomes
  // 180 by 240. A rollup without a window gets its size from here alone.
  if (!::IsRectEmpty(&saved) && (saved.right - saved.left != width || saved.bottom - saved.top != height)) {
    width = saved.right - saved.left;
    height = saved.bottom - saved.top;
  }
  int groupWidth = width + 12;
  bool alone = m_rollups.GetSize() == 1;
  bool showTree = m_bShowTree && m_rollups.GetSize() > 1 && TreeExists();
  int y = 4, treeBottom = 0;
  if (TreeExists()) {
    if (showTree) {
      RECT tr;
      ::GetWindowRect(m_tree.m_hWnd, &tr);
      POINT p{tr.left, tr.top};
      ::ScreenToClient(m_hWnd, &p);
      treeBottom = p.y + (tr.bottom - tr.top);
      ::SetWindowPos(m_tree.m_hWnd, nullptr, p.x, p.y, width + 2, tr.bottom - tr.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      // The rollup starts 4 pixels below the tree, or 4 below the top without one: a tree ending
      // at 60 puts it at 64.
      y = treeBottom + 4;
    } else {
      m_tree.ShowWindow(SW_HIDE);
    }
  }
  if (HasWindow(pRollup))
    ::SetWindowPos(pRollup->m_hWnd, nullptr, 4, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT caption = GroupCaptionRectFor(m_hWnd);
  // The 8 is the gap of 4 above the rollup and 4 below it. A caption of 15, a rollup of 200 and a
  // tree ending at 60 give 283.
  int groupHeight = (caption.bottom - caption.top) + 8 + height + treeBottom;
  // The user can size a group only while it holds a single rollup, because OnSize passes the
  // change on to that one alone.
  bool sizable = pRollup->m_bSizable && alone;
  if (sizable) groupHeight += ::GetSystemMetrics(SM_CYBORDER);
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  // Docked on the right, the right edge stays put: at 1000 with a width of 192 the group starts at
  // 808.
  int x = (m_bDocked && m_nSide == kGroupSideRight) ? wr.right - groupWidth : wr.left;
  // The frame first, so that the size limits of a sizable frame do not
  // hold the new size back.
  DWORD style = GetStyle();
  DWORD wanted = sizable ? (style | WS_THICKFRAME) : (style & ~DWORD(WS_THICKFRAME));
  // The group's own sizes below follow the rollup's: OnSize, which makes a
  // sizable rollup follow the group the user sizes, must not grow it again
  // by the change.
  ::SetRectEmpty(&m_rcLastClient);
  // The frame change can bring a WM_SIZE, and OnSize then fills m_rcLastClient again; hence it is
  // emptied a second time before the resizing.
  if (wanted != style) {
    ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG(wanted));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  ::SetRectEmpty(&m_rcLastClient);
  ::SetWindowPos(m_hWnd, nullptr, x, wr.top, groupWidth, groupHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  m_bCollapsed = FALSE;
  RepaintCaption();
  // If the window took groupHeight above, the animation loop ends at once, and the call serves to
  // measure m_rcLastClient for the user's next sizing.
  AnimateHeight(groupHeight);
}

void WGroup::AnimateHeight(int nHeight) {
  if (!HasWindow(this)) return;
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  auto take = [&](int h) {
    ::SetRectEmpty(&m_rcLastClient);  // the rollup does not follow the steps
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The user's sizing is measured from here (no WM_SIZE comes when the
    // size did not change).
    ::GetClientRect(m_hWnd, &m_rcLastClient);
  };
  // A hidden window, or one just a pixel too tall, takes the final height without animation.
  if (::IsWindowVisible(m_hWnd) && height != nHeight + 1) {
    int d = nHeight - height;
    // The steps grow as the animation runs. From 100 to 200, step is 26 and increment 7, so the
    // heights are 100, 126, 159 and 199; the next, 246, is past the target, and 200 is set after
    // the loop.
    int step = d / 4 + 1, increment = d / 16 + 1;
    int direction = d < 0 ? -1 : 1;
    // A step that does not move toward the target (a small shrink makes the
    // first steps point away, and the increment can bring a shrinking step
    // to 0) ends the animation; the final height is set below.
    while (direction * height < direction * nHeight && direction * step > 0) {
      take(height);
      ::UpdateWindow(m_hWnd);
      height += step;
      step += increment;
      // Waits until the tick count changes, so that a fast machine does not run through the steps
      // unseen.
      DWORD tick = ::GetTickCount();
      while (::GetTickCount() == tick) ::Sleep(1);
    }
  }
  take(nHeight);
}

void WGroup::Collapse(BOOL bAtOnce) {
  if (m_bCollapsed) return;
  // Set before any resizing, so that OnSize leaves the rollup at its size while the group shrinks
  // around it. A group without a window changes only this state.
  m_bCollapsed = TRUE;
  if (TreeExists()) m_tree.ShowWindow(SW_HIDE);
  if (!HasWindow(this)) return;
  RECT caption = GroupCaptionRectFor(m_hWnd);
  int captionHeight = caption.bottom - caption.top;
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  // At once, the strip height is used directly; otherwise the full height stays for now and
  // AnimateHeight does the shrinking.
  int height = bAtOnce ? captionHeight : wr.bottom - wr.top;
  // The thick frame goes before the size changes, so that a sizable
  // rollup's limits do not hold the strip open.
  if (m_pCurrent && m_pCurrent->m_bSizable && (GetStyle() & WS_THICKFRAME)) {
    ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG(GetStyle() & ~DWORD(WS_THICKFRAME)));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RepaintCaption();
  }
  if (m_nSide != kGroupSideRight) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (m_bDocked) {
    // The strip narrows to the caption's width toward the right edge: with the edge at 1000 and a
    // width of 150 it starts at 850.
    int width = caption.right - caption.left;
    ::SetWindowPos(m_hWnd, nullptr, wr.right - width, wr.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (!bAtOnce) AnimateHeight(captionHeight);
}

void WGroup::MoveToColumnEnd(WGroup* pGroup) {
  // The test comes before the removal, since AddGroup would otherwise bring in a group the manager
  // did not hold.
  if (!m_pManager || !pGroup || !m_pManager->IsManagedGroup(pGroup)) return;
  m_pManager->RemoveGroup(pGroup);
  m_pManager->AddGroup(pGroup, -1);
}

BOOL WGroup::Expand() {
  if (m_bDocked && m_pManager) {
    WGroup* expanded = m_pManager->FindExpandedDockedGroup(m_nSide);
    if (expanded && expanded != this) {
      // Asked before anything is changed, so returning FALSE leaves both groups as they were.
      if (!AskRollupsToClose(FALSE)) return FALSE;
      if (HasWindow(expanded))
        expanded->SendMessage(WM_COMMAND, ID_GROUP_COLLAPSE, 0);
      else
        expanded->CollapseCommand();
    }
    // A group that is already the expanded one keeps its place in the column; with another or none
    // expanded, this one moves and the column is laid out again.
    if (expanded != this) {
      MoveToColumnEnd(this);
      m_pManager->LayoutColumn(this);
    }
  }
  WRollup* current = m_pCurrent;
  if (!current) return TRUE;
  if (HasWindow(current)) {
    ActivateRollup(current, reinterpret_cast<LPARAM>(current->GetItem(1)));
  } else if (m_pCommandTarget && HasWindow(m_pCommandTarget)) {
    // The application makes the missing rollup in answer to its command. The mask keeps the upper
    // word, the notification code, at 0 as for a menu command: 0x12345 is sent as 0x2345.
    m_pCommandTarget->SendMessage(WM_COMMAND, WPARAM(UINT(current->m_nCommandId) & 0xFFFF), 0);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Messages of the window's life.

void WGroup::OnClose() {
  // The rollups are closed by command while the group's window still exists; destroying it first
  // would take their windows along without that command.
  CloseRollupWindows();
  ::SetFocus(m_hWnd);
  DestroyWindow();
}

void WGroup::OnDestroy() {
  // The window still exists in WM_DESTROY, so this is the last chance to read its place, whichever
  // way it is being destroyed.
  SaveRestoreRect();
  m_bOpen = FALSE;
  WDialog::OnDestroy();
}

LRESULT WGroup::OnActivateMsg(WPARAM wParam, LPARAM lParam) {
  // Posted, so that the change of activation finishes before the group goes. A busy current rollup
  // holds the group open, and EnsureWindow replaces a window still waiting for this message.
  if (LOWORD(wParam) == WA_INACTIVE && m_bOpen && !m_bStayOpen && !(m_pCurrent && m_pCurrent->GetBusy()))
    PostMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
  return DefWindowProc(WM_ACTIVATE, wParam, lParam);
}

// Ends WM_HELP here; the default handling would pass it on to the parent or owner window.
LRESULT WGroup::OnHelpMsg(WPARAM, LPARAM) { return 0; }

void WGroup::OnSize(UINT nType, int cx, int cy) {
  Default();
  RECT client{0, 0, cx, cy};
  if (m_rollups.GetSize() == 1 && !m_bCollapsed) {
    WRollup* rollup = GetRollup(0);
    // An empty m_rcLastClient marks a size the group gave itself, which the rollup must not
    // follow.
    if (rollup && rollup->m_bOpen && rollup->m_bSizable && HasWindow(rollup) && !::IsRectEmpty(&m_rcLastClient) &&
        !::EqualRect(&m_rcLastClient, &client)) {
      // The rollup grows by the same amount as the client area: from 200 to 230 wide makes it 30
      // wider.
      int dx = cx - (m_rcLastClient.right - m_rcLastClient.left);
      int dy = cy - (m_rcLastClient.bottom - m_rcLastClient.top);
      RECT r;
      ::GetWindowRect(rollup->m_hWnd, &r);
      ::SetWindowPos(rollup->m_hWnd, nullptr, 0, 0, (r.right - r.left) + dx, (r.bottom - r.top) + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
  }
  (void)nType;
  // Stored for the group's own changes too, so that the next difference is counted from the
  // present size.
  m_rcLastClient = client;
}

LRESULT WGroup::OnGetMinMaxInfoMsg(WPARAM, LPARAM lParam) {
  MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
  if (!info) return 0;
  RECT wr, cr;
  ::GetWindowRect(m_hWnd, &wr);
  ::GetClientRect(m_hWnd, &cr);
  int ncWidth = (wr.right - wr.left) - (cr.right - cr.left);
  int ncHeight = (wr.bottom - wr.top) - (cr.bottom - cr.top);
  if (m_pCurrent && m_pCurrent->m_bSizable && HasWindow(m_pCurrent)) {
    MINMAXINFO asked{};
    m_pCurrent->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&asked));
    // Both limits must be given; a rollup that leaves either at 0 gets the general minimum below.
    if (asked.ptMinTrackSize.x && asked.ptMinTrackSize.y) {
      // The 8 is the margin around the rollup: a minimum of 150 with 6 pixels of frame gives 164.
      info->ptMinTrackSize.x = asked.ptMinTrackSize.x + 8 + ncWidth;
      info->ptMinTrackSize.y = asked.ptMinTrackSize.y + 8 + ncHeight;
      return 0;
    }
  }
  // Room for three caption buttons and 12 pixels: buttons 16 wide give 60 plus the frame. The
  // least height is the non-client part alone, so that the group can shrink to its strip.
  info->ptMinTrackSize.x = 3 * GroupSharedData().buttonWidth + 12 + ncWidth;
  info->ptMinTrackSize.y = ncHeight;
  return 0;
}
