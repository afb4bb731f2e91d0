// The surfaces rollup of the floating palette (rollup 232, template 232,
// command 32887): the surfaces of the scene or of a surface library file as
// swatches (list 1077, owner-drawn items 70 x 50), the library combo
// (1019), apply (1036, or a double click) and the library preview (1099).
//
// Items: 0 is no surface (text 143), 1 the parent's surface (text 144, the
// value -1), then the chain's surfaces by name.  Apply gives the first
// selected object the chosen surface as one undoable request; a light or a
// camera takes none (and no item gets a frame then).  A surface of a
// library file is first copied into the scene, whose list is then shown
// with the copy selected.  While a long operation runs (mode bit 1) every
// action beeps and changes nothing.
//
// The library files are reached through gSrfLibHooks (srflibhooks.h).
#pragma once

#include <cstdint>
#include <string>

#include "engine/surface.h"
#include "suite/ui/group.h"
#include "app/dialogs/dlghlp.h"
#include "suite/ui/rollup.h"

struct SceneObject;
struct SrfApplyRecord;

enum : int {
  IDD_SURFACES_ROLLUP = 232,
  kSurfacesRollupId = 232,
  kSurfacesRollupCommand = 32887,
  IDC_SURF_LIST = 1077,
  IDC_SURF_PREVIEW = 1099,
  IDC_SURF_APPLY = 1036,
  IDC_SURF_LIBRARY = 1019,
  IDS_SURF_NONE = 143,
  IDS_SURF_INHERIT = 144,
  IDS_SURF_UNREADABLE = 179,
  kSurfItemWidth = 70,
  kSurfItemHeight = 50,
};

// The colours a swatch is painted with (blue, green, red each): S3, S2,
// S1, C, C and the highlight.
void SrfSwatchColours(Surface surface, uint8_t out[6][3]);
// The name as drawn in an item: cut, with "...", to fit 63 pixels when it
// is wider than 62 on the device context.
std::string SrfFitName(HDC dc, const std::string& name);

struct SurfacesRollupHooks {
  // The surface request of an apply.  Unset: SrfApplyToObject with the
  // surface undo kind.
  int32_t (*apply)(SrfApplyRecord* record);
  // Refills the floating palette for the selected object (its list and
  // the object's surface selected).  Unset: nothing.
  void (*refreshPalette)();
};
extern SurfacesRollupHooks gSurfacesRollupHooks;

class CSurfacesRollup : public CRollupHlp {
 public:
  explicit CSurfacesRollup(WGroup* pGroup);
  ~CSurfacesRollup() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void Apply();
  void OpenPreview();
  void OnSelectionChange();
  void OnLibraryChange();
  // Lays out the controls for the new client size.
  void Layout(int width, int height);

  // The state (tests).
  Surface Chain() const { return m_chain; }
  const std::string& LibraryName() const { return m_library; }
  int32_t Flags() const { return m_flags; }
  int32_t LibrarySelection() const { return m_comboSelection; }

 private:
  bool Busy();
  void ReleaseLibrary(bool* kept);
  void DrawItem(const DRAWITEMSTRUCT* item);
  void RefillList();
  Surface SurfaceOfItem(int32_t item);

  int16_t m_listSelection = -1;
  int32_t m_comboSelection = -1;
  std::string m_library;
  Surface m_chain = nullptr;
  Surface m_current = nullptr;
  int16_t m_selectedItem = -1;
  int32_t m_flags = 0;
};
