// The DSC rewrite of a print file that the printer's PostScript driver
// wrote around the engine's job: one set of header comments, the driver's
// prolog and set-up, the engine's pages and one trailer listing the pages
// and the resources.
#pragma once

#include <string>

#include "printman/printjob.h"

// Limits of the header (first bytes of the file) and of the trailer (from
// the engine's trailer marker to the end).
constexpr int kPsDscHeaderBytes = 1024;
constexpr int kPsDscTrailerBytes = 9216;
constexpr int kPsDscLineMax = 255;

// Rewrites the job's print file when the job printed to a file through the
// driver (route 0x80 with print to file) and print setting 12499 is on.
// The new text goes to a file beside the original, which replaces it by a
// rename only when every pass succeeded; otherwise the file stays as the
// driver wrote it.  True when the file was rewritten.
BOOL PsRewriteDsc(PrintJob* job);
// The four passes over a whole file's bytes; true (and out filled) when all
// succeeded.  The job gives the plates printed, the Level 2 choice and the
// font list (fonts a driver's set-up supplies are marked there); it may have
// no engine.
BOOL PsDscRewrite(PrintJob* job, const std::string& in, std::string* out);

// One line: up to 255 characters up to the first CR or LF with all CR and
// LF characters that follow.  Returns the position after the line; when
// the data ends before a line end, *incomplete is the length held (else 0).
const char* PsDscReadLine(const char* source, char* line, int size, const char* end, int* incomplete);
const char* PsDscSkipContinuations(const char* source, const char* end);
void PsDscNoteFont(PrintJob* job, const char* name);
void PsWriteDocResources(PrintJob* job, std::string* out);
