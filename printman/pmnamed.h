// Named N-up layouts: a saved grid (rows, columns, gaps, margins, repeat and
// label flag) under a name in halvoprn.ini, applied to a job by name.
#pragma once

#include "printman/printjob.h"

// True when a named layout of that name is saved (names compared without
// regard to case).
bool NamedLayoutExists(const char* name);
// Reads the saved layout into the job: 1 when it exists.  A missing key,
// or a value outside its field's range (rows and columns 1 .. 64, gaps and
// margins 0 .. 457,200,000, flags 0 or 1), leaves that field as it was.
int NamedLayoutApply(PrintJob* job, const char* name);
// Writes the job's grid under the name; 1, or 0 (nothing written) for a
// name that is no valid section name (PmIniSectionNameValid).
int NamedLayoutSave(const PrintJob* job, const char* name);
// Removes the saved layout; true when it was there.
bool NamedLayoutDelete(const char* name);
// Calls function(context, name) for every named layout, in file order.
void NamedLayoutForEach(void* context, void (*function)(void* context, const char* name));
