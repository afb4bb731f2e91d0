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
};

// The job's fields, made zeroed on first use; null when memory is short.
PrintDlgFields* PrnFields(PrintJob* job);
