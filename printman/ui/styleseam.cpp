#include "printman/ui/styleseam.h"

PrnStyleSeam gPrnStyleSeam;

void PrnStyleComboFill(HWND combo, PrintJob* job) {
  if (gPrnStyleSeam.comboFill) gPrnStyleSeam.comboFill(combo, job);
}
BOOL PrnStyleLoad(PrintJob* job, const char* name) {
  return gPrnStyleSeam.load ? gPrnStyleSeam.load(job, name) : FALSE;
}
void PrnStyleInitControls(HWND sheet, PrintJob* job) {
  if (gPrnStyleSeam.initControls) gPrnStyleSeam.initControls(sheet, job);
}
void PrnStyleNoteChange(HWND sheet, PrintJob* job, int item) {
  if (gPrnStyleSeam.noteChange) gPrnStyleSeam.noteChange(sheet, job, item);
}
void PrnStyleSave(HWND sheet, PrintJob* job) {
  if (gPrnStyleSeam.save) gPrnStyleSeam.save(sheet, job);
}
void PrnStyleDelete(HWND sheet, PrintJob* job) {
  if (gPrnStyleSeam.remove) gPrnStyleSeam.remove(sheet, job);
}
BOOL PrnCheckPrintFileName(HWND dialog, PrintJob* job) {
  return gPrnStyleSeam.checkPrintFileName ? gPrnStyleSeam.checkPrintFileName(dialog, job) : TRUE;
}
