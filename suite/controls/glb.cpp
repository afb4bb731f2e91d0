// The graphic list box: window class and start-up, creation, records,
// private messages and notifications, and the plain entry points.
#include "suite/controls/glb.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/resload.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "suite/controls/glbctl.h"
#include "suite/ui/settings.h"

// Runs a list box whose rows are GlbItem records: the pointer given to LB_INSERTSTRING is kept as
// the row's item data, and ItemOf reads it back. A window comes about through the registered
// class, where GlbCreationProc attaches an object to it, or through Create. Either way its
// messages pass through WindowProc, which hands the private range to Private. Cells match
// m_columns and text cells match m_textWidths by position, and NewItem sizes both from the columns
// defined at that moment, so columns are to be defined before rows are added. The object owns the
// records and frees them before the list box drops its rows.
IMPLEMENT_DYNAMIC(WGraphicListBox, CListBox)
IMPLEMENT_DYNAMIC(WGlbLabelEdit, CEdit)

namespace {

// Counts without the terminator, so a label buffer holds 33 bytes.
constexpr int kLabelChars = 32;
constexpr int kCellStep = 33;

// Users of the window class and the list box procedure the class keeps.
int gUsers = 0;
WNDPROC gListBoxProc = nullptr;

// The first message of a window of the class: a window object takes the
// window over and handles the message.
LRESULT GlbCreationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* glb = new (std::nothrow) WGraphicListBox(14);
  if (!glb || !glb->Attach(hwnd)) {
    delete glb;
    // With no object to attach, the window lives on as an ordinary list box instead of failing.
    return gListBoxProc ? CallWindowProcA(gListBoxProc, hwnd, message, wParam, lParam)
                        : DefWindowProcA(hwnd, message, wParam, lParam);
  }
  // Set only after Attach succeeded: the failure path above deletes the object itself, while from
  // here on PostNcDestroy does.
  glb->SetAutoDelete(true);
  // CWnd's default handling calls m_pfnSuper, so messages the object does not treat reach the real
  // list box procedure.
  glb->m_pfnSuper = gListBoxProc;
  // Later messages go straight to AfxWndProc, so this procedure runs once per window and makes one
  // object for it.
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
  return AfxWndProc(hwnd, message, wParam, lParam);
}

// The capacity a text of n characters needs: steps of 33 bytes.
int CapacityFor(size_t n) {
  // Room for the terminator is included: 32 characters give 33 bytes, 33 characters give 66.
  int c = kCellStep;
  while (size_t(c) < n + 1) c += kCellStep;
  return c;
}

// Clearing all 33 bytes first guarantees a terminator, since strncpy writes none when the source
// has 32 or more characters. Longer texts are cut to 32, and null gives an empty label.
void CopyLabel(char* to, LPCSTR from) {
  std::memset(to, 0, kLabelChars + 1);
  if (from) std::strncpy(to, from, kLabelChars);
}

// Keeps just the measurements: the bitmap is loaded, described and deleted again, so nothing is
// left for the caller to free.
bool LoadBitmapInfo(UINT id, BITMAP* info) {
  HBITMAP b = LoadBitmapA(WLibGetResourceHandle(), MAKEINTRESOURCEA(id));
  if (!b) return false;
  bool ok = GetObjectA(b, sizeof *info, info) != 0;
  DeleteObject(b);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Window class

ATOM GlbRegister() {
  ++gUsers;
  HINSTANCE instance = WLibGetResourceHandle();
  WNDCLASSA wc{};
  // An existing class counts as success only if it has this file's procedure; a foreign class of
  // the same name gives 0.
  if (GetClassInfoA(instance, GLB_CLASS, &wc)) return wc.lpfnWndProc == &GlbCreationProc ? 1 : 0;
  if (!GetClassInfoA(nullptr, "listbox", &wc)) return 0;
  // The class is a copy of the system list box with another procedure. The remaining fields, such
  // as the extra window bytes, are taken over because the original procedure still works on these
  // windows.
  gListBoxProc = wc.lpfnWndProc;
  wc.lpfnWndProc = &GlbCreationProc;
  wc.hInstance = instance;
  wc.lpszClassName = GLB_CLASS;
  return RegisterClassA(&wc);
}

BOOL GlbUnregister() {
  // The test for gUsers above 0 keeps surplus calls from driving the count negative, which would
  // spoil the pairing of later registrations.
  if (gUsers > 0 && --gUsers == 0) UnregisterClassA(GLB_CLASS, WLibGetResourceHandle());
  return TRUE;
}

// ---------------------------------------------------------------------------
// The object

WGraphicListBox::WGraphicListBox(int itemHeight) : m_itemHeight(itemHeight) {
  m_editor.m_owner = this;
  // At least 2 pixels stay free up to a height of 12, and the swatch stops growing at 12: height
  // 10 gives 8, 14 gives 12.
  m_swatchHeight = itemHeight > 12 ? 12 : itemHeight - 2;
}

WGraphicListBox::~WGraphicListBox() {
  // The cache is made by the first column definition, so a list without picture columns has none
  // to release.
  if (m_cache) BtnExit(m_cache);
}

WGraphicListBox* WGraphicListBox::FromWindow(HWND window) {
  if (!window) return nullptr;
  // Null for a window that has no permanent object or an object of another class. The plain entry
  // points turn that null into FALSE.
  return dynamic_cast<WGraphicListBox*>(CWnd::FromHandlePermanent(window));
}

void WGraphicListBox::PostNcDestroy() {
  // The window is gone by now and nothing may touch the object after this. The flag is set only
  // for objects made with new whose window stands.
  if (m_autoDelete) delete this;
}

void WGraphicListBox::MeasureItem(LPMEASUREITEMSTRUCT m) {
  if (m) m->itemHeight = UINT(m_itemHeight);
}

BOOL WGraphicListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // The reflected colour request: a hollow brush, so that the dialog's
  // background brush is not used.
  if (message == WM_CTLCOLORLISTBOX) {
    if (pResult) *pResult = reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
    return TRUE;
  }
  return CListBox::OnChildNotify(message, wParam, lParam, pResult);
}

int WGraphicListBox::Count() const { return int(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }

// Null for an index outside the list and also for a row whose data was set to 0 after its record
// was freed, so callers test the result before using it.
GlbItem* WGraphicListBox::ItemOf(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  LRESULT data = ::SendMessageA(m_hWnd, LB_GETITEMDATA, WPARAM(index), 0);
  if (data == LB_ERR) return nullptr;
  return reinterpret_cast<GlbItem*>(data);
}

int WGraphicListBox::ColumnOfKey(int key) const {
  for (size_t i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].key == key) return int(i);
  // Callers may pass this -1 straight on to CellOf, which refuses negative columns.
  return -1;
}

GlbCell* WGraphicListBox::CellOf(int index, int column) const {
  GlbItem* item = ItemOf(index);
  // The size test is against the row's own cells, not m_columns: a row made before a column was
  // added has no cell for it.
  if (!item || column < 0 || size_t(column) >= item->cells.size()) return nullptr;
  return &item->cells[size_t(column)];
}

int WGraphicListBox::GetLabel(int index, CString& label) const {
  GlbItem* item = ItemOf(index);
  if (!item) return -1;
  label = item->label;
  return int(std::strlen(item->label));
}

int WGraphicListBox::GetTextCell(int index, int column, CString& text) const {
  GlbItem* item = ItemOf(index);
  if (!item || column < 0 || size_t(column) >= item->textCells.size()) return -1;
  const GlbTextCell& c = item->textCells[size_t(column)];
  // A cell that never received a text gives -1, while one holding an empty text gives 0.
  if (!c.text) return -1;
  text = c.text.get();
  return int(std::strlen(c.text.get()));
}

int WGraphicListBox::TextCellCapacity(int index, int column) const {
  GlbItem* item = ItemOf(index);
  if (!item || column < 0 || size_t(column) >= item->textCells.size()) return -1;
  return item->textCells[size_t(column)].capacity;
}

// Asks the parent through WM_NOTIFY and returns its verdict. The structure lives on the stack and
// the text is not copied, so both are valid for the parent only during the message.
int WGraphicListBox::Notify(UINT code, int item, int key, int value, int target, LPCSTR text, HBITMAP* bitmap) {
  GlbNotify n{};
  n.window = m_hWnd;
  n.id = UINT_PTR(::GetDlgCtrlID(m_hWnd));
  n.code = code;
  n.item = item;
  n.key = key;
  n.value = value;
  n.target = target;
  // Permission is the default: a parent that leaves the field alone, or a missing parent, lets the
  // action go ahead.
  n.allow = 1;
  n.text = text;
  HWND parent = ::GetParent(m_hWnd);
  if (parent) ::SendMessageA(parent, WM_NOTIFY, WPARAM(n.id), reinterpret_cast<LPARAM>(&n));
  if (bitmap) *bitmap = n.bitmap;
  return n.allow;
}

// ---------------------------------------------------------------------------
// Items

GlbItem* WGraphicListBox::NewItem(LPCSTR label) {
  // Two failures are told apart: null when the record itself cannot be allocated, the pointer
  // value -1 when its cells cannot. InsertNew turns them into -2 and -1.
  GlbItem* item = new (std::nothrow) GlbItem;
  if (!item) return nullptr;
  CopyLabel(item->label, label);
  // Taken before the new row is inserted. The first row of an empty list becomes the holder in
  // every radio column, so each such column starts with exactly one.
  const bool empty = Count() == 0;
  try {
    item->cells.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
      if (m_columns[i].radio) item->cells[i].value = empty ? 1 : 0;
    item->textCells.resize(m_textWidths.size());
    if (m_hasDefaults) {
      for (size_t i = 0; i < m_textWidths.size(); ++i) {
        const std::string& d = m_textDefaults[i];
        GlbTextCell& c = item->textCells[i];
        c.capacity = CapacityFor(d.size());
        // The trailing parentheses zero the buffer, and the copy below includes the terminator. A
        // default of 3 characters gets a 33-byte buffer, leaving room for longer texts later.
        c.text.reset(new char[size_t(c.capacity)]());
        std::memcpy(c.text.get(), d.c_str(), d.size() + 1);
      }
    }
  } catch (const std::bad_alloc&) {
    delete item;
    return reinterpret_cast<GlbItem*>(-1);
  }
  return item;
}

int WGraphicListBox::InsertNew(int index, LPCSTR label) {
  GlbItem* item = NewItem(label);
  if (!item) return -2;
  if (item == reinterpret_cast<GlbItem*>(-1)) return -1;
  // The list has no LBS_HASSTRINGS style, so it stores the pointer itself and not a string. An
  // index of -1 appends the row.
  LRESULT r = ::SendMessageA(m_hWnd, LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(item));
  if (r < 0) {
    // The list refused the row, so the record has no other owner and is freed here.
    delete item;
    return -1;
  }
  return int(r);
}

void WGraphicListBox::FreeItems() {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    // The list box knows the records merely as numbers and never frees them. Setting the data to 0
    // afterwards makes ItemOf return null instead of a freed record.
    delete ItemOf(i);
    ::SendMessageA(m_hWnd, LB_SETITEMDATA, WPARAM(i), 0);
  }
}

// Keeps a radio column at one set cell. With the holder in row 2 and index 5, row 2 is cleared and
// repainted and row 5 is set; repainting row 5 is left to the caller.
void WGraphicListBox::MakeHolder(int column, int index) {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    GlbCell* c = CellOf(i, column);
    if (c && c->value) {
      if (i != index) {
        c->value = 0;
        RepaintRow(i, column < m_leftCount ? kLeft : kRight);
      }
      // One holder at most is expected, so the search ends at the first set cell.
      break;
    }
  }
  if (GlbCell* c = CellOf(index, column)) c->value = 1;
}

// An index of -1 addresses all rows; LB_SETSEL works on multiple-selection lists only.
void WGraphicListBox::DeselectAll() { ::SendMessageA(m_hWnd, LB_SETSEL, FALSE, -1); }

void WGraphicListBox::SelectItem(int index) {
  // The two kinds of list take different messages: LB_SETCURSEL is for single selection, while
  // LB_SETSEL needs a multiple-selection style.
  const DWORD style = DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE));
  if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    ::SendMessageA(m_hWnd, LB_SETCARETINDEX, WPARAM(index), 0);
    ::SendMessageA(m_hWnd, LB_SETSEL, TRUE, LPARAM(index));
  } else {
    ::SendMessageA(m_hWnd, LB_SETCURSEL, WPARAM(index), 0);
  }
  // A list box sends no LBN_SELCHANGE for selections made by message, so it is sent here and the
  // parent reacts as to a click.
  const int id = ::GetDlgCtrlID(m_hWnd);
  if (HWND parent = ::GetParent(m_hWnd))
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------------------
// Columns

BOOL WGraphicListBox::DefineLeftColumns(const int* keys, int count, const UINT* bitmaps, bool oneStrip, UINT strip,
                                        const int* widths) {
  if (count < 0 || (count > 0 && !keys)) return FALSE;
  if (!m_cache) m_cache = BtnInit(WLibGetResourceHandle());
  // The columns are built aside and swapped in at the end, so a failed allocation or bitmap load
  // leaves the present columns as they were.
  std::vector<GlbColumn> left;
  try {
    left.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  BITMAP stripInfo{};
  if (oneStrip && !LoadBitmapInfo(strip, &stripInfo)) return FALSE;
  int srcX = 0;
  for (int i = 0; i < count; ++i) {
    GlbColumn& c = left[size_t(i)];
    c.key = keys[i];
    c.width = widths ? widths[i] : 15;
    if (oneStrip) {
      c.bitmap = strip;
      c.info = stripInfo;
      // Each column starts in the strip where the one before it ended: with the default width of
      // 15 the offsets are 0, 15, 30.
      c.srcX = srcX;
      srcX += c.width;
    } else {
      // An id of 0 means a column without a picture, which needs no loading.
      c.bitmap = bitmaps ? bitmaps[i] : 0;
      if (c.bitmap && !LoadBitmapInfo(c.bitmap, &c.info)) return FALSE;
    }
  }
  // The new left columns replace the old ones; right columns stay.
  std::vector<GlbColumn> all = std::move(left);
  // The old m_leftCount marks where the right columns begin, so it may change only after this
  // copy.
  all.insert(all.end(), m_columns.begin() + m_leftCount, m_columns.end());
  m_columns = std::move(all);
  m_leftCount = count;
  return TRUE;
}

BOOL WGraphicListBox::AddRightColumn(int key, UINT bitmap, int width) {
  if (!m_cache) m_cache = BtnInit(WLibGetResourceHandle());
  GlbColumn c;
  c.key = key;
  c.bitmap = bitmap;
  c.width = width;
  if (bitmap && !LoadBitmapInfo(bitmap, &c.info)) return FALSE;
  try {
    // Appending keeps all left columns in front, which the tests of a column against m_leftCount
    // rely on. A failed bitmap load has already returned, so m_rightCount matches the vector.
    m_columns.push_back(c);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  ++m_rightCount;
  return TRUE;
}

BOOL WGraphicListBox::SetTextColumns(int count, const int* widths, const char* const* defaults) {
  if (count < 0 || (count > 0 && !widths)) return FALSE;
  try {
    m_textWidths.assign(widths, widths + count);
    m_textDefaults.clear();
    // Without a defaults array new rows have text cells with no text at all; a null entry within
    // the array stands for an empty text.
    m_hasDefaults = defaults != nullptr;
    if (defaults)
      for (int i = 0; i < count; ++i) m_textDefaults.emplace_back(defaults[i] ? defaults[i] : "");
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // Summed anew from 0, since a second call replaces the earlier text columns.
  m_textWidth = 0;
  for (int w : m_textWidths) m_textWidth += w;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Messages

LRESULT WGraphicListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs) {
        // The caller's low 16 style bits are this control's own flags, not list box styles, so
        // they are kept here and the list box gets a newly built style. If both selection flags
        // are given, multiple selection wins.
        m_style = UINT(cs->style) & 0xFFFF;
        m_multiple = 0;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                      LBS_NOINTEGRALHEIGHT;
        if (m_style & GLBS_MULTIPLESEL) {
          style |= LBS_MULTIPLESEL;
          m_multiple = 1;
        } else if (m_style & GLBS_EXTENDEDSEL) {
          style |= LBS_EXTENDEDSEL;
          m_multiple = 1;
        }
        if (m_style & GLBS_DISABLENOSCROLL) style |= LBS_DISABLENOSCROLL;
        cs->style = LONG(style);
        cs->dwExStyle |= WS_EX_CLIENTEDGE;
        ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG(style));
        ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, LONG(cs->dwExStyle));
      }
      return DefWindowProc(message, wParam, lParam);
    }
    case WM_CREATE: {
      // The list box must have done its own creation before it can take a row height.
      LRESULT r = DefWindowProc(message, wParam, lParam);
      // The parent need not answer the measuring request: every row is
      // as high as the item height.
      ::SendMessageA(m_hWnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(m_itemHeight, 0));
      return r;
    }
    case WM_DESTROY:
      // The order matters: the editor closes while its row exists, then the records are freed
      // while the window can still report them, and last the list box handles the message.
      if (m_editor.m_hWnd) CloseEditor(false);
      FreeItems();
      m_columns.clear();
      m_leftCount = m_rightCount = 0;
      m_textWidths.clear();
      m_textDefaults.clear();
      return DefWindowProc(message, wParam, lParam);
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the erasing is done, which leaves the background to Paint.
      return 1;
    case WM_SIZE:
      // The list box adapts to its new size first, so OnSize works with the updated state.
      DefWindowProc(message, wParam, lParam);
      OnSize();
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(UINT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(UINT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(UINT(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONDBLCLK: {
      const int x = GET_X_LPARAM(lParam);
      const GlbLayout lay = Layout();
      // Double clicks left of lay.L or from lay.RS on are swallowed; those between reach the list
      // box, which can report them as LBN_DBLCLK.
      if (x < lay.L || x >= lay.RS) return 0;
      return DefWindowProc(message, wParam, lParam);
    }
    case WM_RBUTTONUP:
      // An open label edit has to end first; if FinishEdit returns false the click is dropped.
      if ((m_style & GLBS_EDITLABELS) && m_editor.m_hWnd && !FinishEdit()) return 0;
      return DefWindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU:
      OnContextMenu(lParam, wParam);
      return 0;
    case WM_COMMAND:
      // An lParam of 0 marks a menu command. Notifications from child controls carry their window
      // handle there and go on to the base class.
      if (lParam == 0 && LOWORD(wParam) >= GLB_CMD_TOGGLE && LOWORD(wParam) <= GLB_CMD_SETSELECTED) {
        MenuCommand(LOWORD(wParam));
        return 0;
      }
      break;
    default:
      break;
  }
  // The range is WM_USER + 14 to WM_USER + 71. Numbers in it that Private does not know fall
  // through to CListBox.
  if (message >= 0x40E && message <= 0x447) {
    bool handled = false;
    LRESULT r = Private(message, wParam, lParam, &handled);
    if (handled) return r;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

LRESULT WGraphicListBox::Private(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  HWND h = m_hWnd;
  auto lb = [h](UINT m, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageA(h, m, w, l); };
  // A (key, index) pair packed in wParam.
  const int packedKey = short(LOWORD(wParam));
  // Read as signed, so a high word of 0xFFFF is row -1, which ItemOf refuses. Key 3 and row 5 are
  // packed as 0x00050003.
  const int packedIndex = short(HIWORD(wParam));
  auto sideOf = [this](int column) { return column < m_leftCount ? kLeft : kRight; };
  switch (message) {
    case GLBM_TOGGLECELL:
    case GLBM_SETCELLVALUE: {
      const int column = ColumnOfKey(packedKey);
      GlbCell* cell = CellOf(packedIndex, column);
      if (!cell) return -1;
      const bool radio = m_columns[size_t(column)].radio != 0;
      if (message == GLBM_TOGGLECELL) {
        // Toggling a radio cell sets it and never clears it. Setting the value 0 directly is the
        // way to leave a radio column without a holder.
        if (radio)
          MakeHolder(column, packedIndex);
        else
          cell->value = cell->value ? 0 : 1;
      } else if (radio && lParam) {
        MakeHolder(column, packedIndex);
      } else {
        cell->value = int(lParam);
      }
      RepaintRow(packedIndex, sideOf(column));
      return 1;
    }
    case GLBM_SETCELLENABLED: {
      GlbCell* cell = CellOf(packedIndex, ColumnOfKey(packedKey));
      if (!cell) return -1;
      cell->enabled = int(lParam);
      return 1;
    }
    case GLBM_GETCELLVALUE:
    case GLBM_GETCELLENABLED: {
      // The reading messages are not packed: the key is the whole wParam and the row the whole
      // lParam.
      GlbCell* cell = CellOf(int(lParam), ColumnOfKey(int(wParam)));
      if (!cell) return -1;
      return message == GLBM_GETCELLVALUE ? cell->value : cell->enabled;
    }
    case GLBM_ADDITEM:
      return InsertNew(-1, reinterpret_cast<LPCSTR>(lParam));
    case GLBM_INSERTITEM:
      return InsertNew(int(wParam), reinterpret_cast<LPCSTR>(lParam));
    case GLBM_DELETEITEM: {
      GlbItem* item = ItemOf(int(wParam));
      // The unchanged count matches what LB_DELETESTRING returns, the number of rows left.
      if (!item) return Count();
      if (m_editor.m_item == int(wParam)) CloseEditor(false);
      delete item;
      // Cleared before the row is deleted, because the list box may still send the item data out
      // while deleting it.
      lb(LB_SETITEMDATA, wParam, 0);
      return lb(LB_DELETESTRING, wParam);
    }
    case 0x411:
    case 0x412:
    case 0x41E:
      return 0;
    case GLBM_GETCOUNT: return Count();
    case GLBM_GETCURSEL: return lb(LB_GETCURSEL);
    case GLBM_GETHORIZONTALEXTENT: return lb(LB_GETHORIZONTALEXTENT);
    case GLBM_GETITEMHEIGHT: return m_itemHeight;
    case GLBM_GETITEMRECT: return lb(LB_GETITEMRECT, wParam, lParam);
    case GLBM_GETSEL: return lb(LB_GETSEL, wParam);
    case GLBM_GETLABEL: {
      GlbItem* item = ItemOf(int(wParam));
      if (!item) return -1;
      // The buffer needs up to 33 bytes; a null buffer just asks for the length.
      if (lParam) std::strcpy(reinterpret_cast<char*>(lParam), item->label);
      return LRESULT(std::strlen(item->label));
    }
    case GLBM_GETLABELLENGTH: {
      GlbItem* item = ItemOf(int(wParam));
      return item ? LRESULT(std::strlen(item->label)) : -1;
    }
    case GLBM_GETTOPINDEX: return lb(LB_GETTOPINDEX);
    case GLBM_RESETALL:
      if (m_editor.m_hWnd) CloseEditor(false);
      // The records must be freed before LB_RESETCONTENT, after which their pointers can no longer
      // be fetched. Unlike GLBM_DELETEALLITEMS, this message also drops the column definitions.
      FreeItems();
      lb(LB_RESETCONTENT);
      m_columns.clear();
      m_leftCount = m_rightCount = 0;
      m_textWidths.clear();
      m_textDefaults.clear();
      m_hasDefaults = false;
      m_textWidth = 0;
      return 0;
    case GLBM_DELETEALLITEMS:
      if (m_editor.m_hWnd) CloseEditor(false);
      FreeItems();
      lb(LB_RESETCONTENT);
      return 0;
    case GLBM_SETCURSEL: return lb(LB_SETCURSEL, wParam);
    case GLBM_SETHORIZONTALEXTENT:
      lb(LB_SETHORIZONTALEXTENT, wParam);
      return 0;
    case GLBM_SETTOPINDEX: return lb(LB_SETTOPINDEX, wParam);
    case GLBM_ADDITEMS: {
      auto* texts = reinterpret_cast<const LPCSTR*>(wParam);
      const int n = int(lParam);
      // Stops at the first row that cannot be added and returns 0; the rows added before it stay.
      for (int i = 0; i < n; ++i)
        if (!texts || InsertNew(-1, texts[i]) < 0) return 0;
      // Goes through SelectItem, so the parent receives LBN_SELCHANGE for the first row.
      if (Count() > 0) SelectItem(0);
      return 1;
    }
    case GLBM_SETCOLUMNRADIO: {
      const int column = ColumnOfKey(int(wParam));
      if (column < 0) return 0;
      // Existing rows keep their values. Marked before the first row is added, the column gets its
      // holder from NewItem.
      m_columns[size_t(column)].radio = 1;
      return 1;
    }
    case GLBM_SETSWATCHDATA: {
      const int index = short(LOWORD(wParam));
      const int length = HIWORD(wParam);
      GlbItem* item = ItemOf(index);
      if (!item) return 0;
      const auto* data = reinterpret_cast<const unsigned char*>(lParam);
      try {
        // The bytes are copied, so the caller may release them after the message. Null data or a
        // length of 0 removes the swatch data.
        if (data && length > 0)
          item->swatch.assign(data, data + length);
        else
          item->swatch.clear();
      } catch (const std::bad_alloc&) {
        return 0;
      }
      item->hasSwatch = data && length > 0;
      RepaintRow(index, kSwatch, lb(LB_GETSEL, WPARAM(index)) > 0 ? 1 : 0);
      return 1;
    }
    case GLBM_GETSWATCHDATA: {
      GlbItem* item = ItemOf(int(wParam));
      if (!item) return -1;
      // No size is passed in, so the buffer must hold what GLBM_GETSWATCHDATALENGTH reports. A row
      // without data also gives 1 and leaves the buffer untouched.
      if (lParam && !item->swatch.empty())
        std::memcpy(reinterpret_cast<void*>(lParam), item->swatch.data(), item->swatch.size());
      return 1;
    }
    case GLBM_GETSWATCHDATALENGTH: {
      GlbItem* item = ItemOf(int(wParam));
      return item ? LRESULT(item->swatch.size()) : -1;
    }
    case GLBM_SETLABEL: {
      GlbItem* item = ItemOf(int(wParam));
      if (!item) return 0;
      CopyLabel(item->label, reinterpret_cast<LPCSTR>(lParam));
      RepaintRow(int(wParam), kLabel, lb(LB_GETCARETINDEX) == LRESULT(wParam) ? 1 : 0);
      return 1;
    }
    case GLBM_GETCOLUMNWIDTH: {
      const int column = ColumnOfKey(int(wParam));
      return column < 0 ? -1 : m_columns[size_t(column)].width;
    }
    case GLBM_SETSWATCHWIDTH:
      m_swatchWidth = int(wParam);
      return 1;
    // Comes from the computed layout and not from m_swatchWidth, so it can differ from the width
    // last set.
    case GLBM_GETSWATCHWIDTH: return Layout().S;
    case GLBM_SETSWATCHHEIGHT:
      if (int(wParam) > m_itemHeight) return 0;
      m_swatchHeight = int(wParam);
      return 1;
    case GLBM_GETSWATCHHEIGHT: return m_swatchHeight;
    case GLBM_SETITEMVALUE: {
      GlbItem* item = ItemOf(int(wParam));
      if (!item) return -1;
      item->value = int(lParam);
      return 1;
    }
    case GLBM_GETITEMVALUE: {
      GlbItem* item = ItemOf(int(wParam));
      return item ? item->value : -1;
    }
    case GLBM_SETSTYLE:
      // The bits 0x380 survive from the present style and cannot be cleared here: 0x181 with a new
      // value of 0x002 becomes 0x182.
      m_style = UINT(wParam) | (m_style & 0x380);
      return 0;
    case GLBM_GETSTYLE: return LRESULT(m_style);
    case GLBM_SETTEXTCELL: {
      const int index = short(LOWORD(wParam));
      const int column = HIWORD(wParam);
      GlbItem* item = ItemOf(index);
      if (!item || size_t(column) >= item->textCells.size()) return 0;
      GlbTextCell& c = item->textCells[size_t(column)];
      LPCSTR text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      const size_t n = std::strlen(text);
      if (size_t(c.capacity) < n + 1 || !c.text) {
        // Grows in steps of 33 from the present capacity: a 70-character text needs 71 bytes and
        // takes a 33-byte cell to 99.
        int capacity = std::max(c.capacity, kCellStep);
        while (size_t(capacity) < n + 1) capacity += kCellStep;
        // The old text is replaced only once the new buffer exists, so a failed allocation leaves
        // the cell unchanged.
        char* grown = new (std::nothrow) char[size_t(capacity)]();
        if (!grown) return 0;
        c.text.reset(grown);
        c.capacity = capacity;
      }
      std::memmove(c.text.get(), text, n + 1);
      RepaintRow(index, kText, lb(LB_GETSEL, WPARAM(index)) > 0 ? 1 : 0);
      return 1;
    }
    case GLBM_GETTEXTCELL:
    case GLBM_GETTEXTCELLLENGTH: {
      const bool packed = message == GLBM_GETTEXTCELL;
      // Reading the text packs row and column in wParam because lParam carries the buffer; the
      // length message has no buffer and uses both parameters whole.
      const int index = packed ? short(LOWORD(wParam)) : int(wParam);
      const int column = packed ? int(HIWORD(wParam)) : int(lParam);
      GlbItem* item = ItemOf(index);
      if (!item || column < 0 || size_t(column) >= item->textCells.size()) return -1;
      const GlbTextCell& c = item->textCells[size_t(column)];
      if (!c.text) return -1;
      if (packed && lParam) std::strcpy(reinterpret_cast<char*>(lParam), c.text.get());
      return LRESULT(std::strlen(c.text.get()));
    }
    case GLBM_EDITLABEL: {
      const int index = int(wParam);
      if (!ItemOf(index)) return 0;
      if (m_editor.m_hWnd) CloseEditor(true);
      if (Multiple()) DeselectAll();
      // An already selected caret row is not selected again, which spares the parent a needless
      // LBN_SELCHANGE. In a multiple-selection list the row was just deselected, so it is selected
      // anew.
      if (lb(LB_GETCARETINDEX) != index || lb(LB_GETSEL, WPARAM(index)) <= 0) SelectItem(index);
      OpenEditor(index);
      return 1;
    }
    case GLBM_SETEDITABLE: {
      if (GlbItem* item = ItemOf(int(wParam))) item->editable = int(lParam);
      return 1;
    }
    case GLBM_GETEDITABLE: {
      GlbItem* item = ItemOf(int(wParam));
      return item ? item->editable : 0;
    }
    // Row and state are swapped against LB_SETSEL. The cast through int extends the sign, so -1
    // still means all rows in a 64-bit build.
    case GLBM_SETSEL: return lb(LB_SETSEL, lParam, LPARAM(int(wParam)));
    case GLBM_GETCARETINDEX: return lb(LB_GETCARETINDEX);
    case GLBM_SETCARETINDEX: return lb(LB_SETCARETINDEX, wParam, LOWORD(lParam));
    case GLBM_GETSELCOUNT: return lb(LB_GETSELCOUNT);
    case GLBM_GETSELITEMS: return lb(LB_GETSELITEMS, wParam, lParam);
    case GLBM_SELITEMRANGE: {
      const int first = LOWORD(lParam);
      const int last = HIWORD(lParam);
      // LB_SELITEMRANGEEX selects when the lower row comes first and deselects when the higher one
      // does: for rows 2 to 6, deselecting sends 6 and 2.
      return wParam ? lb(LB_SELITEMRANGEEX, WPARAM(first), LPARAM(last))
                    : lb(LB_SELITEMRANGEEX, WPARAM(last), LPARAM(first));
    }
    case GLBM_SETANCHORINDEX:
      lb(LB_SETANCHORINDEX, wParam);
      return 0;
    case GLBM_GETANCHORINDEX: return lb(LB_GETANCHORINDEX);
    case GLBM_HITTEST:
      // Both halves are signed, since a point may lie left of or above the client area.
      return ItemAtPoint(POINT{int(short(LOWORD(wParam))), int(short(HIWORD(wParam)))});
    case GLBM_SETCOLUMNSEPARATOR: {
      const int column = ColumnOfKey(int(wParam));
      if (column < 0) return 0;
      m_columns[size_t(column)].separator = int(lParam);
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return 1;
    }
    case GLBM_REDRAW:
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      ::UpdateWindow(m_hWnd);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Plain entry points

namespace {

// Subclasses a plain system list box through CreateEx, so the window class of GlbRegister is not
// needed on this route.
HWND Create(HWND parent, int left, int top, int right, int bottom, UINT id, DWORD style, int itemHeight) {
  // The parent must have a permanent window object; otherwise nothing is created.
  CWnd* owner = CWnd::FromHandlePermanent(parent);
  if (!owner) return nullptr;
  auto* glb = new (std::nothrow) WGraphicListBox(itemHeight);
  if (!glb) return nullptr;
  // Auto delete only once the window stands: a window that ends inside
  // CreateEx leaves the object to be deleted here.
  if (!glb->CreateEx(0, "listbox", "", style | WS_CHILD, left, top, right - left, bottom - top, parent,
                     reinterpret_cast<HMENU>(UINT_PTR(id)))) {
    delete glb;
    return nullptr;
  }
  glb->SetAutoDelete(true);
  HWND hwnd = glb->m_hWnd;
  // A child window does not inherit its parent's font; a result of 0 means the parent uses the
  // system font and nothing needs setting.
  if (LRESULT font = ::SendMessageA(parent, WM_GETFONT, 0, 0)) ::SendMessageA(hwnd, WM_SETFONT, WPARAM(font), TRUE);
  return hwnd;
}

}  // namespace

HWND GlbCreate(HWND parent, int left, int top, int right, int bottom, UINT id, DWORD style) {
  return Create(parent, left, top, right, bottom, id, style, 14);
}

HWND GlbCreateSized(HWND parent, int left, int top, int right, int bottom, UINT id, DWORD style, int itemHeight) {
  return Create(parent, left, top, right, bottom, id, style, itemHeight);
}

// All pictures come from one strip, and without widths each column is 15 pixels wide.
BOOL GlbSetLeftColumns(HWND window, const int* keys, int count, UINT bitmap) {
  WGraphicListBox* glb = WGraphicListBox::FromWindow(window);
  return glb ? glb->DefineLeftColumns(keys, count, nullptr, true, bitmap, nullptr) : FALSE;
}

BOOL GlbSetLeftColumnsSized(HWND window, const int* keys, int count, UINT bitmap, const int* widths) {
  WGraphicListBox* glb = WGraphicListBox::FromWindow(window);
  return glb ? glb->DefineLeftColumns(keys, count, nullptr, true, bitmap, widths) : FALSE;
}

// Each column has its own bitmap here; with no bitmaps array the columns have no pictures.
BOOL GlbSetLeftColumnsEach(HWND window, const int* keys, int count, const UINT* bitmaps, const int* widths) {
  WGraphicListBox* glb = WGraphicListBox::FromWindow(window);
  return glb ? glb->DefineLeftColumns(keys, count, bitmaps, false, 0, widths) : FALSE;
}

BOOL GlbAddRightColumn(HWND window, int key, UINT bitmap, int width) {
  WGraphicListBox* glb = WGraphicListBox::FromWindow(window);
  return glb ? glb->AddRightColumn(key, bitmap, width) : FALSE;
}

BOOL GlbSetTextColumns(HWND window, int count, const int* widths, const char* const* defaults) {
  WGraphicListBox* glb = WGraphicListBox::FromWindow(window);
  return glb ? glb->SetTextColumns(count, widths, defaults) : FALSE;
}

BOOL GlbSetSwatchProc(HWND window, GlbSwatchProc proc, LONG value) {
  WGraphicListBox* glb = WGraphicListBox::FromWindow(window);
  if (!glb) return FALSE;
  glb->SetSwatchProc(proc, value);
  return TRUE;
}
