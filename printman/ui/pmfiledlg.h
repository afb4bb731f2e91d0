// The print file's name: when a job prints to a file, the print dialog asks
// for the file before it closes.
#pragma once

#include "printman/printjob.h"

// 1 when the job does not print to a file or a file was chosen (its folder
// and name are then the job's output folder and file name), 0 when the user
// cancelled or the name does not fit the job's 80-byte field (a warning box
// says so).  An existing file of the chosen name is only noted: it is
// replaced when the job's output is opened (PmReplaceOutputFile).
int PmCheckPrintFileName(HWND dialog, PrintJob* job, int mode);
// The file dialog on the name buffer (260 bytes): 1 and the chosen path in
// the buffer on OK, 0 otherwise.
int PmAskPrintFileName(HWND dialog, PrintJob* job, char* name, int mode);

// Tests put their own answer in place of the file dialog; null restores it.
typedef int (*PmAskPrintFileNameProc)(HWND dialog, PrintJob* job, char* name, int mode);
void PmSetAskPrintFileNameProc(PmAskPrintFileNameProc proc);
