// The surface editor around the surfaces dialog: opening it with the
// scene's surfaces locked and the scene refreshed afterwards, the slider
// conversions of the shading values, the preview drawn into a dialog
// control, and the swatch painter of the owner-drawn surface lists.
#pragma once

#include <cstdint>

#include "engine/surface.h"
#include "mac/ports.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

struct ProgressivePreview;

enum : int {
  IDB_SWATCH_SPHERE = 131,
  kSwatchSize = 32,
};

// What the editor does after the dialog: every hook left unset runs the
// scene's own call (EnvSetBackdrop, the notification hub's event 17,
// EngInvalidateAllViews, DocMarkModified, SrfLibClearChanged); runDialog
// unset runs the surfaces dialog.
struct SrfEditorHooks {
  void (*setBackdrop)(Surface surface);
  void (*broadcast)(int32_t event, void* data);
  void (*invalidateAllViews)();
  void (*markModified)();
  void (*clearLibraryChanged)();
  // Runs the dialog on the two names (may be null); its DoModal result.
  INT_PTR (*runDialog)(const char* library, const char* surface);
};
extern SrfEditorHooks gSrfEditorHooks;

// Runs the surfaces dialog on the library and surface names (both may be
// null): every scene surface locked while it runs; afterwards the backdrop
// reloaded when its surface was the one last shown, event 17 broadcast, the
// views invalidated, the document marked modified and the library's changed
// flag cleared.  1 when the dialog ran.
int32_t SrfEditorOpen(const char* library, const char* surface);
// The same, under the dialogs' name.
int32_t SrfRunDialog(const char* library, const char* surface);
// The editor's drawing port while the dialog runs, else null.
GrafPort* SrfEditorGetPort();
// The running dialog's window, else null.
HWND SrfEditorWindow();
// Lays out the running dialog's preview area again (nothing when closed).
void SrfEditorLayoutPreview();
// The dialog reports the surface it shows (and whether it is the
// backdrop's).
void SrfEditorSetLastEdited(Surface surface, int32_t isBackdrop);
Surface SrfEditorLastEdited();

// Slider positions of the shading values.
int32_t SliderFromPercent(float value);
int32_t SliderFromExponent(float value);
// The value of a slider position for one of the seven sliders; 0 for any
// other control (and *known false).
float SrfSliderValue(int control, int32_t position, bool* known);
// The surface field a slider edits (null for any other control).
float* SrfSliderField(Surface surface, int control);
// Stores the value of one shading slider of the running editor into the
// surface; when it differs from the stored value the editor's preview
// restarts.  1 when the value changed.
int32_t SrfDlgUpdateControls(int control, Surface surface);
// Draws the item's preview into the rectangle of a control of the port's
// dialog: the preview when bit 0x10 of the state word is set and there is
// one, else white.  Nothing without a dialog or control.
void SrfDlgDrawPreview(GrafPort* port, int control, ProgressivePreview* item, uint32_t state);

// A 32 x 32 surface swatch with its top-left corner at (x, y): five key
// colours (blue, green, red, a fourth byte not read) from the outside of the
// sphere to its highlight, and the highlight colour (blue, green, red) or
// null.
void SwatchPaint(HDC dc, int x, int y, int32_t unused, const uint8_t keys[5][4], const uint8_t* highlight);
