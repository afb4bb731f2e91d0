// The Windows metafile writer of CreateMetaFileA contexts: besides the
// recording every metafile context keeps, such a context writes the
// records of the file format, and CloseMetaFile hands out a handle over
// those bytes.  Each drawing call of the context notes itself here; the
// mapping, the modes, the colours and the selected pen, brush and font are
// written, as they stand in the context, in front of the first drawing
// record that follows a change.  Calls on other contexts are ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace gdi {

struct DC;
struct PixelBuffer;

void WmfBegin(DC* dc);
// The written file (header, records, end record); false when the context
// writes none.  The writer is gone afterwards.
bool WmfFinish(DC* dc, std::vector<uint8_t>* bytes);

void WmfMoveTo(DC* dc, int x, int y);
void WmfLineTo(DC* dc, int x, int y);
void WmfPolyline(DC* dc, const POINT* points, int count);
void WmfPolygon(DC* dc, const POINT* points, int count);
void WmfPolyPolygon(DC* dc, const POINT* points, const INT* counts, int polygons);
void WmfRectangle(DC* dc, int left, int top, int right, int bottom);
void WmfEllipse(DC* dc, int left, int top, int right, int bottom);
void WmfRoundRect(DC* dc, int left, int top, int right, int bottom, int width, int height);
void WmfSetPixel(DC* dc, int x, int y, COLORREF color);
void WmfTextOut(DC* dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx);
// The rows of a DIB drawn into (xd, yd, wd, hd): `view` holds them, top row
// first.
void WmfStretchDib(DC* dc, int xd, int yd, int wd, int hd, const PixelBuffer& view, int xs, int ys, int ws, int hs,
                   DWORD rop);
void WmfPatBlt(DC* dc, int x, int y, int width, int height, DWORD rop);

}  // namespace gdi
