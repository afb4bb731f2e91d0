// The text form of colour records, as ini files keep them: the model word,
// the components as decimal numbers and the palette-kind word, separated by
// commas ("RGB,255,0,0,Custom").  The words are resource texts (models
// 14464-14474, palette kinds 14453-14463), so the form follows the language
// of the installed resources.
#pragma once

#include "color/clrmodel.h"
#include "platform/base/windef.h"

// Writes the text form, cut to size - 1 characters.  A record of model 0
// becomes model 2 first (in the caller's record); models 13, 20 and numbers
// that are no model write an empty text.
void ClrRecordToText(ColourRecord* colour, LPSTR text, int size);
// Reads the text form into the record, which keeps what the text leaves
// unset.  The older form "x<model>,<components>" is read as well.
void ClrRecordFromText(ColourRecord* colour, LPCSTR text);
