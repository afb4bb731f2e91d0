// The page list of a job (which page numbers it prints, from its page
// selection or a typed page range) and the placement geometry the print
// loop, the print dialogs and the preview share.  Rectangles are in job
// units (1/254000 inch).
#pragma once

#include "platform/base/windef.h"
#include "printman/pmlayout.h"

// Most pages one typed range collects.
constexpr int kPageRangeMax = 1000;

// One token of a page range: optional blanks, up to 5 digits, optional
// blanks and one delimiter.  A digit after the blanks ends the token with
// an implied "," and is left for the next token.  *number is -1 without
// digits; returns the text after the token (at the terminator after the
// last one).
const char* PageRangeNextToken(const char* text, int* number, char* delimiter);
// 0 any page, 1 odd pages, 2 even pages.
bool PageParityMatches(int page, int parity);
// Parses a typed page range such as "1-3,5", "8-", "2~" against the
// highest page *count; on success returns a new array (the caller frees it
// with free) of the pages collected, in order, and *count their number.
// Only pages 1 .. *count are collected, at most kPageRangeMax of them.  A
// character it cannot use shows text 12477 (formatted with it), a range
// with no page text 12478; both answer null.
int* PageRangeParse(HWND owner, const char* caption, const char* text, int* count, int parity);

// Replaces the job's page list by its page selection.
void PmBuildPageList(PrintJob* job);
// Index of the page entry with that page number, 0 when none.
int PmFindPageEntry(const PrintJob* job, int page);
// After the page list was rebuilt: makes the job's page entries (oldCount
// of them) one per entry of the new list again, each page keeping its old
// entry (bounds, placement, plates) and a new page a zeroed entry with its
// number; the plates of pages dropped are freed.  Nothing for a job
// without entries.  False when memory is short (the old entries stay, cut
// or padded to the list).
bool PmMatchPageEntries(PrintJob* job, int oldCount);
void PmGetPageBounds(const PrintJob* job, int page, PsRect* out);

// The preview decides which page is current on a layout that is not plain:
// the hook answers the page-list index of its current item, -1 when the item
// lies outside its items (no page) and -2 when it has no items (the first
// page).  Unset: -2.
typedef int (*PmPreviewPageHook)(const PrintJob* job);
void PmSetPreviewPageHook(PmPreviewPageHook hook);
PageEntry* PmCurrentPageEntry(const PrintJob* job);

// The printable area centred on the paper (y down from the top-left
// corner), reduced about its centre to the bounds' proportions when asked.
void PmFitToPrintable(const PrintJob* job, const PsRect* bounds, PsRect* placement, bool keepProportions);
// Enlarges the rectangle about its centre to the target's proportions.
void PmFitAspect(PsRect* rectangle, const PsRect* target);
// Scale and offset that fit the whole current sheet into the printable
// area; nothing written for an empty extent.
void PmSheetExtent(PrintJob* job, PsRect* out);
void PmSheetScale(PrintJob* job, double* scaleOut, POINT* originOut);
void PmScalePoint(POINT* point, double scale, const POINT* origin);
void PmScaleAboutPair(PsRect* rectangle, double scale, const POINT* origin);
// Unites y-up rectangles; an empty union becomes the rectangle.
void PmRectUnion(PsRect* unionRect, const PsRect* rectangle);
// Adds the rectangle widened by half an inch on every side.
void PmRectUnionMarks(PsRect* unionRect, const PsRect* rectangle);
