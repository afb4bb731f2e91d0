// What the preview control's three files share: the module-wide drag, band
// and cursor state (there is at most one preview at a time) and small
// helpers over the job's preview state.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "printman/printjob.h"
#include "printman/ui/prnstate.h"

struct DrawSurface;

struct PvcModuleState {
  int32_t dragCode = 0;
  bool band = false;
  POINT bandStart{};
  RECT bandRect{};
  POINT lastMouse{};
  bool selectionChanged = false;
  HBITMAP corner = nullptr;
  POINT sheetCorner{};  // device point of the sheet's top-left corner, last paint
  bool dibMode = false;
  int renders = 0;
};

extern PvcModuleState gPvc;

// The empty start value of outlines and bands.
constexpr PsRect kPvcNoOutline = {1, -1, -1, 1};
constexpr int32_t kPvcMinSize = 2540;

// The job's preview state, made on first use; null without a job.
PreviewState* PvcState(PrintJob* job);
// The preview state only when it exists.
PreviewState* PvcStateIfAny(const PrintJob* job);
bool PvcTiled(const PrintJob* job);
bool PvcMirrored(const PrintJob* job);
// The drag mapping: the paint mapping of the control (with the sheet scaled
// to the printable area outside outline drags).
void PvcSetDragMapping(DrawSurface* surface, HWND window, PrintJob* job);
HWND PvcSheetOf(HWND preview);
