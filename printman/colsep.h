// Names of colour-separation plates and small lookups on a plate list.
#pragma once

#include "printman/printjob.h"

// The PostScript name of the plate ("Cyan" ... "Black" or the ink's name);
// 1 when a name was written (size bytes at most).
int ColSepPlateName(const ColourRecord* plate, char* name, int size);
int ColSepPlateDisplayName(const ColourRecord* plate, char* name, int size);
// The name and the plate's colour as CMYK percent.
int ColSepPlateColour(PaletteContext* context, const ColourRecord* plate, char* name, int size, ColourRecord* out);
int PlateListNthPrinting(int n, const PlateList* list, ColourRecord* out);
void PlateScreenForColour(PrintJob* job, const ColourRecord* colour, HalftoneScreen* out, double* angle,
                          double* frequency);
int PlateCurrentColour(PrintJob* job, ColourRecord* out);
void PlateListSort(PlateList* list);
