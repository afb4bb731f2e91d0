// The fields the print dialogs keep in a job's preview state: the block
// that job->previewState points at, made on first use and freed with the job.
// The preview control's own fields come with the preview and follow these.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "printman/printjob.h"

constexpr int kPrnMaxResolutions = 32;
constexpr int kMarkRows = 17;

struct PrintDlgFields {
  uint32_t flags;            // 0x02 while the layout page writes its own numboxes
  int32_t printerIndex;      // the print dialog's printer combo selection
  int32_t currentTab;        // the options sheet's tab
  int32_t qualitySelection;  // -4 .. -1 a print quality, 0 a resolution of the list
  int32_t resolutionCount;
  int32_t resolutions[kPrnMaxResolutions][2];
  UINT_PTR timerId;
  RECT previewRect;  // before full-screen mode
  RECT sheetRect;
  int32_t toggles[8];
  int32_t markOptions[kMarkRows];  // the marks page's print options
  int32_t markRow;                 // the row shown
  // Preview fields the sheet and its pages write.
  int32_t rulersDirty;
  int32_t showContentsWhileDragging;
  int32_t fullScreen;
  int32_t layoutPageRefresh;
  int32_t outlineDrag;
  int32_t unitKind;
  PsRect picture;  // y down from the sheet's top-left corner
  PsRect natural;
  HWND flyout;        // the registration-mark flyout
  int32_t gridIndex;  // the saved N-up grid chosen on the layout page (0 none)
  // The advanced separations dialog's choices (list indices kept from one
  // opening to the next): screen set (0 the default screens, N + 1 own
  // values), printer resolution, screen; and the count N of screen sets.
  int32_t screenSet;
  int32_t screenResolution;
  int32_t screenChoice;
  int32_t screenSetCount;
  // The preview control's own fields (pvctrl.h).
  int32_t frameCount;     // frames filled by the last paint
  int32_t frameCapacity;  // entries of the frame array
  int32_t selectedFrame;  // the current frame, -1 for none
  struct PreviewFrame* frames;
  struct RulerSet* rulerSet;  // the control's rulers (not copied with the job)
  POINT dragStart;            // pixels
  PsRect dragStartRect;       // picture left, top, width, height when the drag began
  int32_t firstMovePending;   // the next drag move switches to outline drag
};

// The preview's record of the job is the dialogs' fields.
using PreviewState = PrintDlgFields;

// A grab handle of a preview frame: drag code (edge mask 1 bottom, 2 right,
// 4 top, 8 left; 16 an inert corner marker), box in pixels, enabled.
struct PreviewHandle {
  int32_t code;
  RECT box;
  int32_t enabled;
};

constexpr int kPreviewHandles = 13;

// One page cell drawn on the preview's sheet.
struct PreviewFrame {
  RECT device;   // pixels, normalised
  PsRect logical;  // sheet coordinates (y up, origin at the sheet's centre) as drawn
  PsRect outline;  // the last XOR outline of an outline drag; {1, -1, -1, 1} for none
  int32_t selected;
  int32_t sequence;   // the layout item's sequence number
  int32_t pageIndex;  // index into the job's page list
  PreviewHandle handles[kPreviewHandles];
};

// A copy of the block with its own frame array (no rulers); null when
// memory is short.  The release frees the frame array too.
void* PreviewStateCopy(const void* state);
void PreviewStateRelease(void* state);

// The job's fields, made zeroed on first use; null when memory is short.
PrintDlgFields* PrnFields(PrintJob* job);
