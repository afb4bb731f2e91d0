// The graphic list box's window object, its records and its in-place label
// editor (see glb.h for the control as callers see it).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/ctlwrap.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/listbox.h"
#include "suite/controls/glb.h"
#include "suite/runtime/btnface.h"

// One icon column.  A column bitmap holds two pictures stacked vertically:
// the upper one for a nonzero value, the lower one for 0.
struct GlbColumn {
  int key = 0;
  int radio = 0;
  UINT bitmap = 0;  // resource number; 0: the owner supplies one per row
  BITMAP info{};
  int width = 15;
  int srcX = 0;
  int separator = 1;
};

struct GlbCell {
  int value = 1;
  int enabled = 1;
};

// A text cell's buffer grows in steps of 33 bytes; capacity 0 and no text
// until it is first set.
struct GlbTextCell {
  int capacity = 0;
  std::unique_ptr<char[]> text;
};

// One row, kept as the list box item's data.  An item keeps one cell per
// column that existed when it was made: columns defined later have no cell
// in it (not painted, no clicks, messages answer -1).
struct GlbItem {
  std::vector<GlbCell> cells;
  std::vector<unsigned char> swatch;
  bool hasSwatch = false;
  char label[33] = {};
  int value = 0;
  std::vector<GlbTextCell> textCells;
  int editable = 1;
};

class WGraphicListBox;

// The label editor: an "Edit" child with id 1359 that exists only while a
// label is being edited.
class WGlbLabelEdit : public CEdit {
  DECLARE_DYNAMIC(WGlbLabelEdit)

 public:
  WGlbLabelEdit() = default;
  WGraphicListBox* m_owner = nullptr;
  int m_item = -1;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Row geometry of the current client width (glbdraw.cpp).
struct GlbLayout {
  int G, L, R, RS, T, S, C, LR;
};

class WGraphicListBox : public CListBox {
  DECLARE_DYNAMIC(WGraphicListBox)

 public:
  explicit WGraphicListBox(int itemHeight = 14);
  ~WGraphicListBox() override;

  // The window object of a graphic list box, null for any other window.
  static WGraphicListBox* FromWindow(HWND window);

  void SetAutoDelete(bool on) { m_autoDelete = on; }
  // Copies the label; its length, -1 on a bad index.
  int GetLabel(int index, CString& label) const;
  // Copies a text cell; its length, -1 on a bad index or a cell without text.
  int GetTextCell(int index, int column, CString& text) const;
  // The byte capacity of a text cell's buffer, -1 when there is no cell.
  int TextCellCapacity(int index, int column) const;
  // The window of the open label editor, null while it is closed.
  HWND EditorWindow() const { return m_editor.m_hWnd; }

  // Column definitions (the plain entry points).
  BOOL DefineLeftColumns(const int* keys, int count, const UINT* bitmaps, bool oneStrip, UINT strip,
                         const int* widths);
  BOOL AddRightColumn(int key, UINT bitmap, int width);
  BOOL SetTextColumns(int count, const int* widths, const char* const* defaults);
  void SetSwatchProc(GlbSwatchProc proc, LONG value) {
    m_swatchProc = proc;
    m_swatchValue = value;
  }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // The label editor's calls.
  bool FinishEdit();
  bool CommitEdit();
  void CloseEditor(bool invalidate);

 private:
  friend class WGlbLabelEdit;
  // Records.
  GlbItem* ItemOf(int index) const;
  int Count() const;
  int ColumnOfKey(int key) const;
  GlbCell* CellOf(int index, int column) const;
  GlbItem* NewItem(LPCSTR label);
  int InsertNew(int index, LPCSTR label);
  void FreeItems();
  void MakeHolder(int column, int index);
  LRESULT Private(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
  int Notify(UINT code, int item, int key, int value, int target = 0, LPCSTR text = nullptr,
             HBITMAP* bitmap = nullptr);
  bool Multiple() const { return m_multiple != 0; }
  void SelectItem(int index);
  void DeselectAll();

  // Layout and painting (glbdraw.cpp).
  GlbLayout Layout() const;
  int ItemAtPoint(POINT pt) const;
  int ColumnAtX(int x) const;
  void Paint();
  void PaintRow(HDC dc, const RECT& row, int index, bool selectedLook, unsigned parts);
  void PaintIcons(HDC dc, const RECT& row, int index, bool right, const GlbLayout& lay);
  void PaintFocus(HDC dc, const RECT& row);
  void Separator(HDC dc, int x);
  // Repaints parts of one row at once through a context of the window.
  void RepaintRow(int index, unsigned parts, int highlight = -1);
  void DropLine(POINT pt);
  void DrawDropLine(HDC dc, int item, int above);

  // Mouse, menu and editor (glbmouse.cpp).
  void OnLButtonDown(UINT flags, POINT pt);
  void OnLButtonUp(UINT flags, POINT pt);
  void OnMouseMove(UINT flags, POINT pt);
  void OnContextMenu(LPARAM lParam, WPARAM wParam);
  void ColumnMenu(POINT client);
  void CellClick(int column, int index);
  void MenuCommand(UINT id);
  void OnSize();
  void OpenEditor(int index);
  RECT EditorRect(int index, int textHeight) const;
  int TextHeight() const;

 public:
  // Repaint part flags.
  static constexpr unsigned kLeft = 1, kLabel = 2, kSwatch = 4, kText = 8, kRight = 16, kAll = 31;

 private:
  WGlbLabelEdit m_editor;
  std::vector<GlbColumn> m_columns;
  int m_leftCount = 0;
  int m_rightCount = 0;
  int m_itemHeight = 14;
  int m_pressCaret = -1;
  int m_dragSource = 0;
  int m_dragging = 0;
  int m_dragArmed = 0;
  int m_dropItem = -1;
  int m_dropAbove = 0;
  UINT m_style = GLBS_GRIDLINES;
  bool m_autoDelete = false;
  int m_swatchWidth = 15;
  int m_swatchHeight = 12;
  int m_textWidth = 0;
  std::vector<int> m_textWidths;
  std::vector<std::string> m_textDefaults;
  bool m_hasDefaults = false;
  POINT m_menuPoint{0, 0};
  int m_multiple = 0;
  GlbSwatchProc m_swatchProc = nullptr;
  LONG m_swatchValue = 0;
  BtnImageCache m_cache = 0;
};
