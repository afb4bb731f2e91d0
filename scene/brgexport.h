// Drawing exports of the import bridge: a bitmap or an outline list handed
// to the export filters (ImportBridge::ExportDrawing), the routine that
// draws the export source into a filter's device, and a drawing of one
// outline recorded as a byte stream.
#pragma once

#include <cstdint>

#include "engine/contour.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "scene/brgdev.h"

struct RasterBitmap;

// Exports a bitmap (header with its colour table, and the pixels, rows
// bottom-up) through the export filter the user chooses.  The DIB stays the
// caller's and is left as it was.  BrgLastResult tells what happened.
void BrgExportBitmap(const BITMAPINFOHEADER* header, const void* pixels);
// Runs the export file dialog for an outline list; no request carries
// outlines to a filter, so nothing is written (BrgLastResult kBrgNotWritten
// after a chosen file).  The result of ImportBridge::ExportDrawing.
int32_t BrgExportOutlines(const Contour* list);

// The export source while an export runs: 1 for a bitmap, 0 for the outline
// list; the bitmap's header, pixels and raster view (null when not a
// bitmap, or a depth the raster engine does not hold); the outline list.
int32_t BrgExportIsBitmap();
const BITMAPINFOHEADER* BrgExportHeader();
const void* BrgExportPixels();
const RasterBitmap* BrgExportImage();
const Contour* BrgExportList();

// Draws the export source into a device through its adapter table: a
// bitmap as one image (entry 30, draw mode 5) placed in a rectangle centred
// on 0 whose half sizes are the image's size / 2 / the screen's size x
// 10^10 (held to 32 bits), inside a document; an outline list as one page,
// layer and path per outline.  1.
int32_t BrgDrawExportSource(const BrgDeviceTable* table);

// The screen's resolution in dots per metre (logical pixels per inch x
// 39370.07874015748, cut).
int32_t BrgScreenDotsPerMetre(int32_t axis);

// A drawing of one outline (BrgDrawOutlinePath) recorded as a stream of
// little-endian records, into a global memory block handed back (the
// caller frees it with GlobalFree), and also written to `path` when one is
// given.  Null when the outline is empty, memory runs out or the file
// cannot be written.  The first two arguments are not used.
//
// Stream: "KDRW", a 32-bit version (1); then records of a 16-bit slot, a
// 16-bit 0 and a 32-bit payload size, then the payload: slot 2 (begin page)
// ten 32-bit words; slot 4 (begin layer) kind and layer; slot 26 (path) the
// count, the bounds (left, top, right, bottom), count x (x, y) and count
// type bytes; slots 5 and 3 (end layer, end page) nothing.
HGLOBAL BrgRenderToMemoryMetafile(void* unused1, void* unused2, const char* path, const Contour* outline);
enum : int32_t { kBrgStreamDeviceType = 9, kBrgStreamVersion = 1 };
