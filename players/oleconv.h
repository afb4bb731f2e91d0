// Conversions between the presentations of a drawing: interchange data
// (BMX, 32- or 16-bit), the text metafile ("HalvoMetafile" data), Windows
// metafiles in a METAFILEPICT block and packed DIBs.  Each converter plays
// the drawing into a device that writes the other form.
//
// Every converter returns a new movable global block that the caller owns,
// or null (0 for the DIB forms) with everything it made released.  A
// playback that fails makes the conversion fail.  Interchange data is read
// with the BMX reader: the drawing is page 1 and its box the bounds of
// page 0.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

struct ByteStream;
class UdxDeviceHandle;

// y up: left - m, top + m, right + m, bottom - m, each held within the
// signed 32-bit range.
RECT MetaGrowRect(const RECT& rect, int32_t margin);

// A METAFILEPICT (MM_ANISOTROPIC, HIMETRIC extents) holding a Windows
// metafile of the drawing: the box widened by 15 units each side is the
// picture's window, y growing upwards.
HGLOBAL OleBmxToMetafilePict(ByteStream* stream);
HGLOBAL OleBmxBlockToMetafilePict(HGLOBAL bmx);
// 32-bit interchange data of a METAFILEPICT's picture, filling
// (0, yExt x 100, xExt x 100, 0).
HGLOBAL OleMetafilePictToBmx(HGLOBAL pict);
// 32-bit interchange data of a text metafile.
HGLOBAL OleTextMetafileToBmx(HGLOBAL textMetafile);
// A 16-bit copy of interchange data.
HGLOBAL OleBmxTo16(ByteStream* stream);
HGLOBAL OleBmxBlockTo16(HGLOBAL bmx);
// A text metafile of the drawing.  yDown exchanges the box's top and
// bottom; keepOptions leaves the generator options cleared, configured
// reads them from [ClipboardHalvoMetafile], otherwise the built-in values
// apply.
HGLOBAL OleBmxToTextMetafile(ByteStream* stream, BOOL yDown, BOOL keepOptions, BOOL configured);
HGLOBAL OleBmxBlockToTextMetafile(HGLOBAL bmx, BOOL yDown, BOOL keepOptions, BOOL configured);
// A packed DIB of the drawing at `dpi` dots per inch: 1 with *out set, else
// 0 with *out untouched.  Depths 1, 4, 8 and 24; any other depth gives 1.
BOOL OleBmxToDib(HGLOBAL* out, ByteStream* stream, int32_t bitsPerPixel, int32_t dpi);
BOOL OleBmxBlockToDib(HGLOBAL* out, HGLOBAL bmx, int32_t bitsPerPixel, int32_t dpi);
BOOL OleMetafilePictToDib(HGLOBAL* out, HGLOBAL pict, int32_t bitsPerPixel, int32_t dpi);

// The Windows metafile players the conversions and the presentation
// drawing use: (device, picture, target rectangle in design units,
// keep-aspect) -> 0 or the player's failure.  By default WmfPlayHandle and
// EmfPlayHandle (players/metaplay.h); tests put their own in.
struct OleMetaPlayers {
  int32_t (*wmfPlayHandle)(UdxDeviceHandle* device, HMETAFILE metafile, const RECT* target, int32_t keepAspect);
  int32_t (*emfPlayHandle)(UdxDeviceHandle* device, HENHMETAFILE metafile, const RECT* target, int32_t keepAspect);
};
void OleSetMetaPlayers(const OleMetaPlayers* players);  // copied; null restores the built-in ones
int32_t OleWmfPlayHandle(UdxDeviceHandle* device, HMETAFILE metafile, const RECT* target, int32_t keepAspect);
int32_t OleEmfPlayHandle(UdxDeviceHandle* device, HENHMETAFILE metafile, const RECT* target, int32_t keepAspect);

// Makes the device types the conversions use known to the device layer
// (interchange writer, text-metafile generator).  Called by the
// presentation code before its first conversion.
void OleConvStartup();
