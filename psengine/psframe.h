// The frame of a PostScript job: header comments, options, the procedure
// set (the prolog file copied in), the set-up and the job defaults before
// the first page, and the trailer after the last.
#pragma once

#include "printman/printjob.h"
#include "printman/reslist.h"

BOOL PsBeginJob(PrintJob* job);
BOOL PsEndJob(PrintJob* job);
void PsWriteHeaderComments(PrintJob* job, const PlateList* plates);
int PsWriteOptions(PrintJob* job);
void PsWriteProlog(PrintJob* job);
int PsWriteJobDefaults(PrintJob* job);
void PsWriteColourComments(PrintJob* job, const PlateList* plates);
void PsWriteResourceList(PrintJob* job, const FontList* fonts);
BOOL PsIsFirstResourceOfName(const FontList* fonts, int index);
void PsWriteTrailer(PrintJob* job);

// Locks the job's plate and font lists for a document (the job router does
// it at document start) and unlocks them at its end.
void PsLockDocumentLists(PrintJob* job);
void PsUnlockDocumentLists(PrintJob* job);

// The creation date the header writes: the local time in the C library's
// 24-character form.  Tests may fix it (null returns to the clock).
void PsSetDateForTests(const char* date24);
// That date (24 characters) into out.
void PsGetJobDate(char* out, int size);

// The job's font set-up of the closing lines (written by the font download
// when it is there); unset it writes nothing.
struct PsFrameHooks {
  void (*setupFonts)(PrintJob* job, int downloadPass);
};
void PsSetFrameHooks(const PsFrameHooks* hooks);
const PsFrameHooks& PsGetFrameHooks();
