// "SysTreeView32": a hierarchy of items shown as indented rows, with lines,
// expand buttons, images and state images (check boxes with
// TVS_CHECKBOXES), selection, keyboard navigation, label editing in an
// "Edit" child, begin-drag detection and vertical scrolling.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/comctl/ccpriv.h"

// Keeps a tree of heap-allocated items whose addresses serve as HTREEITEM handles, and draws the
// expanded part as rows. Tree::live lists the existing items, and Item checks a caller's handle
// against it before use. Rows flattens the tree into display order; Box turns an item and its row
// into coordinates that Paint, HitTest and the label editor share. TreeProc passes messages to
// Select, Expand, Insert, Delete and the edit functions. Notifications let the parent call back
// and delete items, so several steps look into live again afterwards. Structural changes must end
// in Changed, which corrects the scroll position and repaints.
struct TREEITEM {
  std::string text;
  // While set, text is unused and TextOf asks the parent each time.
  bool callbackText = false;
  int image = 0;
  int selImage = 0;
  // TVIS_ flags together with the state image number, which the STATEIMAGEMASK macros pack into
  // the same word.
  UINT state = 0;
  int children = -2;  // cChildren as set (1, 0 or I_CHILDRENCALLBACK); -2: from the real children
  LPARAM param = 0;
  // Top-level items point to Tree::root; the root alone has null here. Tests of the form p->parent
  // therefore tell real items from the root.
  TREEITEM* parent = nullptr;
  // Owned in display order and freed through Free.
  std::vector<TREEITEM*> kids;
};

namespace {

constexpr UINT_PTR kEditTimer = 0x7E01;
// Odd, so that kBox / 2 = 4 leaves a middle pixel for the bars of plus and minus.
constexpr int kBox = 9;  // the expand button's size

struct Tree {
  TREEITEM root;  // holds the top-level items; never handed out
  // Insert adds and Free removes. The root is not in it, so its size is also the answer to
  // TVM_GETCOUNT.
  std::unordered_set<TREEITEM*> live;
  // The selected item or null. Delete moves or clears it before the item is freed.
  TREEITEM* caret = nullptr;
  TREEITEM* drop = nullptr;
  // UpdateScroll keeps it between 0 and the last position that still fills the page.
  int top = 0;  // index of the first row shown
  HIMAGELIST images = nullptr;
  // Either a list set by the caller or ownChecks; only ownChecks is destroyed with the window.
  HIMAGELIST states = nullptr;
  HIMAGELIST ownChecks = nullptr;  // the check box pictures of TVS_CHECKBOXES
  HFONT font = nullptr;
  int indent = 19;
  int itemHeight = 0;  // set by TVM_SETITEMHEIGHT; 0 = from the font and images
  // CLR_NONE stands for the system colour, looked up at each paint.
  COLORREF back = CLR_NONE;
  COLORREF fore = CLR_NONE;
  // Set and cleared together with editing. EditSubclass compares itself with this handle to see
  // whether its edit is still the current one.
  HWND edit = nullptr;
  TREEITEM* editing = nullptr;
  // True from the button press until release, the start of a drag or loss of the capture.
  bool pressing = false;
  POINT pressAt{0, 0};
  TREEITEM* pressItem = nullptr;
  // The press hit the label of an item that was already the caret; the release then starts the
  // timer that opens the editor.
  bool editArmed = false;
};

HTREEITEM H(TREEITEM* n) { return reinterpret_cast<HTREEITEM>(n); }

// Only the address is compared, so a stale or invented handle gives null without being read.
// TVI_ROOT gives null too and has to be handled by the caller.
TREEITEM* Item(Tree* t, HTREEITEM h) {
  auto* n = reinterpret_cast<TREEITEM*>(h);
  return t->live.count(n) ? n : nullptr;
}

bool HasChildren(const TREEITEM* n) {
  // With -2 the real children decide. A value set by the caller wins over them, so an item can
  // show a button before its children are inserted.
  if (n->children == -2) return !n->kids.empty();
  return n->children != 0;
}

bool Expanded(const TREEITEM* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Top-level items have level 0: their parent is the root, whose own parent is null, and the loop
// ends at once.
int Level(const TREEITEM* n) {
  int l = 0;
  for (const TREEITEM* p = n->parent; p && p->parent; p = p->parent) ++l;
  return l;
}

// The rows shown, in order.
void Rows(const TREEITEM* n, std::vector<TREEITEM*>* out) {
  // Depth first, with each item before its children; what lies below a collapsed item is left out.
  for (TREEITEM* k : n->kids) {
    out->push_back(k);
    if (Expanded(k)) Rows(k, out);
  }
}

// Built anew on each call, so it cannot go stale, but every call walks all expanded items. The
// pointers in the result hold only until something is deleted.
std::vector<TREEITEM*> Rows(Tree* t) {
  std::vector<TREEITEM*> out;
  Rows(&t->root, &out);
  return out;
}

// Gives -1 for an item hidden below a collapsed one.
int RowOf(Tree* t, const TREEITEM* n) {
  std::vector<TREEITEM*> rows = Rows(t);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int ItemHeight(HWND hwnd, Tree* t) {
  if (t->itemHeight > 0) return t->itemHeight;
  // A line height of 13 gives 16; images 32 pixels high raise that to 32, smaller ones change
  // nothing.
  int h = CcLineHeight(hwnd, t->font) + 3;
  int cx, cy;
  if (t->images && ImageList_GetIconSize(t->images, &cx, &cy) && cy > h) h = cy;
  if (t->states && ImageList_GetIconSize(t->states, &cx, &cy) && cy > h) h = cy;
  return h;
}

int VisibleRows(HWND hwnd, Tree* t) {
  RECT c;
  GetClientRect(hwnd, &c);
  int h = ItemHeight(hwnd, t);
  // Counts whole rows: a client height of 100 with rows of 16 gives 6, although part of a seventh
  // can be seen.
  return h > 0 ? c.bottom / h : 0;
}

bool RootLines(HWND hwnd) {
  DWORD s = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  return (s & TVS_LINESATROOT) && (s & (TVS_HASLINES | TVS_HASBUTTONS));
}

// The parts of a row, left to right, in client coordinates.
struct RowBox {
  // Negative for rows above the first one shown.
  int y = 0, h = 0;
  int button = 0;      // left of the indent column holding the button (-1: none)
  int stateIcon = 0;   // left of the state image
  int icon = 0;        // left of the image
  int label = 0;       // left of the label
  int labelEnd = 0;
};

std::string TextOf(HWND hwnd, Tree* t, TREEITEM* n);

RowBox Box(HWND hwnd, Tree* t, TREEITEM* n, int row) {
  RowBox b;
  b.h = ItemHeight(hwnd, t);
  b.y = (row - t->top) * b.h;
  // With an indent of 19 and root lines, an item of level 1 gets x = 38 and its button column at
  // 19. Without root lines a top-level item starts at 0 and has no button column.
  int x = Level(n) * t->indent + (RootLines(hwnd) ? t->indent : 0);
  b.button = (Level(n) > 0 || RootLines(hwnd)) ? x - t->indent : -1;
  b.stateIcon = x;
  int cx, cy;
  // State image 0 means none and takes no room.
  if (t->states && STATEIMAGEMASKTOINDEX(n->state) && ImageList_GetIconSize(t->states, &cx, &cy)) x += cx;
  b.icon = x;
  // A 16 pixel image at 38 puts the label at 38 + 16 + 3 = 57.
  if (t->images && ImageList_GetIconSize(t->images, &cx, &cy)) x += cx + 3;
  b.label = x;
  // The 4 extra pixels leave room around the text, which Paint starts 2 pixels in. For a callback
  // text this call notifies the parent, so working out a box can run the parent's code.
  b.labelEnd = x + CcTextWidth(hwnd, t->font, TextOf(hwnd, t, n)) + 4;
  return b;
}

void Invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void UpdateScroll(HWND hwnd, Tree* t) {
  int count = static_cast<int>(Rows(t).size());
  int page = VisibleRows(hwnd, t);
  // With 20 rows and a page of 6 the last top row is 14. The clamp comes before the style test,
  // because a tree without a scroll bar still scrolls by keyboard and wheel.
  int maxTop = count > page ? count - page : 0;
  if (t->top > maxTop) t->top = maxTop;
  if (t->top < 0) t->top = 0;
  if (GetWindowLongA(hwnd, GWL_STYLE) & TVS_NOSCROLL) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = count > 0 ? count - 1 : 0;
  // Windows limits the position to nMax - nPage + 1, here 19 - 6 + 1 = 14, the same as maxTop.
  si.nPage = static_cast<UINT>(page > 0 ? page : 1);
  si.nPos = t->top;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void Changed(HWND hwnd, Tree* t) {
  UpdateScroll(hwnd, t);
  Invalidate(hwnd);
}

void FillItem(HWND hwnd, Tree* t, TREEITEM* n, TVITEMA* out);

// TVN_GETDISPINFO for the callback fields of an item.
void AskDisplay(HWND hwnd, Tree* t, TREEITEM* n, UINT mask, TVITEMA* got, char* buffer, int size) {
  NMTVDISPINFOA d{};
  d.item.mask = mask;
  d.item.hItem = H(n);
  d.item.state = n->state;
  d.item.lParam = n->param;
  d.item.pszText = buffer;
  d.item.cchTextMax = size;
  // An empty string is left if the parent does not answer.
  if (buffer && size > 0) buffer[0] = 0;
  CcNotify(hwnd, TVN_GETDISPINFOA, &d.hdr);
  *got = d.item;
  // The parent wants its answer kept. Only the fields asked for are stored, and the item then
  // stops asking for them.
  if (d.item.mask & TVIF_DI_SETITEM) {
    if ((mask & TVIF_TEXT) && d.item.pszText) {
      n->text = d.item.pszText;
      n->callbackText = false;
    }
    if (mask & TVIF_IMAGE) n->image = d.item.iImage;
    if (mask & TVIF_SELECTEDIMAGE) n->selImage = d.item.iSelectedImage;
    if (mask & TVIF_CHILDREN) n->children = d.item.cChildren;
  }
}

std::string TextOf(HWND hwnd, Tree* t, TREEITEM* n) {
  if (!n->callbackText) return n->text;
  char buffer[260];
  TVITEMA got{};
  AskDisplay(hwnd, t, n, TVIF_TEXT, &got, buffer, sizeof buffer);
  // The parent may have pointed pszText at a string of its own, so the answer is read through the
  // pointer and not from buffer.
  return got.pszText ? std::string(got.pszText) : std::string();
}

// Unless the image is I_IMAGECALLBACK the stored number is used. The query starts from a zeroed
// record, so a parent that does not answer gets image 0.
int ImageOf(HWND hwnd, Tree* t, TREEITEM* n, bool selected) {
  int v = selected ? n->selImage : n->image;
  if (v != I_IMAGECALLBACK) return v;
  TVITEMA got{};
  AskDisplay(hwnd, t, n, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, &got, nullptr, 0);
  return selected ? got.iSelectedImage : got.iImage;
}

// The text is not sent along; the parent finds the item by handle or param.
void ItemRecord(TREEITEM* n, TVITEMA* out) {
  out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  out->hItem = H(n);
  out->state = n ? n->state : 0;
  out->stateMask = 0xFFFF;
  out->lParam = n ? n->param : 0;
}

// A null item leaves its half of the record zeroed. The parent's answer is returned, and Select
// and Expand take non-zero as a refusal.
LRESULT NotifyTree(HWND hwnd, UINT code, UINT action, TREEITEM* oldItem, TREEITEM* newItem, POINT pt = POINT{0, 0}) {
  NMTREEVIEWA nm{};
  nm.action = action;
  if (oldItem) ItemRecord(oldItem, &nm.itemOld);
  if (newItem) ItemRecord(newItem, &nm.itemNew);
  nm.ptDrag = pt;
  return CcNotify(hwnd, code, &nm.hdr);
}

void EnsureVisible(HWND hwnd, Tree* t, TREEITEM* n);
bool Expand(HWND hwnd, Tree* t, TREEITEM* n, UINT code, bool byUser);

// Moves the caret: TVN_SELCHANGING (non-zero keeps the old one), then
// TVN_SELCHANGED.
bool Select(HWND hwnd, Tree* t, TREEITEM* n, UINT action) {
  // Selecting the caret again succeeds without a notification.
  if (n == t->caret) return true;
  TREEITEM* old = t->caret;
  if (NotifyTree(hwnd, TVN_SELCHANGINGA, action, old, n)) return false;
  // The handler of TVN_SELCHANGING may have deleted the old item, so it is touched only while it
  // is live.
  if (old && t->live.count(old)) old->state &= ~TVIS_SELECTED;
  t->caret = n;
  if (n) {
    // The flag and the caret are set together because Paint shows a selection only where both
    // agree.
    n->state |= TVIS_SELECTED;
    EnsureVisible(hwnd, t, n);
  }
  Invalidate(hwnd);
  // Tested again, since making the new item visible can expand parents and so run further
  // handlers.
  NotifyTree(hwnd, TVN_SELCHANGEDA, action, old && t->live.count(old) ? old : nullptr, n);
  return true;
}

// An item is not its own ancestor, so callers that mean the whole branch also compare the item
// itself. A null item gives false.
bool IsAncestor(const TREEITEM* a, const TREEITEM* n) {
  for (const TREEITEM* p = n ? n->parent : nullptr; p; p = p->parent)
    if (p == a) return true;
  return false;
}

void DeleteKids(HWND hwnd, Tree* t, TREEITEM* n);

// Expands, collapses or toggles.  The parent hears of it when the user did
// it, and through TVM_EXPAND until the item was once expanded.
bool Expand(HWND hwnd, Tree* t, TREEITEM* n, UINT code, bool byUser) {
  // The low two bits hold the action; TVE_COLLAPSERESET is a flag above them.
  UINT what = code & 0x3;
  if (what == TVE_TOGGLE) what = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
  if (what == TVE_EXPAND && Expanded(n)) return true;
  // A reset goes on for a collapsed item too, because its children still have to be deleted.
  if (what == TVE_COLLAPSE && !Expanded(n) && !(code & TVE_COLLAPSERESET)) return true;
  if (what == TVE_EXPAND && !HasChildren(n)) return false;
  bool tell = byUser || !(n->state & TVIS_EXPANDEDONCE);
  // A parent that fills branches late inserts the children in this handler, before the row list is
  // read again.
  if (tell && NotifyTree(hwnd, TVN_ITEMEXPANDINGA, what, nullptr, n)) return false;
  // The same handler may have deleted the item.
  if (!t->live.count(n)) return false;
  if (what == TVE_EXPAND) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    if (code & TVE_COLLAPSERESET) {
      // With the flag gone, the next expansion notifies the parent again, which can then refill
      // the branch.
      n->state &= ~TVIS_EXPANDEDONCE;
      DeleteKids(hwnd, t, n);
    }
    // A hidden caret moves up to the collapsed item.
    if (t->caret && IsAncestor(n, t->caret)) Select(hwnd, t, n, TVC_UNKNOWN);
  }
  Changed(hwnd, t);
  if (tell) NotifyTree(hwnd, TVN_ITEMEXPANDEDA, what, nullptr, n);
  return true;
}

void EnsureVisible(HWND hwnd, Tree* t, TREEITEM* n) {
  // Works from the nearest parent outwards. If the parent window refuses an expansion, the item
  // stays hidden and RowOf gives -1 below.
  for (TREEITEM* p = n->parent; p && p->parent; p = p->parent)
    if (!Expanded(p)) Expand(hwnd, t, p, TVE_EXPAND, false);
  int row = RowOf(t, n);
  int page = VisibleRows(hwnd, t);
  if (row < 0) return;
  // Scrolls no further than needed: a row above becomes the first one, a row below the last whole
  // one. Row 20 with a page of 6 gives top 20 - 6 + 1 = 15.
  if (row < t->top)
    t->top = row;
  else if (page > 0 && row >= t->top + page)
    t->top = row - page + 1;
  Changed(hwnd, t);
}

// Frees the children first. It leaves the parent's kids list alone, so the caller has to remove n
// there, and it does not clear caret or editing, which Delete settles beforehand.
void Free(Tree* t, TREEITEM* n) {
  for (TREEITEM* k : n->kids) Free(t, k);
  t->live.erase(n);
  if (t->drop == n) t->drop = nullptr;
  if (t->pressItem == n) t->pressItem = nullptr;
  delete n;
}

// TVN_DELETEITEM for the item and everything below it, children first.
void TellDeleted(HWND hwnd, Tree* t, TREEITEM* n) {
  // Runs while the branch is still linked and live, so the parent can query the items from its
  // handler.
  for (TREEITEM* k : n->kids) TellDeleted(hwnd, t, k);
  NotifyTree(hwnd, TVN_DELETEITEMA, 0, n, nullptr);
}

void EndEdit(HWND hwnd, Tree* t, bool cancel);

void Delete(HWND hwnd, Tree* t, TREEITEM* n) {
  // The editor goes first: its end notification names the item, which must still exist then.
  if (t->editing && (t->editing == n || IsAncestor(n, t->editing))) EndEdit(hwnd, t, true);
  if (t->caret && (t->caret == n || IsAncestor(n, t->caret))) {
    // The selection moves to a neighbour, or to the parent.
    TREEITEM* p = n->parent;
    auto it = std::find(p->kids.begin(), p->kids.end(), n);
    TREEITEM* next = nullptr;
    // The next sibling is taken, else the previous one, else the parent item. A last top-level
    // item leaves no selection, as the root cannot be selected.
    if (it + 1 != p->kids.end())
      next = *(it + 1);
    else if (it != p->kids.begin())
      next = *(it - 1);
    else if (p->parent)
      next = p;
    // The parent window may refuse the change, but the item goes all the same, so the caret must
    // not keep pointing at it.
    if (!Select(hwnd, t, next, TVC_UNKNOWN)) {
      t->caret = nullptr;
    }
    // A handler may have selected something inside the doomed branch again.
    if (t->caret && (t->caret == n || IsAncestor(n, t->caret))) t->caret = nullptr;
  }
  TellDeleted(hwnd, t, n);
  TREEITEM* p = n->parent;
  p->kids.erase(std::find(p->kids.begin(), p->kids.end(), n));
  Free(t, n);
  // An item that loses its last child counts as collapsed, so children added later stay hidden
  // until it is expanded. The repaint is left to the caller, which may delete several items in a
  // row.
  if (p->parent && p->kids.empty()) p->state &= ~TVIS_EXPANDED;
}

void DeleteKids(HWND hwnd, Tree* t, TREEITEM* n) {
  while (!n->kids.empty()) Delete(hwnd, t, n->kids.back());
}

// Compares byte by byte without regard to case; a text that is the start of the other comes first.
// Digits are plain characters, so "item 10" sorts before "item 2".
int CompareText(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast matters: tolower is undefined for negative values, which bytes above 127 have where
    // char is signed.
    int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void TakeFields(TREEITEM* n, const TVITEMA& in) {
  if (in.mask & TVIF_TEXT) {
    n->callbackText = in.pszText == LPSTR_TEXTCALLBACKA;
    n->text = n->callbackText ? std::string() : CcString(in.pszText);
  }
  if (in.mask & TVIF_IMAGE) n->image = in.iImage;
  if (in.mask & TVIF_SELECTEDIMAGE) n->selImage = in.iSelectedImage;
  if (in.mask & TVIF_PARAM) n->param = in.lParam;
  if (in.mask & TVIF_CHILDREN) n->children = in.cChildren;
  // Replaces just the bits named in stateMask. Setting TVIS_SELECTED this way does not move the
  // caret; that is Select's work.
  if (in.mask & TVIF_STATE) n->state = (n->state & ~in.stateMask) | (in.state & in.stateMask);
}

TREEITEM* Insert(HWND hwnd, Tree* t, const TVINSERTSTRUCTA* is) {
  // Null and TVI_ROOT both mean the top level; any other handle must be live, or nothing is
  // inserted.
  TREEITEM* parent = (!is->hParent || is->hParent == TVI_ROOT) ? &t->root : Item(t, is->hParent);
  if (!parent) return nullptr;
  auto* n = new TREEITEM;
  n->parent = parent;
  TVITEMA in = is->item;
  UINT keep = 0;
  // A new item cannot bring its own selection, which would bypass Select, nor TVIS_EXPANDEDONCE,
  // which would silence the notification of its first expansion.
  if (in.mask & TVIF_STATE) keep = in.stateMask & ~(TVIS_SELECTED | TVIS_EXPANDEDONCE);
  in.stateMask = keep;
  TakeFields(n, in);
  // Check boxes start unchecked unless the caller gave a state image.
  if ((GetWindowLongA(hwnd, GWL_STYLE) & TVS_CHECKBOXES) && !(keep & TVIS_STATEIMAGEMASK))
    n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
  auto& kids = parent->kids;
  HTREEITEM after = is->hInsertAfter;
  // The end is the default, so it also serves for TVI_LAST, for null and for a handle that is not
  // among this parent's children.
  size_t at = kids.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    at = 0;
    std::string text = TextOf(hwnd, t, n);
    // Walks past smaller and equal texts, so equal ones stay in order of insertion: "B" goes
    // between "a" and "c". The walk stops at a child with a callback text, and a new item with one
    // goes to the end.
    while (at < kids.size() && !n->callbackText && !kids[at]->callbackText &&
           CompareText(kids[at]->text, text) <= 0)
      ++at;
    if (n->callbackText) at = kids.size();
  } else if (after != TVI_LAST && after) {
    auto it = std::find(kids.begin(), kids.end(), reinterpret_cast<TREEITEM*>(after));
    if (it != kids.end()) at = static_cast<size_t>(it - kids.begin()) + 1;
  }
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), n);
  t->live.insert(n);
  Changed(hwnd, t);
  return n;
}

// Fills just the fields named in the mask. A callback text is resolved through TextOf, while image
// numbers are handed out as stored, I_IMAGECALLBACK included.
void FillItem(HWND hwnd, Tree* t, TREEITEM* n, TVITEMA* out) {
  if (out->mask & TVIF_TEXT) CcCopyOut(TextOf(hwnd, t, n), out->pszText, out->cchTextMax);
  if (out->mask & TVIF_IMAGE) out->iImage = n->image;
  if (out->mask & TVIF_SELECTEDIMAGE) out->iSelectedImage = n->selImage;
  if (out->mask & TVIF_PARAM) out->lParam = n->param;
  if (out->mask & TVIF_CHILDREN) out->cChildren = n->children == -2 ? (n->kids.empty() ? 0 : 1) : n->children;
  // An empty stateMask returns the whole state.
  if (out->mask & TVIF_STATE) out->state = out->stateMask ? (n->state & out->stateMask) : n->state;
}

TREEITEM* Next(Tree* t, TREEITEM* n, UINT code) {
  std::vector<TREEITEM*> rows;
  // These codes work without an item; those in the second switch need one and give null without
  // it.
  switch (code) {
    case TVGN_ROOT:
      return t->root.kids.empty() ? nullptr : t->root.kids.front();
    case TVGN_CARET:
      return t->caret;
    case TVGN_DROPHILITE:
      return t->drop;
    case TVGN_FIRSTVISIBLE:
      rows = Rows(t);
      return t->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(t->top)] : nullptr;
    case TVGN_LASTVISIBLE:
      rows = Rows(t);
      // This is the last row of the expanded tree, even if it is scrolled out of sight.
      return rows.empty() ? nullptr : rows.back();
    case TVGN_CHILD: {
      TREEITEM* p = n ? n : &t->root;
      return p->kids.empty() ? nullptr : p->kids.front();
    }
  }
  if (!n) return nullptr;
  switch (code) {
    case TVGN_PARENT:
      // A top-level item reports no parent, which keeps the root hidden from callers.
      return n->parent && n->parent->parent ? n->parent : nullptr;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      auto& kids = n->parent->kids;
      auto it = std::find(kids.begin(), kids.end(), n);
      if (code == TVGN_NEXT) return it + 1 != kids.end() ? *(it + 1) : nullptr;
      return it != kids.begin() ? *(it - 1) : nullptr;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      rows = Rows(t);
      auto it = std::find(rows.begin(), rows.end(), n);
      // An item below a collapsed parent has no row and hence no visible neighbour.
      if (it == rows.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return it + 1 != rows.end() ? *(it + 1) : nullptr;
      return it != rows.begin() ? *(it - 1) : nullptr;
    }
  }
  return nullptr;
}

TREEITEM* HitTest(HWND hwnd, Tree* t, POINT pt, UINT* flags) {
  RECT c;
  GetClientRect(hwnd, &c);
  // Outside the client area the flags add up, so a point can be both above and to the left.
  UINT f = 0;
  if (pt.y < 0) f |= TVHT_ABOVE;
  if (pt.y >= c.bottom) f |= TVHT_BELOW;
  if (pt.x < 0) f |= TVHT_TOLEFT;
  if (pt.x >= c.right) f |= TVHT_TORIGHT;
  if (f) {
    *flags = f;
    return nullptr;
  }
  int h = ItemHeight(hwnd, t);
  // With top 5, rows of 16 and y = 40 this gives row 5 + 2 = 7.
  int row = t->top + pt.y / h;
  std::vector<TREEITEM*> rows = Rows(t);
  if (row >= static_cast<int>(rows.size())) {
    *flags = TVHT_NOWHERE;
    return nullptr;
  }
  TREEITEM* n = rows[static_cast<size_t>(row)];
  RowBox b = Box(hwnd, t, n, row);
  bool buttons = (GetWindowLongA(hwnd, GWL_STYLE) & TVS_HASBUTTONS) != 0;
  // The tests run from left to right and rely on the edges of Box never decreasing. A part that is
  // missing has equal edges, so its branch cannot match.
  if (pt.x < b.stateIcon) {
    // The whole indent column over the full row height acts as the button, not just the small box.
    f = (buttons && b.button >= 0 && pt.x >= b.button && HasChildren(n)) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (pt.x < b.icon) {
    f = TVHT_ONITEMSTATEICON;
  } else if (pt.x < b.label) {
    f = TVHT_ONITEMICON;
  } else if (pt.x < b.labelEnd) {
    f = TVHT_ONITEMLABEL;
  } else {
    f = TVHT_ONITEMRIGHT;
  }
  *flags = f;
  return n;
}

// ---------------------------------------------------------------------------
// Painting

void MakeCheckImages(Tree* t) {
  if (t->ownChecks) return;
  // Blank, unchecked and checked boxes of 13 x 13 pixels.
  const int s = 13;
  t->ownChecks = ImageList_Create(s, s, ILC_COLOR32 | ILC_MASK, 3, 1);
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = s * 3;
  // A negative height makes the bitmap top-down, with row 0 at the top.
  bi.bmiHeader.biHeight = -s;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bm);
  // The colour that ImageList_AddMasked makes transparent. Picture 0 stays filled with it because
  // state image 0 means none.
  const COLORREF key = RGB(255, 0, 255);
  CcFill(mem, RECT{0, 0, s * 3, s}, key);
  // Picture 1 at x 13 is the empty box and picture 2 at x 26 the ticked one, the numbers
  // ToggleCheck switches between.
  for (int k = 1; k < 3; ++k) {
    RECT box{k * s, 0, k * s + s, s};
    CcFill(mem, box, GetSysColor(COLOR_WINDOWTEXT));
    CcFill(mem, RECT{box.left + 1, 1, box.right - 1, s - 1}, GetSysColor(COLOR_WINDOW));
    if (k == 2) {
      HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
      HGDIOBJ op = SelectObject(mem, pen);
      MoveToEx(mem, box.left + 3, 6, nullptr);
      LineTo(mem, box.left + 5, 9);
      LineTo(mem, box.left + 10, 3);
      SelectObject(mem, op);
      DeleteObject(pen);
    }
  }
  // The bitmap must be out of the device context before the image list may read it.
  SelectObject(mem, old);
  ImageList_AddMasked(t->ownChecks, bm, key);
  DeleteObject(bm);
  DeleteDC(mem);
  // A state list the caller has already set is kept.
  if (!t->states) t->states = t->ownChecks;
}

void Paint(HWND hwnd, Tree* t, HDC dc) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  RECT c;
  GetClientRect(hwnd, &c);
  COLORREF back = t->back == CLR_NONE ? GetSysColor(COLOR_WINDOW) : t->back;
  COLORREF fore = t->fore == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : t->fore;
  CcFill(dc, c, back);
  HGDIOBJ oldFont = SelectObject(dc, CcFont(t->font));
  std::vector<TREEITEM*> rows = Rows(t);
  // The label editor counts as focus of the tree, so the selection does not turn grey while a
  // label is edited.
  bool focused = GetFocus() == hwnd || (t->edit && GetFocus() == t->edit);
  HPEN linePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, linePen);
  int h = ItemHeight(hwnd, t);
  for (int row = t->top; row < static_cast<int>(rows.size()); ++row) {
    TREEITEM* n = rows[static_cast<size_t>(row)];
    RowBox b = Box(hwnd, t, n, row);
    // A row that is cut off at the bottom is still drawn; the first one that starts below ends the
    // loop.
    if (b.y >= c.bottom) break;
    int mid = b.y + h / 2;
    if ((style & TVS_HASLINES) && b.button >= 0) {
      int lx = b.button + t->indent / 2;
      // A line from the parent's column down to this row, and across.
      MoveToEx(dc, lx, b.y, nullptr);
      bool last = n->parent->kids.back() == n;
      // The last sibling's line stops at the middle of the row, others run on to the next. LineTo
      // leaves out its end point, hence the + 1.
      LineTo(dc, lx, last ? mid + 1 : b.y + h);
      MoveToEx(dc, lx, mid, nullptr);
      LineTo(dc, b.stateIcon, mid);
      // The lines of ancestors that have later siblings.
      int ax = lx;
      for (TREEITEM* a = n->parent; a && a->parent; a = a->parent) {
        // One column to the left for each level up. An ancestor that is the last of its siblings
        // has nothing below to connect, and a top-level ancestor has a column only with root
        // lines.
        ax -= t->indent;
        if (a->parent->kids.back() != a && (a->parent->parent || RootLines(hwnd))) {
          MoveToEx(dc, ax, b.y, nullptr);
          LineTo(dc, ax, b.y + h);
        }
      }
    }
    if ((style & TVS_HASBUTTONS) && b.button >= 0 && HasChildren(n)) {
      // With an indent of 19 the box starts (19 - 9) / 2 = 5 pixels into the column. It is drawn
      // after the lines and covers them.
      int bx = b.button + (t->indent - kBox) / 2, by = mid - kBox / 2;
      RECT box{bx, by, bx + kBox, by + kBox};
      CcFill(dc, box, GetSysColor(COLOR_BTNSHADOW));
      CcFill(dc, RECT{bx + 1, by + 1, bx + kBox - 1, by + kBox - 1}, back);
      CcFill(dc, RECT{bx + 2, mid, bx + kBox - 2, mid + 1}, fore);
      // The upright bar turns the minus into a plus for a collapsed item.
      if (!Expanded(n)) CcFill(dc, RECT{bx + kBox / 2, by + 2, bx + kBox / 2 + 1, by + kBox - 2}, fore);
    }
    int cx, cy;
    if (t->states && STATEIMAGEMASKTOINDEX(n->state) && ImageList_GetIconSize(t->states, &cx, &cy))
      CcDrawImage(t->states, static_cast<int>(STATEIMAGEMASKTOINDEX(n->state)), dc, b.stateIcon, b.y + (h - cy) / 2,
                  ILD_TRANSPARENT);
    bool selected = (n->state & TVIS_SELECTED) && n == t->caret;
    bool hot = n == t->drop || (n->state & TVIS_DROPHILITED);
    if (t->images && ImageList_GetIconSize(t->images, &cx, &cy))
      CcDrawImage(t->images, ImageOf(hwnd, t, n, selected), dc, b.icon, b.y + (h - cy) / 2, ILD_TRANSPARENT);
    RECT label{b.label, b.y, b.labelEnd, b.y + h};
    COLORREF textColour = fore;
    // A drop target is highlighted in any case. Without focus the selection shows only with
    // TVS_SHOWSELALWAYS, and then in the button colours.
    if (hot || (selected && (focused || (style & TVS_SHOWSELALWAYS)))) {
      bool strong = hot || focused;
      CcFill(dc, label, GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      textColour = GetSysColor(strong ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    }
    if (n != t->editing)
      CcText(dc, TextOf(hwnd, t, n), RECT{label.left + 2, label.top, label.right, label.bottom},
             DT_LEFT | DT_VCENTER | DT_NOPREFIX, textColour);
    if (focused && n == t->caret && !t->editing) DrawFocusRect(dc, &label);
  }
  // The old objects go back first, since a pen must not be deleted while it is selected.
  SelectObject(dc, oldPen);
  DeleteObject(linePen);
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// Label editing

LRESULT CALLBACK EditSubclass(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND tree = GetParent(edit);
  Tree* t = tree ? CcData<Tree>(tree) : nullptr;
  auto base = reinterpret_cast<WNDPROC>(GetPropA(edit, "CcEditProc"));
  if (!base) base = DefWindowProcA;
  // Once EndEdit or WM_DESTROY has let go of this edit, its remaining messages go straight to the
  // old procedure. The messages sent while it is destroyed therefore cannot end the edit a second
  // time.
  if (!t || t->edit != edit) {
    if (message == WM_NCDESTROY) RemovePropA(edit, "CcEditProc");
    return CallWindowProcA(base, edit, message, wParam, lParam);
  }
  switch (message) {
    case WM_GETDLGCODE:
      // In a dialog, Return and Escape would otherwise go to its default and cancel buttons.
      return DLGC_WANTALLKEYS | CallWindowProcA(base, edit, message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        EndEdit(tree, t, wParam == VK_ESCAPE);
        return 0;
      }
      break;
    case WM_CHAR:
      // The characters that follow the two keys handled above; a single-line edit would beep at
      // them.
      if (wParam == '\r' || wParam == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      // The old procedure runs first because EndEdit destroys this window. It may itself cause the
      // edit to end, so t->edit is compared again before the call.
      LRESULT r = CallWindowProcA(base, edit, message, wParam, lParam);
      if (t->edit == edit) EndEdit(tree, t, false);
      return r;
    }
  }
  return CallWindowProcA(base, edit, message, wParam, lParam);
}

HWND BeginEdit(HWND hwnd, Tree* t, TREEITEM* n) {
  if (t->editing) EndEdit(hwnd, t, false);
  // Ending the former edit runs the parent's handler, which may have deleted this item.
  if (!n || !t->live.count(n)) return nullptr;
  // Has to come before the box is worked out, as expanding and scrolling move the row.
  EnsureVisible(hwnd, t, n);
  std::string text = TextOf(hwnd, t, n);
  NMTVDISPINFOA d{};
  d.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
  d.item.hItem = H(n);
  d.item.state = n->state;
  d.item.lParam = n->param;
  d.item.pszText = text.data();
  d.item.cchTextMax = static_cast<int>(text.size()) + 1;
  // A non-zero answer refuses the edit.
  if (CcNotify(hwnd, TVN_BEGINLABELEDITA, &d.hdr)) return nullptr;
  if (!t->live.count(n)) return nullptr;
  // The handler may have inserted or removed rows, so the position is looked up only now.
  int row = RowOf(t, n);
  if (row < 0) return nullptr;
  RowBox b = Box(hwnd, t, n, row);
  RECT c;
  GetClientRect(hwnd, &c);
  // A label 50 pixels wide gets 66, a short one at least 40. At the right edge the width is cut to
  // what is left: with label at 170 and a client width of 200 that is 30, but not below 20.
  int width = std::max(b.labelEnd - b.label + 16, 40);
  if (b.label + width > c.right) width = std::max(c.right - b.label, 20);
  HWND edit = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, b.label - 1,
                              b.y - 1, width, b.h + 2, hwnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(CcFont(t->font)), FALSE);
  SendMessageA(edit, EM_LIMITTEXT, 259, 0);
  // Set before the procedure is replaced, so EditSubclass knows the edit from its first message
  // on.
  t->edit = edit;
  t->editing = n;
  SetPropA(edit, "CcEditProc",
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass))));
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  Invalidate(hwnd);
  return edit;
}

// Ends the edit: TVN_ENDLABELEDIT with the text (null when cancelled); a
// non-zero answer takes the text.  The parent may open a new edit from its
// handler: the old one is let go before it is asked.
void EndEdit(HWND hwnd, Tree* t, bool cancel) {
  HWND edit = t->edit;
  if (!edit) return;
  TREEITEM* n = t->editing;
  // Destroying the window below makes it lose the focus, and WM_KILLFOCUS would come back here if
  // the edit were still registered.
  t->edit = nullptr;
  t->editing = nullptr;
  std::string text;
  int len = GetWindowTextLengthA(edit);
  // One byte more than the length for the terminator, cut off again afterwards.
  text.resize(static_cast<size_t>(len) + 1);
  GetWindowTextA(edit, text.data(), len + 1);
  text.resize(std::strlen(text.c_str()));
  if (n && t->live.count(n)) {
    NMTVDISPINFOA d{};
    d.item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
    d.item.hItem = H(n);
    d.item.state = n->state;
    d.item.lParam = n->param;
    // A null text tells the parent that the edit was cancelled.
    d.item.pszText = cancel ? nullptr : text.data();
    d.item.cchTextMax = cancel ? 0 : static_cast<int>(text.size()) + 1;
    LRESULT accept = CcNotify(hwnd, TVN_ENDLABELEDITA, &d.hdr);
    // The parent's handler may have deleted the item.
    if (!cancel && accept && t->live.count(n)) {
      n->text = text;
      n->callbackText = false;
    }
  }
  // Asked before the window goes. The tree takes the focus only if the edit still had it, so a
  // click into another window is not undone.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus && IsWindow(hwnd)) SetFocus(hwnd);
  Invalidate(hwnd);
}

// ---------------------------------------------------------------------------
// Input

void ToggleCheck(HWND hwnd, Tree* t, TREEITEM* n) {
  UINT idx = STATEIMAGEMASKTOINDEX(n->state);
  // The checked box becomes unchecked again, and so does any other state, such as 0, for which the
  // first toggle gives the empty box.
  UINT next = idx == 1 ? 2 : 1;
  n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(next);
  Invalidate(hwnd);
}

void Key(HWND hwnd, Tree* t, WPARAM vk, LPARAM lParam) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  kd.flags = 0;
  CcNotify(hwnd, TVN_KEYDOWN, &kd.hdr);
  // The handler of TVN_KEYDOWN may have destroyed the tree and with it t. The rows are read after
  // it because it may also have changed the items.
  if (!IsWindow(hwnd)) return;
  std::vector<TREEITEM*> rows = Rows(t);
  if (rows.empty()) return;
  TREEITEM* cur = t->caret;
  int row = cur ? RowOf(t, cur) : -1;
  // One row less than fits, so a row of the old page stays in sight; at least 1, so the keys still
  // move in a very low window.
  int page = std::max(VisibleRows(hwnd, t) - 1, 1);
  auto go = [&](int r) {
    // Lets callers pass any row. Without a caret row is -1: Down gives 0, and Page Down with a
    // page of 5 gives 4.
    r = std::clamp(r, 0, static_cast<int>(rows.size()) - 1);
    Select(hwnd, t, rows[static_cast<size_t>(r)], TVC_BYKEYBOARD);
  };
  switch (vk) {
    case VK_UP:
      go(row < 0 ? 0 : row - 1);
      break;
    case VK_DOWN:
      go(row + 1);
      break;
    case VK_HOME:
      go(0);
      break;
    case VK_END:
      go(static_cast<int>(rows.size()) - 1);
      break;
    case VK_PRIOR:
      go(row - page);
      break;
    case VK_NEXT:
      go(row + page);
      break;
    case VK_LEFT:
      if (!cur) break;
      // The first press collapses an expanded item, the next goes to its parent. Top-level items
      // stay, as the root is no target.
      if (Expanded(cur))
        Expand(hwnd, t, cur, TVE_COLLAPSE, true);
      else if (cur->parent && cur->parent->parent)
        Select(hwnd, t, cur->parent, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (!cur) break;
      // The mirror of Left: the first press expands, the next goes to the first child.
      if (HasChildren(cur) && !Expanded(cur))
        Expand(hwnd, t, cur, TVE_EXPAND, true);
      else if (!cur->kids.empty())
        Select(hwnd, t, cur->kids.front(), TVC_BYKEYBOARD);
      break;
    case VK_ADD:
      if (cur) Expand(hwnd, t, cur, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (cur) Expand(hwnd, t, cur, TVE_COLLAPSE, true);
      break;
    case VK_SPACE:
      if (cur && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_CHECKBOXES)) ToggleCheck(hwnd, t, cur);
      break;
    case VK_F2:
      if (cur && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_EDITLABELS)) BeginEdit(hwnd, t, cur);
      break;
    case VK_RETURN:
      CcNotifyCode(hwnd, NM_RETURN);
      break;
  }
}

// Any number may be passed, since UpdateScroll brings it into range. The repaint is skipped when
// the position ends up unchanged.
void Scroll(HWND hwnd, Tree* t, int to) {
  int old = t->top;
  t->top = to;
  UpdateScroll(hwnd, t);
  if (t->top != old) Invalidate(hwnd);
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Tree* t = CcData<Tree>(hwnd);
  if (!t && message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCCREATE:
      t = new Tree;
      // The root counts as open, although Rows starts with its children without looking at the
      // flag.
      t->root.state = TVIS_EXPANDED;
      CcSetData(hwnd, t);
      if (reinterpret_cast<CREATESTRUCTA*>(lParam)->style & TVS_CHECKBOXES) MakeCheckImages(t);
      break;
    case WM_NCDESTROY: {
      // The parent has heard of the items in WM_DESTROY already, so they are freed without
      // notifications here.
      for (TREEITEM* k : t->root.kids) Free(t, k);
      t->root.kids.clear();
      if (t->ownChecks) ImageList_Destroy(t->ownChecks);
      delete t;
      CcSetData<Tree>(hwnd, nullptr);
      break;
    }
    case WM_DESTROY:
      // A parent window gets WM_DESTROY before its children, so the edit finds itself released
      // when its own turn comes.
      t->edit = nullptr;
      t->editing = nullptr;
      // Everything goes: the parent hears of each item.
      for (TREEITEM* k : t->root.kids) TellDeleted(hwnd, t, k);
      return 0;
    case WM_STYLECHANGED:
      // The message also comes for the extended style, where the same bit means something else.
      if (wParam == static_cast<WPARAM>(GWL_STYLE) &&
          (reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew & TVS_CHECKBOXES))
        MakeCheckImages(t);
      Changed(hwnd, t);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, t, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      Changed(hwnd, t);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      Changed(hwnd, t);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_SETFOCUS:
      CcNotifyCode(hwnd, NM_SETFOCUS);
      Invalidate(hwnd);
      return 0;
    case WM_KILLFOCUS:
      CcNotifyCode(hwnd, NM_KILLFOCUS);
      Invalidate(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      Key(hwnd, t, wParam, lParam);
      return 0;
    case WM_CHAR:
      return 0;
    case WM_LBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Ended before the hit test, since the accepted text can change the width of the label.
      if (t->editing) EndEdit(hwnd, t, false);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      UINT flags = 0;
      TREEITEM* n = HitTest(hwnd, t, pt, &flags);
      KillTimer(hwnd, kEditTimer);
      t->editArmed = false;
      if (!n) return 0;
      // A click on the button leaves the selection as it is.
      if (flags & TVHT_ONITEMBUTTON) {
        Expand(hwnd, t, n, TVE_TOGGLE, true);
        return 0;
      }
      bool fullRow = (GetWindowLongA(hwnd, GWL_STYLE) & TVS_FULLROWSELECT) != 0;
      if (!(flags & TVHT_ONITEM) && !(fullRow && (flags & (TVHT_ONITEMRIGHT | TVHT_ONITEMINDENT)))) return 0;
      if ((flags & TVHT_ONITEMSTATEICON) && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_CHECKBOXES)) ToggleCheck(hwnd, t, n);
      // Has to be worked out before Select below, which makes n the caret; otherwise the first
      // click on an item would already open the editor.
      t->editArmed = (flags & TVHT_ONITEMLABEL) && n == t->caret && (GetWindowLongA(hwnd, GWL_STYLE) & TVS_EDITLABELS);
      t->pressing = true;
      t->pressAt = pt;
      t->pressItem = n;
      SetCapture(hwnd);
      Select(hwnd, t, n, TVC_BYMOUSE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (t->pressing && (wParam & MK_LBUTTON)) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int dx = std::abs(pt.x - t->pressAt.x), dy = std::abs(pt.y - t->pressAt.y);
        if (dx > GetSystemMetrics(SM_CXDRAG) || dy > GetSystemMetrics(SM_CYDRAG)) {
          // Cleared before the capture is released, so one press reports at most one drag, and the
          // release of the button is then no click.
          t->pressing = false;
          t->editArmed = false;
          if (GetCapture() == hwnd) ReleaseCapture();
          TREEITEM* n = t->pressItem;
          // The pressed item may have been deleted since. The drag is reported with the point of
          // the press, not the current one.
          if (n && t->live.count(n) && !(GetWindowLongA(hwnd, GWL_STYLE) & TVS_DISABLEDRAGDROP))
            NotifyTree(hwnd, TVN_BEGINDRAGA, 0, nullptr, n, t->pressAt);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (t->pressing) {
        t->pressing = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        CcNotifyCode(hwnd, NM_CLICK);
        // Waits for the double-click time, so that a double click can stop the timer before the
        // editor opens.
        if (t->editArmed && IsWindow(hwnd)) SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
      }
      return 0;
    case WM_CAPTURECHANGED:
      t->pressing = false;
      return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        KillTimer(hwnd, kEditTimer);
        if (t->editArmed && t->caret) BeginEdit(hwnd, t, t->caret);
        t->editArmed = false;
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      KillTimer(hwnd, kEditTimer);
      t->editArmed = false;
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UINT flags = 0;
      TREEITEM* n = HitTest(hwnd, t, pt, &flags);
      if (n && (flags & TVHT_ONITEMBUTTON)) {
        Expand(hwnd, t, n, TVE_TOGGLE, true);
        return 0;
      }
      // The parent is told wherever the click landed. A non-zero answer suppresses the toggle, and
      // the item is checked because the handler may have deleted it.
      if (!CcNotifyCode(hwnd, NM_DBLCLK) && n && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) && t->live.count(n))
        Expand(hwnd, t, n, TVE_TOGGLE, true);
      return 0;
    }
    case WM_RBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      return 0;
    case WM_RBUTTONUP:
      if (!CcNotifyCode(hwnd, NM_RCLICK)) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_CONTEXTMENU carries screen coordinates, mouse messages carry client ones.
        ClientToScreen(hwnd, &pt);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      }
      return 0;
    case WM_MOUSEWHEEL:
      // One notch up is a delta of 120 and moves 3 rows; half a notch gives 3 * 60 / 120 = 1.
      Scroll(hwnd, t, t->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL: {
      int page = std::max(VisibleRows(hwnd, t) - 1, 1);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: Scroll(hwnd, t, t->top - 1); break;
        case SB_LINEDOWN: Scroll(hwnd, t, t->top + 1); break;
        case SB_PAGEUP: Scroll(hwnd, t, t->top - page); break;
        case SB_PAGEDOWN: Scroll(hwnd, t, t->top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: Scroll(hwnd, t, static_cast<short>(HIWORD(wParam))); break;
        case SB_TOP: Scroll(hwnd, t, 0); break;
        // Far beyond any row count, for UpdateScroll to cut down to the last page.
        case SB_BOTTOM: Scroll(hwnd, t, 1 << 30); break;
      }
      return 0;
    }

    case TVM_INSERTITEMA:
      return lParam ? reinterpret_cast<LRESULT>(Insert(hwnd, t, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))) : 0;
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!h || h == TVI_ROOT) {
        if (t->editing) EndEdit(hwnd, t, true);
        // Deselected first, or DeleteKids would pass the selection from one neighbour to the next.
        // The caret is cleared below even if the parent refuses.
        if (t->caret) Select(hwnd, t, nullptr, TVC_UNKNOWN);
        t->caret = nullptr;
        DeleteKids(hwnd, t, &t->root);
        t->top = 0;
        Changed(hwnd, t);
        return TRUE;
      }
      TREEITEM* n = Item(t, h);
      if (!n) return FALSE;
      Delete(hwnd, t, n);
      Changed(hwnd, t);
      return TRUE;
    }
    case TVM_EXPAND: {
      TREEITEM* n = Item(t, reinterpret_cast<HTREEITEM>(lParam));
      return n ? Expand(hwnd, t, n, static_cast<UINT>(wParam), false) : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM h;
      // The caller passes the handle in the first bytes of the rectangle that receives the answer,
      // so it must be read before anything is written.
      std::memcpy(&h, r, sizeof h);
      TREEITEM* n = Item(t, h);
      int row = n ? RowOf(t, n) : -1;
      if (row < 0) return FALSE;
      RowBox b = Box(hwnd, t, n, row);
      RECT c;
      GetClientRect(hwnd, &c);
      *r = wParam ? RECT{b.label, b.y, b.labelEnd, b.y + b.h} : RECT{0, b.y, c.right, b.y + b.h};
      return TRUE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT:
      return t->indent;
    case TVM_SETINDENT:
      // The lower limit keeps a column for lines and buttons.
      t->indent = std::max(static_cast<int>(wParam), 4);
      Changed(hwnd, t);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->states : t->images);
    case TVM_SETIMAGELIST: {
      HIMAGELIST& slot = wParam == TVSIL_STATE ? t->states : t->images;
      // The tree's own check box list is not handed out as the old one: the caller might destroy
      // it, and WM_NCDESTROY does so too.
      HIMAGELIST old = slot == t->ownChecks && wParam == TVSIL_STATE ? nullptr : slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      Changed(hwnd, t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      TREEITEM* n = h ? Item(t, h) : nullptr;
      // A dead handle fails here instead of being taken for null, which TVGN_CHILD would read as
      // the root. The codes listed ignore the item.
      if (h && !n && wParam != TVGN_ROOT && wParam != TVGN_CARET && wParam != TVGN_DROPHILITE &&
          wParam != TVGN_FIRSTVISIBLE && wParam != TVGN_LASTVISIBLE)
        return 0;
      return reinterpret_cast<LRESULT>(Next(t, n, static_cast<UINT>(wParam)));
    }
    case TVM_SELECTITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      TREEITEM* n = h ? Item(t, h) : nullptr;
      if (h && !n) return FALSE;
      switch (wParam & 0xFF) {
        case TVGN_CARET:
          return Select(hwnd, t, n, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          t->drop = n;
          Invalidate(hwnd);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (!n) return FALSE;
          EnsureVisible(hwnd, t, n);
          // Near the end the row cannot reach the top, because UpdateScroll keeps the last page
          // full.
          Scroll(hwnd, t, RowOf(t, n));
          return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEMA: {
      auto* it = reinterpret_cast<TVITEMA*>(lParam);
      TREEITEM* n = it ? Item(t, it->hItem) : nullptr;
      if (!n) return FALSE;
      FillItem(hwnd, t, n, it);
      return TRUE;
    }
    case TVM_SETITEMA: {
      auto* it = reinterpret_cast<const TVITEMA*>(lParam);
      TREEITEM* n = it ? Item(t, it->hItem) : nullptr;
      if (!n) return FALSE;
      TakeFields(n, *it);
      Changed(hwnd, t);
      return TRUE;
    }
    case TVM_GETITEMSTATE: {
      TREEITEM* n = Item(t, reinterpret_cast<HTREEITEM>(wParam));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABELA:
      return reinterpret_cast<LRESULT>(BeginEdit(hwnd, t, Item(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(t->edit);
    case TVM_ENDEDITLABELNOW:
      if (!t->edit) return FALSE;
      EndEdit(hwnd, t, wParam != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT:
      return VisibleRows(hwnd, t);
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      info->hItem = H(HitTest(hwnd, t, info->pt, &info->flags));
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      const TVSORTCB* cb = message == TVM_SORTCHILDRENCB ? reinterpret_cast<const TVSORTCB*>(lParam) : nullptr;
      if (message == TVM_SORTCHILDRENCB && (!cb || !cb->lpfnCompare)) return FALSE;
      auto h = cb ? cb->hParent : reinterpret_cast<HTREEITEM>(lParam);
      TREEITEM* p = (!h || h == TVI_ROOT) ? &t->root : Item(t, h);
      if (!p) return FALSE;
      // A list of branches still to sort replaces recursion; with wParam set the children of each
      // sorted item are added to it.
      std::vector<TREEITEM*> todo{p};
      while (!todo.empty()) {
        TREEITEM* q = todo.back();
        todo.pop_back();
        if (cb)
          std::stable_sort(q->kids.begin(), q->kids.end(), [cb](TREEITEM* a, TREEITEM* b) {
            // The callback gets the param values, not the handles. Items it calls equal keep their
            // order, as the sort is stable.
            return cb->lpfnCompare(a->param, b->param, cb->lParam) < 0;
          });
        else
          std::stable_sort(q->kids.begin(), q->kids.end(), [&](TREEITEM* a, TREEITEM* b) {
            // Callback texts are asked from the parent for each comparison.
            return CompareText(TextOf(hwnd, t, a), TextOf(hwnd, t, b)) < 0;
          });
        if (wParam)
          for (TREEITEM* k : q->kids) todo.push_back(k);
      }
      Changed(hwnd, t);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      TREEITEM* n = Item(t, reinterpret_cast<HTREEITEM>(lParam));
      if (!n) return FALSE;
      EnsureVisible(hwnd, t, n);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight(hwnd, t);
      // Signed, so -1 and 0 both return to the automatic height. The answer is the height that was
      // in effect, even if it was worked out.
      int h = static_cast<int>(static_cast<short>(LOWORD(wParam)));
      t->itemHeight = h <= 0 ? 0 : h;
      Changed(hwnd, t);
      return old;
    }
    case TVM_GETITEMHEIGHT:
      return ItemHeight(hwnd, t);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: {
      COLORREF& c = message == TVM_SETBKCOLOR ? t->back : t->fore;
      COLORREF old = c;
      c = static_cast<COLORREF>(lParam) == static_cast<COLORREF>(-1) ? CLR_NONE : static_cast<COLORREF>(lParam);
      Invalidate(hwnd);
      return old == CLR_NONE ? -1 : static_cast<LRESULT>(old);
    }
    case TVM_GETBKCOLOR:
      return t->back == CLR_NONE ? -1 : static_cast<LRESULT>(t->back);
    case TVM_GETTEXTCOLOR:
      return t->fore == CLR_NONE ? -1 : static_cast<LRESULT>(t->fore);
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void TreeRegisterClass() { CcRegister(WC_TREEVIEWA, TreeProc); }
